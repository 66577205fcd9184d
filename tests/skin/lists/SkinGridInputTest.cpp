// Keys, mouse, wheel and scroll bars of the grid: the key table with and
// without Ctrl and row select, the event order of clicks, sizing and
// moving lines, drag-selecting on the timer, and the bars' 0..127 scale.
#include "platform/gui/ExtCtrls.h"
#include "platform/user/Input.h"
#include "platform/user/ScrollInfo.h"

#include "GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Drives a grid with simulated input and checks the cell, scroll origin, state or events that
// result. A test builds its grid, places the pointer or focus, sends the input, lets the messages
// run and then reads the grid back. Cells in the default layout are 64 by 24 with a one pixel
// line, so column c starts at x = 65c and row r at y = 25r, which is how the coordinates in the
// tests pick their cells. The second fixture, derived from this one, adds two separate scroll bar
// controls that the grid binds to and sets.
class GridInput : public gridtest::TGridTest {
protected:
    TspSkinStringGrid* KeyGrid(bool rowSelect)
    {
        // At 330 by 130 the fixed column and row leave room for four whole data columns and four
        // whole data rows. With 8 columns and 20 rows the furthest scroll origin is therefore
        // column 4 (8 - 4) and row 16 (20 - 4).
        auto* g = MakeGrid(330, 130);
        g->SetColCount(8);
        g->SetRowCount(20);
        TGridOptions o = g->Options();
        // The Tab cases rest on this option; row select is added on top of it, so both kinds of
        // grid share the rest of their setup.
        o.Include(goTabs);
        if (rowSelect)
            o.Include(goRowSelect);
        g->SetOptions(o);
        Focus(g);
        return g;
    }
    // A press well after the last one: never taken for a double click.
    void Down(TMouseButton b = TMouseButton::Left)
    {
        Clock.Advance(1000);
        // The press lands wherever the pointer already is, so MoveTo has to come first. The button
        // stays down on return: the test reads GridState while it is held and sends the release
        // itself.
        HeadlessMouseDown(b);
        Application->ProcessMessages();
    }
    // A modifier of 0 means the key alone. The modifier is released before returning, or it would
    // still be held for the next key sent, and the messages are run so that the caller can read
    // the result at once.
    void Chord(WORD modifier, WORD vk)
    {
        if (modifier)
            HeadlessKeyDown(modifier);
        HeadlessKeyPress(vk);
        if (modifier)
            HeadlessKeyUp(modifier);
        Application->ProcessMessages();
    }
};

// Each case starts at cell 2,2 with the origin at 1,1. A page is one line less than the four that
// fit: Page Down goes from row 2 to 5 and from top 1 to 4, and Ctrl+Right takes the same step of
// three columns, while Page Up would reach -1 and stops at row 1. Ctrl+Up and Ctrl+Down move the
// view and leave the current row alone; Ctrl+Page Down goes to the last row in view, 1 + 4 - 1 =
// 4. With row select, Left and Right step rows instead.
TEST_F(GridInput, KeyTable)
{
    struct TCase {
        // The key to send comes first, then the current cell and scroll origin expected after it.
        WORD modifier, key;
        bool rowSelect;
        int col, row, left, top;
    } cases[] = {
        {0, VK_UP, false, 2, 1, 1, 1},
        {0, VK_DOWN, false, 2, 3, 1, 1},
        {0, VK_LEFT, false, 1, 2, 1, 1},
        {0, VK_RIGHT, false, 3, 2, 1, 1},
        {0, VK_PRIOR, false, 2, 1, 1, 1},
        {0, VK_NEXT, false, 2, 5, 1, 4},
        {0, VK_HOME, false, 1, 2, 1, 1},
        {0, VK_END, false, 7, 2, 4, 1},
        {0, VK_TAB, false, 3, 2, 1, 1},
        {VK_SHIFT, VK_TAB, false, 1, 2, 1, 1},
        {VK_CONTROL, VK_UP, false, 2, 2, 1, 1},
        {VK_CONTROL, VK_DOWN, false, 2, 2, 1, 2},
        {VK_CONTROL, VK_LEFT, false, 1, 2, 1, 1},
        {VK_CONTROL, VK_RIGHT, false, 5, 2, 4, 1},
        {VK_CONTROL, VK_PRIOR, false, 2, 1, 1, 1},
        {VK_CONTROL, VK_NEXT, false, 2, 4, 1, 1},
        {VK_CONTROL, VK_HOME, false, 1, 1, 1, 1},
        {VK_CONTROL, VK_END, false, 7, 19, 4, 16},
        {0, VK_UP, true, 1, 1, 1, 1},
        {0, VK_DOWN, true, 1, 3, 1, 1},
        {0, VK_LEFT, true, 1, 1, 1, 1},
        {0, VK_RIGHT, true, 1, 3, 1, 1},
        {0, VK_HOME, true, 1, 1, 1, 1},
        {0, VK_END, true, 1, 19, 1, 16},
        {VK_CONTROL, VK_HOME, true, 1, 1, 1, 1},
        {VK_CONTROL, VK_LEFT, true, 1, 2, 1, 1},
    };
    for (const TCase& c : cases) {
        // A new grid for each case puts the scroll origin back at 1,1; a reused one would keep the
        // origin the previous key left.
        auto* g = KeyGrid(c.rowSelect);
        // Under row select the column is still expected to be 1 afterwards, the first data column,
        // whatever is set here.
        g->SetCol(2);
        g->SetRow(2);
        Chord(c.modifier, c.key);
        EXPECT_EQ(g->Col(), c.col) << c.modifier << " " << c.key << " " << c.rowSelect;
        EXPECT_EQ(g->Row(), c.row) << c.modifier << " " << c.key << " " << c.rowSelect;
        EXPECT_EQ(g->LeftCol(), c.left) << c.modifier << " " << c.key << " " << c.rowSelect;
        EXPECT_EQ(g->TopRow(), c.top) << c.modifier << " " << c.key << " " << c.rowSelect;
        delete g;
    }
}

TEST_F(GridInput, TabWrapsAcrossRowsAndSkipsColumnsThatAreNoStops)
{
    auto* g = KeyGrid(false);
    // Column 3 is passed over: Tab from column 2 lands on 4. At the row's end it goes to column 1
    // of the next row, since column 0 is fixed.
    g->SetTabStops(3, false);
    g->SetCol(7);
    g->SetRow(2);
    Chord(0, VK_TAB);
    EXPECT_EQ(g->Col(), 1);
    EXPECT_EQ(g->Row(), 3);
    g->SetCol(2);
    Chord(0, VK_TAB);
    EXPECT_EQ(g->Col(), 4);
    g->SetCol(1);
    g->SetRow(1);
    Chord(VK_SHIFT, VK_TAB);  // back to the last column of the last row
    EXPECT_EQ(g->Col(), 7);
    EXPECT_EQ(g->Row(), 19);
}

TEST_F(GridInput, KeyClearedInOnKeyDownDoesNothing)
{
    auto* g = KeyGrid(false);
    struct TEat : TObject {
        // The key arrives by reference, and the handler runs before the grid acts on it, so a zero
        // leaves the grid nothing to do and the row stays at 1.
        void KeyDown(TObject*, WORD& k, TShiftState) { k = 0; }
    } eat;
    g->OnKeyDown = MakeEvent(&eat, &TEat::KeyDown);
    Chord(0, VK_DOWN);
    EXPECT_EQ(g->Row(), 1);
}

// Pins the order in which handlers see a click: a left press on a data cell asks OnSelectCell
// before OnMouseDown, and OnClick comes before OnMouseUp. Other buttons, fixed cells and the space
// past the last column give neither a selection nor a click.
TEST_F(GridInput, ClickEventOrder)
{
    auto* g = MakeGrid();
    gridtest::TEventLog log;
    log.Attach(g);
    auto click = [&](int x, int y, TMouseButton b) {
        MoveTo(g, x, y);
        // Cleared after the pointer has moved, so that the move to the cell is not counted among
        // the click's own events.
        log.Lines.clear();
        Down(b);
        HeadlessMouseUp(b);
        Application->ProcessMessages();
        return log.Lines;
    };
    using V = std::vector<std::string>;
    // The point 160,60 is cell 2,2: column 2 starts at 130 and row 2 at 50.
    EXPECT_EQ(click(160, 60, TMouseButton::Left), (V{"SelectCell 2 2", "MouseDown", "MouseMove", "Click", "MouseUp"}));
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(click(100, 85, TMouseButton::Right), (V{"MouseDown", "MouseUp"}));
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(click(30, 60, TMouseButton::Left), (V{"MouseDown", "MouseUp"}));  // fixed cell
    EXPECT_EQ(click(326, 60, TMouseButton::Left), (V{"MouseDown", "MouseUp"}));  // outside every cell
    // A sizing press gives no OnMouseDown.
    TGridOptions o = g->Options();
    o.Include(goColSizing);
    g->SetOptions(o);
    // Column 1 ends at 65 + 64 = 129, so x = 128 in the header is within reach of its border and
    // the press starts sizing.
    const V sizing = click(128, 10, TMouseButton::Left);
    EXPECT_EQ(std::count(sizing.begin(), sizing.end(), "MouseDown"), 0);
    ASSERT_FALSE(sizing.empty());
    EXPECT_EQ(sizing.back(), "MouseUp");
    // An OnSelectCell that refuses keeps the current cell.
    log.Refuse = true;
    // This point lies in cell 3,3, so an accepted selection would have changed both the column and
    // the row.
    click(225, 85, TMouseButton::Left);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->Row(), 2);
}

// Presses directly instead of through Down, whose one second step of the clock would turn the
// second press into a new single click. The log is cleared between the two, so its first entries
// belong to the second press: OnDblClick comes before OnMouseDown.
TEST_F(GridInput, DoubleClickOrder)
{
    auto* g = MakeGrid();
    gridtest::TEventLog log;
    log.Attach(g);
    MoveTo(g, 160, 60);
    HeadlessMouseDown();
    HeadlessMouseUp();
    Application->ProcessMessages();
    log.Lines.clear();
    HeadlessMouseDown();
    Application->ProcessMessages();
    ASSERT_GE(log.Lines.size(), 2u);
    EXPECT_EQ(log.Lines[0], "DblClick");
    EXPECT_EQ(log.Lines[1], "MouseDown");
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_EQ(log.Lines.back(), "MouseUp");
}

// The queue grid's shape: a fixed row, no fixed column, sizable columns.
TEST_F(GridInput, ColumnSizingGrabZone)
{
    auto* g = MakeGrid();
    // Without a fixed column, column 0 is an ordinary data column and its right border can be
    // dragged with goColSizing alone.
    g->SetFixedCols(0);
    TGridOptions o = g->Options();
    o.Include(goColSizing);
    g->SetOptions(o);
    // Column 0 ends at 64: a border is grabbed from 3 before to 4 after.
    for (int dx = -5; dx <= 6; ++dx) {
        MoveTo(g, 64 + dx, 10);
        Down();
        const bool sizing = g->GridState() == gsColSizing;
        EXPECT_EQ(sizing, dx >= -3 && dx <= 4) << dx;
        HeadlessMouseUp();
        Application->ProcessMessages();
        EXPECT_EQ(g->GridState(), gsNormal);
    }
    // Pressing and releasing on the border without a drag leaves the width as it was, even when
    // the press was a few pixels off.
    EXPECT_EQ(g->ColWidths(0), 64);
    // Dragged: the new width; dragged to 1 pixel: refused.
    MoveTo(g, 62, 10);
    Down();
    MoveTo(g, 100, 10);
    HeadlessMouseUp();
    Application->ProcessMessages();
    // The distance between the press and the border is kept during the drag: grabbed at 62, two
    // pixels before 64, and let go at 100, the border ends at 102.
    EXPECT_EQ(g->ColWidths(0), 102);
    MoveTo(g, 102, 10);
    Down();
    MoveTo(g, 1, 10);
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_EQ(g->ColWidths(0), 102);
    // The same press in a data row selects instead.
    MoveTo(g, 102, 60);
    Down();
    EXPECT_EQ(g->GridState(), gsSelecting);
    HeadlessMouseUp();
    Application->ProcessMessages();
    // With this switch a border can be grabbed along its line in the data rows too, so the press
    // that selected a moment ago now starts sizing.
    g->SetColSizingWithLine(true);
    MoveTo(g, 102, 60);
    Down();
    EXPECT_EQ(g->GridState(), gsColSizing);
    HeadlessMouseUp();
    Application->ProcessMessages();
}

// The border of a fixed column ignores goColSizing until SetFixedColSizing is on. Then a press at
// 63, one pixel before the border at 64, dragged to 80 gives a width of 81.
TEST_F(GridInput, FixedColumnSizing)
{
    auto* g = MakeGrid();
    TGridOptions o = g->Options();
    o.Include(goColSizing);
    g->SetOptions(o);
    MoveTo(g, 62, 10);  // inside the fixed area
    Down();
    EXPECT_EQ(g->GridState(), gsNormal);
    HeadlessMouseUp();
    Application->ProcessMessages();
    g->SetFixedColSizing(true);
    MoveTo(g, 63, 10);  // from 3 pixels inside the fixed area
    Down();
    MoveTo(g, 80, 10);
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_EQ(g->ColWidths(0), 81);
}

TEST_F(GridInput, MovingRowsAndColumns)
{
    auto* g = MakeGrid();
    TGridOptions o = g->Options();
    o.Include(goRowMoving);
    o.Include(goColMoving);
    g->SetOptions(o);
    // One text per row lets the test see that the contents moved along with the row, and not just
    // that the event was raised.
    for (int r = 0; r < 5; ++r)
        g->SetCellText(2, r, "r" + std::to_string(r));
    struct TMoves : TObject {
        std::vector<std::pair<int, int>> Rows;
        void Moved(TObject*, int f, int t) { Rows.emplace_back(f, t); }
    } moves;
    g->OnRowMoved = MakeEvent(&moves, &TMoves::Moved);
    MoveTo(g, 30, 37);  // row 1's fixed cell
    Down();
    EXPECT_EQ(g->GridState(), gsRowMoving);
    // Only the row under the pointer counts for the target: y = 87 is in row 3 (75 to 99), though
    // the pointer has left the fixed column where the drag began.
    MoveTo(g, 100, 87);  // over row 3, in the data area
    HeadlessMouseUp();
    Application->ProcessMessages();
    ASSERT_EQ(moves.Rows.size(), 1u);
    EXPECT_EQ(moves.Rows[0], std::make_pair(1, 3));
    EXPECT_EQ(g->CellText(2, 3), "r1");
    // Columns: the header of column 1 dragged over column 3.
    g->SetCellText(1, 0, "c1");
    MoveTo(g, 100, 10);
    Down();
    // The same holds across: x = 230 is in column 3 (195 to 259), and the pointer may be below the
    // header when the button is released.
    MoveTo(g, 230, 60);
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_EQ(g->CellText(3, 0), "c1");
}

TEST_F(GridInput, DragSelectingBelowTheGridMovesOneRowPerTick)
{
    auto* g = MakeGrid(330, 130);
    g->SetRowCount(12);
    MoveTo(g, 100, 37);
    Down();
    MoveTo(g, 100, 170);  // below the grid
    // Read after the pointer has left the grid, because that move can extend the selection by
    // itself; the ticks are counted from here.
    const int start = g->Selection().Bottom;
    for (int tick = 1; tick <= 3; ++tick) {
        // The clock is stepped by hand, and 60 is enough for one timer tick but not two, so the
        // selection grows by exactly one row per pass.
        Clock.Advance(60);
        HeadlessProcessMessages();
        EXPECT_EQ(g->Selection().Bottom, start + tick) << tick;
    }
    // Far more ticks than the 12 rows need, so the selection runs into the end and has to stay
    // there.
    for (int tick = 0; tick < 20; ++tick) {
        Clock.Advance(60);
        HeadlessProcessMessages();
    }
    EXPECT_EQ(g->Selection().Bottom, 11);  // stops at the last row
    HeadlessMouseUp();
    Application->ProcessMessages();
    EXPECT_EQ(g->GridState(), gsNormal);
}

TEST_F(GridInput, WheelMovesTheRowAndIsHandledOnTheLastRow)
{
    auto* g = MakeGrid();
    Focus(g);
    MoveTo(g, 100, 60);
    HeadlessWheel(-120);
    Application->ProcessMessages();
    EXPECT_EQ(g->Row(), 2);
    HeadlessWheel(120);
    Application->ProcessMessages();
    EXPECT_EQ(g->Row(), 1);
    g->SetRow(4);
    // The delta travels in the high word, and the cast keeps the bits of the negative number. Row
    // 4 is the last of five, so nothing can move, yet the result must still be 1: the message
    // counts as handled.
    EXPECT_EQ(SendMessage(g->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0), 1);
    EXPECT_EQ(g->Row(), 4);
}

class GridScroll : public GridInput {
protected:
    TspSkinStringGrid* Grid = nullptr;
    TspSkinScrollBar* VBar = nullptr;
    TspSkinScrollBar* HBar = nullptr;
    // Ten rows of 25 pixels fit the height of 250, which the expected positions rely on. The
    // messages run at the end so that the bars have their range before a test reads them. A second
    // call replaces the three pointers, so the caller frees the old controls first.
    void Build(int rows, int fixedRows)
    {
        Grid = MakeGrid(330, 250);
        Grid->SetFixedCols(0);
        Grid->SetRowCount(rows);
        Grid->SetFixedRows(fixedRows);
        VBar = Make<TspSkinScrollBar>(Form, 345, 10, 16, 250);
        VBar->SetKind(sbVertical);
        HBar = Make<TspSkinScrollBar>(Form, 10, 265, 330, 16);
        Grid->SetVScrollBar(VBar);
        Grid->SetHScrollBar(HBar);
        Application->ProcessMessages();
    }
    // Sends the grid the message a window's own scroll bar would send, with the position in the
    // high word, and so bypasses the bar controls.
    void Thumb(UINT msg, int pos)
    {
        SendMessage(Grid->Handle(), msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), 0);
        Application->ProcessMessages();
    }
};

// With 100 rows and 10 in view the top row runs from 0 to 90, spread over positions 0 to 127.
// Position 64 gives 64 * 90 / 127 = 45.35, so row 45, and back again 45 * 127 / 90 = 63.5, rounded
// to 64. A position past the end, such as 500, is held at the last top row.
TEST_F(GridScroll, BarPositionsMapOntoTopRows)
{
    Build(100, 0);
    EXPECT_TRUE(VBar->Visible());
    EXPECT_EQ(VBar->Max(), 127);
    Thumb(WM_VSCROLL, 127);
    EXPECT_EQ(Grid->TopRow(), 90);  // the last possible top row
    Thumb(WM_VSCROLL, 64);
    EXPECT_EQ(Grid->TopRow(), 45);  // MulDiv(64, 90, 127)
    EXPECT_EQ(VBar->Position(), 64);
    Thumb(WM_VSCROLL, 500);
    EXPECT_EQ(Grid->TopRow(), 90);
    // The bar's buttons: up increases.
    VBar->OnUpButtonClick(VBar);
    Application->ProcessMessages();
    EXPECT_EQ(Grid->TopRow(), 90);
    // The down button lowers the top row, and so does OnPageUp below: the buttons and the page
    // events use up in opposite senses.
    VBar->OnDownButtonClick(VBar);
    Application->ProcessMessages();
    EXPECT_EQ(Grid->TopRow(), 89);
    VBar->OnPageUp(VBar);
    Application->ProcessMessages();
    EXPECT_EQ(Grid->TopRow(), 80);  // back by what one page above 89 shows
}

// Two of the 12 rows are hidden, so one row is worth 127 / 2 = 63.5 positions, cut to 63. A page
// is no smaller than that here.
TEST_F(GridScroll, SmallChangeFollowsTheHiddenRows)
{
    Build(12, 0);
    EXPECT_EQ(VBar->SmallChange(), 63);
    EXPECT_EQ(VBar->LargeChange(), 63);
}

TEST_F(GridScroll, AllRowsFittingHideTheBar)
{
    Build(5, 1);
    EXPECT_FALSE(VBar->Visible());
    EXPECT_EQ(VBar->Max(), 0);
    EXPECT_EQ(VBar->Position(), 0);
    // With a range of 0 the position has no meaning and is ignored; the top row stays at 1, the
    // first below the fixed row.
    Thumb(WM_VSCROLL, 100);
    EXPECT_EQ(Grid->TopRow(), 1);
}

TEST_F(GridScroll, AnAlignedGridFillsTheRoomOfItsHiddenBar)
{
    // The queue's arrangement: the bar docked at the right, the grid filling the rest.
    auto* panel = Make<TPanel>(Form, 10, 10, 360, 250);
    VBar = Make<TspSkinScrollBar>(panel, 0, 0, 16, 250);
    VBar->SetKind(sbVertical);
    VBar->SetAlign(alRight);
    Grid = Make<TspSkinStringGrid>(panel, 0, 0, 100, 100);
    Grid->SetFixedCols(0);
    Grid->SetRowCount(100);
    Grid->SetVScrollBar(VBar);
    Grid->SetAlign(alClient);
    Application->ProcessMessages();
    ASSERT_TRUE(VBar->Visible());
    const int shared = Grid->Width();  // the panel's room less the bar's
    EXPECT_EQ(VBar->Left(), Grid->Left() + shared);
    Grid->SetRowCount(3);  // every row fits now
    Application->ProcessMessages();
    EXPECT_FALSE(VBar->Visible());
    EXPECT_EQ(VBar->Max(), 0);
    // The hidden bar keeps its own width, so the grid's gain can be measured against it.
    EXPECT_EQ(Grid->Width(), shared + VBar->Width());
    Grid->SetRowCount(100);  // and the bar takes its room back
    Application->ProcessMessages();
    EXPECT_TRUE(VBar->Visible());
    EXPECT_EQ(Grid->Width(), shared);
}

// A grid that lets go of its bars (given other ones or none) takes back the
// handlers it gave them, those still its own, and freed it leaves none on
// them: a bar that outlives the grid then steps and moves by itself and
// reaches nothing freed.
TEST_F(GridScroll, BarsLetGoOfKeepNoHandlerOfTheGrid)
{
    // ToOthers binds new bars in place of the old ones, LetGo says whether the bars are exchanged
    // before the grid is freed. With both off the grid is freed while still bound.
    const struct {
        const char* Name;
        bool ToOthers, LetGo;
    } cases[] = {
        {"given no bars", false, true},
        {"given other bars", true, true},
        {"freed with its bars", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Build(100, 0);
        TGridOptions o = Grid->Options();
        o.Include(goThumbTracking);
        Grid->SetOptions(o);
        Grid->SetVScrollBar(nullptr);
        Grid->SetVScrollBar(VBar);  // bound again, now following the thumb
        ASSERT_TRUE(static_cast<bool>(VBar->OnChange));
        ASSERT_TRUE(static_cast<bool>(HBar->OnUpButtonClick));
        struct TMine {
            void Paged(TObject*) {}
        } creator;
        const TNotifyEvent mine = MakeEvent(&creator, &TMine::Paged);
        // Replaces the handler the grid had set. The grid has to notice that this one is no longer
        // its own and leave it in place, which is checked once the grid is gone.
        HBar->OnPageDown = mine;  // set since: the creator's own
        TspSkinScrollBar* otherV = c.ToOthers ? Make<TspSkinScrollBar>(Form, 365, 10, 16, 250) : nullptr;
        TspSkinScrollBar* otherH = c.ToOthers ? Make<TspSkinScrollBar>(Form, 10, 285, 330, 16) : nullptr;
        if (c.LetGo) {
            Grid->SetVScrollBar(otherV);
            Grid->SetHScrollBar(otherH);
            // OnPageDown is left out of the list because the horizontal bar carries the creator's
            // handler there.
            for (TspSkinScrollBar* b : {VBar, HBar})
                for (const TNotifyEvent* e : {&b->OnChange, &b->OnLastChange, &b->OnUpButtonClick,
                                              &b->OnDownButtonClick, &b->OnPageUp})
                    EXPECT_FALSE(static_cast<bool>(*e));
            if (c.ToOthers) {
                EXPECT_TRUE(static_cast<bool>(otherV->OnChange));
            }
        }
        Grid->Free();
        Grid = nullptr;
        EXPECT_TRUE(HBar->OnPageDown == mine);
        for (TspSkinScrollBar* b : {VBar, HBar, otherV, otherH})
            if (b) {
                EXPECT_FALSE(static_cast<bool>(b->OnChange) || static_cast<bool>(b->OnUpButtonClick));
            }
        // Setting a position would raise a change event, so a handler left behind would now run on
        // the freed grid.
        VBar->SetRange(0, 127, 1, 10);
        VBar->SetPosition(40);  // moved by itself: nothing freed is called
        EXPECT_EQ(VBar->Position(), 40);
        // The next pass builds new bars on the same form, and creator ends with this one, so the
        // bars that may still point to it go first.
        for (TspSkinScrollBar* b : {VBar, HBar, otherV, otherH})
            if (b)
                b->Free();
    }
}

// A single column cannot scroll by columns, so the bar counts pixels instead of using the 0 to 127
// scale: 600 of column less 330 of grid leaves 270, and 1000 is held at that.
TEST_F(GridScroll, SingleColumnScrollsByPixels)
{
    Build(5, 1);
    Grid->SetColCount(1);
    Grid->SetColWidths(0, 600);
    Application->ProcessMessages();
    EXPECT_TRUE(HBar->Visible());
    EXPECT_EQ(HBar->Max(), 270);
    Thumb(WM_HSCROLL, 100);
    EXPECT_EQ(HBar->Position(), 100);
    Thumb(WM_HSCROLL, 1000);
    EXPECT_EQ(HBar->Position(), 270);
}

}  // namespace
