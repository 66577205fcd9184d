#pragma once

// What the control units share inside platform/gui: message helpers and
// the graphic control holding the mouse.

#include "platform/gui/Control.h"

inline bool IsMouseMsg(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= WM_MBUTTONDBLCLK; }

inline TPoint PointFromLParam(LPARAM l)
{
    return TPoint(static_cast<short>(LOWORD(static_cast<DWORD_PTR>(l))),
                  static_cast<short>(HIWORD(static_cast<DWORD_PTR>(l))));
}

inline LPARAM PointToLParam(TPoint p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

// A graphic control holding the mouse through its parent's capture (null
// when a windowed control or nobody holds it).
extern TControl* gCaptureControl;

class TCustomForm;
class TWinControl;

// The focus taken from a control that was hidden, disabled or covered, with
// no control the user can see to take it, rests on the form meanwhile: the
// form's focus is displaced (Forms.cpp). Candidate has just become able to
// take it (enabled, shown, or uncovered by the control above it going): it
// gets it, itself when it is a Tab stop, else its first Tab stop. So the
// focus is on a control the user sees as soon as there is one.
bool FocusDisplaced(const TCustomForm* Form);
void FocusDisplacedTo(TCustomForm* Form, TWinControl* Candidate);
