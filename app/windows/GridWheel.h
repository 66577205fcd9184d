#pragma once
// The wheel over a list-like grid (the queue, the profile picker's presets,
// the output settings) scrolls its rows and leaves the selection where it
// is, as lists on X desktops do. A box open over the grid's cells (a title
// being renamed, a value being chosen) ends first, its value taken for what
// it was opened on, as a click on the grid's scroll bar ends it.
#include <functional>

class TspSkinCustomGrid;

// Scrolls the grid by RowsPerNotch rows for each wheel notch (120 units;
// a smaller delta still moves one row), within its rows; the wheel turned
// towards the user (a negative delta) scrolls down.
// AEndBoxes ends the boxes open over the grid.
void ScrollRowsByWheel(TspSkinCustomGrid& Grid, int WheelDelta, int RowsPerNotch,
                       const std::function<void()>& AEndBoxes = {});
