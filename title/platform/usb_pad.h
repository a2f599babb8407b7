// Guest-side constants of the USB library's gamepad routines (Usb_Pad* stand-ins): the status
// codes they answer, their handles and the records they read and write. The query and the open
// answer for gamepads only when given the gamepad device-type descriptor of the title image,
// guest_data::PadDeviceType.
#pragma once

#include <cstdint>

#include "title/symbols/platform.h"

namespace UsbPad {
inline constexpr uint32_t kPorts = 4;

// Status codes (EAX and the status word of a feedback record).
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kPending = 997;        // a request accepted and in flight
inline constexpr uint32_t kNotConnected = 1167;  // no pad behind the handle

// Device handles are opaque values outside guest RAM: base + port.
inline constexpr uint32_t kHandleBase = 0x7AD00000;
}  // namespace UsbPad

// The state record the get-state routine fills (22 bytes): packet number, then the gamepad state.
namespace UsbPadState {
inline constexpr uint32_t kPacket = 0x0;
inline constexpr uint32_t kButtons = 0x4;  // 16-bit digital buttons
inline constexpr uint32_t kAnalog = 0x6;   // eight pressure bytes
inline constexpr uint32_t kLeftX = 0xE;    // four signed 16-bit stick axes
inline constexpr uint32_t kLeftY = 0x10;
inline constexpr uint32_t kRightX = 0x12;
inline constexpr uint32_t kRightY = 0x14;
}  // namespace UsbPadState

// The feedback record the set-state routine takes (70 bytes): status word, then two motor speeds.
namespace UsbPadFeedback {
inline constexpr uint32_t kStatus = 0x0;
inline constexpr uint32_t kLeftMotor = 0x42;
inline constexpr uint32_t kRightMotor = 0x44;
}  // namespace UsbPadFeedback
