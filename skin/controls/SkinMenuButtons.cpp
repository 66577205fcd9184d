/*
 * Lays a drop-down menu over two kinds of skinned button through one template core, which both
 * button classes here share. A left press passes through MouseDown, where CanMenuTrack decides
 * whether it belongs to the menu; if so, PressForMenu sinks the button and TrackMenu shows the
 * popup menu or the images menu. The end comes back as WM_SKINMENUCLOSE or as the images menu's
 * close notice, and both lead to MenuTrackEnded. FMenuTracked ties this together: while it is set,
 * mouse release and hover stay away from the base class and the drawing code shows the drop-down
 * part as pressed. Drawing chooses between tool or resizable pieces, the button's own drop-down
 * piece and a default look for when there is no piece.
 */
#include "skin/controls/SkinMenuButtons.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gui/Menus.h"
#include "platform/user/Input.h"
#include "platform/user/WindowRegion.h"
#include "skin/controls/SkinButtonState.h"
#include "skin/core/GlyphLayout.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"

namespace {

// A zero or negative extent in either direction counts as empty, so (5, 5, 5, 20) is empty
// although it is 15 high. The drawing code uses this to tell that a piece has no picture for a
// state.
bool EmptyButtonRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }

TRect Shifted(TRect R, int DX, int DY)
{
    R.left += DX;
    R.right += DX;
    R.top += DY;
    R.bottom += DY;
    return R;
}

// A control 80 by 25 whose client origin lies at (300, 200) on the screen gives (300, 200, 380,
// 225).
TRect ScreenRectOf(TControl* C)
{
    const TPoint tl = C->ClientToScreen(TPoint(0, 0));
    return TRect(tl.x, tl.y, tl.x + C->Width(), tl.y + C->Height());
}

}  // namespace

// A skinned menu is handed the whole rectangle, so it can place itself around it; a plain menu
// only gets the lower left corner. The handlers that run meanwhile may free Sender, so a caller
// has to check before it touches itself again.
void PopupMenuBelow(TPopupMenu* Menu, TControl* Sender, const TRect& R)
{
    if (auto* skinned = dynamic_cast<ISkinMenuPopup*>(Menu)) {
        skinned->PopupFromRect2(Sender, R, false);
        return;
    }
    Menu->SetPopupComponent(Sender);
    Menu->Popup(R.left, R.bottom);
    // The plain menu path sends the close message itself. For the buttons here this is what runs
    // MenuTrackEnded; without it the button would stay down with FMenuTracked set.
    Sender->Perform(WM_SKINMENUCLOSE, 0, 0);
}

// ---- the shared core ------------------------------------------------------------------

template <class TBase>
TspMenuButtonCore<TBase>::TspMenuButtonCore(TComponent* AOwner) : TBase(AOwner)
{
    // The two base classes keep the piece name in differently named members, so the choice is made
    // at compile time. PieceName makes the same choice when reading.
    if constexpr (std::is_base_of_v<TspSkinControl, TBase>)
        this->FSkinDataName = "toolmenubutton";
    else
        this->SkinDataName = "toolmenubutton";
}

template <class TBase>
TspMenuButtonCore<TBase>::~TspMenuButtonCore()
{
    // The images menu may outlive the button, and its notices would then call into freed memory.
    LetGoOfImagesMenu();
}

// Clears the images menu's notices that still point at this button.
template <class TBase>
void TspMenuButtonCore<TBase>::UnhookImagesMenu()
{
    ISkinImagesMenuPopup* menu = ImagesMenu();
    if (!menu)
        return;
    // The menu can be shared, and another button may have put its own notices there since. Only a
    // notice whose target is this very object is cleared.
    for (TNotifyEvent* e : {&menu->InternalChangeNotice(), &menu->InternalCloseNotice()})
        if (e->Data() == static_cast<void*>(this))
            *e = nullptr;
}

// The row lets go of the images menu; one that lives on no longer calls
// this button (a freed one takes its notices with it).
template <class TBase>
void TspMenuButtonCore<TBase>::LetGoOfImagesMenu()
{
    if (!IsBeingFreed(FSkinImagesMenu))
        UnhookImagesMenu();
    FSkinImagesMenu = nullptr;
}

// A component that is no images menu counts as null, so assigning one simply lets go of the
// current menu. The old menu must be unhooked before the new reference is stored, because
// LetGoOfImagesMenu finds it through FSkinImagesMenu. Only the change notice is hooked here; the
// close notice is set each time the menu is shown.
template <class TBase>
void TspMenuButtonCore<TBase>::SetSkinImagesMenu(TComponent* Value)
{
    if (Value && !dynamic_cast<ISkinImagesMenuPopup*>(Value))
        Value = nullptr;
    if (Value == FSkinImagesMenu)
        return;
    LetGoOfImagesMenu();
    SetComponentReference(this, FSkinImagesMenu, Value);
    if (ISkinImagesMenuPopup* menu = ImagesMenu())
        menu->InternalChangeNotice() = MakeEvent(this, &TspMenuButtonCore::ImagesMenuChanged);
    this->Repaint();
}

template <class TBase>
void TspMenuButtonCore<TBase>::SetUseImagesMenuImage(bool Value)
{
    FUseImagesMenuImage = Value;
    this->Repaint();
}

template <class TBase>
void TspMenuButtonCore<TBase>::SetUseImagesMenuCaption(bool Value)
{
    FUseImagesMenuCaption = Value;
    this->Repaint();
}

template <class TBase>
void TspMenuButtonCore<TBase>::ImagesMenuChanged(TObject*)
{
    this->Repaint();
}

// The images menu's counterpart to WM_SKINMENUCLOSE; the true lets MenuClosed tell the two ways of
// closing apart.
template <class TBase>
void TspMenuButtonCore<TBase>::ImagesMenuClosed(TObject*)
{
    MenuTrackEnded(true);
}

template <class TBase>
const std::string& TspMenuButtonCore<TBase>::PieceName() const
{
    if constexpr (std::is_base_of_v<TspSkinControl, TBase>)
        return this->FSkinDataName;
    else
        return this->SkinDataName;
}

// The names are compared exactly. The default "toolmenubutton" matches neither this test nor
// ResizePiece, so it is treated as a drop-down piece with its own TrackButtonRect.
template <class TBase>
bool TspMenuButtonCore<TBase>::ToolPiece() const
{
    return PieceName() == "toolbutton" || PieceName() == "bigtoolbutton";
}

template <class TBase>
bool TspMenuButtonCore<TBase>::ResizePiece() const
{
    return PieceName() == "resizebutton" || PieceName() == "resizetoolbutton";
}

template <class TBase>
void TspMenuButtonCore<TBase>::SetTrackButtonMode(bool Value)
{
    FTrackButtonMode = Value;
    if (this->FIndex == -1)
        this->Repaint();
}

template <class TBase>
void TspMenuButtonCore<TBase>::GetSkinData()
{
    // The base goes first, since the FIndex tested next says whether there is a piece at all; -1
    // stands for none. Only a piece of the menu button kind carries a TrackButtonRect.
    TBase::GetSkinData();
    if (this->FIndex == -1)
        return;
    if (auto* p = dynamic_cast<TspDataSkinMenuButtonControl*>(this->FSD->CtrlList[this->FIndex].get()))
        TrackButtonRect = p->TrackButtonRect;
}

// TrackButtonRect is given in the piece's original size, so it has to follow the edge that moves
// when the button is larger. In mode 2, with a piece 80 wide, a part from 65 to 80 and a button
// 120 wide, the shift is 40 and the part lies from 105 to 120. Mode 3 does the same downwards;
// other modes leave the part in place. Without such a piece the part is a strip at the right edge.
template <class TBase>
TRect TspMenuButtonCore<TBase>::TrackPartRect()
{
    if (this->FIndex != -1 && !ToolPiece() && !ResizePiece()) {
        TRect r = TrackButtonRect;
        const int mode = this->CalcResizeMode();
        if (mode == 2)
            r = Shifted(r, this->Width() - this->SkinWidth(), 0);
        else if (mode == 3)
            r = Shifted(r, 0, this->Height() - this->SkinHeight());
        return r;
    }
    return TRect(this->Width() - kTrackPartSize, 0, this->Width(), this->Height());
}

// With no menu set the answer is false and the button works as an ordinary one. Outside
// track-button mode a press anywhere opens the menu; in that mode only the drop-down part does,
// and the rest still clicks.
template <class TBase>
bool TspMenuButtonCore<TBase>::CanMenuTrack(int X, int Y)
{
    if (!FSkinPopupMenu && !ImagesMenu())
        return false;
    if (!FTrackButtonMode)
        return true;
    return PointInsideRect(TrackPartRect(), TPoint(X, Y));
}

template <class TBase>
void TspMenuButtonCore<TBase>::TrackMenu()
{
    // A flat speed button is drawn transparent while its menu shows.
    auto seeThrough = [&] {
        if constexpr (std::is_base_of_v<TspSkinSpeedButton, TBase>)
            if (this->Flat() && !this->Transparent())
                this->SetOpaqueStyle(true);
    };
    if (FSkinPopupMenu) {
        seeThrough();
        // The menu's handlers, and this button's OnHideTrackMenu when the
        // menu does not open, may free this button.
        const TLifeWatch watch(this);
        if (!RaiseEvent(watch, OnShowTrackMenu, this))
            return;
        PopupMenuBelow(FSkinPopupMenu, this, ScreenRectOf(this));
        // Nothing after the popup call may touch a member before this test, since a menu handler
        // can have freed the button.
        if (watch.Gone())
            return;
    }
    if (ISkinImagesMenuPopup* menu = ImagesMenu()) {
        seeThrough();
        if (!RaiseEvent(this, OnShowTrackMenu, this))
            return;
        // Set right before showing rather than when the menu is assigned, so that a menu shared by
        // several buttons reports its closing to the one that opened it.
        menu->InternalCloseNotice() = MakeEvent(this, &TspMenuButtonCore::ImagesMenuClosed);
        menu->PopupFromRect(ScreenRectOf(this));
    }
}

// The flag is cleared first, so whatever SetDown draws or raises already sees the menu as closed.
// FMouseIn is then worked out anew, because the pointer may have gone anywhere while the menu was
// up. OnHideTrackMenu may free the button, and in that case MenuClosed must not run.
template <class TBase>
void TspMenuButtonCore<TBase>::MenuTrackEnded(bool FromImagesMenu)
{
    FMenuTracked = false;
    // Through the setter: the fade restarts and DownChanged runs.
    this->SetDown(false);
    this->FMouseIn = PointerInAfterClose();
    if (!RaiseEvent(this, OnHideTrackMenu, this))
        return;
    MenuClosed(FromImagesMenu);
}

// Callers set FMenuTracked beforehand: the pictures drawn while the menu shows depend on it, and
// MenuTrackEnded clears it. The menu's handlers may free the button during this call, so callers
// return right after it without using a member.
template <class TBase>
void TspMenuButtonCore<TBase>::PressForMenu()
{
    if (!this->FDown)
        this->SetDown(true);
    TrackMenu();
}

template <class TBase>
void TspMenuButtonCore<TBase>::Notification(TComponent* AComponent, TOperation Operation)
{
    TBase::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FSkinPopupMenu)
        FSkinPopupMenu = nullptr;
    // The images menu goes through LetGoOfImagesMenu instead of being set to null, because a menu
    // that is removed without being freed would keep its notices to this button.
    if (Operation == opRemove && AComponent == FSkinImagesMenu)
        LetGoOfImagesMenu();
}

template <class TBase>
void TspMenuButtonCore<TBase>::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_SKINMENUCLOSE) {
        // The message ends here and is not passed on to the base class. The button may already be
        // gone when the call returns.
        MenuTrackEnded();
        return;
    }
    TBase::WndProc(Message);
}

template <class TBase>
void TspMenuButtonCore<TBase>::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == TMouseButton::Left) {
        // Decided anew on each left press, so in track-button mode a press on the main part clears
        // the flag and goes on to the base as a normal click.
        FMenuTracked = CanMenuTrack(X, Y);
        this->FMouseIn = true;
        if (this->FIndex != -1)
            this->StopAnimate();
        if (FMenuTracked) {
            PressForMenu();
            return;
        }
    }
    TBase::MouseDown(Button, Shift, X, Y);
}

template <class TBase>
void TspMenuButtonCore<TBase>::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The release of a press that opened the menu is dropped, as the base would take it for the
    // end of a click. The button stays down until MenuTrackEnded lifts it.
    if (FMenuTracked)
        return;
    TBase::MouseUp(Button, Shift, X, Y);
}

template <class TBase>
void TspMenuButtonCore<TBase>::MouseEnter()
{
    // While the menu shows, entering and leaving only keep FMouseIn up to date; the base's own
    // hover handling is held back, so the look belonging to the open menu is not disturbed.
    // MouseLeave does the same.
    if (FMenuTracked && !this->ComponentState().Contains(csDesigning)) {
        this->FMouseIn = true;
        return;
    }
    TBase::MouseEnter();
}

template <class TBase>
void TspMenuButtonCore<TBase>::MouseLeave()
{
    if (FMenuTracked && !this->ComponentState().Contains(csDesigning)) {
        this->FMouseIn = false;
        return;
    }
    TBase::MouseLeave();
}

// The images menu's selected item, when asked for, takes the place of the
// button's own picture (and, when asked too, of its caption).
template <class TBase>
void TspMenuButtonCore<TBase>::DrawGlyphCaption(TCanvas* Canvas, TRect R, bool ADown, bool AActive)
{
    TCustomImageList* images = nullptr;
    int index = -1;
    std::string caption;
    ISkinImagesMenuPopup* menu = ImagesMenu();
    // All of it must hold: the option is on, a menu is set, it reports a selected item and an
    // image list came with it. Otherwise the base draws the button's own glyph and caption, and
    // FUseImagesMenuCaption has no effect.
    if (FUseImagesMenuImage && menu && menu->SelectedPicture(images, index, caption) && images) {
        bool marker = false;
        TColor markerColor = 0;
        if constexpr (std::is_base_of_v<TspSkinSpeedButton, TBase>) {
            marker = this->FDrawColorMarker;
            markerColor = this->FColorMarkerValue;
        }
        // With a clear brush the text does not fill its background over the face already drawn.
        Canvas->Brush()->SetStyle(bsClear);
        DrawImageAndText(Canvas, R, this->FMargin, this->FSpacing, this->FLayout,
                         FUseImagesMenuCaption ? caption : this->CaptionText(), index, images, false, this->Enabled(),
                         marker, markerColor);
        return;
    }
    TBase::DrawGlyphCaption(Canvas, R, ADown, AActive);
}

template <class TBase>
void TspMenuButtonCore<TBase>::DrawDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const int w = this->Width(), h = this->Height();
    const TRect strip = MarkerStrip();
    const bool hot = this->Hot();
    const bool pressed = this->FDown && this->FMouseIn;
    if (FTrackButtonMode) {
        TRect main(0, 0, w, h);
        // A strip with a top above 0 is taken to run along the bottom, any other to stand at the
        // right. On a button 100 by 40, a strip (85, 0, 100, 40) leaves (0, 0, 85, 40) for the
        // main part, and a strip (0, 25, 100, 40) leaves (0, 0, 100, 25).
        if (strip.top > 0)
            main.bottom = strip.top;
        else
            main.right = strip.left;
        // While the menu shows, only the drop-down part looks pressed and the main part just looks
        // hot, although FDown is set for the whole button.
        if (FMenuTracked) {
            this->DrawDefaultFace(c, main, false, true);
            this->DrawDefaultFace(c, strip, true, false);
        } else {
            this->DrawDefaultFace(c, main, pressed, hot);
            this->DrawDefaultFace(c, strip, pressed, hot);
        }
    } else {
        this->DrawDefaultFace(c, TRect(0, 0, w, h), pressed, hot);
    }
    this->SetDefaultLookFont(c);
    TRect text(0, 0, w, h);
    if (strip.top > 0)
        text.bottom = strip.top;
    else
        text.right = strip.left;
    this->DrawGlyphCaption(c, text, this->FDown, this->FMouseIn);
    // The speed button's arrow sinks while pressed or while its menu shows;
    // the push button's stays put.
    TRect arrow = strip;
    if (std::is_base_of_v<TspSkinSpeedButton, TBase> && (pressed || FMenuTracked))
        arrow = Shifted(arrow, 2, 2);
    DrawDropDownArrow(c, arrow, clBtnText);
}

// A piece without a normal marker picture gets a drawn arrow. Otherwise the picture follows the
// state, and an open menu counts as pressed; if the piece leaves out the picture for that state,
// the normal one is used.
template <class TBase>
void TspMenuButtonCore<TBase>::DrawMarker(TCanvas* C, TRect Strip, bool APressed, bool AHot, TColor FontColor)
{
    if (EmptyButtonRect(this->MenuMarkerRect) || !this->Picture) {
        DrawDropDownArrow(C, Strip, FMenuTracked ? this->DownFontColor : FontColor);
        return;
    }
    const TRect src = APressed || FMenuTracked ? this->MenuMarkerDownRect
                      : AHot                   ? this->MenuMarkerActiveRect
                                               : this->MenuMarkerRect;
    DrawMarkerPicture(C, Strip, EmptyButtonRect(src) ? this->MenuMarkerRect : src);
}

template <class TBase>
void TspMenuButtonCore<TBase>::DrawMarkerPicture(TCanvas* C, TRect Strip, const TRect& Src)
{
    if (EmptyButtonRect(Src) || !this->Picture)
        return;
    // The marker is copied to a bitmap of its own so that its transparent colour applies to it
    // alone. It is then centred with whole-number halves: in a strip starting at 85 and 15 wide, a
    // marker 8 wide begins at 85 + 7 - 4 = 88.
    TBitmap m;
    m.SetSize(RectWidthOf(Src), RectHeightOf(Src));
    m.Canvas()->CopyRect(TRect(0, 0, m.Width(), m.Height()), this->Picture->Canvas(), Src);
    m.SetTransparent(true);
    m.SetTransparentColor(this->MenuMarkerTransparentColor);
    C->Draw(Strip.left + RectWidthOf(Strip) / 2 - m.Width() / 2, Strip.top + RectHeightOf(Strip) / 2 - m.Height() / 2,
            &m);
}

// The tool-button and resizable pieces: the pictures, drawn for the main and
// the drop-down part apart in track-button mode, then caption, focus and the
// marker. The push button draws from its own state; the speed button from
// the state it is handed, so the two pictures of its hover fade differ.
template <class TBase>
void TspMenuButtonCore<TBase>::DrawOwnPicture(TBitmap* B, bool ADown, bool AActive)
{
    constexpr bool speed = std::is_base_of_v<TspSkinSpeedButton, TBase>;
    const int w = this->Width(), h = this->Height();
    const bool down = speed ? ADown : this->FDown;
    const bool hot = speed ? AActive : this->Hot();
    const bool pressed = speed ? ADown && AActive : this->FDown && this->FMouseIn;
    const TRect strip = MarkerStrip();
    // A flat speed button shows no picture in its normal state (whatever
    // picture the piece gives its other states).
    bool flat = false;
    if constexpr (speed)
        flat = this->Flat();
    auto part = [&](const TRect& dst, bool partPressed, bool partHot) {
        if (RectWidthOf(dst) <= 0 || RectHeightOf(dst) <= 0 || !this->Picture)
            return;
        if (flat && !partPressed && !partHot)
            return;
        const TRect src = ButtonStateSkinRect(*this, partPressed, partHot);
        TBitmap p;
        if (ToolPiece()) {
            p.SetSize(RectWidthOf(dst), RectHeightOf(dst));
            CreateStretchImage(&p, this->Picture, src, this->ClRect, true);
        } else {
            // Fitting and composing run on a copy, because a part may be smaller than the button
            // and the button's own geometry must stay as it is for the caption and focus drawn
            // afterwards.
            TspSkinPieceGeometry g = *this;
            int pw = RectWidthOf(dst), ph = RectHeightOf(dst);
            g.FitSize(true, pw, ph);
            g.Compose(&p, this->Picture, src, pw, ph, true);
        }
        B->Canvas()->Draw(dst.left, dst.top, &p);
    };
    const TRect whole(0, 0, w, h);
    if (FTrackButtonMode) {
        TRect main = whole;
        if (strip.top > 0)
            main.bottom = strip.top;
        else
            main.right = strip.left;
        if (FMenuTracked) {
            part(main, false, true);
            part(strip, true, true);
        } else {
            part(main, pressed, hot);
            part(strip, pressed, hot);
        }
    } else {
        part(whole, pressed, hot);
    }
    TCanvas* c = B->Canvas();
    this->SetStateFont(c, down, hot);
    if (this->ShowFocus)
        this->DrawFocus(c, this->NewClRect);
    // The caption keeps to the piece's client area, or to the whole button if that has no width,
    // and is then cut at the strip. With a client area ending at 96 and a strip starting at 85,
    // the text ends at 85.
    TRect text = RectWidthOf(this->NewClRect) > 0 ? this->NewClRect : whole;
    if (strip.top > 0)
        text.bottom = std::min(text.bottom, strip.top);
    else
        text.right = std::min(text.right, strip.left);
    this->DrawGlyphCaption(c, text, down, hot);
    // On the plain tool-button pieces the push button's marker sinks while
    // pressed or while its menu shows; the speed button's stays put.
    TRect marker = strip;
    if (!speed && ToolPiece() && (pressed || FMenuTracked))
        marker = Shifted(marker, 2, 2);
    // The standard arrow, when chosen, takes precedence over the marker pictures of the piece.
    // StandardArrow fills in the direction through its argument.
    if (int direction = 0; StandardArrow(direction))
        DrawArrow(c, marker, c->Font()->Color(), direction);
    else
        DrawMarker(c, marker, pressed, hot, c->Font()->Color());
}

template <class TBase>
void TspMenuButtonCore<TBase>::DrawButtonState(TBitmap* B, TRect R, bool ADown, bool AActive)
{
    if (ToolPiece() || ResizePiece()) {
        DrawOwnPicture(B, ADown, AActive);
        return;
    }
    // The button's own drop-down piece: while its menu shows, the hot look
    // with the drop-down part cut from the pressed picture.
    if (FMenuTracked && FTrackButtonMode && !EmptyButtonRect(TrackButtonRect) && !EmptyButtonRect(this->DownSkinRect) &&
        this->Picture) {
        TBase::DrawButtonState(B, this->ActiveSkinRect, false, true);
        // TrackButtonRect counts from the piece's corner, so adding the corner of the pressed
        // picture gives its place in the skin picture: a part (65, 0, 80, 25) with the pressed
        // picture at (0, 50) is read from (65, 50, 80, 75). The target is the same part moved
        // along with the button's size, so nothing is stretched.
        TRect src = TrackButtonRect;
        src = Shifted(src, this->DownSkinRect.left, this->DownSkinRect.top);
        B->Canvas()->CopyRect(TrackPartRect(), this->Picture->Canvas(), src);
        return;
    }
    TBase::DrawButtonState(B, R, ADown, AActive);
}

// The template bodies live in this source file, so only the bases named here can be linked from
// elsewhere. A further kind of button needs its own line.
template class TspMenuButtonCore<TspSkinButton>;
template class TspMenuButtonCore<TspSkinSpeedButton>;

// ---- push button ------------------------------------------------------------------------

TspSkinMenuButton::TspSkinMenuButton(TComponent* AOwner) : TspMenuButtonCore(AOwner)
{
    FSpaceSupport = false;  // Space opens the menu or clicks here
}

void TspSkinMenuButton::DeclarePublished(TPublisher<TspSkinMenuButton>& P)
{
    using C = TspSkinMenuButton;
    // The default named here is the one the core's constructor sets; the two have to be changed
    // together.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "toolmenubutton");
    P.Property("SkinPopupMenu", &C::SkinPopupMenu, &C::SetSkinPopupMenu);
    P.Property("SkinImagesMenu", &C::SkinImagesMenu, &C::SetSkinImagesMenu).StoredIf(&C::SkinImagesMenuStored);
    P.Property("UseImagesMenuImage", &C::UseImagesMenuImage, &C::SetUseImagesMenuImage, false);
    P.Property("UseImagesMenuCaption", &C::UseImagesMenuCaption, &C::SetUseImagesMenuCaption, false);
    P.Property("TrackButtonMode", &C::TrackButtonMode, &C::SetTrackButtonMode, false);
    P.Property("OnShowTrackMenu", &C::OnShowTrackMenu);
    P.Property("OnHideTrackMenu", &C::OnHideTrackMenu);
}

// Asks the system which window lies under the pointer at this moment, since FMouseIn can be out of
// date after a menu. A button without a window yields false.
bool TspSkinMenuButton::PointerInAfterClose()
{
    if (!HandleAllocated())
        return false;
    POINT p{};
    GetCursorPos(&p);
    return WindowFromPoint(p) == Handle();
}

// MouseLeave did not reach the base while the menu was up, so the layer is hidden here if the
// pointer has moved away.
void TspSkinMenuButton::MenuClosed(bool FromImagesMenu)
{
    if (!FMouseIn)
        HideLayer();
    if (FromImagesMenu)
        StartMorph();
    else
        Repaint();
}

// Space opens the menu (or, in track-button mode, clicks on release); one
// Enter press clicks once, through the dialog key of the button. The
// caption's accelerator opens the menu as a press would.
void TspSkinMenuButton::WndProc(TMessage& Message)
{
    const bool anyMenu = FSkinPopupMenu || ImagesMenu();
    // Left out in track-button mode, where the accelerator goes on to the base class. FMenuTracked
    // has to be set by hand, because no MouseDown has run to set it.
    if (Message.Msg == CM_DIALOGCHAR && !FTrackButtonMode && anyMenu &&
        IsAccel(static_cast<WORD>(Message.WParam), Caption())) {
        if (CanFocused() && CanFocus())
            SetFocus();
        FMenuTracked = true;
        PressForMenu();
        // Tells the sender that the accelerator has been used. The result belongs to the message
        // and not to the button, so it can be written even if a menu handler freed the button.
        Message.Result = 1;
        return;
    }
    if (CanFocused() && FSkinPopupMenu) {
        // In track-button mode the key down goes on to the button itself.
        if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_SPACE && !FTrackButtonMode) {
            FMenuTracked = true;
            PressForMenu();
            return;
        }
        if (Message.Msg == WM_KEYUP && Message.WParam == VK_SPACE) {
            // A release that arrives while the menu is still tracked belongs to the key press that
            // opened it and does not click. In either case the base does not see this release, so
            // there is just one click.
            if (!FMenuTracked) {
                SetDown(false);
                RaiseEvent(this, OnClick, this);
            }
            return;
        }
    }
    TspMenuButtonCore::WndProc(Message);
}

// ---- speed button -----------------------------------------------------------------------

TspSkinMenuSpeedButton::TspSkinMenuSpeedButton(TComponent* AOwner) : TspMenuButtonCore(AOwner) {}

void TspSkinMenuSpeedButton::DeclarePublished(TPublisher<TspSkinMenuSpeedButton>& P)
{
    using C = TspSkinMenuSpeedButton;
    // The piece name is a plain field in this class, so the property names the field and no
    // setter, unlike the push button's.
    P.Property("SkinDataName", &C::SkinDataName, nullptr, "toolmenubutton");
    P.Property("SkinPopupMenu", &C::SkinPopupMenu, &C::SetSkinPopupMenu);
    P.Property("SkinImagesMenu", &C::SkinImagesMenu, &C::SetSkinImagesMenu).StoredIf(&C::SkinImagesMenuStored);
    P.Property("UseImagesMenuImage", &C::UseImagesMenuImage, &C::SetUseImagesMenuImage, false);
    P.Property("UseImagesMenuCaption", &C::UseImagesMenuCaption, &C::SetUseImagesMenuCaption, false);
    P.Property("TrackButtonMode", &C::TrackButtonMode, &C::SetTrackButtonMode, false);
    P.Property("TrackPosition", &C::TrackPosition, &C::SetTrackPosition, sptpRight);
    P.Property("NewStyle", &C::NewStyle, &C::SetNewStyle, false);
    P.Property("OnShowTrackMenu", &C::OnShowTrackMenu);
    P.Property("OnHideTrackMenu", &C::OnHideTrackMenu);
}

void TspSkinMenuSpeedButton::SetTrackPosition(TspTrackPosition Value)
{
    FTrackPosition = Value;
    Repaint();
}

// DrawButtonState uses the new style only with this piece name, so switching the style on sets the
// name too. Switching it off leaves the name as it is.
void TspSkinMenuSpeedButton::SetNewStyle(bool Value)
{
    FNewStyle = Value;
    if (Value)
        SkinDataName = "resizetoolbutton";
}

// The track position counts only together with the new style; in every other case the core decides
// where the strip lies.
TRect TspSkinMenuSpeedButton::MarkerStrip()
{
    if (FNewStyle && FTrackPosition == sptpBottom)
        return TRect(0, Height() - kTrackPartSize, Width(), Height());
    return TspMenuButtonCore::MarkerStrip();
}

bool TspSkinMenuSpeedButton::StandardArrow(int& Direction) const
{
    Direction = FArrowType;
    return FDrawStandardArrow;
}

// Null if there is no skin, the skin is empty, it lacks the name or the entry is not a button
// piece, so callers have to test the result.
TspDataSkinButtonControl* TspSkinMenuSpeedButton::ButtonPiece(const char* Name) const
{
    const int i = FSD && !FSD->Empty ? FSD->GetControlIndex(Name) : -1;
    return i == -1 ? nullptr : dynamic_cast<TspDataSkinButtonControl*>(FSD->CtrlList[static_cast<std::size_t>(i)].get());
}

void TspSkinMenuSpeedButton::Paint()
{
    if (!ReadyToPaint())
        return;
    // Only pressed-and-hot, a shown menu or a button that is not flat gets a
    // picture; a flat button otherwise (hot, or down in a group) draws its
    // glyph, caption and marker straight onto its surface.
    const bool atRest = FFlat && !(FDown && FMouseIn) && !FMenuTracked;
    if (atRest)
        DrawFlatAtRest(Canvas());
    else
        TspButtonCore::Paint();
}

// With its own drop-down piece the caption takes the piece's client area and the marker gets all
// that lies to the right of it: on a button 100 wide with a client area ending at 82, the marker
// is centred between 82 and 100. With other pieces, or none, caption and marker are parted by the
// strip.
void TspSkinMenuSpeedButton::DrawFlatAtRest(TCanvas* C)
{
    const int w = Width(), h = Height();
    const bool ownPiece = FIndex != -1 && !ToolPiece() && !ResizePiece();
    const TRect strip = MarkerStrip();
    TRect text(0, 0, w, h);
    if (ownPiece)
        text = NewClRect;
    else if (strip.top > 0)
        text.bottom = strip.top;
    else
        text.right = strip.left;
    SetFlatFont(C);
    // Comes after SetFlatFont, which would otherwise put its own colour over the grey one.
    if (!Enabled())
        C->Font()->SetColor(clBtnShadow);
    // Neither down nor hot counts here: the flat look never takes a tool
    // bar's hot images.
    DrawGlyphCaption(C, text, false, false);
    TRect marker = strip;
    if (ownPiece)
        marker = TRect(text.right, 0, w, h);
    else if (strip.top > 0)
        marker = TRect(text.left, strip.top, text.right, h);
    if (FIndex == -1)
        DrawDropDownArrow(C, marker, clBtnText);
    else if (!EmptyButtonRect(MenuMarkerFlatRect) && Picture)
        DrawMarkerPicture(C, marker, MenuMarkerFlatRect);
    else
        DrawDropDownArrow(C, marker, FSD->SkinColors() ? FSD->SkinColors()->cBtnText : clBtnText);
}

// The grey-image switch is on only during this call, so the flat drawing at rest, which Paint does
// without coming through here, runs with it off.
void TspSkinMenuSpeedButton::DrawButtonState(TBitmap* B, TRect R, bool ADown, bool AActive)
{
    FGreyDisabledImages = true;
    if (FNewStyle && PieceName() == "resizetoolbutton")
        DrawNewStyle(B, ADown, AActive);
    else
        TspMenuButtonCore::DrawButtonState(B, R, ADown, AActive);
    FGreyDisabledImages = false;
}

// The resizable tool piece is preferred, with the resizable button piece in its place if the skin
// lacks it. With neither, nothing is drawn, not even the caption.
void TspSkinMenuSpeedButton::DrawNewStyle(TBitmap* B, bool ADown, bool AActive)
{
    TspDataSkinButtonControl* body = ButtonPiece("resizetoolbutton");
    if (!body)
        body = ButtonPiece("resizebutton");
    if (!body)
        return;
    const bool pressed = ADown && AActive;
    // The button is divided only while hot; otherwise the body covers it in one piece, even in
    // track-button mode.
    const bool split = AActive && FTrackButtonMode;
    const TRect whole(0, 0, Width(), Height());
    const TRect strip = MarkerStrip();
    const TRect rest = BesideStrip(strip);
    TspDataSkinButtonControl* drop = nullptr;
    if (split) {
        drop = ButtonPiece(FTrackPosition == sptpBottom ? "htracktoolbutton" : "vtracktoolbutton");
        if (!drop)
            drop = body;
    }
    // A drop-down piece of its own is laid over a body of full size, while a body standing in for
    // it must shrink so that two faces sit side by side. On a button 100 wide with a strip from
    // 85, the body is 100 wide in the first case and 85 in the second.
    const TRect bodyRect = split && drop == body ? rest : whole;
    // Each piece composed at the size of its place from its own picture.
    auto place = [&](TspDataSkinButtonControl* piece, const TRect& at, bool down, bool hot) {
        TspSkinPieceGeometry g;
        g.CopyFromPiece(*piece, *FSD);
        int pw = RectWidthOf(at), ph = RectHeightOf(at);
        if (pw <= 0 || ph <= 0 || !g.Picture)
            return;
        g.FitSize(true, pw, ph);
        TBitmap p;
        g.Compose(&p, g.Picture, ButtonStateSkinRect(*piece, down, hot), pw, ph, true);
        B->Canvas()->Draw(at.left, at.top, &p);
    };
    // While the menu shows in track-button mode the body stays raised and only the drop-down part
    // sinks; without that mode the whole body sinks. The body must be drawn first, because the
    // drop-down part may lie on top of it.
    place(body, bodyRect, pressed && !(FMenuTracked && FTrackButtonMode), AActive);
    if (split)
        place(drop, strip, FMenuTracked, true);
    TCanvas* c = B->Canvas();
    SetStateFont(c, ADown, AActive);
    DrawGlyphCaption(c, rest, ADown, AActive);
    if (EmptyButtonRect(MenuMarkerRect) || !Picture)
        DrawDropDownArrow(c, strip, FMenuTracked ? DownFontColor : c->Font()->Color());
    else
        DrawMarkerPicture(c, strip, AActive && !EmptyButtonRect(MenuMarkerActiveRect) ? MenuMarkerActiveRect : MenuMarkerRect);
}

void TspSkinMenuSpeedButton::DrawDefaultImage(TBitmap* B)
{
    FGreyDisabledImages = true;
    if (FNewStyle) {
        DrawNewStyleDefault(B);
    } else {
        // The pressed shift of the glyph is wanted for the core's default look only, so it is
        // switched off again right after.
        FGlyphPressedShift = true;
        TspMenuButtonCore::DrawDefaultImage(B);
        FGlyphPressedShift = false;
    }
    FGreyDisabledImages = false;
}

// Goes by the track position and not by the strip's shape. That fits because only the new style's
// drawing calls it, and there MarkerStrip follows the same setting.
TRect TspSkinMenuSpeedButton::BesideStrip(const TRect& Strip) const
{
    TRect rest(0, 0, Width(), Height());
    if (FTrackPosition == sptpBottom)
        rest.bottom = Strip.top;
    else
        rest.right = Strip.left;
    return rest;
}

void TspSkinMenuSpeedButton::DrawNewStyleDefault(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const TRect whole(0, 0, Width(), Height());
    const TRect strip = MarkerStrip();
    const TRect rest = BesideStrip(strip);
    const bool hot = FMouseIn;
    const bool pressed = FDown && hot;
    // Here the two parts sink separately: a press on the main part sinks that part and leaves the
    // strip hot, and an open menu does the reverse. A flat button that is neither hot nor pressed
    // gets no face.
    if (FTrackButtonMode && hot) {
        DrawDefaultFace(c, rest, pressed && !FMenuTracked, true);
        DrawDefaultFace(c, strip, FMenuTracked, !FMenuTracked);
    } else if (pressed || hot) {
        DrawDefaultFace(c, whole, pressed, hot);
    } else if (!FFlat) {
        DrawDefaultFace(c, whole, false, false);
    }
    SetDefaultLookFont(c);
    DrawGlyphCaption(c, rest, FDown, hot);
    DrawDropDownArrow(c, strip, clBtnText);
}

// Makes the area that CanMenuTrack tests the same as the strip that is drawn, so a strip along the
// bottom also opens the menu. A drop-down piece of its own keeps the area the skin gives it.
TRect TspSkinMenuSpeedButton::TrackPartRect()
{
    if (FIndex != -1 && !ToolPiece() && !ResizePiece())
        return TspMenuButtonCore::TrackPartRect();
    return MarkerStrip();
}

void RegisterSkinMenuButtonsClasses() { RegisterClasses<TspSkinMenuButton, TspSkinMenuSpeedButton>(); }
