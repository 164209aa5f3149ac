#include "platform/win32/win32_rules.h"

#include <array>

#include "platform/path_rules.h"

namespace dl::platform {

namespace {

constexpr std::size_t kMaxPath = 260;       // the terminating NUL included
constexpr std::size_t kMaxComponent = 255;  // one directory or file name, in UTF-16 units
// The longest path the extended-length form reaches, its NUL included; "\\?\UNC\" takes 8.
constexpr std::size_t kMaxExtendedPath = 32767;
constexpr std::size_t kExtendedPrefixRoom = 8;

// The largest buffer the message formatter fills (64 KiB), and a first one that holds every
// system text in every language without asking twice.
constexpr std::array<std::uint32_t, 2> kSystemTextCapacities{1024, 65536};
constexpr std::uint32_t kInsufficientBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER

constexpr char16_t kReplacement = 0xFFFD;

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// The digit after COM and LPT that makes a device name: 1 to 9, and the superscripts one, two and
// three (U+00B9, U+00B2, U+00B3), which the system takes for them.
bool IsDeviceDigit(std::string_view digit) {
  if (digit.size() == 1) return digit[0] >= '1' && digit[0] <= '9';
  return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool IsHighSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
    return;
  }
  code -= 0x10000;
  out += static_cast<char16_t>(0xD800 | (code >> 10));
  out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
}

// The code point of the UTF-8 sequence at `at`, and how many bytes it takes; nothing (0 bytes)
// when the bytes there are no sequence: a stray continuation byte, a sequence cut short, an
// overlong form or a value beyond U+10FFFF. The three-byte form of a surrogate is taken (see
// Utf8FromUtf16).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string ComDeviceName(unsigned port) {
  return "\\\\.\\COM" + std::to_string(port);
}

std::string Utf8FromUtf16(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t code = text[i];
    if (IsHighSurrogate(code) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(out, code);
  }
  return out;
}

std::u16string Utf16FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, at, code);
    if (length == 0) {
      out += kReplacement;
      ++at;
      continue;
    }
    AppendUtf16(out, code);
    at += length;
  }
  return out;
}

std::string ToTextModeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::u16string ConsoleText(std::string_view text) {
  return Utf16FromUtf8(ToTextModeLineEnds(text));
}

std::string TidySystemText(std::string_view text) {
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

ErrorText ReadSystemText(const SystemTextSource& source) {
  SystemTextAnswer answer;
  for (const std::uint32_t capacity : kSystemTextCapacities) {
    std::u16string buffer(capacity, u'\0');
    answer = source(buffer.data(), capacity);
    if (answer.length > 0 && answer.length < capacity) {
      buffer.resize(answer.length);
      return {true, TidySystemText(Utf8FromUtf16(buffer)), 0};
    }
    if (answer.length == 0 && answer.error != kInsufficientBuffer) break;
  }
  return {false, {}, answer.length == 0 ? answer.error : kInsufficientBuffer};
}

bool IsUsableWin32Path(std::string_view name) {
  constexpr auto utf16Units = [](std::string_view text) { return Utf16FromUtf8(text).size(); };
  return IsUsablePathWithin(
      name, {kMaxExtendedPath - kExtendedPrefixRoom, kMaxComponent, "\\/", utf16Units});
}

bool NeedsExtendedLengthForm(std::u16string_view fullPath) {
  return fullPath.size() + 1 > kMaxPath;
}

std::u16string ExtendedLengthForm(std::u16string_view fullPath) {
  if (fullPath.starts_with(u"\\\\?\\") || fullPath.starts_with(u"\\\\.\\"))
    return std::u16string(fullPath);
  if (fullPath.starts_with(u"\\\\")) return u"\\\\?\\UNC\\" + std::u16string(fullPath.substr(2));
  return u"\\\\?\\" + std::u16string(fullPath);
}

bool IsWin32DeviceName(std::string_view name) {
  if (name.starts_with("\\\\.\\") || name.starts_with("//./") || name.starts_with("\\\\./") ||
      name.starts_with("//.\\"))
    return true;
  // The file's own name, after the last directory separator or drive colon ...
  const std::size_t separator = name.find_last_of("\\/:");
  std::string_view base = separator == std::string_view::npos ? name : name.substr(separator + 1);
  // ... without its extension, and without the dots and spaces the system drops at its end.
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
    base.remove_suffix(1);
  for (const std::string_view device :
       {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
    if (SameLetters(base, device)) return true;
  }
  return base.size() >= 4 &&
         (SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT")) &&
         IsDeviceDigit(base.substr(3));
}

}  // namespace dl::platform
