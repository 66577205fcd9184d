// The display through SDL on its dummy driver (memory only): pictures in
// their own colours inside their rectangle, fills, size changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "SDLOutputTestSupport.h"
#include "engine/player/SDLVideoOutput.h"

using tarnello::test::TColumnsPicture;
using tarnello::test::TSDLInstance;
using tarnello::test::TYUV;

namespace {

struct TBar {
    TYUV YUV;
    uint32_t RGB;       // as shown: the video-range picture's own colour
    uint32_t FullRGB;   // as shown when the picture says it is full range
};

// Black, white, red and blue bars in video range, and the colours they stand
// for. Taken as full range (R = Y + 1.402 (V - 128), G = Y - 0.344 (U - 128) -
// 0.714 (V - 128), B = Y + 1.772 (U - 128)) they would be greyed.
const TBar Bars[] = {
    {{16, 128, 128}, 0x000000, 0x101010},
    {{235, 128, 128}, 0xFFFFFF, 0xEBEBEB},
    {{81, 90, 240}, 0xFF0000, 0xEE0E0E},
    {{41, 240, 110}, 0x0000FF, 0x100FEF},
};

// Vertical bars ABarWidth pixels wide (even), in padded rows.
TColumnsPicture BarPicture(int ABarWidth, int AHeight)
{
    return TColumnsPicture(ABarWidth * int(std::size(Bars)), AHeight, [&](int x) { return Bars[x / ABarWidth].YUV; },
                           32);
}

uint32_t PixelAt(const SDL_Surface* ASurface, int AX, int AY)
{
    const SDL_PixelFormat* f = ASurface->format;
    uint32_t p = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(ASurface->pixels) +
                                                    size_t(AY) * ASurface->pitch + size_t(AX) * 4);
    uint32_t r = ((p & f->Rmask) >> f->Rshift) << f->Rloss, g = ((p & f->Gmask) >> f->Gshift) << f->Gloss,
             b = ((p & f->Bmask) >> f->Bshift) << f->Bloss;
    return (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

::testing::AssertionResult ColourNear(uint32_t AActual, uint32_t AExpected, int ATolerance = 3)
{
    for (int shift : {16, 8, 0}) {
        int a = (AActual >> shift) & 0xFF, e = (AExpected >> shift) & 0xFF;
        if (std::abs(a - e) > ATolerance)
            return ::testing::AssertionFailure() << std::hex << "#" << AActual << " is not #" << AExpected;
    }
    return ::testing::AssertionSuccess();
}

class SDLVideoOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string err = SDL.Start(SDL_INIT_VIDEO, {"SDL_VIDEODRIVER=dummy"});
        ASSERT_EQ(err, "");
    }
    void TearDown() override { SDL.Stop(); }
    TSDLInstance SDL;
};

TEST_F(SDLVideoOutputTest, ShowsAPictureInItsRectangleInItsOwnColours)
{
    TSDLVideoOutput out(SDL.SDL(), 0);
    EXPECT_TRUE(out.Headless());
    int w = 200, h = 120;
    std::string err;
    ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 120);
    ASSERT_NE(out.Surface(), nullptr);
    EXPECT_EQ(out.Surface()->format->BitsPerPixel, 32);

    const uint32_t background = 0x204060;
    struct TCase {
        const char* Name;
        int BarWidth, PictureHeight;
        TRect Rect;
        bool OddWidth = false;  // one more column (of padding) on the right
        bool BottomUp = false;  // rows stored bottom-up (negative line sizes)
        bool FullRange = false;  // the picture says its levels are full range
    } cases[] = {
        {"one to one", 16, 32, TRect(10, 20, 74, 52)},
        {"full range", 16, 32, TRect(10, 20, 74, 52), false, false, true},
        {"bottom-up rows", 16, 32, TRect(10, 20, 74, 52), false, true},
        {"scaled up", 16, 32, TRect(40, 30, 200, 110)},
        {"scaled down, odd size", 32, 75, TRect(0, 0, 64, 40), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        out.FillRect(TRect(0, 0, w, h), background);
        TColumnsPicture picture = BarPicture(c.BarWidth, c.PictureHeight);
        if (c.OddWidth) ++picture.Frame.width;
        if (c.FullRange) picture.Frame.color_range = AVCOL_RANGE_JPEG;
        if (c.BottomUp)
            for (int p = 0; p < 3; ++p) {
                const int rows = p ? (c.PictureHeight + 1) / 2 : c.PictureHeight;
                picture.Frame.data[p] += std::ptrdiff_t(rows - 1) * picture.Frame.linesize[p];
                picture.Frame.linesize[p] = -picture.Frame.linesize[p];
            }
        out.Display(&picture.Frame, c.Rect);
        const SDL_Surface* s = out.Surface();
        // the middle of every bar, on three rows
        const int bars = int(std::size(Bars)), barW = c.Rect.Width() / bars;
        for (int i = 0; i < bars; ++i)
            for (int row : {c.Rect.top + 1, (c.Rect.top + c.Rect.bottom) / 2, c.Rect.bottom - 2}) {
                int x = c.Rect.left + i * barW + barW / 2;
                EXPECT_TRUE(ColourNear(PixelAt(s, x, row), c.FullRange ? Bars[i].FullRGB : Bars[i].RGB))
                    << "bar " << i << " at " << x << "," << row;
            }
        // the rest of the area is left as it was
        for (auto [x, y] : {std::pair{c.Rect.left - 1, c.Rect.top}, std::pair{c.Rect.right, c.Rect.bottom - 1},
                            std::pair{c.Rect.left, c.Rect.top - 1}, std::pair{c.Rect.right - 1, c.Rect.bottom}})
            if (x >= 0 && y >= 0 && x < w && y < h) {
                EXPECT_EQ(PixelAt(s, x, y), background) << x << "," << y;
            }
    }
}

// Every level of a video-range picture is stretched to full range exactly
// (Y: round((Y - 16) x 255 / 219), U and V: 128 + round((C - 128) x 255 /
// 224), halves up, clamped), whatever the width: rows in whole blocks of 16
// and 32, with levels left over, or only a few; an odd width; rows stored
// bottom-up. Shown one to one, the picture gives the same pixels as a
// full-range picture (taken as it is) holding the stretched levels.
TEST_F(SDLVideoOutputTest, StretchesEveryLevelExactlyWhateverTheWidth)
{
    TSDLVideoOutput out(SDL.SDL(), 0);
    int w = 340, h = 40;
    std::string err;
    ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
    auto luma = [](int v) { return int(std::clamp(std::lround((v - 16) * 255.0 / 219.0), 0L, 255L)); };
    auto chroma = [](int v) { return int(std::clamp(std::lround(128 + (v - 128) * 255.0 / 224.0), 0L, 255L)); };
    struct TCase {
        int Width, Height;
        bool BottomUp = false;
    } cases[] = {{334, 18}, {270, 20}, {271, 20}, {96, 36}, {48, 32}, {62, 36}, {62, 36, true}, {30, 10}, {2, 4}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + (c.BottomUp ? " bottom-up" : ""));
        auto blank = [](int) { return TYUV{0, 0, 0}; };
        TColumnsPicture video(c.Width, c.Height, blank, 8), full(c.Width, c.Height, blank, 8);
        full.Frame.color_range = AVCOL_RANGE_JPEG;
        // every level in turn along the rows, a plane starting where another does not
        const int cw = (c.Width + 1) / 2, ch = (c.Height + 1) / 2;
        for (int p = 0; p < 3; ++p) {
            const int pw = p ? cw : c.Width, ph = p ? ch : c.Height, start = p * 85;
            for (int y = 0; y < ph; ++y)
                for (int x = 0; x < pw; ++x) {
                    const int v = (start + y * pw + x) & 255;
                    const std::ptrdiff_t at = std::ptrdiff_t(y) * video.Frame.linesize[p] + x;
                    video.Frame.data[p][at] = uint8_t(v);
                    full.Frame.data[p][at] = uint8_t(p ? chroma(v) : luma(v));
                }
        }
        if (c.BottomUp)
            for (TColumnsPicture* picture : {&video, &full})
                for (int p = 0; p < 3; ++p) {
                    const int rows = p ? ch : c.Height;
                    picture->Frame.data[p] += std::ptrdiff_t(rows - 1) * picture->Frame.linesize[p];
                    picture->Frame.linesize[p] = -picture->Frame.linesize[p];
                }
        const TRect rect(2, 3, 2 + (c.Width & ~1), 3 + (c.Height & ~1));
        std::vector<uint32_t> shown[2];
        for (int i = 0; i < 2; ++i) {
            out.FillRect(TRect(0, 0, w, h), 0x204060);
            out.Display(i ? &full.Frame : &video.Frame, rect);
            for (int y = rect.top; y < rect.bottom; ++y)
                for (int x = rect.left; x < rect.right; ++x) shown[i].push_back(PixelAt(out.Surface(), x, y));
        }
        int differ = 0;
        for (size_t i = 0; i < shown[0].size(); ++i)
            if (shown[0][i] != shown[1][i] && differ++ < 5)
                ADD_FAILURE() << "pixel " << i % rect.Width() << "," << i / rect.Width() << ": #" << std::hex
                              << shown[0][i] << " stretched, #" << shown[1][i] << " full range";
        EXPECT_EQ(differ, 0);
    }
}

TEST_F(SDLVideoOutputTest, FillsRectanglesInsideTheArea)
{
    TSDLVideoOutput out(SDL.SDL(), 0);
    int w = 64, h = 48;
    std::string err;
    ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
    struct TCase {
        TRect Rect;
        uint32_t Colour;
        int InX, InY;  // a point inside
    } cases[] = {
        {TRect(0, 0, 64, 48), 0x000000, 0, 0},
        {TRect(8, 4, 20, 10), 0x336699, 8, 4},
        {TRect(-10, -10, 4, 4), 0xFF8000, 0, 0},  // partly outside: clipped
        {TRect(60, 40, 200, 200), 0x00FF00, 63, 47},
    };
    for (const TCase& c : cases) {
        out.FillRect(c.Rect, c.Colour);
        EXPECT_EQ(PixelAt(out.Surface(), c.InX, c.InY), c.Colour);
    }
    EXPECT_EQ(PixelAt(out.Surface(), 20, 10), 0x000000u);  // just outside the second
    EXPECT_EQ(PixelAt(out.Surface(), 19, 9), 0x336699u);
    EXPECT_EQ(PixelAt(out.Surface(), 4, 4), 0x000000u);
    EXPECT_EQ(PixelAt(out.Surface(), 59, 47), 0x000000u);
    // rectangles outside the area or empty change nothing
    out.FillRect(TRect(70, 0, 80, 10), 0xFFFFFF);
    out.FillRect(TRect(10, 10, 10, 20), 0xFFFFFF);
    EXPECT_EQ(PixelAt(out.Surface(), 10, 15), 0x000000u);
}

TEST_F(SDLVideoOutputTest, OpensAgainAtANewSizeAndRefusesImpossibleSizes)
{
    TSDLVideoOutput out(SDL.SDL(), 0);
    TColumnsPicture picture = BarPicture(8, 16);
    for (auto [w0, h0] : {std::pair{160, 120}, std::pair{320, 200}, std::pair{90, 60}}) {
        int w = w0, h = h0;
        std::string err;
        ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
        EXPECT_EQ(w, w0);
        EXPECT_EQ(h, h0);
        ASSERT_EQ(out.Surface()->w, w0);
        ASSERT_EQ(out.Surface()->h, h0);
        out.Display(&picture.Frame, TRect(0, 0, w0, h0));
        EXPECT_TRUE(ColourNear(PixelAt(out.Surface(), w0 - 2, h0 - 2), Bars[3].RGB));
        EXPECT_TRUE(ColourNear(PixelAt(out.Surface(), 1, 1), Bars[0].RGB));
    }
    for (auto [w0, h0] : {std::pair{0, 100}, std::pair{100, -1}, std::pair{100000, 100}}) {
        int w = w0, h = h0;
        std::string err;
        EXPECT_FALSE(out.SetVideoMode(w, h, err));
        EXPECT_NE(err, "");
    }
    // drawing after a refused size, and closing twice, do nothing harmful
    out.Display(&picture.Frame, TRect(0, 0, 10, 10));
    out.FillRect(TRect(0, 0, 10, 10), 0xFFFFFF);
    out.Close();
    out.Close();
}

// A picture wider than SDL's overlays can be (their pitches are 16-bit) ends
// the playback with a message saying what to do, instead of drawing nothing.
TEST_F(SDLVideoOutputTest, APictureTooWideForAnOverlayIsAnErrorThatSaysWhy)
{
    TSDLVideoOutput out(SDL.SDL(), 0);
    int w = 160, h = 120;
    std::string err;
    ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
    TColumnsPicture wide(70000, 2, [](int) { return Bars[1].YUV; }, 32);
    try {
        out.Display(&wide.Frame, TRect(0, 0, 160, 120));
        ADD_FAILURE() << "no error";
    } catch (const EPlayerOutputFailure& e) {
        EXPECT_EQ(e.Message(), "Error: the video system does not support an image size of 70000x2 pixels. Try using "
                               "-lowres or -vf \"scale=w:h\" to reduce the image size.");
    }
    // a picture it can take is drawn again afterwards
    TColumnsPicture picture = BarPicture(8, 16);
    out.Display(&picture.Frame, TRect(0, 0, 160, 120));
    EXPECT_TRUE(ColourNear(PixelAt(out.Surface(), 1, 1), Bars[0].RGB));
}

}  // namespace

namespace {

TEST(SDLVideoOutputTwoCopiesTest, TwoCopiesDrawApart)
{
    TSDLInstance first, second;
    ASSERT_EQ(first.Start(SDL_INIT_VIDEO, {"SDL_VIDEODRIVER=dummy"}), "");
    ASSERT_EQ(second.Start(SDL_INIT_VIDEO, {"SDL_VIDEODRIVER=dummy"}), "");
    {
        TSDLVideoOutput a(first.SDL(), 0), b(second.SDL(), 0);
        int wa = 64, ha = 48, wb = 100, hb = 80;
        std::string err;
        ASSERT_TRUE(a.SetVideoMode(wa, ha, err)) << err;
        ASSERT_TRUE(b.SetVideoMode(wb, hb, err)) << err;
        ASSERT_NE(a.Surface(), b.Surface());
        TColumnsPicture picture = BarPicture(8, 16);
        a.Display(&picture.Frame, TRect(0, 0, wa, ha));
        b.FillRect(TRect(0, 0, wb, hb), 0x336699);
        EXPECT_TRUE(ColourNear(PixelAt(a.Surface(), 60, 40), Bars[3].RGB));
        EXPECT_EQ(PixelAt(b.Surface(), 60, 40), 0x336699u);
        EXPECT_EQ(a.Surface()->w, 64);
        EXPECT_EQ(b.Surface()->w, 100);
    }
    second.Stop();
    first.Stop();
}

}  // namespace
