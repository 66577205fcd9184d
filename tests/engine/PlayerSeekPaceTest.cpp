// After a seek, paused or not, the picture and the position go on from the
// place sought at the clip's pace: a clip with sound, one without, a song
// with a cover; forward and back; waited for and not; with each master clock.
// The moments checked are events (a picture shown, a position delivered),
// each held against the time since the playback went on, with bounds that a
// loaded machine keeps: a picture or position ahead of that time by more than
// a few pictures ran away; one far behind it crawls.
#include <algorithm>
#include <chrono>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

constexpr int64_t kSecond = 1000000;

enum TPaceMedia { pmClip, pmSilent, pmSong };

struct TPaceCase {
    const char* Name;
    TPaceMedia Media;
    bool Forward;  // from 1.2 s to 8 s, else from 8.2 s back to 2 s
    bool Waited;   // the seek waits for its landing
    bool Paused;   // sought while paused, then resumed
    Tav_sync_type Sync;
};

// 12 s with a key picture every 10 s: both seeks decode from the first
// picture to their place (the sound from there too).
std::string PaceMedia(TPaceMedia AMedia)
{
    switch (AMedia) {
    case pmSong:
        return PlayerFixture("pause-song.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 "
                                               "-f lavfi -i color=c=0x2040E0:size=96x64:rate=25:duration=0.04 "
                                               "-map 0:a -map 1:v -c:a libmp3lame -c:v mjpeg "
                                               "-disposition:v attached_pic");
    case pmSilent:
        return PlayerFixture("pace-silent.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 -c:v libx264 "
                                                "-preset ultrafast -g 250 -keyint_min 250 -sc_threshold 0 "
                                                "-pix_fmt yuv420p -video_track_timescale 12800");
    default:
        return PlayerFixture("pause-gop250.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 -f lavfi -i "
                                                 "sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 "
                                                 "-preset ultrafast -g 250 -keyint_min 250 -sc_threshold 0 "
                                                 "-pix_fmt yuv420p -c:a aac -shortest");
    }
}

class PlayerSeekPace : public PlayerTestBase, public ::testing::WithParamInterface<TPaceCase> {
protected:
    void TearDown() override { Player.Stop(true); }
    // The picture on screen is at ATarget or at most AAfter after it.
    bool ShownFrom(int64_t ATarget, int64_t AAfter)
    {
        int64_t shown = -2;
        if (!Player.CurrentFrame(shown)) return false;
        return shown >= ATarget - kSecond / 50 && shown <= ATarget + AAfter;
    }
};

// How far a picture or position may be ahead of the time since the playback
// went on (the device's sound not yet heard, a picture or two queued), and
// how far behind it (a loaded machine's late pictures and events).
constexpr double kEarly = 0.25, kLate = 0.6;

TEST_P(PlayerSeekPace, GoesOnFromThePlaceSoughtAtTheClipsPace)
{
    const TPaceCase& c = GetParam();
    TPlayerEvents& events = NewEvents();
    Player.set_av_sync_type(c.Sync);
    ASSERT_TRUE(Player.Open(PaceMedia(c.Media), 0, false)) << Player.LastErrMsg();
    const bool pictures = c.Media != pmSong;  // moving pictures
    const int64_t from = c.Forward ? kSecond + kSecond / 5 : 8 * kSecond + kSecond / 5;
    const int64_t target = c.Forward ? 8 * kSecond : 2 * kSecond;
    if (!c.Forward) Player.Seek(8 * kSecond, TSeekFlags{}, true);
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > from; })) << Player.CurrentPTS();
    if (c.Paused) ASSERT_TRUE(Player.Pause());
    const auto asked = TClock::now();
    Player.Seek(target, TSeekFlags{}, c.Waited);
    // it lands at the place sought (paused: and holds there)
    ASSERT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    const int64_t lag = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - asked).count();
    const int64_t landed = c.Paused ? kSecond / 10 : lag + kSecond / 2;
    ASSERT_TRUE(WaitUntil([&] {
        const int64_t p = Player.CurrentPTS();
        return p >= target - kSecond / 10 && p <= target + landed;
    }, 10)) << Player.CurrentPTS() << " for " << target;
    if (pictures) EXPECT_TRUE(WaitUntil([&] { return ShownFrom(target, landed); }, 10));
    // the playback goes on: from the Resume, or from the seek while playing
    auto start = asked;
    if (c.Paused) {
        EXPECT_TRUE(Player.Paused());
        start = TClock::now();
        ASSERT_TRUE(Player.Resume());
    }
    const auto landedAt = TClock::now();
    const double t0 = target / 1e6;
    const auto since = [&](TClock::time_point AWhen) { return std::chrono::duration<double>(AWhen - start).count(); };
    // Four moments, half a second apart: the first position delivered at
    // or after each (and, with moving pictures, the first picture shown)
    // is where the clip has got to in that time.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const auto moment = start + std::chrono::milliseconds(500 * k);
        int64_t seen = -1;
        TClock::time_point seenAt;
        ASSERT_TRUE(WaitUntil([&] { return events.PositionFrom(std::max(moment, landedAt), seen, seenAt); }, 10))
            << "no position after " << 0.5 * k << " s";
        const double at = since(seenAt), pos = seen / 1e6;
        EXPECT_LE(pos, t0 + at + kEarly) << "the position ran ahead, " << at << " s after";
        EXPECT_GE(pos, t0 + at - kLate) << "the position lags, " << at << " s after";
        if (!pictures) continue;
        TShownPicture shown{};
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& p : Display.All())
                if (p.When >= moment) {
                    shown = p;
                    return true;
                }
            return false;
        }, 10)) << "no picture after " << 0.5 * k << " s";
        const double pat = since(shown.When), pts = shown.Pts / 12800.0;
        EXPECT_LE(pts, t0 + pat + kEarly) << "the picture ran ahead, " << pat << " s after";
        EXPECT_GE(pts, t0 + pat - kLate) << "the picture lags, " << pat << " s after";
    }
    if (!pictures) return;
    // and no picture shown in those two seconds ran ahead of its time
    const auto end = start + std::chrono::seconds(2);
    int ahead = 0, count = 0;
    double worst = 0;
    for (const auto& p : Display.All()) {
        if (p.When < landedAt || p.When > end) continue;
        ++count;
        const double early = p.Pts / 12800.0 - t0 - since(p.When);
        worst = std::max(worst, early);
        ahead += early > kEarly;
    }
    EXPECT_EQ(ahead, 0) << "of " << count << " pictures, up to " << worst << " s ahead";
    // at the clip's pace: 25 a second, a few more or fewer
    EXPECT_LE(count, 2 * 25 + 10);
}

constexpr Tav_sync_type kAudio = AV_SYNC_AUDIO_MASTER, kVideo = AV_SYNC_VIDEO_MASTER, kExternal = AV_SYNC_EXTERNAL_CLOCK;

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerSeekPace,
    ::testing::Values(
        TPaceCase{"ClipBackWaitedPaused", pmClip, false, true, true, kAudio},
        TPaceCase{"ClipBackNotWaitedPaused", pmClip, false, false, true, kAudio},
        TPaceCase{"ClipForwardWaitedPaused", pmClip, true, true, true, kAudio},
        TPaceCase{"ClipForwardNotWaitedPaused", pmClip, true, false, true, kAudio},
        TPaceCase{"ClipBackWaited", pmClip, false, true, false, kAudio},
        TPaceCase{"ClipBackNotWaited", pmClip, false, false, false, kAudio},
        TPaceCase{"ClipForwardWaited", pmClip, true, true, false, kAudio},
        TPaceCase{"ClipForwardNotWaited", pmClip, true, false, false, kAudio},
        TPaceCase{"ClipBackWaitedPausedVideoMaster", pmClip, false, true, true, kVideo},
        TPaceCase{"ClipForwardWaitedPausedVideoMaster", pmClip, true, true, true, kVideo},
        TPaceCase{"ClipBackWaitedPausedExternalClock", pmClip, false, true, true, kExternal},
        TPaceCase{"ClipBackNotWaitedExternalClock", pmClip, false, false, false, kExternal},
        TPaceCase{"SilentBackWaitedPaused", pmSilent, false, true, true, kAudio},
        TPaceCase{"SilentBackNotWaitedPaused", pmSilent, false, false, true, kAudio},
        TPaceCase{"SilentForwardWaitedPaused", pmSilent, true, true, true, kAudio},
        TPaceCase{"SilentForwardNotWaitedPaused", pmSilent, true, false, true, kAudio},
        TPaceCase{"SilentBackWaited", pmSilent, false, true, false, kAudio},
        TPaceCase{"SilentForwardNotWaited", pmSilent, true, false, false, kAudio},
        TPaceCase{"SongBackWaitedPaused", pmSong, false, true, true, kAudio},
        TPaceCase{"SongBackNotWaitedPaused", pmSong, false, false, true, kAudio},
        TPaceCase{"SongForwardWaitedPaused", pmSong, true, true, true, kAudio},
        TPaceCase{"SongForwardNotWaitedPaused", pmSong, true, false, true, kAudio},
        TPaceCase{"SongBackWaited", pmSong, false, true, false, kAudio},
        TPaceCase{"SongForwardNotWaited", pmSong, true, false, false, kAudio}),
    [](const ::testing::TestParamInfo<TPaceCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test
