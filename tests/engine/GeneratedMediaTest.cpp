// The tests' shared generated media: an identical generating command starts
// the ffmpeg tool once and later callers get a copy of its file, byte for
// byte what the tool makes; a failing command leaves nothing behind; what
// cannot be shared runs as it is.
#include "EngineTestSupport.h"
#include "support/GeneratedMedia.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace tarnello::test {
namespace {

// For the test's life: a shared folder of its own, and an ffmpeg first on
// the search path that counts its starts before it runs the real one.
class GeneratedMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both variables are saved before anything can fail, since gtest runs TearDown even when
        // an assertion ends SetUp early.
        Saved("PATH", FOldPath);
        Saved("TARNELLO_TEST_TMP", FOldTmp);
        // The real tool is looked up while PATH is still unchanged; afterwards the lookup would
        // find the counting script, which would then start itself without end.
        std::string real = CommandOutput("command -v ffmpeg");
        // Cuts the trailing newline, which would otherwise end up inside the quoted path in the
        // script. If nothing was printed, npos + 1 wraps to 0 and the string stays empty for the
        // check below.
        real.erase(real.find_last_not_of('\n') + 1);
        ASSERT_FALSE(real.empty()) << "no ffmpeg on the search path";
        std::filesystem::create_directories(FDir.file("bin"));
        // Each start appends one line. The exec then replaces the shell, so the caller sees the
        // real tool's exit status, and the quoted argument list keeps words with spaces whole.
        WriteTextFile(FDir.file("bin/ffmpeg"), "#!/bin/sh\necho started >>'" + FDir.file("starts") + "'\nexec '" +
                                                   real + "' \"$@\"\n");
        ::chmod(FDir.file("bin/ffmpeg").c_str(), 0755);
        ::setenv("PATH", (FDir.file("bin") + ":" + FOldPath.value_or("")).c_str(), 1);
        ::setenv("TARNELLO_TEST_TMP", FDir.file("run").c_str(), 1);
    }
    void TearDown() override
    {
        Restore("PATH", FOldPath);
        Restore("TARNELLO_TEST_TMP", FOldTmp);
    }

    // Counts lines, one per start, including runs a test makes directly through the shell, because
    // those find the script on PATH too.
    int Starts() const
    {
        const std::string log = ReadTextFile(FDir.file("starts"));
        return int(std::count(log.begin(), log.end(), '\n'));
    }
    // The files the shared folder holds (not its locks and records).
    int SharedFiles() const
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(GeneratedMediaFolder())) {
            const std::string ext = e.path().extension().string();
            // Adds 1 when the extension is neither of the two bookkeeping ones.
            n += ext != ".lock" && ext != ".cmd";
        }
        return n;
    }
    std::string File(const std::string& AName) const { return FDir.file(AName); }

private:
    // Keeps an unset variable apart from an empty one, so that Restore removes the first and sets
    // the second back to empty. The value is copied because a later setenv may invalidate what
    // getenv returned.
    static void Saved(const char* AName, std::optional<std::string>& AValue)
    {
        const char* v = std::getenv(AName);
        AValue = v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void Restore(const char* AName, const std::optional<std::string>& AValue)
    {
        if (AValue)
            ::setenv(AName, AValue->c_str(), 1);
        else
            ::unsetenv(AName);
    }
    TempDir FDir;
    std::optional<std::string> FOldPath, FOldTmp;
};

// Holds no output path: MakeGeneratedMedia takes that separately, and a direct run appends it in
// quotes.
const std::string kClip = "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                          "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:v libx264 -preset ultrafast "
                          "-pix_fmt yuv420p -c:a aac -shortest";

TEST_F(GeneratedMediaTest, AnIdenticalCommandStartsTheToolOnceAndEachCallerGetsItsOwnCopy)
{
    ASSERT_EQ(MakeGeneratedMedia(kClip, File("first.mp4")), 0);
    ASSERT_EQ(MakeGeneratedMedia(kClip, File("second.mp4")), 0);
    // Trailing spaces do not make a different command, so this call still starts nothing.
    ASSERT_EQ(MakeGeneratedMedia(kClip + "  ", File("spaced.mp4")), 0);
    EXPECT_EQ(Starts(), 1);
    const std::string made = ReadTextFile(File("first.mp4"));
    // Guards the comparisons that follow, which two empty files would also pass. They use
    // EXPECT_TRUE so that a mismatch does not print whole media files.
    ASSERT_GT(made.size(), 1000u);
    EXPECT_TRUE(ReadTextFile(File("second.mp4")) == made);
    EXPECT_TRUE(ReadTextFile(File("spaced.mp4")) == made);
    // The tool itself, writing there directly, makes the same bytes.
    ASSERT_EQ(std::system((kClip + " '" + File("direct.mp4") + "'").c_str()), 0);
    EXPECT_TRUE(ReadTextFile(File("direct.mp4")) == made);
    // A caller's copy is its own: cut short, it leaves the next copy whole,
    // and a file in the caller's place is replaced.
    std::filesystem::resize_file(File("first.mp4"), 10);
    // The file in the way is three times as long as the clip, so overwriting it without truncating
    // would leave a tail and fail the comparison.
    WriteTextFile(File("third.mp4"), std::string(3 * made.size(), 'x'));
    ASSERT_EQ(MakeGeneratedMedia(kClip, File("third.mp4")), 0);
    EXPECT_TRUE(ReadTextFile(File("third.mp4")) == made);
    EXPECT_FALSE(std::filesystem::is_symlink(File("third.mp4")));
    // Neither a symbolic nor a hard link: the caller's file shares no storage with another name,
    // so changing it cannot reach the shared one.
    EXPECT_EQ(std::filesystem::hard_link_count(File("third.mp4")), 1u);
    EXPECT_EQ(Starts(), 2);  // the direct run
}

TEST_F(GeneratedMediaTest, AFailingCommandKeepsNothingAndFailsAsTheToolDoes)
{
    const std::string bad = "ffmpeg -v quiet -nostdin -y -f lavfi -i nosuchsource=size=160x120 -c:v mpeg4";
    // The direct run sets the expected status. What std::system returns is a wait status, from
    // which WEXITSTATUS takes the exit code; MakeGeneratedMedia is expected to return that code
    // itself.
    const int direct = std::system((bad + " '" + File("direct.avi") + "'").c_str());
    ASSERT_TRUE(WIFEXITED(direct));
    ASSERT_NE(WEXITSTATUS(direct), 0);
    EXPECT_EQ(MakeGeneratedMedia(bad, File("bad.avi")), WEXITSTATUS(direct));
    EXPECT_EQ(MakeGeneratedMedia(bad, File("again.avi")), WEXITSTATUS(direct));
    // One direct run and two through MakeGeneratedMedia: a failure is not remembered, so the same
    // bad command starts the tool again.
    EXPECT_EQ(Starts(), 3);
    EXPECT_EQ(SharedFiles(), 0);
    EXPECT_FALSE(std::filesystem::exists(File("bad.avi")));
    EXPECT_FALSE(std::filesystem::exists(File("again.avi")));
    // A copy that cannot be written is a failure too.
    const std::string tone = "ffmpeg -v error -nostdin -y -f lavfi -i sine=duration=0.2";
    // The command itself is good here; only the missing destination folder makes the call fail.
    EXPECT_NE(MakeGeneratedMedia(tone, File("no such folder/tone.wav")), 0);
}

TEST_F(GeneratedMediaTest, EachOutputExtensionIsAnEntryOfItsOwn)
{
    const std::string tone = "ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.5";
    ASSERT_EQ(MakeGeneratedMedia(tone, File("tone.wav")), 0);
    ASSERT_EQ(MakeGeneratedMedia(tone, File("tone.mp3")), 0);
    // The extension is matched without regard to case, so this takes the copy stored for .wav and
    // the count stays at 2.
    ASSERT_EQ(MakeGeneratedMedia(tone, File("again.WAV")), 0);
    EXPECT_EQ(Starts(), 2);
    EXPECT_EQ(SharedFiles(), 2);
    // The first bytes show that each extension really got its own container, although the command
    // text was the same for both.
    EXPECT_EQ(ReadTextFile(File("tone.wav")).substr(0, 4), "RIFF");
    EXPECT_EQ(ReadTextFile(File("tone.mp3")).substr(0, 3), "ID3");
    EXPECT_TRUE(ReadTextFile(File("again.WAV")) == ReadTextFile(File("tone.wav")));
}

// What the tool reads or writes besides lavfi sources and its one output,
// or what comes out different each run, is made by the tool every time.
TEST_F(GeneratedMediaTest, WhatCannotBeSharedIsMadeByTheToolEachTime)
{
    const std::string tone = "ffmpeg -v error -nostdin -y -f lavfi -i sine=duration=0.2";
    ASSERT_EQ(MakeGeneratedMedia(tone, File("a.mkv")), 0);
    ASSERT_EQ(MakeGeneratedMedia(tone, File("b.mkv")), 0);
    // Both calls succeed, yet each one started the tool and nothing was stored, because a Matroska
    // file differs from run to run.
    EXPECT_EQ(Starts(), 2);
    EXPECT_EQ(SharedFiles(), 0);
}

struct TSharing {
    const char* Why;
    std::string Command;
    const char* Output;
    bool Shared;
    // Lets gtest name a failing case by its reason instead of dumping the struct's bytes.
    friend void PrintTo(const TSharing& ACase, std::ostream* AOut) { *AOut << ACase.Why; }
};

// Needs neither the counting script nor a private folder, as only the yes or no answer for a
// command and an output path is checked.
class GeneratedMediaSharing : public ::testing::TestWithParam<TSharing> {};

TEST_P(GeneratedMediaSharing, OnlyPureLavfiCommandsWithASteadyContainerAreShared)
{
    const TSharing& c = GetParam();
    EXPECT_EQ(GeneratedMediaIsShared(c.Command, c.Output), c.Shared) << c.Why;
}

const std::string kTone = "ffmpeg -v error -nostdin -y -f lavfi -i sine=duration=0.2";

// The answer depends on command and output together. The plain tone command is shared when it
// writes .wav, as the extension test shows, but not .mkv or .ogg, and a container named with -f
// outranks the extension: -f matroska is refused even for tone.mp4. Quoting matters too, since a
// quoted graph is accepted while a bare asterisk is not. The %02d.png pattern can yield several
// files, which one stored file could not stand for. A new rule for sharing needs a row here for
// each side of its boundary.
INSTANTIATE_TEST_SUITE_P(
    Commands, GeneratedMediaSharing,
    ::testing::Values(
        TSharing{"a clip of two lavfi sources",
                 "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i "
                 "sine=duration=1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest",
                 "/tmp/x/clip.mp4", true},
        TSharing{"an input offset, a quoted graph and a container named",
                 "ffmpeg -v error -nostdin -y -itsoffset 3 -f lavfi -i \"testsrc2=s=64x48:d=1,format=yuv420p\" "
                 "-c:v mpeg4 -f nut",
                 "/tmp/x/late.nut", true},
        TSharing{"Matroska draws random identifiers", kTone, "/tmp/x/tone.mkv", false},
        TSharing{"Ogg draws random serials", kTone, "/tmp/x/tone.ogg", false},
        TSharing{"a container named that draws random identifiers", kTone + " -f matroska", "/tmp/x/tone.mp4",
                 false},
        TSharing{"an input read from a file", kTone + " -i '/tmp/x/subs.srt' -map 0 -map 1", "/tmp/x/a.mp4", false},
        TSharing{"a second command after the tool's", kTone + " -f wav /dev/null && true", "/tmp/x/a.wav", false},
        TSharing{"a pipe", kTone + " -f wav - | cat >/dev/null; true", "/tmp/x/a.wav", false},
        TSharing{"without -y the tool refuses an output that exists",
                 "ffmpeg -v error -nostdin -f lavfi -i sine=duration=0.2", "/tmp/x/a.wav", false},
        TSharing{"a source seeded at random", "ffmpeg -v error -nostdin -y -f lavfi -i anoisesrc=d=0.2",
                 "/tmp/x/a.wav", false},
        TSharing{"a graph reading a file", "ffmpeg -v error -nostdin -y -f lavfi -i movie=/tmp/x/a.mp4",
                 "/tmp/x/b.mp4", false},
        TSharing{"a glob the shell may expand", "ffmpeg -v error -nostdin -y -f lavfi -i nullsrc=d=1,geq=lum=X*2",
                 "/tmp/x/a.mp4", false},
        TSharing{"a pattern of file names", "ffmpeg -v error -nostdin -y -f lavfi -i testsrc=d=0.2:r=5",
                 "/tmp/x/%02d.png", false},
        TSharing{"another tool", "ffprobe -v error -f lavfi -i sine=duration=0.2", "/tmp/x/a.wav", false}));

}  // namespace
}  // namespace tarnello::test
