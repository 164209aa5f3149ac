/*
 * Builds the text of the port listing: PortListing walks the ports in the platform's order and
 * PortEntry writes each one's lines, passing every text from the platform through VisibleText. One
 * givenOut set lives across the whole listing, so FreePortNumber hands each port without a number
 * a different DOWNLOAD_COM<n>.
 */
#include "survey/port_listing.h"

#include <algorithm>
#include <set>

#include "console/console.h"
#include "console/visible_text.h"

namespace dl {

namespace {

// Numbers 1 through this are tried; when none is free, FreePortNumber returns 0.
constexpr unsigned kHighestPort = 255;
constexpr std::size_t kLabelWidth = 18;

std::string Line(const std::string& label, const std::string& value) {
  std::string line = "  " + label;
  // Two spaces and the label are padded with spaces (or cut) to 18 characters, so that the values
  // line up in one column.
  line.resize(kLabelWidth, ' ');
  return line + value + "\n";
}

// "0403:6001 FTDI FT232R USB UART, serial number A1B2C3"
std::string UsbDevice(const platform::SerialPortInfo& port) {
  std::string text = VisibleText(port.usbVendor) + ":" + VisibleText(port.usbProduct);
  for (const std::string* part : {&port.manufacturer, &port.product}) {
    if (!part->empty()) text += " " + VisibleText(*part);
  }
  if (!port.serialNumber.empty()) text += ", serial number " + VisibleText(port.serialNumber);
  return text;
}

// The lowest port number no listed port has and no DOWNLOAD_COM<n> takes, past those given out.
unsigned FreePortNumber(const std::vector<platform::SerialPortInfo>& ports,
                        platform::System& system, std::set<unsigned>& givenOut) {
  for (unsigned n = 1; n <= kHighestPort; ++n) {
    // A number already suggested for an earlier port in this listing is skipped, so that no two
    // ports get the same one.
    if (givenOut.contains(n)) continue;
    const bool taken = std::any_of(ports.begin(), ports.end(),
                                   [n](const auto& port) { return port.comNumber == n; });
    // With COM1 listed and DOWNLOAD_COM2 set, the first free number is 3.
    if (taken || system.EnvironmentVariable("DOWNLOAD_COM" + std::to_string(n))) continue;
    givenOut.insert(n);
    return n;
  }
  return 0;
}

std::string PortEntry(const platform::SerialPortInfo& port,
                      const std::vector<platform::SerialPortInfo>& ports, platform::System& system,
                      std::set<unsigned>& givenOut) {
  std::string text = VisibleText(port.device) + "\n";
  if (!port.usbVendor.empty()) text += Line("USB device", UsbDevice(port));
  if (!port.driver.empty()) text += Line("driver", VisibleText(port.driver));
  for (const std::string& name : port.stableNames)
    text += Line("stable name", VisibleText(name));
  // The name to give: one that stays the same, where there is one.
  const std::string name =
      VisibleText(port.stableNames.empty() ? port.device : port.stableNames.front());
  // A port with a number is reached by that number from both tools, and no DOWNLOAD_COM<n> is
  // given out for it.
  if (port.comNumber) {
    const std::string number = std::to_string(*port.comNumber);
    const std::string by =
        port.comSetting.empty() ? "" : " (" + VisibleText(port.comSetting) + " names it)";
    text += Line("libinfo", "--com " + number + by + ", or --device " + name);
    text += Line("download", "/C" + number + by);
    return text;
  }
  text += Line("libinfo", "--device " + name);
  const unsigned free = FreePortNumber(ports, system, givenOut);
  // With all 255 numbers taken, the operator is left to choose n.
  if (free == 0) {
    text += Line("download", "set DOWNLOAD_COM<n> to " + name + " and give /C<n>");
  } else {
    const std::string number = std::to_string(free);
    text += Line("download", "DOWNLOAD_COM" + number + "=" + name + " download /C" + number);
  }
  return text;
}

}  // namespace

std::string PortListing(const std::vector<platform::SerialPortInfo>& ports,
                        platform::System& system) {
  if (ports.empty()) return "No serial port found on this machine.\n";
  std::string text =
      Format("%zu serial port%s on this machine:\n", ports.size(), ports.size() == 1 ? "" : "s");
  std::set<unsigned> givenOut;
  for (const platform::SerialPortInfo& port : ports)
    text += "\n" + PortEntry(port, ports, system, givenOut);
  return text;
}

}  // namespace dl
