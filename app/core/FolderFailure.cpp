#include "app/core/FolderFailure.h"

#include "app/core/Translation.h"
#include "engine/common/FFTexts.h"

#include <cerrno>

extern "C" {
#include <libavutil/error.h>
}

namespace {

enum class TFolderCause { NoRoom, NoPermission, ReadOnly, NameTooLong };

struct TCauseCode {
    int Code;
    TFolderCause Cause;
};

// A file grown past what its disk or its user may hold is no room too.
constexpr TCauseCode CauseCodes[] = {
    {ENOSPC, TFolderCause::NoRoom},         {EDQUOT, TFolderCause::NoRoom},
    {EFBIG, TFolderCause::NoRoom},          {EACCES, TFolderCause::NoPermission},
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

std::string FolderCauseAdvice(TFolderCause ACause, bool ARecording)
{
    switch (ACause) {
    case TFolderCause::NoRoom:
        return TranslateText(ARecording ? "Make room on that disk or choose a folder for recordings on another disk, "
                                          "then record again."
                                        : "Make room on that disk or choose an output folder on another disk, then "
                                          "convert it again.");
    case TFolderCause::NoPermission:
        return TranslateText(ARecording ? "Choose a folder for recordings that you may write into, then record again."
                                        : "Choose an output folder that you may write into, then convert it again.");
    case TFolderCause::ReadOnly:
        return TranslateText(ARecording ? "The disk only reads: choose a folder for recordings on another disk, then "
                                          "record again."
                                        : "The disk only reads: choose an output folder on another disk, then "
                                          "convert it again.");
    case TFolderCause::NameTooLong:
        return TranslateText("Shorten the output title or choose an output folder with a shorter name, then convert "
                             "it again.");
    }
    return {};
}

}  // namespace

std::string FolderFailureText(const std::string& AFolder, const std::string& AEngineText, bool ARecording)
{
    for (const TCauseCode& c : CauseCodes)
        if (const std::string reason = ReasonOf(AEngineText, c.Code); !reason.empty())
            return TranslateText("Cannot write into the folder") + " \"" + AFolder + "\": " + reason + "\r\n" +
                   FolderCauseAdvice(c.Cause, ARecording);
    return {};
}
