/*
 * Draws two kinds of caption, one painted directly on its parent's surface and one a skinned
 * control with its own background, border and text effects. Each looks its skin piece up by name,
 * copies the piece's font values into its own fields and falls back to the default font and system
 * colours when the lookup fails. Measuring and drawing share one font routine per class, so a
 * computed size matches the text later painted. In the skinned control a size first passes through
 * the skin mapping, which leaves the scaled corner points and client rectangle in the New...
 * fields, and drawing then places the text by them.
 */
#include "skin/controls/SkinLabels.h"
#include "platform/classes/LifeWatch.h"
#include "skin/core/SkinDataHolder.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinGlow.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/core/SkinWindowData.h"

namespace {

// The skin's string table decides the character set when there is one.
void ApplyCharset(TFont* F, const TspSkinData* SD, TFont* DefaultFont)
{
    // This has to run after the font has been assigned, because Assign copies the source font's
    // character set and would undo the choice made here.
    if (SD && SD->ResourceStrData())
        F->SetCharset(SD->ResourceStrData()->CharSet());
    else
        F->SetCharset(DefaultFont->Charset());
}

// The member pointer names the colour wanted, so one test chain serves them all. The fallback may
// be a system colour constant, which is why callers pass the result through ColorToRGB before
// giving it to GDI.
TColor SkinColorOr(const TspSkinData* SD, bool HasPiece, TColor TspSkinColors::*Field, TColor Fallback)
{
    if (HasPiece && SD && SD->SkinColors())
        return SD->SkinColors()->*Field;
    return Fallback;
}

void InitLabelFont(TFont& F)
{
    F.SetName("Arial");
    F.SetHeight(14);
}

}  // namespace

// ---- TspSkinStdLabel ----------------------------------------------------------------

TspSkinStdLabel::TspSkinStdLabel(TComponent* AOwner)
    : TCustomLabel(AOwner), FDefaultFont(std::make_unique<TFont>())
{
    InitLabelFont(*FDefaultFont);
    // The published default for Transparent is also true, so the two values need to change
    // together.
    SetTransparent(true);
}

TspSkinStdLabel::~TspSkinStdLabel() = default;

void TspSkinStdLabel::SetSkinData(TspSkinData* Value)
{
    HoldSkinData(this, FSD, Value);
    if (FSD)
        ChangeSkinData();
}

void TspSkinStdLabel::SetUseSkinFont(bool Value)
{
    FUseSkinFont = Value;
    Invalidate();
}

void TspSkinStdLabel::SetUseSkinColor(bool Value)
{
    FUseSkinColor = Value;
    Invalidate();
}

void TspSkinStdLabel::SetEllipsType(TspEllipsType Value)
{
    if (FEllipsType == Value)
        return;
    FEllipsType = Value;
    Invalidate();
}

void TspSkinStdLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomLabel::Notification(AComponent, Operation);
    // The callback drops the piece index when the skin component goes away, so no later draw
    // indexes the control list of a skin that has left.
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
}

void TspSkinStdLabel::ForgetSkin()
{
    FIndex = -1;
    // A label being destroyed is not asked to redraw, since its parent may be going down with it.
    if (!ComponentState().Contains(csDestroying))
        Invalidate();
}

// Runs at each measure and each draw as well as on a skin change, so a renamed piece is picked up
// without further notice. With no match the index is -1 and the font fields keep their former
// values, which is why the drawing code tests the index before using them.
void TspSkinStdLabel::GetSkinData()
{
    FIndex = FindSkinPiece(FSD, SkinDataName);
    if (FIndex == -1)
        return;
    if (auto* p = dynamic_cast<TspDataSkinStdLabelControl*>(FSD->CtrlList[FIndex].get())) {
        FontName = p->FontName;
        FontColor = p->FontColor;
        FontStyle = p->FontStyle;
        FontHeight = p->FontHeight;
    }
}

void TspSkinStdLabel::ChangeSkinData()
{
    // The font values must be fresh before AdjustSize, as the new skin font may need a different
    // size.
    GetSkinData();
    if (AutoSize())
        AdjustSize();
    Repaint();
}

// Serves both painting and measuring: with DT_CALCRECT in Flags nothing is drawn and Rect comes
// back with the extent of the text.
void TspSkinStdLabel::DrawLabelText(TCanvas* C, TRect& Rect, UINT Flags)
{
    GetSkinData();
    // An empty caption, or a lone "&" that would be taken as a prefix, is measured as one space.
    // The label then keeps the height of a text line instead of collapsing to zero.
    std::string text = Caption();
    if ((Flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&")))
        text = " ";
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    if (FEllipsType == spetEndEllips)
        Flags |= DT_END_ELLIPSIS;
    else if (FEllipsType == spetPathEllips)
        Flags |= DT_PATH_ELLIPSIS;
    TFont* f = C->Font();
    const bool piece = FIndex != -1;
    if (!piece) {
        f->Assign(FUseSkinFont ? FDefaultFont.get() : Font());
    } else {
        // The label's own font is the base, and the skin replaces name, style and height only if
        // asked to. Colour is chosen separately below, so skin colours can go with the label's own
        // font and the other way round.
        f->Assign(Font());
        if (FUseSkinFont) {
            f->SetName(FontName);
            f->SetStyle(FontStyle);
            f->SetHeight(FontHeight);
        }
        f->SetColor(FUseSkinColor ? FontColor : Font()->Color());
    }
    ApplyCharset(f, FSD, FDefaultFont.get());
    C->Brush()->SetStyle(bsClear);
    // The text goes through the device context: select the font set above.
    C->Refresh();
    HDC dc = C->Handle();
    SetBkMode(dc, TRANSPARENT);
    // Only DrawTextEx is used with the ellipsis styles. Both calls get -1 as length and so read up
    // to the terminating null.
    auto draw = [&](RECT* r) {
        if (FEllipsType != spetNone)
            DrawTextEx(dc, text, -1, r, Flags, nullptr);
        else
            DrawText(dc, text.c_str(), -1, r, Flags);
    };
    // Measuring skips the two-pass drawing, so the size is the same for an enabled and a disabled
    // label. The highlight goes first because the shadow pass below must lie on top of it.
    if (!Enabled() && !(Flags & DT_CALCRECT)) {
        // Embossed: highlight one pixel right and down, shadow in place.
        SetTextColor(dc, ColorToRGB(SkinColorOr(FSD, piece, &TspSkinColors::cBtnHighLight, clBtnHighlight)));
        RECT r{Rect.left + 1, Rect.top + 1, Rect.right + 1, Rect.bottom + 1};
        draw(&r);
        SetTextColor(dc, ColorToRGB(SkinColorOr(FSD, piece, &TspSkinColors::cBtnShadow, clBtnShadow)));
    } else {
        SetTextColor(dc, ColorToRGB(f->Color()));
    }
    // GDI works on a RECT copy, and the copy back is what hands a measured extent to CanAutoSize.
    RECT r = Rect;
    draw(&r);
    Rect = r;
}

void TspSkinStdLabel::DoDrawText(TRect& Rect, UINT Flags) { DrawLabelText(Canvas(), Rect, Flags); }

// Measured with the font the label draws in, so the size fits the skin font.
void TspSkinStdLabel::Loaded()
{
    TCustomLabel::Loaded();
    AdjustSize();
}

bool TspSkinStdLabel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    // Properties are still being read at this point, so a size taken now could rest on a half-set
    // font or caption. Loaded asks again once they are complete.
    if (ComponentState().Contains(csLoading))
        return false;
    // A one-pixel bitmap gives a device context to measure with, so the label needs no painting
    // canvas of its own here.
    TBitmap scratch;
    scratch.SetSize(1, 1);
    // With word wrap the offered width is the limit and the height grows with the lines. Without
    // it the width starts at 0 and DT_CALCRECT extends the right edge to the text.
    TRect r(0, 0, WordWrap() ? NewWidth : 0, 0);
    DrawLabelText(scratch.Canvas(), r, DT_CALCRECT | DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : 0));
    NewWidth = r.right - r.left;
    NewHeight = r.bottom - r.top;
    return true;
}

void TspSkinStdLabel::DeclarePublished(TPublisher<TspSkinStdLabel>& P)
{
    using C = TspSkinStdLabel;
    P.Property("SkinData", &C::SkinData, &C::SetSkinData);
    // No setter is given, so a new name takes effect when GetSkinData next looks the piece up,
    // which happens at the next draw.
    P.Property("SkinDataName", &C::SkinDataName, nullptr, "stdlabel");
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("UseSkinColor", &C::UseSkinColor, &C::SetUseSkinColor, true);
    P.Property("EllipsType", &C::EllipsType, &C::SetEllipsType, spetNone);
    P.Property("Transparent", &C::Transparent, &C::SetTransparent, true);
}

// ---- TspSkinLabel ---------------------------------------------------------------------

TspSkinLabel::TspSkinLabel(TComponent* AOwner) : TspSkinCustomControl(AOwner)
{
    FSkinDataName = "label";
    SetBounds(0, 0, 75, 21);
}

TspSkinLabel::~TspSkinLabel() = default;

// Generates setters that ignore an unchanged value and otherwise repaint at once. They suit only
// properties that leave the text width alone, because no size is recomputed.
#define LABEL_SETTER(Name, Type, Field)          \
    void TspSkinLabel::Set##Name(Type Value)     \
    {                                            \
        if (Field == Value)                      \
            return;                              \
        Field = Value;                           \
        Repaint();                               \
    }
LABEL_SETTER(ShadowEffect, bool, FShadowEffect)
LABEL_SETTER(ShadowColor, TColor, FShadowColor)
LABEL_SETTER(ShadowOffset, int, FShadowOffset)
LABEL_SETTER(ShadowSize, int, FShadowSize)
LABEL_SETTER(ReflectionEffect, bool, FReflectionEffect)
LABEL_SETTER(ReflectionOffset, int, FReflectionOffset)
LABEL_SETTER(Alignment, TAlignment, FAlignment)
LABEL_SETTER(UseSkinFontColor, bool, FUseSkinFontColor)
#undef LABEL_SETTER

void TspSkinLabel::SetEllipsType(TspEllipsType2 Value)
{
    if (FEllipsType == Value)
        return;
    FEllipsType = Value;
    Invalidate();
}

void TspSkinLabel::SetUseSkinSize(bool Value)
{
    FUseSkinSize = Value;
    Repaint();
}

void TspSkinLabel::SetBorderStyle(TspSkinBorderStyle Value)
{
    FBorderStyle = Value;
    // The border is drawn only by DrawDefaultImage, so with a skin piece in use the new style is
    // stored and nothing needs redrawing.
    if (FIndex == -1) {
        Repaint();
        Realign();
    }
}

// Turning the option off keeps the present width. Turning it on may not last: the skin lookup made
// while measuring clears the flag again for a piece with ResizeMode 0.
void TspSkinLabel::SetAutoSize(bool Value)
{
    FLabelAutoSize = Value;
    if (Value)
        AdjustToText();
}

// Every width measurement and the drawing itself go through here. A font change made elsewhere
// would let the measured and the painted text drift apart.
void TspSkinLabel::ApplyFont(TCanvas* C)
{
    TFont* f = C->Font();
    if (HasLabelPiece() && FUseSkinFont) {
        f->SetName(FontName);
        f->SetStyle(FontStyle);
        f->SetHeight(FontHeight);
        f->SetColor(FontColor);
    } else {
        // The default font still takes the skin's colour when a piece is present; DrawLabelText
        // puts the default colour back if UseSkinFontColor is off.
        f->Assign(DefaultFont());
        if (HasLabelPiece())
            f->SetColor(FontColor);
    }
    ApplyCharset(f, FSD, DefaultFont());
}

// Returns how many pixels the width must change to suit the caption, negative when the control is
// wider than needed. Without a skin piece a 50 pixel text in a 75 pixel control gives 50 - 75 + 4
// = -21, so the width becomes 54.
int TspSkinLabel::GetAutoSizeDelta()
{
    GetSkinData();
    TBitmap scratch;
    scratch.SetSize(1, 1);
    ApplyFont(scratch.Canvas());
    const int tw = scratch.Canvas()->TextWidth(Caption());
    if (FIndex == -1)
        return tw - Width() + 4;
    if (ResizeMode == 0)
        return 0;
    // The room the skin gives at the current width, before any widening to
    // the text: measured after the widening it would always read as enough.
    int w = Width(), h = Height();
    // Called for the New... fields it sets. The sizes are local copies, so the control itself is
    // not resized by measuring.
    MapSizeToSkin(w, h);
    return tw - RealClientWidth();
}

void TspSkinLabel::AdjustToText()
{
    // With these alignments the parent dictates the width, and setting it here would work against
    // the layout.
    const TAlign a = Align();
    if (a == alTop || a == alBottom || a == alClient)
        return;
    const int d = GetAutoSizeDelta();
    if (d != 0)
        SetWidth(Width() + d);
}

void TspSkinLabel::GetSkinData()
{
    // The base class must find FIndex first. The piece flag is then cleared before the early
    // returns, so a missing piece, or one of another type, cannot leave it set from an earlier
    // skin.
    TspSkinCustomControl::GetSkinData();
    FLabelPiece = false;
    if (FIndex == -1)
        return;
    auto* p = dynamic_cast<TspDataSkinLabelControl*>(FSD->CtrlList[FIndex].get());
    if (!p)
        return;
    FLabelPiece = true;
    FontName = p->FontName;
    FontColor = p->FontColor;
    FontStyle = p->FontStyle;
    FontHeight = p->FontHeight;
    // A fixed-size piece never widens to its text.
    if (ResizeMode == 0)
        FLabelAutoSize = false;
}

// Fills the New... geometry for a size without looking at the text, so GetAutoSizeDelta can use it
// to learn the room the skin alone gives.
void TspSkinLabel::MapSizeToSkin(int& AWidth, int& AHeight)
{
    if (FUseSkinSize || ResizeMode == 1) {
        TspSkinCustomControl::AdjustSizeToSkin(AWidth, AHeight);
    } else {
        // The width difference goes entirely to the right side and the height is left alone. For a
        // skin 100 wide and a control 140 wide, d is 40, and a client area from 10 to 90 becomes
        // 10 to 130.
        const int d = AWidth - SkinWidth();
        NewLTPoint = LTPt;
        NewRTPoint = TPoint(RTPt.x + d, RTPt.y);
        NewClRect = TRect(ClRect.left, ClRect.top, ClRect.right + d, ClRect.bottom);
    }
}

// Widens the mapped size when the caption does not fit, and never narrows it; shrinking comes from
// a negative delta in AdjustToText.
void TspSkinLabel::AdjustSizeToSkin(int& AWidth, int& AHeight)
{
    MapSizeToSkin(AWidth, AHeight);
    if (FLabelAutoSize && FIndex != -1 && ResizeMode != 0) {
        TBitmap scratch;
        scratch.SetSize(1, 1);
        ApplyFont(scratch.Canvas());
        // With a width of 75, a client area from 8 to 67 and a text of 90, d is 90 - 59 = 31. The
        // width becomes 106 and the client area 8 to 98. The right corner points move by the same
        // 31, so the piece's right end keeps its distance from the text.
        const int d = scratch.Canvas()->TextWidth(Caption()) - (NewClRect.right - NewClRect.left);
        if (d > 0) {
            AWidth += d;
            NewRTPoint.x += d;
            NewRBPoint.x += d;
            NewClRect.right += d;
        }
    }
}

void TspSkinLabel::UpdateControlRegion()
{
    if (FUseSkinSize)
        TspSkinCustomControl::UpdateControlRegion();
}

void TspSkinLabel::DrawLabelText(TCanvas* C, TRect R)
{
    std::string text = Caption();
    // The font has to be set before the text is shortened or measured, as both depend on it.
    ApplyFont(C);
    if (FEllipsType == spetEllips)
        ShortenTextToWidth(C, text, R.right - R.left);
    const int th = C->TextHeight(text), tw = C->TextWidth(text);
    // Centres the line in R: for R from 3 to 18 and a text 14 high this gives 3 + 7 - 7 = 3. A
    // font of odd height is moved up one pixel.
    int ty = R.top + (R.bottom - R.top) / 2 - th / 2;
    if (C->Font()->Height() % 2 != 0)
        --ty;
    // Centring halves with integer division: R from 3 to 72 and a text 40 wide give 3 + 34 - 20 =
    // 17.
    const int tx = FAlignment == taRightJustify ? R.right - tw
                   : FAlignment == taCenter     ? R.left + (R.right - R.left) / 2 - tw / 2
                                                : R.left;
    C->Brush()->SetStyle(bsClear);
    if (!FUseSkinFontColor)
        C->Font()->SetColor(DefaultFont()->Color());
    // Written as measured above, "&" and all, with or without an effect.
    const Cardinal format = (FAlignment == taRightJustify ? DT_RIGHT : FAlignment == taCenter ? DT_CENTER : DT_LEFT) |
                            PrefixFormat(TspTextPrefix::AsWritten);
    if (FShadowEffect) {
        TColor glow = FShadowColor;
        // The skin's darkened face colour takes the place of ShadowColor here, so that property
        // counts only without a skin piece, without skin colours or with UseSkinFontColor off.
        if (HasLabelPiece() && FUseSkinFontColor && FSD->SkinColors())
            glow = DarkenColor(FSD->SkinColors()->cBtnFace, 70);
        // The glow routine receives a rectangle and no text position, so the centred top is passed
        // on through R. The horizontal placing comes from the format flags.
        R.top = ty;
        DrawTextWithGlow(C, R, text, format, FShadowOffset, glow, FShadowSize);
    } else if (FReflectionEffect) {
        DrawTextWithReflection(C, R, text, format, FReflectionOffset, C->Font()->Color());
    } else {
        C->TextRect(R, tx, ty, text);
    }
}

void TspSkinLabel::DrawDefaultImage(TBitmap* B)
{
    TspSkinCustomControl::DrawDefaultImage(B);
    TCanvas* c = B->Canvas();
    const TRect r(0, 0, Width(), Height());
    switch (FBorderStyle) {
    case TspSkinBorderStyle::bvFrame:
        // The first colour is for the top and left edges, the second for the bottom and right.
        // Equal colours give a flat frame, and swapping highlight and shadow turns raised into
        // lowered.
        DrawFrame3D(c, r, clBtnShadow, clBtnShadow);
        break;
    case TspSkinBorderStyle::bvRaised:
        DrawFrame3D(c, r, clBtnHighlight, clBtnShadow);
        break;
    case TspSkinBorderStyle::bvLowered:
        DrawFrame3D(c, r, clBtnShadow, clBtnHighlight);
        break;
    default:
        break;
    }
    // The inset of 3 keeps the text off the border; at the initial 75 by 21 it leaves 3 to 72
    // across and 3 to 18 down.
    DrawLabelText(c, TRect(3, 3, Width() - 3, Height() - 3));
}

void TspSkinLabel::DrawSkinImage(TBitmap* B)
{
    // This condition must stay the same as the one in MapSizeToSkin, because each drawing branch
    // relies on the client rectangle computed by its counterpart there.
    if (FUseSkinSize || ResizeMode == 1) {
        TspSkinCustomControl::DrawSkinImage(B);
        DrawLabelText(B->Canvas(), NewClRect);
        return;
    }
    if (Picture)
        CreateStretchImage(B, Picture, SkinRect, ClRect, true);
    TRect r = NewClRect;
    // MapSizeToSkin stretched the client area in width only, so the extra height is added here.
    // With a skin 20 high and a control 30 high, a client bottom of 16 becomes 26.
    r.bottom += Height() - SkinHeight();
    DrawLabelText(B->Canvas(), r);
}

void TspSkinLabel::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (Message.Msg == CM_TEXTCHANGED) {
        // The base class handles the change first, and the life check comes before any field is
        // read, since the control's memory may be gone by then.
        TspSkinCustomControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (FLabelAutoSize)
            AdjustToText();
        // The new caption needs drawing even if the width stays the same, as it does with
        // auto-sizing off.
        Repaint();
        return;
    }
    if (PaintIntoHandedDC(Message))
        return;
    TspSkinCustomControl::WndProc(Message);
}

void TspSkinLabel::DeclarePublished(TPublisher<TspSkinLabel>& P)
{
    using C = TspSkinLabel;
    // The default name repeats the one set in the constructor, so a change to either has to be
    // made in both.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "label");
    P.Property("Caption", &C::Caption, &C::SetCaption, "");
    P.Property("ShadowEffect", &C::ShadowEffect, &C::SetShadowEffect, false);
    P.Property("ShadowColor", &C::ShadowColor, &C::SetShadowColor, TColor(0)).WithIdents(&ColorIdents());
    P.Property("ShadowOffset", &C::ShadowOffset, &C::SetShadowOffset, 0);
    P.Property("ShadowSize", &C::ShadowSize, &C::SetShadowSize, 3);
    P.Property("ReflectionEffect", &C::ReflectionEffect, &C::SetReflectionEffect, false);
    P.Property("ReflectionOffset", &C::ReflectionOffset, &C::SetReflectionOffset, -5);
    P.Property("EllipsType", &C::EllipsType, &C::SetEllipsType, spetNoneEllips);
    P.Property("UseSkinSize", &C::UseSkinSize, &C::SetUseSkinSize, true);
    P.Property("UseSkinFontColor", &C::UseSkinFontColor, &C::SetUseSkinFontColor, true);
    P.Property("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, TspSkinBorderStyle::bvFrame);
    P.Property("Alignment", &C::Alignment, &C::SetAlignment, taLeftJustify);
    P.Property("AutoSize", &C::AutoSize, &C::SetAutoSize, false);
}

void RegisterSkinLabelClasses() { RegisterClasses<TspSkinStdLabel, TspSkinLabel>(); }
