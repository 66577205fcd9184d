/*
 * Converts crop settings between source pixels, display rows corrected for the pixel shape, and
 * panel pixels on screen. PlacePicture fits the frame into a panel, and its scale and offsets
 * drive LayoutCropHandles one way and CropAreaToEdits back. A dragged handle goes through
 * DragCropHandle, which ends in MoveCropHandle, and DraggedEdits merges a new reading with the
 * earlier values. LayoutOutputPreview computes the enlarged view of the chosen area. The functions
 * share no state; WriteCropToItem alone changes an object passed to it.
 */
#include "app/core/CropGeometry.h"

#include "app/core/AppData.h"
#include "platform/rtl/Checked.h"

#include <algorithm>
#include <cmath>

namespace crop {

int DisplayFrameHeight(int AWidth, int AHeight, double ADisplayAspect)
{
    // The negated test also catches NaN; such an aspect leaves the height as it is.
    if (!(ADisplayAspect > 0) || !std::isfinite(ADisplayAspect))
        return AHeight;
    // The width stays and the height adapts: 720 pixels at 16:9 give 720 / 1.7778 = 405 rows.
    return static_cast<int>(Round(AWidth / ADisplayAspect));
}

double SourceDisplayAspect(int AWidth, int AHeight, int ASarNum, int ASarDen)
{
    if (AHeight <= 0)
        return 0;
    // An unknown pixel shape counts as square. With 16:15 pixels, 720 x 576 gives 720 * 1.0667 /
    // 576 = 1.3333.
    const double sar = (ASarNum == 0 || ASarDen == 0) ? 1.0 : static_cast<double>(ASarNum) / ASarDen;
    return AWidth * sar / AHeight;
}

TPlacement PlacePicture(const TFrameSize& AFrame, int APanelWidth, int APanelHeight)
{
    TPlacement p;
    const double sw = AFrame.Width, dh = AFrame.DisplayHeight;
    if (sw <= 0 || dh <= 0)
        return p;
    // A panel wider than the picture's shape leaves bars at the sides, otherwise above and below.
    // A 1920 x 1080 frame in an 800 x 600 panel compares 800 with 1066.7, so Scale is 800 / 1920 =
    // 0.4167, the picture is 450 high and OffsetY is 75.
    if (APanelWidth > sw * APanelHeight / dh) {
        p.Scale = APanelHeight / dh;
        const double wd = sw * p.Scale;
        p.OffsetX = (APanelWidth - wd) / 2;
        p.VideoRect = {RoundToInt(p.OffsetX), 0, RoundToInt(p.OffsetX + wd), RoundToInt(dh * p.Scale)};
    } else {
        p.Scale = APanelWidth / sw;
        const double hd = dh * p.Scale;
        p.OffsetY = (APanelHeight - hd) / 2;
        p.VideoRect = {0, RoundToInt(p.OffsetY), RoundToInt(sw * p.Scale), RoundToInt(p.OffsetY + hd)};
    }
    return p;
}

TBox LayoutCropHandles(const TPlacement& APlacement, const TFrameSize& AFrame, const TCropEdits& AEdits)
{
    const double k = APlacement.Scale;
    // Edits count source rows while Scale applies to display rows, so vertical values need this
    // extra factor.
    const double rows = AFrame.Height > 0 ? static_cast<double>(AFrame.DisplayHeight) / AFrame.Height : 1.0;
    // A box stores handle corners, 4 pixels before their centres. Left 192 at scale 0.4167 with no
    // offset lands at 80 and is stored as 76; CropAreaToEdits adds the 4 back.
    const auto x = [&](double v) { return RoundToInt(APlacement.OffsetX + v * k) - 4; };
    const auto y = [&](double v) { return RoundToInt(APlacement.OffsetY + v * rows * k) - 4; };
    return {x(AEdits.Left), y(AEdits.Top), x(static_cast<double>(AEdits.Left) + AEdits.Width),
            y(static_cast<double>(AEdits.Top) + AEdits.Height)};
}

std::array<TPoint, 8> HandlePositions(const TBox& b)
{
    std::array<TPoint, 8> h;
    h[hLeftTop] = {b.Left, b.Top};
    h[hRightBottom] = {b.Right, b.Bottom};
    h[hLeftBottom] = {b.Left, b.Bottom};
    h[hRightTop] = {b.Right, b.Top};
    // Middles are centred with truncating division, as integer layout does.
    h[hLeftMiddle] = {b.Left, b.Top + (b.Bottom - b.Top) / 2};
    h[hTopMiddle] = {b.Left + (b.Right - b.Left) / 2, b.Top};
    h[hBottomMiddle] = {b.Left + (b.Right - b.Left) / 2, b.Bottom};
    h[hRightMiddle] = {b.Right, b.Top + (b.Bottom - b.Top) / 2};
    return h;
}

std::array<TBounds, 4> CropLines(const TBox& b)
{
    // The added 4 moves each one-pixel line from the handles' corners to their centres.
    return {TBounds{b.Left + 4, b.Top + 4, 1, b.Bottom - b.Top}, TBounds{b.Left + 4, b.Top + 4, b.Right - b.Left, 1},
            TBounds{b.Right + 4, b.Top + 4, 1, b.Bottom - b.Top},
            TBounds{b.Left + 4, b.Bottom + 4, b.Right - b.Left, 1}};
}

bool CanDragHandles(TPlayState ASourceState)
{
    return ASourceState != psStop;
}

namespace {

// Which sides a handle moves.
struct TSides {
    bool left, top, right, bottom;
};

TSides SidesOf(THandle h)
{
    switch (h) {
    case hLeftTop: return {true, true, false, false};
    case hRightBottom: return {false, false, true, true};
    case hLeftBottom: return {true, false, false, true};
    case hRightTop: return {false, true, true, false};
    case hTopMiddle: return {false, true, false, false};
    case hBottomMiddle: return {false, false, false, true};
    case hLeftMiddle: return {true, false, false, false};
    case hRightMiddle: return {false, false, true, false};
    }
    return {false, false, false, false};
}

}  // namespace

// An empty result means the proposal was refused and ABox still stands. A proposal merely too
// close to the opposite handle is not refused but corrected by MoveCropHandle.
std::optional<TBox> DragCropHandle(const TBox& ABox, THandle AHandle, TPoint AProposed, const TBox& AVideoRect)
{
    const TSides s = SidesOf(AHandle);
    // Strictly on its own side of the opposite handle, on the axes it moves.
    if ((s.left && AProposed.X >= ABox.Right) || (s.right && AProposed.X <= ABox.Left) ||
        (s.top && AProposed.Y >= ABox.Bottom) || (s.bottom && AProposed.Y <= ABox.Top))
        return std::nullopt;
    TBox moved = ABox;
    if (s.left)
        moved.Left = AProposed.X;
    if (s.right)
        moved.Right = AProposed.X;
    if (s.top)
        moved.Top = AProposed.Y;
    if (s.bottom)
        moved.Bottom = AProposed.Y;
    return MoveCropHandle(moved, AHandle, AVideoRect);
}

// Only the sides this handle moves are adjusted, so the opposite sides stay anchored. The picture
// limit comes before the minimum size, so the minimum wins where both cannot hold.
TBox MoveCropHandle(TBox b, THandle AHandle, const TBox& r)
{
    const TSides s = SidesOf(AHandle);
    // The handle's centre stays on the picture.
    if (s.left && b.Left < r.Left - 4)
        b.Left = r.Left - 4;
    if (s.top && b.Top < r.Top - 4)
        b.Top = r.Top - 4;
    if (s.right && b.Right > r.Right - 4)
        b.Right = r.Right - 4;
    if (s.bottom && b.Bottom > r.Bottom - 4)
        b.Bottom = r.Bottom - 4;
    // And the box keeps its minimum size.
    if (s.left && b.Left > b.Right - kMinimumBox)
        b.Left = b.Right - kMinimumBox;
    if (s.top && b.Top > b.Bottom - kMinimumBox)
        b.Top = b.Bottom - kMinimumBox;
    if (s.right && b.Right < b.Left + kMinimumBox)
        b.Right = b.Left + kMinimumBox;
    if (s.bottom && b.Bottom < b.Top + kMinimumBox)
        b.Bottom = b.Top + kMinimumBox;
    return b;
}

std::optional<TCropEdits> CropAreaToEdits(const TBox& b, const TPlacement& p, const TFrameSize& AFrame)
{
    const double k = p.Scale;
    if (!(k > 0) || AFrame.Width <= 0 || AFrame.Height <= 0 || AFrame.DisplayHeight <= 0)
        return std::nullopt;
    // Rounding the picture's offset can put an edge a pixel outside the
    // frame; the edits never leave it.
    const auto clampTo = [](int v, int hi) { return std::clamp(v, 0, hi); };
    TCropEdits e;
    e.Left = clampTo(RoundToInt((b.Left + 4 - p.OffsetX) / k), AFrame.Width);
    // The right edge is converted and clamped by itself and the width taken as the difference, so
    // Left + Width cannot exceed the frame width.
    const int right = clampTo(RoundToInt((b.Right + 4 - p.OffsetX) / k), AFrame.Width);
    e.Width = std::max(0, right - e.Left);
    const int top = clampTo(RoundToInt((b.Top + 4 - p.OffsetY) / k), AFrame.DisplayHeight);
    const int bottom =
        std::max(top, clampTo(RoundToInt((b.Bottom + 4 - p.OffsetY) / k), AFrame.DisplayHeight));
    // Display rows back to source rows.
    const double rows = static_cast<double>(AFrame.Height) / AFrame.DisplayHeight;
    // With 576 source rows shown as 405, display row 100 becomes 100 * 1.4222, rounded to 142.
    e.Top = RoundToInt(top * rows);
    e.Height = RoundToInt((bottom - top) * rows);
    return e;
}

TCropEdits DraggedEdits(const TCropEdits& ABefore, const TCropEdits& ARead, THandle AHandle)
{
    // Sides the handle did not move keep their earlier values, so rounding on screen cannot shift
    // them. If the area was 100 to 300 and dragging the left side reads 149 to 299, the result is
    // 149 with width 151.
    const TSides s = SidesOf(AHandle);
    const int left = s.left ? ARead.Left : ABefore.Left;
    const int right = s.right ? ARead.Left + ARead.Width : ABefore.Left + ABefore.Width;
    const int top = s.top ? ARead.Top : ABefore.Top;
    const int bottom = s.bottom ? ARead.Top + ARead.Height : ABefore.Top + ABefore.Height;
    return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

TCropEdits FlippedCropEdits(const TCropEdits& AEdits, int AFrameHeight)
{
    TCropEdits e = AEdits;
    // The bottom margin becomes the top one: in 576 rows, Top 100 and Height 300 give 176.
    // Applying it twice restores the original.
    e.Top = AFrameHeight - AEdits.Top - AEdits.Height;
    return e;
}

std::optional<TOutputPreview> LayoutOutputPreview(const TFrameSize& AFrame, double AAspect, const TCropEdits& e,
                                                  int PW, int PH)
{
    const double sw = AFrame.Width, sh = AFrame.Height, dh = AFrame.DisplayHeight;
    if (sw <= 0 || sh <= 0 || dh <= 0 || PW <= 0 || PH <= 0)
        return std::nullopt;
    double hs, vs, ox, oy;
    // AspectOfChoice returns exactly -1 for the stretched choice, so comparing a double for
    // equality works here.
    if (AAspect == -1) {
        // Full screen: the picture is stretched over the whole panel.
        hs = PW / sw;
        vs = PH / sh;
        ox = oy = 0;
    } else {
        // Zero, which AspectOfChoice can return, keeps the frame's own display shape.
        const bool kept = !(AAspect > 0);
        const double a = kept ? sw / dh : AAspect;
        if (PW > PH * a) {
            const double effective = kept ? sw : static_cast<double>(Round(dh * a));
            const double wd = effective * PH / dh;
            ox = (PW - wd) / 2;
            oy = 0;
            hs = PH * a / sw;
            vs = PH / sh;
        } else {
            const double effective = kept ? dh : static_cast<double>(Round(sw / a));
            const double hd = effective * PW / sw;
            ox = 0;
            oy = (PH - hd) / 2;
            hs = PW / sw;
            vs = PW / (a * sh);
        }
    }
    // From here the crop area is in panel pixels, including the bars' offset.
    double bx = ox + e.Left * hs;
    double by = oy + e.Top * vs;
    double bw = (static_cast<double>(e.Left) + e.Width) * hs + ox - bx;
    double bh = (static_cast<double>(e.Top) + e.Height) * vs + oy - by;
    // An empty area is rejected because its sizes are divisors below.
    if (!(bw > 0) || !(bh > 0) || !std::isfinite(bw) || !std::isfinite(bh))
        return std::nullopt;
    // The player's window is the panel enlarged by the panel's size over the
    // box's: a box of a few pixels would ask for a window tens of thousands
    // of pixels wide, beyond what a window system draws or a player fills.
    // A smaller box shows the least area around its centre that keeps the
    // window within kMaxOutputEnlargement times the panel.
    const auto widen = [](double& AStart, double& ALength, double AMinimum) {
        if (ALength >= AMinimum)
            return;
        AStart -= (AMinimum - ALength) / 2;
        ALength = AMinimum;
    };
    widen(bx, bw, static_cast<double>(PW) / kMaxOutputEnlargement);
    widen(by, bh, static_cast<double>(PH) / kMaxOutputEnlargement);
    TOutputPreview out;
    double u, v;
    // Panel2 becomes the largest rectangle of the area's shape that fits the panel, centred along
    // the other axis.
    if (static_cast<double>(PW) / PH >= bw / bh) {
        out.Panel2.Height = PH;
        out.Panel2.Width = RoundToInt(PH * bw / bh);
        out.Panel2.Top = 0;
        out.Panel2.Left = RoundToInt(PW / 2.0 - out.Panel2.Width / 2.0);
        v = PH;
        // u and v keep Panel2's unrounded size, so its rounding does not carry into the
        // enlargement.
        u = PH * bw / bh;
    } else {
        out.Panel2.Width = PW;
        out.Panel2.Height = RoundToInt(PW * bh / bw);
        out.Panel2.Left = 0;
        out.Panel2.Top = RoundToInt(PH / 2.0 - out.Panel2.Height / 2.0);
        u = PW;
        v = PW * bh / bw;
    }
    // The whole panel is enlarged until the area fills Panel2, then shifted so the area starts at
    // its corner. For an 800 x 600 panel and a 400 x 300 area at (200, 150), Preview is 1600 x
    // 1200 at (-400, -300).
    out.Preview.Height = RoundToInt(PH * v / bh);
    out.Preview.Width = RoundToInt(PW * u / bw);
    out.Preview.Left = -RoundToInt(u / bw * bx);
    out.Preview.Top = -RoundToInt(v / bh * by);
    return out;
}

bool CropFitsFrame(const TCropEdits& e, int AFrameWidth, int AFrameHeight)
{
    // Subtracting from the frame size, after Left and Top are known not to be negative, avoids the
    // overflow that Left + Width could cause with huge values.
    return e.Left >= 0 && e.Top >= 0 && e.Width > 0 && e.Height > 0 && e.Width <= AFrameWidth - e.Left &&
           e.Height <= AFrameHeight - e.Top;
}

void WriteCropToItem(const TCropEdits& e, int AFrameWidth, int AFrameHeight, TMediaFile& AItem)
{
    AItem.CropLeft = e.Left;
    AItem.CropTop = e.Top;
    // The item stores margins, not sizes: in a 1920 wide frame, Left 100 and Width 1500 leave a
    // CropRight of 320.
    AItem.CropRight = AFrameWidth - e.Width - e.Left;
    AItem.CropBottom = AFrameHeight - e.Height - e.Top;
}

TCropEdits CropEditsOfItem(const TMediaFile& AItem, int AFrameWidth, int AFrameHeight)
{
    if (AItem.CropLeft == 0 && AItem.CropTop == 0 && AItem.CropRight == 0 && AItem.CropBottom == 0)
        return {0, 0, AFrameWidth, AFrameHeight};
    // Undoes WriteCropToItem, provided the same frame size is passed: 1920 - 320 - 100 gives the
    // width 1500 again.
    return {AItem.CropLeft, AItem.CropTop, AFrameWidth - AItem.CropRight - AItem.CropLeft,
            AFrameHeight - AItem.CropBottom - AItem.CropTop};
}

double AspectOfChoice(int AIndex, bool ADvdMode, double ASourceDisplayAspect)
{
    switch (AIndex) {
    case 1: return -1;
    // The ratio is computed in float and then widened, so it is not equal to 4.0 / 3.0 in double;
    // compare it with a tolerance.
    case 2: return static_cast<double>(4.0f / 3.0f);
    case 3: return static_cast<double>(16.0f / 9.0f);
    default: return ADvdMode ? ASourceDisplayAspect : 0;
    }
}

}  // namespace crop
