// XInput 1.4 through its ordinals: a slot's state (0, or the library's error) and its motors.
#pragma once

#include <cstdint>

#include "runtime/input/pad_state.h"

uint32_t xinput_get_state(uint32_t slot, HostPadState* out);
uint32_t xinput_set_state(uint32_t slot, uint16_t left, uint16_t right);
