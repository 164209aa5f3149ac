// The run-wide pieces of output: banner, usage, platform line, system error texts, the log file
// and the exit routine.
#include <gtest/gtest.h>

#include "console/banner.h"
#include "console/exit_cleanup.h"
#include "console/file_names.h"
#include "console/log_file.h"
#include "console/platform_check.h"
#include "console/shell_words.h"
#include "console/system_error.h"
#include "console/usage.h"
#include "console/visible_text.h"
#include "platform/fake/fake_platform.h"

namespace dl::test {
namespace {

// Gives each test a fake platform and a console that writes to its terminal; output() is
// everything printed so far.
class ConsoleTest : public ::testing::Test {
 protected:
  const std::string& output() { return fake.terminal.output; }

  // Declared before console, so the terminal the console is built on already exists when the
  // console is constructed.
  fake::FakePlatform fake;
  Console console{fake.terminal};
};

// The first and last of the five lines are blank.
TEST_F(ConsoleTest, BannerIsFiveLines) {
  PrintBanner(console);
  EXPECT_EQ(output(),
            "\n"
            "OMT 4712 LUN-1 OMT LTO Application Serial Download Utility\n"
            "PN: 52-1180-03, Version 1.53.0001  (Windows NT 4.0 / Windows 2000)\n"
            "Copyright (c) OMT.  All rights reserved.\n"
            "\n");
}

TEST_F(ConsoleTest, UsageShowsOnlyTheDocumentedLetters) {
  // No lowercase letter and no H gets a line. The lines come in the usage table's own order rather
  // than the string's: /G follows /F here, though it comes last in the string.
  PrintUsage(console, "c:C:f:F:mMdDpPs:S:oO:eE:g:G:hH?");
  EXPECT_EQ(output(),
            "Usage:\n"
            "download /[Option1] /[Option2]... /[OptionN]\n"
            "  /C port number     Set the com port [default to 1]\n"
            "  /F LIF file        Set the filename of the LIF\n"
            "  /G blocksize       Set download blocksize: valid range (512 - 16384) bytes.\n"
            "  /M                 Update MAIN board\n"
            "  /D                 Update DISPLAY board\n"
            "  /P                 Update PICKER board\n"
            "  /S                 Update all DRIVE SLED boards\n"
            "  /O                 Output results to an output file\n"
            "  /E                 Freeze display window upon program termination\n"
            "  /?                 Display Usage info\n");
}

TEST_F(ConsoleTest, UsageLinesOfOtherLettersKeepTheirPlace) {
  // For these letters the lines again follow the table's order, A, L, B, I, E, and the /? line
  // closes the list even though '?' is not among them.
  PrintUsage(console, "BIALE");
  EXPECT_EQ(output(),
            "Usage:\n"
            "download /[Option1] /[Option2]... /[OptionN]\n"
            "  /A                 Disable issuing Run command [default is False]\n"
            "  /L                 Display LIF table of contents\n"
            "  /B [M|D|P|Sn]           Download boot code [Main | Display | Picker | Sled[#]]\n"
            "  /I [bd | val]      Identity change to specified board\n"
            "  /E                 Freeze display window upon program termination\n"
            "  /?                 Display Usage info\n");
  // 'K' stands in the string after "k:", so it is shown; 'A' does not appear in the string at all.
  EXPECT_TRUE(IsOptionShown("k:K", 'K'));
  EXPECT_FALSE(IsOptionShown("k:K", 'A'));
}

// One system to name: the version the fake reports (none when the system is not queried), the
// exact text printed, the return value and the family stored.
struct PlatformCase {
  const char* name;
  std::optional<platform::OsVersion> version;
  std::string line;
  int result;
  std::int32_t platform;  // the platform stored (starts at 77)
};

// Printed as its name, so that the test listing and ctest show the case rather than its bytes.
void PrintTo(const PlatformCase& c, std::ostream* os) {
  *os << c.name;
}

class PlatformCheck : public ::testing::TestWithParam<PlatformCase> {};

// The platform starts at 77 so that the NotQueried case, which stores nothing, can be told apart
// from a case that stores 0.
TEST_P(PlatformCheck, NamesTheSystemAndStoresItsFamily) {
  fake::FakePlatform fake;
  Console console(fake.terminal);
  fake.system.osVersion = GetParam().version;
  std::int32_t platform = 77;
  EXPECT_EQ(CheckOsPlatform(console, fake.system, platform), GetParam().result);
  EXPECT_EQ(fake.terminal.output, GetParam().line);
  EXPECT_EQ(platform, GetParam().platform);
}

using V = platform::OsVersion;
// Win32s and the 9x family print a name followed by a space and no newline, while the NT family
// prints a full line ending in the build. In the 9x family, Windows 95 is printed only for 4.0;
// both 4.10 and 5.0 print Windows 98. Only NT 4.0 and 5.0 get a name, and later versions start at
// "version". A system that names itself, as in the Linux case, is printed instead, and its "%s"
// comes out as plain text. The build 0x08930893 prints as 2195, its low 16 bits 0x0893. Unknown id
// 3 is stored as it is.
INSTANTIATE_TEST_SUITE_P(
    Systems, PlatformCheck,
    ::testing::Values(
        PlatformCase{"NotQueried", std::nullopt, "", 0, 77},
        PlatformCase{"Win32s", V{0, 3, 11, 0, "", ""}, "Microsoft Win32s ", 1, 0},
        PlatformCase{"Windows95", V{1, 4, 0, 950, "", ""}, "Microsoft Windows 95 ", 1, 1},
        PlatformCase{"Windows98", V{1, 4, 10, 1998, "", ""}, "Microsoft Windows 98 ", 1, 1},
        PlatformCase{"WindowsMe", V{1, 5, 0, 0, "", ""}, "Microsoft Windows 98 ", 1, 1},
        PlatformCase{"Nt4", V{2, 4, 0, 1381, "Service Pack 6", ""},
                     "Microsoft Windows NT version 4.0 Service Pack 6 (Build 1381)\n", 1, 2},
        // Without a service pack, no blank stands for it.
        PlatformCase{"Windows2000", V{2, 5, 0, 0x08930893, "", ""},
                     "Microsoft Windows 2000 version 5.0 (Build 2195)\n", 1, 2},
        PlatformCase{"Windows10", V{2, 10, 0, 19045, "", ""}, "version 10.0 (Build 19045)\n", 1, 2},
        PlatformCase{"LaterNtHasNoName", V{2, 6, 1, 7601, "Service Pack 1", ""},
                     "version 6.1 Service Pack 1 (Build 7601)\n", 1, 2},
        PlatformCase{"UnknownId", V{3, 1, 0, 0, "", ""},
                     "Platform ID is not of known type - id = 3\n", 1, 3},
        PlatformCase{"LinuxNamesItself", V{2, 6, 1, 0, "#1 SMP 100%s", "Linux"},
                     "Linux version 6.1 #1 SMP 100%s (Build 0)\n", 1, 2}),
    [](const ::testing::TestParamInfo<PlatformCase>& info) { return info.param.name; });

// Error 2 is known to the fake, and 5 is given a text containing "%" that is printed as it is.
// 9999 has no text, so its line reports the failure with an error number of its own rather than
// 9999.
TEST_F(ConsoleTest, SystemErrorTextOrTheFailureToGetIt) {
  PrintSystemError(console, fake.system, 2);
  fake.system.errorTexts[5] = "100% wrong";
  PrintSystemError(console, fake.system, 5);
  PrintSystemError(console, fake.system, 9999);
  EXPECT_EQ(output(),
            "No such file or directory\n"
            "100% wrong\n"
            "Format message failed.  Error: 317\n");
}

// Each call adds CRLF after the text exactly as given: "%s" stays literal, text already holding
// CRLFs is not changed, and an empty line writes CRLF alone.
TEST_F(ConsoleTest, LogLinesGoOutAsTheyAreWithCrLf) {
  std::uint32_t error = 0;
  auto log = fake.files.CreateExclusive(kLogFileName, error);
  ASSERT_NE(log, nullptr);
  WriteLogLine(*log, "COMMAND: Application Download[50%s.lif] -> Board 'M' failed.");
  WriteLogLine(*log, "\r\nAll Commands Complete\r\n");
  WriteLogLine(*log, "");
  EXPECT_EQ(fake.files.written[kLogFileName],
            "COMMAND: Application Download[50%s.lif] -> Board 'M' failed.\r\n"
            "\r\nAll Commands Complete\r\n\r\n"
            "\r\n");
}

// The file is created under the fixed name DL_ApplOutput.txt, and the failure message shows that
// name behind the fake's working directory /work.
TEST_F(ConsoleTest, OutputFileIsCreatedInTheCurrentDirectoryOrReported) {
  std::uint32_t error = 0;
  auto log = CreateOutputFile(console, fake.files, error);
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(fake.files.open.contains("DL_ApplOutput.txt"));
  EXPECT_EQ(output(), "");
  // Still held: a second creation is refused.
  EXPECT_EQ(CreateOutputFile(console, fake.files, error), nullptr);
  EXPECT_EQ(error, 32u);  // held open without sharing
  EXPECT_EQ(output(), "Cannot create download output file (/work/DL_ApplOutput.txt).\n");
}

// A file named in a message is shown as the system reaches it: a relative name behind the
// directory and the system's own separator, an absolute one as it is.
TEST(PathForMessage, JoinsARelativeNameWithTheSystemsSeparatorAndLeavesAnAbsoluteOne) {
  struct Case {
    const char* directory;
    const char* name;
    const char* separators;
    const char* shown;
  };
  // The first character of the separators is the one that joins, so the Windows-style cases join
  // with a backslash. A directory already ending in one, such as / or C:\, gets none added, and an
  // empty directory leaves the name alone. With both separators in play, a leading slash or
  // backslash, a drive letter, and a drive-relative name like d:lib.lif all count as not relative.
  const std::vector<Case> cases{
      {"/home/op", "lib.lif", "/", "/home/op/lib.lif"},
      {"/home/op", "../lib.lif", "/", "/home/op/../lib.lif"},
      {"/home/op", "DL_ApplOutput.txt", "/", "/home/op/DL_ApplOutput.txt"},
      {"/home/op", "/srv/images/lib.lif", "/", "/srv/images/lib.lif"},
      {"/", "lib.lif", "/", "/lib.lif"},
      {"", "lib.lif", "/", "lib.lif"},
      // POSIX has no drives and no backslash separator: these names are relative.
      {"/home/op", "C:\\lib.lif", "/", "/home/op/C:\\lib.lif"},
      {"/home/op", "\\\\server\\lib.lif", "/", "/home/op/\\\\server\\lib.lif"},
      {"C:\\work", "lib.lif", "\\/", "C:\\work\\lib.lif"},
      {"C:\\work", "..\\lib.lif", "\\/", "C:\\work\\..\\lib.lif"},
      {"C:\\work", "D:\\images\\lib.lif", "\\/", "D:\\images\\lib.lif"},
      {"C:\\work", "d:lib.lif", "\\/", "d:lib.lif"},
      {"C:\\work", "\\\\server\\share\\lib.lif", "\\/", "\\\\server\\share\\lib.lif"},
      {"C:\\work", "/images/lib.lif", "\\/", "/images/lib.lif"},
      {"C:\\", "lib.lif", "\\/", "C:\\lib.lif"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PathForMessage(c.directory, c.name, c.separators), c.shown) << c.name;
}

// pauseAtExit says whether a pause was asked for, platform is the stored family, and pauses says
// whether the prompt and the read must happen.
struct ExitCase {
  const char* name;
  bool pauseAtExit;
  std::int32_t platform;
  bool pauses;
};

// Printed as its name, so that the test listing and ctest show the case rather than its bytes.
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class ExitRoutine : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitRoutine, ClosesLogAndPortThenPausesWhenAsked) {
  fake::FakePlatform fake;
  Console console(fake.terminal);
  std::uint32_t error = 0;
  std::unique_ptr<platform::WritableFile> log = fake.files.CreateExclusive(kLogFileName, error);
  platform::SerialOpenFailure failure;
  std::unique_ptr<platform::SerialPort> com = fake.serial.Open("COM1", failure);
  ASSERT_NE(com, nullptr);
  fake.terminal.typedAhead = "typed ahead";
  fake.terminal.input = "\n";

  ExitCleanup(console, {true, log, com, GetParam().pauseAtExit, GetParam().platform});

  // The log and port handles passed in are reset to null, and the port is closed exactly once.
  EXPECT_EQ(log, nullptr);
  EXPECT_TRUE(fake.files.open.empty());
  EXPECT_EQ(com, nullptr);
  EXPECT_FALSE(fake.serial.isOpen);
  EXPECT_EQ(fake.serial.closes, 1);
  // A pause prints the prompt, discards typed-ahead input, flushes, and reads one line, which
  // consumes the waiting newline.
  if (GetParam().pauses) {
    EXPECT_EQ(fake.terminal.output, "Press Enter/Return Key to Exit Program\n");
    EXPECT_EQ(fake.terminal.discards, 1);
    EXPECT_EQ(fake.terminal.typedAhead, "");
    EXPECT_EQ(fake.terminal.flushes, 1);
    EXPECT_EQ(fake.terminal.reads, 1);
    EXPECT_EQ(fake.terminal.input, "");
  } else {
    EXPECT_EQ(fake.terminal.output, "");
    EXPECT_EQ(fake.terminal.reads, 0);
    EXPECT_EQ(fake.terminal.typedAhead, "typed ahead");
  }
}

// Families 0 and 1 never pause, even when asked; 2 and every other id tested, 7 and -2 included,
// do pause.
INSTANTIATE_TEST_SUITE_P(Platforms, ExitRoutine,
                         ::testing::Values(ExitCase{"NtPauses", true, 2, true},
                                           ExitCase{"NoPauseAsked", false, 2, false},
                                           ExitCase{"Win32sNever", true, 0, false},
                                           ExitCase{"Windows9xNever", true, 1, false},
                                           ExitCase{"OtherIdsPause", true, 7, true},
                                           ExitCase{"NegativeIdsPause", true, -2, true}),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                           return info.param.name;
                         });

// With no log and no port there is nothing to close, and with no input left the read still happens
// once after the prompt.
TEST_F(ConsoleTest, ExitRoutineWithNothingOpenAndInputAtItsEnd) {
  std::unique_ptr<platform::WritableFile> log;
  std::unique_ptr<platform::SerialPort> com;
  ExitCleanup(console, {false, log, com, true, 2});
  EXPECT_EQ(output(), "Press Enter/Return Key to Exit Program\n");
  EXPECT_EQ(fake.terminal.reads, 1);
  EXPECT_EQ(fake.serial.closes, 0);
}

}  // namespace
}  // namespace dl::test

namespace dl::test {
namespace {

// Bytes below 0x20, and 0x7F, become \xHH in upper-case hex; space, '~' and bytes above 0x7F pass
// unchanged, so UTF-8 text stays intact. The NUL case is built with an explicit length so that the
// string keeps its bytes past the NUL.
TEST(VisibleText, ControlCharactersAreEscapedAndEverythingElseStaysAsItIs) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"LS0012345", "LS0012345"},
      {"C:\\images\\lib 100%.lif", "C:\\images\\lib 100%.lif"},
      {"\x1b[2J", "\\x1B[2J"},
      {"a\tb\r\nc", "a\\x09b\\x0D\\x0Ac"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1f\x20\x7e\x7f", "\\x1F \x7e\\x7F"},
      {"caf\xc3\xa9 \x80\xff", "caf\xc3\xa9 \x80\xff"},  // bytes above 0x7F stay
  };
  for (const auto& [text, visible] : cases)
    EXPECT_EQ(VisibleText(text), visible) << text;
}

}  // namespace
}  // namespace dl::test

namespace dl {
namespace {

// Words the command lines the program prints are made of, as each command interpreter must get
// them; the command after an interrupted download shows them in use.
TEST(ShellWord, EachWordReachesTheProgramAsItIs) {
  // For POSIX a plain word stays bare and any other is single-quoted, with an inner quote written
  // as '\''; a leading '~' is quoted too. For cmd, words with blanks or & ^ | are double-quoted
  // and inner double quotes get a backslash. A trailing backslash inside quotes is doubled so that
  // it does not escape the closing quote, and a '%' is left outside the quotes behind a caret.
  const struct {
    std::string word;
    std::string posix;
    std::string cmd;
  } cases[] = {
      {"lib.lif", "lib.lif", "lib.lif"},
      {"", "''", "\"\""},
      {"my lib.lif", "'my lib.lif'", "\"my lib.lif\""},
      {"R&D\\lib.lif", "'R&D\\lib.lif'", "\"R&D\\lib.lif\""},
      {"a^b|c", "'a^b|c'", "\"a^b|c\""},
      {"50%", "50%", "\"50\"^%\"\""},
      {"~/lib.lif", "'~/lib.lif'", "~/lib.lif"},
      {"it's", "'it'\\''s'", "it's"},
      {"say \"hi\"", "'say \"hi\"'", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "'C:\\dir\\'", "C:\\dir\\"},
      {"C:\\my dir\\", "'C:\\my dir\\'", "\"C:\\my dir\\\\\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellWord(c.word, platform::CommandShell::kPosix), c.posix) << c.word;
    EXPECT_EQ(ShellWord(c.word, platform::CommandShell::kCmd), c.cmd) << c.word;
  }
}

}  // namespace
}  // namespace dl
