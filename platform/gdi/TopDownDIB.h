#pragma once
// The description of a picture whose first row is its top one (a negative
// height): 32 bits a pixel, the layout every surface and scratch picture here
// uses, unless BitCount asks for another depth (a colour table, where one is
// needed, is the caller's).
#include "platform/gdi/Bitmaps.h"

inline BITMAPINFO TopDownDIBInfo(LONG Width, LONG Height, WORD BitCount = 32)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = Width;
    bi.bmiHeader.biHeight = -Height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = BitCount;
    bi.bmiHeader.biCompression = BI_RGB;
    return bi;
}

// A fresh top-down section of Width x Height (32 bits a pixel unless
// BitCount says otherwise); Bits (when given) receives its first pixel. Null
// when it cannot be made.
inline HBITMAP CreateTopDownDIB(LONG Width, LONG Height, void** Bits = nullptr, WORD BitCount = 32)
{
    const BITMAPINFO bi = TopDownDIBInfo(Width, Height, BitCount);
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, Bits, nullptr, 0);
}
