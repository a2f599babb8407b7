// The APU's trap entry and its registration with start-up, the trap dispatcher, the watchdog and
// the memory layout.
#include <windows.h>

#include <cstdio>

#include "runtime/audio/apu.h"
#include "runtime/audio/apu_register.h"
#include "runtime/core/mmio_decode.h"
#include "runtime/audio/wav_capture.h"
#include "runtime/core/device_traps.h"
#include "runtime/core/memory_layout.h"

namespace {
// Both counters only limit output: 20 lines for failed decodes and 400 for the trace.
std::atomic<uint32_t> g_failures{0};
std::atomic<uint32_t> g_traced{0};
}  // namespace

bool apu_mmio_fault(void* context, uint32_t guest, bool is_write) {
  auto* s = static_cast<MCPXAPUState*>(device_trap_hooks().apu_state);
  // Before the model exists the fault is not claimed.
  if (s == nullptr) return false;
  const uint32_t offset = guest - kApuMmioBase;
  auto* ctx = static_cast<CONTEXT*>(context);
  const bool done = mmio_emulate_access(context, offset, s, apu_mmio_read_cb, apu_mmio_write_cb) != 0;
  if (!done) {
    // The count includes this failure, so the first 20 are printed.
    const uint32_t n = g_failures.fetch_add(1) + 1;
    if (n <= 20) {
      const uint8_t* code = reinterpret_cast<const uint8_t*>(ctx->Rip);
      std::fprintf(stderr, "[APU] MMIO decode fail at RIP=%p offset=0x%X: %02X %02X %02X %02X %02X %02X\n",
                   reinterpret_cast<void*>(ctx->Rip), offset, code[0], code[1], code[2], code[3], code[4],
                   code[5]);
      std::fflush(stderr);
    }
  }
  // The counter is touched only while tracing is on, because the test before it ends the condition
  // first.
  if (apu_trace_enabled() && g_traced.fetch_add(1) < 400) {
    // The value is read back after the access, so for a write it is what the register holds now,
    // which may differ from what was written.
    std::fprintf(stderr, "  [APUMMIO] %s 0x%05X = %08X%s\n", is_write ? "write" : "read ", offset,
                 static_cast<uint32_t>(apu_reg_read(s, offset, 4)), done ? "" : "  (decode failed)");
  }
  return done;
}

void* apu_start(uint8_t* ram_base_view) { return apu_init(ram_base_view); }

void apu_register(void* (**apu_init_slot)(uint8_t*)) {
  // The slot may be null, for a caller that wants only the hooks installed.
  if (apu_init_slot != nullptr) *apu_init_slot = apu_start;
  device_trap_hooks().apu_mmio_fault = apu_mmio_fault;
  device_trap_hooks().audio_wav_flush_wait = audio_wav_flush_wait;
  layout_hooks().ac97_traps_arm = ac97_arm_bus_master_trap;
}
