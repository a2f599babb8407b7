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

// The switch the pads read, once, when they are created.
struct SonyConfig {
  bool enabled = true;  // RECOMP_SONY_HID: the pads are read over HID
};
SonyConfig sony_config_from_switches();

// The host side (Windows only) as one record: the four slots, their reader threads and the rescan
// thread, all owned by the record. The functions below work on the current record; without one
// no Sony pad answers.
struct SonyPads;
// A new record, not current; nothing is enumerated until the first sony_get_state.
SonyPads* sony_pads_create(const SonyConfig& config);
// Stops its threads, closes its pads and frees it (the current one is first made none). The
// caller makes sure no poller is inside sony_get_state any more: the program never destroys its
// record (it ends with the process), tests poll and destroy on one thread.
void sony_pads_destroy(SonyPads* pads);
void sony_pads_set_current(SonyPads* pads);
SonyPads* sony_pads_current();

// The n-th pad with a state: its slot, or -1 (the record's first call enumerates the pads and
// starts the rescan thread, once).
int sony_get_state(int n, HostPadState* out);
// Asks the slot's reader to send this rumble.
void sony_set_rumble(int slot, uint16_t left, uint16_t right);
