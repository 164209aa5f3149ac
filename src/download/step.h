// How a step of the command line ends: the run goes on, or the program ends with an exit code.
#pragma once

#include <cstdint>

namespace dl {

enum class Step : std::uint8_t {
  kGoOn,
  kEndSuccess,         // exit routine, exit code 0 (the usage request)
  kEndFailure,         // exit routine, exit code 1
  kEndWithoutCleanup,  // exit code 1 at once (the option E on Windows 95/98)
};

}  // namespace dl
