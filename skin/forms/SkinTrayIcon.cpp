/*
 * Puts an icon in the notification area, turns the shell's callbacks into component events, clicks
 * and popup menus, and hides or brings back the main form. A window of its own receives the
 * callbacks, while two window hooks follow the application window and the owner control. Changes
 * of picture, hint or balloon meet in one shared notify structure, which is refreshed before each
 * call to the shell. One timer separates single from double clicks and another steps through an
 * image list. Event handlers may free the component while it is still working, so code that goes
 * on after them must first ask a life watch or the hook.
 */
#include "skin/forms/SkinTrayIcon.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentLinks.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/Window.h"
#include "platform/user/WindowClass.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

// The shell knows an icon by its window and id together. Each component allocates its own window,
// so one id serves them all.
constexpr UINT kIconId = 1;
// The flags between balloon calls. NIF_INFO is added just for the call that shows or clears a
// balloon.
constexpr UINT kDefaultFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

// Reads the modifier keys directly, since the tray callback does not carry them. The high bit of
// GetAsyncKeyState means the key is down now.
TShiftState TrayShiftState()
{
    TShiftState s;
    if (GetAsyncKeyState(VK_SHIFT) & 0x8000)
        s.Include(ssShift);
    if (GetAsyncKeyState(VK_CONTROL) & 0x8000)
        s.Include(ssCtrl);
    if (GetAsyncKeyState(VK_MENU) & 0x8000)
        s.Include(ssAlt);
    return s;
}

// The application's hidden window stays hidden here while the program
// runs; "restoring" it only takes it out of its minimised state.
void RestoreAppWindow(HWND app)
{
    if (app && IsIconic(app)) {
        // SW_RESTORE also makes the window visible, so the hide has to come second.
        ShowWindow(app, SW_RESTORE);
        ShowWindow(app, SW_HIDE);
    }
}

} // namespace

// The window must exist before its handle goes into the notify structure, because the shell sends
// the callbacks there. Hooks are installed at run time only, so a form designer's own windows are
// left alone.
TspTrayIcon::TspTrayIcon(TComponent* AOwner) : TComponent(AOwner), FIcon(std::make_unique<TIcon>())
{
    if (Application)
        Application->TaskbarCreatedMessage();
    FIconData.uID = kIconId;
    FIconData.uFlags = kDefaultFlags;
    FIconData.uCallbackMessage = WM_TRAYICONNOTIFY;
    FHandle = AllocateHWnd(MakeEvent(this, &TspTrayIcon::TrayWndProc));
    FIconData.hWnd = FHandle;
    FWindowHandle = reinterpret_cast<HWND>(GetWindowLongPtr(FHandle, GWL_HWNDPARENT));
    // Neither timer has an owner, so the destructor must delete both.
    FAnimateTimer = new TTimer(nullptr);
    FAnimateTimer->SetEnabled(false);
    FAnimateTimer->SetInterval(FAnimateInterval);
    FAnimateTimer->SetOnTimer(MakeEvent(this, &TspTrayIcon::AnimateTimerTick));
    FClickTimer = new TTimer(nullptr);
    FClickTimer->SetEnabled(false);
    // With the system's double-click time as interval, a tick means that no second press can still
    // turn the click into a double click.
    FClickTimer->SetInterval(GetDoubleClickTime());
    FClickTimer->SetOnTimer(MakeEvent(this, &TspTrayIcon::ClickTimerTick));
    if (!Designing()) {
        // The application's icon stands in only while no picture has been set and
        // UsesApplicationIcon allows it.
        if (FIcon->Empty() && UsesApplicationIcon() && Application && !Application->Icon()->Empty())
            FIcon->Assign(Application->Icon());
        HookApplication();
        if (OwnerControl())
            HookOwner();
    }
}

// The icon is taken out of the tray while the window still exists, because the shell finds it by
// that handle. The window therefore goes last.
TspTrayIcon::~TspTrayIcon()
{
    FPopupMenu = nullptr;
    FIconList = nullptr;
    HideIcon();
    // At design time HideIcon does not reach the shell by itself. Going through SetDesignPreview
    // raises SettingPreview, which lets the deletion pass.
    if (FDesignPreview)
        SetDesignPreview(false);
    delete FAnimateTimer;
    delete FClickTimer;
    if (!Designing()) {
        UnhookApplication();
        UnhookOwner();
    }
    DeallocateHWnd(FHandle);
}

bool TspTrayIcon::Designing() const { return ComponentState().Contains(csDesigning); }

// Null when the owner is not a windowed control. Hiding, restoring and starting minimised then do
// nothing.
TWinControl* TspTrayIcon::OwnerControl() const { return dynamic_cast<TWinControl*>(Owner()); }

// ---- Hooks ----------------------------------------------------------------

void TspTrayIcon::HookApplication()
{
    if (!Application)
        return;
    // The handle is kept because both hook procedures use it later to hide or restore the
    // application window.
    FAppWnd = Application->Handle();
    if (FAppWnd)
        NewAppProc.Install(FAppWnd);
}

// Each hook leaves its chain wherever it stands: the tray icons and form
// skinners hooked over it call on the procedure beneath it from then on.
void TspTrayIcon::UnhookApplication() { NewAppProc.Remove(); }

void TspTrayIcon::HookOwner() { NewWndProc.Install(OwnerControl()); }

void TspTrayIcon::UnhookOwner() { NewWndProc.Remove(); }

void TspTrayIcon::AppWndProc(TMessage& Message)
{
    if (Message.Msg == WM_SIZE && Message.WParam == SIZE_MINIMIZED && MinimizeToTray) {
        DoMinimizeToTray();
    } else if (Message.Msg == WM_WINDOWPOSCHANGED && SettingMDIForm) {
        // A one-time step: the flag stays set until a position change arrives with a main form
        // present, and is cleared then whatever the form's style.
        if (Application && Application->MainForm()) {
            if (Application->MainForm()->FormStyle() == fsMDIForm && MinimizedOnStart)
                ShowWindow(FAppWnd, SW_HIDE);
            SettingMDIForm = false;
        }
    } else if (Application && Message.Msg == Application->TaskbarCreatedMessage() && FIconVisible) {
        // The shell broadcasts this message when the taskbar is created anew, for example after
        // Explorer restarts, and earlier icons are gone. Icons that were hidden stay out.
        ShowIcon();
    }
    // Hiding the main form runs the user's handlers, which may free this
    // icon: the chain then passes the message on without it.
    if (TWindowProcHook::Went())
        return;
    (void)NewAppProc.CallNext(Message);
}

void TspTrayIcon::OwnerWndProc(TMessage& Message)
{
    auto* owner = dynamic_cast<TWinControl*>(NewWndProc.Control());
    if (Message.Msg == WM_ACTIVATE && (LOWORD(Message.WParam) == WA_ACTIVE || LOWORD(Message.WParam) == WA_CLICKACTIVE) &&
        Screen && Screen->ActiveControl()) {
        TWinControl* active = Screen->ActiveControl();
        // LParam of WM_ACTIVATE is the window losing activation. It is compared with the active
        // control's parent, or with the control itself when there is no parent handle, and the
        // focus is left alone if they match.
        const HWND parent = active->Parent() && active->Parent()->HandleAllocated() ? active->Parent()->Handle()
                                                                                      : active->Handle();
        if (reinterpret_cast<HWND>(Message.LParam) != parent && active->HandleAllocated())
            SetFocus(active->Handle());
    } else if (Message.Msg == WM_SHOWWINDOW && Message.WParam == 1 && Message.LParam == 0) {
        // WParam 1 with LParam 0 means the owner is being shown by a direct call, not because its
        // parent changed state. The application window is then taken out of its minimised state
        // too.
        RestoreAppWindow(FAppWnd);
        if (TWindowProcHook::Went())
            return;
        if (owner && owner->HandleAllocated())
            SetForegroundWindow(owner->Handle());
    }
    // The focus and the foreground run the user's handlers, which may free
    // this icon: the chain then passes the message on without it.
    if (TWindowProcHook::Went())
        return;
    (void)NewWndProc.CallNext(Message);
}

// ---- The icon ---------------------------------------------------------------

bool TspTrayIcon::PrepareIconData()
{
    // The common gate for calls to the shell: at design time nothing is sent unless a preview is
    // on or just being switched.
    if (Designing() && !FDesignPreview && !SettingPreview)
        return false;
    FIconData.Image = &FIcon->Image();
    // The tip is blanked when there is no hint to show, because NIF_TIP is among the default flags
    // and the old text would otherwise be sent again.
    if (!FHint.empty() && FShowHint)
        CopyNotifyText(FIconData.szTip, std::size(FIconData.szTip), FHint);
    else
        std::fill(std::begin(FIconData.szTip), std::end(FIconData.szTip), u'\0');
    return true;
}

bool TspTrayIcon::ShowIcon()
{
    // The flag records the wish, not the result. It is set even if the shell refuses the icon, so
    // a later taskbar message can try again. A preview leaves it alone, which keeps the published
    // value intact.
    if (!SettingPreview)
        FIconVisible = true;
    if (Designing() && !SettingPreview)
        return false;
    if (!PrepareIconData())
        return false;
    // Shown already (always in the tray): bring it up to date instead.
    const DWORD op = FindTrayIcon(FHandle, kIconId) ? NIM_MODIFY : NIM_ADD;
    return Shell_NotifyIconW(op, &FIconData) != FALSE_;
}

bool TspTrayIcon::HideIcon()
{
    // As in ShowIcon, a preview being switched off must not change the stored visibility.
    if (!SettingPreview)
        FIconVisible = false;
    if (Designing() && !SettingPreview)
        return false;
    return PrepareIconData() && Shell_NotifyIconW(NIM_DELETE, &FIconData) != FALSE_;
}

// For an icon that is not in the tray the shell call fails and this returns false, so setters can
// call it without testing visibility.
bool TspTrayIcon::ModifyIcon() { return PrepareIconData() && Shell_NotifyIconW(NIM_MODIFY, &FIconData) != FALSE_; }

void TspTrayIcon::SetIcon(TIcon* Value)
{
    FIcon->Assign(Value);
    ModifyIcon();
}

void TspTrayIcon::SetIconVisible(bool Value)
{
    if (Value)
        ShowIcon();
    else
        HideIcon();
}

void TspTrayIcon::SetHint(const std::string& Value)
{
    FHint = Value;
    ModifyIcon();
}

void TspTrayIcon::SetShowHint(bool Value)
{
    FShowHint = Value;
    ModifyIcon();
}

void TspTrayIcon::SetPopupMenu(TspSkinPopupMenu* Value)
{
    SetComponentReference(this, FPopupMenu, Value);
}

void TspTrayIcon::SetIconList(TCustomImageList* Value)
{
    SetComponentReference(this, FIconList, Value);
    // A new list starts at its first picture. Clearing the list sets the index to 0 and keeps the
    // current picture.
    SetIconIndex(0);
}

void TspTrayIcon::SetIconIndex(int Value)
{
    if (FIconList) {
        const int count = FIconList->Count();
        if (count == 0) {
            FIconIndex = -1;
            FIcon->Assign(nullptr);
        } else {
            // Out-of-range values are pulled to the nearest end: with 4 pictures, 9 becomes 3 and
            // -2 becomes 0. An empty list has no valid index, hence -1 and an empty icon above.
            FIconIndex = std::clamp(Value, 0, count - 1);
            FIconList->GetIcon(FIconIndex, FIcon.get());
        }
    } else {
        FIconIndex = 0;
    }
    ModifyIcon();
}

void TspTrayIcon::SetCycleIcons(bool Value)
{
    FCycleIcons = Value;
    // Cycling begins at the first picture; switching it off leaves the current one in place.
    if (Value)
        SetIconIndex(0);
    FAnimateTimer->SetEnabled(Value);
}

void TspTrayIcon::SetAnimateTimerInterval(unsigned Value)
{
    FAnimateInterval = Value;
    FAnimateTimer->SetInterval(Value);
}

void TspTrayIcon::SetDesignPreview(bool Value)
{
    // At run time the value is merely stored. In the designer SettingPreview is raised around the
    // call so that ShowIcon and HideIcon reach the shell without touching FIconVisible.
    if (!Designing()) {
        FDesignPreview = Value;
        return;
    }
    SettingPreview = true;
    FDesignPreview = Value;
    if (Value)
        ShowIcon();
    else
        HideIcon();
    SettingPreview = false;
}

void TspTrayIcon::Loaded()
{
    TComponent::Loaded();
    if (OwnerControl() && MinimizedOnStart && !Designing()) {
        // Starting minimised forces the icon and tray minimising on, whatever was loaded, since
        // the icon is the way back to a main form that is not shown.
        FIconVisible = true;
        MinimizeToTray = true;
        if (Application) {
            Application->SetShowMainForm(false);
            ShowWindow(Application->Handle(), SW_HIDE);
        }
    }
    ModifyIcon();
    SetIconVisible(FIconVisible);
}

void TspTrayIcon::Notification(TComponent* AComponent, TOperation Operation)
{
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // Either component may be freed before this one. The pointers must be cleared here, as later
    // code tests them for null before use.
    if (AComponent == FPopupMenu)
        FPopupMenu = nullptr;
    if (AComponent == FIconList)
        FIconList = nullptr;
}

// ---- Mouse ------------------------------------------------------------------

void TspTrayIcon::TrayWndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_TRAYICONNOTIFY: {
        // While disabled, callbacks are dropped altogether, balloon clicks included.
        if (!Enabled)
            break;
        // The position is read from the cursor, so handlers get screen coordinates.
        POINT p{};
        GetCursorPos(&p);
        TShiftState shift = TrayShiftState();
        // The pointer's handlers may free the icon: what follows them reads
        // nothing of it then.
        const TLifeWatch watch(this);
        switch (static_cast<UINT>(Message.LParam)) {
        case WM_MOUSEMOVE: MouseMove(shift, p.x, p.y); break;
        case WM_LBUTTONDOWN:
            // Switching off and on restarts the count, so the double-click time runs from this
            // press.
            FClickTimer->SetEnabled(false);
            FClickTimer->SetEnabled(true);
            shift.Include(ssLeft);
            MouseDown(TMouseButton::Left, shift, p.x, p.y);
            if (watch.Gone())
                return;
            FClickStart = true;
            if (PopupByLeftButton)
                PopupAtCursor();
            break;
        case WM_LBUTTONUP:
            // With a double-click time of 500 ms, a release after 100 ms only marks the click as
            // ready and the timer raises it at 500. After 700 ms the timer has already run out, so
            // the click is raised here.
            if (FClickStart) {
                FClickReady = true;
                if (!FClickTimer->Enabled()) {  // held past the double-click time
                    FClickStart = FClickReady = false;
                    Click();
                    if (watch.Gone())
                        return;
                }
            }
            // Cleared so that the second release of a double click, which follows no new
            // WM_LBUTTONDOWN, does not count as another click.
            FClickStart = false;
            shift.Include(ssLeft);
            MouseUp(TMouseButton::Left, shift, p.x, p.y);
            break;
        case WM_LBUTTONDBLCLK:
            // Both flags are set before the handler runs. If it opens a dialog, the click timer
            // may tick inside it and must not raise a single click as well.
            FClickReady = false;
            IsDblClick = true;
            DblClick();
            if (watch.Gone())
                return;
            ClickDefaultItem();
            break;
        case WM_RBUTTONDOWN:
            shift.Include(ssRight);
            MouseDown(TMouseButton::Right, shift, p.x, p.y);
            if (watch.Gone())
                return;
            PopupAtCursor();
            break;
        case WM_RBUTTONUP:
            shift.Include(ssRight);
            MouseUp(TMouseButton::Right, shift, p.x, p.y);
            break;
        case WM_MBUTTONDOWN:
            shift.Include(ssMiddle);
            MouseDown(TMouseButton::Middle, shift, p.x, p.y);
            break;
        case WM_MBUTTONUP:
            shift.Include(ssMiddle);
            MouseUp(TMouseButton::Middle, shift, p.x, p.y);
            break;
        case NIN_BALLOONUSERCLICK:
            RaiseEvent(this, OnBalloonHintClick, this);
            break;
        default: break;
        }
        break;
    }
    case WM_DESTROY:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_QUIT:
    case WM_USERCHANGED:
    // These messages are answered without DefWindowProc. WM_CLOSE therefore does not destroy the
    // window, and the 1 given to WM_QUERYENDSESSION lets the session end.
    case WM_NCDESTROY: Message.Result = 1; break;
    default: Message.Result = DefWindowProc(FHandle, Message.Msg, Message.WParam, Message.LParam); break;
    }
}

void TspTrayIcon::ClickTimerTick(TObject*)
{
    // Makes the repeating timer fire once per press. The button release also reads its enabled
    // state to learn whether the double-click time has passed.
    FClickTimer->SetEnabled(false);
    if (!IsDblClick && FClickReady) {
        FClickReady = false;
        IsDblClick = false;
        Click();  // the last of the tick: its handler may free the icon
        return;
    }
    IsDblClick = false;
}

void TspTrayIcon::ClickDefaultItem()
{
    // With PopupByLeftButton the first press has already opened the menu, so a double click does
    // not choose from it too.
    if (!FPopupMenu || !FPopupMenu->AutoPopup() || PopupByLeftButton)
        return;
    TMenuItem* items = FPopupMenu->Items();
    TMenuItem* found = nullptr;
    // Runs backwards without stopping, so the first default item in menu order wins: with defaults
    // at 1 and 3, item 1 is clicked. Submenus are not searched.
    for (int i = items->Count() - 1; i >= 0; --i)
        if (items->Items(i)->Default())
            found = items->Items(i);
    if (found)
        found->Click();
}

void TspTrayIcon::PopupAtCursor()
{
    POINT p{};
    // The position is taken before messages are pumped, so the menu opens where the mouse was
    // clicked even if it has moved since.
    if (!FPopupMenu || !FPopupMenu->AutoPopup() || !GetCursorPos(&p))
        return;
    if (Application) {
        // A message let through here may free the icon (a pending click's
        // OnClick) or its menu.
        const TLifeWatch watch(this);
        Application->ProcessMessages();
        if (watch.Gone())
            return;
    }
    if (!FPopupMenu)
        return;  // freed meanwhile
    // Windows closes a popup menu on a click elsewhere only if its program owns the foreground, so
    // this must come before Popup.
    SetForegroundWindow(FHandle);
    TWinControl* owner = OwnerControl();
    if (owner && owner->HandleAllocated())
        SetForegroundWindow(owner->Handle());
    // Lets the menu's handlers find out which icon opened it.
    FPopupMenu->SetPopupComponent(this);
    FPopupMenu->Popup(p.x, p.y);
    // The empty message is the usual companion of a tray menu: it forces a task switch so that the
    // next menu does not vanish as soon as it appears.
    if (owner && owner->HandleAllocated())
        PostMessage(owner->Handle(), WM_NULL, 0, 0);
}

void TspTrayIcon::AnimateTimerTick(TObject*)
{
    if (!FIconList || FIconList->Count() == 0)
        return;
    const int count = FIconList->Count();
    // The list may have shrunk since the last tick, or the index may be -1 from an empty one.
    const int index = std::clamp(FIconIndex, 0, count - 1);
    FIconList->GetIcon(index, FIcon.get());
    // Wraps at the end: with 3 pictures, index 2 is followed by 0. OnCycle receives this coming
    // index, before it is applied.
    const int next = index >= count - 1 ? 0 : index + 1;
    const TLifeWatch watch(this);
    Cycle(next);
    if (watch.Gone())
        return;
    ModifyIcon();
    SetIconIndex(next);
}

void TspTrayIcon::Click()
{
    RaiseEvent(this, OnClick, this);
}

void TspTrayIcon::DblClick()
{
    RaiseEvent(this, OnDblClick, this);
}

void TspTrayIcon::Cycle(int NextIndex)
{
    RaiseEvent(this, OnCycle, this, NextIndex);
}

void TspTrayIcon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    RaiseEvent(this, OnMouseDown, this, Button, Shift, X, Y);
}

void TspTrayIcon::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    RaiseEvent(this, OnMouseUp, this, Button, Shift, X, Y);
}

void TspTrayIcon::MouseMove(TShiftState Shift, int X, int Y)
{
    RaiseEvent(this, OnMouseMove, this, Shift, X, Y);
}

// ---- Main form --------------------------------------------------------------

void TspTrayIcon::DoMinimizeToTray()
{
    // Out of sight only when the icon is there to bring it back; without a
    // tray the application stays minimised the ordinary way.
    if (ShowIcon())
        HideMainForm();
}

void TspTrayIcon::HideMainForm()
{
    if (!OwnerControl() || !Application || !Application->MainForm())
        return;
    // Hiding the form runs handlers that may free this icon, so what follows uses the global
    // Application and no member.
    Application->MainForm()->SetVisible(false);
    ShowWindow(Application->Handle(), SW_HIDE);
}

void TspTrayIcon::ShowMainForm()
{
    if (!OwnerControl() || !Application || !Application->MainForm())
        return;
    TCustomForm* main = Application->MainForm();
    main->SetTag(kTrayRestoreTag);
    // The application window leaves its minimised state before the form is shown, and a form that
    // was itself minimised is set to normal afterwards.
    RestoreAppWindow(Application->Handle());
    main->SetVisible(true);
    if (main->WindowState() == wsMinimized)
        main->SetWindowState(wsNormal);
    // Posted rather than sent, so the form handles it after the calls that show it have returned.
    PostMessage(main->Handle(), WM_RESTOREFROMTRAY, 0, 0);
}

// ---- Balloons -----------------------------------------------------------------

bool TspTrayIcon::ShowBalloonHint(const std::string& Title, const std::string& Text, TspBalloonHintIcon IconType)
{
    // Must come first: it removes a balloon still on display, and it resets the flags, which is
    // why NIF_INFO is added again below.
    HideBalloonHint();
    FIconData.uFlags |= NIF_INFO;
    CopyNotifyText(FIconData.szInfo, std::size(FIconData.szInfo), Text);
    CopyNotifyText(FIconData.szInfoTitle, std::size(FIconData.szInfoTitle), Title);
    FIconData.dwInfoFlags = static_cast<DWORD>(IconType);
    const bool ok = ModifyIcon();
    FIconData.uFlags = kDefaultFlags;
    return ok;
}

bool TspTrayIcon::HideBalloonHint()
{
    FIconData.uFlags |= NIF_INFO;
    // With NIF_INFO set, an empty text tells the shell to take the balloon away.
    std::fill(std::begin(FIconData.szInfo), std::end(FIconData.szInfo), u'\0');
    const bool ok = ModifyIcon();
    // Later changes of the icon or tip do not send the balloon again.
    FIconData.uFlags = kDefaultFlags;
    return ok;
}

bool TspTrayIcon::BitmapToIcon(TBitmap* Bitmap, TIcon* Icon, TColor MaskColor)
{
    if (!Bitmap || !Icon || Bitmap->Empty())
        return false;
    std::unique_ptr<TCustomImageList> list(TCustomImageList::CreateSize(16, 16));
    // On failure up to this point the target icon is left as it was. On success it receives the
    // first picture of the temporary list.
    if (list->AddMasked(Bitmap, MaskColor) < 0 || list->Count() == 0)
        return false;
    list->GetIcon(0, Icon);
    return !Icon->Empty();
}

void TspTrayIcon::DeclarePublished(TPublisher<TspTrayIcon>& P)
{
    using S = TspTrayIcon;
    // Entries with a null setter are plain members that other code reads when needed. The rest
    // have to go through their setter, which updates the tray, a timer or a reference.
    P.Property("Enabled", &S::Enabled, nullptr, true);
    P.Property("Icon", &S::Icon, &S::SetIcon);
    P.Property("IconVisible", &S::IconVisible, &S::SetIconVisible, true);
    P.Property("Hint", &S::Hint, &S::SetHint);
    P.Property("ShowHint", &S::ShowHint, &S::SetShowHint, true);
    P.Property("PopupMenu", &S::PopupMenu, &S::SetPopupMenu);
    P.Property("PopupByLeftButton", &S::PopupByLeftButton, nullptr, false);
    // Setting the list puts the index back to 0, so an index has to be assigned after its list.
    P.Property("IconList", &S::IconList, &S::SetIconList);
    P.Property("IconIndex", &S::IconIndex, &S::SetIconIndex, 0);
    P.Property("CycleIcons", &S::CycleIcons, &S::SetCycleIcons, false);
    P.Property("AnimateTimerInterval", &S::AnimateTimerInterval, &S::SetAnimateTimerInterval, 0u);
    P.Property("DesignPreview", &S::DesignPreview, &S::SetDesignPreview, false);
    P.Property("MinimizedOnStart", &S::MinimizedOnStart, nullptr, false);
    P.Property("MinimizeToTray", &S::MinimizeToTray, nullptr, false);
    P.Property("OnClick", &S::OnClick);
    P.Property("OnDblClick", &S::OnDblClick);
    P.Property("OnMouseDown", &S::OnMouseDown);
    P.Property("OnMouseUp", &S::OnMouseUp);
    P.Property("OnMouseMove", &S::OnMouseMove);
    P.Property("OnCycle", &S::OnCycle);
    P.Property("OnBalloonHintClick", &S::OnBalloonHintClick);
}

void RegisterSkinTrayIconClasses() { RegisterClasses<TspTrayIcon>(); }
