#include "engine/transcode/FFmpegEncoder.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFLog.h"
#include "engine/common/FreedMemory.h"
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
// How long the process's end waits for encoders a stop left to end their
// drain alone (a longer one ends with the process).
constexpr int64_t kLeftWorkersExitWait = 500000;
// What a left worker still calls once its encoder's call returns.
constexpr TLibraries kLeftWorkerLibraries{avCodec, avUtil};

struct TFrameFree {
    void operator()(AVFrame* F) const { ff::av_frame_free(&F); }
};
using TFrameRef = std::unique_ptr<AVFrame, TFrameFree>;

// One encoder in its own thread; a null frame in the queue drains it.
//
// A call of the encoder may outlast a stop's time (libvpx encodes all it
// holds in the first call of its drain): the task then leaves the worker to
// end that call on its own. So the worker holds Hold whenever it touches the
// task (its stream, its writer, its log) and lets go of it only while the
// encoder works; once Left, it touches nothing of the task again and drops
// what the encoder gives.
struct TEncoderWorker {
    explicit TEncoderWorker(bool AAudio) : Frames(AAudio ? kQueuedAudioFrames : kQueuedFrames) {}
    TOutputStream* Ost = nullptr;
    TStageQueue<TFrameRef> Frames;
    std::mutex Hold;
    std::condition_variable Ended;
    bool Done = false;  // the worker's body has ended (under Hold)
    bool Left = false;  // the task went on without it (under Hold)
    // A left worker's encoder: the task still reads its settings until its
    // clean-up, so whichever of the two ends last frees it.
    AVCodecContext* Enc = nullptr;
    bool TaskReleased = false;
    bool HoldsLibraries = false;  // a left worker keeps what it calls loaded
    // An encoder opened apart: the options it opens with (the worker's own
    // copy, handed back with what the encoder left of them) and the result.
    AVDictionary* OpenOptions = nullptr;
    int OpenResult = 0;
    std::string OpenError;  // the library's reason, logged in the worker's thread
    TStageThread Thread;  // last: its destructor waits for the thread first
};

// Workers a stopped task left, until their encoder's call returns. Never
// destroyed: one may still run while the process ends.
struct TLeftWorkers {
    std::mutex Lock;
    std::vector<std::unique_ptr<TEncoderWorker>> List;
};

TLeftWorkers& LeftWorkers()
{
    static auto* left = new TLeftWorkers;
    return *left;
}

bool WorkerDone(TEncoderWorker& W)
{
    std::lock_guard<std::mutex> l(W.Hold);
    return W.Done;
}

void FreeEncoder(AVCodecContext*& AEnc)
{
    if (AEnc)
        ff::av_freep(&AEnc->stats_in);
    ff::avcodec_free_context(&AEnc);
}

// Joins and frees the left workers that have ended (under the list's lock).
// An encoder its task has not released yet stays the task's to free.
void ReapLeftWorkers(TLeftWorkers& ALeft)
{
    auto& list = ALeft.List;
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::unique_ptr<TEncoderWorker>& W) {
                   return WorkerDone(*W);  // the destructor joins the ended thread
               }),
               list.end());
}

void WaitForLeftWorkersAtExit()
{
    wait_for_left_encoders(kLeftWorkersExitWait);
}

// A task's worker at the task's end: its thread is joined, or, when the
// task left it, the worker is kept until its call returns.
void EndWorker(std::unique_ptr<TEncoderWorker> W)
{
    W->Frames.Abort();
    {
        std::lock_guard<std::mutex> l(W->Hold);
        if (!W->Left || W->Done)
            return;  // the destructor waits for the thread
    }
    TLeftWorkers& left = LeftWorkers();
    std::lock_guard<std::mutex> l(left.Lock);
    ReapLeftWorkers(left);
    left.List.push_back(std::move(W));
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(&WaitForLeftWorkersAtExit); });
}

}  // namespace

struct TEncoderStageState {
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
            EndWorker(std::move(w));
    delete AState;
}

namespace {

void ReleaseLeftEncoder(AVCodecContext*& AEnc)
{
    TLeftWorkers& left = LeftWorkers();
    std::lock_guard<std::mutex> l(left.Lock);
    for (auto& w : left.List) {
        std::lock_guard<std::mutex> hold(w->Hold);
        if (w->Enc != AEnc)
            continue;
        if (w->Done) {
            FreeEncoder(w->Enc);
        } else {
            w->TaskReleased = true;  // the worker frees it once its call returns
        }
        AEnc = nullptr;
        return;
    }
    FreeEncoder(AEnc);  // its worker has ended and gone
}

}  // namespace

void free_stream_encoder(TOutputStream& AOst)
{
    if (AOst.enc_ctx_left)
        ReleaseLeftEncoder(AOst.enc_ctx);
    else
        FreeEncoder(AOst.enc_ctx);
    AOst.enc_ctx_left = false;
}

bool wait_for_left_encoders(int64_t AMaxMicroseconds)
{
    // The libraries may be unbound by now (the process's end): the clock
    // is the system's.
    TLeftWorkers& left = LeftWorkers();
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(AMaxMicroseconds);
    for (;;) {
        {
            std::lock_guard<std::mutex> l(left.Lock);
            ReapLeftWorkers(left);
            if (left.List.empty())
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

namespace {

// A worker's hold on its task while it encodes (null: encoding inline, in
// the task's own thread).
struct TTaskHold {
    TEncoderWorker& W;
    std::unique_lock<std::mutex>& Lock;
};

// One call of the encoder itself, the task's hold let go meanwhile; false
// when the task left the worker during the call (the worker must then
// return without touching the task).
template <typename TCall>
bool CallEncoder(TTaskHold* AHold, int& AResult, TCall ACall)
{
    if (!AHold) {
        AResult = ACall();
        return true;
    }
    AHold->Lock.unlock();
    AResult = ACall();
    AHold->Lock.lock();
    return !AHold->W.Left;
}

// After a stop a video encoder goes on only until the stop's deadline, at
// the pace it kept of late: a picture it could not finish by then is left
// out, and so is what it still holds. That holds before its first picture
// too: a file whose pictures could not start in time is not kept (the end
// of the task says so). Sound encoders hold a frame or two and are fast:
// they go on to the end, so that the sound reaches the pictures.
int64_t HeldPictures(const TOutputStream& AOst)
{
    return std::max<int64_t>(0, AOst.frames_sent - AOst.packets_received);
}

// libvpx gives all the pictures it holds (its lag, 25 by default) in the
// first call of its drain, which nothing interrupts: its drain is whole or
// left out. Other encoders give one picture a call.
bool GivesHeldPicturesAtOnce(const TOutputStream& AOst)
{
    return AOst.enc && std::strncmp(AOst.enc->name, "libvpx", 6) == 0;
}

// Pixels a second an encoder at its own default speed is reckoned to encode
// on a busy core before it has shown its pace: a 1080p picture takes half a
// second. A drain that gives every held picture at once cannot be cut once
// it has begun, so its guess errs further on the slow side (libvpx beside
// two other encodes on two cores made about 3 million a second).
constexpr int64_t kSlowPixelsPerSecond = 4000000;
constexpr int64_t kSlowPixelsPerSecondUncut = 2000000;

// The time one picture takes the encoder before it has shown its pace,
// reckoned from the pictures' size at a slow pace (the size is set before
// the first picture: any thread may read it).
int64_t GuessedPicturePace(const TOutputStream& AOst)
{
    const int64_t rate = GivesHeldPicturesAtOnce(AOst) ? kSlowPixelsPerSecondUncut : kSlowPixelsPerSecond;
    return int64_t(AOst.enc_ctx->width) * AOst.enc_ctx->height * AV_TIME_BASE / rate;
}

// The time one picture takes the encoder. Measured only once the encoder
// gives packets: until then a call may just store the picture (libvpx, x264
// and x265 fill their look-ahead first), and the first picture asked of a
// drain may take the whole look-ahead's work (x265's frame threads). Until
// it is measured, it is guessed.
int64_t PicturePace(const TOutputStream& AOst)
{
    if (AOst.frame_encode_time > 0 || !AOst.enc_ctx)
        return AOst.frame_encode_time;
    return GuessedPicturePace(AOst);
}

bool FitsBeforeStopDeadline(const TOutputStream& AOst, int64_t ADeadline, int64_t APictures)
{
    return ff::av_gettime_relative() + APictures * PicturePace(AOst) <= ADeadline;
}

// Such a drain may run this much past the stop's deadline: left out whole,
// it would take the last second of pictures of an ordinary stream (or all
// the pictures of a source that ended before the stop); one that would take
// longer still (large pictures, slow settings) is left out. So may the
// pictures of a stream that had given none when the stop came: without
// them its file is not kept (x264's frame threads hold a picture each, so
// a short recording of the screen has none written when it is stopped).
// With the deadline itself, a stop still ends within its two seconds.
constexpr int64_t kWholeDrainAllowance = 1000000;

// The pictures left out are the latest handed over: the writer leaves out
// the sound under them too.
void TellLeftOut(TCustomFFmpeg& Self, const TOutputStream& AOst, int64_t AHeld)
{
    const int64_t count = AOst.frames_left_out + AHeld;
    if (count <= 0)
        return;
    GetFFLogger()->Log(&Self, llInfo, "Stopped: %d pictures of output stream #%d:%d are left out", int(count),
                       AOst.file_index, AOst.index);
    note_pictures_left_out(Self, AOst.file_index);
}

// The stop's deadline as it stands (0: no stop, or a sound encoder). Read
// afresh wherever an encoder may be at work for long: a stop may come
// while a drain runs.
int64_t StopDeadlineFor(const TCustomFFmpeg& Self, const AVCodecContext* AEnc)
{
    return AEnc->codec_type == AVMEDIA_TYPE_VIDEO ? Self.StopFlushDeadline() : 0;
}

// The time a stopped stream's pictures have: the stop's deadline, and the
// allowance for one that had given no picture when the stop came (0: no
// stop, or sound). Whether it had is seen the first time its encoder
// meets the stop.
int64_t PicturesDeadline(const TCustomFFmpeg& Self, TOutputStream& AOst)
{
    const int64_t deadline = StopDeadlineFor(Self, AOst.enc_ctx);
    if (deadline > 0 && !std::exchange(AOst.stop_met, true))
        AOst.no_picture_at_stop = AOst.packets_received == 0;
    return deadline > 0 && AOst.no_picture_at_stop ? deadline + kWholeDrainAllowance : deadline;
}

// The encoder's pace, smoothed over the last few pictures (a pipelined
// encoder's calls take its throughput's time). At least a microsecond: 0
// stands for a pace not yet shown, which is guessed.
void NotePicturePace(TOutputStream& AOst, int64_t ATook)
{
    const int64_t pace = AOst.frame_encode_time ? (AOst.frame_encode_time * 7 + ATook) / 8 : ATook;
    AOst.frame_encode_time = std::max<int64_t>(1, pace);
}

// Whether a stopped drain leaves the rest out rather than ask the encoder
// for its next picture, which could not come by its deadline at the
// encoder's pace. A stream that had given no picture when the stop came,
// and has given none since, has shown no pace, and its file hangs on the
// pictures its encoder holds: in the encoder's own thread, which the task
// leaves once that deadline has passed, they are asked for while any time
// is left (a guess at the pace of a 1080p picture took more than the time
// left, and x264's frame threads had them all encoded). Pictures still to
// be handed over keep the guess: more of them only make the drain longer.
bool DrainOutOfTime(const TCustomFFmpeg& Self, TOutputStream& AOst, bool AApart)
{
    const int64_t deadline = PicturesDeadline(Self, AOst);
    if (deadline <= 0 || GivesHeldPicturesAtOnce(AOst))
        return false;
    if (AApart && AOst.no_picture_at_stop && AOst.packets_received == 0)
        return ff::av_gettime_relative() >= deadline;
    return !FitsBeforeStopDeadline(AOst, deadline, 1);
}

// Why libx264 could not write its first pass's statistics (it says only
// that it could not, and its encoder fails as an external library's): the
// files grew to the size the process may write, or their disk is full; 0
// when neither shows.
int StatsWriteCause(const std::string& ABase)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        for (const char* tail : {".temp", ".mbtree.temp", "", ".mbtree"}) {
            struct stat st {};
            if (::stat((ABase + tail).c_str(), &st) == 0 && rlim_t(st.st_size) >= limit.rlim_cur)
                return EFBIG;
        }
    const size_t slash = ABase.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : ABase.substr(0, slash);
    struct statvfs disk {};
    // Less than a megabyte left is a full disk for a statistics file that
    // grows by a few hundred bytes a picture.
    if (::statvfs(folder.c_str(), &disk) == 0 && uint64_t(disk.f_bavail) * disk.f_frsize < (1u << 20))
        return ENOSPC;
    return 0;
}

// The end of a run whose encoder failed: a first pass of libx264 that could
// not write its statistics names that file and the system's reason, as the
// other encoders' logs are told; else APrefix and the code's text.
std::string EncoderFailureText(const TOutputStream& AOst, const char* APrefix, int ACode)
{
    const std::string said = TakeLastLibraryError();
    if (!AOst.x264_stats.empty() && ACode == AVERROR_EXTERNAL) {
        const int cause = StatsWriteCause(AOst.x264_stats);
        if (cause != 0 || said.find("stats file could not be written") != std::string::npos)
            return "Cannot write log file " + AOst.x264_stats + " for pass-1 encoding: " +
                   ErrorCodeMessage(cause != 0 ? AVERROR(cause) : ACode);
    }
    return ErrorCodeText(APrefix, ACode);
}

void EncodeInline(TCustomFFmpeg& Self, TOutputStream& AOst, const AVFrame* AFrame, TTaskHold* AHold = nullptr)
{
    AVCodecContext* enc = AOst.enc_ctx;
    const bool video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
    if (const int64_t deadline = StopDeadlineFor(Self, enc); deadline > 0) {
        if (AFrame && !FitsBeforeStopDeadline(AOst, PicturesDeadline(Self, AOst), 1)) {
            ++AOst.frames_left_out;
            Self.NoteStopCut();
            return;
        }
        if (!AFrame && GivesHeldPicturesAtOnce(AOst) &&
            !FitsBeforeStopDeadline(AOst, deadline + kWholeDrainAllowance, HeldPictures(AOst))) {
            TellLeftOut(Self, AOst, HeldPictures(AOst));
            return;
        }
    }
    const int64_t start = AFrame ? ff::av_gettime_relative() : 0;
    const bool giving = AOst.packets_received > 0;
    int r = 0;
    if (!CallEncoder(AHold, r, [&] { return ff::avcodec_send_frame(enc, AFrame); }))
        return;
    // An encoder that refuses what it is given is no fault of the program;
    // one that runs out of memory is.
    if (r < 0 && r != AVERROR_EOF) {
        const std::string why = EncoderFailureText(AOst, video ? "Video encoding failed" : "Audio encoding failed", r);
        Self.Fatal(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal, why);
    }
    if (AFrame)
        ++AOst.frames_sent;
    TPacketHolder holder(ff::av_packet_alloc());
    AVPacket* pkt = holder.P;
    if (!pkt)
        Self.Fatal(TFailureKind::Fault, "Out of memory while encoding");
    for (;;) {
        // A stopped task's drain that has run out of time: what the encoder
        // still holds is left out, the file closes with what it has (a
        // drain that gave every picture at once has paid for them).
        if (!AFrame && DrainOutOfTime(Self, AOst, AHold != nullptr)) {
            TellLeftOut(Self, AOst, HeldPictures(AOst));
            return;
        }
        const int64_t asked = ff::av_gettime_relative();
        const int64_t held = HeldPictures(AOst);
        if (!CallEncoder(AHold, r, [&] { return ff::avcodec_receive_packet(enc, pkt); }))
            return;
        if (r < 0)
            break;
        // A stopped drain learns the encoder's pace from the pictures it
        // gives, one a call: one that had given none before has shown none.
        // Its first call waits for the work in flight on every picture it
        // held (x264's frame threads encode them side by side, and give the
        // rest at once): that time is shared among them, not one picture's.
        if (!AFrame && !GivesHeldPicturesAtOnce(AOst) && StopDeadlineFor(Self, enc) > 0) {
            const int64_t took = ff::av_gettime_relative() - asked;
            NotePicturePace(AOst, std::exchange(AOst.drain_paced, true) ? took : took / std::max<int64_t>(1, held));
        }
        ++AOst.packets_received;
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
    if (r != AVERROR(EAGAIN) && r != AVERROR_EOF) {
        Self.Fatal(r == AVERROR(ENOMEM) ? TFailureKind::Fault : TFailureKind::Refusal,
                   EncoderFailureText(AOst, "Encoding failed", r));
    }
    if (AFrame && giving) {
        NotePicturePace(AOst, ff::av_gettime_relative() - start);
    } else if (!AFrame && StopDeadlineFor(Self, enc) > 0 && AOst.frames_left_out > 0) {
        TellLeftOut(Self, AOst, 0);
    }
}

void RunWorker(TCustomFFmpeg& Self, TEncoderWorker& W)
{
    std::unique_lock<std::mutex> lock(W.Hold);
    TTaskHold hold{W, lock};
    TFrameRef f;
    for (;;) {
        lock.unlock();
        const bool got = W.Frames.Pop(f);
        lock.lock();
        if (!got || W.Left)
            return;
        EncodeInline(Self, *W.Ost, f.get(), &hold);
        if (!f || W.Left)
            return;  // drained, or left
        f.reset();
    }
}

// The worker's body has ended, however: a left worker frees its encoder,
// and the task waiting for the drain learns of it.
void EndOfWorker(TEncoderWorker& W)
{
    bool release = false;
    bool freed = false;
    {
        std::lock_guard<std::mutex> l(W.Hold);
        W.Done = true;
        if (W.Left) {
            if (W.TaskReleased) {
                FreeEncoder(W.Enc);
                freed = true;
            }
            release = W.HoldsLibraries;
        }
        W.Ended.notify_all();
    }
    if (release)
        FFLoader().Unload(kLeftWorkerLibraries);
    // Its run has ended before it: what the encoder held goes back now,
    // unless a later run works (its end gives it back).
    if (freed)
        ReturnFreedMemoryBetweenRuns();
}

// Starts W's thread with ABody (outside the stage budget: AInPlaceOfTask);
// its end is told however the body ends.
template <typename TBody>
bool StartWorkerBody(TEncoderWorker& W, bool AInPlaceOfTask, TBody ABody)
{
    TEncoderWorker* p = &W;
    auto body = [p, ABody] {
        struct TEnd {
            TEncoderWorker& W;
            ~TEnd() { EndOfWorker(W); }
        } end{*p};
        ABody();
    };
    auto onFailure = [p] { p->Frames.Abort(); };
    return AInPlaceOfTask ? p->Thread.StartInPlaceOfTask(body, onFailure) : p->Thread.Start(body, onFailure);
}

bool StartWorker(TCustomFFmpeg& Self, TEncoderWorker& W, bool AInPlaceOfTask)
{
    return StartWorkerBody(W, AInPlaceOfTask, [&Self, p = &W] { RunWorker(Self, *p); });
}

// Waits (under W's hold) until the worker's body has ended (true) or
// ALeave says the task goes on without it. The task then leaves the worker
// to end its call alone with AEnc: whichever of the two ends last frees it.
template <typename TLeave>
bool AwaitWorker(TEncoderWorker& W, std::unique_lock<std::mutex>& ALock, AVCodecContext* AEnc, TLeave ALeave)
{
    for (;;) {
        if (W.Done)
            return true;
        if (ALeave())
            break;
        // A stop may come meanwhile: it is looked at again.
        W.Ended.wait_for(ALock, std::chrono::milliseconds(10));
    }
    W.Left = true;
    // The task's component may unload the libraries while the call still
    // runs.
    W.HoldsLibraries = FFLoader().Load(kLeftWorkerLibraries);
    W.Enc = AEnc;
    return false;
}

// Waits for a worker's drain to end. A stopped task waits until the stop's
// deadline and the drain's allowance: then it leaves the worker to end its
// call alone, and what the encoder held and had queued is left out (false).
bool AwaitDrain(TCustomFFmpeg& Self, TEncoderWorker& W)
{
    int64_t leftOut = 0;
    {
        std::unique_lock<std::mutex> l(W.Hold);
        if (AwaitWorker(W, l, W.Ost->enc_ctx, [&] {
                const int64_t deadline = StopDeadlineFor(Self, W.Ost->enc_ctx);
                return deadline > 0 && ff::av_gettime_relative() >= deadline + kWholeDrainAllowance;
            }))
            return true;
        W.Ost->enc_ctx_left = true;
        leftOut = HeldPictures(*W.Ost) + int64_t(W.Frames.Size());
        W.Frames.Abort();
    }
    GetFFLogger()->Log(&Self, llInfo,
                       "Stopped while the encoder of output stream #%d:%d was draining: it is left to end alone",
                       W.Ost->file_index, W.Ost->index);
    TellLeftOut(Self, *W.Ost, leftOut);
    Self.NoteStopCut();
    return false;
}

// Encoders of a task run in the main thread stay inline (an encoder
// thread's log lines wait for the main thread, which would be waiting for
// the encoder).
bool DrainsMayRunApart(TCustomFFmpeg&)
{
    return !IsMainThread();
}

// Encoders of joined outputs and of a task with -vstats stay inline while
// they encode (their packets read state the video path changes as it goes);
// their drains, which the task waits for, may run apart.
bool EncodersMayRunApart(TCustomFFmpeg& Self)
{
    return !Self.JoinMode() && !Self.Fvstats_filename && DrainsMayRunApart(Self);
}

// A worker whose drain ended, or that a stop left, serves its stream no
// more: a joined stream's next encoder starts inline.
void DropWorker(TCustomFFmpeg& Self, TEncoderWorker* AWorker)
{
    auto& workers = Self.EncoderStage().Workers;
    for (auto it = workers.begin(); it != workers.end(); ++it) {
        if (it->get() == AWorker) {
            std::unique_ptr<TEncoderWorker> w = std::move(*it);
            workers.erase(it);
            EndWorker(std::move(w));
            return;
        }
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
    const TFailureKind kind = W.Thread.FailureKind();
    Self.SetLastErr(kind, text);
    if (kind == TFailureKind::Refusal)
        throw FFmpegRefusal(text);
    throw FFmpegException(text);
}

}  // namespace

int64_t handover_deadline(TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    const int64_t deadline = Self.StopFlushDeadline();
    if (deadline <= 0 || !AOst.enc_ctx || AOst.frame_number > 0 ||
        written_picture_end(Self, AOst.file_index) != AV_NOPTS_VALUE)
        return deadline;
    return std::max(deadline, deadline + kWholeDrainAllowance - GuessedPicturePace(AOst));
}

void start_encoder_threads(TCustomFFmpeg& Self)
{
    if (!EncodersMayRunApart(Self))
        return;
    TEncoderStageState& stage = Self.EncoderStage();
    // Video encoders first: when the budget runs short, they are where the
    // time goes.
    for (const AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        for (TOutputStream& o : Self.output_streams) {
            if (!o.encoding_needed || o.join_copy || !o.enc_ctx || o.enc_ctx->codec_type != type)
                continue;
            auto w = std::make_unique<TEncoderWorker>(type == AVMEDIA_TYPE_AUDIO);
            w->Ost = &o;
            // No thread to spare: this encoder stays inline.
            if (!StartWorker(Self, *w, false))
                continue;
            stage.Workers.push_back(std::move(w));
        }
    }
}

void encode_and_write(TCustomFFmpeg& Self, TOutputStream& AOst, const AVFrame* AFrame)
{
    if (AFrame && AFrame->pts != AV_NOPTS_VALUE && AOst.enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO) {
        // One tick of the encoder's time base, as the writer counts a
        // picture packet without a duration.
        const AVRational tb = AOst.enc_ctx->time_base;
        note_picture_given(Self, AOst, ff::av_rescale_q(AFrame->pts, tb, AVRational{1, AV_TIME_BASE}),
                           ff::av_rescale_q(AFrame->pts + 1, tb, AVRational{1, AV_TIME_BASE}));
    }
    TEncoderWorker* w = WorkerOf(Self, AOst);
    if (!w && !AFrame && AOst.enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO && DrainsMayRunApart(Self)) {
        // An inline video encoder drains in a thread of its own all the
        // same, while the task waits: a stop can then leave it.
        auto apart = std::make_unique<TEncoderWorker>(false);
        apart->Ost = &AOst;
        if (StartWorker(Self, *apart, true)) {
            w = apart.get();
            Self.EncoderStage().Workers.push_back(std::move(apart));
        }
    }
    if (!w || !w->Thread.Running()) {
        EncodeInline(Self, AOst, AFrame);
        return;
    }
    TFrameRef f;
    if (AFrame) {
        f.reset(ff::av_frame_alloc());
        if (!f || ff::av_frame_ref(f.get(), AFrame) < 0)
            Self.Fatal(TFailureKind::Fault, "Out of memory while encoding");
    }
    if (!(AFrame ? w->Frames.Push(f) : w->Frames.PushLast(f)))
        RaiseWorkerFailure(Self, *w);
    if (!AFrame) {
        // Drained: the encoder gave all it held once its thread ended (or a
        // stop left it to end alone).
        if (AwaitDrain(Self, *w)) {
            w->Thread.Join();
            if (!w->Thread.FailureText().empty())
                RaiseWorkerFailure(Self, *w);
        }
        DropWorker(Self, w);
    }
}

int open_encoder(TCustomFFmpeg& Self, TOutputStream& AOst, AVCodecContext* AEnc, AVDictionary** AOptions,
                 bool ATaskKeeps)
{
    // Sound encoders open in no time; so does anything in a task run in the
    // main thread, which stays inline.
    if (AEnc->codec_type != AVMEDIA_TYPE_VIDEO || !DrainsMayRunApart(Self))
        return ff::avcodec_open2(AEnc, AOst.enc, AOptions);
    auto w = std::make_unique<TEncoderWorker>(false);
    w->Ost = &AOst;
    if (ff::av_dict_copy(&w->OpenOptions, *AOptions, 0) < 0) {
        ff::av_dict_free(&w->OpenOptions);
        return AVERROR(ENOMEM);
    }
    TEncoderWorker* p = w.get();
    const AVCodec* codec = AOst.enc;
    auto body = [p, AEnc, codec] {
        AVDictionary* options = nullptr;
        {
            std::lock_guard<std::mutex> l(p->Hold);
            options = std::exchange(p->OpenOptions, nullptr);
        }
        TakeLastLibraryError();
        const int r = ff::avcodec_open2(AEnc, codec, &options);
        std::string reason = TakeLastLibraryError();
        std::lock_guard<std::mutex> l(p->Hold);
        if (p->Left) {
            ff::av_dict_free(&options);  // nothing of the task is touched again
            return;
        }
        p->OpenResult = r;
        p->OpenError = std::move(reason);
        p->OpenOptions = options;
    };
    if (!StartWorkerBody(*w, true, body)) {
        ff::av_dict_free(&w->OpenOptions);
        return ff::avcodec_open2(AEnc, AOst.enc, AOptions);
    }
    {
        std::unique_lock<std::mutex> l(w->Hold);
        // Nothing is written after a stop: the task does not wait for the
        // open (libvpx's VP9 at 1080p beside other encodes takes over a
        // second).
        if (!AwaitWorker(*w, l, AEnc, [&] { return Self.Broken(); })) {
            if (ATaskKeeps)
                AOst.enc_ctx_left = true;
            else
                w->TaskReleased = true;
        }
    }
    if (w->Left) {
        GetFFLogger()->Log(&Self, llInfo,
                           "Stopped while the encoder of output stream #%d:%d was opening: it is left to end alone",
                           AOst.file_index, AOst.index);
        EndWorker(std::move(w));
        return kEncoderOpenLeft;
    }
    w->Thread.Join();
    ff::av_dict_free(AOptions);
    *AOptions = std::exchange(w->OpenOptions, nullptr);
    PutLastLibraryError(std::move(w->OpenError));
    return w->OpenResult;
}

void close_stopped_encoders(TCustomFFmpeg& Self)
{
    if (Self.StopFlushDeadline() <= 0 || !DrainsMayRunApart(Self))
        return;
    // Each closes in a thread of its own, side by side; the task waits for
    // them as for a drain.
    std::vector<std::unique_ptr<TEncoderWorker>> closing;
    for (TOutputStream& o : Self.output_streams) {
        if (!o.encoding_needed || o.join_copy || !o.enc_ctx || o.enc_ctx_left || !o.enc_ctx->codec ||
            o.enc_ctx->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        auto w = std::make_unique<TEncoderWorker>(false);
        w->Ost = &o;
        AVCodecContext* enc = o.enc_ctx;
        if (!StartWorkerBody(*w, true, [enc] {
                ff::av_freep(&enc->stats_in);
                ff::avcodec_close(enc);
            }))
            continue;  // closed with the task's other codecs
        Self.RemoveFromCodecList(Self.FEncoderList, &o);
        closing.push_back(std::move(w));
    }
    for (auto& w : closing) {
        std::unique_lock<std::mutex> l(w->Hold);
        if (!AwaitWorker(*w, l, w->Ost->enc_ctx, [&] {
                return ff::av_gettime_relative() >= Self.StopFlushDeadline() + kWholeDrainAllowance;
            })) {
            w->Ost->enc_ctx_left = true;
            GetFFLogger()->Log(&Self, llInfo,
                               "Stopped while the encoder of output stream #%d:%d was closing: it is left to end alone",
                               w->Ost->file_index, w->Ost->index);
        }
    }
    for (auto& w : closing)
        EndWorker(std::move(w));
}

bool encoder_runs_apart(TCustomFFmpeg& Self, const TOutputStream& AOst)
{
    const TEncoderWorker* w = WorkerOf(Self, AOst);
    return w && w->Thread.Running();
}

void stop_encoder_threads(TCustomFFmpeg& Self)
{
    TEncoderStageState& stage = Self.EncoderStage();
    for (auto& w : stage.Workers)
        w->Frames.Abort();
    for (auto& w : stage.Workers)
        EndWorker(std::move(w));
    stage.Workers.clear();
}
