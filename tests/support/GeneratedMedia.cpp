#include "support/GeneratedMedia.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarnello::test {

namespace {

// Containers whose bytes depend only on the command, as measured with the
// tool of this system: Matroska/WebM and Ogg are left out, their muxers
// draw random identifiers (segment and track UIDs, stream serials) each run.
constexpr std::string_view kSteadyExtensions[] = {".mp4", ".m4a", ".mov", ".avi", ".ts", ".mpg", ".mp3", ".wav",
                                                  ".png", ".jpg", ".nut", ".flac", ".ac3", ".h264", ".yuv"};
constexpr std::string_view kSteadyFormats[] = {"mp4", "mov", "avi", "mpegts", "mpeg", "mp3", "wav", "image2",
                                               "nut", "flac", "ac3", "h264", "rawvideo"};
// Options naming files the tool would read or write besides its output.
constexpr std::string_view kFileOptions[] = {"-passlogfile", "-pass", "-vstats", "-vstats_file", "-report",
                                             "-attach", "-dump_attachment", "-filter_script", "-filter_complex_script",
                                             "-sdp_file", "-progress", "-fpre", "-vpre", "-apre", "-spre"};
// Pieces of filter graphs that read files, or whose pictures or sound
// change from run to run (sources seeded at random, the time of day).
constexpr std::string_view kUnsteadyPieces[] = {"movie",  "subtitles", "ass=",     "sendcmd", "file=",   "filename",
                                                "lut3d",  "haldclut",  "frei0r",   "ladspa",  "lv2",     "noise",
                                                "random", "cellauto",  "life",     "=now",    "zmq"};

template <std::size_t N>
bool OneOf(std::string_view AValue, const std::string_view (&AList)[N])
{
    return std::find(std::begin(AList), std::end(AList), AValue) != std::end(AList);
}

// Splits a command line into its words as the shell would, when quoting is
// all the shell syntax it uses; false when it holds anything else the shell
// interprets (pipes, redirections, lists, expansions, globs, escapes).
bool SplitWords(const std::string& ALine, std::vector<std::string>& AWords)
{
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < ALine.size(); ++i) {
        const char c = ALine[i];
        if (c == ' ' || c == '\t') {
            if (inWord)
                AWords.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'' || c == '"') {
            const std::size_t end = ALine.find(c, i + 1);
            if (end == std::string::npos)
                return false;
            const std::string inner = ALine.substr(i + 1, end - i - 1);
            if (c == '"' && inner.find_first_of("$`\\!") != std::string::npos)
                return false;
            word += inner;
            i = end;
            continue;
        }
        if (std::strchr("|&;<>()$`\\*?[]{}~#!\n\r", c))
            return false;
        word += c;
    }
    if (inWord)
        AWords.push_back(word);
    return true;
}

std::string Extension(const std::string& AFile)
{
    const std::size_t slash = AFile.rfind('/');
    const std::size_t dot = AFile.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = AFile.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

int ExitStatus(int ASystemResult)
{
    return ASystemResult != -1 && WIFEXITED(ASystemResult) ? WEXITSTATUS(ASystemResult) : -1;
}

int RunWithOutput(const std::string& ACommand, const std::string& AFile)
{
    return ExitStatus(std::system((ACommand + " '" + AFile + "'").c_str()));
}

// The ffmpeg the shell would start (found along $PATH) as size and change
// time, so that files kept from a run with another build of it are not reused.
std::string ToolIdentity()
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    std::size_t from = 0;
    while (from <= dirs.size()) {
        std::size_t to = dirs.find(':', from);
        if (to == std::string::npos)
            to = dirs.size();
        const std::string tool = (to > from ? dirs.substr(from, to - from) : ".") + "/ffmpeg";
        struct stat st{};
        if (::stat(tool.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(tool.c_str(), X_OK) == 0)
            return tool + " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                   std::to_string(st.st_mtim.tv_nsec);
        from = to + 1;
    }
    return "ffmpeg";
}

// FNV-1a, 64 bits: a name for the entry; the command itself is stored beside it.
std::string HashName(const std::string& AText)
{
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : AText) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
    return name;
}

bool IsFile(const std::string& APath)
{
    struct stat st{};
    return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteAll(int AFd, const char* AData, std::size_t ASize)
{
    while (ASize > 0) {
        const ssize_t n = ::write(AFd, AData, ASize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        AData += n;
        ASize -= std::size_t(n);
    }
    return true;
}

// Writes text to a file through a temporary name, so that it appears whole.
bool PublishText(const std::string& APath, const std::string& AText)
{
    const std::string tmp = APath + ".tmp-" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = WriteAll(fd, AText.data(), AText.size());
    ::close(fd);
    if (ok && std::rename(tmp.c_str(), APath.c_str()) == 0)
        return true;
    std::remove(tmp.c_str());
    return false;
}

// Copies AFrom's bytes into ATo, created or truncated as the tool opens its
// output; false when either cannot be opened or the copy fails.
bool CopyFile(const std::string& AFrom, const std::string& ATo)
{
    const int in = ::open(AFrom.c_str(), O_RDONLY);
    if (in < 0)
        return false;
    const int out = ::open(ATo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    bool ok = out >= 0;
    std::vector<char> buf(1 << 20);
    while (ok) {
        const ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, buf.data(), std::size_t(n));
    }
    if (out >= 0 && ::close(out) != 0)
        ok = false;
    ::close(in);
    return ok;
}

// An exclusive lock on a file for as long as the object lives.
class TFileLock {
public:
    explicit TFileLock(const std::string& APath) : FFd(::open(APath.c_str(), O_CREAT | O_RDWR, 0644))
    {
        if (FFd >= 0)
            while (::flock(FFd, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~TFileLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FFd;
};

}  // namespace

std::string GeneratedMediaFolder()
{
    const char* base = std::getenv("TARNELLO_TEST_TMP");
    const std::string root = base && *base ? base : "/tmp";
    ::mkdir(root.c_str(), 0755);
    const std::string folder = root + "/generated-media";
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

bool GeneratedMediaIsShared(const std::string& ACommand, const std::string& AFile)
{
    if (AFile.empty() || AFile.find_first_of("'%\n\r") != std::string::npos ||
        !OneOf(Extension(AFile), kSteadyExtensions))
        return false;
    std::vector<std::string> words;
    if (!SplitWords(ACommand, words) || words.empty() || words[0] != "ffmpeg")
        return false;
    bool overwrites = false, inputs = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "-y")
            overwrites = true;
        if (OneOf(w, kFileOptions))
            return false;
        for (std::string_view piece : kUnsteadyPieces)
            if (w.find(piece) != std::string::npos)
                return false;
        if (w == "-f") {
            if (i + 1 >= words.size())
                return false;
            const std::string& format = words[i + 1];
            if (format == "lavfi") {
                if (i + 3 >= words.size() || words[i + 2] != "-i")
                    return false;
                inputs = true;
                i += 2;  // on to the source's graph
            } else if (!OneOf(format, kSteadyFormats)) {
                return false;
            }
        } else if (w == "-i") {
            return false;  // an input that is not a lavfi source
        }
    }
    // Without -y the tool refuses an output that exists: only the caller's
    // own file can say whether it would.
    return overwrites && inputs;
}

int MakeGeneratedMedia(const std::string& ACommand, const std::string& AFile)
{
    if (!GeneratedMediaIsShared(ACommand, AFile))
        return RunWithOutput(ACommand, AFile);
    const std::string ext = Extension(AFile);
    // The words the tool is given, so that spacing alone makes no new entry.
    std::vector<std::string> words;
    SplitWords(ACommand, words);
    std::string key = ToolIdentity() + "\n";
    for (const std::string& w : words)
        key += w + "\n";
    key += ext + "\n";
    const std::string folder = GeneratedMediaFolder();
    const std::string name = HashName(key);
    const std::string entry = folder + "/" + name + ext;
    const std::string recorded = folder + "/" + name + ".cmd";
    if (!IsFile(entry)) {
        // One maker per entry across the test processes of the run; the
        // entry appears under its name only once it is whole.
        TFileLock lock(folder + "/" + name + ".lock");
        if (!IsFile(entry)) {
            const std::string tmp = folder + "/tmp-" + std::to_string(::getpid()) + "-" + name + ext;
            const int rc = RunWithOutput(ACommand, tmp);
            if (rc != 0 || !IsFile(tmp) || !PublishText(recorded, key) ||
                std::rename(tmp.c_str(), entry.c_str()) != 0) {
                std::remove(tmp.c_str());
                return rc != 0 ? rc : RunWithOutput(ACommand, AFile);
            }
        }
    }
    // A different command whose name came out the same runs on its own.
    if (ReadTextFile(recorded) != key)
        return RunWithOutput(ACommand, AFile);
    if (!CopyFile(entry, AFile)) {
        std::fprintf(stderr, "%s: cannot write the copy of %s: %s\n", AFile.c_str(), entry.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

}  // namespace tarnello::test
