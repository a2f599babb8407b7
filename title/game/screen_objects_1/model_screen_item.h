// ModelScreenItem: a screen item that shows an animated model, and its small listener.
#pragma once

#include <cstdint>

// ModelScreenItem (1000 bytes): a ScreenItemA.
namespace ModelScreenItem {
inline constexpr uint32_t kTaskWord = 112;
inline constexpr uint32_t kResourceId = 632;     // released by the base
inline constexpr uint32_t kResourceId2 = 640;
inline constexpr uint32_t kListener = 816;
inline constexpr uint32_t kResource = 820;       // the model's resource object
inline constexpr uint32_t kSlotA = 824;          // float
inline constexpr uint32_t kSlotB = 828;          // float
inline constexpr uint32_t kEntry = 832;          // ID of the entry being played
inline constexpr uint32_t kEvent = 836;          // last value from the listener
inline constexpr uint32_t kSlotBCurrent = 840;   // 0 = slot A
inline constexpr uint32_t kIdleCounter = 844;
inline constexpr uint32_t kLastVariant = 848;    // s32, -1 = none
inline constexpr uint32_t kParameter = 852;
inline constexpr uint32_t kParams = 856;         // ObjectParamBlock
inline constexpr uint32_t kSize = 1000;
inline constexpr uint32_t kResourceIdValue = 0x01000010;
inline constexpr uint32_t kResourceId2Value = 0x08000001;
inline constexpr uint32_t kNoVariant = 0xFFFFFFFFu;
inline constexpr uint32_t kTriesModulus = 10;
}  // namespace ModelScreenItem

// ModelScreenListener (12 bytes): an engine object that writes notifications into its owner.
namespace ModelScreenListener {
inline constexpr uint32_t kOwner = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace ModelScreenListener

// The model resource's animation target pointer.
namespace ModelResourceView {
inline constexpr uint32_t kTarget = 284;      // points 4 bytes into an object
inline constexpr uint32_t kTargetBase = 4;    // the object starts 4 bytes before it
inline constexpr uint32_t kValuePointer = 96; // of that object: the float pointer
}  // namespace ModelResourceView

// The notification record a listener receives.
namespace ModelNotification {
inline constexpr uint32_t kValue = 12;
}  // namespace ModelNotification
