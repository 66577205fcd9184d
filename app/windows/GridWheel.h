#pragma once
// The wheel over a list-like grid (the queue, the profile picker's presets)
// scrolls its rows and leaves the selection where it is, as lists on X
// desktops do.
class TspSkinCustomGrid;

// Scrolls the grid by RowsPerNotch rows for each wheel notch (120 units;
// a smaller delta still moves one row), within its rows; the wheel turned
// towards the user (a negative delta) scrolls down.
void ScrollRowsByWheel(TspSkinCustomGrid& Grid, int WheelDelta, int RowsPerNotch);
