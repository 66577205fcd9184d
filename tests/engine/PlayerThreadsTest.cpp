// The player's threads against its own end: a player freed while its event
// thread delivers positions, and a video that ends by itself (its filters
// refuse the pictures) while the file closes. Run with the other engine
// tests; built with the player's units under ThreadSanitizer (against the
// UndefinedBehaviorSanitizer tree's libraries) it shows the races these
// meet: a sound start meeting the device's close, a stream cleared under
// another stream's thread, a handler cleared under the event thread's read.
// (FFmpeg's own threads, uninstrumented, add reports of their own there.)
#include <atomic>
#include <memory>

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
        ASSERT_TRUE(WaitUntil([&] { return calls.Calls > 5 + round * 5; }, 10));
        player.reset();
        calls.Gone = true;
        EXPECT_EQ(calls.Late, 0);
    }
}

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
