// Pictures: sequential decoding, seeking, thumbnails against the ffmpeg
// tool's own frame, stepping backwards and forwards, still pictures,
// deinterlacing.
#include <cmath>
#include <sstream>
#include <vector>

#include "DecoderTestSupport.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

namespace {

// Presentation times (microseconds) of the key frames, as ffprobe sees them.
std::vector<int64_t> KeyFrameTimes(const std::string& APath) {
    std::string out = CommandOutput("ffprobe -v error -select_streams v:0 -skip_frame nokey -show_entries "
                                    "frame=best_effort_timestamp_time -of csv=p=0 '" + APath + "'");
    std::vector<int64_t> times;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-'))
            times.push_back(std::llround(std::strtod(line.c_str(), nullptr) * 1000000));
    return times;
}

double Psnr(const uint8_t* A, int AStride, const std::string& B, int AWidth, int AHeight) {
    double sum = 0;
    for (int y = 0; y < AHeight; ++y)
        for (int x = 0; x < AWidth * 3; ++x) {
            double d = double(A[y * AStride + x]) - double(uint8_t(B[size_t(y) * AWidth * 3 + x]));
            sum += d * d;
        }
    double mse = sum / (double(AWidth) * AHeight * 3);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

class DecoderVideoTest : public DecoderSuite {};

TEST_F(DecoderVideoTest, DecodesEveryPictureInOrderThenReportsTheEnd) {
    TFFDecoder dec(nullptr);
    ASSERT_TRUE(dec.LoadFile(MediaFixture("video_only.mp4"))) << dec.LastErrMsg();
    int count = 0;
    int64_t last = -1;
    while (dec.Decode()) {
        const TFrameInfo& f = dec.FrameInfo();
        EXPECT_TRUE(f.Ready);
        EXPECT_EQ(f.Width, 160);
        EXPECT_EQ(f.Height, 120);
        EXPECT_EQ(f.PixFmt, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(f.PTS, int64_t{count} * 40000) << count;  // B-frames come out in display order
        EXPECT_GT(f.PTS, last);
        last = f.PTS;
        ++count;
        ASSERT_LT(count, 100);
    }
    EXPECT_EQ(count, 50);
    EXPECT_EQ(dec.LastErrMsg(), "stream eof reached.");
    EXPECT_TRUE(dec.IsEOF());
    EXPECT_FALSE(dec.Decode());
    EXPECT_EQ(dec.LastErrMsg(), "stream eof reached.");
    // A seek returns from the end.
    ASSERT_TRUE(dec.Seek(0));
    EXPECT_FALSE(dec.IsEOF());
    ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, 0);
    EXPECT_TRUE(dec.FrameInfo().IsKeyFrame);
    EXPECT_EQ(dec.FrameInfo().PictureType, AV_PICTURE_TYPE_I);
}

TEST_F(DecoderVideoTest, ThumbnailAtOneSecondMatchesTheTool) {
    std::string path = MediaFixture("h264_aac.mp4");
    TFFDecoder dec(nullptr);
    ASSERT_TRUE(dec.LoadFile(path)) << dec.LastErrMsg();
    ASSERT_TRUE(dec.Seek(1000000, {sfBackward})) << dec.LastErrMsg();
    ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
    while (dec.FrameInfo().PTS < 1000000) ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, 1000000);
    const TFFBitmapInfo* bmp = dec.GetBitmapPtr();
    ASSERT_NE(bmp, nullptr) << dec.LastErrMsg();
    EXPECT_EQ(bmp->bmWidth, 320);
    EXPECT_EQ(bmp->bmHeight, 240);
    EXPECT_EQ(bmp->bmBitsPixel, 24);
    EXPECT_EQ(bmp->bmWidthBytes, 960);
    std::string reference = CommandOutput("ffmpeg -hide_banner -loglevel error -nostdin -ss 1 -i '" + path +
                                          "' -frames:v 1 -f rawvideo -pix_fmt bgr24 -");
    ASSERT_EQ(reference.size(), size_t{320 * 240 * 3});
    EXPECT_GT(Psnr(static_cast<const uint8_t*>(bmp->bmBits), bmp->bmWidthBytes, reference, 320, 240), 35.0);
}

TEST_F(DecoderVideoTest, SeekToZeroFindsThePictureStampedZero) {
    TFFDecoder dec(nullptr);
    EXPECT_FALSE(dec.Seekable());  // nothing open yet
    EXPECT_FALSE(dec.IsStillPicture());
    ASSERT_TRUE(dec.LoadFile(MediaFixture("mpeg4_pcm.avi"))) << dec.LastErrMsg();
    EXPECT_TRUE(dec.Seekable());
    EXPECT_FALSE(dec.IsStillPicture());
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        ASSERT_TRUE(dec.Seek(0)) << dec.LastErrMsg();
        ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        EXPECT_EQ(dec.FrameInfo().PTS, 0);
    }
}

TEST_F(DecoderVideoTest, StepsByKeyFramesAndFrames) {
    std::string path = MediaFixture("video_only.mp4");
    std::vector<int64_t> keys = KeyFrameTimes(path);
    ASSERT_GE(keys.size(), 4u);
    TFFDecoder dec(nullptr);
    ASSERT_TRUE(dec.LoadFile(path)) << dec.LastErrMsg();

    // Right after opening, the next key frame is the one after the start.
    ASSERT_TRUE(dec.DecodeNextKeyFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, keys[1]);
    ASSERT_TRUE(dec.DecodeNextKeyFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, keys[2]);
    EXPECT_TRUE(dec.FrameInfo().IsKeyFrame);

    // Walk forward to three pictures past key 2, then step back.
    while (dec.FrameInfo().PTS < keys[2] + 3 * 40000) ASSERT_TRUE(dec.Decode());
    int64_t here = dec.FrameInfo().PTS;
    ASSERT_TRUE(dec.DecodePreviousFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, here - 40000);
    ASSERT_TRUE(dec.DecodePreviousFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, here - 80000);
    ASSERT_TRUE(dec.DecodePreviousKeyFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, keys[2]);
    ASSERT_TRUE(dec.DecodePreviousKeyFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, keys[1]);
    ASSERT_TRUE(dec.DecodePreviousFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, keys[1] - 40000);
    // At the first picture there is nothing before it.
    ASSERT_TRUE(dec.Seek(0));
    ASSERT_TRUE(dec.Decode());
    ASSERT_TRUE(dec.DecodePreviousKeyFrame()) << dec.LastErrMsg();
    EXPECT_EQ(dec.FrameInfo().PTS, 0);
}

// The step back to a key frame grows its span with each try (one frame,
// then doubling up to 64 tries): the span stops one frame before the start,
// so neither it nor the seek target leaves 64 bits at any try.
TEST(DecoderStepBack, TheSpanOfEveryTryFitsAndStopsBeforeTheStart) {
    const int64_t frame = 40000, r = 5 * 1000000;
    // the tries' step counts as the step back counts them
    int64_t k = 1;
    for (int attempt = 0; attempt < 64; ++attempt) {
        SCOPED_TRACE(attempt);
        const int64_t span = StepBackSpan(r, k, frame);
        if (k <= (r + frame) / frame)
            EXPECT_EQ(span, k * frame);
        else
            EXPECT_EQ(span, r + frame);
        EXPECT_GE(r - span, -frame);
        k = attempt < 8 ? k + 1 : k * 2;
    }
    const struct {
        int64_t From, Steps, Duration, Span;
    } cases[] = {
        {0, 1, frame, frame},
        {-80000, 3, frame, frame * 3},
        {INT64_MAX, 2, frame, 2 * frame},
        {INT64_MAX - 10, INT64_MAX / 2, frame, INT64_MAX},
        {INT64_MIN + 5, 1, frame, 4},  // down to one above the no-time mark
        {r, 10, 0, 10},                // a rate without a duration: one microsecond a step
        {r, -1, frame, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.From) + " " + std::to_string(c.Steps) + " " + std::to_string(c.Duration));
        EXPECT_EQ(StepBackSpan(c.From, c.Steps, c.Duration), c.Span);
    }
}

TEST_F(DecoderVideoTest, StillPicturesDecodeOnceAndRefuseSeeks) {
    struct Case {
        const char* Name;
        const char* Format;
    };
    for (Case c : {Case{"still.png", ""}, Case{"still.jpg", ""}, Case{"still.png", "image2"}}) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Format);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(MediaFixture(c.Name), c.Format)) << dec.LastErrMsg();
        EXPECT_TRUE(dec.IsStillPicture());
        EXPECT_FALSE(dec.Seekable());
        ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        EXPECT_EQ(dec.FrameInfo().Width, 64);
        EXPECT_EQ(dec.FrameInfo().Height, 48);
        ASSERT_TRUE(dec.Decode());
        ASSERT_TRUE(dec.Decode());
        EXPECT_FALSE(dec.Seek(0));
        EXPECT_EQ(dec.LastErrMsg(), std::string("\"") + dec.FormatName() + "\" format cannot to be seeked.");
        const TFFBitmapInfo* bmp = dec.GetBitmapPtr();
        ASSERT_NE(bmp, nullptr) << dec.LastErrMsg();
        EXPECT_EQ(bmp->bmWidthBytes, 192);
    }
}

TEST_F(DecoderVideoTest, PictureOperationsWithoutAPictureOrStream) {
    TFFDecoder dec(nullptr);
    ASSERT_TRUE(dec.LoadFile(MediaFixture("tone.wav"))) << dec.LastErrMsg();
    EXPECT_EQ(dec.GetBitmapPtr(), nullptr);
    EXPECT_EQ(dec.LastErrMsg(), "picture not ready, please decode first");
    EXPECT_FALSE(dec.Decode());
    EXPECT_EQ(dec.LastErrMsg(), "no video stream.");
    EXPECT_FALSE(dec.Decode(0));
    EXPECT_EQ(dec.LastErrMsg(), "stream #0 is not video stream.");
    EXPECT_FALSE(dec.Decode(3));
    EXPECT_EQ(dec.LastErrMsg(), "stream index #3 is invalid.");
    EXPECT_GE(dec.Position(), 0);
    dec.CloseFile();
    EXPECT_EQ(dec.Position(), -1);
    EXPECT_EQ(dec.LastErrMsg(), "file not loaded.");
}

TEST_F(DecoderVideoTest, DeinterlacingBlendsFieldsAndGivesUpOnUnsupportedFormats) {
    TLogSink sink(llError);
    TFFDecoder plain(nullptr), deint(nullptr);
    ASSERT_TRUE(plain.LoadFile(MediaFixture("interlaced.mkv"))) << plain.LastErrMsg();
    ASSERT_TRUE(deint.LoadFile(MediaFixture("interlaced.mkv"))) << deint.LastErrMsg();
    deint.SetDeinterlace(true);
    ASSERT_TRUE(plain.Decode());
    ASSERT_TRUE(deint.Decode());
    EXPECT_TRUE(deint.Deinterlace());
    const TFrameInfo& a = plain.FrameInfo();
    const TFrameInfo& b = deint.FrameInfo();
    ASSERT_EQ(a.Width, b.Width);
    // Vertical detail drops: the sum of line-to-line differences shrinks.
    auto roughness = [](const TFrameInfo& f) {
        int64_t sum = 0;
        for (int y = 1; y < f.Height; ++y)
            for (int x = 0; x < f.Width; ++x)
                sum += std::abs(f.Picture.data[0][y * f.Picture.linesize[0] + x] -
                                f.Picture.data[0][(y - 1) * f.Picture.linesize[0] + x]);
        return sum;
    };
    EXPECT_LT(roughness(b), roughness(a));

    TFFDecoder rgb(nullptr);
    ASSERT_TRUE(rgb.LoadFile(MediaFixture("still.png"))) << rgb.LastErrMsg();
    rgb.SetDeinterlace(true);
    ASSERT_TRUE(rgb.Decode()) << rgb.LastErrMsg();
    EXPECT_FALSE(rgb.Deinterlace());
    EXPECT_TRUE(sink.Contains("deinterlacing failed."));
    EXPECT_TRUE(rgb.FrameInfo().Ready);
}

TEST_F(DecoderVideoTest, ZeroAndHugeFrameSizesAreRefused) {
    std::string png = ReadTextFile(MediaFixture("still.png"));
    ASSERT_GT(png.size(), 24u);
    TempDir dir;
    struct Case {
        const char* Name;
        uint32_t Width, Height;
    };
    for (const Case& c : {Case{"zero.png", 0, 48}, Case{"huge.png", 100000, 100000}, Case{"tall.png", 64, 0}}) {
        SCOPED_TRACE(c.Name);
        std::string patched = png;
        for (int i = 0; i < 4; ++i) {
            patched[16 + i] = static_cast<char>(c.Width >> (24 - 8 * i));
            patched[20 + i] = static_cast<char>(c.Height >> (24 - 8 * i));
        }
        WriteTextFile(dir.file(c.Name), patched);
        TFFDecoder dec(nullptr);
        if (!dec.LoadFile(dir.file(c.Name))) continue;  // refused while probing: fine too
        EXPECT_FALSE(dec.Decode());
        EXPECT_EQ(dec.LastErrMsg(), "frame size of codec is invalid.");
        EXPECT_FALSE(dec.FrameInfo().Ready);
        EXPECT_EQ(dec.GetBitmapPtr(), nullptr);
    }
}

// A container that knows no average rate leaves the picture decoder to its
// base rate, and a note tells when the decoder's own rate (which H.264 and
// MPEG-4 decoders read from the bitstream with the first picture) differs.
// The demuxers derive the base rate from the codec's when they know no
// average, so the container's figures are set here by hand.
TEST_F(DecoderVideoTest, ACodecRateThatDiffersFromTheContainersIsNotedWithTheFirstPicture) {
    const std::string note = "Seems stream 0 codec frame rate differs from container frame rate: ";
    const struct {
        const char* Fixture;
        AVRational Average, Base;
        std::string Note;
    } cases[] = {
        {"h264_aac.mp4", {0, 0}, {50, 1}, note + "25.00 (25/1) -> 50.00 (50/1)"},
        {"mpeg4_pcm.avi", {0, 0}, {50, 1}, note + "25.00 (25/1) -> 50.00 (50/1)"},
        {"h264_aac.mp4", {0, 0}, {25, 1}, ""},   // the same rate
        {"h264_aac.mp4", {25, 1}, {50, 1}, ""},  // an average is taken as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " base " + std::to_string(c.Base.num));
        TLogSink log(llInfo);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(MediaFixture(c.Fixture))) << dec.LastErrMsg();
        AVStream* st = dec.FileHandle()->streams[0];
        ASSERT_EQ(st->codecpar->codec_type, AVMEDIA_TYPE_VIDEO);
        st->avg_frame_rate = c.Average;
        st->r_frame_rate = c.Base;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
        int notes = 0;
        for (const TLogLine& l : log.Lines)
            if (l.Text.rfind(note, 0) == 0) {
                ++notes;
                EXPECT_EQ(l.Text, c.Note);
                EXPECT_EQ(l.Level, llInfo);
            }
        EXPECT_EQ(notes, c.Note.empty() ? 0 : 1);
    }
}

// A song's cover and a still image hold one picture, and the pictures of a
// bare H.264 stream carry no time stamps: every step, back or forward, and
// every seek returns (each decoder works in a child process that a time limit
// ends, so a call that never returns fails here), giving the picture again
// or saying there is none. The song's only video stream is its cover, so the
// calls without a stream index reach it.
TEST_F(DecoderVideoTest, EveryStepReturnsOnCoversStillsAndPicturesWithoutTimeStamps) {
    // Steps: back before any picture, decode, back, back, back to a key
    // frame, forward to a key frame, back, seek, back, decode, decode.
    const auto steps = [](const std::string& AFirst, const std::string& APicture, const std::string& AStepBack,
                          const std::string& AForward, const std::string& ASeek) {
        const std::string& b = AStepBack;
        return "back=" + AFirst + " decode=" + APicture + " back=" + b + " back=" + b + " keyback=" + b +
               " forward=" + AForward + " back=" + b + " seek=" + ASeek + " back=" + b + " decode=" + APicture +
               " decode=" + APicture + " ";
    };
    const std::string cover = "1:64x64", still = "1:64x48";
    const struct {
        const char* Name;
        const char* Format;
        std::string Steps;
    } cases[] = {
        // The cover again at every step, wherever the sound is sought.
        {"cover_mjpeg.mp3", "", steps(cover, cover, cover, cover, "1")},
        {"cover_png.m4a", "", steps(cover, cover, cover, cover, "1")},
        // The picture again, and no picture after it.
        {"still.png", "", steps(still, still, still, "0:64x48", "0")},
        {"still.jpg", "", steps(still, still, still, "0:64x48", "0")},
        {"still.png", "image2", steps(still, still, still, "0:64x48", "0")},
        // Nothing to seek by: the steps give the picture they stand at (the
        // first one at the start), a step forward finds none, and reading
        // goes on from where it was.
        {"no_stamps.h264", "", steps("1:160x120", "1:160x120", "1:160x120", "0:none", "0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Format);
        const std::string path = MediaFixture(c.Name);
        const TChildReport r = RunInChild(
            [&] {
                TFFDecoder dec(nullptr);
                if (!dec.LoadFile(path, c.Format)) return "load: " + dec.LastErrMsg();
                std::string report;
                const auto note = [&](const char* AStep, bool AResult) {
                    const TFrameInfo& f = dec.FrameInfo();
                    report += std::string(AStep) + "=" + (AResult ? "1" : "0") + ":" +
                             (f.Ready ? std::to_string(f.Width) + "x" + std::to_string(f.Height) : "none") + " ";
                };
                note("back", dec.DecodePreviousFrame());  // before any picture
                note("decode", dec.Decode());
                note("back", dec.DecodePreviousFrame());
                note("back", dec.DecodePreviousFrame());
                note("keyback", dec.DecodePreviousKeyFrame());
                note("forward", dec.DecodeNextKeyFrame());
                note("back", dec.DecodePreviousFrame());
                report += std::string("seek=") + (dec.Seek(500000) ? "1" : "0") + " ";
                note("back", dec.DecodePreviousFrame());
                note("decode", dec.Decode());
                note("decode", dec.Decode());
                return report;
            },
            20);
        EXPECT_TRUE(r.Exited) << "ended by signal " << r.Signal << " after: " << r.Text;
        EXPECT_EQ(r.Text, c.Steps);
    }
}

// The key frame nearest a place, read from a seek before it: the one
// before or after it, whichever is nearer, also where the first key frame
// is decoded before the stream's start (camcorders'), and no further than
// the bound where the file has no other key frame.
TEST_F(DecoderVideoTest, TheKeyFrameNearestAPlaceIsReadWithinTheBound) {
    const struct {
        const char* Name;
        int64_t Target, Limit;
        bool Found;
        int64_t PTS;
    } cases[] = {
        {"keys_every_second.ts", 2300000, 12300000, true, 2000000},
        {"keys_every_second.ts", 2700000, 12700000, true, 3000000},
        {"keys_every_second.ts", 0, 10000000, true, 0},
        // (no key frame after the place)
        {"keys_every_second.ts", 5900000, 15900000, true, 5000000},
        {"one_key_60s.ts", 0, 10000000, true, 0},
        {"one_key_60s.ts", 20000000, 30000000, false, 0},
        // The cover is the picture of every place.
        {"cover_mjpeg.mp3", 1000000, 2000000, true, AV_NOPTS_VALUE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(c.Target));
        const std::string path = MediaFixture(c.Name);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(path)) << dec.LastErrMsg();
        int video = -1;
        for (int s = 0; s < dec.StreamCount() && video < 0; ++s)
            if (dec.IsVideoStream(s)) video = s;
        ASSERT_GE(video, 0);
        dec.Seek(c.Target - 5000000, {sfBackward});
        ASSERT_EQ(dec.DecodeKeyFrameNear(video, c.Target, c.Limit), c.Found) << dec.LastErrMsg();
        if (!c.Found) {
            // Read up to the bound (30 s of 60), not to the end.
            EXPECT_LT(dec.Position(), dec.FileSize() * 6 / 10);
            continue;
        }
        EXPECT_TRUE(dec.FrameInfo().Ready);
        if (c.PTS != AV_NOPTS_VALUE) {
            EXPECT_TRUE(dec.FrameInfo().IsKeyFrame);
            EXPECT_NEAR(dec.FrameInfo().PTS, c.PTS, 1000);
        }
        EXPECT_NE(dec.GetBitmapPtr(), nullptr) << dec.LastErrMsg();
    }
}
