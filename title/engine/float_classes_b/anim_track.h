// The animation tracks of a model item: the blend track with its key records, the sequenced
// track built on it, and the parts of a clip that the track code reads.
#pragma once

#include <cstdint>

#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/engine/vector_maths/model_animation.h"

// AnimTrack: the base fields of every track (64 bytes). The list node (+4) and the weight source
// (+48) are named with the animated model.
namespace AnimTrack {
inline constexpr uint32_t kSequenceRef = 12;    // PackageRef into the root's +124 table
inline constexpr uint32_t kOwnerSlot = 28;      // the owning ModelItem slot
inline constexpr uint32_t kFlags = 32;          // u32, the flag bits below
inline constexpr uint32_t kWeightCurve = 36;    // 4 bytes, shape of the weight curve
inline constexpr uint32_t kPhase = 40;          // float, [0, 1] in the current clip cycle
inline constexpr uint32_t kSpeed = 44;          // float, speed multiplier
inline constexpr uint32_t kOwnWeight = 52;      // float, what +48 points at by default
inline constexpr uint32_t kFloatSource = 56;    // float pointer, by default to +60
inline constexpr uint32_t kOwnFloat = 60;       // float
inline constexpr uint32_t kBaseSize = 64;

// Flag bits (+32).
inline constexpr uint32_t kFlagLoop = 0x1;
inline constexpr uint32_t kFlagPlaying = 0x2;
inline constexpr uint32_t kFlagRaiseOnEnd = 0x10;
inline constexpr uint32_t kFlagNoChildEvents = 0x40;
inline constexpr uint32_t kFlagNoBlend = 0x80;
inline constexpr uint32_t kFlagKeysLoaded = 0x100;
inline constexpr uint32_t kFlagUnclamped = 0x200;
inline constexpr uint32_t kFlagWrapped = 0x400;
inline constexpr uint32_t kFlagNoRateFactor = 0x10000;
inline constexpr uint32_t kFlagEnded = 1u << 17;
inline constexpr uint32_t kFlagEndRaised = 1u << 18;
inline constexpr uint32_t kFlagSoundsPlaying = 1u << 21;  // bit 21
}  // namespace AnimTrack

// TrackKey (28 bytes): a clip in a data package and its place on the blend axis.
namespace TrackKey {
inline constexpr uint32_t kClipRef = 0;       // PackageRef into the root's +108 table
inline constexpr uint32_t kLookupId = 16;     // u32, lookup-ID cache, -1 = not prepared
inline constexpr uint32_t kPosition = 20;     // float, position on the blend axis
inline constexpr uint32_t kFirstFrame = 24;   // s16
inline constexpr uint32_t kLastFrame = 26;    // s16, 0 for frame keys
inline constexpr uint32_t kSize = 28;
inline constexpr uint32_t kNoLookup = 0xFFFFFFFFu;
}  // namespace TrackKey

// BlendTrack (128 bytes): an AnimTrack with an array of keys and a blend parameter.
namespace BlendTrack {
inline constexpr uint32_t kInlineKey = 64;       // TrackKey, the array while at most one key
inline constexpr uint32_t kKeys = 92;            // TrackKey pointer: timed keys, then frame keys
inline constexpr uint32_t kBlendSource = 96;     // float pointer, by default to +100
inline constexpr uint32_t kOwnBlend = 100;       // float
inline constexpr uint32_t kPreviousPhase = 104;  // float
inline constexpr uint32_t kKeyIndex = 108;       // u16, current key
inline constexpr uint32_t kCleared = 110;        // u16
inline constexpr uint32_t kFrameSpan = 112;      // u16, frame span of the current key
inline constexpr uint32_t kKeyListBits = 114;    // u16, (KeyListDef flags & 0x0E) << 7
inline constexpr uint32_t kTimedKeyCount = 116;  // byte
inline constexpr uint32_t kFrameKeyCount = 117;  // byte
inline constexpr uint32_t kKeysOwned = 118;      // byte, 1 = the array is a title-heap block
inline constexpr uint32_t kDirection = 119;      // s8, 1 or -1
inline constexpr uint32_t kSounds = 120;         // SoundList (8 bytes)
inline constexpr uint32_t kSize = 128;
}  // namespace BlendTrack

// SequencedTrack (144 bytes): a BlendTrack that steps through a SequenceDef.
namespace SequencedTrack {
inline constexpr uint32_t kPosition = 128;          // float, [0, 1]
inline constexpr uint32_t kPreviousPosition = 132;  // float
inline constexpr uint32_t kLoadedRecord = 136;      // s32, record offset of the loaded keys, -1
inline constexpr uint32_t kRateNode = 140;          // RateNode pointer
inline constexpr uint32_t kSize = 144;
inline constexpr uint32_t kNoRecord = 0xFFFFFFFFu;
}  // namespace SequencedTrack

// The package-root tables that the tracks resolve their clips and sequences in.
namespace TrackRoot {
inline constexpr uint32_t kOwnPackage = 64;  // the root's own PackageFile
inline constexpr uint32_t kClips = 108;      // IdTable of 32-byte entries, +12 = AnimClip
inline constexpr uint32_t kSequences = 124;  // IdTable of 16-byte entries, +12 = SequenceDef
inline constexpr uint32_t kClipEntrySize = 32;
inline constexpr uint32_t kSequenceEntrySize = 16;
inline constexpr uint32_t kEntryObject = 12;  // in an entry of either table
}  // namespace TrackRoot

// SequenceDef (package data): a stream of records along the sequence's frames.
namespace SequenceDef {
inline constexpr uint32_t kFrameCount = 4;     // s32, unsigned where compared
inline constexpr uint32_t kSoundChannels = 8;  // byte
inline constexpr uint32_t kFlags = 10;         // u16
inline constexpr uint32_t kFrameRate = 12;     // float
inline constexpr uint32_t kTimeWarps = 52;     // s32, self-relative offset, 0 = none
inline constexpr uint32_t kRecordKinds = 64;   // mask of the record kinds in the stream
inline constexpr uint32_t kRecords = 68;       // the record stream
inline constexpr uint32_t kRecordPassKinds = 0x11878;  // kinds 3, 4, 5, 6, 11, 12, 16
}  // namespace SequenceDef

// A record of a SequenceDef stream: {kind, size}, the frame position at +4.
namespace SequenceRecord {
inline constexpr uint32_t kKind = 0;       // byte
inline constexpr uint32_t kSize = 1;       // byte, to the next record
inline constexpr uint32_t kFrame = 4;      // s16
inline constexpr uint32_t kTimeWarp = 8;   // u16, segment: index into the time-warp table
inline constexpr uint32_t kKeyList = 16;   // segment: a KeyListDef
inline constexpr uint32_t kFirstItemId = 32;  // segment: the key list's first timed item's ID
inline constexpr uint8_t kSegment = 2;
inline constexpr uint8_t kEnd = 18;
inline constexpr uint8_t kFirstDispatched = 3;  // kinds 3 to 18 go through the title's jump table
inline constexpr uint8_t kLastDispatched = 18;
// Event records.
inline constexpr uint32_t kDuration = 6;        // u16, sustained child event
inline constexpr uint32_t kStopCount = 8;       // byte, channel stop
inline constexpr uint32_t kStopChannels = 9;    // bytes
inline constexpr uint32_t kChannel = 10;        // byte, channel sound
inline constexpr uint32_t kSoundFlags = 16;     // u32; 0x8000 a random variant
inline constexpr uint32_t kEventFlags = 18;     // byte; bit 0 sustained
inline constexpr uint32_t kJumpFrame = 20;      // u32
inline constexpr uint32_t kVariantCount = 20;   // byte
inline constexpr uint32_t kSoundByte = 21;
inline constexpr uint32_t kManagerByteB = 22;
inline constexpr uint32_t kManagerByteA = 23;
inline constexpr uint32_t kSoundParam = 24;     // u32
inline constexpr uint32_t kDistance = 28;       // float
inline constexpr uint32_t kVariants = 32;       // u32 typed IDs
inline constexpr uint32_t kRandomVariant = 0x8000;
}  // namespace SequenceRecord

// A sound item of a track's list as the record pass marks it.
namespace TrackSoundItem {
inline constexpr uint32_t kNext = 4;
inline constexpr uint32_t kWord = 24;     // (channel + 1) | offset << 8 | bit 28
inline constexpr uint32_t kRelease = 40;  // u16
inline constexpr uint32_t kOffsetMask = 0xFFFFF;
inline constexpr uint32_t kStartedBit = 1u << 20;  // shifted by 8: bit 28
}  // namespace TrackSoundItem

// A time-warp object of a SequenceDef: curve flags, a count, then curve A and/or curve B.
namespace TimeWarp {
inline constexpr uint32_t kCurveFlags = 4;  // bit 0 curve A, bit 1 curve B
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kCurves = 12;
inline constexpr uint32_t kCurveSize = 8;
inline constexpr uint32_t kScratchSize = 12;  // the zeroed vector the evaluator is handed
}  // namespace TimeWarp

// KeyListDef (package data): the keys a track loads.
namespace KeyListDef {
inline constexpr uint32_t kTimedCount = 0;  // byte
inline constexpr uint32_t kFlags = 1;       // byte: bit 0 no blending, bits 1-3 for +114
inline constexpr uint32_t kInitialKey = 2;  // byte
inline constexpr uint32_t kFrameCount = 3;  // byte
inline constexpr uint32_t kModelPackageKey = 4;
inline constexpr uint32_t kModelId = 8;
inline constexpr uint32_t kItems = 12;  // timed items, then frame items
inline constexpr uint32_t kOwnPackageKey = 0xFFFFFFFFu;  // the package of the root passed in
}  // namespace KeyListDef

// A timed item of a KeyListDef (16 bytes).
namespace TimedKeyItem {
inline constexpr uint32_t kPackageKey = 0;
inline constexpr uint32_t kId = 4;
inline constexpr uint32_t kPosition = 8;     // float
inline constexpr uint32_t kFirstFrame = 12;  // s16
inline constexpr uint32_t kLastFrame = 14;   // s16
inline constexpr uint32_t kSize = 16;
}  // namespace TimedKeyItem

// A frame item of a KeyListDef (12 bytes).
namespace FrameKeyItem {
inline constexpr uint32_t kPackageKey = 0;
inline constexpr uint32_t kId = 4;
inline constexpr uint32_t kFrame = 8;        // s16, the key's position
inline constexpr uint32_t kFirstFrame = 10;  // s16
inline constexpr uint32_t kSize = 12;
}  // namespace FrameKeyItem

// The owning model node as the track routines read it (a RateNode-derived ModelItem).
namespace TrackOwner {
inline constexpr uint32_t kState = 16;           // byte; bit 3 = frozen
inline constexpr uint32_t kPackageRef = 28;      // package, then typed ID at +32
inline constexpr uint32_t kSoundPosition = 184;  // Vec4
inline constexpr uint32_t kSequenceObject = 264;
inline constexpr uint32_t kHasSequenceNode = 281;  // byte
inline constexpr uint32_t kPoseFlags = 283;        // byte, the bits below
inline constexpr uint8_t kPoseWholeFrames = 0x2;   // no sub-frame interpolation
inline constexpr uint8_t kPoseSingleClip = 0x4;
inline constexpr uint8_t kFrozen = 0x8;            // in kState
inline constexpr uint8_t kPosePostApply = 0x8;     // after the pose, the instance's post-apply step
inline constexpr uint8_t kPoseElementMasks = 0x80;  // the instance's element masks limit the pose
inline constexpr uint32_t kModelInstance = 260;     // ModelInstance, 0 = nothing to apply
}  // namespace TrackOwner

// Sound-event block (tag 1 of a clip) and its 44-byte entries.
namespace ClipSoundEvents {
inline constexpr uint32_t kCount = 0;
inline constexpr uint32_t kEntries = 24;
inline constexpr uint32_t kEntrySize = 44;
inline constexpr uint32_t kSoundId = 0;
inline constexpr uint32_t kByteParam = 8;
inline constexpr uint32_t kParamA = 12;
inline constexpr uint32_t kParamB = 16;
inline constexpr uint32_t kFrame = 20;       // u32
inline constexpr uint32_t kItemClear = 24;   // in the started sound item: cleared to 0.0
inline constexpr uint8_t kTagBit = 0x2;      // bit 1 of the clip's tagged block: tag 1 present
}  // namespace ClipSoundEvents

// The model node a sequenced track creates for its sequence.
namespace SequenceNode {
inline constexpr uint32_t kTypedId = 4u << 24;  // class 4, the sequence node class
inline constexpr uint32_t kOwner = 12;
inline constexpr uint32_t kRecordMask = 276;
inline constexpr uint32_t kObject = 284;
inline constexpr uint32_t kSlotLoad = 6;  // (package, typed ID), AL
inline constexpr uint32_t kTrackFlagNode = 1u << 20;
inline constexpr uint32_t kTrackFlagNodeFlag = 1u << 22;
inline constexpr uint16_t kDefFlagNode = 0x2;  // SequenceDef flags bit 1
}  // namespace SequenceNode
