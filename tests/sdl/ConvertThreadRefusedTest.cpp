// The program's Convert where the system refuses a conversion thread
// (through this program's thread creation, tests/sdl/ThreadRefusal.h): the
// run starts as any other (its progress shows, its slots fill), the item
// whose thread was refused is told as failed, the others convert, and the
// run ends by itself.
#include "../app/AppTestSupport.h"
#include "../app/ConversionTestSupport.h"
#include "ThreadRefusal.h"
#include "app/core/RunControl.h"
#include "app/core/TaskBuilder.h"
#include "engine/encoder/FFEncode.h"

#include <filesystem>
#include <string>

using namespace tarnello::test;

namespace {

class ConvertThreadRefused : public AppTest {};

TEST_F(ConvertThreadRefused, TheRunGoesOnWithTheOtherItems)
{
    const std::string source = dir_.file("tone.mp4");
    ASSERT_TRUE(MakeClip(source, "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4"));
    const struct {
        const char* Name;
        int Items;
        int Threads;  // the processors the run may use
        int Refused;  // the item whose thread is refused
    } cases[] = {
        {"one item", 1, 1, 0},
        {"the first of three, two at once", 3, 2, 0},
        {"the second of four, three at once", 4, 3, 1},
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetApplicationData();
        TVAVorarez encoder{nullptr};
        ASSERT_TRUE(encoder.LoadAVLib("")) << encoder.LastErrMsg();
        TTestWindow window;
        TConversionRun run{encoder, window};
        run.Launcher = [](const std::vector<std::string>&) { return false; };
        const std::string out = dir_.file("out" + std::to_string(++runs));
        std::filesystem::create_directories(out);
        window.Folder = out;
        App().TempFilesFolder = dir_.file("temp");
        App().UseAllCPUs = false;
        App().CustomCPUNumber = c.Threads;
        const int preset = AddPreset(VideoPreset("AVI", ".avi", "160", "120", "25000"));
        for (int i = 0; i < c.Items; ++i) {
            TMediaFile& m = AddItem(source, 160, 120);
            m.FormatInd = preset;
            m.DestinationTitle = "item" + std::to_string(i);
        }
        // The conversion threads are made on this thread, in the items' order.
        gTestThread = pthread_self();
        gCountOwnThreads = true;
        gThreadsMade = 0;
        gThreadToFail = c.Refused + 1;
        gThreadsCounted = true;
        const int ends = window.Ends;
        EXPECT_NO_THROW(run.StartButtonClick());
        gThreadsCounted = false;
        EXPECT_TRUE(run.ProcessUpdateTimerEnabled) << "the run's progress is not followed";
        ASSERT_TRUE(ServeUntil([&] { return window.Ends > ends; })) << "the run did not end";
        for (int i = 0; i < c.Items; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            const TMediaFile& m = App().MediaFiles.at(static_cast<std::size_t>(i));
            const bool made = std::filesystem::exists(out + "/item" + std::to_string(i) + ".avi");
            if (i == c.Refused) {
                EXPECT_EQ(m.Status, "Failed");
                EXPECT_FALSE(made);
            } else {
                EXPECT_EQ(m.Status, "100%");
                EXPECT_TRUE(made);
            }
        }
        EXPECT_EQ(encoder.RunningCount(), 0);
        // The reason is told with the failure.
        bool told = false;
        for (const TPendingReport& r : PendingReports())
            told |= r.Message.find("Thread creation error") != std::string::npos;
        EXPECT_TRUE(told) << "the refusal is not told";
        ClearPendingReports();
        DeleteRunTempFiles();
    }
}

}  // namespace
