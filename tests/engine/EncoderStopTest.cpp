// Stopping conversions from the main thread: a stop that waits keeps the
// application's windows painting and answering (and survives a handler that
// stops again meanwhile), and the count of running tasks stays true when
// tasks that never started are stopped beside running ones. A stopped
// output plays, whichever encoder held its last pictures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "EncoderRunSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/common/FFLog.h"
#include "engine/encoder/FFEncode.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "engine/transcode/Scheduler.h"
#include "platform/backend/Headless.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "platform/user/User.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// The conversion threads wait in their picture hook until the test lets
// them go (or 10 s have passed, which the test then reports).
struct THookGate {
    std::atomic<int> Entered{0};
    std::atomic<bool> Hold{true};
    std::atomic<bool> TimedOut{false};
    void OnHook(TObject*, PHookInfo)
    {
        ++Entered;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Hold.load()) {
            if (std::chrono::steady_clock::now() > until) {
                TimedOut = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

struct TEnds {
    std::vector<TTerminateInfo> List;
    void OnTerminate(TObject*, const TTerminateInfo& AInfo) { List.push_back(AInfo); }
    bool Has(int ATask) const
    {
        for (const TTerminateInfo& e : List)
            if (e.TaskIndex == ATask)
                return true;
        return false;
    }
};

// What the test window's procedure sees while the encoder stops.
struct TPaintProbe {
    THookGate* Gate = nullptr;
    TVAVorarez* Encoder = nullptr;
    bool Stopping = false;
    int PaintsWhileStopping = 0;
    bool NestedStopDone = false;
    std::string ClearTasksRefusal;
};
TPaintProbe* gProbe = nullptr;

LRESULT ProbeWindowProc(HWND AWnd, UINT AMsg, WPARAM AW, LPARAM AL)
{
    if (AMsg != WM_PAINT)
        return DefWindowProc(AWnd, AMsg, AW, AL);
    PAINTSTRUCT ps;
    BeginPaint(AWnd, &ps);
    EndPaint(AWnd, &ps);
    if (gProbe && gProbe->Stopping) {
        ++gProbe->PaintsWhileStopping;
        // The paint lets the conversion go; a handler may stop again, but
        // it cannot take the tasks away under the stop that runs it.
        gProbe->Gate->Hold = false;
        gProbe->Encoder->Stop(true);
        gProbe->NestedStopDone = true;
        try {
            gProbe->Encoder->ClearTasks();
        } catch (const Exception& e) {
            gProbe->ClearTasksRefusal = e.Message();
        }
    }
    return 0;
}

class EncoderStopTest : public TranscodeTest {
protected:
    void SetUp() override
    {
        TranscodeTest::SetUp();
        HeadlessReset();
        Encoder->OnTerminate = TTerminateEvent::Bind(&Ends, &TEnds::OnTerminate);
        Encoder->OnVideoInputHook = TEncoderVideoHookEvent::Bind(&Gate, &THookGate::OnHook);
    }
    void TearDown() override
    {
        Gate.Hold = false;
        Encoder.reset();
        gProbe = nullptr;
        HeadlessReset();
        TranscodeTest::TearDown();
    }
    template <class F>
    bool ServeUntil(F ADone)
    {
        for (int i = 0; i < 6000 && !ADone(); ++i)
            CheckSynchronize(10);
        return ADone();
    }
    void AddTasks(int ACount)
    {
        const std::string src = MediaFixture("mpeg4_pcm.avi");
        for (int t = 0; t < ACount; ++t) {
            ASSERT_EQ(Encoder->AddTask(src, ""), t) << Encoder->LastErrMsg();
            ASSERT_GE(Encoder->SetOutput(t, Dir.file("out" + std::to_string(t) + ".mkv"),
                                         "-an -c:v mpeg4 -VideoInputHook"),
                      0)
                << Encoder->LastErrMsg();
        }
    }
    TempDir Dir;
    THookGate Gate;
    TEnds Ends;
    std::unique_ptr<TVAVorarez> Encoder = std::make_unique<TVAVorarez>(nullptr);
};

TEST_F(EncoderStopTest, WindowsArePaintedWhileAStopWaits)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeWindowProc;
    wc.lpszClassName = "EncoderStopProbe";
    RegisterClass(&wc);
    const HWND wnd = CreateWindow("EncoderStopProbe", "", WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    HeadlessProcessMessages();  // its first paint

    TPaintProbe probe;
    probe.Gate = &Gate;
    probe.Encoder = Encoder.get();
    gProbe = &probe;
    AddTasks(1);
    Encoder->Start(1);
    ASSERT_TRUE(ServeUntil([&] { return Gate.Entered > 0; }));

    // The conversion thread now waits for the window to be painted; only a
    // stop that dispatches window messages while it waits lets it go.
    InvalidateRect(wnd, nullptr, TRUE_);
    probe.Stopping = true;
    Encoder->Stop(true);
    probe.Stopping = false;

    EXPECT_EQ(probe.PaintsWhileStopping, 1);
    EXPECT_FALSE(Gate.TimedOut);
    EXPECT_TRUE(probe.NestedStopDone);
    EXPECT_EQ(probe.ClearTasksRefusal, "Cannot ClearTasks while working.");
    ASSERT_TRUE(ServeUntil([&] { return Ends.Has(-1); }));
    EXPECT_EQ(Encoder->RunningCount(), 0);
    EXPECT_NO_THROW(Encoder->ClearTasks());
    DestroyWindow(wnd);
}

TEST_F(EncoderStopTest, TasksStoppedBeforeTheyStartLeaveTheRunningCountAlone)
{
    AddTasks(2);
    Encoder->Start(1);
    ASSERT_TRUE(ServeUntil([&] { return Gate.Entered > 0; }));
    EXPECT_EQ(Encoder->RunningCount(), 1);

    // The second task never started: its end comes while the first still
    // runs (held in its hook).
    Encoder->Stop(false);
    ASSERT_TRUE(ServeUntil([&] { return Ends.Has(1); }));
    EXPECT_FALSE(Ends.Has(0));
    EXPECT_EQ(Encoder->RunningCount(), 1);

    Gate.Hold = false;
    ASSERT_TRUE(ServeUntil([&] { return Ends.Has(-1); }));
    EXPECT_EQ(Encoder->RunningCount(), 0);
    EXPECT_FALSE(Gate.TimedOut);
}

// A stopped output plays: every stream it declares holds its data and the
// whole file decodes without an error. libvpx holds about 25 pictures and
// gives them all at once when drained, x264 holds its look-ahead, MPEG-4
// almost nothing; each is stopped early (before its first picture came
// out), in the middle of the run, and after the source's pictures have all
// been read while its sound goes on. Sources are read at their own pace.
// Stopped before the source's first picture, the sound alone would make a
// file whose picture stream is empty: no file is left, as for a stop before
// anything was written.
struct TStopMoment {
    const char* Name;
    const std::string& Source;
    int Pictures;       // the stop comes once this many pictures were handed over
    int64_t SoundRead;  // or once the sound reached this far (microseconds)
};

struct TStopWatch {
    std::atomic<int> Pictures{0};
    std::atomic<int64_t> Duration{0};
    void OnProgress(TObject*, PProgressInfo AInfo)
    {
        if (AInfo->FileIndex >= 0) {
            Pictures = std::max(Pictures.load(), AInfo->FrameNumber);
            Duration = std::max(Duration.load(), AInfo->CurrentDuration);
        }
    }
};

// What the ffmpeg tool says while it decodes the file whole ("" when it
// decodes cleanly).
std::string DecodingErrors(const std::string& AFile)
{
    const std::string errors = AFile + ".errors";
    const int code = RunCommand("ffmpeg -nostdin -v error -i '" + AFile + "' -f null - 2>'" + errors + "'");
    const std::string text = ReadTextFile(errors);
    return code == 0 ? text : "the ffmpeg tool failed: " + text;
}

// The number of packets of each stream of the file, in order.
std::vector<int> StreamPackets(const std::string& AFile)
{
    std::vector<int> r;
    const std::string text =
        CommandOutput("ffprobe -v error -count_packets -show_entries stream=nb_read_packets -of csv=p=0 '" + AFile + "'");
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        if (nl > at)
            r.push_back(std::atoi(text.c_str() + at));
        at = nl + 1;
    }
    return r;
}

// Serves the main thread until the run ends or AReady holds (60 s at most).
template <class TReady>
void ServeUntilStopMoment(TEncoderRun& ARun, TReady AReady)
{
    for (int i = 0; i < 6000 && !ARun.Final() && !AReady(); ++i)
        CheckSynchronize(10);
}

// Stops with waiting, serves the main thread until the run's end (60 s at
// most) and gives the task's end (TaskIndex -2 when none came).
TTerminateInfo StopAndWaitForTheEnd(TEncoderRun& ARun)
{
    ARun.Encoder->Stop(true);
    for (int i = 0; i < 6000 && !ARun.Final(); ++i)
        CheckSynchronize(10);
    return ARun.End(0);
}

// The engine's log lines, kept from construction to destruction (at
// llInfo and above).
struct TLogLines {
    std::mutex Lock;
    std::vector<std::string> Lines;
    TLogLevel Level = GetFFLogger()->LogLevel();
    TLogLines()
    {
        GetFFLogger()->SetLogLevel(llInfo);
        GetFFLogger()->SetOnLog(TLogEvent::Bind(this, &TLogLines::OnLog));
    }
    ~TLogLines()
    {
        GetFFLogger()->SetOnLog(TLogEvent());
        GetFFLogger()->SetLogLevel(Level);
    }
    // A stop from the log: the first line holding StopAt stops StopEncoder
    // (without waiting). An engine's own lines are taken in the main thread
    // while the task waits, so the stop comes at that step of the task.
    std::string StopAt;
    TVAVorarez* StopEncoder = nullptr;
    std::atomic<bool> Stopped{false};
    void OnLog(TObject*, Cardinal, TLogLevel, const std::string& AMsg)
    {
        {
            std::lock_guard<std::mutex> g(Lock);
            Lines.push_back(AMsg);
        }
        if (StopEncoder && !StopAt.empty() && AMsg.find(StopAt) != std::string::npos && !Stopped.exchange(true))
            StopEncoder->Stop(false);
        // A hold in the thread that logs the first line holding HoldAt
        // (lines taken in the thread that logs them), until Release (or a
        // minute).
        if (!HoldAt.empty() && AMsg.find(HoldAt) != std::string::npos && !Held.exchange(true)) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!Release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string HoldAt;
    std::atomic<bool> Held{false};
    std::atomic<bool> Release{false};
    int Count(const std::string& APart)
    {
        std::lock_guard<std::mutex> g(Lock);
        return int(std::count_if(Lines.begin(), Lines.end(),
                                 [&](const std::string& L) { return L.find(APart) != std::string::npos; }));
    }
    bool Has(const std::string& APart)
    {
        std::lock_guard<std::mutex> g(Lock);
        return std::any_of(Lines.begin(), Lines.end(),
                           [&](const std::string& L) { return L.find(APart) != std::string::npos; });
    }
    std::vector<std::string> Copy()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Lines;
    }
    std::string Text()
    {
        std::lock_guard<std::mutex> g(Lock);
        std::string all;
        for (const std::string& l : Lines)
            all += l + "\n";
        return all;
    }
};

// A run whose progress a stop watch follows, with the engine's log kept.
struct TWatchedRun {
    TLogLines Log;
    TEncoderRun Run;
    TStopWatch Watch;
    TWatchedRun() { Run.Encoder->OnProgress = TProgressEvent::Bind(&Watch, &TStopWatch::OnProgress); }
};

// The pictures a stop left out of output stream #0:0, as the log counts
// them.
int PicturesLeftOut(TLogLines& ALog)
{
    int count = 0;
    for (const std::string& line : ALog.Copy()) {
        int n = 0, matched = 0;
        if (std::sscanf(line.c_str(), "Stopped: %d pictures of output stream #0:0 are left out%n", &n, &matched) == 1 &&
            matched > 0)
            count += n;
    }
    return count;
}

class StoppedOutputTest : public TranscodeTest {};

TEST_F(StoppedOutputTest, EveryStoppedOutputPlaysWithAllItsStreams)
{
    TempDir dir;
    const std::string clip = dir.file("clip.mkv"), shortPictures = dir.file("short-pictures.mkv"),
                      latePictures = dir.file("late-pictures.mkv");
    MakeClip(clip, "-f lavfi -i testsrc2=size=160x120:rate=25:duration=6 -f lavfi -i sine=frequency=440:duration=6",
             "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    MakeClip(shortPictures,
             "-f lavfi -i testsrc2=size=160x120:rate=25:duration=3 -f lavfi -i sine=frequency=440:duration=30",
             "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    MakeClip(latePictures,
             "-itsoffset 4 -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=6",
             "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    const struct {
        const char* Options;
        const char* Extension;
    } encoders[] = {
        {"-c:v libvpx-vp9 -c:a libopus", "webm"},
        {"-c:v libx264 -c:a aac", "mp4"},
        {"-c:v mpeg4 -c:a mp2", "mkv"},
    };
    const TStopMoment moments[] = {
        {"early", clip, 1, 0},
        {"mid-run", clip, 75, 0},
        {"after-the-pictures", shortPictures, 0, 8000000},
        {"before-the-first-picture", latePictures, 0, 1000000},
    };
    int n = 0;
    for (const auto& e : encoders) {
        for (const TStopMoment& m : moments) {
            SCOPED_TRACE(std::string(e.Options) + ", stopped " + m.Name);
            const std::string out = dir.file(std::to_string(n++) + "-" + m.Name + "." + e.Extension);
            TWatchedRun watched;
            auto& log = watched.Log;
            auto& run = watched.Run;
            auto& watch = watched.Watch;
            ASSERT_EQ(run.Encoder->AddTask(m.Source, "-re"), 0)
                << run.Encoder->LastErrMsg();
            ASSERT_GE(run.Encoder->SetOutput(0, out, e.Options), 0) << run.Encoder->LastErrMsg();
            run.Encoder->Start(1);
            ServeUntilStopMoment(run, [&] {
                return m.Pictures > 0 ? watch.Pictures.load() >= m.Pictures : watch.Duration.load() >= m.SoundRead;
            });
            ASSERT_FALSE(run.Final()) << "the run ended before the stop";
            const int handed = watch.Pictures.load();
            const TTerminateInfo end = StopAndWaitForTheEnd(run);
            ASSERT_EQ(end.TaskIndex, 0);
            EXPECT_FALSE(end.Finished);
            EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
            // Every moment here comes with source still to read.
            EXPECT_TRUE(end.StopCut);

            if (&m.Source == &latePictures) {
                EXPECT_FALSE(FileExists(out));
                continue;
            }
            EXPECT_EQ(DecodingErrors(out), "");
            const std::vector<int> packets = StreamPackets(out);
            ASSERT_EQ(packets.size(), 2u);
            EXPECT_GT(packets[0], 0) << "a picture stream without pictures";
            EXPECT_GT(packets[1], 0) << "a sound stream without sound";
            // What was handed over before the stop is written, or left out
            // for the stop's time (a busy machine): the source's last
            // pictures, held by the encoder while the sound went on, are
            // not lost on the way.
            const int leftOut = PicturesLeftOut(log);
            if (&m.Source == &shortPictures) {
                EXPECT_LE(packets[0], 75);
                EXPECT_GE(packets[0] + leftOut, 75) << log.Text();
            } else {
                EXPECT_GE(packets[0] + leftOut, handed) << log.Text();
            }
        }
    }
}

int64_t FileSize(const std::string& AName)
{
    struct stat st {};
    return ::stat(AName.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// A stop that leaves a file without its first picture keeps no file: not
// when the source's pictures start after more than the sound's wait (its
// sound was written, its picture stream is empty), not when libvpx, which
// gives its first pictures only in one long call at the end, holds more
// pictures than it could encode in the stop's time. The task ends stopped,
// with nothing written, and the log says why.
TEST_F(StoppedOutputTest, AStopBeforeTheFirstPictureKeepsNoFile)
{
    TempDir dir;
    const std::string latePictures = dir.file("late-pictures.mkv"), large = dir.file("large.mkv");
    MakeClip(latePictures,
             "-itsoffset 12 -f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i "
             "sine=frequency=440:duration=16",
             "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    // Fewer pictures than libvpx's lag, under longer sound: libvpx gives
    // none of them before its drain, whenever the stop comes.
    MakeClip(large,
             "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=0.8 -f lavfi -i sine=frequency=440:duration=4",
             "-c:v mpeg4 -q:v 5 -c:a pcm_s16le");
    const struct {
        const char* Name;
        const std::string& Source;
        const char* Input;
        const char* Options;
        const char* Extension;
        int Pictures;       // the stop comes once this many pictures were handed over
        int64_t SoundRead;  // or once the sound reached this far (microseconds)
    } cases[] = {
        // Read far enough to find the late pictures' stream.
        {"pictures after 12 s of sound", latePictures, "-re -analyzeduration 20000000", "-c:v libx264 -c:a aac", "mp4",
         0, 10600000},
        {"libvpx holding 720p pictures", large, "-re", "-c:v libvpx-vp9 -lag-in-frames 25 -c:a libopus", "webm", 0,
         2000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir.file(std::string(c.Name).substr(0, 8) + "." + c.Extension);
        TWatchedRun watched;
        auto& log = watched.Log;
        auto& run = watched.Run;
        auto& watch = watched.Watch;
        ASSERT_EQ(run.Encoder->AddTask(c.Source, c.Input), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, c.Options), 0) << run.Encoder->LastErrMsg();
        run.Encoder->Start(1);
        ServeUntilStopMoment(run, [&] {
            return c.Pictures > 0 ? watch.Pictures.load() >= c.Pictures : watch.Duration.load() >= c.SoundRead;
        });
        ASSERT_FALSE(run.Final()) << "the run ended before the stop: " << run.End(0).ExceptionMsg;
        const TTerminateInfo end = StopAndWaitForTheEnd(run);
        ASSERT_EQ(end.TaskIndex, 0);
        EXPECT_FALSE(end.Finished);
        EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
        EXPECT_LT(end.WrittenDuration, 0) << "a task that kept no file wrote nothing";
        EXPECT_FALSE(FileExists(out)) << "a file without pictures was kept";
        EXPECT_TRUE(log.Has("Stopped before the first picture of output file #0: the file is not kept"));
    }
}

// A stop that comes while a task is set up ends it there: no further filter
// chain is built, no codec opened and no header written, and the task ends
// stopped, with no file (a file that was there already is left as it was).
// The stop comes from the engine's log at a given step of the set-up (the
// task waits while the main thread takes the line), whatever the machine's
// speed. x264 says when it opens.
TEST_F(StoppedOutputTest, AStopDuringTheSetUpEndsItThere)
{
    TempDir dir;
    const std::string clip = dir.file("rgb.mkv");
    // Pictures x264 cannot take as they are and sound aac cannot: each
    // stream's settings say so.
    MakeClip(clip, "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2",
             "-c:v png -pix_fmt rgb24 -c:a pcm_s16le");
    const struct {
        const char* Name;
        const char* StopAt;   // the stop comes with this line
        const char* Streams;  // the order of the output's streams
        bool X264Opened;      // x264 opened before the stop
        bool Existing;        // the output names a file that is there already
    } cases[] = {
        {"the first stream's settings", "Incompatible sample format", "-map 0:a -map 0:v", false, false},
        {"the picture stream's settings", "Incompatible pixel format", "-map 0:a -map 0:v", false, false},
        // The sound's encoder says its rate is low once it is open.
        {"the sound's encoder opened", "The bitrate parameter is set too low", "-map 0:a -map 0:v", false, false},
        {"every encoder opened", "The bitrate parameter is set too low", "-map 0:v -map 0:a", true, false},
        {"every encoder opened, a file there already", "The bitrate parameter is set too low", "-map 0:v -map 0:a",
         true, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir.file("set-up-" + std::to_string(n++) + ".mp4");
        if (c.Existing)
            WriteTextFile(out, "the user's file");
        TWatchedRun watched;
        auto& log = watched.Log;
        auto& run = watched.Run;
        log.StopAt = c.StopAt;
        log.StopEncoder = run.Encoder.get();
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, std::string(c.Streams) + " -c:v libx264 -c:a aac -b:a 500"), 0)
            << run.Encoder->LastErrMsg();
        run.Encoder->Start(1);
        for (int i = 0; i < 6000 && !run.Final(); ++i)
            CheckSynchronize(10);
        ASSERT_TRUE(run.Final()) << "the task did not end";
        for (int i = 0; i < 20; ++i)  // the libraries' lines queued meanwhile
            CheckSynchronize(10);
        ASSERT_TRUE(log.Stopped) << "the stop never came:\n" << log.Text();
        const TTerminateInfo end = run.End(0);
        ASSERT_EQ(end.TaskIndex, 0);
        EXPECT_FALSE(end.Finished);
        EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
        EXPECT_TRUE(end.StopCut);
        EXPECT_LT(end.WrittenDuration, 0) << "a task that kept no file wrote nothing";
        EXPECT_TRUE(log.Has("Stopped during the set-up: nothing is written")) << log.Text();
        EXPECT_EQ(log.Has("using cpu capabilities"), c.X264Opened) << log.Text();
        // The mapping is told once the headers are written.
        EXPECT_FALSE(log.Has("Stream mapping:")) << log.Text();
        if (c.Existing)
            EXPECT_EQ(ReadTextFile(out), "the user's file") << "the header was written";
        else
            EXPECT_FALSE(FileExists(out)) << "a stopped set-up left a file";
    }
}

// A stop does not wait for a video encoder's open (libvpx's VP9 at 1080p
// beside other encodes takes over a second), nor, once the file is
// written, for its close (closing x265 waits for the pictures its frame
// threads are encoding: seconds at 1080p beside other encodes): the task
// leaves the call to end alone, past the stop's time for a close, and ends
// stopped; the encoder is freed once the call returns. Here x264's call is
// held in its first log line of the call (taken in the thread that logs it)
// until the task has ended, or half a minute has passed.
TEST_F(StoppedOutputTest, AStopDoesNotWaitForAnEncoderThatOpensOrCloses)
{
    TempDir dir;
    const std::string clip = dir.file("clip.mkv");
    MakeClip(clip, "-f lavfi -i testsrc2=size=160x120:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4",
             "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    struct TMainThreadLines {
        ~TMainThreadLines() { GetFFLogger()->SetTriggerEventInMainThread(true); }
    } restore;
    GetFFLogger()->SetTriggerEventInMainThread(false);
    const struct {
        const char* Call;    // "opening" or "closing"
        const char* HoldAt;  // x264's line in that call
        int StopAfter;       // the stop comes once this many pictures were handed over (0: in the hold)
    } cases[] = {
        {"opening", "using cpu capabilities", 0},
        {"closing", "frame I:", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Call);
        const std::string out = dir.file(std::string(c.Call) + ".mp4");
        TWatchedRun watched;
        auto& log = watched.Log;
        auto& run = watched.Run;
        auto& watch = watched.Watch;
        log.HoldAt = c.HoldAt;
        ASSERT_EQ(run.Encoder->AddTask(clip, "-re"), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, "-c:v libx264 -c:a aac"), 0) << run.Encoder->LastErrMsg();
        run.Encoder->Start(1);
        ServeUntilStopMoment(run, [&] { return c.StopAfter ? watch.Pictures.load() >= c.StopAfter : log.Held.load(); });
        ASSERT_FALSE(run.Final()) << "the run ended before the stop: " << run.End(0).ExceptionMsg;
        run.Encoder->Stop(false);
        for (int i = 0; i < 3000 && !run.Final(); ++i)
            CheckSynchronize(10);
        const bool endedInTheCall = run.Final();
        const bool held = log.Held;
        log.Release = true;
        EXPECT_TRUE(held) << "x264 was not " << c.Call;
        EXPECT_TRUE(endedInTheCall) << "the task waited for the encoder";
        for (int i = 0; i < 6000 && !run.Final(); ++i)
            CheckSynchronize(10);
        ASSERT_TRUE(run.Final());
        const TTerminateInfo end = run.End(0);
        EXPECT_FALSE(end.Finished);
        EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
        EXPECT_TRUE(log.Has(std::string("Stopped while the encoder of output stream #0:0 was ") + c.Call +
                            ": it is left to end alone"))
            << log.Text();
        EXPECT_TRUE(wait_for_left_encoders(60000000));
        // Stopped in its open, the task wrote nothing; in its close, the file
        // was whole before.
        ASSERT_EQ(FileExists(out), c.StopAfter > 0);
        if (c.StopAfter) {
            EXPECT_EQ(DecodingErrors(out), "");
        } else {
            EXPECT_TRUE(end.StopCut);
            EXPECT_LT(end.WrittenDuration, 0);
        }
    }
}

// The end of a joined part after a stop opens no encoder for the next part:
// the stop comes while the first part's last picture (which its decoder
// gives only once the part's end is read) is in the task's picture hook.
// The part written is kept.
TEST_F(StoppedOutputTest, AStopAtTheEndOfAJoinedPartOpensNoEncoderForTheNext)
{
    TempDir dir;
    const std::string clip = dir.file("part.mkv"), out = dir.file("joined.mp4");
    constexpr int kPictures = 10;
    MakeClip(clip, "-f lavfi -i testsrc2=size=160x120:rate=25:duration=0.4", "-c:v mpeg4 -bf 2 -q:v 3");
    struct TPictureGate {
        std::atomic<int> Entered{0};
        std::atomic<bool> Hold{true};
        std::atomic<bool> TimedOut{false};
        void OnHook(TObject*, PHookInfo)
        {
            if (++Entered != kPictures)
                return;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Hold.load() && !(TimedOut = std::chrono::steady_clock::now() > until))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    } gate;
    TWatchedRun watched;
    auto& log = watched.Log;
    auto& run = watched.Run;
    run.Encoder->OnVideoInputHook = TEncoderVideoHookEvent::Bind(&gate, &TPictureGate::OnHook);
    ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->AddInput(0, clip, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->SetOutput(0, out, "-an -c:v libx264 -Join -VideoInputHook"), 0) << run.Encoder->LastErrMsg();
    run.Encoder->Start(1);
    for (int i = 0; i < 6000 && !run.Final() && gate.Entered < kPictures; ++i)
        CheckSynchronize(10);
    ASSERT_EQ(gate.Entered.load(), kPictures) << "the first part's last picture did not come";
    run.Encoder->Stop(false);
    gate.Hold = false;
    for (int i = 0; i < 6000 && !run.Final(); ++i)
        CheckSynchronize(10);
    ASSERT_TRUE(run.Final()) << "the task did not end";
    for (int i = 0; i < 20; ++i)  // the libraries' lines queued meanwhile
        CheckSynchronize(10);
    EXPECT_FALSE(gate.TimedOut);
    const TTerminateInfo end = run.End(0);
    EXPECT_FALSE(end.Finished);
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
    EXPECT_TRUE(end.StopCut) << "the second part was not converted";
    EXPECT_EQ(log.Count("using cpu capabilities"), 1) << "an encoder opened for the next part\n" << log.Text();
    ASSERT_TRUE(FileExists(out));
    EXPECT_EQ(DecodingErrors(out), "");
    const std::vector<int> packets = StreamPackets(out);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_GT(packets[0], 0);
    EXPECT_LE(packets[0], kPictures);
}

// A stop that comes while an encoder's drain runs ends it at the stop's
// deadline: x264 holding its whole look-ahead of slowly encoded pictures
// would otherwise go on giving them for seconds. The stop comes once the
// drain has written pictures (the look-ahead holds the whole source, so
// nothing is written before it); what is left out is left out of the
// sound too, and the file plays with both its streams.
TEST_F(StoppedOutputTest, AStopDuringTheDrainEndsIt)
{
    TempDir dir;
    const std::string clip = dir.file("clip.mkv"), out = dir.file("drained.mp4");
    MakeClip(clip, "-f lavfi -i testsrc2=size=320x240:rate=25:duration=10 -f lavfi -i sine=frequency=440:duration=10",
             "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    TEncoderRun run;
    ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->SetOutput(0, out,
                                     "-c:v libx264 -preset veryslow -threads 1 -rc-lookahead 250 -c:a aac"),
              0)
        << run.Encoder->LastErrMsg();
    run.Encoder->Start(1);
    ServeUntilStopMoment(run, [&] { return FileSize(out) >= 65536; });
    ASSERT_FALSE(run.Final()) << "the run ended before the stop";
    ASSERT_GE(FileSize(out), 65536) << "the drain wrote nothing";
    const TTerminateInfo end = StopAndWaitForTheEnd(run);
    ASSERT_EQ(end.TaskIndex, 0);
    EXPECT_FALSE(end.Finished);
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
    EXPECT_EQ(DecodingErrors(out), "");
    const std::vector<int> packets = StreamPackets(out);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_GT(packets[0], 0);
    EXPECT_LT(packets[0], 250) << "the drain went on after the stop";
    // The sound ends with the pictures (aac frames of 1024 samples at 44.1
    // kHz: 43 a second, against 25 pictures a second).
    EXPECT_GT(packets[1], 0);
    EXPECT_LE(packets[1], packets[0] * 43 / 25 + 30);
}

// libvpx encodes all the pictures it holds in the first call of its drain,
// and nothing interrupts that call (here 25 pictures at its slowest
// settings: seconds). A stop that comes while it runs does not wait for it:
// the task ends without those pictures, the encoder ends its call alone and
// writes nothing more: the file ends with the pictures it gave before (its
// first, or with a longer source the first six), the sound with them. An
// encoder that ran in the task's thread (no stage thread to spare) drains
// in a thread of its own, so that it can be left the same way (no thread
// to spare, -vstats, the end of a joined part).
TEST_F(StoppedOutputTest, AStopDoesNotWaitForADrainThatEncodesAllItHoldsInOneCall)
{
    TempDir dir;
    const struct {
        const char* Name;
        const char* Seconds;
        int Pictures;
        int64_t ReadWhole;  // microseconds: the source is read whole (0: at the start)
        int WaitMs;         // then the stop comes once the drain runs
        bool Busy;          // other work holds every stage thread the process may run
        bool Joined;        // the source twice, joined: the first part's drain
        bool Stats;         // -vstats: the encoders run in the task's thread
    } cases[] = {
        {"the drain holds all but the first picture", "1", 25, 900000, 300, false, false, false},
        {"pictures came before the drain", "1.2", 30, 1100000, 1500, false, false, false},
        // The encoder runs in the task's thread, and drains in one of its own.
        {"no stage thread to spare", "1", 25, 900000, 300, true, false, false},
        {"picture statistics written", "1", 25, 900000, 300, false, false, true},
        // A joined output's encoders run in the task's thread, and are
        // drained at the end of each part: the first part's drain is left
        // (a join reports no progress before it; the drain lasts seconds).
        {"the end of a joined part", "1", 25, 0, 2500, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Stage threads that wait until the case ends, however it ends.
        struct TBusy {
            TStageQueue<int> Gate{1};
            std::vector<std::unique_ptr<TStageThread>> Threads;
            ~TBusy()
            {
                Gate.Close();
                Threads.clear();
            }
        } busy;
        for (int i = TStageThread::ThreadsInUse(); c.Busy && i < TStageThread::ThreadBudget(); ++i) {
            busy.Threads.push_back(std::make_unique<TStageThread>());
            ASSERT_TRUE(busy.Threads.back()->Start(
                [&busy] {
                    int v;
                    busy.Gate.Pop(v);
                },
                nullptr));
        }
        const std::string clip = dir.file(std::string(c.Seconds) + ".mkv"),
                          out = dir.file(std::string(c.Seconds) + (c.Busy ? "-busy" : "") +
                                         (c.Joined ? "-joined" : "") + (c.Stats ? "-stats" : "") + ".webm"),
                          stats = dir.file("stats.log");
        if (!FileExists(clip))
            MakeClip(clip,
                     std::string("-f lavfi -i testsrc2=size=640x480:rate=25:duration=") + c.Seconds +
                         " -f lavfi -i sine=frequency=440:duration=" + c.Seconds,
                     "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
        TWatchedRun watched;
        auto& log = watched.Log;
        auto& run = watched.Run;
        auto& watch = watched.Watch;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        if (c.Joined)
            ASSERT_GE(run.Encoder->AddInput(0, clip, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out,
                                         std::string("-c:v libvpx-vp9 -lag-in-frames 25 -deadline best -cpu-used 0 "
                                                     "-threads 1 -c:a libopus") +
                                             (c.Joined ? " -Join" : "") +
                                             (c.Stats ? " -vstats_file " + stats : "")),
                  0)
            << run.Encoder->LastErrMsg();
        run.Encoder->Start(1);
        ServeUntilStopMoment(run, [&] { return watch.Duration.load() >= c.ReadWhole; });
        const auto drains = std::chrono::steady_clock::now() + std::chrono::milliseconds(c.WaitMs);
        while (!run.Final() && std::chrono::steady_clock::now() < drains)
            CheckSynchronize(10);
        ASSERT_FALSE(run.Final()) << "the run ended before the stop: " << run.End(0).ExceptionMsg;
        const TTerminateInfo end = StopAndWaitForTheEnd(run);
        ASSERT_EQ(end.TaskIndex, 0);
        EXPECT_FALSE(end.Finished);
        EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
        // Left while its call ran (or, on a slow machine, left out whole
        // before the drain began).
        EXPECT_TRUE(log.Has("Stopped while the encoder of output stream #0:0 was draining: it is left to end alone") ||
                    log.Has(" pictures of output stream #0:0 are left out"));
        const int64_t size = FileSize(out);
        EXPECT_TRUE(end.StopCut);
        if (size < 0) {
            // So busy a machine that even the first picture had not come
            // when the stop came: no file, and the log says why.
            EXPECT_TRUE(log.Has("Stopped before the first picture of output file #0: the file is not kept"))
                << log.Text();
            EXPECT_TRUE(wait_for_left_encoders(60000000));
            continue;
        }
        EXPECT_EQ(DecodingErrors(out), "");
        const std::vector<int> packets = StreamPackets(out);
        ASSERT_EQ(packets.size(), 2u);
        EXPECT_GT(packets[0], 0);
        EXPECT_LT(packets[0], c.Pictures) << "the drain was waited for";
        // The sound ends with the pictures (opus: 50 packets a second).
        if (!c.Joined)
            EXPECT_LE(packets[1], packets[0] * 2 + 10) << packets[0] << " pictures\n" << log.Text();
        // The encoder ends its call alone, and what it gives goes nowhere.
        const int64_t statsSize = FileSize(stats);
        EXPECT_TRUE(wait_for_left_encoders(60000000));
        EXPECT_EQ(FileSize(out), size);
        EXPECT_EQ(FileSize(stats), statsSize);
        if (c.Stats)
            EXPECT_GT(statsSize, 0) << "the pictures written were not counted";
    }
}

// After a stop, a picture goes through slow filters only while it could
// still come out by the stop's time: the pictures the decoder holds (a
// source with B-pictures) and those on their way through a denoiser that
// takes seconds a picture are left out, not filtered one by one while the
// stop waits. The file ends with what was encoded, and decodes.
TEST_F(StoppedOutputTest, AStopLeavesOutWhatSlowFiltersWouldTakeTooLongFor)
{
    TempDir dir;
    const std::string clip = dir.file("clip.mp4"), out = dir.file("denoised.mp4");
    MakeClip(clip, "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2",
             "-c:v libx264 -preset veryfast -bf 3 -c:a aac");
    TWatchedRun watched;
    auto& log = watched.Log;
    auto& run = watched.Run;
    auto& watch = watched.Watch;
    ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->SetOutput(0, out, "-vf nlmeans=r=31:threads=1 -c:v libx264 -preset ultrafast -c:a aac"), 0)
        << run.Encoder->LastErrMsg();
    run.Encoder->Start(1);
    // Once a picture came through the filters, their pace is known.
    ServeUntilStopMoment(run, [&] { return watch.Pictures.load() >= 1; });
    ASSERT_FALSE(run.Final()) << "the run ended before the stop: " << run.End(0).ExceptionMsg;
    const TTerminateInfo end = StopAndWaitForTheEnd(run);
    ASSERT_EQ(end.TaskIndex, 0);
    EXPECT_FALSE(end.Finished);
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
    EXPECT_TRUE(end.StopCut);
    EXPECT_TRUE(log.Has("Stopped: the pictures still on their way through the filters of output stream #0:0 are "
                        "left out"))
        << log.Text();
    if (FileExists(out))
        EXPECT_EQ(DecodingErrors(out), "");
}

}  // namespace
}  // namespace tarnello::test
