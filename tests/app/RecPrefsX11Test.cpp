// The recorder, area-selection, preferences and update windows on the X
// display with the generated skin: recorder-x11.png, preferences-x11.png,
// updater-x11.png, and area-x11.png (the selection window over the whole
// screen, showing the copy of the root window with the cross-hair). The area
// recorder as a user runs it: the source list in front of the Record window,
// a rectangle dragged with the real pointer (xdotool) on the selection
// window, twice, and each recording holding exactly that part of the screen.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "app/core/AppData.h"
#include "app/windows/FreeHandWindow.h"
#include "app/windows/MainForm.h"
#include "app/windows/PreferForm.h"
#include "app/windows/RecForm.h"
#include "app/windows/UpdaterForm.h"
#include "platform/backend/Headless.h"
#include "skin/controls/SkinDataAssign.h"
#include "skin/core/SkinData.h"
#include "platform/backend/X11.h"
#include "platform/rtl/Threads.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

TEST(RecPrefsX11, TheWindowsShowOnTheXScreen)
{
    tarnello::test::X11TestSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    HeadlessReset();
    ResetApplicationData();
    RegisterApplicationClasses();
    TFreeHandWindow::RegisterClasses();
    x11.Select();
    auto& app = App();
    app.SkinFolder = tarnello::test::BuildFolder() + "/skin-new";
    app.TempFilesFolder = "/tmp";
    app.ScreenShotsPath = "/tmp/shots";
    app.ProcessorCount = 4;
    app.TranslationTable = {{"English"}, {"Español"}};
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(app.SkinFolder + "/skin.ini")) << skin.LastError();

    Application->CreateForm(RecForm);
    Application->CreateForm(PreferForm);
    Application->CreateForm(UpdaterForm);
    ASSERT_TRUE(RecForm && PreferForm && UpdaterForm);
    struct TShot {
        TForm* Form;
        const char* Name;
    };
    for (const TShot& s : {TShot{RecForm, "recorder-x11.png"}, TShot{PreferForm, "preferences-x11.png"},
                           TShot{UpdaterForm, "updater-x11.png"}}) {
        AssignSkinData(s.Form, &skin);
        s.Form->Show();
        const TPoint probe = s.Form->ClientToScreen(TPoint(4, 4));
        EXPECT_TRUE(x11.WaitDrawn(probe.x, probe.y)) << s.Name;
        x11.Settle(200);
        EXPECT_TRUE(x11.SaveWindow(s.Form, s.Name));
        s.Form->Hide();
        x11.Settle(100);
    }
    PreferForm->Show();
    x11.Settle(200);

    // The selection window copies the screen as it stands (the preferences
    // window) and covers it.
    TFreeHandWindow* area = nullptr;
    Application->CreateForm(area);
    ASSERT_NE(area, nullptr);
    area->Show();
    x11.Settle(200);
    EXPECT_EQ(area->Width(), Screen->Width());
    EXPECT_EQ(area->Height(), Screen->Height());
    area->FormMouseMove(area, {}, 300, 200);
    area->FormMouseDown(area, mbLeft, {}, 300, 200);
    area->FormMouseMove(area, {}, 700, 500);
    EXPECT_TRUE(x11.PumpUntil([&] { return area->Shape4->Visible(); }));
    x11.Settle(300);
    EXPECT_TRUE(x11.SaveArea(0, 0, Screen->Width(), Screen->Height(), "area-x11.png"));
    area->Free();
    area = nullptr;
    x11.Settle(200);
    for (TForm* f : {static_cast<TForm*>(RecForm), static_cast<TForm*>(PreferForm), static_cast<TForm*>(UpdaterForm)})
        f->Free();
    RecForm = nullptr;
    PreferForm = nullptr;
    UpdaterForm = nullptr;
    Application->ProcessMessages();
    x11.Release();
    HeadlessReset();
    ResetApplicationData();
}

// One frame of a recording as RGB rows, through the ffmpeg tool.
struct TRecordedFrame {
    int Width = 0, Height = 0;
    std::string Rgb;
    const unsigned char* At(int X, int Y) const
    {
        return reinterpret_cast<const unsigned char*>(Rgb.data()) + (static_cast<std::size_t>(Y) * Width + X) * 3;
    }
    bool Is(int X, int Y, std::uint32_t Colour) const
    {
        const unsigned char* p = At(X, Y);
        const int want[3] = {int(Colour >> 16 & 0xFF), int(Colour >> 8 & 0xFF), int(Colour & 0xFF)};
        for (int c = 0; c < 3; ++c)
            if (std::abs(p[c] - want[c]) > 40)
                return false;
        return true;
    }
    // The first place along a row (or a column) where the colour begins.
    int FirstInRow(int Y, std::uint32_t Colour) const
    {
        for (int x = 0; x < Width; ++x)
            if (Is(x, Y, Colour))
                return x;
        return -1;
    }
    int FirstInColumn(int X, std::uint32_t Colour) const
    {
        for (int y = 0; y < Height; ++y)
            if (Is(X, y, Colour))
                return y;
        return -1;
    }
};

TRecordedFrame FrameOf(const std::string& File, int Width, int Height)
{
    TRecordedFrame f;
    f.Width = Width;
    f.Height = Height;
    f.Rgb = tarnello::test::ShellOutput("ffmpeg -v error -nostdin -sseof -0.5 -i '" + File +
                                        "' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    if (f.Rgb.size() != static_cast<std::size_t>(Width) * Height * 3)
        f.Rgb.clear();
    return f;
}

TEST(RecPrefsX11, TheAreaRecorderRecordsTheRectangleDrawnEveryTime)
{
    tarnello::test::X11TestSession x11;
    if (!x11.Ok())
        GTEST_SKIP() << "no X display";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool";
    // A modal window of an ended application closes at once. ctest runs
    // the RecPrefsX11 tests in a process of their own (one group,
    // tests/TestGroups.cmake), and none of them ends the application; a
    // run of the whole test program may come here after one that did.
    if (Application->Terminated())
        GTEST_SKIP() << "an earlier test in this process ended the application";
    HeadlessReset();
    ResetApplicationData();
    RegisterApplicationClasses();
    TFreeHandWindow::RegisterClasses();
    x11.Select();
    tarnello::test::TempDir dir;
    auto& app = App();
    app.SkinFolder = tarnello::test::BuildFolder() + "/skin-new";
    app.TempFilesFolder = dir.path();
    TspSkinData skin(nullptr);
    ASSERT_TRUE(skin.LoadFromFile(app.SkinFolder + "/skin.ini")) << skin.LastError();
    // The recorder and the selection window the program makes at start-up,
    // under a main window of their own (the recorder closes itself after a
    // recording, which must not end the program).
    double recorded = 0;
    struct TProgressSpy : TObject {
        double* Seconds;
        void Progress(TObject*, PProgressInfo Info) { *Seconds = Info->CurrentDuration / 1e6; }
    } spy;
    spy.Seconds = &recorded;
    auto* mainWindow = new TForm(Application);
    Application->SetMainForm(mainWindow);
    unsigned long greenWindow = 0, blueWindow = 0;
    // Whatever the test's end, nothing of it stays for the next one.
    struct TCleanUp {
        std::function<void()> Run;
        ~TCleanUp() { Run(); }
    } cleanUp{[&] {
        x11.Peer().RemoveWindow(greenWindow);
        x11.Peer().RemoveWindow(blueWindow);
        if (RecForm) {
            RecForm->Quorvel->Stop(true);
            // Reports already on their way reach nobody.
            RecForm->Quorvel->OnProgress = {};
            for (int i = 0; i < 20; ++i)
                CheckSynchronize(10);
            RecForm->Free();
        }
        RecForm = nullptr;
        if (FreeHandWindow)
            FreeHandWindow->Free();
        FreeHandWindow = nullptr;
        Application->SetMainForm(nullptr);
        mainWindow->Free();
        Application->ProcessMessages();
        x11.Release();
        HeadlessReset();
        ResetApplicationData();
    }};
    Application->CreateForm(RecForm);
    Application->CreateForm(FreeHandWindow);
    ASSERT_TRUE(RecForm && FreeHandWindow);
    AssignSkinData(RecForm, &skin);
    RecForm->Quorvel->OnProgress = TProgressEvent::Bind(&spy, &TProgressSpy::Progress);
    RecForm->Quorvel->SetProgressInterval(100);
    const auto serve = [&](const std::function<bool()>& ADone) {
        for (int i = 0; i < 3000 && !ADone(); ++i) {
            CheckSynchronize(10);
            Application->ProcessMessages();
        }
        return ADone();
    };

    // The source list opens in front of the stay-on-top Record window.
    RecForm->Show();
    const TPoint corner = RecForm->ClientToScreen(TPoint(4, 4));
    EXPECT_TRUE(x11.WaitDrawn(corner.x, corner.y));
    TspSkinComboBox* combo = RecForm->spSkinComboBox1;
    combo->DropDown();
    ASSERT_TRUE(combo->IsPopupVisible());
    const TPoint inList = combo->ClientToScreen(TPoint(combo->Width() / 2, combo->Height() + 30));
    const unsigned long recordWindow = x11.Backend().XWindowOf(RecForm->Handle());
    EXPECT_TRUE(x11.PumpUntil([&] {
        const unsigned long at = x11.Peer().WindowAt(inList.x, inList.y);
        return at != recordWindow && x11.Backend().WindowOfX(at) != nullptr;
    })) << "the list opens behind the Record window";
    x11.Settle(200);
    x11.SaveArea(RecForm->Left(), RecForm->Top(), RecForm->Width(), RecForm->Height() + 40, "recorder-list-x11.png");
    combo->CloseUp(false);
    combo->SetItemIndex(1);
    ASSERT_EQ(RecForm->CaptureSource, TCaptureSource::PartOfScreen);
    RecForm->chCaptureCursor->SetChecked(false);

    // Another program's windows at known places: green at (300, 200),
    // blue beside it at (500, 200), each 100 high, on the black root.
    const std::uint32_t green = 0x00C000, blue = 0x0000E0, black = 0x000000;
    greenWindow = x11.Peer().ShowSolidWindow(300, 200, 200, 100, green);
    blueWindow = x11.Peer().ShowSolidWindow(500, 200, 100, 100, blue);
    ASSERT_TRUE(greenWindow && blueWindow);
    struct TDrag {
        TPoint From, To;
        TCaptureRegion Region;  // what is recorded
        TPoint Green, Blue;     // where each window begins in the frame
    };
    const TDrag drags[] = {
        // 401 x 201 from the top-left: 400 x 200 at (250, 150).
        {{250, 150}, {651, 351}, {250, 150, 400, 200}, {50, 50}, {250, 50}},
        // From the bottom-right: 199 x 119 at (400, 180) gives 198 x 118.
        {{599, 299}, {400, 180}, {400, 180, 198, 118}, {0, 20}, {100, 20}},
    };
    // Esc on the selection window cancels: nothing is recorded (neither the
    // whole screen nor an area drawn before) and the Record window is back.
    const auto recordings = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(App().TempFilesFolder))
            n += e.path().extension() == ".mp4";
        return n;
    };
    const auto escape = [&](const char* AWhen) {
        SCOPED_TRACE(AWhen);
        if (!RecForm->Visible())
            RecForm->Show();
        const TCaptureRegion before = RecForm->CaptureRegion;
        const int made = recordings();
        App().RecordedFile.clear();
        const std::string key = "timeout 30 xdotool search --sync --onlyvisible --name '^Select Area$' > /dev/null && "
                                "xdotool key Escape";
        int pressed = -1;
        std::thread user([&] { pressed = std::system(key.c_str()); });
        RecForm->btRecordClick(RecForm->btRecord);
        user.join();
        ASSERT_EQ(pressed, 0);
        EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
        EXPECT_EQ(App().RecordedFile, "");
        EXPECT_EQ(RecForm->CaptureRegion, before);
        EXPECT_TRUE(RecForm->btRecord->Enabled());
        EXPECT_TRUE(RecForm->Visible());
        EXPECT_TRUE(IsWindowVisible(RecForm->Handle()));
        EXPECT_EQ(GetActiveWindow(), RecForm->Handle());  // it takes the keys again
        EXPECT_EQ(recordings(), made);
    };
    escape("on a fresh start");
    for (const TDrag& d : drags) {
        SCOPED_TRACE(d.Region.Left);
        if (!RecForm->Visible())
            RecForm->Show();
        recorded = 0;
        const auto at = [](TPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
        const TPoint middle((d.From.x + d.To.x) / 2, (d.From.y + d.To.y) / 2);
        const std::string drag = "timeout 30 xdotool search --sync --onlyvisible --name '^Select Area$' > /dev/null && "
                                 "xdotool mousemove " + at(d.From) + " mousedown 1 mousemove " + at(middle) +
                                 " mousemove " + at(d.To) + " mouseup 1";
        // The drag comes while the selection window runs its modal loop.
        int dragged = -1;
        std::thread user([&] { dragged = std::system(drag.c_str()); });
        RecForm->btRecordClick(RecForm->btRecord);
        user.join();
        x11.Peer().ParkPointer();
        ASSERT_EQ(dragged, 0);
        ASSERT_EQ(RecForm->RecorderState, TRecorderState::Recording);
        EXPECT_EQ(RecForm->CaptureRegion, d.Region);
        const std::string file = App().RecordedFile;
        ASSERT_TRUE(serve([&] { return recorded >= 1.5; }));
        RecForm->HotKey(2);
        // The recorder closes itself at the end.
        ASSERT_TRUE(serve([&] { return RecForm->RecorderState == TRecorderState::Idle && !RecForm->Visible(); }));

        const std::string size = tarnello::test::ProbeText(file, "-show_entries stream=width,height");
        EXPECT_EQ(size, "width=" + std::to_string(d.Region.Width) + "\nheight=" + std::to_string(d.Region.Height) +
                            "\n");
        const TRecordedFrame frame = FrameOf(file, d.Region.Width, d.Region.Height);
        ASSERT_FALSE(frame.Rgb.empty()) << file;
        // Where each window begins, to a pixel or two (the chroma is halved).
        const int row = d.Green.y + 30;
        EXPECT_NEAR(frame.FirstInRow(row, green), d.Green.x, 2);
        EXPECT_NEAR(frame.FirstInRow(row, blue), d.Blue.x, 2);
        EXPECT_NEAR(frame.FirstInColumn(d.Green.x + 20, green), d.Green.y, 2);
        EXPECT_NEAR(frame.FirstInColumn(d.Blue.x + 20, blue), d.Blue.y, 2);
        EXPECT_TRUE(frame.Is(frame.Width - 4, 4, black));
        if (d.Green.x > 4)
            EXPECT_TRUE(frame.Is(4, frame.Height - 4, black));
    }
    escape("after a drawn area was recorded");
}

}  // namespace
