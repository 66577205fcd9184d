// Clips stored on their side with a turn to show them upright (a phone's
// portrait clip): conversions, the decoder's pictures and the player show
// them upright, as the ffmpeg tool does, and the sizes are the upright ones.
// Each clip is a small asymmetric test picture re-muxed with a stored turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <vector>

#include "DecoderTestSupport.h"
#include "EncoderRunSupport.h"
#include "PlayerTestSupport.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/decoder/FFDecode.h"
#include "engine/filters/UprightTurn.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace upright_turn {

// Stored 64x36; turned a quarter it is shown 36x64.
constexpr int kStoredW = 64, kStoredH = 36;
const int kTurns[] = {0, 90, 180, 270};

// The stored clip (2 s, 10 frames a second) and the same packets with a turn.
std::string StoredClip(const TempDir& ADir)
{
    return MakeClip(ADir.file("stored.mp4"),
                    "-f lavfi -i testsrc=size=" + std::to_string(kStoredW) + "x" + std::to_string(kStoredH) +
                        ":rate=10:duration=2",
                    "-pix_fmt yuv420p -c:v libx264 -preset ultrafast -qp 0");
}
std::string TurnedClip(const TempDir& ADir, int ATurn)
{
    const std::string stored = StoredClip(ADir);
    if (ATurn == 0)
        return stored;
    return MakeClip(ADir.file("turned" + std::to_string(ATurn) + ".mp4"), "-i '" + stored + "'",
                    "-c copy -metadata:s:v:0 rotate=" + std::to_string(ATurn));
}

struct TShown {
    int Width = 0, Height = 0;
    std::string Pixels;  // gray (or BGR with AColour), rows top down
};

// A portable any-map: "P5\nW H\n255\n" (gray) or "P6..." (RGB) and the pixels.
TShown ReadAnyMap(const std::string& APnm, bool AColour)
{
    TShown s;
    int max = 0, used = 0;
    if (std::sscanf(APnm.c_str(), "P%*d %d %d %d%n", &s.Width, &s.Height, &max, &used) != 3)
        return TShown{};
    s.Pixels = APnm.substr(size_t(used) + 1);
    if (AColour)  // the map is RGB, the decoder's bitmap BGR
        for (size_t i = 0; i + 2 < s.Pixels.size(); i += 3)
            std::swap(s.Pixels[i], s.Pixels[i + 2]);
    return s;
}

// The picture at ASeconds as the ffmpeg tool shows it (it turns a stored
// turn upright by itself), after the tool's own AOptions ("-s", "-vf").
TShown ToolPicture(const std::string& AFile, double ASeconds, const std::string& AOptions = "", bool AColour = false)
{
    const std::string pnm = CommandOutput("ffmpeg -hide_banner -loglevel error -nostdin -ss " +
                                          std::to_string(ASeconds) + " -i '" + AFile + "' " + AOptions +
                                          " -frames:v 1 -f image2pipe -c:v " + (AColour ? "ppm" : "pgm") + " -");
    return ReadAnyMap(pnm, AColour);
}

// Several pictures as ToolPicture gives them, from one run of the tool
// (AColour: RGB maps, with "-pix_fmt rgb24" among the options).
struct TPictureAsk {
    std::string File;
    double At;
    std::string Options;
};
std::vector<TShown> ToolPictures(const std::vector<TPictureAsk>& AAsks, const TempDir& ADir, bool AColour = false)
{
    const std::string map = AColour ? ".ppm" : ".pgm";
    std::string inputs, outputs;
    for (size_t i = 0; i < AAsks.size(); ++i) {
        // (one thread each: many inputs with a thread per processor each take long to start)
        inputs += " -threads 1 -ss " + std::to_string(AAsks[i].At) + " -i '" + AAsks[i].File + "'";
        outputs += " -map " + std::to_string(i) + ":v " + AAsks[i].Options + " -threads 1 -frames:v 1 -update 1 '" +
                   ADir.file("ask" + std::to_string(i) + map) + "'";
    }
    const int r = RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -filter_threads 1" + inputs + outputs);
    EXPECT_EQ(r, 0);
    std::vector<TShown> shown;
    for (size_t i = 0; i < AAsks.size(); ++i) {
        std::ifstream in(ADir.file("ask" + std::to_string(i) + map), std::ios::binary);
        shown.push_back(ReadAnyMap(std::string(std::istreambuf_iterator<char>(in), {}), AColour));
    }
    return shown;
}

// How alike two pictures of equal size are (dB; 99 for equal).
double PictureMatch(const std::string& A, const std::string& B)
{
    if (A.size() != B.size() || A.empty())
        return 0;
    double se = 0;
    for (size_t i = 0; i < A.size(); ++i) {
        const double d = double(uint8_t(A[i])) - double(uint8_t(B[i]));
        se += d * d;
    }
    const double mse = se / A.size();
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The decoder's bitmap as rows of BGR pixels.
std::string BitmapRows(const TFFBitmapInfo& ABitmap)
{
    std::string rows;
    for (int y = 0; y < ABitmap.bmHeight; ++y)
        rows.append(static_cast<const char*>(ABitmap.bmBits) + ptrdiff_t(y) * ABitmap.bmWidthBytes,
                    size_t(ABitmap.bmWidth) * 3);
    return rows;
}

// The decoder's current picture is the tool's upright one: its size and,
// above AMinDb, its pixels.
void ExpectToolsPicture(TFFDecoder& ADecoder, const TShown& ATool, double AMinDb)
{
    EXPECT_EQ(ADecoder.FrameInfo().Width, ATool.Width);
    EXPECT_EQ(ADecoder.FrameInfo().Height, ATool.Height);
    const TFFBitmapInfo* bmp = ADecoder.GetBitmapPtr();
    ASSERT_NE(bmp, nullptr) << ADecoder.LastErrMsg();
    ASSERT_EQ(bmp->bmWidth, ATool.Width);
    ASSERT_EQ(bmp->bmHeight, ATool.Height);
    EXPECT_GT(PictureMatch(BitmapRows(*bmp), ATool.Pixels), AMinDb);
}

std::string StoredTurn(const std::string& AFile)
{
    return Probe(AFile, "-select_streams v:0 -show_entries stream_side_data=rotation");
}

class UprightTurnTranscodeTest : public TranscodeTest {
protected:
    TempDir Dir;
};

// Every conversion of a turned clip shows the upright picture, as the tool's
// conversion with the same options does, with the size those options give
// the upright picture, and carries no turn of its own.
TEST_F(UprightTurnTranscodeTest, ConversionsShowTheClipUpright)
{
    const std::string codec = " -an -c:v libx264 -preset ultrafast -qp 0 -threads 1";
    struct TCase {
        const char* Name;
        std::string Options;      // our task's
        std::string ToolOptions;  // the same picture from the tool
        bool Join;                // joined after the stored clip: the picture at 3 s is the turned clip's at 1 s
    };
    const TCase cases[] = {
        {"same", codec, "", false},
        {"sized", "-s 96x54" + codec, "-s 96x54", false},
        {"crop", "-vf crop=20:30:4:6" + codec, "-vf crop=20:30:4:6", false},
        {"join", codec, "", true},
        // a copy keeps the stored pictures and the turn that shows them upright
        {"copy", " -an -c:v copy", "", false},
    };
    TEncoderRun run;
    struct TExpect {
        std::string Out, Clip, ToolOptions;
        double At;
        bool Probe;
    };
    std::vector<TExpect> expects;
    for (int turn : kTurns)
        for (const TCase& c : cases) {
            const std::string clip = TurnedClip(Dir, turn);
            const std::string name = std::string(c.Name) + std::to_string(turn);
            const std::string out = Dir.file(name + ".mp4");
            const int task = int(expects.size());
            if (c.Join) {
                // the stored clip's size is the output's: the turned clip is scaled to it
                ASSERT_EQ(run.Encoder->AddTask(StoredClip(Dir), ""), task) << run.Encoder->LastErrMsg();
                ASSERT_GE(run.Encoder->AddInput(task, clip, ""), 0) << run.Encoder->LastErrMsg();
                ASSERT_GE(run.Encoder->SetOutput(task, out, c.Options + " -Join"), 0) << run.Encoder->LastErrMsg();
                expects.push_back({out, clip, "-s " + std::to_string(kStoredW) + "x" + std::to_string(kStoredH),
                                   3.0, false});
            } else {
                ASSERT_EQ(run.Encoder->AddTask(clip, ""), task) << run.Encoder->LastErrMsg();
                ASSERT_GE(run.Encoder->SetOutput(task, out, c.Options), 0) << run.Encoder->LastErrMsg();
                expects.push_back({out, clip, c.ToolOptions, 1.0, std::string(c.Name) == "same"});
            }
        }
    ASSERT_TRUE(run.Run(2));
    std::vector<TPictureAsk> asks;
    for (const TExpect& e : expects) {
        asks.push_back({e.Out, e.At, ""});
        asks.push_back({e.Clip, 1.0, e.ToolOptions});
    }
    const std::vector<TShown> pictures = ToolPictures(asks, Dir);
    ASSERT_EQ(pictures.size(), 2 * expects.size());
    for (size_t t = 0; t < expects.size(); ++t) {
        const TExpect& e = expects[t];
        SCOPED_TRACE(e.Out);
        const TTerminateInfo end = run.End(int(t));
        ASSERT_TRUE(end.Finished) << end.ExceptionMsg;
        if (e.Probe) {
            EXPECT_EQ(StoredTurn(e.Out), "");
        }
        const TShown& ours = pictures[2 * t];
        const TShown& tool = pictures[2 * t + 1];
        ASSERT_GT(tool.Width, 0);
        EXPECT_EQ(ours.Width, tool.Width);
        EXPECT_EQ(ours.Height, tool.Height);
        EXPECT_GT(PictureMatch(ours.Pixels, tool.Pixels), 30.0);
    }
}

// Copied pictures keep the first input's turn: a stream-copy join of clips
// stored with different turns fails before writing.
TEST_F(UprightTurnTranscodeTest, StreamCopyJoinOfUnlikeTurnsFails)
{
    TEncoderRun run;
    const std::string out = Dir.file("copies.mp4");
    ASSERT_EQ(run.Encoder->AddTask(StoredClip(Dir), ""), 0);
    ASSERT_GE(run.Encoder->AddInput(0, TurnedClip(Dir, 90), ""), 0);
    ASSERT_GE(run.Encoder->SetOutput(0, out, "-an -c:v copy -Join"), 0) << run.Encoder->LastErrMsg();
    ASSERT_TRUE(run.Run(1));
    const TTerminateInfo end = run.End(0);
    EXPECT_TRUE(end.Exception);
    EXPECT_NE(end.ExceptionMsg.find("Cannot join input #1 by stream copy"), std::string::npos) << end.ExceptionMsg;
    EXPECT_FALSE(FileExists(out));
}

class UprightTurnDecoderTest : public DecoderSuite {
protected:
    TempDir Dir;
};

// The stream's size and the thumbnail at 1 s are the upright ones.
TEST_F(UprightTurnDecoderTest, StreamSizeAndThumbnailAreUpright)
{
    for (int turn : kTurns) {
        SCOPED_TRACE(turn);
        const std::string clip = TurnedClip(Dir, turn);
        const TShown tool = ToolPicture(clip, 1.0, "", true);
        ASSERT_GT(tool.Width, 0);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(clip)) << dec.LastErrMsg();
        TVideoStreamInfo info;
        ASSERT_TRUE(dec.GetVideoStreamInfo(-1, info));
        EXPECT_EQ(info.Width, tool.Width);
        EXPECT_EQ(info.Height, tool.Height);
        EXPECT_NEAR(info.AspectRatio, double(tool.Width) / tool.Height, 1e-3);
        ASSERT_TRUE(dec.Seek(1000000, {sfBackward})) << dec.LastErrMsg();
        ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        while (dec.FrameInfo().PTS < 1000000) {
            ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        }
        ExpectToolsPicture(dec, tool, 30.0);
    }
}

// The format a picture is turned in keeps all of it: its own where the turn
// moves whole pixels, else one with chroma as fine in both directions, at
// least as deep, and of the same range (libavfilter's choice).
TEST_F(UprightTurnDecoderTest, PicturesAreTurnedInAFormatThatKeepsThemWhole)
{
    const TUprightTurn quarter{true, true, false}, half{false, true, true};
    struct TCase {
        AVPixelFormat Stored;
        const TUprightTurn& Turn;
        AVPixelFormat Turned;
    };
    const TCase cases[] = {
        {AV_PIX_FMT_YUV420P, quarter, AV_PIX_FMT_YUV420P},
        {AV_PIX_FMT_YUV422P, half, AV_PIX_FMT_YUV422P},
        {AV_PIX_FMT_YUV422P, quarter, AV_PIX_FMT_YUV444P},
        {AV_PIX_FMT_YUVJ422P, quarter, AV_PIX_FMT_YUVJ444P},
        {AV_PIX_FMT_YUV422P10LE, quarter, AV_PIX_FMT_YUV444P16LE},
        {AV_PIX_FMT_UYVY422, half, AV_PIX_FMT_YUV422P},
        {AV_PIX_FMT_UYVY422, quarter, AV_PIX_FMT_YUV444P},
        {AV_PIX_FMT_PAL8, half, AV_PIX_FMT_ARGB},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(ff::av_get_pix_fmt_name(c.Stored));
        const AVPixelFormat turned = UprightTurnFormat(c.Stored, c.Turn);
        EXPECT_STREQ(ff::av_get_pix_fmt_name(turned), ff::av_get_pix_fmt_name(c.Turned));
    }
    EXPECT_EQ(UprightTurnFormat(AV_PIX_FMT_NONE, quarter), AV_PIX_FMT_NONE);
}

// Pictures whose chroma is wider than high (phones write ProRes 4:2:2) or
// shared by packed pixel pairs are turned upright as well: the decoder's
// picture is the tool's upright one, in the upright size of the stream record.
TEST_F(UprightTurnDecoderTest, PicturesOfEveryFormatAreTurnedUpright)
{
    struct TCase {
        const char* Name;
        std::string Options;
        std::vector<int> Turns;
    };
    const std::vector<TCase> cases = {
        {"h264-422", "-pix_fmt yuv422p -c:v libx264 -preset ultrafast -qp 0", {90, 270}},
        {"h264-422-10", "-pix_fmt yuv422p10le -c:v libx264 -preset ultrafast -qp 0", {90, 270}},
        {"prores-422-10", "-pix_fmt yuv422p10le -c:v prores_ks -profile:v 2", {90, 270}},
        {"packed-422", "-pix_fmt uyvy422 -c:v rawvideo", {90, 180}},
    };
    // every turned clip, made from its stored clip by one run of the tool
    std::vector<std::string> clips;
    std::vector<TPictureAsk> asks;
    for (const TCase& c : cases) {
        const std::string stored =
            MakeClip(Dir.file(std::string(c.Name) + ".mov"),
                     "-f lavfi -i testsrc=size=" + std::to_string(kStoredW) + "x" + std::to_string(kStoredH) +
                         ":rate=10:duration=0.3",
                     c.Options);
        std::string outputs;
        for (int turn : c.Turns) {
            clips.push_back(Dir.file(std::string(c.Name) + "-" + std::to_string(turn) + ".mov"));
            outputs += " -c copy -metadata:s:v:0 rotate=" + std::to_string(turn) + " '" + clips.back() + "'";
            asks.push_back({clips.back(), 0.0, "-pix_fmt rgb24"});
        }
        ASSERT_EQ(RunCommand("ffmpeg -v error -nostdin -y -i '" + stored + "'" + outputs), 0);
    }
    const std::vector<TShown> pictures = ToolPictures(asks, Dir, true);
    ASSERT_EQ(pictures.size(), clips.size());
    // (one clip's failed assertion ends that clip's checks only)
    const auto check = [&](const std::string& clip, const TShown& tool) {
        ASSERT_GT(tool.Width, 0);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(clip)) << dec.LastErrMsg();
        TVideoStreamInfo info;
        ASSERT_TRUE(dec.GetVideoStreamInfo(-1, info));
        EXPECT_EQ(info.Width, tool.Width);
        EXPECT_EQ(info.Height, tool.Height);
        ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        // (chroma sampled wider than high and interpolated when turned would give about 23 dB)
        ExpectToolsPicture(dec, tool, 40.0);
    };
    for (size_t i = 0; i < clips.size(); ++i) {
        SCOPED_TRACE(clips[i]);
        check(clips[i], pictures[i]);
    }
}

class UprightTurnPlayerTest : public PlayerTestBase {
protected:
    TempDir Dir;
};

// The player shows the first picture upright, in the upright size.
TEST_F(UprightTurnPlayerTest, ShownPictureIsUpright)
{
    for (int turn : kTurns) {
        SCOPED_TRACE(turn);
        const std::string clip = TurnedClip(Dir, turn);
        const TShown tool = ToolPicture(clip, 0.0);
        ASSERT_GT(tool.Width, 0);
        const size_t before = Display.Count();
        ASSERT_TRUE(Player.Open(clip, 0, true)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() > before; }));
        const TShownPicture shown = Display.Last();
        Player.Stop(true);
        EXPECT_EQ(shown.Width, tool.Width);
        EXPECT_EQ(shown.Height, tool.Height);
        // the tool's luma as decoded (its gray map is stretched to full range)
        const std::string toolLuma = CommandOutput("ffmpeg -hide_banner -loglevel error -nostdin -i '" + clip +
                                                   "' -frames:v 1 -f rawvideo -pix_fmt yuv420p -")
                                         .substr(0, shown.Y.size());
        const std::string luma(shown.Y.begin(), shown.Y.end());
        EXPECT_GT(PictureMatch(luma, toolLuma), 30.0);
    }
}

}  // namespace upright_turn
}  // namespace tarnello::test
