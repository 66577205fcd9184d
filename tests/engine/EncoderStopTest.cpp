// Stopping conversions from the main thread: a stop that waits keeps the
// application's windows painting and answering (and survives a handler that
// stops again meanwhile), and the count of running tasks stays true when
// tasks that never started are stopped beside running ones.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TranscodeTestSupport.h"
#include "engine/encoder/FFEncode.h"
#include "platform/backend/Headless.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"
#include "platform/user/User.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// The conversion threads wait in their picture hook until the test lets
// them go (or 10 s have passed, which the test then reports).
struct THookGate {
    std::atomic<int> Entered{0};
    std::atomic<bool> Hold{true};
    std::atomic<bool> TimedOut{false};
    void OnHook(TObject*, PHookInfo)
    {
        ++Entered;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Hold.load()) {
            if (std::chrono::steady_clock::now() > until) {
                TimedOut = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

struct TEnds {
    std::vector<TTerminateInfo> List;
    void OnTerminate(TObject*, const TTerminateInfo& AInfo) { List.push_back(AInfo); }
    bool Has(int ATask) const
    {
        for (const TTerminateInfo& e : List)
            if (e.TaskIndex == ATask)
                return true;
        return false;
    }
};

// What the test window's procedure sees while the encoder stops.
struct TPaintProbe {
    THookGate* Gate = nullptr;
    TVAVorarez* Encoder = nullptr;
    bool Stopping = false;
    int PaintsWhileStopping = 0;
    bool NestedStopDone = false;
    std::string ClearTasksRefusal;
};
TPaintProbe* gProbe = nullptr;

LRESULT ProbeWindowProc(HWND AWnd, UINT AMsg, WPARAM AW, LPARAM AL)
{
    if (AMsg != WM_PAINT)
        return DefWindowProc(AWnd, AMsg, AW, AL);
    PAINTSTRUCT ps;
    BeginPaint(AWnd, &ps);
    EndPaint(AWnd, &ps);
    if (gProbe && gProbe->Stopping) {
        ++gProbe->PaintsWhileStopping;
        // The paint lets the conversion go; a handler may stop again, but
        // it cannot take the tasks away under the stop that runs it.
        gProbe->Gate->Hold = false;
        gProbe->Encoder->Stop(true);
        gProbe->NestedStopDone = true;
        try {
            gProbe->Encoder->ClearTasks();
        } catch (const Exception& e) {
            gProbe->ClearTasksRefusal = e.Message();
        }
    }
    return 0;
}

class EncoderStopTest : public TranscodeTest {
protected:
    void SetUp() override
    {
        TranscodeTest::SetUp();
        HeadlessReset();
        Encoder->OnTerminate = TTerminateEvent::Bind(&Ends, &TEnds::OnTerminate);
        Encoder->OnVideoInputHook = TEncoderVideoHookEvent::Bind(&Gate, &THookGate::OnHook);
    }
    void TearDown() override
    {
        Gate.Hold = false;
        Encoder.reset();
        gProbe = nullptr;
        HeadlessReset();
        TranscodeTest::TearDown();
    }
    template <class F>
    bool ServeUntil(F ADone)
    {
        for (int i = 0; i < 6000 && !ADone(); ++i)
            CheckSynchronize(10);
        return ADone();
    }
    void AddTasks(int ACount)
    {
        const std::string src = MediaFixture("mpeg4_pcm.avi");
        for (int t = 0; t < ACount; ++t) {
            ASSERT_EQ(Encoder->AddTask(src, ""), t) << Encoder->LastErrMsg();
            ASSERT_GE(Encoder->SetOutput(t, Dir.file("out" + std::to_string(t) + ".mkv"),
                                         "-an -c:v mpeg4 -VideoInputHook"),
                      0)
                << Encoder->LastErrMsg();
        }
    }
    TempDir Dir;
    THookGate Gate;
    TEnds Ends;
    std::unique_ptr<TVAVorarez> Encoder = std::make_unique<TVAVorarez>(nullptr);
};

TEST_F(EncoderStopTest, WindowsArePaintedWhileAStopWaits)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = ProbeWindowProc;
    wc.lpszClassName = "EncoderStopProbe";
    RegisterClass(&wc);
    const HWND wnd = CreateWindow("EncoderStopProbe", "", WS_VISIBLE, 0, 0, 80, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(wnd, nullptr);
    HeadlessProcessMessages();  // its first paint

    TPaintProbe probe;
    probe.Gate = &Gate;
    probe.Encoder = Encoder.get();
    gProbe = &probe;
    AddTasks(1);
    Encoder->Start(1);
    ASSERT_TRUE(ServeUntil([&] { return Gate.Entered > 0; }));

    // The conversion thread now waits for the window to be painted; only a
    // stop that dispatches window messages while it waits lets it go.
    InvalidateRect(wnd, nullptr, TRUE_);
    probe.Stopping = true;
    Encoder->Stop(true);
    probe.Stopping = false;

    EXPECT_EQ(probe.PaintsWhileStopping, 1);
    EXPECT_FALSE(Gate.TimedOut);
    EXPECT_TRUE(probe.NestedStopDone);
    EXPECT_EQ(probe.ClearTasksRefusal, "Cannot ClearTasks while working.");
    ASSERT_TRUE(ServeUntil([&] { return Ends.Has(-1); }));
    EXPECT_EQ(Encoder->RunningCount(), 0);
    EXPECT_NO_THROW(Encoder->ClearTasks());
    DestroyWindow(wnd);
}

TEST_F(EncoderStopTest, TasksStoppedBeforeTheyStartLeaveTheRunningCountAlone)
{
    AddTasks(2);
    Encoder->Start(1);
    ASSERT_TRUE(ServeUntil([&] { return Gate.Entered > 0; }));
    EXPECT_EQ(Encoder->RunningCount(), 1);

    // The second task never started: its end comes while the first still
    // runs (held in its hook).
    Encoder->Stop(false);
    ASSERT_TRUE(ServeUntil([&] { return Ends.Has(1); }));
    EXPECT_FALSE(Ends.Has(0));
    EXPECT_EQ(Encoder->RunningCount(), 1);

    Gate.Hold = false;
    ASSERT_TRUE(ServeUntil([&] { return Ends.Has(-1); }));
    EXPECT_EQ(Encoder->RunningCount(), 0);
    EXPECT_FALSE(Gate.TimedOut);
}

}  // namespace
}  // namespace tarnello::test
