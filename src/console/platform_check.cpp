#include "console/platform_check.h"

namespace dl {

namespace {

// The service pack's text stands between the version and the build; a system without one (every
// Windows since 8) gets no blank for it.
void PrintVersionLine(Console& console, const platform::OsVersion& version) {
  const int major = static_cast<int>(version.major);
  const int minor = static_cast<int>(version.minor);
  const int build = static_cast<int>(version.build & 0xFFFFu);
  if (version.versionText.empty())
    console.Printf("version %d.%d (Build %d)\n", major, minor, build);
  else
    console.Printf("version %d.%d %s (Build %d)\n", major, minor, version.versionText.c_str(),
                   build);
}

}  // namespace

int CheckOsPlatform(Console& console, platform::System& system, std::int32_t& platform) {
  const std::optional<platform::OsVersion> version = system.QueryOsVersion();
  if (!version) return 0;

  // A system other than Windows names itself and follows the rules of the family it reports.
  if (!version->systemName.empty()) {
    console.Print(version->systemName);
    console.Print(" ");
    PrintVersionLine(console, *version);
    platform = version->platformId;
    return 1;
  }

  switch (version->platformId) {
    case OS_PLATFORM_WIN32S:
      console.Printf("Microsoft Win32s ");
      break;
    case OS_PLATFORM_WINDOWS_9X:
      if (version->major > 4 || (version->major == 4 && version->minor > 0))
        console.Printf("Microsoft Windows 98 ");
      else
        console.Printf("Microsoft Windows 95 ");
      break;
    case OS_PLATFORM_NT:
      if (version->major <= 4)
        console.Printf("Microsoft Windows NT ");
      else if (version->major == 5)
        console.Printf("Microsoft Windows 2000 ");
      PrintVersionLine(console, *version);
      break;
    default:
      console.Printf("Platform ID is not of known type - id = %d\n", version->platformId);
      break;
  }
  platform = version->platformId;
  return 1;
}

}  // namespace dl
