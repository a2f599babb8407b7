#include "runtime/core/testing/guest_test.h"
#include "title/symbols/platform.h"

namespace xgraphics_point_test {

class XgxPointTest : public GuestTest {};

// A translation and a scale: (1, 2, 3, 1) x M, the fourth column giving w; in place.
TEST_F(XgxPointTest, PositionWithUnitW) {
  constexpr uint32_t kM = 0x500000, kV = 0x501000;
  const float m[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 1, 10, 20, 30, 5};
  for (int i = 0; i < 16; ++i) stf32(kM + 4 * i, m[i]);
  const float v[3] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) stf32(kV + 4 * i, v[i]);
  stf32(kV + 12, 99.0f);  // not read: w is 1
  EXPECT_EQ(call_std(Xgx_Vec3Transform, kV, kV, kM), 12);
  EXPECT_EQ(c.g_eax, kV);
  EXPECT_EQ(ldf32(kV), 12.0f);
  EXPECT_EQ(ldf32(kV + 4), 26.0f);
  EXPECT_EQ(ldf32(kV + 8), 42.0f);
  EXPECT_EQ(ldf32(kV + 12), 8.0f);
}

}  // namespace xgraphics_point_test
