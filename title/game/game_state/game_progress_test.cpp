/*
 * Runs the progress functions on guest memory laid out by hand and checks the result register, the
 * words written and the argument bytes each call removes, which call_this returns. The fixture
 * builds areas, a registry and entries, while fakes replace engine calls and record their
 * arguments, stack pointers and order. Most offsets are plain numbers and not the header's
 * constants, so a changed constant makes a test fail. Searches see only entries below the count,
 * which a test has to set apart from filling the entries.
 */
#include "title/game/game_state/game_progress.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/game_state/small_object.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"

namespace game_progress_test {

constexpr uint32_t kGp = guest_data::GameProgress;
// The spacing leaves room for 64 areas before the method table at 0x510000.
constexpr uint32_t kAreas = 0x500000;  // area i at + 0x400 i
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kNameFn = 0x511000;
constexpr uint32_t kTexts = 0x520000;

uint32_t area(uint32_t i) { return kAreas + 0x400 * i; }
uint32_t entry(uint32_t i) { return kGp + 20 + 32 * i; }

class GameProgressTest : public GuestTest {
 protected:
  // Builds one area for each package key, in list order, so an area's position in the list is also
  // its index and its registry slot. The registry count is set to match.
  void areas(std::initializer_list<uint32_t> packages) {
    uint32_t i = 0;
    for (uint32_t p : packages) {
      st32(area(i), kVtable);
      st32(area(i) + SmallObject::kIndex, i);
      st32(area(i) + SmallObject::kPackageKey, p);
      st32(guest_data::SmallObjectRegistry + 4 * i, area(i));
      ++i;
    }
    st32(guest_data::SmallObjectRegistryCount, i);
    // All areas share one method table, so a single name function serves them all and has to tell
    // them apart by ecx.
    st32(kVtable + 4 * 32, kNameFn);
  }
  // Fills only the keys, tag and value; the other words keep what memory held. The entry count is
  // not raised, so count must be called too before a search can see the entry.
  void put_entry(uint32_t i, int16_t key1, int16_t key2, uint32_t tag, uint32_t value) {
    st16(entry(i), static_cast<uint16_t>(key1));
    st16(entry(i) + 2, static_cast<uint16_t>(key2));
    st32(entry(i) + 16, tag);
    st32(entry(i) + 24, value);
  }
  void count(uint32_t n) { st32(kGp + 16, n); }
};

TEST_F(GameProgressTest, SignatureSumsNamesKeysAndTerms) {
  areas({0x01000010u, 0x01000020u, 0x01000030u});
  guest_write_string(kTexts, "AB");
  // The literal is split because a hex escape takes in every hex digit that follows, and "c" is
  // one. The 0xFF byte is there to prove that name bytes are added with their sign.
  guest_write_string(kTexts + 0x10, "a\xff" "c");
  fake(kNameFn, "name").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.ecx == area(0) ? kTexts : k.ecx == area(1) ? kTexts + 0x10 : 0u;  // area 2 has no name
  });
  // Each term is nonzero, so leaving one out of the sum would change the result.
  fake(guest_addr::GameProgress_SaveLayoutValue, "RecordTerm").returns(0x100);
  fake(guest_addr::ProgressFlags_SaveLayoutValue, "FlagsTerm").returns(0x200);
  fake(guest_addr::MapState_BitCount, "ScreenTerm").returns(0x300);
  EXPECT_EQ(call_this(GameProgress_ComputeSignature, kGp), 0);
  // Area 0 (i = 0) adds nothing for its bytes; area 1: j = 1 -> -1 x 1 x 1, j = 2 -> 'c' x 2 x 1.
  uint32_t want = GameProgressLayout::kSignatureSeed + 0x01000010u + (0u - 1u) + 99u * 2u + 0x01000020u + 0x01000030u +
                  3u + GameProgressLayout::kSignatureAddendA + 0x100u + 0x200u + GameProgressLayout::kSignatureAddendB +
                  0x300u;
  // In the expected sum the 3 is the registry count. The 'a' of the second name is missing because
  // its position is 0.
  EXPECT_EQ(c.g_eax, want);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"name", "name", "name", "RecordTerm", "FlagsTerm", "ScreenTerm"}));
}

TEST_F(GameProgressTest, ResetStartsANewGame) {
  areas({0x01000010u});
  // With no names, the signature depends only on the package key, the count and the fixed terms.
  fake(kNameFn).returns(0);
  fake(guest_addr::GameProgress_SaveLayoutValue).returns(1);
  fake(guest_addr::ProgressFlags_SaveLayoutValue).returns(2);
  fake(guest_addr::MapState_BitCount).returns(3);
  // The fake takes its one argument off the stack, as pops(4) says; otherwise the stack pointer
  // check after the reset would fail.
  auto& date = fake(guest_addr::EngineApplication_GetLocalDateTime, "Date").pops(4).does([](GuestContext& g, const FakeCall& k) {
    st16(k.args[0], 2026);
    g.g_eax = 1;
  });
  auto& bits = fake(guest_addr::MapState_Reset, "ScreenBits");
  auto& record = fake(guest_addr::GameProgressRecord_Reset, "RecordReset");
  auto& flags = fake(guest_addr::ProgressFlags_ClearAll, "FlagsClear");
  auto& extra = fake(guest_addr::TwoBitIdStates_Clear, "ExtraClear");
  auto& word = fake(guest_addr::ShopOffer_StoreMask, "SaveWord").pops(4);
  auto& rebuild = fake(guest_addr::RewardTable_Load, "ResetFromProgress").pops(4);
  st32(guest_data::StartAreaIndex, 7);
  st32(guest_data::MainScreenObjectPtr, 0x530000);
  // The fields are filled with junk first, so a zero found later must have been written by the
  // reset. The taken word goes back to 0 on the next line, as a nonzero one would stop the
  // signature from being stored.
  for (uint32_t off : {4u, 8u, 12u, 16u, 8212u, 8224u, 8228u}) st32(kGp + off, 0xDD);
  st32(kGp + 4, 0);
  st32(kGp + 8608 + 100, 0xFFFF);
  st32(kGp + 24992, 0x44);
  // Record 5 starts at 5 x 100 = 500 bytes. It is filled with junk so that every word checked
  // below has to come from the reset.
  uint32_t rec5 = guest_data::SmallObjectRecords + 500;
  for (uint32_t off = 0; off < 100; off += 4) st32(rec5 + off, 0xDDDDDDDDu);
  uint32_t esp0 = c.g_esp;
  EXPECT_EQ(call_this(GameProgress_Reset, kGp), 0);
  EXPECT_EQ(c.g_esp, esp0);
  // Kept for the comparison after the second reset.
  uint32_t signature = ld32(kGp);
  EXPECT_EQ(ld32(kGp + 4), 1u);
  EXPECT_EQ(date.call(0).ecx, guest_data::GameApplicationInstance);
  EXPECT_EQ(date.call(0).args[0], kGp + 8216);
  EXPECT_EQ(ld16(kGp + 8216), 2026u);
  for (uint32_t off : {12u, 16u, 8212u, 8224u, 8228u}) EXPECT_EQ(ld32(kGp + off), 0u) << off;
  EXPECT_EQ(ld32(kGp + 8608 + 100), 0u);
  EXPECT_EQ(ld32(kGp + 24992), 0u);
  EXPECT_EQ(ld32(kGp + 24996), 0xFFFFFFFFu);
  EXPECT_EQ(bits.call(0).args[0], kGp);
  // Every area record as a new game has it.
  EXPECT_EQ(ld32(rec5), 0xFFFFFFFFu);
  // The word at +0 checked above is not written by the reset itself; it comes from the call to
  // SmallObjectRecord_Set, which is not faked here.
  EXPECT_EQ(ld32(rec5 + 4), 0u);
  for (uint32_t off = 8; off <= 44; off += 4) EXPECT_EQ(ld32(rec5 + off), 0xFFFFFFFFu) << off;
  for (uint32_t off = 48; off <= 84; off += 4) EXPECT_EQ(ld32(rec5 + off), 0u) << off;
  EXPECT_EQ(ld32(rec5 + 88), 0u);
  EXPECT_EQ(ld32(rec5 + 92), 0x7FFFFFFFu);
  EXPECT_EQ(ld32(rec5 + 96), 0xFFFFFFFFu);
  EXPECT_EQ(record.call(0).ecx, kGp + 8232);
  EXPECT_EQ(flags.call(0).ecx, kGp + 8516);
  EXPECT_EQ(extra.call(0).ecx, kGp + 8580);
  EXPECT_EQ(record.call(0).args[0], kGp);  // the owner, removed by the record's reset
  // The stack pointer is one word higher at the flags call, so the owner argument is gone from the
  // stack by then. Equal values on the next line show that neither the flags nor the two-bit
  // states are given an argument.
  EXPECT_EQ(record.call(0).esp + 4, flags.call(0).esp);
  EXPECT_EQ(flags.call(0).esp, extra.call(0).esp);
  EXPECT_EQ(word.call(0).args[0], kGp);
  EXPECT_EQ(rebuild.call(0).ecx, guest_data::RewardTable);
  EXPECT_EQ(ld32(kGp + 8), 7u);
  // A second reset keeps the first signature.
  fake(guest_addr::MapState_BitCount).returns(99);
  // A null main screen must skip the shop offer call. The log of that fake is cleared below so
  // that the first reset's call does not count.
  st32(guest_data::MainScreenObjectPtr, 0);
  word.clear();
  call_this(GameProgress_Reset, kGp);
  // The bit count went from 3 to 99, so the second sum differs from the first; equality here
  // proves that it was not stored.
  EXPECT_EQ(ld32(kGp), signature);
  EXPECT_EQ(ld32(kGp + 4), 1u);
  EXPECT_EQ(word.count(), 0u);
}

TEST_F(GameProgressTest, TotalScalesTheCountsThroughTheX87) {
  // The fake answers through the address it is given, so the 1 reaches the total only if the
  // function reads its local back.
  fake(guest_addr::TestProgressFlag, "TestFlag").pops(8).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.ecx, kGp + 8516);
    EXPECT_EQ(k.args[0], 0x44000084u);
    st32(k.args[1], 1);
    g.g_eax = 1;
  });
  // The four terms are all different, 1 + 5 + 2 + 3 = 11, so a dropped or doubled one shows in the
  // result.
  auto& items = fake(guest_addr::GameProgress_CountItem, "CountItem").pops(4).returns(5);
  fake(guest_addr::GameProgress_GetByte87, "Byte87").returns(2);
  fake(guest_addr::GameProgress_GetByte86, "Byte86").returns(3);
  put_floats(guest_data::Float_2F10E4, {1.0f / 3.0f});
  put_floats(guest_data::FloatHundred, {100.0f});
  EXPECT_EQ(call_this(GameProgress_ComputeTotal, kGp), 0);
  // 11 x 0.33333334f = 3.66666674..., x 100 = 366.666674... -> 366.
  EXPECT_EQ(c.g_eax, 366u);
  EXPECT_EQ(items.call(0).ecx, kGp + 8232);
  EXPECT_EQ(items.call(0).args[0], 0xFFFFFFFFu);
  // 11 x -0.5 x 100 = -550 is exact, and shows that a negative total comes through the conversion
  // with its sign.
  put_floats(guest_data::Float_2F10E4, {-0.5f});
  call_this(GameProgress_ComputeTotal, kGp);
  EXPECT_EQ(c.g_eax, static_cast<uint32_t>(-550));
}

TEST_F(GameProgressTest, RegisteredAreaAndItsNumber) {
  areas({1, 2, 3});
  st32(area(2) + SmallObject::kNumberA, 9);
  st32(kGp + 8, 2);
  call_this(SmallObject_GetRegistered, kGp);
  EXPECT_EQ(c.g_eax, area(2));
  call_this(GameProgress_GetCurrentWord140, kGp);
  EXPECT_EQ(c.g_eax, 9u);
  // Only slots 0 to 2 are filled, so slot 5 is read as an empty one and must give 0.
  st32(kGp + 8, 5);
  call_this(GameProgress_GetCurrentWord140, kGp);
  EXPECT_EQ(c.g_eax, 0u);
  // Index 300 lies beyond the 256 entries, which is fine here: only the address is computed and
  // nothing is read from it.
  EXPECT_EQ(call_this(ArrayElement32, kGp, 300u), 4);
  EXPECT_EQ(c.g_eax, kGp + 20 + 32 * 300);
}

TEST_F(GameProgressTest, EntriesAreFoundBySignExtendedKeys) {
  count(0);
  EXPECT_EQ(call_this(GameProgress_FindEntryIndex, kGp, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // Entries 0 and 2 have the same keys, so the search has to return the lower index.
  put_entry(0, 3, 7, 0, 0);
  put_entry(1, -1, -2, 0, 0);
  put_entry(2, 3, 7, 0, 0);
  count(3);
  // The third case holds the same 16 bits as entry 1 but without the sign extension, so it must
  // miss.
  struct Case {
    uint32_t key1, key2, index;
  } cases[] = {{3, 7, 0}, {0xFFFFFFFFu, 0xFFFFFFFEu, 1}, {0xFFFF, 0xFFFE, 0xFFFFFFFFu}, {3, 8, 0xFFFFFFFFu}};
  for (const Case& k : cases) {
    call_this(GameProgress_FindEntryIndex, kGp, k.key1, k.key2);
    EXPECT_EQ(c.g_eax, k.index);
    EXPECT_EQ(call_this(GameProgress_FindEntry, kGp, k.key1, k.key2), 8);
    EXPECT_EQ(c.g_eax, k.index == 0xFFFFFFFFu ? 0u : entry(k.index));
  }
  // A key above 16 bits never matches: a new entry every time.
  for (uint32_t n = 0; n < 2; ++n) {
    EXPECT_EQ(call_this(GameProgress_FindOrAddEntryIndex, kGp, 0x12345u, 6u), 8);
    EXPECT_EQ(c.g_eax, 3u + n);
  }
  // Both calls with the wide key added an entry, taking the count from 3 to 5.
  EXPECT_EQ(ld32(kGp + 16), 5u);
  EXPECT_EQ(ld16(entry(3)), 0x2345u);
  EXPECT_EQ(ld16(entry(3) + 2), 6u);
  // Keys that are already present return their index and leave the count alone.
  call_this(GameProgress_FindOrAddEntryIndex, kGp, 3u, 7u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kGp + 16), 5u);
}

TEST_F(GameProgressTest, EntriesForObjects) {
  areas({1, 2, 3});
  constexpr uint32_t kObject = 0x540000;
  st32(kObject + 168, area(2));
  // The negative number separates signed from unsigned reads: a plain 16-bit read would look for
  // 0xFFF0 and not find entry 0.
  st16(kObject + 158, 0xFFF0);  // -16
  put_words(kObject + 4, {0xA, 0xB, 0xC});
  count(1);
  // Entry 0 already has the object's keys, area 2 and number -16. The append must add entry 1 all
  // the same, while the later store must go back to entry 0.
  put_entry(0, 2, -16, 0, 0);
  // Junk in the slot shows that the append clears the four words it does not copy.
  for (uint32_t off = 4; off < 32; off += 4) st32(entry(1) + off, 0xDD);
  EXPECT_EQ(call_this(GameProgress_AppendEntryFor, kGp, kObject), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld16(entry(1)), 2u);
  EXPECT_EQ(ld16(entry(1) + 2), 0xFFF0u);
  std::vector<uint32_t> words;
  for (uint32_t off = 4; off < 32; off += 4) words.push_back(ld32(entry(1) + off));
  EXPECT_EQ(words, (std::vector<uint32_t>{0xA, 0xB, 0xC, 0, 0, 0, 0}));
  put_words(kObject + 4, {0x1, 0x2, 0x3});
  EXPECT_EQ(call_this(GameProgress_StoreEntryFor, kGp, kObject), 4);
  EXPECT_EQ(c.g_eax, 0u);  // the first entry with these keys
  EXPECT_EQ(ld32(entry(0) + 4), 1u);
  EXPECT_EQ(ld32(entry(0) + 12), 3u);
  EXPECT_EQ(ld32(kGp + 16), 2u);
  // Another owning area means another key 1, so the same object now gets a new entry at index 2.
  st32(kObject + 168, area(1));
  call_this(GameProgress_StoreEntryFor, kGp, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(entry(2) + 8), 2u);
}

TEST_F(GameProgressTest, NthEntryByTagOwnerAndPredicate) {
  // Areas 1 and 2 share a package and differ only in their section, which lets the cases test the
  // two keys apart.
  areas({0x01000010u, 0x01000020u, 0x01000020u});
  st32(area(1) + SmallObject::kSectionKey, 0x05000001u);
  st32(area(2) + SmallObject::kSectionKey, 0x05000002u);
  put_entry(0, 1, 0, 3, 0);
  // This entry belongs to area 0 with the other package, so none of the searches below may return
  // or count it.
  put_entry(1, 0, 0, 3, 0);
  put_entry(2, 2, 0, 3, 0);
  put_entry(3, 1, 0, 1, 0);
  put_entry(4, 1, 0, 3, 0);
  count(5);
  // With tag 3 the matches are entries 0, 2 and 4, so n = 1 gives 2 and n = 3 finds nothing. Tag 0
  // also lets entry 3 in, which makes four. With area 1's section, entry 2 drops out and n = 1
  // moves on to entry 4.
  struct Case {
    int32_t n;
    uint32_t tag, owner224, result;
  } cases[] = {{0, 3, 0, 0}, {1, 3, 0, 2}, {2, 3, 0, 4}, {3, 3, 0, 0xFFFFFFFFu}, {-1, 3, 0, 3}, {-1, 0, 0, 4},
               {-1, 3, 0xFFFFFFFFu, 3}, {1, 3, 0x05000001u, 4}, {-1, 3, 0x05000002u, 1}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(GameProgress_FindNthEntryIndex, kGp, static_cast<uint32_t>(k.n), k.tag, 0x01000020u, k.owner224,
                        0u, 0u),
              24);
    EXPECT_EQ(c.g_eax, k.result) << k.n << " " << k.tag << " " << k.owner224;
  }
  EXPECT_EQ(call_this(GameProgress_CountEntries, kGp, 3u, 0x01000020u, 0u, 0u, 0u), 20);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_EQ(call_this(GameProgress_FindNthEntry, kGp, 1u, 3u, 0x01000020u, 0u, 0u, 0u), 24);
  EXPECT_EQ(c.g_eax, entry(2));
  call_this(GameProgress_FindNthEntry, kGp, 5u, 3u, 0x01000020u, 0u, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // The predicate sees the entry and its argument.
  auto& pred = fake(0x560000, "pred").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == entry(4); });
  call_this(GameProgress_FindNthEntryIndex, kGp, 0u, 3u, 0x01000020u, 0u, 0x560000u, 0x99u);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(pred.call(0).args[1], 0x99u);
  // Three calls, for entries 0, 2 and 4: entry 1 fails on its package and entry 3 on its tag
  // before the predicate is reached.
  EXPECT_EQ(pred.count(), 3u);
  count(0);
  call_this(GameProgress_CountEntries, kGp, 0u, 0x01000020u, 0u, 0u, 0u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GameProgressTest, FindByIdSearchesOnlyAsManyEntriesAsAreTagged) {
  for (uint32_t i = 0; i < 10; ++i) put_entry(i, 4, 0, 0, 0x70 + i);
  // Two tagged entries set the limit to 2, so only indices 0 and 1 are searched, though the tags
  // are on 5 and 9. Value 0x71 is found at index 1, while 0x75 at index 5 is out of reach.
  st32(entry(5) + 16, 1);
  st32(entry(9) + 16, 1);
  count(10);
  struct Case {
    uint32_t key1, value, result;
  } cases[] = {{4, 0x71, entry(1)}, {4, 0x70, entry(0)}, {4, 0x75, 0}, {4, 0x79, 0}, {5, 0x71, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(GameProgress_FindEntryById, kGp, k.key1, k.value), 8);
    EXPECT_EQ(c.g_eax, k.result) << k.value;
  }
  count(0);
  call_this(GameProgress_FindEntryById, kGp, 4u, 0x70u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(GameProgressTest, KeyedWordTableAddsUpToSixteen) {
  uint32_t table = guest_data::BestValueTable;
  st32(guest_data::BestValueEntryCount, 0);
  // One pass more than the table holds. The junk word written before each add shows whether that
  // add touched its slot.
  for (uint32_t i = 0; i < 17; ++i) {
    st32(table + 12 * i + 4, 0xDD);
    EXPECT_EQ(call_this(KeyedWordTable_Add, table, 0x100 + i), 4);
  }
  EXPECT_EQ(ld32(guest_data::BestValueEntryCount), 16u);
  EXPECT_EQ(ld32(table + 12 * 15), 0x10Fu);
  EXPECT_EQ(ld32(table + 12 * 15 + 4), 0u);
  EXPECT_EQ(ld32(table + 12 * 16 + 4), 0xDDu);  // the seventeenth is dropped
  EXPECT_EQ(call_this(KeyedWordTable_Find, table, 0x105u), 4);
  // Key 0x105 is at index 5, and 5 x 12 = 60.
  EXPECT_EQ(c.g_eax, table + 60);
  // This is the key of the dropped seventeenth add.
  call_this(KeyedWordTable_Find, table, 0x110u);
  EXPECT_EQ(c.g_eax, 0u);
  // Key 0x105 is still in memory at index 5, but a count of 5 ends the search at index 4.
  st32(guest_data::BestValueEntryCount, 5);
  call_this(KeyedWordTable_Find, table, 0x105u);
  EXPECT_EQ(c.g_eax, 0u);  // only the entries in use
}

TEST_F(GameProgressTest, KindFromCharacterIdFollowsTheTitleTables) {
  // The order here sets the case numbers, and the kinds do not follow it: case 2 gives kind 6, for
  // instance, and case 5 gives kind 3.
  std::vector<uint32_t> targets = {
      guest_addr::KindFromCharacterId_Entry217BF, guest_addr::KindFromCharacterId_Entry217C5,
      guest_addr::KindFromCharacterId_Entry217CB, guest_addr::KindFromCharacterId_Entry217D1,
      guest_addr::KindFromCharacterId_Entry217D7, guest_addr::KindFromCharacterId_Entry217DD,
      guest_addr::KindFromCharacterId_Entry217E3, guest_addr::KindFromCharacterId_Entry217E9,
      guest_addr::KindFromCharacterId_Entry217EE};
  for (uint32_t i = 0; i < targets.size(); ++i) st32(guest_data::KindFromCharacterId_JumpTable + 4 * i, targets[i]);
  // IDs 1..19 map through the case bytes: case k for low part k (k < 8), else the 0 case.
  for (uint32_t i = 0; i < 19; ++i) st8(guest_data::KindFromCharacterId_CaseIndex + i, static_cast<uint8_t>(i < 8 ? i : 8));
  // The ID ending in 0x13 is the last one that reaches the tables and gets its 0 from case 8. The
  // four after it are turned away before any table is read.
  struct Case {
    uint32_t id, kind;
  } cases[] = {{0x56000001u, 1}, {0x56000002u, 2}, {0x56000003u, 6}, {0x56000004u, 4}, {0x56000005u, 5},
               {0x56000006u, 3}, {0x56000007u, 7}, {0x56000008u, 8}, {0x56000009u, 0}, {0x56000013u, 0},
               {0x56000014u, 0}, {0xD6000001u, 0}, {0x57000001u, 0}, {0x56000000u, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(KindFromCharacterId, k.id), 0);
    EXPECT_EQ(c.g_eax, k.kind) << std::hex << k.id;
  }
}

}  // namespace game_progress_test
