/*
 * Checks the two lookups in a table of 20-byte entries, with the index search itself faked so that
 * each case picks the index. SetUp lays out three entries behind a header at root + 100, and the
 * tests compare the entry address or its word +12 with values worked out by hand.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_objects_5.h"

namespace data_table20_test {

constexpr uint32_t kRoot = 0x500000;
constexpr uint32_t kOffset = 0x40;  // entries at root + 104 + 0x40

class DataTable20Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st16(kRoot + 100, 3);
    st16(kRoot + 102, 3);
    // The offset counts from its own address, root + 104. Entry 2 is therefore at 0x500000 + 104 +
    // 0x40 + 40 = 0x5000D0.
    st32(kRoot + 104, kOffset);
    for (uint32_t i = 0; i < 3; ++i) {
      uint32_t e = kRoot + 104 + kOffset + 20 * i;
      st32(e, 0x05000010 + i);
      st32(e + 12, 0x600000 + 0x100 * i);
    }
    st32(kRoot + 104 + kOffset + 20 * 1 + 12, 0);  // entry 1 holds a zero value
  }
  // IdTable_Find answers the index given; its arguments are recorded.
  FakeGuestFunction& find(int32_t index) {
    return fake(guest_addr::IdTable_Find, "IdTable_Find").returns(static_cast<uint32_t>(index));
  }
};

TEST_F(DataTable20Test, FindEntryAnswersTheEntryOfTheIndex) {
  struct Case {
    int32_t index;
    uint32_t want;
  } cases[] = {
      {2, kRoot + 104 + kOffset + 40},
      {0, kRoot + 104 + kOffset},
      {-1, 0},
      {-5, 0},
  };
  for (const Case& k : cases) {
    // Faking the search again in each pass starts a new call record, which is why one call is
    // expected every time.
    auto& f = find(k.index);
    c.g_esi = 0x1234;
    EXPECT_EQ(call_this(DataTable20_FindEntry, kRoot, 0x05000012u), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.index;
    EXPECT_EQ(c.g_esi, 0x1234u);
    ASSERT_EQ(f.count(), 1u);
    EXPECT_EQ(f.call(0).args[0], 0x05000012u);
    EXPECT_EQ(f.call(0).args[1], kRoot + 100);
    EXPECT_EQ(f.call(0).args[2], 20u);
    EXPECT_EQ(f.call(0).ret, guest_addr::DataTable20_FindEntry + 1);
  }
}

TEST_F(DataTable20Test, FindEntryBAnswersTheWordTwelve) {
  struct Case {
    int32_t index;
    uint32_t want;
  } cases[] = {
      {0, 0x600000},
      {2, 0x600200},
      {1, 0},   // a matching entry whose value is 0
      {-1, 0},  // no match
  };
  for (const Case& k : cases) {
    find(k.index);
    EXPECT_EQ(call_this(DataTable20_FindEntryB, kRoot, 7u), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.index;
  }
}

// A zero offset gives base 0, not a failed lookup: index 1 answers 0 + 20 = 20. Index 0 then gives
// address 0, which reads as no entry.
TEST_F(DataTable20Test, NoEntryArrayCountsFromZero) {
  st32(kRoot + 104, 0);
  find(1);
  EXPECT_EQ(call_this(DataTable20_FindEntry, kRoot, 1u), 4);
  EXPECT_EQ(c.g_eax, 20u);
  find(0);
  EXPECT_EQ(call_this(DataTable20_FindEntryB, kRoot, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);  // base 0, entry 0: nothing read
}

}  // namespace data_table20_test
