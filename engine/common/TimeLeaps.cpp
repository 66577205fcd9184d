#include "engine/common/TimeLeaps.h"

bool LeapIsStill(int64_t AFrom, int64_t ATo, const std::vector<int64_t>& AOthers)
{
    if (ATo <= AFrom)
        return false;
    // (Streams are interleaved loosely, so another stream's time at a
    // discontinuity lies near its start, and at the end of a still near
    // its end: the middle tells them apart with room either side.)
    const int64_t middle = AFrom + (ATo - AFrom) / 2;
    for (const int64_t t : AOthers)
        if (t > middle)
            return true;
    return false;
}
