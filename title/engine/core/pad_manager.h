// Layout and constants of the title's pad manager (PadManagerBase_*, PadManager_* functions): the
// controller layer that game code reads buttons and sticks from and requests rumble through.
#pragma once

#include <cstdint>

// --- PadManagerBase: eight slots in every per-slot array (only slots 0 to 3 are polled) --------
inline constexpr uint32_t kPadSlots = 8;
inline constexpr uint32_t kPadPorts = 4;

inline constexpr uint32_t kPadVtable = 0x0;
inline constexpr uint32_t kPadHeld = 0x4;              // + 4s: buttons held at the last decode
inline constexpr uint32_t kPadPrevious = 0x24;         // + 4s: held word of the decode before
inline constexpr uint32_t kPadPressed = 0x44;          // + 4s: held now, not before
inline constexpr uint32_t kPadReleased = 0x64;         // + 4s: held before, not now
inline constexpr uint32_t kPadAnalog = 0x84;           // + 64s: PadAnalogRecord
inline constexpr uint32_t kPadLeftMode = 0x284;        // + 2s: stick mode byte of the left stick
inline constexpr uint32_t kPadRightMode = 0x285;       // + 2s: of the right stick
inline constexpr uint32_t kPadAction = 0x294;          // + 4s: actions held
inline constexpr uint32_t kPadActionPrevious = 0x2B4;  // + 4s
inline constexpr uint32_t kPadActionSet = 0x2D4;       // + 4s: newly set
inline constexpr uint32_t kPadActionReleased = 0x2F4;  // + 4s
inline constexpr uint32_t kPadActionMap = 0x314;       // + 256s: 32 PadActionMapEntry
inline constexpr uint32_t kPadActionCount = 0xB14;     // + s: entries in use (byte)
inline constexpr uint32_t kPadRumbleCountA = 0xB1C;    // + 4s: countdown in polls
inline constexpr uint32_t kPadRumbleCountB = 0xB3C;    // + 4s
inline constexpr uint32_t kPadMotorA = 0xB5C;          // + s: strength byte, sent at feedback +68
inline constexpr uint32_t kPadMotorB = 0xB64;          // + s: strength byte, sent at feedback +66
inline constexpr uint32_t kPadRumbleEnabled = 0xB6C;   // + s: byte; nothing is sent while 0
inline constexpr uint32_t kPadPresent = 0xB74;         // + s: byte
inline constexpr uint32_t kPadManagerBaseSize = 0xB7C;

// Per-slot strides.
inline constexpr uint32_t kPadAnalogStride = 64;
inline constexpr uint32_t kPadModeStride = 2;
inline constexpr uint32_t kPadActionMapStride = 256;

// --- PadManager: adds per port p = 0 to 3 -------------------------------------------------------
inline constexpr uint32_t kPadPortData = 0xB7C;     // + 4p: pointer into the title image, unread
inline constexpr uint32_t kPadHandle = 0xB8C;       // + 4p: device handle, 0 = closed
inline constexpr uint32_t kPadLastPacket = 0xB9C;   // + 4p: packet number last decoded
inline constexpr uint32_t kPadFeedback = 0xBAC;     // + 70p: PadFeedbackRecord
inline constexpr uint32_t kPadManagerSize = 0xCC4;  // 3268

// PadActionMapEntry (8 bytes).
inline constexpr uint32_t kPadActionEntryMask = 0x0;
inline constexpr uint32_t kPadActionEntryBits = 0x4;
inline constexpr uint32_t kPadActionEntrySize = 8;

// PadAnalogRecord (64 bytes of floats).
inline constexpr uint32_t kPadAnalogLeftX = 0x0;
inline constexpr uint32_t kPadAnalogLeftY = 0x4;
inline constexpr uint32_t kPadAnalogRightX = 0x8;
inline constexpr uint32_t kPadAnalogRightY = 0xC;
inline constexpr uint32_t kPadAnalogY = 0x20;
inline constexpr uint32_t kPadAnalogA = 0x24;
inline constexpr uint32_t kPadAnalogX = 0x28;
inline constexpr uint32_t kPadAnalogB = 0x2C;
inline constexpr uint32_t kPadAnalogLeftTrigger = 0x30;
inline constexpr uint32_t kPadAnalogWhite = 0x34;
inline constexpr uint32_t kPadAnalogRightTrigger = 0x38;
inline constexpr uint32_t kPadAnalogBlack = 0x3C;
inline constexpr uint32_t kPadAnalogSize = 64;

// PadFeedbackRecord (70 bytes): the request record of the platform library's set-state routine.
inline constexpr uint32_t kPadFeedbackStatus = 0x0;
inline constexpr uint32_t kPadFeedbackMotorB = 0x42;  // 16-bit, strength B x 256
inline constexpr uint32_t kPadFeedbackMotorA = 0x44;  // 16-bit, strength A x 256
inline constexpr uint32_t kPadFeedbackSize = 70;
inline constexpr uint32_t kPadFeedbackPending = 997;  // status while a request is in flight

// PadStateRecord (22 bytes) as the platform get-state routine fills it. The decode receives the
// address of the buttons (+4); the offsets after it are from there.
inline constexpr uint32_t kPadStatePacket = 0x0;
inline constexpr uint32_t kPadStateButtons = 0x4;
inline constexpr uint32_t kPadStateSize = 22;
inline constexpr uint32_t kPadDecodeButtons = 0x0;  // 16-bit digital buttons
inline constexpr uint32_t kPadDecodeA = 0x2;        // eight pressure bytes from here
inline constexpr uint32_t kPadDecodeB = 0x3;
inline constexpr uint32_t kPadDecodeX = 0x4;
inline constexpr uint32_t kPadDecodeY = 0x5;
inline constexpr uint32_t kPadDecodeBlack = 0x6;
inline constexpr uint32_t kPadDecodeWhite = 0x7;
inline constexpr uint32_t kPadDecodeLeftTrigger = 0x8;
inline constexpr uint32_t kPadDecodeRightTrigger = 0x9;
inline constexpr uint32_t kPadDecodeLeftX = 0xA;  // signed 16-bit axes, up positive
inline constexpr uint32_t kPadDecodeLeftY = 0xC;
inline constexpr uint32_t kPadDecodeRightX = 0xE;
inline constexpr uint32_t kPadDecodeRightY = 0x10;

// Held-word bits.
inline constexpr uint32_t kPadBitUp = 0x1;
inline constexpr uint32_t kPadBitDown = 0x2;
inline constexpr uint32_t kPadBitLeft = 0x4;
inline constexpr uint32_t kPadBitRight = 0x8;
inline constexpr uint32_t kPadBitLeftStickUp = 0x10;
inline constexpr uint32_t kPadBitLeftStickDown = 0x20;
inline constexpr uint32_t kPadBitLeftStickLeft = 0x40;
inline constexpr uint32_t kPadBitLeftStickRight = 0x80;
inline constexpr uint32_t kPadBitRightStickUp = 0x100;
inline constexpr uint32_t kPadBitRightStickDown = 0x200;
inline constexpr uint32_t kPadBitRightStickLeft = 0x400;
inline constexpr uint32_t kPadBitRightStickRight = 0x800;
inline constexpr uint32_t kPadBitY = 0x1000;
inline constexpr uint32_t kPadBitA = 0x2000;
inline constexpr uint32_t kPadBitX = 0x4000;
inline constexpr uint32_t kPadBitB = 0x8000;
inline constexpr uint32_t kPadBitLeftThumb = 0x10000;
inline constexpr uint32_t kPadBitRightThumb = 0x20000;
inline constexpr uint32_t kPadBitStart = 0x40000;
inline constexpr uint32_t kPadBitBack = 0x80000;
inline constexpr uint32_t kPadBitLeftTrigger = 0x100000;
inline constexpr uint32_t kPadBitWhite = 0x200000;
inline constexpr uint32_t kPadBitRightTrigger = 0x400000;
inline constexpr uint32_t kPadBitBlack = 0x800000;

// Digital buttons of the pad state.
inline constexpr uint16_t kPadButtonUp = 0x0001;
inline constexpr uint16_t kPadButtonDown = 0x0002;
inline constexpr uint16_t kPadButtonLeft = 0x0004;
inline constexpr uint16_t kPadButtonRight = 0x0008;
inline constexpr uint16_t kPadButtonStart = 0x0010;
inline constexpr uint16_t kPadButtonBack = 0x0020;
inline constexpr uint16_t kPadButtonLeftThumb = 0x0040;
inline constexpr uint16_t kPadButtonRightThumb = 0x0080;

// A raw axis beyond +-13107 sets its direction bit; a pressure above 30 presses its button.
inline constexpr int32_t kPadStickDirectionLimit = 13107;
inline constexpr uint8_t kPadPressureLimit = 30;

// Stick modes (bytes at kPadLeftMode / kPadRightMode); any other value is the radial dead zone.
inline constexpr uint8_t kPadStickPerAxis = 1;
inline constexpr uint8_t kPadStickPlain = 2;

// --- guest addresses ----------------------------------------------------------------------------
inline constexpr uint32_t kPadManagerObject = 0x46FF98;  // the one PadManager
inline constexpr uint32_t kPadPort0Handle = 0x44FE04;    // copy of port 0's handle, unread
inline constexpr uint32_t kPadManagerBaseVtable = 0x33753C;
inline constexpr uint32_t kPadManagerVtable = 0x338AA8;
inline constexpr uint32_t kPadPortDataBase = 0x338AB8;  // port p's pointer = this - 4p

// Float constants of the title image.
inline constexpr uint32_t kPadPressureScale = 0x338AE8;  // S
inline constexpr uint32_t kPadTriggerThreshold = 0x338AE4;
inline constexpr uint32_t kPadStickScale = 0x338AE0;
inline constexpr uint32_t kPadStickClampHigh = 0x338ADC;
inline constexpr uint32_t kPadStickClampLow = 0x338AD8;
inline constexpr uint32_t kPadDeadZone = 0x338AD4;         // D
inline constexpr uint32_t kPadDeadZoneRescale = 0x338AD0;  // K
inline constexpr uint32_t kPadRadialThreshold = 0x338ACC;  // Q, on the squared length
inline constexpr uint32_t kPadRadialLimit = 0x2EF21C;      // M
inline constexpr uint32_t kPadPlainScaleY = 0x338AC4;
inline constexpr uint32_t kPadPlainScaleX = 0x338AC8;
inline constexpr uint32_t kPadAxisLowerBound = 0x338AC0;  // N
inline constexpr uint32_t kPadAxisScaleY = 0x338ABC;      // Ky
