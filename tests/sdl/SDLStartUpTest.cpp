// A player's SDL start-up and shut-down, and its take-over of the window SDL
// draws into (headless: SDL's dummy driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "SDLTestSupport.h"
#include "engine/common/FFLog.h"
#include "engine/player/SDLStartUp.h"
#include "support/TestSupport.h"
#include "support/WindowTestSupport.h"

using tarnello::test::CopySDLLibrary;
using tarnello::test::TempDir;

namespace {

// Checks the driver names handed to SDL, the routing of window messages while a panel is taken
// over, and whole start and quit cycles of a private SDL copy. The take-over tests send messages
// to a child window and compare what its own procedure received with what the callbacks recorded.
// The start-up tests load the copy from a temporary folder, start it, ask it which drivers run,
// and quit it before the next start. They work through the process's environment, so they also
// check what a start leaves behind in it.
TEST(SDLDriverNames, EnvironmentValues)
{
    struct TCase {
        TAudioDriver Audio;
        TVideoDriver Video;
        const char* AudioName;
        const char* VideoName;
    } cases[] = {
        {adDefault, vdDefault, nullptr, nullptr},
        {adDirectSound, vdDirectDraw, "pulse", "x11"},
        {adWaveOut, vdGDI, "alsa", "x11"},
    };
    for (const TCase& c : cases) {
        // EXPECT_STREQ takes two null pointers as equal but null and "" as different, so the
        // default drivers must give null, not an empty name.
        EXPECT_STREQ(SDLAudioDriverName(c.Audio), c.AudioName);
        EXPECT_STREQ(SDLVideoDriverName(c.Video), c.VideoName);
    }
}

// The take-over: which procedure each message reaches.
class SDLTakeOverTest : public wintest::TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        Frame = Top("F", 10, 10, 300, 200);
        Panel = Child(Frame, "P", 10, 10, 160, 120);
        ShowWindow(Frame, SW_SHOW);
        // The callback reads the field when it is called, so a case can switch IsPaused long after
        // this binding.
        TakeOver.Paused = [this] { return IsPaused; };
        TakeOver.OnExpose = [this] { ++Exposes; };
        // Sizes are kept as text such as "200x100", so one vector comparison checks the values,
        // their order and their number.
        TakeOver.OnResize = [this](int w, int h) { Sizes.push_back(std::to_string(w) + "x" + std::to_string(h)); };
    }
    void TearDown() override
    {
        // Runs before the base class tears down. Tests that released already make this a repeated
        // call, so Release has to accept having nothing to undo.
        TakeOver.Release();
        TWindowTest::TearDown();
    }
    HWND Frame = 0, Panel = 0;
    TSDLWindowTakeOver TakeOver;
    bool IsPaused = false;
    int Exposes = 0;
    std::vector<std::string> Sizes;
};

TEST_F(SDLTakeOverTest, EachMessageGoesWhereTheTableSays)
{
    // what the panel's own procedure receives
    std::vector<UINT> own;
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        // The hook is also called for other windows; their messages must not count as the panel's.
        if (h != Panel) return 0;
        own.push_back(m);
        *handled = m == WM_CLOSE;  // the panel stays for the next case
        return 0;
    };
    struct TCase {
        const char* Name;
        // HijackCursor is varied only for WM_SETCURSOR: true expects the answer 1 without the
        // window's own procedure, false expects that procedure to get the message.
        bool Hijack, Paused, HijackCursor;
        UINT Msg;
        LPARAM LParam;
        bool OwnSees;  // the window's own procedure gets the message
        int Exposes;
        LRESULT Result;  // -1: not checked
    } cases[] = {
        {"activate", true, false, true, WM_ACTIVATE, 0, true, 0, -1},
        {"paint", true, false, true, WM_PAINT, 0, false, 1, 0},
        {"paint paused", true, true, true, WM_PAINT, 0, false, 1, 0},
        {"erase", true, false, true, WM_ERASEBKGND, 0, false, 0, 1},
        {"close", true, false, true, WM_CLOSE, 0, false, 0, 0},
        {"cursor to SDL", true, false, true, WM_SETCURSOR, HTCLIENT, false, 0, 1},
        {"cursor to the window", true, false, false, WM_SETCURSOR, HTCLIENT, true, 0, -1},
        {"button", true, false, true, WM_LBUTTONDOWN, 0, true, 0, -1},
        {"other", true, false, true, WM_USER, 0, true, 0, -1},
        {"SDL alone: paint", false, false, true, WM_PAINT, 0, false, 1, 0},
        {"SDL alone: close", false, false, true, WM_CLOSE, 0, false, 0, 0},
        {"SDL alone: erase", false, false, true, WM_ERASEBKGND, 0, false, 0, 1},
        {"SDL alone: other", false, false, true, WM_USER, 0, true, 0, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(TakeOver.TakeOver(Panel, c.Hijack));
        // Set after TakeOver has run, so the cursor cases pass only if the flag is read when the
        // message arrives.
        TakeOver.HijackCursor = c.HijackCursor;
        IsPaused = c.Paused;
        Exposes = 0;
        // The focus starts on the frame, so finding it on the panel afterwards proves that the
        // click moved it.
        if (c.Msg == WM_LBUTTONDOWN) SetFocus(Frame);
        // Cleared after SetFocus, so that messages caused by the preparation are not counted.
        own.clear();
        // SendMessage returns only once the message has been handled, so the records can be
        // checked at once.
        LRESULT r = SendMessage(Panel, c.Msg, 0, c.LParam);
        // Only the sent message is counted, since handling it can bring others, such as those of
        // the focus change in the button case.
        EXPECT_EQ(std::count(own.begin(), own.end(), c.Msg), c.OwnSees ? 1 : 0);
        EXPECT_EQ(Exposes, c.Exposes);
        if (c.Result >= 0) {
            EXPECT_EQ(r, c.Result);
        }
        if (c.Msg == WM_LBUTTONDOWN) {
            EXPECT_EQ(GetFocus(), Panel);
        }
        TakeOver.Release();
        EXPECT_FALSE(TakeOver.Active());
    }
    // released, the window has its own procedure again
    EXPECT_EQ(GetWindowLongPtr(Panel, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&wintest::LoggingProc));
    own.clear();
    // WM_CLOSE never reached this procedure in the table above; its arrival now, exactly once,
    // shows that the old route is back.
    SendMessage(Panel, WM_CLOSE, 0, 0);
    EXPECT_EQ(own, std::vector<UINT>{WM_CLOSE});
}

TEST_F(SDLTakeOverTest, SizeChangesAreReportedOnceEach)
{
    ASSERT_TRUE(TakeOver.TakeOver(Panel, true));
    // The panel starts at 160x120, so this is a change. The next call repeats 200x100 at another
    // position and must add nothing; 64x48 then gives the second entry.
    SetWindowPos(Panel, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    SetWindowPos(Panel, nullptr, 5, 5, 200, 100, SWP_NOZORDER);  // moved only
    SetWindowPos(Panel, nullptr, 0, 0, 64, 48, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Sizes, (std::vector<std::string>{"200x100", "64x48"}));
}

TEST_F(SDLTakeOverTest, OneTakeOverPerWindowAndNoneOfADeadOne)
{
    ASSERT_TRUE(TakeOver.TakeOver(Panel, true));
    TSDLWindowTakeOver other;
    EXPECT_FALSE(other.TakeOver(Panel, true));
    EXPECT_FALSE(other.TakeOver(0, true));
    // the window going while taken over: it ends with its own procedure
    DestroyWindow(Panel);
    EXPECT_FALSE(TakeOver.Active());
    // Refused for another reason than before: the first take-over has ended, but the handle no
    // longer names a window.
    EXPECT_FALSE(other.TakeOver(Panel, true));
    TakeOver.Release();  // nothing left to do
}

// Start-up of a private SDL copy (the headless back-end: SDL's dummy driver).
class SDLStartUpTest : public wintest::TWindowTest {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        // A failed ASSERT here skips the test body but not TearDown, so Unload can be called with
        // nothing loaded.
        ASSERT_TRUE(CopySDLLibrary(Dir.path(), "SDL_s.so")) << "libSDL-1.2.so.0 is not installed";
        ASSERT_TRUE(Loader.Load(Dir.path(), "SDL_s.so")) << Loader.LastErrMsg();
        // SDL reads this variable when its sound starts, so default options need no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIODRIVER");
        Loader.Unload();
        TWindowTest::TearDown();
    }
    // SDL returns null when no video driver is running; that becomes "", which the tests read as
    // shut down.
    std::string VideoDriver()
    {
        char buf[32] = {};
        return Loader.Functions().SDL_VideoDriverName(buf, sizeof buf) ? buf : "";
    }
    std::string AudioDriver()
    {
        char buf[32] = {};
        return Loader.Functions().SDL_AudioDriverName(buf, sizeof buf) ? buf : "";
    }
    // Declared before Loader and so destroyed after it: the folder outlives the object that loaded
    // a library from it.
    TempDir Dir;
    TSDLLoader Loader;
};

TEST_F(SDLStartUpTest, StartsIntoMemoryForAPanelOrWithoutOne)
{
    HWND frame = Top("F", 10, 10, 300, 200);
    HWND panel = Child(frame, "P", 10, 10, 160, 120);
    // Two screens and two sound settings make four starts of one loaded copy, so each quit must
    // leave it fit to start again.
    for (HWND screen : {panel, HWND(0)}) {
        for (bool noAudio : {false, true}) {
            SCOPED_TRACE(std::to_string(uintptr_t(screen)) + (noAudio ? " without sound" : " with sound"));
            std::string error;
            TSDLStartOptions options;
            options.NoAudio = noAudio;
            ASSERT_TRUE(StartSDL(Loader.Functions(), screen, options, error)) << error;
            EXPECT_EQ(VideoDriver(), "dummy");
            EXPECT_EQ(AudioDriver(), noAudio ? "" : "dummy");  // the default leaves the process's choice
            EXPECT_EQ(getenv("SDL_WINDOWID"), nullptr);
            EXPECT_NE(Loader.Functions().SDL_SetVideoMode(64, 48, 32, SDL_SWSURFACE), nullptr);
            QuitSDL(Loader.Functions(), screen);
            EXPECT_EQ(VideoDriver(), "");
        }
    }
}

void CollectLine(void* AData, TObject*, Cardinal, TLogLevel ALevel, const std::string& AMsg)
{
    // AData is the vector given to Bind. Other levels are dropped because the test compares the
    // whole list exactly.
    if (ALevel == llDebug) static_cast<std::vector<std::string>*>(AData)->push_back(AMsg);
}

TEST_F(SDLStartUpTest, TheDriversInUseAreLogged)
{
    std::vector<std::string> lines;
    TFFLogger* logger = GetFFLogger();
    const TLogLevel keepLevel = logger->LogLevel();
    logger->SetTriggerEventInMainThread(false);
    logger->SetLogLevel(llDebug);
    logger->SetOnLog(TLogEvent::Bind(static_cast<void*>(&lines), &CollectLine));
    TObject sender;
    TSDLStartOptions options;
    options.LogSender = &sender;
    std::string error;
    // EXPECT, not ASSERT: returning early would leave the logger bound to the local vector and at
    // the changed level.
    EXPECT_TRUE(StartSDL(Loader.Functions(), 0, options, error)) << error;
    QuitSDL(Loader.Functions(), 0);
    logger->SetOnLog(nullptr);
    logger->SetLogLevel(keepLevel);
    EXPECT_EQ(lines, (std::vector<std::string>{"using audio driver: dummy", "using video driver: dummy"}));
}

// The sound driver asked for is the one SDL starts with, for that start
// only: the process keeps the value it had, or none, so a later start with
// the default driver takes the process's choice again.
TEST_F(SDLStartUpTest, TheDriverAskedForIsUsedForThatStartOnlyAndAFailureIsReported)
{
    // The cast gives both elements the type const char*; a bare nullptr would stop the list's type
    // from being deduced.
    for (const char* had : {"dummy", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(had ? had : "(none)");
        if (had)
            setenv("SDL_AUDIODRIVER", had, 1);
        else
            unsetenv("SDL_AUDIODRIVER");
        std::string error;
        TSDLStartOptions options;
        options.AudioDriver = adWaveOut;
        // Either result is accepted, as it depends on the machine's sound set-up; the environment
        // checks below apply to both.
        const bool ok = StartSDL(Loader.Functions(), 0, options, error);
        if (ok) {
            // (without a sound device SDL may start with no sound at all)
            const std::string driver = AudioDriver();
            EXPECT_TRUE(driver == "alsa" || driver.empty()) << driver;
            QuitSDL(Loader.Functions(), 0);
        } else {
            // rfind with position 0 tests for a prefix; the rest of the message is left open.
            EXPECT_EQ(error.rfind("Could not initialize SDL with ScreenHandle(0): ", 0), 0u) << error;
        }
        if (had)
            EXPECT_STREQ(getenv("SDL_AUDIODRIVER"), had);
        else
            EXPECT_EQ(getenv("SDL_AUDIODRIVER"), nullptr);
        EXPECT_EQ(getenv("SDL_VIDEODRIVER"), nullptr);
    }
    // the next start with the default driver uses the process's
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    ASSERT_TRUE(StartSDL(Loader.Functions(), 0, {}, error)) << error;
    EXPECT_EQ(AudioDriver(), "dummy");
    QuitSDL(Loader.Functions(), 0);
}

TEST_F(SDLStartUpTest, ADeadOrMissingLibraryOrWindowIsAClearError)
{
    HWND frame = Top("F", 10, 10, 300, 200);
    HWND dead = Child(frame, "P", 10, 10, 160, 120);
    DestroyWindow(dead);
    std::string error;
    EXPECT_FALSE(StartSDL(Loader.Functions(), dead, {}, error));
    // The message shows the handle in decimal, cut to 32 bits.
    EXPECT_EQ(error, "Could not initialize SDL with ScreenHandle(" + std::to_string(unsigned(uintptr_t(dead))) +
                         "): no such window");
    EXPECT_EQ(getenv("SDL_WINDOWID"), nullptr);
    // A default-made function table stands for a library that was not loaded. Window 0 is accepted
    // elsewhere, so the error can only concern the library.
    EXPECT_FALSE(StartSDL(TSDLFunctions(), 0, {}, error));
    EXPECT_EQ(error, "Could not initialize SDL with ScreenHandle(0): sdl not loaded.");
    QuitSDL(TSDLFunctions(), 0);  // nothing to shut down
}

}  // namespace
