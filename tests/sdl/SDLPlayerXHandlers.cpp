// The X side of the player tests on the X display: the X handlers in place
// and the windows shown.
#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include <array>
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

bool HasNamed(::Display* ADisplay, Window AWindow, const char* AName)
{
    char* name = nullptr;
    if (XFetchName(ADisplay, AWindow, &name) && name) {
        bool same = std::strcmp(name, AName) == 0;
        XFree(name);
        if (same) return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(ADisplay, AWindow, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) found = HasNamed(ADisplay, children[i], AName);
    if (children) XFree(children);
    return found;
}

}  // namespace

bool XWindowNamedExists(const std::string& AName)
{
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    bool found = HasNamed(d, DefaultRootWindow(d), AName.c_str());
    XCloseDisplay(d);
    return found;
}

}  // namespace tarnello::test
