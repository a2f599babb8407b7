// Layout and globals of the title's class registry: a sorted array of {creator, key} pairs that
// turns the class key at the start of an object loaded from a data package into a live object.
#pragma once

#include <cstdint>

// KeyedPairArray: a growable array of 8-byte pairs (the class registry, and the data packages'
// sorted key table).
inline constexpr uint32_t kKeyedPairArrayCapacity = 0x0;  // s32, pairs allocated
inline constexpr uint32_t kKeyedPairArrayStep = 0x4;      // s32, growth step
inline constexpr uint32_t kKeyedPairArrayCount = 0x8;     // s32, pairs in use
inline constexpr uint32_t kKeyedPairArrayBlock = 0xC;     // u32, the pair block (0 at first)
inline constexpr uint32_t kKeyedPairArraySize = 16;

// One pair of the class registry.
inline constexpr uint32_t kClassPairCreator = 0x0;  // u32, guest address of the creator routine
inline constexpr uint32_t kClassPairKey = 0x4;      // u32, class key
inline constexpr uint32_t kClassPairSize = 8;

// The word that RegisteredClass_GetWord108 answers, in the objects of the registered classes.
inline constexpr uint32_t kRegisteredClassWord108 = 108;

// The registry grows by this many pairs at a time.
inline constexpr uint32_t kClassRegistryGrowth = 16;

// Guest globals: the registry record (0 until the first registration), the fifteen registrar
// objects (one byte each; their addresses are the `this` of ClassRegistry_Register) and the title's
// table of {creator, key} pairs that the registrars hand over, one pair per registrar in order.
inline constexpr uint32_t kClassRegistry = 0x470450;
inline constexpr uint32_t kClassRegistrars = 0x470454;
inline constexpr uint32_t kClassRegistrarCount = 15;
inline constexpr uint32_t kClassPairTable = 0x34ED24;
