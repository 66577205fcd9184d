// A file that already holds the output's name, through the encoder
// component: a task whose output is kept replaces it (its permissions and a
// link to it stay), a task that fails or is stopped before its output is
// kept leaves it byte for byte as it was, and nothing else is left in the
// folder either way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "EncoderRunSupport.h"
#include "TranscodeTestSupport.h"
#include "engine/common/FFLog.h"
#include "engine/encoder/FFEncode.h"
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

}  // namespace
}  // namespace tarnello::test
