/*
 * Checks how the view points are refreshed and how nodes are measured against them, on a small
 * scene built in guest memory. The first fixture places a node table, a character, a camera and
 * its owner along the x axis, so distances can be worked out by simple subtraction. The second
 * builds on it and overwrites the view points directly, which tests the range routines apart from
 * the update. Calls into the asset manager and the nodes' load step are fakes. Some cases also
 * change the x87 control word, because the results depend on its precision.
 */
#include "title/game/object_core/view_points.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace view_points_test {

// Guest addresses of the hand-laid objects, spaced so that the field offsets used below do not run
// into the next object.
constexpr uint32_t kTable = 0x500000;
constexpr uint32_t kArray = 0x501000;
constexpr uint32_t kSmall = 0x502000;
constexpr uint32_t kMarker = 0x503000;
constexpr uint32_t kCharScene = 0x510000;
constexpr uint32_t kOwner = 0x520000;
constexpr uint32_t kCamera = 0x521000;
constexpr uint32_t kCamObj = 0x522000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kObj = 0x531000;
constexpr uint32_t kObjScene = 0x532000;
// The tests expect the view points at the very start of the factory, so ObjectFactory::kViewPoints
// has to be 0 for them to agree with the code.
const uint32_t kVp = guest_data::ObjectFactory;

// 24 is ViewPoint::kSize; index 0 is the character, 1 the camera and 2 the marker.
uint32_t vp(uint32_t i) { return kVp + 24 * i; }

// Sets up a scene in which the update accepts the character and the camera but has no marker.
// Tests change single words of it to reach the other branches.
class ViewPointsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NodeMinDistanceSq, 4.0f);
    // The fake derives the location code from the point itself, as the whole part of x, so a test
    // can predict it: x = 8.0 gives code 8. It writes through its first argument, where the
    // routine passes the address of a local.
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      st16(k.args[0], static_cast<uint16_t>(ldf32(k.args[1])));
      g.g_eax = k.args[0];
    });
    st32(kTable + 20, kSmall);
    // Two nodes; their pointers are in the array stored at +28.
    st32(kTable + 24, 2);
    st32(kTable + 28, kArray);
    put_words(kArray, {0x540000, 0x540400});
    step_ = &fake(guest_addr::ResourceNode_ContinueLoad, "Continue").pops(4);
    // The update merely tests this pointer for zero and takes the position from the scene object,
    // so nothing needs to lie at the address.
    st32(guest_data::ActiveCharacter, 0x5F0000);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {10.0f, 0.0f, 0.0f, 0.0f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    st32(kCamera + 900, kCamObj);
    // The camera object is 40 - 10 = 30 from the character, beyond the limit of 20. The owner's
    // vector, at 50, is 40 away and serves as the fallback.
    put_floats(kCamObj + 200, {40.0f, 0.0f, 0.0f, 0.0f});
    put_floats(kOwner + 1052, {50.0f, 0.0f, 0.0f, 0.0f});
  }
  void update() { EXPECT_EQ(call_this(NodeTable_Update, kTable, 0x99u), 4); }
  FakeGuestFunction *locate_, *step_;
};

TEST_F(ViewPointsTest, SetStoresPointFlagsAndLocation) {
  constexpr uint32_t kPoint = 0x550000;
  // The last word is a NaN pattern, and the comparison below is made on words, since a NaN never
  // compares equal as a float.
  put_words(kPoint, {0x41000000u, 2, 3, 0x7FC00001u});  // x = 8.0
  EXPECT_EQ(call_this(ViewPoint_Set, vp(1), kPoint, 7u), 8);
  EXPECT_EQ(ld32(vp(1)), 7u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(vp(1) + 4 + 4 * i), ld32(kPoint + 4 * i));
  EXPECT_EQ(ld16(vp(1) + 20), 8u);
  EXPECT_EQ(locate_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(locate_->call(0).args[1], kPoint);
}

TEST_F(ViewPointsTest, UpdateRefreshesAllThreeAndStepsEveryNode) {
  st32(kSmall + 284, kMarker);
  // The marker's point lies at +16 of the marker. It has no distance condition, unlike the
  // camera's.
  put_floats(kMarker + 16, {70.0f, 0.0f, 0.0f, 1.0f});
  update();
  EXPECT_EQ(ld32(vp(0)), 7u);
  EXPECT_EQ(ldf32(vp(0) + 4), 10.0f);
  EXPECT_EQ(ld32(vp(1)), 7u);
  EXPECT_EQ(ldf32(vp(1) + 4), 40.0f);   // the camera object, 30 away
  EXPECT_EQ(ld32(vp(2)), 7u);
  EXPECT_EQ(ldf32(vp(2) + 4), 70.0f);
  ASSERT_EQ(step_->count(), 2u);
  EXPECT_EQ(step_->call(0).ecx, 0x540000u);
  EXPECT_EQ(step_->call(1).ecx, 0x540400u);
  // The update's own argument is handed on to the nodes unchanged.
  EXPECT_EQ(step_->call(1).args[0], 0x99u);
}

TEST_F(ViewPointsTest, CameraCountsOnlyFarFromTheCharacter) {
  put_floats(kCamObj + 200, {25.0f, 0.0f, 0.0f, 0.0f});  // 15 away
  // Flags left over from an earlier update: reading 0 afterwards shows that the camera point is
  // switched off before the distance decides.
  put_words(vp(1), {7});
  update();
  EXPECT_EQ(ld32(vp(1)), 0u);
  EXPECT_EQ(ld32(vp(2)), 0u);  // no marker
  // Without a camera object the owner's vector serves (40 away).
  st32(kCamera + 900, 0);
  // The camera itself is still there; its object pointer being 0 is enough to select the owner's
  // vector.
  update();
  EXPECT_EQ(ld32(vp(1)), 7u);
  EXPECT_EQ(ldf32(vp(1) + 4), 50.0f);
  // The fourth word takes part: 4 + 20 in w is more than 20.
  put_floats(kOwner + 1052, {14.0f, 0.0f, 0.0f, 20.0f});
  // 16 + 400 = 416, whose root is about 20.4, so the point passes. By x alone it would be 4 away
  // and be refused.
  update();
  EXPECT_EQ(ld32(vp(1)), 7u);
  // No character and no camera object: view points 0 and 1 inactive.
  st32(guest_data::ActiveCharacter, 0);
  // The character's scene object is still set, but the owner's vector is used only when there is a
  // character, so no camera point is chosen.
  update();
  EXPECT_EQ(ld32(vp(0)), 0u);
  EXPECT_EQ(ld32(vp(1)), 0u);
  // A character but no camera owner: the camera stays inactive.
  st32(guest_data::ActiveCharacter, 0x5F0000);
  st32(guest_data::CameraOwnerPtr, 0);
  update();
  EXPECT_EQ(ld32(vp(0)), 7u);
  EXPECT_EQ(ld32(vp(1)), 0u);
}

TEST_F(ViewPointsTest, FrozenTableOrSuspendedFactoryDoNothing) {
  // 5 is a value the update does not store, as it writes 0 or 7 here, so finding it intact shows
  // that the view point was not touched.
  put_words(vp(0), {5});
  st8(kTable + 36, 1);
  update();
  st8(kTable + 36, 0);
  // With the frozen bit cleared again, the factory's suspend count at +72 has to stop the update
  // by itself.
  st32(guest_data::ObjectFactory + 72, 1);
  update();
  EXPECT_EQ(ld32(vp(0)), 5u);
  EXPECT_EQ(step_->count(), 0u);
}

TEST_F(ViewPointsTest, DistanceSquaredFromNodeOrObject) {
  constexpr uint32_t kPoint = 0x550000;
  put_floats(kPoint, {1.0f, 2.0f, 3.0f, 0.0f});
  put_floats(kNode + 4, {4.0f, 6.0f, 15.0f});
  // The node has no object yet, so asking for the object still measures from the node: differences
  // 3, 4 and 12.
  EXPECT_EQ(call_this(ResourceNode_DistanceSqToPoint, kNode, kPoint, 1u), 8);
  EXPECT_EQ(c.fpop(), 9.0 + 16.0 + 144.0);
  // Option bit 0x10 drops the vertical term, the 16.
  st32(kNode + 92, 0x10);
  call_this(ResourceNode_DistanceSqToPoint, kNode, kPoint, 1u);
  EXPECT_EQ(c.fpop(), 9.0 + 144.0);
  st32(kNode + 92, 0);
  st32(kNode + 188, kObj);
  st32(kObj + 4, kObjScene);
  st32(kObj + 92, 31);
  // The object's scene position differs from the point by 2 in z alone, giving 4, where the node's
  // own position gives 169.
  put_floats(kObjScene + 200, {1.0f, 2.0f, 5.0f});
  call_this(ResourceNode_DistanceSqToPoint, kNode, kPoint, 1u);
  EXPECT_EQ(c.fpop(), 4.0);
  EXPECT_EQ(ldf32(kObj + 488), 4.0f);
  // The object's step counter is copied beside the distance, recording at which step it was
  // measured.
  EXPECT_EQ(ld32(kObj + 484), 31u);
  call_this(ResourceNode_DistanceSqToPoint, kNode, kPoint, 0u);  // the node's own position
  EXPECT_EQ(c.fpop(), 169.0);
  // The distance is recorded in the object even when it was measured from the node's own position.
  EXPECT_EQ(ldf32(kObj + 488), 169.0f);
}

// The squared distance stays on the x87 stack as the answer (and is stored as a float): from
// (-2.4908, 2.013, 1.4158) to the node at (2.7362, 2.687, -2.6607), worked out with exact
// fractions, each step rounded to 53 or 24 bits.
TEST_F(ViewPointsTest, DistanceSqToPointBitExact) {
  constexpr uint32_t kPoint = 0x550000;
  put_floats(kPoint, {-2.4908f, 2.013f, 1.4158f, 0.0f});
  put_floats(kNode + 4, {2.7362f, 2.687f, -2.6607f});
  struct Case {
    uint16_t cw;
    uint64_t sum;
  } cases[] = {{0x037F, 0x404632636072C9D2u}, {0x007F, 0x4046326380000000u}};
  // With control word 0x007F the steps are rounded to 24 bits, which is why the low 29 bits of
  // that expected double are zero. The results are compared as bit patterns, so a difference in
  // the last place fails.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(ResourceNode_DistanceSqToPoint, kNode, kPoint, 0u), 8);
    double d = c.fpop();
    uint64_t u;
    std::memcpy(&u, &d, 8);
    EXPECT_EQ(u, k.sum) << k.cw;
  }
}

// One active view point at the origin, the other two off, and a node at squared distance 25. By
// default the asset manager's fake answers yes to the location question.
class RangeTest : public ViewPointsTest {
 protected:
  void SetUp() override {
    ViewPointsTest::SetUp();
    put_words(vp(0), {7, 0, 0, 0, 0});
    put_words(vp(1), {0});
    put_words(vp(2), {0});
    put_floats(kNode + 4, {3.0f, 0.0f, 4.0f});  // 5 from the origin
    visible_ = &fake(guest_addr::AssetManager_CellFlag107, "Visible").pops(4).returns(1);
  }
  // Sets the node's test flags, then asks with the limit already squared. In these tests 0x02
  // turns on the distance test, 0x04 the location test and 0x200 the minimum distance.
  uint32_t within(float limit_sq, uint16_t flags) {
    st16(kNode + 24, flags);
    EXPECT_EQ(call_this(ResourceNode_IsWithinViewRange, kNode, limit_sq, 0u), 8);
    return c.g_eax;
  }
  FakeGuestFunction* visible_;
};

// The limit is compared with the unrounded squared distance: the node at (0.6, 0, 0.8) from the
// origin is 1 + 13421773 x 2^-48 away at 53 bits (beyond the limit 1) and exactly 1 at 24 bits
// (within it). Worked out with exact fractions.
TEST_F(RangeTest, LimitSeesTheUnroundedDistance) {
  put_floats(kNode + 4, {0.6f, 0.0f, 0.8f});
  struct Case {
    uint16_t cw;
    uint32_t within;
  } cases[] = {{0x037F, 0}, {0x007F, 1}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(within(1.0f, 0x02), k.within) << k.cw;
  }
}

TEST_F(RangeTest, DistanceAgainstTheLimit) {
  // The limit is inclusive: 25 against 25 counts as within.
  EXPECT_EQ(within(25.0f, 0x02), 1u);
  EXPECT_EQ(within(24.9f, 0x02), 0u);
  EXPECT_EQ(within(1.0f, 0x00), 1u);   // no tests: always within
  st32(vp(0), 0);
  // An inactive view point is enough for a node with neither test, so it is within range even with
  // no view point active.
  EXPECT_EQ(within(1.0f, 0x00), 1u);
  EXPECT_EQ(within(100.0f, 0x02), 0u);  // every view point inactive
  put_words(vp(2), {7, 0x40A00000u, 0, 0x40800000u, 0});  // (5, 0, 4)
  // View point 2 is 2 away from the node, so 4 meets the limit of 4. The two inactive points
  // before it are passed over and do not end the search.
  EXPECT_EQ(within(4.0f, 0x02), 1u);
}

TEST_F(RangeTest, MinimumDistanceRefusesAtTheFirstViewPoint) {
  put_floats(kNode + 4, {1.0f, 0.0f, 0.0f});  // 1 from view point 0
  put_words(vp(1), {7, 0x41200000u, 0, 0, 0});  // 9 from view point 1
  // The squared distance to view point 0 is 1, below the minimum of 4, and that ends the search
  // with 0. View point 1 would have passed, with 81 under the limit of 200, but it is not reached.
  EXPECT_EQ(within(200.0f, 0x202), 0u);
  EXPECT_EQ(within(200.0f, 0x002), 1u);
  put_floats(kNode + 4, {3.0f, 0.0f, 0.0f});  // 9 >= 4
  EXPECT_EQ(within(200.0f, 0x202), 1u);
}

TEST_F(RangeTest, LocationTestSkipsHiddenViewPoints) {
  st16(vp(0) + 20, 0x0102);
  st16(kNode + 148, 0x0105);
  // EAX is non-zero but its low byte is 0, so a check of the whole register would wrongly accept
  // the view point.
  visible_->returns(0x100);  // AL 0
  EXPECT_EQ(within(100.0f, 0x06), 0u);
  EXPECT_EQ(visible_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(visible_->call(0).args[0], 0x0105u);
  visible_->returns(1);
  EXPECT_EQ(within(100.0f, 0x06), 1u);
  visible_->clear();
  st16(kNode + 148, 0x0102);  // same code: not asked
  EXPECT_EQ(within(100.0f, 0x06), 1u);
  EXPECT_EQ(visible_->count(), 0u);
  // Once the location matches, a node without the distance test is accepted at any distance.
  EXPECT_EQ(within(100.0f, 0x04), 1u);  // location only: no distance test
}

TEST_F(RangeTest, EnterAndLeaveUseTheMargin) {
  st16(kNode + 24, 0x02);
  struct Case {
    float range;
    uint32_t enter, leave;
  } cases[] = {{7.0f, 1, 0}, {5.5f, 0, 0}, {3.5f, 0, 1}, {6.0f, 1, 0}, {4.0f, 0, 0}};
  // The node is 5 away, squared 25. Range 6 enters at (6 - 1)² = 25, which is just within. Range 4
  // has a leave limit of (4 + 1)² = 25, so it does not leave yet. With 5.5 the limits are 20.25
  // and 42.25, and neither answer is 1: between the two a node keeps its present state.
  for (const Case& k : cases) {
    stf32(kNode + 20, k.range);
    EXPECT_EQ(call_this(ResourceNode_IsInEnterRange, kNode), 0);
    EXPECT_EQ(c.g_eax, k.enter) << k.range;
    EXPECT_EQ(call_this(ResourceNode_IsOutOfLeaveRange, kNode), 0);
    EXPECT_EQ(c.g_eax, k.leave) << k.range;
  }
}

}  // namespace view_points_test
