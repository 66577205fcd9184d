/*
 * Connects the program's units, then creates and frees its windows from one ordered table.
 * WireProgram comes first, since the windows are built from descriptions whose classes and picture
 * folder it sets. CreateProgramWindows walks the table forwards and FreeProgramWindows backwards,
 * both through the windows' global pointers. The two functions that bring files into the queue
 * need the main window and do nothing without it.
 */
#include "app/windows/ProgramWindows.h"

#include "app/core/ErrorReport.h"
#include "app/core/EventsLog.h"
#include "app/core/StartUp.h"
#include "app/core/Translation.h"
#include "app/windows/AboutForm.h"
#include "app/windows/ClipForm.h"
#include "app/windows/CropForm.h"
#include "app/windows/DVDInfoForm.h"
#include "app/windows/EditorHooks.h"
#include "app/windows/ErrorForm.h"
#include "app/windows/FileInfoForm.h"
#include "app/windows/FreeHandWindow.h"
#include "app/windows/LoadForm.h"
#include "app/windows/LogForm.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/MainWindowQueue.h"
#include "app/windows/PreferForm.h"
#include "app/windows/ProfilePickerForm.h"
#include "app/windows/RecForm.h"
#include "app/windows/RecorderHooks.h"
#include "app/windows/SettingsForm.h"
#include "app/windows/UpdaterForm.h"
#include "platform/classes/FormReader.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/SysUtils.h"

#include <functional>
#include <vector>

namespace {

// How to make and free each window through its global pointer.
struct TProgramWindow {
    std::function<void()> Create, Free;
};

template <class T>
TProgramWindow Window(T*& Global)
{
    // Both lambdas capture the global pointer by reference, so they see its value at the time of
    // the call, not the null it may hold when the table is built.
    return {[&Global] { Application->CreateForm(Global); },
            [&Global] {
                if (Global)
                    Global->Free();
                // Clearing the pointer makes a second Free harmless and lets Create be used again.
                Global = nullptr;
            }};
}

const std::vector<TProgramWindow>& ProgramWindows()
{
    // The order matters: the first form made by CreateForm becomes the application's main form, so
    // MainForm has to stay at the head.
    static const std::vector<TProgramWindow> windows = {
        Window(MainForm),   Window(proform),      Window(ClipForm),     Window(CropForm),
        Window(settingsform), Window(LogForm),    Window(AboutForm),    Window(FileInfoForm),
        Window(ErrorForm),  Window(DVDInfoForm),  Window(LoadForm),     Window(RecForm),
        Window(FreeHandWindow), Window(PreferForm), Window(UpdaterForm)};
    return windows;
}

}  // namespace

void LoadRecording(const std::string& Path)
{
    // A recording the queue does not take stays where it was made, and the
    // user is told where.
    if (MainForm && !AddMediaFiles(*MainForm, {Path})) {
        const std::string text = TranslateText("The recording is kept in") + ": " + Path;
        AddLogLine(text);
        ConversionPrompts().Inform(*MainForm, text, mtInformation);
    }
}

void OpenCommandLineFiles(const TCommandLineFiles& Files)
{
    if (!MainForm)
        return;
    // With two missing names and one found, this writes two log lines, shows one message, and then
    // adds the one file.
    if (!Files.Missing.empty()) {
        for (const std::string& name : Files.Missing)
            AddLogLine(MissingFileLogLine(name));
        ConversionPrompts().Inform(*MainForm, MissingFilesText(Files.Missing), mtInformation);
    }
    if (!Files.Found.empty())
        AddMediaFiles(*MainForm, Files.Found);
}

void WireProgram(const std::string& ProgramFolder)
{
    // The delimiter is added only when absent, so the folder may be given with or without it.
    SetFormPictureFolder(IncludeTrailingPathDelimiter(ProgramFolder) + "pictures");
    RegisterApplicationClasses();
    InstallQueueHooks();
    InstallConversionHooks();
    InstallEditorHooks();
    InstallRecorderHooks();
    FileChooser() = ChooseFilesInOpenDialog;
    RecordingLoader() = LoadRecording;
}

void CreateProgramWindows()
{
    for (const TProgramWindow& w : ProgramWindows())
        w.Create();
    // This has to follow the loop, because ErrorForm is null until its entry has run.
    SetErrorReportWindow(ErrorForm);
}

void FreeProgramWindows()
{
    // Detached before the windows go, so that a report made during the teardown is not sent to a
    // freed window.
    SetErrorReportWindow(nullptr);
    const auto& windows = ProgramWindows();
    for (auto w = windows.rbegin(); w != windows.rend(); ++w)
        w->Free();
    Application->SetMainForm(nullptr);
}
