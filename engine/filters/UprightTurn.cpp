/*
 * Reads the turn a stream asks for and carries it out, either as filter names or directly on a
 * picture. StreamUprightTurn fetches the display matrix and MatrixUprightTurn reduces it to the
 * three flags of TUprightTurn. Filters, both Apply methods and TurnPictureUpright all interpret
 * these flags in the same way, so a change to their meaning must reach each of them.
 * UprightTurnFormat and TurnPictureUpright share the test TurnsPixelByPixel, so a format that the
 * first returns is one the second takes.
 */
#include "engine/filters/UprightTurn.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/SwScaleStubs.h"

std::string TUprightTurn::Filters() const
{
    // With the sides swapped and no mirror, the upright pixel (x, y) is the stored (y, x), the
    // plain transposition that libavfilter calls "cclock_flip". FlipY alone starts from the bottom
    // left stored pixel, which is a clockwise turn.
    if (Swap) {
        if (FlipX && FlipY)
            return "transpose=clock_flip";
        if (FlipX)
            return "transpose=cclock";
        if (FlipY)
            return "transpose=clock";
        return "transpose=cclock_flip";
    }
    if (FlipX && FlipY)
        return "hflip,vflip";
    return FlipX ? "hflip" : FlipY ? "vflip" : "";
}

void TUprightTurn::Apply(int& AWidth, int& AHeight) const
{
    if (Swap)
        std::swap(AWidth, AHeight);
}

AVRational TUprightTurn::Apply(AVRational ASampleAspect) const
{
    // An unknown aspect such as 0:1 is returned as it is; swapped, it would have a zero
    // denominator.
    if (Swap && ASampleAspect.num > 0 && ASampleAspect.den > 0)
        return AVRational{ASampleAspect.den, ASampleAspect.num};
    return ASampleAspect;
}

TUprightTurn MatrixUprightTurn(const int32_t* M)
{
    TUprightTurn t;
    if (!M || !ff::av_display_rotation_get)
        return t;
    const double angle = ff::av_display_rotation_get(M);  // counter-clockwise; NaN for a degenerate matrix
    if (std::isnan(angle))
        return t;
    // The sign change makes the angle clockwise: 90 becomes -90 and then 270, while -90 becomes
    // 90. The 0.9 keeps a small division error from moving a whole number of degrees into the
    // wrong turn.
    double theta = -std::round(angle);
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);  // into [0, 360)
    // theta is a whole number here, so the strict limit of 1.0 accepts 90 alone: a stored -89.6
    // counts as a quarter turn, -89.4 gives 89 and no turn.
    if (std::fabs(theta - 90) < 1.0) {  // a quarter turn clockwise
        t.Swap = true;
        // The angle comes from M[0] and M[1] and cannot show a mirror; the sign of M[3] does. An
        // unmirrored clockwise turn has M[1] = 65536 and M[3] = -65536.
        t.FlipY = M[3] <= 0;  // "clock"; a mirrored matrix: the plain transposition
    } else if (std::fabs(theta - 180) < 1.0) {
        t.FlipX = M[0] < 0;
        t.FlipY = M[4] < 0;
    } else if (std::fabs(theta - 270) < 1.0) {
        t.Swap = true;
        t.FlipX = true;  // "cclock"; mirrored: "clock_flip"
        t.FlipY = M[3] < 0;
    } else if (std::fabs(theta) < 1.0 || std::fabs(theta - 360) < 1.0) {
        t.FlipY = M[4] < 0;  // a mirror upside down alone
    }
    return t;
}

TUprightTurn StreamUprightTurn(const AVStream* AStream)
{
    if (!AStream || !ff::av_stream_get_side_data)
        return TUprightTurn{};
    size_t size = 0;
    const uint8_t* data = ff::av_stream_get_side_data(AStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A shorter block would be read past its end by the copy of nine numbers below.
    if (!data || size < 9 * sizeof(int32_t))
        return TUprightTurn{};
    int32_t m[9];
    // Copied because a byte pointer need not be aligned for int32_t.
    std::memcpy(m, data, sizeof m);
    return MatrixUprightTurn(m);
}

namespace {

bool Planar(const AVPixFmtDescriptor* ADesc)
{
    // A format of one component, such as grey, has nothing interleaved and counts as planar even
    // without the flag.
    return (ADesc->flags & AV_PIX_FMT_FLAG_PLANAR) || ADesc->nb_components == 1;
}

// 4:2:0 (shifts 1 and 1) passes with every turn; 4:2:2 (1 and 0) passes only while the sides stay
// as they are.
bool TurnsPixelByPixel(const AVPixFmtDescriptor* ADesc, const TUprightTurn& T)
{
    if (!ADesc || (ADesc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    if (!Planar(ADesc) && (ADesc->log2_chroma_w || ADesc->log2_chroma_h))
        return false;  // pixels share their chroma within a packed group
    // a chroma sample wider than high would be higher than wide once turned
    return !T.Swap || ADesc->log2_chroma_w == ADesc->log2_chroma_h;
}

}  // namespace

AVPixelFormat UprightTurnFormat(AVPixelFormat AFormat, const TUprightTurn& T)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(AFormat);
    if (!desc)
        return AV_PIX_FMT_NONE;
    if (T.None() || TurnsPixelByPixel(desc, T))
        return AFormat;
    if (!ff::avcodec_find_best_pix_fmt_of_list || !ff::sws_isSupportedInput || !ff::sws_isSupportedOutput ||
        !ff::sws_isSupportedInput(AFormat))
        return AV_PIX_FMT_NONE;
    // Every format the scaler makes and the turn takes, in the library's order;
    // of these the one that loses least of the picture, as libavfilter picks
    // it when it puts a scaler in front of its own turning filters.
    std::vector<AVPixelFormat> formats;
    const AVPixFmtDescriptor* d;
    // The descriptor lookup returns null past the last format, which ends the loop.
    for (int f = 0; (d = ff::av_pix_fmt_desc_get(AVPixelFormat(f))); ++f)
        if (TurnsPixelByPixel(d, T) && ff::sws_isSupportedOutput(AVPixelFormat(f)))
            formats.push_back(AVPixelFormat(f));
    if (formats.empty())
        return AV_PIX_FMT_NONE;
    // The library's search reads up to this terminator. It is added after the check for an empty
    // list, which it would otherwise defeat.
    formats.push_back(AV_PIX_FMT_NONE);
    // With 1 the loss of transparency counts against a candidate format.
    const int alpha = (desc->flags & AV_PIX_FMT_FLAG_ALPHA) ? 1 : 0;
    return ff::avcodec_find_best_pix_fmt_of_list(formats.data(), AFormat, alpha, nullptr);
}

int TurnPictureUpright(const AVFrame* AIn, const TUprightTurn& T, AVFrame* AOut)
{
    const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(AVPixelFormat(AIn->format));
    if (!TurnsPixelByPixel(desc, T))
        return AVERROR(ENOSYS);
    const bool planar = Planar(desc);
    // bytes of one pixel in each plane
    int step[4] = {0, 0, 0, 0}, planes = 0;
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor& comp = desc->comp[c];
        // Components sharing a plane move together: NV12 has U and V in plane 1 with a step of 2,
        // so each pair is copied as one unit.
        step[comp.plane] = planar ? std::max(step[comp.plane], comp.step) : comp.step;
        planes = std::max(planes, comp.plane + 1);
    }
    ff::av_frame_unref(AOut);
    AOut->format = AIn->format;
    AOut->width = AIn->width;
    AOut->height = AIn->height;
    // The size must be turned before av_frame_get_buffer, which allocates from these fields.
    T.Apply(AOut->width, AOut->height);
    int r = ff::av_frame_get_buffer(AOut, 0);
    if (r < 0)
        return r;
    r = ff::av_frame_copy_props(AOut, AIn);
    if (r < 0)
        return r;
    // Replaces the unturned aspect that av_frame_copy_props has just copied.
    AOut->sample_aspect_ratio = T.Apply(AIn->sample_aspect_ratio);
    for (int p = 0; p < planes; ++p) {
        // Only planes 1 and 2 of a YUV picture are subsampled; an alpha plane and the planes of
        // planar RGB have the full size.
        const bool chroma = planar && (p == 1 || p == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
        const int w = chroma ? AV_CEIL_RSHIFT(AIn->width, desc->log2_chroma_w) : AIn->width;
        const int h = chroma ? AV_CEIL_RSHIFT(AIn->height, desc->log2_chroma_h) : AIn->height;
        const int ow = T.Swap ? h : w, oh = T.Swap ? w : h;
        const int n = step[p];
        for (int y = 0; y < oh; ++y) {
            uint8_t* out = AOut->data[p] + ptrdiff_t(y) * AOut->linesize[p];
            for (int x = 0; x < ow; ++x) {
                // Goes from the output position back to the stored one. For a stored 4x3 plane
                // turned clockwise (Swap, FlipY), output (0, 0) gives sx = 0 and sy = 3 - 1 - 0 =
                // 2, the bottom left sample.
                int sx = T.Swap ? y : x, sy = T.Swap ? x : y;
                if (T.FlipX)
                    sx = w - 1 - sx;
                if (T.FlipY)
                    sy = h - 1 - sy;
                const uint8_t* in = AIn->data[p] + ptrdiff_t(sy) * AIn->linesize[p] + ptrdiff_t(sx) * n;
                if (n == 1)
                    out[x] = *in;
                else
                    std::memcpy(out + ptrdiff_t(x) * n, in, size_t(n));
            }
        }
    }
    return 0;
}
