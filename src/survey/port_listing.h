// libinfo --ports: the serial ports the platform lists, each with what an operator needs to pick
// it (its device, a name that stays the same, what a USB adapter says of itself) and the options
// that name it, for libinfo and for download.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace dl {

// The listing, every line ending in "\n". A port that no port number reaches yet gets the number
// of a DOWNLOAD_COM<n> that is free (no listed port has n, and the variable is not set in
// `system`'s environment), a different one for each.
std::string PortListing(const std::vector<platform::SerialPortInfo>& ports,
                        platform::System& system);

}  // namespace dl
