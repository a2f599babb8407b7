// The guided flight object's fields, its controller and view-record fields, and constants.
#pragma once

#include <cstdint>

namespace GuidedFlightFields {
inline constexpr uint32_t kHit = 956;
inline constexpr uint32_t kMode = 1020;
inline constexpr uint32_t kTimer = 1024;        // CountdownTimer
inline constexpr uint32_t kLowest = 1032;       // f32
inline constexpr uint32_t kDrift = 1036;        // Vec4
inline constexpr uint32_t kGuided = 1052;       // Vec4
inline constexpr uint32_t kNodeSet = 1068;      // LinkedNodeSet
inline constexpr uint32_t kEndPointA = 1068;    // the record's first end point
inline constexpr uint32_t kEndPointB = 1084;    // its second end point
inline constexpr uint32_t kWeight = 1236;       // f32
inline constexpr uint32_t kEndObjects = 2512;   // two serial IDs
inline constexpr uint32_t kSpeed = 2520;        // f32
inline constexpr uint32_t kInitialMode = 2;
inline constexpr uint32_t kPackage = 0x01000087;
inline constexpr uint32_t kMode1Item = 0x0400024C;
inline constexpr uint32_t kEndType = 0x0400024A;
inline constexpr uint32_t kMarkerType = 0x04000249;
inline constexpr uint32_t kEndSpawnFlags = 2;
inline constexpr uint32_t kEndMarkFlag = 0x20;  // GameObject flag word +552
inline constexpr uint32_t kEulerOrder = 4;
inline constexpr uint32_t kSlotObjectValue = 32;
inline constexpr uint32_t kSlotActivate = 37;
inline constexpr uint32_t kSlotCanView = 74;
inline constexpr uint32_t kSlotHit = 122;
}  // namespace GuidedFlightFields

// The game object's controller fields that the flight sets up.
namespace FlightController {
inline constexpr uint32_t kKind = 788;    // u16
inline constexpr uint32_t kByte790 = 790;
inline constexpr uint32_t kByte791 = 791;
inline constexpr uint32_t kValue = 792;   // f32
inline constexpr uint32_t kFloat796 = 796;
inline constexpr uint32_t kFloat800 = 800;
inline constexpr uint32_t kWord804 = 804;
inline constexpr uint32_t kWord808 = 808;
inline constexpr uint32_t kWord812 = 812;
inline constexpr uint32_t kFlags = 848;   // byte
inline constexpr uint32_t kByte850 = 850;
}  // namespace FlightController

// The caller's view record.
namespace FlightView {
inline constexpr uint32_t kPosition = 0;   // x, y, z, then 1.0
inline constexpr uint32_t kOrientation = 16;
inline constexpr uint32_t kValue = 32;
inline constexpr uint32_t kFloat36 = 36;
inline constexpr uint32_t kFloat40 = 40;
inline constexpr uint32_t kKind = 44;      // u16
inline constexpr uint32_t kByte47 = 47;
}  // namespace FlightView

namespace FlightContact {
inline constexpr uint32_t kPoint = 40;  // four floats
}  // namespace FlightContact
