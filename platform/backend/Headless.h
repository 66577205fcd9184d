#pragma once
// The headless back-end: top-level windows live on a memory screen
// (1280 x 1024, 32 bits) that our own compositor builds from the windows'
// surfaces, back to front, cut by window regions, with constant and
// per-pixel alpha and colour keys of layered windows. Only changed
// rectangles are composed again, and only when the screen is looked at:
// paints and window changes add their rectangles to a pending area, which
// is composed before anyone reads the screen (Pixel, Screen, and every DC
// on the screen surface through the graphics layer's refresh hook). Most
// paints are never looked at on their own. GetDC(0) reads this screen.
//
// Tests drive it: they inject hardware input (it goes to the message queue
// as raw input and becomes messages when retrieved), advance the fake clock
// and read pixels.
#include "platform/gdi/Regions.h"
#include "platform/user/Backend.h"
#include "platform/user/Input.h"

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

// Windows of a class with CS_DROPSHADOW cast a soft shadow this many pixels
// wide right of and below them; DropShadowAlpha(d) is how dark it is d pixels
// out (1 .. kDropShadowWidth), 0 transparent, 255 black. Every back-end draws
// the same shadow.
constexpr LONG kDropShadowWidth = 4;
constexpr BYTE DropShadowAlpha(LONG Distance)
{
    return static_cast<BYTE>(96 * (kDropShadowWidth + 1 - Distance) / (kDropShadowWidth + 1));
}

class THeadlessBackend final : public IWindowBackend {
public:
    THeadlessBackend();
    const char* Name() const override { return "headless"; }
    void WindowCreated(HWND wnd) override;
    void WindowDestroyed(HWND wnd) override;
    void WindowChanged(HWND wnd, const RECT& oldScreenRect) override;
    void Present(HWND wnd, const RECT& surfaceRect) override;

    // The memory screen (a 32-bit top-down DIB section), up to date.
    HBITMAP Screen();
    SIZE ScreenSize() const { return FSize; }
    // Recomposes a screen rectangle now (everything when null).
    void Compose(const RECT* area = nullptr);
    // Marks a screen rectangle (everything when null) to be composed when
    // the screen is next looked at.
    void Invalidate(const RECT* area = nullptr);
    // Composes what changed since the screen was last looked at.
    void BringUpToDate();
    // Pixel of the screen as a COLORREF, up to date.
    COLORREF Pixel(int x, int y);
    // How many pixels were composed since the last reset (tests of the
    // dirty-rectangle work); what is pending counts once it is composed.
    long long ComposedPixels() const { return FComposed; }
    void ResetComposedPixels() { FComposed = 0; }
    // Changes the screen size: a new screen, the desktop follows, and every
    // top-level window receives WM_DISPLAYCHANGE. Sizes outside 1 .. 16384
    // are refused.
    bool SetScreenSize(int width, int height);

private:
    void MakeScreen();
    // Adds a screen rectangle to the pending area (...Locked: the caller
    // holds FPendingLock).
    void MarkDirty(const RECT& area);
    void MarkDirtyLocked(const RECT& area);
    // Composes a rectangle of the screen without the windows gone; the
    // caller holds User().Lock.
    void ComposeLocked(const RECT& area, const std::unordered_set<HWND>& gone);
    // Takes what is pending and the windows gone; the caller holds
    // User().Lock.
    TRegion TakePending(std::unordered_set<HWND>& gone);
    HBITMAP FScreen = nullptr;
    SIZE FSize{1280, 1024};
    std::atomic<long long> FComposed{0};
    // The screen area changed since it was last composed. Windows present
    // from any thread: its own lock, taken last (never while waiting for
    // User().Lock, which composition holds).
    TRegion FPending;
    std::atomic<bool> FHasPending{false};
    std::mutex FPendingLock;
    // Top-level windows told gone whose records still exist: they are no
    // longer composed, whenever the screen is next looked at (under
    // FPendingLock).
    std::unordered_set<HWND> FGone;
    // Windows that were visible at their last change: a window hidden
    // before and after a change shows nothing on the screen to compose.
    // Windows may present from other threads, hence the lock.
    std::unordered_set<HWND> FShown;
    std::mutex FShownLock;
    // Records whether the window shows now; answers whether it did before.
    bool NoteShown(HWND wnd, bool shown);
};

THeadlessBackend& HeadlessBackend();

// Input injection, as hardware input.
void HeadlessMouseMove(int x, int y);
void HeadlessMouseDown(TMouseButton button = TMouseButton::Left);
void HeadlessMouseUp(TMouseButton button = TMouseButton::Left);
void HeadlessClick(int x, int y, TMouseButton button = TMouseButton::Left);
void HeadlessWheel(int delta);
void HeadlessKeyDown(WORD vk);
void HeadlessKeyUp(WORD vk);
void HeadlessKeyPress(WORD vk);
// Types text: ASCII letters, digits and punctuation as key presses (with
// Shift where needed), other characters as character input.
void HeadlessTypeText(const std::string& utf8);

// Runs every message that waits (sent, posted, input, paint, due timers)
// until the queue is empty; returns how many were dispatched.
int HeadlessProcessMessages();
// Destroys every window of this thread, drops input, timers and queued
// messages, and clears the screen: a fresh desktop for the next test.
void HeadlessReset();
