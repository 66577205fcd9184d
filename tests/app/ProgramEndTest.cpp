// The program itself, started on an X display of its own and ended as a
// session ends it: a notice it shows at start is noted as seen only when the
// user closed it, not when the program's end took it away.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using tarnello::test::ReadTextFile;
using tarnello::test::TempDir;
using tarnello::test::WriteTextFile;

// Starts the program once (a display of its own), waits until its
// information box shows, then ends it: "term" sends SIGTERM, "display"
// takes the display away (a session's end), "click" presses Return in the
// box and then sends SIGTERM. Prints "box" when the box showed, and "hung"
// when the program did not end within a minute of its end.
constexpr const char* kRunScript =
    "export HOME=\"$2/home\" XDG_CONFIG_HOME=\"$2/config\" LANG=C LC_ALL=C LANGUAGE= TARNELLO_BACKEND=x11\n"
    "export TARNELLO_UPDATE_URL=\n"
    "unset TARNELLO_EXIT_AFTER_MS\n"
    ": > \"$2/display\"\n"
    "Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>\"$2/display\" 2>/dev/null & xpid=$!\n"
    "for i in $(seq 1 600); do [ \"$(wc -l < \"$2/display\")\" -ge 1 ] && break; sleep 0.05; done\n"
    "export DISPLAY=:$(head -n1 \"$2/display\")\n"
    "for i in $(seq 1 600); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done\n"
    "\"$1\" >\"$2/program.log\" 2>&1 & pid=$!\n"
    "box=\n"
    "for i in $(seq 1 600); do\n"
    "  if xwininfo -root -tree 2>/dev/null | grep -q '\"Information\"'; then box=1; echo box; break; fi\n"
    "  kill -0 $pid 2>/dev/null || break\n"
    "  sleep 0.05\n"
    "done\n"
    // The program is given a minute to end; one that has not ended by then
    // is killed, and "hung" said.
    "alive() { s=$(sed 's/.*) //' /proc/$pid/stat 2>/dev/null | cut -c1); [ -n \"$s\" ] && [ \"$s\" != Z ]; }\n"
    "ended() { for i in $(seq 1 600); do alive || return 0; sleep 0.1; done; echo hung; kill -KILL $pid; }\n"
    "case \"$3\" in\n"
    "  display) kill $xpid; wait $xpid 2>/dev/null; ended; wait $pid; exit 0 ;;\n"
    // The box is listed before it is mapped: Return goes to it once it can
    // take the focus, until it has gone.
    "  click) shown=\n"
    "         for i in $(seq 1 300); do\n"
    "           w=$(xdotool search --onlyvisible --name '^Information$' 2>/dev/null | head -n1)\n"
    "           [ -z \"$w\" ] && [ -n \"$shown\" ] && break\n"
    "           [ -n \"$w\" ] && shown=1 && xdotool windowfocus --sync \"$w\" key Return 2>/dev/null\n"
    "           sleep 0.1\n"
    "         done ;;\n"
    "esac\n"
    "kill -TERM $pid; ended; wait $pid; rc=$?\n"
    "kill $xpid; wait $xpid 2>/dev/null\n"
    "exit $rc\n";

struct TEnding {
    const char* How;
    bool Told;  // noted as seen, so the next start says nothing
};

class ProgramEnd : public ::testing::TestWithParam<TEnding> {};

TEST_P(ProgramEnd, NoticeIsNotedAsSeenOnlyWhenTheUserClosedIt)
{
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    std::string program(self, static_cast<std::size_t>(n));
    program = program.substr(0, program.rfind('/')) + "/../tarnello";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program << " is built with the tests";
    ASSERT_EQ(std::system("command -v Xvfb >/dev/null && command -v xwininfo >/dev/null && "
                          "command -v xdotool >/dev/null"),
              0)
        << "Xvfb, xwininfo and xdotool are needed";
    TempDir tmp;
    // A hand-written row the program cannot load: told at start.
    std::filesystem::create_directories(tmp.file("config/tarnello"));
    WriteTextFile(tmp.file("config/tarnello/custom-profiles.dat"),
                  "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\">\r\n"
                  "<ROWDATA>\r\n<ROW id=\"-7\" name=\"Mine\" format_ext=\".mkv\"/>\r\n</ROWDATA>\r\n</DATAPACKET>\r\n");
    const std::string script = tmp.file("run.sh");
    WriteTextFile(script, kRunScript);
    const auto run = [&](const std::string& How, std::string& Said) {
        const std::string out = tmp.file("said.txt");
        const std::string cmd = "sh '" + script + "' '" + program + "' '" + tmp.path() + "' " + How + " >'" + out + "'";
        const int status = std::system(cmd.c_str());
        Said = ReadTextFile(out);
        return status;
    };
    const std::string registry = tmp.file("config/tarnello/registry.reg");
    const TEnding ending = GetParam();

    std::string said;
    const int status = run(ending.How, said);
    ASSERT_NE(said.find("box"), std::string::npos) << "no notice at the first start: " << ReadTextFile(tmp.file("program.log"));
    EXPECT_EQ(said.find("hung"), std::string::npos) << "the program did not end: " << ReadTextFile(tmp.file("program.log"));
    if (std::string(ending.How) != "display") {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadTextFile(tmp.file("program.log"));
    }
    const std::string kept = std::filesystem::exists(registry) ? ReadTextFile(registry) : std::string();
    EXPECT_EQ(kept.find("CustomRowsTold") != std::string::npos, ending.Told) << kept;
    if (ending.Told)
        return;
    // Not seen: the next start tells it again.
    run("term", said);
    EXPECT_NE(said.find("box"), std::string::npos) << "the notice was not told again";
}

INSTANTIATE_TEST_SUITE_P(Endings, ProgramEnd,
                         ::testing::Values(TEnding{"term", false}, TEnding{"display", false}, TEnding{"click", true}),
                         [](const auto& info) { return std::string(info.param.How); });

}  // namespace
