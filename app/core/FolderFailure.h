#pragma once
// Failures that are the user's disk or folder, not the format: a disk with
// no room, a folder the user may not write into, a read-only disk. The
// engine ends such a failure's text with the system's reason; the texts
// here name the folder and say what to change, in the user's language.
#include <string>

// "Cannot write into the folder "F": <the system's reason>" and, on the
// next line, what to change (make room, choose another folder, shorten the
// title), worded for the folder of recordings when ARecording, else for
// the output folder; "" when AEngineText is not a failure of the folder.
std::string FolderFailureText(const std::string& AFolder, const std::string& AEngineText, bool ARecording);
