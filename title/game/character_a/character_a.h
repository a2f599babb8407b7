// Character A: the 6,824-byte player character built on the character base, with its own
// members, its four mode sub-objects and the fields of the base record its own code uses.
#pragma once

#include <cstdint>

// The fields of character A that its own code reads and writes (base fields by their offset in
// the character record, A's own members from +4856 on).
namespace CharacterA {
inline constexpr uint32_t kSceneObject = 4;
inline constexpr uint32_t kControlFlags = 1356;       // input and status flags
inline constexpr uint32_t kBehaviourFlags = 1360;       // state flags
inline constexpr uint32_t kPendingReturn = 1368;   // u8: a return to the default state waits
inline constexpr uint32_t kQueuedBit = 1636;       // bit 0: the queued state is to be forced
inline constexpr uint32_t kCountdown = 1744;       // f32: countdown of the countdown state
inline constexpr uint32_t kLinkValue = 1752;       // f32: value given with a linked object
inline constexpr uint32_t kRequest4Seen = 1776;
inline constexpr uint32_t kRequest8Seen = 1780;
inline constexpr uint32_t kTimer1828 = 1828;       // f32
inline constexpr uint32_t kProbe2Height = 1852;       // f32
inline constexpr uint32_t kProbe3Height = 1856;       // f32
inline constexpr uint32_t kRequestFlags = 1960;
inline constexpr uint32_t kLinkedSerial = 2008;    // serial ID of the linked object
inline constexpr uint32_t kBehaviourState = 2028;  // u32: current behaviour state
inline constexpr uint32_t kQueuedState = 2032;
inline constexpr uint32_t kTargetPoint = 2308;     // f32 x 4

inline constexpr uint32_t kKeyedArray = 4856;  // KeyedArray16 of the model object's keys
inline constexpr uint32_t kSlotItem1 = 4876;   // emitter of slot key 1, or 0
inline constexpr uint32_t kSlotItem2 = 4880;   // emitter of slot key 2, or 0
// Seven sound lists {first, last}, in ascending order of offset.
inline constexpr uint32_t kSoundList0 = 4944;
inline constexpr uint32_t kSoundList1 = 4952;
inline constexpr uint32_t kSoundList2 = 4968;
inline constexpr uint32_t kSoundList3 = 4976;
inline constexpr uint32_t kSoundList4 = 4984;
inline constexpr uint32_t kSoundList5 = 4992;
inline constexpr uint32_t kSoundList6 = 5000;
inline constexpr uint32_t kLeaveId = 5008;            // ID compared before leaving state 58
inline constexpr uint32_t kCompanionSerial = 5048;    // serial ID of the companion object, or 0
inline constexpr uint32_t kLinkedEntry = 5068;        // 36-byte linked-entry record
inline constexpr uint32_t kModeDefault = 5104;        // mode sub-object for other mode words
inline constexpr uint32_t kModeDefaultWord4 = 5108;   // its word +4, cleared again by the ctor
inline constexpr uint32_t kMode4 = 5160;              // mode sub-object for mode word 4
inline constexpr uint32_t kMode2 = 5216;              // mode sub-object for mode word 2
inline constexpr uint32_t kModeLarge = 5272;          // large mode sub-object for mode word 8
inline constexpr uint32_t kModeLargeSoundList = 5664;  // the large sub-object's sound list
inline constexpr uint32_t kSize = 6824;

inline constexpr uint32_t kLastState = 105;  // states 0..105 have handlers of their own

// Virtual slots of the character that A's code calls.
inline constexpr uint32_t kSlotDispatch = 123;
inline constexpr uint32_t kSlot133 = 133;
inline constexpr uint32_t kSlot134 = 134;
inline constexpr uint32_t kSlot140 = 140;

// The model record of the character's scene object (its +328): flag bytes and words.
inline constexpr uint32_t kModelFlags8 = 8;     // byte
inline constexpr uint32_t kModelFlags10 = 10;   // u16
inline constexpr uint32_t kModelFlags344 = 344;  // byte

// Behaviour-state handler phases.
inline constexpr uint32_t kPhaseStep = 0;
inline constexpr uint32_t kPhaseEnter = 1;
inline constexpr uint32_t kPhaseLeave = 2;
}  // namespace CharacterA

// ModeSubObject: 56 bytes; the large mode sub-object extends it (its +56, +1020 used here).
namespace ModeSubObject {
inline constexpr uint32_t kWord4 = 4;
inline constexpr uint32_t kByte20 = 20;
inline constexpr uint32_t kByte24 = 24;
inline constexpr uint32_t kWord28 = 28;
inline constexpr uint32_t kWord32 = 32;  // also read as an f32 by the action-4 test
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kWord40 = 40;
inline constexpr uint32_t kWord44 = 44;
inline constexpr uint32_t kWord48 = 48;
inline constexpr uint32_t kWord52 = 52;
inline constexpr uint32_t kLargeWord56 = 56;
inline constexpr uint32_t kLargeRecordWord = 64;  // word +64 of the record handed to slot 45
inline constexpr uint32_t kLargeWord1020 = 1020;
inline constexpr uint32_t kSize = 56;

inline constexpr uint32_t kForwardSlot = 45;
inline constexpr uint32_t kFlag200 = 0x200;
inline constexpr uint32_t kAction = 4;  // the action these sub-objects test
}  // namespace ModeSubObject
