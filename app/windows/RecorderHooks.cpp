#include "app/windows/RecorderHooks.h"

#include "app/core/AppData.h"
#include "app/windows/FreeHandWindow.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/PreferForm.h"
#include "app/windows/RecForm.h"
#include "app/windows/UpdaterForm.h"
#include "app/core/Translation.h"
#include "app/core/TaskBuilder.h"
#include "platform/rtl/Files.h"

#include <filesystem>
#include <set>
#include <system_error>

namespace {

// A recording kept in the temporary folder (which a user may empty) goes
// into the output folder under a free name; where it cannot, it stays.
std::string MoveRecordingToFolder(const std::string& File, const std::string& Folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (Folder.empty() || !fs::is_directory(Folder, ec))
        return File;
    if (fs::equivalent(ExtractFileDir(File), Folder, ec))
        return File;
    std::set<std::string> taken;
    const std::string name = ExtractFileName(File);
    const std::string ext = ExtractFileExt(name);
    const std::string target = FreeOutputName(Folder, name.substr(0, name.size() - ext.size()), ext, taken);
    fs::rename(File, target, ec);
    if (!ec)
        return target;
    // Another file system: copied, and the original removed once the copy is whole.
    fs::copy_file(File, target, fs::copy_options::none, ec);
    if (ec) {
        fs::remove(target, ec);
        return File;
    }
    fs::remove(File, ec);
    return target;
}

}  // namespace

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
        std::string file = App().RecordedFile;
        if (!file.empty() && FileExists(file))
            file = App().RecordedFile = MoveRecordingToFolder(file, F.edDestinationFolder->Text());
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
