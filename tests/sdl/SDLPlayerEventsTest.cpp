// The window SDL opens of its own (no window to draw into, or full screen on
// the X display) in the user's hands: closed, resized and exposed on the X
// display as a window manager and the X server do it, and the same events
// pushed into SDL's queue; full screen left with Esc. The player reads
// SDL's queue in its play thread and answers each.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "SDLOutputTestSupport.h"
#include "SDLPlayerTestSupport.h"
#include "SDLTestSupport.h"
#include "engine/bindings/FFLoad.h"
#include "engine/player/FFPlay.h"
#include "engine/player/SDLVideoOutput.h"
#include "platform/backend/X11.h"
#include "support/TestSupport.h"
#include "support/X11ScreenReader.h"

namespace tarnello::test {
// (SDLPlayerXHandlers.cpp)
bool XWindowNamedExists(const std::string& AName);
bool XCloseWindowNamed(const std::string& AName);
bool XResizeWindowNamed(const std::string& AName, int AWidth, int AHeight);
bool XExposeWindowNamed(const std::string& AName);
bool XWindowNamedResizable(const std::string& AName);
uint32_t XWindowNamedPixel(const std::string& AName, int AX, int AY);
bool XWindowNamedOrigin(const std::string& AName, int& AX, int& AY);

namespace {

// Pictures SDL was asked to show: the player's overlay calls, counted.
std::atomic<int> Shown{0};
decltype(&::SDL_DisplayYUVOverlay) ShowOverlay = nullptr;
int CountingShow(SDL_Overlay* AOverlay, SDL_Rect* ARect)
{
    ++Shown;
    return ShowOverlay(AOverlay, ARect);
}

enum class TVia { Pushed, XDisplay };

class SDLPlayerEventsTest : public ::testing::TestWithParam<TVia> {
protected:
    static void SetUpTestSuite()
    {
        TPlayerSuiteClips::Begin(Folder, {{"clip.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi "
                                                       "-i sine=f=440:r=44100:d=4 -c:v libx264 -preset ultrafast "
                                                       "-pix_fmt yuv420p -c:a aac -shortest"}});
    }
    static void TearDownTestSuite() { TPlayerSuiteClips::End(Folder); }
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_ev.so"));
        XDisplay = std::make_unique<TX11BackendScope>();
        ASSERT_TRUE(XDisplay->Ok()) << XDisplay->Error();
        Player = std::make_unique<TDIRudidi>(nullptr);
        Player->SetTriggerEventInMainThread(false);
        ASSERT_TRUE(Player->LoadAVLib(""));
        ASSERT_TRUE(Player->LoadSDLLib(Dir.path(), "SDL_ev.so")) << Player->LastErrMsg();
        Player->SetVideoDriver(vdGDI);
        ShowOverlay = Player->FSDL.SDL_DisplayYUVOverlay;
        Player->FSDL.SDL_DisplayYUVOverlay = &CountingShow;
    }
    void TearDown() override
    {
        if (Player) Player->Stop(true);
        Player.reset();
        XDisplay.reset();
        unsetenv("SDL_AUDIODRIVER");
    }

    void Push(const SDL_Event& AEvent)
    {
        SDL_Event e = AEvent;
        ASSERT_EQ(Player->SDLFunctions().SDL_PushEvent(&e), 0);
    }
    SDL_Surface* Surface() const { return Player->FSDLVideo ? Player->FSDLVideo->Surface() : nullptr; }
    // Open paused in a window of SDL's own: its picture is up, and nothing
    // more is drawn (counted unchanged for 300 ms).
    void OpenPausedAndSettle()
    {
        ASSERT_TRUE(Player->Open(Folder->file("clip.mp4"), 0, true)) << Player->LastErrMsg();
        ASSERT_TRUE(PumpUntil([&] { return XWindowNamedExists("DIRudidi") && Shown > 0; }));
        int seen = -1;
        auto since = std::chrono::steady_clock::now();
        ASSERT_TRUE(PumpUntil([&] {
            if (Shown != seen) {
                seen = Shown;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300);
        }));
    }

    static inline std::unique_ptr<TempDir> Folder;
    TempDir Dir;
    std::unique_ptr<TX11BackendScope> XDisplay;
    std::unique_ptr<TDIRudidi> Player;
};

TEST_P(SDLPlayerEventsTest, ClosingSDLsWindowClosesTheFileAndTheWindowGoes)
{
    ASSERT_TRUE(Player->Open(Folder->file("clip.mp4"), 0, false)) << Player->LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] { return XWindowNamedExists("DIRudidi") && Player->CurrentPTS() > 100000; }));
    if (GetParam() == TVia::Pushed) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        Push(e);
    } else {
        ASSERT_TRUE(XCloseWindowNamed("DIRudidi"));
    }
    EXPECT_TRUE(PumpUntil([&] { return Player->PlayState() == psStop && Player->FStopped.load(); },
                          std::chrono::seconds(10)));
    EXPECT_TRUE(PumpUntil([&] { return !XWindowNamedExists("DIRudidi"); }, std::chrono::seconds(10)));
    // the player opens again
    ASSERT_TRUE(Player->Open(Folder->file("clip.mp4"), 0, false)) << Player->LastErrMsg();
    EXPECT_TRUE(PumpUntil([&] { return XWindowNamedExists("DIRudidi") && Player->CurrentPTS() > 100000; }));
}

TEST_P(SDLPlayerEventsTest, ResizingSDLsWindowLaysTheDisplayOutAgainAlsoWhilePaused)
{
    OpenPausedAndSettle();
    if (GetParam() == TVia::XDisplay) EXPECT_TRUE(XWindowNamedResizable("DIRudidi"));
    const int before = Shown;
    if (GetParam() == TVia::Pushed) {
        SDL_Event e{};
        e.type = SDL_VIDEORESIZE;
        e.resize.w = 400;
        e.resize.h = 300;
        Push(e);
    } else {
        ASSERT_TRUE(XResizeWindowNamed("DIRudidi", 400, 300));
    }
    EXPECT_TRUE(PumpUntil([&] {
        SDL_Surface* s = Surface();
        return s && s->w == 400 && s->h == 300 && Shown > before;
    }, std::chrono::seconds(10)));
    EXPECT_EQ(Player->ScreenWidth(), 400);
    EXPECT_EQ(Player->ScreenHeight(), 300);
    // the picture fills the new height (4:3 in 400x300)
    EXPECT_EQ(Player->DisplayRect(), TRect(0, 0, 400, 300));
    EXPECT_TRUE(Player->Paused());
    int x = 0, y = 0;
    if (GetParam() == TVia::XDisplay && XWindowNamedOrigin("DIRudidi", x, y)) {
        X11ScreenReader screen;
        const std::string shot = ShotPath("sdl-own-window-resized.png");
        if (screen.Ok() && !shot.empty()) EXPECT_TRUE(screen.SavePng(x, y, 400, 300, shot));
    }
}

TEST_P(SDLPlayerEventsTest, AnExposedWindowGetsThePictureAgainWhilePaused)
{
    OpenPausedAndSettle();
    const int before = Shown;
    if (GetParam() == TVia::Pushed) {
        SDL_Event e{};
        e.type = SDL_VIDEOEXPOSE;
        Push(e);
        EXPECT_TRUE(PumpUntil([&] { return Shown > before; }, std::chrono::seconds(10)));
    } else {
        // the X server clears the window red; the picture comes back
        ASSERT_TRUE(XExposeWindowNamed("DIRudidi"));
        uint32_t rgb = 0;
        EXPECT_TRUE(PumpUntil([&] {
            rgb = XWindowNamedPixel("DIRudidi", 4, 4);
            return rgb != 0xFF0000 && rgb != 0xFFFFFFFF;
        }, std::chrono::seconds(10))) << std::hex << rgb;
    }
    EXPECT_TRUE(Player->Paused());
}

INSTANTIATE_TEST_SUITE_P(Via, SDLPlayerEventsTest, ::testing::Values(TVia::Pushed, TVia::XDisplay),
                         [](const auto& AInfo) { return AInfo.param == TVia::Pushed ? "Pushed" : "XDisplay"; });

// Full screen on X (a window of SDL's own at the desktop's size, which takes
// the keyboard): Esc leaves it for a window, and the file plays on.
class SDLPlayerFullScreenTest : public SDLPlayerEventsTest {};

TEST_F(SDLPlayerFullScreenTest, EscLeavesFullScreen)
{
    Player->set_is_full_screen(true);
    ASSERT_TRUE(Player->Open(Folder->file("clip.mp4"), 0, false)) << Player->LastErrMsg();
    ASSERT_TRUE(PumpUntil([&] {
        SDL_Surface* s = Surface();
        return s && (s->flags & SDL_FULLSCREEN) && Shown > 0;
    }));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_ESCAPE;
    Push(e);
    EXPECT_TRUE(PumpUntil([&] {
        SDL_Surface* s = Surface();
        return s && !(s->flags & SDL_FULLSCREEN) && s->w < 1280;
    }, std::chrono::seconds(10)));
    EXPECT_FALSE(Player->is_full_screen());
    const int64_t at = Player->CurrentPTS();
    EXPECT_TRUE(PumpUntil([&] { return Player->CurrentPTS() > at + 200000; }));
    // other keys do nothing
    e.key.keysym.sym = SDLK_f;
    Push(e);
    EXPECT_TRUE(PumpUntil([&] { return Player->CurrentPTS() > at + 400000; }));
    EXPECT_EQ(Player->PlayState(), psPlay);
}

}  // namespace
}  // namespace tarnello::test
