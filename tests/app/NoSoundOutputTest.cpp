// A song with its cover where no sound output opens (SDL's sound driver set
// to one that does not exist, as on a computer without a working sound
// output), in the main window's preview and in the trim and edit windows,
// each with the engine's players as the program gives them their libraries
// and their own SDL copies: the user is told plainly, in the language the
// windows show, once per showing of a window (the edit window's two players
// fail together), once it is on the screen, and once per Play of the
// preview; no error report is made; the windows go on answering (Play,
// Pause and Stop open nothing more, Cancel and OK close them) and the item
// keeps what it had.
#include "app/core/EventsLog.h"
#include "app/core/Translation.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreviewPanel.h"
#include "engine/bindings/FFLoad.h"
#include "platform/backend/Headless.h"
#include "platform/classes/StringList.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/user/Window.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/controls/SkinLabels.h"
#include "skin/controls/SkinTrackBars.h"
#include "skin/core/SkinData.h"
#include "skin/lists/DialogsTestSupport.h"

#include "AppTestSupport.h"
#include "ConversionTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using tarnello::test::BuildFolder;

// The sound driver SDL is asked for, one that does not exist, while the
// object lives.
class TNoSoundDriver {
public:
    TNoSoundDriver()
    {
        if (const char* v = std::getenv("SDL_AUDIODRIVER"))
            FOld = v;
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    }
    ~TNoSoundDriver()
    {
        if (FOld)
            setenv("SDL_AUDIODRIVER", FOld->c_str(), 1);
        else
            unsetenv("SDL_AUDIODRIVER");
    }
    TNoSoundDriver(const TNoSoundDriver&) = delete;
    TNoSoundDriver& operator=(const TNoSoundDriver&) = delete;

private:
    std::optional<std::string> FOld;
};

// The parameter: the language the windows show (0 English, 1 Spanish).
class NoSoundOutput : public tarnello::test::AppTest, public ::testing::WithParamInterface<int> {
protected:
    // The suite holds the libraries, as the other players' tests do.
    static void SetUpTestSuite() { FFLoader().Load(PlayerLibraries); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    void SetUp() override
    {
        AppTest::SetUp();
        HeadlessReset();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        App().SkinFolder = BuildFolder() + "/skin-new";
        if (GetParam() == 1) {
            ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
            App().ShownLanguageIndex = 1;
        }
        Song = dir_.file("song.mp3");
        ASSERT_TRUE(tarnello::test::MakeCoverSong(Song, 3, "0x2040E0"));
        TMediaFile item;
        item.Source = Song;
        item.SourceTitleExt = "song.mp3";
        item.DestinationTitle = "song";
        item.SourceWidth = 96;
        item.SourceHeight = 64;
        item.TimeEnd = item.TrimmedLength = 3000000;
        item.Volume = 100;
        App().MediaFiles.push_back(std::move(item));
        Skin = std::make_unique<TspSkinData>(nullptr);
        ASSERT_TRUE(Skin->LoadFromFile(App().SkinFolder + "/skin.ini"));
    }
    void TearDown() override
    {
        for (TForm** f : {reinterpret_cast<TForm**>(&ClipForm), reinterpret_cast<TForm**>(&CropForm)})
            if (*f) {
                (*f)->Free();
                *f = nullptr;
            }
        Skin.reset();
        Application->ProcessMessages();
        HeadlessReset();
        AppTest::TearDown();
    }
    // A window as the program makes it; its plain messages are kept (the
    // program shows them in the main window's message box), its error
    // reports go where the program sends them.
    template <class F>
    void Prepare(F*& Form, int Row)
    {
        Application->CreateForm(Form);
        AssignSkinData(Form, Skin.get());
        Form->SelectedRow = [Row] { return Row; };
        F** const shown = &Form;
        Form->ShowMessage = [this, shown](const std::string& m) {
            Messages.push_back(m);
            SaidOverTheWindow.push_back(IsWindowVisible((*shown)->Handle()) != 0);
        };
        Form->PrimaryButtonDown = [] { return false; };
        Form->SetBounds(20, 20, Form->Width(), Form->Height());
    }
    static void Click(TControl* AButton)
    {
        const TPoint p = AButton->ClientToScreen(TPoint(AButton->Width() / 2, AButton->Height() / 2));
        HeadlessClick(p.x, p.y);
        Pump();
    }
    static void Pump()
    {
        Application->ProcessMessages();
        HeadlessProcessMessages();
    }
    // Shows Form modally; Steps runs inside, then the window must have closed
    // itself with Result.
    template <class F>
    void ShowModally(F* Form, const std::function<void()>& Steps, int Result)
    {
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            EXPECT_EQ(m, Form);
            Steps();
        }});
        EXPECT_EQ(Form->ShowModal(), Result) << "the window did not close itself";
        EXPECT_EQ(driver.Done(), 1u);
    }
    // The error reports made, one a line.
    static std::string ReportsMade()
    {
        std::string made;
        for (const TPendingReport& r : PendingReports())
            made += r.Mark + " " + r.Message + "\n";
        return made;
    }
    // The events log's lines that name the missing sound output.
    int SoundOutputLogLines() const
    {
        const std::string log = App().EventsLog->Text(), line = Song + ": no sound output could be opened.";
        int n = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + line.size()))
            ++n;
        return n;
    }
    std::string Told() const
    {
        return GetParam() == 1 ? "No se ha podido abrir ninguna salida de sonido: el sonido no se puede reproducir."
                               : "No sound output could be opened: the sound cannot be played.";
    }

    TNoSoundDriver NoDriver;
    std::string Song;
    std::unique_ptr<TspSkinData> Skin;
    std::vector<std::string> Messages;
    // For each message of a window: the window was on the screen.
    std::vector<bool> SaidOverTheWindow;
};

// The edit window: one message as it opens (not one per player), none at
// Play, Pause or Stop, the window answering and closing with Cancel; shown
// again, it says it once more.
TEST_P(NoSoundOutput, TheEditWindowSaysSoOnceAsItOpensAndStaysUsable)
{
    Prepare(CropForm, 1);
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        Messages.clear();
        SaidOverTheWindow.clear();
        ShowModally(CropForm, [&] {
            EXPECT_EQ(Messages, std::vector<std::string>{Told()});
            EXPECT_EQ(SaidOverTheWindow, std::vector<bool>{true}) << "said before the window showed";
            EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
            // (the players' road is the program's: each through its own SDL copy)
            EXPECT_TRUE(CropForm->DIRudidi1->SDLLibLoaded());
            EXPECT_TRUE(CropForm->DIRudidi2->SDLLibLoaded());
            for (TControl* b : {static_cast<TControl*>(CropForm->PlayButton), static_cast<TControl*>(CropForm->PauseButton),
                                static_cast<TControl*>(CropForm->StopButton), static_cast<TControl*>(CropForm->PlayButton)})
                Click(b);
            EXPECT_FALSE(CropForm->PlayButton->Down()) << "nothing plays";
            EXPECT_EQ(Messages.size(), 1u) << "said again at Play";
            EXPECT_EQ(CropForm->DIRudidi1->PlayState(), psStop);
            EXPECT_EQ(CropForm->DIRudidi2->PlayState(), psStop);
            // the window answers: the adjustments' page, a box ticked
            Click(CropForm->chFlipVertical);
            EXPECT_TRUE(CropForm->chFlipVertical->Checked());
            Click(CropForm->spSkinButton5);  // Cancel
        }, mrCancel);
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_EQ(SoundOutputLogLines(), showing);
        EXPECT_FALSE(App().MediaFiles[0].FlipVertical) << "Cancel wrote the item";
    }
}

// The edit window shown on a clip (its pictures play without the sound),
// then on the song it cannot open: the window shows the song's own values,
// and OK writes them back, none of the clip's.
TEST_P(NoSoundOutput, TheEditWindowOnTheSongAfterAClipShowsAndKeepsTheSongsValues)
{
    const std::string clip = dir_.file("clip.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                                               "sine=d=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "
                                               "-shortest"));
    TMediaFile film;
    film.Source = clip;
    film.SourceWidth = 320;
    film.SourceHeight = 240;
    film.CropLeft = film.CropRight = 40;
    film.CropTop = film.CropBottom = 30;
    film.Brightness = 20;
    film.FlipVertical = true;
    film.Volume = 150;
    App().MediaFiles.insert(App().MediaFiles.begin(), std::move(film));
    int row = 1;
    Prepare(CropForm, 0);
    CropForm->SelectedRow = [&row] { return row; };
    ShowModally(CropForm, [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (CropForm->SourceFrameWidth != 320 && std::chrono::steady_clock::now() < limit) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(CropForm->SourceFrameWidth, 320) << "the clip did not open";
        EXPECT_EQ(CropForm->edLeft->Value(), 40);
        Click(CropForm->spSkinButton5);  // Cancel
    }, mrCancel);
    EXPECT_TRUE(Messages.empty()) << "a film plays its pictures: " << Messages[0];
    row = 2;
    ShowModally(CropForm, [&] {
        EXPECT_EQ(Messages, std::vector<std::string>{Told()});
        // the song's values: the whole cover, nothing adjusted
        EXPECT_EQ(CropForm->edLeft->Value(), 0);
        EXPECT_EQ(CropForm->edTop->Value(), 0);
        EXPECT_EQ(CropForm->edWidth->Value(), 96);
        EXPECT_EQ(CropForm->edHeight->Value(), 64);
        EXPECT_FALSE(CropForm->chBrightness->Checked());
        EXPECT_FALSE(CropForm->chFlipVertical->Checked());
        EXPECT_EQ(CropForm->spinVolume->Value(), 100);
        Click(CropForm->spSkinButton4);  // OK
    }, mrOk);
    const TMediaFile& song = App().MediaFiles[1];
    EXPECT_EQ(song.CropLeft, 0);
    EXPECT_EQ(song.CropRight, 0);
    EXPECT_EQ(song.CropTop, 0);
    EXPECT_EQ(song.CropBottom, 0);
    EXPECT_EQ(song.Brightness, 0);
    EXPECT_FALSE(song.FlipVertical);
    EXPECT_EQ(song.Volume, 100);
    EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
}

// The trim window: one message as it opens, none at its Play buttons; OK
// writes the times it shows, which are the item's.
TEST_P(NoSoundOutput, TheTrimWindowSaysSoOnceAsItOpensAndStaysUsable)
{
    App().MediaFiles[0].TimeStart = 1000000;
    App().MediaFiles[0].TimeEnd = 2000000;
    App().MediaFiles[0].TrimmedLength = 1000000;
    Prepare(ClipForm, 1);
    ShowModally(ClipForm, [&] {
        EXPECT_EQ(Messages, std::vector<std::string>{Told()});
        EXPECT_EQ(SaidOverTheWindow, std::vector<bool>{true}) << "said before the window showed";
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_TRUE(ClipForm->DIRudidi2->SDLLibLoaded());
        for (TControl* b : {static_cast<TControl*>(ClipForm->PlayButton), static_cast<TControl*>(ClipForm->spSkinButton2),
                            static_cast<TControl*>(ClipForm->StopButton)})
            Click(b);
        EXPECT_FALSE(ClipForm->PlayButton->Down()) << "nothing plays";
        EXPECT_FALSE(ClipForm->spSkinButton2->Down()) << "nothing plays";
        EXPECT_EQ(Messages.size(), 1u) << "said again at Play";
        Click(ClipForm->spSkinButton4);  // OK
    }, mrOk);
    EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
    EXPECT_EQ(SoundOutputLogLines(), 1);
    EXPECT_EQ(App().MediaFiles[0].TimeStart, 1000000);
    EXPECT_EQ(App().MediaFiles[0].TimeEnd, 2000000);
}

// The main window's preview: each Play says so (the user asked each time),
// with no error report, and leaves the preview idle for the next Play.
TEST_P(NoSoundOutput, ThePreviewSaysSoAtEachPlay)
{
    TForm* form = new TForm(nullptr);
    form->SetBounds(20, 20, 260, 240);
    TPanel* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(10, 10, 225, 147);
    TspSkinTrackBar* bar = new TspSkinTrackBar(form);
    bar->SetParent(form);
    bar->SetBounds(10, 165, 225, 20);
    bar->SetMaxValue(1000);
    form->Show();
    // As the main window makes its preview.
    TDIRudidi engine(nullptr);
    TPreviewPlayerOf player(&engine);
    TPreviewPanel preview(&player);
    preview.panPreview = panel;
    preview.VideoTrackBar = bar;
    preview.SelectedRow = [] { return 1; };
    preview.PrimaryButtonDown = [] { return false; };
    preview.ReportError = [](const std::string& m, const std::string& mark) { SendErrorReport(m, mark); };
    preview.ShowError = [this](const std::string& m) { Messages.push_back(m); };
    preview.AttachEvents(&engine);
    for (std::size_t play = 1; play <= 2; ++play) {
        preview.PlayButtonClick(nullptr);
        Pump();
        EXPECT_EQ(Messages, std::vector<std::string>(play, Told()));
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_EQ(engine.PlayState(), psStop);
        EXPECT_TRUE(engine.SDLLibLoaded());
    }
    EXPECT_EQ(SoundOutputLogLines(), 2);
    form->Free();
    Application->ProcessMessages();
}

INSTANTIATE_TEST_SUITE_P(Languages, NoSoundOutput, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "Spanish" : "English"; });

}  // namespace
