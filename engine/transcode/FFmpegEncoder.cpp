#include "engine/transcode/FFmpegEncoder.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/FFLog.h"
#include "engine/common/FFTexts.h"
#include "engine/transcode/FFmpeg.h"
#include "engine/transcode/FFmpegWriter.h"
#include "engine/transcode/Scheduler.h"
#include "platform/rtl/Threads.h"

namespace {

// Pictures queued ahead of an encoder: enough to keep it busy while the
// video path makes the next one, few enough that memory stays flat.
constexpr size_t kQueuedFrames = 4;
// Audio frames are small (a few thousand samples) and each takes the
// encoder little time: more of them are queued, so that the hand-over is
// not paid frame by frame.
constexpr size_t kQueuedAudioFrames = 64;

struct TFrameFree {
    void operator()(AVFrame* F) const { ff::av_frame_free(&F); }
};
using TFrameRef = std::unique_ptr<AVFrame, TFrameFree>;

// One encoder in its own thread; a null frame in the queue drains it.
struct TEncoderWorker {
    explicit TEncoderWorker(bool AAudio) : Audio(AAudio), Frames(AAudio ? kQueuedAudioFrames : kQueuedFrames) {}
    const bool Audio;
    TOutputStream* Ost = nullptr;
    TStageQueue<TFrameRef> Frames;
    TStageThread Thread;
};

}  // namespace

struct TEncoderStageState {
    // Guards the list: a stop reaches the queues from another thread.
    std::mutex Lock;
    std::vector<std::unique_ptr<TEncoderWorker>> Workers;
};

TEncoderStageState* TStageStateOps<TEncoderStageState>::New()
{
    return new TEncoderStageState;
}

void TStageStateOps<TEncoderStageState>::Free(TEncoderStageState* AState)
{
    if (AState)
        for (auto& w : AState->Workers)
            w->Frames.Abort();
    delete AState;  // the workers' destructors wait for their threads
}

namespace {

// Whether a stopped task's video encoder can give the pictures it still
// holds before ADeadline, at the pace it kept of late. A slow encoder holds
// many (x264's look-ahead, libvpx's lag of 25 pictures, which libvpx
// encodes in one call that nothing interrupts): its drain is left out, and
// the stopped file ends at the last picture it gave.
int64_t HeldPictures(const TOutputStream& AOst)
{
    return std::max<int64_t>(0, AOst.frames_sent - AOst.packets_received);
}

bool DrainFits(const TOutputStream& AOst, int64_t ADeadline)
{
    return ff::av_gettime_relative() + HeldPictures(AOst) * AOst.frame_encode_time <= ADeadline;
}

void TellLeftOut(TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    GetFFLogger()->Log(&Self, llInfo, "Stopped: %d pictures held by the encoder of output stream #%d:%d are left out",
                       int(HeldPictures(AOst)), AOst.file_index, AOst.index);
}

void EncodeInline(TCustomFFmpeg& Self, TOutputStream& AOst, const AVFrame* AFrame)
{
    AVCodecContext* enc = AOst.enc_ctx;
    const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
    // Sound encoders hold a frame or two and give them at once: their drain
    // is whole, after a stop too, so that the sound reaches the pictures.
    const int64_t deadline = AFrame || !video ? 0 : Self.StopFlushDeadline();
    if (deadline > 0 && !DrainFits(AOst, deadline)) {
        TellLeftOut(Self, AOst);
        return;
    }
    const int64_t start = AFrame ? ff::av_gettime_relative() : 0;
    int r = ff::avcodec_send_frame(enc, AFrame);
    if (r < 0 && r != AVERROR_EOF)
        Self.Fatal(ErrorCodeText(video ? "Video encoding failed" : "Audio encoding failed", r));
    if (AFrame)
        ++AOst.frames_sent;
    TPacketHolder holder(ff::av_packet_alloc());
    AVPacket* pkt = holder.P;
    if (!pkt)
        Self.Fatal("Out of memory while encoding");
    while ((r = ff::avcodec_receive_packet(enc, pkt)) >= 0) {
        ++AOst.packets_received;
        if (deadline > 0 && ff::av_gettime_relative() > deadline) {
            // The drain took longer than its pace promised: what the encoder
            // still holds is left out, the file closes with what it has.
            ff::av_packet_unref(pkt);
            --AOst.packets_received;
            TellLeftOut(Self, AOst);
            return;
        }
        ff::av_packet_rescale_ts(pkt, enc->time_base, AOst.st->time_base);
        if (Self.JoinMode() && pkt->dts != AV_NOPTS_VALUE) {
            // A joined part's new audio encoder starts with its priming (a
            // frame ahead of its first samples) where the last part's audio
            // ended: it is left out, so the audio keeps its length and stays
            // with the video. Other new encoders may start their decoding
            // times at or below where the last one ended.
            if (enc->codec_type == AVMEDIA_TYPE_AUDIO && AOst.last_dts != AV_NOPTS_VALUE &&
                pkt->pts != AV_NOPTS_VALUE && pkt->pts <= AOst.last_dts) {
                ff::av_packet_unref(pkt);
                continue;
            }
            KeepDtsRising(AOst, pkt);
        }
        write_encoded_packet(Self, AOst, pkt);
        ff::av_packet_unref(pkt);
    }
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF)
        Self.Fatal(ErrorCodeText("Encoding failed", r));
    if (AFrame) {
        // Smoothed over the last few frames: the pace of the encoder as it
        // stands (a pipelined encoder's calls take its throughput's time).
        const int64_t took = ff::av_gettime_relative() - start;
        AOst.frame_encode_time = AOst.frame_encode_time ? (AOst.frame_encode_time * 7 + took) / 8 : took;
    }
}

void RunWorker(TCustomFFmpeg& Self, TEncoderWorker& W)
{
    TFrameRef f;
    while (W.Frames.Pop(f)) {
        EncodeInline(Self, *W.Ost, f.get());
        if (!f)
            return;  // drained
        f.reset();
    }
}

TEncoderWorker* WorkerOf(TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    for (auto& w : Self.EncoderStage().Workers)
        if (w->Ost == &AOst)
            return w.get();
    return nullptr;
}

// The worker's failure becomes the task's: its text (logged in the worker
// already) is kept as LastErrMsg and raised in the task's thread.
[[noreturn]] void RaiseWorkerFailure(TCustomFFmpeg& Self, TEncoderWorker& W)
{
    W.Frames.Abort();
    W.Thread.Join();
    std::string text = W.Thread.FailureText();
    if (text.empty())
        text = W.Ost->enc_ctx->codec_type == AVMEDIA_TYPE_AUDIO ? "Audio encoding failed" : "Video encoding failed";
    Self.SetLastErrMsg(text);
    throw FFmpegException(text);
}

}  // namespace

void start_encoder_threads(TCustomFFmpeg& Self)
{
    // A task run inline in the main thread keeps its encoders inline too:
    // an encoder thread's log lines wait for the main thread, which would be
    // waiting for the encoder.
    if (Self.JoinMode() || Self.Fvstats_filename || IsMainThread())
        return;
    TEncoderStageState& stage = Self.EncoderStage();
    // A task stopped already encodes nothing more: no thread for it.
    std::lock_guard<std::mutex> l(stage.Lock);
    if (Self.Broken())
        return;
    // Video encoders first: when the budget runs short, they are where the
    // time goes.
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        for (TOutputStream& o : Self.output_streams) {
            if (!o.encoding_needed || o.join_copy || !o.enc_ctx || o.enc_ctx->codec_type != type)
                continue;
            auto w = std::make_unique<TEncoderWorker>(type == AVMEDIA_TYPE_AUDIO);
            w->Ost = &o;
            TEncoderWorker* p = w.get();
            // No thread to spare: this encoder stays inline.
            if (!p->Thread.Start([&Self, p] { RunWorker(Self, *p); }, [p] { p->Frames.Abort(); }))
                continue;
            stage.Workers.push_back(std::move(w));
        }
    }
}

void encode_and_write(TCustomFFmpeg& Self, TOutputStream& AOst, const AVFrame* AFrame)
{
    TEncoderWorker* w = WorkerOf(Self, AOst);
    if (!w || !w->Thread.Running()) {
        EncodeInline(Self, AOst, AFrame);
        return;
    }
    TFrameRef f;
    if (AFrame) {
        f.reset(ff::av_frame_alloc());
        if (!f || ff::av_frame_ref(f.get(), AFrame) < 0)
            Self.Fatal("Out of memory while encoding");
    }
    if (!AFrame && !w->Audio && Self.StopFlushDeadline() > 0) {
        // The drain of a stopped task: the pictures queued ahead (dropped
        // by the stop already, unless it is still on its way) are left out,
        // the one being encoded is finished, and the encoder gives what it
        // holds only when that fits the stop's time.
        w->Frames.Abort();
        w->Thread.Join();
        if (!w->Thread.FailureText().empty())
            RaiseWorkerFailure(Self, *w);
        EncodeInline(Self, AOst, nullptr);
        return;
    }
    if (!w->Frames.Push(f)) {
        // A stop let the picture go: it is not encoded.
        if (Self.Broken() && w->Thread.FailureText().empty())
            return;
        RaiseWorkerFailure(Self, *w);
    }
    if (!AFrame) {
        // Drained: the encoder gave all it held once its thread ended.
        w->Frames.Close();
        w->Thread.Join();
        if (!w->Thread.FailureText().empty())
            RaiseWorkerFailure(Self, *w);
    }
}

bool encoder_runs_apart(TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    const TEncoderWorker* w = WorkerOf(Self, AOst);
    return w && w->Thread.Running();
}

void stop_encoder_threads(TCustomFFmpeg& Self)
{
    TEncoderStageState& stage = Self.EncoderStage();
    std::vector<std::unique_ptr<TEncoderWorker>> workers;
    {
        std::lock_guard<std::mutex> l(stage.Lock);
        workers.swap(stage.Workers);
    }
    for (auto& w : workers)
        w->Frames.Abort();
    for (auto& w : workers)
        w->Thread.Join();
}

void TCustomFFmpeg::DropQueuedPictures()
{
    // The video path waiting for room in a full queue goes on at once, and
    // the encoder ends with the picture it is encoding: a stop does not wait
    // for the pictures queued ahead of a slow encoder.
    TEncoderStageState& stage = EncoderStage();
    std::lock_guard<std::mutex> l(stage.Lock);
    for (auto& w : stage.Workers)
        if (!w->Audio)
            w->Frames.Abort();
}
