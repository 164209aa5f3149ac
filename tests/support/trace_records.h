// A reader of wire traces as a support engineer's script would read them, for the tests: one record
// a line, "TIME KIND FIELDS", fields either quoted text or name=value; lines that begin with '#'
// are comments. It checks the grammar as it goes, so that a test fails on a trace a program could
// not parse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dl::test {

struct TraceRecord {
  std::int64_t micros = 0;
  std::string kind;
  std::vector<std::string> texts;             // the quoted fields, unescaped, in order
  std::map<std::string, std::string> values;  // the name=value fields (a quoted value unescaped)
  std::string line;                           // as written, for messages
};

// The bytes a quoted field stands for; `end` is set past its closing quote. False on a field that
// is not well formed.
inline bool Unquote(std::string_view line, std::size_t& at, std::string& bytes) {
  if (at >= line.size() || line[at] != '"') return false;
  ++at;
  bytes.clear();
  while (at < line.size() && line[at] != '"') {
    const char c = line[at++];
    if (c < 0x20 || c > 0x7E) return false;  // every other byte is escaped
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (at >= line.size()) return false;
    const char e = line[at++];
    switch (e) {
      case 'r':
        bytes += '\r';
        break;
      case 'n':
        bytes += '\n';
        break;
      case 't':
        bytes += '\t';
        break;
      case '\\':
      case '"':
        bytes += e;
        break;
      case 'x': {
        if (at + 2 > line.size()) return false;
        const std::string digits(line.substr(at, 2));
        if (digits.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
        bytes += static_cast<char>(std::stoi(digits, nullptr, 16));
        at += 2;
        break;
      }
      default:
        return false;
    }
  }
  if (at >= line.size()) return false;
  ++at;  // the closing quote
  return true;
}

// Every record of `trace`; a line that does not follow the grammar fails the test.
inline std::vector<TraceRecord> ParseTrace(const std::string& trace) {
  std::vector<TraceRecord> records;
  std::size_t start = 0;
  while (start < trace.size()) {
    std::size_t end = trace.find('\n', start);
    EXPECT_NE(end, std::string::npos) << "the last line has no line end";
    if (end == std::string::npos) end = trace.size();
    const std::string_view line(trace.data() + start, end - start);
    start = end + 1;
    if (line.starts_with("#")) continue;
    TraceRecord record;
    record.line = line;
    std::size_t at = line.find_first_not_of(' ');
    const std::size_t dot = line.find('.', at);
    const std::size_t space = line.find(' ', at);
    if (at == std::string_view::npos || dot == std::string_view::npos || dot > space ||
        space - dot != 7) {
      ADD_FAILURE() << "no time in: " << line;
      continue;
    }
    record.micros = std::stoll(std::string(line.substr(at, dot - at))) * 1000000 +
                    std::stoll(std::string(line.substr(dot + 1, 6)));
    at = space + 1;
    const std::size_t kindEnd = std::min(line.find(' ', at), line.size());
    record.kind = line.substr(at, kindEnd - at);
    at = kindEnd;
    bool good = !record.kind.empty();
    while (good && at < line.size()) {
      if (line[at] != ' ') {
        good = false;
        break;
      }
      ++at;
      std::string text;
      if (at < line.size() && line[at] == '"') {
        good = Unquote(line, at, text);
        record.texts.push_back(text);
        continue;
      }
      // name=value, the value up to the next space, or quoted (name="a b")
      const std::size_t equals = line.find('=', at);
      const std::size_t nameEnd = std::min(line.find(' ', at), line.size());
      if (equals == std::string_view::npos || equals == at || equals >= nameEnd) {
        good = false;
        break;
      }
      const std::string name(line.substr(at, equals - at));
      at = equals + 1;
      if (at < line.size() && line[at] == '"') {
        good = Unquote(line, at, text);
      } else {
        const std::size_t valueEnd = std::min(line.find(' ', at), line.size());
        text = line.substr(at, valueEnd - at);
        at = valueEnd;
      }
      record.values[name] = text;
    }
    if (!good) {
      ADD_FAILURE() << "not a record: " << line;
      continue;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The records of this kind.
inline std::vector<TraceRecord> RecordsOf(const std::vector<TraceRecord>& records,
                                          std::string_view kind) {
  std::vector<TraceRecord> found;
  for (const TraceRecord& record : records) {
    if (record.kind == kind) found.push_back(record);
  }
  return found;
}

// The kinds in order, for comparing the shape of a trace.
inline std::vector<std::string> KindsOf(const std::vector<TraceRecord>& records) {
  std::vector<std::string> kinds;
  for (const TraceRecord& record : records)
    kinds.push_back(record.kind);
  return kinds;
}

}  // namespace dl::test
