// The sound source on the synthetic tone device: packet sizes and pace,
// pausing through a live value, sound before the first read dropped, the
// input ending with an I/O error after the queued packets, and every refused
// option text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CaptureTestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/capture/WaveCapture.h"
#include "engine/common/EngineRegistry.h"
#include "engine/common/EngineSource.h"
#include "engine/common/LiveValues.h"
#include "platform/media/SoundInput.h"
#include "support/TestSupport.h"

using namespace tarnello::test;
using Clock = std::chrono::steady_clock;

namespace {

// Constructing the reader opens the sound device, and "-1" is the device name most tests use.
// Sound arrives from then on, but packets are kept only from the first read, which is why tests
// check Result, read once and only then look at time stamps.
class TWaveSource : public TSourceReader {
public:
    TWaveSource(const std::string& AName, const std::vector<std::pair<std::string, std::string>>& AOptions)
        : TSourceReader("wavecapture", AName, AOptions)
    {
    }
};

class WaveCaptureTest : public TranscodeTest {
protected:
    void SetUp() override
    {
        TranscodeTest::SetUp();
        RegisterWaveCapture();
        EnableTestSoundInput(true);
        // Minus one turns the artificial allocation failure off. The setting outlives a test, so
        // it is reset here and again in TearDown, which also runs after a fatal check has ended a
        // test early.
        WaveCaptureFailAllocationAfter(-1);
    }
    void TearDown() override
    {
        WaveCaptureFailAllocationAfter(-1);
        EnableTestSoundInput(false);
        TranscodeTest::TearDown();
    }
};

TEST_F(WaveCaptureTest, RegisteredOnce)
{
    // SetUp has registered the source already, so the call below is a repeat and must not add a
    // second entry.
    const int before = EngineComponentCount(ekInputFormat);
    RegisterWaveCapture();
    EXPECT_EQ(EngineComponentCount(ekInputFormat), before);
}

TEST_F(WaveCaptureTest, PacketSizesAndPace)
{
    struct Case {
        std::vector<std::pair<std::string, std::string>> options;
        // The packet size is the buffer size cut down to whole sample frames. Three channels of u8
        // make 3 bytes a frame, so 4096 gives 1365 frames or 4095 bytes; 16-bit stereo has 4 bytes
        // a frame and fits 4096 exactly.
        int bytes, rate, channels;
        AVCodecID codec;
    } cases[] = {
        {{}, 4096, 44100, 2, AV_CODEC_ID_PCM_S16LE},
        {{{"sample_fmt", "u8"}, {"channels", "3"}}, 4095, 44100, 3, AV_CODEC_ID_PCM_U8},
        {{{"sample_rate", "8000"}, {"channels", "1"}, {"bufsize", "1600"}}, 1600, 8000, 1, AV_CODEC_ID_PCM_S16LE},
    };
    for (const Case& c : cases) {
        TWaveSource src("-1", c.options);
        ASSERT_EQ(src.Result, 0);
        const AVCodecParameters* par = src.Ctx->streams[0]->codecpar;
        EXPECT_EQ(par->codec_id, c.codec);
        EXPECT_EQ(par->sample_rate, c.rate);
        EXPECT_EQ(par->ch_layout.nb_channels, c.channels);
        // This stays 4096 in all three cases, also where the packets have 1600 bytes, so it must
        // not be taken for the packet size.
        EXPECT_EQ(par->frame_size, 4096);
        const int frameBytes = par->block_align;
        // Length of one packet in microseconds, rounded down: 1024 frames at 44100 Hz give 23219.
        const int64_t step = int64_t(c.bytes / frameBytes) * 1000000 / c.rate;
        const auto start = Clock::now();
        for (int i = 0; i < 8; ++i) {
            ASSERT_EQ(src.ReadOne(), 0);
            EXPECT_EQ(src.Pkt->size, c.bytes);
            // The rounding in step loses less than one microsecond per packet, so the allowed
            // difference grows with i. For i = 7 the exact time is about 162539.7 and i * step is
            // 162533, which lies within the 8 allowed.
            EXPECT_NEAR(double(src.Pkt->pts), double(i * step), 1.0 * i + 1);
        }
        // Eight buffers of sound take eight buffers' time (the first may
        // have been under way before the first read).
        EXPECT_GE(Clock::now() - start, std::chrono::microseconds(7 * step));
    }
}

TEST_F(WaveCaptureTest, PausedByItsLiveValue)
{
    // The value starts at 1, which means paused. Options are texts, so the source gets the handle
    // as a number and looks the value up by it.
    const int32_t handle = RegisterLiveValue(1);
    {
        // The inner block closes the source before the handle is unregistered, so the source does
        // not outlive the value it watches.
        TWaveSource src("-1", {{"pause_pointer", std::to_string(handle)}});
        ASSERT_EQ(src.Result, 0);
        const auto start = Clock::now();
        EXPECT_EQ(src.Read(), AVERROR(EAGAIN));  // a second without sound
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(900));
        // Changing the value is enough to resume; the open source notices it without being told.
        FindLiveValue(handle)->store(0);
        EXPECT_EQ(src.ReadOne(), 0);
        EXPECT_EQ(src.Pkt->pts, 0);  // paused sound left no gap
    }
    UnregisterLiveValue(handle);
}

// While the task's run is held the source keeps no sound; afterwards the
// time stamps go on from the last kept sample.
TEST_F(WaveCaptureTest, HeldRunKeepsNoSoundAndLeavesNoGap)
{
    TWaveSource src("-1", {});
    ASSERT_EQ(src.Result, 0);
    ASSERT_EQ(src.ReadOne(), 0);
    // The end of this packet is where the next one has to begin, whatever time passes in between.
    int64_t next = src.Pkt->pts + src.Pkt->duration;
    const TEngineInputFormat* wave = FindEngineSource("wavecapture");
    PauseEngineSource(wave, src.Ctx);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // about twenty buffers' time
    // Lets the loop below stop as soon as the queue is empty instead of waiting for sound that is
    // being held back.
    src.Ctx->flags |= AVFMT_FLAG_NONBLOCK;
    int kept = 0;
    for (; src.Read() == 0; ++kept)
        next = src.Pkt->pts + src.Pkt->duration;
    EXPECT_LE(kept, 2);  // at most what was under way when the hold began
    // Waiting is needed again, as no packet may be ready right after the hold ends.
    src.Ctx->flags &= ~AVFMT_FLAG_NONBLOCK;
    PlayEngineSource(wave, src.Ctx);
    ASSERT_EQ(src.ReadOne(), 0);
    // Exact equality: the half second of the hold must not show up in the time stamps.
    EXPECT_EQ(src.Pkt->pts, next);
}

TEST_F(WaveCaptureTest, SoundBeforeTheFirstReadIsDropped)
{
    TLogCapture log;
    // The message waited for is a debug one, so the level is raised before the source opens.
    GetFFLogger()->SetLogLevel(llDebug);
    // 400 bytes are 100 frames of 16-bit stereo, little more than 2 ms at 44100 Hz, so a skipped
    // buffer shows up quickly.
    TWaveSource src("-1", {{"bufsize", "400"}});
    ASSERT_EQ(src.Result, 0);
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (!log.Has("not started, skip wave data 400 bytes") && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(log.Has("not started, skip wave data 400 bytes"));
    ASSERT_EQ(src.ReadOne(), 0);
    // Time counts from the first sample kept, not from the opening of the device.
    EXPECT_EQ(src.Pkt->pts, 0);
}

TEST_F(WaveCaptureTest, FailuresEndTheInputWithAnErrorAfterTheQueuedPackets)
{
    for (bool unplug : {false, true}) {
        SCOPED_TRACE(unplug ? "unplugged" : "allocation");
        // Switched on again for each round, and before the source opens, so that both rounds begin
        // with a working device.
        EnableTestSoundInput(true);
        TLogCapture log;
        // The fault comes after four packets.
        WaveCaptureFailAllocationAfter(unplug ? -1 : 4);
        TWaveSource src("-1", {{"bufsize", "400"}});
        ASSERT_EQ(src.Result, 0);
        // This read starts the keeping of sound and takes the first packet, which leaves three of
        // the four that come before the allocation failure.
        ASSERT_EQ(src.ReadOne(), 0);
        int r;
        if (unplug) {
            // Read three packets as they come, then unplug.
            for (int i = 0; i < 3; ++i)
                ASSERT_EQ(src.ReadOne(), 0);
            UnplugTestSoundInput();
        }
        int packets = 0;
        // EAGAIN only means that nothing has arrived yet, so the loop goes on and adds 0 for it.
        // Any other error ends it.
        while ((r = src.Read()) == 0 || r == AVERROR(EAGAIN))
            packets += r == 0;
        EXPECT_EQ(r, AVERROR(EIO));
        // After an unplug the number of packets still queued depends on timing, so only the
        // allocation round has a fixed count: 4 - 1 = 3.
        if (!unplug) {
            EXPECT_EQ(packets, 3);
        }
        EXPECT_TRUE(log.Has(unplug ? "No such device" : "av_new_packet() error"));
        EXPECT_EQ(src.Read(), AVERROR(EIO));  // and stays so
    }
}

TEST_F(WaveCaptureTest, RefusedOptionTexts)
{
    // Registering and releasing a value gives a handle that is well formed but no longer stands
    // for anything.
    const int32_t gone = RegisterLiveValue(0);
    UnregisterLiveValue(gone);
    // Texts the source cannot accept give EINVAL. Requests that are well formed but fail on the
    // device or on memory give EIO, such as device 3 or a buffer of 2147483647 bytes.
    struct Case {
        std::string name, options, message;
        int code;
        // True unless a row says otherwise; only the row that expects no recording devices
        // switches the device off.
        bool device = true;
    } cases[] = {
        {"abc", "", "Invalid device identifier: \"abc\"", AVERROR(EINVAL)},
        {"", "", "Invalid device identifier: \"\"", AVERROR(EINVAL)},
        {"-1", "", "No wave audio recording devices found.", AVERROR(EIO), false},
        {"3", "", "No such device", AVERROR(EIO)},
        {"-1", "-sample_fmt flt", "Invalid sample format: \"flt\", it should be u8 or s16", AVERROR(EINVAL)},
        {"-1", "-ar 0", "Invalid sample rate 0", AVERROR(EINVAL)},
        {"-1", "-ac 0", "Invalid channels 0", AVERROR(EINVAL)},
        {"-1", "-bufsize 2147483647", "Error allocating wave buffer memory.", AVERROR(EIO)},
        {"-1", "-pause_pointer " + std::to_string(gone), "Invalid pause_pointer handle", AVERROR(EINVAL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.options);
        // Set for each case before the open, because the row without a device would otherwise
        // affect those after it.
        EnableTestSoundInput(c.device);
        TTaskDriver d;
        EXPECT_EQ(d.AddInput(c.name, "-f wavecapture " + c.options), c.code) << d.Error;
        EXPECT_NE(d.Task.LastErrMsg().find(c.message), std::string::npos) << d.Task.LastErrMsg();
        EXPECT_EQ(d.Task.nb_input_files(), 0);
    }
}

}  // namespace
