/*
 * Builds control images of any size from one skin picture and turns black and white masks into
 * window regions. The image routines pack their points into a TGeometry and let LayFrame lay sides
 * and corners and LayClient the middle, both through a TComposer that draws to a bitmap or
 * straight to a canvas. For a region, CreateSkinRegion has CreateBorderMasks lay the mask out as
 * four border bands at the new size, and RegionFromBorderMasks joins their black pixels with the
 * client rectangle. Finished regions belong to the caller.
 */
#include "skin/core/SkinImage.h"

#include "skin/core/SkinComposer.h"

#include "platform/gui/Graphics.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/rtl/Checked.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace skincompose;

// The plain points and ClRect are measured from the top left of SkinRect, the New ones in the
// finished image. A corner point may lie further in than the client edge, which makes that corner
// L-shaped.
struct TGeometry {
    TPoint LTPt, RTPt, LBPt, RBPt;
    TRect ClRect;
    TPoint NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint;
    TRect NewClRect;
};

// The client section into Target, cut at its far edges.
void LayClient(TComposer& c, const TRect& cl, const TRect& Target, bool StretchEffect, TspStretchType StretchType)
{
    // Both ways fill the same Target: stretching takes the rectangle itself, tiling its origin and
    // size.
    if (StretchEffect)
        c.StretchClient(cl, Target, StretchType, true);
    else
        c.TileClient(cl, Target.left, Target.top, Sub(Target.right, Target.left), Sub(Target.bottom, Target.top));
}

// Whether the geometry has a middle to compose from at all.
bool Composable(const TGeometry& g, TBitmap* Src)
{
    // If the left top and right bottom points share an x or a y, there is no strip between the
    // corners to repeat or stretch. Src is tested for null before it is asked whether it is empty.
    return g.RBPt.x != g.LTPt.x && g.RBPt.y != g.LTPt.y && Src && !Src->Empty();
}

// The sides and corners of a Width x Height image, no client.
void LayFrame(TComposer& c, const TGeometry& g, const TRect& SkinRect, int Width, int Height, bool LeftStretch,
              bool TopStretch, bool RightStretch, bool BottomStretch, bool noRight)
{
    // The size of the skin section, which is also the right and bottom limit of the source
    // coordinates below.
    const LONG PW = Sub(SkinRect.right, SkinRect.left), PH = Sub(SkinRect.bottom, SkinRect.top);
    const TRect& cl = g.ClRect;
    const TRect& nc = g.NewClRect;

    // Top side.
    const LONG topEnd = noRight ? Width : g.NewRTPoint.x;
    // Stretching scales the source strip once, tiling repeats it: a strip 10 wide over a gap of
    // 100 is widened tenfold or laid ten times. Without a right side the strip runs on to Width,
    // over the place of the right corner.
    if (TopStretch)
        c.Copy(TRect(g.NewLTPoint.x, 0, topEnd, nc.top), TRect(g.LTPt.x, 0, g.RTPt.x, cl.top));
    else
        c.TileX(g.LTPt.x, g.RTPt.x, 0, cl.top, g.NewLTPoint.x, topEnd, 0, nc.top);
    // Bottom side.
    const LONG bottomEnd = noRight ? Width : g.NewRBPoint.x;
    if (BottomStretch)
        c.Copy(TRect(g.NewLBPoint.x, nc.bottom, bottomEnd, Height), TRect(g.LBPt.x, cl.bottom, g.RBPt.x, PH));
    else
        c.TileX(g.LBPt.x, g.RBPt.x, cl.bottom, PH, g.NewLBPoint.x, bottomEnd, nc.bottom, Height);
    // Left side.
    if (LeftStretch)
        c.Copy(TRect(0, g.NewLTPoint.y, nc.left, g.NewLBPoint.y), TRect(0, g.LTPt.y, cl.left, g.LBPt.y));
    else
        c.TileY(g.LTPt.y, g.LBPt.y, 0, cl.left, g.NewLTPoint.y, g.NewLBPoint.y, 0, nc.left);
    // Right side.
    if (!noRight) {
        if (RightStretch)
            c.Copy(TRect(nc.right, g.NewRTPoint.y, Width, g.NewRBPoint.y), TRect(cl.right, g.RTPt.y, PW, g.RBPt.y));
        else
            c.TileY(g.RTPt.y, g.RBPt.y, cl.right, PW, g.NewRTPoint.y, g.NewRBPoint.y, nc.right, Width);
    }
    // Corners, each in two parts along its bands.
    c.Copy(TRect(0, 0, g.NewLTPoint.x, nc.top), TRect(0, 0, g.LTPt.x, cl.top));
    // The second arm of the L. With the client at (4, 20) and the corner point at (30, 40), the
    // first copy takes 30 x 20 pixels across the top and this one the 4 x 20 pixels below them, so
    // the client area is not touched.
    c.Copy(TRect(0, nc.top, nc.left, g.NewLTPoint.y), TRect(0, cl.top, cl.left, g.LTPt.y));
    if (!noRight) {
        c.Copy(TRect(g.NewRTPoint.x, 0, Width, nc.top), TRect(g.RTPt.x, 0, PW, cl.top));
        c.Copy(TRect(nc.right, nc.top, Width, g.NewRTPoint.y), TRect(cl.right, cl.top, PW, g.RTPt.y));
    }
    // At the bottom left the upright arm runs down to Height and takes the corner square, so the
    // flat arm starts at the client's left edge. At the bottom right it is the other way round.
    c.Copy(TRect(0, g.NewLBPoint.y, nc.left, Height), TRect(0, g.LBPt.y, cl.left, PH));
    c.Copy(TRect(nc.left, nc.bottom, g.NewLBPoint.x, Height), TRect(cl.left, cl.bottom, g.LBPt.x, PH));
    if (!noRight) {
        c.Copy(TRect(g.NewRBPoint.x, nc.bottom, Width, Height), TRect(g.RBPt.x, cl.bottom, PW, PH));
        c.Copy(TRect(nc.right, g.NewRBPoint.y, Width, nc.bottom), TRect(cl.right, g.RBPt.y, PW, cl.bottom));
    }
}

void Compose(const TGeometry& g, TBitmap* Dst, TBitmap* Src, const TRect& SkinRect, int Width, int Height,
             bool DrawClient, bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch,
             bool StretchEffect, TspStretchType StretchType, bool noRight)
{
    if (!Dst)
        return;
    // The size is set before the geometry is tested, so Dst has the requested size even when
    // nothing can be composed. A negative size counts as 0.
    Dst->SetSize(std::max(Width, 0), std::max(Height, 0));
    if (!Composable(g, Src) || Dst->Empty())
        return;
    TComposer c(Dst, Src, SkinRect);
    LayFrame(c, g, SkinRect, Width, Height, LeftStretch, TopStretch, RightStretch, BottomStretch, noRight);
    if (!DrawClient)
        return;
    const TRect& nc = g.NewClRect;
    // Without a right side the client also covers the columns up to Width that the border would
    // have taken.
    TRect target = nc;
    if (noRight)
        target.right = Width;
    LayClient(c, g.ClRect, target, StretchEffect, StretchType);
}

}  // namespace

void CreateSkinImage(TPoint LTPt, TPoint RTPt, TPoint LBPt, TPoint RBPt, TRect ClRect, TPoint NewLTPoint,
                     TPoint NewRTPoint, TPoint NewLBPoint, TPoint NewRBPoint, TRect NewClRect, TBitmap* Dst,
                     TBitmap* Src, TRect SkinRect, int Width, int Height, bool DrawClient, bool LeftStretch,
                     bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                     TspStretchType StretchType)
{
    const TGeometry g{LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect};
    Compose(g, Dst, Src, SkinRect, Width, Height, DrawClient, LeftStretch, TopStretch, RightStretch, BottomStretch,
            StretchEffect, StretchType, false);
}

// Forwards its arguments unchanged, so a change to CreateSkinImage takes effect here too.
void CreateSkinImage2(TPoint LTPt, TPoint RTPt, TPoint LBPt, TPoint RBPt, TRect ClRect, TPoint NewLTPoint,
                      TPoint NewRTPoint, TPoint NewLBPoint, TPoint NewRBPoint, TRect NewClRect, TBitmap* Dst,
                      TBitmap* Src, TRect SkinRect, int Width, int Height, bool DrawClient, bool LeftStretch,
                      bool TopStretch, bool RightStretch, bool BottomStretch, bool StretchEffect,
                      TspStretchType StretchType)
{
    CreateSkinImage(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect, Dst,
                    Src, SkinRect, Width, Height, DrawClient, LeftStretch, TopStretch, RightStretch, BottomStretch,
                    StretchEffect, StretchType);
}

// Leaves out the right side and both right corners; the right stretch flag is therefore ignored.
// The right points are still needed: RTPt.x and RBPt.x end the source strips, and RBPt takes part
// in the test for a middle.
void CreateLeftSkinImage(TPoint LTPt, TPoint RTPt, TPoint LBPt, TPoint RBPt, TRect ClRect, TPoint NewLTPoint,
                         TPoint NewRTPoint, TPoint NewLBPoint, TPoint NewRBPoint, TRect NewClRect, TBitmap* Dst,
                         TBitmap* Src, TRect SkinRect, int Width, int Height, bool DrawClient, bool LeftStretch,
                         bool TopStretch, bool, bool BottomStretch, bool StretchEffect, TspStretchType StretchType)
{
    const TGeometry g{LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect};
    Compose(g, Dst, Src, SkinRect, Width, Height, DrawClient, LeftStretch, TopStretch, false, BottomStretch,
            StretchEffect, StretchType, true);
}

void CreateStretchImage(TBitmap* Dst, TBitmap* Src, TRect SkinRect, TRect ClRect, bool DrawClient)
{
    if (!Dst)
        return;
    const LONG PW = Sub(SkinRect.right, SkinRect.left), PH = Sub(SkinRect.bottom, SkinRect.top);
    // The target size is read from Dst, so the caller has to size it first.
    const int W = Dst->Width(), H = Dst->Height();
    TRect nc = ClRect;
    // Keeps the right and bottom borders at their original thickness. With a section 50 wide, a
    // client ending at 40 and Dst 200 wide, the border is 10 and the new client ends at 190.
    nc.right = Sub(W, Sub(PW, ClRect.right));
    nc.bottom = Sub(H, Sub(PH, ClRect.bottom));
    // The corner points are put on the corners of the client, so the corners are plain rectangles
    // and the second arms come out empty.
    const TPoint lt(ClRect.left, ClRect.top), rt(ClRect.right, ClRect.top), lb(ClRect.left, ClRect.bottom),
        rb(ClRect.right, ClRect.bottom);
    const TPoint nlt(nc.left, nc.top), nrt(nc.right, nc.top), nlb(nc.left, nc.bottom), nrb(nc.right, nc.bottom);
    CreateSkinImage(lt, rt, lb, rb, ClRect, nlt, nrt, nlb, nrb, nc, Dst, Src, SkinRect, W, H, DrawClient, true, true,
                    true, true, true, kStretchFull);
}

void CreateSkinClientImage(TRect ClRect, TRect NewClRect, TBitmap* Dst, TBitmap* Src, TRect SkinRect, int Width,
                           int Height, bool StretchEffect, TspStretchType StretchType)
{
    if (!Dst)
        return;
    Dst->SetSize(std::max(Width, 0), std::max(Height, 0));
    // Tiling uses only the size of NewClRect and starts at (0, 0), as Dst holds the client alone
    // and no frame around it.
    const LONG w = Sub(NewClRect.right, NewClRect.left), h = Sub(NewClRect.bottom, NewClRect.top);
    if (w == 0 || h == 0 || !Src || Src->Empty() || Dst->Empty())
        return;
    TComposer c(Dst, Src, SkinRect);
    if (StretchEffect)
        c.StretchClient(ClRect, NewClRect, StretchType, false);
    else
        c.TileClient(ClRect, 0, 0, w, h);
}

void PaintSkinFrame(TCanvas* Dst, int CanvasWidth, int CanvasHeight, TPoint LTPt, TPoint RTPt, TPoint LBPt,
                    TPoint RBPt, TRect ClRect, TPoint NewLTPoint, TPoint NewRTPoint, TPoint NewLBPoint,
                    TPoint NewRBPoint, TRect NewClRect, TBitmap* Src, TRect SkinRect, int Width, int Height,
                    bool LeftStretch, bool TopStretch, bool RightStretch, bool BottomStretch)
{
    const TGeometry g{LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect};
    // A canvas is neither resized nor cleared here. When a test fails, what was on it stays.
    if (!Dst || CanvasWidth <= 0 || CanvasHeight <= 0 || Width <= 0 || Height <= 0 || !Composable(g, Src))
        return;
    TComposer c(Dst, CanvasWidth, CanvasHeight, Src, SkinRect);
    LayFrame(c, g, SkinRect, Width, Height, LeftStretch, TopStretch, RightStretch, BottomStretch, false);
}

void PaintSkinClient(TCanvas* Dst, int W, int H, TBitmap* Src, TRect SkinRect, TRect ClRect, TRect Area,
                     bool StretchEffect, TspStretchType StretchType)
{
    if (!Dst || !Src || Src->Empty() || W <= 0 || H <= 0)
        return;
    TComposer c(Dst, W, H, Src, SkinRect);
    // Area is in canvas coordinates; W and H are the extent of the whole canvas and not of the
    // area to fill.
    LayClient(c, ClRect, Area, StretchEffect, StretchType);
}

// ---- masks ----

TFBitmap::TFBitmap(HBITMAP HBmp)
{
    // On each early return Bits has not been set to a pixel buffer. CreateRgnDataFromMask tests
    // Bits before it reads any row.
    BITMAP bm;
    if (!GetObject(HBmp, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    // The copy is top-down with 24 bits per pixel, so row 0 is the top row and each pixel is three
    // bytes whatever format HBmp has.
    bmHeader = TopDownDIBInfo(bm.bmWidth, bm.bmHeight, 24).bmiHeader;
    bmInfo.bmiHeader = bmHeader;
    void* bits = nullptr;
    Handle = CreateDIBSection(nullptr, &bmInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!Handle || !bits) {
        if (Handle)
            DeleteObject(Handle);
        Handle = nullptr;
        return;
    }
    Bits = static_cast<BYTE*>(bits);
    Width = bm.bmWidth;
    Height = bm.bmHeight;
    HDC screen = GetDC(nullptr);
    // GetDIBits converts the pixels to the format in bmInfo. It needs a device context for that,
    // and the screen's is given back straight away.
    GetDIBits(screen, HBmp, 0, static_cast<UINT>(Height), Bits, &bmInfo, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Rows of a DIB are padded to a multiple of 4 bytes, and for 3-byte pixels the padding equals
    // Width % 4: a width of 5 gives 15 + 1 = 16 bytes, a width of 6 gives 18 + 2 = 20.
    Gap = Width % 4;
    RowInc = Width * 3 + Gap;
    Size = CheckedMul(RowInc, Height);
    Pixels.resize(static_cast<std::size_t>(Height));
    for (int y = 0; y < Height; ++y)
        Pixels[static_cast<std::size_t>(y)] = reinterpret_cast<TFBColor*>(Bits + static_cast<std::ptrdiff_t>(y) * RowInc);
    hDC = CreateCompatibleDC(nullptr);
    SelectObject(hDC, Handle);
}

TFBitmap::~TFBitmap()
{
    // The context goes first, because a bitmap cannot be deleted while it is selected into one.
    if (hDC)
        DeleteDC(hDC);
    if (Handle)
        DeleteObject(Handle);
}

// Returns the size in bytes of a block for ExtCreateRegion and stores the block in RgnData; the
// caller releases it with std::free. A result of 0 means that no block was made and RgnData is
// unchanged.
int CreateRgnDataFromMask(TBitmap* Mask, int OffsetX, int OffsetY, void*& RgnData)
{
    if (!Mask || Mask->Empty() || Mask->Width() <= 0 || Mask->Height() <= 0)
        return 0;
    TFBitmap fb(Mask->Handle());
    if (!fb.Bits)
        return 0;
    // Runs are collected first and copied once; the list grows as needed
    // (a dense mask has more runs than any fixed table would hold).
    std::vector<RECT> runs;
    // These sums are the largest coordinates that can occur. Checking them here lets the additions
    // in the loop go unchecked.
    const LONG right = CheckedAdd<LONG>(fb.Width, OffsetX), bottom = CheckedAdd<LONG>(fb.Height, OffsetY);
    for (int y = 0; y < fb.Height; ++y) {
        const TFBColor* row = fb.Pixels[static_cast<std::size_t>(y)];
        int x = 0;
        while (x < fb.Width) {
            // Only pure black belongs to the region; a pixel with a single channel at 1 is already
            // outside.
            if (row[x].r + row[x].g + row[x].b != 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < fb.Width && row[x].r + row[x].g + row[x].b == 0)
                ++x;
            // Right and bottom are exclusive. Black pixels 3 to 7 in row 5 with offsets (10, 20)
            // give the rectangle (13, 25, 18, 26).
            runs.push_back(RECT{start + OffsetX, y + OffsetY, x + OffsetX, y + OffsetY + 1});
        }
    }
    (void)right;
    (void)bottom;
    const int n = CheckedCast<int>(runs.size());
    // A header of 32 bytes and 16 bytes per rectangle, so three runs need 80. A mask without black
    // pixels still gives a block of 32.
    const int size = CheckedAdd(32, CheckedMul(16, n));
    auto* block = static_cast<BYTE*>(std::calloc(static_cast<std::size_t>(size), 1));
    if (!block)
        throw EOutOfResources("Out of memory for region data");
    RGNDATAHEADER h;
    h.dwSize = 32;
    h.iType = RDH_RECTANGLES;
    h.nCount = static_cast<DWORD>(n);
    h.nRgnSize = 0;
    // The bounds are those of the whole mask moved by the offsets, not the tightest box around the
    // runs.
    h.rcBound = RECT{OffsetX, OffsetY, right, bottom};
    std::memcpy(block, &h, sizeof h);
    if (n)
        std::memcpy(block + 32, runs.data(), runs.size() * sizeof(RECT));
    RgnData = block;
    return size;
}

void CreateRegionFromMask(HRGN& Rgn, TBitmap* Mask)
{
    void* data = nullptr;
    const int size = CreateRgnDataFromMask(Mask, 0, 0, data);
    // There is no block to free in this case. The handle Rgn had before is overwritten and not
    // deleted, so the caller has to release an old region first.
    if (size == 0) {
        Rgn = nullptr;
        return;
    }
    Rgn = ExtCreateRegion(nullptr, static_cast<DWORD>(size), static_cast<const RGNDATA*>(data));
    // ExtCreateRegion makes its own region from the data, so the block can go even if the call
    // failed.
    std::free(data);
}

namespace {

void Band(TBitmap* b, int w, int h)
{
    // Starts the band all white, which means outside the region. Parts that no later copy reaches
    // therefore add nothing to the shape.
    b->SetSize(w, h);
    b->Canvas()->Brush()->SetColor(clWhite);
    b->Canvas()->Brush()->SetStyle(bsSolid);
    b->Canvas()->FillRect(TRect(0, 0, w, h));
}

void MaskCopy(TBitmap* dst, TBitmap* mask, const TRect& d, const TRect& s)
{
    // Empty and reversed rectangles are skipped, so callers can pass corner parts of zero width
    // without a test.
    if (d.right <= d.left || d.bottom <= d.top || s.right <= s.left || s.bottom <= s.top)
        return;
    dst->Canvas()->CopyRect(d, mask->Canvas(), s);
}

// Tiles of mask section [a, b) (rows when vertical) along a band from S,
// cut at E.
void MaskTiles(TBitmap* dst, TBitmap* mask, bool vertical, LONG a, LONG b, LONG o0, LONG o1, LONG S, LONG E)
{
    // Positions are worked out in 64 bits, so S + k * L cannot overflow near the ends of the LONG
    // range.
    const std::int64_t L = static_cast<std::int64_t>(b) - a;
    if (L <= 0 || E < S)
        return;
    const std::int64_t limit = vertical ? dst->Height() : dst->Width();
    // Starts at the first tile that reaches into the band: for S = -25 and L = 10, k is 2 and the
    // tile begins at -5. The loop ends at E or at the band's edge, whichever comes first.
    for (std::int64_t k = S < 0 ? -static_cast<std::int64_t>(S) / L : 0; S + k * L < std::min<std::int64_t>(E, limit);
         ++k) {
        const std::int64_t p = S + k * L;
        // Shortens the last tile. With S 0, E 25 and L 10 the third tile begins at 20, is cut by 5
        // and shows the first 5 columns of the section.
        const std::int64_t cut = std::max<std::int64_t>(0, p + L - E);
        if (L - cut <= 0)
            continue;
        if (vertical)
            MaskCopy(dst, mask, TRect(o0, static_cast<LONG>(p), o1, static_cast<LONG>(p + L - cut)),
                     TRect(o0, a, o1, static_cast<LONG>(b - cut)));
        else
            MaskCopy(dst, mask, TRect(static_cast<LONG>(p), 0, static_cast<LONG>(p + L - cut), o1 - o0),
                     TRect(a, o0, static_cast<LONG>(b - cut), o1));
    }
}

}  // namespace

void CreateBorderMasks(TPoint LTPt, TPoint RTPt, TPoint LBPt, TPoint RBPt, TRect ClRect, TPoint NewLTPoint,
                       TPoint NewRTPoint, TPoint NewLBPoint, TPoint NewRBPoint, TRect NewClRect, TBitmap* Mask,
                       TBitmap* TopMask, TBitmap* LeftMask, TBitmap* RightMask, TBitmap* BottomMask, int Width, int)
{
    if (!Mask || Mask->Empty())
        return;
    const LONG MW = Mask->Width(), MH = Mask->Height();
    const LONG bandH = Sub(NewClRect.bottom, NewClRect.top);
    // Thickness of the right and bottom borders, taken from the mask itself; these borders keep it
    // at any target size.
    const LONG RW = Sub(MW, ClRect.right), BH = Sub(MH, ClRect.bottom);

    // Left and right bands: side tiles from the band's top, then the corner
    // parts at both ends.
    auto side = [&](TBitmap* band, LONG bw, LONG c0, LONG c1, LONG topY, LONG bottomY) {
        if (!band || bw <= 0 || bandH <= 0)
            return;
        // Side bands are only as high as the new client. The top and bottom bands span the full
        // Width with the corners, so the four do not overlap.
        Band(band, bw, bandH);
        // The band's own columns are 0 .. bw; the mask's are c0 .. c1.
        const std::int64_t L = static_cast<std::int64_t>(bottomY) - topY;
        if (L > 0)
            for (std::int64_t p = 0; p < bandH; p += L) {
                const std::int64_t len = std::min<std::int64_t>(L, bandH - p);
                MaskCopy(band, Mask, TRect(0, static_cast<LONG>(p), bw, static_cast<LONG>(p + len)),
                         TRect(c0, topY, c1, static_cast<LONG>(topY + len)));
            }
        // The lower and upper arms of L-shaped corners belong to the side bands. With ClRect.top
        // 20 and the corner point at y 30, mask rows 20 to 30 go to the top 10 rows. They are
        // copied after the tiles, which run over the whole band.
        const LONG topPart = Sub(topY, ClRect.top), bottomPart = Sub(ClRect.bottom, bottomY);
        if (topPart > 0)
            MaskCopy(band, Mask, TRect(0, 0, bw, topPart), TRect(c0, ClRect.top, c1, topY));
        if (bottomPart > 0)
            MaskCopy(band, Mask, TRect(0, bandH - bottomPart, bw, bandH), TRect(c0, bottomY, c1, ClRect.bottom));
    };
    side(LeftMask, ClRect.left, 0, ClRect.left, LTPt.y, LBPt.y);
    side(RightMask, RW, ClRect.right, MW, RTPt.y, RBPt.y);

    auto across = [&](TBitmap* band, LONG bh, LONG r0, LONG r1, LONG a, LONG b, LONG S, LONG E) {
        if (!band || bh <= 0 || Width <= 0)
            return;
        Band(band, Width, bh);
        if (b != a)
            MaskTiles(band, Mask, false, a, b, r0, r1, S, E);
        // The left corner keeps its mask width a. The right one fills the columns from E to Width
        // with the mask from b on, and is scaled if the two widths differ.
        MaskCopy(band, Mask, TRect(0, 0, a, bh), TRect(0, r0, a, r1));
        MaskCopy(band, Mask, TRect(E, 0, Width, bh), TRect(b, r0, MW, r1));
    };
    across(TopMask, ClRect.top, 0, ClRect.top, LTPt.x, RTPt.x, NewLTPoint.x, NewRTPoint.x);
    across(BottomMask, BH, ClRect.bottom, MH, LBPt.x, RBPt.x, NewLBPoint.x, NewRBPoint.x);
    (void)NewLBPoint;
    (void)NewRBPoint;
}

HRGN RegionFromBorderMasks(TBitmap* TopMask, TBitmap* LeftMask, TBitmap* RightMask, TBitmap* BottomMask,
                           TRect NewClRect)
{
    std::vector<HRGN> parts;
    auto add = [&](TBitmap* band, int dx, int dy) {
        // A band that CreateBorderMasks skipped, for a border of zero thickness for example, is
        // still empty and adds no part.
        if (!band || band->Empty() || band->Width() <= 0 || band->Height() <= 0)
            return;
        void* data = nullptr;
        const int size = CreateRgnDataFromMask(band, dx, dy, data);
        if (size == 0)
            return;
        parts.push_back(ExtCreateRegion(nullptr, static_cast<DWORD>(size), static_cast<const RGNDATA*>(data)));
        std::free(data);
    };
    add(TopMask, 0, 0);
    // The offsets move each band from its own origin to its place in the window: the bottom band
    // below the client, the side bands beside it.
    add(BottomMask, 0, NewClRect.bottom);
    add(LeftMask, 0, NewClRect.top);
    add(RightMask, NewClRect.right, NewClRect.top);
    // The client rectangle is inside the region as a whole; the mask is not consulted for it.
    if (NewClRect.right > NewClRect.left && NewClRect.bottom > NewClRect.top)
        parts.push_back(CreateRectRgn(NewClRect.left, NewClRect.top, NewClRect.right, NewClRect.bottom));
    if (parts.empty())
        return nullptr;
    // CombineRgn needs an existing region as its destination, so the union starts from an empty
    // one.
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    for (HRGN p : parts) {
        if (p)
            CombineRgn(rgn, rgn, p, RGN_OR);
        // CombineRgn has copied the area into rgn, so the part is no longer needed and would leak
        // without this.
        DeleteObject(p);
    }
    return rgn;
}

void CreateSkinRegion(HRGN& Rgn, TPoint LTPt, TPoint RTPt, TPoint LBPt, TPoint RBPt, TRect ClRect, TPoint NewLTPoint,
                      TPoint NewRTPoint, TPoint NewLBPoint, TPoint NewRBPoint, TRect NewClRect, TBitmap* Mask,
                      int Width, int Height)
{
    Rgn = nullptr;
    // If the new corners would overlap, no region is made and Rgn stays null. Corners that just
    // meet are accepted.
    if (NewRTPoint.x < NewLTPoint.x || NewLBPoint.y < NewLTPoint.y)
        return;
    TBitmap top, left, right, bottom;
    CreateBorderMasks(LTPt, RTPt, LBPt, RBPt, ClRect, NewLTPoint, NewRTPoint, NewLBPoint, NewRBPoint, NewClRect, Mask,
                      &top, &left, &right, &bottom, Width, Height);
    // With a null or empty Mask the four bands stay empty, and the result is the plain rectangle
    // of the new client, or null if that is empty too.
    Rgn = RegionFromBorderMasks(&top, &left, &right, &bottom, NewClRect);
}
