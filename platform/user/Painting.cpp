/*
 * Tracks what each window still has to paint, sends the messages that paint it, and hands out
 * device contexts that draw into the surface bitmap of the top-level window. Invalidation collects
 * in the update region and flags of a TWnd, the queue's paint count mirrors them, and UpdateNow or
 * BeginPaint uses them up. Open window DCs sit in a table guarded by DCLock, so that they can be
 * re-aimed when a surface is replaced or freed. Drawing reaches the backend through SurfaceChanged
 * when a DC is released, at idle, or after a scroll. Flags are cleared before the window procedure
 * is called, so an invalidation made inside it survives.
 */
#include "platform/user/Painting.h"

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Backend.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace {

// What is remembered about a window DC while it is open: enough to compute its visible area again
// and to present what was drawn on release. The window is held by handle, since it can be
// destroyed while the DC is still out; users look it up again and check for null.
struct TOpenDC {
    HWND Wnd = nullptr;
    // Bounds of the visible area in surface coordinates. They stand for what may have been drawn,
    // as single drawing calls are not tracked here; empty bounds mean there is nothing to present.
    RECT SurfaceBounds{};
    bool WindowArea = false;
    bool ClipChildren = false;
    bool ClipSiblings = false;
    // Paint DCs and DCs cut by a caller's region keep their visible area;
    // the others follow the window as it moves, resizes or is covered.
    bool Fixed = true;
};

// Guards the OpenDCs table. It is held just for table access, never while User().Lock is being
// taken, so the two locks cannot block each other. Like the table, it is allocated once and not
// destroyed, so it stays usable during program exit.
std::mutex& DCLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::unordered_map<HDC, TOpenDC>& OpenDCs()
{
    static auto* m = new std::unordered_map<HDC, TOpenDC>;
    return *m;
}

RECT Offset(RECT r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Takes a rectangle in window coordinates and returns it in surface coordinates, cut to the
// window's shape. Rgn is in window coordinates too, so it needs the same offset; without one the
// plain rectangle stands.
TRegion RegionInSurface(const TWnd* w, const RECT& windowRect)
{
    POINT o = SurfaceOrigin(w);
    TRegion r(Offset(windowRect, o.x, o.y));
    if (w->Rgn) {
        TRegion shape = *w->Rgn;
        shape.Offset(o.x, o.y);
        r.Combine(r, shape, RGN_AND);
    }
    return r;
}

// The window's outline (rectangle and region) in surface coordinates.
TRegion Outline(const TWnd* w)
{
    RECT whole{0, 0, w->Rect.right - w->Rect.left, w->Rect.bottom - w->Rect.top};
    return RegionInSurface(w, whole);
}

// The visible area in surface coordinates.
TRegion SurfaceVis(TWnd* w, bool windowArea, bool clipChildren, bool clipSiblings)
{
    // Starts from the window's own area, then cuts it by each ancestor's client area and by
    // covering siblings, and last by its children if asked. An empty result makes a DC that draws
    // nothing, which is what hidden windows, windows with redraw off and those under a layered
    // picture get.
    TRegion vis;
    if (!IsReallyVisible(w) || w->NoRedraw || TopLevelOf(w)->LayeredPicture)
        return vis;
    RECT area = windowArea ? RECT{0, 0, w->Rect.right - w->Rect.left, w->Rect.bottom - w->Rect.top} : w->Client;
    vis = RegionInSurface(w, area);
    std::lock_guard lock(User().Lock);
    // Climbs to the top-level window. A child at x 10 and 100 wide in a parent client 80 wide
    // keeps 70 columns. An ancestor with redraw off empties the whole result.
    for (TWnd* a = w; !IsTopLevel(a) && a->Parent; a = a->Parent) {
        TWnd* p = a->Parent;
        vis.Combine(vis, RegionInSurface(p, p->Client), RGN_AND);
        if (p->NoRedraw)
            return TRegion();
        // The clipSiblings argument counts for the window itself; ancestors go by their own style.
        // The walk stops at the window's own entry, so siblings ahead of it in Children cover it
        // and later ones do not.
        if ((a->Style & WS_CLIPSIBLINGS) || (a == w && clipSiblings)) {
            for (TWnd* s : p->Children) {
                if (s == a)
                    break;
                if (s->Visible())
                    vis.Combine(vis, Outline(s), RGN_DIFF);
            }
        }
        if (vis.IsEmpty())
            return vis;
    }
    if (clipChildren)
        for (TWnd* c : w->Children)
            if (c->Visible())
                vis.Combine(vis, Outline(c), RGN_DIFF);
    return vis;
}

// The single test for a pending WM_PAINT. UpdateErase is left out because it matters only together
// with a non-empty update region.
bool NeedsPaint(const TWnd* w)
{
    return IsReallyVisible(w) && !w->NoRedraw &&
           (!w->Update.IsEmpty() || w->InternalPaint || w->UpdateFrame);
}

// Creates and records a DC for a visible area given in surface coordinates. Without follow the
// record keeps Fixed true, which is how BeginPaint and EraseNow get DCs whose area stays as it
// was. Returns null when there is no surface or no DC.
HDC MakeDC(TWnd* w, const TRegion& surfaceVis, bool windowArea, const TOpenDC* follow = nullptr)
{
    TWnd* top = TopLevelOf(w);
    // The surface must exist at the current size before a DC can point to it; it can still be null
    // afterwards if the bitmap could not be made.
    EnsureSurface(top);
    if (!top->Surface)
        return nullptr;
    POINT o = SurfaceOrigin(w);
    if (!windowArea) {
        o.x += w->Client.left;
        o.y += w->Client.top;
    }
    // A DC wants its visible region relative to its own origin. With the window at 30 on the
    // surface and its client area 4 further in, the origin is 34, so a visible span of 34 to 134
    // becomes 0 to 100.
    TRegion dev = surfaceVis;
    dev.Offset(-o.x, -o.y);
    HDC dc = CreateSurfaceDC(top->Surface, o, &dev);
    if (dc) {
        TOpenDC rec = follow ? *follow : TOpenDC{};
        rec.Wnd = w->Handle;
        rec.WindowArea = windowArea;
        rec.SurfaceBounds = surfaceVis.Bounds();
        std::lock_guard lock(DCLock());
        OpenDCs()[dc] = rec;
    }
    return dc;
}

HDC HookGetDC(HWND wnd)
{
    return GetDCEx(wnd, nullptr, DCX_CACHE);
}

// Returns 0 for a DC that is not in the table, such as a screen DC from GetDCEx. The record leaves
// the table before the DC is deleted, so another thread cannot pick up a dead entry. The window
// comes from the record, not from the argument.
int HookReleaseDC(HWND wnd, HDC dc)
{
    TOpenDC rec;
    {
        std::lock_guard lock(DCLock());
        auto it = OpenDCs().find(dc);
        if (it == OpenDCs().end())
            return 0;
        rec = it->second;
        OpenDCs().erase(it);
    }
    (void)wnd;
    DeleteDC(dc);
    if (TWnd* w = WndFromHandle(rec.Wnd)) {
        const RECT& b = rec.SurfaceBounds;
        // This is the point where drawing made through the DC is passed on to the backend.
        if (b.right > b.left && b.bottom > b.top)
            SurfaceChanged(TopLevelOf(w), b);
    }
    return 1;
}

// RDW_ALLCHILDREN wins over RDW_NOCHILDREN. With neither, children take part unless this window
// clips them out, and a recursive caller asks again at each level with that window's own style.
bool ChildrenAffected(const TWnd* w, UINT flags)
{
    if (flags & RDW_ALLCHILDREN)
        return true;
    if (flags & RDW_NOCHILDREN)
        return false;
    return !(w->Style & WS_CLIPCHILDREN);
}

// Sends the pending frame and background messages without WM_PAINT. The update region stays as it
// is, so the window still counts as needing paint, and BeginPaint later finds UpdateErase already
// cleared and does not erase twice.
void EraseNow(TWnd* w)
{
    TWndRef ref(w);
    if (w->UpdateFrame) {
        w->UpdateFrame = false;
        PaintCountChanged(w);
        CallWndProc(w, WM_NCPAINT, 1, 0);
        // The window procedure may have destroyed the window; w must not be touched after that.
        if (!ref.Alive())
            return;
    }
    if (w->UpdateErase && !w->Update.IsEmpty()) {
        w->UpdateErase = false;
        TRegion vis = SurfaceVis(w, false, (w->Style & WS_CLIPCHILDREN) != 0, false);
        // The update region is in client coordinates, so it is moved to the surface before it cuts
        // the visible area.
        TRegion upd = w->Update;
        POINT o = SurfaceOrigin(w);
        upd.Offset(o.x + w->Client.left, o.y + w->Client.top);
        vis.Combine(vis, upd, RGN_AND);
        HDC dc = MakeDC(w, vis, false);
        if (dc) {
            CallWndProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            ReleaseDC(w->Handle, dc);
        }
    }
}

// Paints or erases a window and then its children, parent first so that children draw over it.
// RDW_UPDATENOW takes precedence over RDW_ERASENOW.
void UpdateNow(TWnd* w, UINT flags)
{
    TWndRef ref(w);
    if (flags & RDW_UPDATENOW) {
        if (NeedsPaint(w))
            CallWndProc(w, WM_PAINT, 0, 0);
    } else if (flags & RDW_ERASENOW) {
        EraseNow(w);
    }
    if (!ref.Alive() || !ChildrenAffected(w, flags))
        return;
    // Window procedures called in the recursion can create, destroy or reorder children, so the
    // walk uses copied handles and looks each one up again instead of iterating over the live
    // list.
    std::vector<HWND> kids;
    for (TWnd* c : w->Children)
        kids.push_back(c->Handle);
    for (HWND k : kids)
        if (TWnd* c = WndFromHandle(k))
            UpdateNow(c, flags);
}

} // namespace

void InstallWindowDCHooks()
{
    GdiSetWindowDCHooks(&HookGetDC, &HookReleaseDC);
    // The windows' surfaces and the screen are drawn on and composed under
    // the window system's lock, which composition already holds to walk the
    // windows: one lock, never held while a window procedure runs, so a
    // thread that reads the screen never waits for a window's thread.
    GdiSetSurfaceLockHook([](bool take) {
        if (take)
            User().Lock.lock();
        else
            User().Lock.unlock();
    });
}

// Re-aims the open DCs under one top-level window after its surface or geometry changed. It works
// on a copy of the table, because SurfaceVis takes User().Lock and DCLock must not be held then.
void RefreshOpenDCs(TWnd* top)
{
    std::vector<std::pair<HDC, TOpenDC>> mine;
    {
        std::lock_guard lock(DCLock());
        if (OpenDCs().empty())
            return;
        for (auto& [dc, rec] : OpenDCs())
            mine.emplace_back(dc, rec);
    }
    TGdiBitmap* surface = top->Surface ? BitmapFromHandle(top->Surface) : nullptr;
    for (auto& [dc, rec] : mine) {
        TWnd* w = WndFromHandle(rec.Wnd);
        TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
        if (!w || !ctx || TopLevelOf(w) != top || !surface)
            continue;
        if (ctx->Surface() != surface) {
            // The window's surface was replaced (a new size): the DC moves to it.
            TGdiBitmap* old = ctx->Surface();
            // The new surface gains its selection before the old one loses it. Dropping the old
            // selection is what lets EnsureSurface delete that bitmap afterwards.
            GdiAddSelection(top->Surface);
            ctx->SetSurface(surface);
            surface->SelectedDC = nullptr;  // a window DC selects nothing
            if (old)
                GdiReleaseSelection(old);
        }
        POINT o = SurfaceOrigin(w);
        if (!rec.WindowArea) {
            o.x += w->Client.left;
            o.y += w->Client.top;
        }
        // Fixed DCs get the new origin too, so they keep drawing at the right place in the window;
        // just their visible region is left alone.
        ctx->SetOrigin(o);
        if (!rec.Fixed) {
            // The style is read afresh, so WS_CLIPCHILDREN set after the DC was opened takes
            // effect here.
            TRegion vis = SurfaceVis(w, rec.WindowArea, rec.ClipChildren || (w->Style & WS_CLIPCHILDREN), rec.ClipSiblings);
            rec.SurfaceBounds = vis.Bounds();
            vis.Offset(-o.x, -o.y);
            ctx->SetVisRegion(&vis);
            std::lock_guard lock(DCLock());
            // The DC may have been released since the copy was made, so its entry is looked up
            // again before it is written.
            auto it = OpenDCs().find(dc);
            if (it != OpenDCs().end())
                it->second.SurfaceBounds = rec.SurfaceBounds;
        }
    }
}

// Presents the visible bounds of DCs that are still open, so drawing through a DC held for a long
// time shows up before its release. Windows of other threads are skipped.
void UserIdleFlush()
{
    std::vector<TOpenDC> open;
    {
        std::lock_guard lock(DCLock());
        for (auto& [dc, rec] : OpenDCs())
            open.push_back(rec);
    }
    DWORD self = GetCurrentThreadId();
    for (const TOpenDC& rec : open) {
        TWnd* w = WndFromHandle(rec.Wnd);
        const RECT& b = rec.SurfaceBounds;
        if (w && w->ThreadId == self && b.right > b.left && b.bottom > b.top)
            SurfaceChanged(TopLevelOf(w), b);
    }
}

// Adjusts the queue's count of windows that need paint. CountedForPaint remembers whether this
// window is already included, so two invalidations in a row add 1 once, and the later validation
// takes off 1. Call it after changing the update region, the frame flag or the internal paint
// flag.
void PaintCountChanged(TWnd* w)
{
    bool needs = NeedsPaint(w);
    if (needs == w->CountedForPaint || !w->Queue)
        return;
    w->CountedForPaint = needs;
    std::lock_guard lock(w->Queue->Lock);
    w->Queue->PaintCount += needs ? 1 : -1;
}

// Marks or clears an area given in client coordinates; null means the whole client area.
// RDW_INVALIDATE goes before RDW_VALIDATE, and RDW_INTERNALPAINT alone just asks for a WM_PAINT. A
// hidden window or one with redraw off records nothing.
void InvalidateWindowArea(TWnd* w, const TRegion* clientRgn, UINT flags)
{
    if (!IsReallyVisible(w) || w->NoRedraw)
        return;
    RECT cs = ClientSize(w);
    TRegion region(cs);
    if (clientRgn)
        region.Combine(region, *clientRgn, RGN_AND);
    if (flags & RDW_INVALIDATE) {
        if (!region.IsEmpty()) {
            w->Update.Combine(w->Update, region, RGN_OR);
            if (flags & RDW_ERASE)
                w->UpdateErase = true;
        }
        if (flags & RDW_FRAME)
            w->UpdateFrame = true;
        if (flags & RDW_INTERNALPAINT)
            w->InternalPaint = true;
    } else if (flags & RDW_VALIDATE) {
        // Once no area is left there is no background to erase either, so the erase flag goes with
        // it.
        w->Update.Combine(w->Update, region, RGN_DIFF);
        if (w->Update.IsEmpty())
            w->UpdateErase = false;
        if (flags & RDW_NOERASE)
            w->UpdateErase = false;
        if (flags & RDW_NOFRAME)
            w->UpdateFrame = false;
        if (flags & RDW_NOINTERNALPAINT)
            w->InternalPaint = false;
    } else if (flags & RDW_INTERNALPAINT) {
        w->InternalPaint = true;
    }
    PaintCountChanged(w);
    if (!ChildrenAffected(w, flags))
        return;
    for (TWnd* c : w->Children) {
        if (!c->Visible())
            continue;
        RECT cr = c->Rect;
        TRegion part(cr);
        part.Combine(part, region, RGN_AND);
        if (part.IsEmpty())
            continue;
        // A child's Rect is in the parent's client coordinates and its Client in its own window
        // coordinates, so both offsets come off. With Rect.left 20 and Client.left 2, x 50 in the
        // parent is x 28 in the child.
        part.Offset(-(cr.left + c->Client.left), -(cr.top + c->Client.top));
        UINT childFlags = flags;
        // The parent's painting covers the child's frame too.
        if ((flags & RDW_INVALIDATE) && !(c->Client == RECT{0, 0, cr.right - cr.left, cr.bottom - cr.top}))
            childFlags |= RDW_FRAME;
        InvalidateWindowArea(c, &part, childFlags);
    }
}

// Invalidates the place of a child window in its parent. RDW_ALLCHILDREN also reaches the windows
// that share the area, whether or not the parent has WS_CLIPCHILDREN. Top-level windows have no
// such parent and are left out.
void InvalidateParentArea(TWnd* w)
{
    TWnd* p = w->Parent;
    if (!p || IsTopLevel(w))
        return;
    TRegion r(w->Rect);
    InvalidateWindowArea(p, &r, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void PaintNow(TWnd* w, bool children)
{
    UpdateNow(w, RDW_UPDATENOW | (children ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
}

// The rectangle is in surface coordinates. Without a surface or a backend nothing is presented.
void SurfaceChanged(TWnd* top, const RECT& r)
{
    if (top && top->Surface && UserBackend())
        UserBackend()->Present(top->Handle, r);
}

// Gives a top-level window a surface that matches its size; other windows are ignored. If the new
// bitmap cannot be made, the old surface stays in use.
void EnsureSurface(TWnd* top)
{
    if (!IsTopLevel(top))
        return;
    // A surface covers at most 8192 x 8192 pixels of a (rare) larger window.
    LONG w = std::clamp<LONG>(top->Rect.right - top->Rect.left, 1, 8192);
    // The lower limit of 1 gives a window of zero width or height a valid bitmap: 0 becomes 1,
    // 10000 becomes 8192.
    LONG h = std::clamp<LONG>(top->Rect.bottom - top->Rect.top, 1, 8192);
    TGdiBitmap* old = top->Surface ? BitmapFromHandle(top->Surface) : nullptr;
    if (old && old->Width() == w && old->Height() == h)
        return;
    HBITMAP fresh = CreateTopDownDIB(w, h);
    TGdiBitmap* nb = BitmapFromHandle(fresh);
    if (!nb)
        return;
    nb->WindowSurface = true;
    // Whichever thread reads the screen composes it from this surface: it is
    // replaced (and the old one deleted) under the lock composition holds.
    std::lock_guard lock(User().Lock);
    HBITMAP previous = top->Surface;
    // A hidden window's pixels are drawn anew when it shows (showing
    // invalidates it whole): keeping them would only touch every page of the
    // new surface, for each hidden window the program sizes as it starts.
    if (old && top->Visible()) {
        // Just the shared top left part is copied, at 4 bytes a pixel. Going from 300 x 200 to 400
        // x 150 keeps 300 pixels in each of 150 rows.
        LONG cw = std::min(w, old->Width()), ch = std::min(h, old->Height());
        for (LONG y = 0; y < ch; ++y)
            std::memcpy(nb->Layout.Row(y), old->Layout.Row(y), static_cast<std::size_t>(cw) * 4);
    }
    // RefreshOpenDCs reads this field, so it must be set first. That call can take User().Lock
    // again through SurfaceVis while it is held here, so the lock has to allow re-entry by the
    // same thread.
    top->Surface = fresh;
    // Open DCs move to the new surface first, so the old one can go.
    RefreshOpenDCs(top);
    if (previous)
        DeleteObject(previous);
}

namespace {

// A one-pixel surface that DCs of destroyed windows draw into, invisibly.
TGdiBitmap* DeadSurface(HBITMAP* handle)
{
    // Made on the first call and shared by all later ones; the caller must cope with a null
    // bitmap.
    static HBITMAP dead = CreateTopDownDIB(1, 1);
    *handle = dead;
    return BitmapFromHandle(dead);
}

} // namespace

// Drops the surface of a top-level window after moving the DCs that still draw on it to the dead
// surface. Calling it again does nothing.
void FreeSurface(TWnd* top)
{
    // (under the lock composition holds, like every surface replacement)
    std::lock_guard user(User().Lock);
    if (!top->Surface)
        return;
    TGdiBitmap* surface = BitmapFromHandle(top->Surface);
    std::vector<std::pair<HDC, TOpenDC>> open;
    {
        std::lock_guard lock(DCLock());
        for (auto& [dc, rec] : OpenDCs())
            open.emplace_back(dc, rec);
    }
    for (auto& [dc, rec] : open) {
        TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
        // DCs are matched by surface, not by window, so those of child windows are caught as well.
        if (!ctx || !surface || ctx->Surface() != surface)
            continue;
        // A DC still held for a window that goes draws nowhere from now on.
        HBITMAP deadHandle = nullptr;
        TGdiBitmap* dead = DeadSurface(&deadHandle);
        if (!dead)
            continue;
        GdiAddSelection(deadHandle);
        ctx->SetSurface(dead);
        dead->SelectedDC = nullptr;
        GdiReleaseSelection(surface);
        TRegion none;
        ctx->SetVisRegion(&none);
        std::lock_guard lock(DCLock());
        auto it = OpenDCs().find(dc);
        if (it != OpenDCs().end()) {
            // With Fixed set, RefreshOpenDCs does not give the DC a visible area again, and with
            // empty bounds neither its release nor the idle flush presents anything.
            it->second.Fixed = true;
            it->second.SurfaceBounds = RECT{};
        }
    }
    DeleteObject(top->Surface);
    top->Surface = nullptr;
}

// Gives the visible area in window or client coordinates, as windowArea says. An unknown window
// yields an empty region.
TRegion VisibleRegion(HWND wnd, bool windowArea, bool clipChildren, bool clipSiblings)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return TRegion();
    TRegion vis = SurfaceVis(w, windowArea, clipChildren, clipSiblings);
    POINT o = SurfaceOrigin(w);
    if (!windowArea) {
        o.x += w->Client.left;
        o.y += w->Client.top;
    }
    vis.Offset(-o.x, -o.y);
    return vis;
}

// Builds the visible area from the flags and hands it to MakeDC. Null or the desktop gives an
// unclipped screen DC, which is not entered in the table and so does not follow a window.
HDC GetDCEx(HWND wnd, HRGN clip, DWORD flags)
{
    if (!wnd || wnd == GetDesktopWindow())
        return CreateSurfaceDC(GdiScreenSurface(), POINT{0, 0}, nullptr);
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return nullptr;
    bool windowArea = (flags & DCX_WINDOW) != 0;
    bool clipChildren = (flags & DCX_CLIPCHILDREN) || (w->Style & WS_CLIPCHILDREN);
    bool clipSiblings = (flags & DCX_CLIPSIBLINGS) != 0;
    TRegion vis = SurfaceVis(w, windowArea, clipChildren, clipSiblings);
    // A region handle of 1 is treated like null: no cut is made.
    if (clip && clip != reinterpret_cast<HRGN>(1) && (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN))) {
        if (TRegion* r = RegionFromHandle(clip)) {
            // Screen coordinates to surface coordinates.
            TWnd* top = TopLevelOf(w);
            TRegion s = *r;
            s.Offset(-top->Rect.left, -top->Rect.top);
            vis.Combine(vis, s, (flags & DCX_INTERSECTRGN) ? RGN_AND : RGN_DIFF);
        } else if (flags & DCX_INTERSECTRGN) {
            // An unusable region handle leaves nothing to intersect with, so the DC draws nothing;
            // with DCX_EXCLUDERGN it excludes nothing.
            vis.Clear();
        }
    }
    if (flags & DCX_INTERSECTUPDATE) {
        TRegion upd = w->Update;
        POINT o = SurfaceOrigin(w);
        upd.Offset(o.x + w->Client.left, o.y + w->Client.top);
        vis.Combine(vis, upd, RGN_AND);
        // Validation happens after the region has been used for the cut, since it empties it.
        if (flags & DCX_VALIDATE) {
            w->Update.Clear();
            w->UpdateErase = false;
            PaintCountChanged(w);
        }
    }
    TOpenDC follow;
    follow.ClipChildren = clipChildren;
    follow.ClipSiblings = clipSiblings;
    // The caller's region is not stored and the update region changes, so a cut made with them
    // could not be computed again later.
    follow.Fixed = (flags & (DCX_INTERSECTRGN | DCX_EXCLUDERGN | DCX_INTERSECTUPDATE)) != 0;
    return MakeDC(w, vis, windowArea, &follow);
}

HDC GetWindowDC(HWND wnd)
{
    return GetDCEx(wnd, nullptr, DCX_WINDOW | DCX_CACHE);
}

// Sends the pending frame message, takes over the update region, and returns a DC limited to the
// visible part of it, with the background erased if that was asked for. Returns null if the window
// dies while painting its frame.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* ps)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !ps)
        return nullptr;
    TWndRef ref(w);
    *ps = PAINTSTRUCT{};
    if (w->UpdateFrame) {
        w->UpdateFrame = false;
        CallWndProc(w, WM_NCPAINT, 1, 0);
        if (!ref.Alive())
            return nullptr;
    }
    // Read after WM_NCPAINT, so areas invalidated by that handler are included. Everything is
    // cleared before WM_ERASEBKGND is sent, so an invalidation from that handler or from the
    // painting itself leads to another WM_PAINT.
    TRegion upd = w->Update;
    bool erase = w->UpdateErase;
    w->Update.Clear();
    w->UpdateErase = false;
    w->InternalPaint = false;
    PaintCountChanged(w);

    TRegion vis = SurfaceVis(w, false, (w->Style & WS_CLIPCHILDREN) != 0, false);
    POINT o = SurfaceOrigin(w);
    TRegion updSurface = upd;
    updSurface.Offset(o.x + w->Client.left, o.y + w->Client.top);
    vis.Combine(vis, updSurface, RGN_AND);
    HDC dc = MakeDC(w, vis, false);
    if (!dc)
        return nullptr;
    ps->hdc = dc;
    // The bounds are in client coordinates and come from the whole update region, so they can
    // include covered parts that the DC does not draw.
    ps->rcPaint = upd.IsEmpty() ? RECT{} : upd.Bounds();
    if (erase) {
        // A handler that returns 0 did not erase, and fErase then tells the program to do it.
        ps->fErase = CallWndProc(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE_ : TRUE_;
    }
    return dc;
}

BOOL EndPaint(HWND wnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc)
        return FALSE_;
    ReleaseDC(wnd, ps->hdc);
    return TRUE_;
}

// Applies the request at once on the window's own thread and posts it otherwise. A region takes
// precedence over a rectangle; with neither, the whole client area is meant. Marking comes before
// updating, so one call can invalidate and paint.
BOOL RedrawWindow(HWND wnd, const RECT* updateRect, HRGN updateRgn, UINT flags)
{
    if (!wnd || wnd == GetDesktopWindow()) {
        // Handles are collected under the lock and used after it is released, because redrawing
        // can run window procedures. A window may be gone by its turn, hence the check.
        std::vector<HWND> tops;
        {
            std::lock_guard lock(User().Lock);
            for (TWnd* t : DesktopWnd()->Children)
                tops.push_back(t->Handle);
        }
        for (HWND t : tops)
            if (IsWindow(t))
                RedrawWindow(t, nullptr, nullptr, flags | RDW_ALLCHILDREN);
        return TRUE_;
    }
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    if (w->ThreadId != GetCurrentThreadId()) {
        // Update regions belong to the window's thread: hand the request over.
        auto* d = new TDeferredRedraw;
        // The immediate flags are dropped, so the caller does not wait: the other thread marks the
        // area and paints when it handles its own messages. The rectangle or region is copied, as
        // the caller may free it right after this call.
        d->Flags = flags & ~(RDW_UPDATENOW | RDW_ERASENOW);
        if (updateRgn) {
            TRegion* r = RegionFromHandle(updateRgn);
            if (!r) {
                delete d;
                return FALSE_;
            }
            d->HasRegion = true;
            d->Region = *r;
        } else if (updateRect) {
            d->HasRect = true;
            d->Rect = *updateRect;
        }
        // A posted request belongs to RunDeferredRedraw, which frees it; if posting fails it is
        // still owned here.
        if (!PostMessage(wnd, WM_INTERNAL_REDRAW, 0, reinterpret_cast<LPARAM>(d))) {
            delete d;
            return FALSE_;
        }
        return TRUE_;
    }
    TRegion region;
    const TRegion* rp = nullptr;
    if (updateRgn) {
        TRegion* r = RegionFromHandle(updateRgn);
        if (!r)
            return FALSE_;
        region = *r;
        rp = &region;
    } else if (updateRect) {
        region.SetRect(*updateRect);
        rp = &region;
    }
    UINT f = flags;
    if (f & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT)) {
        // A whole-window request also covers the frame only with RDW_FRAME.
        InvalidateWindowArea(w, rp, f);
    }
    if (f & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateNow(w, f);
    return TRUE_;
}

// Takes ownership of the request and frees it on each path, also when the window has gone in the
// meantime.
void RunDeferredRedraw(HWND wnd, LPARAM data)
{
    std::unique_ptr<TDeferredRedraw> d(reinterpret_cast<TDeferredRedraw*>(data));
    if (!d || !IsWindow(wnd))
        return;
    // The region is held by value, while RedrawWindow takes a handle, so it goes to
    // InvalidateWindowArea directly. No immediate flags are left in the request that would need
    // more.
    if (d->HasRegion) {
        TWnd* w = WndFromHandle(wnd);
        if (w && (d->Flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_NOINTERNALPAINT)))
            InvalidateWindowArea(w, &d->Region, d->Flags);
        return;
    }
    RedrawWindow(wnd, d->HasRect ? &d->Rect : nullptr, nullptr, d->Flags);
}

BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase)
{
    return RedrawWindow(wnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND wnd, HRGN rgn, BOOL erase)
{
    return RedrawWindow(wnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// Children keep their pending areas. Null validates the whole client area, but pending frame and
// internal paint requests remain, so a WM_PAINT can still follow.
BOOL ValidateRect(HWND wnd, const RECT* rect)
{
    return RedrawWindow(wnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND wnd, HRGN rgn)
{
    return RedrawWindow(wnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN);
}

// Calls the window procedure directly for this window and its descendants that need paint, without
// going through the queue, and returns when they are done.
BOOL UpdateWindow(HWND wnd)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    UpdateNow(w, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return TRUE_;
}

// Reports the bounds of the pending area without validating it. With erase set, the frame and
// background messages are sent first.
BOOL GetUpdateRect(HWND wnd, RECT* rect, BOOL erase)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return FALSE_;
    if (erase && w->UpdateErase)
        EraseNow(w);
    bool any = !w->Update.IsEmpty();
    if (rect)
        *rect = any ? w->Update.Bounds() : RECT{};
    return any ? TRUE_ : FALSE_;
}

int GetUpdateRgn(HWND wnd, HRGN rgn, BOOL erase)
{
    TWnd* w = WndFromHandle(wnd);
    TRegion* r = RegionFromHandle(rgn);
    if (!w || !r)
        return ERROR;
    if (erase && w->UpdateErase)
        EraseNow(w);
    *r = w->Update;
    return r->Complexity();
}

BOOL LockWindowUpdate(HWND)
{
    return TRUE_;
}

// Moves the visible pixels within the surface, shifts the pending update with them and returns
// what is left to paint. With a client 100 high and dy -10, rows 10 to 100 land on 0 to 90, and 90
// to 100 are uncovered.
int ScrollWindowEx(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, RECT* updateRect,
                   UINT flags)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w)
        return ERROR;
    RECT cs = ClientSize(w);
    TRegion area(scroll ? *scroll : cs);
    area.Combine(area, TRegion(cs), RGN_AND);
    TRegion clipRgn(clip ? *clip : cs);
    clipRgn.Combine(clipRgn, TRegion(cs), RGN_AND);
    TRegion vis = VisibleRegion(wnd, false, false, false);

    TRegion src = area;
    src.Combine(src, vis, RGN_AND);
    // Source and destination are both limited to visible pixels. Where a covering window hid the
    // source there is nothing valid to copy, so its destination ends up in the uncovered region.
    TRegion moved = src;
    moved.Offset(dx, dy);
    TRegion dstOk = clipRgn;
    dstOk.Combine(dstOk, vis, RGN_AND);
    moved.Combine(moved, dstOk, RGN_AND);

    TWnd* top = TopLevelOf(w);
    TGdiBitmap* bmp = top->Surface ? BitmapFromHandle(top->Surface) : nullptr;
    POINT o = SurfaceOrigin(w);
    o.x += w->Client.left;
    o.y += w->Client.top;
    if (bmp && !moved.IsEmpty() && (dx || dy) && (dx == 0 || dy == 0)) {
        // Along one axis: each row segment moves with memmove, in an order
        // that reads every source before a destination covers it (rows
        // from the far end of the move; segments of a row likewise).
        const TPixelLayout& L = bmp->Layout;
        const std::vector<RECT>& rects = moved.Rects();
        // For dy 10 the bottom row goes first: row 90 is filled from row 80 before row 80 is
        // itself overwritten. Top first would repeat the same rows down the window.
        const bool backwards = dy > 0 || (dy == 0 && dx > 0);
        auto moveRows = [&](const RECT& r) {
            // Limits the columns so that both ends of the copy lie on the surface. For dx 5, x0 is
            // at least 5, so the source starts at column 0 or later; for dx -5, x1 is at most
            // Width - 5.
            const LONG x0 = std::max<LONG>({r.left + o.x, 0, dx}), x1 = std::min<LONG>({r.right + o.x, L.Width, L.Width + dx});
            if (x1 <= x0)
                return;
            const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
            for (LONG i = 0, n = r.bottom - r.top; i < n; ++i) {
                const LONG ty = (dy > 0 ? r.bottom - 1 - i : r.top + i) + o.y, sy = ty - dy;
                if (ty < 0 || ty >= L.Height || sy < 0 || sy >= L.Height)
                    continue;
                std::memmove(L.Row(ty) + x0 * 4, L.Row(sy) + (x0 - dx) * 4, bytes);
            }
        };
        {
            TSurfaceAccess access(bmp);
            if (backwards)
                for (auto it = rects.rbegin(); it != rects.rend(); ++it)
                    moveRows(*it);
            else
                for (const RECT& r : rects)
                    moveRows(r);
        }
        SurfaceChanged(top, Offset(moved.Bounds(), o.x, o.y));
    } else if (bmp && !moved.IsEmpty()) {
        // Diagonal moves go through a copy of the source block.
        std::vector<DWORD> buf;
        const TPixelLayout& L = bmp->Layout;
        const RECT& b = moved.Bounds();
        LONG bw = b.right - b.left, bh = b.bottom - b.top;
        // One DWORD for each pixel of the destination's bounding block. Source pixels outside the
        // surface are skipped and stay 0.
        buf.resize(static_cast<std::size_t>(bw) * bh);
        std::optional<TSurfaceAccess> access(std::in_place, bmp);
        // Read the source block first so overlapping moves stay correct.
        for (LONG y = 0; y < bh; ++y) {
            // The source lies opposite to the move: destination row 30 with dy 10 is read from row
            // 20, plus the client origin on the surface.
            LONG sy = b.top + y - dy + o.y;
            LONG sx = b.left - dx + o.x;
            if (sy < 0 || sy >= L.Height)
                continue;
            for (LONG x = 0; x < bw; ++x) {
                LONG px = sx + x;
                if (px >= 0 && px < L.Width)
                    std::memcpy(&buf[static_cast<std::size_t>(y) * bw + x], L.Row(sy) + px * 4, 4);
            }
        }
        // The buffer covers the whole bounding block, but just the region's own rectangles are
        // written back, so covered pixels between them stay untouched.
        for (const RECT& r : moved.Rects())
            for (LONG y = r.top; y < r.bottom; ++y) {
                LONG ty = y + o.y;
                if (ty < 0 || ty >= L.Height)
                    continue;
                for (LONG x = r.left; x < r.right; ++x) {
                    LONG tx = x + o.x;
                    if (tx >= 0 && tx < L.Width)
                        std::memcpy(L.Row(ty) + tx * 4, &buf[static_cast<std::size_t>(y - b.top) * bw + (x - b.left)], 4);
                }
            }
        // Surface access ends before presenting, as the inner block does in the branch above.
        access.reset();
        SurfaceChanged(top, Offset(b, o.x, o.y));
    }
    // What the move did not fill needs painting; a pending update moves along.
    TRegion uncovered = area;
    uncovered.Combine(uncovered, clipRgn, RGN_AND);
    uncovered.Combine(uncovered, moved, RGN_DIFF);
    // Pixels that were stale before the move are still stale at their new place: a pending span of
    // rows 50 to 60 with dy -10 becomes 40 to 50. What lay outside the scrolled area stays where
    // it was.
    if (!w->Update.IsEmpty() && (dx || dy)) {
        TRegion inside = w->Update;
        inside.Combine(inside, area, RGN_AND);
        TRegion outside = w->Update;
        outside.Combine(outside, area, RGN_DIFF);
        inside.Offset(dx, dy);
        inside.Combine(inside, clipRgn, RGN_AND);
        w->Update.Combine(outside, inside, RGN_OR);
    }
    if (flags & SW_SCROLLCHILDREN) {
        // SetWindowPos sends messages that can change the child list, so handles are collected
        // first. A child that touches the scroll rectangle moves as a whole, without redraw, since
        // its visible pixels were moved with the parent's.
        std::vector<HWND> kids;
        for (TWnd* c : w->Children)
            if (!scroll || TRegion(c->Rect).Intersects(*scroll))
                kids.push_back(c->Handle);
        for (HWND k : kids)
            if (TWnd* c = WndFromHandle(k))
                SetWindowPos(k, nullptr, c->Rect.left + dx, c->Rect.top + dy, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
    if (flags & SW_INVALIDATE)
        InvalidateWindowArea(w, &uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) |
                                                (flags & SW_SCROLLCHILDREN ? RDW_ALLCHILDREN : 0));
    if (update)
        if (TRegion* r = RegionFromHandle(update))
            *r = uncovered;
    if (updateRect)
        *updateRect = uncovered.IsEmpty() ? RECT{} : uncovered.Bounds();
    // The kind of the uncovered region is the result, so an empty one tells the caller that
    // nothing needs painting.
    return uncovered.Complexity();
}

// Children move along just when the whole client area scrolls; with a scroll rectangle they stay
// in place. The uncovered area is invalidated with erasing.
BOOL ScrollWindow(HWND wnd, int dx, int dy, const RECT* scroll, const RECT* clip)
{
    UINT flags = SW_INVALIDATE | SW_ERASE | (scroll ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(wnd, dx, dy, scroll, clip, nullptr, nullptr, flags) != ERROR ? TRUE_ : FALSE_;
}
