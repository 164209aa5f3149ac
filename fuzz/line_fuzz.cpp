// The far end of the serial line is the fuzzer's input while the program runs a request list
// against it, in-process on the fake platform with its virtual clock.
//
// Input: the first byte picks the request list (line_cases.h); the rest is what the library says,
// in the format of line_script.h. Every write of the host is checked as it happens:
//   - every write is one of the commands the program sends, a send-bytes or send-checksum reply,
//     or the data of a send-bytes reply;
//   - a send-bytes reply carries exactly the image's bytes at its offset and never reaches past
//     the image's end (nor does a send-checksum reply, whose sum must be right), and a download
//     command names the image's load address;
//   - no "WF" goes to a board after a read of it failed since it was connected. A read has failed
//     for certain when the program said "Wrong address", when no ">RB" came before the host's
//     next write, when the echo was not the address or the value did not come whole (ended by a
//     character that is no digit) or did not fit a byte, when a character read of the reply ran
//     out (a read request of 7 s or more ends the character time limit), or when the ">RB" came
//     after the reply's overall limit. A read that failed only through several shorter read
//     requests adding up (the attach's 6 s, never used for memory reads) is not seen;
//   - a personality is written (high byte, then low byte at the next address) only to the board
//     being updated (the one of the last download command, or one the identity pass changes), and
//     only with the value its request gives (a drive sled that reported 0xF5FF keeps that), or,
//     without one, with the value the board reported as its personality ("Board personality =
//     0x..."), which in turn must be what its last two reads delivered; the clearing of an old
//     version writes 0.
// At the end: the exit code is 0, 1 or 2, the port is closed, and the virtual clock stayed within
// a bound made of the script's own pauses and a budget per board the request list may touch.
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download/download_main.h"
#include "line_cases.h"
#include "line_script.h"
#include "monitor/memory_commands.h"
#include "platform/fake/fake_platform.h"
#include "serial/com_port.h"

namespace dl::fuzz {

namespace {

using std::chrono::hours;

// Time a run may take besides the script's pauses: attaching (with the reboot's 140 s),
// the library's information and identity, the closing commands and a late unlearn with a
// second attach...
constexpr Micros kRunBudget = hours(4);
// ...and per board: a connect, up to about eighty memory reads of at most three character time
// limits (61 s) each, a download with its one restart, the reboot after boot code, a disconnect.
constexpr Micros kBoardBudget = hours(8);
// A read request at least this long ends a character read when it runs out.
constexpr std::uint32_t kEndingReadTimeoutMs = kComCharLimitMs + 1000;

struct Stats {
  std::uint64_t runs = 0;
  std::uint64_t reads = 0;
  std::uint64_t readRequests = 0;
  std::uint64_t failedReads = 0;
  std::uint64_t memoryWrites = 0;
  std::uint64_t blocks = 0;
  std::uint64_t downloads = 0;
  std::uint64_t exitCodes[3] = {};
  Micros longest{0};
};
Stats stats;

void PrintStats() {
  std::fprintf(stderr,
               "line_fuzz: %llu runs; memory reads %llu (%llu failed), WF %llu, download "
               "commands %llu, send-bytes replies with data %llu; exit codes 0/1/2: %llu/%llu/"
               "%llu; longest run %lld s of virtual time; read requests %llu\n",
               static_cast<unsigned long long>(stats.runs),
               static_cast<unsigned long long>(stats.reads),
               static_cast<unsigned long long>(stats.failedReads),
               static_cast<unsigned long long>(stats.memoryWrites),
               static_cast<unsigned long long>(stats.downloads),
               static_cast<unsigned long long>(stats.blocks),
               static_cast<unsigned long long>(stats.exitCodes[0]),
               static_cast<unsigned long long>(stats.exitCodes[1]),
               static_cast<unsigned long long>(stats.exitCodes[2]),
               static_cast<long long>(
                   std::chrono::duration_cast<std::chrono::seconds>(stats.longest).count()),
               static_cast<unsigned long long>(stats.readRequests));
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "line_fuzz: %s\n", what.c_str());
  std::abort();
}

std::string Shown(std::string_view bytes) {
  std::string text;
  for (const char c : bytes.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '\\') {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
      text += escaped;
    }
  }
  return bytes.size() > 80 ? text + "..." : text;
}

std::int64_t Seconds(Micros t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t).count();
}

// --- What the host writes, as the program forms it (lower-case hexadecimal).

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool Literal(std::string_view what) {
    if (!text_.substr(at_).starts_with(what)) return false;
    at_ += what.size();
    return true;
  }
  bool Char(char& c) {
    if (at_ >= text_.size()) return false;
    c = text_[at_++];
    return true;
  }
  // `digits` lower-case hexadecimal digits, or (0) one to eight of them.
  bool Hex(std::uint32_t& value, std::size_t digits = 0) {
    value = 0;
    std::size_t n = 0;
    while (at_ < text_.size() && (digits == 0 || n < digits)) {
      const char c = text_[at_];
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else {
        break;
      }
      value = value * 16 + digit;
      ++at_;
      ++n;
    }
    return digits == 0 ? n >= 1 && n <= 8 : n == digits;
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// --- Memory reads as the program takes their replies off the line.

bool IsBlank(char c) {
  return c == '\r' || c == '\n' || c == ' ' || c == '\t';
}

unsigned ReplyDigit(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 16;
}

// A number as the program reads it: blanks skipped, a digit first, digits (either case) up to a
// character that is no digit, which is taken too. False when the bytes end first or no digit
// comes first.
bool TakeNumber(std::string_view bytes, std::size_t& at, std::uint32_t& value) {
  while (at < bytes.size() && IsBlank(bytes[at]))
    ++at;
  if (at >= bytes.size() || ReplyDigit(bytes[at]) > 15) return false;
  value = 0;
  for (; at < bytes.size(); ++at) {
    const unsigned digit = ReplyDigit(bytes[at]);
    if (digit > 15) {
      ++at;
      return true;
    }
    value = value * 16 + digit;
  }
  return false;
}

struct ReadRequest {
  std::size_t position;  // bytes of the reply taken before it
  std::uint32_t timeoutMs;
};

// One "RB" and what the line gave the host until its next write.
struct MemoryRead {
  std::uint32_t address = 0;
  Micros askedAt{0};
  std::string taken;
  std::vector<Micros> takenAt;
  std::vector<ReadRequest> ranOut;  // read requests that ended without a byte
  bool wrongAddressSaid = false;
};

// Why the read failed for certain, or nullptr when it may have succeeded (with the value it gave);
// `clean` tells whether it succeeded for certain (the reply whole and in time, no read request
// ran out before its end).
const char* CertainFailure(const MemoryRead& read, bool& clean, std::uint32_t& value) {
  clean = false;
  value = 0;
  const std::size_t keyword = read.taken.find(">RB");
  if (keyword == std::string::npos) return "no \">RB\" came";
  // The overall limit is tested before each character; the one before the 'B' comes when the 'R'
  // has been taken.
  if ((Seconds(read.takenAt[keyword + 1]) - Seconds(read.askedAt)) * 1000 >
      static_cast<std::int64_t>(kMemoryCommandLimitMs))
    return "the \">RB\" came after the overall limit";
  std::size_t at = keyword + 3;
  std::uint32_t echo = 0;
  if (!TakeNumber(read.taken, at, echo)) return "the address echo did not come whole";
  if (echo != read.address) return "the address echo was another address";
  if (!TakeNumber(read.taken, at, value)) return "the value did not come whole";
  if (value > 0xFF) return "the value does not fit a byte";
  bool anyRanOut = false;
  for (const ReadRequest& request : read.ranOut) {
    if (request.position >= at) continue;  // after the reply was whole
    anyRanOut = true;
    if (request.timeoutMs >= kEndingReadTimeoutMs) return "a character read ran out";
  }
  clean = !anyRanOut;
  return nullptr;
}

// --- The watch on the line.

class LineWatch final : public ScriptPeer {
 public:
  LineWatch(Script script, const LineCase& c, fake::FakePlatform& fake)
      : ScriptPeer(std::move(script)), case_(c), fake_(fake) {}

  void Receive(std::span<const std::uint8_t> bytes, Micros now) override {
    const std::string_view write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (dataDue_) {
      CheckData(write);
    } else {
      CloseRead();
      CheckCommand(write, now);
    }
    ScriptPeer::Receive(bytes, now);
  }

  std::optional<Micros> NextByteAt(Micros now) override {
    const std::optional<Micros> ready = ScriptPeer::NextByteAt(now);
    const std::uint32_t timeoutMs = fake_.serial.readTimeoutMs;
    if (read_ && (!ready || *ready > now + std::chrono::milliseconds(timeoutMs)))
      read_->ranOut.push_back({read_->taken.size(), timeoutMs});
    return ready;
  }

  std::uint8_t TakeByte(Micros now) override {
    const std::uint8_t b = ScriptPeer::TakeByte(now);
    if (read_) {
      read_->taken += static_cast<char>(b);
      read_->takenAt.push_back(now);
    }
    return b;
  }

  // After the run: the last read is judged, and no send-bytes reply lacks its data.
  void Finish() {
    CloseRead();
    if (dataDue_) Fail("a send-bytes reply ended the run without its data");
  }

 private:
  struct Download {
    bool boot = false;
    char board[2] = {' ', ' '};
    const std::vector<std::uint8_t>* image = nullptr;
  };
  struct Block {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };

  // Whatever the console said since the last write: "Wrong address" belongs to the read then
  // open.
  void NoteConsole() {
    const std::string& output = fake_.terminal.output;
    if (output.find("Wrong address", consoleSeen_) != std::string::npos) {
      if (!read_) Fail("\"Wrong address\" was said without a memory read");
      read_->wrongAddressSaid = true;
    }
    consoleSeen_ = output.size();
  }

  void CloseRead() {
    NoteConsole();
    if (!read_) return;
    ++stats.reads;
    bool clean = false;
    std::uint32_t value = 0;
    const char* why = CertainFailure(*read_, clean, value);
    if (why == nullptr && read_->wrongAddressSaid) {
      if (clean) {
        Fail("\"Wrong address\" for the read of " + Format("%lx", (unsigned long)read_->address) +
             " whose reply came whole: " + Shown(read_->taken));
      }
      why = "the program said \"Wrong address\"";
    }
    if (why != nullptr) {
      ++stats.failedReads;
      if (!readFailed_)
        readFailed_ = Format("RB %lx: %s (reply \"%s\")", (unsigned long)read_->address, why,
                             Shown(read_->taken).c_str());
    } else {
      lastReads_[0] = lastReads_[1];
      lastReads_[1] = ByteRead{read_->address, value};
    }
    read_.reset();
    NoteStatements();
  }

  // What the program said it found or does since the last look: a board's personality (which
  // must be what the two reads before it gave: the low byte at P + 1, then the high byte at P),
  // and the clearing of an old version, whose write follows.
  void NoteStatements() {
    const std::string& output = fake_.terminal.output;
    for (;;) {
      const std::size_t line = output.find('\n', statementsSeen_);
      if (line == std::string::npos) return;
      const std::string_view text(output.data() + statementsSeen_, line - statementsSeen_);
      statementsSeen_ = line + 1;
      if (text == "Clearing old application code.") {
        clearDue_ = true;
        continue;
      }
      for (const std::string_view said :
           {"Board personality = 0x", "Board personality is currently = 0x"}) {
        if (!text.starts_with(said)) continue;
        const auto value = static_cast<std::uint16_t>(
            std::strtoul(std::string(text.substr(said.size())).c_str(), nullptr, 16));
        const ByteRead low = lastReads_[0];
        const ByteRead high = lastReads_[1];
        if (high.address + 1 != low.address || value != (high.value << 8 | low.value))
          Fail("\"" + std::string(text) + "\" is not what the board's last reads gave");
        if (connected_) current_[*connected_] = value;
      }
    }
  }

  // A WF that is not the clearing of a version writes a personality, high byte first.
  void CheckPersonalityWrite(std::uint32_t address, std::uint32_t value, std::string_view write) {
    if (clearDue_) {
      clearDue_ = false;
      if (value != 0) Fail("the clearing of a version writes another value: " + Shown(write));
      return;
    }
    if (!connected_) Fail("a WF with no board connected: \"" + Shown(write) + "\"");
    const Board board = *connected_;
    if (updating_ ? updating_->board != board : !IdentityFor(case_, board[0], board[1]).has_value())
      Fail("a personality write to a board that is not being updated: \"" + Shown(write) + "\"");
    const auto current = current_.find(board);
    if (current == current_.end())
      Fail("a personality write to a board that did not report one: \"" + Shown(write) + "\"");
    std::uint16_t allowed = current->second;
    const std::optional<std::uint16_t> requested = IdentityFor(case_, board[0], board[1]);
    if (requested && !(updating_ && updating_->boot)) {
      const bool keptSled = board[0] == 'S' && current->second == 0xF5FF;
      allowed = keptSled ? 0xF5FF : *requested;
    }
    if (!highWritten_) {
      if (value != allowed >> 8u)
        Fail(Format("a personality's high byte %lx where %04x was due: ", (unsigned long)value,
                    allowed) +
             Shown(write));
      highWritten_ = address;
      return;
    }
    if (address != *highWritten_ + 1 || value != (allowed & 0xFFu))
      Fail(Format(
          "a personality's low byte %lx at %lx where %04x was due after the high byte at "
          "%lx",
          (unsigned long)value, (unsigned long)address, allowed, (unsigned long)*highWritten_));
    highWritten_.reset();
  }

  void CheckCommand(std::string_view write, Micros now) {
    static constexpr std::string_view kFixed[] = {"\r\n\r\n",    "\n\n\n",   "CO 0\r\n",
                                                  "ver\r\n",     "perr\r\n", "reboot\r\n",
                                                  "unlearn\r\n", "RU\r\n",   "SS 0 \r\n"};
    for (const std::string_view fixed : kFixed) {
      if (write == fixed) return;
    }
    Cursor cursor(write);
    char a = 0;
    char b = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    if (write == "CO 0\r\n") {
      connected_.reset();
      return;
    }
    if (cursor.Literal("CO ") && cursor.Char(a) && cursor.Char(b) && cursor.Literal("\r\n") &&
        cursor.AtEnd()) {
      if (highWritten_) Fail("half a personality was written before \"" + Shown(write) + "\"");
      readFailed_.reset();  // a board connected afresh
      download_.reset();
      connected_ = Board{a, b};
      if (updating_ && updating_->board != *connected_) updating_.reset();
      return;
    }
    cursor = Cursor(write);
    if (cursor.Literal("RB ") && cursor.Hex(x) && cursor.Literal(" \r\n") && cursor.AtEnd()) {
      read_ = MemoryRead{};
      read_->address = x;
      read_->askedAt = now;
      return;
    }
    cursor = Cursor(write);
    if (cursor.Literal("WF ") && cursor.Hex(x) && cursor.Literal(" ") && cursor.Hex(y) &&
        cursor.Literal(" \r\n") && cursor.AtEnd()) {
      if (readFailed_)
        Fail("\"" + Shown(write) + "\" after a failed read of the board: " + *readFailed_);
      CheckPersonalityWrite(x, y, write);
      ++stats.memoryWrites;
      return;
    }
    cursor = Cursor(write);
    const bool boot = write.starts_with("DB ");
    if ((boot || write.starts_with("DL ")) && cursor.Literal(boot ? "DB " : "DL ") &&
        cursor.Char(a) && cursor.Char(b) && cursor.Literal(" ") && cursor.Hex(x, 8) &&
        cursor.Literal(" \r\n") && cursor.AtEnd()) {
      StartDownload(boot, a, b, x, write);
      return;
    }
    cursor = Cursor(write);
    if (cursor.Literal(">SB ") && cursor.Char(a) && cursor.Char(b) && cursor.Literal(" ") &&
        cursor.Hex(x, 8) && cursor.Literal(" ") && cursor.Hex(y, 8) && cursor.Literal(" ") &&
        cursor.AtEnd()) {
      const Download& download = Answering(a, b, write);
      CheckRange(download, x, y, write);
      if (y != 0) dataDue_ = Block{x, y};
      return;
    }
    cursor = Cursor(write);
    if (cursor.Literal(">SC ") && cursor.Char(a) && cursor.Char(b) && cursor.Literal(" ") &&
        cursor.Hex(x, 8) && cursor.Literal(" ") && cursor.Hex(y, 8) && cursor.Literal(" ") &&
        cursor.Hex(z, 8) && cursor.Literal(" \n") && cursor.AtEnd()) {
      const Download& download = Answering(a, b, write);
      CheckRange(download, x, y, write);
      std::uint32_t sum = 0;
      for (std::uint32_t i = 0; i < y; ++i)
        sum += (*download.image)[x + i];
      if (sum != z) Fail("a wrong checksum: \"" + Shown(write) + "\"");
      return;
    }
    Fail("a write the program never sends: \"" + Shown(write) + "\"");
  }

  void StartDownload(bool boot, char letter, char number, std::uint32_t loadAddress,
                     std::string_view write) {
    Download download;
    download.boot = boot;
    download.board[0] = letter;
    download.board[1] = number;
    download.image = ImageFor(case_, boot, letter);
    if (download.image == nullptr)
      Fail("a download the request list does not ask for: \"" + Shown(write) + "\"");
    const bool numbered = letter == 'S';
    if (numbered ? (number < '1' || number > '6') : number != ' ')
      Fail("a download to a board that does not exist: \"" + Shown(write) + "\"");
    if (loadAddress != LoadAddressFor(boot, letter))
      Fail("a download to another load address: \"" + Shown(write) + "\"");
    download_ = download;
    updating_ = Updating{Board{letter, number}, boot};
    ++stats.downloads;
  }

  const Download& Answering(char letter, char number, std::string_view write) {
    if (!download_) Fail("a reply to a request without a download: \"" + Shown(write) + "\"");
    if (download_->board[0] != letter || download_->board[1] != number)
      Fail("a reply for another board than the download's: \"" + Shown(write) + "\"");
    return *download_;
  }

  void CheckRange(const Download& download, std::uint32_t offset, std::uint32_t count,
                  std::string_view write) {
    // A count of 0 sends nothing, wherever it starts (beyond the end, it is the answer).
    const std::uint64_t size = download.image->size();
    if (count != 0 && std::uint64_t{offset} + count > size)
      Fail("a reply that reaches past the image's end (" + std::to_string(size) + " bytes): \"" +
           Shown(write) + "\"");
  }

  void CheckData(std::string_view write) {
    const Block block = *dataDue_;
    dataDue_.reset();
    const std::vector<std::uint8_t>& image = *download_->image;
    if (write.size() != block.count)
      Fail(Format("send-bytes data of %zu bytes after a header of %lu", write.size(),
                  (unsigned long)block.count));
    if (std::memcmp(write.data(), image.data() + block.offset, write.size()) != 0)
      Fail(Format("send-bytes data that is not the image's at offset %lx",
                  (unsigned long)block.offset));
    ++stats.blocks;
  }

  using Board = std::array<char, 2>;  // as the line names it: "M ", "S3"
  struct Updating {
    Board board{};
    bool boot = false;
  };
  struct ByteRead {
    std::uint32_t address = 0;
    std::uint32_t value = 0;
  };

  const LineCase& case_;
  fake::FakePlatform& fake_;
  std::size_t consoleSeen_ = 0;
  std::size_t statementsSeen_ = 0;
  std::array<ByteRead, 2> lastReads_{};  // the two last reads that may have succeeded, in order
  std::optional<Board> connected_;
  std::optional<Updating> updating_;        // the board of the last download command, until another
  std::map<Board, std::uint16_t> current_;  // each board's personality as it last reported it
  bool clearDue_ = false;
  std::optional<std::uint32_t> highWritten_;  // where a personality's high byte went
  std::optional<MemoryRead> read_;
  std::optional<std::string> readFailed_;  // since the board's connect: which read, and why
  std::optional<Download> download_;
  std::optional<Block> dataDue_;
};

}  // namespace

}  // namespace dl::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  std::atexit(dl::fuzz::PrintStats);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace dl::fuzz;
  if (size == 0) return 0;
  const std::span<const LineCase> cases = LineCases();
  const LineCase& c = cases[bytes[0] % cases.size()];
  Script script = ParseScript({bytes + 1, size - 1});
  const Micros bound = std::chrono::milliseconds(script.totalDelayMs) + kRunBudget +
                       kBoardBudget * c.boardOperations;

  dl::fake::FakePlatform fake;
  PutFiles(c, fake.files);
  LineWatch watch(std::move(script), c, fake);
  fake.serial.peer = &watch;
  const std::vector<std::string> args = ArgumentsOf(c);
  const int code = dl::DownloadMain(fake.Get(), args, OptionsOf(c));
  watch.Finish();
  // To see what a reproducer does: LINE_FUZZ_SHOW=1 line_fuzz FILE
  if (std::getenv("LINE_FUZZ_SHOW") != nullptr)
    std::fprintf(stderr, "%s\n[exit code %d after %lld s]\n", fake.terminal.output.c_str(), code,
                 static_cast<long long>(Seconds(fake.clock.now)));

  if (code < 0 || code > 2) Fail("exit code " + std::to_string(code));
  if (fake.serial.isOpen || fake.serial.opens > 1) Fail("the port was left open or opened twice");
  if (fake.clock.now > bound)
    Fail("the run took " + std::to_string(Seconds(fake.clock.now)) + " s of virtual time");
  ++stats.runs;
  stats.readRequests += static_cast<std::uint64_t>(fake.serial.reads);
  ++stats.exitCodes[code];
  if (fake.clock.now > stats.longest) stats.longest = fake.clock.now;
  return 0;
}
