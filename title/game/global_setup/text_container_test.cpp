/*
 * Checks the text container and its package lookups against tables laid out by hand in guest
 * memory. A resolve follows the container's package to the data root, finds the text index through
 * the table at +172, and turns the bank keys listed there into banks whose entries it searches.
 * The fixture builds that chain and answers the ID and bank lookups from maps the tests fill, so a
 * test decides which IDs exist. The position cache lives in globals that both resolving and the
 * slot switch write.
 */
#include "title/game/global_setup/text_container.h"

#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace text_container_test {

constexpr uint32_t kContainer = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x520000;
constexpr uint32_t kEntries172 = 0x521000;
constexpr uint32_t kEntries84 = 0x522000;
constexpr uint32_t kIndex = 0x530000;  // the text index object
constexpr uint32_t kBanks = 0x540000;  // bank j at + 0x1000 j
constexpr uint32_t kRecords = 0x560000;
constexpr uint32_t kTexts = 0x570000;
constexpr uint32_t kCache = 0x580000;

class TextContainerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kContainer + IdContainer::kPackage, kPackage);
    st32(kPackage + 36, kRoot);
    // +172: one 20-byte entry, the text index.
    st32(kRoot + 176, kEntries172 - (kRoot + 176));
    st32(kEntries172 + 12, kIndex);
    // Offset words count from their own address, not from the root: 0x522000 - 0x520058 = 0x1FA8.
    st32(kRoot + 88, kEntries84 - (kRoot + 88));
    // Keyed by descriptor address and ID, so an ID can be in one table and absent from the other.
    // A miss must be 0xFFFFFFFF because 0 is a valid index.
    fake(guest_addr::IdTable_Find, "IdTable_Find").does([this](GuestContext& g, const FakeCall& k) {
      auto it = table_index.find({k.args[1], k.args[0]});
      g.g_eax = it != table_index.end() ? it->second : 0xFFFFFFFFu;
    });
    table_index[{kRoot + 172, IdContainer::kTextIndexId}] = 0;
    find92 = &fake(guest_addr::Package_FindEntry92, "FindEntry92").pops(4);
    find92->does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(g.g_ecx, kRoot);
      auto it = banks.find(k.args[0]);
      g.g_eax = it != banks.end() ? it->second : 0;
    });
    // The constructor is not run here, so its globals are set by hand. 0xFFFFFFFF marks an ID with
    // no position yet; 0 cannot, as it means bank 0, entry 0.
    st32(guest_data::TextIdCacheTable, kCache);
    st32(guest_data::TextIdCacheCount, IdContainer::kCacheCount);
    guest_fill32(kCache, 0xFFFFFFFFu, IdContainer::kCacheCount);
  }
  // Bank j (key 0x100 + j) with its text entries {id, text, record byte +4, record byte +5}.
  struct Text {
    uint32_t id;
    uint8_t level, variant;
    bool record = true;
  };
  // Put banks in order from j = 0: the index count becomes the number of banks so far while the
  // key goes to slot j, so a gap would leave a counted slot without its key. A bank takes at most
  // 16 texts, since addresses step by 16 * j + k; bank 1, entry 1 has its text at 0x571100.
  void put_bank(uint32_t j, const std::vector<Text>& texts) {
    uint32_t bank = kBanks + 0x1000 * j;
    banks[0x100 + j] = bank;
    st32(bank + 4, static_cast<uint32_t>(texts.size()));
    for (uint32_t k = 0; k < texts.size(); ++k) {
      uint32_t e = bank + 8 + 16 * k;
      uint32_t text = kTexts + 0x100 * (16 * j + k);
      uint32_t record = kRecords + 0x10 * (16 * j + k);
      st32(e + 0, texts[k].id);
      st32(e + 4, text - (e + 4));
      st32(e + 8, texts[k].record ? record - (e + 8) : 0);
      st32(record, 0x1000 + 16 * j + k);
      st8(record + 4, texts[k].level);
      st8(record + 5, texts[k].variant);
    }
    st32(kIndex + 0, static_cast<uint32_t>(banks.size()));
    st32(kIndex + 8 + 8 * j, 0x100 + j);
  }
  static uint32_t text_of(uint32_t j, uint32_t k) { return kTexts + 0x100 * (16 * j + k); }
  static uint32_t entry_of(uint32_t j, uint32_t k) { return kBanks + 0x1000 * j + 8 + 16 * k; }
  uint32_t resolve(uint32_t id, uint32_t out_word = 0, uint32_t out_level = 0) {
    EXPECT_EQ(call_this(IdContainer_Resolve, kContainer, id, out_word, out_level), 12);
    return c.g_eax;
  }
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> table_index;  // {descriptor, id} -> index
  std::map<uint32_t, uint32_t> banks;                             // key -> bank
  FakeGuestFunction* find92 = nullptr;
};

// An ID below 0x1000000 is itself the index: 2 gives 2 * 16 = 32 bytes in. A typed ID goes through
// the table at +84, where index 3 gives 48, and one the table lacks gives 0, not an address.
TEST_F(TextContainerTest, Entry16LookupTrustsPlainIndicesAndSearchesTypedIds) {
  table_index[{kRoot + 84, 0x01000000u}] = 3;
  struct Case {
    uint32_t id, entry;
  } cases[] = {
      {0, kEntries84}, {2, kEntries84 + 32}, {0x01000000u, kEntries84 + 48}, {0x01000001u, 0}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(DataPackage_FindEntry16, kRoot, k.id), 4);
    EXPECT_EQ(c.g_eax, k.entry) << std::hex << k.id;
  }
}

TEST_F(TextContainerTest, Table172LookupsAnswerTheEntryAndItsObject) {
  EXPECT_EQ(call_this(DataTable172_FindEntry, kRoot, IdContainer::kTextIndexId), 4);
  EXPECT_EQ(c.g_eax, kEntries172);
  call_this(DataTable172_FindObject, kRoot, IdContainer::kTextIndexId);
  EXPECT_EQ(c.g_eax, kIndex);
  call_this(DataTable172_FindObject, kRoot, 0x14000005u);  // absent
  EXPECT_EQ(c.g_eax, 0u);
  st32(kRoot + 176, 0);  // no entry array
  call_this(DataTable172_FindEntry, kRoot, IdContainer::kTextIndexId);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(DataTable172_FindObject, kRoot, IdContainer::kTextIndexId);
  EXPECT_EQ(c.g_eax, 0u);
}

// The second 5 is ignored and 11 finds the set full, leaving 5 to 10. Removing 6 moves the later
// items down, so the gap closes and their order survives.
TEST_F(TextContainerTest, ItemSetKeepsSixDistinctItems) {
  for (uint32_t v : {5u, 6u, 5u, 7u, 8u, 9u, 10u, 11u}) call_this(ItemSet_AddUnique, kContainer, v);
  EXPECT_EQ(ld8(kContainer + IdContainer::kItemCount), 6u);
  call_this(ItemSet_Remove, kContainer, 42u);  // absent: nothing changes
  EXPECT_EQ(ld8(kContainer + IdContainer::kItemCount), 6u);
  call_this(ItemSet_Remove, kContainer, 6u);
  EXPECT_EQ(ld8(kContainer + IdContainer::kItemCount), 5u);
  std::vector<uint32_t> items;
  for (uint32_t i = 0; i < 5; ++i) items.push_back(ld32(kContainer + 8 + 4 * i));
  EXPECT_EQ(items, (std::vector<uint32_t>{5, 7, 8, 9, 10}));
}

TEST_F(TextContainerTest, KeyPairLookupStopsAtTheEnd) {
  // Key and value pairs end at a key of 0xFFFFFFFF. Key 0x10 is listed twice and its first value
  // wins, so 0x99 is never answered; a missing key answers 0xFFFFFFFF.
  put_words(guest_data::KeyPairTable, {0x10, 0x08000001, 0x20, 0x08000002, 0x10, 0x99, 0xFFFFFFFF});
  struct Case {
    uint32_t key, value;
  } cases[] = {{0x10, 0x08000001}, {0x20, 0x08000002}, {0x30, 0xFFFFFFFF}};
  for (const Case& k : cases) {
    EXPECT_EQ(call_std(KeyPairTable_Lookup, k.key), 4);
    EXPECT_EQ(c.g_eax, k.value);
  }
}

TEST_F(TextContainerTest, ConstructorFindsThePackageAndClearsTheCache) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0x590000);
  st8(kContainer + 4, 9);
  EXPECT_EQ(call_this(IdContainer_ctor, kContainer, 0u), 4);
  EXPECT_EQ(find.calls()[0].args[0], 0x0100002Du);
  EXPECT_EQ(ld8(kContainer + 4), 0u);
  EXPECT_EQ(ld32(guest_data::TextIdCacheCount), 2202u);
  EXPECT_EQ(ld32(guest_data::TextIdCacheTable), 0x590000u);
  EXPECT_EQ(ld32(0x590000), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(0x590000 + 4 * 2201), 0xFFFFFFFFu);
}

// The slot goes into the item ID from bit 17 up: slot 2 adds 0x40000, so the default item is
// requested as 0x08050001 and key 0x77 as 0x08040003. A release by key also takes the item out of
// the set.
TEST_F(TextContainerTest, ItemsAreAcquiredAndReleasedInTheCurrentSlot) {
  put_words(guest_data::KeyPairTable, {0x77, 0x08000003, 0xFFFFFFFF});
  auto& acquire = fake(guest_addr::AssetRefManager_AcquireItem, "Acquire").pops(8);
  auto& release = fake(guest_addr::AssetRefManager_ReleaseItem, "Release").pops(8);
  st8(kContainer + IdContainer::kSlot, 2);
  call_this(IdContainer_AcquireDefaultItem, kContainer);
  call_this(IdContainer_AcquireByKey, kContainer, 0x77u);
  call_this(IdContainer_AcquireByKey, kContainer, 0x78u);  // unknown key: nothing
  ASSERT_EQ(acquire.calls().size(), 2u);
  EXPECT_EQ(acquire.calls()[0].ecx, guest_data::AssetRefManager);
  EXPECT_EQ(acquire.calls()[0].args[0], 0x0100002Du);
  EXPECT_EQ(acquire.calls()[0].args[1], (2u << 17) | 0x08010001u);
  EXPECT_EQ(acquire.calls()[1].args[1], (2u << 17) | 0x08000003u);
  EXPECT_EQ(ld8(kContainer + IdContainer::kItemCount), 2u);
  call_this(IdContainer_ReleaseByKey, kContainer, 0x77u);
  EXPECT_EQ(release.calls()[0].args[1], (2u << 17) | 0x08000003u);
  EXPECT_EQ(ld8(kContainer + IdContainer::kItemCount), 1u);
}

// Items are stored without slot bits, which lets the same list be released under the old slot and
// acquired under the new one. The cache is left alone while the answer is 0 and rebuilt when it is
// 1.
TEST_F(TextContainerTest, SlotSwitchMovesTheItemsAndAnswersWhenAllAreLoaded) {
  put_bank(0, {{0x28000005, 0, 0}});
  std::vector<std::string> log;
  auto& acquire = fake(guest_addr::AssetRefManager_AcquireItem, "Acquire").pops(8);
  auto& release = fake(guest_addr::AssetRefManager_ReleaseItem, "Release").pops(8);
  uint32_t loaded = 0;
  fake(guest_addr::AssetRefManager_GetItem, "GetItem")
      .pops(8)
      .does([&](GuestContext& g, const FakeCall&) { g.g_eax = loaded; });
  put_words(kContainer + 8, {0x08000001, 0x08000002});
  st8(kContainer + IdContainer::kItemCount, 2);
  st8(kContainer + IdContainer::kSlot, 1);
  table_index[{kRoot + 84, (3u << 17) | 0x08000002u}] = 0;  // only the second item is placed
  st32(kCache + 4 * 5, 5u << 16);                           // a stale list position, entry 0
  EXPECT_EQ(call_this(IdContainer_SetSlot, kContainer, 0xAB03u), 4);  // the byte is the slot
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kContainer + IdContainer::kSlot), 3u);
  ASSERT_EQ(release.calls().size(), 2u);
  EXPECT_EQ(release.calls()[0].args[1], (1u << 17) | 0x08000001u);
  ASSERT_EQ(acquire.calls().size(), 2u);
  EXPECT_EQ(acquire.calls()[1].args[1], (3u << 17) | 0x08000002u);
  EXPECT_EQ(ld32(kCache + 4 * 5), 5u << 16);
  loaded = 1;
  // Clearing leaves just the second call's releases. The slot is already 3, so there are none, yet
  // the loaded check and the cache rebuild still run.
  release.clear();
  EXPECT_EQ(call_this(IdContainer_SetSlot, kContainer, 3u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_TRUE(release.calls().empty());
  EXPECT_EQ(ld32(kCache + 4 * 5), 0u);  // rebuilt: bank 0, entry 0
}

// The bank does list these three IDs, so the 0 answers are refusals and not failed searches; no
// bank is even looked up.
TEST_F(TextContainerTest, IdsThatNeverResolve) {
  put_bank(0, {{0, 0, 0}, {0xFFFFFFFF, 0, 0}, {0x28000000, 0, 0}});
  for (uint32_t id : {0u, 0xFFFFFFFFu, 0x28000000u}) EXPECT_EQ(resolve(id), 0u) << id;
  EXPECT_TRUE(find92->calls().empty());
}

TEST_F(TextContainerTest, ClassTextIdsBelowTheCountAreCachedAtTheirFirstFind) {
  put_bank(0, {{0x28000001, 0, 0}});
  put_bank(1, {{0x28000002, 0, 0}, {0x28000005, 0, 0}, {0x22000005, 0, 0}, {0x28000900, 0, 0}});
  EXPECT_EQ(resolve(0x28000005), text_of(1, 1));
  // A cached word is the bank's list position shifted left by 16, with the entry index below it:
  // bank 1, entry 1 is 0x10001. The ID's low 24 bits, 5, pick the word.
  EXPECT_EQ(ld32(kCache + 4 * 5), (1u << 16) | 1u);
  // A search would look up bank 0 and then bank 1. A cache hit needs one lookup, to turn the
  // stored list position back into a bank address.
  find92->clear();
  EXPECT_EQ(resolve(0x28000005), text_of(1, 1));
  EXPECT_EQ(find92->calls().size(), 1u);  // served from the cache
  // Class 0x22 is searched every time and never cached (its index 5 is the same as above).
  st32(kCache + 4 * 5, 0xFFFFFFFFu);
  EXPECT_EQ(resolve(0x22000005), text_of(1, 2));
  EXPECT_EQ(ld32(kCache + 4 * 5), 0xFFFFFFFFu);
  // An index of 2,202 or more is found but not cached.
  EXPECT_EQ(resolve(0x28000900), text_of(1, 3));
  EXPECT_EQ(resolve(0x28000003), 0u);
}

// Three entries share the ID. Their variant bytes split into bits 0..3 and 4..5 as 2 and 0, 1 and
// 2, 1 and 0. The middle entry is chosen, so neither the first nor the last match wins by its
// position.
TEST_F(TextContainerTest, TheVariantPassingBothTestsIsChosen) {
  put_bank(
      0, {{0x28000010, 1, 0x02}, {0x28000010, 3, 0x21}, {0x28000010, 4, 0x01}, {0x28000011, 0, 0}});
  constexpr uint32_t kOut = 0x5A0000;
  EXPECT_EQ(resolve(0x28000010, kOut, kOut + 4), text_of(0, 1));
  EXPECT_EQ(ld32(kOut), 0x1001u);
  // The level bits are masked in place and not shifted: 0x03 & 6 = 2.
  EXPECT_EQ(ld32(kOut + 4), 2u);  // level byte 0x03
}

// The record is reached by ID with entry 0, or directly by entry address with ID 0. Level byte
// 0x05 serves two getters: bits 1..2 give 4 and bit 0 gives 1.
TEST_F(TextContainerTest, RecordAccessByIdOrEntry) {
  put_bank(0, {{0x28000020, 0x05, 0}, {0x28000021, 0x00, 0, false}});
  struct Case {
    GuestFn fn;
    uint32_t id, entry, eax;
  } cases[] = {
      {IdContainer_GetRecordWord, 0x28000020, 0, 0x1000},
      {IdContainer_GetVariantLevel, 0x28000020, 0, 4},
      {IdContainer_GetRecordFlag0, 0, entry_of(0, 0), 1},
      {IdContainer_GetRecordWord, 0x28000021, 0, 0},    // no record
      {IdContainer_GetVariantLevel, 0x28000099, 0, 0},  // no entry
  };
  for (const Case& k : cases) {
    EXPECT_EQ(call_this(k.fn, kContainer, k.id, k.entry), 8);
    EXPECT_EQ(c.g_eax, k.eax) << std::hex << k.id;
  }
  // An entry address needs no search, yet without a data root the answer is still 0.
  st32(kPackage + 36, 0);  // no data root
  call_this(IdContainer_GetRecordWord, kContainer, 0u, entry_of(0, 0));
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(TextContainerTest, ResolveAndApplyFormatsWithTheArgumentsAfterTheCount) {
  put_bank(0, {{0x28000030, 0, 0}});
  auto& format = fake(guest_addr::WideFormat_VSprintf, "Format").returns(12);
  // Pushed last to first, so from ESP up they read container, ID, output, count, and then the
  // format arguments at +16.
  c.push(0x99u);  // the first format argument
  c.push(0u);     // the unused count
  c.push(0x5B0000u);
  c.push(0x28000030u);
  c.push(kContainer);
  // Taken before the call pushes its return address, so it is both the address of the first
  // argument and the value ESP must come back to.
  uint32_t args = c.g_esp;
  c.call(kTestReturn, IdContainer_ResolveAndApply);
  EXPECT_EQ(c.g_esp, args);  // cdecl
  EXPECT_EQ(c.g_eax, 12u);
  const FakeCall& k = format.calls()[0];
  EXPECT_EQ(k.args[0], 0x5B0000u);
  EXPECT_EQ(k.args[1], text_of(0, 0));
  EXPECT_EQ(k.args[2], args + 16);
  EXPECT_EQ(ld32(k.args[2]), 0x99u);
  c.g_esp += 20;
}

}  // namespace text_container_test
