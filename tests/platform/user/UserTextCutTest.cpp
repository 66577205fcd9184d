// A text copied into a buffer too short for it, or cut to fit a name, ends
// where a character ends as the drawing sees characters: a byte that starts
// no UTF-8 character (a name in another encoding) is one of its own, so a
// cut goes back over one such byte, never over a whole run of them, and
// never through a valid sequence.
#include "platform/classes/FileIO.h"
#include "platform/user/controls/CommCtrl.h"
#include "tests/support/WindowTestSupport.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace wintest;

namespace {

class UserTextCutTest : public TWindowTest {};

// "a", three stray continuation bytes, "b", then "é" (two bytes) and "c".
const std::string kText = "a\x8f\xa0\xaf" "b\xc3\xa9" "c";

// What a cut to Room bytes keeps: every byte up to Room, but not the first
// byte of "é" alone.
std::string Expected(std::size_t Room)
{
    const std::size_t n = std::min(Room, kText.size());
    return kText.substr(0, n == 6 ? 5 : n);
}

TEST_F(UserTextCutTest, ATextCopiedIntoAShortBufferEndsWhereACharacterEnds)
{
    HWND top = Top("Form", 10, 10, 400, 300, WS_POPUP | WS_VISIBLE);
    HWND plain = Child(top, "", 0, 0, 50, 20);
    SetWindowText(plain, kText.c_str());
    HWND edit = CreateWindowEx(0, "EDIT", kText.c_str(), WS_CHILD | WS_VISIBLE, 0, 30, 200, 24, top, nullptr, nullptr,
                               nullptr);
    HWND memo = CreateWindowEx(0, "EDIT", kText.c_str(), WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 60, 200, 60, top,
                               nullptr, nullptr, nullptr);
    HWND tabs = CreateWindowEx(0, "SysTabControl32", "", WS_CHILD | WS_VISIBLE, 0, 130, 200, 60, top, nullptr, nullptr,
                               nullptr);
    std::string tabText = kText;
    TCITEM tab;
    tab.mask = TCIF_TEXT;
    tab.pszText = tabText.data();
    SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tab));
    HWND list = CreateWindowEx(0, WC_LISTVIEW, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 200, 200, 80, top, nullptr,
                               nullptr, nullptr);
    std::string listText = kText;
    LVITEM row{};
    row.mask = LVIF_TEXT;
    row.pszText = listText.data();
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
    HeadlessProcessMessages();

    using TCopy = std::function<std::string(char* Buffer, int Size)>;
    struct TCase {
        const char* Name;
        TCopy Copy;
    };
    const std::vector<TCase> cases = {
        {"a window's text", [&](char* b, int n) { GetWindowText(plain, b, n); return std::string(b); }},
        {"a window's text asked from another thread",
         [&](char* b, int n) {
             std::thread([&] { GetWindowText(plain, b, n); }).join();
             return std::string(b);
         }},
        {"an edit's text", [&](char* b, int n) { GetWindowText(edit, b, n); return std::string(b); }},
        {"an edit's line",
         [&](char* b, int n) {
             const WORD room = static_cast<WORD>(n - 1);
             std::memcpy(b, &room, sizeof room);
             const auto got = SendMessage(memo, EM_GETLINE, 0, reinterpret_cast<LPARAM>(b));
             return std::string(b, static_cast<std::size_t>(got));
         }},
        {"a tab's text",
         [&](char* b, int n) {
             TCITEM item;
             item.mask = TCIF_TEXT;
             item.pszText = b;
             item.cchTextMax = n;
             SendMessage(tabs, TCM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
             return std::string(b);
         }},
        {"a list view item's text",
         [&](char* b, int n) {
             LVITEM item{};
             item.pszText = b;
             item.cchTextMax = n;
             SendMessage(list, LVM_GETITEMTEXT, 0, reinterpret_cast<LPARAM>(&item));
             return std::string(b);
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (int size = 1; size <= static_cast<int>(kText.size()) + 2; ++size) {
            std::vector<char> buffer(static_cast<std::size_t>(size) + 8, 'x');
            EXPECT_EQ(c.Copy(buffer.data(), size), Expected(static_cast<std::size_t>(size - 1))) << "room " << size - 1;
        }
    }
}

// Names cut to fit: a font's face name in its field, and a temporary file's
// name beside a file whose name is as long as names can be.
TEST_F(UserTextCutTest, ANameCutToFitEndsWhereACharacterEnds)
{
    const std::string face = "a" + std::string(40, '\x8f');
    HFONT font = CreateFontHandle(face, 12, {}, DEFAULT_CHARSET, 0);
    LOGFONT lf;
    ASSERT_TRUE(GetFontLogFont(font, lf));
    EXPECT_EQ(std::string(lf.lfFaceName), face.substr(0, LF_FACESIZE - 1));
    DeleteObject(font);

    const char* tmp = std::getenv("TARNELLO_TEST_TMP");
    const std::string folder = std::string(tmp ? tmp : "/tmp");
    const std::string name = "a" + std::string(254, '\x8f');
    std::string temp;
    const int fd = tarnello::classes::CreateTempBeside(folder + "/" + name, temp, ".part");
    ASSERT_GE(fd, 0) << std::strerror(errno);
    close(fd);
    unlink(temp.c_str());
    const std::string base = temp.substr(folder.size() + 1);
    // "." + the name's first bytes + ".tmp-XXXXXX.part", 255 bytes in all.
    EXPECT_EQ(base.size(), 255u);
    EXPECT_EQ(base.substr(0, 1 + 255 - 1 - 16), "." + name.substr(0, 255 - 1 - 16));
}

}  // namespace
