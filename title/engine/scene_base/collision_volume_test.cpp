#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/collision_volume.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace collision_volume_test {

constexpr uint32_t kVolume = 0x500000;
constexpr uint32_t kOut = 0x500100;

class CollisionVolumeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    // At (1, 2, 3, 0), the identity quaternion, extents 0.5, 0.25, 7. The quaternion and vector
    // routines are the real ones of this library and the platform.
    put_floats(kVolume, {1, 2, 3, 0, 0, 0, 0, 1, 0.5f, 0.25f, 7});
    for (uint32_t k = 0; k < 20; ++k) st32(kOut + 4 * k, 0xEEEEEEEEu);
  }
};

TEST_F(CollisionVolumeTest, SphereCopiesWithoutCalling) {
  auto& quat = fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
  st32(kVolume + 12, 0x80000000u);  // -0 reaches the record unchanged
  EXPECT_EQ(call_this(Volume_GetSphere, kVolume, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 3), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(ld32(kOut + 12), 0x80000000u);
  EXPECT_EQ(ldf32(kOut + 16), 0.5f);
  EXPECT_EQ(ld32(kOut + 20), 0xEEEEEEEEu) << "20 bytes only";
  EXPECT_EQ(quat.count(), 0u);
}

TEST_F(CollisionVolumeTest, SegmentAndCapsuleAlongTheSecondRow) {
  EXPECT_EQ(call_this(Volume_GetSegment, kVolume, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 9), (std::vector<float>{1, 1.5f, 3, 0, 0, 1, 0, 0, 0.25f}));
  EXPECT_EQ(call_this(Volume_GetCapsule, kVolume, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 9), (std::vector<float>{1, 2, 3, 0, 0, 0.5f, 0, 0, 0.25f}));
}

TEST_F(CollisionVolumeTest, TurnedVolumes) {
  // A quarter turn about z: row 0 is +y, row 1 is -x, row 2 is z (the quaternion (0, 0, s, s)
  // leaves 2^-24 on the diagonal and 1 - 2^-24 off it).
  const float s = 0.70710677f;
  put_floats(kVolume + 16, {0, 0, s, s});
  const float t = 0x1p-24f, o = 0.99999994f;
  call_this(Volume_GetSegment, kVolume, kOut);
  // T = 0.5 x row 1 = (-0.5 o, 0.5 t, 0, 0).
  EXPECT_EQ(floats_at(kOut, 8),
            (std::vector<float>{1 + 0.5f * o, 2 - 0.5f * t, 3, 0, -o, t, 0, 0}));
  call_this(Volume_GetRectangle, kVolume, kOut);
  // A = 0.5 x row 0 = (0.5 t, 0.5 o, 0, 0); B = 0.25 x row 2 = (0, 0, 0.25, 0); thickness e2.
  EXPECT_EQ(floats_at(kOut, 13),
            (std::vector<float>{(1 - 0.5f * t) - 0, (2 - 0.5f * o) - 0, (3 - 0) - 0.25f, 0,
                                t, o, 0, 0, 0, 0, 0.5f, 0, 7}));
  call_this(Volume_GetOrientedBox, kVolume, kOut);
  EXPECT_EQ(floats_at(kOut, 19), (std::vector<float>{1, 2, 3, 0, t, o, 0, 0, -o, t, 0, 0, 0, 0, 1,
                                                      0, 0.5f, 0.25f, 7}));
}

TEST_F(CollisionVolumeTest, RectangleUsesTheFirstAndThirdRows) {
  // At the origin with the identity: A = (0.5, 0, 0, 0) along row 0, B = (0, 0, 0.25, 0) along
  // row 2; the corner's zero components are +0 ((0 - 0) - 0), e2 is copied unturned.
  put_floats(kVolume, {0, 0, 0, 0});
  call_this(Volume_GetRectangle, kVolume, kOut);
  EXPECT_EQ(floats_at(kOut, 13), (std::vector<float>{-0.5f, 0, -0.25f, 0, 1, 0, 0, 0, 0, 0, 0.5f,
                                                      0, 7}));
  EXPECT_EQ(ld32(kOut + 4), 0u) << "+0";
  EXPECT_EQ(ld32(kOut + 12), 0u) << "+0";
}

TEST_F(CollisionVolumeTest, OrientedBoxAxesAreUnitLengthWhateverTheExtents) {
  put_floats(kVolume + 32, {10, 20, 30});
  EXPECT_EQ(call_this(Volume_GetOrientedBox, kVolume, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 19), (std::vector<float>{1, 2, 3, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                                      10, 20, 30}));
}

}  // namespace collision_volume_test
