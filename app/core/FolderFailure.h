#pragma once
// Failures that are the user's disk or folder, not the format: a disk with
// no room, a file larger than its disk takes, a folder the user may not
// write into, a read-only disk. The engine ends such a failure's text with
// the system's reason; the texts here name the folder of the file that
// failed and the setting that changes it, in the user's language.
#include <string>

// The setting that places a file a task writes.
enum class TFolderSetting {
    OutputFolder,     // the main window's output folder
    TemporaryFolder,  // the temporary folder of Preferences (a join's parts, recordings)
    PassLog,          // the two-pass log: -passlogfile of the format's extra parameters
    VideoStats,       // -vstats_file of the format's extra parameters
};

struct TFailedFile {
    std::string Folder;
    TFolderSetting Setting = TFolderSetting::OutputFolder;
    bool Reading = false;  // the task failed to read the file (a join's part), not to write it
};

// The file a task's failure is about. The engine names the two-pass log and
// the -vstats file in its text (a name without a folder is in the process's
// current folder): beside the output (in AOutputDir) they are placed as the
// output is, elsewhere by the format's extra parameters. Any other failure
// is the output's, told as AOutputPlace.
TFailedFile FailedFileOf(const std::string& AEngineText, const std::string& AOutputDir,
                         const TFailedFile& AOutputPlace);

// "Cannot write into the folder "F": <the system's reason>" ("Cannot read
// from the folder" for a file the task reads) and, on the
// next line, what to change (make room, choose another folder, shorten the
// title) in the setting that places the file; worded for recording again
// when ARecording, else for converting again. "" when AEngineText is not a
// failure of the folder.
std::string FolderFailureText(const TFailedFile& AFile, const std::string& AEngineText, bool ARecording);
