#pragma once
// Driving a conversion run on the encoder: Convert (build and start, or
// resume), Pause, Stop, the join switch with its two passes, the encoder's
// progress and end events turned into the queue's statuses, the text
// overlay drawn into frames, and what follows a run (open the output folder
// or power the computer off).
//
// The main window is reached only through IConversionWindow, so the run can
// be driven and tested without one.
//
// Decisions that are not obvious:
// - A task that ends with an error gets -2 and "Failed" and stays checked;
//   the success line, the second join pass and the shut-down happen only
//   after a run without failures, and the shut-down only when nobody stopped
//   the run. The shut-down asks logind politely (never forced); when it is
//   refused the controls come back as after any run.
// - Nothing may be added to or taken from the queue while a run holds it
//   (the callers check Running()).
// - A task that ends cleanly while nobody stopped the run shows 100% at once
//   (its last progress may stop short of it), so a later Stop keeps it. The
//   progress alone never reaches 100: once every stream is read the encoders
//   may still drain for a while, and the row shows its bar until the task's
//   end. A Stop that meets a task in that drain leaves it "Cancelled" unless
//   the engine left nothing out of its output (no input unread, no picture
//   the encoders held, no sound under them): such a task is judged as a
//   finished one ("100%", or "Warning" for damage in its source); a task that
//   ended on its own before the Stop reached it keeps its "100%".
// - A source of unknown length (TotalDuration 0) shows the converted time.
// - Closing the main window during a run asks first: ending the program
//   under running tasks would leave outputs without their index.
// - A task that ends cleanly but met undecodable data, or whose output is
//   shorter than expected by more than a second and 5%, gets WarningStatus
//   and "Warning", and the events log says why; the run still counts as
//   done (its output is there) but ends with "Conversion finished with
//   warnings." instead of the success line.
// - A run that cannot be set up (a preset missing, an output that cannot be
//   made) is abandoned: the rows get back their statuses from before
//   Convert, the events log and the error window say why.
// - The user's own mistakes are said plainly, not reported as faults: an
//   output folder that takes no new file stops Convert with a message
//   naming it (rows untouched); a checked item whose source file is gone
//   or unreadable is left out of the run, shows "Failed" with the file
//   named, and the other items convert (a join does not start without all
//   its parts).
// - At least one conversion thread: a count of 0 would run every task inside
//   Start, in the main thread, with no way to stop it.
#include "app/core/FolderFailure.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TCustomEncoder;
class TObject;
struct THookInfo;
struct TProgressInfo;
struct TTerminateInfo;
struct TFileClash;

// What the run needs from the main window.
class IConversionWindow {
public:
    virtual ~IConversionWindow() = default;
    // TMainForm.EnableControls: the queue's controls on or off.
    virtual void EnableControls(bool AEnabled, bool AAll) = 0;
    // Convert, Pause and Stop (buttons and their menu items).
    virtual void SetRunCommands(bool AStart, bool APause, bool AStop) = 0;
    virtual void RepaintQueue() = 0;
    // A question with Yes and No in a confirmation box; true for Yes.
    virtual bool Ask(const std::string& AText) = 0;
    // A question with Yes and No in a warning box (going on may overwrite or
    // redo work); true for Yes.
    virtual bool AskWarning(const std::string& AText) = 0;
    // An information box with an OK button.
    virtual void ShowMessage(const std::string& AText) = 0;
    // A warning box with an OK button (the run goes on differently than
    // asked, or not at all, for a reason the user can mend).
    virtual void ShowWarning(const std::string& AText) = 0;
    // A message titled as an error, with an OK button: what the user has to
    // change (no error report).
    virtual void ShowError(const std::string& AText) = 0;
    // The platform's plain message box (no owner, OK).
    virtual void ShowPlainMessage(const std::string& AText, const std::string& ACaption) = 0;
    virtual void SetJoinCaption(const std::string& ACaption) = 0;
    // The rows' presets changed (join mode entered or left): the output
    // panel shows the selected row's preset again.
    virtual void ShowSelectedItemSettings() = 0;
    // The output folder the user typed.
    virtual std::string DestinationFolder() = 0;
    // Stops the preview player when it plays or is paused.
    virtual void StopPreview() = 0;
    virtual void SaveSettings() = 0;
    // Opens a folder on the desktop ("Open Output Folder"); the user is told
    // when it cannot be opened.
    virtual void OpenFolder(const std::string& AFolder) = 0;
    // Ends the boxes left open over the rows (a title being renamed, a
    // value of the parameter grid), their values taken, before Convert
    // makes its tasks.
    virtual void EndOpenEdits() {}
};

// Starts a program without a shell and waits for it; true when it ran and
// exited with 0. Tests replace it.
using TProgramLauncher = std::function<bool(const std::vector<std::string>& AArgv)>;
bool LaunchProgram(const std::vector<std::string>& AArgv);

// Ends join mode for the queue's rows: each joined row gets its own title
// and preset back.
void RestoreJoinedItems();
// Whether an item of the queue is checked (Convert has something to do).
bool AnyItemChecked();

class TConversionRun {
public:
    TConversionRun(TCustomEncoder& AEncoder, IConversionWindow& AWindow);
    ~TConversionRun();
    TConversionRun(const TConversionRun&) = delete;
    TConversionRun& operator=(const TConversionRun&) = delete;

    // The window's handlers call these.
    void StartButtonClick();
    void PauseBtnClick();
    void StopBtnClick();
    void JoinButtonClick();
    // The user checked or unchecked rows: in join mode a checked row joins,
    // an unchecked one leaves the join with its own title and preset.
    void ChecksChanged();
    // The main window is closing: while a run is active, asks whether to
    // stop it; Yes stops it as Stop does (waiting for the tasks, so partial
    // outputs are finished files) and gives true, No gives false.
    bool ConfirmClose();
    // The program ends: a running conversion stops (its files kept), with no question.
    void StopForExit();
    void ProcessUpdateTimerTimer();
    void ShutdownComputer1Click() { ShutdownComputer = !ShutdownComputer; }
    void OpenOutputFolder1Click() { OpenOutputFolder = !OpenOutputFolder; }

    // The encoder's events (bound by the constructor).
    void QuorvelProgress(TObject* Sender, TProgressInfo* AProgressInfo);
    void QuorvelTerminate(TObject* Sender, const TTerminateInfo& ATerminateInfo);
    void QuorvelVideoInputHook(TObject* Sender, THookInfo* AHookInfo);

    // Powers the computer off through the launcher; "Exit Error" and false
    // when refused.
    bool ShutdownWindows();

    // The run's state.
    bool JoinAllVideos = false;
    bool JoinConvertedFilesNow = false;
    int StopMark = 0;  // 1: stopped by the user
    bool ShutdownComputer = false;
    bool OpenOutputFolder = true;
    bool ProcessUpdateTimerEnabled = false;
    bool Closing = false;  // the program ends: the output folder is not opened
    // DVD mode: fills the list with the checked titles' sources; false when none.
    std::function<bool(std::vector<std::string>&)> BuildDVDSourceList;
    TProgramLauncher Launcher = LaunchProgram;

    // Queue index of each task of the current pass (filled by Start).
    std::vector<int>& ItemOfTask() { return FItemOfTask; }
    bool RunFailed() const { return FRunFailed; }
    // From a started run (or pass) until its end is handled, paused or not:
    // the queue's items are in the engine's hands.
    bool Running() const { return FRunning; }
    // Queue item AItem belongs to a task of the running pass that has not
    // ended with its output whole: its row shows its bar and text, however
    // far its streams have been read.
    bool ItemConverting(int AItem) const;
    bool RunWarned() const { return std::find(FItemWarned.begin(), FItemWarned.end(), true) != FItemWarned.end(); }
    const std::string& RunFolder() const { return FRunFolder; }
    // Conversion threads for ATasks tasks: the chosen count, never above
    // the tasks, never below one (a stored count of 0 runs one).
    int ThreadCount(int ATasks) const;

private:
    // The run holds the queue's rows from its start to its handled end.
    void SetRunning(bool ARunning);
    bool PrepareOutputFolder();
    // The output folder refused the run: every checked row shows "Failed"
    // with AReason.
    void MarkCheckedNotStarted(const std::string& AReason);
    // Gives the task set-up's failure (message and mark), empty when none.
    std::pair<std::string, std::string> AddTasks(const struct TBuildResult& ABuild);
    // The queue items a task stands for (all of them in the second join pass).
    std::vector<std::size_t> ItemsOfTask(int ATaskIndex) const;
    void MarkTaskFailed(int ATaskIndex, const std::string& AReason);
    // The message of a task's end the engine refused, for the files named.
    std::string TaskRefusalText(const std::vector<std::string>& ANames, const TTerminateInfo& AInfo) const;
    // Items whose source cannot be read: "Failed", with the file named.
    void MarkUnreadable(const std::vector<int>& AItems);
    // The line naming a left-out item and why.
    std::string LeftOutText(int AItem) const;
    // The message naming them and what to do; AOthersRun: the run goes on
    // without them.
    std::string UnreadableMessage(const std::vector<int>& AItems, bool AOthersRun) const;
    // The item ended with a failure or a warning this run: its status stays.
    bool Judged(std::size_t AItem) const
    {
        return (AItem < FItemFailed.size() && FItemFailed[AItem]) || (AItem < FItemWarned.size() && FItemWarned[AItem]);
    }
    // Judges a task that ended cleanly; true when it got a warning.
    bool MarkTaskWarning(const TTerminateInfo& AInfo);
    // The task ended with its output whole: on its own, or a Stop met it
    // and the engine says it left nothing out (TTerminateInfo::StopCut).
    bool TaskEndedWhole(const TTerminateInfo& AInfo) const;
    void FinishRun();
    void EndControls();

    TCustomEncoder& FEncoder;
    IConversionWindow& FWindow;
    std::vector<int> FItemOfTask;
    std::map<int, std::string> FLeftOutReasons;  // checked items this run leaves out, and why
    std::vector<bool> FItemFailed;         // per queue item, this run
    std::vector<bool> FItemWarned;         // per queue item, this run (a join's joining starts it anew)
    std::vector<bool> FItemFinished;       // per queue item: its task ended whole, this pass
    std::vector<std::int64_t> FConvertedTime;  // per queue item, -1: show a percentage
    bool FRunFailed = false;
    bool FRunning = false;
    std::string FSetUpFailure;  // why the last Convert could not set its tasks up
    std::string FRunFolder;
};

// Why a task that ended cleanly is not a good conversion: damage met in the
// sources, or an output well short of the expected length; empty when good.
std::string TaskWarningText(const TTerminateInfo& AInfo);

// The message of a task whose file and settings the engine refused: the
// files named (Names: the source titles), what the engine said, and what
// to change; a disk or folder that took no file is named as the cause
// instead of the format: the folder of the file that failed (AFolder, where
// the task writes as ASetting places it, unless the engine named another
// file) and the setting to change.
std::string RefusalText(const std::vector<std::string>& ANames, const std::string& AEngineText,
                        const std::string& AFolder = "", TFolderSetting ASetting = TFolderSetting::OutputFolder);
// What the converter says, as a message shows it: an encoder that would not
// open is told by the library's reason alone when that names the option and
// the value it refused ("Error setting option crf to value abc."), else by
// the stream and the reason, without the engine's advice to read the log
// (the events log keeps the engine's whole text).
std::string ConverterWords(const std::string& AEngineText);
// The message of two items (ANames: their titles) whose formats would
// write one statistics file (AClash, from the encoder's LastFileClash): the
// file and the setting of the format's extra parameters that names it; ""
// for a clash of another kind. AJoin: the items are parts of a join, which
// share one format, and the advice is what that format can do.
std::string StatisticsClashText(const std::vector<std::string>& ANames, const TFileClash& AClash,
                                bool AJoin = false);
// The message of a source the engine refused to open when its task was
// added (replaced with something that is not media since it was queued).
std::string RefusedSourceText(const std::vector<std::string>& ANames, const std::string& AEngineText);

// Status text of a percentage: two decimals, the locale's separator, "%".
std::string PercentText(float AValue);
