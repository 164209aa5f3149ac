/*
 * Builds the scenario that one simulated-library run follows, starting from the defaults in the
 * Scenario constructor and changing it one "key value..." line at a time. ApplyScenarioText cuts
 * text into lines and ApplyScenarioLine splits each line into words, looks the first word up in
 * the Handlers() table and passes the remaining words to that key's handler. Each handler writes
 * straight into the Scenario and returns an empty text on success or a reason on failure. Most
 * handlers come from small factories (Count, OptionalCount, Switch, Presence, Code, Choice) that
 * bind a member pointer and bounds into a lambda, so one parser serves many keys. Lines are
 * applied in order, and later lines override earlier ones.
 */
#include "scenario.h"

#include <map>

#include "scenario_parse.h"

namespace dl::sim {

// Adds one entry per slot of AllBoardSlots(), in that order. Only boards whose letter is M, D, P
// or S start out present. Every board starts with the same version texts and personality 0xFFFF,
// except the application personalities of the D and S letters, which are set just below.
Scenario::Scenario() {
  for (const BoardId& id : AllBoardSlots()) {
    BoardSetup board;
    board.id = id;
    board.present = id.letter == 'M' || id.letter == 'D' || id.letter == 'P' || id.letter == 'S';
    board.application = {"5.03.0011", 0xFFFF};
    board.boot = {"1.00.0003", 0xFFFF};
    if (id.letter == 'D') board.application.personality = 0xF1FF;
    if (id.letter == 'S') board.application.personality = 0xF0FF;
    boards.push_back(board);
  }
}

// Searches the boards list linearly and returns a pointer into it. It returns nullptr when no
// entry has that id, and the pointer stays valid only while the vector is not resized.
BoardSetup* Scenario::Find(BoardId id) {
  for (BoardSetup& board : boards) {
    if (board.id == id) return &board;
  }
  return nullptr;
}

const BoardSetup* Scenario::Find(BoardId id) const {
  // Delegates to the non-const overload, which only reads the list, so one search serves both.
  return const_cast<Scenario*>(this)->Find(id);
}

namespace {

using namespace scenario_parse;

// A key whose one argument is a count within [low, high].
Handler Count(std::uint32_t Scenario::*field, std::uint32_t low, std::uint32_t high) {
  // The key takes exactly one word, parsed by Number, and both bounds are inclusive. With
  // babble_gap_ms, for example, 5000 is stored and 5001 or "1 2" returns the error text. On error
  // the field keeps its old value.
  return [=](Scenario& s, const Args& a) -> std::string {
    const auto n = a.size() == 1 ? Number(a[0]) : std::nullopt;
    if (!n || *n < low || *n > high)
      return "wants one number from " + std::to_string(low) + " to " + std::to_string(high);
    s.*field = *n;
    return {};
  };
}

Handler OptionalCount(std::optional<std::uint32_t> Scenario::*field, std::uint32_t low,
                      std::uint32_t high) {
  return [=](Scenario& s, const Args& a) -> std::string {
    // "off" is checked before any number, so it clears the field rather than failing to parse. For
    // example, "image_length off" sets nullopt, while "image_length 0" is refused because its low
    // bound is 1.
    if (a.size() == 1 && a[0] == "off") {
      s.*field = std::nullopt;
      return {};
    }
    const auto n = a.size() == 1 ? Number(a[0]) : std::nullopt;
    if (!n || *n < low || *n > high)
      return "wants off or one number from " + std::to_string(low) + " to " + std::to_string(high);
    s.*field = *n;
    return {};
  };
}

Handler Switch(bool Scenario::*field) {
  return [=](Scenario& s, const Args& a) -> std::string {
    // Takes exactly one word, and OnOff decides whether it means on or off. Anything it does not
    // recognise leaves the field unchanged.
    const auto on = a.size() == 1 ? OnOff(a[0]) : std::nullopt;
    if (!on) return "wants on or off";
    s.*field = *on;
    return {};
  };
}

// One factory serves three keys. With othersAbsent ("boards") every board is marked absent first,
// so "boards M D" leaves only M and D present and "boards none" leaves none. "present" and
// "absent" change only the boards they name.
Handler Presence(bool present, bool othersAbsent) {
  return [=](Scenario& s, const Args& a) -> std::string {
    if (othersAbsent) {
      for (BoardSetup& board : s.boards)
        board.present = false;
    }
    // Words are applied one at a time, so boards named before an unknown word keep their new
    // presence when the error is returned. The word "none" is skipped.
    for (const std::string_view word : a) {
      if (word == "none") continue;
      // Named may return several boards for one word, and each one is set.
      const auto boards = Named(s, word);
      if (boards.empty()) return "names no board: " + Excerpt(word);
      for (BoardSetup* board : boards)
        board->present = present;
    }
    return {};
  };
}

Handler Code(CodeSetup BoardSetup::*code) {
  return [=](Scenario& s, const Args& a) -> std::string {
    // Takes a board word, a version text and an optional personality. "app D 5.04.0001" changes
    // only the version and keeps the personality. "app S 5.04.0001 0xF0FF" sets both on every
    // board that Named returns.
    if (a.size() < 2 || a.size() > 3) return "wants a board, a version text and a personality";
    const auto boards = Named(s, a[0]);
    if (boards.empty()) return "names no board: " + Excerpt(a[0]);
    // The 9-character limit matches CodeSetup::version. The check runs on the raw word, before "-"
    // is turned into an empty version.
    if (a[1].size() > 9) return "version texts have at most 9 characters";
    std::optional<std::uint32_t> personality;
    if (a.size() == 3) {
      personality = Number(a[2]);
      // The value is bounded to 16 bits here, so the static_cast to uint16_t below cannot cut it
      // short.
      if (!personality || *personality > 0xFFFF) return "personality must be 0 to 0xffff";
    }
    for (BoardSetup* board : boards) {
      (board->*code).version = std::string(a[1] == "-" ? "" : a[1]);
      if (personality) (board->*code).personality = static_cast<std::uint16_t>(*personality);
    }
    return {};
  };
}

// The lambda holds its own copy of the choices map. On failure it lists the names in std::map key
// order, so ver_reply answers "wants one of full, no_0x, no_display" whatever order the table
// literal used.
template <typename E>
Handler Choice(E Scenario::*field, std::map<std::string_view, E> choices) {
  return [=](Scenario& s, const Args& a) -> std::string {
    // With anything other than exactly one word, the iterator is end(), and the same error listing
    // the names is returned.
    const auto it = a.size() == 1 ? choices.find(a[0]) : choices.end();
    if (it == choices.end()) {
      std::string names;
      for (const auto& [name, value] : choices)
        names += (names.empty() ? "" : ", ") + std::string(name);
      return "wants one of " + names;
    }
    s.*field = it->second;
    return {};
  };
}

// The table is built once, on the first call, and shared by every later call. Its string_view keys
// point at string literals, so they stay valid for the whole program. Lookups need the exact key
// word, since std::map compares case-sensitively.
const std::map<std::string_view, Handler>& Handlers() {
  static const std::map<std::string_view, Handler> handlers{
      {"boards", Presence(true, true)},
      {"present", Presence(true, false)},
      {"absent", Presence(false, false)},
      {"serial",
       [](Scenario& s, const Args& a) -> std::string {
         // The serial number must be a single word of 40 characters at most. A longer word, or
         // several words, is refused and the old value is kept.
         if (a.size() != 1 || a[0].size() > 40) return "wants one word of at most 40 characters";
         s.serialNumber = std::string(a[0]);
         return {};
       }},
      {"prefix",
       [](Scenario& s, const Args& a) -> std::string {
         // The prefix must be exactly two characters, so "prefix 1" and "prefix 100" are both
         // refused.
         if (a.size() != 1 || a[0].size() != 2) return "wants two characters";
         s.prefix = std::string(a[0]);
         return {};
       }},
      {"app", Code(&BoardSetup::application)},
      {"boot", Code(&BoardSetup::boot)},
      {"ver", Switch(&Scenario::hasVer)},
      {"strict", Switch(&Scenario::strict)},
      {"ver_silent", VerSilentKey()},
      {"ver_reply", Choice<VerReply>(&Scenario::verReply, {{"full", VerReply::kFull},
                                                           {"no_display", VerReply::kNoDisplay},
                                                           {"no_0x", VerReply::kNo0x}})},
      {"unlearn_reply",
       Choice<UnlearnReply>(&Scenario::unlearnReply, {{"full", UnlearnReply::kFull},
                                                      {"silent", UnlearnReply::kSilent},
                                                      {"no_prompt", UnlearnReply::kNoPrompt}})},
      {"babble_gap_ms", Count(&Scenario::babbleGapMs, 0, 5000)},
      {"babble_on", BabbleOnKey()},
      {"echo", Switch(&Scenario::echo)},
      {"prompt",
       [](Scenario& s, const Args& a) -> std::string {
         // The prompt is one word, so it cannot contain a space, and it may be at most 20
         // characters.
         if (a.size() != 1 || a[0].size() > 20) return "wants one word of at most 20 characters";
         s.prompt = std::string(a[0]);
         return {};
       }},
      {"hex", Choice<bool>(&Scenario::upperHex, {{"lower", false}, {"upper", true}})},
      {"reply_delay_ms", Count(&Scenario::replyDelayMs, 0, 600000)},
      {"reboot_ms", Count(&Scenario::rebootMs, 0, 3600000)},
      {"chatter_ms", Count(&Scenario::chatterMs, 0, 3600000)},
      {"absent_ms", Count(&Scenario::absentMs, 0, 600000)},
      {"absent_reply",
       Choice<AbsentReply>(&Scenario::absentReply,
                           {{"refuse", AbsentReply::kRefuse}, {"silent", AbsentReply::kSilent}})},
      {"block", BlockKey()},
      {"image_length", OptionalCount(&Scenario::imageLength, 1, 0x1000000)},
      {"checksum", Choice<ChecksumUse>(&Scenario::checksum, {{"after", ChecksumUse::kAfterBlock},
                                                             {"before", ChecksumUse::kBeforeBlock},
                                                             {"image", ChecksumUse::kWholeImage},
                                                             {"none", ChecksumUse::kNone}})},
      {"retries", Count(&Scenario::retries, 0, 100)},
      {"reply_timeout_ms", Count(&Scenario::replyTimeoutMs, 1, 600000)},
      {"hashes", Count(&Scenario::hashes, 0, 80)},
      {"lower", Switch(&Scenario::lowerCase)},
      {"tabs", Switch(&Scenario::tabs)},
      {"odd_lines", Count(&Scenario::oddLinesEvery, 0, 1000000)},
      {"hash_prefix", Count(&Scenario::hashPrefix, 0, 80)},
      {"short_hex", Switch(&Scenario::shortHex)},
      {"stray_after_count", Switch(&Scenario::strayAfterCount)},
      {"throttle", Switch(&Scenario::throttle)},
      {"silent_after",
       [](Scenario& s, const Args& a) {
         // Passes the library-wide fields to SetSilentAfter, which fills the request count and the
         // attempt count together and returns its error text.
         return SetSilentAfter(a, s.silentAfterRequests, s.silentAttempts,
                               "wants off, or N [ATTEMPTS]");
       }},
      {"wrong_letter_at", OptionalCount(&Scenario::wrongLetterAt, 1, 0xFFFFFFFF)},
      {"wrong_number_at", OptionalCount(&Scenario::wrongNumberAt, 1, 0xFFFFFFFF)},
      {"main_no_connect",
       Choice<MainConnectFault>(&Scenario::mainNoConnect,
                                {{"off", MainConnectFault::kNone},
                                 {"until_reboot", MainConnectFault::kUntilReboot},
                                 {"after_run", MainConnectFault::kAfterRun},
                                 {"always", MainConnectFault::kAlways}})},
      {"reboot_never_greets", Switch(&Scenario::rebootNeverGreets)},
      {"garbage_every", Count(&Scenario::garbageEvery, 0, 1000000)},
      {"drop_to_host", Count(&Scenario::dropToHostEvery, 0, 1000000)},
      {"drop_from_host", Count(&Scenario::dropFromHostEvery, 0, 1000000)},
      {"fault", FaultKey()},
  };
  return handlers;
}

}  // namespace

// A line with no words, or whose first word begins with '#', is treated as a comment. "# note" and
// "#x 1" change nothing, but "retries 3 #x" hands "#x" to the handler as an argument.
std::string ApplyScenarioLine(Scenario& scenario, std::string_view line) {
  const auto words = Words(line);
  if (words.empty() || words[0][0] == '#') return {};
  const auto it = Handlers().find(words[0]);
  // An unknown key is reported before any handler runs, so the scenario is left untouched.
  if (it == Handlers().end()) return "unknown scenario key: " + Excerpt(words[0]);
  // The handler sees only the words after the key. An empty error text means the line was applied.
  const std::string error = it->second(scenario, Args(words.begin() + 1, words.end()));
  if (error.empty()) return {};
  // The key is put in front of the handler's reason, for example "retries: wants one number from 0
  // to 100".
  return std::string(words[0]) + ": " + error;
}

std::string ApplyScenarioText(Scenario& scenario, std::string_view text) {
  std::size_t number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // When there is no '\n', the whole remainder was this line, and the text becomes empty so the
    // loop ends.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const std::string error = ApplyScenarioLine(scenario, line);
    if (!error.empty()) return "line " + std::to_string(number) + ": " + error;
  }
  return {};
}

// The help text is a raw string literal held by hand beside the Handlers() table. The returned
// view stays valid for the whole program.
std::string_view ScenarioHelp() {
  return R"(Scenario keys (one "key value..." per line in a file, or --set 'key value...'):
BOARD is M D P S1..S6 T R W, or S (all drive sleds), or all.

The library:
  boards LIST            only these boards answer (M D P S1..S6 T R W; S = all sleds; none)
  present LIST           these boards answer as well
  absent LIST            these boards do not answer
  serial TEXT            serial number (default LS0012345)
  prefix XX              personality prefix in the "ver" reply (default 10)
  app BOARD VER [PERS]   application version text and personality
  boot BOARD VER [PERS]  boot version text and personality

How the monitors talk:
  strict on|off          commands not exactly as the host forms them (byte for byte, CR LF
                         included) get "Unknown command: WORD" and count as malformed in the
                         report; empty lines are always fine (default on)
  ver on|off             off: "ver" is unknown and "perr" gives the serial number
  echo on|off            echo what the host types (default on)
  prompt TEXT            monitor prompt (default MONITOR>)
  hex lower|upper        case of hexadecimal in replies and requests (default lower)
  reply_delay_ms N       delay before each reply
  reboot_ms N            reboot command to "ALIVE" (default 3000)
  chatter_ms N           a boot chatter line this often while booting (default 0: none); with
                         reboot_ms past 140000, or reboot_never_greets, the library babbles
                         instead of greeting after a reboot
  absent_ms N            time before an absent board is refused (default 200)
  absent_reply refuse|silent

Downloads (the boards ask for the image in blocks):
  block [BOARD] N        block size the boards (or these boards) ask for (default 0x400);
                         block BOARD off: the library's again
  image_length N|off     boards know the image size (default off: ask until a block is empty)
  checksum after|before|image|none   how boards use send-checksum requests (default after)
  retries N              asking again for a block after a bad reply (default 3)
  reply_timeout_ms N     quiet line after a request before asking again (default 5000)
  hashes N               '#' characters after each block (default 0)
  lower on|off           requests and end marker in lower case
  tabs on|off            tabs between the fields of requests
  odd_lines N            before every Nth request a line the host must drop: '>' with another
                         pair than DL or DB, or 'S' with another letter than B or C (default 0)
  hash_prefix N          N '#' characters in front of each request, on its line (default 0)
  short_hex on|off       request numbers without leading zeros ("SB M  0 400 ")
  stray_after_count on|off   a stray character right behind the count ("... 00000400;")

The line:
  throttle on|off        38400 bit/s, ten bits a byte, both directions
  garbage_every N        a line of noise before every Nth reply or request
  drop_to_host N         every Nth byte to the host is lost (marked in the transcript)
  drop_from_host N       every Nth byte from the host is lost (marked in the transcript)

Faults of every board's downloads (a board's own fault of the same kind wins):
  silent_after N [K]|off a download goes quiet after N requests (in the first K downloads; 0 all)
  wrong_letter_at N|off  the Nth request of a download names another board letter
  wrong_number_at N|off  the Nth request of a download names another board number

Faults of the library's own monitor:
  main_no_connect off|until_reboot|after_run|always   the main board ignores its connect
                         command (after_run: once the Run command has come, until a reboot)
  reboot_never_greets on|off
  ver_silent off|always|until_run|N   "ver" (and "perr") go unanswered: always, until the Run
                         command has come, or for the first N of them
  ver_reply full|no_display|no_0x     the "ver" reply without its DISPLAY: line, or without the
                         0x in front of the prefix
  unlearn_reply full|silent|no_prompt "unlearn" unanswered (and not done), or without the prompt
  babble_on WORD MS|forever|off   the monitor babbles MS ms before it answers the command WORD
                         (ver, perr, unlearn, CO, RB, WF, DL, DB, reboot, RU, SS), or for ever
                         instead of answering; babble_on off: none any more
  babble_gap_ms N        a babbling monitor says a line this often (default 1000; 0: the next as
                         soon as the host has taken the last, as fast as the line goes)

Faults of one board (each line adds to the board's faults; request numbers count from 1 within
one download, requests asked again included):
  fault BOARD off                      no faults any more
  fault BOARD silent_after N [K]|off   its downloads go quiet after N requests (in its first K)
  fault BOARD wrong_letter_at N|off    its Nth request names another board letter
  fault BOARD wrong_number_at N|off    its Nth request names another board number
  fault BOARD hang_up_after N|off      the line is closed once its Nth request is out
  fault BOARD beyond_end_at N [OFFSET]|off   its Nth request asks for bytes at OFFSET (default
                                       0x1000000), past the image end; then it goes on
  fault BOARD repeat_at N|off          its Nth request (N >= 2) asks again what request N-1 asked
  fault BOARD repeat_from N|off        so does every request from its Nth on (N >= 2): it asks
                                       for the same block for ever
  fault BOARD hashes_from N|off        once N requests of a download are answered (0: right after
                                       the download command) it sends '#' for ever instead of
                                       asking (as fast as the line takes them)
  fault BOARD connect_babble MS|off    after its connect command: babble for MS ms, then ALIVE
  fault BOARD rb_wrong_echo WHEN       a read echoes another address than the one asked for
  fault BOARD rb_silent WHEN           a read gets no reply, not even the prompt
  fault BOARD rb_babble MS WHEN        babble for MS ms instead of the echo and the reply, then
                                       the prompt
  fault BOARD rb_babble_value MS WHEN  ">RB" and the address, babble for MS ms, then the value
  fault BOARD wf_silent WHEN           a write gets no reply, not even the prompt, and is not done
  fault BOARD wf_ignored WHEN          a write is acknowledged, but memory keeps its byte
  fault BOARD wf_unanswered WHEN       a write is done, but gets no reply, not even the prompt
    WHEN: always | nth N (the board's Nth read or write of the run) | at ADDRESS (e.g. 0x10123)
  A babble is lines of text without any keyword; a new command cuts it short, also one that
  lasts for ever. A download that repeats or sends '#' for ever ends when a command is typed.
)";
}

// The keys come out in std::map order, sorted by byte value, not in the order the table literal
// lists them.
std::vector<std::string_view> ScenarioKeys() {
  std::vector<std::string_view> keys;
  for (const auto& [key, handler] : Handlers())
    keys.push_back(key);
  return keys;
}

}  // namespace dl::sim
