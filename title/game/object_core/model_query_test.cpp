/*
 * Runs the query functions on hand-laid guest memory and checks the stored fields by raw offset,
 * so a changed layout constant shows up as a failure. The fill tests install a fake reader first,
 * then write a record with a chosen mask and packed words and unpack it into one query block. The
 * cursor that comes back tells how many packed words were consumed, since the two fake hooks add a
 * fixed 12 bytes to it.
 */
#include "title/game/object_core/model_query.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"

namespace model_query_test {

constexpr uint32_t kQuery = 0x500000;
constexpr uint32_t kRecord = 0x510000;
constexpr uint32_t kData = 0x520000;
constexpr uint32_t kReader = 0x530000;
constexpr uint32_t kReaderVtable = 0x531000;
constexpr uint32_t kFn = 0x700000;

class ModelQueryTest : public GuestTest {
 protected:
  // The reader's hooks: the first answers cursor + 8, the second cursor + 4.
  void reader() {
    st32(kReader, kReaderVtable);
    // Slots 1 and 2 of the vtable, at 4 bytes each. The two steps differ (8 and 4) so that a
    // swapped or skipped hook changes a cursor the tests look at.
    st32(kReaderVtable + 4, kFn);
    st32(kReaderVtable + 8, kFn + 0x10);
    first_ = &fake(kFn, "First").pops(12).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] + 8; });
    second_ = &fake(kFn + 0x10, "Second").pops(12).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] + 4; });
  }
  // Needs reader() to have run, as the unpacking ends in the reader's hooks. The packed list must
  // hold one word per set bit, in bit order; the result is the second hook's cursor.
  uint32_t fill(uint32_t mask, std::initializer_list<uint32_t> packed) {
    st32(kRecord + 4, 0xF1A9);
    st32(kRecord + 8, mask);
    uint32_t a = kRecord + 48;
    for (uint32_t w : packed) {
      st32(a, w);
      a += 4;
    }
    EXPECT_EQ(call_this(ModelQuery_Fill, kQuery, kRecord, kData, kReader), 12);
    return c.g_eax;
  }
  FakeGuestFunction* first_ = nullptr;
  FakeGuestFunction* second_ = nullptr;
};

TEST_F(ModelQueryTest, ConstructClearsAllButWord20) {
  // A non-zero pattern everywhere makes a cleared word distinguishable from one that was left
  // alone, which matters for +20.
  for (uint32_t off = 0; off < 104; off += 4) st32(kQuery + off, 0xA5A5A5A5u);
  EXPECT_EQ(call_this(ModelQuery_Construct, kQuery), 0);
  EXPECT_EQ(c.g_eax, kQuery);
  EXPECT_EQ(ld32(kQuery), guest_data::ModelQuery_vtable);
  for (uint32_t off = 4; off < 104; off += 4) {
    EXPECT_EQ(ld32(kQuery + off), off == 20 ? 0xA5A5A5A5u : 0u) << off;
  }
  st32(kQuery, 0);
  EXPECT_EQ(call_this(ModelQuery_Destruct, kQuery), 0);
  EXPECT_EQ(ld32(kQuery), guest_data::ModelQuery_vtable);
  call_this(ModelQuery_GetTypeDescriptor, kQuery);
  EXPECT_EQ(c.g_eax, guest_data::ModelQuery_TypeDescriptor);
  fake(guest_addr::MemFree, "MemFree");
  auto place = [] {
    // Wiping the vtable word first means the check on it passes only if the destructor stored it
    // again.
    st32(kQuery, 0);
    return kQuery;
  };
  expect_deleting_dtor(ModelQuery_DeletingDestructor, guest_addr::MemFree, place,
                       [](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::ModelQuery_vtable); });
}

TEST_F(ModelQueryTest, NewAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(ModelQuery_New), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(alloc.calls()[0].args[0], 104u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  // Leftover data in the block shows that ModelQuery_New clears the words itself and does not
  // count on zeroed memory.
  st32(kQuery + 24, 0x99);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kQuery);
  call_std(ModelQuery_New);
  EXPECT_EQ(c.g_eax, kQuery);
  EXPECT_EQ(ld32(kQuery), guest_data::ModelQuery_vtable);
  EXPECT_EQ(ld32(kQuery + 24), 0u);
}

TEST_F(ModelQueryTest, EmptyMask) {
  reader();
  for (uint32_t off = 4; off < 104; off += 4) st32(kQuery + off, 0xA5A5A5A5u);
  // No bit is set, so no packed word is consumed: the cursor is still at +48 when the hooks add 8
  // and 4.
  EXPECT_EQ(fill(0, {}), kRecord + 48 + 8 + 4);
  EXPECT_EQ(ld32(kQuery + 4), 0u);
  EXPECT_EQ(ld32(kQuery + 8), 0xF1A9u);
  for (uint32_t off = 12; off < 88; off += 4) EXPECT_EQ(ld32(kQuery + off), 0u) << off;
  for (uint32_t j = 0; j < 8; ++j) EXPECT_EQ(lds16(kQuery + 88 + 2 * j), -1);
  EXPECT_EQ(first_->calls()[0].ecx, kReader);
  EXPECT_EQ(first_->calls()[0].args[0], kRecord + 48);
  EXPECT_EQ(first_->calls()[0].args[1], kQuery);
  EXPECT_EQ(first_->calls()[0].args[2], kData);
  EXPECT_EQ(second_->calls()[0].args[0], kRecord + 48 + 8);
}

TEST_F(ModelQueryTest, PackedWordsInBitOrder) {
  reader();
  // Bits 0, 15, child 1 (bit 17), 24, 25, 26.
  uint32_t mask = (1u << 0) | (1u << 15) | (1u << 17) | (1u << 24) | (1u << 25) | (1u << 26);
  // Six set bits consume six words, 24 bytes, and the hooks add 12.
  EXPECT_EQ(fill(mask, {0xA0, 0xAF, 0x0001FFFF, 0xB24, 0xB25, 0xB26}), kRecord + 48 + 24 + 12);
  EXPECT_EQ(ld32(kQuery + 24), 0xA0u);
  EXPECT_EQ(ld32(kQuery + 24 + 4 * 15), 0xAFu);
  EXPECT_EQ(ld32(kQuery + 28), 0u);
  EXPECT_EQ(lds16(kQuery + 88), -1);
  EXPECT_EQ(lds16(kQuery + 90), -1);  // 0x0001FFFF: only the low half counts
  EXPECT_EQ(ld32(kQuery + 16), 0xB24u);
  EXPECT_EQ(ld32(kQuery + 12), 0xB25u);
  EXPECT_EQ(ld32(kQuery + 20), 0xB26u);
  // A child index of 7 in child slot 7.
  fill(1u << 23, {7});
  // Slot 7 lies at 88 + 2 * 7 = 102, the last halfword of the 104-byte query.
  EXPECT_EQ(ld16(kQuery + 88 + 14), 7u);
}

TEST_F(ModelQueryTest, TypeKeyWithoutTypedIdIsSkipped) {
  reader();
  // Both words are consumed, 8 bytes, although the first is thrown away; word 26 must still
  // receive 0xB26.
  EXPECT_EQ(fill((1u << 25) | (1u << 26), {0xB25, 0xB26}), kRecord + 48 + 8 + 12);
  EXPECT_EQ(ld32(kQuery + 12), 0u);
  EXPECT_EQ(ld32(kQuery + 16), 0u);
  EXPECT_EQ(ld32(kQuery + 20), 0xB26u);
  fill(1u << 24, {0xB24});
  EXPECT_EQ(ld32(kQuery + 16), 0xB24u);
  EXPECT_EQ(ld32(kQuery + 12), 0u);
  // Bit 24 alone consumes one word, so the first hook starts at +52.
  EXPECT_EQ(first_->calls().back().args[0], kRecord + 48 + 4);
}

}  // namespace model_query_test
