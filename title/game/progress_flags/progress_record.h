// GameProgressRecord: the player's running state (284 bytes, the member at +8232 of the
// GameProgress object): clamped values, capped counters, the derived progress bits, a countdown,
// the collection tallies and the ObjectTableCursor sub-record.
#pragma once

#include <cstdint>

namespace GameProgressRecord {
inline constexpr uint32_t kMode = 0;          // s32
inline constexpr uint32_t kClampedInt = 4;    // s32, 0..160
inline constexpr uint32_t kBalance = 8;  // s32 currency balance
inline constexpr uint32_t kBalanceCopy = 12;  // copy of the new balance
inline constexpr uint32_t kGroupA = 16;       // CappedCounter8 groups A..E
inline constexpr uint32_t kGroupB = 20;
inline constexpr uint32_t kGroupC = 24;
inline constexpr uint32_t kGroupD = 28;
inline constexpr uint32_t kGroupE = 32;
inline constexpr uint32_t kCounterF = 36;     // s16
inline constexpr uint32_t kCounterFMax = 38;  // s16
inline constexpr uint32_t kDerivedBits = 40;  // ProgressDerivedBits
inline constexpr uint32_t kMeterADivisor = 52;  // float, divisor of meter A (+48)
inline constexpr uint32_t kMeterBDivisor = 60;  // float, divisor of meter B (+56)
inline constexpr uint32_t kCountdown = 64;        // float
inline constexpr uint32_t kCountdownLength = 68;  // float
inline constexpr uint32_t kClampedFloat = 72;     // float, 0..10
inline constexpr uint32_t kHalf84 = 84;
inline constexpr uint32_t kTally52 = 86;     // s8, tally of the records' word +52
inline constexpr uint32_t kTally48 = 87;     // s8, tally of the records' word +48
inline constexpr uint32_t kTallyKinds = 88;  // s8, tally of the kind counters
inline constexpr uint32_t kMilestones = 89;  // bit j: the message of kind j + 2 was shown
inline constexpr uint32_t kCursor = 92;      // ObjectTableCursor
inline constexpr uint32_t kWord280 = 280;
inline constexpr uint32_t kSize = 284;

inline constexpr int32_t kResetMode = 1;
inline constexpr int32_t kClampedIntMax = 160;
inline constexpr uint8_t kGroupAResetMax = 10;
inline constexpr uint8_t kGroupResetMax = 99;
inline constexpr uint16_t kCounterFResetMax = 99;
inline constexpr uint32_t kCountdownLengthScale = 10;
inline constexpr uint32_t kSaveLayoutValue = 285;
}  // namespace GameProgressRecord

// One of the five byte groups: a counter, its maximum, a third byte and a zero byte.
namespace CappedCounter8 {
inline constexpr uint32_t kCounter = 0;  // s8
inline constexpr uint32_t kMax = 1;      // s8
inline constexpr uint32_t kThird = 2;
inline constexpr uint32_t kZero = 3;
}  // namespace CappedCounter8

// ObjectTableCursor: the sub-record at +92 that remembers one registered small object.
namespace ObjectTableCursor {
inline constexpr uint32_t kWord40 = 40;
inline constexpr uint32_t kIndex = 44;  // index into the SmallObject registry
inline constexpr uint32_t kFlag = 56;
}  // namespace ObjectTableCursor

// The fields of a registered small object and of its 100-byte record in the GameProgress object
// that the progress code reads and writes.
namespace ProgressSmallObject {
inline constexpr uint32_t kFlags = 148;
inline constexpr uint32_t kRegistryIndex = 200;
inline constexpr uint32_t kRecord = 288;        // its record's address
inline constexpr uint32_t kFlagAtCharacter = 2;  // set in kFlags by FlagSmallObjectAtCharacter

inline constexpr uint32_t kOwnerRecords = 25640;  // the records in the GameProgress object
inline constexpr uint32_t kRecordSize = 100;
inline constexpr uint32_t kRecordStart1 = 8;
inline constexpr uint32_t kRecordStart2 = 12;
inline constexpr uint32_t kRecordStart3 = 16;
inline constexpr uint32_t kRecordCount48 = 48;
inline constexpr uint32_t kRecordCount52 = 52;
}  // namespace ProgressSmallObject

// The start set-up: the package entry that carries start values and maximums, and the two items
// it reads.
namespace ProgressStartSetup {
inline constexpr uint32_t kPackageKey = 0x01000050u;
inline constexpr uint32_t kEntryId = 0x14000028u;
inline constexpr uint32_t kObjectItem = 0;  // 8-byte elements: key, first, second, third, unused
inline constexpr uint32_t kObjectKey = 0;
inline constexpr uint32_t kObjectFirst = 4;
inline constexpr uint32_t kObjectSecond = 5;
inline constexpr uint32_t kObjectThird = 6;
inline constexpr uint32_t kObjectSize = 8;
inline constexpr uint32_t kKindItem = 1;  // 6-byte elements: kind (u16), first, second, third, unused
inline constexpr uint32_t kKindKind = 0;
inline constexpr uint32_t kKindFirst = 2;
inline constexpr uint32_t kKindSecond = 3;
inline constexpr uint32_t kKindThird = 4;
inline constexpr uint32_t kKindSize = 6;
inline constexpr uint32_t kKindLast = 63;  // kind - 1, unsigned

// The reference record built on the stack for the bind.
inline constexpr uint32_t kRefVtable = 0;
inline constexpr uint32_t kRefTable = 4;
inline constexpr uint32_t kRefWord8 = 8;
inline constexpr uint32_t kRefSize = 12;
}  // namespace ProgressStartSetup

// Code addresses inside the start set-up that its jump table holds.
namespace ProgressStartSetupCase {
inline constexpr uint32_t kGroupA = 0x0CF572;
inline constexpr uint32_t kGroupB = 0x0CF50B;
inline constexpr uint32_t kGroupC = 0x0CF522;
inline constexpr uint32_t kGroupD = 0x0CF536;
inline constexpr uint32_t kGroupE = 0x0CF54A;
inline constexpr uint32_t kCounterF = 0x0CF55E;
inline constexpr uint32_t kCountdownLength = 0x0CF586;
inline constexpr uint32_t kNothing = 0x0CF5AD;
}  // namespace ProgressStartSetupCase
