// A console that keeps what it is given instead of showing it. The monitor and serial code tell
// their console everything they do; the survey shows its own progress and table instead, and
// brings out what a step said only when that step failed.
#pragma once

#include <string>
#include <utility>

#include "platform/platform.h"

namespace dl {

class MessageLog final : public platform::Terminal {
 public:
  void Write(std::string_view text) override { text_ += text; }
  void Flush() override {}
  void DiscardTypeAhead() override {}
  int ReadChar() override { return -1; }  // nothing here ever asks the operator

  // Everything said since the last call.
  std::string Take() { return std::exchange(text_, std::string()); }

 private:
  std::string text_;
};

}  // namespace dl
