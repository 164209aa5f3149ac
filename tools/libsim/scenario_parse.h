// Pieces shared by the scenario keys: words, numbers, switches, board names, and the shape of a
// key's handler. Internal to the scenario files (and libsim's command line, for its numbers).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_files.h"
#include "scenario.h"

namespace dl::sim::scenario_parse {

using Args = std::vector<std::string_view>;
// Applies a key's arguments; returns an error text for people, or an empty text.
using Handler = std::function<std::string(Scenario&, const Args&)>;

// The words of a line, split at spaces, tabs and carriage returns.
std::vector<std::string_view> Words(std::string_view line);
// Decimal, or hexadecimal after "0x".
std::optional<std::uint32_t> Number(std::string_view text);
std::optional<bool> OnOff(std::string_view text);
// "silent_after N [K]" or "off": a download goes quiet after N requests, in the first K downloads
// (0 or none: in every one). `wants` is the error text for anything else.
std::string SetSilentAfter(const Args& a, std::optional<std::uint32_t>& requests,
                           std::uint32_t& attempts, std::string_view wants);
// "M", "S3", "S" (all drive sleds), "all": the boards a word names; none for another word.
std::vector<BoardSetup*> Named(Scenario& scenario, std::string_view word);

// The keys that set what one board, or every board, does wrong: "fault", "block", and the
// library's own monitor faults ("ver_silent", "babble_on").
Handler FaultKey();
Handler BlockKey();
Handler VerSilentKey();
// "babble_on": the commands a monitor answers only after a babble, or never.
Handler BabbleOnKey();

}  // namespace dl::sim::scenario_parse
