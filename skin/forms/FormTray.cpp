// The skinned form and the tray: minimising the application into the tray
// through a TspTrayIcon and bringing it back, and the form's tray menu.
#include "platform/classes/ComponentLinks.h"
#include "platform/classes/LifeWatch.h"
#include "platform/gui/Forms.h"
#include "platform/user/Focus.h"
#include "platform/user/Window.h"
#include "skin/forms/FormLayerBorder.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/SkinMenus.h"
#include "skin/forms/SkinTrayIcon.h"

// The menu and double click the tray icon was given go with the icon when
// this component lets go of it (only while they are still ours): an icon
// that outlives the component must not call into it.
void TspFormSkinner::ReleaseTrayIcon()
{
    if (!FTrayIcon)
        return;
    ReleaseBoundHandler(FTrayIcon->OnDblClick, MakeEvent(this, &TspFormSkinner::TrayRestoreClick));
    if (FSysTrayMenu && FTrayIcon->PopupMenu() == FSysTrayMenu.get())
        FTrayIcon->SetPopupMenu(nullptr);
    FTrayIcon = nullptr;
}

void TspFormSkinner::SetTrayIcon(TspTrayIcon* Value)
{
    if (FTrayIcon != Value)
        ReleaseTrayIcon();
    SetComponentReference(this, FTrayIcon, Value);
    const bool designing = ComponentState().Contains(csDesigning) && !ComponentState().Contains(csLoading);
    if (!Value) {
        if (designing) {
            TspBorderIcons icons = FBorderIcons;
            icons.Exclude(spforms::biMinimizeToTray);
            SetBorderIcons(icons);
        }
        return;
    }
    if (!AlwaysShowInTray)
        Value->SetIconVisible(false);
    const bool trayDesigned = Value->ComponentState().Contains(csDesigning) && !Value->ComponentState().Contains(csLoading);
    if (trayDesigned) {
        TspBorderIcons icons = FBorderIcons;
        icons.Include(spforms::biMinimizeToTray);
        SetBorderIcons(icons);
    } else if (!Value->PopupMenu()) {
        // Its own menu and double click are the creator's to keep.
        Value->SetPopupMenu(FSysTrayMenu.get());
        if (!Value->OnDblClick)
            Value->OnDblClick = MakeEvent(this, &TspFormSkinner::TrayRestoreClick);
    }
}

// The form hidden or shown again moves the activation: OnDeActivate or
// OnActivate may free this component (or its tray icon) on the way.
void TspFormSkinner::MinimizeToTray()
{
    if (!FTrayIcon)
        return;
    FTrayIcon->MinimizeToTray = true;
    const TLifeWatch watch(this);
    Application->Minimize();
    if (watch.Gone() || !FTrayIcon)
        return;
    // Without a tray the icon could not be shown: the application stays
    // minimised the ordinary way, reachable as any minimised program.
    if (!FindTrayIcon(FTrayIcon->Handle(), FTrayIcon->IconData().uID)) {
        FTrayIcon->MinimizeToTray = false;
        return;
    }
    RaiseEvent(this, OnMinimizeToTray, this);
}

void TspFormSkinner::RestoreFromTray()
{
    if (!FTrayIcon)
        return;
    FTrayIcon->MinimizeToTray = false;
    const TLifeWatch watch(this);
    FTrayIcon->ShowMainForm();
    if (watch.Gone())
        return;
    Application->Restore();
    if (watch.Gone())
        return;
    if (!AlwaysShowInTray && FTrayIcon)
        FTrayIcon->SetIconVisible(false);
    if (!RaiseEvent(this, OnRestoreFromTray, this))
        return;
    CheckAppLayeredBorders();
}

void TspFormSkinner::CheckAppLayeredBorders()
{
    if (!Application || Application->MainForm() != FForm || !FSD || !FSD->ShowLayeredBorders() || !LayeredBorderEnabled())
        return;
    std::vector<TCustomForm*> others;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f != FForm && f->Visible() && !dynamic_cast<TspFormLayerWindow*>(f) && f->FormStyle() != fsStayOnTop &&
            f->FormStyle() != fsMDIChild)
            others.push_back(f);
    }
    if (others.empty())
        return;
    for (TCustomForm* f : others)
        f->Show();
    if (FForm->Visible())
        FForm->Show();
}

void TspFormSkinner::HandleRestoreFromTray()
{
    if (FForm->Tag() != kTrayRestoreTag)
        return;
    if (LayeredBorderEnabled() && Application && Application->MainForm() &&
        Application->MainForm()->HandleAllocated()) {
        SetForegroundWindow(Application->MainForm()->Handle());
        ForegroundStayOnTopForms();
    }
    FForm->SetTag(0);
}

void TspFormSkinner::ForegroundStayOnTopForms()
{
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (f->FormStyle() == fsStayOnTop && f->Visible() && f->HandleAllocated() &&
            !dynamic_cast<TspFormLayerWindow*>(f))
            SetWindowPos(f->Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}
