// Layout of the application base class and the virtual slots through which its start-up,
// frame and shut-down stages reach the subsystem hooks (Application_* stage functions).
#pragma once

#include <cstdint>

// Application: the title's singleton application object (the game derives from it); its base
// vtable is guest_data::Application_vtable.
namespace Application {
inline constexpr uint32_t kVtable = 0;
inline constexpr uint32_t kName = 4;              // RefString: base name of the title image
inline constexpr uint32_t kExitRequest = 8;       // u32: 0 run, 2 relaunch, else stop
inline constexpr uint32_t kStrings = 12;          // StringArray `options`, 16 bytes
// The further state the base constructor sets, in order (widths and values; roles beyond the
// display words belong to the stage operations).
inline constexpr uint32_t kLanguage = 28;          // byte, 255 until the display set-up
inline constexpr uint32_t kByte29 = 29;
inline constexpr uint32_t kByte30 = 30;
inline constexpr uint32_t kHalf32 = 32;            // u16
inline constexpr uint32_t kHalf34 = 34;            // u16
inline constexpr uint32_t kScale36 = 36;           // f32, 1.0 from the constructor
inline constexpr uint32_t kByte40 = 40;
inline constexpr uint32_t kWidescreen = 76;        // u32, 1 in widescreen mode
inline constexpr uint32_t kPal60 = 80;             // u32, 1 when a 50 Hz console runs at 60 Hz
inline constexpr uint32_t kByte88 = 88;
inline constexpr uint32_t kByte89 = 89;
inline constexpr uint32_t kSize = 104;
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

// Virtual slots of the application that the title's main routine and the frame loop call (each
// answers a bool in AL), and the game's two per-frame operations.
inline constexpr uint32_t kSlotStartupStage1 = 2;
inline constexpr uint32_t kSlotStartupStage2 = 3;
inline constexpr uint32_t kSlotStartupStage3 = 4;
inline constexpr uint32_t kSlotShutdownStage1 = 5;
inline constexpr uint32_t kSlotShutdownStage2 = 6;
inline constexpr uint32_t kSlotShutdownStage3 = 7;
inline constexpr uint32_t kSlotRunFrame = 26;
inline constexpr uint32_t kSlotFrameStage1 = 27;
inline constexpr uint32_t kSlotFrameStage2 = 28;

// Exit requests: 0 keeps the frame loop running, this one relaunches after the shut-down stages.
inline constexpr uint32_t kExitRelaunch = 2;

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
