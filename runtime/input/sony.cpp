/*
 * Converts raw pad input reports into a gamepad record and rumble values into output reports,
 * working on byte buffers without touching a device. The kind from sony_product_kind, together
 * with the link type, selects the layout in both sony_parse_report and sony_build_rumble. The only
 * state carried between calls is the sequence counter, which the caller keeps.
 */
#include "runtime/input/sony.h"

#include <cstring>

#include "runtime/core/env_switches.h"

SonyConfig sony_config_from_switches() {
  SonyConfig config;
  config.enabled = env_flag(EnvSwitch::kSonyHid);
  return config;
}

int sony_product_kind(uint16_t vendor, uint16_t product) {
  if (vendor != 0x054C) return -1;
  switch (product) {
    case 0x05C4:
    case 0x09CC:
    case 0x0BA0:
      return kSonyDualShock4;
    case 0x0CE6:
    case 0x0DF2:
      return kSonyDualSense;
    default:
      return -1;
  }
}

// Each layout's minimum count covers the last byte read: with start 3 the right trigger is
// bytes[11], hence 12. On false, *out is left untouched.
bool sony_parse_report(int kind, bool bluetooth, const uint8_t* bytes, size_t count,
                       HostGamepad* out) {
  if (bytes == nullptr || count == 0) return false;
  const uint8_t id = bytes[0];
  size_t start;
  bool dualsense_layout;
  if (kind == kSonyDualShock4) {
    if (id == 0x01 && count >= 10) {
      start = 1;
    } else if (id == 0x11 && count >= 12) {
      start = 3;
    } else {
      return false;
    }
    dualsense_layout = false;
  } else if (!bluetooth) {
    if (id != 0x01 || count < 11) return false;
    start = 1;
    dualsense_layout = true;
  } else if (id == 0x01 && count >= 10) {
    // Over Bluetooth a DualSense report with id 0x01 is read in the same layout as a DualShock
    // 4's.
    start = 1;
    dualsense_layout = false;
  } else if (id == 0x31 && count >= 12) {
    start = 2;
    dualsense_layout = true;
  } else {
    return false;
  }
  const uint8_t* l = bytes + start;
  uint8_t b1, b2, b3, l2, r2;
  if (dualsense_layout) {
    l2 = l[4];
    r2 = l[5];
    b1 = l[7];
    b2 = l[8];
    b3 = l[9];
  } else {
    b1 = l[4];
    b2 = l[5];
    b3 = l[6];
    l2 = l[7];
    r2 = l[8];
  }
  // Multiplying by 257 stretches 0..255 over the full 16 bits: 0 gives -32768, 128 gives 128 and
  // 255 gives 32767.
  const auto axis = [](uint8_t v) { return static_cast<int16_t>(v * 257 - 32768); };
  HostGamepad g{};
  g.lx = axis(l[0]);
  // The complement flips the axis without overflow: -32768 becomes 32767, which plain negation
  // could not fit.
  g.ly = static_cast<int16_t>(~axis(l[1]));
  g.rx = axis(l[2]);
  g.ry = static_cast<int16_t>(~axis(l[3]));
  // Clockwise from up in eighths, so hat 1 is up and right; values from 8 press nothing.
  static const uint16_t kHat[8] = {0x1, 0x1 | 0x8, 0x8, 0x2 | 0x8, 0x2, 0x2 | 0x4, 0x4, 0x1 | 0x4};
  const unsigned hat = b1 & 0x0F;
  uint16_t buttons = hat < 8 ? kHat[hat] : 0;
  if (b1 & 0x10) buttons |= 0x4000;  // square: X
  if (b1 & 0x20) buttons |= 0x1000;  // cross: A
  if (b1 & 0x40) buttons |= 0x2000;  // circle: B
  if (b1 & 0x80) buttons |= 0x8000;  // triangle: Y
  if (b2 & 0x01) buttons |= 0x0100;  // L1
  if (b2 & 0x02) buttons |= 0x0200;  // R1
  if (b2 & 0x10) buttons |= 0x0020;  // share / create: back
  if (b2 & 0x20) buttons |= 0x0010;  // options: start
  if (b2 & 0x40) buttons |= 0x0040;  // L3
  if (b2 & 0x80) buttons |= 0x0080;  // R3
  if (b3 & 0x02) buttons |= 0x0020;  // touchpad click: back
  g.buttons = buttons;
  g.left_trigger = l2;
  g.right_trigger = r2;
  *out = g;
  return true;
}

uint32_t sony_bt_crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFFu;
  const auto step = [&crc](uint8_t b) {
    crc ^= b;
    // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, applying
    // the polynomial without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  };
  step(0xA2);
  for (size_t i = 0; i < count; ++i) step(bytes[i]);
  return ~crc;
}

bool sony_build_rumble(int kind, bool bluetooth, uint32_t output_length, uint32_t value,
                       uint32_t* sequence, uint8_t* buffer) {
  // Bluetooth reports need at least 78 bytes because the checksum ends at buffer[77].
  if (!(output_length > 77 || (!bluetooth && output_length >= 32))) return false;
  std::memset(buffer, 0, output_length);
  const uint8_t right = static_cast<uint8_t>(value & 0xFF);
  const uint8_t left = static_cast<uint8_t>((value >> 8) & 0xFF);
  bool crc = false;
  if (kind == kSonyDualSense && bluetooth) {
    buffer[0] = 0x31;
    // The counter's low four bits go in the high half of the byte: 0x13 gives 0x30.
    buffer[1] = static_cast<uint8_t>((*sequence & 0x0F) << 4);
    ++*sequence;
    buffer[2] = 0x10;
    buffer[3] = 0x03;
    buffer[5] = right;
    buffer[6] = left;
    crc = true;
  } else if (kind == kSonyDualSense) {
    buffer[0] = 0x02;
    buffer[1] = 0x03;
    buffer[3] = right;
    buffer[4] = left;
  } else if (bluetooth) {
    buffer[0] = 0x11;
    buffer[1] = 0xC0;
    buffer[2] = 0x20;
    buffer[3] = 0x01;
    buffer[6] = right;
    buffer[7] = left;
    crc = true;
  } else {
    buffer[0] = 0x05;
    buffer[1] = 0x01;
    buffer[4] = right;
    buffer[5] = left;
  }
  if (crc) {
    // Runs after every field is set, since it covers bytes 0 to 73; the result is stored low byte
    // first.
    const uint32_t c = sony_bt_crc32(buffer, 74);
    for (int i = 0; i < 4; ++i) buffer[74 + i] = static_cast<uint8_t>(c >> (8 * i));
  }
  return true;
}
