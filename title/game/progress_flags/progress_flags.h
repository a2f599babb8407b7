// ProgressFlags: the 512 one-bit story flags of the game progress, addressed by typed IDs of
// class 0x44, and the derived-bit word that the first 157 IDs are tied to.
#pragma once

#include <cstdint>

namespace ProgressFlags {
inline constexpr uint32_t kWordCount = 16;  // flag n: bit (n-1) & 31 of word (n-1) >> 5
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kSaveLayoutValue = 65;
}  // namespace ProgressFlags

// A ProgressFlagId: valid when the class bits 0x44 are all set, the ID is not the bare class and
// its low 24 bits are 1..512. Only 0x44000001..0x4400009D (class byte exactly 0x44) are mapped to
// derived bits.
namespace ProgressFlagId {
inline constexpr uint32_t kClassBits = 0x44000000u;
inline constexpr uint32_t kLowMask = 0xFFFFFFu;
inline constexpr uint32_t kLastIndex = 511;      // n - 1, unsigned
inline constexpr uint32_t kFirstMapped = 0x44000001u;
inline constexpr uint32_t kLastMappedOffset = 156;  // id - kFirstMapped, unsigned
}  // namespace ProgressFlagId

// The bits of ProgressDerivedBits that the flags raise and report.
namespace ProgressDerivedBit {
inline constexpr uint32_t kBit1 = 0x1;
inline constexpr uint32_t kBit10 = 0x10;
inline constexpr uint32_t kBit4000 = 0x4000;
inline constexpr uint32_t kBit8000 = 0x8000;
inline constexpr uint32_t kBit10000 = 0x10000;
}  // namespace ProgressDerivedBit

// Code addresses inside SetProgressFlag and TestProgressFlag that their jump tables hold: the
// address read decides the outcome.
namespace ProgressFlagCase {
inline constexpr uint32_t kSetOr1 = 0x0CC3E5;
inline constexpr uint32_t kSetNone = 0x0CC3EC;
inline constexpr uint32_t kSetOr10 = 0x0CC3F2;
inline constexpr uint32_t kSetOr4000 = 0x0CC405;
inline constexpr uint32_t kSetOr8000 = 0x0CC41A;
inline constexpr uint32_t kSetOr10000 = 0x0CC42F;
inline constexpr uint32_t kTestBit1 = 0x0CC5D3;
inline constexpr uint32_t kTestBit10 = 0x0CC5E3;
inline constexpr uint32_t kTestBit4000 = 0x0CC5B0;
inline constexpr uint32_t kTestBit8000 = 0x0CC5ED;
inline constexpr uint32_t kTestBit10000 = 0x0CC600;
inline constexpr uint32_t kTestOwnBit = 0x0CC607;
}  // namespace ProgressFlagCase
