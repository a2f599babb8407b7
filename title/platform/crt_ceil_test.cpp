/*
 * Checks the ceiling's value, sign and x87 stack effect.
 */
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace crt_ceil_test {

class CrtCeilTest : public GuestTest {};

TEST_F(CrtCeilTest, SmallestIntegralValueNotBelow) {
  const double cases[][2] = {{2.5, 3.0}, {3.0, 3.0}, {-2.5, -2.0}, {0.0001, 1.0}, {-0.5, -0.0}};
  for (const auto& k : cases) {
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_std(Crt_ceil, k[0]), 0);  // cdecl: the caller removes the double
    // A push lowers the top index modulo 8, so 0 becomes 7.
    EXPECT_EQ(c.g_fpu_top, (top - 1) & 7);
    double r = c.fpop();
    EXPECT_EQ(r, k[1]) << k[0];
    // Needed because -0.0 == 0.0 passes the value check.
    EXPECT_EQ(std::signbit(r), std::signbit(k[1])) << k[0];
  }
}

}  // namespace crt_ceil_test
