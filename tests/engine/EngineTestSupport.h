#pragma once
// Helpers of the engine tests: media fixtures made with the ffmpeg tool's
// lavfi sources, generated once per test run and shared by every test process
// through a folder under $TARNELLO_TEST_TMP, and loading the libraries.
#include <sys/resource.h>

#include <functional>
#include <string>

namespace tarnello::test {

// Path of a named fixture, generating it on first use (see the table in
// EngineTestSupport.cpp). Fails the test when the tool cannot make it.
std::string MediaFixture(const std::string& AName);
// Runs a shell command; its exit status.
int RunCommand(const std::string& ACommand);
// Output of a shell command.
std::string CommandOutput(const std::string& ACommand);
// The shared fixture folder.
std::string FixtureFolder();

// What a body run in a child process reported, and how the child ended.
struct TChildReport {
    bool Exited = false;
    int Signal = 0;
    std::string Text;
};

// Runs ABody in a child process and returns the text it reported. A child
// still at work after ATimeLimit seconds (0: no limit) is ended by SIGALRM,
// so that a call that never returns fails the test instead of stalling the
// run; the child's files may not grow past AFileLimit bytes.
TChildReport RunInChild(const std::function<std::string()>& ABody, unsigned ATimeLimit = 0,
                        rlim_t AFileLimit = RLIM_INFINITY);

}  // namespace tarnello::test
