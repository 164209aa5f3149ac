#include "serial/com_port.h"

#include "console/system_error.h"
#include "console/visible_text.h"
#include "serial/traced_port.h"

namespace dl {

namespace {

// After a read request that came back empty the line gets half a second before the next one.
constexpr std::uint32_t kEmptyReadPauseMs = 500;
// More empty read requests than this end a byte read whatever the time limit says.
constexpr int kMaxEmptyReads = 10;
// A request that fails outright (adapter pulled out, far end closed) comes back at once; without
// a pause the retries would spin a core, at real-time priority, until the limit ends the read.
constexpr std::uint32_t kFailedReadPauseMs = 20;

void PrintOpenFailure(Console& console, platform::Platform& platform, const std::string& device,
                      const platform::SerialOpenFailure& failure) {
  switch (failure.step) {
    case platform::SerialOpenStep::kOpen: {
      console.Printf("Error opening port: %s\n", VisibleText(device).c_str());
      PrintSystemError(console, platform.system, failure.error);
      const std::string advice = platform.serial.OpenFailureAdvice(device, failure.error);
      if (!advice.empty()) {
        console.Print(advice);
        console.Print("\n");
      }
      break;
    }
    case platform::SerialOpenStep::kConfigure:
      console.Printf("Error configuring port: %s\n", VisibleText(device).c_str());
      break;
    case platform::SerialOpenStep::kGetState:
      console.Printf("Error getting COM State.\n");
      break;
    case platform::SerialOpenStep::kSetState:
      console.Printf("Error setting COM State\n");
      break;
    case platform::SerialOpenStep::kGetTimeouts:
      console.Printf("Error getting COM timeouts\n");
      break;
    case platform::SerialOpenStep::kSetTimeouts:
      console.Printf("Error setting COM timeouts\n");
      break;
  }
}

}  // namespace

std::unique_ptr<platform::SerialPort> OpenComDevice(Console& console, platform::Platform& platform,
                                                    const std::string& device, WireTrace* trace) {
  platform::SerialOpenFailure failure;
  std::unique_ptr<platform::SerialPort> port = platform.serial.Open(device, failure);
  if (!port) {
    if (trace != nullptr) trace->OpenFailed(device, failure.error);
    PrintOpenFailure(console, platform, device, failure);
    return nullptr;
  }
  if (trace == nullptr) return port;
  trace->Opened(device);
  return std::make_unique<TracedSerialPort>(std::move(port), *trace);
}

bool OpenComPort(const ComLine& line, platform::Platform& platform, std::uint8_t port) {
  std::unique_ptr<platform::SerialPort> opened =
      OpenComDevice(line.console, platform, platform.serial.DeviceName(port), line.trace);
  if (!opened) return false;
  line.handle = std::move(opened);
  return true;
}

void CloseComPort(const ComLine& line) {
  line.handle.reset();
}

void SetComReadTimeout(const ComLine& line, std::uint32_t ms) {
  if (!line.handle || !line.handle->SetReadTimeout(ms))
    line.console.Printf("SetCommTimeouts failed\n");
}

namespace {

// A character read that ran out, for the trace: its limit and why it ended.
ReadResult ReadRanOut(const ComLine& line, std::uint32_t limitMs, const char* reason) {
  if (line.trace != nullptr)
    line.trace->Event("read-timeout",
                      "limit=" + std::to_string(limitMs) + " reason=" + std::string(reason));
  return ReadResult::kTimedOut;
}

}  // namespace

ReadResult ReadComByte(const ComLine& line, std::uint8_t& byte, std::uint32_t limitMs) {
  const std::int64_t start = line.clock.NowSeconds();
  int emptyReads = 0;
  for (;;) {
    // Whole seconds, tested only between read requests: a limit of 6000 ms still goes on after 6
    // clock ticks and gives up at 7.
    if ((line.clock.NowSeconds() - start) * 1000 > static_cast<std::int64_t>(limitMs))
      return ReadRanOut(line, limitMs, "time");
    if (!line.handle) return ReadRanOut(line, limitMs, "closed");
    // A request to stop ends the read as a time-out does, between bytes: the caller's failure
    // path then unwinds the run to its end.
    if (line.clock.StopSignal() != 0) return ReadRanOut(line, limitMs, "stop");
    switch (line.handle->ReadByte(byte)) {
      case platform::SerialRead::kByte:
        return ReadResult::kOk;
      case platform::SerialRead::kNothing:
        line.clock.SleepMs(kEmptyReadPauseMs);
        ++emptyReads;
        break;
      case platform::SerialRead::kFailed:
        line.clock.SleepMs(kFailedReadPauseMs);  // not counted: only the limit ends these
        break;
    }
    if (emptyReads > kMaxEmptyReads) return ReadRanOut(line, limitMs, "reads");
  }
}

bool WriteComString(const ComLine& line, std::string_view text) {
  return WriteComBytes(line,
                       std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool WriteComBytes(const ComLine& line, std::span<const std::uint8_t> bytes) {
  if (!line.handle) return false;
  // Once the program is asked to stop, nothing more goes to the library: a board may be in the
  // middle of a download, where any text would be taken for image bytes.
  if (line.clock.StopSignal() != 0) return false;
  if (bytes.empty()) return true;
  return line.handle->Write(bytes);
}

}  // namespace dl
