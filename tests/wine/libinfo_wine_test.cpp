// libinfo.exe under Wine and libinfo on Linux, the same survey side by side: each against a fresh
// simulated library with the same scenario. The document must say the same of the library and of
// every board (only the device a port number names differs by design), the table must read the
// same, and neither survey may change the library.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>

#include "support/library_images.h"
#include "support/process.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

struct Survey {
  ProcessResult result;
  std::string report;
  std::string device;  // what port 1 names on that system
};

// One survey with `args` against a library where one sled is missing and another cannot be read.
Survey RunSurvey(bool windows, const std::vector<std::string>& args) {
  Survey survey;
  TempDir dir;
  const std::vector<std::uint8_t> lif = LibraryLifBytes();
  dir.Write("lib.lif", std::string(lif.begin(), lif.end()));

  const std::string link = windows ? WineCom1Link() : dir / "com1";
  ProcessOptions libsimOptions;
  libsimOptions.args = {"--link",   link,
                        "--report", dir / "report.txt",
                        "--set",    "absent S5",
                        "--set",    "app M 5.03.0012",
                        "--set",    "fault S2 rb_wrong_echo nth 30"};
  BackgroundProcess libsim(LibsimBinary(), libsimOptions);
  EXPECT_TRUE(libsim.WaitForPath(link, 10s)) << libsim.Output();

  ProcessOptions options;
  std::string program;
  if (windows) {
    options = UnderWine(WindowsProgram("libinfo"), args);
    program = WineLauncher();
    survey.device = "\\\\.\\COM1";
  } else {
    options.args = args;
    options.env = {{"DOWNLOAD_COM1", link}};
    program = LibinfoBinary();
    survey.device = link;
  }
  options.workingDirectory = dir.path();
  options.timeout = 120s;
  survey.result = RunProcess(program, options);
  EXPECT_EQ(libsim.Stop(), 0) << libsim.Output();
  survey.report = dir.Read("report.txt");
  return survey;
}

// The table as it reads, with the device named in words of its own and Windows' line ends undone.
std::string Comparable(std::string text, const std::string& device) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  if (device.empty()) return out;
  const std::string word = "<device>";
  for (std::size_t at = out.find(device); at != std::string::npos;
       at = out.find(device, at + word.size()))
    out.replace(at, device.size(), word);
  return out;
}

TEST(LibinfoUnderWine, SurveysTheLibraryAsOnLinux) {
  const std::vector<std::string> args{"--lif", "lib.lif", "--json"};
  const Survey linux = RunSurvey(false, args);
  const Survey windows = RunSurvey(true, args);
  ASSERT_FALSE(windows.result.timedOut) << windows.result.output;
  EXPECT_EQ(linux.result.exitCode, 2) << linux.result.output;
  EXPECT_EQ(windows.result.exitCode, linux.result.exitCode) << windows.result.output;

  // Standard output and standard error come interleaved; the document is the part from its first
  // line that is a '{' on.
  auto document = [](const std::string& output) {
    const std::string text = Comparable(output, "");
    const std::size_t start = text.starts_with("{") ? 0 : text.find("\n{");
    return start == std::string::npos ? json(json::value_t::discarded)
                                      : json::parse(text.substr(start), nullptr, false);
  };
  json linuxDocument = document(linux.result.output);
  json windowsDocument = document(windows.result.output);
  ASSERT_FALSE(linuxDocument.is_discarded()) << linux.result.output;
  ASSERT_FALSE(windowsDocument.is_discarded()) << windows.result.output;
  EXPECT_EQ(linuxDocument["port"]["device"], linux.device);
  EXPECT_EQ(windowsDocument["port"]["device"], windows.device);
  linuxDocument["port"].erase("device");
  windowsDocument["port"].erase("device");
  EXPECT_EQ(windowsDocument, linuxDocument);
  EXPECT_EQ(linuxDocument["boards"].size(), 9u);
  EXPECT_EQ(linuxDocument["boards"][0]["lif"]["verdict"], "current");

  EXPECT_EQ(windows.report, linux.report);
  EXPECT_NE(windows.report.find("library changes memory-writes 0 downloads 0 unlearns 0 reboots "
                                "0\n"),
            std::string::npos)
      << windows.report;

  // The table, with its progress lines before it.
  const Survey linuxTable = RunSurvey(false, {"--lif", "lib.lif"});
  const Survey windowsTable = RunSurvey(true, {"--lif", "lib.lif"});
  EXPECT_EQ(Comparable(windowsTable.result.output, windowsTable.device),
            Comparable(linuxTable.result.output, linuxTable.device));
  EXPECT_NE(linuxTable.result.output.find("S5     drivsled  no"), std::string::npos)
      << linuxTable.result.output;
}

}  // namespace
}  // namespace dl::test
