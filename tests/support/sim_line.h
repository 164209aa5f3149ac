// The program's serial line on the fake platform with the simulated library at its far end, all
// in virtual time: for tests that drive the monitor and update code in-process.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library_model.h"
#include "serial/com_line_fixture.h"

namespace dl::test {

class SimLineTest : public ComLineTest {
 protected:
  // Builds the library from the scenario (with these settings applied) and opens the port to it.
  void Start(const std::vector<std::string>& settings = {}) {
    for (const std::string& setting : settings)
      ASSERT_EQ(sim::ApplyScenarioLine(scenario, setting), "") << setting;
    model = std::make_unique<sim::LibraryModel>(scenario);
    OpenWith(model.get());
  }

  // What the host wrote, and printed, since the last call.
  std::string TakeWritten() { return std::exchange(fake.serial.written, std::string()); }
  std::string TakeOutput() { return std::exchange(fake.terminal.output, std::string()); }

  sim::Scenario scenario;
  std::unique_ptr<sim::LibraryModel> model;
};

// Scenario settings for a monitor that echoes what it hears, and for one that does not.
inline std::string EchoSetting(bool echo) {
  return echo ? "echo on" : "echo off";
}

}  // namespace dl::test
