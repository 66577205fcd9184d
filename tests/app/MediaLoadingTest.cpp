// The loading job: probing, new items, thumbnails, cancelling, bad files,
// and the download plug-in's answer.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "app/core/MediaInfoText.h"
#include "app/core/MediaLoading.h"
#include "engine/encoder/FFEncode.h"
#include "platform/classes/StringList.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/GraphicsObjects.h"

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

using tarnello::test::AppTest;
using namespace tarnello::test;

namespace {

class MediaLoadingTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(encoder.LoadAVLib("")) << encoder.LastErrMsg();
    }
    std::string Clip(const std::string& name, const std::string& args)
    {
        const std::string file = dir_.file(name);
        EXPECT_TRUE(MakeClip(file, args)) << name;
        return file;
    }
    std::string Video(const std::string& name, const std::string& size = "160x120")
    {
        return Clip(name, "-f lavfi -i testsrc=size=" + size + ":rate=25:duration=1 -c:v mpeg4");
    }
    bool Logged(const std::string& text) const
    {
        for (int i = 0; i < App().EventsLog->Count(); ++i)
            if ((*App().EventsLog)[i].find(text) != std::string::npos)
                return true;
        return false;
    }
    void Load() { LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false); }

    TVAVorarez encoder{nullptr};
    TTestLoadingDialog dialog;
};

// Colour of a thumbnail pixel.
COLORREF Pixel(TBitmap& bmp, int x, int y) { return GetPixel(bmp.Canvas()->Handle(), x, y); }

std::unique_ptr<TBitmap> White(int w, int h)
{
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(w, h);
    bmp->Canvas()->Brush()->SetColor(clWhite);
    bmp->Canvas()->FillRect(TRect(0, 0, w, h));
    return bmp;
}

std::unique_ptr<TBitmap> BlackThumb()
{
    auto bmp = std::make_unique<TBitmap>();
    bmp->SetPixelFormat(pf24bit);
    bmp->SetSize(ThumbnailWidth, ThumbnailHeight);
    bmp->Canvas()->Brush()->SetColor(clBlack);
    bmp->Canvas()->FillRect(TRect(0, 0, ThumbnailWidth, ThumbnailHeight));
    return bmp;
}

}  // namespace

TEST_F(MediaLoadingTest, BadSourcesAreReportedAndSkipped)
{
    const std::string fifo = dir_.file("pipe.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteTextFile(dir_.file("empty.mp4"), "");
    WriteTextFile(dir_.file("garbage.mp4"), std::string(4096, 'x'));
    std::filesystem::create_directories(dir_.file("folder.mp4"));
    App().OpenDialogFiles = {Video("first.avi"), dir_.file("garbage.mp4"), Video("third.avi"), dir_.file("missing.mp4"),
                             dir_.file("empty.mp4"), fifo, dir_.file("folder.mp4")};
    Load();
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    EXPECT_EQ(App().MediaFiles[0].SourceTitleExt, "first.avi");
    EXPECT_EQ(App().MediaFiles[1].SourceTitleExt, "third.avi");
    EXPECT_TRUE(Logged("File added: " + dir_.file("first.avi")));
    EXPECT_TRUE(Logged("File added: " + dir_.file("third.avi")));
    EXPECT_FALSE(Logged("File added: " + dir_.file("garbage.mp4")));
    EXPECT_TRUE(Logged("File load error: "));
    ASSERT_EQ(dialog.Messages.size(), 5u);
    EXPECT_EQ(dialog.Messages[0], "File garbage.mp4 is not a valid media file or its format is not supported.");
    EXPECT_EQ(dialog.Gauges.front(), 14);
    EXPECT_EQ(dialog.Labels.front(), "Loading " + dir_.file("first.avi"));
}

TEST_F(MediaLoadingTest, NewItemGetsItsDefaults)
{
    App().CurrentProfileIndex = 2;
    App().CurrentFormatIndex = 3;
    const std::string file =
        Clip("two-audio.mkv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i sine=duration=1 "
                              "-f lavfi -i sine=frequency=880:duration=1 -map 0 -map 1 -map 2 -c:v mpeg4 -c:a mp2");
    App().OpenDialogFiles = {file};
    Load();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const TMediaFile& m = App().MediaFiles[0];
    EXPECT_EQ(m.AudioTracks, (std::vector<std::string>{"Audio Track #1", "Audio Track #2", "Disable audio"}));
    EXPECT_EQ(m.Subtitles, std::vector<std::string>{"Not available"});
    EXPECT_EQ(m.DestinationTitle, "two-audio");
    EXPECT_EQ(m.Status, "Ready");
    EXPECT_FLOAT_EQ(m.StatusS, -1.0f);
    EXPECT_NEAR(static_cast<double>(m.TrimmedLength), 1e6, 1e5);
    EXPECT_EQ(m.TimeEnd, m.TrimmedLength);
    EXPECT_EQ(m.SourceWidth, 320);
    EXPECT_EQ(m.SourceHeight, 240);
    EXPECT_EQ(m.VideoStreamIndex, 0);
    EXPECT_FALSE(m.isSourceAudioFormat);
    EXPECT_EQ(m.Volume, 100);
    EXPECT_TRUE(m.Checked);
    EXPECT_EQ(m.ProfileInd, 2);
    EXPECT_EQ(m.FormatInd, 3);
    ASSERT_NE(m.OverlayTextFont, nullptr);
    ASSERT_EQ(m.VideoThumbnailIndex, 0);
    // The middle of the test picture is not all black.
    TBitmap& thumb = *App().Thumbnails[0];
    bool coloured = false;
    for (int x = 0; x < ThumbnailWidth; ++x)
        coloured = coloured || Pixel(thumb, x, 18) != 0;
    EXPECT_TRUE(coloured);
}

// Of several pictures the main one is the one the ffmpeg tool takes: the
// stream marked default, else the largest, a moving picture before a cover.
// The item, its thumbnail and Properties all show that one.
TEST_F(MediaLoadingTest, TheMainPictureOfSeveralIsTheDefaultElseTheLargest)
{
    const std::string red = "-f lavfi -i color=c=red:size=320x180:rate=10:duration=1";
    const std::string blue = "-f lavfi -i color=c=blue:size=160x90:rate=10:duration=1";
    const std::string cover = Clip("cover.png", "-f lavfi -i color=c=red:size=320x180 -frames:v 1");
    struct TCase {
        const char* Name;
        std::string Make;
        int Stream;
    } cases[] = {
        {"large-default-first.mp4", red + " " + blue + " -map 0 -map 1 -c:v mpeg4", 0},
        {"small-default.mp4", red + " " + blue + " -map 0 -map 1 -c:v mpeg4 -disposition:v:0 0 -disposition:v:1 default", 1},
        {"none-default.mkv", blue + " " + red + " -map 0 -map 1 -c:v mpeg4 -disposition:v:0 0 -disposition:v:1 0", 1},
        {"large-cover.mp4", blue + " -i '" + cover + "' -map 0 -map 1 -c:v:0 mpeg4 -c:v:1 png -disposition:v:1 attached_pic", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        App().MediaFiles.clear();
        App().Thumbnails.clear();
        App().OpenDialogFiles = {Clip(c.Name, c.Make)};
        Load();
        ASSERT_EQ(App().MediaFiles.size(), 1u);
        const TMediaFile& m = App().MediaFiles[0];
        EXPECT_EQ(m.VideoStreamIndex, c.Stream);
        EXPECT_EQ(m.VideoStreamCount, 2);
        const bool large = m.SourceWidth == 320;
        EXPECT_EQ(std::to_string(m.SourceWidth) + "x" + std::to_string(m.SourceHeight), large ? "320x180" : "160x90");
        // The red picture is the large one, the blue one the small.
        ASSERT_GE(m.VideoThumbnailIndex, 0);
        const COLORREF middle = Pixel(*App().Thumbnails[static_cast<std::size_t>(m.VideoThumbnailIndex)], 25, 18);
        EXPECT_EQ(GetRValue(middle) > GetBValue(middle), large) << std::hex << middle;
        TMediaInfoTexts info;
        ASSERT_TRUE(ReadMediaInfo(*encoder.Decoder(), m.Source, info, {}));
        EXPECT_EQ(info.Resolution, std::to_string(m.SourceWidth) + "x" + std::to_string(m.SourceHeight));
        EXPECT_FALSE(info.Cover);
    }
}

// The ffmpeg tool weighs the default mark as 5,000,000 pixels: a picture
// larger by more than that is the main one although another is marked.
// The red picture is the large one, the blue one the small; loading, the
// thumbnail and Properties take the same one.
TEST_F(MediaLoadingTest, TheDefaultMarkWeighsAsFiveMillionPixels)
{
    const auto colour = [](const char* AColour, const char* ASize) {
        return std::string("-f lavfi -i color=c=") + AColour + ":size=" + ASize + ":rate=5:duration=0.4 ";
    };
    const std::string marks = "-map 0 -map 1 -c:v mpeg4 -disposition:v:0 0 -disposition:v:1 default";
    struct TCase {
        const char* Name;
        std::string Make;
        int Stream;
        const char* Size;
    } cases[] = {
        // 8,294,400 pixels against 57,600 + 5,000,000
        {"4k-beside-marked.mkv", colour("red", "3840x2160") + colour("blue", "320x180") + marks, 0, "3840x2160"},
        {"marked-before-4k.mp4",
         colour("blue", "320x180") + colour("red", "3840x2160") +
             "-map 0 -map 1 -c:v mpeg4 -disposition:v:0 default -disposition:v:1 0",
         1, "3840x2160"},
        // 4,915,200 pixels against 57,600 + 5,000,000
        {"5mp-beside-marked.mkv", colour("red", "2560x1920") + colour("blue", "320x180") + marks, 1, "320x180"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        App().MediaFiles.clear();
        App().Thumbnails.clear();
        App().OpenDialogFiles = {Clip(c.Name, c.Make)};
        Load();
        ASSERT_EQ(App().MediaFiles.size(), 1u);
        const TMediaFile& m = App().MediaFiles[0];
        EXPECT_EQ(m.VideoStreamIndex, c.Stream);
        EXPECT_EQ(std::to_string(m.SourceWidth) + "x" + std::to_string(m.SourceHeight), c.Size);
        ASSERT_GE(m.VideoThumbnailIndex, 0);
        const COLORREF middle = Pixel(*App().Thumbnails[static_cast<std::size_t>(m.VideoThumbnailIndex)], 25, 18);
        EXPECT_EQ(GetRValue(middle) > GetBValue(middle), m.SourceWidth > 320) << std::hex << middle;
        TMediaInfoTexts info;
        ASSERT_TRUE(ReadMediaInfo(*encoder.Decoder(), m.Source, info, {}));
        EXPECT_EQ(info.Resolution, c.Size);
    }
}

TEST_F(MediaLoadingTest, AudioOnlyFileHasNoThumbnail)
{
    App().OpenDialogFiles = {Clip("tone.mp3", "-f lavfi -i sine=duration=1 -c:a libmp3lame")};
    Load();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(App().MediaFiles[0].VideoThumbnailIndex, -1);
    EXPECT_TRUE(App().MediaFiles[0].isSourceAudioFormat);
    EXPECT_TRUE(App().Thumbnails.empty());
}

TEST_F(MediaLoadingTest, ASongsCoverIsItsThumbnail)
{
    // A 96x64 cover: fitted to 50 x 33 around the thumbnail's middle.
    const std::string song = dir_.file("song.mp3");
    ASSERT_TRUE(MakeCoverSong(song, 3, "0x2040E0"));
    App().OpenDialogFiles = {song};
    Load();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const TMediaFile& m = App().MediaFiles[0];
    EXPECT_EQ(m.VideoStreamIndex, 1);
    EXPECT_FALSE(m.isSourceAudioFormat);
    EXPECT_EQ(m.SourceWidth, 96);
    EXPECT_EQ(m.SourceHeight, 64);
    ASSERT_GE(m.VideoThumbnailIndex, 0);
    TBitmap& thumb = *App().Thumbnails[static_cast<std::size_t>(m.VideoThumbnailIndex)];
    for (const TPoint p : {TPoint(25, 18), TPoint(5, 8), TPoint(45, 30)}) {
        const COLORREF c = Pixel(thumb, p.x, p.y);
        EXPECT_NEAR(GetRValue(c), 0x20, 24) << p.x << "," << p.y;
        EXPECT_NEAR(GetGValue(c), 0x40, 24) << p.x << "," << p.y;
        EXPECT_NEAR(GetBValue(c), 0xE0, 24) << p.x << "," << p.y;
    }
}

TEST_F(MediaLoadingTest, AStillImageIsItsOwnThumbnail)
{
    // A picture has no key frame after its one picture: that one is the
    // thumbnail. A 96x64 picture, fitted as a cover is.
    for (const char* name : {"still.png", "still.jpg"}) {
        SCOPED_TRACE(name);
        App().MediaFiles.clear();
        App().Thumbnails.clear();
        const std::string still = dir_.file(name);
        ASSERT_TRUE(MakeClip(still, "-f lavfi -i color=c=0x2040E0:size=96x64:rate=1:duration=1 -frames:v 1"));
        App().OpenDialogFiles = {still};
        Load();
        ASSERT_EQ(App().MediaFiles.size(), 1u);
        const TMediaFile& m = App().MediaFiles[0];
        ASSERT_GE(m.VideoThumbnailIndex, 0);
        TBitmap& thumb = *App().Thumbnails[static_cast<std::size_t>(m.VideoThumbnailIndex)];
        for (const TPoint p : {TPoint(25, 18), TPoint(5, 8), TPoint(45, 30)}) {
            const COLORREF c = Pixel(thumb, p.x, p.y);
            EXPECT_NEAR(GetRValue(c), 0x20, 24) << p.x << "," << p.y;
            EXPECT_NEAR(GetGValue(c), 0x40, 24) << p.x << "," << p.y;
            EXPECT_NEAR(GetBValue(c), 0xE0, 24) << p.x << "," << p.y;
        }
    }
}

TEST_F(MediaLoadingTest, ThumbnailIsFittedAndCentred)
{
    struct Case {
        int w, h;
        int left, right, top, bottom;  // the picture's first and last columns and rows
    } cases[] = {
        {640, 480, 1, 49, 0, 36},   // 49 x 37 at x 1
        {1280, 720, 0, 49, 4, 31},  // 50 x 28 at y 4
    };
    for (const Case& c : cases) {
        auto work = White(c.w, c.h);
        auto thumb = BlackThumb();
        DrawThumbnail(*work, *thumb);
        for (int x = 0; x < ThumbnailWidth; ++x) {
            const bool inside = x >= c.left && x <= c.right;
            EXPECT_EQ(Pixel(*thumb, x, 18) != 0, inside) << c.w << " x " << x;
        }
        for (int y = 0; y < ThumbnailHeight; ++y) {
            const bool inside = y >= c.top && y <= c.bottom;
            EXPECT_EQ(Pixel(*thumb, 25, y) != 0, inside) << c.w << " y " << y;
        }
    }
}

// A loaded picture of pixels wider or narrower than high: the item keeps
// the pixels' shape and the thumbnail shows the picture at its shown shape.
TEST_F(MediaLoadingTest, TheThumbnailShowsThePicturesShownShape)
{
    struct Case {
        const char* sar;
        int num, den;
        int left, right, top, bottom;  // the picture's first and last columns and rows
    } cases[] = {
        {"64/45", 64, 45, 0, 49, 4, 31},  // 16:9: 50 x 28
        {"16/15", 16, 15, 1, 49, 0, 36},  // 4:3: 49 x 37
        {"1/1", 1, 1, 2, 47, 0, 36},      // 5:4: 46 x 37
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sar);
        App().MediaFiles.clear();
        App().Thumbnails.clear();
        App().OpenDialogFiles = {Clip(std::string("sar") + std::to_string(c.num) + ".mkv",
                                      "-f lavfi -i color=c=white:size=720x576:rate=5:duration=1 -vf setsar=" +
                                          std::string(c.sar) + " -c:v mpeg4")};
        Load();
        ASSERT_EQ(App().MediaFiles.size(), 1u);
        const TMediaFile& m = App().MediaFiles[0];
        EXPECT_EQ(m.SourceWidth, 720);
        EXPECT_EQ(m.SourceHeight, 576);
        EXPECT_EQ(m.SampleAspectNum * c.den, m.SampleAspectDen * c.num);
        ASSERT_EQ(m.VideoThumbnailIndex, 0);
        TBitmap& thumb = *App().Thumbnails[0];
        for (int x = 0; x < ThumbnailWidth; ++x)
            EXPECT_EQ(Pixel(thumb, x, 18) != 0, x >= c.left && x <= c.right) << "x " << x;
        for (int y = 0; y < ThumbnailHeight; ++y)
            EXPECT_EQ(Pixel(thumb, 25, y) != 0, y >= c.top && y <= c.bottom) << "y " << y;
    }
}

// A phone's ProRes clip (4:2:2, 10 bits) stored on its side with a quarter
// turn: the item has the upright size and its thumbnail shows the picture
// upright. Stored, the left half is black and the right half white; upright,
// the top half is white and the bottom half black.
TEST_F(MediaLoadingTest, APhoneClipStoredOnItsSideHasAnUprightThumbnail)
{
    const std::string stored =
        Clip("side.mov", "-f lavfi -i color=c=white:size=64x36:rate=10:duration=0.3 "
                         "-vf drawbox=x=0:y=0:w=32:h=36:color=black:t=fill "
                         "-pix_fmt yuv422p10le -c:v prores_ks -profile:v 2");
    App().OpenDialogFiles = {Clip("phone.mov", "-i '" + stored + "' -c copy -metadata:s:v:0 rotate=90")};
    Load();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const TMediaFile& m = App().MediaFiles[0];
    EXPECT_EQ(m.SourceWidth, 36);
    EXPECT_EQ(m.SourceHeight, 64);
    ASSERT_EQ(m.VideoThumbnailIndex, 0);
    // 21 x 37 at x 15
    TBitmap& thumb = *App().Thumbnails[0];
    const auto light = [&](int x, int y) {
        const COLORREF c = Pixel(thumb, x, y);
        return int(c & 0xff) + int((c >> 8) & 0xff) + int((c >> 16) & 0xff);
    };
    for (int x : {17, 25, 33}) {
        EXPECT_GT(light(x, 8), 600) << "x " << x;
        EXPECT_LT(light(x, 28), 150) << "x " << x;
    }
}

TEST_F(MediaLoadingTest, CancelDuringTheThirdOfFiveKeepsTheThird)
{
    const std::string clip = Video("clip.avi");
    App().OpenDialogFiles = {clip, clip, clip, clip, clip};
    dialog.CancelAfter = 3;  // pressed while the third is probed: seen at the fourth check
    Load();
    EXPECT_EQ(App().MediaFiles.size(), 3u);
}

TEST_F(MediaLoadingTest, RecordedFileComesFirstAndIsTakenOnce)
{
    App().RecordedFile = Video("rec.avi");
    App().OpenDialogFiles = {Video("other.avi")};
    Load();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(App().MediaFiles[0].SourceTitleExt, "rec.avi");
    EXPECT_TRUE(App().RecordedFile.empty());
}

TEST_F(MediaLoadingTest, DownloadAnswerNamesAreChecked)
{
    const std::string temp = dir_.file("temp");
    std::filesystem::create_directories(temp + "/sub");
    WriteTextFile(temp + "/a.mp4", "x");
    WriteTextFile(temp + "/sub/b.mp4", "x");
    WriteTextFile(dir_.file("outside.mp4"), "x");
    std::filesystem::create_symlink(dir_.file("outside.mp4"), temp + "/link.mp4");
    std::vector<std::string> skipped;
    const auto names = DownloadedNames(
        "a.mp4|/etc/passwd|../outside.mp4|sub/../a.mp4|missing.mp4|link.mp4|sub||sub/b.mp4|tail-without-bar", temp,
        skipped);
    EXPECT_EQ(names, (std::vector<std::string>{temp + "/a.mp4", temp + "/sub/b.mp4"}));
    EXPECT_EQ(skipped, (std::vector<std::string>{"/etc/passwd", "../outside.mp4", "sub/../a.mp4", "missing.mp4",
                                                 "link.mp4", "sub"}));
    EXPECT_TRUE(DownloadedNames("no-bar.mp4", temp, skipped).empty());
}

TEST_F(MediaLoadingTest, DownloadPlugInRunsFromTheProgramFolderOnly)
{
    const std::string program = dir_.file("program") + "/";
    std::string error;
    EXPECT_EQ(RunDownloadPlugIn(program, error), TDownloadOutcome::NotInstalled);
    EXPECT_EQ(DownloadNotInstalledText(), "The download plug-in is not installed.");
    std::filesystem::create_directories(program + "LibAV");
    std::filesystem::copy_file(TARNELLO_TEST_DOWNLOADER, program + "LibAV/downloader.so");
    App().TempFilesFolder = dir_.file("temp");
    App().ShownLanguageIndex = 1;
    std::filesystem::create_directories(App().TempFilesFolder);
    WriteTextFile(App().TempFilesFolder + "/got.mp4", "x");
    unsetenv("TARNELLO_TEST_DOWNLOAD_ANSWER");
    EXPECT_EQ(RunDownloadPlugIn(program, error), TDownloadOutcome::NoResult);
    setenv("TARNELLO_TEST_DOWNLOAD_ANSWER", "got.mp4|../../x|", 1);
    EXPECT_EQ(RunDownloadPlugIn(program, error), TDownloadOutcome::Files);
    unsetenv("TARNELLO_TEST_DOWNLOAD_ANSWER");
    EXPECT_EQ(std::string(std::getenv("TARNELLO_TEST_DOWNLOAD_SEEN")), "skin-new|" + App().TempFilesFolder + "|1");
    ASSERT_EQ(App().DownloadedFiles->Count(), 1);
    EXPECT_EQ((*App().DownloadedFiles)[0], App().TempFilesFolder + "/got.mp4");
    EXPECT_TRUE(Logged("../../x"));
    EXPECT_EQ(PendingSources(), std::vector<std::string>{App().TempFilesFolder + "/got.mp4"});
}

// Camcorder, TV and cut-short files: the thumbnail is the picture near the
// middle. The source is red for its first second, green for the two in the
// middle and blue for its last (the ffmpeg tool shows green at the middle),
// with key frames only where each case sets them: none after the middle
// (a TS seeks forward to its end there), or one whose next is missing.
TEST_F(MediaLoadingTest, TheThumbnailIsThePictureNearTheMiddle)
{
    const std::string colours =
        "-f lavfi -i color=c=red:size=160x90:rate=25:duration=1 -f lavfi -i color=c=lime:size=160x90:rate=25:duration=2 "
        "-f lavfi -i color=c=blue:size=160x90:rate=25:duration=1 -f lavfi -i sine=sample_rate=48000:duration=4 "
        "-f lavfi -i color=c=white:size=80x44:rate=25:duration=4 "
        "-filter_complex [0:v][1:v][2:v]concat=n=3:v=1:a=0[v] -map [v] ";
    const auto keys = [](const std::string& AVideo, const std::string& ATimes) {
        // (no key frames at the changes of colour: x264 makes none at 0,
        // the MPEG-2 encoder at a threshold no change reaches)
        const std::string never = AVideo == "libx264" ? "0" : "1000000000";
        return "-c:v " + AVideo + " -pix_fmt yuv420p -g 1000 -sc_threshold " + never + " -force_key_frames " + ATimes +
               " ";
    };
    // A 1.4 s shift as camcorders and broadcasts have (the muxer's own delay comes on top).
    const std::string late = " -output_ts_offset 1.4";
    struct TCase {
        const char* Name;
        std::string Make;
    } cases[] = {
        {"camcorder.m2ts", colours + "-map 3:a " + keys("libx264", "0,2.5") + "-c:a pcm_bluray -mpegts_m2ts_mode 1" + late},
        {"camcorder.mts", colours + "-map 3:a " + keys("libx264", "0,1.5") + "-c:a ac3" + late},
        {"broadcast.ts", colours + "-map 3:a " + keys("mpeg2video", "0,1.5") + "-c:a mp2" + late},
        // Two programs, the second with a smaller picture.
        {"two-programs.ts", colours + "-map 3:a -map 4:v " + keys("libx264", "0,1.5") +
                                "-c:a mp2 -program title=One:st=0:st=1 -program title=Two:st=2" + late},
        // The first 1.6 seconds: the length it tells is the whole.
        {"cut-short.mp4", colours + "-c:v libx264 -pix_fmt yuv420p -g 12 -movflags +faststart"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        App().MediaFiles.clear();
        App().Thumbnails.clear();
        std::string file = Clip(c.Name, c.Make);
        if (std::string(c.Name) == "cut-short.mp4") {
            std::istringstream packets(ProbeText(file, "-select_streams v:0 -show_entries packet=pts_time,pos"));
            std::string line;
            double pts = 0;
            std::size_t cut = 0;
            while (cut == 0 && std::getline(packets, line)) {
                if (line.rfind("pts_time=", 0) == 0)
                    pts = std::stod(line.substr(9));
                else if (line.rfind("pos=", 0) == 0 && pts >= 1.6)
                    cut = std::stoul(line.substr(4));
            }
            ASSERT_GT(cut, 0u);
            const std::string data = ReadTextFile(file);
            file = dir_.file("short.mp4");
            WriteTextFile(file, data.substr(0, cut));
        }
        App().OpenDialogFiles = {file};
        Load();
        ASSERT_EQ(App().MediaFiles.size(), 1u);
        const TMediaFile& m = App().MediaFiles[0];
        EXPECT_EQ(m.SourceWidth, 160);
        EXPECT_GT(m.TrimmedLength, 3900000);
        ASSERT_GE(m.VideoThumbnailIndex, 0);
        TBitmap& thumb = *App().Thumbnails[static_cast<std::size_t>(m.VideoThumbnailIndex)];
        for (const TPoint p : {TPoint(25, 18), TPoint(5, 8), TPoint(45, 28)}) {
            const COLORREF px = Pixel(thumb, p.x, p.y);
            EXPECT_TRUE(GetRValue(px) < 40 && GetGValue(px) > 200 && GetBValue(px) < 40)
                << p.x << "," << p.y << std::hex << ": 0x" << px;
        }
    }
}

// TV and camcorder recordings with one key picture, or one every 2 seconds,
// of 20 seconds and of 3 minutes: red for the first third, green for the
// middle one and blue for the last. The thumbnail is the key picture near
// the middle (green) where there is one, else the first (red); never black.
TEST_F(MediaLoadingTest, ARecordingsThumbnailIsItsKeyPictureNearTheMiddleElseItsFirst)
{
    struct TContainer {
        const char* Extension;
        std::string Options;
    } containers[] = {
        {"ts", "-c:a mp2"},
        // A camcorder's start: 1.47 s (the muxer's own delay comes on top).
        {"m2ts", "-c:a pcm_bluray -mpegts_m2ts_mode 1 -output_ts_offset 1.47"},
        {"mts", "-c:a ac3 -output_ts_offset 1.47"},
    };
    struct TShape {
        const char* Name;
        int Seconds;
        int KeyEvery;  // pictures; 0: the first picture only
    } shapes[] = {{"one-key-20s", 20, 0}, {"gop2s-20s", 20, 50}, {"one-key-3min", 180, 0}, {"gop2s-3min", 180, 50}};
    for (const TShape& s : shapes) {
        const std::string third = std::to_string(s.Seconds / 3.0);
        const std::string middle = std::to_string(s.Seconds - 2 * (s.Seconds / 3.0));
        const std::string colours =
            "-f lavfi -i color=c=red:size=160x90:rate=25:duration=" + third +
            " -f lavfi -i color=c=lime:size=160x90:rate=25:duration=" + middle +
            " -f lavfi -i color=c=blue:size=160x90:rate=25:duration=" + third +
            " -f lavfi -i sine=sample_rate=48000:duration=" + std::to_string(s.Seconds) +
            " -filter_complex [0:v][1:v][2:v]concat=n=3:v=1:a=0[v] -map [v] -map 3:a -c:v libx264 -pix_fmt yuv420p"
            " -sc_threshold 0 -g " + std::to_string(s.KeyEvery > 0 ? s.KeyEvery : 100000) + " ";
        for (const TContainer& c : containers) {
            const std::string name = std::string(s.Name) + "." + c.Extension;
            SCOPED_TRACE(name);
            App().MediaFiles.clear();
            App().Thumbnails.clear();
            App().OpenDialogFiles = {Clip(name, colours + c.Options)};
            Load();
            ASSERT_EQ(App().MediaFiles.size(), 1u);
            const TMediaFile& m = App().MediaFiles[0];
            EXPECT_GT(m.TrimmedLength, (s.Seconds - 1) * 1000000LL);
            ASSERT_GE(m.VideoThumbnailIndex, 0);
            TBitmap& thumb = *App().Thumbnails[static_cast<std::size_t>(m.VideoThumbnailIndex)];
            for (const TPoint p : {TPoint(25, 18), TPoint(5, 8), TPoint(45, 28)}) {
                const COLORREF px = Pixel(thumb, p.x, p.y);
                if (s.KeyEvery > 0)
                    EXPECT_TRUE(GetRValue(px) < 40 && GetGValue(px) > 200 && GetBValue(px) < 40)
                        << p.x << "," << p.y << std::hex << ": 0x" << px;
                else
                    EXPECT_TRUE(GetRValue(px) > 200 && GetGValue(px) < 40 && GetBValue(px) < 40)
                        << p.x << "," << p.y << std::hex << ": 0x" << px;
            }
        }
    }
}
