// The shop's ring of items: the scene objects the shop screen attaches for its slots, and the
// fields of the shop screen's base that its set-up, ring and transform write.
#pragma once

#include <cstdint>

// The scene object attached for one slot's item.
namespace ShopItemElement {
inline constexpr uint32_t kRed = 76;        // float colour channels
inline constexpr uint32_t kGreen = 80;
inline constexpr uint32_t kBlue = 84;
inline constexpr uint32_t kAlpha = 88;
inline constexpr uint32_t kFlags100 = 100;  // u8
inline constexpr uint32_t kFlags124 = 124;  // u8
inline constexpr uint32_t kVectorFresh = 126;  // u8, cleared with every write of the vector
inline constexpr uint32_t kX = 200;         // float position
inline constexpr uint32_t kY = 204;
inline constexpr uint32_t kZ = 208;
inline constexpr uint32_t kW = 212;
inline constexpr uint32_t kVector = 216;    // four floats; the second is the spin angle
inline constexpr uint32_t kSpin = 220;
inline constexpr uint32_t kVector2 = 224;
inline constexpr uint32_t kVector3 = 228;
inline constexpr uint8_t kFlag100Placed = 1u << 2;
inline constexpr uint8_t kFlag124Placed = 1u << 0;
}  // namespace ShopItemElement

// Fields of the shop screen's screen-object base.
namespace ShopScreenBaseView {
inline constexpr uint32_t kTaskWord92 = 92;
inline constexpr uint32_t kScreenFlags = 180;
inline constexpr uint32_t kModel = 356;     // the resource member: the ring's model
inline constexpr uint32_t kMatrix = 360;    // 4 x 4 floats
inline constexpr uint32_t kPosX = 428;      // floats
inline constexpr uint32_t kPosY = 432;
inline constexpr uint32_t kScaleX = 436;
inline constexpr uint32_t kScaleY = 440;
inline constexpr uint32_t kBuiltTaskWord = 2;
inline constexpr uint32_t kFlag180Ring = 1u << 12;
inline constexpr float kCentreX = 640.0f;
inline constexpr float kCentreY = 480.0f;
inline constexpr float kUnitScale = 1.0f;
}  // namespace ShopScreenBaseView

// The model member's rotation record: three angles read in mode 4.
namespace ShopRingModel {
inline constexpr uint32_t kRotation = 216;
inline constexpr uint32_t kSecondAngle = 220;
inline constexpr uint32_t kVectorFresh = 126;
inline constexpr uint32_t kRotationMode = 4;
}  // namespace ShopRingModel
