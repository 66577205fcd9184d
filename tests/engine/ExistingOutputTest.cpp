// A file that already holds the output's name, through the encoder
// component: a task whose output is kept replaces it (its permissions and a
// link to it stay), a task that fails or is stopped before its output is
// kept leaves it byte for byte as it was, and nothing else is left in the
// folder either way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/common/FFLog.h"
#include "engine/encoder/FFEncode.h"
#include "platform/classes/FileIO.h"
#include "platform/rtl/Threads.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

// The user's file: text no conversion writes.
const std::string kUsersFile = "the user's own file, which no conversion may break\n";

// The names in a folder (without "." and "..").
std::set<std::string> FolderNames(const std::string& AFolder)
{
    std::set<std::string> names;
    if (DIR* d = ::opendir(AFolder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.insert(e->d_name);
        ::closedir(d);
    }
    return names;
}

mode_t ModeOf(const std::string& AFile)
{
    struct stat sb {};
    return ::stat(AFile.c_str(), &sb) == 0 ? sb.st_mode & 07777 : 0;
}

class ExistingOutputTest : public TranscodeTest {
protected:
    // Two seconds of picture and tone.
    std::string Clip()
    {
        return MakeClip(Dir.file("clip.nut"),
                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
                        "sine=frequency=440:sample_rate=48000:duration=2",
                        "-c:v mpeg4 -g 10 -c:a mp2 -f nut");
    }
    // PNG pictures with a stretch in the middle zeroed: with -xerror the
    // task fails there, after its header and its first pictures were
    // written.
    std::string Damaged()
    {
        const std::string pictures =
            MakeClip(Dir.file("pictures.avi"), "-f lavfi -i testsrc=size=160x120:rate=25:duration=2", "-c:v png -f avi");
        struct stat sb {};
        EXPECT_EQ(::stat(pictures.c_str(), &sb), 0);
        const std::string damaged = Dir.file("damaged.avi");
        EXPECT_EQ(RunCommand("cp '" + pictures + "' '" + damaged + "' && head -c 200 /dev/zero | dd of='" + damaged +
                             "' bs=1 seek=" + std::to_string(sb.st_size / 2) + " conv=notrunc 2>/dev/null"),
                  0);
        return damaged;
    }
    TempDir Dir;
};

// Tasks that end every way an output ends, each named an existing file.
TEST_F(ExistingOutputTest, OnlyAKeptOutputReplacesTheFileOfItsName)
{
    const std::string clip = Clip(), damaged = Damaged();
    WriteTextFile(Dir.file("target.mkv"), kUsersFile);
    ASSERT_EQ(::symlink("target.mkv", Dir.file("link.mkv").c_str()), 0);
    const struct {
        const char* Output;
        std::string Input;
        const char* Options;
        bool Kept;
        double Duration;  // of a kept output (seconds)
    } cases[] = {
        {"kept.mkv", clip, "-c:v mpeg4 -c:a mp2", true, 2.0},
        {"link.mkv", clip, "-c:v mpeg4 -c:a mp2", true, 2.0},
        // The clip twice, one file through the join's records.
        {"joined.mkv", clip, "-c:v mpeg4 -c:a mp2 -Join", true, 4.0},
        // Fails after its header and some pictures were written.
        {"failed.mkv", damaged, "-c:v mpeg4 -xerror", false, 0},
        // Fails before anything is written (H.263 takes a few sizes only).
        {"refused.mkv", clip, "-c:v h263 -s 320x240 -an", false, 0},
    };
    for (const auto& c : cases) {
        if (std::string(c.Output) != "link.mkv")
            WriteTextFile(Dir.file(c.Output), kUsersFile);
        ASSERT_EQ(::chmod(Dir.file(c.Output).c_str(), 0640), 0);
    }
    const std::set<std::string> before = FolderNames(Dir.path());
    TEncoderRun run;
    int n = 0;
    for (const auto& c : cases) {
        ASSERT_EQ(run.Encoder->AddTask(c.Input, ""), n) << run.Encoder->LastErrMsg();
        if (c.Duration > 2.0)
            ASSERT_GE(run.Encoder->AddInput(n, c.Input, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(n, Dir.file(c.Output), c.Options), 0) << run.Encoder->LastErrMsg();
        ++n;
    }
    ASSERT_TRUE(run.Run(2));
    for (int t = 0; t < n; ++t) {
        const auto& c = cases[t];
        SCOPED_TRACE(c.Output);
        const TTerminateInfo end = run.End(t);
        const std::string out = Dir.file(c.Output);
        if (c.Kept) {
            EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
            EXPECT_NEAR(ProbeNumber(out, "-show_entries format=duration"), c.Duration, 0.1);
            EXPECT_EQ(ModeOf(out), mode_t(0640)) << "the replaced file's permissions";
        } else {
            EXPECT_TRUE(end.Exception);
            EXPECT_TRUE(ReadTextFile(out) == kUsersFile) << "the user's file was changed";
        }
    }
    // The link still leads to its file, which holds the conversion.
    struct stat sb {};
    ASSERT_EQ(::lstat(Dir.file("link.mkv").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    EXPECT_FALSE(ReadTextFile(Dir.file("target.mkv")) == kUsersFile) << "the link's file was not replaced";
    // No file of the conversions' own is left beside them.
    EXPECT_EQ(FolderNames(Dir.path()), before);
}

// Both passes of a two-pass conversion named an existing file find their
// statistics under the output's name, and the second replaces the file.
TEST_F(ExistingOutputTest, TwoPassesIntoAnExistingFileFindTheirStatistics)
{
    const std::string clip = Clip();
    const std::string out = Dir.file("two-pass.mkv");
    WriteTextFile(out, kUsersFile);
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, out, "-c:v mpeg4 -b:v 200k -an -pass " + std::to_string(pass)), 0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
    }
    EXPECT_TRUE(FileExists(Dir.file("two-pass-vavorarez2pass-0.log")));
    EXPECT_NEAR(ProbeNumber(out, "-show_entries format=duration"), 2.0, 0.1);
}

// A stop before the first picture was written: the file is not kept, and
// the user's file of that name stays as it was. The pictures of the source
// start after 3 s of sound, read at its own pace; the stop comes after 1 s.
TEST_F(ExistingOutputTest, AStopBeforeTheFirstPictureLeavesTheFileAsItWas)
{
    const std::string late =
        MakeClip(Dir.file("late-pictures.mkv"),
                 "-itsoffset 3 -f lavfi -i testsrc2=size=160x120:rate=25:duration=1 -f lavfi -i "
                 "sine=frequency=440:duration=5",
                 "-c:v mpeg4 -q:v 3 -c:a pcm_s16le");
    const std::string out = Dir.file("stopped.mp4");
    WriteTextFile(out, kUsersFile);
    const std::set<std::string> before = FolderNames(Dir.path());
    struct TSoundRead {
        std::atomic<int64_t> Duration{0};
        void OnProgress(TObject*, PProgressInfo AInfo)
        {
            if (AInfo->FileIndex >= 0)
                Duration = std::max(Duration.load(), AInfo->CurrentDuration);
        }
    } sound;
    TEncoderRun run;
    run.Encoder->OnProgress = TProgressEvent::Bind(&sound, &TSoundRead::OnProgress);
    ASSERT_EQ(run.Encoder->AddTask(late, "-re -analyzeduration 10000000"), 0) << run.Encoder->LastErrMsg();
    ASSERT_GE(run.Encoder->SetOutput(0, out, "-c:v libx264 -c:a aac"), 0) << run.Encoder->LastErrMsg();
    run.Encoder->Start(1);
    for (int i = 0; i < 6000 && !run.Final() && sound.Duration.load() < 1000000; ++i)
        CheckSynchronize(10);
    ASSERT_FALSE(run.Final()) << "the run ended before the stop: " << run.End(0).ExceptionMsg;
    run.Encoder->Stop(true);
    for (int i = 0; i < 6000 && !run.Final(); ++i)
        CheckSynchronize(10);
    ASSERT_TRUE(run.Final());
    const TTerminateInfo end = run.End(0);
    EXPECT_FALSE(end.Finished);
    EXPECT_FALSE(end.Exception) << end.ExceptionMsg;
    EXPECT_LT(end.WrittenDuration, 0) << "a task that kept no file wrote nothing";
    EXPECT_TRUE(ReadTextFile(out) == kUsersFile) << "the user's file was changed";
    EXPECT_EQ(FolderNames(Dir.path()), before);
}

// Two outputs of one run named one file, however the names spell it
// (relative or absolute, "." and "..", a link, also one that leads to no
// file yet), a file that exists or one the first set-up makes: the second
// set-up is refused naming the file, whichever task is set up first, and
// the first output is kept whole. A join's output and a task's second
// output count alike.
TEST_F(ExistingOutputTest, TheSecondOutputOfTheRunNamedOneFileIsRefusedAtItsSetUp)
{
    const std::string clip = Clip();
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
    enum TKind { Tasks, JoinFirst, JoinSecond, OwnOutputs };
    const struct {
        const char* First;  // in folder "@"
        const char* Second;
        bool Existing;
        bool SecondTaskFirst;  // task 1 is set up before task 0
        TKind Kind;
    } cases[] = {
        {"/@/out.mkv", "/@/out.mkv", true, false, Tasks},
        {"/@/out.mkv", "/@/out.mkv", false, true, Tasks},
        {"@/out.mkv", "/@/out.mkv", true, true, Tasks},
        {"@/./out.mkv", "@/sub/../out.mkv", false, false, Tasks},
        {"@/link.mkv", "@/out.mkv", true, false, Tasks},
        {"@/out.mkv", "@/link.mkv", false, true, Tasks},
        {"@/link.mkv", "/@/out.mkv", false, false, Tasks},
        {"@/out.mkv", "@/./out.mkv", false, false, JoinFirst},
        {"/@/out.mkv", "@/link.mkv", true, false, JoinSecond},
        {"@/out.mkv", "/@/sub/../out.mkv", false, false, OwnOutputs},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "case" + std::to_string(n++);
        auto spell = [&](std::string AName) {
            AName.replace(AName.find('@'), 1, folder);
            return AName[0] == '/' ? Dir.path() + AName : AName;
        };
        const std::string first = spell(c.First), second = spell(c.Second);
        SCOPED_TRACE(first + " then " + second);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("out.mkv", (folder + "/link.mkv").c_str()), 0);
        if (c.Existing)
            WriteTextFile(folder + "/out.mkv", kUsersFile);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        if (c.Kind != OwnOutputs)
            ASSERT_EQ(run.Encoder->AddTask(clip, ""), 1) << run.Encoder->LastErrMsg();
        // The joining task takes the clip twice.
        const int joining = c.Kind == JoinFirst ? 0 : c.Kind == JoinSecond ? 1 : -1;
        if (joining >= 0) {
            ASSERT_GE(run.Encoder->AddInput(joining, clip, ""), 0) << run.Encoder->LastErrMsg();
        }
        const int firstTask = c.SecondTaskFirst ? 1 : 0;
        const int secondTask = c.Kind == OwnOutputs ? 0 : 1 - firstTask;
        auto options = [&](int ATask) { return std::string("-c:v mpeg4 -c:a mp2") + (ATask == joining ? " -Join" : ""); };
        ASSERT_GE(run.Encoder->SetOutput(firstTask, first, options(firstTask)), 0) << run.Encoder->LastErrMsg();
        EXPECT_LT(run.Encoder->SetOutput(secondTask, second, options(secondTask)), 0) << "both set up";
        EXPECT_EQ(run.Encoder->LastErrMsg(),
                  "Output file \"" + second + "\" is already the output of task #" + std::to_string(firstTask) + ".");
        ASSERT_TRUE(run.Run(2));
        EXPECT_TRUE(run.End(firstTask).Finished) << run.End(firstTask).ExceptionMsg;
        if (secondTask != firstTask) {
            EXPECT_FALSE(run.End(secondTask).Finished) << "a task without an output finished";
            EXPECT_TRUE(run.End(secondTask).Exception);
        }
        const double joined = c.Kind == JoinFirst ? 4.0 : 2.0;
        EXPECT_NEAR(ProbeNumber(Dir.file(folder + "/out.mkv"), "-show_entries format=duration"), joined, 0.1);
        EXPECT_EQ(FolderNames(Dir.file(folder)), (std::set<std::string>{"link.mkv", "out.mkv", "sub"}));
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

// An output of the run named a file a task of the run reads (its source,
// however the names spell it), whichever is set up first: the set-up that
// makes the clash is refused naming the file, the other task converts, and
// a source no output took stays byte for byte as it was. An input added to
// the task whose own output it is counts alike.
TEST_F(ExistingOutputTest, AnOutputThatATaskOfTheRunReadsIsRefusedAtTheSetUpThatMakesTheClash)
{
    const std::string clip = Clip();
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
    enum TReader { NewTask, AddedInput, OwnInput };
    const struct {
        const char* Output;  // of task 0, in folder "@"
        const char* Input;   // the source, read by the reader
        bool OutputFirst;    // the output is set up before the reader takes the source
        TReader Reader;      // task 1 (new or given a second input), or task 0 itself
    } cases[] = {
        {"/@/src.nut", "@/src.nut", false, NewTask},
        {"@/link.nut", "/@/src.nut", false, AddedInput},
        {"@/./src.nut", "@/sub/../src.nut", true, NewTask},
        {"/@/src.nut", "@/link.nut", true, AddedInput},
        {"@/src.nut", "/@/src.nut", true, OwnInput},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "reads" + std::to_string(n++);
        auto spell = [&](std::string AName) {
            AName.replace(AName.find('@'), 1, folder);
            return AName[0] == '/' ? Dir.path() + AName : AName;
        };
        const std::string output = spell(c.Output), input = spell(c.Input);
        SCOPED_TRACE(output + (c.OutputFirst ? " written, then read as " : " read as ") + input);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0755), 0);
        ASSERT_EQ(RunCommand("cp '" + clip + "' '" + folder + "/src.nut'"), 0);
        ASSERT_EQ(::symlink("src.nut", (folder + "/link.nut").c_str()), 0);
        const std::string source = ReadTextFile(folder + "/src.nut");
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        // The reader; it converts into a file of its own, joining its two inputs.
        auto read = [&]() {
            switch (c.Reader) {
            case NewTask: return run.Encoder->AddTask(input, "");
            case AddedInput: return run.Encoder->AddInput(1, input, "");
            case OwnInput: return run.Encoder->AddInput(0, input, "");
            }
            return -1;
        };
        if (c.Reader == AddedInput)
            ASSERT_EQ(run.Encoder->AddTask(clip, ""), 1) << run.Encoder->LastErrMsg();
        std::string told;
        if (c.OutputFirst) {
            ASSERT_GE(run.Encoder->SetOutput(0, output, "-c:v mpeg4 -c:a mp2"), 0) << run.Encoder->LastErrMsg();
            EXPECT_LT(read(), 0) << "the output's file taken as an input";
            told = "Input file \"" + input + "\" is already the output of task #0.";
        } else {
            ASSERT_GE(read(), 0) << run.Encoder->LastErrMsg();
            EXPECT_LT(run.Encoder->SetOutput(0, output, "-c:v mpeg4 -c:a mp2"), 0) << "an input's file taken as an output";
            told = "Output file \"" + output + "\" is an input file of task #1.";
        }
        EXPECT_EQ(run.Encoder->LastErrMsg(), told);
        if (run.Encoder->TasksCount() > 1)
            ASSERT_GE(run.Encoder->SetOutput(1, folder + "/other.mkv", "-c:v mpeg4 -c:a mp2 -Join"), 0)
                << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(2));
        // The task that kept its output converted.
        EXPECT_TRUE(run.End(c.OutputFirst ? 0 : 1).Finished) << run.End(c.OutputFirst ? 0 : 1).ExceptionMsg;
        if (c.OutputFirst)  // no task reads it: the output the user named takes it
            EXPECT_NEAR(ProbeNumber(folder + "/src.nut", "-show_entries format=duration"), 2.0, 0.1);
        else
            EXPECT_TRUE(ReadTextFile(folder + "/src.nut") == source) << "the source was changed";
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

// Two first passes of one run whose statistics go to one file (outputs that
// differ only by their extension, one -passlogfile, one -vstats_file): the
// second set-up is refused naming the file, and the first task converts and
// leaves its log. Second passes only read their log and may share it.
TEST_F(ExistingOutputTest, TwoOutputsOfTheRunThatWriteOneStatisticsFileAreRefusedAtTheSecondSetUp)
{
    const std::string clip = Clip();
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(::chdir(Dir.path().c_str()), 0);
    const struct {
        const char* First;  // in folder "@"
        const char* Second;
        const char* Options;   // both outputs', "@" the folder
        bool OneTask;          // two outputs of task 0
        const char* Told;      // the refusal's text, "@" the folder; "" when both are set up
        const char* Log;       // the first task's statistics file
    } cases[] = {
        {"@/a.mkv", "@/a.mp4", "-pass 1", false,
         "Two-pass log file \"@/a-vavorarez2pass-0.log\" is already written by task #0.", "@/a-vavorarez2pass-0.log"},
        {"/@/a.mkv", "@/sub/../a.mp4", "-pass 1", false,
         "Two-pass log file \"@/sub/../a-vavorarez2pass-0.log\" is already written by task #0.",
         "@/a-vavorarez2pass-0.log"},
        {"@/x.mkv", "@/y.mkv", "-pass 1 -passlogfile @/stats", false,
         "Two-pass log file \"@/stats-0.log\" is already written by task #0.", "@/stats-0.log"},
        {"@/a.mkv", "@/a.avi", "-pass 1", true,
         "Two-pass log file \"@/a-vavorarez2pass-0.log\" is already written by task #0.", "@/a-vavorarez2pass-0.log"},
        {"@/x.mkv", "@/y.mkv", "-vstats_file @/v.log", false,
         "Video statistics file \"@/v.log\" is already written by task #0.", "@/v.log"},
        {"@/x.mkv", "@/y.mkv", "-pass 2 -passlogfile @/stats", false, "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = "stats" + std::to_string(n++);
        auto spell = [&](std::string AText) {
            for (size_t at; (at = AText.find('@')) != std::string::npos;)
                AText.replace(at, 1, folder);
            return AText[0] == '/' ? Dir.path() + AText : AText;
        };
        const std::string first = spell(c.First), second = spell(c.Second);
        const std::string options = "-c:v mpeg4 -b:v 200k -an " + spell(c.Options);
        SCOPED_TRACE(first + " then " + second + " with " + options);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0755), 0);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        if (!c.OneTask)
            ASSERT_EQ(run.Encoder->AddTask(clip, ""), 1) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(0, first, options), 0) << run.Encoder->LastErrMsg();
        const int r = run.Encoder->SetOutput(c.OneTask ? 0 : 1, second, options);
        if (!*c.Told) {
            EXPECT_GE(r, 0) << run.Encoder->LastErrMsg();
            continue;  // no first pass left the log to read
        }
        EXPECT_LT(r, 0) << "both set up";
        EXPECT_EQ(run.Encoder->LastErrMsg(), spell(c.Told));
        // The clash, for the caller to tell in its own words.
        const TFileClash clash = run.Encoder->LastFileClash();
        EXPECT_EQ(clash.Kind, std::string(c.Told).find("Two-pass") == 0 ? TFileClashKind::PassLog
                                                                         : TFileClashKind::VideoStats);
        EXPECT_EQ(clash.TaskIndex, 0);
        const std::string told = spell(c.Told);
        const size_t open = told.find('"'), close = told.find('"', open + 1);
        EXPECT_EQ(clash.FileName, told.substr(open + 1, close - open - 1));
        EXPECT_FALSE(FileExists(second)) << "the refused output's file was made";
        ASSERT_TRUE(run.Run(2));
        EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
        EXPECT_NEAR(ProbeNumber(first, "-show_entries format=duration"), 2.0, 0.1);
        EXPECT_TRUE(FileExists(spell(c.Log)));
    }
    ASSERT_EQ(::chdir(cwd), 0);
}

// Which names are files: only a name whose part before the first ':' names
// a protocol of the library (md5:, pipe:) is opened through it; any other
// name is a file with every protection a file has, whatever ':' it holds
// (in its folder, in its own name, after "file:"). An existing file of such
// a name is untouched by a set-up cleared without running, a second output
// of the run to it is refused, and the conversion replaces it whole; a
// named pipe of such a name is refused, not opened. A protocol's output and
// a device write no file of their own and may be shared.
TEST_F(ExistingOutputTest, ANameIsAFileUnlessItsPrefixNamesALibraryProtocol)
{
    const std::string clip = Clip();
    const int piped = ::open(Dir.file("piped.nut").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(piped, 0);
    enum TKind { File, Shared, NamedPipe };
    const struct {
        std::string First;  // "@" the case's folder
        std::string Second;
        TKind Kind;
    } cases[] = {
        {"/@/Meeting 10:30.mkv", "/@/Meeting 10:30.mkv", File},
        {"/@/10:30/out.mkv", "file:/@/10:30/out.mkv", File},
        {"file:/@/Notes 10:30.mkv", "/@/./Notes 10:30.mkv", File},
        {"/@/Pipe 10:30.nut", "", NamedPipe},
        {"md5:/@/hash.txt", "md5:/@/hash.txt", Shared},
        {"pipe:" + std::to_string(piped), "pipe:" + std::to_string(piped), Shared},
        {"/dev/null", "/dev/null", Shared},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string folder = Dir.file("names" + std::to_string(n++));
        auto spell = [&](std::string AName) {
            if (const size_t at = AName.find('@'); at != std::string::npos)
                AName.replace(at - 1, 2, folder);
            return AName;
        };
        const std::string first = spell(c.First), second = spell(c.Second);
        // The file a file's name leads to.
        const std::string file = first.compare(0, 5, "file:") == 0 ? first.substr(5) : first;
        const std::string place = file.substr(0, file.rfind('/'));
        SCOPED_TRACE(first + " then " + second);
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((folder + "/10:30").c_str(), 0755), 0);
        const std::string options = std::string("-c:v mpeg4 -c:a mp2") + (c.Kind == Shared ? " -f nut" : "");
        if (c.Kind == NamedPipe) {
            ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
            // A reader, so that an open for writing would not wait.
            const int reader = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
            TEncoderRun run;
            ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
            EXPECT_LT(run.Encoder->SetOutput(0, first, options), 0) << "a named pipe taken as an output";
            EXPECT_EQ(run.Encoder->LastErrMsg(), first + ": " + tarnello::classes::WriteTargetRefusal(file));
            ::close(reader);
            continue;
        }
        if (c.Kind == File)
            WriteTextFile(file, kUsersFile);
        const std::set<std::string> before = FolderNames(place);
        // Set up, a second output refused or shared, then cleared without a run.
        for (const bool convert : {false, true}) {
            SCOPED_TRACE(convert ? "converted" : "cleared");
            TEncoderRun run;
            for (int t = 0; t < 2; ++t)
                ASSERT_EQ(run.Encoder->AddTask(clip, ""), t) << run.Encoder->LastErrMsg();
            ASSERT_GE(run.Encoder->SetOutput(0, first, options), 0) << run.Encoder->LastErrMsg();
            const int r = run.Encoder->SetOutput(1, second, options);
            if (c.Kind == File) {
                EXPECT_TRUE(ReadTextFile(file) == kUsersFile) << "the file was changed at its set-up";
                EXPECT_LT(r, 0) << "two outputs of one file";
                EXPECT_EQ(run.Encoder->LastErrMsg(), "Output file \"" + second + "\" is already the output of task #0.");
            } else {
                EXPECT_GE(r, 0) << run.Encoder->LastErrMsg();
            }
            if (!convert) {
                run.Encoder->ClearTasks();
                run.Encoder.reset();
                if (c.Kind == File) {
                    EXPECT_TRUE(ReadTextFile(file) == kUsersFile) << "the file was changed by a set-up never run";
                    EXPECT_EQ(FolderNames(place), before);
                }
                continue;
            }
            ASSERT_TRUE(run.Run(2));
            EXPECT_TRUE(run.End(0).Finished) << run.End(0).ExceptionMsg;
            if (c.Kind == File) {
                EXPECT_FALSE(run.End(1).Finished) << "a task without an output finished";
                EXPECT_NEAR(ProbeNumber(file, "-show_entries format=duration"), 2.0, 0.1) << "not replaced whole";
                EXPECT_EQ(FolderNames(place), before);
            } else {
                EXPECT_TRUE(run.End(1).Finished) << run.End(1).ExceptionMsg;
            }
        }
    }
    ::close(piped);
    // The protocols wrote where they write.
    EXPECT_EQ(ReadTextFile(Dir.file("names4/hash.txt")).size(), 33u);
    EXPECT_GT(ReadTextFile(Dir.file("piped.nut")).size(), 0u);
    struct stat sb {};
    ASSERT_EQ(::stat("/dev/null", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
}

// libx264's first pass writes its statistics under temporary names beside
// its log: a pass that fails before the encoder opens removes only those of
// its files it made; one that stood before the run (another first pass's
// at work, the user's) stays as it was.
TEST_F(ExistingOutputTest, AFailedFirstPassRemovesOnlyTheStatisticsFilesItMade)
{
    const std::string clip = Clip();
    const std::vector<std::string> tails = {"-0.log", "-0.log.mbtree", "-0.log.temp", "-0.log.mbtree.temp"};
    const std::vector<std::vector<std::string>> stood = {
        {},
        {"-0.log.temp"},
        {"-0.log.mbtree.temp"},
        {"-0.log", "-0.log.mbtree", "-0.log.temp", "-0.log.mbtree.temp"},
    };
    int n = 0;
    for (const auto& before : stood) {
        const std::string log = Dir.file("stats" + std::to_string(n++));
        SCOPED_TRACE(std::to_string(before.size()) + " stood before, " + log);
        for (const std::string& tail : before)
            WriteTextFile(log + tail, kUsersFile);
        TEncoderRun run;
        ASSERT_EQ(run.Encoder->AddTask(clip, ""), 0) << run.Encoder->LastErrMsg();
        // The sound's set-up, after the picture's, refuses the run.
        ASSERT_GE(run.Encoder->SetOutput(0, Dir.file("pass1-" + std::to_string(n) + ".mkv"),
                                         "-c:v libx264 -b:v 100k -pass 1 -passlogfile " + log + " -c:a copy -vol 300"),
                  0)
            << run.Encoder->LastErrMsg();
        ASSERT_TRUE(run.Run(1));
        EXPECT_TRUE(run.End(0).Exception);
        EXPECT_EQ(run.End(0).ExceptionMsg, "-acodec copy and -vol are incompatible (frames are not decoded)");
        for (const std::string& tail : tails) {
            const bool wasThere = std::find(before.begin(), before.end(), tail) != before.end();
            if (wasThere) {
                EXPECT_TRUE(ReadTextFile(log + tail) == kUsersFile) << tail << " that stood before was changed";
            } else {
                EXPECT_FALSE(FileExists(log + tail)) << tail << " made by the run was left";
            }
        }
    }
}

// -vstats names its statistics file by the time of day, which the tasks of
// one run share: each task still writes a file of its own, and every task
// converts. The names do not clash with a file a task of the run names
// itself either, nor with one that stands in the folder (an earlier run's,
// or an earlier pass's of a join in the same second): that one is kept
// as it was.
TEST_F(ExistingOutputTest, EachTaskOfARunWritesItsOwnVideoStatistics)
{
    const std::string clip = Clip();
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    const int tasks = 3;
    for (const bool stood : {false, true}) {
        SCOPED_TRACE(stood ? "the names stand in the folder" : "an empty folder");
        const std::string folder = Dir.file(stood ? "vstats-stood" : "vstats");
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        // The names the run can make (every second of the next five minutes,
        // with the numbers its tasks take), each an earlier run's file.
        std::set<std::string> before;
        if (stood) {
            const time_t now = std::time(nullptr);
            for (time_t s = 0; s < 300; ++s) {
                struct tm tm {};
                const time_t at = now + s;
                localtime_r(&at, &tm);
                char name[64];
                std::snprintf(name, sizeof name, "vstats_%02d%02d%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
                for (const std::string& tail : {std::string(".log"), std::string("_2.log"), std::string("_3.log")}) {
                    WriteTextFile(folder + "/" + name + tail, kUsersFile);
                    before.insert(name + tail);
                }
            }
        }
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        TEncoderRun run;
        for (int t = 0; t < tasks; ++t) {
            ASSERT_EQ(run.Encoder->AddTask(clip, ""), t) << run.Encoder->LastErrMsg();
            ASSERT_GE(run.Encoder->SetOutput(t, "out" + std::to_string(t) + ".mkv", "-c:v mpeg4 -an -vstats"), 0)
                << run.Encoder->LastErrMsg();
            EXPECT_EQ(run.Encoder->LastFileClash().Kind, TFileClashKind::None);
        }
        const bool ended = run.Run(2);
        ASSERT_EQ(::chdir(cwd), 0);
        ASSERT_TRUE(ended);
        std::vector<std::string> logs;
        for (const std::string& name : FolderNames(folder))
            if (name.rfind("vstats_", 0) == 0) {
                if (before.count(name)) {
                    EXPECT_TRUE(ReadTextFile(folder + "/" + name) == kUsersFile) << name << " that stood was changed";
                    continue;
                }
                logs.push_back(name);
                EXPECT_NE(ReadTextFile(folder + "/" + name).find("frame="), std::string::npos) << name;
            }
        EXPECT_EQ(int(logs.size()), tasks);
        for (int t = 0; t < tasks; ++t)
            EXPECT_TRUE(run.End(t).Finished) << run.End(t).ExceptionMsg;
    }
}

// A task named an existing file makes nothing beside it while it is set up
// or waits in the queue: the hidden file it writes comes when it begins to
// write. Seen from the first task's progress, while the second waits.
TEST_F(ExistingOutputTest, NothingIsMadeBesideAnExistingOutputUntilItsTaskWrites)
{
    const std::string clip = Clip();
    WriteTextFile(Dir.file("first.mkv"), kUsersFile);
    WriteTextFile(Dir.file("queued.mkv"), kUsersFile);
    const std::set<std::string> before = FolderNames(Dir.path());
    struct TWhileWriting {
        std::string Folder;
        std::set<std::string> Names;
        void OnProgress(TObject*, PProgressInfo AInfo)
        {
            if (AInfo->TaskIndex == 0 && AInfo->FileIndex >= 0 && Names.empty())
                Names = FolderNames(Folder);
        }
    } writing{Dir.path(), {}};
    TEncoderRun run;
    run.Encoder->OnProgress = TProgressEvent::Bind(&writing, &TWhileWriting::OnProgress);
    for (int t = 0; t < 2; ++t) {
        ASSERT_EQ(run.Encoder->AddTask(clip, "-re"), t) << run.Encoder->LastErrMsg();
        ASSERT_GE(run.Encoder->SetOutput(t, Dir.file(t == 0 ? "first.mkv" : "queued.mkv"), "-c:v mpeg4 -c:a mp2"), 0)
            << run.Encoder->LastErrMsg();
    }
    EXPECT_EQ(FolderNames(Dir.path()), before) << "a file was made beside an output at its set-up";
    ASSERT_TRUE(run.Run(1));
    // While the first task wrote, its hidden file stood beside it, and none
    // beside the output of the task still waiting.
    std::vector<std::string> added;
    for (const std::string& name : writing.Names)
        if (!before.count(name))
            added.push_back(name);
    ASSERT_EQ(added.size(), 1u) << "names while writing: " << writing.Names.size();
    EXPECT_EQ(added[0].rfind(".first.mkv.tmp-", 0), 0u) << added[0];
    for (int t = 0; t < 2; ++t) {
        EXPECT_TRUE(run.End(t).Finished) << run.End(t).ExceptionMsg;
        EXPECT_NEAR(ProbeNumber(Dir.file(t == 0 ? "first.mkv" : "queued.mkv"), "-show_entries format=duration"), 2.0,
                    0.1);
    }
    EXPECT_EQ(FolderNames(Dir.path()), before);
}

// An existing file that its folder will not let be replaced by a new one
// (a folder the user cannot write into, a sticky folder whose file and
// folder are another user's) is converted in place, as is a file whose name
// leaves no room for a longer hidden one. Where the file itself refuses,
// the refusal names it. The conversions run bound by file permissions, as a
// user's do, also under root.
TEST_F(ExistingOutputTest, AFileItsFolderWillNotLetBeReplacedIsConvertedInPlace)
{
    const std::string clip = Clip();
    const std::string locked = Dir.file("locked"), shared = Dir.file("shared");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
    WriteTextFile(locked + "/in-place.mkv", kUsersFile);
    WriteTextFile(locked + "/read-only.mkv", kUsersFile);
    ASSERT_EQ(::chmod((locked + "/read-only.mkv").c_str(), 0444), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    // Another user's file in another user's folder that all may write into.
    WriteTextFile(shared + "/theirs.mkv", kUsersFile);
    ASSERT_EQ(::chmod((shared + "/theirs.mkv").c_str(), 0666), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((shared + "/theirs.mkv").c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    }
    // The longest name a folder takes.
    const std::string longName = Dir.file(std::string(255 - 4, 'n') + ".mkv");
    WriteTextFile(longName, kUsersFile);
    const struct {
        std::string Output;
        std::string Told;  // a refusal's text; "" for a conversion
    } cases[] = {
        {locked + "/in-place.mkv", ""},
        {locked + "/read-only.mkv", locked + "/read-only.mkv: Permission denied"},
        {shared + "/theirs.mkv", ""},
        {longName, ""},
    };
    for (const auto& c : cases) {
        if (!root && c.Output == shared + "/theirs.mkv")
            continue;  // only root can give a file to another user
        SCOPED_TRACE(c.Output);
        const std::set<std::string> lockedBefore = FolderNames(locked), sharedBefore = FolderNames(shared),
                                    before = FolderNames(Dir.path());
        const TChildReport r = RunBoundByPermissions(
            [&]() -> std::string {
                // The folder must refuse a new file here, or the case shows nothing.
                const int probe = ::open((locked + "/probe").c_str(), O_CREAT | O_WRONLY, 0644);
                if (probe >= 0 || errno != EACCES)
                    return "the locked folder took a file";
                TEncoderRun run;
                if (run.Encoder->AddTask(clip, "") != 0)
                    return run.Encoder->LastErrMsg();
                if (run.Encoder->SetOutput(0, c.Output, "-c:v mpeg4 -c:a mp2") < 0)
                    return run.Encoder->LastErrMsg();
                if (!run.Run(1))
                    return "no end";
                const TTerminateInfo end = run.End(0);
                return end.Finished && !end.Exception ? "finished" : "ended: " + end.ExceptionMsg;
            },
            120);
        EXPECT_TRUE(r.Exited) << "ended by signal " << r.Signal;
        if (c.Told.empty()) {
            EXPECT_EQ(r.Text, "finished");
            EXPECT_NEAR(ProbeNumber(c.Output, "-show_entries format=duration"), 2.0, 0.1);
        } else {
            EXPECT_EQ(r.Text, c.Told);
            EXPECT_TRUE(ReadTextFile(c.Output) == kUsersFile) << "a refused output changed the file";
        }
        EXPECT_EQ(FolderNames(locked), lockedBefore);
        EXPECT_EQ(FolderNames(shared), sharedBefore);
        EXPECT_EQ(FolderNames(Dir.path()), before);
    }
    ::chmod(locked.c_str(), 0755);
}

}  // namespace
}  // namespace tarnello::test
