// The built libsim program on its pseudo-terminal: a host opens the slave through the link,
// talks, closes and comes back, and the transcript and report tell what happened.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "pointer_chain.h"
#include "scenario.h"
#include "support/process.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// A host end: the slave opened through the link, raw.
class Slave {
 public:
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
  // cfmakeraw turns off echo and line editing so bytes pass unchanged; a failed open leaves fd_
  // negative and ok() false.
  explicit Slave(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios settings{};
    if (fd_ >= 0 && tcgetattr(fd_, &settings) == 0) {
      cfmakeraw(&settings);
      tcsetattr(fd_, TCSANOW, &settings);
    }
  }
  ~Slave() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Sends `command` and reads until `answer` has come or two seconds have passed.
  std::string Ask(const std::string& command, const std::string& answer) {
    // A short write returns a text that no expected answer contains.
    if (write(fd_, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
      return "(write failed)";
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // The answer is looked for in everything read since the previous Ask, and the deadline is
    // checked after each poll of up to 20 ms.
    while (heard_.find(answer) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      // A read of 0 or an error ends the wait early.
      if (n <= 0) break;
      heard_.append(buffer, static_cast<std::size_t>(n));
    }
    std::string said;
    // Swapping empties heard_, so the next Ask starts with nothing read.
    said.swap(heard_);
    return said;
  }

  // Reads until the far end has closed the line (true) or `limit` has passed.
  bool WaitClosed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      // A hang-up or error flag, or a read of 0 or less, counts as closed; bytes read on the way
      // are kept for the next Ask.
      if ((p.revents & (POLLHUP | POLLERR)) != 0) return true;
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return true;
      heard_.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
  }

 private:
  int fd_;
  std::string heard_;
};

TEST(LibsimProgram, ServesHostsThatComeAndGoAndReportsWhatTheBoardsHold) {
  TempDir dir;
  ProcessOptions options;
  // --link names the path libsim creates for its pseudo-terminal, and --set gives board D an
  // application version and personality that the report must show.
  options.args = {"--link",   dir / "com1",       "--transcript", dir / "transcript.txt",
                  "--report", dir / "report.txt", "--set",        "app D 6.00.0001 0xf1ff"};
  BackgroundProcess libsim(LibsimBinary(), options);
  // The host opens the link only after it has appeared.
  ASSERT_TRUE(libsim.WaitForPath(dir / "com1", 5s)) << libsim.Output();
  {
    Slave host(dir / "com1");
    ASSERT_TRUE(host.ok());
    // An empty command sends nothing and only reads what libsim has already said.
    EXPECT_EQ(host.Ask("", "MONITOR>"), "MONITOR>");  // the prompt the library sits at
    EXPECT_NE(host.Ask("CO D \r\n", "MONITOR>").find("ALIVE"), std::string::npos);
    // Writes one byte at 0x20000, which the report later shows as the one-byte inclusive range
    // 0x00020000-0x00020000.
    host.Ask("WF 20000 5a \r\n", "MONITOR>");
    // The library echoes the command, then answers with the byte.
    EXPECT_NE(host.Ask("RB 20000 \r\n", "MONITOR>").find("RB 20000 \r\n5a\r\n"), std::string::npos);
  }
  std::this_thread::sleep_for(100ms);  // ample time for libsim to see the line closed
  {
    Slave host(dir / "com1");  // the next run, on the same line
    ASSERT_TRUE(host.ok());
    // A second host on the same link is served after the first one closed it.
    EXPECT_NE(host.Ask("CO 0\r\n", "MONITOR>").find("CO 0"), std::string::npos);
  }
  // Stop ends libsim, which then says it was stopped by a signal and still exits with 0.
  EXPECT_EQ(libsim.Stop(), 0);
  EXPECT_NE(libsim.Output().find("libsim: serving /dev/pts/"), std::string::npos);
  EXPECT_NE(libsim.Output().find("libsim: stopped by a signal"), std::string::npos);

  const std::string transcript = dir.Read("transcript.txt");
  // Transcript entries are quoted with escapes; H>L is what the host sent and L>H is what the
  // library said.
  EXPECT_NE(transcript.find(" H>L \"CO D \\r\\n\""), std::string::npos) << transcript;
  EXPECT_NE(transcript.find(" L>H \"CO D \\r\\nALIVE\\r\\nMONITOR>\""), std::string::npos)
      << transcript;
  // The close is recorded before the second host's first command.
  EXPECT_LT(transcript.find("-- host closed the line"), transcript.find("H>L \"CO 0\\r\\n\""));

  const std::string report = dir.Read("report.txt");
  EXPECT_NE(report.find("board D written 0x00020000-0x00020000\n"), std::string::npos) << report;
  EXPECT_NE(report.find("board D application personality 0xf1ff version \"6.00.0001\"\n"),
            std::string::npos);
  EXPECT_NE(report.find("board D commands RB=1 WF=1\n"), std::string::npos);
  // Two CO commands came, one from each host.
  EXPECT_NE(report.find("library commands CO=2\n"), std::string::npos);
  // libsim removes the link when it ends.
  EXPECT_FALSE(std::filesystem::exists(dir / "com1"));
}

TEST(LibsimProgram, EndsByItselfAfterTheExitCommand) {
  TempDir dir;
  ProcessOptions options;
  // --exit-after names the command word after whose answer libsim ends by itself.
  options.args = {"--link", dir / "com1", "--exit-after", "RU"};
  BackgroundProcess libsim(LibsimBinary(), options);
  ASSERT_TRUE(libsim.WaitForPath(dir / "com1", 5s));
  {
    Slave host(dir / "com1");
    // Waits for the echo followed by the prompt, so the answer is complete before the host closes.
    host.Ask("RU\r\n", "RU\r\nMONITOR>");
  }
  EXPECT_EQ(libsim.Wait(5s), 0);
  EXPECT_NE(libsim.Output().find("library commands RU=1\n"), std::string::npos) << libsim.Output();
  // Without --report, the report lines follow the reason in libsim's own output.
  EXPECT_NE(libsim.Output().find("\nlibsim: the exit command was answered\nlibrary "),
            std::string::npos)
      << libsim.Output();
}

// What the library says while no host has the line open is recorded as lost; the next host that
// opens it is noted, and a line no host talks on ends the run when it is told to.
TEST(LibsimProgram, RecordsWhatNoHostHeardAndEndsWhenTheLineIsIdle) {
  TempDir dir;
  ProcessOptions options;
  options.args = {"--link",      dir / "com1", "--transcript", dir / "transcript.txt",
                  "--idle-exit", "2",          "--set",        "reboot_ms 300"};
  BackgroundProcess libsim(LibsimBinary(), options);
  ASSERT_TRUE(libsim.WaitForPath(dir / "com1", 5s)) << libsim.Output();
  {
    Slave host(dir / "com1");
    ASSERT_TRUE(host.ok());
    // The host closes right after the echo, before the greeting comes.
    host.Ask("reboot\r\n", "reboot\r\n");
  }
  std::this_thread::sleep_for(600ms);  // the greeting comes 300 ms after the reboot
  {
    Slave host(dir / "com1");
    ASSERT_TRUE(host.ok());
    std::this_thread::sleep_for(200ms);  // libsim looks for a host every 20 ms
  }
  // Waits up to ten seconds for the idle exit.
  EXPECT_EQ(libsim.Wait(10s), 0);
  const std::string output = libsim.Output();
  EXPECT_TRUE(output.starts_with("libsim: serving /dev/pts/")) << output;
  EXPECT_NE(output.find("\nlibsim: linked " + dir / "com1" + " -> /dev/pts/"), std::string::npos)
      << output;
  EXPECT_NE(output.find("\nlibsim: the host was idle\nlibrary "), std::string::npos) << output;
  const std::string transcript = dir.Read("transcript.txt");
  const std::size_t closed = transcript.find(" -- host closed the line\n");
  // The greeting said while no host had the line is in the transcript, marked as lost.
  const std::size_t lost = transcript.find(" L>H (no host, lost) \"\\r\\nALIVE\\r\\nMONITOR>\"\n");
  const std::size_t opened = transcript.find(" -- host opened the line\n");
  ASSERT_NE(lost, std::string::npos) << transcript;
  // The close, the lost greeting and the second opening must appear in that order.
  EXPECT_LT(closed, lost) << transcript;
  EXPECT_LT(lost, opened) << transcript;
  EXPECT_NE(opened, std::string::npos) << transcript;
}

TEST(LibsimProgram, HelpsWithAnExampleScenarioThatWorks) {
  ProcessOptions help;
  help.args = {"--help"};
  // The example scenario printed in the help must itself be a scenario that applies without error.
  const ProcessResult shown = RunProcess(LibsimBinary(), help);
  ASSERT_EQ(shown.exitCode, 0);
  const std::size_t example = shown.output.find("Example scenario file:\n");
  ASSERT_NE(example, std::string::npos);
  std::string text;
  // Copies every line after the heading up to the end of the output, each ended with '\n'; on the
  // last line find gives npos, so substr takes the rest.
  for (std::size_t at = shown.output.find('\n', example) + 1; at < shown.output.size();) {
    const std::size_t end = shown.output.find('\n', at);
    text += shown.output.substr(at, end - at) + "\n";
    at = end == std::string::npos ? shown.output.size() : end + 1;
  }
  sim::Scenario scenario;
  EXPECT_EQ(sim::ApplyScenarioText(scenario, text), "") << text;
  // The example gives board S1 a fault whose count is read back here.
  EXPECT_EQ(scenario.Find({'S', 1})->faults.silentAfterRequests, 10u);
  EXPECT_NE(shown.output.find("fault BOARD hang_up_after"), std::string::npos);
}

TEST(LibsimProgram, HangsUpAfterTheBoardsNthRequestAndEnds) {
  TempDir dir;
  ProcessOptions options;
  // The fault makes libsim hang up once board M has made one request.
  options.args = {"--link",       dir / "com1",           "--report", dir / "report.txt",
                  "--transcript", dir / "transcript.txt", "--set",    "fault M hang_up_after 1"};
  BackgroundProcess libsim(LibsimBinary(), options);
  ASSERT_TRUE(libsim.WaitForPath(dir / "com1", 5s)) << libsim.Output();
  {
    Slave host(dir / "com1");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.Ask("", "MONITOR>"), "MONITOR>");  // the prompt the library sits at
    EXPECT_NE(host.Ask("CO M \r\n", "MONITOR>").find("ALIVE"), std::string::npos);
    // Reads until the count of the first request, so the whole request line has come.
    EXPECT_NE(host.Ask("DL M  00010000 \r\n", "00000400 \r\n").find("SB M  00000000 00000400 "),
              std::string::npos);
    // libsim closes the line by itself after that first request.
    EXPECT_TRUE(host.WaitClosed(5s));
  }
  EXPECT_EQ(libsim.Wait(5s), 0);
  EXPECT_NE(libsim.Output().find("libsim: hung up the line as the scenario says"),
            std::string::npos)
      << libsim.Output();
  const std::string report = dir.Read("report.txt");
  EXPECT_NE(report.find("library hung-up\n"), std::string::npos) << report;
  // The download is recorded although no byte came: bytes 0, blocks 0, one request.
  EXPECT_NE(report.find("board M download DL at 0x00010000 bytes 0 blocks 0 requests 1 "),
            std::string::npos)
      << report;
  EXPECT_NE(dir.Read("transcript.txt").find("-- the library hangs up the line"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "com1"));
}

TEST(LibsimProgram, TranscriptMarksTheBytesTheLineLost) {
  TempDir dir;
  ProcessOptions options;
  options.args = {"--link",       dir / "com1",           "--report", dir / "report.txt",
                  "--transcript", dir / "transcript.txt", "--set",    "drop_from_host 3",
                  "--set",        "drop_to_host 6"};
  BackgroundProcess libsim(LibsimBinary(), options);
  ASSERT_TRUE(libsim.WaitForPath(dir / "com1", 5s)) << libsim.Output();
  {
    Slave host(dir / "com1");
    ASSERT_TRUE(host.ok());
    // The line loses the host's "r": the library hears "ve", and what it says loses every
    // sixth byte on the way.
    EXPECT_EQ(host.Ask("", "MONITR>"), "MONITR>");
    // Reads until the end of the prompt, which comes after the answer to the mangled command.
    host.Ask("ver\r\n", "TOR>");
  }
  EXPECT_EQ(libsim.Stop(), 0);
  const std::string transcript = dir.Read("transcript.txt");
  // The host's single write shows as the bytes before the lost one, the lost "r", and the bytes
  // after it.
  EXPECT_NE(transcript.find(" H>L \"ve\"\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find(" H>L lost on the line \"r\"\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find(" H>L \"\\r\\n\"\n"), std::string::npos) << transcript;
  // The prompt the library sits at loses its sixth byte: "MONITOR>" reaches the host as
  // "MONITR>", and the transcript shows where the O went.
  EXPECT_NE(transcript.find(" L>H \"MONIT\"\n"), std::string::npos) << transcript;
  EXPECT_NE(transcript.find(" L>H lost on the line \"O\"\n"), std::string::npos) << transcript;
  const std::string report = dir.Read("report.txt");
  EXPECT_NE(report.find("library line-losses to-host "), std::string::npos) << report;
  // The library got "ve" followed by CR LF, a line it cannot use, and the report quotes it.
  EXPECT_NE(report.find("library malformed-line library \"ve\\r\\n\"\n"), std::string::npos)
      << report;
}

TEST(LibsimProgram, WritesBoardImagesAndRefusesBadOptions) {
  TempDir dir;
  ProcessOptions make;
  // --make-image writes an image file instead of serving a line.
  make.args = {"--make-image", dir / "picker.bin", "--board",       "P",
               "--version",    "6.00.0002",        "--personality", "0xf1ff"};
  const ProcessResult made = RunProcess(LibsimBinary(), make);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  const std::string bytes = dir.Read("picker.bin");
  ASSERT_EQ(bytes.size(), 0x10000u);  // from 0x4000 past the chain at 0x10120
  sim::BoardMemory memory;
  // Writes the file at its load address into an empty BoardMemory and follows the application
  // chain there, as a board would after a download.
  memory.Write(0x4000,
               std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  const auto chain = sim::FollowChain(memory, sim::Area::kApplication);
  EXPECT_EQ(sim::VersionForDisplay(chain.version), "6.00.0002");
  EXPECT_EQ(chain.personality, 0xF1FF);

  // Each of these argument lists is refused with exit code 2 and a pointer to the help.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--set", "block 0"},
                                             {"--set", "fault S3 sleepy 1"},
                                             {"--idle-exit", "soon"},
                                             {"--make-image", dir / "x", "--load", "0x20000"}}) {
    ProcessOptions bad;
    bad.args = args;
    const ProcessResult refused = RunProcess(LibsimBinary(), bad);
    EXPECT_EQ(refused.exitCode, 2) << args[0];
    EXPECT_NE(refused.output.find("Try libsim --help."), std::string::npos) << refused.output;
  }
}

// Each option's own message, whole, and the options that take a value given as --name=value: what
// a rehearsal script sees of the command line.
TEST(LibsimProgram, SaysWhatEachOptionWantsAndTakesValuesAfterAnEqualsSign) {
  TempDir dir;
  const std::string image = dir / "image.bin";
  // Message tails that several expected messages share.
  const std::string number = " wants a number (decimal, or hexadecimal after 0x)\n";
  const std::string idle = "--idle-exit wants a number of seconds from 1 to 86400\n";
  // Refusals cover unknown options, missing values and numbers that do not parse; --help followed
  // by a bad option is still refused. The last two cases, with values after equals signs or in
  // mixed forms, succeed.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // "libsim: " and "Try libsim --help." added to a refusal
  } cases[] = {
      {{"--frob"}, 2, "unknown option --frob\n"},
      {{"--"}, 2, "unknown option --\n"},
      {{"-h=x"}, 2, "unknown option -h=x\n"},
      {{"--help", "--frob"}, 2, "unknown option --frob\n"},
      {{"--link"}, 2, "--link wants a value\n"},
      {{"--report", "r.txt", "--set"}, 2, "--set wants a value\n"},
      {{"--make-image", image, "--size", "12k"}, 2, "--size" + number},
      {{"--make-image", image, "--load=0xZZ"}, 2, "--load" + number},
      {{"--make-image", image, "--personality", "0x10000"}, 2, "--personality" + number},
      {{"--make-image", image, "--version", "5.03.00123"},
       2,
       "--version has at most 9 characters\n"},
      {{"--make-image", image, "--load", "0x20000"},
       2,
       "the image's address chain does not fit inside it (load address and size)\n"},
      {{"--exit-after="}, 2, "--exit-after wants a command word\n"},
      {{"--idle-exit", "0"}, 2, idle},
      {{"--idle-exit=86401"}, 2, idle},
      {{"--idle-exit", "0x10"}, 2, idle},
      {{"--set", "silent_after 1 2 3"},
       2,
       "--set silent_after 1 2 3: silent_after: wants off, or N [ATTEMPTS]\n"},
      {{"--set=fault M silent_after x"},
       2,
       "--set fault M silent_after x: fault: silent_after wants off, or N [DOWNLOADS]\n"},
      {{"--make-image=" + image, "--board=S1", "--version=6.00.0001", "--personality=0xf0ff",
        "--load=0x4000", "--size=0x10000"},
       0,
       "libsim: wrote " + image + ": 65536 bytes for 0x00004000\n"},
      {{"--make-image", image, "--boot=yes", "--load", "16"},
       0,
       "libsim: wrote " + image + ": 16384 bytes for 0x00000010\n"},
  };
  for (const auto& c : cases) {
    ProcessOptions options;
    options.args = c.args;
    options.timeout = 10s;
    const ProcessResult result = RunProcess(LibsimBinary(), options);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[0];
    // A refusal must print exactly "libsim: ", its message and the hint; a success prints only its
    // message.
    EXPECT_EQ(result.output,
              c.exitCode == 0 ? c.said : "libsim: " + c.said + "Try libsim --help.\n")
        << c.args[0];
  }
  // -h and --help, also with a value, are the help.
  ProcessOptions help;
  help.args = {"--help"};
  const std::string text = RunProcess(LibsimBinary(), help).output;
  ASSERT_TRUE(text.starts_with("Usage: libsim [options]\n")) << text;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-h"}, {"--help=x", "--boot=1"}}) {
    help.args = args;
    const ProcessResult shown = RunProcess(LibsimBinary(), help);
    EXPECT_EQ(shown.exitCode, 0) << args[0];
    EXPECT_EQ(shown.output, text) << args[0];
  }
}

// The files a rehearsal writes are made before the line is served, never through a link and never
// over a file it reads; the scenario must be a file, in an encoding it can read.
TEST(LibsimProgram, MakesItsFilesBeforeServingAndReadsOnlyAScenarioFile) {
  // Prepares the inputs: a link to target.bin where the image would go, a directory, a scenario
  // file, and a file that the refusal below names as UTF-16 text.
  TempDir dir;
  dir.Write("target.bin", "keep");
  std::filesystem::create_symlink(dir / "target.bin", dir / "image.bin");
  std::filesystem::create_directory(dir / "folder");
  dir.Write("scenario.txt", "serial LS0099999\n");
  dir.Write("utf16.txt", std::string("\xFF\xFEs\0e\0r\0", 8));
  // Write failures exit with 1 and no hint; a report or transcript that is the same file as
  // another, or a scenario that cannot be read, exits with 2 and the hint.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string said;
  } cases[] = {
      {{"--make-image", dir / "image.bin"},
       1,
       "libsim: cannot write " + dir / "image.bin" +
           ": A symbolic link: it is never written through.\n"},
      {{"--report", dir / "no/such/report.txt", "--idle-exit", "1"},
       1,
       "libsim: cannot write the report " + dir / "no/such/report.txt" +
           ": No such file or directory\n"},
      {{"--transcript", dir / "folder", "--idle-exit", "1"},
       1,
       "libsim: cannot write the transcript " + dir / "folder" + ": Is a directory\n"},
      {{"--transcript", dir / "out.txt", "--report", dir / "./out.txt", "--idle-exit", "1"},
       2,
       "libsim: the report " + dir / "./out.txt" + " is the transcript\nTry libsim --help.\n"},
      {{"--scenario", dir / "scenario.txt", "--report", dir / "scenario.txt", "--idle-exit", "1"},
       2,
       "libsim: the report " + dir / "scenario.txt" +
           " is the scenario file\nTry libsim --help.\n"},
      {{"--scenario", dir / "scenario.txt", "--transcript", dir / "scenario.txt"},
       2,
       "libsim: the transcript " + dir / "scenario.txt" +
           " is the scenario file\nTry libsim --help.\n"},
      {{"--scenario", dir / "folder"},
       2,
       "libsim: cannot read the scenario file " + dir / "folder" +
           ": Is a directory\nTry libsim --help.\n"},
      {{"--scenario", dir / "utf16.txt"},
       2,
       "libsim: the scenario file " + dir / "utf16.txt" +
           " is UTF-16 text (little-endian, with a byte-order mark, as Notepad's \"Unicode\" and "
           "PowerShell's > write it); save it as UTF-8 or ASCII\nTry libsim --help.\n"},
  };
  for (const auto& c : cases) {
    ProcessOptions options;
    options.args = c.args;
    options.timeout = 10s;
    const ProcessResult result = RunProcess(LibsimBinary(), options);
    // args[1] is the path each case is about.
    EXPECT_EQ(result.exitCode, c.exitCode) << c.args[1];
    EXPECT_EQ(result.output, c.said) << c.args[1];  // nothing was served
  }
  // Nothing was written through the link, the scenario file is unchanged, and no missing directory
  // was made.
  EXPECT_EQ(dir.Read("target.bin"), "keep");
  EXPECT_EQ(dir.Read("scenario.txt"), "serial LS0099999\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// A scenario saved by a Windows editor, a byte-order mark before its first line, is read.
TEST(LibsimProgram, ReadsAScenarioThatBeginsWithAByteOrderMark) {
  TempDir dir;
  // A scenario file whose first line has a byte-order mark before it.
  dir.Write("scenario.txt", "\xEF\xBB\xBFserial LS0099999\nprefix 22\n");
  ProcessOptions options;
  options.args = {"--scenario", dir / "scenario.txt", "--idle-exit", "1"};
  options.timeout = 10s;
  const ProcessResult result = RunProcess(LibsimBinary(), options);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  // The report, printed to the output since there is no --report, shows both settings, so the
  // first line was read despite the mark.
  EXPECT_NE(result.output.find("library serial LS0099999 prefix 22\n"), std::string::npos)
      << result.output;
}

// Whatever the length of a word it cannot use, a message shows at most its first 80 characters.
TEST(LibsimProgram, MessagesQuoteAtMost80CharactersOfAWord) {
  TempDir dir;
  // As long as one argument may be (the system takes no more than 128 KiB); a file's line has no
  // such bound.
  const std::string word(100000, 'k');
  // The quote shows 80 characters, then "...".
  const std::string shown = std::string(80, 'k') + "...";
  // A 200000-character key on the file's second line, longer than any argument could be.
  dir.Write("long.txt", "boards M\n" + std::string(200000, 'k') + " on\n");
  // The 80 characters count from the start of the whole --set value: "app " plus 76 letters make
  // 80, as do "fault M " plus 72 letters, and the quote of the word itself is cut at 80 again.
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--set", word + " on"},
       "libsim: --set " + shown + ": unknown scenario key: " + shown + "\n"},
      {{"--set", "app " + word + " 5.03.0012"},
       "libsim: --set app " + std::string(76, 'k') + "...: app: names no board: " + shown + "\n"},
      {{"--set", "fault M " + word},
       "libsim: --set fault M " + std::string(72, 'k') + "...: fault: knows no fault " + shown +
           "\n"},
      {{"--scenario", dir / "long.txt"},
       "libsim: " + dir / "long.txt" + ": line 2: unknown scenario key: " + shown + "\n"},
      {{word}, "libsim: unknown option " + shown + "\n"},
      {{"--make-image", dir / "x.bin", "--board", word},
       "libsim: --board names no board: " + shown + "\n"},
  };
  for (const auto& c : cases) {
    ProcessOptions options;
    options.args = c.args;
    const ProcessResult result = RunProcess(LibsimBinary(), options);
    // Every case is refused with exit code 2 and the hint.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, c.said + "Try libsim --help.\n");
  }
}

}  // namespace
}  // namespace dl::test
