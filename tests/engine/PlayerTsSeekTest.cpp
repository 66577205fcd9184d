// A paused seek shows the picture at the place asked for (the latest one at
// or before it) in every container: in MPEG transport streams (no index; a
// seek there lands on any packet, not on a key frame) as in MP4.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

constexpr int kRate = 25;
// 4 s of pictures at 25 a second, a key frame every AGop pictures, with sound.
std::string NumberedClip(const std::string& AExt, int AGop)
{
    const std::string gop = std::to_string(AGop);
    return PlayerFixture("numbered-gop" + gop + AExt,
                         "-f lavfi -i color=c=black:size=160x120:rate=25:duration=4,geq=lum='16+2*N':cb=128:cr=128 "
                         "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -pix_fmt yuv420p "
                         "-qp 4 -bf 2 -g " + gop + " -keyint_min " + gop + " -sc_threshold 0 -c:a mp2 -b:a 64k");
}

struct TTsSeekCase {
    const char* Name;
    const char* Ext;
    int Gop;           // pictures from one key frame to the next
    int64_t TargetMs;  // the place asked for
};

class PlayerTsSeek : public PlayerTestBase, public ::testing::WithParamInterface<TTsSeekCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

// Opened paused, then sought while paused: the picture on screen is the one
// at the place (told by its time and by its brightness); resumed, it plays on
// from there.
TEST_P(PlayerTsSeek, APausedSeekShowsThePictureAtThePlaceAndGoesOnFromIt)
{
    const TTsSeekCase& c = GetParam();
    const std::string file = NumberedClip(c.Ext, c.Gop);
    ASSERT_TRUE(Player.Open(file, 0, true)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1 && Player.Paused(); }));
    const int64_t target = c.TargetMs * 1000;
    const int expected = int(c.TargetMs * kRate / 1000);  // the latest picture at or before the place
    const size_t before = Display.Count();
    Player.Seek(target, TSeekFlags{}, true);
    // (the seek's picture, once shown, stays on screen: the file is paused)
    const auto number = [&] {
        const TShownPicture p = Display.Last();
        return p.Y.empty() ? -1.0 : (p.Y[p.Y.size() / 2] - 16) / 2.0;
    };
    const bool arrived = WaitUntil([&] {
        return !Player.Seeking() && Display.Count() > before && std::fabs(number() - expected) <= 0.5;
    }, 5);
    EXPECT_TRUE(arrived) << "sought " << c.TargetMs << " ms: the picture shown is number " << number() << " (stamped "
                         << Display.Last().Pts << "), not " << expected << "; " << Display.Count() - before
                         << " shown since the seek";
    int64_t shown = -1;
    Player.CurrentFrame(shown);
    // (within half a picture: the sound of a transport stream may start a
    // little before its pictures, the file's time 0)
    EXPECT_NEAR(double(shown), double(expected) * kSecond / kRate, kSecond / kRate / 2.0)
        << "the picture on screen is told at " << shown;
    EXPECT_TRUE(Player.Paused());

    // Resumed, it goes on from there: the pictures from the place on, in
    // order, and the place told from the place asked for.
    const size_t held = Display.Count();
    ASSERT_TRUE(Player.Resume());
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= held + 3 || Player.CurrentPTS() >= 3900 * 1000; }, 10));
    const int64_t told = Player.CurrentPTS();
    EXPECT_GE(told, target - kSecond / kRate) << "the place told went back from the place asked for";
    std::string wrong;
    double last = expected;
    const std::vector<TShownPicture> all = Display.All();
    for (size_t i = held; i < all.size(); ++i) {
        const double n = (all[i].Y[all[i].Y.size() / 2] - 16) / 2.0;
        if (n < last - 0.5) wrong += " " + std::to_string(n);
        last = std::max(last, n);
    }
    EXPECT_TRUE(wrong.empty()) << "pictures before the place, or going back, after number " << expected << ":" << wrong;
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerTsSeek,
    ::testing::Values(TTsSeekCase{"TsStart", ".ts", 12, 0}, TTsSeekCase{"TsBetweenKeys", ".ts", 12, 500},
                      TTsSeekCase{"TsOnAKey", ".ts", 12, 960}, TTsSeekCase{"TsMiddle", ".ts", 12, 2000},
                      TTsSeekCase{"TsNearTheEnd", ".ts", 12, 3500}, TTsSeekCase{"M2tsStart", ".m2ts", 12, 0},
                      TTsSeekCase{"M2tsBetweenKeys", ".m2ts", 12, 1000},
                      TTsSeekCase{"M2tsNearTheEnd", ".m2ts", 12, 3500},
                      TTsSeekCase{"TsLongGopStart", ".ts", 38, 0}, TTsSeekCase{"TsLongGopMiddle", ".ts", 38, 2000},
                      TTsSeekCase{"TsLongGopBeforeAKey", ".ts", 38, 1480},
                      // (no key picture after the place: the last one is before it)
                      TTsSeekCase{"TsLongGopAfterTheLastKey", ".ts", 38, 3500},
                      TTsSeekCase{"Mp4Start", ".mp4", 12, 0}, TTsSeekCase{"Mp4BetweenKeys", ".mp4", 12, 500},
                      TTsSeekCase{"Mp4NearTheEnd", ".mp4", 12, 3500}),
    [](const ::testing::TestParamInfo<TTsSeekCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// Two recordings joined end to end (the second's time stamps start over
// where the first's did): a seek by time finds the picture at the place in
// the first; one by bytes still lands in the part asked for, at a picture it
// can decode whole.
class PlayerJoinedTsSeek : public PlayerTestBase {
protected:
    void TearDown() override { Player.Stop(true); }
};

TEST_F(PlayerJoinedTsSeek, TimeSeeksFindThePictureAtThePlaceAndByteSeeksTheBytesAskedFor)
{
    const std::string first = NumberedClip(".ts", 12);
    const std::string joined = FixtureFolder() + "/player-joined.ts";
    ASSERT_EQ(RunCommand("cat '" + first + "' '" + first + "' > '" + joined + "'"), 0);
    struct stat st{};
    ASSERT_EQ(::stat(joined.c_str(), &st), 0);
    ASSERT_TRUE(Player.Open(joined, 0, true)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1 && Player.Paused(); }));
    const auto number = [&] {
        const TShownPicture p = Display.Last();
        return p.Y.empty() ? -1.0 : (p.Y[p.Y.size() / 2] - 16) / 2.0;
    };
    struct TAsk {
        int64_t Place;  // microseconds, or bytes
        bool Bytes;
        int Lowest, Highest;  // the pictures that may be shown
    };
    // (the middle of the second recording: a key picture within half a
    // second after it)
    const int64_t secondMiddle = int64_t(st.st_size) * 3 / 4;
    for (const TAsk& a : {TAsk{1000 * 1000, false, 25, 25}, TAsk{3000 * 1000, false, 75, 75},
                          TAsk{2000 * 1000, false, 50, 50}, TAsk{500 * 1000, false, 12, 12},
                          TAsk{secondMiddle, true, 48, 62}}) {
        const size_t before = Display.Count();
        Player.Seek(a.Place, a.Bytes ? TSeekFlags{sfByte} : TSeekFlags{}, true);
        const bool arrived = WaitUntil([&] {
            const double n = number();
            return !Player.Seeking() && Display.Count() > before && n >= a.Lowest - 0.5 && n <= a.Highest + 0.5;
        }, 5);
        EXPECT_TRUE(arrived) << "sought " << a.Place << (a.Bytes ? " bytes" : " us") << ": the picture shown is number "
                             << number() << ", not " << a.Lowest << ".." << a.Highest;
    }
    EXPECT_TRUE(Player.Paused());
}

}  // namespace
}  // namespace tarnello::test
