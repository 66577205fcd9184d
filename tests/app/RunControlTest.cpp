// The run's reaction to the encoder's events, fed by hand: percentages,
// statuses, failures, stops, joins and what follows the end of a run.
#include "AppTestSupport.h"
#include "ConversionTestSupport.h"
#include "app/core/MediaQueue.h"
#include "app/core/RunControl.h"
#include "app/core/TaskBuilder.h"
#include "app/windows/QueueItemOps.h"
#include "engine/encoder/FFEncode.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/SysUtils.h"

using tarnello::test::AppTest;
using namespace tarnello::test;

namespace {

class RunControlTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        run.Launcher = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return launchAnswer;
        };
        AddPreset(VideoPreset("MP4", ".mp4", "320", "240", "25000"));
        for (const char* s : {"/m/a.avi", "/m/b.avi", "/m/c.avi"})
            AddItem(s, 320, 240);
        App().MediaFiles[1].Checked = false;  // tasks 0 and 1 are items 0 and 2
        run.ItemOfTask() = {0, 2};
        App().OutputFolder = dir_.path();
    }
    void Progress(int task, std::int64_t current, std::int64_t total)
    {
        TProgressInfo p;
        p.TaskIndex = task;
        p.CurrentDuration = current;
        p.TotalDuration = total;
        run.QuorvelProgress(nullptr, &p);
    }
    void End(int task, bool exception = false)
    {
        TTerminateInfo t;
        t.TaskIndex = task;
        t.Finished = !exception;
        t.Exception = exception;
        t.ExceptionMsg = exception ? "encoder refused" : "";
        run.QuorvelTerminate(nullptr, t);
    }
    // The end of a task that the user's Stop reached (the engine says it did
    // not finish, and left out what it had not read), with the length
    // written against the length expected.
    void EndStopped(int task, std::int64_t written = -1, std::int64_t expected = -1)
    {
        TTerminateInfo t;
        t.TaskIndex = task;
        t.WrittenDuration = written;
        t.ExpectedDuration = expected;
        t.StopCut = true;
        run.QuorvelTerminate(nullptr, t);
    }
    bool Logged(const std::string& text) const
    {
        const TStringList& log = *App().EventsLog;
        for (int i = 0; i < log.Count(); ++i)
            if (log[i].find(text) != std::string::npos)
                return true;
        return false;
    }
    const TMediaFile& Item(int i) const { return App().MediaFiles.at(static_cast<std::size_t>(i)); }

    TVAVorarez encoder{nullptr};
    TTestWindow window;
    TConversionRun run{encoder, window};
    std::vector<std::vector<std::string>> launched;
    bool launchAnswer = true;
};

}  // namespace

TEST_F(RunControlTest, ProgressGoesToTheTasksItemAndShowsAtEachRefresh)
{
    const char saved = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = ',';
    Progress(1, 455, 1000);
    EXPECT_FLOAT_EQ(Item(2).StatusS, 45.5f);
    EXPECT_EQ(Item(2).Status, "Ready");  // no refresh asked yet
    run.ProcessUpdateTimerTimer();
    Progress(0, 250, 1000);
    FormatSettings.DecimalSeparator = saved;
    EXPECT_EQ(Item(0).Status, "25,00%");
    EXPECT_EQ(Item(2).Status, "45,50%");
    EXPECT_EQ(Item(1).Status, "Ready");
    EXPECT_FALSE(App().StatusRefreshPending);
}

TEST_F(RunControlTest, UnknownLengthShowsTheConvertedTime)
{
    run.ProcessUpdateTimerTimer();
    Progress(0, 75000000, 0);
    EXPECT_EQ(Item(0).Status, "00:01:15");
}

TEST_F(RunControlTest, FirstJoinPassNeverShowsMoreThan99)
{
    run.JoinAllVideos = true;
    Progress(0, 1000, 1000);
    EXPECT_FLOAT_EQ(Item(0).StatusS, 99.0f);
    run.JoinConvertedFilesNow = true;
    run.ProcessUpdateTimerTimer();
    Progress(0, 500, 1000);
    EXPECT_FLOAT_EQ(Item(0).StatusS, 50.0f);
    EXPECT_FLOAT_EQ(Item(2).StatusS, 50.0f);
    EXPECT_EQ(Item(0).Status, "Joining...");
}

TEST_F(RunControlTest, CleanRunMarksEveryItemDoneAndOpensTheFolder)
{
    End(0);
    End(1);
    End(-1);
    EXPECT_EQ(Item(0).Status, "100%");
    EXPECT_FALSE(Item(0).Checked);
    EXPECT_FALSE(Item(2).Checked);
    EXPECT_EQ(Item(1).Status, "Ready");
    EXPECT_TRUE(Logged("Conversion successfully done."));
    EXPECT_EQ(opened_, std::vector<std::string>{dir_.path()});
    EXPECT_TRUE(window.ControlsEnabled);
    EXPECT_FALSE(window.Stop);
    EXPECT_TRUE(App().TaskInputOptions.empty());
    EXPECT_TRUE(launched.empty());
}

TEST_F(RunControlTest, FailedTaskShowsFailedAndStaysChecked)
{
    run.ShutdownComputer = true;
    End(0);
    End(1, true);
    End(-1);
    EXPECT_EQ(Item(0).Status, "100%");
    EXPECT_FALSE(Item(0).Checked);
    EXPECT_EQ(Item(2).Status, "Failed");
    EXPECT_FLOAT_EQ(Item(2).StatusS, -2.0f);
    EXPECT_TRUE(Item(2).Checked);
    // Told from a stop, with the reason the events log has.
    EXPECT_TRUE(Item(2).StatusFailed);
    EXPECT_NE(Item(2).StatusReason.find("encoder refused"), std::string::npos) << Item(2).StatusReason;
    EXPECT_EQ(TQueueItemOps::RowHint(Item(2)), "Failed: " + Item(2).StatusReason);
    EXPECT_EQ(TQueueItemOps::RowHint(Item(0)), "");
    EXPECT_TRUE(run.RunFailed());
    EXPECT_FALSE(Logged("Conversion successfully done."));
    EXPECT_TRUE(Logged("encoder refused"));
    EXPECT_EQ(Marks(), std::vector<std::string>{"CLM_Terminate"});
    EXPECT_TRUE(launched.empty()) << "no shut-down after a failure";
    EXPECT_EQ(window.Saves, 0);
    EXPECT_TRUE(window.ControlsEnabled);
}

TEST(TaskWarningText, JudgesDamageAndShortOutputs)
{
    constexpr std::int64_t s = 1000000;
    struct Case {
        int DecodeErrors;
        std::int64_t Written, Expected;
        bool Damaged, Short;
    } cases[] = {
        {0, 10 * s, 10 * s, false, false},         // whole
        {0, 9 * s + s / 2, 10 * s, false, false},  // within a second
        {0, 95 * s, 100 * s, false, false},        // within 5% of a long source
        {0, 94 * s, 100 * s, false, true},
        {0, 5 * s, 20 * s, false, true},
        {0, 0, 20 * s, false, true},               // nothing written
        {0, -1, 20 * s, false, false},             // length written unknown
        {0, 5 * s, -1, false, false},              // length expected unknown
        {3, 10 * s, 10 * s, true, false},
        {1, 2 * s, 20 * s, true, true},
    };
    for (const Case& c : cases) {
        TTerminateInfo t;
        t.Finished = true;
        t.DecodeErrors = c.DecodeErrors;
        t.WrittenDuration = c.Written;
        t.ExpectedDuration = c.Expected;
        const std::string text = TaskWarningText(t);
        SCOPED_TRACE(std::to_string(c.DecodeErrors) + " " + std::to_string(c.Written) + " " + std::to_string(c.Expected));
        EXPECT_EQ(text.find("damaged data") != std::string::npos, c.Damaged) << text;
        EXPECT_EQ(text.find("shorter than the source") != std::string::npos, c.Short) << text;
    }
}

TEST_F(RunControlTest, ADamagedOrShortOutputEndsWithAWarningNotATick)
{
    Progress(0, 500, 1000);
    TTerminateInfo t;
    t.TaskIndex = 0;
    t.Finished = true;
    t.WrittenDuration = 5000000;
    t.ExpectedDuration = 20000000;
    run.QuorvelTerminate(nullptr, t);
    EXPECT_EQ(Item(0).Status, "Warning");
    EXPECT_FLOAT_EQ(Item(0).StatusS, WarningStatus);
    EXPECT_FALSE(Item(0).AlreadyConverted());
    EXPECT_TRUE(Logged(Item(0).DestinationTitle + ": The output is shorter than the source"));
    // A later refresh leaves the warning as it is.
    run.ProcessUpdateTimerTimer();
    Progress(1, 400, 1000);
    EXPECT_EQ(Item(0).Status, "Warning");
    End(1);
    End(-1);
    EXPECT_EQ(Item(0).Status, "Warning");
    EXPECT_FALSE(Item(0).Checked);
    EXPECT_EQ(Item(2).Status, "100%");
    EXPECT_FALSE(run.RunFailed());
    EXPECT_TRUE(Logged("Conversion finished with warnings."));
    EXPECT_FALSE(Logged("Conversion successfully done."));
}

TEST_F(RunControlTest, StoppedRunKeepsFinishedItemsAndCancelsTheOthers)
{
    run.ShutdownComputer = true;
    End(0);  // finished before the stop
    run.StopMark = 1;
    EndStopped(1);
    End(-1);
    EXPECT_EQ(Item(0).Status, "100%");
    EXPECT_EQ(Item(2).Status, "Cancelled");
    EXPECT_FLOAT_EQ(Item(2).StatusS, -2.0f);
    EXPECT_FALSE(Item(2).Checked);
    EXPECT_FALSE(Item(2).StatusFailed);
    EXPECT_EQ(TQueueItemOps::RowHint(Item(2)), "Cancelled: Stopped by the user.");
    EXPECT_FALSE(Logged("Conversion successfully done."));
    EXPECT_TRUE(launched.empty()) << "no shut-down after a stop";
    EXPECT_EQ(run.StopMark, 0);
}

// Every stream read is not the end: the bar stops short of 100 until the
// task's end says what came out. A Stop that met the task while its encoders
// drained cancels it when the engine left something out (the length written
// counts what was handed to the encoders, not what they gave), and keeps it
// when nothing was left out, however far the bar got, or when the task had
// ended on its own before the Stop reached it.
TEST_F(RunControlTest, AStopWhileTheEncodersDrainCancelsOnlyWhatItCut)
{
    struct Case {
        const char* name;
        std::int64_t read;      // of 1000
        bool finished;          // the engine's word: the Stop did not reach it
        bool cut;               // the engine's word: the Stop left something out
        std::int64_t written;   // microseconds, of 40 s expected
        const char* status;
    } cases[] = {
        {"cut in the drain", 1000, false, true, 40000000, "Cancelled"},
        {"cut in the drain, short", 1000, false, true, 3000000, "Cancelled"},
        {"whole although stopped in the drain", 1000, false, false, 40000000, "100%"},
        {"whole although the bar stopped short", 990, false, false, 39800000, "100%"},
        {"ended before the Stop reached it", 1000, true, false, 40000000, "100%"},
        {"stopped while reading, length unknown", 1000, false, true, -1, "Cancelled"},
        {"stopped while reading", 700, false, true, 39000000, "Cancelled"},
        // Last: a warned row stays so for the rest of this run object.
        {"whole, from a damaged source", 1000, false, false, 40000000, "Warning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App().EventsLog->Clear();
        for (const int i : {0, 2}) {
            App().MediaFiles[static_cast<std::size_t>(i)].Checked = true;
            App().MediaFiles[static_cast<std::size_t>(i)].StatusS = 0;
        }
        run.ProcessUpdateTimerTimer();
        Progress(0, 1000, 1000);
        Progress(1, c.read, 1000);
        EXPECT_LT(Item(2).StatusS, 100.0f);
        EXPECT_GE(Item(0).StatusS, 99.5f);
        // The last report of a task comes just before its end: still short.
        TProgressInfo last;
        last.TaskIndex = 1;
        last.FileIndex = -1;
        last.CurrentDuration = c.read;
        last.TotalDuration = 1000;
        run.QuorvelProgress(nullptr, &last);
        EXPECT_LT(Item(2).StatusS, 100.0f);
        run.StopMark = 1;  // the user's Stop (no engine runs here)
        EndStopped(0, 3000000, 40000000);
        TTerminateInfo t;
        t.TaskIndex = 1;
        t.Finished = c.finished;
        t.StopCut = c.cut;
        t.DecodeErrors = std::string(c.status) == "Warning" ? 1 : 0;
        t.WrittenDuration = c.written;
        t.ExpectedDuration = 40000000;
        run.QuorvelTerminate(nullptr, t);
        End(-1);
        EXPECT_EQ(Item(0).Status, "Cancelled");
        EXPECT_EQ(Item(2).Status, c.status);
        const std::string status = c.status;
        EXPECT_EQ(Item(2).StatusS, status == "100%" ? 100.0f : status == "Warning" ? WarningStatus : -2.0f);
        // Convert asks again only for what came out whole without a warning.
        EXPECT_EQ(Item(2).AlreadyConverted(), status == "100%");
        // The events log tells the warning of a whole output, never one of a cut one.
        EXPECT_EQ(Logged(Item(2).DestinationTitle + ": The source has damaged data"), status == "Warning");
        EXPECT_FALSE(Item(2).Checked);
        EXPECT_FALSE(Logged("Conversion successfully done."));
    }
}

TEST_F(RunControlTest, ShutDownAsksLogindOnlyAfterACleanRun)
{
    run.ShutdownComputer = true;
    End(0);
    End(1);
    End(-1);
    EXPECT_EQ(window.Saves, 1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"systemctl", "poweroff"}));
    EXPECT_TRUE(opened_.empty());
    EXPECT_TRUE(window.Messages.empty());

    launchAnswer = false;
    run.ShutdownWindows();
    ASSERT_EQ(window.Messages.size(), 1u);
    EXPECT_EQ(window.Messages[0].substr(0, 10), "Exit Error");
}

TEST_F(RunControlTest, StopInTheFirstJoinPassCancelsAndStartsNoSecondPass)
{
    run.JoinAllVideos = true;
    End(0);
    run.StopMark = 1;
    End(1);
    End(-1);
    EXPECT_FALSE(run.JoinConvertedFilesNow);
    EXPECT_EQ(Item(0).Status, "Cancelled");
    EXPECT_EQ(Item(2).Status, "Cancelled");
    EXPECT_EQ(Item(2).StatusReason, "Stopped by the user.");
    EXPECT_TRUE(Item(0).Checked);
    EXPECT_EQ(run.StopMark, 0);
    EXPECT_TRUE(window.ControlsEnabled);
    EXPECT_TRUE(window.Start);  // the parts stay checked: Convert tries again
}

TEST_F(RunControlTest, FailureInTheFirstJoinPassStartsNoSecondPass)
{
    run.JoinAllVideos = true;
    End(0, true);
    End(1);
    End(-1);
    EXPECT_FALSE(run.JoinConvertedFilesNow);
    EXPECT_EQ(Item(0).Status, "Failed");
    EXPECT_EQ(Item(2).Status, "Cancelled");
    // Nobody stopped the run: the other part says why it was not joined.
    EXPECT_EQ(Item(2).StatusReason, "Not joined: another part of the join failed.");
    EXPECT_FALSE(Item(2).StatusFailed);
    EXPECT_TRUE(Logged("Not joined: another part of the join failed."));
    EXPECT_FALSE(Logged("Stopped by the user."));
    EXPECT_TRUE(window.Start);
}

// A join whose second pass cannot be set up (its parts cannot be opened):
// every part fails with the reason and stays checked, none keeps the first
// pass's bar, and the queue is the user's again.
TEST_F(RunControlTest, AJoinWhoseSecondPassCannotStartFailsEveryPart)
{
    ASSERT_TRUE(encoder.LoadAVLib("")) << encoder.LastErrMsg();
    window.Folder = dir_.path();
    run.JoinAllVideos = true;
    End(0);
    End(1);
    End(-1);
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(run.JoinConvertedFilesNow);
    for (const int i : {0, 2}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Item(i).Status, "Failed");
        EXPECT_FLOAT_EQ(Item(i).StatusS, -2.0f);
        EXPECT_TRUE(Item(i).StatusFailed);
        EXPECT_EQ(Item(i).StatusReason.rfind("The parts could not be joined. ", 0), 0u) << Item(i).StatusReason;
        EXPECT_NE(Item(i).StatusReason.find("vid1.mp4"), std::string::npos) << Item(i).StatusReason;
        EXPECT_TRUE(Item(i).Checked);
    }
    EXPECT_EQ(Item(1).Status, "Ready");
    // A part the engine cannot open is a refusal, not the program's fault:
    // said plainly with the part's item and the file named, and no error
    // report; the rows take the engine's words.
    EXPECT_TRUE(Marks().empty());
    std::vector<std::string> shown = window.Messages;
    shown.insert(shown.end(), window.Errors.begin(), window.Errors.end());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("\"a.avi\": ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("vid1.mp4"), std::string::npos) << shown[0];
    EXPECT_EQ(Item(0).StatusReason.find("\r\n"), std::string::npos) << Item(0).StatusReason;
    EXPECT_FALSE(Logged("Conversion successfully done."));
    EXPECT_TRUE(window.ControlsEnabled);
    EXPECT_TRUE(window.Start);
    EXPECT_FALSE(window.Stop);
}

// A run that ends with a failed item leaves it checked and Convert on; a run
// whose every item converted leaves nothing checked and Convert off.
TEST_F(RunControlTest, ConvertFollowsTheCheckedItemsAfterARun)
{
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed item" : "all converted");
        for (const int i : {0, 2})
            App().MediaFiles[static_cast<std::size_t>(i)].Checked = true;
        run.ItemOfTask() = {0, 2};
        End(0, fails);
        End(1);
        End(-1);
        EXPECT_EQ(Item(0).Checked, fails);
        EXPECT_EQ(window.Start, fails);
        EXPECT_FALSE(window.Stop);
    }
}

// Join All with nothing checked has nothing to join: it says what to do,
// asks nothing and leaves the rows and the mode as they were.
TEST_F(RunControlTest, JoinAllWithNothingCheckedSaysWhatToDo)
{
    for (TMediaFile& m : App().MediaFiles)
        m.Checked = false;
    window.Answer = true;
    run.JoinButtonClick();
    EXPECT_FALSE(run.JoinAllVideos);
    EXPECT_TRUE(window.Questions.empty());
    ASSERT_EQ(window.Messages.size(), 1u);
    EXPECT_EQ(window.Messages[0], "Check the videos to join first, then press \"Join All\".");
    EXPECT_EQ(window.JoinCaption, "");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Item(i).DestinationTitle, std::string(1, static_cast<char>('a' + i)));
        EXPECT_FALSE(Item(i).InJoin);
    }
}

// In join mode the checked rows are the join: a row checked joins it with
// the join's preset, one unchecked leaves it with its own title and preset.
TEST_F(RunControlTest, InJoinModeCheckingARowJoinsItAndUncheckingGivesItsOwnBack)
{
    App().MediaFiles[1].FormatInd = 2;
    App().MediaFiles[2].FormatInd = 3;
    window.Answer = true;
    run.JoinButtonClick();
    ASSERT_TRUE(run.JoinAllVideos);
    App().MediaFiles[1].Checked = true;
    run.ChecksChanged();
    EXPECT_EQ(Item(1).DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(Item(1).FormatInd, 3);
    App().MediaFiles[0].Checked = false;
    run.ChecksChanged();
    EXPECT_EQ(Item(0).DestinationTitle, "a");
    EXPECT_EQ(Item(0).FormatInd, 0);
    run.JoinButtonClick();
    ASSERT_FALSE(run.JoinAllVideos);
    EXPECT_EQ(Item(1).DestinationTitle, "b");
    EXPECT_EQ(Item(1).FormatInd, 2);
    EXPECT_EQ(Item(2).DestinationTitle, "c");
    EXPECT_EQ(Item(2).FormatInd, 3);
    // Outside join mode check marks change nothing else.
    App().MediaFiles[0].Checked = true;
    run.ChecksChanged();
    EXPECT_EQ(Item(0).DestinationTitle, "a");
}

// A custom preset removed while rows are joined: the preset each part keeps
// for later is renumbered like the ones in use, so Unjoin gives back the
// same preset (or the first one when it was the removed one).
TEST_F(RunControlTest, RemovingAPresetRenumbersThePresetsTheJoinKeeps)
{
    for (int k = 0; k < 3; ++k)
        AddPreset(VideoPreset("Custom", ".mkv", "320", "240", "25000"));
    App().MediaFiles[0].FormatInd = 2;
    App().MediaFiles[1].FormatInd = 1;
    App().MediaFiles[2].FormatInd = 3;
    App().MediaFiles[1].Checked = true;
    window.Answer = true;
    run.JoinButtonClick();
    ASSERT_TRUE(run.JoinAllVideos);
    PresetRemoved(0, 1);  // the preset row 1 had
    run.JoinButtonClick();
    ASSERT_FALSE(run.JoinAllVideos);
    EXPECT_EQ(Item(0).FormatInd, 1);
    EXPECT_EQ(Item(1).FormatInd, 0);
    EXPECT_EQ(Item(1).ProfileInd, 0);
    EXPECT_EQ(Item(2).FormatInd, 2);
}

TEST_F(RunControlTest, JoinSwitchAsksAndRenamesEveryItem)
{
    App().MediaFiles[2].FormatInd = 0;
    App().MediaFiles[2].ProfileInd = 0;
    App().MediaFiles[0].FormatInd = 3;
    window.Answer = false;
    run.JoinButtonClick();
    EXPECT_FALSE(run.JoinAllVideos);
    window.Answer = true;
    run.JoinButtonClick();
    EXPECT_TRUE(run.JoinAllVideos);
    EXPECT_EQ(window.JoinCaption, "Unjoin All");
    EXPECT_EQ(Item(0).DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(Item(0).FormatInd, 0);
    run.JoinButtonClick();
    EXPECT_FALSE(run.JoinAllVideos);
    EXPECT_EQ(window.JoinCaption, "Join All");
    EXPECT_EQ(Item(1).DestinationTitle, "b");
    EXPECT_EQ(window.Questions,
              (std::vector<std::string>{"Join all checked videos after conversion?",
                                        "Join all checked videos after conversion?", "Unjoin all videos?"}));
}

// Join mode takes the checked items only (the ones the question names); leaving
// it gives each row back its own title and preset.
TEST_F(RunControlTest, JoinTakesTheCheckedRowsAndUnjoinGivesTheirOwnBack)
{
    const struct {
        const char* title;
        int format;
    } rows[] = {{"first title", 1}, {"unchecked", 2}, {"third title", 3}};
    for (int i = 0; i < 3; ++i) {
        App().MediaFiles[static_cast<std::size_t>(i)].DestinationTitle = rows[i].title;
        App().MediaFiles[static_cast<std::size_t>(i)].FormatInd = rows[i].format;
    }
    window.Answer = true;
    run.JoinButtonClick();
    ASSERT_TRUE(run.JoinAllVideos);
    EXPECT_EQ(Item(0).DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(Item(0).FormatInd, 3);  // the last checked row's preset
    EXPECT_EQ(Item(2).DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(Item(1).DestinationTitle, "unchecked");
    EXPECT_EQ(Item(1).FormatInd, 2);
    run.JoinButtonClick();
    ASSERT_FALSE(run.JoinAllVideos);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Item(i).DestinationTitle, rows[i].title);
        EXPECT_EQ(Item(i).FormatInd, rows[i].format);
    }
    // Convert with one checked row leaves join mode for its run; here the
    // run is refused (the rows name no files), which gives the join back.
    run.JoinButtonClick();
    App().MediaFiles[2].Checked = false;
    run.StartButtonClick();
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(window.Errors.empty() && window.Warnings.empty()) << "the refusal was not said";
    EXPECT_TRUE(run.JoinAllVideos);
    EXPECT_EQ(window.JoinCaption, "Unjoin All");
    EXPECT_EQ(Item(0).DestinationTitle, "All Videos Joined in One");
    EXPECT_EQ(Item(0).FormatInd, 3);
}

TEST_F(RunControlTest, NothingCheckedStartsNothing)
{
    for (TMediaFile& m : App().MediaFiles)
        m.Checked = false;
    run.StartButtonClick();
    EXPECT_TRUE(window.Messages.empty());
    EXPECT_TRUE(window.Questions.empty());
    EXPECT_EQ(encoder.TasksCount(), 0);
}

// Titled as an error, as the same refusal at a task's end is.
TEST_F(RunControlTest, BadItemsRefuseTheRunWithAMessage)
{
    window.Folder = dir_.path();
    App().MediaFiles[2].DestinationTitle = "a/c";  // no file's name
    run.StartButtonClick();
    EXPECT_TRUE(window.Messages.empty()) << window.Messages[0];
    ASSERT_EQ(window.Errors.size(), 1u);
    EXPECT_NE(window.Errors[0].find("\"a/c\""), std::string::npos) << window.Errors[0];
    EXPECT_EQ(encoder.TasksCount(), 0);
    EXPECT_FALSE(run.ProcessUpdateTimerEnabled);
}

// What Convert warns of comes as a warning (a question or a message), not
// as a confirmation or an information; the join questions stay confirmations.
TEST_F(RunControlTest, ConvertWarnsOfRedoneItemsAndAMissingOutputFolder)
{
    // Join all (two items checked): a confirmation, no warning.
    window.Answer = false;
    run.JoinButtonClick();
    EXPECT_EQ(window.Questions.size(), 1u);
    EXPECT_TRUE(window.Warnings.empty());
    const std::string blocker = dir_.file("blocker");
    WriteTextFile(blocker, "a file where the fallback folder would go");
    struct TCase {
        const char* Name;
        bool Converted;         // the checked item was converted before
        bool FolderGone;        // the output folder does not exist
        bool FallbackMade;      // the fallback folder can be made
        std::vector<std::string> Warnings;
    };
    const std::string gone = "Output folder does not exit. Converting to \"";
    const std::vector<TCase> cases{
        {"converted again", true, false, true, {"Some items are already converted. Convert them again?"}},
        {"output folder gone", false, true, true, {gone + dir_.file("fallback") + "\"."}},
        {"no fallback folder", false, true, false,
         {gone + blocker + "/fallback\".",
          "Could not create temporary directory. Please choose another output folder."}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestWindow& w = window;
        w.Questions.clear();
        w.Messages.clear();
        w.Warnings.clear();
        w.Answer = false;  // "convert again?" No: nothing is started
        w.Folder = c.FolderGone ? dir_.file("gone") : dir_.path();
        App().FallbackTempFolder = c.FallbackMade ? dir_.file("fallback") : blocker + "/fallback";
        for (TMediaFile& m : App().MediaFiles) {
            m.Checked = false;
            m.StatusS = 0;
        }
        App().MediaFiles[0].Checked = true;
        App().MediaFiles[0].StatusS = c.Converted ? 100 : 0;
        App().MediaFiles[0].Source = dir_.file("missing.avi");
        run.StartButtonClick();
        EXPECT_EQ(w.Warnings, c.Warnings);
    }
}

TEST_F(RunControlTest, MissingOutputFolderFallsBack)
{
    window.Folder = dir_.file("gone");
    App().FallbackTempFolder = dir_.file("fallback");
    for (TMediaFile& m : App().MediaFiles)
        m.Checked = false;
    App().MediaFiles[0].Checked = true;
    App().MediaFiles[0].StatusS = 100;
    window.Answer = false;  // "convert again?" No
    run.StartButtonClick();
    EXPECT_EQ(window.Questions, std::vector<std::string>{"Some items are already converted. Convert them again?"});
    EXPECT_TRUE(window.Messages.empty());
    window.Answer = true;
    App().MediaFiles[0].Source = dir_.file("missing.avi");
    run.StartButtonClick();
    ASSERT_GE(window.Messages.size(), 1u);
    EXPECT_EQ(window.Messages[0], "Output folder does not exit. Converting to \"" + dir_.file("fallback") + "\".");
    EXPECT_EQ(App().OutputFolder, dir_.file("fallback"));
}
