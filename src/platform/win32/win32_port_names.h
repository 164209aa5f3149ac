// The names of Windows COM ports that need no system call: which device a name an operator gives
// reaches, and the number in a COM port's name. Apart from the system calls so that they are
// tested on every build machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dl::platform {

// n for "COM<n>" (any case, n from 1 to 255, no leading zero), else nothing.
std::optional<unsigned> ComPortNumber(std::string_view name);

// The device a name reaches: "COM12" (any case) is "\\.\COM12", since the bare name reaches only
// COM1 to COM9; every other name ("\\.\COM12", a device path) stays as it is.
std::string ComDeviceNamed(std::string_view name);

}  // namespace dl::platform
