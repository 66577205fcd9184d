/*
 * Turns raw mouse and keyboard events into window messages and keeps the key state at three points
 * along the way. UserPostInput queues an event, updates AsyncKeys and the cursor, and wakes the
 * queues. ConvertNextInput takes one event off and passes it to ConvertMouse or ConvertKey, which
 * follow it in ConvKeys, choose the target window and push a MSG to a thread's queue.
 * InputMessageRetrieved brings SyncKeys up to date once that message is taken out, so GetKeyState
 * matches the message being handled rather than the newest input.
 */
#include "platform/user/Input.h"

#include "platform/gdi/SysColors.h"
#include "platform/rtl/Clock.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Backend.h"
#include "platform/user/Desktop.h"
#include "platform/user/Focus.h"
#include "platform/user/MdiClient.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"
#include "platform/user/WindowRegion.h"

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace {

struct TRawEvent {
    TInputEvent Event;
    // The tick count at posting, so double clicks are timed by when the button went down, not by
    // when the event was converted.
    DWORD Time = 0;
};

// A null Wnd sends the hot key to Thread instead. Mods keeps MOD_NOREPEAT as registered, so
// comparisons mask it out.
struct THotKey {
    HWND Wnd;
    int Id;
    UINT Mods;
    UINT Vk;
    DWORD Thread;
};

struct TInputState {
    std::mutex Lock;  // raw queue, async state and cursor
    std::deque<TRawEvent> Raw;
    // Follows the size of Raw and changes under Lock, but RawInputPending reads it without taking
    // the lock.
    std::atomic<int> RawCount{0};
    BYTE AsyncKeys[256] = {};
    POINT Cursor{640, 512};
    // Conversion state (the thread that converts): buttons as of the last
    // converted event, for the MK_ flags of mouse messages.
    BYTE ConvKeys[256] = {};
    // Retrieved state (GetKeyState).
    BYTE SyncKeys[256] = {};
    UINT DoubleClickTime = 500;
    // Last button press for double clicks.
    HWND ClickWnd = nullptr;
    // The number of the single-press message, client or non-client, so a press on the caption and
    // one in the client area do not pair up.
    UINT ClickMsg = 0;
    DWORD ClickTime = 0;
    POINT ClickPt{};
    // Set by a double click so that a third quick press starts a new pair instead of making
    // another double.
    bool ClickWasDouble = false;
    // Mouse tracking.
    HWND TrackWnd = nullptr;
    DWORD TrackFlags = 0;
    HWND HoverWnd = nullptr;  // window under the pointer after the last move
    bool HoverNC = false;
    std::vector<THotKey> HotKeys;
    WORD LastDown = 0;
};

TInputState& State()
{
    // Allocated once and never deleted, so the state stays usable while static objects are
    // destroyed at exit.
    static auto* s = new TInputState;
    return *s;
}

bool Down(const BYTE* keys, int vk)
{
    return (keys[vk & 0xFF] & 0x80) != 0;
}

WPARAM MouseKeys(const BYTE* keys)
{
    WPARAM k = 0;
    if (Down(keys, VK_LBUTTON)) k |= MK_LBUTTON;
    if (Down(keys, VK_RBUTTON)) k |= MK_RBUTTON;
    if (Down(keys, VK_MBUTTON)) k |= MK_MBUTTON;
    if (Down(keys, VK_SHIFT)) k |= MK_SHIFT;
    if (Down(keys, VK_CONTROL)) k |= MK_CONTROL;
    return k;
}

WORD ButtonVk(TMouseButton b)
{
    switch (b) {
    case TMouseButton::Right: return VK_RBUTTON;
    case TMouseButton::Middle: return VK_MBUTTON;
    default: return VK_LBUTTON;
    }
}

UINT ButtonMessage(TMouseButton b, bool down)
{
    switch (b) {
    case TMouseButton::Right: return down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    case TMouseButton::Middle: return down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    default: return down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    }
}

// Bit 0x80 means held and bit 0x01 is the toggle, which flips on a press but not on auto-repeat.
// For Caps Lock starting at 0x00: press gives 0x81, a repeat leaves 0x81, release gives 0x01, the
// next press 0x80 and its release 0x00.
void SetKey(BYTE* keys, WORD vk, bool down)
{
    BYTE& k = keys[vk & 0xFF];
    if (down && !(k & 0x80))
        k ^= 0x01;  // toggle on each press
    k = static_cast<BYTE>(down ? (k | 0x80) : (k & ~0x80));
    // The generic modifier keys follow their left and right keys.
    auto generic = [&](WORD l, WORD r, WORD g) {
        // With both Shift keys held, releasing the left one leaves VK_SHIFT down because the right
        // one still is. The toggle bit of the generic key is carried over unchanged.
        if (vk == l || vk == r)
            keys[g] = static_cast<BYTE>((keys[g] & 0x01) | ((Down(keys, l) || Down(keys, r)) ? 0x80 : 0));
    };
    generic(VK_LSHIFT, VK_RSHIFT, VK_SHIFT);
    generic(VK_LCONTROL, VK_RCONTROL, VK_CONTROL);
    generic(VK_LMENU, VK_RMENU, VK_MENU);
}

void Push(TThreadQueue& q, const MSG& m)
{
    std::lock_guard lock(q.Lock);
    q.Input.push_back(m);
    q.Cv.notify_all();
}

std::shared_ptr<TThreadQueue> QueueOf(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w ? w->Queue : nullptr;
}

// Tracking is one-shot: it is cleared as the leave message is posted, and the window must ask
// again. Crossing between the client and non-client area of the same window counts as leaving.
void PostLeave(HWND newUnder, bool newNC)
{
    TInputState& s = State();
    if (!s.TrackWnd)
        return;
    bool nc = (s.TrackFlags & TME_NONCLIENT) != 0;
    if (newUnder == s.TrackWnd && newNC == nc)
        return;
    HWND w = s.TrackWnd;
    s.TrackWnd = nullptr;
    s.TrackFlags = 0;
    PostMessage(w, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
}

// Posts WM_HOTKEY for the registered hot key of the combination, if any.
bool PostHotKey(UINT mods, WORD vk)
{
    TInputState& s = State();
    for (const THotKey& h : s.HotKeys) {
        // The modifiers must match exactly, so Ctrl+Shift+K does not fire a hot key registered as
        // Ctrl+K. RegisterHotKey refuses duplicates, so the first match is the only one.
        if (h.Vk == vk && (h.Mods & ~MOD_NOREPEAT) == mods) {
            LPARAM lp = MAKELPARAM(static_cast<WORD>(mods), vk);
            if (h.Wnd)
                PostMessage(h.Wnd, WM_HOTKEY, static_cast<WPARAM>(h.Id), lp);
            else
                PostThreadMessage(h.Thread, WM_HOTKEY, static_cast<WPARAM>(h.Id), lp);
            return true;
        }
    }
    return false;
}

bool HotKeyFor(WORD vk, const BYTE* keys)
{
    UINT mods = (Down(keys, VK_MENU) ? MOD_ALT : 0) | (Down(keys, VK_CONTROL) ? MOD_CONTROL : 0) |
                (Down(keys, VK_SHIFT) ? MOD_SHIFT : 0) | ((Down(keys, VK_LWIN) || Down(keys, VK_RWIN)) ? MOD_WIN : 0);
    return PostHotKey(mods, vk);
}

// The queue q belongs to the converting thread. A target of another thread gets its message pushed
// to its own queue, without the activation, WM_SETCURSOR and parent notification steps.
void ConvertMouse(TThreadQueue& q, const TRawEvent& raw)
{
    TInputState& s = State();
    const TInputEvent& e = raw.Event;
    POINT pt = e.Pt;
    bool buttonDown = e.Kind == TInputKind::ButtonDown;
    // Updated first, so the MK_ flags of a press include its own button and those of a release do
    // not.
    if (e.Kind == TInputKind::ButtonDown || e.Kind == TInputKind::ButtonUp)
        SetKey(s.ConvKeys, ButtonVk(e.Button), buttonDown);

    if (e.Kind == TInputKind::Wheel) {
        // As X desktops do, the wheel goes to the window under the pointer
        // (a window holding the capture keeps it), not to the focus; only a
        // pointer over none of our windows leaves it to the focus.
        HWND target = GetCapture();
        if (!target) {
            LRESULT hit = HTNOWHERE;
            if (TWnd* w = HitWindowAt(pt, &hit)) {
                // A window disabled by a modal one does not scroll under it.
                if (TopLevelOf(w)->Style & WS_DISABLED)
                    return;
                target = w->Handle;
            }
        }
        if (!target)
            target = GetFocus();
        if (!target)
            target = GetActiveWindow();
        if (!target)
            return;
        // The high word holds the signed delta, so -120 travels as 0xFF88. The coordinates stay in
        // screen units, unlike those of the client mouse messages below.
        MSG m{target, WM_MOUSEWHEEL,
              MAKEWPARAM(static_cast<WORD>(MouseKeys(s.ConvKeys)), static_cast<WORD>(static_cast<SHORT>(e.WheelDelta))),
              MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)), raw.Time, pt};
        if (auto tq = QueueOf(target))
            Push(*tq, m);
        return;
    }

    HWND capture = GetCapture();
    HWND target = nullptr;
    // Under a capture no hit test is made, so the event counts as client even when the pointer is
    // outside the window.
    LRESULT hit = HTCLIENT;
    if (capture) {
        target = capture;
    } else {
        TWnd* w = HitWindowAt(pt, &hit);
        if (!w) {
            PostLeave(nullptr, false);
            s.HoverWnd = nullptr;
            if (buttonDown)
                s.ClickWnd = nullptr;  // a press elsewhere breaks a double click
            return;
        }
        target = w->Handle;
    }
    TWnd* tw = WndFromHandle(target);
    if (!tw)
        return;
    bool client = capture || hit == HTCLIENT;
    PostLeave(target, !client);
    // TrackMouseEvent compares a request with these two, so they are set before the handlers below
    // run and may ask for tracking.
    s.HoverWnd = target;
    s.HoverNC = !client;

    UINT msgNum = 0;
    if (e.Kind == TInputKind::MouseMove)
        msgNum = WM_MOUSEMOVE;
    else
        msgNum = ButtonMessage(e.Button, buttonDown);

    bool sameThread = tw->ThreadId == q.ThreadId;
    if (!capture && sameThread) {
        TWnd* top = TopLevelOf(tw);
        if (buttonDown && (top->Style & WS_DISABLED)) {
            // A click on a window disabled by a modal one leaves the keyboard
            // with the modal one (and brings it forward): never with another
            // window the user may still use beside it (the window a message
            // stands over and leaves usable).
            if (HWND holder = WindowKeepingInputOver(top->Handle))
                SetActiveWindow(holder);
            MessageBeep(0);
            return;
        }
        // An inactive MDI child inside the active frame is asked too.
        if (buttonDown && (GetActiveWindow() != top->Handle || MDIChildToActivate(tw->Handle))) {
            // The handlers called here may destroy the clicked window, so each send is followed by
            // a check, and the press is dropped if the window is gone.
            TWndRef ref(tw);
            LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->Handle),
                                     MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msgNum)));
            if (!ref.Alive())
                return;
            // A result of 0 is treated like MA_ACTIVATE.
            if ((ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && !(top->ExStyle & WS_EX_NOACTIVATE) &&
                GetActiveWindow() != top->Handle)
                ActivateWindowInternal(top, WA_CLICKACTIVE, true);
            // The two "and eat" results drop the press: nothing is queued, and it is not
            // remembered for a double click.
            if (!ref.Alive() || ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT)
                return;
        }
        TWndRef ref(tw);
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                    MAKELPARAM(static_cast<WORD>(hit), static_cast<WORD>(msgNum)));
        if (!ref.Alive())
            return;
    }

    MSG m{target, 0, 0, 0, raw.Time, pt};
    if (client) {
        POINT c = pt;
        ScreenToClient(target, &c);
        m.message = msgNum;
        m.wParam = MouseKeys(s.ConvKeys);
        m.lParam = MAKELPARAM(static_cast<WORD>(c.x), static_cast<WORD>(c.y));
    } else {
        // The non-client messages run in the same order as the client ones, so a fixed offset
        // converts them: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN. They carry
        // the hit code in wParam and screen coordinates in lParam.
        m.message = msgNum - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
        m.wParam = static_cast<WPARAM>(hit);
        m.lParam = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    if (buttonDown && client && sameThread && !capture && tw->IsChild()) {
        // Parents hear of clicks on their children (menus close on it).
        TWndRef ref(tw);
        // Climbs from the clicked child towards its top-level window, giving each parent the point
        // in its own client coordinates. A window with WS_EX_NOPARENTNOTIFY ends the climb.
        for (TWnd* c = tw; c->IsChild() && !(c->ExStyle & WS_EX_NOPARENTNOTIFY); c = c->Parent) {
            TWnd* p = c->Parent;
            if (!p || p == DesktopWnd())
                break;
            POINT pp = pt;
            ScreenToClient(p->Handle, &pp);
            SendMessage(p->Handle, WM_PARENTNOTIFY, MAKEWPARAM(static_cast<WORD>(msgNum), 0),
                        MAKELPARAM(static_cast<WORD>(pp.x), static_cast<WORD>(pp.y)));
            if (!ref.Alive() || !IsWindow(p->Handle))
                return;
        }
    }
    if (buttonDown) {
        // Non-client presses can always pair up; client presses do so only if the window class has
        // CS_DBLCLKS.
        bool dblOk = !client || (tw->Class && (tw->Class->Style & CS_DBLCLKS));
        // Half the system size is allowed on either side of the first press, and at least one
        // pixel: a width of 4 accepts 2 pixels left or right.
        int cx = std::max(1, GetSystemMetrics(SM_CXDOUBLECLK) / 2);
        int cy = std::max(1, GetSystemMetrics(SM_CYDOUBLECLK) / 2);
        // The time difference is unsigned, so it holds when the tick count wraps: a press at
        // 0xFFFFFFF0 and one at 0x00000010 are 32 ms apart.
        bool isDouble = dblOk && !s.ClickWasDouble && s.ClickWnd == target && s.ClickMsg == m.message &&
                        raw.Time - s.ClickTime <= s.DoubleClickTime && std::abs(pt.x - s.ClickPt.x) <= cx &&
                        std::abs(pt.y - s.ClickPt.y) <= cy;
        s.ClickWnd = target;
        // Recorded before the change to the double-click number below, so later presses are
        // compared by their plain message.
        s.ClickMsg = m.message;
        s.ClickTime = raw.Time;
        s.ClickPt = pt;
        s.ClickWasDouble = isDouble;
        if (isDouble)
            m.message += 2;  // WM_xBUTTONDOWN + 2 = WM_xBUTTONDBLCLK
    }
    if (sameThread)
        Push(q, m);
    else if (tw->Queue)
        Push(*tw->Queue, m);
}

void ConvertKey(TThreadQueue& q, const TRawEvent& raw)
{
    TInputState& s = State();
    const TInputEvent& e = raw.Event;
    HWND target = GetFocus();
    // A typed character has no key behind it, so it leaves the key state alone and skips the hot
    // key check.
    if (e.Kind == TInputKind::Char) {
        if (!target)
            target = GetActiveWindow();
        if (target)
            Push(q, MSG{target, WM_CHAR, static_cast<WPARAM>(e.Char), 1, raw.Time, s.Cursor});
        return;
    }
    bool down = e.Kind == TInputKind::KeyDown;
    // Read before SetKey overwrites it; it supplies the "was already down" bit of lParam.
    bool wasDown = Down(s.ConvKeys, e.Vk);
    SetKey(s.ConvKeys, e.Vk, down);
    // A press that matches a hot key yields no key message, though ConvKeys already shows the key
    // as held.
    if (down && HotKeyFor(e.Vk, s.ConvKeys))
        return;
    bool noFocus = !target;
    if (noFocus)
        target = GetActiveWindow();
    if (!target)
        return;
    bool alt = Down(s.ConvKeys, VK_MENU);
    bool ctrl = Down(s.ConvKeys, VK_CONTROL);
    // Alt makes a key a system key, but Ctrl+Alt does not, which keeps AltGr combinations
    // ordinary. F10 and the Alt keys themselves are always system keys, as is any key when no
    // window has the focus and the active one gets it.
    bool sys = (alt && !ctrl) || e.Vk == VK_F10 || e.Vk == VK_MENU || e.Vk == VK_LMENU || e.Vk == VK_RMENU || noFocus;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // Bits 0-15 hold a repeat count of 1 and bits 16-23 the low byte of the virtual key; bit 29 is
    // Alt, bit 30 "was down" and bit 31 release. Releasing A (0x41) alone gives 0xC0410001.
    DWORD lp = 1u | ((static_cast<DWORD>(e.Vk) & 0xFF) << 16);
    if (alt)
        lp |= 1u << 29;
    if (wasDown)
        lp |= 1u << 30;
    if (!down)
        lp |= (1u << 30) | (1u << 31);
    Push(q, MSG{target, msg, e.Vk, static_cast<LPARAM>(lp), raw.Time, s.Cursor});
}

} // namespace

bool RawInputPending()
{
    return State().RawCount.load() > 0;
}

// True means that an event was used up, not that a message was queued: a hot key, an eaten click
// or a key without a target yields no input message in q.
bool ConvertNextInput(TThreadQueue& q)
{
    TInputState& s = State();
    TRawEvent raw;
    {
        // The lock covers only the removal. Conversion sends messages, and a handler that calls
        // GetCursorPos or SetCursorPos takes this same non-recursive mutex.
        std::lock_guard lock(s.Lock);
        if (s.Raw.empty())
            return false;
        raw = s.Raw.front();
        s.Raw.pop_front();
        --s.RawCount;
    }
    switch (raw.Event.Kind) {
    case TInputKind::HotKey:
        // The modifiers come from the event itself, not from ConvKeys, and no key state is
        // changed.
        PostHotKey(raw.Event.Modifiers & ~MOD_NOREPEAT, raw.Event.Vk);
        break;
    case TInputKind::KeyDown:
    case TInputKind::KeyUp:
    case TInputKind::Char:
        ConvertKey(q, raw);
        break;
    default:
        ConvertMouse(q, raw);
        break;
    }
    return true;
}

// Must see each input message as it leaves the queue, or GetKeyState and TranslateMessage work
// from old state. Double-click and non-client presses count as presses of their button.
void InputMessageRetrieved(const MSG& m)
{
    TInputState& s = State();
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        SetKey(s.SyncKeys, static_cast<WORD>(m.wParam), true);
        s.LastDown = static_cast<WORD>(m.wParam);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SetKey(s.SyncKeys, static_cast<WORD>(m.wParam), false);
        break;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
        SetKey(s.SyncKeys, VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP: case WM_NCLBUTTONUP:
        SetKey(s.SyncKeys, VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK:
        SetKey(s.SyncKeys, VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP: case WM_NCRBUTTONUP:
        SetKey(s.SyncKeys, VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
        SetKey(s.SyncKeys, VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP: case WM_NCMBUTTONUP:
        SetKey(s.SyncKeys, VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

void UserPostInput(const TInputEvent& event)
{
    TInputState& s = State();
    {
        std::lock_guard lock(s.Lock);
        TRawEvent raw{event, GetTickCount()};
        switch (event.Kind) {
        case TInputKind::MouseMove:
        case TInputKind::ButtonDown:
        case TInputKind::ButtonUp:
        case TInputKind::Wheel:
            // The cursor moves when the event is posted, so GetCursorPos can be ahead of mouse
            // messages still waiting to be converted.
            s.Cursor = event.Pt;
            if (event.Kind != TInputKind::MouseMove && event.Kind != TInputKind::Wheel)
                SetKey(s.AsyncKeys, ButtonVk(event.Button), event.Kind == TInputKind::ButtonDown);
            break;
        case TInputKind::KeyDown:
        case TInputKind::KeyUp:
            SetKey(s.AsyncKeys, event.Vk, event.Kind == TInputKind::KeyDown);
            raw.Event.Pt = s.Cursor;
            break;
        case TInputKind::Char:
        case TInputKind::HotKey:
            raw.Event.Pt = s.Cursor;
            break;
        }
        s.Raw.push_back(raw);
        ++s.RawCount;
    }
    // Called after the lock is released, so a woken thread can take the event without waiting for
    // this one.
    WakeAllQueues();
}

// Restores the starting values given in TInputState, so a default changed there must be changed
// here too. ClickMsg, ClickTime and ClickPt can keep their values because a null ClickWnd matches
// no target.
void UserResetInput()
{
    TInputState& s = State();
    std::lock_guard lock(s.Lock);
    s.Raw.clear();
    s.RawCount = 0;
    std::fill(std::begin(s.AsyncKeys), std::end(s.AsyncKeys), 0);
    std::fill(std::begin(s.ConvKeys), std::end(s.ConvKeys), 0);
    std::fill(std::begin(s.SyncKeys), std::end(s.SyncKeys), 0);
    s.Cursor = POINT{640, 512};
    s.ClickWnd = nullptr;
    s.ClickWasDouble = false;
    s.TrackWnd = nullptr;
    s.TrackFlags = 0;
    s.HoverWnd = nullptr;
    s.HotKeys.clear();
    s.DoubleClickTime = 500;
    s.LastDown = 0;
}

WORD LastKeyDownVk()
{
    return State().LastDown;
}

SHORT GetKeyState(int vk)
{
    BYTE k = State().SyncKeys[vk & 0xFF];
    // The held bit lands in the sign bit, which is why callers can test for a result below zero. A
    // Caps Lock byte of 0x81 comes back as 0x8001.
    return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    TInputState& s = State();
    std::lock_guard lock(s.Lock);
    // Reports only whether the key is held; the toggle bit is left out.
    return static_cast<SHORT>((s.AsyncKeys[vk & 0xFF] & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state)
{
    if (!state)
        return FALSE_;
    // Copies all 256 entries, so the caller's buffer must hold that many bytes.
    std::copy(std::begin(State().SyncKeys), std::end(State().SyncKeys), state);
    return TRUE_;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE_;
    TInputState& s = State();
    std::lock_guard lock(s.Lock);
    *point = s.Cursor;
    return TRUE_;
}

// Posts an ordinary mouse move, so the position changes at once and the window under the pointer
// gets its messages as for a real movement.
BOOL SetCursorPos(int x, int y)
{
    TInputEvent e;
    e.Kind = TInputKind::MouseMove;
    e.Pt = POINT{x, y};
    UserPostInput(e);
    return TRUE_;
}

UINT GetDoubleClickTime()
{
    return State().DoubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms)
{
    // Zero restores the default of 500 ms, and values above 5000 are cut to 5000.
    State().DoubleClickTime = ms ? std::min<UINT>(ms, 5000) : 500;
    return TRUE_;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize < sizeof(TRACKMOUSEEVENT))
        return FALSE_;
    TInputState& s = State();
    if (track->dwFlags & TME_QUERY) {
        track->hwndTrack = s.TrackWnd;
        track->dwFlags = s.TrackWnd ? s.TrackFlags : 0;
        return TRUE_;
    }
    if (!IsWindow(track->hwndTrack))
        return FALSE_;
    if (track->dwFlags & TME_CANCEL) {
        // A cancel for a window that is not being tracked changes nothing and still succeeds.
        if (s.TrackWnd == track->hwndTrack) {
            s.TrackWnd = nullptr;
            s.TrackFlags = 0;
        }
        return TRUE_;
    }
    // A request without TME_LEAVE, such as one for hover alone, is accepted but arms nothing.
    if (!(track->dwFlags & TME_LEAVE))
        return TRUE_;
    bool nc = (track->dwFlags & TME_NONCLIENT) != 0;
    // The pointer is already outside the requested area, so the leave message is posted at once
    // instead of waiting for a move that may not come.
    if (s.HoverWnd != track->hwndTrack || s.HoverNC != nc) {
        PostMessage(track->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE_;
    }
    s.TrackWnd = track->hwndTrack;
    s.TrackFlags = track->dwFlags & (TME_LEAVE | TME_NONCLIENT);
    return TRUE_;
}

BOOL RegisterHotKey(HWND wnd, int id, UINT modifiers, UINT vk)
{
    if (wnd && !IsWindow(wnd))
        return FALSE_;
    TInputState& s = State();
    // Refuses a combination that is already registered, whatever its MOD_NOREPEAT, and an id
    // already used with the same window.
    for (const THotKey& h : s.HotKeys)
        if ((h.Vk == vk && (h.Mods & ~MOD_NOREPEAT) == (modifiers & ~MOD_NOREPEAT)) || (h.Wnd == wnd && h.Id == id))
            return FALSE_;
    // The back-end takes the combination from other programs first; one it
    // cannot take is refused, as a combination another program holds.
    if (!UserBackend()->GrabHotKey(modifiers & ~MOD_NOREPEAT, vk, true))
        return FALSE_;
    s.HotKeys.push_back(THotKey{wnd, id, modifiers, vk, GetCurrentThreadId()});
    return TRUE_;
}

BOOL UnregisterHotKey(HWND wnd, int id)
{
    auto& list = State().HotKeys;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->Wnd == wnd && it->Id == id) {
            // Copied out before erase, which invalidates the iterator.
            const UINT mods = it->Mods & ~MOD_NOREPEAT, vk = it->Vk;
            list.erase(it);
            UserBackend()->GrabHotKey(mods, vk, false);
            return TRUE_;
        }
    return FALSE_;
}

// Maps keys by the US layout. Zero means the key gives no character, and TranslateMessage then
// posts nothing.
char32_t VirtualKeyToChar(WORD vk, bool shift, bool ctrl, bool capsLock)
{
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives its control code: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (ctrl)
            return static_cast<char32_t>(vk - 'A' + 1);
        // Shift and Caps Lock cancel each other out, so both together give a lower-case letter.
        bool upper = shift != capsLock;
        return static_cast<char32_t>(upper ? vk : vk + 32);
    }
    if (ctrl)
        return vk == VK_OEM_4 ? 27 : vk == VK_RETURN ? 10 : vk == VK_BACK ? 127 : 0;
    if (vk >= '0' && vk <= '9')
        return shift ? static_cast<char32_t>(")!@#$%^&*("[vk - '0']) : vk;
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char32_t>('0' + vk - VK_NUMPAD0);
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE_;
    // Reads the retrieved key state, so the modifiers are those in force when this key message
    // left the queue, not those held now.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool alt = GetKeyState(VK_MENU) < 0;
    bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    // Ctrl counts only without Alt, so Ctrl+Alt with a letter gives the letter rather than a
    // control code.
    char32_t ch = VirtualKeyToChar(static_cast<WORD>(msg->wParam), shift, ctrl && !alt, caps);
    if (!ch)
        return FALSE_;
    PostMessage(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
    return TRUE_;
}
