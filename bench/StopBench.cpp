// How long Stop takes: conversions of a long clip run through the encoder
// component the way the queue runs them (progress and ends delivered in this
// thread), and once they have written a good part, Stop with waiting is
// timed until it returns, that is until every task has ended and closed a
// playable file. One task, and as many tasks as the machine has cores.
//
//   tarnello_bench_stop [runs] [clip]
//       runs: repetitions (default 5; medians printed)
//       clip: the input (default: a minute of 720p H.264 + AAC made with the
//             ffmpeg tool beside this program and kept for later runs)
//
// Goal: Stop returns within 1 s (the program's exit after "Yes" is Stop and
// the program's own end, within 2 s).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchClip.h"
#include "bench/BenchTiming.h"
#include "engine/bindings/FFLoad.h"
#include "engine/encoder/FFEncode.h"
#include "platform/rtl/Threads.h"

namespace {

using bench::Clock;
using bench::Median;

// The program's MP4 preset as the task builder writes it.
constexpr const char* kOptions =
    " -c:a aac -ar 44100 -ac 2 -b:a 128000 -c:v libx264 -b:v 2500000 -pix_fmt yuv420p";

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

// Milliseconds Stop(true) took with ACount tasks running, or -1.
double TimeStop(const std::string& AClip, const std::string& AFolder, int ACount)
{
    TEnds ends;
    TVAVorarez encoder(nullptr);
    encoder.OnProgress = TProgressEvent::Bind(&ends, &TEnds::OnProgress);
    encoder.OnTerminate = TTerminateEvent::Bind(&ends, &TEnds::OnTerminate);
    for (int i = 0; i < ACount; ++i) {
        const std::string out = AFolder + "/stop" + std::to_string(i) + ".mp4";
        ::unlink(out.c_str());
        const int t = encoder.AddTask(AClip, "");
        if (t < 0 || encoder.SetOutput(t, out, kOptions) < 0) {
            std::fprintf(stderr, "set-up: %s\n", encoder.LastErrMsg().c_str());
            return -1;
        }
    }
    encoder.Start(ACount);
    // Let every task get well into its work.
    const auto until = Clock::now() + std::chrono::milliseconds(2500);
    while (Clock::now() < until && !ends.Final)
        CheckSynchronize(10);
    if (ends.Final) {
        std::fprintf(stderr, "the conversions ended before the stop\n");
        return -1;
    }
    const double ms = bench::TimeMs([&] { encoder.Stop(true); });
    while (!ends.Final)
        CheckSynchronize(10);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string self = argv[0];
    const std::string folder = self.rfind('/') == std::string::npos ? "." : self.substr(0, self.rfind('/'));
    std::string clip = argc > 2 ? argv[2] : folder + "/tarnello-bench-stop.mp4";
    if (!bench::MakeLongClip(clip)) {
        std::fprintf(stderr, "cannot make the clip %s\n", clip.c_str());
        return 1;
    }
    if (!FFLoader().Load(EncoderLibraries)) {
        std::fprintf(stderr, "cannot load the media libraries\n");
        return 1;
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int count : {1, cores}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const double ms = TimeStop(clip, folder, count);
            if (ms < 0)
                return 1;
            times.push_back(ms);
        }
        std::printf("stop with %d task%s running: median %.0f ms (of %d)\n", count, count == 1 ? "" : "s",
                    Median(times), runs);
    }
    return 0;
}
