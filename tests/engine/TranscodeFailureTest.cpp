// Conversions that go wrong, through the encoder component: each failing
// task ends with its text in TTerminateInfo, the other tasks of the same run
// go on, nothing hangs, and no file the task made is left behind, while a
// user's file named as the output of a task that failed before writing is
// kept as it was. Damaged and truncated inputs are not failures: what is
// readable is converted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "EncoderRunSupport.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

class TranscodeFailureTest : public TranscodeTest {
protected:
    // Two seconds of picture and tone in a container that streams.
    std::string Clip(const std::string& AName)
    {
        return MakeClip(Dir.file(AName),
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=2",
                        "-c:v mpeg4 -g 10 -c:a mp2 -f nut");
    }
    TempDir Dir;
};

int64_t SizeOf(const std::string& AFile)
{
    struct stat sb {};
    return ::stat(AFile.c_str(), &sb) == 0 ? int64_t(sb.st_size) : -1;
}

// Feeds the first part of a file into a named pipe, then holds the pipe open
// without writing until released (a source that stalls).
class TStallingWriter {
public:
    TStallingWriter(const std::string& AFifo, const std::string& ASource, double AShare)
    {
        std::string data = ReadTextFile(ASource);
        data.resize(size_t(double(data.size()) * AShare));
        FThread = std::thread([this, AFifo, data] {
            int fd = -1;
            for (int i = 0; i < 6000 && fd < 0 && !FRelease; ++i) {  // until the reader is there
                fd = ::open(AFifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    ::usleep(10000);
            }
            if (fd < 0)
                return;
            size_t done = 0;
            while (done < data.size() && !FRelease) {
                const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
                if (n > 0)
                    done += size_t(n);
                else
                    ::usleep(2000);
            }
            while (!FRelease)
                ::usleep(10000);
            ::close(fd);
        });
    }
    ~TStallingWriter()
    {
        FRelease = true;
        FThread.join();
    }

private:
    std::atomic<bool> FRelease{false};
    std::thread FThread;
};

// A refused input says why the demuxer refused it, not only the library's
// last word.
TEST_F(TranscodeFailureTest, RefusedInputCarriesTheDemuxersReason)
{
    TTaskDriver d;
    EXPECT_LT(d.AddInput(MediaFixture("truncated.mp4")), 0);
    EXPECT_NE(d.Task.LastErrMsg().find("Invalid data found when processing input"), std::string::npos)
        << d.Task.LastErrMsg();
    EXPECT_NE(d.Task.LastErrMsg().find("(moov atom not found)"), std::string::npos) << d.Task.LastErrMsg();
    // A later input that opens carries no stale reason.
    EXPECT_GE(d.AddInput(MediaFixture("tone.wav")), 0);
}

TEST_F(TranscodeFailureTest, FailingTasksEndWithTheirTextAndTheOthersGoOn)
{
    const std::string clip = Clip("clip.nut");
    const int64_t size = SizeOf(clip);
    ASSERT_GT(size, 20000);
    // Truncated: the first 60 % of the file.
    const std::string truncated = Dir.file("truncated.nut");
    ASSERT_EQ(RunCommand("head -c " + std::to_string(size * 6 / 10) + " '" + clip + "' > '" + truncated + "'"), 0);
    // Damaged: noise over a stretch in the middle.
    const std::string damaged = Dir.file("damaged.nut");
    ASSERT_EQ(RunCommand("cp '" + clip + "' '" + damaged + "' && head -c 3000 /dev/urandom | dd of='" + damaged +
                         "' bs=1 seek=" + std::to_string(size / 2) + " conv=notrunc 2>/dev/null"),
              0);
    const std::string fifo = Dir.file("stalling");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TStallingWriter writer(fifo, clip, 0.6);
    const std::string existing = Dir.file("existing.mkv");
    WriteTextFile(existing, "the user's own file");

    struct Case {
        std::string input, output, options;
        bool fails;
        const char* text;  // part of the failure text
    } cases[] = {
        {truncated, "from-truncated.mkv", "-c:v mpeg4 -c:a mp2", false, ""},
        {damaged, "from-damaged.mkv", "-c:v mpeg4 -c:a mp2", false, ""},
        {fifo, "from-stalling.mkv", "-c:v mpeg4 -c:a mp2", true, "reading timed out"},
        // H.263 takes a few picture sizes only. (libx264 refuses odd sizes
        // of 4:2:0 pictures the same way, but leaks inside itself when it
        // does.)
        {clip, "refused.mp4", "-c:v h263 -s 320x240 -an", true, "Error while opening encoder"},
        {clip, "existing.mkv", "-c:v h263 -s 320x240 -an", true, "Error while opening encoder"},
        {clip, "fine.mkv", "-c:v mpeg4 -c:a mp2", false, ""},
    };
    TEncoderRun run;
    run.Encoder->SetReadTimeout(1000);
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(run.Encoder->AddTask(c.input, ""), n) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(n, Dir.file(c.output), c.options), 0) << run.Encoder->LastErrMsg();
        ++n;
    }
    ASSERT_TRUE(run.Run(3));
    ASSERT_EQ(run.Ends.size(), size_t(n) + 1);
    for (int t = 0; t < n; ++t) {
        const Case& c = cases[t];
        SCOPED_TRACE(c.output);
        const TTerminateInfo end = run.End(t);
        const std::string out = Dir.file(c.output);
        if (c.fails) {
            EXPECT_TRUE(end.Exception);
            EXPECT_FALSE(end.Finished);
            EXPECT_NE(end.ExceptionMsg.find(c.text), std::string::npos) << end.ExceptionMsg;
            // A source that gives nothing in time, an encoder that refuses
            // the settings: refusals of the file and settings, no fault.
            EXPECT_TRUE(end.EngineFailure);
        } else {
            EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
            EXPECT_TRUE(end.Finished);
        }
        if (c.output == "existing.mkv") {
            EXPECT_EQ(ReadTextFile(out), "the user's own file");
        } else if (c.fails) {
            EXPECT_FALSE(FileExists(out));
        }
    }
    // What was readable of the truncated and damaged inputs was converted.
    const double part = ProbeNumber(Dir.file("from-truncated.mkv"), "-show_entries format=duration");
    EXPECT_GT(part, 0.8);
    EXPECT_LT(part, 1.8);
    EXPECT_GT(ProbeNumber(Dir.file("from-damaged.mkv"), "-show_entries format=duration"), 1.5);
    EXPECT_NEAR(ProbeNumber(Dir.file("fine.mkv"), "-show_entries format=duration"), 2.0, 0.1);
}

// Failures the user's own file, settings or system cause end as refusals
// (told plainly, with what to change), not as faults of the program (which
// offer an error report): one run, one task per road, each end's kind read.
TEST_F(TranscodeFailureTest, FailuresTheUserCausesEndAsRefusals)
{
    const std::string clip = Clip("clip.nut");
    const std::string song = MakeClip(Dir.file("song.mp3"),
                                      "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2", "-c:a libmp3lame");
    // PNG pictures with a stretch in the middle zeroed: the picture there
    // does not inflate, and the container has no checksum that would drop
    // it before the decoder.
    const std::string pictures =
        MakeClip(Dir.file("pictures.avi"), "-f lavfi -i testsrc=size=160x120:rate=25:duration=2", "-c:v png -f avi");
    const std::string damaged = Dir.file("damaged.avi");
    ASSERT_EQ(RunCommand("cp '" + pictures + "' '" + damaged + "' && head -c 200 /dev/zero | dd of='" + damaged +
                         "' bs=1 seek=" + std::to_string(SizeOf(pictures) / 2) + " conv=notrunc 2>/dev/null"),
              0);
    const std::string missing = Dir.file("nofolder");
    struct Case {
        std::string input, output, options;
        const char* text;  // the start of the failure text
    } cases[] = {
        // A song without a cover through the animated-picture format: no
        // stream is left to write.
        {song, "song.gif", "-c:v gif -s 480x270 -r 12 -pix_fmt rgb8 -an", "Output file #0 does not contain any stream"},
        {clip, "vstats.mkv", "-c:v mpeg4 -an -vstats_file " + missing + "/stats.log", "fopen fail: "},
        // A bitstream filter for another codec, with -xerror.
        {clip, "bsf.mkv", "-c:v mpeg4 -an -bsf:v h264_mp4toannexb -xerror", "h264_mp4toannexb failed for stream 0"},
        {clip, "pass2.mkv", "-c:v mpeg4 -an -pass 2 -passlogfile " + Dir.file("neverwritten"),
         "Error reading log file"},
        {clip, "pass1.mkv", "-c:v mpeg4 -an -pass 1 -passlogfile " + missing + "/log", "Cannot write log file"},
        // Damaged pictures, with the task told to end on a packet that does
        // not decode.
        {damaged, "damaged.mkv", "-c:v mpeg4 -xerror", "Error while decoding stream #0:0"},
    };
    TEncoderRun run;
    int n = 0;
    for (const Case& c : cases) {
        ASSERT_EQ(run.Encoder->AddTask(c.input, ""), n) << c.output << ": " << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(n, Dir.file(c.output), c.options), 0)
            << c.output << ": " << run.Encoder->LastErrMsg();
        ++n;
    }
    ASSERT_TRUE(run.Run(3));
    for (int t = 0; t < n; ++t) {
        const Case& c = cases[t];
        SCOPED_TRACE(c.output);
        const TTerminateInfo end = run.End(t);
        EXPECT_TRUE(end.Exception);
        EXPECT_FALSE(end.Finished);
        EXPECT_EQ(end.ExceptionMsg.rfind(c.text, 0), 0u) << end.ExceptionMsg;
        EXPECT_TRUE(end.EngineFailure) << end.ExceptionMsg;
        EXPECT_FALSE(FileExists(Dir.file(c.output)));
    }
}

// A pipe that gives nothing at all: adding it ends after the read time-out
// with its text (a stop would end it too), and the next file is added.
TEST_F(TranscodeFailureTest, AnInputThatGivesNothingTimesOutWhenAdded)
{
    const std::string fifo = Dir.file("silent");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TEncoderRun run;
    run.Encoder->SetReadTimeout(300);
    EXPECT_LT(run.Encoder->AddTask(fifo, ""), 0);
    EXPECT_NE(run.Encoder->LastErrMsg().find("reading timed out (no data for 300 ms)"), std::string::npos)
        << run.Encoder->LastErrMsg();
    EXPECT_EQ(run.Encoder->TasksCount(), 0);
    EXPECT_EQ(run.Encoder->AddTask(Clip("clip.nut"), ""), 0) << run.Encoder->LastErrMsg();
}

// A disk that fills: the conversion runs in a child process whose files
// may not grow past 64 KB. The engine keeps the size signal from ending the
// program, so the write fails with EFBIG and the next task still runs.
TEST_F(TranscodeFailureTest, AFullDiskFailsTheTaskAndRemovesItsOutput)
{
    const std::string clip = Clip("clip.nut");
    const std::string full = Dir.file("full.nut"), small = Dir.file("small.wav");
    const TChildReport child = RunWithFileLimit(64 * 1024, [&] {
        std::string report;
        TEncoderRun run;
        // Raw pictures outgrow the limit at once; a short tone stays below it.
        const bool added = run.Encoder->AddTask(clip, "") == 0 &&
                           run.Encoder->SetOutput(0, full, "-c:v rawvideo -c:a pcm_s16le") >= 0 &&
                           run.Encoder->AddTask(clip, "") == 1 &&
                           run.Encoder->SetOutput(1, small, "-vn -t 0.2 -ac 1 -ar 8000") >= 0;
        if (!added)
            report = "set-up failed: " + run.Encoder->LastErrMsg();
        else if (!run.Run(0))
            report = "no final end";
        else
            for (int t = 0; t < 2; ++t) {
                const TTerminateInfo e = run.End(t);
                report += std::to_string(e.Exception) + std::to_string(e.Finished) + std::to_string(e.EngineFailure) +
                          ":" + e.ExceptionMsg + "\n";
            }
        return report;
    });
    const std::string& report = child.Text;
    ASSERT_TRUE(child.Exited) << "ended by signal " << child.Signal << " " << report;
    // The first task failed with the system's text, a refusal (a file the
    // system would not write, no fault of the program); the second finished.
    EXPECT_EQ(report.rfind("101:", 0), 0u) << report;
    EXPECT_NE(report.find("File too large"), std::string::npos) << report;
    EXPECT_NE(report.find("\n010:\n"), std::string::npos) << report;
    EXPECT_FALSE(FileExists(full));
    EXPECT_EQ(Probe(small, "-show_entries stream=codec_name,sample_rate"), "codec_name=pcm_s16le\nsample_rate=8000\n");
}

// No room at all for the file: an MP4's header is the first thing written,
// and its failure tells the file and the system's reason (not the codec
// parameters), as a refusal.
TEST_F(TranscodeFailureTest, NoRoomForTheHeaderTellsTheSystemsReason)
{
    const std::string clip = Clip("clip.nut");
    const std::string out = Dir.file("no room.mp4");
    const TChildReport child = RunWithFileLimit(16, [&] {
        TEncoderRun run;
        if (run.Encoder->AddTask(clip, "") != 0 || run.Encoder->SetOutput(0, out, "-c:v mpeg4 -c:a aac") < 0)
            return "set-up failed: " + run.Encoder->LastErrMsg();
        if (!run.Run(0))
            return std::string("no final end");
        const TTerminateInfo e = run.End(0);
        return std::to_string(e.Exception) + std::to_string(e.EngineFailure) + ":" + e.ExceptionMsg;
    });
    ASSERT_TRUE(child.Exited) << "ended by signal " << child.Signal << " " << child.Text;
    EXPECT_EQ(child.Text, "11:" + out + ": File too large");
}

// What the encoder refuses while a task is set up says whose it is: a file
// that is not media, options that do not parse, a name too long to exist.
TEST_F(TranscodeFailureTest, SetUpRefusalsAreTheUsers)
{
    const std::string clip = Clip("clip.nut");
    const std::string text = Dir.file("text.mp4");
    WriteTextFile(text, "not a video");
    TEncoderRun run;
    EXPECT_LT(run.Encoder->AddTask(text, ""), 0);
    EXPECT_EQ(run.Encoder->LastErrKind(), TFailureKind::Refusal) << run.Encoder->LastErrMsg();
    ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
    EXPECT_LT(run.Encoder->SetOutput(0, Dir.file("out.mp4"), "-nosuchoption 7"), 0);
    EXPECT_EQ(run.Encoder->LastErrKind(), TFailureKind::Refusal) << run.Encoder->LastErrMsg();
    EXPECT_LT(run.Encoder->SetOutput(0, Dir.file(std::string(300, 'n') + ".mp4"), ""), 0);
    EXPECT_EQ(run.Encoder->LastErrKind(), TFailureKind::Refusal) << run.Encoder->LastErrMsg();
    EXPECT_NE(run.Encoder->LastErrMsg().find("File name too long"), std::string::npos) << run.Encoder->LastErrMsg();
}

}  // namespace
}  // namespace tarnello::test
