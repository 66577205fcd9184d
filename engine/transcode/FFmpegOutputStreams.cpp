/*
 * Builds the output stream records of a transcoding task and readies the statistics log for
 * two-pass encoding. NewStreamOfType picks a builder by media type, and the builders go through
 * NewOutputStream, which makes the muxer stream, its record and its encoder context before the
 * caller adds the settings of its own type. Option texts are matched against the new stream, so
 * the stream must exist and have its type first. Bad values raise through Self.Fatal or FatalFmt,
 * while SetUpPassLog reports failure by its return code. PassLogFileName depends on the file and
 * stream indexes stored in the record here.
 */
#include "engine/transcode/FFmpegOutputStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/transcode/FFmpegCodecs.h"
#include "engine/transcode/FFmpegStreamOptions.h"
#include "engine/common/FFTexts.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/common/TextFormat.h"
#include "engine/common/OptionValueError.h"
#include "engine/common/OptionTable.h"
#include "engine/bindings/MyUtilStubs.h"
#include "engine/common/UnicodeProtocol.h"
#include "engine/transcode/FFmpeg.h"
#include "platform/classes/FileIO.h"

namespace {

// Settles how the stream gets its data: a guessed encoder, a copy, or a named encoder. With no
// codec option the guess comes from the container and the output name, and Ost.enc stays null when
// no encoder exists for it. For "copy" Ost.enc is left unset too, so callers must test stream_copy
// or enc before using the encoder.
void ChooseEncoder(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, TOutputStream& Ost)
{
    const char* name = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, codec_names, S, Ost.st, name);
    const AVMediaType type = Ost.st->codecpar->codec_type;
    if (!name) {
        AVCodecID id = ff::av_guess_codec(S->oformat, nullptr, S->url, nullptr, type);
        Ost.st->codecpar->codec_id = id;
        Ost.enc = ff::avcodec_find_encoder(id);
    } else if (std::strcmp(name, "copy") == 0) {
        Ost.stream_copy = 1;
    } else {
        // The result is used on the next line without a null test, so this relies on
        // FindCodecByName raising for an unknown name. The codec id then follows the encoder:
        // "libx264" gives the H.264 id.
        Ost.enc = FindCodecByName(Self, name, type, true);
        Ost.st->codecpar->codec_id = Ost.enc->id;
    }
}

// The bitstream filters of a -bsf text, in its order.
void AddBitstreamFilters(TCustomFFmpeg& Self, TOutputStream& Ost, const char* AText)
{
    std::string text = AText;
    size_t p = 0;
    // The bound is <= so that a text ending in a comma still gets a last, empty round; the end of
    // the text then sets p to size + 1, which stops the loop. Empty names are skipped, so "a,,b"
    // gives the two filters a and b. The whole item is taken as the name, with no options split
    // off.
    while (p <= text.size()) {
        size_t q = text.find(',', p);
        if (q == std::string::npos)
            q = text.size();
        std::string name = text.substr(p, q - p);
        p = q + 1;
        if (name.empty())
            continue;
        const AVBitStreamFilter* f = ff::av_bsf_get_by_name(name.c_str());
        if (!f)
            Self.FatalFmt(TFailureKind::Refusal, "Unknown bitstream filter \"%s\"", name.c_str());
        AVBSFContext* bsf = nullptr;
        if (ff::av_bsf_alloc(f, &bsf) < 0)
            Self.Fatal(TFailureKind::Fault, "Could not alloc bitstream filter.");
        // The array grows by one slot with the C allocator, so it has to be released with free,
        // not av_free. The old pointer stays in Ost until the new one is known to be good.
        auto* grown = static_cast<AVBSFContext**>(
            std::realloc(Ost.bitstream_filters, sizeof(AVBSFContext*) * size_t(Ost.nb_bitstream_filters + 1)));
        if (!grown) {
            // The new filter is not in the array yet, so nothing else would release it once Fatal
            // raises.
            ff::av_bsf_free(&bsf);
            Self.Fatal(TFailureKind::Fault, "Could not alloc bitstream filter.");
        }
        Ost.bitstream_filters = grown;
        Ost.bitstream_filters[Ost.nb_bitstream_filters++] = bsf;
    }
}

// Reads "start,end,q" triples parted by slashes into the encoder's list. "0,100,20/101,200,-50"
// gives two ranges: frames 0 to 100 at a fixed scale of 20, and frames 101 to 200 with a quality
// factor of 0.5. A slash at the very end is refused, since the empty rest does not hold three
// numbers.
void ParseRcOverride(TCustomFFmpeg& Self, AVCodecContext* Enc, const char* AText)
{
    std::string text = AText;
    int count = 0;
    size_t p = 0;
    while (true) {
        int start = 0, end = 0, q = 0;
        if (std::sscanf(text.c_str() + p, "%d,%d,%d", &start, &end, &q) != 3)
            Self.Fatal(TFailureKind::Refusal, "error parsing rc_override");
        // libavcodec frees this list with the context, hence its own allocator. The pointer and
        // the count are stored on each round, so an error in a later triple leaves the context
        // consistent.
        auto* grown = static_cast<RcOverride*>(
            ff::av_realloc(Enc->rc_override, sizeof(RcOverride) * size_t(count + 1)));
        if (!grown)
            Self.Fatal(TFailureKind::Fault, "Could not allocate memory for rc_override.");
        Enc->rc_override = grown;
        RcOverride& o = Enc->rc_override[count++];
        o.start_frame = start;
        o.end_frame = end;
        // A positive q is a fixed scale; zero or a negative one turns the scale off and becomes a
        // percentage, so -50 gives 0.5.
        if (q > 0) {
            o.qscale = q;
            o.quality_factor = 1.0f;
        } else {
            o.qscale = 0;
            o.quality_factor = float(-q) / 100.0f;
        }
        Enc->rc_override_count = count;
        size_t slash = text.find('/', p);
        if (slash == std::string::npos)
            break;
        p = slash + 1;
    }
}

}  // namespace

// Creates what streams of any type share: muxer stream, record, encoder choice, options and
// context. Everything is written into the record as soon as it is made, so when a later step
// raises, the pieces already hang on Self.output_streams or S and can be released from there.
TOutputStream& NewOutputStream(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, AVMediaType AType,
                               int ASourceIndex)
{
    (void)ASourceIndex;
    AVStream* st = ff::avformat_new_stream(S, nullptr);
    if (!st)
        Self.Fatal(TFailureKind::Fault, "Could not alloc stream.");
    // The map is indexed by the stream's position in the output; streams beyond its end keep the
    // id the muxer library gave them.
    if (int(st->index) < Ctx.nb_streamid_map)
        st->id = Ctx.streamid_map[st->index];
    st->codecpar->codec_type = AType;

    Self.output_streams.emplace_back();
    TOutputStream& ost = Self.output_streams.back();
    // The number of output files so far is the index this output will get, so its own file record
    // must be appended after its streams, not before.
    ost.file_index = Self.nb_output_files();
    ost.index = st->index;
    ost.st = st;
    ost.last_dts = AV_NOPTS_VALUE;

    ChooseEncoder(Self, Ctx, S, ost);
    // Filtering needs the encoder, so it follows ChooseEncoder. It also comes before the "threads"
    // default below, which is added only when the option is absent and so cannot override the
    // user's value.
    if (ost.enc)
        ost.opts = FilterCodecOptions(Self.FOptions.codec_opts, ost.enc, S, st);
    // Encoders run on as many threads as the machine offers unless the
    // option text says otherwise.
    if (ost.enc && !ff::av_dict_get(ost.opts, "threads", nullptr, 0))
        ff::av_dict_set(&ost.opts, "threads", "auto", 0);
    // With a null encoder, as for a copy, this still gives a context, just without the defaults of
    // a codec, so enc_ctx can be used below in either case.
    ost.enc_ctx = ff::avcodec_alloc_context3(ost.enc);
    if (!ost.enc_ctx)
        Self.Fatal(TFailureKind::Fault, "Could not alloc stream.");
    ost.enc_ctx->codec_type = AType;
    ost.enc_ctx->codec_id = ost.enc ? ost.enc->id : st->codecpar->codec_id;

    // The default is set before the match and stands when no option fits this stream, which here
    // means no practical limit. The other matches in these functions work the same way.
    ost.max_frames = INT64_MAX;
    MATCH_PER_STREAM_OPT(Self, Ctx, max_frames, S, st, ost.max_frames);

    const char* bsf = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, bitstream_filters, S, st, bsf);
    if (bsf)
        AddBitstreamFilters(Self, ost, bsf);

    const char* tag = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, codec_tags, S, st, tag);
    if (tag) {
        // The tag goes to both places: the context for encoding and the stream parameters for the
        // muxer.
        ost.enc_ctx->codec_tag = CodecTagFromText(tag);
        st->codecpar->codec_tag = ost.enc_ctx->codec_tag;
    }

    // -1 means that no scale was given, because 0 is itself an accepted value.
    double qscale = -1;
    MATCH_PER_STREAM_OPT(Self, Ctx, qscale, S, st, qscale);
    if (qscale >= 0 || Self.Fsame_quant) {
        // The quality is an int in lambda units: a larger scale is refused,
        // not converted out of range.
        if (qscale > double(INT_MAX / FF_QP2LAMBDA))
            Self.FatalFmt(TFailureKind::Refusal, "Invalid qscale value: %g", qscale);
        ost.enc_ctx->flags |= AV_CODEC_FLAG_QSCALE;
        // FF_QP2LAMBDA is 118, so a scale of 5 becomes a quality of 590.
        ost.enc_ctx->global_quality = int(FF_QP2LAMBDA * qscale);
    }
    // Containers such as MP4 keep the codec headers once in the file header instead of in the
    // packets. The encoder must know this before it is opened.
    if (S->oformat->flags & AVFMT_GLOBALHEADER)
        ost.enc_ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    int64_t flags = 0;
    if (Self.FOptions.sws_opts && ff::av_opt_get_int(Self.FOptions.sws_opts, "sws_flags", 0, &flags) >= 0)
        ost.sws_flags = flags;
    return ost;
}

// Adds the picture settings to a new video stream. A copied stream takes only the rule on leading
// non-key frames and returns early, because the rest configures an encoder.
TOutputStream& NewVideoStream(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, int ASourceIndex)
{
    TOutputStream& ost = NewOutputStream(Self, Ctx, S, AVMEDIA_TYPE_VIDEO, ASourceIndex);
    AVStream* st = ost.st;
    AVCodecContext* enc = ost.enc_ctx;
    MATCH_PER_STREAM_OPT(Self, Ctx, copy_initial_nonkeyframes, S, st, ost.copy_initial_nonkeyframes);
    if (ost.stream_copy)
        return ost;

    const char* text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, frame_rates, S, st, text);
    if (text && ff::av_parse_video_rate(&ost.frame_rate, text) < 0)
        Self.FatalFmt(TFailureKind::Refusal, "Invalid framerate value: %s", text);
    // The same variable serves each text option, so it is cleared before every match; otherwise an
    // option that is not given would be read with the text of the one before it.
    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, frame_sizes, S, st, text);
    if (text && ff::av_parse_video_size(&enc->width, &enc->height, text) < 0)
        Self.FatalFmt(TFailureKind::Refusal, "Invalid frame size: %s.", text);
    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, frame_aspect_ratios, S, st, text);
    if (text)
        ost.frame_aspect_ratio = float(ParseFrameAspectRatio(Self, text));
    enc->bits_per_raw_sample = Self.Fframe_bits_per_raw_sample;
    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, frame_pix_fmts, S, st, text);
    // The format is stored first and then tested, so an unknown name is caught before the encoder
    // could see "none".
    if (text && (enc->pix_fmt = ff::av_get_pix_fmt(text)) == AV_PIX_FMT_NONE)
        Self.FatalFmt(TFailureKind::Refusal, "Unknown pixel format requested: %s.", text);
    st->sample_aspect_ratio = enc->sample_aspect_ratio;
    if (Self.Fintra_only)
        enc->gop_size = 0;

    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, intra_matrices, S, st, text);
    if (text) {
        // An 8x8 block has 64 coefficients. The table is handed to the context before it is
        // parsed, so a syntax error that raises does not lose it, and it uses the library's
        // allocator because the context frees it.
        enc->intra_matrix = static_cast<uint16_t*>(ff::av_mallocz(sizeof(uint16_t) * 64));
        if (!enc->intra_matrix)
            Self.Fatal(TFailureKind::Fault, "Could not allocate memory for intra matrix.");
        ParseMatrixCoeffs(Self, enc->intra_matrix, text);
    }
    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, inter_matrices, S, st, text);
    if (text) {
        enc->inter_matrix = static_cast<uint16_t*>(ff::av_mallocz(sizeof(uint16_t) * 64));
        if (!enc->inter_matrix)
            Self.Fatal(TFailureKind::Fault, "Could not allocate memory for inter matrix.");
        ParseMatrixCoeffs(Self, enc->inter_matrix, text);
    }
    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, rc_overrides, S, st, text);
    if (text)
        ParseRcOverride(Self, enc, text);
    if (!enc->rc_initial_buffer_occupancy)
        enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
    // The setting is given in bits, while the codec field counts from 8 bits: 8 becomes 0 and 10
    // becomes 2.
    enc->intra_dc_precision = Self.Fintra_dc_precision - 8;
    if (Self.Fdo_psnr)
        enc->flags |= AV_CODEC_FLAG_PSNR;
    // The pass setting is a bit mask: 1 is the first pass, 2 the second, and 3 sets both flags.
    if (Self.Fdo_pass & 1)
        enc->flags |= AV_CODEC_FLAG_PASS1;
    if (Self.Fdo_pass & 2)
        enc->flags |= AV_CODEC_FLAG_PASS2;

    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, forced_key_frames, S, st, text);
    if (text)
        ParseForcedKeyFrames(Self, text, ost);
    MATCH_PER_STREAM_OPT(Self, Ctx, force_fps, S, st, ost.force_fps);
    // -1 means that no field order was asked for, since 0 is a real answer. It must be set before
    // the match, which may replace it.
    ost.top_field_first = -1;
    MATCH_PER_STREAM_OPT(Self, Ctx, top_field_first, S, st, ost.top_field_first);
    text = nullptr;
    MATCH_PER_STREAM_OPT(Self, Ctx, filters, S, st, text);
    if (text)
        ost.avfilter = OptStrDup(text);
    return ost;
}

// Adds the sound settings, skipped for a copy, and then the channel map, which is collected for
// copies as well.
TOutputStream& NewAudioStream(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, int ASourceIndex)
{
    TOutputStream& ost = NewOutputStream(Self, Ctx, S, AVMEDIA_TYPE_AUDIO, ASourceIndex);
    AVStream* st = ost.st;
    AVCodecContext* enc = ost.enc_ctx;
    if (!ost.stream_copy) {
        int32_t channels = 0;
        MATCH_PER_STREAM_OPT(Self, Ctx, audio_channels, S, st, channels);
        if (channels > 0) {
            // Any earlier layout is released before the fields are overwritten. Only the number of
            // channels is known from the option, not which speakers they feed, hence the
            // unspecified order.
            ff::av_channel_layout_uninit(&enc->ch_layout);
            enc->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
            enc->ch_layout.nb_channels = channels;
        }
        const char* text = nullptr;
        MATCH_PER_STREAM_OPT(Self, Ctx, sample_fmts, S, st, text);
        if (text && (enc->sample_fmt = ff::av_get_sample_fmt(text)) == AV_SAMPLE_FMT_NONE)
            Self.FatalFmt(TFailureKind::Refusal, "Invalid sample format \"%s\"", text);
        MATCH_PER_STREAM_OPT(Self, Ctx, audio_sample_rate, S, st, enc->sample_rate);
        ost.rematrix_volume = 1.0f;
        MATCH_PER_STREAM_OPT(Self, Ctx, rematrix_volume, S, st, ost.rematrix_volume);
    }
    // An index outside the input streams, such as -1 for no source, gives null; then only map
    // entries with channel -1 can match below.
    const TInputStream* src =
        ASourceIndex >= 0 && ASourceIndex < Self.nb_input_streams() ? &Self.input_streams[size_t(ASourceIndex)] : nullptr;
    // Entries are taken in option order, and that order becomes the order of the output channels.
    // A channel of -1 names no source channel and so needs no matching input; an output file or
    // stream of -1 fits any.
    for (int n = 0; n < Ctx.nb_audio_channel_maps; ++n) {
        const TAudioChannelMap& m = Ctx.audio_channel_maps[n];
        const bool inputMatches =
            m.channel_idx == -1 || (src && m.file_idx == src->file_index && m.stream_idx == src->st->index);
        const bool outputMatches = (m.ofile_idx == -1 || m.ofile_idx == ost.file_index) &&
                                   (m.ostream_idx == -1 || m.ostream_idx == ost.index);
        if (!inputMatches || !outputMatches)
            continue;
        // Tested before the write, so a seventeenth matching entry raises instead of being stored.
        if (ost.audio_channels_mapped >= 16)
            Self.FatalFmt(TFailureKind::Refusal, "Max channel mapping for output %d.%d reached", ost.file_index,
                          ost.index);
        ost.audio_channels_map[ost.audio_channels_mapped++] = m.channel_idx;
    }
    return ost;
}

TOutputStream& NewSubtitleStream(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, int ASourceIndex)
{
    return NewOutputStream(Self, Ctx, S, AVMEDIA_TYPE_SUBTITLE, ASourceIndex);
}

TOutputStream& NewDataStream(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, int ASourceIndex)
{
    TOutputStream& ost = NewOutputStream(Self, Ctx, S, AVMEDIA_TYPE_DATA, ASourceIndex);
    // The test needs the codec choice, so it runs when the stream and its record already exist;
    // undoing them after the raise is left to the caller.
    if (!ost.stream_copy)
        Self.Fatal(TFailureKind::Refusal, "Data stream encoding not supported yet (only streamcopy)");
    return ost;
}

TOutputStream& NewAttachmentStream(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, int ASourceIndex)
{
    TOutputStream& ost = NewOutputStream(Self, Ctx, S, AVMEDIA_TYPE_ATTACHMENT, ASourceIndex);
    // Set after the common set-up, so an attachment is copied whatever codec option matched it.
    ost.stream_copy = 1;
    return ost;
}

TOutputStream& NewStreamOfType(TCustomFFmpeg& Self, TOptionsContext& Ctx, AVFormatContext* S, AVMediaType AType,
                               int ASourceIndex)
{
    switch (AType) {
    case AVMEDIA_TYPE_VIDEO: return NewVideoStream(Self, Ctx, S, ASourceIndex);
    case AVMEDIA_TYPE_AUDIO: return NewAudioStream(Self, Ctx, S, ASourceIndex);
    case AVMEDIA_TYPE_SUBTITLE: return NewSubtitleStream(Self, Ctx, S, ASourceIndex);
    case AVMEDIA_TYPE_DATA: return NewDataStream(Self, Ctx, S, ASourceIndex);
    case AVMEDIA_TYPE_ATTACHMENT: return NewAttachmentStream(Self, Ctx, S, ASourceIndex);
    default: Self.Fatal(TFailureKind::Fault, "Never occur");
    }
    __builtin_unreachable();  // Fatal always raises
}

// Turns a comma-separated list of times into the record's array, in the order given and unsorted:
// "0,2.5,10" has two commas and so fills three entries. Any earlier array is replaced.
void ParseForcedKeyFrames(TCustomFFmpeg& Self, const char* AText, TOutputStream& AOst)
{
    int count = 1;
    for (const char* p = AText; *p; ++p)
        if (*p == ',')
            ++count;
    std::free(AOst.forced_kf_pts);
    // Zeroed memory and a count set before parsing keep the record readable and releasable if an
    // item is refused halfway.
    AOst.forced_kf_pts = static_cast<int64_t*>(std::calloc(size_t(count), sizeof(int64_t)));
    if (!AOst.forced_kf_pts)
        Self.Fatal(TFailureKind::Fault, "Could not allocate forced key frames array.");
    AOst.forced_kf_count = count;
    const char* p = AText;
    for (int i = 0; i < count; ++i) {
        const char* comma = std::strchr(p, ',');
        std::string item = comma ? std::string(p, size_t(comma - p)) : std::string(p);
        // The parser's own exception is turned into the task's refusal, so callers meet one kind
        // of failure.
        try {
            AOst.forced_kf_pts[i] = ParseTimeText("force_key_frames", item.c_str(), true);
        } catch (const EOptionValueError& e) {
            Self.Fatal(TFailureKind::Refusal, e.Message());
        }
        if (comma)
            p = comma + 1;
    }
}

// Reads 64 comma-separated numbers into ADest, which must have room for them all. The check for
// the 64th comes before the search for a comma, so the last number needs none and any text after
// it is ignored. "8,16,19" is refused at coeff 2, the last one read.
void ParseMatrixCoeffs(TCustomFFmpeg& Self, uint16_t* ADest, const char* AText)
{
    const char* p = AText;
    for (int i = 0;; ++i) {
        ADest[i] = uint16_t(std::atoi(p));
        if (i == 63)
            break;
        p = std::strchr(p, ',');
        if (!p)
            Self.FatalFmt(TFailureKind::Refusal, "Syntax error in matrix \"%s\" at coeff %d", AText, i);
        ++p;
    }
}

// Accepts "16:9", giving about 1.78, or a plain decimal such as "1.85". Zero serves as the mark of
// failure: "16:0", "0:9" and text that is no number all end in the refusal.
double ParseFrameAspectRatio(TCustomFFmpeg& Self, const char* AText)
{
    double ar = 0;
    const char* colon = std::strchr(AText, ':');
    if (colon) {
        char* end = nullptr;
        long w = std::strtol(AText, &end, 10);
        long h = 0;
        // The width must run right up to the colon; in "16x:9" it stops at the x, so the height
        // stays 0 and the text is refused.
        if (end == colon)
            h = std::strtol(colon + 1, nullptr, 10);
        if (w > 0 && h > 0)
            ar = double(w) / double(h);
    } else {
        // The C locale's "." whatever the user's locale says.
        ar = ff::strtod ? ff::strtod(AText, nullptr) : std::strtod(AText, nullptr);
    }
    if (ar == 0)
        Self.Fatal(TFailureKind::Refusal, "Incorrect aspect ratio specification.");
    return ar;
}

// Gives the log name for one stream, built from the same inputs in both passes so that the second
// finds what the first wrote. Output "/v/a.mp4" and stream 0 give "/v/a-vavorarez2pass-0.log"; for
// a join part read from "/in/b.mkv" it is "/v/a-b-vavorarez2pass-0.log". A prefix set by the user
// replaces all but the stream number and ".log".
std::string PassLogFileName(const TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    std::string prefix;
    if (Self.Fpass_logfilename_prefix && *Self.Fpass_logfilename_prefix) {
        prefix = Self.Fpass_logfilename_prefix;
    } else {
        // Beside the output and named after it, so that tasks of different
        // outputs never share a statistics file while both passes of one
        // output still find theirs; a run writes only where its output goes.
        // A part of a join keeps a log of its own pictures (its encoder is
        // made anew): beside the joined file too, named after it and the
        // part (never beside the part, whose folder is only read), and the
        // joined file gets none of its own.
        const auto withoutExtension = [](std::string AName) {
            const size_t dot = AName.find_last_of('.');
            const size_t slash = AName.find_last_of('/');
            // A dot counts only after the last slash, so "/my.dir/out" is not cut inside its
            // folder name.
            if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                AName.resize(dot);
            return AName;
        };
        std::string out;
        // A stream whose file index has no opened output of its own belongs to a part of a join,
        // so the first output, the joined file, lends its name.
        if (AOst.file_index < Self.nb_output_files() && Self.output_files[size_t(AOst.file_index)].ctx)
            out = GivenOutputName(Self.output_files[size_t(AOst.file_index)]);
        else if (Self.JoinMode() && Self.nb_output_files() > 0 && Self.output_files.front().ctx)
            out = GivenOutputName(Self.output_files.front());
        out = withoutExtension(out);
        // In a join the file index also picks the input. Inputs opened through a protocol add no
        // part name, as their address is not a file name.
        const bool part = Self.JoinMode() && !out.empty() && AOst.file_index < Self.nb_input_files() &&
                          Self.input_files[size_t(AOst.file_index)].ctx &&
                          Self.input_files[size_t(AOst.file_index)].ctx->url &&
                          !OpensThroughProtocol(Self.input_files[size_t(AOst.file_index)].ctx->url);
        if (part) {
            const auto partName = [&](int AInput) {
                const AVFormatContext* ic = Self.input_files[size_t(AInput)].ctx;
                const std::string input = ic && ic->url ? withoutExtension(FileNameToUTF8(ic->url)) : std::string();
                const size_t slash = input.find_last_of('/');
                return slash == std::string::npos ? input : input.substr(slash + 1);
            };
            const std::string name = partName(AOst.file_index);
            out += "-" + name;
            // Parts of one name from different folders keep logs apart.
            for (int i = 0; i < Self.nb_input_files(); ++i)
                if (i != AOst.file_index && partName(i) == name) {
                    // The part's number counts from 1: if the first two parts are both "b", they
                    // end in "-b-1" and "-b-2".
                    out += "-" + std::to_string(AOst.file_index + 1);
                    break;
                }
        }
        prefix = out.empty() ? "vavorarez2pass" : out + "-vavorarez2pass";
    }
    std::string name = prefix + "-" + std::to_string(AOst.index) + ".log";
    if (name.size() > 1023)
        name.resize(1023);
    return name;
}

// Does nothing and returns 0 unless a pass flag is set. Otherwise H.264 gets the name as an
// encoder option, while other codecs get a log that is read into the context or opened for writing
// here. It must run before the encoder is opened with AOpts. Failures return -1, or
// AVERROR(ENOMEM) when memory runs out, with the error text already set.
int SetUpPassLog(TCustomFFmpeg& Self, TOutputStream& Ost, AVCodecContext* AEnc, AVDictionary** AOpts,
                 const std::string& ALogName)
{
    AVCodecContext* enc = AEnc;
    const std::string& logname = ALogName;
    if (enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)) {
        if (enc->codec_id == AV_CODEC_ID_H264) {
            // libx264 keeps its own statistics file; name it the same way.
            if (!ff::av_dict_get(*AOpts, "stats", nullptr, 0))
                ff::av_dict_set(AOpts, "stats", logname.c_str(), 0);
            // It reads the file (and its macroblock-tree file) in the second
            // pass and writes them under a temporary name in the first, with
            // opens that would wait on a named pipe for ever.
            const AVDictionaryEntry* stats = ff::av_dict_get(*AOpts, "stats", nullptr, 0);
            // Read back from the options, because a "stats" value given by the user wins over
            // ALogName, and the checks must look at the files that will really be used.
            const std::string base = stats && stats->value ? stats->value : logname;
            for (const char* tail : {"", ".mbtree", ".temp", ".mbtree.temp"}) {
                const std::string why = tarnello::classes::WriteTargetRefusal(base + tail);
                if (!why.empty()) {
                    Self.SetLastErr(TFailureKind::Refusal, FormatText("Cannot use log file %s for two-pass encoding: %s",
                                                                    (base + tail).c_str(), why.c_str()));
                    return -1;
                }
            }
            // In the first pass its folder must take the files: libx264
            // itself only says that the encoder would not open.
            if (enc->flags & AV_CODEC_FLAG_PASS1) {
                const std::string temp = base + ".temp";
                struct stat st {};
                // Asked before the open, which creates the file; afterwards there would be no
                // telling whether it had been there.
                const bool existed = ::stat(temp.c_str(), &st) == 0;
                std::string why;
                // Opened without O_TRUNC, so the probe leaves the content of an existing file
                // alone.
                const int fd = tarnello::classes::OpenWriteTarget(temp, O_WRONLY | O_CREAT | O_CLOEXEC, 0666, why);
                if (fd < 0) {
                    Self.SetLastErr(TFailureKind::Refusal, FormatText("Cannot use log file %s for two-pass encoding: %s",
                                                                    temp.c_str(), why.c_str()));
                    return -1;
                }
                ::close(fd);
                if (!existed)
                    ::unlink(temp.c_str());
                Ost.x264_stats = base;
                // Written under the temporary names and renamed once whole;
                // a failed pass leaves none of what it made, and a file
                // that stood before it (another first pass's, the user's)
                // is not its own.
                // (The probe above made and removed the ".temp" file.)
                for (const char* tail : {"", ".mbtree", ".temp", ".mbtree.temp"}) {
                    // The ".temp" answer comes from before the probe; the other names were not
                    // touched and can be asked for now.
                    const bool stood =
                        std::strcmp(tail, ".temp") == 0 ? existed : ::stat((base + tail).c_str(), &st) == 0;
                    if (!stood)
                        Self.NoteCreatedFile(base + tail);
                }
            }
        } else if (enc->flags & AV_CODEC_FLAG_PASS2) {
            uint8_t* buf = nullptr;
            size_t size = 0;
            int r = ReadWholeFile(logname.c_str(), buf, size);
            if (r < 0) {
                // A log the first pass did not leave is the user's to mend;
                // memory is the program's.
                Self.SetLastErr(
                    r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                    r == AVERROR(ENOMEM)
                        ? FormatText(
                              "Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
                              logname.c_str())
                        : FormatText("Error reading log file \"%s\" for pass-2 encoding", logname.c_str()));
                return r == AVERROR(ENOMEM) ? r : -1;
            }
            // The text is copied because the buffer comes from the C allocator, while the
            // context's field is kept in memory of the library's allocator.
            enc->stats_in = static_cast<char*>(ff::av_malloc(size));
            if (!enc->stats_in) {
                std::free(buf);
                Self.SetLastErr(
                    TFailureKind::Fault,
                    FormatText("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
                               logname.c_str()));
                return AVERROR(ENOMEM);
            }
            std::memcpy(enc->stats_in, buf, size);
            std::free(buf);
        } else {
            // A named pipe is refused, not waited on: nothing would end the wait.
            std::string why;
            struct stat st {};
            // As with the probe above, this must precede the open. The file is noted as created
            // right after it, so the note stands even if fdopen then fails.
            const bool existed = ::stat(logname.c_str(), &st) == 0;
            const int fd = tarnello::classes::OpenWriteTarget(logname, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666, why);
            if (fd >= 0 && !existed)
                Self.NoteCreatedFile(logname);
            if (fd >= 0 && !(Ost.logfile = ::fdopen(fd, "wb"))) {
                // errno is turned into text before close, which could change it. The descriptor is
                // closed by hand only here; once fdopen succeeds, the FILE owns it.
                why = tarnello::classes::SystemErrorText(errno);
                ::close(fd);
            }
            // Catches both failures, the refused open and the failed fdopen, with the reason
            // already in why.
            if (!Ost.logfile) {
                Self.SetLastErr(TFailureKind::Refusal,
                                FormatText("Cannot write log file %s for pass-1 encoding: %s", logname.c_str(), why.c_str()));
                return -1;
            }
        }
    }
    return 0;
}
