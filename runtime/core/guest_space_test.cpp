// The guest address space's reservation: no memory until a range is committed, so that a stray
// guest access faults instead of reading zeros. Each fault is taken in a death test's child.
#include "runtime/core/guest_space.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One read of the byte, which the compiler may not leave out.
[[gnu::noinline]] uint8_t read_byte(const uint8_t* p) {
  return *static_cast<const volatile uint8_t*>(p);
}

TEST(GuestSpaceDeathTest, OnlyACommittedRangeIsReachable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  uint8_t* base = guest_space_reserve();
  ASSERT_NE(base, nullptr);
  EXPECT_DEATH(read_byte(base + 0x1000), "") << "below any committed range";
  EXPECT_DEATH(read_byte(base + 0xFFFFFFFFull), "") << "the top of the 4 GB";

  ASSERT_TRUE(guest_space_commit(base, 0x10000, 0x1000));
  EXPECT_EQ(read_byte(base + 0x10FFF), 0) << "committed zeroed";
  base[0x10000] = 0x5A;
  EXPECT_EQ(read_byte(base + 0x10000), 0x5A);
  EXPECT_DEATH(read_byte(base + 0x11000), "") << "the page past the committed range";

  ASSERT_TRUE(guest_space_decommit(base, 0x10000, 0x1000));
  EXPECT_DEATH(read_byte(base + 0x10000), "") << "a decommitted range";
  ASSERT_TRUE(guest_space_commit(base, 0x10000, 0x1000));
  EXPECT_EQ(read_byte(base + 0x10000), 0) << "committed again: zeros";
  guest_space_release(base);
}

}  // namespace
