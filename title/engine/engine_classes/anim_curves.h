// The animation channel blocks: piecewise quintic channels in absolute frames, a key stream and
// a float stream per channel, and a segment table every 128 frames to start the key search.
#pragma once

#include <cstdint>

// The animation resource as the samplers see it: only its frame count.
namespace AnimCurveOwner {
inline constexpr uint32_t kFrameCount = 0xE;  // u16 n; frames run 0 .. n - 1
}  // namespace AnimCurveOwner

// AnimCurveBlock: a u16 count of 4-byte units before the float stream, then the channel streams.
namespace AnimCurveBlock {
inline constexpr uint32_t kHeaderUnits = 0x0;  // u16 H: the float stream begins at 4 H
inline constexpr uint32_t kStreams = 0x2;      // the first AnimCurveChannel
inline constexpr uint32_t kUnitSize = 4;
}  // namespace AnimCurveBlock

// AnimCurveChannel: one channel's stream of u16 words.
namespace AnimCurveChannel {
inline constexpr uint32_t kFloatCount = 0x0;  // u16 F: floats the channel owns
inline constexpr uint32_t kWordCount = 0x2;   // u16 W: words of this stream, these two included
inline constexpr uint32_t kSegments = 0x4;    // segment 1's entry; segment 0 has none
inline constexpr uint32_t kWordSize = 2;
inline constexpr uint32_t kFloatSize = 4;
inline constexpr uint32_t kFramesPerSegmentShift = 7;  // one segment per 128 frames
}  // namespace AnimCurveChannel

// One segment-table entry (three u16 words).
namespace AnimCurveSegment {
inline constexpr uint32_t kFloatOffset = 0x0;  // floats from the channel's first float
inline constexpr uint32_t kStartFrame = 0x2;   // the running end before the segment's first key
inline constexpr uint32_t kKeyWord = 0x4;      // words from the stream's start to the first key
inline constexpr uint32_t kSize = 6;
}  // namespace AnimCurveSegment

// AnimCurveKey (u16): bits 0-5 the stored coefficients (bit r for t^r), bits 6-15 the duration.
namespace AnimCurveKey {
inline constexpr uint32_t kMaskBits = 0x3F;
inline constexpr uint32_t kDurationShift = 6;
inline constexpr uint32_t kCoefficients = 6;  // t^0 .. t^5
}  // namespace AnimCurveKey

// AnimSampleRecord (28 bytes on the caller's stack); the samplers read +16, +20 and +24.
namespace AnimSampleRecord {
inline constexpr uint32_t kFrame = 0x0;
inline constexpr uint32_t kFrameOrNext = 0x4;
inline constexpr uint32_t kFrames = 0x8;
inline constexpr uint32_t kData = 0xC;
inline constexpr uint32_t kSegmentStart = 0x10;   // start frame of segment 0
inline constexpr uint32_t kSegmentFrames = 0x14;  // frame count n, from which S is taken
inline constexpr uint32_t kSearchFrame = 0x18;    // the search starts in segment (this >> 7)
inline constexpr uint32_t kSize = 28;
}  // namespace AnimSampleRecord

// The shared scratch: a coefficient matrix is six rows (t^0 .. t^5) of four columns (the slots
// of the current group); a power table is six floats C0, t .. t^5.
namespace AnimCurveScratch {
inline constexpr uint32_t kColumns = 4;
inline constexpr uint32_t kRowSize = 16;
inline constexpr uint32_t kColumnSize = 4;
}  // namespace AnimCurveScratch

// Slot types of the pose samplers: each channel's countdown within its element.
namespace AnimSlotType {
inline constexpr uint32_t kPositionX = 5;
inline constexpr uint32_t kPositionY = 4;
inline constexpr uint32_t kPositionZ = 3;
inline constexpr uint32_t kRotationX = 2;
inline constexpr uint32_t kRotationY = 1;
inline constexpr uint32_t kRotationZ = 0;
inline constexpr uint32_t kWithTranslation = 6;     // channels of an element with position
inline constexpr uint32_t kWithoutTranslation = 3;  // rotation channels only
}  // namespace AnimSlotType
