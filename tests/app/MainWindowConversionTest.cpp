// The main window with the conversion hooks installed, headless on the
// memory screen: files dropped on it pass through the loading window into
// the queue, Convert runs them through the real engine (outputs checked with
// ffprobe), Pause and Stop, closing during a run, a failing item beside good ones, the plug-in
// messages, Properties, DVD titles through the test plug-in, and screenshots
// (main-window-converting.png, loading-window.png, dvd-info-window.png,
// fileinfo-window-filled.png; on the X display loading-window-x11.png and
// dvd-info-window-x11.png).
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "EditorTestSupport.h"
#include "app/core/DVDPlugIn.h"
#include "app/core/MediaLoading.h"
#include "app/core/MediaQueue.h"
#include "app/core/PresetFiles.h"
#include "app/core/RunControl.h"
#include "app/core/Settings.h"
#include "platform/classes/Registry.h"
#include "app/core/StartUp.h"
#include "app/core/TaskBuilder.h"
#include "app/core/TrimBar.h"
#include "app/windows/UserMessages.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/core/Translation.h"
#include "app/windows/DVDInfoForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/GridPalette.h"
#include "app/windows/LoadForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/MainWindowQueue.h"
#include "app/windows/OutputPanel.h"
#include "app/windows/ProfilePickerForm.h"
#include "app/windows/RecForm.h"
#include "app/windows/RecorderHooks.h"
#include "app/windows/SettingsForm.h"
#include "app/windows/ProgramWindows.h"
#include "app/windows/QueueGridPaint.h"
#include "app/windows/WindowPlayer.h"
#include "engine/player/FFPlay.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/GraphicsObjects.h"
#include "platform/gui/StandardIcons.h"
#include "engine/encoder/FFEncode.h"
#include "platform/backend/Headless.h"
#include "platform/classes/FormReader.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/Threads.h"
#include "skin/controls/SkinNotebook.h"
#include "platform/user/User.h"
#include "skin/lists/DialogsTestSupport.h"
#include "support/X11TestSession.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <climits>
#include <cmath>
#include <regex>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace tarnello::test;

namespace {

// Counts the run's final end records on their way to the window.
class TEndSpy : public TObject {
public:
    void Attach(TCustomEncoder& E)
    {
        Inner = E.OnTerminate;
        E.OnTerminate = TTerminateEvent::Bind(this, &TEndSpy::Terminate);
    }
    void Terminate(TObject* Sender, const TTerminateInfo& Info)
    {
        Inner(Sender, Info);
        if (Info.TaskIndex < 0)
            ++Ends;
        else if (AfterTaskEnd)
            AfterTaskEnd();
    }
    TTerminateEvent Inner;
    // What the user does once a task's end has reached the window.
    std::function<void()> AfterTaskEnd;
    int Ends = 0;
};

// Calls After once the window has taken each progress report.
class TProgressSpy : public TObject {
public:
    void Attach(TCustomEncoder& E)
    {
        Inner = E.OnProgress;
        E.OnProgress = TProgressEvent::Bind(this, &TProgressSpy::Progress);
    }
    void Progress(TObject* Sender, TProgressInfo* Info)
    {
        Inner(Sender, Info);
        if (After)
            After(*Info);
    }
    TProgressEvent Inner;
    std::function<void(const TProgressInfo&)> After;
};

// The engine's player taken as holding its SDL library: with a panel the
// player draws and plays without one, into pictures the tests read.
struct TEditPreviewPlayer : TWindowPlayerOf {
    using TWindowPlayerOf::TWindowPlayerOf;
    bool SDLLibLoaded() const override { return true; }
};

// An RGB picture, row by row from the top.
struct TRgbPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Data;  // R, G, B
    const std::uint8_t* At(int X, int Y) const { return &Data[(static_cast<std::size_t>(Y) * Width + X) * 3]; }
    // The hue in degrees of the area's mean colour.
    double MeanHue(int X0, int Y0, int X1, int Y1) const
    {
        double r = 0, g = 0, b = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x) {
                r += At(x, y)[0];
                g += At(x, y)[1];
                b += At(x, y)[2];
            }
        const double h = std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / M_PI;
        return h < 0 ? h + 360 : h;
    }
    double MeanChannel(int X0, int Y0, int X1, int Y1, int C) const
    {
        double sum = 0;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x)
                sum += At(x, y)[C];
        return sum / ((X1 - X0) * (Y1 - Y0));
    }
    // The pixels brighter than Level in every channel.
    std::vector<bool> Bright(int X0, int Y0, int X1, int Y1, int Level) const
    {
        std::vector<bool> mask;
        for (int y = Y0; y < Y1; ++y)
            for (int x = X0; x < X1; ++x)
                mask.push_back(At(x, y)[0] > Level && At(x, y)[1] > Level && At(x, y)[2] > Level);
        return mask;
    }
};

TRgbPicture PictureOf(TBitmap* Bitmap)
{
    TRgbPicture p;
    p.Width = Bitmap->Width();
    p.Height = Bitmap->Height();
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x) {
            const TColor c = Bitmap->Canvas()->Pixels(x, y);
            p.Data.push_back(static_cast<std::uint8_t>(c & 0xFF));
            p.Data.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
            p.Data.push_back(static_cast<std::uint8_t>((c >> 16) & 0xFF));
        }
    return p;
}

// The frame at Seconds of a video file, through the ffmpeg tool.
TRgbPicture FrameOfFile(const std::string& File, double Seconds, int Width, int Height)
{
    TRgbPicture p;
    p.Width = Width;
    p.Height = Height;
    const std::string raw = ShellOutput("ffmpeg -v error -nostdin -ss " + std::to_string(Seconds) + " -i '" + File +
                                        "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    p.Data.assign(raw.begin(), raw.end());
    if (p.Data.size() != static_cast<std::size_t>(Width) * Height * 3)
        p.Data.clear();
    return p;
}

// The share of pixels lit in both masks among those lit in either.
double Overlap(const std::vector<bool>& A, const std::vector<bool>& B)
{
    int both = 0, either = 0;
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i) {
        both += A[i] && B[i];
        either += A[i] || B[i];
    }
    return either ? static_cast<double>(both) / either : 0;
}

// The share of lit pixels within the smallest rectangle holding them all
// (a mask Width pixels wide): letters alone light a part of it, letters on a
// filled box all of it.
double LitShareOfItsBox(const std::vector<bool>& Mask, int Width)
{
    int x0 = Width, y0 = INT_MAX, x1 = -1, y1 = -1, lit = 0;
    for (std::size_t i = 0; i < Mask.size(); ++i)
        if (Mask[i]) {
            const int x = static_cast<int>(i) % Width, y = static_cast<int>(i) / Width;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
            ++lit;
        }
    return lit ? static_cast<double>(lit) / ((x1 - x0 + 1) * (y1 - y0 + 1)) : 0;
}

class MainWindowConversionTest : public AppTest {
protected:
    // Opens the box a test leaves open on the current row: its rename box
    // (F2, " renamed" typed at the end), or the value box of its preset's
    // video bit rate (a click on the cell).
    static void OpenBox(TMainForm& f, bool Rename)
    {
        if (Rename) {
            f.sgList->SetFocus();
            HeadlessKeyPress(VK_F2);
            Application->ProcessMessages();
            ASSERT_TRUE(f.TitleMemo->Visible()) << "F2 opened no box";
            HeadlessKeyPress(VK_END);
            HeadlessTypeText(" renamed");
            Application->ProcessMessages();
            return;
        }
        const TRect cell = f.ParamGrid->CellRect(2, 3);  // the video bit rate
        const TPoint p = f.ParamGrid->ClientToScreen(TPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
        ASSERT_TRUE(f.cmbParams->Visible()) << "the value box did not open";
        ASSERT_EQ(f.cmbParams->Text(), "2500 kbps");
    }
    // 3 s of pictures under 40 s of sound: the encoders drain long after
    // the pictures have all been read.
    void MakeShortPicturesSource(const std::string& APath)
    {
        ASSERT_TRUE(MakeClip(APath, "-f lavfi -i testsrc=d=3:s=320x240 -f lavfi -i sine=d=40 -c:v libx264 -c:a aac"));
    }
    // A WebM preset through VP9, whose encoder holds many pictures back.
    static TFormat Vp9Preset()
    {
        TFormat webm = VideoPreset("WebM", ".webm", "", "", "");
        webm.VideoCodecName = "libvpx-vp9";
        webm.VideoBitRate = "2000000";
        webm.AudioCodecName = "libopus";
        webm.SampleRate = "48000";
        return webm;
    }
    void SetUp() override
    {
        AppTest::SetUp();
        HeadlessReset();
        RegisterApplicationClasses();
        SetFormPictureFolder(BuildFolder() + "/pictures");
        // The hooks the program installs, in its order.
        MainFormHooks() = TMainFormHooks{};
        InstallQueueHooks();
        InstallConversionHooks();
        InstallEditorHooks();
        InstallRecorderHooks();
        savedPrompts_ = ConversionPrompts();
        ConversionPrompts().Ask = [this](TMainForm&, const std::string& T, TMsgDlgType Type) {
            questions_.push_back(T);
            questionTypes_.push_back(Type);
            return answer_;
        };
        ConversionPrompts().Inform = [this](TMainForm&, const std::string& T, TMsgDlgType) { messages_.push_back(T); };
        ConversionPrompts().Error = [this](TMainForm&, const std::string& T) { errors_.push_back(T); };
        const std::string program = dir_.file("program");
        fs::create_directories(program);
        for (const char* part : {"languages", "tarnello-profiles", "skin-new"})
            fs::create_directory_symlink(BuildFolder() + "/" + part, program + "/" + part);
        App().ProgramFolder = program + "/";
        Application->CreateForm(MainForm);
        ASSERT_NE(MainForm, nullptr);
        Application->CreateForm(DVDInfoForm);
        Application->CreateForm(LoadForm);
        LoadForm->Inform = [this](const std::string& T) { messages_.push_back(T); };
        f = MainForm;
        // What the window does once it has first painted (its own test is
        // MainFormTest's): these tests drive the window unshown.
        f->LoadMediaLibraries();
        ASSERT_TRUE(f->MediaLibrariesLoaded);
        f->Quorvel->SetProgressInterval(100);
        out = dir_.file("out");
        fs::create_directories(out);
        f->edDestinationFolder->SetText(out);
        f->OpenOutputFolder1->SetChecked(false);
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        MainWindowRun(*f).Launcher = [](const std::vector<std::string>&) { return false; };
        spy.Attach(*f->Quorvel);
        f->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        if (f && f->Quorvel)
            f->Quorvel->Stop(true);
        if (settingsform) {
            settingsform->Free();
            settingsform = nullptr;
        }
        for (TForm* form : {static_cast<TForm*>(ClipForm), static_cast<TForm*>(CropForm),
                            static_cast<TForm*>(proform), static_cast<TForm*>(LoadForm),
                            static_cast<TForm*>(DVDInfoForm), static_cast<TForm*>(FileInfoForm),
                            static_cast<TForm*>(MainForm)})
            if (form)
                form->Free();
        ClipForm = nullptr;
        CropForm = nullptr;
        proform = nullptr;
        LoadForm = nullptr;
        DVDInfoForm = nullptr;
        FileInfoForm = nullptr;
        UnloadDVDPlugIn();
        Application->SetMainForm(nullptr);
        MainFormHooks() = TMainFormHooks{};
        ConversionPrompts() = savedPrompts_;
        FileChooser() = nullptr;
        Application->ProcessMessages();
        HeadlessReset();
        DeleteRunTempFiles();
        AppTest::TearDown();
    }
    std::string Mp4(const std::string& name, double seconds)
    {
        const std::string file = dir_.file(name);
        const std::string d = std::to_string(seconds);
        EXPECT_TRUE(MakeClip(file, "-f lavfi -i testsrc=size=320x240:rate=25:duration=" + d +
                                       " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + d +
                                       " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest"));
        return file;
    }
    // The grid's value box takes its entries from the settings form, made
    // after the main window as the program makes it; freed at the end.
    void MakeSettingsForm()
    {
        Application->CreateForm(settingsform);
        ASSERT_NE(settingsform, nullptr);
    }
    // New items take this preset.
    void UsePreset(const TFormat& F)
    {
        App().CurrentProfileIndex = 0;
        App().CurrentFormatIndex = AddPreset(F);
    }
    void Drop(const std::vector<std::string>& Files)
    {
        const TPoint p = f->sgList->ClientToScreen(TPoint(60, 60));
        ASSERT_TRUE(UserDropFiles(POINT{p.x, p.y}, Files));
        Application->ProcessMessages();
    }
    // Serves both the engine's events and the window messages.
    bool Serve(const std::function<bool()>& Done, int Seconds = 120)
    {
        for (int i = 0; i < Seconds * 100 && !Done(); ++i) {
            CheckSynchronize(10);
            Application->ProcessMessages();
        }
        return Done();
    }
    // The profile picker, opened from the main window for queue row Row
    // (1-based), chooses preset Format of the first category.
    void PickPreset(int Row, int Format)
    {
        f->sgList->SetRow(Row);
        f->sgListClick(f->sgList);
        f->ProfileIconButtonClick(f->ProfileIconButton);
        Application->ProcessMessages();
        TProfilePicker* picker = proform->Picker();
        ASSERT_NE(picker, nullptr);
        picker->PickerShownProfile = 0;
        picker->PickerHotFormat = Format;
        picker->sgFormatsClick(proform->sgFormats);
        Application->ProcessMessages();
    }
    // A click on the check box of a queue row (1-based), as the user makes it.
    void ClickCheckBox(int Row)
    {
        f->Show();
        Application->ProcessMessages();
        const int header = f->sgList->RowHeights(0), height = f->sgList->DefaultRowHeight();
        const TPoint box =
            f->sgList->ClientToScreen(TPoint(14, header + (Row - f->sgList->TopRow()) * height + height / 2));
        HeadlessClick(box.x, box.y);
        Application->ProcessMessages();
    }
    // Every row checked (clicks on the unchecked ones), then Join All.
    void JoinEveryRow()
    {
        for (int row = 1; row <= static_cast<int>(App().MediaFiles.size()); ++row)
            if (!App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
                ClickCheckBox(row);
        f->JoinButtonClick(f->JoinButton);
        ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    }
    bool ConvertAndWait()
    {
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        return Serve([&] { return spy.Ends > ends; });
    }

    // A blue field of 320 x 240 (four seconds) in the queue, with a hue and
    // a bold italic white text at 20, 20.
    TMediaFile& QueueItemWithText()
    {
        const std::string still = dir_.file("still.mp4");
        EXPECT_TRUE(MakeClip(still, "-f lavfi -i color=c=0x3070b0:s=320x240:r=25:d=4 -c:v libx264 -preset ultrafast "
                                    "-pix_fmt yuv420p"));
        Drop({still});
        EXPECT_EQ(App().MediaFiles.size(), 1u);
        TMediaFile& item = App().MediaFiles.at(0);
        item.Hue = 50;
        item.TextOverlay = true;
        item.OverlayText = "Tarnello";
        item.OverlayTextX = 20;
        item.OverlayTextY = 20;
        item.OverlayTextFont.reset(new TFont());
        item.OverlayTextFont->SetHeight(-32);
        item.OverlayTextFont->SetColor(clWhite);
        item.OverlayTextFont->SetStyle({fsBold, fsItalic});
        return item;
    }
    // Edit on the current item: the edit window's players taken as holding
    // their SDL copies, Step run once the output preview has shown a frame
    // past Pts, then Cancel. Reports and messages of the window are kept.
    void EditWithPlayers(std::int64_t Pts, const std::function<void()>& Step)
    {
        ASSERT_NE(CropForm, nullptr);
        CropForm->ReportError = [this](const std::string& m, const std::string& k) { messages_.push_back(k + " " + m); };
        CropForm->ShowMessage = [this](const std::string& m) { messages_.push_back(m); };
        TEditPreviewPlayer source(CropForm->DIRudidi1.get()), output(CropForm->DIRudidi2.get());
        IWindowPlayer* const ownPlayers[] = {CropForm->Player1, CropForm->Player2};
        CropForm->Player1 = &source;
        CropForm->Player2 = &output;
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            EXPECT_EQ(m, CropForm);
            const bool shown = Serve([&] {
                std::int64_t pts = -1;
                TBitmap* b = CropForm->DIRudidi2->CurrentFrame(pts);
                return b && b->Width() > 0 && pts > Pts;
            }, 20);
            EXPECT_TRUE(shown);
            if (shown)
                Step();
            m->SetModalResult(mrCancel);
        }});
        f->EditButton->Click();
        EXPECT_EQ(driver.Done(), 1u);
        CropForm->Player1 = ownPlayers[0];
        CropForm->Player2 = ownPlayers[1];
    }
    // The output preview paused and read back, the window saved as Shot.
    TRgbPicture PausedPreview(const std::string& Shot)
    {
        CropForm->PauseButtonClick(nullptr);
        Serve([] { return CropForm->DIRudidi2->PlayState() == psPause; }, 5);
        TRgbPicture preview = PictureOf(CropForm->DIRudidi2->CurrentFrame());
        CropForm->Repaint();
        SaveWindowShot(CropForm->Handle(), ShotPath(Shot));
        return preview;
    }

    // The test plug-in in the program's LibAV folder, and the titles of its
    // fake disc in the queue (the second title cannot be read).
    void LoadTestDisc()
    {
        const std::string libav = App().ProgramFolder + "LibAV";
        fs::create_directories(libav);
        fs::copy_file(TARNELLO_TEST_DVDDEC, libav + "/dvddec.so", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(LoadDVDPlugIn(libav)) << DVDPlugInLastError();
        OpenDVDFolder(*f, "/media/disc");
        ASSERT_EQ(App().MediaFiles.size(), 2u);
        ASSERT_EQ(App().MediaMode, 1);
    }

    // The test plug-in in the program's LibAV folder and a drive menu of
    // one drive, as Load DVD finds them.
    void InstallTestDisc()
    {
        const std::string libav = App().ProgramFolder + "LibAV";
        fs::create_directories(libav);
        fs::copy_file(TARNELLO_TEST_DVDDEC, libav + "/dvddec.so", fs::copy_options::overwrite_existing);
        f->BuildDVDDriveMenu({"/media/disc"});
    }
    // Load DVD as the user gives it: the button, and where it stops at the
    // main preview's SDL copy (where one cannot load), the
    // drive menu's own handler after the plug-in is loaded.
    void LoadDVDByCommand()
    {
        const std::size_t reports = PendingReports().size();
        f->LoadDVDButtonClick(f->LoadDVDButton);
        if (PendingReports().size() == reports || PendingReports().back().Mark != "CLM_SDlLibLoad")
            return;
        if (!IsDVDPlugInLoaded())
            ASSERT_TRUE(LoadDVDPlugIn(App().ProgramFolder + "LibAV")) << DVDPlugInLastError();
        TMenuItem* drives = f->PopupMenu1->Items()->Items(0);
        ASSERT_EQ(drives->Count(), 1);
        drives->Items(0)->Click();
    }
    static std::vector<std::string> Entries(TspSkinComboBox* Box)
    {
        std::vector<std::string> shown;
        for (int i = 0; i < Box->Items()->Count(); ++i)
            shown.push_back(Box->Items()->Get(i));
        return shown;
    }

    // The window as every end of a run leaves it: nothing runs, Pause and
    // Stop are off, the queue's commands are on (Convert when an item is
    // still checked).
    void ExpectIdleWindow()
    {
        EXPECT_FALSE(MainWindowRun(*f).Running());
        EXPECT_FALSE(f->Quorvel->Paused());
        EXPECT_FALSE(f->StopBtn->Enabled());
        EXPECT_FALSE(f->Stop1->Enabled());
        EXPECT_FALSE(f->PauseBtn->Enabled());
        EXPECT_FALSE(f->Pause1->Enabled());
        EXPECT_FALSE(f->ProcessUpdateTimer->Enabled());
        for (TControl* c : std::initializer_list<TControl*>{f->AddButton, f->ClipButton, f->EditButton, f->sgList,
                                                            f->edDestinationFolder})
            EXPECT_TRUE(c->Enabled()) << c->Name();
        EXPECT_EQ(f->StartButton->Enabled(), AnyItemChecked());
        EXPECT_EQ(f->Convert1->Enabled(), AnyItemChecked());
    }

    TMainForm* f = nullptr;
    std::string out;
    TEndSpy spy;
    bool answer_ = true;
    std::vector<std::string> questions_, messages_, errors_;
    std::vector<TMsgDlgType> questionTypes_;
    TConversionPrompts savedPrompts_;
};

// The getting-started card gives way to the queue and comes back once the
// queue is empty again: by Clear All, and by removing the last item.
TEST_F(MainWindowConversionTest, TheGettingStartedCardComesBackWhenTheQueueEmpties)
{
    ASSERT_TRUE(f->GettingStartedPanel->Visible());
    const std::string clip = Mp4("card clip.mp4", 1);
    for (const bool clearAll : {true, false}) {
        SCOPED_TRACE(clearAll ? "Clear All" : "Remove");
        Drop({clip});
        ASSERT_EQ(App().MediaFiles.size(), 1u);
        EXPECT_FALSE(f->GettingStartedPanel->Visible());
        if (clearAll)
            f->ClearAll1Click(f);
        else
            f->Remove1Click(f);
        Application->ProcessMessages();
        EXPECT_TRUE(App().MediaFiles.empty());
        EXPECT_TRUE(f->GettingStartedPanel->Visible());
    }
}

// The queue is page 1 of the main window's notebook: the window starts on
// it, and every road that fills the queue, and emptying it, comes back to it
// from the other page.
TEST_F(MainWindowConversionTest, TheRoadsThatFillOrEmptyTheQueueShowItsPage)
{
    auto* book = dynamic_cast<TspSkinNotebook*>(f->spSkinNotebook1);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(book->PageCount(), 2);
    EXPECT_EQ(f->sgList->Parent(), book->Page(1));
    EXPECT_EQ(book->BorderStyle(), TspSkinBorderStyle::bvFrame);
    EXPECT_EQ(book->PageIndex(), 1);
    EXPECT_TRUE(book->Page(1)->Visible());
    EXPECT_FALSE(book->Page(0)->Visible());
    const std::string clip = Mp4("page clip.mp4", 1);
    const std::vector<std::pair<const char*, std::function<void()>>> roads = {
        {"drop", [&] { Drop({clip}); }},
        {"Clear All", [&] { f->ClearAll1Click(f); }},
        {"DVD", [&] { LoadTestDisc(); }},
    };
    for (const auto& [what, road] : roads) {
        SCOPED_TRACE(what);
        book->SetPageIndex(0);
        ASSERT_EQ(book->PageIndex(), 0);
        ASSERT_FALSE(f->sgList->Showing());
        road();
        Application->ProcessMessages();
        EXPECT_EQ(book->PageIndex(), 1);
        EXPECT_TRUE(f->sgList->Showing());
        EXPECT_FALSE(book->Page(0)->Visible());
    }
}

TEST_F(MainWindowConversionTest, ADroppedClipIsLoadedAndConverted)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string clip = Mp4("dropped clip.mp4", 2);
    Drop({clip});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const TMediaFile& item = App().MediaFiles[0];
    EXPECT_EQ(item.Source, clip);
    EXPECT_EQ(item.Status, "Ready");
    EXPECT_TRUE(item.Checked);
    EXPECT_GE(item.VideoThumbnailIndex, 0);
    // The queue's controls are on and the grid selects the new row.
    EXPECT_FALSE(f->GettingStartedPanel->Visible());
    EXPECT_TRUE(f->StartButton->Enabled());
    EXPECT_EQ(f->sgList->RowCount(), 2);
    EXPECT_EQ(f->sgList->Row(), 1);
    EXPECT_EQ(App().MediaMode, 0);

    ASSERT_TRUE(ConvertAndWait());
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_FALSE(App().MediaFiles[0].Checked);
    EXPECT_FALSE(f->ProcessUpdateTimer->Enabled());
    EXPECT_FALSE(f->StopBtn->Enabled());
    EXPECT_TRUE(f->AddButton->Enabled());
    const std::string output = out + "/dropped clip.mp4";
    ASSERT_TRUE(fs::exists(output));
    EXPECT_NE(ProbeText(output, "-select_streams v:0 -show_entries stream=codec_name").find("h264"), std::string::npos);
    EXPECT_NE(ProbeText(output, "-select_streams a:0 -show_entries stream=codec_name").find("aac"), std::string::npos);
    const std::string d = ProbeText(output, "-show_entries format=duration");
    ASSERT_NE(d.find('='), std::string::npos);
    EXPECT_NEAR(std::atof(d.c_str() + d.find('=') + 1), 2.0, 0.2);
}

// "Open Output Folder" at the end of a run, on a desktop that cannot open
// the folder: the user is told which folder could not be opened.
TEST_F(MainWindowConversionTest, AnOutputFolderTheDesktopCannotOpenAtTheRunsEndIsSaid)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    f->OpenOutputFolder1->SetChecked(true);
    std::vector<std::string> opened, said;
    SetShellOpenHandler([&](const std::string& T) {
        opened.push_back(T);
        return false;  // no file manager on this machine
    });
    UserMessageBox() = [&](const std::string& Text, TMsgDlgType, TMsgDlgButtons) {
        said.push_back(Text);
        return static_cast<int>(mrOk);
    };
    const bool converted = ConvertAndWait();
    Serve([&] { return !said.empty(); }, 5);
    UserMessageBox() = nullptr;
    ASSERT_TRUE(converted);
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    ASSERT_EQ(opened, std::vector<std::string>{App().OutputFolder});
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Could not open " + App().OutputFolder + "\n", 0), 0u) << said[0];
}

TEST_F(MainWindowConversionTest, AnInvalidFileIsSaidAndTheEmptyQueueKeepsOneHeader)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const std::string bad = dir_.file("notes.mp4");
    std::ofstream(bad) << "not a video";
    Drop({bad});
    EXPECT_TRUE(App().MediaFiles.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("is not a valid media file"), std::string::npos) << messages_[0];
    EXPECT_EQ(f->sgList->RowCount(), 1);
    // Then a good one: one header, one row.
    Drop({Mp4("good.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(f->sgList->RowCount(), 2);
    EXPECT_EQ(f->sgList->FixedRows(), 1);
}

// The loading window's own message about a refused file leaves the loading
// window in view: the box stands below it, not over it.
TEST_F(MainWindowConversionTest, TheLoadingWindowStaysInViewOverItsMessage)
{
    LoadForm->Inform = nullptr;
    const std::string bad = dir_.file("notes.mp4");
    std::ofstream(bad) << "not a video";
    TRect loading, message;
    bool loadingShown = false;
    liststest::TModalDriver driver({[&](TCustomForm* m) {
        loadingShown = LoadForm->Visible();
        loading = LoadForm->BoundsRect();
        message = m->BoundsRect();
        m->SetModalResult(mrOk);
    }});
    Drop({bad});
    EXPECT_EQ(driver.Done(), 1u);
    EXPECT_TRUE(loadingShown);
    EXPECT_GE(message.top, loading.bottom);
    EXPECT_TRUE(App().MediaFiles.empty());
}

TEST_F(MainWindowConversionTest, AFileTheUserHasIsKeptAndTheOutputTakesAFreeName)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    WriteTextFile(out + "/clip.mp4", "the user's own file");
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_EQ(ReadTextFile(out + "/clip.mp4"), "the user's own file");
    const std::string output = out + "/clip (2).mp4";
    EXPECT_NE(ProbeText(output, "-select_streams v:0 -show_entries stream=codec_name").find("h264"), std::string::npos);
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    const std::string log = App().EventsLog->Text();
    EXPECT_NE(log.find("A file of that name exists and is kept; converting to \"" + output + "\""), std::string::npos)
        << log;
}

// Convert warns in the skinned warning box (its caption and exclamation
// icon) when it would convert an item again, when the output folder is gone
// and when the fallback folder cannot be made.
TEST_F(MainWindowConversionTest, ConvertWarnsInWarningBoxes)
{
    ConversionPrompts() = savedPrompts_;  // the program's own boxes
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    App().MediaFiles[0].StatusS = 100;
    const std::string blocker = dir_.file("blocker");
    WriteTextFile(blocker, "a file where the fallback folder would go");
    const std::string fallback = blocker + "/fallback";
    App().FallbackTempFolder = fallback;
    f->edDestinationFolder->SetText(dir_.file("gone"));
    TIcon exclamation;
    ASSERT_TRUE(LoadIcon(nullptr, IDI_EXCLAMATION, exclamation));
    struct TShown {
        std::string Caption, Text;
        bool Exclamation;
        bool operator==(const TShown&) const = default;
    };
    std::vector<TShown> shown;
    const auto look = [&](TCustomForm* m) {
        auto* box = dynamic_cast<TspMessageForm*>(m);
        ASSERT_NE(box, nullptr);
        const bool icon = box->Image && box->Image->Picture()->Icon()->Image().Bits == exclamation.Image().Bits;
        shown.push_back({box->Caption(), box->Message->Caption(), icon});
        m->SetModalResult(box->Button(mbYes) ? mrYes : mrOk);
    };
    liststest::TModalDriver driver({look, look, look});
    f->StartButtonClick(f->StartButton);
    EXPECT_EQ(driver.Done(), 3u);
    const std::vector<TShown> expected{
        {"Warning", "Some items are already converted. Convert them again?", true},
        {"Warning", "Output folder does not exit. Converting to \"" + fallback + "\".", true},
        {"Warning", "Could not create temporary directory. Please choose another output folder.", true}};
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shown[i].Caption, expected[i].Caption) << i;
        EXPECT_EQ(shown[i].Text, expected[i].Text) << i;
        EXPECT_TRUE(shown[i].Exclamation) << i;
    }
    EXPECT_EQ(f->Quorvel->TasksCount(), 0);
}

TEST_F(MainWindowConversionTest, FilesDroppedDuringARunAreRefusedAndTheQueueKept)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    App().CustomCPUNumber = 1;
    Drop({Mp4("long.mp4", 30)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const std::string late = Mp4("late.mp4", 1);
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return App().MediaFiles[0].StatusS > 0.5f; }));
    Drop({late});
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Files cannot be added while converting. Add them when the conversion has ended.");
    EXPECT_EQ(App().MediaFiles.size(), 1u);
    // A DVD would replace the queue: refused too, before anything is asked.
    OpenDVDFolder(*f, "/media/disc");
    EXPECT_EQ(messages_.size(), 2u);
    EXPECT_TRUE(questions_.empty());
    f->StopBtnClick(f->StopBtn);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "Cancelled");
    // Once the run has ended the same drop is taken.
    Drop({late});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    EXPECT_TRUE(App().MediaFiles[1].Checked);
    EXPECT_EQ(App().MediaFiles[1].Status, "Ready");
}

TEST_F(MainWindowConversionTest, ARefusedPowerOffGivesTheControlsBack)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    f->ShutdownComputer1->Click();
    ASSERT_TRUE(f->ShutdownComputer1->Checked());
    ASSERT_TRUE(ConvertAndWait());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("Exit Error"), std::string::npos);
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    for (TControl* c : std::initializer_list<TControl*>{f->AddButton, f->LoadDVDButton, f->sgList, f->edDestinationFolder,
                                                        f->ParamGrid, f->ProfileIconButton})
        EXPECT_TRUE(c->Enabled()) << c->Name();
    EXPECT_FALSE(f->StopBtn->Enabled());
    EXPECT_FALSE(MainWindowRun(*f).Running());
}

// The settings saved before the computer is powered off are those the
// window shows: the output folder the user typed during the session.
TEST_F(MainWindowConversionTest, ThePowerOffRoadSavesTheFolderTheUserTyped)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const std::string typed = dir_.file("typed");
    fs::create_directories(typed);
    f->edDestinationFolder->SetText(typed);
    f->ShutdownComputer1->Click();
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(fs::exists(typed + "/clip.mp4"));
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(RegistryKey, false));
    EXPECT_EQ(reg.ReadString("OutputPath"), typed);
}

TEST_F(MainWindowConversionTest, InJoinModeThePickerAndNewcomersGiveEveryPartOnePreset)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const int mkv = AddPreset(VideoPreset("MKV", ".mkv", "160", "120", "25000"));
    Application->CreateForm(proform);
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    Drop({Mp4("one.mp4", 1)});
    App().CurrentFormatIndex = mkv;
    Drop({Mp4("two.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    // The picker, opened from the main window, chooses for every part.
    PickPreset(1, mp4);
    for (const TMediaFile& m : App().MediaFiles)
        EXPECT_EQ(m.FormatInd, mp4) << m.Source;
    // A file dropped in join mode joins with the queue's preset.
    App().CurrentFormatIndex = mkv;
    Drop({Mp4("three.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    EXPECT_EQ(App().MediaFiles[2].FormatInd, mp4);
    EXPECT_EQ(App().MediaFiles[2].DestinationTitle, "All Videos Joined in One");
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1; }));
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    const std::string joined = out + "/All Videos Joined in One.mp4";
    const std::string d = ProbeText(joined, "-show_entries format=duration");
    ASSERT_NE(d.find('='), std::string::npos) << d;
    EXPECT_NEAR(std::atof(d.c_str() + d.find('=') + 1), 3.0, 0.3);
}

// Join mode leaves no row half-done: Join All with nothing checked says
// what to do; a file added in join mode, and a row whose preset the picker
// changed while it stood outside the join, each has its own title and
// preset after Unjoin.
TEST_F(MainWindowConversionTest, JoinModeLeavesNoRowHalfDone)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const int mkv = AddPreset(VideoPreset("MKV", ".mkv", "160", "120", "25000"));
    const int avi = AddPreset(VideoPreset("AVI", ".avi", "160", "120", "25000"));
    Application->CreateForm(proform);
    App().CurrentProfileIndex = 0;
    App().CurrentFormatIndex = mp4;
    Drop({Mp4("one.mp4", 1), Mp4("two.mp4", 1), Mp4("three.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    // Nothing checked: a message, and nothing changes.
    for (const int row : {1, 2, 3})
        ClickCheckBox(row);
    ASSERT_FALSE(f->StartButton->Enabled());
    f->JoinButtonClick(f->JoinButton);
    EXPECT_FALSE(MainWindowRun(*f).JoinAllVideos);
    EXPECT_TRUE(questions_.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Check the videos to join first, then press \"Join All\".");
    EXPECT_EQ(f->JoinButton->Caption(), "Join All");
    EXPECT_EQ(App().MediaFiles[0].DestinationTitle, "one");
    // Rows one and two joined; three stays out.
    ClickCheckBox(1);
    ClickCheckBox(2);
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    EXPECT_EQ(App().MediaFiles[0].DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(App().MediaFiles[2].DestinationTitle, "three");
    // The picker on the unchecked row changes that row alone.
    PickPreset(3, avi);
    EXPECT_EQ(App().MediaFiles[2].FormatInd, avi);
    EXPECT_EQ(App().MediaFiles[0].FormatInd, mp4);
    EXPECT_EQ(App().MediaFiles[1].FormatInd, mp4);
    // The picker on a part changes every part.
    PickPreset(1, mkv);
    EXPECT_EQ(App().MediaFiles[0].FormatInd, mkv);
    EXPECT_EQ(App().MediaFiles[1].FormatInd, mkv);
    EXPECT_EQ(App().MediaFiles[2].FormatInd, avi);
    // A file added in join mode joins with the join's preset.
    App().CurrentFormatIndex = avi;
    Drop({Mp4("four.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 4u);
    EXPECT_EQ(App().MediaFiles[3].DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(App().MediaFiles[3].FormatInd, mkv);
    // Unjoin: every row its own title and preset.
    f->JoinButtonClick(f->JoinButton);
    ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
    const std::vector<std::pair<std::string, int>> own = {{"one", mp4}, {"two", mp4}, {"three", avi}, {"four", avi}};
    for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(App().MediaFiles[i].DestinationTitle, own[i].first) << i;
        EXPECT_EQ(App().MediaFiles[i].FormatInd, own[i].second) << i;
    }
    // Converted alone, the newcomer is a file of its own name.
    for (const int row : {1, 2, 3})
        if (App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
            ClickCheckBox(row);
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(fs::exists(out + "/four.avi"));
    EXPECT_FALSE(fs::exists(out + "/All Videos Joined in One.avi"));
}

// The output panel shows the selected row's preset as join mode comes and
// goes: the join's after Join All and after a part's preset is picked, the
// row's own again after Unjoin All and when the row is unchecked (it leaves
// the join), without the row being clicked again.
TEST_F(MainWindowConversionTest, TheOutputPanelFollowsTheSelectedRowsPresetThroughJoinAndUnjoin)
{
    const int mp4 = AddPreset(VideoPreset("MP4 Video", ".mp4", "160", "120", "25000"));
    const int mpeg2 = AddPreset(VideoPreset("MPEG-2 Video", ".mpg", "160", "120", "25000"));
    Application->CreateForm(proform);
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    Drop({Mp4("one.mp4", 1), Mp4("two.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    const auto shows = [&](int AFormat, const char* ATitle) {
        EXPECT_EQ(App().CurrentFormatIndex, AFormat);
        EXPECT_EQ(f->lblProfile->Caption(), ATitle);
    };
    f->sgList->SetRow(1);
    f->sgListClick(f->sgList);
    shows(mp4, "MP4 Video");
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    // The picker on a part gives every part MPEG-2.
    PickPreset(2, mpeg2);
    f->sgList->SetRow(1);
    f->sgListClick(f->sgList);
    shows(mpeg2, "MPEG-2 Video");
    // Unjoin: row 1 has its own MP4 again, and the panel says so.
    f->JoinButtonClick(f->JoinButton);
    ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
    ASSERT_EQ(App().MediaFiles[0].FormatInd, mp4);
    shows(mp4, "MP4 Video");
    // Join All again: the selected part shows the join's preset (the last
    // checked row's, MP4 again), and leaves the join when unchecked.
    App().MediaFiles[1].FormatInd = mpeg2;
    f->JoinButtonClick(f->JoinButton);
    ASSERT_EQ(App().MediaFiles[0].FormatInd, mpeg2);
    shows(mpeg2, "MPEG-2 Video");
    ClickCheckBox(1);
    ASSERT_FALSE(App().MediaFiles[0].InJoin);
    shows(mp4, "MP4 Video");
}

// A row in a join tells of the joined file: on entering the join it is
// ready (no run has made that file), whatever its own run left on it, a
// converted picture included; what it shows of its own output is kept
// aside with its title and preset and comes back when it leaves the join.
TEST_F(MainWindowConversionTest, AJoinedRowTellsOfTheJoinedFileAndGetsItsOwnStatusBackOnLeaving)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const int mkv = AddPreset(VideoPreset("MKV", ".mkv", "160", "120", "25000"));
    struct TStatus {
        std::string Status;
        float StatusS;
        std::string Reason;
        bool Failed;
    };
    struct TCase {
        const char* Name;
        int Format;             // row 1's own preset (row 2, the last, has MP4)
        TStatus Own;            // what a run of its own left on row 1
        bool FailWhileJoined;   // the join's run failed while it was a part
    };
    const TStatus failed{TranslateText("Failed"), -2, "disk full", true};
    const auto set = [](TMediaFile& M, const TStatus& S) {
        M.Status = S.Status;
        M.StatusS = S.StatusS;
        M.StatusReason = S.Reason;
        M.StatusFailed = S.Failed;
    };
    const TCase cases[] = {
        {"a failed row joins with another preset", mkv, failed, false},
        {"a failed row joins with its own preset", mp4, failed, false},
        {"a part fails, leaves with another preset", mkv, {TranslateText("Ready"), -1, "", false}, true},
        {"a cancelled row joins with another preset", mkv, {TranslateText("Cancelled"), -2, "disk full", false}, false},
        {"a converted row joins and leaves", mkv, {"100%", 100, "", false}, false},
        {"a converted row joins with its own preset", mp4, {"100%", 100, "", false}, false},
    };
    Drop({Mp4("one.mp4", 1), Mp4("two.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMediaFile& row = App().MediaFiles[0];
        row.FormatInd = c.Format;
        App().MediaFiles[1].FormatInd = mp4;
        set(row, c.Own);
        f->JoinButtonClick(f->JoinButton);
        ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
        EXPECT_EQ(row.FormatInd, mp4);
        EXPECT_EQ(row.StatusS, -1) << "a joined file no run has made";
        EXPECT_EQ(row.Status, TranslateText("Ready"));
        EXPECT_EQ(row.StatusReason, "");
        EXPECT_FALSE(row.StatusFailed);
        if (c.FailWhileJoined)
            set(row, failed);
        f->JoinButtonClick(f->JoinButton);
        ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
        EXPECT_EQ(row.FormatInd, c.Format);
        EXPECT_EQ(row.StatusS, c.Own.StatusS);
        EXPECT_EQ(row.Status, c.Own.Status);
        EXPECT_EQ(row.StatusReason, c.Own.Reason);
        EXPECT_EQ(row.StatusFailed, c.Own.Failed);
    }
}

// A row's converted picture tells of a file that is there, on the three
// roads through a join: Join All on rows converted on their own shows no
// picture beside the joined title (no joined file yet) and Convert asks no
// "convert again?"; after the joined run a part checked again shows no
// picture (the next join's file is not there) while the one left unchecked
// keeps the joined file's; with one part checked, Convert asks of that row
// as it will run (its own file stands) before anything changes, and No
// leaves the join as it was; Unjoin All gives back their own files' pictures.
TEST_F(MainWindowConversionTest, ARowsConvertedPictureTellsOfAFileThatIsThereThroughAJoin)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    Drop({Mp4("one.mp4", 1), Mp4("two.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    ASSERT_TRUE(ConvertAndWait());
    const auto rows = [] { return std::vector<TMediaFile*>{&App().MediaFiles[0], &App().MediaFiles[1]}; };
    for (TMediaFile* m : rows()) {
        ASSERT_TRUE(m->AlreadyConverted()) << m->Source;
        ASSERT_TRUE(fs::exists(out + "/" + m->DestinationTitle + ".mp4"));
    }
    const auto againAsked = [&] {
        return std::count(questions_.begin(), questions_.end(),
                          TranslateText("Some items are already converted. Convert them again?"));
    };

    // Join All on the converted rows: the joined file is not there yet.
    ClickCheckBox(1);
    ClickCheckBox(2);
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    for (TMediaFile* m : rows()) {
        EXPECT_EQ(m->DestinationTitle, "All Videos Joined in One");
        EXPECT_LT(m->StatusS, ConvertedPictureStatus) << m->Source << ": a converted picture beside the joined title";
        EXPECT_EQ(m->Status, TranslateText("Ready")) << m->Source;
    }
    questions_.clear();
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1 && !MainWindowRun(*f).Running(); }));
    EXPECT_EQ(againAsked(), 0) << "asked of a joined file that was not there";
    ASSERT_TRUE(fs::exists(out + "/All Videos Joined in One.mp4"));
    for (TMediaFile* m : rows())
        ASSERT_TRUE(m->AlreadyConverted()) << m->Source << ": the joined file is there";

    // The run unchecked both parts; the first checked again is a part of
    // the next join, whose file is not there; the second, unchecked, still
    // tells of the joined file.
    ClickCheckBox(1);
    ASSERT_TRUE(App().MediaFiles[0].Checked && App().MediaFiles[0].InJoin);
    EXPECT_FALSE(App().MediaFiles[0].AlreadyConverted()) << "the next join's file is not there";
    ASSERT_FALSE(App().MediaFiles[1].Checked);
    EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "All Videos Joined in One");
    EXPECT_TRUE(App().MediaFiles[1].AlreadyConverted()) << "the joined file is there";

    // One part checked: Convert would convert it on its own, whose file is
    // there; No leaves the join as it was.
    questions_.clear();
    answer_ = false;
    f->StartButtonClick(f->StartButton);
    answer_ = true;
    EXPECT_EQ(againAsked(), 1);
    EXPECT_FALSE(MainWindowRun(*f).Running());
    EXPECT_TRUE(MainWindowRun(*f).JoinAllVideos) << "No left the join";
    EXPECT_TRUE(App().MediaFiles[0].InJoin);
    EXPECT_EQ(App().MediaFiles[0].DestinationTitle, "All Videos Joined in One");
    EXPECT_FALSE(App().MediaFiles[0].AlreadyConverted()) << "the next join's file is not there";
    EXPECT_TRUE(App().MediaFiles[1].AlreadyConverted()) << "the joined file is there";

    // Unjoin All: the first row's own file is there too.
    f->JoinButtonClick(f->JoinButton);
    ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
    for (TMediaFile* m : rows()) {
        EXPECT_FALSE(m->InJoin);
        EXPECT_TRUE(m->AlreadyConverted()) << m->Source << ": its own file is there";
        EXPECT_TRUE(fs::exists(out + "/" + m->DestinationTitle + ".mp4")) << m->DestinationTitle;
    }
}

// A row's converted picture tells of a file that is there under its title:
// a converted row renamed (F2, a title typed, Enter) names a file no run has
// made, so it is ready, and Convert asks no "convert again?" and writes the
// new file; Enter on the title as it was keeps the picture. A made join's
// part renamed is a row of its own again (as with a preset of its own):
// the new title and no picture, while the other part keeps the joined
// file's.
TEST_F(MainWindowConversionTest, ARenamedConvertedRowTellsOfTheFileUnderItsNewTitle)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    const auto againAsked = [&] {
        return std::count(questions_.begin(), questions_.end(),
                          TranslateText("Some items are already converted. Convert them again?"));
    };
    // Row (1-based) renamed as the user does it: F2, Typed after the title, Enter.
    const auto rename = [&](int ARow, const std::string& ATyped) {
        f->sgList->SetRow(ARow);
        f->sgListClick(f->sgList);
        f->sgList->SetFocus();
        HeadlessKeyPress(VK_F2);
        Application->ProcessMessages();
        ASSERT_TRUE(f->TitleMemo->Visible()) << "F2 opened no box";
        HeadlessKeyPress(VK_END);
        HeadlessTypeText(ATyped);
        HeadlessKeyPress(VK_RETURN);
        Application->ProcessMessages();
        ASSERT_FALSE(f->TitleMemo->Visible()) << "Enter left the box open";
    };
    const auto picture = [](const TMediaFile& M) { return M.StatusS >= ConvertedPictureStatus; };

    Drop({Mp4("one.mp4", 0.4)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    ASSERT_TRUE(ConvertAndWait());
    ASSERT_TRUE(Serve([&] { return !MainWindowRun(*f).Running(); }));
    ASSERT_TRUE(App().MediaFiles[0].AlreadyConverted());
    {
        SCOPED_TRACE("Enter on the title as it was");
        ASSERT_NO_FATAL_FAILURE(rename(1, ""));
        const TMediaFile& row = App().MediaFiles[0];
        EXPECT_EQ(row.DestinationTitle, "one");
        EXPECT_TRUE(row.AlreadyConverted());
        EXPECT_TRUE(picture(row));
    }
    {
        SCOPED_TRACE("a new title");
        ASSERT_NO_FATAL_FAILURE(rename(1, " at the sea"));
        const TMediaFile& row = App().MediaFiles[0];
        EXPECT_EQ(row.DestinationTitle, "one at the sea");
        EXPECT_FALSE(fs::exists(out + "/one at the sea.mp4"));
        EXPECT_FALSE(row.AlreadyConverted()) << "converted, under a title no file has";
        EXPECT_FALSE(picture(row));
        EXPECT_EQ(row.Status, TranslateText("Ready"));
        if (!row.Checked)
            ClickCheckBox(1);
        questions_.clear();
        ASSERT_TRUE(ConvertAndWait());
        ASSERT_TRUE(Serve([&] { return !MainWindowRun(*f).Running(); }));
        EXPECT_EQ(againAsked(), 0) << "asked of a file that was not there";
        EXPECT_TRUE(fs::exists(out + "/one at the sea.mp4"));
        EXPECT_TRUE(App().MediaFiles[0].AlreadyConverted());
    }

    // A made join of two parts; the first is renamed.
    Drop({Mp4("two.mp4", 0.4)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(JoinEveryRow());
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1 && !MainWindowRun(*f).Running(); }));
    ASSERT_TRUE(fs::exists(out + "/All Videos Joined in One.mp4"));
    for (const TMediaFile& m : App().MediaFiles)
        ASSERT_TRUE(m.JoinMade && m.AlreadyConverted()) << m.Source;
    {
        SCOPED_TRACE("a made join's part");
        ASSERT_NO_FATAL_FAILURE(rename(1, " first"));
        const TMediaFile& first = App().MediaFiles[0];
        EXPECT_EQ(first.DestinationTitle, "All Videos Joined in One first");
        EXPECT_FALSE(first.AlreadyConverted()) << "converted, under a title no file has";
        EXPECT_FALSE(picture(first));
        EXPECT_FALSE(first.JoinMade);
        EXPECT_FALSE(first.InJoin);
        const TMediaFile& second = App().MediaFiles[1];
        EXPECT_EQ(second.DestinationTitle, "All Videos Joined in One");
        EXPECT_TRUE(second.AlreadyConverted()) << "the joined file is there";
        // Unjoin All gives the second its own row back; the first keeps its title.
        f->JoinButtonClick(f->JoinButton);
        ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
        EXPECT_EQ(App().MediaFiles[0].DestinationTitle, "All Videos Joined in One first");
        EXPECT_FALSE(App().MediaFiles[0].AlreadyConverted());
        for (int row = 1; row <= 2; ++row)
            if (App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked != (row == 1))
                ClickCheckBox(row);
        ASSERT_TRUE(App().MediaFiles[0].Checked && !App().MediaFiles[1].Checked);
        questions_.clear();
        ASSERT_TRUE(ConvertAndWait());
        ASSERT_TRUE(Serve([&] { return !MainWindowRun(*f).Running(); }));
        EXPECT_EQ(againAsked(), 0) << "asked of a file that was not there";
        EXPECT_TRUE(fs::exists(out + "/All Videos Joined in One first.mp4"));
    }
}

// Two 12-second recordings joined into one transport stream by copying the
// bytes: with the second's time stamps 28 s ahead (places 0..12 and 40..52
// of a 52-second file) or starting again at the first's (the file's length,
// read from its stamps, is that of one recording). An item not trimmed
// converts whole, told as converted (no "shorter than the source"); a trim
// holds what the trim window plays between its handles, places of the
// source's own stamps: across the leap ahead, the part before it and the
// part after it up to the end handle; across the leap back (the end handle
// at the bar's end), the rest of the first recording and the whole second.
// Every item through the loading window, the trim times as the trim window
// writes them, one Convert.
TEST_F(MainWindowConversionTest, JoinedTransportStreamsConvertWholeAndTrimmedAsShown)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const std::string recording = "-f lavfi -i testsrc=size=160x120:rate=25:duration=12 -f lavfi -i "
                                  "sine=frequency=440:sample_rate=48000:duration=12 -c:v libx264 -preset ultrafast "
                                  "-pix_fmt yuv420p -g 25 -c:a mp2 -f mpegts";
    const std::string first = dir_.file("first.ts"), later = dir_.file("later.ts");
    ASSERT_TRUE(MakeClip(first, recording));
    ASSERT_TRUE(MakeClip(later, recording + " -output_ts_offset 40"));
    const auto join = [&](const std::string& AName, const std::string& ASecond) {
        const std::string file = dir_.file(AName);
        std::ofstream out(file, std::ios::binary);
        for (const std::string& part : {first, ASecond}) {
            std::ifstream in(part, std::ios::binary);
            out << in.rdbuf();
        }
        return file;
    };
    constexpr std::int64_t s = 1000000;
    struct TCase {
        const char* Name;
        bool Ahead;
        std::int64_t Start, End;  // places; End -1: the bar's end
        double Length;            // of the output, seconds
    } const cases[] = {
        {"ahead-whole", true, 0, -1, 24},
        {"ahead-across", true, 5 * s, 45 * s, 12},
        {"ahead-ending-in-the-leap", true, 5 * s, 20 * s, 7},
        {"ahead-after", true, 42 * s, 50 * s, 8},
        {"back-whole", false, 0, -1, 24},
        {"back-across", false, 5 * s, -1, 19},
        {"back-before", false, 2 * s, 6 * s, 4},
    };
    std::vector<std::string> files;
    for (const TCase& c : cases)
        files.push_back(join(std::string(c.Name) + ".ts", c.Ahead ? later : first));
    Drop(files);
    ASSERT_EQ(App().MediaFiles.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        TMediaFile& item = App().MediaFiles[i];
        ASSERT_NEAR(static_cast<double>(item.TrimmedLength) / s, c.Ahead ? 52 : 12, 0.2) << c.Name;
        if (c.Start == 0 && c.End < 0)
            continue;  // as added
        TTrimBar bar;
        bar.Show(item.TimeStart, item.TimeEnd, item.TrimmedLength);
        bar.TypeEnd(c.End < 0 ? item.TrimmedLength : c.End);
        bar.TypeStart(c.Start);
        ASSERT_TRUE(bar.WriteTo(item)) << c.Name;
    }
    ASSERT_TRUE(ConvertAndWait());
    ASSERT_TRUE(Serve([&] { return !MainWindowRun(*f).Running(); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(c.Name);
        const TMediaFile& item = App().MediaFiles[i];
        EXPECT_EQ(item.Status, "100%") << item.StatusReason;
        const std::string output = out + "/" + c.Name + ".mp4";
        for (const char* stream : {"v:0", "a:0"}) {
            const std::string d = ProbeText(output, std::string("-select_streams ") + stream +
                                                        " -show_entries stream=duration");
            const std::size_t eq = d.find('=');
            ASSERT_NE(eq, std::string::npos) << stream << ": " << d;
            EXPECT_NEAR(std::atof(d.c_str() + eq + 1), c.Length, 0.3) << stream;
        }
    }
}

// A part of a join not yet made, renamed (F2, a title typed, Enter), is
// converted into the joined file all the same: the row goes on telling of
// the joined file, the user is told that the title is kept for the part's
// own file, and after the run the converted picture stands beside a title
// whose file is there. Unjoin All gives the part the title typed (a file no
// run has made: "Ready"), and Convert then writes it.
TEST_F(MainWindowConversionTest, ARenamedPartOfAJoinKeepsItsTitleForItsOwnFile)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    const std::string joined = "All Videos Joined in One";
    Drop({Mp4("one.mp4", 0.4), Mp4("two.mp4", 0.4)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    ASSERT_NO_FATAL_FAILURE(JoinEveryRow());
    // Every row with the converted picture names a file that is there.
    const auto picturesTellOfFiles = [&] {
        for (const TMediaFile& m : App().MediaFiles)
            if (m.StatusS >= ConvertedPictureStatus)
                EXPECT_TRUE(fs::exists(out + "/" + m.DestinationTitle + ".mp4"))
                    << m.Source << ": the converted picture beside \"" << m.DestinationTitle << "\"";
    };

    f->sgList->SetRow(1);
    f->sgListClick(f->sgList);
    f->sgList->SetFocus();
    HeadlessKeyPress(VK_F2);
    Application->ProcessMessages();
    ASSERT_TRUE(f->TitleMemo->Visible()) << "F2 opened no box";
    HeadlessKeyDown(VK_CONTROL);
    HeadlessKeyPress('A');
    HeadlessKeyUp(VK_CONTROL);
    HeadlessTypeText("MyPart");
    messages_.clear();
    HeadlessKeyPress(VK_RETURN);
    Application->ProcessMessages();
    ASSERT_FALSE(f->TitleMemo->Visible()) << "Enter left the box open";
    ASSERT_EQ(messages_.size(), 1u) << "the title typed went without a word";
    EXPECT_NE(messages_[0].find("\"MyPart\""), std::string::npos) << messages_[0];
    EXPECT_NE(messages_[0].find("\"" + joined + "\""), std::string::npos) << messages_[0];
    EXPECT_EQ(App().MediaFiles[0].DestinationTitle, joined) << "the row no longer tells of the file it is converted into";
    EXPECT_TRUE(App().MediaFiles[0].InJoin);

    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1 && !MainWindowRun(*f).Running(); }));
    ASSERT_TRUE(fs::exists(out + "/" + joined + ".mp4"));
    EXPECT_FALSE(fs::exists(out + "/MyPart.mp4"));
    for (const TMediaFile& m : App().MediaFiles) {
        EXPECT_EQ(m.DestinationTitle, joined) << m.Source;
        EXPECT_TRUE(m.AlreadyConverted()) << m.Source << ": the joined file is there";
    }
    picturesTellOfFiles();

    // Unjoin All: the title typed is the part's own, a file no run has made.
    f->JoinButtonClick(f->JoinButton);
    ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
    EXPECT_EQ(App().MediaFiles[0].DestinationTitle, "MyPart") << "the title typed was dropped";
    EXPECT_FALSE(App().MediaFiles[0].AlreadyConverted());
    EXPECT_EQ(App().MediaFiles[0].Status, TranslateText("Ready"));
    EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "two");
    picturesTellOfFiles();
    for (int row = 1; row <= 2; ++row)
        if (App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked != (row == 1))
            ClickCheckBox(row);
    ASSERT_TRUE(ConvertAndWait());
    ASSERT_TRUE(Serve([&] { return !MainWindowRun(*f).Running(); }));
    EXPECT_TRUE(fs::exists(out + "/MyPart.mp4"));
    EXPECT_TRUE(App().MediaFiles[0].AlreadyConverted());
    picturesTellOfFiles();
}

// A made join's part given another preset ("Save profile as..." on its
// row, "Apply to all", the removal of the join's custom preset) is a row of
// its own again: its own title, no converted picture (its own file was
// never made) and the new preset, which Unjoin All keeps. A part given the
// join's own preset keeps telling of the joined file.
TEST_F(MainWindowConversionTest, AMadeJoinsPartGivenAnotherPresetTellsOfItsOwnFile)
{
    auto& app = App();
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(app.Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    app.CurrentFormatIndex = mp4;
    app.Profiles.emplace_back();
    app.CustomProfileIndex = static_cast<int>(app.Profiles.size()) - 1;
    const int custom = app.CustomProfileIndex;
    app.Profiles.back().Formats.push_back(VideoPreset("Mine", ".mp4", "160", "120", "25000"));
    Drop({Mp4("one.mp4", 0.4), Mp4("two.mp4", 0.4)});
    ASSERT_EQ(app.MediaFiles.size(), 2u);
    const std::string joined = "All Videos Joined in One";
    const auto makeJoin = [&](int AProfile, int AFormat) {
        for (int row = 1; row <= 2; ++row)
            if (!app.MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
                ClickCheckBox(row);
        if (!MainWindowRun(*f).JoinAllVideos)
            f->JoinButtonClick(f->JoinButton);
        ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
        // "Apply to all" gives the next join's parts its preset.
        app.CurrentProfileIndex = AProfile;
        app.CurrentFormatIndex = AFormat;
        f->ApplytoAllButtonClick(f->ApplytoAllButton);
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1 && !MainWindowRun(*f).Running(); }));
        for (const TMediaFile& m : app.MediaFiles) {
            ASSERT_TRUE(m.JoinMade) << m.Source;
            ASSERT_TRUE(m.AlreadyConverted()) << m.Source;
            ASSERT_EQ(m.FormatInd, AFormat);
        }
    };
    // Per row: its title, whether it shows the converted picture, its preset.
    struct TRowLook {
        std::string Title;
        bool Picture;
        int Profile, Format;
    };
    const auto expect = [&](const std::vector<TRowLook>& ARows) {
        for (std::size_t i = 0; i < ARows.size(); ++i) {
            const TMediaFile& m = app.MediaFiles[i];
            EXPECT_EQ(m.DestinationTitle, ARows[i].Title) << "row " << i + 1;
            EXPECT_EQ(m.AlreadyConverted(), ARows[i].Picture) << "row " << i + 1 << ": " << m.Status;
            EXPECT_EQ(m.StatusS >= ConvertedPictureStatus, ARows[i].Picture) << "row " << i + 1;
            EXPECT_EQ(m.ProfileInd, ARows[i].Profile) << "row " << i + 1;
            EXPECT_EQ(m.FormatInd, ARows[i].Format) << "row " << i + 1;
            if (!ARows[i].Picture)
                EXPECT_EQ(m.Status, TranslateText("Ready")) << "row " << i + 1;
        }
    };

    makeJoin(0, mp4);
    {
        SCOPED_TRACE("Save profile as... on row 1");
        const int saved = SaveCustomProfile(
            [](const std::string&, const std::string&, std::string& Value) {
                Value = "Saved";
                return true;
            },
            1);
        ASSERT_EQ(saved, 1);
        expect({{"one", false, custom, saved}, {joined, true, 0, mp4}});
    }
    {
        SCOPED_TRACE("Apply to all of the join's own preset");
        app.CurrentProfileIndex = 0;
        app.CurrentFormatIndex = mp4;
        f->ApplytoAllButtonClick(f->ApplytoAllButton);
        expect({{"one", false, 0, mp4}, {joined, true, 0, mp4}});
    }
    {
        SCOPED_TRACE("Apply to all of another preset");
        app.CurrentProfileIndex = custom;
        app.CurrentFormatIndex = 0;
        f->ApplytoAllButtonClick(f->ApplytoAllButton);
        expect({{"one", false, custom, 0}, {"two", false, custom, 0}});
    }
    {
        SCOPED_TRACE("Unjoin All");
        f->JoinButtonClick(f->JoinButton);
        ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
        expect({{"one", false, custom, 0}, {"two", false, custom, 0}});
    }

    // A join made with the custom preset "Mine", which is then removed.
    makeJoin(custom, 0);
    {
        SCOPED_TRACE("the join's preset removed");
        auto& formats = app.Profiles[static_cast<std::size_t>(custom)].Formats;
        formats.erase(formats.begin());
        PresetRemoved(custom, 0);
        // Their own presets were "Mine" too: the first of the first category.
        expect({{"one", false, 0, 0}, {"two", false, 0, 0}});
    }
    for (const char* own : {"one", "two"})
        EXPECT_FALSE(fs::exists(out + "/" + own + ".mp4")) << own << " was never converted on its own";
}

// A part whose source is damaged ends the join's first pass with a warning;
// its row then waits for the joined file as the other part's does: while
// the parts are being joined no row shows the converted picture of a file
// that is not there yet, and a Stop that cuts the joined file leaves every
// part "Cancelled", none with a warning or a picture that tells of a
// converted file. Unjoin All then gives each row its own status: a row
// showing the converted picture has its own file.
TEST_F(MainWindowConversionTest, AJoinsPartWarnedBeforeTheJoiningTellsOfNoFileThatIsNotThere)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    // The index at the front names 4 seconds; only about a third follows.
    const std::string whole = dir_.file("whole.mp4");
    ASSERT_TRUE(MakeClip(whole, "-f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast "
                                "-pix_fmt yuv420p -c:a aac -shortest -movflags +faststart"));
    const std::string cut = dir_.file("cut short.mp4");
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 3);
    Drop({cut, Mp4("good.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    const std::string joined = "All Videos Joined in One";
    const auto joinedFiles = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().filename().string().rfind(joined, 0) == 0)
                names.push_back(e.path().filename().string());
        return names.size();
    };
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);

    TProgressSpy progress;
    progress.Attach(*f->Quorvel);
    struct TCase {
        const char* Name;
        bool Stop;  // Stop at the first report of the joining
    };
    for (const TCase c : {TCase{"the join is made", false}, TCase{"a Stop cuts the joined file", true}}) {
        SCOPED_TRACE(c.Name);
        for (int row = 1; row <= 2; ++row)
            if (!App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
                ClickCheckBox(row);
        ASSERT_TRUE(App().MediaFiles[0].InJoin && App().MediaFiles[1].InJoin);
        const std::size_t filesBefore = joinedFiles();
        std::string pictureWhileJoining;
        bool joining = false;
        progress.After = [&](const TProgressInfo&) {
            TConversionRun& run = MainWindowRun(*f);
            if (!run.JoinConvertedFilesNow || !run.Running())
                return;
            joining = true;
            for (int i = 0; i < 2; ++i) {
                const TMediaFile& m = App().MediaFiles[static_cast<std::size_t>(i)];
                if (m.StatusS >= ConvertedPictureStatus && !ItemConverting(*f, i) && pictureWhileJoining.empty())
                    pictureWhileJoining = m.Source + ": " + m.Status;
            }
        };
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        if (c.Stop) {
            ASSERT_TRUE(Serve([&] { return joining || !MainWindowRun(*f).Running(); }, 30));
            f->StopBtnClick(f->StopBtn);
        }
        ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1 && !MainWindowRun(*f).Running(); }, 30));
        progress.After = nullptr;
        ASSERT_TRUE(joining) << "no report came while the parts were joined";
        EXPECT_EQ(pictureWhileJoining, "") << "the converted picture while the parts were being joined";
        // The undamaged part tells whether the joined file came out whole.
        const bool made = App().MediaFiles[1].Status == "100%";
        ASSERT_EQ(made, !c.Stop) << "the Stop came after the joined file was whole";
        if (made)
            EXPECT_GT(joinedFiles(), filesBefore) << "the joined file";
        for (const TMediaFile& m : App().MediaFiles) {
            EXPECT_EQ(m.DestinationTitle, joined) << m.Source;
            EXPECT_EQ(m.StatusS >= ConvertedPictureStatus, made) << m.Source << ": " << m.Status;
            EXPECT_EQ(m.Status, made ? std::string("100%") : TranslateText("Cancelled")) << m.Source;
        }
    }

    f->JoinButtonClick(f->JoinButton);
    ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
    for (const TMediaFile& m : App().MediaFiles) {
        EXPECT_FALSE(m.InJoin) << m.Source;
        EXPECT_LT(m.StatusS, ConvertedPictureStatus) << m.Source << ": converted only inside a join";
        EXPECT_FALSE(fs::exists(out + "/" + m.DestinationTitle + ".mp4")) << m.DestinationTitle;
    }
}

// After Unjoin All no row shows the converted picture of a file of its own
// that no run made (nor does Convert ask to convert it again), whatever
// the join's runs did: a Stop in the parts'
// conversion, a made join beside a second one, a newcomer added to a made
// join's queue.
TEST_F(MainWindowConversionTest, AfterUnjoinAllARowsConvertedPictureIsOfItsOwnFile)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    TProgressSpy progress;
    progress.Attach(*f->Quorvel);
    const auto joinRun = [&](bool AStop) {
        bool reported = false;
        progress.After = [&](const TProgressInfo&) { reported = true; };
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        if (AStop) {
            ASSERT_TRUE(Serve([&] { return reported || !MainWindowRun(*f).Running(); }, 30));
            f->StopBtnClick(f->StopBtn);
        }
        ASSERT_TRUE(Serve([&] { return spy.Ends > ends && !MainWindowRun(*f).Running(); }, 30));
        progress.After = nullptr;
    };
    const auto checkOnly = [&](std::vector<int> ARows) {
        for (int row = 1; row <= static_cast<int>(App().MediaFiles.size()); ++row) {
            const bool want = std::find(ARows.begin(), ARows.end(), row) != ARows.end();
            if (App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked != want)
                ClickCheckBox(row);
        }
    };
    const auto unjoinAndLook = [&] {
        if (MainWindowRun(*f).JoinAllVideos)
            f->JoinButtonClick(f->JoinButton);
        ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
        for (const TMediaFile& m : App().MediaFiles) {
            EXPECT_FALSE(m.InJoin) << m.Source;
            // No row was converted on its own.
            ASSERT_FALSE(fs::exists(out + "/" + m.DestinationTitle + ".mp4")) << m.DestinationTitle;
            EXPECT_LT(m.StatusS, ConvertedPictureStatus) << m.Source << ": " << m.Status;
            EXPECT_FALSE(m.AlreadyConverted()) << m.Source;
        }
    };
    Drop({Mp4("one.mp4", 0.4), Mp4("two.mp4", 0.4), Mp4("three.mp4", 0.4)});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    {
        SCOPED_TRACE("a Stop while the parts convert");
        checkOnly({1, 2});
        f->JoinButtonClick(f->JoinButton);
        ASSERT_NO_FATAL_FAILURE(joinRun(true));
        unjoinAndLook();
    }
    {
        SCOPED_TRACE("a made join beside a second one, and a newcomer");
        checkOnly({1, 2});
        f->JoinButtonClick(f->JoinButton);
        ASSERT_NO_FATAL_FAILURE(joinRun(false));
        ASSERT_TRUE(App().MediaFiles[0].JoinMade && App().MediaFiles[0].AlreadyConverted());
        checkOnly({2, 3});
        ASSERT_NO_FATAL_FAILURE(joinRun(false));
        ASSERT_TRUE(App().MediaFiles[2].JoinMade);
        Drop({Mp4("four.mp4", 0.4)});
        ASSERT_EQ(App().MediaFiles.size(), 4u);
        EXPECT_TRUE(App().MediaFiles[3].InJoin);
        unjoinAndLook();
    }
}

// With one part of a join checked, a Convert that is refused (its source
// gone, no output folder to be had, its own format unusable) leaves the join
// as it was: the row keeps the joined title, preset and the size that
// preset makes, join mode and the button's caption stay; what the refusal
// says of the row stays with it. The join converts with the AVI preset of
// the second row, the part's own is MP4 (or the unusable one).
TEST_F(MainWindowConversionTest, ARefusedConvertOfOnePartLeavesTheJoinAsItWas)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    TFormat broken = VideoPreset("Broken", ".mp4", "160", "120", "25000");
    broken.Width = "wide";
    const int bad = AddPreset(broken);
    TFormat aviPreset = VideoPreset("AVI", ".avi", "160", "120", "25000");
    aviPreset.VideoBitRate = "3000000";
    const int avi = AddPreset(aviPreset);
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    const std::string blocker = dir_.file("a file");
    WriteTextFile(blocker, "not a folder");
    Application->CreateForm(proform);
    struct TCase {
        const char* Name;
        std::function<void(const std::string& ASource)> Refuse;
        bool Marked;      // the refusal marks the row failed
        bool BeforeJoin;  // the cause is made before Join All
    } cases[] = {
        {"the source moved away", [&](const std::string& S) { fs::rename(S, S + ".moved"); }, true, false},
        {"no output folder to be had",
         [&](const std::string&) {
             f->edDestinationFolder->SetText(dir_.file("gone"));
             App().FallbackTempFolder = blocker + "/temp";
         },
         true, false},
        // The part's own preset, which it takes as it leaves the join.
        {"its own format unusable", [&](const std::string&) { PickPreset(1, bad); }, false, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        f->ClearAll1Click(f);
        f->edDestinationFolder->SetText(out);
        const std::string one = Mp4("one" + std::to_string(++n) + ".mp4", 1);
        Drop({one, Mp4("two" + std::to_string(n) + ".mp4", 1)});
        ASSERT_EQ(App().MediaFiles.size(), 2u);
        if (c.BeforeJoin)
            c.Refuse(one);
        App().MediaFiles[1].FormatInd = avi;
        EstimateOutputSize(1);
        ASSERT_TRUE(App().MediaFiles[0].Checked && App().MediaFiles[1].Checked);
        f->JoinButtonClick(f->JoinButton);
        ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
        // The second part leaves the join: one part is checked.
        ClickCheckBox(2);
        ASSERT_TRUE(App().MediaFiles[0].InJoin);
        ASSERT_FALSE(App().MediaFiles[1].InJoin);
        if (!c.BeforeJoin)
            c.Refuse(one);
        const TMediaFile& part = App().MediaFiles[0];
        const int profile = part.ProfileInd, format = part.FormatInd;
        ASSERT_EQ(format, avi);
        const double size = part.EstimatedSize;
        ASSERT_GT(size, 0);
        errors_.clear();
        messages_.clear();
        f->StartButtonClick(f->StartButton);
        Application->ProcessMessages();
        EXPECT_FALSE(MainWindowRun(*f).Running());
        EXPECT_FALSE(errors_.empty() && messages_.empty()) << "the refusal was not said";
        EXPECT_TRUE(MainWindowRun(*f).JoinAllVideos) << "the refusal left the join";
        EXPECT_EQ(f->JoinButton->Caption(), TranslateText("Unjoin All"));
        EXPECT_TRUE(part.InJoin);
        EXPECT_TRUE(part.Checked);
        EXPECT_EQ(part.DestinationTitle, "All Videos Joined in One");
        EXPECT_EQ(part.ProfileInd, profile);
        EXPECT_EQ(part.FormatInd, format);
        EXPECT_DOUBLE_EQ(part.EstimatedSize, size) << "the Size of the row's own preset";
        EXPECT_EQ(part.StatusFailed, c.Marked) << part.Status << ": " << part.StatusReason;
        if (!c.Marked)
            EXPECT_EQ(part.Status, TranslateText("Ready"));
        // The part left before is its own row still.
        EXPECT_FALSE(App().MediaFiles[1].InJoin);
        EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "two" + std::to_string(n));
        if (MainWindowRun(*f).JoinAllVideos)
            f->JoinButtonClick(f->JoinButton);  // Unjoin All, for the next case
    }
}

// After a joined run the joined file is there once, and the parts the run
// unchecked keep telling of it (its title, the converted picture) whichever
// of them are checked later. Checked again, a part is one of the next
// join's, whose file no run has made: "Ready", no picture, and Convert asks
// no "convert again?" of it. Unjoin All gives every row its own status:
// none was converted on its own. Three rows; the second and then the third
// checked again, converted, then Unjoin All.
TEST_F(MainWindowConversionTest, AfterAJoinedRunItsPartsTellOfTheJoinedFileUntilCheckedForTheNext)
{
    const int mp4 = AddPreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    UsePreset(App().Profiles[0].Formats[static_cast<std::size_t>(mp4)]);
    App().CurrentFormatIndex = mp4;
    Drop({Mp4("one.mp4", 1), Mp4("two.mp4", 1), Mp4("three.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    answer_ = true;
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    const auto againAsked = [&] {
        return std::count(questions_.begin(), questions_.end(),
                          TranslateText("Some items are already converted. Convert them again?"));
    };
    const auto convert = [&] {
        questions_.clear();
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        return Serve([&] { return spy.Ends > ends + 1 && !MainWindowRun(*f).Running(); });
    };
    ASSERT_TRUE(convert());
    ASSERT_TRUE(fs::exists(out + "/All Videos Joined in One.mp4"));
    const std::string joined = "All Videos Joined in One";
    // Per row: its title, whether it shows the converted picture, whether
    // it is checked.
    struct TRowLook {
        std::string Title;
        bool Picture, Checked;
    };
    const auto expect = [&](const std::vector<TRowLook>& ARows) {
        for (std::size_t i = 0; i < ARows.size(); ++i) {
            const TMediaFile& m = App().MediaFiles[i];
            EXPECT_EQ(m.DestinationTitle, ARows[i].Title) << "row " << i + 1;
            EXPECT_EQ(m.StatusS >= ConvertedPictureStatus, ARows[i].Picture) << "row " << i + 1 << ": " << m.Status;
            EXPECT_EQ(m.AlreadyConverted(), ARows[i].Picture) << "row " << i + 1;
            EXPECT_EQ(m.Checked, ARows[i].Checked) << "row " << i + 1;
            if (!ARows[i].Picture)
                EXPECT_EQ(m.Status, TranslateText("Ready")) << "row " << i + 1;
        }
    };
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        std::vector<TRowLook> Rows;
    };
    const TStep steps[] = {
        {"after the run", [] {}, {{joined, true, false}, {joined, true, false}, {joined, true, false}}},
        {"row 2 checked", [&] { ClickCheckBox(2); }, {{joined, true, false}, {joined, false, true}, {joined, true, false}}},
        {"row 3 checked", [&] { ClickCheckBox(3); }, {{joined, true, false}, {joined, false, true}, {joined, false, true}}},
        {"rows 2 and 3 joined",
         [&] {
             ASSERT_TRUE(convert());
             EXPECT_EQ(againAsked(), 0) << "asked of a joined file that was not there";
             EXPECT_TRUE(fs::exists(out + "/All Videos Joined in One (2).mp4"));
             EXPECT_TRUE(fs::exists(out + "/All Videos Joined in One.mp4")) << "the first joined file was kept";
         },
         {{joined, true, false}, {joined, true, false}, {joined, true, false}}},
        {"Unjoin All", [&] { f->JoinButtonClick(f->JoinButton); },
         {{"one", false, false}, {"two", false, false}, {"three", false, false}}},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Do();
        expect(s.Rows);
    }
    ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
    for (const char* own : {"one", "two", "three"})
        EXPECT_FALSE(fs::exists(out + "/" + own + ".mp4")) << own << " was never converted on its own";
}

// A box left open over a row when Convert is clicked (the parameter grid's
// value box, the title being renamed) ends before the tasks are made, its
// value taken as a click elsewhere takes it: the row's file is made with
// what the row shows. While the run works, whatever box or command asks,
// no row changes: not the preset's values, the title, the order nor the
// track. The user's clicks and keys, on the memory screen.
TEST_F(MainWindowConversionTest, ABoxLeftOpenAtConvertEndsFirstAndNothingChangesARunsRow)
{
    MakeSettingsForm();
    TFormat rates = VideoPreset("Rates", ".mp4", "160", "120", "25000");
    rates.VideoBitRate = "2500000";
    rates.VideoBitRates = "2500000$2500 kbps,8000000$8000 kbps";
    UsePreset(rates);
    const int format = App().CurrentFormatIndex;
    Drop({Mp4("one.mp4", 1), Mp4("two.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    TFormat& preset = App().Profiles[0].Formats[static_cast<std::size_t>(format)];
    const auto clickAt = [](TControl* C, int X, int Y) {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
    };
    const auto clickConvert = [&] {
        clickAt(f->StartButton, f->StartButton->Width() / 2, f->StartButton->Height() / 2);
        return MainWindowRun(*f).Running();
    };
    const auto estimate = [](const TMediaFile& M) {
        return M.EstimatedSize;
    };
    struct TCase {
        const char* Name;
        bool Rename;  // else the value box
    };
    for (const TCase c : {TCase{"the value box", false}, TCase{"the rename box", true}}) {
        SCOPED_TRACE(c.Name);
        for (int row = 1; row <= 2; ++row)
            if (!App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
                ClickCheckBox(row);
        f->sgList->SetRow(1);
        f->sgListClick(f->sgList);
        const std::string title = App().MediaFiles[0].DestinationTitle;
        const double size = estimate(App().MediaFiles[0]);
        ASSERT_NO_FATAL_FAILURE(OpenBox(*f, c.Rename));
        const int ends = spy.Ends;
        ASSERT_TRUE(clickConvert()) << "Convert started no run";
        EXPECT_FALSE(f->cmbParams->Visible()) << "the value box is open over the run";
        EXPECT_FALSE(f->TitleMemo->Visible()) << "the rename box is open over the run";
        const std::string runTitle = c.Rename ? title + " renamed" : title;
        EXPECT_EQ(App().MediaFiles[0].DestinationTitle, runTitle) << "the open box's value is taken";

        // During the run: the value box's choice of 8000 kbps, a rename
        // ended with Enter, Move Down, another audio track.
        f->cmbParams->SetItemIndex(1);
        f->cmbParamsCloseUp(f->cmbParams);
        f->cmbParamsExit(f->cmbParams);
        f->Rename1Click(f);
        if (f->TitleMemo->Visible()) {
            HeadlessTypeText(" again");
            HeadlessKeyPress(VK_RETURN);
            Application->ProcessMessages();
        }
        f->sgList->SetRow(1);
        f->MoveDown1Click(f);
        f->cboAudio->SetItemIndex(f->cboAudio->Items()->Count() - 1);
        f->cboAudioChange(f->cboAudio);
        EXPECT_EQ(preset.VideoBitRate, "2500000");
        EXPECT_EQ(App().MediaFiles[0].DestinationTitle, runTitle);
        EXPECT_EQ(App().MediaFiles[0].Source, dir_.file("one.mp4")) << "the rows changed places";
        EXPECT_EQ(App().MediaFiles[0].AudioTrackIndex, 0);
        EXPECT_EQ(estimate(App().MediaFiles[0]), size);

        ASSERT_TRUE(Serve([&] { return spy.Ends > ends && !MainWindowRun(*f).Running(); }));
        // A box still open ends now, as a click elsewhere ends it.
        f->cmbParamsExit(f->cmbParams);
        f->TitleMemoExit(f->TitleMemo);
        const TMediaFile& row = App().MediaFiles[0];
        EXPECT_TRUE(row.AlreadyConverted());
        EXPECT_TRUE(fs::exists(out + "/" + row.DestinationTitle + ".mp4"))
            << "the row shows \"" << row.DestinationTitle << "\", a file that is not there";
        EXPECT_EQ(preset.VideoBitRate, "2500000") << "the row's file was made at 2500 kbps";
        EXPECT_EQ(estimate(row), size);
        for (const auto& e : fs::directory_iterator(out))
            fs::remove(e.path());
    }
}

// A box open over a row or a preset edits what it was opened on and
// nothing else. Whatever changes that row, the rows' order or the current
// preset under it (Join All by its button or by Ctrl+J, which leave the
// focus in the box, another row chosen, Move Down, Remove) ends the box
// first, its value taken for that row or preset as a click elsewhere takes
// it; the command then does what it does. Row 1 has the MP4 preset, row 2
// the AVI one; the rename types " renamed" on row 1's title, the value box
// picks "6000 kbps", entry 3 of MP4's list (entry 3 of AVI's is 3000 kbps).
// The user's clicks and keys, on the memory screen.
TEST_F(MainWindowConversionTest, ABoxEditsOnlyTheRowOrPresetItWasOpenedOn)
{
    MakeSettingsForm();
    TFormat mp4 = VideoPreset("MP4", ".mp4", "320", "240", "25000");
    mp4.VideoBitRate = "2500000";
    mp4.VideoBitRates = "1000000$2500000$4000000$6000000$1000 kbps,2500 kbps,4000 kbps,6000 kbps";
    TFormat avi = VideoPreset("AVI", ".avi", "320", "240", "25000");
    avi.VideoBitRate = "1500000";
    avi.VideoBitRates = "1000000$1500000$2000000$3000000$1000 kbps,1500 kbps,2000 kbps,3000 kbps";
    UsePreset(avi);
    const int aviIndex = App().CurrentFormatIndex;
    UsePreset(mp4);
    const int mp4Index = App().CurrentFormatIndex;
    const std::string one = Mp4("one.mp4", 1), two = Mp4("two.mp4", 1);
    const auto preset = [](int Index) -> TFormat& { return App().Profiles[0].Formats[static_cast<std::size_t>(Index)]; };
    const auto itemOf = [](const std::string& Source) -> TMediaFile* {
        for (TMediaFile& m : App().MediaFiles)
            if (m.Source == Source)
                return &m;
        return nullptr;
    };
    const auto clickAt = [](TControl* C, int X, int Y) {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
    };
    const auto clickMiddle = [&](TControl* C) { clickAt(C, C->Width() / 2, C->Height() / 2); };
    const auto clickRow = [&](int Row) {
        const TRect cell = f->sgList->CellRect(3, Row);
        clickAt(f->sgList, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    };
    const auto ctrlJ = [] {
        HeadlessKeyDown(VK_CONTROL);
        HeadlessKeyPress('J');
        HeadlessKeyUp(VK_CONTROL);
        Application->ProcessMessages();
    };
    // The wheel over the grid under the box, three notches up and two
    // down, with the pointer beside the box.
    const auto wheelOver = [](TspSkinStringGrid* G, int ACol, int ARow) {
        const TRect cell = G->CellRect(ACol, ARow);
        const TPoint p = G->ClientToScreen(TPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
        HeadlessMouseMove(p.x, p.y);
        for (const int delta : {120, 120, 120, -120, -120}) {
            HeadlessWheel(delta);
            Application->ProcessMessages();
        }
    };
    enum class TCommand { JoinButton, JoinKeys, OtherRow, MoveDown, Remove, Wheel };
    struct TCase {
        const char* Name;
        bool Rename;  // else the value box
        TCommand Command;
    };
    const TCase cases[] = {
        {"rename, Join All clicked", true, TCommand::JoinButton},
        {"rename, Ctrl+J", true, TCommand::JoinKeys},
        {"rename, another row chosen", true, TCommand::OtherRow},
        {"rename, Move Down", true, TCommand::MoveDown},
        {"rename, Remove", true, TCommand::Remove},
        {"rename, the wheel over the queue", true, TCommand::Wheel},
        {"value, Join All clicked", false, TCommand::JoinButton},
        {"value, Ctrl+J", false, TCommand::JoinKeys},
        {"value, another row chosen", false, TCommand::OtherRow},
        {"value, Move Down", false, TCommand::MoveDown},
        {"value, Remove", false, TCommand::Remove},
        {"value, the wheel over the values", false, TCommand::Wheel},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A queue of row 1 on MP4 and row 2 on AVI, both checked, no join.
        if (MainWindowRun(*f).JoinAllVideos) {
            answer_ = true;
            clickMiddle(f->JoinButton);
        }
        ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
        f->ClearAll1Click(f);
        preset(mp4Index).VideoBitRate = "2500000";
        preset(aviIndex).VideoBitRate = "1500000";
        App().CurrentFormatIndex = mp4Index;
        Drop({one, two});
        ASSERT_EQ(App().MediaFiles.size(), 2u);
        App().MediaFiles[1].FormatInd = aviIndex;
        for (int row = 1; row <= 2; ++row)
            if (!App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
                ClickCheckBox(row);
        clickRow(1);
        ASSERT_EQ(App().CurrentFormatIndex, mp4Index);
        const std::string oneTitle = itemOf(one)->DestinationTitle, twoTitle = itemOf(two)->DestinationTitle;

        ASSERT_NO_FATAL_FAILURE(OpenBox(*f, c.Rename));
        if (!c.Rename) {
            HeadlessKeyPress(VK_DOWN);
            HeadlessKeyPress(VK_DOWN);
            Application->ProcessMessages();
            ASSERT_EQ(f->cmbParams->Text(), "6000 kbps");
        }

        answer_ = true;
        switch (c.Command) {
        case TCommand::JoinButton: clickMiddle(f->JoinButton); break;
        case TCommand::JoinKeys: ctrlJ(); break;
        case TCommand::OtherRow: clickRow(2); break;
        case TCommand::MoveDown: clickMiddle(f->spSkinButton3); break;
        case TCommand::Remove: clickMiddle(f->spSkinButton1); break;
        case TCommand::Wheel:
            if (c.Rename)
                wheelOver(f->sgList, 4, 2);
            else
                wheelOver(f->ParamGrid, 1, 5);
            EXPECT_EQ(f->sgList->Row(), 1) << "the wheel chose another row";
            break;
        }
        const bool joins = c.Command == TCommand::JoinButton || c.Command == TCommand::JoinKeys;
        ASSERT_EQ(MainWindowRun(*f).JoinAllVideos, joins);
        EXPECT_FALSE(f->TitleMemo->Visible()) << "the rename box outlived its row";
        EXPECT_FALSE(f->cmbParams->Visible()) << "the value box outlived its preset";
        // A box still open ends now, as a click elsewhere or Return ends it.
        if (f->TitleMemo->Visible()) {
            f->TitleMemo->SetFocus();
            HeadlessKeyPress(VK_RETURN);
            Application->ProcessMessages();
        }
        f->cmbParamsExit(f->cmbParams);
        if (joins) {
            for (const TMediaFile& m : App().MediaFiles)
                EXPECT_EQ(m.FormatInd, aviIndex) << "the join takes the last checked row's preset";
            clickMiddle(f->JoinButton);  // Unjoin All: each row gets its own back
            ASSERT_FALSE(MainWindowRun(*f).JoinAllVideos);
        }

        const bool removed = c.Command == TCommand::Remove;
        ASSERT_EQ(itemOf(one) == nullptr, removed);
        if (!removed)
            EXPECT_EQ(itemOf(one)->DestinationTitle, c.Rename ? oneTitle + " renamed" : oneTitle);
        EXPECT_EQ(itemOf(two)->DestinationTitle, twoTitle) << "the other row took the rename";
        EXPECT_EQ(preset(mp4Index).VideoBitRate, c.Rename ? "2500000" : "6000000") << "MP4, the box's own preset";
        EXPECT_EQ(preset(aviIndex).VideoBitRate, "1500000") << "AVI took a value nobody chose for it";
    }
}

// A row's Size is estimated with the preset it has: as it enters a join it
// takes the join's preset and the size that goes with it, and as it leaves
// (Unjoin All, its box unchecked) it has its own preset and size again.
TEST_F(MainWindowConversionTest, ARowsSizeFollowsItsPresetIntoAndOutOfAJoin)
{
    TFormat mp4 = VideoPreset("MP4", ".mp4", "320", "240", "25000");
    mp4.VideoBitRate = "2500000";
    TFormat avi = VideoPreset("AVI", ".avi", "320", "240", "25000");
    avi.VideoBitRate = "3000000";
    UsePreset(avi);
    const int aviIndex = App().CurrentFormatIndex;
    UsePreset(mp4);
    const int mp4Index = App().CurrentFormatIndex;
    Drop({Mp4("one.mp4", 3), Mp4("two.mp4", 3)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    TMediaFile& one = App().MediaFiles[0];
    const double ownSize = one.EstimatedSize;
    ASSERT_GT(ownSize, 0);
    // Row 2 takes AVI in the picker's way: the item and its estimate.
    App().MediaFiles[1].FormatInd = aviIndex;
    EstimateOutputSize(1);
    const double aviSize = App().MediaFiles[1].EstimatedSize;
    ASSERT_GT(aviSize, ownSize);
    for (int row = 1; row <= 2; ++row)
        if (!App().MediaFiles[static_cast<std::size_t>(row - 1)].Checked)
            ClickCheckBox(row);
    answer_ = true;
    const auto clickJoin = [&] {
        const TPoint p = f->JoinButton->ClientToScreen(TPoint(f->JoinButton->Width() / 2, f->JoinButton->Height() / 2));
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
    };
    struct TStep {
        const char* Name;
        std::function<void()> Do;
        int Format;
        double Size;
    };
    const TStep steps[] = {
        {"Join All", clickJoin, aviIndex, aviSize},
        {"row 1 unchecked", [&] { ClickCheckBox(1); }, mp4Index, ownSize},
        {"row 1 checked again", [&] { ClickCheckBox(1); }, aviIndex, aviSize},
        {"Unjoin All", clickJoin, mp4Index, ownSize},
    };
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.Name);
        s.Do();
        EXPECT_EQ(one.FormatInd, s.Format);
        EXPECT_DOUBLE_EQ(one.EstimatedSize, s.Size);
    }
}

// The choice that keeps the source's size or frame rate reads "Same as
// source" in the program's language, whatever language the preset's lists
// were written in (a custom preset saved in an English session, shown in a
// Spanish one), in the parameter grid and in its value box; chosen there,
// it keeps the source's own.
TEST_F(MainWindowConversionTest, TheKeepTheSourceChoiceSpeaksTheProgramsLanguage)
{
    MakeSettingsForm();
    struct TEnglishAgain {
        ~TEnglishAgain() { App().ShownLanguageIndex = 0; }
    } englishAgain;
    TFormat saved = VideoPreset("Saved in English", ".mp4", "", "", "");
    saved.Resolutions = "*$640*480$Same as source,640*480";
    saved.FrameRates = "$25000$Same as source,25 fps";
    UsePreset(saved);
    TFormat& preset = App().Profiles[0].Formats[static_cast<std::size_t>(App().CurrentFormatIndex)];
    Drop({Mp4("one.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    ASSERT_EQ(LoadLanguages(App().ProgramFolder + "languages/", nullptr), "");
    const auto clickAt = [](TControl* C, int X, int Y) {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        HeadlessClick(p.x, p.y);
        Application->ProcessMessages();
    };
    const auto openBox = [&](int Row) {
        const TRect cell = f->ParamGrid->CellRect(2, Row);
        clickAt(f->ParamGrid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    };
    const auto items = [](TspSkinComboBox* Box) {
        std::vector<std::string> v;
        for (int i = 0; i < Box->Items()->Count(); ++i)
            v.push_back(Box->Items()->Get(i));
        return v;
    };
    struct TCase {
        int Language;
        const char* Same;
    };
    for (const TCase c : {TCase{0, "Same as source"}, TCase{1, "Igual que el original"}}) {
        SCOPED_TRACE(c.Same);
        App().ShownLanguageIndex = c.Language;
        preset.Width = preset.Height = preset.FrameRate = "";
        f->sgList->SetRow(1);
        f->sgListClick(f->sgList);
        EXPECT_EQ(settingsform->cmbVideoResolution->Text(), c.Same) << "the grid's size";
        EXPECT_EQ(settingsform->cmbVideoFrameRate->Text(), c.Same) << "the grid's frame rate";
        // The size's box: 640*480 chosen, then the keep-the-source entry.
        openBox(1);
        ASSERT_TRUE(f->cmbParams->Visible());
        EXPECT_EQ(items(f->cmbParams), (std::vector<std::string>{c.Same, "640*480"}));
        EXPECT_EQ(f->cmbParams->Text(), c.Same);
        f->cmbParams->SetItemIndex(1);
        f->cmbParamsExit(f->cmbParams);
        ASSERT_EQ(preset.Width + "*" + preset.Height, "640*480");
        // The frame rate's entries, which its box takes.
        EXPECT_EQ(items(settingsform->cmbVideoFrameRate), (std::vector<std::string>{c.Same, "25 fps"}));
        // Another cell's box, then the size's again (a click on the
        // selected cell opens none).
        openBox(2);
        f->cmbParamsExit(f->cmbParams);
        openBox(1);
        ASSERT_TRUE(f->cmbParams->Visible());
        f->cmbParams->SetItemIndex(0);
        f->cmbParamsExit(f->cmbParams);
        EXPECT_EQ(preset.Width + "*" + preset.Height, "*") << "the keep-the-source entry keeps the source's size";
        openBox(2);  // away from the size's cell for the next language
        f->cmbParamsExit(f->cmbParams);
    }
}

// A video without sound given an audio format cannot be converted: a plain
// message names it and says why (no error report, no run held), its row
// shows it, and the other items convert.
TEST_F(MainWindowConversionTest, ASilentVideoWithAnAudioFormatIsSaidAndTheOthersConvert)
{
    UsePreset(AudioPreset("MP3", ".mp3"));
    const std::string silent = dir_.file("mute.mp4");
    ASSERT_TRUE(MakeClip(silent, "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -c:v libx264 -preset "
                                 "ultrafast -pix_fmt yuv420p"));
    Drop({silent, Mp4("tone.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(Marks().empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "\"mute.mp4\": The source has no sound, so an audio format cannot convert it.\r\n"
                            "Choose a video format for it, or uncheck it.\r\nThe other checked items are converted.");
    const TMediaFile& mute = App().MediaFiles[0];
    EXPECT_EQ(mute.Status, "Failed");
    EXPECT_EQ(mute.StatusReason, "The source has no sound, so an audio format cannot convert it.");
    EXPECT_TRUE(mute.Checked);
    EXPECT_EQ(App().MediaFiles[1].Status, "100%");
    EXPECT_TRUE(fs::exists(out + "/tone.mp3"));
    EXPECT_FALSE(fs::exists(out + "/mute.mp3"));
    EXPECT_TRUE(f->StartButton->Enabled());
    // The same in Spanish.
    ASSERT_EQ(LoadLanguages(App().ProgramFolder + "languages/", nullptr), "");
    App().ShownLanguageIndex = 1;
    errors_.clear();
    App().MediaFiles[1].Checked = false;
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    Application->ProcessMessages();
    EXPECT_FALSE(MainWindowRun(*f).Running());
    EXPECT_EQ(spy.Ends, ends);
    ASSERT_EQ(errors_.size(), 1u);
    App().ShownLanguageIndex = 0;
    EXPECT_EQ(errors_[0], "\"mute.mp4\": El origen no tiene sonido, así que un formato de audio no puede "
                            "convertirlo.\r\nElija un formato de vídeo para él o desmárquelo.");
}

TEST_F(MainWindowConversionTest, PauseThenStopEndsTheRunWithCancelledItems)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    App().CustomCPUNumber = 1;
    Drop({Mp4("long.mp4", 60)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    EXPECT_TRUE(f->ProcessUpdateTimer->Enabled());
    EXPECT_TRUE(f->StopBtn->Enabled());
    EXPECT_FALSE(f->AddButton->Enabled());
    ASSERT_TRUE(Serve([&] { return App().MediaFiles[0].StatusS > 0.5f; }));
    // The window while it converts.
    f->sgList->Repaint();
    Application->ProcessMessages();
    SaveWindowShot(f->Handle(), ShotPath("main-window-converting.png"));
    f->PauseBtnClick(f->PauseBtn);
    EXPECT_TRUE(f->Quorvel->Paused());
    EXPECT_FALSE(f->PauseBtn->Enabled());
    EXPECT_TRUE(f->StartButton->Enabled());
    f->StopBtnClick(f->StopBtn);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "Cancelled");
    ExpectIdleWindow();
}

// A Pause pressed as a run ends (its last task over, the run's end on its
// way to the window) holds nothing: the end gives back the idle window, and
// the next Convert runs a new conversion to its end.
TEST_F(MainWindowConversionTest, APauseAsTheRunEndsLeavesTheWindowIdleForTheNextRun)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const int ends = spy.Ends;
    // The task's end has reached the window, the run's end is on its way.
    bool pressed = false;
    spy.AfterTaskEnd = [&] {
        EXPECT_TRUE(f->PauseBtn->Enabled());
        f->PauseBtnClick(f->PauseBtn);
        pressed = true;
    };
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    spy.AfterTaskEnd = nullptr;
    ASSERT_TRUE(pressed);
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    ExpectIdleWindow();
    // Stop on the idle window changes nothing.
    f->StopBtnClick(f->StopBtn);
    ExpectIdleWindow();

    // Converted again: a run of its own, to its end.
    fs::remove(out + "/clip.mp4");
    App().MediaFiles[0].Checked = true;
    answer_ = true;
    f->StartButtonClick(f->StartButton);
    EXPECT_TRUE(MainWindowRun(*f).Running());
    EXPECT_TRUE(f->StopBtn->Enabled());
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends + 1; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_TRUE(fs::exists(out + "/clip.mp4"));
    ExpectIdleWindow();
}

TEST_F(MainWindowConversionTest, ClosingDuringARunAsksAndStoppingLeavesAPlayableFile)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    App().CustomCPUNumber = 1;
    Drop({Mp4("long.mp4", 60)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    // Idle: the window closes without a question.
    EXPECT_TRUE(f->CloseQuery());
    EXPECT_TRUE(questions_.empty());

    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return App().MediaFiles[0].StatusS > 0.5f; }));
    // No: the window stays and the run goes on.
    answer_ = false;
    f->Close();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "A conversion is running. Stop it and exit?");
    EXPECT_TRUE(f->Visible());
    EXPECT_TRUE(f->Quorvel->Working());
    EXPECT_EQ(spy.Ends, ends);

    // Yes: the run is stopped before the window goes, as Stop does. The
    // window is not the application's main one here, so closing only hides it.
    answer_ = true;
    Application->SetMainForm(nullptr);
    f->Close();
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_FALSE(f->Visible());
    // The tasks have ended before the window went: the partial output is
    // already a whole file, its index there and playable.
    const std::string output = out + "/long.mp4";
    ASSERT_TRUE(fs::exists(output));
    EXPECT_NE(ProbeText(output, "-show_entries format=duration").find("duration="), std::string::npos);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    EXPECT_FALSE(f->StopBtn->Enabled());
    EXPECT_EQ(App().MediaFiles[0].Status, "Cancelled");
    ASSERT_TRUE(fs::exists(output));
    const std::string d = ProbeText(output, "-show_entries format=duration");
    ASSERT_NE(d.find('='), std::string::npos) << d;
    const double seconds = std::atof(d.c_str() + d.find('=') + 1);
    EXPECT_GT(seconds, 0.0);
    EXPECT_LT(seconds, 60.0);
}

// A termination signal ends the program as closing does, without the
// question, also while a dialog is shown over the main window: the dialog
// closes unanswered, the run stops and its file is kept.
TEST_F(MainWindowConversionTest, EndingWithoutAskingClosesTheDialogsAndStopsTheRun)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    App().CustomCPUNumber = 1;
    Drop({Mp4("long.mp4", 60)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const std::size_t asked = questions_.size();
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return App().MediaFiles[0].StatusS > 0.5f; }));
    // The window is not the application's main one here: closing hides it.
    Application->SetMainForm(nullptr);
    TThread::ForceQueue(nullptr, [&] { EndProgramWithoutAsking(*f); });
    EXPECT_EQ(DVDInfoForm->ShowModal(), mrCancel);
    ASSERT_TRUE(Serve([&] { return !f->Visible(); }, 30));
    EXPECT_EQ(questions_.size(), asked);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    EXPECT_EQ(App().MediaFiles[0].Status, "Cancelled");
    const std::string output = out + "/long.mp4";
    ASSERT_TRUE(fs::exists(output));
    const std::string d = ProbeText(output, "-show_entries format=duration");
    ASSERT_NE(d.find('='), std::string::npos) << d;
    EXPECT_GT(std::atof(d.c_str() + d.find('=') + 1), 0.0);
    f->EndingWithoutAsking = false;
}

// The program told to end (a signal) while the user draws the area: the
// selection closes and nothing is recorded.
TEST_F(MainWindowConversionTest, EndingWhileTheAreaIsChosenRecordsNothing)
{
    App().TempFilesFolder = dir_.file("temp");
    fs::create_directories(App().TempFilesFolder);
    Application->CreateForm(RecForm);
    ASSERT_NE(RecForm, nullptr);
    RecForm->spSkinComboBox1->SetItemIndex(1);
    ASSERT_EQ(RecForm->CaptureSource, TCaptureSource::PartOfScreen);
    RecForm->SelectArea = [this](TCaptureRegion&) {
        EndProgramWithoutAsking(*f);
        // The exit timer that would close the windows is this test's to hold.
        f->ExitTimer->SetEnabled(false);
        return false;
    };
    RecForm->Show();
    Application->ProcessMessages();
    RecForm->btRecordClick(RecForm->btRecord);
    EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
    EXPECT_EQ(App().RecordedFile, "");
    EXPECT_TRUE(fs::is_empty(App().TempFilesFolder));
    EXPECT_TRUE(RecForm->btRecord->Enabled());
    EXPECT_TRUE(IsWindowVisible(RecForm->Handle()));  // the program came back
    f->EndingWithoutAsking = false;
    RecForm->Free();
    RecForm = nullptr;
}

TEST_F(MainWindowConversionTest, ATruncatedSourceEndsWithAWarningAndALogLine)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    // The index at the front names 8 seconds; only about a third of the
    // samples follow it.
    const std::string whole = dir_.file("whole.mp4");
    ASSERT_TRUE(MakeClip(whole, "-f lavfi -i testsrc=size=320x240:rate=25:duration=8 -f lavfi -i "
                                "sine=frequency=440:sample_rate=48000:duration=8 -c:v libx264 -preset ultrafast "
                                "-pix_fmt yuv420p -c:a aac -shortest -movflags +faststart"));
    const std::string cut = dir_.file("cut short.mp4");
    fs::copy_file(whole, cut);
    fs::resize_file(cut, fs::file_size(whole) / 3);
    Drop({cut, Mp4("good.mp4", 2)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    ASSERT_TRUE(ConvertAndWait());
    const TMediaFile& damaged = App().MediaFiles[0];
    EXPECT_EQ(damaged.Status, "Warning");
    EXPECT_FLOAT_EQ(damaged.StatusS, WarningStatus);
    EXPECT_EQ(App().MediaFiles[1].Status, "100%");
    const TStringList& log = *App().EventsLog;
    std::string text;
    for (int i = 0; i < log.Count(); ++i)
        text += log[i] + "\n";
    EXPECT_NE(text.find("cut short: "), std::string::npos) << text;
    EXPECT_NE(text.find("Conversion finished with warnings."), std::string::npos) << text;
    EXPECT_EQ(text.find("Conversion successfully done."), std::string::npos) << text;
    // The part that was there is converted.
    EXPECT_TRUE(fs::exists(out + "/cut short.mp4"));
}

// Trims chosen in the Trim window: one inside a still of a screen
// recording (pictures stop at 2.96 s and come again at 6 s), one before the
// sound of a clip whose sound starts at 4 s. Both convert whole: the still
// throughout, the pictures with a silent sound track.
TEST_F(MainWindowConversionTest, ATrimInsideAStillOrBeforeTheSoundConvertsWhole)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const std::string still = dir_.file("still.mkv"), late = dir_.file("late sound.mkv");
    ASSERT_TRUE(MakeClip(still, "-f lavfi -i \"testsrc=size=160x120:rate=25:duration=7, select='lt(n,75)+gte(n,150)'\" "
                                "-f lavfi -i sine=sample_rate=48000:duration=7 -c:v libx264 -preset ultrafast "
                                "-pix_fmt yuv420p -fps_mode passthrough -c:a aac"));
    ASSERT_TRUE(MakeClip(late, "-f lavfi -i testsrc=size=160x120:rate=25:duration=6 -itsoffset 4 -f lavfi -i "
                               "sine=sample_rate=48000:duration=2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                               "-c:a aac"));
    Drop({still, late});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    Application->CreateForm(ClipForm);
    ASSERT_NE(ClipForm, nullptr);
    editortest::TFakeWindowPlayer player;
    player.OnOpen = [] {
        int w = 0, h = 0;
        ClipForm->DIRudidi2FileOpen(nullptr, 7000000, 160, 120, w, h);
    };
    ClipForm->Player = &player;
    ClipForm->ShowMessage = [this](const std::string& m) { messages_.push_back(m); };
    const struct {
        int Row;
        const char* Start;
        const char* End;
    } trims[] = {{1, "00:00:04", "00:00:06"}, {2, "00:00:01", "00:00:03"}};
    for (const auto& t : trims) {
        f->sgList->SetRow(t.Row);
        f->sgListClick(f->sgList);
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            ASSERT_EQ(m, ClipForm);
            ClipForm->TimeStart->SetTime(t.Start);
            ClipForm->StartOkClick(nullptr);
            ClipForm->TimeEnd->SetTime(t.End);
            ClipForm->EndOkClick(nullptr);
            ClipForm->OkClick(nullptr);
        }});
        f->ClipButton->Click();
        EXPECT_EQ(driver.Done(), 1u);
        EXPECT_EQ(App().MediaFiles[std::size_t(t.Row - 1)].TrimmedLength, 2000000);
    }
    ClipForm->Player = nullptr;
    ASSERT_TRUE(ConvertAndWait());
    const auto loudest = [](const std::string& AFile) {
        const std::string raw = ShellOutput("ffmpeg -v error -nostdin -i '" + AFile +
                                              "' -map 0:a:0 -ac 1 -f s16le -acodec pcm_s16le pipe:1 2>/dev/null");
        int most = 0;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2)
            most = std::max(most, std::abs(int(std::int16_t(std::uint16_t(std::uint8_t(raw[i])) |
                                                            std::uint16_t(std::uint8_t(raw[i + 1]) << 8)))));
        return most;
    };
    for (const auto& [row, name, silent] : {std::tuple{0, "still", false}, std::tuple{1, "late sound", true}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(App().MediaFiles[std::size_t(row)].Status, "100%") << App().MediaFiles[std::size_t(row)].StatusReason;
        const std::string made = out + "/" + name + ".mp4";
        if (!fs::exists(made)) {
            ADD_FAILURE() << "no output";
            continue;
        }
        EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + made + "'"),
                  "video\naudio\n");
        for (const char* stream : {"v:0", "a:0"}) {
            const std::string d = ShellOutput("ffprobe -v error -select_streams " + std::string(stream) +
                                                " -show_entries stream=duration -of csv=p=0 '" + made + "'");
            EXPECT_NEAR(std::atof(d.c_str()), 2.0, 0.15) << stream;
        }
        if (silent)
            EXPECT_LT(loudest(made), 64);
        else
            EXPECT_GT(loudest(made), 1000);
    }
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(MainWindowConversionTest, AnOutputThatCannotBeMadeAbandonsTheRunAndLeavesTheRowsAsTheyWere)
{
    // A format the engine knows no muxer for: the output cannot be set, a
    // refusal of the preset, told plainly with the file named.
    UsePreset(VideoPreset("ZZZ", ".zzzq", "320", "240", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const std::string statusBefore = App().MediaFiles[0].Status;
    const float percentBefore = App().MediaFiles[0].StatusS;
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    Application->ProcessMessages();
    EXPECT_FALSE(f->Quorvel->Working());
    EXPECT_EQ(spy.Ends, ends);
    EXPECT_TRUE(Marks().empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].rfind("\"clip.mp4\": The chosen format and settings cannot convert this file.\r\n", 0), 0u)
        << errors_[0];
    const TMediaFile& item = App().MediaFiles[0];
    EXPECT_EQ(item.Status, statusBefore);
    EXPECT_FLOAT_EQ(item.StatusS, percentBefore);
    EXPECT_TRUE(item.Checked);
    EXPECT_TRUE(f->StartButton->Enabled());
    EXPECT_FALSE(f->StopBtn->Enabled());
    EXPECT_FALSE(f->ProcessUpdateTimer->Enabled());
    const TStringList& log = *App().EventsLog;
    ASSERT_GT(log.Count(), 0);
    EXPECT_NE(log[log.Count() - 1].find("The chosen format and settings cannot convert this file."),
              std::string::npos)
        << log[log.Count() - 1];
    EXPECT_FALSE(fs::exists(out + "/clip.zzzq"));
}

// A hand-edited custom presets file whose extra parameters or value fields
// hold a value that does not read as its option's kind: the run does not
// start, and the user is told plainly which option and value the converter
// could not read, with the file named; no error report is offered. A codec
// value is read when the run opens the encoder: the row fails with the
// option and the value named, told the same way.
TEST_F(MainWindowConversionTest, AValueInACustomPresetThatDoesNotReadIsSaidNamingTheOptionAndTheValue)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    Drop({Mp4("clip.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    const struct {
        std::string TFormat::*Field;
        std::string Value, Said;
    } cases[] = {
        {&TFormat::ExtraParam, "-t abc", "Invalid duration specification for t: abc"},
        {&TFormat::ExtraParam, "-ss zz", "Invalid duration specification for ss: zz"},
        {&TFormat::Channel, "two", "Expected integer for ac but found two"},
        {&TFormat::SampleRate, "44.1k", "Expected integer for ar but found 44.1k"},
        {&TFormat::ExtraParam, "-frames:v x", "Expected int64 for frames:v but found x"},
        {&TFormat::ExtraParam, "-fs big", "Expected int64 for fs but found big"},
        {&TFormat::ExtraParam, "-vol loud", "Expected integer for vol but found loud"},
        {&TFormat::ExtraParam, "-force_key_frames abc", "Invalid duration specification for force_key_frames: abc"},
        {&TFormat::VideoBitRate, "fast", "Error setting option b to value fast."},
    };
    const std::size_t atRun = std::size(cases) - 1;  // the cases read when the run opens the encoder
    // The file as the user left it, read as the program reads it at start.
    std::string text = "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n<ROWDATA>\r\n";
    for (const auto& c : cases) {
        TFormat preset = VideoPreset("Mine " + c.Value, ".mp4", "320", "240", "25000");
        preset.*c.Field = c.Value;
        text += CustomProfileRow(preset) + "\r\n";
    }
    text += "</ROWDATA>\r\n</DATAPACKET>\r\n";
    App().AppDataFolder = dir_.file("appdata");
    fs::create_directories(App().AppDataFolder);
    WriteTextFile(CustomProfilesFileName(), text);
    App().Profiles.clear();
    LoadPresetFiles();
    const auto& custom = App().Profiles.at(static_cast<std::size_t>(App().CustomProfileIndex));
    ASSERT_EQ(custom.Formats.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(c.Value);
        ASSERT_EQ(custom.Formats[k].*c.Field, c.Value);
        TMediaFile& item = App().MediaFiles[0];
        item.ProfileInd = App().CustomProfileIndex;
        item.FormatInd = static_cast<int>(k);
        item.Checked = true;
        const std::string statusBefore = item.Status;
        messages_.clear();
        errors_.clear();
        const int ends = spy.Ends;
        if (k >= atRun) {
            ASSERT_TRUE(ConvertAndWait());
            EXPECT_EQ(App().MediaFiles[0].Status, "Failed");
            EXPECT_NE(App().MediaFiles[0].StatusReason.find(c.Said), std::string::npos)
                << App().MediaFiles[0].StatusReason;
            App().MediaFiles[0].Status = statusBefore;
        } else {
            f->StartButtonClick(f->StartButton);
            Application->ProcessMessages();
            EXPECT_FALSE(f->Quorvel->Working());
            EXPECT_EQ(spy.Ends, ends);
            EXPECT_EQ(App().MediaFiles[0].Status, statusBefore);
        }
        EXPECT_TRUE(Marks().empty());  // the user's to mend: no error report
        std::vector<std::string> shown = messages_;
        shown.insert(shown.end(), errors_.begin(), errors_.end());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind("\"clip.mp4\": The chosen format and settings cannot convert this file.\r\n", 0), 0u)
            << shown[0];
        EXPECT_NE(shown[0].find(c.Said), std::string::npos) << shown[0];
        const TStringList& log = *App().EventsLog;
        ASSERT_GT(log.Count(), 0);
        bool logged = false;
        for (int l = 0; l < log.Count(); ++l)
            logged = logged || log[l].find(c.Said) != std::string::npos;
        EXPECT_TRUE(logged);
        EXPECT_TRUE(f->StartButton->Enabled());
        EXPECT_FALSE(fs::exists(out + "/clip.mp4"));
    }
}

TEST_F(MainWindowConversionTest, AFolderThatTakesNoFilesIsSaidPlainlyAndNothingStarts)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    Drop({Mp4("clip.mp4", 1), Mp4("other.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    // /proc/self takes no file, not even from root; a folder without write
    // permission takes none from anybody else.
    std::vector<std::string> folders = {"/proc/self"};
    const std::string locked = dir_.file("read only");
    fs::create_directories(locked);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() != 0)
        folders.push_back(locked);
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        errors_.clear();
        f->edDestinationFolder->SetText(folder);
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        Application->ProcessMessages();
        EXPECT_FALSE(f->Quorvel->Working());
        EXPECT_EQ(spy.Ends, ends);
        EXPECT_TRUE(Marks().empty());  // no error report: the user's to mend
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0], "Cannot write into the output folder: \"" + folder +
                                    "\"\r\nChoose another output folder, or allow writing into this one.");
        // Each row says what happened to it, and stays checked for the next try.
        for (const TMediaFile& item : App().MediaFiles) {
            EXPECT_EQ(item.Status, "Failed");
            EXPECT_TRUE(item.StatusFailed);
            EXPECT_EQ(item.StatusReason, "Cannot write into the output folder: \"" + folder + "\"");
            EXPECT_TRUE(item.Checked);
        }
        EXPECT_TRUE(f->StartButton->Enabled());
        EXPECT_TRUE(f->Convert1->Enabled());
        const TStringList& log = *App().EventsLog;
        ASSERT_GT(log.Count(), 0);
        EXPECT_NE(log[log.Count() - 1].find("Cannot write into the output folder: \"" + folder), std::string::npos);
    }
    fs::permissions(locked, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(locked));
    // A folder that takes files again converts, and the probe left nothing.
    f->edDestinationFolder->SetText(out);
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(out))
        written.push_back(e.path().filename().string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"clip.mp4", "other.mp4"}));
}

TEST_F(MainWindowConversionTest, AGoneSourceFailsItsRowAndTheOthersConvert)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const std::string gone = Mp4("gone.mp4", 1);
    Drop({Mp4("first.mp4", 1), gone, Mp4("third.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    fs::remove(gone);
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(Marks().empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "Source file missing or unreadable: \"" + gone +
                                "\"\r\nIt was moved, renamed or deleted after it was added. Add it again, or "
                                "uncheck it.\r\nThe other checked items are converted.");
    // The others are converted, each showing its own end.
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_EQ(App().MediaFiles[2].Status, "100%");
    EXPECT_TRUE(fs::exists(out + "/first.mp4"));
    EXPECT_TRUE(fs::exists(out + "/third.mp4"));
    EXPECT_FALSE(fs::exists(out + "/gone.mp4"));
    const TMediaFile& failed = App().MediaFiles[1];
    EXPECT_EQ(failed.Status, "Failed");
    EXPECT_TRUE(failed.StatusFailed);
    EXPECT_TRUE(failed.Checked);
    EXPECT_EQ(failed.StatusReason, "Source file missing or unreadable: \"" + gone + "\"");
    const TStringList& log = *App().EventsLog;
    std::string text;
    for (int i = 0; i < log.Count(); ++i)
        text += log[i] + "\n";
    EXPECT_NE(text.find("Source file missing or unreadable: \"" + gone), std::string::npos) << text;
    EXPECT_EQ(text.find("Conversion successfully done."), std::string::npos) << text;
    EXPECT_TRUE(f->AddButton->Enabled());

    // Put back, it converts with the next Convert.
    ASSERT_TRUE(MakeClip(gone, "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -c:v libx264 -preset "
                               "ultrafast -pix_fmt yuv420p"));
    errors_.clear();
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(errors_.empty());
    EXPECT_EQ(App().MediaFiles[1].Status, "100%");
    EXPECT_TRUE(fs::exists(out + "/gone.mp4"));
}

TEST_F(MainWindowConversionTest, WithEverySourceGoneOrAJoinPartGoneNothingStarts)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    const std::string gone = Mp4("gone.mp4", 1);
    Drop({gone});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    fs::remove(gone);
    const auto convertNothing = [&](const std::string& ALastLine) {
        errors_.clear();
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        Application->ProcessMessages();
        EXPECT_FALSE(f->Quorvel->Working());
        EXPECT_EQ(spy.Ends, ends);
        EXPECT_TRUE(Marks().empty());
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].rfind("Source file missing or unreadable: \"" + gone + "\"\r\n", 0), 0u)
            << errors_[0];
        ASSERT_GE(errors_[0].size(), ALastLine.size());
        EXPECT_EQ(errors_[0].substr(errors_[0].size() - ALastLine.size()), ALastLine);
        EXPECT_EQ(App().MediaFiles[0].Status, "Failed");
        EXPECT_TRUE(App().MediaFiles[0].StatusFailed);
        EXPECT_TRUE(f->StartButton->Enabled());
        EXPECT_TRUE(fs::is_empty(out));
    };
    // The only checked item is gone: nothing to convert.
    convertNothing("It was moved, renamed or deleted after it was added. Add it again, or uncheck it.");
    // A join without one of its parts is not the join asked for.
    Drop({Mp4("kept.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    convertNothing("A join needs every part: nothing is converted.");
    EXPECT_EQ(App().MediaFiles[1].Status, "Ready");
}

// A temporary folder set in Preferences that cannot be made: a text laid on
// the plain picture converts all the same (drawn into the decoded frames,
// where the preview shows it); an item whose text follows a flip, and one
// with a watermark, cannot do without the run's folder: their rows fail
// with the folder named, a message says what to change, and the other item
// converts. A join, which needs the folder for its parts, starts nothing.
TEST_F(MainWindowConversionTest, WithoutATemporaryFolderATextOnThePlainPictureConvertsAndTheOthersSayWhy)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string plain = dir_.file("plain.mp4");
    ASSERT_TRUE(MakeClip(plain, "-f lavfi -i color=c=0x3070b0:s=320x240:r=25:d=2 -c:v libx264 -preset ultrafast "
                                "-pix_fmt yuv420p"));
    const std::string flipped = dir_.file("flipped.mp4"), marked = dir_.file("marked.mp4");
    fs::copy_file(plain, flipped);
    fs::copy_file(plain, marked);
    Drop({plain, flipped, marked});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    for (const int i : {0, 1}) {
        TMediaFile& item = App().MediaFiles[static_cast<std::size_t>(i)];
        item.TextOverlay = true;
        item.OverlayText = "Tarnello";
        item.OverlayTextX = 20;
        item.OverlayTextY = 20;
        item.OverlayTextFont.reset(new TFont());
        item.OverlayTextFont->SetHeight(-32);
        item.OverlayTextFont->SetColor(clWhite);
    }
    App().MediaFiles[1].FlipVertical = true;
    const std::string mark = dir_.file("mark.png");
    ASSERT_TRUE(MakeClip(mark, "-f lavfi -i color=c=red:s=32x32 -frames:v 1"));
    App().MediaFiles[2].PictureOverlay = true;
    App().MediaFiles[2].OverlayPicturePath = mark;
    const std::string blocker = dir_.file("a file");
    std::ofstream(blocker) << "not a folder";
    App().TempFilesFolder = blocker + "/Temp";
    const std::string why = "Cannot write into the temporary folder: \"" + blocker + "/Temp\"";

    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(Marks().empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "\"flipped.mp4\": " + why + "\r\n\"marked.mp4\": " + why +
                                "\r\nChoose another temporary folder in Preferences, or allow writing into this "
                                "one.\r\nThe other checked items are converted.");
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    for (const int i : {1, 2}) {
        const TMediaFile& item = App().MediaFiles[static_cast<std::size_t>(i)];
        EXPECT_EQ(item.Status, "Failed") << i;
        EXPECT_TRUE(item.StatusFailed) << i;
        EXPECT_EQ(item.StatusReason, why) << i;
        EXPECT_TRUE(item.Checked) << i;
    }
    EXPECT_FALSE(fs::exists(out + "/flipped.mp4"));
    EXPECT_FALSE(fs::exists(out + "/marked.mp4"));
    // The text is on the converted picture, at the top where it was put.
    const TRgbPicture converted = FrameOfFile(out + "/plain.mp4", 1, 320, 240);
    ASSERT_FALSE(converted.Data.empty());
    const auto top = converted.Bright(10, 10, 250, 80, 190), bottom = converted.Bright(10, 150, 250, 220, 190);
    EXPECT_GT(std::count(top.begin(), top.end(), true), 200);
    EXPECT_EQ(std::count(bottom.begin(), bottom.end(), true), 0);

    // A join needs the folder for its parts: nothing starts, every part says why.
    errors_.clear();
    ClickCheckBox(1);
    f->JoinButtonClick(f->JoinButton);
    ASSERT_TRUE(MainWindowRun(*f).JoinAllVideos);
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    Application->ProcessMessages();
    EXPECT_FALSE(MainWindowRun(*f).Running());
    EXPECT_EQ(spy.Ends, ends);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("\"flipped.mp4\": " + why), std::string::npos) << errors_[0];
    const std::string last = "A join needs every part: nothing is converted.";
    EXPECT_EQ(errors_[0].substr(errors_[0].size() - last.size()), last) << errors_[0];
    for (const int i : {1, 2}) {
        EXPECT_EQ(App().MediaFiles[static_cast<std::size_t>(i)].Status, "Failed") << i;
        EXPECT_EQ(App().MediaFiles[static_cast<std::size_t>(i)].StatusReason, why) << i;
    }
}

TEST_F(MainWindowConversionTest, AFailingItemShowsItsErrorAndTheOthersFinish)
{
    UsePreset(VideoPreset("MP4", ".mp4", "160", "120", "25000"));
    TFormat h263 = VideoPreset("3GP", ".3gp", "640", "480", "25000");
    h263.VideoCodecName = "h263";
    const int bad = AddPreset(h263);
    Drop({Mp4("good1.mp4", 1), Mp4("bad.mp4", 1), Mp4("good2.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 3u);
    App().MediaFiles[1].FormatInd = bad;
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_EQ(App().MediaFiles[0].Status, "100%");
    EXPECT_EQ(App().MediaFiles[1].Status, "Failed");
    EXPECT_TRUE(App().MediaFiles[1].Checked);
    EXPECT_EQ(App().MediaFiles[2].Status, "100%");
    EXPECT_TRUE(fs::exists(out + "/good1.mp4"));
    EXPECT_TRUE(fs::exists(out + "/good2.mp4"));
    // What the encoder refused is told plainly, titled as an error, with no
    // error report.
    EXPECT_TRUE(Marks().empty());
    EXPECT_TRUE(messages_.empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0].rfind("\"bad.mp4\": The chosen format and settings cannot convert this file.", 0), 0u)
        << errors_[0];
    EXPECT_NE(errors_[0].find("Error while opening encoder"), std::string::npos) << errors_[0];
    // The program's own message box: titled as an error, in English and in
    // Spanish (refusal-message.png, refusal-message-es.png).
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        if (language == 1) {
            ASSERT_EQ(LoadLanguages(App().ProgramFolder + "languages/", nullptr), "");
            App().ShownLanguageIndex = 1;
        }
        std::string caption, text;
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            caption = m->Caption();
            m->Repaint();
            Application->ProcessMessages();
            SaveWindowShot(m->Handle(), ShotPath(language ? "refusal-message-es.png" : "refusal-message.png"));
            m->SetModalResult(mrOk);
        }});
        savedPrompts_.Error(*f, RefusalText({"bad.mp4"}, "Error while opening encoder for output stream #0:0"));
        EXPECT_EQ(driver.Done(), 1u);
        EXPECT_EQ(caption, "Error");
        // A full disk names the folder (disk-full-message.png, disk-full-message-es.png).
        const std::string full =
            RefusalText({"bad.mp4"}, "Error writing trailer: No space left on device", "/home/user/Videos");
        EXPECT_EQ(full.find(TranslateText("The chosen format and settings cannot convert this file.")),
                  std::string::npos)
            << full;
        EXPECT_NE(full.find("\"/home/user/Videos\": No space left on device"), std::string::npos) << full;
        liststest::TModalDriver fullDriver({[&](TCustomForm* m) {
            m->Repaint();
            Application->ProcessMessages();
            SaveWindowShot(m->Handle(), ShotPath(language ? "disk-full-message-es.png" : "disk-full-message.png"));
            m->SetModalResult(mrOk);
        }});
        savedPrompts_.Error(*f, full);
        EXPECT_EQ(fullDriver.Done(), 1u);
        // A title of 252 characters breaks within the box, which stays on
        // the screen (long-name-message.png, long-name-message-es.png).
        const std::string longName = std::string(252, 'n') + ".mp4";
        liststest::TModalDriver longDriver({[&](TCustomForm* m) {
            m->Repaint();
            Application->ProcessMessages();
            EXPECT_LE(m->Width(), Screen->Width());
            EXPECT_GE(m->Left(), 0);
            SaveWindowShot(m->Handle(), ShotPath(language ? "long-name-message-es.png" : "long-name-message.png"));
            m->SetModalResult(mrOk);
        }});
        savedPrompts_.Error(*f, RefusalText({longName}, "Error writing trailer: No space left on device", out));
        EXPECT_EQ(longDriver.Done(), 1u);
        // Two items whose format names one statistics file
        // (statistics-clash-message.png, statistics-clash-message-es.png).
        liststest::TModalDriver clashDriver({[&](TCustomForm* m) {
            m->Repaint();
            Application->ProcessMessages();
            EXPECT_LE(m->Width(), Screen->Width());
            SaveWindowShot(m->Handle(),
                           ShotPath(language ? "statistics-clash-message-es.png" : "statistics-clash-message.png"));
            m->SetModalResult(mrOk);
        }});
        savedPrompts_.Error(*f, StatisticsClashText({"Meeting.mp4", "Interview.mp4"},
                                                    {TFileClashKind::PassLog, 0, "/home/user/Videos/stats-0.log"}));
        EXPECT_EQ(clashDriver.Done(), 1u);
        // The same in a join, whose parts share one format
        // (statistics-clash-join-message.png, statistics-clash-join-message-es.png).
        liststest::TModalDriver joinClashDriver({[&](TCustomForm* m) {
            m->Repaint();
            Application->ProcessMessages();
            EXPECT_LE(m->Width(), Screen->Width());
            SaveWindowShot(m->Handle(), ShotPath(language ? "statistics-clash-join-message-es.png"
                                                          : "statistics-clash-join-message.png"));
            m->SetModalResult(mrOk);
        }});
        savedPrompts_.Error(*f, StatisticsClashText({"Meeting.mp4", "Interview.mp4"},
                                                    {TFileClashKind::VideoStats, 0, "/home/user/Videos/v.log"}, true));
        EXPECT_EQ(joinClashDriver.Done(), 1u);
        App().ShownLanguageIndex = 0;
    }
    EXPECT_EQ(RefusalText({"bad.mp4"}, "x").rfind("\"bad.mp4\": ", 0), 0u);
    // The controls come back for another try: Convert too, since the failed
    // item is still checked.
    EXPECT_TRUE(f->AddButton->Enabled());
    EXPECT_TRUE(f->StartButton->Enabled());
    EXPECT_TRUE(f->Convert1->Enabled());
    EXPECT_FALSE(f->StopBtn->Enabled());
    // The failed row's hint gives the reason; a finished row has none.
    EXPECT_TRUE(App().MediaFiles[1].StatusFailed);
    EXPECT_FALSE(App().MediaFiles[1].StatusReason.empty());
    f->Show();
    Application->ProcessMessages();
    const int rowHeight = f->sgList->DefaultRowHeight(), header = f->sgList->RowHeights(0);
    TPoint p = f->sgList->ClientToScreen(TPoint(f->sgList->ClientWidth() - 20, header + rowHeight + rowHeight / 2));
    HeadlessMouseMove(p.x, p.y);
    HeadlessProcessMessages();
    EXPECT_EQ(f->sgList->Hint(), "Failed: " + App().MediaFiles[1].StatusReason);
    EXPECT_TRUE(f->sgList->ShowHint());
    p = f->sgList->ClientToScreen(TPoint(f->sgList->ClientWidth() - 20, header + rowHeight / 2));
    HeadlessMouseMove(p.x, p.y);
    HeadlessProcessMessages();
    EXPECT_EQ(f->sgList->Hint(), "");
}

// Every message that asks to change a format's extra parameters says where
// they are, since no window shows them: the custom profiles file, by its
// path, which is edited with the program closed. In English and in Spanish
// (extra-parameters-<case>.png, extra-parameters-<case>-es.png).
TEST_F(MainWindowConversionTest, WhatTheStatisticsMessagesAskForCanBeDone)
{
    App().AppDataFolder = "/home/user/.config/tarnello";
    const std::string file = "\"/home/user/.config/tarnello/custom-profiles.dat\"";
    const std::string denied = "/home/user/Videos/stats-0.log: Permission denied";
    const struct {
        const char* Name;
        std::function<std::string()> Text;
    } cases[] = {
        {"pass-log-clash",
         [] { return StatisticsClashText({"Meeting.mp4", "Interview.mp4"}, {TFileClashKind::PassLog, 0, "/tmp/s-0.log"}); }},
        {"stats-clash",
         [] { return StatisticsClashText({"Meeting.mp4", "Interview.mp4"}, {TFileClashKind::VideoStats, 0, "/tmp/v.log"}); }},
        {"pass-log-join-clash",
         [] {
             return StatisticsClashText({"Meeting.mp4", "Interview.mp4"}, {TFileClashKind::PassLog, 0, "/tmp/s-0.log"},
                                        true);
         }},
        {"stats-join-clash",
         [] {
             return StatisticsClashText({"Meeting.mp4", "Interview.mp4"}, {TFileClashKind::VideoStats, 0, "/tmp/v.log"},
                                        true);
         }},
        {"pass-log-folder",
         [&] { return FolderFailureText({"/home/user/Videos", TFolderSetting::PassLog}, denied, false); }},
        {"stats-folder",
         [&] { return FolderFailureText({"/home/user/Videos", TFolderSetting::VideoStats}, denied, false); }},
    };
    const std::string where = "The extra parameters are the extra_param of the format's row in this file; close the "
                              "program before you edit it (the program writes the file as it ends):";
    for (const int language : {0, 1}) {
        if (language == 1) {
            ASSERT_EQ(LoadLanguages(App().ProgramFolder + "languages/", nullptr), "");
            App().ShownLanguageIndex = 1;
            EXPECT_NE(TranslateText(where), where) << "not in Spanish";
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (language ? " (es)" : ""));
            const std::string text = c.Text();
            EXPECT_NE(text.find("\r\n" + TranslateText(where) + " " + file), std::string::npos) << text;
            liststest::TModalDriver driver({[&](TCustomForm* m) {
                m->Repaint();
                Application->ProcessMessages();
                EXPECT_LE(m->Width(), Screen->Width());
                EXPECT_GE(m->Left(), 0);
                SaveWindowShot(m->Handle(), ShotPath(std::string("extra-parameters-") + c.Name +
                                                     (language ? "-es.png" : ".png")));
                m->SetModalResult(mrOk);
            }});
            savedPrompts_.Error(*f, text);
            EXPECT_EQ(driver.Done(), 1u);
        }
    }
    App().ShownLanguageIndex = 0;
}

// Sends every report it is shown.
class TSendingReportWindow : public IErrorReportWindow {
public:
    int ShowReport(const std::string& Message) override
    {
        Shown.push_back(Message);
        return 1;
    }
    void ShowNotSent(const std::string&) override {}
    std::vector<std::string> Shown;
};

TEST_F(MainWindowConversionTest, TheEngineLinesReachTheHistoryAndTheSentReport)
{
    TFormat h263 = VideoPreset("3GP", ".3gp", "640", "480", "25000");
    h263.VideoCodecName = "h263";  // refuses 640x480
    UsePreset(h263);
    Drop({Mp4("bad.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    TSendingReportWindow window;
    SetErrorReportWindow(&window);
    // The refusing encoder is told plainly; the run's lines stay in the
    // history for a report that comes later.
    ASSERT_TRUE(ConvertAndWait());
    EXPECT_TRUE(window.Shown.empty());
    SendErrorReport("A later fault", "CLM_Later");
    ASSERT_EQ(window.Shown.size(), 1u);
    // The mail's body is the history: the engine's lines first, then the
    // events log and the message.
    const TStringList& history = *App().HistoryList;
    int engineLines = 0, actions = -1;
    for (int i = 0; i < history.Count(); ++i) {
        if (std::regex_match(history.Strings(i), std::regex(R"(#\d+\.[0-7]: .*)")) && actions < 0)
            ++engineLines;
        if (history.Strings(i) == "ACTION HISTORY:")
            actions = i;
    }
    EXPECT_GT(engineLines, 0) << history.Text();
    ASSERT_GT(actions, 0) << history.Text();
    EXPECT_NE(history.Text().find("Error while opening encoder"), std::string::npos) << history.Text();
    EXPECT_NE(history.Text().find("LAST ERROR MESSAGE: "), std::string::npos);
    EXPECT_EQ(opened_.size(), 1u);  // no mail server: the mail program
}

TEST_F(MainWindowConversionTest, BadFilesAreReportedAndTheOthersAdded)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string garbage = dir_.file("garbage.mp4");
    { std::ofstream(garbage) << "not a video at all"; }
    Drop({Mp4("one.mp4", 1), garbage, dir_.file("missing.mp4"), Mp4("two.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    EXPECT_EQ(App().MediaFiles[1].SourceTitleExt, "two.mp4");
    // One message for each file that could not be read, naming it.
    ASSERT_EQ(messages_.size(), 2u);
    EXPECT_NE(messages_[0].find("garbage.mp4"), std::string::npos);
    EXPECT_NE(messages_[1].find("missing.mp4"), std::string::npos);
    ASSERT_EQ(LoadForm->Job, nullptr);
    EXPECT_FALSE(LoadForm->IsShown);
}

// Files dropped on a queue whose selected row the wheel has scrolled away:
// the new last row is selected and shown, whatever row was selected before
// and wherever the queue was scrolled.
TEST_F(MainWindowConversionTest, AddedFilesSelectAndShowTheLastRow)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string clip = Mp4("clip.mp4", 1);
    TspSkinStringGrid* g = f->sgList;
    auto inView = [g](int Row) { return Row >= g->TopRow() && Row < g->TopRow() + g->VisibleRowCount(); };
    Drop(std::vector<std::string>(8, clip));
    ASSERT_EQ(App().MediaFiles.size(), 8u);
    EXPECT_EQ(g->Row(), 8);
    EXPECT_TRUE(inView(8)) << "top row " << g->TopRow();
    g->SetRow(1);
    f->sgListClick(g);
    const TPoint over = g->ClientToScreen(TPoint(200, 60));
    HeadlessMouseMove(over.x, over.y);
    for (int i = 0; i < 8; ++i)
        HeadlessWheel(-120);
    Application->ProcessMessages();
    ASSERT_EQ(g->Row(), 1);
    ASSERT_FALSE(inView(1)) << "top row " << g->TopRow();
    Drop({clip, clip});
    ASSERT_EQ(App().MediaFiles.size(), 10u);
    EXPECT_EQ(g->Row(), 10);
    EXPECT_EQ(g->Selection().Top, 10);
    EXPECT_EQ(g->Selection().Bottom, 10);
    EXPECT_TRUE(inView(10)) << "top row " << g->TopRow() << ", " << g->VisibleRowCount() << " shown";
}

// A window manager may give the focus back to the loading window after its
// job has ended and it has gone (a message about a bad file closed over it):
// that late activation starts nothing, and the queue's rows are painted, not
// left as they were while the loading window showed.
TEST_F(MainWindowConversionTest, ALateActivationOfTheLoadingWindowLeavesTheRowsPainted)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string garbage = dir_.file("garbage.mp4");
    { std::ofstream(garbage) << "not a video at all"; }
    Drop({Mp4("late.mp4", 1), garbage});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    ASSERT_FALSE(LoadForm->Visible());
    SetForegroundWindow(LoadForm->Handle());
    Application->ProcessMessages();
    EXPECT_FALSE(LoadForm->IsShown);
    EXPECT_FALSE(LoadForm->Visible());
    // A mark in the row's title cell is painted over when the grid repaints.
    SetForegroundWindow(f->Handle());
    const TRect cell = f->sgList->CellRect(2, 1);
    const TPoint at = f->sgList->ClientToScreen(TPoint(cell.left + 2, cell.top + 2));
    HDC dc = GetDC(f->sgList->Handle());
    SetPixel(dc, cell.left + 2, cell.top + 2, RGB(1, 2, 3));
    ReleaseDC(f->sgList->Handle(), dc);
    Application->ProcessMessages();
    ASSERT_EQ(HeadlessBackend().Pixel(at.x, at.y), RGB(1, 2, 3));
    f->sgList->Invalidate();
    Application->ProcessMessages();
    EXPECT_NE(HeadlessBackend().Pixel(at.x, at.y), RGB(1, 2, 3)) << "the row was not painted";
}

// Names on the command line that are no file: one message naming them (the
// open dialog's words), a line each in the events log; the files found join
// the queue all the same.
TEST_F(MainWindowConversionTest, CommandLineNamesThatAreNoFileAreSaidAndLogged)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string clip = Mp4("here.mp4", 1), gone = dir_.file("gone.mp4"), folder = dir_.path();
    const TCommandLineFiles files = SortCommandLineFiles({gone, clip, folder});
    EXPECT_EQ(files.Found, std::vector<std::string>{clip});
    EXPECT_EQ(files.Missing, (std::vector<std::string>{gone, folder}));
    OpenCommandLineFiles(files);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "The file does not exist:\n" + gone + "\n" + folder);
    const std::string log = App().EventsLog->Text();
    EXPECT_NE(log.find("The file does not exist: " + gone), std::string::npos) << log;
    EXPECT_NE(log.find("The file does not exist: " + folder), std::string::npos) << log;
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(App().MediaFiles[0].Source, clip);
    // Only missing names: the message, an empty queue.
    messages_.clear();
    App().MediaFiles.clear();
    OpenCommandLineFiles(SortCommandLineFiles({gone}));
    EXPECT_EQ(messages_, std::vector<std::string>{"The file does not exist:\n" + gone});
    EXPECT_TRUE(App().MediaFiles.empty());
}

TEST_F(MainWindowConversionTest, ADroppedFolderIsReportedAndLeftAlone)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string folder = dir_.file("holiday.mp4");
    fs::create_directories(folder);
    tarnello::test::WriteTextFile(folder + "/inside.txt", "kept");
    Drop({folder});
    EXPECT_TRUE(App().MediaFiles.empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("holiday.mp4"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder + "/inside.txt"));
}

TEST_F(MainWindowConversionTest, TheOpenDialogRoadUsesTheChooserAndCancelAddsNothing)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    f->AddButtonClick(f->AddButton);  // no chooser connected: nothing happens
    EXPECT_TRUE(App().MediaFiles.empty());
    std::vector<std::string> chosen;
    FileChooser() = [&](TMainForm&) { return chosen; };
    f->AddButtonClick(f->AddButton);  // cancelled
    EXPECT_TRUE(App().MediaFiles.empty());
    chosen = {Mp4("picked.mp4", 1)};
    f->Openvideo1->Click();
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(App().MediaFiles[0].SourceTitleExt, "picked.mp4");
    EXPECT_TRUE(questions_.empty());
}

TEST_F(MainWindowConversionTest, MissingPlugInsSaySo)
{
    f->DownloadButtonClick(f->DownloadButton);
    f->LoadDVDButtonClick(f->LoadDVDButton);
    const std::vector<std::string> marks = Marks();
    // Load DVD first prepares the main preview's SDL copy; where that cannot
    // load it is reported and Load DVD goes no further.
    const bool sdlFailed = !marks.empty() && marks.back() == "CLM_SDlLibLoad";
    ASSERT_EQ(messages_.size(), sdlFailed ? 1u : 2u);
    EXPECT_EQ(messages_[0], DownloadNotInstalledText(App().ProgramFolder));
    // Each says where its plug-in is looked for.
    EXPECT_NE(messages_[0].find(App().ProgramFolder + "LibAV/downloader.so"), std::string::npos) << messages_[0];
    if (!sdlFailed) {
        EXPECT_EQ(messages_[1], DVDPlugInNotInstalledText(App().ProgramFolder));
        EXPECT_NE(messages_[1].find(App().ProgramFolder + "LibAV/dvddec.so"), std::string::npos) << messages_[1];
    }
    EXPECT_TRUE(App().MediaFiles.empty());
}

TEST_F(MainWindowConversionTest, LoadDVDStopsWhenThePreviewsSDLCopyCannotLoad)
{
    InstallTestDisc();
    const int logLines = App().EventsLog->Count();
    f->LoadDVDButtonClick(f->LoadDVDButton);
    const std::vector<std::string> marks = Marks();
    if (marks.empty() || marks.back() != "CLM_SDlLibLoad") {
        // The copy loaded: the disc of the only drive is opened at once.
        EXPECT_TRUE(IsDVDPlugInLoaded());
        EXPECT_EQ(App().MediaFiles.size(), 2u);
        return;
    }
    // Reported (the player's reason in the log) and nothing more done: no
    // plug-in loaded, no disc read.
    EXPECT_FALSE(IsDVDPlugInLoaded());
    EXPECT_TRUE(App().MediaFiles.empty());
    EXPECT_TRUE(messages_.empty());
    ASSERT_GT(App().EventsLog->Count(), logLines);
    EXPECT_EQ(App().EventsLog->Text().find("DVD plug-in v"), std::string::npos);
}

// Title 1 is the disc's longest: Load DVD selects it where the current row
// already stands, and its streams still fill the boxes, in place of the
// start-up texts, a file's tracks or the choices of an earlier load.
TEST_F(MainWindowConversionTest, LoadDVDFillsTheLongestTitlesChoicesWhereverTheRowStood)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    InstallTestDisc();
    const std::vector<std::string> title1Audio = {"English[0x80]", "Deutsch[0x81]", "Disable"};
    const struct {
        const char* before;  // what stands in the queue before Load DVD
    } cases[] = {{"nothing"}, {"a file"}, {"the same disc, title 1's audio changed"}};
    for (const auto& c : cases) {
        const std::string before = c.before;
        if (before == "a file") {
            Drop({Mp4("clip.mp4", 1)});
            ASSERT_EQ(App().MediaMode, 0);
            ASSERT_EQ(f->sgList->Row(), 1);
            ASSERT_EQ(Entries(f->cboAudio), App().MediaFiles[0].AudioTracks);
        } else if (before != "nothing") {
            ASSERT_EQ(f->sgList->Row(), 1);
            f->cboAudio->SetItemIndex(1);
            ASSERT_EQ(App().MediaFiles[0].DVDTitleInfo->Selection.AudioID, 0x81);
        }
        LoadDVDByCommand();
        ASSERT_EQ(App().MediaFiles.size(), 2u) << before;
        ASSERT_EQ(App().MediaMode, 1) << before;
        EXPECT_EQ(f->sgList->Row(), 1) << before;
        EXPECT_EQ(Entries(f->cboAudio), title1Audio) << before;
        EXPECT_EQ(f->cboAudio->ItemIndex(), 0) << before;
        EXPECT_EQ(Entries(f->cboSubtitle), std::vector<std::string>{"No subtitles"}) << before;
        EXPECT_EQ(f->cboSubtitle->ItemIndex(), 0) << before;
        // The chapter range is the whole title, on hidden controls.
        const TDVDTitleSelection& choice = App().MediaFiles[0].DVDTitleInfo->Selection;
        EXPECT_EQ(choice.AudioID, 0x80) << before;
        EXPECT_EQ(f->updTo->Max(), 100);
        EXPECT_EQ(f->updTo->Position(), choice.ToChapter);
        EXPECT_EQ(f->updFrom->Position(), choice.FromChapter);
        for (TControl* hidden : std::initializer_list<TControl*>{f->updFrom, f->updTo, f->txtFrom, f->txtTo, f->Label1,
                                                                 f->Label2})
            EXPECT_FALSE(hidden->Visible()) << hidden->Name();
        // A choice in the box sets the shown title's stream.
        f->cboAudio->SetItemIndex(1);
        EXPECT_EQ(App().MediaFiles[0].DVDTitleInfo->Selection.AudioID, 0x81) << before;
        f->cboAudio->SetItemIndex(0);
    }
}

// With DVD titles queued the recorder asks first: No records nothing, Yes
// empties the queue before the recorder shows, and the recording then joins
// the queue without another question.
TEST_F(MainWindowConversionTest, TheRecorderAsksAboutTheDVDQueueBeforeRecording)
{
    LoadTestDisc();
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    Application->CreateForm(RecForm);
    ASSERT_NE(RecForm, nullptr);
    RecordingLoader() = LoadRecording;
    const std::string made = Mp4("Record 1.mp4", 1);

    answer_ = false;
    {
        liststest::TModalDriver none({});
        f->RecordButton->Click();
        EXPECT_EQ(none.Done(), 0u);
    }
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("different type of media"), std::string::npos);
    EXPECT_EQ(App().MediaFiles.size(), 2u);
    EXPECT_EQ(App().MediaMode, 1);
    EXPECT_EQ(questionTypes_, std::vector<TMsgDlgType>{mtWarning});

    answer_ = true;
    liststest::TModalDriver driver({[&](TCustomForm* m) {
        EXPECT_EQ(m, RecForm);
        EXPECT_TRUE(App().MediaFiles.empty());  // asked and emptied before recording
        App().RecordedFile = made;
        m->SetModalResult(mrCancel);
    }});
    f->RecordButton->Click();
    EXPECT_EQ(driver.Done(), 1u);
    EXPECT_EQ(questions_.size(), 2u);
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    // The recording entered the queue from the output folder it was moved to.
    EXPECT_EQ(App().MediaFiles[0].Source, out + "/Record 1.mp4");
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(App().MediaMode, 0);
    EXPECT_TRUE(messages_.empty());

    RecordingLoader() = nullptr;
    RecForm->Free();
    RecForm = nullptr;
}

// A recording the queue does not take (DVD titles reached the queue while
// the recorder was open, and the user keeps them) is never dropped: it stays
// in the output folder and the user is told where, in a message and in the
// events log.
TEST_F(MainWindowConversionTest, ARecordingTheQueueDoesNotTakeIsKeptAndTheUserToldWhere)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    Application->CreateForm(RecForm);
    ASSERT_NE(RecForm, nullptr);
    RecordingLoader() = LoadRecording;
    const std::string made = Mp4("Record 1.mp4", 1);
    const std::string kept = out + "/Record 1.mp4";

    answer_ = false;
    liststest::TModalDriver driver({[&](TCustomForm* m) {
        EXPECT_EQ(m, RecForm);
        LoadTestDisc();
        App().RecordedFile = made;
        m->SetModalResult(mrCancel);
    }});
    f->RecordButton->Click();
    EXPECT_EQ(driver.Done(), 1u);
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("different type of media"), std::string::npos) << questions_[0];
    // The titles stay; the recording is kept where it was moved to.
    EXPECT_EQ(App().MediaFiles.size(), 2u);
    EXPECT_EQ(App().MediaMode, 1);
    EXPECT_TRUE(fs::is_regular_file(kept));
    EXPECT_GT(fs::file_size(kept), 0u);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "The recording is kept in: " + kept);
    const std::string log = App().EventsLog->Text();
    EXPECT_NE(log.find("-> The recording is kept in: " + kept), std::string::npos) << log;

    RecordingLoader() = nullptr;
    RecForm->Free();
    RecForm = nullptr;
}

TEST_F(MainWindowConversionTest, TheLoadingWindowShowsTheNameAndCancels)
{
    ASSERT_NE(LoadForm, nullptr);
    // The skinned frame takes its caption and borders around the 354 x 121 area.
    EXPECT_GE(LoadForm->ClientWidth(), 354);
    EXPECT_GE(LoadForm->ClientHeight(), 121);
    EXPECT_EQ(LoadForm->Caption(), "Loading Video");
    int runs = 0;
    LoadForm->Job = [&](ILoadingDialog& D) {
        ++runs;
        D.ShowProgress("Loading /videos/holiday at the sea.mp4", 40);
        Application->ProcessMessages();
        LoadForm->Repaint();
        SaveWindowShot(LoadForm->Handle(), ShotPath("loading-window.png"));
        EXPECT_FALSE(D.CancelRequested());
        LoadForm->CancelButton->Click();
        EXPECT_TRUE(D.CancelRequested());
    };
    LoadForm->ShowModal();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(LoadForm->CancelButton->Tag(), 0);
    EXPECT_EQ(LoadForm->Gauge->Value(), 40);
    LoadForm->IsShown = false;
}

TEST_F(MainWindowConversionTest, TheDVDInformationWindowShowsTheTitlesAndCloses)
{
    ASSERT_NE(DVDInfoForm, nullptr);
    EXPECT_EQ(DVDInfoForm->Caption(), "DVD Info");
    const std::vector<std::string> lines = {"Title 1: 00:42:10, 720x576, 2 audio tracks",
                                            "Title 2: 00:03:05, 720x576, 1 audio track",
                                            "Title 3: 00:00:40, 720x480, no audio"};
    DVDInfoForm->SetDescription(lines);
    ASSERT_EQ(DVDInfoForm->Memo1->Lines()->Count(), 3);
    EXPECT_EQ(DVDInfoForm->Memo1->Lines()->Strings(2), lines[2]);
    DVDInfoForm->Show();
    Application->ProcessMessages();
    DVDInfoForm->Repaint();
    SaveWindowShot(DVDInfoForm->Handle(), ShotPath("dvd-info-window.png"));
    // OK is the modal answer that ends the main window's ShowModal.
    DVDInfoForm->spSkinButton1->Click();
    EXPECT_EQ(DVDInfoForm->ModalResult(), mrOk);
    DVDInfoForm->Hide();
}

TEST_F(MainWindowConversionTest, TheRecordCommandQueuesOnlyAFileTheRecordingLeft)
{
    InstallRecorderHooks();
    Application->CreateForm(RecForm);
    ASSERT_NE(RecForm, nullptr);
    std::vector<std::string> loaded;
    RecordingLoader() = [&](const std::string& Path) { loaded.push_back(Path); };
    const std::string made = Mp4("Record 1.mp4", 1);
    // A recording is moved out of the temporary folder into the output
    // folder as it is queued; a file of that name there is kept.
    { std::ofstream(out + "/Record 1.mp4") << "the user's"; }
    const std::string moved = out + "/Record 1 (2).mp4";
    // What the recorder window leaves behind when it closes, and what the
    // command then hands to the queue.
    const struct {
        std::string recorded;
        std::vector<std::string> queued;
    } cases[] = {
        {made, {moved}},
        {"", {}},                                     // closed without recording
        {dir_.file("Record 2.mp4"), {}},               // started, but no file was made
    };
    for (const auto& c : cases) {
        loaded.clear();
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            EXPECT_EQ(m, RecForm);
            EXPECT_EQ(App().RecordedFile, "");  // nothing from an earlier recording
            App().RecordedFile = c.recorded;
            m->SetModalResult(mrCancel);
        }});
        f->RecordButton->Click();
        EXPECT_EQ(driver.Done(), 1u);
        EXPECT_EQ(loaded, c.queued) << c.recorded;
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_TRUE(fs::exists(moved));
    std::ifstream kept(out + "/Record 1.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's");
    RecordingLoader() = nullptr;
    RecForm->Free();
    RecForm = nullptr;
}

TEST_F(MainWindowConversionTest, PropertiesFillTheFileInformationWindow)
{
    Application->CreateForm(FileInfoForm);
    ASSERT_NE(FileInfoForm, nullptr);
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    Drop({Mp4("first.mp4", 1), Mp4("second clip.mp4", 2)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    f->sgList->SetRow(2);
    std::vector<std::string> shown;
    liststest::TModalDriver driver({[&](TCustomForm* m) {
        EXPECT_EQ(m, FileInfoForm);
        for (TspSkinLabel* l : {FileInfoForm->spSkinLabel2, FileInfoForm->spSkinLabel3, FileInfoForm->spSkinLabel1,
                                FileInfoForm->spSkinLabel5, FileInfoForm->spSkinLabel6, FileInfoForm->spSkinLabel7})
            shown.push_back(l->Caption());
        FileInfoForm->Repaint();
        SaveWindowShot(FileInfoForm->Handle(), ShotPath("fileinfo-window-filled.png"));
        FileInfoForm->spSkinButton1->Click();
    }});
    f->FileInformation1Click(f->FileInformation1);
    EXPECT_EQ(driver.Done(), 1u);
    EXPECT_EQ(shown, (std::vector<std::string>{"second clip.mp4", "00:00:02", "320x240", "25 fps", "48000 Hz",
                                               "1 channel"}));

    // A source that went away shows no window: a plain message names it
    // (the user's to mend, no error report), and the events log says so.
    const std::string gone = App().MediaFiles[0].Source;
    fs::remove(gone);
    f->sgList->SetRow(1);
    liststest::TModalDriver none({});
    f->FileInformation1Click(f->FileInformation1);
    EXPECT_EQ(none.Done(), 0u);
    EXPECT_FALSE(FileInfoForm->Visible());
    EXPECT_TRUE(Marks().empty());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0], "Source file missing or unreadable: \"" + gone +
                                "\"\r\nIt was moved, renamed or deleted after it was added.");
    const TStringList& log = *App().EventsLog;
    ASSERT_GT(log.Count(), 0);
    EXPECT_NE(log.Get(log.Count() - 1).find("Source file missing or unreadable: \"" + gone + "\""), std::string::npos)
        << log.Get(log.Count() - 1);
}

TEST_F(MainWindowConversionTest, ADropOnTheDVDQueueAsksAndNoKeepsTheTitles)
{
    LoadTestDisc();
    EXPECT_EQ(App().MediaFiles[1].DestinationTitle, "Title3");
    // The information window holds the disc's description.
    ASSERT_GT(DVDInfoForm->Memo1->Lines()->Count(), 0);
    EXPECT_EQ(DVDInfoForm->Memo1->Lines()->Strings(0), "There are 3 title(s) in /media/disc");

    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string clip = Mp4("dropped.mp4", 1);
    answer_ = false;
    Drop({clip});
    EXPECT_EQ(questions_.size(), 1u);
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    EXPECT_EQ(App().MediaMode, 1);
    EXPECT_EQ(App().MediaFiles[0].Source, "Title1");
    EXPECT_NE(App().MediaFiles[0].DVDTitleInfo, nullptr);

    answer_ = true;
    Drop({clip});
    EXPECT_EQ(questions_.size(), 2u);
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    EXPECT_EQ(App().MediaMode, 0);
    EXPECT_EQ(App().MediaFiles[0].Source, clip);
    EXPECT_EQ(App().MediaFiles[0].DVDTitleInfo, nullptr);
}

TEST_F(MainWindowConversionTest, ADVDRowShowsItsStreamsAndItsTitleReachesTheEditors)
{
    LoadTestDisc();
    // Title 1: two audio streams and no subtitles; title 3: one of each.
    struct Row {
        int row;
        std::vector<std::string> audio, subtitles;
    } rows[] = {{1, {"English[0x80]", "Deutsch[0x81]", "Disable"}, {"No subtitles"}},
                {2, {"Fran\xc3\xa7" "ais[0xa0]", "Disable"}, {"English[0x20]", "Disable"}}};
    for (const Row& r : rows) {
        f->sgList->SetRow(r.row);
        f->sgListClick(f->sgList);
        for (const auto& [box, expected] : {std::pair{f->cboAudio, r.audio}, std::pair{f->cboSubtitle, r.subtitles}}) {
            std::vector<std::string> shown;
            for (int i = 0; i < box->Items()->Count(); ++i)
                shown.push_back(box->Items()->Get(i));
            EXPECT_EQ(shown, expected) << "row " << r.row;
            EXPECT_EQ(box->ItemIndex(), 0) << "row " << r.row;
        }
    }
    // A choice goes into the title's selection and shows again.
    f->sgList->SetRow(1);
    f->sgListClick(f->sgList);
    f->cboAudio->SetItemIndex(1);
    EXPECT_EQ(App().MediaFiles[0].DVDTitleInfo->Selection.AudioID, 0x81);
    f->sgList->SetRow(2);
    f->sgListClick(f->sgList);
    f->sgList->SetRow(1);
    f->sgListClick(f->sgList);
    EXPECT_EQ(f->cboAudio->ItemIndex(), 1);

    // Trim and Edit open the title from the disc's folder.
    EXPECT_EQ(MainWindowDVDPath(*f), "/media/disc");
    Application->CreateForm(ClipForm);
    Application->CreateForm(CropForm);
    std::vector<std::string> sources;
    for (TEditorSide* side : std::initializer_list<TEditorSide*>{ClipForm, CropForm}) {
        side->ShowMessage = [this](const std::string& m) { messages_.push_back(m); };
        side->ReportError = [](const std::string&, const std::string&) {};
    }
    for (TspSkinSpeedButton* command : {f->ClipButton, f->EditButton}) {
        liststest::TModalDriver driver({[&](TCustomForm* m) {
            auto* side = dynamic_cast<TEditorSide*>(m);
            ASSERT_NE(side, nullptr);
            sources.push_back(side->CurrentSource());
            m->SetModalResult(mrCancel);
        }});
        command->Click();
        EXPECT_EQ(driver.Done(), 1u);
    }
    ASSERT_EQ(sources.size(), 2u);
    for (const std::string& source : sources)
        EXPECT_EQ(source.rfind("opendvd:/media/disc|Title=1,", 0), 0u) << source;
}

TEST_F(MainWindowConversionTest, TheVolumeBarReachesTheEditWindowsBarAndPlayer)
{
    Application->CreateForm(CropForm);
    ASSERT_NE(CropForm->DIRudidi1, nullptr);
    for (const int volume : {64, 0, 128}) {
        f->VolumeTrackBar->SetValue(volume);
        EXPECT_EQ(CropForm->VolumeTrackBar->Value(), volume);
        EXPECT_EQ(CropForm->DIRudidi1->AudioVolume(), volume);
    }
}

// The loading and DVD information windows on the X display.
TEST_F(MainWindowConversionTest, TheLoadingAndDVDWindowsShowOnTheXScreen)
{
    LoadTestDisc();
    std::vector<std::string> description;
    for (int i = 0; i < DVDInfoForm->Memo1->Lines()->Count(); ++i)
        description.push_back(DVDInfoForm->Memo1->Lines()->Strings(i));
    tarnello::test::X11TestSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    x11.Select();
    LoadForm->Free();
    DVDInfoForm->Free();
    LoadForm = nullptr;
    DVDInfoForm = nullptr;
    Application->CreateForm(LoadForm);
    Application->CreateForm(DVDInfoForm);
    ASSERT_TRUE(LoadForm && DVDInfoForm);

    bool loadingSaved = false;
    LoadForm->Job = [&](ILoadingDialog& D) {
        D.ShowProgress("Loading /videos/holiday at the sea.mp4", 60);
        const TPoint probe = LoadForm->ClientToScreen(TPoint(LoadForm->ClientWidth() / 2, 8));
        EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
        x11.Settle(200);
        loadingSaved = x11.SaveWindow(LoadForm, "loading-window-x11.png");
    };
    LoadForm->ShowModal();
    LoadForm->IsShown = false;
    EXPECT_TRUE(loadingSaved);

    DVDInfoForm->SetDescription(description);
    DVDInfoForm->SetBounds(40, 40, DVDInfoForm->Width(), DVDInfoForm->Height());
    DVDInfoForm->Show();
    const TPoint probe = DVDInfoForm->Memo1->ClientToScreen(TPoint(20, 10));
    EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y));
    x11.Settle(200);
    EXPECT_TRUE(x11.SaveWindow(DVDInfoForm, "dvd-info-window-x11.png"));
    DVDInfoForm->Hide();
    LoadForm->Free();
    LoadForm = nullptr;
    DVDInfoForm->Free();
    DVDInfoForm = nullptr;
    Application->ProcessMessages();
    x11.Release();
}

// An item with a hue, a bold italic text and a half-transparent PNG
// watermark, opened in the edit window by the Edit command: the output
// preview shows what the conversion makes of the item.
TEST_F(MainWindowConversionTest, TheEditWindowsOutputPreviewShowsWhatTheConversionMakes)
{
    UsePreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
    const std::string mark = dir_.file("mark.png");
    ASSERT_TRUE(MakeClip(mark, "-f lavfi -i color=c=red@0.5:s=40x40,format=rgba -frames:v 1"));
    {
        TMediaFile& item = QueueItemWithText();
        item.PictureOverlay = true;
        item.OverlayPicturePath = mark;
        item.OverlayPictureX = 200;
        item.OverlayPictureY = 150;
    }
    const std::string still = App().MediaFiles[0].Source;

    Application->CreateForm(CropForm);
    TRgbPicture preview;
    int hueShown = 0, hueAfterToggle = 0;
    TOverlaySettings published;
    EditWithPlayers(1000000, [&] {
        hueShown = CropForm->Adjustments.Hue();
        // Deinterlacing on and off rebuilds the preview's filters: the hue stays.
        CropForm->chDeinterlace->SetChecked(true);
        CropForm->chDeinterlace->SetChecked(false);
        hueAfterToggle = CropForm->Adjustments.Hue();
        published = CropForm->Overlays.Read();
        ASSERT_TRUE(Serve([] {
            std::int64_t pts = -1;
            CropForm->DIRudidi2->CurrentFrame(pts);
            return pts > 1500000;
        }, 20));
        preview = PausedPreview("edit-window-output-preview.png");
    });
    EXPECT_TRUE(messages_.empty()) << messages_[0];
    EXPECT_EQ(hueShown, 50);
    EXPECT_EQ(hueAfterToggle, 50);
    EXPECT_EQ(CropForm->tbHue->Value(), 50);
    // The text is drawn with the font's style.
    EXPECT_EQ(published.FontStyle, 3u);
    EXPECT_EQ(published.FontHeight, -32);
    ASSERT_EQ(preview.Width, 320);
    ASSERT_EQ(preview.Height, 240);

    ASSERT_TRUE(ConvertAndWait());
    const TRgbPicture converted = FrameOfFile(out + "/still.mp4", 2, 320, 240);
    ASSERT_FALSE(converted.Data.empty());
    const TRgbPicture original = FrameOfFile(still, 2, 320, 240);
    ASSERT_FALSE(original.Data.empty());
    // Beside the preview's shot, the converted frame to look at.
    ShellOutput("ffmpeg -v error -nostdin -y -ss 2 -i '" + out + "/still.mp4' -frames:v 1 '" +
                ShotPath("edit-window-converted-frame.png") + "'");

    // The hue: the same turn in both, away from the source's.
    const double hPreview = preview.MeanHue(20, 120, 180, 230), hOutput = converted.MeanHue(20, 120, 180, 230),
                 hSource = original.MeanHue(20, 120, 180, 230);
    EXPECT_NEAR(hPreview, hOutput, 6) << "source " << hSource;
    EXPECT_GT(std::abs(hOutput - hSource), 15);

    // The watermark: half red blended over the field, no opaque red box.
    // (The conversion puts it before the colour adjustments, so there its
    // red is turned with the hue; the preview draws it after them.)
    EXPECT_LT(preview.MeanChannel(205, 155, 235, 185, 0), 235);
    EXPECT_GT(preview.MeanChannel(205, 155, 235, 185, 2), 30);

    // The text: the same letters lit in both.
    const auto a = preview.Bright(10, 10, 250, 80, 190), b = converted.Bright(10, 10, 250, 80, 190);
    EXPECT_GT(std::count(a.begin(), a.end(), true), 300);
    EXPECT_GT(Overlap(a, b), 0.6);
    // Both draw the letters alone over the picture, no box behind them.
    EXPECT_LT(LitShareOfItsBox(a, 240), 0.6);
    EXPECT_LT(LitShareOfItsBox(b, 240), 0.6);
}

// The edit window with a text overlay, in English and in Spanish: its own
// texts in the language chosen, the item's text on its overlay page and
// drawn, letters alone, on the output preview (edit-window-text-overlay-en.png
// and -es.png in the test folder).
TEST_F(MainWindowConversionTest, TheEditWindowShowsItsTextOverlayInEnglishAndSpanish)
{
    QueueItemWithText();
    ASSERT_EQ(LoadLanguages(App().ProgramFolder + "languages/", nullptr), "");
    const struct {
        int language;
        const char *caption, *page, *text, *shot;
    } cases[] = {{0, "Edit", "Overlay", "Text", "edit-window-text-overlay-en.png"},
                 {1, "Editar", "Superposición", "Texto", "edit-window-text-overlay-es.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shot);
        App().ShownLanguageIndex = c.language;
        if (CropForm)
            CropForm->Free();
        CropForm = nullptr;
        Application->CreateForm(CropForm);
        TRgbPicture preview;
        EditWithPlayers(500000, [&] {
            CropForm->spSkinPageControl1->SetActivePage(CropForm->spSkinTabSheet3);
            preview = PausedPreview(c.shot);
        });
        EXPECT_TRUE(messages_.empty()) << messages_[0];
        EXPECT_EQ(CropForm->Caption(), c.caption);
        EXPECT_EQ(CropForm->spSkinTabSheet3->Caption(), c.page);
        EXPECT_EQ(CropForm->chText->Caption(), c.text);
        EXPECT_TRUE(CropForm->chText->Checked());
        EXPECT_EQ(CropForm->edTextOverlay->Text(), "Tarnello");
        ASSERT_EQ(preview.Width, 320);
        const auto lit = preview.Bright(10, 10, 250, 80, 190);
        EXPECT_GT(std::count(lit.begin(), lit.end(), true), 300);
        EXPECT_LT(LitShareOfItsBox(lit, 240), 0.6);
    }
    App().ShownLanguageIndex = 0;
}

}  // namespace

// The status cell of a queue row as the window paints it.
struct TStatusLook {
    bool Seen = false;
    bool Bar = false;                 // the bar's picture, left of the middle
    std::vector<COLORREF> Middle;     // the 32 x 32 square where the pictures go
    int MiddleInk = 0;                // its pixels off the row's background
    std::string Status;
};

TStatusLook LookAtStatusCell(TMainForm* f, int Row)
{
    TStatusLook look;
    look.Seen = true;
    look.Status = App().MediaFiles.at(static_cast<std::size_t>(Row - 1)).Status;
    f->sgList->Repaint();
    const TRect cell = f->sgList->CellRect(6, Row);
    const COLORREF row = ColorToRGB(GridPalette(*f->sgList).Row);
    auto at = [&](int x, int y) {
        const TPoint p = f->sgList->ClientToScreen(TPoint(x, y));
        return HeadlessBackend().Pixel(p.x, p.y);
    };
    const TRect bar = QueueProgressBarRect(cell, f->sgList->ColWidths(6));
    look.Bar = at(bar.left + 4, (bar.top + bar.bottom) / 2) != row;
    const int left = static_cast<int>(std::lround(cell.left + (cell.right - cell.left) / 2.0 - 16));
    for (int y = cell.top + 10; y < cell.top + 42; ++y)
        for (int x = left; x < left + 32; ++x) {
            look.Middle.push_back(at(x, y));
            look.MiddleInk += look.Middle.back() != row;
        }
    return look;
}

// What a file holds, decoded: its pictures and where its sound ends
// (seconds), to set a stopped file against the whole conversion.
struct TFileContent {
    int Pictures = 0;
    double SoundEnd = 0;
    double SoundFrame = 0;  // the longest sound frame
};

TFileContent DecodedContent(const std::string& AFile)
{
    const std::string text = ShellOutput("ffprobe -v error -show_entries frame=media_type,pts_time,nb_samples "
                                         "-of csv=p=0 '" + AFile + "' 2>/dev/null");
    const int rate = std::atoi(
        ShellOutput("ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 '" + AFile +
                    "' 2>/dev/null")
            .c_str());
    TFileContent c;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos)
            nl = text.size();
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        if (line.rfind("video", 0) == 0) {
            ++c.Pictures;
        } else if (line.rfind("audio", 0) == 0) {
            double pts = 0;
            int samples = 0;
            if (std::sscanf(line.c_str(), "audio,%lf,%d", &pts, &samples) == 2 && rate > 0) {
                c.SoundFrame = std::max(c.SoundFrame, double(samples) / rate);
                c.SoundEnd = std::max(c.SoundEnd, pts + double(samples) / rate);
            }
        }
    }
    return c;
}

// Whether the stopped file holds all the whole conversion (same source,
// same preset) does: every picture and its sound to the end. A stop that
// cut one sound frame cut the file: the engine says so, and so does this.
bool HoldsAllOf(const TFileContent& AStopped, const TFileContent& AWhole)
{
    return AStopped.Pictures >= AWhole.Pictures && AStopped.SoundEnd >= AWhole.SoundEnd - 0.001;
}

std::string Figures(const TFileContent& AStopped, const TFileContent& AWhole)
{
    return std::to_string(AStopped.Pictures) + " of " + std::to_string(AWhole.Pictures) + " pictures, sound to " +
           std::to_string(AStopped.SoundEnd) + " s of " + std::to_string(AWhole.SoundEnd) + " s";
}

// Every stream of a task read is not its end: VP9 gives the pictures it
// holds for a while after that. Meanwhile the row shows its bar and its
// text, not the converted picture, which comes with the task's end; a Stop
// pressed in that drain shows "Stopping..." over the bar, and the row then
// says what the stop left: "Cancelled" when the output was cut, the
// converted picture when it came out whole.
TEST_F(MainWindowConversionTest, ARowShowsItsBarUntilItsTaskEndsAlsoWhileTheEncodersDrain)
{
    const std::string source = dir_.file("short-pictures.mp4");
    ASSERT_NO_FATAL_FAILURE(MakeShortPicturesSource(source));
    const TFormat webm = Vp9Preset();
    UsePreset(webm);
    Drop({source, Mp4("other.mp4", 1)});
    ASSERT_EQ(App().MediaFiles.size(), 2u);
    App().MediaFiles[1].Checked = false;
    // Row 1 unselected: its background is the row colour.
    f->sgList->SetRow(2);
    TProgressSpy progress;
    progress.Attach(*f->Quorvel);
    // The first report with every stream read (not the task's last one:
    // the task is at work while the window takes it).
    auto drained = [](const TProgressInfo& I) {
        return I.FileIndex >= 0 && App().MediaFiles[0].StatusS >= 99.5f;
    };

    // A run to its end.
    TStatusLook drain;
    progress.After = [&](const TProgressInfo& I) {
        if (!drain.Seen && drained(I)) {
            drain = LookAtStatusCell(f, 1);
            SaveWindowShot(f->Handle(), ShotPath("main-window-draining.png"));
        }
    };
    ASSERT_TRUE(ConvertAndWait());
    progress.After = nullptr;
    ASSERT_TRUE(drain.Seen) << "no report with every stream read came before the task's end";
    const TStatusLook done = LookAtStatusCell(f, 1);
    EXPECT_EQ(done.Status, "100%");
    EXPECT_FALSE(done.Bar);
    EXPECT_GT(done.MiddleInk, 100) << "the converted picture";
    EXPECT_TRUE(drain.Bar) << drain.Status;
    EXPECT_NE(drain.Middle, done.Middle) << "the converted picture while the task was at work";
    ExpectIdleWindow();

    // Stop pressed in the drain.
    TMediaFile& item = App().MediaFiles[0];
    item.Checked = true;
    item.DestinationTitle = "stopped";
    TStatusLook stopping;
    bool inDrain = false;
    progress.After = [&](const TProgressInfo& I) {
        inDrain = inDrain || drained(I);
        // The reports that come while the Stop waits for the task.
        if (MainWindowRun(*f).StopMark == 1 && !stopping.Seen)
            stopping = LookAtStatusCell(f, 1);
    };
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return inDrain || spy.Ends > ends; }));
    ASSERT_EQ(spy.Ends, ends) << "the run ended before the Stop";
    EXPECT_TRUE(f->StopBtn->Enabled());
    f->StopBtnClick(f->StopBtn);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    progress.After = nullptr;
    ASSERT_TRUE(stopping.Seen) << "no report came during the stop";
    EXPECT_EQ(stopping.Status, "Stopping...");
    EXPECT_TRUE(stopping.Bar);
    EXPECT_NE(stopping.Middle, done.Middle);
    // What the stop left: the row says what the file is, against the whole
    // conversion of the first run (VP9's held pictures given whole or left
    // out whole).
    const TFileContent whole = DecodedContent(out + "/short-pictures.webm");
    ASSERT_EQ(whole.Pictures, 75);
    const TFileContent stopped = DecodedContent(out + "/stopped.webm");
    const TStatusLook after = LookAtStatusCell(f, 1);
    if (!HoldsAllOf(stopped, whole)) {
        EXPECT_EQ(after.Status, "Cancelled") << Figures(stopped, whole);
        EXPECT_EQ(item.StatusReason, "Stopped by the user.");
        EXPECT_NE(after.Middle, done.Middle);
    } else {
        EXPECT_EQ(after.Status, "100%") << Figures(stopped, whole);
        EXPECT_EQ(after.Middle, done.Middle);
    }
    EXPECT_FALSE(after.Bar);
    EXPECT_FALSE(item.Checked);
    ExpectIdleWindow();
}

// x264 at its slowest holds many pictures: a Stop pressed once everything
// is read (the bar at its top, the task still at work) cuts its drain, and
// the file lacks the source's last pictures and the sound under them. The
// row says "Cancelled", never the converted picture or "100%", and a later
// Convert does not count it as converted.
TEST_F(MainWindowConversionTest, AStopThatCutsTheDrainLeavesTheRowCancelled)
{
    const std::string source = dir_.file("clip.mp4");
    ASSERT_TRUE(MakeClip(source, "-f lavfi -i testsrc2=size=640x360:rate=25:duration=3 "
                                 "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                                 "-c:v libx264 -preset ultrafast -c:a aac"));
    const TFileContent whole = DecodedContent(source);
    ASSERT_EQ(whole.Pictures, 75);
    // One thread of x264's slowest preset holds the clip in its look-ahead
    // and needs seconds to give it all, on any machine: with its frame
    // threads a fast machine drained the lot within the Stop's time.
    TFormat slow = VideoPreset("MP4", ".mp4", "", "", "");
    slow.ExtraParam = "-preset veryslow -threads 1";
    UsePreset(slow);
    Drop({source});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    TMediaFile& item = App().MediaFiles[0];
    item.DestinationTitle = "stopped";
    TProgressSpy progress;
    progress.Attach(*f->Quorvel);
    bool allRead = false;
    progress.After = [&](const TProgressInfo& I) {
        allRead = allRead || (I.FileIndex >= 0 && App().MediaFiles[0].StatusS >= 99.5f);
    };
    const int ends = spy.Ends;
    f->StartButtonClick(f->StartButton);
    ASSERT_TRUE(Serve([&] { return allRead || spy.Ends > ends; }));
    ASSERT_EQ(spy.Ends, ends) << "the run ended before the Stop";
    f->StopBtnClick(f->StopBtn);
    ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
    progress.After = nullptr;
    // A machine slow enough that x264 gave no picture by the Stop's
    // deadline keeps no file at all; a file kept holds pictures and lacks
    // the last ones and the sound under them.
    const std::string file = out + "/stopped.mp4";
    if (fs::exists(file)) {
        const TFileContent stopped = DecodedContent(file);
        ASSERT_GT(stopped.Pictures, 0) << "a file kept without pictures";
        ASSERT_LT(stopped.Pictures, whole.Pictures) << "the Stop did not cut the drain: " << Figures(stopped, whole);
        EXPECT_LT(stopped.SoundEnd, whole.SoundEnd - 2 * whole.SoundFrame) << Figures(stopped, whole);
    }
    EXPECT_EQ(item.Status, "Cancelled");
    EXPECT_EQ(item.StatusReason, "Stopped by the user.");
    EXPECT_FLOAT_EQ(item.StatusS, -2.0f);
    EXPECT_FALSE(item.AlreadyConverted());
    EXPECT_FALSE(item.Checked);
    ExpectIdleWindow();
}

// A source whose pictures end at 3 s while its sound goes on to 40 s: the
// bar follows the sound, which still goes on, up to where everything is
// read (the encoders may still be at work then: VP9 gives all it holds in
// one long call), and a Stop pressed before the end, timed from the bar,
// stops the task: its row "Cancelled" when the file was cut (always while
// sound was still to read), never a tick for a cut file, the window idle
// again.
TEST_F(MainWindowConversionTest, StopOnASourceWhosePicturesEndBeforeItsSoundStopsTheRun)
{
    const std::string source = dir_.file("short-pictures.mp4");
    ASSERT_NO_FATAL_FAILURE(MakeShortPicturesSource(source));
    const TFormat webm = Vp9Preset();
    TFormat mov = VideoPreset("MOV", ".mov", "", "", "");
    mov.VideoBitRate = "2000000";
    UsePreset(webm);
    const int webmIndex = App().CurrentFormatIndex, movIndex = AddPreset(mov);
    Drop({source});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    // The whole conversion through each preset, every picture and all the
    // sound: what a stopped file is held against.
    std::map<int, TFileContent> whole;
    for (const auto& [format, ext] : {std::pair{webmIndex, ".webm"}, std::pair{movIndex, ".mov"}}) {
        TMediaFile& item = App().MediaFiles[0];
        item.FormatInd = format;
        item.DestinationTitle = std::string("whole-") + (ext + 1);
        item.Checked = true;
        ASSERT_TRUE(ConvertAndWait());
        ASSERT_EQ(item.Status, "100%") << ext;
        whole[format] = DecodedContent(out + "/whole-" + (ext + 1) + ext);
        ASSERT_EQ(whole[format].Pictures, 75) << ext;
        ASSERT_GT(whole[format].SoundEnd, 39.9) << ext;
    }
    struct Case {
        int format;
        const char* ext;
        float stopAt;  // the bar's position (%) at which Stop is pressed
        bool shorter;  // sound was still to read then
    } cases[] = {
        {webmIndex, ".webm", 9.40f, true},   {webmIndex, ".webm", 40.25f, true}, {webmIndex, ".webm", 84.40f, false},
        {webmIndex, ".webm", 99.9f, false}, {movIndex, ".mov", 58.51f, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string title = "stop" + std::to_string(n++);
        SCOPED_TRACE(title + c.ext + " at " + std::to_string(c.stopAt));
        TMediaFile& item = App().MediaFiles[0];
        item.FormatInd = c.format;
        item.DestinationTitle = title;
        item.Checked = true;
        const int ends = spy.Ends;
        f->StartButtonClick(f->StartButton);
        ASSERT_TRUE(MainWindowRun(*f).Running());
        std::string bar;
        ASSERT_TRUE(Serve([&] {
            const float s = App().MediaFiles[0].StatusS;
            if (bar.empty() || bar.substr(bar.rfind(' ', bar.size() - 2) + 1) != std::to_string(s) + " ")
                bar += std::to_string(s) + " ";
            return s >= c.stopAt || spy.Ends > ends;
        }));
        ASSERT_EQ(spy.Ends, ends) << "the run ended before its bar reached the Stop: " << bar;
        EXPECT_LT(App().MediaFiles[0].StatusS, 100.0f) << "a bar at its end before the task ended: " << bar;
        f->StopBtnClick(f->StopBtn);
        ASSERT_TRUE(Serve([&] { return spy.Ends > ends; }));
        const std::string file = out + "/" + title + c.ext;
        const TFileContent stopped = DecodedContent(file);
        ASSERT_GT(stopped.Pictures, 0) << bar;
        if (c.shorter) {
            EXPECT_LT(stopped.SoundEnd, 39.0) << bar;
        }
        // Cut by the Stop (a picture or sound missing against the source):
        // "Cancelled". Everything read and the encoders' drain still given
        // whole (the Stop came as they finished, or the source's sound was
        // all read before the Stop reached the task, whatever the bar showed
        // when it was clicked): the file is the whole conversion, and the
        // row says so.
        const TFileContent& full = whole[c.format];
        if (!HoldsAllOf(stopped, full)) {
            EXPECT_EQ(App().MediaFiles[0].Status, "Cancelled") << bar << " " << Figures(stopped, full);
            EXPECT_LT(App().MediaFiles[0].StatusS, 0.0f);
        } else {
            EXPECT_EQ(App().MediaFiles[0].Status, "100%") << bar << " " << Figures(stopped, full);
        }
        ExpectIdleWindow();
    }
}
