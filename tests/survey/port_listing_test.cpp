// libinfo --ports: the Linux listing read from a sysfs and /dev tree of the test's own making
// (never the machine's own devices), the names of Windows COM ports, and the listing as the
// operator sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/posix/posix_port_listing.h"
#include "platform/win32/win32_port_names.h"
#include "support/process.h"
#include "survey_harness.h"

namespace dl::test {
namespace {

namespace fs = std::filesystem;
using platform::SerialPortInfo;

// A tree that looks to the listing as a Linux machine's /sys and /dev do.
class FakeDeviceTree {
 public:
  // Every path the helpers take is relative to this root, the test's temporary directory, so
  // nothing outside it is touched.
  explicit FakeDeviceTree(const std::string& root) : root_(root) {}

  // Parent directories come first because std::ofstream does not create them; the text gets a line
  // end as a kernel attribute file reads, and a node made with empty text still holds that single
  // line end.
  void File(const std::string& path, const std::string& text) const {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path) << text << "\n";
  }
  // The target is stored as given and resolves against the link's own directory, so each "../" in
  // a caller's target counts levels up from there; create_symlink throws if the link already
  // exists, so each path is linked once.
  void Link(const std::string& path, const std::string& target) const {
    fs::create_directories((root_ / path).parent_path());
    fs::create_symlink(target, root_ / path);
  }
  void Directory(const std::string& path) const { fs::create_directories(root_ / path); }

  // A UART of the kind the kernel finds on the board (its type 4, a 16550A), or a slot it keeps
  // without one (type 0).
  void Uart(const std::string& name, const std::string& type) const {
    // "../../../serial8250" climbs from tty/NAME past tty and serial8250 to platform and so
    // reaches platform/serial8250, the device whose driver link the test makes; the class link
    // climbs from sys/class/tty to sys.
    const std::string dir = "sys/devices/platform/serial8250/tty/" + name;
    File(dir + "/type", type);
    Link(dir + "/device", "../../../serial8250");
    Link("sys/class/tty/" + name, "../../devices/platform/serial8250/tty/" + name);
    File("dev/" + name, "");
  }

  // A USB adapter at `port` on the hub whose tty sits `ttyBelow` the interface directory.
  void UsbAdapter(const std::string& port, const std::string& name, const std::string& driver,
                  const std::map<std::string, std::string>& facts) const {
    // The facts (idVendor, product, serial and so on) are files in the USB device directory, one
    // level above the interface that owns the tty.
    const std::string device = "sys/devices/pci0000:00/0000:00:14.0/usb1/" + port;
    for (const auto& [file, text] : facts)
      File(device + "/" + file, text);
    const std::string interface = device + "/" + port + ":1.0";
    Directory(interface);
    // Six levels up from the interface directory is sys, so this points at
    // sys/bus/usb/drivers/DRIVER; that directory is never created, so the link dangles and names
    // the driver only through its target.
    Link(interface + "/driver", "../../../../../../bus/usb/drivers/" + driver);
    // Making this link also creates tty/NAME; three levels up from there is the USB device
    // directory, so the link resolves back to the interface.
    Link(interface + "/tty/" + name + "/device", "../../../" + port + ":1.0");
    Link("sys/class/tty/" + name,
         "../../devices/pci0000:00/0000:00:14.0/usb1/" + port + "/" + port + ":1.0/tty/" + name);
    File("dev/" + name, "");
  }

 private:
  fs::path root_;
};

// The tree mixes real UARTs, an empty UART slot, two USB adapters, a virtual console and a device
// without a node, so the listing has to filter, order and number them.
TEST(PosixPortListing, ListsTheSerialDevicesWithTheirStableNamesUsbFactsAndPortNumbers) {
  TempDir dir;
  const FakeDeviceTree tree(dir.path());
  tree.Directory("sys/bus/platform/drivers/serial8250");
  tree.Link("sys/devices/platform/serial8250/driver", "../../../bus/platform/drivers/serial8250");
  tree.Uart("ttyS0", "4");
  tree.Uart("ttyS1", "0");  // a slot without a UART
  tree.Uart("ttyS2", "4");
  // ttyS10 checks that names sort by their number and not as text: it must come after ttyS2.
  tree.Uart("ttyS10", "4");
  tree.UsbAdapter("1-2", "ttyUSB0", "ftdi_sio",
                  {{"idVendor", "0403"},
                   {"idProduct", "6001"},
                   {"manufacturer", "FTDI"},
                   {"product", "FT232R USB UART"},
                   {"serial", "A1B2C3"}});
  tree.UsbAdapter("1-3", "ttyACM0", "cdc_acm", {{"idVendor", "2341"}, {"idProduct", "0043"}});
  // From dev/serial/by-id, "../../" leads back to dev, so the stable names point at the nodes made
  // above.
  tree.Link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", "../../ttyUSB0");
  tree.Link("dev/serial/by-id/usb-2341_0043-if00", "../../ttyACM0");
  // Neither a virtual console nor a pseudo-terminal belongs to a device.
  tree.Directory("sys/devices/virtual/tty/tty0");
  tree.Link("sys/class/tty/tty0", "../../devices/virtual/tty/tty0");
  tree.File("dev/tty0", "");
  // A device the kernel lists but whose node is not in /dev is not offered.
  tree.UsbAdapter("1-4", "ttyUSB1", "pl2303", {{"idVendor", "067b"}, {"idProduct", "2303"}});
  // The node is removed after the adapter is built, so sysfs still lists ttyUSB1.
  fs::remove(dir / "dev/ttyUSB1");

  // Names in the environment are the system's own, taken under the tree's root.
  const std::map<std::string, std::string> environment{
      {"DOWNLOAD_COM5", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"},
      {"DOWNLOAD_COM11", ""},  // set, but empty: COM11 is not ttyS10 any more
  };
  // Keeps unset (nullopt) apart from set but empty, which is the case DOWNLOAD_COM11 needs.
  const auto lookup = [&environment](const std::string& name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  };

  const std::vector<SerialPortInfo> ports = platform::ListPosixSerialPorts(dir.path(), lookup);
  std::vector<std::string> devices;
  for (const SerialPortInfo& port : ports)
    devices.push_back(port.device);
  // Dropped from this list are ttyS1 (type 0), tty0 (virtual) and ttyUSB1 (no node).
  EXPECT_EQ(devices, (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS2",
                                               "/dev/ttyS10", "/dev/ttyUSB0"}));
  // ASSERT rather than EXPECT, because the checks below index up to ports[4].
  ASSERT_EQ(ports.size(), 5u);

  const SerialPortInfo& acm = ports[0];
  EXPECT_EQ(acm.usbVendor, "2341");
  EXPECT_EQ(acm.usbProduct, "0043");
  EXPECT_EQ(acm.manufacturer, "");
  EXPECT_EQ(acm.driver, "cdc_acm");
  EXPECT_EQ(acm.stableNames, (std::vector<std::string>{"/dev/serial/by-id/usb-2341_0043-if00"}));
  EXPECT_EQ(acm.comNumber, std::nullopt) << "no port number reaches it";

  const SerialPortInfo& uart = ports[1];
  EXPECT_EQ(uart.driver, "serial8250");
  EXPECT_EQ(uart.usbVendor, "");
  EXPECT_TRUE(uart.stableNames.empty());
  // ttyS0 takes COM1 and ttyS2 takes COM3 (the tty number plus one); ttyS10 would be COM11, but
  // the empty DOWNLOAD_COM11 takes that number from it.
  EXPECT_EQ(uart.comNumber, 1u);
  EXPECT_EQ(uart.comSetting, "");
  EXPECT_EQ(ports[2].comNumber, 3u) << "ttyS2 is COM3 by default...";
  EXPECT_EQ(ports[3].comNumber, std::nullopt) << "... and DOWNLOAD_COM11, set, takes COM11";

  const SerialPortInfo& ftdi = ports[4];
  EXPECT_EQ(ftdi.usbVendor, "0403");
  EXPECT_EQ(ftdi.usbProduct, "6001");
  EXPECT_EQ(ftdi.manufacturer, "FTDI");
  EXPECT_EQ(ftdi.product, "FT232R USB UART");
  EXPECT_EQ(ftdi.serialNumber, "A1B2C3");
  EXPECT_EQ(ftdi.driver, "ftdi_sio");
  EXPECT_EQ(
      ftdi.stableNames,
      (std::vector<std::string>{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"}));
  EXPECT_EQ(ftdi.comNumber, 5u) << "DOWNLOAD_COM5 names it through its stable name";
  EXPECT_EQ(ftdi.comSetting, "DOWNLOAD_COM5");
}

// An empty root and a lookup that finds nothing give an empty list.
TEST(PosixPortListing, AMachineWithoutSerialDevicesListsNone) {
  TempDir dir;
  EXPECT_TRUE(platform::ListPosixSerialPorts(dir.path(), [](const std::string&) {
                return std::optional<std::string>();
              }).empty());
}

// Accepted numbers run from 1 to 255 with no leading zero, and the prefix matches in any case;
// ComDeviceNamed upper-cases a bare name and adds the device-namespace prefix, and leaves a
// prefixed or non-COM name as it is.
TEST(Win32PortNames, ABareComNameReachesTheDeviceNamespace) {
  EXPECT_EQ(platform::ComPortNumber("COM12"), 12u);
  EXPECT_EQ(platform::ComPortNumber("com3"), 3u);
  EXPECT_EQ(platform::ComPortNumber("COM255"), 255u);
  for (const char* name :
       {"COM0", "COM256", "COM012", "COMX", "COM", "COM1:", "LPT1", "\\\\.\\COM3"})
    EXPECT_EQ(platform::ComPortNumber(name), std::nullopt) << name;
  EXPECT_EQ(platform::ComDeviceNamed("COM12"), "\\\\.\\COM12");
  EXPECT_EQ(platform::ComDeviceNamed("com2"), "\\\\.\\COM2");
  EXPECT_EQ(platform::ComDeviceNamed("\\\\.\\COM12"), "\\\\.\\COM12");
  EXPECT_EQ(platform::ComDeviceNamed("/dev/ttyUSB0"), "/dev/ttyUSB0");
}

TEST(PortListing, ShowsEachPortWithTheOptionsThatNameIt) {
  SurveyRun run;
  SerialPortInfo uart;
  uart.device = "/dev/ttyS0";
  uart.driver = "serial8250";
  uart.comNumber = 1;
  SerialPortInfo named;
  named.device = "/dev/ttyUSB0";
  named.stableNames = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"};
  named.usbVendor = "0403";
  named.usbProduct = "6001";
  named.manufacturer = "FTDI";
  named.product = "FT232R USB UART";
  named.serialNumber = "A1B2C3";
  named.driver = "ftdi_sio";
  named.comNumber = 3;
  named.comSetting = "DOWNLOAD_COM3";
  SerialPortInfo unnamed;
  unnamed.device = "/dev/ttyACM0";
  unnamed.usbVendor = "2341";
  unnamed.usbProduct = "0043";
  run.fake.serial.ports = {uart, named, unnamed};
  // Numbers 1 and 3 belong to listed ports and 2 to this setting, so the suggestion for ttyACM0
  // lands on 4.
  run.fake.system.environment["DOWNLOAD_COM2"] = "/dev/ttyUSB9";  // taken: COM4 is the free one
  const SurveyResult result = run.Run({"--ports"});
  EXPECT_EQ(result.exitCode, 0);
  // A port with a setting behind its number says so, and its --device choice uses the stable name;
  // a port without a number gets --device and a download line that assigns the setting itself.
  EXPECT_EQ(result.output,
            "3 serial ports on this machine:\n"
            "\n"
            "/dev/ttyS0\n"
            "  driver          serial8250\n"
            "  libinfo         --com 1, or --device /dev/ttyS0\n"
            "  download        /C1\n"
            "\n"
            "/dev/ttyUSB0\n"
            "  USB device      0403:6001 FTDI FT232R USB UART, serial number A1B2C3\n"
            "  driver          ftdi_sio\n"
            "  stable name     /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\n"
            "  libinfo         --com 3 (DOWNLOAD_COM3 names it), or --device "
            "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\n"
            "  download        /C3 (DOWNLOAD_COM3 names it)\n"
            "\n"
            "/dev/ttyACM0\n"
            "  USB device      2341:0043\n"
            "  libinfo         --device /dev/ttyACM0\n"
            "  download        DOWNLOAD_COM4=/dev/ttyACM0 download /C4\n");
  EXPECT_EQ(run.fake.serial.opens, 0) << "listing opens no port";

  // The same run object is used again with no ports, which gives the one-line message instead of a
  // count.
  run.fake.serial.ports.clear();
  EXPECT_EQ(run.Run({"--ports"}).output, "No serial port found on this machine.\n");
}

}  // namespace
}  // namespace dl::test
