// Runs the program's code on the fake platform: whole runs through DownloadMain, or the option
// loop alone with the run record kept for inspection.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/dispatcher.h"
#include "download/download_main.h"
#include "download/run.h"
#include "platform/fake/fake_platform.h"

namespace dl::test {

// The platform line of the fake system, the last line before the options are read.
inline constexpr std::string_view kFakePlatformLine =
    "Linux version 6.1 #1 SMP Debian 6.1.0-1 (Build 0)\n";
inline constexpr std::string_view kPausePrompt = "Press Enter/Return Key to Exit Program\n";

struct ProgramResult {
  int exitCode = -1;
  std::string output;  // everything after the platform line
};

// What the program printed after the platform line; fails the test when that line is missing.
inline std::string AfterPlatformLine(const std::string& output) {
  const std::size_t at = output.find(kFakePlatformLine);
  EXPECT_NE(at, std::string::npos) << output;
  return at == std::string::npos ? output : output.substr(at + kFakePlatformLine.size());
}

inline std::vector<std::string> WithProgramName(const std::vector<std::string>& args) {
  std::vector<std::string> all{"download"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

class AppHarness {
 public:
  ProgramResult RunProgram(const std::vector<std::string>& args,
                           const OptionStrings& strings = kShippedOptionStrings) {
    const std::vector<std::string> all = WithProgramName(args);
    ProgramResult result;
    result.exitCode = DownloadMain(fake.Get(), all, strings);
    result.output = AfterPlatformLine(fake.terminal.output);
    return result;
  }

  // The option loop alone, on a fresh run record that stays available as run().
  Step ReadOnly(const std::vector<std::string>& args,
                const OptionStrings& strings = kShippedOptionStrings) {
    args_ = WithProgramName(args);
    run_ = std::make_unique<Run>(fake.Get());
    ResetRequestLists(*run_);
    run_->state.osPlatform = 2;
    return ReadOptions(*run_, args_, strings);
  }

  Run& run() { return *run_; }

  fake::FakePlatform fake;

 private:
  std::vector<std::string> args_;
  std::unique_ptr<Run> run_;
};

// Every option letter that has a handler, so that the disabled ones can be reached.
inline constexpr OptionStrings kAllLetters{"c:C:f:F:mMdDpPs:S:oO:eE:g:G:hH?lLXxr:R:t:T:b:B:",
                                           "k:K:i:I:aA"};

}  // namespace dl::test
