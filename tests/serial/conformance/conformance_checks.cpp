#include "serial/conformance/conformance_checks.h"

#include <termios.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "support/pty.h"

namespace dl::test {

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The program's output so far, as lines without CR (a Windows console writes CR LF).
std::vector<std::string> Lines(BackgroundProcess& program) {
  std::string text = program.Output();
  std::erase(text, '\r');
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Waits until the program has written a line that starts with `prefix` (the first such line
// after `skip` lines that do) and returns it, or "" after the limit.
std::string WaitForLine(BackgroundProcess& program, const std::string& prefix,
                        std::chrono::milliseconds limit, int skip = 0) {
  const auto deadline = Steady::now() + limit;
  for (;;) {
    int seen = 0;
    for (const std::string& line : Lines(program)) {
      if (line.starts_with(prefix) && seen++ == skip) return line;
    }
    if (Steady::now() >= deadline) return "";
    std::this_thread::sleep_for(5ms);
  }
}

void Send(Pty& pty, const std::string& bytes) {
  ASSERT_EQ(write(pty.master(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads exactly `count` bytes from the master within the limit (fewer if they do not come).
std::string ReceiveExactly(Pty& pty, std::size_t count, std::chrono::milliseconds limit) {
  std::string got;
  const auto deadline = Steady::now() + limit;
  while (got.size() < count && Steady::now() < deadline) {
    pollfd p{pty.master(), POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || (p.revents & POLLIN) == 0) continue;
    char buffer[512];
    const ssize_t n = read(pty.master(), buffer, std::min(sizeof buffer, count - got.size()));
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string AllByteValues() {
  std::string all;
  for (int i = 0; i < 256; ++i)
    all += static_cast<char>(i);
  return all;
}

std::string HexOf(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    hex += two;
  }
  return hex;
}

struct Started {
  Pty pty;
  std::unique_ptr<BackgroundProcess> program;
};

// A pseudo-terminal and the program on it, once the program says the port is open.
void StartOnPty(ConformanceTarget& target, const std::string& check, Started& s,
                const termios* before = nullptr) {
  ASSERT_TRUE(s.pty.ok());
  // The program must not hold the far end open too: closing it is the hang-up.
  ASSERT_EQ(fcntl(s.pty.master(), F_SETFD, FD_CLOEXEC), 0);
  if (before != nullptr) {
    ASSERT_EQ(tcsetattr(s.pty.master(), TCSANOW, before), 0);
    termios now{};
    ASSERT_EQ(tcgetattr(s.pty.master(), &now), 0);
    ASSERT_EQ(cfgetospeed(&now), cfgetospeed(before));
    ASSERT_EQ(now.c_iflag & IXON, before->c_iflag & IXON);
  }
  s.program = target.Start(s.pty.slavePath(), check);
  const std::string opened = WaitForLine(*s.program, "open", 20s);
  ASSERT_EQ(opened, "opened") << s.program->Output();
}

void ExpectEnds(Started& s) {
  EXPECT_EQ(s.program->Wait(20s), 0) << s.program->Output();
}

// A state a terminal program might have left: 9600 bit/s, 7 data bits, even parity, XON/XOFF,
// line editing and echo. The master end reads and sets the slave's settings on Linux.
termios TerminalProgramSettings(int master) {
  termios t{};
  tcgetattr(master, &t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB);
  t.c_cflag |= CS7 | PARENB | CREAD;
  t.c_iflag |= IXON | ICRNL;
  t.c_oflag |= OPOST;
  t.c_lflag |= ICANON | ECHO | ISIG;
  cfsetospeed(&t, B9600);
  cfsetispeed(&t, B9600);
  return t;
}

void CheckSettings(ConformanceTarget& target) {
  Started s;
  ASSERT_TRUE(s.pty.ok());
  const termios before = TerminalProgramSettings(s.pty.master());
  ASSERT_NO_FATAL_FAILURE(StartOnPty(target, "settings", s, &before));

  // While the port is open: 38400 bit/s, 8N1, raw both ways, no XON/XOFF.
  termios open{};
  ASSERT_EQ(tcgetattr(s.pty.master(), &open), 0);
  EXPECT_EQ(cfgetospeed(&open), static_cast<speed_t>(B38400));
  EXPECT_EQ(open.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(open.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_NE(open.c_cflag & CREAD, 0u);
  EXPECT_EQ(open.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(open.c_oflag & OPOST, 0u);
  EXPECT_EQ(open.c_lflag & (ICANON | ECHO | ISIG), 0u);

  Send(s.pty, "c");
  EXPECT_EQ(WaitForLine(*s.program, "read", 10s).substr(0, 12), "read byte 63");
  EXPECT_EQ(WaitForLine(*s.program, "closed", 10s), "closed") << s.program->Output();
  ExpectEnds(s);

  // After the close: the settings the terminal program had, as far as a port's line settings
  // describe them and a pseudo-terminal keeps them (speed, XON/XOFF; it has no parity and always
  // 8 data bits).
  termios after{};
  ASSERT_EQ(tcgetattr(s.pty.master(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
  EXPECT_NE(after.c_iflag & IXON, 0u);
}

void CheckBytes(ConformanceTarget& target) {
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(target, "bytes", s));
  const std::string all = AllByteValues();
  // Out: every byte value, in order, unchanged, nothing added.
  EXPECT_EQ(HexOf(ReceiveExactly(s.pty, 256, 10s)), HexOf(all));
  EXPECT_EQ(WaitForLine(*s.program, "wrote", 10s), "wrote all");
  EXPECT_EQ(s.pty.Drain(100), "");
  // In: the same, read one request a byte.
  Send(s.pty, all);
  EXPECT_EQ(WaitForLine(*s.program, "received", 20s), "received " + HexOf(all));
  EXPECT_EQ(WaitForLine(*s.program, "received", 5s, 1), "received complete");
  ExpectEnds(s);
}

// What the checks below show of a read's time-out is what the read gave, against a far end that
// sends its bytes well inside or well past that time-out; how late a time-out really ends is
// serial_bench's figure.
constexpr auto kWellPast = 2s;

void CheckTimeouts(ConformanceTarget& target) {
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(target, "timeouts", s));
  ASSERT_EQ(WaitForLine(*s.program, "timeout", 5s), "timeout 300 set");
  // The byte comes well past the 300 ms: a read that kept to them gave nothing ...
  std::this_thread::sleep_for(kWellPast);
  Send(s.pty, "Z");
  const std::string empty = WaitForLine(*s.program, "read", 10s);
  EXPECT_TRUE(empty.starts_with("read nothing ")) << empty;
  // ... and the next read, with a minute to wait, takes the byte as soon as it comes, long
  // before its time-out (the line is looked for for ten seconds).
  EXPECT_EQ(WaitForLine(*s.program, "timeout", 5s, 1), "timeout 60000 set");
  const std::string byte = WaitForLine(*s.program, "read", 10s, 1);
  EXPECT_TRUE(byte.starts_with("read byte 5a ")) << s.program->Output();
  ExpectEnds(s);
}

void CheckSilent(ConformanceTarget& target) {
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(target, "silent", s));
  Send(s.pty, "abc");
  for (int i = 0; i < 3; ++i) {
    const std::string line = WaitForLine(*s.program, "read", 10s, i);
    EXPECT_TRUE(line.starts_with("read byte " + HexOf(std::string(1, "abc"[i])) + " ")) << line;
  }
  // The port's own read time-out at open (6000 ms) waits for a byte that comes 3 s on ...
  std::this_thread::sleep_for(3s);
  Send(s.pty, "e");
  EXPECT_TRUE(WaitForLine(*s.program, "read", 10s, 3).starts_with("read byte 65 "))
      << s.program->Output();
  // ... and then ends on the silence, empty and not failed ...
  const std::string first = WaitForLine(*s.program, "read", 15s, 4);
  EXPECT_TRUE(first.starts_with("read nothing ")) << first;
  // ... a short one ends before the byte that comes well past it ...
  ASSERT_EQ(WaitForLine(*s.program, "timeout", 5s), "timeout 200 set");
  std::this_thread::sleep_for(kWellPast);
  Send(s.pty, "d");
  const std::string second = WaitForLine(*s.program, "read", 5s, 5);
  EXPECT_TRUE(second.starts_with("read nothing ")) << second;
  // ... and that byte is read as ever.
  ASSERT_EQ(WaitForLine(*s.program, "waiting", 5s), "waiting");
  EXPECT_TRUE(WaitForLine(*s.program, "read", 10s, 6).starts_with("read byte 64 "))
      << s.program->Output();
  ExpectEnds(s);
}

void CheckHangup(ConformanceTarget& target) {
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(target, "hangup", s));
  ASSERT_EQ(WaitForLine(*s.program, "waiting", 10s), "waiting");
  s.pty.CloseMaster();
  // No byte, and the read ends: a POSIX port sees the end of the line, a Win32 port only silence
  // for its 2 s. Nothing on the line can show that the read ended, so the line is looked for for
  // five seconds, a generous bound on the 2 s time-out.
  const std::string line = WaitForLine(*s.program, "read", 5s);
  EXPECT_TRUE(line.starts_with("read failed ") || line.starts_with("read nothing ")) << line;
  ExpectEnds(s);
}

void CheckExclusive(ConformanceTarget& target) {
  if (const std::string why = target.CannotShowExclusiveOpen(); !why.empty()) GTEST_SKIP() << why;
  Started s;
  ASSERT_NO_FATAL_FAILURE(StartOnPty(target, "exclusive", s));
  const std::string second = WaitForLine(*s.program, "second", 10s);
  EXPECT_TRUE(second.starts_with("second open-failed step 0 error ")) << s.program->Output();
  EXPECT_FALSE(second.ends_with(" error 0")) << second;
  ExpectEnds(s);
}

void CheckMissing(ConformanceTarget& target) {
  std::unique_ptr<BackgroundProcess> program = target.StartOnMissingPort("bytes");
  // Refused at the open itself, with the system's code for it.
  const std::string line = WaitForLine(*program, "open", 20s);
  EXPECT_TRUE(line.starts_with("open-failed step 0 error ")) << program->Output();
  EXPECT_FALSE(line.ends_with(" error 0")) << line;
  EXPECT_EQ(program->Wait(20s), 0) << program->Output();
}

}  // namespace

const std::vector<ConformanceCheck>& ConformanceChecks() {
  static const std::vector<ConformanceCheck> checks{
      {"settings", &CheckSettings}, {"bytes", &CheckBytes},   {"timeouts", &CheckTimeouts},
      {"silent", &CheckSilent},     {"hangup", &CheckHangup}, {"exclusive", &CheckExclusive},
      {"missing", &CheckMissing},
  };
  return checks;
}

std::string ConformanceCheckName(const ::testing::TestParamInfo<ConformanceCheck>& info) {
  return info.param.name;
}

}  // namespace dl::test
