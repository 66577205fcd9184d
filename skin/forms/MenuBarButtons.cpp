// The maximized MDI child's buttons on the main form's menu bar: while a
// child is maximized its frame is gone, so its system menu, close, restore
// and minimize buttons sit at the ends of the bar, in the skin's menu-bar
// button pieces or a built-in look.
#include "skin/forms/SkinMenuBar.h"

#include "platform/classes/LifeWatch.h"
#include "platform/user/User.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {


bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

TspFormSkinner* MaximizedChild(TspFormSkinner* Main)
{
    return Main && Main->MDIChildMaximized() ? Main->FindMaximizedMDIChildForm() : nullptr;
}

}  // namespace

// ---- one button -----------------------------------------------------------------------------------

TspSkinMainMenuBarButton::TspSkinMainMenuBarButton(TspSkinMainMenuBar* AParent, TStdCommand ACommand,
                                                   TspDataSkinMainMenuBarButton* AData)
    : TspMenuBarObject(AParent), Command(ACommand), Data(AData)
{
    if (Data)
        Picture = ActivePictureAt(Parent->SkinData(), Data->ActivePictureIndex);
    if (!Picture)
        Data = nullptr;
    FSkinSupport = Data != nullptr;
    if (Data) {
        IDName = Data->IDName;
        SkinRect = Data->SkinRect;
        ActiveSkinRect = Data->ActiveSkinRect;
        DownRect = Data->DownRect;
        Morphing = Data->Morphing;
        MorphKind = Data->MorphKind;
        ObjectRect = SkinRect;
    }
}

bool TspSkinMainMenuBarButton::EnableMorphing() const
{
    TspSkinData* sd = Parent->SkinData();
    if (!Data || !Data->Morphing || !sd || sd->Empty || !sd->EnableSkinEffects)
        return false;
    const bool restore = Command == cmMaximize && !Empty(Data->RestoreRect);
    return !Empty(restore ? Data->RestoreActiveRect : Data->ActiveSkinRect);
}

void TspSkinMainMenuBarButton::Draw(TCanvas* C)
{
    const TRect& r = ObjectRect;
    if (Empty(r) || !Parent->FMDIChildMax)
        return;
    if (!Data || !Picture) {
        DefaultDraw(C);
        return;
    }
    const TspDataSkinMainMenuBarButton& d = *Data;
    // The maximize button of a maximized child is its restore button.
    const bool restore = Command == cmMaximize && !Empty(d.RestoreRect);
    const TRect rest = restore ? d.RestoreRect : d.SkinRect;
    const TRect active = restore ? d.RestoreActiveRect : d.ActiveSkinRect;
    const TRect down = restore ? d.RestoreDownRect : d.DownRect;
    TRect src = rest;
    if (!Enabled && !Empty(d.DisableSkinRect)) {
        src = d.DisableSkinRect;
    } else if (FDown && !Empty(down)) {
        src = down;
    } else if (EnableMorphing() && FMorphKf > 0 && FMorphKf < 1) {
        // Part of the way between the rest and the active piece.
        TBitmap from, to;
        from.SetSize(r.Width(), r.Height());
        to.SetSize(r.Width(), r.Height());
        from.Canvas()->CopyRect(TRect(0, 0, r.Width(), r.Height()), Picture->Canvas(), rest);
        to.Canvas()->CopyRect(TRect(0, 0, r.Width(), r.Height()), Picture->Canvas(), active);
        MorphBitmaps(&from, &to, d.MorphKind, FMorphKf);
        C->Draw(r.left, r.top, &from);
        return;
    } else if (EnableMorphing() && !FDown) {
        src = FMorphKf >= 1 ? active : rest;
    } else if ((Active || FDown) && !Empty(active)) {
        src = active;
    }
    C->CopyRect(r, Picture->Canvas(), src);
}

void TspSkinMainMenuBarButton::DefaultDraw(TCanvas* C)
{
    // The menu items' navy hover and press looks.
    const TRect& r = ObjectRect;
    const bool pressed = FDown && (FMouseIn || Command == cmSysMenu);
    if (pressed || FMouseIn) {
        C->Pen()->SetColor(static_cast<TColor>(0x800000));
        C->Brush()->SetColor(static_cast<TColor>(pressed ? 0xB59385 : 0xD2BDB6));
        C->Rectangle(r.left, r.top, r.right, r.bottom);
    } else {
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(r);
    }
    const TColor glyph = Enabled ? clBtnText : clBtnShadow;
    const int shift = pressed ? 1 : 0;
    const int x = r.left + r.Width() / 2 - 5 + shift, y = r.top + r.Height() / 2 - 4 + shift;
    switch (Command) {
    case cmClose: DrawCloseGlyph(C, x, y, glyph); break;
    case cmMaximize: DrawRestoreGlyph(C, x, y, glyph); break;
    case cmMinimize: DrawMinimizeGlyph(C, x, y, glyph); break;
    default: DrawSysMenuGlyph(C, x, y, glyph); break;
    }
}

void TspSkinMainMenuBarButton::MouseEnter()
{
    // A pressed system-menu button keeps its look while its menu is open.
    if (Command == cmSysMenu && FDown)
        return;
    TspMenuBarObject::MouseEnter();
}

void TspSkinMainMenuBarButton::MouseLeave()
{
    if (Command == cmSysMenu && FDown)
        return;
    TspMenuBarObject::MouseLeave();
}

void TspSkinMainMenuBarButton::MouseDown(int, int, TMouseButton Button)
{
    if (Button != TMouseButton::Left || !Enabled || FDown)
        return;
    FDown = true;
    if (EnableMorphing() && !Empty(DownRect))
        FMorphKf = 1;
    Parent->Invalidate();
    // The system menu opens at the press.
    if (Command == cmSysMenu)
        Parent->DoButtonCommand(cmSysMenu);
}

void TspSkinMainMenuBarButton::MouseUp(int, int, TMouseButton Button)
{
    // The system-menu button stays down until its menu closes.
    if (Button != TMouseButton::Left || !Enabled || Command == cmSysMenu)
        return;
    const bool run = FDown && Active;
    FDown = false;
    Parent->Invalidate();
    // The command may free the child and with it this button: nothing is
    // touched after it.
    if (run)
        Parent->DoButtonCommand(Command);
}

void TspSkinMainMenuBarButton::DblClick()
{
    if (Command != cmSysMenu || !Enabled)
        return;
    // The menu the first click opened goes, and the child with it.
    TspSkinMainMenuBar* bar = Parent;
    TspFormSkinner* fs = bar->FormSkinner();
    // The form component's handlers of the menu's end (OnSkinMenuClose,
    // OnMainMenuExit) may free it, or the bar and this button.
    const TLifeWatch barLives(bar), formLives(fs);
    if (fs && fs->SkinMenu && fs->SkinMenu->Visible())
        fs->SkinMenu->Hide();
    if (fs && !formLives.Gone())
        fs->SkinMenuClose();
    if (barLives.Gone())
        return;
    bar->ReleaseSysMenuButton();
    bar->DoButtonCommand(cmClose);
}

// ---- the buttons on the bar ------------------------------------------------------------------------

TspSkinMainMenuBarButton* TspSkinMainMenuBar::ChildButton(int Index) const
{
    if (Index < 0 || Index >= ButtonsCount)
        return nullptr;
    return static_cast<TspSkinMainMenuBarButton*>(ObjectList[static_cast<std::size_t>(Index)].get());
}

void TspSkinMainMenuBar::ClearButtons()
{
    if (ButtonsCount == 0)
        return;
    // A button's press may be running (the system menu it opens, a command
    // of the child): the watches on the buttons going are told.
    for (int i = 0; i < ButtonsCount; ++i)
        TLifeWatch::Ends(ObjectList[static_cast<std::size_t>(i)].get());
    ObjectList.erase(ObjectList.begin(), ObjectList.begin() + ButtonsCount);
    ButtonsCount = 0;
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

void TspSkinMainMenuBar::CreateButtons()
{
    ClearButtons();
    // The list order: system menu, close, maximize (restore), minimize.
    struct TKind {
        TStdCommand Command;
        std::string TspDataSkinMainMenuBar::*Name;
        const char* BuiltInName;
    };
    static const TKind kinds[] = {{cmSysMenu, &TspDataSkinMainMenuBar::SysMenuButton, "SysMenuButton"},
                                  {cmClose, &TspDataSkinMainMenuBar::CloseButton, "CloseButton"},
                                  {cmMaximize, &TspDataSkinMainMenuBar::MaxButton, "MaxButton"},
                                  {cmMinimize, &TspDataSkinMainMenuBar::MinButton, "MinButton"}};
    std::vector<std::unique_ptr<TspMenuBarObject>> buttons;
    for (const TKind& k : kinds) {
        TspDataSkinMainMenuBarButton* data = nullptr;
        if (FSD && !FSD->Empty) {
            const std::string name = FSkinSupport && BarData ? BarData->*k.Name : std::string(k.BuiltInName);
            const int i = FSD->GetIndex(name);
            if (i != -1)
                data = dynamic_cast<TspDataSkinMainMenuBarButton*>(FSD->ObjectList[static_cast<std::size_t>(i)].get());
        }
        buttons.push_back(std::make_unique<TspSkinMainMenuBarButton>(this, k.Command, data));
    }
    ButtonsCount = static_cast<int>(buttons.size());
    ObjectList.insert(ObjectList.begin(), std::make_move_iterator(buttons.begin()),
                      std::make_move_iterator(buttons.end()));
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

void TspSkinMainMenuBar::EnableButtons(TspFormSkinner* Child)
{
    const TspBorderIcons Icons = Child->BorderIcons();
    for (int i = 0; i < ButtonsCount; ++i) {
        TspSkinMainMenuBarButton* b = ChildButton(i);
        b->Enabled = !(b->Command == cmMinimize && !Icons.Contains(spforms::biMinimize)) &&
                     !(b->Command == cmSysMenu && !Icons.Contains(spforms::biSystemMenu));
    }
}

void TspSkinMainMenuBar::MDIChildMaximize()
{
    TspFormSkinner* child = MaximizedChild(FFormSkinner);
    if (!FMDIChildMax || ButtonsCount == 0) {
        FMDIChildMax = true;
        CreateButtons();
    }
    if (child)
        EnableButtons(child);
    Invalidate();
}

void TspSkinMainMenuBar::MDIChildRestore()
{
    if (TspFormSkinner* child = MaximizedChild(FFormSkinner)) {
        EnableButtons(child);
        Invalidate();
        return;
    }
    if (!FMDIChildMax)
        return;
    FMDIChildMax = false;
    ClearButtons();
    Invalidate();
}

void TspSkinMainMenuBar::SyncMDIChildButtons()
{
    if (MaximizedChild(FFormSkinner))
        MDIChildMaximize();
    else
        MDIChildRestore();
}

void TspSkinMainMenuBar::PlaceChildButtons()
{
    if (!FMDIChildMax || ButtonsCount != 4)
        return;
    const int top = NewItemsRect.top, h = std::max(1, NewItemsRect.bottom - NewItemsRect.top);
    auto size = [&](const TspSkinMainMenuBarButton* b) {
        return b->Data ? TSize{b->Data->SkinRect.Width(), b->Data->SkinRect.Height()} : TSize{h, h};
    };
    // The system-menu button at the left end.
    TspSkinMainMenuBarButton* sys = ChildButton(0);
    TSize s = size(sys);
    sys->ObjectRect =
        TRect(NewItemsRect.left, top + (h - s.cy) / 2, NewItemsRect.left + s.cx, top + (h - s.cy) / 2 + s.cy);
    NewItemsRect.left += s.cx + 2;
    // Close, restore and minimize from the right end inwards.
    for (int i = 1; i < 4; ++i) {
        TspSkinMainMenuBarButton* b = ChildButton(i);
        s = size(b);
        b->ObjectRect =
            TRect(NewItemsRect.right - s.cx, top + (h - s.cy) / 2, NewItemsRect.right, top + (h - s.cy) / 2 + s.cy);
        NewItemsRect.right -= s.cx + 2;
    }
    NewItemsRect.right = std::max(NewItemsRect.right, NewItemsRect.left);
}

void TspSkinMainMenuBar::ReleaseSysMenuButton()
{
    for (int i = 0; i < ButtonsCount; ++i) {
        TspSkinMainMenuBarButton* b = ChildButton(i);
        if (b->Command != cmSysMenu || !b->FDown)
            continue;
        b->FDown = false;
        // The pointer may still be over it: then it stays lit.
        if (ActiveObject != i)
            b->Active = b->FMouseIn = false;
        if (b->EnableMorphing())
            MorphTimer->SetEnabled(true);  // fades back to the rest look
        Invalidate();
    }
}

void TspSkinMainMenuBar::DoButtonCommand(TStdCommand Command)
{
    TspFormSkinner* child = MaximizedChild(FFormSkinner);
    if (!child)
        return;
    switch (Command) {
    case cmClose: child->Form()->Close(); break;
    case cmMaximize: child->SetWindowState(wsNormal); break;
    case cmMinimize: child->SetWindowState(wsMinimized); break;
    case cmSysMenu: {
        TMenuItem* items = child->GetSystemMenuItems();
        if (!items || !FFormSkinner->SkinMenu || !HandleAllocated())
            break;
        const TRect r = ButtonsCount == 0 ? TRect() : ChildButton(0)->ObjectRect;
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ::ClientToScreen(Handle(), &tl);
        ::ClientToScreen(Handle(), &br);
        // OnSkinMenuOpen may free the form component, this bar or the child
        // whose menu it is.
        const TLifeWatch watch(this), menuOf(child);
        if (!FFormSkinner->SkinMenuOpen() || watch.Gone() || menuOf.Gone() || !FFormSkinner)
            break;
        // The bar hears of the menu's end (WM_SKINMENUCLOSE) and lets the
        // button come up then.
        if (!FFormSkinner->PopupThroughChain(this,
                                             FFormSkinner->MenusSkinData() ? FFormSkinner->MenusSkinData()
                                                                           : FFormSkinner->SkinData(),
                                             TRect(tl.x, tl.y, br.x, br.y), items, PopupToUp) ||
            watch.Gone() || !FFormSkinner)
            break;
        if (!FFormSkinner->SkinMenu->Visible())
            ReleaseSysMenuButton();
        Invalidate();
        break;
    }
    default: break;
    }
}
