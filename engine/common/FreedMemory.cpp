#include "engine/common/FreedMemory.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
std::mutex gLock;
std::condition_variable gReturned;
int64_t gReturns = 0;
std::atomic<int> gRunsWorking{0};
}  // namespace

void LimitMemoryPools()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const unsigned cores = std::thread::hardware_concurrency();
        ::mallopt(M_ARENA_MAX, int(cores > 0 ? cores : 8));
    });
}

void NoteRunBegins()
{
    ++gRunsWorking;
}

void NoteRunEnds()
{
    if (gRunsWorking.load() > 0)
        --gRunsWorking;
}

void ReturnFreedMemory()
{
    // Walks every pool and hands back the pages that hold only free
    // memory; what is still in use stays where it is.
    ::malloc_trim(0);
    {
        std::lock_guard<std::mutex> g(gLock);
        ++gReturns;
    }
    gReturned.notify_all();
}

void ReturnFreedMemoryBetweenRuns()
{
    if (gRunsWorking.load() == 0)
        ReturnFreedMemory();
}

int64_t FreedMemoryReturns()
{
    std::lock_guard<std::mutex> g(gLock);
    return gReturns;
}

bool WaitForFreedMemoryReturns(int64_t ACount, int AMilliseconds)
{
    std::unique_lock<std::mutex> g(gLock);
    return gReturned.wait_for(g, std::chrono::milliseconds(AMilliseconds), [ACount] { return gReturns >= ACount; });
}
