/*
 * Moves activation, keyboard focus and mouse capture between windows and sends the messages that
 * announce each move. Active and Focus belong to the calling thread's queue, while Foreground and
 * Capture sit in the state User() returns. The activation paths meet in ActivateWindowInternal,
 * which may call SetFocus to settle the focus, and SetFocus in turn activates the top-level window
 * first. Handlers run inside SendMessage and may destroy windows or move activation again, so new
 * state is stored before the messages go out and checked again afterwards.
 */
#include "platform/user/Focus.h"

#include "platform/rtl/Threads.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"

namespace {

// A null wnd lies in no subtree, so callers can pass an empty focus or capture unchecked.
bool InSubtree(HWND root, HWND wnd)
{
    return wnd && (wnd == root || IsChild(root, wnd));
}

// A minimised window takes no activation it was not asked for (the next
// window after the active one went, the window keeping the input over a
// disabled one): the keys would go where nobody sees them.
bool CanActivate(const TWnd* t)
{
    return t && !t->Destroying && t->Visible() && !(t->Style & (WS_DISABLED | WS_MINIMIZE)) &&
           !(t->ExStyle & WS_EX_NOACTIVATE);
}

void SendActivateApp(DWORD thread, bool active, HWND except)
{
    // The handles are gathered under the lock and the messages sent after it is released, since a
    // handler may create, destroy or reorder the windows being walked.
    std::vector<HWND> tops;
    {
        std::lock_guard lock(User().Lock);
        for (TWnd* t : DesktopWnd()->Children)
            if (t->ThreadId == thread && t->Handle != except)
                tops.push_back(t->Handle);
    }
    // Despite its name, except is not left out: the walk skips it so that it can go first and get
    // the message once.
    if (except)
        tops.insert(tops.begin(), except);
    for (HWND t : tops)
        SendMessage(t, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

} // namespace

// Makes w the calling thread's active window, or leaves none when w is null. The value of how ends
// up in the low word of the new window's WM_ACTIVATE. SetFocus passes setFocus as false because it
// places the focus itself afterwards.
void ActivateWindowInternal(TWnd* w, WORD how, bool setFocus)
{
    TThreadQueue& q = CurrentQueue();
    HWND newWnd = w ? w->Handle : nullptr;
    HWND old = q.Active;
    if (old && !IsWindow(old))
        old = q.Active = nullptr;
    if (old == newWnd) {
        if (w && setFocus && !InSubtree(newWnd, q.Focus))
            SetFocus(newWnd);
        return;
    }
    TWndRef ref(w);
    // SWP_NOACTIVATE keeps the raise from being an activation of its own; the steps below do that
    // part.
    if (w && IsReallyVisible(w) && DesktopWnd()->Children.front() != w)
        SetWindowPos(newWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Stored before any message, so a handler asking for the active window gets the new one, and a
    // later q.Active != newWnd reveals that a handler activated something else.
    q.Active = newWnd;
    User().Foreground = newWnd;
    if (old) {
        SendMessage(old, WM_NCACTIVATE, FALSE_, reinterpret_cast<LPARAM>(newWnd));
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(newWnd));
    }
    // WM_ACTIVATEAPP goes out only between "no active window" and "some active window"; a switch
    // between two windows of the thread sends none.
    if (!old && newWnd)
        SendActivateApp(q.ThreadId, true, newWnd);
    if (old && !newWnd)
        SendActivateApp(q.ThreadId, false, old);
    // With w null the work ends here and q.Focus keeps its window. Otherwise the remaining
    // messages are dropped once w is gone or no longer active, as they would announce a switch
    // that did not last.
    if (!w || !ref.Alive() || q.Active != newWnd)
        return;
    SendMessage(newWnd, WM_NCACTIVATE, TRUE_, reinterpret_cast<LPARAM>(old));
    if (!ref.Alive() || q.Active != newWnd)
        return;
    SendMessage(newWnd, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(newWnd) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    if (!ref.Alive() || q.Active != newWnd)
        return;
    // A focus left behind in the window that lost activation is taken away.
    if (q.Focus && old && InSubtree(old, q.Focus) && !InSubtree(newWnd, q.Focus))
        SetFocus(setFocus ? newWnd : nullptr);
}

// Takes capture, focus and activation away from w and its children without sending
// WM_CAPTURECHANGED or WM_KILLFOCUS. The owner is the first choice as successor, then the first
// window of this thread in the desktop's list that can be activated and is not owned by w.
void WindowGoingAway(TWnd* w)
{
    TThreadQueue& q = CurrentQueue();
    HWND h = w->Handle;
    if (User().Capture && InSubtree(h, User().Capture)) {
        User().Capture = nullptr;
    }
    if (InSubtree(h, q.Focus))
        q.Focus = nullptr;
    if (q.Active == h) {
        TWnd* next = nullptr;
        if (w->Owner && CanActivate(w->Owner))
            next = w->Owner;
        if (!next) {
            std::lock_guard lock(User().Lock);
            for (TWnd* t : DesktopWnd()->Children)
                if (t != w && t->Owner != w && t->ThreadId == q.ThreadId && CanActivate(t)) {
                    next = t;
                    break;
                }
        }
        // Cleared before the successor is activated, so ActivateWindowInternal finds no old window
        // and sends w no deactivation messages.
        q.Active = nullptr;
        if (User().Foreground == h)
            User().Foreground = nullptr;
        if (next)
            ActivateWindowInternal(next, WA_ACTIVE, true);
        else
            SendActivateApp(q.ThreadId, false, nullptr);
    }
}

// Activates another window when the active one hides or minimizes.
void ActivateNextAfter(TWnd* w)
{
    TThreadQueue& q = CurrentQueue();
    if (q.Active != w->Handle)
        return;
    TWnd* next = nullptr;
    if (w->Owner && CanActivate(w->Owner))
        next = w->Owner;
    // Windows owned by w are candidates here, unlike in WindowGoingAway, because w itself stays
    // alive.
    if (!next) {
        std::lock_guard lock(User().Lock);
        for (TWnd* t : DesktopWnd()->Children)
            if (t != w && t->ThreadId == q.ThreadId && CanActivate(t)) {
                next = t;
                break;
            }
    }
    // The activation messages may destroy w, whose style is read after them.
    TWndRef ref(w);
    ActivateWindowInternal(next, WA_ACTIVE, true);
    // Minimised with no window the user sees to take over, it leaves the
    // keyboard too: typed into it, the keys would go where nobody sees them.
    // (A hidden window keeps it: its tray menu takes the keys.)
    if (!next && ref.Alive() && (w->Style & WS_MINIMIZE) && !q.Active && InSubtree(w->Handle, q.Focus))
        SetFocus(nullptr);
}

HWND SetFocus(HWND wnd)
{
    TThreadQueue& q = CurrentQueue();
    HWND old = q.Focus;
    if (old && !IsWindow(old))
        old = q.Focus = nullptr;
    if (!wnd) {
        q.Focus = nullptr;
        if (old)
            SendMessage(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    TWnd* w = WndFromHandle(wnd);
    if (!w || w->ThreadId != q.ThreadId)
        return nullptr;
    if (wnd == old)
        return old;
    TWnd* top = TopLevelOf(w);
    // Activation comes first. It may clear a focus left in the old window, and a WM_ACTIVATE
    // handler may already have focused wnd or destroyed it, so the handle is checked and old is
    // read again.
    if (q.Active != top->Handle) {
        ActivateWindowInternal(top, WA_ACTIVE, false);
        if (!IsWindow(wnd))
            return nullptr;
        old = q.Focus;
        if (old == wnd)
            return old;
    }
    // Stored before WM_KILLFOCUS, so the losing window's handler already sees the new focus; if
    // that handler moves the focus on, WM_SETFOCUS is not sent.
    q.Focus = wnd;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(wnd), 0);
        if (q.Focus != wnd || !IsWindow(wnd))
            return old;
    }
    SendMessage(wnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    TThreadQueue& q = CurrentQueue();
    if (q.Focus && !IsWindow(q.Focus))
        q.Focus = nullptr;
    return q.Focus;
}

HWND SetActiveWindow(HWND wnd)
{
    TThreadQueue& q = CurrentQueue();
    HWND old = q.Active;
    if (!wnd) {
        ActivateWindowInternal(nullptr, WA_INACTIVE, false);
        return old;
    }
    TWnd* w = WndFromHandle(wnd);
    if (!w || w->ThreadId != q.ThreadId)
        return nullptr;
    w = TopLevelOf(w);
    ActivateWindowInternal(w, WA_ACTIVE, true);
    return old;
}

HWND GetActiveWindow()
{
    TThreadQueue& q = CurrentQueue();
    if (q.Active && !IsWindow(q.Active))
        q.Active = nullptr;
    return q.Active;
}

BOOL SetForegroundWindow(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    w = TopLevelOf(w);
    // ActivateWindowInternal works on the caller's queue, so for another thread's window only
    // Foreground is recorded.
    if (w->ThreadId != GetCurrentThreadId()) {
        User().Foreground = w->Handle;
        return TRUE_;
    }
    ActivateWindowInternal(w, WA_ACTIVE, true);
    return TRUE_;
}

HWND GetForegroundWindow()
{
    HWND f = User().Foreground;
    return IsWindow(f) ? f : nullptr;
}

HWND WindowKeepingInputOver(HWND wnd)
{
    TThreadQueue& q = CurrentQueue();
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return nullptr;
    w = TopLevelOf(w);
    if (TWnd* active = q.Active ? WndFromHandle(q.Active) : nullptr;
        active && active != w && active->ThreadId == w->ThreadId && CanActivate(active))
        return active->Handle;
    TWnd* holder = nullptr;
    std::lock_guard lock(User().Lock);
    // (an owner chain is short; the bound only guards against a loop)
    for (int depth = 0; depth < 64; ++depth) {
        // Each pass goes one owner level down. If w owns a dialog and the dialog owns a message
        // box, the passes find the dialog, then the box, then nothing, and the box is returned. An
        // owned window that cannot be activated is not followed.
        TWnd* next = nullptr;
        for (TWnd* t : DesktopWnd()->Children)
            if (t->Owner == (holder ? holder : w) && CanActivate(t)) {
                next = t;
                break;
            }
        if (!next)
            break;
        holder = next;
    }
    return holder ? holder->Handle : nullptr;
}

HWND SetCapture(HWND wnd)
{
    TUserState& u = User();
    HWND old = u.Capture;
    if (old && !IsWindow(old))
        old = nullptr;
    // An invalid handle leaves the present capture untouched.
    if (wnd && !IsWindow(wnd))
        return old;
    u.Capture = wnd;
    u.CaptureThread = GetCurrentThreadId();
    if (old && old != wnd)
        SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(wnd));
    return old;
}

BOOL ReleaseCapture()
{
    TUserState& u = User();
    HWND old = u.Capture;
    // Cleared before the message, so a handler that calls ReleaseCapture again finds nothing left
    // to notify.
    u.Capture = nullptr;
    if (old && IsWindow(old))
        SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE_;
}

HWND GetCapture()
{
    HWND c = User().Capture;
    return IsWindow(c) ? c : nullptr;
}
