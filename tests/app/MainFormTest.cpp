// The main window and its small windows headless on the memory screen: the
// creation against a temporary home with the generated skin, without a skin
// and in Spanish, the menu commands and web links, the hot keys and dropped
// files reaching their hooks, the closing's clean-up, and screenshots
// (main-window-*.png, about-window.png, log-window.png in the test folder).
#include "app/core/EventsLog.h"
#include "app/core/ProductLinks.h"
#include "app/core/TaskBuilder.h"
#include "app/core/Translation.h"
#include "app/windows/AboutForm.h"
#include "app/windows/ErrorForm.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/LogForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/UserMessages.h"
#include "app/core/Settings.h"
#include "platform/classes/Registry.h"
#include "skin/lists/SkinMessage.h"
#include "platform/backend/Headless.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Clock.h"
#include "platform/shell/ShellIcons.h"
#include "platform/rtl/Threads.h"
#include "platform/user/User.h"
#include "skin/lists/DialogsTestSupport.h"
#include "skin/lists/OpenDialog.h"
#include "app/windows/MainWindowConversion.h"

#include "AppTestSupport.h"

#include <chrono>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;
using tarnello::test::AppTest;
using tarnello::test::BuildFolder;

namespace {

std::string OutPath(const std::string& Name)
{
    const char* dir = std::getenv("TARNELLO_TEST_TMP");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + Name;
}

class MainFormTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        HeadlessReset();
        RegisterApplicationClasses();
        SetFormPictureFolder(BuildFolder() + "/pictures");
        MainFormHooks() = TMainFormHooks{};
    }
    void TearDown() override
    {
        for (TForm* f : {static_cast<TForm*>(AboutForm), static_cast<TForm*>(LogForm),
                         static_cast<TForm*>(FileInfoForm), static_cast<TForm*>(ErrorForm), static_cast<TForm*>(MainForm)})
            if (f)
                f->Free();
        AboutForm = nullptr;
        LogForm = nullptr;
        FileInfoForm = nullptr;
        ErrorForm = nullptr;
        Application->SetMainForm(nullptr);
        MainFormHooks() = TMainFormHooks{};
        Application->ProcessMessages();
        HeadlessReset();
        AppTest::TearDown();
    }
    // A program folder with the build's data, with or without the skin.
    std::string ProgramFolder(bool WithSkin)
    {
        const std::string folder = dir_.file(WithSkin ? "program" : "program-plain");
        fs::create_directories(folder);
        for (const char* part : {"languages", "tarnello-profiles"})
            fs::create_directory_symlink(BuildFolder() + "/" + part, folder + "/" + part);
        if (WithSkin)
            fs::create_directory_symlink(BuildFolder() + "/skin-new", folder + "/skin-new");
        return folder + "/";
    }
    TMainForm* Start(bool WithSkin)
    {
        App().ProgramFolder = ProgramFolder(WithSkin);
        Application->CreateForm(MainForm);
        EXPECT_NE(MainForm, nullptr);
        return MainForm;
    }
    void ShowAndShoot(TForm* F, const std::string& Name)
    {
        F->Show();
        Application->ProcessMessages();
        F->Repaint();
        Application->ProcessMessages();
        tarnello::test::SaveWindowShot(F->Handle(), OutPath(Name));
    }
};

TEST_F(MainFormTest, StartsWithTheSkinAgainstAnEmptyHome)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    const auto& app = App();
    EXPECT_FALSE(app.HotKeysFailed);
    EXPECT_EQ(f->Caption(), "Tarnello");
    EXPECT_EQ(f->ClientHeight(), 592);
    EXPECT_EQ(f->AddButton->Caption(), "Add Files");
    EXPECT_EQ(f->spSkinStdLabel1->Caption(), "Profile:");
    EXPECT_EQ(f->MenuItem12->Caption(), "DVD Info");
    EXPECT_EQ(f->ProfileSaveAsButton->Hint(), "Save profile as...");
    // Folders in the temporary home; the output field shows the output folder.
    EXPECT_TRUE(fs::is_directory(app.TempFilesFolder)) << app.TempFilesFolder;
    EXPECT_EQ(f->edDestinationFolder->Text(), app.OutputPath);
    EXPECT_NE(app.OutputPath.find("Tarnello/Tarnello/Output"), std::string::npos);
    // Grids.
    EXPECT_EQ(f->ParamGrid->ColWidths(0), 20);
    EXPECT_EQ(f->ParamGrid->ColWidths(1), (f->ParamGrid->Width() - 20 - f->spSkinScrollBar3->Width()) / 2);
    EXPECT_EQ(f->ParamGrid->RowCount(), 10);
    // Both grids' scroll bars stand upright and take the upright skin piece
    // (the sideways one squeezed into 16 pixels drew a jagged line).
    for (TspSkinScrollBar* bar : {f->spSkinScrollBar3, f->TableScrollBar}) {
        EXPECT_EQ(bar->Kind(), sbVertical);
        EXPECT_EQ(bar->SkinDataName(), "vscrollbar");
    }
    EXPECT_EQ(f->sgList->ColWidths(2), 160);
    EXPECT_EQ(f->sgList->ColWidths(6), 110);
    EXPECT_EQ(f->sgList->RowHeights(0), 26);
    // Pictures of the skin folder and of the descriptions.
    EXPECT_FALSE(f->spSkinData1->Empty);
    EXPECT_TRUE(f->spDynamicSkinForm1->SkinSupport());
    // The file dialogs' pictures come from the skin folder: a folder is drawn.
    EXPECT_EQ(ShellImageList(false)->Image(siFolder).PixelBGRA(8, 9) >> 24, 0xFFu);
    EXPECT_EQ(ShellImageList(true)->Image(siFileVideo).PixelBGRA(16, 16) >> 24, 0xFFu);
    // The menu bar takes the skin's bar (and its height) although the form had
    // no window yet when the skin loaded.
    EXPECT_TRUE(f->spSkinMainMenuBar1->FSkinSupport);
    EXPECT_EQ(f->spSkinMainMenuBar1->Height(), 26);
    EXPECT_EQ(f->ToolbarButtons->Count(), 10);
    EXPECT_EQ(f->PlayerImages->Count(), 7);
    EXPECT_EQ(f->CustomProfileEditRemove->Count(), 4);
    EXPECT_EQ(f->LogoImage->Picture()->Width(), 200);
    EXPECT_EQ(f->imgProfileField->Picture()->Width(), f->ProfileComboImage->Picture()->Width());
    EXPECT_GT(f->ProgressBitmap->Width(), 0);
    EXPECT_EQ(f->imgCheck->Picture()->Width(), 13);
    EXPECT_EQ(f->imgConverted->Picture()->Width(), 32);
    EXPECT_TRUE(f->GettingStartedPanel->Visible());
    EXPECT_TRUE(f->imgPlayerArea->Visible());
    // Presets, filter, libraries.
    EXPECT_FALSE(app.Profiles.empty());
    EXPECT_EQ(app.CustomProfileIndex, static_cast<int>(app.Profiles.size()) - 1);
    EXPECT_EQ(app.OpenDialogFilter.substr(0, 26), "All Video & Audio Formats|");
    EXPECT_TRUE(PendingReports().empty());
    // The media libraries load once the window has first painted: it shows
    // without waiting for them.
    EXPECT_FALSE(f->MediaLibrariesLoaded);
    EXPECT_EQ(f->Quorvel, nullptr);
    ShowAndShoot(f, "main-window-skinned.png");
    // Bounded generously: loading the libraries under the sanitizers on a busy
    // machine takes seconds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!f->MediaLibrariesLoaded && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Application->ProcessMessages();
    }
    EXPECT_TRUE(f->MediaLibrariesLoaded);
    EXPECT_TRUE(PendingReports().empty());
}

// The open dialog of Add lists under each of the program's filters the
// files whose kinds the filter names, and only those: a folder holds one
// file of each kind any filter names ("*m2ts" names "clip.m2ts" as
// "*.m2ts" would); "All files" lists them all.
TEST_F(MainFormTest, TheOpenDialogListsUnderEachFilterTheFilesItNames)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    const auto splitAt = [](const std::string& AText, char ASep) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t at = AText.find(ASep); at != std::string::npos; at = AText.find(ASep, start)) {
            out.push_back(AText.substr(start, at - start));
            start = at + 1;
        }
        out.push_back(AText.substr(start));
        return out;
    };
    const std::vector<std::string> parts = splitAt(App().OpenDialogFilter, '|');
    ASSERT_EQ(parts.size() % 2, 0u) << App().OpenDialogFilter;
    const auto masksOf = [&](const std::string& AMask) {
        std::vector<std::string> masks;
        for (const std::string& m : splitAt(AMask, ';'))
            if (!m.empty())
                masks.push_back(m);
        return masks;
    };
    // One file for each mask: "*.mp4" gives "f7.mp4", "*m2ts" "f2.m2ts".
    const std::string folder = dir_.file("media");
    fs::create_directories(folder);
    std::map<std::string, std::string> fileOfMask;
    for (std::size_t i = 1; i < parts.size(); i += 2)
        for (const std::string& m : masksOf(parts[i])) {
            if (m == "*" || fileOfMask.count(m))
                continue;
            ASSERT_EQ(m[0], '*') << m;
            const std::string ext = m.size() > 1 && m[1] == '.' ? m.substr(1) : "." + m.substr(1);
            const std::string name = "f" + std::to_string(fileOfMask.size()) + ext;
            fileOfMask[m] = name;
            tarnello::test::WriteTextFile(folder + "/" + name, "x");
        }
    ASSERT_TRUE(fileOfMask.count("*m2ts")) << "the high-definition filter names *m2ts";
    App().OpenVideoDialogPath = folder;
    int filters = 0;
    liststest::TModalDriver driver({[&](TCustomForm* m) {
        auto* d = dynamic_cast<TspOpenDlgForm*>(m);
        ASSERT_NE(d, nullptr);
        TStrings* entries = d->FilterComboBox->Items();
        ASSERT_EQ(static_cast<std::size_t>(entries->Count()), parts.size() / 2);
        for (int e = 0; e < entries->Count(); ++e) {
            d->FilterComboBox->SetItemIndex(e);
            Application->ProcessMessages();
            const std::string mask = parts[static_cast<std::size_t>(e) * 2 + 1];
            std::set<std::string> expected, listed;
            for (const auto& [each, name] : fileOfMask) {
                const auto masks = masksOf(mask);
                if (mask == "*" || std::find(masks.begin(), masks.end(), each) != masks.end())
                    expected.insert(name);
            }
            for (int i = 0; i < d->FileListView->FolderCount(); ++i)
                listed.insert(d->FileListView->FolderAt(i)->DisplayName());
            EXPECT_EQ(listed, expected) << entries->Get(e) << ": " << mask;
            ++filters;
        }
        m->SetModalResult(mrCancel);
    }});
    EXPECT_TRUE(ChooseFilesInOpenDialog(*f).empty());
    EXPECT_EQ(driver.Done(), 1u);
    EXPECT_EQ(static_cast<std::size_t>(filters), parts.size() / 2);
}

TEST_F(MainFormTest, WithoutASkinTheOptionalPicturesHide)
{
    TMainForm* f = Start(false);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->GettingStartedPanel->Visible());
    EXPECT_FALSE(f->imgPlayerArea->Visible());
    EXPECT_EQ(f->LogoImage->Picture()->Graphic(), nullptr);
    // The entries stay, empty, so the buttons' indices still hold.
    EXPECT_EQ(f->ToolbarButtons->Count(), 10);
    EXPECT_EQ(f->ProgressBitmap->Width(), 0);
    ShowAndShoot(f, "main-window-plain.png");
}

// Without a skin the hints take the default look, in the main window's own
// hint font; the hints fade in whenever they are made translucent.
TEST_F(MainFormTest, WithoutASkinHintsShowInTheMainWindowsHintFont)
{
    TFakeClock clock{100000};
    TClockInstaller clockInstall{clock};
    TMainForm* f = Start(false);
    ASSERT_NE(f, nullptr);
    f->Show();
    Application->ProcessMessages();
    const TPoint p = f->ProfileSaveAsButton->ClientToScreen(TPoint(5, 5));
    HeadlessMouseMove(p.x, p.y);
    Application->ProcessMessages();
    HeadlessMouseMove(p.x + 1, p.y + 1);
    for (int i = 0; i < 80 && !(Application->HintWindow() && Application->HintWindow()->Active()); ++i) {
        clock.Advance(10);
        Application->ProcessMessages();
    }
    THintWindow* hint = Application->HintWindow();
    ASSERT_TRUE(hint && hint->Active());
    EXPECT_EQ(hint->Caption(), "Save profile as...");
    EXPECT_EQ(hint->Font()->Name(), "MS Sans Serif");
    EXPECT_EQ(hint->Font()->Height(), -11);
    EXPECT_TRUE(f->spSkinHint1->AlphaBlendAnimation);
    Application->CancelHint();
}

TEST_F(MainFormTest, ABrokenSkinStartsWithTheDefaultLooks)
{
    // A skin folder whose description and pictures are all garbage or cut short.
    const std::string program = ProgramFolder(false);
    const std::string skin = program + "skin-new/";
    fs::create_directories(skin);
    tarnello::test::WriteTextFile(skin + "skin.ini", "[garbage\n\x01\x02=\xff\n");
    for (const char* name : {"add_files.png", "play.png", "logo.png", "progress.bmp", "tablerow.bmp", "preview.bmp",
                             "gettingstarted0.bmp"})
        tarnello::test::WriteTextFile(skin + name, std::string(name) == "progress.bmp" ? "BM\x10" : "not a picture");
    App().ProgramFolder = program;
    Application->CreateForm(MainForm);
    TMainForm* f = MainForm;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->AddButton->Caption(), "Add Files");
    EXPECT_EQ(f->ToolbarButtons->Count(), 10);
    EXPECT_EQ(f->PlayerImages->Count(), 7);
    EXPECT_EQ(f->LogoImage->Picture()->Graphic(), nullptr);
    EXPECT_EQ(f->ProgressBitmap->Width(), 0);
    EXPECT_FALSE(f->spSkinMainMenuBar1->FSkinSupport);
    // An unreadable getting-started picture hides its panel like a missing one.
    EXPECT_FALSE(f->GettingStartedPanel->Visible());
    EXPECT_FALSE(App().Profiles.empty());
    ShowAndShoot(f, "main-window-broken-skin.png");
}

TEST_F(MainFormTest, AFirstStartInSpanishTranslatesTheCaptions)
{
    setenv("LANG", "es_ES.UTF-8", 1);
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(App().LanguageIndex, 1);
    EXPECT_EQ(f->AddButton->Caption(), "A\xC3\xB1" "adir archivos");
    EXPECT_EQ(f->StartButton->Caption(), "Convertir");
    EXPECT_TRUE(f->GettingStartedPanel->Visible());
    ShowAndShoot(f, "main-window-spanish.png");
}

// Rows of the custom profiles file the program cannot load are the user's
// own text: at the main window's first showing a plain message (no error
// report) names the file, in the language shown; the same rows are not
// told again at the next start, rows added since are
// (custom-rows-not-loaded-<language>.png).
TEST_F(MainFormTest, CustomRowsNotLoadedAreSaidPlainlyOnceNotAtEveryStart)
{
    const std::string unknown = "<ROW id=\"-5\" name=\"Hand made\" format_ext=\".mkv\"/>";
    const std::string another = "<ROW id=\"-1\" name=\"No extension\"/>";
    const auto fileWith = [](const std::vector<std::string>& Rows) {
        std::string t = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n<ROWDATA>\r\n"
                        "<ROW id=\"-1\" name=\"Mine\" format_ext=\".mp4\"/>\r\n";
        for (const std::string& r : Rows)
            t += r + "\r\n";
        return t + "</ROWDATA>\r\n</DATAPACKET>\r\n";
    };
    const struct {
        int Language;
        std::vector<std::string> Rows;
        const char* Said;  // nullptr: nothing is said
        const char* Shot;
    } starts[] = {
        {0, {unknown}, "Some rows of the custom profiles file are not profiles this program can load", "en"},
        {0, {unknown}, nullptr, nullptr},
        {1, {unknown, another}, "Algunas filas del archivo de perfiles personalizados", "es"},
        {1, {unknown, another}, nullptr, nullptr},
    };
    // A first start makes the folders; the file is the user's from then on.
    const std::string program = ProgramFolder(true);
    const auto startAgain = [&] {
        App().ProgramFolder = program;
        Application->CreateForm(MainForm);
        return MainForm;
    };
    ASSERT_NE(startAgain(), nullptr);
    const std::string file = App().AppDataFolder + "/custom-profiles.dat";
    for (const auto& start : starts) {
        SCOPED_TRACE(std::to_string(&start - starts) + ": " + (start.Said ? start.Said : "nothing said"));
        MainForm->Free();
        MainForm = nullptr;
        Application->ProcessMessages();
        ResetApplicationData();
        ClearPendingReports();
        {
            TRegistry reg;
            reg.SetRootKey(HKEY_CURRENT_USER);
            ASSERT_TRUE(reg.OpenKey(RegistryKey, true));
            reg.WriteInteger("language", start.Language);
        }
        tarnello::test::WriteTextFile(file, fileWith(start.Rows));
        TMainForm* f = startAgain();
        ASSERT_NE(f, nullptr);
        std::vector<std::string> said;
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            auto* box = dynamic_cast<TspMessageForm*>(m);
            said.push_back(box && box->Message ? box->Message->Caption() : m->Name());
            m->Repaint();
            Application->ProcessMessages();
            if (start.Shot)
                tarnello::test::SaveWindowShot(m->Handle(),
                                               OutPath("custom-rows-not-loaded-" + std::string(start.Shot) + ".png"));
            m->SetModalResult(mrOk);
        }});
        f->Show();
        Application->ProcessMessages();
        EXPECT_TRUE(PendingReports().empty()) << PendingReports().front().Message;
        if (start.Said) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].find(start.Said), 0u) << said[0];
            EXPECT_NE(said[0].find(file), std::string::npos) << said[0];
        } else {
            EXPECT_TRUE(said.empty()) << said[0];
        }
        // The rows stay in the file.
        EXPECT_EQ(tarnello::test::ReadTextFile(file), fileWith(start.Rows));
    }
}

TEST_F(MainFormTest, LinksHotKeysAndDropsReachTheirTargets)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    f->Show();
    Application->ProcessMessages();
    f->HomePage1->Click();
    f->Help2->Click();
    f->Support1->Click();
    f->ShareFirst1->Click();
    f->TweetButton->Click();
    const std::vector<std::string> expected = {product::HomePage, product::GuidePage, product::ContactPage,
                                               FirstShareUrl(), SecondShareUrl()};
    EXPECT_EQ(opened_, expected);

    std::vector<int> keys;
    MainFormHooks().RecorderHotKey = [&](TMainForm&, int Id) { keys.push_back(Id); };
    // Ctrl+Alt+P and Ctrl+Alt+D from the keyboard, a plain P does nothing.
    for (WORD vk : {WORD('P'), WORD('D')}) {
        HeadlessKeyDown(VK_CONTROL);
        HeadlessKeyDown(VK_MENU);
        HeadlessKeyPress(vk);
        HeadlessKeyUp(VK_MENU);
        HeadlessKeyUp(VK_CONTROL);
        Application->ProcessMessages();
    }
    HeadlessKeyPress('P');
    Application->ProcessMessages();
    EXPECT_EQ(keys, (std::vector<int>{1, 2}));

    std::vector<std::string> dropped;
    MainFormHooks().FilesDropped = [&](TMainForm&, const std::vector<std::string>& Files) { dropped = Files; };
    const TPoint p = f->sgList->ClientToScreen(TPoint(40, 40));
    ASSERT_TRUE(UserDropFiles(POINT{p.x, p.y}, {"/videos/a clip.mp4", "/videos/b.mkv"}));
    Application->ProcessMessages();
    EXPECT_EQ(dropped, (std::vector<std::string>{"/videos/a clip.mp4", "/videos/b.mkv"}));

    // The after-run choices switch, each through its own handler.
    EXPECT_TRUE(f->OpenOutputFolder1->OnClick == MakeEvent(f, &TMainForm::OpenOutputFolder1Click));
    EXPECT_TRUE(f->ShutdownComputer1->OnClick == MakeEvent(f, &TMainForm::ShutdownComputer1Click));
    EXPECT_TRUE(f->OpenOutputFolder1->Checked());
    EXPECT_FALSE(f->ShutdownComputer1->Checked());
    f->OpenOutputFolder1->Click();
    EXPECT_FALSE(f->OpenOutputFolder1->Checked());
    EXPECT_FALSE(f->ShutdownComputer1->Checked());
    f->ShutdownComputer1->Click();
    EXPECT_TRUE(f->ShutdownComputer1->Checked());
    EXPECT_FALSE(f->OpenOutputFolder1->Checked());
    // Properties from both menus and the queue's side button; the status
    // refresh timer of a run.
    for (TMenuItem* item : {f->FileInformation1, f->FileInformation2})
        EXPECT_TRUE(item->OnClick == MakeEvent(f, &TMainForm::FileInformation1Click)) << item->Name();
    EXPECT_TRUE(f->spSkinButton5->OnClick == MakeEvent(f, &TMainForm::FileInformation1Click));
    ASSERT_NE(f->ProcessUpdateTimer, nullptr);
    EXPECT_EQ(f->ProcessUpdateTimer->Name(), "ProcessUpdateTimer");
    EXPECT_EQ(f->ProcessUpdateTimer->Interval(), 500u);
    EXPECT_TRUE(f->ProcessUpdateTimer->OnTimer() == MakeEvent(f, &TMainForm::ProcessUpdateTimerTimer));
}

TEST_F(MainFormTest, ClosingSavesAndRemovesOnlyThisRunsFiles)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    f->Show();
    Application->ProcessMessages();
    auto& app = App();
    const std::string mine = app.TempFilesFolder + "/my notes.txt";
    const std::string recording = app.TempFilesFolder + "/Record 2026-12-11, 08_00_00.mp4";
    tarnello::test::WriteTextFile(mine, "keep");
    tarnello::test::WriteTextFile(recording, "rec");
    const std::string run = MakeRunFolder();
    ASSERT_FALSE(run.empty());
    const std::string part = TemporaryPartName(run, 0, ".mp4");
    tarnello::test::WriteTextFile(part, "part");
    app.RunTempFiles.push_back(part);
    bool stopped = false;
    MainFormHooks().StopPreview = [&](TMainForm&) { stopped = true; };
    // Not the application's main window here: closing runs the same handlers
    // but leaves the test program's message loop running for later tests.
    Application->SetMainForm(nullptr);
    f->Exit1->Click();
    Application->ProcessMessages();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(run));
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_TRUE(fs::is_directory(app.TempFilesFolder));
    // The hot keys are free again.
    EXPECT_TRUE(RegisterHotKey(nullptr, 7, MOD_ALT | MOD_CONTROL, 'P'));
    UnregisterHotKey(nullptr, 7);
}

TEST_F(MainFormTest, TheSmallWindowsTakeTheirTexts)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    Application->CreateForm(LogForm);
    Application->CreateForm(AboutForm);
    Application->CreateForm(FileInfoForm);
    Application->CreateForm(ErrorForm);
    ASSERT_TRUE(LogForm && AboutForm && FileInfoForm && ErrorForm);
    EXPECT_EQ(LogForm->Caption(), "Events Log");
    EXPECT_EQ(ErrorForm->Caption(), "Error!");
    EXPECT_EQ(FileInfoForm->spSkinStdLabel6->Caption(), "Bit Rate:");
    EXPECT_EQ(AboutForm->lblversion->Caption(), "Version 1.0");
    // The two links open the home page and a mail to the support address.
    opened_.clear();
    AboutForm->lblHomePage->Click();
    AboutForm->lblSupport->Click();
    EXPECT_EQ(opened_, (std::vector<std::string>{product::HomePage, std::string("mailto:") + SupportAddress}));
    // Without a browser or mail program each link says what it could not open.
    std::vector<std::string> said;
    SetShellOpenHandler([](const std::string&) { return false; });
    UserMessageBox() = [&](const std::string& Text, TMsgDlgType, TMsgDlgButtons) {
        said.push_back(Text);
        return static_cast<int>(mrOk);
    };
    AboutForm->lblHomePage->Click();
    AboutForm->lblSupport->Click();
    UserMessageBox() = nullptr;
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0].rfind("Could not open " + std::string(product::HomePage) + "\n", 0), 0u) << said[0];
    EXPECT_EQ(said[1].rfind("Could not open mailto:" + std::string(SupportAddress) + "\n", 0), 0u) << said[1];
    const std::string notice = AboutForm->lblNotice->Caption();
    ASSERT_GE(notice.size(), 5u);
    EXPECT_EQ(notice.back(), '.');

    AddLogLine("First line");
    AddUntimedLogLine("Second line");
    LogForm->FillLog();
    ASSERT_GE(LogForm->mmoLog->Lines()->Count(), 2);
    EXPECT_EQ(LogForm->mmoLog->Lines()->Strings(LogForm->mmoLog->Lines()->Count() - 1), "Second line");
    ShowAndShoot(LogForm, "log-window.png");
    ShowAndShoot(AboutForm, "about-window.png");
    EXPECT_EQ(AboutForm->LogoImage->Picture()->Width(), 200);  // copied from the main window
    ShowAndShoot(FileInfoForm, "fileinfo-window.png");
    ErrorForm->lblErrorText->SetCaption("Cannot open the file.");
    ShowAndShoot(ErrorForm, "error-window.png");
}

// Send with no mail program to take the report: after the error window a
// message says the report went nowhere and where to write, in the language
// shown (report-not-sent-en.png, report-not-sent-es.png).
TEST_F(MainFormTest, AReportThatCannotBeHandedOnSaysSoInTheLanguageShown)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    Application->CreateForm(ErrorForm);
    ASSERT_NE(ErrorForm, nullptr);
    SetErrorReportWindow(ErrorForm);
    int opened = 0;
    SetShellOpenHandler([&](const std::string&) {
        ++opened;
        return false;
    });
    ASSERT_EQ(LoadLanguages(App().ProgramFolder + "languages/", nullptr), "");
    const struct {
        int language;
        const char *start, *shot;
    } cases[] = {{0, "The report could not be sent", "report-not-sent-en.png"},
                 {1, "No se pudo enviar el informe", "report-not-sent-es.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        App().ShownLanguageIndex = c.language;
        EXPECT_EQ(ReportNotSentText().rfind(c.start, 0), 0u) << ReportNotSentText();
        TCustomForm* told = nullptr;
        liststest::TModalDriver driver({[](TCustomForm* m) {
                                            EXPECT_EQ(m, ErrorForm);
                                            m->SetModalResult(1);  // Send
                                        },
                                        [&](TCustomForm* m) {
                                            told = m;
                                            m->Repaint();
                                            Application->ProcessMessages();
                                            tarnello::test::SaveWindowShot(m->Handle(), OutPath(c.shot));
                                            m->SetModalResult(mrOk);
                                        }});
        const int before = opened;
        SendErrorReport("Cannot open the file.", "CLM_X");
        EXPECT_EQ(opened, before + 1);
        EXPECT_EQ(driver.Done(), 2u);
        EXPECT_NE(told, nullptr);
        EXPECT_NE(told, ErrorForm);
    }
    App().ShownLanguageIndex = 0;
}

// Send on a machine whose mail opener starts but finds no mail program
// (xdg-open ends with a failure): once it has failed the user is told, and
// where to write.
TEST_F(MainFormTest, AReportWhoseMailOpenerFailsSaysSoOnceItHasFailed)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    Application->CreateForm(ErrorForm);
    ASSERT_NE(ErrorForm, nullptr);
    SetErrorReportWindow(ErrorForm);
    const std::string bin = dir_.file("bin"), ran = dir_.file("ran");
    fs::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\necho \"$1\" >> '" << ran << "'\nexit 3\n";
    }
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    SetShellOpenHandler(nullptr);
    std::vector<std::string> told;
    UserMessageBox() = [&](const std::string& Text, TMsgDlgType, TMsgDlgButtons) {
        told.push_back(Text);
        return static_cast<int>(mrOk);
    };
    liststest::TModalDriver driver({[](TCustomForm* m) {
        EXPECT_EQ(m, ErrorForm);
        m->SetModalResult(1);  // Send
    }});
    SendErrorReport("Cannot open the file.", "CLM_X");
    EXPECT_EQ(driver.Done(), 1u);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (told.empty() && std::chrono::steady_clock::now() < limit) {
        CheckSynchronize(20);
        Application->ProcessMessages();
    }
    ::setenv("PATH", path.c_str(), 1);
    UserMessageBox() = nullptr;
    EXPECT_TRUE(fs::exists(ran));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], ReportNotSentText());
    EXPECT_NE(told[0].find(SupportAddress), std::string::npos) << told[0];
}

TEST_F(MainFormTest, TheEventsLogKeepsWholeLinesAndScrollsBothWays)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    Application->CreateForm(LogForm);
    ASSERT_NE(LogForm, nullptr);
    App().EventsLog->Clear();
    const std::string longText = "File load error: /home/user/Videos/A folder with a rather long name/"
                                 "and a file whose name goes on and on.mkv: Invalid data found when processing input";
    for (int i = 0; i < 40; ++i)
        AddLogLine(longText + "\n");  // a library's message ends with its own line break
    ShowAndShoot(LogForm, "log-window-long.png");
    TspSkinMemo* memo = LogForm->mmoLog;
    ASSERT_EQ(memo->Lines()->Count(), 40);
    for (int i = 0; i < memo->Lines()->Count(); ++i)
        EXPECT_NE(memo->Lines()->Strings(i).find("processing input"), std::string::npos) << i;
    EXPECT_EQ(memo->Lines()->Strings(0).back(), 't');
    // The lines are not broken into the window's width, and the bars show.
    EXPECT_FALSE(memo->WordWrap());
    EXPECT_TRUE(LogForm->LogVScrollBar->Visible() && LogForm->LogVScrollBar->Enabled());
    EXPECT_TRUE(LogForm->LogHScrollBar->Visible() && LogForm->LogHScrollBar->Enabled());
    EXPECT_GT(LogForm->LogHScrollBar->Max(), memo->ClientWidth());
    LogForm->Hide();
}

TEST_F(MainFormTest, TheErrorWindowShowsAWholeLongMessageAndAnswersEscAndEnter)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    Application->CreateForm(ErrorForm);
    ASSERT_NE(ErrorForm, nullptr);
    const std::string message =
        "Cannot set output file: Could not open \"/home/user/Videos/Read only folder/Holiday at the sea.mp4\": "
        "Permission denied\r\nPlease choose other output folder or rename output file.";
    struct Case {
        WORD Key;
        int Result;
    } cases[] = {{VK_ESCAPE, 2}, {VK_RETURN, 1}};
    for (const Case& c : cases) {
        ErrorForm->lblErrorText->SetCaption(message);
        ErrorForm->SetModalResult(mrNone);
        ShowAndShoot(ErrorForm, "error-window-long.png");
        TspSkinStdLabel* text = ErrorForm->lblErrorText;
        int width = text->Width(), height = 0;
        ASSERT_TRUE(text->CanAutoSize(width, height));
        // Every wrapped line fits, and what follows starts below them.
        EXPECT_GE(text->Height(), height);
        EXPECT_GT(text->Height(), 34);
        EXPECT_LE(width, text->Width());
        EXPECT_GE(ErrorForm->spSkinStdLabel2->Top(), text->Top() + text->Height());
        EXPECT_GE(ErrorForm->SendButton->Top(), ErrorForm->spSkinStdLabel2->Top() + ErrorForm->spSkinStdLabel2->Height());
        EXPECT_LE(ErrorForm->SendButton->Top() + ErrorForm->SendButton->Height(), ErrorForm->ClientHeight());
        EXPECT_LE(ErrorForm->spSkinButton1->Left() + ErrorForm->spSkinButton1->Width(), ErrorForm->ClientWidth());
        HeadlessKeyPress(c.Key);
        Application->ProcessMessages();
        EXPECT_EQ(ErrorForm->ModalResult(), c.Result) << c.Key;
        ErrorForm->Hide();
    }
    // A short message keeps the stored layout.
    ErrorForm->lblErrorText->SetCaption("Cannot open the file.");
    ShowAndShoot(ErrorForm, "error-window.png");
    EXPECT_EQ(ErrorForm->ClientHeight(), 140);
    EXPECT_EQ(ErrorForm->ClientWidth(), 375);
}

TEST_F(MainFormTest, TheVideoPropertiesWindowClosesOnEscAndEnter)
{
    TMainForm* f = Start(true);
    ASSERT_NE(f, nullptr);
    Application->CreateForm(FileInfoForm);
    ASSERT_NE(FileInfoForm, nullptr);
    for (WORD key : {VK_ESCAPE, VK_RETURN}) {
        FileInfoForm->SetModalResult(mrNone);
        ShowAndShoot(FileInfoForm, "fileinfo-window.png");
        HeadlessKeyPress(key);
        Application->ProcessMessages();
        EXPECT_EQ(FileInfoForm->ModalResult(), mrOk) << key;
        FileInfoForm->Hide();
    }
}

}  // namespace
