// Which SDL library each window's player gets, with stand-in players: the
// main window's preview takes private copy 0, the edit window's players 1
// and 2, the trim window copy 3 only when the library its media libraries
// bring is not there or is refused; failures give the events log the
// player's message as a line of its own and an error report; a player that
// holds its libraries loads nothing again.
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreviewPanel.h"
#include "platform/classes/StringList.h"
#include "support/TestSupport.h"

#include "AppTestSupport.h"
#include "EditorTestSupport.h"
#include "EditorWindowTest.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

using namespace windowstest;
using editortest::TEditorWindowTest;
using editortest::TFakeWindowPlayer;
namespace fs = std::filesystem;

// The window player stand-in serving the preview's port.
struct TPreviewOfFake : IPreviewPlayer {
    explicit TPreviewOfFake(TFakeWindowPlayer& APlayer) : P(APlayer) {}
    TFakeWindowPlayer& P;
    bool AVLibLoaded() const override { return P.AVLibLoaded(); }
    bool LoadAVLib(const std::string& Path) override { return P.LoadAVLib(Path, false); }
    bool SDLLibLoaded() const override { return P.SDLLibLoaded(); }
    bool LoadSDLLib(const std::string& Path, const std::string& File) override { return P.LoadSDLLib(Path, File); }
    bool Open(const std::string& Source, HWND Screen) override { return P.Open(Source, Screen, false); }
    void Stop() override { P.Stop(true); }
    void Resume() override { P.Resume(); }
    void TogglePause() override { P.TogglePause(); }
    bool Paused() const override { return P.Paused(); }
    void Seek(std::int64_t Position) override { P.Seek(Position, false); }
    TBitmap* CurrentFrame() override { return P.CurrentFrame(); }
    void SetAudioVolume(int Volume) override { P.SetAudioVolume(Volume); }
    std::string LastErrMsg() const override { return P.LastErrMsg(); }
};

enum TWindowKind { wkPreview, wkTrim, wkEdit };

struct TCase {
    const char* Name;
    TWindowKind Window;
    bool AVLoaded, SDLLoaded;  // what the player(s) hold before
    bool AutoSDLRefused, SDLFails, AVFails;
    // The calls of the player (of each edit player, with n for its number)
    // up to its Open; the reports ("mark message", n as above).
    std::vector<std::string> Calls;
    std::vector<std::string> Reports;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

// (the item's file, "Clip.mp4" in a folder of the test's)
const std::string kOpen = "Open Clip.mp4";
const std::string kSDLError = "Load library SDL_n.so error: refused";

const TCase kCases[] = {
    {"PreviewTakesCopy0", wkPreview, false, false, false, false, false,
     {"LoadAVLib", "LoadSDLLib SDL_0.so", kOpen}, {}},
    {"PreviewCopyFails", wkPreview, false, false, false, true, false,
     {"LoadAVLib", "LoadSDLLib SDL_0.so"}, {"CLM_SDlLibLoad Error loading SDL library"}},
    {"PreviewWithItsLibrariesLoadsNothing", wkPreview, true, true, false, false, false, {kOpen}, {}},
    {"TrimKeepsTheLibraryItsMediaLibrariesBring", wkTrim, false, false, false, false, false,
     {"LoadAVLib+SDL", kOpen}, {}},
    {"TrimTakesCopy3WhenThatLibraryIsRefused", wkTrim, false, false, true, false, false,
     {"LoadAVLib+SDL", "LoadAVLib", "LoadSDLLib SDL_3.so", kOpen}, {}},
    {"TrimCopyFails", wkTrim, false, false, true, true, false,
     {"LoadAVLib+SDL", "LoadAVLib", "LoadSDLLib SDL_3.so"}, {"CLM_SDlLibLoad Error loading SDL library"}},
    {"TrimMediaLibrariesFail", wkTrim, false, false, false, false, true,
     {"LoadAVLib+SDL", "LoadAVLib"}, {"CLM_DIRudidi2LoadAVLib Error Loading AV Lib: " + kSDLError}},
    {"TrimWithItsCopyLoadsOnlyTheMediaLibraries", wkTrim, false, true, false, false, false, {"LoadAVLib", kOpen}, {}},
    {"TrimWithItsLibrariesLoadsNothing", wkTrim, true, true, false, false, false, {kOpen}, {}},
    {"EditPlayersTakeCopies1And2", wkEdit, false, false, false, false, false,
     {"LoadAVLib", "LoadSDLLib SDL_n.so", kOpen}, {}},
    {"EditCopiesFail", wkEdit, false, false, false, true, false,
     {"LoadAVLib", "LoadSDLLib SDL_n.so"},
     {"CLM_SDlLibLoad1 Error loading SDL library for player1", "CLM_SDlLibLoad2 Error loading SDL library for player2"}},
    {"EditWithTheirLibrariesLoadNothing", wkEdit, true, true, false, false, false, {kOpen}, {}},
};

std::string Numbered(std::string Text, int Number)
{
    for (std::size_t at = Text.find("SDL_n"); at != std::string::npos; at = Text.find("SDL_n"))
        Text.replace(at, 5, "SDL_" + std::to_string(Number));
    return Text;
}

class PlayerSDLCopy : public TEditorWindowTest, public ::testing::WithParamInterface<TCase> {
protected:
    void SetUp() override
    {
        TEditorWindowTest::SetUp();
        // The program's own library, copied into a private folder of the
        // test's runtime folder.
        App().ProgramFolder = dir.path() + "/program/";
        fs::create_directories(App().ProgramFolder + "LibAV");
        std::ofstream(App().ProgramFolder + "LibAV/libSDL-1.2.so.0") << "sdl bytes";
        const char* r = std::getenv("XDG_RUNTIME_DIR");
        savedRuntime = r ? std::optional<std::string>(r) : std::nullopt;
        fs::create_directories(dir.file("run"));
        setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
    }
    void TearDown() override
    {
        if (savedRuntime)
            setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        TEditorWindowTest::TearDown();
    }
    void Prepare(TFakeWindowPlayer& P, int Number)
    {
        const TCase& c = GetParam();
        P.Loaded = c.AVLoaded;
        P.SDLLoaded = c.SDLLoaded;
        P.AutoSDLRefused = c.AutoSDLRefused;
        P.SDLFails = c.SDLFails;
        P.LoadFails = c.AVFails;
        P.Error = Numbered(kSDLError, Number);
    }
    // The calls of P up to and with its first Open, checked against the
    // case for player Number; a loaded copy holds the program's library.
    void Check(const TFakeWindowPlayer& P, int Number)
    {
        std::vector<std::string> calls;
        for (const std::string& call : P.Calls) {
            if (call.rfind("Open ", 0) == 0) {
                calls.push_back(call == "Open " + Clip() ? kOpen : call);
                break;
            }
            calls.push_back(call);
        }
        std::vector<std::string> expected;
        for (const std::string& call : GetParam().Calls)
            expected.push_back(Numbered(call, Number));
        EXPECT_EQ(calls, expected) << "player " << Number;
        if (!P.SDLFolder.empty()) {
            EXPECT_EQ(P.SDLFolder, dir.file("run") + "/tarnello-sdl");
            std::ifstream in(P.SDLFolder + "/SDL_" + std::to_string(Number) + ".so");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "sdl bytes");
        }
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < App().EventsLog->Count(); ++i)
            lines.push_back(App().EventsLog->Strings(i));
        return lines;
    }

    // The file of the list's item.
    static std::string Clip() { return App().MediaFiles[0].Source; }

    tarnello::test::TempDir dir;
    std::optional<std::string> savedRuntime;
};

TEST_P(PlayerSDLCopy, EachWindowsPlayerGetsItsOwnLibrary)
{
    const TCase& c = GetParam();
    std::vector<int> numbers;
    if (c.Window == wkPreview) {
        TFakeWindowPlayer fake;
        Prepare(fake, 0);
        TPreviewOfFake port(fake);
        TPreviewPanel preview(&port);
        preview.ReportError = [this](const std::string& m, const std::string& mark) {
            reports.push_back(mark + " " + m);
        };
        EXPECT_EQ(preview.OpenVideo(Clip()), c.Reports.empty());
        Check(fake, 0);
        numbers = {0};
    } else if (c.Window == wkTrim) {
        TFakeWindowPlayer fake;
        Prepare(fake, 3);
        Application->CreateForm(ClipForm);
        ClipForm->Player = &fake;
        Bind(ClipForm);
        EXPECT_EQ(ClipForm->OpenFile(Clip()), c.Reports.empty());
        Check(fake, 3);
        ClipForm->Player = nullptr;
        ClipForm->Free();
        ClipForm = nullptr;
        numbers = {3};
    } else {
        TFakeWindowPlayer first, second;
        Prepare(first, 1);
        Prepare(second, 2);
        Application->CreateForm(CropForm);
        CropForm->Player1 = &first;
        CropForm->Player2 = &second;
        Bind(CropForm);
        CropForm->OpenVideo(Clip(), true);
        Check(first, 1);
        Check(second, 2);
        CropForm->Player1 = nullptr;
        CropForm->Player2 = nullptr;
        CropForm->Free();
        CropForm = nullptr;
        numbers = {1, 2};
    }
    std::vector<std::string> expected;
    for (const std::string& r : c.Reports)
        expected.push_back(Numbered(r, numbers[0]));
    EXPECT_EQ(reports, expected);
    // An SDL failure leaves the player's message as it stands in the log.
    const std::vector<std::string> lines = LogLines();
    for (int n : numbers) {
        const bool logged = std::find(lines.begin(), lines.end(), Numbered(kSDLError, n)) != lines.end();
        EXPECT_EQ(logged, c.SDLFails) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, PlayerSDLCopy, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& i) { return std::string(i.param.Name); });

}  // namespace
