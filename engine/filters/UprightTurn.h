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
// quarter turn becomes libavfilter's "transpose" (clock, cclock, or with a
// mirror clock_flip, cclock_flip), "hflip"/"vflip" for a half turn or a
// mirror alone; any other angle is left as stored.
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

struct AVStream;

struct TUprightTurn {
    int Degrees = 0;     // clockwise quarter turns that show the picture upright: 0, 90, 180, 270
    std::string Filters; // libavfilter chain that does it ("" when the picture is upright already)

    bool SwapsSides() const { return Degrees == 90 || Degrees == 270; }
    // The upright size and sample aspect of a stored picture.
    void Apply(int& AWidth, int& AHeight) const;
    AVRational Apply(AVRational ASampleAspect) const;
};

// The turn of a stream from its display matrix (none without one, or when
// the library is not bound).
TUprightTurn StreamUprightTurn(const AVStream* AStream);
// The same from a matrix of nine 16.16 numbers (null: none).
TUprightTurn MatrixUprightTurn(const int32_t* AMatrix);
