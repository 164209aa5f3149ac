#include "program_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "console/text_files.h"
#include "pointer_chain.h"
#include "scenario_parse.h"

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

// What the command line gathers: the options, and what waits until all are read (the scenario
// lines from --set come after the file, whatever their order; the image's board, load and size).
struct Gathered {
  explicit Gathered(ProgramOptions& given) : options(given) {}

  ProgramOptions& options;
  std::vector<std::string> settings;
  std::string imageBoard = "M";
  std::optional<std::uint32_t> imageLoad;
  std::optional<std::uint32_t> imageSize;
};

// One option: its name, whether it takes a value, and what it does with it: false when the value
// is of no use, and `wants` then says what would be.
struct OptionRule {
  std::string_view name;
  bool takesValue;
  bool (*apply)(Gathered& g, const std::string& value);
  std::string_view wants;
};

template <std::string ProgramOptions::*field>
bool Text(Gathered& g, const std::string& value) {
  g.options.*field = value;
  return true;
}

// Decimal, or hexadecimal after 0x.
template <std::optional<std::uint32_t> Gathered::*field>
bool Number(Gathered& g, const std::string& value) {
  g.*field = scenario_parse::Number(value);
  return (g.*field).has_value();
}

bool Help(Gathered& g, const std::string& /*value*/) {
  g.options.help = true;
  return true;
}

bool Boot(Gathered& g, const std::string& /*value*/) {
  g.options.image.area = Area::kBoot;
  return true;
}

bool Set(Gathered& g, const std::string& value) {
  g.settings.push_back(value);
  return true;
}

bool Board(Gathered& g, const std::string& value) {
  g.imageBoard = value;
  return true;
}

bool Version(Gathered& g, const std::string& value) {
  g.options.image.version = value;
  return true;
}

bool Personality(Gathered& g, const std::string& value) {
  const auto number = scenario_parse::Number(value);
  if (!number || *number > 0xFFFF) return false;
  g.options.image.personality = static_cast<std::uint16_t>(*number);
  return true;
}

bool ExitAfter(Gathered& g, const std::string& value) {
  g.options.exitAfter = value;
  return !value.empty();
}

bool IdleExit(Gathered& g, const std::string& value) {
  std::uint32_t seconds = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size() || seconds == 0 || seconds > 86400)
    return false;
  g.options.idleExitSeconds = seconds;
  return true;
}

constexpr std::string_view kNumber = "a number (decimal, or hexadecimal after 0x)";

// Room for more: an option is one more row here.
constexpr OptionRule kRules[] = {
    {"--help", false, Help, ""},
    {"-h", false, Help, ""},
    {"--boot", false, Boot, ""},
    {"--link", true, Text<&ProgramOptions::link>, ""},
    {"--scenario", true, Text<&ProgramOptions::scenarioFile>, ""},
    {"--set", true, Set, ""},
    {"--transcript", true, Text<&ProgramOptions::transcript>, ""},
    {"--report", true, Text<&ProgramOptions::report>, ""},
    {"--idle-exit", true, IdleExit, "a number of seconds from 1 to 86400"},
    {"--exit-after", true, ExitAfter, "a command word"},
    {"--make-image", true, Text<&ProgramOptions::imageFile>, ""},
    {"--board", true, Board, ""},
    {"--version", true, Version, ""},
    {"--size", true, Number<&Gathered::imageSize>, kNumber},
    {"--load", true, Number<&Gathered::imageLoad>, kNumber},
    {"--personality", true, Personality, kNumber},
};

// The image options, once all are read: the load address and size follow from the board and the
// area unless given.
std::string SettleImage(Gathered& g) {
  const auto id = ParseBoardName(g.imageBoard);
  if (!id) return "--board names no board: " + Excerpt(g.imageBoard);
  ImageLayout& image = g.options.image;
  image.loadAddress = g.imageLoad.value_or(image.area == Area::kBoot ? 0 : ApplicationBase(*id));
  // By default the image reaches past its chain to the next 16 KiB.
  const std::uint32_t chainEnd = AnchorOf(image.area) + kChainSpan;
  const std::uint32_t needed = chainEnd > image.loadAddress ? chainEnd - image.loadAddress : 0;
  image.size = g.imageSize.value_or((needed + 0x3FFF) & ~0x3FFFu);
  if (image.version.size() > kVersionLength) return "--version has at most 9 characters";
  if (!BuildBoardImage(image))
    return "the image's address chain does not fit inside it (load address and size)";
  return {};
}

// The scenario, once all options are read: the file's lines, then those from --set.
std::string SettleScenario(Gathered& g, platform::FileSystem& files, platform::System& system) {
  ProgramOptions& options = g.options;
  if (!options.scenarioFile.empty()) {
    const std::string error =
        ReadScenarioFile(options.scenarioFile, options.scenario, files, system);
    if (!error.empty()) return error;
  }
  for (const std::string& setting : g.settings) {
    const std::string error = ApplyScenarioLine(options.scenario, setting);
    if (!error.empty()) return "--set " + Excerpt(setting) + ": " + error;
  }
  return {};
}

}  // namespace

std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                                platform::FileSystem& files, platform::System& system) {
  Gathered gathered(options);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    const std::size_t equals = name.find('=');
    if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [&name](const OptionRule& r) { return r.name == name; });
    if (rule == std::end(kRules)) return "unknown option " + Excerpt(name);
    if (rule->takesValue && !value) {
      if (i + 1 >= args.size()) return name + " wants a value";
      value = args[++i];
    }
    if (!rule->apply(gathered, value.value_or("")))
      return name + " wants " + std::string(rule->wants);
  }
  if (!options.imageFile.empty()) return SettleImage(gathered);
  return SettleScenario(gathered, files, system);
}

}  // namespace dl::sim
