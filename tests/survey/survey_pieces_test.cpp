// The survey's small pieces on their own: which revision is the older, and lines folded to the
// table's width.
#include <gtest/gtest.h>

#include "survey/revision_order.h"
#include "survey/text_fold.h"

namespace dl::test {
namespace {

TEST(RevisionOrder, ComparesMajorMinorAndBuildAsNumbers) {
  EXPECT_TRUE(IsOlderRevision("5.03.0012", "5.10.0001")) << "10 is above 3, though '1' < '3'";
  EXPECT_TRUE(IsOlderRevision("5.03.0012", "5.03.0100"));
  EXPECT_TRUE(IsOlderRevision("5.03.0012", "6.00.0000"));
  EXPECT_TRUE(IsOlderRevision("5.3.12", "5.03.0013")) << "leading zeros mean nothing";
  EXPECT_FALSE(IsOlderRevision("5.03.0012", "5.03.0012"));
  EXPECT_FALSE(IsOlderRevision("5.03.0013", "5.03.0012"));
  // A text that is no revision cannot be ordered: never older.
  for (const char* version : {"", "5.03", "5..0012", "5.03.0012x", "v5.03.0012", "5.03.0012.1",
                              "5.03.123456", "\xE9.03.0012"})
    EXPECT_FALSE(IsOlderRevision("1.00.0000", version)) << version;
  EXPECT_EQ(ParseRevision("5.03.001"), (RevisionNumbers{5, 3, 1}));
  EXPECT_EQ(ParseRevision("15.255.65535"), (RevisionNumbers{15, 255, 65535}));
  EXPECT_EQ(ParseRevision("5.03.0012 "), std::nullopt);
}

TEST(TextFold, FoldsAtSpacesAndIndentsTheLinesAfterTheFirst) {
  EXPECT_EQ(Fold("  Label  ", "short", 9, 20), "  Label  short\n");
  EXPECT_EQ(Fold("", "one two three four", 2, 9), "one two\n  three\n  four\n");
  EXPECT_EQ(Fold("", "", 2, 9), "\n");
  // A word longer than a line is cut where the line ends.
  EXPECT_EQ(Fold("ab ", "0123456789abcdef", 3, 10), "ab 0123456\n   789abcd\n   ef\n");
  const std::string folded = Fold("", std::string(250, 'x') + " y", 4);
  std::size_t start = 0;
  while (start < folded.size()) {
    const std::size_t end = folded.find('\n', start);
    EXPECT_LE(end - start, kTableWidth);
    start = end + 1;
  }
}

}  // namespace
}  // namespace dl::test
