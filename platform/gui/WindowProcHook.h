#pragma once
// A hook on a window procedure: on a control's replaceable WindowProc, or on
// a window's own procedure (GWL_WNDPROC). The hooks on one control or one
// window form a chain, the one put on last on top; each passes messages on
// to the one beneath it (CallNext). A hook that goes leaves the chain
// wherever it stands: the hook above it calls the one beneath it from then
// on, the top one puts the procedure beneath it back. So hooks can be taken
// back in any order and none is ever called after it went.
//
// Every component that hooks a procedure holds one of these and goes
// through it; a procedure set over a chain by plain assignment is foreign to
// it: a hook beneath such a procedure that goes leaves it as it is, and the
// foreign procedure must not outlive the hook it calls on.
//
// A control that goes away lets go of its chain (its hooks hear of it and
// stay idle); a destroyed window's chain is unlinked hook by hook as they go.
//
// A hook may go while a message passes through it: its owner freed from a
// handler that the message reaches (a form's OnClose or OnResize beneath a
// form skinner, a user's handler the procedure calls itself). The chain
// knows: every message enters a hook's procedure through the hook, which
// notes the visit on the caller's stack, and a hook that goes marks its
// visits. Its procedure, once anything it ran returns, asks CallNext's
// answer or Went() and, when the hook went, returns at once, reading nothing
// of itself. A message its procedure had not passed on yet goes on to what
// was beneath the hook, as it would had the hook gone before it came.
#include "platform/user/WindowClass.h"

class TControl;

class TWindowProcHook {
public:
    // Proc gets each message first; it calls CallNext to pass it on.
    explicit TWindowProcHook(TWndMethod Proc);
    ~TWindowProcHook();
    TWindowProcHook(const TWindowProcHook&) = delete;
    TWindowProcHook& operator=(const TWindowProcHook&) = delete;

    // Puts the hook on top of the chain of the control's WindowProc / of the
    // window's procedure. A hook already on one stays where it is.
    void Install(TControl* Control);
    void Install(HWND Wnd);
    // Leaves the chain wherever it stands; nothing when it is on none.
    void Remove();

    bool Installed() const { return FControl || FWnd; }
    // The control or window hooked (null when on none, or once it went).
    TControl* Control() const { return FControl; }
    HWND Window() const { return FWnd; }
    // What a window hook puts on the window (made on its first Install).
    WNDPROC Instance() const { return FInstance; }

    // The message goes on to the procedure beneath this hook. Answers false
    // when the hook went meanwhile: its procedure then returns at once.
    [[nodiscard]] bool CallNext(TMessage& Message) const;

    // Asked by a hook's procedure after running anything that may free it (a
    // user's handler): whether the hook whose procedure runs went meanwhile.
    // Reads nothing of the hook.
    static bool Went();

    // A control that goes away: its hooks let go of it.
    static void ControlGone(TControl* Control);

private:
    struct TVisit;
    static TVisit*& CurrentVisit();
    void Enter(TMessage& Message);
    void Forget();
    void LeaveVisits();

    TWndMethod FProc;     // the owner's procedure
    TWndMethod FEntry;    // what is put on the chain: Enter
    WNDPROC FInstance = nullptr;  // the procedure a window hook puts on the window
    TControl* FControl = nullptr;
    HWND FWnd = nullptr;
    TWndMethod FNext;             // a control hook: the procedure beneath it
    WNDPROC FNextProc = nullptr;  // a window hook: the procedure beneath it
    TWindowProcHook* FAbove = nullptr;
    TWindowProcHook* FBelow = nullptr;
    TVisit* FVisits = nullptr;    // the messages in the procedure now, innermost first
};
