// The one writer of console output. Messages are printf-style texts printed exactly as the program
// defines them; texts that come from outside (file names, command lines) go through Print so that
// a '%' in them is printed as it is.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dl {

#if defined(__MINGW32__)
// mingw-w64's g++ checks "printf" against the Microsoft runtime's formats, which lack %zu; the
// build uses mingw-w64's C99 printf family, which "gnu_printf" describes.
#define DL_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define DL_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define DL_PRINTF_FORMAT(fmt, args)
#endif

// printf-style formatting into a string of whatever length the result needs.
std::string Format(const char* format, ...) DL_PRINTF_FORMAT(1, 2);

class Console {
 public:
  explicit Console(platform::Terminal& terminal) : terminal_(terminal) {}

  void Print(std::string_view text) { terminal_.Write(text); }
  void Printf(const char* format, ...) DL_PRINTF_FORMAT(2, 3);
  void Flush() { terminal_.Flush(); }

  platform::Terminal& terminal() { return terminal_; }

 private:
  platform::Terminal& terminal_;
};

}  // namespace dl
