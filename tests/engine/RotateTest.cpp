// The rotate stage: sizes, mapping, aspect, odd sizes and every chroma layout.
#include <gtest/gtest.h>

#include "FilterTestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/common/EngineRegistry.h"
#include "engine/filters/FilterChain.h"
#include "engine/filters/FrameStage.h"

extern "C" {
#include <libavfilter/buffersrc.h>
}

#include <algorithm>
#include <cmath>

using namespace tarnello::test;

namespace {

// Stages are made through the engine's registry, as a named filter with an argument text, so the
// tests cover the registered factory as well as the turning.
class RotateTest : public TranscodeTest {
protected:
    std::unique_ptr<TEngineFrameStage> Make(const std::string& AArgs)
    {
        const auto* rec = static_cast<const TEngineFilterRecord*>(FindEngineComponent(ekFilter, "rotate"));
        EXPECT_TRUE(rec) << "the loader registers rotate with libavfilter";
        // EXPECT_TRUE does not stop the function, so the missing record is caught here; callers
        // assert on the null stage.
        if (!rec)
            return nullptr;
        // Cleared so that a message from an earlier failed Make is not taken for this one's.
        FError.clear();
        return rec->Create(AArgs, FError);
    }
    // Configures AStage for a picture; the size it gives.
    static std::pair<int, int> Setup(TEngineFrameStage& AStage, AVPixelFormat AFormat, int AW, int AH,
                                     AVRational ASar = {1, 1})
    {
        // Configure overwrites the width and height it is given with the output's. AW and AH are
        // copies, so the caller's own values stay those of the input.
        EXPECT_EQ(AStage.Configure(AW, AH, AFormat, ASar), 0);
        return {AW, AH};
    }
    std::string FError;
};

TEST_F(RotateTest, ZeroDegreesCopiesThePicture)
{
    for (auto [w, h] : {std::pair{320, 240}, std::pair{7, 5}}) {
        auto stage = Make("0");
        ASSERT_TRUE(stage);
        EXPECT_EQ(Setup(*stage, AV_PIX_FMT_YUV420P, w, h), std::make_pair(w, h));
        TestFrame in(AV_PIX_FMT_YUV420P, w, h, 0, 0, 0);
        in.Pattern();
        // Process changes the frame it is given, so the expected picture is a second frame filled
        // with the same pattern.
        TestFrame expect(AV_PIX_FMT_YUV420P, w, h, 0, 0, 0);
        expect.Pattern();
        ASSERT_EQ(stage->Process(in.Frame), 0);
        EXPECT_TRUE(in.SameAs(expect));
    }
}

TEST_F(RotateTest, NinetyDegreesTurnsEverySampleWithoutBlackEdges)
{
    auto stage = Make("90");
    ASSERT_TRUE(stage);
    EXPECT_EQ(Setup(*stage, AV_PIX_FMT_YUV420P, 320, 240), std::make_pair(240, 320));
    TestFrame src(AV_PIX_FMT_YUV420P, 320, 240, 0, 0, 0);
    src.Pattern();
    // Starts out equal to src and is turned in place, while src stays as the picture to compare
    // with.
    TestFrame out(AV_PIX_FMT_YUV420P, 320, 240, 0, 0, 0);
    out.Pattern();
    out.Frame->pts = 1234;
    ASSERT_EQ(stage->Process(out.Frame), 0);
    ASSERT_EQ(out.Frame->width, 240);
    ASSERT_EQ(out.Frame->height, 320);
    EXPECT_EQ(out.Frame->pts, 1234);
    int wrong = 0;
    // A clockwise quarter turn: output column j, row i comes from input column i, row 239 - j. The
    // output's top left sample (0, 0) is thus the input's bottom left one (0, 239).
    for (int i = 0; i < 320; ++i)
        for (int j = 0; j < 240; ++j)
            wrong += out.At(0, j, i) != src.At(0, i, 239 - j);
    // The same mapping on the chroma planes, which are half as large each way: 160x120 becomes
    // 120x160.
    for (int r = 0; r < 160; ++r)
        for (int c = 0; c < 120; ++c)
            for (int p = 1; p < 3; ++p)
                wrong += out.At(p, c, r) != src.At(p, r, 119 - c);
    // Mismatches are summed and checked once, as a wrong turning could otherwise report up to
    // 115200 samples one by one.
    EXPECT_EQ(wrong, 0);
}

TEST_F(RotateTest, FortyFiveDegreesByDefaultGrowsTheBoxWithBlackCorners)
{
    auto stage = Make("");
    ASSERT_TRUE(stage);
    // With no argument the angle is 45 degrees: 100 * (cos 45 + sin 45) = 141.4, rounded down to
    // 141.
    EXPECT_EQ(Setup(*stage, AV_PIX_FMT_YUV420P, 100, 100), std::make_pair(141, 141));
    TestFrame f(AV_PIX_FMT_YUV420P, 100, 100, 200, 60, 90);
    ASSERT_EQ(stage->Process(f.Frame), 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{140, 0}, std::pair{0, 140}, std::pair{140, 140}})
        EXPECT_EQ(f.At(0, x, y), 16);
    EXPECT_EQ(f.At(1, 0, 0), 128);
    // A 141 wide picture has 71 chroma samples a row, so (70, 70) is the far corner of this plane
    // and black. In the luma plane below, the same numbers are the middle of the picture.
    EXPECT_EQ(f.At(2, 70, 70), 128);
    EXPECT_EQ(f.At(0, 70, 70), 200);
    // The middle of the 71x71 chroma planes, where the clip's own colour must remain.
    EXPECT_EQ(f.At(1, 35, 35), 60);
    EXPECT_EQ(f.At(2, 35, 35), 90);
}

TEST_F(RotateTest, PixelAspectTurnsWithThePicture)
{
    auto stage = Make("90");
    ASSERT_TRUE(stage);
    int w = 64, h = 48;
    AVPixelFormat fmt = AV_PIX_FMT_YUV420P;
    AVRational sar{4, 3};
    ASSERT_EQ(stage->Configure(w, h, fmt, sar), 0);
    EXPECT_EQ(sar.num, 3);
    EXPECT_EQ(sar.den, 4);
    // The size is written out because w and h now hold the turned one, 48x64.
    TestFrame f(fmt, 64, 48, 1, 2, 3);
    f.Frame->sample_aspect_ratio = AVRational{4, 3};
    // The aspect is checked twice, as given by Configure and as stamped on the frame, since the
    // two are passed on separately.
    ASSERT_EQ(stage->Process(f.Frame), 0);
    EXPECT_EQ(f.Frame->sample_aspect_ratio.num, 3);
    EXPECT_EQ(f.Frame->sample_aspect_ratio.den, 4);
}

// Every accepted layout at odd sizes: nothing read outside the input's
// planes (its row padding holds the canary, and ASan guards the rest) and
// nothing written outside the output's (the pool's buffers are exact).
TEST_F(RotateTest, OddSizesAndEveryChromaLayoutStayInsideTheirPlanes)
{
    // Between them these layouts shift chroma by 0, 1 or 2 bits across and down, in equal and
    // unequal pairs.
    const AVPixelFormat formats[] = {AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV411P,
                                     AV_PIX_FMT_YUV410P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV440P};
    for (AVPixelFormat fmt : formats)
        for (const char* angle : {"0", "30", "90", "-135", "180", "270", "1"})
            for (auto [w, h] : {std::pair{7, 5}, std::pair{13, 9}, std::pair{1, 1}, std::pair{5, 11}}) {
                SCOPED_TRACE(std::string(ff::av_get_pix_fmt_name(fmt)) + " " + angle + " " + std::to_string(w) +
                             "x" + std::to_string(h));
                auto stage = Make(angle);
                ASSERT_TRUE(stage);
                const auto [ow, oh] = Setup(*stage, fmt, w, h);
                TestFrame f(fmt, w, h, 0, 0, 0);
                f.Pattern();
                ASSERT_EQ(stage->Process(f.Frame), 0);
                ASSERT_EQ(f.Frame->width, ow);
                ASSERT_EQ(f.Frame->height, oh);
                // A canary value in the result means that a sample was read from the row padding.
                // This works only while neither the pattern nor black (16 and 128) contains
                // kCanary.
                for (int p = 0; p < 3; ++p)
                    for (int y = 0; y < f.PlaneHeight(p); ++y)
                        for (int x = 0; x < f.PlaneWidth(p); ++x)
                            ASSERT_NE(f.At(p, x, y), kCanary) << "plane " << p << " at " << x << "," << y;
                if (std::string(angle) == "0") {
                    TestFrame expect(fmt, w, h, 0, 0, 0);
                    expect.Pattern();
                    EXPECT_TRUE(f.SameAs(expect));
                }
            }
}

TEST_F(RotateTest, AnglesMustBeWholeNumbers)
{
    // "90deg" and "1e3" begin with a valid number, so they show that the whole text is checked and
    // not just its leading digits.
    for (const char* bad : {"12.5", "abc", "90deg", "1e3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Make(bad));
        EXPECT_NE(FError.find("a whole number of degrees"), std::string::npos) << FError;
    }
    // A sign and surrounding spaces are accepted.
    EXPECT_TRUE(Make(" -90 "));
}

TEST_F(RotateTest, AFrameOfAnotherSizeOrFormatIsRefused)
{
    auto stage = Make("90");
    ASSERT_TRUE(stage);
    Setup(*stage, AV_PIX_FMT_YUV420P, 16, 8);
    // 8x16 is the size this stage puts out for a 16x8 input; as an input it is still refused.
    TestFrame other(AV_PIX_FMT_YUV420P, 8, 16, 1, 2, 3);
    EXPECT_LT(stage->Process(other.Frame), 0);
    // Here the size is right and only the format differs from the configured one.
    TestFrame format(AV_PIX_FMT_YUV444P, 16, 8, 1, 2, 3);
    EXPECT_LT(stage->Process(format.Frame), 0);
    int w = 16, h = 8;
    AVPixelFormat rgb = AV_PIX_FMT_RGB24;
    AVRational sar{1, 1};
    EXPECT_LT(Make("90")->Configure(w, h, rgb, sar), 0);
}

// The turning computed here sample by sample: each output sample's centre
// (for chroma, the centre of its block's first luma pixel) turned back into
// the input and rounded down gives the input pixel, whose chroma sample is
// (s >> shift); outside the input black (16, 128, 128).
void ExpectTurnedByDefinition(const AVFrame* AIn, const AVFrame* AOut, int AAngle)
{
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(AVPixelFormat(AIn->format));
    ASSERT_TRUE(d);
    const float sine = float(std::sin(AAngle * M_PI / 180)), cosine = float(std::cos(AAngle * M_PI / 180));
    const int w = AIn->width, h = AIn->height;
    // The offsets tell how far the turned picture reaches left of and above the origin, and move
    // it back to start at 0. For 64x48 at 30 degrees xoff is 48 * 0.5 = 24 and yoff is 0.
    const float xoff = float(std::max(0.0, double(h) * sine) + std::max(0.0, -double(w) * cosine));
    const float yoff = float(std::max(0.0, -double(h) * cosine) + std::max(0.0, -double(w) * sine));
    // The reach to the right plus the offset, rounded down. For 64x48 at 30 degrees: 55.4 + 24
    // gives 79 wide, and 41.6 + 32 gives 73 high.
    const int ow = int(std::floor(std::max(0.0, double(w) * cosine) + std::max(0.0, -double(h) * sine) + xoff));
    const int oh = int(std::floor(std::max(0.0, double(h) * cosine) + std::max(0.0, double(w) * sine) + yoff));
    ASSERT_EQ(AOut->width, ow);
    ASSERT_EQ(AOut->height, oh);
    ASSERT_EQ(AOut->format, AIn->format);
    int mismatches = 0;
    for (int p = 0; p < 3; ++p) {
        const int hs = p ? d->log2_chroma_w : 0, vs = p ? d->log2_chroma_h : 0;
        // Rounded up, so that an odd size keeps the chroma sample of its last column or row: 37
        // pixels at shift 1 have 19 samples.
        for (int r = 0; r < AV_CEIL_RSHIFT(oh, vs); ++r)
            for (int c = 0; c < AV_CEIL_RSHIFT(ow, hs); ++c) {
                // For 320x240 at 90 degrees xoff is 240, so output (0, 0) gives x = -239.5 and y =
                // 0.5, which turn back to input column 0, row 239.
                const double y = double((r << vs) + 0.5f - yoff), x = double((c << hs) + 0.5f - xoff);
                // floor, not a plain cast: a cast would turn -0.3 into 0 and take a point just
                // outside the picture for one inside.
                const int sx = int(std::floor(sine * y + cosine * x)), sy = int(std::floor(cosine * y - sine * x));
                int expect = p ? 128 : 16;
                // The bounds are tested in luma pixels, before the shift to chroma samples, so all
                // planes share the same edge.
                if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                    expect = AIn->data[p][(sy >> vs) * AIn->linesize[p] + (sx >> hs)];
                const int got = AOut->data[p][r * AOut->linesize[p] + c];
                // Only the first five mismatches are reported, over all planes together; one is
                // enough to fail the test.
                if (got != expect && ++mismatches <= 5)
                    ADD_FAILURE() << "angle " << AAngle << " plane " << p << " at " << c << "," << r << ": " << got
                                  << " != " << expect;
            }
    }
}

TEST_F(RotateTest, EverySampleFollowsTheTurningAtAnyAngle)
{
    // YUV411P shifts chroma by 2 across and 0 down, so a mix-up of the two directions shows, which
    // YUV420P with 1 and 1 would hide.
    for (AVPixelFormat fmt : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV411P})
        for (int angle : {30, 90, 200})
            for (auto [w, h] : {std::pair{64, 48}, std::pair{37, 21}}) {
                SCOPED_TRACE(std::string(ff::av_get_pix_fmt_name(fmt)) + " " + std::to_string(angle) + " " +
                             std::to_string(w) + "x" + std::to_string(h));
                auto stage = Make(std::to_string(angle));
                ASSERT_TRUE(stage);
                Setup(*stage, fmt, w, h);
                TestFrame in(fmt, w, h, 0, 0, 0);
                in.Pattern();
                TestFrame out(fmt, w, h, 0, 0, 0);
                out.Pattern();
                ASSERT_EQ(stage->Process(out.Frame), 0);
                ExpectTurnedByDefinition(in.Frame, out.Frame, angle);
            }
}

// An RGB picture reaches the stage converted to planar YUV by the chain; the
// turned picture is that conversion turned.
TEST_F(RotateTest, AnRgbPictureIsTurnedAfterItsConversion)
{
    // Both chains must deliver this one format, so their results differ by the turning alone. The
    // list ends with AV_PIX_FMT_NONE.
    const AVPixelFormat yuv444[] = {AV_PIX_FMT_YUV444P, AV_PIX_FMT_NONE};
    for (int angle : {30, 90, 200}) {
        SCOPED_TRACE(angle);
        TVideoChainParams p;
        p.Width = 40;
        p.Height = 30;
        p.Format = AV_PIX_FMT_RGB24;
        p.SampleAspect = AVRational{1, 1};
        p.TimeBase = AVRational{1, 25};
        p.SinkFormats = yuv444;
        TVideoFilterChain plain, turned;
        ASSERT_EQ(plain.Build(p), 0) << plain.LastError;
        // Set only after the plain chain is built from the same parameters, which leaves that one
        // without the stage.
        p.Text = "rotate=" + std::to_string(angle);
        ASSERT_EQ(turned.Build(p), 0) << turned.LastError;

        AVFrame* rgb = ff::av_frame_alloc();
        rgb->format = AV_PIX_FMT_RGB24;
        rgb->width = 40;
        rgb->height = 30;
        ASSERT_EQ(ff::av_frame_get_buffer(rgb, 0), 0);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 120; ++x)
                rgb->data[0][y * rgb->linesize[0] + x] = uint8_t((x * 11 + y * 7) % 256);
        rgb->pts = 0;
        AVFrame* a = ff::av_frame_alloc();
        AVFrame* b = ff::av_frame_alloc();
        // The same frame goes into both chains. Without the flag the first push would take over
        // its reference and leave nothing for the second.
        ASSERT_EQ(plain.Push(rgb, AV_BUFFERSRC_FLAG_KEEP_REF), 0);
        ASSERT_EQ(turned.Push(rgb, AV_BUFFERSRC_FLAG_KEEP_REF), 0);
        ASSERT_EQ(plain.Pull(a), 0);
        ASSERT_EQ(turned.Pull(b), 0);
        // The plain chain's output serves as the input picture, so the conversion itself is not
        // judged here.
        ExpectTurnedByDefinition(a, b, angle);
        ff::av_frame_free(&a);
        ff::av_frame_free(&b);
        ff::av_frame_free(&rgb);
    }
}

}  // namespace
