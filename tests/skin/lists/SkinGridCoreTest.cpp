// The grid's model: defaults, extent arrays, counts and fixed counts, the
// point-to-cell and cell-to-pixel geometry, moving lines, and the sizes
// stored in descriptions.
#include "platform/classes/FormReader.h"
#include "platform/classes/FormWriter.h"
#include "platform/user/ScrollInfo.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

using gridtest::TGridTest;

// Checks the string grid's numbers: counts, fixed lines, line sizes, selection, scrolling and the
// way between pixels and cells. Tests of stored values use a bare grid without a parent, while
// those that depend on a view, on events or on messages place one on the fixture's form. Most
// expected pixels follow from the defaults, cells of 64 by 24 with a line one pixel wide after
// each, so column n starts at n * 65 and row n at n * 25. The functions behind the size arrays are
// also tested alone, and a derived grid that throws on demand shows how a failed change is undone.
class GridCore : public TGridTest {};

TEST_F(GridCore, FreshGridDefaults)
{
    TspSkinStringGrid g(nullptr);
    EXPECT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.LeftCol(), 1);
    EXPECT_EQ(g.TopRow(), 1);
    EXPECT_EQ(g.Selection(), (TGridRect{1, 1, 1, 1}));
    EXPECT_EQ(g.ColWidths(3), 64);
    EXPECT_EQ(g.RowHeights(4), 24);
    // 320 is 5 * 64 and 120 is 5 * 24; the grid lines are not counted in, so five columns with
    // their lines (325) are slightly wider than the fresh grid.
    EXPECT_EQ(g.Width(), 320);
    EXPECT_EQ(g.Height(), 120);
    EXPECT_EQ(g.Options(), kDefaultGridOptions);
    EXPECT_EQ(g.SkinDataName(), "grid");
    EXPECT_TRUE(g.TabStop());
    EXPECT_EQ(g.BorderStyle(), bsSingle);
}

TEST_F(GridCore, ExtentArraysAreMadeOnFirstWrite)
{
    TspSkinStringGrid g(nullptr);
    g.SetColCount(7);
    // Writing one width must leave the six other columns answering the default of 64.
    g.SetColWidths(2, 100);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g.ColWidths(i), i == 2 ? 100 : 64) << i;
    // A new default replaces individual widths too: column 2 loses its 100.
    g.SetDefaultColWidth(80);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g.ColWidths(i), 80) << i;
    // Seven columns have indexes 0 to 6, so 7 is the first one refused.
    EXPECT_THROW(g.SetColWidths(7, 10), EInvalidGridOperation);
    EXPECT_THROW(g.SetRowHeights(-1, 10), EInvalidGridOperation);
}

TEST_F(GridCore, CountsAndFixedCounts)
{
    TspSkinStringGrid g(nullptr);
    // A count of 0 is raised to 1. Fixed rows must stay fewer than rows, so the single row left
    // cannot be fixed, and the current row moves from 1 to 0.
    g.SetRowCount(0);
    EXPECT_EQ(g.RowCount(), 1);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.Row(), 0);
    g.SetRowCount(5);
    // The count of 0 took the fixed row away; it is set again so that the refused call below has a
    // value to preserve.
    g.SetFixedRows(1);
    try {
        // Five fixed rows of five would leave no row to select, so the limit is strictly less than
        // the count.
        g.SetFixedRows(5);
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(std::string(e.Message()), "Fixed row count must be less than row count");
    }
    EXPECT_EQ(g.FixedRows(), 1);
    try {
        g.SetFixedCols(5);
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(std::string(e.Message()), "Fixed column count must be less than column count");
    }
    EXPECT_THROW(g.SetFixedCols(-1), EInvalidGridOperation);
    g.SetColCount(-3);
    EXPECT_EQ(g.ColCount(), 1);
    EXPECT_EQ(g.FixedCols(), 0);
}

TEST_F(GridCore, LoweringRowCountMovesTheCurrentRowAndAsksSelection)
{
    auto* g = MakeGrid();
    gridtest::TEventLog log;
    g->OnSelectCell = MakeEvent(&log, &gridtest::TEventLog::SelectCell);
    g->SetRow(4);
    // SetRow asks OnSelectCell as well; clearing the log leaves just what the count change causes.
    log.Lines.clear();
    g->SetRowCount(3);
    // With three rows left the last index is 2, so the current row 4 is clipped to it and the
    // handler is asked about column 1, row 2.
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"SelectCell 1 2"}));
}

// A grid that selects whole rows, after a change of its row or column count:
// the current row (clipped to the new last row) is asked for again and
// brought into view, and a range of rows shrinks to it.
TEST_F(GridCore, CountChangesOnARowSelectGridShowAndAskForTheCurrentRow)
{
    struct TCase {
        const char* name;
        bool range;   // goRangeSelect besides goRowSelect
        bool refuse;  // OnSelectCell refuses every cell
        int anchorRow, row, top;  // top 0: as selecting the row left it
        int newRows, newCols;     // 0: unchanged
        // The view scrolls no further than needed. Row 9 below a view of 4 rows gives top 9 - 4 +
        // 1 = 6; row 3 above top row 10 gives top 3. A refused cell is asked for but not scrolled
        // to, so its top stays 10.
        int wantRow, wantTop, wantAsks;
        int wantAnchorRow;  // the selection's other end
    };
    // 20 rows of which rows 1..4 show (one fixed row); 5 columns, one fixed.
    const TCase cases[] = {
        {"rows grow, the row in view", false, false, 3, 3, 0, 30, 0, 3, 1, 1, 3},
        {"rows grow, the row scrolled away", false, false, 3, 3, 10, 30, 0, 3, 3, 1, 3},
        {"rows shrink, the row kept, scrolled away", false, false, 2, 2, 10, 15, 0, 2, 2, 1, 2},
        {"rows shrink below the row", false, false, 15, 15, 0, 10, 0, 9, 6, 2, 9},
        {"columns grow, the row scrolled away", false, false, 3, 3, 10, 0, 8, 3, 3, 1, 3},
        {"a refused row stays where it is", false, true, 3, 3, 10, 30, 0, 3, 10, 1, 3},
        {"a range of rows shrinks to the current one", true, false, 2, 4, 0, 30, 0, 4, 1, 0, 4},
        {"a range scrolled away shrinks and shows", true, false, 2, 4, 12, 30, 0, 4, 4, 0, 4},
        {"a range upward, rows cut below its anchor", true, false, 15, 5, 5, 10, 0, 5, 5, 0, 5},
        {"a range, rows cut below both ends", true, false, 12, 15, 0, 10, 0, 9, 6, 1, 9},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* g = MakeGrid();
        TGridOptions o = g->Options();
        o.Include(goRowSelect);
        // The range cases do not add goRangeSelect themselves; they count on the grid's initial
        // options having it.
        if (!c.range)
            o.Exclude(goRangeSelect);
        g->SetOptions(o);
        g->SetRowCount(20);
        g->SetRow(c.row);
        // The right and bottom members name the current cell, left and top the other end. For rows
        // 2 and 4 this passes {4, 2, 1, 4}: anchor at column 4, row 2, current cell at column 1,
        // row 4.
        if (c.anchorRow != c.row)
            g->SetSelection(TGridRect{g->ColCount() - 1, c.anchorRow, 1, c.row});
        // Has to follow the selection, because selecting a row brings it into view and would undo
        // the scrolling.
        if (c.top)
            g->SetTopRow(c.top);
        // The expected top rows are worked out for a view of exactly four scrolling rows.
        ASSERT_EQ(g->VisibleRowCount(), 4);
        gridtest::TEventLog log;
        log.Refuse = c.refuse;
        // Attached after the preparation, so that the calls above are neither counted nor refused.
        g->OnSelectCell = MakeEvent(&log, &gridtest::TEventLog::SelectCell);
        if (c.newRows)
            g->SetRowCount(c.newRows);
        if (c.newCols)
            g->SetColCount(c.newCols);
        Application->ProcessMessages();
        EXPECT_EQ(g->Row(), c.wantRow);
        EXPECT_EQ(g->Col(), 1);
        EXPECT_EQ(g->TopRow(), c.wantTop);
        // A selected row spans the scrolling columns, 1 to the last. The anchor may lie below the
        // current row, hence min and max for top and bottom.
        EXPECT_EQ(g->Selection(), (TGridRect{1, std::min(c.wantRow, c.wantAnchorRow), g->ColCount() - 1,
                                             std::max(c.wantRow, c.wantAnchorRow)}));
        EXPECT_EQ(static_cast<int>(log.Lines.size()), c.wantAsks);
        // Where two questions are expected, both must already name the clipped row: after the cut
        // from 20 to 10 rows that is row 9, not 15.
        for (const std::string& line : log.Lines)
            EXPECT_EQ(line, "SelectCell 1 " + std::to_string(c.wantRow));
        g->OnSelectCell = {};
        g->Free();
    }
}

TEST_F(GridCore, MouseCoordAndCellRect)
{
    auto* g = MakeGrid(330, 130);
    // Five columns with lines end at 5 * 65 = 325 and five rows at 5 * 25 = 125. So 324 is still
    // column 4, while 326 is outside. A miss in one direction makes both coordinates -1, as with
    // (326, 10), whose Y alone would be row 0.
    struct TCase {
        int x, y, col, row;
    } cases[] = {
        {0, 0, 0, 0},      {63, 23, 0, 0},    {64, 24, 0, 0},  // the line belongs to the cell before it
        {65, 25, 1, 1},    {324, 124, 4, 4},  {326, 10, -1, -1}, {10, 127, -1, -1},
        {-5, 10, 0, 0},  // a negative X with a fixed column: column 0
    };
    for (const TCase& c : cases) {
        const TGridCoord m = g->MouseCoord(c.x, c.y);
        EXPECT_EQ(m.X, c.col) << c.x << "," << c.y;
        EXPECT_EQ(m.Y, c.row) << c.x << "," << c.y;
    }
    g->SetFixedCols(0);
    EXPECT_EQ(g->MouseCoord(-5, 10).X, -1);
    g->SetFixedCols(1);
    // The rectangle leaves out the grid line: 65 + 64 = 129 and 25 + 24 = 49.
    EXPECT_EQ(g->CellRect(1, 1), TRect(65, 25, 129, 49));
    g->SetRowCount(20);
    g->SetTopRow(5);
    EXPECT_EQ(g->CellRect(1, 2), TRect(0, 0, 0, 0));     // scrolled away
    EXPECT_EQ(g->CellRect(0, 0), TRect(0, 0, 64, 24));   // fixed: where it always is
    EXPECT_EQ(g->CellRect(1, 5), TRect(65, 25, 129, 49));
    // With row 5 on top, row 9 starts at 25 + 4 * 25 = 125 and would end at 149; the grid's height
    // of 130 cuts it off. Row 10 would start at 150, so it gets an empty rectangle.
    EXPECT_EQ(g->CellRect(1, 9), TRect(65, 125, 129, 130));  // partly shown: clipped
    EXPECT_EQ(g->CellRect(1, 10), TRect(0, 0, 0, 0));    // beyond the last partly shown row
    g->SetTopRow(50);  // beyond the last possible top row: accepted as given
    EXPECT_EQ(g->TopRow(), 50);
}

// Inserting and deleting keeps every line's own size with it.
TEST(GridExtents, InsertAndDeleteShiftTheStoredSizes)
{
    // A positive amount inserts that many entries of size 9 before the index, a negative one
    // deletes from the index on: {1, -2} takes out 20 and 30. Index 4, the array's length, is
    // allowed for inserting and appends.
    struct TCase {
        int index, amount;
        TGridExtents want;
    } cases[] = {
        {0, 2, {9, 9, 10, 20, 30, 40}},
        {2, 1, {10, 20, 9, 30, 40}},
        {4, 1, {10, 20, 30, 40, 9}},
        {0, -1, {20, 30, 40}},
        {1, -2, {10, 40}},
        {3, -1, {10, 20, 30}},
        {0, -4, {}},
    };
    for (const TCase& c : cases) {
        TGridExtents a{10, 20, 30, 40};
        ResizeExtents(a, c.index, c.amount, 9);
        EXPECT_EQ(a, c.want) << c.index << " " << c.amount;
    }
    TGridExtents a{10, 20};
    EXPECT_THROW(ResizeExtents(a, 3, 1, 9), EInvalidGridOperation);
    EXPECT_THROW(ResizeExtents(a, 0, -3, 9), EInvalidGridOperation);
    try {
        // Two entries plus the limit less one make one more than the limit, the smallest excess
        // that must be refused.
        ResizeExtents(a, 2, kMaxGridExtents - 1, 9);
        FAIL();
    } catch (const EInvalidGridOperation& e) {
        EXPECT_EQ(std::string(e.Message()), "Grid too large for operation");
    }
    // None of the three refused calls may have touched the array.
    EXPECT_EQ(a.size(), 2u);
    // Positions count from 1 here, unlike in ResizeExtents: the first entry, 10, moves to the
    // second and last place.
    MoveExtentEntry(a, 1, 2);
    EXPECT_EQ(a, (TGridExtents{20, 10}));
}

TEST_F(GridCore, AdjustLineCountKeepsIndividualWidths)
{
    TspSkinStringGrid g(nullptr);
    for (int i = 0; i < 5; ++i)
        g.SetColWidths(i, 10 + i);
    // The false selects columns. The widths 10 11 12 13 14 become 10 11 64 12 13 14; deleting two
    // at index 0 then leaves 64 12 13 14.
    g.AdjustLineCount(2, 1, false);
    EXPECT_EQ(g.ColCount(), 6);
    EXPECT_EQ(g.ColWidths(2), 64);
    EXPECT_EQ(g.ColWidths(3), 12);
    g.AdjustLineCount(0, -2, false);
    EXPECT_EQ(g.ColCount(), 4);
    EXPECT_EQ(g.ColWidths(0), 64);
    EXPECT_EQ(g.ColWidths(1), 12);
}

TEST_F(GridCore, MoveAndRemoveLines)
{
    auto* g = MakeGrid();
    for (int r = 0; r < 5; ++r)
        g->SetCellText(1, r, "r" + std::to_string(r));
    g->SetRowHeights(1, 30);
    // The rows now read r0 r2 r3 r1 r4, and the height of 30 travels with r1. Removing row 2 takes
    // out r3, which brings r1 up to row 2.
    g->MoveRowTo(1, 3);
    EXPECT_EQ(g->CellText(1, 3), "r1");
    EXPECT_EQ(g->CellText(1, 1), "r2");
    EXPECT_EQ(g->RowHeights(3), 30);
    EXPECT_EQ(g->Row(), 3);  // the current row moved with its line
    g->RemoveRow(2);
    EXPECT_EQ(g->RowCount(), 4);
    EXPECT_EQ(g->CellText(1, 2), "r1");
}

TEST_F(GridCore, ColWidthsAreStoredAndReadBack)
{
    auto* g = new TspSkinStringGrid(nullptr);
    ReadComponentText(g, "object Grid1: TspSkinStringGrid\n  ColCount = 7\n"
                         "  ColWidths = (22 137 109 93 64 71 100)\nend\n");
    const int want[] = {22, 137, 109, 93, 64, 71, 100};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(g->ColWidths(i), want[i]);
    const std::string text = WriteComponentText(g);
    EXPECT_NE(text.find("ColWidths = (22 137 109 93 64 71 100)"), std::string::npos) << text;
    // No row height was changed, so none may be written to the description.
    EXPECT_EQ(text.find("RowHeights"), std::string::npos);
    delete g;

    // More entries than columns: a read error that names the property.
    auto* h = new TspSkinStringGrid(nullptr);
    try {
        ReadComponentText(h, "object Grid1: TspSkinStringGrid\n  ColCount = 2\n  ColWidths = (1 2 3)\nend\n");
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_NE(std::string(e.Message()).find("ColWidths"), std::string::npos) << e.Message();
    }
    delete h;
    // Fewer: the rest keeps the default.
    auto* k = new TspSkinStringGrid(nullptr);
    ReadComponentText(k, "object Grid1: TspSkinStringGrid\n  ColWidths = (30 40)\nend\n");
    EXPECT_EQ(k->ColWidths(1), 40);
    EXPECT_EQ(k->ColWidths(2), 64);
    delete k;
}

}  // namespace

namespace {

// A grid whose size change fails, and whose mouse-down step can be called.
class TFailingGrid : public TspSkinStringGrid {
public:
    using TspSkinStringGrid::TspSkinStringGrid;
    using TspSkinStringGrid::MouseDown;
    bool Fail = false;

protected:
    // Stands in for a failure in the step that follows a size change. With Fail off it does
    // nothing, and the inherited step is not called either.
    void AfterSizeChanged(int, int) override
    {
        if (Fail)
            throw EInvalidGridOperation("refused");
    }
};

TEST_F(GridCore, FailedCountChangeRestoresTheOldCounts)
{
    auto* g = Make<TFailingGrid>(Form, 10, 10, 330, 130);
    Application->ProcessMessages();
    // Switched on after the grid is placed on the form, so that creating it succeeds and the count
    // changes below are what fails.
    g->Fail = true;
    EXPECT_THROW(g->SetRowCount(40), EInvalidGridOperation);
    EXPECT_EQ(g->RowCount(), 5);
    EXPECT_THROW(g->SetColCount(2), EInvalidGridOperation);
    EXPECT_EQ(g->ColCount(), 5);
}

// An error from OnMouseDown reaches the caller once the move marker is gone.
TEST_F(GridCore, MouseDownErrorPropagatesAfterTheMarkerIsErased)
{
    auto* g = Make<TFailingGrid>(Form, 10, 10, 330, 130);
    TGridOptions o = g->Options();
    o.Include(goRowMoving);
    g->SetOptions(o);
    Application->ProcessMessages();
    struct TThrower : TObject {
        void Down(TObject*, TMouseButton, TShiftState, int, int) { throw EInvalidOperation("from the handler"); }
    } thrower;
    g->OnMouseDown = MakeEvent(&thrower, &TThrower::Down);
    // X 30 lies in the fixed column and Y 37 in row 1 (25 to 48), where a press with goRowMoving
    // begins a row move. The handler's error must not leave the grid in that state.
    EXPECT_THROW(g->MouseDown(mbLeft, TShiftState{}, 30, 37), EInvalidOperation);
    EXPECT_EQ(g->GridState(), gsNormal);
}

TEST_F(GridCore, ZeroSizeLinesPaintAndScroll)
{
    auto* g = MakeGrid();
    g->SetColCount(2000);
    for (int c = 1; c < 2000; c += 2)
        g->SetColWidths(c, 0);
    g->SetRowCount(50);
    for (int r = 2; r < 50; r += 3)
        g->SetRowHeights(r, 0);
    g->Repaint();
    Application->ProcessMessages();
    // Column 101 is odd and so has width 0, which makes the leftmost scrolling column an invisible
    // one.
    g->SetLeftCol(101);
    g->Repaint();
    Application->ProcessMessages();
    // Scrolling down by keys skips the zero-height rows.
    g->SetFocus();
    for (int i = 0; i < 10; ++i)
        SendMessage(g->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    // Stepping by plain index would go from row 1 to row 11 in ten steps, and 11 is one of the
    // zero-height rows (2, 5, 8, 11).
    EXPECT_GT(g->RowHeights(g->TopRow()), 0);
}

TEST_F(GridCore, SizingASecondFixedColumnStartsAfterTheFirst)
{
    auto* g = MakeGrid();
    g->SetFixedCols(2);
    g->SetFixedColSizing(true);
    TGridOptions o = g->Options();
    o.Include(goColSizing);
    g->SetOptions(o);
    MoveTo(g, 128, 10);  // column 1 ends at 129
    // Moves the test clock on so that the press is not taken for the second half of a double
    // click.
    Clock.Advance(1000);
    HeadlessMouseDown();
    Application->ProcessMessages();
    ASSERT_EQ(g->GridState(), gsColSizing);
    MoveTo(g, 150, 10);
    HeadlessMouseUp();
    Application->ProcessMessages();
    // The press at 128 is one pixel before the column's end at 129, and that distance is kept
    // while dragging. At 150 the end is thus 151, and since column 1 starts at 65 its width
    // becomes 86.
    EXPECT_EQ(g->ColWidths(1), 151 - 65);
    EXPECT_EQ(g->ColWidths(0), 64);
}

TEST_F(GridCore, BarPositionsOutsideTheScaleAreClipped)
{
    auto* g = MakeGrid();
    g->SetRowCount(100);
    // As a WORD, -5 becomes 65531. It must be read back as a signed number, or it would be clipped
    // to the bottom instead of to row 1, the first below the fixed row.
    SendMessage(g->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(-5)), 0);
    EXPECT_EQ(g->TopRow(), 1);
    SendMessage(g->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), 0);
    // The last useful top row is 100 - 4 = 96, which shows rows 96 to 99.
    EXPECT_EQ(g->TopRow(), 96);
}

}  // namespace
