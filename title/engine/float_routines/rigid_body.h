// The physics records: the rigid body (its first part is the non-rotating linear body), the
// sleep monitor that bodies and groups embed, and the body group.
#pragma once

#include <cstdint>

// RigidBody: +0 .. +208 are the LinearBody part, with the same meaning.
namespace RigidBody {
inline constexpr uint32_t kFlags = 0x8;           // byte; kOutOfGroupCalls keeps it out
inline constexpr uint32_t kOwner = 0x44;          // BodyGroup (awake byte +80, slot 21) or 0
inline constexpr uint32_t kAwake = 0x50;          // byte, 1 awake
inline constexpr uint32_t kSlot20Enabled = 0x51;  // byte
inline constexpr uint32_t kPosition = 0x54;       // Vec4
inline constexpr uint32_t kPrevPosition = 0x64;   // Vec4
inline constexpr uint32_t kVelocity = 0x74;       // Vec4
inline constexpr uint32_t kForce = 0x84;          // Vec4
inline constexpr uint32_t kImpulse = 0x94;        // Vec4
inline constexpr uint32_t kAttached = 0xA4;       // a DriverHost (its table at +72), or 0
inline constexpr uint32_t kMass = 0xAC;
inline constexpr uint32_t kInverseMass = 0xB0;
inline constexpr uint32_t kVelocityFactor = 0xB4;
inline constexpr uint32_t kRestitution = 0xC0;
inline constexpr uint32_t kFriction = 0xC4;
inline constexpr uint32_t kGravityFactor = 0xCC;
inline constexpr uint32_t kImpact = 0xD0;
inline constexpr uint32_t kInverseInertia = 0xD8;    // Vec4, x y z used
inline constexpr uint32_t kOrientation = 0xE8;       // Quat
inline constexpr uint32_t kPrevOrientation = 0xF8;   // Quat
inline constexpr uint32_t kAngularVelocity = 0x108;  // Vec4, body frame
inline constexpr uint32_t kTorque = 0x118;           // Vec4
inline constexpr uint32_t kAngularImpulse = 0x128;   // Vec4
inline constexpr uint32_t kAngularFactor = 0x138;
inline constexpr uint32_t kMonitor = 0x168;  // SleepMonitor
inline constexpr uint8_t kOutOfGroupCalls = 0x20;

// Virtual slots the physics code calls.
inline constexpr uint32_t kSlotStep = 17;
inline constexpr uint32_t kSlot19 = 19;
inline constexpr uint32_t kSlot20 = 20;
inline constexpr uint32_t kSlotSetAwake = 21;
inline constexpr uint32_t kSlotContactSource = 22;
}  // namespace RigidBody

// SleepMonitor (24 bytes): a ring of activity samples and its sampling clock.
namespace SleepMonitor {
inline constexpr uint32_t kRing = 0x0;
inline constexpr uint32_t kThreshold = 0x4;
inline constexpr uint32_t kCountdown = 0x8;
inline constexpr uint32_t kPeriod = 0xC;
inline constexpr uint32_t kIndex = 0x10;
inline constexpr uint32_t kLength = 0x14;
inline constexpr uint32_t kSize = 24;
}  // namespace SleepMonitor

// BodyGroup: bodies stepped, put to sleep and woken as one.
namespace BodyGroup {
inline constexpr uint32_t kAwake = 0x50;  // byte, as in RigidBody
inline constexpr uint32_t kBodyCount = 0x5C;
inline constexpr uint32_t kBodies = 0x60;   // array of RigidBody pointers
inline constexpr uint32_t kMonitor = 0x8C;  // SleepMonitor
}  // namespace BodyGroup
