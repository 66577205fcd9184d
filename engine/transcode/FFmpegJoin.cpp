/*
 * Sets up and runs the join of several inputs into one output. During set-up, JoinInputs calls
 * JoinInput for each input after the first; it appends a group of output-stream records copied
 * from the first group, plus an output-file record sharing the same muxer context. During the run,
 * when a part has been read, ReopenJoinEncoders drains the first group's encoders and puts freshly
 * opened ones in their place. Everything rests on the layout of output_streams: groups of
 * streams_per_part records in input order, so stream k of part p is record p * N + k.
 * KeepJoinHeader has to run on the first opened encoder before SameStreamHeader can judge a later
 * one against join_params.
 */
#include "engine/transcode/FFmpegJoin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/filters/UprightTurn.h"
#include "engine/transcode/FFmpegFilters.h"
#include "engine/transcode/FFmpegOutput.h"
#include "engine/transcode/FFmpegOutputStreams.h"
#include "engine/transcode/FFmpegCodecs.h"
#include "engine/common/TextFormat.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "engine/transcode/FFmpegWriter.h"
#include "engine/bindings/SwResampleStubs.h"
#include "engine/transcode/FFmpeg.h"

struct TJoinState {
    // The stride between groups of records. With 3 streams per part, record 7 is stream 1 of part
    // 2. It stays 0 until JoinInputs sets it.
    int streams_per_part = 0;
};

TJoinState* TStageStateOps<TJoinState>::New()
{
    return new TJoinState;
}

// The counterpart of New: the state comes from new and has to go through delete.
void TStageStateOps<TJoinState>::Free(TJoinState* AState)
{
    delete AState;
}

int JoinStreamsPerPart(const TCustomFFmpeg& Self)
{
    return Self.JoinState().streams_per_part;
}

TOutputStream* FindFreeJoinStream(TCustomFFmpeg& Self, AVFormatContext* AOutCtx, AVMediaType AType)
{
    // The group being joined is the last nb_streams records, because JoinInput has just appended
    // them. With 2 muxer streams and 6 records the search covers records 4 and 5.
    const int count = int(AOutCtx->nb_streams);
    for (int i = Self.nb_output_streams() - count; i < Self.nb_output_streams(); ++i) {
        if (i < 0)
            continue;
        TOutputStream& ost = Self.output_streams[size_t(i)];
        // The type is read from the muxer stream, which the whole join shares, so it is the type
        // the first part settled. Setting source_index takes a record, so repeated calls for one
        // type hand out its records in order.
        if (ost.st->codecpar->codec_type == AType && ost.source_index < 0)
            return &ost;
    }
    return nullptr;
}

// Adds one group of records for input AInputIndex, then gives the records their sources. Records
// that find no source keep source_index -1 and get nothing from this part. Reads the maps and
// disable flags in optctx, so that must not be reset before the last input is joined.
int TCustomFFmpeg::JoinInput(int AInputIndex)
{
    TOptionsContext& o = optctx;
    TOutputFile first = output_files.front();
    AVFormatContext* oc = first.ctx;
    const int groupStart = nb_output_streams();
    // The index the file record will have once it is pushed at the end; no other file record may
    // be added in between.
    const int newFileIndex = nb_output_files();
    for (unsigned i = 0; i < oc->nb_streams; ++i) {
        const TOutputStream& src = output_streams[size_t(first.ost_index) + i];
        // Works on a value and leaves src alone once the copy is pushed, so growth of the list
        // cannot leave a dangling reference in use.
        TOutputStream copy = src;
        copy.join_copy = true;
        copy.file_index = newFileIndex;
        // Minus one means free to FindFreeJoinStream; the first part's source must not carry over.
        copy.source_index = -1;
        copy.sync_ist = nullptr;
        // Each record owns its own string. RebuildVideoFilters later moves this one into the first
        // group's record and frees the one it replaces.
        copy.avfilter = OptStrDup(src.avfilter);
        // What belongs to one record only starts empty in a copy.
        copy.attachment_filename = OptStrDup(src.attachment_filename);
        // Cleared before the copy because av_dict_copy adds to the dictionary it is given, which
        // would otherwise still be the source record's own.
        copy.opts = nullptr;
        ff::av_dict_copy(&copy.opts, src.opts, 0);
        copy.opts_join = nullptr;
        // The pointers cleared from here on belong to the first group's record. The encoder
        // context is not among them: the copies go on sharing it, which is why ReopenJoinEncoders
        // has to update it in every later group.
        copy.audio_fifo = nullptr;
        copy.logfile = nullptr;
        copy.swr = nullptr;
        copy.img_resample_ctx = nullptr;
        copy.filters = nullptr;
        copy.graph = nullptr;
        copy.input_video_filter = copy.output_video_filter = nullptr;
        copy.join_params = nullptr;
        output_streams.push_back(copy);
    }

    auto disabled = [&](AVMediaType AType) {
        return (AType == AVMEDIA_TYPE_SUBTITLE && o.subtitle_disable) ||
               (AType == AVMEDIA_TYPE_AUDIO && o.audio_disable) || (AType == AVMEDIA_TYPE_VIDEO && o.video_disable) ||
               (AType == AVMEDIA_TYPE_DATA && o.data_disable);
    };
    const TInputFile& in = input_files[size_t(AInputIndex)];
    if (o.nb_stream_maps == 0) {
        // Only this input's own streams are offered. A picked stream whose type has no free record
        // left is passed over without an error.
        for (const TPickedStream& p : PickAutomaticStreams(*this, o, oc, in.ist_index, in.ist_index + in.nb_streams))
            if (TOutputStream* ost = FindFreeJoinStream(*this, oc, p.Type)) {
                ost->source_index = p.Index;
                ost->sync_ist = &input_streams[size_t(p.Index)];
                // The loop drops packets of streams marked discard, so a stream that has become a
                // source must be unmarked.
                input_streams[size_t(p.Index)].discard = 0;
            }
    } else {
        for (int i = 0; i < o.nb_stream_maps; ++i) {
            const TStreamMap& map = o.stream_maps[i];
            if (map.disabled || map.file_index != AInputIndex)
                continue;
            // A map counts streams within its file, while input_streams runs over all files:
            // stream 1 of a file whose ist_index is 2 is entry 3.
            const int istIndex = in.ist_index + map.stream_index;
            TInputStream& ist = input_streams[size_t(istIndex)];
            // This is the demuxer's own setting on the stream, not the discard field of the
            // record, which is cleared below once the stream is used.
            if (ist.st->discard == AVDISCARD_ALL) {
                SetLastErr(TFailureKind::Refusal, FormatText("Stream map '%d:%d' matches disabled streams.",
                                                             map.file_index, map.stream_index));
                return -1;
            }
            const AVMediaType type = ist.st->codecpar->codec_type;
            // Comes before the type check, so a map of a disabled type is skipped quietly rather
            // than refused.
            if (disabled(type))
                continue;
            if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_SUBTITLE &&
                type != AVMEDIA_TYPE_DATA && type != AVMEDIA_TYPE_ATTACHMENT) {
                SetLastErr(TFailureKind::Refusal, FormatText("Cannot map stream #%d:%d - unsupported type.",
                                                             map.file_index, map.stream_index));
                return -1;
            }
            // Maps fill the records in the order they are given: the second audio map naming this
            // input feeds the second audio record of the group.
            if (TOutputStream* ost = FindFreeJoinStream(*this, oc, type)) {
                ost->source_index = istIndex;
                // The sync stream is looked up through its own file index, so it may lie in
                // another input than the source.
                ost->sync_ist = &input_streams[size_t(input_files[size_t(map.sync_file_index)].ist_index +
                                                      map.sync_stream_index)];
                ist.discard = 0;
            }
        }
    }

    // A second view of the same output: it shares the muxer context, starts at this input's group
    // and is not marked as having created the file.
    TOutputFile view = first;
    view.ost_index = groupStart;
    view.created_file = false;
    output_files.push_back(view);
    return nb_output_files() - 1;
}

// Joins every input after the first and works out the length of the whole. The first input's
// output must already be set up, since its records are the pattern for all the others.
int TCustomFFmpeg::JoinInputs()
{
    if (!FJoinMode || output_files.empty())
        return -1;
    // Taken from the muxer, whose stream count is also the number of records JoinInput appends per
    // input; the two must agree for the index arithmetic to hold.
    JoinState().streams_per_part = int(output_files.front().ctx->nb_streams);
    for (int i = 1; i < nb_input_files(); ++i)
        if (JoinInput(i) < 0) {
            ResetOptionsContext(optctx, false);
            return -1;
        }
    // Inputs of unknown length are left out of the sum: 10 s, unknown and 5 s give 15000000
    // microseconds. With no known length the result is -1, and Transcode then falls back on the
    // input duration.
    int64_t sum = 0;
    for (const TInputFile& f : input_files)
        if (f.ctx->duration != AV_NOPTS_VALUE)
            sum += f.ctx->duration;
    FOutputDuration = sum == 0 ? -1 : sum;
    ResetOptionsContext(optctx, false);
    return 0;
}

// ---------------------------------------------------------------------------
// Re-created encoders

namespace {

// Copies a 64-entry quantiser matrix with av_malloc, since avcodec_free_context releases it with
// the context. Null comes back both for no matrix and for no memory; the caller tells them apart
// by looking at the source.
uint16_t* CopyMatrix(const uint16_t* AMatrix)
{
    if (!AMatrix)
        return nullptr;
    auto* m = static_cast<uint16_t*>(ff::av_malloc(sizeof(uint16_t) * 64));
    if (m)
        std::memcpy(m, AMatrix, sizeof(uint16_t) * 64);
    return m;
}

// What the resampler still holds goes into the FIFO ahead of the next part;
// the next part's frames get a resampler of their own.
void FlushResampler(TCustomFFmpeg& Self, TOutputStream& O)
{
    if (!O.swr)
        return;
    AVCodecContext* enc = O.enc_ctx;
    // With no new input this is an upper bound on what the resampler still holds. Without a FIFO
    // there is nowhere to put it, so the resampler is only freed.
    const int n = O.audio_fifo ? ff::swr_get_out_samples(O.swr, 0) : 0;
    if (n > 0) {
        uint8_t** out = nullptr;
        int lines = 0;
        if (ff::av_samples_alloc_array_and_samples(&out, &lines, enc->ch_layout.nb_channels, n, enc->sample_fmt, 0) <
            0)
            Self.Fatal(TFailureKind::Fault, "Out of memory in do_audio_out()");
        // A null input asks for the buffered samples alone. The result may be smaller than n, so
        // only got samples are queued.
        const int got = ff::swr_convert(O.swr, out, n, nullptr, 0);
        const bool lost = got > 0 && ff::av_audio_fifo_write(O.audio_fifo, reinterpret_cast<void**>(out), got) < got;
        // The samples sit in one block behind out[0], and out is the pointer array itself. Both
        // are freed before the loss is reported, because Fatal does not return.
        ff::av_freep(&out[0]);
        ff::av_freep(&out);
        if (lost)
            Self.Fatal(TFailureKind::Fault, "av_fifo_realloc2() failed");
    }
    ff::swr_free(&O.swr);
}

// Owns a context until it is handed on, so an exception on the way frees it. Whoever takes the
// context over must set c to null. stats_in is freed by hand because avcodec_free_context leaves
// it alone.
struct TContextGuard {
    AVCodecContext* c = nullptr;
    ~TContextGuard()
    {
        if (c)
            ff::av_freep(&c->stats_in);
        ff::avcodec_free_context(&c);
    }
};

// Builds the stream's video filters for the next part's input into the new
// (unopened) encoder context; the encoder keeps the output's picture size,
// so what the filters make of another size is scaled to it on the way in.
void RebuildVideoFilters(TCustomFFmpeg& Self, TOutputStream& O, TOutputStream& ANext, AVCodecContext* ANew)
{
    TInputStream& ist = Self.input_streams[size_t(ANext.source_index)];
    // ConfigureVideoFilters works on the encoder in O.enc_ctx, so the new context stands there for
    // the call only. The old one goes back at once, as the caller still has to release it.
    AVCodecContext* keep = O.enc_ctx;
    // The muxer stream's aspect ratio belongs to the header already written, so it is put back
    // after the filters are configured.
    const AVRational streamSar = O.st->sample_aspect_ratio;
    O.enc_ctx = ANew;
    // The next part's filter text moves into O, and ANext lets go of it so that it has one owner
    // only.
    std::free(O.avfilter);
    O.avfilter = ANext.avfilter;
    ANext.avfilter = nullptr;
    const int r = ConfigureVideoFilters(Self, ist, O);
    O.enc_ctx = keep;
    O.st->sample_aspect_ratio = streamSar;
    // Set after the filters are configured, so the first part's size wins: with a 1280x720 first
    // part, a 640x480 second part still opens a 1280x720 encoder.
    ANew->width = O.join_params->width;
    ANew->height = O.join_params->height;
    ANew->sample_aspect_ratio = O.join_params->sample_aspect_ratio;
    if (r < 0) {
        const std::string msg = O.filters ? O.filters->LastError : std::string();
        Self.Fatal(TFailureKind::Refusal,
                   !msg.empty() ? "Error opening filters: " + msg : ErrorCodeText("Error opening filters", r));
    }
}

}  // namespace

// Copies field by field into a context made for AEnc; a setting not listed here keeps the
// encoder's default, so a new option that matters must be added. Memory behind pointers is
// duplicated, never shared. Extra data is left out, as opening the encoder makes it.
AVCodecContext* CopyEncoderSettings(const AVCodecContext* S, const AVCodec* AEnc)
{
    AVCodecContext* c = ff::avcodec_alloc_context3(AEnc);
    if (!c)
        return nullptr;
    c->codec_type = S->codec_type;
    c->codec_id = S->codec_id;
    c->codec_tag = S->codec_tag;
    c->flags = S->flags;
    c->flags2 = S->flags2;
    c->global_quality = S->global_quality;
    c->bit_rate = S->bit_rate;
    c->time_base = S->time_base;
    c->framerate = S->framerate;
    c->strict_std_compliance = S->strict_std_compliance;
    c->thread_count = S->thread_count;
    c->thread_type = S->thread_type;
    c->bits_per_raw_sample = S->bits_per_raw_sample;
    // Video.
    c->width = S->width;
    c->height = S->height;
    c->pix_fmt = S->pix_fmt;
    c->sample_aspect_ratio = S->sample_aspect_ratio;
    c->chroma_sample_location = S->chroma_sample_location;
    c->color_range = S->color_range;
    c->color_primaries = S->color_primaries;
    c->color_trc = S->color_trc;
    c->colorspace = S->colorspace;
    c->field_order = S->field_order;
    c->gop_size = S->gop_size;
    c->max_b_frames = S->max_b_frames;
    c->qmin = S->qmin;
    c->qmax = S->qmax;
    c->intra_dc_precision = S->intra_dc_precision;
    c->rc_buffer_size = S->rc_buffer_size;
    c->rc_max_rate = S->rc_max_rate;
    c->rc_min_rate = S->rc_min_rate;
    c->rc_initial_buffer_occupancy = S->rc_initial_buffer_occupancy;
    c->intra_matrix = CopyMatrix(S->intra_matrix);
    c->inter_matrix = CopyMatrix(S->inter_matrix);
    // The count is set only together with the array, so the context never announces entries it
    // does not have.
    if (S->rc_override_count > 0 && S->rc_override) {
        const size_t bytes = sizeof(RcOverride) * size_t(S->rc_override_count);
        c->rc_override = static_cast<RcOverride*>(ff::av_malloc(bytes));
        if (c->rc_override) {
            std::memcpy(c->rc_override, S->rc_override, bytes);
            c->rc_override_count = S->rc_override_count;
        }
    }
    if (S->stats_in)
        c->stats_in = ff::av_strdup(S->stats_in);
    // Audio.
    c->sample_fmt = S->sample_fmt;
    c->sample_rate = S->sample_rate;
    // Catches every failed allocation above in one place: a pointer set in the source but null in
    // the copy means memory ran out. Freeing the context also nulls c, which makes the return
    // value null.
    if (ff::av_channel_layout_copy(&c->ch_layout, &S->ch_layout) < 0 ||
        (S->intra_matrix && !c->intra_matrix) || (S->inter_matrix && !c->inter_matrix) ||
        (S->rc_override_count > 0 && !c->rc_override) || (S->stats_in && !c->stats_in)) {
        ff::av_freep(&c->stats_in);
        ff::avcodec_free_context(&c);
    }
    return c;
}

bool SameStreamHeader(const AVCodecContext* A, const AVCodecContext* AFirst)
{
    if (A->codec_id != AFirst->codec_id || A->extradata_size != AFirst->extradata_size)
        return false;
    // Compared only when there are bytes, since the pointers may be null when the size is 0.
    if (A->extradata_size > 0 && std::memcmp(A->extradata, AFirst->extradata, size_t(A->extradata_size)) != 0)
        return false;
    if (A->codec_type == AVMEDIA_TYPE_VIDEO)
        return A->width == AFirst->width && A->height == AFirst->height && A->pix_fmt == AFirst->pix_fmt;
    // The frame size compared here is the one KeepJoinHeader recorded, not one from the settings
    // copied at set-up.
    if (A->codec_type == AVMEDIA_TYPE_AUDIO)
        return A->sample_rate == AFirst->sample_rate && A->sample_fmt == AFirst->sample_fmt &&
               A->ch_layout.nb_channels == AFirst->ch_layout.nb_channels && A->frame_size == AFirst->frame_size;
    return true;
}

int KeepJoinHeader(TOutputStream& O)
{
    AVCodecContext* first = O.join_params;
    // No kept settings means there is nothing to record, which is not an error.
    if (!first)
        return 0;
    first->frame_size = O.enc_ctx->frame_size;
    // The old data and its size go first, so a failed allocation leaves an empty header and not a
    // size without data.
    ff::av_freep(&first->extradata);
    first->extradata_size = 0;
    if (O.enc_ctx->extradata_size > 0) {
        first->extradata =
            static_cast<uint8_t*>(ff::av_mallocz(size_t(O.enc_ctx->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!first->extradata)
            return AVERROR(ENOMEM);
        std::memcpy(first->extradata, O.enc_ctx->extradata, size_t(O.enc_ctx->extradata_size));
        first->extradata_size = O.enc_ctx->extradata_size;
    }
    return 0;
}

// For each encoder of the first group: drain it, build and open a successor, check its header, and
// only then swap it in. Until the swap the old context stays in place, so a failure leaves the
// record whole.
void ReopenJoinEncoders(TCustomFFmpeg& Self, int APart, int64_t AEnd)
{
    const int N = JoinStreamsPerPart(Self);
    // The first record of the following part: with 2 streams per part, the end of part 0 gives 2.
    const int next = (APart + 1) * N;
    for (int k = 0; k < N && k < Self.nb_output_streams(); ++k) {
        TOutputStream& o = Self.output_streams[size_t(k)];
        if (!o.encoding_needed || o.stream_copy || !o.enc_ctx)
            continue;
        const AVMediaType type = o.enc_ctx->codec_type;
        if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        if (!o.join_params)
            Self.Fatal(TFailureKind::Fault, "Internal error: the encoder settings of a joined stream were not kept");
        // What the old encoder holds is written first.
        if (type == AVMEDIA_TYPE_AUDIO) {
            FlushResampler(Self, o);
            // The next part's audio starts with the next part: a part whose
            // audio ended early, or that had none, leaves a gap rather than
            // pulling the following audio ahead of its pictures.
            if (o.audio_fifo) {
                const int64_t start = Self.output_files[size_t(o.file_index)].start_time;
                // The sample position at which the queued samples end exactly at AEnd. At 48000
                // Hz, an end 10 s after the start is sample 480000; with 500 samples waiting, at
                // is 479500. A counter at 470000 jumps there, while one already past it is left
                // alone, so time stamps never run back.
                const int64_t at = ff::av_rescale(AEnd - start, o.enc_ctx->sample_rate, AV_TIME_BASE) -
                                   ff::av_audio_fifo_size(o.audio_fifo);
                if (at > o.sync_opts)
                    o.sync_opts = at;
            }
        }
        if (type != AVMEDIA_TYPE_SUBTITLE)  // a subtitle encoder holds nothing between packets
            encode_and_write(Self, o, nullptr);
        // After a stop the next part is not converted: its encoder is not
        // opened, and the one drained stays as it is until the clean-up
        // (a stop may have left it to end its drain alone).
        if (Self.Broken()) {
            // Keeps the final drain in Transcode from draining this encoder a second time.
            o.encoder_flushed = 1;
            continue;
        }

        TContextGuard fresh{CopyEncoderSettings(o.join_params, o.enc)};
        if (!fresh.c)
            Self.Fatal(TFailureKind::Fault, "Out of memory while re-creating an encoder");
        // Text subtitles go on in the open encoder's time base, with the
        // styles of the header already written.
        if (type == AVMEDIA_TYPE_SUBTITLE) {
            // Both values come from the open encoder and replace those of the kept settings.
            fresh.c->time_base = o.enc_ctx->time_base;
            fresh.c->codec_id = o.enc_ctx->codec_id;
        }
        if (type == AVMEDIA_TYPE_SUBTITLE && o.enc_ctx->subtitle_header) {
            const size_t n = size_t(o.enc_ctx->subtitle_header_size);
            // One zero byte follows the header text, and the size below does not count it. The
            // header must be in place before the encoder is opened.
            fresh.c->subtitle_header = static_cast<uint8_t*>(ff::av_mallocz(n + 1));
            if (!fresh.c->subtitle_header)
                Self.Fatal(TFailureKind::Fault, "Out of memory while re-creating an encoder");
            std::memcpy(fresh.c->subtitle_header, o.enc_ctx->subtitle_header, n);
            fresh.c->subtitle_header_size = int(n);
        }
        // Null when no record exists for the next part. A record without a source means that part
        // has no such stream, and then no filters are built for it.
        TOutputStream* nextGroup = next + k < Self.nb_output_streams() ? &Self.output_streams[size_t(next + k)] : nullptr;
        if (type == AVMEDIA_TYPE_VIDEO && nextGroup && nextGroup->source_index >= 0)
            RebuildVideoFilters(Self, o, *nextGroup, fresh.c);
        // Never a constant-rate factor here: libx264 would read 0 as lossless.
        AVDictionary* opts = nullptr;
        // A copy, because the stats entry may change below and the end of the next part starts
        // from o.opts again.
        ff::av_dict_copy(&opts, o.opts, 0);
        // Each part keeps a two-pass log of its own, named after it (a name
        // the user gave stays the one file it was).
        const bool ownLogs = !(Self.Fpass_logfilename_prefix && *Self.Fpass_logfilename_prefix);
        if (ownLogs && nextGroup && (fresh.c->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2))) {
            if (o.logfile)
                std::fclose(o.logfile);
            o.logfile = nullptr;
            // The statistics copied with the settings are the first part's and must not steer the
            // next one.
            ff::av_freep(&fresh.c->stats_in);
            const std::string partLog = PassLogFileName(Self, *nextGroup);
            const AVDictionaryEntry* stats = ff::av_dict_get(opts, "stats", nullptr, 0);
            // The stats option is redirected only if it names the first group's own log; any other
            // value stays.
            if (stats && stats->value && PassLogFileName(Self, o) == stats->value)
                ff::av_dict_set(&opts, "stats", partLog.c_str(), 0);
            if (SetUpPassLog(Self, o, fresh.c, &opts, partLog) < 0) {
                ff::av_dict_free(&opts);
                Self.Fatal(Self.LastErrKind(), Self.LastErrMsg());
            }
        }
        // Called only to take away an older library message, so that the text used after a failed
        // open belongs to that open.
        TakeLastLibraryError();
        const int r = open_encoder(Self, o, fresh.c, &opts, false);
        ff::av_dict_free(&opts);
        if (r == kEncoderOpenLeft) {
            fresh.c = nullptr;  // the open, left to end alone, frees it
            // The record keeps its old, already drained encoder, so the final drain must pass over
            // it.
            o.encoder_flushed = 1;
            continue;
        }
        if (r < 0)
            Self.Fatal(TFailureKind::Refusal, EncoderOpenFailureText(0, o.index, type, TakeLastLibraryError()));
        // Checked while the old encoder is still in place. The text names the input about to
        // start: at the end of part 0 that is input #1.
        if (!SameStreamHeader(fresh.c, o.join_params))
            Self.FatalFmt(TFailureKind::Refusal,
                          "Cannot join input #%d: the encoder of output stream #0:%d (%s) made a stream header "
                          "different from the one already written",
                          APart + 1, o.index, MediaTypeName(type));
        // The record leaves the encoder list before its context is freed and returns once the new
        // one is in place, so the list never leads to a freed context.
        Self.RemoveFromCodecList(Self.FEncoderList, &o);
        // A stop may have left the old encoder to end its drain alone.
        free_stream_encoder(o);
        o.enc_ctx = fresh.c;
        fresh.c = nullptr;
        Self.AddToCodecList(Self.FEncoderList, &o);
        // Later groups still point at the context just freed. With 2 streams per part and 6
        // records, stream 1 updates records 3 and 5.
        for (int j = k + N; j < Self.nb_output_streams(); j += N)
            Self.output_streams[size_t(j)].enc_ctx = o.enc_ctx;
    }
}

// Compares the source parameters of each copied stream with those of the same stream in the first
// part, and stops at the first that differs. Streams that are encoded, or have no source in either
// part, are passed over.
int CheckJoinedCopies(TCustomFFmpeg& Self)
{
    if (!Self.JoinMode())
        return 0;
    const int N = JoinStreamsPerPart(Self);
    for (int k = N; k < Self.nb_output_streams(); ++k) {
        const TOutputStream& c = Self.output_streams[size_t(k)];
        if (!c.stream_copy || c.source_index < 0)
            continue;
        // The remainder finds the counterpart in the first group: with 2 streams per part, record
        // 5 is compared with record 1.
        const TOutputStream& first = Self.output_streams[size_t(k % N)];
        if (first.source_index < 0)
            continue;
        const AVCodecParameters* a = Self.input_streams[size_t(c.source_index)].st->codecpar;
        const AVCodecParameters* b = Self.input_streams[size_t(first.source_index)].st->codecpar;
        bool same = a->codec_id == b->codec_id && a->extradata_size == b->extradata_size &&
                    (a->extradata_size <= 0 || std::memcmp(a->extradata, b->extradata, size_t(a->extradata_size)) == 0);
        if (same && a->codec_type == AVMEDIA_TYPE_VIDEO) {
            same = a->width == b->width && a->height == b->height && a->format == b->format;
            // copied pictures keep the first input's turn: another turn would show them wrong
            const TUprightTurn ta = StreamUprightTurn(Self.input_streams[size_t(c.source_index)].st);
            const TUprightTurn tb = StreamUprightTurn(Self.input_streams[size_t(first.source_index)].st);
            // The earlier result is kept in the expression, so an equal turn cannot hide a
            // different size or format.
            same = same && ta.Swap == tb.Swap && ta.FlipX == tb.FlipX && ta.FlipY == tb.FlipY;
        }
        if (same && a->codec_type == AVMEDIA_TYPE_AUDIO)
            same = a->sample_rate == b->sample_rate && a->ch_layout.nb_channels == b->ch_layout.nb_channels;
        if (!same) {
            const TInputStream& ist = Self.input_streams[size_t(c.source_index)];
            Self.SetLastErr(TFailureKind::Refusal,
                            FormatText("Cannot join input #%d by stream copy: its stream #%d:%d differs from the "
                                       "first input's (codec, size, format or codec header); convert it instead",
                                       ist.file_index, ist.file_index, ist.st->index));
            return AVERROR(EINVAL);
        }
    }
    return 0;
}
