// The real port code against pseudo-terminals that the tests make themselves. The test holds the
// master end (the "library") and, where it looks at the line's settings, a second descriptor of the
// slave opened before the port.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_parts.h"
#include "platform/posix/posix_serial_port.h"
#include "serial/com_port.h"
#include "support/process.h"
#include "support/pty.h"

namespace dl::test {
namespace {

using platform::SerialOpenFailure;
using platform::SerialOpenStep;
using platform::SerialRead;
using SteadyClock = std::chrono::steady_clock;

std::unique_ptr<platform::SerialPort> OpenPort(const std::string& device,
                                               SerialOpenFailure& failure,
                                               platform::PosixSerialOptions options = {}) {
  return platform::OpenPosixSerialDevice(device, failure, options);
}

class PosixPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty.ok()) << "no pseudo-terminal: " << std::strerror(errno); }
  // A descriptor of the slave of our own, opened before the port makes it exclusive.
  int Watcher() {
    if (watcher_.get() < 0)
      watcher_.Reset(open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK));
    return watcher_.get();
  }

  Pty pty;

 private:
  Fd watcher_;
};

// The line starts out as a cooked terminal at 9600 bit/s, 7E2; the open must leave it raw 8N1 at
// 38400, with the hardware handshake as it was.
class PosixPortSettingsTest : public PosixPortTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PosixPortSettingsTest, OpenSetsTheFixedLineSettingsAndLeavesHandshakeAlone) {
  const bool handshake = GetParam();
  const int slave = Watcher();
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  before.c_iflag |= ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP | PARMRK | INPCK | BRKINT;
  before.c_oflag |= OPOST | ONLCR;
  before.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  before.c_cflag = (before.c_cflag & ~(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB;
  if (handshake)
    before.c_cflag |= CRTSCTS;
  else
    before.c_cflag &= ~CRTSCTS;
  cfsetospeed(&before, B9600);
  cfsetispeed(&before, B9600);
  ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);

  SerialOpenFailure failure;
  const auto port = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(port, nullptr) << "step " << static_cast<int>(failure.step) << " error "
                           << failure.error;

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(cfgetospeed(&after), B38400);
  EXPECT_TRUE(cfgetispeed(&after) == B38400 || cfgetispeed(&after) == B0);
  EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  const struct {
    const char* name;
    tcflag_t flags;
    tcflag_t bit;
    bool set;
  } bits[] = {
      {"PARENB", after.c_cflag, PARENB, false},       {"CSTOPB", after.c_cflag, CSTOPB, false},
      {"CREAD", after.c_cflag, CREAD, true},          {"CLOCAL", after.c_cflag, CLOCAL, true},
      {"CRTSCTS", after.c_cflag, CRTSCTS, handshake}, {"ICRNL", after.c_iflag, ICRNL, false},
      {"INLCR", after.c_iflag, INLCR, false},         {"IGNCR", after.c_iflag, IGNCR, false},
      {"IXON", after.c_iflag, IXON, false},           {"IXOFF", after.c_iflag, IXOFF, false},
      {"IXANY", after.c_iflag, IXANY, false},         {"ISTRIP", after.c_iflag, ISTRIP, false},
      {"PARMRK", after.c_iflag, PARMRK, false},       {"INPCK", after.c_iflag, INPCK, false},
      {"BRKINT", after.c_iflag, BRKINT, false},       {"OPOST", after.c_oflag, OPOST, false},
      {"ICANON", after.c_lflag, ICANON, false},       {"ECHO", after.c_lflag, ECHO, false},
      {"ISIG", after.c_lflag, ISIG, false},           {"IEXTEN", after.c_lflag, IEXTEN, false},
  };
  for (const auto& b : bits)
    EXPECT_EQ((b.flags & b.bit) != 0, b.set) << b.name;
}

INSTANTIATE_TEST_SUITE_P(HandshakeOnAndOff, PosixPortSettingsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "HardwareHandshake" : "NoHandshake");
                         });

// Whether two line settings are the same in every field a terminal program sets.
::testing::AssertionResult SameSettings(const termios& expected, const termios& actual) {
  if (expected.c_iflag != actual.c_iflag) return ::testing::AssertionFailure() << "c_iflag";
  if (expected.c_oflag != actual.c_oflag) return ::testing::AssertionFailure() << "c_oflag";
  if (expected.c_cflag != actual.c_cflag) return ::testing::AssertionFailure() << "c_cflag";
  if (expected.c_lflag != actual.c_lflag) return ::testing::AssertionFailure() << "c_lflag";
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (expected.c_cc[i] != actual.c_cc[i]) return ::testing::AssertionFailure() << "c_cc " << i;
  }
  if (cfgetispeed(&expected) != cfgetispeed(&actual)) return ::testing::AssertionFailure() << "in";
  if (cfgetospeed(&expected) != cfgetospeed(&actual)) return ::testing::AssertionFailure() << "out";
  return ::testing::AssertionSuccess();
}

TEST_F(PosixPortTest, ClosingPutsBackTheSettingsTheLineHadAtOpen) {
  const int slave = Watcher();
  ASSERT_GE(slave, 0);
  // As a terminal program leaves a line: cooked, echoing, 9600 7E2 with handshake; and one with
  // its own control characters and read rules.
  const auto cooked = [](termios& t) {
    t.c_iflag |= ICRNL | IXON | IXOFF;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    t.c_cflag = (t.c_cflag & ~(CSIZE | CLOCAL)) | CS7 | PARENB | CSTOPB | CRTSCTS;
    cfsetospeed(&t, B9600);
    cfsetispeed(&t, B9600);
  };
  const auto ownCharacters = [](termios& t) {
    cfmakeraw(&t);
    t.c_cc[VMIN] = 5;
    t.c_cc[VTIME] = 3;
    t.c_cc[VINTR] = 0x10;
    cfsetospeed(&t, B115200);
    cfsetispeed(&t, B115200);
  };
  for (const auto& setUp : {+cooked, +ownCharacters}) {
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    setUp(before);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(slave, &before), 0);  // as the driver keeps them

    SerialOpenFailure failure;
    auto port = OpenPort(pty.slavePath(), failure);
    ASSERT_NE(port, nullptr);
    termios open{};
    ASSERT_EQ(tcgetattr(slave, &open), 0);
    EXPECT_FALSE(SameSettings(before, open));
    // A second open that is refused leaves the first port's settings alone.
    EXPECT_EQ(OpenPort(pty.slavePath(), failure), nullptr);
    termios still{};
    ASSERT_EQ(tcgetattr(slave, &still), 0);
    EXPECT_TRUE(SameSettings(open, still));

    // The last command written before the close still arrives whole.
    const std::vector<std::uint8_t> run{'R', 'U', '\r', '\n'};
    ASSERT_TRUE(port->Write(run));
    port.reset();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(SameSettings(before, after));
    EXPECT_EQ(pty.Drain(100), "RU\r\n");
  }
}

// A driver's low-latency switch as a test sets it up (none, off or on; whether it lets us change
// it), with every change asked of it and the descriptors it was asked about.
class FakeLowLatency final : public platform::LowLatencySwitch {
 public:
  FakeLowLatency(std::optional<bool> found, bool refuses) : state_(found), refuses_(refuses) {}

  std::optional<bool> IsOn(int fd) override {
    fds.push_back(fd);
    return state_;
  }
  bool Set(int fd, bool on) override {
    fds.push_back(fd);
    asked.push_back(on);
    if (refuses_ || !state_.has_value()) return false;
    state_ = on;
    return true;
  }
  std::optional<bool> state() const { return state_; }

  std::vector<bool> asked;
  std::vector<int> fds;

 private:
  std::optional<bool> state_;
  bool refuses_;
};

struct LowLatencyCase {
  const char* name;
  std::optional<bool> found;  // the switch as the open finds it; none: the driver has none
  bool refuses;
  std::vector<bool> askedByOpen;   // the changes the open asks for
  std::vector<bool> askedInAll;    // ... and with the close
  std::optional<bool> whileOpen;   // the switch while the port is open
  std::optional<bool> afterClose;  // ... and after it is closed
};
void PrintTo(const LowLatencyCase& c, std::ostream* os) {
  *os << c.name;
}

class PosixPortLowLatencyTest : public PosixPortTest,
                                public ::testing::WithParamInterface<LowLatencyCase> {};

TEST_P(PosixPortLowLatencyTest, OpenTurnsLowLatencyOnWhereItCanAndCloseTurnsItBack) {
  const LowLatencyCase& c = GetParam();
  FakeLowLatency driver(c.found, c.refuses);
  SerialOpenFailure failure;
  platform::PosixSerialOptions options;
  options.lowLatency = &driver;
  auto port = OpenPort(pty.slavePath(), failure, options);
  // Whatever the driver does with the switch, the port opens and carries bytes.
  ASSERT_NE(port, nullptr) << "step " << static_cast<int>(failure.step) << " error "
                           << failure.error;
  EXPECT_EQ(driver.asked, c.askedByOpen);
  EXPECT_EQ(driver.state(), c.whileOpen);
  ASSERT_TRUE(port->Write(std::vector<std::uint8_t>{'O', 'K'}));
  EXPECT_EQ(pty.Drain(100), "OK");

  port.reset();
  EXPECT_EQ(driver.asked, c.askedInAll);
  EXPECT_EQ(driver.state(), c.afterClose);
  // Every question went to the port's own descriptor.
  ASSERT_FALSE(driver.fds.empty());
  EXPECT_GE(driver.fds.front(), 0);
  EXPECT_EQ(std::count(driver.fds.begin(), driver.fds.end(), driver.fds.front()),
            static_cast<std::ptrdiff_t>(driver.fds.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, PosixPortLowLatencyTest,
    ::testing::Values(
        LowLatencyCase{
            "OffIsTurnedOnAndOffAgain", false, false, {true}, {true, false}, true, false},
        LowLatencyCase{"AlreadyOnIsLeftAlone", true, false, {}, {}, true, true},
        LowLatencyCase{
            "NoSwitchIsLeftAlone", std::nullopt, false, {}, {}, std::nullopt, std::nullopt},
        LowLatencyCase{
            "ARefusalIsSilentAndNothingIsUndone", false, true, {true}, {true}, false, false}),
    [](const ::testing::TestParamInfo<LowLatencyCase>& info) {
      return std::string(info.param.name);
    });

// The system's own switch asks the driver, and a pseudo-terminal's driver has none.
TEST_F(PosixPortTest, APseudoTerminalHasNoLowLatencySwitch) {
  const int slave = Watcher();
  ASSERT_GE(slave, 0);
  EXPECT_EQ(platform::SystemLowLatencySwitch().IsOn(slave), std::nullopt);
  EXPECT_FALSE(platform::SystemLowLatencySwitch().Set(slave, true));
}

TEST_F(PosixPortTest, EveryByteValueCrossesUnchangedBothWays) {
  SerialOpenFailure failure;
  const auto port = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(port, nullptr);
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i)
    all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

  ASSERT_TRUE(port->Write(all));
  const std::string out = pty.Drain(100);
  EXPECT_EQ(out, std::string(all.begin(), all.end()));

  ASSERT_EQ(write(pty.master(), all.data(), all.size()), 256);
  ASSERT_TRUE(port->SetReadTimeout(1000));
  std::vector<std::uint8_t> in;
  std::uint8_t byte = 0;
  while (in.size() < all.size() && port->ReadByte(byte) == SerialRead::kByte)
    in.push_back(byte);
  EXPECT_EQ(in, all);
}

// A read keeps to the time-out it was given: a byte that comes while it waits is taken (a read
// that did not wait would give nothing), and a read given a short time-out gives nothing on a
// line that stays silent for it, leaving the byte that comes a second later to the next read (a
// read that kept to a longer time-out would take it). How late after its time-out a silent read
// ends is serial_bench's figure.
TEST_F(PosixPortTest, AReadKeepsToItsTimeOutAndTakesTheByteThatComesWhileItWaits) {
  SerialOpenFailure failure;
  const auto port = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(port, nullptr);
  std::thread library([&] {
    for (const char late : {'x', 'y'}) {
      std::this_thread::sleep_for(std::chrono::milliseconds(late == 'x' ? 100 : 1000));
      EXPECT_EQ(write(pty.master(), &late, 1), 1);
    }
  });
  std::uint8_t byte = 0;
  ASSERT_TRUE(port->SetReadTimeout(10000));
  EXPECT_EQ(port->ReadByte(byte), SerialRead::kByte);
  EXPECT_EQ(byte, 'x');
  ASSERT_TRUE(port->SetReadTimeout(20));
  EXPECT_EQ(port->ReadByte(byte), SerialRead::kNothing);
  ASSERT_TRUE(port->SetReadTimeout(10000));
  EXPECT_EQ(port->ReadByte(byte), SerialRead::kByte);
  EXPECT_EQ(byte, 'y');
  library.join();
}

TEST_F(PosixPortTest, ASecondOpenIsRefusedUntilTheFirstPortIsClosed) {
  const int slave = Watcher();
  ASSERT_GE(slave, 0);
  SerialOpenFailure failure;
  auto first = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(first, nullptr);
  int exclusive = 0;
  ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);

  EXPECT_EQ(OpenPort(pty.slavePath(), failure), nullptr);
  EXPECT_EQ(failure.step, SerialOpenStep::kOpen);
  EXPECT_EQ(failure.error, static_cast<std::uint32_t>(EBUSY));

  // Closing gives the line back: a pseudo-terminal outlives the port, and must not stay locked.
  first.reset();
  ASSERT_EQ(ioctl(slave, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_NE(OpenPort(pty.slavePath(), failure), nullptr);
}

TEST_F(PosixPortTest, AFarEndThatClosesMakesEveryReadAndWriteFailAtOnce) {
  SerialOpenFailure failure;
  const auto port = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(port, nullptr);
  pty.CloseMaster();
  // kFailed is what the port says once the line tells it the far end has gone; a read that had
  // waited for its time-out would say kNothing. (serial_bench: how soon these reads come back.)
  std::uint8_t byte = 0;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(port->ReadByte(byte), SerialRead::kFailed);
  const std::vector<std::uint8_t> bytes{'C', 'O'};
  EXPECT_FALSE(port->Write(bytes));
}

TEST_F(PosixPortTest, AByteReadOnAClosedFarEndEndsWithinItsLimitWithoutSpinning) {
  fake::VirtualClock clock;
  fake::FakeTerminal terminal;
  Console console(terminal);
  std::unique_ptr<platform::SerialPort> handle;
  SerialOpenFailure failure;
  handle = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(handle, nullptr);
  pty.CloseMaster();

  const ComLine line{clock, console, handle};
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, 6000), ReadResult::kTimedOut);
  EXPECT_EQ(clock.now, std::chrono::seconds(7));
  // Every failed request was followed by a short pause: 350 requests over the 7 seconds.
  EXPECT_EQ(clock.sleeps.size(), 350u);
  EXPECT_TRUE(std::all_of(clock.sleeps.begin(), clock.sleeps.end(),
                          [](std::uint32_t ms) { return ms == 20; }));
}

TEST_F(PosixPortTest, AWriteToALineThatIsHeldOffGivesUpInsteadOfHanging) {
  const int slave = Watcher();
  ASSERT_GE(slave, 0);
  SerialOpenFailure failure;
  const auto port = OpenPort(pty.slavePath(), failure, {std::chrono::milliseconds(30)});
  ASSERT_NE(port, nullptr);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);

  const std::vector<std::uint8_t> block(64, 'x');
  const auto start = SteadyClock::now();
  EXPECT_FALSE(port->Write(block));
  // Only the clock can tell a write that gave up after the 30 ms of slack it was given from one
  // that waited the 5 s it has by default: the line is held off either way, and what was queued is
  // dropped either way. Three seconds is a hundred times the slack, and short of the default.
  EXPECT_LT(SteadyClock::now() - start, std::chrono::seconds(3));

  ASSERT_EQ(tcflow(slave, TCOON), 0);
  const std::vector<std::uint8_t> next{'o', 'k'};
  EXPECT_TRUE(port->Write(next));
  EXPECT_EQ(pty.Drain(100), "ok");
}

TEST_F(PosixPortTest, ABlockLargerThanTheDriverTakesAtOnceIsWrittenWhole) {
  SerialOpenFailure failure;
  const auto port = OpenPort(pty.slavePath(), failure);
  ASSERT_NE(port, nullptr);
  std::vector<std::uint8_t> block(300000);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<std::uint8_t>(i * 7 + i / 256);

  std::string received;
  std::thread library([&] {
    const auto give_up = SteadyClock::now() + std::chrono::seconds(5);
    while (received.size() < block.size() && SteadyClock::now() < give_up)
      received += pty.Drain(50);
  });
  EXPECT_TRUE(port->Write(block));
  library.join();
  EXPECT_TRUE(received == std::string(block.begin(), block.end()));
}

// ---- Devices that cannot be opened -------------------------------------------------------------

struct MissingCase {
  const char* name;
  std::string device;
  std::uint32_t error;
};

TEST(PosixPortOpenTest, DevicesThatAreNotThereOrNotTerminalsAreRefusedAtTheOpenStep) {
  TempDir dir;
  dir.Write("plain", "not a terminal");
  const MissingCase cases[] = {
      {"missing", "/dev/ttyNoSuchPort", ENOENT},
      {"missing directory", dir / "none/ttyS0", ENOENT},
      {"plain file", dir / "plain", ENODEV},
      {"directory", dir.path(), ENODEV},
      {"bare name", "COM0", ENOENT},
  };
  for (const MissingCase& c : cases) {
    SerialOpenFailure failure;
    EXPECT_EQ(OpenPort(c.device, failure), nullptr) << c.name;
    EXPECT_EQ(failure.step, SerialOpenStep::kOpen) << c.name;
    EXPECT_EQ(failure.error, c.error) << c.name;
  }
  EXPECT_EQ(dir.Read("plain"), "not a terminal");
}

class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDirectory() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST_F(PosixPortTest, ABareNameIsNeverLookedUpInTheCurrentDirectory) {
  TempDir dir;
  std::filesystem::create_symlink(pty.slavePath(), dir / "COM0");
  const CurrentDirectory inside(dir.path());
  SerialOpenFailure failure;
  EXPECT_EQ(OpenPort("COM0", failure), nullptr);
  EXPECT_EQ(failure.error, static_cast<std::uint32_t>(ENOENT));
  EXPECT_NE(OpenPort("./COM0", failure), nullptr);  // a path that says where it is, is used
}

TEST(PosixPortOpenTest, AMissingPortPrintsTheDeviceAndTheSystemsText) {
  fake::FakePlatform fake;
  platform::PosixSerialPorts ports;
  platform::Platform platform{fake.clock, fake.terminal, fake.files, fake.system, ports};
  Console console(fake.terminal);
  EXPECT_EQ(OpenComDevice(console, platform, "/dev/ttyNoSuchPort"), nullptr);
  EXPECT_EQ(fake.terminal.output,
            "Error opening port: /dev/ttyNoSuchPort\nNo such file or directory\n");
}

// ---- Port numbers and advice ---------------------------------------------------------------

// Sets (or removes) an environment variable for one test and puts the old value back.
class EnvVar {
 public:
  EnvVar(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) saved_ = old;
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ~EnvVar() {
    if (saved_)
      setenv(name_.c_str(), saved_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

TEST(PosixPortNamingTest, TheEnvironmentNamesAPortsDeviceElseLinuxNumbersItsUarts) {
  const struct {
    std::uint8_t port;
    std::optional<std::string> variable;
    std::string device;
  } cases[] = {
      {1, std::nullopt, "/dev/ttyS0"},     {12, std::nullopt, "/dev/ttyS11"},
      {255, std::nullopt, "/dev/ttyS254"}, {3, "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {3, "", "$DOWNLOAD_COM3"},  // set but empty: named, for the open to refuse
      {0, std::nullopt, "COM0"},           {0, "/dev/pts/7", "/dev/pts/7"},
  };
  platform::PosixSerialPorts ports;
  for (const auto& c : cases) {
    const EnvVar env("DOWNLOAD_COM" + std::to_string(c.port), c.variable);
    EXPECT_EQ(ports.DeviceName(c.port), c.device) << static_cast<int>(c.port);
  }
}

TEST(PosixPortNamingTest, AVariableSetButEmptyIsRefusedWithAMessageThatNamesIt) {
  const struct {
    std::uint8_t port;
    std::string advice;
  } cases[] = {
      {3, "Set DOWNLOAD_COM3 to the serial device, or unset it to use /dev/ttyS2.\n"},
      {12, "Set DOWNLOAD_COM12 to the serial device, or unset it to use /dev/ttyS11.\n"},
      {0, "Set DOWNLOAD_COM0 to the serial device.\n"},
  };
  for (const auto& c : cases) {
    const std::string variable = "DOWNLOAD_COM" + std::to_string(c.port);
    const EnvVar env(variable, "");
    fake::FakePlatform fake;
    platform::PosixSerialPorts ports;
    platform::PosixSystem system;
    platform::Platform platform{fake.clock, fake.terminal, fake.files, system, ports};
    Console console(fake.terminal);
    std::unique_ptr<platform::SerialPort> handle;
    const ComLine line{fake.clock, console, handle};
    EXPECT_FALSE(OpenComPort(line, platform, c.port)) << variable;
    EXPECT_EQ(handle, nullptr) << variable;
    EXPECT_EQ(fake.terminal.output,
              "Error opening port: $" + variable +
                  "\nThe environment variable that names the serial device is set but empty.\n" +
                  c.advice)
        << variable;
  }
}

TEST(PosixPortNamingTest, ANameLikeAnEmptyVariablesIsOnlyTakenForOneWhileItIsEmpty) {
  // Someone who names the device "$DOWNLOAD_COM5" gets the device looked for, not the advice.
  const EnvVar env("DOWNLOAD_COM5", "$DOWNLOAD_COM5");
  platform::PosixSerialPorts ports;
  ASSERT_EQ(ports.DeviceName(5), "$DOWNLOAD_COM5");
  SerialOpenFailure failure;
  EXPECT_EQ(ports.Open("$DOWNLOAD_COM5", failure), nullptr);
  EXPECT_EQ(failure.error, static_cast<std::uint32_t>(ENOENT));
  EXPECT_EQ(ports.OpenFailureAdvice("$DOWNLOAD_COM5", platform::kErrorEmptyPortVariable), "");
}

TEST_F(PosixPortTest, APortNamedInTheEnvironmentIsOpenedByNumber) {
  const EnvVar env("DOWNLOAD_COM4", pty.slavePath());
  fake::FakePlatform fake;
  platform::PosixSerialPorts ports;
  platform::Platform platform{fake.clock, fake.terminal, fake.files, fake.system, ports};
  Console console(fake.terminal);
  std::unique_ptr<platform::SerialPort> handle;
  const ComLine line{fake.clock, console, handle};
  ASSERT_TRUE(OpenComPort(line, platform, 4));
  EXPECT_TRUE(WriteComString(line, "CO M \r\n"));
  EXPECT_EQ(pty.Drain(100), "CO M \r\n");
}

// A group other than root's that this test may give a file to: our own, or for root one that
// every Debian system has.
std::optional<std::pair<gid_t, std::string>> SomeOtherGroup() {
  if (geteuid() != 0) {
    const group* own = getgrgid(getegid());
    if (own != nullptr && own->gr_gid != 0)
      return std::pair{own->gr_gid, std::string(own->gr_name)};
    return std::nullopt;
  }
  for (const char* name : {"dialout", "tty", "users"})
    if (const group* g = getgrnam(name)) return std::pair{g->gr_gid, std::string(g->gr_name)};
  return std::nullopt;
}

TEST(PosixPortAdviceTest, PermissionTroubleGetsAdviceNamingTheDevicesGroup) {
  const auto other = SomeOtherGroup();
  if (!other) GTEST_SKIP() << "no group to give the test device to";
  TempDir dir;
  dir.Write("ttyQ0", "");
  const std::string device = dir / "ttyQ0";
  ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), other->first), 0);

  platform::PosixSerialPorts ports;
  const std::string advice = ports.OpenFailureAdvice(device, EACCES);
  EXPECT_EQ(advice, "To use " + device + ", join its group " + other->second +
                        " (sudo usermod -aG " + other->second + " $USER), then log in again.");
  EXPECT_EQ(ports.OpenFailureAdvice(device, EPERM), advice);
  for (const int error : {ENOENT, EBUSY, ENODEV, 0})
    EXPECT_EQ(ports.OpenFailureAdvice(device, static_cast<std::uint32_t>(error)), "");
  // Joining root's group is no advice to give; a device that cannot be looked at gets none either.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(device.c_str(), static_cast<uid_t>(-1), 0), 0);
    EXPECT_EQ(ports.OpenFailureAdvice(device, EACCES),
              "Ask the administrator for read and write access to " + device + ".");
  }
  EXPECT_EQ(ports.OpenFailureAdvice("/dev/ttyNoSuchPort", EACCES),
            "Ask the administrator for read and write access to /dev/ttyNoSuchPort.");
}

}  // namespace
}  // namespace dl::test
