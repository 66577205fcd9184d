// The player where hooks, devices and outputs misbehave, and where its time
// and threads must hold: relative seeks on a long-GOP clip, a throwing sound
// hook, a stop while the display blocks, a device node as input, the event
// thread's end and renewal, and the full-screen size.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "PlayerTestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/player/FFPlayState.h"
#include "support/TestSupport.h"
#include "platform/gdi/SysColors.h"
#include "platform/rtl/Exceptions.h"

namespace tarnello::test {
namespace {

class PlayerFaultSuite : public PlayerTestBase {
protected:
    bool LogHas(const std::string& AText)
    {
        for (const std::string& l : Log.Lines())
            if (l.find(AText) != std::string::npos) return true;
        return false;
    }
    // The time of the picture shown (microseconds from the start), once it
    // is another than ABefore and has stayed for 300 ms (a paused seek may
    // show the picture after the one it landed on).
    int64_t ShownAfter(int64_t ABefore)
    {
        int64_t pts = -1, seen = -1;
        auto since = TClock::now();
        WaitUntil(
            [&] {
                Player.CurrentFrame(pts);
                if (pts != seen) {
                    seen = pts;
                    since = TClock::now();
                }
                return pts >= 0 && pts != ABefore && TClock::now() - since > std::chrono::milliseconds(300);
            },
            10);
        return pts;
    }
    TLogCapture Log;
};

// 24 s at 25 pictures a second with a key picture every 10 s (0, 10, 20).
std::string LongGopClip()
{
    return PlayerFixture("gop250.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=24 -c:v libx264 "
                                       "-preset ultrafast -g 250 -keyint_min 250 -sc_threshold 0 -pix_fmt yuv420p");
}

TEST_F(PlayerFaultSuite, RelativeSeeksLandWithinOneGopOfTheTargetAndOnTheirSide)
{
    const int64_t gop = 10000000;
    ASSERT_TRUE(Player.Open(LongGopClip(), 0, true)) << Player.LastErrMsg();
    int64_t at = ShownAfter(-1);
    ASSERT_LT(at, 100000);
    struct Step {
        const char* What;
        double Delta;
    } steps[] = {{"forward 3 s", 3.0}, {"forward 4 s", 4.0}, {"backward 3 s", -3.0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        const int64_t target = at + int64_t(s.Delta * 1000000);
        Player.Seek(s.Delta, TSeekFlags{}, true);
        const int64_t landed = ShownAfter(at);
        ASSERT_GE(landed, 0);
        // never behind a forward seek's start, never past a backward one's
        if (s.Delta > 0)
            EXPECT_GT(landed, at);
        else
            EXPECT_LT(landed, at);
        EXPECT_LE(std::llabs(landed - target), gop) << landed << " for " << target;
        at = landed;
    }
    Player.Stop(true);
}

// ---------------------------------------------------------------------------

class TThrowingSoundHook : public TObject {
public:
    void Hook(TObject*, const int64_t, uint8_t*, int, int, int)
    {
        ++Calls;
        throw Exception("the sound hook failed");
    }
    std::atomic<int> Calls{0};
};

TEST_F(PlayerFaultSuite, AThrowingSoundHookIsLoggedAndThePlaybackGoesOnToItsEnd)
{
    std::string clip = PlayerFixture("tone-1s.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi "
                                                    "-i sine=f=440:r=44100:d=1 -c:v libx264 -preset ultrafast "
                                                    "-pix_fmt yuv420p -c:a aac -shortest");
    TPlayerEvents& seen = NewEvents();
    TThrowingSoundHook hook;
    Player.SetAudioHook(true);
    Player.OnAudioHook = MakeEvent(&hook, &TThrowingSoundHook::Hook);
    ASSERT_TRUE(Player.Open(clip, 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return seen.CountOf(psEnd) > 0; }, 15));
    EXPECT_GT(hook.Calls.load(), 5);
    EXPECT_TRUE(LogHas("Error occurs OnAudioHook: the sound hook failed"));
    // the sound played on: half a second and more reached the device
    EXPECT_GT(Sound.Count(), size_t(22050));
    Player.Stop(true);
    Player.OnAudioHook = nullptr;
}

// ---------------------------------------------------------------------------

// A display whose drawing blocks, once asked to, until it is let go.
class TBlockingDisplay : public TRecordingDisplay {
public:
    void Display(const AVFrame* F, const TRect& ARect) override
    {
        {
            std::unique_lock<std::mutex> l(BlockLock);
            if (Block) {
                Blocked = true;
                BlockCond.wait(l, [this] { return !Block; });
            }
        }
        TRecordingDisplay::Display(F, ARect);
    }
    void Release()
    {
        {
            std::lock_guard<std::mutex> l(BlockLock);
            Block = false;
        }
        BlockCond.notify_all();
    }
    std::mutex BlockLock;
    std::condition_variable BlockCond;
    bool Block = false;
    std::atomic<bool> Blocked{false};
};

// Plays AClip (the long clip by default) into ADisplay until the play
// thread is stuck in it.
void PlayUntilTheDisplayBlocks(TDIRudidi& APlayer, TBlockingDisplay& ADisplay, const std::string& AClip = "")
{
    APlayer.SetVideoOutput(&ADisplay);
    ASSERT_TRUE(APlayer.Open(AClip.empty() ? LongGopClip() : AClip, 0, false)) << APlayer.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return ADisplay.Count() >= 3; }, 10));
    {
        std::lock_guard<std::mutex> l(ADisplay.BlockLock);
        ADisplay.Block = true;
    }
    ASSERT_TRUE(WaitUntil([&] { return ADisplay.Blocked.load(); }, 10));
}

TEST_F(PlayerFaultSuite, StopReturnsInTimeWhileTheDisplayBlocksAndThePlayerIsUsableAfter)
{
    TBlockingDisplay blocking;
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheDisplayBlocks(Player, blocking));
    const auto start = TClock::now();
    Player.Stop(true);
    EXPECT_LT(TClock::now() - start, std::chrono::seconds(8));
    EXPECT_TRUE(LogHas("the playback does not stop"));
    // the display comes back: the play thread closes the file
    blocking.Release();
    ASSERT_TRUE(WaitUntil([&] { return Player.PlayState() == psStop && Player.FStopped.load(); }, 10));
    const size_t shown = blocking.Count();
    ASSERT_TRUE(Player.Open(LongGopClip(), 0, false)) << Player.LastErrMsg();
    EXPECT_TRUE(WaitUntil([&] { return blocking.Count() > shown + 2; }, 10));
    Player.Stop(true);
    EXPECT_EQ(Player.PlayState(), psStop);
    Player.SetVideoOutput(&Display);
}

// Every call of the main thread returns while the play thread is still
// stuck in its output (each waits half a second at most for it).
TEST_F(PlayerFaultSuite, NoCallOfTheMainThreadWaitsForABlockedOutput)
{
    TBlockingDisplay blocking;
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheDisplayBlocks(Player, blocking));
    // A call that waited for the play thread would come back only when the
    // output does: it is let go after 20 s (so that such a call ends), and
    // each call must have returned before that.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 2000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        blocking.Release();
    });
    const auto stillBlocked = [&] {
        std::lock_guard<std::mutex> l(blocking.BlockLock);
        return blocking.Block;
    };
    int64_t pts = 0;
    const struct {
        const char* What;
        std::function<void()> Call;
    } calls[] = {
        {"Paused", [&] { (void)Player.Paused(); }},
        // nothing changes, and the callers are told
        {"Pause", [&] { EXPECT_FALSE(Player.Pause()); }},
        {"TogglePause", [&] { EXPECT_FALSE(Player.TogglePause()); }},
        {"Resume", [&] { EXPECT_FALSE(Player.Resume()); }},
        {"Seek to a time", [&] { Player.Seek(int64_t(3000000), TSeekFlags{}, false); }},
        {"Seek by a delta", [&] { Player.Seek(1.0, TSeekFlags{}, false); }},
        {"CurrentFrame", [&] { (void)Player.CurrentFrame(pts); }},
        {"AudioStreamIndex", [&] { (void)Player.AudioStreamIndex(); }},
        {"VideoStreamIndex", [&] { EXPECT_EQ(Player.VideoStreamIndex(), 0); }},
        {"SubtitleStreamIndex", [&] { (void)Player.SubtitleStreamIndex(); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.What);
        c.Call();
        EXPECT_TRUE(stillBlocked()) << "the call returned only once the output did";
    }
    // the picture on screen is had all the same; what could not wait is said
    EXPECT_GE(pts, 0);
    EXPECT_FALSE(Player.Paused());
    EXPECT_TRUE(LogHas("the playback does not answer: its output does not return"));
    done = true;
    watchdog.join();
    Player.Stop(true);
    EXPECT_EQ(Player.PlayState(), psStop);
    Player.SetVideoOutput(&Display);
}

// The threads of this process.
int ThreadsOfProcess()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory();
    return n;
}

// Freeing a player (its window closing, the program quitting) while its play
// thread is stuck in the output returns in time; the thread ends by itself
// once the output returns, touching nothing of the freed player.
TEST_F(PlayerFaultSuite, FreeingThePlayerReturnsInTimeWhileTheDisplayBlocks)
{
    TBlockingDisplay blocking;  // (outlives the thread)
    auto player = std::make_unique<TDIRudidi>(nullptr);
    player->SetAudioOutput(&Sound);
    player->SetTriggerEventInMainThread(false);
    NewEvents(*player);
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheDisplayBlocks(*player, blocking));
    // a destructor that waited for the play thread would return only when
    // the output does: it is let go after 10 s
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        blocking.Release();
    });
    const auto start = TClock::now();
    player.reset();
    EXPECT_LT(TClock::now() - start, std::chrono::seconds(8));
    EXPECT_TRUE(LogHas("the player is freed while its output does not return"));
    const int stuck = ThreadsOfProcess();  // the play thread and the watchdog among them
    const size_t shown = blocking.Count();
    done = true;
    watchdog.join();
    EXPECT_TRUE(WaitUntil([&] { return blocking.Count() > shown; }, 5));
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfProcess() <= stuck - 2; }, 5));
    EXPECT_EQ(blocking.Closed, 0);  // the output of a freed player is not called again
}

// A sound device that runs a hook when it is closed, once armed (the player's
// close of its file closes the device).
class TSoundWithCloseHook : public TRecordingSound {
public:
    std::function<void()> OnClose;
    void Close() override
    {
        if (std::function<void()> hook = std::exchange(OnClose, nullptr)) hook();
        TRecordingSound::Close();
    }
};

// The output a freed player's play thread is stuck in may return while the
// player still closes the file it left to the thread (here: as the close
// closes the sound device). The thread frees what is left of the file only
// once the close is done: the close never works on freed memory (under
// AddressSanitizer a use would end the test).
TEST_F(PlayerFaultSuite, AnOutputReturningWhileTheFreedPlayerClosesTheFileWaitsForTheClose)
{
    const int before = ThreadsOfProcess();
    TBlockingDisplay blocking;     // (both outlive the thread)
    TSoundWithCloseHook sound;
    auto player = std::make_unique<TDIRudidi>(nullptr);
    player->SetAudioOutput(&sound);
    player->SetTriggerEventInMainThread(false);
    NewEvents(*player);
    // (a clip with sound: the close closes the sound device)
    ASSERT_NO_FATAL_FAILURE(PlayUntilTheDisplayBlocks(*player, blocking, MediaFixture("h264_aac.mp4")));
    const size_t shown = blocking.Count();
    bool released = false;
    sound.OnClose = [&] {
        // inside the player's close: the display returns, and the play
        // thread is given time to go on before the close does
        released = true;
        blocking.Release();
        for (int i = 0; i < 400 && blocking.Count() == shown; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    player.reset();
    EXPECT_TRUE(LogHas("the player is freed while its output does not return"));
    EXPECT_TRUE(released);
    EXPECT_GT(blocking.Count(), shown);  // the stuck call came back during the close
    // the left thread ends by itself
    EXPECT_TRUE(WaitUntil([&] { return ThreadsOfProcess() <= before; }, 10));
    EXPECT_EQ(blocking.Closed, 0);
}

// A relative seek reads the streams under the lock a stream switch holds
// while it replaces them: it waits (a bounded time) for a switch in progress.
TEST_F(PlayerFaultSuite, ARelativeSeekWaitsForAStreamSwitchInProgress)
{
    ASSERT_TRUE(Player.Open(LongGopClip(), 0, true)) << Player.LastErrMsg();
    const int64_t at = ShownAfter(-1);
    ASSERT_GE(at, 0);
    std::atomic<bool> held{false};
    TClock::time_point released;
    std::thread switching([&] {
        std::lock_guard<TCustomPlayer::TDataLock> g(Player.FDataLock);
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        released = TClock::now();
    });
    ASSERT_TRUE(WaitUntil([&] { return held.load(); }, 5));
    Player.Seek(3.0, TSeekFlags{}, false);
    const auto returned = TClock::now();
    switching.join();
    EXPECT_GE(returned, released);
    // and it seeks
    EXPECT_GT(ShownAfter(at), at);
    Player.Stop(true);
}

// A seek to the end of a 2 s clip at 25 pictures a second (the last picture
// at 1.960 s, lasting to 2.000 s), to the last picture and just before it,
// and past the end (to the end, then): the last picture is shown.
TEST_F(PlayerFaultSuite, SeeksToTheEndShowTheLastPicture)
{
    const std::string clip = PlayerFixture("two-seconds.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                                              "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    const struct {
        const char* What;
        int64_t Target;
    } cases[] = {{"to the end", 2000000}, {"to the last picture", 1960000}, {"just before it", 1950000},
                 {"past the end", 5000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(Player.Open(clip, 0, true)) << Player.LastErrMsg();
        const int64_t first = ShownAfter(-1);
        ASSERT_LT(first, 100000);
        Player.Seek(c.Target, TSeekFlags{}, true);
        EXPECT_FALSE(Player.Seeking());
        EXPECT_EQ(ShownAfter(first), 1960000);
        EXPECT_TRUE(Player.Paused());
        Player.Stop(true);
    }
}

// A file still being written (a recording previewed): the player reaches its
// end, waits, and plays on once more of it is there.
TEST_F(PlayerFaultSuite, AGrowingFilePlaysOnAfterItsEnd)
{
    const std::string whole = PlayerFixture("growing.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 "
                                                          "-c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p "
                                                          "-f mpegts");
    std::string bytes;
    {
        std::ifstream in(whole, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), size_t(188 * 20));
    const size_t half = bytes.size() / 2 / 188 * 188;
    TempDir dir;
    const std::string growing = dir.file("recording.ts");
    {
        std::ofstream out(growing, std::ios::binary);
        out.write(bytes.data(), std::streamsize(half));
    }
    TPlayerEvents& seen = NewEvents();
    ASSERT_TRUE(Player.Open(growing, 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return seen.CountOf(psEnd) > 0; }, 20));
    int64_t atEnd = -1;
    Player.CurrentFrame(atEnd);
    EXPECT_LT(atEnd, 3000000);
    {
        std::ofstream out(growing, std::ios::binary | std::ios::app);
        out.write(bytes.data() + half, std::streamsize(bytes.size() - half));
    }
    int64_t pts = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
            Player.CurrentFrame(pts);
            return pts > 3500000;
        },
        20))
        << "stayed at " << pts << " (the end first at " << atEnd << ")";
    Player.Stop(true);
}

// ---------------------------------------------------------------------------

TEST_F(PlayerFaultSuite, ADeviceNodeIsPlayedAsALiveInput)
{
    struct stat st{};
    if (::stat("/dev/zero", &st) != 0 || !S_ISCHR(st.st_mode)) GTEST_SKIP() << "no /dev/zero";
    Player.SetForceFormat("rawvideo");
    Player.SetFrameWidth(64);
    Player.SetFrameHeight(48);
    ASSERT_TRUE(Player.Open("/dev/zero", 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 3; }, 10));
    {
        std::lock_guard<TCustomPlayer::TDataLock> g(Player.FDataLock);
        ASSERT_NE(Player.FVideoState, nullptr);
        EXPECT_TRUE(Player.FVideoState->IsDevice);
    }
    EXPECT_EQ(Display.Last().Width, 64);
    Player.Stop(true);
    // a pipe is still refused before it is opened
    const std::string fifo = FixtureFolder() + "/player-fifo-" + std::to_string(::getpid());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // however the name is spelt: "file:" leads FFmpeg to the same pipe
    for (const std::string& name : {fifo, "file:" + fifo}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Player.Open(name, 0, false));
        EXPECT_NE(Player.LastErrMsg().find("Invalid argument"), std::string::npos) << Player.LastErrMsg();
    }
    ::unlink(fifo.c_str());
}

// ---------------------------------------------------------------------------

class TPositionsOnly : public TObject {
public:
    void Position(TObject*, const int64_t) { ++Count; }
    std::atomic<int> Count{0};
};

TEST_F(PlayerFaultSuite, TheEventThreadEndsWithItsFileAndANewOneServesTheNext)
{
    std::string clip = PlayerFixture("tone-1s.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi "
                                                    "-i sine=f=440:r=44100:d=1 -c:v libx264 -preset ultrafast "
                                                    "-pix_fmt yuv420p -c:a aac -shortest");
    // no OnState: the stop still ends the delivery
    TPositionsOnly positions;
    Player.OnPosition = MakeEvent(&positions, &TPositionsOnly::Position);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const int before = positions.Count;
        ASSERT_TRUE(Player.Open(clip, 0, false)) << Player.LastErrMsg();
        EXPECT_FALSE(Player.FEventThreadDone.load());
        ASSERT_TRUE(WaitUntil([&] { return positions.Count > before + 2; }, 10));
        Player.Stop(true);
        EXPECT_TRUE(WaitUntil([&] { return Player.FEventThreadDone.load(); }, 5));
    }
    Player.OnPosition = nullptr;
    // with OnState: psStop is delivered and ends it
    TPlayerEvents& seen = NewEvents();
    ASSERT_TRUE(Player.Open(clip, 0, false)) << Player.LastErrMsg();
    Player.Stop(true);
    EXPECT_TRUE(WaitUntil([&] { return seen.CountOf(psStop) == 1 && Player.FEventThreadDone.load(); }, 5));
}

// ---------------------------------------------------------------------------

TEST_F(PlayerFaultSuite, FullScreenTakesTheDesktopSize)
{
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_GT(screenW, 320);
    Player.SetScreenWidth(320);
    Player.SetScreenHeight(240);
    struct Case {
        bool Full;
        int W, H;
    } cases[] = {{true, screenW, screenH}, {false, 320, 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Full);
        Player.set_is_full_screen(c.Full);
        size_t modes;
        {
            std::lock_guard<std::mutex> g(Display.Lock);
            modes = Display.Modes.size();
        }
        ASSERT_TRUE(Player.Open(LongGopClip(), 0, true)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> g(Display.Lock);
            return Display.Modes.size() > modes;
        }));
        {
            std::lock_guard<std::mutex> g(Display.Lock);
            EXPECT_EQ(Display.Modes.back(), std::make_pair(c.W, c.H));
        }
        Player.Stop(true);
    }
    Player.set_is_full_screen(false);
}

}  // namespace
}  // namespace tarnello::test
