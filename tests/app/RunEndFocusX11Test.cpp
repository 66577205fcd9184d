// After a run the keyboard is where the user left it: the queue, a button or
// the folder box had the focus before Convert; the run disables them while
// it works; once it has ended, by every road (to its end, stopped, paused
// then stopped, failed, refused before it started), the same control has
// the focus again and the next key the user presses (Down) acts there: the
// queue moves to the next row, and no row's audio track changes under a key
// meant for something else. On the X display with real clicks and keys
// (xdotool); ctest RunEndFocusX11.UnderAWindowManager runs it under openbox.
// Pictures: run-end-focus-<language>[-wm]-<case>.png.
#include "ConversionTestSupport.h"
#include "ProgramWindowsTestSupport.h"
#include "app/core/AppData.h"
#include "app/core/RunControl.h"
#include "app/windows/LoadForm.h"
#include "app/windows/MainWindowConversion.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/Threads.h"
#include "platform/user/User.h"
#include "skin/lists/SkinMessage.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

enum class TRunEnd { ToItsEnd, Stopped, PausedThenStopped, Failed, Refused };

const char* EndName(TRunEnd E)
{
    switch (E) {
    case TRunEnd::ToItsEnd:
        return "to its end";
    case TRunEnd::Stopped:
        return "stopped";
    case TRunEnd::PausedThenStopped:
        return "paused then stopped";
    case TRunEnd::Failed:
        return "failed";
    case TRunEnd::Refused:
        return "refused before it started";
    }
    return "";
}

class RunEndFocusX11 : public tarnello::test::ProgramWindowsTest {
protected:
    void BeforeWindows() override { tarnello::test::PutOnTheXDisplayForRealKeys(x11_); }
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        f = MainForm;
        if (!f->MediaLibrariesLoaded)
            f->LoadMediaLibraries();
        ASSERT_TRUE(f->MediaLibrariesLoaded);
        out_ = dir_.file("out");
        fs::create_directories(out_);
        f->edDestinationFolder->SetText(out_);
        f->OpenOutputFolder1->SetChecked(false);
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        f->Show();
        const TPoint probe = f->ClientToScreen(TPoint(4, 4));
        ASSERT_TRUE(x11_.WaitDrawn(probe.x, probe.y));
        x11_.Peer().ParkPointer();
        Application->OnIdleNotify = MakeEvent(this, &RunEndFocusX11::Idle);
    }
    void TearDown() override
    {
        Application->OnIdleNotify = nullptr;
        if (f && f->Quorvel)
            f->Quorvel->Stop(true);
        x11_.Peer().ParkPointer();
        ProgramWindowsTest::TearDown();
    }
    static void Run(const std::string& Command) { (void)std::system(Command.c_str()); }
    void ClickAt(TControl* C, int X, int Y)
    {
        const TPoint p = C->ClientToScreen(TPoint(X, Y));
        Run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        x11_.Settle(80);
    }
    void Click(TControl* C) { ClickAt(C, C->Width() / 2, C->Height() / 2); }
    // A queue row's cell (1-based row, column's left edge + X).
    void ClickRow(int Row, int X)
    {
        const int header = f->sgList->RowHeights(0), height = f->sgList->DefaultRowHeight();
        ClickAt(f->sgList, X, header + (Row - f->sgList->TopRow()) * height + height / 2);
    }
    bool Serve(const std::function<bool()>& Done, int Seconds = 60)
    {
        const auto end = Clock::now() + std::chrono::seconds(Seconds);
        while (!Done() && Clock::now() < end) {
            CheckSynchronize(10);
            Application->ProcessMessages();
        }
        return Done();
    }
    // The control that has the keyboard focus (a combo box, not the edit
    // inside it).
    static TWinControl* Focus()
    {
        TWinControl* c = FindControl(GetFocus());
        while (c && c->Name().empty() && c->Parent())
            c = c->Parent();
        return c;
    }
    static std::string NameOf(const TWinControl* C) { return C ? C->Name() : std::string("nothing"); }

    TMainForm* f = nullptr;
    std::string out_;
    int messages_ = 0;
    // The message shown now, if any.
    static TCustomForm* MessageUp()
    {
        for (int i = 0; i < Screen->CustomFormCount(); ++i)
            if (auto* m = dynamic_cast<TspMessageForm*>(Screen->CustomForms(i)); m && m->Visible())
                return m;
        return nullptr;
    }
    tarnello::test::X11TestSession x11_;

private:
    // A message over the window (the failure, the refusal) is read and
    // answered with Enter, as the user does; one still up long after is
    // closed so that the test fails rather than hangs.
    void Idle(TObject*)
    {
        TCustomForm* front = MessageUp();
        if (!front)
            return;
        PostMessage(front->Handle(), WM_NULL, 0, 0);  // the loop comes round again
        const auto now = Clock::now();
        if (front->Tag() == 0) {
            front->SetTag(1);
            since_ = now;
            pressed_ = false;
            ++messages_;
        }
        if (!pressed_ && now - since_ > std::chrono::milliseconds(300)) {
            pressed_ = true;
            Run("xdotool key Return");
        } else if (now - since_ > std::chrono::seconds(10)) {
            front->SetModalResult(mrCancel);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bool pressed_ = false;
    Clock::time_point since_;
};

}  // namespace

TEST_P(RunEndFocusX11, TheKeyboardIsWhereItWasBeforeTheRunWhicheverWayTheRunEnds)
{
    using tarnello::test::AddPreset;
    using tarnello::test::MakeClip;
    using tarnello::test::VideoPreset;
    // Two clips with two sound tracks each: a short one, converted to its
    // end, failed or refused, and a long one, stopped.
    const std::string tracks = " -map 0:v -map 1:a -map 2:a -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac";
    const std::string shortClip = dir_.file("short.mp4"), longClip = dir_.file("long.mp4");
    ASSERT_TRUE(MakeClip(shortClip, "-f lavfi -i testsrc=d=1:s=160x120:r=25 -f lavfi -i sine=d=1 -f lavfi "
                                    "-i sine=f=880:d=1" + tracks));
    ASSERT_TRUE(MakeClip(longClip, "-f lavfi -i testsrc=d=30:s=160x120:r=25 -f lavfi -i sine=d=30 -f lavfi "
                                   "-i sine=f=880:d=30" + tracks));
    const int good = AddPreset(VideoPreset("Small MP4", ".mp4", "160", "120", "25000"));
    TFormat h263 = VideoPreset("Small 3GP", ".3gp", "640", "480", "25000");
    h263.VideoCodecName = "h263";  // refuses that size: the task fails as it opens
    const int failing = AddPreset(h263);
    TFormat refusedPreset = VideoPreset("Refused MP4", ".mp4", "160", "120", "25000");
    refusedPreset.ExtraParam = "-nosuchoption 7";  // refused as the run is set up
    const int refused = AddPreset(refusedPreset);
    const TPoint drop = f->sgList->ClientToScreen(TPoint(60, 60));
    ASSERT_TRUE(UserDropFiles(POINT{drop.x, drop.y}, {shortClip, longClip}));
    ASSERT_TRUE(Serve([] { return App().MediaFiles.size() == 2 && !LoadForm->Visible(); }, 60));
    for (TMediaFile& m : App().MediaFiles) {
        ASSERT_EQ(m.AudioTracks.size(), 3u) << "two sound tracks and \"Disable audio\"";
        m.ProfileInd = 0;
    }
    const std::string wm = x11_.Peer().WindowManagerRuns() ? "-wm" : "";

    struct TBefore {
        const char* Name;
        TWinControl* Control;
    };
    const TBefore befores[] = {{"queue", f->sgList}, {"button", f->ApplytoAllButton}, {"folder", f->edDestinationFolder}};
    for (const TBefore& before : befores)
        for (TRunEnd end : {TRunEnd::ToItsEnd, TRunEnd::Stopped, TRunEnd::PausedThenStopped, TRunEnd::Failed,
                            TRunEnd::Refused}) {
            SCOPED_TRACE(std::string(before.Name) + ", " + EndName(end));
            // The row converted: the short clip, but the long one to be stopped.
            const bool stopping = end == TRunEnd::Stopped || end == TRunEnd::PausedThenStopped;
            const std::size_t converted = stopping ? 1 : 0;
            App().MediaFiles[0].FormatInd = end == TRunEnd::Failed ? failing : end == TRunEnd::Refused ? refused : good;
            App().MediaFiles[1].FormatInd = good;
            for (TMediaFile& m : App().MediaFiles) {
                m.AudioTrackIndex = 0;
                m.Status = "Ready";
                m.StatusS = -1;
            }
            // The user checks the row to convert alone, then picks the first
            // row and puts the focus where this case has it.
            for (std::size_t i = 0; i < 2; ++i)
                if (App().MediaFiles[i].Checked != (i == converted))
                    ClickRow(static_cast<int>(i) + 1, 14);
            ClickRow(1, 305);  // its length
            ASSERT_EQ(f->sgList->Row(), 1);
            if (before.Control == f->edDestinationFolder)
                Click(f->edDestinationFolder);
            else if (before.Control != f->sgList)
                before.Control->SetFocus();
            ASSERT_TRUE(x11_.PumpUntil([&] { return Focus() == before.Control; })) << "the focus is on " << NameOf(Focus());
            ASSERT_TRUE(f->StartButton->Enabled());
            ASSERT_EQ(f->cboAudio->ItemIndex(), 0);
            const int messages = messages_;
            Click(f->StartButton);
            switch (end) {
            case TRunEnd::ToItsEnd:
            case TRunEnd::Failed:
                break;
            case TRunEnd::Stopped:
                ASSERT_TRUE(Serve([&] { return f->StopBtn->Enabled(); }, 30)) << "the run did not start";
                Click(f->StopBtn);
                break;
            case TRunEnd::PausedThenStopped:
                ASSERT_TRUE(Serve([&] { return f->PauseBtn->Enabled(); }, 30)) << "the run did not start";
                Click(f->PauseBtn);
                ASSERT_TRUE(Serve([&] { return f->Quorvel->Paused(); }, 10));
                Click(f->StopBtn);
                break;
            case TRunEnd::Refused:
                break;
            }
            const auto told = [&] {
                switch (end) {
                case TRunEnd::ToItsEnd:
                    return App().MediaFiles[0].Status == "100%";
                case TRunEnd::Stopped:
                case TRunEnd::PausedThenStopped:
                    return App().MediaFiles[1].Status == "Cancelled";
                case TRunEnd::Failed:
                    return App().MediaFiles[0].Status == "Failed" && messages_ > messages;
                case TRunEnd::Refused:
                    return messages_ > messages;
                }
                return false;
            };
            ASSERT_TRUE(Serve([&] { return told() && !MainWindowRun(*f).Running() && f->sgList->Enabled() && !MessageUp(); }))
                << "the run did not end: rows \"" << App().MediaFiles[0].Status << "\", \""
                << App().MediaFiles[1].Status << "\", " << messages_ - messages << " message(s), "
                << (MainWindowRun(*f).Running() ? "running" : "not running") << (MessageUp() ? ", a message up" : "");
            if (end == TRunEnd::Refused)
                EXPECT_EQ(App().MediaFiles[0].Status, "Ready");
            EXPECT_TRUE(x11_.PumpUntil([&] { return Focus() == before.Control; }, 2000))
                << "after the run the focus is on " << NameOf(Focus());
            if (end == TRunEnd::ToItsEnd)
                x11_.SaveWindow(f, "run-end-focus-" + std::string(GetParam()) + wm + "-" + before.Name + ".png");
            // The next key acts where the focus was.
            Run("xdotool key Down");
            x11_.Settle(150);
            EXPECT_EQ(f->sgList->Row(), before.Control == f->sgList ? 2 : 1) << "the queue's row";
            EXPECT_EQ(App().MediaFiles[0].AudioTrackIndex, 0) << "the first row's audio track changed";
            EXPECT_EQ(f->cboAudio->ItemIndex(), 0) << "the Audio box changed";
            if (HasFatalFailure())
                return;
        }
}

INSTANTIATE_TEST_SUITE_P(Languages, RunEndFocusX11, ::testing::Values("en"));
