// Guest-side constants of the USB library's gamepad routines (Usb_Pad* stand-ins): the gamepad
// device-type descriptor, the status codes they answer and the records they read and write.
#pragma once

#include <cstdint>

// The gamepad device-type descriptor in the title image; the query and the open answer for
// gamepads only when given this address.
inline constexpr uint32_t kUsbGamepadDeviceType = 0x2E6AD4;

inline constexpr uint32_t kUsbPorts = 4;

// Status codes (EAX and the status word of a feedback record).
inline constexpr uint32_t kUsbSuccess = 0;
inline constexpr uint32_t kUsbPending = 997;        // a request accepted and in flight
inline constexpr uint32_t kUsbNotConnected = 1167;  // no pad behind the handle

// Device handles are opaque values outside guest RAM: base + port.
inline constexpr uint32_t kUsbPadHandleBase = 0x7AD00000;

// The state record the get-state routine fills (22 bytes): packet number, then the gamepad state.
inline constexpr uint32_t kUsbStatePacket = 0x0;
inline constexpr uint32_t kUsbStateGamepad = 0x4;

// The feedback record the set-state routine takes (70 bytes): status word, then two motor speeds.
inline constexpr uint32_t kUsbFeedbackStatus = 0x0;
inline constexpr uint32_t kUsbFeedbackLeftMotor = 0x42;
inline constexpr uint32_t kUsbFeedbackRightMotor = 0x44;
