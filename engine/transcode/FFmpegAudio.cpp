/*
 * Carries decoded sound to an encoder. Each decoded frame is converted by the output stream's
 * resampler into a work buffer the task shares, queued in that stream's FIFO, and cut from there
 * into frames of the size the encoder wants. The stream's sync_opts counts the samples already
 * handed to the encoder, so sync_opts plus the FIFO's fill is the output position of the next
 * sample queued; time stamps, the recording limit and silence filling rest on that sum. At the end
 * flush_audio empties the resampler, the FIFO and then the encoder, in that order. The hook and
 * the volume step work on the decoded frame in place.
 */
#include "engine/transcode/FFmpegAudio.h"

#include <algorithm>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/transcode/FFmpegAudioSync.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "engine/transcode/FFmpegWriter.h"
#include "engine/bindings/SwResampleStubs.h"
#include "engine/transcode/FFmpeg.h"

// One per task, so the task's audio streams share these buffers. The vectors only grow, and what
// they hold lasts until the next call that uses them.
struct TAudioPathState {
    std::vector<uint8_t> HookBuf;  // interleaved samples of a planar frame
    std::vector<uint8_t> WorkBuf;  // converted samples, or silence
    std::vector<uint8_t*> WorkPlanes;
    AVFrame* EncodeFrame = nullptr;  // the frame each encoder call gets, its buffers reused
};

TAudioPathState* TStageStateOps<TAudioPathState>::New()
{
    return new TAudioPathState;
}

// The frame is freed through a function pointer that may be null, hence the test before the call.
void TStageStateOps<TAudioPathState>::Free(TAudioPathState* AState)
{
    if (AState->EncodeFrame && ff::av_frame_free)
        ff::av_frame_free(&AState->EncodeFrame);
    delete AState;
}

// Returns plane pointers into WorkBuf with room for ASamples in the encoder's format: one plane
// per channel when planar, else a single one. The next call may move or overwrite the buffer, so
// use the result before asking again. For 1000 samples of planar stereo float, a plane is 4000
// bytes rounded up to 4032.
uint8_t** AudioWorkPlanes(TCustomFFmpeg& Self, const AVCodecContext* AEnc, int ASamples)
{
    TAudioPathState& st = Self.AudioPath();
    const int channels = std::max(1, AEnc->ch_layout.nb_channels);
    const bool planar = ff::av_sample_fmt_is_planar(AEnc->sample_fmt);
    const size_t bps = size_t(std::max(1, ff::av_get_bytes_per_sample(AEnc->sample_fmt)));
    const size_t planes = planar ? size_t(channels) : 1;
    // Each plane starts on a 64-byte boundary, as the resampler's vector code likes.
    const size_t plane = (size_t(std::max(1, ASamples)) * bps * (planar ? 1 : size_t(channels)) + 63) & ~size_t(63);
    // The 64 spare bytes cover the shift of up to 63 that aligns the base below.
    if (st.WorkBuf.size() < plane * planes + 64)
        st.WorkBuf.resize(plane * planes + 64);
    if (st.WorkPlanes.size() < planes)
        st.WorkPlanes.resize(planes);
    uint8_t* base = st.WorkBuf.data();
    base += (64 - reinterpret_cast<uintptr_t>(base) % 64) % 64;
    for (size_t p = 0; p < planes; ++p)
        st.WorkPlanes[p] = base + p * plane;
    return st.WorkPlanes.data();
}

namespace {

// Queues ACount silent samples. It fills the shared work planes, so a caller must not hold
// converted samples there across this call.
void AddSilence(TCustomFFmpeg& Self, TOutputStream& O, int ACount)
{
    const AVCodecContext* enc = O.enc_ctx;
    uint8_t** buf = AudioWorkPlanes(Self, enc, ACount);
    ff::av_samples_set_silence(buf, 0, ACount, enc->ch_layout.nb_channels, enc->sample_fmt);
    // The FIFO grows by itself on a write, so a short count means that growing it failed.
    if (ff::av_audio_fifo_write(O.audio_fifo, reinterpret_cast<void**>(buf), ACount) < ACount)
        Self.Fatal(TFailureKind::Fault, "av_fifo_realloc2() failed");
}

// Scales in 8-bit fixed point, where 256 is unity and the added 128 rounds. ABias is the sample
// value of silence, and W must be wide enough for sample times volume. An unsigned 8-bit 200 at
// volume 128 gives (72 * 128 + 128) >> 8 = 36, so 164; a 16-bit 30000 at 512 would be 60000 and is
// clamped to 32767.
template <typename T, typename W>
void ScaleInt(uint8_t* P, int ACount, int AVolume, W ALo, W AHi, W ABias)
{
    T* s = reinterpret_cast<T*>(P);
    for (int i = 0; i < ACount; ++i) {
        W v = ((W(s[i]) - ABias) * AVolume + 128) >> 8;
        s[i] = T(std::clamp<W>(v + ABias, ALo, AHi));
    }
}

// Floating point samples are not clamped, so a gain may take them beyond 1.0.
template <typename T>
void ScaleFloat(uint8_t* P, int ACount, int AVolume)
{
    T* s = reinterpret_cast<T*>(P);
    for (int i = 0; i < ACount; ++i)
        s[i] = s[i] * T(AVolume) / T(256);
}

// T only stands for the sample's width: bits are moved unchanged, so uint32_t serves 32-bit
// integers and floats alike.
template <typename T>
void Interleave(uint8_t* ADst, uint8_t* const* APlanes, int AChannels, int ASamples)
{
    T* d = reinterpret_cast<T*>(ADst);
    for (int c = 0; c < AChannels; ++c) {
        const T* s = reinterpret_cast<const T*>(APlanes[c]);
        for (int i = 0; i < ASamples; ++i)
            d[size_t(i) * AChannels + c] = s[i];
    }
}

template <typename T>
void Deinterleave(uint8_t* const* APlanes, const uint8_t* ASrc, int AChannels, int ASamples)
{
    const T* s = reinterpret_cast<const T*>(ASrc);
    for (int c = 0; c < AChannels; ++c) {
        T* d = reinterpret_cast<T*>(APlanes[c]);
        for (int i = 0; i < ASamples; ++i)
            d[i] = s[size_t(i) * AChannels + c];
    }
}

// Makes the stream's resampler anew for the shape of F. A failure at any step skips the later ones
// through r and ends in a refusal, so the caller goes on only with a working resampler.
void SetUpResampler(TCustomFFmpeg& Self, TOutputStream& O, const AVFrame* F)
{
    AVCodecContext* enc = O.enc_ctx;
    AVChannelLayout in{};
    if (F->ch_layout.nb_channels)
        ff::av_channel_layout_copy(&in, &F->ch_layout);
    else
        ff::av_channel_layout_default(&in, O.resample_channels);
    ff::swr_free(&O.swr);
    int r = ff::swr_alloc_set_opts2(&O.swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &in,
                                    AVSampleFormat(F->format), F->sample_rate, 0, nullptr);
    if (r >= 0 && O.audio_channels_mapped > 0)
        r = ff::swr_set_channel_mapping(O.swr, O.audio_channels_map);
    if (r >= 0 && O.rematrix_volume != 1.0f)
        ff::av_opt_set_double(O.swr, "rematrix_volume", O.rematrix_volume, 0);
    // Forces the rate converter in even when both rates are equal, since stretching sound to keep
    // it in sync needs it. Like the options above, it has to be set before swr_init.
    if (r >= 0 && Self.Faudio_sync_method > 1)
        ff::av_opt_set_int(O.swr, "flags", SWR_FLAG_RESAMPLE, 0);
    if (r >= 0)
        r = ff::swr_init(O.swr);
    ff::av_channel_layout_uninit(&in);
    if (r < 0) {
        GetFFLogger()->Log(&Self, llFatal, "swr_init() failed");
        ff::swr_free(&O.swr);
        Self.FatalFmt(TFailureKind::Refusal, "Can not resample %d channels @ %d Hz to %d channels @ %d Hz",
                      F->ch_layout.nb_channels, F->sample_rate, enc->ch_layout.nb_channels, enc->sample_rate);
    }
    // Remembered so that do_audio_out can tell when a later frame has another shape and the
    // resampler must be rebuilt.
    O.resample_sample_fmt = F->format;
    O.resample_sample_rate = F->sample_rate;
    O.resample_channels = F->ch_layout.nb_channels;
}

// How many more samples the output takes before its recording time ends
// it: the last frame is cut to the samples before the limit.
int64_t SamplesBeforeEnd(const TCustomFFmpeg& Self, const TOutputStream& O)
{
    const int64_t limit = Self.output_files[size_t(O.file_index)].recording_time;
    if (limit == INT64_MAX || Self.JoinMode())  // joined parts are cut by their input
        return INT64_MAX;
    // The limit is in microseconds. With 2 seconds at 48000 Hz the end is sample 96000; after
    // 94208 samples encoded and 512 queued, 1280 more are taken.
    const int64_t end = ff::av_rescale(limit, O.enc_ctx->sample_rate, AV_TIME_BASE);
    return std::max<int64_t>(0, end - O.sync_opts - ff::av_audio_fifo_size(O.audio_fifo));
}

// The task's frame for the encoder, with room for ASamples samples of its
// format: the buffers of the last frame when the encoder let go of them,
// else new ones.
AVFrame* EncoderFrame(TCustomFFmpeg& Self, const AVCodecContext* AEnc, int ASamples)
{
    AVFrame*& f = Self.AudioPath().EncodeFrame;
    if (!f && !(f = ff::av_frame_alloc()))
        Self.Fatal(TFailureKind::Fault, "Out of memory in do_audio_out()");
    // nb_samples stands in for the buffer's capacity here. After a short last frame it is lower
    // than a full frame, so the next full one gets new buffers. The format tests matter because
    // encoders of different streams take turns with this one frame.
    const bool fits = f->buf[0] && f->format == AEnc->sample_fmt && f->sample_rate == AEnc->sample_rate &&
                      f->ch_layout.nb_channels == AEnc->ch_layout.nb_channels && f->nb_samples >= ASamples &&
                      ff::av_channel_layout_compare(&f->ch_layout, &AEnc->ch_layout) == 0;
    if (fits) {
        f->nb_samples = ASamples;
        // The encoder may still hold a reference to the buffers; this then copies them, so that
        // writing new samples can't alter a frame being encoded.
        if (ff::av_frame_make_writable(f) >= 0)
            return f;
    }
    ff::av_frame_unref(f);
    f->nb_samples = ASamples;
    f->format = AEnc->sample_fmt;
    f->sample_rate = AEnc->sample_rate;
    if (ff::av_channel_layout_copy(&f->ch_layout, &AEnc->ch_layout) < 0 || ff::av_frame_get_buffer(f, 0) < 0) {
        ff::av_frame_unref(f);
        Self.Fatal(TFailureKind::Fault, "Out of memory in do_audio_out()");
    }
    return f;
}

// Encodes whole frames from the FIFO; with AAll also a short last one.
void EncodeFromFifo(TCustomFFmpeg& Self, TOutputStream& O, bool AAll)
{
    // An encoder without a fixed frame size is fed 1024 samples at a time. Without AAll a
    // remainder smaller than a frame stays queued for the next call. Example with AAll, a frame
    // size of 1152 and 1500 samples queued: one full frame, then 348 samples, sent as they are or
    // followed by 804 silent ones if the encoder needs whole frames.
    AVCodecContext* enc = O.enc_ctx;
    const bool variable = !enc->frame_size || (enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
    // Encoders that take a smaller last frame get exactly the samples left;
    // only those that need whole frames get silence appended.
    const bool smallLast = variable || (enc->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
    const int frameSize = enc->frame_size > 0 ? enc->frame_size : 1024;
    while (ff::av_audio_fifo_size(O.audio_fifo) >= frameSize ||
           (AAll && ff::av_audio_fifo_size(O.audio_fifo) > 0)) {
        int n = std::min(ff::av_audio_fifo_size(O.audio_fifo), frameSize);
        AVFrame* f = EncoderFrame(Self, enc, frameSize);
        f->nb_samples = smallLast || n == frameSize ? n : frameSize;
        // The whole frame is silenced first; the read below then overwrites its first n samples.
        if (f->nb_samples > n)  // a short last frame of a fixed-size encoder is padded with silence
            ff::av_samples_set_silence(f->extended_data, 0, f->nb_samples, f->ch_layout.nb_channels,
                                       AVSampleFormat(f->format));
        ff::av_audio_fifo_read(O.audio_fifo, reinterpret_cast<void**>(f->extended_data), n);
        // The time stamp counts samples. Padding is counted too, so the position stays true to
        // what the encoder received.
        f->pts = O.sync_opts;
        O.sync_opts += f->nb_samples;
        encode_and_write(Self, O, f);
        // An encoder thread keeps the buffers it was handed: the next frame
        // takes new ones rather than a copy of samples about to be replaced.
        if (encoder_runs_apart(Self, O))
            ff::av_frame_unref(f);
        ++O.frame_number;
    }
}

}  // namespace

// Shows the hook the frame's samples interleaved, whatever their layout. Packed or mono frames are
// handed over directly; planar ones go through HookBuf and are split back afterwards, so the
// hook's changes to the samples take effect either way. The sample count can't be changed.
void audio_hook(TCustomFFmpeg& Self, TInputStream& I, AVFrame* F)
{
    if (!Self.OnAudioHook)
        return;
    const AVSampleFormat fmt = AVSampleFormat(F->format);
    const AVSampleFormat packed = ff::av_get_packed_sample_fmt(fmt);
    const int channels = F->ch_layout.nb_channels;
    const int bps = ff::av_get_bytes_per_sample(fmt);
    const int size = F->nb_samples * channels * bps;
    if (!ff::av_sample_fmt_is_planar(fmt) || channels == 1) {
        Self.OnAudioHook(&Self, I.pts, F->data[0], size, F->sample_rate, channels, packed);
        return;
    }
    std::vector<uint8_t>& buf = Self.AudioPath().HookBuf;
    if (buf.size() < size_t(size))
        buf.resize(size_t(size));
    uint8_t* const* planes = F->extended_data;
    switch (bps) {
    case 1: Interleave<uint8_t>(buf.data(), planes, channels, F->nb_samples); break;
    case 2: Interleave<uint16_t>(buf.data(), planes, channels, F->nb_samples); break;
    case 4: Interleave<uint32_t>(buf.data(), planes, channels, F->nb_samples); break;
    case 8: Interleave<uint64_t>(buf.data(), planes, channels, F->nb_samples); break;
    default: return;
    }
    Self.OnAudioHook(&Self, I.pts, buf.data(), size, F->sample_rate, channels, packed);
    switch (bps) {
    case 1: Deinterleave<uint8_t>(planes, buf.data(), channels, F->nb_samples); break;
    case 2: Deinterleave<uint16_t>(planes, buf.data(), channels, F->nb_samples); break;
    case 4: Deinterleave<uint32_t>(planes, buf.data(), channels, F->nb_samples); break;
    case 8: Deinterleave<uint64_t>(planes, buf.data(), channels, F->nb_samples); break;
    }
}

// AVolume is in 256ths, so 256 leaves the frame untouched. Planar frames are scaled plane by
// plane, packed ones as a single run of samples times channels. A format without a case below ends
// the task, but only when the volume really is to change.
void ApplyVolume(TCustomFFmpeg& Self, AVFrame* F, int AVolume)
{
    if (AVolume == 256)
        return;
    const AVSampleFormat fmt = AVSampleFormat(F->format);
    const bool planar = ff::av_sample_fmt_is_planar(fmt);
    const int planes = planar ? F->ch_layout.nb_channels : 1;
    const int count = planar ? F->nb_samples : F->nb_samples * F->ch_layout.nb_channels;
    for (int p = 0; p < planes; ++p) {
        uint8_t* d = F->extended_data[p];
        switch (ff::av_get_packed_sample_fmt(fmt)) {
        case AV_SAMPLE_FMT_U8: ScaleInt<uint8_t, int>(d, count, AVolume, 0, 255, 128); break;
        case AV_SAMPLE_FMT_S16: ScaleInt<int16_t, int>(d, count, AVolume, -32768, 32767, 0); break;
        case AV_SAMPLE_FMT_S32: ScaleInt<int32_t, int64_t>(d, count, AVolume, INT32_MIN, INT32_MAX, 0); break;
        case AV_SAMPLE_FMT_FLT: ScaleFloat<float>(d, count, AVolume); break;
        case AV_SAMPLE_FMT_DBL: ScaleFloat<double>(d, count, AVolume); break;
        default:
            Self.FatalFmt(TFailureKind::Refusal, "Audio volume adjustment on sample format %s is not supported.",
                          ff::av_get_sample_fmt_name(fmt));
        }
    }
}

// Times here are in microseconds. The steps depend on their order: the FIFO must exist before the
// position is computed, and the resampler must fit the frame before SyncAudio and the conversion
// use it.
void do_audio_out(TCustomFFmpeg& Self, TOutputStream& O, TInputStream& I, AVFrame* F)
{
    AVCodecContext* enc = O.enc_ctx;
    // Samples before the output's start (decoded from ahead of a seek
    // point) are left out.
    const int64_t frameStart = I.pts - Self.output_files[size_t(O.file_index)].start_time;
    int skip = 0;
    if (frameStart < 0 && F->sample_rate > 0) {
        // A frame starting 10000 microseconds early at 48000 Hz loses its first 480 samples. One
        // lying wholly before the start returns before the FIFO is made, so it doesn't settle
        // where the output begins.
        const int64_t s = ff::av_rescale(-frameStart, F->sample_rate, AV_TIME_BASE);
        if (s >= F->nb_samples)
            return;
        skip = int(s);
    }
    if (!O.audio_fifo) {
        O.audio_fifo = ff::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024);
        if (!O.audio_fifo)
            Self.Fatal(TFailureKind::Fault, "av_fifo_alloc failed");
        // The first samples start where the input stream stands.
        const int64_t start = I.pts - Self.output_files[size_t(O.file_index)].start_time;
        // Sound that begins late keeps its offset: a start of half a second at 48000 Hz makes the
        // first sample number 24000. An early start gives 0, since the samples before it are
        // skipped.
        O.sync_opts = start > 0 ? ff::av_rescale(start, enc->sample_rate, AV_TIME_BASE) : 0;
    }
    if (!O.swr || F->format != O.resample_sample_fmt || F->sample_rate != O.resample_sample_rate ||
        F->ch_layout.nb_channels != O.resample_channels) {
        if (O.swr)
            GetFFLogger()->Log(&Self, llInfo, "Input stream #%d:%d frame changed from rate:%d fmt:%s ch:%d to rate:%d fmt:%s ch:%d",
                               I.file_index, I.st->index, O.resample_sample_rate,
                               ff::av_get_sample_fmt_name(AVSampleFormat(O.resample_sample_fmt)), O.resample_channels,
                               F->sample_rate, ff::av_get_sample_fmt_name(AVSampleFormat(F->format)),
                               F->ch_layout.nb_channels);
        SetUpResampler(Self, O, F);
    }
    int silence = 0;
    skip = SyncAudio(Self, O, I, F, skip, silence);  // -async: silence, dropped samples or stretching
    // The silence is queued ahead of this frame's samples, and before the work planes are taken
    // for the conversion, as both use the same buffer.
    if (silence > 0)
        AddSilence(Self, O, silence);
    // A negative skip means that nothing of this frame is used.
    if (skip < 0)
        return;
    const AVSampleFormat ifmt = AVSampleFormat(F->format);
    const int bps = ff::av_get_bytes_per_sample(ifmt);
    const bool planar = ff::av_sample_fmt_is_planar(ifmt);
    const int planes = planar ? F->ch_layout.nb_channels : 1;
    const uint8_t* in[64] = {};
    // In packed data one sample step spans all channels: skipping 480 samples of 16-bit stereo
    // moves 1920 bytes, against 960 in each plane of planar data.
    for (int p = 0; p < planes && p < 64; ++p)
        in[p] = F->extended_data[p] + size_t(skip) * bps * (planar ? 1 : F->ch_layout.nb_channels);
    const int inSamples = F->nb_samples - skip;
    // An upper bound that includes samples the resampler still holds from earlier frames; at least
    // 1 keeps the buffer request valid.
    const int outMax = std::max(1, ff::swr_get_out_samples(O.swr, inSamples));
    uint8_t** out = AudioWorkPlanes(Self, enc, outMax);
    int got = ff::swr_convert(O.swr, out, outMax, planes <= 64 ? in : const_cast<const uint8_t**>(F->extended_data),
                              planes <= 64 ? inSamples : F->nb_samples);
    got = int(std::min<int64_t>(got, SamplesBeforeEnd(Self, O)));
    if (got > 0 && ff::av_audio_fifo_write(O.audio_fifo, reinterpret_cast<void**>(out), got) < got)
        Self.Fatal(TFailureKind::Fault, "av_fifo_realloc2() failed");
    EncodeFromFifo(Self, O, false);
}

// Ends the stream's sound. AEndAt is the output time in microseconds that the sound should reach,
// or AV_NOPTS_VALUE for no such wish.
void flush_audio(TCustomFFmpeg& Self, TOutputStream& O, int64_t AEndAt)
{
    if (O.swr && O.audio_fifo) {
        // What the resampler still holds.
        uint8_t** out = AudioWorkPlanes(Self, O.enc_ctx, 4096);
        const int got = int(std::min<int64_t>(ff::swr_convert(O.swr, out, 4096, nullptr, 0), SamplesBeforeEnd(Self, O)));
        if (got > 0)
            ff::av_audio_fifo_write(O.audio_fifo, reinterpret_cast<void**>(out), got);
    }
    if (O.audio_fifo && AEndAt != AV_NOPTS_VALUE) {
        // Sound a little short of the end asked for (the file's last
        // pictures read came after its last sound) is made up to it with
        // silence; sound that ends well before it (a source whose sound ends
        // early) stays as it is.
        const int rate = O.enc_ctx->sample_rate;
        // Counted after the resampler was drained, so its last samples aren't replaced by silence.
        // An end at 2 seconds and 48000 Hz, with 94208 samples encoded and 1000 queued, leaves 792
        // missing. A negative result means the sound already reaches the end, and nothing is
        // added.
        const int64_t missing = ff::av_rescale(AEndAt, rate, AV_TIME_BASE) - O.sync_opts -
                                ff::av_audio_fifo_size(O.audio_fifo);
        const int64_t most = ff::av_rescale(kStopSoundAllowance, rate, AV_TIME_BASE);
        const int64_t silence = missing <= most ? std::min(missing, SamplesBeforeEnd(Self, O)) : 0;
        if (silence > 0)
            AddSilence(Self, O, int(silence));
    }
    if (O.audio_fifo)
        EncodeFromFifo(Self, O, true);
    // The null frame tells the encoder that no more input comes, and is sent even if the stream
    // never had a sample.
    encode_and_write(Self, O, nullptr);
}

// Gives a stream that has had no sound yet silence from 0 up to AEndAt. An existing FIFO shows
// that sound has already been queued, so then, as on a second call, nothing happens.
void silence_part(TCustomFFmpeg& Self, TOutputStream& O, int64_t AEndAt)
{
    if (O.audio_fifo || AEndAt == AV_NOPTS_VALUE || AEndAt <= 0)
        return;
    const AVCodecContext* enc = O.enc_ctx;
    O.audio_fifo = ff::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024);
    if (!O.audio_fifo)
        Self.Fatal(TFailureKind::Fault, "av_fifo_alloc failed");
    O.sync_opts = 0;
    int64_t left = std::min(ff::av_rescale(AEndAt, enc->sample_rate, AV_TIME_BASE), SamplesBeforeEnd(Self, O));
    while (left > 0) {
        // Working in pieces keeps the work buffer and the FIFO small however long the silence is:
        // 3 seconds at 48000 Hz go as 65536, 65536 and 12928 samples. A remainder below one frame
        // stays queued, for following sound or for flush_audio.
        const int n = int(std::min<int64_t>(left, 1 << 16));
        AddSilence(Self, O, n);
        EncodeFromFifo(Self, O, false);
        left -= n;
    }
}
