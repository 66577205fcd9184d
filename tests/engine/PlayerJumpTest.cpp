// Recordings in MPEG-TS joined end to end, as cat joins them: the time
// stamps jump where the second recording begins, far ahead of the first's
// end or far back. Such a jump is neither a picture's duration nor a lag of
// the pictures behind the sound: the second recording's pictures are shown
// one after the other, as the first's were, none waiting.
#include <string>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

// A 5 s recording (pictures at 25 a second, H.264; MP2 sound) whose time
// stamps begin at AOffset + 1.4 s (the muxer's delay).
std::string Recording(int AOffset)
{
    return PlayerFixture("recording-5s-at-" + std::to_string(AOffset) + ".ts",
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=5 -f lavfi -i sine=f=440:r=48000:d=5 "
                         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a mp2 -b:a 64k "
                         "-output_ts_offset " + std::to_string(AOffset));
}

struct TJumpCase {
    const char* Name;
    int First, Second;  // each recording's offset (s)
};

void PrintTo(const TJumpCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

std::string Joined(const TJumpCase& ACase)
{
    const std::string first = Recording(ACase.First), second = Recording(ACase.Second);
    const std::string path = FixtureFolder() + "/player-joined-" + std::to_string(ACase.First) + "-" +
                             std::to_string(ACase.Second) + ".ts";
    const std::string tmp = path + "." + std::to_string(::getpid());
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) {
        EXPECT_EQ(RunCommand("cat '" + first + "' '" + second + "' > '" + tmp + "'"), 0);
        std::rename(tmp.c_str(), path.c_str());
    }
    return path;
}

class PlayerTimeStampJump : public PlayerTestBase, public ::testing::WithParamInterface<TJumpCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

// Played from the start across the jump into the second recording's third
// second: its pictures are shown, and no picture waits a second or more
// after the one before it.
TEST_P(PlayerTimeStampJump, TheSecondRecordingsPicturesFollowWithoutAWait)
{
    const TJumpCase& c = GetParam();
    // (pictures in the stream's 90 kHz)
    const int64_t secondFrom = int64_t(c.Second * 10 + 14) * 9000, secondTo = secondFrom + 5 * 90000;
    const auto ofSecond = [&](int64_t APts) { return APts >= secondFrom && APts < secondTo; };
    ASSERT_TRUE(Player.Open(Joined(c), 0, false)) << Player.LastErrMsg();
    const bool reached = WaitUntil([&] {
        return Display.Count() > 0 && ofSecond(Display.Last().Pts) && Display.Last().Pts >= secondFrom + 2 * 90000;
    }, 15);
    Player.Stop(true);
    const std::vector<TShownPicture> shown = Display.All();
    int second = 0;
    double longest = 0, longestAt = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        second += ofSecond(shown[i].Pts) && (i == 0 || shown[i].Pts != shown[i - 1].Pts);
        if (i == 0) continue;
        const double wait = std::chrono::duration<double>(shown[i].When - shown[i - 1].When).count();
        if (wait > longest) longest = wait, longestAt = shown[i].Pts / 90000.0;
    }
    EXPECT_TRUE(reached) << "the last picture shown is at " << (shown.empty() ? -1 : shown.back().Pts / 90000.0)
                         << " s; " << second << " of the second recording's";
    // (a busy machine may leave a late picture out, not most of them)
    EXPECT_GE(second, 35) << "of the second recording's 50 pictures in its first 2 s";
    EXPECT_LT(longest, 1.0) << "the picture at " << longestAt << " s waited " << longest << " s";
}

INSTANTIATE_TEST_SUITE_P(Joined, PlayerTimeStampJump,
                         ::testing::Values(TJumpCase{"Ahead28s", 0, 33}, TJumpCase{"Back20s", 20, 0}),
                         [](const ::testing::TestParamInfo<TJumpCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test
