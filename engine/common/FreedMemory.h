#pragma once
// Gives the memory that conversions freed back to the system. The C
// library's allocator keeps freed memory for later use in pools (arenas):
// by default up to eight per core, a thread taking a pool of its own, and
// every encoder thread of a run does. Each pool keeps the free memory at its
// end up to a limit that grows with the largest blocks freed (a picture's
// size), and trimming leaves that end alone: without a bound on the pools,
// the process kept about the peak of a run long after it had ended.
//
// A trim walks every pool under that pool's lock and takes a few hundred
// milliseconds after a large run: it never runs under a lock of the engine
// nor before a run's end is told, and never while a run works.
#include <cstdint>

// Keeps at most one pool per core (threads beyond that share them). Called
// once the encoder component exists, before its threads allocate.
void LimitMemoryPools();
// A run of an encoder component begins, and has ended (its last task has
// ended). Runs of several components may overlap.
void NoteRunBegins();
void NoteRunEnds();
// Hands the free pages of every pool back to the system.
void ReturnFreedMemory();
// The same where a run has ended: once its end has been told (from the
// thread that told it, outside the engine's locks), and when an encoder a
// stop left to end alone has ended (it may end long after its run).
// Nothing while a run works (a join's second pass that the first pass's
// end started, another component's run): that run's end gives it back.
void ReturnFreedMemoryBetweenRuns();
// How many times the memory was given back since the program started.
int64_t FreedMemoryReturns();
// Waits until it has been given back at least ACount times or
// AMilliseconds have passed; whether it was.
bool WaitForFreedMemoryReturns(int64_t ACount, int AMilliseconds);
