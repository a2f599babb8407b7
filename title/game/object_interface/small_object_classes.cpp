// Four static small-object classes (DD98, DED8, E018, E158): their set-ups, the tables they hand
// to the current screen object, and SmallObjectE158's selection hooks, link record and the two
// looping sounds whose values follow a count of world objects.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_interface/small_objects.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

constexpr uint32_t kDD98TextIds[3] = {0x280001B8, 0x280001B9, 0x28000753};
// Stored in this order, which is not ascending: the third id is lower than the second.
constexpr uint32_t kE158TextIds[3] = {0x280001BD, 0x280001BF, 0x280001BE};
constexpr uint32_t kDD98Word396 = 4;
constexpr uint32_t kDD98Word196 = 850;
constexpr uint32_t kSoundA = 0x1AF0064A;
constexpr uint32_t kSoundB = 0x1AF0064B;
// Vtable slots that SmallObjectE158_Update calls on the object itself, at most one of them per
// update.
constexpr uint32_t kSlotAmountReached = 58;
constexpr uint32_t kSlotAmountNear = 59;
constexpr uint32_t kCountedKind = 0x41000013;
constexpr uint32_t kCountedVariant = 0x42000063;
// Sound A's value is 12 per counted object, capped at 100: eight objects give 96, nine would give
// 108 and are cut to 100.
constexpr uint32_t kVolumePerObject = 12;
constexpr uint32_t kVolumeMax = 100;
// Sound B's value rises by 2 per update when more than 8 objects are counted and falls by 2
// otherwise; exactly 8 still falls.
constexpr int32_t kCountThreshold = 8;
constexpr int32_t kSoundStep = 2;
constexpr uint32_t kLinkKeyA = 0x4100006B;
constexpr uint32_t kLinkKeyB = 0x4100004A;
constexpr uint32_t kLinkModeA = 3;
constexpr uint32_t kLinkModeB = 2;
// Passed as a wildcard argument to the node lookup, and also the lookup's answer when there is no
// such node.
constexpr uint32_t kAnyKey = 0xFFFFFFFF;

// Taking the array by reference lets the compiler reject an id list that does not have exactly
// three entries.
void small_classes_text_ids(uint32_t self, const uint32_t (&ids)[3]) {
  for (uint32_t i = 0; i < 3; ++i) st32(self + SmallObjectFields::kTextIds + 4 * i, ids[i]);
}

// The table setter: the current screen object shows the class's table.
void small_classes_show_table(uint32_t table, uint32_t count) {
  // Table and count belong together and are replaced as a pair. The current screen pointer has to
  // be set before this runs.
  st32(ld32(guest_data::GameStateInGameScreen) + ScreenObjectTable::kTable, table);
  st32(ld32(guest_data::GameStateInGameScreen) + ScreenObjectTable::kCount, count);
}

}  // namespace

// The shared reset runs first, so nothing it writes can replace the ids and words stored after it.
GUEST_FUNCTION(0x758F0, SmallObjectDD98_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  small_classes_text_ids(self, kDD98TextIds);
  st32(self + SmallObjectFields::kWord396, kDD98Word396);
  st32(self + SmallObjectFields::kSaveSize, kDD98Word196);
  c.ret(0);
}

GUEST_FUNCTION(0x75930, SmallObjectDD98_SetScreenTable) {
  small_classes_show_table(guest_data::SmallObjectDD98_ScreenTable, 1);
  // A jump, not a call: the shared routine runs with this object still in ECX, returns straight to
  // the caller, and its EAX becomes the result.
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

GUEST_FUNCTION(0x75AD0, SmallObjectDED8_SetScreenTable) {
  // The count has to match the table, which has five entries here against one for the other two
  // classes.
  small_classes_show_table(guest_data::SmallObjectDED8_ScreenTable, 5);
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

GUEST_FUNCTION(0x75E00, SmallObjectE158_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::SmallObject_ResetTextIds, self);
  small_classes_text_ids(self, kE158TextIds);
  // Stores -1 when read as signed. Unlike the DD98 set-up, this one leaves words +396 and +196
  // alone.
  st32(self + SmallObjectFields::kWord320, 0xFFFFFFFFu);
  c.ret(0);
}

// Starts the two sounds (values 1 and 0), zeroes the sound value, then the shared select.
GUEST_FUNCTION(0x75E40, SmallObjectE158_Select) {
  uint32_t self = c.g_ecx;
  uint32_t list = self + SmallObjectFields::kSoundList;
  c.icall_this(site(1), guest_addr::SoundList_Start, list, kSoundA);
  c.icall_this(site(2), guest_addr::SoundList_Start, list, kSoundB);
  c.icall_this(site(3), guest_addr::SoundList_SetValueById, list, kSoundA, 1u);
  c.icall_this(site(4), guest_addr::SoundList_SetValueById, list, kSoundB, 0u);
  // Matches the 0 just given to sound B, so the field and the sound agree until the update starts
  // to step them.
  st32(self + SmallObjectFields::kSoundValue, 0);
  // The calls above put the sound list in ECX, and the jump target expects the object there.
  c.g_ecx = self;
  c.ijump(guest_addr::TrialObject_Begin);
}

// Stops every sound of the list, then the shared deselect.
GUEST_FUNCTION(0x75EA0, SmallObjectE158_Deselect) {
  uint32_t self = c.g_ecx;
  // Passes 1, where the destructor passes 0 to the same routine.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + SmallObjectFields::kSoundList, 1u);
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_ClearFlagOnGlobalObject);
}

// The table, with the amount +392 published in its entry when it is positive.
GUEST_FUNCTION(0x75EC0, SmallObjectE158_SetScreenTable) {
  uint32_t self = c.g_ecx;
  uint32_t table = guest_data::SmallObjectE158_ScreenTable;
  small_classes_show_table(table, 1);
  // Read as signed, so 0xFFFFFFFF counts as -1 and is not published. A zero or negative amount
  // leaves the entry as it was, including an amount published earlier.
  int32_t amount = lds32(self + SmallObjectFields::kAmount);
  if (amount > 0) {
    // The flag is added with OR, so the entry's other flags survive.
    st32(table + ScreenObjectTable::kEntryFlags,
         ld32(table + ScreenObjectTable::kEntryFlags) | ScreenObjectTable::kEntryFlagAmount);
    st32(table + ScreenObjectTable::kEntryValue, static_cast<uint32_t>(amount));
  }
  c.ijump(guest_addr::SmallObject_SyncKeyPair);
}

GUEST_FUNCTION(0x75F00, SmallObjectE158_ClearScreenTable) {
  // A null table goes with a count of 0, so the screen object is not left with entries to read.
  small_classes_show_table(0, 0);
  c.ijump(guest_addr::TrialObject_Leave);
}

// The amount against the screen element's counts (slots 58 and 59), the two sounds after the
// number of objects of one key pair, then the shared timed start.
GUEST_FUNCTION(0x75F20, SmallObjectE158_Update) {
  uint32_t self = c.g_ecx;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  int32_t amount = lds32(self + SmallObjectFields::kAmount);
  c.icall_this(site(1), guest_addr::ScreenGroup_ListEntryWord2, screen);
  // Each count is the signed low half of EAX: 0xFFFF means -1, whatever the upper half holds.
  int32_t w2 = static_cast<int16_t>(c.g_eax);
  c.icall_this(site(2), guest_addr::ScreenGroup_ListEntryWord0, screen);
  int32_t w0 = static_cast<int16_t>(c.g_eax);
  // With amount 3 and both words 0, the difference 0 falls short and the second check runs. With
  // amount 0 it is enough, and slot 58 is called.
  if (w0 - w2 >= amount) {
    c.vcall(site(3), self, kSlotAmountReached);
  } else {
    c.icall_this(site(4), guest_addr::ScreenGroup_ListEntryWord0, screen);
    int32_t w0b = static_cast<int16_t>(c.g_eax);
    c.icall_this(site(5), guest_addr::ScreenGroup_ListEntryWord4, screen);
    int32_t w4 = static_cast<int16_t>(c.g_eax);
    // Slot 59 is called when word 4 is at least word 0 minus the amount. For word 0 = 0 and amount
    // 3 the limit is -3, so -1 passes; for amount 1 the limit is -1, so -2 fails and neither slot
    // is called.
    if (!(w4 < w0b - lds32(self + SmallObjectFields::kAmount))) {
      c.vcall(site(6), self, kSlotAmountNear);
    }
  }
  {
    // The record lives in its own block, so its lifetime ends before the jump below hands over
    // control.
    GuestLocal record(c, KeyCountRecord::kSize);
    st32(record + KeyCountRecord::kKind, kCountedKind);
    st32(record + KeyCountRecord::kVariant, kCountedVariant);
    st32(record + KeyCountRecord::kCount, 0);
    st32(record + KeyCountRecord::kSecondCount, 0);
    c.icall_cdecl(site(7), guest_addr::CountListedObjectsByKeyPairs, record.addr(), 1u);
    // Just the low byte of the answer counts. When it is zero, both sounds and the stored value
    // keep their state.
    if (c.al() != 0) {
      uint32_t n = ld32(record + KeyCountRecord::kCount);
      uint32_t volume = kVolumePerObject * n;
      if (volume >= kVolumeMax) volume = kVolumeMax;
      int32_t value = lds32(self + SmallObjectFields::kSoundValue);
      // From a stored 0, a count of 0 gives -2, and a following count of 9 brings it back to 0.
      // The value is signed and may go below zero.
      value += static_cast<int32_t>(n) > kCountThreshold ? kSoundStep : -kSoundStep;
      st32(self + SmallObjectFields::kSoundValue, static_cast<uint32_t>(value));
      uint32_t list = self + SmallObjectFields::kSoundList;
      c.icall_this(site(8), guest_addr::SoundList_SetValueById, list, kSoundA, volume);
      c.icall_this(site(9), guest_addr::SoundList_SetValueById, list, kSoundB,
                   ld32(self + SmallObjectFields::kSoundValue));
    }
  }
  // Reached whether or not objects were counted. ECX last held the sound list, so the object is
  // put back first.
  c.g_ecx = self;
  c.ijump(guest_addr::SmallObject_StartWithId);
}

// (a, b): EAX = the shared link record, keyed to the first of two node keys the object has.
GUEST_FUNCTION(0x76010, SmallObjectE158_LinkRecord) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  c.icall_this(site(1), guest_addr::SmallObject_LinkRecordTo396, self, a, b);
  // The record has to be kept now, because the lookups below overwrite EAX.
  uint32_t record = c.g_eax;
  uint32_t key = 0;
  uint32_t mode = 0;
  c.icall_this(site(2), guest_addr::SmallObject_CallMember240WithId, self, kLinkKeyA, kAnyKey,
               kAnyKey);
  // Key A wins when both nodes exist; key B is looked up just when A is missing.
  if (c.g_eax != kAnyKey) {
    key = kLinkKeyA;
    mode = kLinkModeA;
  } else {
    c.icall_this(site(3), guest_addr::SmallObject_CallMember240WithId, self, kLinkKeyB, kAnyKey,
                 kAnyKey);
    if (c.g_eax != kAnyKey) {
      key = kLinkKeyB;
      mode = kLinkModeB;
    }
  }
  // A key of 0 means neither node was found. The record then goes back exactly as the shared
  // routine left it.
  if (key != 0) {
    st32(record + SmallObjectLinkRecord::kWord36, ld32(self + SmallObjectFields::kWord396));
    st32(record + SmallObjectLinkRecord::kMode, mode);
    st32(record + SmallObjectLinkRecord::kFlags56, ld32(record + SmallObjectLinkRecord::kFlags56) | 1u);
    st32(record + SmallObjectLinkRecord::kKey, key);
    // Asks again for the chosen key, this time to store the node's index in the record.
    c.icall_this(site(4), guest_addr::SmallObject_CallMember240WithId, self, key, kAnyKey, kAnyKey);
    st32(record + SmallObjectLinkRecord::kNodeIndex, c.g_eax);
  }
  c.g_eax = record;
  c.ret(8);
}

// Stops the flagged sounds, then the TaskNode destructor part; frees nothing.
GUEST_FUNCTION(0x760A0, SmallObjectE158_Destruct) {
  uint32_t self = c.g_ecx;
  // The sound list is part of the object, so it is stopped before the base destructor runs.
  c.icall_this(site(1), guest_addr::SoundList_Stop, self + SmallObjectFields::kSoundList, 0u);
  c.icall_this(site(2), guest_addr::TaskNode_dtor, self);
  c.ret(0);
}

GUEST_FUNCTION(0x761D0, SmallObjectE158_DeletingDestruct) {
  // Hands the plain destructor to the shared helper, so any further teardown step belongs in
  // SmallObjectE158_Destruct.
  deleting_dtor(c, site, SmallObjectE158_Destruct);
}
