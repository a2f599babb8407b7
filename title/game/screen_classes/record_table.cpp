// The record table item: creator, initialiser and per-frame step.
#include "runtime/core/guest.h"
#include "title/common/pad_input.h"
#include "title/game/screen_classes/record_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

// One bit shared by the unlock word and the entry's mask is enough; a mask of 0 makes an entry
// unavailable for good.
bool record_available(uint32_t index) {
  return (ld16(guest_data::MenuUnlockBits) & ld32(record_table_entry(index) + RecordTableEntry::kMask)) != 0;
}

// Steps the entry index by delta (+1 or -1, wrapping over the four entries) until an available
// entry is reached, also from no entry (-1: the first step gives 2 or 0). One round tries every
// entry; with none available the search would not end, and the index stays as it was.
void record_move_entry(uint32_t self, int32_t delta) {
  // The byte is sign-extended so that 0xFF becomes -1, the value for no entry.
  int32_t index = static_cast<int8_t>(ld8(self + RecordTableItem::kEntryIndex));
  const int32_t n = static_cast<int32_t>(RecordTableItem::kEntries);
  for (int32_t tries = 0; tries < n; ++tries) {
    // Adding n before the remainder keeps the operand from going negative: from 0 with delta -1
    // this gives 3 % 4 = 3. The fourth try is the starting entry itself, so a sole available entry
    // is found again and the index does not change.
    index = (index + delta + n) % n;
    if (record_available(static_cast<uint32_t>(index))) {
      st8(self + RecordTableItem::kEntryIndex, static_cast<uint32_t>(index));
      return;
    }
  }
}

}  // namespace

// Returns the new object in eax, or 0 when the allocation fails, in which case nothing is
// constructed. The vtable is stored after the base constructor has run, so this class's table is
// the one that stays. The selection bytes at 816 to 819 are not set here; RecordTableItem_Init
// does that.
GUEST_FUNCTION(0x1B71F0, RecordTableItem_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RecordTableItem::kSize, 0u);
  uint32_t obj = c.g_eax;
  if (obj != 0) {
    c.icall_this(site(2), guest_addr::ScreenItemA_Construct, obj);
    st32(obj, guest_data::RecordTableItem_vtable);
  }
  c.g_eax = obj;
  c.ret(0);
}

// Chooses the first available entry; with at most one, the entry arrows are hidden.
GUEST_FUNCTION(0x1B6660, RecordTableItem_Init) {
  uint32_t self = c.g_ecx;
  st8(self + RecordTableItem::kUnused, 0);
  st8(self + RecordTableItem::kRowIndex, 0);
  st8(self + RecordTableItem::kColumnFlag, 0);
  // The marker has to be in place before the loop, which takes an entry only while the byte still
  // reads 0xFF.
  st8(self + RecordTableItem::kEntryIndex, RecordTableItem::kNone);
  uint32_t count = 0;
  for (uint32_t i = 0; i < RecordTableItem::kEntries; ++i) {
    if (!record_available(i)) continue;
    ++count;
    // Later available entries are only counted. With entries 1 and 3 available the index becomes 1
    // and the count 2, so the arrows stay. With none, the byte remains 0xFF and the step and
    // drawing code read it as -1.
    if (ld8(self + RecordTableItem::kEntryIndex) == RecordTableItem::kNone) {
      st8(self + RecordTableItem::kEntryIndex, i);
    }
  }
  if (count <= 1) {
    uint32_t group = ld32(self + RecordTableItem::kGroup);
    c.icall_this(site(1), guest_addr::ScreenItemB_ShowElement, group, RecordTableItem::kArrowElementB, 0u, 0u);
    c.icall_this(site(2), guest_addr::ScreenItemB_ShowElement, group, RecordTableItem::kArrowElementA, 0u, 0u);
  }
  c.icall_this(site(3), guest_addr::ClearField112, self);
  c.g_eax = 1;
  c.ret(0);
}

// Entry, row and column choice, back and start buttons, and the entry's text.
GUEST_FUNCTION(0x1B7260, RecordTableItem_Step) {
  uint32_t self = c.g_ecx;
  uint32_t group = ld32(self + RecordTableItem::kGroup);
  // Kept to detect a real change after both moves. Previous and next in one frame cancel out, and
  // a sole available entry leads back to itself; neither plays the sound.
  uint32_t e0 = ld8(self + RecordTableItem::kEntryIndex);
  if (take_pressed_once(c, site(1), RecordTableItem::kPrevEntry)) record_move_entry(self, -1);
  if (take_pressed_once(c, site(2), RecordTableItem::kNextEntry)) record_move_entry(self, 1);
  if (ld8(self + RecordTableItem::kEntryIndex) != e0) {
    c.icall_cdecl(site(3), guest_addr::Sound_Start, RecordTableItem::kClickSound);
  }
  if (take_pressed_once(c, site(4), RecordTableItem::kRowUp)) {
    c.icall_cdecl(site(5), guest_addr::Sound_Start, RecordTableItem::kClickSound);
    // Adding 3 modulo 4 is one row up without going below zero: row 0 wraps to 3, and row 2 gives
    // 1.
    st8(self + RecordTableItem::kRowIndex, (ld8(self + RecordTableItem::kRowIndex) + 3) % RecordTableItem::kRows);
  }
  if (take_pressed_once(c, site(6), RecordTableItem::kRowDown)) {
    c.icall_cdecl(site(7), guest_addr::Sound_Start, RecordTableItem::kClickSound);
    st8(self + RecordTableItem::kRowIndex, (ld8(self + RecordTableItem::kRowIndex) + 1) % RecordTableItem::kRows);
  }
  if (take_pressed_once(c, site(8), RecordTableItem::kColumnButtons)) {
    c.icall_cdecl(site(9), guest_addr::Sound_Start, RecordTableItem::kClickSound);
    // With two columns, left and right do the same thing, so one mask covers both and the flag
    // just flips between 0 and 1.
    st8(self + RecordTableItem::kColumnFlag, ld8(self + RecordTableItem::kColumnFlag) == 0 ? 1u : 0u);
  }
  if (take_pressed_once(c, site(10), RecordTableItem::kBackButton)) {
    c.icall_cdecl(site(11), guest_addr::Sound_Start, RecordTableItem::kClickSound);
    c.vcall(site(12), group, RecordTableItem::kSlotClose, 0u);
  }
  // Read after the entry moves, so a start in the same frame and the text below both use the newly
  // chosen entry.
  int32_t entry_index = static_cast<int8_t>(ld8(self + RecordTableItem::kEntryIndex));
  if (take_pressed_once(c, site(13), RecordTableItem::kStartButton)) {
    c.icall_cdecl(site(14), guest_addr::Sound_Start, RecordTableItem::kClickSound);
    uint32_t task = ld32(guest_data::FrontEndGameStartTask);
    // The reset comes before the target word is stored: that word lies 8 bytes past the address
    // passed here, so a later reset could overwrite it.
    c.icall_this(site(15), guest_addr::GameProgress_Reset, task + RecordTableItem::kStartTaskProgress);
    // With no entry available there is no row to start from, and without its object there is
    // no word to hand on.
    if (entry_index >= 0) {
      uint32_t rows = ld32(record_table_entry(static_cast<uint32_t>(entry_index)) + RecordTableEntry::kRows);
      // Rows are 8 bytes with the key in the second word, so row 2 reads its key at rows + 20.
      uint32_t key = ld32(rows + ld8(self + RecordTableItem::kRowIndex) * RecordTableEntry::kRowSize +
                          RecordTableEntry::kRowKey);
      c.icall_this(site(16), guest_addr::FindSmallObjectByKeys, guest_data::SmallObjectRegistry, key, 0u);
      uint32_t found = c.g_eax;
      if (found != 0) {
        st32(task + RecordTableItem::kStartTaskTarget, ld32(found + RecordTableItem::kSmallObjectWord));
      }
    }
    // Exactly one of the two column bits ends up set, whatever was left from before, and unrelated
    // bits are kept. For example, 0x10 with column 1 becomes 0x28. This and the close call below
    // also happen when no entry is available.
    uint32_t flags = ld32(guest_data::GameStateFlags) | RecordTableItem::kStartChosen;
    if (ld8(self + RecordTableItem::kColumnFlag) == 1) {
      flags = (flags & ~RecordTableItem::kStartSecond) | RecordTableItem::kStartFirst;
    } else {
      flags = (flags & ~RecordTableItem::kStartFirst) | RecordTableItem::kStartSecond;
    }
    st32(guest_data::GameStateFlags, flags);
    c.vcall(site(17), group, RecordTableItem::kSlotClose, 0u);
  }
  c.icall_this(site(18), guest_addr::ScreenItemB_FindElementByKey, group, RecordTableItem::kTextElement);
  uint32_t text = c.g_eax;
  // The text is set on every step, changed or not. It is skipped when the group has no such
  // element, or when the index is -1 and would address memory before the table.
  if (text != 0 && entry_index >= 0) {
    c.icall_this(site(19), guest_addr::ScreenObject_SetWord652, text,
                 ld32(record_table_entry(static_cast<uint32_t>(entry_index)) + RecordTableEntry::kTextId));
  }
  // The calls above may have changed ecx, so the item is put back before the tail jump. Animate
  // then returns straight to this function's caller, with its own result in eax.
  c.g_ecx = self;
  c.ijump(guest_addr::ScreenItem_Animate);
}
