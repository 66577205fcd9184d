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
    // The same for what the screen shows of a window.
    bool SaveWindowPng(unsigned long Window, const std::string& File);
    // Whether a window is shown (mapped, and its parents too).
    bool Viewable(unsigned long Window);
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

    // The keyboard as other programs see it.
    // Another program's window that takes the keys, one the window manager
    // manages when one runs; 0 when it cannot be made. RemoveWindow takes it
    // away. KeyPressesOn counts the presses it got since the last count
    // (a hot key's Ctrl or Alt goes to the focus before the key is grabbed:
    // modifiers are not counted).
    unsigned long ShowKeyWindow(int Left, int Top, int Width, int Height, std::uint32_t Colour);
    int KeyPressesOn(unsigned long Window);
    // Where the X keyboard focus is: a window, or one of these two.
    static constexpr unsigned long NoWindowFocus = 0;  // keys go nowhere
    static constexpr unsigned long PointerFocus = 1;   // keys follow the pointer
    unsigned long Focus();
    // Gives the focus there, as another program may (a window once it can
    // take it); false when it could not.
    bool SetFocus(unsigned long Where);
    bool WindowManagerRuns();
    // The window a window is transient for (WM_TRANSIENT_FOR; 0: none).
    unsigned long TransientFor(unsigned long Window);
    // Where a window lies among the shown windows, bottom first: in the
    // window manager's stacking list (_NET_CLIENT_LIST_STACKING) when one
    // runs, else among the root's children; -1 when it is not there.
    int StackPlace(unsigned long Window);

private:
    unsigned long ShowPlainWindow(int Left, int Top, int Width, int Height, std::uint32_t Colour, bool TakesKeys);
    void* FDisplay = nullptr;
};

}  // namespace tarnello::test
