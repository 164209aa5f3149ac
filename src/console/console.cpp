/*
 * Formats printf-style arguments into a string sized by a measuring pass, for Format and for
 * Console::Printf, which writes it to the terminal.
 */
#include "console/console.h"

#include <cstdarg>
#include <cstdio>

namespace dl {

namespace {

std::string FormatList(const char* format, va_list args) {
  va_list measure;
  // vsnprintf uses up a va_list, so the measuring pass works on a copy.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // An empty result and a formatting error both give an empty string.
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

void Console::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = FormatList(format, args);
  va_end(args);
  terminal_.Write(text);
}

}  // namespace dl
