#pragma once
// The description of a 32-bit picture whose first row is its top one (a
// negative height), the layout every surface and scratch picture here uses.
#include "platform/gdi/Bitmaps.h"

inline BITMAPINFO TopDownDIBInfo(LONG Width, LONG Height)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = -Height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A fresh 32-bit top-down section of Width x Height; Bits (when given)
// receives its first pixel. Null when it cannot be made.
inline HBITMAP CreateTopDownDIB(LONG Width, LONG Height, void** Bits = nullptr)
{
    const BITMAPINFO bi = TopDownDIBInfo(Width, Height);
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, Bits, nullptr, 0);
}
