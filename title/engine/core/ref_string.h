// Layout and constants of the title's reference-counted string (RefString_* functions).
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"
#include "title/symbols/engine_core.h"

// RefString (4 bytes, usually a member of a larger record or a local on the guest stack): the
// guest address of the first character, or 0 for the empty string.
namespace RefString {
inline constexpr uint32_t kChars = 0x0;
inline constexpr uint32_t kSize = 4;

// Representation: one MemAlloc block of capacity + 8 bytes that the characters point into.
// Offsets from the start of the block:
inline constexpr uint32_t kRepCount = 0x0;     // s32, number of RefStrings holding it
inline constexpr uint32_t kRepLength = 0x4;    // u16, characters, terminator excluded
inline constexpr uint32_t kRepCapacity = 0x6;  // u16, bytes, terminator included
inline constexpr uint32_t kRepChars = 0x8;     // the characters, then a 0 byte
inline constexpr uint32_t kRepHeaderSize = 8;
}  // namespace RefString

// The representation fields seen from a character pointer p (p - 8, p - 4, p - 2).
inline uint32_t ref_rep_block(uint32_t chars) { return chars - RefString::kRepChars; }
inline uint32_t ref_rep_count(uint32_t chars) {
  return ref_rep_block(chars) + RefString::kRepCount;
}
inline uint32_t ref_rep_length(uint32_t chars) {
  return ref_rep_block(chars) + RefString::kRepLength;
}
inline uint32_t ref_rep_capacity(uint32_t chars) {
  return ref_rep_block(chars) + RefString::kRepCapacity;
}

// Drops one reference to the representation whose characters are at p (non-zero): the count goes
// down and the block is freed (MemFree, returning to ret) when the old count was 1. A count
// already at 0 or below never frees.
inline void ref_rep_release(GuestContext& c, uint32_t ret, uint32_t p) {
  int32_t old = lds32(ref_rep_count(p));
  st32(ref_rep_count(p), static_cast<uint32_t>(old - 1));
  if (old == 1) c.icall_cdecl(ret, guest_addr::MemFree, ref_rep_block(p));
}

// Capacity classes of RefString_Reserve (24 first) and RefString_Grow (56 first); above the last
// class a representation gets exactly n + 1 bytes. Capacity and length are 16-bit fields, so a
// string holds at most 65,534 characters.
namespace RefString {
inline constexpr uint16_t kReserveClasses[] = {24, 56, 120, 248, 504};
inline constexpr uint16_t kGrowClasses[] = {56, 120, 248, 504};
}  // namespace RefString

// The empty text "" that stands in for an empty source is guest_data::TextEmpty.

// The length estimate of RefString_Format classifies the characters of a conversion through the
// title's byte tables (indexed by character - first) and jump tables (4-byte guest addresses):
// guest_data::RefString_Format_SizeIndexTable / _SizeJumpTable for the size modifiers 'F' to 'l',
// _TextIndexTable / _TextJumpTable for the first group of conversions 'C' to 's', and
// _NumberIndexTable / _NumberJumpTable for the second group 'G' to 'x'. The tables' targets are
// case blocks inside RefString_Format, given here as offsets from its entry address.
namespace RefStringFormat {
inline constexpr uint32_t kSizeSkip = 0x152;  // the modifier character is skipped
inline constexpr uint32_t kSizeKeep = 0x153;  // it is not
// Conversions, first group:
inline constexpr uint32_t kCharConversion = 0x171;    // 2, takes 4 bytes
inline constexpr uint32_t kStringConversion = 0x186;  // strlen of the text, at least 1
inline constexpr uint32_t kTextOther = 0x200;         // on to the second group
// Conversions, second group:
inline constexpr uint32_t kIntConversion = 0x21A;      // 32, takes 4 bytes
inline constexpr uint32_t kFloatConversion = 0x252;    // 128, takes 8 bytes
inline constexpr uint32_t kPointerConversion = 0x28B;  // 32, takes 4 bytes
inline constexpr uint32_t kCountConversion = 0x2C2;    // 0, takes 4 bytes
inline constexpr uint32_t kNumberOther = 0x2C7;        // nothing
// First and last character of each range (characters taken as signed bytes).
inline constexpr char kSizeFirst = 'F';
inline constexpr char kSizeLast = 'l';
inline constexpr char kTextFirst = 'C';
inline constexpr char kTextLast = 's';
inline constexpr char kNumberFirst = 'G';
inline constexpr char kNumberLast = 'x';
}  // namespace RefStringFormat
