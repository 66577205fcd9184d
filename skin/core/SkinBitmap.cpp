/*
 * Keeps 32-bit pixels in memory that GDI can draw on too: SetSize creates a DIB section, selects
 * it into a memory DC of its own, and the pixel methods work on the same memory through FBits.
 * Bitmaps that have pixels are entered in a live list, which leads from a DC back to its bitmap.
 * Handles, size, list entry and the canvas's DC must change together, so only SetSize and the
 * destructor release pixels. Most row work goes through RowKernels, and the colour changes share
 * one helper that preserves alpha.
 */
#include "skin/core/SkinBitmap.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/rtl/Checked.h"
#include "skin/core/SkinColor.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

// The picture-class half of Assign and AssignTo (SkinBitmapCanvas.cpp): true
// when the other object was a platform picture and has been handled.
bool AssignBitmapFromPicture(TspBitmap& Self, TPersistent* Source);
bool AssignBitmapToPicture(TspBitmap& Self, TPersistent* Dest);

namespace {

// The vector is made by the first AddBitmapToList, so the other users of the list must expect
// null.
std::unique_ptr<std::vector<TspBitmap*>>& LiveList()
{
    static std::unique_ptr<std::vector<TspBitmap*>> list;
    return list;
}

// Cuts R to (0, 0, W, H); false when nothing is left.
bool CutToBitmap(TRect& R, int W, int H)
{
    // On an 8 by 20 bitmap, (-5, 2, 10, 40) becomes (0, 2, 8, 20). LONG is spelled out because the
    // coordinates and the int limits are different types.
    R.left = std::max<LONG>(R.left, 0);
    R.top = std::max<LONG>(R.top, 0);
    R.right = std::min<LONG>(R.right, W);
    R.bottom = std::min<LONG>(R.bottom, H);
    return R.right > R.left && R.bottom > R.top;
}

// Returns a signed int so that two channels can be subtracted without wrapping.
inline int Chan(TspColor c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Runs the colour of every pixel that is not fully transparent through
// `recolor`; the alpha stays as it is.
template <typename F>
void RecolorOpaque(TspColor* bits, std::size_t count, F&& recolor)
{
    for (std::size_t i = 0; i < count; ++i)
        if (bits[i] >> 24)
            bits[i] = (recolor(bits[i]) & 0xFFFFFF) | (bits[i] & 0xFF000000u);
}

}  // namespace

void AddBitmapToList(TspBitmap* Bitmap)
{
    auto& list = LiveList();
    if (!list)
        list = std::make_unique<std::vector<TspBitmap*>>();
    list->push_back(Bitmap);
}

void RemoveBitmapFromList(TspBitmap* Bitmap)
{
    auto& list = LiveList();
    if (!list)
        return;
    auto it = std::find(list->begin(), list->end(), Bitmap);
    if (it != list->end())
        list->erase(it);
}

TspBitmap* FindBitmapByDC(HDC DC)
{
    auto& list = LiveList();
    if (!list || !DC)
        return nullptr;
    for (TspBitmap* b : *list)
        if (b->DC() == DC)
            return b;
    return nullptr;
}

int LiveBitmapCount()
{
    auto& list = LiveList();
    return list ? static_cast<int>(list->size()) : 0;
}

TspBitmap::TspBitmap() : FBitmapInfo(TopDownDIBInfo(0, 0)) {}

TspBitmap::~TspBitmap()
{
    // Leaves the list first, so a search by DC can't return a bitmap that is being destroyed. The
    // canvas then lets go of the DC before ReleasePixels deletes it.
    RemoveBitmapFromList(this);
    if (FCanvas) {
        SetBitmapCanvasHandle(FCanvas, nullptr);
        FreeBitmapCanvas(FCanvas);
        FCanvas = nullptr;
    }
    ReleasePixels();
}

void TspBitmap::ReleasePixels()
{
    // The DC goes first, because GDI won't delete a bitmap that is still selected into one. The
    // size fields are left alone; SetSize resets them itself.
    if (FDC) {
        DeleteDC(FDC);
        FDC = nullptr;
    }
    if (FHandle) {
        DeleteObject(FHandle);
        FHandle = nullptr;
    }
    FBits = nullptr;
}

void TspBitmap::SetSize(int AWidth, int AHeight)
{
    // Negative sizes count as their absolute value, so -20 means 20. The lowest int has no
    // positive counterpart, hence CheckedNeg and not a bare minus.
    AWidth = AWidth < 0 ? CheckedNeg(AWidth) : AWidth;
    if (AWidth == 0)
        return;
    AHeight = AHeight < 0 ? CheckedNeg(AHeight) : AHeight;
    // An unchanged size keeps the buffer along with its pixels, so callers that need a blank
    // bitmap must clear it themselves.
    if (AHeight == 0 || (AWidth == FWidth && AHeight == FHeight && FHandle))
        return;

    ReleasePixels();
    // A failure below leaves a consistent empty bitmap: no pixels, no size,
    // no entry in the live list.
    RemoveBitmapFromList(this);
    FWidth = 0;
    FHeight = 0;
    // The canvas object outlives the resize, so pointers from Canvas() stay good; only its DC is
    // taken away here and replaced further down.
    if (FCanvas)
        SetBitmapCanvasHandle(FCanvas, nullptr);

    FBitmapInfo = TopDownDIBInfo(AWidth, AHeight);
    void* bits = nullptr;
    FHandle = CreateDIBSection(nullptr, &FBitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!FHandle || !bits) {
        if (FHandle)
            DeleteObject(FHandle);
        FHandle = nullptr;
        throw Exception("Can't allocate the DIB handle");
    }
    FDC = CreateCompatibleDC(nullptr);
    if (!FDC) {
        ReleasePixels();
        throw Exception("Can't create compatible DC");
    }
    if (!SelectObject(FDC, FHandle)) {
        ReleasePixels();
        throw Exception("Can't bslect an object into DC");
    }
    // The memory belongs to the DIB section and goes away with FHandle; it is never freed through
    // FBits.
    FBits = static_cast<PspColorArray>(bits);
    RemoveBitmapFromList(this);
    AddBitmapToList(this);
    if (FCanvas)
        SetBitmapCanvasHandle(FCanvas, FDC);
    // Set last, so a size other than zero implies that the pixels and the DC exist.
    FWidth = AWidth;
    FHeight = AHeight;
}

TCanvas* TspBitmap::Canvas()
{
    // Made on first request and owned by the bitmap. Later calls to SetSize hand it each new DC.
    if (!FCanvas)
        FCanvas = CreateBitmapCanvas(FDC);
    return FCanvas;
}

TspColor TspBitmap::GetPixel(int X, int Y) const
{
    // Outside the bitmap the answer is 0, the same as for a fully transparent black pixel.
    if (!FBits || X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        return 0;
    return *GetPixelPtr(X, Y);
}

void TspBitmap::SetPixel(int X, int Y, TspColor Color)
{
    if (FBits && X >= 0 && Y >= 0 && X < FWidth && Y < FHeight)
        *GetPixelPtr(X, Y) = Color;
}

void TspBitmap::Clear(TspColor Color)
{
    if (!FBits)
        return;
    for (int y = 0; y < FHeight; ++y)
        RowKernels.FillRow(GetScanLinePtr(y), FWidth, Color);
}

void TspBitmap::FillRect(TRect R, TspColor Color)
{
    if (!FBits || !CutToBitmap(R, FWidth, FHeight))
        return;
    // With FAlphaBlend set, the colour is laid over the existing pixels by way of one prepared
    // row; otherwise it replaces them, alpha included.
    if (FAlphaBlend) {
        TMMXGuard guard;
        std::vector<TspColor> row(static_cast<std::size_t>(R.Width()), Color);
        for (int y = R.top; y < R.bottom; ++y)
            RowKernels.BlendRow(row.data(), GetPixelPtr(R.left, y), R.Width());
    } else {
        // The kernel takes inclusive limits, bottom and right first: (2, 3, 10, 8) is passed as 7,
        // 9, 3, 2.
        RowKernels.FillRectPixels(FBits, FWidth, FHeight, Color, R.bottom - 1, R.right - 1, R.top, R.left);
    }
}

void TspBitmap::SetAlpha(Byte Alpha)
{
    if (Empty())
        return;
    for (int y = 0; y < FHeight; ++y)
        RowKernels.SetAlphaRow(GetScanLinePtr(y), FWidth, Alpha);
}

void TspBitmap::SetAlpha(Byte Alpha, TRect Rect)
{
    if (Rect.Width() == 0 || Rect.Height() == 0 || !FBits)
        return;
    if (!CutToBitmap(Rect, FWidth, FHeight))
        return;
    RowKernels.SetAlphaRect(FBits, FWidth, FHeight, Alpha, Rect.bottom - 1, Rect.right - 1, Rect.top, Rect.left);
}

void TspBitmap::CheckRGBA()
{
    if (!FBits)
        return;
    const std::size_t n = static_cast<std::size_t>(FWidth) * FHeight;
    for (std::size_t i = 0; i < n; ++i) {
        const TspColor c = FBits[i];
        const TspColor a = c >> 24;
        TspColor r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // Premultiplied colour can't exceed its alpha, so each channel is capped: alpha 100 with
        // red 180 gives red 100. Nothing is scaled here, so a second run changes nothing.
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
        FBits[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

// Turns straight colour into premultiplied, unlike the capping in CheckRGBA. It must run once per
// picture, as a second run would darken partly transparent pixels again. Alpha 128 with red 255
// gives (65280 + 255) / 510 = 128.
void TspBitmap::CheckRGBA2()
{
    if (!FBits)
        return;
    const std::size_t n = static_cast<std::size_t>(FWidth) * FHeight;
    for (std::size_t i = 0; i < n; ++i) {
        const TspColor c = FBits[i];
        const TspColor a = c >> 24;
        // Round(a * c / 255) with halves to even, in integers: a * c / 255
        // is never exactly a half, since 255 is odd.
        auto pm = [a](TspColor v) { return (a * v * 2 + 255) / 510; };
        FBits[i] = (a << 24) | (pm((c >> 16) & 0xFF) << 16) | (pm((c >> 8) & 0xFF) << 8) | pm(c & 0xFF);
    }
}

void TspBitmap::CheckingAlphaBlend()
{
    FAlphaBlend = false;
    if (!FBits)
        return;
    const std::size_t n = static_cast<std::size_t>(FWidth) * FHeight;
    for (std::size_t i = 0; i < n; ++i) {
        const TspColor a = FBits[i] >> 24;
        // One partly transparent pixel settles it. A picture with only alpha 0 and 255 leaves the
        // flag off.
        if (a != 0 && a != 255) {
            FAlphaBlend = true;
            return;
        }
    }
}

// Nothing calls the rectangle overloads; they look at the whole bitmap like
// the plain ones.
void TspBitmap::CheckingAlphaBlend(TRect) { CheckingAlphaBlend(); }
void TspBitmap::CheckingTransparent(TRect, TspColor Color) { CheckingTransparent(Color); }

void TspBitmap::CheckingTransparent(TspColor Color)
{
    FTransparent = false;
    if (!FBits)
        return;
    const int r0 = Chan(Color, 16), g0 = Chan(Color, 8), b0 = Chan(Color, 0);
    const std::size_t n = static_cast<std::size_t>(FWidth) * FHeight;
    for (std::size_t i = 0; i < n; ++i) {
        const TspColor c = FBits[i];
        // Each channel may be off by up to 5: for a key red of 255, 250 matches and 249 doesn't.
        // Alpha isn't compared. The flag is set afterwards even if no pixel matched.
        if (std::abs(Chan(c, 16) - r0) < 6 && std::abs(Chan(c, 8) - g0) < 6 && std::abs(Chan(c, 0) - b0) < 6)
            FBits[i] = spKeyColor;
    }
    FTransparent = true;
}

void TspBitmap::Assign(TPersistent* Source)
{
    if (auto* src = dynamic_cast<TspBitmap*>(Source)) {
        if (src == this)
            return;
        SetSize(src->Width(), src->Height());
        if (Empty())
            return;
        if (src->Bits() && src->Width() == FWidth && src->Height() == FHeight)
            for (int y = 0; y < FHeight; ++y)
                RowKernels.CopyRow(src->GetScanLinePtr(y), GetScanLinePtr(y), FWidth);
        FName = src->Name();
        FTransparent = src->Transparent();
        FAlphaBlend = src->AlphaBlend();
        return;
    }
    if (AssignBitmapFromPicture(*this, Source))
        return;
    TPersistent::Assign(Source);
}

void TspBitmap::AssignTo(TPersistent* Dest)
{
    if (AssignBitmapToPicture(*this, Dest))
        return;
    TPersistent::AssignTo(Dest);
}

void TspBitmap::ChangeBitmapBrightness(int DeltaBrightness)
{
    if (DeltaBrightness == 0 || !FBits)
        return;
    RecolorOpaque(FBits, static_cast<std::size_t>(FWidth) * FHeight,
                  [DeltaBrightness](TspColor c) { return ChangeColorBrightness(c, DeltaBrightness); });
}

void TspBitmap::ChangeBitmapSat(int DeltaSat)
{
    if (DeltaSat == 0 || !FBits)
        return;
    RecolorOpaque(FBits, static_cast<std::size_t>(FWidth) * FHeight,
                  [DeltaSat](TspColor c) { return ChangeColorSaturation(c, DeltaSat); });
}

void TspBitmap::ChangeBitmapHue(int DeltaHue)
{
    if (DeltaHue == 0 || !FBits)
        return;
    RecolorOpaque(FBits, static_cast<std::size_t>(FWidth) * FHeight,
                  [DeltaHue](TspColor c) { return ChangeColorHue(c, DeltaHue); });
}

// Has no early exit for 0, unlike the delta methods, because here 0 is a hue to set and not "no
// change".
void TspBitmap::SetBitmapHue(int Hue)
{
    if (!FBits)
        return;
    RecolorOpaque(FBits, static_cast<std::size_t>(FWidth) * FHeight,
                  [Hue](TspColor c) { return SetColorHue(c, Hue); });
}

void TspBitmap::FlipVert()
{
    if (!FBits || FHeight < 2)
        return;
    std::vector<TspColor> row(static_cast<std::size_t>(FWidth));
    // Each step swaps two rows, so going past the middle would swap them back. With 5 rows, 0 and
    // 4 then 1 and 3 trade places and row 2 stays.
    for (int y = 0; y < FHeight / 2; ++y) {
        TspColor* a = GetScanLinePtr(y);
        TspColor* b = GetScanLinePtr(FHeight - 1 - y);
        RowKernels.CopyRow(a, row.data(), FWidth);
        RowKernels.CopyRow(b, a, FWidth);
        RowKernels.CopyRow(row.data(), b, FWidth);
    }
}

// Makes a mirror image that fades out: the picture is flipped, then alpha is scaled by a factor
// falling from 1 to 0 at half height, and divided by Divisor, which must not be 0. With 4 rows,
// alpha 255 and Divisor 2, the rows get 127, 64, 0 and 0.
void TspBitmap::FadeAlpha(int Divisor)
{
    if (!FBits)
        return;
    FlipVert();
    double f = 1.0;
    const double step = 2.0 / FHeight;
    for (int y = 0; y < FHeight; ++y) {
        TspColor* row = GetScanLinePtr(y);
        for (int x = 0; x < FWidth; ++x) {
            const TspColor a = row[x] >> 24;
            if (a == 0)
                continue;
            const std::int64_t v = Round(a * f) / Divisor;
            // Below the middle f is negative; without the cut to 0 the cast would wrap and leave a
            // stray alpha.
            const TspColor na = v < 0 ? 0 : static_cast<TspColor>(v);
            row[x] = (row[x] & 0xFFFFFF) | (na << 24);
        }
        f -= step;
    }
}

// The divisor sets the strength of the top row: alpha 255 becomes 85 here, 63 in Reflection2 and
// 127 in Reflection3. Each call flips the bitmap itself, so these don't work on a copy.
void TspBitmap::Reflection() { FadeAlpha(3); }
void TspBitmap::Reflection2() { FadeAlpha(4); }
void TspBitmap::Reflection3() { FadeAlpha(2); }
