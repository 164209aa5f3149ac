/*
 * Turns manifest text into a LifDescription line by line. ParseManifest strips a UTF-8 mark and
 * cuts the text at each '\n'. SplitWords breaks each line into words, and
 * ManifestParser::Statement applies every non-empty line to the description. Entry lines go
 * through EntryStatement and EntryField, which read image files through the caller's FileReader
 * and check numbers with ParseNumber and ParseParts. Along the way the parser records in
 * ManifestLines the line behind each entry, the library name and every stored value. The first bad
 * line stops the parse, and the description and lines keep whatever earlier lines set.
 */
#include "manifest.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "console/console.h"
#include "console/text_files.h"

namespace dl::lif {

namespace {

// Splits one line into words: blanks separate them, double quotes hold blanks inside a word,
// '#' outside quotes starts a comment. False for a quote left open.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  // The caller reuses one vector for every line, so it is emptied first.
  words.clear();
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : line) {
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      quoted = true;
      // Setting inWord on an opening quote lets "" make an empty word and joins quoted text to its
      // neighbours: a"b c"d is the single word `ab cd`.
      inWord = true;
    } else if (c == '#') {
      // A '#' inside quotes is caught by the quoted branch above and kept. Outside quotes the rest
      // of the line is dropped, but the word so far is still pushed below: abc#x gives abc.
      break;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  // With a quote left open, words may still hold the words pushed before it.
  return !quoted;
}

// Decimal, or hexadecimal after 0x; nothing else, and no more than `max`.
bool ParseNumber(std::string_view text, std::uint64_t max, std::uint64_t& value) {
  unsigned base = 10;
  // The 0x prefix is only taken when at least one character follows it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  value = 0;
  for (const char c : text) {
    const std::uint8_t digit = HexDigitValue(c);
    if (digit >= base) return false;
    value = value * base + digit;
    // Checking after every digit keeps value at most max times 16 plus 15 (max is at most
    // UINT32_MAX), far inside 64 bits, so it never overflows. Leading zeros pass: 007 gives 7.
    if (value > max) return false;
  }
  return true;
}

std::optional<BoardTypeId> KindNamed(std::string_view word) {
  // Row 0 of kBoardTypes is never matched.
  for (std::size_t row = 1; row < kBoardTypeCount; ++row) {
    std::string_view name = kBoardTypes[row].name;
    // Only the name's first word is compared. With no space, find gives npos and substr keeps the
    // whole name.
    name = name.substr(0, name.find(' '));
    if (name.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      same = same && std::tolower(static_cast<unsigned char>(name[i])) ==
                         std::tolower(static_cast<unsigned char>(word[i]));
    }
    // The first matching row wins.
    if (same) return kBoardTypes[row].typeId;
  }
  return std::nullopt;
}

// Splits `text` at `separator` into exactly `parts.size()` numbers, each within its maximum.
bool ParseParts(std::string_view text, char separator, std::span<const std::uint64_t> maxima,
                std::span<std::uint64_t> parts) {
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t end = i + 1 < parts.size() ? text.find(separator) : text.size();
    // Too few separators fail here: 1.2 for a revision has no second '.'.
    if (end == std::string_view::npos) return false;
    if (!ParseNumber(text.substr(0, end), maxima[i], parts[i])) return false;
    // After the last part, end equals the size, so exactly that much is removed instead of end +
    // 1, past the end.
    text.remove_prefix(end == text.size() ? end : end + 1);
  }
  return true;
}

// Excerpt as a C string for Format.
class Cited {
 public:
  // Owning the excerpt keeps c_str() valid until the end of the full expression, that is, through
  // the Format call that uses it.
  explicit Cited(std::string_view text) : text_(Excerpt(text)) {}
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

class ManifestParser {
 public:
  ManifestParser(const FileReader& readFile, LifDescription& description, ManifestLines& lines)
      : readFile_(readFile), description_(description), lines_(lines) {}

  // Returns an empty text, or what is wrong with the statement on line `line`.
  std::string Statement(const std::vector<std::string>& words, int line) {
    line_ = line;
    // ParseManifest only calls this with at least one word.
    const std::string& keyword = words[0];
    // entry is checked before the two-word rule because it takes any number of words.
    if (keyword == "entry") return EntryStatement(words);
    if (words.size() != 2) return Format("%s takes one value", Cited(keyword).c_str());
    const std::string& value = words[1];
    if (keyword == "library") {
      if (value.size() > 8)
        return Format("library name (%s) is longer than 8 characters", Cited(value).c_str());
      description_.libraryName = value;
      lines_.library = line;
      return {};
    }
    std::uint32_t* field = nullptr;
    std::optional<std::uint32_t>* stored = nullptr;
    // A repeated statement is not refused: the last one wins. Each repeat of a stored header field
    // adds another record to lines_.stored.
    if (keyword == "version") field = &description_.version;
    if (keyword == "directory-offset") stored = &description_.directoryOffset;
    if (keyword == "directory-length") stored = &description_.directoryLength;
    if (keyword == "filedata-offset") stored = &description_.fileDataOffset;
    if (keyword == "filedata-length") stored = &description_.fileDataLength;
    if (field == nullptr && stored == nullptr)
      return Format("unknown statement (%s)", Cited(keyword).c_str());
    std::uint64_t number = 0;
    if (!ParseNumber(value, UINT32_MAX, number)) {
      return Format("%s (%s) is not a 32-bit number", keyword.c_str(), Cited(value).c_str());
    }
    if (field != nullptr) *field = static_cast<std::uint32_t>(number);
    if (stored != nullptr) {
      *stored = static_cast<std::uint32_t>(number);
      // Header keys are recorded as written (directory-offset); entry keys get "=" added when
      // recorded.
      lines_.stored.push_back({line_, keyword});
    }
    return {};
  }

  // Set by any EOD entry and read by ParseManifest after the last line.
  bool sawEod = false;

 private:
  std::string EntryStatement(const std::vector<std::string>& words) {
    if (words.size() < 2) return "entry needs a kind";
    const std::optional<BoardTypeId> kind = KindNamed(words[1]);
    if (!kind) return Format("unknown entry kind (%s)", Cited(words[1]).c_str());
    // This is set before the keys are checked, but a bad key ends the whole parse anyway.
    if (*kind == BOARD_EOD) sawEod = true;
    EntryDescription entry = Entry(*kind);
    // Cleared so that an entry without file= records an empty path.
    file_.clear();
    std::vector<std::string> seen;
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::string& word = words[i];
      const std::size_t equals = word.find('=');
      if (equals == std::string::npos) return Format("(%s) is not key=value", Cited(word).c_str());
      const std::string key = word.substr(0, equals);
      const std::string value = word.substr(equals + 1);
      // Repeats and the file/values pair are refused before EntryField runs. So in file=a file=b,
      // only a is ever read.
      for (const std::string& before : seen) {
        if (before == key) return Format("%s given twice", Cited(key).c_str());
        if ((before == "file" && key == "values") || (before == "values" && key == "file")) {
          return "file and values both given";
        }
      }
      seen.push_back(key);
      std::string problem = EntryField(key, value, entry);
      if (!problem.empty()) return problem;
    }
    // The entry and its three per-entry line records are pushed together, so index i means the
    // same entry in entries, files and flashGiven.
    description_.entries.push_back(std::move(entry));
    lines_.entries.push_back(line_);
    lines_.files.push_back(file_);
    // Records that flash= was written, not its value, so flash=0 still counts as given.
    lines_.flashGiven.push_back(std::find(seen.begin(), seen.end(), "flash") != seen.end());
    for (const std::string& key : seen) {
      // Stored records are added in the order the keys appear, and only once the whole entry is
      // accepted.
      if (key == "checksum" || key == "offset" || key == "length")
        lines_.stored.push_back({line_, key + "="});
    }
    return {};
  }

  std::string EntryField(const std::string& key, const std::string& value,
                         EntryDescription& entry) {
    std::uint64_t number = 0;
    if (key == "file") {
      std::string why;
      // The bytes go straight into entry.data. file_ is set only after the read succeeds.
      if (!readFile_(value, entry.data, why)) {
        // The reason stands inside a sentence of ours, which ends with its own full stop; a
        // system text may bring one of its own (Windows' texts do).
        if (why.ends_with('.')) why.pop_back();
        return Format("file (%s): %s", Cited(value).c_str(), why.c_str());
      }
      file_ = value;
      return {};
    }
    if (key == "values") {
      std::vector<std::uint16_t> values;
      std::string_view rest = value;
      // Every comma-separated item must be a number: an empty value or a trailing comma (1,) fails
      // on the empty item.
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        if (!ParseNumber(item, 0xFFFF, number)) {
          return Format("identity value (%s) is not a 16-bit number", Cited(item).c_str());
        }
        values.push_back(static_cast<std::uint16_t>(number));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      entry.data = IdentityRecord(values);
      return {};
    }
    if (key == "revision") {
      std::uint64_t parts[3] = {};
      // Each part has its own maximum: 16.0.0 fails on the major part.
      const std::uint64_t maxima[3] = {15, 255, 0xFFFF};
      if (!ParseParts(value, '.', maxima, parts)) {
        return Format("revision (%s) is not MAJOR.MINOR.BUILD within 15.255.65535",
                      Cited(value).c_str());
      }
      entry.revision.major = static_cast<std::uint8_t>(parts[0]);
      entry.revision.minor = static_cast<std::uint8_t>(parts[1]);
      entry.revision.build = static_cast<std::uint16_t>(parts[2]);
      return {};
    }
    if (key == "high") {
      // Multiples of 16 only: 20 fails because 20 % 16 is 4.
      if (!ParseNumber(value, 240, number) || number % 16 != 0) {
        return Format("high (%s) is not one of 0, 16, 32 ... 240", Cited(value).c_str());
      }
      entry.revision.highNibble = static_cast<std::uint8_t>(number);
      return {};
    }
    if (key == "date") {
      std::uint64_t parts[3] = {};
      const std::uint64_t maxima[3] = {0xFFFF, 12, 31};
      // Month and day must not be 0; year 0 is accepted.
      if (!ParseParts(value, '-', maxima, parts) || parts[1] == 0 || parts[2] == 0) {
        return Format("date (%s) is not YYYY-MM-DD", Cited(value).c_str());
      }
      entry.date = {static_cast<std::uint16_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
                    static_cast<std::uint8_t>(parts[2])};
      return {};
    }
    std::uint32_t* field = nullptr;
    std::optional<std::uint32_t>* stored = nullptr;
    // flash is a plain value. checksum, offset and length are optional overrides, recorded as
    // stored by EntryStatement.
    if (key == "flash") field = &entry.flashAddress;
    if (key == "checksum") stored = &entry.checksum;
    if (key == "offset") stored = &entry.offset;
    if (key == "length") stored = &entry.length;
    if (field == nullptr && stored == nullptr)
      return Format("unknown entry key (%s)", Cited(key).c_str());
    if (!ParseNumber(value, UINT32_MAX, number)) {
      return Format("%s (%s) is not a 32-bit number", key.c_str(), Cited(value).c_str());
    }
    if (field != nullptr) *field = static_cast<std::uint32_t>(number);
    if (stored != nullptr) *stored = static_cast<std::uint32_t>(number);
    return {};
  }

  const FileReader& readFile_;
  LifDescription& description_;
  ManifestLines& lines_;
  // Set by Statement so that the entry helpers record the right line.
  int line_ = 0;
  std::string file_;  // the file= of the entry being read
};

}  // namespace

// Runs the full parse and throws away the line records.
int ParseManifest(std::string_view text, const FileReader& readFile, LifDescription& description,
                  std::string& error) {
  ManifestLines lines;
  return ParseManifest(text, readFile, description, lines, error);
}

int ParseManifest(std::string_view text, const FileReader& readFile, LifDescription& description,
                  ManifestLines& lines, std::string& error) {
  // Both are reset so nothing from an earlier call mixes in.
  description = LifDescription{};
  lines = ManifestLines{};
  text = WithoutUtf8Mark(text);
  ManifestParser parser(readFile, description, lines);
  std::vector<std::string> words;
  int lineNumber = 0;
  // A last line without '\n' is still read, and a final '\n' adds no empty line.
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    // A '\r' before '\n' stays in the line, where isspace treats it as a blank, so CRLF text
    // parses the same way.
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    std::string problem;
    if (!SplitWords(line, words)) {
      problem = "a double quote is not closed";
    } else if (!words.empty()) {
      problem = parser.Statement(words, lineNumber);
    }
    if (!problem.empty()) {
      error = Format("line %d: %s", lineNumber, problem.c_str());
      return 1;
    }
  }
  // Asks the writer to add an EOD entry only when none was listed.
  description.appendEod = !parser.sawEod;
  return 0;
}

}  // namespace dl::lif
