// Frame-hook libraries: loading, configuring, the call order along a chain,
// releasing, and the refusals.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "HookTestSupport.h"
#include "engine/decoder/FormatConverter.h"
#include "engine/hooks/FrameHook.h"
#include "support/TestSupport.h"

namespace tarnello::test {
namespace {

class FrameHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log lies in the test's own temporary folder, so each test reads only what its own
        // hooks wrote.
        Log = Dir.file("hook.log");
        setenv("TESTHOOK_LOG", Log.c_str(), 1);
    }
    void TearDown() override { unsetenv("TESTHOOK_LOG"); }
    TempDir Dir;
    std::string Log;
};

TEST_F(FrameHookTest, ChainProcessesInOrderAndReleases)
{
    PFrameHookEntry first = nullptr;
    ASSERT_EQ(frame_hook_add(first, {HookPath("full"), "2"}), 0);
    ASSERT_EQ(frame_hook_add(first, {HookPath("full"), "10"}), 0);  // the same library, loaded once
    ASSERT_EQ(frame_hook_add(first, {HookPath("process_only")}), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->next->next, nullptr);
    // Both entries share the library's one Process function, so their different arguments, 2 and
    // 10, have to be kept per entry.
    EXPECT_EQ(first->Process, first->next->Process);
    // A hook without a Release function is still accepted; its entry holds null there.
    EXPECT_EQ(first->next->next->Release, nullptr);

    uint8_t row[4] = {0, 1, 2, 3};
    TAVPicture pic;
    pic.data[0] = row;
    pic.linesize[0] = 4;
    frame_hook_process(first, &pic, 0, 4, 1, 0);
    // The three hooks add 2, 10 and 1 to each byte, so 0 becomes 13 and 3 becomes 16. A hook left
    // out or run twice would change the sum.
    EXPECT_EQ(row[0], 13);
    EXPECT_EQ(row[3], 16);

    frame_hook_release(first);
    EXPECT_EQ(first, nullptr);
    // All three entries process, but only the two from the full library log being configured and
    // released, since the third has neither function.
    EXPECT_EQ(ReadTextFile(Log), "configured\nconfigured\nprocessed\nprocessed\nprocessed\nreleased\nreleased\n");
}

// Configure gets the words and, as its fourth value, the index of the last.
TEST_F(FrameHookTest, ConfigureReceivesTheHighestIndex)
{
    PFrameHookEntry first = nullptr;
    ASSERT_EQ(frame_hook_add(first, {HookPath("full"), "3", "more", "words"}), 0);
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so the variable looked
    // up is the one the chain's Configure writes. The handle also keeps that variable mapped until
    // dlclose.
    void* lib = dlopen(HookPath("full").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(lib, nullptr);
    const int* high = static_cast<const int*>(dlsym(lib, "LastConfigureHigh"));
    ASSERT_NE(high, nullptr);
    // The path itself is word 0, so four words end at index 3. With the path alone, Configure is
    // still called and receives 0.
    EXPECT_EQ(*high, 3);
    ASSERT_EQ(frame_hook_add(first, {HookPath("full")}), 0);
    EXPECT_EQ(*high, 0);
    frame_hook_release(first);
    dlclose(lib);
}

TEST_F(FrameHookTest, RefusalsGiveTheirCodesAndKeepTheChain)
{
    // The two -2 results differ only in their reason text. The process_only library is refused
    // here because it is given an argument; without one it loads, as the chain test shows.
    const struct {
        const char* Name;
        std::vector<std::string> Argv;
        int Result;
        std::string Reason;
    } cases[] = {
        {"no words", {}, -2, "no hook library named"},
        {"missing library", {"/nonexistent/hook.so"}, -1, "/nonexistent/hook.so"},
        {"not a library", {"/etc/hostname"}, -1, "/etc/hostname"},
        {"no Configure but arguments", {HookPath("process_only"), "5"}, -2,
         "Failed to find Configure entrypoint in " + HookPath("process_only")},
        {"configuration refused", {HookPath("full"), "refuse"}, -22, "Failed to Configure " + HookPath("full")},
    };
    PFrameHookEntry first = nullptr;
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(frame_hook_add(first, c.Argv, &reason), c.Result) << c.Name;
        // A substring is enough, because the loader's own wording around the path varies between
        // systems.
        EXPECT_NE(reason.find(c.Reason), std::string::npos) << c.Name << ": " << reason;
        EXPECT_EQ(first, nullptr) << c.Name;
    }
    frame_hook_release(first);  // an empty chain
}

}  // namespace
}  // namespace tarnello::test
