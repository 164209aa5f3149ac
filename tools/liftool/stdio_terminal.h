// A console for the tool: writes go straight to a standard stream. The tool reads no input.
#pragma once

#include <cstdio>

#include "platform/platform.h"

namespace dl::lif {

class StdioTerminal final : public platform::Terminal {
 public:
  explicit StdioTerminal(std::FILE* stream) : stream_(stream) {}
  void Write(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), stream_); }
  void Flush() override { std::fflush(stream_); }
  void DiscardTypeAhead() override {}
  int ReadChar() override { return -1; }

 private:
  std::FILE* stream_;
};

}  // namespace dl::lif
