/*
 * Tests the small-object functions by running them on hand-built guest memory. Areas, records and
 * strings are laid out at fixed guest addresses, the guest functions they call are replaced by
 * fakes, and a call goes in through call_this or call_std. The result is then read from c.g_eax,
 * from guest memory and from the fakes' recorded arguments. The number compared with the call's
 * own return value is the count of argument bytes the callee pops, 4 per argument. Searches depend
 * on the registry, its count and the area fields agreeing, so these must be filled in before the
 * call.
 */
#include "title/game/game_state/small_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/task_node.h"
#include "title/game/object_core/node_table.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace small_object_test {

// The 0x200 spacing leaves room for a full area of 296 bytes, so writes to one area do not reach
// the next.
constexpr uint32_t kAreas = 0x500000;  // area i at + 0x200 i
// Areas get this address as their vtable, but a table is put there only in the name search test,
// which makes a virtual call.
constexpr uint32_t kVtable = 0x5F0000;
constexpr uint32_t kNameFn = 0x5F1000;
constexpr uint32_t kTexts = 0x5E0000;

uint32_t area(uint32_t i) { return kAreas + 0x200 * i; }

class SmallObjectTest : public GuestTest {
 protected:
  // Registers n plain areas as the constructor leaves the registry.
  void register_areas(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      st32(area(i), kVtable);
      st32(area(i) + SmallObject::kIndex, i);
      // Records are 100 bytes apart and area i owns record i, so the index field and the record
      // pointer must stay in step.
      st32(area(i) + SmallObject::kRecord, guest_data::SmallObjectRecords + 100 * i);
      st32(guest_data::SmallObjectRegistry + 4 * i, area(i));
    }
    // The count bounds the searches. Setting it lower hides the later areas even though their
    // pointers stay in the registry.
    st32(guest_data::SmallObjectRegistryCount, n);
  }
  void keys(uint32_t i, uint32_t package, uint32_t section) {
    st32(area(i) + SmallObject::kPackageKey, package);
    st32(area(i) + SmallObject::kSectionKey, section);
  }
  // Calls a two-argument registry search with the registry as this. A wrong pop count is reported
  // as a failure, but the result register is still handed back for the caller's own check.
  uint32_t on_registry(GuestFn fn, uint32_t a, uint32_t b, int pops) {
    EXPECT_EQ(call_this(fn, guest_data::SmallObjectRegistry, a, b), pops);
    return c.g_eax;
  }
  uint32_t record(uint32_t i) { return guest_data::SmallObjectRecords + 100 * i; }
};

TEST_F(SmallObjectTest, ConstructorRegistersTheAreaAndSetsItsFields) {
  auto& construct = fake(guest_addr::NodeTable_Construct, "NodeTable_Construct");
  auto& bind = fake(guest_addr::NodeTable_Bind, "NodeTable_Bind").pops(4);
  // Starting from 7 rather than 0 makes the derived values visible: the area must land in registry
  // slot 7, hold index 7 and point to the record at 7 * 100 = 700 bytes.
  st32(guest_data::SmallObjectRegistryCount, 7);
  uint32_t self = area(0);
  // The filler pattern exposes fields the constructor does not write. Without it, a forgotten
  // field could pass as 0.
  for (uint32_t off = 0; off < SmallObject::kSize; off += 4) st32(self + off, 0xDDDDDDDDu);
  EXPECT_EQ(call_this(SmallObject_ctor, self), 0);
  EXPECT_EQ(c.g_eax, self);
  // The node table must be constructed before it is bound, and the log checks that order as well
  // as the two calls.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"NodeTable_Construct", "NodeTable_Bind"}));
  EXPECT_EQ(construct.call(0).ecx, self + 240);
  EXPECT_EQ(bind.call(0).ecx, self + 240);
  // The bind argument is the area's own index, 7, which is the count before it was raised to 8.
  EXPECT_EQ(bind.call(0).args[0], 7u);
  EXPECT_EQ(ld32(guest_data::SmallObjectRegistryCount), 8u);
  EXPECT_EQ(ld32(guest_data::SmallObjectRegistry + 4 * 7), self);
  EXPECT_EQ(ld32(self), guest_data::SmallObject_vtable);
  EXPECT_EQ(ld32(self + 200), 7u);
  EXPECT_EQ(ld32(self + 288), guest_data::SmallObjectRecords + 700);
  // Pairs of byte offset and the word expected there. In the last row, +8, +24 and +40 hold the
  // area's own address, while +56 holds the address of the part at +8.
  struct Field {
    uint32_t off, value;
  } fields[] = {{120, 0}, {124, 0}, {128, 0}, {132, 0}, {136, 0}, {148, 0}, {152, 0}, {156, 0}, {160, 0},
                {164, 0}, {172, 1}, {176, 0xFFFFFFFFu}, {180, 1}, {184, 0}, {188, 0}, {192, 0}, {196, 0},
                {204, 0}, {208, 0}, {220, 0xFFFFFFFFu}, {224, 0xFFFFFFFFu}, {228, 0xFFFFFFFFu},
                {232, 0xFFFFFFFFu}, {236, 0xFFFFFFFFu}, {280, 0}, {284, 0}, {292, 0xFFFFFFFFu},
                // The TaskNode part.
                {8, self}, {24, self}, {40, self}, {56, self + 8}, {44, 0}, {88, 4}, {92, 4}, {60, 6}};
  for (const Field& f : fields) EXPECT_EQ(ld32(self + f.off), f.value) << f.off;
  // These two fields are 16 bits wide in the check, so they are kept out of the word table above,
  // where the neighbouring half would be compared too.
  EXPECT_EQ(ld16(self + 168), 0xFFFFu);
  EXPECT_EQ(ld16(self + 212), 0u);
}

TEST_F(SmallObjectTest, CreatorsAllocateTheirSizeAndVtable) {
  fake(guest_addr::NodeTable_Construct);
  fake(guest_addr::NodeTable_Bind).pops(4);
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(area(1));
  struct Case {
    GuestFn fn;
    uint32_t size, vtable;
  } cases[] = {{SmallObjectBase_Create, 140, guest_data::SmallObjectBase_vtable},
               {SmallObject_Create, 296, guest_data::SmallObject_vtable},
               {SmallObjectVariant2f1328_Create, 296, guest_data::SmallObjectVariant2f1328_vtable}};
  for (const Case& k : cases) {
    // Clearing the recorded calls makes call(0) below refer to the current creator instead of the
    // first one.
    alloc.clear();
    // The previous round ended with the allocator returning 0, so a usable address has to be set
    // again.
    alloc.returns(area(1));
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, area(1));
    EXPECT_EQ(alloc.call(0).args[0], k.size);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ld32(area(1)), k.vtable);
    // When allocation fails the creator must return 0 and must not run the constructor on address
    // 0.
    alloc.returns(0);
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // The failed allocations add nothing to the count, and neither does the 140-byte base object.
  EXPECT_EQ(ld32(guest_data::SmallObjectRegistryCount), 2u);  // the two full areas
}

TEST_F(SmallObjectTest, FindByKeysMatchesPackageAndOptionalSection) {
  register_areas(4);
  keys(0, 0x01000010, 0x05000001);
  // Areas 1 to 3 share a package, and areas 2 and 3 share both keys, so the cases can show that
  // the lowest index wins.
  keys(1, 0x01000020, 0x05000001);
  keys(2, 0x01000020, 0x05000002);
  keys(3, 0x01000020, 0x05000002);
  // Section 0 matches any section, so package 0x01000020 alone gives area 1. The third case has
  // area 0's package but another section, and must fail.
  struct Case {
    uint32_t package, section, area, index;
  } cases[] = {{0x01000020, 0, area(1), 1},
               {0x01000020, 0x05000002, area(2), 2},
               {0x01000010, 0x05000002, 0, 0xFFFFFFFFu},
               {0x01000030, 0, 0, 0xFFFFFFFFu}};
  for (const Case& k : cases) {
    EXPECT_EQ(on_registry(FindSmallObjectByKeys, k.package, k.section, 8), k.area) << k.package;
    // The index search reports a miss as 0xFFFFFFFF because 0 is a valid index, while the pointer
    // search can use 0.
    EXPECT_EQ(on_registry(FindSmallObjectIndexByKeys, k.package, k.section, 8), k.index);
  }
  st32(guest_data::SmallObjectRegistryCount, 1);  // only the registered count is searched
  EXPECT_EQ(on_registry(FindSmallObjectByKeys, 0x01000020, 0, 8), 0u);
}

TEST_F(SmallObjectTest, FindIndexByPackageAndByNumbers) {
  register_areas(4);
  st32(area(1) + SmallObject::kPackage, 0x700000);
  // Two areas hold the same package pointer, so the expected index 1 shows that the search stops
  // at the first match.
  st32(area(3) + SmallObject::kPackage, 0x700000);
  EXPECT_EQ(call_this(FindSmallObjectIndexByPackage, guest_data::SmallObjectRegistry, 0x700000u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // Areas 0 and 2 have no package pointer set here. A plain comparison with 0 would accept area 0.
  call_this(FindSmallObjectIndexByPackage, guest_data::SmallObjectRegistry, 0u);  // unloaded areas never match
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(guest_data::SmallObjectRegistryCount, 0);
  call_this(FindSmallObjectIndexByPackage, guest_data::SmallObjectRegistry, 0x700000u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  register_areas(4);
  // The two numbers are consecutive words starting at kNumberA. Areas 0, 2 and 3 get the same
  // pair, so one pair has several matches to step through.
  for (uint32_t i : {0u, 2u, 3u}) put_words(area(i) + SmallObject::kNumberA, {3, 4});
  put_words(area(1) + SmallObject::kNumberA, {3, 5});
  // The last argument is how many matches to skip. For the pair 3, 4 the matches are areas 0, 2
  // and 3, so n = 1 gives area 2 and n = 3 runs out and gives 0.
  struct Case {
    uint32_t b, n, result;
  } cases[] = {{4, 0, area(0)}, {4, 1, area(2)}, {4, 2, area(3)}, {4, 3, 0}, {5, 0, area(1)}, {5, 1, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(FindSmallObjectByNumbers, guest_data::SmallObjectRegistry, 3u, k.b, k.n), 12);
    EXPECT_EQ(c.g_eax, k.result) << k.b << " " << k.n;
  }
}

TEST_F(SmallObjectTest, FindAtCharacterCachesUntilForced) {
  constexpr uint32_t kCharacter = 0x580000, kScene = 0x581000;
  auto& at_point = fake(guest_addr::AssetManager_SmallObjectAtPoint, "AtPoint").pops(4).returns(area(2));
  std::vector<float> seen;
  // The argument is a pointer to four floats. They are copied during the call, so the later check
  // does not depend on that memory staying unchanged.
  at_point.does([&](GuestContext&, const FakeCall& k) { seen = floats_at(k.args[0], 4); });
  // The cached area differs from the one the fake returns, so the result tells whether the cache
  // or a new lookup supplied it.
  st32(guest_data::SmallObjectAtCharacter, area(5));
  EXPECT_EQ(call_std(FindSmallObjectAtCharacter, 1u), 0);  // no character: 0, cache kept
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::SmallObjectAtCharacter), area(5));
  st32(guest_data::ActiveCharacter, kCharacter);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  put_floats(kScene + 200, {1.5f, -2.0f, 3.25f, 1.0f});
  call_std(FindSmallObjectAtCharacter, 0u);
  EXPECT_EQ(c.g_eax, area(5));  // stale cache
  EXPECT_EQ(at_point.count(), 0u);
  // A nonzero argument forces a new lookup even though the cache is filled, and the answer
  // replaces the cached area.
  call_std(FindSmallObjectAtCharacter, 1u);
  EXPECT_EQ(c.g_eax, area(2));
  ASSERT_EQ(at_point.count(), 1u);
  EXPECT_EQ(at_point.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(seen, (std::vector<float>{1.5f, -2.0f, 3.25f, 1.0f}));
  EXPECT_EQ(ld32(guest_data::SmallObjectAtCharacter), area(2));
  at_point.returns(0);
  // 0 means both an empty cache and no area found, so a lookup that finds nothing is repeated on
  // the next call.
  st32(guest_data::SmallObjectAtCharacter, 0);
  call_std(FindSmallObjectAtCharacter, 0u);  // an empty cache asks; 0 is stored too
  EXPECT_EQ(at_point.count(), 2u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SmallObjectTest, ReturnAreaPrefersTheHubSections) {
  register_areas(4);
  // Two packages each get an ordinary section and a preferred one: area 0 leads to area 1 through
  // section 0x0500000C, and area 3 leads to area 2 through section 0x0500000B.
  keys(0, 0x0100005B, 0x05000001);
  keys(1, 0x0100005B, 0x0500000C);
  keys(2, 0x0100005F, 0x0500000B);
  keys(3, 0x0100005F, 0x05000003);
  // A nonzero number is required for the section rule to apply. The last part of the test sets it
  // to 0 to check the other path.
  for (uint32_t i = 0; i < 4; ++i) st32(area(i) + SmallObject::kNumberA, 1);
  auto& current = fake(guest_addr::GameState_AreaAtCharacter, "AreaAtCharacter");
  auto& registered = fake(guest_addr::SmallObject_GetRegistered, "GetRegistered").returns(0x5A0000);
  // An area already in the preferred section returns itself. With no current area the result is
  // 0x5A0000, an address outside the test areas, so the fallback cannot be mistaken for a registry
  // match.
  struct Case {
    uint32_t current, result;
  } cases[] = {{area(0), area(1)}, {area(1), area(1)}, {area(3), area(2)}, {area(2), area(2)}, {0, 0x5A0000}};
  for (const Case& k : cases) {
    current.returns(k.current);
    EXPECT_EQ(call_std(GetReturnSmallObject), 0);
    EXPECT_EQ(c.g_eax, k.result) << k.current;
  }
  st32(area(0) + SmallObject::kNumberA, 0);  // not a numbered area: the recorded one
  current.returns(area(0));
  call_std(GetReturnSmallObject);
  EXPECT_EQ(c.g_eax, 0x5A0000u);
  EXPECT_EQ(registered.call(0).ecx, guest_data::GameProgress);
}

TEST_F(SmallObjectTest, FindByNameComparesInUpperCase) {
  register_areas(3);
  put_vtable(kVtable, {});
  // The search gets an area's name through virtual slot 32, which is 128 bytes into the table.
  st32(kVtable + 4 * 32, kNameFn);
  guest_write_string(kTexts + 0x000, "Forest_Path");
  guest_write_string(kTexts + 0x100, "Cave_Mouth");
  // This name differs from area 1's only in case, so areas 1 and 2 both match and the lower index
  // must win.
  guest_write_string(kTexts + 0x200, "cave_mouth");
  guest_write_string(kTexts + 0x300, "CAVE_mouth");
  guest_write_string(kTexts + 0x400, "Cave");
  // The fake works out which area is asking from its address: area 1 is 0x200 past kAreas, which
  // gives index 1 and the text at kTexts + 0x100.
  auto& name = fake(kNameFn, "slot32").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = kTexts + 0x100 * ((k.ecx - kAreas) / 0x200);
  });
  EXPECT_EQ(call_this(FindSmallObjectByName, guest_data::SmallObjectRegistry, kTexts + 0x300), 4);
  EXPECT_EQ(c.g_eax, area(1));
  EXPECT_EQ(guest_string(kTexts + 0x100), "Cave_Mouth");  // the area's own text is left alone
  EXPECT_EQ(guest_string(kTexts + 0x300), "CAVE_mouth");
  // "Cave" is a prefix of two area names, yet nothing may match, because whole names are compared.
  call_this(FindSmallObjectByName, guest_data::SmallObjectRegistry, kTexts + 0x400);
  EXPECT_EQ(c.g_eax, 0u);
  // The first search stops at area 1 after two names. The second finds nothing and asks all three
  // areas.
  EXPECT_EQ(name.count(), 2u + 3u);
}

TEST_F(SmallObjectTest, FindByPackageNameComparesTheFifthPathField) {
  register_areas(3);
  keys(0, 0x01000010, 0);
  keys(1, 0x01000020, 0);
  keys(2, 0x01000030, 0);
  constexpr uint32_t kManager = 0x590000, kEntries = 0x591000;
  st32(guest_data::PackageManager, kManager);
  // The doubled separator after the drive gives an empty field that is not counted. The fields are
  // d:, data, levels, pkg, forest and x, so field 4, counted from 0, is forest.
  guest_write_string(kTexts + 0x000, "d:\\\\data\\levels\\pkg\\forest\\x");
  guest_write_string(kTexts + 0x100, "d:\\data\\levels\\pkg\\cave");
  guest_write_string(kTexts + 0x200, "cave");
  st32(kEntries + 0x20, kTexts + 0x000);
  st32(kEntries + 0x40, kTexts + 0x100);
  fake(guest_addr::PackageManager_FindEntry, "FindEntry").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.ecx, kManager);
    // Area 2's package has no entry, so the search has to pass over it without reading a path.
    g.g_eax = k.args[0] == 0x01000010u ? kEntries + 0x20 : k.args[0] == 0x01000020u ? kEntries + 0x40 : 0;
  });
  // The strings: a slot holds the guest address of a copy made by the test.
  uint32_t heap = 0x5C0000;
  fake(guest_addr::RefString_InitFromCStr, "Init").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    guest_write_string(heap, guest_string(k.args[0]));
    st32(g.g_ecx, heap);
    heap += 0x100;
  });
  // The arguments are the output string slot, the field number, the separator and a final 0. The
  // wanted field is 4, counted from 0.
  auto& token = fake(guest_addr::RefString_GetToken, "Field").pops(16).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[1], 4u);
    EXPECT_EQ(k.args[2], static_cast<uint32_t>('\\'));
    EXPECT_EQ(k.args[3], 0u);
    std::string text = guest_string(ld32(g.g_ecx)), part;
    std::vector<std::string> fields;
    // The loop runs one step past the last character so that the end of the text closes the final
    // field, as cave needs in the second path.
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == '\\') {
        if (!part.empty() || i == text.size()) fields.push_back(part);
        part.clear();
      } else {
        part += text[i];
      }
    }
    guest_write_string(heap, fields.size() > 4 ? fields[4] : "");
    st32(k.args[0], heap);
    heap += 0x100;
  });
  fake(guest_addr::RefString_CompareNoCase, "Differs").pops(4).does([](GuestContext& g, const FakeCall& k) {
    // A match returns 0xFFFFFF00, where just the low byte is 0. The caller must test that byte
    // alone, since the upper bytes of the register are not cleared.
    g.g_eax = guest_string(ld32(g.g_ecx)) == guest_string(ld32(k.args[0])) ? 0xFFFFFF00u : 1u;
  });
  auto& release = fake(guest_addr::RefString_Release, "Release");
  EXPECT_EQ(call_this(FindSmallObjectByPackageName, guest_data::SmallObjectRegistry, kTexts + 0x200), 4);
  EXPECT_EQ(c.g_eax, area(1));
  EXPECT_EQ(token.count(), 2u);
  EXPECT_EQ(release.count(), 5u);  // two per area compared, then the name
  EXPECT_EQ(call_log().back(), "Release");
  guest_write_string(kTexts + 0x200, "desert");
  clear_calls();
  call_this(FindSmallObjectByPackageName, guest_data::SmallObjectRegistry, kTexts + 0x200);
  EXPECT_EQ(c.g_eax, 0u);
  // The failed search also compares areas 0 and 1 and skips area 2, so it releases 2 * 2 + 1 = 5
  // strings and leaks none on the miss path.
  EXPECT_EQ(release.count(), 5u);
}

TEST_F(SmallObjectTest, RecordWordsAndCounters) {
  register_areas(3);
  st32(area(2) + SmallObject::kRecord, record(2));
  st32(record(2) + 4, 0x33);
  EXPECT_EQ(call_this(SmallObject_SetRecordWords, area(2), 0x41000007u, 0u), 8);
  EXPECT_EQ(ld32(record(2)), 0x41000007u);
  EXPECT_EQ(ld32(record(2) + 4), 0x33u);  // 0 leaves word 1
  call_this(SmallObject_SetRecordWords, area(2), 5u, 6u);
  EXPECT_EQ(ld32(record(2) + 4), 6u);
  // This setter takes one argument and fills word 1 from the global. With 0 there, word 1 keeps
  // its earlier value 6; with 4 it becomes 4.
  st32(guest_data::LastSpawnedCharacterKind, 0);
  EXPECT_EQ(call_this(SmallObject_SetRecordWord0, area(2), 9u), 4);
  EXPECT_EQ(ld32(record(2)), 9u);
  EXPECT_EQ(ld32(record(2) + 4), 6u);
  st32(guest_data::LastSpawnedCharacterKind, 4);
  call_this(SmallObject_SetRecordWord0, area(2), 10u);
  EXPECT_EQ(ld32(record(2) + 4), 4u);
  // The two record functions take the record itself as this, not the area, so they are tried on
  // memory outside the record table.
  constexpr uint32_t kLoose = 0x5B0000;
  EXPECT_EQ(call_this(SmallObjectRecord_Set, kLoose, 1u, 2u), 8);
  // The global is still 4 from the step above, which is why word 1 of this record is expected to
  // be 4.
  EXPECT_EQ(call_this(SmallObjectRecord_SetWithGlobal, kLoose + 100, 3u), 4);
  EXPECT_EQ(ld32(kLoose), 1u);
  EXPECT_EQ(ld32(kLoose + 4), 2u);
  EXPECT_EQ(ld32(kLoose + 100), 3u);
  EXPECT_EQ(ld32(kLoose + 104), 4u);
  EXPECT_EQ(call_this(SmallObject_GetRecordWord0, area(2)), 0);
  EXPECT_EQ(c.g_eax, 10u);
  // Counters of kinds 2 to 9 at +56..+84.
  for (uint32_t k = 2; k <= 9; ++k) st32(record(2) + 48 + 4 * k, k * 10);
  // Kinds 2 to 9 return their own counter. Other kinds, including 0xFFFFFFFF, return the sum of
  // the eight counters: 20 + 30 + ... + 90 = 440.
  struct Get {
    uint32_t kind, value;
  } gets[] = {{2, 20}, {9, 90}, {1, 440}, {10, 440}, {0xFFFFFFFFu, 440}};
  for (const Get& g : gets) {
    EXPECT_EQ(call_this(SmallObject_GetRecordCounter, area(2), g.kind), 4);
    EXPECT_EQ(c.g_eax, g.value) << g.kind;
  }
  // The value comes first and the kind second. Kind 12 is outside 2 to 9 and goes to the counter
  // of kind 2 at +56, unlike the getter, which returns the sum for such kinds.
  EXPECT_EQ(call_this(SmallObject_SetRecordCounter, area(2), 77u, 12u), 8);
  EXPECT_EQ(ld32(record(2) + 56), 77u);
  call_this(SmallObject_SetRecordCounter, area(2), 5u, 9u);
  EXPECT_EQ(ld32(record(2) + 84), 5u);
  // +88 is the word right after the counter of kind 9, so it must stay untouched by both writes.
  EXPECT_EQ(ld32(record(2) + 88), 0u);
}

TEST_F(SmallObjectTest, RecordValueAndProgressEntry) {
  register_areas(4);
  constexpr uint32_t kEntry = 0x5B0000;
  // Words 1 to 3 are what the progress lookup copies out, and word 6, at byte 24, is the value the
  // record lookup returns. Distinct numbers show which word was read.
  put_words(kEntry, {0, 0xA, 0xB, 0xC, 0, 0, 0x66});
  auto& find = fake(guest_addr::GameProgress_FindEntry, "FindEntry").pops(8).returns(kEntry);
  auto& by_id = fake(guest_addr::GameProgress_FindEntryById, "FindEntryById").pops(8).returns(kEntry);
  // 0xFFFFFFFF and 0x41000002 are returned as they stand. The number 5 is instead used as a key,
  // and the result comes from the entry found.
  struct Case {
    uint32_t word0, value;
    bool asks;
  } cases[] = {{0xFFFFFFFFu, 0xFFFFFFFFu, false}, {0x41000002u, 0x41000002u, false}, {5, 0x66, true}};
  for (const Case& k : cases) {
    st32(record(3), k.word0);
    find.clear();
    EXPECT_EQ(call_this(SmallObject_GetRecordValue, area(3)), 0);
    EXPECT_EQ(c.g_eax, k.value);
    EXPECT_EQ(find.count(), k.asks ? 1u : 0u);
  }
  // Calls are cleared before each case and only the last case asks, so call(0) is its lookup, with
  // area index 3 and key 5.
  EXPECT_EQ(find.call(0).ecx, guest_data::GameProgress);
  EXPECT_EQ(find.call(0).args[0], 3u);
  EXPECT_EQ(find.call(0).args[1], 5u);
  constexpr uint32_t kOut = 0x5B1000;
  // Word 0 picks the lookup: 7 searches by number, 0x41000009 by id, and 0xFFFFFFFF by the
  // substitute id 0x4A000000.
  struct EntryCase {
    uint32_t word0;
    const char* by;
    uint32_t key;
  } entries[] = {{0xFFFFFFFFu, "FindEntryById", 0x4A000000u}, {0x41000009u, "FindEntryById", 0x41000009u},
                 {7, "FindEntry", 7}};
  for (const EntryCase& k : entries) {
    st32(record(3), k.word0);
    clear_calls();
    // The nines are refilled each round so that output left by the previous case cannot pass for a
    // fresh copy.
    put_words(kOut, {9, 9, 9});
    EXPECT_EQ(call_this(SmallObject_GetProgressEntry, area(3), kOut), 4);
    EXPECT_EQ(c.g_eax, 1u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{k.by}));
    const FakeCall& call = std::string(k.by) == "FindEntry" ? find.call(0) : by_id.call(0);
    EXPECT_EQ(call.args[0], 3u);
    EXPECT_EQ(call.args[1], k.key);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kOut + 4 * i), 0xAu + i);
  }
  // The record still holds 7, so this goes through FindEntry, which now finds nothing. The output
  // must be zeroed rather than left with its old contents.
  find.returns(0);
  put_words(kOut, {9, 9, 9});
  call_this(SmallObject_GetProgressEntry, area(3), kOut);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kOut + 4 * i), 0u);
}

TEST_F(SmallObjectTest, KindAndTableValues) {
  register_areas(1);
  uint32_t a = area(0);
  st32(guest_data::DisplayCode, 0x42);
  // A nonzero override replaces the default. If the kind chosen that way is 1, 7 or 8, DisplayCode
  // is returned instead: override 8 with default 3 gives 0x42, while override 5 with default 7
  // gives 5.
  struct Kind {
    uint32_t override_kind, default_kind, result;
  } kinds[] = {{0, 7, 0x42}, {0, 3, 3}, {5, 7, 5}, {8, 3, 0x42}, {1, 2, 0x42}, {0, 9, 9}};
  for (const Kind& k : kinds) {
    st32(a + SmallObject::kKindOverride, k.override_kind);
    st32(a + SmallObject::kDefaultKind, k.default_kind);
    EXPECT_EQ(call_this(SmallObject_GetKind, a), 0);
    EXPECT_EQ(c.g_eax, k.result) << k.override_kind << " " << k.default_kind;
  }
  call_this(SmallObject_ClearKindOverride, a);
  EXPECT_EQ(ld32(a + SmallObject::kKindOverride), 0u);

  // A row of the area table is 44 bytes, or 11 words, so row 2, column 3 is at 88 + 12 = 100. The
  // row table has one word per row.
  st32(guest_data::AreaTableValues + 44 * 2 + 4 * 3, 0x1234);
  st32(guest_data::AreaRowValues + 4 * 2, 0x5678);
  // The first case has a fixed result that comes ahead of the column check. Otherwise column 0
  // gives 0xFFFFFFFF. Row 0 gives 0xFFFFFFFF from the row table alone; the area table still reads
  // it.
  struct Table {
    uint32_t package, section;
    int32_t row, col;
    uint32_t area_value, row_value;
  } tables[] = {{0x0100005F, 0x0500000D, 0, 0, 0x28000821u, 0xFFFFFFFFu},
                {0x01000001, 0x05000001, 2, 3, 0x1234, 0x5678},
                {0x01000001, 0x05000001, 2, 0, 0xFFFFFFFFu, 0x5678},
                {0x01000001, 0x05000001, 0, 3, 0x4321, 0xFFFFFFFFu}};  // row 0 reads row 0
  st32(guest_data::AreaTableValues + 4 * 3, 0x4321);
  for (const Table& k : tables) {
    keys(0, k.package, k.section);
    st32(a + SmallObject::kNumberA, static_cast<uint32_t>(k.row));
    st32(a + SmallObject::kNumberB, static_cast<uint32_t>(k.col));
    call_this(SmallObject_GetAreaTableValue, a);
    EXPECT_EQ(c.g_eax, k.area_value) << k.row << "," << k.col;
    call_this(SmallObject_GetRowTableValue, a);
    EXPECT_EQ(c.g_eax, k.row_value) << k.row;
  }
  // Sections 0x0500000A and 0x0500000B lie on either side of the rule: the first is not regular
  // and the second is. The package is the same in both.
  keys(0, 1, 0x0500000A);
  call_this(SmallObject_IsRegularSection, a);
  EXPECT_EQ(c.g_eax, 0u);
  keys(0, 1, 0x0500000B);
  call_this(SmallObject_IsRegularSection, a);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(SmallObjectTest, SmallSetters) {
  register_areas(1);
  uint32_t a = area(0);
  call_this(SmallObject_AddHold, a);
  call_this(SmallObject_AddHold, a);
  call_this(SmallObject_RemoveHold, a);
  EXPECT_EQ(ld32(a + SmallObject::kHoldCount), 1u);
  // Two bits are set beforehand to show that the setter adds 0x40 and keeps the others: 0x3
  // becomes 0x43.
  st32(a + SmallObject::kFlags, 0x3);
  // The coordinates are passed as raw float bits: 0x3F800000 is 1.0, 0x40000000 is 2.0 and
  // 0x40400000 is 3.0.
  EXPECT_EQ(call_this(SmallObject_SetPendingPoint, a, 0x3F800000u, 0x40000000u, 0x40400000u, 0x3F800000u), 16);
  EXPECT_EQ(ld32(a + SmallObject::kFlags), 0x43u);
  EXPECT_EQ(floats_at(a + 152, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(call_this(SetFlags188And92, a), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(a + 188), 1u);
  EXPECT_EQ(ld32(a + 92), 2u);
  // The request word starts nonzero so that its reset to 0 can be seen.
  st32(guest_data::AreaState3RequestWord, 5);
  call_this(SmallObject_RequestState3, a);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(a + 92), 3u);
  EXPECT_EQ(ld32(guest_data::AreaState3RequestWord), 0u);
  call_this(SmallObject_GetMember240, a);
  // The result is the address of the table embedded at +240, not a pointer loaded from there.
  EXPECT_EQ(c.g_eax, a + 240);
}

TEST_F(SmallObjectTest, NodeTableForwarders) {
  register_areas(1);
  uint32_t a = area(0);
  auto& get = fake(guest_addr::NodeTable_Get, "Get").pops(4).returns(0x77);
  EXPECT_EQ(call_this(SmallObject_CallMember240, a, 3u), 4);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(get.call(0).ecx, a + 240);
  EXPECT_EQ(get.call(0).args[0], 3u);
  auto& next = fake(guest_addr::NodeTable_FindNextByKeys, "Next").pops(12).returns(4);
  EXPECT_EQ(call_this(SmallObject_CallMember240WithId, a, 0x41000010u, 0xFFFFFFFFu, 2u), 12);
  EXPECT_EQ(c.g_eax, 4u);
  // The id 0xFFFFFFFF passed as the second argument is replaced by 0x42000001 before the table is
  // asked. The second call shows that a given id goes through unchanged.
  EXPECT_EQ(next.call(0).args[1], 0x42000001u);
  EXPECT_EQ(next.call(0).args[2], 2u);
  call_this(SmallObject_CallMember240WithId, a, 0x41000010u, 0x42000022u, 0xFFFFFFFFu);
  EXPECT_EQ(next.call(1).args[1], 0x42000022u);
  // The save slice: offset and size through the table, cleared on the save bit stream.
  fake(guest_addr::NodeTable_GetSaveOffset, "Offset").returns(0x1000);
  fake(guest_addr::NodeTable_GetSaveSize, "Size").returns(0x80);
  auto& clear = fake(guest_addr::BitStream_ClearBits, "ClearBits").pops(8);
  EXPECT_EQ(call_this(SmallObject_ClearSaveBits, a), 0);
  ASSERT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.call(0).ecx, guest_data::SaveBitStream);
  // Offset and size have different values, so swapping the two arguments would fail the check.
  EXPECT_EQ(clear.call(0).args[0], 0x1000u);
  EXPECT_EQ(clear.call(0).args[1], 0x80u);
}

}  // namespace small_object_test
