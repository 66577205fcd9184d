/*
 * Decides which streams a specifier text selects and builds codec option dictionaries from that.
 * check_stream_specifier parses the text into a filter and tests one stream against it, giving 1,
 * 0 or a negative error. FilterCodecOptions applies it to the part of an option key after the
 * first colon, and FindStreamInfoOptions repeats this filtering for the streams of a file, each
 * with its decoder. The resulting dictionaries are new and belong to the caller; the source
 * dictionary is left as it was.
 */
#include "engine/common/StreamSpecifiers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/OptionTable.h"
#include "engine/common/TextFormat.h"

namespace {

// Reads a C integer (decimal, "0x" hexadecimal or leading-"0" octal) as the
// stream specifiers write them. Returns false when no digit was read.
bool ReadCInt(const char*& P, long& Value)
{
    // strtol would also take leading spaces and a sign, so the first character must be a digit:
    // "-1" is refused.
    if (!(*P >= '0' && *P <= '9'))
        return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success; an old ERANGE would
    // refuse a good number.
    errno = 0;
    Value = std::strtol(P, &end, 0);
    if (end == P || errno == ERANGE)
        return false;
    P = end;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Stream specifiers
//
// The syntax: an index; a type letter (v, V, a, s, d, t) optionally followed
// by ":" and a further specifier; "p:" program id optionally followed by ":"
// and a further specifier; "#" id or "i:" id; "m:" key[":" value]; "u".
// A trailing number counts among the streams the preceding parts select
// (inside the program when one is named).

namespace {

// The parts of one specifier, which must all hold at once. The index stands apart, because it
// counts among the streams that pass the other parts.
struct TSpecifierFilter {
    char type = 0;  // 0: any; v V a s d t
    bool hasProgram = false;
    long program = 0;
    bool hasId = false;
    long id = 0;
    bool hasMeta = false;
    std::string metaKey, metaValue;
    bool metaHasValue = false;
    bool usable = false;
    bool hasIndex = false;
    long index = 0;
};

// Reads the parts from left to right. Only a type or a program can be followed by more; the other
// forms end the text. "p:2:a:1" sets program 2, type 'a' and index 1. A repeated type or program,
// a colon with nothing after it or leftover characters give false, and F may then be partly
// filled.
bool ParseSpecifier(const char* Sel, TSpecifierFilter& F)
{
    const char* p = Sel;
    while (*p) {
        if (*p >= '0' && *p <= '9') {
            if (!ReadCInt(p, F.index) || *p)
                return false;
            F.hasIndex = true;
            return true;
        }
        // strchr would also find the terminating null, but the loop condition keeps *p nonzero.
        // The letter must stand alone, so "video" is refused rather than read as "v".
        if (std::strchr("vVasdt", *p) && (p[1] == 0 || p[1] == ':')) {
            if (F.type)
                return false;
            F.type = *p++;
        } else if (p[0] == 'p' && p[1] == ':') {
            if (F.hasProgram)
                return false;
            p += 2;
            if (!ReadCInt(p, F.program))
                return false;
            F.hasProgram = true;
        } else if (p[0] == '#' || (p[0] == 'i' && p[1] == ':')) {
            p += p[0] == '#' ? 1 : 2;
            if (!ReadCInt(p, F.id) || *p)
                return false;
            F.hasId = true;
            return true;
        } else if (p[0] == 'm' && p[1] == ':') {
            p += 2;
            // Only the first colon splits, so a value may hold colons: "m:title:a:b" is the key
            // "title" with the value "a:b". "m:title" asks just that the entry exists, while
            // "m:title:" asks for an empty value.
            const char* colon = std::strchr(p, ':');
            F.metaKey.assign(p, colon ? size_t(colon - p) : std::strlen(p));
            if (F.metaKey.empty())
                return false;
            if (colon) {
                F.metaValue = colon + 1;
                F.metaHasValue = true;
            }
            F.hasMeta = true;
            return true;
        } else if (p[0] == 'u' && p[1] == 0) {
            F.usable = true;
            return true;
        } else {
            return false;
        }
        if (*p == ':') {
            ++p;
            if (!*p)
                return false;
        } else if (*p) {
            return false;
        }
    }
    return true;
}

bool TypeMatches(char Type, const AVStream* St)
{
    const AVCodecParameters* par = St->codecpar;
    switch (Type) {
    case 0: return true;
    case 'v': return par->codec_type == AVMEDIA_TYPE_VIDEO;
    case 'V': return par->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(St);
    case 'a': return par->codec_type == AVMEDIA_TYPE_AUDIO;
    case 's': return par->codec_type == AVMEDIA_TYPE_SUBTITLE;
    case 'd': return par->codec_type == AVMEDIA_TYPE_DATA;
    case 't': return par->codec_type == AVMEDIA_TYPE_ATTACHMENT;
    }
    return false;
}

// Judges by the parameters known so far, so a stream can become usable once probing has filled
// them in. A format of -1 is FFmpeg's mark for an unknown pixel or sample format.
bool UsableStream(const AVStream* St)
{
    const AVCodecParameters* par = St->codecpar;
    if (par->codec_id == AV_CODEC_ID_NONE)
        return false;
    switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO: return par->width > 0 && par->height > 0 && par->format != -1;
    case AVMEDIA_TYPE_AUDIO: return par->sample_rate > 0 && par->ch_layout.nb_channels > 0 && par->format != -1;
    default: return true;
    }
}

// Everything but the trailing index.
bool FilterMatches(const TSpecifierFilter& F, const AVFormatContext* S, const AVStream* St)
{
    if (!TypeMatches(F.type, St))
        return false;
    if (F.hasId && St->id != F.id)
        return false;
    if (F.usable && !UsableStream(St))
        return false;
    if (F.hasMeta) {
        // With flags 0 FFmpeg compares keys without regard to case; the value must match exactly.
        const AVDictionaryEntry* e = ff::av_dict_get ? ff::av_dict_get(St->metadata, F.metaKey.c_str(), nullptr, 0)
                                                     : nullptr;
        if (!e || (F.metaHasValue && F.metaValue != e->value))
            return false;
    }
    // A stream may belong to several programs and an id may occur twice, so the search goes on
    // until some program with that id lists the stream.
    if (F.hasProgram) {
        bool listed = false;
        for (unsigned i = 0; i < S->nb_programs && !listed; ++i) {
            const AVProgram* pg = S->programs[i];
            if (pg->id != F.program)
                continue;
            for (unsigned j = 0; j < pg->nb_stream_indexes; ++j)
                if (int(pg->stream_index[j]) == St->index) {
                    listed = true;
                    break;
                }
        }
        if (!listed)
            return false;
    }
    return true;
}

}  // namespace

int check_stream_specifier(AVFormatContext* S, AVStream* St, const char* Sel)
{
    // An empty specifier selects any stream, and is answered before S and St are checked.
    if (!Sel || !*Sel)
        return 1;
    TSpecifierFilter f;
    if (!S || !St || !ParseSpecifier(Sel, f)) {
        OptionLogLine(S, AV_LOG_ERROR, FormatText("Invalid stream specifier: \"%s\"", Sel));
        return AVERROR(EINVAL);
    }
    if (!f.hasIndex)
        return FilterMatches(f, S, St) ? 1 : 0;
    // A bare number is the stream's own index in the file, so nothing needs counting.
    if (!f.type && !f.hasProgram)
        return St->index == f.index ? 1 : 0;
    if (f.hasProgram) {
        // The first program with that id decides; the index counts its streams.
        for (unsigned i = 0; i < S->nb_programs; ++i) {
            const AVProgram* pg = S->programs[i];
            if (pg->id != f.program)
                continue;
            // Counts the program's streams that pass the filter. For "p:5:a:1" and a program
            // listing video 0, audio 1 and audio 2, stream 0 is passed over, stream 1 has n = 0,
            // and stream 2 has n = 1 and decides.
            long n = 0;
            for (unsigned j = 0; j < pg->nb_stream_indexes; ++j) {
                unsigned si = pg->stream_index[j];
                if (si >= S->nb_streams || !FilterMatches(f, S, S->streams[si]))
                    continue;
                if (n++ == f.index)
                    return int(si) == St->index ? 1 : 0;
            }
            return 0;
        }
        return 0;
    }
    // Without a program the count runs over the whole file: in a file of video, audio, audio,
    // "a:1" means stream 2.
    long n = 0;
    for (unsigned i = 0; i < S->nb_streams; ++i) {
        if (!FilterMatches(f, S, S->streams[i]))
            continue;
        if (n++ == f.index)
            return S->streams[i] == St ? 1 : 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Codec options per stream

AVDictionary* FilterCodecOptions(AVDictionary* Opts, const AVCodec* Codec, AVFormatContext* S, AVStream* St)
{
    if (!Codec)
        return nullptr;
    AVDictionary* ret = nullptr;
    // A context with an output format is being written, so encoder options apply; otherwise
    // decoder options do.
    int flags = (S && S->oformat) ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    char prefix = 0;
    switch (Codec->type) {
    case AVMEDIA_TYPE_VIDEO:
        prefix = 'v';
        flags |= AV_OPT_FLAG_VIDEO_PARAM;
        break;
    case AVMEDIA_TYPE_AUDIO:
        prefix = 'a';
        flags |= AV_OPT_FLAG_AUDIO_PARAM;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        prefix = 's';
        flags |= AV_OPT_FLAG_SUBTITLE_PARAM;
        break;
    default: break;
    }
    const AVClass* cc = ff::avcodec_get_class();
    const AVDictionaryEntry* t = nullptr;
    // The empty key with AV_DICT_IGNORE_SUFFIX matches each entry, which makes this a walk over
    // the whole dictionary.
    while ((t = ff::av_dict_get(Opts, "", t, AV_DICT_IGNORE_SUFFIX))) {
        std::string key = t->key;
        size_t colon = key.find(':');
        // "b:a:1" is split into the specifier "a:1" and the option "b", the name under which the
        // codec knows it.
        if (colon != std::string::npos) {
            int r = check_stream_specifier(S, St, key.c_str() + colon + 1);
            // One unreadable specifier gives up the options collected so far. The caller sees the
            // same null as for no options; the difference is told in the log.
            if (r < 0) {
                ff::av_dict_free(&ret);
                return nullptr;
            }
            if (r == 0)
                continue;
            key.resize(colon);
        }
        const AVClass* pc = Codec->priv_class;
        // AV_OPT_SEARCH_FAKE_OBJ lets a pointer to a class stand for an object, so options can be
        // looked up without creating a codec context. The codec's private options are tried after
        // the general ones.
        if (ff::av_opt_find(&cc, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) ||
            (pc && ff::av_opt_find(&pc, key.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ))) {
            ff::av_dict_set(&ret, key.c_str(), t->value, 0);
        } else if (prefix && key.size() > 1 && key[0] == prefix &&
                   ff::av_opt_find(&cc, key.c_str() + 1, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ)) {
            // The older spelling with the type letter in front: "vprofile" becomes "profile" for a
            // video encoder. It is tried last, so a real option that begins with the letter keeps
            // its full name.
            ff::av_dict_set(&ret, key.c_str() + 1, t->value, 0);
        }
    }
    return ret;
}

AVDictionary** FindStreamInfoOptions(AVFormatContext* S, AVDictionary* CodecOpts)
{
    if (!S || !S->nb_streams)
        return nullptr;
    auto** opts = static_cast<AVDictionary**>(std::calloc(S->nb_streams, sizeof(AVDictionary*)));
    if (!opts) {
        OptionLogLine(nullptr, AV_LOG_ERROR, "Could not alloc memory for stream options.");
        return nullptr;
    }
    // A stream without a known decoder gets a null entry, which FFmpeg reads as no options.
    for (unsigned i = 0; i < S->nb_streams; ++i)
        opts[i] = FilterCodecOptions(CodecOpts, ff::avcodec_find_decoder(S->streams[i]->codecpar->codec_id), S,
                                     S->streams[i]);
    return opts;
}

// Count must be the stream count from when the array was made: probing can add streams to the
// context, and its later nb_streams would run past the end.
void FreeStreamInfoOptions(AVDictionary**& Opts, unsigned Count)
{
    if (!Opts)
        return;
    for (unsigned i = 0; i < Count; ++i)
        ff::av_dict_free(&Opts[i]);
    std::free(Opts);
    Opts = nullptr;
}
