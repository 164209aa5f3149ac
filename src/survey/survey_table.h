// The survey as a person reads it on the console: a block about the library, one row per board,
// and a few lines on what did not go as it should.
#pragma once

#include <string>

#include "survey/survey_facts.h"

namespace dl {

std::string SurveyTable(const Survey& survey);

// What a reading shows: its value, or why there is none.
std::string VersionCell(const BoardFacts& board, const std::optional<std::string>& version,
                        const char* reading);
std::string PersonalityCell(const BoardFacts& board, const std::optional<std::uint16_t>& value,
                            const char* reading);

}  // namespace dl
