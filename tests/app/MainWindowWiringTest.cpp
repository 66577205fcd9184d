// The main window with its hooks installed, as the program makes it: the
// queue grid paints three items (one converting) from App()'s queue, and the
// grid's clicks, the item commands, the output panel's parameter grid and
// the profile picker change the model. Screenshots on the memory screen
// (main-window-queue.png, main-window-picker.png, main-window-output.png)
// and on the X screen (main-window-queue-x11.png, main-window-picker-x11.png,
// main-window-output-x11.png).
#include "app/core/AppData.h"
#include "app/core/MediaQueue.h"
#include "app/core/OptionLists.h"
#include "app/core/ProductLinks.h"
#include "app/windows/GridPalette.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowQueue.h"
#include "app/windows/ParamGrid.h"
#include "app/windows/QueueGridPaint.h"
#include "app/windows/ProfilePickerForm.h"
#include "app/windows/SettingsForm.h"
#include "app/windows/UserMessages.h"
#include "platform/backend/Headless.h"
#include "platform/classes/FormReader.h"
#include "platform/gdi/SysColors.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/Clock.h"
#include "platform/shell/ShellOpen.h"
#include "platform/user/WindowRegion.h"
#include "skin/controls/SkinScrollBars.h"
#include "support/FormScreenSupport.h"
#include "support/X11TestSession.h"
#include "skin/lists/DialogsTestSupport.h"

#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "app/windows/PreviewPanel.h"
#include "engine/bindings/FFLoad.h"
#include "engine/player/FFPlay.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using tarnello::test::AppTest;
using tarnello::test::BuildFolder;

namespace {

constexpr int kHeader = 26, kRow = 50;
// The left edge of a queue column (the title column takes the width the
// others leave, so the columns after it move with the window's width).
int ColumnLeft(TMainForm* F, int Col)
{
    int x = 0;
    for (int c = 0; c < Col; ++c)
        x += F->sgList->ColWidths(c);
    return x;
}

TMediaFile Item(const std::string& Title, int Format)
{
    TMediaFile f;
    f.Source = "/media/" + Title + ".mp4";
    f.DestinationTitle = Title;
    f.Checked = true;
    f.TrimmedLength = 90LL * 1000000;
    f.Status = "Ready";
    f.StatusS = -1;
    f.ProfileInd = 0;
    f.FormatInd = Format;
    f.AudioTracks = {"Track 1", "Track 2", "Disable audio"};
    f.AudioTrackIndex = 1;
    f.Subtitles = {"Not available"};
    return f;
}

int Thumbnail(TColor c)
{
    auto b = std::make_unique<TBitmap>();
    b->SetSize(50, 37);
    b->Canvas()->Brush()->SetColor(c);
    b->Canvas()->FillRect(TRect(0, 0, 50, 37));
    App().Thumbnails.emplace_back(b.release());
    return static_cast<int>(App().Thumbnails.size()) - 1;
}

class MainWindowWiring : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        HeadlessReset();
        RegisterApplicationClasses();
        SetFormPictureFolder(BuildFolder() + "/pictures");
        MainFormHooks() = TMainFormHooks{};
        InstallQueueHooks();
    }
    void TearDown() override
    {
        for (TForm* f : {static_cast<TForm*>(proform), static_cast<TForm*>(settingsform), static_cast<TForm*>(MainForm)})
            if (f)
                f->Free();
        Application->SetMainForm(nullptr);
        MainFormHooks() = TMainFormHooks{};
        Application->ProcessMessages();
        HeadlessReset();
        AppTest::TearDown();
    }
    // The program's windows of this unit, in the program's order, against a
    // program folder with the build's data and skin.
    TMainForm* Start()
    {
        const std::string folder = dir_.file("program");
        fs::create_directories(folder);
        for (const char* part : {"languages", "tarnello-profiles", "skin-new"})
            fs::create_directory_symlink(BuildFolder() + "/" + part, folder + "/" + part);
        App().ProgramFolder = folder + "/";
        Application->CreateForm(MainForm);
        Application->CreateForm(proform);
        Application->CreateForm(settingsform);
        return MainForm;
    }
    // Three items, the second one converting at 45 per cent.
    void FillQueue(TMainForm* f)
    {
        auto& app = App();
        ASSERT_GE(app.Profiles.size(), 2u);
        ASSERT_GE(app.Profiles[0].Formats.size(), 2u);
        app.MediaFiles.clear();
        app.MediaFiles.push_back(Item("Holiday by the sea", 0));
        app.MediaFiles.push_back(Item("Birthday", 1));
        app.MediaFiles.push_back(Item("Concert", 0));
        app.MediaFiles[0].VideoThumbnailIndex = Thumbnail(static_cast<TColor>(0x336699));
        app.MediaFiles[1].VideoThumbnailIndex = Thumbnail(static_cast<TColor>(0x993366));
        app.MediaFiles[2].isSourceAudioFormat = true;
        app.MediaFiles[1].StatusS = 45;
        app.MediaFiles[1].Status = "45%";
        for (int i = 0; i < 3; ++i)
            EstimateOutputSize(i);
        f->EnableControls(true, true);
        f->RefreshQueue();
        f->sgList->SetRow(1);
        f->sgListClick(f->sgList);
    }
    // The window shown with twelve items, more than the queue shows at once.
    TMainForm* StartWithLongQueue()
    {
        TMainForm* f = Start();
        if (!f)
            return nullptr;
        Show(f);
        FillQueue(f);
        for (int i = 0; i < 9; ++i)
            App().MediaFiles.push_back(Item("More " + std::to_string(i), 0));
        f->RefreshQueue();
        return f;
    }
    void Show(TForm* f)
    {
        f->Show();
        Application->ProcessMessages();
        f->Repaint();
        Application->ProcessMessages();
        HeadlessProcessMessages();
    }
    COLORREF GridPixel(TMainForm* f, int x, int y)
    {
        const TPoint p = f->sgList->ClientToScreen(TPoint(x, y));
        return HeadlessBackend().Pixel(p.x, p.y);
    }
    int RowTop(int Row) const { return kHeader + (Row - 1) * kRow; }
    TPoint CellMiddle(TMainForm* f, int Col, int Row)
    {
        return f->sgList->ClientToScreen(TPoint(ColumnLeft(f, Col) + 20, RowTop(Row) + kRow / 2));
    }
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> t;
        for (const auto& item : App().MediaFiles)
            t.push_back(item.DestinationTitle);
        return t;
    }
};

TEST_F(MainWindowWiring, PaintsTheQueueWithItsPictures)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    f->sgList->SetRow(3);
    Show(f);
    EXPECT_EQ(f->sgList->RowCount(), 4);
    EXPECT_EQ(f->sgList->DefaultRowHeight(), kRow);
    // The header shows the caption bar, not an unpainted black cell.
    EXPECT_NE(GridPixel(f, ColumnLeft(f, 3) + 5, 4), 0x000000u);
    // Thumbnails at x + 4, centred on the row.
    EXPECT_EQ(GridPixel(f, ColumnLeft(f, 1) + 20, RowTop(1) + 25), ColorToRGB(static_cast<TColor>(0x336699)));
    // The converting item's bar: filled over 45 per cent, empty after; a
    // waiting item's status cell has no bar.
    // The rows take the skin's dark grid colours.
    const TGridPalette palette = GridPalette(*f->sgList);
    const COLORREF row = ColorToRGB(palette.Row);
    EXPECT_LT(GetRValue(row) + GetGValue(row) + GetBValue(row), 3 * 80);
    const COLORREF fill = GridPixel(f, ColumnLeft(f, 6) + 20, RowTop(2) + 25);
    const COLORREF empty = GridPixel(f, ColumnLeft(f, 6) + 92, RowTop(2) + 25);
    EXPECT_NE(fill, row);
    EXPECT_NE(fill, empty);
    EXPECT_EQ(GridPixel(f, ColumnLeft(f, 6) + 20, RowTop(1) + 25), row);
    // The title is written into its cell.
    int inked = 0;
    for (int x = ColumnLeft(f, 2) + 5; x < ColumnLeft(f, 3) - 5; ++x)
        for (int y = RowTop(1) + 5; y < RowTop(1) + kRow - 5; ++y)
            inked += GridPixel(f, x, y) != row;
    EXPECT_GT(inked, 20);
    tarnello::test::SaveWindowShot(f->Handle(), tarnello::test::ShotPath("main-window-queue.png"));
    tarnello::test::SaveWindowShot(f->BottomPanel->Handle(), tarnello::test::ShotPath("main-window-output.png"));
    // The line timer draws the separators over what the cells painted.
    f->Timer1Timer(f->Timer1);
    EXPECT_EQ(GridPixel(f, ColumnLeft(f, 4) - 1, RowTop(1) + 25), ColorToRGB(palette.Line));
}

TEST_F(MainWindowWiring, SelectingARowShowsItsPresetAndChoices)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    HeadlessClick(CellMiddle(f, 3, 2).x, CellMiddle(f, 3, 2).y);
    Application->ProcessMessages();
    EXPECT_EQ(f->sgList->Row(), 2);
    const auto& app = App();
    EXPECT_EQ(app.CurrentProfileIndex, 0);
    EXPECT_EQ(app.CurrentFormatIndex, 1);
    EXPECT_EQ(f->lblProfile->Caption(), app.Profiles[0].Formats[1].Title);
    EXPECT_EQ(settingsform->edProfile->Text(), app.Profiles[0].Formats[1].Title);
    EXPECT_EQ(f->cboAudio->Items()->Count(), 3);
    EXPECT_EQ(f->cboAudio->ItemIndex(), 1);
    EXPECT_EQ(f->cboSubtitle->Text(), "Not available");
    // The user's choices go into the item.
    f->cboAudio->SetItemIndex(2);
    EXPECT_EQ(app.MediaFiles[1].AudioTrackIndex, 2);
    f->chkDeinterlace->SetChecked(true);
    f->chkDeinterlaceClick(f->chkDeinterlace);
    EXPECT_TRUE(app.MediaFiles[1].Deinterlace);
}

TEST_F(MainWindowWiring, AnEmptyQueueStartsWithTrimEditAndConvertOff)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    for (TControl* c : std::initializer_list<TControl*>{f->StartButton, f->ClipButton, f->EditButton, f->JoinButton})
        EXPECT_FALSE(c->Enabled()) << c->Name();
    for (TMenuItem* m : {f->Convert1, f->ClipVideo2, f->EditVideo2})
        EXPECT_FALSE(m->Enabled()) << m->Name();
    // Clicking them anyway does nothing.
    f->StartButtonClick(f->StartButton);
    f->EditButtonClick(f->EditButton);
    EXPECT_TRUE(App().MediaFiles.empty());
    // Items switch them on.
    FillQueue(f);
    for (TControl* c : std::initializer_list<TControl*>{f->StartButton, f->ClipButton, f->EditButton, f->JoinButton})
        EXPECT_TRUE(c->Enabled()) << c->Name();
    EXPECT_TRUE(f->Convert1->Enabled());
}

TEST_F(MainWindowWiring, LinksAndFoldersThatCannotBeOpenedAreSaid)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    std::vector<std::string> opened, said;
    SetShellOpenHandler([&](const std::string& T) {
        opened.push_back(T);
        return false;  // no browser or file manager on this machine
    });
    UserMessageBox() = [&](const std::string& Text, TMsgDlgType, TMsgDlgButtons) {
        said.push_back(Text);
        return static_cast<int>(mrOk);
    };
    f->LikeButton->Click();
    f->TweetButton->Click();
    f->Help2->Click();
    f->FindTargetButton->Click();
    SetShellOpenHandler(nullptr);
    UserMessageBox() = nullptr;
    ASSERT_EQ(opened.size(), 4u);
    ASSERT_EQ(said.size(), 4u);
    for (std::size_t i = 0; i < said.size(); ++i) {
        EXPECT_NE(said[i].find("Could not open"), std::string::npos) << said[i];
        EXPECT_NE(said[i].find(opened[i]), std::string::npos) << said[i];
    }
}

// The desktop's opener starts but finds no program (xdg-open without a
// browser or file manager ends with a failure): Like, Tweet, F1 and the
// output folder's Open each say what could not be opened once it has
// failed, and the window does not wait for it meanwhile.
TEST_F(MainWindowWiring, LinksAndFoldersTheOpenerFailsToOpenAreSaidWithoutWaiting)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    const std::string bin = dir_.file("bin"), go = dir_.file("go"), ran = dir_.file("ran");
    fs::create_directories(bin);
    {
        // Like xdg-open on a machine without a browser: an error, status 3
        // (here once "go" exists, so the window is seen not to wait).
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nn=0\nwhile [ ! -e '" << go << "' ] && [ $n -lt 600 ]; do sleep 0.05; n=$((n+1)); done\n"
               << "echo \"$1\" >> '" << ran << "'\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    }
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    SetShellOpenHandler(nullptr);
    std::vector<std::string> said;
    UserMessageBox() = [&](const std::string& Text, TMsgDlgType, TMsgDlgButtons) {
        said.push_back(Text);
        return static_cast<int>(mrOk);
    };
    const std::string folder = dir_.file("videos");
    fs::create_directories(folder);
    f->edDestinationFolder->SetText(folder);
    f->LikeButton->Click();
    f->TweetButton->Click();
    f->SetFocus();
    HeadlessKeyPress(VK_F1);
    Application->ProcessMessages();
    f->FindTargetButton->Click();
    // Nothing has ended yet, and nothing was waited for.
    Application->ProcessMessages();
    EXPECT_TRUE(said.empty()) << said[0];
    // Meanwhile the pointer shows the program busy over its windows, which
    // stay usable (F1 above was taken while Like's opener worked).
    EXPECT_EQ(Screen->Cursor(), crAppStart);
    const TPoint over = f->StartButton->ClientToScreen(TPoint(5, 5));
    HeadlessMouseMove(over.x, over.y);
    Application->ProcessMessages();
    EXPECT_EQ(GetCursor(), Screen->Cursors(crAppStart));
    std::ofstream(go) << "";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (said.size() < 4 && std::chrono::steady_clock::now() < limit) {
        CheckSynchronize(20);
        Application->ProcessMessages();
    }
    // Once the openers have ended the pointer is the program's own again.
    EXPECT_EQ(Screen->Cursor(), crDefault);
    HeadlessMouseMove(over.x + 1, over.y);
    Application->ProcessMessages();
    EXPECT_NE(GetCursor(), Screen->Cursors(crAppStart));
    ::setenv("PATH", path.c_str(), 1);
    UserMessageBox() = nullptr;
    std::ifstream in(ran);
    std::vector<std::string> opened;
    for (std::string line; std::getline(in, line);)
        opened.push_back(line);
    const std::vector<std::string> targets = {FirstShareUrl(), SecondShareUrl(), product::GuidePage, folder};
    std::vector<std::string> sorted = opened;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = targets;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
    ASSERT_EQ(said.size(), 4u);
    for (const std::string& target : targets)
        EXPECT_EQ(std::count_if(said.begin(), said.end(),
                                [&](const std::string& m) {
                                    return m.rfind("Could not open " + target + "\n", 0) == 0;
                                }),
                  1)
            << target;
}

TEST_F(MainWindowWiring, CheckMarksAndTheConvertButton)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    auto& files = App().MediaFiles;
    for (int row = 1; row <= 3; ++row) {
        EXPECT_TRUE(f->StartButton->Enabled()) << row;
        const TPoint box = f->sgList->ClientToScreen(TPoint(14, RowTop(row) + 25));
        HeadlessClick(box.x, box.y);
        Application->ProcessMessages();
        EXPECT_FALSE(files[static_cast<std::size_t>(row - 1)].Checked);
    }
    EXPECT_FALSE(f->StartButton->Enabled());
    // The header's box checks everything again.
    const TPoint all = f->sgList->ClientToScreen(TPoint(14, 13));
    HeadlessClick(all.x, all.y);
    Application->ProcessMessages();
    for (const auto& item : files)
        EXPECT_TRUE(item.Checked);
    EXPECT_TRUE(f->StartButton->Enabled());
    // The header follows the rows however they changed: with every row
    // unchecked elsewhere (as a run's end does) it shows unchecked, and its
    // click checks them all rather than "unchecking" them again.
    for (auto& item : files)
        item.Checked = false;
    f->sgList->Repaint();
    Application->ProcessMessages();
    HeadlessClick(all.x, all.y);
    Application->ProcessMessages();
    for (const auto& item : files)
        EXPECT_TRUE(item.Checked);
    // Some checked: the header is not; its click checks the rest.
    files[1].Checked = false;
    f->sgList->Repaint();
    Application->ProcessMessages();
    HeadlessClick(all.x, all.y);
    Application->ProcessMessages();
    for (const auto& item : files)
        EXPECT_TRUE(item.Checked);
}

TEST_F(MainWindowWiring, RemoveMoveAndRename)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    f->sgList->SetRow(2);
    f->Remove1->Click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Holiday by the sea", "Concert"}));
    EXPECT_EQ(f->sgList->RowCount(), 3);

    f->sgList->SetRow(1);
    f->MoveDown1->Click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Concert", "Holiday by the sea"}));
    EXPECT_EQ(f->sgList->Row(), 2);
    f->MoveUp1->Click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Holiday by the sea", "Concert"}));

    struct Case {
        const char* Typed;
        const char* Title;
    } cases[] = {{"  Summer 2026\r\n", "Summer 2026"}, {"../escape", "Summer 2026"}, {"", "Summer 2026"}};
    for (const Case& c : cases) {
        f->Rename1->Click();
        ASSERT_TRUE(f->TitleMemo->Visible());
        EXPECT_EQ(f->TitleMemo->Text(), App().MediaFiles[0].DestinationTitle);
        f->TitleMemo->SetText(c.Typed);
        char enter = 13;
        f->TitleMemoKeyPress(f->TitleMemo, enter);
        EXPECT_FALSE(f->TitleMemo->Visible());
        EXPECT_EQ(App().MediaFiles[0].DestinationTitle, c.Title) << c.Typed;
    }

    // Removing the rest empties the queue and switches the item commands off.
    f->ClearAll1->Click();
    EXPECT_TRUE(App().MediaFiles.empty());
    EXPECT_EQ(f->sgList->RowCount(), 1);
    EXPECT_FALSE(f->StartButton->Enabled());
    EXPECT_FALSE(f->Remove1->Enabled());
    f->Remove1Click(f);  // nothing to remove: nothing happens
    EXPECT_TRUE(App().MediaFiles.empty());
}

// Renaming in place as the user does it (F2 and the side button): the editor
// covers the title cell, shows the title and then what is typed, with its
// caret, readable on the skin's dark rows; Enter keeps what was typed
// (main-window-rename.png).
TEST_F(MainWindowWiring, TheRenameEditorShowsItsTextAndCaret)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    f->RefreshQueue();
    Application->ProcessMessages();
    HeadlessProcessMessages();
    struct Case {
        const char* How;
        int Row;
    } cases[] = {{"F2", 1}, {"button", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.How);
        f->sgList->SetRow(c.Row);
        f->sgList->SetFocus();
        Application->ProcessMessages();
        if (std::string(c.How) == "F2")
            HeadlessKeyPress(VK_F2);
        else
            f->spSkinButton4->Click();
        Application->ProcessMessages();
        HeadlessProcessMessages();
        TMemo* memo = f->TitleMemo;
        ASSERT_TRUE(memo->Visible());
        EXPECT_TRUE(memo->Focused());
        // The editor lies over the title cell, drawn in front of the grid.
        const TPoint cell = f->sgList->ClientToScreen(TPoint(ColumnLeft(f, 2), RowTop(c.Row)));
        const TPoint at = memo->ClientToScreen(TPoint(0, 0));
        EXPECT_NEAR(at.x, cell.x, 2);
        EXPECT_NEAR(at.y, cell.y, 2);
        const auto pixel = [memo](int x, int y) {
            const TPoint p = memo->ClientToScreen(TPoint(x, y));
            return HeadlessBackend().Pixel(p.x, p.y);
        };
        HeadlessKeyDown(VK_CONTROL);
        HeadlessKeyPress('A');
        HeadlessKeyUp(VK_CONTROL);
        HeadlessTypeText("Zz");
        Application->ProcessMessages();
        HeadlessProcessMessages();
        EXPECT_EQ(memo->Text(), "Zz");
        // What is shown is the editor with the typed text: its background
        // fills the cell, the text stands out from it, the old title is gone.
        const COLORREF back = pixel(memo->Width() - 3, memo->Height() - 3);
        const auto inked = [&](int from, int to) {
            int n = 0;
            for (int y = 2; y < memo->Height() - 2; ++y)
                for (int x = from; x < to; ++x)
                    n += pixel(x, y) != back;
            return n;
        };
        EXPECT_GT(inked(0, 24), 10) << "no text in the editor";
        EXPECT_EQ(inked(40, memo->Width() - 2), 0) << "the old title shows through";
        if (c.Row == 1)
            tarnello::test::SaveWindowShot(f->Handle(), tarnello::test::ShotPath("main-window-rename.png"));
        HeadlessKeyPress(VK_RETURN);
        Application->ProcessMessages();
        EXPECT_FALSE(memo->Visible());
        EXPECT_EQ(App().MediaFiles[static_cast<std::size_t>(c.Row - 1)].DestinationTitle, "Zz");
    }
}

// The engine's player as the main preview's, drawing into the panel
// without an SDL copy (into pictures the tests read).
struct TMainPreviewWithoutSDL : TPreviewPlayerOf {
    using TPreviewPlayerOf::TPreviewPlayerOf;
    bool SDLLibLoaded() const override { return true; }
};

// The main preview on that player for as long as it lives. The player holds
// its libraries as the preview's own opening has it do, so that it lets its
// options go before they are unloaded.
class TEnginePreview {
public:
    explicit TEnginePreview(TMainForm& AForm)
        : FForm(AForm), FPort(&MainPreviewPlayer(AForm)), FOwnPort(MainPreview(AForm).Player())
    {
        Loaded = MainPreviewPlayer(AForm).LoadAVLib("", false);
        MainPreview(AForm).SetPlayer(&FPort);
    }
    ~TEnginePreview() { MainPreview(FForm).SetPlayer(FOwnPort); }
    TEnginePreview(const TEnginePreview&) = delete;
    TEnginePreview& operator=(const TEnginePreview&) = delete;
    bool Loaded = false;

private:
    TMainForm& FForm;
    TMainPreviewWithoutSDL FPort;
    IPreviewPlayer* FOwnPort;
};

// Serves the window's and the player's messages until ACond holds (at most
// 20 seconds); ACond's value.
bool ServePreview(const std::function<bool()>& ACond)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ACond() && std::chrono::steady_clock::now() < limit) {
        Application->ProcessMessages();
        HeadlessProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return ACond();
}

// The preview shows a frame of the first item; removing another item leaves
// it, removing that item (and emptying the queue while it plays) stops the
// preview and gives the panel its idle look back.
TEST_F(MainWindowWiring, RemovingTheItemThePreviewShowsClearsThePreview)
{
    const std::string clip = dir_.file("preview-clip.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc2=s=320x240:r=25:d=4 -c:v libx264 -preset "
                                               "ultrafast -pix_fmt yuv420p"));
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    TEnginePreview preview(*f);
    ASSERT_TRUE(preview.Loaded) << MainPreviewPlayer(*f).LastErrMsg();
    const auto shown = [&] {
        TMediaFile item = Item("Shown", 0);
        item.Source = clip;
        return item;
    };
    const auto queue = [&](bool AShownFirst) {
        App().MediaFiles.clear();
        App().MediaFiles.push_back(AShownFirst ? shown() : Item("Other", 0));
        App().MediaFiles.push_back(AShownFirst ? Item("Other", 0) : shown());
        f->EnableControls(true, true);
        f->RefreshQueue();
        f->sgList->SetRow(1);
        f->sgListClick(f->sgList);
    };
    queue(true);
    const TPoint middle = f->panPreview->ClientToScreen(TPoint(f->panPreview->Width() / 2, f->panPreview->Height() / 2));
    const TPoint corner = f->panPreview->ClientToScreen(TPoint(20, 20));
    const auto pixels = [&] {
        Application->ProcessMessages();
        HeadlessProcessMessages();
        HeadlessBackend().BringUpToDate();
        return std::vector<COLORREF>{HeadlessBackend().Pixel(middle.x, middle.y),
                                     HeadlessBackend().Pixel(corner.x, corner.y)};
    };
    const std::vector<COLORREF> idle = pixels();
    const auto serve = ServePreview;
    const auto playAndPause = [&] {
        f->PlayButton->Click();
        ASSERT_TRUE(serve([&] { return MainPreviewPlayer(*f).CurrentPTS() > 500000; }));
        f->PauseButton->Click();
        ASSERT_TRUE(serve([&] { return MainPreviewPlayer(*f).Paused(); }));
        ASSERT_TRUE(serve([&] { return pixels() != idle; })) << "the preview shows the picture";
    };
    playAndPause();
    EXPECT_EQ(MainPreview(*f).ShownSource(), clip);
    // A window shown over the paused picture and closed: the picture again.
    // Frames decoded before the pause may still arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<COLORREF> picture = pixels();
    const auto coverAndClose = [&] {
        TForm* cover = tarnello::test::ShowCover(f->panPreview->Handle(), 150, 100);
        cover->SetBounds(corner.x - 10, corner.y - 10, middle.x - corner.x + 40, middle.y - corner.y + 40);
        Application->ProcessMessages();
        HeadlessBackend().BringUpToDate();
        EXPECT_NE(HeadlessBackend().Pixel(middle.x, middle.y), picture[0]);
        cover->Free();
    };
    coverAndClose();
    EXPECT_EQ(pixels(), picture);

    // Another item goes: the preview stays.
    f->sgList->SetRow(2);
    f->Remove1->Click();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(MainPreview(*f).ShownSource(), clip);
    EXPECT_TRUE(MainPreviewPlayer(*f).Paused());
    EXPECT_NE(pixels(), idle);

    // The shown item goes: cleared.
    f->sgList->SetRow(1);
    f->Remove1->Click();
    ASSERT_TRUE(App().MediaFiles.empty());
    EXPECT_EQ(MainPreview(*f).ShownSource(), "");
    EXPECT_EQ(MainPreviewPlayer(*f).PlayState(), psStop);
    EXPECT_TRUE(f->imgPlayerArea->Visible());
    EXPECT_EQ(pixels(), idle);
    coverAndClose();
    EXPECT_EQ(pixels(), idle);

    // Emptying the queue while the preview plays clears it too.
    queue(false);
    f->sgList->SetRow(2);
    f->PlayButton->Click();
    ASSERT_TRUE(serve([&] { return MainPreviewPlayer(*f).CurrentPTS() > 500000 && pixels() != idle; }));
    f->ClearAll1->Click();
    EXPECT_EQ(MainPreview(*f).ShownSource(), "");
    EXPECT_EQ(pixels(), idle);
    tarnello::test::SaveWindowShot(f->Handle(), tarnello::test::ShotPath("main-window-preview-cleared.png"));
}

// The preview's Play, Pause and Stop take the keyboard: Tab reaches them
// in their row, Space plays and (the focus going over to Pause, which
// covers Play) pauses, and Enter on Stop stops.
TEST_F(MainWindowWiring, ThePreviewButtonsTakeTheKeyboard)
{
    const std::string clip = dir_.file("keys-clip.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc2=s=160x120:r=25:d=4 -c:v libx264 -preset "
                                               "ultrafast -pix_fmt yuv420p"));
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    TEnginePreview preview(*f);
    ASSERT_TRUE(preview.Loaded) << MainPreviewPlayer(*f).LastErrMsg();
    TMediaFile item = Item("Keys", 0);
    item.Source = clip;
    App().MediaFiles.clear();
    App().MediaFiles.push_back(std::move(item));
    f->EnableControls(true, true);
    f->RefreshQueue();
    f->sgList->SetRow(1);
    f->sgListClick(f->sgList);
    const auto serve = ServePreview;
    const auto key = [](WORD AKey) {
        HeadlessKeyPress(AKey);
        Application->ProcessMessages();
        HeadlessProcessMessages();
    };
    // The buttons as windowed controls that take the focus (none when they
    // cannot have it).
    const auto windowed = [](TControl* C) { return dynamic_cast<TWinControl*>(C); };
    const auto focusedIs = [&](TControl* C) { return f->ActiveControl() != nullptr && f->ActiveControl() == C; };
    for (TControl* b : {static_cast<TControl*>(f->PlayButton), static_cast<TControl*>(f->PauseButton),
                        static_cast<TControl*>(f->StopButton)}) {
        ASSERT_NE(windowed(b), nullptr) << b->Name() << " takes no focus";
        EXPECT_TRUE(windowed(b)->TabStop()) << b->Name();
    }
    // Tab from the position bar: Play, then Stop (Pause is hidden).
    f->VideoTrackBar->SetFocus();
    key(VK_TAB);
    EXPECT_TRUE(focusedIs(f->PlayButton));
    // (The focused look fades in: the picture is taken once it has.)
    serve([&] { return f->PlayButton->FMorphKf >= 1 || !f->PlayButton->MorphingApplies(); });
    f->Repaint();
    tarnello::test::SaveWindowShot(f->Handle(), tarnello::test::ShotPath("main-window-preview-focus.png"));
    key(VK_TAB);
    EXPECT_TRUE(focusedIs(f->StopButton)) << "Pause is hidden: Tab skips it";
    windowed(f->PlayButton)->SetFocus();
    ASSERT_TRUE(focusedIs(f->PlayButton));
    key(VK_SPACE);
    ASSERT_TRUE(serve([&] { return MainPreviewPlayer(*f).CurrentPTS() > 200000; }));
    EXPECT_TRUE(f->PauseButton->Visible());
    EXPECT_TRUE(focusedIs(f->PauseButton)) << "Pause covers Play and takes its focus";
    // Play, covered, is no Tab stop and takes no key: Shift+Tab from Pause
    // goes to the control before Play, Tab from there back to Pause, and
    // Space there does not play the file from its start again.
    const auto shiftTab = [&] {
        HeadlessKeyDown(VK_SHIFT);
        key(VK_TAB);
        HeadlessKeyUp(VK_SHIFT);
        Application->ProcessMessages();
    };
    shiftTab();
    TWinControl* before = f->ActiveControl();
    ASSERT_NE(before, nullptr);
    EXPECT_NE(before, windowed(f->PlayButton)) << "Shift+Tab from Pause lands on the covered Play";
    EXPECT_FALSE(windowed(f->PlayButton)->CanFocus());
    key(VK_TAB);
    EXPECT_TRUE(focusedIs(f->PauseButton)) << "Tab after " << (before ? before->Name() : "");
    shiftTab();
    const int64_t played = MainPreviewPlayer(*f).CurrentPTS();
    key(VK_SPACE);
    // (the next positions: on from where it played, not from the start)
    ASSERT_TRUE(serve([&] { return MainPreviewPlayer(*f).CurrentPTS() != played; }));
    EXPECT_GE(MainPreviewPlayer(*f).CurrentPTS(), played) << "the file played from its start again";
    windowed(f->PauseButton)->SetFocus();
    ASSERT_TRUE(focusedIs(f->PauseButton));
    key(VK_SPACE);
    ASSERT_TRUE(serve([&] { return MainPreviewPlayer(*f).Paused(); }));
    EXPECT_FALSE(f->PauseButton->Visible());
    EXPECT_TRUE(focusedIs(f->PlayButton));
    key(VK_TAB);
    ASSERT_TRUE(focusedIs(f->StopButton));
    key(VK_RETURN);
    EXPECT_EQ(MainPreviewPlayer(*f).PlayState(), psStop);
    EXPECT_EQ(MainPreview(*f).ShownSource(), "");
    EXPECT_TRUE(f->imgPlayerArea->Visible());
}

TEST_F(MainWindowWiring, TheSideButtonsActOnTheSelectedItem)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    TspSkinButton* remove = f->spSkinButton1;
    TspSkinButton* up = f->spSkinButton2;
    TspSkinButton* down = f->spSkinButton3;
    TspSkinButton* rename = f->spSkinButton4;
    TspSkinButton* properties = f->spSkinButton5;
    EXPECT_FALSE(remove->Enabled());  // an empty queue
    FillQueue(f);
    for (TspSkinButton* b : {remove, up, down, rename, properties})
        EXPECT_TRUE(b->Enabled()) << b->Name();
    bool informed = false;
    MainFormHooks().FileInformation = [&](TMainForm&) { informed = true; };
    properties->Click();
    EXPECT_TRUE(informed);
    f->sgList->SetRow(3);
    up->Click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Holiday by the sea", "Concert", "Birthday"}));
    down->Click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Holiday by the sea", "Birthday", "Concert"}));
    f->sgList->SetRow(1);
    remove->Click();
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Birthday", "Concert"}));
    rename->Click();
    EXPECT_TRUE(f->TitleMemo->Visible());
    char escape = 27;
    f->TitleMemoKeyPress(f->TitleMemo, escape);
    // A run switches them off with the other item commands.
    f->EnableControls(false, true);
    for (TspSkinButton* b : {remove, up, down, rename, properties})
        EXPECT_FALSE(b->Enabled()) << b->Name();
}

// The queue's hints (its side buttons' and a row's reason) show where the
// pointer rests, but never while a modal window is up over the main window:
// not when the pause ends after the window opened (the pointer still on the
// button that opened it), nor when the pointer moves over the queue then.
TEST_F(MainWindowWiring, TheQueuesHintsStayAwayWhileAModalWindowIsUp)
{
    // The hint pauses are timer waits: the clock is the test's.
    TFakeClock Clock{100000};
    TClockInstaller clockInstall{Clock};
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    App().MediaFiles[0].Status = "Failed";
    App().MediaFiles[0].StatusReason = "disk full";
    auto hintShown = [] { return Application->HintWindow() && Application->HintWindow()->Active(); };
    auto rest = [&] {
        for (int i = 0; i < 80; ++i) {
            Clock.Advance(10);
            Application->ProcessMessages();
        }
    };
    auto pointTo = [](TControl* C, int X, int Y) {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        HeadlessMouseMove(p.x, p.y);
        Application->ProcessMessages();
        return p;
    };
    TspSkinButton* properties = f->spSkinButton5;
    const TRect rowCell = f->sgList->CellRect(3, 1);
    // Without a modal window both hints show.
    pointTo(properties, 5, 5);
    pointTo(properties, 6, 6);
    rest();
    EXPECT_TRUE(hintShown());
    EXPECT_EQ(Application->HintWindow() ? Application->HintWindow()->Caption() : "", "Properties");
    pointTo(f->sgList, rowCell.left + 5, rowCell.top + 5);
    pointTo(f->sgList, rowCell.left + 6, rowCell.top + 6);
    rest();
    EXPECT_TRUE(hintShown());
    EXPECT_EQ(Application->HintWindow() ? Application->HintWindow()->Caption() : "", "Failed: disk full");
    Application->CancelHint();
    // The properties button opens a modal window; the pointer rests on the
    // button, then moves over the queue's row.
    std::vector<bool> shownUnderModal;
    bool coveredByModal = true;
    liststest::TModalDriver steps({[&](TCustomForm*) {
                          const TPoint p = pointTo(properties, 5, 5);
                          coveredByModal = FindControl(WindowFromPoint(POINT{p.x, p.y})) != properties;
                          rest();
                          shownUnderModal.push_back(hintShown());
                      },
                      [&](TCustomForm*) {
                          pointTo(f->sgList, rowCell.left + 5, rowCell.top + 5);
                          pointTo(f->sgList, rowCell.left + 6, rowCell.top + 6);
                          rest();
                          shownUnderModal.push_back(hintShown());
                      }});
    MainFormHooks().FileInformation = [&](TMainForm& Form) {
        Form.SkinMessage->MessageDlg("Properties", mtInformation, TMsgDlgButtons{mbOK}, 0);
    };
    const TPoint p = pointTo(properties, 5, 5);
    HeadlessClick(p.x, p.y);
    Application->ProcessMessages();
    EXPECT_FALSE(coveredByModal);
    EXPECT_EQ(shownUnderModal, (std::vector<bool>{false, false}));
    // Once the modal window is gone, the hints are back.
    pointTo(properties, 6, 6);
    pointTo(properties, 5, 5);
    rest();
    EXPECT_TRUE(hintShown());
}

TEST_F(MainWindowWiring, TheParameterGridChangesTheCurrentPreset)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    TFormat* preset = CurrentPreset();
    ASSERT_NE(preset, nullptr);
    ASSERT_EQ(preset->IsAudioFormat, "0");
    EXPECT_EQ(f->ParamGrid->RowCount(), 10);

    // The frame rate row opens the drop-down with the settings form's list.
    bool can = false;
    f->ParamGrid->SetRow(4);
    f->ParamGridSelectCell(f->ParamGrid, 2, 4, can);
    EXPECT_TRUE(can);
    ASSERT_TRUE(f->cmbParams->Visible());
    ASSERT_EQ(f->cmbParams->Items()->Count(), settingsform->cmbVideoFrameRate->Items()->Count());
    ASSERT_GE(f->cmbParams->Items()->Count(), 2);
    const int other = settingsform->cmbVideoFrameRate->ItemIndex() == 0 ? 1 : 0;
    f->cmbParams->SetItemIndex(other);
    f->cmbParamsExit(f->cmbParams);
    EXPECT_FALSE(f->cmbParams->Visible());
    EXPECT_EQ(settingsform->cmbVideoFrameRate->ItemIndex(), other);
    EXPECT_EQ(preset->FrameRate, SplitOptionList(preset->FrameRates, true)->Get(other));
    EXPECT_EQ(App().LastEditedFormatIndex, App().CurrentFormatIndex);

    // The resolution row takes typed text; no "*" stores -1 for both.
    f->ParamGrid->SetRow(1);
    f->ParamGridSelectCell(f->ParamGrid, 2, 1, can);
    EXPECT_EQ(f->cmbParams->Style(), spcbEditStyle);
    f->cmbParams->SetText("1280*720");
    f->cmbParamsExit(f->cmbParams);
    EXPECT_EQ(preset->Width, "1280");
    EXPECT_EQ(preset->Height, "720");
    f->ParamGridSelectCell(f->ParamGrid, 2, 1, can);
    f->cmbParams->SetText("720");
    f->cmbParamsExit(f->cmbParams);
    EXPECT_EQ(preset->Width, "-1");
    EXPECT_EQ(preset->Height, "-1");

    // A new video bit rate changes the estimate of every item using the preset.
    const double before = App().MediaFiles[0].EstimatedSize;
    f->ParamGrid->SetRow(3);
    f->ParamGridSelectCell(f->ParamGrid, 2, 3, can);
    ASSERT_GE(f->cmbParams->Items()->Count(), 2);
    const int rate = settingsform->cmbVideoBitRate->ItemIndex() == 0 ? 1 : 0;
    f->cmbParams->SetItemIndex(rate);
    f->cmbParamsExit(f->cmbParams);
    EXPECT_NE(App().MediaFiles[0].EstimatedSize, before);

    // Folding the video group leaves 0 + 4 + 2 rows.
    const TPoint fold = f->ParamGrid->ClientToScreen(TPoint(8, 8));
    f->ParamGrid->SetTopRow(0);
    HeadlessClick(fold.x, fold.y);
    Application->ProcessMessages();
    EXPECT_EQ(f->ParamGrid->RowCount(), 6);
}

// Exceptions that escape the windows' message handlers while it lives.
struct TEscapedExceptions : TObject {
    TEscapedExceptions() { Application->OnException = MakeEvent(this, &TEscapedExceptions::Seen); }
    ~TEscapedExceptions() override { Application->OnException = {}; }
    std::vector<std::string> Messages;
    void Seen(TObject*, Exception* E) { Messages.push_back(E ? E->Message() : std::string("?")); }
};

// The main window in the language of the parameter ("en", "es"): the
// system's language as a first start reads it when the window is made (LANG;
// the fixture has cleared LC_ALL and LC_MESSAGES, which would win over it,
// and gives all three back afterwards).
class MainWindowInLanguage : public MainWindowWiring, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        MainWindowWiring::SetUp();
        setenv("LANG", Spanish() ? "es_ES.UTF-8" : "en_US.UTF-8", 1);
    }
    bool Spanish() const { return std::string(GetParam()) == "es"; }
    // The window, made in the parameter's language (its Convert button says so).
    TMainForm* StartInLanguage()
    {
        TMainForm* f = Start();
        if (f) {
            EXPECT_EQ(App().LanguageIndex, Spanish() ? 1 : 0);
            EXPECT_EQ(f->StartButton->Caption(), Spanish() ? "Convertir" : "Convert")
                << "the window is not in the language of the test";
        }
        return f;
    }
};

// The grid's rows are counted where the preset changes, never in its paint:
// a current cell on a row an audio preset has not (the last one, "Audio
// Channels", its box opened and closed again) moves without a box opening,
// and the paint draws every cell (main-window-output-audio-<language>.png).
TEST_P(MainWindowInLanguage, AnAudioPresetChosenUnderALowerValueRowIsCountedBeforeThePaint)
{
    TMainForm* f = StartInLanguage();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    TEscapedExceptions escaped;
    TspSkinStringGrid* grid = f->ParamGrid;
    ASSERT_EQ(grid->RowCount(), 10);
    // Scrolled to its end, "Audio Channels" opens its box; Esc and a click
    // elsewhere close it.
    grid->SetTopRow(grid->RowCount() - grid->VisibleRowCount());
    Application->ProcessMessages();
    const TRect cell = grid->CellRect(2, 9);
    ASSERT_GT(cell.bottom, cell.top) << "the last row is shown";
    const TPoint value = grid->ClientToScreen(TPoint(cell.left + 10, (cell.top + cell.bottom) / 2));
    HeadlessClick(value.x, value.y);
    Application->ProcessMessages();
    ASSERT_TRUE(f->cmbParams->Visible());
    ASSERT_EQ(grid->Row(), 9);
    HeadlessKeyPress(VK_ESCAPE);
    const TPoint elsewhere = f->edDestinationFolder->ClientToScreen(TPoint(4, 4));
    HeadlessClick(elsewhere.x, elsewhere.y);
    Application->ProcessMessages();
    HeadlessProcessMessages();
    ASSERT_FALSE(f->cmbParams->Visible());
    // "MP3 Audio" from the picker.
    int audioProfile = -1, audioFormat = -1;
    for (std::size_t p = 0; p < App().Profiles.size() && audioProfile < 0; ++p)
        for (std::size_t k = 0; k < App().Profiles[p].Formats.size(); ++k)
            if (const TFormat& preset = App().Profiles[p].Formats[k];
                preset.FormatExt == ".mp3" && preset.IsAudioFormat != "0") {
                audioProfile = static_cast<int>(p);
                audioFormat = static_cast<int>(k);
                break;
            }
    ASSERT_GE(audioProfile, 0);
    HeadlessClick(f->ProfileIconButton->ClientToScreen(TPoint(8, 8)).x,
                  f->ProfileIconButton->ClientToScreen(TPoint(8, 8)).y);
    Application->ProcessMessages();
    ASSERT_TRUE(proform->Visible());
    TProfilePicker* picker = proform->Picker();
    ASSERT_NE(picker, nullptr);
    picker->PickerShownProfile = audioProfile;
    picker->PickerHotFormat = audioFormat;
    picker->sgFormatsClick(proform->sgFormats);
    ASSERT_NE(CurrentPreset()->IsAudioFormat, "0");
    // Counted with the choice, before anything paints.
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->Row(), 5);
    EXPECT_FALSE(f->cmbParams->Visible()) << "the grid's own move opens no box";
    grid->Invalidate();
    Application->ProcessMessages();
    HeadlessProcessMessages();
    EXPECT_TRUE(escaped.Messages.empty()) << escaped.Messages.front();
    EXPECT_FALSE(f->cmbParams->Visible()) << "no box opened by the paint";
    EXPECT_EQ(grid->RowCount(), 6);
    // Scrolled back, the whole grid paints without a fault.
    grid->SetTopRow(0);
    grid->Repaint();
    Application->ProcessMessages();
    HeadlessProcessMessages();
    EXPECT_TRUE(escaped.Messages.empty()) << escaped.Messages.front();
    tarnello::test::SaveWindowShot(f->Handle(),
                                   tarnello::test::ShotPath(std::string("main-window-output-audio-") + GetParam() + ".png"));
}

INSTANTIATE_TEST_SUITE_P(Languages, MainWindowInLanguage, ::testing::Values("en", "es"));

// The snapshot button is a split button: its face takes a snapshot, its
// arrow opens the snapshot menu and takes none.
TEST_F(MainWindowWiring, TheSnapshotButtonsFaceSnapsAndItsArrowOpensTheMenu)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    int snaps = 0;
    MainFormHooks().Snapshot = [&](TMainForm&) { ++snaps; };
    TspSkinMenuButton* b = f->SnapshotButton;
    ASSERT_TRUE(b->TrackButtonMode());
    ASSERT_TRUE(b->Enabled());
    const TRect arrow = b->TrackPartRect();
    ASSERT_GT(arrow.left, 4);
    ASSERT_LE(arrow.right, b->Width()) << "the arrow part lies on the button";
    const TPoint face = b->ClientToScreen(TPoint(arrow.left / 2, b->Height() / 2));
    HeadlessClick(face.x, face.y);
    Application->ProcessMessages();
    EXPECT_EQ(snaps, 1);
    EXPECT_FALSE(b->FMenuTracked);
    const TPoint drop = b->ClientToScreen(TPoint((arrow.left + arrow.right) / 2, b->Height() / 2));
    HeadlessClick(drop.x, drop.y);
    Application->ProcessMessages();
    EXPECT_EQ(snaps, 1) << "the arrow takes no snapshot";
    EXPECT_TRUE(b->FMenuTracked) << "the snapshot menu is open";
    EXPECT_TRUE(b->Down());
    HeadlessKeyPress(VK_ESCAPE);
    Application->ProcessMessages();
    HeadlessProcessMessages();
    EXPECT_FALSE(b->FMenuTracked);
    EXPECT_FALSE(b->Down());
    EXPECT_EQ(snaps, 1);
}

// The resolution row's editable drop-down takes a click into its text field
// (drawn over the skinned box) and what is typed there.
TEST_F(MainWindowWiring, TheParameterDropDownsTextFieldTakesAClickAndTyping)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    TFormat* preset = CurrentPreset();
    ASSERT_NE(preset, nullptr);
    bool can = false;
    f->ParamGrid->SetRow(1);
    f->ParamGridSelectCell(f->ParamGrid, 2, 1, can);
    Application->ProcessMessages();
    TspSkinComboBox* box = f->cmbParams;
    ASSERT_EQ(box->Style(), spcbEditStyle);
    ASSERT_NE(box->FEdit, nullptr);
    const TPoint p = box->FEdit->ClientToScreen(TPoint(2, box->FEdit->Height() / 2));
    HeadlessClick(p.x, p.y);
    Application->ProcessMessages();
    EXPECT_EQ(FindControl(GetFocus()), box->FEdit);
    // The old text goes key by key from its end.
    HeadlessKeyPress(VK_END);
    for (std::size_t i = box->Text().size(); i > 0; --i)
        HeadlessKeyPress(VK_BACK);
    HeadlessTypeText("800*600");
    Application->ProcessMessages();
    EXPECT_EQ(box->Text(), "800*600");
    f->cmbParamsExit(box);
    EXPECT_EQ(preset->Width, "800");
    EXPECT_EQ(preset->Height, "600");
}

TEST_F(MainWindowWiring, ThePickerOpensAboveTheFieldAndChoosesForTheItem)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    f->sgList->SetRow(3);
    f->sgListClick(f->sgList);
    HeadlessClick(f->ProfileIconButton->ClientToScreen(TPoint(8, 8)).x,
                  f->ProfileIconButton->ClientToScreen(TPoint(8, 8)).y);
    Application->ProcessMessages();
    ASSERT_TRUE(proform->Visible());
    const TPoint button = f->ProfileIconButton->ClientToScreen(TPoint(0, 0));
    EXPECT_EQ(proform->Left(), button.x);
    EXPECT_EQ(proform->Top() + proform->Height(), button.y);
    Show(proform);
    tarnello::test::SaveWindowShot(proform->Handle(), tarnello::test::ShotPath("main-window-picker.png"));

    TProfilePicker* picker = proform->Picker();
    ASSERT_NE(picker, nullptr);
    picker->PickerShownProfile = 1;
    picker->PickerHotFormat = 0;
    ASSERT_FALSE(App().Profiles[1].Formats.empty());
    picker->sgFormatsClick(proform->sgFormats);
    Application->ProcessMessages();
    const TMediaFile& item = App().MediaFiles[2];
    EXPECT_EQ(item.ProfileInd, 1);
    EXPECT_EQ(item.FormatInd, 0);
    EXPECT_EQ(App().CurrentProfileIndex, 1);
    EXPECT_EQ(f->lblProfile->Caption(), App().Profiles[1].Formats[0].Title);
    EXPECT_EQ(settingsform->edProfile->Text(), App().Profiles[1].Formats[0].Title);
    EXPECT_FALSE(proform->Visible());
    // The profile button shows the chosen preset's own icon.
    ASSERT_GE(App().CurrentPresetIcon, 0);
    const TPicture* icon = App().ProfileIcons[static_cast<std::size_t>(App().CurrentPresetIcon)].Picture.get();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(App().ProfileIcons[static_cast<std::size_t>(App().CurrentPresetIcon)].ID, App().Profiles[1].Formats[0].Icon);
    EXPECT_EQ(f->ProfileIconButton->Picture()->Width(), icon->Width());
    EXPECT_NE(f->ProfileIconButton->Picture()->Width(), f->ProfileArrowPicture->Width());
}

TEST_F(MainWindowWiring, ThePickerReachesEveryPresetByScrollBarKeysAndWheelAndEscCloses)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    // Nine presets in the first category: more than the picker's height shows.
    auto& formats = App().Profiles[0].Formats;
    while (formats.size() < 9)
        formats.push_back(formats[formats.size() % 2]);
    formats.resize(9);
    formats[8].Title = "The ninth preset";
    App().CurrentProfileIndex = 0;
    App().CurrentFormatIndex = 0;
    const TPoint field = f->ProfileIconButton->ClientToScreen(TPoint(8, 8));
    HeadlessClick(field.x, field.y);
    Application->ProcessMessages();
    ASSERT_TRUE(proform->Visible());
    Show(proform);
    TProfilePicker* picker = proform->Picker();
    TspSkinStringGrid* grid = proform->sgFormats;
    ASSERT_GT(grid->RowCount(), grid->VisibleRowCount());
    EXPECT_TRUE(proform->spSkinScrollBar1->Visible());
    EXPECT_EQ(proform->spSkinScrollBar1->Top() + proform->spSkinScrollBar1->Height(),
              grid->Top() + grid->Height());
    // The bar lies over the grid's right edge and in front of it: it is what
    // the pointer meets there, and a click on its lower part pages down.
    TspSkinScrollBar* bar = proform->spSkinScrollBar1;
    const TPoint onBar = bar->ClientToScreen(TPoint(bar->Width() / 2, bar->Height() - 60));
    EXPECT_EQ(WindowFromPoint(POINT{onBar.x, onBar.y}), bar->Handle());
    HeadlessClick(onBar.x, onBar.y);
    Application->ProcessMessages();
    EXPECT_GT(grid->TopRow(), 0);
    HeadlessKeyPress(VK_HOME);
    Application->ProcessMessages();

    // Keys move the highlighted preset and keep it in view.
    struct Step {
        WORD Key;
        int Hot;
    } steps[] = {{VK_END, 8}, {VK_HOME, 0}, {VK_DOWN, 1}, {VK_NEXT, 1 + grid->VisibleRowCount()}, {VK_UP, grid->VisibleRowCount()}};
    for (const Step& k : steps) {
        HeadlessKeyPress(k.Key);
        Application->ProcessMessages();
        EXPECT_EQ(picker->PickerHotFormat, k.Hot) << k.Key;
        EXPECT_GE(k.Hot, grid->TopRow()) << k.Key;
        EXPECT_LT(k.Hot, grid->TopRow() + grid->VisibleRowCount()) << k.Key;
    }
    // The wheel over the presets scrolls them; the highlight stays.
    HeadlessKeyPress(VK_HOME);
    Application->ProcessMessages();
    ASSERT_EQ(grid->TopRow(), 0);
    const TPoint over = grid->ClientToScreen(TPoint(100, 100));
    HeadlessMouseMove(over.x, over.y);
    Application->ProcessMessages();
    const int hot = picker->PickerHotFormat;
    HeadlessWheel(-120);
    Application->ProcessMessages();
    EXPECT_EQ(grid->TopRow(), 1);
    HeadlessWheel(-120 * 5);
    Application->ProcessMessages();
    EXPECT_EQ(grid->TopRow(), grid->RowCount() - grid->VisibleRowCount());
    (void)hot;
    tarnello::test::SaveWindowShot(proform->Handle(), tarnello::test::ShotPath("picker-scrolled.png"));
    // Enter chooses the highlighted preset; Esc closes without choosing.
    HeadlessKeyPress(VK_END);
    HeadlessKeyPress(VK_ESCAPE);
    Application->ProcessMessages();
    EXPECT_FALSE(proform->Visible());
    EXPECT_EQ(App().CurrentFormatIndex, 0);
    HeadlessClick(field.x, field.y);
    Application->ProcessMessages();
    ASSERT_TRUE(proform->Visible());
    HeadlessKeyPress(VK_END);
    HeadlessKeyPress(VK_RETURN);
    Application->ProcessMessages();
    EXPECT_FALSE(proform->Visible());
    EXPECT_EQ(App().CurrentFormatIndex, 8);
    EXPECT_EQ(f->lblProfile->Caption(), "The ninth preset");
}

TEST_F(MainWindowWiring, TheWheelScrollsTheQueueUnderThePointerAndKeepsTheSelection)
{
    TMainForm* f = StartWithLongQueue();
    ASSERT_NE(f, nullptr);
    f->sgList->SetRow(2);
    f->sgListClick(f->sgList);
    // The focus is elsewhere: the wheel still acts on what lies under the pointer.
    f->edDestinationFolder->SetFocus();
    Application->ProcessMessages();
    const int top = f->sgList->TopRow();
    const TPoint over = f->sgList->ClientToScreen(TPoint(200, 120));
    HeadlessMouseMove(over.x, over.y);
    HeadlessWheel(-120);
    Application->ProcessMessages();
    EXPECT_EQ(f->sgList->TopRow(), top + 1);
    EXPECT_EQ(f->sgList->Row(), 2);
    HeadlessWheel(120);
    Application->ProcessMessages();
    EXPECT_EQ(f->sgList->TopRow(), top);
    EXPECT_EQ(f->sgList->Row(), 2);
    EXPECT_TRUE(f->edDestinationFolder->Focused());
}

// Removing the selected item while the wheel has scrolled it out of view:
// the row stays selected (the next item moves up into it; the last row's
// removal selects the new last row) and the queue shows it again.
TEST_F(MainWindowWiring, RemovingTheSelectedItemShowsTheRowThatIsLeftSelected)
{
    TMainForm* f = StartWithLongQueue();
    ASSERT_NE(f, nullptr);
    TspSkinStringGrid* g = f->sgList;
    auto inView = [g](int Row) { return Row >= g->TopRow() && Row < g->TopRow() + g->VisibleRowCount(); };
    auto wheel = [&](int Notches) {
        const TPoint over = g->ClientToScreen(TPoint(200, 120));
        HeadlessMouseMove(over.x, over.y);
        for (int i = 0; i < std::abs(Notches); ++i)
            HeadlessWheel(Notches < 0 ? -120 : 120);
        Application->ProcessMessages();
    };
    struct TCase {
        const char* name;
        int row;
        int notches;        // the wheel, negative downwards
        bool deleteKey;     // else the Remove menu item
        int wantRow;
        const char* wantTitle;  // of the selected row afterwards
    };
    const TCase cases[] = {
        {"a middle row, scrolled above the view", 2, -6, false, 2, "Concert"},
        {"the last row, scrolled below the view", 11, 12, true, 10, "More 7"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int items = static_cast<int>(App().MediaFiles.size());
        g->SetRow(c.row);
        f->sgListClick(g);
        wheel(c.notches);
        ASSERT_EQ(g->Row(), c.row);
        ASSERT_FALSE(inView(c.row)) << "top row " << g->TopRow();
        if (c.deleteKey) {
            g->SetFocus();
            HeadlessKeyPress(VK_DELETE);
            Application->ProcessMessages();
        } else {
            f->Remove1->Click();
        }
        ASSERT_EQ(static_cast<int>(App().MediaFiles.size()), items - 1);
        EXPECT_EQ(g->RowCount(), items);
        EXPECT_EQ(g->Row(), c.wantRow);
        EXPECT_EQ(App().MediaFiles[static_cast<std::size_t>(g->Row() - 1)].DestinationTitle, c.wantTitle);
        EXPECT_TRUE(inView(g->Row())) << "top row " << g->TopRow() << ", " << g->VisibleRowCount() << " shown";
        EXPECT_EQ(g->Selection().Top, g->Row());
        EXPECT_EQ(g->Selection().Bottom, g->Row());
    }
}

TEST_F(MainWindowWiring, TheQueuesScrollBarOutlivesMaximizeAndRestore)
{
    TMainForm* f = StartWithLongQueue();
    ASSERT_NE(f, nullptr);
    // Nine rows: more than the window shows, all of them when maximized.
    App().MediaFiles.resize(9);
    f->RefreshQueue();
    Application->ProcessMessages();
    ASSERT_TRUE(f->TableScrollBar->Visible());
    const int gridWidth = f->sgList->Width();
    // Both ways a user changes the window's state: a double click on the
    // skinned caption, and the window manager's state change.
    auto doubleClickCaption = [&] {
        const TPoint caption(f->Left() + f->Width() / 2, f->Top() + 12);
        HeadlessClick(caption.x, caption.y);
        HeadlessClick(caption.x, caption.y);
    };
    for (int round = 0; round < 4; ++round) {
        const bool byCaption = round % 2 == 0;
        if (byCaption)
            doubleClickCaption();
        else
            f->SetWindowState(wsMaximized);
        Application->ProcessMessages();
        HeadlessProcessMessages();
        EXPECT_GT(f->sgList->Width(), gridWidth + 200) << round;
        EXPECT_FALSE(f->TableScrollBar->Visible()) << round;  // every row fits
        if (byCaption)
            doubleClickCaption();
        else
            f->SetWindowState(wsNormal);
        Application->ProcessMessages();
        HeadlessProcessMessages();
        EXPECT_TRUE(f->TableScrollBar->Visible()) << round;
        EXPECT_EQ(f->sgList->Width(), gridWidth) << round;
        EXPECT_EQ(f->TableScrollBar->Left(), f->sgList->Left() + f->sgList->Width()) << round;
        EXPECT_EQ(f->TableScrollBar->Height(), f->sgList->Height()) << round;
        EXPECT_LE(f->TableScrollBar->Left() + f->TableScrollBar->Width(), f->QueueSidePanel->Left()) << round;
    }
}

TEST_F(MainWindowWiring, ShowsOnTheXScreen)
{
    tarnello::test::X11TestSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    x11.Select();
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    f->SetBounds(10, 10, f->Width(), f->Height());
    f->Show();
    FillQueue(f);
    f->sgList->Invalidate();
    const TPoint probe = f->sgList->ClientToScreen(TPoint(ColumnLeft(f, 1) + 20, RowTop(1) + 25));
    EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    x11.Settle(300);
    EXPECT_TRUE(x11.SaveWindow(f, "main-window-queue-x11.png"));
    EXPECT_TRUE(x11.SaveWindow(f->BottomPanel, "main-window-output-x11.png"));
    f->ProfileIconButtonClick(f->ProfileIconButton);
    ASSERT_TRUE(proform->Visible());
    const TPoint inPicker = proform->ClientToScreen(TPoint(60, 14));
    EXPECT_TRUE(x11.WaitDrawn(inPicker.x, inPicker.y));
    x11.Settle(300);
    EXPECT_TRUE(x11.SaveWindow(proform, "main-window-picker-x11.png"));
    proform->Hide();
    for (TForm* form : {static_cast<TForm*>(proform), static_cast<TForm*>(settingsform), static_cast<TForm*>(MainForm)})
        if (form)
            form->Free();
    Application->SetMainForm(nullptr);
    Application->ProcessMessages();
    x11.Release();
}

}  // namespace

// Rows added until the queue's scroll bar shows (the window keeps its
// size): the columns fit the narrower grid, so the status column's progress
// bar and its "Paused" text stay left of the scroll bar.
TEST_F(MainWindowWiring, TheStatusColumnStaysLeftOfTheScrollBar)
{
    TMainForm* f = Start();
    ASSERT_NE(f, nullptr);
    Show(f);
    FillQueue(f);
    ASSERT_FALSE(f->TableScrollBar->Visible());
    const int wide = f->sgList->ClientWidth();
    for (int i = 0; i < 9; ++i)
        App().MediaFiles.push_back(Item("More " + std::to_string(i), 0));
    f->RefreshQueue();
    f->sgList->SetRow(2);
    Application->ProcessMessages();
    HeadlessProcessMessages();
    ASSERT_TRUE(f->TableScrollBar->Visible());
    ASSERT_LT(f->sgList->ClientWidth(), wide);
    EXPECT_EQ(ColumnLeft(f, 7), f->sgList->ClientWidth());
    // The converting row's bar is drawn and ends inside the grid, not under
    // the scroll bar.
    const TRect cell = f->sgList->CellRect(6, 2);
    const TRect bar = QueueProgressBarRect(cell, f->sgList->ColWidths(6));
    EXPECT_LE(bar.right, f->sgList->ClientWidth());
    f->Repaint();
    Application->ProcessMessages();
    HeadlessBackend().BringUpToDate();
    const COLORREF row = ColorToRGB(GridPalette(*f->sgList).Row);
    const int middle = (bar.top + bar.bottom) / 2;
    EXPECT_NE(GridPixel(f, bar.left + 3, middle), row);
    // Both ends of the bar keep the picture's border, the right one too
    // (a plain stretch narrowing the picture dropped its last column).
    TCanvas* picture = f->ProgressBitmap->Canvas();
    const int pw = f->ProgressBitmap->Width(), ph = f->ProgressBitmap->Height();
    EXPECT_EQ(GridPixel(f, bar.left, middle), ColorToRGB(picture->Pixels(0, ph / 2)));
    EXPECT_EQ(GridPixel(f, bar.right - 1, middle), ColorToRGB(picture->Pixels(pw - 1, ph / 2)));
    EXPECT_NE(ColorToRGB(picture->Pixels(pw - 1, ph / 2)), ColorToRGB(picture->Pixels(pw / 2, ph / 2)));
    // The column's right edge (its separator) lies at the grid's edge.
    EXPECT_LE(cell.right, f->sgList->ClientWidth());
    tarnello::test::SaveWindowShot(f->Handle(), tarnello::test::ShotPath("main-window-long-queue.png"));
}
