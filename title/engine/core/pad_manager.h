// Layout and constants of the title's pad manager (PadManagerBase_*, PadManager_* functions): the
// controller layer that game code reads buttons and sticks from and requests rumble through.
#pragma once

#include <cstdint>

// --- PadManagerBase: eight slots in every per-slot array (only slots 0 to 3 are polled) --------
namespace PadManagerBase {
inline constexpr uint32_t kSlots = 8;
inline constexpr uint32_t kPorts = 4;

inline constexpr uint32_t kVtable = 0x0;
inline constexpr uint32_t kHeld = 0x4;              // + 4s: buttons held at the last decode
inline constexpr uint32_t kPrevious = 0x24;         // + 4s: held word of the decode before
inline constexpr uint32_t kPressed = 0x44;          // + 4s: held now, not before
inline constexpr uint32_t kReleased = 0x64;         // + 4s: held before, not now
inline constexpr uint32_t kAnalog = 0x84;           // + 64s: PadAnalogRecord
inline constexpr uint32_t kLeftMode = 0x284;        // + 2s: stick mode byte of the left stick
inline constexpr uint32_t kRightMode = 0x285;       // + 2s: of the right stick
inline constexpr uint32_t kAction = 0x294;          // + 4s: actions held
inline constexpr uint32_t kActionPrevious = 0x2B4;  // + 4s
inline constexpr uint32_t kActionSet = 0x2D4;       // + 4s: newly set
inline constexpr uint32_t kActionReleased = 0x2F4;  // + 4s
inline constexpr uint32_t kActionMap = 0x314;       // + 256s: 32 PadActionMapEntry
inline constexpr uint32_t kActionCount = 0xB14;     // + s: entries in use (byte)
inline constexpr uint32_t kRumbleCountA = 0xB1C;    // + 4s: countdown in polls
inline constexpr uint32_t kRumbleCountB = 0xB3C;    // + 4s
inline constexpr uint32_t kMotorA = 0xB5C;          // + s: strength byte, sent at feedback +68
inline constexpr uint32_t kMotorB = 0xB64;          // + s: strength byte, sent at feedback +66
inline constexpr uint32_t kRumbleEnabled = 0xB6C;   // + s: byte; nothing is sent while 0
inline constexpr uint32_t kPresent = 0xB74;         // + s: byte
inline constexpr uint32_t kSize = 0xB7C;

// Per-slot strides.
inline constexpr uint32_t kAnalogStride = 64;
inline constexpr uint32_t kModeStride = 2;
inline constexpr uint32_t kActionMapStride = 256;
}  // namespace PadManagerBase

// --- PadManager: adds per port p = 0 to 3 -------------------------------------------------------
namespace PadManager {
inline constexpr uint32_t kPortData = 0xB7C;    // + 4p: pointer into the title image, unread
inline constexpr uint32_t kHandle = 0xB8C;      // + 4p: device handle, 0 = closed
inline constexpr uint32_t kLastPacket = 0xB9C;  // + 4p: packet number last decoded
inline constexpr uint32_t kFeedback = 0xBAC;    // + 70p: PadFeedbackRecord
inline constexpr uint32_t kSize = 0xCC4;        // 3268
}  // namespace PadManager

// PadActionMapEntry (8 bytes).
namespace PadActionMapEntry {
inline constexpr uint32_t kMask = 0x0;
inline constexpr uint32_t kBits = 0x4;
inline constexpr uint32_t kSize = 8;
}  // namespace PadActionMapEntry

// PadAnalogRecord (64 bytes of floats).
namespace PadAnalogRecord {
inline constexpr uint32_t kLeftX = 0x0;
inline constexpr uint32_t kLeftY = 0x4;
inline constexpr uint32_t kRightX = 0x8;
inline constexpr uint32_t kRightY = 0xC;
inline constexpr uint32_t kY = 0x20;
inline constexpr uint32_t kA = 0x24;
inline constexpr uint32_t kX = 0x28;
inline constexpr uint32_t kB = 0x2C;
inline constexpr uint32_t kLeftTrigger = 0x30;
inline constexpr uint32_t kWhite = 0x34;
inline constexpr uint32_t kRightTrigger = 0x38;
inline constexpr uint32_t kBlack = 0x3C;
inline constexpr uint32_t kSize = 64;
}  // namespace PadAnalogRecord

// PadFeedbackRecord (70 bytes): the request record of the platform library's set-state routine.
namespace PadFeedbackRecord {
inline constexpr uint32_t kStatus = 0x0;
inline constexpr uint32_t kMotorB = 0x42;  // 16-bit, strength B x 256
inline constexpr uint32_t kMotorA = 0x44;  // 16-bit, strength A x 256
inline constexpr uint32_t kSize = 70;
inline constexpr uint32_t kPending = 997;  // status while a request is in flight
}  // namespace PadFeedbackRecord

// PadStateRecord (22 bytes) as the platform get-state routine fills it. The decode receives the
// address of the buttons (+4); the offsets after it are from there.
namespace PadStateRecord {
inline constexpr uint32_t kPacket = 0x0;
inline constexpr uint32_t kButtons = 0x4;
inline constexpr uint32_t kSize = 22;
inline constexpr uint32_t kDecodeButtons = 0x0;  // 16-bit digital buttons
inline constexpr uint32_t kDecodeA = 0x2;        // eight pressure bytes from here
inline constexpr uint32_t kDecodeB = 0x3;
inline constexpr uint32_t kDecodeX = 0x4;
inline constexpr uint32_t kDecodeY = 0x5;
inline constexpr uint32_t kDecodeBlack = 0x6;
inline constexpr uint32_t kDecodeWhite = 0x7;
inline constexpr uint32_t kDecodeLeftTrigger = 0x8;
inline constexpr uint32_t kDecodeRightTrigger = 0x9;
inline constexpr uint32_t kDecodeLeftX = 0xA;  // signed 16-bit axes, up positive
inline constexpr uint32_t kDecodeLeftY = 0xC;
inline constexpr uint32_t kDecodeRightX = 0xE;
inline constexpr uint32_t kDecodeRightY = 0x10;
}  // namespace PadStateRecord

// Held-word bits.
namespace PadHeldBits {
inline constexpr uint32_t kUp = 0x1;
inline constexpr uint32_t kDown = 0x2;
inline constexpr uint32_t kLeft = 0x4;
inline constexpr uint32_t kRight = 0x8;
inline constexpr uint32_t kLeftStickUp = 0x10;
inline constexpr uint32_t kLeftStickDown = 0x20;
inline constexpr uint32_t kLeftStickLeft = 0x40;
inline constexpr uint32_t kLeftStickRight = 0x80;
inline constexpr uint32_t kRightStickUp = 0x100;
inline constexpr uint32_t kRightStickDown = 0x200;
inline constexpr uint32_t kRightStickLeft = 0x400;
inline constexpr uint32_t kRightStickRight = 0x800;
inline constexpr uint32_t kY = 0x1000;
inline constexpr uint32_t kA = 0x2000;
inline constexpr uint32_t kX = 0x4000;
inline constexpr uint32_t kB = 0x8000;
inline constexpr uint32_t kLeftThumb = 0x10000;
inline constexpr uint32_t kRightThumb = 0x20000;
inline constexpr uint32_t kStart = 0x40000;
inline constexpr uint32_t kBack = 0x80000;
inline constexpr uint32_t kLeftTrigger = 0x100000;
inline constexpr uint32_t kWhite = 1u << 21;
inline constexpr uint32_t kRightTrigger = 0x400000;
inline constexpr uint32_t kBlack = 0x800000;
}  // namespace PadHeldBits

// Digital buttons of the pad state.
namespace PadStateRecord {
inline constexpr uint16_t kButtonUp = 0x0001;
inline constexpr uint16_t kButtonDown = 0x0002;
inline constexpr uint16_t kButtonLeft = 0x0004;
inline constexpr uint16_t kButtonRight = 0x0008;
inline constexpr uint16_t kButtonStart = 0x0010;
inline constexpr uint16_t kButtonBack = 0x0020;
inline constexpr uint16_t kButtonLeftThumb = 0x0040;
inline constexpr uint16_t kButtonRightThumb = 0x0080;
}  // namespace PadStateRecord

// A raw axis beyond +-13107 sets its direction bit; a pressure above 30 presses its button.
namespace PadManagerBase {
inline constexpr int32_t kStickDirectionLimit = 13107;
inline constexpr uint8_t kPressureLimit = 30;

// Stick modes (bytes at kLeftMode / kRightMode); any other value is the radial dead zone.
inline constexpr uint8_t kStickPerAxis = 1;
inline constexpr uint8_t kStickPlain = 2;
}  // namespace PadManagerBase

// --- guest addresses (guest_data)
// ------------------------------------------------------------------ PadManagerObject: the one
// PadManager; PadPort0Handle: copy of port 0's handle, unread; PadManagerBase_vtable,
// PadManager_vtable; PadPortDataBase: port p's pointer is this - 4p. Float constants of the title
// image: PadPressureScale (S), PadTriggerThreshold, PadStickScale, PadStickClampHigh,
// PadStickClampLow, PadDeadZone (D), PadDeadZoneRescale (K), PadRadialThreshold (Q, on the squared
// length), FloatOne (M, the radial limit), PadPlainScaleY, PadPlainScaleX, PadAxisLowerBound (N),
// PadAxisScaleY (Ky).
