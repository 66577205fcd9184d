// The MDI side of forms: the main form's client window, child windows in
// it, their activation and the window menu reference.
#include "platform/gui/Forms.h"
#include "platform/classes/ComponentLinks.h"
#include "platform/gui/Menus.h"
#include "platform/user/MdiClient.h"

// Finds the form that can hold Child as an MDI child. The result is null when there is no
// application or main form, when Child is itself the main form, when the main form is not
// fsMDIForm, or when it is being destroyed.
TCustomForm* TCustomForm::MDIMainFormFor(const TCustomForm* Child)
{
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    if (!main || main == Child || main->FFormStyle != fsMDIForm ||
        main->ComponentState().Contains(csDestroying))
        return nullptr;
    return main;
}

void TCustomForm::CheckMDIMainForm() const
{
    // A form still being loaded passes without a main form, because its style may be set before
    // the rest of its state is there. MDIChildParams runs the check again when the window is made.
    if (FFormStyle == fsMDIChild && !ComponentState().Contains(csLoading) && !MDIMainFormFor(this))
        throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
}

void TCustomForm::MDIChildParams(TCreateParams& Params)
{
    CheckMDIMainForm();
    TCustomForm* main = MDIMainFormFor(this);
    // FClientHandle belongs to the main form's window, so that window has to exist before the
    // handle is read and used as the parent.
    main->HandleNeeded();
    if (!main->FClientHandle)
        throw EInvalidOperation("Cannot create form. No MDI forms are currently active");
    // A child window of the client that keeps its own frame.
    Params.Style &= ~(WS_POPUP | WS_VISIBLE);
    Params.Style |= WS_CHILD | WS_CLIPSIBLINGS;
    Params.ExStyle &= ~(WS_EX_APPWINDOW | WS_EX_TOPMOST);
    Params.ExStyle |= WS_EX_MDICHILD;
    Params.WndParent = main->FClientHandle;
}

void TCustomForm::CreateMDIClient()
{
    if (FFormStyle != fsMDIForm || !FHandle)
        return;
    // A client that is still alive under the present window is kept, so repeated calls are
    // harmless. If the form's window was made again, the parent no longer matches and a new client
    // is created.
    if (FClientHandle && IsWindow(FClientHandle) && GetParent(FClientHandle) == FHandle)
        return;
    TRect r = ClientRect();
    FClientHandle = CreateMDIClientWindow(FHandle, r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (!FClientHandle)
        throw EOutOfResources("Error creating window for MDICLIENT");
    FClientRect = r;
}

void TCustomForm::AlignControls(TControl* AControl, TRect& Rect)
{
    TScrollingWinControl::AlignControls(AControl, Rect);
    // The client takes the area the aligned controls leave, below them in
    // z-order so that they stay visible.
    if (FClientHandle && IsWindow(FClientHandle)) {
        FClientRect = Rect;
        // Controls that take more than the whole area leave Rect with right below left, or bottom
        // below top. The size is then clamped to 0 instead of going negative.
        SetWindowPos(FClientHandle, HWND_BOTTOM, Rect.left, Rect.top, std::max(0, Rect.right - Rect.left),
                     std::max(0, Rect.bottom - Rect.top), SWP_NOACTIVATE);
    }
}

// Built from the live windows on each call, so nothing has to be kept in step when children come
// and go. Windows without a form, and forms being destroyed, are left out.
std::vector<TCustomForm*> TCustomForm::MDIChildList()
{
    std::vector<TCustomForm*> list;
    if (FFormStyle != fsMDIForm || !FClientHandle)
        return list;
    for (HWND h : MDIChildWindows(FClientHandle, true))
        if (auto* f = dynamic_cast<TCustomForm*>(FindControl(h)))
            if (f->FFormStyle == fsMDIChild && !f->ComponentState().Contains(csDestroying))
                list.push_back(f);
    return list;
}

int TCustomForm::MDIChildCount()
{
    return static_cast<int>(MDIChildList().size());
}

// The list is rebuilt for each call, so an index holds only until a child opens, closes or changes
// its place. A loop that closes children should take its own copy of MDIChildList first.
TCustomForm* TCustomForm::MDIChildren(int Index)
{
    std::vector<TCustomForm*> list = MDIChildList();
    if (Index < 0 || Index >= static_cast<int>(list.size()))
        throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    return list[static_cast<size_t>(Index)];
}

TCustomForm* TCustomForm::ActiveMDIChild()
{
    if (FFormStyle != fsMDIForm || !FClientHandle || !IsWindow(FClientHandle))
        return nullptr;
    // The client window keeps track of the active child, and FindControl turns its handle back
    // into a form.
    HWND h = reinterpret_cast<HWND>(SendMessage(FClientHandle, WM_MDIGETACTIVE, 0, 0));
    auto* f = h ? dynamic_cast<TCustomForm*>(FindControl(h)) : nullptr;
    return f && !f->ComponentState().Contains(csDestroying) ? f : nullptr;
}

void TCustomForm::Next()
{
    // With both parameters zero the client activates the child that follows the active one.
    if (FFormStyle == fsMDIForm && FClientHandle && IsWindow(FClientHandle))
        SendMessage(FClientHandle, WM_MDINEXT, 0, 0);
}

void TCustomForm::SetWindowMenu(TMenuItem* v)
{
    SetComponentReference(this, FWindowMenu, v);
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation)
{
    // The references are cleared as soon as the component they point to is removed, so that
    // neither pointer outlives its menu.
    TScrollingWinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FWindowMenu)
        FWindowMenu = nullptr;
    if (AComponent == FMenu)
        FMenu = nullptr;
}

// The client sends this message both to the child losing activation (WParam) and to the child
// gaining it (LParam). Each form compares the two handles with its own to learn which side it is
// on.
void TCustomForm::WMMDIActivate(TMessage& Message)
{
    HWND h = FHandle;
    if (reinterpret_cast<HWND>(Message.LParam) == h && h) {
        FActive = true;
        FFormState.Include(fsActivated);
        // A handler of CM_ACTIVATE may destroy the window, which is why FHandle is tested again
        // before the focus is moved.
        Perform(CM_ACTIVATE, 0, 0);
        // The focus moves in while the frame is the active window.
        if (FHandle && GetActiveWindow() == GetAncestor(FHandle, GA_ROOT) && IsWindowEnabled(FHandle))
            SetWindowFocus();
    } else if (reinterpret_cast<HWND>(Message.WParam) == h && h) {
        FActive = false;
        Perform(CM_DEACTIVATE, 0, 0);
    }
    Message.Result = 0;
}

void TCustomForm::MDIChildShown(bool Shown)
{
    if (FFormStyle != fsMDIChild || !FHandle)
        return;
    // An MDI child's parent window is the client, which decides on activation. A child that is
    // shown is activated there, and one that is hidden is handed to MDIChildLeaving.
    HWND client = GetParent(FHandle);
    if (Shown)
        SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(FHandle), 0);
    else
        MDIChildLeaving(client, FHandle);
}
