/*
 * Keeps a 24-bit picture in a GDI DIB section and changes it in place. Allocate sets up the
 * section and sets the size last, so a picture without pixels fails the Inside and SameSize tests
 * that guard most of the work. Transitions and colour effects mostly go through EachRow, which
 * hands out a packed copy of a row and writes it back, while the masked blurs share MaskedAverage.
 * Because results replace the old look, a caller that animates needs a fresh copy of that look for
 * each step. The free functions at the end work on 32-bit bitmaps instead: a two-pass blur and the
 * conversion of grey levels to alpha.
 */
#include "skin/core/EffectBmp.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/TopDownDIB.h"
#include "platform/rtl/Checked.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Halves to even, as the run-time's Round; the current rounding mode is the
// default one.
inline int RoundI(double v) { return static_cast<int>(std::nearbyint(v)); }

inline BYTE ClampC(double v)
{
    // Written as a negated comparison because every comparison with NaN is false; a plain v <= 0
    // would let NaN reach the integer conversion.
    if (!(v > 0))
        return 0;  // also NaN
    if (v >= 255)
        return 255;
    return static_cast<BYTE>(RoundI(v) > 255 ? 255 : RoundI(v));
}

// old * t + new * (1 - t) per channel, clamped.
inline void Mix3(BYTE* d, const BYTE* o, const BYTE* n, double t)
{
    // d may be the same pixel as o, as in the gradient transitions, because each channel is read
    // before it is written. Old 200 and new 100 at t = 0.25 give 50 + 75 = 125.
    for (int c = 0; c < 3; ++c)
        d[c] = ClampC(o[c] * t + n[c] * (1 - t));
}

// Kf values of the unclamped transitions: a NaN counts as 0 and huge values
// are held where the integer arithmetic stays exact.
double SaneKf(double Kf)
{
    // NaN has to be caught first, since it compares false with both limits and would pass through
    // the clamp.
    if (std::isnan(Kf))
        return 0;
    return std::clamp(Kf, -1.0e6, 1.0e6);
}

// For the plain fades: holds Kf in 0..1, so that the weights Kf and 1 - Kf are never negative.
double ClampKf(double Kf) { return std::isnan(Kf) ? 0 : std::clamp(Kf, 0.0, 1.0); }

// The width of the band a sliding or graded transition covers at Kf: at
// least one column, and never the whole row.
int BandWidth(int W, double Kf)
{
    int b = RoundI(W * SaneKf(Kf));
    if (b <= 0)
        b = 1;
    // The upper limit comes last and wins over the lower one. A width of 100 gives 1 at Kf 0, 30
    // at 0.3 and 99 at 1; a width of 1 gives 0.
    if (b > W - 1)
        b = W - 1;
    return b;
}

}  // namespace

TspEffectBmp::TspEffectBmp(int cx, int cy) { Allocate(cx, cy); }

// Meant for a fresh object: it does not release a Handle that is already there, so a second call
// would lose the first section.
void TspEffectBmp::Allocate(int cx, int cy)
{
    // An empty header is stored first, so that an early return still leaves BmpHeader describing a
    // picture of size 0.
    BmpHeader = TopDownDIBInfo(0, 0, 24).bmiHeader;
    if (cx <= 0 || cy <= 0)
        return;
    BmpHeader = TopDownDIBInfo(cx, cy, 24).bmiHeader;
    BmpInfo.bmiHeader = BmpHeader;
    void* bits = nullptr;
    // With DIB_RGB_COLORS no device context is needed. The pixel memory belongs to the section and
    // lives exactly as long as Handle.
    Handle = CreateDIBSection(nullptr, &BmpInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!Handle || !bits) {
        if (Handle)
            DeleteObject(Handle);
        Handle = nullptr;
        // The header already holds the requested size here, so it is set back to 0 to agree with
        // Width and Height, which have not been set yet.
        BmpHeader.biWidth = 0;
        BmpHeader.biHeight = 0;
        BmpInfo.bmiHeader = BmpHeader;
        return;
    }
    Bits = static_cast<BYTE*>(bits);
    // The size is published only once the pixels exist; the range checks and row loops rely on
    // this.
    Width = cx;
    Height = cy;
    // The product is formed in 64 bits before it is narrowed. RowBytes pads to the 4-byte boundary
    // that DIB rows need: 5 pixels take 15 + 1 = 16 bytes.
    Size = static_cast<int>(static_cast<std::int64_t>(RowBytes()) * cy);
}

// The caller owns the result and must delete it. When hBmp cannot be queried, the result is an
// empty picture, not null.
TspEffectBmp* TspEffectBmp::CreateFromhWnd(HBITMAP hBmp)
{
    auto* e = new TspEffectBmp();
    BITMAP bm;
    if (!GetObject(hBmp, sizeof bm, &bm)) {
        e->Allocate(0, 0);
        return e;
    }
    e->Allocate(bm.bmWidth, bm.bmHeight);
    if (e->Bits) {
        HDC dc = CreateCompatibleDC(nullptr);
        // GDI converts whatever format hBmp has to the 24-bit layout described by BmpInfo.
        // GetDIBits requires that hBmp is not selected into a device context at this moment.
        GetDIBits(dc, hBmp, 0, static_cast<UINT>(e->Height), e->Bits, &e->BmpInfo, DIB_RGB_COLORS);
        DeleteDC(dc);
    }
    return e;
}

// The caller owns the copy. A null or empty Bmp gives an empty picture.
TspEffectBmp* TspEffectBmp::CreateCopy(const TspEffectBmp* Bmp)
{
    auto* e = new TspEffectBmp();
    e->Allocate(Bmp ? Bmp->Width : 0, Bmp ? Bmp->Height : 0);
    // e->Bits is only set when Bmp was not null and had a size, so Bmp can be read here. Equal
    // sizes mean equal row lengths, which allows one block copy including the padding.
    if (e->Bits && Bmp->Bits)
        std::memcpy(e->Bits, Bmp->Bits, static_cast<std::size_t>(e->Size));
    return e;
}

TspEffectBmp::~TspEffectBmp()
{
    // Deleting the section also frees the memory behind Bits, so Bits must not be freed on its
    // own.
    if (Handle)
        DeleteObject(Handle);
}

// The byte order is the reverse of a COLORREF, which has red in the low byte; passing one
// unconverted swaps red and blue. The top byte of Color is ignored.
void TspEffectBmp::SetPixel(int X, int Y, DWORD Color)
{
    if (!Inside(X, Y))
        return;
    BYTE* p = GetScanLinePtr(Y) + X * 3;
    p[0] = static_cast<BYTE>(Color);
    p[1] = static_cast<BYTE>(Color >> 8);
    p[2] = static_cast<BYTE>(Color >> 16);
}

DWORD TspEffectBmp::GetPixel(int X, int Y) const
{
    // The 0 for a position outside cannot be told apart from a black pixel.
    if (!Inside(X, Y))
        return 0;
    const BYTE* p = GetScanLinePtr(Y) + X * 3;
    return p[0] | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16);
}

// Line must have room for Width * 3 bytes; the row padding is not copied. For a row outside the
// picture Line keeps its former contents.
void TspEffectBmp::GetScanLine(int Y, BYTE* Line) const
{
    if (Inside(0, Y))
        std::memcpy(Line, GetScanLinePtr(Y), static_cast<std::size_t>(Width) * 3);
}

void TspEffectBmp::SetScanLine(int Y, const BYTE* Line)
{
    if (Inside(0, Y))
        std::memcpy(GetScanLinePtr(Y), Line, static_cast<std::size_t>(Width) * 3);
}

void TspEffectBmp::Draw(HDC DC, int X, int Y)
{
    if (!Bits)
        return;
    SetDIBitsToDevice(DC, X, Y, static_cast<DWORD>(Width), static_cast<DWORD>(Height), 0, 0, 0,
                      static_cast<UINT>(Height), Bits, &BmpInfo, DIB_RGB_COLORS);
}

void TspEffectBmp::Stretch(HDC DC, int X, int Y, int cx, int cy)
{
    if (!Bits)
        return;
    // Scaling quality follows the stretch mode already set in DC; it is not changed here.
    StretchDIBits(DC, X, Y, cx, cy, 0, 0, Width, Height, Bits, &BmpInfo, DIB_RGB_COLORS, SRCCOPY);
}

// Source rectangles of top-down pictures are measured from the top row here,
// so the part at (X, Y) is given as it is.
void TspEffectBmp::DrawRect(HDC DC, int hx, int hy, int X, int Y, int cx, int cy)
{
    if (!Bits)
        return;
    StretchDIBits(DC, hx, hy, cx, cy, X, Y, cx, cy, Bits, &BmpInfo, DIB_RGB_COLORS, SRCCOPY);
}

// Calls f(y, line) for the rows from top to bottom. The line is one reused buffer of packed B, G,
// R bytes, so f must not keep the pointer after it returns. Whatever f leaves in the buffer
// becomes the row; the padding bytes stay as they are.
template <class F>
void TspEffectBmp::EachRow(F&& f)
{
    if (!Bits)
        return;
    std::vector<BYTE> line(static_cast<std::size_t>(Width) * 3);
    for (int y = 0; y < Height; ++y) {
        GetScanLine(y, line.data());
        f(y, line.data());
        SetScanLine(y, line.data());
    }
}

// Plain cross-fade, the same for each byte: old 100 and new 200 at Kf 0.25 give 75 + 50 = 125.
// Since the result replaces the old look, a second call continues from the mixture.
void TspEffectBmp::Morph(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    Kf = ClampKf(Kf);
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        for (int i = 0; i < Width * 3; ++i)
            line[i] = ClampC((1 - Kf) * line[i] + Kf * n[i]);
    });
}

// Fades only the part inside Rct, whose right and bottom are exclusive here, unlike in CopyRect.
// (StartX, StartY) in BMP corresponds to the corner of Rct, and the sizes of the two pictures may
// differ.
void TspEffectBmp::MorphRect(const TspEffectBmp* BMP, double Kf, TRect Rct, int StartX, int StartY)
{
    if (!Bits || !BMP || !BMP->Bits)
        return;
    Kf = ClampKf(Kf);
    const int top = std::max<LONG>(Rct.top, 0), bottom = std::min<LONG>(Rct.bottom, Height);
    const int left = std::max<LONG>(Rct.left, 0), right = std::min<LONG>(Rct.right, Width);
    for (int y = top; y < bottom; ++y) {
        // Measured from the unclipped Rct.top, so clipping does not shift the picture: with top -2
        // and StartY 0, row 0 reads source row 2. The 64-bit sum keeps extreme coordinates from
        // overflowing.
        const std::int64_t sy = static_cast<std::int64_t>(StartY) + y - Rct.top;
        if (sy < 0 || sy >= BMP->Height)
            continue;
        BYTE* d = GetScanLinePtr(y);
        const BYTE* s = BMP->GetScanLinePtr(static_cast<int>(sy));
        for (int x = left; x < right; ++x) {
            const std::int64_t sx = static_cast<std::int64_t>(StartX) + x - Rct.left;
            if (sx < 0 || sx >= BMP->Width)
                continue;
            for (int c = 0; c < 3; ++c)
                d[x * 3 + c] = ClampC((1 - Kf) * d[x * 3 + c] + Kf * s[sx * 3 + c]);
        }
    }
}

void TspEffectBmp::MorphGrad(const TspEffectBmp* BMP, double Kf)
{
    // The gradient runs along the longer side; a square picture takes the horizontal one.
    if (Width < Height)
        MorphVGrad(BMP, Kf);
    else
        MorphHGrad(BMP, Kf);
}

// The new look spreads from the centre column to both sides with a soft edge. At width 100 and Kf
// 0.5, b is 50, so columns 25 to 75 are fully new. On each side the old share t grows by 1/25 per
// column and reaches 1 at column 0.
void TspEffectBmp::MorphHGrad(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    Kf = SaneKf(Kf);
    const int W = Width;
    const int b = RoundI(W * Kf);
    const int c = (W - b) / 2;
    // With no columns left for the ramp a full step of 1 replaces the division by zero.
    const double step = c == 0 ? 1.0 : 1.0 / c;
    const int h = std::max(0, W / 2 - b / 2);
    const int e = std::min(W - 1, W / 2 + b / 2);
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        for (int x = h; x <= e; ++x)
            std::memcpy(line + x * 3, n + x * 3, 3);
        double t = 0;
        // The walk starts on the edge column of the new band with t = 0, which copies the new
        // pixel again and lets the ramp continue without a seam. The start is limited to W - 1
        // because a negative Kf moves h past the row.
        for (int x = std::min(h, W - 1); x >= 0; --x) {
            Mix3(line + x * 3, line + x * 3, n + x * 3, t);
            t = std::min(1.0, t + step);
        }
        t = 0;
        for (int x = std::max(e, 0); x < W; ++x) {
            Mix3(line + x * 3, line + x * 3, n + x * 3, t);
            t = std::min(1.0, t + step);
        }
    });
}

// The same spread as MorphHGrad, but by rows from the middle row up and down. It does not use
// EachRow, because here the mixing factor belongs to a whole row and rows are visited outwards
// from the centre.
void TspEffectBmp::MorphVGrad(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    Kf = SaneKf(Kf);
    const int H = Height;
    const int b = RoundI(H * Kf);
    const int c = (H - 1 - b) / 2;
    // A step of 0 keeps t at 0, so rows outside the band become fully new when no room is left for
    // a ramp.
    const double step = c == 0 ? 0.0 : 1.0 / c;
    const int n0 = std::max(0, H / 2 - b / 2);
    const int e = std::min(H - 1, H / 2 + b / 2);
    const std::size_t rowLen = static_cast<std::size_t>(Width) * 3;
    std::vector<BYTE> line(rowLen);
    auto mixRow = [&](int y, double t) {
        GetScanLine(y, line.data());
        const BYTE* n = BMP->GetScanLinePtr(y);
        for (int x = 0; x < Width; ++x)
            Mix3(line.data() + x * 3, line.data() + x * 3, n + x * 3, t);
        SetScanLine(y, line.data());
    };
    for (int y = n0; y <= e; ++y)
        SetScanLine(y, BMP->GetScanLinePtr(y));
    double t = 0;
    for (int y = std::min(n0, H - 1); y >= 0; --y) {
        mixRow(y, t);
        t = std::min(1.0, t + step);
    }
    t = 0;
    for (int y = std::max(e, 0); y < H; ++y) {
        mixRow(y, t);
        t = std::min(1.0, t + step);
    }
}

// The new look comes in from the left: column 0 is fully new and the old share rises to 1 at
// column b. At width 100 and Kf 0.5, b is 50 and the step 0.02.
void TspEffectBmp::MorphLeftGrad(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    const int W = Width;
    const int b = BandWidth(W, Kf);
    // At width 1 b is 0 and the step infinite; only column 0 is then mixed, with t still 0, so it
    // becomes new.
    const double step = 1.0 / b;
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        double t = 0;
        for (int x = 0; x <= b; ++x) {
            Mix3(line + x * 3, line + x * 3, n + x * 3, t);
            t = std::min(1.0, t + step);
        }
    });
}

// The mirror of MorphLeftGrad, walking from the right edge to column c. At width 100 and Kf 0.25,
// c is 75, and the old share goes from 0 at column 99 to 0.96 at column 75.
void TspEffectBmp::MorphRightGrad(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    Kf = SaneKf(Kf);
    const int W = Width;
    // Holding c at W - 1 or below keeps the divisor W - c at 1 or more.
    const int c = std::clamp(W - RoundI(W * Kf), 0, W - 1);
    const double step = 1.0 / (W - c);
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        double t = 0;
        for (int x = W - 1; x >= c; --x) {
            Mix3(line + x * 3, line + x * 3, n + x * 3, t);
            t = std::min(1.0, t + step);
        }
    });
}

// The new look enters from the left and pushes the old one out to the right, so both move. At
// width 100 and b = 50, old column 0 lands in column 51, and columns 0 to 50 show new columns 49
// to 99.
void TspEffectBmp::MorphPush(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    Kf = SaneKf(Kf);
    const int W = Width;
    const int b = std::clamp(RoundI(W * Kf), 0, W - 1);
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        // Runs from right to left because source and target share the row; going the other way
        // would read columns that are already overwritten.
        for (int j = W - 1; j >= b; --j)
            std::memcpy(line + j * 3, line + std::max(0, j - b - 1) * 3, 3);
        int j = std::max(0, W - b - 1);
        for (int k = 0; k <= b; ++k) {
            std::memcpy(line + k * 3, n + j * 3, 3);
            j = std::min(W - 1, j + 1);
        }
    });
}

// The new look slides over the old one, which stays in place, with its right edge leading. At
// width 100 and b = 30, columns 0 to 29 show new columns 70 to 99.
void TspEffectBmp::MorphLeftSlide(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    const int W = Width;
    const int b = BandWidth(W, Kf);
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        int j = std::max(0, W - b - 1);
        for (int k = 0; k < b; ++k) {
            // j starts one column early and is raised before use, so the first column read is W -
            // b.
            j = std::min(W - 1, j + 1);
            std::memcpy(line + k * 3, n + j * 3, 3);
        }
    });
}

// The new look slides in from the right with its left edge leading: at width 100 and b = 30,
// columns 70 to 99 show new columns 0 to 29.
void TspEffectBmp::MorphRightSlide(const TspEffectBmp* BMP, double Kf)
{
    if (!SameSize(BMP))
        return;
    const int W = Width;
    const int b = BandWidth(W, Kf);
    EachRow([&](int y, BYTE* line) {
        const BYTE* n = BMP->GetScanLinePtr(y);
        int j = std::max(0, W - b - 1);
        for (int k = 0; k < b; ++k) {
            j = std::min(W - 1, j + 1);
            std::memcpy(line + j * 3, n + k * 3, 3);
        }
    });
}

void TspEffectBmp::CopyRect(const TspEffectBmp* BMP, TRect Rct, int StartX, int StartY)
{
    if (!Bits || !BMP || !BMP->Bits)
        return;
    // Both limits are inclusive, hence Width - 1 and Height - 1. An Rct of 0, 0, 9, 9 copies 10 by
    // 10 pixels.
    const int right = std::min<LONG>(Rct.right, Width - 1), bottom = std::min<LONG>(Rct.bottom, Height - 1);
    for (int y = std::max<LONG>(Rct.top, 0); y <= bottom; ++y) {
        const std::int64_t sy = static_cast<std::int64_t>(StartY) + y - Rct.top;
        if (sy < 0 || sy >= BMP->Height)
            continue;
        for (int x = std::max<LONG>(Rct.left, 0); x <= right; ++x) {
            const std::int64_t sx = static_cast<std::int64_t>(StartX) + x - Rct.left;
            if (sx < 0 || sx >= BMP->Width)
                continue;
            std::memcpy(GetScanLinePtr(y) + x * 3, BMP->GetScanLinePtr(static_cast<int>(sy)) + sx * 3, 3);
        }
    }
}

// Moves each channel towards 255 by the share Kf: 100 at Kf 0.2 becomes 80 + 51 = 131.
void TspEffectBmp::ChangeBrightness(double Kf)
{
    Kf = ClampKf(Kf);
    EachRow([&](int, BYTE* line) {
        for (int i = 0; i < Width * 3; ++i)
            line[i] = ClampC((1 - Kf) * line[i] + Kf * 255);
    });
}

// Scales each channel towards 0: 100 at Kf 0.2 becomes 80, and Kf 1 gives black.
void TspEffectBmp::ChangeDarkness(double Kf)
{
    Kf = ClampKf(Kf);
    EachRow([&](int, BYTE* line) {
        for (int i = 0; i < Width * 3; ++i)
            line[i] = ClampC((1 - Kf) * line[i]);
    });
}

void TspEffectBmp::Invert()
{
    EachRow([&](int, BYTE* line) {
        for (int i = 0; i < Width * 3; ++i)
            line[i] = static_cast<BYTE>(255 - line[i]);
    });
}

void TspEffectBmp::GrayScale()
{
    EachRow([&](int, BYTE* line) {
        for (int x = 0; x < Width; ++x) {
            BYTE* p = line + x * 3;
            // The weights add up to 1, so a pixel that is already grey keeps its level. p[2] is
            // red and p[0] blue; pure green 255 gives 150.
            const BYTE g = ClampC(0.30 * p[2] + 0.59 * p[1] + 0.11 * p[0]);
            p[0] = p[1] = p[2] = g;
        }
    });
}

// The sample positions: y - Amount (or y when that is negative), and
// y + Amount (or Limit - y once that reaches Limit); a position that still
// falls outside the picture is held at its edge.
int TspEffectBmp::SampleUp(int y, int Amount) const
{
    // With Amount 3, row 10 samples row 7, while row 1 would reach -2 and samples itself. The
    // clamp takes effect for a negative Amount, which can point below the last row.
    const std::int64_t v = static_cast<std::int64_t>(y) - Amount;
    return static_cast<int>(std::clamp<std::int64_t>(v < 0 ? y : v, 0, Height - 1));
}

int TspEffectBmp::SampleDown(int y, int Amount, int Limit) const
{
    const std::int64_t v = static_cast<std::int64_t>(y) + Amount;
    return static_cast<int>(std::clamp<std::int64_t>(v >= Limit ? Limit - y : v, 0, Height - 1));
}

int TspEffectBmp::SampleLeft(int x, int Amount) const
{
    const std::int64_t v = static_cast<std::int64_t>(x) - Amount;
    return static_cast<int>(std::clamp<std::int64_t>(v < 0 ? x : v, 0, Width - 1));
}

int TspEffectBmp::SampleRight(int x, int Amount) const
{
    const std::int64_t v = static_cast<std::int64_t>(x) + Amount;
    return static_cast<int>(std::clamp<std::int64_t>(v >= Width ? Width - x : v, 0, Width - 1));
}

// Replaces each pixel that wants accepts by the average of four diagonal samples, at columns xl
// and xr in rows yu and yd. The picture is changed in place, so with a positive Amount the upper
// row has usually been averaged already, and the effect carries on downwards.
template <class F>
void TspEffectBmp::MaskedAverage(const TspEffectBmp* Msk, int Amount, F&& wants)
{
    if (!Bits)
        return;
    const std::size_t rowLen = static_cast<std::size_t>(Width) * 3;
    std::vector<BYTE> line(rowLen), up(rowLen), down(rowLen);
    std::vector<int> left(static_cast<std::size_t>(Width)), right(static_cast<std::size_t>(Width));
    // The sample columns do not depend on the row, so they are worked out once for the picture.
    for (int x = 0; x < Width; ++x) {
        left[static_cast<std::size_t>(x)] = SampleLeft(x, Amount);
        right[static_cast<std::size_t>(x)] = SampleRight(x, Amount);
    }
    for (int y = 0; y < Height; ++y) {
        const int yu = SampleUp(y, Amount), yd = SampleDown(y, Amount, Height);
        // All three rows are copied before any pixel changes, so a pixel never reads a neighbour
        // just rewritten in the same row.
        GetScanLine(y, line.data());
        GetScanLine(yu, up.data());
        GetScanLine(yd, down.data());
        for (int x = 0; x < Width; ++x) {
            const int xl = left[static_cast<std::size_t>(x)], xr = right[static_cast<std::size_t>(x)];
            if (!wants(x, y, xl, xr, yu, yd))
                continue;
            for (int c = 0; c < 3; ++c)
                line[x * 3 + c] = static_cast<BYTE>(
                    (up[xl * 3 + c] + down[xl * 3 + c] + up[xr * 3 + c] + down[xr * 3 + c]) >> 2);
        }
        SetScanLine(y, line.data());
    }
    (void)Msk;
}

void TspEffectBmp::SplitBlur(int Amount)
{
    // At distance 0 the four samples are the pixel itself and nothing would change.
    if (Amount == 0)
        return;
    MaskedAverage(nullptr, Amount, [](int, int, int, int, int, int) { return true; });
}

namespace {
// Only pure white counts. A position outside the mask reads as 0 and is therefore not white.
bool IsWhite(const TspEffectBmp* m, int x, int y) { return (m->GetPixel(x, y) & 0xFFFFFF) == 0xFFFFFF; }
}  // namespace

// Blurs the pixels whose mask pixel is not white and leaves the white part alone. The mask must be
// as wide as the picture and at least as high, so that every pixel has a mask pixel.
void TspEffectBmp::MaskBlur(const TspEffectBmp* Msk, int Amount)
{
    if (Amount == 0 || !Bits || !Msk || !Msk->Bits || Msk->Width != Width || Msk->Height < Height)
        return;
    MaskedAverage(Msk, Amount, [&](int x, int y, int, int, int, int) { return !IsWhite(Msk, x, y); });
}

// Softens only the rim of the masked shape: a pixel is averaged when its own mask pixel is not
// white but at least one of its diagonal mask samples is.
void TspEffectBmp::MaskAntialiasing(const TspEffectBmp* Msk, int Amount)
{
    if (Amount == 0 || !Bits || !Msk || !Msk->Bits || Msk->Width != Width || Msk->Height < Height)
        return;
    MaskedAverage(Msk, Amount, [&](int x, int y, int xl, int xr, int yu, int) {
        if (IsWhite(Msk, x, y))
            return false;
        // The lower mask sample reaches the mask's own height.
        const std::int64_t v = static_cast<std::int64_t>(y) + Amount;
        const int ymd = static_cast<int>(std::clamp<std::int64_t>(v >= Msk->Height ? Height - y : v, 0, Height - 1));
        return IsWhite(Msk, xl, yu) || IsWhite(Msk, xl, ymd) || IsWhite(Msk, xr, yu) || IsWhite(Msk, xr, ymd);
    });
}

// Mixes colour C into the pixels whose mask pixel is not white: kf 0 leaves them as they are and
// kf 1 paints them fully.
void TspEffectBmp::MaskFillColor(const TspEffectBmp* Msk, TColor C, double kf)
{
    if (!Bits || !Msk || !Msk->Bits || Msk->Width != Width || Msk->Height < Height)
        return;
    const COLORREF rgb = ColorToRGB(C);
    // Listed as blue, green, red to match the byte order of a pixel, so that ch[c] belongs to byte
    // c.
    const double ch[3] = {static_cast<double>(GetBValue(rgb)), static_cast<double>(GetGValue(rgb)),
                          static_cast<double>(GetRValue(rgb))};
    // Apart from NaN, kf is not limited to 0..1; ClampC holds the results in range.
    if (std::isnan(kf))
        kf = 0;
    EachRow([&](int y, BYTE* line) {
        for (int x = 0; x < Width; ++x) {
            if (IsWhite(Msk, x, y))
                continue;
            for (int c = 0; c < 3; ++c)
                line[x * 3 + c] = ClampC((1 - kf) * line[x * 3 + c] + kf * ch[c]);
        }
    });
}

// Gives each block of ASize by ASize pixels the colour of its top left pixel: at size 8, pixel
// (13, 9) takes the colour of (8, 8). Blocks at the right and bottom edges are cut off.
void TspEffectBmp::Mosaic(int ASize)
{
    if (ASize <= 1 || !Bits)
        return;
    for (int by = 0; by < Height; by += ASize) {
        const BYTE* first = GetScanLinePtr(by);
        for (int y = by; y < std::min(Height, by + ASize); ++y) {
            BYTE* row = GetScanLinePtr(y);
            for (int bx = 0; bx < Width; bx += ASize) {
                BYTE px[3];
                // The first row of a block is both source and target. Its block corners are
                // rewritten with their own colour, so the rows below still find the right values
                // there.
                std::memcpy(px, first + bx * 3, 3);
                for (int x = bx; x < std::min(Width, bx + ASize); ++x)
                    std::memcpy(row + x * 3, px, 3);
            }
        }
    }
}

void TspEffectBmp::AddMonoNoise(int Amount)
{
    if (Amount <= 0)
        return;
    EachRow([&](int, BYTE* line) {
        for (int x = 0; x < Width; ++x) {
            // One draw per pixel, added to all three channels, changes the brightness and leaves
            // the tint alone unless a channel hits 0 or 255.
            const int d = Random(Amount) - Amount / 2;
            for (int c = 0; c < 3; ++c)
                line[x * 3 + c] = static_cast<BYTE>(std::clamp(line[x * 3 + c] + d, 0, 255));
        }
    });
}

void TspEffectBmp::AddColorNoise(int Amount)
{
    if (Amount <= 0)
        return;
    EachRow([&](int, BYTE* line) {
        // Each channel gets its own draw, so the tint changes too. The order of the loop decides
        // which random number goes to which channel.
        for (int x = 0; x < Width; ++x)
            for (int c = 2; c >= 0; --c)  // red, green, blue
                line[x * 3 + c] = static_cast<BYTE>(std::clamp(line[x * 3 + c] + Random(Amount) - Amount / 2, 0, 255));
    });
}

void TspEffectBmp::Wave(int XDIV, int YDIV, int RatioVal)
{
    if (XDIV == 0 || YDIV == 0 || !Bits)
        return;
    // Samples may lie in rows or columns that are already rewritten, so they are read from an
    // untouched copy.
    std::unique_ptr<TspEffectBmp> copy(CreateCopy(this));
    if (!copy->Bits)
        return;
    for (int j = 0; j < Height; ++j)
        for (int i = 0; i < Width; ++i) {
            // The column is shifted by a sine of the row, and the row by a sine of the column.
            // With YDIV 10 and RatioVal 5, row 16 has a sine of about 1, so column 20 reads column
            // 25. Larger divisors give longer waves.
            const int xs = std::clamp(RoundI(i + RatioVal * std::sin(static_cast<double>(j) / YDIV)), 0, Width - 1);
            const int ys = std::clamp(RoundI(j + RatioVal * std::sin(static_cast<double>(i) / XDIV)), 0, Height - 1);
            std::memcpy(GetScanLinePtr(j) + i * 3, copy->GetScanLinePtr(ys) + xs * 3, 3);
        }
}

// Turns a quarter counter-clockwise: the top right pixel lands at (0, 0). Dst should be Height
// wide and Width high; SetPixel drops what does not fit. Dst must be another picture, because
// pixels are read while others are written.
void TspEffectBmp::Rotate90_1(TspEffectBmp* Dst) const
{
    if (!Bits || !Dst)
        return;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            Dst->SetPixel(y, Width - 1 - x, GetPixel(x, y));
}

// Turns a quarter clockwise: pixel (0, 0) lands in the top right corner, at column Height - 1. The
// needs for Dst are those of Rotate90_1.
void TspEffectBmp::Rotate90_2(TspEffectBmp* Dst) const
{
    if (!Bits || !Dst)
        return;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            Dst->SetPixel(Height - 1 - y, x, GetPixel(x, y));
}

// Dst must be another picture; within one picture the lower rows would be overwritten before they
// are read.
void TspEffectBmp::FlipVert(TspEffectBmp* Dst) const
{
    if (!Bits || !Dst)
        return;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            Dst->SetPixel(x, Height - 1 - y, GetPixel(x, y));
}

// Works from the source side: each pixel is painted as a block at its scaled place, and later
// blocks cover earlier ones where they overlap. From width 10 to 31, sx is 3 and bw 4, so source
// column 9 fills columns 27 to 30.
void TspEffectBmp::Resize(TspEffectBmp* Dst) const
{
    if (!Bits || !Dst || !Dst->Bits)
        return;
    const double sy = static_cast<double>(Dst->Height - 1) / Height;
    const double sx = static_cast<double>(Dst->Width - 1) / Width;
    // The extra 1 closes the gaps that rounding the block positions could leave between
    // neighbours.
    const int bw = RoundI(sx) + 1, bh = RoundI(sy) + 1;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            const DWORD c = GetPixel(x, y);
            const int x0 = RoundI(sx * x), y0 = RoundI(sy * y);
            for (int dy = 0; dy < bh; ++dy)
                for (int dx = 0; dx < bw; ++dx)
                    Dst->SetPixel(x0 + dx, y0 + dy, c);
        }
}

// ---- filters on 32-bit bitmaps ----

void StackBlur(TspBitmap* Bitmap, int Radius)
{
    if (!Bitmap || Radius <= 0 || !Bitmap->Bits())
        return;
    // The limit also bounds the stack to 131073 entries. At that radius divsum already exceeds 32
    // bits, which is why the sums are 64-bit.
    if (Radius > (1 << 16))
        throw ERangeError("Blur radius out of range");
    const int w = Bitmap->Width(), h = Bitmap->Height();
    const int wm = w - 1, hm = h - 1;
    const std::size_t wh = static_cast<std::size_t>(w) * h;
    // The window has div samples with weights rising to Radius + 1 in the middle and falling
    // again; divsum is their total. Radius 2 gives weights 1, 2, 3, 2, 1, so div is 5 and divsum
    // 9.
    const std::int64_t div = 2 * static_cast<std::int64_t>(Radius) + 1;
    const std::int64_t half = (div + 1) >> 1;
    const std::int64_t divsum = half * half;
    const int r1 = Radius + 1;
    // rr, gg and bb keep the result of the horizontal pass for the whole bitmap, so the vertical
    // pass can write to pix directly. vmin serves both passes and is sized for the longer side.
    std::vector<int> rr(wh), gg(wh), bb(wh), vmin(static_cast<std::size_t>(std::max(w, h)));
    std::vector<int> stack(static_cast<std::size_t>(div) * 3);
    TspColor* pix = Bitmap->Bits();
    auto S = [&](std::int64_t i) -> int* { return &stack[static_cast<std::size_t>(i) * 3]; };

    std::size_t yi = 0, yw = 0;
    for (int y = 0; y < h; ++y) {
        std::int64_t rsum = 0, gsum = 0, bsum = 0, rin = 0, gin = 0, bin = 0, rout = 0, gout = 0, bout = 0;
        // Fills the window for column 0; positions beyond either end repeat the edge pixel.
        for (int i = -Radius; i <= Radius; ++i) {
            const TspColor p = pix[yw + static_cast<std::size_t>(std::min(wm, std::max(i, 0)))];
            int* s = S(i + Radius);
            s[0] = (p >> 16) & 0xFF;
            s[1] = (p >> 8) & 0xFF;
            s[2] = p & 0xFF;
            const int rbs = r1 - std::abs(i);
            rsum += s[0] * rbs;
            gsum += s[1] * rbs;
            bsum += s[2] * rbs;
            // The right half is kept in the "in" sums, the centre and left half in the "out" sums.
            // Thanks to them a step costs the same at any radius.
            if (i > 0) {
                rin += s[0], gin += s[1], bin += s[2];
            } else {
                rout += s[0], gout += s[1], bout += s[2];
            }
        }
        std::int64_t sp = Radius;
        for (int x = 0; x < w; ++x) {
            rr[yi] = static_cast<int>(rsum / divsum);
            gg[yi] = static_cast<int>(gsum / divsum);
            bb[yi] = static_cast<int>(bsum / divsum);
            // Moving one column on lowers the weight of the centre and left samples by one each,
            // which is just what the "out" sums hold.
            rsum -= rout, gsum -= gout, bsum -= bout;
            // The stack is a ring with sp at the centre. This finds the slot of the oldest sample,
            // slot 0 for radius 2 and sp 2, which is then reused for the entering pixel.
            int* s = S((sp - Radius + div) % div);
            rout -= s[0], gout -= s[1], bout -= s[2];
            if (y == 0)
                vmin[static_cast<std::size_t>(x)] = static_cast<int>(std::min<std::int64_t>(x + Radius + 1, wm));
            const TspColor p = pix[yw + static_cast<std::size_t>(vmin[static_cast<std::size_t>(x)])];
            s[0] = (p >> 16) & 0xFF;
            s[1] = (p >> 8) & 0xFF;
            s[2] = p & 0xFF;
            rin += s[0], gin += s[1], bin += s[2];
            // Must follow the addition of the new pixel: the right half gains one weight each, and
            // the newcomer starts with weight 1.
            rsum += rin, gsum += gin, bsum += bin;
            // The next sample becomes the centre, so it moves from the "in" sums to the "out"
            // sums.
            sp = (sp + 1) % div;
            s = S(sp);
            rout += s[0], gout += s[1], bout += s[2];
            rin -= s[0], gin -= s[1], bin -= s[2];
            ++yi;
        }
        yw += static_cast<std::size_t>(w);
    }
    // Repeats the same scheme down each column, on the values from the horizontal pass.
    for (int x = 0; x < w; ++x) {
        std::int64_t rsum = 0, gsum = 0, bsum = 0, rin = 0, gin = 0, bin = 0, rout = 0, gout = 0, bout = 0;
        for (int i = -Radius; i <= Radius; ++i) {
            const std::size_t at = static_cast<std::size_t>(std::min(hm, std::max(i, 0))) * w + x;
            int* s = S(i + Radius);
            s[0] = rr[at], s[1] = gg[at], s[2] = bb[at];
            const int rbs = r1 - std::abs(i);
            rsum += static_cast<std::int64_t>(s[0]) * rbs;
            gsum += static_cast<std::int64_t>(s[1]) * rbs;
            bsum += static_cast<std::int64_t>(s[2]) * rbs;
            if (i > 0) {
                rin += s[0], gin += s[1], bin += s[2];
            } else {
                rout += s[0], gout += s[1], bout += s[2];
            }
        }
        std::int64_t sp = Radius;
        std::size_t at = static_cast<std::size_t>(x);
        for (int y = 0; y < h; ++y) {
            // Alpha is set to 255 for every pixel, so the bitmap's former alpha is lost.
            pix[at] = 0xFF000000u | (static_cast<TspColor>(rsum / divsum) << 16) |
                      (static_cast<TspColor>(gsum / divsum) << 8) | static_cast<TspColor>(bsum / divsum);
            rsum -= rout, gsum -= gout, bsum -= bout;
            int* s = S((sp - Radius + div) % div);
            rout -= s[0], gout -= s[1], bout -= s[2];
            // Refills vmin with row numbers during the first column; the horizontal pass left
            // column numbers in it.
            if (x == 0)
                vmin[static_cast<std::size_t>(y)] = static_cast<int>(std::min<std::int64_t>(y + r1, hm));
            const std::size_t p = static_cast<std::size_t>(vmin[static_cast<std::size_t>(y)]) * w + x;
            s[0] = rr[p], s[1] = gg[p], s[2] = bb[p];
            rin += s[0], gin += s[1], bin += s[2];
            rsum += rin, gsum += gin, bsum += bin;
            sp = (sp + 1) % div;
            s = S(sp);
            rout += s[0], gout += s[1], bout += s[2];
            rin -= s[0], gin -= s[1], bin -= s[2];
            at += static_cast<std::size_t>(w);
        }
    }
}

void AlphaFromGray(TspBitmap* Bitmap, const TspBitmap* Source)
{
    if (!Bitmap || !Source || !Bitmap->Bits() || !Source->Bits())
        return;
    // Only the area common to both bitmaps is changed; pixels of Bitmap outside it keep their
    // alpha.
    const int w = std::min(Bitmap->Width(), Source->Width()), h = std::min(Bitmap->Height(), Source->Height());
    for (int y = 0; y < h; ++y) {
        TspColor* d = Bitmap->GetScanLinePtr(y);
        const TspColor* s = Source->GetScanLinePtr(y);
        for (int x = 0; x < w; ++x) {
            const TspColor c = s[x];
            // A plain average without weights, ignoring the alpha of the source: 90, 120 and 150
            // give 120. The colour of the target pixel stays as it is.
            const TspColor a = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
            d[x] = (d[x] & 0xFFFFFF) | (a << 24);
        }
    }
}

void AlphaFromGrayPremultiplied(TspBitmap* Bitmap, const TspBitmap* Source)
{
    // Alpha has to be written before CheckRGBA2 runs. That call is also made when Source is null
    // and no alpha was changed.
    AlphaFromGray(Bitmap, Source);
    if (Bitmap)
        Bitmap->CheckRGBA2();
}
