#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/data_accessors.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"

namespace data_accessors_test {

constexpr uint32_t kSelector = 0x500000;
constexpr uint32_t kPtr = 0x500010;
constexpr uint32_t kData = 0x510000;
constexpr uint32_t kObj = 0x520000;
constexpr uint32_t kOut = 0x530000;

class DataAccessorsTest : public GuestTest {};

// Mask 0b101 (tags 0 and 2): the tag chosen for (requested, flags); -1 none.
TEST_F(DataAccessorsTest, TagSelectorChoosesTheVariantOrAnAcceptedLowerOne) {
  auto& find = fake(guest_addr::TaggedBlock_Find, "TaggedBlockFind").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = 0x600000 + k.args[0]; });
  st8(kData + 64, 0x05);
  const struct {
    uint32_t tag, flags;
    int chosen;
    uint8_t al;
  } cases[] = {
      {2, 0, 2, 1},        // present: whatever the flags
      {3, 0x2, 0, 1},      // 2 not accepted, 0 accepted
      {3, 0x8, 2, 1},      // 2 accepted
      {3, 0x0, -1, 0},
      {0x0, 0x0, 0, 1},    // tag 0 present
      {9, 0x2, 0, 1},      // above 7: never present, the search runs down to 0
      {33, 0x2, 32, 1},    // 32 mod 32 = 0 is present and accepted: the full value is asked for
      {0x1000, 0x1000, -2, 1},  // selection off: the pointer stays
  };
  for (const auto& k : cases) {
    find.clear();
    st32(kSelector + TagSelector::kTag, k.tag);
    st32(kSelector + TagSelector::kFlags, k.flags);
    st32(kPtr, kData);
    c.g_eax = 0xFFFFFFFF;
    EXPECT_EQ(call_this(TagSelector_Resolve, kSelector, kPtr), 4);
    EXPECT_EQ(c.al(), k.al) << k.tag << " " << k.flags;
    if (k.chosen >= 0) {
      ASSERT_EQ(find.count(), 1u) << k.tag;
      EXPECT_EQ(find.call(0).ecx, kData + 64);
      EXPECT_EQ(find.call(0).args[0], static_cast<uint32_t>(k.chosen));
      EXPECT_EQ(ld32(kPtr), 0x600000u + static_cast<uint32_t>(k.chosen));
    } else {
      EXPECT_EQ(find.count(), 0u) << k.tag;
      EXPECT_EQ(ld32(kPtr), kData);
    }
  }
  // Requested 0, absent: 0 without a search.
  st8(kData + 64, 0x04);
  st32(kSelector + TagSelector::kTag, 0);
  st32(kSelector + TagSelector::kFlags, 0x1FE);
  call_this(TagSelector_Resolve, kSelector, kPtr);
  EXPECT_EQ(c.al(), 0u);
}

TEST_F(DataAccessorsTest, ResourceBoundsAndEntryData) {
  put_floats(kObj + 108, {1, 2, 3, 4, 5, 6});
  put_floats(kOut, {9, 9, 9, 9, 9, 9, 9, 9, 9});
  EXPECT_EQ(call_this(ResourceObj_GetBounds, kObj, kOut, 0x1234u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 9), (std::vector<float>{1, 2, 3, 0, 4, 5, 6, 0, 9}));
  const struct {
    uint32_t index, word, eax;
  } cases[] = {
      {0, 0, 0},
      {1, 0x40, kObj + 140 + 132 + 0x40},
      {2, 0xFFFFFFF0u, kObj + 140 + 264 - 0x10},
  };
  for (const auto& k : cases) {
    st32(kObj + 140 + 132 * k.index, k.word);
    EXPECT_EQ(call_this(ResourceObj_GetEntryData, kObj, k.index), 4);
    EXPECT_EQ(c.g_eax, k.eax) << k.index;
    EXPECT_EQ(c.g_ecx, k.word) << k.index;
  }
}

// Mask bits 0, 3 and 5, values {10, 30, 50} after the header (offset 4), or before it.
TEST_F(DataAccessorsTest, PackedSlotsCountThePresentSlotsBelow) {
  st32(kObj + 24, (4u << 8) | 0x29);
  put_words(kObj + 28, {10, 30, 50, 0, 77});
  // Slot 35 is present (35 mod 32 = 3) and counts 0..34 with the shifts modulo 32: 0, 3, 5, then
  // 32 (bit 0): element 4.
  const struct {
    uint32_t slot, value;
  } cases[] = {{0, 10}, {3, 30}, {5, 50}, {1, 0}, {8, 0}, {31, 0}, {35, 77}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(PackedSlots_GetValue, kObj, k.slot), 4);
    EXPECT_EQ(c.g_eax, k.value) << k.slot;
  }
  st32(kObj + 24, (static_cast<uint32_t>(-16) << 8) | 0x01);
  put_words(kObj + 8, {99});
  call_this(PackedSlots_GetValue, kObj, 0u);
  EXPECT_EQ(c.g_eax, 99u);
}

}  // namespace data_accessors_test
