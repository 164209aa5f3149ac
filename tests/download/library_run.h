// Whole runs of the program on the fake platform with the simulated library at the far end of its
// line and the LIF file in the fake file system: everything in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_harness.h"
#include "library_model.h"
#include "support/library_images.h"
#include "support/occurrences.h"

namespace dl::test {

class LibraryRun {
 public:
  LibraryRun() { fake.files.files["lib.lif"] = LibraryLifBytes(); }

  // A scenario setting for the library of the next run.
  void Set(const std::string& setting) {
    EXPECT_EQ(sim::ApplyScenarioLine(scenario, setting), "") << setting;
  }

  ProgramResult Run(const std::vector<std::string>& args,
                    const OptionStrings& strings = kShippedOptionStrings) {
    model = std::make_unique<sim::LibraryModel>(scenario);
    fake.serial.peer = model.get();
    const std::vector<std::string> all = WithProgramName(args);
    ProgramResult result;
    result.exitCode = DownloadMain(fake.Get(), all, strings);
    result.output = AfterPlatformLine(fake.terminal.output);
    // The library hears what was sent last once it is asked for what it has to say.
    model->NextByteAt(fake.clock.now);
    return result;
  }

  std::string Log() const {
    const auto it = fake.files.written.find("DL_ApplOutput.txt");
    return it == fake.files.written.end() ? std::string() : it->second;
  }

  // The command lines that reached a board (or "library"), in order.
  std::vector<std::string> CommandsTo(const std::string& target) const {
    return model->CommandsTo(target);
  }
  std::uint16_t Personality(sim::BoardId board) const {
    return model->Chain(board, sim::Area::kApplication).personality;
  }
  std::string Version(sim::BoardId board, sim::Area area = sim::Area::kApplication) const {
    const auto chain = model->Chain(board, area);
    return std::string(chain.version.begin(), chain.version.end());
  }
  // The bytes a board holds from `address` on.
  std::vector<std::uint8_t> Held(sim::BoardId board, std::uint32_t address,
                                 std::size_t size) const {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
      bytes[i] = model->Memory(board).Read(address + static_cast<std::uint32_t>(i));
    return bytes;
  }

  sim::Scenario scenario;
  fake::FakePlatform fake;
  std::unique_ptr<sim::LibraryModel> model;
};

// The text between the first `from` and the first `to` after it (both included); empty when
// either is missing.
inline std::string Between(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return {};
  const std::size_t end = text.find(to, start + from.size());
  if (end == std::string::npos) return {};
  return text.substr(start, end + to.size() - start);
}

}  // namespace dl::test
