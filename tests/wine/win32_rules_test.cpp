// The Win32 platform's rules that need no system call, on every build machine.
#include "platform/win32/win32_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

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

TEST(UsableWin32Path, WhatTheFileCallsCanOpenWithTheExtendedLengthForm) {
  const std::string part255(255, 'a');
  const std::string part256(256, 'a');
  // 255 characters of two UTF-8 bytes each: a part is counted in UTF-16 units, not bytes.
  std::string cyrillic255;
  for (int i = 0; i < 255; ++i)
    cyrillic255 += "\xD0\xB1";
  const struct {
    std::string name;
    bool usable;
  } cases[] = {
      {"lib.lif", true},
      {"C:\\images\\lib.lif", true},
      {"C:/images/lib.lif", true},
      {"..\\lib.lif", true},
      {"\xD0\xB1\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0.lif",
       true},
      {part255 + ".lif", false},
      {"dir\\" + part255, true},
      {"dir\\" + cyrillic255, true},
      {"dir\\" + cyrillic255 + "\xD0\xB1", false},
      {"dir\\" + part256, false},
      {"dir/" + part256 + "/x", false},
      // Past MAX_PATH: reached through the extended-length form.
      {std::string(259, 'a').replace(100, 1, "\\"), true},
      {std::string(260, 'a').replace(100, 1, "\\"), true},
      {"C:\\" + part255 + "\\" + part255 + "\\lib.lif", true},
      {"", false},
      {std::string("lib\0.lif", 8), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsUsableWin32Path(c.name), c.usable) << c.name.size() << " " << c.name.substr(0, 40);

  // Beyond what even the extended-length form reaches.
  std::string deep = "C:";
  while (deep.size() < 32767)
    deep += "\\" + std::string(200, 'd');
  EXPECT_FALSE(IsUsableWin32Path(deep));
}

TEST(ExtendedLengthForm, OnlyForPathsFromMaxPathOnInTheFormTheirKindWants) {
  EXPECT_FALSE(NeedsExtendedLengthForm(std::u16string(259, u'a')));
  EXPECT_TRUE(NeedsExtendedLengthForm(std::u16string(260, u'a')));
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\dir\\lib.lif", u"\\\\?\\C:\\dir\\lib.lif"},
      {u"\\\\server\\share\\lib.lif", u"\\\\?\\UNC\\server\\share\\lib.lif"},
      {u"\\\\?\\C:\\dir\\lib.lif", u"\\\\?\\C:\\dir\\lib.lif"},
      {u"\\\\.\\COM3", u"\\\\.\\COM3"},
  };
  for (const auto& [full, extended] : cases)
    EXPECT_EQ(ExtendedLengthForm(full), extended);
}

TEST(Utf16, EveryNameWindowsHoldsComesBackAsItWas) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"", ""},
      {u"lib.lif", "lib.lif"},
      {u"caf\u00e9", "caf\xC3\xA9"},
      {u"\u0431\u0438\u0431\u043b\u0438\u043e\u0442\u0435\u043a\u0430.lif",
       "\xD0\xB1\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0.lif"},
      {u"\u20ac", "\xE2\x82\xAC"},
      {u"\U0001F4BE.img", "\xF0\x9F\x92\xBE.img"},  // two units, one character
      // A lone surrogate is a legal name on Windows: three bytes, and back.
      {std::u16string(1, char16_t{0xD800}) + u"x", "\xED\xA0\x80x"},
      {u"x" + std::u16string(1, char16_t{0xDC01}), "x\xED\xB0\x81"},
  };
  for (const auto& [wide, utf8] : cases) {
    EXPECT_EQ(Utf8FromUtf16(wide), utf8);
    EXPECT_EQ(Utf16FromUtf8(utf8), wide);
  }
}

TEST(Utf16, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"caf\xE9", u"caf\uFFFD"},                          // an ANSI byte
      {"\xC3", u"\uFFFD"},                                // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong '/'
      {"\x80x", u"\uFFFDx"},                              // a stray continuation byte
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& [bytes, wide] : cases)
    EXPECT_EQ(Utf16FromUtf8(bytes), wide);
}

TEST(ConsoleText, AConsoleWindowGetsUtf16WithCrLf) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"caf\xC3\xA9\n", u"caf\u00e9\r\n"},
      {"Ung\xC3\xBCltiger Name.\n", u"Ung\u00fcltiger Name.\r\n"},
      {"Error opening (C:\\\xD0\xB1.lif), Error: 2\n",
       u"Error opening (C:\\\u0431.lif), Error: 2\r\n"},
  };
  for (const auto& [text, units] : cases)
    EXPECT_EQ(ConsoleText(text), units);
}

TEST(SystemText, ItsOwnLineEndIsDropped) {
  const std::pair<std::string, std::string> cases[] = {
      {"Sharing violation.\r\n", "Sharing violation."},
      {"The system cannot find the file specified. \r\n",
       "The system cannot find the file specified."},
      {"First line.\r\nSecond line.\r\n", "First line.\nSecond line."},
      {"No line end", "No line end"},
      {"\r\n", ""},
  };
  for (const auto& [text, tidy] : cases)
    EXPECT_EQ(TidySystemText(text), tidy);
}

// The message formatter as Windows' FormatMessageW answers: a text that does not fit with its NUL
// fails with 122 (ERROR_INSUFFICIENT_BUFFER); a code without a text fails with 317.
class MessageTable {
 public:
  explicit MessageTable(std::u16string text) : text_(std::move(text)) {}
  SystemTextAnswer operator()(char16_t* buffer, std::uint32_t capacity) {
    ++calls;
    if (text_.empty()) return {0, 317};
    if (text_.size() + 1 > capacity) return {0, 122};
    std::copy(text_.begin(), text_.end(), buffer);
    buffer[text_.size()] = u'\0';
    return {static_cast<std::uint32_t>(text_.size()), 0};
  }
  int calls = 0;

 private:
  std::u16string text_;
};

TEST(SystemText, TheLongestTextsOfWindowsArriveWhole) {
  // Windows' own texts for errors 32 and 33: 81 and 94 characters with their CR LF, longer than
  // the 80 characters the message once had room for.
  const std::pair<std::u16string, std::string> cases[] = {
      {u"The process cannot access the file because it is being used by another process.\r\n",
       "The process cannot access the file because it is being used by another process."},
      {u"The process cannot access the file because another process has locked a portion of "
       u"the file.\r\n",
       "The process cannot access the file because another process has locked a portion of the "
       "file."},
      {u"Ung\u00fcltiger Name.\r\n", "Ung\xC3\xBCltiger Name."},
  };
  ASSERT_EQ(cases[0].first.size(), 81u);
  ASSERT_EQ(cases[1].first.size(), 94u);
  for (const auto& [text, printed] : cases) {
    MessageTable table(text);
    const ErrorText read = ReadSystemText(std::ref(table));
    EXPECT_TRUE(read.found);
    EXPECT_EQ(read.text, printed);
  }
}

TEST(SystemText, ATextOfAnyLengthTheFormatterGivesOrWhyNot) {
  MessageTable longest(std::u16string(5000, u'x') + u"\r\n");
  const ErrorText read = ReadSystemText(std::ref(longest));
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.text, std::string(5000, 'x'));

  MessageTable none(u"");
  const ErrorText missing = ReadSystemText(std::ref(none));
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.failure, 317u);
  EXPECT_EQ(none.calls, 1) << "a code without a text is not asked for again";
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
      {"COM\xC2\xB9", true},  // the superscript one
      {"lpt\xC2\xB3.txt", true},
      {"COM\xb9", false},  // no UTF-8: no character the system knows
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
