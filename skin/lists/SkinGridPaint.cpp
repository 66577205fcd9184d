// How the grid paints: straight onto its canvas (no off-screen copy of the
// whole control), only the cells the clip rectangle touches, one
// poly-polyline per line axis, and only the changed bands on a selection
// move. Two looks: the 'grid' skin piece, or system colours by default.
#include "skin/lists/SkinGridCore.h"

#include "platform/gdi/GdiObject.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Shapes.h"
#include "platform/gdi/SysColors.h"
#include "platform/user/Painting.h"
#include "skin/core/ParentBackground.h"
#include "skin/core/ResourceStrData.h"
#include "skin/core/SkinBarPieces.h"
#include "skin/core/SkinDrawGlyphs.h"
#include "skin/core/SkinImage.h"
#include "skin/core/SkinStrips.h"
#include "skin/lists/SkinGridEditor.h"

#include <algorithm>

namespace {
// An inverted rectangle counts as empty too, which matters because clipping and subtraction can
// produce negative sizes.
bool EmptyRect(const TRect& R) { return R.right - R.left <= 0 || R.bottom - R.top <= 0; }

// The returned bitmap stays owned by the skin's picture list. No skin data, or an index outside
// the list such as -1, gives null, so callers test the pointer and not the index.
TBitmap* SkinPicture(TspSkinData* SD, int Index)
{
    if (!SD || Index < 0 || Index >= static_cast<int>(SD->FActivePictures.size()))
        return nullptr;
    return SD->FActivePictures[static_cast<std::size_t>(Index)].get();
}

// Pic must not be null. The loops run through W / pw inclusive, so a partly visible last tile is
// still drawn: with W = 100 and pw = 30 the columns start at 0, 30, 60 and 90, the last one
// spilling past the edge. The size test must stay ahead of the divisions.
void Tile(TCanvas* C, TBitmap* Pic, int W, int H)
{
    const int pw = Pic->Width(), ph = Pic->Height();
    if (pw <= 0 || ph <= 0)
        return;
    for (int i = 0; i <= W / pw; ++i)
        for (int j = 0; j <= H / ph; ++j)
            C->Draw(i * pw, j * ph, Pic);
}
}  // namespace

// ---- the skin piece -----------------------------------------------------------

void TspSkinCustomGrid::GetSkinData()
{
    // Both pictures are dropped before the lookup, so an early return below leaves no pointer into
    // a skin that may be gone.
    Picture = nullptr;
    BGPicture = nullptr;
    FIndex = -1;
    TspSkinControl::GetSkinData();
    if (FIndex < 0)
        return;
    // The entry found may describe another kind of control. In that case the index goes back to
    // -1, as if nothing had been found.
    auto* p = dynamic_cast<TspDataSkinGridControl*>(FSD->CtrlList[static_cast<std::size_t>(FIndex)].get());
    if (!p) {
        FIndex = -1;
        return;
    }
    Picture = SkinPicture(FSD, p->PictureIndex);
    // These are copies, so painting doesn't go back to the skin entry. The early returns leave the
    // previous values in place, so they mean something only while FIndex is not -1.
    FixedCellRect = p->FixedCellRect;
    SelectCellRect = p->SelectCellRect;
    FocusCellRect = p->FocusCellRect;
    FixedCellLeftOffset = p->FixedCellLeftOffset;
    FixedCellRightOffset = p->FixedCellRightOffset;
    FixedCellTextRect = p->FixedCellTextRect;
    CellLeftOffset = p->CellLeftOffset;
    CellRightOffset = p->CellRightOffset;
    CellTextRect = p->CellTextRect;
    LinesColor = p->LinesColor;
    BGColor = p->BGColor;
    BGPicture = SkinPicture(FSD, p->BGPictureIndex);
    FontName = p->FontName;
    FontStyle = p->FontStyle;
    FontHeight = p->FontHeight;
    FontColor = p->FontColor;
    SelectFontColor = p->SelectFontColor;
    FocusFontColor = p->FocusFontColor;
    FixedFontName = p->FixedFontName;
    FixedFontStyle = p->FixedFontStyle;
    FixedFontHeight = p->FixedFontHeight;
    FixedFontColor = p->FixedFontColor;
    CellStretchEffect = p->CellStretchEffect;
    FixedCellStretchEffect = p->FixedCellStretchEffect;
    ShowFocus = p->ShowFocus;
    // A skin may define just one of the two cell pieces, and each then stands in for the other. If
    // both are empty they stay empty.
    if (EmptyRect(SelectCellRect))
        SelectCellRect = FocusCellRect;
    if (EmptyRect(FocusCellRect))
        FocusCellRect = SelectCellRect;
    // Without a fixed-cell piece or a picture the whole piece is rejected, not half used, and the
    // grid falls back to system colours.
    if (EmptyRect(FixedCellRect) || !Picture) {
        FIndex = -1;
        Picture = BGPicture = nullptr;
    }
}

void TspSkinCustomGrid::ChangeSkinData()
{
    GetSkinData();
    // A shown editor takes the new look; its text is already stored. The
    // cell's mask and text are asked again, of handlers that may free the grid.
    if (FInplaceEdit && FInplaceCol != -1 && !RefreshEditor())
        return;
    if (CursorIndex == -1 || !FSD)
        SetCursor(crDefault);
    else
        SetCursor(static_cast<TCursor>(FSD->StartCursorIndex + CursorIndex));
    // With skin cell height on, rows take the height of the selected-cell piece. The early return
    // skips Invalidate, so on that path repainting is left to SetDefaultRowHeight.
    if (SkinLook() && FUseSkinCellHeight) {
        const int h = SelectCellRect.bottom - SelectCellRect.top;
        if (h > 0 && h != FDefaultRowHeight) {
            SetDefaultRowHeight(h);
            return;
        }
    }
    Invalidate();
}

// ---- properties ------------------------------------------------------------------

void TspSkinCustomGrid::SetTransparent(bool Value)
{
    if (Value == FTransparent)
        return;
    FTransparent = Value;
    Invalidate();
}

void TspSkinCustomGrid::SetWallpaper(TBitmap* Value)
{
    FWallpaper->Assign(Value);
    // SetParentImage draws the wallpaper only while FTransparent is set, so a picture switches it
    // on. Passing null doesn't switch it off again.
    if (Value)
        FTransparent = true;
    Repaint();
}

void TspSkinCustomGrid::SetWallpaperStretch(bool Value)
{
    FWallpaperStretch = Value;
    if (FWallpaper->Width() > 0 && FWallpaper->Height() > 0)
        Repaint();
}

void TspSkinCustomGrid::SetGridLineColor(TColor Value)
{
    FGridLineColor = Value;
    // The skin look draws its lines in LinesColor, so this colour has no visible effect there and
    // no repaint is needed.
    if (!SkinLook())
        Repaint();
}

// ---- invalidation -------------------------------------------------------------------

void TspSkinCustomGrid::InvalidateCellAt(int ACol, int ARow) { InvalidateGridRect(TGridRect{ACol, ARow, ACol, ARow}); }

void TspSkinCustomGrid::InvalidateGridRect(const TGridRect& G)
{
    if (!HandleAllocated())
        return;
    const TRect r = GridRectToClientRect(G, true);
    if (EmptyRect(r))
        return;
    RECT rr{r.left, r.top, r.right, r.bottom};
    // The background is not erased, so the old pixels stay until Paint draws over them.
    InvalidateRect(Handle(), &rr, FALSE_);
}

// Splits the area covered by exactly one of two rectangles into at most four bands around their
// overlap: left, top, right and bottom. For (0,0,20,20) and (10,10,30,30) the bands are
// (0,0,10,20), (10,0,20,10), (20,10,30,30) and (10,20,20,30). Unused entries stay empty, so
// callers must skip those.
void RectDifference(const TRect& R1, const TRect& R2, TRect Out[4])
{
    for (int i = 0; i < 4; ++i)
        Out[i] = TRect(0, 0, 0, 0);
    const TRect I(std::max(R1.left, R2.left), std::max(R1.top, R2.top), std::min(R1.right, R2.right),
                  std::min(R1.bottom, R2.bottom));
    // With no overlap there is nothing to spare, so both rectangles are returned whole.
    if (I.left >= I.right || I.top >= I.bottom) {
        Out[0] = R1;
        Out[1] = R2;
        return;
    }
    const TRect U(std::min(R1.left, R2.left), std::min(R1.top, R2.top), std::max(R1.right, R2.right),
                  std::max(R1.bottom, R2.bottom));
    // Right and bottom edges count as inside here. The probe points lie exactly on the edges of
    // the union, so a half-open test would miss the right and bottom bands.
    auto inc = [&](int x, int y) {
        auto in = [x, y](const TRect& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; };
        return in(R1) || in(R2);
    };
    // P1, P2 and P3 run along one edge of the union. The band covers the stretch that belongs to a
    // rectangle: P1 to P3, P1 to P2, or P2 to P3. It comes out with no thickness, and the caller
    // then moves one side to the overlap to give it some.
    auto band = [&](TRect& B, TPoint P1, TPoint P2, TPoint P3) {
        if (inc(P1.x, P1.y)) {
            const TPoint br = inc(P3.x, P3.y) ? P3 : P2;
            B = TRect(P1.x, P1.y, br.x, br.y);
            return true;
        }
        if (inc(P2.x, P2.y)) {
            B = TRect(P2.x, P2.y, P3.x, P3.y);
            return true;
        }
        return false;
    };
    if (band(Out[0], TPoint(U.left, U.top), TPoint(U.left, I.top), TPoint(U.left, I.bottom)))
        Out[0].right = I.left;
    if (band(Out[1], TPoint(I.left, U.top), TPoint(I.right, U.top), TPoint(U.right, U.top)))
        Out[1].bottom = I.top;
    if (band(Out[2], TPoint(U.right, I.top), TPoint(U.right, I.bottom), TPoint(U.right, U.bottom)))
        Out[2].left = I.right;
    // When (0,0,10,10) grows to (0,0,10,20), the first three bands collapse to no thickness and
    // this one becomes (0,10,10,20), just the added rows.
    if (band(Out[3], TPoint(U.left, U.bottom), TPoint(I.left, U.bottom), TPoint(I.right, U.bottom)))
        Out[3].top = I.bottom;
}

// Call this after the selection has moved, since the new one is read from Selection(). Cells
// inside both the old and the new rectangle are not invalidated.
void TspSkinCustomGrid::RepaintSelectionChange(const TGridRect& OldSel)
{
    if (!HandleAllocated())
        return;
    const TRect r1 = GridRectToClientRect(OldSel, true);
    const TRect r2 = GridRectToClientRect(Selection(), true);
    TRect bands[4];
    RectDifference(r1, r2, bands);
    for (const TRect& b : bands) {
        if (EmptyRect(b))
            continue;
        RECT rr{b.left, b.top, b.right, b.bottom};
        InvalidateRect(Handle(), &rr, FALSE_);
    }
}

void TspSkinCustomGrid::ScrollContent(int DX, int DY)
{
    if (!HandleAllocated())
        return;
    const TGridLayout L = ComputeLayout();
    // With default drawing off the grid doesn't fill cell backgrounds itself, so the exposed strip
    // is also erased.
    const UINT flags = SW_INVALIDATE | (FDefaultDrawing ? 0u : static_cast<UINT>(SW_ERASE));
    // The same rectangle serves as scroll area and clip, so pixels moved out of one region can't
    // land in its neighbour.
    auto scroll = [&](int dx, int dy, RECT r) { ScrollWindowEx(Handle(), dx, dy, &r, &r, nullptr, nullptr, flags); };
    // A diagonal move needs three scrolls: the fixed rows move only sideways, the fixed columns
    // only up or down, and the body both ways. The corner where they meet never moves.
    if (DX != 0 && DY != 0) {
        scroll(DX, 0, RECT{L.Horz.FixedEdge, 0, L.Horz.ClientExtent - 1, L.Vert.FixedEdge});
        scroll(0, DY, RECT{0, L.Vert.FixedEdge, L.Horz.FixedEdge, L.Vert.ClientExtent});
        scroll(DX, DY, RECT{L.Horz.FixedEdge, L.Vert.FixedEdge, L.Horz.ClientExtent, L.Vert.ClientExtent});
    } else if (DY != 0) {
        scroll(0, DY, RECT{0, L.Vert.FixedEdge, L.Horz.ClientExtent, L.Vert.ClientExtent});
    } else {
        // A sideways move takes the fixed rows along, so this area starts at the top of the client
        // area and not at the fixed edge.
        scroll(DX, 0, RECT{L.Horz.FixedEdge, 0, L.Horz.ClientExtent - 1, L.Vert.ClientExtent});
    }
    // A row selection can carry one focus frame around its visible part. Scrolled pixels would
    // keep the frame's old ends, so the row is painted afresh.
    if (FOptions.Contains(goRowSelect))
        InvalidateGridRect(Selection());
}

// ---- paint ------------------------------------------------------------------------------

void TspSkinCustomGrid::SetParentImage()
{
    // ParentImage is set only while Paint runs, and a call at another time does nothing. A
    // wallpaper with a size takes precedence over the parent's background.
    if (!FTransparent || !ParentImage)
        return;
    ParentImage->SetSize(Width(), Height());
    TCanvas* c = ParentImage->Canvas();
    if (FWallpaper->Width() <= 0 || FWallpaper->Height() <= 0)
        DrawParentBackground(this, c);
    else if (FWallpaperStretch)
        c->StretchDraw(TRect(0, 0, Width(), Height()), FWallpaper.get());
    else
        Tile(c, FWallpaper.get(), Width(), Height());
}

// Paints in layers: background, grid lines, cells, the row focus frame, then the space the cells
// leave free. Lines and cells are each handled as four regions: the corner, the fixed rows, the
// fixed columns and the scrolling body.
void TspSkinCustomGrid::Paint()
{
    if (Width() <= 0 || Height() <= 0)
        return;
    // The skin piece is looked up again on each paint, so the borrowed picture pointers are fresh
    // before anything uses them.
    GetSkinData();
    TCanvas* C = Canvas();
    if (SkinLook() && BGPicture && !FTransparent) {
        Tile(C, BGPicture, Width(), Height());
    } else if (FTransparent) {
        // The bitmap lives only in this block, so ParentImage must be cleared before the block
        // ends or it would dangle. Transparency wins over the skin's background picture.
        TBitmap parent;
        ParentImage = &parent;
        SetParentImage();
        C->Draw(0, 0, &parent);
        ParentImage = nullptr;
    }
    const TGridLayout L = ComputeLayout();
    const int hEdge = L.Horz.FixedEdge, vEdge = L.Vert.FixedEdge;
    if (L.Horz.LineWidth > 0 || L.Vert.LineWidth > 0) {
        TColor line = SkinLook() ? LinesColor : FGridLineColor;
        // On a grid of exactly this grey, the darker grey replaces both the skin's line colour and
        // the chosen one.
        if (ColorToRGB(Color()) == 0xC0C0C0)
            line = static_cast<TColor>(0x808080);
        const bool fh = FOptions.Contains(goFixedHorzLine), fv = FOptions.Contains(goFixedVertLine);
        // Fixed regions start at cell 0 and scrolling ones at FTopLeft. A line kind that is
        // switched off is still drawn, in the background colour, because the cells don't cover the
        // gaps between them.
        DrawGridLines(L, fh, fv, 0, 0, TRect(0, 0, hEdge, vEdge), line, FFixedColor);
        DrawGridLines(L, fh, fv, FTopLeft.X, 0, TRect(hEdge, 0, L.Horz.GridEdge, vEdge), line, FFixedColor);
        DrawGridLines(L, fh, fv, 0, FTopLeft.Y, TRect(0, vEdge, hEdge, L.Vert.GridEdge), line, FFixedColor);
        DrawGridLines(L, FOptions.Contains(goHorzLine), FOptions.Contains(goVertLine), FTopLeft.X, FTopLeft.Y,
                      TRect(hEdge, vEdge, L.Horz.GridEdge, L.Vert.GridEdge), line, Color());
    }
    const TGridRect sel = Selection();
    const TRect clip = C->ClipRect();
    const TGridDrawState fixed{gdFixed};
    DrawCellRange(L, 0, 0, TRect(0, 0, hEdge, vEdge), FFixedColor, fixed, sel, clip);
    // The first scrolling column may be partly scrolled away, so its cells start FColOffset pixels
    // before the fixed edge: with an edge at 50 and an offset of 12 they start at 38.
    DrawCellRange(L, FTopLeft.X, 0, TRect(hEdge - FColOffset, 0, L.Horz.GridEdge, vEdge), FFixedColor, fixed, sel, clip);
    DrawCellRange(L, 0, FTopLeft.Y, TRect(0, vEdge, hEdge, L.Vert.GridEdge), FFixedColor, fixed, sel, clip);
    DrawCellRange(L, FTopLeft.X, FTopLeft.Y, TRect(hEdge - FColOffset, vEdge, L.Horz.GridEdge, L.Vert.GridEdge),
                  Color(), TGridDrawState{}, sel, clip);
    const bool designing = ComponentState().Contains(csDesigning);
    // In row-select mode one frame spans the whole row, drawn after the cells so that their fills
    // don't cover it. DrawCellRange leaves out its own cell frame in this mode.
    if (!designing && FOptions.Contains(goRowSelect) && FDefaultDrawing && !SkinLook() && IsFocusedGrid()) {
        const TRect r = GridRectToClientRect(sel, false);
        if (!EmptyRect(r))
            DrawDottedFocusRect(C, r);
    }
    // Fills what lies right of the last column and below the last row. With a tiled picture or
    // transparency that space was painted at the start, and a fill would wipe it out.
    if ((!SkinLook() || !BGPicture) && !FTransparent) {
        C->Brush()->SetColor(SkinLook() ? BGColor : Color());
        if (L.Horz.GridEdge < L.Horz.ClientExtent)
            C->FillRect(TRect(L.Horz.GridEdge, 0, L.Horz.ClientExtent + 1, L.Vert.GridEdge));
        if (L.Vert.GridEdge < L.Vert.ClientExtent)
            C->FillRect(TRect(0, L.Vert.GridEdge, L.Horz.ClientExtent, L.Vert.ClientExtent));
    }
}

void TspSkinCustomGrid::DrawGridLines(const TGridLayout& L, bool DoHorz, bool DoVert, int ACol, int ARow,
                                      TRect Bounds, TColor OnColor, TColor OffColor)
{
    if (Bounds.left == Bounds.right || Bounds.top == Bounds.bottom)
        return;
    TCanvas* C = Canvas();
    // Columns give vertical strokes, rows horizontal ones.
    auto axis = [&](bool columns, bool on) {
        const TGridAxisLayout& A = columns ? L.Horz : L.Vert;
        if (A.LineWidth == 0)
            return;
        const int majorStart = columns ? Bounds.left : Bounds.top;
        const int majorStop = columns ? Bounds.right : Bounds.bottom;
        int cell = columns ? ACol : ARow;
        // The stroke buffers are members, so their memory is reused from call to call instead of
        // being allocated for each axis.
        FStrokes.clear();
        FStrokeCounts.clear();
        // The buffer grows with what the strokes need; zero-size lines included.
        std::int64_t line = static_cast<std::int64_t>(majorStart) + A.LineWidth / 2 + A.ExtentOf(cell);
        // Each line runs just past its cell. With a line width of 1, a start of 0 and columns 64
        // wide, the lines fall at 64 and 129. The sum is kept in 64 bits because extents can be
        // huge, and the loop test bounds it before it is narrowed to int.
        while (line <= static_cast<std::int64_t>(majorStop) + A.LineWidth && cell < A.CellCount) {
            const int l = static_cast<int>(line);
            if (columns) {
                FStrokes.push_back(POINT{l, Bounds.top});
                FStrokes.push_back(POINT{l, Bounds.bottom});
            } else {
                FStrokes.push_back(POINT{Bounds.left, l});
                FStrokes.push_back(POINT{Bounds.right, l});
            }
            // PolyPolyline takes a point count for each stroke, and every stroke here is a
            // separate segment of two points.
            FStrokeCounts.push_back(2);
            ++cell;
            line += static_cast<std::int64_t>(A.ExtentOf(cell)) + A.LineWidth;
        }
        if (FStrokeCounts.empty())
            return;
        const TColor color = on ? OnColor : OffColor;
        HPEN pen = nullptr;
        // Wide lines need a geometric pen with flat ends. A plain wide pen has round ends, which
        // would stick out past Bounds into the next region.
        if (FGridLineWidth > 1) {
            LOGBRUSH lb{BS_SOLID, ColorToRGB(color), 0};
            pen = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER | PS_SOLID,
                               static_cast<DWORD>(FGridLineWidth), &lb, 0, nullptr);
        } else {
            pen = CreatePen(PS_SOLID, 1, ColorToRGB(color));
        }
        HDC dc = C->Handle();
        C->Refresh();
        HGDIOBJ old = SelectObject(dc, pen);
        PolyPolyline(dc, FStrokes.data(), FStrokeCounts.data(), static_cast<DWORD>(FStrokeCounts.size()));
        // The pen has to be out of the device context before it is deleted, since GDI can't free
        // an object that is still selected.
        SelectObject(dc, old);
        DeleteObject(pen);
    };
    // The row axis uses the horizontal switch, the column axis the vertical one.
    if (DoHorz) {
        // Where lines cross, the axis drawn last wins. With only one kind switched on, that kind
        // is drawn last, so the background-coloured lines don't cut gaps into it.
        axis(true, DoVert);
        axis(false, DoHorz);
    } else {
        axis(false, DoHorz);
        axis(true, DoVert);
    }
}

void TspSkinCustomGrid::ApplySkinCellFont(TCanvas* C, bool Fixed, TColor Color)
{
    TFont* f = C->Font();
    if (FUseSkinFont) {
        f->SetName(Fixed ? FixedFontName : FontName);
        f->SetHeight(Fixed ? FixedFontHeight : FontHeight);
        f->SetStyle(Fixed ? FixedFontStyle : FontStyle);
        f->SetColor(Color);
    } else {
        f->Assign(Font());
        f->SetColor(Color);
    }
    // The character set comes last because Assign above would overwrite it, and because choosing a
    // font name doesn't choose a character set. The skin's own setting comes first, then the grid
    // font's.
    if (FSD && FSD->ResourceStrData())
        f->SetCharset(FSD->ResourceStrData()->CharSet());
    else
        f->SetCharset(Font()->Charset());
}

// Draws the cell background into B, which the caller then copies to the grid. The font goes on the
// grid's canvas instead, because DrawCell writes the content there afterwards.
void TspSkinCustomGrid::DrawSkinCell(TBitmap* B, TGridDrawState State, int W, int H)
{
    // In skin-height mode B is not sized here; CreateHSkinImage receives the width and height
    // instead.
    if (!FUseSkinCellHeight)
        B->SetSize(W, H);
    const bool fixed = State.Contains(gdFixed);
    TRect piece;
    int lo, ro;
    bool stretch;
    TRect text;
    if (fixed) {
        piece = FixedCellRect;
        lo = FixedCellLeftOffset;
        ro = FixedCellRightOffset;
        stretch = FixedCellStretchEffect;
        text = FixedCellTextRect;
    } else {
        // In row-select mode each cell of the row takes the focused look, so the row reads as one
        // bar. The text colour below follows the same rule.
        piece = (State.Contains(gdFocused) || FOptions.Contains(goRowSelect)) ? FocusCellRect : SelectCellRect;
        lo = CellLeftOffset;
        ro = CellRightOffset;
        stretch = CellStretchEffect;
        text = CellTextRect;
    }
    // In the other branch the inner rectangle is measured from the piece's own corner: for a piece
    // from 100 to 140 with a right offset of 5, its right side is 35, not 135.
    if (FUseSkinCellHeight)
        CreateHSkinImage(lo, ro, B, Picture, piece, W, H, stretch);
    else
        CreateStretchImage(B, Picture, piece, TRect(lo, text.top, piece.right - piece.left - ro, text.bottom), true);
    TColor color;
    if (fixed)
        color = FixedFontColor;
    else if (State.Contains(gdFocused) || FOptions.Contains(goRowSelect))
        color = FocusFontColor;
    else
        color = SelectFontColor;
    ApplySkinCellFont(Canvas(), fixed, color);
    if (ShowFocus && State.Contains(gdFocused) && !FOptions.Contains(goRowSelect)) {
        B->Canvas()->Font()->SetColor(Canvas()->Font()->Color());
        DrawDottedFocusRect(B->Canvas(), TRect(0, 0, B->Width(), B->Height()));
    }
}

// Paints one region from cell (ACol, ARow), stopping at the edge of Bounds or at the last row or
// column. Each cell gets its state, then its background, then its content through DrawCell, and
// last a focus frame if it needs one.
void TspSkinCustomGrid::DrawCellRange(const TGridLayout& L, int ACol, int ARow, TRect Bounds, TColor AColor,
                                      TGridDrawState BaseState, const TGridRect& Sel, const TRect& Clip)
{
    TCanvas* C = Canvas();
    const bool designing = ComponentState().Contains(csDesigning);
    const bool focusedGrid = IsFocusedGrid();
    const int hLine = L.Horz.LineWidth, vLine = L.Vert.LineWidth;
    int top = Bounds.top;
    for (int r = ARow; top < Bounds.bottom && r < FRowCount; ++r) {
        const int h = RowHeights(r);
        int left = Bounds.left;
        for (int c = ACol; left < Bounds.right && c < FColCount; ++c) {
            const int w = ColWidths(c);
            const TRect where(left, top, left + w, top + h);
            // The position moves on before the skips below, so a hidden or clipped cell still
            // takes up its place and the following cells stay aligned.
            left = where.right + hLine;
            if (w <= 0 || h <= 0)
                continue;
            // Right and bottom edges are exclusive, so a cell that merely touches the clip
            // rectangle is skipped.
            if (where.right <= Clip.left || where.left >= Clip.right || where.bottom <= Clip.top ||
                where.top >= Clip.bottom)
                continue;
            TGridDrawState state = BaseState;
            if (focusedGrid && c == FCurrent.X && r == FCurrent.Y)
                state.Include(gdFocused);
            if (CellInGridRect(c, r, Sel))
                state.Include(gdSelected);
            if (state.Contains(gdFocused) && FOptions.Contains(goEditing) && FEditorMode && !designing)
                continue;  // the editor covers it
            if (FDefaultDrawing || designing) {
                if (!SkinLook()) {
                    C->Font()->Assign(Font());
                    // A focused cell inside the selection normally keeps the plain background, and
                    // only the dotted frame marks it. Either of the two options makes it
                    // highlighted like the rest.
                    if (state.Contains(gdSelected) &&
                        (!state.Contains(gdFocused) || FOptions.Contains(goDrawFocusSelected) ||
                         FOptions.Contains(goRowSelect))) {
                        C->Brush()->SetColor(clHighlight);
                        C->Font()->SetColor(clHighlightText);
                        C->FillRect(where);
                    } else {
                        // In transparent mode body cells leave the background visible, but fixed
                        // cells are still filled.
                        if (!(FTransparent && !state.Contains(gdFixed))) {
                            C->Brush()->SetColor(AColor);
                            C->FillRect(where);
                        }
                        if (state.Contains(gdFixed))
                            DrawFrame3D(C, where, clBtnHighlight, clBtnShadow);
                    }
                } else if (state.Contains(gdSelected) || state.Contains(gdFocused) || state.Contains(gdFixed)) {
                    // One scratch bitmap serves all skinned cells, so it must be copied out before
                    // the next cell is drawn.
                    DrawSkinCell(FCellBitmap.get(), state, w, h);
                    C->Draw(where.left, where.top, FCellBitmap.get());
                } else {
                    ApplySkinCellFont(C, false, FontColor);
                    if (!FUseSkinFont) {
                        C->Font()->Assign(Font());
                        C->Font()->SetColor(FontColor);
                    }
                    if (!BGPicture && !FTransparent) {
                        C->Brush()->SetColor(BGColor);
                        C->FillRect(where);
                    }
                }
            }
            // This runs with default drawing off as well. The font and brush set above are still
            // on the canvas when it starts.
            DrawCell(c, r, where, state);
            // The frame comes after DrawCell so that the content can't cover it.
            if (!SkinLook() && FDefaultDrawing && !designing && state.Contains(gdFocused) &&
                !(FOptions.Contains(goEditing) && FOptions.Contains(goAlwaysShowEditor)) &&
                !FOptions.Contains(goRowSelect))
                DrawDottedFocusRect(C, where);
        }
        top = top + h + vLine;
    }
}

// Fits the skin's text area to a cell of another size by keeping the margins and stretching the
// middle. For a 40 by 20 piece with text at (5,3,35,17) and a 100 by 20 cell at (200,60), the
// result is (205,63,295,77), still 5 pixels from each side. Without a skin or a text area the
// whole cell is returned.
TRect TspSkinCustomGrid::GetNewTextRect(TRect CellR, TGridDrawState AState)
{
    if (!SkinLook())
        return CellR;
    const bool fixed = AState.Contains(gdFixed);
    const TRect piece = fixed ? FixedCellRect : SelectCellRect;
    const TRect text = fixed ? FixedCellTextRect : CellTextRect;
    if (EmptyRect(text))
        return CellR;
    const int dx = (CellR.right - CellR.left) - (piece.right - piece.left);
    // In skin-height mode the text area keeps the piece's height, whatever the height of the cell.
    const int dy = FUseSkinCellHeight ? 0 : (CellR.bottom - CellR.top) - (piece.bottom - piece.top);
    const int l = CellR.left + text.left, t = CellR.top + text.top;
    return TRect(l, t, l + (text.right - text.left) + dx, t + (text.bottom - text.top) + dy);
}
