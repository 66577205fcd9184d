// A stretch without pictures whose sound fills the read queues (plain PCM of
// many channels: the read thread stops reading while the sound of the
// stretch is queued, and the video decoder has no packet meanwhile) is
// played across: the pictures after it are each the file's own, none is
// left out wholesale, and the place told never goes back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

constexpr int kGapWidth = 160, kGapHeight = 90;
constexpr int64_t kGapSecond = 1000000;

// Pictures at 25 a second from 0 to 0.96 s and from 4.48 s to 5.96 s, none
// between; the key pictures are at 0 and 5.2 s, so the pictures from 4.48 s
// on are decoded from those before the stretch. The sound, 8 channels of
// 96 kHz 64-bit PCM (6 MB a second), is more than the read queues take in
// over the stretch.
std::string GapMedia(const std::string& ACodec)
{
    const std::string video = ACodec == "h264"
                                  ? "-c:v libx264 -preset superfast -bf 2 -g 1000 -sc_threshold 0"
                                  : "-c:v mpeg4 -q:v 4 -bf 1 -g 1000";
    return PlayerFixture("picture-gap-" + ACodec + ".mkv",
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=6 -f lavfi -i "
                         "sine=frequency=440:sample_rate=96000:duration=6 -filter_complex "
                         "\"[1:a]pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0[a]\" "
                         "-map 0:v -map \"[a]\" -vf \"select='not(between(t\\,1\\,4.47))'\" "
                         "-fps_mode passthrough " +
                             video + " -force_key_frames 0,5.2 -pix_fmt yuv420p -c:a pcm_f64le");
}

// The file's own pictures (decoded by the ffmpeg tool) by their time in
// milliseconds, each as packed Y, U and V planes.
std::map<int64_t, std::vector<uint8_t>> GapReference(const std::string& AMedia, const std::string& ACodec)
{
    const std::string raw = PlayerFixture("picture-gap-" + ACodec + ".yuv",
                                          "-i '" + AMedia + "' -map 0:v -fps_mode passthrough -f rawvideo "
                                                             "-pix_fmt yuv420p");
    std::map<int64_t, std::vector<uint8_t>> r;
    FILE* f = std::fopen(raw.c_str(), "rb");
    if (!f) return r;
    const size_t size = size_t(kGapWidth) * kGapHeight * 3 / 2;
    std::vector<uint8_t> picture(size);
    for (int i = 0; std::fread(picture.data(), 1, size, f) == size; ++i)
        r[i < 25 ? i * 40 : 4480 + (i - 25) * 40] = picture;
    std::fclose(f);
    return r;
}

// Peak signal to noise ratio of a shown picture against a reference one
// (dB; 100 when equal).
double GapPsnr(const TShownPicture& AShown, const std::vector<uint8_t>& AReference)
{
    std::vector<uint8_t> shown = AShown.Y;
    shown.insert(shown.end(), AShown.U.begin(), AShown.U.end());
    shown.insert(shown.end(), AShown.V.begin(), AShown.V.end());
    if (shown.size() != AReference.size()) return 0;
    double sum = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        const double d = double(shown[i]) - AReference[i];
        sum += d * d;
    }
    if (sum == 0) return 100;
    return 10 * std::log10(255.0 * 255.0 * double(shown.size()) / sum);
}

struct TGapCase {
    const char* Name;
    const char* Codec;
    int64_t Target;  // a place in the stretch sought once playing, or -1: played from the start
};

void PrintTo(const TGapCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PlayerPictureGap : public PlayerTestBase, public ::testing::WithParamInterface<TGapCase> {
protected:
    void TearDown() override { Player.Stop(true); }
};

TEST_P(PlayerPictureGap, ThePicturesAfterItAreTheFilesOwnAndThePlaceNeverGoesBack)
{
    const TGapCase& c = GetParam();
    const std::string media = GapMedia(c.Codec);
    const auto reference = GapReference(media, c.Codec);
    ASSERT_EQ(reference.size(), 63u) << "the reference decode";
    ASSERT_TRUE(Player.Open(media, 0, false)) << Player.LastErrMsg();
    // the place read all along, until the last picture is shown
    std::vector<int64_t> reads;
    if (c.Target >= 0) {
        ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kGapSecond / 4; }, 10)) << Player.CurrentPTS();
        Player.Seek(c.Target, TSeekFlags{}, false);
        // the place sought is told, and the place goes on from there
        EXPECT_TRUE(WaitUntil([&] {
            reads.push_back(Player.CurrentPTS());
            return !Player.Seeking() && reads.back() >= c.Target - kGapSecond / 50;
        }, 10)) << "the place told is " << Player.CurrentPTS();
        EXPECT_LE(reads.back(), c.Target + kGapSecond / 2) << "the place told after the seek";
        reads = {reads.back()};
    }
    const bool ended = WaitUntil([&] {
        reads.push_back(Player.CurrentPTS());
        return Display.Count() > 0 && Display.Last().Pts >= 5900;
    }, 15);
    const auto shown = Display.All();
    Player.Stop(true);
    EXPECT_TRUE(ended) << "the last picture shown is at " << (shown.empty() ? -1 : shown.back().Pts) << " ms";
    // Each picture shown is the file's own. (One the decoder could give only
    // once the packets after the stretch came is shown late, in the
    // stretch, at the place of the sound: it is one of the pictures before.)
    std::string unlike;
    int unlikeCount = 0;
    std::vector<int64_t> after;  // the pictures shown from the stretch's end to the next key picture
    for (const TShownPicture& p : shown) {
        const auto it = reference.find(p.Pts);
        if (it == reference.end()) {
            double best = 0;
            for (auto r = reference.begin(); r != reference.end() && r->first < 1000; ++r)
                best = std::max(best, GapPsnr(p, r->second));
            if ((p.Pts <= 960 || p.Pts >= 4480 || best < 40) && ++unlikeCount <= 8)
                unlike += " " + std::to_string(p.Pts) + " ms (no such picture, " + std::to_string(best) + " dB)";
            continue;
        }
        const double psnr = GapPsnr(p, it->second);
        if (psnr < 40 && ++unlikeCount <= 8) unlike += " " + std::to_string(p.Pts) + " ms (" + std::to_string(psnr) + " dB)";
        if (p.Pts >= 4480 && p.Pts < 5200 && (after.empty() || after.back() != p.Pts)) after.push_back(p.Pts);
    }
    EXPECT_EQ(unlikeCount, 0) << "pictures unlike the file's own:" << unlike;
    // (a busy machine may leave a late picture out, not most of them)
    EXPECT_GE(after.size(), 12u) << "of the 18 pictures from 4.48 s to 5.2 s";
    // the place read never goes back, and goes on to the last picture
    std::string back;
    int backCount = 0;
    int64_t last = -1;
    for (const int64_t r : reads) {
        if (r < last - kGapSecond / 20 && ++backCount <= 8)
            back += " " + std::to_string(last) + "->" + std::to_string(r);
        last = std::max(last, r);
    }
    EXPECT_EQ(backCount, 0) << "the place read went back:" << back;
    EXPECT_GE(last, 5 * kGapSecond + kGapSecond / 2) << "the place reached";
}

INSTANTIATE_TEST_SUITE_P(Codecs, PlayerPictureGap,
                         ::testing::Values(TGapCase{"H264", "h264", -1}, TGapCase{"Mpeg4", "mpeg4", -1},
                                           TGapCase{"H264SoughtIntoIt", "h264", 2500000}),
                         [](const ::testing::TestParamInfo<TGapCase>& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
}  // namespace tarnello::test
