// SetWindowPos, ShowWindow and placement.
#include "platform/gdi/SysColors.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Backend.h"
#include "platform/user/Desktop.h"
#include "platform/user/Focus.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/NonClient.h"
#include "platform/user/Painting.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

// Strict comparisons, so rectangles that merely touch do not overlap: one ending at x 10 and one
// starting at x 10 share no pixel.
bool Overlaps(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Moves w within its parent's list; true when the order or w's topmost
// state changed.
bool Restack(TWnd* w, HWND after)
{
    std::lock_guard lock(User().Lock);
    auto& list = w->Parent->Children;
    // The whole order is copied, because bringing w, its owners and its owned windows into line
    // can move more than w.
    std::vector<TWnd*> before = list;
    const DWORD exBefore = w->ExStyle;
    // Taken out first, so that the band's edge is found among the other windows and w can be
    // inserted afresh.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (after == HWND_TOPMOST)
        w->ExStyle |= WS_EX_TOPMOST;
    else if (after == HWND_NOTOPMOST)
        w->ExStyle &= ~WS_EX_TOPMOST;
    // The front of the band w stands in: topmost windows and those they own
    // stay in front of the others.
    const auto bandEnd = GatherTopmostBand(list);
    // Evaluated at the moment of insertion, after the topmost bit has been set or cleared. bandEnd
    // is valid only until the list changes, so each path below inserts once.
    auto bandFront = [&] { return InTopmostBand(w) ? list.begin() : bandEnd; };
    if (after == HWND_BOTTOM) {
        // Sending a top-level window to the bottom also ends its topmost state; for a child the
        // mask ~0u leaves the style as it is.
        w->ExStyle &= IsTopLevel(w) ? ~WS_EX_TOPMOST : ~0u;
        list.push_back(w);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        list.insert(bandFront(), w);
    } else {
        // A window that is not a sibling, or is w itself, is not found here, and w then goes to
        // the front of its band as with HWND_TOP.
        auto it = std::find_if(list.begin(), list.end(), [&](TWnd* s) { return s->Handle == after; });
        if (it == list.end())
            list.insert(bandFront(), w);
        else
            list.insert(it + 1, w);
    }
    if (IsTopLevel(w)) {
        // An owned window stays in front of its owners, near and far...
        auto self = std::find(list.begin(), list.end(), w);
        auto frontOwner = self;
        // The search stops at self, so an owner already behind w yields self and does not count.
        // With [A, O, w], where A owns O and O owns w, the foremost owner is A and the result is
        // [w, A, O].
        for (const TWnd* o = w->Owner; o; o = o->Owner)
            frontOwner = std::min(frontOwner, std::find(list.begin(), self, o));
        if (frontOwner != self) {
            // frontOwner lies before self, so erasing self leaves that iterator valid for the
            // insert.
            list.erase(self);
            list.insert(frontOwner, w);
        }
        // ...and the windows w owns, near and far, stay in front of it, in
        // their order.
        std::vector<TWnd*> owned;
        for (TWnd* t : list)
            for (const TWnd* o = t->Owner; o; o = o->Owner)
                if (o == w) {
                    owned.push_back(t);
                    break;
                }
        // Taken out together and put back directly in front of w: if w owns d1 and d2, [w, d1, x,
        // d2] becomes [d1, d2, w, x].
        for (TWnd* o : owned)
            list.erase(std::remove(list.begin(), list.end(), o), list.end());
        list.insert(std::find(list.begin(), list.end(), w), owned.begin(), owned.end());
        // What w owns and stays on top itself keeps its place in front of
        // every ordinary window, wherever w went.
        GatherTopmostBand(list);
    }
    // Joining or leaving the topmost band in place is a change the back-end
    // hears as well (a window manager keeps the window above, or no longer).
    return before != list || ((exBefore ^ w->ExStyle) & WS_EX_TOPMOST) != 0;
}

} // namespace

void FollowStandingChange(TWnd* w)
{
    if (!w || !IsTopLevel(w))
        return;
    if (w->ThreadId != GetCurrentThreadId()) {
        const HWND wnd = w->Handle;
        // Carries the handle rather than the record, which may be gone by the time the other
        // thread runs this; the lookup then gives null and the call ends at its first check.
        RunInWindowThread(w, [wnd] {
            FollowStandingChange(WndFromHandle(wnd));
            return LRESULT{0};
        });
        return;
    }
    // Placed again where it stands: behind the window now in front of it.
    HWND after = HWND_TOP;
    {
        std::lock_guard lock(User().Lock);
        const auto& list = w->Parent->Children;
        const auto self = std::find(list.begin(), list.end(), w);
        if (self != list.begin() && self != list.end())
            after = (*(self - 1))->Handle;
    }
    // Only the order can change here, so this rectangle serves as the old place given to the
    // back-end.
    const RECT screen = WindowScreenRect(w);
    Restack(w, after);
    // Told even when the order stayed: the window, or one it owns, may have
    // joined or left the band where it stands.
    if (UserBackend())
        UserBackend()->WindowChanged(w->Handle, screen);
}

// Works in a fixed order: settle the arguments, let WM_WINDOWPOSCHANGING edit them, store the
// rectangle, recompute the client area, restack, show or hide, invalidate, tell the back-end,
// activate, and finish with WM_WINDOWPOSCHANGED. FALSE_ means a bad handle, a window without a
// parent such as the desktop, or a window destroyed by a handler on the way.
BOOL SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !w->Parent)
        return FALSE_;
    if (w->ThreadId != GetCurrentThreadId())
        return static_cast<BOOL>(RunInWindowThread(w, [=] {
            return static_cast<LRESULT>(SetWindowPos(wnd, insertAfter, x, y, cx, cy, flags));
        }));
    // Handlers called below may destroy the window; this keeps the record's memory valid, and
    // Alive is checked after such calls before going on.
    TWndRef ref(w);
    bool wasVisible = w->Visible();
    // Showing a visible window or hiding a hidden one is dropped, so further down these flags
    // stand for a real change.
    if ((flags & SWP_SHOWWINDOW) && wasVisible)
        flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !wasVisible)
        flags &= ~SWP_HIDEWINDOW;
    RECT cur = w->Rect;
    // Unused values are replaced by the current ones, so the handler and the code below see a
    // full, true rectangle whatever the caller passed.
    if (flags & SWP_NOSIZE) {
        cx = cur.right - cur.left;
        cy = cur.bottom - cur.top;
    }
    if (flags & SWP_NOMOVE) {
        x = cur.left;
        y = cur.top;
    }
    // Window messages carry positions and sizes in 16-bit halves, so larger values could not be
    // reported. The limits also keep x + cx within int: at most 65534.
    x = std::clamp(x, -32768, 32767);
    y = std::clamp(y, -32768, 32767);
    cx = std::clamp(cx, 0, 32767);
    cy = std::clamp(cy, 0, 32767);
    // Flags are derived from the values: for a window at (10, 10) sized 100 by 50, a request for
    // (10, 10) and 200 by 50 gets SWP_NOMOVE and stays a pure resize.
    if (x == cur.left && y == cur.top)
        flags |= SWP_NOMOVE;
    if (cx == cur.right - cur.left && cy == cur.bottom - cur.top)
        flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOZORDER) && insertAfter == wnd)
        flags |= SWP_NOZORDER;
    // Only a top-level window can be activated by being placed; children and WS_EX_NOACTIVATE
    // windows never are.
    bool activate = !(flags & SWP_NOACTIVATE) && IsTopLevel(w) && !w->IsChild() && !(w->ExStyle & WS_EX_NOACTIVATE);
    // Nothing would change, so no position message is sent and nothing is repainted. Activation is
    // a request of its own and is still honoured for a visible window.
    if ((flags & (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER)) == (SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER) &&
        !(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) {
        if (activate && w->Visible())
            ActivateWindowInternal(w, WA_ACTIVE, true);
        return TRUE_;
    }

    WINDOWPOS pos{wnd, insertAfter, x, y, cx, cy, flags};
    if (!(flags & SWP_NOSENDCHANGING)) {
        CallWndProc(w, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        if (!ref.Alive())
            return FALSE_;
        // The handler may have edited the record: its flags rule (a place
        // given with SWP_NOMOVE is ignored), and what no longer changes is
        // marked unchanged.
        pos.x = std::clamp(pos.x, -32768, 32767);
        pos.y = std::clamp(pos.y, -32768, 32767);
        pos.cx = std::clamp(pos.cx, 0, 32767);
        pos.cy = std::clamp(pos.cy, 0, 32767);
        if (pos.flags & SWP_NOMOVE) {
            pos.x = cur.left;
            pos.y = cur.top;
        }
        if (pos.flags & SWP_NOSIZE) {
            pos.cx = cur.right - cur.left;
            pos.cy = cur.bottom - cur.top;
        }
        if (pos.x == cur.left && pos.y == cur.top)
            pos.flags |= SWP_NOMOVE;
        if (pos.cx == cur.right - cur.left && pos.cy == cur.bottom - cur.top)
            pos.flags |= SWP_NOSIZE;
    }
    flags = pos.flags;
    RECT oldScreen = WindowScreenRect(w);
    RECT oldRect = w->Rect;
    RECT oldClient = w->Client;
    bool visibleBefore = IsReallyVisible(w);
    // Done while Rect still holds the old place, so the parent repaints what the child leaves
    // behind. Top-level windows need none of this, having surfaces of their own.
    if (visibleBefore && !IsTopLevel(w) && !(flags & SWP_NOREDRAW) &&
        (!(flags & SWP_NOMOVE) || !(flags & SWP_NOSIZE) || (flags & SWP_HIDEWINDOW)))
        InvalidateParentArea(w);

    {
        std::lock_guard lock(User().Lock);  // read by composition on other threads
        w->Rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    }
    bool sized = !(flags & SWP_NOSIZE);
    if (sized || (flags & SWP_FRAMECHANGED)) {
        // Needs the new Rect, and must come before the painting below, which relies on the client
        // area. SWP_FRAMECHANGED forces it even when the size stays.
        RecalcClientRect(w, &pos);
        if (!ref.Alive())
            return FALSE_;
    }
    if (IsTopLevel(w) && sized)
        EnsureSurface(w);
    bool restacked = false;
    // Place and order are settled before WS_VISIBLE is set, so a window being shown never appears
    // at its old position or depth to a thread composing the screen.
    if (!(flags & SWP_NOZORDER))
        restacked = Restack(w, pos.hwndInsertAfter);
    {
        std::lock_guard lock(User().Lock);  // read by composition on other threads
        if (flags & SWP_SHOWWINDOW)
            w->Style |= WS_VISIBLE;
        if (flags & SWP_HIDEWINDOW)
            w->Style &= ~WS_VISIBLE;
    }

    if (flags & SWP_HIDEWINDOW) {
        // The style bit is already cleared, so the window counts as hidden while the next one is
        // activated.
        if (IsTopLevel(w))
            ActivateNextAfter(w);
        if (w->CountedForPaint)
            PaintCountChanged(w);
    }
    if (!ref.Alive())
        return FALSE_;
    bool visibleNow = IsReallyVisible(w);
    if (visibleNow && !(flags & SWP_NOREDRAW)) {
        if (flags & SWP_SHOWWINDOW) {
            // A window just shown has no valid pixels yet, so it is invalidated whole, with its
            // frame and children.
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        } else if (!IsTopLevel(w) && (!(flags & SWP_NOMOVE) || sized)) {
            // A child draws into its top-level window's surface, so after a move its pixels lie in
            // the wrong place and everything in it is drawn again.
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        } else if (sized || (flags & SWP_FRAMECHANGED)) {
            UINT cls = w->Class ? w->Class->Style : 0;
            bool wChanged = (oldRect.right - oldRect.left) != (w->Rect.right - w->Rect.left);
            bool hChanged = (oldRect.bottom - oldRect.top) != (w->Rect.bottom - w->Rect.top);
            // The class styles decide: CS_HREDRAW asks for a full repaint when the width changes,
            // CS_VREDRAW when the height does.
            if ((wChanged && (cls & CS_HREDRAW)) || (hChanged && (cls & CS_VREDRAW)) || (flags & SWP_FRAMECHANGED)) {
                RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            } else {
                // Only what the new size uncovers, and the frame.
                TRegion exposed(ClientSize(w));
                // Both rectangles start at (0, 0), so the difference is the newly gained area:
                // growing from 100 by 50 to 120 by 50 leaves the strip from x 100 to 120.
                // Shrinking leaves an empty region, and just the frame is redrawn.
                RECT oldC{0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top};
                exposed.Combine(exposed, TRegion(oldC), RGN_DIFF);
                InvalidateWindowArea(w, &exposed, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
            }
        } else if (restacked && !IsTopLevel(w)) {
            bool covered = false;
            // A new order among siblings shows only where they overlap; without a visible
            // overlapping sibling nothing needs repainting.
            for (TWnd* s : w->Parent->Children)
                if (s != w && s->Visible() && Overlaps(s->Rect, w->Rect))
                    covered = true;
            if (covered)
                RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    }
    // Gets the old screen rectangle, since the record already holds the new one. A bare frame
    // change is not reported.
    if (IsTopLevel(w) && UserBackend() &&
        ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) || !(flags & SWP_NOMOVE) || sized || restacked))
        UserBackend()->WindowChanged(wnd, oldScreen);

    if ((flags & SWP_SHOWWINDOW) && activate) {
        ActivateWindowInternal(w, WA_ACTIVE, true);
        if (!ref.Alive())
            return FALSE_;
    } else if (activate && w->Visible() && !(flags & SWP_HIDEWINDOW)) {
        ActivateWindowInternal(w, WA_ACTIVE, true);
        if (!ref.Alive())
            return FALSE_;
    }
    // A window being shown gets its frame and background drawn at once.
    if ((flags & SWP_SHOWWINDOW) && visibleNow && !(flags & SWP_NOREDRAW) && !(flags & SWP_DEFERERASE)) {
        RedrawWindow(wnd, nullptr, nullptr, RDW_ERASENOW | RDW_NOCHILDREN);
        if (!ref.Alive())
            return FALSE_;
    }
    if (w->Parent)
        RefreshOpenDCs(TopLevelOf(w));
    // Read back from the record, because a handler may have placed the window again in the
    // meantime; the message then reports where it really stands.
    pos.x = w->Rect.left;
    pos.y = w->Rect.top;
    pos.cx = w->Rect.right - w->Rect.left;
    pos.cy = w->Rect.bottom - w->Rect.top;
    pos.flags = flags;
    // Sent last because default handling derives WM_SIZE and WM_MOVE from it. The handler may
    // destroy the window, so w is not used afterwards.
    CallWndProc(w, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE_;
}

// Neither activates nor restacks, which is why the null insertAfter has no effect.
BOOL MoveWindow(HWND wnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(wnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Without SWP_NOACTIVATE, so a visible top-level window is activated as well as raised, while a
// child is only raised among its siblings.
BOOL BringWindowToTop(HWND wnd)
{
    return SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// Returns whether the window was visible before, not whether the command worked. WM_SHOWWINDOW
// goes out before the change, and only when visibility is about to change.
BOOL ShowWindow(HWND wnd, int cmd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    if (w->ThreadId != GetCurrentThreadId())
        return static_cast<BOOL>(RunInWindowThread(w, [=] { return static_cast<LRESULT>(ShowWindow(wnd, cmd)); }));
    TWndRef ref(w);
    bool wasVisible = w->Visible();
    // Also true for a window whose parent is not the desktop though it lacks WS_CHILD, such as a
    // message-only window.
    bool child = w->IsChild() || !IsTopLevel(w);
    UINT flags = SWP_NOMOVE | SWP_NOSIZE;
    switch (cmd) {
    case SW_HIDE:
        if (!wasVisible)
            return FALSE_;
        CallWndProc(w, WM_SHOWWINDOW, FALSE_, 0);
        if (!ref.Alive())
            return TRUE_;
        SetWindowPos(wnd, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE_;
    case SW_SHOWMAXIMIZED: {
        // Saved only from the normal state. Going from minimized to maximized would otherwise
        // store the parking place at -32000 as the bounds to restore.
        if (!(w->Style & (WS_MAXIMIZE | WS_MINIMIZE)))
            w->NormalRect = w->Rect;
        if (!wasVisible) {
            CallWndProc(w, WM_SHOWWINDOW, TRUE_, 0);
            if (!ref.Alive())
                return FALSE_;
        }
        {
            std::lock_guard lock(User().Lock);  // read by composition on other threads
            // Set before SetWindowPos, so the frame and client area are worked out for the
            // maximized state; SWP_FRAMECHANGED makes that happen even if the size is the same.
            w->Style = (w->Style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        }
        RECT r;
        if (child) {
            // A maximized child fills its parent's client area; a top-level window instead starts
            // from default limits that its WM_GETMINMAXINFO handler may change.
            r = ClientSize(w->Parent);
        } else {
            MINMAXINFO mmi = DefaultMinMaxInfo(wnd);
            CallWndProc(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
            if (!ref.Alive())
                return FALSE_;
            r = RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                     mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
        }
        SetWindowPos(wnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_SHOWWINDOW | SWP_FRAMECHANGED | (child ? SWP_NOACTIVATE : 0));
        return wasVisible ? TRUE_ : FALSE_;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE: {
        if (!(w->Style & (WS_MAXIMIZE | WS_MINIMIZE)))
            w->NormalRect = w->Rect;
        if (!wasVisible) {
            CallWndProc(w, WM_SHOWWINDOW, TRUE_, 0);
            if (!ref.Alive())
                return FALSE_;
        }
        {
            std::lock_guard lock(User().Lock);  // read by composition on other threads
            w->Style = (w->Style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        }
        // Parks the window far off any usual screen, yet inside the -32768 limit SetWindowPos
        // clamps to, so the position is kept as given.
        SetWindowPos(wnd, nullptr, -32000, -32000, GetSystemMetrics(SM_CXMINIMIZED), GetSystemMetrics(SM_CYMINIMIZED),
                     SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (ref.Alive() && IsTopLevel(w))
            ActivateNextAfter(w);
        return wasVisible ? TRUE_ : FALSE_;
    }
    default: {
        // Only these commands leave the minimized or maximized state. Others that land here, such
        // as SW_SHOW, show the window with its state and place unchanged.
        bool restore = (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL || cmd == SW_SHOWNOACTIVATE || cmd == SW_SHOWDEFAULT) &&
                       (w->Style & (WS_MAXIMIZE | WS_MINIMIZE));
        if (!wasVisible) {
            CallWndProc(w, WM_SHOWWINDOW, TRUE_, 0);
            if (!ref.Alive())
                return FALSE_;
        }
        UINT f = SWP_SHOWWINDOW;
        if (cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE || child || cmd == SW_SHOWMINNOACTIVE)
            f |= SWP_NOACTIVATE;
        // SW_SHOWNA and children keep their place in the order; SWP_NOZORDER makes the HWND_TOP
        // passed below count for nothing.
        if (cmd == SW_SHOWNA || child)
            f |= SWP_NOZORDER;
        if (restore) {
            {
                std::lock_guard lock(User().Lock);  // read by composition on other threads
                w->Style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            }
            RECT n = w->NormalRect;
            // Returns to the bounds saved when the window left its normal state, with the frame
            // recalculated because the style bits changed.
            SetWindowPos(wnd, HWND_TOP, n.left, n.top, n.right - n.left, n.bottom - n.top, f | SWP_FRAMECHANGED);
        } else {
            SetWindowPos(wnd, HWND_TOP, 0, 0, 0, 0, f | SWP_NOMOVE | SWP_NOSIZE);
        }
        return wasVisible ? TRUE_ : FALSE_;
    }
    }
}

// A hidden window reports SW_HIDE even when maximized or minimized, while rcNormalPosition still
// gives its restored bounds in that case.
BOOL GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* p)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !p)
        return FALSE_;
    p->flags = 0;
    p->showCmd = !w->Visible() ? SW_HIDE : (w->Style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                        : (w->Style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    p->rcNormalPosition = (w->Style & (WS_MAXIMIZE | WS_MINIMIZE)) ? w->NormalRect : w->Rect;
    p->ptMinPosition = POINT{-1, -1};
    p->ptMaxPosition = POINT{-1, -1};
    return TRUE_;
}

// A minimized or maximized window just stores the rectangle, and a later restore uses it: with
// SW_SHOWNORMAL the ShowWindow below goes straight to the new bounds. In the normal state the
// window moves at once.
BOOL SetWindowPlacement(HWND wnd, const WINDOWPLACEMENT* p)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !p)
        return FALSE_;
    w->NormalRect = p->rcNormalPosition;
    if (!(w->Style & (WS_MAXIMIZE | WS_MINIMIZE))) {
        const RECT& r = p->rcNormalPosition;
        SetWindowPos(wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(wnd, static_cast<int>(p->showCmd));
    return TRUE_;
}

namespace {

// A set of placements being collected, with at most one entry for a window; its address serves as
// the HDWP.
struct TDeferredPos {
    std::vector<WINDOWPOS> Entries;
};

std::mutex& DeferLock()
{
    static auto* m = new std::mutex;
    return *m;
}

// The sets still open. A handle is looked up here by address before it is used, so one already
// ended or never issued is refused without being dereferenced.
std::set<TDeferredPos*>& DeferSets()
{
    static auto* s = new std::set<TDeferredPos*>;
    return *s;
}

// With remove the set leaves the list and the caller must delete it; without, the list keeps it
// and the pointer is just borrowed. An unknown handle gives null.
TDeferredPos* TakeDeferSet(HDWP info, bool remove)
{
    std::lock_guard lock(DeferLock());
    auto* d = static_cast<TDeferredPos*>(info);
    if (!DeferSets().count(d))
        return nullptr;
    if (remove)
        DeferSets().erase(d);
    return d;
}

} // namespace

HDWP BeginDeferWindowPos(int count)
{
    if (count < 0)
        return nullptr;
    auto* d = new TDeferredPos;
    // The count is a hint: it reserves room, at most for 4096 entries, and does not limit how many
    // can be added.
    d->Entries.reserve(static_cast<std::size_t>(std::min(count, 4096)));
    std::lock_guard lock(DeferLock());
    DeferSets().insert(d);
    return d;
}

HDWP DeferWindowPos(HDWP info, HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    TDeferredPos* d = TakeDeferSet(info, false);
    if (!d)
        return nullptr;
    if (!IsWindow(wnd)) {
        // The whole set is dropped, so the caller's handle is dead from here on and the null
        // result has to replace it.
        delete TakeDeferSet(info, true);
        return nullptr;
    }
    // A window named twice keeps its first turn but takes the newer values: A, B, then A again is
    // applied as the new A, then B.
    for (WINDOWPOS& e : d->Entries)
        if (e.hwnd == wnd) {
            e = WINDOWPOS{wnd, insertAfter, x, y, cx, cy, flags};
            return info;
        }
    d->Entries.push_back(WINDOWPOS{wnd, insertAfter, x, y, cx, cy, flags});
    return info;
}

BOOL EndDeferWindowPos(HDWP info)
{
    // Off the list before anything is applied, so a second call with the same handle gives FALSE_,
    // even from a handler run by the placements below.
    std::unique_ptr<TDeferredPos> d(TakeDeferSet(info, true));
    if (!d)
        return FALSE_;
    // Checked again for each entry, since the handlers run for an earlier one may have destroyed a
    // later window. The result of each single placement is not reported.
    for (const WINDOWPOS& e : d->Entries)
        if (IsWindow(e.hwnd))
            SetWindowPos(e.hwnd, e.hwndInsertAfter, e.x, e.y, e.cx, e.cy, e.flags);
    return TRUE_;
}
