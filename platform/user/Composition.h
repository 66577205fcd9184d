#pragma once
// Desktop composition as callers bind it by name ("dwmapi.dll"): whether the
// desktop composes windows with blur behind them, and asking for that blur
// behind a window. The back-end in use answers: the memory screen never
// blurs; on X it is a compositing manager that advertises a blur-behind hint.
#include "platform/rtl/Types.h"

struct DWM_BLURBEHIND {
    DWORD dwFlags = 0;
    BOOL fEnable = 0;
    HRGN hRgnBlur = nullptr;
    BOOL fTransitionOnMaximized = 0;
};
constexpr DWORD DWM_BB_ENABLE = 1;
constexpr DWORD DWM_BB_BLURREGION = 2;
constexpr DWORD DWMWA_TRANSITIONS_FORCEDISABLED = 3;
// Results: done, composition (blur) absent, a bad argument.
constexpr long kDwmOk = 0;
constexpr long kDwmCompositionDisabled = static_cast<long>(0x80263001u);
constexpr long kDwmInvalidArg = static_cast<long>(0x80070057u);

// *Enabled is TRUE while the back-end's desktop blurs behind windows that ask.
long DwmIsCompositionEnabled(BOOL* Enabled);
// Blur behind a top-level window: the whole window, or hRgnBlur (window
// coordinates) with DWM_BB_BLURREGION; fEnable FALSE ends it.
long DwmEnableBlurBehindWindow(HWND Wnd, const DWM_BLURBEHIND* BlurBehind);
// Registers both under "dwmapi.dll" (the window system does at its start).
void RegisterCompositionEntries();
