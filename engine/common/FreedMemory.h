#pragma once
// Gives the memory that conversions freed back to the system. The C
// library's allocator keeps freed memory for later use in pools (arenas):
// by default up to eight per core, a thread taking a pool of its own, and
// every encoder thread of a run does. Each pool keeps the free memory at its
// end up to a limit that grows with the largest blocks freed (a picture's
// size), and trimming leaves that end alone: without a bound on the pools,
// the process kept about the peak of a run long after it had ended.
#include <cstdint>

// Keeps at most one pool per core (threads beyond that share them). Called
// once the encoder component exists, before its threads allocate.
void LimitMemoryPools();
// Hands the free pages of every pool back to the system. Called where a run
// ends: when the encoder component's last task has ended, and when an
// encoder a stop left to end alone has ended too (it may end later).
void ReturnFreedMemory();
// How many times the memory was given back since the program started.
int64_t FreedMemoryReturns();
