/*
 * Runs the routines of PathRecordD, PathRecordE, PathRecordSet and the timed blend on records
 * placed at fixed guest addresses, and checks the result, the stack bytes removed and the fields
 * left behind. Offsets are plain numbers here, so a change to the shared layout constants makes
 * these tests fail. The ordinary tests use values that are easy to work out by hand; the BitExact
 * ones repeat a calculation under two FPU control words and compare the stored bits, which pins
 * down the order and rounding of each step.
 */
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"

namespace path_records_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kFrom = 0x510000;

class PathRecordsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    // With a scale of 2^-31, a 31-bit draw becomes a fraction from 0 up to but not including 1.
    stf32(guest_data::RandomFloatScale, 1.0f / 2147483648.0f);
  }
};

TEST_F(PathRecordsTest, PathRecordDConstructAndInit) {
  // The fill pattern tells fields the constructor clears from fields it leaves alone, such as the
  // count at +8.
  for (uint32_t off = 0; off < 64; off += 4) st32(kRec + off, 0xEEEEEEEE);
  EXPECT_EQ(call_this(PathRecordD_Construct, kRec), 0);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(ld32(kRec), guest_data::PathRecordD_vtable);
  EXPECT_EQ(ld32(kRec + 4), 0u);
  EXPECT_EQ(ld32(kRec + 8), 0xEEEEEEEEu);  // the count is not written
  for (uint32_t off = 12; off < 60; off += 4) EXPECT_EQ(ld32(kRec + off), 0u) << off;
  EXPECT_EQ(ld16(kRec + 60), 0u);
  EXPECT_EQ(ld8(kRec + 62), 0u);
  EXPECT_EQ(ld8(kRec + 63), 1u);
  // Six rows of 20 bytes give the 120-byte table. The flags 5 include the backward bit, so the
  // direction at +63 turns from 1 into 0xFF, which is -1 as a signed byte.
  EXPECT_EQ(call_this(PathRecordD_Init, kRec, 6u, 5u), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(heap_.size(ld32(kRec + 4)), 120u);
  EXPECT_EQ(ld32(kRec + 8), 6u);
  EXPECT_EQ(ld16(kRec + 60), 5u);
  EXPECT_EQ(ld8(kRec + 63), 0xFFu);
  uint32_t table = ld32(kRec + 4);
  put_floats(table + 40, {1, 2, 3, 4, 5});
  constexpr uint32_t kOut = 0x520000;
  EXPECT_EQ(call_this(PathRecordD_GetPoint, kRec, kOut, 2u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
  // Init stores the count before it tests the allocation, so a failed call leaves the new count 3
  // beside a null table, while mode and direction keep their constructed values.
  alloc_->returns(0);
  // Constructing again zeroes the table pointer without freeing it, so the address saved in table
  // is needed to free the first block at the end.
  call_this(PathRecordD_Construct, kRec);
  EXPECT_EQ(call_this(PathRecordD_Init, kRec, 3u, 4u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kRec + 8), 3u);
  EXPECT_EQ(ld16(kRec + 60), 0u);
  EXPECT_EQ(ld8(kRec + 63), 1u);
  heap_.free(table);
}

class PathRecordsDtorTest : public GuestTest {};

TEST_F(PathRecordsDtorTest, PathRecordDDeletingDtorFreesTheTable) {
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  expect_deleting_dtor(
      PathRecordD_DeletingDtor, guest_addr::MemFree,
      [&] {
        call_this(PathRecordD_Construct, kRec);
        st32(kRec + 4, 0x530000);
        // A wrong vtable is planted so that the check proves the destructor stores its own again.
        st32(kRec, 0x1234);
        return kRec;
      },
      [&](uint32_t self, uint32_t flags) {
        EXPECT_EQ(ld32(self), guest_data::PathRecordD_vtable);
        EXPECT_EQ(ld32(self + 4), 0u);
        // The point table goes back first, from the destructor's own call.
        ASSERT_EQ(mem_free.calls().size(), (flags & 1) ? 2u : 1u);
        EXPECT_EQ(mem_free.call(0).args[0], 0x530000u);
        EXPECT_EQ(mem_free.call(0).ret, guest_addr::PathRecordD_DeletingDtor + 3);
      });
  // Without a table only the object itself may go.
  expect_deleting_dtor(
      PathRecordD_DeletingDtor, guest_addr::MemFree,
      [&] {
        call_this(PathRecordD_Construct, kRec);
        st32(kRec, 0x1234);
        return kRec;
      },
      [&](uint32_t self, uint32_t flags) {
        EXPECT_EQ(ld32(self), guest_data::PathRecordD_vtable);
        EXPECT_EQ(ld32(self + 4), 0u);
        EXPECT_EQ(mem_free.calls().size(), (flags & 1) ? 1u : 0u) << "no free of an absent table";
      });
}

TEST_F(PathRecordsDtorTest, PathRecordSetDeletingDtor) {
  expect_deleting_dtor(
      PathRecordSet_DeletingDtor, guest_addr::MemFree,
      [&] {
        // A freshly constructed set has five empty slots, so Destroy makes no virtual calls and no
        // path vtable is needed.
        call_this(PathRecordSet_Construct, kRec);
        st32(kRec, 0x1234);  // the destructor stores the set's table again
        return kRec;
      },
      [&](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::PathRecordSet_vtable); });
}

TEST_F(PathRecordsTest, PathRecordEPointDistance) {
  constexpr uint32_t kRows = 0x540000;
  st32(kRec + 60, kRows);
  // Rows are 24 bytes long with the distance at +20, so row 2 keeps it at 48 + 20 = 68.
  stf32(kRows + 2 * 24 + 20, 42.5f);
  EXPECT_EQ(call_this(PathRecordE_GetPointDistance, kRec, 2u), 4);
  EXPECT_EQ(c.fpop(), 42.5);
}

TEST_F(PathRecordsTest, RandomInRecordRange) {
  auto& offsets = fake(guest_addr::PathRecordE_SetOffsets, "SetOffsets").pops(8);
  // Empty ranges: a = +64, b = +72, and the state still moves twice.
  put_floats(kRec + 64, {1.5f, 1.5f, -2.0f, -2.0f});
  // From state 0 the multiplier drops out and the first new state is the increment itself,
  // 1013904223. The second state wraps modulo 2^32, as the unsigned arithmetic below does.
  st32(guest_data::RandomSeed, 0);
  EXPECT_EQ(call_this(RandomInRecordRange, kRec), 0);
  uint32_t s1 = 1013904223u;
  uint32_t s2 = s1 * 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), s2);
  EXPECT_EQ(offsets.call(0).ecx, kRec);
  EXPECT_EQ(offsets.call(0).arg_f32(0), 1.5f);
  EXPECT_EQ(offsets.call(0).arg_f32(1), -2.0f);
  // From state 0 the first draw is 506952111: a = 0 + 2^-31 × (4 × 506952111).
  put_floats(kRec + 64, {0.0f, 4.0f, 10.0f, 12.0f});
  st32(guest_data::RandomSeed, 0);
  call_this(RandomInRecordRange, kRec);
  EXPECT_EQ(s1 >> 1, 506952111u);
  EXPECT_EQ(offsets.call(1).arg_f32(0), static_cast<float>(4.0 * 506952111.0 / 2147483648.0));
  EXPECT_EQ(offsets.call(1).arg_f32(1),
            static_cast<float>(2.0 * static_cast<double>(s2 >> 1) / 2147483648.0 + 10.0));
}

// The spans, the products with the 31-bit draws and the scale stay on the x87 stack until each
// offset is stored: ranges (-1.1822, 1.8204) and (6.1624, 7.3168), scale 4.6566e-10, from state 0.
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(PathRecordsTest, RandomInRecordRangeBitExact) {
  auto& offsets = fake(guest_addr::PathRecordE_SetOffsets, "SetOffsets").pops(8);
  // Scaling by a power of two only changes the exponent and would hide a rounding step, so the
  // scale from SetUp is replaced here.
  stf32(guest_data::RandomFloatScale, 4.6566e-10f);
  put_floats(kRec + 64, {-1.1822f, 1.8204f, 6.1624f, 7.3168f});
  struct Case {
    uint16_t cw;
    uint32_t a, b;
  } cases[] = {{0x037F, 0xBEF25F6Au, 0x40CF7CBDu}, {0x007F, 0xBEF25F6Cu, 0x40CF7CBCu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Each call moves the state twice, so it is reset to give both control words the same draws.
    st32(guest_data::RandomSeed, 0);
    EXPECT_EQ(call_this(RandomInRecordRange, kRec), 0);
    EXPECT_EQ(bits(offsets.calls().back().arg_f32(0)), k.a) << k.cw;
    EXPECT_EQ(bits(offsets.calls().back().arg_f32(1)), k.b) << k.cw;
  }
}

TEST_F(PathRecordsTest, PathRecordSetConstructAndDestroy) {
  auto& del = fake(0x560000, "DeletePath").pops(4);
  put_vtable(0x568000, {0x560000});
  for (uint32_t off = 0; off < 32; off += 4) st32(kRec + off, 0xEEEEEEEE);
  EXPECT_EQ(call_this(PathRecordSet_Construct, kRec), 0);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(ld32(kRec), guest_data::PathRecordSet_vtable);
  for (uint32_t off = 4; off < 32; off += 4) EXPECT_EQ(ld32(kRec + off), 0u) << off;
  // The paths sit in slots 0 and 2, with a gap between them, so a walk that stopped after the
  // count of 2 at +30 would miss the second. The last word is the current path at +24, which
  // repeats slot 2 and is not owned: it must be cleared but not deleted, hence two deletions and
  // not three.
  put_words(kRec + 4, {0x570000, 0, 0x571000, 0, 0, 0x571000});
  st32(0x570000, 0x568000);
  st32(0x571000, 0x568000);
  st8(kRec + 30, 2);
  st8(kRec + 31, 1);
  st32(kRec, 0);
  EXPECT_EQ(call_this(PathRecordSet_Destroy, kRec), 0);
  ASSERT_EQ(del.count(), 2u);
  EXPECT_EQ(del.call(0).ecx, 0x570000u);
  EXPECT_EQ(del.call(1).ecx, 0x571000u);
  EXPECT_EQ(del.call(0).args[0], 1u);
  for (uint32_t off = 4; off < 28; off += 4) EXPECT_EQ(ld32(kRec + off), 0u) << off;
  EXPECT_EQ(ld32(kRec), guest_data::PathRecordSet_vtable);
  EXPECT_EQ(ld8(kRec + 30), 2u);
  EXPECT_EQ(ld8(kRec + 31), 1u);
}

TEST_F(PathRecordsTest, StartBlendFrom) {
  stf32(guest_data::GameClock, 12.5f);
  // The path point minus the start is (3, 4, 0, 0), with length 5. The floats from +60 are the
  // timer, the clock reading, the duration and this distance; the direction follows at +76, scaled
  // by 1/5 to about 0.6 and 0.8.
  put_floats(kRec + 8, {3, 4, 0, 0});
  put_floats(kFrom, {0, 0, 0, 0});
  EXPECT_EQ(call_this(PathFollowerTimed_StartBlendFrom, kRec, kFrom, 2.0f), 8);
  EXPECT_EQ(floats_at(kRec + 60, 4), (std::vector<float>{2.0f, 12.5f, 2.0f, 5.0f}));
  EXPECT_EQ(floats_at(kRec + 76, 4),
            (std::vector<float>{static_cast<float>(3.0 * (1.0 / 5.0)), static_cast<float>(4.0 * (1.0 / 5.0)), 0, 0}));
  // The start at the path point: zero direction, zero distance.
  put_floats(kFrom, {3, 4, 0, 0});
  // A length of 0 is not above the minimum of 0.0001, so the scaling is skipped and nothing is
  // divided by zero.
  EXPECT_EQ(call_this(PathFollowerTimed_StartBlendFrom, kRec, kFrom, 1.0f), 8);
  EXPECT_EQ(floats_at(kRec + 72, 5), (std::vector<float>{0, 0, 0, 0, 0}));
  // A zero duration only stores +68.
  put_floats(kRec + 60, {7, 7, 7, 7});
  EXPECT_EQ(call_this(PathFollowerTimed_StartBlendFrom, kRec, kFrom, 0.0f), 8);
  EXPECT_EQ(floats_at(kRec + 60, 4), (std::vector<float>{7, 7, 0, 7}));
}

// The squared length stays on the x87 stack for the root (stored as the distance), and so does
// the reciprocal for the four products: from (2.7714, -2.0329, 1.524, 1.2909) to the point
// (1.5773, 1.7385, -0.8773, 2.8859). Worked out with exact fractions, each step rounded to 53 or
// 24 bits and the stores to float.
TEST_F(PathRecordsTest, StartBlendFromBitExact) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // direction, then the distance
  };
  // The difference is about (-1.1941, 3.7714, -2.4013, 1.595), its squares add up to about 23.96
  // and the root is about 4.895. With 24-bit steps the distance comes out one unit lower in the
  // last place and each direction component one unit larger in size.
  const Case cases[] = {{0x037F, {0xBE79CE0Cu, 0x3F453E59u, 0xBEFB2CD4u, 0x3EA6D620u, 0x409CA2A6u}},
                        {0x007F, {0xBE79CE0Du, 0x3F453E5Au, 0xBEFB2CD5u, 0x3EA6D621u, 0x409CA2A5u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kRec + 8, {1.5773f, 1.7385f, -0.8773f, 2.8859f});
    put_floats(kFrom, {2.7714f, -2.0329f, 1.524f, 1.2909f});
    EXPECT_EQ(call_this(PathFollowerTimed_StartBlendFrom, kRec, kFrom, 2.0f), 8);
    std::vector<uint32_t> got;
    for (float f : floats_at(kRec + 76, 4)) got.push_back(bits(f));
    got.push_back(bits(ldf32(kRec + 72)));
    EXPECT_EQ(got, k.out) << k.cw;
  }
}

}  // namespace path_records_test
