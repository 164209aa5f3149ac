// libinfo's command line: every option, both ways of giving a value, and a clear refusal for each
// value that cannot be used.
#include "survey/survey_options.h"

#include <gtest/gtest.h>

#include "survey_harness.h"

namespace dl::test {
namespace {

// Puts "libinfo" in front of the arguments as the program's own name, so each case lists only its
// options while ReadSurveyOptions still gets a whole command line.
OptionsOutcome Read(std::vector<std::string> args, SurveyOptions& options, std::string& error) {
  args.insert(args.begin(), "libinfo");
  return ReadSurveyOptions(args, options, error);
}

// Builds drive-sled slots in the order given, e.g. {1, 2} gives {BOARD_DRIVE_SLED, 1} then
// {BOARD_DRIVE_SLED, 2}; it is the expected list wherever a bare S stands for every sled.
std::vector<BoardSlot> Sleds(std::initializer_list<std::uint8_t> numbers) {
  std::vector<BoardSlot> slots;
  for (const std::uint8_t n : numbers)
    slots.push_back({BOARD_DRIVE_SLED, n});
  return slots;
}

// An empty command line surveys: port 1, no LIF and no trace file, the table rather than JSON, no
// restart, the Run command sent at the end, and all nine boards from the main board to sled 6.
TEST(SurveyOptions, DefaultsToCom1EveryBoardTheTableAndTheRunCommand) {
  SurveyOptions options;
  std::string error;
  ASSERT_EQ(Read({}, options, error), OptionsOutcome::kSurvey);
  EXPECT_EQ(options.comPort, 1);
  EXPECT_EQ(options.lifFile, "");
  EXPECT_EQ(options.traceFile, "");
  EXPECT_FALSE(options.json);
  EXPECT_FALSE(options.reboot);
  EXPECT_TRUE(options.runCommand);
  EXPECT_EQ(options.boards, AllBoards());
  ASSERT_EQ(options.boards.size(), 9u);
  EXPECT_EQ(options.boards.front(), (BoardSlot{BOARD_MAIN, 0}));
  EXPECT_EQ(options.boards.back(), (BoardSlot{BOARD_DRIVE_SLED, 6}));
}

// Both spellings are mixed in one command line; the trace name with a space in it shows that a
// separate value argument is taken whole.
TEST(SurveyOptions, EveryOptionWithItsValueAfterASpaceOrAnEqualsSign) {
  SurveyOptions options;
  std::string error;
  ASSERT_EQ(Read({"--com", "12", "--lif=lib.lif", "--json", "--boards", "S3,d", "--reboot",
                  "--no-run", "--trace", "line trace.txt"},
                 options, error),
            OptionsOutcome::kSurvey)
      << error;
  EXPECT_EQ(options.comPort, 12);
  EXPECT_EQ(options.device, "");
  EXPECT_EQ(options.lifFile, "lib.lif");
  EXPECT_EQ(options.traceFile, "line trace.txt");
  EXPECT_TRUE(options.json);
  EXPECT_TRUE(options.reboot);
  EXPECT_FALSE(options.runCommand);
  // "S3,d" comes back with the display before sled 3, so the list follows the library's order and
  // not the order typed, and a lowercase letter names the same board.
  EXPECT_EQ(options.boards, (std::vector<BoardSlot>{{BOARD_DISPLAY, 0}, {BOARD_DRIVE_SLED, 3}}));

  // The same options object is read again; only the port and the boards are checked after this
  // read.
  ASSERT_EQ(Read({"--com=255", "--boards=S"}, options, error), OptionsOutcome::kSurvey);
  EXPECT_EQ(options.comPort, 255);
  // A bare S expands to sleds 1 to 6.
  EXPECT_EQ(options.boards, Sleds({1, 2, 3, 4, 5, 6}));

  // A fresh object, since --com together with --device is refused; a named device leaves comPort
  // empty rather than defaulting it to 1.
  SurveyOptions named;
  ASSERT_EQ(Read({"--device", "/dev/serial/by-id/usb-FTDI-if00-port0"}, named, error),
            OptionsOutcome::kSurvey);
  EXPECT_EQ(named.comPort, std::nullopt) << "the device instead of a port number";
  EXPECT_EQ(named.device, "/dev/serial/by-id/usb-FTDI-if00-port0");
  SurveyOptions ports;
  // --ports alone yields kPorts, not a survey.
  EXPECT_EQ(Read({"--ports"}, ports, error), OptionsOutcome::kPorts);
}

// Duplicates collapse and the order is rebuilt: "s6,p,M" gives M, P, S6, and "S2,S,S2" gives the
// six sleds once each.
TEST(SurveyOptions, BoardListsComeBackOnceEachInTheLibrarysOrder) {
  struct Case {
    const char* list;
    std::vector<BoardSlot> boards;
  };
  const std::vector<Case> cases{
      {"M", {{BOARD_MAIN, 0}}},
      {"s6,p,M", {{BOARD_MAIN, 0}, {BOARD_PICKER, 0}, {BOARD_DRIVE_SLED, 6}}},
      {"S2,S,S2", Sleds({1, 2, 3, 4, 5, 6})},
      {"D,D", {{BOARD_DISPLAY, 0}}},
  };
  for (const Case& c : cases) {
    std::vector<BoardSlot> boards;
    std::string error;
    EXPECT_TRUE(ReadBoardList(c.list, boards, error)) << c.list << ": " << error;
    EXPECT_EQ(boards, c.boards) << c.list;
  }
}

// Each case starts from fresh options and compares the error text exactly. "--com" with nothing
// after it and "--com=" differ: the first has no value, the second an empty one that is quoted
// back. A number is read only in decimal from 1 to 255, so 0x3, -1, 0 and 256 are all refused.
TEST(SurveyOptions, RefusesWhatCannotBeUsedAndSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Case> cases{
      {{"--com", "0"}, "--com wants a port number from 1 to 255, not '0'"},
      {{"--com", "256"}, "--com wants a port number from 1 to 255, not '256'"},
      {{"--com=0x3"}, "--com wants a port number from 1 to 255, not '0x3'"},
      {{"--com", "-1"}, "--com wants a port number from 1 to 255, not '-1'"},
      {{"--com="}, "--com wants a port number from 1 to 255, not ''"},
      {{"--com"}, "--com wants a value"},
      {{"--lif"}, "--lif wants a value"},
      {{"--lif="}, "--lif wants the name of a LIF file"},
      {{"--trace"}, "--trace wants a value"},
      {{"--trace="}, "--trace wants the name of the trace file"},
      {{"--boards", "M,X"},
       "--boards: 'X' is not a board (M, D, P, S for every drive sled, S1 to "
       "S6)"},
      {{"--boards", "S7"},
       "--boards: 'S7' is not a board (M, D, P, S for every drive sled, S1 "
       "to S6)"},
      {{"--boards", "S0"},
       "--boards: 'S0' is not a board (M, D, P, S for every drive sled, S1 "
       "to S6)"},
      {{"--boards", "M,,D"}, "--boards wants board names separated by commas (M,D,P,S,S1 to S6)"},
      {{"--boards="}, "--boards wants board names separated by commas (M,D,P,S,S1 to S6)"},
      {{"--json=yes"}, "--json takes no value"},
      {{"--no-run=1"}, "--no-run takes no value"},
      {{"--verbose"}, "unknown option '--verbose'"},
      {{"/C3"}, "unexpected argument '/C3' (every value follows its option)"},
      {{"-j"}, "unknown option '-j'"},
      {{"lib.lif"}, "unexpected argument 'lib.lif' (every value follows its option)"},
      // Given twice, neither value would be sure to be the one meant.
      {{"--com", "1", "--com", "2"}, "--com is given twice; give it once"},
      {{"--lif=a.lif", "--lif", "b.lif"}, "--lif is given twice; give it once"},
      {{"--json", "--json"}, "--json is given twice; give it once"},
      {{"--device", "/dev/ttyUSB0", "--device=/dev/ttyUSB1"},
       "--device is given twice; give it once"},
      {{"--com", "3", "--device", "/dev/ttyUSB0"},
       "--com and --device both name the port; give one of them"},
      {{"--device="}, "--device wants the serial device (/dev/ttyUSB0, COM12)"},
      {{"--device"}, "--device wants a value"},
      {{"--ports", "--json"}, "--ports lists the serial ports and takes no other option"},
      {{"--ports=yes"}, "--ports takes no value"},
  };
  for (const Case& c : cases) {
    SurveyOptions options;
    std::string error;
    EXPECT_EQ(Read(c.args, options, error), OptionsOutcome::kRefused) << c.args.front();
    EXPECT_EQ(error, c.error) << c.args.front();
  }
}

// Each help spelling gives kHelp even with --json before it and the invalid "--com 0" after it.
TEST(SurveyOptions, HelpWinsOverEverythingBeforeIt) {
  for (const char* help : {"--help", "-h", "/?"}) {
    SurveyOptions options;
    std::string error;
    EXPECT_EQ(Read({"--json", help, "--com", "0"}, options, error), OptionsOutcome::kHelp) << help;
  }
}

// The whole program: the usage text on standard output, a refusal on standard error, and in
// neither case a port opened.
TEST(SurveyOptions, TheProgramShowsTheUsageOrTheRefusalWithoutOpeningThePort) {
  // SurveyRun drives the whole program against fakes, so exit code, standard output and standard
  // error are seen as a user would see them.
  SurveyRun run;
  for (const std::string help : {"--help", "-h", "/?"}) {
    const SurveyResult shown = run.Run({help});
    EXPECT_EQ(shown.exitCode, 0) << help;
    EXPECT_EQ(shown.output, SurveyUsage()) << help;
    EXPECT_EQ(shown.errors, "") << help;
  }
  const std::string usage = SurveyUsage();
  EXPECT_TRUE(
      usage.starts_with("Usage: libinfo [--com N | --device PATH] [--lif FILE] [--json] "
                        "[--boards LIST]\n"));
  // Each option is described on its own line, starting with two spaces and followed by a space;
  // the lookup relies on that layout.
  for (const char* option : {"--com", "--device", "--lif", "--json", "--boards", "--reboot",
                             "--no-run", "--trace", "--ports", "--help, -h, /?"})
    EXPECT_NE(usage.find("\n  " + std::string(option) + " "), std::string::npos) << option;
  // A refusal exits 1, writes nothing on standard output, and puts "libinfo: " before the message
  // and a hint line after it.
  const SurveyResult refused = run.Run({"--com", "x"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "libinfo: --com wants a port number from 1 to 255, not 'x'\n"
            "libinfo --help lists the options.\n");
  // No serial open and no terminal read: the refusal comes before any port work or pause.
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.fake.terminal.reads, 0) << "no pause waits for Enter";
}

}  // namespace
}  // namespace dl::test
