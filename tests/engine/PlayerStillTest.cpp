// Pictures that stand still for a long while (a slide talk, a screen
// recording) while the sound runs on: the picture after a still is shown at
// its own time, with the sound, and the place told keeps with the sound heard
// all along, whatever the still's length. The sound is a tone whose pitch
// steps up every second, so what the device was given at a moment tells the
// second of the file being heard.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

// Stills and jumps of the time stamps in every container: a gap between
// pictures that the sound runs through is a still (the picture after it
// waits for its time); a leap that the sound's time stamps make too is a
// jump (the pictures after it follow without a wait). The container's kind
// does not tell them apart: MPEG-TS and MPEG-PS may jump, and hold stills of
// a minute all the same (a paused programme recorded, a disc menu).

// Pictures at 25 a second from 0 to 0.4 s, 15.4 to 16.4 s and 76.4 to
// 77.4 s: stills of 15 s (the picture at 0.36 s) and of 60 s (the one at
// 16.36 s) under a tone that runs on through both. Each still's picture is
// a key picture, as a disc menu's or a new scene's is (a seek into the
// still lands on it).
std::string StillsIn(const std::string& AExt)
{
    const std::string video = AExt == "vob" ? "-c:v mpeg2video -q:v 4 -g 25" : "-c:v libx264 -preset ultrafast -g 25";
    const std::string sound = AExt == "mov"                   ? "-c:a pcm_s16le"
                              : AExt == "mp4" || AExt == "mkv" ? "-c:a aac -b:a 48k"
                                                               : "-c:a mp2 -b:a 64k";
    const std::string format = AExt == "vob" ? " -f vob" : "";
    return PlayerFixture("stills-15-60." + AExt,
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=77.4 -f lavfi -i "
                         "sine=f=440:r=48000:d=77.4 -vf \"select='not(between(t\\,0.4\\,15.39)+between(t\\,16.4\\,76.39))'\" "
                         "-fps_mode passthrough -pix_fmt yuv420p -force_key_frames 0,0.36,16.36 " + video + " " + sound + format);
}

// A 3 s recording in MPEG-TS (H.264, MP2) whose time stamps begin at
// AOffset + 1.4 s (the muxer's delay).
std::string ShortRecording(int AOffset)
{
    return PlayerFixture("recording-3s-at-" + std::to_string(AOffset) + ".ts",
                         "-f lavfi -i testsrc=size=160x90:rate=25:duration=3 -f lavfi -i sine=f=440:r=48000:d=3 "
                         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a mp2 -b:a 64k "
                         "-output_ts_offset " + std::to_string(AOffset));
}

// Two of them joined with cat: the time stamps leap from the first's end
// (AFirst + 4.4 s) to the second's start (ASecond + 1.4 s).
std::string JoinedRecordings(int AFirst, int ASecond)
{
    const std::string first = ShortRecording(AFirst), second = ShortRecording(ASecond);
    const std::string path = FixtureFolder() + "/player-joined-3s-" + std::to_string(AFirst) + "-" +
                             std::to_string(ASecond) + ".ts";
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || st.st_size == 0) {
        const std::string tmp = path + "." + std::to_string(::getpid());
        EXPECT_EQ(RunCommand("cat '" + first + "' '" + second + "' > '" + tmp + "'"), 0);
        std::rename(tmp.c_str(), path.c_str());
    }
    return path;
}

// What the ffmpeg tool reads of an input's times (seconds): its start (the
// player's places count from there), its pictures' first time stamp and
// their time base.
struct TInputTimes {
    double Start = 0, PicturesStart = 0, PictureUnit = 0;
};
TInputTimes InputTimes(const std::string& AMedia)
{
    TInputTimes r;
    const std::string probe = "ffprobe -v error -of csv=p=0 ";
    r.Start = std::atof(CommandOutput(probe + "-show_entries format=start_time '" + AMedia + "'").c_str());
    const std::string v =
        CommandOutput(probe + "-select_streams v:0 -show_entries stream=time_base,start_time '" + AMedia + "'");
    int num = 0, den = 0;
    double start = 0;
    if (std::sscanf(v.c_str(), "%d/%d,%lf", &num, &den, &start) == 3 && den > 0) {
        r.PictureUnit = double(num) / den;
        r.PicturesStart = start;
    }
    return r;
}

enum TStepKind { skStill, skJump };

struct TStillOrJump {
    const char* Name;
    std::function<std::string()> Media;
    TStepKind Kind;
    // The picture after the still (seconds of the source, from its first
    // picture), or for a jump the recording whose first picture follows it.
    double After;
    std::function<std::string()> Second;
    double SeekTo;  // seconds of the source, or -1: played from the start
};

void PrintTo(const std::vector<TStillOrJump>& ARow, std::ostream* AOut)
{
    for (const TStillOrJump& c : ARow) *AOut << c.Name << " ";
}

// One file played with outputs of its own (the cases of a row play side by
// side); times in seconds of the file's time stamps.
struct TSidePlay {
    explicit TSidePlay(const TStillOrJump& ACase) : Case(ACase)
    {
        Display.KeepPlanes = false;
        Player.SetVideoOutput(&Display);
        Player.SetAudioOutput(&Sound);
        Player.SetTriggerEventInMainThread(false);
        Player.SetAudioHook(true);
        Player.OnAudioHook = MakeEvent(&Handed, &TSoundHanded::Hook);
        Media = Case.Media();
        Times = InputTimes(Media);
        After = Case.Kind == skStill ? Times.PicturesStart + Case.After : InputTimes(Case.Second()).PicturesStart;
    }
    ~TSidePlay()
    {
        Player.Stop(true);
        Player.OnAudioHook = nullptr;
    }
    double PictureTime(const TShownPicture& APicture) const { return double(APicture.Pts) * Times.PictureUnit; }
    // The index of the first picture shown past the still or the jump (a
    // second or more away from the one before, within a second from After:
    // a busy machine may leave a late one out), or -1.
    static ptrdiff_t FirstAfter(const std::vector<TShownPicture>& AShown, const TSidePlay& APlay)
    {
        for (size_t i = 1; i < AShown.size(); ++i) {
            const double t = APlay.PictureTime(AShown[i]), before = APlay.PictureTime(AShown[i - 1]);
            if (std::fabs(t - before) > 1.0 && t > APlay.After - 0.02 && t < APlay.After + 1) return ptrdiff_t(i);
        }
        return -1;
    }
    // The case has shown what it is for: the picture after the still and
    // half a second more; after a jump, a second and a half of pictures.
    bool Done()
    {
        const std::vector<TShownPicture> shown = Display.All();
        const ptrdiff_t i = FirstAfter(shown, *this);
        if (i < 0) return false;
        for (size_t j = size_t(i); j < shown.size(); ++j)
            if (PictureTime(shown[j]) >= After + (Case.Kind == skStill ? 0.5 : 1.5)) return true;
        return false;
    }
    // The pictures shown from AFrom on, where they step by half a second
    // or more, with the moment (for a failure's message).
    std::string Steps(const std::vector<TShownPicture>& AShown) const
    {
        std::string r;
        for (size_t i = 1; i < AShown.size(); ++i)
            if (AShown[i].When >= From && std::fabs(PictureTime(AShown[i]) - PictureTime(AShown[i - 1])) >= 0.5)
                r += " " + std::to_string(PictureTime(AShown[i - 1])) + "->" + std::to_string(PictureTime(AShown[i])) +
                     " at " + std::to_string(std::chrono::duration<double>(AShown[i].When - From).count()) + " s;";
        return r;
    }
    const TStillOrJump& Case;
    std::string Media;
    TInputTimes Times;
    double After = 0;
    TRecordingDisplay Display;
    TRecordingSound Sound;
    TSoundHanded Handed;
    TDIRudidi Player{nullptr};
    TClock::time_point From;  // when the case's playing began (its seek)
    std::vector<std::pair<TClock::time_point, double>> Reads;  // the place read
};

class PlayerStillOrJump : public PlayerTestBase, public ::testing::WithParamInterface<std::vector<TStillOrJump>> {};

// Each case of a row (played side by side): the picture after a still comes
// within half a second of the moment its sound is handed over; across a
// jump no picture waits a second or more; the place read is never ahead of
// the sound handed over (on the same side of a jump) and never goes back
// (but across a jump back).
TEST_P(PlayerStillOrJump, ThePictureAfterAStillWaitsForItsTimeAndAJumpIsFollowedAtOnce)
{
    std::vector<std::unique_ptr<TSidePlay>> plays;
    for (const TStillOrJump& c : GetParam()) {
        plays.push_back(std::make_unique<TSidePlay>(c));
        ASSERT_GT(plays.back()->Times.PictureUnit, 0) << c.Name;
    }
    for (auto& p : plays) {
        ASSERT_TRUE(p->Player.Open(p->Media, 0, false)) << p->Case.Name << ": " << p->Player.LastErrMsg();
        p->From = TClock::now();
    }
    for (auto& p : plays) {
        if (p->Case.SeekTo < 0) continue;
        ASSERT_TRUE(WaitUntil([&] { return p->Player.CurrentPTS() > kSecond / 5; }, 10)) << p->Case.Name;
        const double place = p->Times.PicturesStart + p->Case.SeekTo - p->Times.Start;
        p->Player.Seek(int64_t(std::llround(place * kSecond)), TSeekFlags{}, false);
        p->From = TClock::now();
    }
    WaitUntil([&] {
        bool all = true;
        for (auto& p : plays) {
            p->Reads.emplace_back(TClock::now(), double(p->Player.CurrentPTS()) / kSecond + p->Times.Start);
            all = all && p->Done();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return all;
    }, 30);
    for (auto& p : plays) p->Player.Stop(true);
    for (auto& p : plays) {
        SCOPED_TRACE(p->Case.Name);
        const TStillOrJump& c = p->Case;
        const std::vector<TShownPicture> shown = p->Display.All();
        std::vector<TSoundHanded::TBlock> blocks = p->Handed.All();
        for (auto& b : blocks) b.From += p->Times.Start, b.To += p->Times.Start;
        EXPECT_TRUE(p->Done()) << "the last picture shown is at " << (shown.empty() ? -1 : p->PictureTime(shown.back()))
                          << " s; the one after the still or the jump is at " << p->After
                          << " s; the pictures stepped:" << p->Steps(shown);
        // The sound of the place played (after a seek, from the first block
        // of the place sought) handed over by a moment; NaN before.
        size_t firstBlock = 0;
        if (c.SeekTo >= 0) {
            const double sought = p->Times.PicturesStart + c.SeekTo;
            while (firstBlock < blocks.size() &&
                   (blocks[firstBlock].When < p->From || std::fabs(blocks[firstBlock].From - sought) > 1.0))
                ++firstBlock;
        }
        const auto soundBy = [&](TClock::time_point AWhen) {
            double r = NAN;
            for (size_t i = firstBlock; i < blocks.size() && blocks[i].When <= AWhen; ++i) r = blocks[i].To;
            return r;
        };
        // (when the sound handed over leapt with the jump)
        TClock::time_point soundLeapt = TClock::time_point::max();
        for (size_t i = firstBlock + 1; i < blocks.size() && c.Kind == skJump; ++i)
            if (std::fabs(blocks[i].From - blocks[i - 1].To) > 1.0) {
                soundLeapt = blocks[i].When;
                break;
            }
        const ptrdiff_t after = TSidePlay::FirstAfter(shown, *p);
        ASSERT_GE(after, 0) << "no picture shown past the still or the jump; the pictures stepped:" << p->Steps(shown);
        if (c.Kind == skStill) {
            const double sound = soundBy(shown[size_t(after)].When), t = p->PictureTime(shown[size_t(after)]);
            EXPECT_NEAR(sound, t, 0.5) << "the picture after the still (at " << t << " s) was shown with the sound at "
                                       << sound << " s; the pictures stepped:" << p->Steps(shown);
        } else {
            // from the last picture before the jump on, none waits a second
            double longest = 0, longestAt = 0;
            int second = 0;
            for (size_t i = size_t(after); i < shown.size(); ++i) {
                const double wait = std::chrono::duration<double>(shown[i].When - shown[i - 1].When).count();
                if (wait > longest) longest = wait, longestAt = p->PictureTime(shown[i]);
                second += shown[i].Pts != shown[i - 1].Pts && p->PictureTime(shown[i]) < p->After + 1.5;
            }
            EXPECT_LT(longest, 1.0) << "the picture at " << longestAt << " s waited " << longest << " s";
            // (a busy machine may leave a late picture out, not most of them)
            EXPECT_GE(second, 25) << "of the second recording's 37 pictures in its first 1.5 s";
        }
        std::string ahead, back;
        int aheadCount = 0, backCount = 0;
        double last = NAN;
        bool placeLeapt = false;
        for (const auto& [when, place] : p->Reads) {
            const double sound = soundBy(when);
            // (the place of a seek not played yet; a place before the file's
            // start, which a jump back may lead to, is told as its start)
            if (when < p->From || std::isnan(sound) || sound < p->Times.Start) continue;
            if (c.Kind == skJump && !placeLeapt && !std::isnan(last) && std::fabs(place - last) > 1.0) {
                placeLeapt = true;  // the pictures passed the jump
                last = NAN;
            }
            const bool sameSide = c.Kind == skStill || placeLeapt == (when >= soundLeapt);
            if (sameSide && place > sound + 0.5 && ++aheadCount <= 6)
                ahead += " " + std::to_string(place) + " s with the sound at " + std::to_string(sound) + " s;";
            if (!std::isnan(last) && place < last - 0.05 && ++backCount <= 6)
                back += " " + std::to_string(last) + "->" + std::to_string(place);
            last = std::isnan(last) ? place : std::max(last, place);
        }
        EXPECT_EQ(aheadCount, 0) << "the place ran ahead of the sound:" << ahead;
        EXPECT_EQ(backCount, 0) << "the place went back:" << back;
    }
}

std::vector<TStillOrJump> TsM2tsVob(const char* ATs, const char* AM2ts, const char* AVob, double AAfter,
                                    double ASeekTo)
{
    std::vector<TStillOrJump> r = {{ATs, [] { return StillsIn("ts"); }, skStill, AAfter, {}, ASeekTo},
                                   {AM2ts, [] { return StillsIn("m2ts"); }, skStill, AAfter, {}, ASeekTo}};
    // (a seek into the program stream's still lands past it: its key
    // pictures' packets are read without a byte position, and the search
    // for the one before the place passes them over)
    if (AVob) r.push_back({AVob, [] { return StillsIn("vob"); }, skStill, AAfter, {}, ASeekTo});
    return r;
}

// Recordings of 3 s joined: the time stamps leap by ALeap seconds from the
// first's end (at 20 s or 0 s) to the second's start.
TStillOrJump Joined(const char* AName, int ALeap)
{
    const int first = ALeap < 0 ? 20 : 0, second = first + 3 + ALeap;
    return {AName, [=] { return JoinedRecordings(first, second); }, skJump, 0, [=] { return ShortRecording(second); },
            -1};
}

INSTANTIATE_TEST_SUITE_P(
    Containers, PlayerStillOrJump,
    ::testing::Values(
        // the still of 15 s played into from the start
        TsM2tsVob("Ts15", "M2ts15", "Vob15", 15.4, -1),
        // sought into it, and into the still of 60 s, 11.4 s before their ends
        TsM2tsVob("Ts15Sought", "M2ts15Sought", nullptr, 15.4, 4.0),
        TsM2tsVob("Ts60Sought", "M2ts60Sought", nullptr, 76.4, 65.0),
        // recordings joined with cat: 28 s and 8 s ahead, 12 s and 3 s back
        std::vector<TStillOrJump>{Joined("Ahead28", 28), Joined("Ahead8", 8), Joined("Back12", -12),
                                  Joined("Back3", -3)},
        // where time stamps run on: MOV, MP4 and MKV sought into the still
        // of 15 s, 2 s before its end
        std::vector<TStillOrJump>{{"Mov", [] { return StillsIn("mov"); }, skStill, 15.4, {}, 13.4},
                                  {"Mp4", [] { return StillsIn("mp4"); }, skStill, 15.4, {}, 13.4},
                                  {"Mkv", [] { return StillsIn("mkv"); }, skStill, 15.4, {}, 13.4}}),
    [](const ::testing::TestParamInfo<std::vector<TStillOrJump>>& AInfo) {
        std::string name;
        for (const TStillOrJump& c : AInfo.param) name += c.Name;
        return name;
    });

}  // namespace
}  // namespace tarnello::test
