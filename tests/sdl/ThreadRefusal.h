#pragma once
// Thread creation of the whole program passes through this program's own
// pthread_create: while a test arms it, the creation counted gThreadToFail
// fails as a system short of threads does (SDL's own copies' threads too:
// they bind their calls as the rest of the process does). Threads the test's own thread makes and those
// other threads make are counted apart: the two run side by side, so only
// within each is the order of creation the same from one run to the next.
#include <pthread.h>

#include <atomic>

namespace tarnello::test {

extern std::atomic<bool> gThreadsCounted;
extern std::atomic<bool> gCountOwnThreads;  // the test thread's, or the others'
extern std::atomic<int> gThreadsMade;
extern std::atomic<int> gThreadToFail;
extern pthread_t gTestThread;

}  // namespace tarnello::test
