// Layout and constants of the title's string array (StringArray_* functions, RefString_Split).
#pragma once

#include <cstdint>

// StringArray (16 bytes, embedded in larger records or on the guest stack). Each element is a
// RefString (one character pointer, 0 = empty); slots between count and capacity are not
// initialised.
namespace StringArray {
inline constexpr uint32_t kCapacity = 0x0;  // s32, element slots allocated
inline constexpr uint32_t kGrowBy = 0x4;    // s32, growth step (0 = count / 8)
inline constexpr uint32_t kCount = 0x8;     // s32, elements in use
inline constexpr uint32_t kData = 0xC;      // u32, element block (MemAlloc), or 0
inline constexpr uint32_t kSize = 16;
inline constexpr uint32_t kElementSize = 4;

// Growth: StringArray_Init keeps a step of at least 8; a step of 0 grows by count / 8, kept
// within 4 to 1024; a step argument of -1 keeps the current step.
inline constexpr int32_t kInitMinGrowBy = 8;
inline constexpr int32_t kAutoGrowMin = 4;
inline constexpr int32_t kAutoGrowMax = 1024;
inline constexpr int32_t kKeepGrowBy = -1;

// RefString_Split copies each token through a buffer of this size on the guest stack, so tokens
// are cut to their first 255 characters.
inline constexpr uint32_t kSplitTokenBufferSize = 256;
inline constexpr uint32_t kSplitMaxTokenLength = StringArray::kSplitTokenBufferSize - 1;
}  // namespace StringArray
