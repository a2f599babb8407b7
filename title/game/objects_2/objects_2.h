// Fields of the scene object and of its model item that the game objects of this library touch,
// and the shared constants of the library's classes.
#pragma once

#include <cstdint>

#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/timed_object.h"
#include "title/game/object_interface/object_interface.h"

// The scene object's flag byte (+16) beyond what the interface names (SceneObjectApi).
namespace Objects2Scene {
inline constexpr uint32_t kFlags = 16;  // byte: bit 0 shown
inline constexpr uint8_t kShown = 0x01;
}  // namespace Objects2Scene

// The model item: the scene object's first attachment.
namespace Objects2Item {
inline constexpr uint32_t kScaleX = 76;    // f32
inline constexpr uint32_t kScaleY = 80;    // f32
inline constexpr uint32_t kScaleZ = 84;    // f32
inline constexpr uint32_t kFade = 88;      // f32
inline constexpr uint32_t kFlags = 100;    // byte (a 16-bit OR sets bit 1)
inline constexpr uint8_t kFaded = 0x02;
inline constexpr uint8_t kHidden = 0x04;
inline constexpr uint32_t kApplied = 248;  // f32, cleared after a value is applied
}  // namespace Objects2Item

// The resource-record words several classes read.
namespace Objects2Record {
inline constexpr uint32_t kFlags = 36;      // byte: bit 0 the class's own option
inline constexpr uint32_t kPathAssetId = 52;  // point-list asset ID
inline constexpr uint32_t kAttachParam = 0x0200005F;
inline constexpr uint32_t kAttachType = 0x0100000D;
}  // namespace Objects2Record

// Keys and masks shared by the classes.
namespace Objects2 {
inline constexpr uint32_t kAnySecondKey = 0x42000001;
inline constexpr uint32_t kNoTypedId = 0x02000000;
inline constexpr uint32_t kNoAssetId = 0x0B000000;
inline constexpr uint32_t kGroupMaskShown = 3;
inline constexpr uint32_t kOneBits = 0x3F800000;
inline constexpr uint32_t kTenBits = 0x41200000;
inline constexpr uint32_t kSlotSetFlags37 = 37;
inline constexpr uint32_t kSlotTypedId44 = 44;
}  // namespace Objects2
