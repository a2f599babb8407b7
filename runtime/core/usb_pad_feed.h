// The pad feed: the record the input subsystem writes and the USB library's gamepad stand-ins
// read. The host side puts each port's pad state into it and reads back the motor speeds the
// title sent; the stand-ins (guest code on the guest main thread) open and close the ports, read
// the states and record the sends. Every call takes the record's lock for the length of a copy,
// so any thread may call these. Ports outside 0-3 are ignored.
#pragma once

#include <cstdint>

inline constexpr int kUsbPadFeedPorts = 4;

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

// --- host side ----------------------------------------------------------------------------------

// A pad is in the port with this state. packet must change whenever the state changes: the title
// skips a state whose packet number it has already seen.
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

// --- stand-ins' side ----------------------------------------------------------------------------

// Bit p set for each port p that holds a pad.
uint32_t usb_pad_feed_present();
// Opens the port: true when it holds a pad and was not open already.
bool usb_pad_feed_open(int port);
// Gives the port back (nothing when it was not open).
void usb_pad_feed_close(int port);
// The state of an open port that holds a pad, noted as read by the title; false (nothing
// written) otherwise.
bool usb_pad_feed_read(int port, uint32_t* packet, UsbPadGamepad* pad);
// Records a send of motor speeds to an open port that holds a pad; false otherwise.
bool usb_pad_feed_send(int port, uint16_t left, uint16_t right);
