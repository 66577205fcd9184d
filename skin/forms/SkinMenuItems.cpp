// One row of a skinned menu level: its kind, its look (skin piece or the
// built-in flat look), hover morph and animation, and its clicks.
#include "platform/gdi/TextLayout.h"
#include "platform/classes/LifeWatch.h"
#include "skin/controls/SkinButtons.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinDrawUtils.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/forms/MenuPieces.h"
#include "skin/forms/SkinMenus.h"

#include <algorithm>

namespace {

// Turns a row's state into pixels and its mouse events into calls on the menu chain. Drawing
// enters through Draw or ResizeDraw and meets in Compose, which picks the flat look, a divider, an
// animation frame, a still image or a morph, builds it in a bitmap and puts it at ObjectRect.
// Active, Down, CurrentFrame and FMorphKf are the shared state: the mouse methods change the first
// three, ReDraw then draws at once or starts the window's MorphTimer, and Compose reads them all.
// ForgetSkin drops the skin pointers, after which the same calls lead to DefaultDraw.
constexpr TColor kHotFrame = 0x800000;
// Used for the selected row of the flat look, and also for a selected skinned row that has no
// usable background piece.
constexpr TColor kHotFill = 0xD2BDB6;

// Serves as the test for whether the skin defines a piece or area at all: a rectangle with zero or
// negative width or height counts as not defined, and the built-in drawing or layout is used
// instead.
bool HasArea(const TRect& R) { return R.right - R.left > 0 && R.bottom - R.top > 0; }

// The caption-glyph items the skinned form puts into its system and tray menus.
enum class TItemGlyph { None, Close, Min, Max, Restore, RollUp, Tray };
TItemGlyph GlyphOf(const std::string& Name)
{
    // The comparison is exact and case-sensitive. Just the close and restore items have a second
    // name for the tray menu; the rest are known by one name.
    if (Name == "FSK_CLOSE" || Name == "TRAY_FSK_CLOSE")
        return TItemGlyph::Close;
    if (Name == "FSK_MINITEM")
        return TItemGlyph::Min;
    if (Name == "FSK_MAXITEM")
        return TItemGlyph::Max;
    if (Name == "FSK_RESTORE" || Name == "TRAY_FSK_RESTORE")
        return TItemGlyph::Restore;
    if (Name == "FSK_ROLLUP")
        return TItemGlyph::RollUp;
    if (Name == "FSK_MINTOTRAY")
        return TItemGlyph::Tray;
    return TItemGlyph::None;
}

void DrawGlyph(TItemGlyph G, TCanvas* C, int X, int Y, TColor Color)
{
    switch (G) {
    case TItemGlyph::Close: DrawCloseGlyph(C, X, Y, Color); break;
    case TItemGlyph::Min: DrawMinimizeGlyph(C, X, Y, Color); break;
    case TItemGlyph::Max: DrawMaximizeGlyph(C, X, Y, Color); break;
    case TItemGlyph::Restore: DrawRestoreGlyph(C, X, Y, Color); break;
    case TItemGlyph::RollUp: DrawRollUpGlyph(C, X, Y, Color); break;
    case TItemGlyph::Tray: DrawTrayGlyph(C, X, Y, Color); break;
    case TItemGlyph::None: break;
    }
}

// A strip with fixed ends; ends that leave no middle are dropped so that an
// empty middle is never repeated.
void HStripOf(int LO, int RO, TBitmap* Dst, TBitmap* Src, const TRect& Piece, int Width, bool Stretch)
{
    FitStripEnds(LO, RO, Piece.right - Piece.left);
    CreateHSkinImage(LO, RO, Dst, Src, Piece, Width, 0, Stretch);
}

// Centres text of the measured height in T. With T from 2 to 22 and a height of 14 the result is 2
// + 10 - 7 = 5.
int TextTop(const TRect& T, int Measured) { return T.top + (T.bottom - T.top) / 2 - Measured / 2; }

}  // namespace

TspMenuItemKind MenuItemKindOf(const TMenuItem* Item)
{
    const std::string& c = Item->Caption();
    if (c == "-")
        return TspMenuItemKind::Separator;
    // A header must be disabled and wrapped in dashes, such as "-File-". The length test keeps
    // front, back and the later cut of both dashes within the string; a disabled "--" is a header
    // with empty text.
    if (!Item->Enabled() && c.size() >= 2 && c.front() == '-' && c.back() == '-')
        return TspMenuItemKind::Header;
    // An item with its own bitmap is left as a normal row, because the bitmap is drawn in the
    // place where the glyph would go.
    if (GlyphOf(Item->Name()) != TItemGlyph::None && !Item->HasBitmap())
        return TspMenuItemKind::CaptionGlyph;
    return TspMenuItemKind::Normal;
}

// ---- glyph routines -------------------------------------------------------------------------

void DrawMenuCheckMark(TCanvas* Canvas, int X, int Y, TColor Color)
{
    Canvas->Pen()->SetColor(Color);
    // Three copies of the same tick, each one pixel higher, give a stroke three pixels thick. At X
    // = Y = 0 the lowest one runs through (0,5), (2,7) and (7,2).
    for (int i = 0; i < 3; ++i)
        Canvas->Polyline({TPoint(X, Y + 5 - i), TPoint(X + 2, Y + 7 - i), TPoint(X + 7, Y + 2 - i)});
}

void DrawMenuSubArrow(TCanvas* Canvas, int X, int Y, TColor Color)
{
    Canvas->Pen()->SetColor(Color);
    // Draws one column per step, shrinking from both ends. LineTo leaves out its end pixel, so the
    // columns are 7, 5, 3 and 1 pixels high: a solid triangle pointing right.
    for (int i = 0; i < 4; ++i) {
        Canvas->MoveTo(X + i, Y + i);
        Canvas->LineTo(X + i, Y + 7 - i);
    }
}

void DrawMenuRadioMark(TCanvas* Canvas, int X, int Y, TColor Color)
{
    Canvas->Pen()->SetColor(Color);
    Canvas->Brush()->SetStyle(bsSolid);
    Canvas->Brush()->SetColor(Color);
    Canvas->Ellipse(X, Y, X + 6, Y + 6);
}

bool IsMenuClosingMessage(Cardinal Msg)
{
    // Sorts the message by its number alone and closes nothing itself; a number that is not listed
    // gives false.
    switch (Msg) {
    case 0x03: case 0x05: case 0x06: case 0x08: case 0x1F: case 0x21: case 0xA1: case 0xA4: case 0xA7:
    case 0x201: case 0x204: case 0x207: case 0x210:
        return true;
    default:
        return false;
    }
}

// ---- the item ---------------------------------------------------------------------------------

TspSkinMenuItem::TspSkinMenuItem(TspSkinPopupWindow* AParent, TMenuItem* AMenuItem, TspDataSkinMenuItem* AData)
    : Parent(AParent), MI(AData), MenuItem(AMenuItem)
{
    // Without skin data for the row no picture or piece is looked up, and Compose goes to
    // DefaultDraw.
    if (!MI)
        return;
    SkinRect = MI->SkinRect;
    ActiveSkinRect = MI->ActiveSkinRect;
    TspSkinData* sd = Parent->SD;
    const int idx = MI->ActivePictureIndex;
    // The index comes from the skin data, so it is checked against both ends of the picture list;
    // outside it ActivePicture stays unset.
    if (sd && idx >= 0 && idx < static_cast<int>(sd->FActivePictures.size()))
        ActivePicture = sd->FActivePictures[static_cast<std::size_t>(idx)].get();
    // Without a picture the piece rectangles mean nothing. MI is kept, so the row still takes the
    // skinned path, with a plain background.
    if (!ActivePicture)
        SkinRect = ActiveSkinRect = TRect(0, 0, 0, 0);
}

void TspSkinMenuItem::ForgetSkin()
{
    // MI and ActivePicture both point into skin data, so they must be cleared together before that
    // data goes away. A null MI also makes EnableAnimation and EnableMorphing answer false.
    // Nothing is redrawn here.
    MI = nullptr;
    ActivePicture = nullptr;
    SkinRect = ActiveSkinRect = TRect(0, 0, 0, 0);
    CurrentFrame = 0;
    FMorphKf = 0;
}

void TspSkinMenuItem::SetMorphKf(double Value) { FMorphKf = std::clamp(Value, 0.0, 1.0); }

bool TspSkinMenuItem::EnableAnimation() const
{
    TspSkinData* sd = Parent->SD;
    // The FrameCount test also protects AnimationFrame, which divides by it, and a true result
    // guarantees that MI is set, which callers rely on.
    return MI && HasArea(MI->AnimateSkinRect) && MI->FrameCount > 0 && sd && !sd->Empty && sd->EnableSkinEffects;
}

bool TspSkinMenuItem::EnableMorphing() const
{
    TspSkinData* sd = Parent->SD;
    return MI && MI->Morphing && sd && sd->EnableSkinEffects;
}

bool TspSkinMenuItem::CanMorphing()
{
    // Tells whether the morph still has a way to go: a selected row at 0.4 does, one at 1 does
    // not. It is not a pure query, since a hidden row with a morph under way is reset to the
    // unselected state, so that it does not reappear half lit.
    const bool selected = Active || Down;
    if (!FVisible && FMorphKf != 0) {
        Active = Down = false;
        FMorphKf = 0;
    }
    return FVisible && ((selected && FMorphKf < 1) || (!selected && FMorphKf > 0));
}

void TspSkinMenuItem::DoMorphing()
{
    // Fifths land exactly on 0 and 1.
    const int step = static_cast<int>(std::lround(FMorphKf * 5)) + ((Active || Down) ? 1 : -1);
    SetMorphKf(step / 5.0);
    Parent->DrawItemNow(this);
}

void TspSkinMenuItem::ReDraw()
{
    // Animation takes precedence over morphing. In both cases the drawing is left to the timer,
    // except for an unselected row without an inactive animation, which returns to its still image
    // at once. The timer belongs to the window, so its interval is shared by the rows of the
    // level.
    if (MI && EnableAnimation()) {
        if (Parent->MorphTimer->Interval() != static_cast<unsigned>(std::max(1, MI->AnimateInterval)))
            Parent->MorphTimer->SetInterval(static_cast<unsigned>(std::max(1, MI->AnimateInterval)));
        if (MI->InActiveAnimation || Active) {
            Parent->MorphTimer->SetEnabled(true);
        } else {
            CurrentFrame = 0;
            Parent->DrawItemNow(this);
        }
    } else if (MI && EnableMorphing()) {
        if (Parent->MorphTimer->Interval() != 20)
            Parent->MorphTimer->SetInterval(20);
        Parent->MorphTimer->SetEnabled(true);
    } else {
        Parent->DrawItemNow(this);
    }
}

TRect TspSkinMenuItem::AnimationFrame() const
{
    const TRect& a = MI->AnimateSkinRect;
    const int n = CurrentFrame;
    // The strip's direction is read from its shape: higher than the normal piece means frames
    // stacked downwards, otherwise they stand side by side. Frames count from 1, so the caller
    // must keep CurrentFrame within 1 to FrameCount. A strip 60 high with 3 frames and a row piece
    // 20 high gives frame 2 from 20 to 40 below its top.
    if (a.bottom - a.top > SkinRect.bottom - SkinRect.top) {
        const int h = (a.bottom - a.top) / MI->FrameCount;
        return TRect(a.left, a.top + h * (n - 1), a.right, a.top + h * n);
    }
    const int w = (a.right - a.left) / MI->FrameCount;
    return TRect(a.left + w * (n - 1), a.top, a.left + w * n, a.bottom);
}

bool TspSkinMenuItem::HasImage() const
{
    // Either source is enough. An image index outside the list counts as no image, so the row can
    // still get a glyph or a check mark.
    if (MenuItem->HasBitmap() && !const_cast<TMenuItem*>(MenuItem)->Bitmap()->Empty())
        return true;
    return Parent->ImgL && MenuItem->ImageIndex() >= 0 && MenuItem->ImageIndex() < Parent->ImgL->Count();
}

void TspSkinMenuItem::DrawDivider(TCanvas* Cnvs)
{
    TBitmap b;
    const int w = ObjectRect.right - ObjectRect.left;
    if (PieceInPicture(ActivePicture, MI->DividerRect))
        HStripOf(MI->DividerLO, MI->DividerRO, &b, ActivePicture, MI->DividerRect, w, MI->DividerStretchEffect);
    // Reached with an empty bitmap when the skin has no divider piece in its picture, or when no
    // strip came of it; the divider's row is then plain window colour.
    if (b.Empty()) {
        b.SetSize(w, ObjectRect.bottom - ObjectRect.top);
        b.Canvas()->Brush()->SetColor(clWindow);
        b.Canvas()->FillRect(TRect(0, 0, b.Width(), b.Height()));
    }
    Output(Cnvs, &b);
}

bool TspSkinMenuItem::FromImageList() const
{
    return Parent->ImgL && MenuItem->ImageIndex() >= 0 && MenuItem->ImageIndex() < Parent->ImgL->Count();
}

TSize TspSkinMenuItem::ImageSize() const
{
    // The image list wins over the item's own bitmap, here and in DrawImage, so that the size and
    // the picture drawn belong together. Callers ask HasImage first; otherwise there may be no
    // bitmap to measure.
    if (FromImageList())
        return TSize{Parent->ImgL->Width(), Parent->ImgL->Height()};
    TBitmap* bm = MenuItem->Bitmap();
    return TSize{bm->Width(), bm->Height()};
}

void TspSkinMenuItem::DrawImage(TCanvas* C, int X, int Y, TColor Color)
{
    const TSize is = ImageSize();
    // A checked item with an image shows the image framed instead of a mark.
    if (MenuItem->Checked()) {
        // A clear brush keeps the inside of the frame unpainted. The frame lies one pixel outside
        // the image: a 16 by 16 image at (4,3) gets Rectangle(3, 2, 21, 20), whose right and
        // bottom edges are exclusive.
        C->Brush()->SetStyle(bsClear);
        C->Pen()->SetColor(Color);
        C->Rectangle(X - 1, Y - 1, X + is.cx + 1, Y + is.cy + 1);
    }
    if (FromImageList())
        Parent->ImgL->Draw(C, X, Y, MenuItem->ImageIndex(), MenuItem->Enabled());
    else
        C->Draw(X, Y, MenuItem->Bitmap());
}

// The row is composed in a bitmap and reaches the target in one step, so the half-built stages are
// not seen.
void TspSkinMenuItem::Output(TCanvas* Cnvs, TBitmap* B) { Cnvs->Draw(ObjectRect.left, ObjectRect.top, B); }

// Unless the menu keeps the skin's own sizes, the piece is stretched to the row's height as well
// as its width.
void TspSkinMenuItem::Draw(TCanvas* Cnvs) { Compose(Cnvs, !Parent->ParentMenu->UseSkinSize); }

void TspSkinMenuItem::ResizeDraw(TCanvas* Cnvs) { Compose(Cnvs, true); }

void TspSkinMenuItem::Compose(TCanvas* Cnvs, bool Resized)
{
    if (!FVisible)
        return;
    if (!MI) {
        DefaultDraw(Cnvs);
        return;
    }
    // The test for a missing MI has to come first, since DrawDivider and everything below read MI
    // without checking it.
    if (MenuItem->IsLine()) {
        DrawDivider(Cnvs);
        return;
    }
    TBitmap b;
    const bool selected = Active || Down;
    // CurrentFrame 0 and FrameCount + 1 both lie outside the strip and mean that no frame is
    // shown; the row then falls through to the still image or the morph.
    if (EnableAnimation() && CurrentFrame > 0 && CurrentFrame <= MI->FrameCount) {
        const TRect f = AnimationFrame();
        CreateItemImage(&b, selected, &f, Resized);
    } else if (!EnableMorphing() || (selected && FMorphKf >= 1) || (!selected && FMorphKf <= 0)) {
        CreateItemImage(&b, selected, nullptr, Resized);
    } else {
        TBitmap a;
        // Part way through a morph both looks are built in full, texts included, and blended into
        // b. Images of unequal size are not blended, and b then stays the unselected look.
        CreateItemImage(&b, false, nullptr, Resized);
        CreateItemImage(&a, true, nullptr, Resized);
        if (a.Width() == b.Width() && a.Height() == b.Height())
            MorphBitmaps(&b, &a, MI->MorphKind, FMorphKf);
    }
    Output(Cnvs, &b);
}

void TspSkinMenuItem::DrawPiece(TCanvas* C, TRect R, const TRect& Normal, const TRect& ActiveRect, bool Selected)
{
    const TRect piece = Selected ? ActiveRect : Normal;
    if (!PieceInPicture(ActivePicture, piece))
        return;
    TBitmap g;
    g.SetSize(piece.right - piece.left, piece.bottom - piece.top);
    g.Canvas()->CopyRect(TRect(0, 0, g.Width(), g.Height()), ActivePicture->Canvas(), piece);
    g.SetTransparent(true);
    // Places the piece against the right and bottom edges of R. With R from 2 to 16 across and a
    // piece 13 wide, x is 3. A piece larger than R starts at R's left or top edge instead and runs
    // over the far side.
    C->Draw(std::max(R.right - g.Width(), R.left), std::max(R.bottom - g.Height(), R.top), &g);
}

void TspSkinMenuItem::CreateItemImage(TBitmap* B, bool Selected, const TRect* FrameRect, bool Resized)
{
    TspSkinMenu* menu = Parent->ParentMenu;
    const int w = ObjectRect.right - ObjectRect.left, h = ObjectRect.bottom - ObjectRect.top;
    const std::string shortcut = MenuItem->ShortCut() ? ShortCutToText(MenuItem->ShortCut()) : std::string();
    TRect piece = Selected ? ActiveSkinRect : SkinRect;
    // An animation frame uses StretchEffect even on an unselected row. The value matters just for
    // the strip of skin height; the resized branch does not read it.
    bool stretch = Selected ? MI->StretchEffect : (FrameRect ? MI->StretchEffect : MI->InActiveStretchEffect);
    if (FrameRect)
        piece = *FrameRect;
    // Background.
    if (!Selected && MI->InActiveTransparent && Parent->FPaintBuffer && !Parent->FPaintBuffer->Empty()) {
        // A transparent unselected row takes the window's painted background from its own place,
        // which also wins over an animation frame.
        B->SetSize(w, h);
        B->Canvas()->CopyRect(TRect(0, 0, w, h), Parent->FPaintBuffer->Canvas(), ObjectRect);
    } else if (PieceInPicture(ActivePicture, piece)) {
        if (Resized) {
            const int pw = piece.right - piece.left, ph = piece.bottom - piece.top;
            int lo = MI->ItemLO, ro = MI->ItemRO;
            // The ends are fitted to the piece before they bound the stretched middle. Down the
            // piece, a quarter at top and bottom stays out of the middle: a height of 20 gives 5
            // to 15.
            FitStripEnds(lo, ro, pw);
            B->SetSize(w, h);
            CreateStretchImage(B, ActivePicture, piece, TRect(lo, ph / 4, pw - ro, ph - ph / 4), true);
        } else {
            HStripOf(MI->ItemLO, MI->ItemRO, B, ActivePicture, piece, w, stretch);
        }
    }
    if (B->Empty()) {
        // A row whose skin has no usable piece keeps a plain background.
        B->SetSize(w, h);
        B->Canvas()->Brush()->SetColor(Selected ? kHotFill : clWindow);
        B->Canvas()->FillRect(TRect(0, 0, w, h));
    }
    TCanvas* c = B->Canvas();
    // Where the skin defines an image area, the text area needs no extra indent; otherwise room
    // for the image or mark is taken from the left of the caption.
    const int glyphW = HasArea(MI->ImageRct) ? 0 : (Parent->ImgL ? Parent->GlyphWidth : 16);
    const int srW = SkinRect.right - SkinRect.left;
    TRect T = MI->TextRct;
    // TextRct is measured within SkinRect, so the distance to the right edge is what must be kept.
    // A piece 100 wide with its text ending at 90, drawn 180 wide, gives 180 - 10 = 170. The
    // bottom edges below follow the same rule when resized.
    T.right = B->Width() - (srW - MI->TextRct.right);
    TRect imgRct = MI->ImageRct;
    if (Resized) {
        const int srH = SkinRect.bottom - SkinRect.top;
        T.bottom = B->Height() - (srH - MI->TextRct.bottom);
        if (HasArea(imgRct))
            imgRct.bottom = B->Height() - (srH - MI->ImageRct.bottom);
    }
    // Font.
    c->Brush()->SetStyle(bsClear);
    TFont* def = menu->DefaultMenuItemFont();
    if (menu->UseSkinFont) {
        c->Font()->SetName(MI->FontName);
        c->Font()->SetStyle(MI->FontStyle);
        c->Font()->SetHeight(MI->FontHeight);
        c->Font()->SetCharset(def->Charset());
    } else {
        c->Font()->Assign(def);
    }
    TspSkinData* msd = menu->SkinData;
    // Applies to both font choices above: the character set of the string resources wins, and the
    // default font's is used without them.
    c->Font()->SetCharset(msd && msd->ResourceStrData() ? msd->ResourceStrData()->CharSet() : def->Charset());
    // Selection is tested before Enabled, so a disabled row under the pointer has the active
    // colour.
    TColor color = Selected ? MI->ActiveFontColor : (MenuItem->Enabled() ? MI->FontColor : MI->UnEnabledFontColor);
    c->Font()->SetColor(color);
    if (MenuItem->OnDrawItem) {
        // The handler gets the finished background, the prepared font and the text area, and takes
        // over the rest: caption, short cut, arrow and marks are not drawn after it.
        RaiseEvent(this, MenuItem->OnDrawItem, this, c, T, Selected);
        return;
    }
    if (MenuItemKindOf(MenuItem) == TspMenuItemKind::Header) {
        // Must come after the font set-up, because DrawHeaderItem takes the character set from
        // this canvas.
        DrawHeaderItem(B, Resized);
        return;
    }
    const bool odd = (c->Font()->Height() % 2) != 0;
    // Caption.
    TRect cr(T.left + glyphW, 0, T.right - 16, 0);
    // Measures only. The rectangle starts at top 0, so its bottom afterwards is the text height
    // that TextTop needs. The 16 pixels kept free at the right are for the sub-menu arrow.
    DrawWideText(c, MenuItem->Caption(), cr, DT_CALCRECT);
    const int top = TextTop(T, cr.bottom);
    cr = TRect(cr.left, cr.top + top, cr.right + 2, cr.bottom + top);
    // Fonts of odd height are moved up by one pixel: a caption placed at 5 to 19 goes to 4 to 18.
    if (odd)
        cr = TRect(cr.left, cr.top - 1, cr.right, cr.bottom - 1);
    // The text is drawn through a copy, so that cr keeps its place for the short cut, which shares
    // the caption's top and bottom.
    TRect draw = cr;
    DrawWideText(c, MenuItem->Caption(), draw, DT_CENTER | DT_VCENTER);
    // Short cut.
    if (!shortcut.empty()) {
        TRect sr(0, 0, 0, 0);
        DrawWideText(c, shortcut, sr, DT_CALCRECT);
        const int sw = sr.right - sr.left;
        // Right-aligned in front of the arrow's space: with T.right at 170 and a text 40 wide it
        // runs from 114 to 154.
        TRect sd(T.right - 16 - sw, cr.top, T.right - 16, cr.bottom);
        DrawWideText(c, shortcut, sd, DT_CENTER | DT_VCENTER);
    }
    // Sub-menu arrow.
    if (MenuItem->Count() > 0) {
        if (!HasArea(MI->ArrowImageRect))
            DrawMenuSubArrow(c, T.right - 7, T.top + (T.bottom - T.top) / 2 - 4, color);
        else
            DrawPiece(c, TRect(T.right - (MI->ArrowImageRect.right - MI->ArrowImageRect.left) - 5, T.top, T.right, T.bottom),
                      MI->ArrowImageRect, MI->ActiveArrowImageRect, Selected);
    }
    // Changed only now, after caption, short cut and arrow are drawn, so the image colour reaches
    // the image frame, the caption glyph and the check or radio mark alone.
    if (MI->UseImageColor)
        color = Selected ? MI->ActiveImageColor : MI->ImageColor;
    // Image, caption glyph and mark share one place, and the first that applies ends the drawing.
    // A checked row with an image loses nothing by this, since DrawImage frames it.
    if (HasImage()) {
        const TSize is = ImageSize();
        int x, y;
        if (!HasArea(imgRct)) {
            x = T.left + 2;
            y = T.top + (T.bottom - T.top) / 2 - is.cy / 2;
        } else {
            x = imgRct.left + (imgRct.right - imgRct.left) / 2 - is.cx / 2;
            y = imgRct.top + (imgRct.bottom - imgRct.top) / 2 - is.cy / 2;
        }
        DrawImage(c, x, y, color);
        return;
    }
    int x0, y0;
    if (!HasArea(imgRct)) {
        x0 = T.left + 2;
        y0 = T.top + (T.bottom - T.top) / 2 - 4;
    } else {
        // The 4 is half of the 8-pixel box in which glyphs and marks are centred: an image area
        // from 0 to 20 gives 10 - 4 = 6.
        x0 = imgRct.left + (imgRct.right - imgRct.left) / 2 - 4;
        y0 = imgRct.top + (imgRct.bottom - imgRct.top) / 2 - 4;
    }
    const TItemGlyph g = GlyphOf(MenuItem->Name());
    if (g != TItemGlyph::None) {
        DrawGlyph(g, c, x0, y0, color);
        return;
    }
    if (!MenuItem->Checked())
        return;
    const TRect markR = HasArea(imgRct) ? imgRct : TRect(MI->TextRct.left + 2, MI->TextRct.top, MI->TextRct.left + 16, MI->TextRct.bottom);
    if (MenuItem->RadioItem()) {
        if (!HasArea(MI->RadioImageRect))
            DrawMenuRadioMark(c, x0, y0 + 1, color);
        else
            DrawPiece(c, markR, MI->RadioImageRect, MI->ActiveRadioImageRect, Selected);
    } else {
        if (!HasArea(MI->CheckImageRect))
            DrawMenuCheckMark(c, x0, y0, color);
        else
            DrawPiece(c, markR, MI->CheckImageRect, MI->ActiveCheckImageRect, Selected);
    }
}

void TspSkinMenuItem::DrawHeaderItem(TBitmap* B, bool Resized)
{
    TspSkinData* sd = Parent->SD;
    // Each early return from here on leaves B with the background already drawn and no header
    // text.
    if (!Parent->PW || !sd)
        return;
    int i = sd->GetControlIndex("menuheader");
    // A skin without a piece of its own for menu headers lends its label piece. The cast below
    // then checks that the control found really is a label.
    if (i == -1)
        i = sd->GetControlIndex("label");
    if (i == -1)
        return;
    auto* lc = dynamic_cast<TspDataSkinLabelControl*>(sd->CtrlList[static_cast<std::size_t>(i)].get());
    if (!lc)
        return;
    const int pi = lc->PictureIndex;
    TBitmap* pic = ActivePictureAt(sd, pi);
    if (!PieceInPicture(pic, lc->SkinRect))
        return;
    const std::string& cap = MenuItem->Caption();
    // Cuts one character at each end, "-File-" to "File". MenuItemKindOf has made sure that there
    // are at least two.
    const std::string text = cap.substr(1, cap.size() - 2);
    const int sw = lc->SkinRect.right - lc->SkinRect.left, sh = lc->SkinRect.bottom - lc->SkinRect.top;
    TBitmap img;
    if (Resized) {
        img.SetSize(B->Width(), B->Height());
        CreateStretchImage(&img, pic, lc->SkinRect, TRect(lc->LTPoint.x, sh / 4, lc->RTPoint.x, sh - sh / 4), true);
    } else {
        // RTPoint.x is a position in the piece, while the strip wants the width of its right end:
        // 100 wide with the point at 90 gives 10.
        HStripOf(lc->LTPoint.x, sw - lc->RTPoint.x, &img, pic, lc->SkinRect, B->Width(), lc->StretchEffect);
    }
    if (img.Empty())
        return;
    TCanvas* c = img.Canvas();
    c->Brush()->SetStyle(bsClear);
    if (Resized) {
        // A resized header takes the menu's default font, like rows without a skin font, instead
        // of the label's name and height.
        c->Font()->Assign(Parent->ParentMenu->DefaultMenuItemFont());
    } else {
        c->Font()->SetName(lc->FontName);
        c->Font()->SetHeight(lc->FontHeight);
    }
    c->Font()->SetColor(lc->FontColor);
    c->Font()->SetCharset(B->Canvas()->Font()->Charset());
    TRect r(0, lc->ClRect.top, img.Width(), img.Height());
    if (Resized)
        r = TRect(lc->ClRect.left, lc->ClRect.top, img.Width() - (sw - lc->ClRect.right),
                  img.Height() - (sh - lc->ClRect.bottom));
    if (!Resized && (lc->FontHeight % 2) != 0)
        r = TRect(r.left, r.top - 1, r.right, r.bottom - 1);
    DrawWideText(c, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // A header strip of its own height is set on the bottom edge of the row: 18 high in a row of
    // 24 starts at 6.
    B->Canvas()->Draw(0, Resized ? 0 : B->Height() - img.Height(), &img);
}

void TspSkinMenuItem::DefaultDraw(TCanvas* Cnvs)
{
    const int w = ObjectRect.right - ObjectRect.left, h = ObjectRect.bottom - ObjectRect.top;
    TBitmap b;
    b.SetSize(w, h);
    TCanvas* c = b.Canvas();
    // Width of the left column for images and marks. It is painted in another colour than the text
    // part, and the caption starts to the right of it.
    const int gw = Parent->ImgL ? Parent->GlyphWidth : 19;
    TFont* def = Parent->ParentMenu->DefaultMenuItemFont();
    c->Font()->Assign(def);
    TspSkinData* msd = Parent->ParentMenu->SkinData;
    if (msd && msd->ResourceStrData())
        c->Font()->SetCharset(msd->ResourceStrData()->CharSet());
    const bool selected = Active || Down;
    const bool line = MenuItem->IsLine();
    TColor color;
    // A separator is not highlighted even when it is Active.
    if (selected && !line) {
        c->Pen()->SetColor(kHotFrame);
        c->Brush()->SetColor(kHotFill);
        c->Rectangle(0, 0, w, h);
        color = clWindowText;
    } else {
        c->Brush()->SetColor(clBtnFace);
        c->FillRect(TRect(0, 0, gw, h));
        c->Brush()->SetColor(clWindow);
        c->FillRect(TRect(gw, 0, w, h));
        color = MenuItem->Enabled() ? clWindowText : clBtnShadow;
    }
    if (line) {
        c->Pen()->SetColor(clBtnShadow);
        // The line starts at the right of the image column, so that column runs on unbroken
        // through the separator.
        c->MoveTo(gw, h / 2);
        c->LineTo(w, h / 2);
        Output(Cnvs, &b);
        return;
    }
    c->Font()->SetColor(color);
    c->Brush()->SetStyle(bsClear);
    const TRect R0(2, 2, w - 2, h - 2);
    // The same measure-then-place steps as in the skinned row, with 19 pixels kept at the right. A
    // row 24 high has R0 from 2 to 22, so text 14 high starts at 5.
    TRect cr(R0.left + gw, 0, R0.right - 19, 0);
    DrawWideText(c, MenuItem->Caption(), cr, DT_CALCRECT);
    const int top = TextTop(R0, cr.bottom);
    cr = TRect(cr.left, cr.top + top, cr.right + 2, cr.bottom + top);
    TRect draw = cr;
    DrawWideText(c, MenuItem->Caption(), draw, DT_CENTER | DT_VCENTER);
    if (MenuItem->ShortCut()) {
        const std::string s = ShortCutToText(MenuItem->ShortCut());
        TRect sr(0, 0, 0, 0);
        DrawWideText(c, s, sr, DT_CALCRECT);
        TRect sd(R0.right - 19 - (sr.right - sr.left), cr.top, R0.right - 19, cr.bottom);
        DrawWideText(c, s, sd, DT_CENTER | DT_VCENTER);
    }
    const int centre = R0.top + (R0.bottom - R0.top) / 2;
    if (MenuItem->Count() > 0)
        DrawMenuSubArrow(c, R0.right - 7, centre - 4, color);
    if (HasImage()) {
        // Same order of precedence as in the skinned look: image, caption glyph, then the radio or
        // check mark.
        DrawImage(c, R0.left + 2, centre - ImageSize().cy / 2, color);
    } else if (const TItemGlyph g = GlyphOf(MenuItem->Name()); g != TItemGlyph::None) {
        DrawGlyph(g, c, R0.left + 2, centre - 4, color);
    } else if (MenuItem->Checked() && MenuItem->RadioItem()) {
        DrawMenuRadioMark(c, R0.left + 3, centre - 3, color);
    } else if (MenuItem->Checked()) {
        DrawMenuCheckMark(c, R0.left + 3, centre - 4, color);
    }
    Output(Cnvs, &b);
}

void TspSkinMenuItem::MouseEnter(bool Kb)
{
    Active = true;
    if (EnableAnimation())
        CurrentFrame = 0;
    // A level has at most one row with an open sub-menu to show as pressed, so the others are
    // released before this one acts.
    for (auto& other : Parent->ItemList)
        if (other.get() != this && other->Down) {
            other->Down = false;
            other->ReDraw();
        }
    if (WaitCommand && !Kb) {
        ReDraw();
    } else if (Down) {
        TspSkinMenu* menu = Parent->ParentMenu;
        const int L = menu->IndexOfWindow(Parent);
        // This row's sub-menu is already open at L + 1 and stays; just the levels behind it close.
        // With levels 0, 1 and 2 open and this row in level 0, level 2 goes. The row in level 1
        // that had opened it is then released.
        if (L >= 0 && L + 2 < menu->LevelCount()) {
            menu->CloseFrom(L + 2);
            TspSkinPopupWindow* next = menu->Level(L + 1);
            for (auto& it : next->ItemList)
                if (it->Down) {
                    it->Down = false;
                    // Without an inactive animation the released row goes straight to its still
                    // image. A true EnableAnimation means its MI can be read here.
                    if (it->EnableAnimation() && !it->MI->InActiveAnimation) {
                        it->CurrentFrame = 0;
                        next->DrawItemNow(it.get());
                    } else {
                        it->ReDraw();
                    }
                }
        }
    } else {
        ReDraw();
        TspSkinPopupWindow* window = Parent;
        const std::string hint = MenuItem->Hint();
        // With Click false nothing is executed: a row without a sub-menu closes the deeper levels,
        // and one with a sub-menu does so and starts the opening delay, unless the keyboard
        // brought the selection here.
        Parent->ParentMenu->ItemClick(Parent, this, false, Kb);
        // Closing deeper levels never frees this level.
        if (window->Hint != hint)
            window->Hint = hint;
        return;
    }
    if (Parent->Hint != MenuItem->Hint())
        Parent->Hint = MenuItem->Hint();
}

void TspSkinMenuItem::MouseLeave()
{
    WaitCommand = false;
    Active = false;
    if (EnableAnimation())
        CurrentFrame = MI->FrameCount + 1;
    // A row whose sub-menu is open keeps its selected look while the pointer moves into that
    // sub-menu.
    if (!Down)
        ReDraw();
    TspSkinMenu* menu = Parent->ParentMenu;
    // Stops the delayed opening for a row that the pointer has left. The test spares a wait that
    // belongs to another row.
    if (menu->WItem == this) {
        menu->WaitTimer->SetEnabled(false);
        menu->WItem = nullptr;
    }
}

void TspSkinMenuItem::MouseDown(int, int)
{
    WaitCommand = false;
    // A pressed row already has its sub-menu open, and a disabled one does nothing. ItemClick may
    // run the command and close or free the whole chain, so it has to stay the last statement,
    // with no member touched after it.
    if (!Down && MenuItem->Enabled())
        Parent->ParentMenu->ItemClick(Parent, this, true, false);
}
