#include "engine/common/FreedMemory.h"

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Made on first use and never destroyed: an encoder's worker that a stop
// left running may end, and give its memory back, while the process exits
// and its statics are destroyed.
struct TReturns {
    std::mutex Lock;
    std::condition_variable Returned;
    int64_t Count = 0;
};
TReturns& Returns()
{
    static TReturns* returns = new TReturns;
    return *returns;
}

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
    TReturns& r = Returns();
    {
        std::lock_guard<std::mutex> g(r.Lock);
        ++r.Count;
    }
    r.Returned.notify_all();
}

void ReturnFreedMemoryBetweenRuns()
{
    if (gRunsWorking.load() == 0)
        ReturnFreedMemory();
}

int64_t FreedMemoryReturns()
{
    TReturns& r = Returns();
    std::lock_guard<std::mutex> g(r.Lock);
    return r.Count;
}

bool WaitForFreedMemoryReturns(int64_t ACount, int AMilliseconds)
{
    TReturns& r = Returns();
    std::unique_lock<std::mutex> g(r.Lock);
    return r.Returned.wait_for(g, std::chrono::milliseconds(AMilliseconds), [&r, ACount] { return r.Count >= ACount; });
}
