// The camera source on test cameras: raw YUYV and MJPEG pictures with the
// driver's times, choosing a camera by number, the drop pattern while the
// reader stalls, a silent or unplugged camera, and every refused open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CaptureTestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/capture/VFWCapture.h"
#include "engine/common/EngineSource.h"
#include "platform/media/Camera.h"
#include "support/TestSupport.h"

using namespace tarnello::test;
using Clock = std::chrono::steady_clock;

namespace {

// Constructing the reader opens the camera, with the name as its number. Tests check Result before
// they touch Ctx, then read pictures into Pkt. As a local of the test body, the reader is
// destroyed before TearDown switches the cameras off.
class TCameraSource : public TSourceReader {
public:
    TCameraSource(const std::string& AName, const std::vector<std::pair<std::string, std::string>>& AOptions)
        : TSourceReader("vfwcapture", AName, AOptions)
    {
    }
};

class VfwCaptureTest : public TranscodeTest {
protected:
    void SetUp() override
    {
        TranscodeTest::SetUp();
        // Runs again for each test in the same process, so registering has to tolerate repeats.
        RegisterVfwCapture();
    }
    void TearDown() override
    {
        EnableTestCameras(0);
        TranscodeTest::TearDown();
    }
};

TEST_F(VfwCaptureTest, YuyvPicturesWithTheDriversTimes)
{
    EnableTestCameras(1, CameraFourCC('Y', 'U', 'Y', 'V'));
    TCameraSource src("0", {{"framerate", "20"}});
    ASSERT_EQ(src.Result, 0);
    const AVCodecParameters* par = src.Ctx->streams[0]->codecpar;
    EXPECT_EQ(par->codec_id, AV_CODEC_ID_RAWVIDEO);
    EXPECT_EQ(par->format, AV_PIX_FMT_YUYV422);
    EXPECT_EQ(par->width, 320);
    EXPECT_EQ(par->height, 240);
    // A time base of 1/1000 means that the time stamps below are milliseconds.
    EXPECT_EQ(src.Ctx->streams[0]->time_base.den, 1000);
    uint32_t last = 0;
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(src.ReadOne(), 0);
        // YUYV takes two bytes per pixel, so a picture is 153600 bytes.
        ASSERT_EQ(src.Pkt->size, 320 * 240 * 2);
        uint32_t number;
        // The test camera puts the picture's number into the first four bytes. The expected time
        // follows from that number and not from the loop counter, so a skipped picture does no
        // harm: number 3 at 20 pictures a second belongs at 150 ms.
        std::memcpy(&number, src.Pkt->data, 4);
        EXPECT_EQ(src.Pkt->pts, int64_t(number) * 50);  // 20 pictures a second
        if (i) {
            // Gaps are allowed, but a repeated or reordered picture is not. The first one has
            // nothing to be compared with.
            EXPECT_GT(number, last);
        }
        last = number;
    }
}

TEST_F(VfwCaptureTest, MjpegPicturesAndTheSecondCamera)
{
    // Camera numbers start at 0, so "1" below picks the second of the two.
    EnableTestCameras(2, CameraFourCC('M', 'J', 'P', 'G'));
    TCameraSource src("1", {{"video_size", "160x120"}});
    ASSERT_EQ(src.Result, 0);
    const AVCodecParameters* par = src.Ctx->streams[0]->codecpar;
    EXPECT_EQ(par->codec_id, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(par->width, 160);
    EXPECT_EQ(par->height, 120);
    ASSERT_EQ(src.ReadOne(), 0);
    ASSERT_GT(src.Pkt->size, 4);
    // FF D8 is the marker that starts a JPEG picture.
    EXPECT_EQ(src.Pkt->data[0], 0xFF);
    EXPECT_EQ(src.Pkt->data[1], 0xD8);
}

TEST_F(VfwCaptureTest, DropsPicturesAsTheQueueFillsWhileTheReaderStalls)
{
    EnableTestCameras(1);
    // Has to exist before the source opens, since pictures arrive and are dropped from then on
    // without any read.
    TLogCapture log;
    // Room for ten pictures of 320x240 YUYV.
    TCameraSource src("0", {{"framerate", "100"}, {"rtbufsize", std::to_string(10 * 320 * 240 * 2)}});
    ASSERT_EQ(src.Result, 0);
    // At 100 pictures a second ten pictures fill the buffer in about a tenth of a second; the long
    // limit only keeps a broken source from hanging the test.
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (!log.Has("real-time buffer 100% full! frame dropped!") && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // No picture is dropped below 62 %; drops come as the queue fills,
    // and at 100 % every picture goes.
    int last = 0, drops = 0;
    for (const std::string& l : log.Lines()) {
        int full = 0;
        // The message may stand behind other text in the log line, so its start is searched for
        // first. Lines without a percentage are passed over.
        const size_t at = l.find("real-time buffer ");
        if (at == std::string::npos || std::sscanf(l.c_str() + at, "real-time buffer %d%% full!", &full) != 1)
            continue;
        ++drops;
        EXPECT_GE(full, 62);
        // Nothing is read during this time, so the queue can only grow and the reported percentage
        // must not fall.
        EXPECT_GE(full, last);
        last = full;
    }
    EXPECT_EQ(last, 100);
    EXPECT_GE(drops, 1);
    // Without this flag a read on an empty queue would wait for the next picture, and as the
    // camera goes on delivering, the loop below would not end.
    src.Ctx->flags |= AVFMT_FLAG_NONBLOCK;
    int queued = 0;
    while (src.Read() == 0)
        ++queued;
    EXPECT_GE(queued, 10);
    EXPECT_LE(queued, 11);  // one more may arrive while they are read
}

TEST_F(VfwCaptureTest, SilentThenUnpluggedCamera)
{
    EnableTestCameras(1);
    TCameraSource src("0", {{"framerate", "10"}});
    ASSERT_EQ(src.Result, 0);
    ASSERT_EQ(src.ReadOne(), 0);
    StallTestCamera(true);
    while (src.Ctx && src.Read() == 0) {
    }  // what was queued before the stall
    const auto start = Clock::now();
    // The loop above has emptied the queue, so this read waits its full time for a picture, about
    // a second, and then asks to be called again. The lower bound of 900 ms leaves some room for
    // the clock.
    EXPECT_EQ(src.Read(), AVERROR(EAGAIN));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
    StallTestCamera(false);
    // EAGAIN is not final: the same source delivers again once the camera does.
    ASSERT_EQ(src.ReadOne(), 0);
    UnplugTestCamera();
    int r;
    // Queued pictures and waits without one may still come before the loss is reported, so both
    // are read past until another code appears.
    while ((r = src.Read()) == 0 || r == AVERROR(EAGAIN)) {
    }
    EXPECT_EQ(r, AVERROR(EIO));
}

TEST_F(VfwCaptureTest, RefusedOpens)
{
    // The options are command-line text, the message is a part of the task's last error, and the
    // code is what AddInput returns.
    struct Case {
        int cameras;
        uint32_t fourcc;
        std::string name, options, message;
        int code;
    } cases[] = {
        {0, 0, "0", "", "No VFW device found", AVERROR(ENODEV)},
        {2, CameraFourCC('Y', 'U', 'Y', 'V'), "5", "", "Could not connect to device #5.", AVERROR(ENODEV)},
        {1, CameraFourCC('H', '2', '6', '4'), "0", "",
         "Unknown compression type. Please report verbose (-v 9) debug information.", AVERROR_PATCHWELCOME},
        {1, CameraFourCC('Y', 'U', 'Y', 'V'), "0", "-framerate abc", "Could not parse framerate \"abc\".",
         AVERROR(EIO)},
        {1, CameraFourCC('Y', 'U', 'Y', 'V'), "0", "-s 0x0", "Couldn't parse video size.", AVERROR(EIO)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.options + " " + c.message);
        EnableTestCameras(c.cameras, c.fourcc);
        TLogCapture log;
        // A new driver for each case, so an error text left by the case before cannot satisfy the
        // check.
        TTaskDriver d;
        EXPECT_EQ(d.AddInput(c.name, "-f vfwcapture " + c.options), c.code) << d.Error;
        EXPECT_NE(d.Task.LastErrMsg().find(c.message), std::string::npos) << d.Task.LastErrMsg();
        // A refused open must not leave a half-added input in the task.
        EXPECT_EQ(d.Task.nb_input_files(), 0);
        // Only this case has cameras but asks for a number beyond them, with 0 and 1 present.
        if (c.name == "5") {
            // Every camera there is, listed for the user.
            EXPECT_TRUE(log.Has("VFW Driver device #0 Test camera 0 1.0.0"));
            EXPECT_TRUE(log.Has("VFW Driver device #1 Test camera 1 1.0.0"));
        }
    }
}

}  // namespace
