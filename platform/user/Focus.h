#pragma once
// Activation, focus and capture, in the platform's message order:
//   activation: the window comes to the front (WM_WINDOWPOSCHANGING/
//   CHANGED), the old active window gets WM_NCACTIVATE(FALSE) and
//   WM_ACTIVATE(WA_INACTIVE), WM_ACTIVATEAPP goes out when the program as
//   a whole gains or loses activation, then the new one gets
//   WM_NCACTIVATE(TRUE) and WM_ACTIVATE, whose default handling gives it the
//   focus;
//   focus: WM_KILLFOCUS to the old focus window, then WM_SETFOCUS to the new.
// A click on a window of an inactive top-level window first sends it
// WM_MOUSEACTIVATE; MA_NOACTIVATE(ANDEAT) leaves activation alone.
#include "platform/user/UserTypes.h"

HWND SetFocus(HWND wnd);
HWND GetFocus();
HWND SetActiveWindow(HWND wnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND wnd);
HWND GetForegroundWindow();
// The window that keeps the keyboard while the top-level window wnd is
// disabled under a modal one: a click on wnd, or a window manager's focus
// on it, hands the keyboard back there at once. It is the active window
// when that can take input (the modal window the user works in); else the
// frontmost enabled window wnd owns, followed down through the enabled
// windows each of those owns (a message over a dialog over wnd). Null when
// there is none.
HWND WindowKeepingInputOver(HWND wnd);
HWND SetCapture(HWND wnd);
BOOL ReleaseCapture();
HWND GetCapture();
