// The last steps of a packet's way: a bitstream filter that refuses packets
// (every packet is still written, or the task ends with -xerror), and
// subtitles that come without a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/common/FFTexts.h"
#include "TranscodeTestSupport.h"
#include "engine/encoder/FFEncode.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// An MPEG program stream with two DVD subpictures (a 2x2 opaque area shown
// for a moment) whose packets carry no time stamps, or (ATimes) the given
// presentation times in 90 kHz ticks.
std::string WriteUntimedSubtitles(const std::string& AFile, const std::vector<int64_t>& ATimes = {})
{
    std::vector<uint8_t> spu = {0, 0, 0, 8,  // size (set below), control sequence at 8
                                0, 0, 0, 0,  // each field: one line filled with colour 0
                                // start display, colours, all opaque, area (0,0)-(1,1), field offsets
                                0, 0, 0, 32, 0x01, 0x03, 0x00, 0x00, 0x04, 0xff, 0xff, 0x05, 0x00, 0x00, 0x01,
                                0x00, 0x00, 0x01, 0x06, 0x00, 0x04, 0x00, 0x06, 0xff,
                                // after 100 ticks: stop display (last sequence: points to itself)
                                0, 100, 0, 32, 0x02, 0xff};
    spu[0] = uint8_t(spu.size() >> 8);
    spu[1] = uint8_t(spu.size());
    const std::vector<uint8_t> pack = {0, 0, 1, 0xba, 0x44, 0, 4, 0, 4, 1, 0x01, 0x89, 0xc3, 0xf8};
    std::vector<uint8_t> file;
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> pes = {0, 0, 1, 0xbd, 0, 0, 0x81, 0x00 /* no time stamps */, 0x00};
        if (!ATimes.empty()) {
            const int64_t t = ATimes[size_t(i) % ATimes.size()];
            pes[7] = 0x80;  // a presentation time of five bytes follows
            pes[8] = 5;
            pes.insert(pes.end(), {uint8_t(0x21 | ((t >> 29) & 0x0e)), uint8_t(t >> 22), uint8_t(((t >> 14) & 0xfe) | 1),
                                   uint8_t(t >> 7), uint8_t(((t << 1) & 0xfe) | 1)});
        }
        pes.push_back(0x20);  // subpicture 0
        pes.insert(pes.end(), spu.begin(), spu.end());
        const size_t length = pes.size() - 6;
        pes[4] = uint8_t(length >> 8);
        pes[5] = uint8_t(length);
        file.insert(file.end(), pack.begin(), pack.end());
        file.insert(file.end(), pes.begin(), pes.end());
    }
    file.insert(file.end(), {0, 0, 1, 0xb9});
    std::FILE* f = std::fopen(AFile.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return AFile;
}

class TranscodePacketPathTest : public TranscodeTest {
protected:
    TempDir Dir;
};

TEST_F(TranscodePacketPathTest, RefusingBitstreamFilterKeepsEveryPacket)
{
    const std::string src = MediaFixture("mpeg4_pcm.avi");
    const std::string packets = Probe(src, "-select_streams v -count_packets -show_entries stream=nb_read_packets");
    ASSERT_EQ(packets, "nb_read_packets=50\n");
    // A filter for AAC given to MPEG-4 video refuses every packet.
    const std::string refusal = "aac_adtstoasc failed for stream 0, codec ";
    const struct {
        std::string Options, Refusal;
    } cases[] = {
        {"-an -c:v copy -bsf:v aac_adtstoasc", ErrorCodeText(refusal + "copy", AVERROR(EINVAL))},
        {"-an -c:v mpeg4 -bsf:v aac_adtstoasc", ErrorCodeText(refusal + "mpeg4", AVERROR(EINVAL))},
        {"-an -c:v copy -bsf:v null,aac_adtstoasc,null", ErrorCodeText(refusal + "copy", AVERROR(EINVAL))},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        for (const bool exitOnError : {false, true}) {
            const std::string out = Dir.file("bsf" + std::to_string(n++) + ".mkv");
            TLogCapture log;
            TEncoderRun run;
            ASSERT_EQ(run.Encoder->AddTask(src, ""), 0) << run.Encoder->LastErrMsg();
            ASSERT_GE(run.Encoder->SetOutput(0, out, c.Options + (exitOnError ? " -xerror" : "")), 0)
                << run.Encoder->LastErrMsg();
            ASSERT_TRUE(run.Run(1));
            const TTerminateInfo end = run.End(0);
            if (exitOnError) {
                EXPECT_TRUE(end.Exception);
                EXPECT_EQ(end.ExceptionMsg, c.Refusal);
                EXPECT_FALSE(FileExists(out));
            } else {
                EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
                // Refused when the stream was set up: said once, not per packet.
                const std::vector<std::string> lines = log.Lines();
                EXPECT_EQ(std::count(lines.begin(), lines.end(), c.Refusal), 1);
                EXPECT_EQ(Probe(out, "-count_packets -show_entries stream=nb_read_packets"), "nb_read_packets=50\n");
            }
        }
    }
}

// Filters that hold data until the stream ends are drained at the end, each
// of a chain in turn: every sample reaches the file, as with the tool.
TEST_F(TranscodePacketPathTest, BitstreamFiltersAreDrainedAtTheEnd)
{
    const std::string src = MediaFixture("tone.wav");
    ASSERT_EQ(Probe(src, "-show_entries stream=duration_ts"), "duration_ts=44100\n");
    const struct {
        const char* Name;
        std::string Options;
        const char* Packets;
    } cases[] = {
        // 1024 samples a packet: the last 68 come only when the stream ends.
        {"one filter", "-c:a copy -bsf:a pcm_rechunk", "nb_read_packets=44\n"},
        {"the last of a chain", "-c:a copy -bsf:a null,pcm_rechunk", "nb_read_packets=44\n"},
        {"the first of a chain, encoded", "-c:a pcm_s16le -bsf:a pcm_rechunk,null", "nb_read_packets=44\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string mine = Dir.file("drained" + std::to_string(n) + ".mkv");
        const std::string tool = Dir.file("tool" + std::to_string(n) + ".mkv");
        ++n;
        TTaskDriver d;
        ASSERT_GE(d.AddInput(src), 0) << d.Task.LastErrMsg() << d.Error;
        ASSERT_GE(d.SetOutput(mine, c.Options), 0) << d.Task.LastErrMsg() << " " << d.Error;
        ASSERT_EQ(d.Run(), "");
        ASSERT_EQ(RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + src + "' " + c.Options + " '" +
                             tool + "'"),
                  0);
        const std::string samples = "-show_entries packet=pts,duration,size";
        EXPECT_EQ(Probe(mine, samples), Probe(tool, samples));
        EXPECT_EQ(Probe(mine, "-count_packets -show_entries stream=nb_read_packets"), c.Packets);
    }
}

// A DVB subtitle is written as two packets: one that shows it and an empty
// one at its end display time that clears it, at the times the tool gives.
TEST_F(TranscodePacketPathTest, DvbSubtitlesAreClearedAtTheirEnd)
{
    const std::string src = WriteUntimedSubtitles(Dir.file("timed.mpg"), {90000, 270000});
    ASSERT_EQ(Probe(src, "-f mpeg -show_entries packet=pts"), "pts=90000\npts=270000\n");
    const std::string mine = Dir.file("dvb.mkv"), tool = Dir.file("tool.mkv");
    TLogCapture log;
    TTaskDriver d;
    ASSERT_GE(d.AddInput(src, "-f mpeg"), 0) << d.Task.LastErrMsg() << d.Error;
    ASSERT_GE(d.SetOutput(mine, "-c:s dvbsub"), 0) << d.Task.LastErrMsg() << d.Error;
    const std::string ran = d.Run();
    std::string lines;
    for (const std::string& l : log.Lines())
        lines += l + "\n";
    ASSERT_EQ(ran, "") << lines;
    ASSERT_EQ(RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -f mpeg -i '" + src + "' -c:s dvbsub '" +
                         tool + "'"),
              0);
    const std::string packets = "-show_entries packet=pts,duration";
    const std::string written = Probe(mine, packets);
    EXPECT_EQ(written, Probe(tool, packets));
    // Shown for 100 ticks of 1024/90000 s: cleared 1137 ms later.
    int64_t pts[4] = {};
    ASSERT_EQ(std::sscanf(written.c_str(), "pts=%ld duration=%*d pts=%ld duration=%*d pts=%ld duration=%*d pts=%ld",
                          &pts[0], &pts[1], &pts[2], &pts[3]),
              4)
        << written;
    EXPECT_EQ(pts[1] - pts[0], 1137);
    EXPECT_EQ(pts[3] - pts[2], 1137);
}

// With -re subtitles keep the input's pace too: the cue at 1.2 s is not
// encoded before 1.2 s have passed.
TEST_F(TranscodePacketPathTest, RateEmulationPacesSubtitles)
{
    const std::string src = Dir.file("paced.srt");
    {
        std::FILE* f = std::fopen(src.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("1\n00:00:00,200 --> 00:00:00,800\nOne\n\n2\n00:00:01,200 --> 00:00:01,800\nTwo\n", f);
        std::fclose(f);
    }
    TTaskDriver d;
    ASSERT_GE(d.AddInput(src, "-re"), 0) << d.Task.LastErrMsg() << d.Error;
    ASSERT_GE(d.SetOutput(Dir.file("paced.ass"), "-c:s ass"), 0) << d.Task.LastErrMsg() << d.Error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(d.Run(), "");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.15);
    EXPECT_EQ(Probe(Dir.file("paced.ass"), "-show_entries packet=pts_time"), "pts_time=0.200000\npts_time=1.200000\n");
}

TEST_F(TranscodePacketPathTest, SubtitlesWithoutTimeAreRefused)
{
    const std::string src = WriteUntimedSubtitles(Dir.file("untimed.mpg"));
    ASSERT_EQ(Probe(src, "-f mpeg -show_entries packet=pts"), "pts=N/A\npts=N/A\n");
    for (const bool exitOnError : {false, true}) {
        SCOPED_TRACE(exitOnError ? "-xerror" : "");
        const std::string out = Dir.file(exitOnError ? "x.mkv" : "kept.mkv");
        TLogCapture log;
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(src, "-f mpeg"), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, std::string("-c:s dvdsub") + (exitOnError ? " -xerror" : "")), 0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        const TTerminateInfo end = run.End(0);
        if (exitOnError) {
            EXPECT_TRUE(end.Exception);
            EXPECT_EQ(end.ExceptionMsg, "Subtitle packets must have a pts");
            // The file's subtitles and the user's -xerror: a refusal, no
            // fault of the program.
            EXPECT_TRUE(end.EngineFailure);
        } else {
            EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
            EXPECT_TRUE(log.Has("Subtitle packets must have a pts"));
            EXPECT_TRUE(FileExists(out));
        }
    }
}

// Out of memory for an encoded subtitle's packet ends the task with its
// reason instead of writing through a null packet.
TEST_F(TranscodePacketPathTest, SubtitlePacketWithoutMemoryEndsTheTask)
{
    const std::string src = MediaFixture("two_audio.mkv");
    struct TNoPacketMemory {
        decltype(ff::av_new_packet) Saved = ff::av_new_packet;
        TNoPacketMemory() { ff::av_new_packet = [](AVPacket*, int) { return AVERROR(ENOMEM); }; }
        ~TNoPacketMemory() { ff::av_new_packet = Saved; }
    } noMemory;
    TTaskDriver d;
    ASSERT_GE(d.AddInput(src), 0) << d.Task.LastErrMsg();
    ASSERT_GE(d.SetOutput(Dir.file("subs.mkv"), "-map 0:s -c:s ass"), 0) << d.Task.LastErrMsg();
    const std::string error = d.Run();
    EXPECT_EQ(error, ErrorCodeText("Subtitle encoding failed", AVERROR(ENOMEM)));
    // Memory is the program's: a fault, not a refusal of the file.
    EXPECT_EQ(d.Task.LastErrKind(), TFailureKind::Fault);
}

}  // namespace
}  // namespace tarnello::test
