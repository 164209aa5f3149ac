// The comparison that decides whether a board already runs the LIF's image: the board's 9 version
// bytes read as text up to their first NUL, against the revision text.
#include "update/version_match.h"

#include <gtest/gtest.h>

#include <string>

namespace dl::test {
namespace {

using namespace std::string_literals;

TEST(VersionMatch, TheBoardsTextUpToItsFirstNulMustEqualTheRevisionExactly) {
  struct Case {
    std::string bytes;  // as read from the board, NULs included
    std::string revision;
    bool matches;
  };
  const Case cases[] = {
      {"5.03.0012", "5.03.0012", true},
      {"5.03.0012", "5.03.0011", false},
      {"5.03\0\0\0\0\0"s, "5.03", true},  // a shorter text ends at its NUL
      {"5.03\0"
       "0012"s,
       "5.03", true},  // what lies behind the NUL does not count
      {"5.03\0"
       "0012"s,
       "5.03.0012", false},                // a spoiled version never matches
      {"5.03.001A", "5.03.001a", false},   // case counts
      {"5.03.0012", "5.03.00120", false},  // a revision longer than nine never matches
      {"5.03.0012", "5.03.001", false},    // neither does a shorter one
      {"\0\0\0\0\0\0\0\0\0"s, "", true},   // an empty text equals an empty revision
      {"\0\0\0\0\0\0\0\0\0"s, "5.03.0012", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionMatchesRevision(c.bytes, c.revision), c.matches)
        << "bytes of length " << c.bytes.size() << " against '" << c.revision << "'";
  }
}

TEST(VersionMatch, TheTextIsWhatComesBeforeTheFirstNul) {
  EXPECT_EQ(VersionAsText("5.03.0012"), "5.03.0012");
  EXPECT_EQ(VersionAsText("1.0\0"
                          "0003\0"s),
            "1.0");
  EXPECT_EQ(VersionAsText(""), "");
}

}  // namespace
}  // namespace dl::test
