// SmallObject construction and creators, the area registry with its lookups and finders, and the
// accessors of the area's record and fields.
#include "title/game/game_state/small_object.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/game_state/task_node.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/object_core/node_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// The loops read the count from guest memory on every pass, so they see the registry as it stands
// at that moment.
uint32_t registry_count() { return ld32(guest_data::SmallObjectRegistryCount); }
uint32_t registry_area(uint32_t registry, uint32_t i) { return ld32(registry + 4 * i); }

// Plain address arithmetic with no range check, so the index must be one that an area was given at
// construction.
uint32_t record_of_index(uint32_t index) {
  return guest_data::SmallObjectRecords + index * SmallObjectRecord::kSize;
}

// word 0 = w0; word 1 = w1 only when w1 is non-zero.
void record_set(uint32_t record, uint32_t w0, uint32_t w1) {
  st32(record + SmallObjectRecordWords::kWord0, w0);
  if (w1 != 0) st32(record + SmallObjectRecordWords::kKindOverride, w1);
}

// The comparison is unsigned, so -1 counts as a very large kind and falls outside the range.
bool counted_kind(uint32_t kind) {
  return kind >= SmallObjectRecordWords::kFirstCountedKind && kind <= SmallObjectRecordWords::kLastCountedKind;
}

// The allocate-and-construct shape of the creators. The title keeps an exception frame around the
// construction whose handler no document gives; no exception reaches it here, so it stays out.
void small_object_create(GuestContext& c, const GuestSite& site, uint32_t size, GuestFn ctor) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  // When the allocation fails the constructor is skipped and the creator answers 0, so an area
  // that was not allocated is not registered either.
  if (block != 0) {
    c.call_this(site(2), ctor, block);
    // The object's address is taken from the constructor's result, which both constructors here
    // set to their this.
    block = c.g_eax;
  }
  c.g_eax = block;
}

// Copies a zero-terminated text into a 256-byte buffer; a longer text is cut at 255 characters so
// that the buffer always ends in its terminator.
void copy_name(uint32_t dst, uint32_t src) {
  uint32_t i = 0;
  // The last byte is held back for the terminator: of a text of 300 characters, 0 to 254 are
  // copied and the zero goes to position 255.
  for (; i + 1 < SmallObjectNameBuffer::kSize; ++i) {
    uint8_t ch = ld8(src + i);
    if (ch == 0) break;
    st8(dst + i, ch);
  }
  st8(dst + i, 0);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x23EB0, SmallObjectBase_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  st32(self, guest_data::SmallObjectBase_vtable);
  guest_fill32(self + SmallObject::kPackage, 0u, 1 + SmallObject::kObjectListWords);
  c.g_eax = self;
  c.ret(0);
}

// The title keeps an exception frame around the construction whose handler no document gives; no
// exception reaches it here, so it stays out.
GUEST_FUNCTION(0x23F30, SmallObject_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), SmallObjectBase_ctor, self);
  st32(self, guest_data::SmallObject_vtable);
  st32(self + SmallObject::kWord208, 0);
  st16(self + SmallObject::kHalf212, 0);
  guest_fill32(self + SmallObject::kSectionHandle, SmallObject::kNone, SmallObject::kSectionHandleWords);
  // The node table must be constructed before NodeTable_Bind below ties it to the area's index.
  c.icall_this(site(2), guest_addr::NodeTable_Construct, self + SmallObject::kNodeTable);
  st32(self + SmallObject::kProgressFlag, SmallObject::kNone);
  st32(self + SmallObject::kSoundBank, SmallObject::kNone);
  st32(self + SmallObject::kPackageKey, SmallObject::kNone);
  st32(self + SmallObject::kSectionKey, SmallObject::kNone);
  st32(self + SmallObject::kWord204, 0);
  st32(self + SmallObject::kLocationNode, 0);
  st32(self + SmallObject::kLocationFrames, 0);
  st32(self + SmallObject::kWord196, 0);
  st32(self + SmallObject::kFlags, 0);
  st16(self + SmallObject::kLocationCode, SmallObject::kNoLocation);
  uint32_t index = registry_count();
  st32(self + SmallObject::kRecord, record_of_index(index));
  st32(self + SmallObject::kIndex, index);
  // The pointer is stored before the count goes up, so the lookup loops do not reach the new entry
  // until its table has been bound.
  st32(guest_data::SmallObjectRegistry + 4 * index, self);
  guest_fill32(self + SmallObject::kPendingPoint, 0u, Vec4::kSize / 4);
  c.icall_this(site(3), guest_addr::NodeTable_Bind, self + SmallObject::kNodeTable, index);
  uint32_t count = registry_count() + 1;
  st32(guest_data::SmallObjectRegistryCount, count);
  // The stop comes as soon as the count reaches the limit, so the largest registry that passes
  // holds one area fewer than kRegistryLimit.
  if (count >= SmallObject::kRegistryLimit) title_precondition_stop("SmallObject_ctor: area registry full", site.entry);
  st32(self + SmallObject::kLoadStep, 0);
  st32(self + SmallObject::kKindOverride, 0);
  st32(self + SmallObject::kHoldCount, 0);
  st32(self + SmallObject::kWord172, 1);
  // With the override at 0 and this at 1, SmallObject_GetKind starts from kind 1 for a new area.
  st32(self + SmallObject::kDefaultKind, 1);
  c.g_eax = self;
  c.ret(0);
}

// Makes the plain base object, which does not enter the registry.
GUEST_FUNCTION(0x24820, SmallObjectBase_Create) {
  small_object_create(c, site, SmallObject::kBaseSize, SmallObjectBase_ctor);
  c.ret(0);
}

GUEST_FUNCTION(0x241B0, SmallObject_Create) {
  small_object_create(c, site, SmallObject::kSize, SmallObject_ctor);
  c.ret(0);
}

// The same object under the variant's vtable.
GUEST_FUNCTION(0x247A0, SmallObjectVariant2f1328_Create) {
  small_object_create(c, site, SmallObject::kSize, SmallObject_ctor);
  // The constructor has stored the ordinary vtable and registered the area by now, so the
  // variant's table has to come last; the test keeps a failed allocation from being written to.
  if (c.g_eax != 0) st32(c.g_eax, guest_data::SmallObjectVariant2f1328_vtable);
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// Registry lookups (this = the registry array)
// ---------------------------------------------------------------------------------------------

// (package key, section key): the first area of the package (and section, when non-zero).
GUEST_FUNCTION(0x24490, FindSmallObjectByKeys) {
  uint32_t registry = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t section = c.arg(1);
  uint32_t found = 0;
  for (uint32_t i = 0; i < registry_count(); ++i) {
    uint32_t area = registry_area(registry, i);
    if (ld32(area + SmallObject::kPackageKey) != package) continue;
    if (section != 0 && ld32(area + SmallObject::kSectionKey) != section) continue;
    found = area;
    break;
  }
  c.g_eax = found;
  c.ret(8);
}

// Turns the found area into its stored index; a miss becomes -1, because 0 is the index of the
// first area.
GUEST_FUNCTION(0x244E0, FindSmallObjectIndexByKeys) {
  c.call_this(site(1), FindSmallObjectByKeys, c.g_ecx, c.arg(0), c.arg(1));
  c.g_eax = c.g_eax != 0 ? ld32(c.g_eax + SmallObject::kIndex) : SmallObject::kNone;
  c.ret(8);
}

// (Package record): the index of the loaded area that holds it, or -1.
GUEST_FUNCTION(0x24260, FindSmallObjectIndexByPackage) {
  uint32_t registry = c.g_ecx;
  uint32_t package = c.arg(0);
  uint32_t found = SmallObject::kNone;
  for (uint32_t i = 0; i < registry_count(); ++i) {
    uint32_t held = ld32(registry_area(registry, i) + SmallObject::kPackage);
    // Areas without a package hold 0, so the first test keeps a null argument from matching one of
    // them.
    if (held != 0 && held == package) {
      found = i;
      break;
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (first number, second number, n): the n-th area (from 0) with both numbers, or 0.
GUEST_FUNCTION(0x24290, FindSmallObjectByNumbers) {
  uint32_t registry = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t n = c.arg(2);
  uint32_t seen = 0;
  uint32_t found = 0;
  for (uint32_t i = 0; i < registry_count(); ++i) {
    uint32_t area = registry_area(registry, i);
    if (ld32(area + SmallObject::kNumberA) != a || ld32(area + SmallObject::kNumberB) != b) continue;
    if (seen == n) {
      found = area;
      break;
    }
    ++seen;
  }
  c.g_eax = found;
  c.ret(12);
}

// (name): the first area whose package entry's name has name as its fifth backslash field.
GUEST_FUNCTION(0x24370, FindSmallObjectByPackageName) {
  uint32_t registry = c.g_ecx;
  uint32_t name = c.arg(0);
  uint32_t found = 0;
  {
    GuestLocal wanted(c, 4, 4);
    GuestLocal source(c, 4, 4);
    GuestLocal field(c, 4, 4);
    c.icall_this(site(1), guest_addr::RefString_InitFromCStr, wanted.addr(), name);
    // The loop ends through found rather than a break, so the strings of the matching pass are
    // still released.
    for (uint32_t i = 0; i < registry_count() && found == 0; ++i) {
      uint32_t area = registry_area(registry, i);
      c.icall_this(site(2), guest_addr::PackageManager_FindEntry, ld32(guest_data::PackageManager),
                   ld32(area + SmallObject::kPackageKey));
      uint32_t entry = c.g_eax;
      // An area whose package has no entry is passed over before source and field are set up, so
      // there is nothing to release on this path.
      if (entry == 0) continue;
      c.icall_this(site(3), guest_addr::RefString_InitFromCStr, source.addr(), ld32(entry + PackageManagerEntryName::kName));
      // The field starts as a null string, since the local's memory holds no valid string before
      // GetToken uses it.
      st32(field.addr(), 0);
      c.icall_this(site(4), guest_addr::RefString_GetToken, source.addr(), field.addr(), PackageManagerEntryName::kNameField,
                   PackageManagerEntryName::kSeparator, 0u);
      c.icall_this(site(5), guest_addr::RefString_CompareNoCase, field.addr(), wanted.addr());
      // Only the low byte of the answer counts, and zero means equal. It is saved at once because
      // the release calls below can overwrite eax.
      bool same = (c.g_eax & 0xFFu) == 0;
      c.icall_this(site(6), guest_addr::RefString_Release, field.addr());
      c.icall_this(site(7), guest_addr::RefString_Release, source.addr());
      if (same) found = area;
    }
    c.icall_this(site(8), guest_addr::RefString_Release, wanted.addr());
  }
  c.g_eax = found;
  c.ret(4);
}

// (name): the first area whose name (slot 32) equals name, letters compared in upper case.
GUEST_FUNCTION(0x24510, FindSmallObjectByName) {
  uint32_t registry = c.g_ecx;
  uint32_t name = c.arg(0);
  uint32_t found = 0;
  {
    GuestLocal wanted(c, SmallObjectNameBuffer::kSize, 4);
    GuestLocal candidate(c, SmallObjectNameBuffer::kSize, 4);
    copy_name(wanted.addr(), name);
    c.icall_cdecl(site(1), guest_addr::Crt_strupr, wanted.addr());
    for (uint32_t i = 0; i < registry_count(); ++i) {
      uint32_t area = registry_area(registry, i);
      // The name's address comes back in eax, so it has to be copied before the next call.
      c.vcall(site(2), area, SmallObject::kSlotName);
      copy_name(candidate.addr(), c.g_eax);
      c.icall_cdecl(site(3), guest_addr::Crt_strupr, candidate.addr());
      if (guest_string(candidate.addr()) == guest_string(wanted.addr())) {
        found = area;
        break;
      }
    }
  }
  c.g_eax = found;
  c.ret(4);
}

// (force), cdecl: the area that holds the active character, cached until asked with force.
GUEST_FUNCTION(0x24300, FindSmallObjectAtCharacter) {
  uint32_t force = c.arg(0);
  if (ld32(guest_data::ActiveCharacter) == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  uint32_t cached = ld32(guest_data::SmallObjectAtCharacter);
  if (cached != 0 && force == 0) {
    c.g_eax = cached;
    c.ret(0);
    return;
  }
  uint32_t found;
  {
    GuestLocal point(c, Vec4::kSize, 4);
    uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
    // The search gets a copy of the position, so the scene object's own vector is not handed out.
    guest_copy(point.addr(), scene + SceneObjectPosition::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::AssetManager_SmallObjectAtPoint, guest_data::AssetManager, point.addr());
    found = c.g_eax;
  }
  // The result replaces the cache even when it is 0, so a forced search can also empty it.
  st32(guest_data::SmallObjectAtCharacter, found);
  c.g_eax = found;
  c.ret(0);
}

// The area to return to: the hub section of the two hub packages, else the current area, else
// the area recorded last in the game progress.
GUEST_FUNCTION(0x24710, GetReturnSmallObject) {
  c.icall(site(1), guest_addr::GameState_AreaAtCharacter);
  uint32_t current = c.g_eax;
  // An area whose first number is 0 is treated like no area at all and leads to the one held by
  // the game progress.
  if (current != 0 && ld32(current + SmallObject::kNumberA) != 0) {
    uint32_t package = ld32(current + SmallObject::kPackageKey);
    uint32_t section = ld32(current + SmallObject::kSectionKey);
    if (package == SmallObject::kReturnPackageA && section != SmallObject::kReturnSectionA) {
      // The lookup's result is the answer as it stands: when the hub section is not registered
      // this gives 0, without falling back on the current area.
      c.call_this(site(2), FindSmallObjectByKeys, guest_data::SmallObjectRegistry, SmallObject::kReturnPackageA,
                  SmallObject::kReturnSectionA);
    } else if (package == SmallObject::kReturnPackageB && section != SmallObject::kReturnSectionB) {
      c.call_this(site(3), FindSmallObjectByKeys, guest_data::SmallObjectRegistry, SmallObject::kReturnPackageB,
                  SmallObject::kReturnSectionB);
    } else {
      c.g_eax = current;
    }
    c.ret(0);
    return;
  }
  c.icall_this(site(4), guest_addr::SmallObject_GetRegistered, guest_data::GameProgress);
  c.ret(0);
}

// ---------------------------------------------------------------------------------------------
// The record and the small accessors
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x23320, SmallObject_SetRecordWords) {
  record_set(record_of_index(ld32(c.g_ecx + SmallObject::kIndex)), c.arg(0), c.arg(1));
  c.ret(8);
}

// The override comes from the global kind; while that global is 0, the record keeps the override
// it had.
GUEST_FUNCTION(0x23350, SmallObject_SetRecordWord0) {
  record_set(record_of_index(ld32(c.g_ecx + SmallObject::kIndex)), c.arg(0), ld32(guest_data::LastSpawnedCharacterKind));
  c.ret(4);
}

// Here this is the record itself, not the area.
GUEST_FUNCTION(0x22CF0, SmallObjectRecord_Set) {
  record_set(c.g_ecx, c.arg(0), c.arg(1));
  c.ret(8);
}

GUEST_FUNCTION(0x22D10, SmallObjectRecord_SetWithGlobal) {
  record_set(c.g_ecx, c.arg(0), ld32(guest_data::LastSpawnedCharacterKind));
  c.ret(4);
}

// Gives the stored word unchanged; SmallObject_GetRecordValue is the one that follows a plain
// index into the game progress.
GUEST_FUNCTION(0x23380, SmallObject_GetRecordWord0) {
  c.g_eax = ld32(ld32(c.g_ecx + SmallObject::kRecord) + SmallObjectRecordWords::kWord0);
  c.ret(0);
}

// Word 0 when it is -1 or a typed ID; for a plain index, the value of its game-progress entry.
// Without an entry the answer is 0 (no entry's word is read).
GUEST_FUNCTION(0x23400, SmallObject_GetRecordValue) {
  uint32_t self = c.g_ecx;
  uint32_t word0 = ld32(ld32(self + SmallObject::kRecord) + SmallObjectRecordWords::kWord0);
  if (word0 == SmallObject::kNone || word0 >= SmallObjectRecordWords::kPlainLimit) {
    c.g_eax = word0;
  } else {
    // A plain index is looked up together with the area's own index, so the same number can lead
    // to different entries in different areas.
    c.icall_this(site(1), guest_addr::GameProgress_FindEntry, guest_data::GameProgress, ld32(self + SmallObject::kIndex),
                 word0);
    c.g_eax = c.g_eax != 0 ? ld32(c.g_eax + ProgressEntryWords::kValue) : 0u;
  }
  c.ret(0);
}

// (out: three words): the area's game-progress entry for its record's word 0.
GUEST_FUNCTION(0x23390, SmallObject_GetProgressEntry) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  // Clearing first means that a failed lookup leaves three zeros in out, next to the answer 0.
  guest_fill32(out, 0u, ProgressEntryWords::kOutWords);
  uint32_t key = ld32(ld32(self + SmallObject::kRecord) + SmallObjectRecordWords::kWord0);
  // Unlike SmallObject_GetRecordValue, which hands -1 back, this one replaces it by kNoKey and
  // still makes a lookup.
  if (key == SmallObject::kNone) key = SmallObjectRecordWords::kNoKey;
  uint32_t index = ld32(self + SmallObject::kIndex);
  // Typed IDs and plain indexes have separate lookup routines; the limit decides between them.
  if (key >= SmallObjectRecordWords::kPlainLimit) {
    c.icall_this(site(1), guest_addr::GameProgress_FindEntryById, guest_data::GameProgress, index, key);
  } else {
    c.icall_this(site(2), guest_addr::GameProgress_FindEntry, guest_data::GameProgress, index, key);
  }
  uint32_t entry = c.g_eax;
  if (entry != 0) {
    st32(out + ProgressEntryOut::kA, ld32(entry + ProgressEntryWords::kA));
    st32(out + ProgressEntryOut::kB, ld32(entry + ProgressEntryWords::kB));
    st32(out + ProgressEntryOut::kC, ld32(entry + ProgressEntryWords::kC));
  }
  c.g_eax = entry != 0 ? 1u : 0u;
  c.ret(4);
}

// (kind): one counter for kinds 2 to 9, else the sum of the eight.
GUEST_FUNCTION(0x23480, SmallObject_GetRecordCounter) {
  uint32_t record = ld32(c.g_ecx + SmallObject::kRecord);
  uint32_t kind = c.arg(0);
  uint32_t value = 0;
  if (counted_kind(kind)) {
    // The kind is used as the index without subtracting the first kind, so kind 2 lies 8 bytes
    // after kCounters.
    value = ld32(record + SmallObjectRecordWords::kCounters + 4 * kind);
  } else {
    for (uint32_t k = SmallObjectRecordWords::kFirstCountedKind; k <= SmallObjectRecordWords::kLastCountedKind; ++k) {
      value += ld32(record + SmallObjectRecordWords::kCounters + 4 * k);
    }
  }
  c.g_eax = value;
  c.ret(4);
}

// (value, kind): a kind outside 2 to 9 writes the kind-2 counter.
GUEST_FUNCTION(0x234C0, SmallObject_SetRecordCounter) {
  uint32_t record = ld32(c.g_ecx + SmallObject::kRecord);
  uint32_t kind = c.arg(1);
  if (!counted_kind(kind)) kind = SmallObjectRecordWords::kFirstCountedKind;
  st32(record + SmallObjectRecordWords::kCounters + 4 * kind, c.arg(0));
  c.ret(8);
}

// Answers the address of the table inside the area, so it is valid for as long as the area is.
GUEST_FUNCTION(0x22C50, SmallObject_GetMember240) {
  c.g_eax = c.g_ecx + SmallObject::kNodeTable;
  c.ret(0);
}

// The table's answer stays in eax and becomes the result.
GUEST_FUNCTION(0x23460, SmallObject_CallMember240) {
  c.icall_this(site(1), guest_addr::NodeTable_Get, c.g_ecx + SmallObject::kNodeTable, c.arg(0));
  c.ret(4);
}

// (key1, key2, after): key2 = -1 asks for any second key.
GUEST_FUNCTION(0x23430, SmallObject_CallMember240WithId) {
  uint32_t key2 = c.arg(1);
  // The caller's -1 is translated because the table search has its own value for "any".
  if (key2 == SmallObject::kNone) key2 = SmallObjectKeys::kAnySecondKey;
  c.icall_this(site(1), guest_addr::NodeTable_FindNextByKeys, c.g_ecx + SmallObject::kNodeTable, c.arg(0), key2,
               c.arg(2));
  c.ret(12);
}

// A non-zero override goes before the default kind. The three special kinds are then replaced by
// the global display code, whichever of the two words they came from.
GUEST_FUNCTION(0x22C60, SmallObject_GetKind) {
  uint32_t kind = ld32(c.g_ecx + SmallObject::kKindOverride);
  if (kind == 0) kind = ld32(c.g_ecx + SmallObject::kDefaultKind);
  if (kind == SmallObject::kKindA || kind == SmallObject::kKindB || kind == SmallObject::kKindC) {
    kind = ld32(guest_data::DisplayCode);
  }
  c.g_eax = kind;
  c.ret(0);
}

// Puts the area back on its default kind; record_set's override is a different word, in the
// record, and stays.
GUEST_FUNCTION(0x230B0, SmallObject_ClearKindOverride) {
  st32(c.g_ecx + SmallObject::kKindOverride, 0);
  c.ret(0);
}

GUEST_FUNCTION(0x22C30, SmallObject_IsRegularSection) {
  c.g_eax = ld32(c.g_ecx + SmallObject::kSectionKey) != SmallObject::kIrregularSection ? 1u : 0u;
  c.ret(0);
}

// One package and section pair has a fixed value and is tested first. For the rest the second
// number must be at least 1, compared as signed, or the answer is -1.
GUEST_FUNCTION(0x22C90, SmallObject_GetAreaTableValue) {
  uint32_t self = c.g_ecx;
  if (ld32(self + SmallObject::kPackageKey) == SmallObject::kFixedValuePackage &&
      ld32(self + SmallObject::kSectionKey) == SmallObject::kFixedValueSection) {
    c.g_eax = SmallObject::kFixedTableValue;
  } else if (lds32(self + SmallObject::kNumberB) < 1) {
    c.g_eax = SmallObject::kNone;
  } else {
    // The first number picks the row and the second the word in it, counted from 0, so the row's
    // word 0 is not reached from here.
    c.g_eax = ld32(guest_data::AreaTableValues + ld32(self + SmallObject::kNumberA) * SmallObject::kAreaTableRowSize +
                   4 * ld32(self + SmallObject::kNumberB));
  }
  c.ret(0);
}

// The signed test sends 0 and negative rows to -1, so word 0 of the table is not read here.
GUEST_FUNCTION(0x22CD0, SmallObject_GetRowTableValue) {
  int32_t row = lds32(c.g_ecx + SmallObject::kNumberA);
  c.g_eax = row < 1 ? SmallObject::kNone : ld32(guest_data::AreaRowValues + 4 * static_cast<uint32_t>(row));
  c.ret(0);
}

// The count starts at 0 in the constructor, and each hold added here is to be taken back by one
// SmallObject_RemoveHold.
GUEST_FUNCTION(0x22DB0, SmallObject_AddHold) {
  st32(c.g_ecx + SmallObject::kHoldCount, ld32(c.g_ecx + SmallObject::kHoldCount) + 1);
  c.ret(0);
}

// Needs an earlier SmallObject_AddHold: the subtraction has no floor, and from 0 it wraps to
// 0xFFFFFFFF.
GUEST_FUNCTION(0x22DC0, SmallObject_RemoveHold) {
  st32(c.g_ecx + SmallObject::kHoldCount, ld32(c.g_ecx + SmallObject::kHoldCount) - 1);
  c.ret(0);
}

// (x, y, z, w): the entry point of the next entry.
GUEST_FUNCTION(0x23510, SmallObject_SetPendingPoint) {
  uint32_t self = c.g_ecx;
  // The flag is or-ed in so that the other flags survive; it tells a point that was set from the
  // zeros left by the constructor.
  st32(self + SmallObject::kFlags, ld32(self + SmallObject::kFlags) | SmallObject::kFlagPendingPoint);
  st32(self + SmallObject::kPendingPoint + Vec4::kX, c.arg(0));
  st32(self + SmallObject::kPendingPoint + Vec4::kY, c.arg(1));
  st32(self + SmallObject::kPendingPoint + Vec4::kZ, c.arg(2));
  st32(self + SmallObject::kPendingPoint + Vec4::kW, c.arg(3));
  c.ret(16);
}

// Starts the load sequence.
GUEST_FUNCTION(0x22FA0, SetFlags188And92) {
  st32(c.g_ecx + SmallObject::kLoadStep, SmallObject::kLoadStepStart);
  st32(c.g_ecx + TaskNodeRec::kRequested, SmallObject::kTaskStateLoading);
  c.g_eax = 1;
  c.ret(0);
}

// The global request word is cleared before the running state is requested, and the answer is
// again a fixed 1.
GUEST_FUNCTION(0x230C0, SmallObject_RequestState3) {
  st32(guest_data::AreaState3RequestWord, 0);
  st32(c.g_ecx + TaskNodeRec::kRequested, SmallObject::kTaskStateRunning);
  c.g_eax = 1;
  c.ret(0);
}

// Zeroes the area's slice of the save-data bit pool.
GUEST_FUNCTION(0x22D50, SmallObject_ClearSaveBits) {
  uint32_t table = c.g_ecx + SmallObject::kNodeTable;
  c.icall_this(site(1), guest_addr::NodeTable_GetSaveSize, table);
  // The size has to be saved here, because the offset call returns its own result in the same
  // register.
  uint32_t count = c.g_eax;
  c.icall_this(site(2), guest_addr::NodeTable_GetSaveOffset, table);
  c.icall_this(site(3), guest_addr::BitStream_ClearBits, guest_data::SaveBitStream, c.g_eax, count);
  c.ret(0);
}
