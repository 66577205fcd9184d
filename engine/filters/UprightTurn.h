#pragma once
// Phones keep a portrait clip as landscape pictures and store with the stream
// the turn that shows them upright (the display matrix). The engine turns such
// pictures upright where they are decoded, once: the transcoder's filter
// chain (before any filter of the task), the decoder's pictures and the
// player's. Everything that shows or estimates a size (stream information,
// the application's geometry) sees the upright size, and an output carries no
// turn of its own.
//
// The rule, as the ffmpeg tool applies it: the matrix's angle rounded to a
// quarter turn, with a mirror when the matrix holds one; any other angle is
// left as stored. A turn is kept as a mapping of picture positions: the
// upright pixel (x, y) is the stored pixel (x, y), or (y, x) when the sides
// swap, then mirrored left-right (FlipX) and top-bottom (FlipY) within the
// stored picture.
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
}

struct AVStream;

struct TUprightTurn {
    bool Swap = false, FlipX = false, FlipY = false;

    bool None() const { return !Swap && !FlipX && !FlipY; }
    // libavfilter's filters that do it ("transpose=...", "hflip", "vflip"); "" for none.
    std::string Filters() const;
    // The upright size and sample aspect of a stored picture.
    void Apply(int& AWidth, int& AHeight) const;
    AVRational Apply(AVRational ASampleAspect) const;
};

// The turn of a stream from its display matrix (none without one, or when
// the library is not bound).
TUprightTurn StreamUprightTurn(const AVStream* AStream);
// The same from a matrix of nine 16.16 numbers (null: none).
TUprightTurn MatrixUprightTurn(const int32_t* AMatrix);

// The format a picture of AFormat is turned upright in: AFormat itself when
// TurnPictureUpright takes it, else the nearest format that it takes and the
// scaler makes (4:4:4 for 4:2:2 turned a quarter, planar for packed 4:2:2);
// AV_PIX_FMT_NONE when there is none.
AVPixelFormat UprightTurnFormat(AVPixelFormat AFormat, const TUprightTurn& ATurn);

// Turns a decoded picture upright without libavfilter (the decoder does not
// load it): AOut gets new buffers of the upright size, the same format and
// AIn's properties. AVERROR(ENOSYS) for a format whose planes cannot be
// turned pixel by pixel (bit-packed, paletted, hardware, or chroma
// subsampled unlike across and down when the sides swap), else 0 or the
// allocation's error.
int TurnPictureUpright(const AVFrame* AIn, const TUprightTurn& ATurn, AVFrame* AOut);
