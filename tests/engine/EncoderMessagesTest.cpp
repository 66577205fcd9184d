// The texts a user meets for malformed stream specifiers and time, aspect
// and metadata specifications, word for word, as the encoder reports them
// (and as the engine log shows the specifier it could not read).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "TranscodeTestSupport.h"
#include "engine/common/FFTexts.h"
#include "engine/encoder/FFEncode.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

class EncoderMessagesTest : public TranscodeTest {};

TEST_F(EncoderMessagesTest, MalformedSpecificationsAreNamedExactly)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    const struct {
        std::string Input, Output, Error, LogLine;
    } cases[] = {
        {"-ss soon", "", "Invalid duration specification for ss: soon", ""},
        {"", "-t 1:x", "Invalid duration specification for t: 1:x", ""},
        {"", "-timestamp never", "Invalid date specification for timestamp: never", ""},
        {"", "-c:x mp2", ErrorCodeText("check_stream_specifier", AVERROR(EINVAL)), "Invalid stream specifier: \"x\""},
        {"", "-aspect 4:0", "Incorrect aspect ratio specification.", ""},
        {"", "-map 0:v,0:s", "Sync stream specification in map 0:v,0:s does not match any streams.", ""},
        {"", "-metadata:p:0 x=y", "Invalid metadata specifier p:0.", ""},
        {"", "-metadata:s:9 x=y", "Invalid stream index 9 in metadata specifier.", ""},
        {"", "-metadata:c:3 x=y", "Invalid chapter index 3 in metadata specifier.", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input + c.Output);
        TLogCapture log;
        TVAVorarez encoder(nullptr);
        const std::string out = dir.file("m" + std::to_string(n++) + ".mkv");
        const int task = encoder.AddTask(src, c.Input);
        if (c.Output.empty()) {
            EXPECT_LT(task, 0);
        } else {
            ASSERT_EQ(task, 0) << encoder.LastErrMsg();
            EXPECT_LT(encoder.SetOutput(0, out, c.Output), 0);
        }
        EXPECT_EQ(encoder.LastErrMsg(), c.Error);
        if (!c.LogLine.empty()) {
            EXPECT_TRUE(log.Has(c.LogLine));
        }
        EXPECT_FALSE(FileExists(out));
    }
}

// An options file that cannot be read (a preset file of -fpre, -vpre, -apre
// or -spre, the statistics of a second pass) is told of in the options
// files' own line, whatever keeps it from being read, and the caller's text
// follows; a named pipe is refused without waiting for a writer.
TEST_F(EncoderMessagesTest, OptionFilesThatCannotBeReadAreNamedInTheirOwnLine)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    // The second pass reads "<prefix>-0.log".
    ASSERT_EQ(::mkdir(dir.file("folder-0.log").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe-0.log").c_str(), 0644), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling-0.log").c_str()), 0);
    int n = 0;
    for (const char* kind : {"missing", "folder", "pipe", "dangling"}) {
        const std::string file = dir.file(kind);
        const struct {
            std::string Input, Output, Error, Unread;
        } cases[] = {
            {"-fpre " + file, "", "Preset file \"" + file + "\" not found", file},
            {"", "-vpre " + file, "Preset file \"" + file + "\" not found", file},
            {"", "-apre " + file, "Preset file \"" + file + "\" not found", file},
            {"", "-spre " + file, "Preset file \"" + file + "\" not found", file},
            {"", "-c:v mpeg4 -an -pass 2 -passlogfile " + file,
             "Error reading log file \"" + file + "-0.log\" for pass-2 encoding", file + "-0.log"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Input + c.Output);
            TLogCapture log;
            TVAVorarez encoder(nullptr);
            const std::string out = dir.file("o" + std::to_string(n++) + ".mkv");
            std::string error;
            const int task = encoder.AddTask(src, c.Input);
            if (task < 0) {
                error = encoder.LastErrMsg();
            } else if (encoder.SetOutput(0, out, c.Output) < 0) {
                error = encoder.LastErrMsg();
            } else {
                // The second pass's statistics are read when the run sets up.
                TTerminateInfo end;
                encoder.OnTerminate = TTerminateEvent::Bind(&end, +[](void* AEnd, TObject*, const TTerminateInfo& AInfo) {
                    if (AInfo.TaskIndex == 0)
                        *static_cast<TTerminateInfo*>(AEnd) = AInfo;
                });
                encoder.Start(0);
                EXPECT_TRUE(end.Exception);
                error = end.ExceptionMsg;
            }
            EXPECT_NE(error.find(c.Error), std::string::npos) << error;
            EXPECT_TRUE(log.Has("Cannot read file \"" + c.Unread + "\""));
            EXPECT_FALSE(log.Has("Cannot open file"));
            EXPECT_FALSE(FileExists(out));
        }
    }
}

// A file to attach that is not a regular file is refused at once (a named
// pipe would keep the set-up waiting for a writer: the set-up runs in a
// child process that a time limit ends).
TEST_F(EncoderMessagesTest, AnAttachmentThatIsNoRegularFileIsRefused)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0644), 0);
    int n = 0;
    for (const char* kind : {"missing", "folder", "pipe"}) {
        SCOPED_TRACE(kind);
        const std::string file = dir.file(kind), out = dir.file("a" + std::to_string(n++) + ".mkv");
        const TChildReport r = RunInChild(
            [&] {
                TVAVorarez encoder(nullptr);
                if (encoder.AddTask(src, "") < 0)
                    return encoder.LastErrMsg();
                return std::to_string(encoder.SetOutput(0, out, "-c copy -attach " + file)) + " " +
                       encoder.LastErrMsg();
            },
            20);
        EXPECT_TRUE(r.Exited) << "ended by signal " << r.Signal;
        EXPECT_EQ(r.Text, "-1 Could not open attachment file " + file + ".");
        EXPECT_FALSE(FileExists(out));
    }
}

// Every named file the engine writes (the statistics of -vstats_file, a
// first pass's log, libx264's statistics in either pass, an attachment
// dumped with -dump_attachment, the output itself) is refused when it is a
// named pipe: opening one for writing waits for a reader, where no stop or
// time-out reaches. So is a file named in a filter's options (a source, a
// subtitle file, a table), which the filters open while they are set up.
// The run goes on in a child process that a time limit ends, so a wait
// fails the test. The refusal says why; a device such as /dev/null is still
// written, a regular file still read.
TEST_F(EncoderMessagesTest, NamedFilesTheEngineWritesAreNeverWaitedOnAsPipes)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    const std::string withFont = dir.file("with-font.mkv"), font = dir.file("font.ttf");
    WriteTextFile(font, "not really a font");
    ASSERT_EQ(RunCommand("ffmpeg -v error -nostdin -y -i '" + src + "' -t 1 -c copy -attach '" + font +
                         "' -metadata:s:t mimetype=application/x-truetype-font '" + withFont + "'"),
              0);
    for (const char* name : {"stats", "pass1-0.log", "x1-0.log.temp", "x2-0.log", "out.mkv", "dumped", "img002.png",
                             "list.csv", "movie.mp4", "subs.srt", "table.cube"})
        ASSERT_EQ(::mkfifo(dir.file(name).c_str(), 0644), 0) << name;
    const std::string pipe = " It is a named pipe, not a file.";
    const struct {
        std::string Source, Input, Output, Options;
        bool Refused;
        std::string Text;  // the end's text, or (set-up refused) the encoder's
    } cases[] = {
        {src, "", "a.mkv", "-c:v mpeg4 -an -vstats_file " + dir.file("stats"), true,
         "fopen fail: " + dir.file("stats") + ":" + pipe},
        {src, "", "b.mkv", "-c:v mpeg4 -an -vstats_file " + dir.file("nofolder/stats"), true,
         "fopen fail: " + dir.file("nofolder/stats") + ": No such file or directory"},
        {src, "", "c.mkv", "-c:v mpeg4 -an -vstats_file /dev/null", false, ""},
        {src, "", "d.mkv", "-c:v mpeg4 -an -pass 1 -passlogfile " + dir.file("pass1"), true,
         "Cannot write log file " + dir.file("pass1-0.log") + " for pass-1 encoding:" + pipe},
        {src, "", "e.mp4", "-c:v libx264 -an -pass 1 -passlogfile " + dir.file("x1"), true,
         "Cannot use log file " + dir.file("x1-0.log.temp") + " for two-pass encoding:" + pipe},
        {src, "", "f.mp4", "-c:v libx264 -an -pass 2 -passlogfile " + dir.file("x2"), true,
         "Cannot use log file " + dir.file("x2-0.log") + " for two-pass encoding:" + pipe},
        {src, "", "out.mkv", "-c:v mpeg4 -an", true, dir.file("out.mkv") + ":" + pipe},
        {withFont, "-y -dump_attachment:t " + dir.file("dumped"), "g.mkv", "-c:v mpeg4 -an", false, ""},
        // An image sequence's muxer opens a file per picture.
        {src, "", "img%03d.png", "-c:v png -frames:v 3 -an", true,
         "Could not open file " + dir.file("img002.png") + " for writing." + pipe},
        // A segment list is opened with the header.
        {src, "", "seg%03d.ts", "-f segment -map 0:v -segment_list " + dir.file("list.csv") + " -c:v mpeg4", true,
         "Could not open file " + dir.file("list.csv") + " for writing." + pipe},
        // Files named in a filter's options are opened while the filters
        // are set up (by any option: a source, subtitles, a table).
        {src, "", "h.mkv", "-c:v mpeg4 -an -vf movie=" + dir.file("movie.mp4") + "[wm];[in][wm]overlay[out]", true,
         "Error opening filters: " + dir.file("movie.mp4") + ":" + pipe},
        {src, "", "i.mkv", "-c:v mpeg4 -an -vf subtitles=filename=" + dir.file("subs.srt"), true,
         "Error opening filters: " + dir.file("subs.srt") + ":" + pipe},
        {src, "", "j.mkv", "-c:v mpeg4 -an -vf lut3d=file=" + dir.file("table.cube"), true,
         "Error opening filters: " + dir.file("table.cube") + ":" + pipe},
        {src, "", "k.mkv", "-c:v mpeg4 -an -frames:v 3 -vf movie=" + src + "[wm];[in][wm]overlay[out]", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Input + c.Options);
        const std::string out = dir.file(c.Output);
        const TChildReport r = RunInChild(
            [&] {
                TLogCapture log;
                TVAVorarez encoder(nullptr);
                if (encoder.AddTask(c.Source, c.Input) < 0)
                    return "add: " + encoder.LastErrMsg();
                if (encoder.SetOutput(0, out, c.Options) < 0)
                    return "set-up: " + encoder.LastErrMsg();
                TTerminateInfo end;
                encoder.OnTerminate = TTerminateEvent::Bind(&end, +[](void* AEnd, TObject*, const TTerminateInfo& AInfo) {
                    if (AInfo.TaskIndex == 0)
                        *static_cast<TTerminateInfo*>(AEnd) = AInfo;
                });
                encoder.Start(0);
                std::string text = std::string(end.Finished ? "finished" : "ended") +
                                   (end.EngineFailure ? " refused: " : ": ") + end.ExceptionMsg;
                for (const std::string& l : log.Lines())
                    if (l.rfind("Could not open file " + dir.file("dumped"), 0) == 0)
                        text += " | " + l;
                return text;
            },
            30);
        EXPECT_TRUE(r.Exited) << "ended by signal " << r.Signal << " (a wait on a named pipe)";
        if (!r.Exited)
            continue;
        if (c.Output == "out.mkv") {
            EXPECT_EQ(r.Text, "set-up: " + c.Text);
        } else if (c.Refused) {
            EXPECT_EQ(r.Text, "ended refused: " + c.Text);
            EXPECT_FALSE(FileExists(out));
            EXPECT_FALSE(FileExists(dir.file("img003.png")));
        } else if (!c.Input.empty()) {
            EXPECT_EQ(r.Text, "finished:  | Could not open file " + dir.file("dumped") + " for writing." + pipe);
        } else {
            EXPECT_EQ(r.Text, "finished: ");
        }
    }
}

// libx264's first pass keeps its own statistics (and macroblock-tree)
// file, written under a temporary name and renamed once whole. A folder that
// takes no file refuses the set-up naming that file, and a disk that fills
// during the pass (the child may write no more than 8 KB to a file) ends
// the run naming the log and the system's reason, not as the encoder's
// failure; a failed pass leaves none of the files it made.
TEST_F(EncoderMessagesTest, LibX264sFirstPassLogIsToldByItsFileAndReason)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    const std::string locked = "/sys/tarnello-x264";
    const struct {
        std::string Log, Options, Text;
        rlim_t FileLimit;
    } cases[] = {
        {locked, "", "Cannot use log file " + locked + "-0.log.temp for two-pass encoding: Permission denied",
         RLIM_INFINITY},
        {dir.file("x"), "", "Cannot write log file " + dir.file("x") + "-0.log for pass-1 encoding: File too large",
         8 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Log);
        const TChildReport r = RunInChild(
            [&] {
                std::signal(SIGXFSZ, SIG_IGN);
                TVAVorarez encoder(nullptr);
                if (encoder.AddTask(src, "") < 0)
                    return "add: " + encoder.LastErrMsg();
                // The pass's own output goes nowhere: only the log grows.
                if (encoder.SetOutput(0, "/dev/null",
                                      "-f null -an -c:v libx264 -b:v 20k -pass 1 -passlogfile " + c.Log) < 0)
                    return "set-up: " + encoder.LastErrMsg();
                TTerminateInfo end;
                encoder.OnTerminate = TTerminateEvent::Bind(&end, +[](void* AEnd, TObject*, const TTerminateInfo& AInfo) {
                    if (AInfo.TaskIndex == 0)
                        *static_cast<TTerminateInfo*>(AEnd) = AInfo;
                });
                encoder.Start(0);
                return std::string(end.Finished ? "finished" : "ended") +
                       (end.EngineFailure ? " refused: " : ": ") + end.ExceptionMsg;
            },
            60, c.FileLimit);
        ASSERT_TRUE(r.Exited) << "ended by signal " << r.Signal;
        EXPECT_EQ(r.Text, "ended refused: " + c.Text);
        for (const char* tail : {"-0.log", "-0.log.mbtree", "-0.log.temp", "-0.log.mbtree.temp"})
            EXPECT_FALSE(FileExists(c.Log + tail)) << tail;
    }
}

// A value the user wrote that does not read as its option's kind (a number,
// a time, a size, a list of times) is the user's to change, not a fault of
// the program: every road that reads an option text (a task's first input,
// a further input, the output, a joined output) refuses it with the option
// and the value named, adds nothing and writes nothing. A codec option's
// value is read when the run opens the encoder: the run's end is a refusal
// that names them too.
TEST_F(EncoderMessagesTest, AValueThatDoesNotReadIsRefusedNamingTheOptionAndTheValue)
{
    const std::string src = MediaFixture("h264_aac.mp4");
    TempDir dir;
    enum TRoad { rTask, rInput, rOutput, rJoin, rRun };
    const struct {
        TRoad Road;
        std::string Options, Error;
    } cases[] = {
        {rOutput, "-t abc", "Invalid duration specification for t: abc"},
        {rOutput, "-ss zz", "Invalid duration specification for ss: zz"},
        {rOutput, "-ac two", "Expected integer for ac but found two"},
        {rOutput, "-ar 44.1k", "Expected integer for ar but found 44.1k"},
        {rOutput, "-frames:v x", "Expected int64 for frames:v but found x"},
        {rOutput, "-vframes x", "Expected int64 for frames:v but found x"},
        {rOutput, "-fs big", "Expected int64 for fs but found big"},
        {rOutput, "-vol loud", "Expected integer for vol but found loud"},
        {rOutput, "-q:v good", "Expected double for q:v but found good"},
        {rOutput, "-aq good", "Expected double for q:a but found good"},
        {rOutput, "-muxdelay later", "Expected float for muxdelay but found later"},
        {rOutput, "-rmvol half", "Expected float for rmvol but found half"},
        {rOutput, "-t_microsecond 1s", "Expected int64 for t_microsecond but found 1s"},
        {rOutput, "-map_chapters first", "Expected integer for map_chapters but found first"},
        {rOutput, "-timestamp never", "Invalid date specification for timestamp: never"},
        {rOutput, "-force_key_frames abc", "Invalid duration specification for force_key_frames: abc"},
        {rOutput, "-force_key_frames 1,x,3", "Invalid duration specification for force_key_frames: x"},
        {rTask, "-ss zz", "Invalid duration specification for ss: zz"},
        {rTask, "-itsoffset soon", "Invalid duration specification for itsoffset: soon"},
        {rTask, "-itsscale:v x", "Expected double for itsscale:v but found x"},
        {rInput, "-t abc", "Invalid duration specification for t: abc"},
        {rJoin, "-ac two", "Expected integer for ac but found two"},
        {rRun, "-b:v fast", "(Error setting option b to value fast.)"},
        {rRun, "-c:v mpeg4 -g x", "(Error setting option g to value x.)"},
        {rRun, "-c:v libx264 -crf abc", "(Error setting option crf to value abc.)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Options);
        TVAVorarez encoder(nullptr);
        const std::string out = dir.file("v" + std::to_string(n++) + ".mkv");
        int r = 0;
        if (c.Road == rTask) {
            r = encoder.AddTask(src, c.Options);
            EXPECT_EQ(encoder.TasksCount(), 0);
        } else {
            ASSERT_EQ(encoder.AddTask(src, ""), 0) << encoder.LastErrMsg();
            if (c.Road == rInput) {
                r = encoder.AddInput(0, src, c.Options);
            } else if (c.Road == rJoin) {
                ASSERT_EQ(encoder.AddInput(0, src, ""), 1) << encoder.LastErrMsg();
                r = encoder.SetOutput(0, out, c.Options + " -Join");
            } else {
                r = encoder.SetOutput(0, out, c.Options);
            }
        }
        if (c.Road == rRun) {
            ASSERT_EQ(r, 0) << encoder.LastErrMsg();
            TTerminateInfo end;
            encoder.OnTerminate = TTerminateEvent::Bind(&end, +[](void* AEnd, TObject*, const TTerminateInfo& AInfo) {
                if (AInfo.TaskIndex == 0)
                    *static_cast<TTerminateInfo*>(AEnd) = AInfo;
            });
            encoder.Start(0);
            EXPECT_TRUE(end.Exception);
            EXPECT_TRUE(end.EngineFailure);
            EXPECT_EQ(end.ExceptionMsg.rfind("Error while opening encoder for output stream #0:0 (video)", 0), 0u)
                << end.ExceptionMsg;
            EXPECT_NE(end.ExceptionMsg.find(c.Error), std::string::npos) << end.ExceptionMsg;
        } else {
            EXPECT_LT(r, 0);
            EXPECT_EQ(encoder.LastErrMsg(), c.Error);
            EXPECT_EQ(encoder.LastErrKind(), TFailureKind::Refusal);
        }
        EXPECT_FALSE(FileExists(out));
    }
}

}  // namespace
}  // namespace tarnello::test
