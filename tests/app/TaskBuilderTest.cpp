// The option texts of a run: rows, filter list, geometry, trims and the
// checks that refuse a run before anything starts.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "app/core/TaskBuilder.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <clocale>
#include <filesystem>
#include <future>
#include <memory>
#include <regex>
#include <set>
#include <thread>

using tarnello::test::AppTest;
using namespace tarnello::test;

namespace {

TBuildResult Build(bool join = false, bool second = false, const std::string& runFolder = "/tmp/run")
{
    TBuildRequest r;
    r.JoinAllVideos = join;
    r.SecondJoinPass = second;
    r.RunFolder = runFolder;
    App().OutputFolder = "/out";
    return BuildConversionTasks(r);
}

std::string Out(int t = 0) { return App().TaskOutputOptions.at(static_cast<std::size_t>(t)).Options; }
std::string In(int t = 0) { return App().TaskInputOptions.at(static_cast<std::size_t>(t)).Options; }

}  // namespace

TEST_F(AppTest, VideoItemGetsTheRowsInOrder)
{
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "29970"));
    TMediaFile& m = AddItem("/media/clip.avi", 720, 576);
    m.TimeEnd = 95480000;
    const TBuildResult r = Build();
    ASSERT_TRUE(r.Ok()) << r.Error;
    EXPECT_EQ(Out(), " -c:a aac -ac 2 -ar 44100 -b:a 128000 -c:v libx264 -r 30 -b:v 800000"
                     " -vf \"pad=768:576:24:0:black,scale=640:480,setsar=1\" -t 95.48");
    EXPECT_EQ(In(), " -ss 0");
    EXPECT_EQ(App().TaskOutputOptions[0].FileName, std::string("/out/clip.mp4"));
    EXPECT_EQ(App().TaskInputOptions[0].FileName, std::string("/media/clip.avi"));
    EXPECT_EQ(m.Status, "Awaiting...");
    EXPECT_EQ(r.ItemOfTask, std::vector<int>{0});
}

TEST_F(AppTest, RowTextsFollowTheItemAndPreset)
{
    struct Case {
        const char* what;
        void (*set)(TMediaFile&, TFormat&);
        const char* has;
        const char* lacks;
    } cases[] = {
        {"volume 150", [](TMediaFile& m, TFormat&) { m.Volume = 150; }, " -vol 384", nullptr},
        {"volume 100", [](TMediaFile&, TFormat&) {}, nullptr, "-vol"},
        {"23976", [](TMediaFile&, TFormat& f) { f.FrameRate = "23976"; }, " -r 24 ", nullptr},
        {"25000", [](TMediaFile&, TFormat& f) { f.FrameRate = "25000"; }, " -r 25 ", nullptr},
        {"12500 halves to even", [](TMediaFile&, TFormat& f) { f.FrameRate = "12500"; }, " -r 12 ", nullptr},
        {"no audio", [](TMediaFile& m, TFormat&) { m.AudioTrackIndex = 1; }, " -an", "-map"},
        {"second track", [](TMediaFile& m, TFormat&) {
             m.AudioTracks = {"Audio Track #1", "Audio Track #2", "Disable audio"};
             m.AudioTrackIndex = 1;
         }, " -map 0:0 -map 0:2 ", nullptr},
        // The first of several tracks is named too: left alone the engine
        // would take the track of the most channels.
        {"first of two tracks", [](TMediaFile& m, TFormat&) {
             m.AudioTracks = {"Audio Track #1", "Audio Track #2", "Disable audio"};
         }, " -map 0:0 -map 0:1 ", nullptr},
        {"one track: no map", [](TMediaFile&, TFormat&) {}, nullptr, "-map"},
        {"no sound of two tracks", [](TMediaFile& m, TFormat&) {
             m.AudioTracks = {"Audio Track #1", "Audio Track #2", "Disable audio"};
             m.AudioTrackIndex = 2;
         }, " -an", "-map"},
        // Several pictures: the queue's is named, with the chosen sound.
        {"two pictures, one track", [](TMediaFile& m, TFormat&) {
             m.VideoStreamIndex = 1;
             m.VideoStreamCount = 2;
             m.AudioTracks = {"Audio Track #2", "Disable audio"};
         }, " -map 0:1 -map 0:2 ", nullptr},
        {"two pictures, no sound", [](TMediaFile& m, TFormat&) {
             m.VideoStreamIndex = 1;
             m.VideoStreamCount = 2;
             m.AudioTracks = {"Audio Track #2", "Disable audio"};
             m.AudioTrackIndex = 1;
         }, " -map 0:1 -an ", "-map 0:2"},
        {"video stream mapped by its index", [](TMediaFile& m, TFormat&) {
             m.VideoStreamIndex = 2;
             m.AudioTracks = {"Audio Track #0", "Audio Track #1", "Disable audio"};
             m.AudioTrackIndex = 1;
         }, " -map 0:2 -map 0:1 ", nullptr},
        {"extra text first", [](TMediaFile&, TFormat& f) { f.ExtraParam = "-profile:v baseline"; },
         " -profile:v baseline -c:a ", nullptr},
        {"divx", [](TMediaFile&, TFormat& f) { f.Title = "Xvid or DivX AVI"; },
         " -c:v mpeg4 -tag:v DIVX -vstrict unofficial", nullptr},
        {"full screen", [](TMediaFile& m, TFormat&) { m.AspectRatio = 1; }, " -aspect 640:480 ", nullptr},
        {"4:3 in a 16:9 frame", [](TMediaFile& m, TFormat& f) { m.AspectRatio = 2; f.Width = "1280"; f.Height = "720"; },
         " -aspect 1280:720 ", "-aspect 4:3"},
        {"lossless: no bit rate", [](TMediaFile&, TFormat& f) { f.AudioBitRate = ""; }, " -ar 44100 -c:v", "-b:a"},
        {"keep original", [](TMediaFile&, TFormat&) {}, nullptr, "-aspect"},
        {"adjustments", [](TMediaFile& m, TFormat&) { m.Brightness = 10; m.Saturation = -5; m.Deinterlace = true; m.FlipVertical = true; },
         "\"yadif,nativeeq=10:0,nativehue=0:-5,vflip,pad=768:576:24:0:black,scale=640:480,setsar=1\"", nullptr},
        // The rows marked at the top lie at the bottom of the flipped picture.
        {"flip, then the marked rows cut", [](TMediaFile& m, TFormat&) { m.FlipVertical = true; m.CropTop = 16; },
         "\"vflip,crop=720:560:0:0,pad=", nullptr},
        {"flip, then the marked rows cut (bottom margin)",
         [](TMediaFile& m, TFormat&) { m.FlipVertical = true; m.CropTop = 6; m.CropBottom = 26; m.CropLeft = 4; },
         "\"vflip,crop=716:544:4:26,pad=", nullptr},
        {"crop", [](TMediaFile& m, TFormat&) { m.CropLeft = 8; m.CropRight = 8; },
         "\"crop=704:576:8:0,pad=", nullptr},
        {"no video", [](TMediaFile& m, TFormat&) { m.VideoStreamIndex = -1; m.isSourceAudioFormat = true; m.SourceWidth = 0; m.SourceHeight = 0; },
         " -c:v libx264 -r 30 -b:v 800000 -t", "-vf"},
    };
    for (const Case& c : cases) {
        ResetApplicationData();
        TFormat f = VideoPreset("MP4", ".mp4", "640", "480", "29970");
        TMediaFile& m = AddItem("/media/a.avi", 720, 576);
        m.TimeEnd = 1000000;
        c.set(m, f);
        AddPreset(f);
        const TBuildResult r = Build();
        ASSERT_TRUE(r.Ok()) << c.what << ": " << r.Error;
        if (c.has) {
            EXPECT_NE(Out().find(c.has), std::string::npos) << c.what << ": " << Out();
        }
        if (c.lacks) {
            EXPECT_EQ(Out().find(c.lacks), std::string::npos) << c.what << ": " << Out();
        }
        EXPECT_EQ(Out()[0], ' ') << c.what;
    }
}

TEST_F(AppTest, PaddingKeepsTheChosenShape)
{
    struct Case {
        int sw, sh, aspect;
        const char *w, *h;
        const char* pad;
        int sarNum = 0, sarDen = 0;  // the source's pixel shape
        bool squareFrame = true;     // else the frame keeps the source's
    } cases[] = {
        {720, 576, 0, "640", "480", "pad=768:576:24:0:black"},
        // 16:9 chosen for a 4:3 picture in a 4:3 frame: bands measured on
        // the picture's own height give 1.78:1, not 1.67:1.
        {640, 480, 3, "640", "480", "pad=640:640:0:80:black"},
        {1280, 720, 0, "640", "480", "pad=1280:960:0:120:black"},
        {640, 480, 0, "640", "480", ""},
        {640, 480, 2, "1280", "720", "pad=854:480:107:0:black"},
        // Pixels wider than high: the shape shown (16:9, 4:3) is kept.
        {720, 576, 0, "854", "480", "", 64, 45},
        {720, 576, 0, "854", "480", "pad=960:576:120:0:black", 16, 15},
        {720, 576, 0, "640", "480", "pad=720:768:0:96:black", 64, 45},
        {720, 576, 0, "640", "352", "pad=982:576:131:0:black", 16, 15},
        {720, 576, 3, "640", "480", "pad=720:768:0:96:black", 16, 15},
        // A frame of the source's size and pixel shape needs no bands.
        {720, 576, 0, "720", "576", "", 64, 45, false},
    };
    for (const Case& c : cases) {
        TMediaFile m;
        m.SourceWidth = c.sw;
        m.SourceHeight = c.sh;
        m.AspectRatio = c.aspect;
        m.SampleAspectNum = c.sarNum;
        m.SampleAspectDen = c.sarDen;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadPositiveNumber(c.w, w));
        ASSERT_TRUE(ReadPositiveNumber(c.h, h));
        const TFrameGeometry g = ComputeFrameGeometry(m, w, h, c.squareFrame);
        EXPECT_EQ(g.PadFilter, c.pad) << c.sw << "x" << c.sh << " aspect " << c.aspect << " sar " << c.sarNum << ":"
                                      << c.sarDen << " into " << c.w << "x" << c.h;
        EXPECT_EQ(g.CropFilter, "");
    }
    TMediaFile empty;
    empty.SourceWidth = 100;
    empty.SourceHeight = 100;
    empty.CropLeft = 60;
    empty.CropRight = 40;
    EXPECT_THROW(ComputeFrameGeometry(empty, 640, 480), Exception);
}

TEST_F(AppTest, TrimTimesUseAPointUnderAnyLocale)
{
    const char* saved = std::setlocale(LC_ALL, nullptr);
    const std::string savedLocale = saved ? saved : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const char savedSep = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    TMediaFile& m = AddItem("/media/a.avi", 640, 480);
    m.TimeStart = 12500000;
    m.TimeEnd = 20000000;
    const TBuildResult r = Build();
    FormatSettings.DecimalSeparator = savedSep;
    std::setlocale(LC_ALL, savedLocale.c_str());
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(In(), " -ss 12.5");
    EXPECT_NE(Out().find(" -t 7.5"), std::string::npos);
    const std::pair<std::int64_t, const char*> texts[] = {
        {0, "0"}, {12500000, "12.5"}, {95480000, "95.48"}, {1, "0.000001"}, {123456789012345678, "123456789012.346"}};
    for (const auto& [us, text] : texts)
        EXPECT_EQ(SecondsText(us), text);
}

// An item the user did not trim is converted whole: no length is written
// (the time stamps of recordings joined into one file give the length of
// one of them). A trim at either end writes its length.
TEST_F(AppTest, OnlyATrimWritesTheLength)
{
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    struct TCase {
        const char* Name;
        std::int64_t Start, End, Length;
        const char* Written;  // the length option, or "" for none
    } const cases[] = {
        {"untrimmed", 0, 20000000, 20000000, ""},
        {"the end past the length", 0, 20000001, 20000000, ""},
        {"the start trimmed", 5000000, 20000000, 20000000, " -t 15"},
        {"the end trimmed", 0, 12000000, 20000000, " -t 12"},
        {"both trimmed", 2500000, 12000000, 20000000, " -t 9.5"},
        {"an end typed, the length unknown", 0, 12000000, 0, " -t 12"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        App().MediaFiles.clear();
        TMediaFile& m = AddItem("/media/a.ts", 640, 480);
        m.TimeStart = c.Start;
        m.TimeEnd = c.End;
        m.SourceLength = c.Length;
        m.TrimmedLength = c.End - c.Start;
        ASSERT_TRUE(Build().Ok());
        const std::size_t at = Out().find(" -t ");
        if (*c.Written == 0) {
            EXPECT_EQ(at, std::string::npos) << Out();
        } else {
            ASSERT_NE(at, std::string::npos) << Out();
            EXPECT_EQ(Out().substr(at), c.Written);
        }
    }
}

TEST_F(AppTest, UnknownLengthWritesNoDuration)
{
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    AddItem("/media/a.avi", 640, 480);  // TimeEnd 0
    ASSERT_TRUE(Build().Ok());
    EXPECT_EQ(Out().find("-t "), std::string::npos) << Out();
}

TEST_F(AppTest, AudioPresetSkipsVideoRows)
{
    AddPreset(AudioPreset("MP3", ".mp3"));
    TMediaFile& m = AddItem("/media/a.avi", 640, 480);
    m.TimeEnd = 2000000;
    m.Volume = 150;
    ASSERT_TRUE(Build().Ok());
    EXPECT_EQ(Out(), " -c:a libmp3lame -ac 2 -ar 44100 -b:a 128000 -t 2");
    EXPECT_EQ(In(), " -vn -ss 0");
}

TEST_F(AppTest, JoinPassesWriteTemporaryPartsThenOneJoin)
{
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    for (const char* s : {"/m/a.avi", "/m/b.avi", "/m/c.avi"}) {
        TMediaFile& m = AddItem(s, 640, 480);
        m.AudioTrackIndex = 1;  // "Disable audio": no "-an" while joining
        m.Volume = 50;
        m.TimeEnd = 1000000;
    }
    App().MediaFiles[1].Checked = false;
    TBuildResult first = Build(true, false, "/tmp/r");
    ASSERT_TRUE(first.Ok());
    ASSERT_EQ(App().TaskOutputOptions.size(), 2u);
    EXPECT_EQ(App().TaskOutputOptions[0].FileName, std::string("/tmp/r/vid1.mp4"));
    EXPECT_EQ(App().TaskOutputOptions[1].FileName, std::string("/tmp/r/vid3.mp4"));
    EXPECT_EQ(Out().find("-an"), std::string::npos);
    EXPECT_NE(Out().find("-vol 128"), std::string::npos);
    EXPECT_EQ(App().RunTempFiles, (std::vector<std::string>{"/tmp/r/vid1.mp4", "/tmp/r/vid3.mp4"}));

    TBuildResult second = Build(true, true, "/tmp/r");
    ASSERT_TRUE(second.Ok());
    EXPECT_EQ(second.TaskSources, (std::vector<std::string>{"/tmp/r/vid1.mp4", "/tmp/r/vid3.mp4"}));
    EXPECT_EQ(second.JoinOutputFile, "/out/All Videos Joined in One.mp4");
    EXPECT_EQ(Out(), " -c:a aac -ac 2 -ar 44100 -b:a 128000 -c:v libx264 -r 25 -b:v 800000 -vf \"scale=640:480,setsar=1\"");
    EXPECT_EQ(In(), "");
    EXPECT_EQ(App().TaskOutputOptions[0].FileName, std::string());
}

TEST_F(AppTest, WatermarkCopyGoesIntoTheRunFolderByFullPath)
{
    TempDir tmp;
    const std::string runFolder = tmp.file("a:b,c[d]'e");
    std::filesystem::create_directories(runFolder);
    WriteTextFile(tmp.file("mark.png"), "png");
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    TMediaFile& m = AddItem("/m/a.avi", 640, 480);
    m.PictureOverlay = true;
    m.OverlayPicturePath = tmp.file("mark.png");
    m.OverlayPictureX = 10;
    m.OverlayPictureY = 20;
    ASSERT_TRUE(Build(false, false, runFolder).Ok());
    const std::string copy = runFolder + "/1.png";
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(App().RunTempFiles, std::vector<std::string>{copy});
    const std::string escaped = EscapedTwice(copy);
    EXPECT_NE(Out().find("-vf \"null [main1], movie=" + escaped + ", [main1] overlay=10:20,scale=640:480,setsar=1\""),
              std::string::npos)
        << Out();

    // Without a copy the list stays as it was, without a message.
    ResetApplicationData();
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    TMediaFile& lost = AddItem("/m/a.avi", 640, 480);
    lost.PictureOverlay = true;
    lost.OverlayPicturePath = tmp.file("missing.png");
    ASSERT_TRUE(Build(false, false, runFolder).Ok());
    EXPECT_NE(Out().find("-vf \"scale=640:480,setsar=1\""), std::string::npos) << Out();

    // A folder name with a double quote cannot be written into the text.
    ResetApplicationData();
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    TMediaFile& quoted = AddItem("/m/a.avi", 640, 480);
    quoted.PictureOverlay = true;
    quoted.OverlayPicturePath = tmp.file("mark.png");
    const TBuildResult r = Build(false, false, tmp.file("q\"x"));
    EXPECT_FALSE(r.Ok());
    EXPECT_NE(r.Error.find("double quote"), std::string::npos);
}

// Every cell of the edit window's overlay table: the graph adjusts and
// flips the picture, lays the watermark and the text over it at their own
// colours (as the output preview draws them on its filtered frame), then
// crops, pads and scales.
TEST_F(AppTest, OverlayGraphsFollowThePreviewForEveryCombination)
{
    TempDir tmp;
    const std::string run = tmp.file("run");
    std::filesystem::create_directories(run);
    WriteTextFile(tmp.file("mark.png"), "png");
    struct Case {
        const char* what;
        bool text, picture, flip, crop, deinterlace;
        int brightness, hue;
        const char* graph;
    } cases[] = {
        {"text alone", true, false, false, false, false, 0, 0,
         "null [main1], movie=TEXT, [main1] overlay=X:Y,pad=768:576:24:0:black,scale=640:480,setsar=1"},
        {"text alone, flipped", true, false, true, false, false, 0, 0,
         "vflip,null [main1], movie=TEXT, [main1] overlay=X:Y,pad=768:576:24:0:black,scale=640:480,setsar=1"},
        {"picture alone, brighter", false, true, false, false, false, 10, 0,
         "nativeeq=10:0,null [main1], movie=MARK, [main1] overlay=30:40,pad=768:576:24:0:black,scale=640:480,setsar=1"},
        {"picture alone, flipped, hue, cropped", false, true, true, true, false, 0, 20,
         "nativehue=20:0,vflip,null [main1], movie=MARK, [main1] overlay=30:40,crop=720:560:0:0,"
         "pad=746:560:13:0:black,scale=640:480,setsar=1"},
        {"both, deinterlaced", true, true, false, false, true, 0, 0,
         "yadif,null [main1], movie=MARK, [main1] overlay=30:40 [main2], movie=TEXT, [main2] overlay=X:Y,"
         "pad=768:576:24:0:black,scale=640:480,setsar=1"},
        {"both, flipped, adjusted, cropped", true, true, true, true, false, 10, 20,
         "nativeeq=10:0,nativehue=20:0,vflip,null [main1], movie=MARK, [main1] overlay=30:40 [main2], "
         "movie=TEXT, [main2] overlay=X:Y,crop=720:560:0:0,pad=746:560:13:0:black,scale=640:480,setsar=1"},
        {"neither, adjusted", false, false, true, false, false, 10, 20,
         "nativeeq=10:0,nativehue=20:0,vflip,pad=768:576:24:0:black,scale=640:480,setsar=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetApplicationData();
        AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
        TMediaFile& m = AddItem("/m/a.avi", 720, 576);
        m.FlipVertical = c.flip;
        m.Deinterlace = c.deinterlace;
        m.Brightness = c.brightness;
        m.Hue = c.hue;
        m.CropTop = c.crop ? 16 : 0;
        m.PictureOverlay = c.picture;
        m.OverlayPicturePath = tmp.file("mark.png");
        m.OverlayPictureX = 30;
        m.OverlayPictureY = 40;
        m.TextOverlay = c.text;
        m.OverlayText = "TOP";
        m.OverlayTextX = 20;
        m.OverlayTextY = 20;
        EXPECT_EQ(RunNeedsFolder(false), c.text || c.picture);
        ASSERT_TRUE(Build(false, false, run).Ok());
        // The text is laid by the graph, never drawn by the input hook
        // before the flip.
        EXPECT_FALSE(App().TaskOutputOptions[0].VideoInputHook);
        std::string vf = Out();
        const std::size_t from = vf.find("-vf \""), to = vf.rfind('"');
        ASSERT_NE(from, std::string::npos) << vf;
        vf = vf.substr(from + 5, to - from - 5);
        for (const auto& [name, token] : {std::pair<std::string, std::string>{run + "/1.png", "MARK"},
                                          {run + "/text1.png", "TEXT"}}) {
            const std::string escaped = EscapedTwice(name);
            for (std::size_t at = vf.find(escaped); at != std::string::npos; at = vf.find(escaped))
                vf.replace(at, escaped.size(), token);
        }
        // The text picture's place is its own less the margin around the glyphs.
        vf = std::regex_replace(vf, std::regex(R"(TEXT, \[(main\d)\] overlay=-?[0-9]+:-?[0-9]+)"),
                                "TEXT, [$1] overlay=X:Y");
        EXPECT_EQ(vf, c.graph);
    }
    // Without a folder (the run could not make one) the text falls back to
    // the input hook; no run needs a folder when nothing checked overlays.
    ResetApplicationData();
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    TMediaFile& text = AddItem("/m/a.avi", 720, 576);
    text.TextOverlay = true;
    text.OverlayText = "TOP";
    ASSERT_TRUE(Build(false, false, "").Ok());
    EXPECT_TRUE(App().TaskOutputOptions[0].VideoInputHook);
    EXPECT_EQ(App().TaskTextOverlays[0].Text, "TOP");
    text.Checked = false;
    EXPECT_FALSE(RunNeedsFolder(false));
    EXPECT_TRUE(RunNeedsFolder(true));
    text.Checked = true;
    text.OverlayText.clear();
    EXPECT_FALSE(RunNeedsFolder(false));
}

TEST_F(AppTest, RunTempFilesCleanUpRemovesOnlyWhatTheRunMade)
{
    TempDir tmp;
    App().TempFilesFolder = tmp.path();
    WriteTextFile(tmp.file("users-own.mp4"), "x");
    const std::string folder = MakeRunFolder();
    ASSERT_FALSE(folder.empty());
    WriteTextFile(folder + "/vid1.mp4", "x");
    App().RunTempFiles.push_back(folder + "/vid1.mp4");
    DeleteRunTempFiles();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(std::filesystem::exists(tmp.file("users-own.mp4")));
    EXPECT_TRUE(App().RunTempFiles.empty());

    // A folder holding something the run did not make stays.
    const std::string kept = MakeRunFolder();
    WriteTextFile(kept + "/other", "x");
    DeleteRunTempFiles();
    EXPECT_TRUE(std::filesystem::exists(kept + "/other"));
}

TEST_F(AppTest, BadPresetValuesAndTitlesRefuseTheRun)
{
    struct Case {
        const char* what;
        void (*set)(TMediaFile&, TFormat&);
        bool join;
        const char* named;
    } cases[] = {
        {"typed width", [](TMediaFile&, TFormat& f) { f.Width = "\xef\xbc\x97" "20"; }, false, "Width"},
        {"zero height", [](TMediaFile&, TFormat& f) { f.Height = "0"; }, false, "Height"},
        {"rate with a point", [](TMediaFile&, TFormat& f) { f.FrameRate = "29.97"; }, false, "FrameRate"},
        {"negative", [](TMediaFile&, TFormat& f) { f.Width = "-640"; }, false, "-640"},
        {"audio flag", [](TMediaFile&, TFormat& f) { f.IsAudioFormat = "yes"; }, false, "\"yes\""},
        {"empty title", [](TMediaFile& m, TFormat&) { m.DestinationTitle = ""; }, false, "Item 1"},
        {"slash", [](TMediaFile& m, TFormat&) { m.DestinationTitle = "../x"; }, false, "../x"},
        {"control", [](TMediaFile& m, TFormat&) { m.DestinationTitle = "a\nb"; }, false, "Item 1"},
        {"no preset", [](TMediaFile& m, TFormat&) { m.FormatInd = 5; }, true, "Item 1"},
        {"half a size", [](TMediaFile&, TFormat& f) { f.Height = ""; }, false, "Height"},
    };
    for (const Case& c : cases) {
        ResetApplicationData();
        TFormat f = VideoPreset("MP4", ".mp4", "640", "480", "25000");
        TMediaFile& m = AddItem("/m/a.avi", 640, 480);
        c.set(m, f);
        AddPreset(f);
        const std::string error = CheckRunItems(c.join, "/out");
        EXPECT_NE(error.find(c.named), std::string::npos) << c.what << ": " << error;
    }
    // An audio preset needs no frame numbers; joined items no own titles.
    ResetApplicationData();
    TFormat audio = AudioPreset("MP3", ".mp3");
    audio.Width = "";
    AddPreset(audio);
    AddItem("/m/a.avi", 640, 480).DestinationTitle = "";
    EXPECT_EQ(CheckRunItems(true, "/out"), "");
}

TEST_F(AppTest, AJoinOfPartsWithDifferentPresetsIsRefused)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    const int mkv = AddPreset(VideoPreset("MKV", ".mkv", "640", "480", "25000"));
    AddItem("/m/a.avi", 640, 480).FormatInd = mp4;
    AddItem("/m/b.avi", 640, 480).FormatInd = mkv;
    AddItem("/m/c.avi", 640, 480).FormatInd = mkv;
    const std::string error = CheckRunItems(true, "/out");
    EXPECT_NE(error.find("Item 2"), std::string::npos) << error;
    EXPECT_NE(error.find("same output profile"), std::string::npos) << error;
    // Without join each keeps its own; an unchecked odd one does not count.
    EXPECT_EQ(CheckRunItems(false, "/out"), "");
    App().MediaFiles[0].Checked = false;
    EXPECT_EQ(CheckRunItems(true, "/out"), "");
    // The join is named after the parts' one preset, not the queue's last item.
    App().MediaFiles[0].Checked = true;
    App().MediaFiles[0].FormatInd = mkv;
    App().MediaFiles[2].Checked = false;
    App().MediaFiles[2].FormatInd = mp4;
    ASSERT_EQ(CheckRunItems(true, "/out"), "");
    TBuildResult second = Build(true, true, "/tmp/r");
    ASSERT_TRUE(second.Ok()) << second.Error;
    EXPECT_EQ(second.JoinOutputFile, "/out/All Videos Joined in One.mkv");
}

TEST_F(AppTest, EmptySizeAndRateKeepTheSources)
{
    struct Case {
        const char* what;
        const char *w, *h, *rate;
        int sourceW, sourceH;
        const char* has;
        const char* lacks;
    } cases[] = {
        {"size kept", "", "", "25000", 640, 480, " -r 25 -b:v 800000 -vf \"scale=640:480\"", "pad"},
        {"odd source size made even", "", "", "25000", 641, 361, "scale=640:360", nullptr},
        {"rate kept", "1280", "720", "", 640, 480, "-b:v 800000 -vf \"pad=", " -r "},
        {"both kept", "", "", "", 320, 240, "-c:v libx264 -b:v 800000 -vf \"scale=320:240\"", " -r "},
        {"unknown source size", "", "", "", 0, 0, "-c:v libx264 -b:v 800000 -t 1", "-vf"},
    };
    for (const Case& c : cases) {
        ResetApplicationData();
        AddPreset(VideoPreset("MP4", ".mp4", c.w, c.h, c.rate));
        AddItem("/m/a.avi", c.sourceW, c.sourceH).TimeEnd = 1000000;
        ASSERT_EQ(CheckRunItems(false, "/out"), "") << c.what;
        const TBuildResult r = Build();
        ASSERT_TRUE(r.Ok()) << c.what << ": " << r.Error;
        EXPECT_NE(Out().find(c.has), std::string::npos) << c.what << ": " << Out();
        if (c.lacks) {
            EXPECT_EQ(Out().find(c.lacks), std::string::npos) << c.what << ": " << Out();
        }
    }
}

// A frame that keeps the source's size and is given a chosen aspect is the
// source's picture as shown, in square pixels: an HDV picture (1440 x 1080
// shown 16:9) and DVD pictures shown 16:9 or 4:3.
TEST_F(AppTest, AChosenAspectShapesTheFrameAsTheSourceIsShown)
{
    struct Case {
        int sarNum, sarDen, aspect;
        int sw, sh;
        const char* has;
    } cases[] = {
        {4, 3, 3, 1440, 1080, " -aspect 1920:1080 -vf \"scale=1920:1080,setsar=1\""},
        {4, 3, 2, 1440, 1080, " -aspect 1920:1080 -vf \"pad=1920:1080:240:0:black,scale=1920:1080,setsar=1\""},
        {4, 3, 1, 1440, 1080, " -aspect 1920:1080 -vf \"scale=1920:1080,setsar=1\""},
        {64, 45, 3, 720, 576, " -aspect 1024:576 -vf \"scale=1024:576,setsar=1\""},
        {64, 45, 2, 720, 576, " -aspect 1024:576 -vf \"pad=960:576:120:0:black,scale=1024:576,setsar=1\""},
        {16, 15, 3, 720, 576, " -aspect 768:576 -vf \"pad=720:768:0:96:black,scale=768:576,setsar=1\""},
        {16, 15, 2, 720, 576, " -aspect 768:576 -vf \"scale=768:576,setsar=1\""},
        // Without a chosen aspect the frame keeps the stored size and pixels.
        {4, 3, 0, 1440, 1080, " -b:v 800000 -vf \"scale=1440:1080\""},
    };
    for (const Case& c : cases) {
        ResetApplicationData();
        AddPreset(VideoPreset("MP4", ".mp4", "", "", "25000"));
        TMediaFile& m = AddItem("/m/a.mts", c.sw, c.sh);
        m.TimeEnd = 1000000;
        m.SampleAspectNum = c.sarNum;
        m.SampleAspectDen = c.sarDen;
        m.AspectRatio = c.aspect;
        const TBuildResult r = Build();
        ASSERT_TRUE(r.Ok()) << r.Error;
        EXPECT_NE(Out().find(c.has), std::string::npos)
            << c.sarNum << ":" << c.sarDen << " aspect " << c.aspect << ": " << Out();
    }
}

// Checked items that would write one file all convert: the later ones take
// the next free name, one no other item of the run wants as it is and no
// file of the user's holds; names differing in case alone count as one.
TEST_F(AppTest, ItemsWritingOneFileTakeTheNextFreeNames)
{
    TempDir tmp;
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    const int mkv = AddPreset(VideoPreset("MKV", ".mkv", "640", "480", "25000"));
    struct Case {
        const char* source;
        const char* title;
        int preset;
        const char* output;
        bool renamed, shared;
    } cases[] = {
        {"/m/one/clip.avi", "clip", 0, "clip.mp4", false, false},
        {"/m/two/clip.avi", "clip", 0, "clip (3).mp4", true, true},   // "clip (2)" is the last item's
        {"/m/three/clip.avi", "Clip", 0, "Clip (5).mp4", true, true}, // "(4)" is the user's
        {"/m/four/clip.avi", "clip", mkv, "clip.mkv", false, false},  // another extension
        {"/m/five/song.avi", "song", 0, "song (2).mp4", true, false}, // the user's "song.mp4"
        {"/m/six/clip.avi", "clip (2)", 0, "clip (2).mp4", false, false},
    };
    for (const Case& c : cases) {
        TMediaFile& item = AddItem(c.source, 640, 480);
        item.DestinationTitle = c.title;
        item.FormatInd = c.preset;
    }
    WriteTextFile(tmp.file("Clip (4).mp4"), "mine");
    WriteTextFile(tmp.file("song.mp4"), "mine too");
    EXPECT_EQ(CheckRunItems(false, tmp.path()), "");
    TBuildRequest r;
    r.RunFolder = "/tmp/run";
    App().OutputFolder = tmp.path();
    const TBuildResult build = BuildConversionTasks(r);
    ASSERT_TRUE(build.Ok()) << build.Error;
    std::vector<std::string> outputs, renamed, shared;
    for (const Case& c : cases) {
        outputs.push_back(tmp.file(c.output));
        if (c.renamed)
            renamed.push_back(tmp.file(c.output));
        if (c.shared)
            shared.push_back(tmp.file(c.output));
    }
    EXPECT_EQ(build.TaskOutputFiles, outputs);
    EXPECT_EQ(build.RenamedOutputs, renamed);
    EXPECT_EQ(build.SharedOutputs, shared);
}

TEST_F(AppTest, TakenOutputNamesGiveWayToTheFirstFreeOne)
{
    TempDir tmp;
    const std::string folder = tmp.file("out");
    std::filesystem::create_directories(folder);
    WriteTextFile(folder + "/clip.mp4", "mine");
    WriteTextFile(folder + "/clip (2).mp4", "mine too");
    std::filesystem::create_symlink(folder + "/gone", folder + "/link.mp4");
    std::filesystem::create_directories(folder + "/dir.mp4");
    std::set<std::string> taken;
    struct Case {
        const char* title;
        const char* ext;
        const char* expected;
    } cases[] = {
        {"fresh", ".mp4", "fresh.mp4"},          // nothing there
        {"fresh", ".mp4", "fresh (2).mp4"},      // an earlier task of the run has it
        {"clip", ".mp4", "clip (3).mp4"},        // two files of the user
        {"clip", ".mkv", "clip.mkv"},            // another extension is another file
        {"link", ".mp4", "link (2).mp4"},        // a dangling link is still the user's
        {"dir", ".mp4", "dir (2).mp4"},          // so is a folder
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeOutputName(folder, c.title, c.ext, taken), folder + "/" + c.expected) << c.title << c.ext;
    EXPECT_EQ(ReadTextFile(folder + "/clip.mp4"), "mine");
}

// Names whose state cannot be read end the search at once: a folder name
// too long, and numbered names that would grow too long while the plain
// one is the user's. (The search ran for ever; it runs in a thread of its own so
// that a search that does not end fails the test instead of stalling it.)
TEST_F(AppTest, FreeOutputNameEndsWhereNamesCannotBeRead)
{
    TempDir tmp;
    const std::string longFolder = tmp.file(std::string(300, 'q'));
    const std::string folder = tmp.file("out");
    std::filesystem::create_directories(folder);
    const std::string title(250, 't');
    WriteTextFile(folder + "/" + title + ".mp4", "mine");
    // A name in another encoding: bytes that start no UTF-8 character, each
    // shown as a character of its own, and cut one at a time.
    const std::string foreign = "a" + std::string(249, '\x8f');
    WriteTextFile(folder + "/" + foreign + ".mp4", "mine");
    struct Case {
        std::string Folder, Title, Expected;
    } cases[] = {
        {longFolder, "clip", longFolder + "/clip.mp4"},
        // The number goes on a title shortened to fit the folder's names.
        {folder, title, folder + "/" + std::string(255 - 8, 't') + " (2).mp4"},
        {folder, foreign, folder + "/" + foreign.substr(0, 255 - 8) + " (2).mp4"},
    };
    for (const Case& c : cases) {
        auto result = std::make_shared<std::promise<std::string>>();
        std::future<std::string> name = result->get_future();
        std::thread([c, result] {
            std::set<std::string> taken;
            result->set_value(FreeOutputName(c.Folder, c.Title, ".mp4", taken));
        }).detach();
        ASSERT_EQ(name.wait_for(std::chrono::seconds(10)), std::future_status::ready)
            << "the search for a free name does not end";
        EXPECT_EQ(name.get(), c.Expected);
    }
    EXPECT_EQ(ReadTextFile(folder + "/" + title + ".mp4"), "mine");
}

TEST_F(AppTest, ExistingOutputsAreKeptAndTheRunSaysWhichNamesItTook)
{
    TempDir tmp;
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    AddItem("/m/a.avi", 640, 480);
    AddItem("/m/b.avi", 640, 480);
    WriteTextFile(tmp.file("a.mp4"), "mine");
    TBuildRequest r;
    r.RunFolder = "/tmp/run";
    App().OutputFolder = tmp.path();
    const TBuildResult build = BuildConversionTasks(r);
    ASSERT_TRUE(build.Ok()) << build.Error;
    EXPECT_EQ(build.TaskOutputFiles, (std::vector<std::string>{tmp.file("a (2).mp4"), tmp.file("b.mp4")}));
    EXPECT_EQ(build.RenamedOutputs, std::vector<std::string>{tmp.file("a (2).mp4")});

    WriteTextFile(tmp.file("All Videos Joined in One.mp4"), "old join");
    r.JoinAllVideos = r.SecondJoinPass = true;
    const TBuildResult second = BuildConversionTasks(r);
    ASSERT_TRUE(second.Ok()) << second.Error;
    EXPECT_EQ(second.JoinOutputFile, tmp.file("All Videos Joined in One (2).mp4"));
}

// A join's part whose source has no sound takes silence of its length as
// its sound (the task's second input), when another part has sound; a
// join with no sound at all, a part with sound, a run that is no join and
// the second pass take none.
TEST_F(AppTest, AJoinsSilentPartTakesSilenceOfItsLength)
{
    AddPreset(VideoPreset("MP4", ".mp4", "640", "480", "25000"));
    TMediaFile& mute = AddItem("/m/mute.avi", 640, 480);
    mute.AudioTracks = {"Disable audio"};
    mute.AudioTrackIndex = 0;
    mute.VideoStreamIndex = 1;
    mute.TimeStart = 500000;
    mute.TimeEnd = 2500000;
    AddItem("/m/tone.avi", 640, 480).TimeEnd = 3000000;
    struct Case {
        const char* name;
        bool join, second, toneChecked;
        std::vector<std::int64_t> silence;
    } cases[] = {{"join", true, false, true, {2000000, 0}},
                 {"no part with sound", true, false, false, {0}},
                 {"no join", false, false, true, {0, 0}},
                 {"second pass", true, true, true, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App().MediaFiles[1].Checked = c.toneChecked;
        const TBuildResult r = Build(c.join, c.second);
        ASSERT_TRUE(r.Ok()) << r.Error;
        EXPECT_EQ(r.TaskSilence, c.silence);
        const bool silence = c.silence[0] > 0;
        // Its own picture and the silence: the first two outputs streams.
        EXPECT_EQ(Out(0).rfind(" -map 0:1 -map 1:0 ", 0) == 0, silence) << Out(0);
    }
}
