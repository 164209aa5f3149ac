// download.exe under Wine with DOWNLOAD_TRACE, and download on Linux with it, the same run side by
// side against a fresh simulated library each: the Windows program reads the variable from its
// environment and writes the same trace, but for the device the port names and the times (which
// must still count up from the port's opening in microseconds).
#include <gtest/gtest.h>

#include <optional>

#include "support/library_images.h"
#include "support/process.h"
#include "support/trace_records.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

struct Traced {
  ProcessResult result;
  std::string trace;
};

Traced RunTraced(bool windows) {
  Traced traced;
  TempDir dir;
  const std::vector<std::uint8_t> lif = LibraryLifBytes();
  dir.Write("lib.lif", std::string(lif.begin(), lif.end()));
  const std::string link = windows ? WineCom1Link() : dir / "com1";
  ProcessOptions libsimOptions;
  libsimOptions.args = {"--link", link, "--set", "app M 5.03.0011"};
  BackgroundProcess libsim(LibsimBinary(), libsimOptions);
  EXPECT_TRUE(libsim.WaitForPath(link, 10s)) << libsim.Output();

  const std::vector<std::string> args{"/F", "lib.lif", "/M"};
  ProcessOptions options;
  std::string program;
  if (windows) {
    options = UnderWine(WindowsProgram("download"), args);
    program = WineLauncher();
  } else {
    options.args = args;
    options.env = {{"DOWNLOAD_COM1", link}};
    program = DownloadBinary();
  }
  options.env.emplace_back("DOWNLOAD_TRACE", "trace.txt");
  options.workingDirectory = dir.path();
  options.timeout = 120s;
  traced.result = RunProcess(program, options);
  EXPECT_EQ(libsim.Stop(), 0) << libsim.Output();
  traced.trace = dir.Read("trace.txt");
  return traced;
}

// The records without their times; runs of received bytes joined, since where a pause split one
// depends on the machine; the device left out.
std::vector<std::string> Comparable(const std::vector<TraceRecord>& records) {
  std::vector<std::string> lines;
  for (const TraceRecord& record : records) {
    if (record.kind == "open") {
      lines.push_back("open");
      continue;
    }
    const std::string text = record.line.substr(14);
    if (record.kind == "rx" && !lines.empty() && lines.back().starts_with("rx ")) {
      lines.back() += "+" + text.substr(3);
      continue;
    }
    lines.push_back(text);
  }
  return lines;
}

TEST(WineTrace, DownloadExeWritesTheSameTraceAsDownload) {
  const Traced onLinux = RunTraced(false);
  const Traced windows = RunTraced(true);
  ASSERT_EQ(onLinux.result.exitCode, 0) << onLinux.result.output;
  ASSERT_EQ(windows.result.exitCode, 0) << windows.result.output;
  ASSERT_TRUE(windows.trace.starts_with("# download wire trace, format 1\n"))
      << windows.trace.substr(0, 200);
  EXPECT_EQ(windows.trace.find('\r'), std::string::npos) << "lines end in LF alone";

  const std::vector<TraceRecord> linuxRecords = ParseTrace(onLinux.trace);
  const std::vector<TraceRecord> windowsRecords = ParseTrace(windows.trace);
  ASSERT_FALSE(windowsRecords.empty());
  EXPECT_EQ(windowsRecords.front().texts, std::vector<std::string>{"\\\\.\\COM1"});
  EXPECT_EQ(Comparable(windowsRecords), Comparable(linuxRecords));
  // Times in microseconds that count up; the run takes seconds (the pause after the board).
  EXPECT_TRUE(std::is_sorted(
      windowsRecords.begin(), windowsRecords.end(),
      [](const TraceRecord& a, const TraceRecord& b) { return a.micros < b.micros; }));
  EXPECT_GT(windowsRecords.back().micros, 1000000);
  EXPECT_LT(windowsRecords.back().micros, 60000000);
  std::size_t finer = 0;
  for (const TraceRecord& record : windowsRecords)
    finer += record.micros % 1000 != 0 ? 1 : 0;
  EXPECT_GT(finer, 0u) << "no time finer than a millisecond";
}

}  // namespace
}  // namespace dl::test
