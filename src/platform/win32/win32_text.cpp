#include "platform/win32/win32_text.h"

#include <windows.h>

#include "platform/win32/win32_rules.h"

namespace dl::platform {

std::wstring WideText(std::string_view text) {
  const std::u16string units = Utf16FromUtf8(text);
  return std::wstring(units.begin(), units.end());
}

std::string Utf8Text(std::wstring_view text) {
  return Utf8FromUtf16(std::u16string(text.begin(), text.end()));
}

std::wstring FileCallPath(std::string_view name) {
  std::wstring wide = WideText(name);
  // The full path decides, a relative name's too (the current directory counts towards the
  // limit). GetFullPathNameW takes paths of any length and gives them with '\' alone, "." and
  // ".." resolved: the extended-length form is passed on as it is, so it must be complete.
  std::wstring full(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return wide;  // the call itself will say what is wrong with the name
    if (length < full.size()) {
      full.resize(length);
      const std::u16string units(full.begin(), full.end());
      if (!NeedsExtendedLengthForm(units)) return wide;
      const std::u16string extended = ExtendedLengthForm(units);
      return std::wstring(extended.begin(), extended.end());
    }
    full.assign(length, L'\0');  // the size needed, its NUL included
  }
  return wide;
}

}  // namespace dl::platform
