// The exit code of a failure told; see process_end.h.
#include "runtime/core/process_end.h"

#include <atomic>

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
