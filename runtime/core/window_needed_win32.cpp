// The game program's end when a window it cannot do without cannot be made (desktop.h).
#include <cstdio>

#include "runtime/core/desktop.h"
#include "runtime/core/dispatch.h"
#include "runtime/core/process_end.h"

void window_needed_end(const char* what, unsigned long error) {
  failure_told(1);
  std::fflush(stderr);
  window_failure_tell("Torvale: The Ember Road", what, error);
  dispatch_report_summary();  // the end runs no exit handlers
  process_end(1);
}
