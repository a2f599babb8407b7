// The exit code of a failure told, and the end for code of both builds; see process_end.h.
#include "runtime/core/process_end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/dispatch.h"

namespace {
std::atomic<uint32_t> s_told{0};
}  // namespace

void failure_told(uint32_t exit_code) {
  if (exit_code == 0) return;
  uint32_t none = 0;
  s_told.compare_exchange_strong(none, exit_code);
}

uint32_t process_exit_code(uint32_t own) {
  const uint32_t told = s_told.load();
  return told != 0 ? told : own;
}

void process_end_portable(uint32_t own, HostEnd host) {
  dispatch_report_summary();
#ifdef _WIN32
  (void)host;
  process_end(own);
#else
  std::fflush(stdout);
  std::fflush(stderr);
  const int code = static_cast<int>(process_exit_code(own));
  if (host == HostEnd::kHandlers) std::exit(code);
  std::_Exit(code);
#endif
}
