// Every message and dialog belongs to the shown window it concerns and
// stands above it: the message at a run's end (a stopped run whose output
// folder the desktop cannot open), the loading window's refusal of a file,
// a link of the About window that cannot be opened, and the Properties
// window. Driven as a user does: files dropped on the main window, clicks on
// Start and Stop, Enter on each message; on the memory screen (WindowOwners)
// and on the X display with real clicks and keys (xdotool, WindowOwnersX11),
// where the X window names its owner's (WM_TRANSIENT_FOR) and lies above it:
// among the root's windows, or in the window manager's stacking list when
// one runs (ctest WindowOwnersX11.UnderAWindowManager runs them under
// openbox). The loading window's Cancel stays within reach of the mouse and
// the keyboard while a refused file is said, and ends the load.
// Pictures: owners-<language>[-x11]-<message>.png.
#include "ConversionTestSupport.h"
#include "ProgramWindowsTestSupport.h"
#include "app/core/AppData.h"
#include "app/core/Translation.h"
#include "app/windows/AboutForm.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/LoadForm.h"
#include "engine/encoder/FFEncode.h"
#include "platform/backend/Headless.h"
#include "platform/backend/X11.h"
#include "platform/rtl/Threads.h"
#include "platform/shell/ShellOpen.h"
#include "platform/user/Desktop.h"
#include "platform/user/User.h"
#include "skin/lists/SkinMessage.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// What was seen of a modal window while it showed.
struct TSeen {
    TCustomForm* Form = nullptr;     // valid only while it showed
    std::string Text;                // a message's text, else the form's name
    TCustomForm* Owner = nullptr;    // the program's form that owned it (null: none shown)
    bool OwnerUsable = false;        // the owner took input meanwhile
    unsigned long X = 0, OwnerX = 0, TransientFor = 0;
    int Place = -1;  // in the stacking order, bottom first
    std::vector<std::pair<TCustomForm*, int>> Others;  // the other shown forms' places
    bool ClosedByUser = true;        // the user's key or click closed it
};

// The front modal window: a message before the window it was shown over.
TCustomForm* FrontModal()
{
    TCustomForm* any = nullptr;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (!f->FormState().Contains(fsModal) || !f->Visible())
            continue;
        if (dynamic_cast<TspMessageForm*>(f))
            return f;
        if (!any || f != LoadForm)
            any = f;
    }
    return any;
}

TCustomForm* FormOf(HWND Wnd)
{
    for (int i = 0; Wnd && i < Screen->CustomFormCount(); ++i)
        if (Screen->CustomForms(i)->HandleAllocated() && Screen->CustomForms(i)->Handle() == Wnd)
            return Screen->CustomForms(i);
    return nullptr;
}

class WindowOwners : public tarnello::test::ProgramWindowsTest {
protected:
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!MainForm->MediaLibrariesLoaded)
            MainForm->LoadMediaLibraries();
        ASSERT_TRUE(MainForm->MediaLibrariesLoaded);
        out_ = dir_.file("out");
        fs::create_directories(out_);
        MainForm->edDestinationFolder->SetText(out_);
        App().UseAllCPUs = false;
        App().CustomCPUNumber = 2;
        MainForm->Show();
        Pump();
        Application->OnIdleNotify = MakeEvent(this, &WindowOwners::Idle);
    }
    void TearDown() override
    {
        Application->OnIdleNotify = nullptr;
        if (MainForm && MainForm->Quorvel)
            MainForm->Quorvel->Stop(true);
        SetShellOpenHandler(nullptr);
        ProgramWindowsTest::TearDown();
    }

    // The user's hands: on the memory screen the window system's input.
    virtual void Key(WORD Vk) { HeadlessKeyPress(Vk); }
    virtual void Click(TControl* C)
    {
        const TPoint p = C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2));
        HeadlessClick(p.x, p.y);
    }
    // Fills in where a shown window lies; true once it is settled there.
    virtual bool Examine(TSeen&) { return true; }
    virtual void Screenshot(TCustomForm* F, const std::string& Name)
    {
        tarnello::test::SaveScreenArea(F->Left(), F->Top(), F->Width(), F->Height(),
                                       "owners-" + std::string(GetParam()) + "-" + Name + ".png");
    }
    void Shot(TCustomForm* F, const std::string& Name)
    {
        F->Repaint();
        Pump();
        Screenshot(F, Name);
    }

    // Serves the engine's events and the window messages until Done holds,
    // at most Seconds.
    bool Serve(const std::function<bool()>& Done, int Seconds = 120)
    {
        const auto end = Clock::now() + std::chrono::seconds(Seconds);
        while (!Done() && Clock::now() < end) {
            CheckSynchronize(10);
            Application->ProcessMessages();
            HeadlessProcessMessages();
        }
        return Done();
    }
    void Drop(const std::vector<std::string>& Files)
    {
        const TPoint p = MainForm->sgList->ClientToScreen(TPoint(60, 60));
        ASSERT_TRUE(UserDropFiles(POINT{p.x, p.y}, Files));
        Pump();
    }
    std::vector<std::string> MakeRefusedFiles(int Count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < Count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "f%04d.mp4", i);
            names.push_back(dir_.file(name));
            std::ofstream(names.back()) << "no pictures here";
        }
        return names;
    }

    void StoppedRunRoad(bool OnX);
    void RefusalsRoad(bool OnX);
    void DialogsRoad(bool OnX);
    void CancelRoad();

    // What the user does with a modal window once seen, called on each pass
    // until it says it is done (default: Enter, nothing on the loading
    // window itself).
    std::function<bool(TCustomForm*)> Act;
    std::vector<TSeen> seen_;
    std::string out_;

private:
    // Each idle pass of a modal loop: a window seen first is examined, then
    // acted on; one still in front long after is closed (and noted), so that
    // a test fails rather than hangs.
    void Idle(TObject*)
    {
        TCustomForm* f = FrontModal();
        if (!f)
            return;
        const auto now = Clock::now();
        if (f != front_ || f->Tag() == 0) {
            front_ = f;
            frontSince_ = now;
            acted_ = false;
            examining_ = f->Tag() == 0;
            if (examining_) {
                f->SetTag(1);
                TSeen s;
                s.Form = f;
                auto* m = dynamic_cast<TspMessageForm*>(f);
                s.Text = m && m->Message ? m->Message->Caption() : f->Name();
                seen_.push_back(s);
                since_ = now;
            }
        }
        PostMessage(f->Handle(), WM_NULL, 0, 0);  // the loop comes round again
        if (examining_) {
            TSeen& s = seen_.back();
            s.Owner = FormOf(GetWindow(f->Handle(), GW_OWNER));
            s.OwnerUsable = s.Owner && IsWindowEnabled(s.Owner->Handle());
            if (!Examine(s) && now - since_ < std::chrono::seconds(5)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return;
            }
            examining_ = false;
            Shot(f, dynamic_cast<TspMessageForm*>(f) ? "message-" + std::to_string(seen_.size()) : f->Name());
        }
        const bool late = now - (acted_ ? actedAt_ : frontSince_) > std::chrono::seconds(8);
        if (!acted_ && !late) {
            acted_ = Act ? Act(f) : true;
            actedAt_ = now;
            if (!Act && f != LoadForm)
                Key(VK_RETURN);
            if (!acted_)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return;
        }
        if (late && f != LoadForm) {
            for (TSeen& s : seen_)
                if (s.Form == f)
                    s.ClosedByUser = false;
            f->SetModalResult(mrCancel);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    TCustomForm* front_ = nullptr;
    bool acted_ = false, examining_ = false;
    Clock::time_point since_, actedAt_, frontSince_;
};

class WindowOwnersX11 : public WindowOwners {
protected:
    void BeforeWindows() override
    {
        if (const std::string missing = tarnello::test::RealKeysMissing(x11_); !missing.empty())
            GTEST_SKIP() << missing;
        x11_.Select();
    }
    void TearDown() override
    {
        x11_.Peer().ParkPointer();
        WindowOwners::TearDown();
    }
    static void Run(const std::string& Command) { (void)std::system(Command.c_str()); }
    void Key(WORD Vk) override
    {
        Run(std::string("xdotool key ") + (Vk == VK_ESCAPE ? "Escape" : Vk == VK_RETURN ? "Return" : "space"));
    }
    void Click(TControl* C) override
    {
        const TPoint p = C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2));
        Run("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    }
    bool Examine(TSeen& S) override
    {
        tarnello::test::X11ScreenReader& peer = x11_.Peer();
        S.X = x11_.Backend().XWindowOf(S.Form->Handle());
        S.OwnerX = S.Owner ? x11_.Backend().XWindowOf(S.Owner->Handle()) : 0;
        x11_.Backend().Sync();
        peer.Sync();
        S.TransientFor = peer.TransientFor(S.X);
        S.Place = peer.StackPlace(S.X);
        // Settled once it lies above every other shown window of the
        // program (else what the time allowed is kept).
        bool top = S.Place >= 0;
        S.Others.clear();
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f == S.Form || !f->Visible() || !f->HandleAllocated())
                continue;
            const int place = peer.StackPlace(x11_.Backend().XWindowOf(f->Handle()));
            S.Others.emplace_back(f, place);
            top = top && place < S.Place;
        }
        return top && S.TransientFor == S.OwnerX;
    }
    void Screenshot(TCustomForm* F, const std::string& Name) override
    {
        const std::string wm = x11_.Peer().WindowManagerRuns() ? "-wm" : "";
        const std::string prefix = "owners-" + std::string(GetParam()) + "-x11" + wm + "-";
        x11_.SaveWindow(F, prefix + Name + ".png");
        // The first message with the windows under it, as the user sees them.
        if (Name == "message-1")
            x11_.SaveArea(0, 0, Screen->Width(), Screen->Height(), prefix + Name + "-screen.png");
    }
    tarnello::test::X11TestSession x11_;
};

// The window each seen message or dialog belongs to, and that it stands
// above it (on X: transient for it and higher in the stacking order).
void ExpectOwned(const TSeen& S, TCustomForm* Concerned, bool OnX, const std::string& Road)
{
    SCOPED_TRACE(Road + ": " + S.Text);
    EXPECT_EQ(S.Owner, Concerned) << "owned by " << (S.Owner ? S.Owner->Name() : std::string("no shown window"))
                                  << ", not by " << Concerned->Name();
    EXPECT_TRUE(S.ClosedByUser) << "the user's key did not reach it";
    if (!OnX)
        return;
    EXPECT_NE(S.X, 0u);
    EXPECT_NE(S.TransientFor, 0u);
    EXPECT_EQ(S.TransientFor, S.OwnerX) << "WM_TRANSIENT_FOR names another window";
    const auto concerned = std::find_if(S.Others.begin(), S.Others.end(), [&](const auto& o) { return o.first == Concerned; });
    ASSERT_NE(concerned, S.Others.end()) << Concerned->Name() << " was not shown";
    EXPECT_GE(concerned->second, 0) << Concerned->Name() << " is not in the stacking order";
    EXPECT_GT(S.Place, concerned->second) << "lies beneath the window it concerns";
}

}  // namespace

// A run stopped with a click on Stop, whose output folder the desktop
// cannot open: what the run says at its end (a question first, if any)
// belongs to the main window.
void WindowOwners::StoppedRunRoad(bool OnX)
{
    const std::string clip = dir_.file("long clip.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc=size=640x480:rate=25:duration=40 -f lavfi "
                                               "-i sine=duration=40 -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                                               "-c:a aac -shortest"));
    Drop({clip});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    MainForm->OpenOutputFolder1->SetChecked(true);
    SetShellOpenHandler([](const std::string&) { return false; });  // no file manager here
    Click(MainForm->StartButton);
    ASSERT_TRUE(Serve([] { return MainForm->StopBtn->Enabled(); }, 30)) << "the run did not start";
    Click(MainForm->StopBtn);
    const auto folderSaid = [&] {
        for (const TSeen& s : seen_)
            if (s.Text.find(App().OutputFolder) != std::string::npos)
                return true;
        return false;
    };
    ASSERT_TRUE(Serve([&] { return folderSaid() && !FrontModal(); })) << "no message named the output folder";
    for (const TSeen& s : seen_)
        ExpectOwned(s, MainForm, OnX, "stopped run");
}

// Refused files: each refusal belongs to the loading window, which stays
// usable under it.
void WindowOwners::RefusalsRoad(bool OnX)
{
    Drop(MakeRefusedFiles(3));
    ASSERT_TRUE(Serve([] { return !FrontModal(); }, 60));
    ASSERT_EQ(seen_.size(), 3u);
    for (const TSeen& s : seen_) {
        ExpectOwned(s, LoadForm, OnX, "refused files");
        EXPECT_TRUE(s.OwnerUsable) << "the loading window's Cancel is out of reach";
    }
    EXPECT_TRUE(App().MediaFiles.empty());
}

// The About window over the main window, the message of its link over it;
// the Properties window of a song over the main window.
void WindowOwners::DialogsRoad(bool OnX)
{
    SetShellOpenHandler([](const std::string&) { return false; });
    bool linkClicked = false;
    Act = [&](TCustomForm* F) {
        if (F == AboutForm && !linkClicked) {
            linkClicked = true;
            Click(AboutForm->lblHomePage);
        } else if (F != LoadForm) {
            Key(VK_RETURN);
        }
        return true;
    };
    MainForm->About1Click(MainForm);
    Serve([] { return !FrontModal(); }, 30);
    ASSERT_EQ(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].Form, AboutForm);
    ExpectOwned(seen_[0], MainForm, OnX, "about");
    ExpectOwned(seen_[1], AboutForm, OnX, "about's link");
    seen_.clear();
    Act = nullptr;
    const std::string song = dir_.file("song.mp3");
    ASSERT_TRUE(tarnello::test::MakeCoverSong(song, 1, "0x2040E0"));
    Drop({song});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    MainForm->FileInformation2->Click();
    Serve([] { return !FrontModal(); }, 30);
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].Form, FileInfoForm);
    ExpectOwned(seen_[0], MainForm, OnX, "properties");
    // The song's cover is shown as a picture: its size and codec, no rate.
    EXPECT_EQ(FileInfoForm->spSkinGroupBox1->Caption(), TranslateText("Picture"));
    EXPECT_EQ(FileInfoForm->spSkinStdLabel2->Caption(), TranslateText("Codec:"));
    EXPECT_EQ(FileInfoForm->spSkinLabel1->Caption(), "96x64");
    EXPECT_EQ(FileInfoForm->spSkinLabel4->Caption(), "mjpeg");
    EXPECT_FALSE(FileInfoForm->spSkinLabel5->Visible());
    EXPECT_FALSE(FileInfoForm->spSkinStdLabel3->Visible());
}

// Six refused files: the load ends at the loading window's Cancel, clicked
// or reached by the keyboard, while the first refusal shows; Enter on each
// refusal goes through them all.
void WindowOwners::CancelRoad()
{
    enum class TWay { ClickCancel, EscOnTheMessage, EscOnTheLoadingWindow, Enter };
    const struct {
        TWay Way;
        const char* Name;
        std::size_t Messages;
    } cases[] = {{TWay::ClickCancel, "a click on Cancel", 1},
                 {TWay::EscOnTheMessage, "Esc on the refusal", 1},
                 {TWay::EscOnTheLoadingWindow, "a click on the loading window, then Esc", 1},
                 {TWay::Enter, "Enter on each refusal", 6}};
    const std::vector<std::string> files = MakeRefusedFiles(6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        seen_.clear();
        bool clicked = false;
        Act = [&](TCustomForm* F) {
            if (F == LoadForm)
                return true;
            switch (c.Way) {
            case TWay::ClickCancel: Click(LoadForm->CancelButton); return true;
            case TWay::EscOnTheMessage: Key(VK_ESCAPE); return true;
            case TWay::EscOnTheLoadingWindow:
                if (!clicked) {
                    clicked = true;
                    Click(LoadForm->VideoTitleLabel);
                }
                // Esc once the loading window has the keyboard.
                if (GetActiveWindow() != LoadForm->Handle())
                    return false;
                Key(VK_ESCAPE);
                return true;
            default: Key(VK_RETURN); return true;
            }
        };
        Drop(files);
        ASSERT_TRUE(Serve([] { return !FrontModal(); }, 60));
        EXPECT_EQ(seen_.size(), c.Messages);
        for (const TSeen& s : seen_)
            EXPECT_TRUE(s.ClosedByUser) << s.Text;
        EXPECT_FALSE(LoadForm->Visible());
        EXPECT_TRUE(App().MediaFiles.empty());
        EXPECT_EQ(LoadForm->CancelButton->Tag(), 0);
    }
}

TEST_P(WindowOwners, TheMessageOfAStoppedRunStandsOverTheMainWindow) { StoppedRunRoad(false); }
TEST_P(WindowOwners, TheLoadingWindowsRefusalsStandOverIt) { RefusalsRoad(false); }
TEST_P(WindowOwners, AboutsLinkAndThePropertiesStandOverTheirWindows) { DialogsRoad(false); }
TEST_P(WindowOwners, ALoadOfRefusedFilesEndsAtTheLoadingWindowsCancel) { CancelRoad(); }
TEST_P(WindowOwnersX11, TheMessageOfAStoppedRunStandsOverTheMainWindow) { StoppedRunRoad(true); }
TEST_P(WindowOwnersX11, TheLoadingWindowsRefusalsStandOverIt) { RefusalsRoad(true); }
TEST_P(WindowOwnersX11, AboutsLinkAndThePropertiesStandOverTheirWindows) { DialogsRoad(true); }
TEST_P(WindowOwnersX11, ALoadOfRefusedFilesEndsAtTheLoadingWindowsCancel) { CancelRoad(); }

INSTANTIATE_TEST_SUITE_P(Languages, WindowOwners, ::testing::Values("en", "es"));
INSTANTIATE_TEST_SUITE_P(Languages, WindowOwnersX11, ::testing::Values("en", "es"));
