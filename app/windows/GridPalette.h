#pragma once
// The colours the program's own grid painters (the queue and the output
// panel's parameter grid) draw with. Without a skin they are the light
// colours of the built-in look; with one they come from the skin's grid
// piece, so that the grids follow a dark skin instead of glaring white on it.
#include "platform/rtl/Types.h"

class TspSkinCustomGrid;

struct TGridPalette {
    TColor Row;           // a row's background
    TColor AlternateRow;  // every other row's, where a grid stripes its rows
    TColor Highlight;     // a row the pointer is over or that is open
    TColor Line;          // lines between rows and columns
    TColor HeaderLine;    // the lines between the header's captions
    TColor Text;          // a row's text
    TColor SelectedText;  // the selected row's text (over the row picture)
    TColor HeaderText;    // the header's captions
};

// The built-in look's colours: white rows, black text, grey lines.
TGridPalette LightGridPalette();
// The colours Grid shows: its skin piece's when it has one, else the light ones.
TGridPalette GridPalette(const TspSkinCustomGrid& Grid);
