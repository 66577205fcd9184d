/*
 * Keeps the tree of windows and answers the handle-based calls that create, destroy, relink,
 * search and query them. Public calls turn an HWND into a TWnd record through the handle map in
 * the shared user state, and that state's lock guards the map and the child lists. Creation links
 * a record, then runs it through a fixed series of messages; destruction sends its messages first
 * and then takes the record apart from the leaves up. Because a window procedure may destroy its
 * own window, code that goes on using a record after a message pins it with TWndRef and asks
 * Alive(). Positions are stored relative to the parent's client area and summed up the parent
 * chain when screen coordinates are needed.
 */
#include "platform/user/Window.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/Utf8Chars.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Backend.h"
#include "platform/user/Focus.h"
#include "platform/user/NonClient.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Painting.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/WindowClass.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowRegion.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

TUserState& User()
{
    // Never deleted, so the state can still be used by code that runs while static objects are
    // being destroyed.
    static TUserState* state = new TUserState;
    return *state;
}

HINSTANCE HInstance()
{
    // Only the address matters: it is a non-null value that stays the same for the whole run.
    static int module;
    return reinterpret_cast<HINSTANCE>(&module);
}

namespace {

// Writes the handle map without locking, so the caller must hold the user lock. The record gets no
// parent, and the coordinate and visibility walks use that to recognise the end of the chain.
TWnd* MakeRootWnd(const char* className)
{
    auto* w = new TWnd;
    TUserState& u = User();
    w->Handle = reinterpret_cast<HWND>(u.NextHandle);
    u.NextHandle += 4;
    w->Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->Proc = &DefWindowProc;
    w->Text = className;
    u.Handles[w->Handle] = w;
    return w;
}

} // namespace

TWnd* DesktopWnd()
{
    // Obtained before the lock is taken and before GdiScreenSize is read below, since the size of
    // the desktop is taken from the screen.
    static IWindowBackend* backend = UserBackend();  // sets the screen up first
    (void)backend;
    TUserState& u = User();
    std::lock_guard lock(u.Lock);
    // Both roots are built together under the lock, so whoever has called DesktopWnd can rely on
    // MessageRoot as well.
    if (!u.Desktop) {
        u.Desktop = MakeRootWnd("#32769");
        SIZE s = GdiScreenSize();
        u.Desktop->Rect = RECT{0, 0, s.cx, s.cy};
        u.Desktop->Client = u.Desktop->Rect;
        u.MessageRoot = MakeRootWnd("Message");
        u.MessageRoot->Style &= ~WS_VISIBLE;
    }
    return u.Desktop;
}

// Gives null for a null handle, an unknown one, or a record already marked Destroyed. The pointer
// is not pinned: a caller that sends messages before using it again needs a TWndRef.
TWnd* WndFromHandle(HWND wnd)
{
    if (!wnd)
        return nullptr;
    TUserState& u = User();
    std::lock_guard lock(u.Lock);
    auto it = u.Handles.find(wnd);
    return it == u.Handles.end() || it->second->Destroyed ? nullptr : it->second;
}

// Climbs until the parent is one of the two roots. A root, having no parent, is returned as it is,
// and null gives null.
TWnd* TopLevelOf(TWnd* w)
{
    TWnd* desktop = DesktopWnd();
    while (w && w->Parent && w->Parent != desktop && w->Parent != User().MessageRoot)
        w = w->Parent;
    return w;
}

// A top-level window counts as topmost through its own style bit or that of an owner at whatever
// distance, so a plain dialog owned by a topmost window belongs to the band too.
bool InTopmostBand(const TWnd* w)
{
    if (w->ExStyle & WS_EX_TOPMOST)
        return true;
    if (!IsTopLevel(w))
        return false;
    for (const TWnd* o = w->Owner; o; o = o->Owner)
        if (o->ExStyle & WS_EX_TOPMOST)
            return true;
    return false;
}

// Moves the band to the front without changing the order inside either group, and returns the
// first place after it. With T1 and T2 topmost, the list a, T1, b, T2 becomes T1, T2, a, b and the
// result points at a.
std::vector<TWnd*>::iterator GatherTopmostBand(std::vector<TWnd*>& list)
{
    return std::stable_partition(list.begin(), list.end(), [](const TWnd* s) { return InTopmostBand(s); });
}

// Each window on the way up must be visible, and the walk must end at the desktop. Windows below
// the message root fail, and so does a detached one, because its walk ends at null.
bool IsReallyVisible(const TWnd* w)
{
    const TWnd* desktop = DesktopWnd();
    for (; w && w != desktop; w = w->Parent) {
        if (!w->Visible() || w == User().MessageRoot)
            return false;
    }
    return w == desktop;
}

// Rect is relative to the parent's client area, and Client is relative to the window's own corner.
// For a child at (10,10) in a top-level window at (100,50) whose client area starts at (4,23), the
// result is (114,83). The loop stops before the root, which adds no offset.
POINT WindowScreenOrigin(const TWnd* w)
{
    POINT p{w->Rect.left, w->Rect.top};
    for (const TWnd* a = w->Parent; a && a->Parent; a = a->Parent) {
        p.x += a->Rect.left + a->Client.left;
        p.y += a->Rect.top + a->Client.top;
    }
    return p;
}

POINT ClientScreenOrigin(const TWnd* w)
{
    if (!w->Parent)
        return POINT{0, 0};
    POINT p = WindowScreenOrigin(w);
    return POINT{p.x + w->Client.left, p.y + w->Client.top};
}

// Distance from the corner of the top-level window to the corner of w, so the place of the
// top-level window on the screen is left out. The child at (10,10) under a client offset of (4,23)
// gives (14,33); a top-level window gives (0,0). w must not be null.
POINT SurfaceOrigin(const TWnd* w)
{
    POINT p{0, 0};
    for (const TWnd* a = w; a->Parent && a->Parent->Parent; a = a->Parent) {
        const TWnd* parent = a->Parent;
        p.x += a->Rect.left + parent->Client.left;
        p.y += a->Rect.top + parent->Client.top;
    }
    return p;
}

RECT WindowScreenRect(const TWnd* w)
{
    POINT p = WindowScreenOrigin(w);
    return RECT{p.x, p.y, p.x + (w->Rect.right - w->Rect.left), p.y + (w->Rect.bottom - w->Rect.top)};
}

// Negative extents are cut to zero, so callers can rely on right and bottom not being below the
// origin.
RECT ClientSize(const TWnd* w)
{
    return RECT{0, 0, std::max<LONG>(0, w->Client.right - w->Client.left),
                std::max<LONG>(0, w->Client.bottom - w->Client.top)};
}

// Pins the record, not the window: it can still be destroyed meanwhile, but its memory stays
// readable. A null pointer is allowed.
TWndRef::TWndRef(TWnd* w) : FWnd(w)
{
    if (FWnd)
        ++FWnd->InUse;
}

TWndRef::~TWndRef()
{
    if (FWnd) {
        // The count must drop before the release call, which frees only a record with no users
        // left.
        --FWnd->InUse;
        ReleaseWndRecord(FWnd);
    }
}

// Called both when destruction ends and when a pin is dropped; whichever comes last finds both
// conditions met and frees the record. The caller must not touch w afterwards unless it holds a
// pin.
void ReleaseWndRecord(TWnd* w)
{
    if (w->Destroyed && w->InUse == 0)
        delete w;
}

// Calls the procedure directly on the calling thread, without a queue. A missing, destroyed or
// procedureless window answers 0, which CreateWindowEx reads as a refusal of WM_NCCREATE but as
// success for WM_CREATE.
LRESULT CallWndProc(TWnd* w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!w || w->Destroyed || !w->Proc)
        return 0;
    // The procedure may destroy w; the pin keeps the record valid until the call has returned.
    TWndRef ref(w);
    return CallWindowProc(w->Proc, w->Handle, msg, wParam, lParam);
}

namespace {

TWndClassRec* FindClass(const char* name)
{
    TUserState& u = User();
    std::lock_guard lock(u.Lock);
    auto atom = reinterpret_cast<std::uintptr_t>(name);
    for (auto& c : u.Classes) {
        // A name value below 0x10000 is a class atom and not a pointer, so it must not be read as
        // a string. Real names compare without regard to case.
        if (atom < 0x10000) {
            if (c->Atom == atom)
                return c.get();
        } else if (strcasecmp(c->Name.c_str(), name) == 0) {
            return c.get();
        }
    }
    return nullptr;
}

// The front of the list is the top of the stacking order. With atBottom the window simply goes
// last; otherwise it goes to the top of its own group, topmost or ordinary.
void LinkChild(TWnd* parent, TWnd* w, bool atBottom)
{
    std::lock_guard lock(User().Lock);
    auto& list = parent->Children;
    if (atBottom) {
        list.push_back(w);
        return;
    }
    // Topmost windows, and the windows they own, stay in front of the others.
    auto bandEnd = GatherTopmostBand(list);
    // A topmost window goes before the whole band, another one right behind it. In T1, T2, a, b an
    // ordinary newcomer lands between T2 and a.
    list.insert(InTopmostBand(w) ? list.begin() : bandEnd, w);
}

// Finds the list through w->Parent, so it must run before that pointer is changed or cleared. The
// pointer itself is left alone.
void UnlinkChild(TWnd* w)
{
    std::lock_guard lock(User().Lock);
    if (w->Parent) {
        auto& list = w->Parent->Children;
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
    }
}

void NotifyParents(TWnd* w, UINT event)
{
    if (!w->IsChild() || (w->ExStyle & WS_EX_NOPARENTNOTIFY))
        return;
    HWND self = w->Handle;
    // The low word carries the event and the high word the child's id, cut to 16 bits.
    WPARAM wp = MAKEWPARAM(static_cast<WORD>(event), static_cast<WORD>(w->Id));
    for (TWnd* p = w->Parent; p && p != DesktopWnd() && p != User().MessageRoot; p = p->Parent) {
        CallWndProc(p, WM_PARENTNOTIFY, wp, reinterpret_cast<LPARAM>(self));
        // The ancestor just told is the last one if it is not a child itself or has opted out, so
        // a top-level parent still gets the message but nothing above it does.
        if (!p->IsChild() || (p->ExStyle & WS_EX_NOPARENTNOTIFY))
            break;
    }
}

// Takes the records apart without sending WM_DESTROY or WM_NCDESTROY; SendDestroyMessages must
// have run before. Steps that need the window's place in the tree come before it is unlinked.
void FinishDestroy(TWnd* w)
{
    // Children first, then the window itself.
    std::vector<TWnd*> kids = w->Children;
    // Walks a copy, because each child removes itself from w->Children while it is being finished.
    for (TWnd* c : kids)
        FinishDestroy(c);
    PurgeWindowFromQueue(w);
    if (IsTopLevel(w) && UserBackend())
        UserBackend()->WindowDestroyed(w->Handle);
    FreeSurface(w);
    {
        std::lock_guard lock(User().Lock);  // read by composition on other threads
        ReleaseWindowRegion(w->RgnHandle);
        w->RgnHandle = nullptr;
        w->Rgn.reset();
    }
    // Gives back the paint request this window still counted for, so the queue's total does not
    // include a window that is gone. Clearing the flag keeps it from being subtracted twice.
    if (w->CountedForPaint && w->Queue) {
        w->CountedForPaint = false;
        --w->Queue->PaintCount;
    }
    {
        TUserState& u = User();
        std::lock_guard lock(u.Lock);
        // UnlinkChild takes the same lock again on this thread, so the lock has to allow nested
        // use. It also needs the parent pointer that is cleared further down.
        UnlinkChild(w);
        u.Handles.erase(w->Handle);
        if (u.Foreground == w->Handle)
            u.Foreground = nullptr;
        if (w->Class)
            --w->Class->Windows;
        // From here WndFromHandle and CallWndProc treat the window as gone, even if a pin keeps
        // the record in memory.
        w->Destroyed = true;
        w->Parent = nullptr;
        w->Children.clear();
    }
    ReleaseWndRecord(w);
}

// A parent hears WM_DESTROY before its children and WM_NCDESTROY after them. For P with child C
// the order is P destroy, C destroy, C ncdestroy, P ncdestroy.
void SendDestroyMessages(TWnd* w)
{
    TWndRef ref(w);
    CallWndProc(w, WM_DESTROY, 0, 0);
    // Listed only after WM_DESTROY, since that handler may have removed children. Handles are kept
    // and looked up again because one child's handlers may destroy a sibling.
    std::vector<HWND> kids;
    for (TWnd* c : w->Children)
        kids.push_back(c->Handle);
    for (HWND k : kids)
        if (TWnd* c = WndFromHandle(k); c && !c->Destroying) {
            // Set before the messages go out, so a DestroyWindow call on this child from a handler
            // returns at once and does not start a second teardown.
            c->Destroying = true;
            SendDestroyMessages(c);
        }
    CallWndProc(w, WM_NCDESTROY, 0, 0);
}

} // namespace

// Order matters: the record is linked and pinned, then WM_GETMINMAXINFO (framed windows only),
// WM_NCCREATE, WM_CREATE, the parents' notice, WM_SIZE and WM_MOVE follow, and showing comes last.
// After each step that runs handlers the window may be gone, and the result is then null.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parentWnd, HMENU menu, HINSTANCE instance, void* param)
{
    if (!className)
        return nullptr;
    TWndClassRec* cls = FindClass(className);
    if (!cls) {
        // The native control classes register on first use.
        InitCommonControls();
        cls = FindClass(className);
    }
    if (!cls)
        return nullptr;
    TWnd* desktop = DesktopWnd();
    TWnd* parent = desktop;
    TWnd* owner = nullptr;
    // Message-only windows hang below their own root, so they count neither as top-level nor as
    // visible.
    if (parentWnd == HWND_MESSAGE) {
        parent = User().MessageRoot;
    } else if (style & WS_CHILD) {
        parent = WndFromHandle(parentWnd);
        if (!parent)
            return nullptr;
    } else if (parentWnd) {
        // For a window without WS_CHILD the parent argument names an owner. It is raised to its
        // top-level window, so passing a button makes the button's dialog the owner.
        owner = WndFromHandle(parentWnd);
        if (!owner)
            return nullptr;
        owner = TopLevelOf(owner);
    }
    bool topLevel = parent == desktop;
    if (topLevel && !(style & WS_POPUP) && !(style & WS_CHILD))
        style |= WS_CLIPSIBLINGS | WS_CAPTION;  // overlapped windows always have a caption
    // A default x also replaces y, whatever y holds; the width below treats the height in the same
    // way.
    if (x == CW_USEDEFAULT) {
        x = topLevel ? 26 : 0;
        y = topLevel ? 26 : 0;
    }
    if (width == CW_USEDEFAULT) {
        width = topLevel ? 640 : 0;
        height = topLevel ? 480 : 0;
    }
    // Places and sizes stay within the platform's 16-bit coordinates.
    x = std::clamp(x, -32768, 32767);
    y = std::clamp(y, -32768, 32767);
    width = std::clamp(width, 0, 32767);
    height = std::clamp(height, 0, 32767);

    auto* w = new TWnd;
    w->Class = cls;
    // Created hidden even when WS_VISIBLE was asked for. ShowWindow sets things visible at the
    // end, once the creation messages have been handled; the CREATESTRUCT still carries the
    // requested style.
    w->Style = style & ~WS_VISIBLE;
    w->ExStyle = exStyle;
    w->Proc = cls->Proc;
    w->Instance = instance;
    w->Text = windowName ? windowName : "";
    // Zero-filled extra bytes for GetWindowLong and SetWindowLong; a negative class value counts
    // as none.
    w->Extra.assign(static_cast<std::size_t>(std::max(0, cls->WndExtra)), 0);
    w->Parent = parent;
    w->Owner = owner;
    w->Rect = RECT{x, y, x + width, y + height};
    w->Client = RECT{0, 0, width, height};
    w->NormalRect = w->Rect;
    w->ThreadId = GetCurrentThreadId();
    w->Queue = CurrentQueuePtr();
    // The menu argument has two meanings: for a child it is the control id, otherwise a menu
    // handle.
    if (style & WS_CHILD)
        w->Id = reinterpret_cast<LONG_PTR>(menu);
    else
        w->Menu = menu;
    {
        TUserState& u = User();
        std::lock_guard lock(u.Lock);
        w->Handle = reinterpret_cast<HWND>(u.NextHandle);
        u.NextHandle += 4;
        u.Handles[w->Handle] = w;
        ++cls->Windows;
    }
    // Top-level windows start at the front of their group, others behind their existing siblings.
    LinkChild(parent, w, !topLevel);
    HWND h = w->Handle;
    // Taken before the first message is sent, so the Alive() checks below never read freed memory.
    TWndRef ref(w);

    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentWnd;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!(style & WS_CHILD) && (style & (WS_THICKFRAME | WS_CAPTION))) {
        MINMAXINFO mmi = DefaultMinMaxInfo(h);
        CallWndProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!ref.Alive())
            return nullptr;
        // The upper limit is raised to at least the lower one, because std::clamp requires ordered
        // bounds. With a minimum of 120 and a maximum of 100, the width becomes 120.
        int cx = std::clamp<int>(width, mmi.ptMinTrackSize.x, std::max(mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x));
        int cy = std::clamp<int>(height, mmi.ptMinTrackSize.y, std::max(mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y));
        w->Rect.right = w->Rect.left + cx;
        w->Rect.bottom = w->Rect.top + cy;
        // WM_NCCREATE and WM_CREATE should see the corrected size, not the requested one.
        cs.cx = cx;
        cs.cy = cy;
    }
    // Zero means the window refuses to exist. It is already linked and has a handle, so it needs
    // the full DestroyWindow unless the handler has destroyed it itself.
    if (!CallWndProc(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        if (ref.Alive())
            DestroyWindow(h);
        return nullptr;
    }
    if (!ref.Alive())
        return nullptr;
    RecalcClientRect(w, nullptr);
    if (topLevel) {
        // Surface and backend window are set up before WM_CREATE, so its handler already finds
        // them.
        EnsureSurface(w);
        if (UserBackend())
            UserBackend()->WindowCreated(h);
    }
    // Only -1 cancels the creation here; zero, the usual answer, goes on.
    if (CallWndProc(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (ref.Alive())
            DestroyWindow(h);
        return nullptr;
    }
    if (!ref.Alive())
        return nullptr;
    NotifyParents(w, WM_CREATE);
    if (!ref.Alive())
        return nullptr;
    if (!w->SizeMoveSent) {
        // Set before sending, so code reached from the WM_SIZE handler already sees the pair as
        // sent.
        w->SizeMoveSent = true;
        RECT c = ClientSize(w);
        CallWndProc(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<WORD>(c.right), static_cast<WORD>(c.bottom)));
        if (!ref.Alive())
            return nullptr;
        // The client corner measured in the parent's client coordinates; for a top-level window
        // that is the screen position.
        POINT o{w->Rect.left + w->Client.left, w->Rect.top + w->Client.top};
        CallWndProc(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(o.x), static_cast<WORD>(o.y)));
        if (!ref.Alive())
            return nullptr;
    }
    // Tested on the local style, as the record's own bit was removed above. Children and
    // WS_EX_NOACTIVATE windows are shown without being activated.
    if (style & WS_VISIBLE) {
        if (style & WS_MAXIMIZE)
            ShowWindow(h, SW_SHOWMAXIMIZED);
        else if (style & WS_MINIMIZE)
            ShowWindow(h, SW_SHOWMINIMIZED);
        else
            ShowWindow(h, (style & WS_CHILD) || (exStyle & WS_EX_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    }
    return ref.Alive() ? h : nullptr;
}

// Works only on the thread that created the window, and refuses both roots. Owned windows go
// first, then the window is hidden, the destroy messages are sent while the tree is still whole,
// and the records are released last.
BOOL DestroyWindow(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || w == DesktopWnd() || w == User().MessageRoot)
        return FALSE_;
    if (w->ThreadId != GetCurrentThreadId())
        return FALSE_;
    // A nested call from a handler during teardown counts as success, which ends the recursion.
    if (w->Destroying)
        return TRUE_;
    TWndRef ref(w);
    w->Destroying = true;
    NotifyParents(w, WM_DESTROY);

    // Owned windows go first.
    std::vector<HWND> owned;
    {
        // Handles are collected under the lock and destroyed after it is released, since
        // DestroyWindow runs window procedures and changes the list being read.
        std::lock_guard lock(User().Lock);
        for (TWnd* t : DesktopWnd()->Children)
            if (t->Owner == w)
                owned.push_back(t->Handle);
    }
    for (HWND o : owned)
        DestroyWindow(o);

    if (w->Visible()) {
        if (IsTopLevel(w))
            SetWindowPos(wnd, nullptr, 0, 0, 0, 0,
                         SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        else {
            // Cleared before the area is invalidated, so the parent repaints with the child
            // already counted as hidden.
            w->Style &= ~WS_VISIBLE;
            InvalidateParentArea(w);
        }
    }
    WindowGoingAway(w);
    SendDestroyMessages(w);
    FinishDestroy(w);
    return TRUE_;
}

BOOL IsWindow(HWND wnd)
{
    return WndFromHandle(wnd) ? TRUE_ : FALSE_;
}

// True only if the ancestors are visible as well; a child with WS_VISIBLE inside a hidden dialog
// gives false.
BOOL IsWindowVisible(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w && IsReallyVisible(w) ? TRUE_ : FALSE_;
}

BOOL IsWindowEnabled(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w && !(w->Style & WS_DISABLED) ? TRUE_ : FALSE_;
}

// Returns whether the window was disabled before, not whether the call succeeded. A call from
// another thread is run again on the window's own thread, because focus, capture and messages are
// handled here.
BOOL EnableWindow(HWND wnd, BOOL enable)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    if (w->ThreadId != GetCurrentThreadId())
        return static_cast<BOOL>(RunInWindowThread(w, [=] { return static_cast<LRESULT>(EnableWindow(wnd, enable)); }));
    bool wasDisabled = (w->Style & WS_DISABLED) != 0;
    // Nothing to do if the state already fits: a disabled window with enable 0 compares true with
    // true. No WM_ENABLE is sent then.
    if (wasDisabled == !enable)
        return wasDisabled ? TRUE_ : FALSE_;
    TWndRef ref(w);
    if (!enable) {
        {
            std::lock_guard lock(User().Lock);  // read by composition on other threads
            w->Style |= WS_DISABLED;
        }
        HWND focus = GetFocus();
        // A disabled window must not keep the keyboard, and neither may a child inside it.
        if (focus && (focus == wnd || IsChild(wnd, focus)))
            SetFocus(nullptr);
        HWND capture = GetCapture();
        if (capture && (capture == wnd || IsChild(wnd, capture))) {
            SendMessage(capture, WM_CANCELMODE, 0, 0);
            // The WM_CANCELMODE handler may have let go of the capture or passed it on; it is
            // released only if the same window still holds it.
            if (GetCapture() == capture)
                ReleaseCapture();
        }
    } else {
        std::lock_guard lock(User().Lock);  // read by composition on other threads
        w->Style &= ~WS_DISABLED;
    }
    if (ref.Alive())
        CallWndProc(w, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled ? TRUE_ : FALSE_;
}

// Follows parents only through windows that are children themselves, so an owned popup is not a
// child of its owner. A window is not its own child either.
BOOL IsChild(HWND parent, HWND wnd)
{
    TWnd* p = WndFromHandle(parent);
    TWnd* w = WndFromHandle(wnd);
    if (!p || !w)
        return FALSE_;
    for (TWnd* a = w; a->IsChild() && a->Parent; a = a->Parent)
        if (a->Parent == p)
            return TRUE_;
    return FALSE_;
}

BOOL IsIconic(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w && (w->Style & WS_MINIMIZE) ? TRUE_ : FALSE_;
}

BOOL IsZoomed(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w && (w->Style & WS_MAXIMIZE) ? TRUE_ : FALSE_;
}

HWND GetDesktopWindow()
{
    return DesktopWnd()->Handle;
}

// A child gives its parent, but null if that is one of the roots. A popup gives its owner, while
// an overlapped window gives null even if it has one.
HWND GetParent(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return nullptr;
    if (w->IsChild())
        return w->Parent && w->Parent != DesktopWnd() && w->Parent != User().MessageRoot ? w->Parent->Handle : nullptr;
    if ((w->Style & WS_POPUP) && w->Owner)
        return w->Owner->Handle;
    return nullptr;
}

// Returns the former parent's handle, also when nothing changes, and null on refusal. A null
// newParent means the desktop. The style bits are not touched, so WS_CHILD stays as the caller
// left it.
HWND SetParent(HWND child, HWND newParent)
{
    TWnd* w = WndFromHandle(child);
    if (!w || w == DesktopWnd())
        return nullptr;
    TWnd* p = newParent ? WndFromHandle(newParent) : DesktopWnd();
    if (!p)
        return nullptr;
    for (TWnd* a = p; a; a = a->Parent)
        if (a == w)
            return nullptr;  // a window cannot become its own descendant
    TWnd* old = w->Parent;
    HWND oldHandle = old == DesktopWnd() ? GetDesktopWindow() : (old ? old->Handle : nullptr);
    if (old == p)
        return oldHandle;
    // The old area is invalidated while w is still linked there, since its position is worked out
    // from the old parent.
    bool visible = w->Visible();
    if (visible)
        InvalidateParentArea(w);
    // Must be read before the parent changes; comparing it with the new state shows whether a
    // surface and a backend window have to be added or dropped.
    bool wasTop = IsTopLevel(w);
    UnlinkChild(w);
    w->Parent = p;
    LinkChild(p, w, false);
    if (wasTop && !IsTopLevel(w)) {
        if (UserBackend())
            UserBackend()->WindowDestroyed(w->Handle);
        FreeSurface(w);
    } else if (!wasTop && IsTopLevel(w)) {
        EnsureSurface(w);
        if (UserBackend())
            UserBackend()->WindowCreated(w->Handle);
    }
    if (visible)
        RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    if (old && old != DesktopWnd())
        RefreshOpenDCs(TopLevelOf(old));
    RefreshOpenDCs(TopLevelOf(w));
    return oldHandle;
}

// GA_PARENT gives the desktop for a top-level window, where GetParent gives null. GA_ROOTOWNER
// goes to the root first and then along the owners to the last one.
HWND GetAncestor(HWND wnd, UINT flags)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || w == DesktopWnd())
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return w->Parent ? w->Parent->Handle : nullptr;
    case GA_ROOT:
        return TopLevelOf(w)->Handle;
    case GA_ROOTOWNER: {
        TWnd* r = TopLevelOf(w);
        while (r->Owner)
            r = r->Owner;
        return r->Handle;
    }
    default:
        return nullptr;
    }
}

HWND GetWindow(HWND wnd, UINT cmd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return nullptr;
    std::lock_guard lock(User().Lock);
    switch (cmd) {
    case GW_CHILD:
        return w->Children.empty() ? nullptr : w->Children.front()->Handle;
    case GW_OWNER:
        return w->Owner ? w->Owner->Handle : nullptr;
    case GW_HWNDFIRST:
    case GW_HWNDLAST:
    case GW_HWNDNEXT:
    case GW_HWNDPREV: {
        if (!w->Parent)
            return nullptr;
        // The list holds at least w itself while w is linked, so the first and last entries exist.
        auto& list = w->Parent->Children;
        if (cmd == GW_HWNDFIRST)
            return list.front()->Handle;
        if (cmd == GW_HWNDLAST)
            return list.back()->Handle;
        auto it = std::find(list.begin(), list.end(), w);
        if (it == list.end())
            return nullptr;
        // No wrapping: the step past the last window, or before the first one below, gives null.
        if (cmd == GW_HWNDNEXT)
            return ++it == list.end() ? nullptr : (*it)->Handle;
        return it == list.begin() ? nullptr : (*--it)->Handle;
    }
    // Picks the frontmost visible and enabled window owned directly by w; windows owned at second
    // hand are not considered.
    case GW_ENABLEDPOPUP:
        for (TWnd* t : DesktopWnd()->Children)
            if (t->Owner == w && t->Visible() && !(t->Style & WS_DISABLED))
                return t->Handle;
        return nullptr;
    default:
        return nullptr;
    }
}

HWND GetTopWindow(HWND wnd)
{
    return GetWindow(wnd ? wnd : GetDesktopWindow(), GW_CHILD);
}

HWND GetNextWindow(HWND wnd, UINT cmd)
{
    return GetWindow(wnd, cmd);
}

namespace {

// Copies handles under the lock so that the callers' callbacks can run without it and may create
// or destroy windows. With deep, a window comes right before its own descendants.
std::vector<HWND> Snapshot(const TWnd* parent, bool deep)
{
    std::vector<HWND> out;
    std::lock_guard lock(User().Lock);
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    auto walk = [&](auto&& self, const TWnd* p) -> void {
        for (const TWnd* c : p->Children) {
            out.push_back(c->Handle);
            if (deep)
                self(self, c);
        }
    };
    walk(walk, parent);
    return out;
}

} // namespace

// Each handle is checked again just before its callback, as an earlier callback may have destroyed
// it. Stopping early still returns TRUE_; FALSE_ means a bad parent or no callback.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param)
{
    TWnd* p = parent ? WndFromHandle(parent) : DesktopWnd();
    if (!p || !proc)
        return FALSE_;
    for (HWND h : Snapshot(p, true))
        if (IsWindow(h) && !proc(h, param))
            break;
    return TRUE_;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE_;
    for (HWND h : Snapshot(DesktopWnd(), false))
        if (IsWindow(h) && !proc(h, param))
            break;
    return TRUE_;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param)
{
    if (!proc)
        return FALSE_;
    for (HWND h : Snapshot(DesktopWnd(), false)) {
        TWnd* w = WndFromHandle(h);
        if (w && w->ThreadId == threadId && !proc(h, param))
            break;
    }
    return TRUE_;
}

// Looks at top-level windows from front to back and returns the first match. A null argument
// matches anything; the class ignores case, the title must be equal.
HWND FindWindow(const char* className, const char* windowName)
{
    for (HWND h : Snapshot(DesktopWnd(), false)) {
        TWnd* w = WndFromHandle(h);
        if (!w)
            continue;
        if (className && strcasecmp(w->Class->Name.c_str(), className) != 0)
            continue;
        if (windowName && w->Text != windowName)
            continue;
        return h;
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND wnd, DWORD* processId)
{
    TWnd* w = WndFromHandle(wnd);
    // Windows are all reported as belonging to process 1; an unknown handle gives 0 for both
    // values.
    if (processId)
        *processId = w ? 1 : 0;
    return w ? w->ThreadId : 0;
}

int GetDlgCtrlID(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    return w && w->IsChild() ? static_cast<int>(w->Id) : 0;
}

// Searches direct children only, and the frontmost wins if an id occurs twice.
HWND GetDlgItem(HWND dialog, int id)
{
    TWnd* d = WndFromHandle(dialog);
    if (!d)
        return nullptr;
    std::lock_guard lock(User().Lock);
    for (TWnd* c : d->Children)
        if (c->Id == id)
            return c->Handle;
    return nullptr;
}

namespace {

// The whole value must fit: with 12 extra bytes and a size of 8, index 4 is accepted and index 5
// is not. Negative indexes are refused before the cast, which would turn them into huge numbers.
// Slots may be unaligned, so callers copy with memcpy.
bool ExtraSlot(TWnd* w, int index, std::size_t size, BYTE** slot)
{
    if (index < 0 || static_cast<std::size_t>(index) + size > w->Extra.size())
        return false;
    *slot = w->Extra.data() + index;
    return true;
}

// The WM_STYLECHANGING handler gets a pointer to ss and may alter styleNew, so the code after it
// uses ss.styleNew and not value.
void ChangeStyle(TWnd* w, int index, DWORD value)
{
    STYLESTRUCT ss;
    ss.styleOld = index == GWL_STYLE ? w->Style : w->ExStyle;
    ss.styleNew = value;
    TWndRef ref(w);
    CallWndProc(w, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
    if (!ref.Alive())
        return;
    if (index == GWL_STYLE) {
        std::lock_guard lock(User().Lock);  // read by composition on other threads
        w->Style = ss.styleNew;
    } else {
        DWORD old = w->ExStyle;
        {
            std::lock_guard lock(User().Lock);  // read by composition on other threads
            w->ExStyle = ss.styleNew;
            // Leaving layered mode forgets both the attributes and the picture, so setting the bit
            // again later starts afresh.
            if ((old & WS_EX_LAYERED) && !(ss.styleNew & WS_EX_LAYERED)) {
                w->LayeredAttrs = false;
                w->LayeredPicture = false;
            }
        }
        if ((old & WS_EX_LAYERED) && !(ss.styleNew & WS_EX_LAYERED)) {
            if (IsTopLevel(w) && IsReallyVisible(w))
                RedrawWindow(w->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
        // The exclusive or picks out the bits that flipped. A topmost change alters the stacking;
        // the backend is told directly only if the layered bit changed without it.
        if (((old ^ ss.styleNew) & WS_EX_TOPMOST) && IsTopLevel(w))
            FollowStandingChange(w);
        else if (((old ^ ss.styleNew) & WS_EX_LAYERED) && IsTopLevel(w) && UserBackend())
            UserBackend()->WindowChanged(w->Handle, WindowScreenRect(w));
    }
    CallWndProc(w, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
}

} // namespace

LONG_PTR GetWindowLongPtr(HWND wnd, int index)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
    case GWL_HWNDPARENT:
        if (w->IsChild())
            return w->Parent ? reinterpret_cast<LONG_PTR>(w->Parent->Handle) : 0;
        return w->Owner ? reinterpret_cast<LONG_PTR>(w->Owner->Handle) : 0;
    case GWL_ID: return w->Id;
    // Passing through LONG extends the sign, so a style with the top bit set, such as WS_POPUP,
    // comes back negative.
    case GWL_STYLE: return static_cast<LONG>(w->Style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->ExStyle);
    case GWL_USERDATA: return w->UserData;
    default: {
        BYTE* slot;
        if (!ExtraSlot(w, index, sizeof(LONG_PTR), &slot))
            return 0;
        LONG_PTR v;
        std::memcpy(&v, slot, sizeof v);
        return v;
    }
    }
}

LONG_PTR SetWindowLongPtr(HWND wnd, int index, LONG_PTR value)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    // Read before the change, so the caller gets the former value even if handlers alter it again.
    // For a refused change the result is 0 or this unchanged value, depending on the index.
    LONG_PTR old = GetWindowLongPtr(wnd, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is ignored, and the present one stays.
        if (value)
            w->Proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWL_HINSTANCE: w->Instance = reinterpret_cast<HINSTANCE>(value); return old;
    case GWL_HWNDPARENT:
        if (!w->IsChild()) {
            TWnd* o = value ? WndFromHandle(reinterpret_cast<HWND>(value)) : nullptr;
            // An owner that is no window is refused: w keeps its owner.
            if (value && !o)
                return 0;
            TWnd* top = o ? TopLevelOf(o) : nullptr;
            // No circle: w itself, or a window owned by w near or far,
            // cannot own it. Refused, w keeps its owner.
            for (TWnd* t = top; t; t = t->Owner)
                if (t == w)
                    return 0;
            // The owner chain decides whether a window belongs to the topmost band, so a new owner
            // can change its place in the stacking.
            if (w->Owner != top) {
                w->Owner = top;
                FollowStandingChange(w);
            }
        }
        return old;
    case GWL_ID: w->Id = value; return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
        ChangeStyle(w, index, static_cast<DWORD>(value));
        return old;
    case GWL_USERDATA: w->UserData = value; return old;
    default: {
        BYTE* slot;
        if (!ExtraSlot(w, index, sizeof(LONG_PTR), &slot))
            return 0;
        std::memcpy(slot, &value, sizeof value);
        return old;
    }
    }
}

// Indexes from 0 up address a LONG in the extra bytes, which may fit where the wider LONG_PTR
// would not. Negative indexes share the code of GetWindowLongPtr, with the result cut to a LONG.
LONG GetWindowLong(HWND wnd, int index)
{
    if (index >= 0) {
        TWnd* w = WndFromHandle(wnd);
        BYTE* slot;
        if (!w || !ExtraSlot(w, index, sizeof(LONG), &slot))
            return 0;
        LONG v;
        std::memcpy(&v, slot, sizeof v);
        return v;
    }
    return static_cast<LONG>(GetWindowLongPtr(wnd, index));
}

LONG SetWindowLong(HWND wnd, int index, LONG value)
{
    if (index >= 0) {
        TWnd* w = WndFromHandle(wnd);
        BYTE* slot;
        if (!w || !ExtraSlot(w, index, sizeof(LONG), &slot))
            return 0;
        LONG old;
        std::memcpy(&old, slot, sizeof old);
        std::memcpy(slot, &value, sizeof value);
        return old;
    }
    // Goes through DWORD first so that a set top bit is not spread into the upper half of the
    // wider value.
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        return static_cast<LONG>(SetWindowLongPtr(wnd, index, static_cast<LONG_PTR>(static_cast<DWORD>(value))));
    return static_cast<LONG>(SetWindowLongPtr(wnd, index, value));
}

int GetWindowText(HWND wnd, char* buffer, int maxCount)
{
    if (!buffer || maxCount <= 0)
        return 0;
    // Ends the buffer first, so an unknown window leaves an empty string behind.
    buffer[0] = 0;
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    // From another thread the stored text is copied without sending a message, so a procedure that
    // makes up its own WM_GETTEXT answer is not asked. One byte is kept for the terminator:
    // maxCount 5 leaves 4 for text.
    if (w->ThreadId != GetCurrentThreadId()) {
        std::string t = w->Text;
        const std::size_t n = Utf8CutLength(t, static_cast<std::size_t>(maxCount - 1));
        std::memcpy(buffer, t.data(), n);
        buffer[n] = 0;
        return static_cast<int>(n);
    }
    return static_cast<int>(CallWndProc(w, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return 0;
    if (w->ThreadId != GetCurrentThreadId())
        return static_cast<int>(w->Text.size());
    return static_cast<int>(CallWndProc(w, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND wnd, const char* text)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    // A null text is sent as an empty string, so handlers of WM_SETTEXT need not expect null from
    // here.
    return SendMessage(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE_ : FALSE_;
}

std::string GetWindowTextString(HWND wnd)
{
    int n = GetWindowTextLength(wnd);
    if (n <= 0)
        return {};
    // One byte more than the length, for the terminator; the string is then cut to what was really
    // copied, which may be shorter.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    int got = GetWindowText(wnd, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(std::max(0, got)));
    return s;
}

BOOL GetWindowRect(HWND wnd, RECT* rect)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !rect)
        return FALSE_;
    *rect = w->Parent ? WindowScreenRect(w) : w->Rect;
    return TRUE_;
}

BOOL GetClientRect(HWND wnd, RECT* rect)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !rect)
        return FALSE_;
    *rect = ClientSize(w);
    return TRUE_;
}

BOOL ClientToScreen(HWND wnd, POINT* point)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !point)
        return FALSE_;
    POINT o = ClientScreenOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE_;
}

BOOL ScreenToClient(HWND wnd, POINT* point)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !point)
        return FALSE_;
    POINT o = ClientScreenOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE_;
}

// A null window stands for the screen, with origin (0,0). From a client corner at (114,83) to one
// at (100,50), points move by (14,33). The offset is returned packed in two 16-bit halves, so 0
// can mean either no shift or an unknown window.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    if (from) {
        TWnd* w = WndFromHandle(from);
        if (!w)
            return 0;
        a = ClientScreenOrigin(w);
    }
    if (to) {
        TWnd* w = WndFromHandle(to);
        if (!w)
            return 0;
        b = ClientScreenOrigin(w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

namespace {

// Makes one key form for both kinds of name: an atom value 12 becomes "#12", the same key as the
// string "#12", and real names are lowered so that case does not matter.
std::string PropKey(const char* name)
{
    auto v = reinterpret_cast<std::uintptr_t>(name);
    if (v < 0x10000)
        return "#" + std::to_string(v);
    std::string k(name);
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of UTF-8 text can have.
    for (char& c : k)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

} // namespace

// An existing entry is overwritten in place, so a key occurs once at most and the lookups can stop
// at the first hit. The former handle is dropped without being released.
BOOL SetProp(HWND wnd, const char* name, HANDLE data)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !name)
        return FALSE_;
    std::string key = PropKey(name);
    for (auto& p : w->Props)
        if (p.first == key) {
            p.second = data;
            return TRUE_;
        }
    w->Props.emplace_back(std::move(key), data);
    return TRUE_;
}

// Null means no such property, but also one that was stored with a null handle.
HANDLE GetProp(HWND wnd, const char* name)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !name)
        return nullptr;
    std::string key = PropKey(name);
    for (auto& p : w->Props)
        if (p.first == key)
            return p.second;
    return nullptr;
}

// Only the entry is removed; the handle goes back to the caller, who has to release it if it needs
// that.
HANDLE RemoveProp(HWND wnd, const char* name)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !name)
        return nullptr;
    std::string key = PropKey(name);
    for (auto it = w->Props.begin(); it != w->Props.end(); ++it)
        if (it->first == key) {
            HANDLE h = it->second;
            w->Props.erase(it);
            return h;
        }
    return nullptr;
}
