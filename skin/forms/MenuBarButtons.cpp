// The maximized MDI child's buttons on the main form's menu bar: while a
// child is maximized its frame is gone, so its system menu, close, restore
// and minimize buttons sit at the ends of the bar, in the skin's menu-bar
// button pieces or a built-in look.
#include "skin/forms/SkinMenuBar.h"

#include "platform/user/User.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

bool Inside(const TRect& R, int X, int Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

TspFormSkinner* MaximizedChild(TspFormSkinner* Main)
{
    return Main && Main->MDIChildMaximized() ? Main->FindMaximizedMDIChildForm() : nullptr;
}

}  // namespace

void TspSkinMainMenuBar::CreateButtons()
{
    ChildButtons.clear();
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
    for (const TKind& k : kinds) {
        TspSkinMainMenuBarButton b;
        b.Command = k.Command;
        if (FSD && !FSD->Empty) {
            const std::string name = FSkinSupport && BarData ? BarData->*k.Name : std::string(k.BuiltInName);
            const int i = FSD->GetIndex(name);
            if (i != -1)
                b.Data = dynamic_cast<TspDataSkinMainMenuBarButton*>(FSD->ObjectList[static_cast<std::size_t>(i)].get());
            if (b.Data && !ActivePictureAt(FSD, b.Data->ActivePictureIndex))
                b.Data = nullptr;
        }
        ChildButtons.push_back(b);
    }
}

void TspSkinMainMenuBar::EnableButtons(TspFormSkinner* Child)
{
    const TspBorderIcons Icons = Child->BorderIcons();
    for (TspSkinMainMenuBarButton& b : ChildButtons)
        b.Enabled = !(b.Command == cmMinimize && !Icons.Contains(spforms::biMinimize)) &&
                    !(b.Command == cmSysMenu && !Icons.Contains(spforms::biSystemMenu));
}

void TspSkinMainMenuBar::MDIChildMaximize()
{
    TspFormSkinner* child = MaximizedChild(FFormSkinner);
    if (!FMDIChildMax) {
        FMDIChildMax = true;
        ActiveObject = OldActiveObject = -1;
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
    ChildButtons.clear();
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
    if (!FMDIChildMax || ChildButtons.size() != 4)
        return;
    const int top = NewItemsRect.top, h = std::max(1, NewItemsRect.bottom - NewItemsRect.top);
    auto size = [&](const TspSkinMainMenuBarButton& b) {
        return b.Data ? TSize{b.Data->SkinRect.Width(), b.Data->SkinRect.Height()} : TSize{h, h};
    };
    // The system-menu button at the left end.
    TspSkinMainMenuBarButton& sys = ChildButtons[0];
    TSize s = size(sys);
    sys.ObjectRect = TRect(NewItemsRect.left, top + (h - s.cy) / 2, NewItemsRect.left + s.cx, top + (h - s.cy) / 2 + s.cy);
    NewItemsRect.left += s.cx + 2;
    // Close, restore and minimize from the right end inwards.
    for (std::size_t i = 1; i < 4; ++i) {
        TspSkinMainMenuBarButton& b = ChildButtons[i];
        s = size(b);
        b.ObjectRect = TRect(NewItemsRect.right - s.cx, top + (h - s.cy) / 2, NewItemsRect.right, top + (h - s.cy) / 2 + s.cy);
        NewItemsRect.right -= s.cx + 2;
    }
    NewItemsRect.right = std::max(NewItemsRect.right, NewItemsRect.left);
}

void TspSkinMainMenuBar::DrawChildButtons(TCanvas* C)
{
    if (!FMDIChildMax)
        return;
    for (const TspSkinMainMenuBarButton& b : ChildButtons) {
        const TRect& r = b.ObjectRect;
        if (Empty(r))
            continue;
        if (b.Data) {
            const TspDataSkinMainMenuBarButton& d = *b.Data;
            TBitmap* pic = ActivePictureAt(FSD, d.ActivePictureIndex);
            if (!pic)
                continue;
            // The maximize button of a maximized child is its restore button.
            const bool restore = b.Command == cmMaximize && !Empty(d.RestoreRect);
            const TRect rest = restore ? d.RestoreRect : d.SkinRect;
            const TRect active = restore ? d.RestoreActiveRect : d.ActiveSkinRect;
            const TRect down = restore ? d.RestoreDownRect : d.DownRect;
            TRect src = rest;
            if (!b.Enabled && !Empty(d.DisableSkinRect)) {
                src = d.DisableSkinRect;
            } else if (b.Down && !Empty(down)) {
                src = down;
            } else if (ChildButtonMorphs(b) && b.MorphKf > 0 && b.MorphKf < 1) {
                // Part of the way between the rest and the active piece.
                TBitmap from, to;
                from.SetSize(r.Width(), r.Height());
                to.SetSize(r.Width(), r.Height());
                from.Canvas()->CopyRect(TRect(0, 0, r.Width(), r.Height()), pic->Canvas(), rest);
                to.Canvas()->CopyRect(TRect(0, 0, r.Width(), r.Height()), pic->Canvas(), active);
                MorphBitmaps(&from, &to, d.MorphKind, b.MorphKf);
                C->Draw(r.left, r.top, &from);
                continue;
            } else if (ChildButtonMorphs(b) && !b.Down) {
                src = b.MorphKf >= 1 ? active : rest;
            } else if ((b.Active || b.Down) && !Empty(active)) {
                src = active;
            }
            C->CopyRect(r, pic->Canvas(), src);
            continue;
        }
        // Built-in: the menu items' navy hover and press looks.
        const bool pressed = b.Down && (b.MouseIn || b.Command == cmSysMenu);
        if (pressed || b.MouseIn) {
            C->Pen()->SetColor(static_cast<TColor>(0x800000));
            C->Brush()->SetColor(static_cast<TColor>(pressed ? 0xB59385 : 0xD2BDB6));
            C->Rectangle(r.left, r.top, r.right, r.bottom);
        } else {
            C->Brush()->SetColor(clBtnFace);
            C->FillRect(r);
        }
        const TColor glyph = b.Enabled ? clBtnText : clBtnShadow;
        const int shift = pressed ? 1 : 0;
        const int x = r.left + r.Width() / 2 - 5 + shift, y = r.top + r.Height() / 2 - 4 + shift;
        switch (b.Command) {
        case cmClose: DrawCloseGlyph(C, x, y, glyph); break;
        case cmMaximize: DrawRestoreGlyph(C, x, y, glyph); break;
        case cmMinimize: DrawMinimizeGlyph(C, x, y, glyph); break;
        default: DrawSysMenuGlyph(C, x, y, glyph); break;
        }
    }
}

void TspSkinMainMenuBar::TrackChildButtons(int X, int Y)
{
    if (!FMDIChildMax)
        return;
    bool changed = false;
    for (TspSkinMainMenuBarButton& b : ChildButtons) {
        const bool in = b.Enabled && Inside(b.ObjectRect, X, Y);
        // A pressed system-menu button keeps its look while its menu is open.
        if (in == b.MouseIn || (b.Command == cmSysMenu && b.Down))
            continue;
        b.MouseIn = in;
        b.Active = in;
        changed = true;
        if (ChildButtonMorphs(b))
            MorphTimer->SetEnabled(true);
    }
    if (changed)
        Invalidate();
}

bool TspSkinMainMenuBar::ChildButtonMorphs(const TspSkinMainMenuBarButton& B) const
{
    if (!B.Data || !B.Data->Morphing || !FSD || FSD->Empty || !FSD->EnableSkinEffects)
        return false;
    const bool restore = B.Command == cmMaximize && !Empty(B.Data->RestoreRect);
    return !Empty(restore ? B.Data->RestoreActiveRect : B.Data->ActiveSkinRect);
}

bool TspSkinMainMenuBar::MorphChildButtons()
{
    bool moved = false;
    for (TspSkinMainMenuBarButton& b : ChildButtons) {
        if (!ChildButtonMorphs(b) || (b.Active && b.MorphKf >= 1) || (!b.Active && b.MorphKf <= 0))
            continue;
        MorphStep(b.MorphKf, b.Active);
        moved = true;
    }
    if (moved)
        Invalidate();
    return moved;
}

void TspSkinMainMenuBar::ReleaseSysMenuButton()
{
    for (TspSkinMainMenuBarButton& b : ChildButtons)
        if (b.Command == cmSysMenu && b.Down) {
            b.Down = false;
            b.Active = b.MouseIn = false;
            if (ChildButtonMorphs(b))
                MorphTimer->SetEnabled(true);  // fades back to the rest look
            Invalidate();
        }
}

bool TspSkinMainMenuBar::ChildButtonDblClick(int X, int Y)
{
    if (!FMDIChildMax || ChildButtons.empty())
        return false;
    CalcObjectRects();
    const TspSkinMainMenuBarButton& sys = ChildButtons[0];
    if (sys.Command != cmSysMenu || !sys.Enabled || !Inside(sys.ObjectRect, X, Y))
        return false;
    // The menu the first click opened goes, and the child with it.
    if (FFormSkinner && FFormSkinner->SkinMenu && FFormSkinner->SkinMenu->Visible())
        FFormSkinner->SkinMenu->Hide();
    if (FFormSkinner)
        FFormSkinner->SkinMenuClose();
    ReleaseSysMenuButton();
    DoButtonCommand(cmClose);
    return true;
}

bool TspSkinMainMenuBar::ChildButtonMouse(bool Down, int X, int Y)
{
    if (!FMDIChildMax)
        return false;
    CalcObjectRects();
    int hit = -1;
    for (std::size_t i = 0; i < ChildButtons.size(); ++i)
        if (ChildButtons[i].Enabled && Inside(ChildButtons[i].ObjectRect, X, Y))
            hit = static_cast<int>(i);
    TStdCommand command = cmDefault;
    bool run = false;
    for (std::size_t i = 0; i < ChildButtons.size(); ++i) {
        TspSkinMainMenuBarButton& b = ChildButtons[i];
        const bool on = static_cast<int>(i) == hit;
        if (Down) {
            b.Down = on;
            // The system menu opens at the press.
            if (on && b.Command == cmSysMenu)
                command = cmSysMenu, run = true;
        } else {
            // The system-menu button stays down until its menu closes.
            if (b.Command == cmSysMenu)
                continue;
            if (b.Down && on)
                command = b.Command, run = true;
            b.Down = false;
        }
        b.Active = on;
    }
    Invalidate();
    // The command may free the child and with it these buttons: nothing is
    // touched after it.
    if (run)
        DoButtonCommand(command);
    return hit != -1;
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
        const TRect r = ChildButtons.empty() ? TRect() : ChildButtons[0].ObjectRect;
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ::ClientToScreen(Handle(), &tl);
        ::ClientToScreen(Handle(), &br);
        FFormSkinner->SkinMenuOpen();
        // The bar hears of the menu's end (WM_SKINMENUCLOSE) and lets the
        // button come up then.
        FFormSkinner->PopupThroughChain(this, FFormSkinner->MenusSkinData() ? FFormSkinner->MenusSkinData()
                                                                             : FFormSkinner->SkinData(),
                                        TRect(tl.x, tl.y, br.x, br.y), items, PopupToUp);
        if (!FFormSkinner->SkinMenu->Visible())
            ReleaseSysMenuButton();
        Invalidate();
        break;
    }
    default: break;
    }
}
