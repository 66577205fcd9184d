// Per-stream option lookup: the last matching entry wins, the caller's
// default stays without a match, a malformed specifier is fatal.
#include <gtest/gtest.h>

#include <memory>

#include "OptionsTestSupport.h"
#include "engine/common/FFTexts.h"
#include "engine/common/StreamSpecifiers.h"
#include "engine/transcode/FFmpegStreamOptions.h"

using namespace tarnello::test;

namespace {

class StreamOptionTest : public LibrariesTest {
protected:
    void SetUp() override
    {
        // The libraries must be loaded before the task builds its input, and for the same reason
        // TearDown frees the task before the base class runs.
        LibrariesTest::SetUp();
        task = std::make_unique<TTestTask>();
        const AVMediaType V = AVMEDIA_TYPE_VIDEO, A = AVMEDIA_TYPE_AUDIO;
        // Streams 0 and 2 are video, 1 and 3 audio, so "v:0" is stream 0 and "a:1" is stream 3.
        // The expected values below depend on this order.
        task->AddInput({{V}, {A, 2}, {V}, {A, 6}});
    }
    void TearDown() override
    {
        task.reset();
        LibrariesTest::TearDown();
    }
    AVFormatContext* S() { return task->Inputs[0]; }
    AVStream* St(int i) { return S()->streams[i]; }
    std::unique_ptr<TTestTask> task;
};

TEST_F(StreamOptionTest, LastMatchingEntryWins)
{
    // In the first row stream 0 matches both entries and takes the later 5, while stream 2 matches
    // only "v" and gets 3. With the entries swapped the general one comes last and wins for both.
    // A bare number such as ":1" is the index among all streams.
    struct Case {
        const char* text;
        std::vector<std::string> perStream;  // the value each of the four streams gets
    } cases[] = {
        {"-q:v 3 -q:v:0 5", {"5", "dflt", "3", "dflt"}},
        {"-q:v:0 5 -q:v 3", {"3", "dflt", "3", "dflt"}},
        {"-q 2 -q:1 4", {"2", "4", "2", "2"}},
        {"-q:p:5 9", {"dflt", "dflt", "dflt", "dflt"}},
        {"", {"dflt", "dflt", "dflt", "dflt"}},
    };
    for (const Case& c : cases) {
        // Without the reset, entries of the previous row would still match.
        task->ResetOptionsContext(task->optctx, false);
        ASSERT_EQ(task->Parse(c.text), "") << c.text;
        for (int i = 0; i < 4; ++i) {
            // The macro writes only on a match, so a -1 that survives means no entry applied.
            double q = -1;
            MATCH_PER_STREAM_OPT(*task, task->optctx, qscale, S(), St(i), q);
            EXPECT_EQ(q < 0 ? std::string("dflt") : std::to_string(int(q)), c.perStream[size_t(i)])
                << c.text << " stream " << i;
        }
    }
}

TEST_F(StreamOptionTest, EveryValueWidth)
{
    // The options differ in stored type: string, 32-bit and 64-bit integer, float and double. Each
    // must be read back at its own width.
    ASSERT_EQ(task->Parse("-c copy -c:a mp2 -ac:a:1 1 -frames:v 100 -rmvol 1.5 -itsscale:1 2"), "");
    const char* codec = "none";
    MATCH_PER_STREAM_OPT(*task, task->optctx, codec_names, S(), St(0), codec);
    EXPECT_STREQ(codec, "copy");
    MATCH_PER_STREAM_OPT(*task, task->optctx, codec_names, S(), St(3), codec);
    EXPECT_STREQ(codec, "mp2");

    int32_t channels = 0;
    MATCH_PER_STREAM_OPT(*task, task->optctx, audio_channels, S(), St(1), channels);
    // Stream 1 is the first audio stream, "a:0", so the entry for "a:1" must leave the variable
    // alone.
    EXPECT_EQ(channels, 0);
    MATCH_PER_STREAM_OPT(*task, task->optctx, audio_channels, S(), St(3), channels);
    EXPECT_EQ(channels, 1);

    int64_t frames = -1;
    MATCH_PER_STREAM_OPT(*task, task->optctx, max_frames, S(), St(2), frames);
    EXPECT_EQ(frames, 100);
    float vol = 1;
    MATCH_PER_STREAM_OPT(*task, task->optctx, rematrix_volume, S(), St(1), vol);
    EXPECT_FLOAT_EQ(vol, 1.5f);
    double scale = 1.0;
    MATCH_PER_STREAM_OPT(*task, task->optctx, ts_scale, S(), St(0), scale);
    EXPECT_DOUBLE_EQ(scale, 1.0);
    MATCH_PER_STREAM_OPT(*task, task->optctx, ts_scale, S(), St(1), scale);
    EXPECT_DOUBLE_EQ(scale, 2.0);
}

TEST_F(StreamOptionTest, MalformedSpecifierIsFatal)
{
    // Parsing accepts the unknown stream type "x"; it fails only when the entry is compared with a
    // stream. The valid "-c copy" before it does not prevent that.
    ASSERT_EQ(task->Parse("-c copy -c:x mp2"), "");
    const char* codec = nullptr;
    try {
        MATCH_PER_STREAM_OPT(*task, task->optctx, codec_names, S(), St(0), codec);
        ADD_FAILURE();
    } catch (const FFmpegException& e) {
        EXPECT_EQ(e.Message(), ErrorCodeText("check_stream_specifier", AVERROR(EINVAL)));
        // The task keeps the same text that the exception carries.
        EXPECT_EQ(task->LastErrMsg(), e.Message());
    }
}

}  // namespace
