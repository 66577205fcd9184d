// Pictures of the sizes users meet, in the pixel formats files bring, through
// every buffer the engine hands to FFmpeg's code: the converter's RGB picture
// and its way back, the decoder's copy of a picture (plain and deinterlaced),
// the player's panel. The sizes come in the order that makes each picture the
// largest so far, so every buffer is made anew to its size. FFmpeg's vector
// code writes past the end of a line: a buffer cut to the picture's size is
// written past its end. AddressSanitizer does not see those writes (FFmpeg's
// code is not instrumented); the C library's heap checks do, so in a program
// built without AddressSanitizer each case runs again in a process of its own
// with those checks on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "engine/bindings/AVUtilStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/decoder/FFDecode.h"
#include "engine/decoder/FormatConverter.h"
#include "engine/player/PanelVideoOutput.h"
#include "platform/gui/Graphics.h"
#include "support/GeneratedMedia.h"
#include "support/TestSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_SIZES_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PICTURE_SIZES_UNDER_ASAN 1
#endif

namespace {

struct TPictureSize {
    int Width, Height;
    bool Subsampled;  // also for formats with subsampled chroma
};
// Each larger than the ones before it; 601x401 only in formats without
// subsampled chroma.
const TPictureSize kPictureSizes[] = {{1, 1, true},       {176, 144, true}, {300, 300, true},
                                      {426, 240, true},   {600, 400, true}, {601, 401, false},
                                      {854, 480, true},   {1366, 768, true}};
const AVPixelFormat kPictureFormats[] = {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV422P,
                                         AV_PIX_FMT_YUV444P, AV_PIX_FMT_RGB24,    AV_PIX_FMT_PAL8,
                                         AV_PIX_FMT_GRAY8};

bool Subsampled(AVPixelFormat AFormat) {
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(AFormat);
    return d->log2_chroma_w || d->log2_chroma_h;
}

std::vector<TPictureSize> SizesFor(AVPixelFormat AFormat) {
    std::vector<TPictureSize> sizes;
    for (const TPictureSize& s : kPictureSizes)
        if (s.Subsampled || !Subsampled(AFormat)) sizes.push_back(s);
    return sizes;
}

std::string CaseName(AVPixelFormat AFormat, const TPictureSize& ASize) {
    return std::string(ff::av_get_pix_fmt_name(AFormat)) + " " + std::to_string(ASize.Width) + "x" +
           std::to_string(ASize.Height);
}

// A mid-grey picture of FFmpeg's own making (its buffers have the padding
// FFmpeg asks for), so that only the engine's buffers are on trial.
AVFrame* GreyFrame(AVPixelFormat AFormat, int AWidth, int AHeight) {
    AVFrame* f = ff::av_frame_alloc();
    f->format = AFormat;
    f->width = AWidth;
    f->height = AHeight;
    if (ff::av_frame_get_buffer(f, 0) < 0) {
        ff::av_frame_free(&f);
        return nullptr;
    }
    const AVPixFmtDescriptor* d = ff::av_pix_fmt_desc_get(AFormat);
    int planes = 0;
    for (int c = 0; c < d->nb_components; ++c) planes = std::max(planes, d->comp[c].plane + 1);
    for (int p = 0; p < planes; ++p) {
        const int h = p == 0 ? AHeight : AV_CEIL_RSHIFT(AHeight, d->log2_chroma_h);
        std::memset(f->data[p], 128, size_t(f->linesize[p]) * size_t(h));
    }
    if (d->flags & AV_PIX_FMT_FLAG_PAL) {
        std::memset(f->data[0], 0, size_t(f->linesize[0]) * size_t(AHeight));
        const uint32_t grey = 0xFF808080u;
        std::memcpy(f->data[1], &grey, sizeof grey);
    }
    return f;
}

TAVPicture PictureOfFrame(const AVFrame* F) {
    TAVPicture pic;
    for (int p = 0; p < 4; ++p) {
        pic.data[p] = F->data[p];
        pic.linesize[p] = F->linesize[p];
    }
    return pic;
}

// The last pixel of a 24-bit bitmap, the one written last.
void ExpectGreyCorner(TBitmap& ABitmap, int AWidth, int AHeight) {
    ASSERT_EQ(ABitmap.Width(), AWidth);
    ASSERT_EQ(ABitmap.Height(), AHeight);
    const uint8_t* px = static_cast<const uint8_t*>(ABitmap.ScanLine(AHeight - 1)) + (AWidth - 1) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], 128, 4) << c;
}

class PictureSizesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FFLoader().Load(PlayerLibraries)) << FFLoader().LastErrMsg(); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }

    // Without AddressSanitizer: runs the current test in a child process
    // with the C library's heap checks and reports its result (true: the
    // caller is done). False in that child and under AddressSanitizer.
    static bool RanWithHeapChecks() {
#ifdef PICTURE_SIZES_UNDER_ASAN
        return false;
#else
        if (std::getenv("TARNELLO_HEAP_CHECKED")) return false;
        const char* debug = "/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0";
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        // (The child leaves the test command's premature-exit file to this
        // process, which made it.)
        const std::string command = std::string("TARNELLO_HEAP_CHECKED=1 TEST_PREMATURE_EXIT_FILE= LD_PRELOAD=") + debug +
                                    " GLIBC_TUNABLES=glibc.malloc.check=3 /proc/" + std::to_string(getpid()) +
                                    "/exe --gtest_filter=" + t->test_suite_name() + "." + t->name() + " 2>&1";
        FILE* child = popen(command.c_str(), "r");
        if (!child) {
            ADD_FAILURE() << "cannot start " << command;
            return true;
        }
        std::string output;
        char chunk[4096];
        for (size_t n; (n = fread(chunk, 1, sizeof chunk, child)) > 0;) output.append(chunk, n);
        const int status = pclose(child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        return true;
#endif
    }
};

}  // namespace

// The converter's RGB picture in the depths of the thumbnails and the hooks,
// the bitmap, and the way back into the picture (what a video hook does).
TEST_F(PictureSizesTest, TheConverterTakesEverySize) {
    if (RanWithHeapChecks()) return;
    for (int bits : {24, 32})
        for (AVPixelFormat format : kPictureFormats) {
            TFormatConverter conv;
            conv.SetBitsPixel(bits);
            for (const TPictureSize& s : SizesFor(format)) {
                SCOPED_TRACE(CaseName(format, s) + " to " + std::to_string(bits) + " bits");
                AVFrame* f = GreyFrame(format, s.Width, s.Height);
                ASSERT_NE(f, nullptr);
                TAVPicture pic = PictureOfFrame(f);
                EXPECT_TRUE(conv.PictureToRGB(&pic, format, s.Width, s.Height, true)) << conv.LastErrMsg();
                if (bits == 24) ExpectGreyCorner(*conv.Bitmap(), s.Width, s.Height);
                conv.BitmapToRGB();
                // The scaler writes no palette pictures.
                if (format != AV_PIX_FMT_PAL8) {
                    EXPECT_TRUE(conv.RGBToPicture(&pic, format, s.Width, s.Height)) << conv.LastErrMsg();
                    if (bits == 24 && format == AV_PIX_FMT_GRAY8)
                        EXPECT_NEAR(f->data[0][f->linesize[0] * (s.Height - 1) + s.Width - 1], 128, 4);
                }
                ff::av_frame_free(&f);
            }
        }
}

// The decoder's copy of each picture, plain and deinterlaced, into a bitmap
// (the queue's thumbnails), one decoder for every file of a format.
TEST_F(PictureSizesTest, TheDecoderTakesEverySize) {
    if (RanWithHeapChecks()) return;
    tarnello::test::TempDir dir;
    for (AVPixelFormat format : kPictureFormats)
        for (bool deinterlace : {false, true}) {
            TFFDecoder dec(nullptr);
            dec.SetDeinterlace(deinterlace);
            TBitmap bmp;
            for (const TPictureSize& s : SizesFor(format)) {
                SCOPED_TRACE(CaseName(format, s) + (deinterlace ? " deinterlaced" : ""));
                const std::string size = std::to_string(s.Width) + "x" + std::to_string(s.Height);
                const std::string name = std::string("grey-") + ff::av_get_pix_fmt_name(format) + "-" + size + ".nut";
                // (the colour source makes no 1x1 picture; palette pictures
                // come from the palette filters only)
                const std::string grey = "color=c=gray:s=64x64:d=0.1,scale=" + std::to_string(s.Width) + ":" +
                                         std::to_string(s.Height);
                const std::string source =
                    format == AV_PIX_FMT_PAL8
                        ? "-filter_complex '" + grey + ",split[a][b];[a]palettegen[p];[b][p]paletteuse'"
                        : "-f lavfi -i " + grey;
                ASSERT_EQ(0, tarnello::test::MakeGeneratedMedia(
                                 "ffmpeg -hide_banner -loglevel error -nostdin -y " + source +
                                     " -frames:v 1 -c:v rawvideo -pix_fmt " + ff::av_get_pix_fmt_name(format),
                                 dir.path() + "/" + name));
                ASSERT_TRUE(dec.LoadFile(dir.path() + "/" + name, "")) << dec.LastErrMsg();
                ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
                ASSERT_TRUE(dec.CopyToBitmap(&bmp)) << dec.LastErrMsg();
                ExpectGreyCorner(bmp, s.Width, s.Height);
            }
        }
}

// A song's cover larger than the picture before it.
TEST_F(PictureSizesTest, TheDecoderTakesASongsCoverAfterASmallerPicture) {
    if (RanWithHeapChecks()) return;
    tarnello::test::TempDir dir;
    const std::string clip = dir.path() + "/small.nut", song = dir.path() + "/song.mp3";
    ASSERT_EQ(0, tarnello::test::MakeGeneratedMedia("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                                                    "color=c=gray:s=426x240:d=0.1 -frames:v 1 -c:v rawvideo",
                                                    clip));
    ASSERT_EQ(0, tarnello::test::MakeGeneratedMedia(
                     "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i sine=d=1 -f lavfi -i "
                     "color=c=gray:s=600x400:d=0.1 -map 0 -map 1 -frames:v 1 -c:v mjpeg -disposition:v attached_pic "
                     "-id3v2_version 3",
                     song));
    TFFDecoder dec(nullptr);
    TBitmap bmp;
    ASSERT_TRUE(dec.LoadFile(clip, "")) << dec.LastErrMsg();
    ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
    ASSERT_TRUE(dec.CopyToBitmap(&bmp)) << dec.LastErrMsg();
    ASSERT_TRUE(dec.LoadFile(song, "")) << dec.LastErrMsg();
    ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
    ASSERT_TRUE(dec.CopyToBitmap(&bmp)) << dec.LastErrMsg();
    ExpectGreyCorner(bmp, 600, 400);
}

// The player's panel: each picture scaled into the display area's copy,
// which is the picture's size.
TEST_F(PictureSizesTest, ThePanelTakesEverySize) {
    if (RanWithHeapChecks()) return;
    for (AVPixelFormat format : kPictureFormats) {
        TPanelVideoOutput panel(nullptr);
        for (const TPictureSize& s : SizesFor(format)) {
            SCOPED_TRACE(CaseName(format, s));
            int w = s.Width, h = s.Height;
            std::string error;
            ASSERT_TRUE(panel.SetVideoMode(w, h, error)) << error;
            AVFrame* f = GreyFrame(format, s.Width, s.Height);
            ASSERT_NE(f, nullptr);
            panel.Display(f, TRect{0, 0, s.Width, s.Height});
            ff::av_frame_free(&f);
        }
    }
}
