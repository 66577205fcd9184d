// Every road that reads (or writes) a named file refuses a named pipe or a
// device with a message that says what the name is, and never opens the
// pipe: a blocking open would wait for a writer that never comes. The pipe
// is watched (FifoWatch), so a road that still opens it fails quickly
// instead of hanging the suite.
#include "platform/classes/FileIO.h"
#include "platform/classes/IniFiles.h"
#include "platform/classes/Streams.h"
#include "platform/classes/StringList.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/JpegImage.h"
#include "platform/gui/Pictures.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/shell/ShellIcons.h"
#include "platform/user/Cursors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

using tarnello::test::FifoWatch;
using tarnello::test::TempDir;

namespace {

struct TRoad {
    const char* Name;
    // Reads or writes Path; returns the error it met ("" when none).
    std::function<std::string(const std::string& Path)> Use;
};

template <class F>
std::string ErrorOf(F&& Work)
{
    try {
        Work();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

const std::vector<TRoad>& Roads()
{
    static const std::vector<TRoad> roads = {
        {"TFileStream read", [](const std::string& P) { return ErrorOf([&] { TFileStream s(P, fmOpenRead); }); }},
        {"TFileStream read-write",
         [](const std::string& P) { return ErrorOf([&] { TFileStream s(P, fmOpenReadWrite); }); }},
        {"TFileStream write", [](const std::string& P) { return ErrorOf([&] { TFileStream s(P, fmOpenWrite); }); }},
        {"TFileStream create", [](const std::string& P) { return ErrorOf([&] { TFileStream s(P, fmCreate); }); }},
        {"ReadWholeFile", [](const std::string& P) { return ErrorOf([&] { tarnello::classes::ReadWholeFile(P); }); }},
        {"TStringList", [](const std::string& P) { return ErrorOf([&] { TStringList().LoadFromFile(P); }); }},
        {"TMemIniFile", [](const std::string& P) { return ErrorOf([&] { TMemIniFile ini(P); }); }},
        {"TMemoryStream", [](const std::string& P) { return ErrorOf([&] { TMemoryStream().LoadFromFile(P); }); }},
        {"TPicture", [](const std::string& P) { return ErrorOf([&] { TPicture().LoadFromFile(P); }); }},
        {"TBitmap", [](const std::string& P) { return ErrorOf([&] { TBitmap().LoadFromFile(P); }); }},
        {"TPngImage", [](const std::string& P) { return ErrorOf([&] { TPngImage().LoadFromFile(P); }); }},
        {"TJPEGImage", [](const std::string& P) { return ErrorOf([&] { TJPEGImage().LoadFromFile(P); }); }},
        {"LoadCursorFromFile",
         [](const std::string& P) {
             std::string error;
             EXPECT_EQ(LoadCursorFromFile(P.c_str(), &error), nullptr);
             return error;
         }},
    };
    return roads;
}

TEST(NonRegularFiles, ANamedPipeIsRefusedByEveryRoadWithoutBeingOpened)
{
    TempDir dir;
    for (const TRoad& road : Roads()) {
        SCOPED_TRACE(road.Name);
        FifoWatch pipe(dir.file("pipe.png"));
        const std::string error = road.Use(pipe.path());
        EXPECT_NE(error.find("\"" + pipe.path() + "\". It is a named pipe, not a file."), std::string::npos)
            << error;
        EXPECT_FALSE(pipe.opened());
    }
}

// A device (here through a link named as a picture, as a user might pick
// one) is refused the same way.
TEST(NonRegularFiles, ADeviceIsRefusedAndSaidToBeOne)
{
    TempDir dir;
    const std::string device = dir.file("device.png");
    ASSERT_EQ(::symlink("/dev/null", device.c_str()), 0);
    for (const TRoad& road : Roads()) {
        SCOPED_TRACE(road.Name);
        const std::string error = road.Use(device);
        EXPECT_NE(error.find("\"" + device + "\". It is a device, not a file."), std::string::npos) << error;
    }
}

// A regular file and a link to one still read and write as before.
TEST(NonRegularFiles, RegularFilesAndLinksToThemStillOpen)
{
    TempDir dir;
    tarnello::test::WriteTextFile(dir.file("a.txt"), "text");
    ASSERT_EQ(::symlink(dir.file("a.txt").c_str(), dir.file("link.txt").c_str()), 0);
    EXPECT_EQ(tarnello::classes::ReadWholeFile(dir.file("link.txt")), "text");
    {
        TFileStream s(dir.file("link.txt"), fmOpenReadWrite);
        s.Seek(0, soEnd);
        s.WriteBuffer("!", 1);
    }
    TFileStream again(dir.file("a.txt"), fmOpenRead);
    EXPECT_EQ(again.Size(), 5);
    // Reading waits as usual: the descriptor is no longer non-blocking.
    EXPECT_EQ(::fcntl(again.Handle(), F_GETFL) & O_NONBLOCK, 0);
}

// A name a library opens by itself (a filter's source or font) is refused
// only where the open would wait: a named pipe or a socket. Files, folders
// (a fonts folder), devices (/dev/null as a statistics file) and names not
// there yet are the library's to answer.
TEST(NonRegularFiles, WhatALibraryOpensIsRefusedOnlyWhereTheOpenWouldWait)
{
    TempDir dir;
    FifoWatch pipe(dir.file("movie.mp4"));
    const std::string socketPath = dir.file("sock");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof addr.sun_path);
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    tarnello::test::WriteTextFile(dir.file("subs.srt"), "1");
    const struct {
        std::string Path, Refusal;
    } cases[] = {
        {pipe.path(), "It is a named pipe, not a file."},
        {socketPath, "It is a socket, not a file."},
        {dir.file("subs.srt"), ""},
        {dir.path(), ""},
        {"/dev/null", ""},
        {dir.file("missing.ttf"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(tarnello::classes::OpenWaitRefusal(c.Path), c.Refusal);
    }
    EXPECT_FALSE(pipe.opened());
    ::close(sock);
}

// The shell's pictures come from a folder of the skin: a pipe named as one
// of its strips leaves blank pictures.
TEST(NonRegularFiles, AShellIconStripThatIsAPipeGivesBlankPictures)
{
    TempDir dir;
    FifoWatch pipe(dir.file("shellicons16.png"));
    SetShellIconFolder(dir.path());
    TCustomImageList* list = ShellImageList(false);
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->Count(), 0);
    EXPECT_FALSE(pipe.opened());
    SetShellIconFolder("");
}

}  // namespace
