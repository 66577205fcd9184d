/*
 * Acts as a compositing manager over a connection of its own, and reads window properties and
 * depths back through it. OpenComposited holds the manager's selection only while a back-end
 * connects, and ListSupported sets or deletes the hint list on the root window. Xlib buffers
 * requests, so both end in XSync to let other connections see the change. The other methods do not
 * test for a display, so Ok() must hold before they are called.
 */
#include "support/X11CompositorStandIn.h"

#include "platform/backend/X11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace tarnello::test {

namespace {
::Display* Dpy(void* D) { return static_cast<::Display*>(D); }
}  // namespace

X11CompositorStandIn::X11CompositorStandIn() : FDisplay(XOpenDisplay(nullptr)) {}

X11CompositorStandIn::~X11CompositorStandIn()
{
    if (!FDisplay)
        return;
    // The property sits on the root window and would outlast this connection, misleading whichever
    // client reads it next.
    ListSupported({});
    XCloseDisplay(Dpy(FDisplay));
}

std::unique_ptr<TX11Backend> X11CompositorStandIn::OpenComposited()
{
    if (!FDisplay)
        return nullptr;
    ::Display* d = Dpy(FDisplay);
    char name[32];
    // The selection is named per screen: screen 0 gives "_NET_WM_CM_S0".
    std::snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(d));
    // Never mapped; it exists only because a selection needs a window as its owner.
    const Window owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, name, False), owner, CurrentTime);
    // The server must know the owner before the back-end asks over its own connection.
    XSync(d, False);
    std::unique_ptr<TX11Backend> composited = TX11Backend::Open();
    // Destroying the owner window also gives up the selection.
    XDestroyWindow(d, owner);
    XSync(d, False);
    return composited;
}

void X11CompositorStandIn::ListSupported(const std::vector<std::string>& Names)
{
    ::Display* d = Dpy(FDisplay);
    const Atom supported = XInternAtom(d, "_NET_SUPPORTED", False);
    if (Names.empty()) {
        XDeleteProperty(d, DefaultRootWindow(d), supported);
    } else {
        std::vector<Atom> atoms;
        atoms.reserve(Names.size());
        for (const std::string& n : Names)
            atoms.push_back(XInternAtom(d, n.c_str(), False));
        // Xlib takes format 32 data as an array of longs, even where a long has 64 bits; Atom has
        // that size.
        XChangeProperty(d, DefaultRootWindow(d), supported, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    }
    XSync(d, False);
}

std::optional<std::vector<long>> X11CompositorStandIn::Cardinals(unsigned long XWindow, const char* Property)
{
    ::Display* d = Dpy(FDisplay);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(d, XWindow, XInternAtom(d, Property, False), 0, 4096, False, XA_CARDINAL,
                                       &type, &format, &n, &after, &data);
    std::optional<std::vector<long>> out;
    // An unset property comes back with type None and so gives nullopt; one that is set but has no
    // items gives an empty vector.
    if (got == Success && type == XA_CARDINAL && format == 32) {
        const auto* v = reinterpret_cast<const long*>(data);
        out = std::vector<long>(v, v + n);
    }
    if (data)
        XFree(data);
    return out;
}

int X11CompositorStandIn::Depth(unsigned long XWindow)
{
    XWindowAttributes wa{};
    return XGetWindowAttributes(Dpy(FDisplay), XWindow, &wa) ? wa.depth : 0;
}

void X11CompositorStandIn::Sync()
{
    XSync(Dpy(FDisplay), False);
}

}  // namespace tarnello::test
