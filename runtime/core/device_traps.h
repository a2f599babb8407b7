// Registration points for the emulated devices whose register pages are trapped, and for the
// services the watchdog reports on. Each subsystem fills its entries during start-up, before any
// guest code runs; an entry left null means that subsystem is not there (the fault is not handled,
// nothing is printed, the step is skipped).
#pragma once

#include <cstdint>

struct DeviceTrapHooks {
  // The APU model: emulates a trapped access to its registers (host thread context, guest address,
  // whether the access is a write) and answers whether it did; the context's instruction pointer
  // is then past the instruction. Only asked while apu_state is non-null (the model was started).
  bool (*apu_mmio_fault)(void* context, uint32_t guest, bool is_write) = nullptr;
  void* apu_state = nullptr;

  // The USB host controllers: whether a guest address lies in one of their register pages, and
  // the emulation of a trapped access there (non-zero when handled).
  bool (*ohci_is_mmio_address)(uint32_t guest) = nullptr;
  int (*ohci_mmio_fault)(void* context, uint32_t guest) = nullptr;

  // The file system's missing-file counters: game files missing (folder exists), game files whose
  // folder is missing too, failed opens. Any out pointer may be null.
  void (*missing_files_counts)(uint32_t* high, uint32_t* low, uint32_t* failed_opens) = nullptr;

  // The WAV capture of the audio output: finish the file within the given milliseconds; 1 when it
  // is closed (or none was open), 0 when it could not be finished in time.
  int (*audio_wav_flush_wait)(int ms) = nullptr;
};

inline DeviceTrapHooks& device_trap_hooks() {
  static DeviceTrapHooks hooks;
  return hooks;
}
