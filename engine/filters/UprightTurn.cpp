#include "engine/filters/UprightTurn.h"

#include <cmath>
#include <utility>

#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"

void TUprightTurn::Apply(int& AWidth, int& AHeight) const
{
    if (SwapsSides())
        std::swap(AWidth, AHeight);
}

AVRational TUprightTurn::Apply(AVRational ASampleAspect) const
{
    if (SwapsSides() && ASampleAspect.num > 0 && ASampleAspect.den > 0)
        return AVRational{ASampleAspect.den, ASampleAspect.num};
    return ASampleAspect;
}

TUprightTurn MatrixUprightTurn(const int32_t* M)
{
    TUprightTurn t;
    if (!M || !ff::av_display_rotation_get)
        return t;
    const double angle = ff::av_display_rotation_get(M);  // counter-clockwise, NaN for a degenerate matrix
    if (std::isnan(angle))
        return t;
    double theta = -std::round(angle);
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);  // into [0, 360)
    if (std::fabs(theta - 90) < 1.0) {
        t.Degrees = 90;
        t.Filters = M[3] > 0 ? "transpose=cclock_flip" : "transpose=clock";
    } else if (std::fabs(theta - 180) < 1.0) {
        t.Degrees = 180;
        if (M[0] < 0)
            t.Filters = "hflip";
        if (M[4] < 0)
            t.Filters += t.Filters.empty() ? "vflip" : ",vflip";
    } else if (std::fabs(theta - 270) < 1.0) {
        t.Degrees = 270;
        t.Filters = M[3] < 0 ? "transpose=clock_flip" : "transpose=cclock";
    } else if (std::fabs(theta) < 1.0 || std::fabs(theta - 360) < 1.0) {
        if (M[4] < 0)
            t.Filters = "vflip";  // a mirror upside down alone
    }
    return t;
}

TUprightTurn StreamUprightTurn(const AVStream* AStream)
{
    if (!AStream || !ff::av_stream_get_side_data)
        return TUprightTurn{};
    size_t size = 0;
    const uint8_t* data = ff::av_stream_get_side_data(AStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t))
        return TUprightTurn{};
    return MatrixUprightTurn(reinterpret_cast<const int32_t*>(data));
}
