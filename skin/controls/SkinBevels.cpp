/*
 * Draws two light controls: a clickable label and a bevel that takes its line colours from a skin.
 * Each looks up its piece by name in ChangeSkinData, copies fonts or colours out of it into plain
 * members, and paints from those copies. FIndex is the shared switch: -1 means the built-in look,
 * another value means a skin piece was found. The label's mouse handlers keep FMouseIn and FDown
 * and then repaint, and DrawLabel turns these two flags into font, image, glyph and glow. When the
 * skin data goes away, ForgetSkin puts FIndex back to -1.
 */
#include "skin/controls/SkinBevels.h"
#include "skin/core/SkinDataHolder.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/classes/LifeWatch.h"
#include "platform/gui/ImgList.h"
#include "skin/controls/SkinCtrls.h"
#include "skin/core/GlyphLayout.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinWindowData.h"

namespace {

// Gives -1 for missing or Empty skin data, so callers can test FIndex alone before they index
// CtrlList.
int LookUp(const TspSkinData* SD, const std::string& Name)
{
    return SD && !SD->Empty ? SD->GetControlIndex(Name) : -1;
}

}  // namespace

// ---- TspSkinButtonLabel ------------------------------------------------------------

TspSkinButtonLabel::TspSkinButtonLabel(TComponent* AOwner)
    : TGraphicControl(AOwner), FDefaultFont(std::make_unique<TFont>()), FGlyph(std::make_unique<TBitmap>())
{
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetHeight(14);
    TControlStyle s = ControlStyle();
    s.Exclude(csOpaque);
    s.Include(csSetCaption);
    SetControlStyle(s);
    SetBounds(Left(), Top(), 100, 50);
}

TspSkinButtonLabel::~TspSkinButtonLabel() = default;

void TspSkinButtonLabel::SetSkinData(TspSkinData* Value)
{
    HoldSkinData(this, FSD, Value);
    if (Value)
        ChangeSkinData();
}

// Setting SkinDataName stores the name and does not look it up; a new name takes effect when this
// runs. The cast matters because a piece found by name may be of another kind, and then nothing is
// copied from it.
void TspSkinButtonLabel::ChangeSkinData()
{
    FIndex = LookUp(FSD, FSkinDataName);
    if (FIndex != -1)
        if (auto* p = dynamic_cast<TspDataSkinStdLabelControl*>(FSD->CtrlList[FIndex].get())) {
            FontName = p->FontName;
            FontColor = p->FontColor;
            FontHeight = p->FontHeight;
            ActiveFontColor = p->ActiveFontColor;
            FontStyle = p->FontStyle;
        }
    Repaint();
}

void TspSkinButtonLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
    // DrawLabel calls Count() on the list, so the pointer must be dropped as soon as the list is
    // removed.
    if (AComponent == FImageList)
        FImageList = nullptr;
}

void TspSkinButtonLabel::ForgetSkin()
{
    FIndex = -1;
    // Invalidate leaves the painting for later, while Repaint could paint in the middle of the
    // skin data's destruction. A label that is itself being destroyed asks for nothing.
    if (!ComponentState().Contains(csDestroying))
        Invalidate();
}

void TspSkinButtonLabel::SetDefaultFont(TFont* Value)
{
    FDefaultFont->Assign(Value);
    Repaint();
}

void TspSkinButtonLabel::SetGlyph(TBitmap* Value)
{
    if (Value)
        FGlyph->Assign(Value);
    else
        FGlyph->SetSize(0, 0);
    Repaint();
}

void TspSkinButtonLabel::SetNumGlyphs(TspNumGlyphs Value)
{
    // A count outside 1 to 4 is ignored and the old one stays; the published property carries the
    // same limits.
    if (Value < 1 || Value > 4)
        return;
    FNumGlyphs = Value;
    Repaint();
}

void TspSkinButtonLabel::SetImageList(TCustomImageList* Value)
{
    SetComponentReference(this, FImageList, Value);
    Repaint();
}

void TspSkinButtonLabel::SetImageIndex(int Value)
{
    if (FImageIndex == Value)
        return;
    FImageIndex = Value;
    Repaint();
}

void TspSkinButtonLabel::SetLayout(TspButtonLayout Value)
{
    if (FLayout == Value)
        return;
    FLayout = Value;
    Repaint();
}

void TspSkinButtonLabel::SetMargin(int Value)
{
    if (Value < -1 || FMargin == Value)
        return;
    FMargin = Value;
    Repaint();
}

void TspSkinButtonLabel::SetSpacing(int Value)
{
    if (FSpacing == Value)
        return;
    FSpacing = Value;
    Repaint();
}

void TspSkinButtonLabel::SetWebStyle(bool Value)
{
    FWebStyle = Value;
    if (ComponentState().Contains(csDesigning))
        SetCursor(Value ? crHandPoint : crDefault);
}

void TspSkinButtonLabel::SetDoubleBuffered(bool Value)
{
    FDoubleBuffered = Value;
    // csOpaque says the control covers its whole area. That holds when Paint copies a finished
    // bitmap over it; a label drawn directly leaves gaps where the parent has to show through.
    TControlStyle s = ControlStyle();
    if (Value)
        s.Include(csOpaque);
    else
        s.Exclude(csOpaque);
    SetControlStyle(s);
}

// Works in layers, where a later step overrides an earlier one: base font, skin font, colour,
// charset, underline, then the disabled colour. It reads FSD without a null check when FIndex is
// not -1, so Paint has to settle FIndex first.
void TspSkinButtonLabel::DrawLabel(TCanvas* C)
{
    TFont* f = C->Font();
    TColor glow = FCustomGlowColor;
    if (FIndex == -1) {
        f->Assign(FDefaultFont.get());
        if (FMouseIn)
            f->SetColor(FDefaultActiveFontColor);
    } else {
        f->Assign(FDefaultFont.get());
        if (FUseSkinFont) {
            f->SetName(FontName);
            f->SetHeight(FontHeight);
            f->SetStyle(FontStyle);
        }
        // With the glow on, the skinned text keeps its normal colour under the pointer and the
        // hover colour goes into the glow instead. A custom glow colour, if switched on, replaces
        // it just below.
        f->SetColor(FMouseIn && !FGlowEffect ? ActiveFontColor : FontColor);
        glow = ActiveFontColor;
    }
    if (FUseCustomGlowColor)
        glow = FCustomGlowColor;
    if (FSD && FSD->ResourceStrData())
        f->SetCharset(FSD->ResourceStrData()->CharSet());
    // Web style decides the underline from the pointer alone: an underline that the chosen font
    // brings along is taken off while the pointer is away.
    if (FWebStyle) {
        TFontStyles st = f->Style();
        if (FMouseIn)
            st.Include(fsUnderline);
        else
            st.Exclude(fsUnderline);
        f->SetStyle(st);
    }
    int image = -1;
    // Each index is checked against the list, so a bad hover index falls back to the normal image,
    // and a bad normal index leaves -1, which makes the label use its glyph.
    if (FImageList) {
        if (FMouseIn && ActiveImageIndex >= 0 && ActiveImageIndex < FImageList->Count())
            image = ActiveImageIndex;
        else if (FImageIndex >= 0 && FImageIndex < FImageList->Count())
            image = FImageIndex;
    }
    if (!Enabled())
        f->SetColor(FIndex == -1 ? TColor(0x808080)
                                 : (FSD->SkinColors() ? FSD->SkinColors()->cBtnShadow : clBtnShadow));
    // Picks the picture within the glyph strip: 3 pressed, 4 hot, 2 disabled, 1 normal. A state
    // whose picture the strip lacks falls through to the next test. With NumGlyphs 3, a hovered
    // label that is not pressed fails the test for 4 and, being enabled, ends at 1.
    const int glyph = FDown && FMouseIn && FNumGlyphs > 2 ? 3
                      : FMouseIn && FNumGlyphs > 3       ? 4
                      : !Enabled() && FNumGlyphs > 1     ? 2
                                                         : 1;
    const TRect r = ClientRect();
    const std::string text = Caption();
    C->Brush()->SetStyle(bsClear);
    if (FGlowEffect && FMouseIn && Enabled()) {
        if (image != -1)
            DrawImageAndTextWithGlow(C, r, FMargin, FSpacing, FLayout, text, image, FImageList, false, Enabled(),
                                     false, 0, glow, FGlowSize);
        else
            DrawGlyphAndTextWithGlow(C, r, FMargin, FSpacing, FLayout, text, FGlyph.get(), FNumGlyphs, glyph, false,
                                     false, 0, glow, FGlowSize);
    } else if (image != -1) {
        DrawImageAndText(C, r, FMargin, FSpacing, FLayout, text, image, FImageList, false, Enabled(), false, 0);
    } else {
        DrawGlyphAndText(C, r, FMargin, FSpacing, FLayout, text, FGlyph.get(), FNumGlyphs, glyph, false, false, 0);
    }
}

void TspSkinButtonLabel::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // FIndex can outlive the data it points into: SetSkinData with null does not call
    // ChangeSkinData, and a skin can become Empty later. Without this reset DrawLabel would use a
    // stale index.
    if (FIndex != -1 && (!FSD || FSD->Empty))
        FIndex = -1;
    if (!FDoubleBuffered) {
        DrawLabel(Canvas());
        return;
    }
    TBitmap b;
    b.SetSize(Width(), Height());
    // The bitmap starts without the parent's picture, so that is drawn first; the label then goes
    // on top and the result reaches the screen in one copy.
    DrawParentBackground(this, b.Canvas());
    DrawLabel(b.Canvas());
    Canvas()->Draw(0, 0, &b);
}

void TspSkinButtonLabel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FDown = true;
    if (!FWebStyle)
        Repaint();
    // The inherited call comes last because its handler may free the label, and no member is
    // touched after it.
    TGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TspSkinButtonLabel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    FDown = false;
    if (!FWebStyle)
        Repaint();
    TGraphicControl::MouseUp(Button, Shift, X, Y);
}

void TspSkinButtonLabel::MouseMove(TShiftState Shift, int X, int Y)
{
    // OnMouseMove may free the label.
    const TLifeWatch watch(this);
    TGraphicControl::MouseMove(Shift, X, Y);
    if (watch.Gone())
        return;
    // While a button is held, enter and leave are worked out here from the coordinates, so
    // dragging off the label drops the hover look and dragging back restores it. Comparing with
    // FMouseIn sends one message per crossing, not one per move.
    if (!FDown)
        return;
    const bool inside = X >= 0 && X <= Width() && Y >= 0 && Y <= Height();
    if (!inside && FMouseIn)
        Perform(CM_MOUSELEAVE, 0, 0);
    else if (inside && !FMouseIn)
        Perform(CM_MOUSEENTER, 0, 0);
}

void TspSkinButtonLabel::MouseEnter()
{
    // OnMouseEnter may free the label.
    const TLifeWatch watch(this);
    TGraphicControl::MouseEnter();
    if (watch.Gone())
        return;
    if (ComponentState().Contains(csDesigning) || !Enabled())
        return;
    FMouseIn = true;
    Repaint();
}

void TspSkinButtonLabel::MouseLeave()
{
    // OnMouseLeave may free the label.
    const TLifeWatch watch(this);
    TGraphicControl::MouseLeave();
    if (watch.Gone())
        return;
    if (ComponentState().Contains(csDesigning) || !Enabled())
        return;
    FMouseIn = false;
    Repaint();
}

void TspSkinButtonLabel::TextChanged()
{
    TGraphicControl::TextChanged();
    Repaint();
}

// ---- TspSkinBevel ------------------------------------------------------------------

TspSkinBevel::TspSkinBevel(TComponent* AOwner) : TBevel(AOwner) {}

void TspSkinBevel::SetSkinData(TspSkinData* Value)
{
    HoldSkinData(this, FSD, Value);
    ChangeSkinData();
}

void TspSkinBevel::ChangeSkinData()
{
    FIndex = LookUp(FSD, FSkinDataName);
    // The system colours are set before the lookup result is used, so a missing piece or one of
    // another kind leaves a usable pair instead of the previous skin's colours.
    LightColor = clBtnHighlight;
    DarkColor = clBtnShadow;
    if (FIndex != -1)
        if (auto* p = dynamic_cast<TspDataSkinBevel*>(FSD->CtrlList[FIndex].get())) {
            LightColor = p->LightColor;
            DarkColor = p->DarkColor;
        }
    Repaint();
}

void TspSkinBevel::Notification(TComponent* AComponent, TOperation Operation)
{
    TBevel::Notification(AComponent, Operation);
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
}

void TspSkinBevel::ForgetSkin()
{
    FIndex = -1;
    LightColor = clBtnHighlight;
    DarkColor = clBtnShadow;
    if (!ComponentState().Contains(csDestroying))
        Invalidate();
}

void TspSkinBevel::SetDividerMode(bool Value)
{
    FDividerMode = Value;
    Repaint();
}

void TspSkinBevel::Paint()
{
    TCanvas* c = Canvas();
    const int w = Width(), h = Height();
    if (w <= 0 || h <= 0)
        return;
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetMode(pmCopy);
    // A spacer draws no lines at run time, so the designer gets a dotted outline to find it by.
    if (ComponentState().Contains(csDesigning) && Shape() == bsSpacer) {
        c->Pen()->SetStyle(psDot);
        c->Pen()->SetMode(pmXor);
        c->Pen()->SetColor(0xFFD8CE);
        c->Brush()->SetStyle(bsClear);
        c->Rectangle(0, 0, w, h);
        return;
    }
    // c1 is used for the first line or the top and left sides, c2 for the opposite ones. Lowered
    // puts the dark colour first, as if lit from the top left; raised swaps the two.
    const TColor c1 = Style() == bsLowered ? DarkColor : LightColor;
    const TColor c2 = Style() == bsLowered ? LightColor : DarkColor;
    auto line = [&](int x1, int y1, int x2, int y2, TColor col) {
        c->Pen()->SetColor(col);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    // Draws the left and top sides in a, then goes on from the top right corner with b for the
    // right and bottom sides. The second half relies on the pen position the first half left.
    auto bevelRect = [&](TRect r, TColor a, TColor b) {
        c->Pen()->SetColor(a);
        c->MoveTo(r.left, r.bottom);
        c->LineTo(r.left, r.top);
        c->LineTo(r.right, r.top);
        c->Pen()->SetColor(b);
        c->LineTo(r.right, r.bottom);
        c->LineTo(r.left, r.bottom);
    };
    if (FDividerMode) {
        switch (Shape()) {
        case bsTopLine:
        // The rectangle is one pixel high, so its two long sides lie on neighbouring rows and read
        // as one two-tone line, kept 2 pixels off the ends. With a height of 10 the rows are 4 and
        // 5. The default case does the same with columns.
        case bsBottomLine: bevelRect(TRect(2, h / 2 - 1, w - 2, h / 2), c1, c2); break;
        case bsSpacer: break;
        default: bevelRect(TRect(w / 2 - 1, 2, w / 2, h - 2), c1, c2); break;
        }
        return;
    }
    switch (Shape()) {
    case bsBox: bevelRect(TRect(0, 0, w - 1, h - 1), c1, c2); break;
    case bsFrame:
        // Two single-colour frames shifted by one pixel make a groove or a ridge. The c1 frame is
        // drawn second, so it wins where the two cross.
        bevelRect(TRect(1, 1, w - 1, h - 1), c2, c2);
        bevelRect(TRect(0, 0, w - 2, h - 2), c1, c1);
        break;
    case bsTopLine:
        line(0, 0, w, 0, c1);
        line(0, 1, w, 1, c2);
        break;
    case bsBottomLine:
        line(0, h - 2, w, h - 2, c1);
        line(0, h - 1, w, h - 1, c2);
        break;
    case bsLeftLine:
        line(0, 0, 0, h, c1);
        line(1, 0, 1, h, c2);
        break;
    case bsRightLine:
        line(w - 2, 0, w - 2, h, c1);
        line(w - 1, 0, w - 1, h, c2);
        break;
    default: break;
    }
}

// ---- descriptions ----

void TspSkinButtonLabel::DeclarePublished(TPublisher<TspSkinButtonLabel>& P)
{
    using C = TspSkinButtonLabel;
    // The defaults given here must match the values a new label starts with, because a value equal
    // to its default may be left out of a stored description.
    P.Property("Caption", &C::Caption, &C::SetCaption, "");
    P.Property("SkinData", &C::SkinData, &C::SetSkinData);
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, "stdlabel");
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("DefaultActiveFontColor", &C::DefaultActiveFontColor, &C::SetDefaultActiveFontColor, TColor(0xFF0000))
        .WithIdents(&ColorIdents());
    P.Property("Glyph", &C::Glyph, &C::SetGlyph);
    TPropertyInfo& glyphs = P.Property("NumGlyphs", &C::NumGlyphs, &C::SetNumGlyphs, TspNumGlyphs(1));
    glyphs.Min = 1;
    glyphs.Max = 4;
    P.Property("ImageList", &C::ImageList, &C::SetImageList);
    P.Property("ImageIndex", &C::ImageIndex, &C::SetImageIndex, -1);
    // No setter is passed because ActiveImageIndex is a public field; storing to it does not
    // repaint.
    P.Property("ActiveImageIndex", &C::ActiveImageIndex, nullptr, -1);
    P.Property("Layout", &C::Layout, &C::SetLayout, blGlyphLeft);
    P.Property("Margin", &C::Margin, &C::SetMargin, -1);
    // The constructor's spacing is the stream default, so 4 is kept.
    P.Property("Spacing", &C::Spacing, &C::SetSpacing, 1);
    P.Property("WebStyle", &C::WebStyle, &C::SetWebStyle, false);
    P.Property("GlowEffect", &C::GlowEffect, &C::SetGlowEffect, false);
    P.Property("GlowSize", &C::GlowSize, &C::SetGlowSize, 7);
    P.Property("UseCustomGlowColor", &C::UseCustomGlowColor, &C::SetUseCustomGlowColor, false);
    P.Property("CustomGlowColor", &C::CustomGlowColor, &C::SetCustomGlowColor, TColor(0xFFFF00))
        .WithIdents(&ColorIdents());
    P.Property("DoubleBuffered", &C::DoubleBuffered, &C::SetDoubleBuffered, false);
}

void TspSkinBevel::DeclarePublished(TPublisher<TspSkinBevel>& P)
{
    P.Property("SkinData", &TspSkinBevel::SkinData, &TspSkinBevel::SetSkinData);
    P.Property("SkinDataName", &TspSkinBevel::SkinDataName, &TspSkinBevel::SetSkinDataName, "bevel");
    P.Property("DividerMode", &TspSkinBevel::DividerMode, &TspSkinBevel::SetDividerMode, false);
}

void RegisterSkinBevelsClasses() { RegisterClasses<TspSkinButtonLabel, TspSkinBevel>(); }
