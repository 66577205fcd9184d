#pragma once
// Reads the X screen the way a user sees it, through a connection of its own:
// single root pixels and rectangles written out as PNG pictures. Kept apart
// so that tests of the class library need not include Xlib (whose names
// clash with the platform's).
#include <cstdint>
#include <string>

namespace tarnello::test {

class X11ScreenReader {
public:
    // Connects to $DISPLAY; Ok() tells whether that worked.
    X11ScreenReader();
    ~X11ScreenReader();
    X11ScreenReader(const X11ScreenReader&) = delete;
    X11ScreenReader& operator=(const X11ScreenReader&) = delete;

    bool Ok() const { return FDisplay != nullptr; }
    // Waits until the server has handled every request of this connection.
    void Sync();
    // The root window's pixel as 0xRRGGBB (0xFFFFFFFF when unreadable).
    std::uint32_t RootPixel(int X, int Y);
    // Writes a rectangle of the root window to a PNG file; false on failure.
    bool SavePng(int Left, int Top, int Width, int Height, const std::string& File);
    // Puts the real pointer in the screen's far corner, where no test window
    // ever lies (unless it is there already). A pointer resting on windows
    // gets them crossing events, with its place, whenever another program's
    // windows come and go above them, and those would overtake a test's own
    // synthetic pointer input.
    void ParkPointer();
    // Moves the real pointer to a screen point.
    void MovePointer(int X, int Y);
    // Fills another client's window with one colour and takes its pointer
    // input, as a video player drawing its pictures there does.
    void DrawAsPlayer(unsigned long Window, std::uint32_t Colour);
    // The innermost window the server sends the pointer's input to at a
    // screen point (0 when unreadable).
    unsigned long WindowAt(int X, int Y);
    // Shows another client's window of one colour at a screen rectangle
    // (the server keeps it drawn; no window manager places it); 0 when it
    // cannot. RemoveWindow takes it away.
    unsigned long ShowSolidWindow(int Left, int Top, int Width, int Height, std::uint32_t Colour);
    void RemoveWindow(unsigned long Window);

private:
    void* FDisplay = nullptr;
};

}  // namespace tarnello::test
