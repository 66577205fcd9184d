// The display through SDL's x11 driver into a panel's native X child window,
// on the X display the tests run under: the picture in its rectangle inside
// the panel, controls laid over the panel still showing, and no X errors
// from SDL coming and going.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SDLOutputTestSupport.h"
#include "engine/player/SDLStartUp.h"
#include "engine/player/SDLVideoOutput.h"
#include "platform/backend/X11.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"
#include "support/FormScreenSupport.h"
#include "support/X11TestSession.h"

using tarnello::test::TColumnsPicture;
using tarnello::test::TSDLInstance;
using tarnello::test::TYUV;

namespace {

bool Near(uint32_t AActual, uint32_t AExpected, int ATolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(int((AActual >> shift) & 0xFF) - int((AExpected >> shift) & 0xFF)) > ATolerance) return false;
    return true;
}

// Shows the form and gives its panel a native child window (0 on failure).
unsigned long ShowWithNativePanel(tarnello::test::X11TestSession& AX11, TForm* AForm, TPanel* APanel)
{
    AForm->Show();
    if (!AX11.PumpUntil([&] { return AX11.Backend().XWindowOf(AForm->Handle()) != 0; })) return 0;
    const unsigned long child = AX11.Backend().NativeChildWindow(APanel->Handle());
    AX11.Backend().UpdateNativeChildren(AForm->Handle());
    AX11.Backend().Sync();
    return child;
}

// Starts SDL's x11 driver in the window; "" when it started.
std::string StartSDLIn(TSDLInstance& ASDL, unsigned long AWindow)
{
    ASDL.AfterSDLCall = [] { X11InstallErrorHandler(); };
    return ASDL.Start(SDL_INIT_VIDEO, {"SDL_VIDEODRIVER=x11", "SDL_WINDOWID=" + std::to_string(AWindow)});
}

TEST(SDLVideoOutputX11Test, DrawsIntoThePanelsNativeChildWindow)
{
    tarnello::test::X11TestSession x11;
    if (!x11.Ok()) GTEST_SKIP() << "no X display";
    x11.Select();
    TPanel* panel = nullptr;
    TForm* form = tarnello::test::NewPanelForm(520, 60, 400, 320, panel);
    // A control laid over the video (a crop handle, say) stays on top of it.
    TPanel* over = new TPanel(form);
    over->SetParent(panel);
    over->SetBevelOuter(bvNone);
    over->SetColor(clWhite);
    over->SetBounds(4, 100, 8, 9);
    const unsigned long child = ShowWithNativePanel(x11, form, panel);
    ASSERT_NE(child, 0u);
    const int errorsBefore = X11ErrorCount();

    {
        TSDLInstance sdl;
        ASSERT_EQ(StartSDLIn(sdl, child), "");
        {
            TSDLVideoOutput out(sdl.SDL(), panel->Handle());
            out.AfterSetVideoMode = [] { X11InstallErrorHandler(); };
            EXPECT_FALSE(out.Headless());
            EXPECT_EQ(out.PanelCopy(), nullptr);
            int w = 320, h = 240;
            std::string err;
            ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
            EXPECT_EQ(w, 320);
            EXPECT_EQ(h, 240);

            // red on the left, blue on the right
            TColumnsPicture picture(64, 48, [](int x) { return x < 32 ? TYUV{81, 90, 240} : TYUV{41, 240, 110}; });
            const TRect rect(40, 30, 280, 210);
            POINT origin{0, 0};
            ClientToScreen(panel->Handle(), &origin);
            auto root = [&](int X, int Y) { return x11.Peer().RootPixel(origin.x + X, origin.y + Y); };
            // SDL repaints its window when X asks it to: draw until the
            // screen shows the picture
            ASSERT_TRUE(x11.PumpUntil(
                [&] {
                    out.FillRect(TRect(0, 0, w, h), 0x204060);
                    out.Display(&picture.Frame, rect);
                    return Near(root(100, 120), 0xFF0000, 6) && Near(root(220, 120), 0x0000FF, 6) &&
                           Near(root(10, 10), 0x204060, 0);
                },
                10000))
                << std::hex << root(100, 120) << " " << root(220, 120) << " " << root(10, 10);
            EXPECT_TRUE(Near(root(8, 104), 0xFFFFFF, 0)) << std::hex << root(8, 104);
            EXPECT_TRUE(Near(root(13, 104), 0x204060, 0));
            EXPECT_TRUE(Near(root(39, 120), 0x204060, 0));
            EXPECT_TRUE(Near(root(280, 120), 0x204060, 0));
            EXPECT_TRUE(Near(root(160, 29), 0x204060, 0));
            EXPECT_TRUE(Near(root(160, 210), 0x204060, 0));
            x11.SaveArea(origin.x - 20, origin.y - 20, 360, 280, "sdl-x11-panel.png");
            out.Close();
        }
        sdl.Stop();
        tarnello::test::DefaultColormapFor(child);
    }
    x11.Backend().Sync();
    EXPECT_EQ(X11ErrorCount(), errorsBefore);
    form->Free();
    Application->ProcessMessages();
}

// Once SDL is done with a panel, the panel is itself again: no native
// window is left covering it with the last picture, nor with black where
// another window was shown over it and closed.
TEST(SDLVideoOutputX11Test, OnceSDLQuitsThePanelPaintsItselfWhereAWindowClosedOverIt)
{
    tarnello::test::X11TestSession x11;
    if (!x11.Ok()) GTEST_SKIP() << "no X display";
    x11.Select();
    TPanel* panel = nullptr;
    TForm* form = tarnello::test::NewPanelForm(520, 420, 400, 320, panel);
    panel->SetColor(clNavy);
    const unsigned long child = ShowWithNativePanel(x11, form, panel);
    ASSERT_NE(child, 0u);
    POINT origin{0, 0};
    ClientToScreen(panel->Handle(), &origin);
    auto root = [&](int X, int Y) { return x11.Peer().RootPixel(origin.x + X, origin.y + Y); };
    const int errorsBefore = X11ErrorCount();
    {
        TSDLInstance sdl;
        ASSERT_EQ(StartSDLIn(sdl, child), "");
        {
            TSDLVideoOutput out(sdl.SDL(), panel->Handle());
            out.AfterSetVideoMode = [] { X11InstallErrorHandler(); };
            int w = 320, h = 240;
            std::string err;
            ASSERT_TRUE(out.SetVideoMode(w, h, err)) << err;
            TColumnsPicture picture(64, 48, [](int) { return TYUV{81, 90, 240}; });
            ASSERT_TRUE(x11.PumpUntil(
                [&] {
                    out.Display(&picture.Frame, TRect(0, 0, w, h));
                    return Near(root(160, 120), 0xFF0000, 6);
                },
                10000))
                << std::hex << root(160, 120);
            out.Close();
        }
        // The program's own shut-down, on the X back-end as the program
        // selects it.
        TX11Backend* const before = X11Backend();
        SetX11Backend(&x11.Backend());
        QuitSDL(sdl.SDL(), panel->Handle());
        SetX11Backend(before);
        X11InstallErrorHandler();
        sdl.Stop();
    }
    // The panel's own colour shows, before and after a window covered it.
    EXPECT_TRUE(x11.PumpUntil([&] { return root(160, 120) == 0x000080; })) << std::hex << root(160, 120);
    TForm* cover = tarnello::test::ShowCover(panel->Handle(), 200, 150);
    ASSERT_TRUE(x11.PumpUntil([&] { return root(40, 40) != 0x000080; }));
    cover->Free();
    EXPECT_TRUE(x11.PumpUntil([&] { return root(40, 40) == 0x000080 && root(160, 120) == 0x000080; }))
        << std::hex << root(40, 40);
    x11.SaveArea(origin.x - 20, origin.y - 20, 360, 280, "sdl-x11-panel-after-quit.png");
    x11.Backend().Sync();
    EXPECT_EQ(X11ErrorCount(), errorsBefore);
    form->Free();
    Application->ProcessMessages();
}

}  // namespace
