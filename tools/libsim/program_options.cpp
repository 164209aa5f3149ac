#include "program_options.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "console/text_files.h"
#include "pointer_chain.h"

namespace dl::sim {

namespace {

// A scenario is a short text; anything longer is not one.
constexpr std::size_t kScenarioLimit = 1 << 20;

std::string ReadScenarioFile(const std::string& path, Scenario& scenario,
                             platform::FileSystem& files, platform::System& system) {
  std::vector<std::uint8_t> bytes;
  if (const std::uint32_t error = files.ReadWholeFile(path, kScenarioLimit + 1, bytes);
      error != 0) {
    const platform::ErrorText why = system.ErrorTextFor(error);
    return "cannot read the scenario file " + path + ": " +
           (why.found ? why.text : "error " + std::to_string(error));
  }
  if (bytes.size() > kScenarioLimit)
    return "the scenario file " + path + " is longer than " + std::to_string(kScenarioLimit) +
           " bytes";
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (const TextEncoding encoding = TextEncodingOf(text);
      encoding == TextEncoding::kUtf16Little || encoding == TextEncoding::kUtf16Big) {
    return "the scenario file " + path + " " + std::string(Utf16Description(encoding));
  }
  const std::string error = ApplyScenarioText(scenario, WithoutUtf8Mark(text));
  return error.empty() ? "" : path + ": " + error;
}

std::optional<std::uint32_t> Number(const std::string& text) {
  int base = 10;
  std::string_view digits = text;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return value;
}

// The image options, once all are read: the load address and size follow from the board and the
// area unless given.
std::string SettleImage(ProgramOptions& options, const std::string& board,
                        std::optional<std::uint32_t> load, std::optional<std::uint32_t> size) {
  const auto id = ParseBoardName(board);
  if (!id) return "--board names no board: " + Excerpt(board);
  ImageLayout& image = options.image;
  image.loadAddress = load.value_or(image.area == Area::kBoot ? 0 : ApplicationBase(*id));
  // By default the image reaches past its chain to the next 16 KiB.
  const std::uint32_t chainEnd = AnchorOf(image.area) + kChainSpan;
  const std::uint32_t needed = chainEnd > image.loadAddress ? chainEnd - image.loadAddress : 0;
  image.size = size.value_or((needed + 0x3FFF) & ~0x3FFFu);
  if (image.version.size() > kVersionLength) return "--version has at most 9 characters";
  if (!BuildBoardImage(image))
    return "the image's address chain does not fit inside it (load address and size)";
  return {};
}

}  // namespace

std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                                platform::FileSystem& files, platform::System& system) {
  // Scenario lines from --set come after the file, whatever their order on the command line.
  std::vector<std::string> settings;
  std::string imageBoard = "M";
  std::optional<std::uint32_t> imageLoad;
  std::optional<std::uint32_t> imageSize;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    const std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--boot") {
      options.image.area = Area::kBoot;
      continue;
    }
    const bool known = name == "--link" || name == "--scenario" || name == "--set" ||
                       name == "--transcript" || name == "--report" || name == "--idle-exit" ||
                       name == "--exit-after" || name == "--make-image" || name == "--board" ||
                       name == "--version" || name == "--size" || name == "--load" ||
                       name == "--personality";
    if (!known) return "unknown option " + Excerpt(name);
    if (!value) {
      if (i + 1 >= args.size()) return name + " wants a value";
      value = args[++i];
    }
    if (name == "--link") {
      options.link = *value;
    } else if (name == "--scenario") {
      options.scenarioFile = *value;
    } else if (name == "--set") {
      settings.push_back(*value);
    } else if (name == "--transcript") {
      options.transcript = *value;
    } else if (name == "--report") {
      options.report = *value;
    } else if (name == "--make-image") {
      options.imageFile = *value;
    } else if (name == "--board") {
      imageBoard = *value;
    } else if (name == "--version") {
      options.image.version = *value;
    } else if (name == "--size" || name == "--load" || name == "--personality") {
      const auto number = Number(*value);
      if (!number || (name == "--personality" && *number > 0xFFFF))
        return name + " wants a number (decimal, or hexadecimal after 0x)";
      if (name == "--size") imageSize = number;
      if (name == "--load") imageLoad = number;
      if (name == "--personality") options.image.personality = static_cast<std::uint16_t>(*number);
    } else if (name == "--exit-after") {
      if (value->empty()) return "--exit-after wants a command word";
      options.exitAfter = *value;
    } else {
      std::uint32_t seconds = 0;
      const auto [end, error] =
          std::from_chars(value->data(), value->data() + value->size(), seconds);
      if (error != std::errc() || end != value->data() + value->size() || seconds == 0 ||
          seconds > 86400)
        return "--idle-exit wants a number of seconds from 1 to 86400";
      options.idleExitSeconds = seconds;
    }
  }
  if (!options.imageFile.empty()) return SettleImage(options, imageBoard, imageLoad, imageSize);
  if (!options.scenarioFile.empty()) {
    const std::string error =
        ReadScenarioFile(options.scenarioFile, options.scenario, files, system);
    if (!error.empty()) return error;
  }
  for (const std::string& setting : settings) {
    const std::string error = ApplyScenarioLine(options.scenario, setting);
    if (!error.empty()) return "--set " + Excerpt(setting) + ": " + error;
  }
  return {};
}

std::string ProgramHelp() {
  return std::string(R"(Usage: libsim [options]

A simulated tape library on a pseudo-terminal: every board's command monitor behind one serial
line, for rehearsing an update without a library. It prints the slave device it serves, e.g.
  libsim: serving /dev/pts/7
and the host program uses that device (DOWNLOAD_COM1=/dev/pts/7, or the link below). The host may
close and reopen the device between runs. libsim ends on SIGTERM or SIGINT (Ctrl-C), or as the
options below say, and then writes its report of what the boards hold.

Options:
  --link PATH          make PATH a symbolic link to the slave device (removed at the end)
  --scenario FILE      scenario lines from FILE (see below), UTF-8 or ASCII; a byte-order mark
                       at its start is passed over
  --set 'KEY VALUE'    one scenario line; may be repeated, applies after the file
  --transcript FILE    record every byte both ways: H>L from the host, L>H to it, with times
  --report FILE        write the report there instead of to standard output
  The transcript and the report are created before the line is served (a regular file only,
  never through a symbolic link, neither one the other nor the scenario file).
  --idle-exit SECONDS  end after this long without a byte from the host
  --exit-after WORD    end once a command with this word (e.g. RU) has been answered
  --help               this text

Writing a board image instead (valid: its address chain leads to its version and personality):
  libsim --make-image FILE [--board M] [--version 5.03.0012] [--personality 0xffff]
         [--boot] [--load ADDRESS] [--size BYTES]
  The load address is 0x10000 for M and D, 0x4000 for other boards, 0 with --boot; the size
  reaches a little past the chain unless given. FILE is replaced whole or not at all, and never
  written through a symbolic link.

Exit code: 0 after a clean end, 1 when the pseudo-terminal or a file cannot be made, 2 for a
command line that cannot be used (a scenario file that cannot be read or used among them).
Messages quote at most the first 80 characters of a word or line they show.

)") + std::string(ScenarioHelp()) +
         R"(
Example scenario file:
  # two drive sleds: S1's first download goes quiet after ten requests, S2 downloads as usual;
  # the display's second memory read echoes another address
  boards M D P S1 S2
  serial LS0099999
  app D 5.03.0012 0xf1ff
  block 0x800
  hashes 2
  fault S1 silent_after 10 1
  fault D rb_wrong_echo nth 2
)";
}

}  // namespace dl::sim
