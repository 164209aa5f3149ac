#include "download/file_arguments.h"

namespace dl {

bool IsLifFileName(std::string_view name, std::string_view separators) {
  // Only the file's own name counts: "../lib.lif" and "dir.old/lib.lif" name LIF files too, and
  // so does a name with a version in it ("K100_5.03.0012.lif"): only its last extension counts.
  const std::size_t lastSeparator = name.find_last_of(separators);
  const std::string_view fileName =
      lastSeparator == std::string_view::npos ? name : name.substr(lastSeparator + 1);
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view suffix = fileName.substr(dot);
  constexpr std::string_view kLif = ".LIF";
  if (suffix.size() != kLif.size()) return false;
  for (std::size_t i = 0; i < kLif.size(); ++i) {
    const char c = suffix[i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != kLif[i]) return false;
  }
  return true;
}

}  // namespace dl

namespace dl {

bool CheckUsablePath(Console& console, platform::FileSystem& files, char letter,
                     std::string_view name) {
  if (files.IsUsablePath(name)) return true;
  console.Printf("Error: The file name with the '%c' option is not a path this system can open.\n",
                 letter);
  return false;
}

}  // namespace dl
