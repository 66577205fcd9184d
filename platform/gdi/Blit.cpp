/*
 * Copies, scales, combines and blends rectangles of pixels between surfaces, or from a caller's
 * bitmap memory onto a surface. Prepare turns the caller's rectangles into positive ranges plus
 * mirror flags, and MakePlan cuts them to the clip and to existing source pixels, leaving one
 * source column or row per destination position. RunPlan then walks the clip pieces, and
 * TRowSource delivers each piece's source row as 32-bit pixels to a sink that writes, keys or
 * blends it. Unscaled copies and blends between plain 32-bit surfaces skip the row reader. Each
 * public function takes its TSurfaceAccess before touching pixels, and a source sharing the
 * destination's memory is snapshotted before the first write.
 */
#include "platform/gdi/Blit.h"

#include "platform/gdi/Raster.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A half-open range [Start, Start + Size) along one direction. Negative only remembers that the
// caller's extent ran backwards; Prepare compares the flags of source and destination to decide on
// mirroring.
struct TAxis {
    LONG Start = 0;    // normalised start
    LONG Size = 0;     // normalised size (> 0)
    bool Negative = false;
};

TAxis Normalise(LONG origin, LONG extent)
{
    TAxis a;
    // Origin 10 with extent -4 gives Start 6, Size 4, Negative set, so positions 6 to 9 are
    // covered.
    a.Negative = extent < 0;
    a.Start = extent < 0 ? origin + extent : origin;
    a.Size = extent < 0 ? -extent : extent;
    return a;
}

// A source as the blit reads it: its layout (colours replaced for one-bit
// device-dependent bitmaps) and the rule for colour-to-mono conversion.
struct TSource {
    TPixelLayout Layout;
    // Layout.Colors may point at this array inside the same object, so a TSource must not be
    // copied or moved once PrepareSource has filled it.
    RGBQUAD Mono[2];
    bool ToMono = false;
    // Has zero in the alpha byte, so it can be compared with a pixel masked to its low 24 bits.
    DWORD MonoBk = 0;
};

RGBQUAD QuadOf(COLORREF c)
{
    RGBQUAD q;
    q.rgbRed = GetRValue(c);
    q.rgbGreen = GetGValue(c);
    q.rgbBlue = GetBValue(c);
    return q;
}

void PrepareSource(TSource& s, const TGdiBitmap* srcBmp, const TPixelLayout& layout, TDeviceContext& dst,
                   COLORREF srcBk)
{
    // The layout is copied, so replacing its colours below leaves the bitmap's own colour table
    // alone.
    s.Layout = layout;
    // A one-bit destination turns off the text and background colour mapping: one-bit sources then
    // keep their own table.
    bool dstMono = dst.Surface() && dst.Surface()->BitCount() == 1;
    if (srcBmp && srcBmp->MonoDDB && !dstMono) {
        s.Mono[0] = QuadOf(dst.State.TextColor);
        s.Mono[1] = QuadOf(dst.State.BkColor);
        s.Layout.Colors = s.Mono;
        s.Layout.ColorCount = 2;
    }
    // Only sets the rule: TRowSource::Get applies it after scaling, turning pixels equal to the
    // source background white and the others black.
    if (dstMono && layout.BitCount != 1) {
        s.ToMono = true;
        s.MonoBk = ColorRefToPixel(srcBk);
    }
}

// Maps destination columns (or rows) to source ones, nearest pixel. Entry i
// belongs to destination position dstStart + i.
void BuildMap(const TAxis& d, const TAxis& s, bool mirror, LONG from, LONG to, std::vector<LONG>& map)
{
    map.resize(static_cast<std::size_t>(std::max<LONG>(0, to - from)));
    for (LONG p = from; p < to; ++p) {
        // 64 bits, because t * s.Size can exceed a LONG. With d.Size 4, s.Start 10 and s.Size 2, t
        // = 0..3 gives columns 10, 10, 11, 11; mirrored, it gives 11, 11, 10, 10. The caller keeps
        // p inside d, so t stays in [0, d.Size).
        long long t = p - d.Start;
        if (mirror)
            t = d.Size - 1 - t;
        map[static_cast<std::size_t>(p - from)] = s.Start + static_cast<LONG>(t * s.Size / d.Size);
    }
}

// The sub-range [lo, hi) of destination positions whose source lies inside
// [0, limit); maps are monotonic, so that range is contiguous.
void ValidRange(const std::vector<LONG>& map, LONG from, LONG limit, LONG& lo, LONG& hi)
{
    LONG n = static_cast<LONG>(map.size());
    // Trims from both ends. When no entry is valid, a runs up to n and b stays there, so lo equals
    // hi and the caller sees an empty range.
    LONG a = 0, b = n;
    while (a < n && (map[static_cast<std::size_t>(a)] < 0 || map[static_cast<std::size_t>(a)] >= limit)) ++a;
    while (b > a && (map[static_cast<std::size_t>(b - 1)] < 0 || map[static_cast<std::size_t>(b - 1)] >= limit)) --b;
    lo = from + a;
    hi = from + b;
}

// Where a stretched transfer writes: the destination rectangle cut to the
// clip bounds and to the positions whose source pixel exists, plus the maps.
struct TPlan {
    TAxis DX, DY, SX, SY;
    bool MirrorX = false, MirrorY = false;
    // Source columns and rows then advance by exactly one per destination pixel, which lets a
    // whole row piece be read or copied from its first column.
    bool Identity = false;  // same size, no mirroring
    RECT Area{};            // surface coordinates of the destination
    std::vector<LONG> ColMap, RowMap;  // indexed from Area.left / Area.top
    bool Empty = true;
};

// Returns false when nothing is left to draw, which the callers report as success. Source parts
// outside the bitmap are trimmed, not refused: drawing 10 columns from source column -3 of a
// 5-pixel-wide bitmap leaves destination columns 3 to 7.
bool MakePlan(TDeviceContext& dst, const TAxis& dx, const TAxis& dy, const TAxis& sx, const TAxis& sy,
              bool mirrorX, bool mirrorY, LONG srcW, LONG srcH, TPlan& plan)
{
    plan.DX = dx; plan.DY = dy; plan.SX = sx; plan.SY = sy;
    plan.MirrorX = mirrorX; plan.MirrorY = mirrorY;
    plan.Identity = dx.Size == sx.Size && dy.Size == sy.Size && !mirrorX && !mirrorY;
    // Only the bounds of the clip are used here, to keep the maps short; ForEachClipPiece applies
    // its exact shape later.
    const RECT& cb = dst.ClipBounds();
    LONG x0 = std::max(dx.Start, cb.left), x1 = std::min(dx.Start + dx.Size, cb.right);
    LONG y0 = std::max(dy.Start, cb.top), y1 = std::min(dy.Start + dy.Size, cb.bottom);
    if (x0 >= x1 || y0 >= y1)
        return false;
    BuildMap(dx, sx, mirrorX, x0, x1, plan.ColMap);
    BuildMap(dy, sy, mirrorY, y0, y1, plan.RowMap);
    LONG lx, hx, ly, hy;
    ValidRange(plan.ColMap, x0, srcW, lx, hx);
    ValidRange(plan.RowMap, y0, srcH, ly, hy);
    if (lx >= hx || ly >= hy)
        return false;
    // The tail goes before the head, because hx - x0 counts from the untrimmed beginning.
    // Afterwards entry 0 of each map belongs to Area.left or Area.top, which the index arithmetic
    // elsewhere relies on.
    plan.ColMap.erase(plan.ColMap.begin() + (hx - x0), plan.ColMap.end());
    plan.ColMap.erase(plan.ColMap.begin(), plan.ColMap.begin() + (lx - x0));
    plan.RowMap.erase(plan.RowMap.begin() + (hy - y0), plan.RowMap.end());
    plan.RowMap.erase(plan.RowMap.begin(), plan.RowMap.begin() + (ly - y0));
    plan.Area = RECT{lx, ly, hx, hy};
    plan.Empty = false;
    return true;
}

// Produces the source pixels of each destination row piece and hands them
// to a sink: sink(y, x0, n, S).
class TRowSource {
public:
    // Plan and source are held by reference and must outlive this object.
    TRowSource(const TPlan& plan, const TSource& src, int mode) : FPlan(plan), FSrc(src), FMode(mode) {}

    // Returns a buffer owned by this object, valid until the next call. The piece must lie inside
    // plan.Area, since the maps have no entries beyond it.
    const DWORD* Get(LONG y, LONG x0, LONG n)
    {
        // Sized to exactly n, so the mono conversion below touches this piece's pixels and no
        // leftovers from a wider one.
        FOut.resize(static_cast<std::size_t>(n));
        LONG ci = x0 - FPlan.Area.left;
        if (FPlan.Identity) {
            LONG sy = FPlan.RowMap[static_cast<std::size_t>(y - FPlan.Area.top)];
            ReadPixels(FSrc.Layout, sy, FPlan.ColMap[static_cast<std::size_t>(ci)], n, FOut.data());
        } else if (FMode != COLORONCOLOR && (FPlan.SX.Size > FPlan.DX.Size || FPlan.SY.Size > FPlan.DY.Size)) {
            // Shrinking: HALFTONE averages the pixels a destination pixel
            // covers; the classic modes AND (BLACKONWHITE) or OR
            // (WHITEONBLACK) them, so black or white lines survive.
            Average(y, ci, n);
        } else {
            // Enlarging, or plain COLORONCOLOR: every destination pixel picks its nearest source
            // pixel out of one loaded row.
            LONG sy = FPlan.RowMap[static_cast<std::size_t>(y - FPlan.Area.top)];
            LoadRow(sy);
            for (LONG i = 0; i < n; ++i)
                FOut[static_cast<std::size_t>(i)] = FRow[static_cast<std::size_t>(FPlan.ColMap[static_cast<std::size_t>(ci + i)] - FRowX0)];
        }
        if (FSrc.ToMono)
            for (DWORD& p : FOut)
                p = (p & 0xFFFFFF) == FSrc.MonoBk ? 0xFFFFFFu : 0u;
        return FOut.data();
    }

private:
    void LoadRow(LONG sy)
    {
        // When enlarging, several destination rows share a source row, so it is read once. The
        // loaded columns span the plan's whole column map, not just one piece, so the row also
        // stays usable for the next clip piece.
        if (sy == FRowY)
            return;
        // The column map is monotonic: its ends are its smallest and largest
        // source columns.
        const LONG first = FPlan.ColMap.front(), last = FPlan.ColMap.back();
        FRowX0 = std::min(first, last);
        LONG n = std::max(first, last) - FRowX0 + 1;
        FRow.resize(static_cast<std::size_t>(n));
        ReadPixels(FSrc.Layout, sy, FRowX0, n, FRow.data());
        FRowY = sy;
    }

    // Source span [a, b) of destination position t along an axis.
    static void Span(const TAxis& d, const TAxis& s, bool mirror, LONG pos, LONG limit, LONG& a, LONG& b)
    {
        // Shrinking 5 source pixels to 2 gives [0, 2) and [2, 5): neighbouring spans meet without
        // gap or overlap, so each source pixel counts once.
        long long t = pos - d.Start;
        if (mirror)
            t = d.Size - 1 - t;
        a = s.Start + static_cast<LONG>(t * s.Size / d.Size);
        b = s.Start + static_cast<LONG>((t + 1) * s.Size / d.Size);
        // An axis that is enlarged while the other shrinks can yield an empty span. With 2 source
        // pixels on 4 positions, position 0 gives [0, 0), widened here to [0, 1).
        if (b <= a)
            b = a + 1;
        // The plan holds only positions whose first source pixel exists, so cutting the span to
        // the bitmap leaves at least one pixel and the average never divides by zero.
        a = std::max<LONG>(a, 0);
        b = std::min(b, limit);
        if (b <= a)
            b = a + 1;
    }

    void Average(LONG y, LONG ci, LONG n)
    {
        // Source column spans of every destination column, made once.
        if (FSpanA.empty()) {
            // Made for the full plan width, so that any later piece can find its spans at its
            // offset ci.
            LONG w = FPlan.Area.right - FPlan.Area.left;
            FSpanA.resize(static_cast<std::size_t>(w));
            FSpanB.resize(static_cast<std::size_t>(w));
            for (LONG i = 0; i < w; ++i)
                Span(FPlan.DX, FPlan.SX, FPlan.MirrorX, FPlan.Area.left + i, FSrc.Layout.Width,
                     FSpanA[static_cast<std::size_t>(i)], FSpanB[static_cast<std::size_t>(i)]);
        }
        LONG ya, yb;
        Span(FPlan.DY, FPlan.SY, FPlan.MirrorY, y, FSrc.Layout.Height, ya, yb);
        const LONG* xa = FSpanA.data() + ci;
        const LONG* xb = FSpanB.data() + ci;
        // Finds the source columns this piece needs, so that only those are read from each row.
        LONG lo = 0x7FFFFFFF, hi = -1;
        for (LONG i = 0; i < n; ++i) {
            lo = std::min(lo, xa[i]);
            hi = std::max(hi, xb[i]);
        }
        FRow.resize(static_cast<std::size_t>(hi - lo));
        if (FMode != HALFTONE) {
            bool andScans = FMode == BLACKONWHITE;
            // The neutral start for each operation: all ones for AND, zero for OR.
            std::fill(FOut.begin(), FOut.begin() + n, andScans ? 0xFFFFFFFFu : 0u);
            for (LONG sy = ya; sy < yb; ++sy) {
                ReadPixels(FSrc.Layout, sy, lo, hi - lo, FRow.data());
                const DWORD* row = FRow.data() - lo;
                for (LONG i = 0; i < n; ++i) {
                    DWORD& out = FOut[static_cast<std::size_t>(i)];
                    for (LONG sx = xa[i]; sx < xb[i]; ++sx)
                        out = andScans ? (out & row[sx]) : (out | row[sx]);
                }
            }
            // FRow is shared with LoadRow and no longer holds the row that FRowY would name, so
            // the cached row is forgotten.
            FRowY = -1;
            return;
        }
        // Four running sums per destination pixel, in the order blue, green, red, alpha.
        FSums.assign(static_cast<std::size_t>(n) * 4, 0);
        for (LONG sy = ya; sy < yb; ++sy) {
            ReadPixels(FSrc.Layout, sy, lo, hi - lo, FRow.data());
            const DWORD* row = FRow.data() - lo;
            DWORD* sum = FSums.data();
            for (LONG i = 0; i < n; ++i, sum += 4)
                for (LONG sx = xa[i]; sx < xb[i]; ++sx) {
                    DWORD p = row[sx];
                    sum[0] += p & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += (p >> 16) & 0xFF;
                    sum[3] += p >> 24;
                }
        }
        FRowY = -1;
        const DWORD* sum = FSums.data();
        for (LONG i = 0; i < n; ++i, sum += 4) {
            DWORD count = static_cast<DWORD>((xb[i] - xa[i]) * (yb - ya));
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3.
            auto avg = [count](DWORD v) { return (v + count / 2) / count; };
            FOut[static_cast<std::size_t>(i)] = avg(sum[0]) | (avg(sum[1]) << 8) | (avg(sum[2]) << 16) | (avg(sum[3]) << 24);
        }
    }

    std::vector<LONG> FSpanA, FSpanB;
    std::vector<DWORD> FSums;
    const TPlan& FPlan;
    const TSource& FSrc;
    int FMode;
    std::vector<DWORD> FOut, FRow;
    // No row loaded yet; planned source rows are never negative, so -1 cannot match one.
    LONG FRowY = -1;
    LONG FRowX0 = 0;
};

// Runs the plan over the DC's clip, giving each row piece its source pixels.
template <class Sink>
void RunPlan(TDeviceContext& dst, const TPlan& plan, const TSource& src, int mode, Sink&& sink)
{
    // One reader serves all pieces, so its buffers, cached row and column spans carry over from
    // piece to piece.
    TRowSource rows(plan, src, mode);
    ForEachClipPiece(dst, plan.Area, [&](const RECT& piece) {
        for (LONG y = piece.top; y < piece.bottom; ++y)
            sink(y, piece.left, piece.right - piece.left, rows.Get(y, piece.left, piece.right - piece.left));
    });
}

// A private copy of pixel memory that also serves as destination, so that
// overlapping transfers within one bitmap read the picture as it was.
struct TSnapshot {
    // Owns the memory that the layout passed to Take points to afterwards, so it has to outlive
    // every read through that layout.
    std::vector<BYTE> Bytes;
    void Take(TPixelLayout& layout)
    {
        // Copies the whole surface, not just the rectangle; stride and row order stay the same, so
        // Row() works unchanged on the copy.
        Bytes.assign(layout.Bits, layout.Bits + static_cast<std::size_t>(layout.Stride) * layout.Height);
        layout.Bits = Bytes.data();
    }
};

// Plain 32-bit to plain 32-bit copy, unscaled: whole rows with memcpy.
void CopyRows32(TDeviceContext& dst, const TPlan& plan, const TPixelLayout& src)
{
    // memcpy needs separate memory, so the caller must already have replaced a source that shares
    // the destination's bits with a snapshot.
    const TPixelLayout& d = *dst.Layout();
    ForEachClipPiece(dst, plan.Area, [&](const RECT& piece) {
        LONG sx = plan.ColMap[static_cast<std::size_t>(piece.left - plan.Area.left)];
        std::size_t bytes = static_cast<std::size_t>(piece.right - piece.left) * 4;
        for (LONG y = piece.top; y < piece.bottom; ++y) {
            LONG sy = plan.RowMap[static_cast<std::size_t>(y - plan.Area.top)];
            std::memcpy(d.Row(y) + piece.left * 4, src.Row(sy) + sx * 4, bytes);
        }
    });
}

// Extents beyond this cannot belong to any surface; refusing them keeps the
// coordinate arithmetic in range.
bool SaneExtent(long long v)
{
    // The limit is 2^27 = 134217728, so adding two accepted values stays below 2^28 and fits a
    // LONG.
    return v > -(1LL << 27) && v < (1LL << 27);
}

struct TBlitArgs {
    TDeviceContext* Dst = nullptr;
    TAxis DX, DY, SX, SY;
    bool MirrorX = false, MirrorY = false;
    bool Invalid = false;  // extents out of range, as opposed to empty
};

// Destination and source rectangles in surface coordinates.
bool Prepare(TDeviceContext& dst, int x, int y, int w, int h, TDeviceContext* src, int xs, int ys, int ws, int hs,
             TBlitArgs& a)
{
    a.Invalid = !SaneExtent(w) || !SaneExtent(h) || !SaneExtent(ws) || !SaneExtent(hs) || !SaneExtent(xs) ||
                !SaneExtent(ys);
    // Both an out-of-range and an empty rectangle return false; Invalid tells them apart, so that
    // the DC-to-DC blits can fail on the first and succeed on the second without drawing.
    if (a.Invalid || w == 0 || h == 0 || ws == 0 || hs == 0)
        return false;
    a.Dst = &dst;
    a.DX = Normalise(dst.ToSurfaceX(x), w);
    a.DY = Normalise(dst.ToSurfaceY(y), h);
    // Without a source DC the source coordinates are used as given, as pixel positions in the
    // caller's bitmap.
    a.SX = Normalise(src ? src->ToSurfaceX(xs) : xs, ws);
    a.SY = Normalise(src ? src->ToSurfaceY(ys) : ys, hs);
    // Two negative extents cancel out: a width of -4 on both sides copies unmirrored, while -4 on
    // one side alone flips the picture.
    a.MirrorX = a.DX.Negative != a.SX.Negative;
    a.MirrorY = a.DY.Negative != a.SY.Negative;
    return true;
}

// Shared by StretchBlt and the DIB functions, which pass no source bitmap. The layout comes by
// value because a snapshot may redirect its Bits.
BOOL TransferFromLayout(TDeviceContext& dst, const TBlitArgs& a, const TGdiBitmap* srcBmp, TPixelLayout srcLayout,
                        COLORREF srcBk, DWORD rop)
{
    const TPixelLayout* dl = dst.Layout();
    if (!dl)
        return FALSE_;
    BYTE index = RopIndex(rop);
    TPlan plan;
    if (!MakePlan(dst, a.DX, a.DY, a.SX, a.SY, a.MirrorX, a.MirrorY, srcLayout.Width, srcLayout.Height, plan))
        return TRUE_;
    TSnapshot snapshot;
    // Has to happen before any row is written; otherwise an overlapping scroll would read pixels
    // it had already overwritten.
    if (srcLayout.Bits == dl->Bits)
        snapshot.Take(srcLayout);
    bool dstMono = dl->BitCount == 1;
    bool srcMonoDDB = srcBmp && srcBmp->MonoDDB;
    // 0xCC is the index of SRCCOPY. One-bit device-dependent sources are kept out because their
    // colours depend on the target DC, which only PrepareSource applies.
    if (index == 0xCC && plan.Identity && dl->IsPlain32() && srcLayout.IsPlain32() && !srcMonoDDB && !dstMono) {
        CopyRows32(dst, plan, srcLayout);
        return TRUE_;
    }
    TSource src;
    PrepareSource(src, srcBmp, srcLayout, dst, srcBk);
    TBrushPattern pattern = PatternOf(dst, dst.State.Brush);
    // The operation still needs its source part, so a hollow brush counts as a pattern of pixel
    // value 0 here, whereas PatternOnly draws nothing for it.
    if (RopUsesPattern(index) && pattern.Null)
        pattern = SolidPattern(0);
    TSpanWriter writer(*dl);
    int mode = dst.State.StretchMode;
    RunPlan(dst, plan, src, mode, [&](LONG y, LONG x0, LONG n, const DWORD* s) {
        writer.Apply(y, x0, n, index, s, &pattern);
    });
    return TRUE_;
}

// Fills a rectangle with an operation that reads no source, and therefore hands the writer a null
// source row. Zero extents pass through as an empty rectangle.
BOOL PatternOnly(TDeviceContext& dst, int x, int y, int w, int h, DWORD rop)
{
    const TPixelLayout* dl = dst.Layout();
    if (!dl)
        return FALSE_;
    BYTE index = RopIndex(rop);
    if (!SaneExtent(w) || !SaneExtent(h))
        return FALSE_;
    TAxis ax = Normalise(dst.ToSurfaceX(x), w), ay = Normalise(dst.ToSurfaceY(y), h);
    TBrushPattern pattern = PatternOf(dst, dst.State.Brush);
    if (RopUsesPattern(index) && pattern.Null)
        return TRUE_;  // a hollow brush paints nothing
    TSpanWriter writer(*dl);
    RECT r{ax.Start, ay.Start, ax.Start + ax.Size, ay.Start + ay.Size};
    ForEachClipPiece(dst, r, [&](const RECT& piece) {
        for (LONG yy = piece.top; yy < piece.bottom; ++yy)
            writer.Apply(yy, piece.left, piece.right - piece.left, index, nullptr, &pattern);
    });
    return TRUE_;
}

} // namespace

BOOL StretchBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop)
{
    TDeviceContext* dst = TDeviceContext::FromHandle(hdst);
    if (!dst)
        return FALSE_;
    BYTE index = RopIndex(rop);
    // Looked up only when the operation reads a source, so pattern fills work with a null or
    // unusable source handle.
    TDeviceContext* src = RopUsesSource(index) ? TDeviceContext::FromHandle(hsrc) : nullptr;
    // Taken ahead of the pattern branch so that both kinds of drawing are covered, and held until
    // the function returns.
    TSurfaceAccess access(dst->Surface(), src ? src->Surface() : nullptr);
    if (!RopUsesSource(index))
        return PatternOnly(*dst, x, y, w, h, rop);
    if (!src || !src->Surface())
        return FALSE_;
    TBlitArgs a;
    if (!Prepare(*dst, x, y, w, h, src, xs, ys, ws, hs, a))
        return a.Invalid ? FALSE_ : TRUE_;
    return TransferFromLayout(*dst, a, src->Surface(), *src->Layout(), src->State.BkColor, rop);
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop)
{
    // Equal extents on both sides, signs included, mean neither scaling nor mirroring can arise.
    return StretchBlt(dst, x, y, w, h, src, xs, ys, w, h, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop)
{
    TDeviceContext* ctx = TDeviceContext::FromHandle(dc);
    // Operations that need a source are refused, since there is no DC to read one from.
    if (!ctx || RopUsesSource(RopIndex(rop)))
        return FALSE_;
    TSurfaceAccess access(ctx->Surface());
    return PatternOnly(*ctx, x, y, w, h, rop);
}

BOOL TransparentBlt(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, UINT key)
{
    TDeviceContext* dst = TDeviceContext::FromHandle(hdst);
    TDeviceContext* src = TDeviceContext::FromHandle(hsrc);
    // Runs before the handles are checked, hence the null tests here.
    TSurfaceAccess access(dst ? dst->Surface() : nullptr, src ? src->Surface() : nullptr);
    if (!dst || !src || !src->Surface() || !dst->Layout() || w < 0 || h < 0 || ws < 0 || hs < 0)
        return FALSE_;
    const TPixelLayout& sl = *src->Layout();
    TBlitArgs a;
    if (!Prepare(*dst, x, y, w, h, src, xs, ys, ws, hs, a))
        return a.Invalid ? FALSE_ : TRUE_;
    // Unlike StretchBlt, which trims, a source rectangle reaching outside the bitmap fails the
    // call.
    if (a.SX.Start < 0 || a.SY.Start < 0 || a.SX.Start + a.SX.Size > sl.Width || a.SY.Start + a.SY.Size > sl.Height)
        return FALSE_;
    // The key is compared as the source format stores it.
    DWORD keyPixel = ColorRefToPixel(key & 0xFFFFFF);
    // The key is written to and read back from a one-pixel row in the source's format. A colour
    // the format cannot hold exactly thus becomes the value its stored pixels read as; the raw key
    // would match none of them.
    if (sl.BitCount != 32 && sl.BitCount != 24) {
        std::vector<BYTE> one(8, 0);
        TPixelLayout probe = sl;
        probe.Bits = one.data();
        probe.Height = 1;
        probe.Stride = 8;
        probe.BottomUp = false;
        WritePixels(probe, 0, 0, 1, &keyPixel);
        ReadPixels(probe, 0, 0, 1, &keyPixel);
    }
    // Alpha takes no part in the comparison, on either side.
    keyPixel &= 0xFFFFFF;
    TPlan plan;
    TPixelLayout srcLayout = sl;
    if (!MakePlan(*dst, a.DX, a.DY, a.SX, a.SY, a.MirrorX, a.MirrorY, sl.Width, sl.Height, plan))
        return TRUE_;
    TSnapshot snapshot;
    if (srcLayout.Bits == dst->Layout()->Bits)
        snapshot.Take(srcLayout);
    TSource s;
    PrepareSource(s, src->Surface(), srcLayout, *dst, src->State.BkColor);
    const TPixelLayout& dl = *dst->Layout();
    std::vector<DWORD> row;
    // The DC's stretch mode is ignored: averaging would mix the key colour with its neighbours,
    // and the mixed pixels would no longer match the key.
    RunPlan(*dst, plan, s, COLORONCOLOR, [&](LONG yy, LONG x0, LONG n, const DWORD* sp) {
        if (dl.IsPlain32()) {
            auto* d = reinterpret_cast<DWORD*>(dl.Row(yy)) + x0;
            for (LONG i = 0; i < n; ++i)
                if ((sp[i] & 0xFFFFFF) != keyPixel)
                    d[i] = sp[i];
            return;
        }
        // Other formats are merged in a buffer: the destination row is read, non-key pixels
        // replace their entries, and the whole piece is written back.
        row.resize(static_cast<std::size_t>(n));
        ReadPixels(dl, yy, x0, n, row.data());
        for (LONG i = 0; i < n; ++i)
            if ((sp[i] & 0xFFFFFF) != keyPixel)
                row[static_cast<std::size_t>(i)] = sp[i];
        WritePixels(dl, yy, x0, n, row.data());
    });
    return TRUE_;
}

namespace {

// Two channels at once in 16-bit lanes (blue/red, green/alpha): each lane
// times k, divided by 255 with rounding (exact for lane values up to 255).
inline DWORD MulLanes(DWORD lanes, DWORD k)
{
    // For lane 200 and k 128: 25600 + 128 = 25728, plus its high byte 100 is 25828, and the top
    // byte is 100 (exactly 100.39). The largest lane, 255 * 255 + 128 = 65153, fits 16 bits, so
    // nothing spills into the neighbour.
    DWORD x = lanes * k + 0x00800080u;
    return ((x + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// Adds two lane pairs, clamping each lane to 255.
inline DWORD AddLanesSaturated(DWORD a, DWORD b)
{
    // 200 + 100 = 300 sets bit 8; 0x100 - 1 = 0xFF is then ORed into that lane, which becomes 255.
    // Lanes without a carry are left as they are.
    DWORD sum = a + b;
    DWORD carry = sum & 0x01000100u;
    return (sum | (carry - (carry >> 8))) & 0x00FF00FFu;
}

// Source-over with a premultiplied source pixel; channels saturate when the
// source is not properly premultiplied.
inline DWORD Over(DWORD s, DWORD d)
{
    // Source 0x80800000 over 0xFF0000FF gives inv 127: blue becomes 127, red stays 0x80 and alpha
    // is 128 + 127 = 255, so the result is 0xFF80007F.
    DWORD inv = 255 - (s >> 24);
    DWORD rb = AddLanesSaturated(s & 0x00FF00FFu, MulLanes(d & 0x00FF00FFu, inv));
    DWORD ga = AddLanesSaturated((s >> 8) & 0x00FF00FFu, MulLanes((d >> 8) & 0x00FF00FFu, inv));
    return rb | (ga << 8);
}

// Alpha is scaled along with the colours, so a premultiplied pixel stays premultiplied and Over
// then lets more of the destination through.
inline DWORD Scale(DWORD p, DWORD k)
{
    return MulLanes(p & 0x00FF00FFu, k) | (MulLanes((p >> 8) & 0x00FF00FFu, k) << 8);
}

// Blends in place: d is both the backdrop and the result. With perPixel set, s must already be
// premultiplied.
void BlendRow(DWORD* d, const DWORD* s, LONG n, DWORD constant, bool perPixel)
{
    if (perPixel) {
        if (constant == 255) {
            // Branch-free: opaque and empty pixels come out of Over exactly,
            // and the loop vectorises.
            for (LONG i = 0; i < n; ++i)
                d[i] = Over(s[i], d[i]);
        } else {
            for (LONG i = 0; i < n; ++i)
                d[i] = Over(Scale(s[i], constant), d[i]);
        }
        return;
    }
    // Constant alpha only: d = s * k + d * (1 - k) per channel, rounded once.
    DWORD k = constant, inv = 255 - constant;
    // The weights add up to 255, so a lane cannot overflow 16 bits. Source 200 over 100 with k 128
    // sums to 25600 + 12700 = 38300, which comes out as 150. The source's own alpha is blended
    // like a colour and does not act as coverage.
    for (LONG i = 0; i < n; ++i) {
        DWORD p = s[i], q = d[i];
        DWORD rb = (p & 0x00FF00FFu) * k + (q & 0x00FF00FFu) * inv + 0x00800080u;
        DWORD ga = ((p >> 8) & 0x00FF00FFu) * k + ((q >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        ga = ((ga + ((ga >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        d[i] = rb | (ga << 8);
    }
}

} // namespace

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, BLENDFUNCTION blend)
{
    TDeviceContext* dst = TDeviceContext::FromHandle(hdst);
    TDeviceContext* src = TDeviceContext::FromHandle(hsrc);
    TSurfaceAccess access(dst ? dst->Surface() : nullptr, src ? src->Surface() : nullptr);
    if (!dst || !src || !src->Surface() || !dst->Layout() || blend.BlendOp != AC_SRC_OVER)
        return FALSE_;
    if (w < 0 || h < 0 || ws < 0 || hs < 0)
        return FALSE_;
    const TPixelLayout& sl = *src->Layout();
    bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0;
    // Other depths carry no alpha, so asking for per-pixel alpha on them fails.
    if (perPixel && sl.BitCount != 32)
        return FALSE_;
    TBlitArgs a;
    if (!Prepare(*dst, x, y, w, h, src, xs, ys, ws, hs, a))
        return a.Invalid ? FALSE_ : TRUE_;
    if (a.SX.Start < 0 || a.SY.Start < 0 || a.SX.Start + a.SX.Size > sl.Width || a.SY.Start + a.SY.Size > sl.Height)
        return FALSE_;
    // Checked after the arguments, so a fully transparent blend still reports bad ones but
    // otherwise succeeds without drawing.
    DWORD constant = blend.SourceConstantAlpha;
    if (constant == 0)
        return TRUE_;
    TPlan plan;
    // Negative extents were refused above, so there is nothing to mirror.
    if (!MakePlan(*dst, a.DX, a.DY, a.SX, a.SY, false, false, sl.Width, sl.Height, plan))
        return TRUE_;
    TPixelLayout srcLayout = sl;
    TSnapshot snapshot;
    if (srcLayout.Bits == dst->Layout()->Bits)
        snapshot.Take(srcLayout);
    const TPixelLayout& dl = *dst->Layout();
    // Blends straight from source memory into the surface with no row buffers; being unscaled,
    // each piece needs only its first source column.
    if (plan.Identity && dl.IsPlain32() && srcLayout.IsPlain32()) {
        ForEachClipPiece(*dst, plan.Area, [&](const RECT& piece) {
            LONG sx = plan.ColMap[static_cast<std::size_t>(piece.left - plan.Area.left)];
            for (LONG yy = piece.top; yy < piece.bottom; ++yy) {
                LONG sy = plan.RowMap[static_cast<std::size_t>(yy - plan.Area.top)];
                BlendRow(reinterpret_cast<DWORD*>(dl.Row(yy)) + piece.left,
                         reinterpret_cast<const DWORD*>(srcLayout.Row(sy)) + sx, piece.right - piece.left, constant,
                         perPixel);
            }
        });
        return TRUE_;
    }
    TSource s;
    PrepareSource(s, src->Surface(), srcLayout, *dst, src->State.BkColor);
    std::vector<DWORD> row;
    // Scaled or converted sources use the nearest pixel, whatever the DC's stretch mode.
    RunPlan(*dst, plan, s, COLORONCOLOR, [&](LONG yy, LONG x0, LONG n, const DWORD* sp) {
        if (dl.IsPlain32()) {
            BlendRow(reinterpret_cast<DWORD*>(dl.Row(yy)) + x0, sp, n, constant, perPixel);
            return;
        }
        // Formats other than plain 32-bit are read into a buffer, blended there and written back.
        row.resize(static_cast<std::size_t>(n));
        ReadPixels(dl, yy, x0, n, row.data());
        BlendRow(row.data(), sp, n, constant, perPixel);
        WritePixels(dl, yy, x0, n, row.data());
    });
    return TRUE_;
}

// Returns the absolute destination height on success, even if clipping left nothing to draw, and 0
// on failure.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop)
{
    TDeviceContext* dst = TDeviceContext::FromHandle(dc);
    TSurfaceAccess access(dst ? dst->Surface() : nullptr);
    if (!dst || !dst->Layout())
        return 0;
    BYTE index = RopIndex(rop);
    // Without a source in the operation, bits and info are not looked at and may be null.
    if (!RopUsesSource(index))
        return PatternOnly(*dst, x, y, w, h, rop) ? std::abs(h) : 0;
    TPixelLayout src;
    // Backing store for a colour table that src may point into, so it must live as long as src.
    std::vector<RGBQUAD> colors;
    if (!bits || !LayoutFromInfo(info, usage, bits, src, colors))
        return 0;
    TBlitArgs a;
    // Empty rectangles return 0 here, unlike in the DC blits. For bottom-up images the source
    // start is flipped afterwards: height 100 with ys 10 and hs 20 becomes row 100 - 30 = 70 from
    // the top.
    if (!Prepare(*dst, x, y, w, h, nullptr, xs, ys, ws, hs, a))
        return 0;
    // Bottom-up DIBs count source rows from the bottom edge.
    if (src.BottomUp)
        a.SY.Start = src.Height - (a.SY.Start + a.SY.Size);
    // A DIB has no DC of its own, so the destination's background colour decides which pixels turn
    // white on a one-bit target.
    if (!TransferFromLayout(*dst, a, nullptr, src, dst->State.BkColor, rop))
        return 0;
    return std::abs(h);
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xs, int ys, UINT start, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage)
{
    TDeviceContext* dst = TDeviceContext::FromHandle(dc);
    TSurfaceAccess access(dst ? dst->Surface() : nullptr);
    // The unsigned sizes are cast to LONG further down, so values that would turn negative are
    // refused first.
    if (!dst || !dst->Layout() || !bits || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return 0;
    TPixelLayout full;
    std::vector<RGBQUAD> colors;
    if (!LayoutFromInfo(info, usage, bits, full, colors))
        return 0;
    if (lines == 0 || start >= static_cast<UINT>(full.Height))
        return 0;
    // Lines past the end of the image are ignored: start 95 with 10 lines of a 100-line image
    // leaves 5.
    LONG count = static_cast<LONG>(std::min<UINT>(lines, static_cast<UINT>(full.Height) - start));
    // `bits` holds only the given band of scan lines.
    TPixelLayout band = full;
    // Row() finds the top row of a bottom-up layout from Height, so it must be the band's height,
    // not the whole image's.
    band.Height = count;
    LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
    if (!SaneExtent(w) || !SaneExtent(h) || !SaneExtent(x) || !SaneExtent(y) || !SaneExtent(xs) || !SaneExtent(ys))
        return 0;
    if (w == 0 || h == 0)
        return count;
    // Source rows as positions in the band (top-down), and the band's rows
    // that the source rectangle covers.
    LONG top, bottom;  // band rows [top, bottom) and the dest row of `top`
    LONG destTop;
    if (full.BottomUp) {
        // Scan lines count from the bottom: line L is band row
        // (start + count - 1 - L); the source rect covers lines [ys, ys + h),
        // its top line ys + h - 1 drawn at dest row y.
        LONG firstLine = std::max<LONG>(ys, static_cast<LONG>(start));
        LONG lastLine = std::min<LONG>(ys + h, static_cast<LONG>(start) + count);  // exclusive
        if (firstLine >= lastLine)
            return count;
        top = static_cast<LONG>(start) + count - lastLine;
        bottom = static_cast<LONG>(start) + count - firstLine;
        destTop = y + (ys + h - lastLine);
    } else {
        // Top-down rows need no flip: start 20, count 10, ys 15 and h 20 give band rows 0 to 9,
        // drawn from y + 5 because the first five rows lie in another band.
        LONG firstRow = std::max<LONG>(ys, static_cast<LONG>(start));
        LONG lastRow = std::min<LONG>(ys + h, static_cast<LONG>(start) + count);
        if (firstRow >= lastRow)
            return count;
        top = firstRow - static_cast<LONG>(start);
        bottom = lastRow - static_cast<LONG>(start);
        destTop = y + (firstRow - ys);
    }
    TBlitArgs a;
    // Positive here, because both branches returned when there was no overlap. The same width and
    // row count go to both sides below, so the band is drawn unscaled.
    LONG rows = bottom - top;
    if (!Prepare(*dst, x, destTop, w, rows, nullptr, xs, top, w, rows, a))
        return count;
    // Prepare mapped the destination through the DC; the band is addressed directly.
    TransferFromLayout(*dst, a, nullptr, band, dst->State.BkColor, SRCCOPY);
    // Reports the scan lines taken from the band, not the rows that became visible, so a caller
    // sending an image in bands gets the same count when a band is clipped away.
    return count;
}
