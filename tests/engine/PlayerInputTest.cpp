// The player against inputs and outputs that misbehave: an output that
// throws, reads that fail and recover, a stalled network input, byte seeks,
// decoder settings, deinterlacing, the filter chain rebuilt while the
// display area is laid out again, and a pause right after a seek (an input
// that holds its reads keeps the seek on its way until after the pause).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "PlayerTestSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/common/SourceReaders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Threads.h"

namespace tarnello::test {
namespace {

class PlayerInputSuite : public PlayerTestBase {
protected:
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        Seen = &NewEvents();
    }
    bool LogHas(const std::string& AText)
    {
        for (const std::string& l : Log.Lines())
            if (l.find(AText) != std::string::npos) return true;
        return false;
    }
    TLogCapture Log;
    TPlayerEvents* Seen = nullptr;
};

// A video-only MPEG-TS clip: 4 s at 25 pictures a second, a key picture
// every 5 (resynchronises after a lost read, seeks by bytes).
std::string TsClip()
{
    return PlayerFixture("gop5.ts", "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -c:v mpeg2video -g 5 -q:v 4");
}

// ---------------------------------------------------------------------------
// A failing output

class TThrowingDisplay : public TRecordingDisplay {
public:
    std::atomic<int> ThrowAfter{3};
    void Display(const AVFrame* F, const TRect& ARect) override
    {
        if (--ThrowAfter < 0) throw Exception("the display went away");
        TRecordingDisplay::Display(F, ARect);
    }
};

TEST_F(PlayerInputSuite, AnExceptionFromTheOutputEndsThePlaybackAndItsThreads)
{
    TThrowingDisplay throwing;
    Player.SetVideoOutput(&throwing);
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Player.PlayState() == psStop; }, 10));
    EXPECT_TRUE(LogHas("PlayThread Exception: the display went away"));
    EXPECT_EQ(throwing.Count(), 3u);
    EXPECT_EQ(throwing.Closed, 1);
    // the file is closed: nothing left to stop, and the player opens again
    Player.Stop(true);
    EXPECT_TRUE(Player.Paused());
    EXPECT_EQ(Player.VideoStreamIndex(), -1);
    Player.SetVideoOutput(&Display);
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    EXPECT_TRUE(WaitUntil([&] { return Display.Count() >= 3; }, 10));
    Player.Stop(true);
}

// A display area that cannot be opened is said once per try, and nothing is
// drawn; the playback goes on.
TEST_F(PlayerInputSuite, ADisplayAreaRefusedIsSaid)
{
    Display.RefuseMode = true;
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return LogHas("SDL: could not set video mode."); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int said = 0;
    for (const std::string& l : Log.Lines()) said += l == "SDL: could not set video mode.";
    EXPECT_EQ(said, 1);
    EXPECT_EQ(Display.Count(), 0u);
    EXPECT_NE(Player.PlayState(), psStop);
    Player.Stop(true);
}

// ---------------------------------------------------------------------------
// Reads that fail

// A reader of "flaky:<file>" whose reads fail with EIO a given number of
// times once half the file has been read, then go on where they stopped.
std::atomic<int> gFailuresLeft{0};
std::atomic<int> gFailed{0};
std::atomic<int> gFailWith{0};
std::atomic<int> gEnds{0};  // reads at the end of the file

struct TFlakyFile {
    FILE* File;
    int64_t Size;
};

void* FlakyOpen(const char* AName)
{
    FILE* f = std::fopen(AName + 6, "rb");
    if (!f) return nullptr;
    std::fseek(f, 0, SEEK_END);
    auto* h = new TFlakyFile{f, std::ftell(f)};
    std::fseek(f, 0, SEEK_SET);
    return h;
}

int32_t FlakyRead(void* AHandle, uint8_t* ABuffer, int32_t ASize)
{
    auto* h = static_cast<TFlakyFile*>(AHandle);
    if (std::ftell(h->File) >= h->Size / 2 && gFailuresLeft > 0) {
        --gFailuresLeft;
        ++gFailed;
        return gFailWith;
    }
    const size_t n = std::fread(ABuffer, 1, size_t(ASize), h->File);
    if (n == 0) ++gEnds;
    return int32_t(n);
}

int64_t FlakySeek(void* AHandle, int64_t AOffset, int32_t AWhence)
{
    auto* h = static_cast<TFlakyFile*>(AHandle);
    if (AWhence == AVSEEK_SIZE) return h->Size;
    if (std::fseek(h->File, long(AOffset), AWhence) != 0) return -1;
    return std::ftell(h->File);
}

void FlakyClose(void* AHandle)
{
    auto* h = static_cast<TFlakyFile*>(AHandle);
    std::fclose(h->File);
    delete h;
}

class PlayerReadErrorSuite : public PlayerInputSuite {
protected:
    void SetUp() override
    {
        PlayerInputSuite::SetUp();
        ASSERT_TRUE(RegisterSourceReader("flaky:", TSourceReader{FlakyOpen, FlakyRead, FlakySeek, FlakyClose}));
        gFailed = 0;
        gFailWith = AVERROR(EIO);
    }
    void TearDown() override { UnregisterSourceReader("flaky:"); }
};

TEST_F(PlayerReadErrorSuite, AReadFailingTwiceIsRetriedAndThePlaybackGoesOn)
{
    // (a clip of 2 s: the retries take their time, the playing need not)
    const int64_t length = 2 * 90000;
    const std::string clip = "flaky:" + PlayerFixture("gop5-2s.ts", "-f lavfi -i testsrc=size=160x120:rate=25:"
                                                                    "duration=2 -c:v mpeg2video -g 5 -q:v 4");
    struct Case {
        const char* What;
        int Failures;
        int Code;
        bool CheckIOERR;
        bool Ends;  // the clip is played to its end
    } cases[] = {
        {"two I/O errors, errors retried", 2, AVERROR(EIO), false, true},
        {"an I/O error ends the reading", 1, AVERROR(EIO), true, false},
        // a live input failing for more than five seconds has not ended
        {"55 I/O errors in a row, errors retried", 55, AVERROR(EIO), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        gFailuresLeft = c.Failures;
        gFailed = 0;
        gFailWith = c.Code;
        Player.SetCheckIOERR(c.CheckIOERR);
        const size_t ends = size_t(Seen->CountOf(psEnd));
        const size_t first = Display.Count();
        ASSERT_TRUE(Player.Open(clip, 0, false)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() > first; }, 10));
        const int64_t start = Display.All()[first].Pts;
        ASSERT_TRUE(WaitUntil([&] { return gFailed == c.Failures; }, 15));
        if (c.Ends) {
            ASSERT_TRUE(WaitUntil([&] { return size_t(Seen->CountOf(psEnd)) > ends; }, 15));
            // pictures of the second half were shown
            EXPECT_GT(Display.Last().Pts - start, length * 7 / 8);
        } else {
            // (time enough to have played the rest)
            std::this_thread::sleep_for(std::chrono::milliseconds(1250));
            EXPECT_EQ(size_t(Seen->CountOf(psEnd)), ends);
            EXPECT_NE(Player.PlayState(), psStop);  // the file stays open, its last picture shown
            EXPECT_LT(Display.Last().Pts - start, length * 3 / 4);
        }
        Player.Stop(true);
    }
    EXPECT_TRUE(LogHas("error #"));
    EXPECT_TRUE(LogHas("while reading file: flaky:"));
}

// A file read to its end is read again 100 ms on (it may still grow); a
// Stop of it (and so the Open of the next file) does not wait that out: it
// takes no longer than a Stop while the file plays (the least of three of
// each, so that the machine's load weighs on both alike).
TEST_F(PlayerReadErrorSuite, AStopAfterTheEndDoesNotWaitForTheNextRead)
{
    const std::string shortClip = "flaky:" + PlayerFixture("gop5-short.ts", "-f lavfi -i testsrc=size=160x120:"
                                                                            "rate=25:duration=0.6 -c:v mpeg2video "
                                                                            "-g 5 -q:v 4");
    gFailuresLeft = 0;
    auto stopTime = [&] {
        const auto start = TClock::now();
        Player.Stop(true);
        return TClock::now() - start;
    };
    auto atEnd = TClock::duration::max(), playing = TClock::duration::max();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int played = Seen->CountOf(psEnd);
        ASSERT_TRUE(Player.Open(shortClip, 0, false)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] { return Seen->CountOf(psEnd) > played; }, 10));
        // right after a read at the end (the demuxer's last call of the
        // reader has returned): the next one is 100 ms away
        const int ends = gEnds;
        ASSERT_TRUE(WaitUntil([&] { return gEnds > ends; }, 5));
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        atEnd = std::min(atEnd, stopTime());
        const size_t shown = Display.Count();
        ASSERT_TRUE(Player.Open("flaky:" + TsClip(), 0, false)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() > shown; }, 10));
        playing = std::min(playing, stopTime());
    }
    using ms = std::chrono::milliseconds;
    EXPECT_LT(atEnd, playing + ms(50)) << std::chrono::duration_cast<ms>(atEnd).count() << " ms after the end, "
                                       << std::chrono::duration_cast<ms>(playing).count() << " ms while playing";
}

// ---------------------------------------------------------------------------
// A stalled network input

// Serves the first half of a file over TCP and then sends nothing more,
// keeping the connection open until it is told to end.
class TStallingServer {
public:
    explicit TStallingServer(const std::string& AFile)
    {
        std::ifstream in(AFile, std::ios::binary);
        FData.assign(std::istreambuf_iterator<char>(in), {});
        FListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        EXPECT_EQ(::bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        Port = ntohs(a.sin_port);
        ::listen(FListen, 1);
        Sent = FData.size() / 2;
        FThread = std::thread([this] {
            int c = ::accept(FListen, nullptr, nullptr);
            if (c < 0) return;
            ssize_t sent = ::send(c, FData.data(), Sent, MSG_NOSIGNAL);
            (void)sent;
            while (!FEnd) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(c);
        });
    }
    ~TStallingServer()
    {
        FEnd = true;
        ::shutdown(FListen, SHUT_RDWR);
        ::close(FListen);
        if (FThread.joinable()) FThread.join();
    }
    int Port = 0;
    size_t Sent = 0;  // the bytes served

private:
    std::vector<char> FData;
    int FListen = -1;
    std::atomic<bool> FEnd{false};
    std::thread FThread;
};

// The presentation time (90 kHz) of the last picture the player shows of the
// first ABytes of an MPEG-TS file, as the ffprobe tool reads the file: the
// demuxer hands a picture on once the next one begins (in a whole 188-byte
// packet), and the parser and the decoder each hold one back until more
// comes. -1 when there is none.
int64_t LastPictureShownOf(const std::string& AFile, int64_t ABytes)
{
    std::string out = CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts,pos -of csv=p=0 '" +
                                    AFile + "'");
    std::istringstream lines(out);
    std::string line;
    std::vector<int64_t> begun;  // the pictures begun within the bytes, in file order
    while (std::getline(lines, line)) {
        long long pts = 0, pos = 0;
        if (std::sscanf(line.c_str(), "%lld,%lld", &pts, &pos) != 2) continue;
        if (pos + 188 > ABytes) break;
        begun.push_back(pts);
    }
    return begun.size() >= 4 ? begun[begun.size() - 4] : -1;
}

TEST_F(PlayerInputSuite, StopWithAReadStalledOnTheNetworkReturnsInTime)
{
    const std::string clip = TsClip();
    TStallingServer server(clip);
    const int64_t lastShown = LastPictureShownOf(clip, int64_t(server.Sent));
    ASSERT_GT(lastShown, 0);
    Player.SetForceFormat("mpegts");
    ASSERT_TRUE(Player.Open("tcp://127.0.0.1:" + std::to_string(server.Port), 0, false)) << Player.LastErrMsg();
    // Everything sent has been played: the read waits for more. (Until then
    // the read may wait for the queue the pictures still to be shown fill,
    // not for the network: a busy machine plays them late.)
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() > 0 && Display.Last().Pts >= lastShown; }, 15))
        << "the last picture shown is at " << (Display.Count() ? Display.Last().Pts : -1) << " for " << lastShown;
    // (a Stop that waited for the read would wait out the read's 30 s limit)
    auto start = TClock::now();
    Player.Stop(true);
    auto took = TClock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_EQ(Player.PlayState(), psStop);
    std::string said;
    for (const std::string& l : Log.Lines()) said += "\n  " + l;
    EXPECT_TRUE(LogHas("connecting/reading broken")) << "the log:" << said;
}

// ---------------------------------------------------------------------------
// Seeking by bytes

// The presentation time (90 kHz) of the first key picture at or after a
// byte position, as the ffprobe tool reads the file.
int64_t KeyPtsFrom(const std::string& AFile, int64_t APos)
{
    std::string out = CommandOutput("ffprobe -v error -select_streams v:0 -show_entries packet=pts,pos,flags -of csv=p=0 '" +
                                    AFile + "'");
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        long long pts = 0, pos = 0;
        char flags[8] = {};
        if (std::sscanf(line.c_str(), "%lld,%lld,%7s", &pts, &pos, flags) == 3 && pos >= APos && flags[0] == 'K')
            return pts;
    }
    return -1;
}

TEST_F(PlayerInputSuite, ByteSeekLandsAtTheBytePosition)
{
    std::string file = TsClip();
    struct stat st{};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    ASSERT_TRUE(Player.Open(file, 0, true)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1; }));
    for (double at : {0.6, 0.25}) {
        SCOPED_TRACE(at);
        const int64_t pos = int64_t(st.st_size * at);
        const int64_t expect = KeyPtsFrom(file, pos);
        ASSERT_GT(expect, 0);
        Player.Seek(pos, TSeekFlags{sfByte}, true);
        EXPECT_FALSE(Player.Seeking());
        ASSERT_TRUE(WaitUntil([&] { return std::llabs(Display.Last().Pts - expect) <= 3600 * 5; }, 5))
            << Display.Last().Pts << " for " << expect;
        EXPECT_TRUE(Player.Paused());
    }
    Player.Stop(true);
}

// ---------------------------------------------------------------------------
// Decoder settings

TEST_F(PlayerInputSuite, ForcedDecoderAndLowResolutionTakeEffect)
{
    // a decoder that does not exist fails the stream
    Player.set_video_codec_name("nosuchdecoder");
    EXPECT_FALSE(Player.Open(TsClip(), 0, false));
    EXPECT_TRUE(LogHas("Cannot find decoder."));
    // a failed open keeps it for another try; a named decoder that exists is used
    EXPECT_EQ(Player.video_codec_name(), "nosuchdecoder");
    Player.set_video_codec_name("mpeg2video");
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1; }));
    EXPECT_EQ(Display.Last().Width, 160);
    Player.Stop(true);
    // the codec names last one file
    EXPECT_EQ(Player.video_codec_name(), "");
    // a low resolution beyond the decoder's is lowered with a warning
    Player.set_lowres(9);
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 2; }));
    EXPECT_TRUE(LogHas("The maximum value for lowres supported by the decoder is "));
    Player.Stop(true);
}

TEST_F(PlayerInputSuite, OptionsServeTheNextOpenOnly)
{
    EXPECT_FALSE(Player.opt_default("nosuchoption", "1"));
    EXPECT_FALSE(Player.LastErrMsg().empty());
    // an option of another input format is not taken by this one: said, and
    // the file plays
    ASSERT_TRUE(Player.opt_default("framerate", "10")) << Player.LastErrMsg();
    auto said = [&] {
        int n = 0;
        for (const std::string& l : Log.Lines()) n += l.find("Option framerate not found, ignored.") != std::string::npos;
        return n;
    };
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1; }));
    Player.Stop(true);
    EXPECT_EQ(said(), 1);
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    Player.Stop(true);
    EXPECT_EQ(said(), 1);
}

// ---------------------------------------------------------------------------
// Frame rate forced while playing

TEST_F(PlayerInputSuite, ForcedFrameRateLogsTheRateItReplaces)
{
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1; }));
    Player.SetForceFrameRate("50");
    EXPECT_TRUE(LogHas("Force stream 0 frame rate: 25.00 (25/1) -> 50.00 (50/1)"));
    EXPECT_NEAR(Player.FrameDelay(), 0.02, 1e-9);
    Player.Stop(true);
}

// An H.264 stream coded at 25 pictures a second in a container that says 30:
// the decoder tells its rate only with its first picture. AutoAdjustFrameRate
// then takes the container's and says so, or keeps the decoder's; a rate
// forced before the open names the decoder's as the one it replaces.
TEST_F(PlayerInputSuite, TheFrameDelayIsChosenOnceTheDecoderKnowsItsRate)
{
    const std::string file = PlayerFixture(
        "coded25-in30.mp4", "-f lavfi -i testsrc=size=160x120:rate=30:duration=2 -c:v libx264 -preset ultrafast "
                            "-pix_fmt yuv420p -bsf:v h264_metadata=tick_rate=50");
    const std::string differs = "Seems stream 0 codec frame rate differs from container frame rate: ";
    const std::string forced = "Force stream 0 frame rate: ";
    const struct {
        bool AutoAdjust;
        const char* Force;
        double Delay;
        std::string Line;
    } cases[] = {
        {true, "", 1.0 / 30, differs + "25.00 (25/1) -> 30.00 (30/1)"},
        {false, "", 1.0 / 25, ""},
        {true, "50", 1.0 / 50, forced + "25.00 (25/1) -> 50.00 (50/1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.AutoAdjust ? "adjusting" : "not adjusting") + ", forced '" + c.Force + "'");
        Player.SetAutoAdjustFrameRate(c.AutoAdjust);
        Player.SetForceFrameRate(c.Force);
        const size_t logged = Log.Lines().size();
        const size_t shown = Display.Count();
        ASSERT_TRUE(Player.Open(file, 0, false)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= shown + 3; }));
        EXPECT_NEAR(Player.FrameDelay(), c.Delay, 1e-9);
        Player.Stop(true);
        std::vector<std::string> lines;
        const std::vector<std::string> all = Log.Lines();
        for (size_t i = logged; i < all.size(); ++i)
            if (all[i].find(differs) != std::string::npos || all[i].find(forced) != std::string::npos)
                lines.push_back(all[i]);
        EXPECT_EQ(lines.size(), c.Line.empty() ? 0u : 1u);
        for (const std::string& l : lines) EXPECT_NE(l.find(c.Line.empty() ? "(none)" : c.Line), std::string::npos) << l;
    }
    Player.SetForceFrameRate("");
    Player.SetAutoAdjustFrameRate(true);
}

// ---------------------------------------------------------------------------
// Deinterlacing

// Combing: the mean difference between a row and the next (a row of the
// other field) over the picture; vertical bars have none of their own.
double Combing(const TShownPicture& P)
{
    double d = 0;
    for (int y = 0; y + 1 < P.Height; ++y)
        for (int x = 0; x < P.Width; ++x)
            d += std::abs(int(P.Y[size_t(y) * P.Width + x]) - int(P.Y[size_t(y + 1) * P.Width + x]));
    return d / (double(P.Width) * (P.Height - 1));
}

TEST_F(PlayerInputSuite, DeinterlaceRemovesTheCombing)
{
    // bars moving 6 pixels a picture, woven into interlaced pictures
    std::string file = PlayerFixture(
        "interlaced.mkv",
        "-f lavfi -i \"nullsrc=size=320x240:rate=50,geq=lum='if(lt(mod(X+6*N,48),24),220,30)':cb=128:cr=128,"
        "interlace=scan=tff,trim=duration=2\" -c:v ffv1 -pix_fmt yuv420p");
    double measured[2] = {0, 0};
    for (bool deinterlace : {false, true}) {
        SCOPED_TRACE(deinterlace);
        Player.SetDeinterlace(deinterlace);
        size_t first = Display.Count();
        ASSERT_TRUE(Player.Open(file, 0, false)) << Player.LastErrMsg();
        ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= first + 10; }));
        Player.Stop(true);
        std::vector<TShownPicture> all = Display.All();
        double sum = 0;
        for (size_t i = first + 3; i < first + 10; ++i) sum += Combing(all[i]);
        measured[deinterlace] = sum / 7;
    }
    EXPECT_GT(measured[0], 20.0);
    EXPECT_LT(measured[1], 5.0);
    EXPECT_TRUE(Player.Deinterlace());
}

// ---------------------------------------------------------------------------
// The filter chain rebuilt while the display is laid out again

TEST_F(PlayerInputSuite, ChainRebuiltWhileTheDisplayIsLaidOutAgain)
{
    Player.SetVideoFilters("scale=200:100");
    ASSERT_TRUE(Player.Open(TsClip(), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Display.Count() >= 1; }));
    // every seek rebuilds the chain in the video thread; every aspect change
    // lays the display out again from the chain's size in the play thread
    for (int i = 0; i < 60; ++i) {
        Player.Seek(int64_t((i % 7) * 400000), TSeekFlags{}, false);
        Player.SetAspectRatio(i % 2 ? 1.5f : 0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Player.Seek(int64_t(0), TSeekFlags{}, true);
    Player.Stop(true);
    std::lock_guard<std::mutex> g(Display.Lock);
    ASSERT_FALSE(Display.Modes.empty());
    for (const auto& m : Display.Modes) EXPECT_EQ(m, std::make_pair(200, 100));
}

// A Pause right after a seek, waited for or not, forward and back, in a clip
// and in a song with a cover: the player holds at the place asked for, with
// that place's picture shown and the position reporting it, and Resume plays
// on from there.

// A reader of "held:<file>" whose reads and seeks wait while the test holds
// the input: a seek then stays on its way for as long as the test likes (a
// slow disk or network), the Pause certainly coming before it arrives.
struct THeldInput {
    std::mutex Lock;
    std::condition_variable Released;
    bool Holding = false;
    std::atomic<bool> Waiting{false};  // a read or seek is being held
    void Wait()
    {
        std::unique_lock<std::mutex> l(Lock);
        if (!Holding) return;
        Waiting = true;
        Released.wait(l, [this] { return !Holding; });
        Waiting = false;
    }
    void Hold(bool AHold)
    {
        {
            std::lock_guard<std::mutex> g(Lock);
            Holding = AHold;
        }
        Released.notify_all();
    }
} gHeldInput;

void* HeldOpen(const char* AName) { return std::fopen(AName + 5, "rb"); }

int32_t HeldRead(void* AHandle, uint8_t* ABuffer, int32_t ASize)
{
    gHeldInput.Wait();
    const size_t n = std::fread(ABuffer, 1, size_t(ASize), static_cast<FILE*>(AHandle));
    return int32_t(n);
}

int64_t HeldSeek(void* AHandle, int64_t AOffset, int32_t AWhence)
{
    FILE* f = static_cast<FILE*>(AHandle);
    if (AWhence == AVSEEK_SIZE) {
        const long at = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, at, SEEK_SET);
        return size;
    }
    gHeldInput.Wait();
    if (std::fseek(f, long(AOffset), AWhence) != 0) return -1;
    return std::ftell(f);
}

void HeldClose(void* AHandle) { std::fclose(static_cast<FILE*>(AHandle)); }

enum TSeekWait { swWaited, swNotWaited, swHeld };

struct TPauseAfterSeek {
    const char* Name;
    bool Song;        // a song with a cover, else a clip with moving pictures
    TSeekWait Wait;   // how the seek is along when the Pause comes
    bool Forward;     // from 1 s to 8 s, else from past 8 s back to 2 s
};

class PlayerHeldInput : public PlayerTestBase {
protected:
    static constexpr int64_t kSecond = 1000000;
    void SetUp() override
    {
        PlayerTestBase::SetUp();
        ASSERT_TRUE(RegisterSourceReader("held:", TSourceReader{HeldOpen, HeldRead, HeldSeek, HeldClose}));
    }
    void TearDown() override
    {
        gHeldInput.Hold(false);
        Player.Stop(true);
        UnregisterSourceReader("held:");
    }
    // 12 s; the clip has a key picture every 10 s, so both seeks decode
    // from the first picture to their place.
    static std::string Media(bool ASong)
    {
        if (ASong)
            return PlayerFixture("pause-song.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=12 "
                                                   "-f lavfi -i color=c=0x2040E0:size=96x64:rate=25:duration=0.04 "
                                                   "-map 0:a -map 1:v -c:a libmp3lame -c:v mjpeg "
                                                   "-disposition:v attached_pic");
        return PlayerFixture("pause-gop250.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 -f lavfi -i "
                                                 "sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 "
                                                 "-preset ultrafast -g 250 -keyint_min 250 -sc_threshold 0 "
                                                 "-pix_fmt yuv420p -c:a aac -shortest");
    }
    // The picture on screen is the one at ATarget (the song's cover is shown
    // at the place asked for), or one at most AAfter after it.
    bool PictureAt(int64_t ATarget, int64_t AAfter, int64_t& AShown)
    {
        AShown = -2;
        if (!Player.CurrentFrame(AShown)) return false;
        return AShown >= ATarget - kSecond / 50 && AShown <= ATarget + kSecond / 50 + AAfter;
    }
    // The pictures already queued when a pause comes are still shown as they
    // fall due (two at most, and one on its way).
    static constexpr int64_t kPictures = 3 * kSecond / 25;
    // Waits until no picture has come for 300 ms.
    bool PicturesSettled()
    {
        size_t count = Display.Count();
        auto since = TClock::now();
        return WaitUntil([&] {
            if (Display.Count() != count) {
                count = Display.Count();
                since = TClock::now();
            }
            return TClock::now() - since > std::chrono::milliseconds(300);
        }, 10);
    }
};

class PlayerPauseAfterSeek : public PlayerHeldInput, public ::testing::WithParamInterface<TPauseAfterSeek> {};

TEST_P(PlayerPauseAfterSeek, HoldsAtThePlaceAskedForAndPlaysOnFromThere)
{
    const TPauseAfterSeek& c = GetParam();
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open("held:" + Media(c.Song), 0, false)) << Player.LastErrMsg();
    int64_t from = kSecond, target = 8 * kSecond;
    if (!c.Forward) {
        // (played to past 8 s by a seek there first)
        Player.Seek(8 * kSecond, TSeekFlags{}, true);
        from = 8 * kSecond + kSecond / 5;
        target = 2 * kSecond;
    }
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > from; })) << Player.CurrentPTS();
    if (c.Wait == swHeld) gHeldInput.Hold(true);
    const auto asked = TClock::now();
    Player.Seek(target, TSeekFlags{}, c.Wait == swWaited);
    if (c.Wait == swHeld) {
        // the seek is on its way, held by the input, when the Pause comes
        ASSERT_TRUE(WaitUntil([&] { return gHeldInput.Waiting.load(); }, 10));
        ASSERT_TRUE(Player.Pause());
        EXPECT_TRUE(Player.Seeking());
        gHeldInput.Hold(false);
    } else {
        ASSERT_TRUE(Player.Pause());
    }
    EXPECT_TRUE(Player.Paused());
    // Where it holds: a seek that arrives after the pause, at its first
    // picture. One that arrived before it (waited for, or within the
    // Pause's wait for it) has played on until the pause took (a song's
    // sound plays on from the new place while its cover is on its way),
    // and the pictures queued then are still shown: at most that time and
    // three pictures after the place asked for.
    const int64_t since = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - asked).count();
    const int64_t after = c.Wait == swHeld ? 0 : since + kPictures;
    const auto heldThere = [&](int64_t APos) {
        return APos > target - kSecond / 5 && APos < target + kSecond / 5 + after;
    };
    // it lands at the place asked for while paused
    int64_t shown = -2;
    EXPECT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    EXPECT_TRUE(WaitUntil([&] { return PictureAt(target, c.Song ? 0 : after, shown); }, 10))
        << shown << " for " << target;
    EXPECT_TRUE(WaitUntil([&] { return heldThere(Player.CurrentPTS()); }, 10))
        << Player.CurrentPTS() << " for " << target << " asked " << since << " us before";
    EXPECT_TRUE(WaitUntil([&] {
        std::vector<int64_t> p = events.PositionsCopy();
        return !p.empty() && heldThere(p.back());
    }, 10));
    ASSERT_TRUE(PicturesSettled());
    if (!c.Song) {
        const double last = Display.Last().Pts / 12800.0;
        EXPECT_GE(last, target / 1e6 - 0.02);
        EXPECT_LE(last, (target + after) / 1e6 + 0.001);
    }
    EXPECT_TRUE(PictureAt(target, c.Song ? 0 : after, shown)) << shown << " for " << target;
    // and holds there: neither the position nor the picture moves
    const int64_t held = Player.CurrentPTS();
    const size_t pictures = Display.Count();
    EXPECT_FALSE(WaitUntil([&] { return std::llabs(Player.CurrentPTS() - held) > kSecond / 20; }, 1))
        << Player.CurrentPTS() << " after " << held;
    EXPECT_TRUE(Player.Paused());
    if (!c.Song) EXPECT_EQ(Display.Count(), pictures);
    // Resume plays on from there
    ASSERT_TRUE(Player.Resume());
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > target + kSecond / 4; }, 10)) << Player.CurrentPTS();
    EXPECT_LT(Player.CurrentPTS(), target + 3 * kSecond);
    if (!c.Song) EXPECT_LT(Display.Last().Pts / 12800.0, target / 1e6 + 3);
}

INSTANTIATE_TEST_SUITE_P(
    Seeks, PlayerPauseAfterSeek,
    ::testing::Values(TPauseAfterSeek{"ClipForwardWaited", false, swWaited, true},
                      TPauseAfterSeek{"ClipBackWaited", false, swWaited, false},
                      TPauseAfterSeek{"ClipForwardNotWaited", false, swNotWaited, true},
                      TPauseAfterSeek{"ClipBackNotWaited", false, swNotWaited, false},
                      TPauseAfterSeek{"ClipForwardHeld", false, swHeld, true},
                      TPauseAfterSeek{"ClipBackHeld", false, swHeld, false},
                      TPauseAfterSeek{"SongForwardWaited", true, swWaited, true},
                      TPauseAfterSeek{"SongBackWaited", true, swWaited, false},
                      TPauseAfterSeek{"SongForwardNotWaited", true, swNotWaited, true},
                      TPauseAfterSeek{"SongBackNotWaited", true, swNotWaited, false},
                      TPauseAfterSeek{"SongForwardHeld", true, swHeld, true},
                      TPauseAfterSeek{"SongBackHeld", true, swHeld, false}),
    [](const ::testing::TestParamInfo<TPauseAfterSeek>& AInfo) { return std::string(AInfo.param.Name); });

// A call the main thread serves when it next waits: a pause, resume or step
// that waits for a seek serves it during the call, one that does not, only
// afterwards.
struct TServedMarker {
    std::atomic<int> Served{0};
    std::function<void()> Then;
    void Queue()
    {
        TThread::ForceQueue(nullptr, [this] {
            ++Served;
            if (Then) Then();
        });
    }
};

// A seek that does not arrive (its input held here; a failing filter or an
// input that ended in use) is waited for by the first pause only: the
// resumes and pauses after it answer at once. A new seek is waited for again.
TEST_F(PlayerHeldInput, ASeekThatDoesNotArriveIsWaitedForOnce)
{
    ASSERT_TRUE(Player.Open("held:" + Media(false), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond; })) << Player.CurrentPTS();
    gHeldInput.Hold(true);
    Player.Seek(8 * kSecond, TSeekFlags{}, false);
    ASSERT_TRUE(WaitUntil([&] { return gHeldInput.Waiting.load(); }, 10));
    TServedMarker marker;
    marker.Queue();
    ASSERT_TRUE(Player.Pause());
    EXPECT_EQ(marker.Served, 1) << "the first pause waits for the seek";
    EXPECT_TRUE(Player.Seeking());
    const struct {
        const char* Name;
        bool (TCustomPlayer::*Call)();
        bool PausedAfter;
    } calls[] = {{"Resume", &TCustomPlayer::Resume, false},
                 {"Pause", &TCustomPlayer::Pause, true},
                 {"TogglePause", &TCustomPlayer::TogglePause, false},
                 {"TogglePause", &TCustomPlayer::TogglePause, true}};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.Name);
        const int before = marker.Served;
        marker.Queue();
        ASSERT_TRUE((Player.*c.Call)());
        EXPECT_EQ(marker.Served, before) << "waited for the seek again";
        EXPECT_EQ(Player.Paused(), c.PausedAfter);
        CheckSynchronize(0);
        EXPECT_EQ(marker.Served, before + 1);
    }
    // it still lands, paused, at the place asked for
    gHeldInput.Hold(false);
    EXPECT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    EXPECT_TRUE(Player.Paused());
    // a new seek is waited for again
    gHeldInput.Hold(true);
    Player.Seek(2 * kSecond, TSeekFlags{}, false);
    ASSERT_TRUE(WaitUntil([&] { return gHeldInput.Waiting.load(); }, 10));
    const int before = marker.Served;
    marker.Queue();
    ASSERT_TRUE(Player.Resume());
    EXPECT_EQ(marker.Served, before + 1);
}

// A step asked for while a seek is on its way waits for the seek first, so
// it steps on from the new place's picture (the picture shown there and
// then one more), not from a picture of the place before the seek.
TEST_F(PlayerHeldInput, AStepWaitsForTheSeekOnItsWay)
{
    ASSERT_TRUE(Player.Open("held:" + Media(false), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond; })) << Player.CurrentPTS();
    ASSERT_TRUE(Player.Pause());
    gHeldInput.Hold(true);
    const int64_t target = 8 * kSecond;
    Player.Seek(target, TSeekFlags{}, false);
    ASSERT_TRUE(WaitUntil([&] { return gHeldInput.Waiting.load(); }, 10));
    // the seek goes on once the step waits for it
    TServedMarker marker;
    marker.Then = [] { gHeldInput.Hold(false); };
    marker.Queue();
    Player.StepToNextFrame();
    EXPECT_EQ(marker.Served, 1) << "the step did not wait for the seek";
    gHeldInput.Hold(false);
    EXPECT_TRUE(WaitUntil([&] { return !Player.Seeking(); }, 10));
    EXPECT_TRUE(WaitUntil([&] { return Player.Paused(); }, 10));
    ASSERT_TRUE(PicturesSettled());
    EXPECT_GE(Display.Last().Pts / 12800.0, target / 1e6 - 0.02);
    EXPECT_TRUE(Player.Paused());
}

// A filter chain that refuses the pictures ends the video at its first
// picture; the sound plays on. Nothing waits for a picture after that: a
// waited seek is over when it returns (it used to wait 30 s each time, the
// trim window's handles and loop with it), the sound gives the position and
// the end, and a paused open reports its pause.
TEST_F(PlayerHeldInput, AVideoItsFiltersRefuseWaitsForNoPicture)
{
    TPlayerEvents& events = NewEvents();
    Player.SetVideoFilters("nosuchfilter");
    ASSERT_TRUE(Player.Open(Media(false), 0, false)) << Player.LastErrMsg();
    ASSERT_TRUE(WaitUntil([&] { return Sound.Count() > 0; }, 10)) << "no sound";
    const int64_t targets[] = {8 * kSecond, 2 * kSecond, 5 * kSecond};
    for (int64_t target : targets) {
        SCOPED_TRACE(target);
        Player.Seek(target, TSeekFlags{}, true);
        EXPECT_FALSE(Player.Seeking()) << "the waited seek is still on its way";
        // the sound's position, from the place asked for
        EXPECT_TRUE(WaitUntil([&] { return Player.CurrentPTS() >= target && Player.CurrentPTS() < target + kSecond; },
                              10))
            << Player.CurrentPTS();
    }
    EXPECT_EQ(Display.Count(), 0u) << "a picture passed the refused filters";
    Player.Seek(int64_t(11 * kSecond), TSeekFlags{}, true);
    EXPECT_TRUE(WaitUntil([&] { return events.CountOf(psEnd) > 0; }, 10)) << "the end is not reported";
    Player.Stop(true);
    ASSERT_TRUE(Player.Open(Media(false), 0, true)) << Player.LastErrMsg();
    EXPECT_TRUE(WaitUntil([&] { return events.CountOf(psPause) > 0; }, 10)) << "the paused open is not reported";
    EXPECT_TRUE(Player.Paused());
}

}  // namespace
}  // namespace tarnello::test
