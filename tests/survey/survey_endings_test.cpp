// How a survey ends when the library does not play along, in virtual time: a main board that
// stays quiet after a restart, a request to stop part way, a display board that answers but
// cannot be read, a board silent on its reads, a line where nothing at all comes back; and that
// each is said once, as it happened, and never reported as what did not happen.
#include <gtest/gtest.h>

#include "support/occurrences.h"
#include "survey_harness.h"

namespace dl::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The scenario keeps the main board from answering its connect on every try, so even a run with
// --reboot fails at the attach. The document still records the restart, marks the library not
// contacted, and lists no boards rather than calling any of them absent.
TEST(SurveyEnding, AMainBoardQuietEvenAfterTheRestartEndsWithTheAttachAsTheFailedStep) {
  SurveyRun run;
  run.Set("main_no_connect always");  // the restart greets, the main board still does not
  const SurveyResult result = run.Run({"--json", "--reboot"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.document["exitCode"], 1);
  EXPECT_EQ(result.document["contacted"], false);
  EXPECT_EQ(result.document["failure"]["step"], "attach");
  EXPECT_EQ(result.document["failure"]["message"],
            "The library greeted after its restart, but its main board still did not answer.");
  EXPECT_EQ(result.document["library"]["rebooted"], true);
  EXPECT_EQ(result.document["boards"], json::array()) << "no board is shown absent";
  // Exactly one restart reached the model, and the ExpectLibraryUnchanged(true) call below allows
  // precisely that one.
  EXPECT_EQ(run.model->Reboots(), 1);
  // The closing Run command ("RU") is never sent when the main board was not reached.
  EXPECT_FALSE(run.CommandWords().contains("RU"));
  run.ExpectLibraryUnchanged(true);
}

// Stopped while S1's first reading goes on, a little after its connect.
void StopWhileS1IsRead(SurveyRun& run) {
  // The fake port ends the run after "CO S1\r\n" has been written. Its last field, 2, reappears as
  // the signal in the document's "interrupted" entry, and the exit code 130 follows the usual
  // convention of 128 plus the signal number.
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"CO S1\r\n", 100, 2};
}

// Boards read before the stop stay complete. S1's fields split into the one that was cut short and
// the ones never started. The boards after S1 get null presence, because no command ever went to
// them.
TEST(SurveyEnding, ARequestToStopReportsOnlyWhatHappened) {
  SurveyRun run;
  StopWhileS1IsRead(run);
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_EQ(result.document["exitCode"], 130) << "the document's exit code is the program's";
  EXPECT_EQ(result.document["interrupted"], json({{"signal", 2}, {"name", "test signal 2"}}));
  // M, D and P come before S1 in the survey, so each was fully read before the stop arrived.
  for (const std::string done : {"M", "D", "P"})
    EXPECT_EQ(BoardEntry(result.document, done)["complete"], true) << done;
  const json s1 = BoardEntry(result.document, "S1");
  EXPECT_EQ(s1["present"], true);
  EXPECT_EQ(s1["unreadable"], json::array()) << "a reading cut short is not unreadable";
  EXPECT_EQ(s1["interrupted"], json::array({"applicationVersion"}));
  EXPECT_EQ(s1["notRead"],
            json::array({"bootVersion", "applicationPersonality", "bootPersonality"}));
  for (const std::string never : {"S2", "S3", "S4", "S5", "S6"}) {
    const json entry = BoardEntry(result.document, never);
    EXPECT_EQ(entry["present"], nullptr) << never << ": never asked, so neither there nor not";
    EXPECT_EQ(entry["complete"], false) << never;
    EXPECT_TRUE(run.model->CommandsTo(never).empty()) << never;
  }
  // An interrupted survey sends neither "SS 0" nor the Run command, and the set of words sent
  // confirms that no SS went out at all.
  EXPECT_EQ(result.document["ss0Sent"], false);
  EXPECT_EQ(result.document["runCommandSent"], false);
  EXPECT_FALSE(run.CommandWords().contains("SS"));
  // Standard error carries no "Sent \"" line, in keeping with the closing commands having been
  // skipped.
  EXPECT_EQ(result.errors.find("Sent \""), std::string::npos) << result.errors;
  EXPECT_NE(result.errors.find("Reading board S1 (drivsled)... interrupted while its application "
                               "version was read\n"),
            std::string::npos)
      << result.errors;
  EXPECT_EQ(result.document["lif"]["downloadEstimate"], nullptr) << "half a survey, no estimate";
  run.ExpectLibraryUnchanged();

  // The table says the same.
  SurveyRun again;
  StopWhileS1IsRead(again);
  // The same stop without --json must give the table the same picture. Its tally works like this:
  // M, D, P and S1 make 4 answered, and S2 to S6 make 5 not read, which adds up to the 9 boards
  // asked for. S1 is also counted as the 1 not read completely.
  const SurveyResult table = again.Run({});
  EXPECT_NE(table.output.find("S1     drivsled  yes       not read   interrupted  not read    "
                              "not read\n"),
            std::string::npos)
      << table.output;
  // A board that was never asked shows "not read" for its presence and dashes for every field.
  EXPECT_NE(table.output.find("S2     drivsled  not read  -          -            -           -\n"),
            std::string::npos)
      << table.output;
  EXPECT_NE(table.output.find("  Interrupted         by test signal 2; what was read by then is "
                              "shown\n"),
            std::string::npos);
  EXPECT_NE(table.output.find("Not read (interrupted): S2, S3, S4, S5 and S6.\n"),
            std::string::npos);
  EXPECT_NE(table.output.find("9 boards asked for: 4 answered, 0 absent, 1 not read completely, 5 "
                              "not read (interrupted).\n"),
            std::string::npos)
      << table.output;
}

TEST(SurveyEnding, AStopDuringTheVersionQuerySaysItWasCutShortNotThatNothingCame) {
  SurveyRun run;
  // The stop comes once the "ver" query is written, while the serial number is still being read
  // and before any board has been touched.
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"ver\r\n", 3, 2};
  const SurveyResult result = run.Run({"--boards", "M"});
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_NE(result.output.find("Reading the serial number... interrupted\n"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("  Serial number       interrupted\n"), std::string::npos)
      << result.output;
  // The wording used for a reply that never arrived must not be used for a reply that the stop cut
  // short.
  EXPECT_EQ(result.output.find("none came"), std::string::npos) << result.output;
  // M was never reached, so its row shows "not read" rather than yes or no.
  EXPECT_NE(result.output.find("M      main  not read  -"), std::string::npos) << result.output;
}

TEST(SurveyEnding, AStopDuringTheAttachLeavesEveryBoardNotAsked) {
  SurveyRun run;
  // The stop follows the main board's connect. Signal 15 gives exit code 143, which is 128 plus
  // 15.
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"CO M \r\n", 0, 15};
  const SurveyResult result = run.Run({"--json", "--boards", "M,S2"});
  EXPECT_EQ(result.exitCode, 143);
  EXPECT_EQ(result.document["failure"], nullptr) << "stopped, not failed";
  // Both requested boards are still listed, each with null presence, and not one of them counts as
  // absent.
  ASSERT_EQ(result.document["boards"].size(), 2u);
  for (const json& board : result.document["boards"])
    EXPECT_EQ(board["present"], nullptr) << board["board"];
  EXPECT_FALSE(run.CommandWords().contains("SS"));
}

// The display board always echoes its read command wrongly, so the identity cannot be read. The
// main board did answer and the serial number was read, so the failure step is "identity" and the
// closing commands still go out.
TEST(SurveyEnding, AnUnreadableIdentityDisconnectsTheDisplayBoardBeforeTheClosingCommands) {
  SurveyRun run;
  run.Set("fault D rb_wrong_echo always");
  const SurveyResult result = run.Run({"--json"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.document["contacted"], true) << "the main board answered";
  EXPECT_EQ(result.document["failure"]["step"], "identity");
  EXPECT_EQ(result.document["failure"]["message"],
            "The display board answered, but its personality (the library's identity) could not "
            "be read.");
  EXPECT_EQ(result.document["library"]["serialNumber"], "LS0012345");
  // "SS 0" and the Run command go to the library, not to the display board left routed.
  const std::vector<std::string> library = run.model->CommandsTo("library");
  // At least three library commands are needed for the checks that follow. The last three must be
  // the route back ("CO 0"), then "SS 0 " with its trailing space, then "RU", in exactly that
  // order.
  ASSERT_GE(library.size(), 3u);
  EXPECT_EQ(library[library.size() - 3], "CO 0");
  EXPECT_EQ(library[library.size() - 2], "SS 0 ");
  EXPECT_EQ(library.back(), "RU");
  // None of the closing commands reach D, which shows the route was reset before they were sent.
  for (const std::string& command : run.model->CommandsTo("D")) {
    EXPECT_NE(command, "SS 0 ");
    EXPECT_NE(command, "RU");
  }
  EXPECT_EQ(result.document["ss0Sent"], true);
  EXPECT_EQ(result.document["runCommandSent"], true);

  // Run builds a fresh model from the same scenario, so the table run repeats the failure. The
  // failure must be stated once, as the output's final two lines, and must never claim that the
  // library went uncontacted.
  const SurveyResult table = run.Run({});
  EXPECT_EQ(Occurrences(table.output, "could not be read"), 1u) << table.output;
  EXPECT_TRUE(table.output.ends_with(
      "\nThe survey stopped at the library's identity.\n"
      "The display board answered, but its personality (the library's identity) could not be "
      "read.\n"))
      << table.output;
  EXPECT_EQ(table.output.find("could not be contacted"), std::string::npos);
  EXPECT_NE(table.output.find("Reading the library's identity... unreadable\n"), std::string::npos);
}

// An absent display board gets its own message, which names the connect it missed. The route back
// with "CO 0" still comes before the two closing commands.
TEST(SurveyEnding, ADisplayBoardThatDoesNotGreetIsNamedAsTheReason) {
  SurveyRun run;
  run.Set("absent D");
  const SurveyResult result = run.Run({"--json"});
  EXPECT_EQ(result.document["failure"]["message"],
            "The display board did not answer its connect, so the library's identity (its "
            "personality) could not be read.");
  const std::vector<std::string> library = run.model->CommandsTo("library");
  EXPECT_EQ(library[library.size() - 3], "CO 0");
}

// A board that greets and then says nothing to its memory reads costs about the character time
// limit, not a minute, and the progress line says how long the survey waits.
TEST(SurveyEnding, ABoardSilentOnItsReadsCostsSecondsAndTheProgressLineSaysSo) {
  SurveyRun run;
  run.Set("fault S2 rb_silent always");
  run.Set("fault S4 rb_silent always");
  // The run with M alone is the baseline. The difference in virtual time between it and the M, S2,
  // S4 run is what the two silent boards cost.
  const SurveyResult quick = run.Run({"--json", "--boards", "M"});
  const SurveyResult result = run.Run({"--json", "--boards", "M,S2,S4"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(BoardEntry(result.document, "S2")["unreadable"], json::array({"applicationVersion"}));
  EXPECT_EQ(run.model->CommandsTo("S2").size(), 1u) << "one read command, nothing more";
  const fake::Micros twoSilentBoards = result.took - quick.took;
  // Each silent board must cost between 6 and 10 s, a range around the 7 s wait that the progress
  // line announces. Two boards therefore cost between 12 and 20 s.
  EXPECT_GT(twoSilentBoards, 2 * 6s);
  EXPECT_LT(twoSilentBoards, 2 * 10s);
  EXPECT_NE(result.errors.find("Reading board S2 (drivsled)... no answer yet, waiting 7 s at the "
                               "most... its application version could not be read\n"),
            std::string::npos)
      << result.errors;
  EXPECT_NE(result.errors.find("Reading board M (main)... read\n"), std::string::npos)
      << "no such word for a board that answers";
}

// An empty slot that sends no reply at all is given up within the same limit. S3 adds less than 10
// s over the M-only baseline, and its progress line shows the 7 s wait before the word "absent".
TEST(SurveyEnding, ASilentSlotCostsSecondsAndSaysItIsWaiting) {
  SurveyRun run;
  run.Set("absent_reply silent");
  run.Set("absent S3");
  const SurveyResult quick = run.Run({"--json", "--boards", "M"});
  const SurveyResult result = run.Run({"--json", "--boards", "M,S3"});
  EXPECT_LT(result.took - quick.took, 10s);
  EXPECT_NE(result.errors.find("Reading board S3 (drivsled)... no answer yet, waiting 7 s at the "
                               "most... absent\n"),
            std::string::npos)
      << result.errors;
}

TEST(SurveyEnding, ALineWhereNothingComesBackSaysSoAndSendsNoRestart) {
  // The same checks run once without --reboot and once with it.
  for (const bool reboot : {false, true}) {
    SurveyRun run;
    std::vector<std::string> args{"--json"};
    if (reboot) args.push_back("--reboot");
    // With no peer on the fake port, nothing ever comes back, and the model is dropped as well.
    // LibinfoMain is called directly, because SurveyRun::Run would install a fresh model as the
    // peer.
    run.fake.serial.peer = nullptr;
    run.model.reset();
    fake::FakeTerminal errors;
    std::vector<std::string> full{"libinfo"};
    full.insert(full.end(), args.begin(), args.end());
    const int exitCode = LibinfoMain(run.fake.Get(), errors, full);
    const json document = json::parse(run.fake.terminal.output);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(document["failure"]["step"], "attach");
    EXPECT_EQ(document["failure"]["message"],
              "Nothing came back on COM1: is the library cabled to this port and switched on?");
    // Even when --reboot was given, no restart is written to a line that never answered. Standard
    // error does not suggest the option either.
    EXPECT_EQ(run.fake.serial.written.find("reboot"), std::string::npos) << "reboot " << reboot;
    EXPECT_EQ(errors.output.find("--reboot"), std::string::npos) << errors.output;
    EXPECT_NE(errors.output.find("The survey stopped at the attach.\nNothing came back on COM1"),
              std::string::npos)
        << errors.output;
  }
}

// Something came back, so the advice to restart stands.
TEST(SurveyEnding, AQuietMainBoardOnALiveLineGetsTheRestartAdvice) {
  // Here the line does carry replies and only the main board's connect goes unanswered. The table
  // therefore suggests --reboot, and the sentence about the quiet main board appears exactly once.
  SurveyRun run;
  run.Set("main_no_connect always");
  const SurveyResult result = run.Run({});
  EXPECT_NE(result.output.find("(--reboot restarts it)"), std::string::npos) << result.output;
  EXPECT_EQ(Occurrences(result.output, "The main board did not answer;"), 1u)
      << "the sentence is printed once";
}

}  // namespace
}  // namespace dl::test
