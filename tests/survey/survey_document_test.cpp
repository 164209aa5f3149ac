// The JSON document as a whole: parsed back, every field where the README says it is, standard
// output holding nothing else.
#include <gtest/gtest.h>

#include "survey/printable_text.h"
#include "survey_harness.h"

namespace dl::test {
namespace {

using nlohmann::json;

TEST(SurveyDocument, HoldsEveryFieldAndNothingElseGoesToStandardOutput) {
  SurveyRun run;
  run.Set("absent S4");
  run.Set("app M 5.03.0012 0x1234");
  const SurveyResult result = run.Run({"--json", "--boards", "M,S4", "--lif", "lib.lif"});
  ASSERT_FALSE(result.document.is_discarded()) << result.output;
  EXPECT_TRUE(result.output.ends_with("}\n"));
  const json expected = {{"format", 2},
                         {"port", {{"number", 1}, {"device", "COM1"}}},
                         {"contacted", true},
                         {"failure", nullptr},
                         {"interrupted", nullptr},
                         {"library",
                          {{"serialNumber", "LS0012345"},
                           {"personalityPrefix", "10"},
                           {"identity", "0xF1FF"},
                           {"rebooted", false},
                           {"unlearn",
                            {{"decision", "not-required"},
                             {"reason", "the serial number ends in a number above 11686"}}}}},
                         {"lif",
                          {{"file", "lib.lif"},
                           {"fits", true},
                           {"problem", nullptr},
                           {"refusedWhenNamed", nullptr},
                           {"downloadEstimate", result.document["lif"]["downloadEstimate"]}}},
                         {"boards",
                          {{{"board", "M"},
                            {"kind", "main"},
                            {"present", true},
                            {"complete", true},
                            {"bootVersion", "1.00.0003"},
                            {"applicationVersion", "5.03.0012"},
                            {"bootPersonality", "0xFFFF"},
                            {"applicationPersonality", "0x1234"},
                            {"unreadable", json::array()},
                            {"interrupted", json::array()},
                            {"notRead", json::array()},
                            {"lif",
                             {{"revision", "5.03.0012"},
                              {"verdict", "current"},
                              {"reason", nullptr},
                              {"refusedWhenNamed", nullptr}}}},
                           {{"board", "S4"},
                            {"kind", "drivsled"},
                            {"present", false},
                            {"complete", false},
                            {"bootVersion", nullptr},
                            {"applicationVersion", nullptr},
                            {"bootPersonality", nullptr},
                            {"applicationPersonality", nullptr},
                            {"unreadable", json::array()},
                            {"interrupted", json::array()},
                            {"notRead", json::array()},
                            {"lif",
                             {{"revision", "5.03.0012"},
                              {"verdict", "absent"},
                              {"reason", nullptr},
                              {"refusedWhenNamed", nullptr}}}}}},
                         {"ss0Sent", true},
                         {"runCommandSent", true},
                         {"exitCode", 0}};
  EXPECT_EQ(result.document, expected) << result.document.dump(2);
  // The fields come in the order the README lists them.
  const nlohmann::ordered_json inOrder = nlohmann::ordered_json::parse(result.output);
  std::vector<std::string> keys;
  for (const auto& [key, value] : inOrder.items())
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"format", "port", "contacted", "failure", "interrupted",
                                            "library", "lif", "boards", "ss0Sent", "runCommandSent",
                                            "exitCode"}));
  // The estimate: nothing to write (M is current, S4 absent), the asking and pauses alone.
  EXPECT_EQ(result.document["lif"]["downloadEstimate"]["boards"], 0);
  EXPECT_EQ(result.document["lif"]["downloadEstimate"]["bytes"], 0);
  // Progress went beside the document.
  EXPECT_NE(result.errors.find("Reading board S4 (drivsled)... absent\n"), std::string::npos);
}

// A program reading the document gets the bytes that came off the line: each is the character
// of its own number, and the document itself stays ASCII.
TEST(SurveyDocument, TextFromTheLineComesAsTheBytesThatCame) {
  SurveyRun run;
  run.Set("serial LS\\00123");   // a backslash in the serial number
  run.Set("app M 5.0\xE9.1");    // a byte that is no text
  run.Set("boot M 1.0\x1b[2J");  // and one that would clear a screen
  const SurveyResult result = run.Run({"--json", "--boards", "M"});
  ASSERT_FALSE(result.document.is_discarded()) << result.output;
  EXPECT_EQ(result.document["library"]["serialNumber"], "LS\\00123");
  EXPECT_NE(result.output.find("\"serialNumber\": \"LS\\\\00123\""), std::string::npos);
  EXPECT_NE(result.output.find("\"applicationVersion\": \"5.0\\u00e9.1\""), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("\"bootVersion\": \"1.0\\u001b[2J\""), std::string::npos)
      << result.output;
  for (const char c : result.output)
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "the document is printable ASCII";
  // Decoded, each character is one byte of the version as the board holds it.
  const std::u32string decoded = [&] {
    std::u32string text;
    const std::string utf8 = BoardEntry(result.document, "M")["applicationVersion"];
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto byte = static_cast<unsigned char>(utf8[i]);
      if (byte < 0x80) {
        text += byte;
      } else {
        text += static_cast<char32_t>((byte & 0x1F) << 6 | (utf8[++i] & 0x3F));
      }
    }
    return text;
  }();
  EXPECT_EQ(decoded, std::u32string(U"5.0\u00e9.1"));
  // The table keeps its own way of showing them.
  const SurveyResult table = run.Run({"--boards", "M"});
  EXPECT_NE(table.output.find("LS\\\\00123"), std::string::npos);
  EXPECT_NE(table.output.find("5.0\\xE9.1"), std::string::npos);
}

TEST(PrintableText, KeepsPrintableAsciiAndWritesEveryOtherByteAsItsCode) {
  EXPECT_EQ(PrintableText("5.03.0012"), "5.03.0012");
  EXPECT_EQ(PrintableText(std::string("a\0b", 3)), "a\\x00b");
  EXPECT_EQ(PrintableText("\x1b[2J\x7f\xff"), "\\x1B[2J\\x7F\\xFF");
  EXPECT_EQ(PrintableText("C:\\x41"), "C:\\\\x41") << "a backslash cannot pass for a code";
  EXPECT_EQ(PrintableText(""), "");
}

}  // namespace
}  // namespace dl::test
