// The mixer's reverberator: a pre-delay line, four damped feedback combs and one all-pass per
// side, with a width cross-mix of the two wet outputs. It lives inside the mixer.
#pragma once

#include <cstdint>

// ReverbComb: one damped feedback comb filter.
namespace ReverbComb {
inline constexpr uint32_t kFeedback = 0x0;  // f32
inline constexpr uint32_t kState = 0x4;     // f32 filter state
inline constexpr uint32_t kDamp1 = 0x8;     // f32, applied to the state
inline constexpr uint32_t kDamp2 = 0xC;     // f32, applied to the new output
inline constexpr uint32_t kBuffer = 0x10;   // f32 samples
inline constexpr uint32_t kLength = 0x14;   // s32 samples
inline constexpr uint32_t kIndex = 0x18;    // s32
inline constexpr uint32_t kSize = 28;
}  // namespace ReverbComb

// ReverbAllpass: one all-pass filter; its feedback is the title's one-half constant.
namespace ReverbAllpass {
inline constexpr uint32_t kBuffer = 0x0;  // f32 samples
inline constexpr uint32_t kLength = 0x4;  // s32 samples
inline constexpr uint32_t kIndex = 0x8;   // s32
inline constexpr uint32_t kSlotClearedA = 0x8;   // cleared in every slot at construction
inline constexpr uint32_t kSlotClearedB = 0x14;  // the same
inline constexpr uint32_t kSlotSize = 24;        // stride of the four all-pass slots
}  // namespace ReverbAllpass

namespace ReverbUnit {
inline constexpr uint32_t kGain = 0x0;            // f32: input gain of the pre-delayed sample
inline constexpr uint32_t kRoomSize = 0x4;        // f32, user parameter
inline constexpr uint32_t kRoomSizeInUse = 0x8;   // f32
inline constexpr uint32_t kDamping = 0xC;         // f32, user parameter
inline constexpr uint32_t kDampingInUse = 0x10;   // f32
inline constexpr uint32_t kWet = 0x14;            // f32, user parameter
inline constexpr uint32_t kWet1 = 0x18;           // f32: same side
inline constexpr uint32_t kWet2 = 0x1C;           // f32: cross side
inline constexpr uint32_t kClearedAtInit = 0x20;  // f32
inline constexpr uint32_t kWidth = 0x24;          // f32, user parameter
inline constexpr uint32_t kClearedA = 0x2C;       // f32, cleared by ReverbUnit_Clear
inline constexpr uint32_t kClearedB = 0x30;       // f32, the same
inline constexpr uint32_t kMode = 0x38;           // stored only
inline constexpr uint32_t kPreDelayLine = 0x3C;   // 4096 x f32 ring
inline constexpr uint32_t kPreDelayWrite = 0x403C;   // u32 0..4095 (+16444)
inline constexpr uint32_t kPreDelayLength = 0x4040;  // s32, used modulo 4096 (+16448)
inline constexpr uint32_t kCombSlots = 0x4044;       // 8 comb records (+16452)
inline constexpr uint32_t kComb0 = 0x4044;           // the four working combs (+16452)
inline constexpr uint32_t kComb1 = 0x407C;           // +16508
inline constexpr uint32_t kComb2 = 0x40B4;           // +16564
inline constexpr uint32_t kComb3 = 0x40EC;           // +16620
inline constexpr uint32_t kAllpassSlots = 0x4124;    // 4 all-pass slots (+16676)
inline constexpr uint32_t kAllpassLeft = 0x4124;     // +16676
inline constexpr uint32_t kAllpassRight = 0x4154;    // +16724
inline constexpr uint32_t kComb0Buffer = 0x4184;     // +16772
inline constexpr uint32_t kComb1Buffer = 0x6584;     // +25988
inline constexpr uint32_t kComb2Buffer = 0x8EA8;     // +36520
inline constexpr uint32_t kComb3Buffer = 0xBC2C;     // +48172
inline constexpr uint32_t kAllpassLeftBuffer = 0xEDC4;   // +60868
inline constexpr uint32_t kAllpassRightBuffer = 0xF674;  // +63092
inline constexpr uint32_t kSize = 73740;

inline constexpr uint32_t kCombSlotCount = 8;
inline constexpr uint32_t kAllpassSlotCount = 4;
inline constexpr uint32_t kPreDelayEntries = 4096;
inline constexpr uint32_t kPreDelayMask = 0xFFF;
inline constexpr int32_t kComb0Length = 1116;
inline constexpr int32_t kComb1Length = 1277;
inline constexpr int32_t kComb2Length = 1422;
inline constexpr int32_t kComb3Length = 1557;
inline constexpr int32_t kAllpassLeftLength = 556;
inline constexpr int32_t kAllpassRightLength = 579;
}  // namespace ReverbUnit
