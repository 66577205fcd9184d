/*
 * Draws and lays out skinned container panels: a general panel with an optional caption, check box
 * and roll-up, plus a panel with a paint event, a group box and a status bar with a size grip.
 * GetSkinData copies the skin entry into fields, and layout, painting and mouse handling read
 * them, with FIndex at -1 meaning that no skin piece applies and the built-in look is used.
 * AdjustSizeToSkin has to run before NewClRect is read for the current size. Painting leaves the
 * drawn caption area in NewCaptionRect, where MouseUp looks for clicks that toggle the check or
 * roll state.
 */
#include "skin/controls/SkinPanels.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Text.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "skin/core/GlyphLayout.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinMessages.h"
#include "skin/core/SkinStrips.h"
#include "skin/core/SkinWindowData.h"

#include <algorithm>

namespace {

using tarnello::skinpanels::spipLeft;

// Inverted rectangles count as empty too, so a width or height taken after this test is above
// zero.
bool EmptyRect(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
int RectWidth(const TRect& R) { return R.right - R.left; }
int RectHeight(const TRect& R) { return R.bottom - R.top; }
// Unlike the Win32 PtInRect, the right and bottom edges count as inside: for a rectangle from 0 to
// 10, X = 10 is a hit.
bool PointInEdges(const TRect& R, int X, int Y) { return X >= R.left && X <= R.right && Y >= R.top && Y <= R.bottom; }

// A 1-pixel frame: top and left in one colour, bottom and right in another;
// R shrinks by 1.
void Frame1(TCanvas* C, TRect& R, TColor TopLeft, TColor BottomRight) { Frame3D(C, R, TopLeft, BottomRight, 1); }

// The member pointer names which colour to read, so one test covers both a panel without skin data
// and skin data without a colour table; either gives Fallback.
TColor SkinColor(const TspSkinData* SD, TColor TspSkinColors::*Field, TColor Fallback)
{
    return SD && SD->SkinColors() ? SD->SkinColors()->*Field : Fallback;
}

}  // namespace

// ---- TspSkinPanel -------------------------------------------------------------------

TspSkinPanel::TspSkinPanel(TComponent* AOwner) : TspSkinCustomControl(AOwner), FGlyph(std::make_unique<TBitmap>())
{
    FSkinDataName = "panel";
    ForcebackGround = true;
    TControlStyle s = ControlStyle();
    s.Include(csAcceptsControls);
    s.Include(csOpaque);
    SetControlStyle(s);
    SetBounds(Left(), Top(), 150, 150);
}

TspSkinPanel::~TspSkinPanel() = default;

// The caption bar takes room from the client area, so the children are realigned as well as the
// panel repainted.
void TspSkinPanel::SetCaptionMode(bool Value)
{
    FCaptionMode = Value;
    Repaint();
    Realign();
}

void TspSkinPanel::SetDefaultCaptionHeight(int Value)
{
    FDefaultCaptionHeight = Value;
    // The built-in height matters only without a skin piece or with FUseSkinSize off. Otherwise
    // the value is just stored, since the skin decides the caption's size.
    if ((FIndex == -1 || !FUseSkinSize) && FCaptionMode) {
        Repaint();
        Realign();
    }
}

void TspSkinPanel::SetDefaultAlignment(TAlignment Value)
{
    FDefaultAlignment = Value;
    if (FIndex == -1 && FCaptionMode)
        Repaint();
}

void TspSkinPanel::SetBorderStyle(TspSkinBorderStyle Value)
{
    FBorderStyle = Value;
    if (FIndex == -1) {
        Repaint();
        Realign();
    }
}

void TspSkinPanel::SetRibbonStyle(bool Value)
{
    if (FRibbonStyle == Value)
        return;
    FRibbonStyle = Value;
    Repaint();
}

void TspSkinPanel::SetTransparentMode(bool Value)
{
    if (FTransparentMode == Value)
        return;
    FTransparentMode = Value;
    Repaint();
    // Child controls may show this panel as their own background, so they are told about the
    // change. While loading or designing this is left out.
    const TComponentState cs = ComponentState();
    if (!cs.Contains(csDesigning) && !cs.Contains(csLoading))
        CheckControlsBackground();
}

void TspSkinPanel::SetCheckedMode(bool Value)
{
    FCheckedMode = Value;
    Repaint();
}

// There is no test for an unchanged value: setting the same value again enables the children again
// and raises OnChecked again. The children follow the value only when both FAutoEnabledControls
// and FCheckedMode are on.
void TspSkinPanel::SetChecked(bool Value)
{
    FChecked = Value;
    if (FCheckedMode)
        Repaint();
    if (FAutoEnabledControls && FCheckedMode)
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetEnabled(Value);
    // Reading a description sets the value without an event; the handler's
    // own assignment does not call it again.
    if (OnChecked && !ComponentState().Contains(csLoading) && !FInEvent) {
        // SetRollUpState uses the same flag, so while either handler runs, a change it makes to
        // the check or roll state takes effect without raising a second event.
        FInEvent = true;
        // The handler may free the panel.
        const TLifeWatch watch(this);
        try {
            if (!RaiseEvent(watch, OnChecked, this))
                return;
        } catch (...) {
            // The flag is a member, so it may be written only if the panel outlived its handler.
            // Without this reset an exception would leave both events silenced for good.
            if (!watch.Gone())
                FInEvent = false;
            throw;
        }
        FInEvent = false;
    }
}

void TspSkinPanel::SetRollUpMode(bool Value)
{
    FRollUpMode = Value;
    if (FIndex == -1 && FCaptionMode)
        Repaint();
}

// Rolls the panel up to its caption or back down, in a fixed order: save and clear the size
// limits, change the height through DoRollUp, restore the limits when rolling down, then raise the
// event. An unchanged value returns at once, which keeps the saved limits from being overwritten
// with the zeros set while rolled up.
void TspSkinPanel::SetRollUpState(bool Value)
{
    if (FRollUpState == Value)
        return;
    TSizeConstraints* c = Constraints();
    auto restore = [&] {
        c->SetMaxWidth(FCMaxWidth);
        c->SetMinWidth(FCMinWidth);
        c->SetMaxHeight(FCMaxHeight);
        c->SetMinHeight(FCMinHeight);
    };
    // With FRollUpMode off the state cannot become true: a request to roll up ends here with
    // FRollUpState still false and no event raised.
    if (!FRollUpMode) {
        if (FRollUpState)
            restore();
        FRollUpState = false;
        return;
    }
    if (Value) {
        // The constraints would keep the panel from its caption height: they
        // are set aside while rolled up and come back when rolled down.
        FCMaxWidth = c->MaxWidth();
        FCMinWidth = c->MinWidth();
        FCMaxHeight = c->MaxHeight();
        FCMinHeight = c->MinHeight();
        c->SetMaxWidth(0);
        c->SetMinWidth(0);
        c->SetMaxHeight(0);
        c->SetMinHeight(0);
    }
    FRollUpState = Value;
    DoRollUp(Value);
    // The limits return only after DoRollUp has put the full height back, so they apply to the
    // full panel and not to one that is caption-high.
    if (!Value)
        restore();
    if (OnChangeRollUpState && !ComponentState().Contains(csLoading) && !FInEvent) {
        FInEvent = true;
        // The handler may free the panel.
        const TLifeWatch watch(this);
        try {
            if (!RaiseEvent(watch, OnChangeRollUpState, this))
                return;
        } catch (...) {
            if (!watch.Gone())
                FInEvent = false;
            throw;
        }
        FInEvent = false;
    }
}

// RealHeight holds the full height while rolled up and -1 otherwise, and it also guards both
// branches. A second roll-up does nothing, so the saved height is not replaced by the caption
// height, and DisableAlign and EnableAlign stay paired.
void TspSkinPanel::DoRollUp(bool ARollUp)
{
    // Makes CanAutoSize refuse while the height changes, so that automatic sizing does not work
    // against the new height.
    FInChangingRollUp = true;
    if (ARollUp && RealHeight == -1) {
        RealHeight = Height();
        // Alignment stays off for as long as the panel is rolled up, so the children are not laid
        // out again to fit the caption-high panel. The roll-down branch turns it back on.
        DisableAlign();
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetVisible(false);
        GetSkinData();
        int h = FDefaultCaptionHeight + 1;
        if (FIndex != -1 && FUseSkinSize) {
            int w = Width(), hh = Height();
            // Called to bring NewClRect up to date for the current size; the two locals are not
            // read again.
            AdjustSizeToSkin(w, hh);
            // Takes the client part out of the height and leaves what lies above and below it.
            // With a height of 150 and NewClRect from 24 to 146, the rolled-up height is 150 - 146
            // + 24 = 28.
            h = Height() - NewClRect.bottom + NewClRect.top;
        }
        SetHeight(h);
    } else if (!ARollUp && RealHeight != -1) {
        SetHeight(RealHeight);
        RealHeight = -1;
        for (int i = 0; i < ControlCount(); ++i)
            Controls(i)->SetVisible(true);
        EnableAlign();
    }
    FInChangingRollUp = false;
}

void TspSkinPanel::SetGlyph(TBitmap* Value)
{
    // Passing null empties the bitmap instead of dropping it, so FGlyph stays valid for the code
    // that reads its size. A width of 0 is also what lets the caption image list take over.
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    Repaint();
}

void TspSkinPanel::SetNumGlyphs(TspSkinPanelNumGlyphs Value)
{
    // Values outside 1 and 2 are ignored. CaptionImageWidth divides by this count, so it must not
    // become zero.
    if (Value < 1 || Value > 2)
        return;
    FNumGlyphs = Value;
    Repaint();
}

void TspSkinPanel::SetSpacing(int Value)
{
    FSpacing = Value;
    Repaint();
}

void TspSkinPanel::SetCaptionImageList(TCustomImageList* Value)
{
    SetComponentReference(this, FCaptionImageList, Value);
    Repaint();
}

void TspSkinPanel::SetCaptionImageIndex(int Value)
{
    if (FCaptionImageIndex == Value)
        return;
    FCaptionImageIndex = Value;
    Repaint();
}

void TspSkinPanel::SetImagePosition(TspImagePosition Value)
{
    if (FImagePosition == Value)
        return;
    FImagePosition = Value;
    Repaint();
}

void TspSkinPanel::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    Repaint();
}

void TspSkinPanel::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinCustomControl::Notification(AComponent, Operation);
    // The list belongs to someone else. Clearing the pointer when the list goes away keeps the
    // caption drawing from using a freed object.
    if (Operation == opRemove && AComponent == FCaptionImageList)
        FCaptionImageList = nullptr;
}

// ---- skin and geometry ----

void TspSkinPanel::GetSkinData()
{
    TspSkinCustomControl::GetSkinData();
    // Reset before the early returns, so that an index from an earlier skin cannot select a
    // picture when the new lookup finds no panel entry.
    BGPictureIndex = -1;
    if (FIndex == -1)
        return;
    auto* p = dynamic_cast<TspDataSkinPanelControl*>(FSD->CtrlList[FIndex].get());
    if (!p)
        return;
    CaptionRect = p->CaptionRect;
    Alignment = p->Alignment;
    FontName = p->FontName;
    FontColor = p->FontColor;
    FontStyle = p->FontStyle;
    FontHeight = p->FontHeight;
    BGPictureIndex = p->BGPictureIndex;
    CheckImageRect = p->CheckImageRect;
    UnCheckImageRect = p->UnCheckImageRect;
    MarkFrameRect = p->MarkFrameRect;
    FrameRect = p->FrameRect;
    FrameTextRect = p->FrameTextRect;
    FrameLeftOffset = p->FrameLeftOffset;
    FrameRightOffset = p->FrameRightOffset;
}

// True when neither a border nor a caption has to be drawn and ResizeMode is 1. AdjustClientRect
// then leaves the rectangle as it is, and painting can cover the panel with the client part of the
// piece alone.
bool TspSkinPanel::Borderless() const
{
    return FBorderStyle == TspSkinBorderStyle::bvNone && !FCaptionMode && ResizeMode == 1;
}

// Gives null for an index out of range, an absent picture or one without any area. Paint then
// falls back to the base class, and its later use of the picture's size can count on both sides
// being above zero.
TBitmap* TspSkinPanel::BackgroundPicture() const
{
    if (!FSD || BGPictureIndex < 0 || BGPictureIndex >= static_cast<int>(FSD->FActivePictures.size()))
        return nullptr;
    TBitmap* b = FSD->FActivePictures[BGPictureIndex].get();
    return b && b->Width() > 0 && b->Height() > 0 ? b : nullptr;
}

// Works out the room left for the children. Transparent panels, panels without a skin or in the
// designer, and skinned panels each have their own branch, and the first that fits decides the
// result.
void TspSkinPanel::AdjustClientRect(TRect& Rect)
{
    GetSkinData();
    const bool designing = ComponentState().Contains(csDesigning);
    // This branch ignores the rectangle passed in and measures from the control itself. A 150 by
    // 150 panel whose caption text is 13 high gives (2, 13, 148, 148).
    if (FIndex != -1 && FTransparentMode) {
        if (!FCaptionMode) {
            Rect = TRect(2, 2, Width() - 2, Height() - 2);
        } else {
            // The bitmap serves only as a canvas for measuring the text in the caption font.
            TBitmap b;
            SetCaptionFont(b.Canvas());
            Rect = TRect(2, b.Canvas()->TextHeight(Caption()), Width() - 2, Height() - 2);
        }
        return;
    }
    // In the designer the built-in layout applies even when a skin is loaded. From (0, 0, 150,
    // 150), a border and a caption height of 22 at the top leave (1, 23, 149, 149).
    if (FIndex == -1 || designing) {
        if (FBorderStyle != TspSkinBorderStyle::bvNone)
            Rect = TRect(Rect.left + 1, Rect.top + 1, Rect.right - 1, Rect.bottom - 1);
        if (FCaptionMode) {
            if (FRibbonStyle)
                Rect.bottom -= FDefaultCaptionHeight;
            else
                Rect.top += FDefaultCaptionHeight;
        }
        return;
    }
    // Rect may be replaced by the skin's client rectangle below, but a caption of built-in height
    // is measured from the edge that was passed in, so the original is kept.
    const TRect r0 = Rect;
    if (BGPictureIndex == -1 && !Borderless()) {
        int w = Width(), h = Height();
        AdjustSizeToSkin(w, h);
        Rect = NewClRect;
    }
    if (!FUseSkinSize && FCaptionMode) {
        if (FRibbonStyle)
            Rect.bottom = r0.bottom - FDefaultCaptionHeight;
        else
            Rect.top = r0.top + FDefaultCaptionHeight;
    }
}

TRect TspSkinPanel::GetSkinClientRect()
{
    TRect r(0, 0, Width(), Height());
    // A subclass's AdjustClientRect counts here too, so for the status bar the result already
    // leaves out the grip.
    AdjustClientRect(r);
    return r;
}

bool TspSkinPanel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (FInChangingRollUp && AutoSize() && FRollUpMode)
        return false;
    return TspSkinCustomControl::CanAutoSize(NewWidth, NewHeight);
}

void TspSkinPanel::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    TspSkinCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    if (FIndex == -1)
        Repaint();
}

void TspSkinPanel::ChangeSkinData()
{
    TspSkinCustomControl::ChangeSkinData();
    if (RealHeight != -1) {
        // The new skin's caption height, keeping the full height.
        const int keep = RealHeight;
        RealHeight = -1;
        EnableAlign();
        DoRollUp(true);
        RealHeight = keep;
    } else {
        Realign();
    }
}

// ---- painting ----

void TspSkinPanel::SetCaptionFont(TCanvas* Canvas)
{
    TFont* f = Canvas->Font();
    // Starting from DefaultFont keeps anything the skin does not set. The skin replaces the name,
    // height and style but not the colour, so callers that want a skin colour set it after this
    // call. The character set of the resource strings, when there are any, wins over both.
    f->Assign(DefaultFont());
    if (FIndex != -1 && FUseSkinFont) {
        f->SetName(FontName);
        f->SetHeight(FontHeight);
        f->SetStyle(FontStyle);
    }
    if (FSD && FSD->ResourceStrData())
        f->SetCharset(FSD->ResourceStrData()->CharSet());
}

int TspSkinPanel::CaptionImageWidth() const
{
    // The glyph comes before the image list, which is used only when the glyph is empty and the
    // index is in range. A glyph 32 wide holding 2 pictures gives 16; a result of 0 tells the
    // callers that there is no image.
    if (FGlyph->Width() == 0 && FCaptionImageList && FCaptionImageIndex >= 0 &&
        FCaptionImageIndex < FCaptionImageList->Count())
        return FCaptionImageList->Width();
    return FGlyph->Width() > 0 ? FGlyph->Width() / FNumGlyphs : 0;
}

int TspSkinPanel::CaptionImageHeight() const
{
    if (FGlyph->Width() == 0 && FCaptionImageList && FCaptionImageIndex >= 0 &&
        FCaptionImageIndex < FCaptionImageList->Count())
        return FCaptionImageList->Height();
    return FGlyph->Height();
}

void TspSkinPanel::DrawCaptionImage(TCanvas* Canvas, int X, int Y)
{
    if (FGlyph->Width() == 0) {
        if (FCaptionImageList && FCaptionImageIndex >= 0 && FCaptionImageIndex < FCaptionImageList->Count())
            FCaptionImageList->Draw(Canvas, X, Y, FCaptionImageIndex, Enabled());
        return;
    }
    // The second picture is used only for a disabled panel whose glyph holds two; a single picture
    // serves both states.
    DrawStripGlyph(Canvas, X, Y, FGlyph.get(), FNumGlyphs, !Enabled() && FNumGlyphs == 2 ? 2 : 1);
}

// A rectangle of the skin picture drawn transparently (its bottom-left
// pixel's colour); a rectangle outside the picture draws nothing.
void TspSkinPanel::DrawPieceRect(TCanvas* Canvas, TRect Src, int X, int Y)
{
    if (!Picture || EmptyRect(Src) || Src.left < 0 || Src.top < 0 || Src.right > Picture->Width() ||
        Src.bottom > Picture->Height())
        return;
    TBitmap b;
    b.SetSize(RectWidth(Src), RectHeight(Src));
    b.Canvas()->CopyRect(TRect(0, 0, b.Width(), b.Height()), Picture->Canvas(), Src);
    b.SetTransparent(true);
    Canvas->Draw(X, Y, &b);
}

// Draws the panel without a skin in system colours: face, border, then the caption bar with its
// check box, image, text and arrow from left to right.
void TspSkinPanel::DrawDefaultImage(TBitmap* B)
{
    TCanvas* c = B->Canvas();
    TRect r(0, 0, Width(), Height());
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(r);
    switch (FBorderStyle) {
    case TspSkinBorderStyle::bvFrame: Frame1(c, r, clBtnShadow, clBtnShadow); break;
    case TspSkinBorderStyle::bvRaised: Frame1(c, r, clBtnHighlight, clBtnShadow); break;
    case TspSkinBorderStyle::bvLowered: Frame1(c, r, clBtnShadow, clBtnHighlight); break;
    default: break;
    }
    if (!FCaptionMode)
        return;
    const int ch = FDefaultCaptionHeight;
    TRect bar;
    if (FBorderStyle != TspSkinBorderStyle::bvNone) {
        // For a 150 by 150 panel with a caption height of 22, the bar is (1, 1, 149, 22), or (1,
        // 127, 149, 149) in ribbon style. The two nested frames below shrink it by 2 on each side,
        // so the top bar's text area becomes (3, 3, 147, 20).
        bar = FRibbonStyle ? TRect(1, Height() - ch - 1, Width() - 1, Height() - 1) : TRect(1, 1, Width() - 1, ch);
        Frame1(c, bar, clBtnShadow, clBtnHighlight);
        Frame1(c, bar, clBtnHighlight, clBtnShadow);
    } else {
        bar = FRibbonStyle ? TRect(0, Height() - ch, Width(), Height()) : TRect(0, 0, Width(), ch);
        Frame1(c, bar, clBtnShadow, clBtnShadow);
        Frame1(c, bar, clBtnHighlight, clBtnFace);
    }
    TRect R = bar;
    // Keeps the text clear of the check box, which is drawn at 5 to 19, and of the 10-pixel strip
    // for the roll-up arrow on the right. The image and text are then aligned within what is left.
    if (FCheckedMode)
        R.left += 20;
    if (FRollUpMode)
        R.right -= 10;
    SetCaptionFont(c);
    const std::string text = Caption();
    const int th = c->TextHeight(text);
    const int ty = R.top + RectHeight(R) / 2 - th / 2;
    const int iw = CaptionImageWidth();
    // The image and the text are aligned as one block, so spacing is added only when there is an
    // image.
    const int cw = c->TextWidth(text) + (iw > 0 ? iw + FSpacing : 0);
    int tx = FDefaultAlignment == taRightJustify ? R.right - cw
             : FDefaultAlignment == taCenter     ? R.left + 2 + RectWidth(R) / 2 - cw / 2
                                                 : R.left + 2;
    if (FCheckedMode) {
        const TRect box(5, R.top + RectHeight(R) / 2 - 7, 19, R.top + RectHeight(R) / 2 + 7);
        c->Brush()->SetColor(clBtnShadow);
        c->FrameRect(box);
        if (FChecked)
            DrawCheckMark(c, box.left + 4, box.top + 3, clBtnText);
    }
    if (iw > 0) {
        DrawCaptionImage(c, tx, R.top + RectHeight(R) / 2 - CaptionImageHeight() / 2);
        tx += iw + FSpacing;
    }
    c->Brush()->SetStyle(bsClear);
    c->TextRect(R, tx, ty, text);
    if (FRollUpMode)
        DrawArrow(c, TRect(R.right, R.top, R.right + 10, R.bottom), clBtnText, FRollUpState ? 4 : 3);
}

void TspSkinPanel::DrawSkinImage(TBitmap* B)
{
    // Without a border, caption or stretching, the client part of the piece is repeated over the
    // whole bitmap and neither the frame nor the caption is composed.
    if (Borderless() && !StretchEffect) {
        PaintSkinClient(B->Canvas(), B->Width(), B->Height(), Picture, SkinRect, ClRect,
                        TRect(0, 0, B->Width(), B->Height()), false, StretchType);
        return;
    }
    TspSkinCustomControl::DrawSkinImage(B);
    // NewCaptionRect is both the caption's drawing area and the click area in MouseUp. With
    // FUseSkinSize off, Paint sets it itself for the caption bar of built-in height.
    if (FUseSkinSize) {
        if (ResizeMode <= 0)
            NewCaptionRect = CaptionRect;
        else
            MapSkinRectToControl(CaptionRect, NewCaptionRect);
    }
    if (!Caption().empty() && !EmptyRect(CaptionRect))
        DrawSkinCaption(B->Canvas());
}

void TspSkinPanel::DrawSkinCaption(TCanvas* Canvas)
{
    TRect R = NewCaptionRect;
    // Reserves the 10-pixel arrow box and a gap of 2. The box is placed from the reduced R.right
    // further down, so this has to come first.
    if (FRollUpMode)
        R.right -= 12;
    if (FCheckedMode) {
        const TRect& pic = FChecked ? CheckImageRect : UnCheckImageRect;
        DrawPieceRect(Canvas, pic, R.left, R.top + RectHeight(R) / 2 - RectHeight(pic) / 2);
        R.left += RectWidth(pic) + 2;
    }
    SetCaptionFont(Canvas);
    Canvas->Font()->SetColor(FontColor);
    const std::string text = Caption();
    const int tw = Canvas->TextWidth(text);
    int ty = R.top + RectHeight(R) / 2 - Canvas->TextHeight(text) / 2;
    if (Canvas->Font()->Height() % 2 != 0)
        --ty;
    const int iw = CaptionImageWidth();
    const int cw = tw + (FGlyph->Width() > 0 ? iw + FSpacing : 0);
    int tx = Alignment == taRightJustify ? R.right - cw
             : Alignment == taCenter     ? R.left + RectWidth(R) / 2 - cw / 2
                                         : R.left;
    int ix = tx;
    const int iy = R.top + RectHeight(R) / 2 - CaptionImageHeight() / 2;
    if (iw > 0) {
        // The image is pinned to the left edge and the text is aligned on its own, but the maximum
        // below keeps the text from running under the image. With R.left at 10, an image 16 wide
        // and a spacing of 2, the image is at 12 and the text starts at 30 or later.
        if (FImagePosition == spipLeft) {
            ix = R.left + 2;
            tx = Alignment == taRightJustify ? R.right - tw
                 : Alignment == taCenter     ? R.left + RectWidth(R) / 2 - tw / 2
                                             : ix + iw + FSpacing;
            tx = std::max(tx, ix + iw + FSpacing);
        } else {
            tx += iw + FSpacing;
        }
    }
    if (FRollUpMode) {
        const TRect box(R.right, R.top, R.right + 10, R.bottom);
        if (!EmptyRect(MarkFrameRect) && Picture)
            Canvas->CopyRect(TRect(box.left, box.top, box.left + RectWidth(MarkFrameRect),
                                   CaptionRect.top + RectHeight(MarkFrameRect)),
                             Picture->Canvas(), MarkFrameRect);
        DrawArrow(Canvas, box, FontColor, FRollUpState ? 4 : 3);
    }
    if (!EmptyRect(FrameRect) && Picture) {
        // The plate behind the text, as wide as the text plus its ends.
        const int d = RectWidth(FrameRect) - RectWidth(FrameTextRect);
        TBitmap plate;
        // The width is the text width plus what the frame has outside its text part. A frame 40
        // wide with a text part of 20 gives d = 20, so a text of 60 gets a plate of 80.
        CreateHSkinImage(FrameLeftOffset, FrameRightOffset, &plate, Picture, FrameRect, d + tw, RectHeight(FrameRect),
                         false);
        int px;
        if (Alignment == taRightJustify) {
            // The plate must end where the text would have ended, so text and image move left.
            // With tx = 200, d = 20, a text width of 60 and FrameTextRect.left = 8, the plate
            // covers 180 to 260 and the text starts at 188.
            px = tx - d;
            tx = px + FrameTextRect.left;
            ix -= d;
        } else if (Alignment == taCenter) {
            px = tx - FrameTextRect.left - 2;
            tx -= 2;
            ix -= FrameTextRect.left;
        } else {
            px = tx;
            tx = px + FrameTextRect.left;
        }
        if (plate.Width() > 0)
            Canvas->Draw(px, CaptionRect.top, &plate);
    }
    Canvas->Brush()->SetStyle(bsClear);
    Canvas->TextRect(R, tx, ty, text);
    // Drawn after the plate, which would otherwise cover the image where the two overlap.
    if (iw > 0)
        DrawCaptionImage(Canvas, ix, iy);
}

// Draws the transparent panel's caption as a group box: check box, image, text and arrow sit in a
// band at the top, and the outline runs through the middle of that band with a gap for them. The x
// position moves right with each part drawn, so the order of the steps sets the layout.
void TspSkinPanel::DrawGroupBoxStyle(TCanvas* C)
{
    const TColor shadow = SkinColor(FSD, &TspSkinColors::cBtnShadow, clBtnShadow);
    C->Pen()->SetColor(shadow);
    C->Pen()->SetWidth(1);
    C->Brush()->SetStyle(bsClear);
    SetCaptionFont(C);
    const std::string text = Caption();
    const int h = C->TextHeight(text);
    // The clickable band reaches to the right edge, not only to the end of the text. For a text
    // height of 13 it is 18 high and the line below runs at 9.
    NewCaptionRect = TRect(5, 0, Width(), h + 5);
    int x = 5;
    if (FCheckedMode) {
        const TRect& pic = FChecked ? CheckImageRect : UnCheckImageRect;
        DrawPieceRect(C, pic, 5, (h + 5) / 2 - RectHeight(pic) / 2);
        x = RectWidth(pic) + 10;
    }
    const int iw = CaptionImageWidth();
    if (iw > 0) {
        DrawCaptionImage(C, x, (h + 5) / 2 - CaptionImageHeight() / 2);
        x += iw + 2;
    }
    TColor color = SkinColor(FSD, &TspSkinColors::cBtnText, clBtnText);
    // When the skin has a standard label entry, its font colour takes the place of the button text
    // colour.
    const int label = FSD ? FSD->GetControlIndex("stdlabel") : -1;
    if (label != -1)
        if (auto* l = dynamic_cast<TspDataSkinStdLabelControl*>(FSD->CtrlList[label].get()))
            color = l->FontColor;
    C->Font()->SetColor(color);
    C->Brush()->SetStyle(bsClear);
    DrawTextVCentered(C, text, TRect(x, 0, Width(), h + 5));
    RECT m{0, 0, 0, 0};
    DrawText(C->Handle(), text, -1, &m, DT_CALCRECT | DT_SINGLELINE);
    const int w = text.empty() ? 0 : m.right - m.left;
    const int line = (h + 5) / 2;
    int from = x + w + 3;
    if (FRollUpMode) {
        DrawArrow(C, TRect(x + w + 3, 0, x + w + 10, h + 5), color, FRollUpState ? 4 : 3);
        from = x + w + 12;
    }
    // The line starts again 3 pixels after the text, or after the arrow if there is one. LineTo
    // leaves out its end point, so drawing to Width() reaches the last pixel column.
    C->MoveTo(from, line);
    C->LineTo(Width(), line);
    C->MoveTo(0, line);
    C->LineTo(5, line);
    C->MoveTo(Width() - 1, line);
    C->LineTo(Width() - 1, Height() - 1);
    C->LineTo(0, Height() - 1);
    C->LineTo(0, line);
}

// Tries the cases from the most special to the general: transparent, caption bar of built-in
// height, base class painting, borderless piece, and background picture. Each one finishes the
// whole panel and returns, so the order decides which wins when several conditions hold.
void TspSkinPanel::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    GetSkinData();
    TCanvas* c = Canvas();
    if (FIndex != -1 && FTransparentMode) {
        // The parent's background, the frame and the content are put together off screen and shown
        // in one draw, which avoids flicker.
        TBitmap b;
        b.SetSize(Width(), Height());
        DrawParentBackground(this, b.Canvas());
        if (FCaptionMode) {
            DrawGroupBoxStyle(b.Canvas());
        } else if (FBorderStyle != TspSkinBorderStyle::bvNone) {
            b.Canvas()->Brush()->SetColor(SkinColor(FSD, &TspSkinColors::cBtnShadow, clBtnShadow));
            b.Canvas()->FrameRect(TRect(0, 0, Width(), Height()));
        }
        // A hook for subclasses: TspSkinPaintPanel raises its paint event here, because this path
        // does not go through DrawSkinImage.
        DrawPanelContent(b.Canvas());
        c->Draw(0, 0, &b);
        return;
    }
    if (FIndex != -1 && !FUseSkinSize && FCaptionMode) {
        // A caption bar of the built-in height on the plain panel piece.
        TBitmap b;
        b.SetSize(Width(), Height());
        const std::string own = FSkinDataName;
        // GetSkinData looks the entry up by this name, so the swap loads the plain panel's fields
        // for the background. The name and the fields must both be restored before the caption is
        // drawn, since that uses the control's own CaptionRect, fonts and images.
        FSkinDataName = "panel";
        GetSkinData();
        const bool hasPanel = FIndex != -1;
        if (hasPanel) {
            int w = Width(), h = Height();
            AdjustSizeToSkin(w, h);
            ComposeSkinImage(&b, Picture, SkinRect);
        }
        FSkinDataName = own;
        GetSkinData();
        if (hasPanel && FIndex != -1) {
            int w = Width(), h = Height();
            AdjustSizeToSkin(w, h);
            // Takes the inside of the skin's caption area, one pixel in from each side so that its
            // edge is not stretched along. The copy fills the top of the client part down to one
            // pixel above the built-in caption height.
            const TRect src(SkinRect.left + CaptionRect.left + 1, SkinRect.top + CaptionRect.top + 1,
                            SkinRect.left + CaptionRect.right - 1, SkinRect.top + CaptionRect.bottom - 1);
            const TRect dst(NewClRect.left, NewClRect.top, NewClRect.right, FDefaultCaptionHeight - 1);
            if (Picture && !EmptyRect(src) && !EmptyRect(dst))
                b.Canvas()->CopyRect(dst, Picture->Canvas(), src);
            NewCaptionRect = dst;
            if (!Caption().empty())
                DrawSkinCaption(b.Canvas());
        }
        c->Draw(0, 0, &b);
        return;
    }
    if (FIndex == -1 || (!ForcebackGround && StretchEffect)) {
        TspSkinCustomControl::Paint();
        return;
    }
    const TRect whole(0, 0, Width(), Height());
    if (Borderless() && ForcebackGround && !FAlphaBlend && Picture) {
        // No frame to draw: the piece's client part covers the panel.
        PaintSkinClient(c, Width(), Height(), Picture, SkinRect, ClRect, whole, StretchEffect, StretchType);
        return;
    }
    TBitmap* bg = BGPictureIndex == -1 ? nullptr : BackgroundPicture();
    if (!bg) {
        TspSkinCustomControl::Paint();
        return;
    }
    // The skin's background picture fills the panel: stretched whole into
    // the client room, stretched along one side and repeated along the
    // other, or tiled.
    const TRect picture(0, 0, bg->Width(), bg->Height());
    // Only full stretching is limited to the client room; the other ways of filling start from the
    // whole panel.
    const TRect area = StretchEffect && StretchType == spstFull ? NewClRect : whole;
    PaintSkinClient(c, Width(), Height(), bg, picture, picture, area, StretchEffect, StretchType);
}

void TspSkinPanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (Button == mbLeft && FCaptionMode && (FCheckedMode || FRollUpMode)) {
        // With a skin the hit area is whatever the last painting stored. Without one it is the
        // built-in bar at the top of the panel.
        const TRect hit = FIndex != -1 ? NewCaptionRect : TRect(1, 1, Width() - 1, FDefaultCaptionHeight);
        if (PointInEdges(hit, X, Y)) {
            // Their handlers may free the panel.
            const TLifeWatch watch(this);
            // With both modes on, one click toggles the check and also rolls the panel. The watch
            // is asked after each step because the next one reads members.
            if (FCheckedMode) {
                SetChecked(!FChecked);
                if (watch.Gone())
                    return;
            }
            if (FRollUpMode) {
                SetRollUpState(!FRollUpState);
                if (watch.Gone())
                    return;
            }
        }
    }
    TspSkinCustomControl::MouseUp(Button, Shift, X, Y);
}

void TspSkinPanel::TextChanged()
{
    TspSkinCustomControl::TextChanged();
    if (FCaptionMode)
        Repaint();
}

void TspSkinPanel::CheckParentBackground()
{
    // The parent matters only when it shows through. Passing the call on to the children lets
    // nested transparent controls refresh as well.
    if (FTransparentMode || FAlphaBlend) {
        Repaint();
        CheckControlsBackground();
    }
}

void TspSkinPanel::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (Message.Msg == WM_MOVE) {
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        // A transparent panel paints a copy of what lies behind it, and that copy no longer fits
        // after a move. The children are told too, as they may show this panel's background.
        if (FTransparentMode) {
            Repaint();
            CheckControlsBackground();
        }
        return;
    }
    TspSkinCustomControl::WndProc(Message);
}

// ---- TspSkinPaintPanel ----

TspSkinPaintPanel::TspSkinPaintPanel(TComponent* AOwner) : TspSkinPanel(AOwner) { ForcebackGround = false; }

void TspSkinPaintPanel::WndProc(TMessage& Message)
{
    // When this helper reports the message as handled, the normal processing is skipped so that
    // the panel is not painted a second time.
    if (PaintIntoHandedDC(Message))
        return;
    TspSkinPanel::WndProc(Message);
}

// OnPanelPaint is raised from three overrides: here without a skin, in DrawSkinImage with one, and
// in DrawPanelContent for a transparent panel. In each the base drawing is already on the canvas,
// so the handler paints over it, and it receives the client rectangle without the frame.
void TspSkinPaintPanel::DrawDefaultImage(TBitmap* B)
{
    TspSkinPanel::DrawDefaultImage(B);
    RaiseEvent(this, OnPanelPaint, B->Canvas(), GetSkinClientRect());
}

void TspSkinPaintPanel::DrawSkinImage(TBitmap* B)
{
    TspSkinPanel::DrawSkinImage(B);
    RaiseEvent(this, OnPanelPaint, B->Canvas(), GetSkinClientRect());
}

void TspSkinPaintPanel::DrawPanelContent(TCanvas* C)
{
    RaiseEvent(this, OnPanelPaint, C, GetSkinClientRect());
}

// ---- TspSkinGroupBox ----

TspSkinGroupBox::TspSkinGroupBox(TComponent* AOwner) : TspSkinPanel(AOwner)
{
    FSkinDataName = "groupbox";
    // Set directly, not through the setter, which would repaint and realign during construction.
    // The default published for CaptionMode further down is the same value and should change
    // together with it.
    FCaptionMode = true;
}

void TspSkinGroupBox::GetSkinData()
{
    // The base call must come first, as it loads the CaptionRect compared here. With ClRect.bottom
    // at 90 and CaptionRect.top at 95 the flag goes false, and Paint then skips its borderless
    // shortcut and leaves a stretched piece to the base class.
    TspSkinPanel::GetSkinData();
    // A caption under the client part needs the whole picture composed.
    if (FIndex != -1 && CaptionRect.top > ClRect.bottom)
        ForcebackGround = false;
}

// ---- TspSkinStatusBar ----

TspSkinStatusBar::TspSkinStatusBar(TComponent* AOwner) : TspSkinPanel(AOwner)
{
    FSkinDataName = "statusbar";
    // With no border and no caption, the bar can meet the conditions of Borderless, so a skin can
    // fill it without a frame.
    FBorderStyle = TspSkinBorderStyle::bvNone;
    ForcebackGround = false;
    SetAlign(alBottom);
    SetHeight(21);
}

void TspSkinStatusBar::SetSizeGrip(bool Value)
{
    FSizeGrip = Value;
    Repaint();
    // The grip takes its width from the client area, so the children must be laid out again.
    Realign();
}

void TspSkinStatusBar::SetShowGrip(bool Value)
{
    FShowGrip = Value;
    Repaint();
    Realign();
}

void TspSkinStatusBar::GetSkinData()
{
    TspSkinPanel::GetSkinData();
    // Without a skin the gripper fields keep their old values, which is why the code using
    // GripperRect tests FIndex first.
    if (FIndex == -1)
        return;
    if (auto* p = dynamic_cast<TspDataSkinPanelControl*>(FSD->CtrlList[FIndex].get())) {
        GripperRect = p->GripperRect;
        GripperTransparent = p->GripperTransparent;
        GripperTransparentColor = p->GripperTransparentColor;
    }
}

void TspSkinStatusBar::SetSkinData(TspSkinData* Value)
{
    TspSkinPanel::SetSkinData(Value);
    // Hands the skin on to the direct children. Windowed and graphic skin controls have separate
    // base classes, hence the two casts; other children are passed over.
    for (int i = 0; i < ControlCount(); ++i) {
        if (auto* w = dynamic_cast<TspSkinControl*>(Controls(i)))
            w->SetSkinData(Value);
        else if (auto* g = dynamic_cast<TspGraphicSkinControl*>(Controls(i)))
            g->SetSkinData(Value);
    }
}

void TspSkinStatusBar::AdjustClientRect(TRect& Rect)
{
    TspSkinPanel::AdjustClientRect(Rect);
    if (!GripOn())
        return;
    if (FIndex != -1 && !EmptyRect(GripperRect))
        Rect.right -= RectWidth(GripperRect);
    else
        Rect.right -= RectHeight(Rect);
}

TRect TspSkinStatusBar::GripRect()
{
    if (!GripOn())
        return TRect();
    // This rectangle has already been shortened by AdjustClientRect, so the grip lies to the right
    // of c.right. For the bar of 300 by 21 without a skin, c ends at 279 and the grip is (281, 0,
    // 300, 19).
    const TRect c = GetSkinClientRect();
    if (FIndex != -1 && !EmptyRect(GripperRect))
        return TRect(c.right, c.bottom - RectHeight(GripperRect), c.right + RectWidth(GripperRect), c.bottom);
    return TRect(c.right + 2, c.top, c.right + RectHeight(c), c.bottom - 2);
}

// Draws diagonal pairs of a shadow and a highlight line, 3 pixels apart, from the bottom edge to
// the right edge. For a grip from 281 to 300 the offsets are 3, 6, 9, 12 and 15; at 18 the pair
// would pass the right edge and the loop ends.
void DrawGripLines(TCanvas* Canvas, TRect G, TColor Shadow, TColor Highlight)
{
    const int most = RectWidth(G) / 3 + 1;
    for (int i = 1, o = 3; i <= most && G.left + o + 2 <= G.right; ++i, o += 3) {
        Canvas->Pen()->SetColor(Shadow);
        Canvas->MoveTo(G.left + o, G.bottom);
        Canvas->LineTo(G.right, G.top + o);
        Canvas->Pen()->SetColor(Highlight);
        Canvas->MoveTo(G.left + o + 1, G.bottom);
        Canvas->LineTo(G.right, G.top + o + 1);
    }
}

void TspSkinStatusBar::DrawGrip(TCanvas* Canvas)
{
    const TRect g = GripRect();
    if (EmptyRect(g))
        return;
    if (FIndex == -1 || EmptyRect(GripperRect)) {
        DrawGripLines(Canvas, g, SkinColor(FSD, &TspSkinColors::cBtnShadow, clBtnShadow),
                      SkinColor(FSD, &TspSkinColors::cBtnHighLight, clBtnHighlight));
        return;
    }
    if (!Picture || GripperRect.left < 0 || GripperRect.top < 0 || GripperRect.right > Picture->Width() ||
        GripperRect.bottom > Picture->Height())
        return;
    TBitmap b;
    b.SetSize(RectWidth(GripperRect), RectHeight(GripperRect));
    b.Canvas()->CopyRect(TRect(0, 0, b.Width(), b.Height()), Picture->Canvas(), GripperRect);
    // The skin names the transparent colour itself, so fixed mode is needed; otherwise the
    // bitmap's corner pixel would decide it.
    if (GripperTransparent) {
        b.SetTransparentMode(tmFixed);
        b.SetTransparentColor(GripperTransparentColor);
        b.SetTransparent(true);
    }
    Canvas->Draw(g.left, g.top, &b);
}

void TspSkinStatusBar::DrawDefaultImage(TBitmap* B)
{
    TspSkinPanel::DrawDefaultImage(B);
    // The grip comes last so that the bar's background does not cover it.
    DrawGrip(B->Canvas());
}

void TspSkinStatusBar::DrawSkinImage(TBitmap* B)
{
    TspSkinPanel::DrawSkinImage(B);
    DrawGrip(B->Canvas());
}

void TspSkinStatusBar::WndProc(TMessage& Message)
{
    const bool grip = GripOn() && !ComponentState().Contains(csDesigning);
    if (grip && Message.Msg == WM_NCHITTEST) {
        // The message carries screen coordinates, which can be negative with several monitors;
        // these macros keep the sign.
        const TPoint p = ScreenToClient(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
        // Reporting the corner code gives the sizing cursor and makes Windows send the press as
        // WM_NCLBUTTONDOWN, handled below. The rest of the bar is reported as client area.
        Message.Result = PointInEdges(GripRect(), p.x, p.y) ? HTBOTTOMRIGHT : HTCLIENT;
        return;
    }
    // The grip sizes the form: its own size loop runs from its bottom-right
    // corner. Left to the default handling, the bar would size itself.
    if (grip && Message.Msg == WM_NCLBUTTONDOWN && Message.WParam == HTBOTTOMRIGHT) {
        // Without a parent form there is nothing to size, and the message goes on to the normal
        // handling.
        if (TCustomForm* form = GetParentForm(this)) {
            Message.Result = SendMessage(form->Handle(), WM_NCLBUTTONDOWN, HTBOTTOMRIGHT, Message.LParam);
            return;
        }
    }
    TspSkinPanel::WndProc(Message);
}

// ---- descriptions ----

void TspSkinPanel::DeclarePublished(TPublisher<TspSkinPanel>& P)
{
    using C = TspSkinPanel;
    // The last argument is the property's default, so it has to agree with the value a newly built
    // panel starts with.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "panel");
    P.Property("Caption", &C::Caption, &C::SetCaption, "");
    P.Property("CaptionMode", &C::CaptionMode, &C::SetCaptionMode, false);
    P.Property("DefaultCaptionHeight", &C::DefaultCaptionHeight, &C::SetDefaultCaptionHeight, 22);
    P.Property("DefaultAlignment", &C::DefaultAlignment, &C::SetDefaultAlignment, taLeftJustify);
    P.Property("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, TspSkinBorderStyle::bvFrame);
    P.Property("RibbonStyle", &C::RibbonStyle, &C::SetRibbonStyle, false);
    P.Property("TransparentMode", &C::TransparentMode, &C::SetTransparentMode, false);
    P.Property("CheckedMode", &C::CheckedMode, &C::SetCheckedMode, false);
    P.Property("Checked", &C::Checked, &C::SetChecked, false);
    P.Property("AutoEnabledControls", &C::AutoEnabledControls, &C::SetAutoEnabledControls, true);
    // SetRollUpState drops a true value while this mode is off, so the mode has to be set before
    // the state.
    P.Property("RollUpMode", &C::RollUpMode, &C::SetRollUpMode, false);
    P.Property("RollUpState", &C::RollUpState, &C::SetRollUpState, false);
    // There is no setter: only rolling changes the value, and -1 means that the panel is not
    // rolled up.
    P.Property("RealHeight", &C::RealHeight, nullptr, -1);
    P.Property("Glyph", &C::Glyph, &C::SetGlyph);
    TPropertyInfo& glyphs = P.Property("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, TspSkinPanelNumGlyphs(1));
    // The same range that SetNumGlyphs accepts.
    glyphs.Min = 1;
    glyphs.Max = 2;
    P.Property("Spacing", &C::Spacing, &C::SetSpacing, 2);
    P.Property("CaptionImageList", &C::CaptionImageList, &C::SetCaptionImageList);
    P.Property("CaptionImageIndex", &C::CaptionImageIndex, &C::SetCaptionImageIndex, -1);
    P.Property("ImagePosition", &C::ImagePosition, &C::SetImagePosition, tarnello::skinpanels::spipDefault);
    P.Property("OnChecked", &C::OnChecked);
    P.Property("OnChangeRollUpState", &C::OnChangeRollUpState);
}

void TspSkinPaintPanel::DeclarePublished(TPublisher<TspSkinPaintPanel>& P)
{
    P.Property("OnPanelPaint", &TspSkinPaintPanel::OnPanelPaint);
}

void TspSkinGroupBox::DeclarePublished(TPublisher<TspSkinGroupBox>& P)
{
    using C = TspSkinGroupBox;
    // These names are also published by TspSkinPanel; declaring them here gives the group box
    // defaults that match its constructor.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "groupbox");
    P.Property("CaptionMode", &C::CaptionMode, &C::SetCaptionMode, true);
    P.Property("UseSkinSize", &C::UseSkinSize, &C::SetUseSkinSize, true);
}

void TspSkinStatusBar::DeclarePublished(TPublisher<TspSkinStatusBar>& P)
{
    using C = TspSkinStatusBar;
    // A status bar starts at the bottom of its form, without a bevel.
    P.Property("Align", &C::Align, &C::SetAlign, alBottom);
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "statusbar");
    P.Property("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, TspSkinBorderStyle::bvNone);
    P.Property("SizeGrip", &C::SizeGrip, &C::SetSizeGrip, false);
}

void RegisterSkinPanelsClasses()
{
    RegisterClasses<TspSkinPanel, TspSkinPaintPanel, TspSkinGroupBox, TspSkinStatusBar>();
}
