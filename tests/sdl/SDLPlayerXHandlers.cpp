// The X side of the player tests on the X display: the X handlers in place
// and the windows shown, closed, resized and exposed as a user does.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xext.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace tarnello::test {

std::array<void*, 3> XHandlers()
{
    XErrorHandler e = XSetErrorHandler(nullptr);
    XSetErrorHandler(e);
    XIOErrorHandler io = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(io);
    // Xext's own handler reads as null until the first call sets it
    XextErrorHandler x = XSetExtensionErrorHandler(nullptr);
    XextErrorHandler standard = XSetExtensionErrorHandler(nullptr);
    XSetExtensionErrorHandler(x);
    if (!x) x = standard;
    return {reinterpret_cast<void*>(e), reinterpret_cast<void*>(io), reinterpret_cast<void*>(x)};
}

namespace {

// The window of that name under AWindow (itself included); 0 when none.
Window Named(::Display* ADisplay, Window AWindow, const char* AName)
{
    char* name = nullptr;
    if (XFetchName(ADisplay, AWindow, &name) && name) {
        bool same = std::strcmp(name, AName) == 0;
        XFree(name);
        if (same) return AWindow;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(ADisplay, AWindow, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = Named(ADisplay, children[i], AName);
    if (children) XFree(children);
    return found;
}

// Runs AAct on the window of that name on a display connection of its own;
// False when there is no such window.
template <typename F>
bool WithNamed(const std::string& AName, F AAct)
{
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    Window w = Named(d, DefaultRootWindow(d), AName.c_str());
    if (w) {
        AAct(d, w);
        XSync(d, False);
    }
    XCloseDisplay(d);
    return w != 0;
}

}  // namespace

bool XWindowNamedExists(const std::string& AName)
{
    return WithNamed(AName, [](::Display*, Window) {});
}

bool XCloseWindowNamed(const std::string& AName)
{
    // what a window manager sends when the user closes the window
    return WithNamed(AName, [](::Display* d, Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
    });
}

bool XResizeWindowNamed(const std::string& AName, int AWidth, int AHeight)
{
    return WithNamed(AName, [&](::Display* d, Window w) { XResizeWindow(d, w, unsigned(AWidth), unsigned(AHeight)); });
}

namespace {

// AWindow and its children (SDL draws into a child of the window it names).
template <typename F>
void WithFamily(::Display* ADisplay, Window AWindow, F AAct)
{
    AAct(AWindow);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(ADisplay, AWindow, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) AAct(children[i]);
    if (children) XFree(children);
}

}  // namespace

bool XExposeWindowNamed(const std::string& AName)
{
    // cleared to a red background, and an Expose for the whole window
    return WithNamed(AName, [](::Display* d, Window w) {
        WithFamily(d, w, [d](Window AWindow) {
            XSetWindowBackground(d, AWindow, 0xFF0000);
            XClearArea(d, AWindow, 0, 0, 0, 0, True);
        });
    });
}

bool XWindowNamedOrigin(const std::string& AName, int& AX, int& AY)
{
    return WithNamed(AName, [&](::Display* d, Window w) {
        Window child = 0;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &AX, &AY, &child);
    });
}

uint32_t XWindowNamedPixel(const std::string& AName, int AX, int AY)
{
    // read on the root window: what the screen shows there
    uint32_t rgb = 0xFFFFFFFF;
    WithNamed(AName, [&](::Display* d, Window w) {
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), AX, AY, &x, &y, &child)) return;
        XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return;
        rgb = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFF;
        XDestroyImage(image);
    });
    return rgb;
}

bool XWindowNamedResizable(const std::string& AName)
{
    bool resizable = false;
    WithNamed(AName, [&](::Display* d, Window w) {
        XSizeHints hints{};
        long supplied = 0;
        resizable = true;
        if (XGetWMNormalHints(d, w, &hints, &supplied) && (hints.flags & PMinSize) && (hints.flags & PMaxSize))
            resizable = hints.min_width != hints.max_width || hints.min_height != hints.max_height;
    });
    return resizable;
}

}  // namespace tarnello::test
