#include "app/windows/RecorderHooks.h"

#include "app/core/AppData.h"
#include "app/windows/FreeHandWindow.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/PreferForm.h"
#include "app/windows/RecForm.h"
#include "app/windows/UpdaterForm.h"
#include "app/core/Translation.h"
#include "platform/rtl/Files.h"

std::function<void(const std::string& Path)>& RecordingLoader()
{
    static std::function<void(const std::string&)> loader;
    return loader;
}

void InstallRecorderHooks()
{
    TFreeHandWindow::RegisterClasses();
    auto& hooks = MainFormHooks();
    hooks.Record = [](TMainForm& F) {
        if (!RecForm)
            return;
        // The queue holds files or DVD titles, never both: with titles queued
        // the user is asked before recording, not after, so a recording is
        // never made only to be dropped.
        if (!MakeRoomForFiles(F))
            return;
        App().RecordedFile.clear();
        SelectedAreaText = TranslateText("Selected Area");
        HoldDownText = TranslateText("Hold down mouse and draw rectangle");
        RecForm->ShowModal();
        // Only a recording that was started and left a file is loaded.
        const std::string file = App().RecordedFile;
        if (!file.empty() && FileExists(file) && RecordingLoader())
            RecordingLoader()(file);
    };
    hooks.RecorderHotKey = [](TMainForm&, int Id) {
        if (RecForm)
            RecForm->HotKey(Id);
    };
    hooks.Preferences = [](TMainForm&) {
        if (PreferForm)
            PreferForm->ShowModal();
    };
    hooks.CheckForUpdates = [](TMainForm&) {
        if (UpdaterForm)
            UpdaterForm->CheckNow();
    };
    hooks.FirstUpdateCheck = [](TMainForm&) {
        if (UpdaterForm)
            UpdaterForm->ScheduleFirstCheck();
    };
}
