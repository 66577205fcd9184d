// A changed frame rate through a task and through the ffmpeg tool on the
// same generated 4 s clips, into MP4: the same number of pictures at the
// same time stamps, rates up and down and from a variable-rate input.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TranscodeTestSupport.h"
#include "engine/decoder/FFDecode.h"
#include "support/GeneratedMedia.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

namespace {

class TranscodeRateTest : public TranscodeTest {};

// Generates a 4 s picture-only clip; "" or what went wrong.
std::string MakeRateClip(const std::string& AFile, const std::string& ASource, const std::string& AOptions)
{
    const int r = MakeGeneratedMedia(
        "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i \"" + ASource + "\" " + AOptions, AFile);
    return r == 0 ? "" : "ffmpeg failed to make " + AFile;
}

// The presentation times of the video packets, in the file's order.
std::vector<std::string> PacketTimes(const std::string& AFile)
{
    std::vector<std::string> r;
    std::stringstream ss(CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts "
                                       "-of csv=p=0 '" + AFile + "' 2>&1"));
    std::string line;
    while (std::getline(ss, line))
        if (!line.empty())
            r.push_back(line);
    return r;
}

TEST_F(TranscodeRateTest, RateConversionEqualsTheTool)
{
    TempDir dir;
    const std::string at25 = dir.file("at25.mp4"), ntsc = dir.file("ntsc.mp4"), vfr = dir.file("vfr.mkv"),
                      vfrMp4 = dir.file("vfr.mp4");
    ASSERT_EQ(MakeRateClip(at25, "testsrc=size=64x48:rate=25:duration=4", "-c:v libx264 -preset ultrafast"), "");
    ASSERT_EQ(MakeRateClip(ntsc, "testsrc=size=64x48:rate=30000/1001:duration=4", "-c:v libx264 -preset ultrafast"),
              "");
    // Pictures from the second second on come 0, 20 or 40 ms late in turn.
    ASSERT_EQ(MakeRateClip(vfr, "testsrc=size=64x48:rate=25:duration=4,setpts='PTS+if(gte(N,50),0.02/TB*mod(N,3),0)'",
                           "-c:v libx264 -preset ultrafast -fps_mode passthrough"),
              "");
    ASSERT_EQ(RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + vfr + "' -c copy '" + vfrMp4 + "'"),
              0);
    const struct {
        const char* Name;
        std::string Source;
        const char* Rate;
        int Pictures;  // what the tool writes (checked too)
        const char* Extension = "mp4";
    } cases[] = {
        {"25 to 50", at25, "50", 200},       {"25 to 10", at25, "10", 42},
        {"29.97 to 25", ntsc, "25", 102},    {"29.97 to 24", ntsc, "24", 98},
        {"variable to 25", vfr, "25", 101},  {"variable to 30", vfr, "30", 121},
        {"variable mp4 to 25", vfrMp4, "25", 101},
        // Matroska takes variable rates: pictures are kept or dropped, never
        // repeated.
        {"mkv 25 to 50", at25, "50", 100, "mkv"},       {"mkv 25 to 10", at25, "10", 41, "mkv"},
        {"mkv 29.97 to 24", ntsc, "24", 97, "mkv"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string options = std::string("-an -c:v mpeg4 -r ") + c.Rate;
        const std::string mine = dir.file("engine" + std::to_string(n) + "." + c.Extension);
        const std::string tool = dir.file("tool" + std::to_string(n) + "." + c.Extension);
        ++n;
        TTaskDriver d;
        ASSERT_GE(d.AddInput(c.Source), 0) << d.Task.LastErrMsg() << d.Error;
        ASSERT_GE(d.SetOutput(mine, options), 0) << d.Task.LastErrMsg() << d.Error;
        ASSERT_EQ(d.Run(), "");
        ASSERT_EQ(RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + c.Source + "' " + options + " '" +
                             tool + "'"),
                  0);
        const std::vector<std::string> a = PacketTimes(mine), b = PacketTimes(tool);
        EXPECT_EQ(int(b.size()), c.Pictures);
        EXPECT_EQ(a.size(), b.size());
        EXPECT_EQ(a, b);
        const std::string duration = "-show_entries stream=duration,nb_read_frames -count_frames -select_streams v:0";
        EXPECT_EQ(Probe(mine, duration), Probe(tool, duration));
    }
}

// Doubling the rate repeats every picture once, and says so for each.
TEST_F(TranscodeRateTest, DoubledRateDuplicatesEachPictureOnce)
{
    TempDir dir;
    const std::string source = dir.file("at25.mp4"), out = dir.file("at50.mp4");
    ASSERT_EQ(MakeRateClip(source, "testsrc=size=64x48:rate=25:duration=4", "-c:v libx264 -preset ultrafast"), "");
    TLogCapture log;
    GetFFLogger()->SetLogLevel(llVerbose);
    TTaskDriver d;
    ASSERT_GE(d.AddInput(source), 0);
    ASSERT_GE(d.SetOutput(out, "-an -c:v mpeg4 -r 50 -vsync 1"), 0) << d.Task.LastErrMsg() << d.Error;
    ASSERT_EQ(d.Run(), "");
    int dups = 0, others = 0;
    for (const std::string& l : log.Lines()) {
        if (l == "*** 1 dup!")
            ++dups;
        else if (l.find(" dup!") != std::string::npos || l == "*** drop!")
            ++others;
    }
    EXPECT_EQ(dups, 100);
    EXPECT_EQ(others, 0);
    const std::vector<std::string> times = PacketTimes(out);
    ASSERT_EQ(times.size(), 200u);
}

// The note on a codec rate that differs from the container's takes the rate
// the decoder reads from the stream, as the picture decoder does: an
// input whose average rate differs from its base rate gets no note from
// either when the decoder knows no rate of its own.
TEST_F(TranscodeRateTest, CodecRateNoteAgreesWithThePictureDecoder)
{
    TempDir dir;
    const std::string vfr = dir.file("vfr.mp4");
    ASSERT_EQ(MakeRateClip(vfr, "testsrc=size=64x48:rate=25:duration=4,setpts='PTS+if(gte(N,50),0.02/TB*mod(N,3),0)'",
                           "-c:v libx264 -preset ultrafast -fps_mode passthrough"),
              "");
    bool taskNote = false, decoderNote = false;
    {
        TLogCapture log;
        TTaskDriver d;
        ASSERT_GE(d.AddInput(vfr), 0) << d.Task.LastErrMsg() << d.Error;
        // The task's note comes once its decoder has read the first picture.
        ASSERT_GE(d.SetOutput(dir.file("note.mkv"), "-an -c:v mpeg4 -frames:v 3"), 0) << d.Task.LastErrMsg();
        ASSERT_EQ(d.Run(), "");
        taskNote = log.Has("codec frame rate differs from container frame rate");
    }
    {
        TLogCapture log;
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(vfr)) << dec.LastErrMsg();
        ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        decoderNote = log.Has("codec frame rate differs from container frame rate");
    }
    EXPECT_EQ(taskNote, decoderNote);
    EXPECT_FALSE(taskNote);
}

}  // namespace
