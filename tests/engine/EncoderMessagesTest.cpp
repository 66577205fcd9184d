// The texts a user meets for malformed stream specifiers and time, aspect
// and metadata specifications, word for word, as the encoder reports them
// (and as the engine log shows the specifier it could not read).
#include <gtest/gtest.h>

#include <string>

#include "TranscodeTestSupport.h"
#include "engine/common/FFTexts.h"
#include "engine/encoder/FFEncode.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

class EncoderMessagesTest : public TranscodeTest {};

TEST_F(EncoderMessagesTest, MalformedSpecificationsAreNamedExactly)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    const struct {
        std::string Input, Output, Error, LogLine;
    } cases[] = {
        {"-ss soon", "", "Invalid duration specification for ss: soon", ""},
        {"", "-t 1:x", "Invalid duration specification for t: 1:x", ""},
        {"", "-timestamp never", "Invalid date specification for timestamp: never", ""},
        {"", "-c:x mp2", ErrorCodeText("check_stream_specifier", AVERROR(EINVAL)), "Invalid stream specifier: \"x\""},
        {"", "-aspect 4:0", "Incorrect aspect ratio specification.", ""},
        {"", "-map 0:v,0:s", "Sync stream specification in map 0:v,0:s does not match any streams.", ""},
        {"", "-metadata:p:0 x=y", "Invalid metadata specifier p:0.", ""},
        {"", "-metadata:s:9 x=y", "Invalid stream index 9 in metadata specifier.", ""},
        {"", "-metadata:c:3 x=y", "Invalid chapter index 3 in metadata specifier.", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input + c.Output);
        TLogCapture log;
        TVAVorarez encoder(nullptr);
        const std::string out = dir.file("m" + std::to_string(n++) + ".mkv");
        const int task = encoder.AddTask(src, c.Input);
        if (c.Output.empty()) {
            EXPECT_LT(task, 0);
        } else {
            ASSERT_EQ(task, 0) << encoder.LastErrMsg();
            EXPECT_LT(encoder.SetOutput(0, out, c.Output), 0);
        }
        EXPECT_EQ(encoder.LastErrMsg(), c.Error);
        if (!c.LogLine.empty()) {
            EXPECT_TRUE(log.Has(c.LogLine));
        }
        EXPECT_FALSE(FileExists(out));
    }
}

}  // namespace
}  // namespace tarnello::test
