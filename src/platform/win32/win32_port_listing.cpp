// The COM ports Windows lists, and which device a port name reaches. The ports come from the
// registry's map of serial devices (HARDWARE\DEVICEMAP\SERIALCOMM: the system's device, such as
// \Device\Serial0 or \Device\VCP0, and its COM name); what a USB adapter says of itself comes from
// the devices the system has enumerated on USB (and on the FTDI driver's own bus), whose device
// parameters name the COM port they were given.
#include <windows.h>

#include <algorithm>
#include <string_view>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_port_names.h"

namespace dl::platform {

namespace {

// A registry key, closed when it goes.
class Key {
 public:
  Key(HKEY parent, const std::wstring& path) {
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  // The names of its subkeys.
  std::vector<std::wstring> Subkeys() const {
    std::vector<std::wstring> names;
    for (DWORD i = 0;; ++i) {
      wchar_t name[256];
      DWORD length = 256;
      if (RegEnumKeyExW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS)
        break;
      names.emplace_back(name, length);
    }
    return names;
  }

  // A text value, or empty.
  std::wstring Text(const wchar_t* name) const {
    wchar_t value[512];
    DWORD bytes = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return {};
    std::wstring text(value, bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
      text.pop_back();
    return text;
  }

 private:
  HKEY key_ = nullptr;
};

// The registry's texts are ASCII here (device names, COM names, hardware ids); anything else is
// written as UTF-8.
std::string Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The four hexadecimal digits after `tag` ("VID_") in a hardware id, or empty.
std::string IdAfter(const std::string& id, std::string_view tag) {
  std::string upper = id;
  for (char& c : upper)
    c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  const std::size_t at = upper.find(tag);
  if (at == std::string::npos || at + tag.size() + 4 > upper.size()) return {};
  std::string digits = id.substr(at + tag.size(), 4);
  for (char& c : digits)
    c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  return digits.find_first_not_of("0123456789abcdef") == std::string::npos ? digits : "";
}

// A device's manufacturer as its driver names it ("@oem3.inf,%ftdi%;FTDI" reads FTDI).
std::string Manufacturer(const std::wstring& text) {
  const std::string value = Narrow(text);
  return value.substr(value.find_last_of(';') + 1);
}

// Fills in what a USB adapter whose device parameters name `com` says of itself.
void FindUsbAdapter(const std::string& com, SerialPortInfo& port) {
  for (const wchar_t* bus : {L"USB", L"FTDIBUS"}) {
    const std::wstring busPath = std::wstring(L"SYSTEM\\CurrentControlSet\\Enum\\") + bus;
    const Key devices(HKEY_LOCAL_MACHINE, busPath);
    if (!devices) continue;
    for (const std::wstring& device : devices.Subkeys()) {
      const Key instances(devices.get(), device);
      if (!instances) continue;
      for (const std::wstring& instance : instances.Subkeys()) {
        const Key parameters(instances.get(), instance + L"\\Device Parameters");
        if (!parameters || Narrow(parameters.Text(L"PortName")) != com) continue;
        const Key details(instances.get(), instance);
        const std::string id = Narrow(device);
        port.usbVendor = IdAfter(id, "VID_");
        port.usbProduct = IdAfter(id, "PID_");
        port.manufacturer = Manufacturer(details.Text(L"Mfg"));
        port.product = Narrow(details.Text(L"FriendlyName"));
        // A USB instance is named by the device's serial number where it has one.
        const std::string name = Narrow(instance);
        if (std::wstring_view(bus) == L"USB" && name.find('&') == std::string::npos)
          port.serialNumber = name;
        return;
      }
    }
  }
}

}  // namespace

std::string Win32SerialPorts::DeviceNamed(const std::string& name) {
  return ComDeviceNamed(name);
}

std::vector<SerialPortInfo> Win32SerialPorts::ListPorts() {
  std::vector<SerialPortInfo> ports;
  const Key map(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM");
  if (!map) return ports;
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD nameLength = 256;
    wchar_t data[256];
    DWORD bytes = sizeof data - sizeof(wchar_t);
    DWORD type = 0;
    if (RegEnumValueW(map.get(), i, name, &nameLength, nullptr, &type,
                      reinterpret_cast<BYTE*>(data), &bytes) != ERROR_SUCCESS)
      break;
    if (type != REG_SZ) continue;
    std::wstring com(data, bytes / sizeof(wchar_t));
    while (!com.empty() && com.back() == L'\0')
      com.pop_back();
    SerialPortInfo port;
    port.device = Narrow(com);
    port.driver = Narrow(std::wstring(name, nameLength));
    port.comNumber = ComPortNumber(port.device);
    FindUsbAdapter(port.device, port);
    ports.push_back(std::move(port));
  }
  std::sort(ports.begin(), ports.end(), [](const SerialPortInfo& a, const SerialPortInfo& b) {
    return a.comNumber.value_or(0) < b.comNumber.value_or(0);
  });
  return ports;
}

}  // namespace dl::platform
