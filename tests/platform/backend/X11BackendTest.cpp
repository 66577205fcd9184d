// The x11 back-end on the test display: windows painted and shaped on the
// real X screen (read back from the root window by a second connection),
// a native child window another client draws into, X events turned into
// window messages, and the program started on the display. Tests skip when
// no display is reachable.
#include "platform/backend/BackendSelect.h"
#include "platform/backend/Headless.h"
#include "platform/backend/X11.h"
#include "platform/backend/X11Keys.h"
#include "platform/gdi/ImageFormats.h"
#include "platform/gdi/PngFormat.h"
#include "platform/gdi/SystemModules.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/user/Composition.h"
#include "platform/user/Cursors.h"
#include "support/TestSupport.h"
#include "support/X11ScreenReader.h"
#include "support/X11TestSession.h"
#include "support/WindowTestSupport.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <thread>

using namespace wintest;
using tarnello::test::ReadTextFile;
using tarnello::test::TempDir;
using tarnello::test::WriteTextFile;

namespace {

TX11Backend* SharedBackend() { return tarnello::test::SharedX11Backend(); }

class X11Test : public TWindowTest {
protected:
    // A window minimised and shown again, by the program itself or by the
    // window manager (the restore tests below).
    void MinimiseAndRestore(bool ByTheManager);
    // A fresh back-end that finds a compositing manager: the second
    // connection stands in for one, owning the manager's selection while the
    // back-end connects.
    std::unique_ptr<TX11Backend> OpenUnderACompositor()
    {
        Window owner = XCreateSimpleWindow(Peer, DefaultRootWindow(Peer), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(Peer, XInternAtom(Peer, "_NET_WM_CM_S0", False), owner, CurrentTime);
        XSync(Peer, False);
        std::unique_ptr<TX11Backend> composited = TX11Backend::Open();
        XDestroyWindow(Peer, owner);
        XSync(Peer, False);
        return composited;
    }
    void SetUp() override
    {
        TWindowTest::SetUp();
        B = SharedBackend();
        if (!B)
            GTEST_SKIP() << "no X display";
        SetUserBackend(B);
        Peer = XOpenDisplay(nullptr);
        ASSERT_NE(Peer, nullptr);
    }
    void TearDown() override
    {
        State.Hook = nullptr;  // it may capture the test's locals
        if (B) {
            HeadlessReset();
            B->Sync();
            SetUserBackend(nullptr);
        }
        if (Peer)
            XCloseDisplay(Peer);
        TWindowTest::TearDown();
    }

    // Runs messages until cond holds (up to two seconds).
    template <class F> bool PumpUntil(F cond, int ms = 2000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            HeadlessProcessMessages();
            B->Sync();
            XSync(Peer, False);
            HeadlessProcessMessages();
            if (cond())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    void Settle()
    {
        PumpUntil([] { return false; }, 60);
    }

    // Gives a layered window a W x H picture of premultiplied pixels
    // (Pixel(x, y)) at (X, Y) with constant alpha Alpha, through
    // UpdateLayeredWindow.
    static bool PushPicture(HWND Wnd, int X, int Y, int W, int H, const std::function<DWORD(int, int)>& Pixel,
                            BYTE Alpha = 255)
    {
        void* bits = nullptr;
        HBITMAP pic = CreateTopDownDIB(W, H, &bits);
        auto* px = static_cast<DWORD*>(bits);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                px[y * W + x] = Pixel(x, y);
        HDC mem = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mem, pic);
        POINT at{X, Y}, src{0, 0};
        SIZE size{W, H};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, Alpha, AC_SRC_ALPHA};
        const bool ok = UpdateLayeredWindow(Wnd, nullptr, &at, &size, mem, &src, 0, &blend, ULW_ALPHA) != 0;
        SelectObject(mem, old);
        DeleteDC(mem);
        DeleteObject(pic);
        return ok;
    }

    // Where a window stands among the root's children (its frame, when
    // managed), bottom first; -1 when it cannot be told.
    long StackPlace(HWND w)
    {
        const Window root = DefaultRootWindow(Peer);
        Window x = B->XWindowOf(w);
        for (;;) {
            Window r = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(Peer, x, &r, &parent, &kids, &n))
                return -1L;
            if (kids)
                XFree(kids);
            if (parent == root || parent == 0)
                break;
            x = parent;
        }
        Window r = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(Peer, root, &r, &parent, &kids, &n))
            return -1L;
        const std::vector<Window> all(kids, kids + n);
        if (kids)
            XFree(kids);
        return static_cast<long>(std::find(all.begin(), all.end(), x) - all.begin());
    }
    // Whether the window is mapped and shown on the screen.
    bool Viewable(HWND w)
    {
        XWindowAttributes wa{};
        return B->XWindowOf(w) && XGetWindowAttributes(Peer, B->XWindowOf(w), &wa) && wa.map_state == IsViewable;
    }
    // The window holding the X keyboard focus.
    Window XFocus()
    {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(Peer, &f, &revert);
        return f;
    }
    // Whether the window is marked to stay above the ordinary ones
    // (_NET_WM_STATE_ABOVE).
    bool MarkedAbove(HWND w)
    {
        const Atom netState = XInternAtom(Peer, "_NET_WM_STATE", False);
        const Atom above = XInternAtom(Peer, "_NET_WM_STATE_ABOVE", False);
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        bool found = false;
        if (XGetWindowProperty(Peer, B->XWindowOf(w), netState, 0, 64, False, XA_ATOM, &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* atoms = reinterpret_cast<const unsigned long*>(data);
            found = std::find(atoms, atoms + n, above) != atoms + n;
        }
        if (data)
            XFree(data);
        return found;
    }

    // The root window's pixels as 0xRRGGBB, read by the second connection.
    DWORD RootPixel(int x, int y)
    {
        XImage* img = XGetImage(Peer, DefaultRootWindow(Peer), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!img)
            return 0xFFFFFFFF;
        DWORD p = static_cast<DWORD>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
        XDestroyImage(img);
        return p;
    }
    void SaveScreenshot(const RECT& r, const char* name)
    {
        const char* dir = std::getenv("TARNELLO_TEST_TMP");
        if (!dir)
            return;
        int w = r.right - r.left, h = r.bottom - r.top;
        XImage* img = XGetImage(Peer, DefaultRootWindow(Peer), r.left, r.top, static_cast<unsigned>(w),
                                static_cast<unsigned>(h), AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        TDibImage dib;
        dib.Allocate(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                DWORD p = (static_cast<DWORD>(XGetPixel(img, x, y)) & 0xFFFFFF) | 0xFF000000;
                std::memcpy(dib.Row(y) + x * 4, &p, 4);
            }
        XDestroyImage(img);
        std::vector<uint8_t> png;
        WritePng(dib, png);
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    TX11Backend* B = nullptr;
    Display* Peer = nullptr;
    std::map<HWND, COLORREF> Colours;
};

// Each test keeps to its own band of the shared screen, so that tests run
// side by side do not cover each other's windows.

TEST_F(X11Test, PaintedAndShapedWindowsShowOnTheScreen)
{
    const int errorsBefore = X11ErrorCount(); // other tests of this process provoke errors on purpose
    PaintSolid([this](HWND h) { return Colours[h]; });
    HWND under = Top("Under", 300, 20, 220, 220, WS_POPUP);
    HWND shaped = Top("Shaped", 320, 40, 180, 180, WS_POPUP);
    HWND plain = Top("Plain", 40, 40, 200, 120, WS_POPUP);
    Colours[under] = RGB(255, 255, 255);
    Colours[shaped] = RGB(20, 160, 40);
    Colours[plain] = RGB(200, 30, 30);
    // A ring: the hole shows the window beneath.
    HRGN ring = CreateRectRgn(0, 0, 180, 180);
    HRGN hole = CreateRectRgn(60, 60, 120, 120);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    DeleteObject(hole);
    SetWindowRgn(shaped, ring, TRUE_);
    for (HWND h : {under, shaped, plain})
        ShowWindow(h, SW_SHOWNOACTIVATE);
    SetWindowText(plain, "Plain \xC3\xA9t\xC3\xA9");

    // The windows reach the screen one by one: wait for every one of them.
    PumpUntil([&] {
        return RootPixel(330, 50) == 0x14A028 && RootPixel(100, 100) == 0xC81E1E && RootPixel(410, 130) == 0xFFFFFF &&
               RootPixel(330, 200) == 0x14A028 && RootPixel(305, 25) == 0xFFFFFF;
    }, 10000);
    EXPECT_EQ(RootPixel(330, 50), 0x14A028);
    EXPECT_EQ(RootPixel(100, 100), 0xC81E1E);   // the plain window
    EXPECT_EQ(RootPixel(410, 130), 0xFFFFFF);   // through the hole
    EXPECT_EQ(RootPixel(330, 200), 0x14A028);   // the ring
    EXPECT_EQ(RootPixel(305, 25), 0xFFFFFF);    // beneath, beside the ring
    SaveScreenshot(RECT{20, 10, 540, 260}, "x11-shaped.png");

    // Painting again shows without a new map; moving carries the window.
    Colours[plain] = RGB(30, 30, 220);
    InvalidateRect(plain, nullptr, TRUE_);
    ASSERT_TRUE(PumpUntil([&] { return RootPixel(100, 100) == 0x1E1EDC; }));
    SetWindowPos(plain, nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return RootPixel(250, 170) == 0x1E1EDC; }));

    // The title reaches the window manager's property as UTF-8.
    Atom netName = XInternAtom(Peer, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(Peer, B->XWindowOf(plain), netName, 0, 256, False, AnyPropertyType, &type, &format, &n,
                                 &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), "Plain \xC3\xA9t\xC3\xA9");
    XFree(data);
    // The Latin-1 title has a '?' for each character the drawing shows that
    // is not ASCII: a whole valid sequence, and each byte that starts none.
    const auto latinTitle = [&] {
        unsigned char* d = nullptr;
        std::string t;
        if (XGetWindowProperty(Peer, B->XWindowOf(plain), XA_WM_NAME, 0, 256, False, AnyPropertyType, &type, &format,
                               &n, &after, &d) == Success && d) {
            t.assign(reinterpret_cast<char*>(d), n);
            XFree(d);
        }
        return t;
    };
    EXPECT_EQ(latinTitle(), "Plain ?t?");
    SetWindowText(plain, "a\x8f\xa0\xaf" "b\xc3\xa9");
    InvalidateRect(plain, nullptr, TRUE_);  // the title goes out with the window's next picture
    EXPECT_TRUE(PumpUntil([&] { return latinTitle() == "a???b?"; })) << latinTitle();

    // Another client painting over the window is undone on Expose.
    Window xw = B->XWindowOf(plain);
    GC gc = XCreateGC(Peer, xw, 0, nullptr);
    XSetForeground(Peer, gc, 0x000000);
    XFillRectangle(Peer, xw, gc, 0, 0, 200, 120);
    XFreeGC(Peer, gc);
    XSync(Peer, False);
    EXPECT_EQ(RootPixel(150, 150), 0x000000u);
    XClearArea(Peer, xw, 0, 0, 0, 0, True);
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(150, 150) == 0x1E1EDC; }));

    // Hiding unmaps: the window beneath shows again.
    ShowWindow(shaped, SW_HIDE);
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(330, 200) == 0xFFFFFF; }));
    EXPECT_EQ(X11ErrorCount(), errorsBefore);
}

TEST_F(X11Test, LayeredWindowsWithoutCompositorCutAwayTransparentPixels)
{
    if (B->Compositing())
        GTEST_SKIP() << "a compositing manager blends layered windows itself";
    PaintSolid([this](HWND h) { return Colours[h]; });
    HWND under = Top("Under", 600, 20, 200, 200, WS_POPUP);
    Colours[under] = RGB(255, 255, 255);
    ShowWindow(under, SW_SHOWNOACTIVATE);

    // A per-pixel picture: the left half fully transparent, the right half
    // half-transparent red (shown opaque), a key-coloured window beside it.
    HWND glow = Top("Glow", 620, 40, 100, 60, WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    // Premultiplied red at half alpha on the right.
    ASSERT_TRUE(PushPicture(glow, 620, 40, 100, 60, [](int x, int) -> DWORD { return x < 50 ? 0 : 0x80800000; }));
    ShowWindow(glow, SW_SHOWNOACTIVATE);

    HWND keyed = Top("Keyed", 620, 120, 100, 60, WS_POPUP, WS_EX_LAYERED);
    Colours[keyed] = RGB(255, 0, 255);
    SetLayeredWindowAttributes(keyed, RGB(255, 0, 255), 255, LWA_COLORKEY);
    ShowWindow(keyed, SW_SHOWNOACTIVATE);

    ASSERT_TRUE(PumpUntil([&] { return RootPixel(700, 70) == 0x800000; }));
    EXPECT_EQ(RootPixel(630, 70), 0xFFFFFF);   // alpha 0 cut away
    EXPECT_EQ(RootPixel(660, 150), 0xFFFFFF);  // the key colour cut away
    SaveScreenshot(RECT{590, 10, 810, 230}, "x11-layered.png");
}

TEST_F(X11Test, LayeredPictureGetsAnArgbWindowUnderACompositor)
{
    std::unique_ptr<TX11Backend> composited = OpenUnderACompositor();
    ASSERT_NE(composited, nullptr);
    ASSERT_TRUE(composited->Compositing());
    SetUserBackend(composited.get());

    HWND glow = Top("Glow", 860, 20, 100, 60, WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    // And half the whole.
    ASSERT_TRUE(
        PushPicture(glow, 860, 20, 100, 60, [](int x, int) -> DWORD { return x < 50 ? 0 : 0x80800000; }, 128));
    ShowWindow(glow, SW_SHOWNOACTIVATE);
    HeadlessProcessMessages();
    composited->Sync();

    Window xw = composited->XWindowOf(glow);
    ASSERT_NE(xw, 0u);
    XWindowAttributes wa{};
    XGetWindowAttributes(Peer, xw, &wa);
    EXPECT_EQ(wa.depth, 32);
    // Premultiplied pixels scaled by the constant alpha, nothing cut away.
    XImage* img = XGetImage(Peer, xw, 0, 0, 100, 60, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(XGetPixel(img, 75, 30), 0x40400000u);
    EXPECT_EQ(XGetPixel(img, 25, 30), 0u);
    XDestroyImage(img);
    HeadlessReset();
    composited->Sync();
    SetUserBackend(B);
}

// Blur behind a window, asked for through "dwmapi.dll": set as the blur
// hint only while the compositing manager lists it in _NET_SUPPORTED, and kept
// when the window's picture moves it to an ARGB window.
TEST_F(X11Test, BlurBehindIsTheManagersHintOnlyWhereItListsIt)
{
    const Atom supported = XInternAtom(Peer, "_NET_SUPPORTED", False);
    const Atom hint = XInternAtom(Peer, "_KDE_NET_WM_BLUR_BEHIND_REGION", False);
    const Window root = DefaultRootWindow(Peer);
    auto listHint = [&](bool On) {
        if (On) {
            Atom atoms[2] = {XInternAtom(Peer, "_NET_WM_NAME", False), hint};
            XChangeProperty(Peer, root, supported, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(atoms), 2);
        } else {
            XDeleteProperty(Peer, root, supported);
        }
        XSync(Peer, False);
    };
    // The hint's value on an X window: nullopt when it is not set.
    auto hintOf = [&](Window xw) -> std::optional<std::vector<long>> {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(Peer, xw, hint, 0, 64, False, XA_CARDINAL, &type, &format, &n, &after, &data) !=
                Success ||
            type != XA_CARDINAL) {
            if (data)
                XFree(data);
            return std::nullopt;
        }
        std::vector<long> v(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + n);
        XFree(data);
        return v;
    };
    using TIsEnabled = long (*)(BOOL*);
    using TEnableBlur = long (*)(HWND, const DWM_BLURBEHIND*);
    auto isEnabled = reinterpret_cast<TIsEnabled>(SystemModuleProc("dwmapi.dll", "DwmIsCompositionEnabled"));
    auto enableBlur = reinterpret_cast<TEnableBlur>(SystemModuleProc("dwmapi.dll", "DwmEnableBlurBehindWindow"));
    ASSERT_NE(isEnabled, nullptr);
    ASSERT_NE(enableBlur, nullptr);
    auto composed = [&] {
        BOOL on = 7;
        EXPECT_EQ(isEnabled(&on), kDwmOk);
        return on == TRUE_;
    };

    // No compositing manager: no blur, listed or not, and nothing is set.
    listHint(true);
    EXPECT_FALSE(composed());
    DWM_BLURBEHIND whole;
    whole.dwFlags = DWM_BB_ENABLE;
    whole.fEnable = TRUE_;
    HWND plain = Top("Plain", 860, 300, 100, 60, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(enableBlur(plain, &whole), kDwmCompositionDisabled);
    B->Sync();
    EXPECT_FALSE(hintOf(B->XWindowOf(plain)).has_value());
    DestroyWindow(plain);

    std::unique_ptr<TX11Backend> composited = OpenUnderACompositor();
    ASSERT_NE(composited, nullptr);
    SetUserBackend(composited.get());
    EXPECT_TRUE(composed());
    // A manager that does not list the hint: no blur.
    listHint(false);
    EXPECT_FALSE(composed());
    HWND strip = Top("Strip", 860, 300, 100, 60, WS_POPUP, WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);

    listHint(true);
    ASSERT_TRUE(composed());
    EXPECT_EQ(enableBlur(nullptr, &whole), kDwmInvalidArg);
    EXPECT_EQ(enableBlur(strip, nullptr), kDwmInvalidArg);
    // A band along the top and down the left side, asked for before the
    // window has its picture.
    HRGN band = CreateRectRgn(0, 0, 100, 4);
    HRGN side = CreateRectRgn(0, 4, 4, 60);
    CombineRgn(band, band, side, RGN_OR);
    DWM_BLURBEHIND region;
    region.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
    region.fEnable = TRUE_;
    region.hRgnBlur = band;
    ASSERT_EQ(enableBlur(strip, &region), kDwmOk);
    const Window before = composited->XWindowOf(strip);

    ASSERT_TRUE(PushPicture(strip, 860, 300, 100, 60, [](int, int) -> DWORD { return 0x80404040u; }));
    ShowWindow(strip, SW_SHOWNOACTIVATE);
    HeadlessProcessMessages();
    composited->Sync();
    const Window xw = composited->XWindowOf(strip);
    EXPECT_NE(xw, before);  // the picture's ARGB window
    auto set = hintOf(xw);
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(*set, (std::vector<long>{0, 0, 100, 4, 0, 4, 4, 56}));

    // The whole window: an empty list; ended: gone.
    ASSERT_EQ(enableBlur(strip, &whole), kDwmOk);
    composited->Sync();
    set = hintOf(xw);
    ASSERT_TRUE(set.has_value());
    EXPECT_TRUE(set->empty());
    // An empty region blurs nothing.
    HRGN none = CreateRectRgn(0, 0, 0, 0);
    region.hRgnBlur = none;
    ASSERT_EQ(enableBlur(strip, &region), kDwmOk);
    composited->Sync();
    EXPECT_FALSE(hintOf(xw).has_value());
    ASSERT_EQ(enableBlur(strip, &whole), kDwmOk);
    whole.fEnable = FALSE_;
    ASSERT_EQ(enableBlur(strip, &whole), kDwmOk);
    composited->Sync();
    EXPECT_FALSE(hintOf(xw).has_value());
    DeleteObject(none);
    DeleteObject(side);
    DeleteObject(band);

    listHint(false);
    HeadlessReset();
    composited->Sync();
    SetUserBackend(B);
}

TEST_F(X11Test, DropShadowIsAWindowBelowThePopupOnlyUnderACompositor)
{
    WNDCLASS wc{};
    wc.style = CS_DROPSHADOW;
    wc.lpfnWndProc = &LoggingProc;
    wc.lpszClassName = "ShadowWnd";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
    RegisterClass(&wc);
    auto popup = [](const char* name, int x, int y) {
        return CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ShadowWnd", name, WS_POPUP, x, y, 120, 80, nullptr,
                              nullptr, nullptr, nullptr);
    };
    auto rootChildren = [&] {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        XQueryTree(Peer, DefaultRootWindow(Peer), &root, &parent, &kids, &n);
        std::vector<Window> all(kids, kids + n);  // bottom first
        if (kids)
            XFree(kids);
        return all;
    };

    // Nothing could blend a shadow without a compositing manager: none.
    // (Another test program on the shared display may hold a compositor's
    // selection for a moment: then this half says nothing.)
    HWND plain = popup("Plain", 600, 400);
    ShowWindow(plain, SW_SHOWNOACTIVATE);
    HeadlessProcessMessages();
    B->Sync();
    if (XGetSelectionOwner(Peer, XInternAtom(Peer, "_NET_WM_CM_S0", False)) == 0)
        EXPECT_EQ(B->ShadowWindowOf(plain), 0u);
    DestroyWindow(plain);
    HeadlessProcessMessages();
    B->Sync();

    std::unique_ptr<TX11Backend> composited = OpenUnderACompositor();
    ASSERT_NE(composited, nullptr);
    ASSERT_TRUE(composited->Compositing());
    SetUserBackend(composited.get());

    HWND menu = popup("Menu", 700, 400);
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    HeadlessProcessMessages();
    composited->Sync();
    const Window shadow = composited->ShadowWindowOf(menu);
    ASSERT_NE(shadow, 0u);
    XWindowAttributes wa{};
    XGetWindowAttributes(Peer, shadow, &wa);
    EXPECT_EQ(wa.depth, 32);
    EXPECT_EQ(wa.map_state, IsViewable);
    EXPECT_TRUE(wa.override_redirect);
    EXPECT_EQ((std::vector<int>{wa.x, wa.y, wa.width, wa.height}),
              (std::vector<int>{700 + kDropShadowWidth, 400 + kDropShadowWidth, 120, 80}));
    {
        const std::vector<Window> stack = rootChildren();
        const auto at = std::find(stack.begin(), stack.end(), shadow);
        ASSERT_NE(at, stack.end());
        ASSERT_NE(at + 1, stack.end());
        EXPECT_EQ(*(at + 1), composited->XWindowOf(menu));  // right below its window
    }
    // Transparent under the window, darkest beside it, fading outward.
    XImage* img = XGetImage(Peer, shadow, 0, 0, 120, 80, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    const struct {
        int x, y;
        unsigned alpha;
    } cases[] = {
        {50, 30, 0u},
        {115, 75, 0u},
        {116, 30, DropShadowAlpha(1)},
        {119, 30, DropShadowAlpha(4)},
        {50, 76, DropShadowAlpha(1)},
        {119, 79, DropShadowAlpha(4)},
        {117, 78, DropShadowAlpha(3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XGetPixel(img, c.x, c.y), static_cast<unsigned long>(c.alpha) << 24) << c.x << "," << c.y;
    XDestroyImage(img);
    EXPECT_GT(DropShadowAlpha(1), DropShadowAlpha(4));
    EXPECT_GT(DropShadowAlpha(4), 0);

    // It follows the window's place and size, hides and goes with it.
    SetWindowPos(menu, nullptr, 650, 300, 200, 100, SWP_NOZORDER | SWP_NOACTIVATE);
    HeadlessProcessMessages();
    composited->Sync();
    XGetWindowAttributes(Peer, shadow, &wa);
    EXPECT_EQ((std::vector<int>{wa.x, wa.y, wa.width, wa.height}),
              (std::vector<int>{650 + kDropShadowWidth, 300 + kDropShadowWidth, 200, 100}));
    ShowWindow(menu, SW_HIDE);
    HeadlessProcessMessages();
    composited->Sync();
    EXPECT_EQ(composited->ShadowWindowOf(menu), 0u);
    XGetWindowAttributes(Peer, shadow, &wa);
    EXPECT_EQ(wa.map_state, IsUnmapped);
    DestroyWindow(menu);
    HeadlessProcessMessages();
    composited->Sync();
    const std::vector<Window> after = rootChildren();
    EXPECT_EQ(std::find(after.begin(), after.end(), shadow), after.end());

    HeadlessReset();
    composited->Sync();
    SetUserBackend(B);
}

TEST_F(X11Test, NativeChildWindowTakesAnotherClientsDrawingAndFollowsItsControl)
{
    HWND panel = nullptr;
    int panelPaints = 0;
    PaintSolid([&](HWND h) {
        if (h == panel)
            ++panelPaints;
        return Colours[h];
    });
    HWND top = Top("Host", 40, 300, 300, 200, WS_POPUP);
    panel = Child(top, "Panel", 50, 40, 160, 100);
    Colours[top] = RGB(220, 220, 220);
    Colours[panel] = RGB(0, 0, 90);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return RootPixel(45, 305) == 0xDCDCDC; }));

    Window id = B->NativeChildWindow(panel);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(B->NativeChildWindow(panel), id);  // one per control

    // A second client (as the video player) draws into it.
    GC gc = XCreateGC(Peer, id, 0, nullptr);
    XSetForeground(Peer, gc, 0xFF00FF);
    XFillRectangle(Peer, id, gc, 0, 0, 160, 100);
    XSetForeground(Peer, gc, 0x00FF00);
    XFillRectangle(Peer, id, gc, 80, 0, 80, 100);
    XFreeGC(Peer, gc);
    XSync(Peer, False);
    EXPECT_EQ(RootPixel(40 + 50 + 10, 300 + 40 + 10), 0xFF00FF);
    EXPECT_EQ(RootPixel(40 + 50 + 150, 300 + 40 + 90), 0x00FF00);
    EXPECT_EQ(RootPixel(40 + 20, 300 + 20), 0xDCDCDC);
    SaveScreenshot(RECT{30, 290, 350, 510}, "x11-native-child.png");

    // The player never hears of Expose on it: its control is repainted.
    int before = panelPaints;
    XClearArea(Peer, id, 0, 0, 0, 0, True);
    EXPECT_TRUE(PumpUntil([&] { return panelPaints > before; }));

    // It moves and hides with its control.
    MoveWindow(panel, 100, 60, 120, 80, TRUE_);
    auto geometry = [&](int* x, int* y, unsigned* w, unsigned* h) {
        Window root;
        unsigned bw, depth;
        XGetGeometry(Peer, id, &root, x, y, w, h, &bw, &depth);
    };
    int x = 0, y = 0;
    unsigned w = 0, h = 0;
    ASSERT_TRUE(PumpUntil([&] {
        geometry(&x, &y, &w, &h);
        return x == 100 && y == 60 && w == 120 && h == 80;
    }));
    ShowWindow(panel, SW_HIDE);
    XWindowAttributes wa{};
    ASSERT_TRUE(PumpUntil([&] {
        XGetWindowAttributes(Peer, id, &wa);
        return wa.map_state == IsUnmapped;
    }));
    ShowWindow(panel, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] {
        XGetWindowAttributes(Peer, id, &wa);
        return wa.map_state == IsViewable;
    }));

    // Gone with its control.
    DestroyWindow(panel);
    UpdateWindow(top);
    B->UpdateNativeChildren(top);
    B->Sync();
    Window root, parent, *kids = nullptr;
    unsigned count = 99;
    XQueryTree(Peer, B->XWindowOf(top), &root, &parent, &kids, &count);
    if (kids)
        XFree(kids);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(B->NativeChildWindow(panel), 0u);
}

// Controls laid over a native child (a crop frame over the video another
// client draws there) show through it and take the pointer, wherever they
// move.
TEST_F(X11Test, NativeChildWindowLeavesItsOwnChildControlsShowingAndTakingThePointer)
{
    PaintSolid([&](HWND h) { return Colours[h]; });
    HWND top = Top("Host", 40, 300, 300, 200, WS_POPUP);
    HWND panel = Child(top, "Panel", 50, 40, 160, 100);
    HWND handle = Child(panel, "Handle", 10, 20, 8, 9);
    HWND line = Child(panel, "Line", 30, 0, 1, 100);
    HWND hidden = Child(panel, "Hidden", 100, 50, 20, 20);
    ShowWindow(hidden, SW_HIDE);
    Colours[top] = RGB(220, 220, 220);
    Colours[panel] = RGB(0, 0, 90);
    Colours[handle] = Colours[line] = RGB(255, 255, 255);
    ShowWindow(top, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return RootPixel(45, 305) == 0xDCDCDC; }));

    Window id = B->NativeChildWindow(panel);
    ASSERT_NE(id, 0u);
    auto fill = [&] {
        GC gc = XCreateGC(Peer, id, 0, nullptr);
        XSetForeground(Peer, gc, 0xFF00FF);
        XFillRectangle(Peer, id, gc, 0, 0, 160, 100);
        XFreeGC(Peer, gc);
        XSync(Peer, False);
    };
    // The control under a point of the top-level as the server routes the
    // pointer: the native child, or the top-level itself.
    auto pointerGoesToChild = [&](int x, int y) {
        int cx = 0, cy = 0;
        Window under = 0;
        XTranslateCoordinates(Peer, B->XWindowOf(top), B->XWindowOf(top), x, y, &cx, &cy, &under);
        return under == id;
    };
    fill();
    const int px = 40 + 50, py = 300 + 40;
    EXPECT_EQ(RootPixel(px + 80, py + 50), 0xFF00FF);
    EXPECT_EQ(RootPixel(px + 110, py + 60), 0xFF00FF);  // a hidden child leaves no hole
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(px + 13, py + 24) == 0xFFFFFF; }));
    EXPECT_EQ(RootPixel(px + 30, py + 70), 0xFFFFFF);
    EXPECT_EQ(RootPixel(px + 31, py + 70), 0xFF00FF);
    EXPECT_FALSE(pointerGoesToChild(50 + 13, 40 + 24));
    EXPECT_TRUE(pointerGoesToChild(50 + 80, 40 + 50));
    SaveScreenshot(RECT{30, 290, 350, 510}, "x11-native-child-holes.png");

    // The hole follows its control; where it was, the video shows again.
    MoveWindow(handle, 120, 70, 8, 9, TRUE_);
    UpdateWindow(top);
    ASSERT_TRUE(PumpUntil([&] { return !pointerGoesToChild(50 + 123, 40 + 74); }));
    fill();
    EXPECT_TRUE(PumpUntil([&] { return RootPixel(px + 123, py + 74) == 0xFFFFFF; }));
    EXPECT_EQ(RootPixel(px + 13, py + 24), 0xFF00FF);
    EXPECT_TRUE(pointerGoesToChild(50 + 13, 40 + 24));
    DestroyWindow(panel);
    UpdateWindow(top);
    B->UpdateNativeChildren(top);
}

TEST_F(X11Test, XEventsArriveAsWindowMessages)
{
    HWND wnd = Top("Input", 40, 560, 200, 150, WS_POPUP);
    ShowWindow(wnd, SW_SHOW);
    SetForegroundWindow(wnd);
    SetFocus(wnd);
    ASSERT_TRUE(PumpUntil([&] { return B->XWindowOf(wnd) != 0; }));
    Settle();
    Window xw = B->XWindowOf(wnd);
    Window root = DefaultRootWindow(Peer);

    auto send = [&](XEvent ev) {
        ev.xany.display = Peer;
        ev.xany.window = xw;
        XSendEvent(Peer, xw, False, NoEventMask, &ev);
        XSync(Peer, False);
    };
    auto button = [&](int type, unsigned b, int x, int y) {
        XEvent ev{};
        ev.xbutton.type = type;
        ev.xbutton.root = root;
        ev.xbutton.x = x;
        ev.xbutton.y = y;
        ev.xbutton.x_root = 40 + x;
        ev.xbutton.y_root = 560 + y;
        ev.xbutton.button = b;
        ev.xbutton.same_screen = True;
        send(ev);
    };
    auto key = [&](int type, KeySym ks, unsigned state = 0) {
        XEvent ev{};
        ev.xkey.type = type;
        ev.xkey.root = root;
        ev.xkey.keycode = XKeysymToKeycode(Peer, ks);
        ev.xkey.state = state;
        ev.xkey.same_screen = True;
        send(ev);
    };

    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> got;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM l, bool*) -> LRESULT {
        if (h == wnd && (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN || m == WM_MOUSEWHEEL ||
                         m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSCOMMAND || m == WM_CLOSE))
            got.push_back({m, {w, l}});
        return 0;
    };
    auto has = [&](UINT m) {
        return std::any_of(got.begin(), got.end(), [&](auto& g) { return g.first == m; });
    };

    button(ButtonPress, 1, 30, 40);
    button(ButtonRelease, 1, 30, 40);
    ASSERT_TRUE(PumpUntil([&] { return has(WM_LBUTTONUP); }));
    auto down = std::find_if(got.begin(), got.end(), [](auto& g) { return g.first == WM_LBUTTONDOWN; });
    ASSERT_NE(down, got.end());
    EXPECT_EQ(LOWORD(down->second.second), 30);
    EXPECT_EQ(HIWORD(down->second.second), 40);

    // Pointer motion: a run of motions arrives as the last one.
    int moves = 0;
    LPARAM lastMove = 0;
    State.Hook = [&, inner = State.Hook](HWND h, UINT m, WPARAM w, LPARAM l, bool* handled) -> LRESULT {
        if (h == wnd && m == WM_MOUSEMOVE) {
            ++moves;
            lastMove = l;
        }
        return inner(h, m, w, l, handled);
    };
    for (int i = 0; i < 20; ++i) {
        XEvent ev{};
        ev.xmotion.type = MotionNotify;
        ev.xmotion.root = root;
        ev.xmotion.x = 50 + i;
        ev.xmotion.y = 60;
        ev.xmotion.x_root = 40 + 50 + i;
        ev.xmotion.y_root = 560 + 60;
        ev.xmotion.same_screen = True;
        ev.xany.display = Peer;
        ev.xany.window = xw;
        XSendEvent(Peer, xw, False, NoEventMask, &ev);
    }
    XSync(Peer, False);
    ASSERT_TRUE(PumpUntil([&] { return lastMove == MAKELPARAM(69, 60); }));
    EXPECT_LE(moves, 20);

    got.clear();
    button(ButtonPress, 4, 30, 40);
    button(ButtonRelease, 4, 30, 40);
    button(ButtonPress, 5, 30, 40);
    ASSERT_TRUE(PumpUntil([&] { return std::count_if(got.begin(), got.end(), [](auto& g) { return g.first == WM_MOUSEWHEEL; }) == 2; }));
    EXPECT_EQ(static_cast<SHORT>(HIWORD(got[0].second.first)), WHEEL_DELTA);
    EXPECT_EQ(static_cast<SHORT>(HIWORD(got[1].second.first)), -WHEEL_DELTA);

    got.clear();
    key(KeyPress, XK_a);
    key(KeyRelease, XK_a);
    key(KeyPress, XK_Return);
    key(KeyRelease, XK_Return);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count_if(got.begin(), got.end(), [](auto& g) { return g.first == WM_KEYUP; }) == 2;
    }));
    std::vector<std::pair<UINT, WPARAM>> keys;
    for (auto& g : got)
        if (g.first != WM_MOUSEWHEEL)
            keys.push_back({g.first, g.second.first});
    std::vector<std::pair<UINT, WPARAM>> want = {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'},
                                                 {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}, {WM_KEYUP, VK_RETURN}};
    EXPECT_EQ(keys, want);

    // The window manager moving the window (a synthetic ConfigureNotify
    // carries root coordinates).
    XEvent cfg{};
    cfg.xconfigure.type = ConfigureNotify;
    cfg.xconfigure.event = xw;
    cfg.xconfigure.window = xw;
    cfg.xconfigure.x = 70;
    cfg.xconfigure.y = 580;
    cfg.xconfigure.width = 210;
    cfg.xconfigure.height = 140;
    send(cfg);
    RECT r{};
    ASSERT_TRUE(PumpUntil([&] {
        GetWindowRect(wnd, &r);
        return r.left == 70 && r.top == 580;
    }));
    EXPECT_EQ(r.right - r.left, 210);
    EXPECT_EQ(r.bottom - r.top, 140);

    // The window manager's close button.
    got.clear();
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.message_type = XInternAtom(Peer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(Peer, "WM_DELETE_WINDOW", False));
    send(close);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(wnd); }));
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].first, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(got[0].second.first & 0xFFF0, SC_CLOSE);
    EXPECT_TRUE(has(WM_CLOSE));
    EXPECT_EQ(B->XWindowOf(wnd), 0u);
}

TEST_F(X11Test, MenuWithTheCaptureGrabsThePointer)
{
    HWND form = Top("Form", 900, 560, 200, 150, WS_POPUP);
    HWND menu = Top("Menu", 920, 580, 120, 100, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    SetWindowLongPtr(menu, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(form));
    ShowWindow(form, SW_SHOW);
    ShowWindow(menu, SW_SHOWNOACTIVATE);
    Settle();
    Window root = DefaultRootWindow(Peer);
    auto othersCanGrab = [&] {
        int r = XGrabPointer(Peer, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        if (r == GrabSuccess)
            XUngrabPointer(Peer, CurrentTime);
        XSync(Peer, False);
        return r == GrabSuccess;
    };
    // A capture on an ordinary window takes no grab.
    SetCapture(form);
    Settle();
    EXPECT_TRUE(othersCanGrab());

    SetCapture(menu);
    EXPECT_TRUE(PumpUntil([&] { return !othersCanGrab(); }));

    // A click outside our windows comes to the menu, at its screen place.
    POINT seen{-1, -1};
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM l, bool*) -> LRESULT {
        if (h == menu && m == WM_LBUTTONDOWN) {
            seen = POINT{static_cast<SHORT>(LOWORD(l)), static_cast<SHORT>(HIWORD(l))};
            ClientToScreen(h, &seen);
        }
        return 0;
    };
    XEvent ev{};
    ev.xbutton.type = ButtonPress;
    ev.xbutton.display = Peer;
    ev.xbutton.window = B->XWindowOf(menu);
    ev.xbutton.root = root;
    ev.xbutton.x_root = 1200;
    ev.xbutton.y_root = 1000;
    ev.xbutton.button = 1;
    ev.xbutton.same_screen = True;
    XSendEvent(Peer, B->XWindowOf(menu), False, NoEventMask, &ev);
    XSync(Peer, False);
    EXPECT_TRUE(PumpUntil([&] { return seen.x == 1200 && seen.y == 1000; }));

    ReleaseCapture();
    EXPECT_TRUE(PumpUntil([&] { return othersCanGrab(); }));
    // Capture again, then the menu goes: the grab goes with it.
    SetCapture(menu);
    ASSERT_TRUE(PumpUntil([&] { return !othersCanGrab(); }));
    DestroyWindow(menu);
    EXPECT_TRUE(PumpUntil([&] { return othersCanGrab(); }));
}

TEST_F(X11Test, ClickThroughWindowTakesNoPointer)
{
    HWND below = Top("Below", 1000, 800, 200, 150, WS_POPUP);
    HWND glass = Top("Glass", 1020, 820, 120, 80, WS_POPUP, WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    ShowWindow(below, SW_SHOW);
    ShowWindow(glass, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return B->XWindowOf(below) != 0 && B->XWindowOf(glass) != 0; }));
    Settle();
    // The server's own answer to "which window is under the pointer" skips a
    // window without an input shape, so a click there reaches the one below.
    Window root = DefaultRootWindow(Peer);
    XWarpPointer(Peer, None, root, 0, 0, 0, 0, 1060, 850);
    XSync(Peer, False);
    Window rootRet = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    const bool queried = XQueryPointer(Peer, root, &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
    // Back to where the other test programs' windows never come.
    tarnello::test::X11ScreenReader().ParkPointer();
    ASSERT_TRUE(queried);
    EXPECT_EQ(child, B->XWindowOf(below));
    EXPECT_NE(child, B->XWindowOf(glass));
}

// The cursor a window sets as the pointer moves over it is the pointer the
// X server shows there, by the cursor font's shapes; hidden, it is blank.
TEST_F(X11Test, TheCursorSetOverAWindowIsTheXPointer)
{
    struct Case {
        const char* Id;
        int Shape;
    } cases[] = {{IDC_ARROW, XC_left_ptr},         {IDC_IBEAM, XC_xterm},
                 {IDC_SIZEWE, XC_sb_h_double_arrow}, {IDC_SIZENS, XC_sb_v_double_arrow},
                 {IDC_SIZENWSE, XC_bottom_right_corner}, {IDC_SIZENESW, XC_bottom_left_corner},
                 {IDC_HAND, XC_hand2},              {IDC_SIZEALL, XC_fleur},
                 {IDC_WAIT, XC_watch},              {IDC_NO, XC_circle}};
    constexpr int kCell = 30;
    HWND top = Top("Pointers", 420, 300, kCell * 10, 40, WS_POPUP);
    std::map<HWND, const char*> shapeOf;
    for (int i = 0; i < 10; ++i)
        shapeOf[Child(top, "cell", i * kCell, 0, kCell, 40)] = cases[i].Id;
    State.Hook = [&](HWND h, UINT m, WPARAM, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_SETCURSOR || !shapeOf.count(h))
            return 0;
        *handled = true;
        SetCursor(LoadCursor(nullptr, shapeOf[h]));
        return TRUE_;
    };
    ShowWindow(top, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return B->XWindowOf(top) != 0; }));
    Settle();
    const Window root = DefaultRootWindow(Peer);
    for (int i = 0; i < 10; ++i) {
        XWarpPointer(Peer, None, root, 0, 0, 0, 0, 420 + i * kCell + kCell / 2, 320);
        XSync(Peer, False);
        EXPECT_TRUE(PumpUntil([&] { return B->PointerShapeOf(top) == cases[i].Shape; })) << i;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, cases[i].Id)) << i;
    }
    // A hidden pointer is blank, and comes back as it was.
    ShowCursor(FALSE_);
    EXPECT_EQ(B->PointerShapeOf(top), -1);
    ShowCursor(TRUE_);
    EXPECT_EQ(B->PointerShapeOf(top), cases[9].Shape);
    tarnello::test::X11ScreenReader().ParkPointer();
    State.Hook = nullptr;
}

TEST_F(X11Test, XFocusActivatesItsWindow)
{
    HWND first = Top("First", 40, 800, 150, 100, WS_POPUP);
    HWND second = Top("Second", 220, 800, 150, 100, WS_POPUP);
    ShowWindow(second, SW_SHOW);
    ShowWindow(first, SW_SHOW);
    SetForegroundWindow(first);
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes wa{};
        XGetWindowAttributes(Peer, B->XWindowOf(second), &wa);
        return wa.map_state == IsViewable;
    }));
    EXPECT_EQ(GetForegroundWindow(), first);
    // The window manager (or the user's click) gives the X focus elsewhere.
    XSetInputFocus(Peer, B->XWindowOf(second), RevertToParent, CurrentTime);
    XSync(Peer, False);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == second; }));
    EXPECT_EQ(GetActiveWindow(), second);
    XSetInputFocus(Peer, PointerRoot, RevertToParent, CurrentTime);
    XSync(Peer, False);
}

// Without a window manager nobody gives a window the X focus: the program's
// active window takes it, wherever it was (another program's window, the
// window under the pointer while the pointer rests on none of ours, or no
// window: left so by a program that took the focus for a window of its own
// with RevertToNone and ended, as SDL's windows do without a window manager,
// where a program started next got clicks but no keys), and gets the next
// real key press; when the window goes, the focus follows the pointer again
// instead of staying on no window.
TEST_F(X11Test, TheActiveWindowTakesTheKeysWithoutAWindowManager)
{
    if (tarnello::test::X11ScreenReader().WindowManagerRuns())
        GTEST_SKIP() << "a window manager gives the focus here";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    tarnello::test::X11ScreenReader().ParkPointer();
    const Window root = DefaultRootWindow(Peer);
    const Window other = XCreateSimpleWindow(Peer, root, 40, 40, 200, 100, 0, 0, 0x3070C0);
    XSelectInput(Peer, other, KeyPressMask);
    XMapRaised(Peer, other);
    XSync(Peer, False);
    const auto pressesOnOther = [&] {
        XSync(Peer, False);
        int n = 0;
        XEvent ev;
        while (XCheckWindowEvent(Peer, other, KeyPressMask, &ev))
            ++n;
        return n;
    };
    // A window of a program that ends: it takes the focus, which is to go
    // nowhere after it.
    const auto focusLeftByAnEndedProgram = [&] {
        const Window ended = XCreateSimpleWindow(Peer, root, 300, 40, 200, 100, 0, 0, 0x40A040);
        XMapRaised(Peer, ended);
        XSync(Peer, False);
        XSetInputFocus(Peer, ended, RevertToNone, CurrentTime);
        XDestroyWindow(Peer, ended);
        XSync(Peer, False);
    };
    const struct {
        const char* Where;
        Window Focus;
    } cases[] = {{"another program's window", other},
                 {"no window, after a program that had it ended", None},
                 {"the pointer, over none of ours", PointerRoot}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        if (c.Focus == None)
            focusLeftByAnEndedProgram();
        else
            XSetInputFocus(Peer, c.Focus, RevertToPointerRoot, CurrentTime);
        XSync(Peer, False);
        Window before = 0;
        int beforeRevert = 0;
        XGetInputFocus(Peer, &before, &beforeRevert);
        ASSERT_EQ(before, c.Focus);
        // A window the program shows and activates, as a message at start-up.
        HWND wnd = Top("Keys", 400, 560, 200, 120, WS_POPUP);
        int keys = 0;
        State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
            if (h == wnd && m == WM_KEYDOWN && w == 'A')
                ++keys;
            return 0;
        };
        ShowWindow(wnd, SW_SHOW);
        SetForegroundWindow(wnd);
        ASSERT_TRUE(PumpUntil([&] {
            XWindowAttributes wa{};
            return B->XWindowOf(wnd) && XGetWindowAttributes(Peer, B->XWindowOf(wnd), &wa) &&
                   wa.map_state == IsViewable;
        }));
        Settle();
        ASSERT_EQ(std::system("xdotool key a"), 0);
        EXPECT_TRUE(PumpUntil([&] { return keys == 1; })) << "the key went elsewhere";
        EXPECT_EQ(pressesOnOther(), 0);
        DestroyWindow(wnd);
        State.Hook = nullptr;
        Settle();
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(Peer, &focus, &revert);
        EXPECT_EQ(focus, static_cast<Window>(PointerRoot));
    }
    XDestroyWindow(Peer, other);
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
}

// Without a window manager, a window holding the keyboard that the program
// hides (a dialog closed with Esc) hands it to the window made active next
// before it goes: a key typed at once, while the program is still busy with
// the close and has not looked at its windows again, reaches that window,
// not whatever lies under the pointer (here the desktop). So for a dialog
// hidden, and for one destroyed while it shows.
TEST_F(X11Test, AKeyTypedAsTheFocusedWindowGoesReachesTheNextActiveOne)
{
    if (tarnello::test::X11ScreenReader().WindowManagerRuns())
        GTEST_SKIP() << "a window manager gives the focus here";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    tarnello::test::X11ScreenReader().ParkPointer();
    HWND owner = Top("Owner", 40, 560, 240, 160, WS_POPUP | WS_CAPTION);
    ShowWindow(owner, SW_SHOW);
    int keys = 0;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (h == owner && m == WM_KEYDOWN && w == 'A')
            ++keys;
        return 0;
    };
    for (const bool destroyed : {false, true}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "hidden");
        HWND dialog = CreateWindowEx(0, "LogWnd", "Dialog", WS_POPUP | WS_CAPTION, 320, 560, 200, 120, owner,
                                     nullptr, nullptr, nullptr);
        ShowWindow(dialog, SW_SHOW);
        SetForegroundWindow(dialog);
        ASSERT_TRUE(PumpUntil([&] {
            return Viewable(owner) && Viewable(dialog) && XFocus() == B->XWindowOf(dialog) &&
                   GetForegroundWindow() == dialog;
        }));
        // The dialog goes and the key comes before the program reads
        // anything again.
        keys = 0;
        if (destroyed)
            DestroyWindow(dialog);
        else
            ShowWindow(dialog, SW_HIDE);
        B->Sync();
        ASSERT_EQ(std::system("xdotool key a"), 0);
        EXPECT_TRUE(PumpUntil([&] { return keys == 1; })) << "the key typed as the dialog went was lost";
        EXPECT_EQ(GetForegroundWindow(), owner);
        EXPECT_EQ(XFocus(), B->XWindowOf(owner));
        if (!destroyed)
            DestroyWindow(dialog);
    }
    State.Hook = nullptr;
    DestroyWindow(owner);
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    Settle();
}

// A window manager gives the focus back to the window that was in front
// before another one went (a message closed over the loading window); by
// the time that focus arrives the program may have hidden the window as
// well. Such a focus activates nothing; a focus on a shown window activates
// it, as the user's choice.
TEST_F(X11Test, AFocusOnAWindowTheProgramHasHiddenActivatesNothing)
{
    HWND gone = Top("Gone", 180, 180, 240, 160);
    HWND back = Top("Back", 140, 140, 240, 160);
    HWND front = Top("Front", 100, 100, 240, 160);
    for (HWND w : {gone, back, front}) {
        ShowWindow(w, SW_SHOW);
        SetForegroundWindow(w);
    }
    ASSERT_TRUE(PumpUntil([&] { return Viewable(gone) && Viewable(back) && Viewable(front); }));
    ShowWindow(gone, SW_HIDE);
    ASSERT_TRUE(PumpUntil([&] { return !Viewable(gone); }));
    ASSERT_EQ(GetForegroundWindow(), front);
    int goneActivations = 0;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (h == gone && m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE)
            ++goneActivations;
        return 0;
    };
    const auto focusIn = [&](HWND w) {
        XEvent e{};
        e.xfocus.type = FocusIn;
        e.xfocus.window = B->XWindowOf(w);
        e.xfocus.mode = NotifyNormal;
        e.xfocus.detail = NotifyNonlinear;
        XSendEvent(Peer, e.xfocus.window, False, FocusChangeMask, &e);
    };
    // The late focus on the hidden window, then one on a shown window: once
    // the second has been taken, the first has been too.
    focusIn(gone);
    focusIn(back);
    XSync(Peer, False);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == back; }));
    EXPECT_EQ(goneActivations, 0);
    EXPECT_FALSE(IsWindowVisible(gone));
    State.Hook = nullptr;
    for (HWND w : {gone, back, front})
        DestroyWindow(w);
    Settle();
}

// A focus on a window disabled under a modal one (a window manager's, or
// another program's) hands the keyboard back to the modal window, but only
// while that focus is current: when the user has taken the focus to another
// program before the program read the event, the focus stays there. The
// program answers with the event's own time, never the current one, and
// only while the focus is still on one of its windows. Also under a window
// manager (ctest X11Stacking.UnderAWindowManager).
TEST_F(X11Test, AFocusOnADisabledWindowIsHandedBackOnlyWhileItIsCurrent)
{
    HWND owner = Top("Owner", 40, 420, 240, 160);
    HWND modal = CreateWindowEx(0, "LogWnd", "Modal", WS_POPUP | WS_CAPTION, 320, 420, 200, 120, owner, nullptr,
                                nullptr, nullptr);
    HWND barrier = Top("Barrier", 560, 420, 120, 80);
    const auto viewable = [&](Window w) {
        XWindowAttributes wa{};
        return w && XGetWindowAttributes(Peer, w, &wa) && wa.map_state == IsViewable;
    };
    ShowWindow(barrier, SW_SHOWNOACTIVATE);
    ShowWindow(owner, SW_SHOW);
    ShowWindow(modal, SW_SHOW);
    EnableWindow(owner, FALSE_);
    SetForegroundWindow(modal);
    ASSERT_TRUE(PumpUntil([&] {
        return viewable(B->XWindowOf(owner)) && viewable(B->XWindowOf(modal)) && viewable(B->XWindowOf(barrier));
    }));
    // Another program's window, beside ours.
    const Window other = XCreateSimpleWindow(Peer, DefaultRootWindow(Peer), 720, 420, 160, 100, 0, 0, 0x3070C0);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(Peer, other, &hints);
    XMapRaised(Peer, other);
    XSync(Peer, False);
    ASSERT_TRUE(PumpUntil([&] { return viewable(other); }));
    // The program has read everything up to a message closing the barrier
    // window (which it keeps), sent after the focus changes.
    int closes = 0;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (h == barrier && m == WM_SYSCOMMAND && (w & 0xFFF0) == SC_CLOSE) {
            ++closes;
            *handled = true;
        }
        return 0;
    };
    const auto readUpToHere = [&] {
        const int before = closes;
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = B->XWindowOf(barrier);
        e.xclient.message_type = XInternAtom(Peer, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(Peer, "WM_DELETE_WINDOW", False));
        XSendEvent(Peer, e.xclient.window, False, NoEventMask, &e);
        XSync(Peer, False);
        return PumpUntil([&] { return closes > before; });
    };
    const struct {
        const char* Name;
        bool MovedOn;  // the user focuses the other program before the program reads the focus
    } cases[] = {{"current", false}, {"moved on to another program", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The focus on the modal window to begin with. A window manager may
        // still be giving the other program's new window the focus: it is
        // asked again until it stays (the wait only guards against a hang).
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (XFocus() != B->XWindowOf(modal))
                    XSetInputFocus(Peer, B->XWindowOf(modal), RevertToPointerRoot, CurrentTime);
                return XFocus() == B->XWindowOf(modal) && GetForegroundWindow() == modal;
            },
            20000));
        // The window manager (or another program) focuses the disabled owner.
        XSetInputFocus(Peer, B->XWindowOf(owner), RevertToPointerRoot, CurrentTime);
        XSync(Peer, False);
        if (c.MovedOn) {
            XSetInputFocus(Peer, other, RevertToPointerRoot, CurrentTime);
            XSync(Peer, False);
        }
        ASSERT_TRUE(readUpToHere());
        // (settled: a focus given back arrives by then)
        Settle();
        const Window want = c.MovedOn ? other : B->XWindowOf(modal);
        EXPECT_EQ(XFocus(), want) << "the X focus is on " << XFocus() << ", not on " << want
                                  << (c.MovedOn ? " (the other program's window)" : " (the modal window)");
        EXPECT_EQ(GetForegroundWindow(), modal);
    }
    State.Hook = nullptr;
    XDestroyWindow(Peer, other);
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    EnableWindow(owner, TRUE_);
    for (HWND w : {modal, owner, barrier})
        DestroyWindow(w);
    Settle();
}

// A window the program minimised and the window manager shows again (the
// user chooses it in a task bar; wmctrl asks the manager the same way) is
// restored in the program too: it is active and the next real key press
// reaches it, not the window that took the activation while it was
// minimised. One the manager minimised is minimised in the program as well
// (the window beside it takes the activation). Minimised and restored by the
// program itself it is the same, with or without a window manager. Both
// run under a window manager in ctest's X11Restore.UnderAWindowManager; where
// none runs, the manager's cases skip and say so.
void X11Test::MinimiseAndRestore(bool ByTheManager)
{
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    const bool managed = tarnello::test::X11ScreenReader().WindowManagerRuns();
    if (ByTheManager && !managed)
        GTEST_SKIP() << "no window manager runs: it can neither minimise the window nor show it again";
    tarnello::test::X11ScreenReader().ParkPointer();
    const Atom wmState = XInternAtom(Peer, "WM_STATE", False);
    // The state the window manager gives the window (WM_STATE: 1 normal,
    // 3 minimised; 0 none).
    const auto managerState = [&](HWND w) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(Peer, B->XWindowOf(w), wmState, 0, 2, False, wmState, &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 32 && n >= 1)
            state = reinterpret_cast<const long*>(data)[0];
        if (data)
            XFree(data);
        return state;
    };
    HWND beside = Top("Beside", 40, 600, 240, 160, WS_POPUP | WS_CAPTION);
    HWND wnd = Top("Restored", 320, 600, 240, 160, WS_POPUP | WS_CAPTION);
    ShowWindow(beside, SW_SHOW);
    ShowWindow(wnd, SW_SHOW);
    SetForegroundWindow(wnd);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(beside) && Viewable(wnd); }, 20000));
    int keys = 0;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (h == wnd && m == WM_KEYDOWN && w == 'A')
            ++keys;
        return 0;
    };
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(B->XWindowOf(wnd)));
    const std::string minimise = std::string("xdotool windowminimize ") + id;
    const std::string restore = std::string("wmctrl -i -a ") + id;
    const struct {
        const char* Who;
        std::string Minimise;  // empty: the program minimises it
        std::string Restore;   // empty: the program restores it
    } cases[] = {{"the program both ways", "", ""},
                 {"restored by the window manager, chosen from a task bar", "", restore},
                 {"minimised and restored by the window manager", minimise, restore}};
    for (const auto& c : cases) {
        if ((!c.Minimise.empty() || !c.Restore.empty()) != ByTheManager)
            continue;
        SCOPED_TRACE(c.Who);
        // Active with the X focus to begin with (a window manager may still
        // be focusing another window: asked again until it stays; the wait
        // only guards against a hang).
        ASSERT_TRUE(PumpUntil(
            [&] {
                if (XFocus() != B->XWindowOf(wnd))
                    XSetInputFocus(Peer, B->XWindowOf(wnd), RevertToPointerRoot, CurrentTime);
                return XFocus() == B->XWindowOf(wnd) && GetForegroundWindow() == wnd;
            },
            20000));
        if (c.Minimise.empty())
            ShowWindow(wnd, SW_MINIMIZE);
        else
            ASSERT_EQ(std::system(c.Minimise.c_str()), 0);
        EXPECT_TRUE(PumpUntil(
            [&] { return (!managed || (managerState(wnd) == 3 && !Viewable(wnd))) && IsIconic(wnd); }, 20000))
            << "minimised on the screen, not in the program";
        EXPECT_EQ(GetForegroundWindow(), beside);
        if (c.Restore.empty())
            ShowWindow(wnd, SW_RESTORE);
        else
            ASSERT_EQ(std::system(c.Restore.c_str()), 0);
        EXPECT_TRUE(PumpUntil(
            [&] { return Viewable(wnd) && !IsIconic(wnd) && GetForegroundWindow() == wnd && XFocus() == B->XWindowOf(wnd); },
            20000))
            << "iconic " << IsIconic(wnd) << ", active " << (GetForegroundWindow() == wnd) << ", X focus "
            << (XFocus() == B->XWindowOf(wnd));
        keys = 0;
        ASSERT_EQ(std::system("xdotool key a"), 0);
        EXPECT_TRUE(PumpUntil([&] { return keys == 1; }, 20000)) << "the key went elsewhere";
    }
    State.Hook = nullptr;
    for (HWND w : {wnd, beside})
        DestroyWindow(w);
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    Settle();
}

TEST_F(X11Test, AMinimisedWindowShownAgainIsRestoredActiveWithTheKeyboard)
{
    MinimiseAndRestore(false);
}

TEST_F(X11Test, AWindowTheManagerShowsAgainIsRestoredActiveWithTheKeyboard)
{
    MinimiseAndRestore(true);
}

// A window shown minimised (the application's own window as the program
// minimises, standing for it in a task bar) is mapped as a minimised one: a
// window manager reads the state it starts in from the window's hints. Asked
// to minimise it just after the map, a manager shows it first, and may not
// have taken it on yet when asked (it stays shown); the state it gives on
// the way is taken for the user's restoring it.
TEST_F(X11Test, AWindowShownMinimisedAsksTheManagerToMapItMinimised)
{
    HWND wnd = Top("ShownMinimised", 320, 600, 240, 160, WS_POPUP | WS_CAPTION);
    const auto initialState = [&]() -> long {
        XWMHints* hints = XGetWMHints(Peer, B->XWindowOf(wnd));
        long state = -1;  // no state asked for
        if (hints && (hints->flags & StateHint))
            state = hints->initial_state;
        if (hints)
            XFree(hints);
        return state;
    };
    const struct {
        const char* Name;
        int Show;
        long State;
    } cases[] = {{"shown minimised", SW_MINIMIZE, IconicState}, {"shown normal", SW_SHOWNORMAL, NormalState}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ShowWindow(wnd, c.Show);
        ASSERT_TRUE(PumpUntil([&] { return B->XWindowOf(wnd) != 0 && initialState() != -1; }))
            << "the window asks the manager for no state to start in";
        EXPECT_EQ(initialState(), c.State);
        ShowWindow(wnd, SW_HIDE);
        Settle();
    }
    DestroyWindow(wnd);
    Settle();
}

// Under a window manager the managed windows lie in its frames, no siblings
// of each other: the program's order still reaches the screen (through the
// manager's own list, bottom first), an override-redirect pop-up goes over
// every frame, and no X error is printed. Runs under a window manager only
// (ctest X11Stacking.UnderAWindowManager).
TEST_F(X11Test, WindowsStackInTheProgramsOrderUnderAWindowManager)
{
    if (!tarnello::test::X11ScreenReader().WindowManagerRuns())
        GTEST_SKIP() << "no window manager on this display";
    const Window root = DefaultRootWindow(Peer);
    const Atom clientList = XInternAtom(Peer, "_NET_CLIENT_LIST_STACKING", False);
    // The manager's stacking list, bottom first.
    const auto managerStack = [&] {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<Window> list;
        if (XGetWindowProperty(Peer, root, clientList, 0, 1024, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
                Success &&
            data && format == 32)
            list.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
        if (data)
            XFree(data);
        return list;
    };
    const auto placeOf = [&](HWND w) {
        const std::vector<Window> list = managerStack();
        return std::find(list.begin(), list.end(), B->XWindowOf(w)) - list.begin();
    };
    const auto managed = [&](HWND w) {
        const std::vector<Window> list = managerStack();
        return std::find(list.begin(), list.end(), B->XWindowOf(w)) != list.end();
    };
    // The child of the root that holds a window (its frame, when managed).
    const auto rootChildOf = [&](Window w) {
        for (;;) {
            Window r = 0, parent = 0, *kids = nullptr;
            unsigned n = 0;
            if (!XQueryTree(Peer, w, &r, &parent, &kids, &n))
                return Window{0};
            if (kids)
                XFree(kids);
            if (parent == root || parent == 0)
                return w;
            w = parent;
        }
    };
    const int errors = X11ErrorCount();
    HWND first = Top("First", 100, 100, 300, 200);
    HWND second = Top("Second", 160, 140, 300, 200);
    ShowWindow(first, SW_SHOW);
    ShowWindow(second, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return managed(first) && managed(second); }, 5000));
    ASSERT_TRUE(PumpUntil([&] { return placeOf(second) > placeOf(first); }, 5000));
    // The window behind comes in front, and back again.
    for (HWND w : {first, second, first}) {
        HWND other = w == first ? second : first;
        SetForegroundWindow(w);
        EXPECT_TRUE(PumpUntil([&] { return placeOf(w) > placeOf(other); }, 5000))
            << (w == first ? "First" : "Second") << " stays behind";
    }
    // A pop-up owned by the front window goes over every frame.
    HWND popup = CreateWindowEx(WS_EX_TOOLWINDOW, "LogWnd", "Pop-up", WS_POPUP, 200, 200, 120, 80, first, nullptr,
                                nullptr, nullptr);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes wa{};
        return B->XWindowOf(popup) && XGetWindowAttributes(Peer, B->XWindowOf(popup), &wa) &&
               wa.map_state == IsViewable;
    }));
    Settle();
    {
        Window r = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        ASSERT_TRUE(XQueryTree(Peer, root, &r, &parent, &kids, &n));
        const std::vector<Window> all(kids, kids + n);  // bottom first
        XFree(kids);
        const auto at = [&](Window w) { return std::find(all.begin(), all.end(), w) - all.begin(); };
        const Window popupWindow = B->XWindowOf(popup);
        EXPECT_GT(at(popupWindow), at(rootChildOf(B->XWindowOf(first))));
        EXPECT_GT(at(popupWindow), at(rootChildOf(B->XWindowOf(second))));
    }
    B->Sync();
    Settle();
    EXPECT_EQ(X11ErrorCount(), errors) << "X errors were printed while stacking";
    for (HWND w : {popup, second, first})
        DestroyWindow(w);
    Settle();
}

// Under a window manager the program cannot give its windows the focus:
// the window it makes active is asked of the manager (_NET_ACTIVE_WINDOW,
// from an application, with the time of the user's last key press), which
// brings it to the front with the keyboard. A focus the manager gave
// another window just before (one it was still mapping, as it does every
// new window), read by the program only after it asked, does not take the
// activation back. The program's windows carry the time of the user's last
// input (_NET_WM_USER_TIME), a window mapped later too. Runs under a window
// manager only (ctest X11Activation.UnderAWindowManager: its real key press
// changes how the manager treats the windows after it).
TEST_F(X11Test, AWindowTheProgramActivatesComesToTheFrontWithTheKeyboard)
{
    if (!tarnello::test::X11ScreenReader().WindowManagerRuns())
        GTEST_SKIP() << "no window manager on this display";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    tarnello::test::X11ScreenReader().ParkPointer();
    const Window root = DefaultRootWindow(Peer);
    const Atom activeWindow = XInternAtom(Peer, "_NET_ACTIVE_WINDOW", False);
    const Atom userTime = XInternAtom(Peer, "_NET_WM_USER_TIME", False);
    // The requests sent to the window manager reach the second connection too.
    XSelectInput(Peer, root, SubstructureNotifyMask);
    const auto userTimeOf = [&](HWND w) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        unsigned long t = 0;
        if (XGetWindowProperty(Peer, B->XWindowOf(w), userTime, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 32 && n == 1)
            t = *reinterpret_cast<unsigned long*>(data);
        if (data)
            XFree(data);
        return t;
    };
    // The activation requests the second connection has seen since the last
    // look: the window each names, and its source and time.
    struct TRequest {
        Window Wnd;
        long Source, Time;
    };
    const auto requests = [&] {
        std::vector<TRequest> seen;
        XSync(Peer, False);
        XEvent ev;
        while (XCheckTypedEvent(Peer, ClientMessage, &ev))
            if (ev.xclient.message_type == activeWindow)
                seen.push_back({ev.xclient.window, ev.xclient.data.l[0], ev.xclient.data.l[1]});
        return seen;
    };
    HWND first = Top("First", 100, 100, 300, 200, WS_POPUP | WS_CAPTION);
    HWND second = Top("Second", 160, 140, 300, 200, WS_POPUP | WS_CAPTION);
    ShowWindow(first, SW_SHOW);
    ShowWindow(second, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(first) && Viewable(second); }, 20000));
    // The user types into the second window (the manager focuses it; asked
    // again until it stays: the wait only guards against a hang).
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (XFocus() != B->XWindowOf(second))
                XSetInputFocus(Peer, B->XWindowOf(second), RevertToPointerRoot, CurrentTime);
            return XFocus() == B->XWindowOf(second) && GetForegroundWindow() == second;
        },
        20000));
    ASSERT_EQ(std::system("xdotool key a"), 0);
    EXPECT_TRUE(PumpUntil([&] { return userTimeOf(second) != 0; }, 20000))
        << "the window the user typed into carries no time of the user's activity";
    const unsigned long typed = userTimeOf(second);
    requests();
    for (HWND w : {first, second, first}) {
        HWND other = w == first ? second : first;
        SCOPED_TRACE(w == first ? "First" : "Second");
        // The manager focuses the window (as it does one it maps), then the
        // other one; the program reads both only after it has made the
        // window active.
        XSetInputFocus(Peer, B->XWindowOf(w), RevertToPointerRoot, CurrentTime);
        XSetInputFocus(Peer, B->XWindowOf(other), RevertToPointerRoot, CurrentTime);
        XSync(Peer, False);
        SetForegroundWindow(w);
        EXPECT_TRUE(PumpUntil(
            [&] {
                return GetForegroundWindow() == w && XFocus() == B->XWindowOf(w) && StackPlace(w) > StackPlace(other);
            },
            20000))
            << "active " << (GetForegroundWindow() == w) << ", X focus " << (XFocus() == B->XWindowOf(w))
            << ", in front " << (StackPlace(w) > StackPlace(other));
        // and stays so
        Settle();
        EXPECT_EQ(GetForegroundWindow(), w);
        EXPECT_EQ(XFocus(), B->XWindowOf(w));
        const std::vector<TRequest> asked = requests();
        ASSERT_EQ(asked.size(), 1u) << "not one request to activate the window";
        EXPECT_EQ(asked[0].Wnd, B->XWindowOf(w));
        EXPECT_EQ(asked[0].Source, 1) << "not asked as an application";
        EXPECT_EQ(static_cast<unsigned long>(asked[0].Time), typed) << "not with the time of the user's key press";
    }
    // A window mapped later carries the time of the user's last input too.
    HWND third = Top("Third", 220, 180, 200, 120, WS_POPUP | WS_CAPTION);
    ShowWindow(third, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(third); }, 20000));
    EXPECT_EQ(userTimeOf(third), typed);
    XSelectInput(Peer, root, NoEventMask);
    for (HWND w : {third, second, first})
        DestroyWindow(w);
    Settle();
    // The manager held still (as on a busy machine) while the program shows
    // two windows, each made active as it shows, and then makes the first
    // one active again. Once the manager goes on it works through all that
    // in order, focusing each window as it maps it: the first one ends in
    // front with the keyboard, and the program never takes the activation
    // back to the second on the way. (tools/x-window-manager.sh names the
    // manager's process.)
    const char* managerPid = std::getenv("TARNELLO_WINDOW_MANAGER_PID");
    if (managerPid && std::atol(managerPid) > 0) {
        SCOPED_TRACE("the manager lagging behind");
        const pid_t manager = static_cast<pid_t>(std::atol(managerPid));
        HWND one = Top("One", 100, 400, 300, 200, WS_POPUP | WS_CAPTION);
        HWND two = Top("Two", 160, 440, 300, 200, WS_POPUP | WS_CAPTION);
        ASSERT_EQ(kill(manager, SIGSTOP), 0);
        struct TGoesOn {
            pid_t Pid;
            ~TGoesOn() { kill(Pid, SIGCONT); }
        } goesOn{manager};
        ShowWindow(one, SW_SHOW);
        Settle();
        ShowWindow(two, SW_SHOW);
        Settle();
        int twoActivated = 0;
        State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
            if (h == two && m == WM_ACTIVATE && LOWORD(w) != WA_INACTIVE)
                ++twoActivated;
            return 0;
        };
        SetForegroundWindow(one);
        Settle();
        ASSERT_EQ(kill(manager, SIGCONT), 0);
        EXPECT_TRUE(PumpUntil(
            [&] {
                return Viewable(one) && Viewable(two) && GetForegroundWindow() == one &&
                       XFocus() == B->XWindowOf(one) && StackPlace(one) > StackPlace(two);
            },
            20000))
            << "active " << (GetForegroundWindow() == one) << ", X focus " << (XFocus() == B->XWindowOf(one))
            << ", in front " << (StackPlace(one) > StackPlace(two));
        Settle();
        EXPECT_EQ(twoActivated, 0) << "the second window was made active again on the manager's older focus";
        EXPECT_EQ(GetForegroundWindow(), one);
        State.Hook = nullptr;
        for (HWND w : {two, one})
            DestroyWindow(w);
    }
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    Settle();
}

// The window manager comes to the program's request to make a window
// active, focuses it, and then moves the focus to another window of the
// program (the user clicked it, the manager focused one it mapped next)
// before it answers the request that followed (_NET_REQUEST_FRAME_EXTENTS,
// which it answers on a window of the program's). That last focus is no
// older one the request supersedes: once the answer has come the program
// follows it, or its idea of the active window and the keyboard's would
// part (and a later request to make that window active would be taken for
// one already met). The manager is held still and its part played here, so
// that the order is the one a busy machine gives now and then. Runs under a
// window manager only (ctest X11Stacking.UnderAWindowManager).
TEST_F(X11Test, AFocusMovedJustAsTheManagerAnswersIsFollowed)
{
    const char* managerPid = std::getenv("TARNELLO_WINDOW_MANAGER_PID");
    if (!tarnello::test::X11ScreenReader().WindowManagerRuns() || !managerPid || std::atol(managerPid) <= 0)
        GTEST_SKIP() << "no window manager of the test's own on this display";
    const Window root = DefaultRootWindow(Peer);
    const Atom requestExtents = XInternAtom(Peer, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom frameExtents = XInternAtom(Peer, "_NET_FRAME_EXTENTS", False);
    HWND asked = Top("Asked", 100, 100, 300, 200, WS_POPUP | WS_CAPTION);
    HWND clicked = Top("Clicked", 160, 140, 300, 200, WS_POPUP | WS_CAPTION);
    ShowWindow(asked, SW_SHOW);
    ShowWindow(clicked, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(asked) && Viewable(clicked); }, 20000));
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (XFocus() != B->XWindowOf(clicked))
                XSetInputFocus(Peer, B->XWindowOf(clicked), RevertToPointerRoot, CurrentTime);
            return XFocus() == B->XWindowOf(clicked) && GetForegroundWindow() == clicked;
        },
        20000));
    Settle();
    // The requests sent to the manager reach this connection too.
    XSelectInput(Peer, root, SubstructureNotifyMask);
    XSync(Peer, False);
    const pid_t manager = static_cast<pid_t>(std::atol(managerPid));
    ASSERT_EQ(kill(manager, SIGSTOP), 0);
    struct TGoesOn {
        pid_t Pid;
        ~TGoesOn() { kill(Pid, SIGCONT); }
    } goesOn{manager};
    SetForegroundWindow(asked);
    // The window the manager answers on, from the request that follows the
    // activation.
    Window answerWindow = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            XSync(Peer, False);
            XEvent ev;
            while (XCheckTypedEvent(Peer, ClientMessage, &ev))
                if (ev.xclient.message_type == requestExtents)
                    answerWindow = ev.xclient.window;
            return answerWindow != 0;
        },
        5000))
        << "no request the manager answers followed the activation";
    XSelectInput(Peer, root, NoEventMask);
    // The manager focuses the window asked for, then the other one...
    XSetInputFocus(Peer, B->XWindowOf(asked), RevertToPointerRoot, CurrentTime);
    XSetInputFocus(Peer, B->XWindowOf(clicked), RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    Settle();
    // ...and then answers.
    const long extents[4] = {0, 0, 0, 0};
    XChangeProperty(Peer, answerWindow, frameExtents, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(extents), 4);
    XSync(Peer, False);
    EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == clicked; }, 5000))
        << "the window the manager focused last before its answer was not made active";
    EXPECT_EQ(XFocus(), B->XWindowOf(clicked));
    ASSERT_EQ(kill(manager, SIGCONT), 0);
    Settle();
    for (HWND w : {clicked, asked})
        DestroyWindow(w);
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    Settle();
}

// A window manager that ends, or that another one replaces, between the
// program's request to make a window active and its answer never answers:
// the focus given from then on (by the next manager, or by another program
// where none runs) is followed, not taken for an older one that request
// superseded (the keyboard stayed on a window the program no longer took
// for the active one). The test's own manager is held still while the
// program asks and then killed; a stand-in of the second connection then
// plays a manager that takes the request and is replaced before it answers.
// Kills the manager: runs alone, in ctest X11ManagerGone.UnderAWindowManager.
TEST_F(X11Test, AFocusAfterTheWindowManagerWentBeforeItsAnswerIsFollowed)
{
    const char* managerPid = std::getenv("TARNELLO_WINDOW_MANAGER_PID");
    if (!tarnello::test::X11ScreenReader().WindowManagerRuns() || !managerPid || std::atol(managerPid) <= 0)
        GTEST_SKIP() << "no window manager of the test's own on this display";
    const Window root = DefaultRootWindow(Peer);
    const Atom requestExtents = XInternAtom(Peer, "_NET_REQUEST_FRAME_EXTENTS", False);
    const std::string selectionName = "WM_S" + std::to_string(DefaultScreen(Peer));
    const Atom wmSelection = XInternAtom(Peer, selectionName.c_str(), False);
    HWND asked = Top("Asked", 100, 100, 300, 200, WS_POPUP | WS_CAPTION);
    HWND clicked = Top("Clicked", 160, 140, 300, 200, WS_POPUP | WS_CAPTION);
    ShowWindow(asked, SW_SHOW);
    ShowWindow(clicked, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return Viewable(asked) && Viewable(clicked); }, 20000));
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (XFocus() != B->XWindowOf(clicked))
                XSetInputFocus(Peer, B->XWindowOf(clicked), RevertToPointerRoot, CurrentTime);
            return XFocus() == B->XWindowOf(clicked) && GetForegroundWindow() == clicked;
        },
        20000));
    Settle();
    const pid_t manager = static_cast<pid_t>(std::atol(managerPid));
    // Stand-ins of the second connection: windows owning the manager's
    // selection, as a manager's own window does while it runs.
    std::vector<Window> standIns;
    const auto takeTheScreen = [&] {
        standIns.push_back(XCreateSimpleWindow(Peer, root, -10, -10, 1, 1, 0, 0, 0));
        XSetSelectionOwner(Peer, wmSelection, standIns.back(), CurrentTime);
        XSync(Peer, False);
    };
    const struct {
        const char* How;
        bool Killed;  // the test's manager killed; else a stand-in replaced by another
    } cases[] = {{"the manager ended", true}, {"another manager took its place", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.How);
        if (c.Killed) {
            ASSERT_EQ(kill(manager, SIGSTOP), 0);
        } else {
            // A manager that lists the answer the program awaits (the ended
            // one's list stays on the root window; set here all the same).
            const Atom listed[2] = {XInternAtom(Peer, "_NET_ACTIVE_WINDOW", False), requestExtents};
            XChangeProperty(Peer, root, XInternAtom(Peer, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(listed), 2);
            takeTheScreen();
        }
        // The requests sent to the manager reach this connection too.
        XSelectInput(Peer, root, SubstructureNotifyMask);
        XSync(Peer, False);
        SetForegroundWindow(asked);
        Window answerWindow = 0;
        ASSERT_TRUE(PumpUntil(
            [&] {
                XSync(Peer, False);
                XEvent ev;
                while (XCheckTypedEvent(Peer, ClientMessage, &ev))
                    if (ev.xclient.message_type == requestExtents)
                        answerWindow = ev.xclient.window;
                return answerWindow != 0;
            },
            5000))
            << "no request the manager answers followed the activation";
        XSelectInput(Peer, root, NoEventMask);
        // The manager comes to the request (it focuses the window asked
        // for), and goes before it answers.
        XSetInputFocus(Peer, B->XWindowOf(asked), RevertToPointerRoot, CurrentTime);
        XSync(Peer, False);
        Settle();
        if (c.Killed) {
            ASSERT_EQ(kill(manager, SIGKILL), 0);
            ASSERT_TRUE(PumpUntil([&] { return XGetSelectionOwner(Peer, wmSelection) == None; }, 20000))
                << "the killed manager still owns the screen";
        } else {
            takeTheScreen();
        }
        // The focus moves to the other window (the next manager's choice, or
        // another program's where none runs): the program follows it.
        XSetInputFocus(Peer, B->XWindowOf(clicked), RevertToPointerRoot, CurrentTime);
        XSync(Peer, False);
        EXPECT_TRUE(PumpUntil([&] { return GetForegroundWindow() == clicked; }, 5000))
            << "a focus given after the manager went was taken for an older one";
        EXPECT_EQ(XFocus(), B->XWindowOf(clicked));
    }
    for (Window w : standIns)
        XDestroyWindow(Peer, w);
    for (HWND w : {clicked, asked})
        DestroyWindow(w);
    XSetInputFocus(Peer, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(Peer, False);
    Settle();
}

// A stay-on-top palette stays in front of an ordinary window when its owner
// is sent to the back, and a shown dialog is marked to stay above (for a
// window manager) while its owner stays on top, and no longer once it does
// not. Runs without and under a window manager (ctest
// X11Stacking.UnderAWindowManager).
TEST_F(X11Test, StayOnTopWindowsStayInFrontWhateverTheirOwnersDo)
{
    const int errors = X11ErrorCount();
    HWND owner = Top("Owner", 100, 100, 300, 200, WS_POPUP | WS_CAPTION);
    HWND palette = CreateWindowEx(WS_EX_TOPMOST, "LogWnd", "Palette", WS_POPUP | WS_CAPTION, 120, 120, 120, 80,
                                  owner, nullptr, nullptr, nullptr);
    HWND older = Top("Older", 160, 140, 300, 200, WS_POPUP | WS_CAPTION);
    HWND dialog = CreateWindowEx(0, "LogWnd", "Dialog", WS_POPUP | WS_CAPTION, 200, 180, 120, 80, older, nullptr,
                                 nullptr, nullptr);
    for (HWND w : {owner, palette, older, dialog}) {
        ShowWindow(w, SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return Viewable(w); }, 5000));
    }
    Settle();
    EXPECT_FALSE(MarkedAbove(dialog));
    // The owner sent to the back leaves its palette in front of the others.
    SetWindowPos(owner, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return StackPlace(palette) > StackPlace(older) && StackPlace(older) > StackPlace(owner); },
                          5000))
        << "the palette went behind an ordinary window with its owner";
    // The dialog's owner stays on top while the dialog shows, then no longer.
    SetWindowPos(older, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return MarkedAbove(dialog); }, 5000)) << "the shown dialog was not marked to stay above";
    SetWindowPos(older, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return !MarkedAbove(dialog); }, 5000)) << "the shown dialog kept its mark";
    EXPECT_TRUE(MarkedAbove(palette));
    // No longer on top where it stands (in front already), the palette loses
    // its mark too.
    SetWindowPos(palette, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(PumpUntil([&] { return !MarkedAbove(palette); }, 5000)) << "the palette kept its mark";
    B->Sync();
    Settle();
    EXPECT_EQ(X11ErrorCount(), errors) << "X errors were printed while stacking";
    for (HWND w : {dialog, older, palette, owner})
        DestroyWindow(w);
    Settle();
}

// A shown window given another owner (GWL_HWNDPARENT) follows it on X as it
// does in the program's order: WM_TRANSIENT_FOR names the new owner (and
// goes with it), the mark to stay above comes and goes with a stay-on-top
// owner, and the window stands in front of its owner and on its side of the
// stay-on-top windows. Runs without and under a window manager (ctest
// X11Stacking.UnderAWindowManager).
TEST_F(X11Test, AShownWindowFollowsTheOwnerItIsGiven)
{
    const int errors = X11ErrorCount();
    const auto transientFor = [&](HWND w) {
        Window t = 0;
        return XGetTransientForHint(Peer, B->XWindowOf(w), &t) ? t : Window{0};
    };
    HWND onTop = Top("OnTop", 100, 100, 300, 200, WS_POPUP | WS_CAPTION, WS_EX_TOPMOST);
    HWND plain = Top("Plain", 140, 120, 300, 200, WS_POPUP | WS_CAPTION);
    HWND dialog = Top("Dialog", 200, 180, 160, 100, WS_POPUP | WS_CAPTION);
    for (HWND w : {onTop, plain, dialog}) {
        ShowWindow(w, SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return Viewable(w); }, 5000));
    }
    Settle();
    ASSERT_EQ(transientFor(dialog), Window{0});
    ASSERT_FALSE(MarkedAbove(dialog));
    // Given the stay-on-top owner: marked for it and in front of it.
    SetWindowLongPtr(dialog, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(onTop));
    EXPECT_TRUE(PumpUntil([&] { return transientFor(dialog) == B->XWindowOf(onTop); }, 5000))
        << "WM_TRANSIENT_FOR does not name the new owner";
    EXPECT_TRUE(PumpUntil([&] { return MarkedAbove(dialog); }, 5000)) << "not marked to stay above with its owner";
    EXPECT_TRUE(PumpUntil([&] { return StackPlace(dialog) > StackPlace(onTop) && StackPlace(onTop) > StackPlace(plain); },
                          5000))
        << "the window stands behind its stay-on-top owner or an ordinary window";
    // Given an ordinary owner: out of the band, behind the stay-on-top window.
    SetWindowLongPtr(dialog, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(plain));
    EXPECT_TRUE(PumpUntil([&] { return transientFor(dialog) == B->XWindowOf(plain); }, 5000))
        << "WM_TRANSIENT_FOR does not name the ordinary owner";
    EXPECT_TRUE(PumpUntil([&] { return !MarkedAbove(dialog); }, 5000)) << "the window kept its mark";
    EXPECT_TRUE(PumpUntil([&] { return StackPlace(onTop) > StackPlace(dialog) && StackPlace(dialog) > StackPlace(plain); },
                          5000))
        << "the window stays in front of the stay-on-top window or behind its owner";
    // Given no owner: no mark.
    SetWindowLongPtr(dialog, GWL_HWNDPARENT, 0);
    EXPECT_TRUE(PumpUntil([&] { return transientFor(dialog) == Window{0}; }, 5000)) << "WM_TRANSIENT_FOR stayed";
    B->Sync();
    Settle();
    EXPECT_EQ(X11ErrorCount(), errors) << "X errors were printed while stacking";
    for (HWND w : {dialog, plain, onTop})
        DestroyWindow(w);
    Settle();
}

// A window's type for the window manager follows the owner it has when it
// is shown, not the one it was made with.
TEST_F(X11Test, AWindowsTypeFollowsTheOwnerItIsShownWith)
{
    const Atom netType = XInternAtom(Peer, "_NET_WM_WINDOW_TYPE", False);
    const auto typeOf = [&](HWND w) {
        Atom type = None, value = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(Peer, B->XWindowOf(w), netType, 0, 1, False, XA_ATOM, &type, &format, &n, &after,
                               &data) == Success &&
            data && format == 32 && n == 1)
            value = static_cast<Atom>(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return value;
    };
    HWND owner = Top("Owner", 100, 100, 200, 150, WS_POPUP | WS_CAPTION);
    ShowWindow(owner, SW_SHOW);
    const struct {
        const char* Name;
        DWORD Style;
        bool OwnedWhenMade, OwnedWhenShown;
        const char* Type;
    } cases[] = {
        {"given an owner before it shows", WS_POPUP | WS_CAPTION, false, true, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {"a pop-up given back to no owner", WS_POPUP | WS_CAPTION, true, false, "_NET_WM_WINDOW_TYPE_NORMAL"},
        {"a frameless pop-up given back to no owner", WS_POPUP, true, false, "_NET_WM_WINDOW_TYPE_NORMAL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        HWND w = CreateWindowEx(0, "LogWnd", "Typed", c.Style, 150, 150, 120, 80, c.OwnedWhenMade ? owner : nullptr,
                                nullptr, nullptr, nullptr);
        SetWindowLongPtr(w, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(c.OwnedWhenShown ? owner : nullptr));
        ShowWindow(w, SW_SHOWNOACTIVATE);
        EXPECT_TRUE(PumpUntil([&] {
            XWindowAttributes wa{};
            return B->XWindowOf(w) && XGetWindowAttributes(Peer, B->XWindowOf(w), &wa) && wa.map_state == IsViewable;
        }, 5000));
        EXPECT_EQ(typeOf(w), XInternAtom(Peer, c.Type, False));
        DestroyWindow(w);
    }
    DestroyWindow(owner);
    Settle();
}

TEST_F(X11Test, ErrorHandlerLogsAndSurvivesAnotherLibrarysHandler)
{
    Display* dpy = B->Display();
    int before = X11ErrorCount();
    // The error may be read by the event thread: wait for its handler.
    auto errorsReach = [&](int n) { return PumpUntil([&] { return X11ErrorCount() >= n; }, 1000); };
    XMapWindow(dpy, 0x7FFFFF01);  // no such window
    B->Sync();
    EXPECT_TRUE(errorsReach(before + 1));

    // A library leaves its own handler behind; ours comes back.
    static std::atomic<int> foreign;
    foreign = 0;
    XSetErrorHandler([](Display*, XErrorEvent*) { ++foreign; return 0; });
    XMapWindow(dpy, 0x7FFFFF02);
    B->Sync();
    EXPECT_TRUE(PumpUntil([&] { return foreign.load() == 1; }, 1000));
    X11InstallErrorHandler();
    XMapWindow(dpy, 0x7FFFFF03);
    B->Sync();
    EXPECT_TRUE(errorsReach(before + 2));
    EXPECT_EQ(X11ErrorCount(), before + 2);
    EXPECT_EQ(foreign.load(), 1);
}

TEST(X11Keys, KeysymsMapToVirtualKeysAndCharacters)
{
    struct Case {
        unsigned long Sym;
        WORD Vk;
    };
    const Case cases[] = {
        {XK_a, 'A'},          {XK_Z, 'Z'},           {XK_7, '7'},           {XK_F1, VK_F1},
        {XK_F12, VK_F12},     {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE},
        {XK_ISO_Left_Tab, VK_TAB}, {XK_BackSpace, VK_BACK}, {XK_Delete, VK_DELETE}, {XK_KP_Home, VK_HOME},
        {XK_KP_7, VK_NUMPAD0 + 7}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_Alt_L, VK_MENU},
        {XK_Next, VK_NEXT},   {XK_minus, VK_OEM_MINUS}, {XK_bracketleft, VK_OEM_4}, {XK_apostrophe, VK_OEM_7},
        {XK_eacute, 0},       {0x12345678, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11KeysymToVk(c.Sym), c.Vk) << std::hex << c.Sym;
    EXPECT_EQ(X11KeysymToChar(XK_eacute), U'\u00E9');
    EXPECT_EQ(X11KeysymToChar(0x01000416), U'\u0416');  // a Cyrillic letter
    EXPECT_EQ(X11KeysymToChar(0x0100D800), 0u);         // a surrogate is no character
    EXPECT_EQ(X11KeysymToChar(XK_Shift_L), 0u);
}

TEST(X11Select, BackendChoice)
{
    EXPECT_EQ(ChooseBackend(nullptr, true), TBackendChoice::X11);
    EXPECT_EQ(ChooseBackend("", false), TBackendChoice::Headless);
    EXPECT_EQ(ChooseBackend("headless", true), TBackendChoice::Headless);
    EXPECT_EQ(ChooseBackend("x11", false), TBackendChoice::X11);
    EXPECT_EQ(ChooseBackend("X11 ", true), TBackendChoice::Invalid);
    EXPECT_EQ(ChooseBackend("wayland", true), TBackendChoice::Invalid);
}

// The program starts on a display of its own (so its window covers no other
// test's), shows its main window and ends by itself.
TEST(X11Program, StartsShowsItsWindowAndEndsByItself)
{
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string dir(self, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    std::string program = dir + "/../tarnello";
    if (access(program.c_str(), X_OK) != 0)
        GTEST_SKIP() << "the program is not built";
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xwininfo missing";
    TempDir tmp;
    std::string out = tmp.file("windows.txt");
    // Xvfb picks a free display number itself (-displayfd), so that servers
    // started side by side never race for one. The script waits for the
    // whole number, then until the server accepts a client (the number may
    // come before a loaded server takes connections), then for the window
    // to be listed at its full size (it is made before it is sized), then
    // for the program. -noreset: a server resets when its last client (the
    // probing xwininfo) leaves and refuses connections meanwhile, which the
    // program could meet as it starts.
    std::string script = tmp.file("run.sh");
    WriteTextFile(script,
                  "Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>\"$3\" 2>/dev/null & xpid=$!\n"
                  "for i in $(seq 1 600); do [ \"$(wc -l < \"$3\")\" -ge 1 ] && break; sleep 0.05; done\n"
                  "export DISPLAY=:$(head -n1 \"$3\")\n"
                  "for i in $(seq 1 600); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done\n"
                  "TARNELLO_BACKEND=x11 TARNELLO_EXIT_AFTER_MS=4000 \"$1\" & pid=$!\n"
                  "for i in $(seq 1 300); do\n"
                  "  xwininfo -root -tree > \"$2\" 2>/dev/null\n"
                  "  grep '\"Tarnello\"' \"$2\" | grep -Eq ' [0-9]{3,}x[0-9]{3,}\\+' && break\n"
                  "  sleep 0.05\n"
                  "done\n"
                  "wait $pid; rc=$?\n"
                  "kill $xpid; wait $xpid 2>/dev/null\n"
                  "exit $rc\n");
    std::string cmd = "sh '" + script + "' '" + program + "' '" + out + "' '" + tmp.file("display") + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string windows = ReadTextFile(out);
    EXPECT_NE(windows.find("\"Tarnello\""), std::string::npos) << windows;
    // The main window at its full size (hundreds of pixels each way).
    EXPECT_TRUE(std::regex_search(windows, std::regex("\"Tarnello\".* [0-9]{3,}x[0-9]{3,}\\+"))) << windows;

    // A forced back-end that cannot start is a clear error.
    std::string bad = "TARNELLO_BACKEND=wayland '" + program + "' 2>&1";
    status = std::system(bad.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
}

// The display taken away under the program (a session's end, the server
// gone): the next X call ends the process at once, with status 1, and runs
// no exit handler. Those ran on the thread whose call failed, still holding
// what it held, and one of them (the back-end's destructor, waiting for its
// reader thread, which waited for that lock) kept the program from ending.
TEST(X11ConnectionLost, TheProcessEndsAtOnceWithoutItsExitHandlers)
{
    if (std::system("command -v Xvfb >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Xvfb or xwininfo missing";
    TempDir tmp;
    const std::string display = tmp.file("display"), serverPid = tmp.file("server.pid");
    const std::string marker = tmp.file("exit-handlers-ran");
    std::string start = "Xvfb -displayfd 3 -noreset -screen 0 640x480x24 -nolisten tcp 3>'" + display +
                        "' 2>/dev/null & echo $! >'" + serverPid + "'\n"
                        "for i in $(seq 1 600); do [ \"$(wc -l < '" + display + "')\" -ge 1 ] && break; sleep 0.05; done\n"
                        "for i in $(seq 1 600); do DISPLAY=:$(head -n1 '" + display +
                        "') xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done\n";
    ASSERT_EQ(std::system(start.c_str()), 0);
    const std::string number = ReadTextFile(display);
    const std::string name = ":" + number.substr(0, number.find('\n'));
    const pid_t server = static_cast<pid_t>(std::stol(ReadTextFile(serverPid)));
    // The server goes with the test, also when a step below fails first.
    // (It is no child of this process: the shell that started it has gone.
    // Once it is seen gone its number may be another process's.)
    struct TServerEnd {
        pid_t Pid;
        bool Gone = false;
        ~TServerEnd()
        {
            if (!Gone)
                kill(Pid, SIGTERM);
        }
    } serverEnd{server};
    const auto serverRuns = [server] {
        const std::string stat = ReadTextFile("/proc/" + std::to_string(server) + "/stat");
        const std::size_t close = stat.rfind(") ");
        return close != std::string::npos && stat.compare(close + 2, 1, "Z") != 0;
    };

    int ready[2], go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static std::string markerPath;
        markerPath = marker;
        std::unique_ptr<TX11Backend> b = TX11Backend::Open(name.c_str());
        if (!b)
            _exit(3);
        std::atexit([] { WriteTextFile(markerPath, "ran\n"); });
        char c = 1;
        if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1)
            _exit(4);
        b->PointerShapeChanged();
        b->Sync();
        _exit(0);  // not reached: the display is gone
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(kill(server, SIGTERM), 0);
    for (int i = 0; i < 600 && serverRuns(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    serverEnd.Gone = !serverRuns();
    ASSERT_TRUE(serverEnd.Gone) << "the X server did not end";
    ASSERT_EQ(write(go[1], &c, 1), 1);
    // The old handler could leave the process waiting for ever: it is ended
    // after a minute, and that is a failure.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) {
        ended = waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    for (int fd : {ready[0], ready[1], go[0], go[1]})
        close(fd);
    EXPECT_TRUE(ended) << "the process did not end after its display went";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_FALSE(std::ifstream(marker).good()) << "an exit handler ran after the display went";
}

TEST_F(X11Test, HotKeysAreGrabbedOnTheRootAndArriveAsWmHotKey)
{
    HWND wnd = Top("Hot keys", 300, 560, 120, 80, WS_POPUP);
    ShowWindow(wnd, SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return B->XWindowOf(wnd) != 0; }));
    // Another program holds Ctrl+Alt+D: our grab of it is refused.
    Window root = DefaultRootWindow(Peer);
    const KeyCode d = XKeysymToKeycode(Peer, XK_d);
    XGrabKey(Peer, d, ControlMask | Mod1Mask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(Peer, False);
    EXPECT_TRUE(RegisterHotKey(wnd, 1, MOD_ALT | MOD_CONTROL, 'P'));
    EXPECT_FALSE(RegisterHotKey(wnd, 2, MOD_ALT | MOD_CONTROL, 'D'));
    XUngrabKey(Peer, d, ControlMask | Mod1Mask, root);
    XSync(Peer, False);
    EXPECT_TRUE(RegisterHotKey(wnd, 2, MOD_ALT | MOD_CONTROL, 'D'));

    std::vector<WPARAM> got;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool*) -> LRESULT {
        if (h == wnd && m == WM_HOTKEY)
            got.push_back(w);
        return 0;
    };
    // A real key press (XTest through xdotool) reaches the grab, with Num Lock too.
    if (std::system("command -v xdotool > /dev/null 2>&1") == 0) {
        ASSERT_EQ(std::system("xdotool key ctrl+alt+p"), 0);
        ASSERT_TRUE(PumpUntil([&] { return got.size() == 1; }));
        ASSERT_EQ(std::system("xdotool key Num_Lock ctrl+alt+d Num_Lock"), 0);
        ASSERT_TRUE(PumpUntil([&] { return got.size() == 2; }));
        EXPECT_EQ(got, (std::vector<WPARAM>{1, 2}));
    }
    EXPECT_TRUE(UnregisterHotKey(wnd, 1));
    EXPECT_TRUE(UnregisterHotKey(wnd, 2));
    // Given back: another program can take it now.
    XGrabKey(Peer, d, ControlMask | Mod1Mask, root, True, GrabModeAsync, GrabModeAsync);
    XSync(Peer, False);
    XUngrabKey(Peer, d, ControlMask | Mod1Mask, root);
    XSync(Peer, False);
    DestroyWindow(wnd);
}

} // namespace

namespace {

// The other side of an XDND drag: a second client's window that offers a
// text/uri-list and answers the target's request for it.
struct TDragSource {
    Display* D = nullptr;
    Window W = 0;
    Atom Enter, Position, StatusMsg, Drop, Finished, Selection, UriList, Copy;
    std::string Offer;

    explicit TDragSource(Display* ADisplay) : D(ADisplay)
    {
        W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 10, 10, 0, 0, 0);
        auto atom = [&](const char* n) { return XInternAtom(D, n, False); };
        Enter = atom("XdndEnter");
        Position = atom("XdndPosition");
        StatusMsg = atom("XdndStatus");
        Drop = atom("XdndDrop");
        Finished = atom("XdndFinished");
        Selection = atom("XdndSelection");
        UriList = atom("text/uri-list");
        Copy = atom("XdndActionCopy");
        XSetSelectionOwner(D, Selection, W, CurrentTime);
        XSync(D, False);
    }
    ~TDragSource() { XDestroyWindow(D, W); }
    void Send(Window To, Atom Type, long L1, long L2, long L3 = 0, long L4 = 0)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = To;
        e.xclient.message_type = Type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(W);
        e.xclient.data.l[1] = L1;
        e.xclient.data.l[2] = L2;
        e.xclient.data.l[3] = L3;
        e.xclient.data.l[4] = L4;
        XSendEvent(D, To, False, NoEventMask, &e);
        XSync(D, False);
    }
    // Answers requests for the list; the next XdndStatus or XdndFinished
    // message, or none yet.
    bool Serve(XClientMessageEvent& Reply)
    {
        while (XPending(D)) {
            XEvent e;
            XNextEvent(D, &e);
            if (e.type == SelectionRequest) {
                const XSelectionRequestEvent& r = e.xselectionrequest;
                XEvent n{};
                n.xselection.type = SelectionNotify;
                n.xselection.requestor = r.requestor;
                n.xselection.selection = r.selection;
                n.xselection.target = r.target;
                n.xselection.time = r.time;
                n.xselection.property = None;
                if (r.target == UriList) {
                    XChangeProperty(D, r.requestor, r.property, UriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(Offer.data()), static_cast<int>(Offer.size()));
                    n.xselection.property = r.property;
                }
                XSendEvent(D, r.requestor, False, NoEventMask, &n);
                XSync(D, False);
            } else if (e.type == ClientMessage &&
                       (e.xclient.message_type == StatusMsg || e.xclient.message_type == Finished)) {
                Reply = e.xclient;
                return true;
            }
        }
        return false;
    }
};

}  // namespace

TEST(X11FileUris, LocalFilesAreDecodedAndOthersLeftOut)
{
    const std::vector<std::string> files = FileUrisToPaths(
        "# a comment\r\nfile:///videos/a%20clip.mp4\r\nfile://localhost/videos/b%C3%A9.mkv\r\n"
        "file://otherhost/videos/c.mp4\r\nhttp://example.org/d.mp4\r\nfile:///bad%2\r\nfile:///zero%00byte\r\n"
        "file:/plain/e.avi\n");
    EXPECT_EQ(files, (std::vector<std::string>{"/videos/a clip.mp4", "/videos/b\xC3\xA9.mkv", "/plain/e.avi"}));
    EXPECT_TRUE(FileUrisToPaths("").empty());
}

TEST_F(X11Test, FilesDraggedFromAnotherClientArriveAsWmDropFiles)
{
    HWND target = Top("Drop target", 700, 650, 200, 150, WS_POPUP);
    HWND refusing = Top("No drops", 940, 650, 120, 150, WS_POPUP);
    DragAcceptFiles(target, TRUE_);
    std::vector<std::string> dropped;
    int drops = 0;
    State.Hook = [&](HWND h, UINT m, WPARAM w, LPARAM, bool* handled) -> LRESULT {
        if (m != WM_DROPFILES || h != target)
            return 0;
        ++drops;
        HDROP d = reinterpret_cast<HDROP>(w);
        for (UINT i = 0; i < DragQueryFile(d, 0xFFFFFFFF, nullptr, 0); ++i) {
            std::string name(DragQueryFile(d, i, nullptr, 0) + 1, '\0');
            name.resize(DragQueryFile(d, i, name.data(), static_cast<UINT>(name.size())));
            dropped.push_back(name);
        }
        DragFinish(d);
        *handled = true;
        return 0;
    };
    ShowWindow(target, SW_SHOWNOACTIVATE);
    ShowWindow(refusing, SW_SHOWNOACTIVATE);
    const Window xTarget = B->XWindowOf(target), xRefusing = B->XWindowOf(refusing);
    ASSERT_TRUE(PumpUntil([&] {
        XWindowAttributes a{}, b{};
        XGetWindowAttributes(Peer, xTarget, &a);
        XGetWindowAttributes(Peer, xRefusing, &b);
        return a.map_state == IsViewable && b.map_state == IsViewable;
    }, 10000));
    // Both windows tell other programs they take part in drags.
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(Peer, xTarget, XInternAtom(Peer, "XdndAware", False), 0, 1, False, XA_ATOM, &type,
                                 &format, &n, &after, &data), Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*reinterpret_cast<long*>(data), 5);
    XFree(data);

    TDragSource src(Peer);
    src.Offer = "file:///videos/first%20clip.mp4\r\nfile:///videos/second.mkv\r\n";
    XClientMessageEvent reply{};
    auto await = [&] { return PumpUntil([&] { return src.Serve(reply); }, 5000); };

    // Over the window that takes no files the drag is refused.
    src.Send(xRefusing, src.Enter, 5L << 24, static_cast<long>(src.UriList));
    src.Send(xRefusing, src.Position, 0, (960L << 16) | 700, CurrentTime, static_cast<long>(src.Copy));
    ASSERT_TRUE(await());
    EXPECT_EQ(reply.message_type, src.StatusMsg);
    EXPECT_EQ(reply.data.l[1] & 1, 0);
    src.Send(xRefusing, src.Drop, 0, CurrentTime);
    ASSERT_TRUE(await());
    EXPECT_EQ(reply.message_type, src.Finished);
    EXPECT_EQ(reply.data.l[1] & 1, 0);

    // Over the accepting window: accepted, fetched and delivered.
    src.Send(xTarget, src.Enter, 5L << 24, static_cast<long>(src.UriList));
    src.Send(xTarget, src.Position, 0, (750L << 16) | 700, CurrentTime, static_cast<long>(src.Copy));
    ASSERT_TRUE(await());
    EXPECT_EQ(reply.message_type, src.StatusMsg);
    EXPECT_EQ(reply.data.l[1] & 1, 1);
    EXPECT_EQ(static_cast<Window>(reply.data.l[0]), xTarget);
    src.Send(xTarget, src.Drop, 0, CurrentTime);
    ASSERT_TRUE(await());
    EXPECT_EQ(reply.message_type, src.Finished);
    EXPECT_EQ(reply.data.l[1] & 1, 1);
    ASSERT_TRUE(PumpUntil([&] { return drops > 0; }));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropped, (std::vector<std::string>{"/videos/first clip.mp4", "/videos/second.mkv"}));
    State.Hook = nullptr;
}
