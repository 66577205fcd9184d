#pragma once
// A buffer for pictures that FFmpeg's code reads or writes: the scaler's
// sources and destinations, copies of decoded pictures. FFmpeg's vector code
// handles whole vectors of pixels and goes past the end of a line, and so past
// the last line of a buffer cut to the picture's size, by up to a vector's
// width. Here every line is rounded up to whole vectors of the widest kind
// and the planes end with spare lines, so a picture of any size and format
// stays inside. The buffer grows and is reused; it never shrinks.
#include <cstdint>

extern "C" {
#include <libavutil/pixfmt.h>
}

class TPictureBuffer {
public:
    // The widest vector FFmpeg's code uses (AVX-512), in bytes and in pixels:
    // what every line of a picture it works on is rounded up to.
    static constexpr int Alignment = 64;

    TPictureBuffer() = default;
    ~TPictureBuffer();
    TPictureBuffer(const TPictureBuffer&) = delete;
    TPictureBuffer& operator=(const TPictureBuffer&) = delete;

    // Lays a picture of AFormat, AWidth x AHeight out in the buffer, growing
    // it when needed, and gives its planes and line sizes. False (the buffer
    // as it was) for a size FFmpeg refuses or when memory is short.
    bool Fit(AVPixelFormat AFormat, int AWidth, int AHeight, uint8_t* AData[4], int ALineSize[4]);

    uint8_t* Data() const { return FData; }
    int Size() const { return FSize; }

private:
    uint8_t* FData = nullptr;
    int FSize = 0;
};
