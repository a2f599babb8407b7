// Character F's behaviour-state handlers: the fields of the character F record, of its scene
// object and of the shared records that the handlers and their probes read and write.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"

// Fields of the character F record as its state handlers use them (guest byte offsets).
namespace CharacterFStateFields {
inline constexpr uint32_t kSceneObject = 4;        // pointer to the character's scene object
inline constexpr uint32_t kObjectStateBlock = 1328;  // first word of the ObjectStateBlock member
inline constexpr uint32_t kStickMagnitude = 1708;  // f32, stick magnitude two frames old
inline constexpr uint32_t kControlFlags = 1356;    // u32 flags of the character base
inline constexpr uint32_t kBehaviourFlags = 1360;  // u32 flags of the character base
inline constexpr uint32_t kKind = 1352;            // s32 character kind
inline constexpr uint32_t kLastEventId = 588;      // u32, the last animation event
inline constexpr uint32_t kWord1904 = 1904;        // s32
inline constexpr uint32_t kMoveX = 2132;           // f32, x of the velocity-like vector
inline constexpr uint32_t kMoveY = 2136;           // f32, y of it
inline constexpr uint32_t kMoveZ = 2140;           // f32, z of it
inline constexpr uint32_t kMomentum = 2292;       // 4 x f32, the momentum vector
inline constexpr uint32_t kLocal1752 = 1752;       // state-local word
inline constexpr uint32_t kLocal1756 = 1756;       // state-local word
inline constexpr uint32_t kLocal1760 = 1760;       // state-local word
inline constexpr uint32_t kEndCountdown = 1784;     // s32, a countdown of end events
inline constexpr uint32_t kLocal1772 = 1772;       // state-local word
inline constexpr uint32_t kForwardFactor = 1732;   // f32, forward-speed factor
inline constexpr uint32_t kSpeedTarget = 1720;      // f32, target the speed response is eased towards
inline constexpr uint32_t kSpeedResponse = 1716;    // f32, speed response factor
inline constexpr uint32_t kTakeOffHeight = 1748;   // f32, the scene height when a jump began
inline constexpr uint32_t kQueuedState = 2032;     // s32, used by the second jump as its pending target
inline constexpr uint32_t kLandingVector = 2148;   // 4 x f32
inline constexpr uint32_t kReferencePoint = 2164;  // 4 x f32
inline constexpr uint32_t kUpVector = 2244;        // 4 x f32
inline constexpr uint32_t kFaderA = 4928;          // 36-byte slot fader (model slot 1)
inline constexpr uint32_t kFaderB = 4964;          // 36-byte slot fader (model slot 2)
inline constexpr uint32_t kSmoothedStick = 1712;   // f32, smoothed stick magnitude
inline constexpr uint32_t kIdleBlend = 1724;       // f32, model entry 0's value while standing
inline constexpr uint32_t kLocal1744 = 1744;       // state-local word
inline constexpr uint32_t kLocal1776 = 1776;       // state-local word
inline constexpr uint32_t kSlideSpeed = 1744;      // f32, the slide state's speed
inline constexpr uint32_t kQueriesOn = 1776;       // bit 0: the slide state's object queries run
inline constexpr uint32_t kSpeedScale = 1816;      // f32
inline constexpr uint32_t kIdleCountdown = 1896;   // s32, in idle-cycle events
inline constexpr uint32_t kEventBits = 1960;       // u32, animation-event bits of the frame
inline constexpr uint32_t kEventBitsSeen = 1964;   // u32, bits since the animation request
inline constexpr uint32_t kChargeState = 1980;     // s32, -1 in the frame a charge ends
inline constexpr uint32_t kProbeOffset = 2084;     // 4 x f32, in the character's own frame
inline constexpr uint32_t kAccumulators = 2116;    // 12 x f32, the base's movement accumulators
inline constexpr uint32_t kAccumulatorWords = 12;
inline constexpr uint32_t kVector2212 = 2212;      // 4 x f32
inline constexpr uint32_t kTargetYaw = 2232;       // f32, radians (the ledge grab's facing)
inline constexpr uint32_t kLedgeGate = 1848;       // f32; no ledge probe while below one
inline constexpr uint32_t kClearanceA = 1748;      // f32, free distance along one side
inline constexpr uint32_t kClearanceB = 1752;      // f32, along the other side
inline constexpr uint32_t kStickAngle = 1704;      // f32, stick angle two frames old
inline constexpr uint32_t kRotationCopy = 2228;    // 4 words, the scene rotation block at a ledge
inline constexpr uint32_t kContactNormal = 2340;   // 4 x f32, the normal saved at a wall contact
inline constexpr uint32_t kCurrentNormal = 2356;   // 4 x f32, refreshed while in contact
inline constexpr uint32_t kHangOffset = 2308;      // 4 x f32, hang position minus position
inline constexpr uint32_t kHangPoint = 2324;       // 4 x f32
inline constexpr uint32_t kLedgePoint = 2340;      // 4 x f32
inline constexpr uint32_t kLinkedSerial = 1776;    // serial ID of the object an approach test chose
inline constexpr uint32_t kPathPoints = 2308;      // 6 x Vec4, the chosen object's path points
inline constexpr uint32_t kPathPointCount = 6;
inline constexpr uint32_t kDriftVector = 2308;     // 4 x f32
inline constexpr uint32_t kSpawnPointB = 2324;     // 4 x f32
inline constexpr uint32_t kSpawnPointA = 2340;     // 4 x f32
inline constexpr uint32_t kLocal1780 = 1780;       // state-local word
inline constexpr uint32_t kLocal1784 = 1784;       // state-local word
inline constexpr uint32_t kLocal1748 = 1748;       // state-local word
inline constexpr uint32_t kRiseSpeed = 1744;       // f32, the rise-and-land state's rise speed
inline constexpr uint32_t kFallSpeed = 1748;       // f32, its fall speed
inline constexpr uint32_t kReactionCode = 3360;    // s32, result of the last object query
inline constexpr uint32_t kAimedCountdown = 4856;  // f32, countdown of the aimed launch
inline constexpr uint32_t kChargedCountdown = 4860;  // f32, countdown of the charged launch
inline constexpr uint32_t kFacingTarget = 4864;    // the facing-target query record (member)
inline constexpr uint32_t kAimAngle = 1756;        // f32, pi/4 on the aim rig's first placement
inline constexpr uint32_t kAimRigFlags = 1788;     // bit 0: the held item has been placed
inline constexpr uint32_t kCountdownTimer = 1824;       // f32
inline constexpr uint32_t kRequestedState = 2036;  // s32, the aim mode's return state
inline constexpr uint32_t kStateMode = 2076;        // s32, the per-state mode word
inline constexpr uint32_t kOverlayColour = 3344;   // 4 x f32: the crosshair's target colour
inline constexpr uint32_t kHeldItem = 5000;        // the held launcher item, or 0
inline constexpr uint32_t kItemMatrix = 5004;      // Matrix4 of the held item
inline constexpr uint32_t kLoopSounds = 5068;      // sound owner list
inline constexpr uint32_t kAnalogSounds = 5076;    // sound owner list
}  // namespace CharacterFStateFields

// The character's scene object as these handlers read it.
namespace CharacterFStateScene {
inline constexpr uint32_t kTransformValid = 126;  // byte
inline constexpr uint32_t kPosition = 200;      // 4 x f32
inline constexpr uint32_t kHeight = 204;        // f32, the position's y
inline constexpr uint32_t kYaw = 220;           // f32, radians
inline constexpr uint32_t kScale = 232;         // 4 x f32
inline constexpr uint32_t kAttachHead = 316;    // list node of the first attachment, or 0
inline constexpr uint32_t kFlagByte16 = 16;     // byte
inline constexpr uint32_t kAttachNode = 4;      // the attachment lies this far before its node
inline constexpr uint32_t kOrientation = 216;   // 4 x f32
inline constexpr uint32_t kModel = 328;         // model record
inline constexpr uint32_t kAnimationId = 376;   // u32, current animation
}  // namespace CharacterFStateScene

// The camera owner and the current Camera as these handlers touch them.
namespace CharacterFStateCamera {
inline constexpr uint32_t kOwnerCurrent = 1208;  // the owner's current Camera, or 0
inline constexpr uint32_t kFlags = 904;           // u32 flag word of a Camera
inline constexpr uint32_t kDepletionFlag = 1u << 15;
inline constexpr uint32_t kAdjustableVector = 756;  // 4 x 32-bit
inline constexpr uint32_t kDefaultVector = 772;     // 4 x 32-bit, the stored default of +756
inline constexpr uint32_t kTuning = 556;         // the tuning record (its float +24)
inline constexpr uint32_t kViewYaw = 564;        // f32
inline constexpr uint32_t kViewPoint = 644;      // 4 x f32
inline constexpr uint32_t kAimReady = 916;       // non-zero while the aiming view is set up
inline constexpr uint32_t kAlignPitch = 788;     // f32; +792 yaw, +796 and +800 cleared
inline constexpr uint32_t kAlignYaw = 792;
inline constexpr uint32_t kAlignWord796 = 796;
inline constexpr uint32_t kAlignWord800 = 800;
inline constexpr uint32_t kWallFlag = 1u << 14;  // of kFlags, cleared when a wall contact ends
inline constexpr uint32_t kGuideFlag = 1u << 9;  // of kFlags, while the guided approach runs
inline constexpr uint32_t kType = 988;           // s32 camera type
inline constexpr uint32_t kLookAt = 660;         // 4 x f32
}  // namespace CharacterFStateCamera

// The model record (scene object +328) as these handlers touch it.
namespace CharacterFStateModel {
inline constexpr uint32_t kFlags = 8;     // byte (bits 0 and 1), or the 16-bit word
inline constexpr uint32_t kContactFlags = 10;  // byte, the low half of the 16-bit contact flags
inline constexpr uint32_t kSpeedFactor = 128;  // f32
inline constexpr uint32_t kContactNormal = 208;  // 4 x f32, valid while the contact bit is set
inline constexpr uint8_t kContactBit = 0x10;     // of kContactFlags
inline constexpr uint32_t kMotion = 416;         // 4 x f32, the model's motion vector
inline constexpr uint32_t kSpeed = 124;   // f32
}  // namespace CharacterFStateModel

// The animation-event bits of +1960 and +1964 that the handlers read.
namespace CharacterFEventBits {
inline constexpr uint32_t kHandOver = 0x1;
inline constexpr uint32_t kThrow = 0x4;
inline constexpr uint32_t kWindow = 0x800;
}  // namespace CharacterFEventBits

// The 196-byte segment query record the probes keep on their stack (filled by the segment set-up).
namespace CharacterFProbeQuery {
inline constexpr uint32_t kWord136 = 136;    // cleared before the set-up
inline constexpr uint32_t kHitFraction = 144;  // f32
inline constexpr uint32_t kHitRef = 148;       // reference to the hit surface's entry
inline constexpr uint32_t kWord156 = 156;      // cleared before the set-up
inline constexpr uint32_t kHitHasEntry = 192;  // byte
inline constexpr uint32_t kSize = 196;
}  // namespace CharacterFProbeQuery

// The effect objects the handlers spawn: the package and the items of it.
namespace CharacterFStateEffects {
inline constexpr uint32_t kPackage = 0x01000040;
inline constexpr uint32_t kTrail = 0x0400005C;
inline constexpr uint32_t kLanding = 0x0400003D;
}  // namespace CharacterFStateEffects

// A registered game object as the view-target finder reads it.
namespace CharacterFTargetObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kFlagSlot = 45;       // virtual slot: admits the object for a flag mask
inline constexpr uint32_t kViewFlags = 0x801;
}  // namespace CharacterFTargetObject

// A scene node the aim mode shows and hides: its active bit and its transform-valid byte.
namespace CharacterFSceneNode {
inline constexpr uint32_t kActive = 16;          // bit 0 of the byte (or of the 16-bit word)
inline constexpr uint32_t kTransformValid = 126;
inline constexpr uint32_t kPosition = 200;       // 4 x f32
inline constexpr uint32_t kRotation = 216;       // 4 x f32
}  // namespace CharacterFSceneNode

// The active pad's record in the pad manager.
namespace CharacterFPadRecord {
inline constexpr uint32_t kFirst = 132;
inline constexpr uint32_t kSize = 64;
inline constexpr uint32_t kAnalog = 12;          // f32
}  // namespace CharacterFPadRecord

// A node of the asset manager's category-0 list.
namespace CharacterFListenerNode {
inline constexpr uint32_t kNext = 0;
inline constexpr uint32_t kObject = 12;
}  // namespace CharacterFListenerNode

// The surface entry flags the ledge grab reads.
namespace CharacterFLedgeSurface {
inline constexpr uint32_t kNoGrab = 0x0002;
inline constexpr uint32_t kLinkedOnly = 0x0080;
inline constexpr uint32_t kPressable = 0x0008;
inline constexpr uint32_t kOverhead = 0x0040;
}  // namespace CharacterFLedgeSurface

// A registered object as the approach tests read it, with its record and the point list asset.
namespace CharacterFApproachObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kSerialId = 8;
inline constexpr uint32_t kRecord = 16;
inline constexpr uint32_t kRecordFlags = 36;    // bit 0: the point list runs backwards
inline constexpr uint32_t kRecordListId = 60;   // typed ID of the point list asset
inline constexpr uint32_t kListCount = 72;      // entries of the point list asset
}  // namespace CharacterFApproachObject

// The case that an animation selects through one of a handler's table pairs in the title image:
// the byte at index_table + (anim - base) picks a code address in jump_table, and that address is
// the handler's entry + offsets[i] for case i + 1. 0 when the animation lies outside
// base..base + last or the address is none of the listed cases.
inline uint32_t character_f_states_table_case(uint32_t entry, uint32_t index_table, uint32_t jump_table, uint32_t base,
                                              uint32_t last, uint32_t anim, const uint32_t* offsets, uint32_t count) {
  uint32_t index = anim - base;
  if (index > last) return 0;
  uint32_t target = ld32(jump_table + 4 * ld8(index_table + index));
  for (uint32_t i = 0; i < count; ++i) {
    if (target == entry + offsets[i]) return i + 1;
  }
  return 0;
}

// A linked object as the handlers that act on it read it.
namespace CharacterFLinkedObject {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kFlags = 1020;         // bit 0: activated
}  // namespace CharacterFLinkedObject
