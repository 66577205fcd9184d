// Joining several inputs into one output through the encoder component: the
// encoders are made anew at each boundary, time stamps run on, the duration
// is the sum; inputs of another size and rate are scaled to the output's;
// stream copies of unlike inputs and encoders whose header changes fail the
// task clearly instead of writing a broken file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/capture/SilenceSource.h"
#include "engine/transcode/FFmpegJoin.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// A SubRip file with two cues, at 0.2 s and 1.2 s; "" when it cannot be written.
std::string WriteCues(const std::string& AFile)
{
    std::FILE* f = std::fopen(AFile.c_str(), "w");
    if (!f)
        return "";
    std::fputs("1\n00:00:00,200 --> 00:00:00,800\nOne\n\n2\n00:00:01,200 --> 00:00:01,800\nTwo\n", f);
    std::fclose(f);
    return AFile;
}

class TranscodeJoinTest : public TranscodeTest {
protected:
    // One second of picture and tone.
    std::string Clip(const std::string& AName, const std::string& ASource, const std::string& ASize, int ARate,
                     int ASampleRate, int AChannels, const std::string& ACodecs)
    {
        return MakeClip(Dir.file(AName),
                        "-f lavfi -i " + ASource + "=size=" + ASize + ":rate=" + std::to_string(ARate) +
                            ":duration=1 -f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(ASampleRate) +
                            ":duration=1",
                        "-ac " + std::to_string(AChannels) + " " + ACodecs);
    }
    TempDir Dir;
};

// The largest step between neighbouring time stamps, and whether they rise.
double LargestStep(std::vector<double> ATimes, bool& ARising)
{
    ARising = true;
    for (size_t i = 1; i < ATimes.size(); ++i)
        ARising &= ATimes[i] > ATimes[i - 1];
    std::sort(ATimes.begin(), ATimes.end());
    double step = 0;
    for (size_t i = 1; i < ATimes.size(); ++i)
        step = std::max(step, ATimes[i] - ATimes[i - 1]);
    return step;
}

TEST_F(TranscodeJoinTest, ThreeClipsBecomeOneWithContinuousTimeStamps)
{
    const char* codecs = "-c:v libx264 -preset ultrafast -c:a aac";
    const std::vector<std::string> clips = {
        Clip("a.mp4", "testsrc", "160x120", 25, 48000, 2, codecs),
        Clip("b.mp4", "smptebars", "160x120", 25, 48000, 2, codecs),
        Clip("c.mp4", "rgbtestsrc", "160x120", 25, 48000, 2, codecs),
    };
    struct Case {
        const char* file;
        const char* options;
    } cases[] = {
        // Global headers: every new encoder must make the header written first.
        {"joined.mp4", "-c:v libx264 -preset ultrafast -bf 2 -c:a aac -b:a 96k -Join"},
        {"joined.mkv", "-c:v mpeg4 -c:a mp2 -Join"},
    };
    TEncoderRun run;
    int task = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(run.Encoder->AddTask(clips[0], ""), task) << run.Encoder->LastErrMsg();
        for (size_t i = 1; i < clips.size(); ++i)
            ASSERT_GE(run.Encoder->AddInput(task, clips[i], ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(task, Dir.file(c.file), c.options), 0) << run.Encoder->LastErrMsg();
        ++task;
    }
    ASSERT_TRUE(run.Run(2));
    for (int t = 0; t < task; ++t) {
        const Case& c = cases[t];
        SCOPED_TRACE(c.file);
        const TTerminateInfo end = run.End(t);
        EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
        EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
        const std::string out = Dir.file(c.file);
        // The sum of the parts, within a frame.
        EXPECT_NEAR(ProbeNumber(out, "-show_entries format=duration"), 3.0, 0.04);
        EXPECT_EQ(Probe(out, "-count_frames -select_streams v -show_entries stream=nb_read_frames"),
                  "nb_read_frames=75\n");
        // No gap and no overlap at the boundaries.
        bool rising = false;
        std::vector<double> video = PacketTimes(out, "v:0");
        ASSERT_EQ(video.size(), 75u);
        EXPECT_NEAR(LargestStep(video, rising), 0.04, 0.002);
        std::sort(video.begin(), video.end());
        EXPECT_NEAR(video.back() - video.front(), 2.96, 0.002);
        const std::vector<double> audio = PacketTimes(out, "a:0");
        ASSERT_GT(audio.size(), 100u);
        EXPECT_LT(LargestStep(audio, rising), 0.03);  // a frame of 1024 or 1152 samples at 48 kHz
        EXPECT_TRUE(rising);
        EXPECT_NEAR(audio.back() - video.front(), 3.0, 0.05);
        // Every sample once: a new encoder's priming is not played at a
        // boundary (the first part's is, as in any AAC file).
        EXPECT_NEAR(PacketDurationSum(out, "a:0"), 3.0, 0.035);
    }
}

TEST_F(TranscodeJoinTest, InputsOfAnotherSizeAndRateAreScaledToTheOutput)
{
    const std::string first = Clip("first.mkv", "testsrc", "160x120", 25, 48000, 2, "-c:v mpeg4 -c:a pcm_s16le");
    const std::string other = Clip("other.mkv", "testsrc2", "320x240", 30, 22050, 1, "-c:v mpeg4 -c:a pcm_s16le");
    TEncoderRun run;
    ASSERT_EQ(run.Encoder->AddTask(first, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->AddInput(0, other, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->AddInput(0, first, ""), 0) << run.Encoder->LastErrMsg();
    const std::string out = Dir.file("mixed.mp4");
    ASSERT_GE(run.Encoder->SetOutput(0, out, "-c:v libx264 -preset ultrafast -c:a aac -Join"), 0)
        << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(1));
    const TTerminateInfo end = run.End(0);
    EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
    EXPECT_EQ(Probe(out, "-show_entries stream=codec_name,width,height,sample_rate,channels"),
              "codec_name=h264\nwidth=160\nheight=120\ncodec_name=aac\nsample_rate=48000\nchannels=2\n");
    // The 30 Hz part becomes 25 Hz as a constant-rate conversion does (the
    // ffmpeg tool makes 102 pictures of 4 s at 29.97 Hz): each of its
    // pictures counts with its own 33 ms, which keeps 27 pictures for its
    // second; the 25 Hz parts keep their 25.
    EXPECT_NEAR(ProbeNumber(out, "-show_entries format=duration"), 3.08, 0.05);
    const double frames = ProbeNumber(out, "-count_frames -select_streams v -show_entries stream=nb_read_frames");
    EXPECT_EQ(frames, 77);
}

// A part without audio: its group's audio record has no source; the audio
// of the part after it starts with that part's pictures.
TEST_F(TranscodeJoinTest, APartWithoutAudioLeavesAGapInTheAudio)
{
    const std::string withAudio = Clip("with.mkv", "testsrc", "160x120", 25, 48000, 2, "-c:v mpeg4 -c:a mp2");
    const std::string silent = MakeClip(Dir.file("without.mkv"),
                                        "-f lavfi -i smptebars=size=160x120:rate=25:duration=1", "-c:v mpeg4");
    TEncoderRun run;
    ASSERT_EQ(run.Encoder->AddTask(withAudio, ""), 0);
    ASSERT_GE(run.Encoder->AddInput(0, silent, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->AddInput(0, withAudio, ""), 0);
    const std::string out = Dir.file("gap.mkv");
    ASSERT_GE(run.Encoder->SetOutput(0, out, "-c:v mpeg4 -c:a mp2 -Join"), 0) << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(1));
    EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
    std::vector<double> video = PacketTimes(out, "v:0");
    ASSERT_EQ(video.size(), 75u);
    std::sort(video.begin(), video.end());
    const std::vector<double> audio = PacketTimes(out, "a:0");
    ASSERT_GT(audio.size(), 50u);
    bool rising = false;
    EXPECT_NEAR(LargestStep(audio, rising), 1.0, 0.05);  // the second part's second
    EXPECT_TRUE(rising);
    EXPECT_NEAR(audio.back() - video.front(), 2.976, 0.03);  // the last frame of 1152 samples
    EXPECT_NEAR(PacketDurationSum(out, "a:0"), 2.0, 0.05);
}

// The peak level (dB) of the first audio stream between AFrom and ATo
// seconds; -1000 when the tool reads no sound there.
double PeakLevel(const std::string& AFile, double AFrom, double ATo)
{
    const std::string out = CommandOutput("ffmpeg -v info -nostdin -ss " + std::to_string(AFrom) + " -t " +
                                          std::to_string(ATo - AFrom) + " -i '" + AFile +
                                          "' -map 0:a:0 -af volumedetect -f null - 2>&1");
    const size_t at = out.find("max_volume:");
    return at == std::string::npos ? -1000 : std::atof(out.c_str() + at + 11);
}

// A part without sound converted with the "silence" source as its sound
// (what the program does for such a part of a join) and joined first: the
// joined file has sound from its start, silent where that part is, and the
// tone of the later parts; its length is the sum of the parts.
TEST_F(TranscodeJoinTest, APartGivenSilenceKeepsTheJoinsSoundFromTheStart)
{
    RegisterSilenceSource();
    const std::string silent = MakeClip(Dir.file("mute.mkv"),
                                        "-f lavfi -i smptebars=size=160x120:rate=25:duration=1", "-c:v mpeg4");
    const std::string tone = Clip("tone.mkv", "testsrc", "160x120", 25, 48000, 2, "-c:v mpeg4 -c:a mp2");
    struct Case {
        const char* part;
        const char* joined;
        const char* codecs;
    } cases[] = {
        {"part.mp4", "joined.mp4", "-c:v libx264 -preset ultrafast -c:a aac -ar 48000 -ac 2"},
        {"part.mpg", "joined.mpg", "-f mpeg -c:v mpeg2video -c:a mp2 -ar 48000 -ac 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.joined);
        const std::string part = Dir.file(c.part);
        {
            TEncoderRun run;
            ASSERT_EQ(run.Encoder->AddTask(silent, ""), 0) << run.Encoder->LastErrMsg();
            ASSERT_GE(run.Encoder->AddInput(0, "silence", "-f silence -duration 1000000 -sample_rate 44100 -channels 1"),
                      0)
                << run.Encoder->LastErrMsg();
            ASSERT_GE(run.Encoder->SetOutput(0, part, std::string("-map 0:0 -map 1:0 -t 1 ") + c.codecs), 0)
                << run.Encoder->LastErrMsg();
            ASSERT_TRUE(run.Run(1));
            ASSERT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        }
        const std::string out = Dir.file(c.joined);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(part, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->AddInput(0, tone, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->AddInput(0, tone, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, std::string(c.codecs) + " -Join"), 0) << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        EXPECT_EQ(Probe(out, "-select_streams a -show_entries stream=codec_type"), "codec_type=audio\n");
        EXPECT_NEAR(ProbeNumber(out, "-show_entries format=duration"), 3.0, 0.1);
        EXPECT_NEAR(PacketDurationSum(out, "a:0"), 3.0, 0.1);
        EXPECT_LT(PeakLevel(out, 0.1, 0.9), -80);  // the silent part: digital silence
        EXPECT_GT(PeakLevel(out, 1.2, 2.8), -30);  // the tone
    }
}

TEST_F(TranscodeJoinTest, StreamCopyOfUnlikeInputsFailsBeforeWriting)
{
    const std::string a = Clip("a.mkv", "testsrc", "160x120", 25, 48000, 2, "-c:v mpeg4 -c:a mp2");
    const std::string b = Clip("b.mkv", "testsrc", "320x240", 25, 48000, 2, "-c:v mpeg4 -c:a mp2");
    TEncoderRun run;
    const std::string same = Dir.file("same.mkv"), unlike = Dir.file("unlike.mkv");
    ASSERT_EQ(run.Encoder->AddTask(a, ""), 0);
    ASSERT_GE(run.Encoder->AddInput(0, a, ""), 0);
    ASSERT_GE(run.Encoder->SetOutput(0, same, "-c copy -Join"), 0) << run.Encoder->LastErrMsg();
    ASSERT_EQ(run.Encoder->AddTask(a, ""), 1);
    ASSERT_GE(run.Encoder->AddInput(1, b, ""), 0);
    ASSERT_GE(run.Encoder->SetOutput(1, unlike, "-c copy -Join"), 0) << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(2));
    EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
    EXPECT_NEAR(ProbeNumber(same, "-show_entries format=duration"), 2.0, 0.1);
    const TTerminateInfo end = run.End(1);
    EXPECT_TRUE(end.Exception);
    EXPECT_FALSE(end.Finished);
    EXPECT_NE(end.ExceptionMsg.find("Cannot join input #1 by stream copy"), std::string::npos) << end.ExceptionMsg;
    EXPECT_FALSE(FileExists(unlike));
}

// The header check itself: a new encoder must make what the first made.
TEST_F(TranscodeJoinTest, HeaderCheckComparesCodecFormatAndExtraData)
{
    auto make = [](int AWidth, const char* AExtra) {
        AVCodecContext* c = ff::avcodec_alloc_context3(nullptr);
        c->codec_type = AVMEDIA_TYPE_VIDEO;
        c->codec_id = AV_CODEC_ID_H264;
        c->width = AWidth;
        c->height = 120;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        c->extradata_size = int(std::strlen(AExtra));
        c->extradata = static_cast<uint8_t*>(ff::av_mallocz(size_t(c->extradata_size) + AV_INPUT_BUFFER_PADDING_SIZE));
        std::memcpy(c->extradata, AExtra, size_t(c->extradata_size));
        return c;
    };
    AVCodecContext* first = make(160, "sps-pps");
    AVCodecContext* same = make(160, "sps-pps");
    AVCodecContext* otherExtra = make(160, "sps-ppX");
    AVCodecContext* shorter = make(160, "sps");
    AVCodecContext* otherSize = make(176, "sps-pps");
    EXPECT_TRUE(SameStreamHeader(same, first));
    EXPECT_FALSE(SameStreamHeader(otherExtra, first));
    EXPECT_FALSE(SameStreamHeader(shorter, first));
    EXPECT_FALSE(SameStreamHeader(otherSize, first));
    // The kept settings carry over to a new context; the header does not.
    AVCodecContext* copy = CopyEncoderSettings(first, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->width, 160);
    EXPECT_EQ(copy->pix_fmt, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(copy->extradata, nullptr);
    for (AVCodecContext* c : {first, same, otherExtra, shorter, otherSize, copy})
        ff::avcodec_free_context(&c);
}

// Text subtitles get a new encoder at the boundary like pictures and sound,
// with the styles of the header already written; the second part's cues keep
// their times, moved by the first part's length.
TEST_F(TranscodeJoinTest, TextSubtitlesOfTheSecondPartKeepTheirTimes)
{
    const std::string srt = WriteCues(Dir.file("cues.srt"));
    ASSERT_FALSE(srt.empty());
    const std::string clip = MakeClip(Dir.file("subbed.mkv"),
                                      "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -i '" + srt + "'",
                                      "-map 0:v -map 1:s -c:v mpeg4 -c:s ass");
    for (const char* codec : {"ass", "srt"}) {
        SCOPED_TRACE(codec);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->AddInput(0, clip, ""), 0) << run.Encoder->LastErrMsg();
        const std::string out = Dir.file(std::string("joined-subs-") + codec + ".mkv");
        ASSERT_GE(run.Encoder->SetOutput(0, out, std::string("-c:v mpeg4 -c:s ") + codec + " -Join"), 0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        ASSERT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        const std::vector<double> cues = PacketTimes(out, "s:0");
        ASSERT_EQ(cues.size(), 4u);
        const double expect[] = {0.2, 1.2, 2.2, 3.2};
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(cues[i], expect[i], 0.05) << i;
    }
}

// Text subtitles from ASS and timed-text inputs re-encode to SubRip, in a
// Matroska file beside the video and in a SubRip file of their own.
TEST_F(TranscodeJoinTest, TextSubtitlesReencodeToSubRip)
{
    const std::string srt = WriteCues(Dir.file("cues.srt"));
    ASSERT_FALSE(srt.empty());
    const std::string lavfi = "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -i '" + srt + "'";
    const std::string ass = MakeClip(Dir.file("ass.mkv"), lavfi, "-map 0:v -map 1:s -c:v mpeg4 -c:s ass");
    const std::string timed = MakeClip(Dir.file("timed.mp4"), lavfi, "-map 0:v -map 1:s -c:v mpeg4 -c:s mov_text");
    struct Case {
        std::string Input, Output, Options;
    } cases[] = {
        {ass, "ass-to-srt.mkv", "-c:v mpeg4 -c:s srt"},
        {timed, "timed-to-srt.mkv", "-c:v mpeg4 -c:s srt"},
        {ass, "ass-to.srt", "-vn -c:s srt"},
        {timed, "timed-to.srt", "-vn -c:s srt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Output);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(c.Input, ""), 0) << run.Encoder->LastErrMsg();
        const std::string out = Dir.file(c.Output);
        ASSERT_GE(run.Encoder->SetOutput(0, out, c.Options), 0) << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        ASSERT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        EXPECT_EQ(Probe(out, "-select_streams s:0 -show_entries stream=codec_name"), "codec_name=subrip\n");
        const std::vector<double> cues = PacketTimes(out, "s:0");
        ASSERT_EQ(cues.size(), 2u);
        EXPECT_NEAR(cues[0], 0.2, 0.05);
        EXPECT_NEAR(cues[1], 1.2, 0.05);
    }
}

}  // namespace
}  // namespace tarnello::test

namespace tarnello::test {
namespace {

// Progress of a join: the reports of the second part name file 1 and carry
// frame numbers and a rate that go on from the first part's; the log line
// of a report keeps "frame=".
TEST_F(TranscodeJoinTest, ProgressFrameNumbersContinueAcrossTheParts)
{
    const char* codecs = "-c:v libx264 -preset ultrafast -c:a aac";
    // Large enough pictures that each part takes longer than the shortest
    // report interval (100 ms), also on a fast machine.
    const std::string a = Clip("pa.mp4", "testsrc", "1280x720", 25, 48000, 2, codecs);
    const std::string b = Clip("pb.mp4", "smptebars", "1280x720", 25, 48000, 2, codecs);
    struct TReports {
        std::vector<TProgressInfo> Seen;
        void OnProgress(TObject*, PProgressInfo AInfo) { Seen.push_back(*AInfo); }
    } reports;
    TLogCapture log;
    TEncoderRun run;
    run.Encoder->OnProgress = TProgressEvent::Bind(&reports, &TReports::OnProgress);
    run.Encoder->SetProgressInterval(1);
    ASSERT_EQ(run.Encoder->AddTask(a, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->AddInput(0, b, ""), 0) << run.Encoder->LastErrMsg();
    // Doubling the rate repeats pictures, which puts the report's line in
    // the log as well.
    ASSERT_GE(run.Encoder->SetOutput(0, Dir.file("progress.mkv"), "-c:v mpeg4 -c:a mp2 -r 50 -vsync 1 -Join"), 0)
        << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(1));
    EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
    ASSERT_FALSE(reports.Seen.empty());
    int lastFrame = 0;
    bool secondPart = false;
    for (const TProgressInfo& p : reports.Seen) {
        if (p.FileIndex == 1)
            secondPart = true;
        if (p.FileIndex < 0 || p.FileIndex == 1 || p.FrameNumber > 0) {
            EXPECT_GE(p.FrameNumber, lastFrame) << "file " << p.FileIndex;
            EXPECT_NE(p.FPS, -1) << "file " << p.FileIndex;
        }
        if (p.FrameNumber > 0)
            lastFrame = p.FrameNumber;
    }
    EXPECT_TRUE(secondPart);
    const TProgressInfo& last = reports.Seen.back();
    EXPECT_EQ(last.FileIndex, -1);
    EXPECT_EQ(last.FrameNumber, 100);
    EXPECT_GE(last.FPS, 0);
    EXPECT_NEAR(double(last.CurrentDuration) / 1e6, 2.0, 0.1);
    int lines = 0;
    for (const std::string& l : log.Lines())
        if (l.find("bitrate=") != std::string::npos && l.find(" dup=") != std::string::npos) {
            ++lines;
            EXPECT_NE(l.find("frame="), std::string::npos) << l;
        }
    EXPECT_GT(lines, 1);
}

// A join with two passes and the default log names: each part's two-pass
// log is named after the joined file and the part, and holds that part's
// pictures (the encoder is made anew for each part). The logs go beside the
// joined file: the parts' folder is only read (here one the user cannot
// write into, holding a file of the name a log beside its part would take,
// which stays as it was), and the second pass finds the first's logs.
TEST_F(TranscodeJoinTest, EachPartWritesATwoPassLogOfItsOwnBesideTheJoinedFile)
{
    namespace fs = std::filesystem;
    const struct {
        const char* Name;
        const char* Codec;
        const char* Ext;
        std::vector<const char*> Passes;
    } cases[] = {
        {"mpeg4", "-c:v mpeg4 -b:v 300k", ".mkv", {"1", "2"}},
        // its own log and macroblock-tree file (a second pass gives each
        // part's encoder a header of its own, which a join refuses)
        {"libx264", "-c:v libx264 -preset ultrafast -b:v 300k", ".mp4", {"1"}},
    };
    // The pictures a log holds: one line each.
    const auto pictures = [](const std::string& AFile) {
        std::ifstream in(AFile);
        int n = 0;
        for (std::string line; std::getline(in, line);)
            n += line.rfind("in:", 0) == 0;
        return n;
    };
    const auto names = [](const std::string& AFolder) {
        std::vector<std::string> found;
        for (const auto& f : fs::directory_iterator(AFolder))
            found.push_back(f.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const std::string usersLog = "the user's own file\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string parts = Dir.file(std::string("parts-") + c.Name);
        const std::string joined = Dir.file(std::string("joined-") + c.Name);
        fs::create_directories(parts);
        fs::create_directories(joined);
        const std::string a = MakeClip(parts + "/a.mkv", "-f lavfi -i testsrc=size=426x240:rate=25:duration=1",
                                       "-c:v mpeg4");
        const std::string b = MakeClip(parts + "/b.mkv", "-f lavfi -i testsrc2=size=426x240:rate=25:duration=2",
                                       "-c:v mpeg4");
        WriteTextFile(parts + "/a-vavorarez2pass-0.log", usersLog);
        ASSERT_EQ(::chmod(parts.c_str(), 0555), 0);
        const std::vector<std::string> partsBefore = names(parts);
        const std::string out = joined + "/joined" + c.Ext;
        const TChildReport r = RunBoundByPermissions(
            [&]() -> std::string {
                for (const char* pass : c.Passes) {
                    TEncoderRun run;
                    if (run.Encoder->AddTask(a, "") != 0 || run.Encoder->AddInput(0, b, "") < 0 ||
                        run.Encoder->SetOutput(0, out, std::string(c.Codec) + " -an -pass " + pass + " -Join") < 0)
                        return std::string("pass ") + pass + ": " + run.Encoder->LastErrMsg();
                    if (!run.Run(1))
                        return std::string("pass ") + pass + ": no end";
                    const TTerminateInfo end = run.End(0);
                    if (!end.Finished || end.Exception)
                        return std::string("pass ") + pass + ": " + end.ExceptionMsg;
                }
                return "finished";
            },
            120);
        ::chmod(parts.c_str(), 0755);
        EXPECT_TRUE(r.Exited) << "ended by signal " << r.Signal;
        EXPECT_EQ(r.Text, "finished");
        EXPECT_EQ(names(parts), partsBefore);
        EXPECT_EQ(ReadTextFile(parts + "/a-vavorarez2pass-0.log"), usersLog);
        EXPECT_NEAR(ProbeNumber(out, "-show_entries format=duration"), 3.0, 0.1);
        EXPECT_EQ(pictures(joined + "/joined-a-vavorarez2pass-0.log"), 25);
        EXPECT_EQ(pictures(joined + "/joined-b-vavorarez2pass-0.log"), 50);
    }
}

}  // namespace
}  // namespace tarnello::test
