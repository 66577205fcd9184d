// Image lists as handles: pictures of one size kept by index, taken from
// bitmaps (cut into pieces of the list's width) with a mask bitmap, a mask
// colour or their own alpha, and drawn with alpha, on a background colour,
// stretched, or blended towards the highlight colour for selected items.
#include "platform/user/controls/Controls.h"

#include "platform/gdi/Bitmaps.h"
#include "platform/gdi/Blit.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObject.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/gdi/PensBrushes.h"
#include "platform/gdi/Shapes.h"
#include "platform/gdi/SysColors.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>
#include <vector>

// A handle is the address of this structure. Each picture has Cx * Cy pixels in rows, pixel x,y
// being at y * Cx + x. Bk is used when a draw asks for CLR_DEFAULT, and CLR_NONE there means no
// background.
struct HIMAGELIST_TAG__ {
    int Cx = 16;
    int Cy = 16;
    UINT Flags = 0;
    COLORREF Bk = CLR_NONE;
    std::vector<std::vector<DWORD>> Images;  // 0xAARRGGBB, straight alpha, top-down
};

namespace {

using TList = HIMAGELIST_TAG__;

// The lock and the set are function statics, built on first use, so they exist even when a list is
// created during the start-up of another unit.
std::mutex& ListsLock()
{
    static std::mutex m;
    return m;
}
// The lists now alive. Create adds to it and Destroy removes, and both must hold ListsLock while
// they do.
std::unordered_set<TList*>& Lists()
{
    static std::unordered_set<TList*> s;
    return s;
}

// Turns a handle into a list, or null if it is not a live one. The pointer is only compared, not
// followed, so null and destroyed handles do no harm here. The lock covers the lookup alone, so a
// list must not be destroyed while another call is working on it.
TList* ListOf(HIMAGELIST h)
{
    std::lock_guard<std::mutex> g(ListsLock());
    auto* l = reinterpret_cast<TList*>(h);
    return Lists().count(l) ? l : nullptr;
}

// The bitmap's pixels as 32-bit top-down 0xAARRGGBB; false when unreadable.
bool ReadBitmap(HBITMAP bmp, std::vector<DWORD>& px, int& w, int& h, bool& hasAlpha)
{
    BITMAP bm{};
    // The first three LONGs of BITMAP hold the type, width and height, so a shorter answer gives
    // no size to work with.
    if (!bmp || GetObject(bmp, sizeof(bm), &bm) < static_cast<int>(sizeof(LONG) * 3) || bm.bmWidth <= 0 ||
        bm.bmHeight == 0)
        return false;
    w = bm.bmWidth;
    h = std::abs(bm.bmHeight);
    // Limits a picture to 64 * 1024 * 1024 pixels. The product is formed in 64 bits because w * h
    // can overflow an int.
    if (static_cast<long long>(w) * h > 64LL * 1024 * 1024)
        return false;
    px.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
    BITMAPINFO bi = TopDownDIBInfo(w, h);
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = GetDIBits(dc, bmp, 0, static_cast<UINT>(h), px.data(), &bi, DIB_RGB_COLORS);
    DeleteDC(dc);
    if (lines <= 0)
        return false;
    // Many 32-bit bitmaps leave the top byte 0. If no pixel has a non-zero one, the bitmap counts
    // as having no alpha, as it would otherwise be wholly invisible.
    hasAlpha = bm.bmBitsPixel == 32 && std::any_of(px.begin(), px.end(), [](DWORD p) { return (p >> 24) != 0; });
    return true;
}

// Cuts a bitmap into pictures from left to right, appends them and returns the index of the first.
// A pixel becomes transparent through its own alpha, the mask or the key colour; otherwise it is
// opaque or keeps its alpha. mask must have the size of px, since both are read with the same
// index.
int AddPixels(TList* l, const std::vector<DWORD>& px, int w, int h, bool hasAlpha, const std::vector<DWORD>* mask,
              COLORREF maskColour, bool useColour)
{
    if (w < l->Cx || h < l->Cy)
        return -1;
    // Columns left over at the right are dropped: a width of 70 with pictures 16 wide gives 4
    // pictures and ignores 6 columns. Rows below Cy are ignored as well.
    int count = w / l->Cx;
    int first = static_cast<int>(l->Images.size());
    // A COLORREF has red in its low byte, the pixels have blue there, so the two are swapped:
    // RGB(255, 0, 128) is 0x8000FF and becomes the key 0xFF0080.
    DWORD key = ((GetRValue(maskColour)) << 16) | (GetGValue(maskColour) << 8) | GetBValue(maskColour);
    for (int k = 0; k < count; ++k) {
        std::vector<DWORD> img(static_cast<std::size_t>(l->Cx) * static_cast<std::size_t>(l->Cy));
        for (int y = 0; y < l->Cy; ++y)
            for (int x = 0; x < l->Cx; ++x) {
                // Index in the whole bitmap. With w 64 and Cx 16, pixel 3,1 of picture 2 is at 1 *
                // 64 + 35 = 99.
                std::size_t src = static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(k * l->Cx + x);
                DWORD p = px[src];
                DWORD a = hasAlpha ? (p >> 24) : 255;
                // Black in the mask keeps the pixel, any other colour makes it transparent.
                if (mask && ((*mask)[src] & 0xFFFFFF) != 0)
                    a = 0;
                if (useColour && (p & 0xFFFFFF) == key)
                    a = 0;
                img[static_cast<std::size_t>(y) * static_cast<std::size_t>(l->Cx) + static_cast<std::size_t>(x)] =
                    (a << 24) | (p & 0xFFFFFF);
            }
        l->Images.push_back(std::move(img));
    }
    return first;
}

// Weighted mean of two channel values, rounded down: Mix(200, 100, 25) is (15000 + 2500) / 100 =
// 175. The products are formed as int, so they don't overflow a BYTE.
BYTE Mix(BYTE a, BYTE b, int percentB) { return static_cast<BYTE>((a * (100 - percentB) + b * percentB) / 100); }

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int /*initial*/, int /*grow*/)
{
    // The upper limit bounds the memory of one picture to 4096 * 4096 pixels.
    if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096)
        return nullptr;
    auto* l = new TList;
    l->Cx = cx;
    l->Cy = cy;
    l->Flags = flags;
    std::lock_guard<std::mutex> g(ListsLock());
    Lists().insert(l);
    return reinterpret_cast<HIMAGELIST>(l);
}

BOOL ImageList_Destroy(HIMAGELIST h)
{
    // Erases from the set directly, because ListOf would take the same mutex again and it is not
    // recursive. A second Destroy of the same handle finds nothing to erase and returns FALSE_.
    std::lock_guard<std::mutex> g(ListsLock());
    auto* l = reinterpret_cast<TList*>(h);
    if (!Lists().erase(l))
        return FALSE_;
    delete l;
    return TRUE_;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP mask)
{
    TList* l = ListOf(h);
    std::vector<DWORD> px, mpx;
    int w = 0, hgt = 0, mw = 0, mh = 0;
    bool alpha = false, ma = false;
    if (!l || !ReadBitmap(image, px, w, hgt, alpha))
        return -1;
    // A mask that can't be read or differs in size from the picture is ignored; the pictures are
    // still added, with their own alpha or opaque.
    bool useMask = mask && ReadBitmap(mask, mpx, mw, mh, ma) && mw == w && mh == hgt;
    return AddPixels(l, px, w, hgt, alpha, useMask ? &mpx : nullptr, 0, false);
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF maskColour)
{
    TList* l = ListOf(h);
    std::vector<DWORD> px;
    int w = 0, hgt = 0;
    bool alpha = false;
    if (!l || !ReadBitmap(image, px, w, hgt, alpha))
        return -1;
    // CLR_NONE as the mask colour switches the colour key off.
    return AddPixels(l, px, w, hgt, alpha, nullptr, maskColour, maskColour != CLR_NONE);
}

BOOL ImageList_Remove(HIMAGELIST h, int i)
{
    TList* l = ListOf(h);
    if (!l)
        return FALSE_;
    // -1 empties the list but keeps the handle, size and colours valid.
    if (i == -1) {
        l->Images.clear();
        return TRUE_;
    }
    if (i < 0 || i >= static_cast<int>(l->Images.size()))
        return FALSE_;
    // Later pictures move down by one, so indices kept by a caller beyond i change their meaning.
    l->Images.erase(l->Images.begin() + i);
    return TRUE_;
}

int ImageList_GetImageCount(HIMAGELIST h)
{
    TList* l = ListOf(h);
    return l ? static_cast<int>(l->Images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy)
{
    TList* l = ListOf(h);
    if (!l || !cx || !cy)
        return FALSE_;
    *cx = l->Cx;
    *cy = l->Cy;
    return TRUE_;
}

COLORREF ImageList_SetBkColor(HIMAGELIST h, COLORREF bk)
{
    TList* l = ListOf(h);
    if (!l)
        return CLR_NONE;
    COLORREF old = l->Bk;
    l->Bk = bk;
    return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST h)
{
    TList* l = ListOf(h);
    return l ? l->Bk : CLR_NONE;
}

// Fills the background if there is one, builds a premultiplied copy of the picture in a temporary
// bitmap and lets AlphaBlend put it on dc. The stored pictures stay unchanged.
BOOL ImageList_DrawEx(HIMAGELIST h, int i, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style)
{
    TList* l = ListOf(h);
    if (!l || !dc || i < 0 || i >= static_cast<int>(l->Images.size()))
        return FALSE_;
    // A size of 0 or less means the picture's own size in that direction; another size stretches
    // it.
    int w = dx > 0 ? dx : l->Cx, hgt = dy > 0 ? dy : l->Cy;
    if (bk == CLR_DEFAULT)
        bk = l->Bk;
    // Comes after CLR_DEFAULT is resolved, so that ILD_TRANSPARENT also overrules the list's own
    // background colour.
    if (style & ILD_TRANSPARENT)
        bk = CLR_NONE;
    if (bk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(bk);
        RECT r{x, y, x + w, y + hgt};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    // If both blend bits are set, the stronger one wins.
    int blend = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    COLORREF towards = fg == CLR_DEFAULT || fg == CLR_NONE ? GetSysColor(COLOR_HIGHLIGHT) : fg;
    void* bits = nullptr;
    HBITMAP dib = CreateTopDownDIB(l->Cx, l->Cy, &bits);
    if (!dib || !bits)
        return FALSE_;
    auto* out = static_cast<DWORD*>(bits);
    const auto& img = l->Images[static_cast<std::size_t>(i)];
    for (std::size_t k = 0; k < img.size(); ++k) {
        DWORD p = img[k];
        BYTE a = static_cast<BYTE>(p >> 24);
        BYTE r = static_cast<BYTE>(p >> 16), g = static_cast<BYTE>(p >> 8), b = static_cast<BYTE>(p);
        // Leaves the alpha alone, so the picture is drawn as a black silhouette of its shape.
        if (style & ILD_MASK)
            r = g = b = 0;
        // Blending changes the colour but not the alpha, so transparent parts stay transparent. It
        // must come before the premultiplying below, as Mix works on straight colours.
        if (blend) {
            r = Mix(r, GetRValue(towards), blend);
            g = Mix(g, GetGValue(towards), blend);
            b = Mix(b, GetBValue(towards), blend);
        }
        // Premultiplied for AlphaBlend.
        out[k] = (static_cast<DWORD>(a) << 24) | (static_cast<DWORD>(r * a / 255) << 16) |
                 (static_cast<DWORD>(g * a / 255) << 8) | static_cast<DWORD>(b * a / 255);
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, dib);
    // The constant alpha of 255 adds no fading of its own; only the alpha of each pixel counts.
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    BOOL ok = AlphaBlend(dc, x, y, w, hgt, mem, 0, 0, l->Cx, l->Cy, bf);
    // The bitmap must be out of the memory context before it can be deleted.
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
    return ok;
}

BOOL ImageList_Draw(HIMAGELIST h, int i, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(h, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}
