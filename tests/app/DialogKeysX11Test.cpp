// The dialogs by the keyboard alone, on the X display, with real Tab keys
// (XTest, through xdotool) as a user presses them: Tab reaches every control
// the user changes, in the order the window reads (top to bottom, left to
// right), and comes back round; the control that has the focus shows it (its
// pixels on the screen differ from when the focus has left it). Pictures of
// each dialog with the focus on a check box or list:
// dialog-keys-<language>-<dialog>.png.
#include "ProgramWindowsTestSupport.h"
#include "app/core/AppData.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/PreferForm.h"
#include "app/windows/RecForm.h"
#include "platform/backend/X11.h"
#include "platform/gdi/PngFormat.h"
#include "platform/media/Camera.h"
#include "platform/rtl/Threads.h"
#include "platform/user/User.h"
#include "skin/lists/SkinPageControl.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string FileBytes(const std::string& Path)
{
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many pixels of two looks of one control differ plainly (by 48 or more
// in a colour): a focus one can see, not a shade of a line or a letter.
int PlainlyDiffering(const std::string& A, const std::string& B)
{
    const auto bytes = [](const std::string& S) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(S.data()), S.size());
    };
    const TDibImage a = DecodePng(bytes(A)), b = DecodePng(bytes(B));
    if (a.Width != b.Width || a.Height != b.Height)
        return a.Width * a.Height;
    int n = 0;
    for (int y = 0; y < a.Height; ++y)
        for (int x = 0; x < a.Width; ++x) {
            const uint32_t p = a.PixelBGRA(x, y), q = b.PixelBGRA(x, y);
            for (int shift : {0, 8, 16})
                if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) >= 48) {
                    ++n;
                    break;
                }
        }
    return n;
}

class DialogKeysX11 : public tarnello::test::ProgramWindowsTest {
protected:
    void BeforeWindows() override { tarnello::test::PutOnTheXDisplayForRealKeys(x11_); }
    void TearDown() override
    {
        x11_.Peer().ParkPointer();
        ProgramWindowsTest::TearDown();
    }
    // The control that has the keyboard focus (a spin or file edit, not
    // the unnamed edit inside it).
    static TWinControl* Focus()
    {
        TWinControl* c = FindControl(GetFocus());
        while (c && c->Name().empty() && c->Parent())
            c = c->Parent();
        return c;
    }
    // What the screen shows of a control now (PNG bytes). Of a control that
    // holds others of the window (a page control its pages), only its own
    // part above them (the tabs): a control inside that takes the focus
    // changes the rest, which is not the holder's focus.
    std::string Look(TControl* C)
    {
        const TPoint at = C->ClientToScreen(TPoint(0, 0));
        int height = C->Height();
        if (auto* holder = dynamic_cast<TWinControl*>(C))
            for (int i = 0; i < holder->ControlCount(); ++i)
                if (auto* inner = dynamic_cast<TWinControl*>(holder->Controls(i));
                    inner && inner->Visible() && !inner->Name().empty())
                    height = std::min(height, inner->Top());
        const std::string file = dir_.file("look.png");
        x11_.Settle(250);  // fades and late repaints end
        if (!x11_.Peer().SavePng(at.x - 2, at.y - 2, C->Width() + 4, height + 4, file))
            return "";
        return FileBytes(file);
    }
    // Presses Tab as the user does and waits for the focus to move (to any
    // other window: a stop on a part of the same control counts).
    void PressTab()
    {
        const HWND before = GetFocus();
        std::system("xdotool key Tab");
        x11_.PumpUntil([&] { return GetFocus() != before; }, 2000);
    }
    // Shows F, puts the focus on First (as a click would) and walks it with
    // Tab once round: Expected, in this order, each showing the focus, and
    // First again after the last. Shot is taken with the focus on ShotAt.
    // Expected holds controls, not windows only: a button that cannot take
    // the focus shows up as missing from the order Tab takes.
    void Walk(TForm* F, const std::string& Name, const std::vector<TControl*>& Expected, TControl* ShotAt,
              const std::function<void()>& AShown = nullptr)
    {
        SCOPED_TRACE(Name);
        ASSERT_FALSE(Expected.empty());
        F->Show();
        if (AShown)
            AShown();
        const TPoint probe = F->ClientToScreen(TPoint(4, 4));
        ASSERT_TRUE(x11_.WaitDrawn(probe.x, probe.y));
        x11_.Peer().ParkPointer();
        auto* first = dynamic_cast<TWinControl*>(Expected.front());
        ASSERT_NE(first, nullptr);
        first->SetFocus();
        ASSERT_TRUE(x11_.PumpUntil([&] { return Focus() == first; }));
        const HWND start = GetFocus();
        std::vector<std::string> reached, expected, shownNot;
        for (TControl* c : Expected)
            expected.push_back(c->Name());
        TWinControl* at = first;
        for (std::size_t step = 0; step < Expected.size() + 3 && at; ++step) {
            reached.push_back(at->Name());
            const std::string focused = Look(at);
            if (at == ShotAt)
                x11_.SaveWindow(F, "dialog-keys-" + std::string(GetParam()) + "-" + Name + ".png");
            const HWND was = GetFocus();
            PressTab();
            TWinControl* next = Focus();
            if (GetFocus() == was || next == nullptr)
                break;  // the focus stays: Tab goes nowhere
            // (the same control again: a second stop on a part of it)
            if (PlainlyDiffering(focused, Look(at)) < 8)
                shownNot.push_back(at->Name());
            at = next;
            if (at == first)
                break;
        }
        EXPECT_EQ(reached, expected) << "the order Tab takes";
        EXPECT_EQ(at, first) << "Tab does not come back round";
        EXPECT_EQ(GetFocus(), start) << "Tab comes back round to another part of " << first->Name();
        EXPECT_TRUE(shownNot.empty()) << "no focus shown on " << ::testing::PrintToString(shownNot);
        F->Hide();
        x11_.Settle(50);
    }

    tarnello::test::X11TestSession x11_;
};

TEST_P(DialogKeysX11, TabReachesEveryControlOfTheRecordWindowAndShowsTheFocus)
{
    ASSERT_NE(RecForm, nullptr);
    TRecForm* f = RecForm;
    Walk(f, "recorder", {f->spSkinComboBox1, f->chCaptureCursor, f->ochRecordAudio, f->btRecord, f->spSkinButton1},
         f->chCaptureCursor);
    // The webcam's page laid over the whole window (as while the camera
    // records, its Stop on): the controls under it take no focus, Tab stays
    // on Stop.
    Walk(f, "recorder-webcam", {f->btStop}, f->btStop, [f] {
        f->spSkinPanel1->SetVisible(true);
        f->spSkinPanel1->SetHeight(f->ClientHeight());
    });
    f->spSkinPanel1->SetVisible(false);
    f->spSkinPanel1->SetHeight(0);
}

// The Record window through a webcam recording by the keyboard alone, as
// the program runs it: Enter on Record starts the camera under the webcam
// page; the focus is then on the page's Stop (the one control the user can
// see, enabled again once the recording runs) and shows there; Tab keeps
// it there; Escape stops the recording, as the Cancel under the page did,
// and the window closes with the recording kept. Picture:
// dialog-keys-<language>-recorder-webcam-recording.png.
TEST_P(DialogKeysX11, UnderTheWebcamPageTheFocusIsOnStopAndEscapeStopsTheRecording)
{
    ASSERT_NE(RecForm, nullptr);
    TRecForm* f = RecForm;
    EnableTestCameras(1);
    struct TCamerasOff {
        ~TCamerasOff() { EnableTestCameras(0); }
    } off;
    std::filesystem::create_directories(App().TempFilesFolder);
    f->Show();
    const TPoint probe = f->ClientToScreen(TPoint(4, 4));
    ASSERT_TRUE(x11_.WaitDrawn(probe.x, probe.y));
    x11_.Peer().ParkPointer();
    f->spSkinComboBox1->SetItemIndex(2);
    ASSERT_EQ(f->CaptureSource, TCaptureSource::Webcam);
    f->btRecord->SetFocus();
    ASSERT_TRUE(x11_.PumpUntil([&] { return Focus() == f->btRecord; }));
    const auto serve = [&](const std::function<bool()>& ADone, int AMs) {
        return x11_.PumpUntil(
            [&] {
                CheckSynchronize(0);
                return ADone();
            },
            AMs);
    };
    std::system("xdotool key Return");
    ASSERT_TRUE(serve([&] { return f->RecorderState == TRecorderState::Recording; }, 20000));
    EXPECT_TRUE(f->spSkinPanel1->Visible());
    EXPECT_TRUE(f->btStop->Enabled());
    EXPECT_TRUE(serve([&] { return Focus() == f->btStop; }, 2000))
        << "the focus is on " << (Focus() ? Focus()->Name() : std::string("nothing"));
    x11_.SaveWindow(f, "dialog-keys-" + std::string(GetParam()) + "-recorder-webcam-recording.png");
    if (Focus() == f->btStop) {
        // Its focus shows: the same button with the focus on the form differs plainly.
        const std::string focused = Look(f->btStop);
        PressTab();
        EXPECT_EQ(Focus(), f->btStop) << "Tab leaves the page's one control";
        ::SetFocus(f->Handle());
        x11_.PumpUntil([&] { return GetFocus() == f->Handle(); }, 2000);
        EXPECT_GE(PlainlyDiffering(focused, Look(f->btStop)), 8) << "no focus shown on Stop";
        ::SetFocus(f->btStop->Handle());
        x11_.PumpUntil([&] { return Focus() == f->btStop; }, 2000);
    }
    std::system("xdotool key Escape");
    EXPECT_TRUE(serve([&] { return f->RecorderState == TRecorderState::Idle && !f->Visible(); }, 20000))
        << "Escape did not stop the recording";
    if (f->RecorderState != TRecorderState::Idle) {
        f->Quorvel->Stop(true);
        serve([&] { return f->RecorderState == TRecorderState::Idle; }, 10000);
    }
    EXPECT_FALSE(App().RecordedFile.empty());
    EXPECT_TRUE(std::filesystem::exists(App().RecordedFile)) << App().RecordedFile;
    f->Hide();
    x11_.Settle(50);
}

TEST_P(DialogKeysX11, TabReachesEveryControlOfBothPreferencesPagesAndShowsTheFocus)
{
    ASSERT_NE(PreferForm, nullptr);
    TPreferForm* f = PreferForm;
    // The page's tabs, then the page's controls (Ctrl+Tab turns the page).
    f->spSkinPageControl1->SetActivePageIndex(0);
    Walk(f, "preferences-folders", {f->spSkinPageControl1, f->edScreenshots, f->edTemporaryFolder, f->cmbLanguage,
                                    f->OKButton, f->spSkinButton1},
         f->cmbLanguage);
    // With a chosen core number its list is on too.
    App().UseAllCPUs = false;
    f->spSkinPageControl1->SetActivePageIndex(1);
    Walk(f, "preferences-processing", {f->spSkinPageControl1, f->radAllCores, f->radDefineCores, f->cmbCoreNumber,
                                       f->chkShutdown, f->chkOpenOutput, f->OKButton, f->spSkinButton1},
         f->chkShutdown);
}

// The edit window's three pages and the trim window, as they open without a
// clip (the player's Play and Pause are off then). The effects and overlay
// pages with their boxes checked: each box turns its slider or fields on.
TEST_P(DialogKeysX11, TabReachesEveryControlOfTheEditAndTrimWindowsAndShowsTheFocus)
{
    ASSERT_NE(CropForm, nullptr);
    ASSERT_NE(ClipForm, nullptr);
    TCropForm* e = CropForm;
    const std::vector<TControl*> player = {e->videotrackbar, e->VolumeTrackBar, e->spSkinPageControl1};
    const std::vector<TControl*> buttons = {e->spSkinButton2, e->spSkinButton1, e->spSkinButton4, e->spSkinButton5,
                                               e->StopButton};
    const auto page = [&](std::vector<TControl*> Controls) {
        std::vector<TControl*> all = player;
        all.insert(all.end(), Controls.begin(), Controls.end());
        all.insert(all.end(), buttons.begin(), buttons.end());
        return all;
    };
    e->spSkinPageControl1->SetActivePageIndex(0);
    Walk(e, "edit-crop", page({e->cmbAspectRatio, e->chFlipVertical, e->edLeft, e->edTop, e->edWidth, e->edHeight}),
         e->chFlipVertical);
    e->spSkinPageControl1->SetActivePageIndex(1);
    for (TspSkinCheckRadioBox* box : {e->chBrightness, e->chContrast, e->chSaturation, e->chHue})
        box->SetChecked(true);
    Walk(e, "edit-effects",
         page({e->chBrightness, e->tbBrightness, e->chContrast, e->tbContrast, e->chSaturation, e->tbSaturation,
               e->chHue, e->tbHue, e->spinVolume, e->chDeinterlace}),
         e->tbContrast);
    e->spSkinPageControl1->SetActivePageIndex(2);
    for (TspSkinCheckRadioBox* box : {e->chPictureOverlay, e->chText})
        box->SetChecked(true);
    Walk(e, "edit-overlays",
         page({e->chPictureOverlay, e->edPictureOverlay, e->chText, e->edTextOverlay, e->btnEditFont,
               e->PictureOverlayX,
               e->PictureOverlayY, e->TextOverlayX, e->TextOverlayY}),
         e->chText);
    TClipForm* t = ClipForm;
    Walk(t, "trim", {t->videotrackbar2, t->StopButton, t->spSkinButton1, t->spSkinButton3, t->TimeStart,
                     t->spSkinSpeedButton1, t->TimeEnd, t->spSkinSpeedButton2, t->spSkinButton6, t->spSkinButton4,
                     t->spSkinButton5},
         t->spSkinSpeedButton1);
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogKeysX11, ::testing::Values("en", "es"));

}  // namespace

