/*
 * Runs the scratch stack's allocate and free calls and checks the shared top pointer and the two
 * words of a caller's mark. The fixture puts the top back at the arena's start before each test.
 * Blocks have to be freed newest first, because a free only subtracts its own mark's size from the
 * top.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/engine/large_routine_driver/scratch_stack.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace scratch_stack_test {

constexpr uint32_t kMarkA = 0x500000;
constexpr uint32_t kMarkB = 0x500010;

class ScratchStackTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ScratchArenaTop, guest_data::ScratchArena);
  }
  uint32_t top() { return ld32(guest_data::ScratchArenaTop); }
  uint32_t alloc(uint32_t mark, uint32_t size) {
    EXPECT_EQ(call_this(ScratchStack_Alloc, mark, size), 4);
    return c.g_eax;
  }
};

TEST_F(ScratchStackTest, SizesRoundToGranulesAndTheLastGranuleStaysFree) {
  struct Case {
    uint32_t size;
    bool fits;
    uint32_t recorded;
  } cases[] = {{1, true, 16},       {16, true, 16},     {17, true, 32},     {0, true, 0},
               {16368, true, 16368}, {16369, false, 0}, {16384, false, 0}, {0xFFFFFFF8u, false, 0}};
  for (const Case& k : cases) {
    st32(guest_data::ScratchArenaTop, guest_data::ScratchArena);
    // The 0x77 stands in the size word so that a refused request can be seen to leave the mark
    // alone.
    put_words(kMarkA, {0, 0x77});
    uint32_t block = alloc(kMarkA, k.size);
    if (k.fits) {
      EXPECT_EQ(block, guest_data::ScratchArena) << k.size;
      EXPECT_EQ(ld32(kMarkA + ScratchMark::kBytes), k.recorded) << k.size;
      EXPECT_EQ(top(), guest_data::ScratchArena + k.recorded) << k.size;
    } else {
      EXPECT_EQ(block, 0u) << k.size;
      EXPECT_EQ(ld32(kMarkA + ScratchMark::kBlock), 0u) << k.size;
      EXPECT_EQ(ld32(kMarkA + ScratchMark::kBytes), 0x77u) << k.size;
      EXPECT_EQ(top(), guest_data::ScratchArena) << k.size;
    }
  }
  // After 16,368 bytes, one more byte does not fit.
  st32(guest_data::ScratchArenaTop, guest_data::ScratchArena);
  alloc(kMarkA, 16368);
  // 1,023 granules are used and 1 is free; the request needs 1, and 1 > 1 fails.
  EXPECT_EQ(alloc(kMarkB, 1), 0u);
}

TEST_F(ScratchStackTest, ReleasesInReverseOrderGiveEverythingBack) {
  uint32_t base = top();
  st32(kMarkA, 0);
  st32(kMarkB, 0);
  uint32_t a = alloc(kMarkA, 100);
  uint32_t b = alloc(kMarkB, 256);
  EXPECT_EQ(a, base);
  // 100 bytes round up to 7 granules, 112 bytes.
  EXPECT_EQ(b, base + 112);
  EXPECT_EQ(call_this(ScratchStack_Free, kMarkB), 0);
  EXPECT_EQ(top(), base + 112);
  EXPECT_EQ(ld32(kMarkB + ScratchMark::kBlock), 0u);
  // Free clears only the block word, which is what makes the second free a no-op.
  EXPECT_EQ(ld32(kMarkB + ScratchMark::kBytes), 256u);
  call_this(ScratchStack_Free, kMarkB);  // empty now: nothing
  EXPECT_EQ(top(), base + 112);
  call_this(ScratchStack_Free, kMarkA);
  EXPECT_EQ(top(), base);
}

}  // namespace scratch_stack_test
