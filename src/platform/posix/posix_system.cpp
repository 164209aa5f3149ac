#include "platform/posix/posix_system.h"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/posix/posix_parts.h"

namespace dl::platform {

namespace {

constexpr std::uint32_t kIdleClass = 0x40;
constexpr std::uint32_t kBelowNormalClass = 0x4000;
constexpr std::uint32_t kNormalClass = 0x20;
constexpr std::uint32_t kAboveNormalClass = 0x8000;
constexpr std::uint32_t kHighClass = 0x80;
constexpr std::uint32_t kRealTimeClass = 0x100;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::array<std::uint32_t, 3> ParseReleaseNumbers(std::string_view release) {
  std::array<std::uint32_t, 3> numbers{0, 0, 0};
  std::size_t at = 0;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (at >= release.size() || !IsDigit(release[at])) break;
    std::uint64_t value = 0;
    while (at < release.size() && IsDigit(release[at])) {
      value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(release[at] - '0'),
                                      std::numeric_limits<std::uint32_t>::max());
      ++at;
    }
    numbers[i] = static_cast<std::uint32_t>(value);
    // The numbers are the dotted ones at the start; "-18-amd64" is not part of them.
    if (at >= release.size() || release[at] != '.') break;
    ++at;
  }
  return numbers;
}

std::uint32_t PriorityClassFor(int policy, int niceValue) {
  switch (policy) {
    case SCHED_FIFO:
    case SCHED_RR:
      return kRealTimeClass;
    case SCHED_IDLE:
      return kIdleClass;
    default:  // SCHED_OTHER, SCHED_BATCH: the nice value decides
      if (niceValue <= -11) return kHighClass;
      if (niceValue < 0) return kAboveNormalClass;
      if (niceValue == 0) return kNormalClass;
      if (niceValue <= 10) return kBelowNormalClass;
      return kIdleClass;
  }
}

std::optional<OsVersion> PosixSystem::QueryOsVersion() {
  utsname names{};
  if (uname(&names) != 0) return std::nullopt;
  const std::array<std::uint32_t, 3> numbers = ParseReleaseNumbers(names.release);
  OsVersion version;
  version.platformId = 2;  // the NT family's rules: pause at exit, the option E allowed
  version.major = numbers[0];
  version.minor = numbers[1];
  version.build = numbers[2];
  version.versionText = names.version;
  version.systemName = names.sysname;
  return version;
}

ErrorText PosixSystem::ErrorTextFor(std::uint32_t code) {
  // The platform's own codes first: strerror would call them "Unknown error".
  switch (code) {
    case kErrorFifo:
      return {true, "Not a regular file but a FIFO (named pipe): only regular files are used.", 0};
    case kErrorDevice:
      return {true, "Not a regular file but a device: only regular files are used.", 0};
    case kErrorNotRegularFile:
      return {true,
              "Not a regular file (a socket or other special file): only regular files are used.",
              0};
    case kErrorLockedByAnother:
      return {true, "The file is locked by another program.", 0};
    case kErrorEmptyPortVariable:
      return {true, "The environment variable that names the serial device is set but empty.", 0};
    case kErrorSymbolicLink:
      return {true, "A symbolic link: it is never written through.", 0};
    case kErrorDeviceName:
      return {true, "A name the system keeps for a device: not a file.", 0};
    case kErrorDirectory:
      return {true, "A directory, not a file.", 0};
    default:
      break;
  }
  // The program has one thread, so strerror's shared buffer is safe here.
  return {true, std::strerror(static_cast<int>(code)), 0};
}

std::string PosixSystem::StopSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "Ctrl-C (SIGINT)";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP (the terminal was closed)";
    default:
      return "signal " + std::to_string(signal);
  }
}

std::optional<std::string> PosixSystem::EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

PriorityResult PosixSystem::RaisePriorityToRealTime() {
  // The nearest thing to the real-time class: a real-time policy at its lowest priority. Round
  // robin rather than FIFO, so that the program never keeps an equal peer off the processor.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_RR);
  if (sched_setscheduler(0, SCHED_RR, &param) == 0) return {true, kRealTimeClass};

  const int policy = sched_getscheduler(0);
  errno = 0;
  const int niceValue = getpriority(PRIO_PROCESS, 0);
  return {false, PriorityClassFor(policy, errno == 0 ? niceValue : 0)};
}

}  // namespace dl::platform
