// The POSIX serial port held to the conformance checks: the program runs natively, and
// DOWNLOAD_COM1 leads its port 1 to the test's pseudo-terminal.
#include "serial/conformance/conformance_checks.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

class PosixTarget final : public ConformanceTarget {
 public:
  std::unique_ptr<BackgroundProcess> Start(const std::string& device,
                                           const std::string& check) override {
    return Run(device, check);
  }
  std::unique_ptr<BackgroundProcess> StartOnMissingPort(const std::string& check) override {
    return Run(dir_ / "no-such-serial-port", check);
  }

 private:
  std::unique_ptr<BackgroundProcess> Run(const std::string& device, const std::string& check) {
    ProcessOptions options;
    options.args = {"1", check};
    options.env = {{"DOWNLOAD_COM1", device}};
    return std::make_unique<BackgroundProcess>(DL_CONFORMANCE_PROGRAM, options);
  }

  TempDir dir_;
};

class PosixConformance : public ::testing::TestWithParam<ConformanceCheck> {};

TEST_P(PosixConformance, Check) {
  PosixTarget target;
  GetParam().run(target);
}

INSTANTIATE_TEST_SUITE_P(Posix, PosixConformance, ::testing::ValuesIn(ConformanceChecks()),
                         ConformanceCheckName);

}  // namespace
}  // namespace dl::test
