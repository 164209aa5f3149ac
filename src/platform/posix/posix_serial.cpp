// Serial ports by number: which device a number names, opening it, and advice when that fails.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/posix/posix_parts.h"
#include "platform/posix/posix_serial_port.h"

namespace dl::platform {

namespace {

// The name of group `gid`, or empty when the system does not know it.
std::string GroupName(gid_t gid) {
  const long suggested = sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (int attempt = 0; attempt < 8; ++attempt) {
    group entry{};
    group* found = nullptr;
    const int error = getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->gr_name == nullptr) return {};
    return found->gr_name;
  }
  return {};
}

constexpr std::string_view kPortVariable = "DOWNLOAD_COM";

// Port n is the n-th UART as Linux numbers them, COM1 being /dev/ttyS0. Port 0 has no UART: its
// name stays COM0, which opens nothing and says what was tried.
std::string UartName(unsigned port) {
  if (port == 0) return "COM0";
  return "/dev/ttyS" + std::to_string(port - 1);
}

// The variable that `device` stands for when DeviceName gave it for a variable set but empty
// ("$DOWNLOAD_COM3"), and that variable is still set and empty; otherwise empty. No device path
// starts with '$', and looking at the variable again keeps a device that a user did name so from
// being taken for it.
std::string EmptyPortVariable(std::string_view device) {
  if (!device.starts_with('$')) return {};
  const std::string variable(device.substr(1));
  if (!variable.starts_with(kPortVariable)) return {};
  const char* value = std::getenv(variable.c_str());
  if (value == nullptr || *value != '\0') return {};
  return variable;
}

}  // namespace

// DOWNLOAD_COM<n> names the device of port n when it is set (a USB adapter, a pseudo-terminal);
// otherwise port n is a UART. A variable set but empty is most likely a script's mistake, and
// falling back to the UART in silence would talk to another line: it is named instead, for Open
// to refuse with a message that names it.
std::string PosixSerialPorts::DeviceName(std::uint8_t port) {
  const std::string variable = std::string(kPortVariable) + std::to_string(port);
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr) return *named != '\0' ? std::string(named) : "$" + variable;
  return UartName(port);
}

std::unique_ptr<SerialPort> PosixSerialPorts::Open(const std::string& device,
                                                   SerialOpenFailure& failure) {
  if (!EmptyPortVariable(device).empty()) {
    failure = {SerialOpenStep::kOpen, kErrorEmptyPortVariable};
    return nullptr;
  }
  return OpenPosixSerialDevice(device, failure);
}

// Serial devices belong to a group (dialout on most systems) whose members may use them; not
// being in it is the most common reason a serial tool cannot open its port.
std::string PosixSerialPorts::OpenFailureAdvice(const std::string& device, std::uint32_t error) {
  if (error == kErrorEmptyPortVariable) {
    const std::string variable = EmptyPortVariable(device);
    if (variable.empty()) return {};
    const std::string_view digits = std::string_view(variable).substr(kPortVariable.size());
    unsigned port = 0;
    const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (problem != std::errc() || end != digits.data() + digits.size() || port > 255)
      return "Set " + variable + " to the serial device, or unset it.";
    if (port == 0) return "Set " + variable + " to the serial device.";
    return "Set " + variable + " to the serial device, or unset it to use " + UartName(port) + ".";
  }
  if (error != EACCES && error != EPERM) return {};
  struct stat node {};
  std::string owner;
  if (stat(device.c_str(), &node) == 0 && node.st_gid != 0) owner = GroupName(node.st_gid);
  if (owner.empty()) return "Ask the administrator for read and write access to " + device + ".";
  return "To use " + device + ", join its group " + owner + " (sudo usermod -aG " + owner +
         " $USER), then log in again.";
}

}  // namespace dl::platform
