// WAV capture's exit hook on the host: only at exit (no console control events).
#include <cstdlib>

#include "runtime/audio/wav_capture.h"

void wav_capture_platform_hooks() { std::atexit(wav_capture_close_locked); }
