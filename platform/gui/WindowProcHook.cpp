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

}  // namespace

TWindowProcHook::TWindowProcHook(TWndMethod Proc) : FProc(Proc) {}

TWindowProcHook::~TWindowProcHook()
{
    Remove();
    if (FInstance)
        FreeObjectInstance(FInstance);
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
    Control->WindowProc = FProc;
}

void TWindowProcHook::Install(HWND Wnd)
{
    if (Installed() || !IsWindow(Wnd))
        return;
    if (!FInstance)
        FInstance = MakeObjectInstance(FProc);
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
        if (FControl ? FAbove->FNext == FProc : FAbove->FNextProc == FInstance) {
            FAbove->FNext = FNext;
            FAbove->FNextProc = FNextProc;
        }
        FAbove->FBelow = FBelow;
    } else if (FControl) {
        if (FControl->WindowProc == FProc)
            FControl->WindowProc = FNext;
        TopGone(ControlChains(), static_cast<const TControl*>(FControl), FBelow);
    } else {
        if (IsWindow(FWnd) && reinterpret_cast<WNDPROC>(GetWindowLongPtr(FWnd, GWL_WNDPROC)) == FInstance)
            SetWindowLongPtr(FWnd, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FNextProc));
        TopGone(WindowChains(), FWnd, FBelow);
    }
    if (FBelow)
        FBelow->FAbove = FAbove;
    Forget();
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

void TWindowProcHook::CallNext(TMessage& Message) const
{
    // Whatever runs beneath may free this hook: nothing of it is read after.
    if (FWnd) {
        const WNDPROC next = FNextProc;
        const HWND wnd = FWnd;
        Message.Result = next ? CallWindowProc(next, wnd, Message.Msg, Message.WParam, Message.LParam)
                              : DefWindowProc(wnd, Message.Msg, Message.WParam, Message.LParam);
        return;
    }
    const TWndMethod next = FNext;
    if (next)
        next(Message);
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
        hook->Forget();
        hook = below;
    }
}
