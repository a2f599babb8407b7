// Layout and constants of the title's reference-counted string (RefString_* functions).
#pragma once

#include <cstdint>

// RefString (4 bytes, usually a member of a larger record or a local on the guest stack): the
// guest address of the first character, or 0 for the empty string.
inline constexpr uint32_t kRefStringChars = 0x0;
inline constexpr uint32_t kRefStringSize = 4;

// Representation: one MemAlloc block of capacity + 8 bytes that the characters point into.
// Offsets from the start of the block:
inline constexpr uint32_t kRefRepCount = 0x0;     // s32, number of RefStrings holding it
inline constexpr uint32_t kRefRepLength = 0x4;    // u16, characters, terminator excluded
inline constexpr uint32_t kRefRepCapacity = 0x6;  // u16, bytes, terminator included
inline constexpr uint32_t kRefRepChars = 0x8;     // the characters, then a 0 byte
inline constexpr uint32_t kRefRepHeaderSize = 8;

// The representation fields seen from a character pointer p (p - 8, p - 4, p - 2).
inline uint32_t ref_rep_block(uint32_t chars) { return chars - kRefRepChars; }
inline uint32_t ref_rep_count(uint32_t chars) { return ref_rep_block(chars) + kRefRepCount; }
inline uint32_t ref_rep_length(uint32_t chars) { return ref_rep_block(chars) + kRefRepLength; }
inline uint32_t ref_rep_capacity(uint32_t chars) { return ref_rep_block(chars) + kRefRepCapacity; }

// Capacity classes of RefString_Reserve (24 first) and RefString_Grow (56 first); above the last
// class a representation gets exactly n + 1 bytes. Capacity and length are 16-bit fields, so a
// string holds at most 65,534 characters.
inline constexpr uint16_t kRefStringReserveClasses[] = {24, 56, 120, 248, 504};
inline constexpr uint16_t kRefStringGrowClasses[] = {56, 120, 248, 504};
inline constexpr uint32_t kRefStringMaxLength = 0xFFFE;

// Guest addresses in the title image: the empty text "" that stands in for an empty source.
inline constexpr uint32_t kEmptyText = 0x2EF1E8;

// The length estimate of RefString_Format classifies the characters of a conversion through the
// title's byte tables (indexed by character - first) and jump tables (4-byte guest addresses).
// Size modifiers 'F' to 'l':
inline constexpr uint32_t kFormatSizeIndexTable = 0x1C00FC;
inline constexpr uint32_t kFormatSizeJumpTable = 0x1C00F4;
inline constexpr uint32_t kFormatSizeSkip = 0x1BFEF2;  // the modifier character is skipped
inline constexpr uint32_t kFormatSizeKeep = 0x1BFEF3;  // it is not
// Conversions, first group 'C' to 's':
inline constexpr uint32_t kFormatTextIndexTable = 0x1C0130;
inline constexpr uint32_t kFormatTextJumpTable = 0x1C0124;
inline constexpr uint32_t kFormatCharConversion = 0x1BFF11;    // 2, takes 4 bytes
inline constexpr uint32_t kFormatStringConversion = 0x1BFF26;  // strlen of the text, at least 1
inline constexpr uint32_t kFormatTextOther = 0x1BFFA0;         // on to the second group
// Conversions, second group 'G' to 'x':
inline constexpr uint32_t kFormatNumberIndexTable = 0x1C0178;
inline constexpr uint32_t kFormatNumberJumpTable = 0x1C0164;
inline constexpr uint32_t kFormatIntConversion = 0x1BFFBA;      // 32, takes 4 bytes
inline constexpr uint32_t kFormatFloatConversion = 0x1BFFF2;    // 128, takes 8 bytes
inline constexpr uint32_t kFormatPointerConversion = 0x1C002B;  // 32, takes 4 bytes
inline constexpr uint32_t kFormatCountConversion = 0x1C0062;    // 0, takes 4 bytes
inline constexpr uint32_t kFormatNumberOther = 0x1C0067;        // nothing
// First and last character of each range (characters taken as signed bytes).
inline constexpr char kFormatSizeFirst = 'F';
inline constexpr char kFormatSizeLast = 'l';
inline constexpr char kFormatTextFirst = 'C';
inline constexpr char kFormatTextLast = 's';
inline constexpr char kFormatNumberFirst = 'G';
inline constexpr char kFormatNumberLast = 'x';
