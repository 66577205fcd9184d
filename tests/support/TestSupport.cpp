/*
 * Gives tests temporary folders, a watched named pipe, whole-file text access and PNG shots of the
 * screen. TempDir and ShotPath both read TARNELLO_TEST_TMP, but when it is unset or empty TempDir
 * falls back to the system's temporary folder while ShotPath gives an empty path. SaveWindowShot
 * and SaveScreenArea both end in WriteScreenArea, which copies screen pixels into a bitmap and
 * encodes that. FifoWatch runs a thread that shares two atomic flags with the test's own thread.
 */
#include "support/TestSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/PngImage.h"
#include "platform/user/User.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnello::test {

TempDir::TempDir()
{
    const char* base = std::getenv("TARNELLO_TEST_TMP");
    std::filesystem::path root = base && *base ? base : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(root);
    // mkdtemp overwrites the trailing X's in place, so the template must be a writable string;
    // afterwards it holds the real folder name.
    std::string pattern = (root / "tarnello-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot make a temporary folder under " << root;
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error_code a failed removal is not thrown; an exception leaving a destructor would
    // end the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

FifoWatch::FifoWatch(std::string path) : path_(std::move(path))
{
    // A writer let go after the watcher's reader closed gets EPIPE, not a
    // signal that ends the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // mkfifo fails when the path already exists. The early return leaves watcher_ without a
    // thread, which is why the destructor asks joinable() first.
    if (::mkfifo(path_.c_str(), 0600) != 0) {
        ADD_FAILURE() << "cannot make the named pipe " << path_;
        return;
    }
    watcher_ = std::thread([this] {
        while (!stop_) {
            // Opening for writing without waiting succeeds only while a
            // reader has the pipe open (or waits in its open).
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                opened_ = true;
                ::close(fd);
            }
            // A writer waiting in its open is let go by a reader; what it
            // then writes is drained, and tells that it opened the pipe.
            const int rd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            // Opening for reading without waiting succeeds even with no writer there. The short
            // pause gives a writer just let go time to write.
            if (rd >= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                char buf[4096];
                // read gives 0 when no writer has the pipe open and -1 when one has but sent
                // nothing yet; both end the loop.
                while (::read(rd, buf, sizeof buf) > 0)
                    opened_ = true;
                ::close(rd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

FifoWatch::~FifoWatch()
{
    // Must come before the join, or the loop would never end. The thread uses this object's
    // members, so it has to finish before they die.
    stop_ = true;
    if (watcher_.joinable())
        watcher_.join();
    ::unlink(path_.c_str());
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // A fatal assertion returns from this function only; the calling test runs on unless it checks
    // for the failure.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
    out << text;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    // For a missing file nothing is copied and the result is empty, the same as for an empty file.
    buffer << in.rdbuf();
    return buffer.str();
}

namespace {

bool WriteScreenArea(int left, int top, int width, int height, const std::string& path)
{
    if (width <= 0 || height <= 0)
        return false;
    TBitmap shot;
    shot.SetPixelFormat(pf24bit);
    shot.SetSize(width, height);
    HDC screen = GetDC(nullptr);
    BitBlt(shot.Canvas()->Handle(), 0, 0, width, height, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    TPngImage png;
    png.Assign(&shot);
    png.SaveToFile(path);
    return std::filesystem::exists(path);
}

}  // namespace

void SaveWindowShot(void* window, const std::string& path)
{
    // right and bottom lie just outside the window, so plain differences give the size: left 100
    // and right 420 make 320 pixels.
    RECT r{};
    GetWindowRect(static_cast<HWND>(window), &r);
    WriteScreenArea(r.left, r.top, r.right - r.left, r.bottom - r.top, path);
}

std::string ShotPath(const std::string& name)
{
    const char* dir = std::getenv("TARNELLO_TEST_TMP");
    return dir && *dir ? std::string(dir) + "/" + name : std::string();
}

bool SaveScreenArea(int left, int top, int width, int height, const std::string& name)
{
    const std::string path = ShotPath(name);
    // An empty path gives true without reading the screen, so a run that keeps no pictures does
    // not fail here.
    return path.empty() || WriteScreenArea(left, top, width, height, path);
}

}  // namespace tarnello::test
