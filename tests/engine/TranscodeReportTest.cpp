// What a conversion tells about itself: the encoder's quality in the
// progress reports and the report line (-qphist, -psnr, further video
// streams), packet dumps (-dump, -hex), and the notes about the inputs'
// video (frame rates, low-resolution decoding).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/encoder/FFEncode.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

struct TQualityLog {
    std::vector<float> Quality;  // of the reports that had a picture
    float Last = -2;             // of the last report
    void OnProgress(TObject*, PProgressInfo AInfo)
    {
        if (AInfo->FrameNumber > 0)
            Quality.push_back(AInfo->Quality);
        if (AInfo->FileIndex == -1)
            Last = AInfo->Quality;
    }
};

// The q values the ffmpeg tool reports for its first output stream when it
// runs the same job (its -progress lines), the last one at the end.
std::vector<float> ToolQuality(const std::string& AInput, const std::string& AOptions)
{
    std::vector<float> r;
    std::istringstream in(CommandOutput("ffmpeg -v error -nostdin -stats_period 0.02 -i '" + AInput + "' " +
                                        AOptions + " -f null - -progress pipe:1"));
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("stream_0_0_q=", 0) == 0)
            r.push_back(std::stof(line.substr(13)));
    return r;
}

class TranscodeReportTest : public TranscodeTest {
protected:
    // The report lines a task run inline logged (the last report's among them).
    std::vector<std::string> ReportLines(const std::string& AInput, const std::string& AOptions)
    {
        TLogCapture log;
        TTaskDriver d;
        EXPECT_GE(d.AddInput(AInput), 0) << d.Task.LastErrMsg();
        EXPECT_GE(d.SetOutput(Dir.file("report.mkv"), AOptions), 0) << d.Task.LastErrMsg() << d.Error;
        EXPECT_EQ(d.Run(), "");
        std::vector<std::string> r;
        for (const std::string& l : log.Lines())
            if (l.find("size=") != std::string::npos && l.find("bitrate=") != std::string::npos)
                r.push_back(l);
        return r;
    }
    TempDir Dir;
};

TEST_F(TranscodeReportTest, ProgressCarriesTheEncodersQuality)
{
    // Long enough for the tool to report while it encodes.
    const std::string src =
        MakeClip(Dir.file("src.mkv"), "-f lavfi -i testsrc=size=320x240:rate=25:duration=4", "-c:v mpeg4 -q:v 2");
    const struct {
        std::string Options;
        float Coded;  // the quantiser asked for
    } cases[] = {
        {"-an -c:v mpeg4 -qscale 5", 5.0f},
        // Without a delay in the encoder, its last picture is a coded one.
        {"-an -c:v libx264 -preset ultrafast -tune zerolatency -qp 20", 20.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TEncoderRun run;
        TQualityLog log;
        run.Encoder->OnProgress = TProgressEvent::Bind(&log, &TQualityLog::OnProgress);
        ASSERT_EQ(run.Encoder->AddTask(src, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, Dir.file("q.mkv"), c.Options), 0) << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        const std::vector<float> tool = ToolQuality(src, c.Options);
        ASSERT_FALSE(tool.empty());
        ASSERT_FALSE(log.Quality.empty());
        // -1 until the encoder gave its first picture, then its quantiser.
        for (float q : log.Quality)
            EXPECT_TRUE(q == -1.0f || (q > 0 && q < 52)) << q;
        // Both end with the quantiser asked for.
        EXPECT_FLOAT_EQ(log.Last, c.Coded);
        EXPECT_FLOAT_EQ(tool.back(), c.Coded);
    }
}

TEST_F(TranscodeReportTest, ReportLineShowsQualityHistogramAndPSNR)
{
    const std::string src = MediaFixture("mpeg4_pcm.avi");
    const struct {
        std::string Options, LastLine;
    } cases[] = {
        {"-an -c:v mpeg4 -qscale 5", R"(frame=\s+50 fps=\s*\d+ q=5\.0 Lsize=.*)"},
        // A further video stream adds its own q.
        {"-map 0:v -map 0:v -c:v mpeg4 -qscale 5", R"(frame=\s+50 fps=\s*\d+ q=5\.0 Lq=5\.0 size=.*)"},
        // Quantiser 5 counted once a report; the 31 other counters at 0.
        {"-an -c:v mpeg4 -qscale 5 -qphist", R"(frame=\s+50 fps=\s*\d+ q=5\.0 L00000[1-9A-F]0{26}size=.*)"},
        {"-an -c:v mpeg4 -qscale 5 -psnr",
         R"(frame=\s+50 fps=\s*\d+ q=5\.0 LPSNR=Y:\d+\.\d\d U:\d+\.\d\d V:\d+\.\d\d \*:\d+\.\d\d size=.*)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        const std::vector<std::string> lines = ReportLines(src, c.Options);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(c.LastLine))) << lines.back();
    }
}

TEST_F(TranscodeReportTest, PacketDumpShowsEachPacketRead)
{
    const std::string clip =
        MakeClip(Dir.file("one.avi"), "-f lavfi -i testsrc=size=64x48:rate=25:duration=1", "-c:v mpeg4 -g 5");
    const std::string packets = Probe(clip, "-count_packets -show_entries stream=nb_read_packets");
    ASSERT_EQ(packets, "nb_read_packets=25\n");
    for (const bool hex : {false, true}) {
        SCOPED_TRACE(hex ? "-dump -hex" : "-dump");
        TLogCapture log;
        GetFFLogger()->SetLogLevel(llDebug);
        TTaskDriver d;
        ASSERT_GE(d.AddInput(clip), 0) << d.Task.LastErrMsg();
        ASSERT_GE(d.SetOutput(Dir.file("dumped.mkv"), std::string("-c copy -dump") + (hex ? " -hex" : "")), 0)
            << d.Task.LastErrMsg();
        ASSERT_EQ(d.Run(), "");
        int dumps = 0, keyframes = 0, payloadLines = 0;
        for (const std::string& l : log.Lines()) {
            dumps += l == "stream #0:" ? 1 : 0;
            keyframes += l == "  keyframe=1" ? 1 : 0;
            payloadLines += l.rfind("00000000 ", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(dumps, 25);
        EXPECT_EQ(keyframes, 5);
        EXPECT_EQ(payloadLines, hex ? 25 : 0);
    }
}

// The note on a codec rate that differs from the container's base rate comes
// once the input's own decoder has read its rate from the bitstream (with the
// first picture), also where that rate equals the container's average; a
// container average that differs from its base rate is no codec rate.
TEST_F(TranscodeReportTest, InputVideoNotesFollowTheStream)
{
    const std::string vfr = MakeClip(Dir.file("vfr.mp4"), "-f lavfi -i testsrc=size=64x48:rate=25:duration=2",
                                     "-vf \"setpts='if(lt(N,25),N/25,1+(N-25)/10)/TB'\" -c:v mpeg4 -vsync vfr");
    ASSERT_EQ(Probe(vfr, "-show_entries stream=r_frame_rate,avg_frame_rate"),
              "r_frame_rate=25/1\navg_frame_rate=625/43\n");
    // MPEG-4 at 25 pictures a second, its time stamps halved in the
    // container: the decoder reads 25 from the bitstream, the container says 50.
    const std::string at25 = MakeClip(Dir.file("at25.mp4"), "-f lavfi -i testsrc=size=64x48:rate=25:duration=2",
                                      "-c:v mpeg4");
    const std::string at50 = Dir.file("at50.mp4");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + at25 +
                         "' -c copy -bsf:v setts=pts=PTS/2:dts=DTS/2 -video_track_timescale 50 '" + at50 + "'"),
              0);
    ASSERT_EQ(Probe(at50, "-show_entries stream=r_frame_rate"), "r_frame_rate=50/1\n");
    // The same bitstream on a grid of 1/50 s, one picture 1/50 s and the next
    // 3/50 s after it: the base rate is 50 while the average stays 25.
    const std::string grid50 = Dir.file("grid50.mp4");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -i '" + at25 +
                         "' -c copy -bsf:v 'setts=time_base=1/50:ts=2*N-mod(N\\,2):duration=1+2*mod(N\\,2)' "
                         "-video_track_timescale 50 '" + grid50 + "'"),
              0);
    ASSERT_EQ(Probe(grid50, "-show_entries stream=r_frame_rate,avg_frame_rate"),
              "r_frame_rate=50/1\navg_frame_rate=25/1\n");
    const std::string note = "Seems stream 0 codec frame rate differs from container frame rate: ";
    const struct {
        std::string File, Options, Note;
        bool EmulatedEdge;
    } cases[] = {
        {at50, "", note + "25.00 (25/1) . 50.00 (50/1)", false},
        {grid50, "", note + "25.00 (25/1) . 50.00 (50/1)", false},
        {at25, "", "", false},
        {vfr, "", "", false},
        {MediaFixture("h264_aac.mp4"), "", "", false},
        {MediaFixture("mpeg4_pcm.avi"), "", "", false},
        {MediaFixture("mpeg4_pcm.avi"), "-lowres 1", "", true},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File + " " + c.Options);
        TLogCapture log;
        TTaskDriver d;
        ASSERT_EQ(d.AddInput(c.File, c.Options), 0) << d.Task.LastErrMsg();
        EXPECT_EQ((d.Task.input_streams[0].dec_ctx->flags & 0x4000) != 0, c.EmulatedEdge);
        // Set-up alone opens no decoder, so it knows no rate yet.
        EXPECT_FALSE(log.Has(note));
        ASSERT_GE(d.SetOutput(Dir.file("notes" + std::to_string(run++) + ".mkv"), "-an -c:v mpeg4 -frames:v 3"), 0)
            << d.Task.LastErrMsg() << d.Error;
        ASSERT_EQ(d.Run(), "");
        int notes = 0;
        for (const std::string& l : log.Lines())
            if (l.rfind(note, 0) == 0) {
                ++notes;
                EXPECT_EQ(l, c.Note);
            }
        EXPECT_EQ(notes, c.Note.empty() ? 0 : 1);
    }
}

// A packet that holds several frames (here AC-3 frames read two to a packet
// as raw bytes) is told of as a warning once, afterwards in verbose logs only.
TEST_F(TranscodeReportTest, MultipleFramesInAPacketAreToldOnce)
{
    const std::string ac3 = MakeClip(Dir.file("tone.ac3"), "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2",
                                     "-c:a ac3 -b:a 128k");
    // 512-byte frames; the raw reader takes 1024 bytes a packet (their time
    // stamps are of no concern here).
    const std::string packed = Dir.file("packed.nut");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f u8 -ar 48000 -ac 1 -c:a ac3 -i '" + ac3 +
                         "' -c:a copy '" + packed + "'"),
              0);
    ASSERT_EQ(Probe(packed, "-count_packets -show_entries stream=codec_name,nb_read_packets"),
              "codec_name=ac3\nnb_read_packets=32\n");
    const std::string text = "Multiple frames in a packet from stream 0";
    const struct {
        std::string File, Output, Options;
        int Warnings, Verbose;
    } cases[] = {
        {packed, "tone0.wav", "-c:a pcm_s16le", 1, 30},  // 31 packets of two frames, the last of one
        {ac3, "tone1.wav", "-c:a pcm_s16le", 0, 0},      // one frame a packet
        // H.264 with B-frames and AAC: one picture or frame a packet.
        {MediaFixture("h264_aac.mp4"), "clip.mkv", "-c:v mpeg4 -c:a mp2", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TLogCapture log;
        GetFFLogger()->SetLogLevel(llVerbose);
        TTaskDriver d;
        ASSERT_EQ(d.AddInput(c.File), 0) << d.Task.LastErrMsg();
        ASSERT_GE(d.SetOutput(Dir.file(c.Output), c.Options), 0) << d.Task.LastErrMsg() << d.Error;
        ASSERT_EQ(d.Run(), "");
        EXPECT_EQ(log.Count(text, llWarning), c.Warnings);
        EXPECT_EQ(log.Count(text, llVerbose), c.Verbose);
        EXPECT_FALSE(log.Has("Multiple frames in a packet from stream 1"));
    }
}

}  // namespace
}  // namespace tarnello::test
