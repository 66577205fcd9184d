// The display through SDL's dummy driver handed to a panel of a form on the
// headless memory screen: the panel paints the surface's copy, again after
// being covered, and at a new size.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "SDLOutputTestSupport.h"
#include "support/FormScreenSupport.h"
#include "engine/player/PanelVideoOutput.h"
#include "engine/player/SDLVideoOutput.h"
#include "platform/backend/Headless.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"

namespace tarnello::test {
namespace {

class SDLVideoOutputPanelTest : public TPanelFormTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL.Start(SDL_INIT_VIDEO, {"SDL_VIDEODRIVER=dummy"}), "");
        TPanelFormTest::SetUp();
    }
    void TearDown() override
    {
        TPanelFormTest::TearDown();
        SDL.Stop();
    }
    static bool Near(COLORREF A, uint32_t ARGB, int ATolerance = 3)
    {
        return std::abs(int(GetRValue(A)) - int(ARGB >> 16 & 0xFF)) <= ATolerance &&
               std::abs(int(GetGValue(A)) - int(ARGB >> 8 & 0xFF)) <= ATolerance &&
               std::abs(int(GetBValue(A)) - int(ARGB & 0xFF)) <= ATolerance;
    }
    TSDLInstance SDL;
};

// A picture of one colour.
TColumnsPicture FlatPicture(int AWidth, int AHeight, TYUV AColour)
{
    return TColumnsPicture(AWidth, AHeight, [&](int) { return AColour; });
}

TEST_F(SDLVideoOutputPanelTest, ThePanelPaintsTheSurface)
{
    TSDLVideoOutput out(SDL.SDL(), Panel->Handle());
    ASSERT_TRUE(out.Headless());
    ASSERT_NE(out.PanelCopy(), nullptr);
    ASSERT_TRUE(out.PanelCopy()->Attached());
    int w = 320, h = 240;
    std::string err;
    ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;

    // blue (Y 41, U 240, V 110) in the right half, a fill on the left
    TColumnsPicture blue = FlatPicture(64, 48, {41, 240, 110});
    out.FillRect(TRect(0, 0, 160, 240), 0x20C040);
    out.Display(&blue.Frame, TRect(160, 0, 320, 240));
    ASSERT_TRUE(PumpUntil([&] { return Near(PanelPixel(240, 120), 0x0000FF); })) << std::hex << PanelPixel(240, 120);
    EXPECT_TRUE(Near(PanelPixel(80, 120), 0x20C040, 0));
    EXPECT_TRUE(Near(PanelPixel(159, 239), 0x20C040, 0));
    SaveWindowShot(Form->Handle(), ShotPath("sdl-panel.png"));

    // covered and uncovered: painted again from the copy
    TForm* cover = ShowCover(Panel->Handle(), 300, 200);
    ASSERT_FALSE(Near(PanelPixel(80, 120), 0x20C040, 0));
    cover->Free();
    ASSERT_TRUE(PumpUntil([&] { return Near(PanelPixel(80, 120), 0x20C040, 0) && Near(PanelPixel(240, 120), 0x0000FF); }));

    // a smaller display area: the panel shows the new surface
    w = 200;
    h = 100;
    ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
    ASSERT_TRUE(PumpUntil([&] { return Near(PanelPixel(100, 50), 0x000000, 0); })) << std::hex << PanelPixel(100, 50);
    TColumnsPicture grey = FlatPicture(32, 16, {128, 128, 128});
    out.Display(&grey.Frame, TRect(0, 0, 200, 100));
    ASSERT_TRUE(PumpUntil([&] { return Near(PanelPixel(190, 90), 0x808080); })) << std::hex << PanelPixel(190, 90);
}

TEST_F(SDLVideoOutputPanelTest, NoPanelOrADeadOneIsNoCopy)
{
    HWND dead = Panel->Handle();
    Panel->Free();
    Panel = nullptr;
    Application->ProcessMessages();
    for (HWND panel : {HWND(0), dead}) {
        TSDLVideoOutput out(SDL.SDL(), panel);
        EXPECT_TRUE(out.PanelCopy() == nullptr || !out.PanelCopy()->Attached());
        int w = 64, h = 48;
        std::string err;
        ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
        TColumnsPicture grey = FlatPicture(32, 16, {128, 128, 128});
        out.Display(&grey.Frame, TRect(0, 0, 64, 48));
        out.FillRect(TRect(0, 0, 10, 10), 0xFFFFFF);
    }
    Application->ProcessMessages();
}

}  // namespace
}  // namespace tarnello::test
