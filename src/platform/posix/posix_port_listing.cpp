#include "platform/posix/posix_port_listing.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/posix/posix_parts.h"

namespace dl::platform {

namespace {

namespace fs = std::filesystem;

constexpr unsigned kHighestPort = 255;
constexpr const char* kPortVariable = "DOWNLOAD_COM";

// The first line of a small sysfs file, without its line end; empty when there is none.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

bool Exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// Two names of one device node, links followed: the same device and inode.
bool SameNode(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// `name` as the system would reach it, read under `root`.
fs::path UnderRoot(const fs::path& root, const std::string& name) {
  const fs::path path(name);
  return path.is_absolute() ? root / path.relative_path() : path;
}

// "ttyS10" sorts after "ttyS2": the letters, then the number.
bool NaturalLess(const std::string& a, const std::string& b) {
  const auto split = [](const std::string& name) {
    const std::size_t digits = name.find_last_not_of("0123456789") + 1;
    const std::string number = name.substr(digits);
    return std::pair{name.substr(0, digits),
                     number.empty() || number.size() > 9 ? 0UL : std::stoul(number)};
  };
  return split(a) < split(b);
}

// The UART number of "ttyS<k>", or nothing.
std::optional<unsigned> UartNumber(const std::string& name) {
  if (!name.starts_with("ttyS") || name.size() == 4 || name.size() > 7) return std::nullopt;
  unsigned value = 0;
  for (const char c : name.substr(4)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value;
}

// What the USB device above the tty's device says of itself, if it is one.
void ReadUsbDevice(const fs::path& sys, const fs::path& device, SerialPortInfo& port) {
  std::error_code error;
  fs::path at = fs::canonical(device, error);
  if (error) return;
  const fs::path top = fs::canonical(sys, error);
  if (error) return;
  for (; at.has_relative_path() && at != top; at = at.parent_path()) {
    if (!Exists(at / "idVendor")) continue;
    port.usbVendor = FirstLine(at / "idVendor");
    port.usbProduct = FirstLine(at / "idProduct");
    port.manufacturer = FirstLine(at / "manufacturer");
    port.product = FirstLine(at / "product");
    port.serialNumber = FirstLine(at / "serial");
    return;
  }
}

// The names under /dev/serial/by-id that reach `node`.
std::vector<std::string> StableNames(const fs::path& root, const fs::path& node) {
  std::vector<std::string> names;
  std::error_code error;
  const fs::path byId = root / "dev/serial/by-id";
  for (fs::directory_iterator it(byId, error), end; !error && it != end; it.increment(error)) {
    if (SameNode(it->path(), node))
      names.push_back("/dev/serial/by-id/" + it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The port number that reaches `node`: a DOWNLOAD_COM<n> that names it, or, for a UART no
// variable takes away, its own number.
void FindPortNumber(const fs::path& root, const fs::path& node, const std::string& name,
                    const EnvironmentLookup& environment, SerialPortInfo& port) {
  for (unsigned n = 1; n <= kHighestPort; ++n) {
    const std::string variable = kPortVariable + std::to_string(n);
    const std::optional<std::string> value = environment(variable);
    if (value && !value->empty() && SameNode(UnderRoot(root, *value), node)) {
      port.comNumber = n;
      port.comSetting = variable;
      return;
    }
  }
  const std::optional<unsigned> uart = UartNumber(name);
  if (!uart || *uart + 1 > kHighestPort) return;
  if (environment(kPortVariable + std::to_string(*uart + 1))) return;  // it names another
  port.comNumber = *uart + 1;
}

}  // namespace

std::vector<SerialPortInfo> ListPosixSerialPorts(const std::string& root,
                                                 const EnvironmentLookup& environment) {
  const fs::path top(root);
  const fs::path ttys = top / "sys/class/tty";
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(ttys, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end(), NaturalLess);

  std::vector<SerialPortInfo> ports;
  for (const std::string& name : names) {
    const fs::path tty = ttys / name;
    // Virtual consoles and pseudo-terminals belong to no device.
    if (!Exists(tty / "device")) continue;
    // The kernel keeps UART slots with nothing behind them (type 0, no UART found there).
    if (Exists(tty / "type") && FirstLine(tty / "type") == "0") continue;
    const fs::path node = top / "dev" / name;
    if (!Exists(node)) continue;
    SerialPortInfo port;
    port.device = "/dev/" + name;
    const fs::path driver = fs::read_symlink(tty / "device/driver", error);
    if (!error) port.driver = driver.filename().string();
    ReadUsbDevice(top / "sys", tty / "device", port);
    port.stableNames = StableNames(top, node);
    FindPortNumber(top, node, name, environment, port);
    ports.push_back(std::move(port));
  }
  return ports;
}

std::vector<SerialPortInfo> PosixSerialPorts::ListPorts() {
  return ListPosixSerialPorts("/", [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace dl::platform
