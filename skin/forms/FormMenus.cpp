// The form's side of its skinned menus: opening and closing through its one
// chain, the system menu, keys while a menu is open, menus closed by
// messages that reach the form, and the form's short cuts.
#include "platform/gui/Mask.h"
#include "platform/classes/LifeWatch.h"
#include "platform/user/User.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/FrameMenuItems.h"
#include "skin/forms/FrameValueObjects.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinHint.h"
#include "skin/forms/SkinMenuBar.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

TspSkinData* MenuSkin(const TspFormSkinner* S) { return S->MenusSkinData() ? S->MenusSkinData() : S->SkinData(); }

TspSkinMainMenuItem* AsMenuItem(const std::unique_ptr<TspActiveSkinObject>& O)
{
    return dynamic_cast<TspSkinMainMenuItem*>(O.get());
}

bool Eligible(TspSkinMainMenuItem* I) { return I && I->Enabled && I->Visible; }

}  // namespace

void TspFormSkinner::SyncSkinMenu()
{
    if (!SkinMenu)
        return;
    SkinMenu->SetDefaultMenuItemFont(DefMenuItemFont());
    SkinMenu->DefaultMenuItemHeight = DefMenuItemHeight();
    SkinMenu->UseSkinFont = UseSkinFontInMenu;
    SkinMenu->UseSkinSize = UseSkinSizeInMenu;
    SkinMenu->MaxMenuItemsInWindow = MaxMenuItemsInWindow();
    SkinMenu->AlphaBlend = MenusAlphaBlend;
    SkinMenu->AlphaBlendValue = MenusAlphaBlendValue;
    SkinMenu->AlphaBlendAnimation = MenusAlphaBlendAnimation;
}

bool TspFormSkinner::PopupThroughChain(TControl* Ctrl, TspSkinData* SD, TRect R, TMenuItem* Items, bool PopupUp)
{
    if (!SkinMenu || !Items)
        return true;
    // OnSkinMenuOpen may free this component, and its chain with it.
    if (!SkinMenuOpen())
        return false;
    SyncSkinMenu();
    SkinMenu->Popup(Ctrl, SD, 0, R, Items, PopupUp);
    if (!SkinMenu->Visible() && InMenu)
        return SkinMenuClose();
    return true;
}

bool TspFormSkinner::SkinMenuOpen()
{
    if (!InMainMenu)
        HookAppMessages();
    if (InMenu)
        return true;
    InMenu = true;
    return RaiseEvent(this, OnSkinMenuOpen, this);
}

bool TspFormSkinner::SkinMenuClose()
{
    InMenu = false;
    if (FMenuLayerManager && FMenuLayerManager->IsVisible)
        FMenuLayerManager->Hide();
    // The frame object that opened the menu comes back up.
    for (auto& o : ObjectList) {
        if (auto* c = dynamic_cast<TspSkinCaptionObject*>(o.get())) {
            c->ReleaseMenuQuickButton();
            continue;
        }
        if (auto* m = AsMenuItem(o); m && m->Down()) {
            m->Active = false;
            m->SetDown(false);
            break;
        }
        if (auto* b = dynamic_cast<TspSkinButtonObject*>(o.get()); b && b->MenuItem && b->Down()) {
            b->SetDown(false);
            break;
        }
        if (auto* a = dynamic_cast<TspSkinAnimateObject*>(o.get()); a && a->MenuItem && a->FMenuTracking) {
            a->EndMenuTracking();
            break;
        }
    }
    UnhookAppMessages();
    if (!RaiseEvent(this, OnSkinMenuClose, this))
        return false;
    if (!InMainMenu)
        return true;
    InMainMenu = false;
    if (MainMenuBar)
        MainMenuBar->LeaveMenuMode();
    return RaiseEvent(this, OnMainMenuExit, this);
}

void TspFormSkinner::CreateMainMenuItems()
{
    if (!FMainMenu || !FSD || FSD->Empty)
        return;
    const int i = FSD->GetIndex("MAINMENUITEM");
    if (i < 0)
        return;
    // An entry of another kind counts as none.
    auto* data = dynamic_cast<TspDataSkinMainMenuItem*>(FSD->ObjectList[static_cast<std::size_t>(i)].get());
    if (!data)
        return;
    TMenuItem* items = FMainMenu->Items();
    for (int k = 0; k < items->Count(); ++k)
        if (items->Items(k)->Visible())
            ObjectList.push_back(std::make_unique<TspSkinMainMenuItem>(this, data, items->Items(k)));
    // A walk over the objects under way learns the list changed.
    ++FObjectListGeneration;
}

void TspFormSkinner::RemoveMainMenuItems()
{
    // The indices may name the items going away.
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
    // An item's event may be running, and a walk over the objects may be
    // under way (a caption painter or a custom object's handler changing the
    // menu): the items are told they go, and the walk that the list changed.
    for (const auto& o : ObjectList)
        if (AsMenuItem(o))
            TLifeWatch::Ends(o.get());
    std::erase_if(ObjectList, [](const std::unique_ptr<TspActiveSkinObject>& o) { return AsMenuItem(o) != nullptr; });
    ++FObjectListGeneration;
}

void TspFormSkinner::UpdateMainMenu(bool ARedraw)
{
    RemoveMainMenuItems();
    CreateMainMenuItems();
    ArrangeMainMenuItems();
    if (!ARedraw || !FForm->HandleAllocated())
        return;
    if (FSupportNCArea)
        SendMessage(FForm->Handle(), WM_NCPAINT, 0, 0);
    else {
        RECT r{NewMainMenuRect.left, NewMainMenuRect.top, NewMainMenuRect.right, NewMainMenuRect.bottom};
        InvalidateRect(FForm->Handle(), &r, false);
    }
}

void TspFormSkinner::ArrangeMainMenuItems()
{
    int x = NewMainMenuRect.left;
    for (auto& o : ObjectList)
        if (auto* m = AsMenuItem(o)) {
            m->Place(x, NewMainMenuRect);
            x = m->ObjectRect.right;
        }
}

bool TspFormSkinner::EnterMainMenu()
{
    TspSkinMainMenuItem* target = nullptr;
    for (auto& o : ObjectList)
        if (auto* m = AsMenuItem(o); m && m->Active) {
            target = m;
            break;
        }
    if (!target)
        for (auto& o : ObjectList)
            if (auto* m = AsMenuItem(o)) {
                target = m;
                break;
            }
    if (target) {
        // The item that leaves may raise a handler that frees this component.
        const TLifeWatch watch(this);
        target->MouseEnter();
        if (watch.Gone())
            return true;
        InMainMenu = true;
        HookAppMessages();
    }
    RaiseEvent(this, OnMainMenuEnter, this);
    return target != nullptr;
}

bool TspFormSkinner::LeaveMainMenu()
{
    InMainMenu = false;
    // The chain tells the form of its end: OnSkinMenuClose may free this component.
    const TLifeWatch watch(this);
    if (SkinMenu && SkinMenu->Visible())
        SkinMenu->Hide();
    if (watch.Gone())
        return false;
    if (MainMenuBar)
        MainMenuBar->LeaveMenuMode();
    else
        for (auto& o : ObjectList)
            if (auto* m = AsMenuItem(o); m && m->Active) {
                m->MouseLeave();
                break;
            }
    // (A frame menu item's leave raises the form component's OnMouseLeaveEvent.)
    if (watch.Gone())
        return false;
    UnhookAppMessages();
    return RaiseEvent(watch, OnMainMenuExit, this);
}

void TspFormSkinner::CloseMainMenuPopup()
{
    InMenu = false;
    if (MainMenuBar)
        MainMenuBar->ReleaseDownItem();
    else
        for (auto& o : ObjectList)
            if (auto* m = AsMenuItem(o); m && m->Down()) {
                // Released, the item keeps the keyboard's highlight.
                m->SetDown(false);
                m->MouseEnter();
                break;
            }
    RaiseEvent(this, OnSkinMenuClose, this);
}

void TspFormSkinner::SelectNextMainMenuItem()
{
    if (MainMenuBar)
        MainMenuBar->SelectNextBarItem();
    else
        StepMenuItems(ObjectList.begin(), ObjectList.end(), AsMenuItem);
}

void TspFormSkinner::SelectPrevMainMenuItem()
{
    if (MainMenuBar)
        MainMenuBar->SelectPrevBarItem();
    else
        StepMenuItems(ObjectList.rbegin(), ObjectList.rend(), AsMenuItem);
}

bool TspFormSkinner::OpenMainMenuItem()
{
    if (MainMenuBar)
        return MainMenuBar->ChooseActiveItem();
    const bool menuOpen = SkinMenu && SkinMenu->Visible();
    for (auto& o : ObjectList) {
        TspSkinMainMenuItem* m = AsMenuItem(o);
        if (!m || !m->MenuItem)
            continue;
        if ((m->Down() && m->MenuItem->Count() == 0) || (m->Active && !menuOpen)) {
            m->Active = false;
            m->MouseDown(0, 0, mbLeft);
            return true;
        }
    }
    return false;
}

bool TspFormSkinner::FindMainMenuAccel(WORD Key)
{
    if (MainMenuBar)
        return MainMenuBar->FindBarAccel(Key);
    const bool menuOpen = SkinMenu && SkinMenu->Visible();
    for (auto& o : ObjectList) {
        TspSkinMainMenuItem* m = AsMenuItem(o);
        if (!Eligible(m) || !m->MenuItem || !IsAccel(Key, m->MenuItem->Caption()))
            continue;
        // The item that leaves may raise a handler that frees this item.
        const TLifeWatch item(m);
        m->MouseEnter();
        if (item.Gone())
            return true;
        if (!menuOpen || m->MenuItem->Count() == 0)
            m->MouseDown(0, 0, mbLeft);
        return true;
    }
    return false;
}

bool TspFormSkinner::HandleKeyMenu()
{
    if (InMainMenu) {
        LeaveMainMenu();
        return true;
    }
    // Closing the open menu may free this component (OnSkinMenuClose).
    const TLifeWatch watch(this);
    if (SkinMenu && SkinMenu->Visible())
        SkinMenu->Hide();
    else if (InMenu)
        SkinMenuClose();
    if (watch.Gone())
        return true;
    if (MainMenuBar) {
        MainMenuBar->EnterMenuMode();
        return true;
    }
    return EnterMainMenu();
}

void TspFormSkinner::PopupSkinMenu(TMenu* Menu, TPoint P) { PopupSkinMenu1(Menu, TRect(P.x, P.y, P.x, P.y), false); }

void TspFormSkinner::PopupSkinMenu1(TMenu* Menu, TRect R, bool PopupUp)
{
    if (Menu)
        PopupThroughChain(nullptr, MenuSkin(this), R, Menu->Items(), PopupUp);
}

void TspFormSkinner::DoPopupMenu(TPopupMenu* Menu, int X, int Y)
{
    if (!Menu || !SkinMenu)
        return;
    // The handler may free this component or the menu.
    const TLifeWatch menu(Menu);
    if (!RaiseEvent(this, Menu->OnPopup, this) || menu.Gone())
        return;
    if (SkinMenu->Visible() && !SkinMenuClose())
        return;
    PopupThroughChain(nullptr, FSD, TRect(X, Y, X, Y), Menu->Items(), false);
}

void TspFormSkinner::PopupSystemMenu(TPoint P)
{
    TMenuItem* items = GetSystemMenuItems();
    TspFormSkinner* shower = this;
    if (FForm->FormStyle() == fsMDIChild) {
        shower = Application && Application->MainForm() ? FindFormSkinner(Application->MainForm()) : nullptr;
        if (!shower)
            return;
    }
    shower->PopupThroughChain(nullptr, MenuSkin(shower), TRect(P.x, P.y, P.x, P.y), items, false);
}

void TspFormSkinner::PopupObjectMenu(TspSkinButtonObject* AObject)
{
    if (!AObject || !AObject->MenuItem || !SkinMenu || !FForm->HandleAllocated())
        return;
    // Nothing opened (an empty menu): the button does not stay down.
    PopupObjectItems(AObject->MenuItem, ObjectScreenRect(AObject->ObjectRect), AObject->PopupUp());
}

void TspFormSkinner::PopupObjectItems(TMenuItem* Items, const TRect& R, bool PopupUp)
{
    if (!Items || !SkinMenu)
        return;
    if (auto* own = dynamic_cast<TspSkinPopupMenu*>(Items->GetParentMenu()); own && own->Items() == Items) {
        // The menu's OnPopup or this component's OnSkinMenuOpen may free this component.
        const TLifeWatch watch(this);
        own->PopupFromRect(R, PopupUp);
        if (watch.Gone())
            return;
        if (!SkinMenu->Visible() && InMenu)
            SkinMenuClose();
        return;
    }
    // Items of a skinned main menu that has a skin of its own open in it.
    TspSkinData* sd = MenuSkin(this);
    if (auto* main = dynamic_cast<TspSkinMainMenu*>(Items->GetParentMenu()); main && main->SkinData())
        sd = main->SkinData();
    PopupThroughChain(nullptr, sd, R, Items, PopupUp);
}

void TspFormSkinner::PopupSystemMenuFromRect(const TRect& R)
{
    TspFormSkinner* shower = this;
    if (FForm->FormStyle() == fsMDIChild) {
        shower = Application && Application->MainForm() ? FindFormSkinner(Application->MainForm()) : nullptr;
        if (!shower)
            return;
    }
    shower->PopupThroughChain(nullptr, MenuSkin(shower), R, GetSystemMenuItems(), false);
}

void TspFormSkinner::PopupSystemMenuFromButton()
{
    if (DisableSystemMenu || !FForm->HandleAllocated())
        return;
    for (auto& o : ObjectList) {
        bool sysMenu = false;
        if (auto* b = dynamic_cast<TspSkinStdButtonObject*>(o.get()))
            sysMenu = b->Command == cmSysMenu;
        else if (auto* a = dynamic_cast<TspSkinAnimateObject*>(o.get()))
            sysMenu = a->Command == cmSysMenu;
        if (!sysMenu || !o->Enabled)
            continue;
        PopupSystemMenuFromRect(ObjectScreenRect(o->ObjectRect));
        return;
    }
}

void TspFormSkinner::LinkMenu(const std::string& AIDName, TMenu* AMenu, bool APopupUp)
{
    const int i = GetIndex(AIDName);
    if (i < 0 || !AMenu)
        return;
    TspActiveSkinObject* o = ObjectList[static_cast<std::size_t>(i)].get();
    if (auto* b = dynamic_cast<TspSkinButtonObject*>(o)) {
        b->MenuItem = AMenu->Items();
        b->SetPopupUp(APopupUp);
    } else if (auto* a = dynamic_cast<TspSkinAnimateObject*>(o); a && a->ButtonStyle) {
        a->MenuItem = AMenu->Items();
        a->FPopupUp = APopupUp;
    }
}

bool TspFormSkinner::CloseOpenMenus()
{
    if (!SkinMenu)
        return false;
    if (InMainMenu && !InMenu) {
        LeaveMainMenu();
        return true;
    }
    if (SkinMenu->Visible()) {
        SkinMenu->Hide();
        return true;
    }
    if (InMenu) {
        SkinMenuClose();
        return true;
    }
    return false;
}

void TspFormSkinner::CloseMenusOnMessage(TMessage& Message)
{
    if (!IsMenuClosingMessage(Message.Msg))
        return;
    if (ShowObjectHint && FSkinHint)
        FSkinHint->HideHint();
    const bool visibleMDIMain = FForm->FormStyle() == fsMDIForm && FForm->Visible();
    // Moving, sizing or leaving the main form also closes what the active
    // child has open: the child's menus hang off the main form's screen area.
    // A handler of the closing may free this component.
    const TLifeWatch watch(this);
    const bool closed = CloseOpenMenus();
    if (watch.Gone())
        return;
    if (!closed && visibleMDIMain)
        if (TspFormSkinner* child = FindActiveMDIChildForm(); child && child != this)
            child->CloseOpenMenus();
    if (visibleMDIMain && !ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning))
        CancelModeInSkinControls(ClickedControl(Message));
}

TControl* TspFormSkinner::ClickedControl(const TMessage& Message) const
{
    // A press on a child window reaches the form first as WM_PARENTNOTIFY,
    // the point in the form's client coordinates.
    if (Message.Msg != WM_PARENTNOTIFY || !FForm->HandleAllocated())
        return nullptr;
    const UINT event = LOWORD(Message.WParam);
    if (event != WM_LBUTTONDOWN && event != WM_RBUTTONDOWN && event != WM_MBUTTONDOWN)
        return nullptr;
    POINT p{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
    ClientToScreen(FForm->Handle(), &p);
    return FindControl(WindowFromPoint(p));
}

void TspFormSkinner::CancelModeInSkinControls(TControl* Clicked)
{
    // Open drop-downs and popups of the skinned controls and edits close.
    // A skinned edit is the mask edit that takes part in the skin walks.
    // A control's handler of its closing may free it, another component or
    // this one.
    const TLifeWatch self(this);
    for (int i = 0; i < FForm->ComponentCount(); ++i) {
        auto* c = dynamic_cast<TControl*>(FForm->Components(i));
        if (!c)
            continue;
        const bool skinned = dynamic_cast<TspSkinControl*>(c) ||
                             (dynamic_cast<TCustomMaskEdit*>(c) && dynamic_cast<ISkinChangeParticipant*>(c));
        bool holdsClick = false;
        for (TControl* a = Clicked; a && !holdsClick; a = a->Parent())
            holdsClick = a == c;
        if (!skinned || !c->Visible() || !c->Enabled() || holdsClick)
            continue;
        const TLifeWatch closed(c);
        c->Perform(CM_CANCELMODE, 0, 0);
        if (self.Gone())
            return;
        // A control that went left its place to the next one.
        if (closed.Gone())
            --i;
    }
}

bool TspFormSkinner::MenuKeyDown(WORD CharCode)
{
    if (!FForm || !SkinMenu)
        return false;
    // A child's menu key belongs to the main form while that one has a menu up.
    if (FForm->FormStyle() == fsMDIChild)
        if (TspFormSkinner* ms = FindFormSkinner(Application ? Application->MainForm() : nullptr);
            ms && ms != this && ms->SkinMenu && (ms->InMenu || ms->InMainMenu || ms->SkinMenu->Visible()))
            return ms->MenuKeyDown(CharCode);
    const int levels = SkinMenu->LevelCount();
    if (InMainMenu) {
        if (FindMainMenuAccel(CharCode))
            return true;
        if (CharCode == VK_ESCAPE && !InMenu) {
            LeaveMainMenu();
            return true;
        }
        if (CharCode == VK_LEFT && levels <= 1) {
            SelectPrevMainMenuItem();
            return true;
        }
        if (CharCode == VK_RIGHT) {
            TspSkinPopupWindow* last = SkinMenu->LastWindow();
            const bool leaf = !last || last->ActiveItem < 0 || last->ActiveItem >= last->ItemCount() ||
                              last->Item(last->ActiveItem)->MenuItem->Count() == 0;
            if (leaf) {
                SelectNextMainMenuItem();
                return true;
            }
        }
    }
    if ((CharCode == VK_RETURN || CharCode == VK_DOWN) && InMainMenu && !SkinMenu->Visible() && OpenMainMenuItem())
        return true;
    if (SkinMenu->Visible() && SkinMenu->LastWindow()) {
        // A key that closes the chain or chooses a row may free this component.
        const TLifeWatch watch(this);
        SkinMenu->LastWindow()->PopupKeyDown(CharCode);
        if (watch.Gone())
            return true;
    }
    if (CharCode == VK_ESCAPE && SkinMenu->LevelCount() == 0) {
        if (InMainMenu)
            CloseMainMenuPopup();
        else if (InMenu)
            SkinMenuClose();
    }
    return true;
}

void TspFormSkinner::MenuAppMessageHook(MSG& Msg, bool& Handled)
{
    if (Msg.message == WM_KEYDOWN) {
        const WORD key = static_cast<WORD>(Msg.wParam);
        Msg.message = 0;
        Handled = true;
        MenuKeyDown(key);
    } else if (Msg.message == WM_MOUSEWHEEL) {
        Msg.message = 0;
        Handled = true;
    }
}

void TspFormSkinner::HookAppMessages()
{
    if (!AppMessageHookInstalled(this))
        InstallAppMessageHook(this, MakeEvent(this, &TspFormSkinner::MenuAppMessageHook));
}

void TspFormSkinner::UnhookAppMessages() { RemoveAppMessageHook(this); }

void TspFormSkinner::FormShortCut(TMessage& Msg, bool& Handled)
{
    // A short cut's command, or a menu it opens, may free this component.
    const TLifeWatch watch(this);
    if (!RaiseEvent(watch, OnShortCut, Msg, Handled) || Handled)
        return;
    const WORD key = static_cast<WORD>(Msg.WParam);
    const bool altOnly = GetKeyState(VK_MENU) < 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_SHIFT) >= 0;
    if (altOnly && key == VK_SPACE) {
        PopupSystemMenuFromButton();
        Handled = true;
        if (!watch.Gone())
            FInShortCut = false;
        return;
    }
    if (FInShortCut) {
        FInShortCut = false;
        Handled = false;
    }
    TMainMenu* mm = MainMenuBar && MainMenuBar->MainMenu() ? MainMenuBar->MainMenu() : MainMenu();
    if (mm) {
        // Alt+F4 closes the window; it is never a menu accelerator.
        if (altOnly && key != VK_F4 && FindMainMenuAccel(key)) {
            Handled = true;
            return;
        }
        Handled = mm->IsShortCut(Msg);
        if (watch.Gone())
            return;
        FInShortCut = Handled;
        if (Handled)
            return;
    }
    // The menu of a maximized MDI child, merged into the bar.
    TMainMenu* child = MainMenuBar ? MainMenuBar->GetChildMainMenu() : nullptr;
    if (!child || child == mm)
        return;
    if (altOnly && key != VK_F4 && FindMainMenuAccel(key)) {
        Handled = true;
        return;
    }
    Handled = child->IsShortCut(Msg);
    if (!watch.Gone())
        FInShortCut = Handled;
}
