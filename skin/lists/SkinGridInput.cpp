// How the grid answers the mouse, the keys and the wheel, sizes and moves
// lines, and scrolls through two external skinned bars. The bars run on a
// fixed 0..127 scale: 0 is the first scrollable cell, 127 the last possible
// top-left cell. Bar events come back as scroll messages to the grid's own
// window, as a native bar's would.
#include "skin/lists/SkinGridCore.h"
#include "platform/classes/LifeWatch.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/user/Focus.h"
#include "platform/user/Input.h"
#include "platform/user/MessageQueue.h"
#include "platform/user/Painting.h"
#include "platform/user/ScrollInfo.h"
#include "skin/controls/SkinScrollBars.h"
#include "skin/lists/SkinEditParts.h"
#include "skin/lists/SkinGridEditor.h"

#include <algorithm>

namespace {
// The id under which StartGridTimer sets the timer and by which WndProc tells it from other
// WM_TIMER messages; those go on to the base class.
constexpr UINT_PTR kGridTimer = 1;
// The pace of TimerTick while a selection or a line move is under way: each tick moves the anchor
// or the drop target by at most one step while the mouse rests outside the cells.
constexpr UINT kGridTimerMs = 60;
// BarPos and the thumb cases of ApplyScrollCommand must share this scale, as one undoes the other.
// With 2 fixed rows and 102 as the last top row, top row 52 gives MulDiv(50, 127, 100) = 64, and 2
// + MulDiv(64, 100, 127) = 52 leads back to it.
constexpr int kBarScale = 127;

// MulDiv's -1 (zero divisor) is no position: keep it inside the bar.
int BarPos(int Value, int Range) { return std::max(0, MulDiv(Value, kBarScale, Range)); }
}  // namespace

// ---- focus ---------------------------------------------------------------------

bool TspSkinCustomGrid::IsFocusedGrid()
{
    if (TCustomForm* form = GetParentForm(this))
        // The form's focus tracking may name the editor itself: it stands
        // for the grid.
        return form->ActiveControl() == this ||
               (FInplaceEdit && form->ActiveControl() == static_cast<TWinControl*>(FInplaceEdit));
    // With no parent form there is no active control to ask, so the window focus decides. Walking
    // up the parents lets a focused child window, such as the editor, count as the grid.
    if (!HandleAllocated())
        return false;
    for (HWND h = GetFocus(); h; h = GetParent(h))
        if (h == Handle())
            return true;
    return false;
}

// ---- scroll bars -----------------------------------------------------------------

void TspSkinCustomGrid::SetHScrollBar(TspSkinScrollBar* Value)
{
    SetBoundScrollBar(this, this, FHScrollBar, Value);
    if (Value) {
        Value->SetEnabled(true);
        // The bar starts hidden; the UpdateScrollRange call below shows it if there is something
        // to scroll. While the grid has no window or isn't showing, that call does nothing, and
        // the bar waits for a later size or paint message.
        Value->SetVisible(false);
        Value->OnLastChange = MakeEvent(this, &TspSkinCustomGrid::HandleHBarChange);
        Value->OnUpButtonClick = MakeEvent(this, &TspSkinCustomGrid::HandleHBarUpButton);
        Value->OnDownButtonClick = MakeEvent(this, &TspSkinCustomGrid::HandleHBarDownButton);
        Value->OnPageUp = MakeEvent(this, &TspSkinCustomGrid::HandleHBarPageUp);
        Value->OnPageDown = MakeEvent(this, &TspSkinCustomGrid::HandleHBarPageDown);
    }
    UpdateScrollRange(true);
}

void TspSkinCustomGrid::SetVScrollBar(TspSkinScrollBar* Value)
{
    SetBoundScrollBar(this, this, FVScrollBar, Value);
    if (Value) {
        Value->SetEnabled(true);
        Value->SetVisible(false);
        // The option is read once, when the bar is bound. It decides which of the bar's two change
        // events drives the rows; the horizontal bar uses OnLastChange whatever the option says.
        if (FOptions.Contains(goThumbTracking))
            Value->OnChange = MakeEvent(this, &TspSkinCustomGrid::HandleVBarChange);
        else
            Value->OnLastChange = MakeEvent(this, &TspSkinCustomGrid::HandleVBarChange);
        Value->OnUpButtonClick = MakeEvent(this, &TspSkinCustomGrid::HandleVBarUpButton);
        Value->OnDownButtonClick = MakeEvent(this, &TspSkinCustomGrid::HandleVBarDownButton);
        Value->OnPageUp = MakeEvent(this, &TspSkinCustomGrid::HandleVBarPageUp);
        Value->OnPageDown = MakeEvent(this, &TspSkinCustomGrid::HandleVBarPageDown);
    }
    UpdateScrollRange(true);
}

void TspSkinCustomGrid::Notification(TComponent* AComponent, TOperation Operation)
{
    TspSkinControl::Notification(AComponent, Operation);
    // Only a removal matters. The component going away may be either bar, so both fields are
    // checked.
    if (Operation != opRemove)
        return;
    ForgetBoundScrollBar(AComponent, this, FHScrollBar);
    ForgetBoundScrollBar(AComponent, this, FVScrollBar);
}

void TspSkinCustomGrid::SetVisible(bool v)
{
    TspSkinControl::SetVisible(v);
    // Both bars follow the grid, even one with nothing to scroll. The next UpdateScrollRange finds
    // such a bar visible with an empty range and hides it again.
    if (FHScrollBar)
        FHScrollBar->SetVisible(v);
    if (FVScrollBar)
        FVScrollBar->SetVisible(v);
}

namespace {
// Sends rather than posts, so the scroll is done on return. Pos must fit a signed 16-bit value,
// since WndProc reads the high word back as a short. A handler run by the message may free the
// grid, so callers touch nothing afterwards.
LRESULT SendScroll(TWinControl* Grid, UINT Msg, WORD Code, int Pos)
{
    return SendMessage(Grid->Handle(), Msg, MAKEWPARAM(Code, static_cast<WORD>(Pos)), 0);
}
}  // namespace

void TspSkinCustomGrid::HandleVBarChange(TObject*) { SendScroll(this, WM_VSCROLL, SB_THUMBPOSITION, FVScrollBar->Position()); }
void TspSkinCustomGrid::HandleHBarChange(TObject*) { SendScroll(this, WM_HSCROLL, SB_THUMBPOSITION, FHScrollBar->Position()); }
// The bar's Up button stands for growing positions, as in HandleHBarUpButton, which adds
// SmallChange; hence the line-down command here. The page events keep their direction.
void TspSkinCustomGrid::HandleVBarUpButton(TObject*) { SendScroll(this, WM_VSCROLL, SB_LINEDOWN, 0); }
void TspSkinCustomGrid::HandleVBarDownButton(TObject*) { SendScroll(this, WM_VSCROLL, SB_LINEUP, 0); }
// Unlike the vertical buttons, this moves the bar first and then sends its position. With 20
// columns, 1 fixed and 9 in view, SmallChange is 127 / 10 = 12, and position 12 maps to 1 +
// MulDiv(12, 10, 127) = column 2, one column on.
void TspSkinCustomGrid::HandleHBarUpButton(TObject*)
{
    FHScrollBar->SetPosition(FHScrollBar->Position() + FHScrollBar->SmallChange());
    SendScroll(this, WM_HSCROLL, SB_THUMBPOSITION, FHScrollBar->Position());
}
void TspSkinCustomGrid::HandleHBarDownButton(TObject*)
{
    FHScrollBar->SetPosition(FHScrollBar->Position() - FHScrollBar->SmallChange());
    SendScroll(this, WM_HSCROLL, SB_THUMBPOSITION, FHScrollBar->Position());
}
void TspSkinCustomGrid::HandleVBarPageUp(TObject*) { SendScroll(this, WM_VSCROLL, SB_PAGEUP, 0); }
void TspSkinCustomGrid::HandleVBarPageDown(TObject*) { SendScroll(this, WM_VSCROLL, SB_PAGEDOWN, 0); }
void TspSkinCustomGrid::HandleHBarPageUp(TObject*) { SendScroll(this, WM_HSCROLL, SB_PAGEUP, 0); }
void TspSkinCustomGrid::HandleHBarPageDown(TObject*) { SendScroll(this, WM_HSCROLL, SB_PAGEDOWN, 0); }

// Serves both the scroll messages and the scrolling during a line move. It works out a new
// top-left cell from the command, clamps it and hands it to MoveTopLeftTo. A false result tells
// the caller to stop without touching the grid.
bool TspSkinCustomGrid::ApplyScrollCommand(int Bar, int Code, int Pos, bool UseRightToLeft)
{
    (void)UseRightToLeft;  // left to right only
    if (Visible() && CanFocus() && TabStop() && !ComponentState().Contains(csDesigning) && !Focused()) {
        // OnEnter may free the grid.
        const TLifeWatch watch(this);
        SetFocus();
        if (watch.Gone())
            return false;
    }
    const TGridLayout L = ComputeLayout();
    // A single column has no other column to scroll to, so it is shifted in pixels through
    // FColOffset, and Pos is then a pixel offset instead of a 0..127 position.
    if (Bar == SB_HORZ && FColCount == 1) {
        ScrollByPixels(Code, Pos);
        return true;
    }
    const TGridCoord maxTL = MaxTopLeftFor(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    TGridCoord nw = FTopLeft;
    const bool horz = Bar == SB_HORZ;
    const TGridAxisLayout& A = horz ? L.Horz : L.Vert;
    const int mn = horz ? FFixedCols : FFixedRows;
    const int mx = horz ? maxTL.X : maxTL.Y;
    // A reference into nw, so the code below serves both axes and the other coordinate keeps its
    // value.
    int& v = horz ? nw.X : nw.Y;
    auto step = [&](int V) -> int {
        switch (Code) {
        case SB_LINEUP: return V - 1;
        case SB_LINEDOWN: return V + 1;
        // MaxTopLeftFor gives the top-left that still shows the present first cell at the far end,
        // and the distance to it is one page. If row 30 is first and ten rows fit, back.Y is 21
        // and the view moves 9 rows up. At least 1 keeps the view moving when one line fills it.
        case SB_PAGEUP: {
            TGridCoord c = FTopLeft;
            const TGridCoord back = MaxTopLeftFor(c, L);
            return V - std::max(1, A.FirstScrollCell - (horz ? back.X : back.Y));
        }
        // The last whole cell becomes the first one: with rows 20 to 29 in view the step is 9, so
        // row 29 leads the next page.
        case SB_PAGEDOWN: return V + std::max(1, A.LastWholeCell - A.FirstScrollCell);
        // The inverse of BarPos. With mn = 1 and mx = 101, Pos 64 gives MulDiv(64, 100, 127) = 50
        // and so cell 51. If the range is empty, mx equals mn and the result is mn.
        case SB_THUMBPOSITION: return mn + std::max(0, MulDiv(Pos, mx - mn, kBarScale));
        case SB_THUMBTRACK:
            return FOptions.Contains(goThumbTracking) ? mn + std::max(0, MulDiv(Pos, mx - mn, kBarScale)) : V;
        case SB_TOP: return mn;
        case SB_BOTTOM: return mx;
        default: return V;
        }
    };
    // Zero-size lines are skipped.
    for (;;) {
        // Relative commands repeat until they reach a line with a size: from row 5, a line down
        // over a zero-height row 6 ends at row 7. The limits are tested before ExtentOf, so a
        // value outside them isn't looked up, and an unchanged value ends the loop for commands
        // that do nothing.
        const int before = v;
        v = step(v);
        if (v <= A.FixedCount || v >= mx || A.ExtentOf(v) > 0 || v == before)
            break;
        if (Code != SB_LINEUP && Code != SB_LINEDOWN && Code != SB_PAGEUP && Code != SB_PAGEDOWN)
            break;
    }
    // std::clamp needs its lower bound not to exceed the upper one, which the inner max ensures
    // when all cells fit and maxTL lies at or before the fixed lines.
    nw.X = std::clamp(nw.X, FFixedCols, std::max(FFixedCols, maxTL.X));
    nw.Y = std::clamp(nw.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
    return nw == FTopLeft || MoveTopLeftTo(nw.X, nw.Y);
}

void TspSkinCustomGrid::ScrollByPixels(int Code, int Pos)
{
    const TGridLayout L = ComputeLayout();
    const int w = ColWidths(L.Horz.FirstScrollCell);
    const int space = ClientWidth() - L.Horz.FixedEdge;
    int nw = FColOffset;
    switch (Code) {
    case SB_LINEUP: nw -= Canvas()->TextWidth("0"); break;
    case SB_LINEDOWN: nw += Canvas()->TextWidth("0"); break;
    case SB_PAGEUP: nw -= space; break;
    case SB_PAGEDOWN: nw += space; break;
    // UpdateScrollRange gives the bar a pixel range when there is one column, so its position is
    // the offset itself.
    case SB_THUMBPOSITION: nw = Pos; break;
    case SB_THUMBTRACK:
        if (FOptions.Contains(goThumbTracking))
            nw = Pos;
        break;
    case SB_TOP: nw = 0; break;
    case SB_BOTTOM: nw = w - space; break;
    default: break;
    }
    // The offset never goes past the point where the column's right edge meets the view's: a 500
    // pixel column in 300 pixels of space allows 0 to 200. A column that fits is held at 0.
    nw = std::clamp(nw, 0, std::max(0, w - space));
    if (nw == FColOffset)
        return;
    const int old = FColOffset;
    FColOffset = nw;
    // A larger offset moves the content left, hence old minus new: going from 40 to 60 shifts it
    // by -20.
    ScrollContent(old - nw, 0);
    InvalidateGridRect(TGridRect{0, 0, 0, FFixedRows});
    if (UpdateNow())
        UpdateScrollPos(true);
}

// Writes the view's place into the bars and leaves their ranges alone; UpdateScrollRange sets
// those before it calls this.
void TspSkinCustomGrid::UpdateScrollPos(bool UpdateVertical)
{
    if (!HandleAllocated())
        return;
    const TGridLayout L = ComputeLayout();
    const TGridCoord maxTL = MaxTopLeftFor(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    int hpos;
    if (FColCount == 1) {
        const int w = ColWidths(L.Horz.FirstScrollCell);
        const int space = ClientWidth() - L.Horz.FixedEdge;
        // The space has grown and would leave a gap right of the column. With a width of 500,
        // offset 200 and space 400, the offset drops to 100. ScrollByPixels then calls this method
        // again with the new offset, so the outer call has nothing left to do.
        if (FColOffset > 0 && w - FColOffset < space) {
            ApplyScrollCommand(SB_HORZ, SB_THUMBPOSITION, w - space, true);
            return;
        }
        hpos = FColOffset;
    } else {
        // When the last top-left is also the first scrollable cell the divisor is 0, and BarPos
        // turns MulDiv's -1 into 0.
        hpos = BarPos(FTopLeft.X - FFixedCols, maxTL.X - FFixedCols);
    }
    if (FHScrollBar)
        FHScrollBar->SimplySetPosition(hpos);
    if (FVScrollBar && UpdateVertical)
        FVScrollBar->SimplySetPosition(BarPos(FTopLeft.Y - FFixedRows, maxTL.Y - FFixedRows));
}

// Show: -1 hide, 1 show, 0 no change requested.
bool TspSkinCustomGrid::AxisScrollRange(bool Rows, int W, int H, bool UpdateVertical, TGridCoord OldTopLeft, int& Show)
{
    // The layout is computed for the size passed in, so that the caller decides which measurement
    // both axes work from. Visibility is only requested through Show; the caller applies it after
    // both axes are known.
    const TGridLayout L = ComputeLayoutFor(W, H);
    const TGridCoord maxTL = MaxTopLeftFor(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    TspSkinScrollBar* bar = Rows ? FVScrollBar : FHScrollBar;
    const int fixedCount = Rows ? FFixedRows : FFixedCols;
    const int mx = Rows ? maxTL.Y : maxTL.X;
    const int count = Rows ? FRowCount : FColCount;
    const int visible = Rows ? L.Vert.LastWholeCell - FTopLeft.Y + 1 : L.Horz.LastWholeCell - FTopLeft.X + 1;
    // There is something to scroll only if the last possible top-left lies beyond the first
    // scrollable cell.
    if (fixedCount < mx) {
        if (bar && (!Rows || UpdateVertical)) {
            bar->SetRange(0, kBarScale, bar->Position(), 0);
            // The number of lines out of view sets how far one step goes on the 127 scale. 20
            // columns with 1 fixed and 9 in view leave 10 steps of 12. With more than 127 steps
            // the division gives 0, which is raised to 1 so that a button press still moves the
            // bar.
            int stepCount = count - visible - fixedCount;
            if (stepCount == 0)
                stepCount = 1;
            int small = kBarScale / stepCount;
            if (small == 0)
                small = 1;
            bar->SetSmallChange(small);
            bar->SetLargeChange(small);
            if (!bar->Visible())
                Show = 1;
        }
    } else if (bar) {
        bar->SetRange(0, 0, 0, 0);
        if (bar->Visible())
            Show = -1;
    }
    const int old = Rows ? OldTopLeft.Y : OldTopLeft.X;
    // The view lies past the new end, say at top row 70 when the grid has shrunk so that 30 is the
    // last possible one. FTopLeft is written directly here, without MoveTopLeftTo;
    // UpdateScrollRange compares it with the old value and does the follow-up work once for both
    // axes.
    if (old > mx) {
        if (!UpdateNow())
            return false;
        (Rows ? FTopLeft.Y : FTopLeft.X) = std::max(mx, fixedCount);
    }
    return true;
}

// Works in three stages: ranges for both axes, then positions and the notice that the view moved,
// then showing or hiding the bars. Callers must stop on false, since a handler may have freed the
// grid. It is cheap to call when nothing changed, so painting and sizing both call it.
bool TspSkinCustomGrid::UpdateScrollRange(bool UpdateVertical)
{
    // Showing a bar can resize and repaint the grid, which leads back here through WM_SIZE; the
    // flag stops that recursion. True is returned because the grid is still alive.
    if (!HandleAllocated() || !Showing() || FInCheckScrollBars)
        return true;
    int w = ClientWidth(), h = ClientHeight();
    const TGridCoord oldTL = FTopLeft;
    int showH = 0, showV = 0;
    auto horizontal = [&] {
        if (FColCount == 1) {
            // With one column the bar's range is the hidden width in pixels: a 500 pixel column in
            // a client width of 300 gives 200.
            const int range = std::max(0, ColWidths(0) - w);
            if (FHScrollBar) {
                if (range < 1) {
                    if (FHScrollBar->Visible())
                        showH = -1;
                } else {
                    FHScrollBar->SetRange(0, range, FHScrollBar->Position(), 0);
                    int stepCount = FColCount - VisibleColCount() - FFixedCols;
                    if (stepCount == 0)
                        stepCount = 1;
                    int small = FHScrollBar->Max() / stepCount;
                    FHScrollBar->SetSmallChange(small == 0 ? 1 : small);
                    FHScrollBar->SetLargeChange(FHScrollBar->SmallChange());
                    if (!FHScrollBar->Visible())
                        showH = 1;
                }
            }
            return true;
        }
        return AxisScrollRange(false, w, h, UpdateVertical, oldTL, showH);
    };
    if (!horizontal())
        return false;
    // The horizontal pass may have painted through UpdateNow and run handlers, so the height is
    // read afresh. For the same reason the width is compared afterwards, and the horizontal pass
    // is repeated if it changed.
    h = ClientHeight();
    if (!AxisScrollRange(true, w, h, UpdateVertical, oldTL, showV))
        return false;
    if (ClientWidth() != w) {
        w = ClientWidth();
        if (!horizontal())
            return false;
    }
    {
        // The view moved into the new range raises OnTopLeftChanged, which may free the grid.
        const TLifeWatch watch(this);
        // The positions are set only after both ranges, since they depend on the final FTopLeft.
        // The test below asks the watch first, because every later term reads the grid's fields.
        UpdateScrollPos(true);
        if (watch.Gone() || (!(FTopLeft == oldTL) && !AfterTopLeftMoved(oldTL)))
            return false;
    }
    const bool changed = showH != 0 || showV != 0;
    // Held during everything that moves or shows windows. The catch block clears it too: left set,
    // it would make each later range update return at once.
    FInCheckScrollBars = true;
    try {
        // A bar aligned beside the grid comes back next to the grid: the place
        // it had when hidden may be stale (a maximized window's, or the grid's
        // old size while its parent is realigned), and aligning by it would
        // put the bar beyond the grid's other neighbours on that side.
        if (FVScrollBar && showV > 0 && FVScrollBar->Align() == alRight && FVScrollBar->Parent() == Parent())
            FVScrollBar->SetLeft(Left());
        if (FHScrollBar && showH > 0 && FHScrollBar->Align() == alBottom && FHScrollBar->Parent() == Parent())
            FHScrollBar->SetTop(Top());
        if (FVScrollBar && showV != 0)
            FVScrollBar->SetVisible(showV > 0);
        if (FHScrollBar && showH != 0)
            FHScrollBar->SetVisible(showH > 0);
        // A bar laid over the grid's own edge (a sibling, not aligned beside
        // it) is kept in front of the grid, whichever window was made first:
        // else the grid hides it and takes its clicks.
        const TRect own = BoundsRect();
        for (TspSkinScrollBar* bar : {showV > 0 ? FVScrollBar : nullptr, showH > 0 ? FHScrollBar : nullptr}) {
            if (!bar || bar->Parent() != Parent())
                continue;
            // The comparisons are strict, so bars that merely touch the grid are left alone: a bar
            // starting at x = 200 doesn't overlap a grid whose right edge is 200.
            const TRect b = bar->BoundsRect();
            if (b.left < own.right && own.left < b.right && b.top < own.bottom && own.top < b.bottom)
                bar->BringToFront();
        }
        if (FHScrollBar && FVScrollBar && FHScrollBar->Both() != FVScrollBar->Visible())
            FHScrollBar->SetBoth(FVScrollBar->Visible());
        // An aligned grid gets its size from the parent, which must lay out its children again
        // once a bar has appeared or gone. The grid's own WM_SIZE from this finds the guard flag
        // set and doesn't recurse.
        if (Align() != alNone && changed && Parent()) {
            Parent()->Realign();
            Invalidate();
        }
    } catch (...) {
        FInCheckScrollBars = false;
        throw;
    }
    FInCheckScrollBars = false;
    return true;
}

// ---- mouse ---------------------------------------------------------------------------

void TspSkinCustomGrid::StartGridTimer()
{
    if (HandleAllocated()) {
        SetTimer(Handle(), kGridTimer, kGridTimerMs, nullptr);
        FTimerRunning = true;
    }
}

void TspSkinCustomGrid::StopGridTimer()
{
    // Without a window there is nothing to kill, as Windows drops a window's timers along with it;
    // the flag is cleared either way.
    if (FTimerRunning && HandleAllocated())
        KillTimer(Handle(), kGridTimer);
    FTimerRunning = false;
}

void TspSkinCustomGrid::GetSizingState(int X, int Y, TGridState& State, int& Index, int& SizingPos, int& SizingOfs,
                                       const TGridLayout& Layout)
{
    // State and Index are set on every path, but SizingPos and SizingOfs only when an edge is hit.
    // Callers must look at State before they use those two.
    State = gsNormal;
    Index = -1;
    TGridOptions opts = FOptions;
    if (ComponentState().Contains(csDesigning))
        opts = opts + DesignOptionsBoost;
    if (!opts.Contains(goRowSizing) && !opts.Contains(goColSizing))
        return;
    const TGridAxisLayout& H = Layout.Horz;
    const TGridAxisLayout& V = Layout.Vert;
    // With FFixedColSizing the last three pixels before the fixed edge also belong to column
    // sizing. For a fixed edge at 100, X = 98 tests the columns, while X = 97 is left to the rows.
    // The limit for rows uses the same switch, so a point is tested on one axis at most.
    const bool nearFixed = FFixedColSizing && X > H.FixedEdge - 3;
    const bool beyond = nearFixed ? X > 0 : X > H.FixedEdge;
    const bool atOrBeyond = nearFixed ? X >= 0 : X >= H.FixedEdge;
    auto axisTest = [&](const TGridAxisLayout& A, int Pos, TGridState S) {
        int i, line;
        // Inside the fixed area the walk starts at cell 0; otherwise it starts at the first
        // scrolled cell, whose near side is the fixed edge. Cells scrolled out of view in between
        // are thus skipped.
        if (FFixedColSizing && Pos < A.FixedEdge) {
            i = 0;
            line = 0;
        } else {
            i = A.FirstScrollCell;
            line = A.FixedEdge;
        }
        int range = A.LineWidth, back = 0;
        // A thin line would be hard to hit, so the grab zone is widened around it. For a line
        // width of 1, back is 3 and range 7: an edge at 120 answers from 117 to 124.
        if (A.LineWidth < 7) {
            back = (7 - A.LineWidth) / 2;
            range = 7;
        }
        for (; i < A.CellCount; ++i) {
            line += A.ExtentOf(i);
            if (line > A.GridEdge)
                break;
            if (line - back <= Pos && Pos <= line - back + range) {
                State = S;
                SizingPos = line;
                // The distance between the press and the true edge. MouseMove adds it back, so the
                // edge doesn't jump to the mouse: a press at 118 on an edge at 120 keeps 2.
                SizingOfs = line - Pos;
                Index = i;
                return;
            }
            line += A.LineWidth;
        }
        // Cells reach the client edge, so the far side of the cell after the last whole one may be
        // out of view. The last few pixels of the client area stand for it, which lets that cell
        // be sized.
        if (A.GridEdge == A.ClientExtent && A.ClientExtent - back <= Pos && Pos <= A.ClientExtent) {
            State = S;
            SizingPos = A.ClientExtent;
            SizingOfs = A.ClientExtent - Pos;
            Index = A.LastWholeCell + 1;
        }
    };
    if (beyond && opts.Contains(goColSizing)) {
        // Columns are sized from the fixed rows only, unless FColSizingWithLine extends their
        // edges down the whole grid.
        if (Y < V.FixedEdge || FColSizingWithLine)
            axisTest(H, X, gsColSizing);
    } else if (Y > V.FixedEdge && opts.Contains(goRowSizing) && !atOrBeyond) {
        axisTest(V, Y, gsRowSizing);
    }
}

bool TspSkinCustomGrid::IsOverSizingEdge(int X, int Y)
{
    // Any running mode counts, selecting and line moving included. Otherwise the point is tested
    // as MouseDown would test it.
    if (FGridState != gsNormal)
        return true;
    TGridState s;
    int i, p, o;
    GetSizingState(X, Y, s, i, p, o, ComputeLayout());
    return s != gsNormal;
}

namespace {
// A canvas on the grid's window outside painting, for the XOR marks.
class TWindowCanvas {
public:
    explicit TWindowCanvas(HWND Wnd) : FWnd(Wnd), FDC(GetDC(Wnd)) { FCanvas.SetHandle(FDC); }
    ~TWindowCanvas()
    {
        // The canvas is destroyed after this body has run, so it must let go of the device context
        // before that is released.
        FCanvas.SetHandle(nullptr);
        ReleaseDC(FWnd, FDC);
    }
    TCanvas* operator->() { return &FCanvas; }

private:
    HWND FWnd;
    HDC FDC;
    TCanvas FCanvas;
};
}  // namespace

// Drawing in XOR twice at the same place restores the pixels, so each call either shows or erases
// the line. FSizingPos and FGridState must be the same for both calls of a pair; callers change
// them only in between pairs.
void TspSkinCustomGrid::XorSizingLine(const TGridLayout& L)
{
    if (!HandleAllocated())
        return;
    TWindowCanvas C(Handle());
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(clWhite);
    if (FGridState == gsRowSizing) {
        C->MoveTo(0, FSizingPos);
        C->LineTo(L.Horz.GridEdge, FSizingPos);
    } else {
        C->MoveTo(FSizingPos, 0);
        C->LineTo(FSizingPos, L.Vert.GridEdge);
    }
}

// Toggles the marker and records in FMarkerShown whether it is on screen. Its place comes from
// FMovePos and the current cell rectangles, so it must be erased before the target changes or the
// view scrolls.
void TspSkinCustomGrid::XorMoveMarker()
{
    if (!HandleAllocated())
        return;
    TWindowCanvas C(Handle());
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetMode(pmXor);
    C->Pen()->SetWidth(5);
    C->Pen()->SetColor(clWhite);
    if (FGridState == gsRowMoving) {
        const TRect r = CellRect(0, FMovePos);
        // The marker shows where the line will land: row 3 dragged to 6 goes below row 6, but
        // dragged to 1 it goes above row 1.
        const int y = FMoveIndex < FMovePos ? r.bottom : r.top;
        C->MoveTo(0, y);
        C->LineTo(ClientWidth(), y);
    } else {
        const TRect r = CellRect(FMovePos, 0);
        const int x = FMoveIndex < FMovePos ? r.right : r.left;
        C->MoveTo(x, 0);
        C->LineTo(x, ClientHeight());
    }
    FMarkerShown = !FMarkerShown;
}

void TspSkinCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // OnEnter as the press takes the focus, the cell's choice (OnSelectCell,
    // OnClick) and OnMouseDown may free the grid.
    const TLifeWatch watch(this);
    if (!HideEditorWindow())
        return;
    if (!ComponentState().Contains(csDesigning) && (CanFocus() || !GetParentForm(this))) {
        SetFocus();
        if (watch.Gone())
            return;
        // A focus handler may have sent the focus elsewhere. The press is then dropped and the
        // capture released, so that the grid doesn't go on receiving the mouse.
        if (!IsFocusedGrid()) {
            SetMouseCapture(false);
            return;
        }
    }
    if (Button == mbLeft && FInplaceEdit)
        FInplaceEdit->FClickTime = static_cast<int>(GetMessageTime());
    if (Button == mbLeft && !Shift.Contains(ssDouble)) {
        const TGridLayout L = ComputeLayout();
        // The result goes straight into the fields, so a hit on an edge starts the sizing mode at
        // once. Such a press returns early and doesn't reach the base class's MouseDown.
        GetSizingState(X, Y, FGridState, FSizingIndex, FSizingPos, FSizingOfs, L);
        if (FGridState != gsNormal) {
            XorSizingLine(L);
            return;
        }
        const TGridCoord cell = CellAtPoint(X, Y);
        if (cell.X < FFixedCols || cell.Y < FFixedRows) {
            if (FOptions.Contains(goRowMoving) && cell.X >= 0 && cell.X < FFixedCols && cell.Y >= FFixedRows) {
                FMoveIndex = FMovePos = cell.Y;
                // Copies are passed, so anything the call writes to them leaves FMoveIndex and
                // FMovePos alone.
                int o = FMoveIndex, d = FMovePos;
                if (CanStartRowDrag(o, d, TPoint(X, Y))) {
                    FGridState = gsRowMoving;
                    // Pending painting is done before the marker is drawn. Painted later, it would
                    // wipe part of the marker, and the erasing XOR would then draw that part
                    // instead.
                    if (!UpdateNow())
                        return;
                    XorMoveMarker();
                    StartGridTimer();
                }
            } else if (FOptions.Contains(goColMoving) && cell.Y >= 0 && cell.Y < FFixedRows && cell.X >= FFixedCols) {
                FMoveIndex = FMovePos = cell.X;
                int o = FMoveIndex, d = FMovePos;
                if (CanStartColumnDrag(o, d, TPoint(X, Y))) {
                    FGridState = gsColMoving;
                    if (!UpdateNow())
                        return;
                    XorMoveMarker();
                    StartGridTimer();
                }
            }
        } else if (FOptions.Contains(goEditing)) {
            // OnShowEditor and the cell's mask and text may free the grid.
            if (cell == FCurrent ? !ShowEditorNow() : (!MoveCurrentCell(cell.X, cell.Y, true, true) || !SyncEditor()))
                return;
            Click();
        } else {
            // The mode and its timer are set before the move, whose handlers may free the grid.
            // This branch ignores the results of its moves; the watch test after the block covers
            // it.
            FGridState = gsSelecting;
            StartGridTimer();
            if (Shift.Contains(ssShift))
                MoveAnchorTo(cell);
            else
                MoveCurrentCell(cell.X, cell.Y, true, true);
        }
    }
    if (watch.Gone())
        return;
    try {
        TspSkinControl::MouseDown(Button, Shift, X, Y);
    } catch (...) {
        // The marker must not stay on screen; the error still reaches the caller.
        if (FMarkerShown)
            XorMoveMarker();
        StopGridTimer();
        FGridState = gsNormal;
        throw;
    }
}

void TspSkinCustomGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    const TGridLayout L = ComputeLayout();
    switch (FGridState) {
    case gsSelecting:
    case gsRowMoving:
    case gsColMoving: {
        // The moved anchor or view raises handlers that may free the grid.
        const TGridCoord cell = CellAtPoint(X, Y);
        // One cell past the last whole one is allowed, so a partly visible cell at the edge can be
        // reached. Points farther out are left to the timer, which scrolls at its own pace.
        if (cell.X >= FFixedCols && cell.Y >= FFixedRows && cell.X <= L.Horz.LastWholeCell + 1 &&
            cell.Y <= L.Vert.LastWholeCell + 1) {
            if (FGridState == gsSelecting) {
                if (!(cell == FAnchor) && !MoveAnchorTo(cell))
                    return;
            } else if (!MoveAndScroll(FGridState == gsRowMoving ? Y : X, FGridState == gsRowMoving ? cell.Y : cell.X,
                                      FGridState == gsRowMoving)) {
                return;
            }
        }
        break;
    }
    case gsRowSizing:
    case gsColSizing:
        // Erase, move, draw: the first call must still see the old FSizingPos.
        XorSizingLine(L);
        FSizingPos = (FGridState == gsRowSizing ? Y : X) + FSizingOfs;
        XorSizingLine(L);
        break;
    default: break;
    }
    TspSkinControl::MouseMove(Shift, X, Y);
}

void TspSkinCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The moved anchor, view or line, the cell's mask and text and OnClick
    // raise handlers that may free the grid.
    const TLifeWatch watch(this);
    try {
        switch (FGridState) {
        case gsSelecting:
            // The release point may differ from the last move, so it is handled as one more move
            // before the selection is final.
            MouseMove(Shift, X, Y);
            if (watch.Gone())
                return;
            StopGridTimer();
            if (!SyncEditor())
                return;
            Click();
            if (watch.Gone())
                return;
            break;
        case gsRowSizing:
        case gsColSizing: {
            const TGridLayout L = ComputeLayout();
            XorSizingLine(L);
            const bool rows = FGridState == gsRowSizing;
            const TGridAxisLayout& A = rows ? L.Vert : L.Horz;
            // Finds the near side of the sized line, from which its new size is measured. With the
            // fixed edge at 41, first scrolled column 5, widths of 60 and lines of 1, column 7
            // starts at 41 + 61 + 61 = 163; an edge dropped at 220 makes it 57 wide.
            int start = 0;
            if (FSizingIndex > 0) {
                if (FSizingIndex < A.FixedCount) {
                    // A fixed line after the first starts after the fixed lines before it.
                    for (int i = 0; i < FSizingIndex; ++i)
                        start += A.ExtentOf(i) + A.LineWidth;
                } else {
                    start = A.FixedEdge;
                    for (int i = A.FirstScrollCell; i < FSizingIndex; ++i)
                        start += A.ExtentOf(i) + A.LineWidth;
                }
            }
            const int size = FSizingPos - start;
            // An edge dragged to or before the line's start gives 1 or less; the old size is then
            // kept.
            if (size > 1) {
                if (rows)
                    SetRowHeights(FSizingIndex, size);
                else
                    SetColWidths(FSizingIndex, size);
                if (watch.Gone())
                    return;
                NotifyDesigner();
            }
            break;
        }
        case gsRowMoving:
        case gsColMoving: {
            if (FMarkerShown)
                XorMoveMarker();
            StopGridTimer();
            // The drop check gets a copy, while the move below uses FMovePos, the target the
            // marker showed.
            int d = FMovePos;
            const bool rows = FGridState == gsRowMoving;
            const bool ok = rows ? CanEndRowDrag(FMoveIndex, d, TPoint(X, Y)) : CanEndColumnDrag(FMoveIndex, d, TPoint(X, Y));
            if (ok && FMoveIndex != FMovePos) {
                // The mode ends before the move, so handlers raised by it find the grid in its
                // normal state. A false result returns without touching the grid again.
                FGridState = gsNormal;
                if (!(rows ? MoveRowTo(FMoveIndex, FMovePos) : MoveColumnTo(FMoveIndex, FMovePos)))
                    return;
                NotifyDesigner();
            }
            if (!SyncEditor())
                return;
            break;
        }
        default:
            // MouseDown hid the editor window, so it is brought back in line with the current cell
            // even if no mode was started.
            if (!SyncEditor())
                return;
            break;
        }
    } catch (...) {
        // The error may come from a handler that also freed the grid, in which case the field must
        // not be written.
        if (!watch.Gone())
            FGridState = gsNormal;
        throw;
    }
    FGridState = gsNormal;
    TspSkinControl::MouseUp(Button, Shift, X, Y);
}

// Moves the drop target to the cell under the mouse and scrolls by a line when the mouse is beyond
// the movable cells. MouseMove and TimerTick share it, so a move goes on while the mouse rests.
// False means the caller must leave the grid alone.
bool TspSkinCustomGrid::MoveAndScroll(int Mouse, int Hit, bool Rows)
{
    TGridLayout L = ComputeLayout();
    const TGridAxisLayout* A = Rows ? &L.Vert : &L.Horz;
    // Nothing changes if the target is already hit, or if it stands at either end with the mouse
    // beyond that end. Returning here leaves the marker drawn, without flicker.
    if (Hit == FMovePos || (FMovePos == A->FixedCount && Mouse < A->FixedEdge) ||
        (FMovePos == A->CellCount - 1 && Mouse > A->GridEdge))
        return true;
    // The marker must go before any scrolling, because its position is computed from where
    // FMovePos is on screen now.
    if (FMarkerShown)
        XorMoveMarker();
    if (Mouse < A->FixedEdge) {
        if (FMovePos > A->FixedCount) {
            if (!ApplyScrollCommand(Rows ? SB_VERT : SB_HORZ, SB_LINEUP, 0, false) || !UpdateNow())
                return false;
            L = ComputeLayout();
            A = Rows ? &L.Vert : &L.Horz;
        }
        Hit = A->FirstScrollCell;
    } else if (Mouse >= A->WholeEdge) {
        // The view scrolls only once the target is the last whole cell. A mouse held below rows 5
        // to 14 thus first sets the target to 14, and later ticks scroll and take 15, 16 and so
        // on.
        if (FMovePos == A->LastWholeCell && FMovePos < A->CellCount - 1) {
            if (!ApplyScrollCommand(Rows ? SB_VERT : SB_HORZ, SB_LINEDOWN, 0, false) || !UpdateNow())
                return false;
            L = ComputeLayout();
            A = Rows ? &L.Vert : &L.Horz;
        }
        Hit = A->LastWholeCell;
    } else if (Hit < 0) {
        Hit = FMovePos;
    }
    const TPoint pt = Rows ? TPoint(0, Mouse) : TPoint(Mouse, 0);
    const bool ok = Rows ? AcceptRowDragPos(FMoveIndex, Hit, pt) : AcceptColumnDragPos(FMoveIndex, Hit, pt);
    // If the new position is refused the old target stays, and the marker is drawn there again.
    if (ok)
        FMovePos = Hit;
    XorMoveMarker();
    return true;
}

// Moves the selection's anchor by one cell, on both axes at once if the mouse is off a corner. It
// stays between the first scrollable and the last cell, and at the limit no move is requested.
void TspSkinCustomGrid::DragScrollStep(TGridDragDirections Directions)
{
    TGridCoord nw = FAnchor;
    if (Directions.Contains(ddLeft) && FAnchor.X > FFixedCols)
        --nw.X;
    if (Directions.Contains(ddRight) && FAnchor.X < FColCount - 1)
        ++nw.X;
    if (Directions.Contains(ddUp) && FAnchor.Y > FFixedRows)
        --nw.Y;
    if (Directions.Contains(ddDown) && FAnchor.Y < FRowCount - 1)
        ++nw.Y;
    if (!(nw == FAnchor))
        MoveAnchorTo(nw);
}

void TspSkinCustomGrid::TimerTick()
{
    // A WM_TIMER already queued can still arrive after the timer is killed, so the mode is checked
    // again.
    if (FGridState != gsSelecting && FGridState != gsRowMoving && FGridState != gsColMoving)
        return;
    // No mouse message comes while the mouse rests, so its present place is asked for. The results
    // of the moves below can be ignored, since nothing touches the grid after them.
    POINT sp{};
    GetCursorPos(&sp);
    const TPoint p = ScreenToClient(TPoint(sp.x, sp.y));
    const TGridLayout L = ComputeLayout();
    const TGridCoord cell = CellAtPoint(p.x, p.y);
    if (FGridState == gsSelecting) {
        TGridDragDirections d;
        if (p.x < L.Horz.FixedEdge)
            d.Include(ddLeft);
        else if (p.x > L.Horz.WholeEdge)
            d.Include(ddRight);
        if (p.y < L.Vert.FixedEdge)
            d.Include(ddUp);
        else if (p.y > L.Vert.WholeEdge)
            d.Include(ddDown);
        if (!(d == TGridDragDirections{}))
            DragScrollStep(d);
    } else if (FGridState == gsRowMoving) {
        MoveAndScroll(p.y, cell.Y, true);
    } else {
        MoveAndScroll(p.x, cell.X, false);
    }
}

// Drops the running mode without applying it: sizes and line order stay as they were. The marks
// are erased while FGridState still names the mode, as the drawing code picks their direction by
// it.
void TspSkinCustomGrid::CancelGridMode()
{
    switch (FGridState) {
    case gsSelecting: StopGridTimer(); break;
    case gsRowSizing:
    case gsColSizing: XorSizingLine(ComputeLayout()); break;
    case gsRowMoving:
    case gsColMoving:
        if (FMarkerShown)
            XorMoveMarker();
        StopGridTimer();
        break;
    default: break;
    }
    FGridState = gsNormal;
}

// ---- keys -----------------------------------------------------------------------------

void TspSkinCustomGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    const TLifeWatch watch(this);
    TspSkinControl::KeyDown(Key, Shift);
    if (watch.Gone() || Key == 0)
        return;
    if (!GridAcceptsKey(Key, Shift)) {
        Key = 0;
        return;
    }
    const bool rowSelect = FOptions.Contains(goRowSelect);
    const bool ctrl = Shift.Contains(ssCtrl);
    const TGridLayout L = ComputeLayout();
    // The current cell and the view have separate targets, changed by the keys below and applied
    // at the end. Neither is limited until then, so the steps may run past the ends.
    TGridCoord nw = FCurrent, nwTL = FTopLeft;
    // One line less than the whole lines in view, so pages overlap: rows 10 to 19 give 9. At least
    // 1 keeps paging possible when a single line fills the view.
    const int pageW = std::max(1, L.Horz.LastWholeCell - FTopLeft.X);
    const int pageH = std::max(1, L.Vert.LastWholeCell - FTopLeft.Y);
    switch (Key) {
    // With Ctrl only the view moves, and the current cell may scroll out of sight.
    case VK_UP: ctrl ? --nwTL.Y : --nw.Y; break;
    case VK_DOWN: ctrl ? ++nwTL.Y : ++nw.Y; break;
    case VK_LEFT:
        if (ctrl) {
            if (!rowSelect) {
                nw.X -= pageW;
                nwTL.X -= pageW;
            }
        } else if (rowSelect) {
            // When whole rows are selected a step between columns would show nothing, so left and
            // right go to the neighbouring rows.
            --nw.Y;
        } else {
            --nw.X;
        }
        break;
    case VK_RIGHT:
        if (ctrl) {
            if (!rowSelect) {
                nw.X += pageW;
                nwTL.X += pageW;
            }
        } else if (rowSelect) {
            ++nw.Y;
        } else {
            ++nw.X;
        }
        break;
    case VK_PRIOR:
        if (ctrl)
            nw.Y = FTopLeft.Y;
        else {
            // Cell and view move by the same amount, which keeps the cell at its place on screen
            // until one of them meets a limit.
            nw.Y -= pageH;
            nwTL.Y -= pageH;
        }
        break;
    case VK_NEXT:
        if (ctrl)
            nw.Y = L.Vert.LastWholeCell;
        else {
            nw.Y += pageH;
            nwTL.Y += pageH;
        }
        break;
    case VK_HOME:
        if (ctrl)
            nw = TGridCoord{FFixedCols, FFixedRows};
        else if (rowSelect)
            nw.Y = FFixedRows;
        else
            nw.X = FFixedCols;
        break;
    case VK_END:
        if (ctrl)
            nw = TGridCoord{FColCount - 1, FRowCount - 1};
        else if (rowSelect)
            nw.Y = FRowCount - 1;
        else
            nw.X = FColCount - 1;
        break;
    case VK_TAB:
        if (!Shift.Contains(ssAlt)) {
            bool back = Shift.Contains(ssShift);
            // Going forward, the column after the last is the first one of the next row, and after
            // the last row comes the first. Columns without a tab stop are passed over: from 2,
            // with 3 excluded, the walk ends at 4. Coming back to the starting column ends it, so
            // a grid with no tab stops doesn't loop forever.
            do {
                if (back) {
                    if (--nw.X < FFixedCols) {
                        nw.X = FColCount - 1;
                        if (--nw.Y < FFixedRows)
                            nw.Y = FRowCount - 1;
                    }
                    back = false;  // Shift counts as released after the first step
                } else if (++nw.X >= FColCount) {
                    nw.X = FFixedCols;
                    if (++nw.Y >= FRowCount)
                        nw.Y = FFixedRows;
                }
            } while (!TabStops(nw.X) && nw.X != FCurrent.X);
        }
        break;
    case VK_F2:
        // OnShowEditor and the cell's mask and text may free the grid.
        SetEditorMode(true);
        if (watch.Gone())
            return;
        break;
    default: break;
    }
    const TGridCoord maxTL = MaxTopLeftFor(TGridCoord{FColCount - 1, FRowCount - 1}, L);
    nwTL.X = std::clamp(nwTL.X, FFixedCols, std::max(FFixedCols, maxTL.X));
    nwTL.Y = std::clamp(nwTL.Y, FFixedRows, std::max(FFixedRows, maxTL.Y));
    if (!(nwTL == FTopLeft)) {
        MoveTopLeftTo(nwTL.X, nwTL.Y);
        if (watch.Gone())
            return;
    }
    // Needs at least one row and one column beyond the fixed ones, as std::clamp requires the
    // lower bound not to exceed the upper.
    nw.X = std::clamp(nw.X, FFixedCols, FColCount - 1);
    nw.Y = std::clamp(nw.Y, FFixedRows, FRowCount - 1);
    if (!(nw == FCurrent))
        FocusCellAt(nw.X, nw.Y, !Shift.Contains(ssShift));
}

void TspSkinCustomGrid::KeyPress(char& Key)
{
    const TLifeWatch watch(this);
    TspSkinControl::KeyPress(Key);
    if (watch.Gone())
        return;
    // Enter opens and closes the editor in turn, unless the editor is meant to stay open. Clearing
    // Key marks it as used; Key belongs to the caller, so this write is valid even if the editor's
    // handlers freed the grid.
    if (!FOptions.Contains(goAlwaysShowEditor) && Key == '\r') {
        if (FEditorMode)
            HideEditorNow();
        else
            ShowEditorNow();
        Key = 0;
    }
}

bool TspSkinCustomGrid::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos)
{
    if (TspSkinControl::DoMouseWheel(Shift, WheelDelta, MousePos))
        return true;
    // The wheel moves the current row rather than the view, by one row per message whatever the
    // size of the delta. At either end nothing moves, yet the message still counts as handled.
    if (WheelDelta < 0) {
        if (FCurrent.Y < FRowCount - 1)
            SetRow(FCurrent.Y + 1);
    } else if (WheelDelta > 0) {
        if (FCurrent.Y > FFixedRows)
            SetRow(FCurrent.Y - 1);
    }
    return true;
}

void TspSkinCustomGrid::DoExit()
{
    // OnExit may free the grid.
    const TLifeWatch watch(this);
    TspSkinControl::DoExit();
    if (watch.Gone())
        return;
    if (!FOptions.Contains(goAlwaysShowEditor))
        HideEditorNow();
}

// ---- messages -------------------------------------------------------------------------------

void TspSkinCustomGrid::WndProc(TMessage& Message)
{
    // A handler the message reaches may free the control.
    const TLifeWatch watch(this);
    switch (Message.Msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        // The high word is read as signed, matching what SendScroll packs. Message belongs to the
        // caller, so its result can be set afterwards even if a handler freed the grid.
        ApplyScrollCommand(Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ, LOWORD(Message.WParam),
                           static_cast<short>(HIWORD(Message.WParam)), true);
        Message.Result = 0;
        return;
    case WM_TIMER:
        if (Message.WParam == kGridTimer) {
            TimerTick();
            return;
        }
        break;
    case WM_GETDLGCODE: {
        // Arrows are always wanted, since a dialog would otherwise use them to change controls.
        // Tab and characters are claimed only when the options use them and whole rows aren't
        // selected.
        LRESULT code = DLGC_WANTARROWS;
        if (!FOptions.Contains(goRowSelect)) {
            if (FOptions.Contains(goTabs))
                code |= DLGC_WANTTAB;
            if (FOptions.Contains(goEditing))
                code |= DLGC_WANTCHARS;
        }
        Message.Result = code;
        return;
    }
    case CM_WANTSPECIALKEY:
        if (FOptions.Contains(goEditing) && (Message.WParam & 0xFFFF) == VK_RETURN) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_CHAR: {
        const auto ch = static_cast<char32_t>(Message.WParam);
        // Backspace and printable characters open the editor and are passed on to it. Enter, Tab
        // and Escape are below 32 and go to the base class, as does 127, which Ctrl+Backspace
        // produces.
        if (FOptions.Contains(goEditing) && (ch == 8 || ch >= 32) && ch != 127) {
            ShowEditorWithChar(ch);
            Message.Result = 0;
            return;
        }
        break;
    }
    case WM_SETCURSOR:
        if (LOWORD(Message.LParam) == HTCLIENT) {
            // During a sizing drag the mode itself picks the cursor, even when the mouse has left
            // the edge. Only an idle grid tests the point under the mouse.
            TGridState s = FGridState;
            if (s == gsNormal) {
                int i, p, o;
                POINT sp{};
                GetCursorPos(&sp);
                const TPoint pt = ScreenToClient(TPoint(sp.x, sp.y));
                GetSizingState(pt.x, pt.y, s, i, p, o, ComputeLayout());
            }
            if (s == gsRowSizing || s == gsColSizing) {
                ::SetCursor(Screen->Cursors(s == gsRowSizing ? crVSplit : crHSplit));
                // A nonzero result tells Windows that the cursor is set, so default handling
                // doesn't replace it.
                Message.Result = 1;
                return;
            }
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Over a see-through grid the in-place editor lets the mouse pass:
        // a press on it lands here and goes on to the editor.
        if (FInplaceEdit && FInplaceEdit->Transparent() && PassPressToField(FInplaceEdit, Message))
            return;
        break;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        // Only the CM_ form is handed to the editor as well. Both forms end the grid's own mode
        // and then go on to the base class.
        if (Message.Msg == CM_CANCELMODE && FInplaceEdit && FInplaceEdit->HandleAllocated())
            FInplaceEdit->WindowProc(Message);
        CancelGridMode();
        break;
    case WM_SIZE:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        if (!SkinLook() && FOptions.Contains(goRowSelect))
            Invalidate();
        UpdateScrollRange(true);
        return;
    case WM_PAINT:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        // Ranges are checked after each paint, which catches changes made while the grid wasn't
        // showing and UpdateScrollRange returned early.
        if (!FInCheckScrollBars)
            UpdateScrollRange(true);
        return;
    case WM_SETFOCUS:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        // WParam is the window that lost the focus. Coming back from the grid's own editor, the
        // selection needs no repaint and the editor no update.
        if (!FInplaceEdit || reinterpret_cast<HWND>(Message.WParam) != FInplaceEdit->Handle()) {
            InvalidateGridRect(Selection());
            if (HandleAllocated() && IsWindowVisible(Handle()))
                SyncEditor();
        }
        return;
    case WM_KILLFOCUS:
        TspSkinControl::WndProc(Message);
        if (watch.Gone())
            return;
        InvalidateGridRect(Selection());
        // Here WParam is the window that gains the focus. The editor's window is left in place
        // when the focus goes to the editor itself.
        if (!FInplaceEdit || !FInplaceEdit->HandleAllocated() ||
            reinterpret_cast<HWND>(Message.WParam) != FInplaceEdit->Handle())
            HideEditorWindow();
        return;
    case WM_COMMAND:
        // The editor reports to its parent window, so its change notices arrive here. The text is
        // stored at each change, not just when editing ends.
        if (FInplaceEdit && FInplaceEdit->HandleAllocated() &&
            reinterpret_cast<HWND>(Message.LParam) == FInplaceEdit->Handle() && HIWORD(Message.WParam) == EN_CHANGE) {
            StoreEditorText();
            return;
        }
        break;
    case CM_FONTCHANGED:
        if (FInplaceEdit)
            FInplaceEdit->SetFont(Font());
        break;
    default: break;
    }
    TspSkinControl::WndProc(Message);
}
