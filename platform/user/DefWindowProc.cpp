// The default window procedure.
#include "platform/gdi/Blit.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/SysColors.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/user/Cursors.h"
#include "platform/user/Desktop.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/MdiClient.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/NonClient.h"
#include "platform/user/Painting.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"
#include "platform/user/WindowObject.h"

#include <algorithm>
#include <cstring>

namespace {

// Null marks where passing a message upward stops: a window that is no child, has no parent, or
// lies directly on the desktop.
HWND ParentOf(TWnd* w)
{
    return w->IsChild() && w->Parent && w->Parent != DesktopWnd() ? w->Parent->Handle : nullptr;
}

// The parent is asked first, and a nonzero answer from it ends the matter before this window
// chooses a shape.
LRESULT SetCursorDefault(TWnd* w, WPARAM wParam, LPARAM lParam)
{
    if (HWND p = ParentOf(w))
        if (SendMessage(p, WM_SETCURSOR, wParam, lParam))
            return TRUE_;
    // The hit code is the signed low word: HTERROR is negative, so without the cast to SHORT its
    // case would not match.
    SHORT hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
    const char* id = IDC_ARROW;
    switch (hit) {
    case HTCLIENT:
        if (w->Class && w->Class->Cursor) {
            SetCursor(w->Class->Cursor);
            return TRUE_;
        }
        // With no class cursor the current shape stays as it is, and FALSE tells a child that
        // asked that it may choose its own.
        return FALSE_;
    case HTLEFT: case HTRIGHT: id = IDC_SIZEWE; break;
    case HTTOP: case HTBOTTOM: id = IDC_SIZENS; break;
    case HTTOPLEFT: case HTBOTTOMRIGHT: id = IDC_SIZENWSE; break;
    case HTTOPRIGHT: case HTBOTTOMLEFT: id = IDC_SIZENESW; break;
    case HTERROR:
        // The high word carries the mouse message behind the query, so the beep comes on a left
        // press and not on each mouse move. The arrow is set either way.
        if (HIWORD(static_cast<DWORD_PTR>(lParam)) == WM_LBUTTONDOWN)
            MessageBeep(0);
        break;
    default: break;
    }
    SetCursor(LoadCursor(nullptr, id));
    return TRUE_;
}

// Returns 1 only after the background was filled. Without a class, brush, clip box or DC nothing
// is drawn and the answer is 0.
LRESULT EraseDefault(TWnd* w, HDC dc)
{
    if (!w->Class || !w->Class->Background || !dc)
        return 0;
    // A class background may be a system colour number plus one instead of a brush handle. A value
    // of 6 selects colour 5, and 1 selects colour 0, which without the added one would look like
    // no brush.
    auto value = reinterpret_cast<std::uintptr_t>(w->Class->Background);
    HBRUSH brush = value <= static_cast<std::uintptr_t>(SysColorCount) ? GetSysColorBrush(static_cast<int>(value) - 1)
                                                                      : w->Class->Background;
    RECT box;
    if (GetClipBox(dc, &box) == ERROR)
        return 0;
    HGDIOBJ old = SelectObject(dc, brush);
    if (!old)
        return 0;
    PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATCOPY);
    // The DC belongs to the sender, so its former brush has to go back in before returning.
    SelectObject(dc, old);
    return 1;
}

// Turns a finished position change into WM_MOVE and WM_SIZE. A procedure that handles
// WM_WINDOWPOSCHANGED without passing it on does not get these two from here.
void PositionChanged(TWnd* w, const WINDOWPOS* pos)
{
    // The WM_MOVE handler may destroy the window, so w must not be read again until the reference
    // says it is still alive.
    TWndRef ref(w);
    if (!(pos->flags & SWP_NOMOVE)) {
        // WM_MOVE reports the corner of the client area, not of the frame: a window at 100,50 with
        // its client area 4,23 further in sends 104,73.
        POINT o{w->Rect.left + w->Client.left, w->Rect.top + w->Client.top};
        CallWndProc(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
        if (!ref.Alive())
            return;
    }
    // A changed frame can alter the client area while the outer size stays the same, so it also
    // sends WM_SIZE.
    if (!(pos->flags & SWP_NOSIZE) || (pos->flags & SWP_FRAMECHANGED)) {
        WPARAM kind = (w->Style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->Style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
        RECT c = ClientSize(w);
        CallWndProc(w, WM_SIZE, kind, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
    }
}

LRESULT SysCommand(TWnd* w, WPARAM wParam, LPARAM lParam)
{
    HWND h = w->Handle;
    // The low four bits carry details, such as the edge being dragged, and are masked off to find
    // the command. RunSizeMoveLoop still gets the whole wParam because it needs them.
    switch (wParam & 0xFFF0) {
    case SC_MOVE:
    case SC_SIZE: {
        POINT start{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // A zero lParam means the sender gave no start point, so the pointer's present position
        // serves.
        if (!lParam)
            GetCursorPos(&start);
        RunSizeMoveLoop(h, wParam, start);
        return 0;
    }
    case SC_CLOSE:
        // Goes out as a message, so the window's own procedure can refuse to close. DestroyWindow
        // follows only if WM_CLOSE gets back to the default handling.
        SendMessage(h, WM_CLOSE, 0, 0);
        return 0;
    case SC_MINIMIZE:
        ShowWindow(h, SW_MINIMIZE);
        return 0;
    case SC_MAXIMIZE:
        ShowWindow(h, SW_MAXIMIZE);
        return 0;
    case SC_RESTORE:
        ShowWindow(h, SW_RESTORE);
        return 0;
    // SC_KEYMENU, sent by the Alt key cases of DefWindowProc, also lands here and does nothing
    // unless the window's procedure took it earlier.
    default:
        return 0;
    }
}

} // namespace

// Follow-up steps mostly go out through SendMessage instead of direct calls, so a window's
// procedure sees WM_SYSCOMMAND, WM_CLOSE or WM_CONTEXTMENU and can replace that step alone. An
// unknown handle gives 0.
LRESULT DefWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE_;
    case WM_NCCALCSIZE: {
        // With a nonzero wParam the rectangle is the first of the three in NCCALCSIZE_PARAMS,
        // otherwise lParam points at it directly. It comes in as the window and is changed in
        // place to the client area.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
        if (!r)
            return 0;
        RECT in = DefaultFrameInsets(w->Style, w->ExStyle);
        r->left += in.left;
        r->top += in.top;
        r->right -= in.right;
        r->bottom -= in.bottom;
        // Keeps a tiny window's client area empty instead of inverted: 6 wide with insets of 4
        // gives left 4 and right 2, and right is raised to 4.
        r->right = std::max(r->right, r->left);
        r->bottom = std::max(r->bottom, r->top);
        return 0;
    }
    case WM_NCHITTEST:
        return DefaultHitTest(wnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT:
        DefaultPaintFrame(wnd);
        return 0;
    case WM_NCACTIVATE:
        w->NCActive = wParam != 0;
        // An lParam of -1 asks for no repaint. The new state is stored all the same, so the next
        // frame painting can use it.
        if (lParam != -1 && IsReallyVisible(w))
            DefaultPaintFrame(wnd);
        return TRUE_;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w->Style & WS_MINIMIZE))
            SetFocus(wnd);
        return 0;
    case WM_MOUSEACTIVATE: {
        LRESULT r = MA_ACTIVATE;
        // A nonzero answer from the parent replaces MA_ACTIVATE, and an MDI child is then handled
        // with that final answer.
        if (HWND p = ParentOf(w))
            if (LRESULT pr = SendMessage(p, WM_MOUSEACTIVATE, wParam, lParam))
                r = pr;
        if (w->ExStyle & WS_EX_MDICHILD)
            MDIChildMouseActivate(wnd, r);
        return r;
    }
    case WM_SETCURSOR:
        return SetCursorDefault(w, wParam, lParam);
    case WM_ERASEBKGND:
        return EraseDefault(w, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
        // The empty BeginPaint and EndPaint pair validates the update region. Without it the
        // window would stay invalid and WM_PAINT would keep coming.
        PAINTSTRUCT ps;
        if (BeginPaint(wnd, &ps))
            EndPaint(wnd, &ps);
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
        // Size limits apply only to framed windows that are not children, are being resized, and
        // are neither minimized nor maximized.
        if (pos && !(pos->flags & SWP_NOSIZE) && !w->IsChild() && (w->Style & (WS_THICKFRAME | WS_CAPTION)) &&
            !(w->Style & (WS_MINIMIZE | WS_MAXIMIZE))) {
            MINMAXINFO mmi = DefaultMinMaxInfo(wnd);
            // The window may change the default limits here before they are applied to the new
            // size.
            SendMessage(wnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            // The upper limit is raised to at least the lower one, because std::clamp is undefined
            // when they cross. A minimum of 200 with a maximum of 150 gives exactly 200.
            pos->cx = std::clamp<int>(pos->cx, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
            pos->cy = std::clamp<int>(pos->cy, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        }
        return 0;
    }
    case WM_WINDOWPOSCHANGED:
        if (lParam)
            PositionChanged(w, reinterpret_cast<const WINDOWPOS*>(lParam));
        return 0;
    case WM_CLOSE:
        DestroyWindow(wnd);
        return 0;
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam == 0)
            return 0;
        // wParam counts the terminator, so a buffer of 10 takes at most 9 bytes of text. The
        // result leaves the terminator out.
        const std::size_t n = Utf8CutLength(w->Text, wParam - 1);
        std::memcpy(buf, w->Text.data(), n);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->Text.size());
    case WM_SETTEXT:
        w->Text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // WS_CAPTION consists of two bits, one of them the plain border, so both must be set
        // before the caption is redrawn.
        if ((w->Style & WS_CAPTION) == WS_CAPTION && IsReallyVisible(w))
            DefaultPaintFrame(wnd);
        return TRUE_;
    case WM_SYSCOMMAND:
        return SysCommand(w, wParam, lParam);
    // Frame presses become system commands. The hit codes from HTLEFT to HTBOTTOMRIGHT are
    // consecutive and map to edges 1 to 8 in the low bits of SC_SIZE: HTLEFT gives 1, the next
    // code 2.
    case WM_NCLBUTTONDOWN: {
        LRESULT hit = static_cast<LRESULT>(wParam);
        if (hit == HTCAPTION)
            SendMessage(wnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
            SendMessage(wnd, WM_SYSCOMMAND, SC_SIZE | static_cast<WPARAM>(hit - HTLEFT + 1), lParam);
        else if (hit == HTCLOSE || hit == HTMAXBUTTON || hit == HTMINBUTTON)
            TrackCaptionButton(wnd, hit);
        return 0;
    }
    case WM_NCLBUTTONDBLCLK:
        if (wParam == HTCAPTION && (w->Style & WS_MAXIMIZEBOX) && (w->Style & WS_THICKFRAME))
            SendMessage(wnd, WM_SYSCOMMAND, (w->Style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // WM_CONTEXTMENU carries screen coordinates, while WM_RBUTTONUP brings client ones.
        // WM_NCRBUTTONUP already has screen coordinates and passes them on unchanged.
        ClientToScreen(wnd, &p);
        SendMessage(wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
        return 0;
    }
    case WM_NCRBUTTONUP:
        SendMessage(wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), lParam);
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Left unhandled, these climb from child to parent until a window takes them or ParentOf
        // finds no further one.
        if (HWND p = ParentOf(w))
            return SendMessage(p, msg, wParam, lParam);
        return 0;
    case WM_KEYUP:
        // An lParam of -1 says the menu was asked for by keyboard, so there is no pointer
        // position.
        if (wParam == VK_APPS)
            SendMessage(wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), -1);
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam is set while Alt is down. The command goes to the top-level window, so
        // Alt+F4 in a child closes the whole window.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            SendMessage(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)
            SendMessage(wnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd), -1);
        return 0;
    // The released key must also be the last one pressed. After Alt+F4 the last key down is F4, so
    // letting go of Alt does not enter the menu.
    case WM_SYSKEYUP:
        // Alt (or F10) pressed and released alone enters the menu.
        if ((wParam == VK_MENU || wParam == VK_F10) && LastKeyDownVk() == wParam)
            SendMessage(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        if (wParam != VK_ESCAPE && (lParam & (1 << 29)))
            SendMessage(TopLevelOf(w)->Handle, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_CANCELMODE:
        // Capture held by another window is left alone.
        if (GetCapture() == wnd)
            ReleaseCapture();
        return 0;
    case WM_SETREDRAW:
        w->NoRedraw = wParam == 0;
        PaintCountChanged(w);
        return 0;
    case WM_SYNCPAINT:
        RedrawWindow(wnd, nullptr, nullptr, RDW_ERASENOW | RDW_FRAME | RDW_ALLCHILDREN);
        return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE_;
    default:
        return 0;
    }
}
