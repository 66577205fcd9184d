// The Properties texts of a file.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "app/core/MediaInfoText.h"
#include "app/core/MediaLoading.h"
#include "engine/encoder/FFEncode.h"

#include <fstream>

using tarnello::test::AppTest;
using namespace tarnello::test;

TEST_F(AppTest, FrameAndBitRateTexts)
{
    EXPECT_EQ(FrameRateText(30000, 1001), "30 fps");
    EXPECT_EQ(FrameRateText(25, 2), "12 fps");
    EXPECT_EQ(FrameRateText(27, 2), "14 fps");
    EXPECT_EQ(FrameRateText(25, 1), "25 fps");
    EXPECT_EQ(FrameRateText(25, 0), "");
    EXPECT_EQ(BitRateText(128000), "128 Kb");
    EXPECT_EQ(BitRateText(0), "is not preseted");
    EXPECT_EQ(BitRateText(-1), "is not preseted");
}

// The sound described is the first track, the first entry of the item's
// track list (the one converted unless another is chosen).
TEST_F(AppTest, PropertiesShowTheFirstSoundTrack)
{
    TVAVorarez encoder(nullptr);
    ASSERT_TRUE(encoder.LoadAVLib(""));
    const std::string file = dir_.file("two-audio.mkv");
    ASSERT_TRUE(MakeClip(file, "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i sine=sample_rate=22050:duration=1 "
                               "-f lavfi -i sine=sample_rate=48000:duration=1 -map 0 -map 1 -map 2 -c:v mpeg4 -c:a mp2 "
                               "-ac:a:0 2 -ac:a:1 1"));
    TMediaInfoTexts t;
    ASSERT_TRUE(ReadMediaInfo(*encoder.Decoder(), file, t, {}));
    EXPECT_EQ(t.FileName, "two-audio.mkv");
    EXPECT_EQ(t.Length, "00:00:01");
    EXPECT_EQ(t.Resolution, "320x240");
    EXPECT_EQ(t.FrameRate, "25 fps");
    EXPECT_EQ(t.SampleRate, "22050 Hz");
    EXPECT_EQ(t.Channels, "2 channel");

    const std::string tone = dir_.file("tone.mp3");
    ASSERT_TRUE(MakeClip(tone, "-f lavfi -i sine=duration=1 -c:a libmp3lame"));
    ASSERT_TRUE(ReadMediaInfo(*encoder.Decoder(), tone, t, {}));
    EXPECT_EQ(t.Resolution, "");
    EXPECT_EQ(t.AudioBitRate.empty(), false);

    // A file gone from the disk is said plainly, naming it; one that is no
    // media is reported.
    std::vector<std::string> said;
    const auto say = [&](const std::string& AText) { said.push_back(AText); };
    EXPECT_FALSE(ReadMediaInfo(*encoder.Decoder(), dir_.file("gone.mp4"), t, say));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Source file missing or unreadable: \"" + dir_.file("gone.mp4") + "\"", 0), 0u) << said[0];
    EXPECT_TRUE(Marks().empty());
    const std::string notes = dir_.file("notes.mp4");
    std::ofstream(notes) << "no pictures here";
    EXPECT_FALSE(ReadMediaInfo(*encoder.Decoder(), notes, t, say));
    EXPECT_EQ(said.size(), 1u);
    EXPECT_EQ(Marks(), std::vector<std::string>{"CLM_ProbeLoadFile"});
    EXPECT_EQ(PendingReports()[0].Message.rfind("The information for this media is unavailable.", 0), 0u);
}

// The picture Properties describes is the one the queue shows: the moving
// picture, not a cover that comes after it; a song's cover alone is a picture with its size and codec, and no rates.
TEST_F(AppTest, PropertiesShowTheQueuesPictureAndACoverAsAPicture)
{
    TVAVorarez encoder(nullptr);
    ASSERT_TRUE(encoder.LoadAVLib(""));
    const std::string video = "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 ";
    const std::string cover = "-f lavfi -i color=c=red:size=96x64:rate=25:duration=0.04 ";
    const struct {
        const char* Name;
        std::string Make;
        bool Cover;
        const char *Resolution, *Codec, *FrameRate;
        bool Turned = false;  // re-muxed with a quarter turn that shows it upright
    } cases[] = {
        {"song.mp3", "", true, "96x64", "mjpeg", ""},
        {"cover-after.mp4", video + cover + "-map 0:v -map 1:v -c:v:0 mpeg4 -c:v:1 mjpeg -disposition:v:1 attached_pic",
         false, "320x240", "", "25 fps"},
        {"png-cover.mp4", "-f lavfi -i sine=duration=1 " + cover + "-map 0:a -map 1:v -c:a aac -c:v png "
         "-disposition:v attached_pic", true, "96x64", "png", ""},
        // stored on its side with the turn that shows it upright (a phone's portrait clip)
        {"portrait.mp4", video + "-c:v mpeg4", false, "240x320", "", "25 fps", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = dir_.file(c.Name);
        if (c.Turned) {
            const std::string stored = dir_.file(std::string("stored-") + c.Name);
            ASSERT_TRUE(MakeClip(stored, c.Make));
            ASSERT_TRUE(MakeClip(file, "-i '" + stored + "' -c copy -metadata:s:v:0 rotate=90"));
        } else {
            ASSERT_TRUE(c.Make.empty() ? MakeCoverSong(file, 1, "0x2040E0") : MakeClip(file, c.Make));
        }
        TMediaInfoTexts t;
        ASSERT_TRUE(ReadMediaInfo(*encoder.Decoder(), file, t, {}));
        EXPECT_EQ(t.Cover, c.Cover);
        EXPECT_EQ(t.Resolution, c.Resolution);
        EXPECT_EQ(t.Codec, c.Codec);
        EXPECT_EQ(t.FrameRate, c.FrameRate);
        EXPECT_EQ(t.VideoBitRate.empty(), c.Cover);
        // The same stream the queue takes for the item.
        bool chosenCover = false;
        ASSERT_TRUE(encoder.Decoder()->LoadFile(file));
        const int chosen = ChooseVideoStream(*encoder.Decoder(), &chosenCover);
        EXPECT_EQ(chosenCover, c.Cover);
        TVideoStreamInfo info;
        ASSERT_TRUE(encoder.Decoder()->GetVideoStreamInfo(chosen, info));
        EXPECT_EQ(std::to_string(info.Width) + "x" + std::to_string(info.Height), c.Resolution);
    }
}
