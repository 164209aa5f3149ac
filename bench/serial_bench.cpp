// The receive path reads one byte per request and looks at every character; at 38400 bit/s a
// byte takes 260 microseconds on the line, so what the host spends per byte must stay far below.
// And the real port's waits against what they were asked for: how late a read on a silent line
// ends past its time-out, and how soon one on a line whose far end has gone gives up (the tests
// show what these reads give, never how long they take).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "platform/fake/fake_platform.h"
#include "platform/posix/posix_parts.h"
#include "serial/com_port.h"
#include "serial/keywords.h"
#include "serial/receive.h"

namespace dl {
namespace {

// Monitor chatter without the keyword, then the keyword.
std::string Chatter(std::size_t bytes) {
  std::string text;
  while (text.size() < bytes)
    text += "MONITOR>RB 10123 \r\n20\r\nSB M  00000400 00000400 \r\n";
  text.resize(bytes);
  return text + "ALIVE";
}

// The matcher and the byte reads on the simulated line: the program's own cost per byte.
void BM_WaitForKeywordsOnSimulatedLine(benchmark::State& state) {
  const std::string text = Chatter(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    fake::FakePlatform fake;
    fake::ScriptedPeer peer;
    peer.Send(text);
    fake.serial.peer = &peer;
    Console console(fake.terminal);
    std::unique_ptr<platform::SerialPort> handle;
    const ComLine line{fake.clock, console, handle};
    if (!OpenComPort(line, fake.Get(), 1)) {
      state.SkipWithError("the fake port did not open");
      break;
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(WaitForKeywords(line, {"ALIVE", ">CO 0"}, 40000));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WaitForKeywordsOnSimulatedLine)->Arg(4096)->Arg(65536);

// A pseudo-terminal with the real port open on its slave end; closed when it goes.
struct PortOnPseudoTerminal {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  std::unique_ptr<platform::SerialPort> handle;

  // Why it could not be made, or nullptr.
  const char* Open() {
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no pseudo-terminal";
    platform::PosixSerialPorts ports;
    platform::SerialOpenFailure failure;
    handle = ports.Open(ptsname(master), failure);
    return handle ? nullptr : "cannot open the pseudo-terminal's slave";
  }
  void CloseFarEnd() {
    if (master >= 0) close(master);
    master = -1;
  }
  ~PortOnPseudoTerminal() {
    handle.reset();
    CloseFarEnd();
  }
};

// The same on the real port over a pseudo-terminal: a poll and a read per byte, plus the clock.
void BM_WaitForKeywordsOnPseudoTerminal(benchmark::State& state) {
  PortOnPseudoTerminal pty;
  if (const char* why = pty.Open()) {
    state.SkipWithError(why);
    return;
  }
  platform::PosixClock clock;
  fake::FakeTerminal terminal;
  Console console(terminal);
  const ComLine line{clock, console, pty.handle};
  const std::string text = Chatter(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = write(pty.master, text.data() + done, text.size() - done);
        if (n <= 0) {
          pollfd p{pty.master, POLLOUT, 0};
          poll(&p, 1, 10);
          continue;
        }
        done += static_cast<std::size_t>(n);
      }
    });
    benchmark::DoNotOptimize(WaitForKeywords(line, {"ALIVE", ">CO 0"}, 40000));
    writer.join();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_WaitForKeywordsOnPseudoTerminal)->Arg(65536)->UseRealTime();

// One read request with the time-out of the argument (ms), on a line that stays silent or whose
// far end has gone (`gone`): the counter late_ms says how long past its time-out the read ended,
// on average (negative: before it).
void ReadOnSilentLine(benchmark::State& state, bool gone) {
  PortOnPseudoTerminal pty;
  if (const char* why = pty.Open()) {
    state.SkipWithError(why);
    return;
  }
  if (gone) pty.CloseFarEnd();
  const auto timeout = static_cast<std::uint32_t>(state.range(0));
  pty.handle->SetReadTimeout(timeout);
  std::chrono::steady_clock::duration took{};
  std::uint8_t byte = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pty.handle->ReadByte(byte));
    took += std::chrono::steady_clock::now() - start;
  }
  const double mean = std::chrono::duration<double, std::milli>(took).count() /
                      static_cast<double>(state.iterations());
  state.counters["late_ms"] = mean - timeout;
}

void BM_ReadTimeOutOnASilentPseudoTerminal(benchmark::State& state) {
  ReadOnSilentLine(state, false);
}
BENCHMARK(BM_ReadTimeOutOnASilentPseudoTerminal)
    ->Arg(20)
    ->Arg(300)
    ->Arg(2000)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReadOnAPseudoTerminalWhoseFarEndHasGone(benchmark::State& state) {
  ReadOnSilentLine(state, true);
}
BENCHMARK(BM_ReadOnAPseudoTerminalWhoseFarEndHasGone)
    ->Arg(2000)
    ->Arg(6000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dl

BENCHMARK_MAIN();
