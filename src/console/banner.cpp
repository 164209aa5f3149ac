#include "console/banner.h"

#include "lif/library_kind.h"

namespace dl {

namespace {

constexpr const char* kProductLine = "OMT LTO";
constexpr const char* kProgramTitle = "Application Serial Download Utility";
constexpr const char* kPartNumber = "52-1180-03";
constexpr const char* kVersion = "1.53.0001";
// Starts with a space, so two spaces stand between the version and the parenthesis.
constexpr const char* kPlatformNote = " (Windows NT 4.0 / Windows 2000)";
constexpr const char* kCopyright = "Copyright (c) OMT.  All rights reserved.";

}  // namespace

void PrintBanner(Console& console) {
  console.Printf("\n");
  console.Printf("%s %s %s\n", kLibraryBadge, kProductLine, kProgramTitle);
  console.Printf("PN: %s, Version %s %s\n", kPartNumber, kVersion, kPlatformNote);
  console.Printf("%s\n", kCopyright);
  console.Printf("\n");
}

}  // namespace dl
