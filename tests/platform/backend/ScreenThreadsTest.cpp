// The memory screen read on one thread while the windows' own thread changes
// them: reading composes the screen, so it reads the windows' surfaces while
// their owner sizes or re-parents them (each gives the window a new surface)
// and paints into them, the way a recording copies the screen while the user
// works. Also built on its
// own with ThreadSanitizer (tools/test.sh).
#include "support/WindowTestSupport.h"

#include "platform/media/ScreenGrab.h"

#include <atomic>
#include <cstdint>
#include <thread>

using namespace wintest;

namespace {

struct TScreenChange {
    const char* Name;
    // One change of the shown window on its own thread.
    void (*Change)(HWND AWnd, int AStep);
};

constexpr SIZE kSizes[] = {{426, 240}, {854, 480}, {500, 500}, {600, 400}};

HWND ShowRed(int AStep)
{
    const SIZE s = kSizes[AStep % 4];
    return CreateWindowEx(0, "LogWnd", "Red", WS_POPUP | WS_VISIBLE, 0, 0, s.cx, s.cy, nullptr, nullptr, nullptr,
                          nullptr);
}

const TScreenChange kChanges[] = {
    {"Sized",
     [](HWND AWnd, int AStep) {
         const SIZE s = kSizes[AStep % 4];
         SetWindowPos(AWnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
    {"Reparented",
     [](HWND AWnd, int AStep) {
         // Into a window and out again: the surface goes and a new one comes.
         static HWND holder = nullptr;
         if (!IsWindow(holder))
             holder = CreateWindowEx(0, "LogWnd", "Blue", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
         SetWindowLong(AWnd, GWL_STYLE, WS_CHILD | WS_VISIBLE);
         SetParent(AWnd, holder);
         SetWindowLong(AWnd, GWL_STYLE, WS_POPUP | WS_VISIBLE);
         SetParent(AWnd, nullptr);
         const SIZE s = kSizes[AStep % 4];
         SetWindowPos(AWnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
     }},
};

// ThreadSanitizer sees two accesses that nothing orders whenever both are
// made, however seldom they meet in time: a few hundred changes show what
// thousands show the other trees, at a tenth of the instrumented run's cost.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARNELLO_SCREEN_TSAN 1
#endif
#endif
#if defined(TARNELLO_SCREEN_TSAN) || defined(__SANITIZE_THREAD__)
constexpr int kChangeCount = 320;  // a multiple of eight: the last change is painted
#else
constexpr int kChangeCount = 3000;
#endif

class ScreenThreadsTest : public TWindowTest, public ::testing::WithParamInterface<TScreenChange> {
protected:
    void SetUp() override
    {
        TWindowTest::SetUp();
        PaintSolid([](HWND) { return RGB(200, 0, 0); });
    }
};

} // namespace

// The recorder's grabber copies the screen on its own thread while the
// window changes 3,000 times (320 under ThreadSanitizer) and repaints after
// every eighth change; every copy succeeds, and the last one shows the
// window.
TEST_P(ScreenThreadsTest, TheScreenIsCopiedOnAnotherThreadWhileTheWindowChanges)
{
    const TScreenChange& change = GetParam();
    HWND wnd = ShowRed(0);
    ASSERT_TRUE(wnd);
    HeadlessProcessMessages();

    constexpr RECT kArea{0, 0, 200, 200};
    constexpr int kStride = 200 * 4;
    std::atomic<bool> done{false};
    std::atomic<int> copies{0}, failures{0};
    std::vector<uint8_t> last(size_t(kStride) * 200);
    std::thread recorder([&] {
        std::string error;
        auto grabber = OpenMemoryScreenGrabber(error);
        if (!grabber || grabber->BitsPerPixel() != 32) {
            ++failures;
            return;
        }
        do {
            if (grabber->Grab(kArea, last.data(), kStride, error))
                ++copies;
            else
                ++failures;
        } while (!done);
        // A copy after the last change: what the window shows now.
        if (!grabber->Grab(kArea, last.data(), kStride, error))
            ++failures;
    });
    for (int i = 1; i <= kChangeCount; ++i) {
        change.Change(wnd, i);
        if (i % 8 == 0)
            HeadlessProcessMessages();
    }
    done = true;
    recorder.join();
    EXPECT_EQ(failures, 0);
    EXPECT_GT(copies, 0);
    // B, G, R, unused at (100, 100), inside every size the window takes.
    const uint8_t* p = &last[size_t(100) * kStride + 100 * 4];
    EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(200, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Changes, ScreenThreadsTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<TScreenChange>& AInfo) { return AInfo.param.Name; });
