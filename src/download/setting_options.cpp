#include "download/setting_options.h"

#include <string>

#include "console/log_file.h"
#include "console/platform_check.h"
#include "console/system_error.h"
#include "console/usage.h"
#include "console/visible_text.h"
#include "download/file_arguments.h"

namespace dl {

namespace {

bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The C library's white space around a number (isspace): wider than the line's blanks.
bool IsSpaceAroundNumber(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

Step HandleUsageOption(Run& run, std::string_view documentedOptions) {
  PrintUsage(run.console, documentedOptions);
  return Step::kEndSuccess;
}

Step HandleRunCommandOption(Run& run) {
  run.settings.runCommand = false;
  return Step::kGoOn;
}

std::optional<std::uint8_t> ReadPortNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsSpaceAroundNumber(text[at]))
    ++at;
  if (at < text.size() && text[at] == '+') ++at;
  const std::size_t firstDigit = at;
  unsigned value = 0;
  while (at < text.size() && IsDecimalDigit(text[at])) {
    value = value * 10 + static_cast<unsigned>(text[at] - '0');
    if (value > kHighestComPort) return std::nullopt;  // and no overflow, however long
    ++at;
  }
  if (at == firstDigit) return std::nullopt;
  while (at < text.size() && IsSpaceAroundNumber(text[at]))
    ++at;
  if (at != text.size() || value < kLowestComPort) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

Step HandleComPortOption(Run& run, char letter, OptionArgument argument) {
  if (!argument) {
    run.console.Printf("Communication port option requires a port number specifier.\n\n");
    return Step::kEndFailure;
  }
  const std::optional<std::uint8_t> port = ReadPortNumber(*argument);
  if (!port) {
    run.console.Printf(
        "Error: The port number '%s' with the '%c' option is not a port: give a decimal number "
        "from %u to %u.\n",
        VisibleText(*argument).c_str(), letter, kLowestComPort, kHighestComPort);
    return Step::kEndFailure;
  }
  run.settings.comPort = *port;
  return Step::kGoOn;
}

Step HandleFreezeOption(Run& run) {
  if (run.state.osPlatform == OS_PLATFORM_WINDOWS_9X) {
    run.console.Printf("The -e option is not available for Windows 95/98 systems.\n");
    run.platform.clock.SleepMs(30000);
    return Step::kEndWithoutCleanup;
  }
  run.settings.freezeRequested = true;
  return Step::kGoOn;
}

Step HandleLifFileOption(Run& run, char letter, OptionArgument argument) {
  Console& console = run.console;
  if (!argument) {
    console.Printf("You must enter a paramater with the '%c' option.\n", letter);
    return Step::kEndFailure;
  }
  if (!run.settings.lifFileName.empty()) {
    console.Printf("Error: More than one LIF file specified with the '%c' option.\n", letter);
    return Step::kEndFailure;
  }
  if (!IsLifFileName(*argument, run.platform.files.PathSeparators())) {
    console.Printf("Error: You must enter an LIF file with the '%c' option.\n", letter);
    return Step::kEndFailure;
  }
  if (!CheckUsablePath(console, run.platform.files, letter, *argument)) return Step::kEndFailure;
  run.settings.lifFileName.assign(*argument);
  return Step::kGoOn;
}

Step HandleBlockSizeOption(Run& run, OptionArgument argument) {
  Console& console = run.console;
  if (!argument) {
    console.Printf(
        "You must specify a decimal block size that is greater or equal to %d bytes and less than "
        "or equal to %ld bytes.\n",
        static_cast<int>(kMinBlockSize), static_cast<long>(kMaxBlockSize));
    return Step::kEndFailure;
  }
  const std::string text(*argument);
  // The value is kept in 16 bits, so it is taken modulo 65536 as the digits are read.
  std::uint32_t value = 0;
  for (const char c : text) {
    if (!IsDecimalDigit(c)) {
      console.Printf("Invalid block size value %s.  Value must be in decimal notation.\n",
                     text.c_str());
      console.Printf(
          "You must specify a block size that is greater or equal to %d bytes and less than or "
          "equal to %ld bytes.\n",
          static_cast<int>(kMinBlockSize), static_cast<long>(kMaxBlockSize));
      return Step::kEndFailure;
    }
    value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFFu;
  }
  if (value < kMinBlockSize || value > kMaxBlockSize) {
    console.Printf(
        "You must enter a block size that is greater or equal to %d bytes and less than or equal "
        "to %ld bytes.\n",
        static_cast<int>(kMinBlockSize), static_cast<long>(kMaxBlockSize));
    console.Printf("Parameter %s converted to Number %ld\n", text.c_str(),
                   static_cast<long>(value));
    return Step::kEndFailure;
  }
  run.settings.blockSize = static_cast<std::uint16_t>(value);
  return Step::kGoOn;
}

namespace {

// Creates (or empties) the log file now. A file the system refuses (no permission, held by
// another program) lets the run go on without the log.
Step CreateLogFile(Run& run) {
  run.state.logEnabled = true;
  std::uint32_t error = 0;
  run.state.log = CreateOutputFile(run.console, run.platform.files, error);
  if (!run.state.log) {
    run.console.Printf("Could not create output file, check permissions.\n");
    run.state.logEnabled = false;
    // A link or a special file in the log's place: the run stops before the library is touched,
    // rather than go on without the log the operator asked for.
    if (IsRefusedLogName(error)) {
      PrintSystemError(run.console, run.platform.system, error);
      run.console.Printf(
          "Error: %s is not a regular file here; remove it, or run without the 'O' option.\n",
          kLogFileName);
      return Step::kEndFailure;
    }
  }
  return Step::kGoOn;
}

}  // namespace

Step HandleLogFileOption(Run& run) {
  if (run.state.logPending) {
    // The first O has the file; a second one is refused as a second creation of a file held
    // without sharing is, and the run goes on without a log. The file is left as it is.
    SayLogFileNotCreated(run.console, run.platform.files);
    run.console.Printf("Could not create output file, check permissions.\n");
    run.state.logPending = false;
    run.state.logEnabled = false;
    return Step::kGoOn;
  }
  // A new file is created at once. One that is there already may be a file this run reads
  // (/S1DL_ApplOutput.txt): it waits for the whole command line.
  if (!run.state.log && run.platform.files.IdentityOf(kLogFileName)) {
    run.state.logEnabled = true;
    run.state.logPending = true;
    return Step::kGoOn;
  }
  return CreateLogFile(run);
}

Step CreatePendingLogFile(Run& run) {
  if (!run.state.logPending) return Step::kGoOn;
  run.state.logPending = false;
  const Step step = CreateLogFile(run);
  // A refused name is the O option's error, whenever it is found: it waits for Enter as it does
  // when the option itself finds it.
  if (step == Step::kEndFailure) run.state.pauseAtExit = true;
  return step;
}

Step HandleListingOption(Run& run) {
  run.settings.listingRequested = true;
  return Step::kGoOn;
}

Step HandlePersonalityCheckOption(Run& run) {
  run.settings.personalityCheck = false;
  return Step::kGoOn;
}

}  // namespace dl
