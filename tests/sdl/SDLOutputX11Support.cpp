// Kept apart from the rest: Xlib's names clash with the platform's.
#include <X11/Xlib.h>

namespace tarnello::test {

void DefaultColormapFor(unsigned long AWindow)
{
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    XSetWindowColormap(d, AWindow, DefaultColormap(d, DefaultScreen(d)));
    XSync(d, False);
    XCloseDisplay(d);
}

}  // namespace tarnello::test
