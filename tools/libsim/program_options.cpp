#include "program_options.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace dl::sim {

namespace {

std::string ReadScenarioFile(const std::string& path, Scenario& scenario) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read the scenario file " + path;
  std::ostringstream text;
  text << file.rdbuf();
  const std::string error = ApplyScenarioText(scenario, text.str());
  return error.empty() ? "" : path + ": " + error;
}

}  // namespace

std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options) {
  // Scenario lines from --set come after the file, whatever their order on the command line.
  std::vector<std::string> settings;
  std::string scenarioFile;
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
    const bool known = name == "--link" || name == "--scenario" || name == "--set" ||
                       name == "--transcript" || name == "--report" || name == "--idle-exit" ||
                       name == "--exit-after";
    if (!known) return "unknown option " + name;
    if (!value) {
      if (i + 1 >= args.size()) return name + " wants a value";
      value = args[++i];
    }
    if (name == "--link") {
      options.link = *value;
    } else if (name == "--scenario") {
      scenarioFile = *value;
    } else if (name == "--set") {
      settings.push_back(*value);
    } else if (name == "--transcript") {
      options.transcript = *value;
    } else if (name == "--report") {
      options.report = *value;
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
  if (!scenarioFile.empty()) {
    const std::string error = ReadScenarioFile(scenarioFile, options.scenario);
    if (!error.empty()) return error;
  }
  for (const std::string& setting : settings) {
    const std::string error = ApplyScenarioLine(options.scenario, setting);
    if (!error.empty()) return "--set " + setting + ": " + error;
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
  --scenario FILE      scenario lines from FILE (see below)
  --set 'KEY VALUE'    one scenario line; may be repeated, applies after the file
  --transcript FILE    record every byte both ways: H>L from the host, L>H to it, with times
  --report FILE        write the report there instead of to standard output
  --idle-exit SECONDS  end after this long without a byte from the host
  --exit-after WORD    end once a command with this word (e.g. RU) has been answered
  --help               this text

Exit code: 0 after a clean end, 1 when the pseudo-terminal or a file cannot be made, 2 for a
command line that cannot be used.

)") + std::string(ScenarioHelp()) +
         R"(
Example scenario file:
  # two drive sleds; the first download goes quiet after ten requests
  boards M D P S1 S2
  serial LS0099999
  app D 5.03.0012 0xf1ff
  block 0x800
  hashes 2
  silent_after 10 1
)";
}

}  // namespace dl::sim
