#pragma once
// Stream specifiers of option words ("-c:v:1", "-metadata:s:a", "-map 0:p:2")
// and the codec options that apply to one stream: which stream a specifier
// picks, the codec options of one stream with their specifiers filtered, and
// the per-stream dictionaries for probing a file's streams.
//
// A specifier that cannot be read is an error (a negative FFmpeg code and a
// line in FFmpeg's log).
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

int check_stream_specifier(AVFormatContext* S, AVStream* St, const char* Sel);
AVDictionary* FilterCodecOptions(AVDictionary* Opts, const AVCodec* Codec, AVFormatContext* S, AVStream* St);
// One new dictionary per stream; free with FreeStreamInfoOptions.
AVDictionary** FindStreamInfoOptions(AVFormatContext* S, AVDictionary* CodecOpts);
void FreeStreamInfoOptions(AVDictionary**& Opts, unsigned Count);

// A stream that holds one picture for the whole file (a song's cover), not
// a moving picture.
inline bool IsAttachedPicture(const AVStream* St)
{
    return St && St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && (St->disposition & AV_DISPOSITION_ATTACHED_PIC);
}
