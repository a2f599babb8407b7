// The input library's entry points for the rest of the program: its registration, and the
// operations other devices call (the Direct3D 11 back end's prompts and capture state).
#pragma once

#include <cstdint>

#include "runtime/input/mkb.h"
#include "runtime/input/pad_state.h"

// Fills the start-up points (input_init, ohci_init), the register-page traps and the renderer's
// input hooks. Called by the program before the environment defaults.
void input_register();
// The renderer's input hooks alone, for tests.
void input_register_host_services();
// The pad sources' Windows services: XInput, Sony pads, mouse and keyboard, the tick count.
PadHostOps input_pad_host_ops();
// The mouse-and-keyboard capture's Windows services: the window in front, the cursor, the clock,
// the capture thread.
MkbHostOps input_mkb_host_ops();
// Creates the mouse-and-keyboard capture and the pad sources from the switches with the Windows
// services and makes them current for the rest of the run (once). The start-up point, after the
// environment defaults.
void input_init();

// Starts the host controllers (start-up, after the guest memory layout); once.
void ohci_init();
// The register pages of the controllers, and a trapped access there (non-zero when emulated).
bool ohci_is_mmio_address(uint32_t guest);
int ohci_mmio_fault(void* context, uint32_t guest);
