// PeriodicSpawnerObject: a GameObject that creates one typed object at a time, lets it live for a
// while and then marks it (1040 bytes).
#pragma once

#include <cstdint>

namespace PeriodicSpawnerObject {
inline constexpr uint32_t kWait = 1020;      // f32 seconds before the next creation
inline constexpr uint32_t kLifetime = 1024;  // f32 seconds a created object lives
inline constexpr uint32_t kTypeId = 1028;
inline constexpr uint32_t kTypeArg = 1032;
inline constexpr uint32_t kCreatedId = 1036; // serial ID of the object created last, 0 = none
inline constexpr uint32_t kSize = 1040;

inline constexpr uint32_t kMarked = 0x20;    // bit of the created object's word +552
inline constexpr uint32_t kWaiting = 0;
inline constexpr uint32_t kAlive = 1;
}  // namespace PeriodicSpawnerObject
