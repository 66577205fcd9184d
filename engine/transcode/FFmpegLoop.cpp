#include "engine/transcode/FFmpegLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/EngineSource.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/common/TimeLeaps.h"
#include "engine/transcode/FFmpegAudio.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "engine/transcode/FFmpegInput.h"
#include "engine/transcode/FFmpegJoin.h"
#include "engine/transcode/FFmpegReader.h"
#include "engine/transcode/FFmpegSetup.h"
#include "engine/transcode/FFmpegVideo.h"
#include "engine/transcode/FFmpegWriter.h"
#include "engine/transcode/FFmpeg.h"

namespace {

constexpr AVRational kMicro{1, AV_TIME_BASE};

// Whether the stream's sound comes from a device (a recording) rather than
// a file: a sound device's sound comes later than the screen's pictures,
// and silence after a stop would stand for sound that was recorded.
bool SoundIsLive(const TCustomFFmpeg& Self, const TOutputStream& O)
{
    if (O.source_index < 0 || size_t(O.source_index) >= Self.input_streams.size())
        return false;
    const size_t file = size_t(Self.input_streams[size_t(O.source_index)].file_index);
    const AVFormatContext* ctx = file < Self.input_files.size() ? Self.input_files[file].ctx : nullptr;
    if (!ctx)
        return false;
    if (const TEngineInputFormat* source = EngineSourceOf(ctx))
        return (source->Flags & AVFMT_NOFILE) != 0;
    return ctx->iformat && (ctx->iformat->flags & AVFMT_NOFILE);
}

// The output file has reached its -fs limit: its streams take no more.
bool ReachedSizeLimit(const TOutputFile& AFile)
{
    return AFile.ctx->pb && AFile.limit_filesize != INT64_MAX && ff::avio_tell(AFile.ctx->pb) >= AFile.limit_filesize;
}

// Whether the loop left input that an output still wanted unread (a stop
// ended it): the same streams the loop chooses from.
bool InputLeftUnread(const TCustomFFmpeg& Self)
{
    if (Self.JoinMode())
        return std::any_of(Self.input_files.begin(), Self.input_files.end(),
                           [](const TInputFile& AIn) { return !AIn.eof_reached; });
    for (const TOutputStream& o : Self.output_streams) {
        if (o.source_index < 0 || o.is_past_recording_time)
            continue;
        const TOutputFile& of = Self.output_files[size_t(o.file_index)];
        if (ReachedSizeLimit(of))
            continue;
        if (!Self.input_files[size_t(Self.input_streams[size_t(o.source_index)].file_index)].eof_reached)
            return true;
    }
    return false;
}

// A later part of a join works through the first group's record.
TOutputStream& Owner(TCustomFFmpeg& Self, TOutputStream& O)
{
    return O.join_copy ? Self.output_streams[size_t(Self.output_files[0].ost_index + O.index)] : O;
}

int IndexOf(TCustomFFmpeg& Self, const TInputStream& I)
{
    return Self.input_files[size_t(I.file_index)].ist_index + I.st->index;
}

void HandleFrame(TCustomFFmpeg& Self, TInputStream& I, AVFrame* F)
{
    const AVMediaType type = I.dec_ctx->codec_type;
    if (F) {
        I.decoded_any = true;
        int64_t ts = F->best_effort_timestamp;
        if (ts != AV_NOPTS_VALUE)
            I.pts = I.next_pts = ff::av_rescale_q(ts, I.st->time_base, kMicro);
        else
            I.pts = I.next_pts;
        int64_t dur = 0;
        if (type == AVMEDIA_TYPE_AUDIO && F->sample_rate > 0)
            dur = int64_t(F->nb_samples) * AV_TIME_BASE / F->sample_rate;
        else if (F->pkt_duration > 0)
            dur = ff::av_rescale_q(F->pkt_duration, I.st->time_base, kMicro);
        else if (I.st->avg_frame_rate.num > 0)
            dur = ff::av_rescale_q(1, av_inv_q(I.st->avg_frame_rate), kMicro);
        I.next_pts += dur;
        if (type == AVMEDIA_TYPE_AUDIO) {
            if (F->nb_samples < 1)
                // What the decoder made of the file's data.
                Self.FatalFmt(TFailureKind::Refusal, "the decoder \"%s\" return bad result.",
                              I.avdec ? I.avdec->name : "?");
            audio_hook(Self, I, F);
            ApplyVolume(Self, F, Self.Faudio_volume);
        } else if (type == AVMEDIA_TYPE_VIDEO) {
            pre_process_video_frame(Self, I, F);
            if (I.frame_number == 1)
                NoteCodecRate(Self, I);
            if (IsAttachedPicture(I.st)) {
                if (!I.still && !(I.still = ff::av_frame_alloc()))
                    Self.Fatal(TFailureKind::Fault, "Out of memory");
                ff::av_frame_unref(I.still);
                if (ff::av_frame_ref(I.still, F) < 0)
                    Self.Fatal(TFailureKind::Fault, "Out of memory");
            }
        }
    }
    const int self = IndexOf(Self, I);
    for (TOutputStream& ost : Self.output_streams) {
        if (ost.source_index != self || ost.stream_copy)
            continue;
        TOutputStream& o = Owner(Self, ost);
        if (!o.encoding_needed)
            continue;
        if (F && !output_wants_input(Self, I, ost))
            continue;
        if (type == AVMEDIA_TYPE_AUDIO) {
            if (F)
                do_audio_out(Self, o, I, F);
        } else if (type == AVMEDIA_TYPE_VIDEO) {
            // The end of a joined part ends its filters too: the next part
            // gets filters of its own (FFmpegJoin).
            do_video_out(Self, o, I, F);
        }
    }
}

void WaitForRateEmulation(TCustomFFmpeg& Self, const TInputStream& I);
int DecodePacket(TCustomFFmpeg& Self, TInputStream& I, const AVPacket* P);

// The cover pictures of input file AFile are shown as stills for as long as
// the file's sound lasts: each output they feed gets the picture again at
// each of its frame times whose whole frame the sound (read up to AUpTo,
// microseconds) has reached. One picture per output frame, so that every
// frame-rate method and container gets an even picture rate.
void RepeatStills(TCustomFFmpeg& Self, int AFile, int64_t AUpTo)
{
    if (AUpTo == AV_NOPTS_VALUE)
        return;
    const TInputFile& in = Self.input_files[size_t(AFile)];
    for (int k = in.ist_index; k < in.ist_index + in.nb_streams; ++k) {
        TInputStream& I = Self.input_streams[size_t(k)];
        if (!I.still || I.decoder_flushed)
            continue;
        for (TOutputStream& ost : Self.output_streams) {
            if (ost.source_index != k || ost.stream_copy)
                continue;
            TOutputStream& o = Owner(Self, ost);
            if (!o.encoding_needed || o.encoder_flushed)
                continue;
            const int64_t start = Self.output_files[size_t(o.file_index)].start_time;
            const AVRational tb = o.enc_ctx->time_base;
            for (;;) {
                const int64_t slot = o.sync_opts;
                if (ff::av_rescale_q(slot + 1, tb, kMicro) + start > AUpTo)
                    break;
                if (Self.Broken()) {
                    Self.NoteStopCut();  // the still ends short of where it was to go
                    break;
                }
                I.pts = ff::av_rescale_q(slot, tb, kMicro) + start;
                if (!output_wants_input(Self, I, ost))
                    break;
                do_video_out(Self, o, I, I.still);
                if (o.sync_opts <= slot)
                    break;  // the frame was not taken: no endless retry
            }
        }
    }
}

// Drains the decoders of input file AFile: first the sound and moving
// pictures, then the file's cover pictures, shown up to where the sound
// ended (the file's own length when nothing else of it is decoded).
// Returns the end of what was decoded, in microseconds (0 when none).
int64_t FlushInputFile(TCustomFFmpeg& Self, int AFile)
{
    const TInputFile& in = Self.input_files[size_t(AFile)];
    int64_t end = AV_NOPTS_VALUE;
    bool stills = false;
    for (int k = in.ist_index; k < in.ist_index + in.nb_streams; ++k) {
        TInputStream& ist = Self.input_streams[size_t(k)];
        if (IsAttachedPicture(ist.st)) {
            stills = stills || ist.decoding_needed;
            continue;
        }
        if (ist.decoding_needed && !ist.decoder_flushed)
            process_input_packet(Self, ist, nullptr);
        if (ist.decoding_needed && ist.next_pts != AV_NOPTS_VALUE)
            end = end == AV_NOPTS_VALUE ? ist.next_pts : std::max(end, ist.next_pts);
    }
    if (stills) {
        // A cover decoder that held its picture back gives it now, before
        // the still is repeated; the cover's stream ends after that.
        for (int k = in.ist_index; k < in.ist_index + in.nb_streams; ++k) {
            TInputStream& ist = Self.input_streams[size_t(k)];
            if (IsAttachedPicture(ist.st) && ist.decoding_needed && !ist.decoder_flushed && !ist.still)
                DecodePacket(Self, ist, nullptr);
        }
        if (end == AV_NOPTS_VALUE && in.ctx && in.ctx->duration > 0) {
            if (Self.Broken())
                Self.NoteStopCut();  // the still is not shown for the file's length
            else
                end = (in.ctx->start_time != AV_NOPTS_VALUE ? in.ctx->start_time : 0) + in.ctx->duration + in.ts_offset;
        }
        RepeatStills(Self, AFile, end);
        for (int k = in.ist_index; k < in.ist_index + in.nb_streams; ++k) {
            TInputStream& ist = Self.input_streams[size_t(k)];
            if (IsAttachedPicture(ist.st) && ist.decoding_needed && !ist.decoder_flushed)
                process_input_packet(Self, ist, nullptr);
        }
    }
    return end == AV_NOPTS_VALUE ? 0 : end;
}

bool HasStill(const TCustomFFmpeg& Self, int AFile)
{
    const TInputFile& in = Self.input_files[size_t(AFile)];
    for (int k = in.ist_index; k < in.ist_index + in.nb_streams; ++k)
        if (Self.input_streams[size_t(k)].still)
            return true;
    return false;
}

// The time stamps of the one input leapt (joined recordings: ahead over
// nothing, or back to the start of the next recording) and its offset moved
// by AShift microseconds, ANow being the place of the leap on the outputs'
// time line. A trim's end is a place in the source's own time stamps, where
// the player shows it, so the length it leaves moves with the leap (a leap
// ahead past the end ends the trim at the leap); a trim that ended before
// the leap is done. A whole conversion's length, read from the stamps,
// moves likewise. Returns the length the run is to make.
int64_t FollowLeap(TCustomFFmpeg& Self, int64_t AShift, int64_t ANow, int64_t ALength)
{
    bool trimmed = false;
    int64_t longest = 0;
    for (TOutputFile& of : Self.output_files) {
        if (of.recording_time == INT64_MAX)
            continue;
        trimmed = true;
        bool ended = false;
        for (const TOutputStream& o : Self.output_streams)
            ended = ended || (&Self.output_files[size_t(o.file_index)] == &of && o.is_past_recording_time);
        if (!ended)
            of.recording_time = std::max(of.recording_time + AShift, ANow - of.start_time);
        longest = std::max(longest, of.recording_time);
    }
    if (trimmed)
        return longest;
    return ALength < 0 ? ALength : std::max(ALength + AShift, ANow);
}

// Notes for each output made from AIst whether the packet (its time on the
// output's time line, microseconds) lies in the part the output converts:
// a stream with nothing there is not one the run lost.
void NoteSourceInPart(TCustomFFmpeg& Self, const TInputStream& AIst, const AVPacket* APkt)
{
    const int64_t t = APkt->pts != AV_NOPTS_VALUE ? APkt->pts : APkt->dts;
    const int self = IndexOf(Self, AIst);
    for (TOutputStream& o : Self.output_streams) {
        if (o.source_index != self || o.source_in_part)
            continue;
        const TOutputFile& of = Self.output_files[size_t(o.file_index)];
        if (t == AV_NOPTS_VALUE || Self.JoinMode()) {
            o.source_in_part = true;
            continue;
        }
        const int64_t from = ff::av_rescale_q(t, AIst.st->time_base, kMicro);
        const int64_t to = from + std::max<int64_t>(0, ff::av_rescale_q(APkt->duration, AIst.st->time_base, kMicro));
        const bool beforeEnd = of.recording_time == INT64_MAX || from < of.start_time + of.recording_time;
        if (beforeEnd && (to > of.start_time || (to == from && from >= of.start_time)))
            o.source_in_part = true;
    }
}

// Where the silence of a sound track that got no sound ends: with the
// pictures written to its file, else at the part's end (-t); unknown
// otherwise.
int64_t SilentPartEnd(TCustomFFmpeg& Self, const TOutputStream& O)
{
    const int64_t pictures = written_picture_end(Self, O.file_index);
    if (pictures != AV_NOPTS_VALUE)
        return pictures;
    const int64_t length = Self.output_files[size_t(O.file_index)].recording_time;
    return length == INT64_MAX ? AV_NOPTS_VALUE : length;
}

// Whether a packet that did not decode is one a seek to an input -ss start
// cut into: the seek lands inside a packet of sound (a DVD's or a TV
// recording's AC-3 or MPEG audio), and its parser gives parts of frames
// until it finds the next whole one. The source is not damaged there; a
// failure after the stream's first frame, or a long run of them, is damage.
bool SeekCutPacket(TCustomFFmpeg& Self, TInputStream& AIst)
{
    constexpr int kMostCutPackets = 16;
    if (!Self.input_files[size_t(AIst.file_index)].seeked || AIst.decoded_any ||
        AIst.landing_cut_packets >= kMostCutPackets)
        return false;
    ++AIst.landing_cut_packets;
    return true;
}

// One encoded subtitle packet for o: pts in o's time base, the display
// duration, written through the stream's bitstream filters.
void WriteSubtitlePacket(TCustomFFmpeg& Self, TOutputStream& o, const uint8_t* AData, int ASize, int64_t APts,
                         int64_t ADuration)
{
    AVPacket* pkt = ff::av_packet_alloc();
    const int made = pkt ? ff::av_new_packet(pkt, ASize) : AVERROR(ENOMEM);
    if (made < 0) {
        ff::av_packet_free(&pkt);
        // (The packet's memory only.)
        Self.Fatal(TFailureKind::Fault, ErrorCodeText("Subtitle encoding failed", made));
    }
    std::memcpy(pkt->data, AData, size_t(ASize));
    pkt->pts = pkt->dts = APts;
    pkt->duration = ADuration;
    try {
        write_output_packet(Self, o, pkt);
    } catch (...) {
        ff::av_packet_free(&pkt);
        throw;
    }
    ff::av_packet_free(&pkt);
}

void EncodeSubtitle(TCustomFFmpeg& Self, TInputStream& I, const AVPacket* P)
{
    AVSubtitle sub{};
    int got = 0;
    if (ff::avcodec_decode_subtitle2(I.dec_ctx, &sub, &got, const_cast<AVPacket*>(P)) < 0 || !got)
        return;
    // With -re the subtitles keep the input's pace as pictures and sound do.
    WaitForRateEmulation(Self, I);
    struct TFreeSubtitle {
        AVSubtitle& s;
        ~TFreeSubtitle() { ff::avsubtitle_free(&s); }
    } freeSub{sub};
    const int self = IndexOf(Self, I);
    for (TOutputStream& ost : Self.output_streams) {
        if (ost.source_index != self || ost.stream_copy || !output_wants_input(Self, I, ost))
            continue;
        TOutputStream& o = Owner(Self, ost);
        if (!o.encoding_needed)
            continue;
        if (P->pts == AV_NOPTS_VALUE) {
            // Without a time the subtitle has no place in the output.
            if (Self.Fexit_on_error)
                Self.Fatal(TFailureKind::Refusal, "Subtitle packets must have a pts");
            GetFFLogger()->Log(&Self, llError, "Subtitle packets must have a pts");
            continue;
        }
        AVSubtitle s = sub;
        s.pts = ff::av_rescale_q(P->pts, I.st->time_base, kMicro) + int64_t(s.start_display_time) * 1000;
        s.end_display_time -= s.start_display_time;
        s.start_display_time = 0;
        // A DVB subtitle takes one packet that draws it and a second, empty
        // one at its end display time that clears it.
        const bool dvb = o.enc_ctx->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
        static thread_local std::vector<uint8_t> buf(1 << 20);
        for (int pass = 0; pass < (dvb ? 2 : 1); ++pass) {
            if (pass == 1)
                s.num_rects = 0;
            const int size = ff::avcodec_encode_subtitle(o.enc_ctx, buf.data(), int(buf.size()), &s);
            if (size < 0)
                Self.Fatal(TFailureKind::Refusal, "Subtitle encoding failed");
            int64_t pts = ff::av_rescale_q(s.pts, kMicro, o.st->time_base);
            if (pass == 1)
                pts += ff::av_rescale_q(s.end_display_time, AVRational{1, 1000}, o.st->time_base);
            WriteSubtitlePacket(Self, o, buf.data(), size, pts,
                                ff::av_rescale_q(s.end_display_time, AVRational{1, 1000}, o.st->time_base));
        }
    }
}

void WaitForRateEmulation(TCustomFFmpeg& Self, const TInputStream& I)
{
    if (!Self.input_files[size_t(I.file_index)].rate_emu)
        return;
    const int64_t elapsed = ff::av_gettime_relative() - I.start;
    if (elapsed + 1000 < I.pts)
        ff::av_usleep(unsigned(I.pts - elapsed));
}

// Gives P (nil: the end of the input) to I's decoder and hands every frame
// it has ready to the outputs; 0 or the decoder's error.
int DecodePacket(TCustomFFmpeg& Self, TInputStream& I, const AVPacket* P)
{
    int r = ff::avcodec_send_packet(I.dec_ctx, P);
    if (r < 0 && r != AVERROR_EOF && r != AVERROR(EAGAIN))
        return r;
    if (!I.decoded_frame && !(I.decoded_frame = ff::av_frame_alloc()))
        return AVERROR(ENOMEM);
    int fromPacket = 0;
    while ((r = ff::avcodec_receive_frame(I.dec_ctx, I.decoded_frame)) >= 0) {
        // A packet that holds several frames is told of once as a
        // warning, afterwards only in verbose logs.
        if (P && ++fromPacket >= 2) {
            GetFFLogger()->Log(&Self, I.showed_multi_packet_warning ? llVerbose : llWarning,
                               "Multiple frames in a packet from stream %d", P->stream_index);
            I.showed_multi_packet_warning = 1;
        }
        WaitForRateEmulation(Self, I);
        try {
            HandleFrame(Self, I, I.decoded_frame);
        } catch (...) {
            ff::av_frame_unref(I.decoded_frame);
            throw;
        }
        ff::av_frame_unref(I.decoded_frame);
    }
    return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
}

// Where the other picture and sound streams of AIst's file have got to
// (microseconds, on the file's corrected time line).
std::vector<int64_t> OtherStreamTimes(const TCustomFFmpeg& Self, const TInputFile& AFile, const TInputStream& AIst)
{
    std::vector<int64_t> r;
    for (int k = AFile.ist_index; k < AFile.ist_index + AFile.nb_streams; ++k) {
        const TInputStream& other = Self.input_streams[size_t(k)];
        if (&other == &AIst || other.discard || other.next_pts == AV_NOPTS_VALUE || IsAttachedPicture(other.st))
            continue;
        const AVMediaType type = other.st->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO)
            r.push_back(other.next_pts);
    }
    return r;
}

}  // namespace

bool output_wants_input(TCustomFFmpeg& Self, const TInputStream& AIst, TOutputStream& AOst)
{
    const TOutputFile& of = Self.output_files[size_t(AOst.file_index)];
    if (of.start_time && AIst.pts < of.start_time)
        return false;
    if (of.recording_time == INT64_MAX)
        return true;
    if (AIst.pts >= of.recording_time + of.start_time) {
        AOst.is_past_recording_time = 1;
        return false;
    }
    return true;
}

int process_input_packet(TCustomFFmpeg& Self, TInputStream& I, const AVPacket* P)
{
    if (I.next_pts == AV_NOPTS_VALUE) {
        // The stream's first time stamp: a decoded stream's time is guessed
        // until its first picture, and a stream sought to a start begins
        // before it, as far back as the key picture its pictures are decoded
        // from; a guess later than that would take those packets for a jump
        // back in time.
        if (P && P->dts != AV_NOPTS_VALUE)
            I.pts = std::min(I.pts, ff::av_rescale_q(P->dts, I.st->time_base, kMicro));
        I.next_pts = I.pts;
    }
    const AVMediaType type = I.st->codecpar->codec_type;
    if (P && P->dts != AV_NOPTS_VALUE && (!I.decoding_needed || type != AVMEDIA_TYPE_VIDEO))
        I.pts = I.next_pts = ff::av_rescale_q(P->dts, I.st->time_base, kMicro);

    if (I.decoding_needed && !I.decoder_flushed) {
        if (type == AVMEDIA_TYPE_SUBTITLE) {
            if (P)
                EncodeSubtitle(Self, I, P);
        } else if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO) {
            const int r = DecodePacket(Self, I, P);
            if (r < 0)
                return r;
        }
        if (!P) {
            I.decoder_flushed = 1;
            if (type == AVMEDIA_TYPE_VIDEO)
                HandleFrame(Self, I, nullptr);
        }
    } else if (P) {
        WaitForRateEmulation(Self, I);
        I.pts = I.next_pts;
        if (P->duration > 0)
            I.next_pts += ff::av_rescale_q(P->duration, I.st->time_base, kMicro);
        else if (type == AVMEDIA_TYPE_VIDEO && I.st->avg_frame_rate.num > 0)
            I.next_pts += ff::av_rescale_q(1, av_inv_q(I.st->avg_frame_rate), kMicro);
    }
    if (P) {
        const int self = IndexOf(Self, I);
        for (TOutputStream& ost : Self.output_streams)
            if (ost.source_index == self && ost.stream_copy && output_wants_input(Self, I, ost))
                copy_packet_out(Self, I, Owner(Self, ost), P);
    }
    return 0;
}

namespace {

// -qphist: counts this report's rounded quantiser and shows each of the
// first 32 counters as one hexadecimal digit of its magnitude.
void AppendQuantiserHistogram(TCustomFFmpeg& Self, float AQ, std::string& ALine)
{
    int32_t* histogram = qp_histogram(Self);
    const long qp = std::lrint(AQ);
    if (qp >= 0 && qp < 52)
        ++histogram[qp];
    char digit[8];
    for (int j = 0; j < 32; ++j) {
        std::snprintf(digit, sizeof digit, "%X", unsigned(std::lrint(std::log2(double(histogram[j]) + 1))));
        ALine += digit;
    }
}

double PSNR(double AError) { return -10.0 * std::log10(AError); }

// PSNR of the last coded picture per plane and in all, or of the whole
// encode on the last report.
void AppendPSNR(const TOutputStream& AOst, const TCodedStats& AStats, bool ALast, std::string& ALine)
{
    const AVCodecContext* enc = AOst.enc_ctx;
    double errorSum = 0, scaleSum = 0;
    char buf[32];
    ALine += "PSNR=";
    for (int j = 0; j < 3; ++j) {
        double error = ALast ? double(enc->error[j]) : double(AStats.Error[j]);
        double scale = double(enc->width) * enc->height * 255.0 * 255.0;
        if (ALast)
            scale *= AOst.frame_number;
        if (j)
            scale /= 4;
        errorSum += error;
        scaleSum += scale;
        std::snprintf(buf, sizeof buf, "%c:%2.2f ", "YUV"[j], PSNR(error / scale));
        ALine += buf;
    }
    std::snprintf(buf, sizeof buf, "*:%2.2f ", PSNR(errorSum / scaleSum));
    ALine += buf;
}

// A finished conversion whose output lacks a stream of pictures or sound
// that the task made from an input, of which the source holds something in
// the converted part (nothing of it was written: its decoder gave none), is
// no success: some containers leave such a stream out of the file
// altogether.
void CheckEveryStreamWritten(TCustomFFmpeg& Self)
{
    for (const TOutputStream& o : Self.output_streams) {
        if (o.join_copy || o.source_index < 0 || !o.st || IsAttachedPicture(o.st))
            continue;
        const AVMediaType type = o.st->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        // The parts of a join write into one file through records of their own.
        const AVFormatContext* ctx = Self.output_files[size_t(o.file_index)].ctx;
        int64_t packets = 0;
        for (const TOutputFile& f : Self.output_files)
            if (f.ctx == ctx && size_t(o.index) < f.stream_packets.size())
                packets += f.stream_packets[size_t(o.index)];
        // Nothing of the source in the converted part (a trim before a
        // stream starts or after it ends) leaves nothing to write.
        if (packets > 0 || !o.source_in_part)
            continue;
        const TInputStream& ist = Self.input_streams[size_t(o.source_index)];
        Self.FatalFmt(TFailureKind::Refusal,
                      "Nothing reached output stream #%d:%d (%s) from input stream #%d:%d: the output lacks it",
                      o.file_index, o.index, MediaTypeName(type), ist.file_index, ist.st->index);
    }
}

}  // namespace

void print_report(TCustomFFmpeg& Self, int64_t AStart, bool ALast, int AFileIndex)
{
    if (!Self.Fprint_stats && !ALast && !Self.OnProgress)
        return;
    const int64_t total = output_size(Self);
    // A join reports the streams of the part being read (the last part at
    // the end); their counters live in the first part's records, so frame
    // numbers and times go on across the parts.
    int first = 0, n = Self.nb_output_streams();
    if (Self.JoinMode()) {
        n = JoinStreamsPerPart(Self);
        first = (AFileIndex < 0 ? Self.nb_input_files() - 1 : AFileIndex) * n;
        if (first < 0 || first + n > Self.nb_output_streams())
            first = 0;
    }
    int frame = -1, fps = -1;
    float q = -1;
    int64_t position = INT64_MAX, longest = 0;
    std::string line;
    bool shown = false;
    for (int i = first; i < first + n; ++i) {
        const TOutputStream& part = Self.output_streams[size_t(i)];
        if (part.attachment_filename || !part.st)
            continue;
        TOutputStream& o = Owner(Self, Self.output_streams[size_t(i)]);
        if (o.attachment_filename || !o.st)
            continue;
        const TCodedStats stats = o.stream_copy || !o.encoding_needed ? TCodedStats{} : coded_stats(Self, o);
        q = stats.Quality < 0 ? -1.0f : float(stats.Quality) / float(FF_QP2LAMBDA);
        const bool video = o.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        char buf[64];
        if (video && shown) {
            std::snprintf(buf, sizeof buf, "q=%2.1f ", double(q));
            line += buf;
        }
        if (video && !shown && !part.not_show_fps) {
            if (o.frame_number < 1)
                continue;
            const float t = float(ff::av_gettime_relative() - AStart) / 1000000.0f;
            frame = o.frame_number;
            fps = t > 1 ? int(frame / t + 0.5f) : 0;
            std::snprintf(buf, sizeof buf, "frame=%5d fps=%3d q=%3.1f %s", frame, fps, double(q), ALast ? "L" : "");
            line += buf;
            if (Self.Fqp_hist)
                AppendQuantiserHistogram(Self, q, line);
            if (o.enc_ctx && (o.enc_ctx->flags & AV_CODEC_FLAG_PSNR))
                AppendPSNR(o, stats, ALast, line);
            shown = true;
        }
        const int64_t pos = o.stream_copy || !o.encoding_needed
                                ? (o.last_dts == AV_NOPTS_VALUE ? 0 : ff::av_rescale_q(o.last_dts, o.st->time_base, kMicro))
                                : ff::av_rescale_q(o.sync_opts, o.enc_ctx->time_base, kMicro);
        position = std::min(position, pos);
        longest = std::max(longest, pos);
    }
    if (position == INT64_MAX)
        position = 0;
    const double bitrate = position ? total * 8.0 / (double(position) / 1000.0) : 0;
    char buf[160];
    const int64_t secs = position / AV_TIME_BASE, us = position % AV_TIME_BASE;
    std::snprintf(buf, sizeof buf, "size=%8.0fkB time=%02d:%02d:%02d.%02d bitrate=%6.1fkbits/s", total / 1024.0,
                  int(secs / 3600), int(secs / 60 % 60), int(secs % 60), int(us * 100 / AV_TIME_BASE), bitrate);
    line += buf;
    int dup = 0, drop = 0;
    bool showDupOrDrop = false;
    video_dup_drop(Self, dup, drop, showDupOrDrop);
    if (dup || drop) {
        std::snprintf(buf, sizeof buf, " dup=%d drop=%d", dup, drop);
        line += buf;
    }
    if (Self.OnProgress) {
        if (showDupOrDrop) {
            GetFFLogger()->Log(&Self, llInfo, line);
        }
        // The bar follows the stream that goes furthest: one that has
        // ended (pictures that stop before the sound) would hold it still.
        Self.OnProgress(&Self, ALast ? -1 : AFileIndex, frame, fps, q, float(bitrate), total, longest,
                        Self.OutputDuration());
    } else if (Self.Fprint_stats) {
        GetFFLogger()->Log(&Self, llInfo, line);
    }
    if (ALast) {
        Self.SetWrittenDuration(longest);
        const TWrittenSizes sizes = written_sizes(Self);
        const double sum = double(sizes.Video + sizes.Audio + sizes.Headers);
        GetFFLogger()->Log(&Self, llInfo, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
                           sizes.Video / 1024.0, sizes.Audio / 1024.0, sizes.Headers / 1024.0,
                           sum > 0 ? (total - sum) * 100.0 / sum : 0.0);
        if (sum == 0)
            GetFFLogger()->Log(&Self, llWarning,
                               "Output file is empty, nothing was encoded (check -ss / -t / -frames parameters if used)");
    }
}

void TCustomFFmpeg::Transcode()
{
    if (FBroken) {
        NoteStopCut();
        return;
    }
    // The set-up starts from no error at all: neither the text nor the kind
    // of an earlier failure is left to be taken for this one.
    ClearLastErr();
    MuxerOpenRefusal.clear();
    int r = transcode_init();
    if (r == kSetupStopped) {
        // Nothing was written: what the set-up opened is closed and the
        // files it made are removed with the task's clean-up.
        NoteStopCut();
        GetFFLogger()->Log(this, llInfo, "Stopped during the set-up: nothing is written");
        return;
    }
    if (r < 0) {
        // A failure the set-up did not name is the program's.
        if (LastErrMsg().empty())
            Fatal(TFailureKind::Fault, ErrorCodeText("transcode_init() error", r));
        Fatal(LastErrKind(), LastErrMsg());
    }
    if (FOutputDuration < 0)
        FOutputDuration = FInputDuration;
    // However the loop ends, no encoder thread outlives it.
    TStageStopGuard encoderThreads(*this, &stop_encoder_threads);
    start_encoder_threads(*this);
    TStageStopGuard readerThreads(*this, &stop_reader_threads);
    const int64_t start = ff::av_gettime_relative();
    int64_t lastReport = start;
    std::vector<char> noPacket(size_t(nb_input_files()), 0);
    int noPacketCount = 0;
    int joinIndex = 0;
    const int N = JoinStreamsPerPart(*this);
    auto* convertThread = dynamic_cast<TConvertThread*>(FOwnedThread);
    TPacketHolder holder(ff::av_packet_alloc());
    AVPacket* pkt = holder.P;
    if (!pkt)
        Fatal(TFailureKind::Fault, "Out of memory");

    bool readToItsEnd = false;  // the loop ended where the reading does, not by a stop
    while (!FBroken) {
        if (convertThread && convertThread->ThreadID() == GetCurrentThreadId()) {
            // Live sources record nothing while the run is held, and their
            // time stamps go on from where they stood afterwards. The hold
            // is taken only where the sources were told: a pause that comes
            // after the look holds at the next turn (held unannounced, a
            // screen capture would stamp its next picture past the pause).
            if (convertThread->Paused()) {
                for (TInputFile& in : input_files)
                    PauseEngineSource(in.source, in.ctx);
                convertThread->PausePoint();
                for (TInputFile& in : input_files)
                    PlayEngineSource(in.source, in.ctx);
            }
        }
        if (FBroken)
            break;
        int file = -1;
        if (FJoinMode) {
            file = joinIndex;
            for (int k = joinIndex * N; k < joinIndex * N + N && k < nb_output_streams(); ++k) {
                TOutputStream& o = output_streams[size_t(k)];
                if (Owner(*this, o).frame_number >= o.max_frames)
                    file = -1;
            }
        } else {
            double optsMin = 1e100;
            int64_t iptsMin = INT64_MAX;
            for (TOutputStream& o : output_streams) {
                if (o.source_index < 0 || o.is_past_recording_time)
                    continue;
                const TInputStream& ist = input_streams[size_t(o.source_index)];
                const TOutputFile& of = output_files[size_t(o.file_index)];
                if (noPacket[size_t(ist.file_index)])
                    continue;
                if (ReachedSizeLimit(of))
                    continue;
                const double opts = o.stream_copy ? (o.last_dts == AV_NOPTS_VALUE ? 0 : o.last_dts * av_q2d(o.st->time_base))
                                                   : o.sync_opts * av_q2d(o.enc_ctx->time_base);
                if (!input_files[size_t(ist.file_index)].eof_reached) {
                    if (ist.pts < iptsMin) {
                        iptsMin = ist.pts;
                        if (Finput_sync)
                            file = ist.file_index;
                    }
                    if (opts < optsMin) {
                        optsMin = opts;
                        if (!Finput_sync)
                            file = ist.file_index;
                    }
                }
                if (o.frame_number >= o.max_frames) {
                    for (int k = of.ost_index; k < of.ost_index + int(of.ctx->nb_streams) && k < nb_output_streams(); ++k)
                        output_streams[size_t(k)].is_past_recording_time = 1;
                }
            }
        }
        if (file < 0) {
            if (FJoinMode || noPacketCount == 0) {
                readToItsEnd = true;
                break;
            }
            std::fill(noPacket.begin(), noPacket.end(), 0);
            noPacketCount = 0;
            ff::av_usleep(10000);
            continue;
        }

        TInputFile& in = input_files[size_t(file)];
        int why = 0;
        r = read_input_packet(*this, file, pkt, why);
        if (r == AVERROR(EAGAIN)) {
            noPacket[size_t(file)] = 1;
            ++noPacketCount;
            continue;
        }
        if (r < 0) {
            // A read aborted by the time-out, or an I/O error, fails the
            // task; the end of the file and damaged data end the input.
            // Demuxers often report a failed read as the end of the file;
            // the reader's own error (why) tells them apart.
            if (!FBroken && why == AVERROR_EXIT)
                Fatal(TFailureKind::Refusal, TimedOutText(in.ctx->url, ReadTimeout));
            if (!FBroken && (why == AVERROR(EIO) || why == AVERROR(ETIMEDOUT)))
                Fatal(TFailureKind::Refusal, ErrorCodeText(in.ctx->url, why));
            if (!FBroken && r != AVERROR_EOF)
                ++FDecodeErrors;
            in.eof_reached = 1;
            if (FJoinMode) {
                if (joinIndex + 1 >= nb_input_files()) {
                    readToItsEnd = true;
                    break;
                }
                // The end of one part: its decoders give what they hold, and
                // the next part continues where this one ended.
                int64_t end = FlushInputFile(*this, file);
                for (int k = in.ist_index; k < in.ist_index + in.nb_streams; ++k) {
                    const TInputStream& ist = input_streams[size_t(k)];
                    if (!ist.discard && ist.next_pts != AV_NOPTS_VALUE)
                        end = std::max(end, ist.next_pts);
                }
                ReopenJoinEncoders(*this, joinIndex, end);
                for (int k = joinIndex * N; k < joinIndex * N + N && k < nb_output_streams(); ++k)
                    output_streams[size_t(k)].not_show_fps = 1;
                input_files[size_t(joinIndex + 1)].ts_offset += end;
                ++joinIndex;
                continue;
            }
            if (Fopt_shortest) {
                readToItsEnd = true;
                break;
            }
            continue;
        }
        noPacketCount = 0;
        std::fill(noPacket.begin(), noPacket.end(), 0);
        if (Fdo_pkt_dump && in.ctx && pkt->stream_index >= 0 && unsigned(pkt->stream_index) < in.ctx->nb_streams)
            ff::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, pkt, Fdo_hex_dump, in.ctx->streams[pkt->stream_index]);
        if (pkt->stream_index >= in.nb_streams ||
            input_streams[size_t(in.ist_index + pkt->stream_index)].discard) {
            ff::av_packet_unref(pkt);
            continue;
        }
        TInputStream& ist = input_streams[size_t(in.ist_index + pkt->stream_index)];
        const int64_t offsetBefore = in.ts_offset;
        const int64_t off = ff::av_rescale_q(in.ts_offset, kMicro, ist.st->time_base);
        if (pkt->dts != AV_NOPTS_VALUE)
            pkt->dts = std::llround(double(pkt->dts + off) * ist.ts_scale);
        if (pkt->pts != AV_NOPTS_VALUE)
            pkt->pts = std::llround(double(pkt->pts + off) * ist.ts_scale);
        if (pkt->dts != AV_NOPTS_VALUE && ist.next_pts != AV_NOPTS_VALUE &&
            in.ctx->iformat && (in.ctx->iformat->flags & AVFMT_TS_DISCONT) && !Fcopy_ts) {
            const int64_t pktDts = ff::av_rescale_q(pkt->dts, ist.st->time_base, kMicro);
            const int64_t delta = pktDts - ist.next_pts;
            const double threshold = double(Fdts_delta_threshold) * AV_TIME_BASE;
            // A leap ahead that the file's other streams have run through is
            // a still (a TV recording's picture standing while its sound runs
            // on): its stamps are right as they stand.
            const bool leapAhead = delta > threshold && ist.st->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE &&
                                   !LeapIsStill(ist.next_pts, pktDts, OtherStreamTimes(*this, in, ist));
            if (delta < -threshold || leapAhead || pktDts + 1 < ist.pts) {
                in.ts_offset -= delta;
                GetFFLogger()->Log(this, llDebug, "timestamp discontinuity %d, new offset= %d", int(delta),
                                   int(in.ts_offset));
                const int64_t d = ff::av_rescale_q(delta, kMicro, ist.st->time_base);
                pkt->dts -= d;
                if (pkt->pts != AV_NOPTS_VALUE)
                    pkt->pts -= d;
            }
        }
        // (joined parts have their own lengths; with several inputs the
        // leap of one is no leap of the others)
        if (in.ts_offset != offsetBefore && !FJoinMode && nb_input_files() == 1 && pkt->dts != AV_NOPTS_VALUE)
            FOutputDuration = FollowLeap(*this, in.ts_offset - offsetBefore,
                                         ff::av_rescale_q(pkt->dts, ist.st->time_base, kMicro), FOutputDuration);
        NoteSourceInPart(*this, ist, pkt);
        r = process_input_packet(*this, ist, pkt);
        ff::av_packet_unref(pkt);
        if (ist.decoding_needed && !ist.still && !IsAttachedPicture(ist.st) && HasStill(*this, file))
            RepeatStills(*this, file, ist.next_pts);
        if (r < 0 && SeekCutPacket(*this, ist)) {
            GetFFLogger()->Log(this, llVerbose,
                               "Stream #%d:%d: a packet cut by the seek to the start does not decode; left out",
                               ist.file_index, ist.st->index);
            continue;
        }
        if (r < 0) {
            std::string msg = "Error while decoding stream #" + std::to_string(ist.file_index) + ":" +
                              std::to_string(ist.st->index) + " (" +
                              (ff::av_get_media_type_string(ist.st->codecpar->codec_type)
                                   ? ff::av_get_media_type_string(ist.st->codecpar->codec_type)
                                   : "unknown") +
                              ")";
            GetFFLogger()->Log(this, llError, msg);
            ++FDecodeErrors;
            // Damaged data the user asked to end on (-xerror); only a lack
            // of memory is the program's.
            if (Fexit_on_error)
                Fatal(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal, msg);
            continue;
        }
        const int64_t now = ff::av_gettime_relative();
        if (now - lastReport > ReportInterval) {
            lastReport = now;
            print_report(*this, start, false, FJoinMode ? joinIndex : file);
        }
    }

    // Drain decoders, filters and encoders; the trailers follow even after a
    // stop, so that what was written stays playable. Nothing more is read.
    // A user's Stop returns quickly with every file closed: the video
    // encoders go on only for a short while after it (the pictures they
    // cannot encode by then are left out), and the sound ends where the
    // pictures end.
    // Everything is read: the bar stands where the streams have got to
    // while the encoders give what they hold (which may take a while).
    if (!FBroken)
        print_report(*this, start, false, FJoinMode ? joinIndex : 0);
    else if (!readToItsEnd && InputLeftUnread(*this))
        NoteStopCut();
    stop_reader_threads(*this);
    SetLoopEnded(true);
    if (FBroken)
        ArmStopFlushDeadline();
    for (int f = 0; f < nb_input_files(); ++f)
        FlushInputFile(*this, f);
    // Pictures first: the sound's end after a stop is where they end.
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        for (int i = 0; i < nb_output_streams(); ++i) {
            TOutputStream& o = output_streams[size_t(i)];
            if (!o.encoding_needed || o.join_copy || o.encoder_flushed || o.enc_ctx->codec_type != type)
                continue;
            o.encoder_flushed = 1;
            if (type == AVMEDIA_TYPE_AUDIO && !FBroken && !FJoinMode && !o.source_in_part)
                silence_part(*this, o, SilentPartEnd(*this, o));
            // A Stop that comes while the encoders are drained counts as
            // one that came in the loop.
            if (type == AVMEDIA_TYPE_AUDIO)
                flush_audio(*this, o, FBroken && !SoundIsLive(*this, o) ? written_picture_end(*this, o.file_index)
                                                                         : AV_NOPTS_VALUE);
            else
                encode_and_write(*this, o, nullptr);
        }
    }
    for (int i = 0; i < nb_output_streams(); ++i)
        drain_bitstream_filters(*this, output_streams[size_t(i)]);
    bool kept = false;
    for (int f = 0; f < nb_output_files(); ++f) {
        TOutputFile& of = output_files[size_t(f)];
        if (!of.header_written)
            continue;
        // A stop that left a file without its pictures (they had not
        // started, or the encoder gave none in time), or without anything,
        // leaves no file: it would not play. The parts of a join write to
        // one file through records of their own: it is judged whole.
        int64_t packets = of.packets_written;
        if (FJoinMode)
            for (const TOutputFile& part : output_files)
                packets += &part == &of ? 0 : part.packets_written;
        const bool soundAlone = !write_waiting_sound(*this, f, FBroken) && !FJoinMode;
        if (soundAlone || (FBroken && packets == 0)) {
            of.not_kept = true;
            // A joined file holds pictures, or nothing.
            if (soundAlone || FJoinMode)
                GetFFLogger()->Log(this, llInfo,
                                   "Stopped before the first picture of output file #%d: the file is not kept", f);
        } else {
            kept = true;
        }
        StampWrite();
        const int w = ff::av_write_trailer(of.ctx);
        ClearWrite();
        of.header_written = false;
        if (w < 0) {
            if (const std::string why = TakeMuxerOpenRefusal(w); !why.empty())
                Fatal(TFailureKind::Refusal, why);
            Fatal(w == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                  ErrorCodeText("Error writing trailer", w));
        }
        if (FJoinMode)
            break;
    }
    print_report(*this, start, true, -1);
    if (!FBroken)
        CheckEveryStreamWritten(*this);
    // A stop that kept no file wrote nothing.
    if (FBroken && !kept)
        SetWrittenDuration(-1);
    if (FBroken)
        close_stopped_encoders(*this);
    FFinished = !FBroken;
}
