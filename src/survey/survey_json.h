// The survey as one JSON document, for a site that keeps an inventory of many libraries. The
// README lists its fields.
#pragma once

#include <string>

#include "survey/survey_facts.h"

namespace dl {

// The document, indented, in ASCII, ending in a line feed. Text that came off the line (serial
// number, prefix, version texts) is a string of its bytes as they came, each byte the character
// of its own number (\u00hh for those outside printable ASCII).
std::string SurveyJson(const Survey& survey);

}  // namespace dl
