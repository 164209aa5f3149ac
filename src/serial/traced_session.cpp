#include "serial/traced_session.h"

namespace dl {

bool TracedSession::Start(const std::string& name, std::string_view program, std::uint32_t& error) {
  // The trace takes its times from the host's clock, never from the one that records into it.
  trace_ = CreateWireTrace(platform_.files, clock_.Untraced(), name, program, error);
  if (!trace_) return false;
  clock_.Attach(*trace_);
  return true;
}

void TracedSession::End(int exitCode) {
  if (!trace_) return;
  trace_->Event("exit", "code=" + std::to_string(exitCode));
  trace_->Flush();
}

}  // namespace dl
