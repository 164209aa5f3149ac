// The far side of the serial conformance checks: opens port number PORT through the real platform
// of the system it was built for (POSIX or Win32) and runs one check's script on it, saying on
// standard output what it did and what came back. The test at the other end of the line (a
// pseudo-terminal) plays its part and judges the lines.
//
//   serial_conformance PORT CHECK      CHECK: settings bytes timeouts silent hangup exclusive
//
// Lines: "device NAME", then "opened" or "open-failed step S error E", then the check's own.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_platform.h"

namespace {

using dl::platform::SerialOpenFailure;
using dl::platform::SerialPort;
using dl::platform::SerialRead;
using Steady = std::chrono::steady_clock;

class Script {
 public:
  explicit Script(dl::platform::Platform& platform) : platform_(platform) {}

  void Say(const std::string& line) { platform_.terminal.Write(line + "\n"); }

  std::string Hex(std::uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02x", byte);
    return text;
  }

  // One read request, told as "read byte XX MS", "read nothing MS" or "read failed MS".
  SerialRead ReadAndSay(SerialPort& port, std::uint8_t& byte) {
    const auto start = Steady::now();
    const SerialRead result = port.ReadByte(byte);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start).count();
    const std::string took = " " + std::to_string(ms);
    switch (result) {
      case SerialRead::kByte:
        Say("read byte " + Hex(byte) + took);
        break;
      case SerialRead::kNothing:
        Say("read nothing" + took);
        break;
      case SerialRead::kFailed:
        Say("read failed" + took);
        break;
    }
    return result;
  }

  void SetTimeout(SerialPort& port, std::uint32_t ms) {
    Say("timeout " + std::to_string(ms) + (port.SetReadTimeout(ms) ? " set" : " refused"));
  }

  std::unique_ptr<SerialPort> Open(const std::string& device, const std::string& label) {
    SerialOpenFailure failure;
    std::unique_ptr<SerialPort> port = platform_.serial.Open(device, failure);
    if (!port) {
      Say(label + "open-failed step " + std::to_string(static_cast<int>(failure.step)) + " error " +
          std::to_string(failure.error));
    } else {
      Say(label + "opened");
    }
    return port;
  }

 private:
  dl::platform::Platform& platform_;
};

int Run(dl::platform::Platform& platform, unsigned portNumber, std::string_view check) {
  Script script(platform);
  const std::string device = platform.serial.DeviceName(static_cast<std::uint8_t>(portNumber));
  script.Say("device " + device);
  std::unique_ptr<SerialPort> port = script.Open(device, "");
  if (!port) return 0;
  std::uint8_t byte = 0;

  if (check == "settings") {
    // The far end looks at the line settings now, then sends one byte; after the close it looks
    // again for the settings it had before.
    script.SetTimeout(*port, 10000);
    script.ReadAndSay(*port, byte);
    port.reset();
    script.Say("closed");
  } else if (check == "bytes") {
    // Every byte value out in one write, then every byte value in.
    std::vector<std::uint8_t> all(256);
    for (unsigned i = 0; i < all.size(); ++i)
      all[i] = static_cast<std::uint8_t>(i);
    script.Say(std::string("wrote ") + (port->Write(all) ? "all" : "not all"));
    script.SetTimeout(*port, 5000);
    std::string got;
    std::string outcome = "complete";
    for (unsigned i = 0; i < all.size(); ++i) {
      const SerialRead result = port->ReadByte(byte);
      if (result != SerialRead::kByte) {
        outcome = result == SerialRead::kNothing ? "nothing" : "failed";
        break;
      }
      got += script.Hex(byte);
    }
    script.Say("received " + got);
    script.Say("received " + outcome);
  } else if (check == "timeouts") {
    // An empty line ends a read after the time-out, before the byte that comes later; a byte
    // ends a long wait as soon as it comes.
    script.SetTimeout(*port, 300);
    script.ReadAndSay(*port, byte);
    script.SetTimeout(*port, 60000);
    script.Say("waiting");
    script.ReadAndSay(*port, byte);
  } else if (check == "silent") {
    // Three bytes, a fourth a while later, then the far end falls silent: with the port's own
    // time-out at open a read waits for the late byte and then comes back empty; with a short one
    // it comes back empty before the next byte, which the port still reads.
    for (int i = 0; i < 5; ++i)
      script.ReadAndSay(*port, byte);
    script.SetTimeout(*port, 200);
    script.ReadAndSay(*port, byte);
    script.SetTimeout(*port, 60000);
    script.Say("waiting");
    script.ReadAndSay(*port, byte);
  } else if (check == "hangup") {
    // The far end closes its side: the read must still end within its time-out.
    script.SetTimeout(*port, 2000);
    script.Say("waiting");
    script.ReadAndSay(*port, byte);
  } else if (check == "exclusive") {
    // While we hold the port, a second open (as by another program) is refused.
    script.Open(device, "second ");
  } else {
    script.Say("unknown check");
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: serial_conformance PORT CHECK\n", stderr);
    return 2;
  }
  dl::platform::HostPlatform host;
  return Run(host.Get(), static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)), argv[2]);
}
