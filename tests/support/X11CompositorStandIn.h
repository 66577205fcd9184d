#pragma once
// A second connection to the X display that stands in for a compositing
// manager: it owns the manager's selection while a back-end connects (so
// that back-end composes translucent windows), lists the hints the manager
// would offer in the root window's _NET_SUPPORTED, and reads back what our
// windows set. Kept apart so that tests of the class library need not
// include Xlib (whose names clash with the platform's).
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TX11Backend;

namespace tarnello::test {

class X11CompositorStandIn {
public:
    X11CompositorStandIn();
    // Takes the listed hints away again.
    ~X11CompositorStandIn();
    X11CompositorStandIn(const X11CompositorStandIn&) = delete;
    X11CompositorStandIn& operator=(const X11CompositorStandIn&) = delete;

    bool Ok() const { return FDisplay != nullptr; }
    // A back-end of its own that found the manager running (null without a display).
    std::unique_ptr<TX11Backend> OpenComposited();
    // The atoms named become the root window's _NET_SUPPORTED; none removes it.
    void ListSupported(const std::vector<std::string>& Names);
    // A 32-bit CARDINAL property of an X window; nullopt when it is not set.
    std::optional<std::vector<long>> Cardinals(unsigned long XWindow, const char* Property);
    // The depth of an X window (0 when unreadable).
    int Depth(unsigned long XWindow);
    void Sync();

private:
    void* FDisplay = nullptr;
};

}  // namespace tarnello::test
