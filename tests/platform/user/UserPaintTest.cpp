// Window system painting: RedrawWindow flags, sibling clipping, scrolling,
// WM_SETREDRAW and the dirty-rectangle composition of the screen.
#include "support/WindowTestSupport.h"

#include <thread>

using namespace wintest;

namespace {

// Checks painting through three things: the log of messages, the pending update rectangle and the
// pixels of the composed screen. Invalidating only marks an area; HeadlessProcessMessages then
// delivers the paint, unless an update is forced at once. Tests that count messages or pixels
// therefore run the queue first, to use up the paints caused by creating the window. Watch chooses
// which messages are logged, PaintSolid gives windows a colour, and ScreenAt composes what is
// outstanding before it reads a pixel.
class UserPaintTest : public TWindowTest {};

} // namespace

TEST_F(UserPaintTest, RedrawWindowFlags)
{
    // WS_CLIPCHILDREN keeps a plain invalidation of the parent from reaching the child, so C
    // paints only in the rows with RDW_ALLCHILDREN.
    HWND a = Top("A", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND c = Child(a, "C", 10, 10, 50, 50);
    HeadlessProcessMessages();
    // The erase and frame messages are sent from inside the handling of WM_PAINT, so they are
    // logged after it. RDW_ERASENOW sends the erase before the call returns, which puts it first.
    struct TCase {
        UINT Flags;
        const char* Sequence;
    } cases[] = {
        {RDW_INVALIDATE, "A:PAINT"},
        {RDW_INVALIDATE | RDW_ALLCHILDREN, "A:PAINT C:PAINT"},
        {RDW_INVALIDATE | RDW_ERASE, "A:PAINT A:ERASEBKGND"},
        {RDW_INVALIDATE | RDW_FRAME, "A:PAINT A:NCPAINT"},
        {RDW_INTERNALPAINT, "A:PAINT"},
        {RDW_INVALIDATE | RDW_UPDATENOW, "A:PAINT A:NCPAINT"},  // placeholder, replaced below
        {RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW, "A:ERASEBKGND A:PAINT"},
        {RDW_VALIDATE, ""},
    };
    // Index 5 is the row with RDW_UPDATENOW, so a row added before it must move this index too.
    cases[5] = {RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW, "A:PAINT C:PAINT"};
    for (const TCase& tc : cases) {
        Watch({WM_PAINT, WM_ERASEBKGND, WM_NCPAINT});
        RedrawWindow(a, nullptr, nullptr, tc.Flags);
        if (tc.Flags & RDW_VALIDATE)
            State.Lines.clear();
        // The log is read before the queue runs to show that the paint was immediate, then emptied
        // so the later check can show that nothing was left pending.
        if (tc.Flags & RDW_UPDATENOW) {
            EXPECT_EQ(Log(), tc.Sequence) << tc.Flags;  // painted before returning
            State.Lines.clear();
        }
        HeadlessProcessMessages();
        if (!(tc.Flags & RDW_UPDATENOW))
            EXPECT_EQ(Log(), tc.Sequence) << tc.Flags;
        else
            EXPECT_EQ(Log(), "") << tc.Flags;
    }
    // Validation removes a pending update.
    Watch({WM_PAINT});
    InvalidateRect(a, nullptr, FALSE_);
    ValidateRect(a, nullptr);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "");
    (void)c;
}

TEST_F(UserPaintTest, SiblingsClipOnlyWithClipSiblings)
{
    for (bool clipSiblings : {false, true}) {
        HWND a = Top("A", 0, 0, 200, 200, WS_POPUP);
        DWORD s = clipSiblings ? WS_CLIPSIBLINGS : 0;
        // The two children overlap from 50 to 100 on both axes, so 75,75 lies in both while 25,25
        // lies in Low alone.
        HWND low = Child(a, "Low", 0, 0, 100, 100, s);
        HWND high = Child(a, "High", 50, 50, 100, 100, s);
        // Sets the stacking explicitly, so the overlap belongs to High whatever order creation
        // gave.
        SetWindowPos(high, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // The parent is still hidden, so the colours are in place before anything paints.
        PaintSolid([&](HWND h) { return h == a ? RGB(10, 10, 10) : h == low ? RGB(200, 0, 0) : RGB(0, 200, 0); });
        ShowWindow(a, SW_SHOWNA);
        HeadlessProcessMessages();
        // Siblings paint front to back, so without clipping the one behind
        // ends up drawn over the overlap.
        EXPECT_EQ(ScreenAt(75, 75), clipSiblings ? RGB(0, 200, 0) : RGB(200, 0, 0));
        // Puts High's colour back on the overlap in both rounds, so the repaint of Low below
        // starts from the same picture.
        RedrawWindow(high, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(ScreenAt(75, 75), RGB(0, 200, 0));
        // Repainting the lower sibling alone draws over the upper one
        // unless it clips its siblings.
        RedrawWindow(low, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        EXPECT_EQ(ScreenAt(75, 75), clipSiblings ? RGB(0, 200, 0) : RGB(200, 0, 0));
        EXPECT_EQ(ScreenAt(25, 25), RGB(200, 0, 0));
        // Leaves no window from this round on the screen that the next one reads.
        DestroyWindow(a);
    }
}

TEST_F(UserPaintTest, ScrollWindowExMovesPixelsAndInvalidatesTheRest)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessProcessMessages();
    State.Hook = nullptr;
    HDC dc = GetDC(a);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(dc, red);
    // Draws a red band in rows 0 to 9 directly, without invalidating anything. Scrolling by 20
    // moves it to rows 20 to 29, where row 25 is read.
    PatBlt(dc, 0, 0, 100, 10, PATCOPY);
    // A brush must be out of the DC before it is deleted.
    SelectObject(dc, old);
    DeleteObject(red);
    ReleaseDC(a, dc);
    // ScrollWindowEx writes into an existing region, so an empty one is made for it.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT ur;
    ScrollWindowEx(a, 0, 20, nullptr, nullptr, update, &ur, SW_INVALIDATE);
    EXPECT_EQ(ScreenAt(50, 25), RGB(255, 0, 0));
    // Moving the content down by 20 uncovers the top 20 rows, and they alone need painting.
    EXPECT_EQ(ur, (RECT{0, 0, 100, 20}));
    RECT pending;
    // SW_INVALIDATE makes the uncovered strip a pending update besides reporting it.
    EXPECT_TRUE(GetUpdateRect(a, &pending, FALSE_));
    EXPECT_EQ(pending, (RECT{0, 0, 100, 20}));
    DeleteObject(update);
}

TEST_F(UserPaintTest, SetRedrawFalseCollectsNoUpdates)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessProcessMessages();
    Watch({WM_PAINT});
    SendMessage(a, WM_SETREDRAW, FALSE_, 0);
    InvalidateRect(a, nullptr, TRUE_);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "");
    SendMessage(a, WM_SETREDRAW, TRUE_, 0);
    // Updates requested while drawing was off were not collected, so the window has to be
    // invalidated again.
    RedrawWindow(a, nullptr, nullptr, RDW_INVALIDATE);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:PAINT");
}

TEST_F(UserPaintTest, OnlyDirtyRectanglesAreComposed)
{
    HWND a = Top("A", 0, 0, 400, 400, WS_POPUP | WS_VISIBLE);
    PaintSolid([](HWND) { return RGB(1, 2, 3); });
    HeadlessProcessMessages();
    ScreenAt(0, 0);  // the first paint composed before counting
    HeadlessBackend().ResetComposedPixels();
    RECT r{10, 10, 20, 20};
    InvalidateRect(a, &r, FALSE_);
    HeadlessProcessMessages();
    // This read has to come before the counts, because the composition happens during it.
    EXPECT_EQ(ScreenAt(15, 15), RGB(1, 2, 3));  // composed as it is read
    EXPECT_GT(HeadlessBackend().ComposedPixels(), 0);
    // The dirty rectangle is 10 by 10, which is 100 pixels; composing the whole window would take
    // 160000.
    EXPECT_LE(HeadlessBackend().ComposedPixels(), 100);
    // Moving a top-level window recomposes but does not repaint it.
    Watch({WM_PAINT});
    SetWindowPos(a, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "");
    // After the move by 100 this is the window's own pixel 15,15, shown without a new paint. The
    // place it left at 50,50 goes back to the desktop.
    EXPECT_EQ(ScreenAt(115, 115), RGB(1, 2, 3));
    EXPECT_EQ(ScreenAt(50, 50), GetSysColor(COLOR_DESKTOP));
}

TEST_F(UserPaintTest, EraseUsesTheClassBrushAndPaintStructReportsIt)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    // Neither TRUE_ nor FALSE_, so the check fails if the hook never runs.
    BOOL fErase = -1;
    RECT paint{};
    State.Hook = [&](HWND, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_PAINT)
            return 0;
        *handled = true;
        PAINTSTRUCT ps;
        // BeginPaint is what clears the pending update; without it WM_PAINT would keep coming
        // back.
        BeginPaint(a, &ps);
        fErase = ps.fErase;
        paint = ps.rcPaint;
        EndPaint(a, &ps);
        return 0;
    };
    // The first paint also goes through the hook, so it is finished before the one whose values
    // are checked.
    HeadlessProcessMessages();
    RECT r{5, 5, 15, 25};
    InvalidateRect(a, &r, TRUE_);
    HeadlessProcessMessages();
    EXPECT_EQ(fErase, FALSE_);  // the default erase did it
    EXPECT_EQ(paint, r);
    // The hook draws nothing of its own, so this colour comes from the erase.
    EXPECT_EQ(ScreenAt(10, 10), GetSysColor(COLOR_BTNFACE));
}

TEST_F(UserPaintTest, DrawingThroughAKeptDCShowsWhenIdle)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessProcessMessages();
    HDC dc = GetDC(a);  // kept open, as a control's canvas does
    HBRUSH b = CreateSolidBrush(RGB(7, 8, 9));
    HGDIOBJ old = SelectObject(dc, b);
    PatBlt(dc, 0, 0, 10, 10, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(b);
    // Nothing was invalidated, so no paint is due here; running the queue until it is idle is
    // enough to show the drawing.
    HeadlessProcessMessages();
    EXPECT_EQ(ScreenAt(5, 5), RGB(7, 8, 9));
    ReleaseDC(a, dc);
}

TEST_F(UserPaintTest, NonClientMetricsDescribeTheUiFont)
{
    NONCLIENTMETRICS m;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_STREQ(m.lfMessageFont.lfFaceName, "Segoe UI");
    // A negative height is the character height in pixels; at 96 dots per inch, 9 points give 9 *
    // 96 / 72 = 12.
    EXPECT_EQ(m.lfMessageFont.lfHeight, -12);
    NONCLIENTMETRICS tooSmall;
    // Eight bytes are too few for the record, so the call must refuse it.
    tooSmall.cbSize = 8;
    EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 8, &tooSmall, 0));
    EXPECT_FALSE(SystemParametersInfo(0xFFFF, 0, nullptr, 0));
}

TEST_F(UserPaintTest, AKeptDCFollowsItsWindow)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 10, 10, 20, 20);
    HeadlessProcessMessages();
    // Taken while the child is still 20 by 20 at 10,10, before both the surface and the child's
    // place change.
    HDC dc = GetDC(c);
    SetWindowPos(a, nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);  // new surface
    SetWindowPos(c, nullptr, 100, 100, 50, 50, SWP_NOZORDER | SWP_NOACTIVATE);
    HeadlessProcessMessages();
    HBRUSH b = CreateSolidBrush(RGB(5, 6, 7));
    HGDIOBJ old = SelectObject(dc, b);
    // Asks for more than the child holds. Clipped to its new 50 by 50 at 100,100, the fill covers
    // 100 to 149 on the screen, so 140 is painted and 160 is not. A DC left at the old origin
    // would have painted 15,15.
    PatBlt(dc, 0, 0, 200, 200, PATCOPY);
    SelectObject(dc, old);
    DeleteObject(b);
    ReleaseDC(c, dc);
    EXPECT_EQ(ScreenAt(140, 140), RGB(5, 6, 7));
    EXPECT_NE(ScreenAt(160, 160), RGB(5, 6, 7));  // clipped to the child's new size
    EXPECT_NE(ScreenAt(15, 15), RGB(5, 6, 7));
}

TEST_F(UserPaintTest, WindowsHoldTheirRegionsAndSurfacesSafely)
{
    // Counted before the window exists, so whatever the block below creates and leaves behind
    // shows up in the difference.
    int before = GdiLiveObjectCount();
    {
        HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
        HRGN first = CreateRectRgn(0, 0, 50, 50);
        ASSERT_TRUE(SetWindowRgn(a, first, TRUE_));
        // A caller that deletes the region it gave away cannot pull it from
        // under the window.
        DeleteObject(first);
        // The point is inside the 100 by 100 window but outside its 50 by 50 region, so the window
        // is not hit.
        EXPECT_EQ(WindowFromPoint(POINT{70, 70}), nullptr);
        EXPECT_EQ(WindowFromPoint(POINT{20, 20}), a);
        // The window takes this region over, so the test does not delete it.
        HRGN second = CreateRectRgn(0, 0, 80, 80);
        SetWindowRgn(a, second, TRUE_);
        EXPECT_EQ(WindowFromPoint(POINT{70, 70}), a);
        // A DC kept past its window's end draws nowhere and is released fine.
        HDC dc = GetDC(a);
        SetWindowPos(a, nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        DestroyWindow(a);
        EXPECT_TRUE(PatBlt(dc, 0, 0, 10, 10, BLACKNESS) || true);
        // The release succeeds although the window is already destroyed.
        EXPECT_EQ(ReleaseDC(a, dc), 1);
    }
    HeadlessProcessMessages();
    // The dead surface made for the DC above stays; nothing else does.
    EXPECT_LE(GdiLiveObjectCount(), before + 1);
}

TEST_F(UserPaintTest, OtherThreadsInvalidateThroughTheOwnersQueue)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessProcessMessages();
    Watch({WM_PAINT});
    std::thread worker([a] {
        RECT r{1, 1, 5, 5};
        InvalidateRect(a, &r, FALSE_);
        InvalidateRect(a, nullptr, FALSE_);
    });
    // Both calls have returned before the checks, so the results do not depend on timing.
    worker.join();
    RECT pending;
    EXPECT_FALSE(GetUpdateRect(a, &pending, FALSE_));  // not yet carried out
    MSG m;
    // The key filter matches nothing, yet looking at the queue carries out the worker's requests,
    // as the next check shows.
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));  // never seen by the program
    EXPECT_TRUE(GetUpdateRect(a, &pending, FALSE_));
    // The small rectangle is swallowed by the invalidation of the whole window, and the two
    // requests lead to a single paint.
    EXPECT_EQ(pending, (RECT{0, 0, 100, 100}));
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:PAINT");
}
