#pragma once
// The program's windows as the program makes and wires them (WireProgram,
// CreateProgramWindows), in a test's private world and in the language the
// test is given ("en" or "es"); a fixture may first put them on the X display
// (BeforeWindows). They go, with every hook they set, when the test ends.
#include "AppTestSupport.h"
#include "app/windows/MainForm.h"
#include "app/windows/ProgramWindows.h"
#include "app/windows/UserMessages.h"
#include "engine/encoder/FFEncode.h"
#include "platform/backend/Headless.h"
#include "platform/gui/Forms.h"
#include "support/X11TestSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tarnello::test {

// Why a test of real keys (xdotool) on the X display cannot run in this
// process; empty when it can.
inline std::string RealKeysMissing(const X11TestSession& X11)
{
    if (!X11.Ok())
        return "no X display";
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0)
        return "no xdotool";
    // A modal window of an ended application closes at once.
    if (Application->Terminated())
        return "an earlier test in this process ended the application";
    return "";
}

// Puts the windows of a test of real keys on the X display (from a
// fixture's BeforeWindows), or skips the test saying why it cannot run.
inline void PutOnTheXDisplayForRealKeys(X11TestSession& X11)
{
    if (const std::string missing = RealKeysMissing(X11); !missing.empty())
        GTEST_SKIP() << missing;
    X11.Select();
}

// The pictures a recorder has written so far, as its progress tells them
// (read from any thread); watches it while the watch lives.
class TRecordingWatch : public TObject {
public:
    explicit TRecordingWatch(TCustomEncoder* ARecorder) : recorder_(ARecorder)
    {
        recorder_->OnProgress = TProgressEvent::Bind(this, &TRecordingWatch::Progress);
    }
    ~TRecordingWatch() override { recorder_->OnProgress = {}; }
    std::atomic<int> Frames{0};

private:
    void Progress(TObject*, PProgressInfo Info)
    {
        if (Info->FrameNumber > Frames)
            Frames = Info->FrameNumber;
    }
    TCustomEncoder* recorder_;
};

class ProgramWindowsTest : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        HeadlessReset();
        if (std::string(GetParam()) == "es")
            setenv("LANG", "es_ES.UTF-8", 1);
        const std::string program = dir_.file("program");
        std::filesystem::create_directories(program);
        for (const char* part : {"languages", "tarnello-profiles", "skin-new", "pictures"})
            std::filesystem::create_directory_symlink(BuildFolder() + "/" + part, program + "/" + part);
        App().ProgramFolder = program + "/";
        BeforeWindows();
        if (IsSkipped())
            return;
        MainFormHooks() = TMainFormHooks{};
        UserMessageBox() = nullptr;  // the main window's skinned box
        WireProgram(program);
        CreateProgramWindows();
        // The trim and edit windows open the selected item when shown; with
        // an empty queue that is a report, kept instead of shown modally.
        SetErrorReportWindow(nullptr);
        ASSERT_NE(MainForm, nullptr);
    }
    void TearDown() override
    {
        FreeProgramWindows();
        MainFormHooks() = TMainFormHooks{};
        UserMessageBox() = nullptr;
        Application->ProcessMessages();
        HeadlessReset();
        AppTest::TearDown();
    }
    // Where the windows live: the memory screen unless a fixture says otherwise.
    virtual void BeforeWindows() {}
    void Pump()
    {
        Application->ProcessMessages();
        HeadlessProcessMessages();
    }
};

}  // namespace tarnello::test
