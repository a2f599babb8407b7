// ScrollTextItem: a screen item (848 bytes) that scrolls the lines of a package entry up through
// its rectangle.
#pragma once

#include <cstdint>

namespace ScrollTextItem {
inline constexpr uint32_t kWord200 = 200;
inline constexpr uint32_t kModeOwner = 788;    // object whose +384 is the mode, 0 = plain
inline constexpr uint32_t kModeWord = 384;     // of that object
inline constexpr uint32_t kLayout = 192;       // the layout member
inline constexpr uint32_t kTop = 816;          // f32 y of the first listed line
inline constexpr uint32_t kLine = 820;
inline constexpr uint32_t kGroup = 824;
inline constexpr uint32_t kBack = 828;
inline constexpr uint32_t kHeight = 832;       // f32 default line height
inline constexpr uint32_t kLargeHeight = 836;  // s32
inline constexpr uint32_t kMediumHeight = 840; // s32
inline constexpr uint32_t kFinished = 844;     // byte
inline constexpr uint32_t kSize = 848;
}  // namespace ScrollTextItem

namespace ScrollLine {
inline constexpr uint32_t kText0 = 0;
inline constexpr uint32_t kText1 = 4;
inline constexpr uint32_t kText2 = 8;
inline constexpr uint32_t kFlags = 12;
inline constexpr uint32_t kParam = 16;         // byte
inline constexpr uint32_t kKind = 18;          // u16
inline constexpr uint32_t kSize = 20;
inline constexpr uint32_t kNoText = 0xFFFFFFFFu;
inline constexpr uint32_t kCommandMask = 0x0F;
inline constexpr uint32_t kSkip = 0x100;
}  // namespace ScrollLine

// The drawing context the item draws through.
namespace ScrollContext {
inline constexpr uint32_t kColour = 132;
inline constexpr uint32_t kSlotDrawText = 77;
}  // namespace ScrollContext

// PackageEntryRef as the item builds it on its stack.
namespace ScrollEntryRef {
inline constexpr uint32_t kEntry = 4;
inline constexpr uint32_t kIndex = 8;
inline constexpr uint32_t kSize = 12;
}  // namespace ScrollEntryRef

// The text container's selector byte a line's kind must match.
namespace ScrollTextContainer {
inline constexpr uint32_t kSelector = 4;
}  // namespace ScrollTextContainer
