// The audio device's place in start-up (Windows build).
#pragma once

#include <cstdint>

// Fills the start-up slot that creates the APU, the APU's trap entry, the WAV capture's flush
// for the watchdog, and the AC'97 trap arming of the memory layout.
void apu_register(void* (**apu_init_slot)(uint8_t* ram_base_view));
// Emulates a trapped access to the APU registers (the record is device_trap_hooks().apu_state).
bool apu_mmio_fault(void* context, uint32_t guest, bool is_write);
// The AC'97 bus-master write trap: channel resets complete on the write that starts them.
void ac97_arm_bus_master_trap();
// The same on the host page that holds guest 0xFEC00000 (the layout's, or a test's), and its undoing
// for tests.
void ac97_arm_bus_master_trap_at(uint8_t* page);
void ac97_disarm_for_test();
