/*
 * Makes an audio input out of nothing but a length, a rate and a channel count. The header turns
 * the length into a sample total and describes the stream; after that each read hands out the next
 * stretch of zeros until the running count reaches the total. The position lives in the private
 * record, so the header has to run before the first read. RegisterSilenceSource enters the table
 * of these functions in the engine's registry.
 */
#include "engine/capture/SilenceSource.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/EngineRegistry.h"
#include "engine/common/EngineSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int64_t kPacketSamples = 4096;

struct SilenceContext {
    const AVClass* class_;
    int sample_rate;
    int channels;
    int64_t duration;  // microseconds
    int64_t total;     // samples to make
    int64_t made;      // samples made so far
};

int SilenceReadHeader(AVFormatContext* s1)
{
    auto* ctx = static_cast<SilenceContext*>(s1->priv_data);
    // The options' own ranges let a duration of 0 through, and 0 is its default, so a task that
    // names no length is refused here.
    if (ctx->sample_rate <= 0 || ctx->channels <= 0 || ctx->channels > 8 || ctx->duration <= 0) {
        ff::av_log(ctx, AV_LOG_ERROR, "Invalid silence: %d Hz, %d channels, %lld microseconds\n", ctx->sample_rate,
                   ctx->channels, static_cast<long long>(ctx->duration));
        return AVERROR(EINVAL);
    }
    // 2500000 microseconds at 48000 Hz give 120000 samples: 29 packets of 4096 and a last one of
    // 1216. A length under half a sample rounds to 0, and the first read then ends the input.
    ctx->total = ff::av_rescale(ctx->duration, ctx->sample_rate, 1000000);
    ctx->made = 0;
    AVStream* st = ff::avformat_new_stream(s1, nullptr);
    if (!st)
        return AVERROR(ENOMEM);
    st->time_base = AVRational{1, 1000000};
    st->duration = ctx->duration;
    s1->duration = ctx->duration;
    AVCodecParameters* par = st->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = AV_CODEC_ID_PCM_S16LE;
    par->format = AV_SAMPLE_FMT_S16;
    ff::av_channel_layout_default(&par->ch_layout, ctx->channels);
    par->sample_rate = ctx->sample_rate;
    par->block_align = 2 * ctx->channels;
    par->bits_per_coded_sample = 16;
    par->bit_rate = int64_t(ctx->sample_rate) * ctx->channels * 16;
    par->frame_size = int(kPacketSamples);
    return 0;
}

int SilenceReadPacket(AVFormatContext* s1, AVPacket* pkt)
{
    auto* ctx = static_cast<SilenceContext*>(s1->priv_data);
    const int64_t left = ctx->total - ctx->made;
    if (left <= 0)
        return AVERROR_EOF;
    const int64_t samples = left < kPacketSamples ? left : kPacketSamples;
    // Two bytes per sample and channel: 4096 stereo samples take 16384 bytes. The limit of 8
    // channels keeps a packet at 65536 bytes or less.
    const int size = int(samples) * 2 * ctx->channels;
    const int r = ff::av_new_packet(pkt, size);
    if (r < 0)
        return r;
    std::memset(pkt->data, 0, size_t(size));
    pkt->stream_index = 0;
    // The time comes from the sample count, not from adding up rounded durations, so rounding does
    // not pile up: at 48000 Hz the second packet starts at 85333 and the third at 170667.
    pkt->pts = pkt->dts = ff::av_rescale(ctx->made, 1000000, ctx->sample_rate);
    pkt->duration = ff::av_rescale(samples, 1000000, ctx->sample_rate);
    pkt->flags |= AV_PKT_FLAG_KEY;
    ctx->made += samples;
    return size;
}

int SilenceReadClose(AVFormatContext*)
{
    return 0;
}

const AVOption kSilenceOptions[] = {
    SourceIntOption("sample_rate", "set audio sampling rate (in Hz)", offsetof(SilenceContext, sample_rate), 48000, 1,
                    INT_MAX),
    SourceIntOption("channels", "set number of audio channels", offsetof(SilenceContext, channels), 2, 1, 8),
    SourceIntOption("duration", "length in microseconds", offsetof(SilenceContext, duration), 0, 0, double(INT64_MAX),
                    AV_OPT_TYPE_INT64),
    AVOption{}};

const AVClass kSilenceClass = SourceClass("SilenceFormat", kSilenceOptions);

const TEngineInputFormat kSilence{.Name = "silence",
                                  .LongName = "Silence of a given length",
                                  .Flags = AVFMT_NOFILE,
                                  .PrivClass = &kSilenceClass,
                                  .PrivDataSize = sizeof(SilenceContext),
                                  .ReadHeader = SilenceReadHeader,
                                  .ReadPacket = SilenceReadPacket,
                                  .ReadClose = SilenceReadClose};

}  // namespace

void RegisterSilenceSource()
{
    RegisterInputFormat(&kSilence);
}
