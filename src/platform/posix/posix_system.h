// The pure parts of the POSIX system facts, apart so that they can be tested on any machine.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dl::platform {

// The first three numbers of a kernel release such as "6.1.0-18-amd64" (6, 1, 0); a number that is
// missing is 0.
std::array<std::uint32_t, 3> ParseReleaseNumbers(std::string_view release);

// The scheduling policy and nice value in force, as the Win32 priority class that stands nearest
// to them.
std::uint32_t PriorityClassFor(int policy, int niceValue);

}  // namespace dl::platform
