// The small objects of the object interface's classes: the fields of the SmallObject base and of
// the timed base between it and every small-object class.
#pragma once

#include <cstdint>

#include "runtime/core/guest_memory.h"
#include "title/common/layouts.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_4.h"

namespace SmallObjectFields {
inline constexpr uint32_t kGroup = 140;
inline constexpr uint32_t kIndex = 144;
inline constexpr uint32_t kSaveSize = 196;
inline constexpr uint32_t kTypedId = 220;
inline constexpr uint32_t kKey2 = 224;
inline constexpr uint32_t kWord320 = 320;
inline constexpr uint32_t kByte308 = 308;
inline constexpr uint32_t kTextIds = 352;     // three class-0x28 IDs
inline constexpr uint32_t kTextId364 = 364;
inline constexpr uint32_t kFlagId = 384;      // a class-0x44 progress-flag ID
inline constexpr uint32_t kWord388 = 388;
inline constexpr uint32_t kTimerValue = 336;  // the timed base's {value, start time}
inline constexpr uint32_t kTimerStart = 340;  // f32
inline constexpr uint32_t kAmount = 392;      // s32
inline constexpr uint32_t kWord396 = 396;
inline constexpr uint32_t kSize = 428;
inline constexpr uint32_t kSoundList = 428;   // SmallObjectE158's SoundList {head, tail}
inline constexpr uint32_t kSoundValue = 436;  // s32
inline constexpr uint32_t kSizeWithSoundList = 440;
}  // namespace SmallObjectFields

// The timed base of a small object: its virtual table, +336 = 0 and +340 = the game clock.
inline void small_objects_timed_base(uint32_t self) {
  st32(self, guest_data::TrialObject_vtable);
  st32(self + SmallObjectFields::kTimerValue, 0);
  st32(self + SmallObjectFields::kTimerStart, ld32(guest_data::GameClock));
}

inline void small_objects_clear_sound_list(uint32_t self) {
  st32(self + SmallObjectFields::kSoundList, 0);
  st32(self + SmallObjectFields::kSoundList + WordPair::kSecond, 0);
}

// The screen object's table of the small-object class that is shown, and its 24-byte entries.
namespace ScreenObjectTable {
inline constexpr uint32_t kTable = 692;
inline constexpr uint32_t kCount = 696;
inline constexpr uint32_t kEntryFlags = 16;
inline constexpr uint32_t kEntryValue = 20;
inline constexpr uint32_t kEntrySize = 24;
inline constexpr uint32_t kEntryFlagAmount = 0x20;
}  // namespace ScreenObjectTable

// The shared link record a small object fills (the words the classes write).
namespace SmallObjectLinkRecord {
inline constexpr uint32_t kWord36 = 36;
inline constexpr uint32_t kMode = 40;
inline constexpr uint32_t kFlags56 = 56;
inline constexpr uint32_t kKey = 60;
inline constexpr uint32_t kNodeIndex = 156;
}  // namespace SmallObjectLinkRecord

// The 16-byte record of CountListedObjectsByKeyPairs: {key41, key42, count, count}.
namespace KeyCountRecord {
inline constexpr uint32_t kKind = 0;
inline constexpr uint32_t kVariant = 4;
inline constexpr uint32_t kCount = 8;
inline constexpr uint32_t kSecondCount = 12;
inline constexpr uint32_t kSize = 16;
}  // namespace KeyCountRecord

// The screen object's counters the small objects fill.
namespace ScreenCounters {
inline constexpr uint32_t kScale = 572;   // f32
inline constexpr uint32_t kShown = 584;   // byte
inline constexpr uint32_t kTimers = 600;
inline constexpr uint32_t kSum = 604;
inline constexpr uint32_t kWord608 = 608;
}  // namespace ScreenCounters
