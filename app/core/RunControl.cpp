#include "app/core/RunControl.h"
#include "app/core/StartUp.h"

#include "app/core/AppData.h"
#include "app/core/ErrorReport.h"
#include "app/core/EventsLog.h"
#include "app/core/FolderFailure.h"
#include "app/core/MediaQueue.h"
#include "app/core/PresetFiles.h"
#include "app/core/TaskBuilder.h"
#include "app/core/TimeText.h"
#include "app/core/Translation.h"

#include "engine/capture/SilenceSource.h"
#include "engine/encoder/FFEncode.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/GraphicsObjects.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cstdio>
#include <cstdlib>

extern char** environ;

bool LaunchProgram(const std::vector<std::string>& AArgv)
{
    if (AArgv.empty())
        return false;
    std::vector<char*> argv;
    for (const std::string& a : AArgv)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

namespace {

// "\"a\", \"b\": " for the files named, "" for none.
std::string NamesPrefix(const std::vector<std::string>& ANames)
{
    std::string names;
    for (const std::string& n : ANames)
        names += (names.empty() ? "\"" : ", \"") + n + "\"";
    return names.empty() ? std::string() : names + ": ";
}

}  // namespace

std::string ConverterWords(const std::string& AEngineText)
{
    static const std::string head = "Error while opening encoder for output stream ";
    static const std::string advice = " - maybe incorrect parameters";
    static const std::string reasonStart = "detail information. (";
    if (AEngineText.rfind(head, 0) != 0)
        return AEngineText;
    const std::size_t cut = AEngineText.find(advice);
    if (cut == std::string::npos)
        return AEngineText;
    const std::string stream = AEngineText.substr(0, cut);
    const std::size_t at = AEngineText.find(reasonStart, cut);
    if (at == std::string::npos || AEngineText.back() != ')')
        return stream;
    const std::size_t from = at + reasonStart.size();
    const std::string reason = AEngineText.substr(from, AEngineText.size() - 1 - from);
    if (reason.rfind("Error setting option ", 0) == 0)
        return reason;
    return stream + ": " + reason;
}

std::string RefusedSourceText(const std::vector<std::string>& ANames, const std::string& AEngineText)
{
    return NamesPrefix(ANames) + TranslateText("The converter cannot read this file.") + "\r\n" +
           TranslateText("The converter says") + ": " + ConverterWords(AEngineText) + "\r\n" +
           TranslateText("If the file was replaced since it was added, add it again; otherwise remove it from the "
                         "list.");
}

namespace {

// RefusalText for a task writing into AOutputDir, told as AOutputPlace.
std::string RefusalOfPlace(const std::vector<std::string>& ANames, const std::string& AEngineText,
                           const std::string& AOutputDir, const TFailedFile& AOutputPlace)
{
    std::string text = NamesPrefix(ANames);
    // A disk or folder that takes no file is the user's to change there,
    // whatever the format: the folder of the file that failed, with the
    // setting that places it.
    if (std::string folder = AOutputPlace.Folder.empty()
                                 ? std::string()
                                 : FolderFailureText(FailedFileOf(AEngineText, AOutputDir, AOutputPlace),
                                                     AEngineText, false);
        !folder.empty())
        return text + folder;
    text += TranslateText("The chosen format and settings cannot convert this file.") + "\r\n" +
            TranslateText("The converter says") + ": " + ConverterWords(AEngineText) + "\r\n" +
            TranslateText("Choose another format for it or change its settings, then convert it again.");
    return text;
}

}  // namespace

std::string RefusalText(const std::vector<std::string>& ANames, const std::string& AEngineText,
                        const std::string& AFolder, TFolderSetting ASetting)
{
    return RefusalOfPlace(ANames, AEngineText, AFolder, {AFolder, ASetting});
}

// Two items' formats name one statistics file: one -passlogfile or
// -vstats_file in their extra parameters, or the default two-pass log of
// two outputs that differ only by their extension.
std::string StatisticsClashText(const std::vector<std::string>& ANames, const TFileClash& AClash, bool AJoin)
{
    // A join's parts share one format: one of them cannot be given another
    // file, so the advice is what the join's one format can do instead.
    std::string advice;
    if (AClash.Kind == TFileClashKind::PassLog)
        advice = AJoin ? TranslateText("The parts of a join share one format: take -passlogfile out of its extra "
                                       "parameters (each part then writes its own two-pass log), then convert "
                                       "them again.")
                       : TranslateText("Name another two-pass log for one of them with -passlogfile in its format's "
                                       "extra parameters, then convert them again.");
    else if (AClash.Kind == TFileClashKind::VideoStats)
        advice = AJoin ? TranslateText("The parts of a join share one format: write -vstats instead of -vstats_file "
                                       "in its extra parameters (each part then writes its own statistics file), "
                                       "then convert them again.")
                       : TranslateText("Name another statistics file for one of them with -vstats_file in its "
                                       "format's extra parameters, then convert them again.");
    else
        return std::string();
    return NamesPrefix(ANames) + TranslateText("These items would write one statistics file") + ": \"" +
           AClash.FileName + "\"\r\n" + advice + "\r\n" + ExtraParametersPlaceText();
}

std::string PercentText(float AValue) { return FixedTwoDecimals(static_cast<double>(AValue)) + "%"; }

TConversionRun::TConversionRun(TCustomEncoder& AEncoder, IConversionWindow& AWindow)
    : FEncoder(AEncoder), FWindow(AWindow)
{
    FEncoder.OnProgress = TProgressEvent::Bind(this, &TConversionRun::QuorvelProgress);
    FEncoder.OnTerminate = TTerminateEvent::Bind(this, &TConversionRun::QuorvelTerminate);
    FEncoder.OnVideoInputHook = TEncoderVideoHookEvent::Bind(this, &TConversionRun::QuorvelVideoInputHook);
    RegisterSilenceSource();  // the sound of a join's silent parts
}

TConversionRun::~TConversionRun()
{
    SetRunning(false);
    FEncoder.OnProgress = {};
    FEncoder.OnTerminate = {};
    FEncoder.OnVideoInputHook = {};
}

void TConversionRun::SetRunning(bool ARunning)
{
    FRunning = ARunning;
    HoldRowsForRun(ARunning);
}

int TConversionRun::ThreadCount(int ATasks) const
{
    const TApplicationData& app = App();
    int count = app.UseAllCPUs ? app.ProcessorCount : app.CustomCPUNumber;
    count = std::min(count, ATasks);
    return std::max(count, 1);
}

namespace {

// Whether a new file can be made in AFolder: one is made and removed at
// once. Permissions alone do not tell (root, read-only mounts, immutable
// folders, /proc).
bool FolderTakesNewFiles(const std::string& AFolder)
{
    std::string probe = IncludeTrailingPathDelimiter(AFolder) + ".tarnello-XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0)
        return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}

std::string UnreadableSourceText(const TMediaFile& AItem) { return ::UnreadableSourceText(AItem.Source); }

// A task's output in the run's own folder (a part of a join's first pass)
// is placed by the temporary folder, which is what the user can change:
// the run's folder goes when the run ends.
std::string RefusalOfOutput(const std::vector<std::string>& ANames, const std::string& AEngineText,
                            const std::string& AOutputFile, const std::string& ARunFolder, bool AReading = false)
{
    const std::string folder = ExtractFileDir(AOutputFile);
    if (!ARunFolder.empty() && ExcludeTrailingPathDelimiter(folder) == ExcludeTrailingPathDelimiter(ARunFolder))
        return RefusalOfPlace(ANames, AEngineText, folder,
                              {App().TempFilesFolder, TFolderSetting::TemporaryFolder, AReading});
    return RefusalText(ANames, AEngineText, folder.empty() ? App().OutputFolder : folder);
}

// Why an item that needs the run's folder was left out.
std::string NoRunFolderText()
{
    return TranslateText("Cannot write into the temporary folder") + ": \"" + App().TempFilesFolder + "\"";
}

// Why the item's audio format cannot convert it (no sound to write), or ""
// when it can. In a join a part without sound takes silence, so a join is
// refused only when none of its parts has sound.
std::string SoundlessReason(const TMediaFile& AItem, bool AJoin)
{
    const TFormat* preset = ItemPreset(AItem);
    if (preset == nullptr || !IsAudioPreset(*preset) || AItem.AudioTracks.empty())
        return {};
    const int tracks = static_cast<int>(AItem.AudioTracks.size());
    if (tracks == 1)
        return TranslateText("The source has no sound, so an audio format cannot convert it.");
    if (!AJoin && AItem.AudioTrackIndex == tracks - 1)
        return TranslateText("Its sound is disabled, so an audio format cannot convert it.");
    return {};
}

bool SameStatus(const TItemStatus& A, const TItemStatus& B)
{
    return A.Status == B.Status && A.StatusS == B.StatusS && A.Reason == B.Reason && A.Failed == B.Failed;
}

// The join Convert leaves for a run of its one checked part, given back
// when the run does not start: a refused Convert leaves the queue as it
// was. What the refusal said on the row (a failure and its reason) stays.
class TJoinLeftForRun {
public:
    TJoinLeftForRun(bool& AJoinAllVideos, IConversionWindow& AWindow) : FJoin(AJoinAllVideos), FWindow(AWindow) {}
    TJoinLeftForRun(const TJoinLeftForRun&) = delete;
    TJoinLeftForRun& operator=(const TJoinLeftForRun&) = delete;
    ~TJoinLeftForRun()
    {
        if (FRows.empty())
            return;
        auto& items = App().MediaFiles;
        for (const TRow& r : FRows) {
            if (r.Item >= items.size() || items[r.Item].InJoin)
                continue;
            TMediaFile& item = items[r.Item];
            // Everything the leaving changed comes back (the size its preset
            // makes too), but for what the refusal said on the row.
            TJoinPlace place = r.Joined;
            if (!SameStatus(item.StatusNow(), r.Own))
                place.Status = item.StatusNow();
            PutBackJoinPlace(item, place);
        }
        FJoin = true;
        FWindow.SetJoinCaption(TranslateText("Unjoin All"));
        FWindow.ShowSelectedItemSettings();
        FWindow.RepaintQueue();
    }
    void Leave()
    {
        auto& items = App().MediaFiles;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].InJoin)
                FRows.push_back({i, JoinPlaceOf(items[i]), {}});
        FWindow.SetJoinCaption(TranslateText("Join All"));
        FJoin = false;
        RestoreJoinedItems();
        for (TRow& r : FRows)
            r.Own = items[r.Item].StatusNow();
        FWindow.ShowSelectedItemSettings();
        FWindow.RepaintQueue();
    }
    // The run starts: the join stays left.
    void Started() { FRows.clear(); }

private:
    struct TRow {
        std::size_t Item;
        TJoinPlace Joined;
        TItemStatus Own;
    };
    bool& FJoin;
    IConversionWindow& FWindow;
    std::vector<TRow> FRows;
};

}  // namespace

bool TConversionRun::PrepareOutputFolder()
{
    TApplicationData& app = App();
    app.OutputFolder = FWindow.DestinationFolder();
    if (app.OutputFolder.empty() || !DirectoryExists(app.OutputFolder)) {
        const std::string fallback = app.FallbackTempFolder;
        FWindow.ShowWarning(TranslateText("Output folder does not exit. Converting to") + " \"" + fallback + "\".");
        if (fallback.empty() || !(DirectoryExists(fallback) || ForceDirectories(fallback))) {
            const std::string text =
                TranslateText("Could not create temporary directory. Please choose another output folder.");
            MarkCheckedNotStarted(text);
            FWindow.ShowWarning(text);
            return false;
        }
        app.OutputFolder = fallback;
    }
    // A folder the user may not write into is the user's to change, not a
    // fault of the program: said plainly, and nothing is started.
    if (!FolderTakesNewFiles(app.OutputFolder)) {
        const std::string text = TranslateText("Cannot write into the output folder") + ": \"" + app.OutputFolder + "\"";
        AddLogLine(text);
        MarkCheckedNotStarted(text);
        FWindow.ShowError(text + "\r\n" + TranslateText("Choose another output folder, or allow writing into this one."));
        return false;
    }
    return true;
}

void TConversionRun::MarkCheckedNotStarted(const std::string& AReason)
{
    // Every checked row says why it was not converted; they stay checked,
    // so Convert tries again once the folder is mended.
    FSetUpFailure = AReason;
    for (TMediaFile& item : App().MediaFiles) {
        if (!item.Checked)
            continue;
        item.StatusS = -2;
        item.Status = TranslateText("Failed");
        item.StatusReason = AReason;
        item.StatusFailed = true;
    }
    FWindow.RepaintQueue();
}

void TConversionRun::MarkUnreadable(const std::vector<int>& AItems)
{
    TApplicationData& app = App();
    if (FItemFailed.size() < app.MediaFiles.size())
        FItemFailed.resize(app.MediaFiles.size(), false);
    for (const int i : AItems) {
        TMediaFile& item = app.MediaFiles[static_cast<std::size_t>(i)];
        FItemFailed[static_cast<std::size_t>(i)] = true;
        item.StatusS = -2;
        item.Status = TranslateText("Failed");
        item.StatusReason = FLeftOutReasons.count(i) ? FLeftOutReasons.at(i) : UnreadableSourceText(item);
        item.StatusFailed = true;
    }
}

std::string TConversionRun::LeftOutText(int AItem) const
{
    const TMediaFile& item = App().MediaFiles[static_cast<std::size_t>(AItem)];
    const auto reason = FLeftOutReasons.find(AItem);
    // The text of a gone source names the file itself.
    if (reason == FLeftOutReasons.end() || reason->second == UnreadableSourceText(item))
        return UnreadableSourceText(item);
    return "\"" + item.SourceTitleExt + "\": " + reason->second;
}

std::string TConversionRun::UnreadableMessage(const std::vector<int>& AItems, bool AOthersRun) const
{
    std::string text;
    bool missing = false, soundless = false, noFolder = false;
    for (const int i : AItems) {
        const bool gone = LeftOutText(i) == UnreadableSourceText(App().MediaFiles[static_cast<std::size_t>(i)]);
        const auto reason = FLeftOutReasons.find(i);
        const bool folder = !gone && reason != FLeftOutReasons.end() && reason->second == NoRunFolderText();
        missing = missing || gone;
        noFolder = noFolder || folder;
        soundless = soundless || (!gone && !folder);
        text += LeftOutText(i) + "\r\n";
    }
    std::vector<std::string> advice;
    if (missing)
        advice.push_back(TranslateText("It was moved, renamed or deleted after it was added. Add it again, or uncheck it."));
    if (soundless)
        advice.push_back(TranslateText("Choose a video format for it, or uncheck it."));
    if (noFolder)
        advice.push_back(TranslateText("Choose another temporary folder in Preferences, or allow writing into this one."));
    for (std::size_t k = 0; k < advice.size(); ++k)
        text += (k > 0 ? "\r\n" : "") + advice[k];
    if (AOthersRun)
        text += "\r\n" + TranslateText("The other checked items are converted.");
    else if (JoinAllVideos)
        text += "\r\n" + TranslateText("A join needs every part: nothing is converted.");
    return text;
}

void TConversionRun::StartButtonClick()
{
    TApplicationData& app = App();
    // Only a run of this window's is resumed: a pause the encoder took
    // after its run had ended is no run to go on with.
    if (FRunning && FEncoder.Paused()) {
        FWindow.SetRunCommands(false, true, true);
        FWindow.EnableControls(false, true);
        FEncoder.Resume();
        return;
    }
    const bool second = JoinConvertedFilesNow;
    // A box left open in the queue or the parameter grid ends now, its
    // value taken as a click elsewhere takes it: the tasks are made from
    // what the rows show.
    if (!second)
        FWindow.EndOpenEdits();
    int checked = 0;
    for (const TMediaFile& item : app.MediaFiles)
        checked += item.Checked ? 1 : 0;
    if (checked == 0)
        return;
    // One part alone is no join: it converts on its own, as the row it was
    // before the join. The question is asked of the rows as they will run,
    // before anything changes, so No leaves the queue as it was.
    const bool leaveJoin = checked == 1 && JoinAllVideos && !second;
    bool converted = false;
    for (const TMediaFile& item : app.MediaFiles)
        if (item.Checked)
            converted = converted || (leaveJoin && item.InJoin ? item.StatusBeforeJoin.StatusS >= 100.0f
                                                               : item.AlreadyConverted());
    if (!second && converted && !FWindow.AskWarning(TranslateText("Some items are already converted. Convert them again?")))
        return;
    TJoinLeftForRun leftJoin(JoinAllVideos, FWindow);
    if (leaveJoin)
        leftJoin.Leave();
    if (!PrepareOutputFolder())
        return;
    FWindow.StopPreview();
    std::vector<int> unreadable;
    TBuildRequest request;
    request.JoinAllVideos = JoinAllVideos;
    request.SecondJoinPass = second;
    if (app.MediaMode == 1) {
        if (!BuildDVDSourceList || !BuildDVDSourceList(request.DVDSources) || request.DVDSources.empty())
            return;
    }
    if (!second) {
        const std::string problem = CheckRunItems(JoinAllVideos, app.OutputFolder);
        if (!problem.empty()) {
            FWindow.ShowError(problem);
            return;
        }
        // A source gone from the disk is the user's to mend: its row shows
        // that it failed and why, and the other items convert. A join needs
        // every part, so it does not start.
        FLeftOutReasons.clear();
        if (app.MediaMode == 0)
            for (const int i : UnreadableSources())
                FLeftOutReasons[i] = UnreadableSourceText(app.MediaFiles[static_cast<std::size_t>(i)]);
        // An audio format for an item without sound is the user's choice
        // that cannot work: said plainly, the other items convert. A join
        // gives its silent parts silence, so only a join where no part has
        // sound is refused.
        std::map<int, std::string> soundless;
        int checkedParts = 0;
        for (int i = 0; i < static_cast<int>(app.MediaFiles.size()); ++i) {
            const TMediaFile& item = app.MediaFiles[static_cast<std::size_t>(i)];
            if (!item.Checked)
                continue;
            ++checkedParts;
            if (const std::string why = SoundlessReason(item, JoinAllVideos); !why.empty() && !FLeftOutReasons.count(i))
                soundless[i] = why;
        }
        if (!JoinAllVideos || static_cast<int>(soundless.size()) == checkedParts)
            FLeftOutReasons.insert(soundless.begin(), soundless.end());
        for (const auto& [i, why] : FLeftOutReasons)
            unreadable.push_back(i);
        const auto nothingStarts = [&] {
            if (unreadable.empty() || !(JoinAllVideos || static_cast<int>(unreadable.size()) == checked))
                return false;
            FItemFailed.assign(app.MediaFiles.size(), false);
            MarkUnreadable(unreadable);
            FWindow.RepaintQueue();
            for (const int i : unreadable)
                AddLogLine(LeftOutText(i));
            FWindow.ShowError(UnreadableMessage(unreadable, false));
            return true;
        };
        if (nothingStarts())
            return;
        const bool needFolder = RunNeedsFolder(JoinAllVideos);
        FRunFolder = needFolder ? MakeRunFolder() : std::string();
        if (needFolder && FRunFolder.empty()) {
            // A temporary folder that takes nothing is the user's to change:
            // the items that cannot do without the run's folder are left out
            // with it named, and the others convert (a text on the plain
            // picture is drawn into the decoded frames).
            for (const int i : ItemsNeedingRunFolder(JoinAllVideos))
                if (FLeftOutReasons.emplace(i, NoRunFolderText()).second)
                    unreadable.push_back(i);
            std::sort(unreadable.begin(), unreadable.end());
            if (nothingStarts())
                return;
        }
    }
    request.RunFolder = FRunFolder;
    request.LeftOut = unreadable;

    // A run that cannot start leaves the rows as they were before Convert:
    // the whole of what the status cell and the hint show, the failure and
    // its reason with the word (building the tasks cleared them).
    std::vector<TItemStatus> before;
    before.reserve(app.MediaFiles.size());
    for (const TMediaFile& item : app.MediaFiles)
        before.push_back(item.StatusNow());
    const auto abandon = [&](const std::string& AMessage, const std::string& AMark, const std::string& AReason = "") {
        FEncoder.ClearTasks();
        app.TaskInputOptions.clear();
        app.TaskOutputOptions.clear();
        app.TaskTextOverlays.clear();
        for (std::size_t i = 0; i < before.size() && i < app.MediaFiles.size(); ++i)
            app.MediaFiles[i].SetStatus(before[i]);
        // A second pass of a join that cannot start is ended by the first
        // pass's end, which marks every part with this reason (while the
        // join's flag still makes task 0 stand for them all).
        FSetUpFailure = AReason.empty() ? AMessage : AReason;
        FWindow.RepaintQueue();
        AddLogLine(AMessage);
        if (!AMark.empty())
            SendErrorReport(AMessage, AMark);
        else
            FWindow.ShowError(AMessage);
    };

    FEncoder.ClearTasks();
    const TBuildResult build = BuildConversionTasks(request);
    if (!build.Ok()) {
        abandon(build.Error, build.Mark);
        return;
    }
    if (const auto [error, mark] = AddTasks(build); !error.empty()) {
        // A refusal's message frames the engine's words; the rows of a
        // join's parts take the words alone.
        abandon(error, mark, mark.empty() ? FEncoder.LastErrMsg() : std::string());
        return;
    }
    for (const std::string& name : build.RenamedOutputs) {
        const bool shared =
            std::find(build.SharedOutputs.begin(), build.SharedOutputs.end(), name) != build.SharedOutputs.end();
        AddLogLine((shared ? TranslateText("Another checked item writes the same file; converting to")
                           : TranslateText("A file of that name exists and is kept; converting to")) +
                   " \"" + name + "\"");
    }
    FItemOfTask = build.ItemOfTask;
    if (!second) {
        FItemFailed.assign(app.MediaFiles.size(), false);
        FItemWarned.assign(app.MediaFiles.size(), false);
        FRunFailed = !unreadable.empty();
        MarkUnreadable(unreadable);
    } else {
        // Every part's row now waits for the joined file (the tasks were
        // just set up with "Awaiting..."): a warning a part met in the first
        // pass is in the log, and the row follows the joining, to "100%", a
        // warning of the joined file, or "Cancelled".
        FItemWarned.assign(app.MediaFiles.size(), false);
    }
    FConvertedTime.assign(app.MediaFiles.size(), -1);
    FItemFinished.assign(app.MediaFiles.size(), false);
    leftJoin.Started();
    FWindow.SetRunCommands(false, true, true);
    FWindow.EnableControls(false, true);
    for (const int i : unreadable)
        AddLogLine(LeftOutText(i));
    AddLogLine(TranslateText("Started Conversion."));
    SetRunning(true);
    FEncoder.Start(second ? 1 : ThreadCount(static_cast<int>(build.ItemOfTask.size())));
    ProcessUpdateTimerEnabled = true;
    if (!unreadable.empty()) {
        FWindow.RepaintQueue();
        FWindow.ShowError(UnreadableMessage(unreadable, true));
    }
}

std::pair<std::string, std::string> TConversionRun::AddTasks(const TBuildResult& ABuild)
{
    TApplicationData& app = App();
    const std::size_t tasks = ABuild.ItemOfTask.size();
    // What the engine refuses of the user's files, names and settings is
    // told plainly with the file named (no mark: no error report).
    const auto itemName = [&](std::size_t ATask) {
        const auto i = static_cast<std::size_t>(ABuild.ItemOfTask[ATask]);
        return std::vector<std::string>{i < app.MediaFiles.size() ? app.MediaFiles[i].SourceTitleExt : std::string()};
    };
    const auto refused = [&] { return FEncoder.LastErrKind() == TFailureKind::Refusal; };
    if (JoinConvertedFilesNow) {
        // The second pass of a join: the parts are one task's inputs and
        // the preset's values go to the joined output, so a refusal there is
        // the user's as in any other run.
        for (std::size_t t = 0; t < tasks; ++t) {
            const int r = t == 0 ? FEncoder.AddTask(ABuild.TaskSources[t], &app.TaskInputOptions[t])
                                 : FEncoder.AddInput(0, ABuild.TaskSources[t], &app.TaskInputOptions[t]);
            // A part the first pass wrote that cannot be read back.
            if (r < 0 && refused())
                return {RefusalOfOutput(itemName(t), FEncoder.LastErrMsg(), ABuild.TaskSources[t], FRunFolder, true),
                        ""};
            if (r < 0)
                return {FEncoder.LastErrMsg(), t == 0 ? "CLM_FFAddTaskToMerged" : "CLM_FFAddInputFileToMerged"};
        }
        app.TaskOutputOptions[0].Join = true;
        if (FEncoder.SetOutput(0, ABuild.JoinOutputFile, &app.TaskOutputOptions[0]) < 0) {
            if (refused()) {
                std::vector<std::string> names;
                for (std::size_t t = 0; t < tasks; ++t)
                    names.push_back(itemName(t).front());
                return {RefusalOfOutput(names, FEncoder.LastErrMsg(), ABuild.JoinOutputFile, FRunFolder), ""};
            }
            return {TranslateText("Cannot set output file (merged)") + ": " + FEncoder.LastErrMsg(),
                    "CLM_SetOutputFileMerge"};
        }
        return {};
    }
    for (std::size_t t = 0; t < tasks; ++t) {
        const int index = FEncoder.AddTask(ABuild.TaskSources[t], &app.TaskInputOptions[t]);
        if (index < 0 && refused())
            return {RefusedSourceText(itemName(t), FEncoder.LastErrMsg()), ""};
        if (index < 0)
            return {FEncoder.LastErrMsg(), "CLM_FFAddTaskToMeged"};
        const std::int64_t silence = t < ABuild.TaskSilence.size() ? ABuild.TaskSilence[t] : 0;
        if (silence > 0 &&
            FEncoder.AddInput(index, "silence", "-f silence -duration " + std::to_string(silence)) < 0)
            return {FEncoder.LastErrMsg(), "CLM_FFAddTaskToMeged"};
        const bool outputSet = FEncoder.SetOutput(index, ABuild.TaskOutputFiles[t], &app.TaskOutputOptions[t]) >= 0;
        // The engine names the other item by its task number: the user
        // knows it by its title.
        if (const TFileClash& clash = FEncoder.LastFileClash(); !outputSet && refused() && clash.TaskIndex >= 0 &&
                                                                static_cast<std::size_t>(clash.TaskIndex) < tasks)
            if (std::string text = StatisticsClashText(
                    {itemName(static_cast<std::size_t>(clash.TaskIndex)).front(), itemName(t).front()}, clash,
                    JoinAllVideos);
                !text.empty())
                return {text, ""};
        if (!outputSet && refused())
            return {RefusalOfOutput(itemName(t), FEncoder.LastErrMsg(), ABuild.TaskOutputFiles[t], FRunFolder), ""};
        if (!outputSet)
            return {TranslateText("Cannot set output file") + ": " + FEncoder.LastErrMsg() + "\r\n" +
                        TranslateText("Please choose other output folder or rename output file."),
                    "CLM_SetOutputFile"};
    }
    return {};
}

void TConversionRun::PauseBtnClick()
{
    // A Pause that comes after the run has ended (its end on the way) holds
    // nothing: the window stays as the end leaves it.
    if (!FRunning)
        return;
    FEncoder.Pause();
    if (!FEncoder.Paused())
        return;
    FWindow.SetRunCommands(true, false, true);
    FWindow.RepaintQueue();
}

void TConversionRun::StopBtnClick()
{
    // Nothing runs: whatever the buttons show, the window is idle again.
    if (!FRunning) {
        EndControls();
        return;
    }
    StopMark = 1;
    // Stopping waits for every task to close its file: the rows of the
    // tasks still at work say so meanwhile (the wait serves paint messages).
    std::vector<TMediaFile>& items = App().MediaFiles;
    for (const int task : FItemOfTask) {
        const auto i = static_cast<std::size_t>(task);
        if (i < items.size() && ItemConverting(task))
            items[i].Status = TranslateText("Stopping...");
    }
    FWindow.RepaintQueue();
    FEncoder.Stop(true);
    if (FEncoder.Paused())
        FEncoder.Resume();
    AddLogLine(TranslateText("Conversion stopped by user."));
}

bool TConversionRun::ConfirmClose()
{
    // The encoder counts as working until its tasks are cleared at the next
    // Convert, so after a run has ended only the run's own state tells.
    if (!FRunning)
        return true;
    if (!FWindow.Ask(TranslateText("A conversion is running. Stop it and exit?")))
        return false;
    StopForExit();
    return true;
}

void TConversionRun::StopForExit()
{
    Closing = true;
    if (FRunning)
        StopBtnClick();
}

void TConversionRun::JoinButtonClick()
{
    TApplicationData& app = App();
    // The rows of a run that works or is paused keep their titles and
    // presets: their tasks were made with them (the queue's menu reaches
    // here as the button does).
    if (FRunning)
        return;
    if (!JoinAllVideos) {
        // The checked items are the ones joined: without one there is
        // nothing to join, and join mode would be entered unseen.
        const TMediaFile* last = nullptr;
        for (const TMediaFile& item : app.MediaFiles)
            if (item.Checked)
                last = &item;
        if (last == nullptr) {
            FWindow.ShowMessage(TranslateText("Check the videos to join first, then press \"Join All\"."));
            return;
        }
        if (!FWindow.Ask(TranslateText("Join all checked videos after conversion?")))
            return;
        FWindow.SetJoinCaption(TranslateText("Unjoin All"));
        JoinAllVideos = true;
        // They take the last checked item's preset and the join's title,
        // and keep their own for later.
        const int profile = last->ProfileInd, format = last->FormatInd;
        for (TMediaFile& item : app.MediaFiles)
            if (item.Checked)
                EnterJoin(item, profile, format);
    } else {
        if (!FWindow.Ask(TranslateText("Unjoin all videos?")))
            return;
        FWindow.SetJoinCaption(TranslateText("Join All"));
        JoinAllVideos = false;
        RestoreJoinedItems();
    }
    FWindow.ShowSelectedItemSettings();
    FWindow.RepaintQueue();
}

void TConversionRun::ChecksChanged()
{
    if (!JoinAllVideos || FRunning)
        return;
    SettleJoinToChecks();
    FWindow.ShowSelectedItemSettings();
    FWindow.RepaintQueue();
}

void RestoreJoinedItems()
{
    for (TMediaFile& item : App().MediaFiles)
        LeaveJoin(item);
}

void TConversionRun::ProcessUpdateTimerTimer() { App().StatusRefreshPending = true; }

void TConversionRun::QuorvelProgress(TObject*, TProgressInfo* AProgressInfo)
{
    TApplicationData& app = App();
    const TProgressInfo& info = *AProgressInfo;
    const bool second = JoinConvertedFilesNow;
    const bool firstPass = JoinAllVideos && !second;
    // The items of the task (every part in the second pass of a join); a
    // checked item left out of the run has no task.
    for (const std::size_t i : ItemsOfTask(info.TaskIndex)) {
        TMediaFile& item = app.MediaFiles[i];
        if (info.TotalDuration > 0) {
            // A task is done when its end says so, not when its streams have
            // all been read (its encoders may still be at work, or a Stop may
            // cut them): 100 is left to the end record, the last report included.
            item.StatusS = std::min(ReadToTheEndStatus, static_cast<float>(static_cast<double>(info.CurrentDuration) *
                                                                      100.0 / static_cast<double>(info.TotalDuration)));
        } else {
            if (FConvertedTime.size() < app.MediaFiles.size())
                FConvertedTime.resize(app.MediaFiles.size(), -1);
            FConvertedTime[i] = std::max<std::int64_t>(info.CurrentDuration, 0);
        }
        if (firstPass && item.StatusS > 99)
            item.StatusS = 99;
    }
    // While a stop is on its way the rows keep saying so.
    if (!app.StatusRefreshPending || StopMark == 1)
        return;
    app.StatusRefreshPending = false;
    for (std::size_t i = 0; i < app.MediaFiles.size(); ++i) {
        TMediaFile& item = app.MediaFiles[i];
        if (Judged(i))
            continue;
        if (second && (item.StatusS > 0 || (i < FConvertedTime.size() && FConvertedTime[i] >= 0)))
            item.Status = TranslateText("Joining...");
        else if (i < FConvertedTime.size() && FConvertedTime[i] >= 0)
            item.Status = FormatMicroseconds(FConvertedTime[i]);
        else if (item.StatusS > 0)
            item.Status = PercentText(item.StatusS);
    }
    FWindow.RepaintQueue();
}

std::vector<std::size_t> TConversionRun::ItemsOfTask(int ATaskIndex) const
{
    std::vector<std::size_t> items;
    const std::size_t count = App().MediaFiles.size();
    for (std::size_t t = 0; t < FItemOfTask.size(); ++t) {
        if (static_cast<int>(t) != ATaskIndex && !JoinConvertedFilesNow)
            continue;
        const auto i = static_cast<std::size_t>(FItemOfTask[t]);
        if (i < count)
            items.push_back(i);
    }
    return items;
}

bool TConversionRun::TaskEndedWhole(const TTerminateInfo& AInfo) const
{
    if (AInfo.Finished || StopMark == 0)
        return true;
    // The user's Stop reached it: its output is whole only when the engine
    // left nothing out (every source read, every picture the encoders held
    // given in time, the sound kept whole) and wrote its end. How far the
    // bar got says nothing of what the encoders still held. A whole output
    // is judged as any finished one (damage in the source is a warning).
    return !AInfo.StopCut && AInfo.WrittenDuration >= 0 && !ItemsOfTask(AInfo.TaskIndex).empty();
}

bool TConversionRun::ItemConverting(int AItem) const
{
    if (!FRunning || AItem < 0)
        return false;
    const auto i = static_cast<std::size_t>(AItem);
    if (Judged(i) || (i < FItemFinished.size() && FItemFinished[i]))
        return false;
    return std::find(FItemOfTask.begin(), FItemOfTask.end(), AItem) != FItemOfTask.end();
}

void TConversionRun::MarkTaskFailed(int ATaskIndex, const std::string& AReason)
{
    TApplicationData& app = App();
    FRunFailed = true;
    if (FItemFailed.size() < app.MediaFiles.size())
        FItemFailed.resize(app.MediaFiles.size(), false);
    for (const std::size_t i : ItemsOfTask(ATaskIndex)) {
        FItemFailed[i] = true;
        app.MediaFiles[i].StatusS = -2;
        app.MediaFiles[i].Status = TranslateText("Failed");
        app.MediaFiles[i].StatusReason = AReason;
        app.MediaFiles[i].StatusFailed = true;
    }
}

std::string TaskWarningText(const TTerminateInfo& AInfo)
{
    std::string text;
    if (AInfo.DecodeErrors > 0)
        text = TranslateText("The source has damaged data; the output may be incomplete.");
    const std::int64_t expected = AInfo.ExpectedDuration, written = AInfo.WrittenDuration;
    // A second and 5% of slack: encoders and containers end streams a little
    // apart, and the last frame's length is not counted everywhere.
    const std::int64_t slack = std::max<std::int64_t>(1000000, expected / 20);
    if (expected > 0 && written >= 0 && expected - written > slack) {
        if (!text.empty())
            text += " ";
        text += TranslateText("The output is shorter than the source") + ": " + FormatMicroseconds(written) + " / " +
                FormatMicroseconds(expected) + ".";
    }
    return text;
}

bool TConversionRun::MarkTaskWarning(const TTerminateInfo& AInfo)
{
    const std::string why = TaskWarningText(AInfo);
    if (why.empty())
        return false;
    TApplicationData& app = App();
    if (FItemWarned.size() < app.MediaFiles.size())
        FItemWarned.resize(app.MediaFiles.size(), false);
    for (const std::size_t i : ItemsOfTask(AInfo.TaskIndex)) {
        FItemWarned[i] = true;
        TMediaFile& item = app.MediaFiles[i];
        item.StatusS = WarningStatus;
        item.Status = TranslateText("Warning");
        item.StatusReason = why;
        AddLogLine(item.DestinationTitle + ": " + why);
        if (i < FConvertedTime.size())
            FConvertedTime[i] = -1;
    }
    FWindow.RepaintQueue();
    return true;
}

void TConversionRun::EndControls()
{
    FWindow.EnableControls(true, true);
    FWindow.SetRunCommands(AnyItemChecked(), false, false);
}

bool AnyItemChecked()
{
    const auto& files = App().MediaFiles;
    return std::any_of(files.begin(), files.end(), [](const TMediaFile& f) { return f.Checked; });
}

void TConversionRun::QuorvelTerminate(TObject*, const TTerminateInfo& ATerminateInfo)
{
    TApplicationData& app = App();
    const TTerminateInfo& info = ATerminateInfo;
    if (info.TaskIndex >= 0) {
        if (FItemFinished.size() < app.MediaFiles.size())
            FItemFinished.resize(app.MediaFiles.size(), false);
        if (info.Exception) {
            // The row's hint says what the message says.
            MarkTaskFailed(info.TaskIndex, info.EngineFailure ? TaskRefusalText({}, info) : info.ExceptionMsg);
        } else if (TaskEndedWhole(info)) {
            // It shows its end from here on, whatever a Stop pressed since:
            // "100%" (99 for a part of a join's first pass) or "Warning".
            const bool firstPass = JoinAllVideos && !JoinConvertedFilesNow;
            for (const std::size_t i : ItemsOfTask(info.TaskIndex))
                FItemFinished[i] = true;
            if (!MarkTaskWarning(info)) {
                for (const std::size_t i : ItemsOfTask(info.TaskIndex)) {
                    app.MediaFiles[i].StatusS = firstPass ? 99.0f : 100.0f;
                    if (i < FConvertedTime.size())
                        FConvertedTime[i] = -1;
                }
            }
            FWindow.RepaintQueue();
        }
    } else if (info.Finished) {
        FinishRun();
    }
    if (info.Exception) {
        ProcessUpdateTimerEnabled = false;
        // What the engine could not do with the file and the preset is the
        // user's to know; only a fault of the program is worth a report.
        if (info.EngineFailure) {
            std::vector<std::string> names;
            for (const std::size_t i : ItemsOfTask(info.TaskIndex))
                names.push_back(app.MediaFiles[i].SourceTitleExt);
            FWindow.ShowError(TaskRefusalText(names, info));
        } else {
            SendErrorReport(TranslateText("Conversion terminated with error") + ": " + info.ExceptionMsg,
                            "CLM_Terminate");
        }
        AddLogLine(info.ExceptionMsg);
    }
}

std::string TConversionRun::TaskRefusalText(const std::vector<std::string>& ANames, const TTerminateInfo& AInfo) const
{
    return RefusalOfOutput(ANames, AInfo.ExceptionMsg,
                           AInfo.OutputFileNames.empty() ? std::string() : AInfo.OutputFileNames[0],
                           FRunFolder);
}

void TConversionRun::FinishRun()
{
    TApplicationData& app = App();
    app.TaskInputOptions.clear();
    app.TaskOutputOptions.clear();
    const bool firstPassEnd = JoinAllVideos && !JoinConvertedFilesNow;
    const bool stopped = StopMark == 1;
    const bool clean = !stopped && !FRunFailed;
    bool shuttingDown = false;
    SetRunning(false);
    if (!firstPassEnd) {
        if (ShutdownComputer && clean) {
            FWindow.SaveSettings();
            shuttingDown = ShutdownWindows();
            if (!shuttingDown)
                EndControls();
        } else {
            if (clean)
                AddLogLine(TranslateText(RunWarned() ? "Conversion finished with warnings."
                                                     : "Conversion successfully done."));
            EndControls();
        }
    }
    ProcessUpdateTimerEnabled = false;
    if (firstPassEnd) {
        if (clean) {
            JoinConvertedFilesNow = true;
            FSetUpFailure.clear();
            StartButtonClick();
            if (FRunning)
                return;
            // The second pass could not start (its error is shown): the
            // parts stay where they are and the queue is the user's again.
            // In the second pass task 0 stands for every part: the flag is
            // cleared only once they all say why.
            std::string why = TranslateText("The parts could not be joined.");
            if (!FSetUpFailure.empty())
                why += " " + FSetUpFailure;
            MarkTaskFailed(0, why);
            JoinConvertedFilesNow = false;
            FWindow.RepaintQueue();
            EndControls();
            return;
        }
        StopMark = 0;
        // The other parts are not joined: because the user stopped, or
        // because a part failed.
        const std::string why = stopped ? TranslateText("Stopped by the user.")
                                        : TranslateText("Not joined: another part of the join failed.");
        if (!stopped)
            AddLogLine(why);
        for (std::size_t i = 0; i < app.MediaFiles.size(); ++i) {
            TMediaFile& item = app.MediaFiles[i];
            if (item.Checked && !Judged(i)) {
                item.StatusS = -2;
                item.Status = TranslateText("Cancelled");
                item.StatusReason = why;
            }
        }
        FWindow.RepaintQueue();
        EndControls();
        ExitCleanUp();  // the parts of a stopped join go with it
        return;
    }
    JoinConvertedFilesNow = false;
    for (std::size_t i = 0; i < app.MediaFiles.size(); ++i) {
        TMediaFile& item = app.MediaFiles[i];
        if (!item.Checked)
            continue;
        if (i < FItemFailed.size() && FItemFailed[i])
            continue;  // stays checked, shows "Failed"
        if (i < FItemWarned.size() && FItemWarned[i]) {
            item.Checked = false;  // converted, with its warning kept
            MarkJoinMade(item);
            continue;
        }
        const bool finished = i < FItemFinished.size() && FItemFinished[i];
        if (!stopped) {
            item.StatusS = 100;
            item.Status = "100%";
        } else if (!finished || item.StatusS < 100) {
            item.StatusS = -2;
            item.Status = TranslateText("Cancelled");
            item.StatusReason = TranslateText("Stopped by the user.");
        } else {
            item.Status = "100%";
        }
        item.Checked = false;
        // Unchecked by the run, a part still tells of the joined file.
        MarkJoinMade(item);
    }
    StopMark = 0;
    // The run's own intermediates (join parts, overlay pictures) go as it ends.
    ExitCleanUp();
    FWindow.RepaintQueue();
    // A failed item stays checked: Convert is there to try it again.
    FWindow.SetRunCommands(AnyItemChecked(), false, false);
    if (OpenOutputFolder && !ShutdownComputer && !shuttingDown && !Closing)
        FWindow.OpenFolder(app.OutputFolder);
}

void TConversionRun::QuorvelVideoInputHook(TObject*, THookInfo* AHookInfo)
{
    const auto& overlays = App().TaskTextOverlays;
    if (AHookInfo == nullptr || AHookInfo->Bitmap == nullptr || AHookInfo->TaskIndex < 0 ||
        AHookInfo->TaskIndex >= static_cast<int>(overlays.size()))
        return;
    const TTextOverlay& overlay = overlays[static_cast<std::size_t>(AHookInfo->TaskIndex)];
    TCanvas* canvas = AHookInfo->Bitmap->Canvas();
    if (overlay.Font != nullptr)
        canvas->Font()->Assign(overlay.Font);
    canvas->TextOut(overlay.X, overlay.Y, overlay.Text);
}

bool TConversionRun::ShutdownWindows()
{
    try {
        // logind decides whether this user may power off; nothing is forced.
        if (Launcher && Launcher({"systemctl", "poweroff"}))
            return true;
        FWindow.ShowPlainMessage("Exit Error", "systemctl poweroff Failed");
    } catch (const std::exception&) {
        SendErrorReport("Error trying shut down the Windows", "CLM_Shut");
    }
    return false;
}
