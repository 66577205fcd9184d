// A small test program for the test command's own check
// (tests/tools/test-command-test.sh): its tests pass, fail, skip or end the
// program early, abort or hang as TARNELLO_GROUP_PROBE says, so that the group script can be
// shown each way a group ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

std::string Mode() {
  const char* mode = std::getenv("TARNELLO_GROUP_PROBE");
  return mode ? mode : "";
}

// Ends the program once every test has reported, before the summary.
class EndBeforeTheSummary : public testing::Environment {
 public:
  void TearDown() override {
    if (Mode() == "exit-after-tests") std::exit(0);
  }
};

[[maybe_unused]] const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new EndBeforeTheSummary);

TEST(GroupProbe, First) {
  if (Mode() == "skip") GTEST_SKIP() << "skipped on purpose";
  EXPECT_FALSE(Mode().empty());
}

TEST(GroupProbe, Second) {
  if (Mode() == "skip") GTEST_SKIP() << "skipped on purpose";
  if (Mode() == "exit") std::exit(0);
  if (Mode() == "abort") std::abort();
  // (ended from outside: by the group's time limit)
  if (Mode() == "hang")
    for (;;) pause();
  if (Mode() == "fail") ADD_FAILURE() << "failed on purpose";
  if (Mode() == "print") std::printf("output without a line end");
}

TEST(GroupProbe, Third) {
  if (Mode() == "skip") GTEST_SKIP() << "skipped on purpose";
  EXPECT_FALSE(Mode().empty());
}

}  // namespace
