// Serial ports by number: which device a number names, opening it, and advice when that fails.
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

}  // namespace

// DOWNLOAD_COM<n> names the device of port n when it is set (a USB adapter, a pseudo-terminal);
// otherwise port n is the n-th UART as Linux numbers them, COM1 being /dev/ttyS0. Port 0 has no
// UART: its name stays COM0, which opens nothing and says what was tried.
std::string PosixSerialPorts::DeviceName(std::uint8_t port) {
  const std::string variable = "DOWNLOAD_COM" + std::to_string(port);
  const char* named = std::getenv(variable.c_str());
  if (named != nullptr && *named != '\0') return named;
  if (port == 0) return "COM0";
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::unique_ptr<SerialPort> PosixSerialPorts::Open(const std::string& device,
                                                   SerialOpenFailure& failure) {
  return OpenPosixSerialDevice(device, failure);
}

// Serial devices belong to a group (dialout on most systems) whose members may use them; not
// being in it is the most common reason a serial tool cannot open its port.
std::string PosixSerialPorts::OpenFailureAdvice(const std::string& device, std::uint32_t error) {
  if (error != EACCES && error != EPERM) return {};
  struct stat node {};
  std::string owner;
  if (stat(device.c_str(), &node) == 0 && node.st_gid != 0) owner = GroupName(node.st_gid);
  if (owner.empty()) return "Ask the administrator for read and write access to " + device + ".";
  return "To use " + device + ", join its group " + owner + " (sudo usermod -aG " + owner +
         " $USER), then log in again.";
}

}  // namespace dl::platform
