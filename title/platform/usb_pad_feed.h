// Host side of the USB library's gamepad stand-ins: the pad state they hand to the title, and the
// motor speeds the title sent. The input subsystem feeds the first and reads the second; the
// stand-ins (guest code on the guest main thread) read and write the same records. Every call
// takes the record's lock for the length of a copy, so any host thread may call these.
#pragma once

#include <cstdint>

// One pad's state in the console's gamepad layout, as the get-state routine copies it behind the
// packet number (18 bytes).
struct UsbPadGamepad {
  uint16_t buttons;   // d-pad up 0x1, down 0x2, left 0x4, right 0x8, start 0x10, back 0x20,
                      // left stick click 0x40, right stick click 0x80
  uint8_t analog[8];  // pressures 0-255: A, B, X, Y, black, white, left trigger, right trigger
  int16_t left_x;     // stick axes, up and right positive
  int16_t left_y;
  int16_t right_x;
  int16_t right_y;
};
static_assert(sizeof(UsbPadGamepad) == 18, "the console's gamepad state is 18 bytes");

// The last motor speeds sent to a port, and how many sends there were (a send with the same speeds
// still counts).
struct UsbPadRumble {
  uint16_t left;   // word +66 of the feedback record
  uint16_t right;  // word +68
  uint32_t sends;
};

// A pad is in the port with this state. packet must change whenever the state changes: the title
// skips a state whose packet number it has already seen. Ports outside 0-3 are ignored.
void usb_pad_feed_set(int port, uint32_t packet, const UsbPadGamepad& pad);
// No pad in the port (unplugged). An open handle stays open until the title closes it, but reads
// no state and sends nothing meanwhile.
void usb_pad_feed_clear(int port);
// The packet number of the last state the title read from the port (0 before any read). The host
// side learns from it that the title has seen a state, e.g. one that carried a short press.
uint32_t usb_pad_feed_last_read(int port);
// The motor speeds last sent to the port ({0, 0, 0} for ports outside 0-3).
UsbPadRumble usb_pad_rumble_get(int port);
// Every port empty and closed, rumble records cleared (start of a run, tests).
void usb_pad_feed_reset();
