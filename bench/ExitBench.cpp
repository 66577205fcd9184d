// How long the program takes to end when its main window is closed during a
// run and the question is answered "Yes": the real program is started on an
// X display with a queue of copies of a long clip, Convert (Ctrl+R) starts
// them all, and once they have written a good part the main window is
// closed (Alt+F4) and the question answered (Return: "Yes"). The time counts
// from the Return key to the end of the process, which stops every task,
// closes their files and ends the program. Every output is then checked to
// be a readable file (the ffprobe tool finds its length). The time at which
// the events-log line of the stop ("Conversion stopped by user.") comes is
// printed beside it: the rest is the program's own end. One task, and as
// many tasks as the machine has cores (the program runs that many at once).
//
//   xvfb-run -a tarnello_bench_exit [runs] [program] [clip] [preset]
//       runs:    repetitions (default 5; medians printed)
//       program: the program (default: the one built beside this benchmark)
//       clip:    the input (default: the stop benchmark's minute of 720p
//                H.264 + AAC, made with the ffmpeg tool and kept)
//       preset:  the key in data/presets.txt of the preset chosen for the
//                clips (default: the program's first, MP4)
//
// Goal: the program has ended within 2 s of "Yes".
//
// Keys go through the X server's XTest extension (libXtst, opened at run
// time), as a user's would; the windows are found by their titles.
#include "DataGen.h"
#include "bench/BenchClip.h"
#include "bench/BenchTiming.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using bench::Clock;

using XTestFakeKeyEventFn = int (*)(Display*, unsigned, Bool, unsigned long);
XTestFakeKeyEventFn FakeKey = nullptr;

// What the program writes (events-log lines on its standard output, the
// first-paint stamp on its error output), line by line, as it comes.
struct TChildLog {
    std::mutex Lock;
    std::condition_variable Changed;
    std::vector<std::string> Lines;
    std::vector<Clock::time_point> Arrivals;  // when each line came
    bool Closed = false;

    int Count(const std::string& AText)
    {
        int n = 0;
        for (const std::string& line : Lines)
            n += line.find(AText) != std::string::npos;
        return n;
    }
    // Waits until AText has come ATimes times; false after ASeconds or at
    // the end of the output.
    bool WaitFor(const std::string& AText, int ATimes, int ASeconds)
    {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, std::chrono::seconds(ASeconds),
                                [&] { return Count(AText) >= ATimes || Closed; }) &&
               Count(AText) >= ATimes;
    }
};

// A viewable top-level window titled ATitle, or None.
Window FindWindow(Display* ADisplay, const std::string& ATitle)
{
    Window root = DefaultRootWindow(ADisplay), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(ADisplay, root, &root, &parent, &children, &count))
        return None;
    const Atom netWmName = XInternAtom(ADisplay, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(ADisplay, "UTF8_STRING", False);
    Window found = None;
    for (unsigned i = 0; i < count && found == None; ++i) {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(ADisplay, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(ADisplay, children[i], netWmName, 0, 256, False, utf8, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
            if (ATitle == reinterpret_cast<const char*>(data))
                found = children[i];
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return found;
}

Window WaitForWindow(Display* ADisplay, const std::string& ATitle, int ASeconds, bool AShown = true)
{
    const auto until = Clock::now() + std::chrono::seconds(ASeconds);
    for (;;) {
        const Window w = FindWindow(ADisplay, ATitle);
        if ((w != None) == AShown || Clock::now() > until)
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Presses AKey with AModifier held (0 for none) in the window that has the
// keyboard focus.
void PressKey(Display* ADisplay, KeySym AKey, KeySym AModifier = 0)
{
    const unsigned key = XKeysymToKeycode(ADisplay, AKey);
    const unsigned modifier = AModifier ? XKeysymToKeycode(ADisplay, AModifier) : 0;
    if (modifier)
        FakeKey(ADisplay, modifier, True, CurrentTime);
    FakeKey(ADisplay, key, True, CurrentTime);
    FakeKey(ADisplay, key, False, CurrentTime);
    if (modifier)
        FakeKey(ADisplay, modifier, False, CurrentTime);
    XFlush(ADisplay);
}

void Focus(Display* ADisplay, Window AWindow)
{
    XSetInputFocus(ADisplay, AWindow, RevertToPointerRoot, CurrentTime);
    XSync(ADisplay, False);
}

// The ffprobe tool reads the file and finds a length.
bool Readable(const fs::path& AFile)
{
    const std::string probe = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + AFile.string() +
                              "' 2>/dev/null";
    FILE* p = popen(probe.c_str(), "r");
    if (!p)
        return false;
    double duration = 0;
    const bool read = std::fscanf(p, "%lf", &duration) == 1;
    return pclose(p) == 0 && read && duration > 0;
}

// The program's stored choice of preset: its category's place among the
// categories and its place in that category.
struct TPresetChoice {
    int Profile = 0, Format = 0;
};

bool FindPreset(const std::string& AKey, TPresetChoice& AChoice)
{
    const datagen::TPresetSources src = datagen::ReadPresetSources(TARNELLO_BENCH_PRESETS);
    for (std::size_t c = 0; c < src.Categories.size(); ++c) {
        int k = 0;
        for (const datagen::TPresetSource& p : src.Presets) {
            if (p.Values.at("category") != src.Categories[c].ID)
                continue;
            if (p.Key == AKey) {
                AChoice = {static_cast<int>(c), k};
                return true;
            }
            ++k;
        }
    }
    return false;
}

struct TRun {
    double Ms = -1;        // from "Yes" to the process's end
    double StopMs = -1;    // from "Yes" to the stop's events-log line
    std::string Failure;   // empty when the run went as it should
};

// One run: the program with ACount copies of AClip queued, converting, then
// closed and "Yes" answered.
TRun TimeExit(Display* ADisplay, const std::string& AProgram, const std::string& AClip, int ACount,
              const TPresetChoice& APreset)
{
    TRun run;
    const fs::path home = "/tmp/tarnello-bench-exit-" + std::to_string(getpid());
    fs::remove_all(home);
    fs::create_directories(home / "clips");
    fs::create_directories(home / ".config/tarnello");
    {
        // The stored choice the program starts with: the preset asked for.
        FILE* reg = std::fopen((home / ".config/tarnello/registry.reg").c_str(), "w");
        if (!reg) {
            run.Failure = "cannot write the settings";
            return run;
        }
        std::fprintf(reg, "[HKEY_CURRENT_USER\\Software\\Tarnello\\Tarnello]\n\"recentprofileind\"=dword:%08x\n"
                          "\"recentformatind\"=dword:%08x\n",
                     unsigned(APreset.Profile), unsigned(APreset.Format));
        std::fclose(reg);
    }
    std::vector<std::string> args = {AProgram};
    for (int i = 0; i < ACount; ++i) {
        const fs::path link = home / "clips" / ("clip" + std::to_string(i + 1) + ".mp4");
        fs::create_symlink(fs::absolute(AClip), link);
        args.push_back(link.string());
    }
    std::vector<std::string> envText;
    // English windows (the question is found by its title) and a home of its
    // own, so every start is a first start and the user's settings stay
    // untouched.
    for (const std::string& v : std::vector<std::string>{
             "TARNELLO_PRINT_EVENTS=1", "TARNELLO_PRINT_FIRST_PAINT=1", "TARNELLO_UPDATE_URL=", "TARNELLO_BACKEND=x11",
             "LC_ALL=C.UTF-8", "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
             "XDG_DATA_HOME=" + (home / ".local/share").string()})
        envText.push_back(v);
    // The first of a name counts: the inherited ones named above stay out.
    for (char** e = environ; *e; ++e) {
        const std::string inherited = *e;
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string& v : envText)
            replaced |= v.compare(0, name.size(), name) == 0;
        if (!replaced)
            envText.push_back(inherited);
    }
    std::vector<char*> envp, argv;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (std::string& s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) {
        run.Failure = "no pipe";
        return run;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        run.Failure = "cannot start " + AProgram;
        return run;
    }
    TChildLog log;
    std::thread reader([&log, fd = fds[0]] {
        FILE* in = fdopen(fd, "r");
        char line[4096];
        while (in && std::fgets(line, sizeof line, in)) {
            std::lock_guard lock(log.Lock);
            log.Lines.emplace_back(line);
            log.Arrivals.push_back(Clock::now());
            log.Changed.notify_all();
        }
        if (in)
            std::fclose(in);
        std::lock_guard lock(log.Lock);
        log.Closed = true;
        log.Changed.notify_all();
    });
    bool ended = false;
    int status = 0;
    const auto fail = [&](const std::string& AWhy) {
        run.Failure = AWhy;
        run.Ms = -1;
    };
    do {
        if (!log.WaitFor("first paint at", 1, 60)) {
            fail("no first paint");
            break;
        }
        if (!log.WaitFor("File added: ", ACount, 120)) {
            fail("the clips were not added");
            break;
        }
        // The loading window closes once the last clip is in the queue.
        WaitForWindow(ADisplay, "Loading Video", 60, false);
        const Window main = WaitForWindow(ADisplay, "Tarnello", 30);
        if (main == None) {
            fail("no main window");
            break;
        }
        Focus(ADisplay, main);
        PressKey(ADisplay, XK_r, XK_Control_L);
        if (!log.WaitFor("Started Conversion.", 1, 60)) {
            fail("the conversion did not start");
            break;
        }
        // Every task well into its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        if (log.WaitFor("Conversion", 2, 0)) {
            fail("the conversion ended before the close");
            break;
        }
        Focus(ADisplay, main);
        PressKey(ADisplay, XK_F4, XK_Alt_L);
        const Window question = WaitForWindow(ADisplay, "Confirm", 30);
        if (question == None) {
            fail("no question on closing");
            break;
        }
        Focus(ADisplay, question);
        const auto start = Clock::now();
        PressKey(ADisplay, XK_Return);
        ended = waitpid(pid, &status, 0) == pid;
        run.Ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        reader.join();
        for (std::size_t i = 0; i < log.Lines.size(); ++i)
            if (log.Lines[i].find("Conversion stopped by user.") != std::string::npos)
                run.StopMs = std::chrono::duration<double, std::milli>(log.Arrivals[i] - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            fail("the program ended with status " + std::to_string(status));
    } while (false);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    if (reader.joinable())
        reader.join();
    if (run.Failure.empty()) {
        int outputs = 0;
        for (const auto& entry : fs::recursive_directory_iterator(home / "Documents")) {
            if (!entry.is_regular_file())
                continue;
            ++outputs;
            if (!Readable(entry.path()))
                fail("the output " + entry.path().string() + " does not read");
        }
        if (run.Failure.empty() && outputs != ACount)
            fail(std::to_string(outputs) + " outputs for " + std::to_string(ACount) + " tasks");
    }
    if (!run.Failure.empty())
        for (const std::string& line : log.Lines)
            std::fputs(line.c_str(), stderr);
    fs::remove_all(home);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string program = argc > 2 ? argv[2] : TARNELLO_BENCH_PROGRAM;
    const std::string self = fs::canonical("/proc/self/exe").string();
    const std::string clip = argc > 3 ? argv[3] : fs::path(self).parent_path().string() + "/tarnello-bench-stop.mp4";
    const std::string preset = argc > 4 ? argv[4] : "mp4";
    TPresetChoice choice;
    if (!FindPreset(preset, choice)) {
        std::fprintf(stderr, "no preset %s in %s\n", preset.c_str(), TARNELLO_BENCH_PRESETS);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display: run under xvfb-run\n");
        return 1;
    }
    void* xtest = dlopen("libXtst.so.6", RTLD_NOW);
    FakeKey = xtest ? reinterpret_cast<XTestFakeKeyEventFn>(dlsym(xtest, "XTestFakeKeyEvent")) : nullptr;
    int event = 0, error = 0, major = 0;
    if (!FakeKey || !XQueryExtension(display, "XTEST", &major, &event, &error)) {
        std::fprintf(stderr, "no XTest (libXtst.so.6 and the server's XTEST extension are needed)\n");
        return 1;
    }
    if (!bench::MakeLongClip(clip)) {
        std::fprintf(stderr, "cannot make the clip %s\n", clip.c_str());
        return 1;
    }
    // As many tasks as the program runs at once: the processors it may use.
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
    for (int count : {1, cores}) {
        std::vector<double> times, stops;
        for (int i = 0; i < runs; ++i) {
            const TRun run = TimeExit(display, program, clip, count, choice);
            if (!run.Failure.empty()) {
                std::fprintf(stderr, "run %d with %d task%s: %s\n", i + 1, count, count == 1 ? "" : "s",
                             run.Failure.c_str());
                return 1;
            }
            std::printf("run %d with %d task%s: the program ended %.0f ms after \"Yes\" (its stop logged after %.0f "
                        "ms)\n",
                        i + 1, count, count == 1 ? "" : "s", run.Ms, run.StopMs);
            std::fflush(stdout);
            times.push_back(run.Ms);
            stops.push_back(run.StopMs);
        }
        const double median = bench::Median(times);
        std::printf("%s: exit with %d task%s running: median %.0f ms (of %d; goal <= 2000 ms): %s; the stop in it: "
                    "median %.0f ms\n",
                    preset.c_str(), count, count == 1 ? "" : "s", median, runs, median <= 2000 ? "met" : "not met",
                    bench::Median(stops));
        std::fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
