#include "app/windows/GridPalette.h"

#include "platform/gui/GraphicsObjects.h"
#include "skin/lists/SkinGridCore.h"

namespace {

// Parts in twenty of the way from Base to Toward, channel by channel: one
// part keeps the stripe of alternate rows faint, a few mark a highlighted
// row, on light and dark rows alike.
TColor Lift(TColor Base, TColor Toward, int Parts)
{
    TColor out = 0;
    for (int shift : {0, 8, 16}) {
        const int a = (Base >> shift) & 0xFF, b = (Toward >> shift) & 0xFF;
        out |= static_cast<TColor>((a * (20 - Parts) + b * Parts) / 20) << shift;
    }
    return out;
}

}  // namespace

TGridPalette LightGridPalette()
{
    return {clWhite, static_cast<TColor>(0xF6F6F6), static_cast<TColor>(0xDDDDDD), static_cast<TColor>(0xEAEAEA),
            static_cast<TColor>(0xC0C0C0), clBlack, clBlack, clBlack};
}

TGridPalette GridPalette(const TspSkinCustomGrid& Grid)
{
    if (Grid.FIndex == -1)
        return LightGridPalette();
    return {Grid.BGColor,
            Lift(Grid.BGColor, Grid.FontColor, 1),
            Lift(Grid.BGColor, Grid.FontColor, 3),
            Grid.LinesColor,
            Grid.LinesColor,
            Grid.FontColor,
            Grid.SelectFontColor,
            Grid.FixedFontColor};
}
