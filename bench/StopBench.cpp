// How long Stop takes, for every pair of encoders the shipped presets use:
// conversions of a long clip run through the encoder component the way the
// queue runs them (progress and ends delivered in this thread), and once
// they have run 2.5 s (sound alone: 0.3 s) and every output holds packets
// (64 kB), Stop with
// waiting is timed until it returns, that is until every task has ended and
// closed a playable file.
// One task, and as many tasks as the machine has cores. The last stopped
// file of each pair is then decoded whole: it must decode without an error
// line, and the ends of its sound and picture are printed.
//
//   tarnello_bench_stop [runs] [clip] [preset...]
//       runs:   repetitions (default 5; medians printed)
//       clip:   the input (default: a minute of 720p H.264 + AAC made with
//               the ffmpeg tool beside this program and kept for later runs)
//       preset: keys of data/presets.txt to time (default: the first preset
//               of each pair of encoders)
//
// Goal: Stop returns within 1 s (the program's exit after "Yes" is Stop and
// the program's own end, within 2 s).
//
//   tarnello_bench_stop --encoders [runs] [encoder...]
//       Stop per encoder (VP9, x264, x265, MPEG-4, and x264 behind a slow
//       denoising filter; or those named) at
//       640x480 and 1080p,
//       from a 20 s 1080p H.264 + AAC clip: 0.3, 1 and 3 s after the start
//       and while the encoders drain (a 2 s clip, stopped once it is all
//       read, and half a second later), alone and beside two other encodes of the same kind; then
//       x264 on a 4K source whose pictures end at 2 s under 30 s of sound,
//       stopped while it drains. Timed from the call of Stop to the end of
//       every task. Run it on two cores (taskset -c 0,1). Goal: every case
//       within 2 s (at 4K, the picture in flight more).
//
//   tarnello_bench_stop --setup [runs] [encoder...]
//       Stop during the set-up: VP9, x264 and x265 at 1080p (or those
//       named), from the same 20 s clip, 0.05 and 0.15 s after the start
//       (the decoders and encoders are being opened, the header written),
//       one task and three, alone and beside two other encodes of the same
//       kind (the ffmpeg tool's, running all along). Timed from the call of
//       Stop to the end of every task; "no file" when no task kept one.
//       Run it on two cores (taskset -c 0,1). Goal: within 2 s.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DataGen.h"
#include "bench/BenchClip.h"
#include "bench/BenchTiming.h"
#include "engine/bindings/FFLoad.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/Threads.h"

namespace {

using bench::Clock;
using bench::Median;

// One preset as the task builder turns it into option texts (its size and
// rate included; the source's own when the preset keeps them).
struct TCase {
    std::string Key, Ext, Input, Output, Encoders;
};

TCase CaseOf(const datagen::TPresetSource& APreset)
{
    auto get = [&](const char* AName) {
        const auto it = APreset.Values.find(AName);
        return it == APreset.Values.end() ? std::string() : it->second;
    };
    TCase c;
    c.Key = APreset.Key;
    c.Ext = get("ext");
    std::string& o = c.Output;
    auto add = [&](const char* AOption, const std::string& AValue) {
        if (!AValue.empty())
            o += std::string(" ") + AOption + " " + AValue;
    };
    if (!get("extra").empty())
        o += " " + get("extra");
    add("-c:a", get("audio_codec"));
    add("-ac", get("channel"));
    add("-ar", get("sample_rate"));
    add("-b:a", get("audio_bitrate"));
    if (get("audio_format") == "1") {
        c.Input = "-vn";
    } else {
        add("-c:v", get("video_codec"));
        if (!get("frame_rate").empty())
            o += " -r " + std::to_string(std::atoi(get("frame_rate").c_str()) / 1000);
        add("-b:v", get("video_bitrate"));
        if (!get("width").empty() && !get("height").empty())
            o += " -s " + get("width") + "x" + get("height");
    }
    const std::string video = get("audio_format") == "1" ? "" : get("video_codec");
    c.Encoders = (video.empty() ? "-" : video) + " + " + (get("audio_codec").empty() ? "-" : get("audio_codec"));
    return c;
}

struct TEnds {
    std::atomic<bool> Final{false};
    int Reports = 0;
    void OnProgress(TObject*, PProgressInfo) { ++Reports; }
    void OnTerminate(TObject*, const TTerminateInfo& AInfo)
    {
        if (AInfo.TaskIndex < 0)
            Final = true;
    }
};

std::string OutputName(const std::string& AFolder, const TCase& ACase, int ATask)
{
    return AFolder + "/stop-" + ACase.Key + "-" + std::to_string(ATask) + ACase.Ext;
}

// Milliseconds Stop(true) took with ACount tasks running; -1 when the tasks
// could not be set up, -2 when they ended before the stop.
double TimeStop(const std::string& AClip, const std::string& AFolder, const TCase& ACase, int ACount)
{
    TEnds ends;
    TVAVorarez encoder(nullptr);
    encoder.OnProgress = TProgressEvent::Bind(&ends, &TEnds::OnProgress);
    encoder.OnTerminate = TTerminateEvent::Bind(&ends, &TEnds::OnTerminate);
    for (int i = 0; i < ACount; ++i) {
        const std::string out = OutputName(AFolder, ACase, i);
        ::unlink(out.c_str());
        const int t = encoder.AddTask(AClip, ACase.Input);
        if (t < 0 || encoder.SetOutput(t, out, ACase.Output) < 0) {
            std::fprintf(stderr, "set-up of %s: %s\n", ACase.Key.c_str(), encoder.LastErrMsg().c_str());
            return -1;
        }
    }
    encoder.Start(ACount);
    // Let every task get well into its work: a while, and packets in every
    // file (a slow encoder under load may take longer to give its first).
    auto written = [&] {
        for (int i = 0; i < ACount; ++i) {
            struct stat st{};
            if (::stat(OutputName(AFolder, ACase, i).c_str(), &st) != 0 || st.st_size < 65536)
                return false;
        }
        return true;
    };
    const auto start = Clock::now();
    const auto least = std::chrono::milliseconds(ACase.Input.empty() ? 2500 : 300);
    while (!ends.Final && (Clock::now() < start + least ||
                           (!written() && Clock::now() < start + std::chrono::seconds(120))))
        CheckSynchronize(10);
    if (ends.Final)
        return -2;  // nothing left to stop
    const double ms = bench::TimeMs([&] { encoder.Stop(true); });
    while (!ends.Final)
        CheckSynchronize(10);
    return ms;
}

std::string CommandOutput(const std::string& ACommand)
{
    std::string out;
    if (FILE* p = popen(ACommand.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The end of the last decoded frame of the file's first stream of AType
// ("v" or "a"), in seconds; -1 when it has none.
double StreamEnd(const std::string& AFile, const char* AType)
{
    const std::string frames =
        CommandOutput(std::string("ffprobe -v error -select_streams ") + AType + ":0 -show_entries " +
                      "frame=pts_time,pkt_duration_time,nb_samples,sample_rate -of csv=p=0 '" + AFile + "'");
    double end = -1;
    for (size_t at = 0; at < frames.size();) {
        size_t nl = frames.find('\n', at);
        if (nl == std::string::npos)
            nl = frames.size();
        const std::string line = frames.substr(at, nl - at);
        at = nl + 1;
        double pts = 0, duration = 0;
        int samples = 0, rate = 0;
        if (std::sscanf(line.c_str(), "%lf,%lf", &pts, &duration) < 1)
            continue;
        // Sound: samples / rate; pictures: the packet's duration.
        if (*AType == 'a' && std::sscanf(line.c_str(), "%*[^,],%*[^,],%d,%d", &samples, &rate) == 2 && rate > 0)
            duration = double(samples) / rate;
        end = std::max(end, pts + duration);
    }
    return end;
}

// "decodes cleanly, picture ends at .. s, sound at .. s" for one stopped file.
std::string CheckFile(const std::string& AFile)
{
    const std::string errors = CommandOutput("ffmpeg -nostdin -v error -i '" + AFile + "' -f null - 2>&1");
    char buf[160];
    std::snprintf(buf, sizeof buf, "picture ends at %.3f s, sound at %.3f s", StreamEnd(AFile, "v"),
                  StreamEnd(AFile, "a"));
    return (errors.empty() ? std::string("decodes cleanly, ") : "DECODING ERRORS (" + errors.substr(0, 200) + "), ") +
           buf;
}

// ------------------------------------------------------------------------
// Stop per encoder

struct TEncoderCase {
    const char* Name;
    const char* Options;
    const char* Ext;
};

const TEncoderCase kEncoderCases[] = {
    {"VP9", "-c:v libvpx-vp9 -b:v 2M -c:a libopus", ".webm"},
    {"x264", "-c:v libx264 -c:a aac", ".mp4"},
    {"x265", "-c:v libx265 -c:a aac", ".mp4"},
    {"MPEG-4", "-c:v mpeg4 -q:v 3 -c:a aac", ".mp4"},
    // A slow filter before a fast encoder: the time goes into the filters.
    {"denoise", "-vf nlmeans -c:v libx264 -preset ultrafast -c:a aac", ".mp4"},
};

// A clip of ASeconds of sound whose pictures (ASize) last APictureSeconds
// (all of it when 0).
bool MakeClip(const std::string& AClip, int ASeconds, const char* ASize = "1920x1080", int APictureSeconds = 0)
{
    if (bench::FileHasData(AClip))
        return true;
    const std::string seconds = std::to_string(ASeconds);
    const std::string pictures = std::to_string(APictureSeconds ? APictureSeconds : ASeconds);
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::string(ASize) +
                             ":rate=25:duration=" + pictures +
                             " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + seconds +
                             " -ac 2 -c:v libx264 -preset veryfast -pix_fmt yuv420p -b:v 8M -c:a aac '" + AClip + "'";
    return std::system(make.c_str()) == 0 && bench::FileHasData(AClip);
}

struct TDrainWatch {
    std::atomic<bool> Final{false};
    std::atomic<bool> AllRead{false};
    void OnProgress(TObject*, PProgressInfo AInfo)
    {
        // The report that comes once every stream of the task was read,
        // before its encoders are drained.
        if (AInfo->TaskIndex == 0 && AInfo->FileIndex >= 0 && AInfo->TotalDuration > 0 &&
            AInfo->CurrentDuration >= AInfo->TotalDuration - 100000)
            AllRead = true;
    }
    void OnTerminate(TObject*, const TTerminateInfo& AInfo)
    {
        if (AInfo.TaskIndex < 0)
            Final = true;
    }
};

// Milliseconds from the call of Stop(true) to the end of every task, ACount
// tasks converting AClip with AOptions; AAfterMs < 0: stopped -1 - AAfterMs
// ms after the first task has read its source whole (its drain then runs).
// -2 when the run ended first.
double TimeEncoderStop(const std::string& AClip, const std::string& AFolder, const TEncoderCase& ACase,
                       const std::string& ASize, int ACount, int AAfterMs, bool& ANotKept, int* AKept = nullptr)
{
    TDrainWatch watch;
    TVAVorarez encoder(nullptr);
    encoder.OnProgress = TProgressEvent::Bind(&watch, &TDrainWatch::OnProgress);
    encoder.OnTerminate = TTerminateEvent::Bind(&watch, &TDrainWatch::OnTerminate);
    encoder.SetProgressInterval(100);
    std::vector<std::string> outs;
    for (int i = 0; i < ACount; ++i) {
        outs.push_back(AFolder + "/stop-encoder-" + std::to_string(i) + ACase.Ext);
        ::unlink(outs.back().c_str());
        const int t = encoder.AddTask(AClip, "");
        const std::string size = ASize.empty() ? "" : " -s " + ASize;
        if (t < 0 || encoder.SetOutput(t, outs.back(), std::string(ACase.Options) + size) < 0) {
            std::fprintf(stderr, "set-up of %s: %s\n", ACase.Name, encoder.LastErrMsg().c_str());
            return -1;
        }
    }
    encoder.Start(ACount);
    const auto start = Clock::now();
    while (!watch.Final && (AAfterMs >= 0 ? Clock::now() < start + std::chrono::milliseconds(AAfterMs)
                                          : !watch.AllRead.load()))
        CheckSynchronize(1);
    const auto read = Clock::now();
    while (!watch.Final && AAfterMs < 0 && Clock::now() < read + std::chrono::milliseconds(-1 - AAfterMs))
        CheckSynchronize(1);
    if (watch.Final)
        return -2;
    const auto stop = Clock::now();
    encoder.Stop(true);
    while (!watch.Final)
        CheckSynchronize(1);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
    ANotKept = !bench::FileHasData(outs[0]);
    if (AKept)
        *AKept = int(std::count_if(outs.begin(), outs.end(), [](const std::string& F) { return bench::FileHasData(F); }));
    return ms;
}

int EncoderStops(int ARuns, const std::string& AFolder, const std::set<std::string>& AChosen)
{
    const std::string clip = AFolder + "/tarnello-bench-stop-1080p-20s.mp4",
                      drainClip = AFolder + "/tarnello-bench-stop-1080p-2s.mp4";
    if (!MakeClip(clip, 20) || !MakeClip(drainClip, 2)) {
        std::fprintf(stderr, "cannot make the clips\n");
        return 1;
    }
    if (!FFLoader().Load(EncoderLibraries)) {
        std::fprintf(stderr, "cannot load the media libraries\n");
        return 1;
    }
    std::printf("%-7s %-9s %-8s %-26s %8s %8s  %s\n", "encoder", "size", "stop", "tasks", "median", "longest",
                "goal <= 2000 ms");
    const struct {
        const char* Name;
        int AfterMs;
    } moments[] = {{"0.3 s", 300}, {"1 s", 1000}, {"3 s", 3000}, {"drain", -1}, {"drain+.5", -501}};
    for (const TEncoderCase& c : kEncoderCases) {
        if (!AChosen.empty() && !AChosen.count(c.Name))
            continue;
        for (const char* size : {"640x480", "1920x1080"}) {
            for (const auto& m : moments) {
                for (const int count : {1, 3}) {
                    std::vector<double> times;
                    int notKept = 0;
                    for (int i = 0; i < ARuns; ++i) {
                        bool gone = false;
                        const double ms = TimeEncoderStop(m.AfterMs < 0 ? drainClip : clip, AFolder, c, size, count,
                                                          m.AfterMs, gone);
                        if (ms == -1)
                            return 1;
                        if (ms >= 0)
                            times.push_back(ms);
                        notKept += gone ? 1 : 0;
                    }
                    const char* tasks = count == 1 ? "alone" : "beside two other encodes";
                    if (times.empty()) {
                        std::printf("%-7s %-9s %-8s %-26s ended before the stop\n", c.Name, size, m.Name, tasks);
                        continue;
                    }
                    const double longest = *std::max_element(times.begin(), times.end());
                    std::printf("%-7s %-9s %-8s %-26s %5.0f ms %5.0f ms  %s%s\n", c.Name, size, m.Name, tasks,
                                Median(times), longest, longest <= 2000 ? "met" : "NOT MET",
                                notKept ? " (file not kept: no picture in time)" : "");
                    std::fflush(stdout);
                }
            }
        }
    }
    // Larger pictures: a 4K source whose pictures end at 2 s under 30 s of
    // sound, converted by x264 at its own size and stopped while x264
    // drains (the goal there: 2 s and the picture in flight).
    if (!AChosen.empty() && !AChosen.count(kEncoderCases[1].Name))
        return 0;
    const std::string bigClip = AFolder + "/tarnello-bench-stop-4k-pictures-2s-sound-30s.mp4";
    if (!MakeClip(bigClip, 30, "3840x2160", 2)) {
        std::fprintf(stderr, "cannot make the 4K clip\n");
        return 1;
    }
    for (const int count : {1, 3}) {
        std::vector<double> times;
        for (int i = 0; i < ARuns; ++i) {
            bool gone = false;
            const double ms = TimeEncoderStop(bigClip, AFolder, kEncoderCases[1], "", count, -1, gone);
            if (ms == -1)
                return 1;
            if (ms >= 0)
                times.push_back(ms);
        }
        const char* tasks = count == 1 ? "alone" : "beside two other encodes";
        if (times.empty())
            std::printf("%-7s %-9s %-8s %-26s ended before the stop\n", "x264", "3840x2160", "drain", tasks);
        else
            std::printf("%-7s %-9s %-8s %-26s %5.0f ms %5.0f ms\n", "x264", "3840x2160", "drain", tasks,
                        Median(times), *std::max_element(times.begin(), times.end()));
    }
    return 0;
}

// ------------------------------------------------------------------------
// Stop during the set-up

const TEncoderCase kSetupCases[] = {
    {"VP9", "-c:v libvpx-vp9 -b:v 2000000 -c:a libopus -ar 48000 -ac 2 -b:a 128000", ".webm"},
    {"x264", "-c:v libx264 -c:a aac", ".mp4"},
    {"x265", "-c:v libx265 -c:a aac", ".mp4"},
};

// Two encodes of the ffmpeg tool with the case's options, looping over the
// clip until they are ended (their process ids).
std::vector<pid_t> StartOtherEncodes(const std::string& AClip, const TEncoderCase& ACase)
{
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        const std::string command = "exec ffmpeg -nostdin -v quiet -stream_loop -1 -i '" + AClip + "' " +
                                    ACase.Options + " -f null -";
        const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) == 0)
            pids.push_back(pid);
    }
    // Let them get to work.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return pids;
}

void EndOtherEncodes(const std::vector<pid_t>& APids)
{
    for (const pid_t pid : APids)
        ::kill(pid, SIGTERM);
    for (const pid_t pid : APids)
        ::waitpid(pid, nullptr, 0);
}

int SetupStops(int ARuns, const std::string& AFolder, const std::set<std::string>& AChosen)
{
    const std::string clip = AFolder + "/tarnello-bench-stop-1080p-20s.mp4";
    if (!MakeClip(clip, 20)) {
        std::fprintf(stderr, "cannot make the clip\n");
        return 1;
    }
    if (!FFLoader().Load(EncoderLibraries)) {
        std::fprintf(stderr, "cannot load the media libraries\n");
        return 1;
    }
    std::printf("%-7s %-9s %-8s %-8s %-26s %8s %8s  %s\n", "encoder", "size", "stop", "tasks", "", "median",
                "longest", "goal <= 2000 ms");
    for (const TEncoderCase& c : kSetupCases) {
        if (!AChosen.empty() && !AChosen.count(c.Name))
            continue;
        for (const bool beside : {false, true}) {
            const std::vector<pid_t> others = beside ? StartOtherEncodes(clip, c) : std::vector<pid_t>();
            for (const int afterMs : {50, 150}) {
                for (const int count : {1, 3}) {
                    std::vector<double> times;
                    int kept = 0;
                    for (int i = 0; i < ARuns; ++i) {
                        bool gone = false;
                        int k = 0;
                        const double ms = TimeEncoderStop(clip, AFolder, c, "", count, afterMs, gone, &k);
                        if (ms == -1) {
                            EndOtherEncodes(others);
                            return 1;
                        }
                        if (ms >= 0)
                            times.push_back(ms);
                        kept += k;
                    }
                    const char* where = beside ? "beside two other encodes" : "alone";
                    char moment[16];
                    std::snprintf(moment, sizeof moment, "%.2f s", afterMs / 1000.0);
                    const std::string tasks = count == 1 ? "1 task" : std::to_string(count) + " tasks";
                    if (times.empty()) {
                        std::printf("%-7s %-9s %-8s %-8s %-26s ended before the stop\n", c.Name, "1920x1080", moment,
                                    tasks.c_str(), where);
                        continue;
                    }
                    const double longest = *std::max_element(times.begin(), times.end());
                    std::printf("%-7s %-9s %-8s %-8s %-26s %5.0f ms %5.0f ms  %s, %s\n", c.Name, "1920x1080", moment,
                                tasks.c_str(), where, Median(times), longest, longest <= 2000 ? "met" : "NOT MET",
                                kept ? (std::to_string(kept) + " of " + std::to_string(ARuns * count) + " files kept")
                                           .c_str()
                                     : "no file");
                    std::fflush(stdout);
                }
            }
            EndOtherEncodes(others);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string self = argv[0];
    const std::string folder = self.rfind('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    if (argc > 1 && std::string(argv[1]) == "--encoders") {
        std::set<std::string> encoders;
        for (int i = 3; i < argc; ++i)
            encoders.insert(argv[i]);
        return EncoderStops(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, folder, encoders);
    }
    if (argc > 1 && std::string(argv[1]) == "--setup") {
        std::set<std::string> encoders;
        for (int i = 3; i < argc; ++i)
            encoders.insert(argv[i]);
        return SetupStops(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3, folder, encoders);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string clip = argc > 2 ? argv[2] : folder + "/tarnello-bench-stop.mp4";
    std::set<std::string> chosen;
    for (int i = 3; i < argc; ++i)
        chosen.insert(argv[i]);
    if (!bench::MakeLongClip(clip)) {
        std::fprintf(stderr, "cannot make the clip %s\n", clip.c_str());
        return 1;
    }
    if (!FFLoader().Load(EncoderLibraries)) {
        std::fprintf(stderr, "cannot load the media libraries\n");
        return 1;
    }
    std::vector<TCase> cases;
    std::set<std::string> pairs;
    for (const datagen::TPresetSource& p : datagen::ReadPresetSources(TARNELLO_BENCH_PRESETS).Presets) {
        const TCase c = CaseOf(p);
        if (chosen.empty() ? pairs.insert(c.Encoders).second : chosen.count(c.Key) > 0)
            cases.push_back(c);
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const TCase& c : cases) {
        for (int count : {1, cores}) {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                const double ms = TimeStop(clip, folder, c, count);
                if (ms == -1)
                    return 1;
                if (ms >= 0)
                    times.push_back(ms);
            }
            if (times.empty()) {
                std::printf("%-10s %-24s %d task%s: the conversions ended before the stop\n", c.Key.c_str(),
                            c.Encoders.c_str(), count, count == 1 ? "" : "s");
                continue;
            }
            const double median = Median(times);
            double load = 0;
            getloadavg(&load, 1);
            std::printf("%-10s %-24s stop with %d task%s running: median %.0f ms, longest %.0f ms (of %d; goal <= "
                        "1000 ms): %s (load average %.1f)\n",
                        c.Key.c_str(), c.Encoders.c_str(), count, count == 1 ? "" : "s", median,
                        *std::max_element(times.begin(), times.end()), int(times.size()),
                        median <= 1000 ? "met" : "not met", load);
            std::fflush(stdout);
        }
        std::printf("%-10s %-24s stopped file: %s\n", c.Key.c_str(), c.Encoders.c_str(),
                    CheckFile(OutputName(folder, c, 0)).c_str());
        std::fflush(stdout);
    }
    return 0;
}
