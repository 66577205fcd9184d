/*
 * Keeps a screen in memory and composes the top-level windows' surfaces onto it, with synthetic
 * mouse and keyboard input to drive them. Window notifications only add areas to a pending region;
 * the drawing waits until someone reads the screen, when BringUpToDate takes the region and
 * ComposeLocked redraws each of its rectangles. User().Lock guards the windows and the
 * composition, FPendingLock the pending region and the list of destroyed windows; where both are
 * needed, User().Lock is taken first. The input functions post events, which
 * HeadlessProcessMessages then dispatches on the calling thread.
 */
#include "platform/backend/Headless.h"

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/SysColors.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Focus.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/ThreadQueue.h"
#include "platform/user/Window.h"
#include "platform/user/WindowObject.h"
#include "platform/user/WindowRegion.h"

#include <algorithm>
#include <cstring>

namespace {

// Rectangles that do not meet give an inverted result: 0..10 and 20..30 yield left 20, right 10.
// Callers must test it with Empty before using its size.
RECT Intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool Empty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

inline DWORD Blend(DWORD src, DWORD dst, unsigned a)
{
    // src over dst with coverage a (0..255), straight colours.
    unsigned ia = 255 - a;
    // Adding 127 before the division rounds to nearest. Source 200 over 100 with a = 128 gives
    // (25600 + 12700 + 127) / 255 = 150. The top byte of the result is left zero.
    unsigned r = (((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * ia + 127) / 255;
    unsigned g = (((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia + 127) / 255;
    unsigned b = ((src & 0xFF) * a + (dst & 0xFF) * ia + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

inline DWORD BlendPremultiplied(DWORD src, DWORD dst, unsigned constant)
{
    // Premultiplied src scaled by a constant alpha, over dst.
    unsigned sa = ((src >> 24) * constant + 127) / 255;
    unsigned ia = 255 - sa;
    auto ch = [&](int shift) {
        unsigned s = (((src >> shift) & 0xFF) * constant + 127) / 255;
        unsigned v = s + (((dst >> shift) & 0xFF) * ia + 127) / 255;
        // A source channel larger than its alpha can push the sum past 255; unclamped, it would
        // carry into the neighbouring channel when shifted.
        return std::min(v, 255u);
    };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

} // namespace

THeadlessBackend::THeadlessBackend()
{
    MakeScreen();
    // Whoever draws on or reads the screen through the graphics layer sees
    // it composed first.
    GdiSetScreenRefreshHook([] { HeadlessBackend().BringUpToDate(); });
}

void THeadlessBackend::MakeScreen()
{
    // FSize must hold the new size before this runs; the constructor and SetScreenSize both build
    // the screen here.
    GdiSetScreenSize(FSize.cx, FSize.cy);
    FScreen = CreateTopDownDIB(FSize.cx, FSize.cy);
    GdiSetScreenSurface(FScreen);
}

bool THeadlessBackend::SetScreenSize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return false;
    if (width == FSize.cx && height == FSize.cy)
        return true;
    // Handles are gathered under the lock but messaged after it is released, since window
    // procedures run arbitrary code. Handles, unlike TWnd pointers, can still be passed on if a
    // window goes in between.
    std::vector<HWND> tops;
    {
        // (no composition runs on the screen that goes)
        std::lock_guard lock(User().Lock);
        // The graphics layer lets go of the old screen before it is deleted.
        HBITMAP old = FScreen;
        GdiSetScreenSurface(nullptr);
        DeleteObject(old);
        FSize = SIZE{width, height};
        MakeScreen();
        TWnd* desktop = DesktopWnd();
        desktop->Rect = RECT{0, 0, width, height};
        desktop->Client = desktop->Rect;
        for (TWnd* t : desktop->Children)
            tops.push_back(t->Handle);
    }
    // The new bitmap holds no composed picture yet, so all of it is pending.
    MarkDirty(RECT{0, 0, width, height});
    for (HWND t : tops)
        SendMessage(t, WM_DISPLAYCHANGE, 32, MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
    return true;
}

IWindowBackend& DefaultWindowBackend() { return HeadlessBackend(); }

THeadlessBackend& HeadlessBackend()
{
    // Never deleted, so the reference stays valid even while other static objects are destroyed at
    // exit.
    static auto* b = new THeadlessBackend;
    return *b;
}

namespace {

constexpr LONG kShadow = kDropShadowWidth;

bool CastsShadow(const TWnd* w) { return w->Class && (w->Class->Style & CS_DROPSHADOW); }

// Accepts a null window, which WindowChanged passes when the handle no longer resolves; the
// rectangle then comes back unchanged.
RECT WithShadow(const TWnd* w, RECT r)
{
    if (w && CastsShadow(w)) {
        r.right += kShadow;
        r.bottom += kShadow;
    }
    return r;
}

// Darkens the band right of and below wr inside clip, fading outward.
void DrawShadow(const TPixelLayout& S, const RECT& wr, const RECT& clip)
{
    // The band is the window's rectangle moved right and down by kShadow, so the shadow starts
    // that far below the top right corner and right of the bottom left one.
    const RECT band{wr.left + kShadow, wr.top + kShadow, wr.right + kShadow, wr.bottom + kShadow};
    const RECT area = Intersect(band, clip);
    for (LONG y = area.top; y < area.bottom; ++y) {
        auto* row = reinterpret_cast<DWORD*>(S.Row(y));
        const LONG dy = y >= wr.bottom ? y - wr.bottom + 1 : 0;
        for (LONG x = area.left; x < area.right; ++x) {
            const LONG dx = x >= wr.right ? x - wr.right + 1 : 0;
            if (dx == 0 && dy == 0)
                continue;  // under the window itself
            // The distance runs from 1 just outside the window to kShadow at the far edge. Taking
            // the larger of the two gives the corner square steps.
            const LONG d = std::max(dx, dy);
            const DWORD keep = 255 - static_cast<DWORD>(DropShadowAlpha(d));
            const DWORD p = row[x];
            row[x] = ((((p >> 16) & 0xFF) * keep / 255) << 16) | ((((p >> 8) & 0xFF) * keep / 255) << 8) |
                     ((p & 0xFF) * keep / 255);
        }
    }
}

}  // namespace

void THeadlessBackend::WindowCreated(HWND wnd)
{
    std::lock_guard lock(FPendingLock);
    // A handle value may be used again; left in FGone, it would keep the new window off the
    // screen.
    FGone.erase(wnd);
}

bool THeadlessBackend::NoteShown(HWND wnd, bool shown)
{
    std::lock_guard lock(FShownLock);
    // Records the new state and returns the previous one: true if the window was already noted as
    // shown.
    return shown ? !FShown.insert(wnd).second : FShown.erase(wnd) > 0;
}

void THeadlessBackend::WindowDestroyed(HWND wnd)
{
    NoteShown(wnd, false);
    TWnd* w = WndFromHandle(wnd);
    const bool shown = w && w->Visible();
    const RECT place = shown ? WithShadow(w, WindowScreenRect(w)) : RECT{};
    // The window is still linked while it goes, and for a moment after:
    // from now on it is composed no more, and its place shows what lies
    // below it.
    std::lock_guard lock(FPendingLock);
    // The handle and the area are recorded under one lock. Otherwise a composition in between
    // could use up the dirty area while still drawing the window.
    FGone.insert(wnd);
    MarkDirtyLocked(place);
}

void THeadlessBackend::WindowChanged(HWND wnd, const RECT& oldScreenRect)
{
    TWnd* w = WndFromHandle(wnd);
    const bool shown = w && w->Visible();
    // NoteShown stands first so that the state is recorded in every case. Only a window hidden
    // both before and now is skipped; one just hidden still has its old place redrawn.
    if (!NoteShown(wnd, shown) && !shown)
        return;
    MarkDirty(WithShadow(w, oldScreenRect));
    if (w) {
        const RECT now = WindowScreenRect(w);
        if (!(now == oldScreenRect))
            MarkDirty(WithShadow(w, now));
    }
}

void THeadlessBackend::Present(HWND wnd, const RECT& surfaceRect)
{
    TWnd* w = WndFromHandle(wnd);
    if (!w || !IsReallyVisible(w))
        return;
    NoteShown(wnd, true);
    RECT r = WindowScreenRect(w);
    // surfaceRect is relative to the window's top left corner. For a window at (100, 50), the area
    // (10, 10, 30, 20) becomes (110, 60, 130, 70) on the screen, then is clipped to the window.
    RECT s{r.left + surfaceRect.left, r.top + surfaceRect.top, r.left + surfaceRect.right, r.top + surfaceRect.bottom};
    MarkDirty(Intersect(s, r));
}

void THeadlessBackend::MarkDirty(const RECT& area)
{
    std::lock_guard lock(FPendingLock);
    MarkDirtyLocked(area);
}

// The caller holds FPendingLock. Empty and inverted areas are dropped here, so callers may pass an
// unchecked intersection.
void THeadlessBackend::MarkDirtyLocked(const RECT& area)
{
    if (Empty(area))
        return;
    // (a paint of the same place again, the common case, adds nothing)
    if (FPending.Complexity() == SIMPLEREGION && Intersect(FPending.Bounds(), area) == area)
        return;
    // The shortcut above needs a region of one rectangle: the bounds of several may cover gaps
    // that are not pending, so those areas are combined in full.
    FPending.Combine(FPending, TRegion(area), RGN_OR);
    FHasPending = true;
}

void THeadlessBackend::Invalidate(const RECT* area)
{
    MarkDirty(area ? *area : RECT{0, 0, FSize.cx, FSize.cy});
}

TRegion THeadlessBackend::TakePending(std::unordered_set<HWND>& gone)
{
    std::lock_guard lock(FPendingLock);
    TRegion dirty;
    std::swap(dirty, FPending);
    FHasPending = false;
    // Windows gone whose records went too are left out of the list.
    std::erase_if(FGone, [](HWND wnd) { return !WndFromHandle(wnd); });
    // Copied, not moved: a destroyed window that is still linked must be left out of later
    // compositions too.
    gone = FGone;
    return dirty;
}

void THeadlessBackend::BringUpToDate()
{
    if (!FHasPending)
        return;
    // User().Lock first, as everywhere: the presenting threads take only
    // FPendingLock, and never while they wait for it.
    std::lock_guard user(User().Lock);
    std::unordered_set<HWND> gone;
    // The region is taken whole before drawing starts. Areas marked meanwhile go into the new
    // pending region and wait for the next call.
    const TRegion dirty = TakePending(gone);
    for (const RECT& r : dirty.Rects())
        ComposeLocked(r, gone);
}

void THeadlessBackend::Compose(const RECT* area)
{
    std::lock_guard user(User().Lock);
    std::unordered_set<HWND> gone;
    if (!area) {
        // Everything is composed now: nothing is left pending.
        TakePending(gone);
        ComposeLocked(RECT{0, 0, FSize.cx, FSize.cy}, gone);
        return;
    }
    {
        // A partial composition leaves the pending region alone, so the same area may be drawn
        // again later.
        std::lock_guard lock(FPendingLock);
        gone = FGone;
    }
    ComposeLocked(*area, gone);
}

// The caller holds User().Lock, which keeps the window list and surfaces stable. The area is
// filled with the desktop colour and then painted from the back window to the front one.
void THeadlessBackend::ComposeLocked(const RECT& area, const std::unordered_set<HWND>& gone)
{
    TGdiBitmap* screen = BitmapFromHandle(FScreen);
    if (!screen)
        return;
    const RECT dirty = Intersect(area, RECT{0, 0, FSize.cx, FSize.cy});
    if (Empty(dirty))
        return;
    const TPixelLayout& S = screen->Layout;
    DWORD desktop = ColorRefToPixel(GetSysColor(COLOR_DESKTOP)) & 0xFFFFFF;
    for (LONG y = dirty.top; y < dirty.bottom; ++y) {
        auto* row = reinterpret_cast<DWORD*>(S.Row(y));
        std::fill(row + dirty.left, row + dirty.right, desktop);
    }
    FComposed += static_cast<long long>(dirty.right - dirty.left) * (dirty.bottom - dirty.top);

    const auto& tops = DesktopWnd()->Children;
    // The children are listed front first, so walking them backwards lets the front window paint
    // last.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        TWnd* w = *it;
        if (!w->Visible() || !w->Surface || gone.contains(w->Handle))
            continue;
        bool layered = (w->ExStyle & WS_EX_LAYERED) != 0;
        // A layered window shows nothing until it has been given attributes or a picture.
        if (layered && !w->LayeredAttrs && !w->LayeredPicture)
            continue;
        TGdiBitmap* surf = BitmapFromHandle(w->Surface);
        if (!surf)
            continue;
        RECT wr = w->Rect;
        // Drawn before the test for an empty part, because the shadow can reach into the area when
        // the window itself does not.
        if (CastsShadow(w))
            DrawShadow(S, wr, dirty);
        RECT part = Intersect(dirty, wr);
        if (Empty(part))
            continue;
        TRegion pieces(part);
        if (w->Rgn) {
            // The window's region is in its own coordinates, so a copy is moved to the screen
            // position and the original stays untouched.
            TRegion shape = *w->Rgn;
            shape.Offset(wr.left, wr.top);
            pieces.Combine(pieces, shape, RGN_AND);
        }
        const TPixelLayout& L = surf->Layout;
        DWORD key = 0;
        bool keyed = false;
        unsigned alpha = 255;
        bool perPixel = false;
        if (layered && w->LayeredAttrs) {
            keyed = (w->LayeredFlags & LWA_COLORKEY) != 0;
            // The top byte is masked off here and in the comparison below, so only the colour
            // decides whether a pixel matches the key.
            key = ColorRefToPixel(w->LayeredKey) & 0xFFFFFF;
            alpha = (w->LayeredFlags & LWA_ALPHA) ? w->LayeredAlpha : 255;
        } else if (layered && w->LayeredPicture) {
            keyed = w->PictureKeyed;
            key = ColorRefToPixel(w->PictureKey) & 0xFFFFFF;
            alpha = w->PictureAlpha;
            perPixel = w->PicturePerPixel;
        }
        for (const RECT& p : pieces.Rects()) {
            for (LONG y = p.top; y < p.bottom; ++y) {
                LONG sy = y - wr.top;
                // The surface can be smaller than the window. Rows outside it, and columns past
                // its width through x1, keep what lies below.
                if (sy < 0 || sy >= L.Height)
                    continue;
                auto* dst = reinterpret_cast<DWORD*>(S.Row(y));
                auto* src = reinterpret_cast<const DWORD*>(L.Row(sy));
                LONG x0 = p.left, x1 = std::min<LONG>(p.right, wr.left + L.Width);
                // Opaque windows are copied directly; blending with alpha 255 would give the same
                // colours at more cost per pixel.
                if (!keyed && !perPixel && alpha == 255) {
                    for (LONG x = x0; x < x1; ++x)
                        dst[x] = src[x - wr.left] & 0xFFFFFF;
                    continue;
                }
                for (LONG x = x0; x < x1; ++x) {
                    DWORD s = src[x - wr.left];
                    if (keyed && (s & 0xFFFFFF) == key)
                        continue;
                    dst[x] = perPixel ? BlendPremultiplied(s, dst[x], alpha) : Blend(s, dst[x], alpha);
                }
            }
        }
    }
}

HBITMAP THeadlessBackend::Screen()
{
    // The returned handle is good only until SetScreenSize replaces the bitmap.
    BringUpToDate();
    return FScreen;
}

COLORREF THeadlessBackend::Pixel(int x, int y)
{
    // (a read on one thread while another composes)
    std::lock_guard user(User().Lock);
    // This takes User().Lock a second time on the same thread, so that lock has to be recursive.
    BringUpToDate();
    TGdiBitmap* screen = BitmapFromHandle(FScreen);
    if (!screen || x < 0 || y < 0 || x >= FSize.cx || y >= FSize.cy)
        return CLR_INVALID;
    DWORD p;
    std::memcpy(&p, screen->Layout.Row(y) + x * 4, 4);
    return PixelToColorRef(p);
}

void HeadlessMouseMove(int x, int y)
{
    TInputEvent e;
    e.Kind = TInputKind::MouseMove;
    e.Pt = POINT{x, y};
    UserPostInput(e);
}

namespace {

void Button(TMouseButton b, bool down)
{
    TInputEvent e;
    e.Kind = down ? TInputKind::ButtonDown : TInputKind::ButtonUp;
    e.Button = b;
    GetCursorPos(&e.Pt);
    UserPostInput(e);
}

void Key(WORD vk, bool down)
{
    TInputEvent e;
    e.Kind = down ? TInputKind::KeyDown : TInputKind::KeyUp;
    e.Vk = vk;
    UserPostInput(e);
}

} // namespace

void HeadlessMouseDown(TMouseButton button)
{
    Button(button, true);
}

void HeadlessMouseUp(TMouseButton button)
{
    Button(button, false);
}

void HeadlessClick(int x, int y, TMouseButton button)
{
    // The move goes first because Button takes its position from GetCursorPos.
    HeadlessMouseMove(x, y);
    Button(button, true);
    Button(button, false);
}

void HeadlessWheel(int delta)
{
    TInputEvent e;
    e.Kind = TInputKind::Wheel;
    e.WheelDelta = delta;
    GetCursorPos(&e.Pt);
    UserPostInput(e);
}

void HeadlessKeyDown(WORD vk)
{
    Key(vk, true);
}

void HeadlessKeyUp(WORD vk)
{
    Key(vk, false);
}

void HeadlessKeyPress(WORD vk)
{
    Key(vk, true);
    Key(vk, false);
}

void HeadlessTypeText(const std::string& text)
{
    // A character's place in this string is the digit key that types it with Shift on a US
    // keyboard: '%' is at index 5, so it becomes Shift and '5'.
    static const char* shifted = ")!@#$%^&*(";
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        WORD vk = 0;
        bool shift = false;
        if (c >= 'a' && c <= 'z') {
            // Letter key codes equal the capital letters: 'a' is 97, and 97 - 32 is 65, 'A'.
            vk = static_cast<WORD>(c - 32);
        } else if (c >= 'A' && c <= 'Z') {
            vk = c;
            shift = true;
        } else if (c >= '0' && c <= '9') {
            vk = c;
        } else if (c == ' ') {
            vk = VK_SPACE;
        } else if (c < 0x80 && std::strchr(shifted, c)) {
            vk = static_cast<WORD>('0' + (std::strchr(shifted, c) - shifted));
            shift = true;
        }
        if (vk) {
            if (shift)
                Key(VK_SHIFT, true);
            Key(vk, true);
            Key(vk, false);
            if (shift)
                Key(VK_SHIFT, false);
            continue;
        }
        // Anything else arrives as a character (UTF-8 decoded).
        char32_t ch = c;
        // The lead byte tells how many bytes follow and how many of its own bits count. For C3 A9,
        // extra is 1, the lead gives 3, and (3 << 6) | 0x29 is E9. A sequence cut off by the end
        // of the text is sent as far as it got.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) {
            ch = c & (0x3F >> extra);
            for (int k = 0; k < extra && i + 1 < text.size(); ++k)
                ch = (ch << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F);
        }
        TInputEvent e;
        e.Kind = TInputKind::Char;
        e.Char = ch;
        UserPostInput(e);
    }
}

int HeadlessProcessMessages()
{
    int n = 0;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            // The quit message is posted again so that an outer loop on this thread still sees it;
            // it is not counted in the result.
            PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        TranslateMessage(&m);
        DispatchMessage(&m);
        if (++n > 100000)
            break;  // a window that never validates itself
    }
    UserIdleFlush();
    return n;
}

void HeadlessReset()
{
    std::vector<HWND> mine;
    {
        std::lock_guard lock(User().Lock);
        // Only the calling thread's windows are collected, and they are destroyed after the loop
        // because destroying one changes the list being walked.
        for (TWnd* t : DesktopWnd()->Children)
            if (t->ThreadId == GetCurrentThreadId())
                mine.push_back(t->Handle);
    }
    for (HWND h : mine)
        DestroyWindow(h);
    // Input and queue are cleared after the windows are gone, so that messages posted during their
    // destruction are dropped as well.
    UserResetInput();
    TThreadQueue& q = CurrentQueue();
    q.Timers.clear();
    {
        std::lock_guard lock(q.Lock);
        q.Posted.clear();
        q.Input.clear();
        q.QuitPosted = false;
    }
    q.Active = nullptr;
    q.Focus = nullptr;
    User().Capture = nullptr;
    User().Foreground = nullptr;
    // Without an area the whole screen becomes pending, so the next read composes it afresh.
    HeadlessBackend().Invalidate();
}
