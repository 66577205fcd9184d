/*
 * Watches and disturbs the X screen as a separate client would: it reads pixels off the root
 * window, moves the pointer, shows plain windows, and handles focus and stacking order. FDisplay
 * is the one piece of state; while it is null, methods do nothing or return their failure value.
 * Methods that change something on the server end in a round trip, so the change has been handled
 * when the test goes on.
 */
#include "support/X11ScreenReader.h"

#include <gtest/gtest.h>

#include "platform/gdi/ImageFormats.h"
#include "platform/gdi/PngFormat.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace tarnello::test {

namespace {
::Display* Dpy(void* d) { return static_cast<::Display*>(d); }
}  // namespace

X11ScreenReader::X11ScreenReader()
{
    // An unset or empty DISPLAY leaves FDisplay null without a failure, so that tests can skip.
    // The failure below sits in a lambda because FAIL() returns from its function, which a
    // constructor does not allow.
    const char* name = std::getenv("DISPLAY");
    if (name && *name) {
        FDisplay = XOpenDisplay(nullptr);
        // A display that is named but refuses is a fault, not an absence.
        if (!FDisplay)
            [name] { FAIL() << "the X display " << name << " is named in DISPLAY but cannot be opened"; }();
    }
}

X11ScreenReader::~X11ScreenReader()
{
    if (FDisplay)
        XCloseDisplay(Dpy(FDisplay));
}

void X11ScreenReader::Sync()
{
    if (FDisplay)
        XSync(Dpy(FDisplay), False);
}

std::uint32_t X11ScreenReader::RootPixel(int X, int Y)
{
    if (!FDisplay)
        return 0xFFFFFFFF;
    // An image of the root window takes in the windows shown on top of it, so this is the pixel a
    // user sees.
    XImage* img = XGetImage(Dpy(FDisplay), DefaultRootWindow(Dpy(FDisplay)), X, Y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0xFFFFFFFF;
    // Clearing the top byte keeps real pixels apart from the failure value: white is 0x00FFFFFF,
    // never 0xFFFFFFFF.
    auto p = static_cast<std::uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFF;
    XDestroyImage(img);
    return p;
}

void X11ScreenReader::MovePointer(int X, int Y)
{
    if (!FDisplay)
        return;
    ::Display* d = Dpy(FDisplay);
    // With no source window the move is unconditional, and the place is counted from the root
    // window's corner.
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, X, Y);
    XSync(d, False);
}

void X11ScreenReader::ParkPointer()
{
    if (!FDisplay)
        return;
    ::Display* d = Dpy(FDisplay);
    const Window root = DefaultRootWindow(d);
    // Coordinates start at 0, so a screen 1280 wide has its last column at 1279.
    const int x = DisplayWidth(d, DefaultScreen(d)) - 1, y = DisplayHeight(d, DefaultScreen(d)) - 1;
    Window rootRet = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    // XQueryPointer gives False when the pointer is on another screen; it is then moved as well.
    if (XQueryPointer(d, root, &rootRet, &child, &rx, &ry, &wx, &wy, &mask) && rx == x && ry == y)
        return;
    XWarpPointer(d, None, root, 0, 0, 0, 0, x, y);
    XSync(d, False);
}

void X11ScreenReader::DrawAsPlayer(unsigned long Window, std::uint32_t Colour)
{
    if (!FDisplay)
        return;
    ::Display* d = Dpy(FDisplay);
    // The server lets only one client at a time select button presses on a window, so this fails
    // if another client already has them.
    XSelectInput(d, Window, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask);
    GC gc = XCreateGC(d, Window, 0, nullptr);
    XSetForeground(d, gc, Colour);
    // The server clips drawing to the window, so an oversized rectangle fills it without asking
    // for its size.
    XFillRectangle(d, Window, gc, 0, 0, 0x7FFF, 0x7FFF);
    XFreeGC(d, gc);
    XSync(d, False);
}

// Walks down from the root window: each round finds the child under the point, turns the point
// into that child's coordinates and goes on from there, until no child is hit. With a window at
// 100,50 the point 110,60 becomes 10,10 for the next round.
unsigned long X11ScreenReader::WindowAt(int X, int Y)
{
    if (!FDisplay)
        return 0;
    ::Display* d = Dpy(FDisplay);
    Window from = DefaultRootWindow(d), under = 0;
    int x = X, y = Y;
    for (;;) {
        int cx = 0, cy = 0;
        // Source and destination are the same window, so the coordinates do not change; the call
        // is made for the child it reports.
        if (!XTranslateCoordinates(d, from, from, x, y, &cx, &cy, &under) || !under)
            return from;
        int ux = 0, uy = 0;
        Window ignored = 0;
        XTranslateCoordinates(d, from, under, x, y, &ux, &uy, &ignored);
        from = under;
        x = ux;
        y = uy;
    }
}

unsigned long X11ScreenReader::ShowSolidWindow(int Left, int Top, int Width, int Height, std::uint32_t Colour)
{
    return ShowPlainWindow(Left, Top, Width, Height, Colour, false);
}

void X11ScreenReader::RemoveWindow(unsigned long Window)
{
    // Zero is accepted, so the result of a failed ShowSolidWindow or ShowKeyWindow can be passed
    // on unchecked.
    if (!FDisplay || !Window)
        return;
    XDestroyWindow(Dpy(FDisplay), Window);
    XSync(Dpy(FDisplay), False);
}

unsigned long X11ScreenReader::ShowKeyWindow(int Left, int Top, int Width, int Height, std::uint32_t Colour)
{
    return ShowPlainWindow(Left, Top, Width, Height, Colour, true);
}

// Makes both kinds of window. Without TakesKeys, override-redirect keeps a window manager from
// placing or framing it; with TakesKeys it is an ordinary top-level window that selects key
// presses.
unsigned long X11ScreenReader::ShowPlainWindow(int Left, int Top, int Width, int Height, std::uint32_t Colour,
                                               bool TakesKeys)
{
    if (!FDisplay || Width <= 0 || Height <= 0)
        return 0;
    ::Display* d = Dpy(FDisplay);
    XSetWindowAttributes a{};
    a.background_pixel = Colour;
    a.override_redirect = TakesKeys ? False : True;  // a window manager's, or never focused
    a.event_mask = TakesKeys ? KeyPressMask : NoEventMask;
    const Window w = XCreateWindow(d, DefaultRootWindow(d), Left, Top, static_cast<unsigned>(Width),
                                   static_cast<unsigned>(Height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    if (TakesKeys) {
        // The name and hints are set before mapping because a window manager reads them when the
        // window asks to be shown. The input hint says that the window wants to be given the
        // focus.
        XStoreName(d, w, "Another program");
        XWMHints hints{};
        hints.flags = InputHint;
        hints.input = True;
        XSetWMHints(d, w, &hints);
    }
    // Under a window manager this is only a request, so the window may not be viewable yet on
    // return; SetFocus waits for that.
    XMapRaised(d, w);
    XSync(d, False);
    return w;
}

int X11ScreenReader::KeyPressesOn(unsigned long Window)
{
    if (!FDisplay || !Window)
        return 0;
    ::Display* d = Dpy(FDisplay);
    // Brings the events sent so far into the local queue; False keeps them there to be counted.
    XSync(d, False);
    int n = 0;
    XEvent ev;
    // Counted events leave the queue, so the next call starts from zero. Ctrl followed by A gives
    // two presses but counts as 1.
    while (XCheckWindowEvent(d, Window, KeyPressMask, &ev))
        n += !IsModifierKey(XLookupKeysym(&ev.xkey, 0));
    return n;
}

unsigned long X11ScreenReader::Focus()
{
    if (!FDisplay)
        return NoWindowFocus;
    // The server reports no focus as 0 and focus following the pointer as 1, which are the values
    // of NoWindowFocus and PointerFocus.
    Window w = 0;
    int revert = 0;
    XGetInputFocus(Dpy(FDisplay), &w, &revert);
    return w;
}

bool X11ScreenReader::SetFocus(unsigned long Where)
{
    if (!FDisplay)
        return false;
    ::Display* d = Dpy(FDisplay);
    // The server refuses the focus to a window that is not viewable, so this polls first: 500
    // pauses of 10 ms, about 5 seconds, before giving up.
    if (Where != NoWindowFocus && Where != PointerFocus) {
        // A managed window is shown once the window manager has framed it.
        for (int i = 0;; ++i) {
            if (Viewable(Where))
                break;
            if (i == 500)
                return false;
            struct timespec pause{0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    XSetInputFocus(d, Where, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    // Reads the focus back, since the request itself returns no usable answer.
    return Focus() == Where;
}

bool X11ScreenReader::WindowManagerRuns()
{
    if (!FDisplay)
        return false;
    ::Display* d = Dpy(FDisplay);
    // A window manager that follows the X conventions owns this selection while it runs; for
    // screen 0 it is "WM_S0".
    const std::string name = "WM_S" + std::to_string(DefaultScreen(d));
    return XGetSelectionOwner(d, XInternAtom(d, name.c_str(), False)) != None;
}

unsigned long X11ScreenReader::TransientFor(unsigned long Window)
{
    ::Window owner = 0;
    if (!FDisplay || !Window || !XGetTransientForHint(Dpy(FDisplay), Window, &owner))
        return 0;
    return owner;
}

// Loads one of two lists, both bottom first, and returns the window's index: in A, B, C window B
// gives 1, and a higher number lies nearer the top. A window manager may put client windows inside
// frames, so the root's children would not contain them; its own list is used then.
int X11ScreenReader::StackPlace(unsigned long Window)
{
    if (!FDisplay || !Window)
        return -1;
    ::Display* d = Dpy(FDisplay);
    const ::Window root = DefaultRootWindow(d);
    std::vector<::Window> list;  // bottom first
    if (WindowManagerRuns()) {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom stacking = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
        if (XGetWindowProperty(d, root, stacking, 0, 4096, False, XA_WINDOW, &type, &format, &n, &after, &data) ==
                Success &&
            data && format == 32)
            list.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + n);
        if (data)
            XFree(data);
    } else {
        ::Window r = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        // The tree also holds unmapped children, so a place found here does not prove that the
        // window is shown.
        if (XQueryTree(d, root, &r, &parent, &kids, &n) && kids)
            list.assign(kids, kids + n);
        if (kids)
            XFree(kids);
    }
    const auto at = std::find(list.begin(), list.end(), static_cast<::Window>(Window));
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

bool X11ScreenReader::Viewable(unsigned long Window)
{
    XWindowAttributes wa{};
    return FDisplay && Window && XGetWindowAttributes(Dpy(FDisplay), Window, &wa) && wa.map_state == IsViewable;
}

bool X11ScreenReader::SaveWindowPng(unsigned long Window, const std::string& File)
{
    XWindowAttributes wa{};
    if (!FDisplay || !Window || !XGetWindowAttributes(Dpy(FDisplay), Window, &wa))
        return false;
    int x = 0, y = 0;
    ::Window child = 0;
    // Turns the window's own corner into root coordinates. The picture is then cut from the root
    // window, so whatever covers the window shows in it too.
    XTranslateCoordinates(Dpy(FDisplay), Window, DefaultRootWindow(Dpy(FDisplay)), 0, 0, &x, &y, &child);
    return SavePng(x, y, wa.width, wa.height, File);
}

bool X11ScreenReader::SavePng(int Left, int Top, int Width, int Height, const std::string& File)
{
    if (!FDisplay || Width <= 0 || Height <= 0)
        return false;
    // The whole rectangle must lie on the screen; the server answers a request reaching past the
    // edge with an error.
    XImage* img = XGetImage(Dpy(FDisplay), DefaultRootWindow(Dpy(FDisplay)), Left, Top, static_cast<unsigned>(Width),
                            static_cast<unsigned>(Height), AllPlanes, ZPixmap);
    if (!img)
        return false;
    TDibImage dib;
    dib.Allocate(Width, Height, 32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // Forces the alpha byte to opaque, as the screen's top byte carries no alpha: 0x123456
            // becomes 0xFF123456, stored on a little-endian machine as the bytes 56 34 12 FF.
            auto p = (static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF) | 0xFF000000u;
            std::memcpy(dib.Row(y) + x * 4, &p, 4);
        }
    XDestroyImage(img);
    std::vector<uint8_t> png;
    WritePng(dib, png);
    std::ofstream out(File, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // False both when the file could not be opened and when the write failed, since either leaves
    // the stream in a failed state.
    return static_cast<bool>(out);
}

}  // namespace tarnello::test
