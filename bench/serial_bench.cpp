// The receive path reads one byte per request and looks at every character; at 38400 bit/s a
// byte takes 260 microseconds on the line, so what the host spends per byte must stay far below.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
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

// The same on the real port over a pseudo-terminal: a poll and a read per byte, plus the clock.
void BM_WaitForKeywordsOnPseudoTerminal(benchmark::State& state) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  platform::PosixClock clock;
  platform::PosixSerialPorts ports;
  platform::SerialOpenFailure failure;
  std::unique_ptr<platform::SerialPort> handle = ports.Open(ptsname(master), failure);
  if (!handle) {
    state.SkipWithError("cannot open the pseudo-terminal's slave");
    close(master);
    return;
  }
  fake::FakeTerminal terminal;
  Console console(terminal);
  const ComLine line{clock, console, handle};
  const std::string text = Chatter(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::thread writer([&] {
      std::size_t done = 0;
      while (done < text.size()) {
        const ssize_t n = write(master, text.data() + done, text.size() - done);
        if (n <= 0) {
          pollfd p{master, POLLOUT, 0};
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
  handle.reset();
  close(master);
}
BENCHMARK(BM_WaitForKeywordsOnPseudoTerminal)->Arg(65536)->UseRealTime();

}  // namespace
}  // namespace dl

BENCHMARK_MAIN();
