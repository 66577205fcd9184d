// The process's resident memory around runs of the encoder component:
// before the first run, at the peak of a run and after it, for runs of
// three 1080p x265 conversions on three conversion threads (progress and
// ends delivered in this thread, as the queue runs them). Each run ends with
// its final end and ClearTasks, as the application's does.
//
//   tarnello_bench_memory [runs] [--stop SECONDS] [--maps] [clip]
//       runs:  how many runs (default 3)
//       stop:  stop each run this long after its start (the conversions
//              are then left unfinished, encoders may end their drains
//              alone; their end is waited for before "after" is read)
//       maps:  print the largest resident mappings at the end
//       clip:  the input (default: 4 s of 1080p H.264 made from testsrc2
//              with the ffmpeg tool beside this program and kept)
//
// Resident memory is VmRSS of /proc/self/status; the peak is VmHWM, reset
// before each run (clear_refs), so each run's peak is its own. "in use" is
// what the allocator has handed out and not taken back (mallinfo2).
// Goal: after a run the resident memory comes back near its figure before
// the run (within 100 MB), not near the run's peak.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/BenchClip.h"
#include "engine/bindings/FFLoad.h"
#include "engine/common/FFLog.h"
#include "engine/encoder/FFEncode.h"
#include "engine/transcode/FFmpegEncoder.h"
#include "platform/rtl/Threads.h"

namespace {

const char* const kOptions = " -an -c:v libx265 -preset medium -x265-params log-level=error";

// A field of /proc/self/status in MB.
double StatusMB(const char* AField)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string key = std::string(AField) + ":";
    while (std::getline(f, line))
        if (line.compare(0, key.size(), key) == 0)
            return std::atof(line.c_str() + key.size()) / 1024.0;
    return -1;
}

double InUseMB()
{
    return double(mallinfo2().uordblks + mallinfo2().hblkhd) / (1024.0 * 1024.0);
}

// Resets VmHWM to the current resident size.
void ResetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

void Print(const char* AWhen)
{
    std::printf("%-22s resident %7.1f MB  peak %7.1f MB  in use %7.1f MB\n", AWhen, StatusMB("VmRSS"),
                StatusMB("VmHWM"), InUseMB());
    std::fflush(stdout);
}

// The largest resident mappings of the process (from /proc/self/smaps), in
// MB: where the memory kept after the runs is.
void PrintLargestMappings(int ACount)
{
    std::ifstream f("/proc/self/smaps");
    std::vector<std::pair<double, std::string>> maps;
    std::string line, name;
    while (std::getline(f, line)) {
        if (line.compare(0, 4, "Rss:") == 0)
            maps.emplace_back(std::atof(line.c_str() + 4) / 1024.0, name);
        else if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16)
            name = line;
    }
    std::sort(maps.rbegin(), maps.rend());
    for (int i = 0; i < ACount && i < int(maps.size()); ++i)
        std::printf("  %7.1f MB  %s\n", maps[size_t(i)].first, maps[size_t(i)].second.c_str());
}

struct TEnds {
    std::atomic<bool> Final{false};
    std::atomic<int> Failed{0};
    void OnTerminate(TObject*, const TTerminateInfo& AInfo)
    {
        if (AInfo.TaskIndex < 0)
            Final = true;
        else if (AInfo.Exception)
            ++Failed;
    }
};

bool Run(const std::string& AClip, const std::string& AOutFolder, double AStopAfter)
{
    TEnds ends;
    TVAVorarez encoder(nullptr);
    encoder.OnTerminate = TTerminateEvent::Bind(&ends, &TEnds::OnTerminate);
    for (int i = 0; i < 3; ++i) {
        const std::string out = AOutFolder + "/memory" + std::to_string(i) + ".mkv";
        ::unlink(out.c_str());
        const int t = encoder.AddTask(AClip, "");
        if (t < 0 || encoder.SetOutput(t, out, kOptions) < 0) {
            std::fprintf(stderr, "set-up: %s\n", encoder.LastErrMsg().c_str());
            return false;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    encoder.Start(3);
    bool stopped = false;
    while (!ends.Final) {
        CheckSynchronize(10);
        if (AStopAfter > 0 && !stopped &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= AStopAfter) {
            encoder.Stop(true);
            stopped = true;
        }
    }
    encoder.ClearTasks();
    if (ends.Failed)
        std::fprintf(stderr, "%d conversions failed\n", ends.Failed.load());
    return ends.Failed == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    double stopAfter = 0;
    bool maps = false;
    std::string clip;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--maps")
            maps = true;
        else if (a == "--stop" && i + 1 < argc)
            stopAfter = std::atof(argv[++i]);
        else if (!a.empty() && a[0] >= '0' && a[0] <= '9')
            runs = std::max(1, std::atoi(a.c_str()));
        else
            clip = a;
    }
    std::string self = argv[0];
    const size_t slash = self.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : self.substr(0, slash);
    if (clip.empty()) {
        clip = folder + "/tarnello-bench-1080p-4s.mp4";
        const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=4 "
                                 "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" + clip + "'";
        if (!bench::FileHasData(clip) && std::system(make.c_str()) != 0)
            return 1;
    }
    const std::string outFolder = folder + "/memory-bench-out";
    ::mkdir(outFolder.c_str(), 0755);
    GetFFLogger()->SetLogLevel(llError);
    if (!FFLoader().Load(EncoderLibraries)) {
        std::fprintf(stderr, "%s\n", FFLoader().LastErrMsg().c_str());
        return 1;
    }
    std::printf("%d runs of 3 x (%s)%s, clip %s\n", runs, kOptions,
                stopAfter > 0 ? (" stopped " + std::to_string(stopAfter) + " s in").c_str() : "", clip.c_str());
    Print("before");
    for (int r = 1; r <= runs; ++r) {
        ResetPeak();
        if (!Run(clip, outFolder, stopAfter))
            return 1;
        // Encoders a stop left to end alone have ended too.
        wait_for_left_encoders(30000000);
        const std::string when = "after run " + std::to_string(r);
        Print(when.c_str());
    }
    // A while later: nothing else gives memory back in between.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Print("2 s later");
    if (maps)
        PrintLargestMappings(12);
    return 0;
}
