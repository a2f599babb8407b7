// The input library's entry points for the rest of the program: its registration, and the
// operations other devices call (the Direct3D 11 back end's prompts and capture state).
#pragma once

#include <cstdint>

// Fills the start-up point (ohci_init), the register-page traps and the host services of the pad
// sources. Called by the program before the environment defaults.
void input_register();
// The host services alone (XInput, Sony pads, mouse and keyboard, the clocks), for tests.
void input_register_host_services();

// Starts the host controllers (start-up, after the guest memory layout); once.
void ohci_init();
// The register pages of the controllers, and a trapped access there (non-zero when emulated).
bool ohci_is_mmio_address(uint32_t guest);
int ohci_mmio_fault(void* context, uint32_t guest);
