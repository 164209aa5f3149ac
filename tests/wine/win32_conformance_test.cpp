// The Win32 serial port held to the conformance checks: the Windows build's program runs under
// Wine, whose COM1 leads through the prefix's link to the test's pseudo-terminal.
#include "serial/conformance/conformance_checks.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

class WineTarget final : public ConformanceTarget {
 public:
  std::unique_ptr<BackgroundProcess> Start(const std::string& device,
                                           const std::string& check) override {
    PointWineCom1At(device);
    return Run("1", check);
  }
  // The prefix maps COM1 and the machine's own serial devices after it; none reaches COM99.
  std::unique_ptr<BackgroundProcess> StartOnMissingPort(const std::string& check) override {
    return Run("99", check);
  }
  // Windows refuses a second open of a COM port opened without sharing; Wine opens the device
  // again.
  std::string CannotShowExclusiveOpen() const override {
    return "Wine does not refuse a second open of a serial device opened without sharing";
  }

 private:
  std::unique_ptr<BackgroundProcess> Run(const std::string& port, const std::string& check) {
    return std::make_unique<BackgroundProcess>(
        WineLauncher(), UnderWine(WindowsProgram("serial_conformance"), {port, check}));
  }
};

class Win32Conformance : public ::testing::TestWithParam<ConformanceCheck> {};

TEST_P(Win32Conformance, Check) {
  WineTarget target;
  GetParam().run(target);
}

INSTANTIATE_TEST_SUITE_P(Wine, Win32Conformance, ::testing::ValuesIn(ConformanceChecks()),
                         ConformanceCheckName);

}  // namespace
}  // namespace dl::test
