// The Win32 platform's rules that need no system call, on every build machine.
#include "platform/win32/win32_rules.h"

#include <gtest/gtest.h>

namespace dl::platform {
namespace {

TEST(ComDeviceName, EveryPortNumberBehindTheDevicePrefix) {
  const std::pair<unsigned, std::string> cases[] = {{0, "\\\\.\\COM0"},   {1, "\\\\.\\COM1"},
                                                    {3, "\\\\.\\COM3"},   {12, "\\\\.\\COM12"},
                                                    {99, "\\\\.\\COM99"}, {255, "\\\\.\\COM255"}};
  for (const auto& [port, name] : cases)
    EXPECT_EQ(ComDeviceName(port), name) << port;
}

TEST(TextModeLineEnds, EveryLineFeedGetsACarriageReturn) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"no line end", "no line end"},
      {"\n", "\r\n"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"\n\n", "\r\n\r\n"},
      // A system text's own CR LF, then the "\n" printed after it.
      {"File not found.\r\n\n", "File not found.\r\r\n\r\n"},
      {"lone\rcarriage return", "lone\rcarriage return"},
      {std::string("nul\0\n", 5), std::string("nul\0\r\n", 6)},
  };
  for (const auto& [text, written] : cases)
    EXPECT_EQ(ToTextModeLineEnds(text), written);
}

TEST(UsableWin32Path, WhatTheAnsiFileCallsCanOpen) {
  const std::string part255(255, 'a');
  const std::string part256(256, 'a');
  const struct {
    std::string name;
    bool usable;
  } cases[] = {
      {"lib.lif", true},
      {"C:\\images\\lib.lif", true},
      {"C:/images/lib.lif", true},
      {"..\\lib.lif", true},
      {part255 + ".lif", false},
      {"dir\\" + part255, true},
      {"dir\\" + part256, false},
      {"dir/" + part256 + "/x", false},
      {std::string(259, 'a').replace(100, 1, "\\"), true},
      {std::string(260, 'a').replace(100, 1, "\\"), false},
      {"", false},
      {std::string("lib\0.lif", 8), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUsableWin32Path(c.name), c.usable) << c.name.size() << " " << c.name.substr(0, 40);
}

}  // namespace
}  // namespace dl::platform

namespace dl::platform {
namespace {

TEST(Win32DeviceName, NamesTheSystemKeepsForDevicesAreKnownWhereverTheyStand) {
  const struct {
    std::string name;
    bool device;
  } cases[] = {
      {"COM2", true},
      {"com1", true},
      {"COM9.img", true},
      {"C:\\images\\nul.txt", true},
      {"images/Con", true},
      {"AUX.tar.gz", true},
      {"PRN", true},
      {"LPT3", true},
      {"NUL .img", true},
      {"nul...", true},
      {"CONIN$", true},
      {"conout$", true},
      {"CLOCK$", true},
      {"C:NUL", true},
      {"COM\xb9", true},
      {"\\\\.\\COM12", true},
      {"//./COM3", true},
      {"COM10", false},  // only the device namespace reaches it
      {"COM0", false},
      {"LPT", false},
      {"COMA", false},
      {"console.img", false},
      {"nul2.img", false},
      {"sled.img", false},
      {"C:\\COM2\\sled.img", false},  // a directory of that name holds files as any other
      {"lib.lif", false},
      {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWin32DeviceName(c.name), c.device) << c.name;
}

}  // namespace
}  // namespace dl::platform
