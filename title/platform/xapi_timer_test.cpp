#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace xapi_timer_test {

class XapiTimerTest : public GuestTest {};

// The 8-byte record receives the console's counter rate (733,333,333 per second) whole; the word
// after it is untouched.
TEST_F(XapiTimerTest, QueryPerformanceFrequencyStoresTheCounterRate) {
  constexpr uint32_t kRecord = 0x500000;
  put_words(kRecord, {0xDEADBEEFu, 0xDEADBEEFu, 0x12345678u});
  EXPECT_EQ(icall_std(guest_addr::Xapi_QueryPerformanceFrequency, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRecord), 0x2BB5C755u);  // 733,333,333
  EXPECT_EQ(ld32(kRecord + 4), 0u);
  EXPECT_EQ(ld32(kRecord + 8), 0x12345678u);
}

}  // namespace xapi_timer_test
