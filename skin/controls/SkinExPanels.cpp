/*
 * Implements a captioned panel that can be closed or rolled up to a strip, on the built-in look or
 * a skin piece. Painting is also the layout step: the drawing routines store the button rectangles
 * in Buttons, and the mouse and hit-test code reads them back, so both work from the last painted
 * layout. GetSkinData refreshes the piece's rectangles, and FExPiece says whether they apply.
 * SetRollState saves the full size and constraints, shrinks the panel and later restores them,
 * with StopCheckSize suspending the size lock in SetBounds meanwhile. Code that raises an event
 * and then goes on checks a TLifeWatch first.
 */
#include "skin/controls/SkinExPanels.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "skin/controls/ValueControlParts.h"
#include "platform/user/NonClient.h"
#include "skin/core/EffectBmp.h"
#include "skin/core/GlyphLayout.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinStrips.h"
#include "skin/core/SkinWindowData.h"

#include <memory>

namespace {

bool Empty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
int W(const TRect& R) { return R.right - R.left; }
int H(const TRect& R) { return R.bottom - R.top; }
// Half-open like the drawing rectangles: the right and bottom edges are outside, so two buttons
// sharing an edge never both claim a point, and an empty rectangle contains nothing.
bool In(const TRect& R, TPoint P) { return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom; }
// Both far edges count as inside here, unlike In. Even TRect() then contains the point 0,0, so
// callers must check that a button is shown before testing its rectangle.
bool InEdges(const TRect& R, TPoint P) { return P.x >= R.left && P.x <= R.right && P.y >= R.top && P.y <= R.bottom; }
// Fallback for optional skin pictures: A unless it is empty, otherwise B. It returns a reference
// to one of its arguments, so both must outlive the use of the result.
const TRect& Or(const TRect& A, const TRect& B) { return Empty(A) ? B : A; }

void FrameFlat(TCanvas* C, TRect R, TColor Color)
{
    C->Brush()->SetColor(Color);
    C->FrameRect(R);
}

}  // namespace

TspSkinExPanel::TspSkinExPanel(TComponent* AOwner)
    : TspSkinCustomControl(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    FSkinDataName = "expanel";
    // Unrolled, the frame and client are laid straight onto the canvas; a
    // rolled panel is a strip of its own pictures, composed whole.
    ForcebackGround = true;
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption,
                                  csOpaque, csReplicatable});
    SetBounds(0, 0, 150, 100);
}

TspSkinExPanel::~TspSkinExPanel() = default;

// The image list belongs to someone else; when it is freed the pointer is dropped here, so
// DrawCaption, which tests it for null, falls back to text without an image.
void TspSkinExPanel::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FCaptionImageList)
        FCaptionImageList = nullptr;
}

// ---- properties ------------------------------------------------------------------------

void TspSkinExPanel::SetRollKind(TspExPanelRollKind Value)
{
    FRollKind = Value;
    Repaint();
}

void TspSkinExPanel::SetShowCloseButton(bool Value)
{
    FShowCloseButton = Value;
    Repaint();
}

void TspSkinExPanel::SetShowRollButton(bool Value)
{
    FShowRollButton = Value;
    Repaint();
}

// The caption height sets the client area's top and the rolled thickness, except when a piece is
// used at its own size; then the piece decides both and nothing needs laying out again.
void TspSkinExPanel::SetDefaultCaptionHeight(int Value)
{
    FDefaultCaptionHeight = Value;
    if (!(FIndex != -1 && FUseSkinSize)) {
        Repaint();
        Realign();
    }
}

void TspSkinExPanel::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    Repaint();
    Realign();
}

void TspSkinExPanel::SetGlyph(TBitmap* Value)
{
    FGlyph->Assign(Value);
    Repaint();
}

// Clamped to at least 1 because DrawCaption divides the glyph's width by this number.
void TspSkinExPanel::SetNumGlyphs(int Value)
{
    FNumGlyphs = Value < 1 ? 1 : Value;
    Repaint();
}

void TspSkinExPanel::SetSpacing(int Value)
{
    FSpacing = Value;
    Repaint();
}

void TspSkinExPanel::SetCaptionImageList(TCustomImageList* Value)
{
    SetComponentReference(this, FCaptionImageList, Value);
    Repaint();
}

void TspSkinExPanel::SetCaptionImageIndex(int Value)
{
    if (FCaptionImageIndex == Value)
        return;
    FCaptionImageIndex = Value;
    Repaint();
}

// Hides the panel without freeing it. The event comes last, so nothing of the panel is touched
// after a handler that might free it.
void TspSkinExPanel::Close()
{
    SetVisible(false);
    if (!ComponentState().Contains(csDesigning) && OnClose)
        RaiseEvent(this, OnClose, this);
}

// ---- rolling ---------------------------------------------------------------------------

int TspSkinExPanel::RolledSize() const
{
    // The thickness of the rolled strip: a width when rolled horizontally, a height when rolled
    // vertically. A RollVSkinRect from 0 to 24 vertically gives 24; without such a piece, or with
    // UseSkinSize off, the caption height is used, such as 21. It reads FRolledKind, so that must
    // be set first.
    if (FIndex != -1 && FExPiece && FUseSkinSize)
        return FRolledKind == rkRollHorizontal ? W(RollHSkinRect) : H(RollVSkinRect);
    return FDefaultCaptionHeight;
}

// Rolling and unrolling mirror each other, and the state flag changes before the size does.
// StopCheckSize covers the whole change because SetBounds would otherwise force the rolled
// thickness onto sizes set here. The event is raised last, when size, children and flags already
// agree.
void TspSkinExPanel::SetRollState(bool Value)
{
    if (FRollState == Value)
        return;
    StopCheckSize = true;
    TSizeConstraints* c = Constraints();
    if (Value) {
        ForcebackGround = false;
        // The direction is fixed at the moment of rolling. Changing RollKind on a rolled panel
        // then affects the next roll, not the dimension that has to be restored now.
        FRolledKind = FRollKind;
        FRollState = true;
        // The constraints are remembered and lifted, since a minimum height of, say, 60 would keep
        // the panel from shrinking to a 21-pixel strip. They come back on unrolling, before the
        // full size is set.
        FCMaxWidth = c->MaxWidth();
        FCMinWidth = c->MinWidth();
        FCMaxHeight = c->MaxHeight();
        FCMinHeight = c->MinHeight();
        c->SetMaxWidth(0);
        c->SetMinWidth(0);
        c->SetMaxHeight(0);
        c->SetMinHeight(0);
        // Alignment stays disabled for as long as the panel is rolled, with the matching
        // EnableAlign in the unrolling branch. Children are therefore not squeezed into the strip
        // and keep their sizes for the return.
        DisableAlign();
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetVisible(false);
        // RolledSize depends on the piece's rectangles and on FExPiece, so they are brought up to
        // date before the strip is measured.
        GetSkinData();
        if (FRolledKind == rkRollHorizontal) {
            // A size already present, as one read from a stored description, is kept instead of
            // being measured. Otherwise a panel 150 wide stores 150 here, shrinks to the strip,
            // and on unrolling gets 150 back and the field returns to 0, ready for the next
            // measurement.
            if (FRealWidth == 0)
                FRealWidth = Width();
            SetWidth(RolledSize());
        } else {
            if (FRealHeight == 0)
                FRealHeight = Height();
            SetHeight(RolledSize());
        }
    } else {
        ForcebackGround = true;
        FRollState = false;
        c->SetMaxWidth(FCMaxWidth);
        c->SetMinWidth(FCMinWidth);
        c->SetMaxHeight(FCMaxHeight);
        c->SetMinHeight(FCMinHeight);
        // The dimension that was rolled comes back, whatever RollKind says now.
        if (FRolledKind == rkRollHorizontal) {
            if (FRealWidth > 0)
                SetWidth(FRealWidth);
            FRealWidth = 0;
        } else {
            if (FRealHeight > 0)
                SetHeight(FRealHeight);
            FRealHeight = 0;
        }
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetVisible(true);
        EnableAlign();
    }
    StopCheckSize = false;
    Repaint();
    if (!ComponentState().Contains(csDesigning) && OnChangeRollState)
        RaiseEvent(this, OnChangeRollState, this);
}

// Keeps a rolled panel at its strip thickness whatever size a caller or an aligning parent asks
// for, while the other dimension passes through. With a 21-pixel strip rolled vertically, a
// request for 200 x 100 becomes 200 x 21. StopCheckSize lets the class's own size changes through.
void TspSkinExPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FRollState && !StopCheckSize) {
        if (FRolledKind == rkRollHorizontal)
            AWidth = RolledSize();
        else
            AHeight = RolledSize();
    }
    TspSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
}

// Gives aligned children the area inside the frame and below the caption. At design time the
// built-in margins are used even when a piece is loaded.
void TspSkinExPanel::AdjustClientRect(TRect& Rect)
{
    GetSkinData();
    if (FIndex == -1 || ComponentState().Contains(csDesigning)) {
        Rect.top += FDefaultCaptionHeight;
        Rect.left += 1;
        Rect.right -= 1;
        Rect.bottom -= 1;
        return;
    }
    // Rect is about to be replaced by the piece's client area, so its incoming top is saved: with
    // UseSkinSize off the caption height counts from there, not from the piece's client top.
    // AdjustSizeToSkin is called for the NewClRect it computes at the present size; the fitted w
    // and h are not used.
    const int top = Rect.top;
    int w = Width(), h = Height();
    AdjustSizeToSkin(w, h);
    Rect = NewClRect;
    if (!FUseSkinSize)
        Rect.top = top + FDefaultCaptionHeight;
}

// The strip's thickness belongs to the skin, so a rolled panel is resized after the base has
// applied the new one. An unrolled panel keeps its size rules from the base, but its client area
// may have moved, hence the realign.
void TspSkinExPanel::ChangeSkinData()
{
    TspSkinCustomControl::ChangeSkinData();
    if (!FRollState) {
        Realign();
        return;
    }
    StopCheckSize = true;
    if (FRolledKind == rkRollHorizontal)
        SetWidth(RolledSize());
    else
        SetHeight(RolledSize());
    StopCheckSize = false;
}

// Runs before each paint, hit test and layout, so it has to leave a consistent state. FExPiece is
// cleared first and set when the piece really is of the expanding-panel type; a resizable piece of
// another type leaves FIndex valid but FExPiece false, and the rectangles below then keep older
// values that must not be used.
void TspSkinExPanel::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    FExPiece = false;
    if (FIndex == -1)
        return;
    auto* e = dynamic_cast<TspDataSkinExPanelControl*>(FSD->CtrlList[FIndex].get());
    if (!e)
        return;
    FExPiece = true;
    RollHSkinRect = e->RollHSkinRect;
    RollVSkinRect = e->RollVSkinRect;
    RollLeftOffset = e->RollLeftOffset;
    RollRightOffset = e->RollRightOffset;
    RollTopOffset = e->RollTopOffset;
    RollBottomOffset = e->RollBottomOffset;
    RollVCaptionRect = e->RollVCaptionRect;
    RollHCaptionRect = e->RollHCaptionRect;
    CaptionRect = e->CaptionRect;
    CloseButtonRect = e->CloseButtonRect;
    CloseButtonActiveRect = e->CloseButtonActiveRect;
    CloseButtonDownRect = e->CloseButtonDownRect;
    // Fills missing roll and restore pictures from the previous state: an empty active rectangle
    // takes the normal one, and an empty down rectangle takes the active one after that fallback.
    // A skin with a normal picture alone thus shows it in all three states.
    auto states = [](const TRect& n, const TRect& a, const TRect& d, TRect& N, TRect& A, TRect& D) {
        N = n;
        A = Or(a, N);
        D = Or(d, A);
    };
    states(e->HRollButtonRect, e->HRollButtonActiveRect, e->HRollButtonDownRect, HRollButtonRect, HRollButtonActiveRect,
           HRollButtonDownRect);
    states(e->HRestoreButtonRect, e->HRestoreButtonActiveRect, e->HRestoreButtonDownRect, HRestoreButtonRect,
           HRestoreButtonActiveRect, HRestoreButtonDownRect);
    states(e->VRollButtonRect, e->VRollButtonActiveRect, e->VRollButtonDownRect, VRollButtonRect, VRollButtonActiveRect,
           VRollButtonDownRect);
    states(e->VRestoreButtonRect, e->VRestoreButtonActiveRect, e->VRestoreButtonDownRect, VRestoreButtonRect,
           VRestoreButtonActiveRect, VRestoreButtonDownRect);
    FontName = e->FontName;
    FontStyle = e->FontStyle;
    FontHeight = e->FontHeight;
    FontColor = e->FontColor;
    ButtonsTransparent = e->ButtonsTransparent;
    ButtonsTransparentColor = e->ButtonsTransparentColor;
}

// ---- mouse --------------------------------------------------------------------------------

void TspSkinExPanel::TestActive(int X, int Y)
{
    if (!FShowCloseButton && !FShowRollButton)
        return;
    OldActiveButton = ActiveButton;
    ActiveButton = -1;
    const TPoint p(X, Y);
    if (FShowCloseButton && In(Buttons[0].R, p))
        ActiveButton = 0;
    else if (FShowRollButton && In(Buttons[1].R, p))
        ActiveButton = 1;
    // While one button is held, the other does not light up. Pressing close and dragging onto roll
    // gives ActiveButton 1 and then -1 here, which also clears the close button's MouseIn.
    if (CaptureButton != -1 && ActiveButton != CaptureButton && ActiveButton != -1)
        ActiveButton = -1;
    if (ActiveButton == OldActiveButton)
        return;
    if (OldActiveButton != -1) {
        Buttons[OldActiveButton].MouseIn = false;
        Repaint();
    }
    if (ActiveButton != -1) {
        Buttons[ActiveButton].MouseIn = true;
        Repaint();
    }
}

// The button is captured before the base runs, so a mouse handler already sees it pressed.
// CaptureButton holds it until MouseUp, even if the pointer leaves it meanwhile.
void TspSkinExPanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TestActive(X, Y);
    if (ActiveButton != -1) {
        CaptureButton = ActiveButton;
        Buttons[ActiveButton].MouseIn = true;
        Buttons[ActiveButton].Down = true;
        Repaint();
    }
    TspSkinCustomControl::MouseDown(Button, Shift, X, Y);
}

void TspSkinExPanel::MouseMove(TShiftState Shift, int X, int Y)
{
    TestActive(X, Y);
    TspSkinCustomControl::MouseMove(Shift, X, Y);
}

// Completes a click when the pointer is still over the button that was pressed. The base goes
// first because it can run a handler that frees the panel; the watch is asked before any member is
// touched.
void TspSkinExPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    const int i = CaptureButton;
    CaptureButton = -1;
    if (i == -1)
        return;
    Buttons[i].Down = false;
    if (ActiveButton != i)
        Buttons[i].MouseIn = false;
    Repaint();
    // MouseIn was kept up to date by TestActive during the drag, so a release away from the button
    // redraws it unpressed and does nothing more.
    if (!Buttons[i].MouseIn)
        return;
    if (i == 0) {
        Close();
    } else {
        SetRollState(!FRollState);
        if (watch.Gone())
            return;
        // Rolling changes the size and moves the buttons, so the highlight is worked out again for
        // the same point; the pointer may now be over no button at all.
        TestActive(X, Y);
        Repaint();
    }
}

// Answers which part of a window the point belongs to, so that Windows itself moves or resizes the
// panel. A result of -2 means no answer here, and WndProc then passes the message on to the base.
LRESULT TspSkinExPanel::HitTestAt(TPoint P)
{
    if ((!FMoveable && !FSizeable) || ComponentState().Contains(csDesigning))
        return -2;
    GetSkinData();
    const int w = Width(), h = Height();
    TRect c, corner, right, bottom;
    if (FIndex == -1 || !FExPiece) {
        c = TRect(2, 2, w - 2, FDefaultCaptionHeight - 1);
        corner = TRect(w - 2, h - 2, w, h);
        right = TRect(w - 2, 0, w, h - 2);
        bottom = TRect(0, h - 2, w - 2, h);
    } else {
        // Called for NewClRect at the present size: everything to the right of and below the
        // client area counts as sizing border. The three border rectangles do not overlap, so the
        // order in which they are tested below does not matter.
        int aw = w, ah = h;
        AdjustSizeToSkin(aw, ah);
        if (RolledH()) {
            c = RollHCaptionRect;
            // The caption rectangle is in piece coordinates and grows with the stretched side. A
            // strip piece 100 high on a panel 180 high moves the caption's bottom down by 80; the
            // other two cases do the same with the width.
            c.bottom += h - H(RollHSkinRect);
        } else if (RolledV()) {
            c = RollVCaptionRect;
            c.right += w - W(RollVSkinRect);
        } else {
            c = CaptionRect;
            c.right += w - W(SkinRect);
        }
        corner = TRect(NewClRect.right, NewClRect.bottom, w, h);
        right = TRect(NewClRect.right, 0, w, NewClRect.bottom);
        bottom = TRect(0, NewClRect.bottom, NewClRect.right, h);
    }
    // Buttons lie inside the caption, and a point reported as caption would send no client mouse
    // messages, so they are excluded here to stay clickable.
    const bool onButton = (FShowCloseButton && InEdges(Buttons[0].R, P)) || (FShowRollButton && InEdges(Buttons[1].R, P));
    if (FMoveable && InEdges(c, P) && !onButton) {
        // Once the point counts as caption, client mouse moves stop arriving and TestActive would
        // not clear the highlight, so it is cleared by hand.
        if (ActiveButton != -1) {
            Buttons[0].MouseIn = Buttons[1].MouseIn = false;
            ActiveButton = -1;
            Repaint();
        }
        return HTCAPTION;
    }
    // A rolled panel offers no sizing border, since SetBounds would hold its thickness anyway.
    if (FSizeable && !FRollState) {
        if (In(corner, P))
            return HTBOTTOMRIGHT;
        if (In(bottom, P))
            return HTBOTTOM;
        if (In(right, P))
            return HTRIGHT;
    }
    return -2;
}

void TspSkinExPanel::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_NCHITTEST: {
        // The message carries screen coordinates, and the signed macros keep positions left of or
        // above the primary monitor negative. HitTestAt works in the panel's own coordinates.
        const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
        const LRESULT hit = HitTestAt(p);
        if (hit != -2) {
            Message.Result = hit;
            return;
        }
        break;
    }
    case WM_SIZE:
    case WM_SIZING:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (FSizeable)
            Realign();
        return;
    case CM_TEXTCHANGED:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        Repaint();
        return;
    case CM_MOUSELEAVE:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (ComponentState().Contains(csDesigning))
            return;
        for (int i = 0; i < 2; ++i)
            if (Buttons[i].MouseIn) {
                Buttons[i].MouseIn = false;
                Repaint();
            }
        ActiveButton = -1;
        return;
    case CM_MOUSEENTER:
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // A point off the panel clears a highlight left from before; the next mouse move finds the
        // real button.
        TestActive(-1, -1);
        return;
    default:
        break;
    }
    TspSkinCustomControl::WndProc(Message);
}

// ---- drawing ------------------------------------------------------------------------------

void TspSkinExPanel::SkinFont(TCanvas* C, bool UseSkin)
{
    TFont* f = C->Font();
    if (UseSkin) {
        f->SetName(FontName);
        f->SetStyle(FontStyle);
        f->SetHeight(FontHeight);
    } else {
        f->Assign(DefaultFont());
    }
    if (HasExPiece())
        f->SetColor(FontColor);
    if (FSD && FSD->ResourceStrData())
        f->SetCharset(FSD->ResourceStrData()->CharSet());
    else
        f->SetCharset(DefaultFont()->Charset());
    C->Brush()->SetStyle(bsClear);
}

// Image and text into R; Rotated writes upwards from R's bottom.
void TspSkinExPanel::DrawCaption(TCanvas* C, TRect R, bool Rotated)
{
    int iw = 0, ih = 0;
    // The panel's own glyph wins over the image list; an index outside the list shows no image
    // instead of failing.
    const bool useList = FGlyph->Empty() && FCaptionImageList && FCaptionImageIndex >= 0 &&
                         FCaptionImageIndex < FCaptionImageList->Count();
    if (useList) {
        iw = FCaptionImageList->Width();
        ih = FCaptionImageList->Height();
    } else if (!FGlyph->Empty()) {
        // A strip holds its pictures side by side: 32 pixels with NumGlyphs 2 gives 16 each. The
        // second one is shown when the panel is disabled and there are exactly two.
        iw = FGlyph->Width() / FNumGlyphs;
        ih = FGlyph->Height();
    }
    auto drawImage = [&](int x, int y) {
        if (useList)
            FCaptionImageList->Draw(C, x, y, FCaptionImageIndex, Enabled());
        else if (iw > 0)
            DrawStripGlyph(C, x, y, FGlyph.get(), FNumGlyphs, !Enabled() && FNumGlyphs == 2 ? 2 : 1);
    };
    const std::string text = Caption();
    if (!Rotated) {
        if (iw > 0) {
            drawImage(R.left, R.top + H(R) / 2 - ih / 2);
            R.left += iw + FSpacing;
        }
        TextRectVCentered(C, text, R);
        return;
    }
    // The image itself stays upright at the bottom and the text starts above it: with a bottom of
    // 100, an image 16 high and spacing 2, the text begins at 82 and runs upwards.
    int bottom = R.bottom;
    if (iw > 0) {
        drawImage(R.left + W(R) / 2 - iw / 2, bottom - ih);
        bottom -= ih + FSpacing;
    }
    // Orientation is in tenths of a degree, so 900 is a quarter turn. The turned text occupies its
    // height horizontally, which is why half of TextHeight centres it. The orientation is reset
    // because the canvas font is used again afterwards.
    C->Font()->SetOrientation(900);
    C->TextRect(TRect(R.left, R.top, R.right, bottom), R.left + W(R) / 2 - C->TextHeight(text) / 2, bottom, text);
    C->Font()->SetOrientation(0);
}

// Lays the buttons out from the right edge, close outermost. With C.right 146, a close width of 17
// and a gap of 2, close spans 129 to 146 and roll ends at 127. A hidden button gets an empty
// rectangle and leaves no gap.
void TspSkinExPanel::PlaceButtonsAtRight(const TRect& C, int CloseW, int CloseH, int RollW, int RollH, int Gap)
{
    int right = C.right;
    if (FShowCloseButton) {
        Buttons[0].R = TRect(right - CloseW, C.top, right, C.top + CloseH);
        right -= CloseW + Gap;
    } else {
        Buttons[0].R = TRect();
    }
    Buttons[1].R = FShowRollButton ? TRect(right - RollW, C.top, right, C.top + RollH) : TRect();
}

// Draws one button in the rectangle the caller has just stored. There are three looks: flat for
// the built-in one, the piece's own pictures, and the skin's tool button under a drawn glyph when
// the caption height is fixed. The picture look returns early, as its pictures need no separate
// glyph.
void TspSkinExPanel::DrawButton(TCanvas* C, int I)
{
    TspExPanelButton& b = Buttons[I];
    if (Empty(b.R) || (I == 0 && !FShowCloseButton) || (I == 1 && !FShowRollButton))
        return;
    // A held button looks pressed while the pointer is over it; dragged off, it returns to normal,
    // matching what MouseUp will do.
    const bool pressed = b.Down && b.MouseIn;
    TColor glyph = 0;
    if (FIndex == -1 || !FExPiece) {
        C->Brush()->SetColor(clBtnFace);
        C->FillRect(b.R);
        if (pressed || b.MouseIn) {
            FrameFlat(C, b.R, TColor(8388608));
            C->Brush()->SetColor(pressed ? TColor(11899781) : TColor(13811126));
            C->FillRect(TRect(b.R.left + 1, b.R.top + 1, b.R.right - 1, b.R.bottom - 1));
        }
    } else if (FUseSkinSize) {
        const bool rolled = FRollState;
        // A rolled panel is drawn by the direction it was rolled in, an open one by the direction
        // it would roll in.
        const bool horizontal = rolled ? FRolledKind == rkRollHorizontal : FRollKind == rkRollHorizontal;
        // The picture set by button and state: normal, active, down.
        auto pick = [&](const TRect& n, const TRect& a, const TRect& d) { return pressed ? d : b.MouseIn ? a : n; };
        TRect src;
        if (I == 0)
            src = pick(CloseButtonRect, CloseButtonActiveRect, CloseButtonDownRect);
        else if (rolled && horizontal)
            src = pick(HRestoreButtonRect, HRestoreButtonActiveRect, HRestoreButtonDownRect);
        else if (rolled)
            src = pick(VRestoreButtonRect, VRestoreButtonActiveRect, VRestoreButtonDownRect);
        else if (horizontal)
            src = pick(HRollButtonRect, HRollButtonActiveRect, HRollButtonDownRect);
        else
            src = pick(VRollButtonRect, VRollButtonActiveRect, VRollButtonDownRect);
        if (!Empty(src) && Picture) {
            // The part is copied first because making it transparent changes the bitmap, and
            // Picture belongs to the skin data. A transparent picture is drawn at its own size, an
            // opaque one stretched to the button.
            TBitmap pic;
            pic.SetSize(W(src), H(src));
            pic.Canvas()->CopyRect(TRect(0, 0, W(src), H(src)), Picture->Canvas(), src);
            if (ButtonsTransparent) {
                MakeTransparent(pic, ButtonsTransparentColor);
                C->Draw(b.R.left, b.R.top, &pic);
            } else {
                C->StretchDraw(b.R, &pic);
            }
        }
        return;
    } else {
        const int k = FSD->GetControlIndex("resizetoolbutton");
        auto* rb = k >= 0 ? dynamic_cast<TspDataSkinButtonControl*>(FSD->CtrlList[k].get()) : nullptr;
        glyph = FSD->SkinColors() ? FSD->SkinColors()->cBtnText : TColor(0);
        if (rb) {
            const TRect src = pressed ? Or(rb->DownSkinRect, Or(rb->ActiveSkinRect, rb->SkinRect))
                              : b.MouseIn ? Or(rb->ActiveSkinRect, rb->SkinRect)
                                          : rb->SkinRect;
            TspSkinPieceGeometry g;
            g.CopyFromPiece(*rb, *FSD);
            int w = W(b.R), h = H(b.R);
            // FitSize is needed for the New* geometry that Compose draws from. The picture is
            // still composed at the button's exact size, not at the fitted w and h.
            g.FitSize(true, w, h);
            TBitmap pic;
            g.Compose(&pic, g.Picture, src, W(b.R), H(b.R), true);
            if (!pic.Empty())
                C->Draw(b.R.left, b.R.top, &pic);
            glyph = !Enabled() ? rb->DisabledFontColor : pressed ? rb->DownFontColor : b.MouseIn ? rb->ActiveFontColor : rb->FontColor;
        }
    }
    TRect g = b.R;
    if (pressed && (FIndex == -1 || !FExPiece)) {
        g.left += 2;
        g.top += 2;
    }
    if (I == 0) {
        DrawCloseGlyphInRect(C, g, glyph);
    } else {
        const bool rolled = FRollState;
        const TspExPanelRollKind kind = rolled ? FRolledKind : FRollKind;
        // Codes 1 and 2 are for horizontal rolling and 3 and 4 for vertical, the higher of each
        // pair for a rolled panel. An open vertical panel passes 3.
        const int dir = kind == rkRollVertical ? (rolled ? 4 : 3) : (rolled ? 2 : 1);
        DrawArrow(C, g, glyph, dir);
    }
}

// Paints frame, caption and buttons without a skin. With a caption height of 21, A is 18 and S is
// 15; on a panel 150 wide, close spans 133 to 148, roll 118 to 133, and the text ends at 116. The
// rectangles must be stored before DrawButton reads them.
void TspSkinExPanel::DrawDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    const int w = Width(), h = Height(), ch = FDefaultCaptionHeight;
    const int A = ch - 3, S = ch - 6;
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(TRect(0, 0, w, h));
    FrameFlat(c, TRect(0, 0, w, h), clBtnShadow);
    if (RolledH()) {
        DrawFrame3D(c, TRect(1, 1, w - 1, h - 1), clBtnHighlight, clBtnFace);
        Buttons[0].R = FShowCloseButton ? TRect(3, 3, A, A) : TRect();
        const int top = FShowCloseButton ? Buttons[0].R.bottom : 3;
        Buttons[1].R = FShowRollButton ? TRect(3, top, A, top + S) : TRect();
        const int below = FShowRollButton ? Buttons[1].R.bottom : top;
        SkinFont(c, false);
        DrawCaption(c, TRect(2, below + 2, w - 2, h - 2), true);
    } else {
        const TRect bar(0, 0, w, ch);
        FrameFlat(c, bar, clBtnShadow);
        DrawFrame3D(c, TRect(1, 1, w - 1, ch - 1), clBtnHighlight, clBtnFace);
        Buttons[0].R = FShowCloseButton ? TRect(w - S - 2, 3, w - 2, A) : TRect();
        const int rr = FShowCloseButton ? Buttons[0].R.left : w - 2;
        Buttons[1].R = FShowRollButton ? TRect(rr - S, 3, rr, A) : TRect();
        TRect text(4, 2, w - 2, ch - 2);
        text.right -= (FShowCloseButton ? S : 0) + (FShowRollButton ? S : 0) + 2;
        SkinFont(c, false);
        DrawCaption(c, text, false);
    }
    DrawButton(c, 0);
    DrawButton(c, 1);
}

// Paints the piece at its own caption size, with one composition each for the horizontal strip,
// the vertical strip and the open panel. A piece of another type gets the base's picture with no
// caption or buttons.
void TspSkinExPanel::DrawSkinImage(TBitmap* B)
{
    if (!FExPiece || !Picture) {
        TspSkinCustomControl::DrawSkinImage(B);
        return;
    }
    TCanvas* c = B->Canvas();
    const int w = Width(), h = Height();
    TRect C;
    if (RolledH()) {
        CreateVSkinImage(RollTopOffset, RollBottomOffset, B, Picture, RollHSkinRect, w, h, false);
        C = RollHCaptionRect;
        // The caption follows the stretched length, as in HitTestAt, so the painted caption and
        // the area that drags the panel agree.
        C.bottom += h - H(RollHSkinRect);
        Buttons[0].R = FShowCloseButton ? TRect(C.left, C.top, C.left + W(CloseButtonRect), C.top + H(CloseButtonRect)) : TRect();
        const int top = FShowCloseButton ? Buttons[0].R.bottom + 2 : C.top;
        Buttons[1].R = FShowRollButton ? TRect(C.left, top, C.left + W(HRollButtonRect), top + H(HRollButtonRect)) : TRect();
        C.top = FShowRollButton ? Buttons[1].R.bottom : top;
        SkinFont(c, FUseSkinFont);
        DrawCaption(c, C, true);
    } else {
        if (RolledV()) {
            CreateHSkinImage(RollLeftOffset, RollRightOffset, B, Picture, RollVSkinRect, w, h, TopStretch);
            C = RollVCaptionRect;
            C.right += w - W(RollVSkinRect);
        } else {
            TspSkinCustomControl::DrawSkinImage(B);
            C = CaptionRect;
            C.right += w - W(SkinRect);
        }
        PlaceButtonsAtRight(C, W(CloseButtonRect), H(CloseButtonRect), W(VRollButtonRect), H(VRollButtonRect), 2);
        TRect text = C;
        if (FShowRollButton)
            text.right = Buttons[1].R.left;
        else if (FShowCloseButton)
            text.right = Buttons[0].R.left;
        SkinFont(c, FUseSkinFont);
        DrawCaption(c, text, false);
    }
    DrawButton(c, 0);
    DrawButton(c, 1);
}

// The skin piece with a caption of DefaultCaptionHeight on the "panel" piece.
void TspSkinExPanel::DrawFixedCaptionLook(TBitmap* B)
{
    const int w = Width(), h = Height(), ch = FDefaultCaptionHeight;
    // Loading the "panel" piece overwrites the geometry and Picture, so the values needed from the
    // panel's own piece are saved first. The name is swapped in the field directly, and both ways
    // out restore it and load the own piece again; otherwise later layout would use the wrong
    // piece.
    const std::string own = FSkinDataName;
    const TRect caption = CaptionRect;
    TBitmap* ownPicture = Picture;
    FSkinDataName = "panel";
    GetSkinData();
    if (FIndex == -1) {
        FSkinDataName = own;
        GetSkinData();
        return;
    }
    int aw = w, ah = h;
    TspSkinCustomControl::AdjustSizeToSkin(aw, ah);
    Compose(B, Picture, SkinRect, w, h, true);
    // This client area belongs to the "panel" piece and is copied before the own piece is loaded
    // again, because the caption below is laid out inside it.
    const TRect cl = NewClRect;
    FSkinDataName = own;
    GetSkinData();
    TCanvas* c = B->Canvas();
    // The strip fills the space from the client top to one pixel above the caption's end: height
    // 21 and a client top of 3 give 17 rows. CopyRect stretches the caption picture to that size.
    const int sw = W(cl), sh = ch - cl.top - 1;
    if (sw > 0 && sh > 0 && ownPicture && !Empty(caption)) {
        TBitmap strip;
        strip.SetSize(sw, sh);
        strip.Canvas()->CopyRect(TRect(0, 0, sw, sh), ownPicture->Canvas(), caption);
        if (!RolledH()) {
            c->Draw(cl.left, cl.top, &strip);
        } else {
            // The caption strip turned to run up the rolled panel.
            std::unique_ptr<TspEffectBmp> src(TspEffectBmp::CreateFromhWnd(strip.Handle()));
            // Without memory for the effect bitmap the turned strip is left out; text and buttons
            // are still drawn.
            if (src) {
                TspEffectBmp turned(src->Height, src->Width);
                src->Rotate90_1(&turned);
                TBitmap t;
                t.SetSize(turned.Width, turned.Height);
                turned.Draw(t.Canvas()->Handle(), 0, 0);
                c->StretchDraw(cl, &t);
            }
        }
    }
    SkinFont(c, false);
    // Buttons are squares two pixels smaller than the caption. At height 21 and width 150, close
    // spans 130 to 149 and roll 111 to 130.
    const int bs = ch - 2;
    if (!RolledH()) {
        TRect C(cl.left, cl.top, cl.right, ch);
        if (!FRollState && FSD->SkinColors())
            DrawFrame3D(c, TRect(C.left, C.bottom - 1, C.right, C.bottom), FSD->SkinColors()->cBtnHighLight,
                        FSD->SkinColors()->cBtnShadow);
        Buttons[0].R = FShowCloseButton ? TRect(w - bs - 1, 1, w - 1, ch - 1) : TRect();
        const int rr = FShowCloseButton ? Buttons[0].R.left : w - 1;
        Buttons[1].R = FShowRollButton ? TRect(rr - bs, 1, rr, ch - 1) : TRect();
        C.left += 2;
        C.right -= (FShowCloseButton ? bs : 0) + (FShowRollButton ? bs : 0) + 2;
        DrawCaption(c, C, false);
    } else {
        TRect C = cl;
        Buttons[0].R = FShowCloseButton ? TRect(1, 1, ch - 1, ch - 1) : TRect();
        const int top = FShowCloseButton ? Buttons[0].R.bottom : 1;
        Buttons[1].R = FShowRollButton ? TRect(1, top, ch - 1, top + bs) : TRect();
        C.top = (FShowRollButton ? Buttons[1].R.bottom : top) + 2;
        C.bottom -= 2;
        DrawCaption(c, C, true);
    }
    DrawButton(c, 0);
    DrawButton(c, 1);
}

// The piece is looked up first, because the choice depends on it. The fixed-caption look is
// painted here directly and bypasses the base's Paint, including its fast paint, since its frame
// comes from a different piece.
void TspSkinExPanel::Paint()
{
    GetSkinData();
    if (FIndex == -1 || FUseSkinSize || !FExPiece) {
        TspSkinCustomControl::Paint();
        return;
    }
    if (Width() <= 0 || Height() <= 0)
        return;
    PaintSkinImage(this, Canvas(), FAlphaBlend, FAlphaBlendValue, [this](TBitmap* B) { DrawFixedCaptionLook(B); });
}

void TspSkinExPanel::DeclarePublished(TPublisher<TspSkinExPanel>& P)
{
    using C = TspSkinExPanel;
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "expanel");
    P.Property("Caption", &C::Caption, &C::SetCaption, "");
    // The full size first: a rolled panel read back keeps it.
    P.Property("RealWidth", &C::RealWidth, &C::SetRealWidth, 0);
    P.Property("RealHeight", &C::RealHeight, &C::SetRealHeight, 0);
    P.Property("RollKind", &C::RollKind, &C::SetRollKind, rkRollVertical);
    P.Property("ShowCloseButton", &C::ShowCloseButton, &C::SetShowCloseButton, true);
    P.Property("ShowRollButton", &C::ShowRollButton, &C::SetShowRollButton, true);
    P.Property("DefaultCaptionHeight", &C::DefaultCaptionHeight, &C::SetDefaultCaptionHeight, 21);
    P.Property("UseSkinSize", &C::UseSkinSize, &C::SetUseSkinSize, true);
    P.Property("Moveable", &C::Moveable, &C::SetMoveable, false);
    P.Property("Sizeable", &C::Sizeable, &C::SetSizeable, false);
    P.Property("Glyph", &C::Glyph, &C::SetGlyph);
    P.Property("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, 1);
    P.Property("Spacing", &C::Spacing, &C::SetSpacing, 2);
    P.Property("CaptionImageList", &C::CaptionImageList, &C::SetCaptionImageList);
    P.Property("CaptionImageIndex", &C::CaptionImageIndex, &C::SetCaptionImageIndex, -1);
    // Must follow RollKind, the caption height and the full sizes: setting it to true rolls the
    // panel at once, taking its direction and thickness from them.
    P.Property("RollState", &C::RollState, &C::SetRollState, false);
    P.Property("OnChangeRollState", &C::OnChangeRollState);
    P.Property("OnClose", &C::OnClose);
}

void RegisterSkinExPanelClasses() { RegisterClasses<TspSkinExPanel>(); }
