// Whole surveys against the simulated library in virtual time: what is read from every board,
// what a board that does not answer or cannot be read looks like, the attach with and without the
// restart, and that nothing in the library changes.
#include <gtest/gtest.h>

#include "support/occurrences.h"
#include "survey/board_reading.h"
#include "survey_harness.h"

namespace dl::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Formats a personality the way the JSON shows it, "0x" and four uppercase hex digits, e.g. 0xf1ff
// gives "0xF1FF".
std::string Hex16(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// A board's version text as it reads: up to its first NUL.
std::string Text(const std::string& version) {
  // With no NUL, find returns npos and substr keeps the whole text.
  return version.substr(0, version.find('\0'));
}

TEST(Survey, ReadsEveryFieldOfEveryBoardAndChangesNothing) {
  SurveyRun run;
  // Every board different from every other, and from the defaults.
  run.Set("app M 5.03.0012 0x1234");
  run.Set("boot M 1.00.0004 0x4321");
  run.Set("app D 5.02.0001 0xf1ff");
  run.Set("boot P 7.1 0xabcd");  // a short text ends in NULs
  // Sled n gets version "5.03.00" plus (20 + n) and personality "0xf0f" plus n, e.g. sled 3 gets
  // "5.03.0023" and 0xf0f3, so no two sleds share a value.
  for (int sled = 1; sled <= 6; ++sled) {
    run.Set("app S" + std::to_string(sled) + " 5.03.00" + std::to_string(20 + sled) + " 0xf0f" +
            std::to_string(sled));
  }
  const SurveyResult result = run.Run({"--json"});
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  ASSERT_FALSE(result.document.is_discarded()) << result.output;
  ASSERT_EQ(result.document["boards"].size(), 9u);

  int checked = 0;
  // The expected values come from the scenario itself rather than being typed again; boards whose
  // name starts outside M, D, P and S are skipped, and the count must still reach 9 so that no
  // board of this library is missing from the document.
  for (const sim::BoardSetup& board : run.scenario.boards) {
    const std::string name = board.id.Name();
    if (std::string("MDPS").find(name[0]) == std::string::npos) continue;  // not of this library
    ++checked;
    const json entry = BoardEntry(result.document, name);
    ASSERT_TRUE(entry.is_object()) << name;
    EXPECT_EQ(entry["present"], true) << name;
    EXPECT_EQ(entry["complete"], true) << name;
    EXPECT_EQ(entry["applicationVersion"], Text(board.application.version)) << name;
    EXPECT_EQ(entry["bootVersion"], Text(board.boot.version)) << name;
    EXPECT_EQ(entry["applicationPersonality"], Hex16(board.application.personality)) << name;
    EXPECT_EQ(entry["bootPersonality"], Hex16(board.boot.personality)) << name;
    EXPECT_EQ(entry["unreadable"], json::array()) << name;
    EXPECT_EQ(entry["notRead"], json::array()) << name;
    EXPECT_EQ(entry["lif"], nullptr) << name;
  }
  EXPECT_EQ(checked, 9);
  run.ExpectLibraryUnchanged();
  // The library goes back to work at the end: "SS 0", then the Run command, nothing after them.
  const std::vector<std::string> commands = run.model->CommandsTo("library");
  ASSERT_GE(commands.size(), 2u);
  // "SS 0 " keeps its trailing space as it was sent, and it must come right before "RU".
  EXPECT_EQ(commands[commands.size() - 2], "SS 0 ");
  EXPECT_EQ(commands.back(), "RU");
  EXPECT_EQ(result.document["runCommandSent"], true);
}

// With S3 absent, the run still exits 0: an absent board is a result, not an error. The whole
// standard output is compared, the progress lines first and then the table.
TEST(Survey, ShowsEachBoardAsItIsReadAndTheTableAfterwards) {
  SurveyRun run;
  run.Set("absent S3");
  const SurveyResult result = run.Run({});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.errors, "");
  const std::string progress =
      "Opening COM1 (COM1)... open\n"
      "Reading the serial number... LS0012345\n"
      "Attaching to the library... the main board answered\n"
      "Reading the library's identity... 0xF1FF\n"
      "Reading board M (main)... read\n"
      "Reading board D (display)... read\n"
      "Reading board P (picker)... read\n"
      "Reading board S1 (drivsled)... read\n"
      "Reading board S2 (drivsled)... read\n"
      "Reading board S3 (drivsled)... absent\n"
      "Reading board S4 (drivsled)... read\n"
      "Reading board S5 (drivsled)... read\n"
      "Reading board S6 (drivsled)... read\n"
      "Sent \"SS 0\" and the Run command.\n";
  // The values are the scenario's defaults. Unlearn is not required because the default serial
  // LS0012345 ends in 12345, which is above 11686.
  const std::string table =
      "\n"
      "Library on COM1 (COM1)\n"
      "  Serial number       LS0012345\n"
      "  Personality prefix  10\n"
      "  Identity            0xF1FF\n"
      "  Unlearn             not required: the serial number ends in a number above 11686\n"
      "\n"
      "Board  Kind      Present  Boot ver.  Appl. ver.  Boot pers.  Appl. pers.\n"
      "M      main      yes      1.00.0003  5.03.0011   0xFFFF      0xFFFF\n"
      "D      display   yes      1.00.0003  5.03.0011   0xFFFF      0xF1FF\n"
      "P      picker    yes      1.00.0003  5.03.0011   0xFFFF      0xFFFF\n"
      "S1     drivsled  yes      1.00.0003  5.03.0011   0xFFFF      0xF0FF\n"
      "S2     drivsled  yes      1.00.0003  5.03.0011   0xFFFF      0xF0FF\n"
      "S3     drivsled  no       -          -           -           -\n"
      "S4     drivsled  yes      1.00.0003  5.03.0011   0xFFFF      0xF0FF\n"
      "S5     drivsled  yes      1.00.0003  5.03.0011   0xFFFF      0xF0FF\n"
      "S6     drivsled  yes      1.00.0003  5.03.0011   0xFFFF      0xF0FF\n"
      "\n"
      "9 boards asked for: 8 answered, 1 absent.\n";
  EXPECT_EQ(result.output, progress + table);
}

TEST(Survey, OnlyTheBoardsNamedAreAskedForAndNoRunCommandWhenToldSo) {
  SurveyRun run;
  // "s2,M" is reported as M then S2, in the library's order.
  const SurveyResult result = run.Run({"--boards", "s2,M", "--no-run", "--json"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.document["boards"].size(), 2u);
  EXPECT_EQ(result.document["boards"][0]["board"], "M");
  EXPECT_EQ(result.document["boards"][1]["board"], "S2");
  for (const std::string board : {"P", "S1", "S3", "S4", "S5", "S6"})
    EXPECT_TRUE(run.model->CommandsTo(board).empty()) << board;
  // The display board is asked for the library's identity, as download asks it.
  EXPECT_FALSE(run.model->CommandsTo("D").empty());
  // With --no-run, "SS 0 " is still the last thing the library gets, and the note saying the Run
  // command was left out goes to standard error.
  EXPECT_EQ(run.model->CommandsTo("library").back(), "SS 0 ");
  EXPECT_EQ(result.document["runCommandSent"], false);
  EXPECT_NE(result.errors.find("Sent \"SS 0\"; the Run command was left out.\n"),
            std::string::npos);
  run.ExpectLibraryUnchanged();
}

// Parameterised by how the simulated library answers for an empty slot: it refuses or it stays
// silent.
class AbsentBoards : public ::testing::TestWithParam<const char*> {};

// However the library answers for an empty slot, the board is reported absent, and six empty
// sled slots cost seconds each, not the 40 s a download gives a board to greet.
TEST_P(AbsentBoards, AreReportedAbsentWithinSeconds) {
  SurveyRun run;
  run.Set(std::string("absent_reply ") + GetParam());
  run.Set("absent S1 S2 S3 S4 S5 S6");
  // M is asked for as well, so the main board answering shows the attach worked before the six
  // sleds fail.
  const SurveyResult result = run.Run({"--json", "--boards", "M,S"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(BoardEntry(result.document, "M")["present"], true);
  for (int sled = 1; sled <= 6; ++sled) {
    const json entry = BoardEntry(result.document, "S" + std::to_string(sled));
    EXPECT_EQ(entry["present"], false);
    EXPECT_EQ(entry["complete"], false);
    EXPECT_EQ(entry["applicationVersion"], nullptr);
    EXPECT_EQ(entry["applicationPersonality"], nullptr);
    EXPECT_EQ(entry["unreadable"], json::array()) << "an absent board is not an unreadable one";
  }
  // One "absent" progress line per sled, counted in the error stream.
  EXPECT_EQ(Occurrences(result.errors, "... absent\n"), 6u);
  // The bound is 6 × 10 s + 30 s = 90 s of virtual time for the whole survey, where six 40 s waits
  // alone would take 240 s.
  EXPECT_LT(result.took, 6 * 10s + 30s) << "virtual time of the whole survey";
  run.ExpectLibraryUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Reply, AbsentBoards, ::testing::Values("refuse", "silent"));

TEST(Survey, ABoardWhoseMemoryCannotBeReadIsReportedWithWhatFailedAndNothingGuessed) {
  SurveyRun run;
  // S2 stays silent and P echoes wrongly on every read, so both fail at their first field, the
  // application version; the three later fields are listed as not read and all four stay null.
  run.Set("fault S2 rb_silent always");
  run.Set("fault P rb_wrong_echo always");
  // The 30th read of S4 is its boot version's (the application version takes 21 reads).
  run.Set("fault S4 rb_wrong_echo nth 30");
  const SurveyResult result = run.Run({"--json"});
  // Exit code 2: the survey finished, but some board field could not be read.
  EXPECT_EQ(result.exitCode, 2);
  for (const std::string name : {"S2", "P"}) {
    const json entry = BoardEntry(result.document, name);
    EXPECT_EQ(entry["present"], true) << name;
    EXPECT_EQ(entry["complete"], false) << name;
    EXPECT_EQ(entry["unreadable"], json::array({"applicationVersion"})) << name;
    EXPECT_EQ(entry["notRead"],
              json::array({"bootVersion", "applicationPersonality", "bootPersonality"}))
        << name;
    for (const char* field :
         {"applicationVersion", "bootVersion", "applicationPersonality", "bootPersonality"})
      EXPECT_EQ(entry[field], nullptr) << name << " " << field;
  }
  const json s4 = BoardEntry(result.document, "S4");
  EXPECT_EQ(s4["applicationVersion"], "5.03.0011");
  EXPECT_EQ(s4["bootVersion"], nullptr);
  EXPECT_EQ(s4["unreadable"], json::array({"bootVersion"}));
  EXPECT_EQ(s4["notRead"], json::array({"applicationPersonality", "bootPersonality"}));
  EXPECT_EQ(BoardEntry(result.document, "S3")["complete"], true) << "the next board is read";
  EXPECT_NE(result.errors.find("Reading board P (picker)... its application version could not "
                               "be read\n"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(result.document["exitCode"], 2);
  run.ExpectLibraryUnchanged();

  // The table says the same in words.
  const SurveyResult table = run.Run({"--boards", "S4"});
  EXPECT_NE(table.output.find("S4     drivsled  yes      unreadable  5.03.0011   not read    "
                              "not read\n"),
            std::string::npos)
      << table.output;
  // The note for S4 is folded with a four-space indent on its second line.
  EXPECT_NE(table.output.find("S4: its boot version could not be read; its application "
                              "personality and boot personality were not\n    read.\n"),
            std::string::npos)
      << table.output;
}

// The main board stays quiet until a restart, and none is allowed. The run exits 1 with the
// failure step "attach" and no boards. The serial number read before the attach is kept, and the
// port is closed once.
TEST(Survey, AQuietMainBoardEndsTheSurveyWithoutARestart) {
  SurveyRun run;
  run.Set("main_no_connect until_reboot");
  const SurveyResult result = run.Run({"--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.document["contacted"], false);
  EXPECT_EQ(result.document["failure"]["step"], "attach");
  EXPECT_EQ(result.document["failure"]["message"],
            "The main board did not answer; the library was not restarted (--reboot restarts "
            "it).");
  EXPECT_NE(result.document["failure"]["details"].get<std::string>().find(
                "Did not receive specific board ALIVE."),
            std::string::npos);
  EXPECT_EQ(result.document["boards"], json::array());
  EXPECT_EQ(result.document["library"]["serialNumber"], "LS0012345") << "read before the attach";
  EXPECT_EQ(run.model->Reboots(), 0);
  EXPECT_FALSE(run.CommandWords().contains("RU")) << "nothing was attached to send back to work";
  EXPECT_EQ(run.fake.serial.closes, 1);
  run.ExpectLibraryUnchanged();
}

// The stop comes after the host writes "CO P \r\n", during the picker's reading: the display
// before it is complete, the picker is not, and the exit code is 130 for signal 2.
TEST(Survey, ARequestToStopEndsItWithWhatWasReadAndTheSignalsExitCode) {
  SurveyRun run;
  // Stopped while the boards are read: the ones after it are not asked for, and nothing more
  // goes to the library.
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"CO P \r\n", 4, 2};
  const SurveyResult result = run.Run({"--json"});
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_NE(result.errors.find("libinfo: interrupted by "), std::string::npos) << result.errors;
  EXPECT_EQ(result.document["library"]["serialNumber"], "LS0012345");
  EXPECT_EQ(result.document["boards"][1]["complete"], true) << "the display was read before";
  EXPECT_EQ(result.document["boards"][2]["complete"], false) << "the picker was being read";
  EXPECT_FALSE(run.CommandWords().contains("RU"));
  EXPECT_EQ(run.fake.serial.closes, 1) << "the port is put back all the same";
  run.ExpectLibraryUnchanged();
}

// With --reboot, the quiet main board gets exactly one restart, and the survey then completes with
// exit 0.
TEST(Survey, AQuietMainBoardGetsTheLibraryRestartedWhenAskedFor) {
  SurveyRun run;
  run.Set("main_no_connect until_reboot");
  const SurveyResult result = run.Run({"--json", "--reboot"});
  EXPECT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.document["library"]["rebooted"], true);
  EXPECT_EQ(BoardEntry(result.document, "M")["complete"], true);
  EXPECT_EQ(run.model->Reboots(), 1);
  run.ExpectLibraryUnchanged(true);

  // A library that does not come back ends the survey too.
  run.Set("main_no_connect always");
  run.Set("reboot_never_greets on");
  const SurveyResult gone = run.Run({"--reboot"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_NE(gone.output.find("\nThe survey stopped at the attach.\nThe main board did not answer, "
                             "and the library did not greet after its restart.\n"),
            std::string::npos)
      << gone.output;
}

// --reboot only allows a restart; a main board that answers never gets one.
TEST(Survey, AMainBoardThatAnswersIsNeverRestartedEvenWhenAllowed) {
  SurveyRun run;
  const SurveyResult result = run.Run({"--json", "--reboot"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.document["library"]["rebooted"], false);
  run.ExpectLibraryUnchanged();
}

// With the display absent, the identity step fails and no boards are surveyed, yet the attach had
// succeeded, so "RU" is still the last command to the library.
TEST(Survey, ALibraryWhoseIdentityCannotBeReadIsNotSurveyedButSentBackToWork) {
  SurveyRun run;
  run.Set("absent D");
  const SurveyResult result = run.Run({"--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.document["failure"]["step"], "identity");
  EXPECT_EQ(result.document["library"]["identity"], nullptr);
  EXPECT_EQ(result.document["boards"], json::array());
  EXPECT_EQ(run.model->CommandsTo("library").back(), "RU");
  run.ExpectLibraryUnchanged();
}

TEST(Survey, APortThatCannotBeOpenedSaysWhy) {
  SurveyRun run;
  // The open step fails with code 2, which the system reports as "No such file or directory";
  // nothing counts as opened, and the summary names the port as the step where the survey stopped.
  run.fake.serial.openFailure = platform::SerialOpenFailure{platform::SerialOpenStep::kOpen, 2};
  const SurveyResult result = run.Run({"--com", "7"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(run.fake.serial.openedDevice, "");
  EXPECT_EQ(result.output,
            "Opening COM7 (COM7)... failed\n"
            "Error opening port: COM7\n"
            "No such file or directory\n"
            "\n"
            "Library on COM7 (COM7)\n"
            "\n"
            "The survey stopped at the port.\n"
            "The port could not be opened.\n");
}

// The device path is opened exactly as typed, and it replaces "COMn" in the progress line and in
// the table heading.
TEST(Survey, ADeviceNamedDirectlyIsOpenedAsItIsGiven) {
  SurveyRun run;
  const SurveyResult result =
      run.Run({"--device", "/dev/serial/by-id/usb-FTDI-if00-port0", "--boards", "M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(run.fake.serial.openedDevice, "/dev/serial/by-id/usb-FTDI-if00-port0");
  EXPECT_TRUE(result.output.starts_with("Opening /dev/serial/by-id/usb-FTDI-if00-port0... open\n"))
      << result.output;
  EXPECT_NE(result.output.find("\nLibrary on /dev/serial/by-id/usb-FTDI-if00-port0\n"),
            std::string::npos);
  const SurveyResult document = run.Run({"--device=/dev/ttyUSB3", "--boards", "M", "--json"});
  // In JSON, a named device gives a null port number beside the device text.
  EXPECT_EQ(document.document["port"], json({{"number", nullptr}, {"device", "/dev/ttyUSB3"}}));
}

// name is the test's name and its printed form; settings go to Set one by one; decision and reason
// are the expected values of library.unlearn in the JSON.
struct UnlearnCase {
  const char* name;
  std::vector<std::string> settings;
  const char* decision;
  const char* reason;
};

// Only the name is printed, so a failing case is identified without dumping its settings.
void PrintTo(const UnlearnCase& c, std::ostream* out) {
  *out << c.name;
}

class UnlearnOutlookOfTheLibrary : public ::testing::TestWithParam<UnlearnCase> {};

// What a download would decide, never carried out.
TEST_P(UnlearnOutlookOfTheLibrary, IsSaidAndNeverSent) {
  const UnlearnCase& c = GetParam();
  SurveyRun run;
  for (const std::string& setting : c.settings)
    run.Set(setting);
  const SurveyResult result = run.Run({"--json", "--boards", "M"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.document["library"]["unlearn"]["decision"], c.decision);
  EXPECT_EQ(result.document["library"]["unlearn"]["reason"], c.reason);
  // The decision is reported, but the Unlearn is never sent.
  EXPECT_EQ(run.model->Unlearns(), 0);
  run.ExpectLibraryUnchanged();
}

// The last five characters of the serial give the number: LS0005000 gives 5000, up to 11686, so
// prefix 10 requires the Unlearn. With prefix B0 it is required only when the identity is 0xF0FF,
// and the default identity is 0xF1FF. "1234" has 4 characters, "ABCDE" gives no number, and a
// silent version reply leaves the decision unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, UnlearnOutlookOfTheLibrary,
    ::testing::Values(
        UnlearnCase{"OldSerialAndPrefix10",
                    {"serial LS0005000", "prefix 10"},
                    "required",
                    "the serial number ends in a number up to 11686 and the personality prefix is "
                    "10; a download sends it before it attaches"},
        UnlearnCase{"NewSerial",
                    {"serial LS0012345"},
                    "not-required",
                    "the serial number ends in a number above 11686"},
        UnlearnCase{"OldSerialPrefixB0",
                    {"serial LS0005000", "prefix B0"},
                    "not-required",
                    "the serial number ends in a number up to 11686 and the library's identity is "
                    "not 0xF0FF"},
        UnlearnCase{"OldSerialPrefixB0IdentityF0FF",
                    {"serial LS0005000", "prefix B0", "app D 5.03.0011 0xf0ff"},
                    "required",
                    "the serial number ends in a number up to 11686 and the library's identity is "
                    "0xF0FF"},
        UnlearnCase{"OtherPrefix",
                    {"serial LS0005000", "prefix 7Z"},
                    "not-required",
                    "the personality prefix is neither 10 nor B0"},
        UnlearnCase{"ShortSerial",
                    {"serial 1234", "prefix B0"},
                    "not-required",
                    "the serial number is shorter than 5 characters"},
        UnlearnCase{"SerialWithoutNumber",
                    {"serial LSABCDE", "prefix B0"},
                    "not-required",
                    "the last five characters of the serial number give no number"},
        UnlearnCase{"NoSerialNumber",
                    {"ver_silent always"},
                    "unknown",
                    "no serial number came; a download asks again after its downloads"}),
    [](const ::testing::TestParamInfo<UnlearnCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dl::test
