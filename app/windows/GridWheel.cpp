/*
 * Turns a wheel delta into a new top row for the grid, after any open box has been ended.
 */
#include "app/windows/GridWheel.h"

#include "skin/lists/SkinGridCore.h"

#include <algorithm>

void ScrollRowsByWheel(TspSkinCustomGrid& Grid, int WheelDelta, int RowsPerNotch,
                       const std::function<void()>& AEndBoxes)
{
    if (WheelDelta == 0)
        return;
    if (AEndBoxes)
        AEndBoxes();
    // With 3 rows a notch, a delta of -120 gives 3, so three rows down; a delta of 30 gives 0 by
    // integer division and becomes -1, one row up.
    int steps = -WheelDelta * RowsPerNotch / 120;
    if (steps == 0)
        steps = WheelDelta < 0 ? 1 : -1;
    const int first = Grid.FixedRows();
    // The top row stops where the last page is full: 20 rows with 6 visible give 14.
    const int last = std::max(first, Grid.RowCount() - std::max(1, Grid.VisibleRowCount()));
    const int top = std::clamp(Grid.TopRow() + steps, first, last);
    if (top != Grid.TopRow())
        Grid.SetTopRow(top);
}
