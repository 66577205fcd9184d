#pragma once
// Shared helpers of the test suites.
#include <atomic>
#include <string>
#include <thread>

namespace tarnello::test {

// A fresh, empty folder for one test, removed again when the object dies.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Path of a file inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A named pipe that tells whether anything opened it for reading, and that
// never lets such a reader hang: a watcher thread opens it for writing
// whenever a reader is there (a blocked open, or a read) and closes it at
// once, so the reader sees an empty file within a few milliseconds and the
// test goes on to fail instead of waiting forever for a writer.
class FifoWatch {
public:
    explicit FifoWatch(std::string path);  // makes the pipe; fails the test when it cannot
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    const std::string& path() const { return path_; }
    // Whether a reader opened the pipe since it was made.
    bool opened() const { return opened_; }

private:
    std::string path_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> opened_{false};
    std::thread watcher_;
};

// Writes text to a file, replacing it; fails the test when it cannot.
void WriteTextFile(const std::string& path, const std::string& text);
// Reads a whole file; empty when it does not exist.
std::string ReadTextFile(const std::string& path);

// Saves what the screen shows of a window (GetDC(0)) as a PNG, to be looked at.
void SaveWindowShot(void* window, const std::string& path);

// Where a picture for looking at goes: the test folder ($TARNELLO_TEST_TMP),
// or empty when the run keeps none.
std::string ShotPath(const std::string& name);
// Saves a rectangle of the screen (GetDC(0)) as a PNG named name in the test
// folder; does nothing when the run keeps no pictures. False when writing failed.
bool SaveScreenArea(int left, int top, int width, int height, const std::string& name);

}  // namespace tarnello::test
