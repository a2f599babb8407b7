// A loaded animation clip as the tracks and the frame cache read it, the cached frame rows of
// decoded poses, the context handed to the curve decoders and the root-motion flags.
#pragma once

#include <cstdint>

#include "runtime/core/guest.h"

// AnimClip (read only): curve data for n elements (element 0 the root), s scalar curves, a
// second element set, and the chunk table of the frame-row cache.
namespace AnimClip {
inline constexpr uint32_t kCurves = 4;          // s32, self-relative offset to the element curves
inline constexpr uint32_t kFrameRate = 12;      // u16, frames per second
inline constexpr uint32_t kFrameCount = 14;     // u16, at least 1
inline constexpr uint32_t kElementCount = 20;   // byte n
inline constexpr uint32_t kTranslatedCount = 21;  // byte t, the bits set in +96
inline constexpr uint32_t kScalarCount = 22;    // u16 s
inline constexpr uint32_t kRootMotionFlags = 16;  // u16, the clip's own RootMotionFlags
inline constexpr uint32_t kExtraCount = 24;     // u16, size of the second element set
inline constexpr uint32_t kPackage = 28;        // owning PackageFile; its +36 is the root
// Read by the pose application of a blend track: +28 as the typed ID of the clip's model data
// (-1: the package root's own, +132), +24's high half and +40/+44 naming a scalar clip.
inline constexpr uint32_t kModelDataId = 28;
inline constexpr uint32_t kScalarPackageKey = 40;  // SortedKeyTable key of the scalar clip's package, -1 none
inline constexpr uint32_t kScalarClipId = 44;      // typed ID of the scalar clip, -1 none
inline constexpr uint32_t kExtraSet = 48;       // s32, self-relative offset to the second set
inline constexpr uint32_t kScalars = 52;        // s32, self-relative offset to the scalar curves
inline constexpr uint32_t kReferencePose = 56;  // s32, self-relative offset to a PoseTransform
inline constexpr uint32_t kTags = 60;           // TaggedBlock: 0 root pose of frame 0, 1 sounds, 4 data
inline constexpr uint32_t kTranslatedSet = 96;  // u32[4]
inline constexpr uint32_t kChunks = 144;        // pointer per started group of 32 frames

inline constexpr uint32_t kSlotBox = 4;  // virtual: the address of the clip's own ClipBox

inline constexpr uint8_t kTagRootPose = 0;
inline constexpr uint8_t kTagSounds = 1;
inline constexpr uint8_t kTagVector = 3;
inline constexpr uint8_t kTagDecoderData = 4;
inline constexpr uint32_t kFramesPerChunk = 32;
inline constexpr int16_t kChunkTag = -50;     // tag of a chunk at allocation
inline constexpr int16_t kChunkUseTag = -64;  // tag set on every row lookup
}  // namespace AnimClip

// ClipBox (32 bytes): the minimum corner, then the maximum corner; the fourth components are not
// coordinates.
namespace ClipBox {
inline constexpr uint32_t kMin = 0;
inline constexpr uint32_t kMax = 16;
inline constexpr uint32_t kFloats = 8;
inline constexpr uint32_t kSize = 32;
}  // namespace ClipBox

// An element set: four words, element i is bit i % 32 of word i / 32.
namespace ElementSet {
inline constexpr uint32_t kWords = 4;
inline constexpr uint32_t kSize = 16;
}  // namespace ElementSet

// PoseTransform (32 bytes): a translation Vec4, then the rotation quaternion.
namespace PoseTransform {
inline constexpr uint32_t kTranslation = 0;
inline constexpr uint32_t kRotation = 16;
inline constexpr uint32_t kSize = 32;
}  // namespace PoseTransform

// AnimFrameRow: one decoded frame of a clip; its size is 80 + 16 (n + t) + 4 s brought up to a
// multiple of 16.
namespace AnimFrameRow {
inline constexpr uint32_t kElementsDecoded = 0;  // byte
inline constexpr uint32_t kScalarsDecoded = 1;   // byte
inline constexpr uint32_t kRootFlags = 2;        // u16, root-motion flags applied; 0xFFFF none
inline constexpr uint32_t kDecodedSet = 16;      // element set
inline constexpr uint32_t kRawRootTranslation = 32;  // Vec4
inline constexpr uint32_t kRawRootRotation = 48;     // Quat
inline constexpr uint32_t kRotations = 64;           // Quat[n], then Vec4[t] translations
inline constexpr uint32_t kFixedBytes = 80;          // before the scalars, besides 16 (n + t)
inline constexpr uint32_t kRoundUp = 95;             // 80 + 15, before clearing the low 4 bits
inline constexpr uint16_t kNoRootFlags = 0xFFFF;
}  // namespace AnimFrameRow

// FrameSampleContext: seven words the callers of the curve decoders build on the stack.
namespace FrameSampleContext {
inline constexpr uint32_t kFirstFrame = 0;
inline constexpr uint32_t kSecondFrame = 4;
inline constexpr uint32_t kFrameCount = 8;
inline constexpr uint32_t kDecoderData = 12;  // tag-4 data or 0
inline constexpr uint32_t kZero = 16;
inline constexpr uint32_t kFrameCountAgain = 20;
inline constexpr uint32_t kFrame = 24;
inline constexpr uint32_t kSize = 28;
}  // namespace FrameSampleContext

// The context of an integer frame: {frame, frame, count, data, 0, count, frame}.
inline void put_frame_sample_context(uint32_t ctx, uint32_t clip, uint32_t frame, uint32_t data) {
  uint32_t count = ld16(clip + AnimClip::kFrameCount);
  st32(ctx + FrameSampleContext::kFirstFrame, frame);
  st32(ctx + FrameSampleContext::kSecondFrame, frame);
  st32(ctx + FrameSampleContext::kFrameCount, count);
  st32(ctx + FrameSampleContext::kDecoderData, data);
  st32(ctx + FrameSampleContext::kZero, 0);
  st32(ctx + FrameSampleContext::kFrameCountAgain, count);
  st32(ctx + FrameSampleContext::kFrame, frame);
}

// The sets of a decode of the root alone: every element requested, only the root translated.
inline void put_root_only_sets(uint32_t request, uint32_t translated) {
  guest_fill32(request, 0xFFFFFFFFu, ElementSet::kWords);
  guest_fill32(translated, 0, ElementSet::kWords);
  st32(translated, 1);
}

// RootMotionFlags: which axes of the root's pose are root motion.
namespace RootMotion {
inline constexpr uint32_t kX = 0x100;
inline constexpr uint32_t kY = 0x200;
inline constexpr uint32_t kZ = 0x400;
inline constexpr uint32_t kTranslation = 0x700;
inline constexpr uint32_t kAngle1 = 0x800;
inline constexpr uint32_t kAngle2 = 0x1000;
inline constexpr uint32_t kAngle3 = 0x2000;
inline constexpr uint32_t kRotation = 0x3800;
inline constexpr uint32_t kOrderShift = 11;  // (flags >> 11) & 7 picks the Euler order
inline constexpr uint32_t kOrderMask = 7;
inline constexpr uint32_t kReference = 0x4000;
inline constexpr uint32_t kMask = 0x7F00;      // every root-motion bit
inline constexpr uint32_t kPoseAxes = 0x3F00;  // the translation and rotation axes
}  // namespace RootMotion

// The second element set of a clip: at most 32 reachable elements, each with a translation.
namespace ExtraElements {
inline constexpr uint32_t kReachable = 32;
inline constexpr uint32_t kCurves = 0;  // in the set's block: self-relative offset to the curves
inline constexpr uint32_t kArrayBytes = 32 * 16;  // translations or rotations of every element
inline constexpr uint32_t kRootMotionPass = 8;    // the ignored word the routines hand on
}  // namespace ExtraElements

// ExtraElementDesc (24 bytes): one per element of the second set, after the block's first word.
namespace ExtraElementDesc {
inline constexpr uint32_t kFirst = 4;      // in the set's block
inline constexpr uint32_t kId = 0;         // u32
inline constexpr uint32_t kWord = 4;       // u16
inline constexpr uint32_t kByte = 6;       // byte
inline constexpr uint32_t kFloats = 8;     // three floats
inline constexpr uint32_t kFrameBytes = 20;  // s32, self-relative offset to one byte per frame, 0 = none
inline constexpr uint32_t kSize = 24;
}  // namespace ExtraElementDesc
