#pragma once
// A player's SDL 1.2: starting it for the window it draws into, shutting it
// down, and the player's take-over of that window while SDL has it.
//
// SDL reads its drivers and the window to draw into (SDL_WINDOWID) from the
// process environment when it starts, so every player sets them and starts
// SDL under the process-wide lock of the loaders. On the x11 back-end SDL
// draws into the panel's native X child window; headless it draws into
// memory through its dummy driver. SDL sets X error handlers of its own that
// would outlive the library copy: the program's are installed again after
// every SDL call that may have set them.
#include <atomic>
#include <functional>
#include <string>

#include "engine/libsdl/SDLLoader.h"
#include "platform/classes/PropertyTables.h"
#include "platform/user/UserTypes.h"

class TObject;

// The sound and display drivers SDL is asked for (SDL_AUDIODRIVER,
// SDL_VIDEODRIVER): adDirectSound "pulse", adWaveOut "alsa", vdDirectDraw and
// vdGDI "x11"; the defaults leave the variable as the process has it (an
// empty value would make SDL fail to start).
enum TAudioDriver { adDefault, adDirectSound, adWaveOut };
ENUM_NAMES(TAudioDriver, adDefault, adDirectSound, adWaveOut)
enum TVideoDriver { vdDefault, vdDirectDraw, vdGDI };
ENUM_NAMES(TVideoDriver, vdDefault, vdDirectDraw, vdGDI)

// The environment value for a driver; null for the defaults.
const char* SDLAudioDriverName(TAudioDriver ADriver);
const char* SDLVideoDriverName(TVideoDriver ADriver);

struct TSDLStartOptions {
    TAudioDriver AudioDriver = adDefault;
    TVideoDriver VideoDriver = vdDefault;
    bool NoAudio = false;  // start without SDL's sound
    TObject* LogSender = nullptr;  // the drivers in use are logged for it
};

// Starts ASDL for drawing into AScreen (0: SDL opens a window of its own).
// Call in the window's (main) thread. False with AError ("Could not
// initialize SDL with ScreenHandle(%u): %s") when AScreen is not a window or
// SDL does not start; SDL_WINDOWID never stays in the environment.
bool StartSDL(const TSDLFunctions& ASDL, HWND AScreen, const TSDLStartOptions& AOptions, std::string& AError);
// Shuts down an SDL StartSDL started for AScreen; the X child window SDL drew
// into gets the default colormap back.
void QuitSDL(const TSDLFunctions& ASDL, HWND AScreen);
// Puts the program's X error handlers back after an SDL call that may have
// replaced them (nothing off the x11 back-end). Call under the process lock.
void RestoreXHandlersAfterSDL();

// The player's procedure in front of a window while SDL draws into it. SDL
// 1.2 knows no windows of this program, so the procedure SDL would put on
// the window is the player's own (SDLWndProc): a repaint of the window is an
// expose for the play thread, a change of size a resize; background erasing
// and closing are swallowed; the rest goes to the window's own procedure.
// With HijackWndProc the window's procedure is HijackedWndProc, which sends
// each message to SDL's procedure, the window's own or both.
class TSDLWindowTakeOver {
public:
    TSDLWindowTakeOver() = default;
    ~TSDLWindowTakeOver() { Release(); }
    TSDLWindowTakeOver(const TSDLWindowTakeOver&) = delete;
    TSDLWindowTakeOver& operator=(const TSDLWindowTakeOver&) = delete;

    // Takes AWindow over (main thread); False when it is not a window or
    // another take-over has it.
    bool TakeOver(HWND AWindow, bool AHijackWndProc);
    // Gives the window its own procedure back (when it still has one of
    // ours in front); nothing once the window is gone.
    void Release();
    bool Active() const { return FScreenWndProc.load() != nullptr; }
    HWND Window() const { return FWindow; }

    std::atomic<bool> HijackCursor{true};
    std::function<bool()> Paused;  // the open file is paused
    std::function<void()> OnExpose;  // the window needs the picture again
    std::function<void(int AWidth, int AHeight)> OnResize;  // its client area changed size

    LRESULT HijackedWndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    LRESULT SDLWndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam);

private:
    static LRESULT HijackProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    static LRESULT SDLProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    LRESULT Own(UINT AMsg, WPARAM AWParam, LPARAM ALParam);
    void Forget();

    HWND FWindow = 0;
    WNDPROC FInstalled = nullptr;  // the procedure put on the window
    std::atomic<WNDPROC> FScreenWndProc{nullptr};  // the window's own; null once released
    int FLastW = -1, FLastH = -1;
};
