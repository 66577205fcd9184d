// The keyboard around the recorder on the X display, with the windows as the
// program makes and wires them, driven as a user does: the main window's
// Record, Enter on the Record window ("Desktop (part of screen)" chosen),
// then on the area selection Esc, which cancels (nothing recorded, the Record
// window back, Esc there closes it), or a rectangle and later Ctrl+Alt+D, the
// main window's hot key, which stops the recording (it joins the queue).
// Each holds wherever the X focus was before (another program's window, no
// window at all, the window under the pointer), and no key reaches the other
// program. The keys are real ones (XTest, through xdotool). The tests run on
// the test display, which has no window manager, and again under openbox on
// a display of their own (RecorderKeysX11.UnderAWindowManager,
// tools/x-window-manager.sh). Pictures: recorder-keys-<language>[-wm]-record.png
// and -area.png.
#include "ProgramWindowsTestSupport.h"
#include "app/core/AppData.h"
#include "app/windows/RecForm.h"
#include "platform/backend/X11.h"
#include "platform/rtl/Threads.h"
#include "platform/user/User.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarnello::test::X11ScreenReader;

// Where the X focus is when the user presses Record.
enum class TFocusBefore { OtherProgram, NoWindow, Pointer };
const char* Describe(TFocusBefore F)
{
    switch (F) {
    case TFocusBefore::OtherProgram: return "another program's window";
    case TFocusBefore::NoWindow: return "no window";
    default: return "the window under the pointer";
    }
}

// The user, in a thread of their own while the program runs its modal
// windows: real keys and clicks through xdotool, and what the screen shows
// through an X connection of their own. A step that does not bring about
// what it should is noted, and the way a user would still take (a click, a
// drawn rectangle) ends the modal window, so that the test goes on.
class TUser {
public:
    bool Ok() const { return FEyes.Ok(); }
    X11ScreenReader& Eyes() { return FEyes; }
    static bool Run(const std::string& Command)
    {
        const int status = std::system(Command.c_str());
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    static void Key(const char* Keys) { Run(std::string("xdotool key ") + Keys); }
    static void Click(unsigned long Window, TPoint At)
    {
        Run("xdotool mousemove --window " + std::to_string(Window) + " " + std::to_string(At.x) + " " +
            std::to_string(At.y) + " click 1");
    }
    static void Drag(TPoint From, TPoint To)
    {
        const auto at = [](TPoint p) { return std::to_string(p.x) + " " + std::to_string(p.y); };
        Run("xdotool mousemove " + at(From) + " mousedown 1 mousemove " + at(TPoint((From.x + To.x) / 2, (From.y + To.y) / 2)) +
            " mousemove " + at(To) + " mouseup 1");
    }
    // Waits until Cond holds, up to Ms milliseconds.
    static bool Until(const std::function<bool()>& Cond, int Ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (!Cond()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
    bool Shows(unsigned long Window) { return FEyes.Viewable(Window); }
    // The selection window, found by its name (the same in every language;
    // a search meeting a window that goes meanwhile fails and is made again).
    static bool SelectionShows()
    {
        return Run("xdotool search --onlyvisible --name '^Select Area$' > /dev/null 2>&1");
    }

private:
    X11ScreenReader FEyes;
};

class RecorderKeysX11 : public tarnello::test::ProgramWindowsTest {
protected:
    void BeforeWindows() override { tarnello::test::PutOnTheXDisplayForRealKeys(x11_); }
    void SetUp() override
    {
        ProgramWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        underWm_ = x11_.Peer().WindowManagerRuns();
        ASSERT_FALSE(App().HotKeysFailed) << "another program holds Ctrl+Alt+P or Ctrl+Alt+D";
        ASSERT_NE(RecForm, nullptr);
        MainForm->Show();
        const TPoint corner = MainForm->ClientToScreen(TPoint(4, 4));
        ASSERT_TRUE(x11_.WaitDrawn(corner.x, corner.y));
        RecForm->spSkinComboBox1->SetItemIndex(1);
        ASSERT_EQ(RecForm->CaptureSource, TCaptureSource::PartOfScreen);
        RecForm->chCaptureCursor->SetChecked(false);
        recordWindow_ = x11_.Backend().XWindowOf(RecForm->Handle());
        mainWindow_ = x11_.Backend().XWindowOf(MainForm->Handle());
        ASSERT_NE(recordWindow_, 0u);
        // Where the Record window's buttons lie in it (it is centred anew
        // each time it shows).
        RECT frame{};
        GetWindowRect(RecForm->Handle(), &frame);
        const auto inWindow = [&](TControl* C) {
            const TPoint p = C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2));
            return TPoint(p.x - frame.left, p.y - frame.top);
        };
        recordButton_ = inWindow(RecForm->btRecord);
        cancelButton_ = inWindow(RecForm->spSkinButton1);
    }
    void TearDown() override
    {
        if (RecForm && RecForm->RecorderState != TRecorderState::Idle) {
            RecForm->Quorvel->Stop(true);
            Serve([] { return RecForm->RecorderState == TRecorderState::Idle; }, 10000);
        }
        x11_.Peer().RemoveWindow(other_);
        x11_.Peer().SetFocus(X11ScreenReader::PointerFocus);
        x11_.Peer().ParkPointer();
        ProgramWindowsTest::TearDown();
    }

    // Runs the program's messages and the engine's calls until ADone holds
    // or Ms milliseconds passed; ADone's last answer.
    bool Serve(const std::function<bool()>& ADone, int Ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (!ADone() && std::chrono::steady_clock::now() < end) {
            CheckSynchronize(10);
            Application->ProcessMessages();
        }
        return ADone();
    }
    int Recordings() const
    {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(App().TempFilesFolder))
            n += e.path().extension() == ".mp4";
        return n;
    }
    std::string Shot(const std::string& What) const
    {
        return tarnello::test::ShotPath("recorder-keys-" + std::string(GetParam()) + (underWm_ ? "-wm-" : "-") +
                                        What + ".png");
    }

    // The cases of AAll that can be met here: a window manager moves a focus
    // left on no window, or following the pointer, to a window of its choice
    // at once.
    std::vector<TFocusBefore> FocusCases(std::initializer_list<TFocusBefore> AAll) const
    {
        std::vector<TFocusBefore> cases;
        for (TFocusBefore f : AAll)
            if (!underWm_ || f == TFocusBefore::OtherProgram)
                cases.push_back(f);
        return cases;
    }
    // Another program's window, and the X focus put where the case says, as
    // the user (or another program) left it.
    void PlaceFocus(TFocusBefore AFocus)
    {
        X11ScreenReader& peer = x11_.Peer();
        peer.RemoveWindow(other_);
        // The other program's window lies clear of the program's windows.
        other_ = peer.ShowKeyWindow(20, 700, 300, 200, 0x3070C0);
        ASSERT_NE(other_, 0u);
        x11_.Settle(200);
        const unsigned long to = AFocus == TFocusBefore::OtherProgram ? other_
                                 : AFocus == TFocusBefore::NoWindow   ? X11ScreenReader::NoWindowFocus
                                                                      : X11ScreenReader::PointerFocus;
        ASSERT_TRUE(peer.SetFocus(to));
        x11_.Settle(100);
        peer.KeyPressesOn(other_);  // none counted from before
    }
    // The user's part up to the selection window: the Record window shows,
    // Enter on it (Record is its default button) brings the selection;
    // false when Enter did not (the Record button is clicked then).
    bool EnterOnTheRecordWindow(TUser& AUser, bool AShot)
    {
        if (!TUser::Until([&] { return AUser.Shows(recordWindow_); }, 30000))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (AShot)
            AUser.Eyes().SaveWindowPng(recordWindow_, Shot("record"));
        TUser::Key("Return");
        if (TUser::Until(&TUser::SelectionShows, 5000))
            return true;
        TUser::Click(recordWindow_, recordButton_);
        TUser::Until(&TUser::SelectionShows, 30000);
        return false;
    }

    tarnello::test::X11TestSession x11_;
    bool underWm_ = false;
    unsigned long other_ = 0;
    unsigned long recordWindow_ = 0, mainWindow_ = 0;
    TPoint recordButton_, cancelButton_;
};

TEST_P(RecorderKeysX11, EscOnTheAreaSelectionCancelsWhereverTheKeyboardWas)
{
    for (TFocusBefore focus : FocusCases({TFocusBefore::OtherProgram, TFocusBefore::NoWindow, TFocusBefore::Pointer})) {
        SCOPED_TRACE(Describe(focus));
        PlaceFocus(focus);
        if (HasFatalFailure())
            return;
        const TCaptureRegion before = RecForm->CaptureRegion;
        const int made = Recordings();
        const std::size_t queued = App().MediaFiles.size();
        const bool shots = focus == TFocusBefore::OtherProgram;
        const int width = Screen->Width(), height = Screen->Height();
        const HWND mainWnd = MainForm->Handle();
        std::atomic<bool> entered{false}, escaped{false}, closed{false};
        std::thread user([&] {
            TUser u;
            entered = EnterOnTheRecordWindow(u, shots);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (shots)
                u.Eyes().SavePng(0, 0, width, height, Shot("area"));
            TUser::Key("Escape");
            escaped = TUser::Until([] { return !TUser::SelectionShows(); }, 5000);
            if (!escaped) {
                // A rectangle ends the selection; the recording it starts is
                // stopped with the main window's hot key.
                TUser::Drag(TPoint(100, 100), TPoint(301, 301));
                TUser::Until([&] { return Recordings() > made; }, 10000);
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                PostMessage(mainWnd, WM_HOTKEY, 2, 0);
            }
            // Esc on the Record window that came back is its Cancel.
            if (!TUser::Until([&] { return u.Shows(recordWindow_); }, 10000))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            TUser::Key("Escape");
            closed = TUser::Until([&] { return !u.Shows(recordWindow_); }, 5000);
            if (!closed)
                TUser::Click(recordWindow_, cancelButton_);
        });
        MainForm->RecordButton->Click();
        user.join();
        EXPECT_TRUE(entered.load()) << "Enter did not reach the Record window";
        EXPECT_TRUE(escaped.load()) << "Esc did not reach the selection window";
        EXPECT_TRUE(closed.load()) << "Esc did not reach the Record window when it was back";
        EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
        EXPECT_FALSE(RecForm->Visible());
        if (!escaped)
            continue;
        EXPECT_EQ(App().RecordedFile, "");
        EXPECT_EQ(RecForm->CaptureRegion, before);
        EXPECT_EQ(Recordings(), made);
        EXPECT_EQ(App().MediaFiles.size(), queued);
        EXPECT_EQ(x11_.Peer().KeyPressesOn(other_), 0) << "a key went to the other program";
    }
}

// Ctrl+Alt+D stops the recording the selection started, wherever the X focus
// was before Record (the program is minimised while it records).
class RecorderHotKeysX11 : public RecorderKeysX11 {};

TEST_P(RecorderHotKeysX11, CtrlAltDStopsARecordingWhereverTheKeyboardWas)
{
    for (TFocusBefore focus : FocusCases({TFocusBefore::OtherProgram, TFocusBefore::NoWindow})) {
        SCOPED_TRACE(Describe(focus));
        PlaceFocus(focus);
        if (HasFatalFailure())
            return;
        const int made = Recordings();
        const std::size_t queued = App().MediaFiles.size();
        const HWND mainWnd = MainForm->Handle();
        std::atomic<bool> drawn{false}, stopped{false};
        tarnello::test::TRecordingWatch written(RecForm->Quorvel);
        std::thread user([&] {
            TUser u;
            EnterOnTheRecordWindow(u, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            TUser::Drag(TPoint(100, 100), TPoint(301, 251));
            drawn = TUser::Until([] { return !TUser::SelectionShows(); }, 10000);
            // A second of pictures once the recording has begun and written
            // its first (a busy machine may take a while to).
            TUser::Until([&] { return Recordings() > made && written.Frames > 0; }, 20000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            TUser::Key("ctrl+alt+d");
            // At the end the program comes back.
            stopped = TUser::Until([&] { return u.Shows(mainWindow_); }, 10000);
            if (!stopped)
                PostMessage(mainWnd, WM_HOTKEY, 2, 0);
        });
        MainForm->RecordButton->Click();
        user.join();
        EXPECT_TRUE(drawn.load());
        EXPECT_TRUE(stopped.load()) << "Ctrl+Alt+D did not stop the recording";
        EXPECT_EQ(RecForm->RecorderState, TRecorderState::Idle);
        EXPECT_FALSE(RecForm->Visible());
        EXPECT_EQ(RecForm->CaptureRegion, (TCaptureRegion{100, 100, 200, 150}));
        // The recording joins the queue.
        EXPECT_TRUE(Serve([&] { return App().MediaFiles.size() == queued + 1; }, 30000));
        EXPECT_EQ(x11_.Peer().KeyPressesOn(other_), 0) << "a key went to the other program";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, RecorderKeysX11, ::testing::Values("en", "es"));
INSTANTIATE_TEST_SUITE_P(Languages, RecorderHotKeysX11, ::testing::Values("en"));

}  // namespace
