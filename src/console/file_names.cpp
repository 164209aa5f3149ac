#include "console/file_names.h"

namespace dl {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAbsolute(std::string_view name, std::string_view separators) {
  if (!name.empty() && separators.find(name.front()) != std::string_view::npos) return true;
  // A drive letter counts only where the system has drives: where '\' separates.
  const bool drives = separators.find('\\') != std::string_view::npos;
  return drives && name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':';
}

}  // namespace

std::string PathForMessage(std::string_view directory, std::string_view name,
                           std::string_view separators) {
  if (directory.empty() || separators.empty() || IsAbsolute(name, separators))
    return std::string(name);
  std::string path(directory);
  // The root ("/", "C:\") already ends in a separator.
  if (separators.find(path.back()) == std::string_view::npos) path += separators.front();
  path += name;
  return path;
}

}  // namespace dl
