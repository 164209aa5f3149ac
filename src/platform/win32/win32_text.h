// Text between the program (UTF-8) and the Win32 W calls (UTF-16), and names as the file calls
// take them.
#pragma once

#include <string>
#include <string_view>

namespace dl::platform {

std::wstring WideText(std::string_view text);
std::string Utf8Text(std::wstring_view text);

// The name `name` (UTF-8) as CreateFileW and GetFileAttributesW take it: as it is, or, when its
// full path is MAX_PATH characters or longer, that full path in the extended-length form ("\\?\"),
// which reaches paths of up to 32767 characters.
std::wstring FileCallPath(std::string_view name);

}  // namespace dl::platform
