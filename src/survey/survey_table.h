// The survey as a person reads it on the console: a block about the library, one row per board,
// and a few lines on what did not go as it should. No line is wider than kTableWidth.
#pragma once

#include <string>

#include "survey/survey_facts.h"

namespace dl {

std::string SurveyTable(const Survey& survey);

// The sentence that says where a survey that could not read the boards stopped, and why; empty
// for one that did not stop early.
std::string FailureHeadline(const Survey& survey);

}  // namespace dl
