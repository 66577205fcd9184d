// Songs with a cover picture (an attached picture: one picture for the whole
// file, which the demuxer hands out again after every seek): the cover shows
// at once, the sound drives the position, a seek lands where asked (paused
// too, and a waited seek returns with it), a pause keeps the position, and a
// paused open reports its pause with the cover; without a sound output a
// song with a cover does not play; and a song without a picture reports the
// place of a paused seek.
#include <cmath>
#include <cstdlib>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

class PlayerCover : public PlayerTestBase, public ::testing::WithParamInterface<const char*> {
protected:
    // 30 s of a tone and a blue 96 x 64 cover, in the container and cover
    // codec of the parameter.
    std::string Song()
    {
        const std::string kind = GetParam();
        const std::string codecs = kind == "mp3"    ? "-c:a libmp3lame -c:v mjpeg"
                                   : kind == "flac" ? "-c:a flac -c:v png"
                                                    : "-c:a aac -c:v png";
        return PlayerFixture("cover." + kind,
                             "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=30 -f lavfi -i "
                             "color=c=0x2040E0:size=96x64:rate=25:duration=0.04 -map 0:a -map 1:v " +
                                 codecs + " -disposition:v attached_pic");
    }
    // The last picture shown is the blue cover (its middle's chroma).
    bool CoverShown()
    {
        if (Display.Count() == 0) return false;
        TShownPicture p = Display.Last();
        if (p.Width != 96 || p.Height != 64) return false;
        const size_t mid = size_t(p.Height / 4) * size_t(p.Width / 2) + size_t(p.Width / 4);
        return p.U[mid] > 170 && p.V[mid] < 115;
    }
    static constexpr int64_t kSecond = 1000000;
};

TEST_P(PlayerCover, TheCoverShowsAtOnceAndTheSoundDrivesThePosition)
{
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(Song(), 0, false)) << Player.LastErrMsg();
    EXPECT_TRUE(WaitUntil([&] { return CoverShown(); }, 5));
    // The position follows the sound heard: never the end before its time.
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond; }, 10)) << Player.CurrentPTS();
    EXPECT_LT(Player.CurrentPTS(), 5 * kSecond);
    EXPECT_EQ(events.CountOf(psEnd), 0);
    for (int64_t p : events.PositionsCopy()) EXPECT_LT(p, 5 * kSecond);
    Player.Stop(true);
}

TEST_P(PlayerCover, APausedSeekLandsWhereAskedAndPlaysOnFromThere)
{
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(Song(), 0, true)) << Player.LastErrMsg();
    // the paused open reports its pause with the cover
    ASSERT_TRUE(WaitUntil([&] { return events.CountOf(psPause) == 1; }, 3));
    EXPECT_TRUE(CoverShown());
    const int64_t target = kSecond * 45 / 2;  // 75 % of the song
    size_t before = Display.Count();
    // a waited seek returns with the picture of the new place
    Player.Seek(target, TSeekFlags{}, true);
    EXPECT_FALSE(Player.Seeking());
    EXPECT_TRUE(Player.Paused());
    EXPECT_TRUE(WaitUntil([&] { return Display.Count() > before && CoverShown(); }, 3));
    // the position reported while paused is the new place
    EXPECT_TRUE(WaitUntil([&] { return std::llabs(Player.CurrentPTS() - target) < kSecond / 5; }, 3))
        << Player.CurrentPTS() << " for " << target;
    int64_t told = -1;
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<int64_t> positions = events.PositionsCopy();
        told = positions.empty() ? -1 : positions.back();
        return std::llabs(told - target) < kSecond / 5;
    }, 3)) << "the position told is " << told << " for " << target;
    // playing on from there, and a pause keeps where it was
    ASSERT_TRUE(Player.Resume());
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > target + kSecond / 2; }, 10)) << Player.CurrentPTS();
    ASSERT_TRUE(Player.Pause());
    const int64_t paused = Player.CurrentPTS();
    EXPECT_GT(paused, target);
    EXPECT_LT(paused, target + 5 * kSecond);
    // (the refresh goes on while paused: the position stays)
    EXPECT_FALSE(WaitUntil([&] { return std::llabs(Player.CurrentPTS() - paused) > kSecond / 20; }, 1))
        << Player.CurrentPTS() << " after " << paused;
    EXPECT_EQ(events.CountOf(psEnd), 0);
    Player.Stop(true);
}

// With its sound turned off the song plays its cover alone: shown at once,
// a paused open reports its pause, a seek lands where asked and the position
// runs on from there.
TEST_P(PlayerCover, WithItsSoundTurnedOffTheCoverShowsAndThePositionMoves)
{
    Player.SetDisableAudio(true);
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(Song(), 0, true)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return events.CountOf(psPause) == 1; }, 3));
    EXPECT_TRUE(WaitUntil([&] { return CoverShown(); }, 3));
    const int64_t target = 10 * kSecond;
    Player.Seek(target, TSeekFlags{}, true);
    EXPECT_FALSE(Player.Seeking());
    EXPECT_TRUE(WaitUntil([&] { return std::llabs(Player.CurrentPTS() - target) < kSecond / 5; }, 3))
        << Player.CurrentPTS();
    ASSERT_TRUE(Player.Resume());
    EXPECT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > target + kSecond / 2; }, 5)) << Player.CurrentPTS();
    EXPECT_LT(Player.CurrentPTS(), target + 5 * kSecond);
    EXPECT_TRUE(CoverShown());
    // a pause keeps the place
    ASSERT_TRUE(Player.Pause());
    const int64_t paused = Player.CurrentPTS();
    EXPECT_GT(paused, target);
    EXPECT_FALSE(WaitUntil([&] { return std::llabs(Player.CurrentPTS() - paused) > kSecond / 20; }, 1))
        << Player.CurrentPTS() << " after " << paused;
    Player.Stop(true);
}

// A sound device that will not open (no sound driver, a device in use).
class TRefusingSound : public IPlayerAudioOutput {
public:
    bool Open(const TAudioSpec&, TAudioSpec&, TFill, std::string& AError) override
    {
        AError = "no sound device";
        return false;
    }
    void Pause(bool) override {}
    void Close() override {}
};

// With a sound device that will not open, a song with a cover does not open
// and says why, as a song without a cover does (its cover is no film to
// watch in silence); a film still plays its pictures without its sound.
TEST_P(PlayerCover, WhenNoSoundOutputOpensTheSongSaysSoAndAFilmPlaysItsPictures)
{
    TRefusingSound refusing;
    Player.SetAudioOutput(&refusing);
    const std::string song = Song();
    EXPECT_FALSE(Player.Open(song, 0, false));
    EXPECT_TRUE(Player.NoSoundOutput());
    EXPECT_EQ(Player.LastErrMsg(), song + ": no sound output could be opened.");
    EXPECT_EQ(Player.PlayState(), psStop);
    EXPECT_EQ(Display.Count(), 0u) << "no cover shown";
    Player.Stop(true);
    const std::string film = PlayerFixture("tone-1s.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi "
                                                          "-i sine=f=440:r=44100:d=1 -c:v libx264 -preset ultrafast "
                                                          "-pix_fmt yuv420p -c:a aac -shortest");
    ASSERT_TRUE(Player.Open(film, 0, false)) << Player.LastErrMsg();
    EXPECT_FALSE(Player.NoSoundOutput());
    EXPECT_TRUE(WaitUntil([&] { return Display.Count() > 0; }, 5));
    Player.Stop(true);
}

// The same for a song without a cover: the position reported while paused
// after a seek is the place asked for, not the place before it.
class PlayerSong : public PlayerTestBase {};

TEST_F(PlayerSong, APausedSeekInASongWithoutPicturesReportsThePlaceAskedFor)
{
    const std::string song = PlayerFixture("song.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
                                                       "-c:a libmp3lame");
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(song, 0, true)) << Player.LastErrMsg();
    ASSERT_TRUE(Player.Paused());
    const int64_t target = 15000000;
    Player.Seek(target, TSeekFlags{}, true);
    EXPECT_TRUE(Player.Paused());
    EXPECT_TRUE(WaitUntil([&] { return std::llabs(Player.CurrentPTS() - target) < 200000; }, 3)) << Player.CurrentPTS();
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<int64_t> p = events.PositionsCopy();
        return !p.empty() && std::llabs(p.back() - target) < 200000;
    }, 3));
    Player.Stop(true);
}

INSTANTIATE_TEST_SUITE_P(Songs, PlayerCover, ::testing::Values("mp3", "flac", "m4a"));

}  // namespace
}  // namespace tarnello::test
