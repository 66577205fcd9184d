// The time of adding each given file alone to the queue through the loading
// job (probe, stream records and thumbnail), as the user waits for it.
//
//   tarnello_bench_addeach file... [runs]   (runs: 3 when not given)
// Prints each file's median time; run it with taskset for one core.
#include "bench/BenchTiming.h"
#include "app/core/AppData.h"
#include "app/core/MediaLoading.h"
#include "engine/encoder/FFEncode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TSilentDialog : public ILoadingDialog {
public:
    void ShowProgress(const std::string&, int) override {}
    bool CancelRequested() override { return false; }
    void ShowMessage(const std::string& AText) override { std::fprintf(stderr, "%s\n", AText.c_str()); }
};

bool IsCount(const std::string& AText) { return !AText.empty() && AText.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files(argv + 1, argv + argc);
    int runs = 3;
    if (!files.empty() && IsCount(files.back())) {
        runs = std::max(1, std::atoi(files.back().c_str()));
        files.pop_back();
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: tarnello_bench_addeach file... [runs]\n");
        return 2;
    }
    TVAVorarez encoder(nullptr);
    if (!encoder.LoadAVLib("")) {
        std::fprintf(stderr, "%s\n", encoder.LastErrMsg().c_str());
        return 1;
    }
    TSilentDialog dialog;
    for (const std::string& f : files) {
        std::vector<double> times;
        bool added = true;
        for (int r = 0; r < runs; ++r) {
            ResetApplicationData();
            App().OpenDialogFiles = {f};
            times.push_back(bench::TimeMs([&] { LoadPendingFiles(*encoder.Decoder(), dialog, nullptr, false); }) /
                            1000);
            added = added && App().MediaFiles.size() == 1;
        }
        std::printf("%8.3f s  %s%s\n", bench::Median(times), f.c_str(), added ? "" : "  (not added)");
    }
    ResetApplicationData();
    return 0;
}
