#include "survey/libinfo_main.h"

#include <vector>

#include "console/console.h"
#include "lif/lif_image.h"
#include "survey/library_survey.h"
#include "survey/lif_comparison.h"
#include "survey/survey_json.h"
#include "survey/survey_options.h"
#include "survey/survey_table.h"

namespace dl {

namespace {

// Reads the LIF file whole, as download reads it. False after saying why it cannot be used.
bool ReadLifFile(platform::Platform& platform, Console& errors, const std::string& name,
                 std::vector<std::uint8_t>& contents) {
  const std::uint32_t error = platform.files.ReadWholeFile(name, LIF_IMAGE_MAX_BYTES, contents);
  if (error == 0) return true;
  const platform::ErrorText text = platform.system.ErrorTextFor(error);
  errors.Print("libinfo: cannot read the LIF file " + name + ": ");
  if (text.found) {
    std::string reason = text.text;
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r'))
      reason.pop_back();
    errors.Print(reason);
  } else {
    errors.Printf("error %lu", static_cast<unsigned long>(error));
  }
  errors.Print("\n");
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
    case OptionsOutcome::kRefused:
      errorConsole.Print("libinfo: " + error + "\nlibinfo --help lists the options.\n");
      return SURVEY_NO_LIBRARY;
  }

  std::vector<std::uint8_t> lif;
  if (!options.lifFile.empty() && !ReadLifFile(platform, errorConsole, options.lifFile, lif))
    return SURVEY_NO_LIBRARY;

  // With a document on standard output, progress goes beside it.
  Console& progress = options.json ? errorConsole : output;
  const SurveyRequest request{options.comPort, options.boards, options.reboot, options.runCommand};
  Survey survey = SurveyLibrary(platform, progress, request);
  if (!options.lifFile.empty()) CompareWithLif(survey, options.lifFile, lif);
  output.Print(options.json ? SurveyJson(survey) : SurveyTable(survey));
  // Asked to stop: what was read by then is shown, but the survey did not end as asked.
  if (const int signal = platform.clock.StopSignal(); signal != 0) {
    errorConsole.Print("libinfo: interrupted by " + platform.system.StopSignalName(signal) +
                       "; the readings after it are missing, and nothing more was sent to the "
                       "library (nor \"SS 0\" and the Run command if they had not gone yet).\n");
    return SURVEY_INTERRUPTED_BASE + signal;
  }
  return SurveyExitCode(survey);
}

}  // namespace dl
