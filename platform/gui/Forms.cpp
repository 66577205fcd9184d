/*
 * Runs the program's windows: scrolling containers, forms, the message loop and the screen's lists
 * of forms, cursors, fonts and monitors. Messages are pulled by TApplication, offered to hints and
 * keyboard handling, then dispatched to a form's WndProc, which turns them into closing,
 * activation and focus steps. Forms register with the global Screen when built and leave it when
 * destroyed, and modal loops, hints and minimizing all walk that list. A side table per form
 * remembers which controls lost the focus through no act of the user, so that it can be given
 * back.
 */
#include "platform/gui/Forms.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ComponentLinks.h"
#include "platform/gdi/FontFamilies.h"
#include "platform/gdi/Gdi.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/ControlsInternal.h"
#include "platform/gui/Menus.h"
#include "platform/user/MdiClient.h"
#include "platform/classes/FormReader.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// Posted to a form that holds the focus for a control that did not come back
// within the change that made another control usable (FocusMayReturn).
constexpr UINT CM_FOCUSRETURN = CM_BASE + 69;

// Where the program, not the user, moved a form's focus: the controls it was
// taken from because they were disabled, hidden or covered (the latest last),
// since the user last put the focus somewhere, and whether the form holds the
// focus meanwhile with no control of its own (FocusDisplaced). An entry goes
// when the user puts the focus on a control or the form goes or hides.
struct TDisplacedFocus {
    // Holds each control at most once, because FocusTakenFrom removes an older entry before
    // appending. The pointers are not owned: DefocusControl drops those of a control that is being
    // removed, so the list must never be filled by a path that skips it.
    std::vector<TWinControl*> From;
    TWinControl* Uncovered = nullptr;  // a Tab stop a cover that went left usable
    // Only while this is true does FocusMayReturn or FocusSettle move the focus. A placement made
    // by these rules clears it but keeps From, so an earlier control stays a candidate if the new
    // one is disabled too.
    bool Held = false;
    bool Settling = false;  // a CM_FOCUSRETURN is on its way
};

// The map is built on the first call, so it is ready whenever a form first asks for it, whatever
// the order in which globals are initialised. Looking a form up with [] creates an entry, which is
// why the readers use find.
std::map<const TCustomForm*, TDisplacedFocus>& DisplacedForms()
{
    static std::map<const TCustomForm*, TDisplacedFocus> forms;
    return forms;
}

// Set while these rules move the focus themselves: such a move keeps what
// the focus is owed (the controls it was taken from); any other forgets it.
bool gFocusByRule = false;

// The latest control the focus was taken from that can take it again.
TWinControl* ReturningControl(TCustomForm* Form, const TDisplacedFocus& D)
{
    // Controls that cannot take the focus now are passed over but stay listed. With A, then B
    // taken and only A usable again, the walk skips B and returns A.
    for (auto it = D.From.rbegin(); it != D.From.rend(); ++it)
        if ((*it)->CanFocus() && Form->ContainsControl(*it))
            return *it;
    return nullptr;
}

// Runs Move, a move of the focus these rules make.
template <class F> void ByRule(F&& Move)
{
    // The former value is put back instead of false, so that a move made inside another rule's
    // move does not end the outer one's mark early. An exception restores it as well; otherwise
    // every later move by the user would count as one of the rules.
    const bool was = gFocusByRule;
    gFocusByRule = true;
    try {
        Move();
    } catch (...) {
        gFocusByRule = was;
        throw;
    }
    gFocusByRule = was;
}

// SetActiveControl reads the flag that ByRule sets and so keeps the record of displaced controls.
// It moves the window focus only on an active form; on another it merely names the control.
void GiveFocusByRule(TCustomForm* Form, TWinControl* To)
{
    ByRule([&] { Form->SetActiveControl(To); });
}

// The window of a form whose posted CM_FOCUSRETURN was on its way was made
// anew (a border or form style change, a re-creation): the message went
// with the old window and is posted again.
void FocusReturnRepost(TCustomForm* Form)
{
    // Settling takes the result of the new post. If there is no window or the post fails it
    // becomes false, and the next FocusMayReturn can post again instead of waiting for a message
    // that will not come.
    auto it = DisplacedForms().find(Form);
    if (it != DisplacedForms().end() && it->second.Settling)
        it->second.Settling = Form->HandleAllocated() && PostMessage(Form->Handle(), CM_FOCUSRETURN, 0, 0);
}

// The focus was put on a control of Form: by the user or the program
// (ByUser), after which nothing is owed any more, or by these rules.
void FocusPlaced(const TCustomForm* Form, bool ByUser)
{
    auto it = DisplacedForms().find(Form);
    if (it == DisplacedForms().end())
        return;
    if (ByUser)
        DisplacedForms().erase(it);
    else
        it->second.Held = false;
}

}  // namespace

// Globals in one source file are initialised from top to bottom, so Screen exists before
// Application. Form construction uses Screen without a null check, and so no form may be built
// before this line has run.
TScreen* Screen = new TScreen(nullptr);
TApplication* Application = new TApplication(nullptr);

// ---- Scrolling controls -----------------------------------------------------------

void TControlScrollBar::SetRange(int v)
{
    // A negative range counts as 0. The current position is then set again so that it is clamped
    // to the new range, which scrolls the contents back when the range has shrunk below it.
    FRange = std::max(0, v);
    if (FControl)
        SetPosition(FPosition);
}

// Clamps the position between 0 and MaxPosition for the visible extent, then shifts the contents
// by old minus new. Going from 10 to 30 gives a delta of -20, so the contents move left or up by
// 20. FPosition is stored before ScrollBy, so code that runs during the scroll reads the new
// position.
void TControlScrollBar::SetPosition(int v)
{
    int extent = 0;
    if (FControl) {
        TRect r = FControl->ClientRect();
        extent = FHorizontal ? r.right - r.left : r.bottom - r.top;
    }
    v = std::clamp(v, 0, MaxPosition(extent));
    if (v == FPosition)
        return;
    int delta = FPosition - v;
    FPosition = v;
    if (FControl)
        FControl->ScrollBy(FHorizontal ? delta : 0, FHorizontal ? 0 : delta);
}

TScrollingWinControl::TScrollingWinControl(TComponent* AOwner) : TWinControl(AOwner)
{
    FHorz.FControl = this;
    FHorz.FHorizontal = true;
    FVert.FControl = this;
}

void TScrollingWinControl::SetAutoScroll(bool v)
{
    if (v == FAutoScroll)
        return;
    FAutoScroll = v;
    if (v)
        UpdateScrollRange();
}

// Measures the control in this window's client coordinates and scrolls by the smallest amount that
// shows it. With a client width of 200 and a control at 250 that is 40 wide, dx is 200 - 290 =
// -90, and the position grows by 90. The left and top edges are tested first, so a control larger
// than the client area that starts outside it is aligned by those edges. SetPosition may still
// clamp the move.
void TScrollingWinControl::ScrollInView(TControl* AControl)
{
    if (!AControl || !ContainsControl(AControl) || AControl == this)
        return;
    TPoint o = AControl->ClientToScreen(TPoint(0, 0));
    TPoint p = ScreenToClient(o);
    TRect client = ClientRect();
    int dx = 0, dy = 0;
    if (p.x < 0) dx = -p.x;
    else if (p.x + AControl->Width() > client.right) dx = client.right - (p.x + AControl->Width());
    if (p.y < 0) dy = -p.y;
    else if (p.y + AControl->Height() > client.bottom) dy = client.bottom - (p.y + AControl->Height());
    if (dx)
        FHorz.SetPosition(FHorz.Position() - dx);
    if (dy)
        FVert.SetPosition(FVert.Position() - dy);
}

void TScrollingWinControl::UpdateScrollRange()
{
    if (!FAutoScroll || FUpdatingRange)
        return;
    FUpdatingRange = true;
    int w = 0, h = 0;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        // Aligned controls take their place from the client area, so counting them would make the
        // range depend on itself. Hidden ones need no room.
        if (!c->Visible() || c->Align() != alNone)
            continue;
        // Left is where the control stands after scrolling, so the position is added to get its
        // place in the unscrolled contents. A control at -20 that is 100 wide, scrolled by 30,
        // reaches to 110 whatever the position is.
        w = std::max(w, c->Left() + c->Width() + FHorz.Position());
        h = std::max(h, c->Top() + c->Height() + FVert.Position());
    }
    FHorz.FRange = w;
    FVert.FRange = h;
    FUpdatingRange = false;
}

void TScrollingWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    // The base class places the children first, because the range is computed from their final
    // Left, Top and size.
    TWinControl::AlignControls(AControl, Rect);
    UpdateScrollRange();
}

TScrollBox::TScrollBox(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    FWidth = 185;
    FHeight = 41;
    FColor = clBtnFace;
    FParentColor = true;
}

// The edge is a window style chosen in CreateParams, so a change takes effect by making the window
// anew.
void TScrollBox::SetBorderStyle(TBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& Params)
{
    TScrollingWinControl::CreateParams(Params);
    if (FBorderStyle == bsSingle)
        Params.ExStyle |= WS_EX_CLIENTEDGE;
}

// ---- TCustomForm -----------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TScrollingWinControl(AOwner)
{
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    // A form starts hidden, unlike an ordinary control, and appears through Show, ShowModal or a
    // stored Visible value. DeclarePublished repeats several of these starting values as property
    // defaults, so a change here needs the same change there.
    FVisible = false;
    FParentFont = false;
    FParentColor = false;
    FParentShowHint = false;
    FColor = clBtnFace;
    FLeft = 0;
    FTop = 0;
    FWidth = 320;
    FHeight = 240;
    SetAutoScroll(false);
    // Screen keeps the bare pointer until RemoveForm in the destructor. Registration comes last,
    // when the fields above are set, since other code may reach the form through the list from
    // then on.
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm()
{
    DisplacedForms().erase(this);
    // OnDestroy runs while the form still has its window and its place in the screen's list, so a
    // handler can use both. Destroying comes before it, and the csDestroying tests in the focus
    // methods rely on that state to leave a dying form alone.
    Destroying();
    DoDestroy();
    if (FModalResult == mrNone && FFormState.Contains(fsModal))
        FModalResult = mrCancel;
    // The window goes while the form is whole: its messages still reach it.
    if (FFormStyle == fsMDIChild && FHandle)
        MDIChildLeaving(GetParent(FHandle), FHandle, false);
    DestroyHandle();
    // Leaving the list comes after the window is gone, because messages sent during DestroyHandle
    // may still look the form up. FormDestroyed then clears the main form and any deferred free,
    // so that RunDeferredFrees does not free the form a second time.
    Screen->RemoveForm(this);
    if (Application)
        Application->FormDestroyed(this);
}

void TCustomForm::AfterConstruction()
{
    if (FCreated)
        return;
    // Set before OnCreate runs: a handler that shows the form comes back here through SetVisible
    // and must not fire OnCreate again. FShowWhenCreated is likewise cleared before the form is
    // shown.
    FCreated = true;
    DoCreate();
    if (FShowWhenCreated) {
        FShowWhenCreated = false;
        SetVisible(true);
    }
}

void TCustomForm::DoCreate()
{
    if (OnCreate)
        OnCreate(this);
}

void TCustomForm::DoDestroy()
{
    if (OnDestroy)
        OnDestroy(this);
}

void TCustomForm::DoShow()
{
    if (OnShow)
        OnShow(this);
}

void TCustomForm::DoHide()
{
    if (OnHide)
        OnHide(this);
}

void TCustomForm::DoClose(TCloseAction& Action)
{
    if (OnClose)
        OnClose(this, Action);
}

void TCustomForm::Activate()
{
    if (OnActivate)
        OnActivate(this);
}

void TCustomForm::Deactivate()
{
    if (OnDeactivate)
        OnDeactivate(this);
}

void TCustomForm::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TCustomForm::PaintWindow(HDC DC)
{
    // The binding lives until the end of this method, so FCanvas draws on DC with the form's font
    // and color just while Paint runs.
    TCanvasDCBinding binding(FCanvas, DC, &FFont, FColor);
    Paint();
}

void TCustomForm::CreateParams(TCreateParams& Params)
{
    TScrollingWinControl::CreateParams(Params);
    // A form placed inside another control keeps the plain child styles. All that follows turns a
    // child window into a top-level one: the child bits are removed, then an owner, a border and
    // buttons are chosen.
    if (FParent)
        return;
    Params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP | WS_VISIBLE | WS_CLIPSIBLINGS);
    Params.ExStyle &= ~WS_EX_CONTROLPARENT;
    Params.Style |= WS_CLIPCHILDREN;
    bool main = Application && Application->MainForm() == this;
    // The application's window normally owns every form. With MainFormOnTaskBar the main form has
    // no owner and gets WS_EX_APPWINDOW, so that it has a task bar button of its own.
    Params.WndParent = (main && Application->MainFormOnTaskBar()) ? nullptr : (Application ? Application->Handle() : nullptr);
    if (main && Application->MainFormOnTaskBar())
        Params.ExStyle |= WS_EX_APPWINDOW;
    // Only the single and sizeable borders allow the minimize and maximize boxes. They also need
    // biSystemMenu, since the box styles work only together with WS_SYSMENU, and the help button
    // is limited to dialogs.
    bool icons = false;
    switch (FBorderStyle) {
    case bsNone:
        Params.Style |= WS_POPUP;
        break;
    case bsSingle:
        Params.Style |= WS_CAPTION | WS_BORDER;
        icons = true;
        break;
    case bsSizeable:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        icons = true;
        break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case bsToolWindow:
        Params.Style |= WS_CAPTION;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case bsSizeToolWin:
        Params.Style |= WS_CAPTION | WS_THICKFRAME;
        Params.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (FBorderStyle != bsNone && FBorderIcons.Contains(biSystemMenu)) {
        Params.Style |= WS_SYSMENU;
        if (icons) {
            if (FBorderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
        }
        if (FBorderStyle == bsDialog && FBorderIcons.Contains(biHelp))
            Params.ExStyle |= WS_EX_CONTEXTHELP;
    }
    if (FFormStyle == fsStayOnTop)
        Params.ExStyle |= WS_EX_TOPMOST;
    if (FWindowState == wsMaximized)
        Params.Style |= WS_MAXIMIZE;
    // Comes last, so that the child window rules work on the finished styles and can replace what
    // was chosen above.
    if (FFormStyle == fsMDIChild)
        MDIChildParams(Params);
}

void TCustomForm::CreateWnd()
{
    TScrollingWinControl::CreateWnd();
    CreateMDIClient();
    // Windows are made on demand, but SetWindowFocus passes over an active control that has none
    // and puts the focus on the form itself. Making it here lets the first activation reach the
    // right control.
    if (FActiveControl && !FActiveControl->HandleAllocated())
        FActiveControl->HandleNeeded();
    // A focus return posted to the window this one replaces went with it.
    FocusReturnRepost(this);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    if (v == FBorderIcons)
        return;
    FBorderIcons = v;
    RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v)
{
    if (v == FFormStyle)
        return;
    TFormStyle old = FFormStyle;
    FFormStyle = v;
    // Only a change between normal and stay-on-top can be made on the living window, by moving it
    // in or out of the topmost group. From normal to fsStayOnTop uses HWND_TOPMOST; from normal to
    // fsMDIChild needs another parent and other styles, so the window is made anew.
    if (HandleAllocated() && (old == fsStayOnTop || v == fsStayOnTop) && old != fsMDIChild && v != fsMDIChild &&
        old != fsMDIForm && v != fsMDIForm)
        SetWindowPos(FHandle, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    else
        RecreateWnd();
}

// Asks the window when there is one, since the user can minimize or maximize it without
// SetWindowState being called. Minimized is tested first because it wins over maximized. A hidden
// window says nothing about how it will appear, so the stored state is returned for it.
TWindowState TCustomForm::WindowState() const
{
    if (FHandle) {
        if (IsIconic(FHandle))
            return wsMinimized;
        if (IsZoomed(FHandle))
            return wsMaximized;
        return FShowing ? wsNormal : FWindowState;
    }
    return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState v)
{
    // The state is stored in any case. A form that is not showing gets it later, when
    // CMShowingChanged picks the show command from FWindowState.
    FWindowState = v;
    if (FHandle && FShowing)
        ShowWindow(FHandle, v == wsMinimized ? SW_MINIMIZE : v == wsMaximized ? SW_MAXIMIZE : SW_RESTORE);
}

void TCustomForm::SetMenu(TMainMenu* v)
{
    SetComponentReference(this, FMenu, v);
}

void TCustomForm::SetVisible(bool v)
{
    // Reading makes no window: a form described as visible appears once
    // it is whole (AfterConstruction).
    if (ComponentState().Contains(csLoading)) {
        FShowWhenCreated = v;
        return;
    }
    if (v)
        CheckMDIMainForm();
    // OnCreate must have run before the form can appear and fire OnShow. A form that was shown
    // without going through AddCreatedForm is therefore completed here.
    if (v && !FCreated)
        AfterConstruction();
    TScrollingWinControl::SetVisible(v);
}

// On a form that is already visible, SetVisible changes nothing, and the call still brings the
// window to the front. SWP_NOACTIVATE is left out on purpose of the effect: the raised window is
// activated too. MDI children are raised by their own frame rules instead.
void TCustomForm::Show()
{
    SetVisible(true);
    if (FHandle && FFormStyle == fsMDIChild)
        MDIChildShown(true);
    else if (FHandle)
        SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TCustomForm::SetFocus()
{
    if (!FShowing || !FEnabled)
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    // On an inactive form the focus is not set here. SetActiveWindow leads to WM_ACTIVATE, where
    // WMActivate marks the form active and calls SetWindowFocus.
    if (!FActive) {
        SetActiveWindow(Handle());
        return;
    }
    SetWindowFocus();
}

void TCustomForm::SetWindowFocus()
{
    // The frame of MDI children gives the focus to the active child.
    if (FFormStyle == fsMDIForm)
        if (TCustomForm* child = ActiveMDIChild()) {
            child->SetWindowFocus();
            return;
        }
    // The form's own window takes the focus when no active control can, so that keystrokes still
    // reach the form instead of going nowhere.
    if (FActiveControl && FActiveControl->HandleAllocated() && FActiveControl->CanFocus())
        ::SetFocus(FActiveControl->Handle());
    else if (FHandle)
        ::SetFocus(FHandle);
}

void TCustomForm::PlaceOnShow()
{
    if (FPlaced)
        return;
    // Placement happens once in a form's life; shown again, it stays where the user left it. The
    // mark is set even for the positions that need no centering.
    FPlaced = true;
    TRect area;
    switch (FPosition) {
    case poScreenCenter:
    case poDesktopCenter:
        area = Screen->WorkAreaRect();
        break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
        TCustomForm* other = FPosition == poMainFormCenter ? Application->MainForm() : dynamic_cast<TCustomForm*>(Owner());
        if (other && other != this && other->HandleAllocated())
            area = other->BoundsRect();
        else
            area = Screen->WorkAreaRect();
        break;
    }
    default:
        return;
    }
    // Centers the form in the chosen area. An area from 0 to 1000 and a width of 320 give a left
    // edge of (1000 - 320) / 2 = 340. When the main or owner form has no window to center on, the
    // work area stands in for it.
    int l = area.left + (area.right - area.left - FWidth) / 2;
    int t = area.top + (area.bottom - area.top - FHeight) / 2;
    SetBounds(l, t, FWidth, FHeight);
}

void TCustomForm::UpdateShowing()
{
    TScrollingWinControl::UpdateShowing();
}

void TCustomForm::CMShowingChanged()
{
    if (!FHandle)
        return;
    if (FShowing) {
        // OnShow runs before placing, so a size set by its handler counts in the centering, and
        // before ShowWindow, so the user does not see the form being prepared. The fsShowing state
        // covers only the ShowWindow call itself.
        DoShow();
        PlaceOnShow();
        int cmd = FWindowState == wsMaximized ? SW_SHOWMAXIMIZED : FWindowState == wsMinimized ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
        FFormState.Include(fsShowing);
        ShowWindow(FHandle, cmd);
        FFormState.Exclude(fsShowing);
        MDIChildShown(true);
    } else {
        // What the active control has open (a drop-down list, a drag) ends
        // with the form: a pop-up of its own never outlives it on screen.
        if (!ComponentState().Contains(csDestroying))
            SendCancelMode(this);
        DoHide();
        DisplacedForms().erase(this);
        ShowWindow(FHandle, SW_HIDE);
        MDIChildShown(false);
        // Cleared here without waiting for a deactivation message. If it stayed true, a later
        // SetFocus would take the form for active and skip SetActiveWindow.
        FActive = false;
        if (Screen->ActiveCustomForm() == this)
            Screen->SetActiveCustomForm(nullptr);
    }
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    // A modal form only notes the result. The loop in ShowModal then asks CloseQuery and OnClose,
    // so asking them here as well would fire both events twice.
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    // OnCloseQuery and OnClose may free the form outright.
    const TLifeWatch watch(this);
    if (!CloseQuery() || watch.Gone())
        return;
    TCloseAction action = FFormStyle == fsMDIChild ? caMinimize : caHide;
    DoClose(action);
    if (action == caNone || watch.Gone())
        return;
    // Any action but caNone ends the program when this is the main form, even if OnClose asked
    // only for minimizing. MDI children default to minimizing and other forms to hiding.
    if (Application->MainForm() == this) {
        Application->Terminate();
        Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

// Posts the request instead of freeing at once, so the handler that called it can finish with the
// form whole. WndProc frees the form when CM_RELEASE arrives.
void TCustomForm::Release()
{
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

namespace {

// Whether F is a form that still lives (the screen lists every form).
bool IsScreenForm(const TCustomForm* F)
{
    for (int i = 0; F && i < Screen->CustomFormCount(); ++i)
        if (Screen->CustomForms(i) == F)
            return true;
    return false;
}

}  // namespace

// Shows the form and runs a nested message loop until FModalResult is set and closing is accepted,
// then returns that result. The form must be hidden, enabled, not already modal and no MDI child,
// or the call raises. Other windows are disabled meanwhile, and ownership, enabling and the active
// window are put back on both the normal and the exception path.
TModalResult TCustomForm::ShowModal()
{
    if (FVisible || !FEnabled || FFormState.Contains(fsModal) || FFormStyle == fsMDIChild)
        throw EInvalidOperation("Cannot make a visible window modal");
    // A control that holds the mouse, as during a drag, would keep receiving the clicks meant for
    // the modal form, so it is told to stop first.
    if (GetCapture())
        SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
    ReleaseCapture();
    FFormState.Include(fsModal);
    // Read before anything is shown or disabled, because both can change the active window.
    HWND previous = GetActiveWindow();
    // The form belongs to the shown window it concerns while it is modal,
    // also when a timer, a run's end or another thread's news brings it up:
    // owned, it stands above that window, under a window manager too.
    HandleNeeded();
    const HWND owner = ModalOwner();
    const HWND ownerBefore = GetWindow(FHandle, GW_OWNER);
    if (owner)
        SetWindowLongPtr(FHandle, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    // Every other enabled top-level window of the program waits meanwhile.
    const TCustomForm* spare = IsScreenForm(FStaysUsable) ? FStaysUsable : nullptr;
    // Lists just the windows that this call disables. With one modal form opened from another,
    // windows that were already disabled are skipped, so the inner form's end does not enable what
    // the outer one still blocks.
    std::vector<HWND> disabled;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != this && f != spare && f->HandleAllocated() && IsWindowVisible(f->FHandle) &&
            IsWindowEnabled(f->FHandle)) {
            EnableWindow(f->FHandle, 0);
            disabled.push_back(f->FHandle);
        }
    }
    FModalResult = mrNone;
    auto restore = [&] {
        for (HWND h : disabled)
            if (IsWindow(h))
                EnableWindow(h, 1);
        FFormState.Exclude(fsModal);
    };
    // Once hidden, a form that lives on goes back to its first owner, so
    // that it never goes with a window it was shown over.
    auto restoreOwner = [&] {
        if (owner && HandleAllocated() && (!ownerBefore || IsWindow(ownerBefore)))
            SetWindowLongPtr(FHandle, GWL_HWNDPARENT, reinterpret_cast<LONG_PTR>(ownerBefore));
    };
    try {
        Show();
        SetActiveWindow(FHandle);
        do {
            Application->HandleMessage();
            if (Application->Terminated())
                FModalResult = mrCancel;
            if (FModalResult != mrNone) {
                // Closing may be refused: the loop goes on.
                TCloseAction action = caNone;
                if (CloseQuery()) {
                    action = caHide;
                    DoClose(action);
                }
                // A refused close resets the result, so the loop waits for another attempt: a
                // button sets mrOk, OnClose answers caNone, and the form stays. Once the
                // application has terminated a refusal no longer counts, or the program could not
                // end.
                if (action == caNone && !Application->Terminated())
                    FModalResult = mrNone;
                else if (action == caFree)
                    Release();
            }
        } while (FModalResult == mrNone);
        // Copied before hiding, since OnHide and other handlers may change the field.
        TModalResult result = FModalResult;
        // The other windows are enabled before this one is hidden. Were they still disabled when
        // the active window goes, the system would find none of the program's windows to activate
        // and would turn to another program.
        restore();
        Hide();
        restoreOwner();
        if (previous && IsWindow(previous))
            SetActiveWindow(previous);
        return result;
    } catch (...) {
        // A handler that raised (showing, closing) ends the showing too: the
        // form is hidden before it goes back to its first owner, so it never
        // stays in front with an owner it was not shown over. The caller
        // hears the first fault, also when hiding raises again.
        restore();
        try {
            Hide();
        } catch (...) {
            if (HandleAllocated())
                ShowWindow(FHandle, SW_HIDE);
        }
        restoreOwner();
        if (previous && IsWindow(previous))
            SetActiveWindow(previous);
        throw;
    }
}

// Chooses the window to stay above: the popup parent, then the active form, then the main form,
// and null if none is shown. Minimized forms do not count, since an owned window disappears with
// its minimized owner.
HWND TCustomForm::ModalOwner() const
{
    const auto shown = [this](const TCustomForm* f) {
        // IsScreenForm comes before anything is read from f. It only compares pointers, so a popup
        // parent that has been freed is recognised without being touched.
        return f && f != this && IsScreenForm(f) && f->HandleAllocated() && IsWindowVisible(f->FHandle) &&
               !IsIconic(f->FHandle);
    };
    if (shown(FPopupParent))
        return FPopupParent->FHandle;
    // The window the user works in, when it is one of the program's forms.
    const HWND active = GetActiveWindow();
    for (int i = 0; active && i < Screen->CustomFormCount(); ++i) {
        const TCustomForm* f = Screen->CustomForms(i);
        if (f->FHandle == active && !f->FParent && shown(f))
            return active;
    }
    if (Application && shown(Application->MainForm()))
        return Application->MainForm()->FHandle;
    return nullptr;
}

void TCustomForm::SetActiveControl(TWinControl* v)
{
    if (v == FActiveControl)
        return;
    if (v && (!ContainsControl(v) || v == this))
        throw EInvalidOperation("Invalid control for the active control of " + Name());
    // The check is made only while the form is showing. Before that a control may be named that is
    // still hidden or disabled, as happens while a description is being read.
    if (v && FShowing && !v->CanFocus())
        throw EInvalidOperation("Cannot focus a disabled or invisible window");
    FActiveControl = v;
    if (v)
        FocusPlaced(this, !gFocusByRule);
    // Only the active form moves the real focus. Elsewhere the choice rests in FActiveControl
    // until WMActivate calls SetWindowFocus, so naming a control does not pull the user out of
    // another window.
    if (FActive && v && FHandle)
        ::SetFocus(v->Handle());
}

void TCustomForm::FocusControl(TWinControl* Control)
{
    // On an active form SetActiveControl has already moved the focus. Otherwise SetFocus is still
    // needed to activate the form, which then gives the focus to the control just named.
    bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive && FShowing)
        SetFocus();
}

void TCustomForm::DefocusControl(TWinControl* Control, bool Removing)
{
    // A control that goes, hides or is disabled cannot stay the active one.
    // When it stays in the form, the form holds the focus and owes it back
    // to it (FocusMayReturn); a control that goes is owed nothing.
    if (Removing) {
        if (auto it = DisplacedForms().find(this); it != DisplacedForms().end()) {
            auto& from = it->second.From;
            from.erase(std::remove_if(from.begin(), from.end(), [&](TWinControl* c) { return Control->ContainsControl(c); }),
                       from.end());
            if (it->second.Uncovered && Control->ContainsControl(it->second.Uncovered))
                it->second.Uncovered = nullptr;
        }
    }
    if (FActiveControl && Control->ContainsControl(FActiveControl)) {
        // Must come before FActiveControl is cleared, because the control to record is read from
        // it. The control recorded is the one that had the focus, not the parent that was hidden
        // or disabled.
        if (!Removing && !ComponentState().Contains(csDestroying))
            FocusTakenFrom(this, FActiveControl, true);
        FActiveControl = nullptr;
    }
    // FActiveControl is the control the form names, FFocusedControl the last one that entered the
    // focus; they can differ, so each is checked on its own. The system focus moves to the form
    // only if it lies within the window of the control that is leaving.
    if (FFocusedControl && Control->ContainsControl(FFocusedControl)) {
        FFocusedControl = nullptr;
        if (Screen->ActiveControl() && Control->ContainsControl(Screen->ActiveControl()))
            Screen->SetActiveControl(nullptr);
        if (FHandle && !ComponentState().Contains(csDestroying) && Control->HandleAllocated() &&
            (GetFocus() == Control->Handle() || IsChild(Control->Handle(), GetFocus())))
            ::SetFocus(FHandle);
    }
}

bool FocusDisplaced(const TCustomForm* Form)
{
    auto it = DisplacedForms().find(Form);
    return it != DisplacedForms().end() && it->second.Held;
}

// Puts the control at the end as the latest one: with A and B listed, taking the focus from A
// again gives B, A. Held is only ever switched on here, so a call that passes false does not end a
// hold begun earlier.
void FocusTakenFrom(TCustomForm* Form, TWinControl* Control, bool Held)
{
    TDisplacedFocus& d = DisplacedForms()[Form];
    d.From.erase(std::remove(d.From.begin(), d.From.end(), Control), d.From.end());
    d.From.push_back(Control);
    d.Held = d.Held || Held;
}

void FocusMayReturn(TCustomForm* Form, TWinControl* Usable, bool Uncovered)
{
    if (!Form || !FocusDisplaced(Form) || Form->ActiveControl() || !Form->Showing() ||
        Form->ComponentState().Contains(csDestroying))
        return;
    TDisplacedFocus& d = DisplacedForms()[Form];
    // A control that is owed the focus gets it back at once, without waiting for the message,
    // since no later change in the same round could bring a better choice than the latest usable
    // one.
    if (TWinControl* back = ReturningControl(Form, d)) {
        GiveFocusByRule(Form, back);
        return;
    }
    // Another control takes it only once the change that made it usable is
    // done: the control the focus was taken from may come back in the same
    // change (a window enabling its controls one by one).
    const bool offers = Usable && Usable != Form && Form->ContainsControl(Usable) &&
                        ((Usable->TabStop() && Usable->CanFocus()) || Usable->FindNextControl(nullptr, true, true, false));
    if (!offers)
        return;
    if (Uncovered && !d.Uncovered)
        d.Uncovered = Usable;
    // One message is enough for a whole round of changes. Enabling ten controls in a row posts
    // once, and FocusSettle decides after the last of them. If the post fails the mark stays
    // false, so the next change tries again.
    if (!d.Settling && Form->HandleAllocated() && PostMessage(Form->Handle(), CM_FOCUSRETURN, 0, 0))
        d.Settling = true;
}

// Using the control the rules chose, or one inside it, is taken as accepting it, and the record is
// dropped, so the focus will not jump back later. While the form itself holds the focus nothing
// has been chosen yet, and the record stays.
void FocusUsed(TWinControl* Control)
{
    if (DisplacedForms().empty())
        return;
    TCustomForm* form = GetParentForm(Control);
    auto it = DisplacedForms().find(form);
    if (it == DisplacedForms().end() || it->second.Held)
        return;
    TWinControl* active = form->ActiveControl();
    if (active && (active == Control || active->ContainsControl(Control)))
        DisplacedForms().erase(it);
}

void FocusOverTo(TWinControl* Covered, TWinControl* To)
{
    TCustomForm* form = GetParentForm(To);
    if (!form)
        return;
    // Held is false because the focus passes straight on to another control. The record is made
    // first and the move is marked as a rule's, or placing the focus on To would erase the record
    // again.
    FocusTakenFrom(form, Covered, false);
    ByRule([&] { To->SetFocus(); });
}

void FocusSettle(TCustomForm* Form)
{
    auto it = DisplacedForms().find(Form);
    if (it == DisplacedForms().end())
        return;
    // Cleared before any early return, since the message is used up and a new one must be
    // possible. Uncovered is taken out in the same way, so that it serves only one decision.
    it->second.Settling = false;
    TWinControl* uncovered = std::exchange(it->second.Uncovered, nullptr);
    // The state is checked again because it may have changed since the message was posted: the
    // user may have chosen a control, or the form may have been hidden. The choice then goes to a
    // control that is owed the focus, to the uncovered one, and last to the first Tab stop.
    if (!it->second.Held || Form->ActiveControl() || !Form->Showing() || Form->ComponentState().Contains(csDestroying))
        return;
    TWinControl* to = ReturningControl(Form, it->second);
    if (!to && uncovered && uncovered->CanFocus())
        to = uncovered;
    if (!to)
        to = Form->FindNextControl(nullptr, true, true, false);
    // The window's focus moves only on the active form; an inactive one
    // gives it there when it is activated.
    if (to && to->CanFocus())
        GiveFocusByRule(Form, to);
}

void TCustomForm::SendCancelMode(TControl* Sender)
{
    if (FActiveControl)
        FActiveControl->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(Sender));
}

// Records the control that received the focus and sends CM_EXIT and CM_ENTER along the chain of
// parents. Returns false when the form or the control was freed by a handler, or when a handler
// moved the focus on, so the caller must not go on as if the control had it.
bool TCustomForm::SetFocusedControl(TWinControl* Control)
{
    if (ComponentState().Contains(csDestroying))
        return false;
    TWinControl* old = FFocusedControl;
    // Compared before FActiveControl is overwritten. Reactivating a form gives the focus to the
    // control that was already active; that is no choice by the user, so the record of displaced
    // controls survives it.
    const bool moved = Control != FActiveControl;
    if (Control != this)
        FActiveControl = Control;
    FFocusedControl = Control;
    if (Control != this)
        FocusPlaced(this, moved && !gFocusByRule);
    Screen->SetActiveControl(Control);
    if (old == Control)
        return true;
    // Entering: from the outermost new parent down to the control, listed
    // while the old one still stands.
    std::vector<TWinControl*> entering;
    // Stops at the first parent that also holds the old control. Moving from one edit to another
    // in the same panel enters only the new edit, not the panel; moving in from outside enters the
    // panel first, then the edit.
    for (TWinControl* c = Control; c && c != this && !(old && c->ContainsControl(old)); c = c->Parent())
        entering.push_back(c);
    // An exit or enter handler may free its own control, the control taking
    // the focus (and with it the controls it sits in) or the form: the walk
    // reads nothing of what went, and ends where it cannot go on.
    const TLifeWatch self(this), target(Control);
    // Leaving: the old control and its parents that do not hold the new one.
    for (TWinControl* c = old; c && c != this && !c->ContainsControl(Control);) {
        // The parent and its watch are taken before the message is sent, as c may not be read
        // after its exit handler has run. If the parent is gone too, only the leaving walk ends;
        // the entering one still runs.
        TWinControl* parent = c->Parent();
        const TLifeWatch next(parent);
        c->Perform(CM_EXIT, 0, 0);
        if (self.Gone() || target.Gone())
            return false;
        if (next.Gone())
            break;
        c = parent;
    }
    for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
        (*it)->Perform(CM_ENTER, 0, 0);
        if (self.Gone() || target.Gone())
            return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    return !self.Gone() && FFocusedControl == Control;
}

// Asks the form's own handler first, then its menu, then the action lists the form owns, and stops
// at the first that takes the key. When two action lists share a shortcut, the one earlier among
// the components wins.
bool TCustomForm::IsShortCut(TMessage& Message)
{
    bool handled = false;
    if (OnShortCut)
        OnShortCut(Message, handled);
    if (handled)
        return true;
    if (FMenu && FMenu->IsShortCut(Message))
        return true;
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* list = dynamic_cast<TCustomActionList*>(Components(i)))
            if (list->IsShortCut(Message))
                return true;
    return false;
}

void TCustomForm::WMActivate(TMessage& Message)
{
    if (LOWORD(Message.WParam) != WA_INACTIVE) {
        // Set before the events and before SetWindowFocus, because SetActiveControl and SetFocus
        // read it to decide whether the real focus may move. On deactivation Screen keeps naming
        // this form until another is activated or this one hides.
        FActive = true;
        FFormState.Include(fsActivated);
        Screen->SetActiveCustomForm(this);
        Perform(CM_ACTIVATE, 0, 0);
        // A disabled form, such as one behind a modal form, must not take the focus even when the
        // system activates it, and a minimized one has no control on view.
        if (IsWindowEnabled(FHandle) && !IsIconic(FHandle))
            SetWindowFocus();
    } else {
        FActive = false;
        Perform(CM_DEACTIVATE, 0, 0);
    }
    Message.Result = 0;
}

namespace {

// Tells every windowed control under Parent, depth first. A control's
// handler may free it (a font box's OnChange frees the box): the walk goes on
// with the control that took its place. False when Parent itself went.
bool NotifyFontChange(TWinControl* Parent, TMessage& Message)
{
    const TLifeWatch parent(Parent);
    for (int i = 0; i < Parent->ControlCount(); ++i) {
        auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i));
        if (!w)
            continue;
        const TLifeWatch watch(w);
        w->Perform(WM_FONTCHANGE, Message.WParam, Message.LParam);
        if (!watch.Gone())
            NotifyFontChange(w, Message);
        if (parent.Gone())
            return false;
        if (watch.Gone())
            --i;
    }
    return true;
}

}  // namespace

void TCustomForm::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_ACTIVATE:
        WMActivate(Message);
        return;
    case WM_MDIACTIVATE:
        if (FFormStyle == fsMDIChild) {
            WMMDIActivate(Message);
            return;
        }
        break;
    case WM_ACTIVATEAPP:
        Application->AppActivated(Message.WParam != 0);
        DefaultHandler(Message);
        return;
    case WM_FONTCHANGE:
        // Every control of the form hears of fonts installed or removed.
        if (NotifyFontChange(this, Message))
            DefaultHandler(Message);
        return;
    case CM_ACTIVATE:
        Activate();
        return;
    case CM_DEACTIVATE:
        Deactivate();
        return;
    case CM_SHOWINGCHANGED:
        CMShowingChanged();
        return;
    case WM_CLOSE:
        Close();
        Message.Result = 0;
        return;
    case CM_RELEASE:
        // The object no longer exists after this call, so the method returns without touching it
        // or the inherited handler.
        Free();
        return;
    case CM_FOCUSRETURN:
        FocusSettle(this);
        return;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of the command itself, so they are masked off before
        // comparing. Minimizing the main form minimizes the whole application, unless the main
        // form has its own task bar button.
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE && Application->MainForm() == this &&
            !Application->MainFormOnTaskBar()) {
            Application->Minimize();
            Message.Result = 0;
            return;
        }
        break;
    case CM_DIALOGKEY:
        // GetKeyState is negative while a key is down, so this lets through only keys pressed
        // without Alt. Tab goes forward when Shift is up, and Ctrl+Tab is left to others. Arrow
        // keys move among the controls of the active control's parent, not through the whole form.
        if (GetKeyState(VK_MENU) >= 0) {
            switch (Message.WParam) {
            case VK_TAB:
                if (GetKeyState(VK_CONTROL) >= 0) {
                    SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                    Message.Result = 1;
                    return;
                }
                break;
            case VK_LEFT:
            case VK_RIGHT:
            case VK_UP:
            case VK_DOWN:
                if (FActiveControl && FActiveControl->Parent()) {
                    FActiveControl->Parent()->SelectNext(FActiveControl,
                                                         Message.WParam == VK_RIGHT || Message.WParam == VK_DOWN, false);
                    Message.Result = 1;
                    return;
                }
                break;
            default:
                break;
            }
        }
        break;
    case WM_COMMAND:
        // A zero high word and a zero LParam mark a command that comes from a menu. Notifications
        // from controls carry a window handle in LParam and go to the inherited handler.
        if (FMenu && HIWORD(Message.WParam) == 0 && Message.LParam == 0 && FMenu->DispatchCommand(LOWORD(Message.WParam))) {
            Message.Result = 0;
            return;
        }
        break;
    default:
        break;
    }
    TScrollingWinControl::WndProc(Message);
}

// ---- TApplication ---------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner), FHintWindowClass(&THintWindow::Make) {}

TApplication::~TApplication()
{
    // Waiting objects go first, while the application can still answer what their destructors ask.
    // The window is destroyed before the instance that serves as its window procedure, because
    // DestroyWindow still sends messages through it.
    RunDeferredFrees();
    if (FHandle && IsWindow(FHandle))
        DestroyWindow(FHandle);
    if (FObjectInstance)
        FreeObjectInstance(FObjectInstance);
}

// Makes the hidden window on first use, and again if it was destroyed from outside. The class is
// registered with DefWindowProc and WndProc is attached only after creation, so the creation
// messages do not reach it. The object instance is made once and reused for a later window.
HWND TApplication::Handle()
{
    if (FHandle && IsWindow(FHandle))
        return FHandle;
    static const char* kClass = "TApplication";
    WNDCLASS wc;
    if (!GetClassInfo(HInstance(), kClass, &wc)) {
        WNDCLASS n{};
        n.lpfnWndProc = &DefWindowProc;
        n.hInstance = HInstance();
        n.lpszClassName = kClass;
        n.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&n);
    }
    FHandle = CreateWindowEx(0, kClass, FTitle.c_str(), WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                             0, 0, 0, 0, nullptr, nullptr, HInstance(), nullptr);
    if (!FObjectInstance)
        FObjectInstance = MakeObjectInstance(MakeEvent(this, &TApplication::WndProc));
    if (FHandle)
        SetWindowLongPtr(FHandle, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(FObjectInstance));
    TaskbarCreatedMessage();
    return FHandle;
}

UINT TApplication::TaskbarCreatedMessage()
{
    if (!FTaskbarCreated)
        FTaskbarCreated = RegisterWindowMessage("TaskbarCreated");
    return FTaskbarCreated;
}

void TApplication::SetTitle(const std::string& v)
{
    FTitle = v;
    if (FHandle && IsWindow(FHandle))
        SetWindowText(FHandle, v.c_str());
}

void TApplication::WndProc(TMessage& Message)
{
    try {
        switch (Message.Msg) {
        case WM_TIMER:
            if (Message.WParam == 1) {
                // Timer 1 ends the pause before a hint and timer 2 ends its display. System timers
                // repeat, so each is stopped once it has fired: here directly, and for timer 2
                // through CancelHint.
                StopHintTimer(1);
                POINT p;
                GetCursorPos(&p);
                ActivateHint(TPoint(p.x, p.y));
            } else if (Message.WParam == 2) {
                CancelHint();
            }
            return;
        case WM_SYSCOMMAND:
            switch (Message.WParam & 0xFFF0) {
            case SC_MINIMIZE:
                Minimize();
                return;
            case SC_RESTORE:
                Restore();
                return;
            default:
                break;
            }
            break;
        case WM_CLOSE:
            // The application's window is not closed itself. The request goes to the main form,
            // whose Close may be refused by its handlers and otherwise terminates the program.
            if (FMainForm)
                FMainForm->Close();
            return;
        case WM_ACTIVATEAPP:
            AppActivated(Message.WParam != 0);
            break;
        default:
            break;
        }
        Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam);
    } catch (...) {
        // Exceptions end here, because they must not travel through the system code that called
        // the window procedure.
        HandleException(this);
    }
}

void TApplication::AppActivated(bool Active)
{
    // WM_ACTIVATEAPP reaches every top-level window, and both the forms and the application's
    // window report it. The first report does the work and the others return here, so each event
    // fires once for a change.
    if (Active == FActive)
        return;
    FActive = Active;
    if (Active) {
        // Fonts installed or removed while the program was in the background.
        if (FontSetChanged())
            for (int i = 0; i < Screen->CustomFormCount(); ++i)
                if (TCustomForm* f = Screen->CustomForms(i); f->HandleAllocated())
                    PostMessage(f->Handle(), WM_FONTCHANGE, 0, 0);
        if (OnActivate)
            OnActivate(this);
    } else {
        CancelHint();
        if (OnDeactivate)
            OnDeactivate(this);
    }
}

void TApplication::AddCreatedForm(TCustomForm* Form)
{
    if (!FMainForm) {
        // The first form becomes the main one before its OnCreate runs, so a window made in that
        // handler already gets the main form's styles in CreateParams.
        FMainForm = Form;
        // A new main window begins a new run: the end of the run of a main
        // window that is gone (its closing terminated the application) does
        // not end this one's message loops before they start.
        if (FTerminated) {
            FTerminated = false;
            // A WM_QUIT left in the queue would make ProcessMessage set FTerminated again, so
            // every one is removed as well.
            MSG quit;
            while (PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
            }
        }
    }
    Form->AfterConstruction();
}

void TApplication::Run()
{
    if (FMainForm && FShowMainForm)
        FMainForm->Show();
    while (!FTerminated)
        HandleMessage();
}

void TApplication::Terminate()
{
    // The flag ends the loops at their next test. The quit message also wakes a thread asleep in
    // WaitMessage, and lets loops that look only at messages see the end.
    FTerminated = true;
    PostQuitMessage(0);
}

bool TApplication::IsKeyMsg(MSG& Msg)
{
    if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST)
        return false;
    HWND wnd = GetCapture();
    if (!wnd)
        wnd = Msg.hwnd;
    // Keys of a foreign child window go to the nearest control of ours.
    while (wnd && !FindControl(wnd))
        wnd = GetParent(wnd);
    if (!wnd)
        return false;
    // The key is first offered to the control as a CN_ message. A result other than zero means it
    // was used, as a shortcut or a dialog key, and ProcessMessage then neither translates nor
    // dispatches it.
    return SendMessage(wnd, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0;
}

bool TApplication::IsHintMsg(MSG& Msg)
{
    // Returns false even when the message ends the hint, so the key or click that closed it still
    // reaches its window.
    if (FHintWindow && FHintWindow->Active() && FHintWindow->IsHintMsg(Msg))
        CancelHint();
    return false;
}

// Takes one message and carries it through OnMessage, hints, keys and dispatch. Returns false only
// when the queue was empty, which HandleMessage uses to decide when to idle. Exceptions from
// handlers are reported here, so one failing handler does not end the loop.
bool TApplication::ProcessMessage(MSG& Msg)
{
    if (!PeekMessage(&Msg, nullptr, 0, 0, PM_REMOVE))
        return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    try {
        bool handled = false;
        if (OnMessage)
            OnMessage(Msg, handled);
        if (!handled && !IsHintMsg(Msg) && !IsKeyMsg(Msg)) {
            TranslateMessage(&Msg);
            // Counts how many dispatches are under way; a modal loop started from a handler raises
            // it to 2. It is lowered on the exception path too, since a count that stayed above 0
            // would stop deferred frees for good.
            ++FDispatchDepth;
            try {
                DispatchMessage(&Msg);
            } catch (...) {
                --FDispatchDepth;
                throw;
            }
            --FDispatchDepth;
        }
        if ((Msg.message >= WM_MOUSEFIRST && Msg.message <= WM_MOUSELAST) ||
            (Msg.message >= WM_NCMOUSEMOVE && Msg.message <= WM_NCMBUTTONDBLCLK)) {
            UpdateMouseOverControl();
            HintMouseMessage(MouseOverControl(), Msg);
        }
    } catch (...) {
        HandleException(this);
    }
    // Only the outermost loop frees deferred objects. Deeper down, a handler of such an object may
    // still be on the call stack.
    if (FDispatchDepth == 0)
        RunDeferredFrees();
    return true;
}

void TApplication::ProcessMessages()
{
    MSG m;
    while (ProcessMessage(m)) {
    }
}

void TApplication::HandleMessage()
{
    MSG m;
    if (!ProcessMessage(m)) {
        Idle();
        // Idle may have ended the program, in which case waiting for another message would only
        // delay the exit.
        if (!FTerminated)
            WaitMessage();
    }
}

void TApplication::Idle()
{
    UpdateMouseOverControl();
    if (FDispatchDepth == 0)
        RunDeferredFrees();
    if (OnIdleNotify)
        OnIdleNotify(this);
}

void TApplication::DeferFree(TObject* Obj)
{
    if (!Obj)
        return;
    // An object is listed once however often it is deferred, since a second entry would free it
    // twice.
    if (std::find(FDeferred.begin(), FDeferred.end(), Obj) == FDeferred.end())
        FDeferred.push_back(Obj);
}

void TApplication::RunDeferredFrees()
{
    while (!FDeferred.empty()) {
        TObject* o = FDeferred.front();
        // The entry is removed before the object is freed, and the list is read afresh each time.
        // A destructor may defer further objects, or have FormDestroyed take some out, which would
        // upset an iterator held across the call.
        FDeferred.erase(FDeferred.begin());
        o->Free();
    }
}

void TApplication::Minimize()
{
    if (FMainFormOnTaskBar && FMainForm && FMainForm->HandleAllocated()) {
        ShowWindow(FMainForm->Handle(), SW_MINIMIZE);
    } else {
        // The forms go with the application's window.
        FMinimizedForms.clear();
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f->HandleAllocated() && IsWindowVisible(f->Handle())) {
                // The windows are hidden directly, not through Hide, so the forms keep their
                // Visible value. Their handles are noted in the order of the screen's list, and
                // windows that were hidden already are left out, so Restore does not bring them
                // up.
                FMinimizedForms.push_back(f->Handle());
                ShowWindow(f->Handle(), SW_HIDE);
            }
        }
        ShowWindow(Handle(), SW_MINIMIZE);
    }
    if (OnMinimize)
        OnMinimize(this);
}

void TApplication::Restore()
{
    if (FMainFormOnTaskBar && FMainForm && FMainForm->HandleAllocated()) {
        if (IsIconic(FMainForm->Handle()))
            ShowWindow(FMainForm->Handle(), SW_RESTORE);
    } else {
        if (IsIconic(Handle()))
            ShowWindow(Handle(), SW_RESTORE);
        ShowWindow(Handle(), SW_HIDE);
        std::vector<HWND> forms;
        // Emptying the list first means that a second Restore shows nothing again. The windows
        // then come back in reverse order and without activation, so the one listed first appears
        // last; the main form is activated after that.
        forms.swap(FMinimizedForms);
        for (auto it = forms.rbegin(); it != forms.rend(); ++it)
            if (IsWindow(*it))
                ShowWindow(*it, SW_SHOWNA);
        if (FMainForm && FMainForm->HandleAllocated() && IsWindowVisible(FMainForm->Handle()))
            SetActiveWindow(FMainForm->Handle());
    }
    if (OnRestore)
        OnRestore(this);
}

void TApplication::SetShowHint(bool v)
{
    FShowHint = v;
    if (!v)
        CancelHint();
}

void TApplication::StartHintTimer(int Delay, int Id)
{
    // Uses Handle(), which makes the application's window if need be. Starting an id that is
    // already running replaces its timer, so the pause begins anew. Negative delays count as 0.
    SetTimer(Handle(), static_cast<UINT_PTR>(Id), static_cast<UINT>(std::max(0, Delay)), nullptr);
}

void TApplication::StopHintTimer(int Id)
{
    // Reads FHandle instead of calling Handle(), so that stopping a timer does not create a
    // window.
    if (FHandle && IsWindow(FHandle))
        KillTimer(FHandle, static_cast<UINT_PTR>(Id));
}

namespace {
TControl* HintSource(TControl* c)
{
    // The nearest control that has something to say.
    for (; c; c = c->Parent())
        if (!c->Hint().empty())
            return c->ShowHint() ? c : nullptr;
    return nullptr;
}

// A control of a window that a modal one disabled: it gives no hint, which
// would show over the modal window.
bool InDisabledWindow(TControl* c)
{
    // A control without a window of its own is judged by its parent's window. The root window is
    // tested because a modal form disables the top-level window, not the controls within it.
    TWinControl* w = dynamic_cast<TWinControl*>(c);
    if (!w)
        w = c->Parent();
    if (!w || !w->HandleAllocated())
        return false;
    HWND root = GetAncestor(w->Handle(), GA_ROOT);
    return root && !IsWindowEnabled(root);
}

std::string ShortHint(const std::string& hint)
{
    // A hint can carry a short and a long text divided by a bar: "Save|Saves the file" gives
    // "Save". Without a bar the whole text is the short one.
    size_t bar = hint.find('|');
    return bar == std::string::npos ? hint : hint.substr(0, bar);
}
}  // namespace

// Follows the pointer and decides when a hint starts or ends. A new control starts timer 1, and
// WndProc calls ActivateHint when it fires; a control without a hint cancels everything.
void TApplication::HintMouseMessage(TControl* Control, const MSG& Msg)
{
    if (Msg.message != WM_MOUSEMOVE && Msg.message != WM_NCMOUSEMOVE)
        return;
    TControl* c = FShowHint ? HintSource(Control) : nullptr;
    if (!c || InDisabledWindow(c)) {
        CancelHint();
        return;
    }
    POINT p;
    GetCursorPos(&p);
    if (c != FHintControl) {
        // Read before HideHint clears it. Going straight from one shown hint to the next control
        // uses the short pause, while the first hint waits for the full one.
        bool wasActive = FHintActive;
        HideHint();
        FHintControl = c;
        StartHintTimer(wasActive ? FHintShortPause : FHintPause, 1);
        return;
    }
    // Within the same control a hint may cover only a part, such as one cell. Leaving that
    // rectangle hides it and asks again after the short pause. The right and bottom edges lie
    // outside the rectangle.
    if (FHintActive && (p.x < FHintCursorRect.left || p.x >= FHintCursorRect.right || p.y < FHintCursorRect.top ||
                        p.y >= FHintCursorRect.bottom)) {
        HideHint();
        StartHintTimer(FHintShortPause, 1);
    }
}

// Fills a THintInfo with defaults, lets the control and then OnShowHint change or refuse it, and
// shows the hint window with what is left. Everything below must therefore read from info, not
// from the fields the defaults came from.
void TApplication::ActivateHint(TPoint CursorPos)
{
    TControl* control = FHintControl;
    if (!control)
        return;
    // The pause may end after a modal window opened over the control's.
    if (InDisabledWindow(control)) {
        CancelHint();
        return;
    }
    THintInfo info;
    info.HintControl = control;
    info.HintWindowClass = FHintWindowClass ? FHintWindowClass : &THintWindow::Make;
    info.HintPos = TPoint(CursorPos.x, CursorPos.y + 20);
    info.HintMaxWidth = Screen->Width();
    info.HintColor = FHintColor;
    info.CursorRect = control->ClientRect();
    info.CursorPos = control->ScreenToClient(CursorPos);
    info.HideTimeout = FHintHidePause;
    info.HintStr = ShortHint(control->Hint());
    // The control receives the address of info and may rewrite any of it. A result other than zero
    // refuses the hint, and OnShowHint is then not asked.
    bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
    if (canShow && OnShowHint)
        OnShowHint(info.HintStr, canShow, info);
    if (FHintControl != control)
        return;  // a handler moved the pointer or freed the control
    FHintActive = canShow && !info.HintStr.empty();
    if (!FHintActive) {
        HideHint();
        return;
    }
    // A hint window of another class than asked for is replaced.
    if (FHintWindow && info.HintWindowClass != FHintWindowMadeBy) {
        FHintWindow->Free();
        FHintWindow = nullptr;
    }
    if (!FHintWindow) {
        FHintWindow = info.HintWindowClass(this);
        FHintWindowMadeBy = info.HintWindowClass;
    }
    FHintWindow->SetColor(info.HintColor);
    TRect r = FHintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
    // Only the size of the calculated rectangle is used, moved to HintPos. A size of 80 by 18 at
    // 100, 220 becomes 100, 220, 180, 238.
    r = TRect(info.HintPos.x, info.HintPos.y, info.HintPos.x + r.right - r.left, info.HintPos.y + r.bottom - r.top);
    FHintWindow->ActivateHintData(r, info.HintStr, info.HintData);
    // CursorRect is in client coordinates, but HintMouseMessage compares it with the pointer's
    // place on the screen, so it is converted once here.
    TPoint tl = control->ClientToScreen(TPoint(info.CursorRect.left, info.CursorRect.top));
    FHintCursorRect = TRect(tl.x, tl.y, tl.x + info.CursorRect.right - info.CursorRect.left,
                            tl.y + info.CursorRect.bottom - info.CursorRect.top);
    if (info.HideTimeout > 0)
        StartHintTimer(info.HideTimeout, 2);
    if (info.ReshowTimeout > 0)
        StartHintTimer(info.ReshowTimeout, 1);
}

// Takes the hint off the screen but keeps FHintControl, so the same control can show another after
// a pause. CancelHint also stops the pause and forgets the control.
void TApplication::HideHint()
{
    StopHintTimer(2);
    if (FHintWindow && FHintWindow->Active())
        FHintWindow->ReleaseHandle();
    FHintActive = false;
}

void TApplication::CancelHint()
{
    StopHintTimer(1);
    HideHint();
    FHintControl = nullptr;
}

bool TApplication::IsShortCut(TMessage& Message)
{
    bool handled = false;
    if (OnShortCut)
        OnShortCut(Message, handled);
    return handled;
}

void TApplication::ShowException(Exception* E)
{
    if (OnException) {
        OnException(this, E);
        return;
    }
    std::fprintf(stderr, "%s\n", E ? E->Message().c_str() : "Unknown exception");
}

// Must be called from within a catch block: the bare throw raises the current exception again to
// find its type, and without one the program would end. Foreign exceptions are wrapped in an
// Exception that lives only during the call, so OnException must not keep the pointer.
void TApplication::HandleException(TObject*)
{
    try {
        throw;
    } catch (Exception& e) {
        ShowException(&e);
    } catch (const std::exception& e) {
        Exception wrapped(e.what());
        ShowException(&wrapped);
    } catch (...) {
        Exception unknown("Unknown error");
        ShowException(&unknown);
    }
}

void TApplication::ControlDestroyed(TControl* Control)
{
    // Both pointers are bare, so they are cleared when their control goes. Otherwise the next
    // timer or mouse message would use a destroyed control.
    if (FHintControl == Control)
        CancelHint();
    if (FHintWindow == Control)
        FHintWindow = nullptr;
}

void TApplication::FormDestroyed(TCustomForm* Form)
{
    if (FMainForm == Form)
        FMainForm = nullptr;
    FDeferred.erase(std::remove(FDeferred.begin(), FDeferred.end(), static_cast<TObject*>(Form)), FDeferred.end());
}

// ---- TScreen ----------------------------------------------------------------------------

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner)
{
    FHintFont.SetName("Tahoma");
    FMenuFont.SetName("Tahoma");
}

TScreen::~TScreen() = default;

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form)
{
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    // The setters are used so that the change events fire. By then the form has left the list, and
    // a handler that walks the forms no longer finds it.
    if (FActiveCustomForm == Form)
        SetActiveCustomForm(nullptr);
    if (FActiveControl && GetParentForm(FActiveControl) == Form)
        SetActiveControl(nullptr);
}

void TScreen::SortForms()
{
    // Front to back by the windows' z-order; forms without a window keep
    // their creation order after the others.
    std::vector<HWND> order;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(h);
    // The rank is the window's place from the front. With 5 top-level windows, a form without a
    // window, or one that is not among them, gets rank 5 and comes last; the stable sort leaves
    // such forms in their former order.
    auto rank = [&](TCustomForm* f) -> size_t {
        if (!f->HandleAllocated())
            return order.size();
        auto it = std::find(order.begin(), order.end(), f->Handle());
        return it == order.end() ? order.size() : static_cast<size_t>(it - order.begin());
    };
    std::stable_sort(FForms.begin(), FForms.end(), [&](TCustomForm* a, TCustomForm* b) { return rank(a) < rank(b); });
}

int TScreen::CustomFormCount()
{
    SortForms();
    return static_cast<int>(FForms.size());
}

// Sorts again on every call, so index 0 is the front form and an index is good only until the
// z-order or the list changes. An index out of range raises EListError.
TCustomForm* TScreen::CustomForms(int Index)
{
    SortForms();
    if (Index < 0 || Index >= static_cast<int>(FForms.size()))
        throw EListError("Form index out of bounds (" + std::to_string(Index) + ")");
    return FForms[static_cast<size_t>(Index)];
}

int TScreen::FormCount()
{
    SortForms();
    return static_cast<int>(std::count_if(FForms.begin(), FForms.end(), [](TCustomForm* f) { return Is<TForm>(f); }));
}

// The index counts TForm objects only and passes over other custom forms. With a TForm, a plain
// custom form and a TForm from front to back, index 1 is the third entry.
TForm* TScreen::Forms(int Index)
{
    SortForms();
    int n = 0;
    for (TCustomForm* f : FForms)
        if (auto* form = dynamic_cast<TForm*>(f)) {
            if (n == Index)
                return form;
            ++n;
        }
    throw EListError("Form index out of bounds (" + std::to_string(Index) + ")");
}

TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveCustomForm); }

void TScreen::SetActiveCustomForm(TCustomForm* Form)
{
    if (Form == FActiveCustomForm)
        return;
    // Stored before the event, so that the handler reads the new form. Setting the same form again
    // fires nothing.
    FActiveCustomForm = Form;
    if (OnActiveFormChange)
        OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* Control)
{
    if (Control == FActiveControl)
        return;
    FActiveControl = Control;
    if (OnActiveControlChange)
        OnActiveControlChange(this);
}

void TScreen::ControlDestroyed(TControl* Control)
{
    // Clears the field without firing OnActiveControlChange, unlike SetActiveControl, so no
    // handler runs while the control is being destroyed.
    if (FActiveControl == Control)
        FActiveControl = nullptr;
}

namespace {
const char* StandardCursorName(int index)
{
    switch (index) {
    case crArrow: case crDefault: return IDC_ARROW;
    case crCross: return IDC_CROSS;
    case crIBeam: return IDC_IBEAM;
    case crSizeNESW: return IDC_SIZENESW;
    case crSizeNS: case crVSplit: return IDC_SIZENS;
    case crSizeNWSE: return IDC_SIZENWSE;
    case crSizeWE: case crHSplit: return IDC_SIZEWE;
    case crUpArrow: return IDC_UPARROW;
    case crHourGlass: case crSQLWait: return IDC_WAIT;
    case crNo: case crNoDrop: return IDC_NO;
    case crAppStart: return IDC_APPSTARTING;
    case crHelp: return IDC_HELP;
    case crHandPoint: return IDC_HAND;
    case crSizeAll: return IDC_SIZEALL;
    case crDrag: case crMultiDrag: return IDC_ARROW;
    default: return nullptr;
    }
}
}  // namespace

HCURSOR TScreen::Cursors(int Index) const
{
    // A registered cursor comes first, so it can also replace a standard one. Then crNone gives no
    // pointer, and an index nobody knows falls back to the arrow.
    for (const auto& [i, h] : FCursorList)
        if (i == Index)
            return h;
    if (Index == crNone)
        return nullptr;
    const char* name = StandardCursorName(Index);
    return LoadCursor(nullptr, name ? name : IDC_ARROW);
}

void TScreen::SetCursors(int Index, HCURSOR Handle)
{
    for (auto it = FCursorList.begin(); it != FCursorList.end(); ++it)
        if (it->first == Index) {
            // The list owns the cursors it holds under indexes of its own, so a replaced one is
            // destroyed unless the same handle is set again. Under a standard index the old handle
            // is left alone. Passing a null handle just removes the entry.
            if (it->second && it->second != Handle && !StandardCursorName(Index))
                DestroyCursor(it->second);
            FCursorList.erase(it);
            break;
        }
    if (Handle)
        FCursorList.emplace_back(Index, Handle);
}

void TScreen::SetCursor(TCursor v)
{
    if (v == FCursor)
        return;
    FCursor = v;
    ::SetCursor(Cursors(v));
}

TStrings* TScreen::Fonts()
{
    if (FFonts)
        return FFonts.get();
    FFonts = std::make_unique<TStringList>();
    // A family is reported once for each of its faces, so the set keeps one of each and sorts them
    // too. The names are copied because fontconfig's strings belong to the font set, which is
    // released before the list is filled.
    std::set<std::string> names;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* fs = FcFontList(nullptr, pat, os)) {
        for (int i = 0; i < fs->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.insert(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(fs);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    for (const std::string& n : names)
        FFonts->Add(n);
    return FFonts.get();
}

namespace {
BOOL CollectMonitor(HMONITOR monitor, HDC, RECT*, LPARAM data)
{
    reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
    return 1;
}
}  // namespace

// Builds the list anew on each call, so it follows monitors being added or removed. Every TMonitor
// pointer handed out before dies with the old list, and because Monitors and MonitorFromWindow
// call this as well, a pointer may be used only until the next such call.
int TScreen::MonitorCount()
{
    std::vector<HMONITOR> handles;
    EnumDisplayMonitors(nullptr, nullptr, &CollectMonitor, reinterpret_cast<LPARAM>(&handles));
    FMonitors.clear();
    for (size_t i = 0; i < handles.size(); ++i) {
        auto m = std::make_unique<TMonitor>();
        m->Handle = handles[i];
        m->MonitorNum = static_cast<int>(i);
        MONITORINFO info;
        if (GetMonitorInfo(handles[i], &info)) {
            m->BoundsRect = info.rcMonitor;
            m->WorkareaRect = info.rcWork;
            m->Primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
        }
        FMonitors.push_back(std::move(m));
    }
    return static_cast<int>(FMonitors.size());
}

TMonitor* TScreen::Monitors(int Index)
{
    int n = MonitorCount();
    if (Index < 0 || Index >= n)
        throw EListError("Monitor index out of bounds (" + std::to_string(Index) + ")");
    return FMonitors[static_cast<size_t>(Index)].get();
}

TMonitor* TScreen::MonitorFromWindow(HWND Wnd)
{
    // Asks for the nearest monitor, so a window that lies off every screen still gets one. If the
    // handle is not in the fresh list the first monitor is returned, and null only when there is
    // none.
    HMONITOR h = ::MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST);
    int n = MonitorCount();
    for (int i = 0; i < n; ++i)
        if (FMonitors[static_cast<size_t>(i)]->Handle == h)
            return FMonitors[static_cast<size_t>(i)].get();
    return n > 0 ? FMonitors[0].get() : nullptr;
}

TRect TScreen::WorkAreaRect() const { return ::WorkAreaRect(); }

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }

int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

// ---- Stored descriptions -------------------------------------------------------------

void TApplication::ReadCreatedForm(TCustomForm* Form, std::string_view Description)
{
    try {
        if (Description.empty())
            ReadFormDescription(Form);
        else
            ReadComponentText(Form, Description);
    } catch (...) {
        // A form that could not be read completely is freed before the error goes on, so a caller
        // that catches it must not use the pointer.
        Form->Free();
        throw;
    }
}

void TCustomForm::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    // Reports components that have no parent, such as menus and timers; the inherited method adds
    // the controls. A control that the form both owns and contains is skipped here, or it would be
    // listed twice.
    for (int i = 0; i < ComponentCount(); ++i)
        if (!Components(i)->HasParent())
            Proc(Components(i));
    TScrollingWinControl::GetChildren(Proc, Root);
}

void TCustomForm::SetClientWidth(int v)
{
    if (FHandle) {
        TControl::SetClientWidth(v);
        return;
    }
    // Without a window there is no client area to measure, so the outer width is worked out from
    // the styles the window would get. With a frame of 8 on each side, a client width of 300 gives
    // a rectangle from -8 to 308 and a width of 316.
    TCreateParams params;
    CreateParams(params);
    RECT r{0, 0, v, 0};
    AdjustWindowRectEx(&r, params.Style, 0, params.ExStyle);
    SetWidth(r.right - r.left);
}

void TCustomForm::SetClientHeight(int v)
{
    if (FHandle) {
        TControl::SetClientHeight(v);
        return;
    }
    TCreateParams params;
    CreateParams(params);
    // Works like the width, with the caption included: 31 above and 8 below a client height of 200
    // make an outer height of 239.
    RECT r{0, 0, 0, v};
    AdjustWindowRectEx(&r, params.Style, 0, params.ExStyle);
    SetHeight(r.bottom - r.top);
}

void TScrollingWinControl::DeclarePublished(TPublisher<TScrollingWinControl>& P)
{
    P.Property("AutoScroll", &TScrollingWinControl::AutoScroll, &TScrollingWinControl::SetAutoScroll, true);
}

void TScrollBox::DeclarePublished(TPublisher<TScrollBox>& P)
{
    P.Property("BorderStyle", &TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle, bsSingle);
}

void TCustomForm::DeclarePublished(TPublisher<TCustomForm>& P)
{
    P.Property("ActiveControl", &TCustomForm::ActiveControl, &TCustomForm::SetActiveControl);
    // Declared again because a form's default differs from that of TScrollingWinControl, where it
    // is true. The constructor calls SetAutoScroll(false) to match.
    P.Property("AutoScroll", &TCustomForm::AutoScroll, &TCustomForm::SetAutoScroll, false);
    P.Property("BorderIcons", &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons,
               TBorderIcons{biSystemMenu, biMinimize, biMaximize});
    P.Property("BorderStyle", &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle, bsSizeable);
    P.Property("BorderWidth", &TCustomForm::BorderWidth, &TCustomForm::SetBorderWidth, 0);
    P.Property("Caption", &TCustomForm::Caption, &TCustomForm::SetCaption, "");
    // Read only: the outer size is what is written.
    P.Property("ClientHeight", &TCustomForm::ClientHeight, &TCustomForm::SetClientHeight).NotStored();
    P.Property("ClientWidth", &TCustomForm::ClientWidth, &TCustomForm::SetClientWidth).NotStored();
    P.Property("Color", &TCustomForm::Color, &TCustomForm::SetColor, clBtnFace).WithIdents(&ColorIdents());
    P.Property("FormStyle", &TCustomForm::FormStyle, &TCustomForm::SetFormStyle, fsNormal);
    P.Property("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview, false);
    P.Property("Menu", &TCustomForm::Menu, &TCustomForm::SetMenu);
    P.Property("ParentColor", &TCustomForm::ParentColor, &TCustomForm::SetParentColor, false);
    P.Property("ParentFont", &TCustomForm::ParentFont, &TCustomForm::SetParentFont, false);
    P.Property("ParentShowHint", &TCustomForm::ParentShowHint, &TCustomForm::SetParentShowHint, false);
    P.Property("Position", &TCustomForm::Position, &TCustomForm::SetPosition, poDesigned);
    // While a description is being read, SetVisible only notes this value, so the place of Visible
    // among the properties does not matter: the form appears in AfterConstruction, when the rest
    // has been read.
    P.Property("Visible", &TCustomForm::Visible, &TCustomForm::SetVisible, false);
    P.Property("WindowMenu", &TCustomForm::WindowMenu, &TCustomForm::SetWindowMenu);
    P.Property("WindowState", &TCustomForm::WindowState, &TCustomForm::SetWindowState, wsNormal);
    P.Property("OnActivate", &TCustomForm::OnActivate);
    P.Property("OnClose", &TCustomForm::OnClose);
    P.Property("OnCloseQuery", &TCustomForm::OnCloseQuery);
    P.Property("OnCreate", &TCustomForm::OnCreate);
    P.Property("OnDeactivate", &TCustomForm::OnDeactivate);
    P.Property("OnDestroy", &TCustomForm::OnDestroy);
    P.Property("OnHide", &TCustomForm::OnHide);
    P.Property("OnPaint", &TCustomForm::OnPaint);
    P.Property("OnShortCut", &TCustomForm::OnShortCut).StoredIf(&TCustomForm::IsShortCutStored);
    P.Property("OnShow", &TCustomForm::OnShow);
}
