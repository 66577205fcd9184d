#pragma once
// How the program is put together, in one place for `main` and for the tests
// that must see the windows as the program makes them: the classes the
// stored descriptions name, the hooks that connect the windows' units, the
// roads into the queue (open dialog, recorder), and the fifteen windows in
// their fixed order.
#include <string>

struct TCommandLineFiles;

// The recorder's hand-off: a finished recording joins the queue through the
// main window; one the queue does not take is reported with its place.
void LoadRecording(const std::string& Path);

// The files named on the command line, once the main window runs: names that
// are no file are said in one message and written in the events log, the
// others join the queue as dropped files do.
void OpenCommandLineFiles(const TCommandLineFiles& Files);

// Registers the classes and installs every hook. ProgramFolder is where the
// descriptions' pictures are ("pictures" inside it).
void WireProgram(const std::string& ProgramFolder);

// Creates the windows in the program's order: the main window first (its
// creation runs while no other window exists), then the picker, clip, crop
// and settings windows, the small windows, DVD information, loading,
// recorder, area, preferences and updater. Reports made from then on show in
// the error window.
void CreateProgramWindows();

// Frees the windows CreateProgramWindows made, the last made first, and
// clears their global pointers (tests; the program ends with its message loop).
void FreeProgramWindows();
