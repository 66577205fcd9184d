// Audio: conversion to the desired layout, pass-through, downmixing, the
// byte stream of ReadAudio and the end of the input.
#include <cstring>

#include "DecoderTestSupport.h"
#include "engine/bindings/AVCodecStubs.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/AVUtilStubs.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

namespace {

// Reads the whole stream; the byte count.
int64_t DrainAudio(TFFDecoder& ADec) {
    std::vector<uint8_t> buf(3000);
    int64_t total = 0;
    int n;
    while ((n = ADec.ReadAudio(buf.data(), static_cast<int>(buf.size()))) > 0) total += n;
    EXPECT_EQ(n, -1);
    EXPECT_EQ(ADec.LastErrMsg(), "stream eof reached.");
    return total;
}

}  // namespace

class DecoderAudioTest : public DecoderSuite {};

TEST_F(DecoderAudioTest, ByteCountsOfConvertedStreams) {
    struct Case {
        const char* Fixture;
        int Channels, Rate;
        double Seconds;
        double Tolerance;  // relative
        bool PassThrough;
    };
    const Case cases[] = {
        {"h264_aac.mp4", 2, 44100, 3.0, 0.02, false},   // 48 kHz fltp AAC
        {"tone.wav", 2, 44100, 1.0, 0.0, true},         // already s16 stereo 44.1 kHz
        {"ac3_51.ac3", 2, 44100, 1.0, 0.04, false},      // 5.1 downmixed
        {"mpeg4_pcm.avi", 1, 22050, 2.0, 0.01, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(MediaFixture(c.Fixture))) << dec.LastErrMsg();
        dec.SetDesireAudioChannels(c.Channels);
        dec.SetDesireAudioSampleRate(c.Rate);
        ASSERT_TRUE(dec.DecodeAudio()) << dec.LastErrMsg();
        const TWaveInfo& w = dec.WaveInfo();
        EXPECT_TRUE(w.Ready);
        EXPECT_EQ(w.Channels, c.Channels);
        EXPECT_EQ(w.SampleRate, c.Rate);
        EXPECT_EQ(w.SampleFormat, AV_SAMPLE_FMT_S16);
        EXPECT_EQ(w.BytesPerSample, 2);
        EXPECT_EQ(w.BytesPerSecond, c.Channels * c.Rate * 2);
        EXPECT_GT(w.Size, 0);
        EXPECT_EQ(w.Size % (c.Channels * 2), 0);
        EXPECT_EQ(w.Duration, (1000000 / 2) * int64_t{w.Size} / (c.Channels * c.Rate));
        if (c.PassThrough) {
            EXPECT_EQ(w.PTS, 0);
        }
        int64_t first = w.Size;
        int64_t total = first + DrainAudio(dec);
        double expected = c.Seconds * c.Rate * c.Channels * 2;
        if (c.Tolerance == 0)
            EXPECT_EQ(total, static_cast<int64_t>(expected));
        else
            EXPECT_NEAR(double(total), expected, expected * c.Tolerance);
        EXPECT_TRUE(dec.IsEOF());
    }
}

TEST_F(DecoderAudioTest, ReadAudioServesBlocksPiecewise) {
    TFFDecoder dec(nullptr);
    ASSERT_TRUE(dec.LoadFile(MediaFixture("tone.wav"))) << dec.LastErrMsg();
    int available = dec.ReadAudio(nullptr, 1 << 30);
    ASSERT_GT(available, 100);
    EXPECT_EQ(dec.ReadAudio(nullptr, 1 << 30), available);  // nothing consumed
    std::vector<uint8_t> buf(static_cast<size_t>(available) + 100);
    EXPECT_EQ(dec.ReadAudio(buf.data(), 100), 100);
    EXPECT_EQ(dec.ReadAudio(buf.data(), available), available - 100);  // only the rest of the block
    // A seek drops the unread rest of a block.
    EXPECT_EQ(dec.ReadAudio(buf.data(), 10), 10);
    ASSERT_TRUE(dec.Seek(0));
    EXPECT_EQ(dec.ReadAudio(nullptr, 1 << 30), available);
    EXPECT_EQ(dec.WaveInfo().PTS, 0);
}

TEST_F(DecoderAudioTest, RateChangeBetweenBlocksTakesEffect) {
    TFFDecoder dec(nullptr);
    ASSERT_TRUE(dec.LoadFile(MediaFixture("h264_aac.mp4"))) << dec.LastErrMsg();
    ASSERT_TRUE(dec.DecodeAudio()) << dec.LastErrMsg();
    EXPECT_EQ(dec.WaveInfo().SampleRate, 44100);
    dec.SetDesireAudioSampleRate(22050);
    dec.SetDesireAudioChannels(1);
    ASSERT_TRUE(dec.DecodeAudio()) << dec.LastErrMsg();
    EXPECT_EQ(dec.WaveInfo().SampleRate, 22050);
    EXPECT_EQ(dec.WaveInfo().Channels, 1);
    // One AAC frame of 1024 samples at 48 kHz gives about 470 at 22.05 kHz.
    EXPECT_NEAR(dec.WaveInfo().Size / 2, 1024 * 22050 / 48000, 40);
}

TEST_F(DecoderAudioTest, MissingAndWrongStreams) {
    TFFDecoder dec(nullptr);
    EXPECT_EQ(dec.ReadAudio(nullptr, 10), -1);
    EXPECT_EQ(dec.LastErrMsg(), "file not loaded.");
    ASSERT_TRUE(dec.LoadFile(MediaFixture("video_only.mp4"))) << dec.LastErrMsg();
    EXPECT_FALSE(dec.DecodeAudio());
    EXPECT_EQ(dec.LastErrMsg(), "no audio stream.");
    EXPECT_FALSE(dec.DecodeAudio(0));
    EXPECT_EQ(dec.LastErrMsg(), "stream #0 is not audio stream.");
    ASSERT_TRUE(dec.LoadFile(MediaFixture("two_audio.mkv"))) << dec.LastErrMsg();
    // Pictures and audio of one file interleave (the picture first: packets
    // of the other kind are skipped, and the video needs its key frame).
    ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
    ASSERT_TRUE(dec.DecodeAudio(2)) << dec.LastErrMsg();
    EXPECT_EQ(dec.WaveInfo().StreamIndex, 2);
    ASSERT_TRUE(dec.DecodeAudio()) << dec.LastErrMsg();  // keeps the chosen stream
    EXPECT_EQ(dec.WaveInfo().StreamIndex, 2);
    ASSERT_TRUE(dec.Decode()) << dec.LastErrMsg();
}

namespace {

// Reads every packet of an MPEG audio file (one frame each).
std::vector<std::vector<uint8_t>> MpegAudioFrames(const std::string& AFile) {
    std::vector<std::vector<uint8_t>> frames;
    AVFormatContext* in = nullptr;
    if (ff::avformat_open_input(&in, AFile.c_str(), nullptr, nullptr) < 0) return frames;
    AVPacket* p = ff::av_packet_alloc();
    while (ff::av_read_frame(in, p) >= 0) {
        frames.emplace_back(p->data, p->data + p->size);
        ff::av_packet_unref(p);
    }
    ff::av_packet_free(&p);
    ff::avformat_close_input(&in);
    return frames;
}

// A NUT file of one MPEG audio stream whose single packet holds AStereo
// stereo frames followed by AMono mono frames (0.026 s each at 44.1 kHz):
// the decoder gives frames of two layouts out of one packet. "" on failure.
std::string JoinedLayoutPacket(const std::string& AFolder, size_t AStereo, size_t AMono) {
    const std::string stereo = AFolder + "/st.mp2", mono = AFolder + "/mo.mp2";
    const std::string tone = "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.2 ";
    if (RunCommand(tone + "-ac 2 -c:a mp2 -b:a 128k '" + stereo + "'") != 0 ||
        RunCommand(tone + "-ac 1 -c:a mp2 -b:a 64k '" + mono + "'") != 0)
        return "";
    std::vector<std::vector<uint8_t>> a = MpegAudioFrames(stereo), b = MpegAudioFrames(mono);
    if (a.size() < AStereo || b.size() < AMono) return "";
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < AStereo; ++i) joined.insert(joined.end(), a[i].begin(), a[i].end());
    for (size_t i = 0; i < AMono; ++i) joined.insert(joined.end(), b[i].begin(), b[i].end());
    const std::string path = AFolder + "/joined.nut";
    AVFormatContext* out = nullptr;
    if (ff::avformat_alloc_output_context2(&out, nullptr, "nut", path.c_str()) < 0) return "";
    AVStream* st = ff::avformat_new_stream(out, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
    st->codecpar->codec_id = AV_CODEC_ID_MP2;
    st->codecpar->sample_rate = 44100;
    ff::av_channel_layout_default(&st->codecpar->ch_layout, 2);
    st->time_base = AVRational{1, 44100};
    bool ok = ff::avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && ff::avformat_write_header(out, nullptr) >= 0;
    AVPacket* p = ff::av_packet_alloc();
    if (ok && ff::av_new_packet(p, int(joined.size())) >= 0) {
        std::memcpy(p->data, joined.data(), joined.size());
        p->pts = p->dts = 0;
        p->duration = int64_t(1152) * int64_t(AStereo + AMono);
        p->flags |= AV_PKT_FLAG_KEY;
        ok = ff::av_write_frame(out, p) >= 0 && ff::av_write_trailer(out) >= 0;
    }
    ff::av_packet_free(&p);
    ff::avio_closep(&out->pb);
    ff::avformat_free_context(out);
    return ok ? path : "";
}

}  // namespace

// One packet whose frames change from stereo to mono: the block ends at the
// change with everything the old conversion held, the mono frame is held
// and starts the next block, the change is said once, and every sample of
// both layouts arrives (converted to the same rate or resampled).
TEST_F(DecoderAudioTest, LayoutChangeInsideOnePacketIsHeldForTheNextBlock) {
    TempDir dir;
    const std::string file = JoinedLayoutPacket(dir.path(), 3, 4);
    ASSERT_FALSE(file.empty());
    for (const int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        TLogSink log(llInfo);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(file)) << dec.LastErrMsg();
        dec.SetDesireAudioChannels(2);
        dec.SetDesireAudioSampleRate(rate);
        std::vector<int64_t> blocks;  // samples per block
        while (dec.DecodeAudio()) {
            const TWaveInfo& w = dec.WaveInfo();
            EXPECT_EQ(w.Channels, 2);
            EXPECT_EQ(w.SampleRate, rate);
            blocks.push_back(w.Size / 4);
        }
        EXPECT_TRUE(dec.IsEOF());
        // 3 stereo and 4 mono frames of 1152 samples at 44.1 kHz.
        // (A resampler's tail may follow as a block of its own at the end.)
        ASSERT_GE(blocks.size(), 2u);
        const double scale = rate / 44100.0;
        int64_t total = 0;
        for (int64_t b : blocks) total += b;
        EXPECT_NEAR(double(blocks[0]), 3 * 1152 * scale, rate == 44100 ? 0 : 2);
        EXPECT_NEAR(double(total), 7 * 1152 * scale, rate == 44100 ? 0 : 2);
        int changes = 0;
        for (const TLogLine& l : log.Lines)
            if (l.Text.find("frame changed from rate:44100") != std::string::npos) {
                ++changes;
                EXPECT_NE(l.Text.find("ch:2 to rate:44100"), std::string::npos) << l.Text;
                EXPECT_NE(l.Text.find("ch:1"), std::string::npos) << l.Text;
            }
        EXPECT_EQ(changes, 1);
    }
}

// AC-3 frames read as raw stereo bytes, four frames to a packet: every frame
// after a packet's first is told of, and each block's debug line carries the
// flags of the packet it came from (audio packets are all key packets).
TEST_F(DecoderAudioTest, EveryExtraFrameOfAPacketIsToldOf) {
    TempDir dir;
    const std::string ac3 = dir.file("tone.ac3");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                         "-c:a ac3 -b:a 128k '" + ac3 + "'"),
              0);
    // 512-byte frames; the raw reader takes 2048 bytes a packet.
    const std::string packed = dir.file("packed.nut");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f u8 -ar 48000 -ac 2 -c:a ac3 -i '" + ac3 + "' -c:a copy '" +
                         packed + "'"),
              0);
    // One second is 32 frames; a block a packet, and the resampler's tail
    // as the last block (no packet, so no stamps and no flags).
    const struct {
        std::string File;
        int Packets, Warnings;
    } cases[] = {
        {packed, 8, 24},  // four frames a packet: three extra in each
        {ac3, 32, 0},     // one frame a packet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TLogSink log(llDebug);
        TFFDecoder dec(nullptr);
        ASSERT_TRUE(dec.LoadFile(c.File)) << dec.LastErrMsg();
        int blocks = 0;
        while (dec.DecodeAudio()) ++blocks;
        EXPECT_EQ(dec.LastErrMsg(), "stream eof reached.");
        int warnings = 0, debugLines = 0, keyPackets = 0;
        for (const TLogLine& l : log.Lines) {
            if (l.Text == "Multiple frames in a packet from stream 0") {
                EXPECT_EQ(l.Level, llWarning);
                ++warnings;
            }
            if (l.Text.rfind("pkt.st_idx=0, dts=", 0) == 0) {
                ++debugLines;
                keyPackets += l.Text.find(", flags=1, samples data size=") != std::string::npos ? 1 : 0;
            }
        }
        EXPECT_EQ(blocks, c.Packets + 1);
        EXPECT_EQ(debugLines, blocks);
        EXPECT_EQ(keyPackets, c.Packets);
        EXPECT_EQ(warnings, c.Warnings);
    }
}
