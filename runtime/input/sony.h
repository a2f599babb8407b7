// DualShock 4 and DualSense pads over USB and Bluetooth, read through the Windows HID interfaces.
// Up to four are open at a time, each with its own reader thread; a rescan thread looks for new
// pads every 2 s. Reports are parsed into an XInput-style gamepad record; rumble goes out in the
// pad's output report (with the Bluetooth CRC-32 where the link needs it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/input/pad_state.h"

enum SonyKind : int { kSonyDualShock4 = 0, kSonyDualSense = 1 };

// Known products of vendor 0x054C: the kind, or -1 for any other product.
int sony_product_kind(uint16_t vendor, uint16_t product);

// Parses one input report: true with the state for a report of a known layout.
bool sony_parse_report(int kind, bool bluetooth, const uint8_t* bytes, size_t count,
                       HostGamepad* out);

// The standard CRC-32 (reflected 0xEDB88320) over the seed byte 0xA2 and the bytes.
uint32_t sony_bt_crc32(const uint8_t* bytes, size_t count);

// Builds the rumble output report for value ((left >> 8) << 8 | right >> 8) into buffer (length
// output_length bytes, zeroed here). *sequence is the DualSense's Bluetooth output sequence (used
// and incremented there). False when the pad gets no rumble (output length too small).
bool sony_build_rumble(int kind, bool bluetooth, uint32_t output_length, uint32_t value,
                       uint32_t* sequence, uint8_t* buffer);

// The n-th pad with a state: its slot, or -1 (runs the one-time initialisation first).
int sony_get_state(int n, HostPadState* out);
// Asks the slot's reader to send this rumble.
void sony_set_rumble(int slot, uint16_t left, uint16_t right);
