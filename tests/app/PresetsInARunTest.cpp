// A run's rows keep the presets their tasks were made with. On the X
// display, with real clicks (xdotool) as a user makes them: while a run
// works and while it is paused, none of the controls that open the profile
// picker (the category's picture, the field, its title, the arrow) nor
// Apply to all nor Join All does anything, whether the queue's selected row
// is the one converting or one the run left failed (which keeps its
// reason); after the run each row shows what its own task did, beside the
// preset it was made with. The parameter grid's value box left open as
// Convert is clicked ends with Convert, and the preset keeps its values.
// A box left open as Join All joins the rows ends first, its value taken
// for its own row or preset.
// Pictures: presets-in-a-run-<language>-<state>.png.
#include "ConversionTestSupport.h"
#include "ProgramWindowsTestSupport.h"
#include "app/core/AppData.h"
#include "app/core/RunControl.h"
#include "app/core/Translation.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/ProfilePickerForm.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/Threads.h"
#include "platform/user/Desktop.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class PresetsInARunX11 : public tarnello::test::ProgramWindowsTest {
protected:
    void BeforeWindows() override { tarnello::test::PutOnTheXDisplayForRealKeys(x11_); }
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        savedPrompts_ = ConversionPrompts();
        ConversionPrompts().Ask = [this](TMainForm&, const std::string& T, TMsgDlgType) {
            said_.push_back(T);
            return true;
        };
        ConversionPrompts().Inform = [this](TMainForm&, const std::string& T, TMsgDlgType) { said_.push_back(T); };
        ConversionPrompts().Error = [this](TMainForm&, const std::string& T) { said_.push_back(T); };
        if (!MainForm->MediaLibrariesLoaded)
            MainForm->LoadMediaLibraries();
        ASSERT_TRUE(MainForm->MediaLibrariesLoaded);
        const std::string out = dir_.file("out");
        fs::create_directories(out);
        MainForm->edDestinationFolder->SetText(out);
        MainForm->OpenOutputFolder1->SetChecked(false);
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        MainForm->Show();
        const TPoint probe = MainForm->ClientToScreen(TPoint(4, 4));
        ASSERT_TRUE(x11_.WaitDrawn(probe.x, probe.y));
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            if (MainForm && MainForm->Quorvel)
                MainForm->Quorvel->Stop(true);
            ConversionPrompts() = savedPrompts_;
            x11_.Peer().ParkPointer();
        }
        ProgramWindowsTest::TearDown();
    }
    // A press and release of the left button over the middle of C.
    void Click(TControl* C)
    {
        const TPoint p = C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2));
        const std::string command =
            "xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Serves the engine's events and the window messages until Done holds.
    bool Serve(const std::function<bool()>& Done, int Ms)
    {
        return x11_.PumpUntil(
            [&] {
                CheckSynchronize(0);
                return Done();
            },
            Ms);
    }
    bool PickerShown() const { return proform && proform->Visible(); }

    tarnello::test::X11TestSession x11_;
    TConversionPrompts savedPrompts_;
    std::vector<std::string> said_;
};

// What a row shows and the preset it has.
struct TRowLook {
    int Profile, Format;
    std::string Status, Reason;
    bool Failed, Ready;
};

TRowLook LookOf(const TMediaFile& M)
{
    return {M.ProfileInd, M.FormatInd, M.Status, M.StatusReason, M.StatusFailed, M.Status == TranslateText("Ready")};
}

TEST_P(PresetsInARunX11, NoClickChangesARowsPresetWhileARunWorksOrIsPaused)
{
    auto& app = App();
    // A minute of pictures converted at 25 frames a second into 640 x 480:
    // the run works for longer than the clicks take.
    const std::string slow = dir_.file("slow.mp4"), gone = dir_.file("gone.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(slow, "-f lavfi -i testsrc=size=160x120:rate=2:duration=60 -f lavfi "
                                               "-i sine=duration=60 -c:v libx264 -preset ultrafast "
                                               "-pix_fmt yuv420p -c:a aac -shortest"));
    ASSERT_TRUE(tarnello::test::MakeClip(gone, "-f lavfi -i testsrc=size=160x120:rate=5:duration=2 -c:v libx264 "
                                               "-preset ultrafast -pix_fmt yuv420p"));
    ASSERT_FALSE(app.Profiles.empty());
    app.CurrentProfileIndex = 0;
    TFormat slowPreset = tarnello::test::VideoPreset("Slow", ".mp4", "640", "480", "25000");
    slowPreset.VideoBitRate = "2500000";
    slowPreset.VideoBitRates = "2500000$2500 kbps,8000000$8000 kbps";
    app.CurrentFormatIndex = tarnello::test::AddPreset(slowPreset);
    ASSERT_GE(app.Profiles[0].Formats.size(), 2u);
    const TPoint drop = MainForm->sgList->ClientToScreen(TPoint(60, 60));
    ASSERT_TRUE(UserDropFiles(POINT{drop.x, drop.y}, {slow, gone}));
    ASSERT_TRUE(Serve([&] { return app.MediaFiles.size() == 2; }, 20000));
    // The second source goes before Convert: the run leaves its row failed,
    // with the reason, and converts the first.
    fs::remove(gone);
    MainForm->sgList->SetRow(1);
    // The video bit rate's value box is left open as Convert is clicked:
    // Convert ends it, and its drop-down clicked in the run changes nothing.
    TspSkinStringGrid* params = MainForm->ParamGrid;
    const TRect rateCell = params->CellRect(2, 3);
    const TPoint rate = params->ClientToScreen(TPoint((rateCell.left + rateCell.right) / 2, (rateCell.top + rateCell.bottom) / 2));
    ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(rate.x) + " " + std::to_string(rate.y) + " click 1").c_str()), 0);
    ASSERT_TRUE(Serve([&] { return MainForm->cmbParams->Visible(); }, 5000)) << "the value box did not open";
    ASSERT_EQ(MainForm->cmbParams->Text(), "2500 kbps");
    const TFormat& preset = app.Profiles[0].Formats[static_cast<std::size_t>(app.CurrentFormatIndex)];
    Click(MainForm->StartButton);
    ASSERT_TRUE(Serve([&] { return MainWindowRun(*MainForm).Running(); }, 20000))
        << "the run did not start; Convert " << (MainForm->StartButton->Enabled() ? "enabled" : "disabled")
        << ", said: " << ::testing::PrintToString(said_);
    x11_.Settle(150);
    EXPECT_FALSE(MainForm->cmbParams->Visible()) << "the value box stays open over the run";
    if (MainForm->cmbParams->Visible()) {
        // The user opens it and picks 8000 kbps, the entry under the first.
        Click(MainForm->cmbParams);
        x11_.Settle(300);
        const TPoint box = MainForm->cmbParams->ClientToScreen(TPoint(MainForm->cmbParams->Width() / 2, 0));
        const int below = box.y + MainForm->cmbParams->Height() + 3 * MainForm->cmbParams->Height() / 2;
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(box.x) + " " + std::to_string(below) +
                               " sleep 0.1 click 1").c_str()), 0);
        x11_.Settle(300);
    }
    EXPECT_EQ(preset.VideoBitRate, "2500000") << "the running row's preset changed";
    ASSERT_TRUE(app.MediaFiles[1].StatusFailed);
    ASSERT_FALSE(app.MediaFiles[1].StatusReason.empty());
    const std::vector<TRowLook> before = {LookOf(app.MediaFiles[0]), LookOf(app.MediaFiles[1])};
    said_.clear();

    struct TCase {
        const char* Name;
        TControl* Control;
    };
    const TCase controls[] = {{"the category's picture", MainForm->imgProfileIcon},
                              {"the profile field", MainForm->imgProfileField},
                              {"the preset's title", MainForm->lblProfile},
                              {"the arrow", MainForm->ProfileIconButton},
                              {"Apply to all", MainForm->ApplytoAllButton},
                              {"Join All", MainForm->JoinButton}};
    for (const bool paused : {false, true}) {
        if (paused) {
            Click(MainForm->PauseBtn);
            ASSERT_TRUE(Serve([&] { return MainForm->Quorvel->Paused(); }, 5000)) << "the run did not pause";
        }
        for (const int row : {1, 2}) {
            for (const TCase& c : controls) {
                SCOPED_TRACE(std::string(c.Name) + (paused ? ", paused" : ", working") + ", row " +
                             std::to_string(row));
                ASSERT_TRUE(MainWindowRun(*MainForm).Running()) << "the run ended before the clicks";
                MainForm->sgList->SetRow(row);
                Click(c.Control);
                x11_.Settle(150);
                EXPECT_FALSE(PickerShown()) << "the picker opened";
                if (PickerShown()) {
                    // The user chooses another preset there, as a user would.
                    TspSkinStringGrid* presets = proform->sgFormats;
                    const int other = app.CurrentFormatIndex == 0 ? 1 : 0;
                    presets->SetTopRow(0);
                    x11_.Settle(50);
                    const TRect cell = presets->CellRect(0, other);
                    const TPoint p = presets->ClientToScreen(TPoint(cell.left + 60, (cell.top + cell.bottom) / 2));
                    const std::string command = "xdotool mousemove " + std::to_string(p.x) + " " +
                                                std::to_string(p.y) + " sleep 0.1 click 1";
                    ASSERT_EQ(std::system(command.c_str()), 0);
                    x11_.PumpUntil([&] { return !PickerShown(); }, 2000);
                }
                for (std::size_t i = 0; i < 2; ++i) {
                    const TRowLook now = LookOf(app.MediaFiles[i]);
                    EXPECT_EQ(now.Profile, before[i].Profile) << "row " << i + 1;
                    EXPECT_EQ(now.Format, before[i].Format) << "row " << i + 1;
                    EXPECT_FALSE(now.Ready) << "row " << i + 1 << " was made \"Ready\" in the run";
                    EXPECT_EQ(app.MediaFiles[i].DestinationTitle, i == 0 ? "slow" : "gone");
                }
                EXPECT_TRUE(app.MediaFiles[1].StatusFailed);
                EXPECT_EQ(app.MediaFiles[1].StatusReason, before[1].Reason);
                EXPECT_FALSE(InJoinMode(*MainForm));
                EXPECT_TRUE(said_.empty()) << ::testing::PrintToString(said_);
                said_.clear();
            }
        }
        MainForm->sgList->SetRow(1);
        x11_.Settle(100);
        x11_.SaveWindow(MainForm, "presets-in-a-run-" + std::string(GetParam()) + (paused ? "-paused" : "-working") +
                                      ".png");
    }

    Click(MainForm->StopBtn);
    ASSERT_TRUE(Serve([&] { return !MainWindowRun(*MainForm).Running(); }, 60000)) << "the run did not end";
    x11_.Settle(100);
    x11_.SaveWindow(MainForm, "presets-in-a-run-" + std::string(GetParam()) + "-stopped.png");
    // Each row shows what its own task did, beside the preset it was made with.
    const TMediaFile& converted = app.MediaFiles[0];
    EXPECT_EQ(preset.VideoBitRate, "2500000") << "the running row's preset changed";
    EXPECT_EQ(converted.ProfileInd, before[0].Profile);
    EXPECT_EQ(converted.FormatInd, before[0].Format);
    EXPECT_EQ(converted.Status, TranslateText("Cancelled"));
    const TMediaFile& failed = app.MediaFiles[1];
    EXPECT_EQ(failed.ProfileInd, before[1].Profile);
    EXPECT_EQ(failed.FormatInd, before[1].Format);
    EXPECT_TRUE(failed.StatusFailed);
    EXPECT_EQ(failed.StatusReason, before[1].Reason);
}

// A box left open as Join All is clicked or Ctrl+J pressed (both leave the
// focus in the box) edits the row or the preset it was opened on: the
// join ends it first, its value taken for that row or preset. Row 1 on
// MP4, row 2 on AVI. The rename's " renamed" is row 1's own title, which
// Unjoin All gives back; the value box's "6000 kbps" (entry 3 of MP4's
// list) goes to MP4, and AVI, the join's preset, keeps its 1500 kbps (its
// entry 3 is 3000 kbps). Real keys and clicks on the X display.
// Pictures: boxes-at-join-<language>-<box>.png.
TEST_P(PresetsInARunX11, ABoxOpenAtJoinAllEditsOnlyTheRowOrPresetItWasOpenedOn)
{
    auto& app = App();
    const std::string one = dir_.file("one.mp4"), two = dir_.file("two.mp4");
    for (const std::string& clip : {one, two})
        ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc=size=160x120:rate=5:duration=2 -f lavfi "
                                                   "-i sine=duration=2 -c:v libx264 -preset ultrafast "
                                                   "-pix_fmt yuv420p -c:a aac -shortest"));
    app.CurrentProfileIndex = 0;
    TFormat avi = tarnello::test::VideoPreset("AVI", ".avi", "320", "240", "25000");
    avi.VideoBitRate = "1500000";
    avi.VideoBitRates = "1000000$1500000$2000000$3000000$1000 kbps,1500 kbps,2000 kbps,3000 kbps";
    const int aviIndex = tarnello::test::AddPreset(avi);
    TFormat mp4 = tarnello::test::VideoPreset("MP4", ".mp4", "320", "240", "25000");
    mp4.VideoBitRate = "2500000";
    mp4.VideoBitRates = "1000000$2500000$4000000$6000000$1000 kbps,2500 kbps,4000 kbps,6000 kbps";
    const int mp4Index = tarnello::test::AddPreset(mp4);
    const auto preset = [&](int Index) -> TFormat& { return app.Profiles[0].Formats[static_cast<std::size_t>(Index)]; };
    const auto command = [](const std::string& C) { ASSERT_EQ(std::system(("xdotool " + C).c_str()), 0); };
    const auto clickAt = [&](TControl* C, int X, int Y) {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        command("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        x11_.Settle(150);
    };
    struct TCase {
        const char* Name;
        bool Rename;
        bool Keys;  // Ctrl+J, else the button
    };
    for (const TCase c : {TCase{"rename", true, false}, TCase{"value", false, true}}) {
        SCOPED_TRACE(c.Name);
        app.CurrentFormatIndex = mp4Index;
        const TPoint drop = MainForm->sgList->ClientToScreen(TPoint(60, 60));
        ASSERT_TRUE(UserDropFiles(POINT{drop.x, drop.y}, {one, two}));
        ASSERT_TRUE(Serve([&] { return app.MediaFiles.size() == 2; }, 20000));
        app.MediaFiles[1].FormatInd = aviIndex;
        for (TMediaFile& m : app.MediaFiles)
            m.Checked = true;
        const TRect rowCell = MainForm->sgList->CellRect(3, 1);
        clickAt(MainForm->sgList, (rowCell.left + rowCell.right) / 2, (rowCell.top + rowCell.bottom) / 2);
        ASSERT_EQ(app.CurrentFormatIndex, mp4Index);
        const std::string title = app.MediaFiles[0].DestinationTitle;
        if (c.Rename) {
            command("key F2");
            ASSERT_TRUE(Serve([&] { return MainForm->TitleMemo->Visible(); }, 5000)) << "F2 opened no box";
            command("key End type ' renamed'");
            x11_.Settle(150);
        } else {
            const TRect cell = MainForm->ParamGrid->CellRect(2, 3);
            clickAt(MainForm->ParamGrid, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
            ASSERT_TRUE(Serve([&] { return MainForm->cmbParams->Visible(); }, 5000)) << "the value box did not open";
            command("key Down Down");
            x11_.Settle(150);
            ASSERT_EQ(MainForm->cmbParams->Text(), "6000 kbps");
        }
        if (c.Keys)
            command("key ctrl+j");
        else
            Click(MainForm->JoinButton);
        ASSERT_TRUE(Serve([&] { return MainWindowRun(*MainForm).JoinAllVideos; }, 5000)) << "no join";
        x11_.Settle(150);
        x11_.SaveWindow(MainForm, "boxes-at-join-" + std::string(GetParam()) + "-" + c.Name + ".png");
        EXPECT_FALSE(MainForm->TitleMemo->Visible()) << "the rename box outlived its row's title";
        EXPECT_FALSE(MainForm->cmbParams->Visible()) << "the value box outlived its preset";
        // Return, or a click elsewhere (the parameter grid's "Video"), ends a
        // box still open.
        if (MainForm->TitleMemo->Visible())
            command("key Return");
        const TRect header = MainForm->ParamGrid->CellRect(1, 0);
        clickAt(MainForm->ParamGrid, (header.left + header.right) / 2, (header.top + header.bottom) / 2);
        EXPECT_EQ(preset(mp4Index).VideoBitRate, c.Rename ? "2500000" : "6000000");
        EXPECT_EQ(preset(aviIndex).VideoBitRate, "1500000") << "AVI took a value nobody chose";
        Click(MainForm->JoinButton);  // Unjoin All
        ASSERT_TRUE(Serve([&] { return !MainWindowRun(*MainForm).JoinAllVideos; }, 5000));
        EXPECT_EQ(app.MediaFiles[0].DestinationTitle, c.Rename ? title + " renamed" : title);
        MainForm->ClearAll1Click(MainForm);
        preset(mp4Index).VideoBitRate = "2500000";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, PresetsInARunX11, ::testing::Values("en", "es"));

}  // namespace
