#pragma once
// Forced into every source of a program built under ThreadSanitizer whose
// runtime does not know pthread_mutex_clocklock (GCC 12's): the standard
// library's timed mutexes then wait through pthread_mutex_timedlock, which
// the runtime sees, instead of taking locks it never learns of (reported as
// unlocks of unlocked mutexes, and every ordering through them lost).
#include <bits/c++config.h>
#undef _GLIBCXX_USE_PTHREAD_MUTEX_CLOCKLOCK
