/*
 * Builds, paints and runs a skinned main menu bar whose top-level menu items become objects in one
 * list. CreateMenu fills that list from the main menu, merged with a child's menu if there is one,
 * and PaintBar lays the objects out, hides those that do not fit and draws the rest. Mouse
 * messages reach the objects through TestActiveObject, and a press opens a popup through the
 * linked form component or dispatches a command. Separate timers follow the pointer, blend looks
 * and step animation frames. Event handlers may free the bar or its items, so callers hold a
 * TLifeWatch and stop once its object has gone.
 */
#include "skin/forms/SkinMenuBar.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextLayout.h"
#include "platform/user/User.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "platform/gui/ImgList.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/SkinMessages.h"
#include "skin/forms/FormSkinner.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

// Colours of the look without a skin, used by DrawDefault: a held item gets kDownFill, a hovered
// one kHotFill, and both get the frame.
constexpr TColor kHotFrame = 0x800000;
constexpr TColor kHotFill = 0xD2BDB6;
constexpr TColor kDownFill = 0xB59385;

int W(const TRect& R) { return R.right - R.left; }
int H(const TRect& R) { return R.bottom - R.top; }

// The right and bottom edges are outside, so neighbours that share an edge cannot both match. With
// items at 2..40 and 40..80, X = 40 hits the second one.
bool Contains(const TRect& R, int X, int Y) { return X >= R.left && X < R.right && Y >= R.top && Y < R.bottom; }

// A rectangle with its edges swapped counts as empty too.
bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

}  // namespace

// ---- the skinned main menu ---------------------------------------------------------------------

void TspSkinMainMenu::SetSkinData(TspSkinData* Value) { SetComponentReference(this, FSD, Value); }

void TspSkinMainMenu::Notification(TComponent* AComponent, TOperation Operation)
{
    TMainMenu::Notification(AComponent, Operation);
    // The skin data is held by a plain pointer, so it must be dropped when that component goes, or
    // later calls would reach a freed object.
    if (Operation == opRemove && AComponent == FSD)
        FSD = nullptr;
}

void TspSkinMainMenu::DeclarePublished(TPublisher<TspSkinMainMenu>& P)
{
    P.Property("SkinData", &TspSkinMainMenu::SkinData, &TspSkinMainMenu::SetSkinData);
}

// ---- an item ----------------------------------------------------------------------------------

TSize MenuItemImageSize(TMenuItem* Item)
{
    // The menu's image list comes before the item's own bitmap. An index outside the list falls
    // through to the bitmap, and a zero size tells callers that there is no image. DrawItemImage
    // makes the same list test, so the size measured belongs to the image drawn.
    TCustomImageList* list = Item->GetParentMenu() ? Item->GetParentMenu()->Images() : nullptr;
    if (list && Item->ImageIndex() >= 0 && Item->ImageIndex() < list->Count())
        return TSize{list->Width(), list->Height()};
    if (Item->HasBitmap() && !Item->Bitmap()->Empty())
        return TSize{Item->Bitmap()->Width(), Item->Bitmap()->Height()};
    return TSize{0, 0};
}

TspSkinMainMenuBarItem::TspSkinMainMenuBarItem(TspSkinMainMenuBar* AParent, TspDataSkinMainMenuBarItem* AData,
                                               TMenuItem* AItem)
    : TspMenuBarObject(AParent), Data(AData), MenuItem(AItem)
{
    // The name and the enabled state are copies. CalcObjectRects turns Enabled off for an item
    // that does not fit and keeps the true value in OldEnabled, so the two must start equal.
    IDName = AItem->Name();
    Enabled = AItem->Enabled();
    OldEnabled = Enabled;
    if (Data)
        Picture = ActivePictureAt(Parent->SkinData(), Data->ActivePictureIndex);
    // A piece outside its picture counts as no piece.
    if (Data && !PieceInPicture(Picture, Data->SkinRect))
        Data = nullptr;
    // With Data null the item is drawn by DrawDefault and measured without a piece. Morphing also
    // needs the active piece to lie inside the picture, since the blend is made from two finished
    // looks.
    if (Data) {
        Morphing = Data->Morphing && PieceInPicture(Picture, Data->ActiveSkinRect);
        MorphKind = Data->MorphKind;
        SkinRect = Data->SkinRect;
        ActiveSkinRect = Data->ActiveSkinRect;
        DownRect = Data->DownRect;
    }
}

// ---- what every object on the bar does -------------------------------------------------------------

void TspMenuBarObject::ReDraw()
{
    // A morphing object is not drawn here: the timer steps its blend and draws it until it reaches
    // its end. Without morphing the new state shows at once.
    if (EnableMorphing())
        Parent->MorphTimer->SetEnabled(true);
    else
        Parent->DrawObject(this);
}

void TspMenuBarObject::MouseEnter()
{
    FMouseIn = true;
    Active = true;
    ReDraw();
}

void TspMenuBarObject::MouseLeave()
{
    FMouseIn = false;
    Active = false;
    ReDraw();
}

bool TspMenuBarObject::CanMorphing() const
{
    if (FDown && DownRect.right > DownRect.left && DownRect.bottom > DownRect.top)
        return false;
    // True while the blend has not reached the end that Active aims for. At 0.4 an active object
    // still has to rise to 1 and an inactive one to fall to 0; at those ends MorphTimerProc leaves
    // it alone.
    return (Active && FMorphKf < 1) || (!Active && FMorphKf > 0);
}

// Blending needs the skin, its effects switched on and a piece that allows it. Tool-bar items with
// a see-through idle look are left out, so Draw switches them between looks in one go.
bool TspSkinMainMenuBarItem::EnableMorphing() const
{
    TspSkinData* sd = Parent->SkinData();
    return Morphing && Data && Parent->FSkinSupport && sd && !sd->Empty && sd->EnableSkinEffects &&
           !(Parent->ToolBarMode() && Parent->ToolBarModeItemTransparent());
}

bool TspSkinMainMenuBarItem::CanMorphing() const
{
    // Unlike the base method, this one tests the down piece against the picture. A down piece
    // outside it is replaced by the active look in Draw, so it does not stop the blend.
    if (FDown && Data && PieceInPicture(Picture, Data->DownRect))
        return false;
    return (Active && FMorphKf < 1) || (!Active && FMorphKf > 0);
}

// Draw gives frames priority over blending, so both may be enabled for one item. The FrameCount
// test also protects the division by FrameCount there.
bool TspSkinMainMenuBarItem::EnableAnimation() const
{
    TspSkinData* sd = Parent->SkinData();
    return Data && Parent->FSkinSupport && !Parent->ToolBarMode() && Data->FrameCount > 0 &&
           PieceInPicture(Picture, Data->AnimateSkinRect) && sd && !sd->Empty && sd->EnableSkinEffects;
}

void TspSkinMainMenuBarItem::ReDraw()
{
    if (EnableAnimation()) {
        // One timer serves the whole bar, so its pace is that of the item redrawn last. Raising
        // the interval to at least 1 keeps a negative value from becoming a huge one in the
        // unsigned cast.
        Parent->AnimateTimer->SetInterval(static_cast<unsigned>(std::max(Data->AnimateInterval, 1)));
        Parent->AnimateTimer->SetEnabled(true);
    } else if (EnableMorphing()) {
        Parent->MorphTimer->SetEnabled(true);
    } else {
        Parent->DrawObject(this);
    }
}

// T is changed for the caller: its left edge moves past the image so that the caption starts
// behind it. With T.left = 6 and an image 16 wide, the image is drawn at 8 and the caption starts
// at 27. ItemWidth adds the same 5 pixels of spacing.
void TspSkinMainMenuBarItem::DrawItemImage(TCanvas* C, TRect& T, int CentreY)
{
    const TSize size = MenuItemImageSize(MenuItem);
    if (size.cx <= 0)
        return;
    const int y = CentreY - size.cy / 2;
    TCustomImageList* list = MenuItem->GetParentMenu() ? MenuItem->GetParentMenu()->Images() : nullptr;
    if (list && MenuItem->ImageIndex() >= 0 && MenuItem->ImageIndex() < list->Count())
        list->Draw(C, T.left + 2, y, MenuItem->ImageIndex(), MenuItem->Enabled());
    else
        C->Draw(T.left + 2, y, MenuItem->Bitmap());
    T.left += size.cx + 5;
}

// The caption is measured first and then drawn into its own small rectangle, starting at T's left
// edge. The 2 extra pixels are also counted by ItemWidth for skinned items, so the two must change
// together.
void TspSkinMainMenuBarItem::DrawCaption(TCanvas* C, TRect T, bool Selected, int Height)
{
    TRect r = T;
    DrawWideText(C, MenuItem->Caption(), r, DT_CALCRECT);
    r = TRect(r.left, r.top, r.right + 2, r.bottom);
    // Only an unstretched skin piece dictates the caption's top. In the other looks it is centred
    // in the item: text 15 high in an item 22 high runs from 11 - 7 = 4 to 19.
    if (!Parent->UseSkinSize || !Data || !Parent->FSkinSupport || Parent->ToolBarMode()) {
        const int th = H(r);
        r = TRect(r.left, Height / 2 - th / 2, r.right, Height / 2 - th / 2 + th);
    }
    // A handler on the menu item replaces the caption drawing, but the background and the image
    // are already in place by then.
    if (MenuItem->OnDrawItem)
        RaiseEvent(this, MenuItem->OnDrawItem, this, C, r, Selected);
    else
        DrawWideText(C, MenuItem->Caption(), r, DT_CENTER | DT_VCENTER);
}

// Composes one look of the item, background, image and caption, into B from the piece P. Draw
// calls it once for a steady look and twice for a blend. B may stay empty, in which case Draw puts
// nothing on the bar.
void TspSkinMainMenuBarItem::DrawSkinned(TBitmap* B, const TRect& P, bool Selected, TCanvas* Under)
{
    const int w = W(ObjectRect), h = H(ObjectRect);
    int lo = Data->ItemLO, ro = Data->ItemRO;
    FitStripEnds(lo, ro, W(P));
    // In a see-through bar the idle look has no background of its own and copies what lies under
    // the item. That is right only if Under holds the freshly painted bar, which is why DrawObject
    // repaints the whole bar in this case.
    const bool seeThrough = Parent->BarData && Parent->BarData->ItemTransparent &&
                            (P == Data->SkinRect || (!Parent->UseSkinSize && !Selected));
    if (seeThrough && Under) {
        B->SetSize(w, h);
        B->Canvas()->CopyRect(TRect(0, 0, w, h), Under, ObjectRect);
    } else if (Parent->UseSkinSize) {
        CreateHSkinImage(lo, ro, B, Picture, P, w, 0, Selected && Data->StretchEffect);
    } else {
        B->SetSize(w, h);
        // The inner rectangle leaves the item's two ends at the sides and a quarter of the piece's
        // height above and below. For a piece 40 high it spans 10 to 30.
        CreateStretchImage(B, Picture, P, TRect(lo, H(P) / 4, W(P) - ro, H(P) - H(P) / 4), true);
    }
    if (B->Empty())
        return;
    TCanvas* c = B->Canvas();
    Parent->ItemFont(c, Data);
    // Held comes before selected, and selected before the enabled state.
    c->Font()->SetColor(FDown ? Data->DownFontColor
                              : Selected ? Data->ActiveFontColor
                                         : MenuItem->Enabled() ? Data->FontColor : Data->UnEnabledFontColor);
    // The text keeps the piece's right margin whatever the item's width. If the piece is 60 wide
    // and its text ends at 50, a bitmap 100 wide has its text end at 90.
    TRect T = Data->TextRct;
    T.right = B->Width() - (W(Data->SkinRect) - Data->TextRct.right);
    DrawItemImage(c, T, B->Height() / 2);
    DrawCaption(c, T, Selected, B->Height());
}

// In tool-bar mode the background, font and client area come from the skin's tool-button piece
// instead of the item's own piece, which supplies just the colour for disabled text. A return
// before the drawing leaves B empty.
void TspSkinMainMenuBarItem::DrawToolButton(TBitmap* B, bool Selected, TCanvas* Under)
{
    TspSkinData* sd = Parent->SkinData();
    auto* piece = ControlPiece<TspDataSkinButtonControl>(sd, "resizetoolbutton");
    const int w = W(ObjectRect), h = H(ObjectRect);
    if (!piece)
        return;  // no tool-button piece: the item stays blank
    // An idle see-through button copies the bar painted beneath it, so here too DrawObject has to
    // repaint the bar first.
    if (!FDown && !Selected && Parent->ToolBarModeItemTransparent() && Under) {
        B->SetSize(w, h);
        B->Canvas()->CopyRect(TRect(0, 0, w, h), Under, ObjectRect);
    } else if (!ComposePieceLook(B, sd, piece, ButtonPieceLook(piece, FDown, Selected), w, h)) {
        return;
    }
    TCanvas* c = B->Canvas();
    c->Brush()->SetStyle(bsClear);
    if (Parent->UseSkinFont) {
        c->Font()->SetName(piece->FontName);
        c->Font()->SetStyle(piece->FontStyle);
        c->Font()->SetHeight(piece->FontHeight);
    } else {
        c->Font()->Assign(Parent->DefItemFont());
    }
    TColor color = FDown ? piece->DownFontColor : Selected ? piece->ActiveFontColor : piece->FontColor;
    // Here the disabled colour overrides the held and hovered ones, while DrawSkinned looks at the
    // enabled state last.
    if (!MenuItem->Enabled())
        color = Data ? Data->UnEnabledFontColor : piece->DisabledFontColor;
    c->Font()->SetColor(color);
    // The client area grows with the button, so its margins stay as in the piece. With a piece 30
    // wide, ClRect.right at 26 and a button 80 wide, dw is 50 and the text area ends at 76, still
    // 4 from the edge.
    const int dw = w - W(piece->SkinRect), dh = h - H(piece->SkinRect);
    TRect T(piece->ClRect.left, piece->ClRect.top, piece->ClRect.right + dw, piece->ClRect.bottom + dh);
    DrawItemImage(c, T, (T.top + T.bottom) / 2);
    DrawCaption(c, T, Selected, h);
}

void TspSkinMainMenuBarItem::DrawDefault(TBitmap* B)
{
    B->SetSize(W(ObjectRect), H(ObjectRect));
    TCanvas* c = B->Canvas();
    if (FDown || Active) {
        c->Pen()->SetColor(kHotFrame);
        c->Brush()->SetColor(FDown ? kDownFill : kHotFill);
        c->Rectangle(0, 0, B->Width(), B->Height());
    } else {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect(0, 0, B->Width(), B->Height()));
    }
    // ItemFont also sets the brush to clear, so it has to follow the fills above; the caption then
    // leaves the background as it is.
    Parent->ItemFont(c, nullptr);
    c->Font()->SetColor(MenuItem->Enabled() ? Parent->DefItemFont()->Color() : clBtnShadow);
    // The left margin of 6 is half of the 12 pixels that ItemWidth adds for an item without a
    // piece.
    TRect T(6, 0, B->Width(), B->Height());
    DrawItemImage(c, T, B->Height() / 2);
    DrawCaption(c, T, FDown || Active, B->Height());
}

// Picks the look in this order: held, animation frame, steady, then a blend of idle and hot. It is
// composed in a bitmap and copied to the canvas in one step, so no half-drawn state shows. A
// skinned item whose piece or text area is empty is not drawn.
void TspSkinMainMenuBarItem::Draw(TCanvas* Cnvs)
{
    if (!Visible || W(ObjectRect) <= 0 || H(ObjectRect) <= 0)
        return;
    TBitmap b;
    const bool skinned = Data && Parent->FSkinSupport;
    if (skinned && (Empty(Data->SkinRect) || Empty(Data->TextRct)))
        return;
    // At either end of the blend one look is enough, so the two-bitmap path below runs just for
    // values in between.
    const bool morphDone = !EnableMorphing() || (Active && FMorphKf >= 1) || (!Active && FMorphKf <= 0);
    if (skinned && Parent->ToolBarMode()) {
        if (FDown || morphDone) {
            DrawToolButton(&b, Active || FDown, Cnvs);
        } else {
            TBitmap hot;
            DrawToolButton(&b, false, Cnvs);
            DrawToolButton(&hot, true, Cnvs);
            if (!b.Empty() && !hot.Empty())
                MorphBitmaps(&b, &hot, MorphKind, FMorphKf);
        }
    } else if (skinned) {
        // Missing pieces fall back step by step: without a usable active piece the idle one
        // serves, and without a usable down piece the active one does.
        const TRect active = PieceInPicture(Picture, Data->ActiveSkinRect) ? Data->ActiveSkinRect : Data->SkinRect;
        const TRect down = PieceInPicture(Picture, Data->DownRect) ? Data->DownRect : active;
        if (FDown) {
            DrawSkinned(&b, down, true, Cnvs);
        } else if (EnableAnimation() && CurrentFrame > 0 && CurrentFrame <= Data->FrameCount) {
            // Frames stacked downwards when the strip is taller than the item.
            const TRect& a = Data->AnimateSkinRect;
            // Frames count from 1; 0 and FrameCount + 1 are the rest positions before and after
            // the run, where the steady looks are used. With 4 frames in a strip 88 high and an
            // item 22 high, fh is 22 and frame 3 covers 44 to 66 below the strip's top.
            TRect frame;
            if (H(a) > H(Data->SkinRect)) {
                const int fh = H(a) / Data->FrameCount;
                frame = TRect(a.left, a.top + (CurrentFrame - 1) * fh, a.right, a.top + CurrentFrame * fh);
            } else {
                const int fw = W(a) / Data->FrameCount;
                frame = TRect(a.left + (CurrentFrame - 1) * fw, a.top, a.left + CurrentFrame * fw, a.bottom);
            }
            DrawSkinned(&b, frame, true, Cnvs);
        } else if (morphDone) {
            DrawSkinned(&b, Active ? active : Data->SkinRect, Active, Cnvs);
        } else {
            TBitmap hot;
            DrawSkinned(&b, Data->SkinRect, false, Cnvs);
            DrawSkinned(&hot, active, true, Cnvs);
            if (!b.Empty() && !hot.Empty())
                MorphBitmaps(&b, &hot, MorphKind, FMorphKf);
        }
    } else {
        DrawDefault(&b);
    }
    if (!b.Empty())
        Cnvs->Draw(ObjectRect.left, ObjectRect.top, &b);
}

void TspSkinMainMenuBarItem::MouseEnter()
{
    for (auto& obj : Parent->ObjectList)
        if (auto* o = dynamic_cast<TspSkinMainMenuBarItem*>(obj.get()); o && o != this && o->FDown) {
            // An open menu follows the pointer along the bar.
            o->SetDown(false);
            // The blend is set to its end so that the item appears hot at once, without fading in
            // while the menu moves over. OnItemMouseEnter is not raised on this path, and nothing
            // follows SetDown but the return, because opening the menu may free this item.
            Active = true;
            if (EnableMorphing())
                FMorphKf = 1;
            SetDown(true);
            return;
        }
    // An item's OnItemMouseLeave may free the bar and this item, or change
    // the bar's list: it is walked by index, and left once this item went.
    const TLifeWatch watch(this);
    for (std::size_t i = 0; i < Parent->ObjectList.size(); ++i)
        if (auto* o = dynamic_cast<TspSkinMainMenuBarItem*>(Parent->ObjectList[i].get()); o && o != this && o->Active) {
            o->MouseLeave();
            if (watch.Gone())
                return;
        }
    // Other active items have been left by now, so the bar shows one hot item at a time. A false
    // result from the event ends the method before Parent or MenuItem is used again; otherwise the
    // bar takes over the item's hint.
    Active = true;
    ReDraw();
    if (!RaiseEvent(this, Parent->OnItemMouseEnter, MenuItem))
        return;
    if (Parent->Hint() != MenuItem->Hint())
        Parent->SetHint(MenuItem->Hint());
}

// An item whose animation does not run backwards jumps to its rest position and is drawn at once,
// while others fade or play back through ReDraw. The event comes last because its handler may free
// the item.
void TspSkinMainMenuBarItem::MouseLeave()
{
    Active = false;
    if (EnableAnimation() && !Data->InActiveAnimation) {
        CurrentFrame = 0;
        Parent->DrawObject(this);
    } else {
        // A held item keeps its down look, so its blend is dropped to 0 and no fade-out is left to
        // run.
        if (FDown && EnableMorphing())
            FMorphKf = 0;
        ReDraw();
    }
    RaiseEvent(this, Parent->OnItemMouseLeave, MenuItem);
}

// Keyboard selection comes through here as well, with 0, 0 as the position. The click event is
// raised first; then an item with subitems opens its popup and one without them runs its command.
void TspSkinMainMenuBarItem::MouseDown(int, int, TMouseButton Button)
{
    TspFormSkinner* fs = Parent->FormSkinner();
    if (!Enabled || !fs || Button != TMouseButton::Left)
        return;
    if (!RaiseEvent(this, Parent->OnMainMenuItemClick, IDName))
        return;
    // The handler may have freed the form component.
    fs = Parent->FormSkinner();
    if (!fs)
        return;
    if (MenuItem->Count() > 0) {
        Parent->MenuActive = true;
        SetDown(true);
        return;
    }
    // A command item chosen in menu mode ends that mode before its command runs, so the command
    // does not start with the menu still open.
    if (fs->InMainMenu) {
        // OnSkinMenuClose and OnMainMenuExit may free the form component, or
        // the bar and this item.
        const TLifeWatch watch(this);
        const bool formLives = fs->LeaveMainMenu();
        if (watch.Gone() || !formLives)
            return;
    }
    fs->InMenu = false;
    Parent->DrawObject(this);
    // The menu and the command number are read before the dispatch, which is the last step: the
    // command may free this item.
    TMenu* menu = MenuItem->GetParentMenu();
    const WORD command = MenuItem->Command();
    if (menu)
        menu->DispatchCommand(command);
}

// Holding an item down also opens its popup, and letting go puts it back to idle. The result is
// false once the item has been freed on the way; a missing form component still gives true, with
// the item merely drawn as held.
bool TspSkinMainMenuBarItem::SetDown(bool Value)
{
    FDown = Value;
    if (!Value) {
        Active = false;
        if (EnableAnimation()) {
            // Played back from the end, or started afresh.
            CurrentFrame = Data->InActiveAnimation ? Data->FrameCount + 1 : 0;
            ReDraw();
        } else if (EnableMorphing()) {
            // The fade-out starts from the full hot look, so an item whose menu closes fades back
            // instead of jumping to idle.
            FMorphKf = 1;
            ReDraw();
        } else {
            Parent->DrawObject(this);
        }
        return true;
    }
    // The held look is drawn before any handler runs or the popup opens, so it is on screen while
    // they do.
    Parent->DrawObject(this);
    TspFormSkinner* fs = Parent->FormSkinner();
    if (!fs || !fs->SkinMenu)
        return true;
    // The form component's handlers may free it, or the bar and this item.
    const TLifeWatch watch(this);
    // The event marks the start of menu mode, so it is skipped when the popup merely moves from
    // one item to the next. The form component is read again afterwards, since the handler may
    // have unlinked it.
    if (!fs->InMainMenu && fs->OnMainMenuEnter) {
        if (!RaiseEvent(watch, fs->OnMainMenuEnter, Parent))
            return false;
        fs = Parent->FormSkinner();
        if (!fs || !fs->SkinMenu)
            return true;
    }
    // The popup is placed against the item in screen coordinates, so both corners are converted.
    POINT tl{ObjectRect.left, ObjectRect.top}, br{ObjectRect.right, ObjectRect.bottom};
    ClientToScreen(Parent->Handle(), &tl);
    ClientToScreen(Parent->Handle(), &br);
    fs->InMainMenu = true;
    fs->HookAppMessages();
    fs->PopupThroughChain(nullptr, Parent->SkinData(), TRect(tl.x, tl.y, br.x, br.y), MenuItem, Parent->PopupToUp);
    return !watch.Gone();
}

// ---- the bar ---------------------------------------------------------------------------------------

TspSkinMainMenuBar::TspSkinMainMenuBar(TComponent* AOwner) : TspSkinControl(AOwner)
{
    FSkinDataName = "mainmenubar";
    FDefItemFont = std::make_unique<TFont>();
    FDefItemFont->SetName("Arial");
    FDefItemFont->SetHeight(14);
    FDefItemFont->SetColor(clBtnText);
    SetAlign(alTop);
    SetHeight(22);
    // The bar owns its timers and they start switched off. Hovering, redrawing and UpDateItems
    // turn them on when needed.
    auto timer = [this](unsigned Interval, void (TspSkinMainMenuBar::*Handler)(TObject*)) {
        auto* t = new TTimer(this);
        t->SetEnabled(false);
        t->SetInterval(Interval);
        t->SetOnTimer(MakeEvent(this, Handler));
        return t;
    };
    MouseTimer = timer(50, &TspSkinMainMenuBar::MouseTimerProc);
    MorphTimer = timer(25, &TspSkinMainMenuBar::MorphTimerProc);
    AnimateTimer = timer(25, &TspSkinMainMenuBar::AnimateTimerProc);
}

TspSkinMainMenuBar::~TspSkinMainMenuBar()
{
    // The timers are stopped before anything else is taken apart, so none of them can work on a
    // half-emptied list. Unlinking then clears the form component's own pointer to this bar.
    MouseTimer->SetEnabled(false);
    MorphTimer->SetEnabled(false);
    AnimateTimer->SetEnabled(false);
    SetFormSkinner(nullptr);
    // An item's event may be running: it is told its item goes.
    for (const auto& o : ObjectList)
        TLifeWatch::Ends(o.get());
    ObjectList.clear();
}

void TspSkinMainMenuBar::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    // The bar's objects point at menu items that belong to this menu, so they must go with it. The
    // stored indexes refer to the list and are reset along with it.
    if (AComponent == FMainMenu) {
        FMainMenu = nullptr;
        // An item's event may be running: it is told its item goes.
        for (const auto& o : ObjectList)
            TLifeWatch::Ends(o.get());
        ObjectList.clear();
        ButtonsCount = 0;
        ActiveObject = OldActiveObject = MouseCaptureObject = -1;
    }
    // The form component names this bar too: one that only changes owner
    // stays linked on both sides.
    if (AComponent == FFormSkinner && IsBeingFreed(AComponent))
        FFormSkinner = nullptr;
    // The reference is cleared before the rebuild, so CreateMenu no longer picks up items of the
    // menu that is going.
    if (AComponent == FMergeMenu) {
        FMergeMenu = nullptr;
        CreateMenu();
        Invalidate();
    }
}

void TspSkinMainMenuBar::SetMainMenu(TMainMenu* Value)
{
    SetComponentReference(this, FMainMenu, Value);
    UpDateItems();
}

// The bar and the form component name each other (the component's
// MainMenuBar): one link, the same from either side; a bar linked to a
// component that had one takes that bar's place.
void TspSkinMainMenuBar::SetFormSkinner(TspFormSkinner* Value)
{
    LinkComponentPartner(this, &TspSkinMainMenuBar::FFormSkinner, &TspFormSkinner::MainMenuBar, Value);
}

void TspSkinMainMenuBar::SetDefItemFont(TFont* Value)
{
    FDefItemFont->Assign(Value);
    if (!FSkinSupport)
        Invalidate();
}

void TspSkinMainMenuBar::SetToolBarMode(bool Value)
{
    FToolBarMode = Value;
    Invalidate();
}

void TspSkinMainMenuBar::SetToolBarModeItemTransparent(bool Value)
{
    FToolBarModeItemTransparent = Value;
    Invalidate();
}

void TspSkinMainMenuBar::SetDefaultWidth(int Value)
{
    // Zero or less means that the bar keeps its present width. With a skin in use the value is
    // just stored, and ChangeSkinData applies it once there is no piece for the bar.
    FDefaultWidth = Value;
    if (!FSkinSupport && Value > 0)
        SetWidth(Value);
}

bool TspSkinMainMenuBar::ParentShowsThrough() const { return FSkinSupport && FSD && FSD->MainMenuBarTransparent; }

void TspSkinMainMenuBar::SetDefaultHeight(int Value)
{
    FDefaultHeight = Value;
    if (!FSkinSupport && Value > 0)
        SetHeight(Value);
}

void TspSkinMainMenuBar::GetSkinData()
{
    TspSkinControl::GetSkinData();
    // BarData and Picture are either both set or both null after this method. A piece that does
    // not lie inside its picture counts as missing, and ChangeSkinData then gives the bar its
    // built-in look.
    BarData = nullptr;
    Picture = nullptr;
    if (FIndex != -1) {
        BarData = dynamic_cast<TspDataSkinMainMenuBar*>(FSD->CtrlList[static_cast<std::size_t>(FIndex)].get());
        if (BarData)
            Picture = ActivePictureAt(FSD, BarData->PictureIndex);
        if (!BarData || !PieceInPicture(Picture, BarData->SkinRect)) {
            BarData = nullptr;
            Picture = nullptr;
        }
    }
}

void TspSkinMainMenuBar::ChangeSkinData()
{
    GetSkinData();
    // This has to come before CreateMenu, which looks up the item piece through BarData when skin
    // support is on. The height follows from the same choice.
    FSkinSupport = BarData != nullptr;
    CreateMenu();
    if (FSkinSupport && UseSkinSize)
        SetHeight(H(BarData->SkinRect));
    else if (FDefaultHeight > 0)
        SetHeight(FDefaultHeight);
    if (!FSkinSupport && FDefaultWidth > 0)
        SetWidth(FDefaultWidth);
    Invalidate();
}

// The items point straight into the skin's data and pictures, so they are dropped before the skin
// changes. ChangeSkinData builds them anew.
void TspSkinMainMenuBar::BeforeChangeSkinData()
{
    FSkinSupport = false;
    BarData = nullptr;
    Picture = nullptr;
    // The items go: nothing is left to morph or animate.
    MorphTimer->SetEnabled(false);
    AnimateTimer->SetEnabled(false);
    TspSkinControl::BeforeChangeSkinData();
    // An item's event may be running: it is told its item goes.
    for (const auto& o : ObjectList)
        TLifeWatch::Ends(o.get());
    ObjectList.clear();
    ButtonsCount = 0;
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
}

void TspSkinMainMenuBar::ForgetSkin()
{
    TspSkinControl::ForgetSkin();
    // The items come back in the built-in look.
    if (!ComponentState().Contains(csDestroying))
        CreateMenu();
}

void TspSkinMainMenuBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // A bar drawn at its skin's size keeps the piece's height, whatever height the caller or the
    // alignment asks for.
    if (FSkinSupport && UseSkinSize && BarData)
        AHeight = H(BarData->SkinRect);
    TspSkinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Rebuilds the whole object list, so pointers and indexes into the old one are void afterwards.
// The list is emptied even when there is no main menu, which leaves a bare bar.
void TspSkinMainMenuBar::CreateMenu()
{
    // An item's event may be running: it is told its item goes.
    for (const auto& o : ObjectList)
        TLifeWatch::Ends(o.get());
    ObjectList.clear();
    ButtonsCount = 0;
    ActiveObject = OldActiveObject = MouseCaptureObject = -1;
    const bool mdiMain = FFormSkinner && FFormSkinner->Form() && FFormSkinner->Form()->FormStyle() == fsMDIForm;
    TMainMenu* child = (mdiMain || FMergeMenu) ? GetChildMainMenu() : nullptr;
    if (!FMainMenu)
        return;
    TspDataSkinMainMenuBarItem* data = nullptr;
    if (FSkinSupport && FSD && !FSD->Empty) {
        const int i = FSD->GetIndex(BarData->MenuBarItem);
        if (i != -1)
            data = dynamic_cast<TspDataSkinMainMenuBarItem*>(FSD->ObjectList[static_cast<std::size_t>(i)].get());
    }
    ChildMenuIn = child != nullptr;
    // With a child's menu the items move about: no marker from then on.
    if (child)
        ScrollMenu = false;
    std::vector<TMenuItem*> tops;
    TMenuItem* items = FMainMenu->Items();
    if (child) {
        TMenuItem* childItems = child->Items();
        // Merging goes by group number: a main item whose group also occurs in the child's menu
        // gives way to the child's items. Main groups 0, 1, 9 and child groups 1, 2 give 0, 1, 2,
        // 9, where 1 and 2 are the child's.
        auto childUses = [&](BYTE Group) {
            for (int k = 0; k < childItems->Count(); ++k)
                if (childItems->Items(k)->GroupIndex() == Group)
                    return true;
            return false;
        };
        for (int i = 0; i < items->Count(); ++i)
            if (!childUses(items->Items(i)->GroupIndex()))
                tops.push_back(items->Items(i));
        for (int k = 0; k < childItems->Count(); ++k)
            tops.push_back(childItems->Items(k));
        // The sort is stable, so items with the same group number keep the order they had in their
        // menu.
        std::stable_sort(tops.begin(), tops.end(),
                         [](TMenuItem* a, TMenuItem* b) { return a->GroupIndex() < b->GroupIndex(); });
    } else {
        for (int i = 0; i < items->Count(); ++i)
            tops.push_back(items->Items(i));
    }
    // Hidden menu items get no object, so a position on the bar can differ from the index in the
    // menu; PopupHiddenItems has to tell the two apart.
    for (TMenuItem* item : tops)
        if (item->Visible())
            ObjectList.push_back(std::make_unique<TspSkinMainMenuBarItem>(this, data, item));
    // Emptying the list above also removed the child buttons, so they are brought up to date
    // again.
    if (FMDIChildMax)
        SyncMDIChildButtons();
}

TspSkinMainMenuBarItem* TspSkinMainMenuBar::Item(int Index) const
{
    if (Index < 0 || Index >= ItemCount())
        return nullptr;
    // The child buttons take the first ButtonsCount places and the menu items follow, which is
    // what makes the static cast valid. With two buttons, Item(0) is ObjectList[2].
    return static_cast<TspSkinMainMenuBarItem*>(ObjectList[static_cast<std::size_t>(ButtonsCount + Index)].get());
}

// A menu set by Merge wins. Otherwise the first main menu among the components of the active MDI
// child is used, or null if there is no such child or menu.
TMainMenu* TspSkinMainMenuBar::GetChildMainMenu() const
{
    if (FMergeMenu)
        return FMergeMenu;
    TCustomForm* main = Application ? Application->MainForm() : nullptr;
    TCustomForm* child = main ? main->ActiveMDIChild() : nullptr;
    if (!child)
        return nullptr;
    for (int i = 0; i < child->ComponentCount(); ++i)
        if (auto* m = dynamic_cast<TMainMenu*>(child->Components(i)))
            return m;
    return nullptr;
}

void TspSkinMainMenuBar::Merge(TMainMenu* Menu)
{
    SetComponentReference(this, FMergeMenu, Menu);
    UpDateItems();
}

void TspSkinMainMenuBar::UnMerge()
{
    SetComponentReference(this, FMergeMenu, static_cast<TMainMenu*>(nullptr));
    UpDateItems();
}

// New items start without a hover state, so the timer is switched on to find the one under a
// resting pointer at its next tick.
void TspSkinMainMenuBar::UpDateItems()
{
    CreateMenu();
    Invalidate();
    ActiveObject = -1;
    MouseTimer->SetEnabled(true);
}

void TspSkinMainMenuBar::UpDateEnabledItems()
{
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->Enabled = Item(i)->MenuItem->Enabled();
    Invalidate();
}

// Measuring and skinned drawing both set the font here, which keeps the widths in step with the
// text drawn. The character set comes from the skin's string resource if there is one, else from
// the default font.
TFont* TspSkinMainMenuBar::ItemFont(TCanvas* C, TspDataSkinMainMenuBarItem* Data)
{
    C->Brush()->SetStyle(bsClear);
    if (Data && UseSkinFont) {
        C->Font()->SetName(Data->FontName);
        C->Font()->SetStyle(Data->FontStyle);
        C->Font()->SetHeight(Data->FontHeight);
    } else {
        C->Font()->Assign(FDefItemFont.get());
    }
    C->Font()->SetCharset(FSD && FSD->ResourceStrData() ? FSD->ResourceStrData()->CharSet() : FDefItemFont->Charset());
    return C->Font();
}

// Measuring needs a canvas but no picture, so a 1 by 1 bitmap is made once and kept. For a caption
// 50 wide and an image 16 wide, a piece 40 wide with a text area of 26 gives 14 + 50 + 2 + 21 =
// 87; without a skin it is 50 + 12 + 21 = 83.
int TspSkinMainMenuBar::ItemWidth(TspSkinMainMenuBarItem* Item)
{
    if (!FMeasure) {
        FMeasure = std::make_unique<TBitmap>();
        FMeasure->SetSize(1, 1);
    }
    TCanvas* c = FMeasure->Canvas();
    const bool skinned = Item->Data && FSkinSupport;
    ItemFont(c, skinned ? Item->Data : nullptr);
    TRect r(0, 0, 0, 0);
    DrawWideText(c, Item->MenuItem->Caption(), r, DT_CALCRECT);
    const TSize image = MenuItemImageSize(Item->MenuItem);
    const int imageWidth = image.cx > 0 ? image.cx + 5 : 0;
    if (skinned)
        return W(Item->Data->SkinRect) - W(Item->Data->TextRct) + W(r) + 2 + imageWidth;
    return W(r) + 12 + imageWidth;
}

TRect TspSkinMainMenuBar::MarkerRect() const
{
    // The marker takes the last 5 pixels of the item area, the same 5 that CalcObjectRects keeps
    // free when ScrollMenu is on.
    return TRect(NewItemsRect.right - 5, NewItemsRect.top, NewItemsRect.right, NewItemsRect.bottom);
}

void TspSkinMainMenuBar::CalcObjectRects()
{
    if (FSkinSupport) {
        const TRect& sr = BarData->SkinRect;
        const TRect& ir = BarData->ItemsRect;
        // The piece's right margin is kept at the bar's real width. With a piece 200 wide whose
        // items end at 190, a bar 800 wide has its items end at 790.
        NewItemsRect = TRect(ir.left, ir.top, Width() - (W(sr) - ir.right), ir.bottom);
        if (!UseSkinSize)
            NewItemsRect.bottom = Height() - (H(sr) - ir.bottom);
    } else {
        NewItemsRect = TRect(2, 2, Width() - 2, Height() - 2);
    }
    // The child buttons are placed before x and limit are read, so a change to NewItemsRect made
    // on the way counts for the items.
    PlaceChildButtons();
    Scroll = false;
    int x = NewItemsRect.left;
    const int limit = ScrollMenu ? NewItemsRect.right - 5 : NewItemsRect.right;
    bool full = false;
    for (int i = 0; i < ItemCount(); ++i) {
        TspSkinMainMenuBarItem* o = Item(i);
        const int w = ItemWidth(o);
        const int bottom = (o->Data && FSkinSupport && UseSkinSize) ? NewItemsRect.top + H(o->Data->SkinRect)
                                                                     : NewItemsRect.bottom;
        o->ObjectRect = TRect(x, NewItemsRect.top, x + w, bottom);
        // Once one item passes the end, all later ones are hidden too.
        full = full || x + w > limit;
        if (full) {
            Scroll = true;
            // The enabled state is saved just once, as the item becomes hidden. Saving it at every
            // layout would overwrite it with the false set here, and the item would come back
            // disabled.
            if (o->Visible) {
                o->Visible = false;
                o->OldEnabled = o->Enabled;
                o->Enabled = false;
            }
        } else if (!o->Visible) {
            o->Visible = true;
            o->Enabled = o->OldEnabled;
        }
        x += w;
    }
}

// Tries the looks in turn: the parent's background, the tool panel, then the bar's own piece. A
// tool panel that is missing or cannot be composed falls through to the bar piece.
void TspSkinMainMenuBar::PaintBackground(TBitmap& b)
{
    if (ParentShowsThrough()) {
        b.SetSize(std::max(1, Width()), std::max(1, Height()));
        DrawParentBackground(this, b.Canvas());
        return;
    }
    if (FSkinSupport && !UseSkinSize && FToolBarMode) {
        // Tool-bar mode: the skin's tool panel (or plain panel) under the buttons.
        auto* panel = ControlPiece<TspDataSkinCustomControl>(FSD, "resizetoolpanel", "panel");
        if (panel && ComposePieceLook(&b, FSD, panel, panel->SkinRect, Width(), Height()))
            return;
    }
    if (FSkinSupport && UseSkinSize) {
        const TRect& sr = BarData->SkinRect;
        const TRect& ir = BarData->ItemsRect;
        int lo = ir.left, ro = W(sr) - ir.right;
        FitStripEnds(lo, ro, W(sr));
        CreateHSkinImage(lo, ro, &b, Picture, sr, Width(), 0, BarData->StretchEffect);
    } else if (FSkinSupport) {
        const TRect& sr = BarData->SkinRect;
        const TRect& ir = BarData->ItemsRect;
        b.SetSize(Width(), Height());
        CreateStretchImage(&b, Picture, sr, TRect(ir.left, H(sr) / 4, ir.right, H(sr) - H(sr) / 4), true);
    }
    // This catches a bar without a skin as well as a skin image that came out empty or in the
    // wrong width. The size is at least 1 by 1 even for a bar with no extent.
    if (b.Empty() || b.Width() != Width()) {
        b.SetSize(std::max(1, Width()), std::max(1, Height()));
        b.Canvas()->Brush()->SetColor(clBtnFace);
        b.Canvas()->FillRect(TRect(0, 0, b.Width(), b.Height()));
    }
}

// The order matters: see-through items copy the background already in the bitmap, the layout must
// be known before they draw, and Scroll is set by that layout. The finished picture reaches the
// canvas in one copy.
void TspSkinMainMenuBar::PaintBar(TCanvas* C)
{
    TBitmap b;
    PaintBackground(b);
    CalcObjectRects();
    for (auto& o : ObjectList)
        o->Draw(b.Canvas());
    if (Scroll && ScrollMenu) {
        TColor color;
        if (FSkinSupport)
            color = static_cast<TColor>(MarkerActive ? BarData->TrackMarkActiveColor : BarData->TrackMarkColor);
        else
            color = MarkerActive ? clBtnText : clBtnShadow;
        DrawArrow(b.Canvas(), MarkerRect(), color, 2);
    }
    C->Draw(0, 0, &b);
}

void TspSkinMainMenuBar::Paint() { PaintBar(Canvas()); }

void TspSkinMainMenuBar::DrawObject(TspMenuBarObject* Object)
{
    // An object can change while the bar has no window or is hidden; nothing is drawn then, and
    // the next paint shows the new state.
    if (!HandleAllocated() || !IsWindowVisible(Handle()))
        return;
    HDC dc = GetDC(Handle());
    if (!dc)
        return;
    {
        TCanvas c;
        c.SetHandle(dc);
        // A see-through item shows the bar: the whole bar is painted again.
        if ((FSkinSupport && BarData && BarData->ItemTransparent) ||
            (FSkinSupport && FToolBarMode && FToolBarModeItemTransparent))
            PaintBar(&c);
        else
            Object->Draw(&c);
        // The canvas has to let go of the device context before it is released and before the
        // canvas itself is destroyed.
        c.SetHandle(nullptr);
    }
    ReleaseDC(Handle(), dc);
}

// Decides which object is under the pointer and tells the old and the new one. Mouse messages and
// the hover timer both come through here. A false result means that the bar was freed by a
// handler, and the caller must not touch it again.
bool TspSkinMainMenuBar::TestActiveObject(int X, int Y)
{
    OldActiveObject = ActiveObject;
    int found = -1;
    for (int i = 0; i < static_cast<int>(ObjectList.size()); ++i) {
        TspMenuBarObject* o = ObjectList[static_cast<std::size_t>(i)].get();
        if (o->Enabled && o->Visible && Contains(o->ObjectRect, X, Y)) {
            found = i;
            break;
        }
    }
    const bool oldIsItem = OldActiveObject >= ButtonsCount && OldActiveObject < static_cast<int>(ObjectList.size());
    // While the menu is active, a pointer beside the items keeps the last menu item hot. Child
    // buttons are not held this way.
    if (found == -1 && MenuActive && oldIsItem)
        found = OldActiveObject;
    // While one object holds the mouse no other one becomes active.
    if (MouseCaptureObject != -1 && found != MouseCaptureObject)
        found = -1;
    ActiveObject = found;
    if (ActiveObject != OldActiveObject) {
        // The items' OnItemMouseLeave and OnItemMouseEnter may free the bar,
        // or change its list (which then has no active object).
        const TLifeWatch watch(this);
        if (OldActiveObject != -1 && OldActiveObject < static_cast<int>(ObjectList.size()) &&
            ObjectList[static_cast<std::size_t>(OldActiveObject)]->Enabled) {
            ObjectList[static_cast<std::size_t>(OldActiveObject)]->MouseLeave();
            if (watch.Gone())
                return false;
        }
        // The index is checked against the list again because the leave event above may have
        // rebuilt it, which also sets ActiveObject to -1.
        if (ActiveObject != -1 && ActiveObject < static_cast<int>(ObjectList.size())) {
            ObjectList[static_cast<std::size_t>(ActiveObject)]->MouseEnter();
            if (watch.Gone())
                return false;
        }
    }
    if (Scroll && ScrollMenu) {
        const bool on = Contains(MarkerRect(), X, Y);
        if (on != MarkerActive) {
            MarkerActive = on;
            Invalidate();
        }
    }
    return true;
}

// Moves the unfinished blends on by one step at each tick. When no object has moved the timer
// turns itself off, and the next ReDraw starts it again.
void TspSkinMainMenuBar::MorphTimerProc(TObject*)
{
    bool moved = false;
    for (auto& o : ObjectList) {
        if (!o->EnableMorphing() || !o->CanMorphing())
            continue;
        double kf = o->MorphKf();
        MorphStep(kf, o->Active);
        o->SetMorphKf(kf);
        DrawObject(o.get());
        moved = true;
    }
    if (!moved)
        MorphTimer->SetEnabled(false);
}

void TspSkinMainMenuBar::AnimateTimerProc(TObject*)
{
    bool changed = false;
    for (int i = 0; i < ItemCount(); ++i) {
        TspSkinMainMenuBarItem* o = Item(i);
        if (!o->EnableAnimation())
            continue;
        // With 4 frames the counter runs from 0 to 5 while the item is active and back to 0
        // afterwards, one step per tick. At both ends the item is skipped, and once no item
        // changes the timer stops.
        const int last = o->Data->FrameCount + 1;
        if (o->Active && o->CurrentFrame < last)
            ++o->CurrentFrame;
        else if (!o->Active && o->CurrentFrame > 0)
            --o->CurrentFrame;
        else
            continue;
        DrawObject(o);
        changed = true;
    }
    if (!changed)
        AnimateTimer->SetEnabled(false);
}

// Reads the cursor position itself, so the hover state stays right even when no mouse message
// arrives.
void TspSkinMainMenuBar::MouseTimerProc(TObject*)
{
    if (!HandleAllocated())
        return;
    POINT p{};
    GetCursorPos(&p);
    ::ScreenToClient(Handle(), &p);
    if (p.x < 0 || p.y < 0 || p.x >= Width() || p.y >= Height()) {
        // The timer is stopped before the test, because the leave event may free the bar. The
        // point -1, -1 stands for a pointer outside the bar.
        MouseTimer->SetEnabled(false);
        TestActiveObject(-1, -1);
        return;
    }
    TestActiveObject(p.x, p.y);
}

void TspSkinMainMenuBar::MouseDownAt(int X, int Y, bool Double)
{
    // An old capture must be cleared first, since TestActiveObject refuses other objects while one
    // is held.
    MouseCaptureObject = -1;
    if (!TestActiveObject(X, Y))
        return;
    if (ActiveObject != -1 && ActiveObject < static_cast<int>(ObjectList.size())) {
        const int index = ActiveObject;
        TspMenuBarObject* o = ObjectList[static_cast<std::size_t>(index)].get();
        // The capture is set before the press: if the press rebuilds the list, CreateMenu resets
        // it to -1, and setting it afterwards would bring back an outdated index.
        MouseCaptureObject = index;
        // The press may free the bar or rebuild its list (a child's command,
        // a handler that changes the menu): the double click goes only to
        // the object still there.
        const TLifeWatch watch(o);
        o->MouseDown(X, Y, TMouseButton::Left);
        if (Double && !watch.Gone())
            o->DblClick();
        return;
    }
    if (Scroll && ScrollMenu && Contains(MarkerRect(), X, Y))
        PopupHiddenItems();
}

// The release goes to the object that took the press, wherever the pointer is by then. Without a
// valid capture it is ignored.
void TspSkinMainMenuBar::MouseUpAt(int X, int Y)
{
    if (MouseCaptureObject < 0 || MouseCaptureObject >= static_cast<int>(ObjectList.size())) {
        MouseCaptureObject = -1;
        return;
    }
    if (!TestActiveObject(X, Y))
        return;
    // The enter and leave events in the test above may have rebuilt the list, so the captured
    // index is checked a second time.
    if (MouseCaptureObject < 0 || MouseCaptureObject >= static_cast<int>(ObjectList.size())) {
        MouseCaptureObject = -1;
        return;
    }
    TspMenuBarObject* o = ObjectList[static_cast<std::size_t>(MouseCaptureObject)].get();
    MouseCaptureObject = -1;
    // The release may run a command that frees the object: nothing after it.
    o->MouseUp(X, Y, TMouseButton::Left);
}

// Opens a popup at the marker with the items that CalcObjectRects has hidden.
void TspSkinMainMenuBar::PopupHiddenItems()
{
    if (!FFormSkinner || !FMainMenu || !HandleAllocated())
        return;
    // The first item that does not fit, as an index of the main menu's items.
    int start = -1, fitting = 0;
    // Two counts are needed because invisible menu items have no place on the bar. If the second
    // of four menu items is invisible and the last one does not fit, start is 3, its index in the
    // menu, while fitting is 2. The plain popup takes start and the merged one takes fitting.
    for (int i = 0; i < ItemCount(); ++i) {
        TspSkinMainMenuBarItem* o = Item(i);
        if (!o->Visible) {
            start = o->MenuItem->MenuIndex();
            break;
        }
        ++fitting;
    }
    if (start < 0)
        return;
    const TRect m = MarkerRect();
    POINT tl{m.left, m.top}, br{m.right, m.bottom};
    ::ClientToScreen(Handle(), &tl);
    ::ClientToScreen(Handle(), &br);
    // OnSkinMenuOpen may free the form component, or this bar.
    const TLifeWatch watch(this);
    // The order of the tests matters: the watch is asked before FFormSkinner is read, as the bar
    // itself may be gone by then.
    if (!FFormSkinner->SkinMenuOpen() || watch.Gone() || !FFormSkinner)
        return;
    FFormSkinner->SyncSkinMenu();
    const TRect r(tl.x, tl.y, br.x, br.y);
    const bool mdiMain = FFormSkinner->Form() && FFormSkinner->Form()->FormStyle() == fsMDIForm;
    TMainMenu* child = (mdiMain || FMergeMenu) ? GetChildMainMenu() : nullptr;
    if (child)
        // The merged items: the main menu's followed by the child's, from
        // the first that does not fit.
        FFormSkinner->SkinMenu->Popup2(nullptr, FSD, fitting, r, FMainMenu->Items(), child->Items(), false);
    else
        FFormSkinner->SkinMenu->Popup(nullptr, FSD, start, r, FMainMenu->Items(), false);
    // If no popup came up, the opening announced above is taken back at once.
    if (!FFormSkinner->SkinMenu->Visible())
        FFormSkinner->SkinMenuClose();
}

void TspSkinMainMenuBar::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    // The casts to short keep the sign: a pointer 5 pixels left of the bar arrives as 0xFFFB and
    // must be read as -5, not 65531.
    const int x = static_cast<short>(LOWORD(Message.LParam)), y = static_cast<short>(HIWORD(Message.LParam));
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        // The layout is worked out again before the press is tested, so that the rectangles match
        // the bar's present width and items even if it has not been painted since they changed.
        CalcObjectRects();
        MouseDownAt(x, y, false);
        return;
    case WM_LBUTTONDBLCLK:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        CalcObjectRects();
        MouseDownAt(x, y, true);
        return;
    case WM_LBUTTONUP:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        MouseUpAt(x, y);
        return;
    case WM_MOUSEMOVE:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (!MouseTimer->Enabled())
            MouseTimer->SetEnabled(true);
        TestActiveObject(x, y);
        return;
    case WM_SIZE:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        Invalidate();
        return;
    case CM_MOUSEENTER:
        TspSkinControl::WndProc(Message);  // fires OnMouseEnter
        if (watch.Gone())
            return;
        // Hover tracking is left off in the designer.
        if (!ComponentState().Contains(csDesigning))
            MouseTimer->SetEnabled(true);
        return;
    case CM_MOUSELEAVE:
        TspSkinControl::WndProc(Message);  // fires OnMouseLeave
        if (watch.Gone())
            return;
        if (!ComponentState().Contains(csDesigning)) {
            MouseTimer->SetEnabled(false);
            TestActiveObject(-1, -1);
        }
        return;
    case WM_SKINMENUCLOSE:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        ReleaseSysMenuButton();
        return;
    case WM_CHECKPARENTBG:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (ParentShowsThrough())
            Invalidate();
        return;
    case WM_MOVE:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        // After a move a see-through bar lies over another part of its parent, so its copy of the
        // background is out of date.
        if (ParentShowsThrough() && Align() == alNone)
            Invalidate();
        return;
    default: break;
    }
    TspSkinControl::WndProc(Message);
}

// ---- keyboard menu mode ----------------------------------------------------------------------------

void TspSkinMainMenuBar::EnterMenuMode()
{
    // An item that is already hot is taken first, else the first one that is enabled and visible.
    // MouseEnter makes it hot, and a popup opens here only if another item was being held down.
    MenuActive = true;
    TspSkinMainMenuBarItem* target = nullptr;
    for (int i = 0; i < ItemCount() && !target; ++i)
        if (Item(i)->Active)
            target = Item(i);
    for (int i = 0; i < ItemCount() && !target; ++i)
        if (Item(i)->Enabled && Item(i)->Visible)
            target = Item(i);
    if (target) {
        // The items' OnItemMouseLeave and OnItemMouseEnter may free the bar.
        const TLifeWatch watch(this);
        target->MouseEnter();
        if (watch.Gone())
            return;
    }
    if (FFormSkinner) {
        FFormSkinner->HookAppMessages();
        // Set before the event is raised: SetDown raises OnMainMenuEnter just while this flag is
        // off, so an item opened later does not announce menu mode a second time.
        FFormSkinner->InMainMenu = true;
        RaiseEvent(this, FFormSkinner->OnMainMenuEnter, this);
    }
}

void TspSkinMainMenuBar::LeaveMenuMode()
{
    // Cleared first, because TestActiveObject keeps the last item hot as long as it is set.
    // SetDown(false) then ends the item's held and hot states together.
    MenuActive = false;
    for (int i = 0; i < ItemCount(); ++i)
        if (TspSkinMainMenuBarItem* o = Item(i); o->Down() || o->Active) {
            o->SetDown(false);
            break;
        }
    ActiveObject = -1;
}

void TspSkinMainMenuBar::ReleaseDownItem()
{
    for (int i = 0; i < ItemCount(); ++i)
        if (TspSkinMainMenuBarItem* o = Item(i); o->Down()) {
            o->SetDown(false);
            // SetDown(false) has also cleared Active, so it is set again afterwards. The item's
            // popup is closed, but the item stays hot for keyboard use.
            o->Active = true;
            DrawObject(o);
            break;
        }
}

namespace {
// Gives null for objects that are not menu items, such as the child buttons at the front of the
// list.
TspSkinMainMenuBarItem* AsBarItem(const std::unique_ptr<TspMenuBarObject>& O)
{
    return dynamic_cast<TspSkinMainMenuBarItem*>(O.get());
}
}  // namespace

// Both directions share one routine; going back just hands it the list in reverse.
void TspSkinMainMenuBar::SelectNextBarItem() { StepMenuItems(ObjectList.begin(), ObjectList.end(), AsBarItem); }
void TspSkinMainMenuBar::SelectPrevBarItem() { StepMenuItems(ObjectList.rbegin(), ObjectList.rend(), AsBarItem); }

// Presses the held item if it has no subitems, or the hot item when no popup is open. With a popup
// open, a held item that has subitems is left alone and the result is false. The press may free
// the bar, so the loop ends right after it.
bool TspSkinMainMenuBar::ChooseActiveItem()
{
    if (!FFormSkinner)
        return false;
    const bool menuOpen = FFormSkinner->SkinMenu && FFormSkinner->SkinMenu->Visible();
    for (int i = 0; i < ItemCount(); ++i)
        if (TspSkinMainMenuBarItem* o = Item(i); (o->Down() && o->MenuItem->Count() == 0) || (o->Active && !menuOpen)) {
            o->Active = false;
            o->MouseDown(0, 0, TMouseButton::Left);
            return true;
        }
    return false;
}

// Looks for a usable item whose caption carries the accelerator. The result is true once one
// matches, even if its handlers freed it, since the key has been used.
bool TspSkinMainMenuBar::FindBarAccel(WORD VK)
{
    if (!FFormSkinner || !FFormSkinner->Form() || !FFormSkinner->Form()->Visible())
        return false;
    const bool menuOpen = FFormSkinner->SkinMenu && FFormSkinner->SkinMenu->Visible();
    for (int i = 0; i < ItemCount(); ++i) {
        TspSkinMainMenuBarItem* o = Item(i);
        if (!o->Enabled || !o->Visible || !IsAccel(VK, o->MenuItem->Caption()))
            continue;
        // The items' OnItemMouseLeave and OnItemMouseEnter may free the bar.
        const TLifeWatch watch(o);
        o->MouseEnter();
        if (watch.Gone())
            return true;
        // With a popup already open, MouseEnter has moved it from the held item to this one, so a
        // press would open it a second time.
        if (!(menuOpen && o->MenuItem->Count() > 0))
            o->MouseDown(0, 0, TMouseButton::Left);
        return true;
    }
    return false;
}

void TspSkinMainMenuBar::DeclarePublished(TPublisher<TspSkinMainMenuBar>& P)
{
    // The bar starts at the top of its form, on its piece.
    P.Property("Align", &TspSkinMainMenuBar::Align, &TspSkinMainMenuBar::SetAlign, alTop);
    // This default and the one for Align repeat values set in the constructor, so they have to be
    // changed together.
    P.Property("SkinDataName", &TspSkinMainMenuBar::SkinDataName, &TspSkinMainMenuBar::SetSkinDataName,
               std::string("mainmenubar"));
    P.Property("MainMenu", &TspSkinMainMenuBar::MainMenu, &TspSkinMainMenuBar::SetMainMenu);
    P.Property("FormSkinner", &TspSkinMainMenuBar::FormSkinner, &TspSkinMainMenuBar::SetFormSkinner);
    P.Property("UseSkinSize", &TspSkinMainMenuBar::UseSkinSize, nullptr, true);
    P.Property("UseSkinFont", &TspSkinMainMenuBar::UseSkinFont, nullptr, true);
    P.Property("ScrollMenu", &TspSkinMainMenuBar::ScrollMenu, nullptr, true);
    P.Property("DefItemFont", &TspSkinMainMenuBar::DefItemFont, &TspSkinMainMenuBar::SetDefItemFont);
    P.Property("DefaultHeight", &TspSkinMainMenuBar::DefaultHeight, &TspSkinMainMenuBar::SetDefaultHeight, 22);
    P.Property("PopupToUp", &TspSkinMainMenuBar::PopupToUp, nullptr, false);
    P.Property("OnMainMenuItemClick", &TspSkinMainMenuBar::OnMainMenuItemClick);
    P.Property("ToolBarMode", &TspSkinMainMenuBar::ToolBarMode, &TspSkinMainMenuBar::SetToolBarMode, false);
    P.Property("ToolBarModeItemTransparent", &TspSkinMainMenuBar::ToolBarModeItemTransparent,
               &TspSkinMainMenuBar::SetToolBarModeItemTransparent, false);
    P.Property("DefaultWidth", &TspSkinMainMenuBar::DefaultWidth, &TspSkinMainMenuBar::SetDefaultWidth, 0);
    P.Property("OnItemMouseEnter", &TspSkinMainMenuBar::OnItemMouseEnter);
    P.Property("OnItemMouseLeave", &TspSkinMainMenuBar::OnItemMouseLeave);
}

void RegisterSkinMenuBarClasses() { RegisterClasses<TspSkinMainMenu, TspSkinMainMenuBar>(); }
