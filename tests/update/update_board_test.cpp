// One image into one board of the simulated library: every way UpdateBoard can end, and what the
// board holds afterwards.
#include "update/update_board.h"

#include <gtest/gtest.h>

#include "serial/wait_bounds.h"
#include "support/library_images.h"
#include "support/occurrences.h"
#include "support/sim_line.h"

namespace dl::test {
namespace {

// A board that is asked first, and skipped when it holds this revision.
const UpdatePlan kAskFirst{.skipIfRevision = "5.03.0012"};

using enum UpdateResult;
using enum CodeArea;

class Update : public SimLineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void StartWith(std::vector<std::string> settings) {
    settings.insert(settings.begin(), EchoSetting(GetParam()));
    Start(settings);
  }

  UpdateResult Application(BoardSlot board, const std::vector<std::uint8_t>& image,
                           std::uint32_t load, const UpdatePlan& plan = {}) {
    return UpdateBoard(line, board, {CODE_AREA_APPLICATION, image, load}, plan);
  }
  UpdateResult Boot(BoardSlot board, const std::vector<std::uint8_t>& image,
                    const UpdatePlan& plan = {}) {
    return UpdateBoard(line, board, {CODE_AREA_BOOT, image, 0}, plan);
  }

  // What the board holds from `address` on, as many bytes as `image` has.
  std::vector<std::uint8_t> Held(sim::BoardId board, std::uint32_t address, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = model->Memory(board).Read(address + static_cast<std::uint32_t>(i));
    return bytes;
  }

  std::string Version(sim::BoardId board, sim::Area area) {
    const auto chain = model->Chain(board, area);
    return std::string(chain.version.begin(), chain.version.end());
  }

  // Sled 3 asks for its third block naming another board: two requests are answered, the third
  // ends the call; no personality is written, and the board is disconnected, so that what comes
  // next (the next board's connect, "SS 0", the Run command) reaches the library.
  void ExpectRefusedRequest(const char* fault, const char* message) {
    StartWith({fault});
    EXPECT_EQ(Application({BOARD_DRIVE_SLED, 3}, ApplicationImage('S', "5.03.0012"), 0x4000,
                          {.newPersonality = 0xF0FF}),
              UPDATE_ERROR);
    const std::string output = TakeOutput();
    EXPECT_TRUE(output.ends_with(message)) << output;
    EXPECT_EQ(Occurrences(output, "Send "), 2u) << output;
    ExpectDisconnectedAtTheEnd();
  }

  // The call's last words on the line are the disconnect (with the blank lines after its echo,
  // when the echo could be recognised behind a board that fell silent): nothing is routed.
  void ExpectDisconnectedAtTheEnd() {
    const std::string written = TakeWritten();
    EXPECT_EQ(written.find("WF"), std::string::npos) << written;
    EXPECT_TRUE(written.ends_with("CO 0\r\n\r\n\r\n") || written.ends_with("CO 0\r\n")) << written;
    EXPECT_EQ(Occurrences(written, "CO 0\r\n"), 1u) << written;
    EXPECT_EQ(model->Routed(), std::nullopt);
    const std::vector<std::string> toLibrary = model->CommandsTo("library");
    ASSERT_FALSE(toLibrary.empty());
    EXPECT_EQ(toLibrary.back(), "CO 0");
  }

  // The image as a board holds it after the download: the personality written back over it.
  static std::vector<std::uint8_t> WithPersonality(std::vector<std::uint8_t> image,
                                                   std::uint32_t load, std::uint16_t value) {
    const std::uint32_t p = sim::PlacesBehind(sim::kApplicationAnchor).personality - load;
    image[p] = static_cast<std::uint8_t>(value >> 8);
    image[p + 1] = static_cast<std::uint8_t>(value & 0xFF);
    return image;
  }
};

TEST_P(Update, ABoardWithAnotherVersionTakesTheImageAndKeepsItsPersonality) {
  StartWith({"app M 5.03.0011 0x1234"});
  const auto image = ApplicationImage('M', "5.03.0012");
  EXPECT_EQ(Application({BOARD_MAIN, 0}, image, 0x10000, kAskFirst), UPDATE_OK);

  const std::string output = TakeOutput();
  EXPECT_TRUE(
      output.starts_with("Received specific board ALIVE. \n"
                         "Board personality = 0x1234\n"
                         "Verifying download required...  required!\n"
                         "Send Bytes 00000000 00000400... sent.\n"
                         "Send Checksum 00000000 00000400 "))
      << output;
  EXPECT_TRUE(
      output.ends_with("Send Bytes 00000400 00000000...\n"
                       "End DL...\n"
                       "Preserving current personality.\n"))
      << output;
  const std::string written = TakeWritten();
  EXPECT_EQ(Occurrences(written, "DL M  00010000 \r\n"), 1u);
  // The personality goes back high byte first and is read back through its chain of addresses.
  EXPECT_TRUE(
      written.ends_with("WF 101a0 12 \r\nWF 101a1 34 \r\n"
                        "RB 10123 \r\nRB 10122 \r\nRB 10121 \r\nRB 10120 \r\n"
                        "RB 10147 \r\nRB 10146 \r\nRB 10145 \r\nRB 10144 \r\n"
                        "RB 101a1 \r\nRB 101a0 \r\nCO 0\r\n\r\n\r\n"))
      << written;

  EXPECT_EQ(Held({'M', 0}, 0x10000, image.size()), WithPersonality(image, 0x10000, 0x1234));
  const auto chain = model->Chain({'M', 0}, sim::Area::kApplication);
  EXPECT_EQ(std::string(chain.version.begin(), chain.version.end()), "5.03.0012");
  EXPECT_EQ(chain.personality, 0x1234);
  EXPECT_EQ(model->Routed(), std::nullopt) << "disconnected";
}

TEST_P(Update, ABoardThatIsCurrentIsLeftAlone) {
  StartWith({"app P 5.03.0012 0xffff"});
  EXPECT_EQ(Application({BOARD_PICKER, 0}, ApplicationImage('P', "5.03.0012"), 0x4000, kAskFirst),
            UPDATE_NOT_NEEDED);
  EXPECT_EQ(TakeOutput(),
            "Received specific board ALIVE. \n"
            "Board personality = 0xFFFF\n"
            "Verifying download required...  not required; skipping.\n");
  const std::string written = TakeWritten();
  EXPECT_EQ(written.find("DL"), std::string::npos);
  EXPECT_EQ(written.find("WF"), std::string::npos);
  EXPECT_TRUE(written.ends_with("CO 0\r\n\r\n\r\n"));
  EXPECT_TRUE(model->Memory({'P', 0}).WrittenRanges().empty());
}

TEST_P(Update, ANewPersonalityIsWrittenAfterTheImageInItsBlockSize) {
  StartWith({"app D 5.03.0011 0xffff"});
  const auto image = ApplicationImage('D', "5.03.0012");
  EXPECT_EQ(
      Application({BOARD_DISPLAY, 0}, image, 0x10000, {.newPersonality = 0xF1FF, .blockSize = 512}),
      UPDATE_OK);
  const std::string output = TakeOutput();
  EXPECT_EQ(output.find("Verifying"), std::string::npos) << "not asked to verify";
  EXPECT_NE(output.find("Send Bytes 00000200 00000200... sent.\n"), std::string::npos) << output;
  EXPECT_TRUE(output.ends_with("End DL...\nUpdating personality to 0xF1FF\n")) << output;
  EXPECT_EQ(Held({'D', 0}, 0x10000, image.size()), WithPersonality(image, 0x10000, 0xF1FF));
}

TEST_P(Update, ASledThatHoldsF5ffKeepsIt) {
  StartWith({"app S2 5.03.0011 0xf5ff"});
  EXPECT_EQ(Application({BOARD_DRIVE_SLED, 2}, ApplicationImage('S', "5.03.0012"), 0x4000,
                        {.newPersonality = 0xF0FF}),
            UPDATE_OK);
  EXPECT_TRUE(TakeOutput().ends_with("Updating personality to 0xF5FF\n"));
  EXPECT_EQ(model->Chain({'S', 2}, sim::Area::kApplication).personality, 0xF5FF);
  EXPECT_NE(TakeWritten().find("DL S2 00004000 \r\n"), std::string::npos);
}

// The sled's rule is for sleds: another board that holds 0xF5FF takes the new personality.
TEST_P(Update, AnotherBoardThatHoldsF5ffTakesTheNewPersonality) {
  StartWith({"app M 5.03.0011 0xf5ff"});
  EXPECT_EQ(Application({BOARD_MAIN, 0}, ApplicationImage('M', "5.03.0012"), 0x10000,
                        {.newPersonality = 0xF1F0}),
            UPDATE_OK);
  EXPECT_TRUE(TakeOutput().ends_with("Updating personality to 0xF1F0\n"));
  EXPECT_EQ(model->Chain({'M', 0}, sim::Area::kApplication).personality, 0xF1F0);
}

// The library refuses the connect of a slot without a board (">CO 0"): not present. A connect that
// nobody answers is another matter: the board may be there and broken. Neither is disconnected.
TEST_P(Update, AMissingBoardThatTheLibraryRefusesIsNotPresent) {
  StartWith({"absent S4", "absent_reply refuse"});
  EXPECT_EQ(
      Application({BOARD_DRIVE_SLED, 4}, ApplicationImage('S', "5.03.0012"), 0x4000, kAskFirst),
      UPDATE_NOT_PRESENT);
  EXPECT_EQ(TakeOutput(), "Did not receive specific board ALIVE.\nCannot connect to board S4.\n");
  EXPECT_EQ(TakeWritten(), "CO S4\r\n");
}

TEST_P(Update, ABoardThatDoesNotAnswerItsConnectIsNoConnect) {
  StartWith({"absent S4", "absent_reply silent"});
  EXPECT_EQ(
      Application({BOARD_DRIVE_SLED, 4}, ApplicationImage('S', "5.03.0012"), 0x4000, kAskFirst),
      UPDATE_NO_CONNECT);
  EXPECT_EQ(TakeOutput(), "Did not receive specific board ALIVE.\nCannot connect to board S4.\n");
  EXPECT_EQ(TakeWritten(), "CO S4\r\n");
}

TEST_P(Update, ABoardWhosePersonalityCannotBeReadIsDisconnected) {
  StartWith({"fault P rb_silent nth 1"});
  EXPECT_EQ(Application({BOARD_PICKER, 0}, ApplicationImage('P', "5.03.0012"), 0x4000, kAskFirst),
            UPDATE_ERROR);
  EXPECT_TRUE(TakeOutput().ends_with(
      "Error: Could not read the personality of board P0; nothing is written to it.\n"));
  ExpectDisconnectedAtTheEnd();
}

// A board asked first whose version texts cannot be read is not written to: its version may well
// be current. Ten reads find its personality; the eleventh is the first of its version texts'.
TEST_P(Update, ABoardWhoseVersionTextsCannotBeReadIsNotDownloaded) {
  StartWith({"app M 5.03.0011 0x1234", "fault M rb_silent nth 11"});
  EXPECT_EQ(Application({BOARD_MAIN, 0}, ApplicationImage('M', "5.03.0012"), 0x10000, kAskFirst),
            UPDATE_ERROR);
  const std::string output = TakeOutput();
  EXPECT_NE(output.find("Verifying download required...  could not read the board's version.\n"),
            std::string::npos)
      << output;
  EXPECT_TRUE(output.ends_with(
      "Error: Could not read the version texts of board M0; nothing is written to it.\n"))
      << output;
  EXPECT_EQ(fake.serial.written.find("DL "), std::string::npos);
  ExpectDisconnectedAtTheEnd();
  EXPECT_EQ(Version({'M', 0}, sim::Area::kApplication), "5.03.0011");
}

TEST_P(Update, ARequestNamingAnotherBoardLetterEndsTheCallWithoutAPersonalityWrite) {
  ExpectRefusedRequest("wrong_letter_at 3", "Wrong board\n");
}

TEST_P(Update, ARequestNamingAnotherBoardNumberEndsTheCallWithoutAPersonalityWrite) {
  ExpectRefusedRequest("wrong_number_at 3", "Wrong board number\n");
}

TEST_P(Update, AStalledDownloadIsRestartedOnceAfterSixSeconds) {
  StartWith({"silent_after 2 1"});
  const auto image = ApplicationImage('M', "5.03.0012");
  EXPECT_EQ(Application({BOARD_MAIN, 0}, image, 0x10000), UPDATE_OK);
  EXPECT_EQ(Occurrences(TakeWritten(), "DL M  00010000 \r\n"), 2u);
  EXPECT_EQ(std::count(fake.clock.sleeps.begin(), fake.clock.sleeps.end(), 6000u), 1);
  EXPECT_NE(TakeOutput().find("\n\nSend Bytes 00000000 00000400"), std::string::npos)
      << "the restart begins after an empty line";
  EXPECT_EQ(Held({'M', 0}, 0x10000, 0x100),
            std::vector<std::uint8_t>(image.begin(), image.begin() + 0x100));
}

TEST_P(Update, ADownloadThatStallsTwiceFails) {
  StartWith({"silent_after 2"});
  EXPECT_EQ(Application({BOARD_MAIN, 0}, ApplicationImage('M', "5.03.0012"), 0x10000),
            UPDATE_FAILED);
  EXPECT_TRUE(TakeOutput().ends_with("Update Board M0 failed.\n"));
  EXPECT_EQ(Occurrences(fake.serial.written, "DL M  00010000 \r\n"), 2u);
  ExpectDisconnectedAtTheEnd();
}

// A request to stop ends the read the download waits in: the board is left as it is, unfinished,
// with nothing more sent (no restart, no disconnect), no pause before a restart, and the console
// says it was interrupted, not that it failed.
TEST_P(Update, AStopDuringTheDownloadLeavesTheBoardAtOnce) {
  StartWith({});
  fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"DL P ", 40, 2};
  EXPECT_EQ(Application({BOARD_PICKER, 0}, ApplicationImage('P', "5.03.0012"), 0x4000),
            UPDATE_INTERRUPTED);
  const std::string output = TakeOutput();
  EXPECT_TRUE(output.ends_with("Update Board P0 interrupted.\n")) << output;
  EXPECT_EQ(output.find("failed"), std::string::npos) << output;
  const std::string written = TakeWritten();
  EXPECT_EQ(Occurrences(written, "DL P  00004000 \r\n"), 1u);
  EXPECT_EQ(written.find("CO 0"), std::string::npos) << written;
  EXPECT_EQ(std::count(fake.clock.sleeps.begin(), fake.clock.sleeps.end(), 6000u), 0);
  EXPECT_EQ(model->Routed(), (sim::BoardId{'P', 0}));
}

TEST_P(Update, BootCodeRestartsTheLibraryAndSpoilsTheOldApplicationVersion) {
  StartWith({"app M 5.03.0012 0xf1f1", "boot M 1.00.0003 0x0b0b"});
  const auto image = BootImage("1.00.0004");
  EXPECT_EQ(Boot({BOARD_MAIN, 0}, image, {.skipIfRevision = ""}), UPDATE_OK);
  const std::string output = TakeOutput();
  EXPECT_NE(output.find("Board personality = 0xB0B\n"
                        "Verifying download required...  required!\n"),
            std::string::npos)
      << output;
  EXPECT_TRUE(
      output.ends_with("End DB...\n"
                       "Received specific board ALIVE. \n"
                       "ClearVersion: after GetVersionAddress vp=10180\n"
                       "Clearing old application code.\n"
                       "Preserving current personality.\n"))
      << output;
  const std::string written = TakeWritten();
  EXPECT_NE(written.find("DB M  00000000 \r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("reboot\r\n\n\n\nCO M \r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("WF 10184 0 \r\n"), std::string::npos);
  EXPECT_EQ(model->Reboots(), 1);
  const auto application = model->Chain({'M', 0}, sim::Area::kApplication);
  EXPECT_EQ(std::string(application.version.begin(), application.version.end()),
            std::string("5.03\0"
                        "0012",
                        9));
  const auto boot = model->Chain({'M', 0}, sim::Area::kBoot);
  EXPECT_EQ(std::string(boot.version.begin(), boot.version.end()), "1.00.0004");
  EXPECT_EQ(boot.personality, 0x0B0B);
}

TEST_P(Update, BootCodeWhoseLibraryDoesNotComeBackFailsTheBoard) {
  StartWith({"reboot_never_greets on"});
  EXPECT_EQ(Boot({BOARD_MAIN, 0}, BootImage("1.00.0004")), UPDATE_ERROR);
  EXPECT_TRUE(TakeOutput().ends_with("End DB...\nError attaching to library\n"));
  // The restart ended the routing: there is nothing to disconnect.
  const std::string written = TakeWritten();
  EXPECT_EQ(written.find("WF"), std::string::npos);
  EXPECT_EQ(written.find("CO 0", written.find("reboot")), std::string::npos) << written;
}

TEST_P(Update, APersonalityWhoseAddressCannotBeReadAfterTheImageIsNotWritten) {
  // Ten reads find the personality before the download; the eleventh is the first of the eight
  // that find its address again for the write.
  StartWith({"fault M rb_wrong_echo nth 11"});
  EXPECT_EQ(Application({BOARD_MAIN, 0}, ApplicationImage('M', "5.03.0012"), 0x10000,
                        {.newPersonality = 0xF1F0}),
            UPDATE_ERROR);
  EXPECT_TRUE(TakeOutput().ends_with(
      "Updating personality to 0xF1F0\n"
      "Wrong address\n"
      "Error: Could not read where board M0 keeps its personality; the personality is not "
      "written.\n"));
  ExpectDisconnectedAtTheEnd();
}

// The personality written after the image is read back; a board that did not echo the write or
// does not hold the value has failed, and is disconnected. Ten reads find the personality before
// the download and eight find its address for the write: the read-back starts with the board's
// 19th read.
struct ConfirmCase {
  const char* name;
  const char* fault;
  const char* message;
  std::uint16_t held;  // what the board holds afterwards
};

void PrintTo(const ConfirmCase& c, std::ostream* os) {
  *os << c.name;
}

class PersonalityConfirmation : public SimLineTest,
                                public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(PersonalityConfirmation, FailsTheBoardThatDoesNotHoldWhatWasWritten) {
  // Without echo, a reply that did not come leaves the next one whole: each case shows its own
  // failure rather than the ones that follow from it.
  Start({"echo off", GetParam().fault});
  EXPECT_EQ(UpdateBoard(line, {BOARD_MAIN, 0},
                        {CODE_AREA_APPLICATION, ApplicationImage('M', "5.03.0012"), 0x10000},
                        {.newPersonality = 0xF1F0}),
            UPDATE_ERROR);
  const std::string output = TakeOutput();
  EXPECT_TRUE(
      output.ends_with(std::string("Updating personality to 0xF1F0\n") + GetParam().message))
      << output;
  EXPECT_EQ(model->Chain({'M', 0}, sim::Area::kApplication).personality, GetParam().held);
  // Disconnected all the same: the disconnect comes after the read-back.
  const std::string written = TakeWritten();
  const std::size_t disconnect = written.rfind("CO 0\r\n");
  ASSERT_NE(disconnect, std::string::npos) << written;
  EXPECT_GT(disconnect, written.rfind("RB ")) << written;
  EXPECT_EQ(model->Routed(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PersonalityConfirmation,
    ::testing::Values(
        ConfirmCase{"WriteIgnored", "fault M wf_ignored always",
                    "Error: The personality of board M0 did not take: 0xF1F0 was written, 0xFFFF "
                    "was found.\n",
                    0xFFFF},
        ConfirmCase{"HighByteNotEchoed", "fault M wf_silent nth 1",
                    "Error: Board M0 did not confirm the write of its personality: 0xF1F0 was "
                    "written, 0xFFF0 was found.\n",
                    0xFFF0},
        // The bytes took, but the board never said so: a write it does not confirm is not
        // trusted, even when the value reads back right.
        ConfirmCase{"TakenButNotEchoed", "fault M wf_unanswered nth 1",
                    "Error: Board M0 did not confirm the write of its personality: 0xF1F0 was "
                    "written, 0xF1F0 was found.\n",
                    0xF1F0},
        ConfirmCase{"ReadBackFails", "fault M rb_silent nth 19",
                    "Error: Could not read the personality of board M0 back after writing 0xF1F0; "
                    "it is not confirmed.\n",
                    0xF1F0}),
    [](const ::testing::TestParamInfo<ConfirmCase>& info) { return info.param.name; });

TEST_P(Update, BootCodeWhoseClearedVersionDoesNotTakeFailsTheBoard) {
  StartWith({"app M 5.03.0012 0xf1f1", "fault M wf_ignored at 0x10184"});
  EXPECT_EQ(Boot({BOARD_MAIN, 0}, BootImage("1.00.0004")), UPDATE_ERROR);
  EXPECT_TRUE(TakeOutput().ends_with(
      "Clearing old application code.\n"
      "Error: Board M did not keep the clearing of its application version: 0x0 was written at "
      "0x10184, 0x2E was found.\n"));
  const std::string written = TakeWritten();
  const std::size_t cleared = written.find("WF 10184 0 \r\n");
  ASSERT_NE(cleared, std::string::npos) << written;
  EXPECT_EQ(written.find("WF", cleared + 1), std::string::npos)
      << "no personality written after it";
  EXPECT_EQ(Version({'M', 0}, sim::Area::kApplication), "5.03.0012");
}

TEST_P(Update, AStalledBootDownloadIsRestartedOnceLikeAnApplication) {
  StartWith({"silent_after 2 1"});
  EXPECT_EQ(Boot({BOARD_PICKER, 0}, BootImage("1.00.0004")), UPDATE_OK);
  EXPECT_EQ(Occurrences(TakeWritten(), "DB P  00000000 \r\n"), 2u);
  EXPECT_EQ(Version({'P', 0}, sim::Area::kBoot), "1.00.0004");
}

TEST_P(Update, ABoardThatSendsMarksForEverFailsAfterOneRestartWithoutWaitingOutATimeOut) {
  StartWith({"fault M hashes_from 2"});
  EXPECT_EQ(Application({BOARD_MAIN, 0}, ApplicationImage('M', "5.03.0012"), 0x10000),
            UPDATE_FAILED);
  const std::string output = TakeOutput();
  EXPECT_TRUE(output.ends_with("\nUpdate Board M0 failed.\n")) << output;
  EXPECT_EQ(Occurrences(output, "Send "), 4u) << "two answers in each attempt";
  const std::string written = TakeWritten();
  EXPECT_EQ(Occurrences(written, "DL M  00010000 \r\n"), 2u);
  EXPECT_EQ(written.find("WF"), std::string::npos);
  // The only time that passed is the pause before the restart: the marks ended each attempt.
  EXPECT_EQ(fake.clock.sleeps, std::vector<std::uint32_t>{6000});
  EXPECT_LT(NowMs(), 7000);
  EXPECT_EQ(model->FaultHits({'M', 0}).at("hashes_from"), 2);
}

TEST_P(Update, ABoardThatAsksForTheSameBlockForEverIsAnsweredUpToTheLimitTwice) {
  // The first block's bytes, then its sum over and over: each attempt answers the checksum as
  // often as the limit on what it sends allows, then restarts once, then fails. (The board does
  // not ask again by itself while the host pauses.)
  StartWith({"fault M repeat_from 3", "reply_timeout_ms 600000"});
  const auto image = ApplicationImage('M', "5.03.0012");
  ASSERT_GE(image.size(), 0x400u);
  EXPECT_EQ(Application({BOARD_MAIN, 0}, image, 0x10000), UPDATE_FAILED);
  const std::uint64_t bytesReply = 25 + 0x400;
  const std::uint64_t checksums = (DownloadAnswerLimit(image.size()) - bytesReply) / 35;
  const std::string output = TakeOutput();
  EXPECT_EQ(Occurrences(output, "Send Bytes 00000000 00000400... sent.\n"), 2u);
  EXPECT_EQ(Occurrences(output, "Send Checksum 00000000 00000400 "), 2 * checksums);
  EXPECT_TRUE(output.ends_with("\nUpdate Board M0 failed.\n"));
  EXPECT_EQ(Occurrences(TakeWritten(), "DL M  00010000 \r\n"), 2u);
  EXPECT_LT(NowMs(), 7000);
}

INSTANTIATE_TEST_SUITE_P(Echo, Update, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

}  // namespace
}  // namespace dl::test
