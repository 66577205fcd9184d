#include "engine/decoder/PictureBuffer.h"

extern "C" {
#include <libavutil/macros.h>
}

#include "engine/bindings/AVUtilStubs.h"

namespace {
constexpr int kLineAlign = TPictureBuffer::Alignment;
// Lines below the last one: a scaler working on pairs of lines (4:2:0) may
// touch the line after an odd last one.
constexpr int kSpareLines = 2;
}  // namespace

TPictureBuffer::~TPictureBuffer() {
    if (FData && ff::av_free) ff::av_free(FData);
}

bool TPictureBuffer::Fit(AVPixelFormat AFormat, int AWidth, int AHeight, uint8_t* AData[4], int ALineSize[4]) {
    if (AWidth <= 0 || AHeight <= 0 || ff::av_image_check_size(unsigned(AWidth), unsigned(AHeight), 0, nullptr) < 0)
        return false;
    const int width = FFALIGN(AWidth, kLineAlign), height = AHeight + kSpareLines;
    if (ff::av_image_check_size(unsigned(width), unsigned(height), 0, nullptr) < 0) return false;
    const int planes = ff::av_image_get_buffer_size(AFormat, width, height, kLineAlign);
    if (planes < 0 || planes > INT32_MAX - kLineAlign) return false;
    const int needed = planes + kLineAlign;  // and a vector past the last plane
    if (FSize < needed) {
        auto* data = static_cast<uint8_t*>(ff::av_malloc(size_t(needed)));
        if (!data) return false;
        ff::av_free(FData);
        FData = data;
        FSize = needed;
    }
    return ff::av_image_fill_arrays(AData, ALineSize, FData, AFormat, width, height, kLineAlign) >= 0;
}
