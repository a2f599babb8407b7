// Stand-ins for the system library's routines that the sound system and the heap start-up call:
// thread creation and priority, sleep, the audio-settings query, the tick count and physical
// memory. Each goes to the kernel export the library would use, through the title's import slot
// of that export.
#pragma once

#include <cstdint>

namespace XapiSystem {
// Kernel export ordinals.
inline constexpr uint32_t kExQueryNonVolatileSetting = 24;
inline constexpr uint32_t kKeDelayExecutionThread = 99;
inline constexpr uint32_t kKeSetBasePriorityThread = 143;
inline constexpr uint32_t kKeTickCount = 156;
inline constexpr uint32_t kNtQueryFullAttributesFile = 210;
inline constexpr uint32_t kMmAllocateContiguousMemoryEx = 166;
inline constexpr uint32_t kObReferenceObjectByHandle = 246;
inline constexpr uint32_t kObfDereferenceObject = 250;
inline constexpr uint32_t kPsCreateSystemThreadEx = 255;
inline constexpr uint32_t kPsThreadObjectType = 259;

inline constexpr uint32_t kCreateSuspended = 0x4;       // CreateThread flag
inline constexpr uint32_t kDefaultStackBytes = 0x4000;  // stack size 0 asks for this
inline constexpr uint32_t kAudioFlagsSetting = 9;       // the audio flags' setting index
inline constexpr int64_t kTicksPerMs = 10000;           // kernel intervals: 100 ns units
inline constexpr uint32_t kUserMode = 1;
}  // namespace XapiSystem

// The record GetFileAttributesEx fills (information level 0): attributes, the creation, last
// access and last write times, and the size in two halves.
namespace XapiFileAttributeData {
inline constexpr uint32_t kAttributes = 0;
inline constexpr uint32_t kCreationTime = 4;
inline constexpr uint32_t kLastAccessTime = 12;
inline constexpr uint32_t kLastWriteTime = 20;
inline constexpr uint32_t kSizeHigh = 28;
inline constexpr uint32_t kSizeLow = 32;
inline constexpr uint32_t kSize = 36;
}  // namespace XapiFileAttributeData
