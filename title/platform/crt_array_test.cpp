/*
 * Checks the order, stride and popped bytes of the array constructor loop, with fakes recording
 * each call.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_array_test {

class CrtArrayTest : public GuestTest {};

TEST_F(CrtArrayTest, ConstructsEachElementInOrderAndPopsTwentyBytes) {
  auto& ctor = fake(0x600000, "ctor");
  auto& dtor = fake(0x600100, "dtor");
  EXPECT_EQ(call_std(Crt_ArrayConstructDestructible, 0x500000u, 12u, 3u, 0x600000u, 0x600100u), 20);
  ASSERT_EQ(ctor.count(), 3u);
  std::vector<uint32_t> got;
  for (const FakeCall& k : ctor.calls()) got.push_back(k.ecx);
  EXPECT_EQ(got, (std::vector<uint32_t>{0x500000, 0x50000C, 0x500018}));
  EXPECT_EQ(dtor.count(), 0u);
  // With a count of zero the loop body is skipped, so the constructor total stays at the earlier
  // three.
  EXPECT_EQ(call_std(Crt_ArrayConstructDestructible, 0x500000u, 12u, 0u, 0x600000u, 0x600100u), 20);
  EXPECT_EQ(ctor.count(), 3u);
}

}  // namespace crt_array_test
