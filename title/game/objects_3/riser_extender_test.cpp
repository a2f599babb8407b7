/*
 * Checks message storage, parameter loading and the two placement methods on an object linked to a
 * separate scene object. Placement results are read from the scene, not from the object, along
 * with the valid byte that must be cleared. Simple inputs are compared exactly and rotated ones
 * with a tolerance.
 */
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_objects_3.h"

namespace riser_extender_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;

class RiserExtenderTest : public GuestTest {
 protected:
  // The base set-up runs first, then the scene pointer is stored at offset 4, because both
  // placement methods write through it.
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
  }
};

TEST_F(RiserExtenderTest, ReceiveKeepsTheLatestMessage) {
  EXPECT_EQ(call_this(TimedRiserObject_Receive, kObj, 0x20u, 7u), 8);
  EXPECT_EQ(c.g_eax, 0x20u);
  // The second message replaces the first, and the differing second arguments have no effect.
  call_this(TimedRiserObject_Receive, kObj, 0x10u, 0u);
  EXPECT_EQ(ld32(kObj + 1044), 0x10u);
}

TEST_F(RiserExtenderTest, PlaceAtOffsetAddsTheOffsetToTheStartPoint) {
  put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kObj + 1056, {0.5f, -1.0f, 0.0f, 0.25f});
  // Starts at 1 so that the clearing can be seen.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(TimedRiserObject_PlaceAtOffset, kObj), 0);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.5f, 1.0f, 3.0f, 1.25f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(RiserExtenderTest, ExtenderParametersTakeNonZeroWords) {
  // The first load runs before a node is linked, so the marker must survive in the fields.
  for (uint32_t off = 1020; off <= 1040; off += 4) st32(kObj + off, 0xAA);
  call_this(ExtenderObject_LoadParameters, kObj);
  EXPECT_EQ(ld32(kObj + 1020), 0xAAu);
  st32(kObj + 16, kNode);
  // The zero in the third word must leave the marker at 1024.
  const uint32_t words[6] = {1, 2, 0, 4, 0x80000000u, 6};  // +52 .. +72
  for (uint32_t i = 0; i < 6; ++i) st32(kNode + 52 + 4 * i, words[i]);
  call_this(ExtenderObject_LoadParameters, kObj);
  EXPECT_EQ(ld32(kObj + 1028), 1u);
  EXPECT_EQ(ld32(kObj + 1020), 2u);
  EXPECT_EQ(ld32(kObj + 1024), 0xAAu);
  EXPECT_EQ(ld32(kObj + 1032), 4u);
  EXPECT_EQ(ld32(kObj + 1036), 0x80000000u);  // -0.0 is a non-zero word
  EXPECT_EQ(ld32(kObj + 1040), 6u);
}

TEST_F(RiserExtenderTest, PlaceAlongLocalYMovesAgainstTheRotatedYAxis) {
  put_floats(kObj + 704, {1.0f, 2.0f, 3.0f, 7.0f});
  put_floats(kScene + 216, {0.0f, 0.0f, 0.0f});
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(PlaceAlongLocalY, kObj, 0.5f), 4);
  // With no rotation the object moves back by the distance: y is 2 - 0.5 = 1.5. With state bit 0
  // set it becomes 2.5.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 1.5f, 3.0f, 7.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  st32(kObj + 956, 1);
  call_this(PlaceAlongLocalY, kObj, 0.5f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.5f, 3.0f, 7.0f}));
  // Distance 0 returns the object exactly to the snapshot, so the earlier moves were not
  // accumulated.
  call_this(PlaceAlongLocalY, kObj, 0.0f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 7.0f}));
  // A quarter turn about Z: row 1 = (-1, 0, 0): the object moves along +x.
  st32(kObj + 956, 0);
  put_floats(kScene + 216, {0.0f, 0.0f, 1.5707964f});
  call_this(PlaceAlongLocalY, kObj, 2.0f);
  std::vector<float> p = floats_at(kScene + 200, 4);
  // The float angle only approximates a quarter turn, hence the tolerance.
  EXPECT_NEAR(p[0], 3.0f, 1e-6);
  EXPECT_NEAR(p[1], 2.0f, 1e-6);
  EXPECT_NEAR(p[2], 3.0f, 1e-6);
  // About X by a: row 1 = (0, cos a, sin a).
  put_floats(kScene + 216, {0.5f, 0.0f, 0.0f});
  call_this(PlaceAlongLocalY, kObj, 1.0f);
  p = floats_at(kScene + 200, 4);
  EXPECT_NEAR(p[1], 2.0f - std::cos(0.5), 1e-6);
  EXPECT_NEAR(p[2], 3.0f - std::sin(0.5), 1e-6);
}

}  // namespace riser_extender_test
