// The decoder's audio: one packet at a time, decoded and converted to the
// desired channel count, rate and sample format (packed), served as blocks
// (DecodeAudio) or as a byte stream (ReadAudio). Planar input hands all of its
// planes to the resampler; at the end of the input the decoder is drained and
// the resampler's buffered tail is delivered as a last block.
#include <climits>
#include <cstring>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/decoder/FFDecode.h"
#include "engine/common/FFTexts.h"
#include "engine/bindings/SwResampleStubs.h"
#include "platform/rtl/Exceptions.h"

namespace {
// The unit of the PTS that DecodeAudio hands out; stream time stamps are rescaled to it from the
// stream's own time base.
const AVRational kMicroseconds{1, 1000000};
}

// DecodeAudio runs this before it decodes, so a call that fails after that point leaves Ready
// false and Buffer null. Zeroing FRemainsAudioSize makes the next ReadAudio decode a new block
// instead of serving bytes of the old one.
void TFFDecoder::ClearAudio() {
    FWaveInfo.Channels = FWaveInfo.SampleRate = FWaveInfo.BytesPerSample = FWaveInfo.BytesPerSecond = 0;
    FWaveInfo.SampleFormat = AV_SAMPLE_FMT_NONE;
    FWaveInfo.PTS = FWaveInfo.OriginalDTS = FWaveInfo.OriginalPTS = FWaveInfo.Duration = AV_NOPTS_VALUE;
    FWaveInfo.StreamIndex = -1;
    FWaveInfo.Ready = false;
    FWaveInfo.Buffer = nullptr;
    FWaveInfo.Size = 0;
    FRemainsAudioSize = 0;
}

// The entry point is tested along with the context, so the call also works while swr_free is not
// bound. The field ends up null either way, which is what makes AppendAudioFrame build a new
// context when it next needs one.
void TFFDecoder::FreeResampler() {
    if (FAudioSwrCtx && ff::swr_free) ff::swr_free(&FAudioSwrCtx);
    FAudioSwrCtx = nullptr;
}

// A channel count of -1 stands for "no frame seen yet": the next frame then counts as a new
// layout, but without the log line about a change. The codec context stays open; OpenAudioCodec
// compares its stream with the chosen one and replaces it if they differ.
void TFFDecoder::ResetAudio() {
    FDesireAudioIndex = -1;
    ClearAudio();
    FResampleChannels = FResampleSampleRate = -1;
    FResampleSampleFormat = AV_SAMPLE_FMT_NONE;
    FreeResampler();
    DropHeldAudio();
    FAudioDrainSent = FAudioTailFlushed = false;
}

void TFFDecoder::DropHeldAudio() {
    if (FHeldAudioFrame && ff::av_frame_unref) ff::av_frame_unref(FHeldAudioFrame);
}

// A resampler is set up for one fixed output, so a new count must drop it; the next frame that
// needs converting builds another. Setting the same value again returns early and so keeps the
// samples the resampler has buffered.
void TFFDecoder::SetDesireAudioChannels(int AValue) {
    if (AValue == FDesireAudioChannels) return;
    FDesireAudioChannels = AValue;
    FreeResampler();
}

void TFFDecoder::SetDesireAudioSampleRate(int AValue) {
    if (AValue == FDesireAudioSampleRate) return;
    FDesireAudioSampleRate = AValue;
    FreeResampler();
}

// Returns the stream to decode, or -1 with the reason reported. A negative index means the stream
// chosen before, else the first audio stream. Moving to another stream discards the current block
// and the resampler, as both belong to the old stream; FSeekIndex follows the choice.
int TFFDecoder::ChooseAudioStream(int AStreamIndex) {
    if (!CheckOwnership()) return -1;
    if (AStreamIndex < 0) {
        AStreamIndex = FDesireAudioIndex >= 0 ? FDesireAudioIndex : FFirstAudioStreamIndex;
        if (AStreamIndex < 0) {
            ReportMsg(AV_LOG_ERROR, "no audio stream.");
            return -1;
        }
    }
    if (AStreamIndex >= FStreamCount) {
        ReportFmt(AV_LOG_ERROR, "stream index #%d is invalid.", AStreamIndex);
        return -1;
    }
    if (FFileHandle->streams[AStreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
        ReportFmt(AV_LOG_ERROR, "stream #%d is not audio stream.", AStreamIndex);
        return -1;
    }
    if (AStreamIndex != FDesireAudioIndex) {
        ClearAudio();
        FreeResampler();
    }
    FDesireAudioIndex = FSeekIndex = AStreamIndex;
    return AStreamIndex;
}

bool TFFDecoder::OpenAudioCodec() {
    // The context is reused as long as the stream stays the same, which keeps its decoding state
    // from one block to the next.
    if (FAudioCodec && FAudioCodecStream == FDesireAudioIndex) return true;
    if (FAudioCodec) ff::avcodec_free_context(&FAudioCodec);
    // Stays -1 until the new context is open, so a failed attempt is not taken for an open codec.
    // The held frame and the two end-of-input flags go as well, since they describe the previous
    // context.
    FAudioCodecStream = -1;
    DropHeldAudio();
    FAudioDrainSent = FAudioTailFlushed = false;
    AVStream* st = FFileHandle->streams[FDesireAudioIndex];
    bool unsupported;
    FAudioCodec = OpenStreamDecoder(st, unsupported);
    if (!FAudioCodec) {
        if (unsupported)
            ReportFmt(AV_LOG_ERROR, "Unsupported codec (id=%d) for input file stream #%d", st->codecpar->codec_id,
                      FDesireAudioIndex);
        else
            ReportFmt(AV_LOG_ERROR, "Error while opening codec for input file stream #%d", FDesireAudioIndex);
        return false;
    }
    FAudioCodecStream = FDesireAudioIndex;
    if (!FAudioDecodedFrame) FAudioDecodedFrame = ff::av_frame_alloc();
    if (!FHeldAudioFrame) FHeldAudioFrame = ff::av_frame_alloc();
    if (!FPacket) FPacket = ff::av_packet_alloc();
    return FAudioDecodedFrame && FHeldAudioFrame && FPacket;
}

// Makes room for ABytes in total, not for ABytes more, so callers pass the bytes already in the
// block plus the new ones. The limit is INT_MAX because block sizes are kept as int.
bool TFFDecoder::EnsureResampled(int64_t ABytes) {
    if (ABytes > INT_MAX) {
        ReportMsg(AV_LOG_ERROR, "Buffer sizes too large in DecodeAudio");
        return false;
    }
    if (FResampledAudioBuffer && FResampledAudioSize >= ABytes) return true;
    // The reallocation keeps the bytes already converted for this block but may move them, so a
    // pointer into the buffer has to be taken after this call. On failure the field keeps the old
    // buffer.
    void* grown = ff::av_fast_realloc(FResampledAudioBuffer, &FResampledAudioSize, static_cast<size_t>(ABytes));
    if (!grown) {
        ReportMsg(AV_LOG_ERROR, "Out of memory in DecodeAudio");
        return false;
    }
    FResampledAudioBuffer = static_cast<uint8_t*>(grown);
    return true;
}

// Adds one decoded frame to the block: as it is when it already has the
// desired layout, else through the resampler. APassThrough tells which
// buffer the block lives in (decided by its first frame).
bool TFFDecoder::AppendAudioFrame(AVFrame* AFrame, int& ATotal, bool& APassThrough, bool& AHeld) {
    // False means an error that ends the whole decode call. True with AHeld set means the frame
    // was moved to FHeldAudioFrame untouched and the caller has to close the block now.
    AHeld = false;
    int inChannels = AFrame->ch_layout.nb_channels;
    int inRate = AFrame->sample_rate;
    AVSampleFormat inFormat = static_cast<AVSampleFormat>(AFrame->format);
    // A frame without samples or without a usable layout is skipped as a success, so it neither
    // ends the block nor disturbs the remembered input layout.
    if (inChannels <= 0 || inRate <= 0 || inFormat == AV_SAMPLE_FMT_NONE || AFrame->nb_samples <= 0) return true;
    if (inChannels != FResampleChannels || inRate != FResampleSampleRate || inFormat != FResampleSampleFormat) {
        if (ATotal > 0) {
            // A layout change inside one packet: the block ends here with
            // what the old conversion still holds, and this frame starts
            // the next block.
            if (!APassThrough && !FlushResampler(ATotal)) return false;
            // The remembered layout is deliberately not updated here. When the held frame comes
            // back as the first of the next block, it still differs, so the old resampler is
            // dropped and the new layout recorded then.
            ff::av_frame_move_ref(FHeldAudioFrame, AFrame);
            AHeld = true;
            return true;
        }
        if (FResampleChannels != -1) {
            const char* oldName = ff::av_get_sample_fmt_name(FResampleSampleFormat);
            const char* newName = ff::av_get_sample_fmt_name(inFormat);
            LogFmt(AV_LOG_INFO, "Audio stream #%d frame changed from rate:%d fmt:%s ch:%d to rate:%d fmt:%s ch:%d",
                   FDesireAudioIndex, FResampleSampleRate, oldName ? oldName : "none", FResampleChannels, inRate,
                   newName ? newName : "none", inChannels);
            FreeResampler();
        }
        FResampleChannels = inChannels;
        FResampleSampleRate = inRate;
        FResampleSampleFormat = inFormat;
    }
    int outBps = ff::av_get_bytes_per_sample(FDesireAudioSampleFormat);
    bool passThrough = inChannels == FDesireAudioChannels && inRate == FDesireAudioSampleRate &&
                       inFormat == FDesireAudioSampleFormat;
    // The first frame settles where the block lives, FDecodedAudioBuffer or FResampledAudioBuffer.
    // A block must not be spread over both, as FWaveInfo has a single Buffer pointer.
    if (ATotal == 0) APassThrough = passThrough;
    if (passThrough != APassThrough) {
        // A layout change inside one packet: the block ends here and this
        // frame starts the next one.
        ff::av_frame_move_ref(FHeldAudioFrame, AFrame);
        AHeld = true;
        return true;
    }

    if (passThrough) {
        // For example, 1024 stereo samples of 2 bytes take 1024 * 2 * 2 = 4096 bytes. The product
        // is 64 bits wide so that the INT_MAX test below sees the true sum.
        int64_t bytes = int64_t{AFrame->nb_samples} * inChannels * outBps;
        if (ATotal + bytes > INT_MAX) {
            ReportMsg(AV_LOG_ERROR, "Buffer sizes too large in DecodeAudio");
            return false;
        }
        if (!FDecodedAudioBuffer || FDecodedAudioSize < ATotal + bytes) {
            void* grown = ff::av_fast_realloc(FDecodedAudioBuffer, &FDecodedAudioSize, static_cast<size_t>(ATotal + bytes));
            if (!grown) {
                ReportMsg(AV_LOG_ERROR, "Out of memory in DecodeAudio");
                return false;
            }
            FDecodedAudioBuffer = static_cast<uint8_t*>(grown);
        }
        std::memcpy(FDecodedAudioBuffer + ATotal, AFrame->data[0], static_cast<size_t>(bytes));
        ATotal += static_cast<int>(bytes);
        return true;
    }

    // Built on the first frame that needs converting and kept for later ones, because the
    // resampler carries samples over from one frame to the next. A decoder that gives only a
    // channel count gets the default layout for that count.
    if (!FAudioSwrCtx) {
        AVChannelLayout inLayout{}, outLayout{};
        if (AFrame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            ff::av_channel_layout_default(&inLayout, inChannels);
        else
            ff::av_channel_layout_copy(&inLayout, &AFrame->ch_layout);
        // The input's own layout when it has the desired channel count, else
        // the default layout of that count.
        if (inChannels == FDesireAudioChannels)
            ff::av_channel_layout_copy(&outLayout, &inLayout);
        else
            ff::av_channel_layout_default(&outLayout, FDesireAudioChannels);
        int ret = ff::swr_alloc_set_opts2(&FAudioSwrCtx, &outLayout, FDesireAudioSampleFormat, FDesireAudioSampleRate,
                                          &inLayout, inFormat, inRate, 0, nullptr);
        ff::av_channel_layout_uninit(&inLayout);
        ff::av_channel_layout_uninit(&outLayout);
        if (ret >= 0 && FAudioSwrCtx && ff::swr_init(FAudioSwrCtx) < 0) {
            LogFmt(AV_LOG_FATAL, "swr_init() failed");
            FreeResampler();
        }
        if (ret < 0) FreeResampler();
        if (!FAudioSwrCtx) {
            ReportFmt(AV_LOG_ERROR, "Can not resample %d channels @ %d Hz to %d channels @ %d Hz", inChannels, inRate,
                      FDesireAudioChannels, FDesireAudioSampleRate);
            return false;
        }
        LogFmt(AV_LOG_INFO, "need resample %d channels @ %d Hz to %d channels @ %d Hz", inChannels, inRate,
               FDesireAudioChannels, FDesireAudioSampleRate);
    }
    // The estimate is an upper bound that includes samples still buffered from earlier frames; 16
    // more are added as headroom. With an estimate of 1024 and 2-byte stereo output, (1024 + 16) *
    // 4 = 4160 bytes are reserved behind ATotal.
    int capacity = ff::swr_get_out_samples(FAudioSwrCtx, AFrame->nb_samples);
    if (capacity < 0) capacity = 0;
    capacity += 16;
    int frameBytes = FDesireAudioChannels * outBps;
    if (!EnsureResampled(int64_t{ATotal} + int64_t{capacity} * frameBytes)) return false;
    uint8_t* out = FResampledAudioBuffer + ATotal;
    // Packed output needs just the one pointer in out, while extended_data lists every input
    // plane, even for channel counts beyond the fixed data array.
    int n = ff::swr_convert(FAudioSwrCtx, &out, capacity, const_cast<const uint8_t**>(AFrame->extended_data),
                            AFrame->nb_samples);
    if (n < 0) {
        ReportMsg(AV_LOG_ERROR, ErrorCodeText("Error while converting audio stream #" +
                                                  std::to_string(FDesireAudioIndex), n));
        return false;
    }
    ATotal += n * frameBytes;  // 0 samples is fine: the resampler keeps them for later
    return true;
}

// Appends what the resampler still buffers, by converting with no input. Having no resampler or
// nothing buffered is a success that adds nothing. Used at the end of the input and when a layout
// change closes a resampled block.
bool TFFDecoder::FlushResampler(int& ATotal) {
    if (!FAudioSwrCtx) return true;
    int capacity = ff::swr_get_out_samples(FAudioSwrCtx, 0);
    if (capacity <= 0) return true;
    capacity += 16;
    int frameBytes = FDesireAudioChannels * ff::av_get_bytes_per_sample(FDesireAudioSampleFormat);
    if (!EnsureResampled(int64_t{ATotal} + int64_t{capacity} * frameBytes)) return false;
    uint8_t* out = FResampledAudioBuffer + ATotal;
    int n = ff::swr_convert(FAudioSwrCtx, &out, capacity, nullptr, 0);
    if (n > 0) ATotal += n * frameBytes;
    return true;
}

// Gathers frames until the decoder asks for more input, then publishes them as one block. Each way
// out of the loop by break has total above 0, so a true result means a block with data. Buffer
// points into the decoder's own memory, which a later decode may overwrite or move.
bool TFFDecoder::DecodeAudio(int AStreamIndex) {
    if (ChooseAudioStream(AStreamIndex) < 0) return false;
    if (FEOF && FEOFpkt) {
        ReportMsg(AV_LOG_INFO, "stream eof reached.");
        return false;
    }
    if (!OpenAudioCodec()) return false;
    FLastPTS = AV_NOPTS_VALUE;
    AVStream* st = FFileHandle->streams[FDesireAudioIndex];
    ClearAudio();
    int total = 0;
    bool passThrough = false;
    int64_t firstPTS = AV_NOPTS_VALUE, firstDTS = AV_NOPTS_VALUE, firstOrigPTS = AV_NOPTS_VALUE;
    int framesOfPacket = 0;
    int blockFlags = 0;
    for (;;) {
        // A frame held back by the previous call goes first, before the decoder is asked for more,
        // so the order of the audio is kept. Moving it out empties the holder, so it is used once.
        const bool fromHeld = total == 0 && FHeldAudioFrame->buf[0];
        int ret = 0;
        if (fromHeld)
            ff::av_frame_move_ref(FAudioDecodedFrame, FHeldAudioFrame);
        else
            ret = ff::avcodec_receive_frame(FAudioCodec, FAudioDecodedFrame);
        if (ret >= 0) {
            // Every frame after a packet's first is told of.
            if (!fromHeld && ++framesOfPacket >= 2 && !FAudioDrainSent)
                LogFmt(AV_LOG_WARNING, "Multiple frames in a packet from stream %d", FDesireAudioIndex);
            // The block takes the time stamps of its first frame. If the resampler swallowed that
            // frame whole, total is still 0, but a valid firstPTS is not replaced by a later one.
            if (total == 0 && firstPTS == AV_NOPTS_VALUE) {
                firstPTS = FAudioDecodedFrame->best_effort_timestamp;
                firstDTS = FAudioDecodedFrame->pkt_dts;
                firstOrigPTS = FAudioDecodedFrame->pts;
                blockFlags = FAudioPacketFlags;
            }
            bool held = false;
            bool ok = AppendAudioFrame(FAudioDecodedFrame, total, passThrough, held);
            ff::av_frame_unref(FAudioDecodedFrame);
            if (!ok) return false;
            if (held) break;
            continue;
        }
        if (ret == AVERROR_EOF) {
            // The decoder reports its end again on later calls, so the flag lets the tail out
            // once. With no frame in this block the tail is the block, and passThrough must be
            // false for Buffer to point at the resampler's output.
            if (!FAudioTailFlushed) {
                FAudioTailFlushed = true;
                if (total == 0) passThrough = false;
                if (!passThrough && !FlushResampler(total)) return false;
            }
            if (total > 0) break;
            ReportMsg(AV_LOG_INFO, "stream eof reached.");
            FEOF = FEOFpkt = true;
            return false;
        }
        if (ret != AVERROR(EAGAIN)) {
            LogFmt(AV_LOG_ERROR, "%s",
                   ErrorCodeText("Error while decoding audio stream #" + std::to_string(FDesireAudioIndex), ret).c_str());
            // Frames gathered before the error are still delivered; the call fails only when there
            // are none.
            if (total > 0) break;
            return false;
        }
        // Everything of the last packet is out: a block is complete.
        if (total > 0) break;
        int got = ReadPacket(FDesireAudioIndex, FAudioDrainSent);
        if (got < 0) return false;
        if (got == 0) {
            // A null packet switches the decoder to draining: it gives out its delayed frames and
            // then AVERROR_EOF, which ends the loop above.
            ff::avcodec_send_packet(FAudioCodec, nullptr);
            FAudioDrainSent = true;
            continue;
        }
        framesOfPacket = 0;
        FAudioPacketFlags = FPacket->flags;
        ret = ff::avcodec_send_packet(FAudioCodec, FPacket);
        // A refused packet is only logged. The loop then finds no frame and reads the next packet,
        // so one damaged packet does not stop the stream.
        if (ret < 0 && ret != AVERROR(EAGAIN))
            LogFmt(AV_LOG_ERROR, "%s",
                   ErrorCodeText("Error while decoding audio stream #" + std::to_string(FDesireAudioIndex), ret).c_str());
        ff::av_packet_unref(FPacket);
    }

    LogFmt(AV_LOG_DEBUG, "pkt.st_idx=%d, dts=%lld, pts=%lld, flags=%d, samples data size=%d", FDesireAudioIndex,
           static_cast<long long>(firstDTS), static_cast<long long>(firstOrigPTS), blockFlags, total);
    FWaveInfo.Channels = FDesireAudioChannels;
    FWaveInfo.SampleRate = FDesireAudioSampleRate;
    FWaveInfo.SampleFormat = FDesireAudioSampleFormat;
    FWaveInfo.BytesPerSample = ff::av_get_bytes_per_sample(FDesireAudioSampleFormat);
    FWaveInfo.BytesPerSecond = FWaveInfo.SampleRate * FWaveInfo.Channels * FWaveInfo.BytesPerSample;
    if (firstPTS != AV_NOPTS_VALUE) {
        // PTS counts from the start of the stream, while OriginalPTS keeps the raw stamp. With
        // time base 1/90000, start 9000 and stamp 99000, the PTS is 90000 ticks, or 1000000
        // microseconds.
        if (st->start_time != AV_NOPTS_VALUE) firstPTS -= st->start_time;
        FWaveInfo.PTS = ff::av_rescale_q(firstPTS, st->time_base, kMicroseconds);
        LogFmt(AV_LOG_DEBUG, "decode PTS: %0.3f", FWaveInfo.PTS / 1000000.0);
    } else {
        FWaveInfo.PTS = AV_NOPTS_VALUE;
    }
    FWaveInfo.OriginalDTS = firstDTS;
    FWaveInfo.OriginalPTS = firstOrigPTS;
    FWaveInfo.StreamIndex = FDesireAudioIndex;
    FWaveInfo.Buffer = passThrough ? FDecodedAudioBuffer : FResampledAudioBuffer;
    FWaveInfo.Size = total;
    FWaveInfo.Ready = true;
    // In microseconds. For 176400 bytes of 2-byte stereo at 44100 Hz: 500000 * 176400 / (2 *
    // 44100) = 1000000, one second.
    FWaveInfo.Duration = (1000000 / FWaveInfo.BytesPerSample) * int64_t{total} /
                         (int64_t{FWaveInfo.Channels} * FWaveInfo.SampleRate);
    return true;
}

// Serves the current block piece by piece and decodes a new one only when it is used up;
// AStreamIndex counts only then. One call never joins two blocks, so it may return less than
// ACount. The result is -1 at the end of the input or on an error.
int TFFDecoder::ReadAudio(uint8_t* ABuffer, int ACount, int AStreamIndex) {
    if (FRemainsAudioSize <= 0) {
        if (!DecodeAudio(AStreamIndex)) return -1;
        FRemainsAudioSize = FWaveInfo.Size;
    }
    if (FRemainsAudioSize <= 0) throw EAssertionFailed("empty audio block");
    int count = ACount < FRemainsAudioSize ? ACount : FRemainsAudioSize;
    if (count < 0) count = 0;
    // Without a buffer the call only tells how much could be read and consumes nothing. Otherwise
    // the offset is Size minus the rest: of a 4096-byte block, a read of 3000 leaves 1096, and the
    // next one starts at 4096 - 1096 = 3000.
    if (ABuffer) {
        std::memcpy(ABuffer, FWaveInfo.Buffer + (FWaveInfo.Size - FRemainsAudioSize), static_cast<size_t>(count));
        FRemainsAudioSize -= count;
    }
    return count;
}
