// Whole runs against the simulated library: the library contact, the summary and the log, the
// closing commands, the unlearn decision and the exit code.
#include "download/run_sequence.h"

#include <gtest/gtest.h>

#include "library_run.h"

namespace dl::test {
namespace {

const std::string kContact =
    "Attempting to get Library's Info...\n"
    "Received Library Serial Number=LS0012345\n"
    "Attempting to communicate with library...\n"
    "Disconnecting from Main ...\n"
    "Connecting to Main ...\n"
    "Received specific board ALIVE. \n"
    "Received specific board ALIVE. \n";  // the display board, for the library's identity

const std::string kApplicationHeading =
    "\nPerforming Application Code Downloads\n"
    "-------------------------------------\n";

const std::string kSummaryHeading =
    "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n";

std::string DefaultSummary(const char* lif = "lib.lif") {
  const std::string file = lif;
  std::string summary = "COMMAND: Application Download[" + file +
                        "], Identity[0xf1ff] -> Board 'D'\r\n" + "COMMAND: Application Download[" +
                        file + "], Identity[0xffff] -> Board 'P'\r\n";
  for (int sled = 1; sled <= 6; ++sled)
    summary +=
        "COMMAND: Application Download[" + file + "] -> Board 'S" + std::to_string(sled) + "'\r\n";
  return summary;
}

// The default run with /O: M is found current and skipped, every other board is written, and
// nothing fails, so the exit code is 0.
TEST(WholeRun, TheDefaultRunUpdatesEveryBoardThatIsNotCurrentAndEndsWithZero) {
  LibraryRun run;
  run.Set("app M 5.03.0012");  // current already
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;

  // The opening fixes the order: the contact, then the heading, then M's personality read before
  // its version check decides to skip it, then D found out of date and its first block sent.
  EXPECT_TRUE(result.output.starts_with(
      kContact + kApplicationHeading +
      "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'M'\n"
      "Updating board main    \n"
      "Received specific board ALIVE. \n"
      "Board personality = 0xFFFF\n"
      "Verifying download required...  not required; skipping.\n"
      "COMMAND: Application Download[lib.lif], Identity[0xf1ff] -> Board 'D'\n"
      "Updating board display \n"
      "Received specific board ALIVE. \n"
      "Board personality = 0xF1FF\n"
      "Verifying download required...  required!\n"
      "Send Bytes 00000000 00000400... sent.\n"))
      << result.output;
  // The tail fixes the closing order: the last sled's personality written as 0xF0FF, then the
  // summary with \r\n line ends, and the Run command as the very last line.
  EXPECT_TRUE(result.output.ends_with("End DL...\nUpdating personality to 0xF0FF\n" +
                                      kSummaryHeading + DefaultSummary() +
                                      "\r\nIssuing Run command.\n"))
      << result.output;
  // Only M's skip is logged as its own line; the boards that were updated appear in the log only
  // through the summary, which has one extra blank line before it and one after it.
  EXPECT_EQ(run.Log(),
            "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'M' not needed.  "
            "Skipping board.\r\n" +
                kSummaryHeading + "\r\n" + DefaultSummary() + "\r\n");

  // What reached the boards: each image at its load address, with the personality of the run.
  const auto display = LifImageFor('D');
  // Only the first 0x100 bytes of D's image are compared against what the board holds from
  // 0x10000, which is enough to show the right image went to the right place.
  EXPECT_EQ(run.Held({'D', 0}, 0x10000, 0x100),
            std::vector<std::uint8_t>(display.begin(), display.begin() + 0x100));
  // D keeps its own personality 0xF1FF while sled S6 gets 0xF0FF, the value shown in the closing
  // "Updating personality" line of the output.
  EXPECT_EQ(run.Version({'D', 0}), "5.03.0012");
  EXPECT_EQ(run.Personality({'D', 0}), 0xF1FF);
  EXPECT_EQ(run.Version({'S', 6}), "5.03.0012");
  EXPECT_EQ(run.Personality({'S', 6}), 0xF0FF);
  // M was skipped as current, so no range of its memory was ever written.
  EXPECT_TRUE(run.model->Memory({'M', 0}).WrittenRanges().empty());
  const std::vector<std::string> library = run.CommandsTo("library");
  // Asserted rather than expected, so that the index size() - 2 below can never wrap round on a
  // shorter list.
  ASSERT_GE(library.size(), 2u);
  // "SS 0 " keeps its trailing space and must come just before RU, both addressed to the library
  // itself.
  EXPECT_EQ(library[library.size() - 2], "SS 0 ");
  EXPECT_EQ(library.back(), "RU");
  // Both the serial port and the log file are closed by the end of the run, even though the run
  // succeeded.
  EXPECT_FALSE(run.fake.serial.isOpen);
  EXPECT_TRUE(run.fake.files.open.empty()) << "the log file is closed";
}

TEST(WholeRun, ABoardThatFailsIsLoggedLeftOutOfTheSummaryAndMakesTheExitCodeTwo) {
  LibraryRun run;
  // With P absent, the run must carry on past it: the failure is logged, the summary leaves P out,
  // and the exit code becomes 2 instead of 0.
  run.Set("absent P");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.output.find("Did not receive specific board ALIVE.\n"
                               "Cannot connect to board P0.\n"),
            std::string::npos);
  const std::string log = run.Log();
  EXPECT_NE(log.find("COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'P' "
                     "failed.\r\n"),
            std::string::npos)
      << log;
  // A summary line ends "Board 'P'\r\n", while the failure line ends "Board 'P' failed.\r\n", so
  // this search can only match a success in the summary.
  EXPECT_EQ(log.find("Board 'P'\r\n"), std::string::npos) << "not in the summary";
  // S6 is the last board of the default run, so its summary line shows that the failure of P did
  // not stop the run.
  EXPECT_NE(log.find("-> Board 'S6'\r\n"), std::string::npos) << "the run went on";
}

TEST(WholeRun, WhenEveryDownloadFailsTheSummaryIsEmptyAndTheExitCodeTwo) {
  LibraryRun run;
  // A LIF whose library name is K1000 is one that every board rejects with "Unknown libtype".
  LibraryLifContents k1000;
  k1000.libraryName = "K1000";
  run.fake.files.files["lib.lif"] = LibraryLifBytes(k1000);
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O", "/A"});
  EXPECT_EQ(result.exitCode, 2);
  // 9 is one rejection per board: M, D, P and the six sleds.
  EXPECT_EQ(Occurrences(result.output, "Unknown libtype\n"), 9u);
  // The summary heading is followed only by its blank line, and no Run command comes after it:
  // with /A, as here, none is issued.
  EXPECT_TRUE(result.output.ends_with(kSummaryHeading + "\r\n")) << result.output;
  EXPECT_EQ(Occurrences(run.Log(), " failed.\r\n"), 9u);
  // Only a sample of the boards is checked; none of them received a command starting with DL or
  // WF.
  for (const char* board : {"M", "D", "P", "S1", "S6"}) {
    for (const std::string& command : run.CommandsTo(board)) {
      EXPECT_FALSE(command.starts_with("DL")) << "no image of a K1000 LIF reaches " << board;
      EXPECT_FALSE(command.starts_with("WF")) << board;
    }
  }
}

TEST(WholeRun, ALibraryOfAnotherIdentityIsLeftAloneAndEndsTheRunWithOne) {
  LibraryRun run;
  // D reports personality 0xf0ff, so the run stops with 1 before any board is touched: the log
  // stays empty and the port is closed.
  run.Set("app D 5.03.0011 0xf0ff");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.output.ends_with(
      "Error: This download utility is for a OMT 4712 LUN-1 library.  You have a different "
      "library.\n"))
      << result.output;
  EXPECT_EQ(run.Log(), "");
  EXPECT_FALSE(run.fake.serial.isOpen);
}

TEST(WholeRun, AMissingDisplayBoardMeansNoIdentityAndEndsTheRunWithOne) {
  LibraryRun run;
  run.Set("absent D");
  // The library's identity is read from the display board, so without D there is nothing to
  // compare, and the run ends with 1.
  const ProgramResult result = run.Run({"/F", "lib.lif"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(
      result.output.ends_with("GetLibId: Cannot connect to display board.\n"
                              "Error: Could not obtain personality from Library.\n"))
      << result.output;
}

TEST(WholeRun, ALibraryWhoseMainBoardIsQuietIsRebootedAndTheRunGoesOn) {
  LibraryRun run;
  // The main board stays silent until it is rebooted: the run sends the reboot, waits for the
  // library's ALIVE string, and goes on to exit 0 after exactly one reboot.
  run.Set("main_no_connect until_reboot");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Sending reboot cmd...\n"), std::string::npos);
  EXPECT_NE(result.output.find("Received the library ALIVE string.\n"), std::string::npos);
  EXPECT_EQ(run.model->Reboots(), 1);
}

TEST(WholeRun, ALibraryThatCannotBeAttachedEndsTheRunWithOne) {
  LibraryRun run;
  // This time the reboot never brings a greeting, so the attach fails for good; the run still
  // closes the port before exiting with 1.
  run.Set("main_no_connect always");
  run.Set("reboot_never_greets on");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.output.ends_with(
      "Error attaching to library\n"
      "Please turn off library, run command again, then power on library\n"))
      << result.output;
  EXPECT_FALSE(run.fake.serial.isOpen);
}

// Every file is looked at before the port is opened, so a missing one never leaves the library
// attached with half the work done.
TEST(WholeRun, AFileThatCannotBeOpenedEndsTheRunWithOneBeforeThePortIsOpened) {
  LibraryRun run;
  // Clearing the fake file system removes lib.lif, so opening it fails with errno 2 and that
  // error's text; the message shows the full path of the file.
  run.fake.files.files.clear();
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Error opening (/work/lib.lif), Error: 2\n"
            "No such file or directory\n");
  // No opening of the port was counted, which proves that the files are checked before the port is
  // opened.
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.Log(), "");
}

TEST(WholeRun, WithoutTheRunCommandSs0IsStillSent) {
  LibraryRun run;
  // /A stops the Run command from being sent, but "SS 0 " is still sent as the library's last
  // command.
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/A"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output.find("Issuing Run command."), std::string::npos);
  const std::vector<std::string> library = run.CommandsTo("library");
  EXPECT_EQ(library.back(), "SS 0 ");
  EXPECT_EQ(std::count(library.begin(), library.end(), "RU"), 0);
}

// The unlearn decision, with the serial number read at the start or, for a library not yet in
// Run mode, at the end.
TEST(Unlearn, ARequiredUnlearnAtTheStartIsSentBeforeTheAttach) {
  LibraryRun run;
  // Serial LS0005000 with prefix 10 requires an unlearn, so it is sent between the serial number
  // reading and the attach.
  run.Set("serial LS0005000");
  run.Set("prefix 10");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(
      result.output.starts_with("Attempting to get Library's Info...\n"
                                "Received Library Serial Number=LS0005000\n"
                                "Performing unlearn command.\n"
                                "Got expected unlearn response.\n"
                                "Attempting to communicate with library...\n"))
      << result.output;
  EXPECT_EQ(run.model->Unlearns(), 1);
  // The output ends with the Run command, so no second unlearn followed it; Unlearns() confirms
  // that exactly one was sent.
  EXPECT_TRUE(result.output.ends_with("Issuing Run command.\n")) << "no second unlearn";
}

TEST(Unlearn, ALibraryNotInRunModeIsAskedAgainAtTheEndAndUnlearnedThen) {
  LibraryRun run;
  // The library gives no version answer until the Run command, so its serial number can only be
  // read, and the unlearn decided, after the Run command.
  run.Set("ver_silent until_run");
  run.Set("serial LS0005000");
  run.Set("prefix 10");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(result.output.starts_with(
      "Attempting to get Library's Info...\n"
      "Library is not in Run mode yet, could not obtain serial number from Library.\n"
      "Attempting to communicate with library...\n"))
      << result.output;
  EXPECT_NE(result.output.find("Issuing Run command.\n"
                               "Received Library Serial Number=LS0005000\n"
                               "Performing unlearn command.\n"
                               "Got expected unlearn response.\n"
                               "The unlearn command takes affect after rebooting the library.\n"
                               "The library will be rebooted now ...\n"
                               "Attempting to communicate with library...\n"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(result.output.ends_with("Received specific board ALIVE. \nIssuing Run command.\n"));
  EXPECT_EQ(run.model->Unlearns(), 1);
  // Two 5000 ms sleeps, each counted by its exact value among all the run's sleeps.
  EXPECT_EQ(std::count(run.fake.clock.sleeps.begin(), run.fake.clock.sleeps.end(), 5000u), 2)
      << "five seconds before the second reading and before the unlearn";
  // "The library will be rebooted now" notwithstanding, the reboot comes from the attach, and only
  // when the main board does not answer after the Run command. This library's main board still
  // answers, so it is attached without one.
  EXPECT_EQ(run.model->Reboots(), 0);
}

TEST(Unlearn, AMainBoardSilentAfterTheRunCommandIsRebootedByTheAttach) {
  LibraryRun run;
  run.Set("ver_silent until_run");
  run.Set("serial LS0005000");
  run.Set("prefix 10");
  // Now the main board stops answering after the Run command, so reattaching after the unlearn
  // needs exactly one reboot.
  run.Set("main_no_connect after_run");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(run.model->Unlearns(), 1);
  EXPECT_EQ(run.model->Reboots(), 1);
}

// The library is rebooted for the unlearn to take effect; when it cannot be attached again the run
// stops there, the port closed, and the closing commands are not sent a second time.
TEST(Unlearn, ALibraryThatCannotBeAttachedAfterTheUnlearnEndsTheRunWithOne) {
  LibraryRun run;
  run.Set("ver_silent until_run");
  run.Set("serial LS0005000");
  run.Set("prefix 10");
  run.Set("main_no_connect after_run");
  // Adding a reboot that never greets makes the reattach after the unlearn fail, so the run ends
  // with 1.
  run.Set("reboot_never_greets on");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_EQ(run.model->Unlearns(), 1);
  EXPECT_TRUE(result.output.ends_with(
      "The library will be rebooted now ...\n"
      "Attempting to communicate with library...\n"
      "Disconnecting from Main ...\n"
      "Connecting to Main ...\n"
      "Did not receive specific board ALIVE.\n"
      "Sending reboot cmd...\n"
      "Waiting for ALIVE message...\n"
      "If processing does not continue after 20 seconds, cycle power on the library.\n"
      "Command will timeout if it does not connect to library.\n"
      "Error attaching to library\n"
      "Please turn off library, run command again, then power on library\n"
      "Could not reboot the library.\n"))
      << result.output;
  // "Issuing Run command" appears only once: a failed reattach does not send the closing commands
  // a second time.
  EXPECT_EQ(Occurrences(result.output, "Issuing Run command.\n"), 1u);
  EXPECT_FALSE(run.fake.serial.isOpen);
}

// An unlearn the library does not confirm: the run goes on to its end as asked, but does not call
// itself a success, and the log says why.
TEST(Unlearn, AnUnconfirmedUnlearnEndsTheRunWithTwo) {
  // Each pass builds a fresh LibraryRun, first with the serial number read at the start and then
  // with it read only after the Run command.
  for (const bool atTheEnd : {false, true}) {
    LibraryRun run;
    if (atTheEnd) run.Set("ver_silent until_run");
    run.Set("serial LS0005000");
    run.Set("prefix 10");
    // The library never answers the unlearn, which produces the timed-out message and exit code 2,
    // while the download itself still succeeds.
    run.Set("unlearn_reply silent");
    const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/O"});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("Performing unlearn command.\n"
                                 "Timed out, did not get expected unlearn response.\n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("Issuing Run command.\n"), std::string::npos) << "the run went on";
    EXPECT_NE(run.Log().find("Unlearn command was not confirmed by the library.\r\n"),
              std::string::npos)
        << run.Log();
    EXPECT_NE(run.Log().find("COMMAND: Application Download[lib.lif] -> Board 'M'\r\n"),
              std::string::npos)
        << "the download itself held";
  }
}

TEST(Unlearn, ALibraryStillWithoutSerialNumberAtTheEndEndsTheRunWithOne) {
  LibraryRun run;
  // The serial number can never be read, so the run ends with 1 after the Run command, even though
  // the downloads were done and summarised.
  run.Set("ver_silent always");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/O"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(
      result.output.ends_with("Issuing Run command.\n"
                              "Could not obtain serial number from Library.\n"))
      << result.output;
  EXPECT_NE(run.Log().find("Command Summary"), std::string::npos) << "the downloads were done";
}

TEST(Unlearn, AnUndecidedLibraryOfTheRequiredIdentityNeedsNone) {
  LibraryRun run;
  run.Set("serial LS0005000");
  // The same serial number with prefix B0 calls for no unlearn, so none is sent and the run ends
  // with 0.
  run.Set("prefix B0");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(run.model->Unlearns(), 0);
}

}  // namespace
}  // namespace dl::test

namespace dl::test {
namespace {

// The serial number is the line's text: a board that sends an escape sequence gets it shown, not
// obeyed by the operator's terminal.
TEST(WholeRun, ASerialNumberWithControlCharactersIsShownEscaped) {
  LibraryRun run;
  // The serial number has a raw ESC byte in the middle.
  run.scenario.serialNumber = "LS\x1b[2J12345";
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // The byte must appear as the text \x1B, with upper-case hex digits, in the printed serial
  // number.
  EXPECT_NE(result.output.find("Received Library Serial Number=LS\\x1B[2J12345\n"),
            std::string::npos)
      << result.output;
  // No raw ESC byte may appear anywhere in the console output.
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
}

// A board whose update ended while the line was still routed to it is disconnected before the
// next board's connect and before the closing commands: "SS 0" and the Run command reach the
// library, never a board that may hold part of an image.
struct LeftConnected {
  // Used both as the test-name suffix and by PrintTo.
  const char* name;
  // The scenario setting given to Set that makes the board misbehave.
  std::string fault;
  // The single board argument given to the run next to /F; with no /A, the closing commands are
  // still expected.
  std::string request;
  // The board that must never receive SS or RU, in the same letter-and-number form that CommandsTo
  // takes.
  std::string board;
};

// Lets gtest print a failing case by its name rather than by the bytes of the struct.
void PrintTo(const LeftConnected& c, std::ostream* out) {
  *out << c.name;
}

class BoardLeftConnected : public testing::TestWithParam<LeftConnected> {};

TEST_P(BoardLeftConnected, IsDisconnectedSoThatTheClosingCommandsReachTheLibrary) {
  const LeftConnected& c = GetParam();
  LibraryRun run;
  run.Set(c.fault);
  const ProgramResult result = run.Run({"/F", "lib.lif", c.request});
  EXPECT_EQ(result.exitCode, 2) << result.output;
  for (const std::string& command : run.CommandsTo(c.board)) {
    EXPECT_FALSE(command.starts_with("SS")) << c.board;
    EXPECT_FALSE(command.starts_with("RU")) << c.board;
  }
  const std::vector<std::string> library = run.CommandsTo("library");
  ASSERT_GE(library.size(), 3u);
  // "CO 0" right before "SS 0 " and RU is the disconnect from the board that was left routed.
  EXPECT_EQ(library[library.size() - 3], "CO 0");
  EXPECT_EQ(library[library.size() - 2], "SS 0 ");
  EXPECT_EQ(library.back(), "RU");
  // At the end of the run the line is routed to no board at all.
  EXPECT_EQ(run.model->Routed(), std::nullopt);
}

// Four ways of ending a board while it is still routed. The lambda turns each case's name into the
// test's suffix, such as WrongBoard.
INSTANTIATE_TEST_SUITE_P(
    Ends, BoardLeftConnected,
    testing::Values(LeftConnected{"WrongBoard", "fault P wrong_letter_at 2", "/P", "P"},
                    LeftConnected{"WrongBoardNumber", "fault S3 wrong_number_at 2", "/S3", "S3"},
                    LeftConnected{"StalledTwice", "fault S3 silent_after 2", "/S3", "S3"},
                    LeftConnected{"PersonalityUnreadable", "fault P rb_wrong_echo at 0x101a1", "/P",
                                  "P"}),
    [](const testing::TestParamInfo<LeftConnected>& info) { return std::string(info.param.name); });

// A library with fewer than six drive sleds: the slots the library says are empty hold no board to
// update. For a request that names every sled (the default run, /S0) that is no failure.
TEST(EmptySledSlots, AreNotPresentInARunForEverySledAndLeaveTheExitCodeAlone) {
  // The same check runs for the default run and for /S0, as both of them name every sled.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"/F", "lib.lif", "/O"}, {"/F", "lib.lif", "/S0", "/O"}}) {
    LibraryRun run;
    // Of the sleds, only S1 answers; S2 to S6 are refused by the library.
    run.Set("absent S2 S3 S4 S5 S6");
    const ProgramResult result = run.Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    for (int sled = 2; sled <= 6; ++sled) {
      const std::string board = "S" + std::to_string(sled);
      const std::string command =
          "COMMAND: Application Download[lib.lif] -> Board '" + board + "'\n";
      const std::string absent =
          "Updating board drivsled\nDid not receive specific board ALIVE.\n"
          "Cannot connect to board " +
          board + ".\nBoard '" + board +
          "' is not present: the library has no board in that slot.\n";
      const std::size_t at = result.output.find(command);
      ASSERT_NE(at, std::string::npos) << result.output;
      // The absent text must begin at the first "Updating board" after this board's command line,
      // so that it belongs to this board and not to a later one.
      EXPECT_EQ(result.output.find(absent, at), result.output.find("Updating board", at))
          << board << "\n"
          << result.output;
      EXPECT_NE(run.Log().find("COMMAND: Application Download[lib.lif] -> Board '" + board +
                               "' not present.  Skipping board.\r\n"),
                std::string::npos)
          << run.Log();
    }
    // Skipped empty slots add no "failed." line anywhere in the log, so the exit code stays 0.
    EXPECT_EQ(run.Log().find("failed."), std::string::npos) << run.Log();
    EXPECT_NE(run.Log().find("-> Board 'S1'\r\n"), std::string::npos) << "S1 was updated";
  }
}

// A sled named on its own is one the operator expects to be there; and a slot that does not answer
// at all (no refusal) may hold a broken board. Both stay failures.
TEST(EmptySledSlots, ASledNamedAloneOrOneThatDoesNotAnswerStaysAFailure) {
  struct Case {
    std::vector<std::string> settings;
    std::vector<std::string> args;
    std::string board;
  };
  for (const Case& c :
       {Case{{"absent S2"}, {"/F", "lib.lif", "/S2", "/O"}, "S2"},
        Case{{"absent S2", "absent_reply silent"}, {"/F", "lib.lif", "/O"}, "S2"}}) {
    LibraryRun run;
    for (const std::string& setting : c.settings)
      run.Set(setting);
    const ProgramResult result = run.Run(c.args);
    EXPECT_EQ(result.exitCode, 2) << result.output;
    EXPECT_NE(result.output.find("Cannot connect to board " + c.board + ".\n"), std::string::npos);
    // Neither case may be reported as an empty slot.
    EXPECT_EQ(result.output.find("is not present"), std::string::npos) << result.output;
    EXPECT_NE(run.Log().find("-> Board '" + c.board + "' failed.\r\n"), std::string::npos)
        << run.Log();
  }
}

}  // namespace
}  // namespace dl::test
