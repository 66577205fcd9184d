/*
 * Converts colours between RGB bytes, hue/saturation/lightness and hue/saturation/value, and draws
 * swatch grids whose cells can be clicked. The grids work out their layout afresh from the client
 * area through Cells(), for painting as well as for mouse clicks, so a click lands on the cell the
 * user sees. A click goes from HitTest to a cell index, from there to a colour, and then to
 * OnChange. Handlers may free the grid, so after one has run, nothing of the grid may be touched
 * until it is known to be alive.
 */
#include "skin/controls/SkinColorGrids.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/ClassRegistry.h"
#include "platform/rtl/Checked.h"
#include "skin/core/SkinButtonPieces.h"
#include "skin/core/SkinDrawUtils.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds first and clamps afterwards, so a small overshoot from floating point, such as 255.6,
// ends as 255 instead of wrapping round to 0.
std::uint8_t ToByte(double V) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(Round(V), 0, 255)); }

// One RGB channel (0..255) from the low and high channel levels m1 and m2 and the hue shifted for
// that channel. The level climbs from m1 to m2 in the first sixth, holds until one half, falls
// back until two thirds and stays at m1 after that. With m1 = 0, m2 = 1 and h = 1/12 the result is
// 0.5 * 255 = 127.5.
double Channel(double m1, double m2, double h)
{
    // One wrap is enough because the callers shift a hue of 0..1 by at most a third either way.
    if (h < 0)
        h += 1;
    else if (h > 1)
        h -= 1;
    double v = m1;
    if (6 * h < 1)
        v = m1 + (m2 - m1) * 6 * h;
    else if (2 * h < 1)
        v = m2;
    else if (3 * h < 2)
        v = m1 + (m2 - m1) * (2.0 / 3 - h) * 6;
    return v * 255;
}

}  // namespace

// The bytes run blue, green, red from the high end, so 0x0000FF is pure red. A colour's position
// here is its cell index, and the length has to agree with TspSkinColorGrid::CellCount().
const std::array<TColor, 48> kBasicColors = {
    0x000000, 0x000040, 0x000080, 0x404080, 0x0000FF, 0x8080FF, 0x008080, 0x004080, 0x0080FF, 0x4080FF,
    0x00FFFF, 0x80FFFF, 0x408080, 0x004000, 0x008000, 0x00FF00, 0x00FF80, 0x80FF80, 0x808080, 0x404000,
    0x408000, 0x808000, 0x40FF00, 0x80FF00, 0x808040, 0x800000, 0xFF0000, 0x804000, 0xFFFF00, 0xFFFF80,
    0xC0C0C0, 0x400000, 0xA00000, 0xFF8080, 0xC08000, 0xFF8000, 0x400040, 0x4F4280, 0x800080, 0x400080,
    0xC08080, 0xC080FF, 0xFFFFFF, 0x800040, 0xFF0080, 0x8000FF, 0xFF00FF, 0xFF80FF};

void ColorToRGBBytes(TColor Color, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B)
{
    const auto c = static_cast<std::uint32_t>(Color);
    R = c & 0xFF;
    G = (c >> 8) & 0xFF;
    B = (c >> 16) & 0xFF;
}

TColor RGBBytesToColor(std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    // Inverse of ColorToRGBBytes: 255, 128, 0 gives 255 + 32768 = 0x0080FF.
    return static_cast<TColor>(R + G * 256 + B * 65536);
}

// All three results are fractions of 0..1. For 255, 128, 0 the maximum is 1 and the minimum 0, so
// L = 0.5, S = 1 and H = 0.502 / 6, about 0.084.
void RGBToHSLFloat(std::uint8_t R, std::uint8_t G, std::uint8_t B, double& H, double& S, double& L)
{
    const double r = R / 255.0, g = G / 255.0, b = B / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    L = (mx + mn) / 2;
    // A grey has no hue, and leaving here also keeps the divisions by d below from dividing by
    // zero.
    if (mx == mn) {
        H = S = 0;
        return;
    }
    const double d = mx - mn;
    // Neither divisor can be zero: mx + mn is 0 for black alone and 2 - mx - mn is 0 for white
    // alone, and both have already returned as greys.
    S = L < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    // The strongest channel picks the base of the hue in sixths: red 0, green 2, blue 4. Comparing
    // doubles for equality is exact here, since mx is a copy of one of the three.
    if (r == mx)
        H = (g - b) / d;
    else if (g != mx)
        H = (r - g) / d + 4;
    else
        H = (b - r) / d + 2;
    H /= 6;
    // Reds that lean towards blue come out negative: 255, 0, 128 gives -0.084, which wraps to
    // 0.916.
    if (H < 0)
        H += 1;
}

void RGBToHSV(std::uint8_t R, std::uint8_t G, std::uint8_t B, int& V, int& S, int& H)
{
    const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
    V = static_cast<int>(Round(mx / 255.0 * 100));
    if (mx == mn) {
        // For a grey R equals the maximum, so V can be taken from it. Black leaves here too, which
        // keeps mx above zero in the division for S.
        S = 0;
        V = static_cast<int>(Round(R * 100 / 255.0));
        H = 0;
        return;
    }
    S = static_cast<int>(Round(static_cast<double>(mx - mn) / mx * 100));
    double h = 0, s = 0, l = 0;
    RGBToHSLFloat(R, G, B, h, s, l);
    // The hue is the same in HSL and HSV, so the HSL routine supplies it. Scaling by 359 keeps the
    // result below 360; pure blue gives 2/3 * 359 = 239.3, stored as 239.
    H = static_cast<int>(Round(h * 359));
}

void HSVToRGB(int V, int S, int H, std::uint8_t& R, std::uint8_t& G, std::uint8_t& B)
{
    const double v = V * 255.0 / 100, s = S / 100.0;
    // Without saturation the hue has no effect and the three channels equal the value.
    if (s == 0) {
        R = G = B = ToByte(v);
        return;
    }
    // The hue in sixths of the circle: i is the sector and f the position inside it. For V = 100,
    // S = 100, H = 30, h is 0.5, so sector 0 gives red 255, green t = 127.5 and blue 0.
    const double h = (H / 360.0) / (1.0 / 6);
    const int i = static_cast<int>(std::floor(h));
    const double f = h - i;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // These starting values are already the mix for sector 5, which is why the switch has no case
    // for it.
    double r = v, g = p, b = q;
    switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: break;
    }
    R = ToByte(r);
    G = ToByte(g);
    B = ToByte(b);
}

// ---- TPSPColor --------------------------------------------------------------------------

void TPSPColor::SetRGB(TRGB Value)
{
    // The other two forms are derived at once, so the three getters describe the same colour after
    // each setter.
    FRGB = Value;
    RGBToHSLFloat(Value.R, Value.G, Value.B, FHSL.H, FHSL.S, FHSL.L);
    FHSLPSP = {ToByte(FHSL.H * 255), ToByte(FHSL.S * 255), ToByte(FHSL.L * 255)};
}

void TPSPColor::SetHSL(THSL Value)
{
    // The fractions are kept exactly as given, not derived back from the RGB bytes, so a grey
    // keeps the hue it was set with. They are expected to lie in 0..1.
    FHSL = Value;
    FHSLPSP = {ToByte(Value.H * 255), ToByte(Value.S * 255), ToByte(Value.L * 255)};
    if (Value.S == 0) {
        FRGB.R = FRGB.G = FRGB.B = ToByte(Value.L * 255);
        return;
    }
    // m2 is the highest and m1 the lowest channel level, with L as their mean. H = 0, S = 1, L =
    // 0.5 gives m2 = 1 and m1 = 0; the shifted hues then yield red 255, green 0 and blue 0.
    const double m2 = Value.L > 0.5 ? Value.L + Value.S - Value.L * Value.S : Value.L * (1 + Value.S);
    const double m1 = 2 * Value.L - m2;
    FRGB = {ToByte(Channel(m1, m2, Value.H + 1.0 / 3)), ToByte(Channel(m1, m2, Value.H)),
            ToByte(Channel(m1, m2, Value.H - 1.0 / 3))};
}

void TPSPColor::SetHSLPSP(THSLPSP Value)
{
    SetHSL({Value.H / 255.0, Value.S / 255.0, Value.L / 255.0});
    // Puts back the caller's own bytes over those SetHSL derived through the fractions.
    FHSLPSP = Value;
}

void TPSPColor::Assign(const TPSPColor& Value)
{
    // Copying the three forms directly avoids a conversion, and with it any rounding or loss of a
    // grey's hue.
    FRGB = Value.FRGB;
    FHSL = Value.FHSL;
    FHSLPSP = Value.FHSLPSP;
}

// ---- cells ------------------------------------------------------------------------------

TRect TspColorCells::Cell(int Index) const
{
    // Cells lie CellW + 2 apart, one margin pixel on each side. With 12 columns, Left = 10 and
    // CellW = 20, index 13 is column 1 of row 1 and starts at x = 10 + 1 + 22 = 33.
    const int col = Index % Cols, row = Index / Cols;
    const int x = Left + 1 + col * (CellW + 2), y = Top + 1 + row * (CellH + 2);
    return TRect(x, y, x + CellW, y + CellH);
}

int TspColorCells::HitTest(TPoint P) const
{
    if (Empty())
        return -1;
    // The index covers the whole layout, which may have more cells than there are colours, so
    // callers must still compare it with CellCount().
    for (int i = 0; i < Cols * Rows; ++i) {
        const TRect r = Cell(i);
        if (P.x >= r.left && P.x < r.right && P.y >= r.top && P.y < r.bottom)
            return i;
    }
    return -1;
}

TspColorGridBase::TspColorGridBase(TComponent* AOwner) : TspSkinPanel(AOwner)
{
    TControlStyle s = ControlStyle();
    s.Exclude(csAcceptsControls);
    SetControlStyle(s);
    ForcebackGround = false;
    SetCaptionMode(true);
    SetBorderStyle(TspSkinBorderStyle::bvFrame);
    SetBounds(Left(), Top(), 280, 115);
}

void TspColorGridBase::SetColCount(int Value)
{
    // A count of 0 or less is ignored and the old one stays.
    if (Value > 0) {
        FColCount = Value;
        Repaint();
    }
}

void TspColorGridBase::SetRowCount(int Value)
{
    // Takes any value; with 0 or less Cells() returns an empty layout, so nothing is drawn or hit.
    FRowCount = Value;
    Repaint();
}

// A count of 0 or less gives no cells (and no division by zero).
TspColorCells TspColorGridBase::Cells()
{
    TspColorCells g;
    if (FColCount <= 0 || FRowCount <= 0)
        return g;
    TRect c = ClientRect();
    AdjustClientRect(c);
    g.Cols = FColCount;
    g.Rows = FRowCount;
    // The margins come off before the division, and the remainder is spread as a border by the
    // centring below. A width of 270 with 12 columns gives (270 - 24) / 12 = 20, a block of 264
    // and a left offset of 3. An area too small gives sizes of 0 or less, which Empty() reports.
    g.CellW = (RectWidthOf(c) - 2 * FColCount) / FColCount;
    g.CellH = (RectHeightOf(c) - 2 * FRowCount) / FRowCount;
    const int bw = (g.CellW + 2) * FColCount, bh = (g.CellH + 2) * FRowCount;
    g.Left = c.left + RectWidthOf(c) / 2 - bw / 2;
    g.Top = c.top + RectHeightOf(c) / 2 - bh / 2;
    return g;
}

void TspColorGridBase::DrawCellFrame(TCanvas* C, TRect R)
{
    // No skin piece for the panel: the selection is a plain filled rectangle.
    if (FIndex == -1) {
        C->Pen()->SetColor(static_cast<TColor>(0x00800000));
        C->Brush()->SetColor(static_cast<TColor>(0x00B59385));
        C->Brush()->SetStyle(bsSolid);
        C->Rectangle(R.left, R.top, R.right, R.bottom);
        return;
    }
    const int i = FSD->GetControlIndex("resizebutton");
    // The cast yields null when the named piece is of another kind, and the cell then gets no
    // frame.
    auto* piece = i < 0 ? nullptr : dynamic_cast<TspDataSkinButtonControl*>(FSD->CtrlList[static_cast<std::size_t>(i)].get());
    if (!piece)
        return;
    TspSkinPieceGeometry g;
    g.CopyFromPiece(*piece, *FSD);
    int w = RectWidthOf(R), h = RectHeightOf(R);
    if (!g.Picture || w <= 0 || h <= 0)
        return;
    // Moves the piece's corner points to the cell's size. It may also snap w and h to the skin's
    // size, so Compose is given the size from R instead.
    g.FitSize(true, w, h);
    // The pressed picture marks the selected cell; a piece without one lends its active picture.
    const TRect src = RectWidthOf(piece->DownSkinRect) > 0 ? piece->DownSkinRect : piece->ActiveSkinRect;
    TBitmap B;
    B.SetSize(RectWidthOf(R), RectHeightOf(R));
    g.Compose(&B, g.Picture, src, RectWidthOf(R), RectHeightOf(R), true);
    C->Draw(R.left, R.top, &B);
}

void TspColorGridBase::DrawCells(TCanvas* C)
{
    const TspColorCells g = Cells();
    if (g.Empty())
        return;
    // Caps the loop at the number of colours, because CellColor indexes its array unchecked. A 12
    // by 5 layout has 60 cells, but with 48 colours the last row stays blank.
    const int n = std::min(g.Cols * g.Rows, CellCount());
    for (int i = 0; i < n; ++i) {
        TRect r = g.Cell(i);
        const bool selected = CellSelected(i);
        // The frame takes up the cell's margin pixel and is drawn first, so the swatch lies on top
        // of it. The swatch is one pixel smaller there to show more of the frame.
        if (selected)
            DrawCellFrame(C, TRect(r.left - 1, r.top - 1, r.right + 1, r.bottom + 1));
        const int inset = selected ? 4 : 3;
        const TRect swatch(r.left + inset, r.top + inset, r.right - inset, r.bottom - inset);
        if (RectWidthOf(swatch) > 0 && RectHeightOf(swatch) > 0) {
            C->Brush()->SetStyle(bsSolid);
            C->Brush()->SetColor(CellColor(i));
            C->FillRect(swatch);
        }
    }
}

void TspColorGridBase::DrawDefaultImage(TBitmap* B)
{
    // The panel goes first so that the cells end up over it; the two methods below keep the same
    // order.
    TspSkinPanel::DrawDefaultImage(B);
    DrawCells(B->Canvas());
}

void TspColorGridBase::DrawSkinImage(TBitmap* B)
{
    TspSkinPanel::DrawSkinImage(B);
    DrawCells(B->Canvas());
}

void TspColorGridBase::DrawPanelContent(TCanvas* C)
{
    TspSkinPanel::DrawPanelContent(C);
    DrawCells(C);
}

// ---- the two grids ---------------------------------------------------------------------

TspSkinColorGrid::TspSkinColorGrid(TComponent* AOwner) : TspColorGridBase(AOwner) { SetCaption("Basic colors"); }

void TspSkinColorGrid::DeclarePublished(TPublisher<TspSkinColorGrid>& P)
{
    using C = TspSkinColorGrid;
    // A grid starts captioned with its built-in title.
    P.Property("Caption", &C::Caption, &C::SetCaption, "Basic colors");
    P.Property("CaptionMode", &C::CaptionMode, &C::SetCaptionMode, true);
    P.Property("ColorValue", &C::ColorValue, &C::SetColorValue, TColor(0));
    P.Property("ColCount", &C::ColCount, &C::SetColCount, 12);
    P.Property("RowCount", &C::RowCount, &C::SetRowCount, 4);
    P.Property("OnChange", &C::OnChange);
}

void TspSkinColorGrid::SetColorValue(TColor Value)
{
    // Stored before the event, so a handler reads the new value. There is no test for an unchanged
    // colour: setting the same basic colour again fires OnChange again.
    FColorValue = Value;
    if (std::find(kBasicColors.begin(), kBasicColors.end(), Value) == kBasicColors.end())
        return;
    // OnChange may free the grid.
    if (!RaiseEvent(this, OnChange, this))
        return;
    Repaint();
}

void TspSkinColorGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The inherited call can run a handler that frees the grid, so this must be checked before the
    // cells are read.
    const TLifeWatch watch(this);
    TspColorGridBase::MouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    const int i = Cells().HitTest(TPoint(X, Y));
    if (i >= 0 && i < CellCount())
        SetColorValue(CellColor(i));
}

TspSkinCustomColorGrid::TspSkinCustomColorGrid(TComponent* AOwner) : TspColorGridBase(AOwner)
{
    CustomColorValues.fill(static_cast<TColor>(0xFFFFFF));
    // The fields are set directly because the setters would repaint. Six by two gives one cell for
    // each of the 12 slots.
    FColCount = 6;
    FRowCount = 2;
    SetCaption("Custom colors");
}

void TspSkinCustomColorGrid::DeclarePublished(TPublisher<TspSkinCustomColorGrid>& P)
{
    using C = TspSkinCustomColorGrid;
    // The defaults here repeat what the constructors set; change both together.
    P.Property("Caption", &C::Caption, &C::SetCaption, "Custom colors");
    P.Property("CaptionMode", &C::CaptionMode, &C::SetCaptionMode, true);
    // The colour of the last clicked slot: shown, never written or read.
    P.Property("ColorValue", &C::ColorValue, nullptr, TColor(0)).NotStored();
    P.Property("ColCount", &C::ColCount, &C::SetColCount, 6);
    P.Property("RowCount", &C::RowCount, &C::SetRowCount, 2);
    P.Property("OnChange", &C::OnChange);
}

void TspSkinCustomColorGrid::AddColor(TColor AColor)
{
    // FColorsCount is the next slot to write and rests at 12 once the slots are full. The wrap
    // comes before the write, so the index stays below 12; after the thirteenth colour the count
    // is 1.
    if (FColorsCount >= 12)
        FColorsCount = 0;
    CustomColorValues[static_cast<std::size_t>(FColorsCount)] = AColor;
    ++FColorsCount;
    Repaint();
}

void TspSkinCustomColorGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    const TLifeWatch watch(this);
    TspColorGridBase::MouseDown(Button, Shift, X, Y);
    if (watch.Gone())
        return;
    const int i = Cells().HitTest(TPoint(X, Y));
    if (i < 0 || i >= CellCount())
        return;
    // Value and index are set before the event so that the handler sees the new selection. The
    // event comes last, as nothing may touch the grid after it. Slots that were never filled count
    // too and report white.
    FColorValue = CustomColorValues[static_cast<std::size_t>(i)];
    FColorIndex = i + 1;
    Repaint();
    RaiseEvent(this, OnChange, this);
}

// ---- viewer and empty host ------------------------------------------------------------------

TspColorViewer::TspColorViewer(TComponent* AOwner) : TGraphicControl(AOwner)
{
    TControlStyle s = ControlStyle();
    // Paint covers the whole rectangle, so the area behind need not be drawn first.
    s.Include(csOpaque);
    SetControlStyle(s);
}

void TspColorViewer::DeclarePublished(TPublisher<TspColorViewer>& P)
{
    P.Property("ColorValue", &TspColorViewer::ColorValue, &TspColorViewer::SetColorValue, TColor(0));
}

void TspColorViewer::SetColorValue(TColor Value)
{
    if (FColorValue == Value)
        return;
    FColorValue = Value;
    Repaint();
}

void TspColorViewer::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // Border and fill are put together off screen and copied in one step, which avoids flicker.
    TBitmap B;
    B.SetSize(Width(), Height());
    B.Canvas()->Pen()->SetColor(clBlack);
    B.Canvas()->Brush()->SetColor(FColorValue);
    B.Canvas()->Rectangle(0, 0, Width(), Height());
    Canvas()->Draw(0, 0, &B);
}

void TspEmptyControl::WndProc(TMessage& Message)
{
    if (Message.Msg == WM_ERASEBKGND) {
        // Reports the background as erased, so Windows does not fill it; with the empty Paint the
        // control leaves its pixels alone.
        Message.Result = 1;
        return;
    }
    TCustomControl::WndProc(Message);
}

void RegisterSkinColorGridsClasses()
{
    RegisterClasses<TspSkinColorGrid, TspSkinCustomColorGrid, TspColorViewer, TspEmptyControl>();
}
