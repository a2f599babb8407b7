// The trial object's settings from its package entry (texts, spawn types, limits and its stages)
// and the binding of its stages to the group nodes once the area is loaded.
#include "title/game/objects_4/trial_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/small_object.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_4/trial_stages.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace TrialLoad {
inline constexpr uint32_t kEntryId = 0x14000023;
inline constexpr uint32_t kRecordItem = 0;
inline constexpr uint32_t kFirstStageItem = 1;
inline constexpr uint32_t kStagePairSize = 8;    // {group key, delay} per stage in the entry
// After loading, a start text equal to the first of these IDs is replaced by the second, in the
// alternative mode only.
inline constexpr uint32_t kAltStartText = 0x28000101;
inline constexpr uint32_t kAltStartTextShown = 0x28000742;
inline constexpr uint32_t kSpawnFlags = 0x80;
inline constexpr float kSpawnScale = 1.0f;
inline constexpr uint32_t kProgressHalf80 = 80;  // u16 of the progress record
inline constexpr uint32_t kProgressHalf82 = 82;
// These two values go into the progress record's halves when two or three settings records
// applied.
inline constexpr uint16_t kTwoRecords80 = 1;
inline constexpr uint16_t kTwoRecords82 = 3;
// The remembered progress value goes back into the progress record only while its word at +280
// holds this value.
inline constexpr uint32_t kProgressModeRemembered = 4;  // progress record +280
}  // namespace TrialLoad

namespace TO = TrialObject;
namespace TSR = TrialSettingsRecord;
namespace GPR = GameProgressRecord;

// The record word of the object's SmallObjectRecord.
uint32_t trial_record_word(uint32_t self) {
  // Two loads: the object holds a pointer to its record, and the word is the first one there. The
  // pointer must already be set, since both entry points below follow it.
  return ld32(ld32(self + SmallObject::kRecord) + SmallObjectRecordWords::kWord0);
}

// The TargetLimit a record's option bits set; the first bit in this order wins.
bool trial_limit_from_options(uint32_t options, int32_t& limit) {
  struct Bit {
    uint32_t mask;
    int32_t limit;
  };
  // The table order is the priority: options 0xC0 give 2 and 0x600 give 8. The -1 of the last
  // entry is stored by the caller as 0xFFFFFFFF.
  static constexpr Bit kLimitBits[] = {{TSR::kOptLimit2, 2}, {TSR::kOptLimit4, 4}, {TSR::kOptLimit6, 6},
                                       {TSR::kOptLimit8, 8}, {TSR::kOptNoLimit, -1}};
  for (const Bit& b : kLimitBits) {
    if ((options & b.mask) != 0) {
      limit = b.limit;
      return true;
    }
  }
  // With none of the bits set, limit is left untouched and the caller must not store it.
  return false;
}

}  // namespace

// Reads the settings records (item 0) and the stage list (item 1, 2 or 3) of the trial's package
// entry; records apply in order, each later one that applies overwriting the earlier.
GUEST_FUNCTION(0x617D0, TrialObject_LoadSettings) {
  // The object arrives in ecx, which later calls reuse for their own objects, so it is copied
  // first.
  uint32_t self = c.g_ecx;
  uint32_t mode = ld32(guest_data::GameStateFlags);
  bool alt = (mode & TO::kModeAlt) != 0;
  // State and applied count are reset before the entry is looked up, so they are 0 even when there
  // is no entry. The other settings keep their old values in that case.
  st32(self + TO::kState, TO::kStateSettled);
  st32(self + TO::kAppliedRecords, 0);
  {
    GuestLocal ref(c, PackageEntryRef::kSize);
    st32(ref + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(ref + PackageEntryRef::kTable, 0);
    st32(ref + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    // The package found by key is passed straight from eax into the bind. A zero result from the
    // bind skips both records and stages, but the steps after this block still run.
    c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, ld32(self + SmallObject::kPackageKey));
    c.icall_this(site(2), guest_addr::PackageEntryRef_Bind, ref.addr(), c.g_eax, TrialLoad::kEntryId);
    if (c.g_eax != 0) {
      c.icall_this(site(3), guest_addr::PackageEntryRef_GetItem, ref.addr(), TrialLoad::kRecordItem);
      uint32_t records = c.g_eax;
      uint32_t item = TrialLoad::kFirstStageItem;
      c.icall_this(site(4), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), TrialLoad::kRecordItem);
      uint32_t n = c.g_eax;  // read again after each record
      // The comparison is signed, so a count with the top bit set means no passes. The count is
      // fetched once before the loop and once after each record, so one record costs two fetches.
      for (uint32_t k = 0; static_cast<int32_t>(k) < static_cast<int32_t>(n); ++k) {
        uint32_t rec = records + k * TSR::kSize;
        bool eligible = false;
        // With the alternative mode on, bit 0x10 picks record 0 and bit 0x20 record 1, whatever
        // flag the record names; 0x10 wins if both are set. With neither bit the flag rule below
        // applies as in the normal mode.
        if (alt && (mode & TO::kModeRecord0) != 0) {
          eligible = k == 0;
        } else if (alt && (mode & TO::kModeRecord1) != 0) {
          eligible = k == 1;
        } else {
          uint32_t needed = ld32(rec + TSR::kNeededFlag);
          if (needed == TO::kNone) {
            eligible = true;
          } else {
            GuestLocal bit(c, 4);
            // The test reports through this word as well as al, and a record is eligible only when
            // both are non-zero.
            st32(bit.addr(), 0);
            c.icall_this(site(5), guest_addr::TestProgressFlag, guest_data::ProgressFlags, needed, bit.addr());
            eligible = c.al() != 0 && ld32(bit.addr()) != 0;
          }
        }
        if (eligible) {
          // The count stops at 3, but a fourth eligible record still overwrites the settings
          // below.
          int32_t applied = static_cast<int32_t>(ld32(self + TO::kAppliedRecords));
          if (applied < TO::kMostRecords) st32(self + TO::kAppliedRecords, static_cast<uint32_t>(applied + 1));
          st32(self + TO::kTextStart, ld32(rec + TSR::kTextStart));
          st32(self + TO::kTextTally, ld32(rec + TSR::kTextTally));
          st32(self + TO::kTextPlain, ld32(rec + TSR::kTextPlain));
          st32(self + TO::kResultFlag, alt ? TO::kNone : ld32(rec + TSR::kResultFlag));
          uint32_t options = ld32(rec + TSR::kOptions);
          // One record sets either the time limit or the value, and the limit wins when both are
          // asked for. Across records both can be set: options 0x1 then 0x4 keep the first
          // record's limit and take the second's value. The alternative mode forces the limit to
          // 0, which makes the timer count up.
          if ((options & TSR::kOptTimeLimit) != 0) {
            st32(self + TO::kTimeLimit, alt ? 0u : ld32(rec + TSR::kTimeLimit));
          } else if ((options & (TSR::kOptValueA | TSR::kOptValueB)) != 0) {
            st32(self + TO::kSettingsValue, ld32(rec + TSR::kValue));
          }
          // The lowest stage bit wins. A record with none of them keeps the item chosen by an
          // earlier record, or item 1 at the start.
          if ((options & TSR::kOptStage1) != 0) {
            item = 1;
          } else if ((options & TSR::kOptStage2) != 0) {
            item = 2;
          } else if ((options & TSR::kOptStage3) != 0) {
            item = 3;
          }
          int32_t limit = 0;
          if (trial_limit_from_options(options, limit)) {
            st32(guest_data::CreatureSearchArgument, static_cast<uint32_t>(limit));
          }
          uint32_t key = ld32(rec + TSR::kSectionKey);
          if (key != TO::kNone) st32(self + SmallObject::kSectionKey, key);
        }
        c.icall_this(site(6), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), TrialLoad::kRecordItem);
        n = c.g_eax;
      }

      // Item 0 holds the settings records, so a stage list exists only from two items up. With
      // fewer, the object's count and array are not touched.
      uint32_t items = ld32(ld32(ref + PackageEntryRef::kTable) + PackageItemTable::kCount);
      if (items > 1) {
        // A choice beyond the entry falls back to its last item: item 3 of a two-item entry
        // becomes item 1.
        if (item + 1 > items) item = items - 1;
        c.icall_this(site(7), guest_addr::PackageEntryRef_GetItemWord, ref.addr(), item);
        uint32_t m = c.g_eax;
        // The count is stored before the allocation, so a failed one leaves a count with a null
        // array. Users must test the array first, as SmallObject_SyncKeyPair does.
        st32(self + TrialStages::kCount, m);
        if (static_cast<int32_t>(m) > 0) {
          c.icall_cdecl(site(8), guest_addr::MemAlloc, m * TrialStage::kSize, 0u);
          uint32_t stages = c.g_eax;
          st32(self + TrialStages::kArray, stages);
          if (stages != 0) {
            c.icall_this(site(9), guest_addr::PackageEntryRef_GetItem, ref.addr(), item);
            uint32_t pairs = c.g_eax;
            for (uint32_t j = 0; j < m; ++j) {
              uint32_t stage = stages + j * TrialStage::kSize;
              uint32_t pair = pairs + j * TrialLoad::kStagePairSize;
              st32(stage + TrialStage::kGroupKey, ld32(pair + WordPair::kFirst));
              st32(stage + TrialStage::kDelay, ld32(pair + WordPair::kSecond));
              // The node stays 0 until SmallObject_SyncKeyPair finds the group node with the same
              // key.
              st32(stage + TrialStage::kNode, 0);
            }
          }
        }
      }
    }
  }

  // From here on the steps run with or without a package entry. The word saved here is what
  // SmallObject_SyncKeyPair compares with the object's record later.
  st32(self + TO::kRememberedRecord, trial_record_word(self));
  // This tests the field and not a record, so a start text that was there before loading is
  // replaced too.
  if (alt && ld32(self + TO::kTextStart) == TrialLoad::kAltStartText) {
    st32(self + TO::kTextStart, TrialLoad::kAltStartTextShown);
  }
  uint32_t spawn = ld32(self + TO::kSpawnSettings);
  if (spawn != TO::kNone) {
    uint32_t v = guest_data::DefaultOrientation;
    c.icall_cdecl(site(10), guest_addr::SpawnTypedObject, 0u, ld32(self + SmallObject::kPackageKey), spawn,
                  ld32(v + Vec4::kX), ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), ld32(v + Vec4::kX),
                  ld32(v + Vec4::kY), ld32(v + Vec4::kZ), ld32(v + Vec4::kW), TrialLoad::kSpawnFlags,
                  TrialLoad::kSpawnScale);
  }
  int32_t applied = static_cast<int32_t>(ld32(self + TO::kAppliedRecords));
  // One applied record leaves the progress halves alone; because of the cap, 2 and 3 are the only
  // counts above one.
  if (applied == 2 || applied == 3) {
    st16(guest_data::GameProgressRecord + TrialLoad::kProgressHalf80, TrialLoad::kTwoRecords80);
    st16(guest_data::GameProgressRecord + TrialLoad::kProgressHalf82, TrialLoad::kTwoRecords82);
  }
  c.icall_this(site(11), guest_addr::SetFlags188And92, self);
  c.ret(0);
}

// Binds each stage to its group node, marks every group node's children held, brings back the
// remembered live and progress values when the record is the one they were remembered with, and
// continues in the object's virtual slot 53.
GUEST_FUNCTION(0x61BD0, SmallObject_SyncKeyPair) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::TimerPopup_GetInstance);
  // Without a stage array the node search is skipped as a whole, so no children are marked held
  // either.
  if (ld32(self + TrialStages::kArray) != 0) {
    uint32_t table = self + SmallObject::kNodeTable;
    c.icall_this(site(2), guest_addr::NodeTable_FindNextByKeys, table, GroupNode::kTrialGroupKind, TO::kNone,
                 TO::kNone);
    uint32_t index = c.g_eax;
    // Each search resumes after the index of the last node found, and -1 ends the loop.
    while (index != TO::kNone) {
      c.icall_this(site(3), guest_addr::NodeTable_Get, table, index);
      uint32_t node = c.g_eax;
      uint32_t stages = ld32(self + TrialStages::kArray);
      int32_t n = static_cast<int32_t>(ld32(self + TrialStages::kCount));
      for (int32_t k = 0; k < n; ++k) {
        uint32_t stage = stages + static_cast<uint32_t>(k) * TrialStage::kSize;
        if (ld32(stage + TrialStage::kGroupKey) == ld32(node + GroupNode::kGroupKey)) {
          st32(stage + TrialStage::kNode, node);
          // Only the first stage with the node's key is bound, so a later stage sharing that key
          // is not reached. If two nodes share a key, the later node replaces the earlier in that
          // stage.
          break;
        }
      }
      c.icall_this(site(4), guest_addr::ResourceNode_WalkChildren, node, guest_addr::GroupNode_SetHoldFlag, 0u, 1u);
      c.icall_this(site(5), guest_addr::NodeTable_FindNextByKeys, table, GroupNode::kTrialGroupKind,
                   SmallObjectKeys::kAnySecondKey, index);
      index = c.g_eax;
    }
  }
  uint32_t remembered = ld32(self + TO::kRememberedRecord);
  // A remembered word of -1 means nothing was remembered, so it is ruled out before the
  // comparison.
  if (remembered != TO::kNone && remembered == trial_record_word(self)) {
    uint32_t live = ld32(self + TO::kRememberedLive);
    // The live value comes back whatever the progress mode is; only the progress value depends on
    // it.
    if (live != TO::kNone) st32(self + TO::kLiveValue, live);
    uint32_t progress = ld32(self + TO::kRememberedProgress);
    if (progress != TO::kNone &&
        ld32(guest_data::GameProgressRecord + GPR::kWord280) == TrialLoad::kProgressModeRemembered) {
      st16(guest_data::GameProgressRecord + GPR::kHalf84, static_cast<uint16_t>(progress));
    }
  }
  // The calls above may have changed ecx, so the object is put back before the jump. Being a jump
  // and not a call, slot 53 returns directly to this function's caller, with its own eax.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * TO::kSlotSettle));
}
