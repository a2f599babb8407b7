// The life-state machine of a registered object: the start routines and the frame step.
#pragma once

#include <cstdint>

namespace ObjectStep {
// Life states (RegisteredObject +528).
inline constexpr uint32_t kStartFailed = 0;
inline constexpr uint32_t kStarting = 1;
inline constexpr uint32_t kRunning = 2;

// Activity bits read by the frame step besides deactivated, suspended and acknowledged.
inline constexpr uint32_t kFactoryMade = 8;      // clear: the permission index gets 8
inline constexpr uint32_t kAlwaysStep = 0x40;    // stepped whatever the permission table says

// Step mode: bit 0 the game's pause flag, bit 2 a busy transition (or any state but 3); 8 and 2
// are added to it for the permission index.
inline constexpr uint32_t kGameStateRunning = 3;
inline constexpr uint32_t kPausedBit = 1;
inline constexpr uint32_t kModeBusy = 4;
inline constexpr uint32_t kIndexNotFactoryMade = 8;
inline constexpr uint32_t kIndexSceneBitClear = 2;

// Answers of the step slots.
inline constexpr uint32_t kStepRemove = 0xFFFFFFFFu;
inline constexpr uint32_t kStepStop = 0;
inline constexpr uint32_t kStartNotReady = 1;
inline constexpr uint32_t kStepReady = 2;   // starting: ready; running: report
inline constexpr uint32_t kSetupFailed = 0xFFFFFFFFu;

// Virtual slots of the object, and of its attached object.
inline constexpr uint32_t kSlotClassDescriptor = 0;
inline constexpr uint32_t kSlotSuspended = 11;
inline constexpr uint32_t kSlotSetupWith = 13;
inline constexpr uint32_t kSlotSetup = 14;
inline constexpr uint32_t kSlotStarting = 15;
inline constexpr uint32_t kSlotRunning = 16;
inline constexpr uint32_t kSlotDeactivated = 17;
inline constexpr uint32_t kSlotAttachedReport = 2;
}  // namespace ObjectStep

// The class descriptor slot 0 answers with: its word +4 is recorded for the step.
namespace StepClassDescriptor {
inline constexpr uint32_t kClassWord = 4;
}  // namespace StepClassDescriptor
