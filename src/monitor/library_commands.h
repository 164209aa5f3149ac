// Commands to the library as a whole: unlearn, Run and "SS 0".
#pragma once

#include "serial/com_port.h"

namespace dl {

inline constexpr std::uint32_t kUnlearnLimitMs = 6000;

enum class UnlearnAnswer { kConfirmed, kUnanswered };

// Sends "unlearn" and waits for the library's answer and prompt. kConfirmed when "Resetting
// learned" came.
[[nodiscard]] UnlearnAnswer Unlearn(const ComLine& line);

// The Run command; nothing is awaited. True when "RU" went out whole (not when the port refused
// it, nor once the program was asked to stop).
bool SendRun(const ComLine& line);
// The "SS 0" command; nothing is awaited. True when it went out whole.
bool SendSS0(const ComLine& line);

}  // namespace dl
