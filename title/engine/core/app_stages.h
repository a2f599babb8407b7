// Layout of the application base class and the virtual slots through which its start-up,
// frame and shut-down stages reach the subsystem hooks (Application_* stage functions).
#pragma once

#include <cstdint>

// Application: the title's singleton application object (the game derives from it).
inline constexpr uint32_t kApplicationVtable = 0x337630;
inline constexpr uint32_t kApplicationVtableOffset = 0;
inline constexpr uint32_t kApplicationName = 4;              // RefString
inline constexpr uint32_t kApplicationStrings = 12;          // StringArray, 16 bytes
inline constexpr uint32_t kApplicationThrottleOn = 90;       // byte: frame throttle enabled
inline constexpr uint32_t kApplicationThrottleMode = 92;     // u32, see kThrottle*
inline constexpr uint32_t kApplicationThrottleCount = 96;    // u32, counts frames in mode 2
inline constexpr uint32_t kApplicationThrottledFrame = 100;  // byte: throttled hooks run now

// Throttle modes: every frame, one frame in twelve; any other value never.
inline constexpr uint32_t kThrottleEveryFrame = 0;
inline constexpr uint32_t kThrottleOneInTwelve = 2;
// In mode 2 the counter restarts once its value before the increment is above this.
inline constexpr uint32_t kThrottleCountLimit = 10;

// Guest globals: the application pointer (stored by the base constructor) and the byte set at
// the end of every frame step.
inline constexpr uint32_t kApplicationObject = 0x46FFA0;
inline constexpr uint32_t kFrameStepDone = 0x34EC36;

// Virtual slots of the application: create hooks answer a bool in AL, destroy and frame hooks
// answer nothing that is used. Slot n lives at vtable + 4n.
// Start-up: the first three, then the renderer's start-up step, then the rest, then the last,
// whose answer is the stage's.
inline constexpr uint32_t kAppCreateFirstSlots[] = {15, 13, 8};
inline constexpr uint32_t kAppCreateLaterSlots[] = {9, 10, 11, 12, 14};
inline constexpr uint32_t kAppCreateLastSlot = 16;
// Shut-down order.
inline constexpr uint32_t kAppDestroySlots[] = {23, 22, 21, 20, 19, 18, 17, 24, 25};
// Frame step: in this order, the throttled ones only in frames that run them.
inline constexpr uint32_t kAppFrameSlotFirst = 32;
inline constexpr uint32_t kAppFrameSlotSecond = 33;
inline constexpr uint32_t kAppFrameSlotThrottledA = 30;
inline constexpr uint32_t kAppFrameSlotMiddle[] = {35, 34, 29};
inline constexpr uint32_t kAppFrameSlotThrottledB = 36;
inline constexpr uint32_t kAppFrameSlotLast = 31;
