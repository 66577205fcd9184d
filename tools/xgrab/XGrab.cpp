#include "tools/xgrab/XGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// An area partly off the screen is an X error, which would end the program
// by default: it is recorded and the grab fails instead.
bool GrabFailed = false;
int RecordError(Display*, XErrorEvent*)
{
    GrabFailed = true;
    return 0;
}

}  // namespace

bool GrabRootArea(int X, int Y, int Width, int Height, std::vector<std::uint32_t>& Pixels)
{
    if (Width <= 0 || Height <= 0)
        return false;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    GrabFailed = false;
    auto* previous = XSetErrorHandler(RecordError);
    XImage* img = XGetImage(d, DefaultRootWindow(d), X, Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height),
                            AllPlanes, ZPixmap);
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!img || GrabFailed) {
        if (img)
            XDestroyImage(img);
        XCloseDisplay(d);
        return false;
    }
    Pixels.resize(static_cast<std::size_t>(Width) * Height);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            Pixels[static_cast<std::size_t>(y) * Width + x] = static_cast<std::uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF;
    XDestroyImage(img);
    XCloseDisplay(d);
    return true;
}
