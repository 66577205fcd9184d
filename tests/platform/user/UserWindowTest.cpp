// Window system: message order, queue priorities, timers, painting, the
// move loop, hit testing, regions, layered windows, destruction, threads.
#include "platform/gdi/TopDownDIB.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Threads.h"
#include "tests/support/WindowTestSupport.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using wintest::ScreenAt;

// Drives a headless window system and checks the messages windows receive, their order, and the
// pixels that end up on the screen. A test usually creates windows with Top and Child, names the
// messages to record in State.Watch, and may install a State.Hook that answers messages in place
// of the window. It then calls the API or injects mouse and key input, pumps with
// HeadlessProcessMessages, and compares Log() or ScreenAt with the expected result. The log grows
// until State.Lines is cleared, so the clear belongs right before the step under test. Timing
// tests install a fake clock before they set timers or click.
class UserTest : public wintest::TWindowTest {};

// Fills r with c through a temporary brush. The old brush goes back into the DC before the delete,
// because GDI does not delete an object that is still selected.
void Fill(HDC dc, const RECT& r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(b);
}

} // namespace

TEST_F(UserTest, ShowAndActivationMessageOrder)
{
    HWND a = Top("A", 10, 10, 200, 150);
    ASSERT_TRUE(a);
    State.Watch = {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATEAPP, WM_NCACTIVATE,
                 WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_NCPAINT, WM_ERASEBKGND};
    // The window is created hidden, so this one call has to produce the whole show, activate,
    // focus and paint sequence. No pump runs before the log is compared, so all these messages
    // must be sent, not posted.
    ShowWindow(a, SW_SHOW);
    EXPECT_EQ(Log(), "A:SHOWWINDOW A:POSCHANGING A:ACTIVATEAPP A:NCACTIVATE A:ACTIVATE A:SETFOCUS A:NCPAINT "
                        "A:ERASEBKGND A:POSCHANGED");
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);

    HWND b = Top("B", 300, 10, 200, 150);
    // The first Watch list is still in force while B is created, so the log is cleared only after
    // that.
    State.Lines.clear();
    // WM_ACTIVATEAPP is watched although the expected log lacks it: a switch between two windows
    // of one application must not send it.
    State.Watch = {WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATEAPP};
    ShowWindow(b, SW_SHOW);
    // Deactivation before activation; focus moves last.
    EXPECT_EQ(Log(), "A:NCACTIVATE A:ACTIVATE B:NCACTIVATE B:ACTIVATE A:KILLFOCUS B:SETFOCUS");

    // A non-activating show leaves activation alone.
    HWND p = Top("P", 50, 50, 40, 40, WS_POPUP);
    State.Lines.clear();
    ShowWindow(p, SW_SHOWNA);
    // The activation and focus messages are still watched, so an empty log shows that none was
    // sent to P, A or B.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(UserTest, ClickActivationAndMouseActivateNoActivate)
{
    HWND a = Top("A", 10, 10, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND b = Top("B", 300, 10, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // B has to be active first, or a click on A could not show whether it activates.
    ASSERT_EQ(GetActiveWindow(), b);
    HeadlessProcessMessages();

    // The four answers to WM_MOUSEACTIVATE cover the combinations of two independent results:
    // whether the clicked window becomes active, and whether the button message still reaches it.
    struct TCase {
        LRESULT Answer;
        bool Activates;
        bool Delivered;
    } cases[] = {{MA_ACTIVATE, true, true}, {MA_NOACTIVATE, false, true}, {MA_NOACTIVATEANDEAT, false, false},
                 {MA_ACTIVATEANDEAT, true, false}};
    for (const TCase& c : cases) {
        // The previous case may have left A active, so B is activated again before the hook and
        // the log are set up.
        SetActiveWindow(b);
        HeadlessProcessMessages();
        // Setting *handled makes the hook's return value the answer to the message. Otherwise the
        // returned 0 is not meant as an answer and the window handles the message itself.
        State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
            if (h == a && m == WM_MOUSEACTIVATE) {
                *handled = true;
                return c.Answer;
            }
            return 0;
        };
        State.Lines.clear();
        State.Watch = {WM_MOUSEACTIVATE, WM_ACTIVATE, WM_LBUTTONDOWN};
        // The point lies in A, which spans x 10 to 210, and left of B, which starts at x 300.
        HeadlessClick(100, 100);
        HeadlessProcessMessages();
        EXPECT_EQ(GetActiveWindow() == a, c.Activates) << c.Answer;
        // Searched rather than compared as a whole, because the WM_ACTIVATE lines around it differ
        // from case to case.
        bool delivered = Log().find("A:LBUTTONDOWN") != std::string::npos;
        EXPECT_EQ(delivered, c.Delivered) << c.Answer << " " << Log();
        EXPECT_EQ(State.Lines.front(), "A:MOUSEACTIVATE");
        HeadlessClick(5, 900);  // far away from both, resets the double click
        HeadlessProcessMessages();
    }
}

TEST_F(UserTest, SentBeforePostedAndPaintTimerOnlyWhenIdle)
{
    // The clock is installed before SetTimer, so the timer's due time and the later Advance are
    // measured on the same clock.
    TFakeClock clock;
    TClockInstaller install(clock);
    HWND a = Top("A", 10, 10, 200, 150, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HeadlessProcessMessages();
    State.Watch = {WM_USER, WM_USER + 1, WM_PAINT, WM_TIMER};
    // The four kinds of work are set up in the reverse of the order in which they must arrive:
    // timer, paint, posted, sent.
    SetTimer(a, 1, 50, nullptr);
    InvalidateRect(a, nullptr, TRUE_);
    // 60 is past the interval of 50, so the timer is already due when the pump starts and still
    // has to wait for the paint.
    clock.Advance(60);
    PostMessage(a, WM_USER, 0, 0);
    SendMessage(a, WM_USER + 1, 0, 0);
    // A send within one thread calls the window directly, so it is logged before anything is
    // pumped.
    EXPECT_EQ(Log(), "A:USER1");
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:USER1 A:USER A:PAINT A:TIMER");
}

TEST_F(UserTest, TimersCoalesceAndHaveAMinimum)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    HWND a = Top("A", 10, 10, 100, 100);
    // Each row sets a timer, lets time pass without pumping, and counts the ticks of one pump.
    // Intervals 0 and 5 both behave as 10, so 9 gives nothing and 10 gives one tick. An interval
    // of 100 left for 1000 gives one tick, not ten.
    struct TCase {
        UINT Interval;
        int Advance;
        int Ticks;
    } cases[] = {{0, 9, 0}, {0, 10, 1}, {5, 10, 1}, {100, 99, 0}, {100, 1000, 1}, {20, 20, 1}};
    for (const TCase& c : cases) {
        SetTimer(a, 7, c.Interval, nullptr);
        State.Lines.clear();
        State.Watch = {WM_TIMER};
        clock.Advance(static_cast<std::uint64_t>(c.Advance));
        HeadlessProcessMessages();
        EXPECT_EQ(static_cast<int>(State.Lines.size()), c.Ticks) << c.Interval << " " << c.Advance;
        // Ends the timer so that it cannot tick in a later case or in the part after the loop.
        KillTimer(a, 7);
    }
    // After a coalesced tick the next comes one interval later.
    SetTimer(a, 8, 100, nullptr);
    // Three and a half intervals pass unpumped and yield one tick. The next is due at 350 + 100 =
    // 450: nothing comes at 449, although a fixed grid would have ticked at 400, and the tick
    // arrives at 450.
    clock.Advance(350);
    State.Lines.clear();
    HeadlessProcessMessages();
    EXPECT_EQ(State.Lines.size(), 1u);
    clock.Advance(99);
    HeadlessProcessMessages();
    EXPECT_EQ(State.Lines.size(), 1u);
    clock.Advance(1);
    HeadlessProcessMessages();
    EXPECT_EQ(State.Lines.size(), 2u);
}

TEST_F(UserTest, MoveLoopSequenceAndClickWithoutMove)
{
    // Runs the same drag with full window dragging on and then off, since the mode changes when
    // the window really moves.
    for (BOOL full : {TRUE_, FALSE_}) {
        SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, static_cast<UINT>(full), nullptr, 0);
        HWND a = Top("A", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HeadlessProcessMessages();
        State.Lines.clear();
        State.Watch = {WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_ENTERSIZEMOVE, WM_MOVING, WM_WINDOWPOSCHANGING,
                     WM_WINDOWPOSCHANGED, WM_MOVE, WM_CAPTURECHANGED, WM_EXITSIZEMOVE};
        // The caption is 19 pixels below the 4-pixel frame.
        HeadlessMouseMove(200, 110);
        // The window's top is 100, so the caption starts at 104 and y 110 falls inside it. Press,
        // move and release are injected before the pump, so the move loop finds them waiting once
        // the press has started it.
        HeadlessMouseDown();
        HeadlessMouseMove(230, 140);
        HeadlessMouseUp();
        HeadlessProcessMessages();
        RECT r;
        GetWindowRect(a, &r);
        // The pointer travelled 30 pixels both ways, from (200, 110) to (230, 140), so the corner
        // goes from (100, 100) to (130, 130).
        EXPECT_EQ(r.left, 130);
        EXPECT_EQ(r.top, 130);
        // With full dragging the position changes inside the loop, before capture is released.
        // Without it the window stays put until capture is gone and then moves once.
        if (full)
            EXPECT_EQ(Log(), "A:NCLBUTTONDOWN A:SYSCOMMAND A:ENTERSIZEMOVE A:MOVING A:POSCHANGING A:POSCHANGED "
                                "A:MOVE A:CAPTURECHANGED A:EXITSIZEMOVE");
        else
            EXPECT_EQ(Log(), "A:NCLBUTTONDOWN A:SYSCOMMAND A:ENTERSIZEMOVE A:MOVING A:CAPTURECHANGED "
                                "A:POSCHANGING A:POSCHANGED A:MOVE A:EXITSIZEMOVE");
        // A click without movement moves nothing.
        State.Lines.clear();
        // The window now starts at (130, 130), so y 140 is in its caption again. The point is 60
        // pixels from the earlier press, which keeps it from counting as a double click.
        HeadlessClick(260, 140);
        HeadlessProcessMessages();
        GetWindowRect(a, &r);
        EXPECT_EQ(r.left, 130);
        // The loop is still entered and left, but without any WM_MOVING or position message.
        EXPECT_EQ(Log(), "A:NCLBUTTONDOWN A:SYSCOMMAND A:ENTERSIZEMOVE A:CAPTURECHANGED A:EXITSIZEMOVE");
        DestroyWindow(a);
        HeadlessProcessMessages();
    }
    // The loop ends with the setting off. It is system-wide and not tied to a window, so it is
    // turned on again here.
    SystemParametersInfo(SPI_SETDRAGFULLWINDOWS, 1, nullptr, 0);
}

TEST_F(UserTest, HitTestTransparentPassesToWindowBeneath)
{
    HWND a = Top("A", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND c1 = Child(a, "C1", 10, 10, 100, 100);
    HWND c2 = Child(a, "C2", 50, 50, 100, 100);
    // C1 and C2 overlap from 50 to 110. Raising C2 explicitly keeps the test independent of the
    // order in which new children are stacked.
    SetWindowPos(c2, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The hook captures this flag by reference, so the cases can switch C2's answer without
    // installing a new hook.
    bool transparent = false;
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (h == c2 && m == WM_NCHITTEST && transparent) {
            *handled = true;
            return HTTRANSPARENT;
        }
        return 0;
    };
    // At (60, 60) both children are candidates, so a transparent C2 yields C1. At (130, 130) only
    // C2 covers the parent, so the hit falls through to A. A point outside A finds no window.
    struct TCase {
        POINT Pt;
        bool Transparent;
        HWND Expect;
    } cases[] = {{{60, 60}, false, c2}, {{60, 60}, true, c1}, {{130, 130}, true, a}, {{20, 20}, true, c1},
                 {{500, 500}, false, nullptr}};
    for (const TCase& c : cases) {
        transparent = c.Transparent;
        EXPECT_EQ(WindowFromPoint(c.Pt), c.Expect) << c.Pt.x;
    }
    transparent = false;
    ShowWindow(c2, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), c1);
    // C2 is still hidden, so once this style takes C1 out of hit testing as well, only the parent
    // is left at the point.
    SetWindowLong(c1, GWL_EXSTYLE, WS_EX_TRANSPARENT);
    EXPECT_EQ(WindowFromPoint(POINT{60, 60}), a);
}

TEST_F(UserTest, PaintOrderAndClippingByStyle)
{
    for (bool clip : {false, true}) {
        HWND a = Top("A", 0, 0, 200, 200, WS_POPUP | (clip ? WS_CLIPCHILDREN : 0));
        Child(a, "C", 50, 50, 50, 50);
        // Both windows fill 200 by 200, far more than the child's 50 by 50, so clipping alone
        // decides which colour a pixel gets.
        State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
            if (m == WM_PAINT) {
                *handled = true;
                PAINTSTRUCT ps;
                HDC dc = BeginPaint(h, &ps);
                Fill(dc, RECT{0, 0, 200, 200}, h == a ? RGB(255, 0, 0) : RGB(0, 0, 255));
                EndPaint(h, &ps);
                return 0;
            }
            return 0;
        };
        ShowWindow(a, SW_SHOWNA);
        State.Lines.clear();
        State.Watch = {WM_PAINT};
        HeadlessProcessMessages();
        // The parent paints first. Even without WS_CLIPCHILDREN the child therefore ends up blue,
        // because it paints over the parent's red.
        EXPECT_EQ(Log(), "A:PAINT C:PAINT");
        EXPECT_EQ(ScreenAt(10, 10), RGB(255, 0, 0));
        EXPECT_EQ(ScreenAt(60, 60), RGB(0, 0, 255));
        // Invalidating the parent repaints the child too only without WS_CLIPCHILDREN.
        State.Lines.clear();
        InvalidateRect(a, nullptr, FALSE_);
        HeadlessProcessMessages();
        EXPECT_EQ(Log(), clip ? "A:PAINT" : "A:PAINT C:PAINT");
        EXPECT_EQ(ScreenAt(60, 60), RGB(0, 0, 255));
        // Painting outside BeginPaint through GetDC honours the style too.
        HDC dc = GetDC(a);
        Fill(dc, RECT{0, 0, 200, 200}, RGB(0, 255, 0));
        ReleaseDC(a, dc);
        // Drawing through GetDC invalidates nothing, so no later paint restores the child. Without
        // the clipping style the green stays on top of it.
        EXPECT_EQ(ScreenAt(60, 60), clip ? RGB(0, 0, 255) : RGB(0, 255, 0));
        DestroyWindow(a);
        // The hook refers to this iteration's a, so it is removed before that variable goes out of
        // scope.
        State.Hook = nullptr;
    }
}

TEST_F(UserTest, RegionsAndLayeredWindowsOnTheScreen)
{
    HWND back = Top("Back", 0, 0, 200, 200, WS_POPUP);
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_PAINT) {
            *handled = true;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            Fill(dc, RECT{0, 0, 400, 400}, h == back ? RGB(0, 0, 200) : RGB(200, 0, 0));
            EndPaint(h, &ps);
        }
        return 0;
    };
    ShowWindow(back, SW_SHOWNA);
    HWND shaped = Top("Shaped", 0, 0, 100, 100, WS_POPUP);
    // The window system owns the region after this call, so the test does not delete it.
    SetWindowRgn(shaped, CreateEllipticRgn(0, 0, 100, 100), FALSE_);
    ShowWindow(shaped, SW_SHOWNA);
    HeadlessProcessMessages();
    EXPECT_EQ(ScreenAt(50, 50), RGB(200, 0, 0));
    EXPECT_EQ(ScreenAt(2, 2), RGB(0, 0, 200));  // outside the ellipse
    // The region limits hit testing as well as drawing: the corner belongs to the window behind.
    EXPECT_EQ(WindowFromPoint(POINT{2, 2}), back);
    EXPECT_EQ(WindowFromPoint(POINT{50, 50}), shaped);

    // Constant alpha over what lies beneath.
    HWND glass = Top("Glass", 120, 120, 50, 50, WS_POPUP, WS_EX_LAYERED);
    ShowWindow(glass, SW_SHOWNA);
    HeadlessProcessMessages();
    EXPECT_EQ(ScreenAt(130, 130), RGB(0, 0, 200));  // not shown before its attributes are set
    // Glass paints red 200 over blue 200. With alpha 128 of 255, red becomes 200 * 128 / 255,
    // about 100, and blue 200 * 127 / 255, also about 100. The checks allow 2 for rounding.
    SetLayeredWindowAttributes(glass, 0, 128, LWA_ALPHA);
    HeadlessProcessMessages();
    COLORREF mixed = ScreenAt(130, 130);
    EXPECT_NEAR(GetRValue(mixed), 100, 2);
    EXPECT_NEAR(GetBValue(mixed), 100, 2);

    // Per-pixel alpha from UpdateLayeredWindow: left half opaque white, right
    // half transparent (premultiplied).
    HWND glow = Top("Glow", 140, 20, 40, 20, WS_POPUP, WS_EX_LAYERED);
    HDC mem = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bmp = CreateTopDownDIB(40, 20, &bits);
    // The rows run from the top and are 40 pixels of 32 bits without padding, so pixel (x, y) is
    // at y * 40 + x.
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            px[y * 40 + x] = x < 20 ? 0xFFFFFFFFu : 0u;
    HGDIOBJ old = SelectObject(mem, bmp);
    POINT dst{140, 20}, src{0, 0};
    SIZE size{40, 20};
    // The constant alpha of 255 leaves the per-pixel alpha as the only factor.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ShowWindow(glow, SW_SHOWNA);
    ASSERT_TRUE(UpdateLayeredWindow(glow, nullptr, &dst, &size, mem, &src, 0, &bf, ULW_ALPHA));
    // Read without pumping: UpdateLayeredWindow supplies the pixels itself and needs no WM_PAINT.
    // Screen x 145 is bitmap column 5, in the white half, and x 175 is column 35, in the
    // transparent half.
    EXPECT_EQ(ScreenAt(145, 25), RGB(255, 255, 255));
    EXPECT_EQ(ScreenAt(175, 25), RGB(0, 0, 200));
    EXPECT_EQ(WindowFromPoint(POINT{175, 25}), back);  // clicks pass where it is transparent
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    // GetDC(0) reads the composed screen.
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 50, 50), RGB(200, 0, 0));
    ReleaseDC(nullptr, screen);
}

TEST_F(UserTest, DestroyInsideOwnHandlerIsSafe)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 0, 0, 10, 10);
    bool after = false;
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (h == a && m == WM_USER) {
            *handled = true;
            DestroyWindow(h);
            // The handle must already be invalid while the handler that destroyed it is still on
            // the stack.
            after = IsWindow(h) == FALSE_;
            // The window is gone, but the handler keeps running safely.
            SendMessage(h, WM_USER + 1, 0, 0);
            // The result has to reach the sender although its window no longer exists.
            return 5;
        }
        return 0;
    };
    // WM_USER + 1 is watched so that the send to the dead handle would show up in the log if it
    // were delivered.
    State.Watch = {WM_DESTROY, WM_NCDESTROY, WM_USER + 1};
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 5);
    EXPECT_TRUE(after);
    // WM_DESTROY goes from parent to child, WM_NCDESTROY from child to parent, so a parent is the
    // last to be torn down.
    EXPECT_EQ(Log(), "A:DESTROY C:DESTROY C:NCDESTROY A:NCDESTROY");
    EXPECT_FALSE(IsWindow(c));
    EXPECT_FALSE(PostMessage(a, WM_USER, 0, 0));
    EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 0);
}

TEST_F(UserTest, CrossThreadSendRunsInTheOwnerThread)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP);
    DWORD handlerThread = 0;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (h == a && m == WM_USER) {
            *handled = true;
            handlerThread = GetCurrentThreadId();
            return static_cast<LRESULT>(w * 2);
        }
        return 0;
    };
    State.Watch = {WM_USER + 1};
    LRESULT result = 0;
    // Set as the worker's last step and polled by the main thread. The plain result is read only
    // after join, which orders it after the worker's write.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = SendMessage(a, WM_USER, 21, 0);
        PostMessage(a, WM_USER + 1, 0, 0);
        done = true;
    });
    // The owner thread has to keep pumping here. The worker is blocked in SendMessage until this
    // thread handles the message, so joining first would deadlock.
    while (!done) {
        MSG m;
        // With no handles to wait for, WAIT_OBJECT_0 means that input has arrived. The timeout of
        // 50 lets the loop look at done again when nothing comes.
        if (MsgWaitForMultipleObjects(0, nullptr, FALSE_, 50, QS_ALLINPUT) == WAIT_OBJECT_0)
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessage(&m);
    }
    worker.join();
    EXPECT_EQ(result, 42);
    EXPECT_EQ(handlerThread, GetCurrentThreadId());
    // The worker's posted message may arrive just as the loop ends, so what is left is pumped
    // before the log is checked.
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:USER1");
}

TEST_F(UserTest, DoubleClicksNeedTheClassStyleAndTheTime)
{
    TFakeClock clock;
    TClockInstaller install(clock);
    Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessProcessMessages();
    State.Watch = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
    HeadlessClick(20, 20);
    // Exactly the double click time still counts and one pixel of drift is tolerated, so the
    // second click is a double click. One unit more, before the third click, makes it a plain
    // press.
    clock.Advance(GetDoubleClickTime());
    HeadlessClick(21, 21);
    clock.Advance(GetDoubleClickTime() + 1);
    HeadlessClick(21, 21);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:LBUTTONDOWN A:LBUTTONDBLCLK A:LBUTTONDOWN");
}

TEST_F(UserTest, KeysGoToTheFocusAndTranslateToCharacters)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 0, 0, 10, 10);
    SetFocus(c);
    State.Watch = {WM_KEYDOWN, WM_CHAR};
    // The letter gives one key press and one character. The exclamation mark needs Shift, whose
    // own WM_KEYDOWN has no WM_CHAR, hence the two presses in a row in the log.
    HeadlessTypeText("a!");
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "C:KEYDOWN C:CHAR C:KEYDOWN C:KEYDOWN C:CHAR");
    // GetKeyState is negative while a key is down, so this shows that Shift was released after the
    // text.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(UserTest, BadInputIsRefused)
{
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    // A WS_CHILD window without a parent is refused.
    EXPECT_EQ(CreateWindowEx(0, "LogWnd", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    HWND stale = reinterpret_cast<HWND>(0x12345678);
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(SetWindowPos(stale, nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(SendMessage(stale, WM_USER, 0, 0), 0);
    EXPECT_FALSE(DestroyWindow(stale));
    EXPECT_EQ(SetWindowRgn(stale, nullptr, TRUE_), 0);
    std::string error;
    EXPECT_EQ(LoadCursorFromFile("/nonexistent.cur", &error), nullptr);
    EXPECT_FALSE(error.empty());
    // Registered message names ignore case, so both spellings give the same number. An empty name
    // gives 0.
    EXPECT_EQ(RegisterWindowMessage("TaskbarCreated"), RegisterWindowMessage("taskbarcreated"));
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    // Places and sizes beyond the coordinate range are clamped, not trusted.
    HWND huge = CreateWindowEx(0, "LogWnd", "", WS_POPUP, 2147483000, -2147483000, 2147483647, 2147483647,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(huge);
    RECT r;
    GetWindowRect(huge, &r);
    // Position and size are clamped separately, to -32768..32767 and at most 32767. The right edge
    // is 32767 + 32767 = 65534 and the bottom is -32768 + 32767 = -1.
    EXPECT_EQ(r, (RECT{32767, -32768, 65534, -1}));
    EXPECT_TRUE(SetWindowPos(huge, nullptr, -2147483647, 0, 100000, -5, SWP_NOZORDER | SWP_NOACTIVATE));
    GetWindowRect(huge, &r);
    // The width is cut to 32767, so the right edge is -32768 + 32767 = -1. The negative height
    // becomes 0, so top and bottom are equal.
    EXPECT_EQ(r, (RECT{-32768, 0, -1, 0}));
    HeadlessProcessMessages();
    DestroyWindow(huge);
}
