// Songs with their cover: every cover picture the ffmpeg tool stores in MP3,
// M4A, FLAC and Matroska files (JPEG, PNG, and BMP where the container takes
// it) becomes a still for the song's whole length in a video output, through
// the encoder component as the application drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

class TranscodeCoverTest : public TranscodeTest {};

// Seconds of sound in AFile as the ffmpeg tool decodes it (every sample,
// counted at 8 kHz mono).
double SoundSeconds(const std::string& AFile)
{
    const std::string pcm =
        CommandOutput("ffmpeg -v error -nostdin -i '" + AFile + "' -map 0:a:0 -ac 1 -ar 8000 -f s16le pipe:1");
    return double(pcm.size()) / 2 / 8000;
}

// The colour of the middle of AFile's picture at ASeek (the tool's seek
// options: "-ss 1" or "-sseof -0.5"), as red, green and blue, within 30 of
// AExpected ("0xRRGGBB").
void ExpectPictureColour(const std::string& AFile, const std::string& ASeek, unsigned AExpected)
{
    const std::string picture = CommandOutput("ffmpeg -v error -nostdin " + ASeek + " -i '" + AFile +
                                              "' -frames:v 1 -vf scale=8:8 -f rawvideo -pix_fmt rgb24 pipe:1");
    ASSERT_EQ(picture.size(), 8u * 8 * 3) << ASeek;
    const size_t mid = (4 * 8 + 4) * 3;
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(uint8_t(picture[mid + size_t(c)])), int((AExpected >> (16 - 8 * c)) & 0xFF), 30)
            << ASeek << " component " << c;
}

TEST_F(TranscodeCoverTest, EveryCoverIsAStillForTheWholeSong)
{
    TempDir dir;
    const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3";
    // The cover: one 96x64 picture of a blue.
    const std::string colour = "-f lavfi -i color=c=0x2040E0:size=96x64:rate=1:duration=1 -frames:v 1";
    for (const char* ext : {"jpg", "png", "bmp"})
        MakeClip(dir.file(std::string("cover.") + ext), colour, "");
    const struct {
        const char* Codec;  // of the picture
        const char* Ext;
        std::string Options;  // the tool's options after the tone
    } songs[] = {
        {"mjpeg", "mp3", "-c:a libmp3lame"},
        {"png", "mp3", "-c:a libmp3lame"},
        {"bmp", "mp3", "-c:a libmp3lame"},
        {"mjpeg", "m4a", "-c:a aac"},
        {"png", "m4a", "-c:a aac"},
        {"bmp", "m4a", "-c:a aac"},
        {"mjpeg", "flac", "-c:a flac"},
        {"png", "flac", "-c:a flac"},
        {"bmp", "flac", "-c:a flac"},
        // Matroska keeps its cover as an attached file (BMP is not among
        // the pictures it shows as a cover).
        {"mjpeg", "mkv", "-c:a aac -attach @COVER@.jpg -metadata:s:t mimetype=image/jpeg -metadata:s:t filename=cover.jpg"},
        {"png", "mkv", "-c:a aac -attach @COVER@.png -metadata:s:t mimetype=image/png -metadata:s:t filename=cover.png"},
    };
    // Video outputs as the application's presets make them; and one where
    // the input's options put the cover's decoder on frame threads, which
    // give the picture only when the decoder is drained at the song's end.
    const struct {
        const char* Input;
        const char* Ext;
        const char* Options;
        double Rate;
    } outputs[] = {
        {"", "mp4", "-c:a aac -ac 2 -ar 44100 -b:a 128000 -c:v libx264 -preset ultrafast -r 25 -vf scale=320:240", 25},
        {"", "avi", "-c:a libmp3lame -ac 2 -b:a 128000 -c:v mpeg4 -r 30 -b:v 800000 -vf scale=176:144", 30},
        {"-threads 4 -thread_type frame", "mkv", "-c:a mp2 -c:v mpeg4 -r 25", 25},
    };
    int n = 0;
    for (const auto& s : songs) {
        const std::string source = dir.file(std::string("song-") + s.Codec + "." + s.Ext);
        std::string options = s.Options;
        if (const size_t at = options.find("@COVER@"); at != std::string::npos)
            options.replace(at, 7, dir.file("cover"));
        else
            options = "-map 0 -map 1 -c:v " + std::string(s.Codec) + " -disposition:v attached_pic " + options;
        const std::string cover = std::string("-i '") + dir.file("cover.") +
                                  (std::string(s.Codec) == "mjpeg" ? "jpg" : s.Codec) + "' ";
        MakeClip(source, tone + " " + (s.Options.find("@COVER@") == std::string::npos ? cover : ""), options);
        ASSERT_EQ(Probe(source, "-select_streams v -show_entries stream=codec_name:stream_disposition=attached_pic"),
                  "codec_name=" + std::string(s.Codec) + "\nDISPOSITION:attached_pic=1\n")
            << source;
        const double song = SoundSeconds(source);
        ASSERT_NEAR(song, 3, 0.1) << source;
        for (const auto& o : outputs) {
            SCOPED_TRACE(std::string(s.Codec) + " in " + s.Ext + " to " + o.Ext + " " + o.Input);
            TEncoderRun run;
            const std::string out = dir.file("out" + std::to_string(n++) + "." + o.Ext);
            ASSERT_EQ(run.Encoder->AddTask(source, o.Input), 0) << run.Encoder->LastErrMsg();
            ASSERT_EQ(run.Encoder->SetOutput(0, out, o.Options), 0) << run.Encoder->LastErrMsg();
            ASSERT_TRUE(run.Run(0));
            EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
            EXPECT_NEAR(SoundSeconds(out), song, 0.05);
            // One picture per frame from the start to the end of the sound.
            std::vector<double> times = PacketTimes(out, "v:0");
            if (times.empty()) {
                ADD_FAILURE() << "no pictures";
                continue;
            }
            std::sort(times.begin(), times.end());
            EXPECT_NEAR(times.front(), 0, 0.5 / o.Rate);
            EXPECT_NEAR(times.back() + 1 / o.Rate, song, 1.5 / o.Rate);
            EXPECT_NEAR(double(times.size()), song * o.Rate, 1.5);
            // The cover to the end.
            ExpectPictureColour(out, "-sseof -0.5", 0x2040E0);
        }
    }
}

// Songs joined into one video: each part shows its own cover for its whole
// length (the parts' covers held back by frame threads included).
TEST_F(TranscodeCoverTest, JoinedSongsShowEachCoverForItsPart)
{
    TempDir dir;
    const std::string first = MakeClip(dir.file("first.m4a"),
                                       "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                                       "-f lavfi -i color=c=0x2040E0:size=96x64:rate=1:duration=1",
                                       "-map 0 -map 1 -frames:v 1 -c:a aac -c:v png -disposition:v attached_pic");
    const std::string second = MakeClip(dir.file("second.mp3"),
                                        "-f lavfi -i sine=frequency=660:sample_rate=44100:duration=2 "
                                        "-f lavfi -i color=c=0xE04020:size=96x64:rate=1:duration=1",
                                        "-map 0 -map 1 -frames:v 1 -c:a libmp3lame -c:v png -disposition:v attached_pic");
    const double sound = SoundSeconds(first) + SoundSeconds(second);
    for (const char* input : {"", "-threads 4 -thread_type frame"}) {
        SCOPED_TRACE(input);
        TEncoderRun run;
        const std::string out = dir.file(std::string("joined") + (*input ? "-threads" : "") + ".mkv");
        ASSERT_EQ(run.Encoder->AddTask(first, input), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->AddInput(0, second, input), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, "-c:v mpeg4 -r 25 -c:a mp2 -Join"), 0) << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(0));
        EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        std::vector<double> times = PacketTimes(out, "v:0");
        ASSERT_FALSE(times.empty());
        std::sort(times.begin(), times.end());
        EXPECT_NEAR(times.front(), 0, 0.02);
        EXPECT_NEAR(times.back() + 0.04, sound, 0.1);
        EXPECT_NEAR(double(times.size()), sound * 25, 3);
        // Each part's own cover.
        ExpectPictureColour(out, "-ss 1", 0x2040E0);
        ExpectPictureColour(out, "-sseof -0.5", 0xE04020);
    }
}

// The still goes out along with the sound, not after it: the first picture
// reaches the encoder when no more than the song's first second of sound has
// (a cover held back to the end would come after all of it).
struct TPace {
    int64_t SoundSoFar = 0, SoundAtFirstPicture = -1;
    void OnAudio(TObject*, int, const int64_t APTS, uint8_t*, int, int, int, int)
    {
        SoundSoFar = std::max(SoundSoFar, APTS);
    }
    void OnPicture(TObject*, PFrameHookInfo)
    {
        if (SoundAtFirstPicture < 0)
            SoundAtFirstPicture = SoundSoFar;
    }
};

TEST_F(TranscodeCoverTest, TheStillGoesOutAlongWithTheSound)
{
    TempDir dir;
    const std::string source = MakeClip(dir.file("long.m4a"),
                                        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
                                        "-f lavfi -i color=c=0x2040E0:size=96x64:rate=1:duration=1",
                                        "-map 0 -map 1 -frames:v 1 -c:a aac -c:v png -disposition:v attached_pic");
    TEncoderRun run;
    TPace pace;
    run.Encoder->OnAudioHook = TEncoderAudioHookEvent::Bind(&pace, &TPace::OnAudio);
    run.Encoder->OnFrameOutputHook = TEncoderFrameHookEvent::Bind(&pace, &TPace::OnPicture);
    ASSERT_EQ(run.Encoder->AddTask(source, ""), 0) << run.Encoder->LastErrMsg();
    ASSERT_EQ(run.Encoder->SetOutput(0, dir.file("long.mkv"), "-c:a mp2 -c:v mpeg4 -r 25 -AudioHook -FrameOutputHook"),
              0)
        << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(0));
    EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
    EXPECT_GT(pace.SoundSoFar, 19000000);
    EXPECT_GE(pace.SoundAtFirstPicture, 0);
    EXPECT_LT(pace.SoundAtFirstPicture, 1000000);
}

}  // namespace
}  // namespace tarnello::test
