// The report of what the boards hold after a run: one fact per line, every line beginning with
// what it is about, so that a person can read it and a test can look for a line.
#include <map>

#include "library_model.h"
#include "monitor_words.h"

namespace dl::sim {

namespace {

std::string Hex8(std::uint32_t value) {
  return "0x" + Hex(value, 8, false);
}

std::string CommandCounts(const std::vector<std::string>& lines) {
  std::map<std::string, int> counts;
  for (const std::string& line : lines) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const std::size_t end = line.find_first_of(" \t", start);
    ++counts[UpperCase(line.substr(start, end - start))];
  }
  std::string text;
  for (const auto& [word, count] : counts)
    text += " " + word + "=" + std::to_string(count);
  return text.empty() ? " none" : text;
}

}  // namespace

std::string LibraryModel::Report() const {
  std::string r;
  r += "library serial " + scenario_.serialNumber + " prefix " + scenario_.prefix + "\n";
  r += "library reboots " + std::to_string(reboots_) + " unlearns " + std::to_string(unlearns_) +
       "\n";
  r += "library commands" + CommandCounts(CommandsTo("library")) + "\n";
  for (const Board& board : boards_) {
    const std::string name = "board " + board.id.Name();
    if (!board.present) {
      r += name + " absent\n";
      continue;
    }
    r += name + " present\n";
    for (const Area area : {Area::kApplication, Area::kBoot}) {
      const ChainReading chain = FollowChain(board.memory, area);
      r += name + (area == Area::kApplication ? " application" : " boot") + " personality 0x" +
           Hex(chain.personality, 4, false) + " version \"" + VersionForDisplay(chain.version) +
           "\"\n";
    }
    std::string written;
    for (const AddressRange& range : board.memory.WrittenRanges())
      written += " " + Hex8(range.first) + "-" + Hex8(range.last);
    r += name + " written" + (written.empty() ? " none" : written) + "\n";
    for (const DownloadRecord& d : downloads_) {
      if (d.board != board.id) continue;
      r += name + " download " + d.word + " at " + Hex8(d.loadAddress) + " bytes " +
           std::to_string(d.bytes) + " blocks " + std::to_string(d.blocks) + " requests " +
           std::to_string(d.requests) + " checksum-errors " + std::to_string(d.checksumErrors) +
           " asked-again " + std::to_string(d.askedAgain) + " " +
           std::string(OutcomeName(d.outcome)) + "\n";
    }
    r += name + " commands" + CommandCounts(CommandsTo(board.id.Name())) + "\n";
  }
  return r;
}

}  // namespace dl::sim
