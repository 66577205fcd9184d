#include "engine/player/SDLStartUp.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/Xext.h>

#include "engine/common/FFLog.h"
#include "engine/common/TextFormat.h"
#include "platform/backend/X11.h"
#include "platform/user/Cursors.h"
#include "platform/user/Focus.h"
#include "platform/user/Messages.h"
#include "platform/user/Painting.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"

const char* SDLAudioDriverName(TAudioDriver ADriver)
{
    switch (ADriver) {
    case adDirectSound: return "pulse";
    case adWaveOut: return "alsa";
    default: return nullptr;
    }
}

const char* SDLVideoDriverName(TVideoDriver ADriver)
{
    switch (ADriver) {
    case vdDirectDraw:
    case vdGDI: return "x11";
    default: return nullptr;
    }
}

namespace {

// The program's X I/O and extension error handlers, read before an SDL call
// and put back after it (SDL sets both, and its own error handler, which
// X11InstallErrorHandler replaces).
struct TXHandlers {
    bool Saved = false;
    XIOErrorHandler IO = nullptr;
    XextErrorHandler Extension = nullptr;
};

TXHandlers& SavedXHandlers()
{
    static TXHandlers saved;
    return saved;
}

void SaveXHandlers()
{
    if (!X11Backend()) return;
    TXHandlers& h = SavedXHandlers();
    h.IO = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(h.IO);
    h.Extension = XSetExtensionErrorHandler(nullptr);
    XSetExtensionErrorHandler(h.Extension);
    h.Saved = true;
}

// A process environment variable set for SDL's start only: what the process
// had (a value or none) is put back when it goes, so that the drivers one
// player asks for are not every later player's.
class TStartEnv {
public:
    explicit TStartEnv(const char* AName) : FName(AName)
    {
        const char* before = getenv(AName);
        FHad = before != nullptr;
        if (FHad) FBefore = before;
    }
    ~TStartEnv()
    {
        if (FHad)
            setenv(FName, FBefore.c_str(), 1);
        else
            unsetenv(FName);
    }
    TStartEnv(const TStartEnv&) = delete;
    TStartEnv& operator=(const TStartEnv&) = delete;
    // null leaves the process's value
    void Set(const char* AValue)
    {
        if (AValue) setenv(FName, AValue, 1);
    }

private:
    const char* FName;
    bool FHad = false;
    std::string FBefore;
};

std::string DriverName(char* (*AName)(char*, int))
{
    char buf[64] = {};
    if (!AName || !AName(buf, sizeof buf)) return "(none)";
    return buf;
}

}  // namespace

void RestoreXHandlersAfterSDL()
{
    if (!X11Backend()) return;
    X11InstallErrorHandler();
    const TXHandlers& h = SavedXHandlers();
    if (!h.Saved) return;
    // null stands for Xlib's own handler: SDL's must go all the same
    XSetIOErrorHandler(h.IO);
    XSetExtensionErrorHandler(h.Extension);
}

bool StartSDL(const TSDLFunctions& ASDL, HWND AScreen, const TSDLStartOptions& AOptions, std::string& AError)
{
    const unsigned handle = unsigned(uintptr_t(AScreen));
    auto fail = [&](const std::string& AWhy) {
        AError = FormatText("Could not initialize SDL with ScreenHandle(%u): %s", handle, AWhy.c_str());
        return false;
    };
    if (!ASDL.SDL_Init) return fail("sdl not loaded.");
    if (AScreen && !IsWindow(AScreen)) return fail("no such window");
    TX11Backend* x11 = X11Backend();
    unsigned long child = 0;
    if (AScreen && x11) {
        child = x11->NativeChildWindow(AScreen);
        if (!child) return fail("the window has no native window");
        x11->Sync();  // the child exists on the server before SDL looks at it
    }

    std::lock_guard<std::recursive_mutex> guard(TSDLLoader::ProcessLock());
    // SDL reads its drivers when it starts: they are set for this start only
    TStartEnv audioDriver("SDL_AUDIODRIVER"), videoDriver("SDL_VIDEODRIVER");
    audioDriver.Set(SDLAudioDriverName(AOptions.AudioDriver));
    // no display: SDL draws into memory
    videoDriver.Set(x11 ? SDLVideoDriverName(AOptions.VideoDriver) : "dummy");
    if (child) setenv("SDL_WINDOWID", std::to_string(child).c_str(), 1);
    const Uint32 flags =
        SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE | (AOptions.NoAudio ? 0u : Uint32(SDL_INIT_AUDIO));
    SaveXHandlers();
    int rc = ASDL.SDL_Init(flags);
    if (rc < 0 && child) {
        // again with the window given through SDL's own environment call,
        // in both of the forms a window number takes
        for (const char* form : {"SDL_WINDOWID=%u", "SDL_WINDOWID=%ld"}) {
            char assignment[256];
            if (form[14] == 'u')
                snprintf(assignment, sizeof assignment, form, unsigned(child));
            else
                snprintf(assignment, sizeof assignment, form, long(child));
            if (ASDL.PutEnv) ASDL.PutEnv(assignment);
            rc = ASDL.SDL_Init(flags);
            if (rc >= 0) break;
        }
    }
    unsetenv("SDL_WINDOWID");
    RestoreXHandlersAfterSDL();
    if (rc < 0) {
        const char* why = ASDL.SDL_GetError ? ASDL.SDL_GetError() : nullptr;
        return fail(why && *why ? why : "SDL_Init failed");
    }
    if (AOptions.LogSender) {
        GetFFLogger()->Log(AOptions.LogSender, llDebug,
                           FormatText("using audio driver: %s", DriverName(ASDL.SDL_AudioDriverName).c_str()));
        GetFFLogger()->Log(AOptions.LogSender, llDebug,
                           FormatText("using video driver: %s", DriverName(ASDL.SDL_VideoDriverName).c_str()));
    }
    return true;
}

void QuitSDL(const TSDLFunctions& ASDL, HWND AScreen)
{
    if (!ASDL.SDL_Quit) return;
    std::lock_guard<std::recursive_mutex> guard(TSDLLoader::ProcessLock());
    SaveXHandlers();
    ASDL.SDL_Quit();
    RestoreXHandlersAfterSDL();
    // The native window SDL drew into goes with it: left there, it would
    // keep covering the control with its last picture, and with black
    // wherever another window closes over it, while the control paints its
    // own background or idle picture beneath. The next start makes a new
    // one (and SDL's colormap, gone with the copy, is no more asked for).
    if (TX11Backend* x11 = X11Backend(); x11 && AScreen)
        x11->DestroyNativeChild(AScreen);
}

// ---------------------------------------------------------------------------
// The take-over

namespace {

std::mutex& TakeOversLock()
{
    static std::mutex lock;
    return lock;
}
std::map<HWND, TSDLWindowTakeOver*>& TakeOvers()
{
    static std::map<HWND, TSDLWindowTakeOver*> map;
    return map;
}
TSDLWindowTakeOver* TakeOverOf(HWND AWnd)
{
    std::lock_guard<std::mutex> g(TakeOversLock());
    auto it = TakeOvers().find(AWnd);
    return it == TakeOvers().end() ? nullptr : it->second;
}

}  // namespace

bool TSDLWindowTakeOver::TakeOver(HWND AWindow, bool AHijackWndProc)
{
    Release();
    if (!AWindow || !IsWindow(AWindow)) return false;
    {
        std::lock_guard<std::mutex> g(TakeOversLock());
        if (TakeOvers().count(AWindow)) return false;
        TakeOvers()[AWindow] = this;
    }
    FWindow = AWindow;
    RECT rc{};
    GetClientRect(AWindow, &rc);
    FLastW = rc.right - rc.left;  // only a change of size is reported
    FLastH = rc.bottom - rc.top;
    FInstalled = AHijackWndProc ? &HijackProc : &SDLProc;
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(AWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FInstalled)));
    if (!old) {
        Forget();
        return false;
    }
    FScreenWndProc = old;
    return true;
}

void TSDLWindowTakeOver::Forget()
{
    std::lock_guard<std::mutex> g(TakeOversLock());
    auto it = TakeOvers().find(FWindow);
    if (it != TakeOvers().end() && it->second == this) TakeOvers().erase(it);
}

void TSDLWindowTakeOver::Release()
{
    WNDPROC own = FScreenWndProc.exchange(nullptr);
    if (!own) return;
    // a procedure put in front of ours later stays; ours then passes through
    if (IsWindow(FWindow) && GetWindowLongPtr(FWindow, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(FInstalled))
        SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
    else
        FScreenWndProc = own;  // still in the chain: keep forwarding
    if (!FScreenWndProc.load()) Forget();
}

LRESULT TSDLWindowTakeOver::HijackProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    TSDLWindowTakeOver* t = TakeOverOf(AWnd);
    if (!t) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    return t->HijackedWndProc(AMsg, AWParam, ALParam);
}

LRESULT TSDLWindowTakeOver::SDLProc(HWND AWnd, UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    TSDLWindowTakeOver* t = TakeOverOf(AWnd);
    if (!t) return DefWindowProc(AWnd, AMsg, AWParam, ALParam);
    return t->SDLWndProc(AMsg, AWParam, ALParam);
}

LRESULT TSDLWindowTakeOver::Own(UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    WNDPROC own = FScreenWndProc.load();
    if (!own) return DefWindowProc(FWindow, AMsg, AWParam, ALParam);
    if (AMsg == WM_NCDESTROY) {
        // the window goes: it keeps its own procedure for its last message
        SetWindowLongPtr(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        FScreenWndProc = nullptr;
        Forget();
    }
    return CallWindowProc(own, FWindow, AMsg, AWParam, ALParam);
}

LRESULT TSDLWindowTakeOver::SDLWndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(FWindow, &ps);
        EndPaint(FWindow, &ps);
        if (OnExpose) OnExpose();
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the picture covers the area
    case WM_CLOSE:
        return 0;
    case WM_ACTIVATE:
        return 0;  // nothing of SDL's to activate
    case WM_WINDOWPOSCHANGED: {
        LRESULT r = Own(AMsg, AWParam, ALParam);
        RECT rc{};
        if (GetClientRect(FWindow, &rc)) {
            int w = rc.right - rc.left, h = rc.bottom - rc.top;
            if ((w != FLastW || h != FLastH) && OnResize) {
                FLastW = w;
                FLastH = h;
                OnResize(w, h);
            }
        }
        return r;
    }
    case WM_SETCURSOR:
        if (LOWORD(DWORD_PTR(ALParam)) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_ARROW));  // SDL's own cursor over the picture
            return 1;
        }
        return Own(AMsg, AWParam, ALParam);
    default:
        return Own(AMsg, AWParam, ALParam);
    }
}

LRESULT TSDLWindowTakeOver::HijackedWndProc(UINT AMsg, WPARAM AWParam, LPARAM ALParam)
{
    switch (AMsg) {
    case WM_ACTIVATE:
        SDLWndProc(AMsg, AWParam, ALParam);
        return Own(AMsg, AWParam, ALParam);
    case WM_PAINT:
        if (Paused && Paused()) {
            LRESULT r = SDLWndProc(AMsg, AWParam, ALParam);
            SDLWndProc(WM_ERASEBKGND, AWParam, ALParam);
            return r;
        }
        return SDLWndProc(AMsg, AWParam, ALParam);
    case WM_ERASEBKGND:
    case WM_WINDOWPOSCHANGED:
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        return SDLWndProc(AMsg, AWParam, ALParam);
    case WM_CLOSE:
        return 0;
    case WM_SETCURSOR:
        return HijackCursor ? SDLWndProc(AMsg, AWParam, ALParam) : Own(AMsg, AWParam, ALParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        SetFocus(FWindow);
        return Own(AMsg, AWParam, ALParam);
    default:
        return Own(AMsg, AWParam, ALParam);
    }
}
