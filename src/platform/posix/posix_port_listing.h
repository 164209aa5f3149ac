// The serial ports of a Linux system as its kernel lists them: every tty under /sys/class/tty
// that belongs to a device (not a virtual console or a pseudo-terminal) and has its node in /dev,
// with the stable names udev gives it under /dev/serial/by-id, what the USB device it belongs to
// says of itself, and the port number (COM<n>) that reaches it. The tree is read under `root`,
// "/" for the system's own, so that a test can hand it a tree of its own making.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dl::platform {

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// Ordered by name, numbers as numbers (ttyS2 before ttyS10). A UART slot the kernel keeps without
// a UART behind it (its type 0) is left out. Absolute names in DOWNLOAD_COM<n> are taken under
// `root` as well.
std::vector<SerialPortInfo> ListPosixSerialPorts(const std::string& root,
                                                 const EnvironmentLookup& environment);

}  // namespace dl::platform
