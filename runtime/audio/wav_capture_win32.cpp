// WAV capture's exit hook and console control handler.
#include <windows.h>

#include <cstdlib>

#include "runtime/audio/wav_capture.h"

namespace {
BOOL WINAPI console_event(DWORD) {
  wav_capture_close_locked();
  return FALSE;  // the next handler still runs
}
}  // namespace

void wav_capture_platform_hooks() {
  std::atexit(wav_capture_close_locked);
  SetConsoleCtrlHandler(console_event, TRUE);
}
