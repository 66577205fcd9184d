// The main window repainted whole (every window of it painted again at once)
// on the memory screen with the generated skin, its three expandable panels
// taking the fast paint while not rolled (frame and client straight onto
// the canvas) against composing their full-size picture at every paint,
// alternated run by run so both see the same machine. The program runs in
// a home and program folder of its own (the build's data linked in).
//
//   tarnello_bench_main_repaint [runs]
// Prints the median times and their ratio.
#include "app/core/AppData.h"
#include "app/windows/MainForm.h"
#include "bench/BenchTiming.h"
#include "platform/backend/Headless.h"
#include "platform/classes/FormReader.h"
#include "platform/user/Painting.h"
#include "skin/controls/SkinExPanels.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void FindExPanels(TComponent* Root, std::vector<TspSkinExPanel*>& Found)
{
    for (int i = 0; i < Root->ComponentCount(); ++i) {
        TComponent* c = Root->Components(i);
        if (auto* p = dynamic_cast<TspSkinExPanel*>(c))
            Found.push_back(p);
        FindExPanels(c, Found);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    const std::string build = TARNELLO_BENCH_BUILD_DIR;
    char folderName[] = "/tmp/tarnello-bench-main-XXXXXX";
    if (!mkdtemp(folderName)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = folderName;
    const std::string home = folder + "/home", program = folder + "/program";
    fs::create_directories(home);
    fs::create_directories(program);
    for (const char* part : {"languages", "tarnello-profiles", "skin-new"})
        fs::create_directory_symlink(build + "/" + part, program + "/" + part);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");

    HeadlessReset();
    ResetApplicationData();
    RegisterApplicationClasses();
    SetFormPictureFolder(build + "/pictures");
    App().ProgramFolder = program + "/";
    Application->CreateForm(MainForm);
    if (!MainForm) {
        std::fprintf(stderr, "the main window was not made\n");
        return 1;
    }
    MainForm->Show();
    Application->ProcessMessages();
    std::vector<TspSkinExPanel*> panels;
    FindExPanels(MainForm, panels);
    auto repaint = [&] {
        RedrawWindow(MainForm->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Application->ProcessMessages();
    };
    auto setFast = [&](bool Fast) {
        for (auto* p : panels)
            p->ForcebackGround = Fast && !p->RollState();
    };
    repaint();
    std::vector<double> fast, full;
    for (int i = 0; i < runs; ++i) {
        setFast(true);
        fast.push_back(bench::TimeMs(repaint));
        setFast(false);
        full.push_back(bench::TimeMs(repaint));
    }
    setFast(true);
    const double f = bench::Median(std::move(fast)), c = bench::Median(std::move(full));
    std::printf("main window %dx%d, %zu expandable panels, repaint of every window: panels composed whole %.3f ms, "
                "panels painted fast %.3f ms, ratio %.2f\n",
                MainForm->Width(), MainForm->Height(), panels.size(), c, f, f / c);
    MainForm->Free();
    MainForm = nullptr;
    Application->ProcessMessages();
    HeadlessReset();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
