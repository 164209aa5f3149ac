// The program's own port layer on the real system against the simulated library served on a
// pseudo-terminal: DOWNLOAD_COM1 names libsim's link, the port opens with the line settings, and
// the receive operations carry a connect and a version query both ways.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "platform/host_platform.h"
#include "serial/com_port.h"
#include "serial/keywords.h"
#include "serial/receive.h"
#include "support/process.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = getenv(name_.c_str())) old_ = old;
    setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(PortAgainstLibsim, ConnectsToABoardAndReadsTheSerialNumber) {
  TempDir dir;
  const std::string link = dir / "com1";
  ProcessOptions options;
  options.args = {"--link", link, "--set", "serial LS0077777", "--set", "throttle on"};
  options.args.insert(options.args.end(), {"--transcript", dir / "transcript.txt"});
  options.args.insert(options.args.end(), {"--report", dir / "report.txt"});
  BackgroundProcess libsim(LibsimBinary(), options);
  ASSERT_TRUE(libsim.WaitForPath(link, 5s)) << libsim.Output();
  const ScopedEnv com1("DOWNLOAD_COM1", link);

  platform::HostPlatform host;
  Console console(host.Get().terminal);
  std::unique_ptr<platform::SerialPort> handle;
  const ComLine line{host.Get().clock, console, handle};
  ASSERT_TRUE(OpenComPort(line, host.Get(), 1));

  SendString(line, "CO M \r\n");
  EXPECT_EQ(WaitForKeywords(line, {"ALIVE", ">CO 0"}, 8000), 0);
  SendString(line, "\r\n\r\n");

  SendString(line, "ver\r\n");
  ASSERT_EQ(WaitForKeywords(line, {"Serial Number:", "Unknown command:"}, 8000), 0);
  char c = 0;
  ASSERT_EQ(ReadNonBlank(line, c), ReadResult::kOk);
  std::string serial(1, c);
  while (ReadChar(line, c) == ReadResult::kOk && c != ' ' && c != '\r' && c != '\n')
    serial += c;
  EXPECT_EQ(serial, "LS0077777");
  EXPECT_EQ(WaitForKeywords(line, {"MONITOR>"}, 8000), 0);
  SendString(line, "\r\n\r\n");

  SendString(line, "CO 0\r\n");
  EXPECT_EQ(WaitForKeywords(line, {">CO 0"}, 8000), 0);
  CloseComPort(line);

  EXPECT_EQ(libsim.Stop(), 0) << libsim.Output();
  const std::string transcript = dir.Read("transcript.txt");
  EXPECT_NE(transcript.find("H>L \"CO M \\r\\n\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find("L>H"), std::string::npos) << transcript;
  const std::string report = dir.Read("report.txt");
  EXPECT_NE(report.find("library commands CO=2\n"), std::string::npos) << report;
  EXPECT_NE(report.find("board M commands VER=1\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace dl::test
