/*
 * Defines the program's own pthread_create, which counts creations from the chosen side and either
 * answers EAGAIN or forwards to the next definition that dlsym finds.
 */
#include "ThreadRefusal.h"

#include <dlfcn.h>

#include <cerrno>

namespace tarnello::test {

std::atomic<bool> gThreadsCounted{false};
std::atomic<bool> gCountOwnThreads{true};
std::atomic<int> gThreadsMade{0};
std::atomic<int> gThreadToFail{0};
pthread_t gTestThread{};

}  // namespace tarnello::test

extern "C" int pthread_create(pthread_t* AThread, const pthread_attr_t* AAttr, void* (*AStart)(void*), void* AArg)
{
    using namespace tarnello::test;
    using TCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const TCreate real = reinterpret_cast<TCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    // The order of the && chain matters: unarmed calls and the other side's calls stop before the
    // counter rises.
    if (gThreadsCounted && (pthread_equal(pthread_self(), gTestThread) != 0) == gCountOwnThreads &&
        ++gThreadsMade == gThreadToFail)
        return EAGAIN;
    return real(AThread, AAttr, AStart, AArg);
}
