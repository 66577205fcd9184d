#include "support/X11TestSession.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include "platform/backend/X11.h"
#include "platform/gui/Forms.h"
#include "platform/user/User.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace tarnello::test {

TX11Backend* SharedX11Backend()
{
    const char* display = std::getenv("DISPLAY");
    static TX11Backend* backend = [display] {
        if (!display || !*display)
            return static_cast<TX11Backend*>(nullptr);
        TX11Backend* opened = TX11Backend::Open().release();
        // Test programs share the display: the pointer rests where none of
        // their windows comes. (Moved while the back-end is connected: a
        // server left without clients starts afresh, the pointer in the
        // middle again.)
        if (opened)
            X11ScreenReader().ParkPointer();
        return opened;
    }();
    // Only a missing display makes the X tests skip; one that is named but
    // refuses the connection is a fault of the set-up, told by every test
    // that asks for it (a fatal failure: the test body does not run).
    if (!backend && display && *display)
        [display] { FAIL() << "the X display " << display << " is named in DISPLAY but cannot be opened"; }();
    return backend;
}

X11TestSession::X11TestSession() : FBackend(SharedX11Backend()) {}

X11TestSession::~X11TestSession()
{
    Release();
}

void X11TestSession::Release()
{
    if (!FSelected)
        return;
    FBackend->Sync();
    SetUserBackend(nullptr);
    FSelected = false;
}

void X11TestSession::Select()
{
    if (!Ok())
        return;
    SetUserBackend(FBackend);
    FSelected = true;
}

bool X11TestSession::PumpUntil(const std::function<bool()>& Cond, int Ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    for (;;) {
        Application->ProcessMessages();
        FBackend->Sync();
        FPeer.Sync();
        Application->ProcessMessages();
        if (Cond())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void X11TestSession::Settle(int Ms)
{
    PumpUntil([] { return false; }, Ms);
}

bool X11TestSession::WaitDrawn(int X, int Y, int Ms)
{
    return PumpUntil(
        [&] {
            const std::uint32_t pixel = FPeer.RootPixel(X, Y);
            return pixel != 0xFFFFFFFFu && pixel != FPeer.RootPixel(1279, 1023);
        },
        Ms);
}

bool X11TestSession::SaveArea(int Left, int Top, int Width, int Height, const std::string& Name)
{
    const std::string path = ShotPath(Name);
    return path.empty() || FPeer.SavePng(Left, Top, Width, Height, path);
}

bool X11TestSession::SaveWindow(TWinControl* Window, const std::string& Name)
{
    RECT r{};
    GetWindowRect(Window->Handle(), &r);
    return SaveArea(r.left, r.top, r.right - r.left, r.bottom - r.top, Name);
}

}  // namespace tarnello::test
