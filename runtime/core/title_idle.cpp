/*
 * Supplies the default for the replaceable wait hook: one notice on stderr, then one-second sleeps
 * without end, so its caller never gets control back.
 */
#include "runtime/core/title_idle.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

void title_main_wait_forever() {
  std::fprintf(stderr,
               "[TITLE] the application has run; the title's main routine waits for good\n");
  std::fflush(stderr);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

TitleMainIdle::WaitFn TitleMainIdle::wait = title_main_wait_forever;
