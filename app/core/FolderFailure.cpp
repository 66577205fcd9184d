#include "app/core/FolderFailure.h"

#include "app/core/PresetFiles.h"
#include "app/core/Translation.h"
#include "engine/common/FFTexts.h"
#include "platform/rtl/Files.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

enum class TFolderCause { NoRoom, TooLarge, NoPermission, ReadOnly, NameTooLong };

struct TCauseCode {
    int Code;
    TFolderCause Cause;
};

// A file grown past what its disk takes (a FAT32 disk's 4 GB) is not a
// full disk: room made there would not help.
constexpr TCauseCode CauseCodes[] = {
    {ENOSPC, TFolderCause::NoRoom},         {EDQUOT, TFolderCause::NoRoom},
    {EFBIG, TFolderCause::TooLarge},        {EACCES, TFolderCause::NoPermission},
    {EPERM, TFolderCause::NoPermission},    {EROFS, TFolderCause::ReadOnly},
    {ENAMETOOLONG, TFolderCause::NameTooLong},
};

bool EndsWith(const std::string& AText, const std::string& AEnd)
{
    return AText.size() >= AEnd.size() && AText.compare(AText.size() - AEnd.size(), AEnd.size(), AEnd) == 0;
}

// The system's reason as the engine writes it (": " and the code's text).
std::string ReasonOf(const std::string& AEngineText, int ACode)
{
    const std::string reason = ErrorCodeMessage(AVERROR(ACode));
    return EndsWith(AEngineText, ": " + reason) ? reason : std::string();
}

struct TAdvice {
    TFolderCause Cause;
    TFolderSetting Setting;
    bool Recording;
    const char* Text;
};

// What to change, in the words of the setting that places the file.
constexpr TAdvice Advices[] = {
    {TFolderCause::NoRoom, TFolderSetting::OutputFolder, false,
     "Make room on that disk or choose an output folder on another disk, then convert it again."},
    {TFolderCause::TooLarge, TFolderSetting::OutputFolder, false,
     "The file grew larger than that disk takes (4 GB on a FAT32 disk): choose an output folder on another disk, "
     "then convert it again."},
    {TFolderCause::NoPermission, TFolderSetting::OutputFolder, false,
     "Choose an output folder that you may write into, then convert it again."},
    {TFolderCause::ReadOnly, TFolderSetting::OutputFolder, false,
     "The disk only reads: choose an output folder on another disk, then convert it again."},
    {TFolderCause::NameTooLong, TFolderSetting::OutputFolder, false,
     "Shorten the output title or choose an output folder with a shorter name, then convert it again."},
    {TFolderCause::NoRoom, TFolderSetting::TemporaryFolder, false,
     "Make room on that disk or choose a temporary folder on another disk in Preferences, then convert it again."},
    {TFolderCause::TooLarge, TFolderSetting::TemporaryFolder, false,
     "The file grew larger than that disk takes (4 GB on a FAT32 disk): choose a temporary folder on another disk "
     "in Preferences, then convert it again."},
    {TFolderCause::NoPermission, TFolderSetting::TemporaryFolder, false,
     "Choose a temporary folder that you may write into in Preferences, then convert it again."},
    {TFolderCause::ReadOnly, TFolderSetting::TemporaryFolder, false,
     "The disk only reads: choose a temporary folder on another disk in Preferences, then convert it again."},
    {TFolderCause::NameTooLong, TFolderSetting::TemporaryFolder, false,
     "Choose a temporary folder with a shorter name in Preferences, then convert it again."},
    {TFolderCause::NoRoom, TFolderSetting::TemporaryFolder, true,
     "Make room on that disk or choose a temporary folder on another disk in Preferences, then record again."},
    {TFolderCause::TooLarge, TFolderSetting::TemporaryFolder, true,
     "The file grew larger than that disk takes (4 GB on a FAT32 disk): choose a temporary folder on another disk "
     "in Preferences, then record again."},
    {TFolderCause::NoPermission, TFolderSetting::TemporaryFolder, true,
     "Choose a temporary folder that you may write into in Preferences, then record again."},
    {TFolderCause::ReadOnly, TFolderSetting::TemporaryFolder, true,
     "The disk only reads: choose a temporary folder on another disk in Preferences, then record again."},
    {TFolderCause::NameTooLong, TFolderSetting::TemporaryFolder, true,
     "Choose a temporary folder with a shorter name in Preferences, then record again."},
};

std::string FolderCauseAdvice(TFolderCause ACause, TFolderSetting ASetting, bool ARecording)
{
    // The files the format's extra parameters place: whatever the cause,
    // the parameter is what moves them.
    if (ASetting == TFolderSetting::PassLog)
        return TranslateText("The two-pass log is written there: name it in another folder with -passlogfile in the "
                             "format's extra parameters, then convert it again.") +
               "\r\n" + ExtraParametersPlaceText();
    if (ASetting == TFolderSetting::VideoStats)
        return TranslateText("The statistics file of -vstats_file is written there: name it in another folder in "
                             "the format's extra parameters, then convert it again.") +
               "\r\n" + ExtraParametersPlaceText();
    for (const TAdvice& a : Advices)
        if (a.Cause == ACause && a.Setting == ASetting && a.Recording == ARecording)
            return TranslateText(a.Text);
    return {};
}

// The file named between APrefix and ASuffix at the start of the engine's
// text, or "" when the text is not of that kind.
std::string NamedFile(const std::string& AText, const std::string& APrefix, const std::string& ASuffix)
{
    if (AText.rfind(APrefix, 0) != 0)
        return {};
    const std::size_t end = AText.rfind(ASuffix);
    return end == std::string::npos || end < APrefix.size() ? std::string()
                                                              : AText.substr(APrefix.size(), end - APrefix.size());
}

// A name without a folder is made in the process's current folder.
std::string FolderOfNamed(const std::string& AName)
{
    return ExtractFileDir(ExpandFileName(AName));
}

}  // namespace

TFailedFile FailedFileOf(const std::string& AEngineText, const std::string& AOutputDir,
                         const TFailedFile& AOutputPlace)
{
    // The engine's own words for the two files the format's extra parameters
    // make beside the output or where they name.
    struct TNamed {
        const char* Prefix;
        const char* Suffix;
        TFolderSetting Setting;
    };
    static const TNamed named[] = {
        {"Cannot write log file ", " for pass-1 encoding: ", TFolderSetting::PassLog},
        {"Cannot use log file ", " for two-pass encoding: ", TFolderSetting::PassLog},
        {"fopen fail: ", ": ", TFolderSetting::VideoStats},
    };
    for (const TNamed& n : named) {
        const std::string file = NamedFile(AEngineText, n.Prefix, n.Suffix);
        if (file.empty())
            continue;
        const std::string folder = FolderOfNamed(file);
        // The output folder as the user typed it may be relative or hold
        // "." and "..": the same folder either way.
        if (!AOutputDir.empty() && ExcludeTrailingPathDelimiter(folder) ==
                                       ExcludeTrailingPathDelimiter(ExpandFileName(AOutputDir)))
            return AOutputPlace;
        return {folder, n.Setting};
    }
    return AOutputPlace;
}

std::string FolderFailureText(const TFailedFile& AFile, const std::string& AEngineText, bool ARecording)
{
    if (AFile.Reading) {
        // A file the run itself wrote there and cannot read back: only a
        // folder it may not read, or a name too long, is the folder's.
        for (const TCauseCode& c : CauseCodes) {
            if (c.Cause != TFolderCause::NoPermission && c.Cause != TFolderCause::NameTooLong)
                continue;
            if (const std::string reason = ReasonOf(AEngineText, c.Code); !reason.empty())
                return TranslateText("Cannot read from the folder") + " \"" + AFile.Folder + "\": " + reason +
                       "\r\n" +
                       (c.Cause == TFolderCause::NoPermission
                            ? TranslateText("Choose a temporary folder that you may read and write in Preferences, "
                                            "then convert it again.")
                            : FolderCauseAdvice(c.Cause, AFile.Setting, ARecording));
        }
        return {};
    }
    for (const TCauseCode& c : CauseCodes)
        if (const std::string reason = ReasonOf(AEngineText, c.Code); !reason.empty())
            return TranslateText("Cannot write into the folder") + " \"" + AFile.Folder + "\": " + reason + "\r\n" +
                   FolderCauseAdvice(c.Cause, AFile.Setting, ARecording);
    return {};
}
