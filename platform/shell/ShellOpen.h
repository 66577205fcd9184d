#pragma once
// Opening web pages, mail messages and folders with the user's programs
// (xdg-open, started directly without a shell). Only http:, https: and
// mailto: addresses and existing folders are opened; anything else is
// refused, so a text from a file can never start a program.
#include <functional>
#include <string>
#include <string_view>

// Called in the main thread when an opener that started has ended: Opened
// is false when it ended with a failure status (it found no program for the
// target). A stand-in opener (SetShellOpenHandler) that took the target ends
// at once, opened.
using TShellOpenEnded = std::function<void(bool Opened)>;

// Starts the opener for Target without waiting for it; false when Target is
// refused or the opener could not be started (OnEnded is then never
// called). OnEnded, when given, runs later, once the opener has ended.
bool ShellOpen(const std::string& Target, TShellOpenEnded OnEnded = {});

// Starts the opener for an existing file or folder (an absolute path),
// which the user chose to open; false when it is missing or the opener
// could not be started. The path is one argument, whatever it holds.
bool ShellOpenPath(const std::string& Path);

// "%XX" for every byte but the unreserved characters (letters, digits,
// "-._~"), for addresses built from texts; KeepSlashes leaves "/" as it is,
// for the path of a file: address or a trash entry.
std::string PercentEncode(std::string_view Text, bool KeepSlashes = false);

// Tests replace the opener; an empty function restores xdg-open.
using TShellOpenHandler = std::function<bool(const std::string& Target)>;
void SetShellOpenHandler(TShellOpenHandler Handler);
// Whether ShellOpen would accept Target.
bool ShellOpenAllowed(const std::string& Target);
