// File names as messages show them: a relative name with the directory it is relative to in front,
// so that the operator sees which file was meant; an absolute name as it is.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// `name` as the file system reaches it from `directory`: the directory, the system's separator
// (the first of `separators`: '/' on POSIX, '\' on Windows) and the name; the name alone when it is
// absolute (it begins with a separator, or on Windows with a drive letter and ':', as "C:\..." and
// "\\server\..." do) or when the directory is unknown (empty).
std::string PathForMessage(std::string_view directory, std::string_view name,
                           std::string_view separators);

}  // namespace dl
