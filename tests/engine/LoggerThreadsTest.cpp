// The process logger under threads: handler and level changes while threads
// log, and a placed logger taking over from the automatic one while threads
// log through it. Needs no FFmpeg library: tools/test.sh also runs this file
// under ThreadSanitizer as a small program of the logger unit.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/common/FFLog.h"

// Threads log while the main thread swaps the handler and the level: each
// line reaches one whole handler, and none once the handler is cleared.
TEST(LoggerThreadsTest, HandlerAndLevelChangeWhileThreadsLog) {
    struct TCounter {
        std::atomic<int> Calls{0};
        void OnLog(TObject*, Cardinal, TLogLevel, const std::string&) { ++Calls; }
    } a, b;
    TFFLogger* logger = GetFFLogger();
    logger->SetTriggerEventInMainThread(false);
    logger->SetLogLevel(llDebug);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            while (!done) logger->Log(nullptr, llInfo, "line %d", 1);
        });
    for (int i = 0; i < 400; ++i) {
        TCounter& now = i % 2 ? a : b;
        const int before = now.Calls;
        logger->SetOnLog(TLogEvent::Bind(&now, &TCounter::OnLog));
        logger->SetLogLevel(i % 3 ? llDebug : llInfo);
        while (now.Calls == before) std::this_thread::yield();  // the threads reach the new handler
    }
    done = true;
    for (std::thread& t : threads) t.join();
    EXPECT_GT(a.Calls, 0);
    EXPECT_GT(b.Calls, 0);
    logger->SetOnLog(nullptr);
    const int settled = a.Calls + b.Calls;
    logger->Log(nullptr, llInfo, "after");
    EXPECT_EQ(a.Calls + b.Calls, settled);
    logger->SetTriggerEventInMainThread(true);
}

// A logger placed while threads log through the automatic one: the
// automatic one is not freed under them, and what they log goes on to the
// placed one. Without a placed logger the automatic one serves again.
TEST(LoggerThreadsTest, PlacedLoggerTakesOverWhileThreadsLogThroughTheAutomaticOne) {
    TFFLogger* automatic = GetFFLogger();
    ASSERT_TRUE(automatic->AutoCreated());
    struct TCounter {
        std::atomic<int> Calls{0};
        void OnLog(TObject*, Cardinal, TLogLevel, const std::string& AMsg) {
            if (AMsg == "from a worker") ++Calls;
        }
    } counter;
    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!done) {
                automatic->Log(nullptr, llInfo, "from a worker");
                automatic->Log(nullptr, llInfo, "%s", "from a worker");
                ++rounds;
            }
        });
    while (rounds < 30) std::this_thread::yield();
    auto* placed = new TFFLogger(nullptr);
    placed->SetTriggerEventInMainThread(false);
    placed->SetLogLevel(llInfo);
    placed->SetOnLog(TLogEvent::Bind(&counter, &TCounter::OnLog));
    EXPECT_EQ(GetFFLogger(), placed);
    for (int i = 0; i < 2000000 && counter.Calls < 50; ++i) std::this_thread::yield();
    done = true;
    for (std::thread& t : threads) t.join();
    EXPECT_GE(counter.Calls, 50);
    delete placed;
    TFFLogger* again = GetFFLogger();
    EXPECT_EQ(again, automatic);
    EXPECT_TRUE(again->AutoCreated());
    EXPECT_TRUE(again->TriggerEventInMainThread());
    EXPECT_FALSE(bool(again->OnLog()));
}
