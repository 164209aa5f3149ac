// What happens after the last option. For now the run ends once the requests are valid; the
// library work comes between the two.
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include "app_harness.h"

namespace dl::test {
namespace {

TEST(RunSequence, InvalidRequestsEndWithOneThroughTheExitRoutine) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/O", "/S1a.img", "/S2b.img", "/E"}), Step::kGoOn);
  EXPECT_EQ(RunSequence(harness.run()), 1);
  EXPECT_EQ(harness.fake.terminal.output,
            "Error: More than one application image specified for a multi-board type.\n"
            "Press Enter/Return Key to Exit Program\n");
  EXPECT_EQ(harness.run().options.log, nullptr);
  EXPECT_TRUE(harness.fake.files.open.empty());
}

TEST(RunSequence, AValidCommandLineEndsWithZeroWithoutPause) {
  AppHarness harness;
  const ProgramResult result = harness.RunProgram({"/F", "lib.lif", "/C", "2", "/G", "1024"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(harness.fake.terminal.reads, 0);
}

}  // namespace
}  // namespace dl::test
