// Playing a 20 s 720p H.264 + AAC clip in a 1280x720 panel on the X display
// through the player component and its private copy of SDL 1.2, against the
// ffmpeg project's own player (ffplay -autoexit -x 1280 -y 720) on the same
// file and display. Each play runs in a child process of its own; the two
// alternate, so a change of the machine's load hits both.
//
//   tarnello_bench_play [runs] [clip]      (under Xvfb or another X display)
//       runs: plays of each per figure (default 5); the medians are printed.
//   tarnello_bench_play --once clip        one play of ours, one line of figures
//   tarnello_bench_play --open-stop [runs] [clip]
//       plays a short clip (default a 1 s 320x240 clip with sound) to its end
//       and times the Stop that follows; then plays it to its end again and
//       times the next Open, which stops the ended file first. Last line:
//       "stop after end median N ms, open median M ms".
//   tarnello_bench_play --trim [clip] [options]
//       plays the clip while the encoder component runs three conversions
//       of its first 6 s (default options: libx264 veryfast; three
//       conversion threads) beside it; the
//       run's end gives the freed memory back (a trim of every pool). Last
//       line: how long the trim took after the end was told, and the longest
//       gap between the preview's pictures while it ran, against the longest
//       gap in the second of quiet play before the run and during the run.
//
// Figures: pictures shown against pictures due (duration x frame rate),
// pictures dropped, the largest |video - audio| difference after the first
// second (ours: the player's video clock as each picture is up against the
// sound being heard; ffplay: its own status line's A-V), the wall time of the
// play, and CPU seconds (user + system, the whole child process) per second of
// the clip. Both play their sound through SDL's dummy driver
// (SDL_AUDIODRIVER=dummy); ours draws through SDL 1.2 into the panel's X
// window, ffplay with SDL 2's software renderer.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchTiming.h"
#include "engine/bindings/AVFormatStubs.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FreedMemory.h"
#include "engine/common/MainThread.h"
#include "engine/encoder/FFEncode.h"
#include "engine/player/FFPlay.h"
#include "platform/backend/BackendSelect.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "tests/sdl/SDLTestSupport.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using TClock = bench::Clock;
using bench::Median;

const char* kMakeClip =
    "-f lavfi -i testsrc2=size=1280x720:rate=30:duration=20 "
    "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=20 -ac 2 "
    "-c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 4M -c:a aac -b:a 160k";

double Seconds(TClock::time_point A, TClock::time_point B) { return std::chrono::duration<double>(B - A).count(); }

// What the player's SDL shows and plays, seen through its own SDL entry
// points: the bench puts counting stand-ins in front of SDL_OpenAudio (whose
// callback it wraps) and SDL_DisplayYUVOverlay in the player's copy of them.
// SDL's dummy sound driver takes a block from the callback and then waits
// the block's length, so a block starts to sound when it is filled. Blocks of
// silence (nothing to play yet, or an underrun) do not move the position in
// the clip's sound.
struct TProbe {
    TCustomPlayer* Player = nullptr;
    double Start = 0;        // the sound's first time in the clip
    double FormatStart = 0;  // the file's start: the player's position counts from it
    double Half = 0;         // the clip's middle: the second half's largest difference shows whether it grows
    decltype(&::SDL_OpenAudio) OpenAudio = nullptr;
    decltype(&::SDL_DisplayYUVOverlay) DisplayYUVOverlay = nullptr;
    void (*Callback)(void*, Uint8*, int) = nullptr;
    void* UserData = nullptr;
    double BlockSeconds = 0;

    std::mutex Lock;
    bool Started = false, PlayingSound = false;
    double Completed = 0;
    TClock::time_point PlayingSince;

    std::atomic<int> Shown{0};
    TClock::time_point First, Last;
    std::mutex TimesLock;
    std::vector<TClock::time_point> Times;  // of every picture put up
    double PendingHeard = -1;  // the sound heard as the last picture went up
    double MaxDiff = 0, MaxDiffLate = 0;

    // The time in the clip of the sound heard now; -1 before any.
    double Heard()
    {
        std::lock_guard<std::mutex> g(Lock);
        if (!Started) return -1;
        double partial = PlayingSound ? std::min(BlockSeconds, Seconds(PlayingSince, TClock::now())) : 0;
        return Start + Completed + partial;
    }
};

TProbe Probe;

void ProbeCallback(void* AUserData, Uint8* AStream, int ALength)
{
    Probe.Callback(AUserData, AStream, ALength);
    bool sound = std::any_of(AStream, AStream + ALength, [](Uint8 B) { return B != 0; });
    std::lock_guard<std::mutex> g(Probe.Lock);
    if (Probe.PlayingSound) Probe.Completed += Probe.BlockSeconds;
    Probe.PlayingSound = sound;
    Probe.PlayingSince = TClock::now();
    Probe.Started = Probe.Started || sound;
}

int ProbeOpenAudio(SDL_AudioSpec* ADesired, SDL_AudioSpec* AObtained)
{
    Probe.Callback = ADesired->callback;
    Probe.UserData = ADesired->userdata;
    ADesired->callback = ProbeCallback;
    int rc = Probe.OpenAudio(ADesired, AObtained);
    const SDL_AudioSpec& got = AObtained ? *AObtained : *ADesired;
    if (rc >= 0 && got.freq > 0) Probe.BlockSeconds = double(got.samples) / got.freq;
    return rc;
}

// The player's position is set from its video clock right after a picture
// goes up, so a picture's time is read at the next one (as ffplay's own A-V
// reads its video clock after the display).
int ProbeDisplay(SDL_Overlay* AOverlay, SDL_Rect* ARect)
{
    double pos = Probe.Player->CurrentPTS() / 1000000.0;
    if (Probe.PendingHeard >= 0 && pos >= 0) {
        double video = pos + Probe.FormatStart;
        if (video > 1.0) {
            double diff = std::fabs(video - Probe.PendingHeard);
            Probe.MaxDiff = std::max(Probe.MaxDiff, diff);
            if (video > Probe.Half) Probe.MaxDiffLate = std::max(Probe.MaxDiffLate, diff);
        }
    }
    int rc = Probe.DisplayYUVOverlay(AOverlay, ARect);
    auto now = TClock::now();
    if (!Probe.Shown) Probe.First = now;
    Probe.Last = now;
    {
        std::lock_guard<std::mutex> g(Probe.TimesLock);
        Probe.Times.push_back(now);
    }
    ++Probe.Shown;
    Probe.PendingHeard = Probe.Heard();
    return rc;
}

// A private byte copy of the installed SDL 1.2 in a folder of its own.
bool CopySDL(std::string& AFolder, std::string& AError)
{
    char dir[] = "/tmp/tarnello-bench-sdl-XXXXXX";
    if (!::mkdtemp(dir)) {
        AError = "cannot make a folder for the SDL copy";
        return false;
    }
    AFolder = dir;
    if (!tarnello::test::CopySDLLibrary(AFolder, "libSDL-1.2.so.0")) {
        AError = "no SDL 1.2 library to copy (" + tarnello::test::SystemSDLLibrary() + ")";
        return false;
    }
    return true;
}

// What a play in a panel needs: a private SDL copy (its folder in
// ASDLFolder), SDL's sound to nowhere, the X display. False, said, when not.
bool OpenStage(std::string& ASDLFolder)
{
    std::string error;
    if (!CopySDL(ASDLFolder, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TARNELLO_BACKEND", "x11", 1);
    if (!SelectWindowBackend(&error)) {
        std::fprintf(stderr, "no X display: %s\n", error.c_str());
        return false;
    }
    return true;
}

void CloseStage(const std::string& ASDLFolder)
{
    Application->ProcessMessages();
    ShutdownWindowBackend();
    FFLoader().Unload(PlayerLibraries);
    std::error_code ec;
    std::filesystem::remove_all(ASDLFolder, ec);
}

// A borderless form at the screen's corner with a panel of AWidth x AHeight
// filling it, shown.
TPanel* ShowPanel(TForm& AForm, int AWidth, int AHeight)
{
    AForm.SetBorderStyle(bsNone);
    AForm.SetBounds(0, 0, AWidth, AHeight);
    auto* panel = new TPanel(&AForm);
    panel->SetParent(&AForm);
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(0, 0, AWidth, AHeight);
    AForm.Show();
    Application->ProcessMessages();
    return panel;
}

struct TFigures {
    double Shown = 0, Due = 0, Dropped = 0, MaxDiffMs = 0, MaxDiffLateMs = 0, Wall = 0, Duration = 0;
    double Opened = -1, FirstPicture = -1;  // seconds from Open (ours only)
    double CpuPerSecond = 0;  // whole child process, per second of the clip
};

// The video stream's time base and the pictures due in the clip.
bool ProbeClip(const std::string& AClip, double& AFormatStart, double& ADue, double& AAudioStart, double& ADuration)
{
    AVFormatContext* ic = nullptr;
    if (ff::avformat_open_input(&ic, AClip.c_str(), nullptr, nullptr) < 0) return false;
    ff::avformat_find_stream_info(ic, nullptr);
    bool ok = false;
    AFormatStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time / 1000000.0 : 0;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && st->start_time != AV_NOPTS_VALUE)
            AAudioStart = st->start_time * av_q2d(st->time_base);  // the pictures' times are absolute too
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        ADuration = ic->duration / 1000000.0;
        ADue = std::round(ic->duration / 1000000.0 * av_q2d(st->avg_frame_rate));
        ok = true;
        break;
    }
    ff::avformat_close_input(&ic);
    return ok;
}

int PlayOnce(const std::string& AClip)
{
    if (!FFLoader().Load(PlayerLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
        return 1;
    }
    double formatStart = 0, due = 0, audioStart = 0, duration = 0;
    if (!ProbeClip(AClip, formatStart, due, audioStart, duration)) {
        std::fprintf(stderr, "cannot read %s\n", AClip.c_str());
        return 1;
    }
    std::string sdlFolder;
    if (!OpenStage(sdlFolder)) return 1;
    int rc = 1;
    {
        TForm form(nullptr);
        TPanel* panel = ShowPanel(form, 1280, 720);
        TDIRudidi player(nullptr);
        player.SetTriggerEventInMainThread(false);
        bool loaded = player.LoadSDLLib(sdlFolder, "libSDL-1.2.so.0");
        // the counting stand-ins go into the player's own copy of the entry
        // points, which its SDL outputs call through
        auto& sdl = const_cast<TSDLFunctions&>(player.SDLFunctions());
        Probe.Player = &player;
        Probe.Start = audioStart;
        Probe.FormatStart = formatStart;
        Probe.Half = audioStart + duration / 2;
        Probe.OpenAudio = sdl.SDL_OpenAudio;
        Probe.DisplayYUVOverlay = sdl.SDL_DisplayYUVOverlay;
        sdl.SDL_OpenAudio = ProbeOpenAudio;
        sdl.SDL_DisplayYUVOverlay = ProbeDisplay;
        std::atomic<bool> ended{false};
        struct TEnd : TObject {
            std::atomic<bool>* Flag;
            void State(TObject*, TPlayState S)
            {
                if (S == psEnd) *Flag = true;
            }
        } end;
        end.Flag = &ended;
        player.OnState = MakeEvent(&end, &TEnd::State);
        auto start = TClock::now();
        if (loaded && player.Open(AClip, panel->Handle(), false)) {
            auto opened = TClock::now();
            auto limit = start + std::chrono::seconds(120);
            while (!ended && TClock::now() < limit) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            double wall = Seconds(start, TClock::now());
            int dropped = player.DroppedFrames();
            player.Stop(true);
            std::printf("%d %.0f %d %.1f %.1f %.3f %.3f %.3f %.3f\n", Probe.Shown.load(), due, dropped,
                        Probe.MaxDiff * 1000, Probe.MaxDiffLate * 1000, wall, duration, Seconds(start, opened),
                        Seconds(start, Probe.First));
            rc = 0;
        } else {
            std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
        }
        player.UnloadSDLLib();
    }
    CloseStage(sdlFolder);
    return rc;
}

const char* kMakeShortClip =
    "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -f lavfi -i sine=f=440:r=44100:d=1 "
    "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest";

// Makes AClip with the ffmpeg tool's AArgs unless it is there already.
bool MakeClip(const std::string& AClip, const char* AArgs)
{
    struct stat st{};
    if (::stat(AClip.c_str(), &st) == 0) return true;
    std::printf("making %s\n", AClip.c_str());
    std::string make = std::string("ffmpeg -nostdin -v error -y ") + AArgs + " '" + AClip + ".part.mp4' && mv '" +
                       AClip + ".part.mp4' '" + AClip + "'";
    return std::system(make.c_str()) == 0;
}

// The Stop of a file played to its end, and the Open of the next file while
// one has ended (it stops that first), through the player's SDL in a panel.
int OpenStop(int ARuns, const std::string& AClip)
{
    if (!FFLoader().Load(PlayerLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
        return 1;
    }
    std::string sdlFolder;
    if (!OpenStage(sdlFolder)) return 1;
    int rc = 0;
    std::vector<double> stops, opens;
    {
        TForm form(nullptr);
        TPanel* panel = ShowPanel(form, 320, 240);
        TDIRudidi player(nullptr);
        player.SetTriggerEventInMainThread(false);
        struct TEnds : TObject {
            std::atomic<int> Count{0};
            void State(TObject*, TPlayState S)
            {
                if (S == psEnd) ++Count;
            }
        } ends;
        player.OnState = MakeEvent(&ends, &TEnds::State);
        // opens the clip (when AOpen) and plays it to its end; False on failure
        auto playToEnd = [&](bool AOpen) {
            const int before = ends.Count;
            if (AOpen && !player.Open(AClip, panel->Handle(), false)) return false;
            auto limit = TClock::now() + std::chrono::seconds(30);
            while (ends.Count == before && TClock::now() < limit) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            return ends.Count > before;
        };
        if (!player.LoadSDLLib(sdlFolder, "libSDL-1.2.so.0")) {
            std::fprintf(stderr, "%s\n", player.LastErrMsg().c_str());
            rc = 1;
        }
        for (int i = 0; rc == 0 && i < ARuns; ++i) {
            if (!playToEnd(true)) {
                rc = 1;
                break;
            }
            const double stop = bench::TimeMs([&] { player.Stop(true); });
            if (!playToEnd(true)) {
                rc = 1;
                break;
            }
            bool opened = false;
            const double open = bench::TimeMs([&] { opened = player.Open(AClip, panel->Handle(), false); });
            if (!opened || !playToEnd(false)) {
                rc = 1;
                break;
            }
            player.Stop(true);
            std::printf("run %d: stop after end %.1f ms, open %.1f ms\n", i + 1, stop, open);
            std::fflush(stdout);
            stops.push_back(stop);
            opens.push_back(open);
        }
        if (rc != 0) std::fprintf(stderr, "the clip did not play to its end: %s\n", player.LastErrMsg().c_str());
        player.Stop(true);
        player.UnloadSDLLib();
    }
    CloseStage(sdlFolder);
    if (rc == 0) std::printf("stop after end median %.1f ms, open median %.1f ms\n", Median(stops), Median(opens));
    return rc;
}

// The longest gap between pictures put up whose span meets [AFrom, ATo], in ms.
double LongestGap(TClock::time_point AFrom, TClock::time_point ATo)
{
    std::lock_guard<std::mutex> g(Probe.TimesLock);
    double longest = 0;
    for (size_t i = 1; i < Probe.Times.size(); ++i)
        if (Probe.Times[i] >= AFrom && Probe.Times[i - 1] <= ATo)
            longest = std::max(longest, Seconds(Probe.Times[i - 1], Probe.Times[i]) * 1000);
    return longest;
}

// A preview plays while a run of conversions ends and its memory is given
// back: the gaps between its pictures before, during the run and during the
// trim.
int PlayDuringTrim(const std::string& AClip, const std::string& AOptions)
{
    if (!FFLoader().Load(PlayerLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
        return 1;
    }
    std::string sdlFolder;
    if (!OpenStage(sdlFolder)) return 1;
    int rc = 1;
    {
        TForm form(nullptr);
        TPanel* panel = ShowPanel(form, 1280, 720);
        TDIRudidi player(nullptr);
        player.SetTriggerEventInMainThread(false);
        bool loaded = player.LoadSDLLib(sdlFolder, "libSDL-1.2.so.0");
        auto& sdl = const_cast<TSDLFunctions&>(player.SDLFunctions());
        Probe.Player = &player;
        Probe.OpenAudio = sdl.SDL_OpenAudio;
        Probe.DisplayYUVOverlay = sdl.SDL_DisplayYUVOverlay;
        sdl.SDL_OpenAudio = ProbeOpenAudio;
        sdl.SDL_DisplayYUVOverlay = ProbeDisplay;
        TVAVorarez encoder(nullptr);
        encoder.SetTriggerEventInMainThread(false);
        struct TEnd {
            std::atomic<bool> Told{false};
            TClock::time_point At;
            std::atomic<int> Failed{0};
            void OnTerminate(TObject*, const TTerminateInfo& AInfo)
            {
                if (AInfo.Exception) ++Failed;
                if (AInfo.TaskIndex >= 0) return;
                At = TClock::now();
                Told = true;
            }
        } end;
        encoder.OnTerminate = TTerminateEvent::Bind(&end, &TEnd::OnTerminate);
        auto serve = [](double ASeconds) {
            auto until = TClock::now() + std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(ASeconds));
            while (TClock::now() < until) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        if (loaded && encoder.LoadAVLib("") && player.Open(AClip, panel->Handle(), false)) {
            serve(2.0);
            const auto quietFrom = TClock::now() - std::chrono::seconds(1);
            for (int i = 0; i < 3; ++i) {
                const std::string out = "/tmp/tarnello-bench-trim" + std::to_string(i) + ".mkv";
                ::unlink(out.c_str());
                const int t = encoder.AddTask(AClip, "");
                if (t < 0 || encoder.SetOutput(t, out, "-t 6 -an " + AOptions) < 0) {
                    std::fprintf(stderr, "set-up: %s\n", encoder.LastErrMsg().c_str());
                    return 1;
                }
            }
            const int64_t returns = FreedMemoryReturns();
            const auto runFrom = TClock::now();
            encoder.Start(3);
            while (!end.Told) {
                Application->ProcessMessages();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            // The delivery gives the memory back once the end is told.
            while (!WaitForFreedMemoryReturns(returns + 1, 2)) Application->ProcessMessages();
            const auto trimmed = TClock::now();
            serve(1.0);
            std::printf("trim %.1f ms after the end was told; longest gap between pictures: during the trim %.1f ms, "
                        "quiet play %.1f ms, during the run %.1f ms; dropped %d; failed %d\n",
                        Seconds(end.At, trimmed) * 1000, LongestGap(end.At, trimmed), LongestGap(quietFrom, runFrom),
                        LongestGap(runFrom, end.At), player.DroppedFrames(), end.Failed.load());
            player.Stop(true);
            encoder.ClearTasks();
            rc = 0;
        } else {
            std::fprintf(stderr, "%s %s\n", player.LastErrMsg().c_str(), encoder.LastErrMsg().c_str());
        }
        player.UnloadSDLLib();
    }
    CloseStage(sdlFolder);
    return rc;
}

// What a child process wrote and used.
struct TChild {
    std::string Out, Err;
    double Wall = 0, Cpu = 0;
    int Status = -1;
};

// Runs AArgs with AEnv added to the environment; both outputs read to the end.
bool RunChild(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv, TChild& AChild)
{
    int out[2], err[2];
    if (::pipe(out) != 0) return false;
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    auto start = TClock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        for (const std::string& e : AEnv) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const std::string& a : AArgs) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    // both pipes at once, so that neither fills while the other is read
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&AChild.Out, &AChild.Err};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                into[i]->append(buf, size_t(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    rusage usage{};
    ::wait4(pid, &AChild.Status, 0, &usage);
    AChild.Wall = Seconds(start, TClock::now());
    AChild.Cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                 usage.ru_stime.tv_usec / 1e6;
    return WIFEXITED(AChild.Status) && WEXITSTATUS(AChild.Status) == 0;
}

bool PlayOurs(const std::string& ASelf, const std::string& AClip, TFigures& AOut)
{
    TChild child;
    if (!RunChild({ASelf, "--once", AClip}, {"SDL_AUDIODRIVER=dummy"}, child)) {
        std::fprintf(stderr, "%s", child.Err.c_str());
        return false;
    }
    int n = std::sscanf(child.Out.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &AOut.Shown, &AOut.Due,
                        &AOut.Dropped, &AOut.MaxDiffMs, &AOut.MaxDiffLateMs, &AOut.Wall, &AOut.Duration, &AOut.Opened,
                        &AOut.FirstPicture);
    AOut.CpuPerSecond = AOut.Duration > 0 ? child.Cpu / AOut.Duration : 0;
    return n == 9;
}

// ffplay's status lines ("  12.34 A-V:  0.001 fd=   2 ...", ended by \r):
// the largest |A-V| after the first second (and in the clip's second half),
// and the last count of dropped pictures.
void ReadFfplayStatus(const std::string& AErr, double AHalf, TFigures& AOut)
{
    size_t at = 0;
    while ((at = AErr.find("A-V:", at)) != std::string::npos) {
        size_t line = AErr.find_last_of("\r\n", at);
        line = line == std::string::npos ? 0 : line + 1;
        double clock = 0, av = 0;
        int fd = 0;
        if (std::sscanf(AErr.c_str() + line, "%lf", &clock) == 1 &&
            std::sscanf(AErr.c_str() + at, "A-V:%lf fd=%d", &av, &fd) == 2) {
            if (clock > 1.0) {
                AOut.MaxDiffMs = std::max(AOut.MaxDiffMs, std::fabs(av) * 1000);
                if (clock > AHalf) AOut.MaxDiffLateMs = std::max(AOut.MaxDiffLateMs, std::fabs(av) * 1000);
            }
            AOut.Dropped = fd;
        }
        at += 4;
    }
}

bool PlayFfplay(const std::string& AClip, double ADue, double ADuration, TFigures& AOut)
{
    TChild child;
    if (!RunChild({"ffplay", "-autoexit", "-stats", "-x", "1280", "-y", "720", AClip},
                  {"SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"}, child)) {
        std::fprintf(stderr, "ffplay failed:\n%s\n", child.Err.substr(0, 2000).c_str());
        return false;
    }
    ReadFfplayStatus(child.Err, ADuration / 2, AOut);
    AOut.Due = ADue;
    AOut.Shown = ADue - AOut.Dropped;  // what it did not drop
    AOut.Wall = child.Wall;            // the whole process: ffplay says nothing of its start
    AOut.Duration = ADuration;
    AOut.CpuPerSecond = ADuration > 0 ? child.Cpu / ADuration : 0;
    return true;
}

void PrintRun(const char* AWho, int ARun, const TFigures& F)
{
    std::printf("run %d %-6s: shown %.0f/%.0f dropped %.0f |A-V| %.1f ms (2nd half %.1f) wall %.3f s cpu %.3f s/s",
                ARun, AWho, F.Shown, F.Due, F.Dropped, F.MaxDiffMs, F.MaxDiffLateMs, F.Wall, F.CpuPerSecond);
    if (F.FirstPicture >= 0) std::printf(" (opened after %.3f s, first picture %.3f s)", F.Opened, F.FirstPicture);
    std::printf("\n");
    std::fflush(stdout);
}

struct TSeries {
    std::vector<double> Shown, Dropped, Diff, DiffLate, Wall, Cpu;
    void Add(const TFigures& F)
    {
        Shown.push_back(F.Shown);
        Dropped.push_back(F.Dropped);
        Diff.push_back(F.MaxDiffMs);
        DiffLate.push_back(F.MaxDiffLateMs);
        Wall.push_back(F.Wall);
        Cpu.push_back(F.CpuPerSecond);
    }
    void Print(const char* AWho, double ADue) const
    {
        std::printf("%-6s median of %zu: shown %.0f of %.0f due (%.1f %%), dropped %.0f, max |A-V| %.1f ms "
                    "(2nd half %.1f), wall %.3f s, cpu %.3f s per s\n",
                    AWho, Shown.size(), Median(Shown), ADue, ADue > 0 ? 100.0 * Median(Shown) / ADue : 0,
                    Median(Dropped), Median(Diff), Median(DiffLate), Median(Wall), Median(Cpu));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--once") return PlayOnce(argv[2]);
    if (argc >= 2 && std::string(argv[1]) == "--trim") {
        const std::string clip = argc >= 3 ? argv[2] : "/tmp/tarnello-bench-720p.mp4";
        if (!MakeClip(clip, kMakeClip)) return 1;
        return PlayDuringTrim(clip, argc >= 4 ? argv[3] : "-c:v libx264 -preset veryfast");
    }
    const bool openStop = argc >= 2 && std::string(argv[1]) == "--open-stop";
    const int first = openStop ? 2 : 1;  // where runs and clip stand
    int runs = argc > first ? std::max(1, std::atoi(argv[first])) : 5;
    std::string clip = argc > first + 1    ? argv[first + 1]
                       : openStop ? "/tmp/tarnello-bench-short.mp4"
                                  : "/tmp/tarnello-bench-720p.mp4";
    if (!MakeClip(clip, openStop ? kMakeShortClip : kMakeClip)) return 1;
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "run under an X display (xvfb-run)\n");
        return 1;
    }
    if (openStop) return OpenStop(runs, clip);
    bool ffplay = std::system("ffplay -version >/dev/null 2>&1") == 0;
    if (!ffplay) std::printf("no ffplay on the path: ours alone\n");
    TSeries ours, theirs;
    double due = 0, duration = 0;  // known from the first run, which is ours
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        TFigures f, g;
        // alternate which goes first, so a trend in the load hits both alike
        bool oursFirst = i % 2 == 0;
        if (oursFirst && !PlayOurs(argv[0], clip, f)) return 1;
        if (oursFirst) due = f.Due, duration = f.Duration;
        if (ffplay && !PlayFfplay(clip, due, duration, g)) ffplay = false;
        if (!oursFirst && !PlayOurs(argv[0], clip, f)) return 1;
        PrintRun("ours", i + 1, f);
        ours.Add(f);
        if (ffplay) {
            PrintRun("ffplay", i + 1, g);
            theirs.Add(g);
            if (g.CpuPerSecond > 0) ratios.push_back(f.CpuPerSecond / g.CpuPerSecond);
        }
    }
    ours.Print("ours", due);
    if (!theirs.Shown.empty()) {
        theirs.Print("ffplay", due);
        std::printf("cpu ratio ours/ffplay: median %.2f (pair by pair)\n", Median(ratios));
    }
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) == 3) std::printf("load average %.1f %.1f %.1f\n", load[0], load[1], load[2]);
    return 0;
}
