// A serial line on the fake platform: virtual clock, captured console, a port whose far end a test
// scripts. Every time-out runs in virtual time.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "platform/fake/fake_platform.h"
#include "serial/com_port.h"
#include "serial/receive.h"

namespace dl::test {

class ComLineTest : public ::testing::Test {
 protected:
  // Opens port 1 with `peer` at the far end (none: a line that never answers).
  void OpenWith(fake::SerialPeer* peer) {
    fake.serial.peer = peer;
    ASSERT_TRUE(OpenComPort(line, fake.Get(), 1));
  }
  void Open() { OpenWith(&peer); }

  // Virtual time since the start, in milliseconds.
  long long NowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(fake.clock.now).count();
  }

  fake::FakePlatform fake;
  Console console{fake.terminal};
  std::unique_ptr<platform::SerialPort> handle;
  ComLine line{fake.clock, console, handle};
  fake::ScriptedPeer peer;
};

// What the line still holds after an operation: the characters read up to the first time-out.
inline std::string Rest(const ComLine& line) {
  std::string rest;
  char c = 0;
  while (ReadChar(line, c) == ReadResult::kOk)
    rest += c;
  return rest;
}

}  // namespace dl::test
