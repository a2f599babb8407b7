#include <cstdint>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_div64_test {

class CrtDiv64Test : public GuestTest {};

TEST_F(CrtDiv64Test, SignedQuotientTruncatedTowardsZero) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const int64_t cases[][3] = {
      {733333333, 60, 12222222},  // the counter ticks per sixtieth of a second
      {-7, 2, -3},
      {7, -2, -3},
      {-7, -2, 3},
      {0x123456789ABCDEF0ll, 0x10000, 0x123456789ABCll},
      {5, 0, 0},  // a zero divisor answers 0 instead of stopping
      {kMin, -1, kMin},
      {kMin, 1, kMin},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(call_std(Crt_Div64, k[0], k[1]), 16);
    const int64_t q = static_cast<int64_t>(uint64_t{c.g_eax} | uint64_t{c.g_edx} << 32);
    EXPECT_EQ(q, k[2]) << k[0] << " / " << k[1];
  }
}

}  // namespace crt_div64_test
