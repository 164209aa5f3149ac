// The survey as one JSON document, for a site that keeps an inventory of many libraries. The
// README lists its fields.
#pragma once

#include <string>

#include "survey/survey_facts.h"

namespace dl {

// The document, indented, ending in a line feed. Text that came off the line appears as
// PrintableText makes it.
std::string SurveyJson(const Survey& survey);

}  // namespace dl
