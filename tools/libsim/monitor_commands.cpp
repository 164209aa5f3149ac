// What the monitors do with a command line: routing, version and serial number, unlearn, memory
// bytes, downloads, restarts. Every reply ends with the prompt, so that with echo on the prompt
// and the echo of the next command make the ">CO 0", ">RB" and ">WF" the host waits for.
#include "library_model.h"
#include "monitor_words.h"

namespace dl::sim {

namespace {

std::chrono::milliseconds Ms(std::uint32_t ms) {
  return std::chrono::milliseconds(ms);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// Version bytes as a monitor would print them in a listing: unprintable bytes as dots.
std::string Printable(const std::array<std::uint8_t, kVersionLength>& version) {
  std::string text;
  for (const std::uint8_t b : version)
    text += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
  return text;
}

}  // namespace

void LibraryModel::RunCommand(const std::string& line, Micros at) {
  const std::vector<std::string> words = Words(line);
  const Micros replyAt = at + Ms(scenario_.replyDelayMs);
  if (words.empty()) {
    Say({Prompt()}, replyAt);
    return;
  }
  const std::string word = UpperCase(words[0]);
  const std::vector<std::string> args(words.begin() + 1, words.end());
  commands_.push_back({at, word == "CO" ? "library" : ServingName(), line});

  if (word == "CO") {
    Connect(args, replyAt);
  } else if (word == "RB") {
    ReadByteCommand(args, replyAt);
  } else if (word == "WF") {
    WriteByteCommand(args, replyAt);
  } else if (word == "DL" || word == "DB") {
    StartDownload(word, args, replyAt);
  } else if (word == "VER" && scenario_.hasVer) {
    Version(replyAt);
  } else if (word == "PERR") {
    SerialOnly(replyAt);
  } else if (word == "UNLEARN") {
    Unlearn(replyAt);
  } else if (word == "REBOOT") {
    Reboot(replyAt);
  } else if (word == "RU" || word == "SS") {
    Say({Prompt()}, replyAt);  // noted above; nothing to say
  } else {
    Unknown(words[0], replyAt);
  }
}

void LibraryModel::Unknown(const std::string& word, Micros at) {
  Say({{"Unknown command: " + word + "\r\n"}, Prompt()}, at);
}

void LibraryModel::Connect(const std::vector<std::string>& args, Micros at) {
  std::string name;
  for (const std::string& arg : args)
    name += arg;
  if (name == "0") {
    routed_.reset();
    if (scenario_.echo) {
      Say({Prompt()}, at);  // the prompt and the echo already read ">CO 0"
    } else {
      Say({{">CO 0\r\n"}, Prompt()}, at);
    }
    return;
  }
  const auto board = ParseBoardName(name);
  const bool mainIgnores =
      scenario_.mainNoConnect == MainConnectFault::kAlways ||
      (scenario_.mainNoConnect == MainConnectFault::kUntilReboot && reboots_ == 0);
  if (board && *board == BoardId{'M', 0} && mainIgnores) return;
  if (board && Present(*board)) {
    routed_ = board;
    Say({{"ALIVE\r\n"}, Prompt()}, at);
    return;
  }
  // The library tries the board for a while, then gives up and drops the routing.
  routed_.reset();
  if (scenario_.absentReply == AbsentReply::kSilent) return;
  Say({{"No answer from board " + name + "\r\n>CO 0\r\n"}, Prompt()}, at + Ms(scenario_.absentMs));
}

void LibraryModel::ReadByteCommand(const std::vector<std::string>& args, Micros at) {
  const auto address = args.size() == 1 ? ParseHex(args[0]) : std::nullopt;
  if (!address) {
    Say({{"Bad address\r\n"}, Prompt()}, at);
    return;
  }
  const std::string value = Hex(BoardAt(Serving()).memory.Read(*address), 2, scenario_.upperHex);
  if (scenario_.echo) {
    // The echo carried ">RB" and the address; the value must follow it directly.
    Say({{value + "\r\n", false}, Prompt()}, at);
  } else {
    Say({{">RB " + Hex(*address, 0, scenario_.upperHex) + " " + value + "\r\n"}, Prompt()}, at);
  }
}

void LibraryModel::WriteByteCommand(const std::vector<std::string>& args, Micros at) {
  const auto address = args.size() == 2 ? ParseHex(args[0]) : std::nullopt;
  const auto value = args.size() == 2 ? ParseHex(args[1]) : std::nullopt;
  if (!address || !value || *value > 0xFF) {
    Say({{"Bad address or value\r\n"}, Prompt()}, at);
    return;
  }
  BoardAt(Serving()).memory.WriteByte(*address, static_cast<std::uint8_t>(*value));
  if (scenario_.echo) {
    Say({Prompt()}, at);
  } else {
    Say({{">WF " + Hex(*address, 0, scenario_.upperHex) + " " + Hex(*value, 2, scenario_.upperHex) +
          "\r\n"},
         Prompt()},
        at);
  }
}

void LibraryModel::StartDownload(const std::string& word, const std::vector<std::string>& args,
                                 Micros at) {
  const auto board = args.size() == 2 ? ParseBoardName(args[0]) : std::nullopt;
  const auto address = args.size() == 2 ? ParseHex(args[1]) : std::nullopt;
  if (!board || !address) {
    Say({{"Bad download command\r\n"}, Prompt()}, at);
    return;
  }
  if (*board != Serving()) {
    Say({{"Not connected to board " + board->Name() + "\r\n"}, Prompt()}, at);
    return;
  }
  DownloadRecord record;
  record.board = *board;
  record.word = word;
  record.loadAddress = *address;
  downloads_.push_back(record);
  ++downloadsStarted_;
  const bool silent =
      scenario_.silentAfterRequests &&
      (scenario_.silentAttempts == 0 || downloadsStarted_ <= scenario_.silentAttempts);
  session_ = std::make_unique<DownloadSession>(scenario_, BoardAt(*board).memory, downloads_.back(),
                                               silent);
  // Without echo the prompt still stands at the start of the line; the requests must begin on a
  // line of their own, or the host drops the first one with the prompt's line.
  if (!scenario_.echo) Echo("\r\n", at);
  Say(session_->Start(at), at);
}

void LibraryModel::Version(Micros at) {
  const std::string main = Printable(Chain({'M', 0}, Area::kApplication).version);
  const std::string display = Printable(Chain({'D', 0}, Area::kApplication).version);
  Say({{"Library monitor, firmware revisions\r\n"
        "Serial Number: " +
        scenario_.serialNumber +
        "\r\n"
        "MAIN:     " +
        main +
        "\r\n"
        "DISPLAY:  0x" +
        scenario_.prefix + "  " + display + "\r\n"},
       Prompt()},
      at);
}

void LibraryModel::SerialOnly(Micros at) {
  Say({{"Serial Number: " + scenario_.serialNumber + "\r\nError log empty\r\n"}, Prompt()}, at);
}

void LibraryModel::Unlearn(Micros at) {
  ++unlearns_;
  Say({{"Resetting learned positions... done\r\n"}, Prompt()}, at);
}

}  // namespace dl::sim
