// Layout of the application base class and the virtual slots through which its start-up,
// frame and shut-down stages reach the subsystem hooks (Application_* stage functions).
#pragma once

#include <cstdint>

// Application: the title's singleton application object (the game derives from it); its base
// vtable is guest_data::Application_vtable.
namespace Application {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kName = 4;              // RefString
inline constexpr uint32_t kStrings = 12;          // StringArray, 16 bytes
inline constexpr uint32_t kThrottleOn = 90;       // byte: frame throttle enabled
inline constexpr uint32_t kThrottleMode = 92;     // u32, see kThrottle* below
inline constexpr uint32_t kThrottleCount = 96;    // u32, counts frames in mode 2
inline constexpr uint32_t kThrottledFrame = 100;  // byte: throttled hooks run now

// Throttle modes: every frame, one frame in twelve; any other value never.
inline constexpr uint32_t kThrottleEveryFrame = 0;
inline constexpr uint32_t kThrottleOneInTwelve = 2;
// In mode 2 the counter restarts once its value before the increment is above this.
inline constexpr uint32_t kThrottleCountLimit = 10;

// Guest globals: the application pointer guest_data::ApplicationObject (stored by the base
// constructor) and the byte guest_data::FrameStepDone set at the end of every frame step.

// Virtual slots of the application: create hooks answer a bool in AL, destroy and frame hooks
// answer nothing that is used. Slot n lives at vtable + 4n.
// Start-up: the first three, then the renderer's start-up step, then the rest, then the last,
// whose answer is the stage's.
inline constexpr uint32_t kCreateFirstSlots[] = {15, 13, 8};
inline constexpr uint32_t kCreateLaterSlots[] = {9, 10, 11, 12, 14};
inline constexpr uint32_t kCreateLastSlot = 16;
// Shut-down order.
inline constexpr uint32_t kDestroySlots[] = {23, 22, 21, 20, 19, 18, 17, 24, 25};
// Frame step: in this order, the throttled ones only in frames that run them.
inline constexpr uint32_t kFrameSlotFirst = 32;
inline constexpr uint32_t kFrameSlotSecond = 33;
inline constexpr uint32_t kFrameSlotThrottledA = 30;
inline constexpr uint32_t kFrameSlotMiddle[] = {35, 34, 29};
inline constexpr uint32_t kFrameSlotThrottledB = 36;
inline constexpr uint32_t kFrameSlotLast = 31;
}  // namespace Application
