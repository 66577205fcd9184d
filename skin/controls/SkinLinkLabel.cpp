/*
 * Draws a clickable caption whose font, colours and hover look come from a skin piece or, with no
 * piece found, from built-in defaults. Painting and measuring both go through DrawLinkText, so an
 * auto-sized label is measured with the same font and glow offset it is painted with. GetSkinData
 * copies the piece's values into the label's fields and runs again at each draw. Mouse enter and
 * leave set FMouseIn and repaint, and a click runs the inherited handling before it opens the
 * address.
 */
#include "skin/controls/SkinLinkLabel.h"
#include "platform/classes/LifeWatch.h"
#include "skin/core/SkinDataHolder.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/SysUtils.h"
#include "platform/shell/ShellOpen.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinControlPieces.h"
#include "skin/core/SkinGlow.h"
#include "skin/core/SkinWindowData.h"

bool IsLinkLabelUrl(const std::string& Url)
{
    auto starts = [&](const std::string& p) { return Url.size() > p.size() && SameText(Url.substr(0, p.size()), p); };
    return (starts("http://") || starts("https://") || starts("mailto:")) && ShellOpenAllowed(Url);
}

TspSkinLinkLabel::TspSkinLinkLabel(TComponent* AOwner) : TCustomLabel(AOwner), FDefaultFont(std::make_unique<TFont>())
{
    FDefaultFont->SetName("Arial");
    FDefaultFont->SetHeight(14);
    FDefaultFont->SetStyle(TFontStyles{fsUnderline});
    SetTransparent(true);
    Font()->Assign(FDefaultFont.get());
    SetCursor(crHandPoint);
}

TspSkinLinkLabel::~TspSkinLinkLabel() = default;

void TspSkinLinkLabel::SetGlowEffect(bool Value)
{
    FGlowEffect = Value;
    AdjustSize();  // the text moves down: an auto-sized label grows with it
    Invalidate();
}

// The glow size is also how far the text moves down while the glow is on, so it changes the fitted
// height: text 14 high measures 21 with a size of 7.
void TspSkinLinkLabel::SetGlowSize(int Value)
{
    FGlowSize = Value;
    AdjustSize();
    Invalidate();
}

void TspSkinLinkLabel::SetUseUnderLine(bool Value)
{
    if (FUseUnderLine == Value)
        return;
    FUseUnderLine = Value;
    Repaint();
}

void TspSkinLinkLabel::SetUseSkinFont(bool Value)
{
    FUseSkinFont = Value;
    Invalidate();
}

void TspSkinLinkLabel::SetDefaultActiveFontColor(TColor Value)
{
    FDefaultActiveFontColor = Value;
    Invalidate();
}

void TspSkinLinkLabel::SetSkinData(TspSkinData* Value)
{
    HoldSkinData(this, FSD, Value);
    if (FSD)
        ChangeSkinData();
}

void TspSkinLinkLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomLabel::Notification(AComponent, Operation);
    SkinDataLeaves(AComponent, Operation, FSD, [this] { ForgetSkin(); });
}

// FIndex of -1 makes drawing take the built-in look. Invalidate only asks for a later paint,
// whereas a Repaint would draw at once, in the middle of the skin data's destruction.
void TspSkinLinkLabel::ForgetSkin()
{
    FIndex = -1;
    if (!ComponentState().Contains(csDestroying))
        Invalidate();
}

// When no piece is found the copied fields keep their former values; DrawLinkText does not read
// them while FIndex is -1.
void TspSkinLinkLabel::GetSkinData()
{
    FIndex = FindSkinPiece(FSD, SkinDataName);
    if (FIndex == -1)
        return;
    if (auto* p = dynamic_cast<TspDataSkinStdLabelControl*>(FSD->CtrlList[FIndex].get())) {
        FontName = p->FontName;
        FontColor = p->FontColor;
        FontStyle = p->FontStyle;
        FontHeight = p->FontHeight;
        ActiveFontColor = p->ActiveFontColor;
    }
}

void TspSkinLinkLabel::ChangeSkinData()
{
    GetSkinData();
    if (AutoSize())
        AdjustSize();
    Repaint();
}

// The inherited click may run a handler that frees the label, so FURL is read only after the watch
// is asked. An address set by that handler is therefore the one opened.
void TspSkinLinkLabel::Click()
{
    const TLifeWatch watch(this);
    TCustomLabel::Click();
    if (watch.Gone())
        return;
    // Anything but a web or mail address opens nothing.
    if (!FURL.empty() && IsLinkLabelUrl(FURL))
        ShellOpen(FURL);
}

void TspSkinLinkLabel::DrawLinkText(TCanvas* C, TRect& Rect, UINT Flags)
{
    GetSkinData();
    std::string text = Caption();
    // When measuring, an empty caption counts as one space so that the label keeps the height of a
    // line. A lone "&" is only an accelerator mark and would show nothing, so it is treated alike.
    if ((Flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&")))
        text = " ";
    if (!ShowAccelChar())
        Flags |= DT_NOPREFIX;
    TRect R = Rect;
    // The shift applies with or without the mouse inside, so the text does not jump when the glow
    // appears.
    if (FGlowEffect) {
        R.top += FGlowSize;
        R.bottom += FGlowSize;
    }
    TFont* f = C->Font();
    const bool piece = FIndex != -1;
    TColor active;
    if (!piece) {
        f->Assign(FUseSkinFont ? FDefaultFont.get() : Font());
        active = FDefaultActiveFontColor;
        if (FMouseIn)
            f->SetColor(active);
    } else {
        f->Assign(Font());
        if (FUseSkinFont) {
            f->SetName(FontName);
            f->SetStyle(FontStyle);
            f->SetHeight(FontHeight);
        }
        active = ActiveFontColor;
        // With the glow on, the text keeps its normal colour and the hover colour goes to the glow
        // call through active.
        f->SetColor(FMouseIn && !FGlowEffect ? ActiveFontColor : FontColor);
    }
    if (FSD && FSD->ResourceStrData())
        f->SetCharset(FSD->ResourceStrData()->CharSet());
    else
        f->SetCharset(FDefaultFont->Charset());
    // This comes after every font choice, so FUseUnderLine overrides the underline of the skin's
    // style as well as that of the default font.
    TFontStyles style = f->Style();
    if (FUseUnderLine)
        style.Include(fsUnderline);
    else
        style.Exclude(fsUnderline);
    f->SetStyle(style);
    C->Brush()->SetStyle(bsClear);
    C->Refresh();
    HDC dc = C->Handle();
    SetBkMode(dc, TRANSPARENT);
    if (Flags & DT_CALCRECT) {
        // Measuring reports the size back, so AutoSize fits the text.
        RECT r = R;
        DrawText(dc, text.c_str(), -1, &r, Flags);
        Rect = TRect(Rect.left, Rect.top, r.right, r.bottom);  // the glow's lower place included
        return;
    }
    // Disabled text looks engraved: a light copy one pixel right and down, then the
    // shadow-coloured text over it. The light copy has to come first or it would cover the other.
    if (!Enabled()) {
        auto skinColor = [&](TColor TspSkinColors::*field, TColor fallback) {
            return piece && FSD->SkinColors() ? FSD->SkinColors()->*field : fallback;
        };
        SetTextColor(dc, ColorToRGB(skinColor(&TspSkinColors::cBtnHighLight, clBtnHighlight)));
        RECT r{R.left + 1, R.top + 1, R.right + 1, R.bottom + 1};
        DrawText(dc, text.c_str(), -1, &r, Flags);
        SetTextColor(dc, ColorToRGB(skinColor(&TspSkinColors::cBtnShadow, clBtnShadow)));
        RECT r2 = R;
        DrawText(dc, text.c_str(), -1, &r2, Flags);
        return;
    }
    if (FMouseIn && FGlowEffect) {
        DrawTextWithStrongGlow(C, R, text, Flags, 0, active, FGlowSize);
        return;
    }
    SetTextColor(dc, ColorToRGB(f->Color()));
    RECT r = R;
    DrawText(dc, text.c_str(), -1, &r, Flags);
}

void TspSkinLinkLabel::DoDrawText(TRect& Rect, UINT Flags) { DrawLinkText(Canvas(), Rect, Flags); }

// CanAutoSize turns down every fit while csLoading is set, so the fit is made up for here, after
// the inherited call.
void TspSkinLinkLabel::Loaded()
{
    TCustomLabel::Loaded();
    AdjustSize();
}

// Measures on a scratch bitmap, so no canvas of the label is needed. With word wrap the offered
// width limits the lines; otherwise the width starts at 0 and the text sets it.
bool TspSkinLinkLabel::CanAutoSize(int& NewWidth, int& NewHeight)
{
    if (ComponentState().Contains(csLoading))
        return false;
    TBitmap scratch;
    scratch.SetSize(1, 1);
    TRect r(0, 0, WordWrap() ? NewWidth : 0, 0);
    DrawLinkText(scratch.Canvas(), r, DT_CALCRECT | DT_EXPANDTABS | (WordWrap() ? DT_WORDBREAK : 0));
    NewWidth = r.right - r.left;
    NewHeight = r.bottom - r.top;
    return true;
}

void TspSkinLinkLabel::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) {
        TCustomLabel::WndProc(Message);
        if (watch.Gone())
            return;
        if (!ComponentState().Contains(csDesigning)) {
            FMouseIn = Message.Msg == CM_MOUSEENTER;
            Repaint();
        }
        return;
    }
    TCustomLabel::WndProc(Message);
}

// The defaults declared here equal what the constructor and the field initialisers set, such as 7
// for GlowSize; change both together.
void TspSkinLinkLabel::DeclarePublished(TPublisher<TspSkinLinkLabel>& P)
{
    using C = TspSkinLinkLabel;
    // A link starts with the hand cursor and a font of its own.
    P.Property("Cursor", &C::Cursor, &C::SetCursor, crHandPoint).WithIdents(&CursorIdents());
    P.Property("ParentFont", &C::ParentFont, &C::SetParentFont, false);
    P.Property("GlowEffect", &C::GlowEffect, &C::SetGlowEffect, false);
    P.Property("GlowSize", &C::GlowSize, &C::SetGlowSize, 7);
    P.Property("UseUnderLine", &C::UseUnderLine, &C::SetUseUnderLine, true);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("DefaultActiveFontColor", &C::DefaultActiveFontColor, &C::SetDefaultActiveFontColor, TColor(0x00FF0000)).WithIdents(&ColorIdents());
    P.Property("URL", &C::URL, &C::SetURL, "");
    P.Property("DefaultFont", &C::DefaultFont, &C::SetDefaultFont);
    P.Property("SkinData", &C::SkinData, &C::SetSkinData);
    P.Property("SkinDataName", &C::SkinDataName, nullptr, "stdlabel");
    P.Property("Transparent", &C::Transparent, &C::SetTransparent, true);
}

void RegisterSkinLinkLabelClasses() { RegisterClasses<TspSkinLinkLabel>(); }
