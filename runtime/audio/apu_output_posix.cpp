// The host configuration has no sound output: the APU runs on the host clock and its blocks
// reach only the WAV capture.
#include <cstdio>

#include "runtime/audio/apu.h"
#include "runtime/audio/wav_capture.h"
#include "runtime/core/env_switches.h"

void apu_backend_init(MCPXAPUState* s) {
  s->low_threshold = 1024;
  s->high_threshold = 3072;
  if (env_flag(EnvSwitch::kAudioWav))
    wav_capture_open(env_text(EnvSwitch::kAudioWav), env_real(EnvSwitch::kAudioWavSecs));
}
