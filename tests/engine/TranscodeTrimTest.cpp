// A trim (an input -ss) of camcorder, TV and phone-like clips: the output
// keeps every stream and starts on the source's picture at the start,
// whatever the container's seek and the file's first time stamp; a trim
// inside a still shows the still, one before the sound starts has a silent
// track; a stream the run lost fails the task, one with nothing in the
// part does not; a packet the seek cut is no damage of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// Clips of 6 s at 25 pictures a second whose left band is a flat grey that
// tells the picture's number N: luma 16 + (5 N mod 219). The key pictures
// come every 16 pictures (0.64 s), so the one before 3 s is at 2.56 s.
constexpr int kBandStep = 5;

std::string CountedPictures(const std::string& ATiming = "",
                            const std::string& ASound = "-f lavfi -i sine=duration=6:sample_rate=48000", int ASeconds = 6)
{
    const std::string d = std::to_string(ASeconds);
    return "-f lavfi -i \"testsrc=size=240x180:rate=25:duration=" + d + ", format=yuv420p [t]; "
           "color=c=black:size=8x8:rate=25:duration=" + d + ", format=yuv420p, "
           "geq=lum='16+mod(" + std::to_string(kBandStep) + "*N,219)':cb=128:cr=128, scale=80:180 [b]; "
           "[b][t] hstack" + ATiming + " [out0]\" " + ASound;
}

// ACount times picture APicture, then the pictures of AThen.
std::vector<int> Repeated(int APicture, int ACount, std::vector<int> AThen = {})
{
    std::vector<int> r(size_t(ACount), APicture);
    r.insert(r.end(), AThen.begin(), AThen.end());
    return r;
}

// The largest sample of the file's first sound track (16-bit, one channel).
int LoudestSample(const std::string& AFile)
{
    const std::string raw = CommandOutput("ffmpeg -v error -nostdin -i '" + AFile +
                                          "' -map 0:a:0 -ac 1 -f s16le -acodec pcm_s16le pipe:1 2>/dev/null");
    int loudest = 0;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        const int v = int16_t(uint16_t(uint8_t(raw[i])) | uint16_t(uint8_t(raw[i + 1]) << 8));
        loudest = std::max(loudest, std::abs(v));
    }
    return loudest;
}

int BandLuma(int APicture)
{
    return 16 + (kBandStep * APicture) % 219;
}

// The mean luma of the band in each of the first ACount pictures of a file,
// as decoded, one for each picture the file holds.
std::vector<int> FirstBandLumas(const std::string& AFile, int ACount)
{
    const std::string raw = CommandOutput("ffmpeg -v error -nostdin -i '" + AFile + "' -fps_mode passthrough -frames:v " +
                                          std::to_string(ACount) +
                                          " -vf crop=64:160:8:10,scale=1:1:flags=area,format=yuv444p,extractplanes=y "
                                          "-f rawvideo pipe:1 2>/dev/null");
    std::vector<int> r;
    for (unsigned char c : raw)
        r.push_back(c);
    return r;
}

class TranscodeTrimTest : public TranscodeTest {
protected:
    TempDir Dir;
};

TEST_F(TranscodeTrimTest, ATrimKeepsEveryStreamAndStartsOnThePictureAtItsStart)
{
    struct Case {
        const char* Name;
        std::string Inputs;
        const char* Encoding;
        std::vector<int> Pictures;  // the source's pictures the output starts with
        const char* Start = " -ss 3";
        double Length = 2;          // seconds, the output's -t
        bool Silent = false;        // the output's sound track holds silence
    } cases[] = {
        // A camcorder's: H.264 whose key pictures are not IDR pictures (a
        // recovery mark says where decoding may begin), AC-3, M2TS packets.
        {"camcorder.m2ts", CountedPictures(),
         "-c:v libx264 -preset ultrafast -crf 12 -g 16 -bf 2 -x264-params b-adapt=0:open-gop=1:scenecut=0 "
         "-pix_fmt yuv420p -c:a ac3 -b:a 96k -f mpegts -mpegts_m2ts_mode 1",
         {75, 76, 77}},
        // A TV recording's: interlaced MPEG-2 in open groups of pictures,
        // time stamps from 600 s.
        {"tv.ts", CountedPictures(),
         "-c:v mpeg2video -q:v 2 -g 16 -bf 2 -flags +ildct+ilme -top 1 -c:a mp2 -output_ts_offset 600 -f mpegts",
         {75, 76, 77}},
        {"phone.mp4", CountedPictures(),
         "-c:v libx264 -preset ultrafast -crf 12 -g 16 -bf 2 -x264-params b-adapt=0:scenecut=0 -pix_fmt yuv420p "
         "-c:a aac",
         {75, 76, 77}},
        // Pictures 0.02 s late every other one: 74 shows at 2.96 s, 75 at
        // 3.02 s, the first one at or after the start.
        {"vfr.mkv", CountedPictures(", setpts='(N*0.04+0.02*mod(N,2))/TB'"),
         "-c:v libx264 -preset ultrafast -crf 12 -g 16 -pix_fmt yuv420p -c:a aac", {75}},
        // A screen recording's still: picture 74 (2.96 s) stands until
        // picture 150 comes at 6 s. A part inside it shows it throughout; a
        // part that reaches 6 s shows it up to there.
        {"still.mkv", CountedPictures(", select='lt(n,75)+gte(n,150)'", "-f lavfi -i sine=duration=7:sample_rate=48000", 7),
         "-c:v libx264 -preset ultrafast -crf 12 -g 16 -pix_fmt yuv420p -fps_mode passthrough -c:a aac",
         Repeated(74, 37), " -ss 4", 1.5},
        {"still.mkv", CountedPictures(", select='lt(n,75)+gte(n,150)'", "-f lavfi -i sine=duration=7:sample_rate=48000", 7),
         "-c:v libx264 -preset ultrafast -crf 12 -g 16 -pix_fmt yuv420p -fps_mode passthrough -c:a aac",
         Repeated(74, 50, {150}), " -ss 4", 3},
        // Sound that starts at 4 s: a part before it has the pictures and a
        // silent sound track.
        {"late_sound.mkv", CountedPictures("", "-itsoffset 4 -f lavfi -i sine=duration=2:sample_rate=48000"),
         "-c:v libx264 -preset ultrafast -crf 12 -g 16 -pix_fmt yuv420p -c:a aac", {25, 26, 27}, " -ss 1", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = MakeClip(Dir.file(c.Name), c.Inputs, c.Encoding);
        const std::string out = Dir.file("trimmed.mp4");
        std::remove(out.c_str());
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(source, c.Start), 0) << run.Encoder->LastErrMsg();
        char length[32];
        std::snprintf(length, sizeof length, "%g", c.Length);
        ASSERT_GE(run.Encoder->SetOutput(0, out, std::string(" -c:a aac -ac 2 -ar 44100 -b:a 96k -c:v mpeg4 -q:v 2 -t ") +
                                                     length),
                  0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        if (!run.End(0).Finished) {
            ADD_FAILURE() << "not finished: " << run.End(0).ExceptionMsg;
            continue;
        }
        EXPECT_EQ(run.End(0).DecodeErrors, 0);
        EXPECT_EQ(Probe(out, "-show_entries stream=codec_type"), "codec_type=video\ncodec_type=audio\n");
        EXPECT_NEAR(ProbeNumber(out, "-select_streams v:0 -show_entries stream=duration"), c.Length, 0.1);
        EXPECT_NEAR(ProbeNumber(out, "-select_streams a:0 -show_entries stream=duration"), c.Length, 0.1);
        if (c.Silent)
            EXPECT_LT(LoudestSample(out), 64);
        else
            EXPECT_GT(LoudestSample(out), 1000);
        const std::vector<int> lumas = FirstBandLumas(out, int(c.Pictures.size()));
        ASSERT_EQ(lumas.size(), c.Pictures.size());
        for (size_t i = 0; i < lumas.size(); ++i)
            EXPECT_NEAR(lumas[i], BandLuma(c.Pictures[i]), 2) << "picture " << i << " of the output";
    }
}

// A stream of which the source holds something in the converted part but
// nothing reached the output (its decoder gave nothing) ends the
// conversion as a failure that names the stream, and leaves no file. A
// stream with nothing in the part is no failure: sound that ended before
// it gives a silent track, pictures that ended before it leave the sound.
TEST_F(TranscodeTrimTest, AStreamTheRunLostIsAFailureAndOneWithNothingInThePartIsNot)
{
    const std::string shortPictures = MakeClip(Dir.file("short_pictures.mkv"),
                                               "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                               "-f lavfi -i sine=duration=6:sample_rate=44100",
                                               "-c:v mpeg4 -c:a pcm_s16le");
    const std::string shortSound = MakeClip(Dir.file("short_sound.mkv"),
                                            "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 "
                                            "-f lavfi -i sine=duration=2:sample_rate=44100",
                                            "-c:v mpeg4 -c:a pcm_s16le");
    // Motion JPEG pictures of which all from the 21st (0.8 s) on are
    // spoilt: the decoder makes nothing of them.
    const std::string spoilt = Dir.file("spoilt_pictures.avi");
    {
        const std::string made = MakeClip(Dir.file("jpeg_pictures.avi"),
                                          "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                          "-f lavfi -i sine=duration=2:sample_rate=44100",
                                          "-c:v mjpeg -q:v 5 -c:a pcm_s16le");
        std::ifstream in(made, std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto word = [&](size_t AAt) {
            return uint32_t(uint8_t(b[AAt])) | uint32_t(uint8_t(b[AAt + 1])) << 8 | uint32_t(uint8_t(b[AAt + 2])) << 16 |
                   uint32_t(uint8_t(b[AAt + 3])) << 24;
        };
        size_t at = b.find("movi");
        ASSERT_NE(at, std::string::npos);
        int pictures = 0;
        for (at += 4; at + 8 <= b.size() && b.compare(at, 4, "idx1") != 0;) {
            if (b.compare(at, 4, "LIST") == 0) {
                at += 12;
                continue;
            }
            const size_t size = word(at + 4);
            if (b.compare(at + 2, 2, "dc") == 0 && pictures++ >= 20)
                for (size_t k = at + 8; k < at + 8 + size && k < b.size(); ++k)
                    b[k] = char(b[k] ^ 0x5A);
            at += 8 + size + (size & 1);
        }
        ASSERT_EQ(pictures, 50);
        std::ofstream(spoilt, std::ios::binary) << b;
    }
    struct Case {
        std::string Source;
        const char* Input;
        const char* Output;
        const char* Failure;  // "" for a finished conversion
        int Silent;           // finished: 1 when the sound track is silent, 0 when not, -1 not checked
    } cases[] = {
        // Pictures the decoder cannot make: lost.
        {spoilt, " -ss 1", " -c:v mpeg4 -c:a aac -t 0.5",
         "output stream #0:0 (video) from input stream #0:0", -1},
        {shortPictures, " -ss 3", " -c:v mpeg4 -c:a aac", "", 0},
        {shortPictures, " -ss 3", " -map 0:0 -map 0:1 -c:v mpeg4 -c:a aac", "", 0},
        {shortSound, " -ss 3", " -c:v mpeg4 -c:a aac", "", 1},
        {shortPictures, " -ss 1", " -c:v mpeg4 -c:a aac -t 0.5", "", 0},
        {shortSound, " -ss 1", " -c:v mpeg4 -c:a aac -t 0.5", "", 0},
        // without the stream mapped, its absence is what was asked for
        {shortPictures, " -ss 3", " -vn -c:a aac", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source + c.Input + c.Output);
        const std::string out = Dir.file("lacking.mp4");
        std::remove(out.c_str());
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(c.Source, c.Input), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, c.Output), 0) << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        const TTerminateInfo end = run.End(0);
        if (*c.Failure) {
            EXPECT_FALSE(end.Finished);
            EXPECT_TRUE(end.Exception);
            EXPECT_TRUE(end.EngineFailure) << "the file's account, not a fault of the program";
            EXPECT_NE(end.ExceptionMsg.find(c.Failure), std::string::npos) << end.ExceptionMsg;
            EXPECT_FALSE(FileExists(out));
        } else {
            EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
            if (!FileExists(out)) {
                ADD_FAILURE() << "no output";
                continue;
            }
            EXPECT_GT(ProbeNumber(out, "-select_streams a:0 -show_entries stream=duration"), 0.4);
            if (c.Silent == 1)
                EXPECT_LT(LoudestSample(out), 64);
            else
                EXPECT_GT(LoudestSample(out), 1000);
        }
    }
}

// A seek lands where it can: in a DVD's or a TV recording's file the first
// sound packet after it may be cut, which is no damage of the source. A
// stretch of damaged packets still counts.
TEST_F(TranscodeTrimTest, APacketTheSeekCutIsNoDamageButADamagedStretchIs)
{
    const std::string inputs = "-f lavfi -i testsrc=size=176x120:rate=30000/1001:duration=6 "
                               "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=6";
    struct Case {
        const char* Name;
        const char* Encoding;
    } cases[] = {
        {"dvd_ac3.vob", "-c:v mpeg2video -b:v 500k -g 15 -c:a ac3 -b:a 192k -f vob"},
        {"dvd_mp2.vob", "-c:v mpeg2video -b:v 500k -g 15 -c:a mp2 -b:a 192k -f vob"},
        {"tv_ac3.ts", "-c:v mpeg2video -b:v 500k -g 15 -c:a ac3 -b:a 192k -f mpegts"},
        {"tv_mp2.ts", "-c:v mpeg2video -b:v 500k -g 15 -c:a mp2 -b:a 192k -f mpegts"},
    };
    const auto trim = [](const std::string& ASource, const char* AStart, const std::string& AOut) {
        TEncoderRun run;
        EXPECT_EQ(run.Encoder->AddTask(ASource, AStart), 0) << run.Encoder->LastErrMsg();
        EXPECT_GE(run.Encoder->SetOutput(0, AOut, " -c:v mpeg4 -q:v 5 -c:a aac -ac 2 -b:a 64k -t 1.5"), 0)
            << run.Encoder->LastErrMsg();
        EXPECT_TRUE(run.Run(1));
        return run.End(0);
    };
    for (const Case& c : cases) {
        const std::string source = MakeClip(Dir.file(c.Name), inputs, c.Encoding);
        for (const char* start : {" -ss 2.5", " -ss 4"}) {
            SCOPED_TRACE(std::string(c.Name) + start);
            const std::string out = Dir.file("clean.mp4");
            std::remove(out.c_str());
            const TTerminateInfo end = trim(source, start, out);
            EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
            EXPECT_EQ(end.DecodeErrors, 0);
            EXPECT_NEAR(ProbeNumber(out, "-select_streams a:0 -show_entries stream=duration"), 1.5, 0.1);
        }
    }
    // A stretch after the start (2.4 s to 3 s) spoilt: the payload of its
    // transport packets that carry no packet start; the headers stay, so
    // the file reads on and its decoders meet the damage.
    const std::string damaged = Dir.file("damaged.ts");
    {
        std::ifstream in(Dir.file("tv_ac3.ts"), std::ios::binary);
        std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(b.size(), 188u * 100);
        for (size_t p = b.size() * 4 / 10 / 188 * 188; p + 188 <= b.size() / 2; p += 188) {
            const bool plain = b[p] == 0x47 && !(uint8_t(b[p + 1]) & 0x40) && (uint8_t(b[p + 3]) & 0x30) == 0x10;
            for (size_t k = p + 4; plain && k < p + 188; ++k)
                b[k] = char(b[k] ^ 0x5A);
        }
        std::ofstream(damaged, std::ios::binary) << b;
    }
    const std::string out = Dir.file("damaged.mp4");
    const TTerminateInfo end = trim(damaged, " -ss 2.5", out);
    EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
    EXPECT_GT(end.DecodeErrors, 0);
}

// Transport streams whose time stamps leap: a TV recording whose picture
// stands 20 s (10 s to 30 s) while the sound runs on holds the still, whole
// and trimmed inside it or across its end; two recordings joined with cat,
// the second's stamps going back to the start or 28 s ahead, convert to
// both lengths one after the other. Every picture is in step with the
// sound: at each checked time the output shows the source's picture of the
// second heard then (the recordings show their picture's number and sound
// a tone that tells the second).
TEST_F(TranscodeTrimTest, ATransportStreamHoldsItsStillAndJoinsItsRecordings)
{
    const std::string ts = "-c:v libx264 -preset ultrafast -g 60 -pix_fmt yuv420p -c:a mp2 -f mpegts";
    const std::string still = MakeClip(Dir.file("still.ts"), CountedRecording(40, "not(between(t,10.01,29.99))"), ts);
    const std::string first = MakeClip(Dir.file("first.ts"), CountedRecording(20), ts);
    const std::string ahead = MakeClip(Dir.file("ahead.ts"), CountedRecording(20), ts + " -output_ts_offset 48");
    const std::string back = Dir.file("back.ts"), jumping = Dir.file("jumping.ts");
    ASSERT_EQ(RunCommand("cat '" + first + "' '" + first + "' > '" + back + "'"), 0);
    ASSERT_EQ(RunCommand("cat '" + first + "' '" + ahead + "' > '" + jumping + "'"), 0);
    struct TSeen {
        double When;  // in the output
        int Picture;  // the source's picture shown then
        int Second;   // of its recording, heard then
    };
    const struct {
        const char* Name;
        std::string Source;
        const char* Start;
        const char* Length;  // the output's -t, "" for none
        double Seconds;
        std::vector<TSeen> Seen;
    } cases[] = {
        {"still whole", still, "", "", 40, {{5.5, 165, 5}, {10.5, 300, 10}, {20.5, 300, 20}, {29.5, 300, 29},
                                            {30.5, 915, 30}, {38.5, 1155, 38}}},
        {"still trimmed inside", still, " -ss 15", " -t 10", 10, {{0.5, 300, 15}, {5.5, 300, 20}, {9.5, 300, 24}}},
        {"still trimmed across its end", still, " -ss 25", " -t 10", 10,
         {{0.5, 300, 25}, {4.5, 300, 29}, {5.5, 915, 30}, {9.5, 1035, 34}}},
        {"joined, going back", back, "", "", 40, {{5.5, 165, 5}, {19.5, 585, 19}, {20.5, 15, 0}, {35.5, 465, 15}}},
        {"joined, 28 s ahead", jumping, "", "", 40, {{5.5, 165, 5}, {19.5, 585, 19}, {20.5, 15, 0}, {35.5, 465, 15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string out = Dir.file("leaps.mp4");
        std::remove(out.c_str());
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(c.Source, c.Start), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, std::string(" -pix_fmt yuv420p -c:a aac -ac 2 -ar 44100 -b:a 128000 "
                                                             "-c:v libx264 -b:v 2500000 -vf \"scale=176:120\"") +
                                                     c.Length),
                  0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        ASSERT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        EXPECT_EQ(Probe(out, "-show_entries stream=codec_type"), "codec_type=video\ncodec_type=audio\n");
        EXPECT_NEAR(ProbeNumber(out, "-select_streams v:0 -show_entries stream=duration"), c.Seconds, 0.1);
        EXPECT_NEAR(ProbeNumber(out, "-select_streams a:0 -show_entries stream=duration"), c.Seconds, 0.1);
        const TShownPictures shown = ShownPictures(out);
        const THeardSound heard = HeardSound(out);
        for (const TSeen& s : c.Seen) {
            SCOPED_TRACE("at " + std::to_string(s.When) + " s");
            EXPECT_NEAR(shown.At(s.When), s.Picture, 1);
            EXPECT_EQ(heard.SecondAt(s.When), s.Second);
        }
    }
}

}  // namespace
}  // namespace tarnello::test
