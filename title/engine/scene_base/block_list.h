// BlockList: variable-size records kept in 8 KB blocks, at +196 of its owner (the renderer front
// end's object); blocks are emptied by an ageing pass and freed when unused for 33 passes.
#pragma once

#include <cstdint>

namespace BlockList {
inline constexpr uint32_t kCapacity = 196;  // in the owner; s32
inline constexpr uint32_t kStep = 200;
inline constexpr uint32_t kCount = 204;
inline constexpr uint32_t kBlocks = 208;    // DataBlock pointers, a slot may hold 0
}  // namespace BlockList

namespace DataBlock {
inline constexpr uint32_t kUsed = 0;
inline constexpr uint32_t kAge = 4;   // s32: 32 after an append, one less each pass
inline constexpr uint32_t kFull = 8;
inline constexpr uint32_t kData = 16;
inline constexpr uint32_t kSize = 8192;
inline constexpr uint32_t kDataSize = 8176;
inline constexpr uint32_t kAllocFlags = 3;
inline constexpr int32_t kFreshAge = 32;
}  // namespace DataBlock
