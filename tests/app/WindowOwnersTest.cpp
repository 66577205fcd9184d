// Every message and dialog belongs to the shown window it concerns and
// stands above it: the message at a run's end (a stopped run whose output
// folder the desktop cannot open), the loading window's refusal of a file,
// a link of the About window that cannot be opened, the Properties
// window, the recorder's failure midway (a disk that fills, then
// Ctrl+Alt+D) and its refused start over the Record Video window, which
// stays on top, and a run's end while Preferences is open. Each stands
// above every other window of the program in the stacking order. Driven as
// a user does: files dropped on the main window, clicks on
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
#include "app/core/ErrorReport.h"
#include "app/core/Translation.h"
#include "app/windows/AboutForm.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/ErrorForm.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/LoadForm.h"
#include "app/windows/PreferForm.h"
#include "app/windows/RecForm.h"
#include "engine/encoder/FFEncode.h"
#include "platform/backend/Headless.h"
#include "platform/backend/X11.h"
#include "platform/rtl/Threads.h"
#include "platform/shell/ShellOpen.h"
#include "platform/user/Backend.h"
#include "platform/user/Desktop.h"
#include "platform/user/User.h"
#include "skin/lists/OpenDialog.h"
#include "skin/lists/SkinInputDialog.h"
#include "skin/lists/SkinMessage.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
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

// The front modal window: a message before the window it was shown over;
// else the modal window that takes input (one shown over another modal
// window leaves that one disabled), wherever the stacking put them.
TCustomForm* FrontModal()
{
    TCustomForm* any = nullptr;
    bool anyTakesInput = false;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* f = Screen->CustomForms(i);
        if (!f->FormState().Contains(fsModal) || !f->Visible())
            continue;
        if (dynamic_cast<TspMessageForm*>(f))
            return f;
        const bool takesInput = f != LoadForm && f->HandleAllocated() && IsWindowEnabled(f->Handle());
        if (!any || (f != LoadForm && !anyTakesInput)) {
            any = f;
            anyTakesInput = takesInput;
        }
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
    // Close (Esc or Enter) and, at once after it, Ctrl+Letter (a key of the
    // main window's), typed together as a quick hand does.
    virtual void CloseAndType(WORD Close, char Letter)
    {
        HeadlessKeyPress(Close);
        HeadlessKeyDown(VK_CONTROL);
        HeadlessKeyPress(static_cast<WORD>(Letter));
        HeadlessKeyUp(VK_CONTROL);
    }
    // Ctrl+Alt+D, the recorder's stop, wherever the keyboard is.
    virtual void StopRecordingKeys()
    {
        HeadlessKeyDown(VK_CONTROL);
        HeadlessKeyDown(VK_MENU);
        HeadlessKeyPress('D');
        HeadlessKeyUp(VK_MENU);
        HeadlessKeyUp(VK_CONTROL);
    }
    virtual void Click(TControl* C)
    {
        const TPoint p = C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2));
        HeadlessClick(p.x, p.y);
    }
    // Fills in where a shown window lies; true once it is settled there. On
    // the memory screen: the window system's order of the top-level windows.
    virtual bool Examine(TSeen& S)
    {
        std::vector<HWND> order(static_cast<std::size_t>(std::max(0, UserTopLevelWindows(nullptr, 0))));
        order.resize(static_cast<std::size_t>(
            std::clamp(UserTopLevelWindows(order.data(), static_cast<int>(order.size())), 0, static_cast<int>(order.size()))));
        const auto place = [&](HWND Wnd) {  // bottom first, as on X
            const auto at = std::find(order.begin(), order.end(), Wnd);
            return at == order.end() ? -1 : static_cast<int>(order.end() - at) - 1;
        };
        S.Place = place(S.Form->Handle());
        S.Others.clear();
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f != S.Form && f->Visible() && f->HandleAllocated() && IsWindowVisible(f->Handle()))
                S.Others.emplace_back(f, place(f->Handle()));
        }
        return true;
    }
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

    // Converts a 40 s clip, the output folder to be opened at the end where
    // no file manager can open it; returns once the run is under way.
    void StartLongRun()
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
    }

    void StoppedRunRoad(bool OnX);
    void RefusalsRoad(bool OnX);
    void DialogsRoad(bool OnX);
    void CancelRoad();
    void RecorderFailureRoad(bool OnX);
    void RecorderRefusalRoad(bool OnX);
    void RunEndUnderPreferencesRoad(bool OnX);
    void ModalKeysRoad();
    void KeyAfterModalEndRoad();
    // Moves the pointer away from every window of the program (on X).
    virtual void ParkPointer() {}

    // How the user tries to reach a window disabled under a modal one.
    enum class TReach { Click, Focus };
    // Reaches the window Under at the screen point At: a click, or (on X)
    // the keyboard focus given to its window from outside, as a window
    // manager gives it; false where the way does not exist (the memory
    // screen has no window manager).
    virtual bool CanReach(TReach How) { return How == TReach::Click; }
    virtual bool ReachUnder(TReach How, HWND Under, const TPoint& At)
    {
        if (How != TReach::Click)
            return false;
        (void)Under;
        HeadlessClick(At.x, At.y);
        return true;
    }
    // Whether the keys the user presses go to F: on the memory screen, to
    // the active window's focus.
    virtual bool KeysGoTo(TCustomForm* F) { return GetActiveWindow() == F->Handle(); }
    // Where the keys go instead (on X: the X focus).
    virtual std::string KeysAt() { return ""; }

    // Called on every idle pass of a modal loop, and with each modal window
    // when it is first seen (before it is examined and photographed).
    std::function<void()> EachPass;
    std::function<void(TCustomForm*)> FirstSeen;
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
        if (EachPass)
            EachPass();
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
                if (FirstSeen)
                    FirstSeen(f);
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
            // (the time a loaded machine took to examine and photograph it
            // is not the user's: the bound below counts from here)
            frontSince_ = Clock::now();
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
    void BeforeWindows() override { tarnello::test::PutOnTheXDisplayForRealKeys(x11_); }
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
    void StopRecordingKeys() override { Run("xdotool key ctrl+alt+d"); }
    void CloseAndType(WORD Close, char Letter) override
    {
        Run(std::string("xdotool key ") + (Close == VK_ESCAPE ? "Escape" : "Return") + " ctrl+" +
            static_cast<char>(std::tolower(static_cast<unsigned char>(Letter))));
    }
    void ParkPointer() override { x11_.Peer().ParkPointer(); }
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
    bool CanReach(TReach) override { return true; }
    bool ReachUnder(TReach How, HWND Under, const TPoint& At) override
    {
        if (How == TReach::Click) {
            Run("xdotool mousemove " + std::to_string(At.x) + " " + std::to_string(At.y) + " click 1");
            return true;
        }
        return x11_.Peer().SetFocus(x11_.Backend().XWindowOf(Under));
    }
    // On X, the keys go where the X keyboard focus is: there too.
    bool KeysGoTo(TCustomForm* F) override
    {
        x11_.Backend().Sync();
        return WindowOwners::KeysGoTo(F) && x11_.Peer().Focus() == x11_.Backend().XWindowOf(F->Handle());
    }
    std::string KeysAt() override
    {
        const unsigned long focus = x11_.Peer().Focus();
        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
            TCustomForm* f = Screen->CustomForms(i);
            if (f->HandleAllocated() && x11_.Backend().XWindowOf(f->Handle()) == focus)
                return "; the X focus is on " + f->Name();
        }
        return "; the X focus is on window " + std::to_string(focus);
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
    if (OnX) {
        EXPECT_NE(S.X, 0u);
        EXPECT_NE(S.TransientFor, 0u);
        EXPECT_EQ(S.TransientFor, S.OwnerX) << "WM_TRANSIENT_FOR names another window";
    }
    const auto concerned = std::find_if(S.Others.begin(), S.Others.end(), [&](const auto& o) { return o.first == Concerned; });
    ASSERT_NE(concerned, S.Others.end()) << Concerned->Name() << " was not shown";
    EXPECT_GE(concerned->second, 0) << Concerned->Name() << " is not in the stacking order";
    EXPECT_GT(S.Place, concerned->second) << "lies beneath the window it concerns";
    // Nothing of the program covers it: it waits for the user's answer.
    for (const auto& [other, place] : S.Others)
        EXPECT_GT(S.Place, place) << "lies beneath " << other->Name();
}

}  // namespace

// A run stopped with a click on Stop, whose output folder the desktop
// cannot open: what the run says at its end (a question first, if any)
// belongs to the main window.
void WindowOwners::StoppedRunRoad(bool OnX)
{
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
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

// The disk of the recordings fills while the whole screen records (the
// process may write no more than 256 bytes to a file), and the user stops with
// Ctrl+Alt+D: the recorder's failure belongs to the Record Video window,
// which stays on top of other programs, and stands above it, where its OK
// takes the user's Enter.
void WindowOwners::RecorderFailureRoad(bool OnX)
{
    ASSERT_NE(RecForm, nullptr);
    ASSERT_FALSE(App().HotKeysFailed) << "another program holds Ctrl+Alt+D";
    App().TempFilesFolder = dir_.file("temp");
    fs::create_directories(App().TempFilesFolder);
    RecForm->spSkinComboBox1->SetItemIndex(0);
    std::optional<tarnello::test::TFileSizeLimit> full;
    bool recordClicked = false, stopped = false;
    Clock::time_point recording;
    Act = [&](TCustomForm* F) {
        if (F == RecForm) {
            if (!recordClicked) {
                recordClicked = true;
                full.emplace(256);
                Click(RecForm->btRecord);
            }
            return true;  // the recorder closes itself at the end
        }
        Key(VK_RETURN);
        return true;
    };
    // A second of recording with a picture written (a busy machine may take
    // longer to write the first), then the hot key (the program is
    // minimised): stopped sooner, nothing was recorded, and nothing failed.
    tarnello::test::TRecordingWatch written(RecForm->Quorvel);
    EachPass = [&] {
        if (stopped || RecForm->RecorderState != TRecorderState::Recording)
            return;
        if (recording == Clock::time_point())
            recording = Clock::now();
        else if (Clock::now() - recording > std::chrono::seconds(1) && written.Frames > 0) {
            stopped = true;
            StopRecordingKeys();
        }
    };
    // The pictures of the message need room on the disk.
    FirstSeen = [&](TCustomForm* F) {
        if (dynamic_cast<TspMessageForm*>(F))
            full.reset();
    };
    Click(MainForm->RecordButton);
    const bool ended = Serve([&] { return recordClicked && !FrontModal() && !RecForm->Visible(); }, 60);
    full.reset();
    EachPass = nullptr;
    FirstSeen = nullptr;
    ASSERT_TRUE(ended) << "the recording did not end";
    EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
    std::vector<const TSeen*> messages;
    for (const TSeen& s : seen_)
        if (s.Text.find(TranslateText("The recording could not go on.")) != std::string::npos)
            messages.push_back(&s);
    std::string said;
    for (const TSeen& s : seen_)
        said += "\n  " + s.Text;
    ASSERT_EQ(messages.size(), 1u) << "the recorder's failure was not said once; seen:" << said;
    ExpectOwned(*messages[0], RecForm, OnX, "recorder's failure");
    EXPECT_TRUE(App().RecordedFile.empty()) << App().RecordedFile;
    EXPECT_TRUE(App().MediaFiles.empty());
}

// A start the engine refuses (the recordings' folder is a file's name): the
// error window belongs to the Record Video window and stands above it, and
// so does the message that the report could not be sent; the Record Video
// window stays, idle, and Esc closes it.
void WindowOwners::RecorderRefusalRoad(bool OnX)
{
    ASSERT_NE(RecForm, nullptr);
    const std::string plainFile = dir_.file("a file");
    tarnello::test::WriteTextFile(plainFile, "the user's own file");
    App().TempFilesFolder = plainFile + "/temp";
    RecForm->spSkinComboBox1->SetItemIndex(0);
    SetShellOpenHandler([](const std::string&) { return false; });  // no mail program here
    SetErrorReportWindow(ErrorForm);
    int recordWindowTurns = 0;
    Act = [&](TCustomForm* F) {
        if (F == RecForm) {
            if (++recordWindowTurns == 1)
                Click(RecForm->btRecord);
            else
                Key(VK_ESCAPE);
            return true;
        }
        Key(VK_RETURN);  // on the error window: Send
        return true;
    };
    Click(MainForm->RecordButton);
    const bool ended = Serve([&] { return recordWindowTurns >= 2 && !FrontModal() && !RecForm->Visible(); }, 60);
    SetErrorReportWindow(nullptr);
    ASSERT_TRUE(ended) << "the Record Video window did not close";
    ASSERT_EQ(seen_.size(), 3u);
    EXPECT_EQ(seen_[0].Form, RecForm);
    ExpectOwned(seen_[0], MainForm, OnX, "record video");
    EXPECT_EQ(seen_[1].Form, ErrorForm);
    ExpectOwned(seen_[1], RecForm, OnX, "recorder's refusal");
    EXPECT_NE(seen_[2].Text.find(TranslateText("The report could not be sent, and no mail program could be opened.")),
              std::string::npos)
        << seen_[2].Text;
    ExpectOwned(seen_[2], RecForm, OnX, "report not sent");
    EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
    EXPECT_TRUE(App().RecordedFile.empty());
    EXPECT_EQ(tarnello::test::ReadTextFile(plainFile), "the user's own file");
}

// A run ends while the Preferences window is open over the main window:
// what the run says at its end belongs to the Preferences window, the one
// in front, and stands above it.
void WindowOwners::RunEndUnderPreferencesRoad(bool OnX)
{
    ASSERT_NE(PreferForm, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    int preferencesTurns = 0;
    Act = [&](TCustomForm* F) {
        if (F == PreferForm) {
            // The run ends while the window is open (its Stop, as the
            // program's own end of a run).
            if (++preferencesTurns == 1)
                MainForm->StopBtnClick(MainForm);
            else
                Key(VK_ESCAPE);
            return true;
        }
        Key(VK_RETURN);
        return true;
    };
    MainForm->Preferences1->Click();
    Serve([] { return !FrontModal(); }, 60);
    ASSERT_GE(seen_.size(), 2u);
    EXPECT_EQ(seen_[0].Form, PreferForm);
    ExpectOwned(seen_[0], MainForm, OnX, "preferences");
    bool folderSaid = false;
    for (std::size_t i = 1; i < seen_.size(); ++i) {
        folderSaid = folderSaid || seen_[i].Text.find(App().OutputFolder) != std::string::npos;
        ExpectOwned(seen_[i], PreferForm, OnX, "a run's end under the preferences");
    }
    EXPECT_TRUE(folderSaid) << "no message named the output folder";
    EXPECT_FALSE(PreferForm->Visible());
}

// The user reaches for the main window while a modal window stands over it:
// a click on it, or (on X) the keyboard focus a window manager gives it.
// The modal window keeps the keyboard at once: it stays the active window
// (its title and its default button's frame stay lit), on X the keyboard
// focus comes back to its window, and the key that answers it reaches it
// (Enter on the loading window's refusal, Escape on the others). A table
// over every modal window of the program and of the library, each reached
// both ways. Pictures: owners-<language>[-x11[-wm]]-keys-<window>-<way>.png.
void WindowOwners::ModalKeysRoad()
{
    const std::string text = dir_.file("notes.txt");
    tarnello::test::WriteTextFile(text, "no pictures here");
    const std::string clip = dir_.file("clip.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc=size=160x120:rate=10:duration=1 -c:v libx264 "
                                               "-preset ultrafast -pix_fmt yuv420p"));
    SetShellOpenHandler([](const std::string&) { return false; });  // no mail program here
    struct TWindowCase {
        const char* Name;
        std::function<void()> Open;            // shows it, modally, over the main window
        std::function<bool(TCustomForm*)> Is;  // the seen window is this case's
        WORD Key;                              // what answers it
    };
    const auto is = [](TCustomForm* Form) { return [Form](TCustomForm* F) { return F == Form; }; };
    const auto message = [](TCustomForm* F) { return dynamic_cast<TspMessageForm*>(F) != nullptr; };
    // Add Files, the text file's path typed into the open dialog, Enter:
    // the loading window refuses it in an information box.
    const std::vector<TWindowCase> cases = {
        {"open-dialog", [] { MainForm->AddButtonClick(MainForm); },
         [](TCustomForm* F) { return dynamic_cast<TspOpenDlgForm*>(F) != nullptr; }, VK_RETURN},
        {"refusal", nullptr, message, VK_RETURN},
        {"error-report",
         [] {
             SetErrorReportWindow(ErrorForm);
             SendErrorReport("Access violation", "modal keys");
             SetErrorReportWindow(nullptr);
         },
         is(ErrorForm), VK_ESCAPE},
        {"preferences", [] { MainForm->Preferences1->Click(); }, is(PreferForm), VK_ESCAPE},
        {"profile-name", [] { MainForm->ProfileSaveAsButtonClick(MainForm); },
         [](TCustomForm* F) { return F == MainForm->SkinInput->Form; }, VK_ESCAPE},
        {"trim", [] { MainForm->ClipButtonClick(MainForm); }, is(ClipForm), VK_ESCAPE},
        {"edit", [] { MainForm->EditButtonClick(MainForm); }, is(CropForm), VK_ESCAPE},
    };
    struct TOutcome {
        std::string Window, Way;
        bool KeysBack = false;
        std::string KeysAt;
    };
    std::vector<TOutcome> outcomes;
    for (const TReach how : {TReach::Click, TReach::Focus}) {
        const std::string way = how == TReach::Click ? "click" : "focus";
        if (!CanReach(how))
            continue;
        SCOPED_TRACE(way);
        int step = 0;
        Clock::time_point reached;
        Act = [&](TCustomForm* F) {
            if (F == LoadForm)
                return true;
            const auto c = std::find_if(cases.begin(), cases.end(), [F](const TWindowCase& C) { return C.Is(F); });
            const std::string name = c == cases.end() ? F->Name() : c->Name;
            if (step == 0) {
                // (a fault's report, or a question of the program's own)
                EXPECT_NE(c, cases.end()) << "another window showed: " << name << " "
                                          << (dynamic_cast<TspMessageForm*>(F) ? F->Caption() : "");
                // The text file's path, typed where the open dialog takes it.
                if (auto* open = dynamic_cast<TspOpenDlgForm*>(F)) {
                    open->FileNameEdit->SetText(text);
                    open->FileNameEdit->SetFocus();
                }
                // A point of the main window no other window covers.
                RECT main{};
                GetWindowRect(MainForm->Handle(), &main);
                std::optional<TPoint> at;
                for (int y = main.top + 60; !at && y < main.bottom - 10; y += 16)
                    for (int x = main.left + 10; !at && x < main.right - 10; x += 16) {
                        bool covered = false;
                        for (int i = 0; i < Screen->CustomFormCount(); ++i) {
                            TCustomForm* o = Screen->CustomForms(i);
                            RECT r{};
                            covered = covered || (o != MainForm && o->HandleAllocated() &&
                                                  IsWindowVisible(o->Handle()) && GetWindowRect(o->Handle(), &r) &&
                                                  x >= r.left && x < r.right && y >= r.top && y < r.bottom);
                        }
                        if (!covered)
                            at = TPoint(x, y);
                    }
                if (!at) {
                    ADD_FAILURE() << name << " covers the whole main window";
                    return true;
                }
                ReachUnder(how, MainForm->Handle(), *at);
                reached = Clock::now();
                step = 1;
                return false;
            }
            // The keyboard comes back at once (the bound only keeps a test
            // that fails from hanging).
            const bool back = KeysGoTo(F);
            if (!back && Clock::now() - reached < std::chrono::seconds(2))
                return false;
            step = 0;
            std::string at;
            if (!back) {
                const TCustomForm* active = FormOf(GetActiveWindow());
                at = "active window: " + (active ? active->Name() : std::string("none")) + KeysAt();
            }
            outcomes.push_back({name, way, back, at});
            Shot(F, "keys-" + name + "-" + way);
            Key(c == cases.end() ? VK_ESCAPE : c->Key);
            return true;
        };
        for (const TWindowCase& c : cases) {
            if (!c.Open)
                continue;
            if (std::string(c.Name) == "trim" && App().MediaFiles.empty()) {
                Drop({clip});
                ASSERT_EQ(App().MediaFiles.size(), 1u);
            }
            seen_.clear();
            c.Open();
            ASSERT_TRUE(Serve([] { return !FrontModal(); }, 60)) << c.Name;
            for (const TSeen& s : seen_)
                EXPECT_TRUE(s.ClosedByUser) << c.Name << ": " << s.Text << ": its key did not reach it";
        }
        EXPECT_EQ(App().MediaFiles.size(), 1u) << "the text file was taken, or the clip was not";
        // (Trim and Edit report a player that cannot load here, kept, not shown)
        ClearPendingReports();
    }
    Act = nullptr;
    std::vector<std::string> seenNames;
    for (const TOutcome& o : outcomes) {
        seenNames.push_back(o.Window + "/" + o.Way);
        EXPECT_TRUE(o.KeysBack) << o.Window << ", reached by " << o.Way << ": the keyboard stayed away from it ("
                                << o.KeysAt << ")";
    }
    for (const TWindowCase& c : cases)
        EXPECT_NE(std::find_if(outcomes.begin(), outcomes.end(), [&](const TOutcome& o) { return o.Window == c.Name; }),
                  outcomes.end())
            << c.Name << " was not seen; seen: " << ::testing::PrintToString(seenNames);
}

// A key of the main window typed at once after a modal window closes (the
// user's Esc, then at once Ctrl+I, the Properties, or Ctrl+T, the Trim
// window, after the Properties) reaches the main window: the window it names
// opens. For Trim, Edit, Properties, Preferences and a message; on X with the
// pointer away from the program's windows, so that a key sent where the
// pointer is, between the modal window's end and the main window's taking
// the keyboard, would be lost (without a window manager, and under one:
// ctest WindowOwnersX11.UnderAWindowManager).
void WindowOwners::KeyAfterModalEndRoad()
{
    const std::string clip = dir_.file("clip.mp4");
    ASSERT_TRUE(tarnello::test::MakeClip(clip, "-f lavfi -i testsrc=size=160x120:rate=10:duration=1 -c:v libx264 "
                                               "-preset ultrafast -pix_fmt yuv420p"));
    Drop({clip});
    ASSERT_EQ(App().MediaFiles.size(), 1u);
    SetShellOpenHandler([](const std::string&) { return false; });
    ParkPointer();
    struct TCase {
        const char* Name;
        std::function<void()> Open;  // shows it, modally, over the main window
        TCustomForm* Form;           // the window (null: a message made for it)
        WORD Close;                  // what closes it
        char Letter;                 // Ctrl+Letter, typed at once after
        TCustomForm* Next;           // the window that key opens
    };
    const std::vector<TCase> cases = {
        {"trim", [] { MainForm->ClipButtonClick(MainForm); }, ClipForm, VK_ESCAPE, 'I', FileInfoForm},
        {"edit", [] { MainForm->EditButtonClick(MainForm); }, CropForm, VK_ESCAPE, 'I', FileInfoForm},
        {"properties", [] { MainForm->FileInformation2->Click(); }, FileInfoForm, VK_ESCAPE, 'T', ClipForm},
        {"preferences", [] { MainForm->Preferences1->Click(); }, PreferForm, VK_ESCAPE, 'I', FileInfoForm},
        {"message",
         [] { MainForm->SkinMessage->MessageDlg("The keys come next.", mtInformation, TMsgDlgButtons{mbOK}, 0); },
         nullptr, VK_RETURN, 'I', FileInfoForm},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        seen_.clear();
        // (each showing is seen anew)
        for (TCustomForm* f : {c.Form, c.Next})
            if (f)
                f->SetTag(0);
        int turns = 0;
        TCustomForm* next = nullptr;
        Act = [&](TCustomForm* F) {
            if (F == LoadForm)
                return true;
            if (++turns == 1) {
                CloseAndType(c.Close, c.Letter);
            } else {
                if (!next)
                    next = F;
                Key(VK_ESCAPE);
            }
            return true;
        };
        c.Open();
        // (the bound only keeps a test that fails from hanging)
        const bool opened = Serve([&] { return next && !FrontModal(); }, 30);
        EXPECT_TRUE(opened) << "the key typed as the window closed did not reach the main window";
        EXPECT_EQ(next, c.Next) << (next ? next->Name() : std::string("none"));
        for (const TSeen& s : seen_)
            EXPECT_TRUE(s.ClosedByUser) << s.Text << ": its key did not reach it";
        Serve([] { return !FrontModal(); }, 30);
    }
    Act = nullptr;
    // (Trim and Edit report a player that cannot load here, kept, not shown)
    ClearPendingReports();
}

TEST_P(WindowOwners, TheMessageOfAStoppedRunStandsOverTheMainWindow) { StoppedRunRoad(false); }
TEST_P(WindowOwners, TheLoadingWindowsRefusalsStandOverIt) { RefusalsRoad(false); }
TEST_P(WindowOwners, AboutsLinkAndThePropertiesStandOverTheirWindows) { DialogsRoad(false); }
TEST_P(WindowOwners, ALoadOfRefusedFilesEndsAtTheLoadingWindowsCancel) { CancelRoad(); }
TEST_P(WindowOwnersX11, TheMessageOfAStoppedRunStandsOverTheMainWindow) { StoppedRunRoad(true); }
TEST_P(WindowOwnersX11, TheLoadingWindowsRefusalsStandOverIt) { RefusalsRoad(true); }
TEST_P(WindowOwnersX11, AboutsLinkAndThePropertiesStandOverTheirWindows) { DialogsRoad(true); }
TEST_P(WindowOwnersX11, ALoadOfRefusedFilesEndsAtTheLoadingWindowsCancel) { CancelRoad(); }
TEST_P(WindowOwners, TheRecordersFailureStandsOverTheRecordWindow) { RecorderFailureRoad(false); }
TEST_P(WindowOwners, TheRecordersRefusalStandsOverTheRecordWindow) { RecorderRefusalRoad(false); }
TEST_P(WindowOwners, ARunsEndUnderThePreferencesStandsOverThem) { RunEndUnderPreferencesRoad(false); }
TEST_P(WindowOwnersX11, TheRecordersFailureStandsOverTheRecordWindow) { RecorderFailureRoad(true); }
TEST_P(WindowOwnersX11, TheRecordersRefusalStandsOverTheRecordWindow) { RecorderRefusalRoad(true); }
TEST_P(WindowOwnersX11, ARunsEndUnderThePreferencesStandsOverThem) { RunEndUnderPreferencesRoad(true); }
TEST_P(WindowOwners, AModalWindowKeepsTheKeyboardWhenTheWindowUnderItIsClicked) { ModalKeysRoad(); }
TEST_P(WindowOwnersX11, AModalWindowKeepsTheKeyboardWhenTheWindowUnderItIsClickedOrFocused) { ModalKeysRoad(); }
TEST_P(WindowOwners, AKeyTypedAsAModalWindowClosesReachesTheMainWindow) { KeyAfterModalEndRoad(); }
TEST_P(WindowOwnersX11, AKeyTypedAsAModalWindowClosesReachesTheMainWindow) { KeyAfterModalEndRoad(); }

INSTANTIATE_TEST_SUITE_P(Languages, WindowOwners, ::testing::Values("en", "es"));
INSTANTIATE_TEST_SUITE_P(Languages, WindowOwnersX11, ::testing::Values("en", "es"));
