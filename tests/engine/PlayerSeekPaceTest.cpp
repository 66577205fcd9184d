// After a seek, paused or not, the picture and the position go on from the
// place sought at the clip's pace: a clip with sound, one without, a song
// with a cover; forward and back; waited for and not; with each master clock.
// The moments checked are events (a picture shown, a position delivered),
// each held against what the player could have played by then: with the
// sound as the master, the sound the device has taken since the playback
// went on (a machine short of time takes less, and the player rightly
// follows it); otherwise the time since then, which a picture or position
// must not run ahead of. A picture or position ahead by more than a few
// pictures ran away; one far behind the sound taken crawls; a picture far
// from the position told is one held under a running time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

// Seconds of sound the device took from when it had taken AFrom samples
// until AWhen: the end of the window the places are counted in. (Counted
// when the test comes back from the window, it would take in the sound taken
// meanwhile, which no place counted could follow: a busy machine may run the
// test's thread late by any time.)
double SoundTakenUntil(TRecordingSound& ASound, size_t AFrom, TClock::time_point AWhen)
{
    const double perSecond = double(std::max(1, ASound.Granted.Channels)) * std::max(1, ASound.Granted.Rate);
    return ASound.TakenBy(AWhen) - double(AFrom) / perSecond;
}

// When each position told arrived.
std::vector<TClock::time_point> PositionArrivals(TPlayerEvents& AEvents)
{
    std::lock_guard<std::mutex> g(AEvents.Lock);
    return AEvents.PositionTimes;
}

enum TPaceMedia { pmClip, pmSilent, pmSong };

constexpr Tav_sync_type kAudio = AV_SYNC_AUDIO_MASTER, kVideo = AV_SYNC_VIDEO_MASTER, kExternal = AV_SYNC_EXTERNAL_CLOCK;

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

// How far a picture or position may be ahead of what could be played since
// the playback went on (the device's sound not yet heard, a picture or two
// queued), and how far behind the sound taken (late pictures and events) or
// apart from the position told.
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
    auto start = TClock::now();
    if (c.Paused) {
        EXPECT_TRUE(Player.Paused());
        start = TClock::now();
        ASSERT_TRUE(Player.Resume());
    }
    const auto landedAt = TClock::now();
    const double t0 = target / 1e6;
    // What the player could have played by AWhen since AFrom: the sound the
    // device took, or the time gone by. Playing, the clip may go on from the
    // place sought any time after the seek was asked, and the test sees the
    // landing only later (a busy machine runs it late): nothing may be
    // ahead of what could be played since the seek was asked, nor behind
    // what must have been played since the landing was seen. Paused, both
    // count from the Resume.
    const bool bySound = c.Media != pmSilent && c.Sync == kAudio;
    const auto measure = [&](TClock::time_point AFrom) {
        const double takenAtFrom = bySound ? Sound.TakenBy(AFrom) : 0;
        return [&, AFrom, takenAtFrom](TClock::time_point AWhen) {
            return bySound ? Sound.TakenBy(AWhen) - takenAtFrom
                           : std::chrono::duration<double>(AWhen - AFrom).count();
        };
    };
    const auto since = measure(start);
    const auto atMost = measure(c.Paused ? start : asked);
    // the picture on screen at AWhen (-1: none since the start)
    const auto onScreen = [&](TClock::time_point AWhen) {
        double pts = -1;
        for (const auto& p : Display.All())
            if (p.When >= start && p.When <= AWhen) pts = p.Pts / 12800.0;
        return pts;
    };
    // Four moments, half a second apart: the first position delivered at
    // or after each (and, with moving pictures, the first picture shown)
    // is where the clip has got to in that time.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        const auto moment = start + std::chrono::milliseconds(500 * k);
        int64_t seen = -1;
        TClock::time_point seenAt;
        ASSERT_TRUE(WaitUntil([&] { return events.PositionFrom(std::max(moment, landedAt), seen, seenAt); }, 10))
            << "no position after " << 0.5 * k << " s (the player at " << Player.CurrentPTS() << ", paused "
            << Player.Paused() << ", seeking " << Player.Seeking() << ", sound taken " << Sound.Count()
            << ", positions told " << events.PositionsCopy().size() << ")";
        const double at = since(seenAt), pos = seen / 1e6;
        EXPECT_LE(pos, t0 + atMost(seenAt) + kEarly) << "the position ran ahead, " << at << " s after";
        if (bySound) {
            EXPECT_GE(pos, t0 + at - kLate) << "the position lags the sound, " << at << " s after";
        }
        if (!pictures) continue;
        // the picture follows the position (a picture on screen by then)
        if (const double pic = onScreen(seenAt); pic >= 0) {
            EXPECT_NEAR(pic, pos, kLate) << "the picture stands apart from the position, " << at << " s after";
        }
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
        EXPECT_LE(pts, t0 + atMost(shown.When) + kEarly) << "the picture ran ahead, " << pat << " s after";
        if (bySound) {
            EXPECT_GE(pts, t0 + pat - kLate) << "the picture lags the sound, " << pat << " s after";
        }
    }
    if (!pictures) return;
    // and no picture shown in those two seconds ran ahead of its time
    const auto end = start + std::chrono::seconds(2);
    int ahead = 0, count = 0;
    double worst = 0;
    for (const auto& p : Display.All()) {
        if (p.When < landedAt || p.When > end) continue;
        ++count;
        const double early = p.Pts / 12800.0 - t0 - atMost(p.When);
        worst = std::max(worst, early);
        ahead += early > kEarly;
    }
    EXPECT_EQ(ahead, 0) << "of " << count << " pictures, up to " << worst << " s ahead";
    // at the clip's pace: 25 a second, a few more or fewer
    EXPECT_LE(count, 2 * 25 + 10);
}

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


// The last place asked for wins: seeks asked for one after another (a
// dragged slider), waited for or not, paused or playing, land at the last
// one; paused, the picture and the position show it before the playback
// goes on; then the picture follows the position at the clip's pace, the
// position never goes back and nothing of an earlier place is shown.
enum TSeekRow { srOne, srRow, srRowWaited };

struct TLastSeekCase {
    const char* Name;
    TPaceMedia Media;
    bool Paused;
    TSeekRow Row;
};

class PlayerLastSeek : public PlayerTestBase, public ::testing::WithParamInterface<TLastSeekCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

// The places asked for, in order: paused, from 3.5 s down to 1.1 s (a
// slider dragged back); playing, to and fro between 7 and 9 s, then to 3 s.
std::vector<int64_t> SeekRow(const TLastSeekCase& ACase)
{
    std::vector<int64_t> row;
    if (ACase.Row == srOne) return {2 * kSecond};
    const int steps = ACase.Row == srRow ? (ACase.Paused ? 25 : 15) : 5;
    for (int i = 0; i < steps; ++i) {
        if (ACase.Paused)
            row.push_back(3500000 - int64_t(i) * 2400000 / (steps - 1));
        else
            row.push_back(7 * kSecond + (i % 2 ? 2 * kSecond : 0) - int64_t(i) * kSecond / (4 * steps));
    }
    if (!ACase.Paused) row.push_back(3 * kSecond);
    return row;
}

TEST_P(PlayerLastSeek, LandsAtTheLastPlaceAskedAndGoesOnFromThere)
{
    const TLastSeekCase& c = GetParam();
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(PaceMedia(c.Media), 0, false)) << Player.LastErrMsg();
    const bool pictures = c.Media != pmSong;  // moving pictures
    const bool sound = c.Media != pmSilent;
    // playing from 5 s
    Player.Seek(5 * kSecond, TSeekFlags{}, true);
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > 5 * kSecond + kSecond / 5; }, 10)) << Player.CurrentPTS();
    if (c.Paused) {
        ASSERT_TRUE(Player.Pause());
    }
    const std::vector<int64_t> row = SeekRow(c);
    const int64_t target = row.back();
    const auto interval = std::chrono::milliseconds(c.Paused ? 15 : 50);
    const size_t shownBefore = Display.Count();
    // (the last one asked for at once after the one before it: that one is
    // still on its way)
    for (size_t i = 0; i < row.size(); ++i) {
        if (c.Row == srRow && i > 0 && i + 1 < row.size()) std::this_thread::sleep_for(interval);
        Player.Seek(row[i], TSeekFlags{}, c.Row == srRowWaited);
    }
    const auto asked = TClock::now();
    // it lands at the last place asked for
    ASSERT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    const int64_t lag = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - asked).count();
    const int64_t after = c.Paused ? kSecond / 10 : lag + kSecond / 2;
    EXPECT_TRUE(WaitUntil([&] {
        const int64_t p = Player.CurrentPTS();
        return p >= target - kSecond / 10 && p <= target + after;
    }, 10)) << Player.CurrentPTS() << " for " << target;
    int64_t shown = -2;
    if (pictures) {
        EXPECT_TRUE(WaitUntil([&] {
            return Player.CurrentFrame(shown) && shown >= target - kSecond / 50 && shown <= target + after;
        }, 10)) << "the picture shown is at " << shown << " for " << target;
    } else {
        EXPECT_TRUE(WaitUntil([&] { return Display.Count() > shownBefore; }, 10)) << "the cover is not shown again";
    }
    // Nothing of an earlier place is told once the last place is asked for:
    // neither the place the player stood at nor the places asked for before.
    // (The handlers here run in the player's delivery thread, not the main
    // thread: one checked before the seek may reach the handler just after
    // it. A short grace lets that one through; a place told on while the
    // seek is on its way lasts longer.)
    {
        const auto p = events.PositionsCopy();
        std::lock_guard<std::mutex> g(events.Lock);
        std::string stale;
        for (size_t i = 0; i < p.size() && i < events.PositionTimes.size(); ++i) {
            if (events.PositionTimes[i] < asked + std::chrono::milliseconds(25)) continue;
            const int64_t since =
                std::chrono::duration_cast<std::chrono::microseconds>(events.PositionTimes[i] - asked).count();
            if (p[i] < target - kSecond / 10 || p[i] > target + since + kSecond / 2)
                stale += " " + std::to_string(p[i]);
        }
        EXPECT_TRUE(stale.empty()) << "positions of an earlier place told after the seek to " << target << ":"
                                   << stale;
    }
    auto start = TClock::now();
    if (c.Paused) {
        // paused: the picture and the position told show the new place
        // before the playback goes on
        int64_t told = -1;
        EXPECT_TRUE(WaitUntil([&] {
            const auto p = events.PositionsCopy();
            told = p.empty() ? -1 : p.back();
            return told >= target - kSecond / 10 && told <= target + kSecond / 10;
        }, 10)) << "the position told is " << told << " for " << target;
        EXPECT_TRUE(Player.Paused());
        start = TClock::now();
        ASSERT_TRUE(Player.Resume());
    }
    const size_t heardFrom = Sound.Count();
    const double base = c.Paused ? target / 1e6 : Player.CurrentPTS() / 1e6;
    const size_t positionsFrom = events.PositionsCopy().size();
    // two seconds of playing on
    const auto end = start + std::chrono::seconds(2);
    WaitUntil([&] { return TClock::now() >= end; }, 5);
    const double heard = SoundTakenUntil(Sound, heardFrom, end);
    const auto positions = events.PositionsCopy();
    const auto times = PositionArrivals(events);
    const auto shownAll = Display.All();
    // the picture on screen at AWhen (-1: none since the start)
    const auto onScreen = [&](TClock::time_point AWhen) {
        double pts = -1;
        for (const auto& p : shownAll)
            if (p.When >= start && p.When <= AWhen) pts = p.Pts / 12800.0;
        return pts;
    };
    ASSERT_GT(positions.size(), positionsFrom + 2) << "no position told while playing on";
    double last = -1, held = 0;
    int back = 0, before = 0, apart = 0;
    std::string backs;
    for (size_t i = positionsFrom; i < positions.size(); ++i) {
        if (times[i] > end) break;
        const double pos = positions[i] / 1e6;
        // (the sound's clock is read again from the device at each block:
        // a block handed late may take it back by a few hundredths)
        if (pos < last - 0.1) {
            ++back;
            backs += " " + std::to_string(last) + "->" + std::to_string(pos);
        }
        before += pos < target / 1e6 - 0.1;
        last = std::max(last, pos);
        if (!pictures) continue;
        const double pic = onScreen(times[i]);
        if (pic < 0) continue;
        // the picture follows the position: never one held under a running time
        if (std::fabs(pos - pic) > 0.5) {
            ++apart;
            held = std::max(held, pos - pic);
        }
    }
    EXPECT_EQ(back, 0) << "the position went back:" << backs;
    EXPECT_EQ(before, 0) << "positions of the place before the seek were told";
    EXPECT_EQ(apart, 0) << "the picture stood up to " << held << " s behind the position";
    int picturesBefore = 0, picturesBack = 0, count = 0;
    double lastPicture = -1;
    if (pictures)
        for (const auto& p : shownAll) {
            if (p.When < start || p.When > end) continue;
            ++count;
            const double pts = p.Pts / 12800.0;
            picturesBefore += pts < target / 1e6 - 0.02;
            picturesBack += pts < lastPicture;
            lastPicture = std::max(lastPicture, pts);
        }
    EXPECT_EQ(picturesBefore, 0) << "pictures of the place before the seek were shown";
    EXPECT_EQ(picturesBack, 0) << "the pictures went back";
    if (pictures) {
        EXPECT_GT(count, 10) << "the pictures did not move on";
    }
    // At the clip's pace: as far as the sound heard meanwhile, without sound
    // as far as its pictures (the player's clock is then its own).
    const double went = last - base;
    if (sound) {
        EXPECT_GT(went, heard - 0.5) << "the position lags the sound heard";
        EXPECT_LT(went, heard + 0.5) << "the position runs ahead of the sound heard";
    } else {
        EXPECT_GT(went, 0.5) << "the position hardly moved";
        EXPECT_LE(went, 2.25) << "the position ran ahead";
        EXPECT_GT(lastPicture, last - 0.5) << "the pictures lag the position";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerLastSeek,
    ::testing::Values(TLastSeekCase{"ClipOnePaused", pmClip, true, srOne},
                      TLastSeekCase{"ClipRowPaused", pmClip, true, srRow},
                      TLastSeekCase{"ClipRowWaitedPaused", pmClip, true, srRowWaited},
                      TLastSeekCase{"ClipOne", pmClip, false, srOne},
                      TLastSeekCase{"ClipRow", pmClip, false, srRow},
                      TLastSeekCase{"ClipRowWaited", pmClip, false, srRowWaited},
                      TLastSeekCase{"SilentOnePaused", pmSilent, true, srOne},
                      TLastSeekCase{"SilentRowPaused", pmSilent, true, srRow},
                      TLastSeekCase{"SilentRow", pmSilent, false, srRow},
                      TLastSeekCase{"SilentRowWaited", pmSilent, false, srRowWaited},
                      TLastSeekCase{"SongOnePaused", pmSong, true, srOne},
                      TLastSeekCase{"SongRowPaused", pmSong, true, srRow},
                      TLastSeekCase{"SongRow", pmSong, false, srRow},
                      TLastSeekCase{"SongRowWaitedPaused", pmSong, true, srRowWaited}),
    [](const ::testing::TestParamInfo<TLastSeekCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// Holds the decoding of a few pictures up (a machine starved for a moment,
// a slow picture hook): the picture after each is late to come.
class TPictureHoldUp : public TObject {
public:
    void Frame(TObject*, TAVPicture*, AVPixelFormat, int, int, const int64_t APts)
    {
        if (APts >= 1 * kSecond && APts < 1 * kSecond + kSecond / 20) std::this_thread::sleep_for(Hold);
        if (APts >= 2 * kSecond && APts < 2 * kSecond + kSecond / 20) std::this_thread::sleep_for(Hold);
    }
    std::chrono::milliseconds Hold{400};
};

class PlayerLatePicture : public PlayerTestBase, public ::testing::WithParamInterface<Tav_sync_type> {
protected:
    void TearDown() override { Player.Stop(true); }
    TPictureHoldUp HoldUp;  // (outlives the player's threads)
};

// A clip without sound whose next picture is late in coming: the time told
// stands at the picture on screen until it comes, and never goes back when
// it does; then it goes on.
TEST_P(PlayerLatePicture, TheTimeWaitsForALatePictureAndNeverGoesBack)
{
    TPlayerEvents& events = NewEvents();
    Player.OnFrameHook = TCustomPlayer::TFrameHookEvent::Bind(&HoldUp, &TPictureHoldUp::Frame);
    Player.SetFrameHook(true);
    Player.set_av_sync_type(GetParam());
    ASSERT_TRUE(Player.Open(PaceMedia(pmSilent), 0, false)) << Player.LastErrMsg();
    std::vector<std::pair<int64_t, int64_t>> read;  // the position read, the picture shown then
    ASSERT_TRUE(WaitUntil([&] {
        int64_t shown = -1;
        Player.CurrentFrame(shown);
        read.emplace_back(Player.CurrentPTS(), shown);
        return Player.CurrentPTS() > 3 * kSecond;
    }, 15)) << Player.CurrentPTS();
    const auto told = events.PositionsCopy();
    ASSERT_GT(told.size(), 20u);
    std::string backs, ahead;
    int aheadCount = 0;
    for (size_t i = 1; i < told.size(); ++i)
        if (told[i] < told[i - 1] - kSecond / 50)
            backs += " " + std::to_string(told[i - 1]) + "->" + std::to_string(told[i]);
    for (size_t i = 1; i < read.size(); ++i) {
        if (read[i].first < read[i - 1].first - kSecond / 50)
            backs += " read " + std::to_string(read[i - 1].first) + "->" + std::to_string(read[i].first);
        // (a picture lasts 40 ms)
        if (read[i].second >= 0 && read[i].first > read[i].second + kSecond / 10 && ++aheadCount <= 5)
            ahead += " " + std::to_string(read[i].first) + ">" + std::to_string(read[i].second);
    }
    EXPECT_TRUE(backs.empty()) << "the time went back:" << backs;
    EXPECT_EQ(aheadCount, 0) << "the time ran ahead of the picture on screen:" << ahead;
}

INSTANTIATE_TEST_SUITE_P(Seeks, PlayerLatePicture, ::testing::Values(kAudio, kVideo),
                         [](const ::testing::TestParamInfo<Tav_sync_type>& AInfo) {
                             return std::string(AInfo.param == kAudio ? "SoundClock" : "VideoClock");
                         });

class PlayerLateSound : public PlayerTestBase, public ::testing::WithParamInterface<TPaceMedia> {
protected:
    void TearDown() override { Player.Stop(true); }
};

// The sound device held up twice for 0.4 s (a starved machine): the time
// told, which the sound leads, stands at the end of the sound the device
// took until it takes more, and never goes back when it does.
TEST_P(PlayerLateSound, TheTimeWaitsForAHeldUpSoundDeviceAndNeverGoesBack)
{
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(PaceMedia(GetParam()), 0, false)) << Player.LastErrMsg();
    std::vector<int64_t> read;
    int holds = 0;
    TClock::time_point heldAt{};
    ASSERT_TRUE(WaitUntil([&] {
        const int64_t p = Player.CurrentPTS();
        read.push_back(p);
        if (!Sound.Held && holds < 2 && p > (holds + 1) * kSecond) {
            Sound.Held = true;
            heldAt = TClock::now();
            ++holds;
        } else if (Sound.Held && TClock::now() > heldAt + std::chrono::milliseconds(400)) {
            Sound.Held = false;
        }
        return holds == 2 && !Sound.Held && p > 3 * kSecond;
    }, 15)) << Player.CurrentPTS();
    std::string backs;
    for (size_t i = 1; i < read.size(); ++i)
        if (read[i] < read[i - 1] - kSecond / 50)
            backs += " read " + std::to_string(read[i - 1]) + "->" + std::to_string(read[i]);
    const auto told = events.PositionsCopy();
    for (size_t i = 1; i < told.size(); ++i)
        if (told[i] < told[i - 1] - kSecond / 50)
            backs += " " + std::to_string(told[i - 1]) + "->" + std::to_string(told[i]);
    EXPECT_TRUE(backs.empty()) << "the time went back:" << backs;
}

INSTANTIATE_TEST_SUITE_P(Seeks, PlayerLateSound, ::testing::Values(pmClip, pmSong),
                         [](const ::testing::TestParamInfo<TPaceMedia>& AInfo) {
                             return std::string(AInfo.param == pmClip ? "Clip" : "Song");
                         });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// Holds the first picture of a seek's landing up (a long key-picture
// interval, a large picture or a busy machine do the same): the picture hook
// sleeps on the picture at the place asked, once.
class TLandingHoldUp : public TObject {
public:
    void Frame(TObject*, TAVPicture*, AVPixelFormat, int, int, const int64_t APts)
    {
        if (!Armed || APts < Place - kSecond / 50 || APts >= Place + kSecond / 20 || Held.exchange(true)) return;
        std::this_thread::sleep_for(Hold);
        Done = true;
    }
    std::atomic<bool> Armed{false}, Held{false}, Done{false};
    std::atomic<int64_t> Place{0};
    std::chrono::milliseconds Hold{0};
};

struct THeldLandingCase {
    const char* Name;
    TPaceMedia Media;
    bool Paused;
    int HoldMs;
    bool Fails;  // the pictures of the new place never come (their filters fail)
};

class PlayerHeldLanding : public PlayerTestBase, public ::testing::WithParamInterface<THeldLandingCase> {
protected:
    void TearDown() override { Player.Stop(true); }
    TLandingHoldUp HoldUp;  // (outlives the player's threads)
};

// From 5.2 s back to 2 s, the landing held up: every place told after the
// ask (the position read and the positions delivered) is the place asked
// for until a picture (or, without moving pictures, the sound) of the new
// place is played, then goes on from there; none is of the place before,
// none goes back, and the pictures shown from the landing on are of the new
// place. Paused, the player then holds there; resumed, it goes on.
TEST_P(PlayerHeldLanding, TellsThePlaceAskedUntilItIsPlayedAndNeverThePlaceBefore)
{
    const THeldLandingCase& c = GetParam();
    TPlayerEvents& events = NewEvents();
    const int64_t target = 2 * kSecond;
    const bool pictures = c.Media != pmSong && !c.Fails;  // moving pictures of the new place
    HoldUp.Place = target;
    HoldUp.Hold = std::chrono::milliseconds(c.HoldMs);
    Player.OnFrameHook = TCustomPlayer::TFrameHookEvent::Bind(&HoldUp, &TLandingHoldUp::Frame);
    Player.SetFrameHook(true);
    ASSERT_TRUE(Player.Open(PaceMedia(c.Media), 0, false)) << Player.LastErrMsg();
    Player.Seek(5 * kSecond, TSeekFlags{}, true);
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > 5 * kSecond + kSecond / 5; }, 10)) << Player.CurrentPTS();
    if (c.Paused) ASSERT_TRUE(Player.Pause());
    if (c.Fails) Player.SetVideoFilters("nosuchfilter");
    HoldUp.Armed = true;
    const size_t shownBefore = Display.Count();
    Player.Seek(target, TSeekFlags{}, false);
    const auto asked = TClock::now();
    const auto since = [&](TClock::time_point AWhen) {
        return std::chrono::duration_cast<std::chrono::microseconds>(AWhen - asked).count();
    };
    // The landing: the held picture shown, the cover shown again, or (the
    // pictures failing) the seek over.
    const auto landed = [&] {
        if (c.Fails) return !Player.Seeking();
        if (c.HoldMs > 0 && !HoldUp.Done) return false;
        return Display.Count() > shownBefore && Display.Last().When > asked;
    };
    std::vector<std::pair<TClock::time_point, int64_t>> reads;  // the position read, when
    const auto readUntil = [&](const std::function<bool()>& AUntil) {
        return WaitUntil([&] {
            reads.emplace_back(TClock::now(), Player.CurrentPTS());
            return AUntil();
        }, 15);
    };
    ASSERT_TRUE(readUntil(landed)) << "no landing; the player at " << Player.CurrentPTS();
    const auto landedAt = TClock::now();
    const size_t landingRead = reads.size();
    auto goOn = landedAt;
    if (c.Paused) {
        // paused, it holds at the new place, its picture on screen
        ASSERT_TRUE(readUntil([&] { return TClock::now() > landedAt + std::chrono::milliseconds(300); }));
        int64_t shown = -2;
        if (pictures) {
            EXPECT_TRUE(Player.CurrentFrame(shown) && shown >= target - kSecond / 50 && shown <= target + kSecond / 10)
                << "the picture on screen is at " << shown;
        }
        EXPECT_TRUE(Player.Paused());
        goOn = TClock::now();
        ASSERT_TRUE(Player.Resume());
    }
    ASSERT_TRUE(readUntil([&] { return TClock::now() > goOn + std::chrono::milliseconds(500); }));

    // What may be told at AWhen: from the place asked for, no further than
    // the time since the ask (and a little more: the sound's device, a
    // picture queued); until the landing, with moving pictures, the place
    // asked for itself.
    std::string wrong, backs;
    const auto check = [&](const char* AWhat, TClock::time_point AWhen, int64_t APos, int64_t& ALast, bool AHeld) {
        const bool outside = AHeld ? std::llabs(APos - target) > kSecond / 50
                                   : APos < target - kSecond / 50 || APos > target + since(AWhen) + kSecond * 3 / 10;
        if (outside)
            wrong += std::string(" ") + AWhat + " " + std::to_string(APos) + " at " + std::to_string(since(AWhen));
        // (the sound's clock is read again at each block: a block handed
        // late may take it back by a hundredth or two)
        if (ALast >= 0 && APos < ALast - kSecond / 25)
            backs += std::string(" ") + AWhat + " " + std::to_string(ALast) + "->" + std::to_string(APos);
        ALast = std::max(ALast, APos);
    };
    int64_t lastRead = -1;
    for (size_t i = 0; i < reads.size(); ++i) check("read", reads[i].first, reads[i].second, lastRead, pictures && i + 1 < landingRead);
    // (The positions are delivered in the player's delivery thread here, not
    // the main thread: one checked just before the ask may reach the handler
    // just after it. A short grace lets that one through.)
    {
        const auto p = events.PositionsCopy();
        std::lock_guard<std::mutex> g(events.Lock);
        int64_t lastTold = -1;
        for (size_t i = 0; i < p.size() && i < events.PositionTimes.size(); ++i)
            if (events.PositionTimes[i] >= asked + std::chrono::milliseconds(25))
                check("told", events.PositionTimes[i], p[i], lastTold, false);
    }
    EXPECT_TRUE(wrong.empty()) << "places other than the one asked for (" << target << ") or where it went on:" << wrong;
    EXPECT_TRUE(backs.empty()) << "the place told went back:" << backs;
    EXPECT_GT(events.PositionsCopy().size(), 0u);
    if (!pictures) return;
    // the pictures shown from the landing on are of the new place, in order
    std::string shownWrong;
    double lastPicture = -1;
    int count = 0;
    for (const auto& p : Display.All()) {
        if (p.When < landedAt - std::chrono::milliseconds(5)) continue;
        ++count;
        const double pts = p.Pts / 12800.0;
        if (pts < target / 1e6 - 0.02 || pts < lastPicture) shownWrong += " " + std::to_string(pts);
        lastPicture = std::max(lastPicture, pts);
    }
    EXPECT_TRUE(shownWrong.empty()) << "pictures not of the new place, or going back:" << shownWrong;
    EXPECT_GT(count, 3) << "the pictures did not go on";
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerHeldLanding,
    ::testing::Values(THeldLandingCase{"ClipHeldAFifth", pmClip, false, 200, false},
                      THeldLandingCase{"ClipHeldLong", pmClip, false, 1600, false},
                      THeldLandingCase{"ClipHeldLongPaused", pmClip, true, 1600, false},
                      THeldLandingCase{"ClipHeldLongerPaused", pmClip, true, 4000, false},
                      THeldLandingCase{"ClipFails", pmClip, false, 0, true},
                      THeldLandingCase{"SilentHeldAFifthPaused", pmSilent, true, 200, false},
                      THeldLandingCase{"SilentHeldLong", pmSilent, false, 1600, false},
                      THeldLandingCase{"SilentHeldLonger", pmSilent, false, 4000, false},
                      THeldLandingCase{"SilentFailsPaused", pmSilent, true, 0, true},
                      THeldLandingCase{"SongHeldLong", pmSong, false, 1600, false},
                      THeldLandingCase{"SongHeldLongPaused", pmSong, true, 1600, false},
                      THeldLandingCase{"SongFailsPaused", pmSong, true, 0, true}),
    [](const ::testing::TestParamInfo<THeldLandingCase>& AInfo) { return std::string(AInfo.param.Name); });

class PlayerLandingSound : public PlayerTestBase, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override { Player.Stop(true); }
    TLandingHoldUp HoldUp;  // (outlives the player's threads)
};

// Playing, a seek whose first picture is late to come (a busy machine
// decoding up to the place, a long key-picture interval): the sound of the
// new place waits for it, so the picture, the place told and the sound go on
// together from the landing. (Played during the wait, the sound ran ahead of
// the pictures, and the place told, the picture's, caught up with it at once
// later: it ran ahead of the sound heard from the landing on.)
TEST_P(PlayerLandingSound, TheSoundOfTheNewPlaceWaitsForItsPicture)
{
    TPlayerEvents& events = NewEvents();
    const int64_t target = 2 * kSecond;
    HoldUp.Place = target;
    HoldUp.Hold = std::chrono::milliseconds(GetParam());
    Player.OnFrameHook = TCustomPlayer::TFrameHookEvent::Bind(&HoldUp, &TLandingHoldUp::Frame);
    Player.SetFrameHook(true);
    ASSERT_TRUE(Player.Open(PaceMedia(pmClip), 0, false)) << Player.LastErrMsg();
    Player.Seek(5 * kSecond, TSeekFlags{}, true);
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > 5 * kSecond + kSecond / 5; }, 10)) << Player.CurrentPTS();
    HoldUp.Armed = true;
    const auto asked = TClock::now();
    Player.Seek(target, TSeekFlags{}, false);
    int64_t shown = -2;
    ASSERT_TRUE(WaitUntil([&] {
        return HoldUp.Done && Display.Count() > 0 && Display.Last().When > asked && Player.CurrentFrame(shown) &&
               shown >= target - kSecond / 50 && shown <= target + kSecond / 10;
    }, 15)) << "no landing; the picture at " << shown;
    const auto start = TClock::now();
    const size_t heardFrom = Sound.Count();
    const int64_t base = Player.CurrentPTS();
    const size_t positionsFrom = events.PositionsCopy().size();
    const auto end = start + std::chrono::milliseconds(1500);
    WaitUntil([&] { return TClock::now() >= end; }, 5);
    const double heard = SoundTakenUntil(Sound, heardFrom, end);
    const auto positions = events.PositionsCopy();
    const auto times = PositionArrivals(events);
    int64_t last = base;
    for (size_t i = positionsFrom; i < positions.size() && i < times.size(); ++i)
        if (times[i] <= end) last = std::max(last, positions[i]);
    EXPECT_LE(base, target + kSecond / 10) << "the place told at the landing";
    const double went = (last - base) / 1e6;
    EXPECT_LT(went, heard + 0.5) << "the position runs ahead of the sound heard (from " << base << " to " << last << ")";
    EXPECT_GT(went, heard - 0.5) << "the position lags the sound heard (from " << base << " to " << last << ")";
}

INSTANTIATE_TEST_SUITE_P(Seeks, PlayerLandingSound, ::testing::Values(1000, 2500),
                         [](const ::testing::TestParamInfo<int>& AInfo) {
                             return "Held" + std::to_string(AInfo.param) + "ms";
                         });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

class PlayerSamePlace : public PlayerTestBase {
protected:
    void TearDown() override { Player.Stop(true); }
};

// Paused, the same place asked for twice, the positions served by the main
// thread, which serves the first landing's only after the second ask (that
// one, read before the second ask, is of an earlier seek): the place is told
// all the same, however close it lies to the one the first landing queued.
TEST_F(PlayerSamePlace, AskedTwiceWhilePausedIsTold)
{
    TPlayerEvents& events = NewEvents();
    Player.SetTriggerEventInMainThread(true);
    ASSERT_TRUE(Player.Open(PaceMedia(pmClip), 0, false)) << Player.LastErrMsg();
    Player.Seek(5 * kSecond, TSeekFlags{}, true);
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > 5 * kSecond + kSecond / 5; }, 10)) << Player.CurrentPTS();
    ASSERT_TRUE(Player.Pause());
    const auto told = [&] {
        const auto p = events.PositionsCopy();
        return p.empty() ? int64_t(-1) : p.back();
    };
    ASSERT_TRUE(WaitUntil([&] { return told() > 5 * kSecond && told() == Player.CurrentPTS(); }, 10)) << told();
    const auto near = [](int64_t APos) { return APos >= 2 * kSecond - kSecond / 50 && APos <= 2 * kSecond + kSecond / 50; };
    // the first landing, its position queued and not served
    Player.Seek(2 * kSecond, TSeekFlags{}, false);
    const auto limit = TClock::now() + std::chrono::seconds(10);
    while ((Player.Seeking() || !near(Player.CurrentPTS())) && TClock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(Player.Seeking());
    Player.Seek(2 * kSecond, TSeekFlags{}, false);
    EXPECT_TRUE(WaitUntil([&] { return near(told()); }, 5)) << "the position told is " << told();
    EXPECT_TRUE(Player.Paused());
}

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// A recording whose pictures end at 2.96 s while its sound runs on to 8 s.
std::string SoundTailMedia()
{
    return PlayerFixture("sound-tail.mp4", "-f lavfi -i testsrc=size=426x240:rate=25:duration=2.96 -f lavfi -i "
                                           "sine=frequency=440:sample_rate=48000:duration=8 -c:v libx264 "
                                           "-preset ultrafast -pix_fmt yuv420p -video_track_timescale 12800 "
                                           "-c:a aac");
}

constexpr int64_t kLastPicture = 2920000;  // the 74th picture, at 25 a second

struct TSoundTailCase {
    const char* Name;
    bool Paused;  // sought while paused, then resumed
    bool Waited;  // the seek waits for its landing
    std::vector<int64_t> Row;  // the places asked for, one after another
};

class PlayerSoundTail : public PlayerTestBase, public ::testing::WithParamInterface<TSoundTailCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

// A seek past the last picture, into the sound that runs on: the last
// picture stays on screen, and the place told from the landing on follows
// the sound heard, never going back (not to the last picture's time), to
// the end of the file.
TEST_P(PlayerSoundTail, ThePlaceToldFollowsTheSoundAndNeverGoesBack)
{
    const TSoundTailCase& c = GetParam();
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(SoundTailMedia(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond / 2; }, 10)) << Player.CurrentPTS();
    if (c.Paused) ASSERT_TRUE(Player.Pause());
    const auto before = TClock::now();
    for (const int64_t place : c.Row) Player.Seek(place, TSeekFlags{}, c.Waited);
    const int64_t target = c.Row.back();
    const auto asked = TClock::now();
    ASSERT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    // the last picture is the one on screen
    int64_t shown = -2;
    EXPECT_TRUE(WaitUntil([&] {
        return Player.CurrentFrame(shown) && std::llabs(shown - kLastPicture) <= kSecond / 50;
    }, 10)) << "the picture on screen is at " << shown;
    EXPECT_TRUE(WaitUntil([&] { return Display.Count() > 0 && Display.Last().When > before; }, 10))
        << "no picture shown after the seek";
    if (c.Paused) {
        // paused, the place told is the place asked for
        int64_t told = -1;
        EXPECT_TRUE(WaitUntil([&] {
            const auto p = events.PositionsCopy();
            told = p.empty() ? -1 : p.back();
            return std::llabs(told - target) <= kSecond / 10 && std::llabs(Player.CurrentPTS() - target) <= kSecond / 10;
        }, 10)) << "the position told is " << told << ", read " << Player.CurrentPTS() << ", for " << target;
        // and stays there
        std::vector<int64_t> reads;
        const auto holdUntil = TClock::now() + std::chrono::milliseconds(300);
        WaitUntil([&] {
            reads.push_back(Player.CurrentPTS());
            return TClock::now() >= holdUntil;
        }, 5);
        std::string moved;
        for (const int64_t r : reads)
            if (std::llabs(r - target) > kSecond / 10) moved += " " + std::to_string(r);
        EXPECT_TRUE(moved.empty()) << "paused, the place read moved from " << target << ":" << moved;
        EXPECT_TRUE(Player.Paused());
        ASSERT_TRUE(Player.Resume());
    }
    const auto start = TClock::now();
    const size_t heardFrom = Sound.Count();
    const size_t positionsFrom = events.PositionsCopy().size();
    // one and a half seconds of playing on, the place read all along
    std::vector<int64_t> reads;
    const auto end = start + std::chrono::milliseconds(1500);
    WaitUntil([&] {
        reads.push_back(Player.CurrentPTS());
        return TClock::now() >= end;
    }, 5);
    const double heard = SoundTakenUntil(Sound, heardFrom, end);
    // then on to the end of the file
    EXPECT_TRUE(WaitUntil([&] { return events.CountOf(psEnd) > 0; }, 15)) << "no end; at " << Player.CurrentPTS();
    const auto positions = events.PositionsCopy();
    const auto times = PositionArrivals(events);
    // Nothing told or read from the landing on lies before the place asked
    // for or goes back. (The positions are delivered outside the main
    // thread: one checked just before the ask may be delivered just after
    // it; a short grace lets it through.)
    std::string wrong;
    int wrongCount = 0;
    int64_t last = -1;
    const auto check = [&](const char* AWhat, int64_t APos) {
        if ((APos < target - kSecond / 10 || APos < last - kSecond / 20) && ++wrongCount <= 8)
            wrong += std::string(" ") + AWhat + " " + std::to_string(last) + "->" + std::to_string(APos);
        last = std::max(last, APos);
    };
    for (size_t i = 0; i < positions.size() && i < times.size(); ++i)
        if (times[i] >= asked + std::chrono::milliseconds(25)) check("told", positions[i]);
    last = -1;
    for (const int64_t r : reads) check("read", r);
    EXPECT_EQ(wrongCount, 0) << "places before " << target << " or going back, the first:" << wrong;
    // The place told follows the sound heard while playing on.
    int64_t lastInWindow = -1;
    for (size_t i = positionsFrom; i < positions.size() && i < times.size(); ++i)
        if (times[i] <= end) lastInWindow = std::max(lastInWindow, positions[i]);
    const double base = c.Paused ? target / 1e6 : reads.front() / 1e6;
    const double went = lastInWindow / 1e6 - base;
    EXPECT_GT(went, heard - 0.5) << "the position lags the sound heard (" << lastInWindow << " from " << base << ")";
    EXPECT_LT(went, heard + 0.5) << "the position runs ahead of the sound heard (" << lastInWindow << ")";
    // the end is told at the end of the sound, the last picture still on screen
    EXPECT_FALSE(positions.empty());
    if (!positions.empty()) {
        EXPECT_GE(positions.back(), 8 * kSecond - kSecond / 10) << "the last place told";
    }
    EXPECT_TRUE(Player.CurrentFrame(shown) && std::llabs(shown - kLastPicture) <= kSecond / 50)
        << "the picture on screen at the end is at " << shown;
    // once the last picture is shown after the seek, no other one is
    std::string otherPictures;
    bool lastShown = false;
    for (const auto& p : Display.All()) {
        if (p.When < before) continue;
        const bool isLast = std::llabs(int64_t(p.Pts) * kSecond / 12800 - kLastPicture) <= kSecond / 50;
        if (lastShown && !isLast) otherPictures += " " + std::to_string(p.Pts / 12800.0);
        lastShown = lastShown || isLast;
    }
    EXPECT_TRUE(lastShown) << "the last picture was not shown after the seek";
    EXPECT_TRUE(otherPictures.empty()) << "pictures other than the last shown after it:" << otherPictures;
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerSoundTail,
    ::testing::Values(TSoundTailCase{"Playing", false, false, {5 * kSecond}},
                      TSoundTailCase{"PlayingWaited", false, true, {5 * kSecond}},
                      TSoundTailCase{"PlayingRow", false, false, {4 * kSecond, 6 * kSecond, 5 * kSecond}},
                      TSoundTailCase{"Paused", true, false, {5 * kSecond}},
                      TSoundTailCase{"PausedWaited", true, true, {5 * kSecond}},
                      TSoundTailCase{"PausedRow", true, false, {4 * kSecond, 6 * kSecond, 5 * kSecond}}),
    [](const ::testing::TestParamInfo<TSoundTailCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// Pictures end at 0.96 s while the sound (plain PCM: 96 kB a second, so that
// what follows 20 s is more than the read queues take in) runs on to 240 s.
std::string LongTailMedia()
{
    return PlayerFixture("sound-long-tail.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i "
                                                "sine=frequency=440:sample_rate=48000:duration=240 -c:v libx264 "
                                                "-preset ultrafast -pix_fmt yuv420p -c:a pcm_s16le");
}

// Pictures stop from 3 s to 6 s (the picture at 2.96 s stands until 6 s)
// while the sound runs on: a still stretch of a screen recording. (A MOV
// gives each picture its duration, 3.04 s for that one; Matroska does not.)
std::string StillStretchMedia(const std::string& AExt)
{
    return PlayerFixture("still-stretch" + AExt,
                         "-f lavfi -i testsrc=size=160x120:rate=25:duration=9 -f lavfi -i "
                         "sine=frequency=440:sample_rate=48000:duration=9 "
                         "-vf select='not(between(t\\,3\\,5.99))' -fps_mode passthrough "
                         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac" +
                             std::string(AExt == ".mp4" ? " -video_track_timescale 12800" : ""));
}

struct TNoPictureCase {
    const char* Name;
    const char* StillStretch;  // the container of a still stretch, or "": the long tail
    int64_t Target;     // the place sought, or -1: plain play from the start
    bool Paused;        // sought while paused, then resumed
    int64_t From;       // the place the sound is followed from
};

class PlayerNoPicture : public PlayerTestBase, public ::testing::WithParamInterface<TNoPictureCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

// Where no picture moves (past the last one, or while one stands for
// seconds), the sound plays at once, the place told follows the sound heard
// and never goes back, and a paused seek tells the place asked for.
TEST_P(PlayerNoPicture, TheSoundPlaysAndThePlaceToldFollowsIt)
{
    const TNoPictureCase& c = GetParam();
    TPlayerEvents& events = NewEvents();
    const std::string media = *c.StillStretch ? StillStretchMedia(c.StillStretch) : LongTailMedia();
    ASSERT_TRUE(Player.Open(media, 0, false)) << Player.LastErrMsg();
    const auto told = [&] {
        const auto p = events.PositionsCopy();
        return p.empty() ? int64_t(-1) : p.back();
    };
    // the place read all along from the seek (or the start) on
    std::vector<int64_t> reads;
    const auto read = [&] {
        reads.push_back(Player.CurrentPTS());
        return reads.back();
    };
    if (c.Target >= 0) {
        ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond / 4; }, 10)) << Player.CurrentPTS();
        if (c.Paused) {
            ASSERT_TRUE(Player.Pause());
        }
        Player.Seek(c.Target, TSeekFlags{}, false);
        if (c.Paused) {
            EXPECT_TRUE(WaitUntil([&] {
                return !Player.Seeking() && std::llabs(told() - c.Target) <= kSecond / 50 &&
                       std::llabs(read() - c.Target) <= kSecond / 50;
            }, 10)) << "paused, the place told is " << told() << ", read " << Player.CurrentPTS() << ", for "
                    << c.Target;
            // and stays there once the seek's picture is shown
            const auto holdUntil = TClock::now() + std::chrono::milliseconds(300);
            std::string moved;
            WaitUntil([&] {
                const int64_t r = read(), t = told();
                if (std::llabs(r - c.Target) > kSecond / 50 || std::llabs(t - c.Target) > kSecond / 50)
                    moved = " read " + std::to_string(r) + ", told " + std::to_string(t);
                return TClock::now() >= holdUntil;
            }, 5);
            EXPECT_TRUE(moved.empty()) << "paused, the place moved from " << c.Target << ":" << moved;
            ASSERT_TRUE(Player.Resume());
        }
    }
    // the place goes on from where the sound is followed
    ASSERT_TRUE(WaitUntil([&] { return read() > c.From; }, 10)) << "the place stands at " << Player.CurrentPTS();
    const size_t readsFrom = reads.size();
    const auto start = TClock::now();
    const size_t heardFrom = Sound.Count();
    const size_t positionsFrom = events.PositionsCopy().size();
    const auto end = start + std::chrono::milliseconds(1000);
    // (the last place read is held against the sound taken when it was read)
    TClock::time_point lastRead;
    WaitUntil([&] {
        lastRead = TClock::now();
        read();
        return lastRead >= end;
    }, 5);
    const double heard = SoundTakenUntil(Sound, heardFrom, lastRead);
    const auto positions = events.PositionsCopy();
    const auto times = PositionArrivals(events);
    // nothing read lies before the place sought or goes back
    std::string back;
    int backCount = 0;
    int64_t last = c.Target >= 0 ? c.Target - kSecond / 10 : -1;
    for (const int64_t r : reads) {
        if (r < last - kSecond / 20 && ++backCount <= 8) back += " " + std::to_string(last) + "->" + std::to_string(r);
        last = std::max(last, r);
    }
    EXPECT_TRUE(back.empty()) << "the place read went back:" << back;
    int64_t told0 = -1, told1 = -1;
    for (size_t i = positionsFrom; i < positions.size() && i < times.size(); ++i) {
        if (times[i] > end) break;
        if (told0 < 0) told0 = positions[i];
        told1 = positions[i];
    }
    const int64_t first = reads[readsFrom];
    const double went = (std::max(told1, reads.back()) - first) / 1e6;
    EXPECT_GT(heard, 0.5) << "the sound device took too little to judge by";
    EXPECT_GT(went, heard - 0.3) << "the place lags the sound heard (" << first << " to " << reads.back() << ")";
    EXPECT_LT(went, heard + 0.3) << "the place runs ahead of the sound heard (" << first << " to " << reads.back()
                                 << ")";
    EXPECT_GE(told0, c.From - kSecond / 10) << "the first place told in the window";
    // the sound heard is the file's, not silence
    const auto samples = Sound.All();
    size_t loud = 0;
    for (size_t i = heardFrom; i < samples.size(); ++i) loud += std::abs(samples[i]) > 1000;
    EXPECT_GT(loud, (samples.size() - heardFrom) / 4) << "silence where the sound plays";
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerNoPicture,
    ::testing::Values(
        TNoPictureCase{"LongTailPlaying", "", 20 * kSecond, false, 20 * kSecond + kSecond / 10},
        TNoPictureCase{"LongTailPausedResumed", "", 20 * kSecond, true, 20 * kSecond + kSecond / 10},
        TNoPictureCase{"LongTailPlain", "", -1, false, kSecond + kSecond / 10},
        TNoPictureCase{"StillStretchPlaying", ".mp4", 4 * kSecond, false, 4 * kSecond + kSecond / 10},
        TNoPictureCase{"StillStretchPausedResumed", ".mp4", 4 * kSecond, true, 4 * kSecond + kSecond / 10},
        TNoPictureCase{"StillStretchMatroskaPlaying", ".mkv", 4 * kSecond, false, 4 * kSecond + kSecond / 10},
        TNoPictureCase{"StillStretchMatroskaPausedResumed", ".mkv", 4 * kSecond, true, 4 * kSecond + kSecond / 10}),
    [](const ::testing::TestParamInfo<TNoPictureCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test
