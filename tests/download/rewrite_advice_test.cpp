// The command that writes one board's application again without the version check, as the advice
// after a cut-short or failed download gives it.
#include "download/rewrite_advice.h"

#include <gtest/gtest.h>

namespace dl::test {
namespace {

// An empty optional means the run gave the board no identity; the command then carries no /K
// option.
const std::optional<std::uint16_t> kNoIdentity;

// The run settings the command carries over.
struct Settings {
  std::string lif;
  // Port 1 and block size 0 add nothing to the command. Other values appear as /C and /G ahead of
  // /F, as in the port-12 case.
  std::uint8_t port = 1;
  std::uint16_t blockSize = 0;
};

struct Rewrite {
  const char* name;
  Settings settings;
  // The request's own board number does not reach the command, which uses number instead: a
  // request for all sleds (0) with number 3 yields /S3.
  BoardTarget request;
  std::uint8_t number;
  // When set, it is written as /K with the board's letter and number and the value in upper-case
  // hex, as in /KS30xF0FF.
  std::optional<std::uint16_t> newIdentity;
  std::string posix;  // as a POSIX shell takes it
  std::string cmd;    // as the Windows Command Prompt takes it
};

// Makes gtest show a case by its name field.
void PrintTo(const Rewrite& c, std::ostream* out) {
  *out << c.name;
}

Settings WithLif(std::string lif, std::uint8_t port = 1, std::uint16_t blockSize = 0) {
  return {std::move(lif), port, blockSize};
}

BoardTarget Request(BoardTypeId type, std::uint8_t number, std::string ownFile = "") {
  BoardTarget request;
  request.boardType = type;
  request.boardNumber = number;
  request.ownFile = std::move(ownFile);
  return request;
}

class RewriteCommandTest : public testing::TestWithParam<Rewrite> {};

// Each case is checked for both shells. A board number of 0 is left out, so D0 appears as /D.
TEST_P(RewriteCommandTest, NamesTheBoardAloneWithTheRunsFileAndSettingsQuotedForTheShell) {
  const Rewrite& c = GetParam();
  RunSettings options;
  options.lifFileName = c.settings.lif;
  options.comPort = c.settings.port;
  options.blockSize = c.settings.blockSize;
  EXPECT_EQ(
      RewriteCommand(options, c.request, c.number, c.newIdentity, platform::CommandShell::kPosix),
      c.posix);
  EXPECT_EQ(
      RewriteCommand(options, c.request, c.number, c.newIdentity, platform::CommandShell::kCmd),
      c.cmd);
}

// The POSIX form wraps special text in single quotes and writes a quote as '\'', leaving plain
// names bare. The Command Prompt form uses double quotes, leaves backslashes and an apostrophe
// bare, and moves each % outside the quotes as ^%. An own image replaces /F and forms one word
// with the board option. Control characters are written as \x escapes.
INSTANTIATE_TEST_SUITE_P(
    Requests, RewriteCommandTest,
    testing::Values(
        Rewrite{"OneSledOfAllFromTheLif", WithLif("lib.lif"), Request(BOARD_DRIVE_SLED, 0), 3,
                kNoIdentity, "download /F lib.lif /S3", "download /F lib.lif /S3"},
        Rewrite{"WithTheIdentityTheRunGaveIt", WithLif("lib.lif"), Request(BOARD_DRIVE_SLED, 0), 3,
                0xF0FF, "download /F lib.lif /S3 /KS30xF0FF", "download /F lib.lif /S3 /KS30xF0FF"},
        Rewrite{"SingleBoardOnAnotherPortWithABlockSize", WithLif("LIB.LIF", 12, 2048),
                Request(BOARD_DISPLAY, 0), 0, 0xF1FF,
                "download /C12 /G2048 /F LIB.LIF /D /KD0xF1FF",
                "download /C12 /G2048 /F LIB.LIF /D /KD0xF1FF"},
        Rewrite{"AnAbsoluteLifIsAttachedToItsLetter", WithLif("/srv/images/lib.lif"),
                Request(BOARD_MAIN, 0), 0, kNoIdentity, "download /F/srv/images/lib.lif /M",
                "download /F/srv/images/lib.lif /M"},
        Rewrite{"ALifWithABlankIsQuoted", WithLif("my images/lib.lif"), Request(BOARD_PICKER, 0), 0,
                kNoIdentity, "download /F 'my images/lib.lif' /P",
                "download /F \"my images/lib.lif\" /P"},
        Rewrite{"ALifInAFolderWithAnAmpersand", WithLif("C:\\R&D\\lib.lif"),
                Request(BOARD_PICKER, 0), 0, kNoIdentity, "download /F 'C:\\R&D\\lib.lif' /P",
                "download /F \"C:\\R&D\\lib.lif\" /P"},
        Rewrite{"AWindowsPathNeedsNoQuotesThere", WithLif("C:\\images\\lib.lif"),
                Request(BOARD_MAIN, 0), 0, kNoIdentity, "download /F 'C:\\images\\lib.lif' /M",
                "download /F C:\\images\\lib.lif /M"},
        Rewrite{"APercentSignExpandsNothing", WithLif("100%PATH%.lif"), Request(BOARD_MAIN, 0), 0,
                kNoIdentity, "download /F 100%PATH%.lif /M",
                "download /F \"100\"^%\"PATH\"^%\".lif\" /M"},
        Rewrite{"AQuoteOfItsOwn", WithLif("it's.lif"), Request(BOARD_MAIN, 0), 0, kNoIdentity,
                "download /F 'it'\\''s.lif' /M", "download /F it's.lif /M"},
        Rewrite{"ShellCharactersOfEitherKind", WithLif("a(1);$HOME|b>c.lif"),
                Request(BOARD_MAIN, 0), 0, kNoIdentity, "download /F 'a(1);$HOME|b>c.lif' /M",
                "download /F \"a(1);$HOME|b>c.lif\" /M"},
        Rewrite{"NamesBeyondAscii", WithLif("библиотека.lif"), Request(BOARD_MAIN, 0), 0,
                kNoIdentity, "download /F библиотека.lif /M", "download /F библиотека.lif /M"},
        Rewrite{"AnOwnImage", WithLif(""), Request(BOARD_DRIVE_SLED, 2, "sled.img"), 2, kNoIdentity,
                "download /S2sled.img", "download /S2sled.img"},
        Rewrite{"AnOwnImageWithABlank", WithLif("lib.lif"),
                Request(BOARD_DRIVE_SLED, 0, "C:\\new sled.img"), 5, kNoIdentity,
                "download '/S5C:\\new sled.img'", "download \"/S5C:\\new sled.img\""},
        // A backslash right before a closing quote would escape it: doubled, it stays one.
        Rewrite{"ABackslashBeforeAPercentSign", WithLif("C:\\%x\\lib.lif"), Request(BOARD_MAIN, 0),
                0, kNoIdentity, "download /F 'C:\\%x\\lib.lif' /M",
                "download /F \"C:\\\\\"^%\"x\\lib.lif\" /M"},
        Rewrite{"ControlCharactersAreShownNotSent", WithLif("li\x1b[2Jb.lif"),
                Request(BOARD_MAIN, 0), 0, kNoIdentity, "download /F 'li\\x1B[2Jb.lif' /M",
                "download /F li\\x1B[2Jb.lif /M"}),
    [](const testing::TestParamInfo<Rewrite>& info) { return std::string(info.param.name); });

// Two lines come back: the first names the board by the text given, and the second ends with the
// given command.
TEST(RewriteAdvice, NamesTheBoardAndWhyItNeedsTheCommand) {
  const std::vector<std::string> advice = RewriteAdvice("S3", "download /F lib.lif /S3");
  ASSERT_EQ(advice.size(), 2u);
  EXPECT_EQ(advice[0],
            "Board 'S3' may hold part of the new image, whose version text may already read as "
            "current: a run that asks the board's version first could skip it.");
  EXPECT_EQ(advice[1], "Write it again without that question: download /F lib.lif /S3");
}

}  // namespace
}  // namespace dl::test
