// The grid's model: extents, layout, counts, the current cell, the anchor,
// the top-left cell, moving and removing lines, and the stored sizes.
#include "skin/lists/SkinGridCore.h"
#include "platform/classes/LifeWatch.h"

#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/rtl/Checked.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/lists/SkinGridEditor.h"

#include <algorithm>

// ---- unit routines ------------------------------------------------------------

void RaiseGridError(const char* Msg) { throw EInvalidGridOperation(Msg); }

// Takes two corners in any order: (3, 5) and (1, 2) give left 1, top 2, right 3, bottom 5.
TGridRect MakeGridRect(TGridCoord A, TGridCoord B)
{
    return TGridRect{std::min(A.X, B.X), std::min(A.Y, B.Y), std::max(A.X, B.X), std::max(A.Y, B.Y)};
}

// All four sides are inclusive, unlike a pixel rectangle. A single cell has Left equal to Right
// and Top equal to Bottom.
bool CellInGridRect(int ACol, int ARow, const TGridRect& R)
{
    return ACol >= R.Left && ACol <= R.Right && ARow >= R.Top && ARow <= R.Bottom;
}

// A positive Amount inserts that many defaults before Index, and a negative one removes entries
// from Index on. The checks come before the first change, so an error leaves the array as it was.
void ResizeExtents(TGridExtents& A, int Index, int Amount, int Default)
{
    if (Amount == 0)
        return;
    const int old = static_cast<int>(A.size());
    if (Index < 0 || Index > old)
        RaiseGridError("Grid index out of range");
    // Added in 64 bits, so that a huge Amount reaches the limit checks below instead of
    // overflowing.
    const std::int64_t count = static_cast<std::int64_t>(old) + Amount;
    if (count < 0)
        RaiseGridError("Too many rows or columns deleted");
    if (count > kMaxGridExtents)
        RaiseGridError("Grid too large for operation");
    if (Amount > 0) {
        A.insert(A.begin() + Index, static_cast<std::size_t>(Amount), Default);
    } else {
        // Deleting inside the array takes the deleted lines' own sizes out;
        // lines beyond the array have no entries to take.
        const int first = std::min(Index, old);
        // With 5 entries, Index 1 and Amount -2, first is 1 and last is 3, so entries 1 and 2 go
        // and 3 remain.
        const int last = static_cast<int>(std::min<std::int64_t>(old, static_cast<std::int64_t>(Index) - Amount));
        A.erase(A.begin() + first, A.begin() + last);
        // Only ever shortens. It does the whole work when Index stands at the end: going from 5 to
        // 3 through SetExtentCount erases nothing above, and the tail is cut here.
        A.resize(static_cast<std::size_t>(count));
    }
    // An empty array means that each line has the default size. Swapping with a new one also gives
    // the memory back.
    if (count == 0)
        TGridExtents().swap(A);
}

// Passing the old size as Index puts the change at the end: growth appends defaults, shrinking
// cuts the last entries.
void SetExtentCount(TGridExtents& A, int NewCount, int Default)
{
    const int old = static_cast<int>(A.size());
    ResizeExtents(A, old, CheckedSub(NewCount, old), Default);
}

// Positions count from 1 here, so callers with cell indexes add 1. An empty array has nothing to
// move, since its lines are all of the default size.
void MoveExtentEntry(TGridExtents& A, int FromPos, int ToPos)
{
    if (A.empty())
        return;
    const int n = static_cast<int>(A.size());
    if (FromPos < 1 || FromPos > n || ToPos < 1 || ToPos > n)
        RaiseGridError("Grid index out of range");
    const int value = A[static_cast<std::size_t>(FromPos - 1)];
    // The entries between the two places close up by one, and the saved value goes into the gap.
    // For 10, 20, 30, 40, moving 1 to 3 gives 20, 30, 10, 40. The other direction needs
    // move_backward, because the ranges overlap.
    if (FromPos < ToPos)
        std::move(A.begin() + FromPos, A.begin() + ToPos, A.begin() + FromPos - 1);
    else if (FromPos > ToPos)
        std::move_backward(A.begin() + ToPos - 1, A.begin() + FromPos - 1, A.begin() + FromPos);
    A[static_cast<std::size_t>(ToPos - 1)] = value;
}

bool SameExtents(const TGridExtents& A, const TGridExtents& B) { return A == B; }

// ---- construction ----------------------------------------------------------------

TspSkinCustomGrid::TspSkinCustomGrid(TComponent* AOwner)
    : TspSkinControl(AOwner), FWallpaper(std::make_unique<TBitmap>()), FCellBitmap(std::make_unique<TBitmap>())
{
    FControlStyle = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
    FSkinDataName = "grid";
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    SetBounds(Left(), Top(), FColCount * FDefaultColWidth, FRowCount * FDefaultRowHeight);
    // Needs the counts and fixed counts, and puts the current cell, the anchor and the view on the
    // first scrollable cell.
    ResetPositions();
}

TspSkinCustomGrid::~TspSkinCustomGrid()
{
    StopGridTimer();
    // The bars live on: none keeps a handler of this grid.
    SetBoundScrollBar(this, this, FHScrollBar, nullptr);
    SetBoundScrollBar(this, this, FVScrollBar, nullptr);
}

void TspSkinCustomGrid::CreateParams(TCreateParams& Params)
{
    TspSkinControl::CreateParams(Params);
    Params.Style |= WS_TABSTOP;
    // The scroll bars of this grid are separate controls, so the window gets none of its own.
    Params.Style &= ~static_cast<DWORD>(WS_HSCROLL | WS_VSCROLL);
    // Assigned and not added: without CS_HREDRAW and CS_VREDRAW, Windows does not repaint the
    // whole window on each change of size.
    Params.WindowClass.style = CS_DBLCLKS;
}

// ---- layout --------------------------------------------------------------------------

TGridLayout TspSkinCustomGrid::ComputeLayout()
{
    // With neither a window nor a parent there is no client area to ask for, so the stored size
    // stands in.
    if (!HandleAllocated() && !Parent())
        return ComputeLayoutFor(Width(), Height());
    const TRect r = ClientRect();
    return ComputeLayoutFor(r.right, r.bottom);
}

// Measures each axis in two passes: the fixed cells first, then the scrollable ones from the
// top-left cell until the client area is full. Nothing is cached, so the result describes the grid
// only until sizes, counts, options or the view change.
TGridLayout TspSkinCustomGrid::ComputeLayoutFor(int W, int H)
{
    TGridLayout L;
    auto fixed = [this](TGridAxisLayout& A, bool lines, int fixedCount, int first, int count, const TGridExtents& ext,
                        int def) {
        // Lines take up room on an axis when either the fixed or the ordinary line option is on,
        // and the same width then applies to both kinds of cell.
        A.LineWidth = lines ? FGridLineWidth : 0;
        A.FixedCount = fixedCount;
        A.FirstScrollCell = first;
        A.CellCount = count;
        // A pointer to the grid's own array, not a copy. ExtentOf sees later size changes while
        // the computed edges stay as they were, so a layout should be used at once.
        A.Extents = &ext;
        A.Default = def;
        int edge = 0;
        for (int i = 0; i < fixedCount; ++i)
            edge = CheckedAdd(edge, CheckedAdd(A.ExtentOf(i), A.LineWidth));
        A.FixedEdge = edge;
    };
    fixed(L.Horz, FOptions.Contains(goFixedVertLine) || FOptions.Contains(goVertLine), FFixedCols, FTopLeft.X,
          FColCount, FColWidths, FDefaultColWidth);
    fixed(L.Vert, FOptions.Contains(goFixedHorzLine) || FOptions.Contains(goHorzLine), FFixedRows, FTopLeft.Y,
          FRowCount, FRowHeights, FDefaultRowHeight);
    auto scroll = [](TGridAxisLayout& A, int extent) {
        A.ClientExtent = extent;
        A.GridEdge = A.WholeEdge = A.FixedEdge;
        // Starts at the first scrollable cell even if that cell does not fit. At least one cell
        // therefore counts as shown, and the visible counts do not drop to 0.
        A.LastWholeCell = A.FirstScrollCell;
        for (int i = A.FirstScrollCell; i < A.CellCount; ++i) {
            A.GridEdge = CheckedAdd(A.GridEdge, CheckedAdd(A.ExtentOf(i), A.LineWidth));
            // The line after the last cell may fall outside. With 64 pixel columns, lines of 1,
            // one fixed column and a client width of 200, the edges run 65, 130, 195, 260. The
            // last exceeds 201, so column 2 is the last whole one, WholeEdge is 195 and GridEdge
            // becomes 200.
            if (A.GridEdge > CheckedAdd(A.ClientExtent, A.LineWidth)) {
                A.GridEdge = A.ClientExtent;
                break;
            }
            A.LastWholeCell = i;
            A.WholeEdge = A.GridEdge;
        }
    };
    scroll(L.Horz, W);
    scroll(L.Vert, H);
    return L;
}

// Finds the cell under pixel N by adding up sizes, from cell 0 inside the fixed part and from the
// first scrollable cell beyond it. A grid line belongs to the cell before it: with a fixed column
// of 64 and a line of 1, pixel 64 is still column 0 and pixel 65 starts the scrollable part. Past
// the last cell the result is -1.
int TspSkinCustomGrid::AxisCellAt(const TGridAxisLayout& A, int N) const
{
    int i, line, stop;
    if (N < A.FixedEdge) {
        i = 0;
        line = 0;
        stop = A.FixedCount;
    } else {
        i = A.FirstScrollCell;
        line = A.FixedEdge;
        stop = A.CellCount;
    }
    for (; i < stop; ++i) {
        line = CheckedAdd(line, CheckedAdd(A.ExtentOf(i), A.LineWidth));
        if (N < line)
            return i;
    }
    return -1;
}

// The axes are answered separately, so a point below the last row can still give a valid column
// with a row of -1.
TGridCoord TspSkinCustomGrid::CellAtPoint(int X, int Y)
{
    const TGridLayout L = ComputeLayout();
    return TGridCoord{AxisCellAt(L.Horz, X), AxisCellAt(L.Vert, Y)};
}

// Makes a miss on one axis a miss on both, so callers need to test only one part.
TGridCoord TspSkinCustomGrid::MouseCoord(int X, int Y)
{
    TGridCoord c = CellAtPoint(X, Y);
    if (c.X == -1 || c.Y == -1)
        return TGridCoord{-1, -1};
    return c;
}

int TspSkinCustomGrid::AxisLinePos(const TGridAxisLayout& A, int I) const
{
    if (I < A.FixedCount) {
        int line = 0;
        for (int j = 0; j < I; ++j) {
            line = CheckedAdd(line, CheckedAdd(A.ExtentOf(j), A.LineWidth));
            if (line > A.ClientExtent)
                return 0;
        }
        return line;
    }
    // A line between the fixed part and the first scrollable cell starts at 0, and the loop below
    // does not run for it, so it is reported as not shown.
    int line = I >= A.FirstScrollCell ? A.FixedEdge : 0;
    for (int j = A.FirstScrollCell; j < I; ++j) {
        line = CheckedAdd(line, CheckedAdd(A.ExtentOf(j), A.LineWidth));
        if (line > A.ClientExtent)
            return 0;
    }
    return line;
}

TRect TspSkinCustomGrid::BoxToRect(int ALeft, int ATop, int ARight, int ABottom)
{
    return GridRectToClientRect(TGridRect{ALeft, ATop, ARight, ABottom}, false);
}

// Turns an inclusive range of cells into client pixels, cut to what is shown. The result is empty
// for a crossed range, one beyond the view, or one wholly scrolled away behind the fixed cells.
TRect TspSkinCustomGrid::GridRectToClientRect(TGridRect G, bool IncludeLine)
{
    TRect result(0, 0, 0, 0);
    if (G.Left > G.Right || G.Top > G.Bottom)
        return result;
    const TGridLayout L = ComputeLayout();
    // The one cell more is the partly visible one after the last whole cell.
    if (G.Left > L.Horz.LastWholeCell + 1 || G.Top > L.Vert.LastWholeCell + 1)
        return result;
    auto axis = [&](const TGridAxisLayout& A, int Min, int Max, int& Start, int& End) {
        // The range starts among scrolled-away cells. If it also ends there, nothing shows;
        // otherwise it is cut to the first scrollable one. With one fixed column and the view at
        // 5, columns 2 to 7 become 5 to 7.
        if (A.FixedCount <= Min && Min < A.FirstScrollCell) {
            if (Max < A.FirstScrollCell)
                return false;
            Min = A.FirstScrollCell;
        }
        // Cuts the far end to the partly visible cell, or to the last whole one if no part of the
        // next shows. With column 2 the last whole one and its edge at 195, a range up to 4 ends
        // at column 3 in a client width of 200, but at 2 in a width of 194.
        if (Max > A.LastWholeCell) {
            Max = A.LastWholeCell;
            if (Max < A.CellCount - 1)
                ++Max;
            if (AxisLinePos(A, Max) == 0)
                --Max;
        }
        Start = AxisLinePos(A, Min);
        End = AxisLinePos(A, Max);
        // 0 is a real position for a range ending at the cell on the client edge, such as cell 0,
        // so the end is then reckoned from the start and Min's size.
        if (End == 0)
            End = Start + A.ExtentOf(Min);
        else
            End = End + A.ExtentOf(Max);
        // Cut before the line is added, so a range with its line can reach past the client edge by
        // the line's width.
        End = std::min(End, A.ClientExtent);
        if (IncludeLine)
            End += A.LineWidth;
        return true;
    };
    int l, r, t, b;
    if (!axis(L.Horz, G.Left, G.Right, l, r))
        return result;
    if (!axis(L.Vert, G.Top, G.Bottom, t, b))
        return result;
    return TRect(l, t, r, b);
}

// Finds the lowest top-left cell that still shows C whole, by walking back from C and taking each
// size off the client extent. With a client width of 200, a fixed edge of 65, columns of 64 and
// lines of 1, column 4 leaves 136, column 3 leaves 71 and column 2 only 6, so the answer is 3. A
// cell too large for the view gives itself.
TGridCoord TspSkinCustomGrid::MaxTopLeftFor(TGridCoord C, const TGridLayout& L) const
{
    auto axis = [](const TGridAxisLayout& A, int Start) {
        int result = Start;
        int line = A.ClientExtent + A.LineWidth;
        for (int i = Start; i >= A.FixedCount; --i) {
            line -= A.ExtentOf(i) + A.LineWidth;
            if (line < A.FixedEdge)
                break;
            // Cells of no size are passed over, so the view does not start on a hidden line unless
            // C itself is one.
            if (A.ExtentOf(i) > 0)
                result = i;
        }
        return result;
    };
    return TGridCoord{axis(L.Horz, C.X), axis(L.Vert, C.Y)};
}

// Counts scrollable columns shown whole. A partly visible last column is left out, except that the
// first one counts whatever its width.
int TspSkinCustomGrid::VisibleColCount()
{
    const TGridLayout L = ComputeLayout();
    return L.Horz.LastWholeCell - FTopLeft.X + 1;
}

int TspSkinCustomGrid::VisibleRowCount()
{
    const TGridLayout L = ComputeLayout();
    return L.Vert.LastWholeCell - FTopLeft.Y + 1;
}

// ---- sizes ----------------------------------------------------------------------------

int TspSkinCustomGrid::ColWidths(int Index) const
{
    // Reading is lenient where writing is strict: an index outside the array gives the default
    // width, while SetColWidths raises an error for it.
    return Index >= 0 && static_cast<std::size_t>(Index) < FColWidths.size() ? FColWidths[static_cast<std::size_t>(Index)]
                                                                             : FDefaultColWidth;
}

int TspSkinCustomGrid::RowHeights(int Index) const
{
    return Index >= 0 && static_cast<std::size_t>(Index) < FRowHeights.size()
               ? FRowHeights[static_cast<std::size_t>(Index)]
               : FDefaultRowHeight;
}

// A column without an entry is a tab stop. The flags are kept as 0 and 1 in an extents array, so
// the resizing and moving routines serve them too.
bool TspSkinCustomGrid::TabStops(int Index) const
{
    return !(Index >= 0 && static_cast<std::size_t>(Index) < FTabStops.size()) ||
           FTabStops[static_cast<std::size_t>(Index)] != 0;
}

namespace {
// Writes one individual value, making the array on first write.
bool WriteExtent(TGridExtents& A, int Count, int Index, int Value, int Default)
{
    // Until the first individual value an axis has no array. The first write fills one with the
    // default for each line.
    if (A.empty())
        SetExtentCount(A, Count, Default);
    if (Index < 0 || Index >= static_cast<int>(A.size()))
        RaiseGridError("Grid index out of range");
    int& slot = A[static_cast<std::size_t>(Index)];
    // False tells the setters that nothing changed, and they skip the repaint and the scroll
    // range.
    if (slot == Value)
        return false;
    slot = Value;
    return true;
}
}  // namespace

void TspSkinCustomGrid::SetColWidths(int Index, int Value)
{
    if (WriteExtent(FColWidths, FColCount, Index, Value, FDefaultColWidth)) {
        // Repaint comes first, because the scroll range and editor update after it can end with
        // the grid gone.
        InvalidateWholeGrid();
        AfterColWidthsChanged();
    }
}

void TspSkinCustomGrid::SetRowHeights(int Index, int Value)
{
    if (WriteExtent(FRowHeights, FRowCount, Index, Value, FDefaultRowHeight)) {
        InvalidateWholeGrid();
        AfterRowHeightsChanged();
    }
}

void TspSkinCustomGrid::SetTabStops(int Index, bool Value)
{
    if (WriteExtent(FTabStops, FColCount, Index, Value ? 1 : 0, 1))
        InvalidateWholeGrid();
}

void TspSkinCustomGrid::SetDefaultColWidth(int Value)
{
    // Individual widths are dropped here, even when the new default equals the old one.
    FDefaultColWidth = Value;
    TGridExtents().swap(FColWidths);
    // In this order the repaint must wait for the result: false means the grid is not to be
    // touched again.
    if (AfterColWidthsChanged())
        InvalidateWholeGrid();
}

void TspSkinCustomGrid::SetDefaultRowHeight(int Value)
{
    FDefaultRowHeight = Value;
    TGridExtents().swap(FRowHeights);
    if (AfterRowHeightsChanged())
        InvalidateWholeGrid();
}

// The editor is brought into line only if the scroll range update reports that work may go on.
// False from either one tells the caller to stop.
bool TspSkinCustomGrid::AfterColWidthsChanged() { return UpdateScrollRange(true) && SyncEditor(); }

bool TspSkinCustomGrid::AfterRowHeightsChanged() { return UpdateScrollRange(true) && SyncEditor(); }

void TspSkinCustomGrid::SetGridLineWidth(int Value)
{
    if (Value == FGridLineWidth)
        return;
    FGridLineWidth = Value;
    InvalidateWholeGrid();
}

void TspSkinCustomGrid::SetFixedColor(TColor Value)
{
    if (Value == FFixedColor)
        return;
    FFixedColor = Value;
    InvalidateWholeGrid();
}

void TspSkinCustomGrid::SetBorderStyle(TBorderStyle Value)
{
    if (Value == FBorderStyle)
        return;
    FBorderStyle = Value;
    // The border is a style of the window, so an existing window has to be made again. Without
    // one, the value waits for its creation.
    if (HandleAllocated())
        RecreateWnd();
}

// ---- counts ------------------------------------------------------------------------------

void TspSkinCustomGrid::SetColCount(int Value)
{
    if (Value == FColCount)
        return;
    // A grid keeps at least one column, so 0 or a negative count becomes 1.
    if (Value < 1)
        Value = 1;
    // Lowered before the count, since fixed columns must stay fewer than columns. Going from 5
    // columns with 3 fixed to 3 columns first makes 2 fixed, which leaves one scrollable.
    if (FFixedCols >= Value)
        SetFixedCols(Value - 1);
    // False means a handler freed the grid while the cells were moved, so no member may be read
    // after it.
    if (!ChangeDimensions(Value, FRowCount))
        return;
    if (FOptions.Contains(goRowSelect)) {
        // Row selection keeps the anchor in the last column, and that column has just changed.
        FAnchor.X = FColCount - 1;
        Invalidate();
    }
}

void TspSkinCustomGrid::SetRowCount(int Value)
{
    if (Value == FRowCount)
        return;
    if (Value < 1)
        Value = 1;
    if (FFixedRows >= Value)
        SetFixedRows(Value - 1);
    ChangeDimensions(FColCount, Value);
}

// Both limits are checked before anything is stored. At least one column must stay scrollable, as
// the current cell and the view start there.
void TspSkinCustomGrid::SetFixedCols(int Value)
{
    if (Value == FFixedCols)
        return;
    if (Value < 0)
        RaiseGridError("Grid index out of range");
    if (Value >= FColCount)
        RaiseGridError("Fixed column count must be less than column count");
    FFixedCols = Value;
    // The old current cell or view could now lie among the fixed columns, so both go back to the
    // first scrollable cell.
    ResetPositions();
    InvalidateWholeGrid();
}

void TspSkinCustomGrid::SetFixedRows(int Value)
{
    if (Value == FFixedRows)
        return;
    if (Value < 0)
        RaiseGridError("Grid index out of range");
    if (Value >= FRowCount)
        RaiseGridError("Fixed row count must be less than row count");
    FFixedRows = Value;
    ResetPositions();
    InvalidateWholeGrid();
}

// Sets the positions directly: CanSelectCell is not asked and the view is not clamped, as
// MoveCurrentCell would do.
void TspSkinCustomGrid::ResetPositions()
{
    FTopLeft = FCurrent = FAnchor = TGridCoord{FFixedCols, FFixedRows};
    if (FOptions.Contains(goRowSelect))
        FAnchor.X = FColCount - 1;
}

// Stores the new counts and runs one step, apply, that fits the size arrays, the current cell, the
// anchor, the view and the scroll range to them. If that throws, the old counts return and apply
// runs again for them. False means the grid was lost on the way.
bool TspSkinCustomGrid::ChangeDimensions(int NewCols, int NewRows)
{
    // Moving the current cell, the anchor and the view into the new counts
    // raises the owner's handlers, which may free the grid.
    const TLifeWatch watch(this);
    // Taken before the counts change, so that apply can compare the old view with the new one.
    TGridLayout oldLayout{};
    const bool window = HandleAllocated();
    if (window)
        oldLayout = ComputeLayout();
    const int oldCols = FColCount, oldRows = FRowCount;
    FColCount = NewCols;
    FRowCount = NewRows;
    if (FFixedCols > NewCols)
        FFixedCols = NewCols - 1;
    if (FFixedRows > NewRows)
        FFixedRows = NewRows - 1;
    auto apply = [&] {
        // Empty arrays stay empty, because they stand for default sizes whatever the count.
        if (!FColWidths.empty())
            SetExtentCount(FColWidths, FColCount, FDefaultColWidth);
        if (!FTabStops.empty())
            SetExtentCount(FTabStops, FColCount, 1);
        if (!FRowHeights.empty())
            SetExtentCount(FRowHeights, FRowCount, FDefaultRowHeight);
        TGridCoord target{std::min(FCurrent.X, FColCount - 1), std::min(FCurrent.Y, FRowCount - 1)};
        if (!(target == FCurrent) && !MoveCurrentCell(target.X, target.Y, true, true))
            return false;
        // On a row-select grid the anchor stands in the last column, so this
        // runs on every count change: the current row is asked for again and
        // shown, and a range of rows shrinks to it.
        if (!(FAnchor == target) && !MoveAnchorTo(target))
            return false;
        // A view that has moved leaves nothing in place to keep, so the whole grid is repainted.
        if (VirtualView || !window || FTopLeft.X != oldLayout.Horz.FirstScrollCell ||
            FTopLeft.Y != oldLayout.Vert.FirstScrollCell)
            InvalidateWholeGrid();
        else {
            const TGridLayout L = ComputeLayout();
            // Up to the smaller of the two last whole cells the picture is unchanged. Going from 5
            // visible columns to 4 gives min(4, 3) = 3, so the repaint runs from the left edge of
            // column 3 to the right side.
            const int col = std::min(oldLayout.Horz.LastWholeCell, L.Horz.LastWholeCell);
            const int row = std::min(oldLayout.Vert.LastWholeCell, L.Vert.LastWholeCell);
            TRect r = CellRect(col, 0);
            RECT a{r.left, 0, Width(), Height()};
            InvalidateRect(Handle(), &a, FALSE_);
            r = CellRect(0, row);
            RECT b{0, r.top, Width(), Height()};
            InvalidateRect(Handle(), &b, FALSE_);
        }
        if (!UpdateScrollRange(true))
            return false;
        AfterSizeChanged(oldCols, oldRows);
        return true;
    };
    try {
        return apply();
    } catch (...) {
        // With the grid gone there are no counts to restore, and the error just passes on.
        if (watch.Gone())
            throw;
        FColCount = oldCols;
        FRowCount = oldRows;
        bool lives = true;
        try {
            // An error in this second run is swallowed, so that the caller receives the first one,
            // which is the cause.
            lives = apply();
        } catch (...) {
            lives = !watch.Gone();
        }
        if (lives)
            InvalidateWholeGrid();
        throw;
    }
}

// ---- options --------------------------------------------------------------------------------

void TspSkinCustomGrid::SetOptions(TGridOptions Value)
{
    if (Value == FOptions)
        return;
    // Row selection and a lasting editor exclude each other, and row selection wins.
    if (Value.Contains(goRowSelect))
        Value.Exclude(goAlwaysShowEditor);
    FOptions = Value;
    if (!FEditorMode) {
        if (!(FOptions.Contains(goAlwaysShowEditor) ? ShowEditorNow() : HideEditorNow()))
            return;
    }
    // Moves to the cell that is already current, only so that MoveCurrentCell stretches the anchor
    // and the current cell over the row.
    if (FOptions.Contains(goRowSelect) && !MoveCurrentCell(FCurrent.X, FCurrent.Y, true, false))
        return;
    InvalidateWholeGrid();
}

// ---- current cell -------------------------------------------------------------------------------

bool TspSkinCustomGrid::MoveCurrentCell(int ACol, int ARow, bool MoveAnchor, bool Show)
{
    if (ACol < 0 || ARow < 0 || ACol >= FColCount || ARow >= FRowCount)
        RaiseGridError("Grid index out of range");
    // The owner's handlers (the cell's choice, the moved view) may free the grid.
    const TLifeWatch watch(this);
    const bool can = CanSelectCell(ACol, ARow);
    if (watch.Gone())
        return false;
    if (!can)
        return true;
    // Kept before the move, since RepaintSelectionChange needs the former range to find the cells
    // that changed.
    const TGridRect oldSel = Selection();
    const TGridCoord oldCur = FCurrent;
    FCurrent = TGridCoord{ACol, ARow};
    if (!FOptions.Contains(goAlwaysShowEditor) && !HideEditorNow())
        return false;
    if (MoveAnchor || !FOptions.Contains(goRangeSelect)) {
        FAnchor = FCurrent;
        if (FOptions.Contains(goRowSelect))
            FAnchor.X = FColCount - 1;
    }
    // The current cell goes to the first scrollable column and the anchor to the last, so the two
    // span the row. With 5 columns and 1 fixed, choosing column 3 gives current 1 and anchor 4.
    if (FOptions.Contains(goRowSelect))
        FCurrent.X = FFixedCols;
    if (Show && !ClampCellInView(FCurrent))
        return false;
    RepaintSelectionChange(oldSel);
    // Both cells are repainted by themselves too, as the current cell can look different even
    // where the selected range stays the same.
    InvalidateCellAt(oldCur.X, oldCur.Y);
    InvalidateCellAt(ACol, ARow);
    return true;
}

bool TspSkinCustomGrid::MoveAnchorTo(TGridCoord C)
{
    // The intersection equals goRangeSelect alone only when ranges are on and editing is off. With
    // editing on, or ranges off, the anchor cannot part from the current cell, so this becomes an
    // ordinary move.
    if ((FOptions * TGridOptions{goRangeSelect, goEditing}) != TGridOptions{goRangeSelect})
        return MoveCurrentCell(C.X, C.Y, true, true);
    const TGridRect oldSel = Selection();
    // The current cell stays and only the far corner moves. CanSelectCell is not asked here.
    FAnchor = C;
    if (FOptions.Contains(goRowSelect))
        FAnchor.X = FColCount - 1;
    if (!ClampCellInView(C))
        return false;
    RepaintSelectionChange(oldSel);
    return true;
}

// The move as a user makes it: the cell, then the editor, then the click, each only if the grid
// outlived the one before.
bool TspSkinCustomGrid::FocusCellAt(int ACol, int ARow, bool MoveAnchor)
{
    if (!MoveCurrentCell(ACol, ARow, MoveAnchor, true) || !SyncEditor())
        return false;
    // OnClick may free the grid.
    const TLifeWatch watch(this);
    Click();
    return !watch.Gone();
}

void TspSkinCustomGrid::SetCol(int Value)
{
    if (Value != FCurrent.X)
        FocusCellAt(Value, FCurrent.Y, true);
}

void TspSkinCustomGrid::SetRow(int Value)
{
    if (Value != FCurrent.Y)
        FocusCellAt(FCurrent.X, Value, true);
}

// Makes the top-left cell the anchor and the bottom-right one current. CanSelectCell is not asked
// and the view does not follow.
void TspSkinCustomGrid::SetSelection(const TGridRect& Value)
{
    const TGridRect oldSel = Selection();
    FAnchor = TGridCoord{Value.Left, Value.Top};
    FCurrent = TGridCoord{Value.Right, Value.Bottom};
    RepaintSelectionChange(oldSel);
}

bool TspSkinCustomGrid::ClampCellInView(TGridCoord C)
{
    // Without a window there is no view to fit the cell into.
    if (!HandleAllocated())
        return true;
    const TGridLayout L = ComputeLayout();
    if (C.X > L.Horz.LastWholeCell || C.Y > L.Vert.LastWholeCell || C.X < FTopLeft.X || C.Y < FTopLeft.Y) {
        const TGridCoord old = FTopLeft;
        const TGridCoord M = MaxTopLeftFor(C, L);
        // Pending painting is done while the old top-left cell still holds, because the scroll
        // that follows shifts the pixels already on screen. It may run handlers that free the
        // grid.
        if (!UpdateNow())
            return false;
        // A cell before the view becomes its first one; a cell after it is brought in just far
        // enough to be shown whole. With columns 1 and 2 visible, column 4 moves the view to 3, so
        // 3 and 4 show. Each axis is settled separately.
        if (C.X < FTopLeft.X)
            FTopLeft.X = C.X;
        else if (C.X > L.Horz.LastWholeCell)
            FTopLeft.X = M.X;
        if (C.Y < FTopLeft.Y)
            FTopLeft.Y = C.Y;
        else if (C.Y > L.Vert.LastWholeCell)
            FTopLeft.Y = M.Y;
        return AfterTopLeftMoved(old);
    }
    return true;
}

void TspSkinCustomGrid::SetLeftCol(int Value)
{
    if (Value != FTopLeft.X)
        MoveTopLeftTo(Value, FTopLeft.Y);
}

void TspSkinCustomGrid::SetTopRow(int Value)
{
    if (Value != FTopLeft.Y)
        MoveTopLeftTo(FTopLeft.X, Value);
}

bool TspSkinCustomGrid::MoveTopLeftTo(int ALeft, int ATop)
{
    if (ALeft == FTopLeft.X && ATop == FTopLeft.Y)
        return true;
    // For the same reason as in ClampCellInView, outstanding painting comes before the change of
    // position.
    if (HandleAllocated() && !UpdateNow())
        return false;
    const TGridCoord old = FTopLeft;
    FTopLeft = TGridCoord{ALeft, ATop};
    return AfterTopLeftMoved(old);
}

// Follows a view that has already moved: scroll bars first, then the pixels, the editor and the
// strips that a scroll cannot get right. Old is the former top-left cell. False means the grid was
// freed by a handler.
bool TspSkinCustomGrid::AfterTopLeftMoved(TGridCoord Old)
{
    // The owner's handler of the moved view may free the grid.
    const TLifeWatch watch(this);
    UpdateScrollPos(true);
    if (watch.Gone())
        return false;
    bool whole = false;
    if (HandleAllocated()) {
        const TGridLayout L = ComputeLayout();
        // The distance stops counting once it passes the scrollable area:
        // a long jump repaints instead of walking every line in between.
        auto distance = [](const TGridAxisLayout& A, int from, int to, bool& tooFar) -> int {
            // With a fixed edge of 65 and a grid edge of 200 the limit is 135. Going from column 1
            // to 3 at 65 each makes 130 and scrolls; going on to 4 makes 195 and repaints.
            const int limit = A.GridEdge - A.FixedEdge;
            std::int64_t sum = 0;
            for (int i = std::min(from, to); i < std::max(from, to); ++i) {
                sum += static_cast<std::int64_t>(A.ExtentOf(i)) + A.LineWidth;
                if (sum > limit) {
                    tooFar = true;
                    return 0;
                }
            }
            // Moving the view forward shifts the content back, hence the minus sign: columns 1 to
            // 3 give -130.
            return static_cast<int>(to > from ? -sum : sum);
        };
        const int dx = distance(L.Horz, Old.X, FTopLeft.X, whole);
        const int dy = whole ? 0 : distance(L.Vert, Old.Y, FTopLeft.Y, whole);
        if (whole)
            InvalidateWholeGrid();
        else
            ScrollContent(dx, dy);
    }
    AfterTopLeftChanged();
    if (watch.Gone())
        return false;
    if (!HandleAllocated())
        return true;
    // Strips a skin background or the area beyond the grid needs redrawn.
    const bool plainBackground = !SkinLook() || (!FTransparent && !BGPicture);
    // On a plain background a vertical scroll moved the strip beside the
    // grid within itself, one colour, so it stays right. Invalidating it
    // anyway would stretch the update box over the whole client and turn a
    // one-row scroll into a full repaint.
    if (plainBackground && !whole && FTopLeft.X == Old.X)
        return true;
    // The strip beside the grid starts at its right edge, kept within the control's width.
    const int gw = std::min(GridWidth(), Width() - 1);
    if (plainBackground) {
        RECT r{gw, 0, ClientWidth(), ClientHeight()};
        InvalidateRect(Handle(), &r, TRUE_);
    } else {
        // A background picture stays in place while the cells scroll, so the shifted pixels carry
        // the wrong part of it. The whole scrollable area is repainted, and beside the header rows
        // only the strip to the right of the grid.
        const TGridLayout L = ComputeLayout();
        RECT a{L.Horz.FixedEdge, L.Vert.FixedEdge, ClientWidth(), ClientHeight()};
        InvalidateRect(Handle(), &a, TRUE_);
        RECT b{gw, 0, ClientWidth(), L.Vert.FixedEdge};
        InvalidateRect(Handle(), &b, TRUE_);
    }
    return true;
}

// Update paints at once and may run the owner's drawing handlers, so the result tells whether the
// grid outlived it.
bool TspSkinCustomGrid::UpdateNow()
{
    const TLifeWatch watch(this);
    Update();
    return !watch.Gone();
}

void TspSkinCustomGrid::AfterTopLeftChanged()
{
    // The editor is a control of its own and does not move with the cells, so it is put back over
    // the current one.
    if (FEditorMode && FInplaceEdit) {
        TRect r = CellRect(FCurrent.X, FCurrent.Y);
        FInplaceEdit->UpdateLoc(r);
    }
}

// ---- moving and removing lines ------------------------------------------------------------------------

namespace {
// Keeps an index on the same line after a move. Moving 1 to 3 turns 1 into 3, 2 into 1 and 3 into
// 2; moving 3 to 1 turns 3 into 1, 1 into 2 and 2 into 3. Indexes outside the span stay.
void ShiftIndex(int& P, int From, int To)
{
    if (P == From)
        P = To;
    else if (From < To && P > From && P <= To)
        --P;
    else if (From > To && P >= To && P < From)
        ++P;
}
}  // namespace

bool TspSkinCustomGrid::MoveColumnTo(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex)
        return true;
    if (!FColWidths.empty()) {
        MoveExtentEntry(FColWidths, FromIndex + 1, ToIndex + 1);
        MoveExtentEntry(FTabStops, FromIndex + 1, ToIndex + 1);
    }
    // The current cell and the anchor travel with their columns. They are changed directly, so
    // CanSelectCell is not asked.
    ShiftIndex(FCurrent.X, FromIndex, ToIndex);
    ShiftIndex(FAnchor.X, FromIndex, ToIndex);
    // -1 means that the editor has no column, and such a mark must not be shifted.
    if (FInplaceCol != -1)
        ShiftIndex(FInplaceCol, FromIndex, ToIndex);
    // The columns between the two places all shift, so the span is repainted. The last row works
    // out as the one after the last whole row, which takes in a partly visible one.
    InvalidateGridRect(TGridRect{std::min(FromIndex, ToIndex), 0, std::max(FromIndex, ToIndex), VisibleRowCount() + FTopLeft.Y});
    // OnColumnMoved may free the grid.
    const TLifeWatch watch(this);
    AfterColumnMoved(FromIndex, ToIndex);
    // The watch is asked first, and the short circuit keeps the width array from being read in a
    // grid that is gone.
    if (watch.Gone() || (!FColWidths.empty() && !AfterColWidthsChanged()))
        return false;
    return SyncEditor();
}

// The counterpart of MoveColumnTo for rows. Tab stops belong to columns, so only the heights move
// here.
bool TspSkinCustomGrid::MoveRowTo(int FromIndex, int ToIndex)
{
    if (FromIndex == ToIndex)
        return true;
    if (!FRowHeights.empty())
        MoveExtentEntry(FRowHeights, FromIndex + 1, ToIndex + 1);
    ShiftIndex(FCurrent.Y, FromIndex, ToIndex);
    ShiftIndex(FAnchor.Y, FromIndex, ToIndex);
    if (FInplaceRow != -1)
        ShiftIndex(FInplaceRow, FromIndex, ToIndex);
    // OnRowMoved may free the grid.
    const TLifeWatch watch(this);
    AfterRowMoved(FromIndex, ToIndex);
    if (watch.Gone() || (!FRowHeights.empty() && !AfterRowHeightsChanged()))
        return false;
    return SyncEditor();
}

// Moves the column to the end and then cuts the count, since a lower count drops lines from the
// end only. AfterColumnMoved therefore runs for a removal too, unless the column is already last.
// A single remaining column stays, as SetColCount does not go below 1.
void TspSkinCustomGrid::RemoveColumn(int ACol)
{
    if (MoveColumnTo(ACol, FColCount - 1))
        SetColCount(FColCount - 1);
}

void TspSkinCustomGrid::RemoveRow(int ARow)
{
    if (MoveRowTo(ARow, FRowCount - 1))
        SetRowCount(FRowCount - 1);
}

// Inserts lines before Index, or deletes them from Index on for a negative Amount, and keeps the
// current cell on its line where that line remains.
void TspSkinCustomGrid::AdjustLineCount(int Index, int Amount, bool Rows)
{
    if (Amount == 0)
        return;
    const int oldCols = FColCount, oldRows = FRowCount;
    int& count = Rows ? FRowCount : FColCount;
    const int newCount = CheckedAdd(count, Amount);
    // A deletion must end within the grid: with 5 lines, deleting 2 from index 4 leaves 3, which
    // is below 4, and raises the error before anything is changed.
    if (newCount < Index)
        RaiseGridError("Too many rows or columns deleted");
    TGridExtents& ext = Rows ? FRowHeights : FColWidths;
    const int def = Rows ? FDefaultRowHeight : FDefaultColWidth;
    if (!ext.empty())
        ResizeExtents(ext, Index, Amount, def);
    // Tab stops exist for columns only and must keep the same length as the column count.
    if (!Rows && !FTabStops.empty())
        ResizeExtents(FTabStops, Index, Amount, 1);
    count = newCount;
    TGridCoord cur = FCurrent;
    int& c = Rows ? cur.Y : cur.X;
    if (c >= Index) {
        if (Amount < 0 && c < Index - Amount)
            c = Index;
        else
            c += Amount;
    }
    // When the lines deleted were the last ones, Index itself is past the end, so the cell is held
    // to the last line.
    c = std::max(0, std::min(c, count - 1));
    InvalidateWholeGrid();
    AfterSizeChanged(oldCols, oldRows);
    if (!(cur == FCurrent) && !MoveCurrentCell(cur.X, cur.Y, true, true))
        return;
    UpdateScrollRange(true);
}

// ---- stored sizes --------------------------------------------------------------------------------------

void TspSkinCustomGrid::DefineProperties(TFiler* Filer)
{
    TspSkinControl::DefineProperties(Filer);
    // Without this setting the sizes are neither written nor read.
    if (!FSaveCellExtents)
        return;
    auto define = [&](const char* name, bool rows) {
        Filer->DefineProperty(
            name,
            [this, rows, name](TReader* R) {
                R->ReadListBegin();
                int i = 0;
                const int count = rows ? FRowCount : FColCount;
                while (!R->EndOfList()) {
                    // The count must already be loaded when the list is read, as more entries than
                    // lines are an error. A shorter list leaves the remaining lines at the
                    // default.
                    if (i >= count)
                        throw EReadError(std::string("Too many entries in ") + name);
                    const int v = R->ReadInteger();
                    // Read through the setters, so the array is made on the first value and the
                    // scroll range follows.
                    rows ? SetRowHeights(i, v) : SetColWidths(i, v);
                    ++i;
                }
                R->ReadListEnd();
            },
            [this, rows](TWriter* W) {
                W->WriteListBegin();
                const int count = rows ? FRowCount : FColCount;
                // Once an axis has individual sizes, a value is written for each of its lines,
                // defaults included, because the reader goes by position.
                for (int i = 0; i < count; ++i)
                    W->WriteInteger(rows ? RowHeights(i) : ColWidths(i));
                W->WriteListEnd();
            },
            rows ? !FRowHeights.empty() : !FColWidths.empty());
    };
    define("ColWidths", false);
    define("RowHeights", true);
}

void TspSkinCustomGrid::NotifyDesigner() {}

void TspSkinCustomGrid::DeclarePublished(TPublisher<TspSkinCustomGrid>& P)
{
    using C = TspSkinCustomGrid;
    // A grid starts focusable, with a colour of its own, on its piece.
    P.Property("SkinDataName", &C::SkinDataName, &C::SetSkinDataName, std::string("grid"));
    P.Property("ParentColor", &C::ParentColor, &C::SetParentColor, false);
    P.Property("TabStop", &C::TabStop, &C::SetTabStop, true);
    // Counts before fixed counts, sizes after counts: each is read in order.
    P.Property("ColCount", &C::ColCount, &C::SetColCount, 5);
    P.Property("RowCount", &C::RowCount, &C::SetRowCount, 5);
    // SetFixedCols checks against the column count in force: 6 fixed columns read before a count
    // of 10 would be refused against the initial 5.
    P.Property("FixedCols", &C::FixedCols, &C::SetFixedCols, 1);
    P.Property("FixedRows", &C::FixedRows, &C::SetFixedRows, 1);
    // Setting a default size clears the individual ones, so it has to come before the stored
    // ColWidths and RowHeights lists.
    P.Property("DefaultColWidth", &C::DefaultColWidth, &C::SetDefaultColWidth, 64);
    P.Property("DefaultRowHeight", &C::DefaultRowHeight, &C::SetDefaultRowHeight, 24);
    P.Property("DefaultDrawing", &C::DefaultDrawing, &C::SetDefaultDrawing, true);
    P.Property("FixedColor", &C::FixedColor, &C::SetFixedColor, clBtnFace).WithIdents(&ColorIdents());
    P.Property("GridLineWidth", &C::GridLineWidth, &C::SetGridLineWidth, 1);
    P.Property("Options", &C::Options, &C::SetOptions, kDefaultGridOptions);
    P.Property("BorderStyle", &C::BorderStyle, &C::SetBorderStyle, bsSingle);
    P.Property("FixedColSizing", &C::FixedColSizing, &C::SetFixedColSizing, false);
    P.Property("ColSizingWithLine", &C::ColSizingWithLine, &C::SetColSizingWithLine, false);
    P.Property("BiDiMode", &C::BiDiMode, &C::SetBiDiMode, 0);
    P.Property("Transparent", &C::Transparent, &C::SetTransparent, false);
    P.Property("Wallpaper", &C::Wallpaper);
    P.Property("WallpaperStretch", &C::WallpaperStretch, &C::SetWallpaperStretch, false);
    P.Property("UseSkinFont", &C::UseSkinFont, &C::SetUseSkinFont, true);
    P.Property("UseSkinCellHeight", &C::UseSkinCellHeight, &C::SetUseSkinCellHeight, true);
    P.Property("HScrollBar", &C::HScrollBar, &C::SetHScrollBar);
    P.Property("VScrollBar", &C::VScrollBar, &C::SetVScrollBar);
    P.Property("GridLineColor", &C::GridLineColor, &C::SetGridLineColor, static_cast<TColor>(0xFF000008))
        .WithIdents(&ColorIdents());
    P.Property("OnShowEditor", &C::OnShowEditor);
    P.Property("OnHideEditor", &C::OnHideEditor);
}
