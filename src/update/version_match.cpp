/*
 * Turns a board's fixed-size version bytes into text ending at the first NUL, and compares that
 * text exactly with a revision.
 */
#include "update/version_match.h"

namespace dl {

std::string_view VersionAsText(std::string_view versionBytes) {
  return versionBytes.substr(0, versionBytes.find('\0'));
}

bool VersionMatchesRevision(std::string_view versionBytes, std::string_view revision) {
  return VersionAsText(versionBytes) == revision;
}

}  // namespace dl
