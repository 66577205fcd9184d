#pragma once
// How a leap in one stream's time stamps is read. A recording's streams keep
// one clock: when one stream's stamps leap ahead while the others' have run
// on through the span (a screen or TV recording writes no picture while the
// picture stands, and its sound goes on), the stream only wrote nothing for
// a while: a still, whose stamps are right as they stand. A leap every
// stream makes (recordings joined one after the other, a clock that was
// reset) is a discontinuity of the recording's clock.
#include <cstdint>
#include <vector>

// Whether a stream whose time (microseconds) stood at AFrom and whose next
// stamp is ATo, ahead of it, merely stood still: some other stream of the
// recording (its time in AOthers, on the same time line) has already run
// past the middle of the span.
bool LeapIsStill(int64_t AFrom, int64_t ATo, const std::vector<int64_t>& AOthers);
