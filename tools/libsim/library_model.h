// The simulated library: every board's command monitor behind one serial line, as the far end of
// the host's port. No input or output of its own: bytes come in through Receive, go out through
// NextByteAt/TakeByte, and time is whatever the caller says it is (virtual in unit tests, real on
// a pseudo-terminal). Its own clock only schedules: replies, pacing, reboots and a board's patience
// are all times at which bytes become ready, never sleeps.
//
// Routing: the line starts at the library itself (the main board's monitor answers), sitting at
// its prompt. "CO" with a board's letter and number routes it to that board, which greets with
// "ALIVE"; an absent board is refused with a line holding ">CO 0"; "CO 0" ends the routing.
// "reboot" restarts the library, which hears nothing until it greets again. Monitors echo what
// they hear (unless the scenario says not to) and end every reply with the prompt, so the prompt's
// '>' and the echo make the ">CO 0", ">RB" and ">WF" the host waits for; without echo they say
// those lines themselves.
//
// Strict by default: a command line that is not byte for byte what the host sends (see
// command_forms.h) is answered as an unknown command and recorded as malformed. Faults from the
// scenario strike one board or all; a fault may close the line (HungUp()).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board_memory.h"
#include "download_session.h"
#include "pointer_chain.h"
#include "scenario.h"
#include "utterance.h"
#include "wire.h"

namespace dl::sim {

// The address a read with a wrong echo echoes: another one of the same length.
std::uint32_t OtherAddress(std::uint32_t address);

// One command line as a monitor received it. `target` is the board it reached ("M", "S3"), or
// "library" for routing commands and for commands on a line that no "CO" has routed.
struct CommandRecord {
  Micros at;
  std::string target;
  std::string line;        // without its line end
  std::string ending;      // the line end as it came: "\r\n", "\n" or "\r"
  bool malformed = false;  // not in the host's exact form; answered as an unknown command
};

class LibraryModel final : public dl::fake::SerialPeer {
 public:
  explicit LibraryModel(Scenario scenario);
  LibraryModel(const LibraryModel&) = delete;
  LibraryModel& operator=(const LibraryModel&) = delete;

  // The line.
  void Receive(std::span<const std::uint8_t> bytes, Micros now) override;
  std::optional<Micros> NextByteAt(Micros now) override;
  std::uint8_t TakeByte(Micros now) override;
  // True once a fault has closed the line and everything said before has been taken.
  bool HungUp(Micros now) override;

  // What the boards hold and what reached them.
  const Scenario& scenario() const { return scenario_; }
  bool Present(BoardId board) const;
  const BoardMemory& Memory(BoardId board) const;
  ChainReading Chain(BoardId board, Area area) const { return FollowChain(Memory(board), area); }
  const std::vector<CommandRecord>& Commands() const { return commands_; }
  // The command lines that reached `target` ("M", "S3", "library"), in order.
  std::vector<std::string> CommandsTo(std::string_view target) const;
  const std::deque<DownloadRecord>& Downloads() const { return downloads_; }
  int Reboots() const { return reboots_; }
  int Unlearns() const { return unlearns_; }
  // The command lines that were not in the host's exact form (strict mode), in order.
  std::vector<CommandRecord> MalformedCommands() const;
  std::size_t Malformed() const { return MalformedCommands().size(); }
  // How often each of a board's memory and connect faults struck, by fault name ("rb_wrong_echo",
  // "wf_ignored", "connect_babble", ...).
  std::map<std::string, int> FaultHits(BoardId board) const;
  // Bytes the line lost (drop_to_host, drop_from_host) since the last call, in each direction in
  // order; and how many were lost in all.
  std::vector<LineLoss> TakeLosses();
  std::uint64_t LostToHost() const { return out_.lostCount(); }
  std::uint64_t LostFromHost() const { return lostFromHost_; }
  // The board the line is routed to, if any.
  std::optional<BoardId> Routed() const { return routed_; }
  // True while the library restarts (until its greeting, or for ever if it never greets).
  bool Booting() const { return booting_; }

  // The state of every board as text: one fact per line, each line starting with what it is
  // about ("library ..." or "board S3 ..."), for people and for tests that grep. Every range the
  // host wrote gets a line with its length and CRC-32 (and its bytes when short):
  //   board M range 0x00010000-0x000107ff length 2048 crc32 0x1c291ca3
  //   board M range 0x00010200-0x00010201 length 2 crc32 0x... bytes f0ff
  // Malformed commands get a line each: library malformed M "RB 010120 \r\n".
  std::string Report() const;

 private:
  struct Board {
    BoardId id;
    bool present = false;
    BoardMemory memory;
    std::uint32_t reads = 0;   // "RB" commands heard, for faults that strike the Nth
    std::uint32_t writes = 0;  // "WF" commands heard
    std::uint32_t downloads = 0;
    std::map<std::string, int> faultHits;
  };

  // Text that keeps coming for a while (or for ever), then (unless a command cuts it short) the
  // last words.
  struct Babble {
    Micros next{0};
    Micros until{0};  // Micros::max(): for ever
    Micros gap{0};    // between two lines; 0: the next as soon as the line has taken the last
    Utterance after;
    std::uint32_t lines = 0;
    std::string mark;  // said over and over; empty: lines of noise
  };

  Board& BoardAt(BoardId id);
  const Board* FindBoard(BoardId id) const;
  const BoardSetup& SetupOf(BoardId id) const;
  BoardId Serving() const { return routed_.value_or(BoardId{'M', 0}); }
  std::string ServingName() const { return routed_ ? routed_->Name() : "library"; }

  // Time.
  void Advance(Micros limit);
  std::optional<Micros> TimerAt() const;
  Utterance TimerPreview() const;
  void FireTimer(Micros at);
  void HangUp(Micros at);

  // Speaking.
  void Say(const Utterance& units, Micros at);
  std::string Compose(const Utterance& units, std::uint32_t& unitsSoFar) const;
  std::string NoiseLine(std::uint32_t number) const;
  Unit Prompt() const { return {scenario_.prompt}; }

  // Hearing.
  void OnHostByte(std::uint8_t byte, Micros at);
  void OnLineByte(std::uint8_t byte, Micros at);
  void EndOfLine(Micros at);
  void FinishLine(std::string_view ending, Micros at);
  bool HoldsEcho() const;
  void Echo(std::string_view bytes, Micros at);
  void RunCommand(const std::string& line, std::string_view ending, Micros at);
  void Dispatch(const std::string& word, const std::vector<std::string>& words, bool malformed,
                Micros at);
  void AfterSessionStep(DownloadSession::Step step, std::uint8_t byte, Micros at);

  // Commands (monitor_commands.cpp).
  void Connect(const std::vector<std::string>& args, Micros at);
  void ReadByteCommand(const std::vector<std::string>& args, Micros at);
  void WriteByteCommand(const std::vector<std::string>& args, Micros at);
  void StartDownload(const std::string& word, const std::vector<std::string>& args, Micros at);
  DownloadPlan PlanDownload(BoardId id);
  void Version(Micros at);
  void SerialOnly(Micros at);
  bool VersionQueryUnanswered();
  void Unlearn(Micros at);
  void Unknown(const std::string& word, Micros at);

  // Memory commands and their faults (memory_commands.cpp).
  const MemoryFault* MemoryFaultFor(BoardId board, bool read, std::uint32_t nth,
                                    std::uint32_t address) const;
  // The fault that changes the echo of `line` (a read echoing another address, or babbling
  // instead of echoing), if the line is a read that such a fault strikes.
  const MemoryFault* EchoFaultOf(const std::string& line) const;
  void NoteFault(BoardId board, std::string_view name);

  // Babbling (babble.cpp). No `ms`: for ever.
  void StartBabble(std::optional<std::uint32_t> ms, Utterance after, Micros at);
  // A download whose board sends '#' marks for ever instead of asking: the marks.
  void StartMarks(Micros at);
  std::optional<Micros> BabbleEventAt() const;
  Utterance BabblePreview() const;
  void FireBabble(Micros at);

  // Restarting (library_boot.cpp).
  void Reboot(Micros at);
  std::optional<Micros> NextChatter() const;
  std::optional<Micros> Greeting() const;
  bool ChatterComesFirst() const;
  std::optional<Micros> NextBootEvent() const;
  Utterance BootPreview() const;
  void FireBootEvent(Micros at);

  Scenario scenario_;
  std::vector<Board> boards_;
  OutgoingLine out_;
  WireDirection in_;
  std::deque<TimedByte> heard_;  // bytes from the host, at the time they have come through
  Micros lastHeardAt_{0};        // when the last byte from the host comes through
  Micros quietSince_{0};         // the last byte heard or said, for a board awaiting a reply

  std::optional<BoardId> routed_;
  std::string line_;
  bool lineTooLong_ = false;
  bool lastWasReturn_ = false;
  bool returnPending_ = false;   // strict: a carriage return ended a line; is a line feed next?
  std::string heldEcho_;         // the echo of the line, held back to be changed by a fault
  std::uint32_t unitsSaid_ = 0;  // counts units for the noise fault

  bool booting_ = false;
  Micros bootStart_{0};
  std::uint32_t chatterSaid_ = 0;

  std::unique_ptr<DownloadSession> session_;
  std::uint32_t downloadsStarted_ = 0;

  std::optional<Babble> babble_;
  std::optional<Utterance> deferred_;  // what a command's answer says, held behind a babble
  bool hungUp_ = false;
  std::uint32_t versionQueries_ = 0;
  bool runReceived_ = false;
  bool runSinceReboot_ = false;  // the library went back to work and has not restarted since
  std::uint64_t hostBytes_ = 0;  // every byte the host sent, lost ones included
  std::uint64_t lostFromHost_ = 0;
  std::deque<LineLoss> lossesFromHost_;

  std::vector<CommandRecord> commands_;
  std::deque<DownloadRecord> downloads_;  // a running session holds on to the last one
  int reboots_ = 0;
  int unlearns_ = 0;
};

}  // namespace dl::sim
