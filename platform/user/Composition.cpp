/*
 * Passes the two composition calls on to the back-end in use and keeps no state of its own. A blur
 * request is checked, its region is turned into a list of rectangles, and the back-end's answer
 * becomes the result code.
 */
#include "platform/user/Composition.h"

#include "platform/gdi/Regions.h"
#include "platform/gdi/SystemModules.h"
#include "platform/user/Backend.h"
#include "platform/user/Window.h"

#include <cstring>
#include <vector>

long DwmIsCompositionEnabled(BOOL* Enabled)
{
    if (!Enabled)
        return kDwmInvalidArg;
    IWindowBackend* b = UserBackend();
    *Enabled = b && b->BlursBehind() ? TRUE_ : FALSE_;
    return kDwmOk;
}

namespace {

// The region's rectangles, or false when it has none to give.
bool RegionRects(HRGN Rgn, std::vector<RECT>& Out)
{
    // The first call only asks for the size, the second fills a buffer of that size. An empty
    // region still succeeds, with no rectangles, which the caller must tell apart from failure.
    const DWORD size = GetRegionData(Rgn, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER))
        return false;
    std::vector<char> buf(size);
    auto* data = reinterpret_cast<RGNDATA*>(buf.data());
    if (GetRegionData(Rgn, size, data) == 0)
        return false;
    Out.resize(data->rdh.nCount);
    if (!Out.empty())
        std::memcpy(Out.data(), buf.data() + sizeof(RGNDATAHEADER), Out.size() * sizeof(RECT));
    return true;
}

}  // namespace

long DwmEnableBlurBehindWindow(HWND Wnd, const DWM_BLURBEHIND* BlurBehind)
{
    if (!BlurBehind || !IsWindow(Wnd))
        return kDwmInvalidArg;
    // Callers ask DwmIsCompositionEnabled first; where the desktop cannot
    // blur, the back-end refuses.
    IWindowBackend* b = UserBackend();
    // fEnable counts only together with DWM_BB_ENABLE; otherwise the request ends the blur and the
    // region is not read.
    bool enable = (BlurBehind->dwFlags & DWM_BB_ENABLE) && BlurBehind->fEnable;
    std::vector<RECT> rects;
    if (enable && (BlurBehind->dwFlags & DWM_BB_BLURREGION) && BlurBehind->hRgnBlur) {
        if (!RegionRects(BlurBehind->hRgnBlur, rects))
            return kDwmInvalidArg;
        // An empty list means the whole window to SetBlurBehind, so passing it on with enable
        // still true would blur everything instead of nothing.
        enable = !rects.empty();  // an empty region blurs nothing
    }
    return b && b->SetBlurBehind(Wnd, enable, rects) ? kDwmOk : kDwmCompositionDisabled;
}

// The addresses are stored untyped, so code that binds them by name must cast back to exactly
// these signatures.
void RegisterCompositionEntries()
{
    RegisterSystemModuleProc("dwmapi.dll", "DwmIsCompositionEnabled", reinterpret_cast<void*>(&DwmIsCompositionEnabled));
    RegisterSystemModuleProc("dwmapi.dll", "DwmEnableBlurBehindWindow",
                             reinterpret_cast<void*>(&DwmEnableBlurBehindWindow));
}
