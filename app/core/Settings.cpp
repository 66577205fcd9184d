/*
 * Moves settings between one registry key and the shared App() state. ReadSettings takes the
 * values whose stored type fits, leaves the others at the defaults set beforehand, then repairs
 * values out of range. SaveSettings writes the state back, drops a last-edited preset that no
 * longer exists and then has the custom presets saved. The fingerprint of unloaded custom rows
 * shares the key but has its own read and write functions.
 */
#include "app/core/Settings.h"

#include "app/core/AppData.h"
#include "app/core/AppFolders.h"
#include "app/core/ErrorReport.h"
#include "app/core/PresetFiles.h"
#include "app/core/Translation.h"
#include "platform/classes/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"

namespace {

// Entry i here goes with entry i of LastEditedFields and of App().LastEditedValues, so the three
// orders must change together.
constexpr const char* kLastEditedNames[9] = {"videocodecname", "videobitrate", "framerate",
                                             "videowidth",     "videoheight",  "audiocodecname",
                                             "audiobitrate",   "samplerate",   "channels"};

// The primary language of the system's user interface (10: Spanish).
int GetUILanguageId() { return GetSystemDefaultUILanguage() & 0xFF; }

// A value stored as another kind counts as absent: "language" kept as text is skipped. Expandable
// strings pass as strings.
bool HasType(TRegistry& reg, const char* name, TRegDataType type)
{
    if (!reg.ValueExists(name))
        return false;
    const TRegDataType t = reg.GetDataType(name);
    return t == type || (type == rdString && t == rdExpandString);
}

// Leaves target untouched when the value is absent, which is how defaults survive; a stored empty
// string does replace it.
void ReadString(TRegistry& reg, const char* name, std::string& target)
{
    if (HasType(reg, name, rdString))
        target = reg.ReadString(name);
}

void ReadInteger(TRegistry& reg, const char* name, std::int32_t& target)
{
    if (HasType(reg, name, rdInteger))
        target = reg.ReadInteger(name);
}

// The nine values of a preset, in the order they are stored.
std::array<std::string*, 9> LastEditedFields(TFormat& f)
{
    return {&f.VideoCodecName, &f.VideoBitRate, &f.FrameRate, &f.Width, &f.Height,
            &f.AudioCodecName, &f.AudioBitRate, &f.SampleRate, &f.Channel};
}

}  // namespace

void ReadSettings()
{
    auto& app = App();
    TRegistry reg(KEY_READ);
    reg.SetRootKey(HKEY_CURRENT_USER);
    // Set before the key is opened, so that this default also holds when the early return below is
    // taken.
    if (app.OpenVideoDialogPath.empty())
        app.OpenVideoDialogPath = app.MyVideosFolder;
    if (!reg.OpenKeyReadOnly(RegistryKey)) {
        // Spanish of Spain is 0x0C0A; its low byte 0x0A gives 10 and picks language index 1.
        if (GetUILanguageId() == 10)
            app.LanguageIndex = 1;
        return;
    }
    ReadString(reg, "OutputPath", app.OutputPath);
    if (HasType(reg, "OpenVideoDialogPath", rdString)) {
        const std::string dir = reg.ReadString("OpenVideoDialogPath");
        // A deleted folder falls back to the videos folder.
        app.OpenVideoDialogPath = DirectoryExists(dir) ? dir : app.MyVideosFolder;
    }
    ReadString(reg, "ScreenShotsPath", app.ScreenShotsPath);
    ReadInteger(reg, "recentformatind", app.RecentFormatIndex);
    ReadInteger(reg, "recentprofileind", app.RecentProfileIndex);
    ReadInteger(reg, "lasteditedformatind", app.LastEditedFormatIndex);
    ReadInteger(reg, "lasteditedprofileind", app.LastEditedProfileIndex);
    for (std::size_t i = 0; i < 9; ++i)
        ReadString(reg, kLastEditedNames[i], app.LastEditedValues[i]);
    ReadInteger(reg, "language", app.LanguageIndex);
    ReadInteger(reg, "CustomCPUNumber", app.CustomCPUNumber);
    ReadString(reg, "TempFilesFolder", app.TempFilesFolder);
    if (HasType(reg, "UseAllCPUs", rdInteger))
        app.UseAllCPUs = reg.ReadInteger("UseAllCPUs") != 0;
    reg.CloseKey();

    // Values no run could have written fall back to the defaults.
    if (app.RecentProfileIndex < 0 || app.RecentFormatIndex < 0)
        app.RecentProfileIndex = app.RecentFormatIndex = 0;
    // The two indices name one preset together, so one negative half voids both: profile 3 with
    // format -1 becomes -1 and -1. The upper bounds wait for SaveSettings, which compares them
    // with App().Profiles.
    if (app.LastEditedProfileIndex < 0 || app.LastEditedFormatIndex < 0)
        app.LastEditedProfileIndex = app.LastEditedFormatIndex = -1;
    if (app.LanguageIndex < 0)
        app.LanguageIndex = 0;
    if (app.CustomCPUNumber < 1)
        app.CustomCPUNumber = 1;
    if (app.TempFilesFolder.empty())
        app.TempFilesFolder = app.FallbackTempFolder;
}

void SaveSettings()
{
    auto& app = App();
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(RegistryKey, true))
            throw ERegistryException("Cannot open the settings key");
        reg.WriteString("OutputPath", app.OutputPath);
        // Without an opened file the stored folder stays as it was; with "/videos/a.avi" first in
        // the list, "/videos" is stored.
        if (!app.OpenDialogFiles.empty())
            reg.WriteString("OpenVideoDialogPath", ExtractFileDir(app.OpenDialogFiles.front()));
        reg.WriteString("ScreenShotsPath", app.ScreenShotsPath);
        reg.WriteInteger("recentformatind", app.RecentFormatIndex);
        reg.WriteInteger("recentprofileind", app.RecentProfileIndex);
        reg.WriteInteger("language", app.LanguageIndex);
        reg.WriteBool("UseAllCPUs", app.UseAllCPUs);
        reg.WriteInteger("CustomCPUNumber", app.CustomCPUNumber);
        reg.WriteString("TempFilesFolder", app.TempFilesFolder);

        // Signed, because the indices may be -1: compared with an unsigned size, -1 would turn
        // into a huge number.
        const int profiles = static_cast<int>(app.Profiles.size());
        // With three profiles an index of 3 is past the end and becomes -1. The second branch
        // first makes sure that the profile index is not negative, because it then indexes
        // Profiles.
        if (app.LastEditedProfileIndex >= profiles)
            app.LastEditedProfileIndex = -1;
        else if (app.LastEditedProfileIndex >= 0 &&
                 app.LastEditedFormatIndex >=
                     static_cast<int>(app.Profiles[static_cast<std::size_t>(app.LastEditedProfileIndex)].Formats.size()))
            app.LastEditedFormatIndex = -1;
        if (app.LastEditedProfileIndex < 0 || app.LastEditedFormatIndex < 0) {
            // The nine strings of an earlier save stay in the key; the -1 pair says that no preset
            // goes with them.
            reg.WriteInteger("lasteditedformatind", -1);
            reg.WriteInteger("lasteditedprofileind", -1);
        } else {
            reg.WriteInteger("lasteditedformatind", app.LastEditedFormatIndex);
            reg.WriteInteger("lasteditedprofileind", app.LastEditedProfileIndex);
            TFormat& f = app.Profiles[static_cast<std::size_t>(app.LastEditedProfileIndex)]
                             .Formats[static_cast<std::size_t>(app.LastEditedFormatIndex)];
            const auto fields = LastEditedFields(f);
            for (std::size_t i = 0; i < 9; ++i)
                reg.WriteString(kLastEditedNames[i], *fields[i]);
        }
        reg.CloseKey();
    } catch (const Exception&) {
        SendErrorReport(TranslateText("Error writing data to Registry"), "CLM_RegDataWrite");
    }
    // Outside the try block, so a registry failure does not keep the custom presets from being
    // saved.
    if (!app.AppDataFolder.empty() && DirectoryExists(app.AppDataFolder))
        SaveCustomProfiles();
}

namespace {
constexpr const char* kToldCustomRows = "CustomRowsTold";
}

std::string ReadToldCustomRows()
{
    // Stays "" when the key or the value is missing, has another type or cannot be read, so all of
    // these count as nothing told.
    std::string told;
    try {
        TRegistry reg(KEY_READ);
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKeyReadOnly(RegistryKey))
            ReadString(reg, kToldCustomRows, told);
    } catch (const Exception&) {
        told.clear();
    }
    return told;
}

void WriteToldCustomRows(const std::string& AFingerprint)
{
    try {
        TRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (reg.OpenKey(RegistryKey, true))
            reg.WriteString(kToldCustomRows, AFingerprint);
    } catch (const Exception&) {
        // Told again at the next start: nothing is lost.
    }
}
