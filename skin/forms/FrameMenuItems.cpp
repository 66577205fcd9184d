/*
 * Draws and runs main-menu items that sit inside the skinned frame. An item copies its pieces,
 * fonts and colours from the skin data in its constructor; Place then gives it a rectangle, and
 * Draw builds an off-screen picture from the piece that fits its state. A press goes through
 * MouseDown to SetDown and ShowMenu, which hands the popup to the form component, and while one
 * item is down, MouseEnter on another moves the open menu there. Handlers reached on these paths
 * may destroy the item, so a false result or a life watch that reports it gone means no member may
 * be touched.
 */
#include "skin/forms/FrameMenuItems.h"
#include "platform/classes/LifeWatch.h"

#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinStrips.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenuBar.h"

using spforms::Empty;

TspSkinMainMenuItem::TspSkinMainMenuItem(TspFormSkinner* AParent, TspDataSkinMainMenuItem* AData, TMenuItem* AItem)
    : TspActiveSkinObject(AParent, AData), MenuItem(AItem)
{
    if (AData) {
        FontName = AData->FontName;
        FontHeight = AData->FontHeight;
        FontStyle = AData->FontStyle;
        UnEnabledFontColor = AData->UnEnabledFontColor;
        FontColor = AData->FontColor;
        ActiveFontColor = AData->ActiveFontColor;
        DownFontColor = AData->DownFontColor;
        TextRct = AData->TextRct;
        DownRect = AData->DownRect;
        LO = AData->ItemLO;
        RO = AData->ItemRO;
    }
    // Pieces outside the picture are no pieces (a bad index left no picture).
    if (!PieceInPicture(ActivePicture, SkinRect))
        SkinRect = TRect();
    if (!PieceInPicture(ActivePicture, ActiveSkinRect))
        ActiveSkinRect = TRect();
    if (!PieceInPicture(ActivePicture, DownRect))
        DownRect = TRect();
    // The pressed look falls back to the hover piece, then to the normal one. This has to follow
    // the checks above, which may have emptied any of the three.
    if (Empty(DownRect))
        DownRect = Empty(ActiveSkinRect) ? SkinRect : ActiveSkinRect;
    // Without a hover piece there is nothing to blend toward.
    if (Empty(ActiveSkinRect))
        Morphing = false;
    if (AItem) {
        IDName = AItem->Name();
        Enabled = AItem->Enabled();
    }
    OldEnabled = Enabled;
}

void TspSkinMainMenuItem::ApplyFont(TCanvas* C) const
{
    C->Font()->SetName(FontName);
    C->Font()->SetHeight(FontHeight);
    C->Font()->SetStyle(FontStyle);
    C->Brush()->SetStyle(bsClear);
}

int TspSkinMainMenuItem::ItemWidth()
{
    if (!FMeasure) {
        // Measuring needs only a canvas to hold the font, so one pixel is enough; the bitmap is
        // kept for later calls.
        FMeasure = std::make_unique<TBitmap>();
        FMeasure->SetSize(1, 1);
    }
    ApplyFont(FMeasure->Canvas());
    TRect r(0, 0, 0, 0);
    DrawWideText(FMeasure->Canvas(), MenuItem ? MenuItem->Caption() : std::string(), r, DT_CALCRECT | DT_CENTER);
    // The part of the piece outside its text rectangle stays fixed and the caption replaces the
    // text part: a piece 60 wide with a text area of 40 and a caption of 75 gives 60 - 40 + 75 + 2
    // = 97.
    return SkinRect.Width() - TextRct.Width() + r.Width() + 2;
}

void TspSkinMainMenuItem::Place(int X, const TRect& MenuArea)
{
    ObjectRect = TRect(X, MenuArea.top, X + ItemWidth(), MenuArea.top + SkinRect.Height());
    if (ObjectRect.right > MenuArea.right) {
        if (Visible) {
            // Saved only on the change from visible to hidden. Saving again while hidden would
            // store the false written below, and the item would come back disabled.
            OldEnabled = Enabled;
            Enabled = Visible = false;
        }
    } else if (!Visible) {
        Visible = true;
        Enabled = OldEnabled;
    }
}

void TspSkinMainMenuItem::ItemImage(TBitmap& B, const TRect& R, TColor C)
{
    const int w = ObjectRect.Width();
    int lo = LO, ro = RO;
    FitStripEnds(lo, ro, R.Width());
    CreateHSkinImage(lo, ro, &B, ActivePicture, R, w, 0, false);
    if (B.Empty())
        return;
    TCanvas* c = B.Canvas();
    ApplyFont(c);
    c->Font()->SetColor(C);
    const std::string caption = MenuItem ? MenuItem->Caption() : std::string();
    TRect r(TextRct.left, TextRct.top, TextRct.left, TextRct.top);
    DrawWideText(c, caption, r, DT_CALCRECT);
    // The measured width is kept, but the height returns to that of the text rectangle so that
    // DT_VCENTER centres the caption in the piece. The 2 extra pixels match those ItemWidth adds.
    r = TRect(r.left, TextRct.top, r.right + 2, TextRct.bottom);
    DrawWideText(c, caption, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TspSkinMainMenuItem::Draw(TCanvas* Cnvs, bool)
{
    if (Empty(SkinRect) || Empty(TextRct) || !ActivePicture || !Visible || Empty(ObjectRect))
        return;
    const TColor normalColor = (MenuItem && MenuItem->Enabled()) ? FontColor : UnEnabledFontColor;
    TBitmap b;
    if (FDown) {
        ItemImage(b, DownRect, DownFontColor);
    } else if (!EnableMorphing() || FMorph.AtEnd(Active)) {
        if (Active)
            ItemImage(b, Empty(ActiveSkinRect) ? SkinRect : ActiveSkinRect, ActiveFontColor);
        else
            ItemImage(b, SkinRect, normalColor);
    } else {
        // Between the two looks both are rendered in full, text included, and BlendLooks paints
        // the mix straight to the canvas, hence the return before the plain draw.
        TBitmap hot;
        ItemImage(b, SkinRect, normalColor);
        ItemImage(hot, ActiveSkinRect, ActiveFontColor);
        if (!b.Empty() && !hot.Empty())
            BlendLooks(Cnvs, &b, &hot);
        return;
    }
    if (!b.Empty())
        Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

bool TspSkinMainMenuItem::CanMorphing() { return !FDown && TspActiveSkinObject::CanMorphing(); }

bool TspSkinMainMenuItem::SetDown(bool Value)
{
    if (Value) {
        FDown = true;
        Parent->DrawSkinObject(this);
        // Read before the menu opens: OnMainMenuEnter is for entering the menu, not for moving
        // from one open item to the next.
        const bool entering = !Parent->InMainMenu;
        if (!ShowMenu())
            return false;
        if (!entering)
            return true;
        Parent->InMainMenu = true;
        return RaiseEvent(this, Parent->OnMainMenuEnter, Parent);
    }
    FDown = false;
    Active = false;
    // Active is already false, so starting from the full hover look lets the timer that ReDraw
    // starts fade the item out.
    if (EnableMorphing())
        SetMorphKf(1);
    ReDraw();
    return true;
}

bool TspSkinMainMenuItem::ShowMenu()
{
    if (!MenuItem)
        return true;
    TspSkinData* sd = Parent->MenusSkinData() ? Parent->MenusSkinData() : Parent->SkinData();
    bool up = Parent->SkinData() && Parent->SkinData()->MainMenuPopupUp;
    if (auto* own = dynamic_cast<TspSkinMainMenu*>(MenuItem->GetParentMenu()); own && own->SkinData()) {
        sd = own->SkinData();
        up = sd->MainMenuPopupUp;
    }
    // The form component goes with its objects, this item among them.
    return Parent->PopupThroughChain(nullptr, sd, Parent->ObjectScreenRect(ObjectRect), MenuItem, up);
}

void TspSkinMainMenuItem::MouseEnter()
{
    for (auto& o : Parent->ObjectList) {
        auto* other = dynamic_cast<TspSkinMainMenuItem*>(o.get());
        if (other && other != this && other->FDown) {
            // An open sub-menu follows the pointer along the menu.
            other->SetDown(false);
            // The switch does not clear InMainMenu, so the SetDown below raises no second
            // OnMainMenuEnter. Nothing may follow that call, since it can free this item.
            Active = FMouseIn = true;
            if (EnableMorphing())
                SetMorphKf(1);
            SetDown(true);
            return;
        }
    }
    for (auto& o : Parent->ObjectList)
        if (o.get() != this && o->Active && !dynamic_cast<TspSkinCaptionObject*>(o.get())) {
            // Its OnMouseLeaveEvent may free the form component, and this item.
            const TLifeWatch watch(this);
            o->MouseLeave();
            if (watch.Gone())
                return;
            break;
        }
    FMouseIn = Active = true;
    ReDraw();
}

void TspSkinMainMenuItem::MouseLeave()
{
    Active = FMouseIn = false;
    if (EnableMorphing() && FDown)
        SetMorphKf(0);
    ReDraw();
    Parent->DoMouseLeaveEvent(IDName);
}

void TspSkinMainMenuItem::MouseDown(int X, int Y, TMouseButton Button)
{
    if (!Enabled)
        return;
    if (Button == mbLeft && MenuItem) {
        if (MenuItem->Count() > 0) {
            // An item that is already down only passes the press on to the event. A false result
            // means the item is gone, so the base method must not run.
            if (!FDown && !SetDown(true))
                return;
        } else {
            SetDown(false);
            Parent->InMenu = false;
            if (Parent->InMainMenu && !Parent->LeaveMainMenu())
                return;
            // The handler may rebuild the menu (and this item): nothing of
            // the item is touched after it ran. It may free the form, and
            // the menu with it: then no command is left to run.
            TMenu* menu = MenuItem->GetParentMenu();
            const WORD command = MenuItem->Command();
            const TLifeWatch menuLives(menu);
            TspActiveSkinObject::MouseDown(X, Y, Button);
            if (menu && !menuLives.Gone())
                menu->DispatchCommand(command);
            return;
        }
    }
    TspActiveSkinObject::MouseDown(X, Y, Button);
}
