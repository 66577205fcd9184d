// The last steps of a packet's way: a bitstream filter that refuses packets
// (every packet is still written, or the task ends with -xerror), and
// subtitles that come without a time.
#include <gtest/gtest.h>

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
// for a moment) whose packets carry no time stamps.
std::string WriteUntimedSubtitles(const std::string& AFile)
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
    std::vector<uint8_t> pes = {0, 0, 1, 0xbd, 0, 0, 0x81, 0x00 /* no time stamps */, 0x00, 0x20 /* subpicture 0 */};
    pes.insert(pes.end(), spu.begin(), spu.end());
    const size_t length = pes.size() - 6;
    pes[4] = uint8_t(length >> 8);
    pes[5] = uint8_t(length);
    std::vector<uint8_t> file;
    for (int i = 0; i < 2; ++i) {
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
                EXPECT_TRUE(log.Has(c.Refusal));
                EXPECT_EQ(Probe(out, "-count_packets -show_entries stream=nb_read_packets"), "nb_read_packets=50\n");
            }
        }
    }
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
}

}  // namespace
}  // namespace tarnello::test
