// Serial ports by number: which device a number names, opening it, and advice when that fails.
#include <windows.h>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_serial_port.h"

namespace dl::platform {

// Port n is the system's COM<n>; no environment variable or other setting is consulted.
std::string Win32SerialPorts::DeviceName(std::uint8_t port) {
  return ComDeviceName(port);
}

std::unique_ptr<SerialPort> Win32SerialPorts::Open(const std::string& device,
                                                   SerialOpenFailure& failure) {
  return OpenWin32SerialDevice(device, failure);
}

// A port that exists but is refused is almost always held by another program (a terminal program
// left open); Windows reports that as access denied, which would send the operator looking for
// rights instead. A port that is not there is most often another number: the Device Manager
// lists the ones there are.
std::string Win32SerialPorts::OpenFailureAdvice(const std::string& device, std::uint32_t error) {
  const std::string name = device.starts_with("\\\\.\\") ? device.substr(4) : device;
  if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
    return "Another program may be using " + name + "; close it and try again.";
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
    return "This computer has no " + name +
           ": the Device Manager (devmgmt.msc) lists its ports under Ports (COM & LPT).";
  return {};
}

}  // namespace dl::platform
