#pragma once
// The shape a picture is shown at. Its stored pixels need not be square: a
// 720x576 DVD frame shown 16:9 has pixels 64:45 as wide as high. Whatever
// shapes, draws or measures a picture (the conversion's crop, pad and scale,
// a join's frame, the thumbnails, the edit window's previews) takes this
// width with the stored height, so that what is drawn and what is written
// agree. The sizes are those the stream information gives (a picture turned
// upright already has its upright size there).
#include <cmath>

// The width a picture of AWidth stored columns with the sample aspect
// ASarNum:ASarDen is shown at, its height kept; AWidth itself when the
// sample aspect is unknown (a 0 or negative part) or gives no usable width.
inline int ShownWidth(int AWidth, int ASarNum, int ASarDen)
{
    if (AWidth <= 0 || ASarNum <= 0 || ASarDen <= 0)
        return AWidth;
    const long double w = static_cast<long double>(AWidth) * ASarNum / ASarDen;
    if (!(w >= 1.0L) || w > 65536.0L)
        return AWidth;
    return static_cast<int>(std::lround(static_cast<double>(w)));
}

// How many times wider than high one stored pixel is shown (1 when unknown).
inline long double PixelShape(int ASarNum, int ASarDen)
{
    if (ASarNum <= 0 || ASarDen <= 0)
        return 1.0L;
    return static_cast<long double>(ASarNum) / ASarDen;
}
