/*
 * Makes the engine tests' media on demand and runs commands or test bodies in other processes. A
 * request for a fixture returns at once when the finished file stands in the shared folder.
 * Otherwise one process at a time, under a file lock, looks up the recipe, has ffmpeg write to a
 * temporary name and renames the result, so other processes never see a half-written fixture. Test
 * bodies that may hang or die run in a forked child, which sends its text back through a pipe.
 */
#include "EngineTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>

#include <gtest/gtest.h>

namespace tarnello::test {

namespace {

// Ends in a space because the recipe's arguments are appended directly. -nostdin keeps the tool
// from reading the test's input, and -y from asking about an existing file.
const char* kFfmpeg = "ffmpeg -hide_banner -loglevel error -nostdin -y ";

// name -> ffmpeg arguments after the tool's name (the output is appended).
const std::map<std::string, std::string>& Recipes() {
    // Built on the first call and kept for the whole process, so references and iterators into it
    // stay valid. @SRT@ in a recipe stands for the subtitle file's path, which is known only at
    // run time.
    static const std::map<std::string, std::string> recipes = {
        {"h264_aac.mp4",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=3 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
         "-c:v libx264 -preset ultrafast -bf 2 -g 25 -pix_fmt yuv420p -c:a aac -ac 2 -shortest"},
        {"mpeg4_pcm.avi",
         "-f lavfi -i testsrc=size=176x144:rate=25:duration=2 -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
         "-c:v mpeg4 -g 10 -c:a pcm_s16le -ac 2 -shortest"},
        {"ac3_51.ac3",
         "-f lavfi -i sine=frequency=300:sample_rate=48000:duration=1 -ac 6 -c:a ac3"},
        {"still.png", "-f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1"},
        {"still.jpg", "-f lavfi -i testsrc=size=64x48:rate=1 -frames:v 1"},
        {"tone.wav", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 -c:a pcm_s16le"},
        {"video_only.mp4",
         "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast -bf 2 -g 10 -pix_fmt yuv420p"},
        {"two_audio.mkv",
         "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 "
         "-f lavfi -i sine=frequency=660:duration=2 -f srt -i @SRT@ "
         "-map 0:v -map 1:a -map 2:a -map 3:s -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -c:s srt "
         "-metadata:s:a:0 language=eng -metadata:s:a:1 language=ger -metadata:s:s:0 language=fre "
         "-metadata title=Fixture -map_chapters -1"},
        {"pal_4x3.mpg",
         "-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v mpeg2video -aspect 4:3 -b:v 2M"},
        {"interlaced.mkv",
         "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -vf tinterlace=interleave_top,fieldorder=tff "
         "-c:v mpeg2video -flags +ilme+ildct -top 1"},
        {"odd_rate.mkv",
         "-f lavfi -i testsrc=size=200x150:rate=30000/1001:duration=2 -f lavfi -i sine=frequency=500:sample_rate=22050:duration=2 "
         "-c:v mpeg4 -q:v 5 -c:a pcm_s16le -ac 1 -shortest"},
        // Songs with their cover (a 64x64 picture stored as the attached
        // picture), the picture as JPEG and as PNG.
        {"cover_mjpeg.mp3",
         "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -f lavfi -i testsrc=size=64x64:rate=1:duration=1 "
         "-map 0 -map 1 -frames:v 1 -c:a libmp3lame -c:v mjpeg -disposition:v attached_pic"},
        {"cover_png.m4a",
         "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -f lavfi -i testsrc=size=64x64:rate=1:duration=1 "
         "-map 0 -map 1 -frames:v 1 -c:a aac -c:v png -disposition:v attached_pic"},
        // A bare H.264 stream: its pictures carry no time stamps.
        {"no_stamps.h264", "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v libx264 -preset ultrafast -bf 0 -g 10"},
        // Recordings as camcorders make them: the pictures start at 1.47 s
        // (the first key frame decoded before it), with a key frame every
        // second, or only the first one.
        {"keys_every_second.ts",
         "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 -f lavfi -i sine=sample_rate=48000:duration=6 "
         "-c:v libx264 -preset faster -bf 2 -g 25 -sc_threshold 0 -pix_fmt yuv420p -c:a mp2 -output_ts_offset 1.47"},
        {"one_key_60s.ts",
         "-f lavfi -i testsrc=size=160x120:rate=25:duration=60 -f lavfi -i sine=sample_rate=48000:duration=60 "
         "-c:v libx264 -preset faster -bf 2 -g 100000 -sc_threshold 0 -pix_fmt yuv420p -c:a mp2 "
         "-output_ts_offset 1.47"},
        {"program.ts",
         "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=duration=1 "
         "-c:v mpeg2video -c:a mp2 -metadata service_name=Fixture"},
    };
    return recipes;
}

// An empty file counts as missing, so it is made again instead of being used as a fixture.
bool Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

std::string MakeSrt(const std::string& folder) {
    std::string path = folder + "/subs.srt";
    if (!Exists(path)) {
        // This temporary name is the same in every process, so it relies on the lock MediaFixture
        // holds around the call.
        std::string tmp = path + ".tmp";
        if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
            std::fputs("1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,000 --> 00:00:02,000\nWorld\n", f);
            std::fclose(f);
            std::rename(tmp.c_str(), path.c_str());
        }
    }
    return path;
}

// Chapters are added from an ffmetadata file after the first encode.
std::string MakeChapters(const std::string& folder) {
    // Two chapters in 1/1000 s units, 0 to 1000 and 1000 to 2000, cover the two seconds of the
    // clip they are added to.
    std::string path = folder + "/chapters.txt";
    if (!Exists(path)) {
        std::string tmp = path + ".tmp";
        if (std::FILE* f = std::fopen(tmp.c_str(), "w")) {
            std::fputs(";FFMETADATA1\ntitle=Fixture\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1000\ntitle=One\n"
                       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1000\nEND=2000\ntitle=Two\n", f);
            std::fclose(f);
            std::rename(tmp.c_str(), path.c_str());
        }
    }
    return path;
}

}  // namespace

int RunCommand(const std::string& ACommand) {
    int rc = std::system(ACommand.c_str());
    // system() answers a wait status, not the exit code: a command that exits with 3 gives 3 here,
    // and one that did not exit normally gives -1.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Collects standard output only. The exit status is dropped, and a pipe that cannot be opened
// gives an empty string.
std::string CommandOutput(const std::string& ACommand) {
    std::string out;
    if (std::FILE* p = ::popen(ACommand.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

TChildReport RunInChild(const std::function<std::string()>& ABody, unsigned ATimeLimit, rlim_t AFileLimit) {
    TChildReport r;
    int pipeFd[2];
    // A failed pipe or fork returns the default report: not exited, signal 0, no text.
    if (::pipe(pipeFd) != 0) return r;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFd[0]);
        ::close(pipeFd[1]);
        return r;
    }
    if (pid == 0) {
        ::close(pipeFd[0]);
        // A forked child inherits ignored signals and, with them, the parent's handlers. The
        // default actions make sure that passing the size or time limit ends the child.
        std::signal(SIGXFSZ, SIG_DFL);
        std::signal(SIGALRM, SIG_DFL);
        rlimit limit{AFileLimit, AFileLimit};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::alarm(ATimeLimit);
        // The report is sent only once the body has returned, so a child ended by a signal inside
        // the body leaves the text empty. The child then leaves through _exit, which runs none of
        // the exit handlers and flushes none of the stdio buffers copied from the parent.
        const std::string report = ABody();
        (void)!::write(pipeFd[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    // The parent has closed its own write end by now; otherwise the read loop would never see the
    // end of the pipe. It reads before it waits, because a child with a report larger than the
    // pipe's buffer would block in write and never end.
    char buf[512];
    ssize_t got;
    while ((got = ::read(pipeFd[0], buf, sizeof buf)) > 0) r.Text.append(buf, size_t(got));
    ::close(pipeFd[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return r;
    r.Exited = WIFEXITED(status);
    // Signal stays 0 for a normal exit, so Exited and a nonzero Signal exclude each other.
    r.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}

std::string FixtureFolder() {
    // An empty variable counts as unset and falls back to /tmp. Only the last folder level is made
    // here, and mkdir's error for a folder that already exists is ignored.
    const char* base = std::getenv("TARNELLO_TEST_TMP");
    std::string folder = std::string(base && *base ? base : "/tmp") + "/engine-fixtures";
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

std::string MediaFixture(const std::string& AName) {
    std::string folder = FixtureFolder();
    std::string path = folder + "/" + AName;
    // This check needs no lock, since a fixture gets its final name only by a rename after its
    // command succeeded.
    if (Exists(path)) return path;
    // Derived fixtures need their source first (the lock below is not re-entrant).
    std::string truncatedSource = AName == "truncated.mp4" ? MediaFixture("h264_aac.mp4") : "";
    // One maker at a time across the test processes of a run.
    int lockFd = ::open((folder + "/.lock").c_str(), O_CREAT | O_RDWR, 0644);
    // Waits until any other maker is done. If the lock file could not be opened, the work goes on
    // without a lock.
    if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
    // Checked again under the lock: another process may have made the fixture while this one
    // waited.
    if (!Exists(path)) {
        // The fixture's name comes last so that its extension still tells ffmpeg the format, as in
        // tmp-123-tone.wav. The same folder keeps the later rename within one file system.
        std::string tmp = folder + "/tmp-" + std::to_string(::getpid()) + "-" + AName;
        std::string cmd;
        if (AName == "truncated.mp4") {
            cmd = "head -c 20000 '" + truncatedSource + "' > '" + tmp + "'";
        } else {
            auto it = Recipes().find(AName);
            if (it == Recipes().end()) {
                // Marks the test as failed but does not stop it. The command stays empty, so
                // nothing runs, and the path returned leads to no file.
                ADD_FAILURE() << "no recipe for fixture " << AName;
            } else {
                std::string args = it->second;
                auto at = args.find("@SRT@");
                // 5 is the length of "@SRT@".
                if (at != std::string::npos) args.replace(at, 5, MakeSrt(folder));
                cmd = std::string(kFfmpeg) + args + " '" + tmp + "'";
                // This one takes two runs: the first encodes to a second temporary file, the next
                // copies its streams unchanged while taking metadata and chapters from the text
                // file, input 1. The && chain stops at the first failure.
                if (AName == "two_audio.mkv") {
                    std::string tmp2 = tmp + ".mkv";
                    cmd = std::string(kFfmpeg) + args + " '" + tmp2 + "' && " + kFfmpeg + "-i '" + tmp2 +
                          "' -i '" + MakeChapters(folder) + "' -map 0 -map_metadata 1 -map_chapters 1 -c copy '" +
                          tmp + "' && rm -f '" + tmp2 + "'";
                }
            }
        }
        if (!cmd.empty()) {
            int rc = RunCommand(cmd);
            // An exit status of 0 is not enough; the output must also exist and hold data before
            // it gets the fixture's name.
            if (rc == 0 && Exists(tmp))
                std::rename(tmp.c_str(), path.c_str());
            else
                ADD_FAILURE() << "fixture command failed (" << rc << "): " << cmd;
            // Clears what a failed command left; after a successful rename there is nothing under
            // this name.
            std::remove(tmp.c_str());
        }
    }
    if (lockFd >= 0) {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
    }
    return path;
}

}  // namespace tarnello::test
