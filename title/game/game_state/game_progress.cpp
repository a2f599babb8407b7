// GameProgress: the reset for a new game, the content signature, the scaled progress total, the
// per-object entry table, the keyed word table and the mapping of character IDs to kinds.
#include "title/game/game_state/game_progress.h"

#include "runtime/core/guest.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/node_table.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace {

// Plain address arithmetic with no look at the entry count: index 2 gives progress + 20 + 2 x 32 =
// progress + 84.
uint32_t entry_at(uint32_t progress, uint32_t i) {
  return progress + GameProgressLayout::kEntries + i * ProgressEntry::kSize;
}

// The count is signed to match the int32_t loop indices, so a count of zero or less gives loops
// that never run.
int32_t entry_count(uint32_t progress) { return lds32(progress + GameProgressLayout::kEntryCount); }

// A new entry at the end with the given keys (low 16 bits) and zero words.
uint32_t append_entry(uint32_t progress, uint32_t key1, uint32_t key2) {
  // The old count is the index of the new entry, so it has to be read before the raised count is
  // stored.
  uint32_t index = static_cast<uint32_t>(entry_count(progress));
  st32(progress + GameProgressLayout::kEntryCount, index + 1);
  uint32_t entry = entry_at(progress, index);
  // The cut to 16 bits loses the upper half of a key: 0x12345 is stored as 0x2345.
  st16(entry + ProgressEntry::kKey1, static_cast<uint16_t>(key1));
  st16(entry + ProgressEntry::kKey2, static_cast<uint16_t>(key2));
  // GameProgress_Reset sets only the count to zero and writes no entry itself, so a reused slot
  // can hold words of an older entry. Clearing +4 to +28 here keeps them out of the new one.
  guest_fill32(entry + ProgressEntry::kWordA, 0u, ProgressEntry::kDataWords);
  return index;
}

// Two loads: the object's owning area, then that area's own index, which becomes key 1. The object
// must have an owning area, as the pointer is followed without a test.
uint32_t owner_index(uint32_t object) {
  return ld32(ld32(object + ProgressEntryOwner::kArea) + SmallObject::kIndex);
}

// Copies +4, +8 and +12 only. The tag, the value and the words at +20 and +28 stay as they are, so
// updating an existing entry keeps them.
void copy_owner_words(uint32_t entry, uint32_t object) {
  st32(entry + ProgressEntry::kWordA, ld32(object + ProgressEntryOwner::kWordA));
  st32(entry + ProgressEntry::kWordB, ld32(object + ProgressEntryOwner::kWordB));
  st32(entry + ProgressEntry::kWordC, ld32(object + ProgressEntryOwner::kWordC));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reset, signature and total
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x21D00, GameProgress_Reset) {
  // The object arrives in ecx, which called functions may overwrite, so it is held in a local for
  // the whole reset.
  uint32_t self = c.g_ecx;
  // The sum is worked out on every reset, but the test below stores it only the first time.
  // Nothing may come between this call and the use of g_eax, which holds the result.
  c.call_this(site(1), GameProgress_ComputeSignature, self);
  // Once the taken word is nonzero, later resets leave the stored signature alone, even when the
  // new sum differs.
  if (ld32(self + GameProgressLayout::kSignatureTaken) == 0) {
    st32(self + GameProgressLayout::kSignature, c.g_eax);
    st32(self + GameProgressLayout::kSignatureTaken, ld32(self + GameProgressLayout::kSignatureTaken) + 1);
  }
  st32(self + GameProgressLayout::kWord8212, 0);
  c.icall_this(site(2), guest_addr::EngineApplication_GetLocalDateTime, guest_data::GameApplicationInstance,
               self + GameProgressLayout::kDateStamp);
  st32(self + GameProgressLayout::kWord8224, 0);
  st32(self + GameProgressLayout::kWord8228, 0);
  st32(self + GameProgressLayout::kWord12, 0);
  st32(self + GameProgressLayout::kEntryCount, 0);
  // The two pool words sit right behind the data: 8608 + 4096 x 4 = 24992 for the position and
  // 24996 for the top. The fill below therefore ends just before them and does not undo these
  // values.
  st32(self + GameProgressLayout::kBitPoolTop, 0xFFFFFFFFu);
  st32(self + GameProgressLayout::kBitPoolPosition, 0);
  guest_fill32(self + GameProgressLayout::kBitPool, 0u, GameProgressLayout::kBitPoolWords);
  c.icall_cdecl(site(3), guest_addr::MapState_Reset, self);
  // The records run to the end of the object: 45640 - 25640 = 20000 bytes, or 100 for each of the
  // 200.
  for (uint32_t j = 0; j < GameProgressLayout::kAreaRecordCount; ++j) {
    uint32_t record = self + GameProgressLayout::kAreaRecords + j * SmallObjectRecord::kSize;
    st32(record + AreaRecordReset::kFlags, 0);
    c.icall_this(site(4), guest_addr::SmallObjectRecord_Set, record, SmallObject::kNone, 0u);
    st32(record + AreaRecordReset::kKindOverride, 0);
    // The two groups of ten words lie back to back, +8 to +44 and +48 to +84, and the flags follow
    // at +88. A larger word count would run the first group into the second.
    guest_fill32(record + AreaRecordReset::kWords8, 0xFFFFFFFFu, AreaRecordReset::kWordCount);
    guest_fill32(record + AreaRecordReset::kWords48, 0u, AreaRecordReset::kWordCount);
    // The offset for "none" is the largest signed 32-bit value, unlike the size below, which uses
    // all ones.
    st32(record + AreaRecordReset::kSaveOffset, AreaRecordReset::kNoSaveOffset);
    st32(record + AreaRecordReset::kSaveSize, 0xFFFFFFFFu);
  }
  // The record's reset takes this as its owner and removes it (its start set-up does); the flags
  // and the two-bit states take no arguments.
  c.icall_this(site(5), guest_addr::GameProgressRecord_Reset, self + GameProgressLayout::kRecord, self);
  c.icall_this(site(6), guest_addr::ProgressFlags_ClearAll, self + GameProgressLayout::kFlags);
  c.icall_this(site(7), guest_addr::TwoBitIdStates_Clear, self + GameProgressLayout::kExtra);
  uint32_t main_screen = ld32(guest_data::MainScreenObjectPtr);
  // The call is made only while a main screen object exists; without one the rest of the reset
  // still runs.
  if (main_screen != 0) c.icall_std(site(8), guest_addr::ShopOffer_StoreMask, self);
  c.icall_this(site(9), guest_addr::RewardTable_Load, guest_data::RewardTable, self);
  // Written last, so the calls above run before this function replaces the former area index.
  st32(self + GameProgressLayout::kLastArea, ld32(guest_data::StartAreaIndex));
  c.ret(0);
}

// The content signature: the names and package keys of the registered areas and the terms of
// the progress record, the flags and the screen layer, summed modulo 2^32.
GUEST_FUNCTION(0x21C60, GameProgress_ComputeSignature) {
  uint32_t sum = GameProgressLayout::kSignatureSeed;
  for (uint32_t i = 0; i < ld32(guest_data::SmallObjectRegistryCount); ++i) {
    uint32_t area = ld32(guest_data::SmallObjectRegistry + 4 * i);
    // The slot number counts table entries, so slot 32 is the pointer at byte 128 of the area's
    // table. The name's address comes back in g_eax; a null name adds nothing, but the area's
    // package key is still added.
    c.vcall(site(1), area, GameProgressLayout::kSlotName);
    uint32_t text = c.g_eax;
    if (text != 0) {
      for (uint32_t j = 0; j < guest_strlen(text); ++j) {
        // Each byte is weighted by its position and by the area's index, so the order of letters
        // and areas matters. The first letter of a name and the whole name of area 0 add nothing.
        // Bytes are signed: 0xFF counts as -1, while 'c' (99) at position 2 in area 1 adds 99 x 2
        // x 1 = 198.
        sum += static_cast<uint32_t>(static_cast<int32_t>(lds8(text + j))) * j * i;
      }
    }
    sum += ld32(area + SmallObject::kPackageKey);
  }
  sum += ld32(guest_data::SmallObjectRegistryCount) + GameProgressLayout::kSignatureAddendA;
  // The three calls below return their terms in g_eax, so each term must be added before the next
  // call replaces it.
  c.icall(site(2), guest_addr::GameProgress_SaveLayoutValue);
  sum += c.g_eax;
  c.icall(site(3), guest_addr::ProgressFlags_SaveLayoutValue);
  sum += c.g_eax + GameProgressLayout::kSignatureAddendB;
  c.icall(site(4), guest_addr::MapState_BitCount);
  sum += c.g_eax;
  c.g_eax = sum;
  c.ret(0);
}

// The progress total: the flag, the item count and two record bytes, scaled by two title floats.
GUEST_FUNCTION(0x21830, GameProgress_ComputeTotal) {
  uint32_t self = c.g_ecx;
  int32_t total;
  {
    // The flag test writes its answer through a guest address, so the local must live in guest
    // memory. It starts at zero so that the total has a defined term if nothing is written, and it
    // is read before the scope ends.
    GuestLocal value(c, 4, 4);
    st32(value.addr(), 0);
    c.icall_this(site(1), guest_addr::TestProgressFlag, self + GameProgressLayout::kFlags,
                 GameProgressLayout::kTotalFlag, value.addr());
    total = lds32(value.addr());
  }
  c.icall_this(site(2), guest_addr::GameProgress_CountItem, self + GameProgressLayout::kRecord, 0xFFFFFFFFu);
  total += static_cast<int32_t>(c.g_eax);
  c.icall_this(site(3), guest_addr::GameProgress_GetByte87, self + GameProgressLayout::kRecord);
  total += static_cast<int32_t>(c.g_eax);
  c.icall_this(site(4), guest_addr::GameProgress_GetByte86, self + GameProgressLayout::kRecord);
  total += static_cast<int32_t>(c.g_eax);
  // The multiplications stay separate and go through fprec_mul, because folding the two factors
  // into one could round differently and change the integer at the end.
  c.fpush(static_cast<double>(total));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::Float_2F10E4)));
  c.st(0) = c.fprec_mul(c.st(0), static_cast<double>(ldf32(guest_data::FloatHundred)));
  // The conversion takes the value on the x87 stack and leaves the integer, with its fraction cut
  // off, in eax. That is already this function's result, so nothing may touch g_eax before the
  // return.
  c.icall(site(5), guest_addr::Crt_ftol);
  c.ret(0);
}

// Despite the name, ecx is the progress object here: its last-area index selects the registry
// slot. The slot's content is returned as it is, so an empty slot gives null.
GUEST_FUNCTION(0x21C30, SmallObject_GetRegistered) {
  c.g_eax = ld32(guest_data::SmallObjectRegistry + 4 * ld32(c.g_ecx + GameProgressLayout::kLastArea));
  c.ret(0);
}

// Follows the same index as SmallObject_GetRegistered, but turns an empty slot into 0 instead of
// reading through null.
GUEST_FUNCTION(0x21C40, GameProgress_GetCurrentWord140) {
  uint32_t area = ld32(guest_data::SmallObjectRegistry + 4 * ld32(c.g_ecx + GameProgressLayout::kLastArea));
  c.g_eax = area != 0 ? ld32(area + SmallObject::kNumberA) : 0u;
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// The entry table
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x21780, ArrayElement32) {
  c.g_eax = entry_at(c.g_ecx, c.arg(0));
  // The number given to ret is the count of argument bytes the function takes off the stack, four
  // for each argument. It has to match what callers push.
  c.ret(4);
}

// (key1, key2): the first entry whose sign-extended keys equal both, or -1.
GUEST_FUNCTION(0x21920, GameProgress_FindEntryIndex) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0);
  uint32_t key2 = c.arg(1);
  uint32_t found = 0xFFFFFFFFu;
  for (int32_t i = 0; i < entry_count(self); ++i) {
    uint32_t entry = entry_at(self, static_cast<uint32_t>(i));
    // The stored keys are widened with their sign before the compare, so a stored 0xFFFF matches
    // 0xFFFFFFFF and not 0x0000FFFF. The search stops at the lowest index, which hides later
    // duplicates.
    if (static_cast<uint32_t>(static_cast<int32_t>(lds16(entry + ProgressEntry::kKey1))) == key1 &&
        static_cast<uint32_t>(static_cast<int32_t>(lds16(entry + ProgressEntry::kKey2))) == key2) {
      found = static_cast<uint32_t>(i);
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

GUEST_FUNCTION(0x21960, GameProgress_FindEntry) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), GameProgress_FindEntryIndex, self, c.arg(0), c.arg(1));
  // The miss has to be caught first: entry_at with -1 would give progress + 20 - 32, an address in
  // front of the table.
  c.g_eax = c.g_eax == 0xFFFFFFFFu ? 0u : entry_at(self, c.g_eax);
  c.ret(8);
}

GUEST_FUNCTION(0x21A00, GameProgress_FindOrAddEntryIndex) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), GameProgress_FindEntryIndex, self, c.arg(0), c.arg(1));
  // The search compares all 32 bits but the new entry keeps only 16, so callers must pass
  // sign-extended 16-bit keys if a later search is to find the same entry.
  if (c.g_eax == 0xFFFFFFFFu) c.g_eax = append_entry(self, c.arg(0), c.arg(1));
  c.ret(8);
}

// (object): always a new entry for the object.
GUEST_FUNCTION(0x21990, GameProgress_AppendEntryFor) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  // Reading the number unsigned is enough here, because append_entry keeps only its low 16 bits.
  uint32_t index = append_entry(self, owner_index(object), ld16(object + ProgressEntryOwner::kNumber));
  copy_owner_words(entry_at(self, index), object);
  c.g_eax = index;
  c.ret(4);
}

// (object): the object's entry, found or added, with its three words copied.
GUEST_FUNCTION(0x21A60, GameProgress_StoreEntryFor) {
  uint32_t self = c.g_ecx;
  uint32_t object = c.arg(0);
  // Here the number must be read with its sign, since the search compares it with sign-extended
  // keys. Read unsigned, -16 would become 0xFFF0, miss its own entry and add another.
  c.call_this(site(1), GameProgress_FindOrAddEntryIndex, self, owner_index(object),
              static_cast<uint32_t>(static_cast<int32_t>(lds16(object + ProgressEntryOwner::kNumber))));
  uint32_t index = c.g_eax;
  copy_owner_words(entry_at(self, index), object);
  c.g_eax = index;
  c.ret(4);
}

// (n, tag, owner220, owner224, predicate, predicateArg): the n-th matching entry's index, -1,
// or with n negative the number of matches.
GUEST_FUNCTION(0x21AB0, GameProgress_FindNthEntryIndex) {
  uint32_t self = c.g_ecx;
  int32_t n = static_cast<int32_t>(c.arg(0));
  uint32_t tag = c.arg(1);
  uint32_t owner220 = c.arg(2);
  uint32_t owner224 = c.arg(3);
  uint32_t predicate = c.arg(4);
  uint32_t predicate_arg = c.arg(5);
  int32_t matches = 0;
  uint32_t result = 0xFFFFFFFFu;
  bool found = false;
  for (int32_t i = 0; i < entry_count(self); ++i) {
    uint32_t entry = entry_at(self, static_cast<uint32_t>(i));
    // A tag of 0 turns this filter off.
    if (tag != 0 && ld32(entry + ProgressEntry::kTag) != tag) continue;
    // Key 1 serves as the registry index, so it must name a filled slot: the area is read next
    // without a null test.
    uint32_t area = ld32(guest_data::SmallObjectRegistry + 4 * static_cast<uint32_t>(lds16(entry + ProgressEntry::kKey1)));
    // The package key is compared in every case; it has no value that means "any", unlike the tag
    // and the section key.
    if (ld32(area + SmallObject::kPackageKey) != owner220) continue;
    // Both 0 and kNone leave the section open.
    if (owner224 != 0 && owner224 != SmallObject::kNone && ld32(area + SmallObject::kSectionKey) != owner224) continue;
    if (predicate != 0) {
      // The callback runs last, only for entries that pass the other filters, and a zero result
      // rejects the entry. It is cdecl and receives the entry's address, not its index.
      c.icall_cdecl(site(1), predicate, entry, predicate_arg);
      if (c.g_eax == 0) continue;
    }
    // At this point matches holds the number of earlier matches, so n counts from zero. A negative
    // n never equals it, which makes the loop run through the whole table and count.
    if (matches == n) {
      result = static_cast<uint32_t>(i);
      found = true;
      break;
    }
    ++matches;
  }
  // With three matches, n = 3 leaves -1 while n = -1 gives 3.
  if (!found && n < 0) result = static_cast<uint32_t>(matches);
  c.g_eax = result;
  c.ret(24);
}

GUEST_FUNCTION(0x21B70, GameProgress_CountEntries) {
  // All ones is n = -1, the counting mode; the caller's five arguments move up one place behind
  // it.
  c.call_this(site(1), GameProgress_FindNthEntryIndex, c.g_ecx, 0xFFFFFFFFu, c.arg(0), c.arg(1), c.arg(2), c.arg(3),
              c.arg(4));
  c.ret(20);
}

GUEST_FUNCTION(0x21BA0, GameProgress_FindNthEntry) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), GameProgress_FindNthEntryIndex, self, c.arg(0), c.arg(1), c.arg(2), c.arg(3), c.arg(4), c.arg(5));
  // The signed test turns a miss into null. Pass n as zero or more, since a negative n makes the
  // search return a count and not an index.
  c.g_eax = static_cast<int32_t>(c.g_eax) < 0 ? 0u : entry_at(self, c.g_eax);
  c.ret(24);
}

// (key1, value): among the first k entries, where k is the number of entries tagged 1, the one
// with key 1 and +24 equal to the arguments.
GUEST_FUNCTION(0x21BE0, GameProgress_FindEntryById) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0);
  uint32_t value = c.arg(1);
  int32_t tagged = 0;
  for (int32_t i = 0; i < entry_count(self); ++i) {
    if (ld32(entry_at(self, static_cast<uint32_t>(i)) + ProgressEntry::kTag) == ProgressEntry::kTagCounted) ++tagged;
  }
  uint32_t found = 0;
  // The limit cannot exceed the entry count, since it was counted from those same entries, so the
  // loop stays within the entries in use.
  for (int32_t i = 0; i < tagged; ++i) {
    uint32_t entry = entry_at(self, static_cast<uint32_t>(i));
    if (static_cast<uint32_t>(static_cast<int32_t>(lds16(entry + ProgressEntry::kKey1))) == key1 &&
        ld32(entry + ProgressEntry::kValue) == value) {
      found = entry;
      break;
    }
  }
  c.g_eax = found;
  c.ret(8);
}

// ---------------------------------------------------------------------------------------------
// The keyed word table and the character kinds
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x218A0, KeyedWordTable_Add) {
  uint32_t table = c.g_ecx;
  // The number of entries lives in a global and not in the table, and KeyedWordTable_Find reads
  // the same global, so the two must be used on the same table.
  int32_t count = lds32(guest_data::BestValueEntryCount);
  // A full table drops the key without any report to the caller. Keys are not checked for
  // duplicates either: a second copy takes its own slot, and the search returns the first.
  if (count < KeyedWordTable::kCapacity) {
    uint32_t entry = table + static_cast<uint32_t>(count) * KeyedWordTable::kEntrySize;
    st32(entry + KeyedWordTable::kKey, c.arg(0));
    st32(entry + KeyedWordTable::kWordA, 0);
    st32(entry + KeyedWordTable::kWordB, 0);
    st32(guest_data::BestValueEntryCount, static_cast<uint32_t>(count + 1));
  }
  c.ret(4);
}

// Returns the entry's address, so that a caller can reach its two words, or null when the key is
// absent. Slots past the count are not looked at, even if they still hold keys.
GUEST_FUNCTION(0x218E0, KeyedWordTable_Find) {
  uint32_t table = c.g_ecx;
  uint32_t key = c.arg(0);
  uint32_t found = 0;
  for (int32_t i = 0; i < lds32(guest_data::BestValueEntryCount); ++i) {
    uint32_t entry = table + static_cast<uint32_t>(i) * KeyedWordTable::kEntrySize;
    if (ld32(entry + KeyedWordTable::kKey) == key) {
      found = entry;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (id), cdecl: the character kind of a class-0x56 ID, by the title's case table; 0 otherwise.
GUEST_FUNCTION(0x21790, KindFromCharacterId) {
  uint32_t id = c.arg(0);
  uint32_t kind = 0;
  // The mask ignores the top bit, so 0xD6000001 passes the class test, and the unsigned distance
  // then rejects it. The same subtraction catches 0x56000000, which wraps to 0xFFFFFFFF. Only
  // 0x56000001 to 0x56000013 get through.
  if ((id & CharacterKindIds::kClassMask) == CharacterKindIds::kClass &&
      id - CharacterKindIds::kFirst <= CharacterKindIds::kLastOffset) {
    // The lookup has two steps: a byte per ID gives the case number, and the jump table gives that
    // case's code address.
    uint32_t index = ld8(guest_data::KindFromCharacterId_CaseIndex + (id - CharacterKindIds::kFirst));
    uint32_t target = ld32(guest_data::KindFromCharacterId_JumpTable + 4 * index);
    // Kinds are matched by code address, not by case number, so the result follows whatever the
    // tables in guest memory hold.
    struct Case {
      uint32_t target, kind;
    } const cases[] = {{guest_addr::KindFromCharacterId_Entry217BF, 1}, {guest_addr::KindFromCharacterId_Entry217C5, 2},
                       {guest_addr::KindFromCharacterId_Entry217CB, 6}, {guest_addr::KindFromCharacterId_Entry217D1, 4},
                       {guest_addr::KindFromCharacterId_Entry217D7, 5}, {guest_addr::KindFromCharacterId_Entry217DD, 3},
                       {guest_addr::KindFromCharacterId_Entry217E3, 7}, {guest_addr::KindFromCharacterId_Entry217E9, 8},
                       {guest_addr::KindFromCharacterId_Entry217EE, 0}};
    bool known = false;
    for (const Case& k : cases) {
      if (k.target == target) {
        kind = k.kind;
        known = true;
        break;
      }
    }
    if (!known) {
      // A target outside the list is run as guest code, which then takes over the result and the
      // return. This function must leave at once without doing either itself.
      c.ijump(target);
      return;
    }
  }
  c.g_eax = kind;
  c.ret(0);
}
