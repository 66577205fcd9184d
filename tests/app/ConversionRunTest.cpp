// Whole runs through the real engine on clips made with the ffmpeg tool's
// lavfi sources; outputs are checked with ffprobe.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "engine/transcode/FFmpegOptions.h"
#include "app/core/AppCore.h"
#include "app/core/CropGeometry.h"
#include "app/core/FolderFailure.h"
#include "app/core/PresetFiles.h"
#include "app/core/RunControl.h"
#include "app/core/TaskBuilder.h"
#include "app/core/Translation.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/encoder/FFEncode.h"
#include "engine/filters/NativeEqualizer.h"
#include "platform/classes/StringList.h"
#include "platform/gui/Graphics.h"

#include <array>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <unistd.h>

using tarnello::test::AppTest;
using namespace tarnello::test;

namespace {

const char* const VideoIn = "-f lavfi -i testsrc=size=320x240:rate=25:duration=1";
const char* const AudioIn = "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1";

// The rows From..To-1 of a glyph, each counted by Dark: the first and last
// with any dark pixel and the darkest one (the most dark pixels).
struct TGlyphRows {
    int Top = -1, Bottom = -1, Darkest = -1, Most = 0;
};
TGlyphRows DarkRows(int From, int To, const std::function<int(int)>& Dark)
{
    TGlyphRows r;
    for (int y = From; y < To; ++y) {
        const int n = Dark(y);
        if (n > 0) {
            r.Bottom = y;
            if (r.Top < 0)
                r.Top = y;
        }
        if (n > r.Most) {
            r.Most = n;
            r.Darkest = y;
        }
    }
    return r;
}

class ConversionRunTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ASSERT_TRUE(encoder.LoadAVLib("")) << encoder.LastErrMsg();
        encoder.SetProgressInterval(100);
        out = dir_.file("out");
        std::filesystem::create_directories(out);
        window.Folder = out;
        App().TempFilesFolder = dir_.file("temp");
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        run.Launcher = [](const std::vector<std::string>&) { return false; };
    }
    void TearDown() override
    {
        DeleteRunTempFiles();
        AppTest::TearDown();
    }
    std::string Clip(const std::string& name, const std::string& args)
    {
        const std::string file = dir_.file(name);
        EXPECT_TRUE(MakeClip(file, args)) << name;
        return file;
    }
    std::string Mp4(const std::string& name = "clip.mp4", double seconds = 1)
    {
        const std::string d = std::to_string(seconds);
        return Clip(name, "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + d +
                              " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + d +
                              " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
    }
    // A queue of one 320x240 item of Source to an MP4 preset, carrying the
    // watermark Mark at 60,60 and a black 40-point "T" at 150,TextY.
    TMediaFile& OverlayItem(const std::string& Source, const std::string& Mark, const std::string& Title, int TextY)
    {
        ResetApplicationData();
        App().TempFilesFolder = dir_.file("temp");
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        const int preset = AddPreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
        TMediaFile& m = AddItem(Source, 320, 240);
        m.FormatInd = preset;
        m.DestinationTitle = Title;
        m.PictureOverlay = true;
        m.OverlayPicturePath = Mark;
        m.OverlayPictureX = 60;
        m.OverlayPictureY = 60;
        m.TextOverlay = true;
        m.OverlayText = "T";
        m.OverlayTextFont.reset(new TFont);
        m.OverlayTextFont->SetColor(clBlack);
        m.OverlayTextFont->SetSize(40);
        m.OverlayTextX = 150;
        m.OverlayTextY = TextY;
        return m;
    }
    // The first picture of a file as RGB bytes.
    std::string FirstFrameRgb(const std::string& File)
    {
        return ShellOutput("ffmpeg -v error -nostdin -i '" + File + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 pipe:1");
    }
    // Runs Convert and serves the main thread until the run has ended.
    bool Convert()
    {
        const int ends = window.Ends;
        run.StartButtonClick();
        if (!run.ProcessUpdateTimerEnabled && window.Ends == ends) {
            ADD_FAILURE() << "not started: " << (PendingReports().empty() ? "" : PendingReports()[0].Message)
                          << (window.Messages.empty() ? "" : window.Messages[0]) << "\n"
                          << encoder.TasksCount() << ": " << App().TaskOutputOptions.at(static_cast<std::size_t>(encoder.TasksCount()) - 1).Options
                          << " / " << App().TaskInputOptions.at(static_cast<std::size_t>(encoder.TasksCount()) - 1).Options;
            return false;
        }
        return ServeUntil([&] { return window.Ends > ends; });
    }
    double Number(const std::string& file, const std::string& entries)
    {
        const std::string d = ProbeText(file, entries);
        const size_t eq = d.find('=');
        return eq == std::string::npos ? -1 : std::atof(d.c_str() + eq + 1);
    }
    std::string Entry(const std::string& file, const std::string& stream, const std::string& entry)
    {
        std::string d = ProbeText(file, "-select_streams " + stream + " -show_entries stream=" + entry);
        const size_t eq = d.find('=');
        d = eq == std::string::npos ? "" : d.substr(eq + 1);
        while (!d.empty() && (d.back() == '\n' || d.back() == '\r'))
            d.pop_back();
        return d;
    }

    TVAVorarez encoder{nullptr};
    TTestWindow window;
    TConversionRun run{encoder, window};
    std::string out;
};

}  // namespace

TEST_F(ConversionRunTest, ClipsConvertWithTheirSettings)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const int wide = AddPreset(VideoPreset("Wide MP4", ".mp4", "320", "180", "25000"));
    const int mp3 = AddPreset(AudioPreset("MP3", ".mp3"));
    TFormat divx = VideoPreset("DivX AVI", ".avi", "160", "120", "25000");
    divx.AudioCodecName = "libmp3lame";
    const int avi = AddPreset(divx);
    const std::string mark = Clip("mark.png", "-f lavfi -i color=c=red:size=16x16 -frames:v 1");

    // 0: H.264 + AAC, trimmed to 0.2 .. 0.8 s, with a red watermark and a text.
    TMediaFile& a = AddItem(Mp4(), 320, 240);
    a.FormatInd = mp4;
    a.TimeStart = 200000;
    a.TimeEnd = 800000;
    a.PictureOverlay = true;
    a.OverlayPicturePath = mark;
    a.OverlayPictureX = 4;
    a.OverlayPictureY = 4;
    a.TextOverlay = true;
    a.OverlayText = "Tarnello";
    a.OverlayTextFont.reset(new TFont);
    a.OverlayTextFont->SetColor(clWhite);
    a.OverlayTextFont->SetSize(20);
    a.OverlayTextX = 100;
    a.OverlayTextY = 100;
    // 1: stream 0 is audio, the video is stream 1, the chosen track stream 2.
    TMediaFile& b = AddItem(Clip("audiofirst.mkv", std::string(AudioIn) + " " + VideoIn + " " + AudioIn +
                                                       " -map 0:a -map 1:v -map 2:a -c:v libx264 -preset ultrafast "
                                                       "-pix_fmt yuv420p -c:a aac"),
                            320, 240);
    b.FormatInd = mp4;
    b.VideoStreamIndex = 1;
    b.AudioTracks = {"Audio Track #0", "Audio Track #2", "Disable audio"};
    b.AudioTrackIndex = 1;
    b.TimeEnd = 1000000;
    // 2: an MP3 to an audio preset; 3: a video to the audio preset.
    TMediaFile& c = AddItem(Clip("tone.mp3", std::string(AudioIn) + " -c:a libmp3lame"), 0, 0);
    c.FormatInd = mp3;
    c.VideoStreamIndex = -1;
    c.isSourceAudioFormat = true;
    c.TimeEnd = 1000000;
    TMediaFile& d = AddItem(Mp4("second.mp4"), 320, 240);
    d.FormatInd = mp3;
    d.TimeEnd = 1000000;
    // 4: a 4:3 clip cropped to 16:9 in a 16:9 frame.
    TMediaFile& e = AddItem(Mp4("four-three.mp4"), 320, 240);
    e.DestinationTitle = "cropped";
    e.FormatInd = wide;
    e.CropTop = 30;
    e.CropBottom = 30;
    e.AspectRatio = 3;
    e.TimeEnd = 1000000;
    // 5: the DivX row's text.
    TMediaFile& f = AddItem(Mp4("divx.mp4"), 320, 240);
    f.FormatInd = avi;
    f.TimeEnd = 1000000;

    ASSERT_TRUE(Convert());
    EXPECT_FALSE(run.RunFailed()) << (PendingReports().empty() ? "" : PendingReports()[0].Message);
    for (const TMediaFile& m : App().MediaFiles)
        EXPECT_EQ(m.Status, "100%") << m.Source;

    const std::string clip = out + "/clip.mp4";
    EXPECT_EQ(Entry(clip, "v:0", "codec_name"), "h264");
    EXPECT_EQ(Entry(clip, "v:0", "width"), "160");
    EXPECT_EQ(Entry(clip, "v:0", "height"), "120");
    EXPECT_EQ(Entry(clip, "a:0", "codec_name"), "aac");
    EXPECT_EQ(Entry(clip, "a:0", "channels"), "2");
    EXPECT_EQ(Entry(clip, "a:0", "sample_rate"), "44100");
    EXPECT_NEAR(Number(clip, "-show_entries format=duration"), 0.6, 0.1);
    EXPECT_GT(Number(clip, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"), 10.0);
    // The red 16x16 watermark at 4,4 of the 320x240 picture is 8x8 at 2,2
    // after scaling: its middle is red in every picture.
    const std::string rgb = ShellOutput("ffmpeg -v error -nostdin -i '" + clip + "' -f rawvideo -pix_fmt rgb24 pipe:1");
    const std::size_t pictureSize = 160 * 120 * 3;
    ASSERT_GE(rgb.size(), pictureSize);
    for (std::size_t at = (6 * 160 + 6) * 3; at < rgb.size(); at += pictureSize) {
        SCOPED_TRACE(at / pictureSize);
        EXPECT_GT(static_cast<unsigned char>(rgb[at]), 200);
        EXPECT_LT(static_cast<unsigned char>(rgb[at + 1]), 60);
        EXPECT_LT(static_cast<unsigned char>(rgb[at + 2]), 60);
    }
    // The white text at 100,100 (50,50 after scaling) lies over the coloured
    // bars, where the source has no white.
    int white = 0;
    for (std::size_t y = 50; y < 62; ++y)
        for (std::size_t x = 50; x < 100; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * 160 + x) * 3;
            white += p[0] > 200 && p[1] > 200 && p[2] > 200;
        }
    EXPECT_GT(white, 20);

    const std::string mkv = out + "/audiofirst.mp4";
    EXPECT_EQ(Entry(mkv, "v:0", "codec_name"), "h264");
    EXPECT_EQ(Entry(mkv, "a:0", "codec_name"), "aac");

    EXPECT_EQ(Entry(out + "/tone.mp3", "a:0", "codec_name"), "mp3");
    EXPECT_EQ(Entry(out + "/second.mp3", "v", "codec_name"), "");
    EXPECT_EQ(Entry(out + "/second.mp3", "a:0", "codec_name"), "mp3");

    const std::string cropped = out + "/cropped.mp4";
    EXPECT_EQ(Entry(cropped, "v:0", "width"), "320");
    EXPECT_EQ(Entry(cropped, "v:0", "height"), "180");
    EXPECT_EQ(Entry(cropped, "v:0", "display_aspect_ratio"), "16:9");

    EXPECT_EQ(Entry(out + "/divx.avi", "v:0", "codec_name"), "mpeg4");
    EXPECT_EQ(Entry(out + "/divx.avi", "v:0", "codec_tag_string"), "DIVX");
}

// The overlays land where the edit window's preview draws them: on the
// flipped picture at their own place, then cropped (the rows marked on the
// upright source, mirrored on the flipped picture), padded and scaled with it.
TEST_F(ConversionRunTest, OverlaysLandWhereThePreviewShowsThem)
{
    // Blue with a red band over the top 40 rows; the flip puts it at the bottom.
    const std::string source = Clip("band.mp4", "-f lavfi -i color=c=blue:size=320x240:rate=25:duration=0.2,"
                                                "drawbox=x=0:y=0:w=320:h=40:color=red:t=fill "
                                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    // A 16x16 watermark: green over magenta.
    const std::string mark = Clip("halves.png", "-f lavfi -i color=c=magenta:size=16x16,"
                                                "drawbox=x=0:y=0:w=16:h=8:color=lime:t=fill -frames:v 1");
    struct Case {
        const char* what;
        bool flip;
        int left, top;
    } cases[] = {{"flip, crop and pad", true, 40, 20}, {"crop and pad", false, 40, 20}, {"flip alone", true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMediaFile& m = OverlayItem(source, mark, std::string("overlays ") + c.what, 80);
        m.FlipVertical = c.flip;
        m.CropLeft = c.left;
        m.CropTop = c.top;
        ASSERT_TRUE(Convert());
        ASSERT_EQ(App().MediaFiles[0].Status, "100%");
        const std::string rgb = FirstFrameRgb(out + "/" + m.DestinationTitle + ".mp4");
        ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
        // Where a point of the flipped, uncropped picture lands in the frame:
        // crop, then the side bands of the 294x220 (or 320x240) picture, then the scale.
        // The rows kept are those marked on the upright source: on the
        // flipped picture they start at the bottom margin (0 here).
        const bool cropped = c.left > 0;
        const double padLeft = cropped ? 7 : 0, sx = cropped ? 320.0 / 294 : 1, sy = cropped ? 240.0 / 220 : 1;
        const int cutTop = c.flip ? 0 : c.top;
        const auto at = [&](double x, double y) {
            const int fx = static_cast<int>((x - c.left + padLeft) * sx), fy = static_cast<int>((y - cutTop) * sy);
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (fy * 320 + fx) * 3;
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        const auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
            return std::abs(a[0] - b[0]) < 70 && std::abs(a[1] - b[1]) < 70 && std::abs(a[2] - b[2]) < 70;
        };
        // The watermark upright at 60,60: green above magenta.
        EXPECT_TRUE(near(at(68, 63), {0, 255, 0}));
        EXPECT_TRUE(near(at(68, 73), {255, 0, 255}));
        // The red band: at the bottom (rows 200..239) when flipped.
        EXPECT_TRUE(near(at(200, c.flip ? 205 : 30), {255, 0, 0}));
        EXPECT_TRUE(near(at(200, c.flip ? 30 : 205), {0, 0, 255}));
        // The text's glyphs alone at 150,80, as the preview draws them: no
        // box behind them, the picture shows beside the "T"'s stem.
        EXPECT_TRUE(near(at(153, 125), {0, 0, 255}));
        EXPECT_TRUE(near(at(152, 82), {0, 0, 255}));
        // The "T" upright: the bar's row (the darkest) lies in the upper half
        // of the glyph.
        const TGlyphRows glyph = DarkRows(80, 150, [&](int y) {
            int dark = 0;
            for (int x = 150; x < 200; ++x) {
                const auto p = at(x, y);
                dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
            }
            return dark;
        });
        const int most = glyph.Most, darkest = glyph.Darkest, top = glyph.Top, bottom = glyph.Bottom;
        ASSERT_GT(most, 5);
        EXPECT_LT(darkest, (top + bottom) / 2) << top << ".." << bottom;
    }
}

// The rest of the edit window's table: a text alone (the run then has no
// watermark) and a watermark under brightness and hue. The text lands on the
// flipped picture where the preview draws it, and the adjustments change
// the picture, not the overlays, which the preview draws over the filtered
// frame at their own colours.
TEST_F(ConversionRunTest, TextAloneAndAdjustedOverlaysLookAsInThePreview)
{
    RegisterNativeEq();
    RegisterNativeHue();
    const std::string source = Clip("band.mp4", "-f lavfi -i color=c=blue:size=320x240:rate=25:duration=0.2,"
                                                "drawbox=x=0:y=0:w=320:h=40:color=red:t=fill "
                                                "-c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    const std::string mark = Clip("halves.png", "-f lavfi -i color=c=magenta:size=16x16,"
                                                "drawbox=x=0:y=0:w=16:h=8:color=lime:t=fill -frames:v 1");
    struct Case {
        const char* what;
        bool flip, picture;
        int brightness, hue;
    } cases[] = {{"text alone, flipped", true, false, 0, 0},
                 {"text alone, brighter", false, false, 40, 0},
                 {"watermark and text, brighter, hue turned", false, true, 40, 50},
                 {"watermark and text, flipped, hue turned", true, true, 0, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMediaFile& m = OverlayItem(source, mark, std::string("table ") + c.what, 20);
        m.FlipVertical = c.flip;
        m.Brightness = c.brightness;
        m.Hue = c.hue;
        m.PictureOverlay = c.picture;
        ASSERT_TRUE(Convert());
        ASSERT_EQ(App().MediaFiles[0].Status, "100%");
        const std::string rgb = FirstFrameRgb(out + "/" + m.DestinationTitle + ".mp4");
        ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
        const auto at = [&](int x, int y) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * 320 + x) * 3;
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        const auto near = [](std::array<int, 3> a, std::array<int, 3> b, int tolerance) {
            return std::abs(a[0] - b[0]) < tolerance && std::abs(a[1] - b[1]) < tolerance &&
                   std::abs(a[2] - b[2]) < tolerance;
        };
        const auto darkIn = [&](int y) {
            int n = 0;
            for (int x = 150; x < 200; ++x) {
                const auto p = at(x, y);
                n += p[0] < 60 && p[1] < 60 && p[2] < 60;
            }
            return n;
        };
        // The black text at 150,20 stays black and upright at the top (the
        // T's bar, its darkest row, in the glyph's upper half); nothing
        // where a flip after it would have put it.
        const TGlyphRows glyph = DarkRows(0, 120, darkIn);
        const int most = glyph.Most, darkest = glyph.Darkest, top = glyph.Top, bottom = glyph.Bottom;
        int mirrored = 0;
        for (int y = 120; y < 240; ++y)
            mirrored += darkIn(y);
        EXPECT_GT(most, 5);
        EXPECT_LT(darkest, (top + bottom) / 2) << top << ".." << bottom;
        EXPECT_EQ(mirrored, 0);
        // The picture itself: the band (red, or turned with the hue) at the
        // top unless flipped, the field's colour at the other end.
        const auto field = at(200, 120);
        const auto distance = [](std::array<int, 3> a, std::array<int, 3> b) {
            return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        };
        EXPECT_GT(distance(at(200, c.flip ? 225 : 15), field), 150);
        EXPECT_LT(distance(at(200, c.flip ? 15 : 225), field), 30);
        if (c.picture) {
            // The watermark at its own colours: green above magenta.
            EXPECT_TRUE(near(at(68, 63), {0, 255, 0}, 50)) << at(68, 63)[0] << " " << at(68, 63)[1] << " " << at(68, 63)[2];
            EXPECT_TRUE(near(at(68, 73), {255, 0, 255}, 50)) << at(68, 73)[0] << " " << at(68, 73)[1] << " " << at(68, 73)[2];
        }
    }
}

TEST_F(ConversionRunTest, ThreeClipsJoinIntoOne)
{
    AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    for (const char* name : {"one.mp4", "two.mp4", "three.mp4"})
        AddItem(Mp4(name), 320, 240).TimeEnd = 1000000;
    run.JoinButtonClick();
    ASSERT_TRUE(run.JoinAllVideos);
    ASSERT_TRUE(Convert());
    const std::string joined = out + "/All Videos Joined in One.mp4";
    EXPECT_NEAR(Number(joined, "-show_entries format=duration"), 3.0, 0.2);
    for (const TMediaFile& m : App().MediaFiles)
        EXPECT_EQ(m.Status, "100%");
    // The parts are the run's own and go when it ends; the join stays.
    const std::string folder = run.RunFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(App().RunTempFiles.empty());
    EXPECT_TRUE(std::filesystem::exists(joined));
}

// Two checked items that would write one file both convert: the later one
// takes the next free name, and the events log says which and why.
TEST_F(ConversionRunTest, ItemsOfOneNameConvertUnderFreeNames)
{
    AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    for (const char* folder : {"one", "two"})
        std::filesystem::create_directories(dir_.file(folder));
    AddItem(Mp4("one/clip.mp4", 1), 320, 240).TimeEnd = 1000000;
    AddItem(Mp4("two/clip.mp4", 2), 320, 240).TimeEnd = 2000000;
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(window.Messages.empty()) << window.Messages[0];
    for (const TMediaFile& m : App().MediaFiles)
        EXPECT_EQ(m.Status, "100%");
    EXPECT_NEAR(Number(out + "/clip.mp4", "-show_entries format=duration"), 1.0, 0.2);
    EXPECT_NEAR(Number(out + "/clip (2).mp4", "-show_entries format=duration"), 2.0, 0.2);
    const std::string log = App().EventsLog->Text();
    EXPECT_NE(log.find("Another checked item writes the same file; converting to \"" + out + "/clip (2).mp4\""),
              std::string::npos)
        << log;
}

TEST_F(ConversionRunTest, RefusingEncoderFailsOnlyItsItem)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    TFormat h263 = VideoPreset("3GP", ".3gp", "640", "480", "25000");
    h263.VideoCodecName = "h263";
    h263.AudioCodecName = "aac";
    const int bad = AddPreset(h263);
    AddItem(Mp4("good1.mp4"), 320, 240).FormatInd = mp4;
    AddItem(Mp4("bad.mp4"), 320, 240).FormatInd = bad;
    AddItem(Mp4("good2.mp4"), 320, 240).FormatInd = mp4;
    ASSERT_TRUE(Convert());
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_EQ(App().MediaFiles[1].Status, "Failed");
    EXPECT_TRUE(App().MediaFiles[1].Checked);
    EXPECT_EQ(App().MediaFiles[2].Status, "100%");
    EXPECT_TRUE(std::filesystem::exists(out + "/good2.mp4"));
    EXPECT_FALSE(std::filesystem::exists(out + "/bad.3gp"));
    // What the encoder refused is told plainly, titled as an error, with
    // no error report: the file named, what the engine said, what to change.
    EXPECT_TRUE(Marks().empty());
    EXPECT_TRUE(window.Messages.empty());
    ASSERT_EQ(window.Errors.size(), 1u);
    const std::string& text = window.Errors[0];
    EXPECT_EQ(text.rfind("\"bad.mp4\": The chosen format and settings cannot convert this file.\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("The converter says: Error while opening encoder"), std::string::npos) << text;
    EXPECT_NE(text.find("Choose another format for it or change its settings"), std::string::npos) << text;
}

// A song without a cover through the shipped animated-picture format: the
// format keeps no sound and the song has no picture, so nothing is left to
// write. That is the user's choice to change, told plainly with the file's
// name, not a fault of the program worth an error report.
TEST_F(ConversionRunTest, ASongThroughTheGifPresetIsToldPlainly)
{
    StartApplicationCore(BuildFolder(), nullptr);
    App().TempFilesFolder = dir_.file("temp");
    const std::string song = Clip("song.mp3", std::string(AudioIn) + " -c:a libmp3lame");
    App().OpenDialogFiles.push_back(song);
    TTestLoadingDialog dialog;
    LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    TMediaFile& m = App().MediaFiles[0];
    bool found = false;
    for (std::size_t p = 0; p < App().Profiles.size() && !found; ++p)
        for (std::size_t f = 0; f < App().Profiles[p].Formats.size() && !found; ++f)
            if (App().Profiles[p].Formats[f].FormatExt == ".gif") {
                m.ProfileInd = static_cast<int>(p);
                m.FormatInd = static_cast<int>(f);
                found = true;
            }
    ASSERT_TRUE(found);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(m.Status, "Failed");
    EXPECT_FALSE(std::filesystem::exists(out + "/song.gif"));
    EXPECT_TRUE(Marks().empty());
    EXPECT_TRUE(PendingReports().empty());
    EXPECT_TRUE(window.Messages.empty());
    ASSERT_EQ(window.Errors.size(), 1u);
    const std::string& text = window.Errors[0];
    EXPECT_EQ(text.rfind("\"song.mp3\": The chosen format and settings cannot convert this file.\r\n", 0), 0u) << text;
    EXPECT_NE(text.find("The converter says: Output file #0 does not contain any stream"), std::string::npos) << text;
    EXPECT_NE(text.find("Choose another format for it or change its settings"), std::string::npos) << text;
}

// The engine's own statement of a program fault, raised in a run (here in
// the video hook, where the program draws into the frames): it keeps the
// error report and is not told as a refusal of the file.
struct TFaultyHook : TObject {
    void Draw(TObject*, THookInfo*) { throw FFmpegException("Never occur"); }
};

TEST_F(ConversionRunTest, AFaultOfTheProgramInARunKeepsTheErrorReport)
{
    AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    TMediaFile& m = AddItem(Mp4("fault.mp4"), 320, 240);
    m.TextOverlay = true;
    m.OverlayText = "T";
    m.OverlayTextFont.reset(new TFont);
    // A temporary folder whose name the filter graph cannot take: the text
    // is drawn by the hook.
    App().TempFilesFolder = dir_.file("temp \"quoted\"");
    std::filesystem::create_directories(App().TempFilesFolder);
    TFaultyHook hook;
    encoder.OnVideoInputHook = TEncoderVideoHookEvent::Bind(&hook, &TFaultyHook::Draw);
    ASSERT_TRUE(Convert());
    EXPECT_EQ(App().MediaFiles[0].Status, "Failed");
    EXPECT_TRUE(window.Errors.empty()) << window.Errors[0];
    EXPECT_TRUE(window.Messages.empty());
    EXPECT_EQ(Marks(), std::vector<std::string>{"CLM_Terminate"});
}

// The user's own mistakes found as the run is set up are told plainly,
// naming the file and what to change: no error report, nothing started,
// the rows as they were.
TEST_F(ConversionRunTest, TheUsersMistakesBeforeTheRunAreToldPlainly)
{
    struct TCase {
        const char* Name;
        std::function<void()> Make;
        const char* Said;
    };
    const TCase cases[] = {
        // 252 bytes and ".ts": the MP4 output's name would be 256 bytes.
        {"a source name that makes an output name too long",
         [this] {
             const std::string name = std::string(252, 'n') + ".ts";
             AddItem(Clip(name, std::string(VideoIn) + " -c:v mpeg2video"), 320, 240);
         },
         "the title is too long to name a file in the output folder. Shorten it."},
        {"a typed title too long for the folder",
         [this] { AddItem(Mp4("clip.mp4"), 320, 240).DestinationTitle = std::string(300, 't'); },
         "the title is too long to name a file in the output folder. Shorten it."},
        // A hand-edited custom preset whose extra parameters do not parse.
        {"extra parameters that do not parse",
         [this] {
             App().Profiles[0].Formats[0].ExtraParam = "-nosuchoption 7";
             AddItem(Mp4("clip.mp4"), 320, 240);
         },
         "\"clip.mp4\": The chosen format and settings cannot convert this file.\r\nThe converter says: "},
        {"a source replaced with something that is not media",
         [this] {
             const std::string file = Mp4("gone.mp4");
             AddItem(file, 320, 240);
             WriteTextFile(file, "not a video any more");
         },
         "\"gone.mp4\": The converter cannot read this file.\r\nThe converter says: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetApplicationData();
        App().TempFilesFolder = dir_.file("temp");
        AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
        c.Make();
        window.Messages.clear();
        window.Errors.clear();
        ClearPendingReports();
        const int ends = window.Ends;
        run.StartButtonClick();
        EXPECT_FALSE(run.ProcessUpdateTimerEnabled);
        EXPECT_EQ(window.Ends, ends);
        EXPECT_TRUE(Marks().empty()) << PendingReports()[0].Message;
        EXPECT_EQ(App().MediaFiles[0].Status, "Ready");
        EXPECT_TRUE(std::filesystem::is_empty(out));
        // Titled as an error, as the same refusal at a task's end is.
        EXPECT_TRUE(window.Messages.empty()) << window.Messages[0];
        EXPECT_EQ(window.Errors.size(), 1u);
        if (!window.Errors.empty())
            EXPECT_NE(window.Errors[0].find(c.Said), std::string::npos) << window.Errors[0];
    }
    ClearPendingReports();
}

// A row a run left failed, stopped or warned, converted again with a
// mistake the converter refuses before the run starts, stays as it was, whole:
// the failure's cross with its word and the reason its hint tells.
TEST_F(ConversionRunTest, ARunThatCannotStartLeavesWhatTheLastRunToldOnTheRow)
{
    struct TCase {
        const char* Name;
        float S;
        const char* Status;
        bool Failed;
    };
    const TCase cases[] = {{"failed", -2.0f, "Failed", true},
                           {"stopped", -2.0f, "Cancelled", false},
                           {"warned", WarningStatus, "Warning", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetApplicationData();
        App().TempFilesFolder = dir_.file("temp");
        AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
        // Extra parameters the converter refuses once the tasks are built.
        App().Profiles[0].Formats[0].ExtraParam = "-nosuchoption 7";
        TMediaFile& item = AddItem(Mp4("clip.mp4"), 320, 240);
        item.StatusS = c.S;
        item.Status = c.Status;
        item.StatusReason = "what the last run said";
        item.StatusFailed = c.Failed;
        window.Errors.clear();
        run.StartButtonClick();
        EXPECT_FALSE(run.ProcessUpdateTimerEnabled);
        EXPECT_EQ(window.Errors.size(), 1u);
        const TMediaFile& after = App().MediaFiles[0];
        EXPECT_EQ(after.Status, c.Status);
        EXPECT_EQ(after.StatusS, c.S);
        EXPECT_EQ(after.StatusReason, "what the last run said");
        EXPECT_EQ(after.StatusFailed, c.Failed) << "the word and the picture of the row disagree";
    }
    ClearPendingReports();
}

// A file of the output's name is there and the numbered name would be too
// long for the folder: the number goes on a shortened title, the user's
// file is kept.
TEST_F(ConversionRunTest, ANumberedNameTooLongForTheFolderIsShortened)
{
    AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const std::string title(250, 'a');
    AddItem(Mp4("clip.mp4"), 320, 240).DestinationTitle = title;
    WriteTextFile(out + "/" + title + ".mp4", "the user's own file");
    ASSERT_TRUE(Convert());
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_TRUE(Marks().empty());
    EXPECT_EQ(ReadTextFile(out + "/" + title + ".mp4"), "the user's own file");
    const std::string numbered = out + "/" + std::string(255 - 8, 'a') + " (2).mp4";
    EXPECT_TRUE(std::filesystem::exists(numbered));
    EXPECT_GT(Number(numbered, "-show_entries format=duration"), 0.5);
}

// The output folder's disk fills during the run (the process may write no
// more than 16 KB to a file): the folder and the system's reason are told,
// in the user's language, not a refusal of the format.
TEST_F(ConversionRunTest, AFullDiskNamesTheFolderNotTheFormat)
{
    AddPreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string clip = Mp4("clip.mp4", 2);
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        if (language == 1) {
            ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
            App().ShownLanguageIndex = 1;
            App().MediaFiles.clear();
        }
        AddItem(clip, 320, 240);
        window.Errors.clear();
        {
            TFileSizeLimit full(16 * 1024);
            ASSERT_TRUE(Convert());
        }
        EXPECT_TRUE(Marks().empty());
        ASSERT_EQ(window.Errors.size(), 1u);
        const std::string& text = window.Errors[0];
        // A file past what its disk takes is not a full disk: room made
        // there would not help.
        const std::string told = TranslateText("Cannot write into the folder") + " \"" + out +
                                 "\": File too large\r\n" +
                                 TranslateText("The file grew larger than that disk takes (4 GB on a FAT32 disk): "
                                               "choose an output folder on another disk, then convert it again.");
        EXPECT_EQ(text, "\"clip.mp4\": " + told);
        EXPECT_EQ(text.find(TranslateText("The chosen format and settings cannot convert this file.")),
                  std::string::npos);
        // The row's hint says what the message says, not the engine's words.
        EXPECT_EQ(App().MediaFiles[0].Status, TranslateText("Failed"));
        EXPECT_EQ(App().MediaFiles[0].StatusReason, told);
        if (language == 1)
            EXPECT_NE(text.find("No se puede escribir en la carpeta"), std::string::npos) << text;
    }
    App().TranslationTable.clear();
    App().ShownLanguageIndex = 0;
}

// libx264's first pass writes its statistics beside the output: a disk
// that fills under them (the process may write no more than 8 KB to a file)
// is told with the output folder and the system's reason, in the user's
// language, not as the encoder's bare error number; the pass leaves no
// statistics behind. The output folder is typed with ".." in it.
TEST_F(ConversionRunTest, LibX264sFirstPassOnAFullDiskNamesTheOutputFolder)
{
    namespace fs = std::filesystem;
    TFormat preset = VideoPreset("MP4", ".mp4", "320", "240", "25000");
    preset.VideoBitRate = "20000";
    preset.ExtraParam = "-an -pass 1";
    AddPreset(preset);
    const std::string clip = Mp4("clip.mp4", 2);
    const std::string typed = out + "/../" + fs::path(out).filename().string();
    window.Folder = typed;
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        if (language == 1) {
            ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
            App().ShownLanguageIndex = 1;
            App().MediaFiles.clear();
        }
        AddItem(clip, 320, 240);
        window.Errors.clear();
        {
            TFileSizeLimit full(8 * 1024);
            ASSERT_TRUE(Convert());
        }
        EXPECT_TRUE(Marks().empty());
        ASSERT_EQ(window.Errors.size(), 1u);
        const std::string told = TranslateText("Cannot write into the folder") + " \"" + typed +
                                 "\": File too large\r\n" +
                                 TranslateText("The file grew larger than that disk takes (4 GB on a FAT32 disk): "
                                               "choose an output folder on another disk, then convert it again.");
        EXPECT_EQ(window.Errors[0], "\"clip.mp4\": " + told);
        EXPECT_EQ(App().MediaFiles[0].StatusReason, told);
        for (const auto& f : fs::directory_iterator(out))
            EXPECT_EQ(f.path().filename().string().find("vavorarez2pass"), std::string::npos) << f.path();
    }
    App().TranslationTable.clear();
    App().ShownLanguageIndex = 0;
}

// The default two-pass log is beside the output: it is placed by the
// output folder however the folder was typed (relative, with "." or ".."),
// by -passlogfile only when it is elsewhere.
TEST_F(ConversionRunTest, TheDefaultLogIsPlacedByTheOutputFolderHoweverItIsTyped)
{
    namespace fs = std::filesystem;
    const std::string cwd = fs::current_path().string();
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    const std::string log = out + "/clip-vavorarez2pass-0.log";
    const std::string text = "Cannot write log file " + log + " for pass-1 encoding: No space left on device";
    const TFailedFile place{"as typed", TFolderSetting::OutputFolder};
    for (const std::string& typed : {out, out + "/", out + "/.", out + "/../out", std::string("out"),
                                     std::string("./out/"), std::string("out/../out")}) {
        SCOPED_TRACE(typed);
        const TFailedFile f = FailedFileOf(text, typed, place);
        EXPECT_EQ(f.Folder, "as typed");
        EXPECT_EQ(f.Setting, TFolderSetting::OutputFolder);
    }
    // Elsewhere, it is the extra parameters'.
    const TFailedFile other = FailedFileOf(text, dir_.file("temp"), place);
    EXPECT_EQ(other.Folder, out);
    EXPECT_EQ(other.Setting, TFolderSetting::PassLog);
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

// A part of a join that its second pass cannot read back is told as a
// folder the run may not read, not one it may not write into.
TEST_F(ConversionRunTest, APartThatCannotBeReadIsToldAsARead)
{
    const std::string folder = dir_.file("temp");
    const std::string engine = folder + "/run-1/vid1.mp4: Permission denied";
    const std::string told = FolderFailureText({folder, TFolderSetting::TemporaryFolder, true}, engine, false);
    EXPECT_EQ(told, TranslateText("Cannot read from the folder") + " \"" + folder + "\": Permission denied\r\n" +
                        TranslateText("Choose a temporary folder that you may read and write in Preferences, then "
                                      "convert it again."));
    // Written, it stays a folder that takes no file.
    EXPECT_EQ(FolderFailureText({folder, TFolderSetting::TemporaryFolder}, engine, false)
                  .rfind(TranslateText("Cannot write into the folder"), 0),
              0u);
}

// An encoder that refuses a value the user wrote in a preset is told by the
// option and the value, as a value the option table refuses is; the events
// log keeps the engine's whole text.
TEST_F(ConversionRunTest, AnEncodersRefusedValueIsToldByTheOptionAndTheValue)
{
    TFormat preset = VideoPreset("MP4", ".mp4", "320", "240", "25000");
    preset.ExtraParam = "-crf abc";
    AddPreset(preset);
    AddItem(Mp4("clip.mp4"), 320, 240);
    ASSERT_TRUE(Convert());
    ASSERT_EQ(window.Errors.size(), 1u);
    EXPECT_EQ(window.Errors[0], "\"clip.mp4\": " + TranslateText("The chosen format and settings cannot convert this "
                                                                  "file.") +
                                    "\r\n" + TranslateText("The converter says") +
                                    ": Error setting option crf to value abc.\r\n" +
                                    TranslateText("Choose another format for it or change its settings, then convert "
                                                  "it again."));
    EXPECT_EQ(App().MediaFiles[0].StatusReason, window.Errors[0].substr(std::string("\"clip.mp4\": ").size()));
    const std::string log = App().EventsLog->Text();
    EXPECT_NE(log.find("Error while opening encoder for output stream #0:0 (video) - maybe incorrect parameters"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("(Error setting option crf to value abc.)"), std::string::npos) << log;
    // Other encoder refusals keep the stream and the library's reason, without
    // the advice to read the log.
    const struct {
        std::string Engine, Shown;
    } cases[] = {
        {"Error while opening encoder for output stream #0:1 (audio) - maybe incorrect parameters such as "
         "bit_rate, rate, width or height. Please check error log message(reported by FFLogger) to find out more "
         "detail information. (Specified sample rate 7 is not supported)",
         "Error while opening encoder for output stream #0:1 (audio): Specified sample rate 7 is not supported"},
        {"Error while opening encoder for output stream #0:0 (video) - maybe incorrect parameters such as "
         "bit_rate, rate, width or height. Please check error log message(reported by FFLogger) to find out more "
         "detail information.",
         "Error while opening encoder for output stream #0:0 (video)"},
        {"Invalid duration specification for t: abc", "Invalid duration specification for t: abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConverterWords(c.Engine), c.Shown);
}

// A file the task writes beside its output fails, or a join's part in the
// run's own folder: the message names the folder of the file that failed
// (not the output folder, not the run's folder that goes with the run) and
// the setting that places it.
TEST_F(ConversionRunTest, AFailedFileIsToldWithItsOwnFolderAndSetting)
{
    namespace fs = std::filesystem;
    // A folder no file can be made in, not even by root (a read-only mount
    // says so too).
    const std::string locked = "/sys";
    const std::string clip = Mp4("clip.mp4", 2);
    const std::string cwd = fs::current_path().string();
    struct TCase {
        const char* Name;
        std::string ExtraParam;
        bool Join;
        std::string Folder;
        std::string Advice;
        const char* Codec = "mpeg4";
    } cases[] = {
        // A two-pass log named without a folder goes into the process's
        // current folder.
        {"the pass-1 log", "-pass 1 -passlogfile ffmpeg2pass", false, locked,
         "The two-pass log is written there: name it in another folder with -passlogfile in the format's extra "
         "parameters, then convert it again."},
        // libx264 writes its statistics itself.
        {"libx264's pass-1 log", "-pass 1 -passlogfile x264pass", false, locked,
         "The two-pass log is written there: name it in another folder with -passlogfile in the format's extra "
         "parameters, then convert it again.",
         "libx264"},
        {"a -vstats_file", "-vstats_file " + locked + "/tarnello-stats.log", false, locked,
         "The statistics file of -vstats_file is written there: name it in another folder in the format's extra "
         "parameters, then convert it again."},
        // The parts are 16 KB at most: the first pass fails in the run's folder.
        {"a join's first pass", "", true, dir_.file("temp"),
         "The file grew larger than that disk takes (4 GB on a FAT32 disk): choose a temporary folder on another "
         "disk in Preferences, then convert it again."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ResetApplicationData();
        App().TempFilesFolder = dir_.file("temp");
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 1;
        run.JoinAllVideos = false;
        TFormat preset = VideoPreset("MP4", ".mp4", "320", "240", "25000");
        preset.VideoCodecName = c.Codec;
        preset.ExtraParam = c.ExtraParam;
        AddPreset(preset);
        AddItem(clip, 320, 240).TimeEnd = 2000000;
        if (c.Join) {
            AddItem(clip, 320, 240).TimeEnd = 2000000;
            run.JoinButtonClick();
            ASSERT_TRUE(run.JoinAllVideos);
        }
        window.Errors.clear();
        window.Messages.clear();
        ClearPendingReports();
        ASSERT_EQ(chdir(locked.c_str()), 0);
        {
            std::optional<TFileSizeLimit> full;
            if (c.Join)
                full.emplace(16 * 1024);
            run.StartButtonClick();
            ServeUntil([&] { return !run.Running(); });
        }
        ASSERT_EQ(chdir(cwd.c_str()), 0);
        EXPECT_TRUE(PendingReports().empty()) << PendingReports()[0].Message;
        EXPECT_TRUE(window.Messages.empty()) << window.Messages[0];
        ASSERT_FALSE(window.Errors.empty());
        const std::string& text = window.Errors[0];
        const std::string folder = TranslateText("Cannot write into the folder") + " \"" + c.Folder + "\": ";
        EXPECT_NE(text.find(folder), std::string::npos) << text;
        EXPECT_NE(text.find("\r\n" + c.Advice), std::string::npos) << text;
        EXPECT_EQ(text.find(out), std::string::npos) << text;
        EXPECT_EQ(text.find("/run-"), std::string::npos) << text;
        // Each row that failed says the same in its hint.
        for (const TMediaFile& m : App().MediaFiles)
            if (m.StatusFailed)
                EXPECT_NE(m.StatusReason.find(folder), std::string::npos) << m.StatusReason;
        if (run.JoinAllVideos)
            run.JoinButtonClick();
    }
}

// A format whose extra parameters name a statistics file, in a run of two
// items: a name the converter makes itself (-vstats, by the time of day)
// gives each item a file of its own, and both convert; one file the user's
// setting names for both (-passlogfile, -vstats_file) is told by the items'
// titles, the file and the setting to change, in the user's language, not
// by the converter's task number nor as a format to choose.
TEST_F(ConversionRunTest, AStatisticsFileOfTheFormatInARunOfTwoItems)
{
    namespace fs = std::filesystem;
    const std::string cwd = fs::current_path().string();
    const std::string work = dir_.file("work");
    fs::create_directories(work);
    const std::string a = Mp4("a.mp4"), b = Mp4("b.mp4");
    // A join's parts share one format: the advice there is what that one
    // format can do, and following it the join runs.
    const std::string joinPassAdvice =
        "The parts of a join share one format: take -passlogfile out of its extra parameters (each part then "
        "writes its own two-pass log), then convert them again.";
    const std::string joinStatsAdvice =
        "The parts of a join share one format: write -vstats instead of -vstats_file in its extra parameters "
        "(each part then writes its own statistics file), then convert them again.";
    const struct {
        std::string ExtraParam;
        bool Join;
        std::string File;    // the file both would write; "" when both convert
        std::string Advice;
        int Logs;            // statistics files a run that converts leaves in the folder
    } cases[] = {
        {"-vstats", false, "", "", 2},
        {"-pass 1 -passlogfile " + work + "/stats", false, work + "/stats-0.log",
         "Name another two-pass log for one of them with -passlogfile in its format's extra parameters, then "
         "convert them again.", 0},
        {"-vstats_file " + work + "/v.log", false, work + "/v.log",
         "Name another statistics file for one of them with -vstats_file in its format's extra parameters, then "
         "convert them again.", 0},
        {"-pass 1 -passlogfile " + work + "/stats", true, work + "/stats-0.log", joinPassAdvice, 0},
        {"-pass 1", true, "", "", 0},
        {"-vstats_file " + work + "/v.log", true, work + "/v.log", joinStatsAdvice, 0},
        // the parts' own (one run keeps its tasks' files apart) and the
        // joined file's, which the next run names by the time of day: within
        // the second the parts began it takes the next free name, and every
        // file stays
        {"-vstats", true, "", "", 3},
    };
    ASSERT_EQ(chdir(work.c_str()), 0);
    for (const int language : {0, 1}) {
        if (language == 1) {
            ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
            App().ShownLanguageIndex = 1;
        }
        for (const auto& c : cases) {
            // The joins that convert say nothing: once is enough.
            if (c.Join && c.File.empty() && language == 1)
                continue;
            SCOPED_TRACE(c.ExtraParam + (c.Join ? ", joined" : "") + (language ? " (es)" : ""));
            App().MediaFiles.clear();
            TFormat preset = VideoPreset("MP4", ".mp4", "320", "240", "25000");
            preset.VideoCodecName = "mpeg4";
            preset.ExtraParam = c.ExtraParam;
            const int format = AddPreset(preset);
            AddItem(a, 320, 240).FormatInd = format;
            AddItem(b, 320, 240).FormatInd = format;
            if (c.Join) {
                run.JoinButtonClick();
                ASSERT_TRUE(run.JoinAllVideos);
            }
            for (const auto& f : fs::directory_iterator(work))
                fs::remove(f.path());
            window.Errors.clear();
            window.Messages.clear();
            ClearPendingReports();
            const int ends = window.Ends;
            run.StartButtonClick();
            // A join ends twice: its parts, then the joined file.
            ASSERT_TRUE(ServeUntil([&] { return !run.Running() && !run.JoinConvertedFilesNow; }));
            EXPECT_TRUE(Marks().empty());
            EXPECT_TRUE(window.Messages.empty()) << window.Messages[0];
            if (c.Join) {
                run.JoinButtonClick();  // Unjoin All, for the next case
                ASSERT_FALSE(run.JoinAllVideos);
            }
            if (c.File.empty()) {
                EXPECT_TRUE(window.Errors.empty()) << window.Errors[0];
                EXPECT_GT(window.Ends, ends) << "the run did not end";
                int logs = 0;
                for (const auto& f : fs::directory_iterator(work))
                    logs += f.path().filename().string().rfind("vstats_", 0) == 0;
                EXPECT_EQ(logs, c.Logs);
                // A join's parts write their two-pass logs beside the joined
                // file, each named after it and the part; no other run leaves
                // one in the output folder.
                std::vector<std::string> passLogs;
                for (const auto& f : fs::directory_iterator(App().OutputFolder))
                    if (f.path().filename().string().find("2pass") != std::string::npos) {
                        passLogs.push_back(f.path().filename().string());
                        fs::remove(f.path());
                    }
                const bool passOneJoin = c.Join && c.ExtraParam == "-pass 1";
                EXPECT_EQ(passLogs.empty(), !passOneJoin);
                for (const std::string& l : passLogs)
                    EXPECT_EQ(l.rfind("All Videos Joined in One-", 0), 0u) << l;
                for (const TMediaFile& m : App().MediaFiles)
                    EXPECT_FALSE(m.StatusFailed) << m.StatusReason;
                if (c.Join)
                    EXPECT_TRUE(fs::exists(App().OutputFolder + "/All Videos Joined in One.mp4"));
                continue;
            }
            ASSERT_EQ(window.Errors.size(), 1u);
            if (language == 1) {
                EXPECT_NE(TranslateText(c.Advice), c.Advice) << "not in Spanish";
            }
            EXPECT_EQ(window.Errors[0], "\"a.mp4\", \"b.mp4\": " +
                                            TranslateText("These items would write one statistics file") + ": \"" +
                                            c.File + "\"\r\n" + TranslateText(c.Advice) + "\r\n" +
                                            ExtraParametersPlaceText());
        }
    }
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    App().TranslationTable.clear();
    App().ShownLanguageIndex = 0;
}

TEST_F(ConversionRunTest, StopMidRunKeepsFinishedItems)
{
    AddPreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    App().CustomCPUNumber = 1;
    AddItem(Mp4("first.mp4"), 320, 240);
    AddItem(Mp4("long.mp4", 60), 320, 240);
    AddItem(Mp4("third.mp4"), 320, 240);
    run.StartButtonClick();
    // Stop once the second task has written something.
    ASSERT_TRUE(ServeUntil([&] { return App().MediaFiles[1].StatusS > 1; }));
    run.StopBtnClick();
    ASSERT_TRUE(ServeUntil([&] { return window.Ends > 0; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_EQ(App().MediaFiles[1].Status, "Cancelled");
    EXPECT_EQ(App().MediaFiles[2].Status, "Cancelled");
    // What was written of the stopped file plays.
    EXPECT_GT(Number(out + "/long.mp4", "-show_entries format=duration"), 0.0);
    // A task that never ran leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(out + "/third.mp4"));
}

TEST_F(ConversionRunTest, PauseThenStopEnds)
{
    AddPreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    AddItem(Mp4("long.mp4", 60), 320, 240);
    run.StartButtonClick();
    run.PauseBtnClick();
    EXPECT_TRUE(encoder.Paused());
    EXPECT_TRUE(window.Start);
    run.StopBtnClick();
    ASSERT_TRUE(ServeUntil([&] { return window.Ends > 0; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "Cancelled");
}

TEST_F(ConversionRunTest, ZeroThreadsStillRunOnAThread)
{
    AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    App().CustomCPUNumber = 0;
    AddItem(Mp4(), 320, 240);
    run.StartButtonClick();
    // Tasks run inside Start would have delivered the run's end before it
    // returned; from a thread the end waits for the main thread.
    EXPECT_EQ(window.Ends, 0);
    ASSERT_TRUE(ServeUntil([&] { return window.Ends > 0; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
}

TEST_F(ConversionRunTest, EveryShippedPresetConvertsAClip)
{
    StartApplicationCore(BuildFolder(), nullptr);
    App().TempFilesFolder = dir_.file("temp");
    App().UseAllCPUs = false;
    App().CustomCPUNumber = 2;
    // 30 frames a second: no preset's fixed rate, so a kept rate shows.
    const std::string clip = Clip("clip30.mp4", "-f lavfi -i testsrc=size=320x240:rate=30:duration=1"
                                                " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1"
                                                " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
    int n = 0, keptSize = 0, keptRate = 0;
    for (int p = 0; p < static_cast<int>(App().Profiles.size()); ++p) {
        for (int f = 0; f < static_cast<int>(App().Profiles[static_cast<std::size_t>(p)].Formats.size()); ++f) {
            TMediaFile& m = AddItem(clip, 320, 240);
            m.ProfileInd = p;
            m.FormatInd = f;
            m.DestinationTitle = "preset" + std::to_string(n++);
            m.TimeEnd = 1000000;
        }
    }
    ASSERT_GT(n, 5);
    ASSERT_TRUE(Convert());
    for (const TMediaFile& m : App().MediaFiles) {
        const TFormat* preset = ItemPreset(m);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(m.Status, "100%") << preset->Title;
        const std::string file = out + "/" + m.DestinationTitle + preset->FormatExt;
        // One ffprobe run per file: a line for each stream, then the format's.
        const std::string probe = "\n" + ShellOutput("ffprobe -v error -show_entries stream=codec_type,width,height,"
                                                     "r_frame_rate:format=duration -of compact=p=0 '" + file + "' 2>&1");
        const std::size_t at = probe.find("\nduration=");
        EXPECT_NEAR(at == std::string::npos ? -1 : std::atof(probe.c_str() + at + 10), 1.0, 0.25)
            << preset->Title << ":" << probe;
        // The first video stream's entries (codec_type first), "" if none.
        std::string video;
        if (const std::size_t v = probe.find("codec_type=video|"); v != std::string::npos)
            video = probe.substr(v, probe.find('\n', v) - v);
        EXPECT_EQ(video.empty(), IsAudioPreset(*preset)) << preset->Title << ":" << probe;
        if (IsAudioPreset(*preset))
            continue;
        // A size or rate the preset leaves empty is the source's.
        if (KeepsSourceSize(*preset)) {
            ++keptSize;
            EXPECT_NE(video.find("|width=320|height=240|"), std::string::npos) << preset->Title << ": " << video;
        }
        if (preset->FrameRate.empty()) {
            ++keptRate;
            EXPECT_NE((video + "|").find("|r_frame_rate=30/1|"), std::string::npos) << preset->Title << ": " << video;
        }
    }
    EXPECT_GT(keptSize, 0);
    EXPECT_GT(keptRate, 0);
}

// A suite of its own: its run of every preset goes on beside the others.
class CoverSongRunTest : public ConversionRunTest {};

TEST_F(CoverSongRunTest, EveryShippedPresetConvertsASongWithItsCover)
{
    // Music files carry a cover picture: a video preset shows it as a still
    // for the whole song, an audio preset leaves it out; the sound is whole.
    StartApplicationCore(BuildFolder(), nullptr);
    App().TempFilesFolder = dir_.file("temp");
    App().UseAllCPUs = false;
    App().CustomCPUNumber = 4;
    const std::string song = dir_.file("song.mp3");
    ASSERT_TRUE(MakeCoverSong(song, 2, "0x2040E0"));
    // The sound's length as the ffmpeg tool decodes it: every sample,
    // counted at 8 kHz mono.
    const auto soundSeconds = [](const std::string& file) {
        const std::string pcm =
            ShellOutput("ffmpeg -v error -nostdin -i '" + file + "' -map 0:a:0 -ac 1 -ar 8000 -f s16le pipe:1");
        return static_cast<double>(pcm.size()) / 2 / 8000;
    };
    const double source = soundSeconds(song);
    ASSERT_NEAR(source, 2.0, 0.1);
    int n = 0;
    for (int p = 0; p < static_cast<int>(App().Profiles.size()); ++p)
        for (int f = 0; f < static_cast<int>(App().Profiles[static_cast<std::size_t>(p)].Formats.size()); ++f)
            App().OpenDialogFiles.push_back(song), ++n;
    ASSERT_GT(n, 5);
    TTestLoadingDialog dialog;
    LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
    ASSERT_EQ(static_cast<int>(App().MediaFiles.size()), n);
    n = 0;
    for (int p = 0; p < static_cast<int>(App().Profiles.size()); ++p) {
        for (int f = 0; f < static_cast<int>(App().Profiles[static_cast<std::size_t>(p)].Formats.size()); ++f) {
            TMediaFile& m = App().MediaFiles[static_cast<std::size_t>(n)];
            m.ProfileInd = p;
            m.FormatInd = f;
            m.DestinationTitle = "song" + std::to_string(n++);
        }
    }
    ASSERT_TRUE(Convert());
    EXPECT_TRUE(PendingReports().empty());
    EXPECT_TRUE(window.Messages.empty()) << (window.Messages.empty() ? "" : window.Messages[0]);
    for (const TMediaFile& m : App().MediaFiles) {
        const TFormat* preset = ItemPreset(m);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(m.Status, "100%") << preset->Title << ": " << m.StatusReason;
        const std::string file = out + "/" + m.DestinationTitle + preset->FormatExt;
        // The whole file decodes without a complaint.
        EXPECT_EQ(ShellOutput("ffmpeg -v error -nostdin -i '" + file + "' -f null - 2>&1"), "") << preset->Title;
        // The sound is all there: within a frame of the source's (a format
        // without sound, the animated picture, has none to keep).
        if (!preset->AudioCodecName.empty())
            EXPECT_NEAR(soundSeconds(file), source, 0.05) << preset->Title;
        const std::string rateText = ShellOutput("ffprobe -v error -select_streams v -show_entries "
                                                 "stream=r_frame_rate -of csv=p=0 '" + file + "'");
        if (IsAudioPreset(*preset)) {
            EXPECT_EQ(rateText, "") << preset->Title;
            continue;
        }
        // A still over the whole sound: its last picture ends within a frame
        // of the sound's end (some encoders store a repeated picture as no
        // picture at all, so the pictures' times count, not their number).
        int num = 0, den = 1;
        ASSERT_EQ(std::sscanf(rateText.c_str(), "%d/%d", &num, &den), 2) << preset->Title << ": " << rateText;
        ASSERT_GT(num, 0);
        const double rate = static_cast<double>(num) / den;
        // (Times from the first picture's: MPEG program streams start later,
        // and give some packets only a decoding time.)
        double firstPicture = 1e9, lastPicture = -1;
        std::istringstream times(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                             "packet=pts_time,dts_time -of csv=p=0 '" + file + "'"));
        for (std::string t; std::getline(times, t);) {
            const std::string pts = t.substr(0, t.find(',')), dts = t.substr(t.find(',') + 1);
            const std::string& time = pts != "N/A" ? pts : dts;
            if (!time.empty() && time != "N/A") {
                firstPicture = std::min(firstPicture, std::atof(time.c_str()));
                lastPicture = std::max(lastPicture, std::atof(time.c_str()));
            }
        }
        EXPECT_NEAR(lastPicture - firstPicture + 1 / rate, source, 1.5 / rate) << preset->Title;
        // And it shows the cover, to the end.
        const std::string last = ShellOutput("ffmpeg -v error -nostdin -sseof -0.5 -i '" + file +
                                             "' -frames:v 1 -vf scale=8:8 -f rawvideo -pix_fmt rgb24 pipe:1");
        ASSERT_EQ(last.size(), 8u * 8 * 3) << preset->Title;
        const std::size_t mid = (4 * 8 + 4) * 3;
        EXPECT_NEAR(static_cast<unsigned char>(last[mid]), 0x20, 30) << preset->Title;
        EXPECT_NEAR(static_cast<unsigned char>(last[mid + 1]), 0x40, 30) << preset->Title;
        EXPECT_NEAR(static_cast<unsigned char>(last[mid + 2]), 0xE0, 30) << preset->Title;
    }
}

TEST_F(ConversionRunTest, ClosingAsksOnlyWhileARunIsActiveAndYesStopsIt)
{
    AddPreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    App().CustomCPUNumber = 1;
    AddItem(Mp4("short.mp4"), 320, 240);
    EXPECT_TRUE(run.ConfirmClose());
    ASSERT_TRUE(Convert());
    // A run that has ended is nothing to ask about.
    EXPECT_TRUE(run.ConfirmClose());
    EXPECT_TRUE(window.Questions.empty());

    AddItem(Mp4("long.mp4", 60), 320, 240);
    App().MediaFiles[0].Checked = false;
    const int ends = window.Ends;
    run.StartButtonClick();
    ASSERT_TRUE(ServeUntil([&] { return App().MediaFiles[1].StatusS > 1; }));
    window.Answer = false;
    EXPECT_FALSE(run.ConfirmClose());
    EXPECT_EQ(window.Questions, std::vector<std::string>{"A conversion is running. Stop it and exit?"});
    EXPECT_TRUE(run.Running());
    window.Answer = true;
    EXPECT_TRUE(run.ConfirmClose());
    ASSERT_TRUE(ServeUntil([&] { return window.Ends > ends; }));
    EXPECT_FALSE(run.Running());
    EXPECT_EQ(App().MediaFiles[1].Status, "Cancelled");
    // What was written before the stop plays; the earlier output is kept.
    EXPECT_GT(Number(out + "/long.mp4", "-show_entries format=duration"), 0.0);
    EXPECT_GT(Number(out + "/short.mp4", "-show_entries format=duration"), 0.9);
}

namespace {

// The main tone of a file's first sound track, in Hz, from the sign
// changes of its first channel (with some hysteresis, so that the coder's
// faint noise around silence counts none) between the first and the last;
// -1 without sound.
double ToneOf(const std::string& File)
{
    const std::string pcm = ShellOutput("ffmpeg -v error -nostdin -i '" + File +
                                        "' -map 0:a:0 -af 'pan=mono|c0=c0' -ar 48000 -f s16le pipe:1");
    const std::size_t samples = pcm.size() / 2;
    int crossings = 0, sign = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < samples; ++i) {
        std::int16_t v;
        std::memcpy(&v, pcm.data() + 2 * i, 2);
        const int now = v > 300 ? 1 : v < -300 ? -1 : 0;
        if (now == 0 || now == sign)
            continue;
        if (sign != 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
        sign = now;
    }
    if (crossings < 100)
        return -1;
    return (crossings - 1) / 2.0 / (static_cast<double>(last - first) / 48000);
}

}  // namespace

// Every entry of a film's sound-track list converts that track, also the
// first when a later one has more channels (which the converter would
// take on its own); "Disable audio" leaves the sound out.
TEST_F(ConversionRunTest, TheChosenSoundTrackIsTheOneConverted)
{
    // Quick coders: the tracks are what counts.
    TFormat mkvPreset = VideoPreset("MKV", ".mkv", "160", "120", "");
    mkvPreset.VideoCodecName = "mpeg4";
    mkvPreset.AudioCodecName = "pcm_s16le";
    mkvPreset.AudioBitRate = "";
    const int mkv = AddPreset(mkvPreset);
    struct TTrack {
        const char* Language;
        int Tone, Channels;
    };
    const std::vector<TTrack> tracks = {{"eng", 440, 2}, {"spa", 880, 6}, {"fre", 1320, 4}};
    const auto film = [&](std::size_t Count) {
        std::string args = "-f lavfi -i testsrc=size=160x120:rate=10:duration=1";
        std::string maps = " -map 0:v";
        for (std::size_t k = 0; k < Count; ++k) {
            args += " -f lavfi -i sine=frequency=" + std::to_string(tracks[k].Tone) + ":sample_rate=48000:duration=1";
            maps += " -map " + std::to_string(k + 1) + ":a";
        }
        args += maps + " -c:v mpeg4 -c:a pcm_s16le";
        for (std::size_t k = 0; k < Count; ++k)
            args += " -ac:a:" + std::to_string(k) + " " + std::to_string(tracks[k].Channels) + " -metadata:s:a:" +
                    std::to_string(k) + " language=" + tracks[k].Language;
        return Clip("film" + std::to_string(Count) + ".mkv", args);
    };
    // Each film is loaded as the program loads files, once per entry of
    // its list (the tracks, then "Disable audio"), all in one run.
    struct TCase {
        std::size_t Tracks;
        int Entry;
    };
    std::vector<TCase> cases;
    for (std::size_t count : {2u, 3u}) {
        const std::string source = film(count);
        for (int entry = 0; entry <= static_cast<int>(count); ++entry) {
            App().OpenDialogFiles = {source};
            TTestLoadingDialog dialog;
            LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
            TMediaFile& m = App().MediaFiles.back();
            ASSERT_EQ(m.AudioTracks.size(), count + 1);
            m.ProfileInd = 0;
            m.FormatInd = mkv;
            m.AudioTrackIndex = entry;
            m.DestinationTitle = "tracks" + std::to_string(count) + "-entry" + std::to_string(entry);
            cases.push_back({count, entry});
        }
    }
    ASSERT_TRUE(Convert());
    for (const TCase& c : cases) {
        const std::string file = out + "/tracks" + std::to_string(c.Tracks) + "-entry" + std::to_string(c.Entry) + ".mkv";
        const std::string what = file;
        ASSERT_TRUE(std::filesystem::exists(file)) << what;
        if (c.Entry == static_cast<int>(c.Tracks)) {
            EXPECT_EQ(Entry(file, "a", "index"), "") << what;
            continue;
        }
        const TTrack& want = tracks[static_cast<std::size_t>(c.Entry)];
        // The picture and the one track, by its language.
        EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_type,width:stream_tags=language -of "
                              "csv=p=0 '" + file + "'"),
                  "video,160\naudio," + std::string(want.Language) + "\n")
            << what;
        EXPECT_NEAR(ToneOf(file), want.Tone, want.Tone * 0.05) << what;
    }
}

namespace {

// A Matroska file of one DVD (picture) subtitle for a 160x90 picture: a
// white box from 0.1 s to 0.25 s. The ffmpeg tool cannot make pictures of
// text, so the libraries write it.
bool WriteDvdSubtitle(const std::string& AFile)
{
    AVFormatContext* out = nullptr;
    if (ff::avformat_alloc_output_context2(&out, nullptr, "matroska", AFile.c_str()) < 0)
        return false;
    const AVCodec* enc = ff::avcodec_find_encoder(AV_CODEC_ID_DVD_SUBTITLE);
    AVCodecContext* ctx = ff::avcodec_alloc_context3(enc);
    ctx->width = 160;
    ctx->height = 90;
    ctx->time_base = AVRational{1, 1000};
    bool ok = ff::avcodec_open2(ctx, enc, nullptr) == 0;
    AVStream* st = ff::avformat_new_stream(out, nullptr);
    ok = ok && st && ff::avcodec_parameters_from_context(st->codecpar, ctx) >= 0;
    if (ok)
        st->time_base = AVRational{1, 1000};
    ok = ok && ff::avio_open(&out->pb, AFile.c_str(), AVIO_FLAG_WRITE) >= 0 &&
         ff::avformat_write_header(out, nullptr) >= 0;
    std::vector<std::uint8_t> indices(40 * 20, 1);
    std::uint32_t palette[4] = {0x00000000, 0xFFFFFFFF, 0, 0};
    AVSubtitleRect rect{};
    rect.x = 20, rect.y = 20, rect.w = 40, rect.h = 20, rect.nb_colors = 4, rect.type = SUBTITLE_BITMAP;
    rect.data[0] = indices.data();
    rect.linesize[0] = 40;
    rect.data[1] = reinterpret_cast<std::uint8_t*>(palette);
    AVSubtitleRect* rects[1] = {&rect};
    AVSubtitle sub{};
    sub.end_display_time = 150;
    sub.num_rects = 1;
    sub.rects = rects;
    sub.pts = 100000;
    std::vector<std::uint8_t> buf(65536);
    const int n = ok ? ff::avcodec_encode_subtitle(ctx, buf.data(), static_cast<int>(buf.size()), &sub) : -1;
    AVPacket* pkt = ff::av_packet_alloc();
    ok = ok && n > 0 && pkt && ff::av_new_packet(pkt, n) >= 0;
    if (ok) {
        std::memcpy(pkt->data, buf.data(), static_cast<std::size_t>(n));
        pkt->pts = pkt->dts = 100;
        pkt->duration = 150;
        ff::av_packet_rescale_ts(pkt, AVRational{1, 1000}, st->time_base);
        ok = ff::av_interleaved_write_frame(out, pkt) >= 0 && ff::av_write_trailer(out) >= 0;
    }
    ff::av_packet_free(&pkt);
    if (out->pb)
        ff::avio_closep(&out->pb);
    ff::avformat_free_context(out);
    ff::avcodec_free_context(&ctx);
    return ok;
}

}  // namespace

// A film's subtitle is kept as the converter keeps it on its own, whichever
// entry of its sound-track list converts: a text subtitle becomes the MKV's
// own (ASS); a picture subtitle fits neither output's subtitle codec and an
// MP4 takes no subtitle by itself. So a film of several tracks converts with
// the subtitle a film of one track converts with.
TEST_F(ConversionRunTest, AFilmsSubtitleStaysWhicheverSoundTrackConverts)
{
    TFormat mkvPreset = VideoPreset("MKV", ".mkv", "", "", "");
    mkvPreset.VideoCodecName = "mpeg4";
    mkvPreset.AudioCodecName = "mp2";
    TFormat mp4Preset = VideoPreset("MP4", ".mp4", "", "", "");
    mp4Preset.VideoCodecName = "mpeg4";
    mp4Preset.AudioCodecName = "mp2";
    const int mkv = AddPreset(mkvPreset), mp4 = AddPreset(mp4Preset);
    const std::string srt = dir_.file("words.srt");
    {
        std::FILE* f = std::fopen(srt.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("1\n00:00:00,100 --> 00:00:00,250\nWords\n", f);
        std::fclose(f);
    }
    const std::string pictures = dir_.file("pictures.mkv");
    ASSERT_TRUE(WriteDvdSubtitle(pictures));
    struct TCase {
        std::string Title;
        bool Mkv;
        const char* Subtitle;  // the output's subtitle codec, "" for none
    };
    std::vector<TCase> cases;
    for (int tracks = 1; tracks <= 3; ++tracks) {
        for (const bool text : {true, false}) {
            std::string args = "-f lavfi -i testsrc=size=160x90:rate=10:duration=0.3";
            std::string maps = " -map 0:v";
            for (int k = 1; k <= tracks; ++k) {
                args += " -f lavfi -i sine=frequency=" + std::to_string(440 * k) + ":sample_rate=48000:duration=0.3";
                maps += " -map " + std::to_string(k) + ":a";
            }
            args += " -i '" + (text ? srt : pictures) + "'" + maps + " -map " + std::to_string(tracks + 1) +
                    ":s -c:v mpeg4 -c:a mp2 -c:s " + (text ? "srt" : "copy");
            const std::string film = std::string(text ? "text" : "pictures") + std::to_string(tracks);
            const std::string source = Clip(film + ".mkv", args);
            for (const bool toMkv : {true, false}) {
                App().OpenDialogFiles = {source};
                TTestLoadingDialog dialog;
                LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
                TMediaFile& m = App().MediaFiles.back();
                ASSERT_EQ(m.AudioTracks.size(), static_cast<std::size_t>(tracks) + 1) << film;
                m.ProfileInd = 0;
                m.FormatInd = toMkv ? mkv : mp4;
                // The last track: a map names the picture and that sound.
                m.AudioTrackIndex = tracks - 1;
                m.DestinationTitle = film + (toMkv ? "-mkv" : "-mp4");
                cases.push_back({m.DestinationTitle, toMkv, toMkv && text ? "ass" : ""});
            }
        }
    }
    ASSERT_TRUE(Convert());
    for (const TCase& c : cases) {
        const std::string file = out + "/" + c.Title + (c.Mkv ? ".mkv" : ".mp4");
        if (!std::filesystem::exists(file)) {
            ADD_FAILURE() << c.Title << ": not converted";
            continue;
        }
        EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + file + "'"),
                  std::string("video\naudio\n") + (*c.Subtitle ? "subtitle\n" : ""))
            << c.Title;
        EXPECT_EQ(Entry(file, "s", "codec_name"), c.Subtitle) << c.Title;
    }
}

// A file of two moving pictures converts the one the queue chose (its
// thumbnail's), not the larger one the converter would take on its own.
TEST_F(ConversionRunTest, TheChosenPictureOfSeveralIsTheOneConverted)
{
    TFormat keepPreset = VideoPreset("MKV", ".mkv", "", "", "");
    keepPreset.VideoCodecName = "mpeg4";
    const int keep = AddPreset(keepPreset);
    const std::string source =
        Clip("pictures.mkv", "-f lavfi -i color=c=red:size=320x240:rate=10:duration=1 -f lavfi -i "
                             "color=c=blue:size=160x120:rate=10:duration=1 " + std::string(AudioIn) +
                                 " -map 0:v -map 1:v -map 2:a -c:v mpeg4 -c:a aac");
    App().OpenDialogFiles = {source};
    TTestLoadingDialog dialog;
    LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    TMediaFile& m = App().MediaFiles[0];
    m.ProfileInd = 0;
    m.FormatInd = keep;
    ASSERT_GE(m.VideoStreamIndex, 0);
    const bool small = m.SourceWidth == 160;
    ASSERT_TRUE(Convert());
    const std::string file = out + "/pictures.mkv";
    EXPECT_EQ(Entry(file, "v", "width"), std::to_string(m.SourceWidth));
    EXPECT_EQ(Entry(file, "v", "height"), std::to_string(m.SourceHeight));
    const std::string rgb = FirstFrameRgb(file);
    ASSERT_GE(rgb.size(), 3u);
    const int r = static_cast<unsigned char>(rgb[0]), b = static_cast<unsigned char>(rgb[2]);
    EXPECT_EQ(small, b > r) << r << " " << b;
    EXPECT_NEAR(ToneOf(file), 440, 22);
}

namespace {

// A picture of a file at a time: its stored size, its sample aspect and
// the rectangle of its bright pixels (the picture without the bands).
struct TShownFrame {
    int Width = 0, Height = 0;
    double Sar = 1;
    int Left = 0, Top = 0, Right = -1, Bottom = -1;  // bright pixels, inclusive
    double FrameAspect() const { return Width * Sar / Height; }
    double PictureAspect() const { return (Right - Left + 1) * Sar / (Bottom - Top + 1); }
};

TShownFrame ShownFrameAt(const std::string& File, double Seconds)
{
    TShownFrame f;
    const std::string probe = ShellOutput("ffprobe -v error -select_streams v:0 -show_entries "
                                          "stream=width,height,sample_aspect_ratio -of csv=p=0 '" + File + "'");
    int sarNum = 0, sarDen = 0;
    if (std::sscanf(probe.c_str(), "%d,%d,%d:%d", &f.Width, &f.Height, &sarNum, &sarDen) < 2 || f.Width <= 0 ||
        f.Height <= 0)
        return f;
    f.Sar = sarNum > 0 && sarDen > 0 ? static_cast<double>(sarNum) / sarDen : 1.0;
    const std::string rgb = ShellOutput("ffmpeg -v error -nostdin -ss " + std::to_string(Seconds) + " -i '" + File +
                                        "' -frames:v 1 -f rawvideo -pix_fmt rgb24 pipe:1");
    if (rgb.size() < static_cast<std::size_t>(f.Width) * f.Height * 3)
        return f;
    f.Left = f.Width;
    f.Top = f.Height;
    for (int y = 0; y < f.Height; ++y)
        for (int x = 0; x < f.Width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * f.Width + x) * 3;
            if (static_cast<unsigned char>(rgb[i]) + static_cast<unsigned char>(rgb[i + 1]) +
                    static_cast<unsigned char>(rgb[i + 2]) > 3 * 100) {
                f.Left = std::min(f.Left, x);
                f.Right = std::max(f.Right, x);
                f.Top = std::min(f.Top, y);
                f.Bottom = std::max(f.Bottom, y);
            }
        }
    return f;
}

}  // namespace

// A DVD-shaped picture (720 x 576 of pixels wider or narrower than high,
// here at half that size) comes out at the shape it is shown at: in a frame of the source's size
// and pixel shape, in the square pixels of a preset's frame, and in a join.
TEST_F(ConversionRunTest, PicturesOfNonSquarePixelsKeepTheirShownShape)
{
    // Quick coders: the pictures' shapes are what counts.
    TFormat samePreset = VideoPreset("MKV", ".mkv", "", "", ""), phonePreset = VideoPreset("Phone", ".mkv", "854", "480", "");
    samePreset.VideoCodecName = phonePreset.VideoCodecName = "mpeg4";
    const int same = AddPreset(samePreset);
    const int phone = AddPreset(phonePreset);
    struct TSource {
        const char* Sar;
        double Shown;  // the picture's display aspect
    };
    const TSource sources[] = {{"64/45", 16.0 / 9}, {"16/15", 4.0 / 3}, {"1/1", 1.25}};
    const auto clip = [&](const std::string& Name, const std::string& Size, const std::string& Sar) {
        return Clip(Name, "-f lavfi -i color=c=white:size=" + Size + ":rate=5:duration=1 -vf setsar=" + Sar +
                              " -c:v mpeg4 -q:v 10");
    };
    const auto load = [&](const std::string& File, int Preset, const std::string& Title) {
        App().OpenDialogFiles = {File};
        TTestLoadingDialog dialog;
        LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
        TMediaFile& m = App().MediaFiles.back();
        m.ProfileInd = 0;
        m.FormatInd = Preset;
        m.DestinationTitle = Title;
    };
    std::vector<std::string> files;
    for (const TSource& s : sources) {
        files.push_back(clip("sar" + std::to_string(files.size()) + ".mkv", "360x288", s.Sar));
        load(files.back(), same, "same" + std::to_string(files.size()));
        load(files.back(), phone, "phone" + std::to_string(files.size()));
    }
    ASSERT_TRUE(Convert());
    for (std::size_t k = 0; k < files.size(); ++k) {
        const TSource& s = sources[k];
        SCOPED_TRACE(s.Sar);
        // The source's size and pixel shape, filled.
        const TShownFrame kept = ShownFrameAt(out + "/same" + std::to_string(k + 1) + ".mkv", 0.5);
        EXPECT_EQ(kept.Width, 360);
        EXPECT_EQ(kept.Height, 288);
        EXPECT_NEAR(kept.FrameAspect(), s.Shown, 0.01);
        EXPECT_NEAR(kept.PictureAspect(), s.Shown, 0.02);
        // The preset's frame of square pixels, the picture between bands.
        const TShownFrame phoneFrame = ShownFrameAt(out + "/phone" + std::to_string(k + 1) + ".mkv", 0.5);
        EXPECT_EQ(phoneFrame.Width, 854);
        EXPECT_EQ(phoneFrame.Height, 480);
        EXPECT_NEAR(phoneFrame.FrameAspect(), 854.0 / 480, 0.01);
        EXPECT_NEAR(phoneFrame.PictureAspect(), s.Shown, 0.02);
    }

    // A join after a 640 x 352 clip of square pixels: its frame, in square
    // pixels, with each part at its own shape.
    App().MediaFiles.clear();
    load(clip("first.mkv", "640x352", "1/1"), same, "first");
    for (std::size_t k = 0; k < files.size(); ++k)
        load(files[k], same, "part" + std::to_string(k));
    run.JoinButtonClick();
    ASSERT_TRUE(run.JoinAllVideos);
    ASSERT_TRUE(Convert());
    const std::string joined = out + "/All Videos Joined in One.mkv";
    for (std::size_t k = 0; k < files.size(); ++k) {
        const TSource& s = sources[k];
        SCOPED_TRACE(std::string("joined ") + s.Sar);
        const TShownFrame part = ShownFrameAt(joined, 1.5 + static_cast<double>(k));
        EXPECT_EQ(part.Width, 640);
        EXPECT_EQ(part.Height, 352);
        EXPECT_NEAR(part.FrameAspect(), 640.0 / 352, 0.01);
        EXPECT_NEAR(part.PictureAspect(), s.Shown, 0.02);
    }
}

// "4:3" and "16:9" chosen in the edit window are shapes as shown: a frame
// that keeps the source's size is the source's picture as shown, in square
// pixels, and the picture in it takes the chosen shape, the one the edit
// window's output preview shows. DVD-shaped pictures (720 x 576 shown 16:9
// or 4:3) and an HDV-shaped one (1440 x 1080 shown 16:9), here at a quarter
// of that height or less.
TEST_F(ConversionRunTest, AnAspectChosenOnNonSquarePixelsIsTheShapeShown)
{
    TFormat samePreset = VideoPreset("MKV", ".mkv", "", "", "");
    samePreset.VideoCodecName = "mpeg4";
    const int same = AddPreset(samePreset);
    struct TSource {
        const char *Size, *Sar;
        int Width, Height, SarNum, SarDen;
        int ShownWidth;  // the frame's width, in square pixels
    };
    const TSource sources[] = {{"180x144", "64/45", 180, 144, 64, 45, 256},
                               {"180x144", "16/15", 180, 144, 16, 15, 192},
                               {"192x144", "4/3", 192, 144, 4, 3, 256}};
    const int choices[] = {2, 3};  // "4:3", "16:9"
    std::vector<std::string> titles;
    for (std::size_t k = 0; k < std::size(sources); ++k) {
        const TSource& s = sources[k];
        const std::string file =
            Clip("shape" + std::to_string(k) + ".mkv", "-f lavfi -i color=c=white:size=" + std::string(s.Size) +
                                                          ":rate=5:duration=0.6 -vf setsar=" + s.Sar +
                                                          " -c:v mpeg4 -q:v 10");
        for (const int choice : choices) {
            App().OpenDialogFiles = {file};
            TTestLoadingDialog dialog;
            LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false);
            TMediaFile& m = App().MediaFiles.back();
            ASSERT_EQ(m.SampleAspectNum * s.SarDen, m.SampleAspectDen * s.SarNum) << s.Sar;
            m.ProfileInd = 0;
            m.FormatInd = same;
            m.AspectRatio = choice;
            m.DestinationTitle = "shape" + std::to_string(k) + "-" + std::to_string(choice);
            titles.push_back(m.DestinationTitle);
        }
    }
    ASSERT_TRUE(Convert());
    std::size_t t = 0;
    for (const TSource& s : sources)
        for (const int choice : choices) {
            SCOPED_TRACE(std::string(s.Sar) + " aspect " + std::to_string(choice));
            // What the output preview shows of the whole picture.
            const double display = crop::SourceDisplayAspect(s.Width, s.Height, s.SarNum, s.SarDen);
            const crop::TFrameSize frame{s.Width, s.Height, crop::DisplayFrameHeight(s.Width, s.Height, display)};
            const auto preview = crop::LayoutOutputPreview(frame, crop::AspectOfChoice(choice, false, display),
                                                           crop::TCropEdits{0, 0, s.Width, s.Height});
            ASSERT_TRUE(preview.has_value());
            const double previewAspect = double(preview->Panel2.Width) / preview->Panel2.Height;
            EXPECT_NEAR(previewAspect, choice == 2 ? 4.0 / 3 : 16.0 / 9, 0.02);
            const TShownFrame f = ShownFrameAt(out + "/" + titles[t++] + ".mkv", 0.2);
            EXPECT_EQ(f.Width, s.ShownWidth);
            EXPECT_EQ(f.Height, s.Height);
            EXPECT_NEAR(f.Sar, 1.0, 1e-9);
            EXPECT_NEAR(f.FrameAspect(), double(s.ShownWidth) / s.Height, 0.01);
            EXPECT_NEAR(f.PictureAspect(), previewAspect, 0.02);
        }
}
