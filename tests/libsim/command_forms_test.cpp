// Strict monitors: a command that is not byte for byte what the host sends is answered as an
// unknown command and counted as malformed; the host's own forms pass, with or without echo.
#include <gtest/gtest.h>

#include "command_forms.h"
#include "library_line.h"

namespace dl::test {
namespace {

struct Form {
  std::string_view line;
  std::string_view ending = "\r\n";
};

// Every command as the host forms it.
const std::vector<Form> kHostForms{{"CO M "},
                                   {"CO S3"},
                                   {"CO S1"},
                                   {"CO S6"},
                                   {"CO 0"},
                                   {"RB 10120 "},
                                   {"RB 0 "},
                                   {"RB ffffffff "},
                                   {"WF 10180 f1 "},
                                   {"WF 10180 0 "},
                                   {"WF 0 ff "},
                                   {"DL M  00010000 "},
                                   {"DB S3 00000000 "},
                                   {"DL D  0001ffff "},
                                   {"ver"},
                                   {"perr"},
                                   {"unlearn"},
                                   {"reboot"},
                                   {"RU"},
                                   {"SS 0 "}};

// Near misses: each differs from a host form in one way.
const std::vector<Form> kNearMisses{{"CO M"},             // no number character
                                    {"CO S7"},            // sleds go up to 6
                                    {"CO S0"},            // number 0 is a space
                                    {"CO m "},            // the letter in lower case
                                    {"co M "},            // the command word in lower case
                                    {"CO  M "},           // two spaces
                                    {"CO M ", "\n"},      // a bare line feed
                                    {"CO M ", "\r"},      // a bare carriage return
                                    {"CO 0 "},            // a space after the 0
                                    {"RB 010120 "},       // a leading zero
                                    {"RB 1012A "},        // upper-case hex
                                    {"RB 10120"},         // no space before the line end
                                    {"RB  10120 "},       // two spaces
                                    {"RB 0x10120 "},      // a 0x prefix
                                    {"RB 123456789 "},    // more than 32 bits
                                    {"WF 10180 00 "},     // byte 0 with a leading zero
                                    {"WF 10180 100 "},    // more than a byte
                                    {"WF 10180 F1 "},     // upper-case hex
                                    {"WF 10180 f1"},      // no space before the line end
                                    {"DL M  10000 "},     // the address without its leading zeros
                                    {"DL M 00010000 "},   // the board without its number character
                                    {"DL M  0001000A "},  // upper-case hex
                                    {"DL S3 00004000"},   // no space before the line end
                                    {"DX M  00010000 "},  // no such download word
                                    {"VER"},
                                    {"ver "},
                                    {"RU "},
                                    {"SS 0"},
                                    {"SS 0  "},
                                    {"reboot", "\n"}};

TEST(SimCommandForms, HostFormsAreExactAndNearMissesAreNot) {
  for (const Form& form : kHostForms)
    EXPECT_TRUE(sim::IsExactCommand(form.line, form.ending)) << form.line;
  for (const Form& form : kNearMisses)
    EXPECT_FALSE(sim::IsExactCommand(form.line, form.ending)) << form.line << "|" << form.ending;
  EXPECT_FALSE(sim::IsExactCommand("", "\r\n"));  // empty lines are the caller's to allow
}

std::string Bytes(const Form& form) {
  return std::string(form.line) + std::string(form.ending);
}

class SimStrict : public ::testing::TestWithParam<bool> {
 protected:
  sim::Scenario Scenario() const {
    sim::Scenario scenario;
    scenario.echo = GetParam();
    return scenario;
  }
};

TEST_P(SimStrict, NearMissIsAnUnknownCommandAndCountedAsMalformed) {
  for (const Form& form : kNearMisses) {
    SCOPED_TRACE(Bytes(form));
    LibraryLine line(Scenario());
    line.Send(Bytes(form));
    line.Send("\r\n");  // ends a line that a bare carriage return left open
    const std::string said = line.ReadQuiet(8000);
    const std::size_t start = form.line.find_first_not_of(' ');
    const std::string word(form.line.substr(start, form.line.find(' ', start) - start));
    EXPECT_NE(said.find("Unknown command: " + word + "\r\n" + line.model().scenario().prompt),
              std::string::npos)
        << said;
    ASSERT_EQ(line.model().Malformed(), 1u);
    const sim::CommandRecord record = line.model().MalformedCommands()[0];
    EXPECT_EQ(record.line + record.ending, Bytes(form));
    EXPECT_EQ(line.model().Routed(), std::nullopt);  // nothing was done
    EXPECT_TRUE(line.model().Memory({'M', 0}).WrittenRanges().empty());
    EXPECT_NE(line.model().Report().find("library malformed 1\n"), std::string::npos);
  }
}

TEST_P(SimStrict, HostFormsAndEmptyLinesPass) {
  for (const Form& form : kHostForms) {
    SCOPED_TRACE(Bytes(form));
    LibraryLine line(Scenario());
    line.Send(Bytes(form));
    // What the host sends after a keyword, and after the greeting that follows a reboot.
    line.Send("\r\n\r\n\n\n\n");
    const std::string said = line.ReadQuiet(5000);
    EXPECT_EQ(said.find("Unknown command:"), std::string::npos) << said;
    EXPECT_EQ(line.model().Malformed(), 0u);
    ASSERT_FALSE(line.model().Commands().empty());
    EXPECT_EQ(line.model().Commands()[0].line, form.line);
  }
}

TEST_P(SimStrict, ReportNamesTheMalformedLineAndItsBoard) {
  LibraryLine line(Scenario());
  line.Command("CO D ");
  line.Send("RB 00010120 \r\n");
  line.ReadQuiet();
  const std::string report = line.model().Report();
  EXPECT_NE(report.find("library malformed-line D \"RB 00010120 \\r\\n\"\n"), std::string::npos)
      << report;
  // A malformed read is not counted as a read of the board.
  EXPECT_NE(report.find("board D commands none\n"), std::string::npos) << report;
}

TEST_P(SimStrict, SwitchedOffTheMonitorsForgiveAsTheyUsedTo) {
  sim::Scenario scenario = Scenario();
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "strict off"), "");
  LibraryLine line(scenario);
  line.Send("co s3\r");
  std::string seen;
  EXPECT_TRUE(line.ReadUntil("ALIVE", seen));
  line.Send("RB 010120\r\n");
  EXPECT_NE(line.ReadQuiet().find("40\r\n"), std::string::npos);
  EXPECT_EQ(line.model().Malformed(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Echo, SimStrict, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Echo" : "NoEcho"; });

}  // namespace
}  // namespace dl::test
