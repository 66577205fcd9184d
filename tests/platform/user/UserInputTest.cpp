// Window system input: capture, the wheel, mouse leave, context menus, hot
// keys, the size loop, nested loops, waking for Synchronize, the quit
// message, the clipboard, dropped files and cursors.
#include "support/WindowTestSupport.h"

#include "platform/gdi/IconFormat.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Backend.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <fstream>
#include <vector>

using namespace wintest;

namespace {

// Adds only a suite name to TWindowTest. In the tests below, a State.Hook that answers a message
// itself sets *handled, while one that merely records or counts leaves it alone so that the usual
// handling still runs.
class UserInputTest : public TWindowTest {};

} // namespace

TEST_F(UserInputTest, CaptureRoutesTheMouseToTheCapturingWindow)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND b = Top("B", 200, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessProcessMessages();
    // Watching starts after the first messages are processed, so the log holds nothing from the
    // creation of the windows.
    Watch({WM_MOUSEMOVE, WM_LBUTTONUP});
    SetCapture(a);
    // The point lies inside B, which spans 200 to 300, but A has the capture and gets both the
    // move and the release.
    HeadlessMouseMove(250, 50);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:MOUSEMOVE A:LBUTTONUP");
    ReleaseCapture();
    Watch({WM_MOUSEMOVE});
    // With the capture gone, nearly the same point now goes to the window that lies under it.
    HeadlessMouseMove(251, 50);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "B:MOUSEMOVE");
    (void)b;
}

TEST_F(UserInputTest, WheelGoesToTheWindowUnderThePointerAndUpToItsParent)
{
    // A spans 300 by 300 with C in its corner and D in the middle, while Other lies clear of them.
    // Focus on C lets the cases tell the window under the pointer from the focused one.
    HWND a = Top("A", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 0, 0, 10, 10);
    Child(a, "D", 100, 100, 50, 50);
    HWND other = Top("Other", 400, 0, 100, 100, WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE);
    SetFocus(c);
    HeadlessProcessMessages();
    struct Case {
        // Expected lists the receivers in order: a child that does not use the wheel passes it on
        // to its parent, so A follows C or D.
        POINT Pointer;
        const char* Expected;
    } cases[] = {
        {{120, 120}, "D:MOUSEWHEEL A:MOUSEWHEEL"},  // a child under the pointer, not the focus
        {{450, 50}, "Other:MOUSEWHEEL"},            // another top-level window
        {{5, 5}, "C:MOUSEWHEEL A:MOUSEWHEEL"},      // the focused child itself
        {{900, 900}, "C:MOUSEWHEEL A:MOUSEWHEEL"},  // over none of ours: the focus
    };
    for (const Case& k : cases) {
        Watch({WM_MOUSEWHEEL});
        HeadlessMouseMove(k.Pointer.x, k.Pointer.y);
        HeadlessWheel(-WHEEL_DELTA);
        HeadlessProcessMessages();
        EXPECT_EQ(Log(), k.Expected) << k.Pointer.x << "," << k.Pointer.y;
    }
    // A window disabled by a modal one does not scroll; the capture keeps the wheel.
    EnableWindow(other, FALSE_);
    Watch({WM_MOUSEWHEEL});
    HeadlessMouseMove(450, 50);
    HeadlessWheel(-WHEEL_DELTA);
    HeadlessProcessMessages();
    // The wheel is dropped here and not redirected: even C, which still has the focus, gets
    // nothing while the pointer is over a disabled window.
    EXPECT_EQ(Log(), "");
    EnableWindow(other, TRUE_);
    SetCapture(c);
    Watch({WM_MOUSEWHEEL});
    // The pointer has not moved and is still over Other, so it is the capture alone that brings
    // the wheel to C.
    HeadlessWheel(WHEEL_DELTA);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "C:MOUSEWHEEL A:MOUSEWHEEL");
    ReleaseCapture();
}

TEST_F(UserInputTest, MouseLeaveAfterTracking)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HeadlessMouseMove(50, 50);
    HeadlessProcessMessages();
    TRACKMOUSEEVENT t;
    // TME_LEAVE asks for a notice when the pointer leaves A; the pointer must already be inside,
    // hence the move before it.
    t.dwFlags = TME_LEAVE;
    t.hwndTrack = a;
    ASSERT_TRUE(TrackMouseEvent(&t));
    Watch({WM_MOUSELEAVE});
    // A move within the window must not count as leaving.
    HeadlessMouseMove(60, 60);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "");
    // (500, 500) is outside A, which ends at 100, and no other window of the test lies there.
    HeadlessMouseMove(500, 500);
    HeadlessProcessMessages();
    EXPECT_EQ(Log(), "A:MOUSELEAVE");
}

TEST_F(UserInputTest, ContextMenuFromMouseAndKeyboard)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 10, 10, 50, 50);
    SetFocus(c);
    std::vector<LPARAM> points;
    // Only what reaches A is recorded. The click and the key both start at C, so an entry proves
    // that C's default handling passed the message up.
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM l, bool*) -> LRESULT {
        if (m == WM_CONTEXTMENU && h == a)
            points.push_back(l);
        return 0;
    };
    HeadlessClick(20, 30, TMouseButton::Right);
    HeadlessKeyPress(VK_APPS);
    HeadlessProcessMessages();
    ASSERT_EQ(points.size(), 2u);
    // The point is packed with x in the low word and y in the high word: 20 + 30 * 65536 =
    // 1966100.
    EXPECT_EQ(points[0], MAKELPARAM(20, 30));  // screen point, passed up from the child
    // A menu asked for by key has no pointer position, which -1 stands for.
    EXPECT_EQ(points[1], -1);
}

TEST_F(UserInputTest, HotKeysBecomeHotKeyMessages)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    ASSERT_TRUE(RegisterHotKey(a, 7, MOD_CONTROL, 'K'));
    // The combination is already taken, so another number for it is refused, even for the same
    // window.
    EXPECT_FALSE(RegisterHotKey(a, 8, MOD_CONTROL, 'K'));
    Watch({WM_HOTKEY, WM_KEYDOWN});
    HeadlessKeyDown(VK_CONTROL);
    HeadlessKeyPress('K');
    HeadlessKeyUp(VK_CONTROL);
    HeadlessKeyPress('K');
    HeadlessProcessMessages();
    // The first KEYDOWN is the Ctrl key itself. K with Ctrl held becomes HOTKEY and gives no
    // KEYDOWN; K alone afterwards is an ordinary key again.
    EXPECT_EQ(Log(), "A:KEYDOWN A:HOTKEY A:KEYDOWN");
    EXPECT_TRUE(UnregisterHotKey(a, 7));
}

TEST_F(UserInputTest, SizeLoopWithMinMaxAndEscape)
{
    // The window covers 100 to 400 across and 100 to 300 down; the points of both drags below are
    // worked out from that.
    HWND a = Top("A", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HeadlessProcessMessages();
    State.Hook = [&](HWND, UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
        if (m == WM_GETMINMAXINFO) {
            *handled = true;
            // The limits are written into the structure that the message points to, and the size
            // loop reads them back from there.
            reinterpret_cast<MINMAXINFO*>(l)->ptMinTrackSize = POINT{250, 150};
        }
        return 0;
    };
    Watch({WM_GETMINMAXINFO, WM_ENTERSIZEMOVE, WM_SIZING, WM_SIZE, WM_EXITSIZEMOVE});
    // Drag the right edge far to the left: the width stops at the minimum.
    HeadlessMouseMove(398, 200);
    // The whole gesture is queued before any message is processed, because the size loop runs
    // inside HeadlessProcessMessages and takes the later moves and the release from there.
    HeadlessMouseDown();
    HeadlessMouseMove(200, 200);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    RECT r;
    GetWindowRect(a, &r);
    // The pointer went 198 to the left, which would leave 300 - 198 = 102, and the minimum raises
    // that to 250.
    EXPECT_EQ(r.right - r.left, 250);
    // The limits are asked for twice: before the loop is entered and again when the new size is
    // applied.
    EXPECT_EQ(Log(), "A:GETMINMAXINFO A:ENTERSIZEMOVE A:SIZING A:GETMINMAXINFO A:SIZE A:EXITSIZEMOVE");
    // Escape puts the window back where it was.
    HeadlessMouseMove(200, 110);
    // The press at y 110 is 10 below the top edge, past the frame and on the caption, so this drag
    // moves the window instead of sizing it.
    HeadlessMouseDown();
    // Without Escape this drag of 60 by 60 would leave the window at (160, 160).
    HeadlessMouseMove(260, 170);
    HeadlessKeyPress(VK_ESCAPE);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    GetWindowRect(a, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
}

TEST_F(UserInputTest, DestroyDuringANestedLoopIsSafe)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    bool inner = false;
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_USER) {
            *handled = true;
            // By now the queue holds the test's own WM_USER + 1 and this one after it. The nested
            // loop destroys the window on the first, so the second is addressed to a window that
            // is gone and must be dropped.
            PostMessage(h, WM_USER + 1, 0, 0);
            HeadlessProcessMessages();  // the nested loop destroys the window
            // This runs while the window's own message is still being handled. h is only asked
            // about here, not used further.
            inner = !IsWindow(h);
            return 0;
        }
        if (m == WM_USER + 1) {
            *handled = true;
            DestroyWindow(h);
        }
        return 0;
    };
    PostMessage(a, WM_USER, 0, 0);
    // Posted before the loop starts, so it waits behind WM_USER and is what the nested loop meets
    // first.
    PostMessage(a, WM_USER + 1, 0, 0);
    HeadlessProcessMessages();
    EXPECT_TRUE(inner);
    EXPECT_FALSE(IsWindow(a));
}

TEST_F(UserInputTest, MessageWaitWakesForSynchronizeAndQuitComesAfterPosted)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP);
    std::atomic<bool> ran{false};
    // The worker stays blocked in Synchronize until this thread has run the inner function, which
    // sets ran.
    std::thread worker([&] { TThread::Synchronize(nullptr, [&] { ran = true; }); });
    // With no handles to wait for, the result for waiting input is WAIT_OBJECT_0 + 0. The wait has
    // no time limit, so a missing wake-up shows as a hang.
    DWORD r = MsgWaitForMultipleObjects(0, nullptr, FALSE_, INFINITE, QS_ALLINPUT);
    EXPECT_EQ(r, WAIT_OBJECT_0);
    MSG m;
    // Being woken does not mean that the function has run: looking at the queue is what runs it.
    // PM_NOREMOVE leaves the messages where they are.
    while (!ran)
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    // Joined only after ran is set. Joining sooner would block both threads, since the worker
    // waits for this one.
    worker.join();
    EXPECT_TRUE(ran);

    // The quit request comes first here but is delivered last: posted messages go before it.
    // GetMessage then returns false, with the exit code 3 in wParam.
    PostQuitMessage(3);
    PostMessage(a, WM_USER, 0, 0);
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(UserInputTest, ClipboardTextRoundTrips)
{
    const std::string text = "Größe ✓ 42";
    ASSERT_TRUE(OpenClipboard(nullptr));
    // While the clipboard is open it cannot be opened again, not even by the same thread.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The size is in bytes of UTF-8, with one more for the terminating zero that ends the text.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(h), text.c_str(), text.size() + 1);
    GlobalUnlock(h);
    SetClipboardData(CF_TEXT, h);
    // Only CF_TEXT was stored, so asking for CF_UNICODETEXT makes the clipboard convert it.
    HANDLE wide = GetClipboardData(CF_UNICODETEXT);
    ASSERT_TRUE(wide);
    auto* w = static_cast<const char16_t*>(GlobalLock(wide));
    EXPECT_EQ(w[0], u'G');
    // The ö takes two bytes in UTF-8 but one unit in UTF-16, so it sits at index 2; a plain
    // widening of bytes would show another value here.
    EXPECT_EQ(w[2], u'\u00F6');
    // The handle belongs to the clipboard: it is unlocked before closing and is not freed here.
    GlobalUnlock(wide);
    CloseClipboard();
    EXPECT_EQ(ClipboardGetText(), text);
}

TEST_F(UserInputTest, DroppedFilesReachTheAcceptingAncestor)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 10, 10, 50, 50);
    // No window accepts files yet, so the drop is refused at once and no message follows.
    EXPECT_FALSE(UserDropFiles(POINT{20, 20}, {"/tmp/x.mp4"}));
    // A accepts but C, which lies under the drop point, does not, so the search has to climb from
    // C to its parent.
    DragAcceptFiles(a, TRUE_);
    std::vector<std::string> got;
    POINT where{};
    State.Hook = [&](HWND, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (m == WM_DROPFILES) {
            *handled = true;
            auto drop = reinterpret_cast<HDROP>(w);
            // The index 0xFFFFFFFF asks for the number of files and not for a name.
            UINT n = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                char buf[256];
                DragQueryFile(drop, i, buf, sizeof buf);
                got.push_back(buf);
            }
            // The point must be read before DragFinish, which gives up the drop. A lies at the
            // screen's origin, so its own coordinates equal the screen point (20, 30).
            DragQueryPoint(drop, &where);
            DragFinish(drop);
        }
        return 0;
    };
    EXPECT_TRUE(UserDropFiles(POINT{20, 30}, {"/tmp/a b.mkv", "/tmp/ü.avi"}));
    HeadlessProcessMessages();
    EXPECT_EQ(got, (std::vector<std::string>{"/tmp/a b.mkv", "/tmp/ü.avi"}));
    EXPECT_EQ(where, (POINT{20, 30}));
    (void)c;
}

TEST_F(UserInputTest, CursorFilesAreCheckedBeforeUse)
{
    tarnello::test::TempDir dir;
    auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::string path = dir.file(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    TIconImage pic;
    // A picture of 32 by 32 with 32 bits per pixel. The hot spot (5, 7) has different x and y, so
    // swapped values would be noticed.
    pic.Image.Allocate(32, 32, 32);
    pic.Image.HasAlpha = true;
    pic.HotSpot = TPoint(5, 7);
    std::vector<std::uint8_t> good;
    // The last argument makes the difference between a cursor file and an icon file holding the
    // same picture.
    WriteIcon({pic}, good, true);
    std::vector<std::uint8_t> icon;
    WriteIcon({pic}, icon, false);
    // 30 bytes cover the 6-byte file header and the 16-byte entry, but only the start of the
    // picture itself.
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 30);
    std::vector<std::uint8_t> badHotSpot = good;
    // The entry starts at byte 6 and holds the hot spot's x at its offset 4, hence byte 10. Valid
    // values for a 32-pixel picture are 0 to 31.
    badHotSpot[10] = 40;  // hot spot x beyond the 32-pixel picture
    struct TCase {
        std::string Name;
        std::vector<std::uint8_t> Bytes;
        bool Ok;
    } cases[] = {{"good.cur", good, true}, {"icon.ico", icon, false}, {"short.cur", truncated, false},
                 {"hot.cur", badHotSpot, false}, {"empty.cur", {}, false}};
    for (const TCase& c : cases) {
        std::string error;
        HCURSOR h = LoadCursorFromFile(write(c.Name, c.Bytes).c_str(), &error);
        // The handle and the error text exclude each other: a file that loads leaves the text
        // empty, and a refused one gives null and a reason.
        EXPECT_EQ(h != nullptr, c.Ok) << c.Name << ": " << error;
        EXPECT_EQ(error.empty(), c.Ok) << c.Name;
        if (h) {
            TCursorInfo info;
            ASSERT_TRUE(GetCursorDescription(h, &info));
            EXPECT_EQ(info.HotSpot, (POINT{5, 7}));
            EXPECT_EQ(info.Size, (SIZE{32, 32}));
            SetCursor(h);
            EXPECT_EQ(GetCursor(), h);
            EXPECT_TRUE(DestroyCursor(h));
            // Destroying the cursor in use also takes it out of use, so no handle to a destroyed
            // cursor can be read back.
            EXPECT_EQ(GetCursor(), nullptr);
        }
    }
    EXPECT_EQ(LoadCursorFromFile(dir.file("missing.cur").c_str()), nullptr);
    EXPECT_TRUE(LoadCursor(nullptr, IDC_ARROW));
    // The first call shows that a stock cursor loads. A number that belongs to none gives null and
    // no substitute.
    EXPECT_EQ(LoadCursor(nullptr, MakeIntResource(1)), nullptr);
}

TEST_F(UserInputTest, AltAloneAndAltLetterEnterTheMenu)
{
    HWND a = Top("A", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND c = Child(a, "C", 0, 0, 10, 10);
    SetFocus(c);
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        // The low four bits of the command are used by the system, so they are masked off before
        // comparing with SC_KEYMENU.
        if (h == a && m == WM_SYSCOMMAND && (w & 0xFFF0) == SC_KEYMENU) {
            *handled = true;
            commands.emplace_back(w, l);
        }
        return 0;
    };
    // Alt pressed and released by itself enters the menu with no letter, so its lParam is 0.
    HeadlessKeyPress(VK_MENU);
    HeadlessKeyDown(VK_MENU);
    // Pressed while Alt is held, F is passed on as the character 'f' in lower case. The keys go to
    // the focused child C, yet the command arrives at A.
    HeadlessKeyPress('F');
    HeadlessKeyUp(VK_MENU);
    HeadlessProcessMessages();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].second, 0);
    EXPECT_EQ(commands[1].second, 'f');
}

TEST_F(UserInputTest, ClickOnADisabledOwnerBringsItsModalWindowForward)
{
    HWND owner = Top("Owner", 0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // For a popup window the parent argument names the owner, so Modal is owned by Owner and is
    // not a child inside it.
    HWND modal = CreateWindowEx(0, "LogWnd", "Modal", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100, owner, nullptr, nullptr,
                                nullptr);
    EnableWindow(owner, FALSE_);
    SetActiveWindow(owner);  // something else activated the owner meanwhile
    HeadlessProcessMessages();
    // The counter runs on across tests, so the beep is checked against its value before the click.
    int beeps = MessageBeepCount();
    Watch({WM_LBUTTONDOWN});
    HeadlessClick(150, 150);
    HeadlessProcessMessages();
    // The disabled owner must never see the press: it is turned into the beep and the activation
    // of Modal.
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(GetActiveWindow(), modal);
    EXPECT_EQ(MessageBeepCount(), beeps + 1);
}

// A message over a dialog the user may still use beside it (the owner is
// disabled, the dialog is not): a click on the disabled owner leaves the
// keyboard where the user works, the message (with its focused button) or
// the dialog when the user chose it; with none of the program's windows
// active, the message over the dialog takes it, not the dialog. A minimised
// message takes nothing: the keys would go where nobody sees them.
TEST_F(UserInputTest, ClickOnADisabledOwnerLeavesTheKeyboardWithTheModalWindowOverIt)
{
    // Says which window is active, and whether the message is minimised, at the moment of the
    // click.
    enum class TActive { Message, Dialog, None, Owner, MinimisedMessage, NoneWithTheMessageMinimised };
    const struct {
        TActive Active;
        const char* Name;
        const char* Expected;
    } cases[] = {{TActive::Message, "the message active", "Message"},
                 {TActive::Dialog, "the usable dialog active", "Dialog"},
                 {TActive::None, "none active", "Message"},
                 {TActive::Owner, "the disabled owner active", "Message"},
                 {TActive::MinimisedMessage, "the message active and minimised", "Dialog"},
                 {TActive::NoneWithTheMessageMinimised, "none active, the message minimised", "Dialog"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND owner = Top("Owner", 0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // Owner owns Dialog and Dialog owns Message, so the modal window nearest to the user is
        // found by following owners, not from Owner directly.
        HWND dialog = CreateWindowEx(0, "LogWnd", "Dialog", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100, owner, nullptr,
                                     nullptr, nullptr);
        HWND message = CreateWindowEx(0, "LogWnd", "Message", WS_POPUP | WS_VISIBLE, 400, 200, 100, 100, dialog,
                                      nullptr, nullptr, nullptr);
        HWND ok = Child(message, "OK", 10, 10, 50, 20);
        // Only the owner is disabled; the dialog stays usable, which is what separates these cases
        // from an ordinary chain of modal windows.
        EnableWindow(owner, FALSE_);
        // Focusing the button also makes Message active, which is the starting point that the
        // switch below changes.
        SetFocus(ok);
        switch (c.Active) {
        case TActive::Message: break;
        case TActive::Dialog: SetActiveWindow(dialog); break;
        case TActive::None: SetActiveWindow(nullptr); break;
        case TActive::Owner: SetActiveWindow(owner); break;
        case TActive::MinimisedMessage:
            ShowWindow(message, SW_MINIMIZE);
            // Minimising takes the activation away, so it is given back on purpose to get a window
            // that is both active and minimised.
            SetActiveWindow(message);
            break;
        case TActive::NoneWithTheMessageMinimised:
            ShowWindow(message, SW_MINIMIZE);
            SetActiveWindow(nullptr);
            break;
        }
        HeadlessProcessMessages();
        // Remembered because the stricter check below applies only if the message was active
        // before the click.
        const HWND before = GetActiveWindow();
        Watch({WM_LBUTTONDOWN, WM_NCACTIVATE});
        HeadlessClick(150, 150);
        HeadlessProcessMessages();
        // Starts empty, so that with no active window the comparison fails with a readable text.
        char text[32] = "";
        GetWindowText(GetActiveWindow(), text, sizeof text);
        EXPECT_STREQ(text, c.Expected);
        // The right window ending up active is not enough here: a change away and back would also
        // pass the name check. The empty log rules out a WM_NCACTIVATE in between, and the focus
        // must still be on the button.
        if (before == message && !IsIconic(message)) {
            EXPECT_EQ(GetFocus(), ok) << "the message's button lost the focus";
            EXPECT_EQ(Log(), "") << "the message was made inactive for a moment";
        }
        // The windows go from the last owned to the first owner, and the queue is emptied
        // afterwards, so nothing reaches the next case.
        DestroyWindow(message);
        DestroyWindow(dialog);
        DestroyWindow(owner);
        HeadlessProcessMessages();
    }
}

// When the active window goes (closed, hidden or minimised), its owner takes
// the activation if the user can see it; a minimised owner stays minimised
// and inactive (popped up unasked, or active while minimised, it would take
// keys nobody sees): the next shown window of the program that is not
// minimised takes the activation, or none does, and the program is told it
// is no longer active. The user brings the minimised owner back himself.
// With none active, a closed or minimised window has no keyboard left; a
// hidden one keeps it (its tray menu takes the keys).
TEST_F(UserInputTest, AnActiveWindowGoingActivatesTheNextWindowTheUserSees)
{
    enum class TGoes { Closed, Hidden, Minimised };
    // Each way of going is tried with the owner shown, with the owner minimised but Beside there,
    // and with the owner minimised and nothing else: 3 * 3 = 9 cases.
    const struct {
        const char* Name;
        TGoes Goes;
        bool OwnerMinimised;
        bool Beside;            // another shown window of the program
        const char* Expected;   // the active window after: "" none
    } cases[] = {{"closed, owner shown", TGoes::Closed, false, true, "Owner"},
                 {"closed, owner minimised, another window shown", TGoes::Closed, true, true, "Beside"},
                 {"closed, owner minimised, no other window", TGoes::Closed, true, false, ""},
                 {"hidden, owner shown", TGoes::Hidden, false, true, "Owner"},
                 {"hidden, owner minimised, another window shown", TGoes::Hidden, true, true, "Beside"},
                 {"hidden, owner minimised, no other window", TGoes::Hidden, true, false, ""},
                 {"minimised, owner shown", TGoes::Minimised, false, true, "Owner"},
                 {"minimised, owner minimised, another window shown", TGoes::Minimised, true, true, "Beside"},
                 {"minimised, owner minimised, no other window", TGoes::Minimised, true, false, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Created first, so Owner and Dialog stand in front of it and it is picked only when the
        // owner cannot be.
        HWND beside = c.Beside ? Top("Beside", 600, 0, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE) : nullptr;
        HWND owner = Top("Owner", 0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND dialog = CreateWindowEx(0, "LogWnd", "Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 320, 0, 200, 100,
                                     owner, nullptr, nullptr, nullptr);
        HWND edit = Child(dialog, "Edit", 10, 10, 80, 20);
        if (c.OwnerMinimised)
            ShowWindow(owner, SW_MINIMIZE);
        // The dialog is activated after the owner is minimised, because minimising may itself
        // change which window is active.
        SetActiveWindow(dialog);
        SetFocus(edit);
        HeadlessProcessMessages();
        // The case means nothing unless the window about to go is the active one.
        ASSERT_EQ(GetActiveWindow(), dialog);
        // Counted from here on: the activations made while setting up the case are over before the
        // hook is installed.
        int ownerActivations = 0, appDeactivations = 0;
        State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
            if (h == owner && m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE)
                ++ownerActivations;
            // A wParam of 0 in WM_ACTIVATEAPP means that the program as a whole is losing the
            // activation.
            if (m == WM_ACTIVATEAPP && !w)
                ++appDeactivations;
            return 0;
        };
        switch (c.Goes) {
        case TGoes::Closed: DestroyWindow(dialog); break;
        case TGoes::Hidden: ShowWindow(dialog, SW_HIDE); break;
        case TGoes::Minimised: ShowWindow(dialog, SW_MINIMIZE); break;
        }
        HeadlessProcessMessages();
        char text[32] = "";
        if (GetActiveWindow())
            GetWindowText(GetActiveWindow(), text, sizeof text);
        EXPECT_STREQ(text, c.Expected);
        // IsIconic returns a number, so it is turned into a bool before it is compared with the
        // table.
        EXPECT_EQ(IsIconic(owner) != FALSE_, c.OwnerMinimised) << "the owner was restored unasked";
        if (c.OwnerMinimised)
            EXPECT_EQ(ownerActivations, 0) << "the minimised owner was activated";
        // An empty Expected means that no window may be active; otherwise the focus must have
        // followed the activation to that same window.
        if (*c.Expected) {
            EXPECT_EQ(GetFocus(), GetActiveWindow()) << "the keyboard is not on the window activated";
        } else {
            // A hidden window is left out of the check because it may keep the focus, unlike a
            // closed or a minimised one.
            if (c.Goes != TGoes::Hidden)
                EXPECT_EQ(GetFocus(), nullptr) << "the keyboard stays where nobody sees it";
            EXPECT_GT(appDeactivations, 0) << "the program was not told it is inactive";
        }
        // The hook refers to variables of this round of the loop, so it must be gone before they
        // are and before the next case creates its windows.
        State.Hook = nullptr;
        // In the closed cases the dialog no longer exists, so it is destroyed only if it is still
        // a window.
        if (IsWindow(dialog))
            DestroyWindow(dialog);
        DestroyWindow(owner);
        if (beside)
            DestroyWindow(beside);
        HeadlessProcessMessages();
    }
}

TEST_F(UserInputTest, PropertiesAndAtoms)
{
    HWND a = Top("A", 0, 0, 10, 10, WS_POPUP);
    ATOM atom = GlobalAddAtom("ControlOfWindow");
    // Atoms made from text lie from 0xC000 up; the numbers below are left to integer atoms.
    ASSERT_GE(atom, 0xC000);
    // Names are compared without regard to case, so this returns the same atom and raises its
    // count to two.
    EXPECT_EQ(GlobalAddAtom("controlofwindow"), atom);
    EXPECT_EQ(GlobalFindAtom("CONTROLOFWINDOW"), atom);
    int cookie = 0;
    // MAKEINTATOM passes the atom in place of a name. The address of cookie serves only as a value
    // that cannot be mistaken for another.
    EXPECT_TRUE(SetProp(a, MAKEINTATOM(atom), &cookie));
    // Storing null succeeds, although reading it back could not be told from a property that is
    // not there.
    EXPECT_TRUE(SetProp(a, "Other", nullptr));
    EXPECT_EQ(GetProp(a, MAKEINTATOM(atom)), &cookie);
    EXPECT_EQ(RemoveProp(a, MAKEINTATOM(atom)), &cookie);
    EXPECT_EQ(GetProp(a, MAKEINTATOM(atom)), nullptr);
    // 0 is the answer for success, unlike most calls here.
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("ControlOfWindow"), atom);  // added twice, deleted once
    EXPECT_EQ(GlobalDeleteAtom(atom), 0);
    EXPECT_EQ(GlobalFindAtom("ControlOfWindow"), 0);
    // 0x777 is not a window of this test; the lookup must answer null and not follow the value.
    EXPECT_EQ(GetProp(reinterpret_cast<HWND>(0x777), "Other"), nullptr);
}

TEST_F(UserInputTest, DisplayChangeReachesTopLevelWindows)
{
    HWND a = Top("A", 0, 0, 10, 10, WS_POPUP);
    LPARAM size = 0;
    State.Hook = [&](HWND, UINT m, WPARAM, LPARAM l, bool*) -> LRESULT {
        if (m == WM_DISPLAYCHANGE)
            size = l;
        return 0;
    };
    // A screen without width is refused, and a refused size must not be announced, so size is
    // checked after the accepted call.
    EXPECT_FALSE(HeadlessBackend().SetScreenSize(0, 100));
    ASSERT_TRUE(HeadlessBackend().SetScreenSize(800, 600));
    // No messages are processed in between: the notice is sent while SetScreenSize runs, and size
    // is already set when it returns.
    EXPECT_EQ(size, MAKELPARAM(800, 600));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The work area keeps the full width but leaves 40 rows at the bottom free: 600 - 40 = 560.
    EXPECT_EQ(work, (RECT{0, 0, 800, 560}));
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 800);
    ReleaseDC(nullptr, screen);
    // The back-end outlives the test, so the small screen must not be left to the tests that
    // follow.
    ASSERT_TRUE(HeadlessBackend().SetScreenSize(1280, 1024));
    (void)a;
}

TEST_F(UserInputTest, ParentsHearOfClicksAndChildWindowsMoveByTheirCaption)
{
    HWND a = Top("A", 0, 0, 400, 400, WS_POPUP | WS_VISIBLE);
    // C covers 50 to 250 across and 50 to 200 down. It has a caption and a frame, so it can be
    // dragged although it is a child.
    HWND c = Child(a, "C", 50, 50, 200, 150, WS_CAPTION | WS_THICKFRAME);
    HWND quiet = CreateWindowEx(WS_EX_NOPARENTNOTIFY, "LogWnd", "Q", WS_CHILD | WS_VISIBLE, 300, 300, 50, 50, a,
                                nullptr, nullptr, nullptr);
    HeadlessProcessMessages();
    std::vector<LPARAM> notes;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM l, bool*) -> LRESULT {
        // The low word of wParam tells what happened to the child; the creation of a child, for
        // one, is reported by the same message.
        if (h == a && m == WM_PARENTNOTIFY && LOWORD(w) == WM_LBUTTONDOWN)
            notes.push_back(l);
        return 0;
    };
    HeadlessClick(100, 120);  // client area of C
    // Q was made with WS_EX_NOPARENTNOTIFY, so this click adds no second note.
    HeadlessClick(310, 310);  // Q does not tell
    HeadlessProcessMessages();
    ASSERT_EQ(notes.size(), 1u);
    // The point is in the parent's coordinates, not the child's. A lies at the origin, so it
    // equals the screen point.
    EXPECT_EQ(notes[0], MAKELPARAM(100, 120));
    // C's caption starts below its 4-pixel frame.
    Watch({WM_ENTERSIZEMOVE, WM_MOVE, WM_EXITSIZEMOVE});
    // y 60 is 10 below C's top edge at 50, so the press lands on the caption and not on the frame.
    HeadlessMouseMove(150, 60);
    HeadlessMouseDown();
    HeadlessMouseMove(170, 90);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    RECT r;
    GetWindowRect(c, &r);
    // The drag went 20 to the right and 30 down: 50 + 20 = 70 and 50 + 30 = 80.
    EXPECT_EQ(r.left, 70);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(Log(), "C:ENTERSIZEMOVE C:MOVE C:EXITSIZEMOVE");
    (void)quiet;
}

TEST_F(UserInputTest, MaximizeMinimizeAndRestore)
{
    HWND other = Top("Other", 600, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND a = Top("A", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    std::vector<WPARAM> kinds;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (h == a && m == WM_SIZE)
            kinds.push_back(w);
        return 0;
    };
    RECT work = WorkAreaRect();
    // The cases run in order on one window, each starting from the state the last one left: the
    // second restores from maximised, the fourth from minimised.
    struct TCase {
        int Cmd;
        WPARAM Kind;
        bool Zoomed;
        bool Iconic;
    } cases[] = {{SW_SHOWMAXIMIZED, SIZE_MAXIMIZED, true, false},
                 {SW_RESTORE, SIZE_RESTORED, false, false},
                 {SW_MINIMIZE, SIZE_MINIMIZED, false, true},
                 {SW_RESTORE, SIZE_RESTORED, false, false}};
    for (const TCase& c : cases) {
        // One ShowWindow may cause several WM_SIZE messages, so the list is emptied first and its
        // last entry is the one that counts.
        kinds.clear();
        ShowWindow(a, c.Cmd);
        // Stops the test if no WM_SIZE came, because back() must not be called on an empty list.
        ASSERT_FALSE(kinds.empty()) << c.Cmd;
        EXPECT_EQ(kinds.back(), c.Kind) << c.Cmd;
        EXPECT_EQ(IsZoomed(a) != 0, c.Zoomed);
        EXPECT_EQ(IsIconic(a) != 0, c.Iconic);
        RECT r;
        GetWindowRect(a, &r);
        if (c.Zoomed) {
            // The frame lies just outside the work area.
            EXPECT_EQ(r.left, work.left - 4);
            EXPECT_EQ(r.bottom, work.bottom + 4);
        } else if (!c.Iconic) {
            // Both restores must bring back the rectangle from before, so it has to survive
            // maximising and minimising.
            EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
        }
        if (c.Iconic) {
            // The minimised window may not stay active, and Other is the one left to take over.
            EXPECT_EQ(GetActiveWindow(), other);  // minimizing passes activation on
        }
    }
}

TEST_F(UserInputTest, WindowPosChangingEditsAreHonoured)
{
    HWND a = Top("A", 100, 100, 300, 200, WS_POPUP | WS_VISIBLE);
    // Chooses what the hook does to the next request. It stays None while the window is created,
    // so the hook then changes nothing.
    enum { None, Snap, Freeze, Grow } mode = None;
    State.Hook = [&](HWND, UINT m, WPARAM, LPARAM l, bool* handled) -> LRESULT {
        if (m != WM_WINDOWPOSCHANGING)
            return 0;
        // The message points to the request itself, so what is written here is what the placement
        // goes on to use.
        auto* wp = reinterpret_cast<WINDOWPOS*>(l);
        *handled = true;
        if (mode == Snap)
            wp->x = wp->x / 50 * 50;
        else if (mode == Freeze)
            wp->flags |= SWP_NOMOVE;
        else if (mode == Grow)
            wp->x = 0;  // ignored: the request moves nothing
        return 0;
    };
    // The cases build on one another. Snap turns 123 into 100 and 177 into 150; Freeze then
    // ignores x 10 and leaves 150. Grow widens to 150 + 400 = 550, and its x of 0 is ignored since
    // SWP_NOMOVE is set.
    struct TCase {
        decltype(mode) Mode;
        int X, Cx;
        UINT Flags;
        RECT Expect;
    } cases[] = {
        {Snap, 123, 300, SWP_NOSIZE, {100, 100, 400, 300}},
        {Snap, 177, 300, SWP_NOSIZE, {150, 100, 450, 300}},
        {Freeze, 10, 300, SWP_NOSIZE, {150, 100, 450, 300}},
        {Grow, 150, 400, SWP_NOMOVE, {150, 100, 550, 300}},
    };
    for (const TCase& c : cases) {
        mode = c.Mode;
        SetWindowPos(a, nullptr, c.X, 100, c.Cx, 200, c.Flags | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT r;
        GetWindowRect(a, &r);
        EXPECT_EQ(r, c.Expect) << c.X;
    }
}

TEST_F(UserInputTest, DeferredPlacementsApplyTogether)
{
    HWND a = Top("A", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND c1 = Child(a, "C1", 0, 0, 10, 10);
    HWND c2 = Child(a, "C2", 0, 0, 10, 10);
    HDWP d = BeginDeferWindowPos(2);
    // Each call returns the handle to go on with, which may differ from the one passed in, so d is
    // assigned anew every time.
    d = DeferWindowPos(d, c1, nullptr, 5, 6, 20, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    d = DeferWindowPos(d, c2, nullptr, 50, 60, 70, 80, SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(d);
    RECT r;
    GetClientRect(c1, &r);
    EXPECT_EQ(r.right, 10);  // nothing moves before the end
    EXPECT_TRUE(EndDeferWindowPos(d));
    GetWindowRect(c1, &r);
    // The arguments are position and size, the rectangle holds edges: 5 + 20 = 25 and 6 + 30 = 36.
    // A lies at the origin, so child and screen positions agree.
    EXPECT_EQ(r, (RECT{5, 6, 25, 36}));
    GetWindowRect(c2, &r);
    EXPECT_EQ(r, (RECT{50, 60, 120, 140}));
    EXPECT_FALSE(EndDeferWindowPos(d));  // already ended
    HDWP bad = BeginDeferWindowPos(1);
    // 0x4444 is no window, so the placement cannot be added and null comes back in place of the
    // handle.
    EXPECT_EQ(DeferWindowPos(bad, reinterpret_cast<HWND>(0x4444), nullptr, 0, 0, 1, 1, 0), nullptr);
}

TEST_F(UserInputTest, AHandlerRaisingInTheMoveLoopLeavesNoCapture)
{
    HWND a = Top("A", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HeadlessProcessMessages();
    State.Hook = [&](HWND, UINT m, WPARAM, LPARAM, bool*) -> LRESULT {
        // WM_MOVING is sent from inside the move loop, while it holds the capture, so the
        // exception leaves through the loop itself.
        if (m == WM_MOVING)
            throw EInvalidOperation("refused");
        return 0;
    };
    HeadlessMouseMove(200, 110);
    HeadlessMouseDown();
    HeadlessMouseMove(230, 140);
    HeadlessMouseUp();
    // The exception must reach the caller: neither the loop nor the message processing may swallow
    // it.
    EXPECT_THROW(HeadlessProcessMessages(), EInvalidOperation);
    EXPECT_EQ(GetCapture(), nullptr);
    // The hook goes first, so that processing the input left over from the broken drag does not
    // raise again.
    State.Hook = nullptr;
    HeadlessProcessMessages();
    // The next drag works normally (away from the first press, which would
    // make a double click).
    HeadlessMouseMove(250, 112);
    HeadlessMouseDown();
    HeadlessMouseMove(260, 122);
    HeadlessMouseUp();
    HeadlessProcessMessages();
    RECT r;
    GetWindowRect(a, &r);
    // The refused drag moved nothing, so this one starts from 100 and its 10 pixels give 110. A
    // leftover offset or capture would show here.
    EXPECT_EQ(r.left, 110);
}

TEST_F(UserInputTest, FocusMovesBetweenWindowsInOrder)
{
    HWND a = Top("A", 0, 0, 300, 300, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND c1 = Child(a, "C1", 10, 40, 50, 50);
    HWND c2 = Child(a, "C2", 100, 40, 50, 50);
    // Made last, B is active and has the focus when the first case starts.
    HWND b = Top("B", 400, 0, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND d = Child(b, "D", 10, 40, 50, 50);
    // Pairs of the window that loses the focus and the wParam it is told, which is the window that
    // gets it.
    std::vector<std::pair<std::string, WPARAM>> killWith;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (m == WM_KILLFOCUS)
            killWith.emplace_back(GetWindowTextString(h), w);
        return 0;
    };
    // The target in another top-level window takes two steps: activation moves first and puts the
    // focus on the top-level window, then the focus goes on to the child. Within one window only
    // the focus moves, and focusing null leaves the active window as it is.
    struct TCase {
        HWND Target;
        const char* Sequence;
        HWND Active;
    } cases[] = {
        {c1, "B:NCACTIVATE B:ACTIVATE A:NCACTIVATE A:ACTIVATE B:KILLFOCUS A:SETFOCUS A:KILLFOCUS C1:SETFOCUS", a},
        {c2, "C1:KILLFOCUS C2:SETFOCUS", a},
        {d, "A:NCACTIVATE A:ACTIVATE B:NCACTIVATE B:ACTIVATE C2:KILLFOCUS B:SETFOCUS B:KILLFOCUS D:SETFOCUS", b},
        {nullptr, "D:KILLFOCUS", b},
    };
    for (const TCase& c : cases) {
        Watch({WM_NCACTIVATE, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS});
        SetFocus(c.Target);
        EXPECT_EQ(Log(), c.Sequence);
        EXPECT_EQ(GetFocus(), c.Target);
        EXPECT_EQ(GetActiveWindow(), c.Active);
    }
    // The first entry is B losing the focus to A, the second is A passing it on to C1. The size is
    // checked before the second is read.
    ASSERT_GE(killWith.size(), 2u);
    EXPECT_EQ(killWith[1], (std::pair<std::string, WPARAM>{"A", reinterpret_cast<WPARAM>(c1)}));
    // Destroying the active window hands activation to the next one.
    DestroyWindow(b);
    // Read without processing messages, so the change must be complete when DestroyWindow returns.
    EXPECT_EQ(GetActiveWindow(), a);
    EXPECT_EQ(GetFocus(), a);
}

// A stay-on-top window's dialogs, and theirs, stand in front of it: a
// window given the owner while hidden (as a modal form is), one made with
// it, and one owned through another; raising the others keeps them behind.
TEST_F(UserInputTest, WindowsOwnedByATopmostWindowStandInFrontOfIt)
{
    HWND onTop = Top("OnTop", 0, 0, 200, 200, WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_TOPMOST);
    HWND other = Top("Other", 50, 50, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // Made hidden and without an owner; the owner is set afterwards and the window shown last, the
    // other order from Made below.
    HWND dialog = Top("Dialog", 20, 20, 100, 50, WS_POPUP | WS_CAPTION);
    SetWindowLongPtr(dialog, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(onTop));
    ShowWindow(dialog, SW_SHOW);
    HWND made = CreateWindowEx(0, "LogWnd", "Made", WS_POPUP | WS_VISIBLE, 30, 30, 50, 50, onTop, nullptr, nullptr,
                               nullptr);
    // Its owner is Dialog, not OnTop, so it belongs in front only through two steps of ownership.
    HWND far = CreateWindowEx(0, "LogWnd", "Far", WS_POPUP | WS_CAPTION, 40, 40, 50, 50, dialog, nullptr, nullptr,
                              nullptr);
    ShowWindow(far, SW_SHOW);
    // Lists the top-level windows from front to back. There is room for 8, and the vector is cut
    // to the number the call returns.
    const auto order = [] {
        std::vector<HWND> all(8);
        all.resize(static_cast<std::size_t>(UserTopLevelWindows(all.data(), 8)));
        return all;
    };
    // Other was made after OnTop and still stands last. Among the owned windows the one shown
    // latest is in front.
    EXPECT_EQ(order(), (std::vector<HWND>{far, made, dialog, onTop, other}));
    BringWindowToTop(other);
    SetActiveWindow(other);
    // Raised and activated, Other may lead the ordinary windows only, so nothing changes in this
    // list.
    EXPECT_EQ(order(), (std::vector<HWND>{far, made, dialog, onTop, other}));
    // Raising the owner brings what it owns along, in front of it.
    SetWindowPos(onTop, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), (std::vector<HWND>{far, made, dialog, onTop, other}));
    // Sent to the bottom, a dialog still stands in front of its owner.
    SetWindowPos(dialog, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Only the order between owner and owned is checked from here, as where Dialog now stands
    // relative to Made is left open.
    const std::vector<HWND> now = order();
    const auto at = [&](HWND W) { return std::find(now.begin(), now.end(), W) - now.begin(); };
    EXPECT_LT(at(dialog), at(onTop));
    EXPECT_LT(at(far), at(dialog));
    EXPECT_LT(at(onTop), at(other));
    // The back-end hears that they stand among the topmost windows (a
    // window manager is asked to keep them above the others).
    TTopLevelInfo info;
    // Far never asked to be topmost itself: the answer must take its owners into account.
    ASSERT_TRUE(UserTopLevelInfo(far, &info));
    EXPECT_TRUE(info.Topmost);
    ASSERT_TRUE(UserTopLevelInfo(other, &info));
    EXPECT_FALSE(info.Topmost);
    // Given back to no owner, a window no longer stands with them.
    ShowWindow(dialog, SW_HIDE);
    SetWindowLongPtr(dialog, GWL_HWNDPARENT, 0);
    ShowWindow(dialog, SW_SHOW);
    // Dialog leaves the band and takes Far along, while Made still belongs to OnTop. Shown again,
    // the two come in front of Other.
    EXPECT_EQ(order(), (std::vector<HWND>{made, onTop, far, dialog, other}));
}

// A stay-on-top palette stays in front of every ordinary window, whatever
// its ordinary owner does, and the ordinary windows made or raised since
// stand behind it only: in front of the older ordinary ones.
TEST_F(UserInputTest, AStayOnTopPaletteStaysInFrontWhateverItsOwnerDoes)
{
    const auto order = [] {
        std::vector<HWND> all(8);
        all.resize(static_cast<std::size_t>(UserTopLevelWindows(all.data(), 8)));
        return all;
    };
    // Move is a plain function pointer, so the lambdas may capture nothing and get both windows as
    // arguments; keep is a constant and needs no capture.
    struct TOwnerMove {
        const char* Name;
        void (*Move)(HWND Owner, HWND Other);
    };
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    const TOwnerMove moves[] = {
        {"sent to the back", [](HWND Owner, HWND) { SetWindowPos(Owner, HWND_BOTTOM, 0, 0, 0, 0, keep); }},
        {"placed behind the other", [](HWND Owner, HWND Other) { SetWindowPos(Owner, Other, 0, 0, 0, 0, keep); }},
        {"made topmost and ordinary again",
         [](HWND Owner, HWND) {
             // Entering and leaving the band may disturb the palette as well as the owner. The
             // final step to the bottom gives the same expected order as the other moves.
             SetWindowPos(Owner, HWND_TOPMOST, 0, 0, 0, 0, keep);
             SetWindowPos(Owner, HWND_NOTOPMOST, 0, 0, 0, 0, keep);
             SetWindowPos(Owner, HWND_BOTTOM, 0, 0, 0, 0, keep);
         }},
    };
    for (const TOwnerMove& m : moves) {
        SCOPED_TRACE(m.Name);
        HWND owner = Top("Owner", 0, 0, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND palette = CreateWindowEx(WS_EX_TOPMOST, "LogWnd", "Palette", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50,
                                      owner, nullptr, nullptr, nullptr);
        HWND older = Top("Older", 50, 50, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // Older was made after the palette and stands in front of the owner, yet behind the
        // palette.
        EXPECT_EQ(order(), (std::vector<HWND>{palette, older, owner}));
        m.Move(owner, older);
        EXPECT_EQ(order(), (std::vector<HWND>{palette, older, owner}));
        HWND later = Top("Later", 70, 70, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        EXPECT_EQ(order(), (std::vector<HWND>{palette, later, older, owner}));
        // Older is raised first and Later after it, so the order ends as it was; a window raised
        // past the palette would show here.
        SetWindowPos(older, HWND_TOP, 0, 0, 0, 0, keep);
        SetWindowPos(later, HWND_TOP, 0, 0, 0, 0, keep);
        EXPECT_EQ(order(), (std::vector<HWND>{palette, later, older, owner}));
        // Raised, the owner comes in front of the ordinary windows only.
        SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, keep);
        // The owner now leads the ordinary windows, with the palette still in front of it.
        EXPECT_EQ(order(), (std::vector<HWND>{palette, owner, later, older}));
        TTopLevelInfo info;
        ASSERT_TRUE(UserTopLevelInfo(palette, &info));
        EXPECT_TRUE(info.Topmost);
        for (HWND w : {later, older, owner})
            DestroyWindow(w);
        // The palette was not destroyed by the loop above: it goes with its owner.
        EXPECT_FALSE(IsWindow(palette));
    }
}

// No window owns itself, near or far: an owner change that would close a
// circle (the window's own dialog, a window owned through it, a child of
// one, the window itself) is refused, as is an owner that is no window. The
// window keeps the owner it had and the call says it failed (0), where a
// change made returns the owner before.
TEST_F(UserInputTest, AnOwnerChangeThatWouldCloseACircleIsRefused)
{
    // O owns A owns B owns C (C has a child); D is a window of its own.
    struct TWindows {
        HWND O, A, B, C, Child, D;
    };
    // The windows do not exist yet when the table is written, so each case holds functions that
    // pick them from the set made for it.
    const struct {
        const char* Name;
        HWND (*Window)(const TWindows& W);
        HWND (*NewOwner)(const TWindows& W);
    } cases[] = {
        {"an owner given its own dialog", [](const TWindows& W) { return W.A; }, [](const TWindows& W) { return W.B; }},
        {"an owner given the dialog of its dialog", [](const TWindows& W) { return W.A; },
         [](const TWindows& W) { return W.C; }},
        {"an owner given a child of the dialog of its dialog", [](const TWindows& W) { return W.A; },
         [](const TWindows& W) { return W.Child; }},
        {"a dialog given itself", [](const TWindows& W) { return W.B; }, [](const TWindows& W) { return W.B; }},
        {"a window with no owner given itself", [](const TWindows& W) { return W.D; },
         [](const TWindows& W) { return W.D; }},
        {"a dialog given an owner that is no window", [](const TWindows& W) { return W.B; },
         [](const TWindows& W) { return reinterpret_cast<HWND>(reinterpret_cast<LONG_PTR>(W.D) + 4000); }},
    };
    // At is used for both x and y, so that each window of the chain is a little further down and
    // to the right.
    const auto owned = [](const char* Name, HWND Owner, int At) {
        return CreateWindowEx(0, "LogWnd", Name, WS_POPUP | WS_CAPTION | WS_VISIBLE, At, At, 100, 100, Owner, nullptr,
                              nullptr, nullptr);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWindows w{};
        w.O = Top("O", 0, 0, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        w.A = owned("A", w.O, 10);
        w.B = owned("B", w.A, 20);
        w.C = owned("C", w.B, 30);
        w.Child = Child(w.C, "Child", 5, 5, 20, 20);
        w.D = Top("D", 60, 60, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND window = c.Window(w);
        // Read before the attempt, since it differs from case to case: O for A, A for B, and none
        // for D.
        const LONG_PTR ownerBefore = GetWindowLongPtr(window, GWL_HWNDPARENT);
        std::vector<HWND> before(8);
        before.resize(static_cast<std::size_t>(UserTopLevelWindows(before.data(), 8)));
        // 0 alone proves little for D, whose earlier owner is also 0, so the owner is read back
        // below as well.
        EXPECT_EQ(SetWindowLongPtr(window, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(c.NewOwner(w))), 0)
            << "the refused change is told as made";
        EXPECT_EQ(GetWindowLongPtr(window, GWL_HWNDPARENT), ownerBefore) << "the window lost the owner it had";
        // The whole chain is checked, because a change undone halfway could leave another window's
        // owner altered.
        EXPECT_EQ(GetWindowLongPtr(w.A, GWL_HWNDPARENT), reinterpret_cast<LONG_PTR>(w.O));
        EXPECT_EQ(GetWindowLongPtr(w.B, GWL_HWNDPARENT), reinterpret_cast<LONG_PTR>(w.A));
        EXPECT_EQ(GetWindowLongPtr(w.C, GWL_HWNDPARENT), reinterpret_cast<LONG_PTR>(w.B));
        std::vector<HWND> after(8);
        after.resize(static_cast<std::size_t>(UserTopLevelWindows(after.data(), 8)));
        EXPECT_EQ(after, before) << "the stacking changed";
        // A change that closes no circle is made and returns the owner before.
        EXPECT_EQ(SetWindowLongPtr(w.C, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(w.D)), reinterpret_cast<LONG_PTR>(w.B));
        // D neither is owned by C nor stands below it, so C may move there. This shows that the
        // refusals do not block changes in general.
        EXPECT_EQ(GetWindowLongPtr(w.C, GWL_HWNDPARENT), reinterpret_cast<LONG_PTR>(w.D));
        // O takes A and B along, while C, now owned by D, goes with D. Had C's change not been
        // made in full, one of the two calls would still show it.
        DestroyWindow(w.O);
        DestroyWindow(w.D);
        for (HWND h : {w.A, w.B, w.C})
            EXPECT_FALSE(IsWindow(h));
    }
}

// A window's owner (GWL_HWNDPARENT) or its own stay-on-top bit (in its
// extended style) changed while it shows places it at once where placing
// it would: given a stay-on-top owner, it and what it owns stand in front of
// that owner and of every ordinary window; leaving the band, they stand
// behind the stay-on-top windows, in front of the ordinary ones. Placed
// again or with another window raised, it keeps to that.
TEST_F(UserInputTest, AWindowGivenAnotherOwnerWhileShownTakesItsPlaceAtOnce)
{
    // The windows are new in each case, so the order is compared by their names and not by their
    // handles.
    const auto names = [] {
        std::vector<HWND> all(8);
        all.resize(static_cast<std::size_t>(UserTopLevelWindows(all.data(), 8)));
        std::vector<std::string> n;
        for (HWND h : all)
            n.push_back(GetWindowTextString(h));
        return n;
    };
    constexpr UINT keep = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // OwnedByOnTop and ExStyle set up the dialog, Change alters it, and Order and Topmost say what
    // must hold directly after. Topmost applies to Far too, which follows its owner.
    const struct {
        const char* Name;
        bool OwnedByOnTop;
        DWORD ExStyle;
        void (*Change)(HWND Dialog, HWND OnTop, HWND Plain);
        std::vector<std::string> Order;
        bool Topmost;
    } cases[] = {
        {"given a stay-on-top owner", false, 0,
         [](HWND Dialog, HWND OnTop, HWND) {
             SetWindowLongPtr(Dialog, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(OnTop));
         },
         {"Far", "Dialog", "OnTop", "Other", "Plain"}, true},
        {"made stay-on-top by its extended style", false, 0,
         [](HWND Dialog, HWND, HWND) {
             // The bit is added to the style read back, so the other bits stay. Dialog has no tie
             // to OnTop here and joins the band behind it.
             SetWindowLongPtr(Dialog, GWL_EXSTYLE, GetWindowLongPtr(Dialog, GWL_EXSTYLE) | WS_EX_TOPMOST);
         },
         {"OnTop", "Far", "Dialog", "Other", "Plain"}, true},
        {"owned by a stay-on-top window, given an ordinary owner", true, 0,
         [](HWND Dialog, HWND, HWND Plain) {
             SetWindowLongPtr(Dialog, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(Plain));
         },
         {"OnTop", "Far", "Dialog", "Other", "Plain"}, false},
        {"stay-on-top, made ordinary by its extended style", false, WS_EX_TOPMOST,
         [](HWND Dialog, HWND, HWND) {
             // The bit is widened to LONG_PTR before it is inverted, so that the upper bits of the
             // mask are ones and no other part of the style is cleared.
             SetWindowLongPtr(Dialog, GWL_EXSTYLE, GetWindowLongPtr(Dialog, GWL_EXSTYLE) & ~LONG_PTR{WS_EX_TOPMOST});
         },
         {"OnTop", "Far", "Dialog", "Other", "Plain"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND onTop = Top("OnTop", 0, 0, 200, 200, WS_POPUP | WS_CAPTION | WS_VISIBLE, WS_EX_TOPMOST);
        HWND plain = Top("Plain", 20, 20, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        HWND dialog = CreateWindowEx(c.ExStyle, "LogWnd", "Dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 100,
                                     60, c.OwnedByOnTop ? onTop : nullptr, nullptr, nullptr, nullptr);
        HWND far = CreateWindowEx(0, "LogWnd", "Far", WS_POPUP | WS_CAPTION | WS_VISIBLE, 60, 60, 50, 40, dialog,
                                  nullptr, nullptr, nullptr);
        // Made last, Other stands in front of Plain, and the expected orders show the dialog
        // placed in front of both.
        HWND other = Top("Other", 80, 80, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        c.Change(dialog, onTop, plain);
        // Checked before any message is processed, since the window must take its place within the
        // call itself.
        EXPECT_EQ(names(), c.Order);
        HeadlessProcessMessages();
        // &c - cases is the index of the case, so each case writes a picture of its own:
        // "owner-change-0.png" for the first.
        EXPECT_TRUE(tarnello::test::SaveScreenArea(0, 0, 300, 300,
                                                   "owner-change-" + std::to_string(&c - cases) + ".png"));
        TTopLevelInfo info;
        for (HWND w : {dialog, far}) {
            ASSERT_TRUE(UserTopLevelInfo(w, &info));
            EXPECT_EQ(info.Topmost, c.Topmost) << GetWindowTextString(w);
        }
        // Placed again without a change of order, it stays where it went.
        SetWindowPos(dialog, nullptr, 45, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(names(), c.Order);
        // Raised, an ordinary window stays behind the band, and every owned
        // window in front of its owner.
        SetWindowPos(plain, HWND_TOP, 0, 0, 0, 0, keep);
        std::vector<HWND> now(8);
        now.resize(static_cast<std::size_t>(UserTopLevelWindows(now.data(), 8)));
        // True as long as every window so far, from the front, was topmost. The first ordinary
        // window turns it false for good, and a topmost one after that fails the check.
        bool band = true;
        for (std::size_t i = 0; i < now.size(); ++i) {
            ASSERT_TRUE(UserTopLevelInfo(now[i], &info));
            EXPECT_TRUE(band || !info.Topmost) << GetWindowTextString(now[i]) << " stands behind an ordinary window";
            band = band && info.Topmost;
            const HWND owner = GetWindow(now[i], GW_OWNER);
            if (owner) {
                // The search starts at the window's own place, so it finds the owner only if that
                // stands further back.
                EXPECT_NE(std::find(now.begin() + static_cast<std::ptrdiff_t>(i), now.end(), owner), now.end())
                    << GetWindowTextString(now[i]) << " stands behind its owner";
            }
        }
        // Far is not listed, because it goes with Dialog.
        for (HWND w : {other, dialog, plain, onTop})
            DestroyWindow(w);
    }
}

TEST_F(UserInputTest, OwnedWindowsStayAboveTheirOwner)
{
    HWND owner = Top("Owner", 0, 0, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND tool = CreateWindowEx(0, "LogWnd", "Tool", WS_POPUP | WS_VISIBLE, 50, 50, 50, 50, owner, nullptr, nullptr,
                               nullptr);
    HWND other = Top("Other", 100, 100, 200, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    EXPECT_EQ(GetTopWindow(nullptr), other);
    // Other is in front up to here. Activating the owner raises it past Other, and Tool must come
    // along and stay in front.
    SetActiveWindow(owner);
    HWND order[3];
    ASSERT_EQ(UserTopLevelWindows(order, 3), 3);
    EXPECT_EQ(order[0], tool);
    EXPECT_EQ(order[1], owner);
    EXPECT_EQ(order[2], other);
    EXPECT_EQ(GetWindow(tool, GW_OWNER), owner);
    // For a popup window GetParent answers with the owner, although Tool is not a child inside it.
    EXPECT_EQ(GetParent(tool), owner);
    // The owner goes: its owned windows go first.
    Watch({WM_DESTROY});
    DestroyWindow(owner);
    EXPECT_EQ(Log(), "Tool:DESTROY Owner:DESTROY");
    EXPECT_FALSE(IsWindow(tool));
}
