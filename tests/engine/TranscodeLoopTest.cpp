// Whole conversions through a task: generated clips converted into the
// common containers, checked with ffprobe; trims, rates, sizes, stream copy,
// a stop in the middle, joining, and the progress reports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TranscodeTestSupport.h"
#include "engine/bindings/AVUtilStubs.h"
#include "engine/common/MainThread.h"
#include "support/TestSupport.h"

using namespace tarnello::test;

// The processors the process may use (platform/rtl/SysUtils; its header's
// FileExists would clash with the tests' own).
int GetProcessorCount();

namespace {

class TranscodeLoopTest : public TranscodeTest {};

int64_t SizeOfFile(const std::string& AFile)
{
    struct stat sb {};
    return ::stat(AFile.c_str(), &sb) == 0 ? int64_t(sb.st_size) : -1;
}

double Duration(const std::string& AFile)
{
    const std::string d = Probe(AFile, "-show_entries format=duration");
    const size_t eq = d.find('=');
    return eq == std::string::npos ? -1 : std::atof(d.c_str() + eq + 1);
}

TEST_F(TranscodeLoopTest, ConvertsGeneratedClips)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");  // 3 s, 320x240 at 25, stereo AAC at 48 kHz
    TempDir dir;
    struct Case {
        const char* options;
        const char* file;
        const char* streams;  // ffprobe stream lines
        double duration;
        int frames;  // video frames, -1: no video
        const char* inputOptions = "";
    } cases[] = {
        {"-c:v mpeg4 -c:a mp2", "a.avi",
         "codec_name=mpeg4\nwidth=320\nheight=240\ncodec_name=mp2\nsample_rate=48000\nchannels=2\n", 3.0, 75},
        {"-c:v libx264 -preset ultrafast -c:a aac -b:a 96k", "b.mp4",
         "codec_name=h264\nwidth=320\nheight=240\ncodec_name=aac\nsample_rate=48000\nchannels=2\n", 3.0, 75},
        {"-c copy", "c.mkv",
         "codec_name=h264\nwidth=320\nheight=240\ncodec_name=aac\nsample_rate=48000\nchannels=2\n", 3.0, 75},
        {"-vn -b:a 64k", "d.mp3", "codec_name=mp3\nsample_rate=48000\nchannels=2\n", 3.0, -1},
        {"-vn -ar 22050 -ac 1", "e.wav", "codec_name=pcm_s16le\nsample_rate=22050\nchannels=1\n", 3.0, -1},
        {"-t 1 -c:v mpeg4 -an", "f.avi", "codec_name=mpeg4\nwidth=320\nheight=240\n", 1.0, 25},
        // A constant 10 Hz from 25 Hz, each input picture counted with its
        // own 40 ms (as the ffmpeg tool does into MP4): 32 pictures.
        {"-r 10 -s 160x120 -c:v mpeg4 -an", "g.avi", "codec_name=mpeg4\nwidth=160\nheight=120\n", 3.2, 32},
        {"-vf crop=200:100,vflip -c:v mpeg4 -an", "h.mkv", "codec_name=mpeg4\nwidth=200\nheight=100\n",
         3.0, 75},
        {"-c:v mpeg4 -c:a mp2", "k.avi",
         "codec_name=mpeg4\nwidth=320\nheight=240\ncodec_name=mp2\nsample_rate=48000\nchannels=2\n", 2.0, 50,
         "-ss 1"},
        // A copy is cut by decoding times, so the B-frames reordered past the
        // end come along (the ffmpeg tool writes the same 27 frames).
        {"-t 1 -c copy", "j.mkv",
         "codec_name=h264\nwidth=320\nheight=240\ncodec_name=aac\nsample_rate=48000\nchannels=2\n", 1.18, 27},
        {"-map 0:1 -map_channel 0.1.1 -map_channel 0.1.0 -c:a pcm_s16le -vol 512", "i.wav",
         "codec_name=pcm_s16le\nsample_rate=48000\nchannels=2\n", 3.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string out = dir.file(c.file);
        {
            TTaskDriver d;
            ASSERT_EQ(d.AddInput(mp4, c.inputOptions), 0);
            ASSERT_EQ(d.SetOutput(out, c.options), 0) << d.Task.LastErrMsg() << d.Error;
            d.Task.StartConvert(false);
            EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
            EXPECT_TRUE(d.Task.Finished());
        }
        EXPECT_EQ(Probe(out, "-show_entries stream=codec_name,width,height,sample_rate,channels"), c.streams);
        // The frame rate conversion may keep one frame more at the end (its
        // last input frame falls inside the output's last interval).
        EXPECT_NEAR(Duration(out), c.duration, c.frames == 0 ? 0.15 : 0.1);
        if (c.frames > 0) {
            EXPECT_EQ(Probe(out, "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames"),
                      "nb_read_frames=" + std::to_string(c.frames) + "\n");
        }
    }
}

struct TProgress {
    std::atomic<int> calls{0};
    std::atomic<int> lastFile{0};
    static void On(void* Data, TObject*, int AFileIndex, int, int, const float, const float, const int64_t,
                   const int64_t, const int64_t)
    {
        auto* self = static_cast<TProgress*>(Data);
        ++self->calls;
        self->lastFile = AFileIndex;
    }
};

TEST_F(TranscodeLoopTest, JoinsThreeClips)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    TempDir dir;
    const std::string out = dir.file("joined.mkv");
    {
        TTaskDriver d;
        TProgress progress;
        d.Task.OnProgress = TTaskProgressEvent::Bind(static_cast<void*>(&progress), &TProgress::On);
        for (int i = 0; i < 3; ++i)
            ASSERT_GE(d.AddInput(mp4), 0);
        ASSERT_EQ(d.SetOutput(out, "-c:v mpeg4 -c:a mp2", true), 0) << d.Task.LastErrMsg();
        d.Task.StartConvert(false);
        EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
        EXPECT_GE(progress.calls.load(), 1);
        EXPECT_EQ(progress.lastFile.load(), -1);
    }
    EXPECT_NEAR(Duration(out), 9.0, 0.15);
    EXPECT_EQ(Probe(out, "-count_frames -select_streams v -show_entries stream=nb_read_frames"), "nb_read_frames=225\n");
}

// Holds until ACond is true, serving the main thread's call queue; false
// after ATimeoutMs.
template <class F> bool WaitUntil(F ACond, int ATimeoutMs = 60000)
{
    for (int waited = 0; !ACond(); waited += 5) {
        if (waited >= ATimeoutMs)
            return false;
        PumpMessages();
        Sleep(5);
    }
    return true;
}

// Counts the frames a task reports as encoded.
struct TFramesSeen {
    std::atomic<int> frames{0};
    static void On(void* Data, TObject*, int, int AFrameNumber, int, const float, const float, const int64_t,
                   const int64_t, const int64_t)
    {
        auto* self = static_cast<TFramesSeen*>(Data);
        if (AFrameNumber > self->frames.load())
            self->frames = AFrameNumber;
    }
};

// A stop once the first frames were encoded keeps what was written, with
// its trailer: the file plays, and it is shorter than the clip.
TEST_F(TranscodeLoopTest, StopLeavesAPlayableFile)
{
    TempDir dir;
    const std::string out = dir.file("stopped.mp4");
    {
        TTaskDriver d;
        TFramesSeen seen;
        d.Task.ReportInterval = 0;  // a report after every packet
        d.Task.OnProgress = TTaskProgressEvent::Bind(static_cast<void*>(&seen), &TFramesSeen::On);
        // Read at the clip's own pace, so the stop surely comes mid-run.
        ASSERT_EQ(d.AddInput(MediaFixture("h264_aac.mp4"), "-re"), 0);
        ASSERT_EQ(d.SetOutput(out, "-c:v libx264 -preset ultrafast"), 0);
        TThread* t = d.Task.StartConvert(true);
        ASSERT_NE(t, nullptr);
        t->Start();
        d.Task.Pause();
        d.Task.Resume();
        ASSERT_TRUE(WaitUntil([&] { return seen.frames.load() >= 5; }));
        d.Task.Stop(true);
        EXPECT_TRUE(d.Task.Terminated());
        EXPECT_FALSE(d.Task.Finished());
        EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
    }
    ASSERT_TRUE(FileExists(out));
    const double len = Duration(out);
    EXPECT_GT(len, 0);
    EXPECT_LT(len, 2.5);
}

// What decoding a stopped file shows, from one ffprobe run: its decoding
// errors, its pictures, and where its pictures and its sound end (seconds;
// -1 without any) with the longest sound frame. A picture without a
// duration of its own lasts one frame of the stream's rate.
struct TStoppedFile {
    std::string Errors;
    int Pictures = 0;
    double PictureEnd = -1, SoundEnd = -1, SoundFrame = 0;
};

TStoppedFile DecodeStoppedFile(const std::string& AFile)
{
    const std::string errors = AFile + ".errors";
    const std::string text = CommandOutput("ffprobe -v error -show_entries stream=codec_type,r_frame_rate:frame="
                                           "media_type,pts_time,pkt_duration_time,nb_samples,sample_rate "
                                           "-of default=nw=1 '" + AFile + "' 2>'" + errors + "'");
    TStoppedFile f;
    f.Errors = ReadTextFile(errors);
    struct TFrame {
        bool Sound = false;
        double Pts = 0, Duration = 0;
        int Samples = 0, Rate = 0;
    };
    std::vector<TFrame> frames;
    double pictureFrame = 0;
    bool inStream = false;
    for (size_t at = 0; at < text.size();) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "media_type") {
            frames.push_back({value == "audio"});
            inStream = false;
        } else if (key == "codec_type") {
            inStream = value == "video";
        } else if (key == "r_frame_rate" && inStream && pictureFrame == 0) {
            int num = 0, den = 0;
            if (std::sscanf(value.c_str(), "%d/%d", &num, &den) == 2 && num > 0)
                pictureFrame = double(den) / num;
        } else if (!frames.empty() && !inStream) {
            TFrame& fr = frames.back();
            if (key == "pts_time")
                fr.Pts = std::atof(value.c_str());
            else if (key == "pkt_duration_time")
                fr.Duration = std::atof(value.c_str());
            else if (key == "nb_samples")
                fr.Samples = std::atoi(value.c_str());
            else if (key == "sample_rate")
                fr.Rate = std::atoi(value.c_str());
        }
    }
    for (const TFrame& fr : frames) {
        if (fr.Sound) {
            const double d = fr.Rate > 0 ? double(fr.Samples) / fr.Rate : fr.Duration;
            f.SoundFrame = std::max(f.SoundFrame, d);
            f.SoundEnd = std::max(f.SoundEnd, fr.Pts + d);
        } else {
            ++f.Pictures;
            f.PictureEnd = std::max(f.PictureEnd, fr.Pts + (fr.Duration > 0 ? fr.Duration : pictureFrame));
        }
    }
    return f;
}

// What a task has read: pictures handed to its encoders (from its
// progress) and the end of the sound decoded (from its audio hook, in
// seconds on the source's time line). A stop may be asked for once the
// sound decoded reaches a time: the task is paused there (in its own
// thread, so it reads no further), and the test then stops it.
struct TTaskRead {
    TCustomFFmpeg* Task = nullptr;
    std::atomic<int> Pictures{0};
    std::atomic<double> SoundEnd{0};
    double PauseAtSound = 0;
    static void OnProgress(void* Data, TObject*, int, int AFrameNumber, int, const float, const float, const int64_t,
                           const int64_t, const int64_t)
    {
        static_cast<TTaskRead*>(Data)->Pictures = AFrameNumber;
    }
    static void OnAudio(void* Data, TObject*, const int64_t APTS, uint8_t*, int ASize, int ASampleRate, int AChannels,
                        int ASampleFormat)
    {
        auto* self = static_cast<TTaskRead*>(Data);
        const int bytes = ff::av_get_bytes_per_sample(AVSampleFormat(ASampleFormat)) * AChannels;
        if (bytes <= 0 || ASampleRate <= 0)
            return;
        const double end = double(APTS) / AV_TIME_BASE + double(ASize / bytes) / ASampleRate;
        if (end > self->SoundEnd.load())
            self->SoundEnd = end;
        if (self->PauseAtSound > 0 && end >= self->PauseAtSound)
            self->Task->Pause();
    }
};

// A stop gives the video encoder half a second to encode what is queued
// for it and to hand over what it holds, then closes the file, which
// decodes cleanly and keeps all the sound converted up to the stop. A slow
// x264 holds many pictures: its drain is cut (the engine says how many
// pictures are left out), and the sound they would have run under goes
// with them, so that the streams still end together (within one sound
// frame). libvpx gives all it holds in one long call, whole or not at all
// (whole when it fits in a longer allowance, and always when the stream has
// no picture yet); Vorbis packets in Ogg have lengths of their own. Sound where the source
// has no pictures belongs to no picture left out: a source whose pictures
// end early, or pause for a still stretch, keeps its sound up to the stop
// (whatever its encoder held or left out of the pictures).
TEST_F(TranscodeLoopTest, StopCutsTheDrainAndTheFileEndsCleanly)
{
    TempDir dir;
    const std::string clip = dir.file("long.mkv");
    const std::string shortPictures = dir.file("short-pictures-source.mkv");  // pictures 0-3 s, sound 0-40 s
    const std::string stillStretch = dir.file("still-stretch-source.mkv");  // pictures 0-3 s and 20-30 s, sound 0-30 s
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=20 "
                         "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 "
                         "-c:v mpeg4 -q:v 4 -c:a pcm_s16le '" + clip + "'"),
              0);
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=160x90:rate=25:duration=3 "
                         "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=40 "
                         "-c:v mpeg4 -q:v 4 -c:a pcm_s16le '" + shortPictures + "'"),
              0);
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i \"testsrc2=size=160x90:rate=25:duration=30,"
                         "select='lt(t,3)+gte(t,20)'\" -f lavfi -i sine=frequency=440:sample_rate=48000:duration=30 "
                         "-fps_mode vfr -c:v mpeg4 -q:v 4 -c:a pcm_s16le '" + stillStretch + "'"),
              0);
    struct Case {
        const std::string& source;
        const char* input;  // Theora is fast: read at the clip's pace so the stop comes mid-run
        const char* options;
        const char* file;
        int pictures;         // handed to the encoder before the stop: past its delay, some are written
        double pauseAtSound;  // or: the stop comes once this much sound was read (seconds)
        bool cut;             // the encoder holds more than it can give in the stop's time
        bool picturesToStop;  // the source's pictures go on up to the stop
    } cases[] = {
        {clip, "", "-c:v libx264 -preset veryslow -c:a aac", "x264.mp4", 100, 0, true, true},
        {clip, "", "-s 320x180 -c:v libvpx-vp9 -b:v 300k -c:a libopus", "vp9.webm", 50, 0, false, true},
        {clip, "-re", "-s 320x180 -c:v libtheora -b:v 300k -c:a libvorbis", "theora.ogv", 25, 0, false, true},
        {shortPictures, "", "-c:v libx264 -preset veryslow -c:a aac", "short-pictures.mp4", 0, 25, false, false},
        {stillStretch, "", "-c:v mpeg4 -c:a mp2", "still-stretch.mkv", 0, 15, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + std::string(" into ") + c.file);
        const std::string out = dir.file(c.file);
        TLogCapture log;
        TTaskRead read;
        {
            TTaskDriver d;
            read.Task = &d.Task;
            read.PauseAtSound = c.pauseAtSound;
            d.Task.ReportInterval = 0;
            d.Task.OnProgress = TTaskProgressEvent::Bind(static_cast<void*>(&read), &TTaskRead::OnProgress);
            d.Task.OnAudioHook = TAudioHookEvent::Bind(static_cast<void*>(&read), &TTaskRead::OnAudio);
            ASSERT_EQ(d.AddInput(c.source, c.input), 0) << d.Task.LastErrMsg();
            ASSERT_EQ(d.SetOutput(out, c.options), 0) << d.Task.LastErrMsg();
            TThread* t = d.Task.StartConvert(true);
            ASSERT_NE(t, nullptr);
            t->Start();
            if (c.pauseAtSound > 0)
                ASSERT_TRUE(WaitUntil([&] { return d.Task.Paused(); }, 120000));
            else
                ASSERT_TRUE(WaitUntil([&] { return read.Pictures.load() >= c.pictures; }, 120000));
            d.Task.Stop(true);
            EXPECT_FALSE(d.Task.Finished());
            EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
            EXPECT_TRUE(d.Task.StopCut()) << "stopped with its source still to read";
        }
        int leftOut = 0;
        for (const std::string& line : log.Lines())
            if (line.rfind("Stopped: ", 0) == 0 && line.find("are left out") != std::string::npos)
                leftOut += std::atoi(line.c_str() + 9);
        const TStoppedFile f = DecodeStoppedFile(out);
        EXPECT_EQ(f.Errors, "");
        // However much the encoder held, the picture stream is never left
        // empty.
        ASSERT_GT(f.Pictures, 0);
        if (c.cut) {
            EXPECT_GT(leftOut, 0) << "the drain was not cut";
        }
        ASSERT_GT(f.SoundFrame, 0) << "no sound";
        const double soundRead = read.SoundEnd.load();
        if (c.pauseAtSound > 0)
            ASSERT_GE(soundRead, c.pauseAtSound);
        const std::string figures = std::to_string(f.Pictures) + " pictures written, " + std::to_string(leftOut) +
                                    " left out; sound read up to " + std::to_string(soundRead) + " s";
        if (leftOut > 0 && c.picturesToStop) {
            EXPECT_NEAR(f.SoundEnd, f.PictureEnd, f.SoundFrame) << figures;
        } else {
            // All the sound read, and more only to make it up to the
            // pictures' end.
            EXPECT_GE(f.SoundEnd, soundRead - f.SoundFrame) << figures;
            EXPECT_LE(f.SoundEnd, std::max(soundRead, f.PictureEnd) + f.SoundFrame) << figures;
        }
    }
}

// A task whose sources are all read, stopped before its encoders have
// given what they hold: the report that says everything is read holds the
// task until the stop has come, so the stop always meets the drain. The
// task's word on whether the stop left anything out (StopCut) is what the
// file shows against the source: every picture and the whole sound, or not.
// An encoder without delay gives everything in the stop's time; a slow x264
// holds more pictures than it can give then (the source is longer than all
// it holds, so its first pictures are written before the drain, however
// busy the machine); libvpx gives its lag whole or not at all.
struct TStopInTheDrain {
    TCustomFFmpeg* Task = nullptr;
    // After the stop, the task is held on until this long past the stop's
    // deadline (microseconds; negative: not held on).
    int64_t HoldPastDeadline = -1;
    std::atomic<bool> AllRead{false};
    static void OnProgress(void* Data, TObject*, int AFileIndex, int, int, const float, const float, const int64_t,
                           const int64_t, const int64_t)
    {
        auto* self = static_cast<TStopInTheDrain*>(Data);
        if (AFileIndex < 0 || self->AllRead.exchange(true))
            return;
        // Bounded: a test that never stops lets the task go on after a minute.
        // The stop says it is broken before it sets its deadline: a hold
        // waits for the deadline.
        const bool hold = self->HoldPastDeadline >= 0;
        for (int waited = 0; waited < 60000 && !(hold ? self->Task->StopFlushDeadline() > 0 : self->Task->Broken());
             ++waited)
            ff::av_usleep(1000);
        const int64_t deadline = self->Task->StopFlushDeadline();
        if (hold && deadline > 0)
            while (ff::av_gettime_relative() < deadline + self->HoldPastDeadline)
                ff::av_usleep(1000);
    }
};

struct TDrainStopped {
    bool Cut = false;      // the task says the stop left something out
    int64_t EndLate = 0;   // how long past the stop's deadline the task ended (µs)
};

// Converts ASource (read with AInputOptions) into AOut and stops the task
// once all is read, while its encoders drain; AHoldPastDeadline: see
// TStopInTheDrain.
void ConvertAndStopInTheDrain(const std::string& ASource, const std::string& AOut, const std::string& AOptions,
                              TDrainStopped& AStopped, const std::string& AInputOptions = "",
                              int64_t AHoldPastDeadline = -1)
{
    TStopInTheDrain drain;
    TTaskDriver d;
    drain.Task = &d.Task;
    drain.HoldPastDeadline = AHoldPastDeadline;
    // No report while reading: the first is the one that says all is read.
    d.Task.ReportInterval = INT64_MAX / 2;
    d.Task.OnProgress = TTaskProgressEvent::Bind(static_cast<void*>(&drain), &TStopInTheDrain::OnProgress);
    ASSERT_EQ(d.AddInput(ASource, AInputOptions), 0) << d.Task.LastErrMsg();
    ASSERT_EQ(d.SetOutput(AOut, AOptions), 0) << d.Task.LastErrMsg();
    TThread* t = d.Task.StartConvert(true);
    ASSERT_NE(t, nullptr);
    t->Start();
    ASSERT_TRUE(WaitUntil([&] { return drain.AllRead.load(); }, 120000));
    d.Task.Stop(true);
    AStopped.EndLate = ff::av_gettime_relative() - d.Task.StopFlushDeadline();
    EXPECT_FALSE(d.Task.Finished());
    EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
    AStopped.Cut = d.Task.StopCut();
}

TEST_F(TranscodeLoopTest, AStopInTheDrainSaysWhetherItLeftAnythingOut)
{
    TempDir dir;
    const std::string source = dir.file("source.mkv");
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=6 "
                         "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=6 "
                         "-c:v mpeg4 -q:v 4 -c:a pcm_s16le '" + source + "'"),
              0);
    const TStoppedFile whole = DecodeStoppedFile(source);
    ASSERT_EQ(whole.Pictures, 150);
    struct Case {
        const char* options;
        const char* file;
        int cut;  // 1: always, 0: never, -1: either (the file tells)
    } cases[] = {
        {"-c:v mpeg4 -q:v 4 -c:a mp2", "mpeg4.mkv", 0},
        {"-c:v libx264 -preset veryslow -c:a aac", "x264.mp4", 1},
        {"-s 320x180 -c:v libvpx-vp9 -b:v 300k -c:a libopus", "vp9.webm", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options + std::string(" into ") + c.file);
        const std::string out = dir.file(c.file);
        TDrainStopped stopped;
        ASSERT_NO_FATAL_FAILURE(ConvertAndStopInTheDrain(source, out, c.options, stopped));
        const bool cut = stopped.Cut;
        const TStoppedFile f = DecodeStoppedFile(out);
        EXPECT_EQ(f.Errors, "");
        ASSERT_GT(f.Pictures, 0);
        const std::string figures = std::to_string(f.Pictures) + " of " + std::to_string(whole.Pictures) +
                                    " pictures, sound to " + std::to_string(f.SoundEnd) + " s of " +
                                    std::to_string(whole.SoundEnd) + " s";
        const bool lost = f.Pictures < whole.Pictures || f.SoundEnd < whole.SoundEnd - f.SoundFrame;
        EXPECT_EQ(cut, lost) << figures;
        if (c.cut >= 0) {
            EXPECT_EQ(cut, c.cut == 1) << figures;
        }
    }
}

// A recording stopped before its first picture is written keeps what its
// file hangs on once the stop's plain time is out: its encoder has a second
// more. x264's frame threads hold a picture each, so a short 1080p
// recording of the screen has none written when it is stopped. The task is
// held on past the stop's deadline, so that the pictures meet each rule
// whatever the machine's speed; its encoders stay inline (-vstats), so
// that at the stop every picture the decoder gave is with the encoder.
//  - A decoder with more frame threads than the source has pictures still
//    holds them all: the first goes through the filters while the encoder
//    has the time of more than the pace guessed for a 1080p picture (half a
//    second), and is written; the rest are left out (more handed over would
//    only delay the encoder's first picture).
//  - Those x264 holds are asked for when it has less than that guess, though
//    it has encoded them all: nothing is left out.
// A machine too busy to do that in the time may leave more out, and then
// the stop has spent its time.
TEST_F(TranscodeLoopTest, ARecordingWithNoPictureYetKeepsWhatItsFileHangsOnAtTheStop)
{
    TempDir dir;
    const std::string source = dir.file("screen.mkv");
    // A still screen: its pictures cost x264 next to nothing.
    ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -y -f lavfi -i color=c=gray:size=1920x1080:rate=5:duration=1 "
                         "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                         "-c:v mpeg4 -q:v 5 -c:a pcm_s16le '" + source + "'"),
              0);
    struct Case {
        const char* what;
        const char* input;         // the decoder's options
        const char* file;
        int64_t holdPastDeadline;  // µs
        int pictures;
        bool cut;
        int64_t mayFailFrom;       // µs past the deadline: the machine's bound
    } cases[] = {
        {"the pictures the decoder holds", "-threads 8", "decoded.mp4", 50000, 1, true, 450000},
        {"the pictures the encoder holds", "-threads 1", "held.mp4", 500000, 5, false, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.file(c.file);
        TLogCapture log;
        TDrainStopped stopped;
        ASSERT_NO_FATAL_FAILURE(ConvertAndStopInTheDrain(
            source, out,
            "-c:v libx264 -preset ultrafast -threads 12 -c:a aac -vstats_file " + dir.file("vstats.log"), stopped,
            c.input, c.holdPastDeadline));
        std::string lines;
        for (const std::string& l : log.Lines())
            lines += l + "\n";
        // The task was held on as asked.
        EXPECT_GE(stopped.EndLate, c.holdPastDeadline);
        const bool kept = FileExists(out);
        const TStoppedFile f = kept ? DecodeStoppedFile(out) : TStoppedFile{};
        if (kept) {
            EXPECT_EQ(f.Errors, "");
            EXPECT_GE(f.SoundEnd, f.PictureEnd - f.SoundFrame);
        }
        if (!kept || f.Pictures != c.pictures || stopped.Cut != c.cut) {
            EXPECT_TRUE(stopped.Cut);
            EXPECT_GE(stopped.EndLate, c.mayFailFrom)
                << (kept ? std::to_string(f.Pictures) : std::string("no")) << " pictures kept, the task ended "
                << stopped.EndLate << " µs past the stop's deadline\n"
                << lines;
        }
    }
}

// Two conversions running at once: libvpx's VP8 encoder, whose threads
// wait for each other by spinning, gets half the processors each rather
// than all of them ("auto"), read while the picture is encoded.
struct TThreadCountSeen {
    TCustomFFmpeg* Task = nullptr;
    std::atomic<int> Threads{-1};
    static void On(void* Data, TObject*, int, int AFrameNumber, int, const float, const float, const int64_t,
                   const int64_t, const int64_t)
    {
        auto* self = static_cast<TThreadCountSeen*>(Data);
        if (AFrameNumber < 1)
            return;
        for (const TOutputStream& o : self->Task->output_streams)
            if (o.enc_ctx && o.enc_ctx->codec_type == AVMEDIA_TYPE_VIDEO)
                self->Threads = o.enc_ctx->thread_count;
    }
};

TEST_F(TranscodeLoopTest, ConversionsRunningTogetherShareTheProcessorsOfVP8)
{
    TempDir dir;
    TTaskDriver d[2];
    TThreadCountSeen seen[2];
    for (int i = 0; i < 2; ++i) {
        seen[i].Task = &d[i].Task;
        d[i].Task.ReportInterval = 0;
        d[i].Task.OnProgress = TTaskProgressEvent::Bind(static_cast<void*>(&seen[i]), &TThreadCountSeen::On);
        ASSERT_EQ(d[i].AddInput(MediaFixture("h264_aac.mp4"), "-re"), 0);
        ASSERT_EQ(d[i].SetOutput(dir.file("vp8-" + std::to_string(i) + ".webm"), "-an -c:v libvpx -b:v 200k"), 0)
            << d[i].Task.LastErrMsg();
    }
    TThread* t[2] = {d[0].Task.StartConvert(true), d[1].Task.StartConvert(true)};
    ASSERT_NE(t[0], nullptr);
    ASSERT_NE(t[1], nullptr);
    t[0]->Start();
    t[1]->Start();
    ASSERT_TRUE(WaitUntil([&] { return seen[0].Threads.load() >= 0 && seen[1].Threads.load() >= 0; }));
    for (TTaskDriver& driver : d)
        driver.Task.Stop(true);
    const int share = std::max(1, ::GetProcessorCount() / 2);
    EXPECT_EQ(seen[0].Threads.load(), share);
    EXPECT_EQ(seen[1].Threads.load(), share);
}

// A stop before the first packet was written leaves no file: a header and
// a trailer around nothing do not play.
TEST_F(TranscodeLoopTest, StopBeforeAnyPacketRemovesTheOutput)
{
    TempDir dir;
    const std::string out = dir.file("never.mkv");
    {
        TTaskDriver d;
        ASSERT_EQ(d.AddInput(MediaFixture("h264_aac.mp4")), 0);
        // The header reaches the file at once, so the test sees it written.
        ASSERT_EQ(d.SetOutput(out, "-c:v mpeg4 -c:a mp2 -flush_packets 1"), 0) << d.Task.LastErrMsg();
        TThread* t = d.Task.StartConvert(true);
        ASSERT_NE(t, nullptr);
        d.Task.Pause();  // held at the conversion loop's first pause point
        t->Start();
        ASSERT_TRUE(WaitUntil([&] { return SizeOfFile(out) > 0; }));
        d.Task.Stop(true);
        EXPECT_TRUE(d.Task.Terminated());
        EXPECT_FALSE(d.Task.Finished());
        EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
    }
    EXPECT_FALSE(FileExists(out));
}

}  // namespace

namespace {

// Damaged data in the middle of an input is skipped; the task ends as
// finished with what was readable.
TEST_F(TranscodeLoopTest, DamagedInputConvertsWhatIsReadable)
{
    TempDir dir;
    const std::string damaged = dir.file("damaged.avi");
    ASSERT_EQ(RunCommand("cp '" + MediaFixture("mpeg4_pcm.avi") + "' '" + damaged + "'"), 0);
    // Overwrite 4 KB in the middle of the packets with noise.
    ASSERT_EQ(RunCommand("head -c 4096 /dev/urandom | dd of='" + damaged + "' bs=1 seek=60000 conv=notrunc 2>/dev/null"),
              0);
    const std::string out = dir.file("repaired.mkv");
    {
        TTaskDriver d;
        ASSERT_EQ(d.AddInput(damaged), 0) << d.Task.LastErrMsg();
        ASSERT_EQ(d.SetOutput(out, "-c:v mpeg4 -c:a mp2"), 0);
        d.Task.StartConvert(false);
        EXPECT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
        EXPECT_TRUE(d.Task.Finished());
    }
    EXPECT_GT(Duration(out), 1.0);
}

}  // namespace

namespace {

// The same option text through the engine and through the ffmpeg tool gives
// the same stream header in MKV and NUT. Expected differences are left out
// of the comparison: the tool tags each stream with its encoder
// ("ENCODER"), and its frame rate comes from the input's average rate while
// the engine takes r_frame_rate (equal for this clip).
TEST_F(TranscodeLoopTest, HeaderMatchesTheTool)
{
    const std::string mp4 = MediaFixture("h264_aac.mp4");
    TempDir dir;
    const char* entries =
        "-show_entries stream=index,codec_name,codec_type,width,height,pix_fmt,sample_aspect_ratio,r_frame_rate,"
        "sample_rate,channels,channel_layout,sample_fmt:stream_tags=language:format=nb_streams:format_tags=title";
    struct Case {
        const char* options;
        const char* ext;
    } cases[] = {
        {"-c:v mpeg4 -c:a mp2 -t 1", "mkv"},
        {"-c:v mpeg4 -s 160x120 -c:a pcm_s16le -ac 1 -t 1 -metadata title=Same", "nut"},
        {"-map 0:1 -map 0:0 -c:v mpeg4 -c:a mp2 -ar 44100 -t 1", "mkv"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string ours = dir.file("ours" + std::to_string(n) + "." + c.ext);
        const std::string tool = dir.file("tool" + std::to_string(n++) + "." + c.ext);
        {
            TTaskDriver d;
            ASSERT_EQ(d.AddInput(mp4), 0);
            ASSERT_EQ(d.SetOutput(ours, c.options), 0) << d.Task.LastErrMsg();
            d.Task.StartConvert(false);
            ASSERT_FALSE(d.Task.FatalException()) << d.Task.FatalMessage();
        }
        ASSERT_EQ(RunCommand("ffmpeg -hide_banner -loglevel error -nostdin -y -i '" + mp4 + "' " + c.options + " '" +
                             tool + "'"),
                  0);
        const std::string header = Probe(ours, entries);
        EXPECT_NE(header.find("codec_type=video"), std::string::npos) << header;
        EXPECT_EQ(header, Probe(tool, entries));
    }
}

}  // namespace
