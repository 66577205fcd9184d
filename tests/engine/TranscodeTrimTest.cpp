// A trim (an input -ss) of camcorder, TV and phone-like clips: the output
// keeps every stream and starts on the source's picture at the start,
// whatever the container's seek and the file's first time stamp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

std::string CountedPictures(const std::string& ATiming = "")
{
    return "-f lavfi -i \"testsrc=size=240x180:rate=25:duration=6, format=yuv420p [t]; "
           "color=c=black:size=8x8:rate=25:duration=6, format=yuv420p, "
           "geq=lum='16+mod(" + std::to_string(kBandStep) + "*N,219)':cb=128:cr=128, scale=80:180 [b]; "
           "[b][t] hstack" + ATiming + " [out0]\" -f lavfi -i sine=duration=6:sample_rate=48000";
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string source = MakeClip(Dir.file(c.Name), c.Inputs, c.Encoding);
        const std::string out = Dir.file("trimmed.mp4");
        std::remove(out.c_str());
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(source, " -ss 3"), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, " -c:a aac -ac 2 -ar 44100 -b:a 96k -c:v mpeg4 -q:v 2 -t 2"), 0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        ASSERT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        EXPECT_EQ(Probe(out, "-show_entries stream=codec_type"), "codec_type=video\ncodec_type=audio\n");
        EXPECT_NEAR(ProbeNumber(out, "-select_streams v:0 -show_entries stream=duration"), 2.0, 0.1);
        EXPECT_NEAR(ProbeNumber(out, "-select_streams a:0 -show_entries stream=duration"), 2.0, 0.1);
        const std::vector<int> lumas = FirstBandLumas(out, int(c.Pictures.size()));
        ASSERT_EQ(lumas.size(), c.Pictures.size());
        for (size_t i = 0; i < lumas.size(); ++i)
            EXPECT_NEAR(lumas[i], BandLuma(c.Pictures[i]), 2) << "picture " << i << " of the output";
    }
}

// A conversion whose output would lack a stream it maps (nothing of it lies
// in the converted part) ends as a failure that names the stream, and
// leaves no file; the same clips trimmed where both streams run finish.
TEST_F(TranscodeTrimTest, AnOutputLackingAMappedStreamIsAFailure)
{
    const std::string shortPictures = MakeClip(Dir.file("short_pictures.mkv"),
                                               "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                                               "-f lavfi -i sine=duration=6:sample_rate=44100",
                                               "-c:v mpeg4 -c:a pcm_s16le");
    const std::string shortSound = MakeClip(Dir.file("short_sound.mkv"),
                                            "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 "
                                            "-f lavfi -i sine=duration=2:sample_rate=44100",
                                            "-c:v mpeg4 -c:a pcm_s16le");
    struct Case {
        std::string Source;
        const char* Input;
        const char* Output;
        const char* Failure;  // "" for a finished conversion
    } cases[] = {
        {shortPictures, " -ss 3", " -c:v mpeg4 -c:a aac", "output stream #0:0 (video) from input stream #0:0"},
        {shortPictures, " -ss 3", " -map 0:0 -map 0:1 -c:v mpeg4 -c:a aac",
         "output stream #0:0 (video) from input stream #0:0"},
        {shortSound, " -ss 3", " -c:v mpeg4 -c:a aac", "output stream #0:1 (audio) from input stream #0:1"},
        {shortPictures, " -ss 1", " -c:v mpeg4 -c:a aac -t 0.5", ""},
        {shortSound, " -ss 1", " -c:v mpeg4 -c:a aac -t 0.5", ""},
        // without the stream mapped, its absence is what was asked for
        {shortPictures, " -ss 3", " -vn -c:a aac", ""},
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
            EXPECT_TRUE(FileExists(out));
        }
    }
}

}  // namespace
}  // namespace tarnello::test
