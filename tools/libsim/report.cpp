// The report of what the boards hold after a run: one fact per line, every line beginning with
// what it is about, so that a person can read it and a test can look for a line.
#include <map>

#include "crc32.h"
#include "library_model.h"
#include "monitor_words.h"

namespace dl::sim {

namespace {

// Ranges this short show their bytes as well as their CRC (a personality, a cleared version).
constexpr std::size_t kShownBytes = 16;

std::string Hex8(std::uint32_t value) {
  return "0x" + Hex(value, 8, false);
}

// The command words a target heard and acted on, with their counts.
std::string CommandCounts(const std::vector<CommandRecord>& commands, std::string_view target) {
  std::map<std::string, int> counts;
  for (const CommandRecord& record : commands) {
    if (record.target != target || record.malformed) continue;
    const std::string& line = record.line;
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

// Where each "SS" and Run command went, in order ("SS:library RU:library"; "SS:M RU:M" when a
// board was still connected): the closing commands are meant for the library.
std::string ClosingCommands(const std::vector<CommandRecord>& commands) {
  std::string text;
  for (const CommandRecord& record : commands) {
    if (record.malformed) continue;
    const std::size_t start = record.line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    const std::size_t end = record.line.find_first_of(" \t", start);
    const std::string word = UpperCase(record.line.substr(start, end - start));
    if (word == "SS" || word == "RU") text += " " + word + ":" + record.target;
  }
  return text.empty() ? " none" : text;
}

std::string RangeLine(const std::string& name, const BoardMemory& memory, AddressRange range) {
  const std::vector<std::uint8_t> bytes = memory.Bytes(range);
  std::string line = name + " range " + Hex8(range.first) + "-" + Hex8(range.last) + " length " +
                     std::to_string(bytes.size()) + " crc32 " + Hex8(Crc32(bytes));
  if (bytes.size() <= kShownBytes) {
    line += " bytes ";
    for (const std::uint8_t b : bytes)
      line += Hex(b, 2, false);
  }
  return line + "\n";
}

std::string DownloadLines(const std::string& name, const DownloadRecord& d) {
  std::string r = name + " download " + d.word + " at " + Hex8(d.loadAddress) + " bytes " +
                  std::to_string(d.bytes) + " blocks " + std::to_string(d.blocks) + " requests " +
                  std::to_string(d.requests) + " checksum-errors " +
                  std::to_string(d.checksumErrors) + " asked-again " +
                  std::to_string(d.askedAgain) + " " + std::string(OutcomeName(d.outcome)) + "\n";
  if (d.repeats != 0 || d.beyondEndCount) {
    r += name + " download-probes repeats " + std::to_string(d.repeats) + " repeat-mismatches " +
         std::to_string(d.repeatMismatches) + " beyond-end-count " +
         (d.beyondEndCount ? Hex8(*d.beyondEndCount) : std::string("none")) + "\n";
  }
  return r;
}

}  // namespace

std::string LibraryModel::Report() const {
  std::string r;
  r += "library serial " + scenario_.serialNumber + " prefix " + scenario_.prefix + "\n";
  r += "library reboots " + std::to_string(reboots_) + " unlearns " + std::to_string(unlearns_) +
       "\n";
  // What changes a library, counted in one line: a run that only reads leaves every count at 0.
  std::uint32_t writes = 0;
  for (const Board& board : boards_)
    writes += board.writes;
  r += "library changes memory-writes " + std::to_string(writes) + " downloads " +
       std::to_string(downloads_.size()) + " unlearns " + std::to_string(unlearns_) + " reboots " +
       std::to_string(reboots_) + "\n";
  r += "library commands" + CommandCounts(commands_, "library") + "\n";
  r += "library closing-commands" + ClosingCommands(commands_) + "\n";
  const std::vector<CommandRecord> malformed = MalformedCommands();
  r += "library malformed " + std::to_string(malformed.size()) + "\n";
  for (const CommandRecord& record : malformed)
    r += "library malformed-line " + record.target + " \"" + Escaped(record.line + record.ending) +
         "\"\n";
  if (scenario_.dropToHostEvery != 0 || scenario_.dropFromHostEvery != 0) {
    r += "library line-losses to-host " + std::to_string(LostToHost()) + " from-host " +
         std::to_string(LostFromHost()) + "\n";
  }
  if (hungUp_) r += "library hung-up\n";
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
    r += name + " memory crc32 " + Hex8(board.memory.ContentCrc32()) + "\n";
    const std::vector<AddressRange> ranges = board.memory.WrittenRanges();
    std::string written;
    for (const AddressRange& range : ranges)
      written += " " + Hex8(range.first) + "-" + Hex8(range.last);
    r += name + " written" + (written.empty() ? " none" : written) + "\n";
    for (const AddressRange& range : ranges)
      r += RangeLine(name, board.memory, range);
    for (const DownloadRecord& d : downloads_) {
      if (d.board == board.id) r += DownloadLines(name, d);
    }
    r += name + " commands" + CommandCounts(commands_, board.id.Name()) + "\n";
    if (!board.faultHits.empty()) {
      r += name + " faults";
      for (const auto& [fault, hits] : board.faultHits)
        r += " " + fault + "=" + std::to_string(hits);
      r += "\n";
    }
  }
  return r;
}

}  // namespace dl::sim
