// The player's threads against its own end: a player freed while its event
// thread delivers positions, a player freed as its file ends (its threads
// logging the end meanwhile), and a video that ends by itself (its filters
// refuse the pictures) while the file closes. Run with the other engine
// tests; tools/test.sh also builds this file with the player's units under
// ThreadSanitizer (against the UndefinedBehaviorSanitizer tree's platform
// library) and runs it, which shows the races these meet: a sound start
// meeting the device's close, a stream cleared under another stream's
// thread, a handler cleared under the event thread's read, the player's
// life token reset under a log line's copy. (FFmpeg's own threads,
// uninstrumented, are left out there: tests/tsan-ffmpeg-internals.supp.)
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/common/FFLog.h"

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

class PlayerThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg(); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    static std::string Clip()
    {
        return PlayerFixture("threads.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi -i "
                                            "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 "
                                            "-preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
    }
};

// Counts the calls it gets, and those that come once its player is gone.
struct TLateCalls : TObject {
    std::atomic<int> Calls{0}, Late{0};
    std::atomic<bool> Gone{false};
    void Position(TObject*, const int64_t) { Count(); }
    void State(TObject*, TPlayState) { Count(); }
    void Count()
    {
        ++Calls;
        if (Gone) ++Late;
    }
};

// The handlers stay set while the playback's threads may read them: freed
// while positions stream in from the event thread, a player calls nothing
// once its destructor has returned.
TEST_F(PlayerThreads, APlayerFreedWhileReportingCallsNoHandlerAfterwards)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        TRecordingDisplay display;
        TRecordingSound sound;
        TLateCalls calls;
        auto player = std::make_unique<TDIRudidi>(nullptr);
        player->SetVideoOutput(&display);
        player->SetAudioOutput(&sound);
        player->SetTriggerEventInMainThread(false);
        player->OnPosition = MakeEvent(&calls, &TLateCalls::Position);
        player->OnState = MakeEvent(&calls, &TLateCalls::State);
        ASSERT_TRUE(player->Open(Clip(), 0, false)) << player->LastErrMsg();
        // (the bound only guards against a hang: under ThreadSanitizer on a
        // busy machine the first pictures may take seconds)
        ASSERT_TRUE(WaitUntil([&] { return calls.Calls > 5 + round * 5; }, 60)) << calls.Calls;
        player.reset();
        calls.Gone = true;
        EXPECT_EQ(calls.Late, 0);
    }
}

// The log's lines and whom each names, taken in the thread that logs them
// (the main thread's queue stays out of the way), from construction to
// destruction.
struct TNamedLines : TObject {
    struct TLine {
        TObject* Sender;
        std::string Text;
    };
    std::mutex Lock;
    std::vector<TLine> Lines;
    TLogLevel Level = GetFFLogger()->LogLevel();
    TNamedLines()
    {
        GetFFLogger()->SetLogLevel(llInfo);
        GetFFLogger()->SetTriggerEventInMainThread(false);
        GetFFLogger()->SetOnLog(MakeEvent(this, &TNamedLines::OnLog));
    }
    ~TNamedLines()
    {
        GetFFLogger()->SetOnLog(TLogEvent());
        GetFFLogger()->SetTriggerEventInMainThread(true);
        GetFFLogger()->SetLogLevel(Level);
    }
    void OnLog(TObject* Sender, Cardinal, TLogLevel, const std::string& AMsg)
    {
        std::lock_guard<std::mutex> g(Lock);
        Lines.push_back({Sender, AMsg});
    }
    std::vector<TLine> Take()
    {
        std::lock_guard<std::mutex> g(Lock);
        return std::exchange(Lines, {});
    }
};

struct TEndingFile {
    const char* Name;
    const char* Fixture;
    const char* Args;
    bool Paused;
};

// Each row's file ends as its player is freed: a clip shorter than the
// queues is read to its end at once, its end logged by the read thread with
// nothing ordering that line before the destructor's start. The player
// closes its outputs and goes; every line of the file names it (it is there
// while its threads log).
class PlayerFreedAsItsFileEnds : public ::testing::TestWithParam<TEndingFile> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg(); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
};

TEST_P(PlayerFreedAsItsFileEnds, ClosesWithTheEndItsThreadsLog)
{
    const TEndingFile& row = GetParam();
    const std::string file = PlayerFixture(row.Fixture, row.Args);
    TNamedLines log;
    int ends = 0;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TRecordingDisplay display;
        TRecordingSound sound;
        auto player = std::make_unique<TDIRudidi>(nullptr);
        player->SetVideoOutput(&display);
        player->SetAudioOutput(&sound);
        ASSERT_TRUE(player->Open(file, 0, row.Paused)) << player->LastErrMsg();
        // (nothing the test does meanwhile orders the threads' lines before
        // the freeing: neither the main thread's queue nor the lines' lock)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        TObject* const self = player.get();
        player.reset();
        EXPECT_EQ(display.Closed, 1);
        for (const auto& line : log.Take()) {
            if (line.Text.find(file) == std::string::npos) continue;
            EXPECT_EQ(line.Sender, self) << line.Text;
            ends += line.Text == "reach end of file: " + file;
        }
    }
    EXPECT_GT(ends, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Player, PlayerFreedAsItsFileEnds,
    ::testing::Values(
        TEndingFile{"ClipPlaying", "ending.mp4",
                    "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 -f lavfi -i "
                    "sine=frequency=440:sample_rate=48000:duration=0.4 -c:v libx264 -preset ultrafast "
                    "-pix_fmt yuv420p -c:a aac -shortest",
                    false},
        TEndingFile{"ClipPaused", "ending.mp4",
                    "-f lavfi -i testsrc=size=160x120:rate=25:duration=0.4 -f lavfi -i "
                    "sine=frequency=440:sample_rate=48000:duration=0.4 -c:v libx264 -preset ultrafast "
                    "-pix_fmt yuv420p -c:a aac -shortest",
                    true},
        TEndingFile{"Sound", "ending.m4a", "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=0.4 -c:a aac",
                    false}),
    [](const ::testing::TestParamInfo<TEndingFile>& AInfo) { return std::string(AInfo.param.Name); });

// A video whose filters refuse its pictures ends by itself and lets the
// sound start; a stop right then closes the sound device while that start
// may still be on its way. Each round closes cleanly and the next opens.
TEST_F(PlayerThreads, AVideoEndingByItselfMeetsTheClose)
{
    TRecordingDisplay display;
    TRecordingSound sound;
    TDIRudidi player(nullptr);
    player.SetVideoOutput(&display);
    player.SetAudioOutput(&sound);
    player.SetTriggerEventInMainThread(false);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        player.SetVideoFilters("nosuchfilter");
        ASSERT_TRUE(player.Open(Clip(), 0, false)) << player.LastErrMsg();
        // (every other round once the sound plays, else at once)
        if (round % 2) ASSERT_TRUE(WaitUntil([&] { return sound.Count() > 0; }, 10));
        player.Stop(true);
        EXPECT_EQ(player.PlayState(), psStop);
        EXPECT_EQ(display.Count(), 0u);
    }
}

}  // namespace
}  // namespace tarnello::test
