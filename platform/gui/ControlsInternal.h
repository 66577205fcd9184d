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

// The focus the program takes from a control (disabled, hidden or covered)
// goes back to that control when it can take it again (Forms.cpp). Meanwhile
// the form holds it when nothing of the form took it over (FocusDisplaced).
// FocusTakenFrom notes the control it was taken from (Held: the form holds
// it now); FocusMayReturn is told of every change that may have made a
// control of the form usable (enabled, shown, uncovered): the control the
// focus was taken from gets it back at once; when that control stays
// unusable and the change gave the form a usable Tab stop (Usable, or one
// inside it), another takes it once the change is done (a posted
// CM_FOCUSRETURN), never the first control of a batch of changes: the first
// Tab stop a cover that went lay over (Uncovered: Usable is that Tab stop),
// else the first usable Tab stop of the form in Tab order. FocusOverTo moves the focus from Covered,
// covered by the control To belongs to, to To, owing it back to Covered.
// The user typed a key into Control: where these rules put the focus there,
// what they owed before is forgotten, as when the user puts the focus on a
// control (FocusUsed). (A click puts the focus itself; on the control that
// has it, it changes nothing.)
bool FocusDisplaced(const TCustomForm* Form);
void FocusUsed(TWinControl* Control);
void FocusTakenFrom(TCustomForm* Form, TWinControl* Control, bool Held);
void FocusMayReturn(TCustomForm* Form, TWinControl* Usable, bool Uncovered = false);
void FocusOverTo(TWinControl* Covered, TWinControl* To);
