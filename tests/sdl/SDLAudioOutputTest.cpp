// The sound through SDL: on its disk driver the file holds exactly what the
// callback gave, silence while paused, nothing after Close; the dummy driver
// opens and calls back too.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "SDLOutputTestSupport.h"
#include "engine/player/SDLAudioOutput.h"

using tarnello::test::TSDLInstance;
using tarnello::test::WaitFor;

namespace {

constexpr int Rate = 44100, Samples = 1024;

// A callback that fills every block with a running count (never zero) and
// keeps all it gave.
class TRecorder {
public:
    IPlayerAudioOutput::TFill Fill()
    {
        return [this](uint8_t* AStream, int ALength) {
            if (Closed) ++AfterClose;
            std::lock_guard<std::mutex> g(Lock);
            for (int i = 0; i < ALength; ++i) AStream[i] = uint8_t(1 + (Count++ % 255));
            Given.insert(Given.end(), AStream, AStream + ALength);
            ++Calls;
        };
    }
    std::vector<uint8_t> Bytes()
    {
        std::lock_guard<std::mutex> g(Lock);
        return Given;
    }
    std::atomic<int> Calls{0};
    std::atomic<bool> Closed{false};
    std::atomic<int> AfterClose{0};

private:
    std::mutex Lock;
    std::vector<uint8_t> Given;
    uint64_t Count = 0;
};

std::vector<uint8_t> ReadFile(const std::string& AFile)
{
    std::ifstream in(AFile, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool AllZero(const uint8_t* AData, size_t ALength)
{
    for (size_t i = 0; i < ALength; ++i)
        if (AData[i]) return false;
    return true;
}

class SDLDiskAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        File = SDL.Dir().file("sound.raw");
        std::string err = SDL.Start(SDL_INIT_AUDIO, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + File,
                                                     "SDL_DISKAUDIODELAY=" + std::to_string(Samples * 1000 / Rate)});
        ASSERT_EQ(err, "");
    }
    void TearDown() override { SDL.Stop(); }
    TSDLInstance SDL;
    std::string File;
};

TEST_F(SDLDiskAudioTest, TheFileHoldsWhatTheCallbackGaveAndSilenceWhilePaused)
{
    TSDLAudioOutput out(SDL.SDL());
    TRecorder rec;
    TAudioSpec wanted, obtained;
    wanted.Rate = Rate;
    wanted.Channels = 2;
    wanted.Samples = Samples;
    std::string err;
    ASSERT_TRUE(out.Open(wanted, obtained, rec.Fill(), err)) << err;
    EXPECT_EQ(obtained.Rate, Rate);
    EXPECT_EQ(obtained.Channels, 2);
    EXPECT_EQ(obtained.Samples, Samples);
    const int block = Samples * 2 * 2;
    EXPECT_EQ(obtained.BufferBytes, block);
    // the disk driver keeps no queue ahead of the block it takes
    EXPECT_EQ(obtained.LatencyBytes, 0);

    // opened paused: silence is written, the callback is not called
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(File) >= 4u * block; }));
    EXPECT_EQ(rec.Calls, 0);
    out.Pause(false);
    ASSERT_TRUE(WaitFor([&] { return rec.Calls >= 6; }));
    out.Pause(true);
    // a call under way when pausing may still end; none starts after it
    const auto pausedAt = std::filesystem::file_size(File);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(File) >= pausedAt + 3u * block; }));
    const int calls = rec.Calls;
    const auto settledAt = std::filesystem::file_size(File);
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::file_size(File) >= settledAt + 4u * block; }));
    EXPECT_EQ(rec.Calls, calls);
    out.Close();
    rec.Closed = true;

    const std::vector<uint8_t> given = rec.Bytes(), file = ReadFile(File);
    ASSERT_EQ(given.size(), size_t(calls) * block);
    ASSERT_EQ(file.size() % block, 0u);
    // leading silence, then every byte given in order, then silence
    size_t start = 0;
    while (start < file.size() && AllZero(file.data() + start, block)) start += block;
    ASSERT_GE(start, 4u * block);
    ASSERT_GE(file.size(), start + given.size() + 4u * block);
    EXPECT_EQ(std::memcmp(file.data() + start, given.data(), given.size()), 0);
    EXPECT_TRUE(AllZero(file.data() + start + given.size(), file.size() - start - given.size()));
}

TEST_F(SDLDiskAudioTest, NoCallbackAfterCloseAndOpensAgain)
{
    TSDLAudioOutput out(SDL.SDL());
    TAudioSpec wanted, obtained;
    wanted.Rate = Rate;
    wanted.Channels = 1;
    wanted.Samples = Samples;
    std::string err;
    TRecorder first, second;
    ASSERT_TRUE(out.Open(wanted, obtained, first.Fill(), err)) << err;
    EXPECT_EQ(obtained.BufferBytes, Samples * 2);
    out.Pause(false);
    ASSERT_TRUE(WaitFor([&] { return first.Calls >= 3; }));
    out.Close();
    first.Closed = true;
    const int firstCalls = first.Calls;

    // Open closes what is open; the first callback is never called again
    wanted.Channels = 2;
    ASSERT_TRUE(out.Open(wanted, obtained, second.Fill(), err)) << err;
    ASSERT_TRUE(out.Open(wanted, obtained, second.Fill(), err)) << err;
    out.Pause(false);
    ASSERT_TRUE(WaitFor([&] { return second.Calls >= 5; }));
    EXPECT_EQ(first.Calls, firstCalls);
    EXPECT_EQ(first.AfterClose, 0);
    // freed while playing: closed first
}

TEST_F(SDLDiskAudioTest, RefusesFormatsItCannotOpen)
{
    TSDLAudioOutput out(SDL.SDL());
    struct TCase {
        int Rate, Channels, Samples;
    } cases[] = {{0, 2, 1024}, {44100, 0, 1024}, {44100, 2, 0}, {-8000, 2, 1024}, {44100, 300, 1024}};
    for (const TCase& c : cases) {
        TAudioSpec wanted, obtained;
        wanted.Rate = c.Rate;
        wanted.Channels = c.Channels;
        wanted.Samples = c.Samples;
        std::string err;
        TRecorder rec;
        EXPECT_FALSE(out.Open(wanted, obtained, rec.Fill(), err)) << c.Rate << " " << c.Channels;
        EXPECT_NE(err, "");
    }
    out.Pause(false);  // nothing open: nothing happens
    out.Close();
}

TEST(SDLDummyAudioTest, OpensAndCallsBack)
{
    TSDLInstance sdl;
    ASSERT_EQ(sdl.Start(SDL_INIT_AUDIO, {"SDL_AUDIODRIVER=dummy"}), "");
    {
        TSDLAudioOutput out(sdl.SDL());
        TAudioSpec wanted, obtained;
        wanted.Rate = 48000;
        wanted.Channels = 2;
        wanted.Samples = 512;
        std::string err;
        TRecorder rec;
        ASSERT_TRUE(out.Open(wanted, obtained, rec.Fill(), err)) << err;
        EXPECT_GT(obtained.BufferBytes, 0);
        EXPECT_EQ(obtained.LatencyBytes, 0);  // no queue either
        out.Pause(false);
        EXPECT_TRUE(WaitFor([&] { return rec.Calls >= 2; }));
        out.Close();
    }
    sdl.Stop();
}

}  // namespace
