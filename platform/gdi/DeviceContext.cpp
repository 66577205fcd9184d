/*
 * Keeps the state behind HDC handles, together with the process-wide screen surface and the hooks
 * for windows, refresh and surface locking. A handle is the address of a TDeviceContext, and
 * FromHandle resolves it only while the registry lists it, so calls on other handles return their
 * failure value. Logical points get the DC's shift to become device points, and FOrigin is then
 * added to reach surface pixels. Clip regions are kept in device coordinates and turned into
 * cached surface rectangles on first use after a change. Selected objects are counted for the
 * current state and for each saved copy, so adds and releases must pair up.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/TopDownDIB.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace {

// The set holds the addresses of live contexts. Lock guards the set alone, not the contexts in it:
// a pointer from FromHandle is not pinned, so a DC must not be deleted while another thread still
// uses it.
struct TDCRegistry {
    std::mutex Lock;
    std::unordered_set<const void*> Live;
};

TDCRegistry& DCs()
{
    // Never deleted, so a DC destroyed during program exit can still take the lock and unregister.
    static TDCRegistry* registry = new TDCRegistry;
    return *registry;
}

// Lock guards every field here. Size is used when a surface is made on demand, and it follows the
// bitmap when a back-end hands one over.
struct TScreen {
    std::mutex Lock;
    SIZE Size{1920, 1080};
    HBITMAP Surface = nullptr;
    bool OwnsSurface = false; // made here on demand, not handed over by a back-end
    TGetWindowDCHook GetHook = nullptr;
    TReleaseWindowDCHook ReleaseHook = nullptr;
};

TScreen& Screen()
{
    static TScreen* screen = new TScreen;
    return *screen;
}

// The one-pixel monochrome bitmap every new memory DC starts with; a stock
// object, so any number of DCs may hold it.
HGDIOBJ StockDefaultBitmap()
{
    // Built once, on the first call; the static initialiser makes concurrent first calls wait for
    // the same handle.
    static HGDIOBJ handle = [] {
        auto bmp = std::make_unique<TGdiBitmap>();
        bmp->Layout.Width = 1;
        bmp->Layout.Height = 1;
        bmp->Layout.BitCount = 1;
        // One 1-bit pixel padded to a 16-bit row takes 2 bytes, which is what calloc reserves
        // below. The two must change together.
        bmp->Layout.Stride = 2;
        bmp->Layout.Bits = static_cast<BYTE*>(std::calloc(2, 1));
        bmp->ColorTable.assign(MonoPalette(), MonoPalette() + 2);
        bmp->MonoDDB = true;
        bmp->SyncColors();
        return GdiMakeStock(std::move(bmp), -1);
    }();
    return handle;
}

// Takes one count for each object the state names. Every copy of a state that is kept needs its
// own call, matched later by ReleaseSelections. ClipRgn is left out because its shared_ptr already
// keeps the region alive.
void AddSelections(const TDCState& s)
{
    for (HGDIOBJ h : {s.Pen, s.Brush, s.Font, s.Bitmap})
        if (h)
            GdiAddSelection(h);
}

void ReleaseSelections(const TDCState& s)
{
    for (HGDIOBJ h : {s.Pen, s.Brush, s.Font, s.Bitmap})
        if (h)
            GdiReleaseSelection(h);
}

} // namespace

// A memory DC holds its bitmap through State.Bitmap, so AddSelections counts it. For a surface DC
// the caller must already have counted the surface, as CreateSurfaceDC does, because the
// destructor releases it. Registration comes last, so the handle resolves only once the state is
// filled in.
TDeviceContext::TDeviceContext(bool memory, TGdiBitmap* surface) : FMemory(memory), FSurface(surface)
{
    State.Pen = GetStockObject(BLACK_PEN);
    State.Brush = GetStockObject(WHITE_BRUSH);
    State.Font = GetStockObject(SYSTEM_FONT);
    if (memory)
        State.Bitmap = surface;
    AddSelections(State);
    TDCRegistry& r = DCs();
    std::lock_guard lock(r.Lock);
    r.Live.insert(this);
}

// Unregisters first, so that no lookup can return a context that is being torn down, then drops
// the counts of the saved states, the surface and the current state.
TDeviceContext::~TDeviceContext()
{
    {
        TDCRegistry& r = DCs();
        std::lock_guard lock(r.Lock);
        r.Live.erase(this);
    }
    // The back link is cleared before any count is dropped, because a release may run a pending
    // deletion of the bitmap.
    if (FSurface && FSurface->SelectedDC == Handle())
        FSurface->SelectedDC = nullptr;
    for (auto& s : Saved)
        ReleaseSelections(s);
    // Balances the count taken in CreateSurfaceDC. A memory DC's bitmap is in State and is
    // released with it below.
    if (!FMemory && FSurface)
        GdiReleaseSelection(FSurface);
    ReleaseSelections(State);
}

// Only the address is compared, so a stale or foreign handle is rejected without being
// dereferenced.
TDeviceContext* TDeviceContext::FromHandle(HDC dc)
{
    if (!dc)
        return nullptr;
    TDCRegistry& r = DCs();
    std::lock_guard lock(r.Lock);
    return r.Live.count(dc) ? reinterpret_cast<TDeviceContext*>(dc) : nullptr;
}

// Points the DC at another bitmap and keeps the bitmap's SelectedDC link in step. The old link is
// cleared only if it still names this DC, since a stock bitmap can sit in several DCs and carry
// another one's handle. Selection counts are the caller's business.
void TDeviceContext::SetSurface(TGdiBitmap* surface)
{
    if (FSurface && FSurface->SelectedDC == Handle())
        FSurface->SelectedDC = nullptr;
    FSurface = surface;
    if (FSurface)
        FSurface->SelectedDC = Handle();
    FClipValid = false;
}

void TDeviceContext::SetOrigin(POINT origin)
{
    FOrigin = origin;
    FClipValid = false;
}

// The region is copied, so the caller keeps its own. It is in device coordinates, and null removes
// the limit.
void TDeviceContext::SetVisRegion(const TRegion* vis)
{
    if (vis)
        FVisRgn = *vis;
    else
        FVisRgn.reset();
    FClipValid = false;
}

// The surface rectangle seen from the DC's origin, cut by the visible region. A 100 by 80 surface
// with origin (10, 20) gives left -10, top -20, right 90, bottom 60.
TRegion TDeviceContext::DeviceExtent() const
{
    TRegion extent;
    if (FSurface)
        extent.SetRect(RECT{-FOrigin.x, -FOrigin.y, FSurface->Width() - FOrigin.x, FSurface->Height() - FOrigin.y});
    if (FVisRgn)
        extent.Combine(extent, *FVisRgn, RGN_AND);
    return extent;
}

// Worked out afresh on each call and still in device coordinates; the cached version in surface
// coordinates comes from RebuildClip.
TRegion TDeviceContext::DeviceClip()
{
    TRegion clip = DeviceExtent();
    if (State.ClipRgn)
        clip.Combine(clip, *State.ClipRgn, RGN_AND);
    return clip;
}

void TDeviceContext::RebuildClip()
{
    TRegion clip = DeviceClip();
    // Moves the region from device to surface coordinates: with origin (10, 20), the extent -10,
    // -20, 90, 60 becomes 0, 0, 100, 80. As the clip starts from the surface rectangle and is only
    // ever intersected, its rectangles stay inside the surface, and the pixel functions rely on
    // that.
    clip.Offset(FOrigin.x, FOrigin.y);
    FClip = clip.Rects();
    FClipBounds = clip.Bounds();
    FClipValid = true;
}

// Returns a reference to the cache, whose contents are replaced by the next rebuild. Do not hold
// it across a change of clip, origin or surface.
const std::vector<RECT>& TDeviceContext::ClipRects()
{
    if (!FClipValid)
        RebuildClip();
    return FClip;
}

const RECT& TDeviceContext::ClipBounds()
{
    if (!FClipValid)
        RebuildClip();
    return FClipBounds;
}

HDC CreateSurfaceDC(HBITMAP surface, POINT origin, const TRegion* visRegion)
{
    TGdiBitmap* bmp = BitmapFromHandle(surface);
    if (!bmp)
        return nullptr;
    // This count belongs to the new DC and is given back by its destructor, so the surface stays
    // selected for as long as the DC lives.
    GdiAddSelection(surface);
    auto* dc = new TDeviceContext(false, bmp);
    dc->SetOrigin(origin);
    dc->SetVisRegion(visRegion);
    return dc->Handle();
}

// Memory DCs are refused. Clip regions keep their device coordinates when the origin moves, so the
// same region then covers other surface pixels.
BOOL SetSurfaceDCOrigin(HDC dc, POINT origin)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || ctx->IsMemoryDC())
        return FALSE_;
    ctx->SetOrigin(origin);
    return TRUE_;
}

BOOL SetSurfaceDCVisRegion(HDC dc, const TRegion* visRegion)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || ctx->IsMemoryDC())
        return FALSE_;
    ctx->SetVisRegion(visRegion);
    return TRUE_;
}

BOOL GetDCOrgEx(HDC dc, POINT* origin)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || !origin)
        return FALSE_;
    *origin = ctx->Origin();
    return TRUE_;
}

// Either hook may be null: GetDC for a window then returns null, and ReleaseDC returns 0.
void GdiSetWindowDCHooks(TGetWindowDCHook getDC, TReleaseWindowDCHook releaseDC)
{
    TScreen& s = Screen();
    std::lock_guard lock(s.Lock);
    s.GetHook = getDC;
    s.ReleaseHook = releaseDC;
}

HBITMAP GdiScreenSurface()
{
    TScreen& s = Screen();
    std::lock_guard lock(s.Lock);
    // The handle is looked up again because the bitmap may have been deleted since it was stored.
    // Holding the lock through the creation keeps two threads from each making a surface.
    if (!s.Surface || !BitmapFromHandle(s.Surface)) {
        s.Surface = CreateTopDownDIB(s.Size.cx, s.Size.cy);
        s.OwnsSurface = true;
    }
    return s.Surface;
}

void GdiSetScreenSurface(HBITMAP surface)
{
    TScreen& s = Screen();
    std::lock_guard lock(s.Lock);
    // The flag has to be cleared before the deletion below, after which the old pointer may be
    // dead.
    if (TGdiBitmap* old = BitmapFromHandle(s.Surface))
        old->ScreenSurface = false;
    // Handing back the very surface that was made on demand must not delete it. In that case
    // ownership passes to the caller, as OwnsSurface is cleared below.
    if (s.OwnsSurface && s.Surface && s.Surface != surface)
        DeleteObject(s.Surface);
    s.Surface = surface;
    s.OwnsSurface = false;
    // With a null or unknown handle the last size stays in force, and GdiScreenSurface makes a
    // surface of that size when next asked.
    if (TGdiBitmap* bmp = BitmapFromHandle(surface)) {
        s.Size = SIZE{bmp->Width(), bmp->Height()};
        bmp->ScreenSurface = true;
    }
}

namespace {

std::atomic<TScreenRefreshHook> gScreenRefresh{nullptr};

} // namespace

void GdiSetScreenRefreshHook(TScreenRefreshHook hook)
{
    gScreenRefresh = hook;
}

void GdiRefreshScreen()
{
    // Loaded once into a local, so the null test and the call see the same hook even if another
    // thread replaces it in between.
    if (TScreenRefreshHook hook = gScreenRefresh)
        hook();
}

namespace {

std::atomic<TSurfaceLockHook> gSurfaceLock{nullptr};

// Only bitmaps flagged as screen or window surfaces need the lock hook; null and ordinary bitmaps
// do not.
bool Shared(const TGdiBitmap* bitmap)
{
    return bitmap && (bitmap->ScreenSurface || bitmap->WindowSurface);
}

} // namespace

void GdiSetSurfaceLockHook(TSurfaceLockHook hook)
{
    gSurfaceLock = hook;
}

// Calls the lock hook once, even when both bitmaps are shared. The hook is remembered in FHook so
// that the destructor unlocks through the same one, even if another has been installed meanwhile.
TSurfaceAccess::TSurfaceAccess(const TGdiBitmap* a, const TGdiBitmap* b)
{
    if (Shared(a) || Shared(b)) {
        FHook = gSurfaceLock;
        if (FHook)
            FHook(true);
    }
}

TSurfaceAccess::~TSurfaceAccess()
{
    if (FHook)
        FHook(false);
}

SIZE GdiScreenSize()
{
    TScreen& s = Screen();
    std::lock_guard lock(s.Lock);
    return s.Size;
}

void GdiSetScreenSize(int width, int height)
{
    // Sizes outside 1 to 16384 are ignored without notice, and the old size stays.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return;
    TScreen& s = Screen();
    std::lock_guard lock(s.Lock);
    // Stored even when a back-end owns the surface, so the reported size can then differ from that
    // bitmap's size.
    s.Size = SIZE{width, height};
    // Only the screen's own on-demand surface is replaced (a new one is made on
    // demand); a back-end's surface stays where it is, its owner decides.
    if (s.Surface && s.OwnsSurface) {
        TGdiBitmap* bmp = BitmapFromHandle(s.Surface);
        // A surface that already has the right size is kept along with its pixels.
        if (bmp && (bmp->Width() != width || bmp->Height() != height)) {
            DeleteObject(s.Surface);
            s.Surface = nullptr;
        }
    }
}

// The given DC is only checked for being live, and null is accepted; none of its state is copied.
HDC CreateCompatibleDC(HDC dc)
{
    if (dc && !TDeviceContext::FromHandle(dc))
        return nullptr;
    // Until the caller selects a bitmap, drawing is confined to this single pixel.
    auto* bmp = static_cast<TGdiBitmap*>(GdiLookup(StockDefaultBitmap(), OBJ_BITMAP));
    auto* ctx = new TDeviceContext(true, bmp);
    return ctx->Handle();
}

BOOL DeleteDC(HDC dc)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return FALSE_;
    delete ctx;
    return TRUE_;
}

HDC GetDC(HWND wnd)
{
    if (wnd) {
        TGetWindowDCHook hook;
        {
            TScreen& s = Screen();
            std::lock_guard lock(s.Lock);
            // Copied under the lock but called after it is released, so the hook may itself call
            // screen functions that take this non-recursive lock.
            hook = s.GetHook;
        }
        return hook ? hook(wnd) : nullptr;
    }
    HBITMAP screen = GdiScreenSurface();
    // Each call makes a new DC, which the caller must give back through ReleaseDC or DeleteDC.
    return CreateSurfaceDC(screen, POINT{0, 0}, nullptr);
}

int ReleaseDC(HWND wnd, HDC dc)
{
    if (wnd) {
        TReleaseWindowDCHook hook;
        {
            TScreen& s = Screen();
            std::lock_guard lock(s.Lock);
            hook = s.ReleaseHook;
        }
        return hook ? hook(wnd, dc) : 0;
    }
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    // Memory DCs are refused here and have to go through DeleteDC.
    if (!ctx || ctx->IsMemoryDC())
        return 0;
    delete ctx;
    return 1;
}

namespace {

HGDIOBJ Replace(HGDIOBJ& slot, HGDIOBJ object)
{
    HGDIOBJ old = slot;
    // Counted before the old object is released: when the same object is selected again, its count
    // goes up and then down without touching zero.
    GdiAddSelection(object);
    slot = object;
    // Released after the swap: a pending deletion of the old one may run now.
    GdiReleaseSelection(old);
    return old;
}

} // namespace

// Puts the object in the slot for its type and returns the handle that was there. Null means a bad
// handle, an unsupported type or a bitmap that may not be selected here.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    TGdiObject* obj = GdiLookup(object);
    if (!ctx || !obj)
        return nullptr;
    TDCState& s = ctx->State;
    switch (obj->ObjType()) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
        return Replace(s.Pen, object);
    case OBJ_BRUSH:
        return Replace(s.Brush, object);
    case OBJ_FONT:
        return Replace(s.Font, object);
    case OBJ_REGION: {
        // A region is copied into the clip rather than held, so the result is the clip's
        // complexity code cast to a handle, not a previous object.
        int result = SelectClipRgn(dc, static_cast<HRGN>(object));
        return reinterpret_cast<HGDIOBJ>(static_cast<std::intptr_t>(result));
    }
    case OBJ_BITMAP: {
        if (!ctx->IsMemoryDC())
            return nullptr;
        auto* bmp = static_cast<TGdiBitmap*>(obj);
        // A bitmap lives in one DC at a time (stock bitmaps in any number).
        if (!bmp->IsStock() && bmp->SelectedDC && bmp->SelectedDC != dc)
            return nullptr;
        // Reselecting the current bitmap changes nothing, so the cached clip is kept.
        if (object == s.Bitmap)
            return object;
        HGDIOBJ old = Replace(s.Bitmap, object);
        ctx->SetSurface(bmp);
        return old;
    }
    default:
        return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return nullptr;
    switch (type) {
    case OBJ_PEN: case OBJ_EXTPEN: return ctx->State.Pen;
    case OBJ_BRUSH: return ctx->State.Brush;
    case OBJ_FONT: return ctx->State.Font;
    // Window and screen DCs hold no selectable bitmap: callers that would
    // write pixel memory directly must go through the DC (origin, clip).
    case OBJ_BITMAP: return ctx->IsMemoryDC() ? ctx->State.Bitmap : StockDefaultBitmap();
    case OBJ_PAL: return nullptr;
    default: return nullptr;
    }
}

int GetDeviceCaps(HDC dc, int index)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return 0;
    SIZE screen = GdiScreenSize();
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // Millimetres at 96 pixels per inch, 25.4 / 96 written in whole numbers: 1920 pixels give 508,
    // and 1080 give 285 after truncation. It must agree with the 96 reported for LOGPIXELSX and
    // LOGPIXELSY.
    case HORZSIZE: return screen.cx * 254 / 960;
    case VERTSIZE: return screen.cy * 254 / 960;
    case HORZRES: case DESKTOPHORZRES: return screen.cx;
    case VERTRES: case DESKTOPVERTRES: return screen.cy;
    case BITSPIXEL: return GdiScreenBitsPerPixel();
    case PLANES: return 1;
    // By GDI convention, -1 stands for a device with more than 8 bits per pixel.
    case NUMCOLORS: return -1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case VREFRESH: return 60;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA;
    default: return 0;
    }
}

namespace {

template <class F>
BOOL WithDC(HDC dc, F&& f)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return FALSE_;
    f(*ctx);
    return TRUE_;
}

// Shared by the origin and position setters; member picks the point. The previous value is handed
// out before the change, and with offset set, x and y are added to it instead of replacing it.
BOOL SetPoint(HDC dc, POINT TDCState::*member, int x, int y, POINT* old, bool offset)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return FALSE_;
    POINT& p = ctx->State.*member;
    if (old)
        *old = p;
    // The sum is formed in 64 bits and then clamped, so a large offset cannot overflow a 32-bit
    // coordinate.
    p = offset ? POINT{TDeviceContext::ClampCoord(static_cast<long long>(p.x) + x),
                       TDeviceContext::ClampCoord(static_cast<long long>(p.y) + y)}
               : POINT{x, y};
    return TRUE_;
}

BOOL GetPoint(HDC dc, POINT TDCState::*member, POINT* out)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || !out)
        return FALSE_;
    *out = ctx->State.*member;
    return TRUE_;
}

} // namespace

// None of these setters invalidates the cached clip: it is built from device coordinates and
// FOrigin, in which these points play no part.
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &TDCState::WindowOrg, x, y, old, false); }
BOOL GetWindowOrgEx(HDC dc, POINT* org) { return GetPoint(dc, &TDCState::WindowOrg, org); }
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &TDCState::ViewportOrg, x, y, old, false); }
BOOL GetViewportOrgEx(HDC dc, POINT* org) { return GetPoint(dc, &TDCState::ViewportOrg, org); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) { return SetPoint(dc, &TDCState::ViewportOrg, dx, dy, old, true); }
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) { return SetPoint(dc, &TDCState::WindowOrg, dx, dy, old, true); }
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &TDCState::BrushOrg, x, y, old, false); }
BOOL GetBrushOrgEx(HDC dc, POINT* org) { return GetPoint(dc, &TDCState::BrushOrg, org); }
BOOL MoveToEx(HDC dc, int x, int y, POINT* old) { return SetPoint(dc, &TDCState::CurrentPos, x, y, old, false); }
BOOL GetCurrentPositionEx(HDC dc, POINT* pos) { return GetPoint(dc, &TDCState::CurrentPos, pos); }

// Adds the DC's shift to each point in place. With a shift of (5, -3), logical (10, 10) becomes
// device (15, 7). A null array or a count of zero or less does nothing but still succeeds on a
// live DC.
BOOL LPtoDP(HDC dc, POINT* points, int count)
{
    return WithDC(dc, [&](TDeviceContext& c) {
        POINT d = c.DeviceShift();
        for (int i = 0; points && i < count; ++i) {
            points[i].x = TDeviceContext::ClampCoord(static_cast<long long>(points[i].x) + d.x);
            points[i].y = TDeviceContext::ClampCoord(static_cast<long long>(points[i].y) + d.y);
        }
    });
}

// The inverse of LPtoDP, except for points that were clamped on the way, which do not come back to
// their old value.
BOOL DPtoLP(HDC dc, POINT* points, int count)
{
    return WithDC(dc, [&](TDeviceContext& c) {
        POINT d = c.DeviceShift();
        for (int i = 0; points && i < count; ++i) {
            points[i].x = TDeviceContext::ClampCoord(static_cast<long long>(points[i].x) - d.x);
            points[i].y = TDeviceContext::ClampCoord(static_cast<long long>(points[i].y) - d.y);
        }
    });
}

int SetMapMode(HDC dc, int mode)
{
    // Only the text mapping mode exists: one logical unit is one pixel.
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    // The previous mode can only have been MM_TEXT, so returning it doubles as the success code,
    // with 0 for failure.
    if (!ctx || mode != MM_TEXT)
        return 0;
    return MM_TEXT;
}

int GetMapMode(HDC dc)
{
    return TDeviceContext::FromHandle(dc) ? MM_TEXT : 0;
}

int SaveDC(HDC dc)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return 0;
    // The copy shares the clip region by pointer. That works because clip changes install a new
    // region and leave the shared one unmodified.
    ctx->Saved.push_back(ctx->State);
    AddSelections(ctx->State);
    // The new depth, counted from 1, is the number RestoreDC accepts for this state.
    return static_cast<int>(ctx->Saved.size());
}

BOOL RestoreDC(HDC dc, int saved)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return FALSE_;
    int depth = static_cast<int>(ctx->Saved.size());
    // Negative values count back from the newest state: with 3 saved, -1 gives 3 and -2 gives 2.
    // Zero, or anything beyond the stack, fails and changes nothing.
    int target = saved < 0 ? depth + saved + 1 : saved;
    if (target < 1 || target > depth)
        return FALSE_;
    // States above the target are discarded with their counts. The target is used up as well, so
    // restoring state 2 of 3 leaves one saved.
    while (static_cast<int>(ctx->Saved.size()) > target) {
        ReleaseSelections(ctx->Saved.back());
        ctx->Saved.pop_back();
    }
    TDCState restored = std::move(ctx->Saved.back());
    ctx->Saved.pop_back();
    // The saved copy's selections move to the current state.
    ReleaseSelections(ctx->State);
    ctx->State = std::move(restored);
    // FSurface is not part of TDCState, so a memory DC has to be pointed at the restored bitmap
    // again. A surface DC keeps the surface it was made with.
    if (ctx->IsMemoryDC()) {
        auto* bmp = static_cast<TGdiBitmap*>(GdiLookup(ctx->State.Bitmap, OBJ_BITMAP));
        ctx->SetSurface(bmp ? bmp : static_cast<TGdiBitmap*>(GdiLookup(StockDefaultBitmap(), OBJ_BITMAP)));
    }
    // Needed for surface DCs, which skip SetSurface although their clip region may have changed.
    ctx->InvalidateClip();
    return TRUE_;
}

namespace {

// Installs a new clip, or none for null, and returns the complexity of what remains after cutting
// it to the surface and visible region, not that of the region passed in.
int SetClip(TDeviceContext& ctx, std::shared_ptr<const TRegion> clip)
{
    ctx.State.ClipRgn = std::move(clip);
    ctx.InvalidateClip();
    return ctx.DeviceClip().Complexity();
}

// The region the caller's clip operations start from when none is selected.
TRegion CurrentClip(TDeviceContext& ctx)
{
    if (ctx.State.ClipRgn)
        return *ctx.State.ClipRgn;
    // Without a selected clip, combining starts from the whole visible extent, so excluding a
    // rectangle from a fresh DC leaves the extent minus that rectangle.
    return ctx.DeviceExtent();
}

} // namespace

int SelectClipRgn(HDC dc, HRGN rgn)
{
    return ExtSelectClipRgn(dc, rgn, RGN_COPY);
}

// The region is taken in device coordinates, with no shift applied, unlike the rectangles given to
// IntersectClipRect and ExcludeClipRect.
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    TRegion* region = RegionFromHandle(rgn);
    // A null region with RGN_COPY removes the clip. Null with another mode, or a handle that is
    // not a region, is an error and leaves the clip as it was.
    if (!region) {
        if (rgn || mode != RGN_COPY)
            return ERROR;
        return SetClip(*ctx, nullptr);
    }
    // Copied, so the caller may change or delete its region afterwards.
    if (mode == RGN_COPY)
        return SetClip(*ctx, std::make_shared<const TRegion>(*region));
    // Combined in a fresh copy, because saved states may share the current region.
    auto combined = std::make_shared<TRegion>(CurrentClip(*ctx));
    combined->Combine(*combined, *region, mode);
    return SetClip(*ctx, std::move(combined));
}

int GetClipBox(HDC dc, RECT* rect)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || !rect)
        return ERROR;
    TRegion clip = ctx->DeviceClip();
    POINT d = ctx->DeviceShift();
    RECT b = clip.Bounds();
    // The box is given in logical coordinates, so the shift is taken off again. An empty clip's
    // bounds are passed on unshifted.
    if (!clip.IsEmpty())
        b = RECT{TDeviceContext::ClampCoord(static_cast<long long>(b.left) - d.x),
                 TDeviceContext::ClampCoord(static_cast<long long>(b.top) - d.y),
                 TDeviceContext::ClampCoord(static_cast<long long>(b.right) - d.x),
                 TDeviceContext::ClampCoord(static_cast<long long>(b.bottom) - d.y)};
    *rect = b;
    return clip.Complexity();
}

// Returns -1 for a bad handle, 0 when no clip is selected, leaving rgn untouched, and 1 after
// copying. The copy is the selected region in device coordinates, not cut to the surface.
int GetClipRgn(HDC dc, HRGN rgn)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    TRegion* region = RegionFromHandle(rgn);
    if (!ctx || !region)
        return -1;
    if (!ctx->State.ClipRgn)
        return 0;
    *region = *ctx->State.ClipRgn;
    return 1;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return ERROR;
    // The caller's rectangle is logical, while the clip it is combined with is in device
    // coordinates.
    TRegion r(ctx->ToDevice(left, top, right, bottom));
    auto combined = std::make_shared<TRegion>(CurrentClip(*ctx));
    combined->Combine(*combined, r, RGN_AND);
    return SetClip(*ctx, std::move(combined));
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return ERROR;
    TRegion r(ctx->ToDevice(left, top, right, bottom));
    auto combined = std::make_shared<TRegion>(CurrentClip(*ctx));
    combined->Combine(*combined, r, RGN_DIFF);
    return SetClip(*ctx, std::move(combined));
}

int OffsetClipRgn(HDC dc, int dx, int dy)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return ERROR;
    // With no clip selected there is nothing to move, so only the current complexity is reported.
    if (!ctx->State.ClipRgn)
        return ctx->DeviceClip().Complexity();
    constexpr int limit = 1 << 27;
    // Offsets must be smaller than 134,217,728 in either direction; larger ones fail before the
    // clip is touched.
    if (dx <= -limit || dx >= limit || dy <= -limit || dy >= limit)
        return ERROR;
    auto moved = std::make_shared<TRegion>(*ctx->State.ClipRgn);
    moved->Offset(dx, dy);
    return SetClip(*ctx, std::move(moved));
}

BOOL PtVisible(HDC dc, int x, int y)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return FALSE_;
    LONG sx = ctx->ToSurfaceX(x), sy = ctx->ToSurfaceY(y);
    // Both sides are in surface coordinates. Right and bottom edges are exclusive, so a
    // 100-pixel-wide clip starting at 0 ends with x = 99.
    for (const RECT& r : ctx->ClipRects())
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom)
            return TRUE_;
    return FALSE_;
}

BOOL RectVisible(HDC dc, const RECT* rect)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || !rect)
        return FALSE_;
    RECT s = ctx->ToSurface(*rect);
    // Puts swapped corners in order, so left 50 and right 20 become 20 and 50. Without this the
    // overlap test below would miss mirrored rectangles.
    RECT n{std::min(s.left, s.right), std::min(s.top, s.bottom), std::max(s.left, s.right), std::max(s.top, s.bottom)};
    for (const RECT& r : ctx->ClipRects())
        if (r.left < n.right && r.right > n.left && r.top < n.bottom && r.bottom > n.top)
            return TRUE_;
    return FALSE_;
}

namespace {

// Swaps in a value and returns the previous one. No range check is made here, so setters with a
// limited set of values test them first; failure is what a dead handle yields.
template <class T>
T SetField(HDC dc, T TDCState::*member, T value, T failure)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx)
        return failure;
    T old = ctx->State.*member;
    ctx->State.*member = value;
    return old;
}

template <class T>
T GetField(HDC dc, T TDCState::*member, T failure)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    return ctx ? ctx->State.*member : failure;
}

} // namespace

int SetStretchBltMode(HDC dc, int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return SetField(dc, &TDCState::StretchMode, mode, 0);
}
int GetStretchBltMode(HDC dc) { return GetField(dc, &TDCState::StretchMode, 0); }
// The mask drops the top byte, so a stored colour can never equal CLR_INVALID and be mistaken for
// a failure.
COLORREF SetBkColor(HDC dc, COLORREF color) { return SetField(dc, &TDCState::BkColor, color & 0xFFFFFF, CLR_INVALID); }
COLORREF GetBkColor(HDC dc) { return GetField(dc, &TDCState::BkColor, CLR_INVALID); }
int SetBkMode(HDC dc, int mode)
{
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return SetField(dc, &TDCState::BkMode, mode, 0);
}
int GetBkMode(HDC dc) { return GetField(dc, &TDCState::BkMode, 0); }
COLORREF SetTextColor(HDC dc, COLORREF color) { return SetField(dc, &TDCState::TextColor, color & 0xFFFFFF, CLR_INVALID); }
COLORREF GetTextColor(HDC dc) { return GetField(dc, &TDCState::TextColor, CLR_INVALID); }
int SetROP2(HDC dc, int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return SetField(dc, &TDCState::Rop2, rop2, 0);
}
int GetROP2(HDC dc) { return GetField(dc, &TDCState::Rop2, 0); }
UINT SetTextAlign(HDC dc, UINT align) { return SetField(dc, &TDCState::TextAlign, align, GDI_ERROR); }
UINT GetTextAlign(HDC dc) { return GetField(dc, &TDCState::TextAlign, GDI_ERROR); }
// Zero is a valid spacing, so failure is reported as 0x80000000 instead.
int SetTextCharacterExtra(HDC dc, int extra) { return SetField(dc, &TDCState::TextCharExtra, extra, static_cast<int>(0x80000000)); }
int GetTextCharacterExtra(HDC dc) { return GetField(dc, &TDCState::TextCharExtra, static_cast<int>(0x80000000)); }
int SetPolyFillMode(HDC dc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return SetField(dc, &TDCState::PolyFillMode, mode, 0);
}
int GetPolyFillMode(HDC dc) { return GetField(dc, &TDCState::PolyFillMode, 0); }
COLORREF SetDCBrushColor(HDC dc, COLORREF color) { return SetField(dc, &TDCState::DCBrushColor, color & 0xFFFFFF, CLR_INVALID); }
COLORREF SetDCPenColor(HDC dc, COLORREF color) { return SetField(dc, &TDCState::DCPenColor, color & 0xFFFFFF, CLR_INVALID); }

COLORREF GetPixel(HDC dc, int x, int y)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || !ctx->Surface())
        return CLR_INVALID;
    LONG sx = ctx->ToSurfaceX(x), sy = ctx->ToSurfaceY(y);
    bool visible = false;
    // This test also keeps the read inside the bitmap, since clip rectangles never reach beyond
    // the surface.
    for (const RECT& r : ctx->ClipRects())
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) {
            visible = true;
            break;
        }
    if (!visible)
        return CLR_INVALID;
    DWORD p;
    // Holds the surface lock, where one applies, until the function returns.
    TSurfaceAccess access(ctx->Surface());
    ReadPixels(*ctx->Layout(), sy, sx, 1, &p);
    return PixelToColorRef(p);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    if (!ctx || !ctx->Surface())
        return CLR_INVALID;
    LONG sx = ctx->ToSurfaceX(x), sy = ctx->ToSurfaceY(y);
    for (const RECT& r : ctx->ClipRects())
        if (sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom) {
            DWORD p = ColorRefToPixel(color & 0xFFFFFF);
            // Covers both the write and the read back, so they happen under one lock.
            TSurfaceAccess access(ctx->Surface());
            const TPixelLayout& l = *ctx->Layout();
            WritePixels(l, sy, sx, 1, &p);
            // The colour actually stored (paletted and 16-bit surfaces).
            ReadPixels(l, sy, sx, 1, &p);
            return PixelToColorRef(p & 0xFFFFFF);
        }
    return CLR_INVALID;
}

// Fails where SetPixel reports CLR_INVALID: for a dead handle, a missing surface or a point
// outside the clip.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color)
{
    return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE_ : FALSE_;
}
