#include "serial/keywords.h"

#include <optional>

#include "serial/receive.h"
#include "serial/wire_trace.h"

namespace dl {

namespace {

// A wait that ended without its word, for the trace: the words, its limits and what ended it
// ("limit": the overall limit passed; "talk": the far end talked on without the word; "read": a
// character read ran out, recorded just before).
int WaitEnded(const ComLine& line, std::span<const std::string_view> keywords,
              std::uint32_t limitMs, std::uint32_t talkLimit, const char* reason) {
  if (line.trace == nullptr) return -1;
  std::string fields;
  for (const std::string_view keyword : keywords)
    fields += TraceText(keyword) + " ";
  fields += "limit=" + std::to_string(limitMs) + " talk=" + std::to_string(talkLimit) +
            " reason=" + reason;
  line.trace->Event("wait-timeout", fields);
  return -1;
}

}  // namespace

int WaitForKeywords(const ComLine& line, std::span<const std::string_view> keywords,
                    std::uint32_t limitMs, std::uint32_t talkLimit) {
  const std::int64_t start = limitMs != 0 ? line.clock.NowSeconds() : 0;
  TalkBudget heard{talkLimit};
  TalkBudget* const budget = talkLimit != 0 ? &heard : nullptr;
  std::optional<std::size_t> candidate;
  std::size_t position = 0;  // characters of the candidate matched so far
  char c = 0;
  bool examineAgain = false;
  for (;;) {
    if (limitMs != 0 &&
        (line.clock.NowSeconds() - start) * 1000 > static_cast<std::int64_t>(limitMs))
      return WaitEnded(line, keywords, limitMs, talkLimit, "limit");
    if (examineAgain) {
      examineAgain = false;
    } else if (ReadChar(line, c, budget) != ReadResult::kOk) {
      const bool talkedOut = budget != nullptr && budget->left == 0;
      return WaitEnded(line, keywords, limitMs, talkLimit, talkedOut ? "talk" : "read");
    }

    if (!candidate) {
      for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (!keywords[i].empty() && keywords[i].front() == c) {
          candidate = i;
          position = 1;
          break;
        }
      }
    } else if (c == keywords[*candidate][position]) {  // a complete match has returned already
      ++position;
    } else {
      // The character that broke the match may begin a keyword itself.
      candidate.reset();
      position = 0;
      examineAgain = true;
    }
    if (candidate && position == keywords[*candidate].size()) return static_cast<int>(*candidate);
  }
}

int WaitForKeywords(const ComLine& line, std::initializer_list<std::string_view> keywords,
                    std::uint32_t limitMs, std::uint32_t talkLimit) {
  return WaitForKeywords(line, std::span(keywords.begin(), keywords.size()), limitMs, talkLimit);
}

}  // namespace dl
