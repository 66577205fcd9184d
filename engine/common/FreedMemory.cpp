#include "engine/common/FreedMemory.h"

#include <malloc.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::atomic<int64_t> gReturns{0};
}  // namespace

void LimitMemoryPools()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const unsigned cores = std::thread::hardware_concurrency();
        ::mallopt(M_ARENA_MAX, int(cores > 0 ? cores : 8));
    });
}

void ReturnFreedMemory()
{
    // Walks every pool and hands back the pages that hold only free
    // memory; what is still in use stays where it is.
    ::malloc_trim(0);
    ++gReturns;
}

int64_t FreedMemoryReturns()
{
    return gReturns.load();
}
