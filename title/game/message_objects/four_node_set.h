// FourNodeSetObject: a game object (6960 bytes over GameObject) that carries four LinkedNodeSet
// records and drives them together, with a small animation state machine fed by the mode-stack
// object's announcements.
#pragma once

#include <cstdint>

namespace FourNodeSetObject {
inline constexpr uint32_t kState = 1020;           // animation state 0..4
inline constexpr uint32_t kNodeSets = 1024;        // four LinkedNodeSet records
inline constexpr uint32_t kNodeSetSize = 1444;
inline constexpr uint32_t kNodeSetCount = 4;
inline constexpr uint32_t kPendingAnimation = 6800;  // -1 none
inline constexpr uint32_t kParamBlock = 6804;
inline constexpr uint32_t kParamBlockData = 6808;
inline constexpr uint32_t kRepeat = 6948;          // byte
inline constexpr uint32_t kSounds = 6952;          // SoundList
inline constexpr uint32_t kSize = 6960;

inline constexpr uint32_t kNodeSetLevel = 168;     // f32 of a record, 1.0 when started here
inline constexpr uint32_t kFlagsMask = 0x3F;
inline constexpr uint32_t kGroupMask = 5;
inline constexpr uint32_t kKey1 = 0x41000183;
inline constexpr uint32_t kKey2 = 0x42000001;
inline constexpr uint32_t kAnnounceKey1 = 0x41000155;
inline constexpr uint32_t kAnnounceMessage = 8;
inline constexpr uint32_t kPointKey = 0x10000059;
inline constexpr float kScale = 2.5f;
inline constexpr uint32_t kMessages = 6;           // messages 0..6

inline constexpr uint32_t kAnimDone = 0x090001E7;
inline constexpr uint32_t kAnimA = 0x090001FB;
inline constexpr uint32_t kAnimB = 0x090001FC;
inline constexpr uint32_t kAnimC = 0x090001FD;
inline constexpr uint32_t kAnimRest = 0x090000F1;
inline constexpr uint32_t kAnimF9 = 0x090001F9;
inline constexpr uint32_t kAnimF8 = 0x090001F8;
inline constexpr uint32_t kAnimFA = 0x090001FA;
inline constexpr uint32_t kAnimE3 = 0x090000E3;

// The message handler's case bodies, as offsets from its entry.
inline constexpr uint32_t kBodyE3 = 0x18;
inline constexpr uint32_t kBodyChain = 0x43;
inline constexpr uint32_t kBodyF9 = 0x95;
inline constexpr uint32_t kBodyDone = 0xBA;
inline constexpr uint32_t kBodyState1 = 0xD5;
inline constexpr uint32_t kBodyShow = 0xE4;
inline constexpr uint32_t kBodyHide = 0x137;

// The linked objects and the node-set sound.
inline constexpr uint32_t kLinkSlots = 8;
inline constexpr uint32_t kLinkDataSlot = 3;
inline constexpr uint32_t kCounted = 1;            // GameObject state counted
inline constexpr uint32_t kNeeded = 4;
inline constexpr uint32_t kSound = 0x1AF005E9;
}  // namespace FourNodeSetObject
