// The X handlers in place, for the player tests on the X display.
#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include <array>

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

}  // namespace tarnello::test
