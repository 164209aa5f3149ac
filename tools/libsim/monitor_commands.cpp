// What the monitors do with a command line: routing, version and serial number, unlearn,
// downloads, restarts (memory bytes: memory_commands.cpp). Every reply ends with the prompt, so
// that with echo on the prompt and the echo of the next command make the ">CO 0", ">RB" and ">WF"
// the host waits for. A strict monitor first checks that the line is exactly as a host forms it.
#include "command_forms.h"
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

void LibraryModel::RunCommand(const std::string& line, std::string_view ending, Micros at) {
  const std::vector<std::string> words = Words(line);
  const Micros replyAt = at + Ms(scenario_.replyDelayMs);
  const bool malformed = scenario_.strict && !line.empty() && !IsExactCommand(line, ending);
  if (words.empty() && !malformed) {
    Say({Prompt()}, replyAt);
    return;
  }
  babble_.reset();  // a command cuts a babbling monitor short
  const std::string word = words.empty() ? std::string() : UpperCase(words[0]);
  commands_.push_back(
      {at, word == "CO" ? "library" : ServingName(), line, std::string(ending), malformed});
  const auto babble = scenario_.babbleOn.find(word);
  if (babble == scenario_.babbleOn.end()) {
    Dispatch(word, words, malformed, replyAt);
    return;
  }
  // The monitor talks first (or for ever): whatever the command has it say waits behind that.
  deferred_.emplace();
  Dispatch(word, words, malformed, replyAt);
  Utterance after = std::move(*deferred_);
  deferred_.reset();
  if (babble_) {  // the command's own babble (a fault) comes after ours
    after.insert(after.end(), babble_->after.begin(), babble_->after.end());
    babble_.reset();
  }
  StartBabble(babble->second, std::move(after), replyAt);
}

void LibraryModel::Dispatch(const std::string& word, const std::vector<std::string>& words,
                            bool malformed, Micros replyAt) {
  if (malformed) {
    Unknown(words.empty() ? std::string() : words[0], replyAt);
    return;
  }
  const std::vector<std::string> args(words.begin() + 1, words.end());

  if (word == "CO") {
    Connect(args, replyAt);
  } else if (word == "RB") {
    ReadByteCommand(args, replyAt);
  } else if (word == "WF") {
    WriteByteCommand(args, replyAt);
  } else if (word == "DL" || word == "DB") {
    StartDownload(word, args, replyAt);
  } else if (word == "VER" || word == "PERR") {
    if (VersionQueryUnanswered()) return;
    if (word == "PERR") {
      SerialOnly(replyAt);
    } else if (scenario_.hasVer) {
      Version(replyAt);
    } else {
      Unknown(words[0], replyAt);
    }
  } else if (word == "UNLEARN") {
    Unlearn(replyAt);
  } else if (word == "REBOOT") {
    Reboot(replyAt);
  } else if (word == "RU" || word == "SS") {
    if (word == "RU") runReceived_ = runSinceReboot_ = true;
    Say({Prompt()}, replyAt);  // noted above; nothing to say
  } else {
    Unknown(words[0], replyAt);
  }
}

// A library that is not in Run mode yet does not answer its version query at all.
bool LibraryModel::VersionQueryUnanswered() {
  ++versionQueries_;
  switch (scenario_.verSilence) {
    case VerSilence::kNever:
      return false;
    case VerSilence::kAlways:
      return true;
    case VerSilence::kUntilRun:
      return !runReceived_;
    case VerSilence::kFirstAsks:
      return versionQueries_ <= scenario_.verSilentAsks;
  }
  return false;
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
      (scenario_.mainNoConnect == MainConnectFault::kUntilReboot && reboots_ == 0) ||
      (scenario_.mainNoConnect == MainConnectFault::kAfterRun && runSinceReboot_);
  if (board && *board == BoardId{'M', 0} && mainIgnores) return;
  if (board && Present(*board)) {
    routed_ = board;
    const Utterance greeting{{"ALIVE\r\n"}, Prompt()};
    if (const auto babble = SetupOf(*board).faults.connectBabbleMs) {
      NoteFault(*board, "connect_babble");
      StartBabble(*babble, greeting, at);
      return;
    }
    Say(greeting, at);
    return;
  }
  // The library tries the board for a while, then gives up and drops the routing.
  routed_.reset();
  if (scenario_.absentReply == AbsentReply::kSilent) return;
  Say({{"No answer from board " + name + "\r\n>CO 0\r\n"}, Prompt()}, at + Ms(scenario_.absentMs));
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
  session_ = std::make_unique<DownloadSession>(scenario_, PlanDownload(*board),
                                               BoardAt(*board).memory, downloads_.back());
  // Without echo the prompt still stands at the start of the line; the requests must begin on a
  // line of their own, or the host drops the first one with the prompt's line.
  if (!scenario_.echo) Echo("\r\n", at);
  Say(session_->Start(at), at);
  if (session_->Hashing()) StartMarks(at);
  if (session_->HangingUp()) HangUp(at);
}

// The library's download manners and faults, with the board's own in their place where it has
// them.
DownloadPlan LibraryModel::PlanDownload(BoardId id) {
  Board& board = BoardAt(id);
  ++board.downloads;
  ++downloadsStarted_;
  const BoardSetup& setup = SetupOf(id);
  const BoardFaults& own = setup.faults;
  DownloadPlan plan;
  plan.blockSize = setup.blockSize.value_or(scenario_.blockSize);
  if (own.silentAfterRequests) {
    if (own.silentAttempts == 0 || board.downloads <= own.silentAttempts)
      plan.silentAfter = own.silentAfterRequests;
  } else if (scenario_.silentAfterRequests &&
             (scenario_.silentAttempts == 0 || downloadsStarted_ <= scenario_.silentAttempts)) {
    plan.silentAfter = scenario_.silentAfterRequests;
  }
  plan.wrongLetterAt = own.wrongLetterAt ? own.wrongLetterAt : scenario_.wrongLetterAt;
  plan.wrongNumberAt = own.wrongNumberAt ? own.wrongNumberAt : scenario_.wrongNumberAt;
  plan.hangUpAfter = own.hangUpAfter;
  plan.beyondEndAt = own.beyondEndAt;
  plan.beyondEndOffset = own.beyondEndOffset;
  plan.repeatAt = own.repeatAt;
  plan.repeatFrom = own.repeatFrom;
  plan.hashesFrom = own.hashesFrom;
  return plan;
}

void LibraryModel::Version(Micros at) {
  const std::string main = Printable(Chain({'M', 0}, Area::kApplication).version);
  const std::string display = Printable(Chain({'D', 0}, Area::kApplication).version);
  std::string text =
      "Library monitor, firmware revisions\r\nSerial Number: " + scenario_.serialNumber +
      "\r\nMAIN:     " + main + "\r\n";
  switch (scenario_.verReply) {
    case VerReply::kFull:
      text += "DISPLAY:  0x" + scenario_.prefix + "  " + display + "\r\n";
      break;
    case VerReply::kNo0x:
      text += "DISPLAY:  " + scenario_.prefix + "  " + display + "\r\n";
      break;
    case VerReply::kNoDisplay:
      break;
  }
  Say({{text}, Prompt()}, at);
}

void LibraryModel::SerialOnly(Micros at) {
  Say({{"Serial Number: " + scenario_.serialNumber + "\r\nError log empty\r\n"}, Prompt()}, at);
}

void LibraryModel::Unlearn(Micros at) {
  if (scenario_.unlearnReply == UnlearnReply::kSilent) return;
  ++unlearns_;
  const Unit done{"Resetting learned positions... done\r\n"};
  if (scenario_.unlearnReply == UnlearnReply::kNoPrompt) {
    Say({done}, at);
  } else {
    Say({done, Prompt()}, at);
  }
}

}  // namespace dl::sim
