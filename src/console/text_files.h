// Text files that people write by hand (liftool's manifests, libsim's scenarios), as the programs
// that read them take them and quote them back.
//
// Such a file may come from a Windows editor: Notepad and PowerShell begin UTF-8 with a byte-order
// mark, and save "Unicode" as UTF-16. The mark is no part of the text and is passed over; UTF-16
// is named as such, since its bytes read as ASCII would only give a puzzling first word.
//
// A message that quotes a word or a line of such a file quotes no more than its first 80
// characters: a file can hold a line of any length, and a message is read on one screen line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dl {

enum class TextEncoding {
  kPlain,         // ASCII or UTF-8 without a mark
  kUtf8WithMark,  // UTF-8 that begins with EF BB BF
  kUtf16Little,   // UTF-16 that begins with FF FE
  kUtf16Big,      // UTF-16 that begins with FE FF
};

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

inline TextEncoding TextEncodingOf(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return TextEncoding::kUtf8WithMark;
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::kUtf16Little;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::kUtf16Big;
  return TextEncoding::kPlain;
}

// The text after a UTF-8 byte-order mark; the bytes as they are without one.
inline std::string_view WithoutUtf8Mark(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  return bytes;
}

// What to tell someone whose file is UTF-16, after the file's name: "is UTF-16 ...".
inline std::string_view Utf16Description(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Big
             ? "is UTF-16 text (big-endian, with a byte-order mark); save it as UTF-8 or ASCII"
             : "is UTF-16 text (little-endian, with a byte-order mark, as Notepad's \"Unicode\" "
               "and PowerShell's > write it); save it as UTF-8 or ASCII";
}

// The longest part of a line that a message quotes.
inline constexpr std::size_t kExcerptLength = 80;

// `text` as a message quotes it: its first 80 characters, and "..." when there were more.
inline std::string Excerpt(std::string_view text) {
  if (text.size() <= kExcerptLength) return std::string(text);
  return std::string(text.substr(0, kExcerptLength)) + "...";
}

}  // namespace dl
