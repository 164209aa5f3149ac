#include "survey/libinfo_main.h"

#include <optional>
#include <vector>

#include "console/console.h"
#include "lif/lif_image.h"
#include "serial/traced_session.h"
#include "survey/library_survey.h"
#include "survey/lif_comparison.h"
#include "survey/port_listing.h"
#include "survey/survey_json.h"
#include "survey/survey_options.h"
#include "survey/survey_table.h"

namespace dl {

namespace {

// "libinfo: `what`: " and the system's reason for `error`, on a line.
void SayRefused(platform::Platform& platform, Console& errors, const std::string& what,
                std::uint32_t error) {
  const platform::ErrorText text = platform.system.ErrorTextFor(error);
  errors.Print("libinfo: " + what + ": ");
  if (text.found) {
    std::string reason = text.text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
      reason.pop_back();
    errors.Print(reason);
  } else {
    errors.Printf("error %lu", static_cast<unsigned long>(error));
  }
  errors.Print("\n");
}

// Reads the LIF file whole, as download reads it. False after saying why it cannot be used.
bool ReadLifFile(platform::Platform& platform, Console& errors, const std::string& name,
                 std::vector<std::uint8_t>& contents) {
  const std::uint32_t error = platform.files.ReadWholeFile(name, LIF_IMAGE_MAX_BYTES, contents);
  if (error == 0) return true;
  SayRefused(platform, errors, "cannot read the LIF file " + name, error);
  return false;
}

// Starts the trace file --trace names, created as download creates its own; false after saying
// why it cannot be used.
bool StartTrace(TracedSession& session, platform::Platform& platform, Console& errors,
                const SurveyOptions& options) {
  // Compared as files, not as names: "./lib.lif" or a link would otherwise empty the LIF.
  const std::optional<platform::FileIdentity> file = platform.files.IdentityOf(options.traceFile);
  if (file && !options.lifFile.empty() && file == platform.files.IdentityOf(options.lifFile)) {
    errors.Print("libinfo: --trace " + options.traceFile + " names the LIF file " +
                 options.lifFile + "; name another file for the trace\n");
    return false;
  }
  std::uint32_t error = 0;
  if (session.Start(options.traceFile, "libinfo", error)) return true;
  SayRefused(platform, errors, "cannot create the trace file " + options.traceFile, error);
  return false;
}

}  // namespace

int LibinfoMain(platform::Platform& platform, platform::Terminal& errors,
                std::span<const std::string> args) {
  Console output(platform.terminal);
  Console errorConsole(errors);
  SurveyOptions options;
  std::string error;
  switch (ReadSurveyOptions(args, options, error)) {
    case OptionsOutcome::kSurvey:
      break;
    case OptionsOutcome::kHelp:
      output.Print(SurveyUsage());
      return SURVEY_COMPLETE;
    case OptionsOutcome::kPorts:
      output.Print(PortListing(platform.serial.ListPorts(), platform.system));
      return SURVEY_COMPLETE;
    case OptionsOutcome::kRefused:
      errorConsole.Print("libinfo: " + error + "\nlibinfo --help lists the options.\n");
      return SURVEY_NO_LIBRARY;
  }

  std::vector<std::uint8_t> lif;
  if (!options.lifFile.empty() && !ReadLifFile(platform, errorConsole, options.lifFile, lif))
    return SURVEY_NO_LIBRARY;

  // With --trace, the survey's clock records its waits there too.
  TracedSession session(platform);
  if (!options.traceFile.empty() && !StartTrace(session, platform, errorConsole, options))
    return SURVEY_NO_LIBRARY;

  // With a document on standard output, progress goes beside it.
  Console& progress = options.json ? errorConsole : output;
  SurveyRequest request{options.comPort, {}, options.boards, options.reboot, options.runCommand};
  if (!options.comPort) request.device = platform.serial.DeviceNamed(options.device);
  Survey survey = SurveyLibrary(session.Platform(), progress, request, session.Trace());
  // Asked to stop: what was read by then is shown, and the document's exit code is the one the
  // program ends with.
  survey.stopSignal = session.Platform().clock.StopSignal();
  if (survey.stopSignal != 0)
    survey.stopSignalName = platform.system.StopSignalName(survey.stopSignal);
  if (!options.lifFile.empty()) CompareWithLif(survey, options.lifFile, lif);
  output.Print(options.json ? SurveyJson(survey) : SurveyTable(survey));
  // The table ends with where the survey stopped; beside a document it is said here.
  if (options.json) errorConsole.Print(FailureHeadline(survey));
  if (survey.stopSignal != 0) {
    errorConsole.Print("libinfo: interrupted by " + survey.stopSignalName +
                       ": the boards not yet read are shown as not read, and nothing more was "
                       "sent to the library" +
                       std::string(survey.ss0Sent ? "" : " (nor \"SS 0\" and the Run command)") +
                       ".\n");
  }
  const int exitCode = SurveyExitCode(survey);
  session.End(exitCode);
  return exitCode;
}

}  // namespace dl
