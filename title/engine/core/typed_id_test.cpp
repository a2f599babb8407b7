#include "title/engine/core/typed_id.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"

namespace typed_id_test {

constexpr uint32_t kTable = 0x600000;    // an IdTable descriptor
constexpr uint32_t kEntries = 0x600100;  // its entries (keys of a key array just in front)
constexpr uint32_t kBlock = 0x300000;    // a tagged block or an offset-table record

constexpr uint32_t kNotFound = 0xFFFFFFFFu;

class IdTableTest : public GuestTest {
 protected:
  void put_table(int16_t count, int16_t keyed, uint32_t entries = kEntries) {
    st16(kTable + IdTable::kCount, static_cast<uint16_t>(count));
    st16(kTable + IdTable::kKeyedCount, static_cast<uint16_t>(keyed));
    st32(kTable + IdTable::kEntries, entries == 0 ? 0 : entries - (kTable + IdTable::kEntries));
  }
  // Entries whose first word is their key.
  void put_keyed_entries(const std::vector<uint32_t>& keys, uint32_t entry_size) {
    for (size_t i = 0; i < keys.size(); ++i) {
      uint32_t e = kEntries + static_cast<uint32_t>(i) * entry_size;
      for (uint32_t b = 0; b < entry_size; b += 4) st32(e + b, 0xEEEEEEEE);
      st32(e, keys[i]);
    }
  }
  // A key array that ends where the entries begin.
  void put_key_array(const std::vector<uint32_t>& keys) {
    uint32_t at = kEntries - 4 * static_cast<uint32_t>(keys.size());
    for (uint32_t k : keys) {
      st32(at, k);
      at += 4;
    }
  }
  int32_t find(uint32_t id, uint32_t entry_size = 16) {
    c.g_eax = 0x5A5A5A5A;
    EXPECT_EQ(call_std(IdTable_Find, id, kTable, entry_size), 0) << std::hex << id;
    return static_cast<int32_t>(c.g_eax);
  }
  int32_t find_keyed(uint32_t id, uint32_t entry_size) {
    c.g_eax = 0x5A5A5A5A;
    EXPECT_EQ(call_std(IdTable_FindKeyed, id, kTable, entry_size), 0) << std::hex << id;
    return static_cast<int32_t>(c.g_eax);
  }
};

struct IdCase {
  uint32_t id;
  int32_t index;
};

TEST_F(IdTableTest, PlainIdsAreIndicesBelowTheCount) {
  put_table(5, -2);
  put_key_array({0x09000000, 0x09000001});
  const IdCase cases[] = {
      {0, 0},           {4, 4},          {5, -1},
      {0x00FFFFFF, -1}, {0x80000004, 4},                   // bit 31: plain, index in bits 0-23
      {0x80000005, -1}, {0xFF000002, 2}, {0x89000001, 1},  // class bits do not matter then
  };
  for (const IdCase& k : cases) EXPECT_EQ(find(k.id), k.index) << std::hex << k.id;
}

TEST_F(IdTableTest, PlainIdsCompareWithTheSignedCount) {
  put_table(-1, 0, 0);
  EXPECT_EQ(find(0), -1);
  put_table(static_cast<int16_t>(0x8000), 0, 0);
  EXPECT_EQ(find(1), -1);
  put_table(0x7FFF, 0, 0);
  EXPECT_EQ(find(0x7FFE), 0x7FFE);
  EXPECT_EQ(find(0x7FFF), -1);
}

// A table keyed by a key array: small IDs stay plain indices even when the keys are small numbers;
// only typed IDs search the keys.
TEST_F(IdTableTest, IdsBelowTheFirstClassNeverSearchTheKeys) {
  put_table(4, -4);
  put_key_array({10, 20, 30, 40});
  EXPECT_EQ(find(10), -1);  // index 10 of 4 entries
  EXPECT_EQ(find(2), 2);    // index 2, not a key
  put_key_array({0x0900000A, 0x09000014, 0x0900001E, 0x09000028});
  EXPECT_EQ(find(0x0900000A), 0);
  EXPECT_EQ(find(0x09000019), -1);
  EXPECT_EQ(find(0x09000028), 3);
}

TEST_F(IdTableTest, KeyArraySearchFindsEveryKeyAndMissesTheGaps) {
  for (int k = 0; k <= 17; ++k) {
    std::vector<uint32_t> keys;
    for (int i = 0; i < k; ++i) keys.push_back(0x16000010u + 0x10u * static_cast<uint32_t>(i));
    put_table(static_cast<int16_t>(k), static_cast<int16_t>(-k));
    put_key_array(keys);
    for (int i = 0; i < k; ++i) EXPECT_EQ(find(keys[static_cast<size_t>(i)]), i) << k;
    for (int i = 0; i <= k; ++i) {
      EXPECT_EQ(find(0x16000008u + 0x10u * static_cast<uint32_t>(i)), -1) << k << " gap " << i;
    }
  }
}

TEST_F(IdTableTest, EmptyTablesFindNoTypedId) {
  put_table(0, 0, 0);
  EXPECT_EQ(find(0x09000000), -1);
  put_table(3, 0);
  EXPECT_EQ(find(0x09000000), -1);
}

TEST_F(IdTableTest, KeyedEntriesAreFoundThroughTheirFirstWord) {
  const uint32_t sizes[] = {16, 20, 28, 32};
  for (uint32_t size : sizes) {
    put_table(3, 3);
    put_keyed_entries({0x09000001, 0x09000002, 0x09000003}, size);
    EXPECT_EQ(find(0x09000003, size), 2) << size;
    EXPECT_EQ(find(0x09000001, size), 0) << size;
    EXPECT_EQ(find(0x09000004, size), -1) << size;
    EXPECT_EQ(find_keyed(0x09000002, size), 1) << size;
  }
}

// With equal keys the search order shows: three keys are scanned from the start, four and more are
// halved, starting at the middle.
TEST_F(IdTableTest, ShortTablesScanLongerOnesStartInTheMiddle) {
  put_keyed_entries({0x09000007, 0x09000007, 0x09000007, 0x09000007}, 20);
  put_table(4, 3);
  EXPECT_EQ(find(0x09000007, 20), 0);
  put_table(4, 4);
  EXPECT_EQ(find(0x09000007, 20), 2);

  put_table(4, -3);
  put_key_array({0x09000007, 0x09000007, 0x09000007});
  EXPECT_EQ(find(0x09000007), 0);
  put_table(4, -4);
  put_key_array({0x09000007, 0x09000007, 0x09000007, 0x09000007});
  EXPECT_EQ(find(0x09000007), 2);
}

TEST_F(IdTableTest, KeyedSearchFindsEveryKeyOfEverySize) {
  for (int n = 0; n <= 17; ++n) {
    std::vector<uint32_t> keys;
    for (int i = 0; i < n; ++i) keys.push_back(0x44000100u + 3u * static_cast<uint32_t>(i));
    put_table(static_cast<int16_t>(n), static_cast<int16_t>(n));
    put_keyed_entries(keys, 28);
    for (int i = 0; i < n; ++i) EXPECT_EQ(find(keys[static_cast<size_t>(i)], 28), i) << n;
    EXPECT_EQ(find(0x440000FF, 28), -1) << n;
    EXPECT_EQ(find(0x44000101, 28), -1) << n;
    EXPECT_EQ(find(0x44000100u + 3u * static_cast<uint32_t>(n), 28), -1) << n;
  }
}

// The keyed search compares whole unsigned words, so keys with the top bit set sort last.
TEST_F(IdTableTest, KeyedSearchComparesUnsigned) {
  std::vector<uint32_t> keys = {0x00000005, 0x09000000, 0x7FFFFFFF,
                                0x80000000, 0xF0000000, 0xFFFFFFFF};
  put_table(6, 6);
  put_keyed_entries(keys, 16);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(find_keyed(keys[i], 16), static_cast<int32_t>(i)) << std::hex << keys[i];
  }
  EXPECT_EQ(find_keyed(0x80000001, 16), -1);
}

TEST_F(IdTableTest, KeyedSearchWithoutKeysFindsNothing) {
  put_keyed_entries({0x09000001}, 16);
  put_table(1, 0);
  EXPECT_EQ(find_keyed(0x09000001, 16), -1);
  put_table(1, -1);
  EXPECT_EQ(find_keyed(0x09000001, 16), -1);
}

class TaggedBlockTest : public GuestTest {
 protected:
  uint32_t find(uint32_t tag) {
    c.g_eax = 0x5A5A5A5A;
    EXPECT_EQ(call_this(TaggedBlock_Find, kBlock, tag), 4) << tag;
    return c.g_eax;
  }
  // The block's first word: presence mask and the signed offset to its list.
  void put_header(uint8_t mask, int32_t list_offset) {
    st32(kBlock, (static_cast<uint32_t>(list_offset) << 8) | mask);
  }
  static uint32_t list_entry(uint8_t tag, int32_t offset) {
    return (static_cast<uint32_t>(offset) << 8) | tag;
  }
};

TEST_F(TaggedBlockTest, PresentTagsGiveTheirDataThroughTheList) {
  const uint32_t list = kBlock + 0x40;
  put_header(0b00101101, 0x40);  // tags 0, 2, 3 and 5
  put_words(list,
            {list_entry(2, 0x100), list_entry(0, 0x20), list_entry(5, -0x80), list_entry(3, 0)});
  EXPECT_EQ(find(2), list + 0x100);
  EXPECT_EQ(find(0), list + 4 + 0x20);
  EXPECT_EQ(find(5), list + 8 - 0x80);  // third entry, backwards
  EXPECT_EQ(find(3), list + 12);
  EXPECT_EQ(find(0x105), list + 8 - 0x80);  // only the low byte counts
}

TEST_F(TaggedBlockTest, AbsentTagsAndMissingListsGiveZero) {
  const uint32_t list = kBlock - 0x200;  // lists may lie in front of the block
  put_header(0b00000101, -0x200);
  put_words(list, {list_entry(1, 0x10), list_entry(2, 0x30), list_entry(0, 0x50)});
  EXPECT_EQ(find(1), 0u);  // in the list, but its presence bit is clear
  EXPECT_EQ(find(2), list + 4 + 0x30);
  EXPECT_EQ(find(0), list + 8 + 0x50);

  put_header(0xFF, 0);
  EXPECT_EQ(find(0), 0u);
  EXPECT_EQ(find(7), 0u);
}

// Tags 8 to 31 shift the bit out of the mask byte.
TEST_F(TaggedBlockTest, TagsAboveSevenAreNeverPresent) {
  // The list offset fills bits 8 to 23 of the header word, so a wider mask would find them.
  put_header(0xFF, 0xFFFF);
  put_words(kBlock + 0xFFFF, {list_entry(9, 4), list_entry(8, 4), list_entry(15, 4),
                              list_entry(16, 4), list_entry(31, 4)});
  for (uint32_t tag : {8u, 9u, 15u, 16u, 31u}) EXPECT_EQ(find(tag), 0u) << tag;
}

class OffsetTableTest : public GuestTest {};

TEST_F(OffsetTableTest, SlotsPointRelativeToThemselves) {
  put_words(kBlock + 12, {0x40, 0, static_cast<uint32_t>(-16), 0x1000});
  struct Case {
    uint32_t index;
    uint32_t address;
  };
  const Case cases[] = {
      {0, kBlock + 12 + 0x40},
      {1, 0},
      {2, kBlock + 20 - 16},
      {3, kBlock + 24 + 0x1000},
  };
  for (const Case& k : cases) {
    c.g_eax = 0x5A5A5A5A;
    EXPECT_EQ(call_this(OffsetTable_Get, kBlock, k.index), 4) << k.index;
    EXPECT_EQ(c.g_eax, k.address) << k.index;
  }
}

}  // namespace typed_id_test
