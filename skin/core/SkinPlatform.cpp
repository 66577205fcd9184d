/*
 * Answers version questions about the platform and holds the function pointers for optional window
 * and composition calls. The user32 pointers are bound by a static object when the program starts
 * and can be bound again later. The composition pointers are bound lazily: the wrappers at the end
 * first make sure a binding was made, then do nothing if their function is null. Two flags keep "a
 * binding was made" apart from "composition is there", so an absent library is looked up once and
 * not on each call.
 */
#include "skin/core/SkinPlatform.h"

#include "platform/gdi/SysColors.h"
#include "platform/gdi/SystemModules.h"

TMonitorFromWindowProc SkinMonitorFromWindow = nullptr;
TGetMonitorInfoProc SkinGetMonitorInfo = nullptr;
TSetLayeredWindowAttributesProc SkinSetLayeredWindowAttributes = nullptr;
TUpdateLayeredWindowProc SkinUpdateLayeredWindow = nullptr;
TDwmIsCompositionEnabledProc SkinDwmIsCompositionEnabled = nullptr;
TDwmSetWindowAttributeProc SkinDwmSetWindowAttribute = nullptr;
TDwmEnableBlurBehindWindowProc SkinDwmEnableBlurBehindWindow = nullptr;

namespace {
bool GDwmLoaded = false;
// Set once LoadDwmApi, UnloadDwmApi or a test has bound the functions.
bool GDwmBound = false;

// Tests GDwmBound and not GDwmLoaded, so a failed load is not repeated and neither an unload nor a
// test's binding is overwritten.
void EnsureDwmApi()
{
    if (!GDwmBound)
        LoadDwmApi();
}
}  // namespace

void GetWindowsVersion(int& Major, int& Minor)
{
    // GetVersion packs the major version into the lowest byte and the minor into the next one: a
    // low word of 0x0106 gives Major 6 and Minor 1, which IsWindows7 accepts.
    const DWORD v = GetVersion();
    Major = static_cast<int>(v & 0xFF);
    Minor = static_cast<int>((v >> 8) & 0xFF);
}

bool IsWindows7()
{
    int ma, mi;
    GetWindowsVersion(ma, mi);
    return ma == 6 && mi == 1;
}

bool IsWindowsVistaOrLater()
{
    int ma, mi;
    GetWindowsVersion(ma, mi);
    return ma > 5;
}

bool IsWindowsXPOrLater()
{
    int ma, mi;
    GetWindowsVersion(ma, mi);
    return ma > 5 || (ma == 5 && mi == 1);
}

bool IsWindows2000OrLater()
{
    int ma, mi;
    GetWindowsVersion(ma, mi);
    return ma > 5 || (ma == 5 && mi >= 0 && mi <= 2);
}

bool IsNTPlatform()
{
    OSVERSIONINFOA info;
    // GetVersionExA requires the structure's size to be filled in before the call and fails
    // without it.
    info.dwOSVersionInfoSize = sizeof info;
    return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Overwrites all four pointers on each call; a name that is not found sets its pointer to null,
// even if it was bound before.
void BindUser32Functions()
{
    auto find = [](const char* name) { return SystemModuleProc("user32.dll", name); };
    SkinMonitorFromWindow = reinterpret_cast<TMonitorFromWindowProc>(find("MonitorFromWindow"));
    SkinGetMonitorInfo = reinterpret_cast<TGetMonitorInfoProc>(find("GetMonitorInfoA"));
    SkinSetLayeredWindowAttributes =
        reinterpret_cast<TSetLayeredWindowAttributesProc>(find("SetLayeredWindowAttributes"));
    SkinUpdateLayeredWindow = reinterpret_cast<TUpdateLayeredWindowProc>(find("UpdateLayeredWindow"));
}

void EnsureUser32Functions()
{
    // The comma expression runs the binding as the initialiser of a static, so it happens on the
    // first call only; later calls cost a check and do not look anything up.
    static const bool bound = (BindUser32Functions(), true);
    (void)bound;
}

void LoadDwmApi()
{
    GDwmBound = true;
    GDwmLoaded = SystemModuleExists("dwmapi.dll");
    // Without the library each lookup yields null, so the pointers never keep values from an
    // earlier binding.
    auto find = [](const char* name) { return GDwmLoaded ? SystemModuleProc("dwmapi.dll", name) : nullptr; };
    SkinDwmIsCompositionEnabled = reinterpret_cast<TDwmIsCompositionEnabledProc>(find("DwmIsCompositionEnabled"));
    SkinDwmSetWindowAttribute = reinterpret_cast<TDwmSetWindowAttributeProc>(find("DwmSetWindowAttribute"));
    SkinDwmEnableBlurBehindWindow =
        reinterpret_cast<TDwmEnableBlurBehindWindowProc>(find("DwmEnableBlurBehindWindow"));
}

void UnloadDwmApi()
{
    // Stays marked as bound, so the wrappers see composition as absent until LoadDwmApi or a test
    // binds again.
    GDwmBound = true;
    GDwmLoaded = false;
    SkinDwmIsCompositionEnabled = nullptr;
    SkinDwmSetWindowAttribute = nullptr;
    SkinDwmEnableBlurBehindWindow = nullptr;
}

bool IsDwmApiLoaded()
{
    EnsureDwmApi();
    return GDwmLoaded;
}

void BindDwmApiForTesting(TDwmIsCompositionEnabledProc IsEnabled, TDwmSetWindowAttributeProc SetAttribute,
                          TDwmEnableBlurBehindWindowProc EnableBlur)
{
    GDwmBound = true;
    // One function is enough to count as loaded, which is why the wrappers test their own pointer
    // as well; three nulls simulate a desktop without composition.
    GDwmLoaded = IsEnabled || SetAttribute || EnableBlur;
    SkinDwmIsCompositionEnabled = IsEnabled;
    SkinDwmSetWindowAttribute = SetAttribute;
    SkinDwmEnableBlurBehindWindow = EnableBlur;
}

bool DwmCompositionActive()
{
    EnsureDwmApi();
    // Starts as 0 because the call's result code is ignored: a failing call that leaves the value
    // alone reads as inactive.
    BOOL enabled = 0;
    if (GDwmLoaded && SkinDwmIsCompositionEnabled)
        SkinDwmIsCompositionEnabled(&enabled);
    return enabled != 0;
}

void SetDwmTransitions(HWND Wnd, bool Enabled)
{
    EnsureDwmApi();
    if (!GDwmLoaded || !SkinDwmSetWindowAttribute)
        return;
    // The attribute switches transitions off, so the sense is inverted: Enabled gives 0, and not
    // Enabled gives -1, a nonzero BOOL.
    const BOOL value = Enabled ? 0 : -1;
    SkinDwmSetWindowAttribute(Wnd, DWMWA_TRANSITIONS_FORCEDISABLED, &value, sizeof value);
}

void EnableBlurBehind(HWND Wnd, bool Enable, HRGN Rgn)
{
    EnsureDwmApi();
    if (!GDwmLoaded || !SkinDwmEnableBlurBehindWindow)
        return;
    DWM_BLURBEHIND bb;
    // The region counts only when its flag is set; with a null Rgn the flag is left out and the
    // blur applies to the whole window.
    bb.dwFlags = DWM_BB_ENABLE | (Rgn ? DWM_BB_BLURREGION : 0);
    bb.fEnable = Enable ? -1 : 0;
    bb.hRgnBlur = Rgn;
    bb.fTransitionOnMaximized = 0;
    SkinDwmEnableBlurBehindWindow(Wnd, &bb);
}

namespace {
// The drawing unit's start: optional window functions (composition binds
// on first use).
struct TPlatformUnit {
    TPlatformUnit() { BindUser32Functions(); }
    ~TPlatformUnit()
    {
        // Leaves GDwmBound set, so a wrapper called later during shutdown returns quietly instead
        // of loading again.
        UnloadDwmApi();
        SkinMonitorFromWindow = nullptr;
        SkinGetMonitorInfo = nullptr;
    }
} GPlatformUnit;
}  // namespace
