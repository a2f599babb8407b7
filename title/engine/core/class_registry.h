// Layout and globals of the title's class registry: a sorted array of {creator, key} pairs that
// turns the class key at the start of an object loaded from a data package into a live object.
#pragma once

#include <cstdint>

// KeyedPairArray: a growable array of 8-byte pairs (the class registry, and the data packages'
// sorted key table).
namespace KeyedPairArray {
inline constexpr uint32_t kCapacity = 0x0;  // s32, pairs allocated
inline constexpr uint32_t kStep = 0x4;      // s32, growth step
inline constexpr uint32_t kCount = 0x8;     // s32, pairs in use
inline constexpr uint32_t kBlock = 0xC;     // u32, the pair block (0 at first)
inline constexpr uint32_t kSize = 16;
}  // namespace KeyedPairArray

// One pair of the class registry.
namespace ClassRegistry {
inline constexpr uint32_t kPairCreator = 0x0;  // u32, guest address of the creator routine
inline constexpr uint32_t kPairKey = 0x4;      // u32, class key
inline constexpr uint32_t kPairSize = 8;

// The word that RegisteredClass_GetWord108 answers, in the objects of the registered classes.
inline constexpr uint32_t kRegisteredClassWord108 = 108;

// The registry grows by this many pairs at a time.
inline constexpr uint32_t kGrowth = 16;

// Guest globals: the registry record guest_data::ClassRegistry (0 until the first registration),
// the fifteen registrar objects at guest_data::ClassRegistrars (one byte each; their addresses are
// the `this` of ClassRegistry_Register) and the title's table of {creator, key} pairs that the
// registrars hand over, guest_data::ClassPairTable, one pair per registrar in order.
inline constexpr uint32_t kRegistrarCount = 15;
}  // namespace ClassRegistry
