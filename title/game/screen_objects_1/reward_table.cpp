// The reward table: loading it from the common data package, evaluating the conditions that list
// and earn rewards (a few entries per frame, or all at once), and resetting the list view.
#include "runtime/core/guest.h"
#include "title/game/gameplay_helpers/package_entry_ref.h"
#include "title/game/screen_objects_1/reward_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace RT = RewardTable;

// Shared by several callers, so each passes its own call site value in ret.
void reward_states_set(GuestContext& c, uint32_t ret, uint32_t id, uint32_t value) {
  c.icall_this(ret, guest_addr::TwoBitIdStates_Raise, guest_data::TwoBitIdStates, id, value);
}

}  // namespace

// Takes only the reward ID from the stack and does not use ECX; the states live in a global
// object.
GUEST_FUNCTION(0x1A84A0, RewardStates_MarkListed) {
  reward_states_set(c, site(1), c.arg(0), RT::kListed);
  c.ret(4);
}

// The earned value 3 holds both state bits, so an earned reward also counts as a listed row in the
// reward list.
GUEST_FUNCTION(0x1A84C0, RewardStates_MarkEarned) {
  reward_states_set(c, site(1), c.arg(0), RT::kEarned);
  c.ret(4);
}

// (entry, place object, player's place object, kind, threshold, state value): lists the reward
// when the player stands at its place, and raises its state to the value when the condition holds.
GUEST_FUNCTION(0x1A7DB0, RewardTable_EvaluateCondition) {
  uint32_t entry = c.arg(0);
  uint32_t place = c.arg(1);
  uint32_t player_place = c.arg(2);
  // Only the low byte of the kind and of the state value counts; a kind argument of 0x101 is kind
  // 1.
  uint32_t kind = c.arg(3) & 0xFF;
  int32_t threshold = static_cast<int32_t>(c.arg(4));
  uint32_t value = c.arg(5) & 0xFF;
  // Without the place test, a reward whose place is not found would match a player who is at no
  // place, since both would be 0.
  if (entry == 0 || place == 0) {
    c.ret(24);
    return;
  }
  uint32_t id = ld32(entry + RewardEntry::kId);
  // This comes before the kind check, so an entry with no condition at all, kind 0, can still be
  // listed by the player standing at its place.
  if (place == player_place && (ld8(entry + RewardEntry::kFlags) & RewardEntry::kFlagListAtPlace) != 0)
    reward_states_set(c, site(1), id, RT::kListed);
  if (kind < RT::kFirstKind || kind > RT::kLastKind) {
    c.ret(24);
    return;
  }
  // The kind picks a byte, the byte picks an address, and the address picks the test below. The
  // range check above keeps the index within kinds 1 to 32, and the byte table is addressed by the
  // kind itself, not by kind minus 1.
  uint32_t k = ld8(guest_data::RewardTable_EvaluateCondition_CaseIndex + kind);
  uint32_t target = ld32(guest_data::RewardTable_EvaluateCondition_JumpTable + 4 * k);
  bool holds = false;
  if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7E02) {
    c.icall_this(site(2), guest_addr::SmallObject_GetRecordCounter, place, RT::kAllCounters);
    holds = static_cast<int32_t>(c.g_eax) >= threshold;
  } else if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7E1A) {
    c.icall_this(site(3), guest_addr::GameProgress_GetByte87, guest_data::GameProgressRecord);
    holds = static_cast<int32_t>(c.g_eax) >= threshold;
  } else if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7E26) {
    c.icall_this(site(4), guest_addr::GameProgress_GetByte86, guest_data::GameProgressRecord);
    holds = static_cast<int32_t>(c.g_eax) >= threshold;
  } else if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7E51) {
    GuestLocal out(c, 4, 4);
    // Here the threshold is a flag ID, not a limit. The word is cleared first so that a failed
    // lookup leaves 0, and the condition needs both a true result and a nonzero flag value.
    st32(out.addr(), 0);
    c.icall_this(site(5), guest_addr::TestProgressFlag, guest_data::ProgressFlags, static_cast<uint32_t>(threshold),
                 out.addr());
    holds = c.al() != 0 && ld32(out.addr()) != 0;
  } else if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7E88) {
    holds = lds32(guest_data::ProgressRecordWord12) >= threshold;
  } else if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7EAA) {
    // Only the lowest bit of the threshold matters. Threshold 3 requires the derived bit to be
    // set; threshold 2 gives mask 0, and since x & 0 equals 0 the condition then holds.
    uint32_t mask = (threshold & 1) != 0 ? RT::kDerivedBitMask : 0;
    holds = (ld32(guest_data::ProgressDerivedBits) & mask) == mask;
  } else if (target == guest_addr::RewardTable_EvaluateCondition_Entry1A7ED8) {
    holds = false;
  } else {
    // An address that is none of the known bodies is entered directly with the 24 bytes of
    // arguments still on the stack, so that body returns to the caller itself.
    c.ijump(target, 24);
    return;
  }
  if (holds) reward_states_set(c, site(6), id, value);
  c.ret(24);
}

// Evaluates the conditions from the cursors on: with the incremental flag, at most four entries of
// one group per call; without it, every group from the first.
GUEST_FUNCTION(0x1A7F20, RewardTable_Evaluate) {
  uint32_t self = c.g_ecx;
  bool incremental = (c.arg(0) & 0xFF) != 0;
  c.icall_cdecl(site(1), guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t player_place = c.g_eax;
  int32_t budget = RT::kIncrementalBudget;
  if (!incremental) {
    // A full walk ignores where incremental calls stopped. Incremental calls leave the cursors
    // alone and resume from them.
    st16(self + RT::kCursorEntry, 0);
    st16(self + RT::kCursorGroup, 0);
  }
  while (ld16(self + RT::kCursorGroup) < ld16(self + RT::kGroupCount)) {
    uint32_t group = ld32(self + RT::kGroups) + ld16(self + RT::kCursorGroup) * RewardGroup::kSize;
    c.icall_this(site(2), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry,
                 ld32(group + RewardGroup::kKey1), ld32(group + RewardGroup::kKey2));
    // May be 0 for a place that is not registered. Each condition call then returns at once, but
    // the cursor still passes over the group's entries.
    uint32_t place = c.g_eax;
    uint32_t count = ld32(group + RewardGroup::kCount);
    while (ld16(self + RT::kCursorEntry) < count) {
      uint32_t entry = ld32(group + RewardGroup::kFirst) + ld16(self + RT::kCursorEntry) * RewardEntry::kSize;
      c.call_std(site(3), RewardTable_EvaluateCondition, entry, place, player_place,
                   static_cast<uint32_t>(ld8(entry + RewardEntry::kKindA)), ld32(entry + RewardEntry::kThresholdA),
                   RT::kListed);
      // The second condition is tested whether or not the first held. If it holds, the reward gets
      // state 3 and is listed and earned together.
      c.call_std(site(4), RewardTable_EvaluateCondition, entry, place, player_place,
                   static_cast<uint32_t>(ld8(entry + RewardEntry::kKindB)), ld32(entry + RewardEntry::kThresholdB),
                   RT::kEarned);
      uint32_t next = ld16(self + RT::kCursorEntry) + 1u;
      bool wrapped = next >= count;
      // The entry cursor goes back to 0 after the last entry, and the code below reads that 0 as a
      // finished group. With 9 entries, three incremental calls visit 4, 4 and 1.
      st16(self + RT::kCursorEntry, static_cast<uint16_t>(wrapped ? 0 : next));
      if (incremental) budget -= 1;
      if (wrapped || (incremental && budget == 0)) break;
    }
    bool walked_all = false;
    // An empty group also arrives here with cursor 0, so it is passed over instead of holding up
    // the walk. A nonzero cursor means the budget ran out inside the group, which the next call
    // continues.
    if (ld16(self + RT::kCursorEntry) == 0) {
      uint16_t g = static_cast<uint16_t>(ld16(self + RT::kCursorGroup) + 1);
      st16(self + RT::kCursorGroup, g);
      if (g >= ld16(self + RT::kGroupCount)) {
        st16(self + RT::kCursorGroup, 0);
        st16(self + RT::kCursorEntry, 0);
        // Needed because the group cursor has just been wrapped to 0: the outer condition would be
        // true again and a full walk would start over without end.
        walked_all = true;
      }
    }
    // An incremental call stops at the end of a group even with budget left, so the one remaining
    // entry of a 9-entry group is a whole call's work.
    if (incremental || walked_all) break;
  }
  c.ret(4);
}

// Makes the same view reset as RewardListScreen_Reset, but on the table in ECX, and runs the full
// evaluation only when the low byte of the argument is nonzero. The evaluation cursors are not
// touched by the reset itself.
GUEST_FUNCTION(0x1A8050, RewardTable_ResetView) {
  uint32_t self = c.g_ecx;
  st16(self + RT::kSelected, RT::kNoSelection);
  st16(self + RT::kFirstVisible, 0);
  stf32(self + RT::kScroll, 0.0f);
  stf32(self + RT::kScrollTarget, 0.0f);
  st16(self + RT::kFitting, 0);
  if ((c.arg(0) & 0xFF) != 0) c.call_this(site(1), RewardTable_Evaluate, self, 0u);
  c.ret(4);
}

// Rebuilds the table from the package entry: group headers become RewardGroup records, every
// other record is copied as a RewardEntry. AL = 0 when an allocation failed.
GUEST_FUNCTION(0x1A8670, RewardTable_Load) {
  uint32_t self = c.g_ecx;
  uint8_t ok = 1;
  {
    GuestLocal ref(c, PackageEntryRef::kSize, 4);
    uint32_t r = ref.addr();
    st32(r + PackageEntryRef::kVtable, guest_data::PackageEntryRef_vtable);
    st32(r + PackageEntryRef::kTable, 0);
    st32(r + PackageEntryRef::kWord8, PackageEntryRef::kWord8Initial);
    // The old arrays go before the package entry is looked up, so a failed lookup leaves an empty
    // table. AL is still 1 in that case, since only a failed allocation clears it.
    uint32_t entries = ld32(self + RT::kEntries);
    if (entries != 0) {
      c.icall_cdecl(site(1), guest_addr::MemFree, entries);
      st32(self + RT::kEntries, 0);
      st16(self + RT::kEntryCount, 0);
    }
    uint32_t groups = ld32(self + RT::kGroups);
    if (groups != 0) {
      c.icall_cdecl(site(2), guest_addr::MemFree, groups);
      st32(self + RT::kGroups, 0);
      st16(self + RT::kGroupCount, 0);
    }
    c.icall_this(site(3), guest_addr::PackageEntryRef_BindByKey, r, RT::kPackageKey, RT::kPackageEntry);
    if (c.g_eax != 0) {
      uint32_t items = ld32(ld32(r + PackageEntryRef::kTable) + PackageItemTable::kCount);
      st16(self + RT::kGroupCount, 0);
      st16(self + RT::kEntryCount, 0);
      // The first pass only counts headers and entries, so that each array can be allocated once
      // at its exact size. The second pass must classify the records in the same way.
      for (uint32_t i = 0; i < items; ++i) {
        c.icall_this(site(4), guest_addr::PackageEntryRef_GetItem, r, i);
        uint32_t records = c.g_eax;
        c.icall_this(site(5), guest_addr::PackageEntryRef_GetItemWord, r, i);
        uint32_t n = c.g_eax;
        for (uint32_t j = 0; j < n; ++j) {
          uint32_t field = ld32(records + j * RewardEntry::kSize) == RewardEntry::kHeaderMark ? RT::kGroupCount
                                                                                          : RT::kEntryCount;
          st16(self + field, static_cast<uint16_t>(ld16(self + field) + 1));
        }
      }
      uint32_t entry_count = ld16(self + RT::kEntryCount);
      uint32_t group_count = ld16(self + RT::kGroupCount);
      c.icall_cdecl(site(6), guest_addr::MemAlloc, RewardEntry::kSize * entry_count, 0u);
      st32(self + RT::kEntries, c.g_eax);
      // The groups are requested only once the entries array exists. If the second request fails,
      // the entries pointer stays in the table and the next load frees it.
      if (c.g_eax != 0) {
        c.icall_cdecl(site(7), guest_addr::MemAlloc, RewardGroup::kSize * group_count, 0u);
        st32(self + RT::kGroups, c.g_eax);
      }
      if (ld32(self + RT::kEntries) == 0 || ld32(self + RT::kGroups) == 0) {
        // Without its arrays the table is left empty, so that neither the evaluation nor the list
        // reads records through a null pointer (the title keeps the counts).
        st16(self + RT::kEntryCount, 0);
        st16(self + RT::kGroupCount, 0);
        ok = 0;
      } else {
        uint32_t e = ld32(self + RT::kEntries);
        uint32_t g = ld32(self + RT::kGroups);
        for (uint32_t i = 0; i < items; ++i) {
          c.icall_this(site(8), guest_addr::PackageEntryRef_GetItem, r, i);
          uint32_t records = c.g_eax;
          c.icall_this(site(9), guest_addr::PackageEntryRef_GetItemWord, r, i);
          uint32_t n = c.g_eax;
          // A group starts at the first entry of its package item, not at the entry after its
          // header, so entries placed before the header belong to it too.
          uint32_t item_first = e;
          for (uint32_t j = 0; j < n; ++j) {
            uint32_t rec = records + j * RewardEntry::kSize;
            if (ld32(rec) == RewardEntry::kHeaderMark) {
              uint32_t key2 = ld32(rec + RewardEntry::kHeaderKey2);
              st32(g + RewardGroup::kKey1, ld32(rec + RewardEntry::kHeaderKey1));
              // A second key of -1 in the package becomes 0, the value that matches any second
              // key.
              st32(g + RewardGroup::kKey2, key2 == 0xFFFFFFFFu ? 0 : key2);
              st32(g + RewardGroup::kFirst, item_first);
              g += RewardGroup::kSize;
            } else {
              guest_copy(e, rec, RewardEntry::kSize);
              e += RewardEntry::kSize;
            }
          }
        }
        uint32_t first_group = ld32(self + RT::kGroups);
        uint32_t end = ld32(self + RT::kEntries) + entry_count * RewardEntry::kSize;
        // Counts come from the distance between group starts, the last group ending at the end of
        // the array. Starts at offsets 0 and 56 in a 112-byte array give 56 / 28 = 2 entries each.
        for (uint32_t k = 0; k < group_count; ++k) {
          uint32_t grp = first_group + k * RewardGroup::kSize;
          uint32_t next = k + 1 < group_count ? ld32(grp + RewardGroup::kSize + RewardGroup::kFirst) : end;
          st32(grp + RewardGroup::kCount, (next - ld32(grp + RewardGroup::kFirst)) / RewardEntry::kSize);
        }
      }
    }
    if (ok != 0) {
      // Old cursors could lie beyond the new counts. After a failed allocation they are left
      // alone, as a group count of 0 already stops the evaluation.
      st16(self + RT::kCursorGroup, 0);
      st16(self + RT::kCursorEntry, 0);
    }
  }
  c.set_al(ok);
  c.ret(4);
}
