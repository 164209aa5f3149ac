// libinfo.exe under Wine named the port as an operator on Windows names it: --device COM1 and
// --device \\.\COM1 reach the same port as --com 1, and --ports lists the COM ports the system has
// with the options that name each.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/libinfo_document.h"
#include "support/library_images.h"
#include "support/process.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

ProcessResult RunLibinfo(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options = UnderWine(WindowsProgram("libinfo"), args);
  options.workingDirectory = dir.path();
  options.timeout = 120s;
  return RunProcess(WineLauncher(), options);
}

TEST(LibinfoDeviceUnderWine, ACom12StyleNameReachesThePortAsItsNumberDoes) {
  for (const std::string name : {"COM1", "com1", "\\\\.\\COM1"}) {
    TempDir dir;
    ProcessOptions libsimOptions;
    libsimOptions.args = {"--link", WineCom1Link(), "--report", dir / "report.txt"};
    BackgroundProcess libsim(LibsimBinary(), libsimOptions);
    ASSERT_TRUE(libsim.WaitForPath(WineCom1Link(), 10s)) << libsim.Output();
    const ProcessResult result = RunLibinfo(dir, {"--device", name, "--boards", "M", "--json"});
    EXPECT_EQ(result.exitCode, 0) << name << "\n" << result.output;
    const json document = LibinfoDocument(result.output);
    ASSERT_FALSE(document.is_discarded()) << result.output;
    EXPECT_EQ(document["port"], json({{"number", nullptr}, {"device", "\\\\.\\COM1"}})) << name;
    EXPECT_EQ(document["boards"][0]["complete"], true) << name;
    EXPECT_EQ(libsim.Stop(), 0);
  }
}

TEST(LibinfoDeviceUnderWine, PortsListsTheSystemsComPorts) {
  TempDir dir;
  const ProcessResult result = RunLibinfo(dir, {"--ports"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("\r\nCOM1\r\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("  libinfo         --com 1, or --device COM1\r\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("  download        /C1\r\n"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace dl::test
