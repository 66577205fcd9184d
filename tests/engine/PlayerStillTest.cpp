// Pictures that stand still for a long while (a slide talk, a screen
// recording) while the sound runs on: the picture after a still is shown at
// its own time, with the sound, and the place told keeps with the sound heard
// all along, whatever the still's length. The sound is a tone whose pitch
// steps up every second, so what the device was given at a moment tells the
// second of the file being heard.
#include <cmath>
#include <string>
#include <vector>

#include "PlayerTestSupport.h"

namespace tarnello::test {
namespace {

// Pictures at 25 a second from 0 to 1 s, from 13 to 14 s and from 74 to
// 75 s: stills of 12 s (the picture at 0.96 s) and of 60 s (the one at
// 13.96 s). The tone is 400 Hz in the first second and 100 Hz higher in each
// further one.
std::string StillsMedia()
{
    return PlayerFixture("stills-12-60.mp4",
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=75 -f lavfi -i "
                         "aevalsrc='0.5*sin(2*PI*(400+100*floor(t))*t)':s=48000:d=75 "
                         "-vf select='not(between(t\\,1\\,12.99)+between(t\\,14\\,73.99))' -fps_mode passthrough "
                         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -video_track_timescale 12800 "
                         "-c:a aac -b:a 48k");
}

// The second of the file whose tone the device was given last by AWhen
// (rising zero crossings of the last 50 ms taken); -1 for silence or
// nothing taken yet.
int SecondHeard(TRecordingSound& ASound, const std::vector<int16_t>& ASamples, TClock::time_point AWhen)
{
    const int channels = std::max(1, ASound.Granted.Channels), rate = std::max(1, ASound.Granted.Rate);
    const size_t end = std::min(ASamples.size(), size_t(std::llround(ASound.TakenBy(AWhen) * rate)) * channels);
    const size_t frames = size_t(rate / 20);
    if (end < frames * channels) return -1;
    size_t crossings = 0, loud = 0;
    for (size_t i = end - frames * channels + channels; i < end; i += channels) {
        crossings += ASamples[i - channels] < 0 && ASamples[i] >= 0;
        loud += std::abs(ASamples[i]) > 2000;
    }
    if (loud < frames / 4) return -1;
    const double hz = double(crossings) * rate / double(frames);
    return int(std::lround((hz - 400) / 100));
}

class PlayerStill : public PlayerTestBase {
protected:
    void TearDown() override { Player.Stop(true); }
};

// Played from the start across the still of 12 s and on into the one of
// 60 s: at every moment the place read and the places told are those of the
// sound heard then, the picture after the first still comes when its sound
// does, and no later picture comes before its time.
TEST_F(PlayerStill, ThePictureAfterAStillComesWithItsSoundAndThePlaceKeepsWithTheSound)
{
    TPlayerEvents& events = NewEvents();
    ASSERT_TRUE(Player.Open(StillsMedia(), 0, false)) << Player.LastErrMsg();
    struct TRead {
        TClock::time_point When;
        int64_t Place;
    };
    std::vector<TRead> reads;
    const auto start = TClock::now();
    // (a place running ahead ends the wait early: what it read tells why)
    WaitUntil([&] {
        reads.push_back({TClock::now(), Player.CurrentPTS()});
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return reads.back().Place >= 15 * kSecond + kSecond / 2;
    }, 25);
    const auto stopped = TClock::now();
    Player.Stop(true);
    const std::vector<int16_t> samples = Sound.All();
    // The place at a moment against the second heard then: inside that
    // second, give or take a block of sound and a picture at a second's
    // step.
    std::string apart;
    int apartCount = 0, compared = 0;
    const auto check = [&](const char* AWhat, TClock::time_point AWhen, int64_t APlace) {
        const int heard = SecondHeard(Sound, samples, AWhen);
        if (heard < 0 || APlace < 0) return;
        ++compared;
        const double place = APlace / 1e6;
        if ((place < heard - 0.3 || place > heard + 1.3) && ++apartCount <= 6)
            apart += std::string(" ") + AWhat + " " + std::to_string(place) + " at " + std::to_string(heard) + " s;";
    };
    for (const TRead& r : reads) check("read", r.When, r.Place);
    {
        std::lock_guard<std::mutex> g(events.Lock);
        for (size_t i = 0; i < events.Positions.size(); ++i)
            if (events.PositionTimes[i] <= stopped) check("told", events.PositionTimes[i], events.Positions[i]);
    }
    EXPECT_EQ(apartCount, 0) << "places apart from the sound heard:" << apart;
    EXPECT_GT(compared, 200) << "too little sound heard to judge by";
    const double played = std::chrono::duration<double>(stopped - start).count();
    EXPECT_GT(played, 14.5) << "the place ran ahead: it was past 15.5 s after " << played << " s";
    // The picture after the first still comes with its sound, the one after
    // the second not before its time.
    bool afterFirst = false;
    std::string early;
    for (const TShownPicture& p : Display.All()) {
        const double pts = p.Pts / 12800.0;
        if (pts < 12.5) continue;
        const int heard = SecondHeard(Sound, samples, p.When);
        if (pts > 14.5) {
            early += " " + std::to_string(pts) + " at " + std::to_string(heard) + " s;";
            continue;
        }
        if (afterFirst) continue;
        afterFirst = true;
        EXPECT_GE(heard, 12) << "the picture at " << pts << " s came at the sound of " << heard << " s";
        EXPECT_LE(heard, 13) << "the picture at " << pts << " s came at the sound of " << heard << " s";
    }
    EXPECT_TRUE(afterFirst) << "no picture after the first still";
    EXPECT_TRUE(early.empty()) << "pictures after the second still shown before their time:" << early;
}

// Pictures at 25 a second for 2 s under 30 s of sound, the last picture
// (at 1.96 s) lasting to the end of the sound, as screen recorders write
// it: the video stream is as long as the sound.
std::string LongLastPictureMedia()
{
    const std::string made = PlayerFixture("pictures-2-sound-30.mp4",
                                           "-f lavfi -i testsrc=size=160x90:rate=25:duration=2 -f lavfi -i "
                                           "sine=frequency=440:sample_rate=48000:duration=30 "
                                           "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 48k");
    return PlayerFixture("last-picture-to-30.mp4",
                         "-i '" + made + "' -c copy -bsf:v \"setts=duration='if(eq(N,49),DURATION*701,DURATION)'\"");
}

// Played into the last picture's length, paused, sought back to 10 s and
// resumed: the place runs on from 10 s with the sound taken by the device
// (which it trails by no more than the device's queue), never standing.
TEST_F(PlayerStill, APausedSeekBackIntoALastPictureAndResumeRunsWithTheSound)
{
    NewEvents();
    ASSERT_TRUE(Player.Open(LongLastPictureMedia(), 0, false)) << Player.LastErrMsg();
    Player.Seek(20 * kSecond, TSeekFlags{}, true);
    ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > 20 * kSecond + kSecond / 2; }, 10)) << Player.CurrentPTS();
    ASSERT_TRUE(Player.Pause());
    Player.Seek(10 * kSecond, TSeekFlags{}, false);
    ASSERT_TRUE(Player.Resume());
    const auto start = TClock::now();
    const size_t takenFrom = Sound.Count();
    const auto taken = [&] {
        return double(Sound.Count() - takenFrom) / std::max(1, Sound.Granted.Channels) / std::max(1, Sound.Granted.Rate);
    };
    struct TRead {
        double Place, Taken;
    };
    std::vector<TRead> reads;
    WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        reads.push_back({Player.CurrentPTS() / 1e6, taken()});
        return TClock::now() - start > std::chrono::milliseconds(2500);
    }, 5);
    std::string trace;
    for (const TRead& r : reads) trace += " " + std::to_string(r.Place) + "/" + std::to_string(10 + r.Taken);
    ASSERT_GT(reads.size(), 20u);
    const TRead& second = reads[reads.size() / 3];
    const TRead& last = reads.back();
    EXPECT_GT(last.Taken, 1.5) << "the sound did not run on:" << trace;
    // from 10 s, behind the sound taken by at most the device's queue
    EXPECT_LE(last.Place, 10 + last.Taken + 0.1) << "place/sound taken:" << trace;
    EXPECT_GE(last.Place, 10 + last.Taken - 0.7) << "place/sound taken:" << trace;
    // and running with it all along
    EXPECT_NEAR(last.Place - second.Place, last.Taken - second.Taken, 0.25) << "place/sound taken:" << trace;
}


// Pictures at 25 a second from 0 to 1 s and from 13 to 14 s, each lasting
// until the next one, as MOV and MP4 keep them: the picture at 0.96 s lasts
// the whole still, 12.04 s. The sound, 8 channels of 96 kHz, fills the read
// queues long before the still ends (24-bit PCM in MOV; in MP4, which takes
// no PCM, lossless ALAC of noise, about as large): the decoder holds the
// pictures before the still until the packets after it come, seconds into
// the still. Pictures in milliseconds.
std::string HeldStillMedia(const std::string& AExt)
{
    const std::string sound =
        AExt == "mov" ? "-f lavfi -i sine=f=440:r=96000:d=14 -filter_complex "
                        "\"[1:a]pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0[a]\" -c:a pcm_s24le"
                      : "-f lavfi -i anoisesrc=r=96000:d=14:a=0.5:seed=1 -f lavfi -i anoisesrc=r=96000:d=14:a=0.5:seed=2 "
                        "-filter_complex \"[1:a][2:a]amerge,pan=7.1|c0=c0|c1=c1|c2=c0|c3=c1|c4=c0|c5=c1|c6=c0|c7=c1[a]\" "
                        "-c:a alac -sample_fmt s32p";
    return PlayerFixture("held-still-1-13." + AExt,
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=14 " + sound +
                             " -map 0:v -map \"[a]\" -vf \"select='not(between(t\\,1\\,12.99))'\" -fps_mode passthrough "
                             "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -video_track_timescale 1000");
}

// The file's time of each block of sound as it is handed to the device (the
// player's sound hook).
class TSoundTimes : public TObject {
public:
    void Hook(TObject*, const int64_t APTS, uint8_t*, int, int, int)
    {
        std::lock_guard<std::mutex> g(Lock);
        Times.push_back({TClock::now(), APTS});
    }
    // When the sound reached APts (microseconds) after AFrom: True with the
    // moment the first block at or past it was handed over.
    bool Reached(int64_t APts, TClock::time_point AFrom, TClock::time_point& AWhen)
    {
        std::lock_guard<std::mutex> g(Lock);
        for (const auto& t : Times)
            if (t.first >= AFrom && t.second >= APts) {
                AWhen = t.first;
                return true;
            }
        return false;
    }

private:
    std::mutex Lock;
    std::vector<std::pair<TClock::time_point, int64_t>> Times;
};

struct THeldStillCase {
    const char* Name;
    const char* Ext;
    int64_t Target;  // a place before the still sought once playing, or -1: played from the start
};

void PrintTo(const THeldStillCase& ACase, std::ostream* AOut)
{
    *AOut << ACase.Name;
}

class PlayerHeldStill : public PlayerTestBase, public ::testing::WithParamInterface<THeldStillCase> {
protected:
    void TearDown() override
    {
        Player.Stop(true);
        Player.OnAudioHook = nullptr;
    }
};

// Played across the still: the picture before it and the one after it are
// each shown within a second of the moment the sound reached its time (the
// one before, held by the decoder, is the picture of the sound's place when
// it comes), and the place read never goes back.
TEST_P(PlayerHeldStill, ThePictureAfterItComesInItsTimeAndThePlaceNeverGoesBack)
{
    const THeldStillCase& c = GetParam();
    const std::string media = HeldStillMedia(c.Ext);
    TSoundTimes sound;
    Player.SetAudioHook(true);
    Player.OnAudioHook = MakeEvent(&sound, &TSoundTimes::Hook);
    ASSERT_TRUE(Player.Open(media, 0, false)) << Player.LastErrMsg();
    TClock::time_point from = TClock::now();
    if (c.Target >= 0) {
        ASSERT_TRUE(WaitUntil([&] { return Player.CurrentPTS() > kSecond / 4; }, 10)) << Player.CurrentPTS();
        Player.Seek(c.Target, TSeekFlags{}, true);
        from = TClock::now();
    }
    std::vector<int64_t> reads;
    TClock::time_point heard;
    // (on until the sound has reached the picture after the still too)
    const bool after = WaitUntil([&] {
        reads.push_back(Player.CurrentPTS());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return Display.Count() > 0 && Display.Last().Pts >= 13000 && sound.Reached(13 * kSecond, from, heard);
    }, 22);
    Player.Stop(true);
    ASSERT_TRUE(after) << "the picture after the still was not shown with its sound; the last shown is at "
                       << (Display.Count() ? Display.Last().Pts : -1) << " ms";
    std::string apart;
    int apartCount = 0;
    for (const TShownPicture& p : Display.All()) {
        // (from the picture before the still: the pictures before the seek,
        // and those of a start on a starved machine, are not this test's)
        if (p.When < from || p.Pts < 900) continue;
        if (!sound.Reached(p.Pts * 1000, from, heard)) continue;  // (a picture shown before the sound began)
        const double off = std::chrono::duration<double>(p.When - heard).count();
        if (std::fabs(off) >= 1.0 && ++apartCount <= 6)
            apart += " " + std::to_string(p.Pts) + " ms, " + std::to_string(off) + " s after its sound;";
        if (p.Pts >= 13000) break;  // the picture after the still
    }
    EXPECT_EQ(apartCount, 0) << "pictures shown a second or more from their time:" << apart;
    std::string back;
    int backCount = 0;
    int64_t last = -1;
    for (const int64_t r : reads) {
        if (r < last - kSecond / 20 && ++backCount <= 8)
            back += " " + std::to_string(last) + "->" + std::to_string(r);
        last = std::max(last, r);
    }
    EXPECT_EQ(backCount, 0) << "the place read went back:" << back;
}

INSTANTIATE_TEST_SUITE_P(Containers, PlayerHeldStill,
                         ::testing::Values(THeldStillCase{"Mov", "mov", -1}, THeldStillCase{"Mp4", "mp4", -1},
                                           THeldStillCase{"MovSoughtBeforeIt", "mov", 600000},
                                           THeldStillCase{"Mp4SoughtBeforeIt", "mp4", 600000}),
                         [](const ::testing::TestParamInfo<THeldStillCase>& AInfo) {
                             return std::string(AInfo.param.Name);
                         });

}  // namespace
}  // namespace tarnello::test
