// What the user is told plainly, not reported, by the main window's
// preview and the trim and edit windows, each with the engine's players as
// the program gives them their libraries and their own SDL copies, in the
// language the windows show: once per showing of a window (the edit
// window's two players fail together), once it is on the screen, and once
// per Play of the preview; the windows go on answering (Play, Pause and
// Stop open nothing more, Esc, Cancel and OK close them) and the item keeps
// what it had.
//
// NoSoundOutput: a song with its cover where no sound output opens (SDL's
// sound driver set to one that does not exist, as on a computer without a
// working sound output).
//
// SourceGone: a source deleted, made unreadable, replaced by a folder or cut
// short after it was added; the next item then opens as ever.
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

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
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

// The windows as the program makes them, showing Language (0 English, 1
// Spanish).
class PlayerWindows : public tarnello::test::AppTest {
protected:
    // The suites hold the libraries, as the other players' tests do.
    static void SetUpTestSuite() { FFLoader().Load(PlayerLibraries); }
    static void TearDownTestSuite() { FFLoader().Unload(PlayerLibraries); }
    void SetUpWindows(int Language)
    {
        AppTest::SetUp();
        HeadlessReset();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        App().SkinFolder = BuildFolder() + "/skin-new";
        if (Language == 1) {
            ASSERT_EQ(LoadLanguages(BuildFolder() + "/languages", nullptr), "");
            App().ShownLanguageIndex = 1;
        }
        Skin = std::make_unique<TspSkinData>(nullptr);
        ASSERT_TRUE(Skin->LoadFromFile(App().SkinFolder + "/skin.ini"));
    }
    // Queues File as the loading queues it, with its picture's size.
    static void Queue(const std::string& File, int Width, int Height, std::int64_t Length)
    {
        TMediaFile item;
        item.Source = File;
        item.SourceTitleExt = File.substr(File.rfind('/') + 1);
        item.DestinationTitle = item.SourceTitleExt.substr(0, item.SourceTitleExt.rfind('.'));
        item.SourceWidth = Width;
        item.SourceHeight = Height;
        item.TimeEnd = item.TrimmedLength = Length;
        item.Volume = 100;
        App().MediaFiles.push_back(std::move(item));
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
    // Inside a window's showing: Said, alone, was said once the window was on
    // the screen, with no error report; the window's Buttons (its Play and
    // the like) are clicked and say nothing more.
    void ExpectToldOnceThroughPlay(const std::string& Said, const std::vector<TControl*>& Buttons)
    {
        EXPECT_EQ(Messages, std::vector<std::string>{Said});
        EXPECT_EQ(SaidOverTheWindow, std::vector<bool>{true}) << "said before the window showed";
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        for (TControl* b : Buttons)
            Click(b);
        EXPECT_EQ(Messages.size(), 1u) << "said again at Play";
    }
    // The edit window's Play, Pause, Stop and Play again.
    static std::vector<TControl*> EditPlayButtons()
    {
        return {CropForm->PlayButton, CropForm->PauseButton, CropForm->StopButton, CropForm->PlayButton};
    }
    // The trim window's Play, Play trimmed part and Stop.
    static std::vector<TControl*> TrimPlayButtons()
    {
        return {ClipForm->PlayButton, ClipForm->spSkinButton2, ClipForm->StopButton};
    }
    // The main window's preview as the program makes it, on a form of its
    // own; its plain messages are kept, its error reports go where the
    // program sends them.
    struct TPreviewRig {
        explicit TPreviewRig(std::vector<std::string>& Messages)
        {
            Form->SetBounds(20, 20, 260, 240);
            TPanel* panel = new TPanel(Form);
            panel->SetParent(Form);
            panel->SetBounds(10, 10, 225, 147);
            TspSkinTrackBar* bar = new TspSkinTrackBar(Form);
            bar->SetParent(Form);
            bar->SetBounds(10, 165, 225, 20);
            bar->SetMaxValue(1000);
            Form->Show();
            Preview.panPreview = panel;
            Preview.VideoTrackBar = bar;
            Preview.SelectedRow = [this] { return Row; };
            Preview.PrimaryButtonDown = [] { return false; };
            Preview.ReportError = [](const std::string& m, const std::string& mark) { SendErrorReport(m, mark); };
            Preview.ShowError = [&Messages](const std::string& m) { Messages.push_back(m); };
            Preview.AttachEvents(&Engine);
        }
        ~TPreviewRig()
        {
            Engine.Stop(true);
            Form->Free();
            Application->ProcessMessages();
        }
        TPreviewRig(const TPreviewRig&) = delete;
        TPreviewRig& operator=(const TPreviewRig&) = delete;

        int Row = 1;
        TForm* Form = new TForm(nullptr);
        TDIRudidi Engine{nullptr};
        TPreviewPlayerOf Player{&Engine};
        TPreviewPanel Preview{&Player};
    };

    std::unique_ptr<TspSkinData> Skin;
    std::vector<std::string> Messages;
    // For each message of a window: the window was on the screen.
    std::vector<bool> SaidOverTheWindow;
};

// The parameter: the language the windows show (0 English, 1 Spanish).
class NoSoundOutput : public PlayerWindows, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        SetUpWindows(GetParam());
        if (HasFatalFailure())
            return;
        Song = dir_.file("song.mp3");
        ASSERT_TRUE(tarnello::test::MakeCoverSong(Song, 3, "0x2040E0"));
        Queue(Song, 96, 64, 3000000);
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
            // (the players' road is the program's: each through its own SDL copy)
            EXPECT_TRUE(CropForm->DIRudidi1->SDLLibLoaded());
            EXPECT_TRUE(CropForm->DIRudidi2->SDLLibLoaded());
            ExpectToldOnceThroughPlay(Told(), EditPlayButtons());
            EXPECT_FALSE(CropForm->PlayButton->Down()) << "nothing plays";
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
        EXPECT_TRUE(ClipForm->DIRudidi2->SDLLibLoaded());
        ExpectToldOnceThroughPlay(Told(), TrimPlayButtons());
        EXPECT_FALSE(ClipForm->PlayButton->Down()) << "nothing plays";
        EXPECT_FALSE(ClipForm->spSkinButton2->Down()) << "nothing plays";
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
    TPreviewRig rig(Messages);
    for (std::size_t play = 1; play <= 2; ++play) {
        rig.Preview.PlayButtonClick(nullptr);
        Pump();
        EXPECT_EQ(Messages, std::vector<std::string>(play, Told()));
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_EQ(rig.Engine.PlayState(), psStop);
        EXPECT_TRUE(rig.Engine.SDLLibLoaded());
    }
    EXPECT_EQ(SoundOutputLogLines(), 2);
}

INSTANTIATE_TEST_SUITE_P(Languages, NoSoundOutput, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "Spanish" : "English"; });

// What became of the source after it was added.
enum class TFault { Deleted, Unreadable, FolderInItsPlace, CutShort };

// A file whose opening for reading is refused even to root (its mode has
// no read bit for its owner, and the kernel keeps to it): a setting that
// may only be written. "" when there is none.
std::string FileRefusedToRoot()
{
    for (const char* f : {"/proc/sys/vm/drop_caches", "/proc/sys/vm/compact_memory", "/proc/sys/net/ipv4/route/flush"}) {
        const int fd = ::open(f, O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        else if (errno == EACCES)
            return f;
    }
    return {};
}

// The parameters: the language the windows show (0 English, 1 Spanish) and
// what became of the first item's file; the second item is a clip as it was
// added.
class SourceGone : public PlayerWindows, public ::testing::WithParamInterface<std::tuple<int, TFault>> {
protected:
    void SetUp() override
    {
        SetUpWindows(std::get<0>(GetParam()));
        if (HasFatalFailure())
            return;
        Clip = dir_.file("clip one.mp4");
        Next = dir_.file("next.mp4");
        for (const std::string& f : {Clip, Next})
            ASSERT_TRUE(tarnello::test::MakeClip(f, "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -f lavfi -i "
                                                    "sine=d=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                                                    "-c:a aac -shortest"));
        Queue(Clip, 320, 240, 2000000);
        Queue(Next, 320, 240, 2000000);
        switch (std::get<1>(GetParam())) {
        case TFault::Deleted:
            ASSERT_TRUE(fs::remove(Clip));
            break;
        case TFault::Unreadable:
            // As a user without root: the permissions taken away. Root reads
            // any file whatever its mode: there the name leads to a file
            // refused even to root.
            if (::geteuid() != 0) {
                ASSERT_EQ(::chmod(Clip.c_str(), 0), 0);
            } else {
                const std::string refused = FileRefusedToRoot();
                ASSERT_NE(refused, "") << "no file refuses reading to root here";
                ASSERT_TRUE(fs::remove(Clip));
                fs::create_symlink(refused, Clip);
            }
            {
                const int fd = ::open(Clip.c_str(), O_RDONLY | O_CLOEXEC);
                ASSERT_LT(fd, 0) << "the file still reads";
                EXPECT_EQ(errno, EACCES);
            }
            break;
        case TFault::FolderInItsPlace:
            ASSERT_TRUE(fs::remove(Clip));
            ASSERT_TRUE(fs::create_directory(Clip));
            break;
        case TFault::CutShort:
            fs::resize_file(Clip, 1024);
            break;
        }
    }
    void TearDown() override
    {
        if (fs::is_symlink(Clip) || fs::is_directory(Clip))
            fs::remove(Clip);
        else if (fs::exists(Clip))
            ::chmod(Clip.c_str(), 0644);
        PlayerWindows::TearDown();
    }
    // What the windows say of the first item, in their language.
    std::string Told() const
    {
        const bool spanish = std::get<0>(GetParam()) == 1;
        if (std::get<1>(GetParam()) == TFault::CutShort)
            return spanish ? "Archivo \"" + Clip + "\" no es un archivo multimedia válido o su formato no es compatible."
                           : "File \"" + Clip + "\" is not a valid media file or its format is not supported.";
        return spanish ? "Archivo de origen inexistente o ilegible: \"" + Clip +
                             "\"\r\nSe movió, se renombró o se eliminó después de añadirlo."
                       : "Source file missing or unreadable: \"" + Clip +
                             "\"\r\nIt was moved, renamed or deleted after it was added.";
    }
    // The events log's lines that name the first item's file: one per
    // message.
    static int LogLinesNaming(const std::string& File)
    {
        const TStringList& log = *App().EventsLog;
        int n = 0;
        for (int i = 0; i < log.Count(); ++i)
            n += log[i].find(File) != std::string::npos ? 1 : 0;
        return n;
    }
    // Waits until Done, pumping; false when 20 s passed without it.
    static bool WaitFor(const std::function<bool()>& Done)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!Done()) {
            if (std::chrono::steady_clock::now() >= limit)
                return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string Clip, Next;
};

// The edit window: one message as it opens (not one per player), none at
// Play, Pause or Stop; the window answers and closes with Esc, and, shown
// again, says it once more and writes the item's own values with OK. The
// next item then opens and plays with nothing said.
TEST_P(SourceGone, TheEditWindowSaysSoOnceAsItOpensAndStaysUsable)
{
    int row = 1;
    Prepare(CropForm, 0);
    CropForm->SelectedRow = [&row] { return row; };
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        Messages.clear();
        SaidOverTheWindow.clear();
        ShowModally(CropForm, [&] {
            ExpectToldOnceThroughPlay(Told(), EditPlayButtons());
            EXPECT_FALSE(CropForm->PlayButton->Down()) << "nothing plays";
            EXPECT_EQ(CropForm->DIRudidi1->PlayState(), psStop);
            EXPECT_EQ(CropForm->DIRudidi2->PlayState(), psStop);
            // the window answers: the item's own picture size, a box ticked
            EXPECT_EQ(CropForm->edWidth->Value(), 320);
            EXPECT_EQ(CropForm->edHeight->Value(), 240);
            Click(CropForm->chFlipVertical);
            EXPECT_TRUE(CropForm->chFlipVertical->Checked());
            if (showing == 1) {
                HeadlessKeyPress(VK_ESCAPE);
            } else {
                Click(CropForm->chFlipVertical);
                Click(CropForm->spSkinButton4);  // OK
            }
            Pump();
        }, showing == 1 ? mrCancel : mrOk);
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_EQ(LogLinesNaming(Clip), showing);
        const TMediaFile& item = App().MediaFiles[0];
        EXPECT_FALSE(item.FlipVertical);
        EXPECT_EQ(item.CropLeft + item.CropTop + item.CropRight + item.CropBottom, 0);
    }
    Messages.clear();
    row = 2;
    ShowModally(CropForm, [&] {
        EXPECT_TRUE(WaitFor([] { return CropForm->SourceFrameWidth == 320; })) << "the next item did not open";
        // (the players open paused and are resumed together)
        EXPECT_TRUE(WaitFor([] { return CropForm->DIRudidi1->PlayState() == psResume; })) << "the next item does not play";
        Click(CropForm->spSkinButton5);  // Cancel
    }, mrCancel);
    EXPECT_TRUE(Messages.empty()) << Messages[0];
    EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
}

// The trim window: one message as it opens, none at its Play buttons; Esc
// closes it, and, shown again, it says so once more and OK writes the
// times it shows, which are the item's. The next item then opens and plays.
TEST_P(SourceGone, TheTrimWindowSaysSoOnceAsItOpensAndStaysUsable)
{
    App().MediaFiles[0].TimeStart = 500000;
    App().MediaFiles[0].TimeEnd = 1500000;
    App().MediaFiles[0].TrimmedLength = 1000000;
    int row = 1;
    Prepare(ClipForm, 0);
    ClipForm->SelectedRow = [&row] { return row; };
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        Messages.clear();
        SaidOverTheWindow.clear();
        ShowModally(ClipForm, [&] {
            ExpectToldOnceThroughPlay(Told(), TrimPlayButtons());
            EXPECT_FALSE(ClipForm->PlayButton->Down()) << "nothing plays";
            EXPECT_FALSE(ClipForm->spSkinButton2->Down()) << "nothing plays";
            EXPECT_EQ(ClipForm->DIRudidi2->PlayState(), psStop);
            if (showing == 1)
                HeadlessKeyPress(VK_ESCAPE);
            else
                Click(ClipForm->spSkinButton4);  // OK
            Pump();
        }, showing == 1 ? mrCancel : mrOk);
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_EQ(LogLinesNaming(Clip), showing);
        EXPECT_EQ(App().MediaFiles[0].TimeStart, 500000);
        EXPECT_EQ(App().MediaFiles[0].TimeEnd, 1500000);
    }
    Messages.clear();
    row = 2;
    ShowModally(ClipForm, [&] {
        EXPECT_TRUE(WaitFor([] { return ClipForm->DIRudidi2->PlayState() == psPlay; })) << "the next item does not play";
        Click(ClipForm->spSkinButton5);  // Cancel
    }, mrCancel);
    EXPECT_TRUE(Messages.empty()) << Messages[0];
    EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
}

// The main window's preview: each Play says so (the user asked each time),
// with no error report, and leaves the preview idle; Play on the next item
// plays it.
TEST_P(SourceGone, ThePreviewSaysSoAtEachPlay)
{
    TPreviewRig rig(Messages);
    for (std::size_t play = 1; play <= 2; ++play) {
        rig.Preview.PlayButtonClick(nullptr);
        Pump();
        EXPECT_EQ(Messages, std::vector<std::string>(play, Told()));
        EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
        EXPECT_EQ(rig.Engine.PlayState(), psStop);
    }
    EXPECT_EQ(LogLinesNaming(Clip), 2);
    rig.Row = 2;
    rig.Preview.PlayButtonClick(nullptr);
    EXPECT_TRUE(WaitFor([&] { return rig.Engine.PlayState() == psPlay; })) << "the next item does not play";
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(PendingReports().size(), 0u) << ReportsMade();
}

std::string SourceGoneName(const ::testing::TestParamInfo<std::tuple<int, TFault>>& i)
{
    static const char* const faults[] = {"Deleted", "Unreadable", "FolderInItsPlace", "CutShort"};
    return std::string(std::get<0>(i.param) == 1 ? "Spanish" : "English") + "_" +
           faults[static_cast<int>(std::get<1>(i.param))];
}

INSTANTIATE_TEST_SUITE_P(Languages, SourceGone,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(TFault::Deleted, TFault::Unreadable,
                                                              TFault::FolderInItsPlace, TFault::CutShort)),
                         SourceGoneName);

}  // namespace
