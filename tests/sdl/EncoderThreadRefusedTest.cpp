// The encoder where the system refuses a conversion thread (through this
// program's thread creation, tests/sdl/ThreadRefusal.h): the run's count,
// which the memory trim between runs waits for, ends with the run however
// it ends, and the task no longer counts as running.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ThreadRefusal.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FreedMemory.h"
#include "engine/encoder/FFEncode.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

TEST(EncoderThreadRefused, TheRunEndsItsCountWhenItsThreadCannotBeMade)
{
    ASSERT_TRUE(FFLoader().Load(EncoderLibraries)) << FFLoader().LastErrMsg();
    TempDir dir;
    const std::string source = dir.file("tone.wav");
    const std::string make = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                             "sine=frequency=440:sample_rate=44100:duration=1 -c:a pcm_s16le '" + source + "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    {
        TVAVorarez encoder(nullptr);
        const int t = encoder.AddTask(source, "");
        ASSERT_GE(t, 0) << encoder.LastErrMsg();
        ASSERT_GE(encoder.SetOutput(t, dir.file("out.wav"), "-c:a pcm_s16le"), 0) << encoder.LastErrMsg();
        // the first thread the run makes (the task's conversion thread) is refused
        gTestThread = pthread_self();
        gCountOwnThreads = true;
        gThreadsMade = 0;
        gThreadToFail = 1;
        gThreadsCounted = true;
        EXPECT_ANY_THROW(encoder.Start(1));
        gThreadsCounted = false;
        EXPECT_EQ(gThreadsMade.load(), 1);
        EXPECT_EQ(encoder.RunningCount(), 0);
        // no run works any more: what was freed may go back to the system
        const int64_t before = FreedMemoryReturns();
        ReturnFreedMemoryBetweenRuns();
        EXPECT_EQ(FreedMemoryReturns(), before + 1) << "the run still counts as working";
    }
    FFLoader().Unload(EncoderLibraries);
}

}  // namespace
}  // namespace tarnello::test
