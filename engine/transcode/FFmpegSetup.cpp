/*
 * Prepares a conversion to run, from input and output streams that are already listed. A first
 * pass settles each output stream, either by copying the input's parameters or by choosing encoder
 * settings that the encoder and the input allow. transcode_init then sizes the shared buffer,
 * opens encoders, then the remaining decoders, and last starts the bitstream filters and writes
 * the container headers. Failures of the first pass are returned at once, while those after the
 * buffer is allocated wait in a TSetupError so that the stream mapping is logged before them. A
 * stop gives kSetupStopped and no error text.
 */
#include "engine/transcode/FFmpegSetup.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFilterStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/common/TextFormat.h"
#include "engine/filters/UprightTurn.h"
#include "engine/transcode/FFmpegCodecs.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "engine/transcode/FFmpegFilters.h"
#include "engine/transcode/FFmpegJoin.h"
#include "engine/transcode/FFmpegOutputStreams.h"
#include "engine/transcode/FFmpegWriter.h"
#include "engine/transcode/FFmpeg.h"
#include "platform/classes/FileIO.h"
#include "platform/rtl/SysUtils.h"

// Never gives null, because the results go straight into "%s" formats; the library returns null
// for a type it does not know.
const char* MediaTypeName(AVMediaType AType)
{
    const char* s = ff::av_get_media_type_string(AType);
    return s ? s : "unknown";
}

namespace {

bool ContainerIs(const AVFormatContext* S, const char* AName)
{
    // A muxer's name may list several ("mov,mp4,...") for demuxers; muxers
    // have one each.
    return S->oformat && S->oformat->name && std::strcmp(S->oformat->name, AName) == 0;
}

}  // namespace

// Keeps the requested sample format when the encoder lists it and otherwise takes the first one
// listed. Without an encoder or a list there is nothing to check against, so the request stands.
void pick_sample_format(TCustomFFmpeg& Self, TOutputStream& AOst, const AVCodec* AEnc)
{
    AVCodecContext* c = AOst.enc_ctx;
    const AVSampleFormat* p = AEnc ? AEnc->sample_fmts : nullptr;
    if (!p)
        return;
    for (const AVSampleFormat* q = p; *q != AV_SAMPLE_FMT_NONE; ++q)
        if (*q == c->sample_fmt)
            return;
    // Only a drop in sample size counts as a loss here: 4-byte samples sent to a lossless encoder
    // whose first format has 2 bytes give this message. It is logged as an error, but the set-up
    // goes on.
    if ((AEnc->capabilities & AV_CODEC_CAP_LOSSLESS) &&
        ff::av_get_bytes_per_sample(p[0]) < ff::av_get_bytes_per_sample(c->sample_fmt))
        GetFFLogger()->Log(&Self, llError, "Conversion will not be lossless.");
    // An unset format has no name, so filling it in is no substitution and passes without a
    // warning.
    const char* from = ff::av_get_sample_fmt_name(c->sample_fmt);
    if (from)
        GetFFLogger()->Log(&Self, llWarning, "Incompatible sample format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
                           from, AEnc->name, ff::av_get_sample_fmt_name(p[0]));
    c->sample_fmt = p[0];
}

// Chooses the listed rate with the smallest absolute distance to the requested one. The list ends
// with 0. For 22050 against 48000, 44100 and 32000 the distances are 25950, 22050 and 9950, so
// 32000 is taken.
void pick_sample_rate(TCustomFFmpeg& Self, TOutputStream& AOst, const AVCodec* AEnc)
{
    AVCodecContext* c = AOst.enc_ctx;
    const int* p = AEnc ? AEnc->supported_samplerates : nullptr;
    if (!p || !*p)
        return;
    int best = p[0];
    long bestDist = LONG_MAX;
    for (; *p; ++p) {
        long d = std::labs(long(c->sample_rate) - long(*p));
        // The strict comparison lets the earlier entry win a tie: 46050 lies 1950 from both 44100
        // and 48000 and gets whichever is listed first.
        if (d < bestDist) {
            bestDist = d;
            best = *p;
        }
    }
    if (best != c->sample_rate)
        GetFFLogger()->Log(&Self, llWarning, "Requested sampling rate unsupported using closest supported (%d)", best);
    c->sample_rate = best;
}

// Keeps the requested pixel format if it is allowed, or else asks the library for the closest
// allowed one. An encoder without a format list leaves the request untouched, even for the two
// JPEG codecs below.
void pick_pixel_format(TCustomFFmpeg& Self, TOutputStream& AOst, const AVCodec* AEnc)
{
    AVCodecContext* c = AOst.enc_ctx;
    const AVPixelFormat* p = AEnc ? AEnc->pix_fmts : nullptr;
    if (!p)
        return;
    // Both tables must end with AV_PIX_FMT_NONE, since the search below and the library's own
    // search stop only there.
    static const AVPixelFormat mjpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                          AV_PIX_FMT_YUV422P, AV_PIX_FMT_NONE};
    static const AVPixelFormat ljpeg[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                          AV_PIX_FMT_YUV420P,  AV_PIX_FMT_YUV422P,  AV_PIX_FMT_YUV444P,
                                          AV_PIX_FMT_BGRA,     AV_PIX_FMT_NONE};
    // With compliance relaxed to unofficial or lower, these tables replace the encoder's own list,
    // which lets the plain YUV formats through beside the full-range YUVJ ones.
    if (c->strict_std_compliance <= FF_COMPLIANCE_UNOFFICIAL) {
        if (c->codec_id == AV_CODEC_ID_MJPEG)
            p = mjpeg;
        else if (c->codec_id == AV_CODEC_ID_LJPEG)
            p = ljpeg;
    }
    for (const AVPixelFormat* q = p; *q != AV_PIX_FMT_NONE; ++q)
        if (*q == c->pix_fmt)
            return;
    // Tells the library whether the source has an alpha channel, so that a format which drops it
    // is counted as a worse match.
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(c->pix_fmt);
    const int alpha = d && (d->flags & AV_PIX_FMT_FLAG_ALPHA) ? 1 : 0;
    // An unset format cannot be compared with others, so it takes the first entry; the same entry
    // serves when the search finds nothing.
    AVPixelFormat best =
        c->pix_fmt == AV_PIX_FMT_NONE ? p[0] : ff::avcodec_find_best_pix_fmt_of_list(p, c->pix_fmt, alpha, nullptr);
    if (best == AV_PIX_FMT_NONE)
        best = p[0];
    if (c->pix_fmt != AV_PIX_FMT_NONE)
        GetFFLogger()->Log(&Self, llWarning, "Incompatible pixel format \"%s\" for codec \"%s\", auto-selecting format \"%s\"",
                           ff::av_get_pix_fmt_name(c->pix_fmt), AEnc->name, ff::av_get_pix_fmt_name(best));
    c->pix_fmt = best;
}

namespace {

// A failure of the encoder, decoder and header steps, kept until the stream
// mapping has been logged; its text is only ever set with its kind.
class TSetupError {
public:
    void Set(TFailureKind AKind, const std::string& AText)
    {
        FKind = AKind;
        FText = AText;
    }
    const std::string& Text() const { return FText; }
    TFailureKind Kind() const { return FKind; }

private:
    std::string FText;
    TFailureKind FKind = TFailureKind::Fault;
};

// A decoder the build lacks or one that will not open the stream: the
// input's, a refusal.
int open_input_decoder(TCustomFFmpeg& Self, int AIndex, TSetupError& AError)
{
    // Opens the decoder only if the stream is to be decoded, but resets the stream's clock in
    // either case, so it has to run for copied streams too. On failure the text goes into AError
    // and not into LastErrMsg.
    TInputStream& ist = Self.input_streams[size_t(AIndex)];
    if (ist.decoding_needed) {
        if (!ist.avdec) {
            AError.Set(TFailureKind::Refusal,
                       FormatText("Decoder (codec %s) not found for input stream #%d:%d",
                                  ff::avcodec_get_name(ist.st->codecpar->codec_id), ist.file_index, ist.st->index));
            return AVERROR(EINVAL);
        }
        // A picture decoder opens without the container's average rate in
        // its context, so that after the first picture a rate there is the
        // one the bitstream declares (for the rate note); a stream whose
        // bitstream declares none goes by the average rate as before.
        if (ist.dec_ctx->codec_type == AVMEDIA_TYPE_VIDEO)
            ist.dec_ctx->framerate = AVRational{0, 1};
        // Opening takes the options it knows out of ist.opts; what is left there is what
        // AssertNoUnusedOptions looks at below.
        if (ff::avcodec_open2(ist.dec_ctx, ist.avdec, &ist.opts) < 0) {
            AError.Set(TFailureKind::Refusal, FormatText("Error while opening decoder for input stream #%d:%d",
                                                         ist.file_index, ist.st->index));
            return AVERROR(EINVAL);
        }
        Self.AddToCodecList(Self.FDecoderList, &ist);
        CheckExperimentalCodec(Self, ist.dec_ctx, false);
        AssertNoUnusedOptions(Self, ist.opts);
    }
    const AVRational fr = ist.st->avg_frame_rate;
    // The clock starts early by the decoder's reordering delay, in microseconds: two B-frames at
    // 25/1 give -(2 * 1000000 * 1 / 25) = -80000. Without a usable average rate it starts at 0,
    // which also avoids a division by zero.
    ist.pts = fr.num && fr.den ? -int64_t(std::llround(double(ist.dec_ctx->has_b_frames) * AV_TIME_BASE * fr.den / fr.num))
                               : 0;
    // Marks the next time as unknown; 0 would be a real time.
    ist.next_pts = AV_NOPTS_VALUE;
    ist.is_start = 1;
    return 0;
}

// Also runs after a failed set-up, so it must cope with streams that never got a codec. Joined
// parts all go to the first output, so in join mode only that one is dumped and each target is
// shown as file 0.
void log_stream_mapping(TCustomFFmpeg& Self)
{
    for (int i = 0; i < Self.nb_output_files(); ++i) {
        AVFormatContext* oc = Self.output_files[size_t(i)].ctx;
        ff::av_dump_format(oc, i, GivenOutputName(Self.output_files[size_t(i)]), 1);
        if (Self.JoinMode())
            break;
    }
    GetFFLogger()->Log(&Self, llInfo, "Stream mapping:");
    for (int i = 0; i < Self.nb_output_streams(); ++i) {
        const TOutputStream& ost = Self.output_streams[size_t(i)];
        const int fileIndex = Self.JoinMode() ? 0 : ost.file_index;
        // An attachment comes from a file and not from an input stream, so it is handled before
        // source_index is used.
        if (ost.attachment_filename) {
            GetFFLogger()->Log(&Self, llInfo, "  File %s -> Stream #%d:%d", ost.attachment_filename, fileIndex,
                               ost.st->index);
            continue;
        }
        if (ost.source_index < 0)
            continue;  // a joined group without a stream of this type
        const TInputStream& ist = Self.input_streams[size_t(ost.source_index)];
        std::string line = FormatText("  Stream #%d:%d -> #%d:%d", ist.file_index, ist.st->index, fileIndex, ost.index);
        // A mapped channel prints as its number and -1 as "M": the map 0, -1 gives " [ch: 0 M]".
        if (ost.audio_channels_mapped) {
            line += " [ch:";
            for (int j = 0; j < ost.audio_channels_mapped; ++j)
                line += ost.audio_channels_map[j] == -1 ? std::string(" M") : FormatText(" %d", ost.audio_channels_map[j]);
            line += "]";
        }
        if (ost.sync_ist && ost.sync_ist != &ist)
            line += FormatText(" [sync #%d:%d]", ost.sync_ist->file_index, ost.sync_ist->st->index);
        // The question marks stand in for a decoder or encoder that was not found; that failure is
        // reported only after this log.
        if (ost.stream_copy)
            line += " (copy)";
        else
            line += FormatText(" (%s -> %s)", ist.avdec ? ist.avdec->name : "?", ost.enc ? ost.enc->name : "?");
        line += FormatText(" (%s)", MediaTypeName(ost.st->codecpar->codec_type));
        GetFFLogger()->Log(&Self, llInfo, line);
    }
}

// Puts all output contexts into one session description and strips the line ends and spaces at its
// end before logging it. The buffer starts zeroed, so the text is terminated whatever the library
// writes.
void log_sdp(TCustomFFmpeg& Self)
{
    std::vector<AVFormatContext*> ctxs;
    for (const TOutputFile& of : Self.output_files)
        ctxs.push_back(of.ctx);
    char sdp[2048] = {};
    ff::av_sdp_create(ctxs.data(), int(ctxs.size()), sdp, sizeof sdp);
    std::string text = sdp;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    GetFFLogger()->Log(&Self, llInfo, "SDP:\r\n%s", text.c_str());
}

// Stream copy of one output stream; 0 or a negative code with LastErrMsg.
int SetUpStreamCopy(TCustomFFmpeg& Self, TOutputStream& Ost, TInputStream& Ist, AVFormatContext* Oc)
{
    // Works in three steps: parameters and codec tag, then the time base, then the checks and
    // extra fields of each media type. The output stream's tag and aspect ratio may have been set
    // beforehand, and such values win over the input's.
    AVCodecParameters* par = Ost.st->codecpar;
    const AVCodecParameters* ipar = Ist.st->codecpar;
    // Added in 64 bits so that a size close to INT_MAX cannot wrap round and pass; the library
    // wants padding behind the extradata it copies.
    if (int64_t(ipar->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE > INT_MAX) {
        Self.SetLastErr(TFailureKind::Refusal, "icodec.extradata_size is invalid (too large)");
        return AVERROR(EINVAL);
    }
    // Saved first because copying the parameters overwrites every field of par, the tag included.
    const uint32_t forcedTag = par->codec_tag;
    if (ff::avcodec_parameters_copy(par, ipar) < 0) {
        Self.SetLastErr(TFailureKind::Fault, "av_mallocz() failed");
        return AVERROR(ENOMEM);
    }
    const AVCodecTag* const* tags = Oc->oformat->codec_tag;
    // Without a forced tag the input's is kept unless the container has a tag table that reads it
    // as another codec and has its own tag for this one. In that case 0 leaves the choice to the
    // muxer.
    if (forcedTag)
        par->codec_tag = forcedTag;
    else if (!(!tags || ff::av_codec_get_id(tags, ipar->codec_tag) == ipar->codec_id ||
               ff::av_codec_get_tag(tags, ipar->codec_id) == 0))
        par->codec_tag = 0;

    AVRational tb = Ist.st->time_base;
    // The duration of one picture when the decoder context knows a frame rate, otherwise the
    // input's time base.
    const AVRational ctb = Ist.dec_ctx->framerate.num > 0 && Ist.dec_ctx->framerate.den > 0
                               ? av_inv_q(Ist.dec_ctx->framerate)
                               : Ist.st->time_base;
    const int ticks = Ist.dec_ctx->ticks_per_frame > 0 ? Ist.dec_ctx->ticks_per_frame : 1;
    if (ContainerIs(Oc, "avi")) {
        // For AVI a negative Fcopy_tb decides by comparison, 0 always takes the codec's time base
        // and a positive value keeps the input's. With 25 pictures a second, one tick per frame
        // and an input base of 1/90000, 0.04 exceeds 2/90000 and 1/90000 is below 1/500, so the
        // base becomes 1/50: the denominator is doubled.
        if ((Self.Fcopy_tb < 0 && av_q2d(ctb) * ticks > 2 * av_q2d(Ist.st->time_base) &&
             av_q2d(Ist.st->time_base) < 1.0 / 500) ||
            Self.Fcopy_tb == 0) {
            tb = ctb;
            tb.num *= ticks;
            tb.den *= 2;
        }
    } else if (!(Oc->oformat->flags & AVFMT_VARIABLE_FPS) && !ContainerIs(Oc, "mov") && !ContainerIs(Oc, "mp4") &&
               !ContainerIs(Oc, "3gp") && !ContainerIs(Oc, "3g2") && !ContainerIs(Oc, "psp") &&
               !ContainerIs(Oc, "ipod")) {
        // The same choice for other containers with a fixed frame rate, but without the factor of
        // two: the example above gives 1/25 here. Containers with variable rates and the MOV
        // family named above keep the input's time base.
        if ((Self.Fcopy_tb < 0 && av_q2d(ctb) * ticks > av_q2d(Ist.st->time_base) &&
             av_q2d(Ist.st->time_base) < 1.0 / 500) ||
            Self.Fcopy_tb == 0) {
            tb = ctb;
            tb.num *= ticks;
        }
    }
    // The multiplications can leave a fraction unreduced: two ticks per frame at 25 pictures a
    // second give 2/50 for AVI, which becomes 1/25.
    ff::av_reduce(&tb.num, &tb.den, tb.num, tb.den, INT_MAX);
    Ost.st->time_base = tb;

    // Copied packets are never decoded, so each setting that works on samples or pictures ends the
    // set-up with a refusal; ignoring it would give an output without the effect asked for.
    switch (par->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        if (Self.Faudio_volume != 256) {
            Self.SetLastErr(TFailureKind::Refusal, "-acodec copy and -vol are incompatible (frames are not decoded)");
            return AVERROR(EINVAL);
        }
        if (Self.OnAudioHook) {
            Self.SetLastErr(TFailureKind::Refusal,
                            "-acodec copy and AudioHook are incompatible (frames are not decoded)");
            return AVERROR(EINVAL);
        }
        break;
    case AVMEDIA_TYPE_VIDEO:
        if (Self.OnInputVideoHook || Self.OnOutputVideoHook) {
            Self.SetLastErr(TFailureKind::Refusal,
                            "-vcodec copy and VideoHook are incompatible (frames are not decoded)");
            return AVERROR(EINVAL);
        }
        if (Self.OnInputFrameHook || Self.OnOutputFrameHook) {
            Self.SetLastErr(TFailureKind::Refusal,
                            "-vcodec copy and FrameHook are incompatible (frames are not decoded)");
            return AVERROR(EINVAL);
        }
        if (Self.Fusing_vhook) {
            Self.SetLastErr(TFailureKind::Refusal, "-vcodec copy and -vhook are incompatible (frames are not decoded)");
            return AVERROR(EINVAL);
        }
        if (!Self.PostHooks().Empty()) {
            Self.SetLastErr(TFailureKind::Refusal,
                            "-vcodec copy and PostHooks are incompatible (frames are not decoded)");
            return AVERROR(EINVAL);
        }
        // The order is the ratio already set on the output stream, then the input stream's, then
        // the one in its codec parameters; 0/1 means unknown.
        if (!Ost.st->sample_aspect_ratio.num) {
            AVRational sar = Ist.st->sample_aspect_ratio.num ? Ist.st->sample_aspect_ratio : ipar->sample_aspect_ratio;
            Ost.st->sample_aspect_ratio = sar.num ? sar : AVRational{0, 1};
        }
        // Stream and codec parameters must carry the same ratio, because libavformat refuses to
        // write a header when the two disagree.
        par->sample_aspect_ratio = Ost.st->sample_aspect_ratio;
        Ost.st->avg_frame_rate = Ist.st->avg_frame_rate;
        Ost.st->r_frame_rate = Ist.st->r_frame_rate;
        // Copied pictures stay as stored: the turn that shows them upright
        // goes with them.
        if (size_t size = 0; const uint8_t* m = ff::av_stream_get_side_data(Ist.st, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
            // The output stream owns and frees its side data, so it needs its own block and cannot
            // share the input's.
            uint8_t* copy = ff::av_stream_new_side_data(Ost.st, AV_PKT_DATA_DISPLAYMATRIX, size);
            if (!copy) {
                Self.SetLastErr(TFailureKind::Fault, "av_mallocz() failed");
                return AVERROR(ENOMEM);
            }
            std::memcpy(copy, m, size);
        }
        break;
    case AVMEDIA_TYPE_SUBTITLE:
    case AVMEDIA_TYPE_DATA: break;
    default: Self.SetLastErr(TFailureKind::Fault, "invalid codec_type of output stream"); return -1;
    }
    return 0;
}

// Encoder parameters of one output stream; 0 or a negative code with LastErrMsg.
int SetUpEncoding(TCustomFFmpeg& Self, TOutputStream& Ost, TInputStream& Ist, AVFormatContext* Oc)
{
    // Fills the encoder context from the user's settings first and the decoder's values where
    // those are unset, then fits the result to what the encoder supports. Nothing is opened here
    // except the video filter chain.
    AVCodecContext* enc = Ost.enc_ctx;
    AVCodecContext* dec = Ist.dec_ctx;
    // This may still find nothing. The pick functions accept a null encoder, and transcode_init
    // reports it as missing before it tries to open it.
    if (!Ost.enc)
        Ost.enc = ff::avcodec_find_encoder(enc->codec_id);
    // These marks make transcode_init open an encoder for the output stream and a decoder for the
    // input stream.
    Ist.decoding_needed = 1;
    Ost.encoding_needed = 1;
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        if (!enc->sample_rate)
            enc->sample_rate = dec->sample_rate;
        // The rate has to be final before the time base is derived from it: 48000 gives 1/48000,
        // one tick per sample.
        pick_sample_rate(Self, Ost, Ost.enc);
        enc->time_base = AVRational{1, enc->sample_rate > 0 ? enc->sample_rate : 1};
        if (enc->sample_fmt == AV_SAMPLE_FMT_NONE)
            enc->sample_fmt = dec->sample_fmt;
        pick_sample_format(Self, Ost, Ost.enc);
        if (Ost.audio_channels_mapped > 0 && enc->ch_layout.nb_channels == 0) {
            ff::av_channel_layout_default(&enc->ch_layout, Ost.audio_channels_mapped);
            if (!enc->ch_layout.nb_channels) {
                Self.SetLastErr(TFailureKind::Refusal,
                                "Unable to find an appropriate channel layout for requested number of channel");
                return -1;
            }
            // The map has 16 entries; those past the mapped channels are set to -1. With two
            // channels mapped, entries 2 to 15 are cleared.
            for (int j = Ost.audio_channels_mapped; j < 16; ++j)
                Ost.audio_channels_map[j] = -1;
        } else if (enc->ch_layout.nb_channels == 0) {
            ff::av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout);
        }
        // The layout so far may be a bare channel count without positions; this gives it positions
        // where it can.
        if (enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int n = enc->ch_layout.nb_channels;
            // Same count as the input: keep its layout; otherwise the default.
            if (dec->ch_layout.nb_channels == n && dec->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
                ff::av_channel_layout_copy(&enc->ch_layout, &dec->ch_layout);
            else
                ff::av_channel_layout_default(&enc->ch_layout, n);
        }
        // Conversion is needed when rate, format or layout differ, and a sync method above 1 asks
        // for it even when they match. A failed layout comparison is negative and so also counts
        // as different.
        Ost.audio_resample = enc->sample_rate != dec->sample_rate || enc->sample_fmt != dec->sample_fmt ||
                             ff::av_channel_layout_compare(&enc->ch_layout, &dec->ch_layout) != 0 ||
                             Self.Faudio_sync_method > 1;
        // Records the decoder's format as it is now, the side the samples are converted from.
        Ost.resample_sample_fmt = dec->sample_fmt;
        Ost.resample_sample_rate = dec->sample_rate;
        Ost.resample_channels = dec->ch_layout.nb_channels;
        break;
    }
    case AVMEDIA_TYPE_VIDEO: {
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            enc->pix_fmt = dec->pix_fmt;
        pick_pixel_format(Self, Ost, Ost.enc);
        // Still unset only if neither the settings nor the decoder know a format and the encoder
        // has no list to pick from.
        if (enc->pix_fmt == AV_PIX_FMT_NONE) {
            Self.SetLastErr(TFailureKind::Refusal, "Video pixel format is unknown, stream cannot be encoded");
            return -1;
        }
        // sizes of the picture as shown: a stored turn is undone first (filter chain)
        int uprightW = dec->width, uprightH = dec->height;
        StreamUprightTurn(Ist.st).Apply(uprightW, uprightH);
        // One missing dimension replaces both: a width of 640 with a height of 0 gives the full
        // upright size. For a stored 1920x1080 picture with a quarter turn that is 1080x1920.
        if (enc->width == 0 || enc->height == 0) {
            enc->width = uprightW;
            enc->height = uprightH;
        }
        Ost.video_resample = enc->width != uprightW || enc->height != uprightH || enc->pix_fmt != dec->pix_fmt;
        // Once the picture is converted, the source's bit depth, which transcode_init copied in
        // beforehand, no longer describes it.
        if (Ost.video_resample)
            enc->bits_per_raw_sample = Self.Fframe_bits_per_raw_sample;
        // These hold the size as the decoder delivers it, before any turn, unlike the upright size
        // compared above.
        Ost.resample_width = dec->width;
        Ost.resample_height = dec->height;
        Ost.resample_pix_fmt = dec->pix_fmt;
        // A cover picture has no rate of its own (its stream's base rate is
        // the container's clock): it takes the default.
        if (!Ost.frame_rate.num && !IsAttachedPicture(Ist.st))
            Ost.frame_rate = Ist.st->r_frame_rate;
        // The rate is inverted into the time base below, so neither part may be zero.
        if (!Ost.frame_rate.num || !Ost.frame_rate.den)
            Ost.frame_rate = AVRational{25, 1};
        // Unless the rate is forced, it moves to the nearest one the encoder lists: 30 against a
        // list of 24 and 25 becomes 25.
        if (Ost.enc && Ost.enc->supported_framerates && !Ost.force_fps)
            Ost.frame_rate =
                Ost.enc->supported_framerates[ff::av_find_nearest_q_idx(Ost.frame_rate, Ost.enc->supported_framerates)];
        // One tick lasts one picture: 30000/1001 gives a time base of 1001/30000.
        enc->time_base = AVRational{Ost.frame_rate.den, Ost.frame_rate.num};
        enc->framerate = Ost.frame_rate;
        // Below 0.001 means more than 1000 pictures a second. This matters only when the rate is
        // held constant, either by sync method 1 or by the automatic choice for a muxer without
        // variable rates; it warns and goes on.
        if (av_q2d(enc->time_base) < 0.001 &&
            (Self.Fvideo_sync_method == 1 ||
             (Self.Fvideo_sync_method < 0 && !(Oc->oformat->flags & AVFMT_VARIABLE_FPS))))
            ff::av_log(Oc, AV_LOG_WARNING,
                       "Frame rate very high for a muxer not effciciently supporting it.\nPlease consider specifiying "
                       "a lower framerate, a different muxer or -vsync 2\n");
        // Converts the times in place from microseconds to encoder ticks, so it must run once only
        // and after the time base is final. At 25 pictures a second, 2000000 becomes 50.
        for (int j = 0; j < Ost.forced_kf_count; ++j)
            Ost.forced_kf_pts[j] = ff::av_rescale_q(Ost.forced_kf_pts[j], AVRational{1, AV_TIME_BASE}, enc->time_base);
        // Comes after size, pixel format and rate are settled, since the chain is built for them.
        // The chain's own error text is preferred, and the bare code is used when there is none.
        int r = ConfigureVideoFilters(Self, Ist, Ost);
        if (r < 0) {
            const std::string msg = Ost.filters ? Ost.filters->LastError : std::string();
            Self.SetLastErr(TFailureKind::Refusal,
                            !msg.empty() ? "Error opening filters: " + msg : ErrorCodeText("Error opening filters", r));
            return r;
        }
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        // Subtitles are timed in microseconds (FFmpeg 5.1 refuses an encoder without a time base).
        if (enc->time_base.num <= 0 || enc->time_base.den <= 0)
            enc->time_base = AVRational{1, AV_TIME_BASE};
        break;
    default: Self.SetLastErr(TFailureKind::Fault, "invalid codec_type of output stream"); return -1;
    }

    return SetUpPassLog(Self, Ost, enc, &Ost.opts, PassLogFileName(Self, Ost));
}

// Initialises the -bsf chain of a stream from its final parameters.
int InitBitstreamFilters(TOutputStream& Ost)
{
    // Each filter gets the parameters and time base that the one before it put out, and the last
    // result replaces the stream's parameters. It must therefore run before the header is written.
    if (!Ost.nb_bitstream_filters || Ost.join_copy)
        return 0;
    const AVCodecParameters* in = Ost.st->codecpar;
    AVRational tb = Ost.st->time_base;
    for (int i = 0; i < Ost.nb_bitstream_filters; ++i) {
        AVBSFContext* b = Ost.bitstream_filters[i];
        int r = ff::avcodec_parameters_copy(b->par_in, in);
        if (r < 0)
            return r;
        // The input parameters and time base have to be in place before av_bsf_init, which derives
        // the filter's output from them.
        b->time_base_in = tb;
        r = ff::av_bsf_init(b);
        if (r < 0) {
            // A filter that does not fit the stream refuses each packet
            // when it comes; the packets go on unfiltered (or the task ends
            // with -xerror), as with any other refusal.
            if (i >= 64)
                return r;
            // Only the first refusal's code is kept. The mask has one bit per filter, so refusing
            // filter 2 sets the value 4; a refusal at index 64 or above has no bit and fails the
            // set-up.
            if (!Ost.bitstream_refused)
                Ost.bitstream_refusal = r;
            // in and tb stay unchanged here, so the next filter is set up as if the refused one
            // were not in the chain.
            Ost.bitstream_refused |= uint64_t(1) << i;
            continue;
        }
        in = b->par_out;
        tb = b->time_base_out;
    }
    // The stream keeps its own parameters when every filter refused it.
    return in == Ost.st->codecpar ? 0 : ff::avcodec_parameters_copy(Ost.st->codecpar, in);
}

void IgnoreFileSizeSignal(int) {}

// A file-size limit (a full quota, a small file system) must fail the write
// with EFBIG, not end the program with every other conversion in it: the
// signal gets a handler that does nothing when it has the default action.
// (A handler, not SIG_IGN, so that programs started later get the default
// again.) Checked at every start: it costs one system call.
void KeepRunningPastFileSizeLimits()
{
    struct sigaction old {};
    // With SA_SIGINFO the handler is stored in the other member of a union, so sa_handler may be
    // read only without that flag. A handler the program installed, an ignored signal or the
    // handler set by an earlier start is left alone.
    if (::sigaction(SIGXFSZ, nullptr, &old) == 0 && !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) {
        struct sigaction sa {};
        sa.sa_handler = IgnoreFileSizeSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGXFSZ, &sa, nullptr);
    }
}

// libvpx's VP8 encoder waits for its row threads by spinning: with more
// threads than the processors left to this conversion (others run beside
// it) they mostly burn time waiting for each other, and each picture (a stop
// waits for the one being encoded) takes many times as long. Its "auto"
// becomes this conversion's share of the processors.
void ShareSpinningThreads(TOutputStream& AOst)
{
    // Needs AOst.enc to be set and must run before the encoder opens, because opening takes the
    // option. A thread count given as a number is left alone.
    const AVDictionaryEntry* threads = ff::av_dict_get(AOst.opts, "threads", nullptr, 0);
    if (AOst.enc->id != AV_CODEC_ID_VP8 || !threads || std::strcmp(threads->value, "auto") != 0)
        return;
    // 16 processors and 3 conversions give 5 threads, 2 processors and 4 conversions give 0,
    // raised to 1. The inner limit avoids a division by zero.
    const int share = std::max(1, GetProcessorCount() / std::max(1, TCustomFFmpeg::ConversionsRunning()));
    ff::av_dict_set_int(&AOst.opts, "threads", share, 0);
}

}  // namespace

// Expects the file and stream lists to be complete, with the streams of one file next to each
// other. Returns 0 once the headers are written, kSetupStopped after a stop, or another code on
// failure. The order of the stages matters, as each uses what the earlier ones filled in.
int TCustomFFmpeg::transcode_init()
{
    KeepRunningPastFileSizeLimits();
    // Rate emulation starts its clock now.
    for (const TInputFile& f : input_files)
        if (f.rate_emu)
            for (int j = 0; j < f.nb_streams; ++j)
                input_streams[size_t(f.ist_index + j)].start = ff::av_gettime_relative();

    for (int i = 0; i < nb_output_files(); ++i) {
        AVFormatContext* oc = output_files[size_t(i)].ctx;
        // Some formats are valid without streams and say so by AVFMT_NOSTREAMS; for the others an
        // empty output is refused before anything is opened.
        if (!oc->nb_streams && !(oc->oformat->flags & AVFMT_NOSTREAMS)) {
            ff::av_dump_format(oc, i, GivenOutputName(output_files[size_t(i)]), 1);
            // The settings leave nothing of this input to write (a song
            // without a picture through a video-only format).
            SetLastErr(TFailureKind::Refusal, FormatText("Output file #%d does not contain any stream", i));
            GetFFLogger()->Log(this, llError, LastErrMsg());
            return AVERROR(EINVAL);
        }
        if (FJoinMode)
            break;
    }

    // A stop ends the set-up between its steps: nothing is written after
    // it, so no further filter chain is built, no codec opened and no
    // header written (a file that was there already is left as it was).
    for (int i = 0; i < nb_output_streams(); ++i) {
        TOutputStream& ost = output_streams[size_t(i)];
        // Attachments and empty joined groups have no input stream, so source_index must not be
        // used for them.
        if (ost.attachment_filename || ost.source_index < 0)
            continue;
        if (FBroken)
            return kSetupStopped;
        TInputStream& ist = input_streams[size_t(ost.source_index)];
        AVFormatContext* oc = output_files[size_t(ost.file_index)].ctx;
        if (ost.join_copy) {
            // A later part of a join reuses the first group's encoder.
            if (!ost.stream_copy) {
                ist.decoding_needed = 1;
                ost.encoding_needed = 1;
            }
            continue;
        }
        ost.st->disposition = ist.st->disposition;
        // An encoded cover becomes a moving picture (a still for the sound's
        // length): muxers take a stream marked as an attached picture for
        // cover art, which only a picture codec may fill.
        if (!ost.stream_copy)
            ost.st->disposition &= ~AV_DISPOSITION_ATTACHED_PIC;
        // Set before the call below, because SetUpEncoding replaces the bit depth when it converts
        // the picture.
        ost.enc_ctx->bits_per_raw_sample = ist.dec_ctx->bits_per_raw_sample;
        ost.enc_ctx->chroma_sample_location = ist.dec_ctx->chroma_sample_location;
        int r = ost.stream_copy ? SetUpStreamCopy(*this, ost, ist, oc) : SetUpEncoding(*this, ost, ist, oc);
        if (r < 0)
            return r;
        if (ost.st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            const int w = ost.stream_copy ? ost.st->codecpar->width : ost.enc_ctx->width;
            const int h = ost.stream_copy ? ost.st->codecpar->height : ost.enc_ctx->height;
            // The buffer grows to suit the largest video stream: 1920x1080 needs 7 * 2073600 +
            // 10000 = 14525200 bytes. The product is made in 64 bits, and a need of INT_MAX or
            // more leaves the size as it was.
            const int64_t need = 7LL * w * h + 10000;
            if (need > Fbit_buffer_size && need < INT_MAX)
                Fbit_buffer_size = int32_t(need);
        }
    }

    if (int r = CheckJoinedCopies(*this); r < 0)
        return r;

    // Allocated only now, when all streams have had their say on the size. The old buffer is freed
    // first and its pointer cleared, so a failed allocation leaves null and no stale address.
    ff::av_freep(&Fbit_buffer);
    Fbit_buffer = static_cast<uint8_t*>(ff::av_malloc(size_t(Fbit_buffer_size)));
    if (!Fbit_buffer) {
        SetLastErr(TFailureKind::Fault, FormatText("Cannot allocate %d bytes output buffer", Fbit_buffer_size));
        return AVERROR(ENOMEM);
    }

    // From here on a failure sets ret and does not return: each later loop checks ret and is
    // skipped, and control reaches the mapping log at the end.
    TSetupError error;
    int ret = 0;
    // Several output streams can share one input stream, and some decoders open early; this keeps
    // each from being opened twice.
    std::vector<bool> decoderOpen(size_t(nb_input_streams()), false);
    for (int i = 0; i < nb_output_streams() && ret == 0; ++i) {
        TOutputStream& ost = output_streams[size_t(i)];
        if (!ost.encoding_needed || ost.join_copy)
            continue;
        // Only the first part's streams get encoders now; later parts are made from the settings
        // kept below.
        if (FJoinMode && i >= JoinStreamsPerPart(*this))
            break;
        if (FBroken) {
            ret = kSetupStopped;
            break;
        }
        TInputStream& ist = input_streams[size_t(ost.source_index)];
        if (!ost.enc) {
            error.Set(TFailureKind::Refusal, FormatText("Encoder (codec %s) not found for output stream #%d:%d (%s)",
                                                        ff::avcodec_get_name(ost.enc_ctx->codec_id), ost.file_index,
                                                        ost.index, MediaTypeName(ost.enc_ctx->codec_type)));
            ret = AVERROR(EINVAL);
            break;
        }
        // Text subtitle decoders make their ASS header when they open, and a
        // subtitle encoder needs it when it opens (SubRip refuses to open
        // without one), so such a decoder opens first.
        if (ist.decoding_needed && ist.dec_ctx->codec_type == AVMEDIA_TYPE_SUBTITLE &&
            !decoderOpen[size_t(ost.source_index)]) {
            ret = open_input_decoder(*this, ost.source_index, error);
            if (ret < 0)
                break;
            decoderOpen[size_t(ost.source_index)] = true;
        }
        if (ist.dec_ctx->subtitle_header) {
            // The encoder context frees its own header, so it gets a copy. The extra byte stays
            // zero and ends the text, but is not counted in the size.
            ost.enc_ctx->subtitle_header =
                static_cast<uint8_t*>(ff::av_mallocz(size_t(ist.dec_ctx->subtitle_header_size) + 1));
            if (!ost.enc_ctx->subtitle_header) {
                error.Set(TFailureKind::Fault, "av_malloc failed");
                ret = AVERROR(ENOMEM);
                break;
            }
            std::memcpy(ost.enc_ctx->subtitle_header, ist.dec_ctx->subtitle_header,
                        size_t(ist.dec_ctx->subtitle_header_size));
            ost.enc_ctx->subtitle_header_size = ist.dec_ctx->subtitle_header_size;
        }
        if (FJoinMode) {
            ost.codec_id_join = ost.enc_ctx->codec_id;
            // Copied before the encoder opens, since opening takes the known options out of
            // ost.opts and the later parts need them all.
            ff::av_dict_copy(&ost.opts_join, ost.opts, 0);
            // Each joined part gets a new encoder made from these settings.
            const AVMediaType type = ost.enc_ctx->codec_type;
            if ((type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_SUBTITLE) &&
                !ost.join_params &&
                !(ost.join_params = CopyEncoderSettings(ost.enc_ctx, ost.enc))) {
                error.Set(TFailureKind::Fault, "Out of memory");
                ret = AVERROR(ENOMEM);
                break;
            }
        }
        // Changes ost.opts only. In join mode the copy made above keeps "auto".
        ShareSpinningThreads(ost);
        // The result is dropped on purpose, so that the text taken after a failed opening is not
        // one left over from an earlier call.
        TakeLastLibraryError();
        const int opened = open_encoder(*this, ost, ost.enc_ctx, &ost.opts, true);
        // A stop during the opening is no failure, so it is told apart first and sets no error
        // text.
        if (opened == kEncoderOpenLeft) {
            ret = kSetupStopped;
            break;
        }
        if (opened < 0) {
            error.Set(TFailureKind::Refusal, EncoderOpenFailureText(ost.file_index, ost.index,
                                                                    ost.enc_ctx->codec_type, TakeLastLibraryError()));
            ret = AVERROR(EINVAL);
            break;
        }
        AddToCodecList(FEncoderList, &ost);
        if (KeepJoinHeader(ost) < 0) {
            error.Set(TFailureKind::Fault, "Out of memory");
            ret = AVERROR(ENOMEM);
            break;
        }
        CheckExperimentalCodec(*this, ost.enc_ctx, true);
        AssertNoUnusedOptions(*this, ost.opts);
        // Restores the full options for later parts: the leftovers are freed, and the copy changes
        // hands with its old pointer cleared, so it has one owner.
        if (FJoinMode) {
            ff::av_dict_free(&ost.opts);
            ost.opts = ost.opts_join;
            ost.opts_join = nullptr;
        }
        // A rate of 128, meant as kilobits, would ask for 128 bits a second. 0 means that no rate
        // is set and is not warned about.
        if (ost.enc_ctx->bit_rate > 0 && ost.enc_ctx->bit_rate < 1000)
            GetFFLogger()->Log(this, llWarning,
                               "The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
        count_header_bytes(*this, ost.enc_ctx->extradata_size);
        // The muxer stream describes what the encoder makes.
        int r = ff::avcodec_parameters_from_context(ost.st->codecpar, ost.enc_ctx);
        if (r < 0) {
            error.Set(TFailureKind::Fault, ErrorCodeText("Could not copy the encoder parameters", r));
            ret = r;
            break;
        }
        ost.st->time_base = ost.enc_ctx->time_base;
        if (ost.enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
            ost.st->avg_frame_rate = ost.frame_rate;
            ost.st->r_frame_rate = ost.frame_rate;
        }
    }

    // Goes through the undecoded input streams as well, since open_input_decoder also sets their
    // starting clock. Subtitle decoders opened above are skipped.
    for (int i = 0; i < nb_input_streams() && ret == 0; ++i)
        if (FBroken)
            ret = kSetupStopped;
        else if (!decoderOpen[size_t(i)])
            ret = open_input_decoder(*this, i, error);

    if (ret == 0)
        for (const TInputFile& f : input_files)
            for (unsigned p = 0; p < f.ctx->nb_programs; ++p) {
                // A program is kept if at least one of its streams is used, so the demuxer can
                // drop the rest. Its indexes count within the file: with ist_index 3, index 1
                // means input_streams[4].
                AVProgram* pg = f.ctx->programs[p];
                AVDiscard discard = AVDISCARD_ALL;
                for (unsigned k = 0; k < pg->nb_stream_indexes; ++k)
                    if (!input_streams[size_t(f.ist_index) + pg->stream_index[k]].discard) {
                        discard = AVDISCARD_DEFAULT;
                        break;
                    }
                pg->discard = discard;
            }

    // Stays true only while each container whose header is written is RTP, where the receiver
    // needs the description.
    bool wantSdp = true;
    for (int i = 0; i < nb_output_files() && ret == 0; ++i) {
        TOutputFile& of = output_files[size_t(i)];
        if (FBroken) {
            ret = kSetupStopped;
            break;
        }
        // Relies on a file's streams being contiguous from ost_index on: the first stream of
        // another file ends the loop.
        for (int k = of.ost_index; k < nb_output_streams(); ++k) {
            TOutputStream& ost = output_streams[size_t(k)];
            if (ost.file_index != i)
                break;
            if (InitBitstreamFilters(ost) < 0) {
                error.Set(TFailureKind::Refusal,
                          FormatText("Error initializing bitstream filter for output stream #%d:%d", i, ost.index));
                ret = AVERROR(EINVAL);
                break;
            }
        }
        // The break above leaves only the stream loop; this one leaves the file loop.
        if (ret < 0)
            break;
        // Installed before the header is written, so that the library can ask it whether to break
        // off a blocking write.
        of.ctx->interrupt_callback = FWriteCallback;
        // Formats with AVFMT_NOFILE do their own input and output, and a context that has pb was
        // opened earlier.
        if (!(of.ctx->oformat->flags & AVFMT_NOFILE) && !of.ctx->pb) {
            // A device, or an existing file named as the output, is opened
            // only now that the task begins to write.
            std::string why;
            const int r = OpenDeferredOutput(of, why);
            if (r < 0) {
                // Running out of memory counts as a fault of the program; any other reason is a
                // refusal.
                error.Set(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal, why);
                ret = r;
                break;
            }
        }
        StampWrite();
        int r = ff::avformat_write_header(of.ctx, &of.opts);
        // Called before the result is looked at, so the pair is closed on failure too.
        ClearWrite();
        if (r < 0) {
            // A file the muxer opened for itself and was refused, or a write
            // the system refused (a full disk, a file grown past its limit),
            // is no fault of the codec parameters: its reason is told.
            const std::string why = TakeMuxerOpenRefusal(r);
            const int ioError = of.ctx->pb && of.ctx->pb->error < 0 ? of.ctx->pb->error : 0;
            // The most precise reason wins: first what the muxer met when opening its own file,
            // then the error kept by the output's I/O context, and only then the general guess
            // about codec parameters. The returned code is EINVAL in all three cases.
            if (!why.empty())
                error.Set(TFailureKind::Refusal, why);
            else if (ioError < 0)
                error.Set(TFailureKind::Refusal, ErrorCodeText(GivenOutputName(of), ioError));
            else
                error.Set(TFailureKind::Refusal,
                          FormatText("Could not write header for output file #%d (incorrect codec parameters ?)", i));
            ret = AVERROR(EINVAL);
            break;
        }
        of.header_written = true;
        if (!ContainerIs(of.ctx, "rtp"))
            wantSdp = false;
        if (FJoinMode)
            break;
    }

    // A stop leaves before the log, so it shows neither a mapping nor an error.
    if (ret == kSetupStopped)
        return ret;
    log_stream_mapping(*this);
    if (ret < 0) {
        // Only now does the kept failure become LastErrMsg, with its kind, after the mapping that
        // helps to explain it.
        SetLastErr(error.Kind(), error.Text());
        GetFFLogger()->Log(this, llError, error.Text());
        return ret;
    }
    if (wantSdp)
        log_sdp(*this);
    return 0;
}
