// The recorder and area-selection windows from their descriptions: texts
// and showing, the source and sound choices, the area window's rectangle
// (drawn either way, from a line's own coordinates, a click or a straight
// line keeping it open, Escape), the region rules through the recorder,
// a short recording of the memory screen with the test tone through the
// real encoder with one second paused by the hot keys, the failures before
// a start, a disk that fills while recording, and files already bearing the
// recording's name. Screenshots: recorder-window.png, recorder-webcam.png,
// area-window.png.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "RecPrefsTestSupport.h"
#include "app/core/AppData.h"
#include "app/core/EventsLog.h"
#include "app/core/Translation.h"
#include "app/windows/FreeHandWindow.h"
#include "app/windows/MainForm.h"
#include "app/windows/RecForm.h"
#include "app/windows/RecorderHooks.h"
#include "app/windows/UserMessages.h"
#include "platform/backend/Headless.h"
#include "platform/classes/StringList.h"
#include "platform/media/SoundInput.h"
#include "platform/user/User.h"
#include "skin/controls/SkinDataAssign.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

using namespace windowstest;

namespace {

// Window tests on the fake clock.
class RecorderWindow : public RecPrefsWindows {
protected:
    void SetUp() override
    {
        RecPrefsWindows::SetUp();
        TFreeHandWindow::RegisterClasses();
        App().SkinFolder = tarnello::test::BuildFolder() + "/skin-new";
    }
    void TearDown() override
    {
        for (TForm* f : {static_cast<TForm*>(RecForm), static_cast<TForm*>(FreeHandWindow)})
            if (f)
                f->Free();
        RecForm = nullptr;
        FreeHandWindow = nullptr;
        RecPrefsWindows::TearDown();
    }
};

TEST_F(RecorderWindow, TextsShowingAndChoices)
{
    App().HotKeysFailed = false;
    TRecForm* f = Make(RecForm);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Caption(), "Record Video");
    EXPECT_EQ(f->spSkinStdLabel5->Caption(), "Pause/Resume: Ctrl+Alt+P");
    EXPECT_EQ(f->spSkinStdLabel17->Caption(), "Stop recording: Ctrl+Alt+D");
    EXPECT_EQ(f->ochRecordAudio->Caption(), "Record audio from Wave In");
    ASSERT_EQ(f->spSkinComboBox1->Items()->Count(), 3);
    EXPECT_EQ(f->spSkinComboBox1->Items()->Strings(2), "Webcam");
    EXPECT_EQ(f->SavedClientHeight, f->ClientHeight());
    EXPECT_EQ(f->CaptureRegion, (TCaptureRegion{0, 0, Screen->Width(), Screen->Height()}));
    EXPECT_TRUE(f->chCaptureCursor->Checked());
    f->Show();
    Pump();
    EXPECT_EQ(f->ClientHeight(), 230);
    EXPECT_EQ(f->spSkinPanel1->Height(), 0);
    EXPECT_TRUE(f->spSkinStdLabel5->Visible());
    Shoot(f, "recorder-window.png");

    f->spSkinComboBox1->SetItemIndex(1);
    EXPECT_EQ(f->CaptureSource, TCaptureSource::PartOfScreen);
    f->spSkinComboBox1->SetItemIndex(2);
    EXPECT_EQ(f->CaptureSource, TCaptureSource::Webcam);
    f->ochRecordAudio->SetChecked(true);
    EXPECT_EQ(f->RecordAudio, 1);
    f->ochRecordAudio->SetChecked(false);
    EXPECT_EQ(f->RecordAudio, 0);
    // The webcam page as it shows while the camera records.
    f->spSkinPanel1->SetHeight(f->ClientHeight());
    f->Animation->SetActive(true);
    Shoot(f, "recorder-webcam.png");
    EXPECT_EQ(f->Animation->DefaultFramesCount(), 2);
    f->Animation->SetActive(false);

    // With the hot keys taken by another program their lines hide.
    f->Hide();
    App().HotKeysFailed = true;
    f->Show();
    Pump();
    EXPECT_FALSE(f->spSkinStdLabel5->Visible());
    EXPECT_FALSE(f->spSkinStdLabel17->Visible());
    f->Hide();
}

TEST_F(RecorderWindow, HotKeysDoNothingWhileIdleAndCancelCloses)
{
    TRecForm* f = Make(RecForm);
    ASSERT_NE(f, nullptr);
    f->Show();
    Pump();
    f->HotKey(1);
    f->HotKey(2);
    EXPECT_EQ(f->RecorderState, TRecorderState::Idle);
    EXPECT_FALSE(f->FWavePauseFlag.Paused());
    f->spSkinButton1Click(f);
    Pump();
    EXPECT_FALSE(f->Visible());
}

TEST_F(RecorderWindow, RegionRulesThroughTheSelection)
{
    TRecForm* f = Make(RecForm);
    ASSERT_NE(f, nullptr);
    struct TCase {
        bool Drawn;
        TCaptureRegion Rectangle, Expected;
    };
    const TCaptureRegion screen{0, 0, Screen->Width(), Screen->Height()};
    const TCase cases[] = {
        {true, {10, 20, 31, 17}, {10, 20, 64, 64}},
        {true, {40, 30, 301, 201}, {40, 30, 300, 200}},
        {true, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {false, {}, {0, 0, 640, 480}},  // the window closed without a rectangle
    };
    for (const auto& c : cases) {
        f->SelectArea = [&c](TCaptureRegion& r) {
            r = c.Rectangle;
            return c.Drawn;
        };
        f->ChooseCaptureRegion(1);
        EXPECT_EQ(f->CaptureRegion, c.Expected);
    }
    f->ChooseCaptureRegion(2);  // the camera changes nothing
    EXPECT_EQ(f->CaptureRegion, (TCaptureRegion{0, 0, 640, 480}));
    f->ChooseCaptureRegion(0);
    EXPECT_EQ(f->CaptureRegion, screen);
}

TEST_F(RecorderWindow, TheAreaWindowCoversTheScreenAndTakesARectangle)
{
    // Something on the screen to copy.
    HDC dc = GetDC(nullptr);
    HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
    RECT patch{100, 100, 300, 200};
    FillRect(dc, &patch, green);
    DeleteObject(green);
    ReleaseDC(nullptr, dc);

    TFreeHandWindow* w = Make(FreeHandWindow);
    ASSERT_NE(w, nullptr);
    w->Show();
    Pump();
    EXPECT_EQ(w->Left(), 0);
    EXPECT_EQ(w->Top(), 0);
    EXPECT_EQ(w->Width(), Screen->Width());
    EXPECT_EQ(w->Height(), Screen->Height());
    EXPECT_EQ(ColorToRGB(ScreenAt(w, 150, 150)), RGB(0, 160, 0));  // the still copy
    EXPECT_FALSE(w->Shape1->Visible());
    EXPECT_EQ(ColorToRGB(w->Shape1->Pen()->Color()), RGB(255, 0, 0));

    // Moving without the button: the cross-hair follows.
    w->FormMouseMove(w, {}, 50, 60);
    EXPECT_TRUE(w->Shape1->Visible());
    EXPECT_EQ(w->Shape1->Left(), 50);
    EXPECT_EQ(w->Shape2->Top(), 60);
    EXPECT_FALSE(w->Shape3->Visible());
    EXPECT_EQ(w->HintShown(), "X: 50 Y: 60\n\r----------------------------------------\n\rHold down mouse and draw rectangle");

    // A click without moving, and a straight line, keep the window.
    w->FormMouseDown(w, mbLeft, {}, 50, 60);
    w->FormMouseUp(w, mbLeft, {}, 50, 60);
    EXPECT_EQ(w->ModalResult(), mrNone);
    w->FormMouseDown(w, mbLeft, {}, 50, 60);
    w->FormMouseMove(w, {}, 200, 60);
    w->FormMouseUp(w, mbLeft, {}, 200, 60);
    EXPECT_EQ(w->ModalResult(), mrNone);
    EXPECT_FALSE(w->RegionOK());

    // Drawn from bottom-right to top-left, the release arriving on a line
    // (its own coordinates).
    w->FormMouseDown(w, mbLeft, {}, 341, 231);
    EXPECT_EQ((std::vector<int>{w->X1(), w->Y1(), w->X2(), w->Y2()}), (std::vector<int>{341, 231, 341, 231}));
    w->FormMouseMove(w, {}, 100, 100);
    EXPECT_EQ((std::vector<int>{w->X1(), w->Y1(), w->X2(), w->Y2()}), (std::vector<int>{341, 231, 100, 100}));
    EXPECT_TRUE(w->Shape3->Visible() && w->Shape4->Visible());
    EXPECT_NE(w->HintShown().find("Selected Area : 241 x 131"), std::string::npos);
    Shoot(w, "area-window.png");
    w->FormMouseMove(w->Shape3, {}, 40 - w->Shape3->Left(), 30 - w->Shape3->Top());
    EXPECT_EQ(w->Shape3->Left(), 40);
    w->FormMouseUp(w->Shape4, {}, {}, 40, 30 - w->Shape4->Top());
    EXPECT_EQ(w->ModalResult(), mrOk);
    EXPECT_EQ(w->PRegion, TRect(40, 30, 301, 201));  // left, top, width, height

    // Escape leaves without a rectangle.
    w->SetModalResult(mrNone);
    WORD key = VK_ESCAPE;
    w->FormKeyDown(w, key, {});
    EXPECT_EQ(w->ModalResult(), mrCancel);
    w->Hide();
}

// Recordings through the real encoder (real time: the capture devices
// keep the clock's pace).
class RecorderRun : public tarnello::test::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        HeadlessReset();
        RegisterApplicationClasses();
        EnableTestSoundInput(true);
        App().TempFilesFolder = dir_.file("temp");
        std::filesystem::create_directories(App().TempFilesFolder);
        // A main window of their own: the recorder closes itself after a
        // recording, which must not end the application for later tests.
        mainWindow = new TForm(Application);
        Application->SetMainForm(mainWindow);
        Application->CreateForm(RecForm);
        ASSERT_NE(RecForm, nullptr);
        RecForm->Quorvel->OnProgress = TProgressEvent::Bind(this, &RecorderRun::Progress);
        // Frequent reports, so the test's pause and stop follow the recorded
        // time closely.
        RecForm->Quorvel->SetProgressInterval(100);
        UserMessageBox() = [this](const std::string& Text, TMsgDlgType Type, TMsgDlgButtons) {
            messages.push_back(Text);
            messageTypes.push_back(Type);
            // What the window and the program look like while it is read.
            shownWhileIconic.push_back(IsIconic(Application->Handle()));
            return mrOk;
        };
    }
    void TearDown() override
    {
        if (RecForm)
            RecForm->Free();
        RecForm = nullptr;
        Application->SetMainForm(nullptr);
        mainWindow->Free();
        UserMessageBox() = nullptr;
        EnableTestSoundInput(false);
        Application->ProcessMessages();
        HeadlessReset();
        AppTest::TearDown();
    }
    void Progress(TObject*, PProgressInfo Info) { seconds = Info->CurrentDuration / 1e6; }
    // The recorder shown and its Record button pressed.
    TRecForm* ShowAndRecord(bool AWithSound = false)
    {
        RecForm->Show();
        Application->ProcessMessages();
        RecForm->ochRecordAudio->SetChecked(AWithSound);
        RecForm->btRecordClick(RecForm);
        return RecForm;
    }
    bool Serve(const std::function<bool()>& Done, int Seconds = 60)
    {
        for (int i = 0; i < Seconds * 100 && !Done(); ++i) {
            CheckSynchronize(10);
            Application->ProcessMessages();
        }
        return Done();
    }

    double seconds = 0;
    std::vector<std::string> messages;
    std::vector<TMsgDlgType> messageTypes;
    std::vector<bool> shownWhileIconic;
    TForm* mainWindow = nullptr;
};

TEST_F(RecorderRun, TheScreenWithSoundWithOneSecondPaused)
{
    TRecForm* f = RecForm;
    f->Show();
    Application->ProcessMessages();
    f->ochRecordAudio->SetChecked(true);
    ASSERT_EQ(f->RecordAudio, 1);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    f->btRecordClick(f);
    ASSERT_EQ(f->RecorderState, TRecorderState::Recording) << (messages.empty() ? "" : messages[0]);
    const std::string file = App().RecordedFile;
    EXPECT_EQ(file.rfind(App().TempFilesFolder + "/Record ", 0), 0u) << file;
    EXPECT_FALSE(f->btRecord->Enabled());
    EXPECT_FALSE(IsWindowVisible(f->Handle()));  // the program is minimised

    ASSERT_TRUE(Serve([&] { return seconds >= 1.0; }));
    const Clock::time_point pausedAt = Clock::now();
    const double recordedBeforePause = seconds;
    f->HotKey(1);
    EXPECT_EQ(f->RecorderState, TRecorderState::Paused);
    EXPECT_TRUE(f->FWavePauseFlag.Paused());
    // One second passes while paused; it is left out of the file.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < until) {
        CheckSynchronize(10);
        Application->ProcessMessages();
    }
    const Clock::time_point resumedAt = Clock::now();
    f->HotKey(1);
    EXPECT_EQ(f->RecorderState, TRecorderState::Recording);
    EXPECT_FALSE(f->FWavePauseFlag.Paused());
    // Two more seconds: more than either stream may lag behind the other.
    ASSERT_TRUE(Serve([&] { return seconds >= 3.0; }));
    const Clock::time_point stoppedAt = Clock::now();
    f->HotKey(2);
    ASSERT_TRUE(Serve([&] { return f->RecorderState == TRecorderState::Idle && !f->Visible(); }));
    EXPECT_TRUE(f->btRecord->Enabled());
    EXPECT_TRUE(messages.empty());

    using tarnello::test::ProbeText;
    const std::string streams = ProbeText(file, "-show_entries stream=codec_name,width,height,r_frame_rate");
    EXPECT_NE(streams.find("codec_name=h264"), std::string::npos) << streams;
    EXPECT_NE(streams.find("width=" + std::to_string(Screen->Width() & ~1)), std::string::npos) << streams;
    EXPECT_NE(streams.find("r_frame_rate=5/1"), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
    // Picture and sound leave the paused second out: two recorded seconds,
    // time stamps going on across the pause.
    auto durationOf = [&](const char* codec) {
        const std::string text = ProbeText(file, "-show_entries stream=codec_name,duration");
        const std::size_t at = text.find(std::string("codec_name=") + codec);
        const std::size_t eq = at == std::string::npos ? at : text.find("duration=", at);
        return eq == std::string::npos ? -1.0 : std::atof(text.c_str() + eq + 9);
    };
    // Picture and sound run no longer than the recording ran unpaused; with
    // the paused second in them they would be a second longer. Each goes on
    // after the pause: it holds clearly more than the time recorded when the
    // pause came (half a second more; two seconds were recorded after it).
    // How much either lacks of the unpaused time depends on the machine's
    // load: the run takes a while to start, the sound begins when the run
    // first reads it, and what is still queued when the stop comes is left
    // out.
    auto seconds_ = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double unpaused = seconds_(pausedAt - started) + seconds_(stoppedAt - resumedAt);
    const double picture = durationOf("h264"), sound = durationOf("aac");
    for (const auto& [stream, duration] : {std::pair{"picture", picture}, std::pair{"sound", sound}}) {
        EXPECT_GT(duration, recordedBeforePause + 0.5)
            << stream << ": nothing after the pause, " << recordedBeforePause << " s recorded before it";
        EXPECT_LT(duration, unpaused + 0.5) << stream << ": recorded unpaused for " << unpaused << " s";
    }
    // No hole in the picture where the pause was: every frame follows the
    // one before at the frame rate.
    const std::string frames = ProbeText(file, "-select_streams v -show_entries packet=pts_time");
    std::vector<double> times;
    for (std::size_t at = frames.find("pts_time="); at != std::string::npos; at = frames.find("pts_time=", at + 1))
        times.push_back(std::atof(frames.c_str() + at + 9));
    std::sort(times.begin(), times.end());
    ASSERT_GE(times.size(), 8u) << frames;
    for (std::size_t i = 1; i < times.size(); ++i)
        EXPECT_LT(times[i] - times[i - 1], 0.6) << "frame " << i << " of " << frames;
}

using tarnello::test::TFileSizeLimit;

// Squares of random colours all over the screen.
void PaintNoise()
{
    static unsigned seed = 1;
    HDC dc = GetDC(nullptr);
    for (int y = 0; y < Screen->Height(); y += 16)
        for (int x = 0; x < Screen->Width(); x += 16) {
            HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(rand_r(&seed) & 0xFFFFFF));
            RECT square{x, y, x + 16, y + 16};
            FillRect(dc, &square, brush);
            DeleteObject(brush);
        }
    ReleaseDC(nullptr, dc);
}

// The names the recorder may give a recording started in the next seconds.
std::vector<std::string> RecordingNamesAround(const std::string& AFolder, int ASeconds)
{
    std::vector<std::string> names;
    for (int s = 0; s <= ASeconds; ++s)
        names.push_back(RecordingFileName(AFolder, "Record ", IncSecond(Now(), s)));
    return names;
}

// The disk fills while recording (the sound makes the file grow 16 KB a
// second): the engine's refusal is told as an error the user can act on,
// without an error report; the recorder is idle again, the program back,
// and no half-written file is left to be loaded as a recording.
TEST_F(RecorderRun, ADiskThatFillsMidwayEndsTheRecordingWithTheRefusal)
{
    ClearPendingReports();
    TFileSizeLimit limit(16 * 1024);
    TRecForm* f = ShowAndRecord(true);
    ASSERT_EQ(f->RecorderState, TRecorderState::Recording) << (messages.empty() ? "" : messages[0]);
    const std::string file = App().RecordedFile;
    EXPECT_TRUE(IsIconic(Application->Handle()));
    // A screen that changes all the time makes large pictures: the disk
    // fills within seconds.
    ASSERT_TRUE(Serve([&] {
        PaintNoise();
        return f->RecorderState == TRecorderState::Idle && !f->Visible();
    }));
    limit.Lift();
    EXPECT_GT(seconds, 0.0) << "the disk filled before anything was recorded";
    // The user's to mend: a message titled as an error, no error report.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messageTypes[0], mtError);
    const std::string& text = messages[0];
    // The folder is named with the system's reason, not the codec.
    // A file past what its disk takes is not a full disk; recordings are
    // placed by the temporary folder of Preferences.
    EXPECT_EQ(text, "\"" + file + "\": The recording could not go on.\r\nCannot write into the folder \"" +
                        ExtractFileDir(file) +
                        "\": File too large\r\nThe file grew larger than that disk takes (4 GB on a FAT32 disk): "
                        "choose a temporary folder on another disk in Preferences, then record again.");
    EXPECT_FALSE(shownWhileIconic[0]) << "the message came while the program was minimised";
    EXPECT_TRUE(PendingReports().empty()) << PendingReports().front().Message;
    // Idle again: Record can start a new recording, the hot keys do nothing.
    EXPECT_TRUE(f->btRecord->Enabled());
    EXPECT_FALSE(f->FWavePauseFlag.Paused());
    EXPECT_FALSE(IsIconic(Application->Handle()));
    f->HotKey(2);
    EXPECT_EQ(f->RecorderState, TRecorderState::Idle);
    // Nothing half-written is left to be loaded as a recording.
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(App().RecordedFile.empty()) << App().RecordedFile;
}

// A fault of the program inside the engine (no file or setting of the
// user's is to blame) ends the recording with the error report, not with a
// message about the file. The engine cannot be made to fault on demand: its
// end record for the task is handed to the encoder's end event the recorder
// listens to, while a real recording runs, which is then stopped.
TEST_F(RecorderRun, AFaultOfTheProgramEndsTheRecordingWithTheErrorReport)
{
    ClearPendingReports();
    TRecForm* f = ShowAndRecord();
    ASSERT_EQ(f->RecorderState, TRecorderState::Recording) << (messages.empty() ? "" : messages[0]);
    ASSERT_TRUE(Serve([&] { return seconds > 0; }));
    TTerminateInfo fault;
    fault.TaskIndex = 0;
    fault.Exception = true;
    fault.ExceptionMsg = "Never occur";
    fault.OutputFileNames = {App().RecordedFile};
    ASSERT_TRUE(f->Quorvel->OnTerminate);
    f->Quorvel->OnTerminate(f->Quorvel, fault);
    EXPECT_TRUE(messages.empty()) << messages[0];
    ASSERT_EQ(PendingReports().size(), 1u);
    EXPECT_EQ(PendingReports()[0].Mark, "CLM_QuorvelException");
    EXPECT_EQ(PendingReports()[0].Message, "Recording terminated with exception: Never occur");
    EXPECT_EQ(f->RecorderState, TRecorderState::Idle);
    EXPECT_TRUE(f->btRecord->Enabled());
    EXPECT_FALSE(IsIconic(Application->Handle()));
    EXPECT_EQ(App().RecordedFile, "");
    f->Quorvel->Stop(true);
    ASSERT_TRUE(Serve([&] { return !f->Visible(); }));
    ClearPendingReports();
}

// A recording stopped before its first picture was written keeps no file
// (the engine's end of the task says it wrote nothing): the user is told
// that nothing was recorded, with the program back, the History Log keeps
// it, and nothing is left to be loaded. The end is handed to the encoder's
// end event the recorder listens to, while a real recording runs: a real
// Stop that early cannot be timed on every machine.
TEST_F(RecorderRun, ARecordingStoppedBeforeItsFirstPictureSaysNothingWasRecorded)
{
    ClearPendingReports();
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        if (language == 1) {
            ASSERT_EQ(LoadLanguages(tarnello::test::BuildFolder() + "/languages", nullptr), "");
            App().ShownLanguageIndex = 1;
        }
        messages.clear();
        messageTypes.clear();
        shownWhileIconic.clear();
        seconds = 0;
        TRecForm* f = ShowAndRecord();
        ASSERT_EQ(f->RecorderState, TRecorderState::Recording) << (messages.empty() ? "" : messages[0]);
        const std::string file = App().RecordedFile;
        // Pictures are written by then, so the recording's own end keeps a file.
        ASSERT_TRUE(Serve([&] { return seconds > 0; }));
        TTerminateInfo none;
        none.TaskIndex = 0;
        none.StopCut = true;
        none.WrittenDuration = -1;
        none.OutputFileNames = {file};
        ASSERT_TRUE(f->Quorvel->OnTerminate);
        f->Quorvel->OnTerminate(f->Quorvel, none);
        const std::string said = TranslateText("Nothing was recorded") + ": " +
                                 TranslateText("the recording was stopped before its first picture was written. Let "
                                               "it record a moment longer before stopping it.");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], said);
        EXPECT_EQ(messageTypes[0], mtWarning);
        EXPECT_FALSE(shownWhileIconic[0]) << "the message came while the program was minimised";
        if (language == 1)
            EXPECT_EQ(messages[0].rfind("No se ha grabado nada: ", 0), 0u) << messages[0];
        const TStringList& log = *App().EventsLog;
        ASSERT_GT(log.Count(), 0);
        EXPECT_NE(log[log.Count() - 1].find(said), std::string::npos) << log[log.Count() - 1];
        EXPECT_TRUE(App().RecordedFile.empty()) << App().RecordedFile;
        EXPECT_TRUE(PendingReports().empty());
        // The recording's own end follows, with pictures written: it tells
        // nothing more.
        f->Quorvel->Stop(true);
        ASSERT_TRUE(Serve([&] { return f->RecorderState == TRecorderState::Idle && !f->Visible(); }));
        EXPECT_EQ(messages.size(), 1u) << messages.back();
        EXPECT_TRUE(App().RecordedFile.empty()) << App().RecordedFile;
    }
    App().TranslationTable.clear();
    App().ShownLanguageIndex = 0;
}

// The temporary folder already holds files with the names the recording
// could take (a recording made in the same second, kept there): they are
// left as they are, and the recording gets a free name of its own.
TEST_F(RecorderRun, ARecordingNeverOverwritesAFileOfItsName)
{
    const std::vector<std::string> taken = RecordingNamesAround(App().TempFilesFolder, 5);
    for (const std::string& name : taken)
        tarnello::test::WriteTextFile(name, "the user's own file");
    TRecForm* f = ShowAndRecord();
    ASSERT_EQ(f->RecorderState, TRecorderState::Recording) << (messages.empty() ? "" : messages[0]);
    const std::string file = App().RecordedFile;
    EXPECT_EQ(std::find(taken.begin(), taken.end(), file), taken.end()) << file;
    ASSERT_TRUE(Serve([&] { return seconds >= 1.0; }));
    f->HotKey(2);
    ASSERT_TRUE(Serve([&] { return f->RecorderState == TRecorderState::Idle && !f->Visible(); }));
    EXPECT_TRUE(messages.empty()) << messages[0];
    for (const std::string& name : taken)
        EXPECT_TRUE(tarnello::test::ReadTextFile(name) == "the user's own file") << name << " was written over";
    const std::string streams = tarnello::test::ProbeText(file, "-show_entries stream=codec_name");
    EXPECT_NE(streams.find("codec_name=h264"), std::string::npos) << streams;
}

// Starts the engine refuses before anything is recorded: the output cannot
// be made in the recordings' folder. The error window names the output,
// the recorder stays idle and in front, nothing is loaded and nothing in
// the way is touched.
TEST_F(RecorderRun, AStartTheEngineRefusesLeavesTheRecorderIdle)
{
    const std::string plainFile = dir_.file("a file");
    struct TCase {
        const char* What;
        std::string Folder;
    } cases[] = {
        {"a file where the folder is", plainFile + "/temp"},
        {"a folder whose name is too long", dir_.file(std::string(300, 'q'))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        tarnello::test::WriteTextFile(plainFile, "the user's own file");
        ClearPendingReports();
        messages.clear();
        App().TempFilesFolder = c.Folder;
        TRecForm* f = ShowAndRecord();
        EXPECT_EQ(f->RecorderState, TRecorderState::Idle);
        EXPECT_TRUE(f->Visible());
        EXPECT_EQ(App().RecordedFile, "");
        EXPECT_TRUE(f->btRecord->Enabled());
        EXPECT_FALSE(IsIconic(Application->Handle()));
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(PendingReports().size(), 1u);
        EXPECT_EQ(PendingReports()[0].Mark, "CLM_SetoutputRecord");
        EXPECT_EQ(PendingReports()[0].Message.rfind("Cannot set output file", 0), 0u) << PendingReports()[0].Message;
        EXPECT_EQ(tarnello::test::ReadTextFile(plainFile), "the user's own file");
        f->Hide();
    }
    ClearPendingReports();
}

TEST_F(RecorderRun, AFailedStartLoadsNothing)
{
    // An output folder that does not exist: the output cannot be set.
    App().TempFilesFolder = dir_.file("no/such/folder");
    TRecForm* f = RecForm;
    f->Show();
    Application->ProcessMessages();
    f->btRecordClick(f);
    EXPECT_EQ(f->RecorderState, TRecorderState::Idle);
    EXPECT_EQ(App().RecordedFile, "");
    EXPECT_TRUE(f->btRecord->Enabled());
    ASSERT_FALSE(PendingReports().empty());
    EXPECT_EQ(PendingReports().back().Mark, "CLM_SetoutputRecord");
    EXPECT_TRUE(IsWindowVisible(f->Handle()));  // the program came back

    // The hooks: the Record command loads only a file that was made.
    InstallRecorderHooks();
    std::vector<std::string> loaded;
    RecordingLoader() = [&](const std::string& p) { loaded.push_back(p); };
    EXPECT_TRUE(MainFormHooks().Record);
    EXPECT_TRUE(MainFormHooks().RecorderHotKey);
    RecordingLoader() = nullptr;
    MainFormHooks() = TMainFormHooks{};
}

}  // namespace
