#include "platform/gui/WindowProcHook.h"

#include "platform/gui/Control.h"
#include "platform/user/Window.h"

#include <unordered_map>

namespace {

// The top hook of each chain. Window handles are never given again, so a
// destroyed window's entry only waits for its hooks to go.
std::unordered_map<const TControl*, TWindowProcHook*>& ControlChains()
{
    static std::unordered_map<const TControl*, TWindowProcHook*> chains;
    return chains;
}

std::unordered_map<HWND, TWindowProcHook*>& WindowChains()
{
    static std::unordered_map<HWND, TWindowProcHook*> chains;
    return chains;
}

template <class TKey>
void PutOnTop(std::unordered_map<TKey, TWindowProcHook*>& Chains, TKey Key, TWindowProcHook* Hook,
              TWindowProcHook*& Below)
{
    TWindowProcHook*& top = Chains[Key];
    Below = top;
    top = Hook;
}

template <class TKey>
void TopGone(std::unordered_map<TKey, TWindowProcHook*>& Chains, TKey Key, TWindowProcHook* Below)
{
    if (Below)
        Chains[Key] = Below;
    else
        Chains.erase(Key);
}

// A message goes on to a control hook's next procedure, or to a window's.
void PassOn(const TWndMethod& Next, WNDPROC NextProc, HWND Wnd, TMessage& Message)
{
    if (Wnd) {
        Message.Result = NextProc ? CallWindowProc(NextProc, Wnd, Message.Msg, Message.WParam, Message.LParam)
                                  : DefWindowProc(Wnd, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    if (Next)
        Next(Message);
}

}  // namespace

// One message in a hook's procedure, on the stack of the hook's entry.
struct TWindowProcHook::TVisit {
    TVisit* Outer = nullptr;      // the hook's visit it came inside of
    TVisit* Enclosing = nullptr;  // the visit in progress on this thread when it came
    bool Passed = false;          // the procedure passed the message on
    bool Gone = false;            // the hook went
    // The hook left its chain meanwhile: what was beneath it then.
    bool Left = false;
    const TControl* Control = nullptr;
    TWndMethod Next;
    WNDPROC NextProc = nullptr;
    HWND Wnd = nullptr;
};

TWindowProcHook::TVisit*& TWindowProcHook::CurrentVisit()
{
    static thread_local TVisit* current = nullptr;
    return current;
}

TWindowProcHook::TWindowProcHook(TWndMethod Proc) : FProc(Proc), FEntry(MakeEvent(this, &TWindowProcHook::Enter)) {}

TWindowProcHook::~TWindowProcHook()
{
    Remove();
    for (TVisit* v = FVisits; v; v = v->Outer)
        v->Gone = true;
    FVisits = nullptr;
    if (FInstance)
        FreeObjectInstance(FInstance);
}

void TWindowProcHook::Enter(TMessage& Message)
{
    TVisit visit;
    visit.Outer = FVisits;
    visit.Enclosing = CurrentVisit();
    FVisits = &visit;
    CurrentVisit() = &visit;
    // Whatever way the procedure ends, the visit is over; a hook that went
    // has nothing left to unlink it from.
    struct TEnd {
        TWindowProcHook* Hook;
        TVisit& Visit;
        ~TEnd()
        {
            CurrentVisit() = Visit.Enclosing;
            if (!Visit.Gone)
                Hook->FVisits = Visit.Outer;
        }
    };
    {
        TEnd end{this, visit};
        const TWndMethod proc = FProc;
        proc(Message);
    }
    // The hook went holding a message it had not passed on: the message
    // goes on as though the hook had gone before it came.
    if (visit.Gone && !visit.Passed && visit.Left)
        PassOn(visit.Next, visit.NextProc, visit.Wnd, Message);
}

bool TWindowProcHook::Went()
{
    const TVisit* v = CurrentVisit();
    return v && v->Gone;
}

void TWindowProcHook::Install(TControl* Control)
{
    if (Installed() || !Control)
        return;
    PutOnTop(ControlChains(), static_cast<const TControl*>(Control), this, FBelow);
    if (FBelow)
        FBelow->FAbove = this;
    FControl = Control;
    FNext = Control->WindowProc;
    Control->WindowProc = FEntry;
}

void TWindowProcHook::Install(HWND Wnd)
{
    if (Installed() || !IsWindow(Wnd))
        return;
    if (!FInstance)
        FInstance = MakeObjectInstance(FEntry);
    PutOnTop(WindowChains(), Wnd, this, FBelow);
    if (FBelow)
        FBelow->FAbove = this;
    FWnd = Wnd;
    FNextProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Wnd, GWL_WNDPROC));
    SetWindowLongPtr(Wnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FInstance));
}

void TWindowProcHook::Remove()
{
    if (!Installed())
        return;
    if (FAbove) {
        // The hook above calls on this one: from now on on the one beneath.
        if (FControl ? FAbove->FNext == FEntry : FAbove->FNextProc == FInstance) {
            FAbove->FNext = FNext;
            FAbove->FNextProc = FNextProc;
        }
        FAbove->FBelow = FBelow;
    } else if (FControl) {
        if (FControl->WindowProc == FEntry)
            FControl->WindowProc = FNext;
        TopGone(ControlChains(), static_cast<const TControl*>(FControl), FBelow);
    } else {
        if (IsWindow(FWnd) && reinterpret_cast<WNDPROC>(GetWindowLongPtr(FWnd, GWL_WNDPROC)) == FInstance)
            SetWindowLongPtr(FWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FNextProc));
        TopGone(WindowChains(), FWnd, FBelow);
    }
    if (FBelow)
        FBelow->FAbove = FAbove;
    LeaveVisits();
    Forget();
}

void TWindowProcHook::LeaveVisits()
{
    // Its own messages in progress go on, when they do, to what is beneath
    // it now; so do those of hooks that left before it and named it.
    for (TVisit* v = CurrentVisit(); v; v = v->Enclosing) {
        if (!v->Left)
            continue;
        if (FControl ? v->Control == FControl && v->Next == FEntry : v->Wnd == FWnd && v->NextProc == FInstance) {
            v->Next = FNext;
            v->NextProc = FNextProc;
        }
    }
    for (TVisit* v = FVisits; v; v = v->Outer) {
        v->Left = true;
        v->Control = FControl;
        v->Next = FNext;
        v->NextProc = FNextProc;
        v->Wnd = FWnd;
    }
}

void TWindowProcHook::Forget()
{
    FControl = nullptr;
    FWnd = nullptr;
    FNext = nullptr;
    FNextProc = nullptr;
    FAbove = nullptr;
    FBelow = nullptr;
}

bool TWindowProcHook::CallNext(TMessage& Message) const
{
    // Whatever runs beneath may free this hook: nothing of it is read after,
    // only its visit on the stack.
    TVisit* visit = FVisits;
    TWndMethod next = FNext;
    WNDPROC nextProc = FNextProc;
    HWND wnd = FWnd;
    if (visit) {
        visit->Passed = true;
        // Taken off its chain while the procedure held the message.
        if (!Installed() && visit->Left) {
            next = visit->Next;
            nextProc = visit->NextProc;
            wnd = visit->Wnd;
        }
    }
    PassOn(next, nextProc, wnd, Message);
    return !visit || !visit->Gone;
}

void TWindowProcHook::ControlGone(TControl* Control)
{
    auto& chains = ControlChains();
    const auto it = chains.find(Control);
    if (it == chains.end())
        return;
    TWindowProcHook* hook = it->second;
    chains.erase(it);
    while (hook) {
        TWindowProcHook* below = hook->FBelow;
        hook->LeaveVisits();
        hook->Forget();
        hook = below;
    }
    // Messages in progress on it go nowhere more.
    for (TVisit* v = CurrentVisit(); v; v = v->Enclosing)
        if (v->Left && v->Control == Control)
            v->Next = nullptr;
}
