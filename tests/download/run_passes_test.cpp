// The passes of whole runs against the simulated library: what each request asks for, its COMMAND
// line, and where its outcome goes; the listing; and the boards that fail on their own.
#include <gtest/gtest.h>

#include "library_run.h"

namespace dl::test {
namespace {

// M already holds the LIF's version 5.03.0012, yet as a named board it is written without the
// version question. The /K value becomes its personality and is shown in lower case on the COMMAND
// line.
TEST(ApplicationPass, AnExplicitBoardIsDownloadedWithoutAskingAndGetsItsIdentity) {
  LibraryRun run;
  run.Set("app M 5.03.0012 0xffff");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/KM0xF1F0"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("COMMAND: Application Download[lib.lif], Identity[0xf1f0] -> Board "
                               "'M'\nUpdating board main    \n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("Verifying download required"), std::string::npos);
  EXPECT_EQ(run.Personality({'M', 0}), 0xF1F0);
  // The summary repeats each COMMAND line after a dashed rule with CRLF endings, and the output
  // ends with the Run command line.
  EXPECT_TRUE(result.output.ends_with(
      "---------------\r\n"
      "COMMAND: Application Download[lib.lif], Identity[0xf1f0] -> Board 'M'\r\n\r\n"
      "Issuing Run command.\n"));
}

// With no /K, the sled's personality is checked against the LIF's identity record and kept;
// another sled, S1, receives no commands.
TEST(ApplicationPass, ABoardWithoutIdentityIsMatchedAgainstTheLifsIdentityRecord) {
  LibraryRun run;
  const ProgramResult result = run.Run({"/F", "lib.lif", "/S2"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("COMMAND: Application Download[lib.lif] -> Board 'S2'\n"
                               "Verifying personality match between LIF and library...\n"
                               "Identity match found.\n"
                               "Updating board drivsled\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(run.Personality({'S', 2}), 0xF0FF) << "kept";
  EXPECT_TRUE(run.CommandsTo("S1").empty());
}

// With /G 512 a Send Bytes line reads 00000200 00000200, and nothing ending in 00000400 appears.
// The first 0x100 bytes that D holds from 0x10000 match the LIF's image for D.
TEST(ApplicationPass, TheBlockSizeOverrideSetsEveryBlock) {
  LibraryRun run;
  const ProgramResult result = run.Run({"/F", "lib.lif", "/D", "/G", "512"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("Send Bytes 00000200 00000200... sent.\n"), std::string::npos);
  EXPECT_EQ(result.output.find("00000400..."), std::string::npos);
  const auto image = LifImageFor('D');
  auto held = run.Held({'D', 0}, 0x10000, image.size());
  EXPECT_EQ(std::vector<std::uint8_t>(held.begin(), held.begin() + 0x100),
            std::vector<std::uint8_t>(image.begin(), image.begin() + 0x100));
}

// /S0 with a file sends the same image to sleds 1 to 6. Each takes the image's version but keeps
// personality 0xF0FF even though the image carries 0xFFFF, with one Preserving line and one log
// entry per sled.
TEST(ApplicationPass, OwnImageFilesGoToTheirBoardsAndKeepTheirPersonalities) {
  LibraryRun run;
  const auto image = ApplicationImage('S', "7.00.0001", 0xFFFF, 99);
  run.fake.files.files["sled.img"] = image;
  const ProgramResult result = run.Run({"/S0sled.img", "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  for (int sled = 1; sled <= 6; ++sled) {
    const std::string board = "S" + std::to_string(sled);
    EXPECT_NE(result.output.find("COMMAND: Application Download[sled.img] -> Board '" + board +
                                 "'\nUpdating board drivsled\n"),
              std::string::npos)
        << board;
    EXPECT_EQ(run.Version({'S', static_cast<std::uint8_t>(sled)}), "7.00.0001");
    EXPECT_EQ(run.Personality({'S', static_cast<std::uint8_t>(sled)}), 0xF0FF);
  }
  EXPECT_EQ(Occurrences(result.output, "Preserving current personality.\n"), 6u);
  EXPECT_EQ(Occurrences(run.Log(), "-> Board 'S"), 6u);
}

// Refused with the pass's own message, before the port is opened.
TEST(ApplicationPass, AnOwnImageLongerThanARunReadsIsRefusedNotCut) {
  // The file is one byte over the 1500000-byte limit. The run exits with 1, the serial port is
  // never opened, S3 gets no commands and the log stays empty.
  LibraryRun run;
  run.fake.files.files["big.img"] = std::vector<std::uint8_t>(1500001, 0x11);
  const ProgramResult result = run.Run({"/S3big.img", "/O"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Error: The image file is longer than 1500000 bytes; it is not downloaded.\n"
            "Error: The image file (big.img) cannot be used; nothing was started.\n");
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_TRUE(run.CommandsTo("S3").empty());
  EXPECT_EQ(run.Log(), "");
}

TEST(ApplicationPass, AStalledSledFailsAndTheNextOneIsStillUpdated) {
  LibraryRun run;
  run.Set("fault S3 silent_after 2");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/S0", "/O"});
  // The failure is reported with exit code 2, yet the pass goes on to S4 right after printing the
  // advice.
  EXPECT_EQ(result.exitCode, 2);
  // The advice names the board and the command that writes it again without the version check.
  EXPECT_NE(result.output.find("Update Board S3 failed.\nUpdateBoard drivsled failed.\n"
                               "Board 'S3' may hold part of the new image, whose version text may "
                               "already read as current: a run that asks the board's version "
                               "first could skip it.\n"
                               "Write it again without that question: download /F lib.lif /S3\n"
                               "COMMAND: Application Download[lib.lif] -> Board 'S4'\n"),
            std::string::npos)
      << result.output;
  // The log records S3 as failed and S4 without a failure, and S4 ends at the LIF's version.
  EXPECT_NE(run.Log().find("-> Board 'S3' failed.\r\n"), std::string::npos);
  EXPECT_NE(run.Log().find("-> Board 'S4'\r\n"), std::string::npos);
  EXPECT_EQ(run.Version({'S', 4}), "5.03.0012");
}

// The fault gives a wrong echo at 0x101a1 while P's personality is read. After that no command
// starting with WF or DL reaches P, and D is still updated.
TEST(ApplicationPass, ABoardWhosePersonalityCannotBeReadIsNotWrittenTo) {
  LibraryRun run;
  run.Set("fault P rb_wrong_echo at 0x101a1");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/P", "/D", "/O"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.output.find("Wrong address\n"
                               "Error: Could not read the personality of board P0; nothing is "
                               "written to it.\n"),
            std::string::npos)
      << result.output;
  for (const std::string& command : run.CommandsTo("P")) {
    EXPECT_FALSE(command.starts_with("WF")) << command;
    EXPECT_FALSE(command.starts_with("DL")) << command;
  }
  EXPECT_EQ(run.Version({'D', 0}), "5.03.0012") << "the next board is updated";
}

// A drive sled that holds 0xF5FF keeps it; the sleds after it start from the request's own value,
// both as the value to write and as the identity to match.
TEST(ApplicationPass, ADriveSledHoldingF5ffKeepsItAndTheLaterSledsGetTheRequestsValue) {
  // S1 keeps 0xF5FF and is the only sled written with it. Sleds 2 to 6, holding 0xFFFF, are each
  // written 0xF0FF and logged.
  LibraryRun run;
  run.Set("app S1 5.03.0011 0xf5ff");
  for (std::uint8_t sled = 2; sled <= 6; ++sled)
    run.Set("app S" + std::to_string(sled) + " 5.03.0011 0xffff");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(run.Personality({'S', 1}), 0xF5FF);
  EXPECT_EQ(Occurrences(result.output, "Updating personality to 0xF5FF\n"), 1u);
  for (std::uint8_t sled = 2; sled <= 6; ++sled) {
    EXPECT_EQ(run.Personality({'S', sled}), 0xF0FF) << int(sled);
    EXPECT_NE(run.Log().find("-> Board 'S" + std::to_string(sled) + "'"), std::string::npos);
  }
  EXPECT_EQ(Occurrences(result.output, "Updating personality to 0xF0FF\n"), 5u);
}

TEST(ApplicationPass, ASledHoldingF5ffDoesNotChangeTheIdentityTheNextSledsAreMatchedWith) {
  // With /S0 and no /K, S1's 0xF5FF raises no library-mismatch message and all six sleds report an
  // identity match. Sleds 2 to 6 keep 0xF0FF while taking the new version.
  LibraryRun run;
  run.Set("app S1 5.03.0011 0xf5ff");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/S0", "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.find("You have a different library"), std::string::npos);
  EXPECT_EQ(Occurrences(result.output, "Identity match found.\n"), 6u);
  EXPECT_EQ(run.Personality({'S', 1}), 0xF5FF);
  for (std::uint8_t sled = 2; sled <= 6; ++sled) {
    EXPECT_EQ(run.Personality({'S', sled}), 0xF0FF) << "kept";
    EXPECT_EQ(run.Version({'S', sled}), "5.03.0012");
  }
  EXPECT_EQ(run.Log().find("failed"), std::string::npos) << run.Log();
}

// An identity asked for one sled goes to that sled alone; its COMMAND line shows it, and the other
// sled's line shows none, since that sled keeps what it holds.
TEST(ApplicationPass, AnIdentityForOneSledGoesToThatSledOnly) {
  LibraryRun run;
  // S1 is matched against the LIF and keeps 0xF0FF, so exactly one personality write happens, for
  // S3. The log lists S1 before S3.
  const ProgramResult result = run.Run({"/F", "lib.lif", "/S1", "/S3", "/KS30xF0F0", "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("COMMAND: Application Download[lib.lif] -> Board 'S1'\n"
                               "Verifying personality match between LIF and library...\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find(
                "COMMAND: Application Download[lib.lif], Identity[0xf0f0] -> Board 'S3'\n"),
            std::string::npos);
  EXPECT_EQ(run.Personality({'S', 1}), 0xF0FF) << "kept";
  EXPECT_EQ(run.Personality({'S', 3}), 0xF0F0);
  EXPECT_EQ(Occurrences(result.output, "Updating personality to 0xF0F0\n"), 1u);
  EXPECT_NE(run.Log().find("COMMAND: Application Download[lib.lif] -> Board 'S1'\r\n"
                           "COMMAND: Application Download[lib.lif], Identity[0xf0f0] -> Board "
                           "'S3'\r\n"),
            std::string::npos)
      << run.Log();
}

TEST(ApplicationPass, APersonalityThatDoesNotTakeFailsTheBoard) {
  LibraryRun run;
  // The fault makes M ignore personality writes, so the read-back finds 0xFFFF instead of 0xF1F0.
  // M fails, stays out of the summary and is logged as failed, while D is still updated.
  run.Set("fault M wf_ignored always");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/D", "/KM0xF1F0", "/O"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.output.find("Updating personality to 0xF1F0\n"
                               "Error: The personality of board M0 did not take: 0xF1F0 was "
                               "written, 0xFFFF was found.\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(run.Personality({'M', 0}), 0xFFFF);
  EXPECT_NE(run.Log().find("-> Board 'M' failed.\r\n"), std::string::npos) << run.Log();
  const std::string summary = result.output.substr(result.output.find("Command Summary"));
  EXPECT_EQ(summary.find("Board 'M'"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Board 'D'"), std::string::npos) << "the next board is updated";
}

// A board type the LIF holds no image for got nothing: a board the operator named has failed; one
// of the default requests was not needed, since the LIF decides what the default run updates.
TEST(ApplicationPass, ABoardTheLifHasNoImageForIsNeverInTheSummary) {
  // The run is made once naming /P and once not, and P gets no commands either way. When named, it
  // fails with exit code 2; when not named, it is logged as not needed and the run exits with 0.
  for (const bool named : {true, false}) {
    LibraryRun run;
    run.fake.files.files["lib.lif"] = LibraryLifBytes({.withPicker = false});
    std::vector<std::string> args{"/F", "lib.lif", "/O"};
    if (named) args.push_back("/P");
    const ProgramResult result = run.Run(args);
    EXPECT_EQ(result.exitCode, named ? 2 : 0) << result.output;
    EXPECT_NE(result.output.find("Skipping board type picker  , not in LIF\n"), std::string::npos);
    const std::string summary = result.output.substr(result.output.find("Command Summary"));
    EXPECT_EQ(summary.find("Board 'P'"), std::string::npos) << summary;
    const std::string line = named ? "COMMAND: Application Download[lib.lif] -> Board 'P' failed."
                                   : "COMMAND: Application Download[lib.lif], Identity[0xffff] -> "
                                     "Board 'P' not needed.  Skipping board.";
    EXPECT_NE(run.Log().find(line + "\r\n"), std::string::npos) << run.Log();
    EXPECT_TRUE(run.CommandsTo("P").empty());
  }
}

TEST(ApplicationPass, ALongFileNameIsNeitherCutFromTheCommandLineNorFromTheSummary) {
  LibraryRun run;
  // The name is over 300 characters long and contains %s. The COMMAND line on screen, in the
  // summary and in the log each carry it unchanged.
  const std::string name = std::string(300, 'd') + "/sled%s.img";
  run.fake.files.files[name] = ApplicationImage('S', "7.00.0001");
  const ProgramResult result = run.Run({"/S1" + name, "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  const std::string command = "COMMAND: Application Download[" + name + "] -> Board 'S1'";
  EXPECT_NE(result.output.find(command + "\n"), std::string::npos);
  EXPECT_NE(result.output.find("---------------\r\n" + command + "\r\n"), std::string::npos);
  EXPECT_NE(run.Log().find(command + "\r\n"), std::string::npos);
}

// /L prints the LIF's header and contents with no COMMAND line and without opening the serial
// port.
TEST(Listing, IsPrintedAtTheFirstRequestThatUsesTheLifWithoutOpeningThePort) {
  LibraryRun run;
  const ProgramResult result = run.Run({"/F", "lib.lif", "/L"}, kAllLetters);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(
      result.output.starts_with("\nPerforming Application Code Downloads\n"
                                "-------------------------------------\n"
                                "LIF is for a Korval 100\n"
                                "Magic:          (LIF )\n"))
      << result.output;
  EXPECT_NE(result.output.find("=====\nFound main\n"), std::string::npos);
  EXPECT_EQ(result.output.find("COMMAND"), std::string::npos);
  EXPECT_EQ(run.fake.serial.opens, 0);
}

// With only an own image, /L stops after the section heading with exit code 1, and the port is
// never opened.
TEST(Listing, WithoutARequestThatUsesTheLifThereIsNothingToList) {
  LibraryRun run;
  run.fake.files.files["sled.img"] = std::vector<std::uint8_t>(16, 1);
  const ProgramResult result = run.Run({"/S1sled.img", "/L"}, kAllLetters);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "\nPerforming Application Code Downloads\n"
            "-------------------------------------\n"
            "Error: No request uses a LIF file, so there is nothing to list.\n");
  EXPECT_EQ(run.fake.serial.opens, 0);
}

// /IS20xF0FF changes S2's personality in an identity section printed before the application
// downloads, and the summary holds its COMMAND line.
TEST(IdentityPass, GivesUnsetBoardsTheirIdentityBeforeAnyDownload) {
  LibraryRun run;
  run.Set("app S2 5.03.0011 0xffff");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/IS20xF0FF"}, kAllLetters);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("\nPerforming Identity Changes\n"
                               "---------------------------\n"
                               "COMMAND: Identity[0xf0ff] -> Board 'S'\n"
                               "Changing 'S2' board personality to 0xf0ff\n"),
            std::string::npos)
      << result.output;
  EXPECT_LT(result.output.find("Performing Identity Changes"),
            result.output.find("Performing Application Code Downloads"));
  EXPECT_NE(result.output.find("---------------\r\nCOMMAND: Identity[0xf0ff] -> Board 'S'\r\n"),
            std::string::npos);
  EXPECT_EQ(run.Personality({'S', 2}), 0xF0FF);
}

// S3 already holds 0xF0FF and S5 ignores writes, so those two give the identity-change error and
// the run exits with 2. Sleds 1, 2, 4 and 6 still reach the summary.
TEST(IdentityPass, ASetPersonalityOrAWriteThatDoesNotTakeFailsThatBoardOnly) {
  LibraryRun run;
  run.Set("app S 5.03.0011 0xffff");
  run.Set("app S3 5.03.0011 0xf0ff");
  run.Set("fault S5 wf_ignored always");
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/IS00xF0FF"}, kAllLetters);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(Occurrences(result.output, "Error: Cannot perform identity change to this board.\n"),
            2u);
  EXPECT_NE(result.output.find("Personality already set, must re-download\n"), std::string::npos);
  EXPECT_NE(result.output.find("Board personality is now = 0xFFFF\n"
                               "Error: Failure writing new personality.\n"),
            std::string::npos);
  for (const int sled : {1, 2, 4, 6})
    EXPECT_NE(result.output.find("COMMAND: Identity[0xf0ff] -> Board 'S" + std::to_string(sled) +
                                 "'\r\n"),
              std::string::npos)
        << sled;
}

// /BM writes M's boot code, clears the old application and leaves boot version 1.00.0004,
// restarting the library once. The boot COMMAND line ends in a blank both on screen and in the
// log.
TEST(BootPass, NewBootCodeRestartsTheLibraryAndEntersTheSummary) {
  LibraryRun run;
  const ProgramResult result = run.Run({"/F", "lib.lif", "/BM", "/O"}, kAllLetters);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("\nPerforming Boot Code Downloads\n"
                               "------------------------------\n"
                               "COMMAND: Boot Download[lib.lif] -> Board 'M' \n"
                               "Updating board main    \n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("End DB...\n"), std::string::npos);
  EXPECT_NE(result.output.find("Clearing old application code.\n"), std::string::npos);
  EXPECT_EQ(run.Version({'M', 0}, sim::Area::kBoot), "1.00.0004");
  EXPECT_NE(run.Log().find("COMMAND: Boot Download[lib.lif] -> Board 'M' \r\n"), std::string::npos);
  EXPECT_EQ(run.model->Reboots(), 1);
}

}  // namespace
}  // namespace dl::test
