// Whole libinfo runs on the fake platform with the simulated library at the far end of the line
// and the LIF file in the fake file system: everything in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "library_model.h"
#include "monitor_words.h"
#include "platform/fake/fake_platform.h"
#include "support/library_images.h"
#include "survey/libinfo_main.h"

namespace dl::test {

struct SurveyResult {
  int exitCode = -1;
  std::string output;       // standard output: the table, or the document
  std::string errors;       // standard error
  nlohmann::json document;  // the output parsed, when it is a document (discarded otherwise)
  fake::Micros took{0};     // virtual time the run took
};

class SurveyRun {
 public:
  SurveyRun() { fake.files.files["lib.lif"] = LibraryLifBytes(); }

  void Set(const std::string& setting) {
    EXPECT_EQ(sim::ApplyScenarioLine(scenario, setting), "") << setting;
  }

  SurveyResult Run(std::vector<std::string> args) {
    model = std::make_unique<sim::LibraryModel>(scenario);
    fake.serial.peer = model.get();
    fake.terminal.output.clear();
    errors.output.clear();
    args.insert(args.begin(), "libinfo");
    SurveyResult result;
    const fake::Micros start = fake.clock.now;
    result.exitCode = LibinfoMain(fake.Get(), errors, args);
    result.took = fake.clock.now - start;
    result.output = fake.terminal.output;
    result.errors = errors.output;
    result.document = nlohmann::json::parse(result.output, nullptr, false);
    // The library hears what was sent last once it is asked for what it has to say.
    model->NextByteAt(fake.clock.now);
    return result;
  }

  // The command words the library and its boards heard, upper-cased ("RB", "CO", "VER").
  std::set<std::string> CommandWords() const {
    std::set<std::string> words;
    for (const sim::CommandRecord& record : model->Commands()) {
      const std::size_t start = record.line.find_first_not_of(" \t");
      if (start == std::string::npos) continue;
      const std::size_t end = record.line.find_first_of(" \t", start);
      words.insert(sim::UpperCase(record.line.substr(start, end - start)));
    }
    return words;
  }

  // Nothing changed: no write, download, unlearn or restart reached the library, every board
  // holds what a fresh library of the same scenario holds, and every command was in its exact
  // form.
  void ExpectLibraryUnchanged(bool rebootAsked = false) const {
    const std::string report = model->Report();
    EXPECT_NE(report.find("library changes memory-writes 0 downloads 0 unlearns 0 reboots " +
                          std::string(rebootAsked ? "1" : "0") + "\n"),
              std::string::npos)
        << report;
    EXPECT_EQ(model->Malformed(), 0u) << report;
    const sim::LibraryModel fresh(scenario);
    for (const sim::BoardSetup& board : scenario.boards) {
      if (!board.present) continue;
      EXPECT_EQ(model->Memory(board.id).ContentCrc32(), fresh.Memory(board.id).ContentCrc32())
          << board.id.Name();
      EXPECT_TRUE(model->Memory(board.id).WrittenRanges().empty()) << board.id.Name();
    }
    for (const std::string& word : CommandWords())
      EXPECT_TRUE(kReadOnlyWords.contains(word)) << word << " was sent";
  }

  // What a survey may send: the version query (and the error log a monitor without it names the
  // serial number in), routing, memory reads, the closing commands, and a restart when asked.
  inline static const std::set<std::string> kReadOnlyWords{"VER", "PERR", "CO",    "RB",
                                                           "SS",  "RU",   "REBOOT"};

  sim::Scenario scenario;
  fake::FakePlatform fake;
  fake::FakeTerminal errors;
  std::unique_ptr<sim::LibraryModel> model;
};

// The document's entry for one board ("M", "S3"); null when it has none.
inline nlohmann::json BoardEntry(const nlohmann::json& document, const std::string& board) {
  if (!document.contains("boards")) return nullptr;
  for (const nlohmann::json& entry : document["boards"]) {
    if (entry.value("board", "") == board) return entry;
  }
  return nullptr;
}

}  // namespace dl::test
