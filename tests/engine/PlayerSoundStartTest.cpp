// A recording whose sound starts seconds after its pictures (a screen
// recording whose microphone came in late): the pictures before the sound
// are shown at their own pace, with silence, the place running with them;
// then the sound joins at its own time, heard when its picture is shown.
// Played from the start, from a seek into the pictures before the sound,
// from a paused open and from a seek back; a file whose sound starts with
// its pictures is the control. And the mirror: a sound that ends before
// the pictures (below).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

// Pictures at 25 a second for 8 s (time stamps in milliseconds); a 440 Hz
// tone from ASoundFrom seconds to the end, its first time stamp there.
std::string LateSoundMedia(const std::string& AExt, int ASoundFrom)
{
    const std::string name = "sound-from-" + std::to_string(ASoundFrom) + AExt;
    return PlayerFixture(name, "-f lavfi -i testsrc2=size=160x90:rate=25:duration=8 " +
                                   (ASoundFrom > 0 ? "-itsoffset " + std::to_string(ASoundFrom) + " " : std::string()) +
                                   "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
                                   std::to_string(8 - ASoundFrom) +
                                   " -map 0:v -map 1:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac" +
                                   (AExt == ".mp4" ? " -video_track_timescale 1000" : ""));
}

// Played from the start, from a paused open, from a seek to 1 s while the
// first pictures play, from a seek back to 1 s once the sound plays, and on
// from a pause at 1.5 s (in the silence before the sound).
enum TStartWay { swPlay, swPausedOpen, swSeek, swSeekBack, swPauseInSilence };

struct TLateSoundCase {
    const char* Name;
    const char* Ext;
    int SoundFrom;  // seconds
    TStartWay Way;
};

void PrintTo(const TLateSoundCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

constexpr int64_t kSeekPlace = kSecond;

class PlayerSoundStartingLate : public PlayerTestBase, public ::testing::WithParamInterface<TLateSoundCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

TEST_P(PlayerSoundStartingLate, ThePicturesBeforeItAreShownInTheirTimeAndTheSoundJoinsAtItsOwn)
{
    const TLateSoundCase& c = GetParam();
    const std::string media = LateSoundMedia(c.Ext, c.SoundFrom);
    Display.KeepPlanes = false;
    int64_t from = c.Way == swSeek || c.Way == swSeekBack ? kSeekPlace : 0;
    ASSERT_TRUE(Player.Open(media, 0, c.Way == swPausedOpen)) << Player.LastErrMsg();
    if (c.Way == swPausedOpen) {
        ASSERT_TRUE(WaitUntil([&] { return Player.Paused() && Display.Count() > 0; }, 10));
        ASSERT_TRUE(Player.Resume());
    } else if (c.Way == swSeek) {
        ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond / 4; }, 10)) << Player.CurrentPTS();
    } else if (c.Way == swSeekBack) {
        // played on into the sound, then back into the pictures before it
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() > 0 && Display.Last().Pts >= 5600; }, 15));
    } else if (c.Way == swPauseInSilence) {
        ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond * 3 / 2; }, 10)) << Player.CurrentPTS();
        ASSERT_TRUE(Player.Pause());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        from = Player.CurrentPTS();
        ASSERT_LT(from, 2 * kSecond) << "the place read jumped";
        ASSERT_TRUE(Player.Resume());
    }
    if (c.Way == swSeek || c.Way == swSeekBack) {
        Player.Seek(kSeekPlace, TSeekFlags{}, false);
        // (the pictures of the place before it are no longer shown)
        ASSERT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    }
    const auto start = TClock::now();
    // the place read all along, until the pictures are half a second into the sound
    struct TRead {
        TClock::time_point When;
        int64_t Place;
    };
    std::vector<TRead> reads;
    const bool reached = WaitUntil([&] {
        reads.push_back({TClock::now(), Player.CurrentPTS()});
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const size_t n = Display.Count();
        return n > 0 && Display.Last().When > start && Display.Last().Pts >= 5500;
    }, 15);
    const auto shown = Display.All();
    const auto samples = Sound.All();
    Player.Stop(true);
    ASSERT_TRUE(reached) << "the pictures did not reach 5.5 s: the last shown is at "
                         << (shown.empty() ? -1 : shown.back().Pts) << " ms, the place read "
                         << (reads.empty() ? -1 : reads.back().Place);
    // The pictures from half a second after the place played from to 4.5 s
    // are shown, from its start to its end (a busy machine leaves late ones
    // out), at their own pace.
    const int64_t firstMs = from / 1000 + 500, lastMs = 4500;
    std::vector<TShownPicture> before;
    for (const TShownPicture& p : shown)
        if (p.When > start && p.Pts >= firstMs && p.Pts <= lastMs &&
            (before.empty() || p.Pts > before.back().Pts))
            before.push_back(p);
    const size_t expected = size_t((lastMs - firstMs) / 40 + 1);
    EXPECT_GE(before.size(), expected / 4)
        << "of the " << expected << " pictures from " << firstMs << " ms to " << lastMs << " ms";
    if (!before.empty()) {
        EXPECT_LE(before.front().Pts, firstMs + 1000) << "the first picture shown of the stretch";
        EXPECT_GE(before.back().Pts, lastMs - 1000) << "the last picture shown of the stretch";
    }
    // The place read runs with the time played: it never reads more than
    // the place played from and the time since (the sound's start long
    // before its time above all).
    std::string ahead;
    for (const TRead& r : reads) {
        const double since = std::chrono::duration<double>(r.When - start).count();
        if (r.Place > from + int64_t((since + 0.75) * kSecond) && ahead.size() < 200)
            ahead += " " + std::to_string(r.Place) + " after " + std::to_string(since) + " s;";
    }
    EXPECT_TRUE(ahead.empty()) << "the place read ran ahead of the time played:" << ahead;
    if (before.size() < 2) return;
    // (neither at once nor slowed down; a machine held up a moment shows
    // the pictures after it faster until they are in time again)
    const double took = std::chrono::duration<double>(before.back().When - before.front().When).count();
    const double span = (before.back().Pts - before.front().Pts) / 1000.0;
    EXPECT_GT(took, span * 3 / 4) << "the pictures from " << before.front().Pts << " ms to " << before.back().Pts
                                  << " ms were shown in " << took << " s";
    EXPECT_LT(took, span * 5 / 4 + 0.2) << "the pictures from " << before.front().Pts << " ms to "
                                        << before.back().Pts << " ms were shown in " << took << " s";
    // The sound (silence before its start) begins when the picture of its
    // start is shown: the first loud sample taken after the first picture
    // counted above, against the time the first picture from the sound's
    // start on was shown, less its distance from that start.
    const TShownPicture* joined = nullptr;
    for (const TShownPicture& p : shown)
        if (p.When >= before.front().When && p.Pts >= std::max<int64_t>(c.SoundFrom * 1000, before.front().Pts)) {
            joined = &p;
            break;
        }
    ASSERT_NE(joined, nullptr);
    const int channels = std::max(1, Sound.Granted.Channels);
    size_t i = 0;
    while (i < samples.size() && Sound.WhenTaken(i) < before.front().When) i += size_t(channels) * 256;
    while (i < samples.size() && std::abs(samples[i]) <= 1000) ++i;
    ASSERT_LT(i, samples.size()) << "no sound heard";
    const double due = (joined->Pts - std::max<int64_t>(c.SoundFrom * 1000, before.front().Pts)) / 1000.0;
    const double apart = std::chrono::duration<double>(Sound.WhenTaken(i) - joined->When).count() + due;
    EXPECT_NEAR(apart, 0, 0.3) << "the sound began " << apart << " s after its time by the picture at "
                               << joined->Pts << " ms";
}

INSTANTIATE_TEST_SUITE_P(
    Starts, PlayerSoundStartingLate,
    ::testing::Values(TLateSoundCase{"MatroskaPlayed", ".mkv", 5, swPlay},
                      TLateSoundCase{"Mp4Played", ".mp4", 5, swPlay},
                      TLateSoundCase{"MatroskaSought", ".mkv", 5, swSeek},
                      TLateSoundCase{"Mp4SoughtBack", ".mp4", 5, swSeekBack},
                      TLateSoundCase{"MatroskaPausedOpen", ".mkv", 5, swPausedOpen},
                      TLateSoundCase{"Mp4PausedInTheSilence", ".mp4", 5, swPauseInSilence},
                      TLateSoundCase{"SoundFromTheStart", ".mkv", 0, swPlay}),
    [](const ::testing::TestParamInfo<TLateSoundCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// A sound alone, or a song with its cover, starting at 5 s by its time
// stamps: the file's start is the sound's, so it plays at once and the
// place runs from 0 (no silence is played before it).
class PlayerSoundAloneStartingLate : public PlayerTestBase, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override { Player.Stop(true); }
};

TEST_P(PlayerSoundAloneStartingLate, PlaysAtOnceFromThePlaceZero)
{
    const std::string kind = GetParam();
    const std::string media =
        kind == "cover" ? PlayerFixture("sound-from-5-cover.m4a",
                                        "-itsoffset 5 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                                        "-f lavfi -i color=c=0x2040E0:size=96x64:rate=25:duration=0.04 -map 0:a "
                                        "-map 1:v -c:a aac -c:v png -disposition:v attached_pic")
                        : PlayerFixture("sound-from-5-alone.mka",
                                        "-itsoffset 5 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                                        "-c:a aac");
    ASSERT_TRUE(Player.Open(media, 0, false)) << Player.LastErrMsg();
    const auto start = TClock::now();
    std::vector<int64_t> reads;
    WaitUntil([&] {
        reads.push_back(Player.CurrentPTS());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return TClock::now() - start > std::chrono::milliseconds(1200);
    }, 5);
    const auto samples = Sound.All();
    Player.Stop(true);
    size_t loud = 0;
    for (const int16_t s : samples) loud += std::abs(s) > 1000;
    EXPECT_GT(loud, samples.size() / 3) << "silence where the sound plays";
    EXPECT_GT(reads.back(), kSecond / 2) << "the place stood";
    for (const int64_t r : reads) EXPECT_LT(r, 2 * kSecond) << "the place read is not from 0";
}

INSTANTIATE_TEST_SUITE_P(Starts, PlayerSoundAloneStartingLate, ::testing::Values("alone", "cover"),
                         [](const ::testing::TestParamInfo<const char*>& AInfo) {
                             return std::string(AInfo.param) == "cover" ? "WithItsCover" : "Alone";
                         });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// A sound that ends before the pictures (a microphone that stopped early, a
// song's visualisation that goes on past it): once the sound has ended the
// pictures keep their own pace to their end, as where there is no sound.
// Pictures at 25 a second for 12 s (time stamps in milliseconds); a tone
// from the start to ASoundTo seconds.
std::string EarlyEndingSoundMedia(int ASoundTo)
{
    return PlayerFixture("sound-to-" + std::to_string(ASoundTo) + "-of-12.mkv",
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=12 -f lavfi -i sine=frequency=440:"
                         "sample_rate=48000:duration=" + std::to_string(ASoundTo) +
                             " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac");
}

// Played from the start, from a seek to 3 s, and paused at 5.5 s (past the
// sound's end) for half a second; a sound to the end is the control.
enum TEndWay { ewPlay, ewSeek, ewPauseAfterTheEnd };

struct TEarlyEndCase {
    const char* Name;
    int SoundTo;  // seconds
    TEndWay Way;
};

void PrintTo(const TEarlyEndCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class PlayerSoundEndingEarly : public PlayerTestBase, public ::testing::WithParamInterface<TEarlyEndCase> {
protected:
    void TearDown() override
    {
        Player.Stop(true);
        Player.OnAudioHook = nullptr;
    }
};

// The picture at 11 s is shown within half a second of its time (counted
// from the last sound handed over before it, with the pause's length), and
// no picture waits a second or more after the one before it (but across
// the pause).
TEST_P(PlayerSoundEndingEarly, ThePicturesKeepTheirPaceToTheirEnd)
{
    const TEarlyEndCase& c = GetParam();
    const std::string media = EarlyEndingSoundMedia(c.SoundTo);
    Display.KeepPlanes = false;
    TSoundHanded sound;
    Player.SetAudioHook(true);
    Player.OnAudioHook = MakeEvent(&sound, &TSoundHanded::Hook);
    ASSERT_TRUE(Player.Open(media, 0, false)) << Player.LastErrMsg();
    auto from = TClock::now();
    if (c.Way == ewSeek) {
        ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond / 4; }, 10)) << Player.CurrentPTS();
        Player.Seek(3 * kSecond, TSeekFlags{}, false);
        from = TClock::now();
    }
    double paused = 0;
    TClock::time_point pausedAt = TClock::time_point::max(), resumedAt = TClock::time_point::max();
    if (c.Way == ewPauseAfterTheEnd) {
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() > 0 && Display.Last().Pts >= 5500; }, 15))
            << "the pictures did not reach 5.5 s: the last shown is at "
            << (Display.Count() ? Display.Last().Pts : -1) << " ms";
        pausedAt = TClock::now();
        ASSERT_TRUE(Player.Pause());
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // (the pause's length)
        ASSERT_TRUE(Player.Resume());
        resumedAt = TClock::now();
        paused = std::chrono::duration<double>(resumedAt - pausedAt).count();
    }
    const bool reached = WaitUntil([&] { return Display.Count() > 0 && Display.Last().Pts >= 11000; }, 20);
    const auto shown = Display.All();
    const auto blocks = sound.All();
    Player.Stop(true);
    ASSERT_TRUE(reached) << "the picture at 11 s was not shown: the last shown is at "
                         << (shown.empty() ? -1 : shown.back().Pts) << " ms";
    // the picture at 11 s, and the last sound handed over before it
    const TShownPicture* at11 = nullptr;
    for (const TShownPicture& p : shown)
        if (p.When > from && p.Pts >= 11000) {
            at11 = &p;
            break;
        }
    ASSERT_NE(at11, nullptr);
    const TSoundHanded::TBlock* ref = nullptr;
    for (const auto& b : blocks)
        if (b.When > from && b.When < at11->When && b.From <= 11) ref = &b;
    ASSERT_NE(ref, nullptr) << "no sound handed over";
    const double pausedBetween = ref->When < pausedAt ? paused : 0;
    const double late = std::chrono::duration<double>(at11->When - ref->When).count() - pausedBetween -
                        (at11->Pts / 1000.0 - ref->From);
    EXPECT_NEAR(late, 0, 0.5) << "the picture at " << at11->Pts << " ms came " << late
                              << " s after its time by the sound at " << ref->From << " s";
    double longest = 0;
    int64_t longestAt = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i - 1].When < from || (shown[i - 1].When <= resumedAt && shown[i].When >= pausedAt)) continue;
        const double wait = std::chrono::duration<double>(shown[i].When - shown[i - 1].When).count();
        if (wait > longest) longest = wait, longestAt = shown[i].Pts;
    }
    EXPECT_LT(longest, 1.0) << "the picture at " << longestAt << " ms waited " << longest << " s";
}

INSTANTIATE_TEST_SUITE_P(Ends, PlayerSoundEndingEarly,
                         ::testing::Values(TEarlyEndCase{"Played", 4, ewPlay}, TEarlyEndCase{"SoughtTo3s", 4, ewSeek},
                                           TEarlyEndCase{"PausedAfterItsEnd", 4, ewPauseAfterTheEnd},
                                           TEarlyEndCase{"SoundToTheEnd", 12, ewPlay}),
                         [](const ::testing::TestParamInfo<TEarlyEndCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

}  // namespace
}  // namespace tarnello::test
