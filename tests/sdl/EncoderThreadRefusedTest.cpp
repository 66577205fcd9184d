// The encoder where the system refuses a conversion thread (through this
// program's thread creation, tests/sdl/ThreadRefusal.h): the task whose
// thread is refused ends as failed with the reason, Start returns as for any
// run and fills every slot, the others convert, the run ends by itself, and no count (the tasks running, the conversions
// running, the run's count that the memory trim between runs waits for)
// stays raised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ThreadRefusal.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FreedMemory.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/Threads.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// A second of a 440 Hz tone as a WAV file.
bool MakeTone(const std::string& APath)
{
    const std::string make = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                             "sine=frequency=440:sample_rate=44100:duration=1 -c:a pcm_s16le '" + APath + "'";
    return std::system(make.c_str()) == 0;
}

TEST(EncoderThreadRefused, TheRunEndsItsCountWhenItsThreadCannotBeMade)
{
    ASSERT_TRUE(FFLoader().Load(EncoderLibraries)) << FFLoader().LastErrMsg();
    TempDir dir;
    const std::string source = dir.file("tone.wav");
    ASSERT_TRUE(MakeTone(source));
    const struct {
        const char* Name;
        int Tasks;
        int Threads;  // the run's thread count
        int Refused;     // the task whose thread is refused
        int Made;     // the conversion threads the caller of Start makes (or tries)
    } cases[] = {
        {"one task", 1, 1, 0, 1},
        {"the second of two started together", 2, 2, 1, 2},
        // the third starts in the refused one's place
        {"the second of three, two at once", 3, 2, 1, 3},
        {"the first of two started together", 2, 2, 0, 2},
        // Start fills every slot: the refused one's by the fourth task,
        // the other by the third
        {"the first of four, two at once", 4, 2, 0, 3},
        {"the second of four, three at once", 4, 3, 1, 4},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = dir.file("run" + std::to_string(++run));
        std::filesystem::create_directories(out);
        {
            TVAVorarez encoder(nullptr);
            for (int i = 0; i < c.Tasks; ++i) {
                const int t = encoder.AddTask(source, "");
                ASSERT_GE(t, 0) << encoder.LastErrMsg();
                ASSERT_GE(encoder.SetOutput(t, out + "/out" + std::to_string(i) + ".wav", "-c:a pcm_s16le"), 0)
                    << encoder.LastErrMsg();
            }
            // The caller makes the conversion threads of the first tasks in
            // list order: the refused one is the (Refused + 1)-th it makes.
            gTestThread = pthread_self();
            gCountOwnThreads = true;
            gThreadsMade = 0;
            gThreadToFail = c.Refused + 1;
            gThreadsCounted = true;
            const int64_t returnsBefore = FreedMemoryReturns();
            // The refusal is the one task's: the run has begun and goes on.
            EXPECT_NO_THROW(encoder.Start(c.Threads));
            EXPECT_TRUE(encoder.Working() || encoder.Terminated());
            gThreadsCounted = false;
            // (the refused task's end may be told through a thread made
            // here too, so the count may be one more)
            EXPECT_GE(gThreadsMade.load(), c.Made) << "a slot was left empty";
            // The run goes on with the other tasks and ends by itself.
            for (int i = 0; i < 6000 && !encoder.Terminated(); ++i)
                CheckSynchronize(10);
            ASSERT_TRUE(encoder.Terminated()) << "the run did not end";
            for (int i = 0; i < c.Tasks; ++i) {
                SCOPED_TRACE("task " + std::to_string(i));
                const TFFmpeg& task = *encoder.Task(i);
                EXPECT_TRUE(task.Terminated());
                EXPECT_FALSE(task.Converting());
                if (i == c.Refused) {
                    EXPECT_TRUE(task.FatalException());
                    EXPECT_NE(task.FatalMessage().find("Thread creation error"), std::string::npos)
                        << task.FatalMessage();
                    EXPECT_FALSE(std::filesystem::exists(out + "/out" + std::to_string(i) + ".wav"));
                } else {
                    EXPECT_TRUE(task.Finished()) << task.FatalMessage();
                    EXPECT_FALSE(task.FatalException()) << task.FatalMessage();
                }
            }
            EXPECT_EQ(encoder.RunningCount(), 0);
            EXPECT_EQ(TCustomFFmpeg::ConversionsRunning(), 0);
            // The run gives its memory back once it has told its end, on the
            // thread that tells it; then no run works any more, and what was
            // freed may go back to the system.
            for (int i = 0; i < 6000 && FreedMemoryReturns() == returnsBefore; ++i)
                CheckSynchronize(10);
            EXPECT_GT(FreedMemoryReturns(), returnsBefore) << "the run did not give its memory back";
            const int64_t before = FreedMemoryReturns();
            ReturnFreedMemoryBetweenRuns();
            EXPECT_EQ(FreedMemoryReturns(), before + 1) << "the run still counts as working";
        }
        EXPECT_EQ(TCustomFFmpeg::ConversionsRunning(), 0);
    }
    FFLoader().Unload(EncoderLibraries);
}

// A task's end and the run's end are told from threads of their own: where
// the system refuses one, the end is told all the same, in its order, and
// the run's end comes last.
TEST(EncoderThreadRefused, AnEndIsToldWhenTheThreadToTellItCannotBeMade)
{
    ASSERT_TRUE(FFLoader().Load(EncoderLibraries)) << FFLoader().LastErrMsg();
    TempDir dir;
    const std::string source = dir.file("tone.wav");
    ASSERT_TRUE(MakeTone(source));
    // Of the threads other threads make, in order: the conversion of a WAV
    // file makes two of its own, then come the one that tells the task's end
    // and the one that tells the run's.
    const struct {
        const char* Name;
        int Refused;
    } cases[] = {{"the task's end", 3}, {"the run's end", 4}};
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<int> told;  // the ends told: a task's index, -1 for the run's
        TVAVorarez encoder(nullptr);
        encoder.OnTerminate = TTerminateEvent::Bind(&told, +[](void* ATold, TObject*, const TTerminateInfo& AInfo) {
            static_cast<std::vector<int>*>(ATold)->push_back(AInfo.TaskIndex);
        });
        const int t = encoder.AddTask(source, "");
        ASSERT_GE(t, 0) << encoder.LastErrMsg();
        ASSERT_GE(encoder.SetOutput(t, dir.file("out" + std::to_string(++run) + ".wav"), "-c:a pcm_s16le"), 0)
            << encoder.LastErrMsg();
        gTestThread = pthread_self();
        gCountOwnThreads = false;
        gThreadsMade = 0;
        gThreadToFail = c.Refused;
        gThreadsCounted = true;
        encoder.Start(1);
        for (int i = 0; i < 6000 && told.size() < 2; ++i)
            CheckSynchronize(10);
        gThreadsCounted = false;
        gCountOwnThreads = true;
        EXPECT_GE(gThreadsMade.load(), c.Refused) << "no thread was refused";
        EXPECT_EQ(told, (std::vector<int>{0, -1}));
        EXPECT_TRUE(encoder.Terminated());
        EXPECT_TRUE(encoder.Task(0)->Finished()) << encoder.Task(0)->FatalMessage();
    }
    FFLoader().Unload(EncoderLibraries);
}

}  // namespace
}  // namespace tarnello::test
