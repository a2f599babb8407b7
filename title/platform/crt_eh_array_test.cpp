/*
 * Checks that the constructor iterator visits elements in address order, leaves the destructor
 * uncalled and pops its five arguments.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_eh_array_test {

constexpr uint32_t kArray = 0x500000;
constexpr uint32_t kCtor = 0x560000, kDtor = 0x560010;

class CrtEhArrayTest : public GuestTest {};

TEST_F(CrtEhArrayTest, ConstructsEachElementInOrderAndPopsTwenty) {
  auto& ctor = fake(kCtor, "ctor");
  auto& dtor = fake(kDtor, "dtor");
  EXPECT_EQ(call_std(Crt_EhArrayConstruct, kArray, 104u, 3u, kCtor, kDtor), 20);
  ASSERT_EQ(ctor.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ctor.call(i).ecx, kArray + 104 * i);
    // The recorded return address is the routine's own address plus the 1 given to site() at the
    // constructor call.
    EXPECT_EQ(ctor.call(i).ret, guest_addr::Crt_EhArrayConstruct + 1);
  }
  EXPECT_EQ(dtor.count(), 0u);
  EXPECT_EQ(call_std(Crt_EhArrayConstruct, kArray, 8u, 0u, kCtor, kDtor), 20);
  EXPECT_EQ(ctor.count(), 3u);
}

}  // namespace crt_eh_array_test
