// The serial conformance checks, played from the far end of a pseudo-terminal against the
// serial_conformance program of one platform. A target says how to start that program with its
// port led to the pseudo-terminal; the checks are the same for every target.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/process.h"

namespace dl::test {

class ConformanceTarget {
 public:
  virtual ~ConformanceTarget() = default;
  // Starts the program for `check` with its port number leading to the slave `device`.
  virtual std::unique_ptr<BackgroundProcess> Start(const std::string& device,
                                                   const std::string& check) = 0;
  // Starts it for `check` on a port number that leads to no device at all.
  virtual std::unique_ptr<BackgroundProcess> StartOnMissingPort(const std::string& check) = 0;
  // Why this target cannot show that a second open of a port is refused, or empty when it can.
  virtual std::string CannotShowExclusiveOpen() const { return {}; }
};

struct ConformanceCheck {
  std::string name;
  void (*run)(ConformanceTarget& target);
};

// Parameterised cases print as the check's name.
inline void PrintTo(const ConformanceCheck& check, std::ostream* out) {
  *out << check.name;
}

// Every check, by name: settings, bytes, timeouts, silent, hangup, exclusive, missing.
const std::vector<ConformanceCheck>& ConformanceChecks();

// For parameterised tests: the check's name.
std::string ConformanceCheckName(const ::testing::TestParamInfo<ConformanceCheck>& info);

}  // namespace dl::test
