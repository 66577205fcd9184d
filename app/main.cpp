// Tarnello's entry point. It picks where windows live (an X display when one
// is reachable, else the memory screen), creates the application's windows
// from their stored descriptions in their fixed order (the main window
// first, so its creation runs before any other window exists) and runs the
// message loop until the main window closes.
//
// Files named on the command line (a desktop's "Open with", `tarnello a.mp4`)
// join the queue once the main window runs, as if dropped on it; a name that
// is no file is left out and said: on stderr, in a message and in the events
// log.
//
// SIGTERM and SIGINT end the program as closing its main window does,
// without a question, whatever window is open; a second one ends it at once.
//
// TARNELLO_EXIT_AFTER_MS=<n> closes the main window after n milliseconds, so
// that a test or a CI run can start the program and see it end by itself.
#include "app/core/ErrorReport.h"
#include "app/core/StartUp.h"
#include "app/windows/MainForm.h"
#include "app/windows/MainWindowConversion.h"
#include "app/windows/ProgramWindows.h"
#include "platform/backend/BackendSelect.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Threads.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

int EndSignalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int Signal)
{
    const char c = static_cast<char>(Signal);
    [[maybe_unused]] const ssize_t n = write(EndSignalPipe[1], &c, 1);
}

// The handler only writes the signal's number to a pipe; a thread of its own
// reads it and hands the end to the main thread.
void WatchEndSignals()
{
    if (pipe(EndSignalPipe) != 0)
        return;
    std::thread([] {
        int received = 0;
        for (;;) {
            char c = 0;
            const ssize_t n = read(EndSignalPipe[0], &c, 1);
            if (n < 0)
                continue;
            if (n == 0)
                return;
            if (++received > 1)
                std::_Exit(128 + c);
            TThread::ForceQueue(nullptr, [] {
                if (MainForm)
                    EndProgramWithoutAsking(*MainForm);
            });
        }
    }).detach();
    struct sigaction action = {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TCommandLineFiles CommandLineFiles(int argc, char** argv)
{
    TCommandLineFiles files = SortCommandLineFiles(std::vector<std::string>(argv + 1, argv + argc));
    for (const std::string& name : files.Missing)
        std::fprintf(stderr, "tarnello: no such file: %s\n", name.c_str());
    return files;
}

int Run(const TCommandLineFiles& Files)
{
    // A bad value is an error of the caller: say so before anything shows.
    std::int32_t exitAfterMs = -1;
    if (const char* v = std::getenv("TARNELLO_EXIT_AFTER_MS"); v && *v) {
        if (!TryStrToInt(v, exitAfterMs) || exitAfterMs < 0) {
            std::fprintf(stderr, "tarnello: TARNELLO_EXIT_AFTER_MS must be a number of milliseconds, not \"%s\"\n", v);
            return 2;
        }
    }
    std::string error;
    if (!SelectWindowBackend(&error)) {
        std::fprintf(stderr, "tarnello: %s\n", error.c_str());
        return 1;
    }
    // The pictures descriptions name are made at build time next to the program.
    WireProgram(GetProgramFolder());
    WatchEndSignals();

    int code = 0;
    try {
        Application->Initialize();
        Application->SetTitle("");
        CreateProgramWindows();
        if (exitAfterMs >= 0)
            MainForm->CloseAfter(static_cast<unsigned>(exitAfterMs));
        if (!Files.Found.empty() || !Files.Missing.empty())
            TThread::ForceQueue(nullptr, [Files] { OpenCommandLineFiles(Files); });
        Application->Run();
        SetErrorReportWindow(nullptr);
    } catch (const Exception& e) {
        std::fprintf(stderr, "tarnello: %s\n", e.Message().c_str());
        code = 1;
    }
    ShutdownWindowBackend();
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(CommandLineFiles(argc, argv));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnello: %s\n", e.what());
        return 1;
    }
}
