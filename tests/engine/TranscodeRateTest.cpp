// A changed frame rate through a task and through the ffmpeg tool on the
// same generated 4 s clips, into MP4: the same number of pictures at the
// same time stamps, rates up and down and from a variable-rate input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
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

// Recordings whose pictures stop a while (a screen recording writes none
// while the screen stands, a phone skips some) converted to a fixed rate as
// the application's MP4 preset writes it, at 30 and 25 pictures a second
// and at the source's own rate: over a gap the output repeats the picture
// standing before it, as the ffmpeg tool does, and the picture after the
// gap comes at its own time; elsewhere every picture is the tool's of its
// time within one picture, and the sound is the source's of its time.
TEST_F(TranscodeRateTest, AGapRepeatsThePictureStandingBeforeItAndPicturesKeepInStep)
{
    TempDir dir;
    struct TGap {
        double Middle, After;  // the middle of a gap, and when its next picture comes
    };
    const std::vector<TGap> gaps = {{2.14, 2.2}, {5, 6}, {13, 18}}, still = {{12, 22}};
    const std::string gapped = CountedRecording(20, "not(between(t,2.09,2.19)+between(t,4.01,5.99)+between(t,8.01,17.99))"),
                      standing = CountedRecording(25, "not(between(t,2.01,21.99))");
    const std::string h264 = "-c:v libx264 -preset ultrafast -bf 2 -g 60 -pix_fmt yuv420p ";
    const struct {
        const char* Name;
        std::string Inputs;
        std::string Encoding;
        std::vector<TGap> Gaps;
        double Length;
        std::vector<const char*> Rates;  // "" keeps the source's
    } sources[] = {
        // Gaps of 0.1 s, 2 s and 10 s.
        {"gaps.mkv", gapped, h264 + "-c:a aac", gaps, 20, {"30", "25"}},
        {"gaps.mov", gapped, h264 + "-c:a pcm_s16le -ac 2", gaps, 20, {"30", "25"}},
        {"gaps.mp4", gapped, h264 + "-c:a aac", gaps, 20, {"30", "25"}},
        // Screen recordings whose picture stands from 2 s to 22 s, with the
        // sound as PCM.
        {"still.mov", standing, h264 + "-c:a pcm_s16le -ac 2", still, 25, {"", "25"}},
        {"still8.mov", standing, h264 + "-c:a pcm_s16le -ac 8 -ar 96000", still, 25, {""}},
    };
    for (const auto& s : sources) {
        const std::string source = dir.file(s.Name);
        ASSERT_EQ(MakeGeneratedMedia("ffmpeg -hide_banner -loglevel error -nostdin -y " + s.Inputs + " " + s.Encoding,
                                     source),
                  0);
        const TShownPictures original = ShownPictures(source);
        ASSERT_GT(original.Times.size(), 150u);
        for (const char* rate : s.Rates) {
            SCOPED_TRACE(std::string(s.Name) + " at " + (*rate ? rate : "its own rate"));
            // (with the encoder's fastest settings)
            const std::string options = std::string(" -pix_fmt yuv420p -c:a aac -ac 2 -ar 44100 -b:a 128000 -c:v libx264 "
                                                    "-preset ultrafast") +
                                        (*rate ? std::string(" -r ") + rate : "") + " -b:v 2500000 -vf \"scale=176:120\"";
            const std::string name = std::string(s.Name) + "-" + rate + ".mp4";
            const std::string mine = dir.file("engine-" + name), tool = dir.file("tool-" + name);
            TTaskDriver d;
            ASSERT_GE(d.AddInput(source), 0) << d.Task.LastErrMsg() << d.Error;
            ASSERT_GE(d.SetOutput(mine, options), 0) << d.Task.LastErrMsg() << d.Error;
            ASSERT_EQ(d.Run(), "");
            ASSERT_EQ(RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + source + "' " + options + " '" +
                                 tool + "'"),
                      0);
            const TShownPictures a = ShownPictures(mine), b = ShownPictures(tool);
            const double slot = 1 / (*rate ? std::atof(rate) : 30.0);
            for (const TGap& g : s.Gaps) {
                SCOPED_TRACE("gap to " + std::to_string(g.After) + " s");
                const int standing = original.At(g.Middle), next = original.At(g.After + 0.05);
                ASSERT_NE(standing, next);
                // (At 25 a second the picture before the standing one may
                // stand in for it: the rate takes only 5 of every 6.)
                for (const TShownPictures* p : {&a, &b}) {
                    EXPECT_NEAR(p->At(g.Middle), standing, 1) << (p == &a ? "converted" : "the tool's");
                    EXPECT_LE(p->At(g.Middle), standing) << (p == &a ? "converted" : "the tool's");
                }
                // Inside the first output frame that starts after the next
                // picture's time (which lies up to 25 ms past the gap's end).
                const double after = (std::ceil((g.After + 0.025) / slot) + 0.5) * slot;
                EXPECT_NEAR(a.At(after), original.At(after), 1);
                EXPECT_NEAR(b.At(after), original.At(after), 1);
                EXPECT_GE(a.At(after), next);
            }
            const THeardSound heard = HeardSound(mine);
            for (double t = 0.5; t < s.Length - 0.4; t += 0.5) {
                SCOPED_TRACE("at " + std::to_string(t) + " s");
                bool inGap = false;
                for (const TGap& g : s.Gaps)
                    inGap = inGap || (t > g.Middle - (g.After - g.Middle) && t < g.After + 0.1);
                // The output frame that starts at t or just before shows
                // the tool's picture, within one; both come up to two
                // pictures late where the rate changes (a picture is left
                // out once the output runs over a frame behind).
                const double start = std::floor(t / slot + 0.01) * slot + 0.001;
                if (!inGap) {
                    EXPECT_NEAR(a.At(start), b.At(start), 1);
                    EXPECT_NEAR(a.At(start), original.At(start), 2);
                }
                if (t - std::floor(t) == 0.5)
                    EXPECT_EQ(heard.SecondAt(t), int(t));
            }
            EXPECT_NEAR(a.End(), b.End(), slot + 0.002);
            EXPECT_EQ(a.Times.size(), b.Times.size());
        }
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
