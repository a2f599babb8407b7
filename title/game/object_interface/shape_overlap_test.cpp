/*
 * Checks how an object gives its 48-byte shape record and how it is pushed out of another shape.
 * The fixture sets up an object whose shape is already captured, and fakes the matrix, length,
 * rotation and transform calls, so the record's fields can be worked out by hand.
 * GameObject_GetShape is tried with no shape, its own capture and an owned object's answer.
 * GameObject_ResolveShapeOverlap is then run with a faked shape slot and pair test, since it moves
 * the object only when both succeed.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"

namespace shape_overlap_test {

using namespace object_interface_support;

constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kStep = 0x5F1000, kShape = 0x5F1100;
constexpr uint32_t kOut = 0x530000;

class ShapeOverlapTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    std::vector<uint32_t> slots(80, 0);
    slots[74] = kStep;
    slots[75] = kShape;
    for (uint32_t i = 0; i < slots.size(); ++i) st32(kVt + 4 * i, slots[i]);
    put_object(kObj, kVt);
    // Lower bound for the largest axis length; it matters only when lengths_value_ falls below
    // 0.01.
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.01f);
    put_floats(kObj + 792, {1, 1, 1});
    put_floats(kObj + 804, {1, 2, 3});
    st16(kObj + 788, 0x1234);
    st8(kObj + 790, 3);
    // Captured, with neither 0x40 nor 0x04: slot 74 is not called and the point is taken as it
    // stands.
    st8(kObj + 848, 0x01);
    local_ = &fake(guest_addr::SceneNode_BuildLocalMatrix, "Local").pops(4);
    lengths_ = &fake(guest_addr::Matrix_GetAxisLengths, "Lengths").pops(12).does(
        [this](GuestContext&, const FakeCall& k) {
          for (int i = 0; i < 3; ++i) stf32(k.args[i], lengths_value_[i]);
        });
    quat_ = &fake(guest_addr::MatrixToQuat, "Quat").pops(4);
    xform_ = &fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
        [](GuestContext&, const FakeCall& k) {
          // Adds 10 to w as well, so a transformed point ends in 11 and an untransformed one in 1.
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, ldf32(k.args[1] + 4 * i) + 10.0f);
        });
  }
  FakeGuestFunction *local_, *lengths_, *quat_, *xform_;
  float lengths_value_[3] = {0.5f, 2.0f, 1.0f};
};

TEST_F(ShapeOverlapTest, NoShapeOrFailedStepLeavesOutAlone) {
  auto& step = fake(kStep, "Step").returns(0);
  st32(kOut, 0xAAAA);
  // 0x41 is both captured and without a shape; the 0x40 bit is tested first and wins, so no step
  // runs.
  st8(kObj + 848, 0x41);
  EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(step.calls().empty());
  st8(kObj + 848, 0x00);
  EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(step.calls().size(), 1u);
  // On a 0 answer the caller's record keeps its old contents, so AL must be checked before it is
  // read.
  EXPECT_EQ(ld32(kOut), 0xAAAAu);
}

TEST_F(ShapeOverlapTest, OwnShapeFromTheCapture) {
  EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 1}));
  // The extents are the stored scale times the largest axis length, not axis by axis: 1 * max(0.5,
  // 2, 1) = 2 in all three.
  EXPECT_EQ(floats_at(kOut + 32, 3), (std::vector<float>{2, 2, 2}));  // m = 2
  EXPECT_EQ(ld16(kOut + 44), 0x1234u);
  EXPECT_EQ(ld8(kOut + 47), 3u);
  EXPECT_EQ(local_->call(0).ecx, kScene);
  // The rotation goes straight into the output record at +16, between the point and the extents.
  EXPECT_EQ(quat_->call(0).ecx, kOut + 16);
  EXPECT_EQ(quat_->call(0).args[0], local_->call(0).args[0]);
  EXPECT_TRUE(xform_->calls().empty());
  // Stored local: the centre through the matrix; lengths below the minimum use it.
  st8(kObj + 848, 0x05);
  // All three lengths are under the minimum, so the factor becomes 0.01 and the scale 100, 200,
  // 300 gives 1, 2, 3.
  lengths_value_[0] = lengths_value_[1] = lengths_value_[2] = 0.001f;
  put_floats(kObj + 792, {100, 200, 300});
  EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{11, 12, 13, 11}));
  EXPECT_EQ(floats_at(kOut + 32, 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
}

// The scale is 1, so the first extent is the chosen length itself. The cases reach all four
// outcomes of the nested comparison: {1, 2, 3} and {2, 1, 3} pick z from different branches, and
// equal lengths fall to the second one.
TEST_F(ShapeOverlapTest, MaximumAxisLength) {
  struct Case {
    float l[3];
    float m;
  } cases[] = {{{3, 1, 2}, 3}, {{1, 3, 2}, 3}, {{1, 2, 3}, 3}, {{2, 1, 3}, 3}, {{2, 2, 2}, 2}};
  for (const Case& k : cases) {
    for (int i = 0; i < 3; ++i) lengths_value_[i] = k.l[i];
    EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
    EXPECT_EQ(ldf32(kOut + 32), k.m);
  }
}

TEST_F(ShapeOverlapTest, ShapeOfTheOwnedObject) {
  constexpr uint32_t kOwned = 0x540000, kOwnedScene = 0x541000;
  st32(kObj + 636, kOwned);
  st32(kOwned + 4, kOwnedScene);
  bool answers = true;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
      [&](GuestContext& g, const FakeCall& k) {
        // Multiples of 16 leave bit 0x08 clear in each word, so the bit the routine adds can be
        // seen.
        for (uint32_t i = 0; i < 12; ++i) st32(k.args[1] + 4 * i, 0x100 + 16 * i);
        g.g_eax = answers ? 1 : 0;
      });
  EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(query.call(0).ecx, kOwnedScene);
  EXPECT_EQ(query.call(0).args[0], 0x10000005u);
  EXPECT_EQ(query.call(0).args[2], 32u);
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(ld32(kOut + 4 * i), 0x100 + 16 * i);
  // Word 11 was 0x1B0. Its low half holds the flags, and OR with 0x08, the mark of an owned
  // object's shape, makes it 0x1B8.
  EXPECT_EQ(ld32(kOut + 44), 0x1B8u);
  EXPECT_TRUE(local_->calls().empty());
  // The fake still fills its buffer but returns 0. The routine queries into a local record, so
  // none of that reaches the output and the object's own capture is used.
  answers = false;
  EXPECT_EQ(call_this(GameObject_GetShape, kObj, kOut), 4);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 1}));
}

TEST_F(ShapeOverlapTest, PushOut) {
  constexpr uint32_t kOther = 0x540000, kOtherScene = 0x541000, kOwner = 0x542000;
  st32(kOtherScene + 324, kOwner);
  put_object(kOwner, kVt);
  auto& shape = fake(kShape, "Shape").pops(4).returns(1);
  auto& test = fake(guest_addr::ShapePair_Test, "Pair").does([](GuestContext& g, const FakeCall& k) {
    // The push-out vector starts at +8 of the result record.
    stf32(k.args[3] + 8, 0.0f);
    stf32(k.args[3] + 12, 1.0f);
    stf32(k.args[3] + 16, -2.0f);
    g.g_eax = 1;
  });
  put_floats(kScene + 200, {1, 5, 3, 7});
  // Preset to 1, since moving the object has to clear this byte to mark the world data stale.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(GameObject_ResolveShapeOverlap, kObj, kOther, kOtherScene), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(shape.call(0).ecx, kOwner);
  EXPECT_EQ(test.call(0).args[0], kOther);
  EXPECT_EQ(test.call(0).args[1], shape.call(0).args[0]);
  EXPECT_EQ(test.call(0).args[2], kOtherScene);
  // The vector is subtracted: 1 - 0, 5 - 1, 3 - (-2). The fourth float is left alone.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 4, 5, 7}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // A miss, or no shape: nothing moves.
  st8(kScene + 126, 1);
  // EAX is non-zero but AL is 0, which counts as a miss.
  test.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0x100; });
  EXPECT_EQ(call_this(GameObject_ResolveShapeOverlap, kObj, kOther, kOtherScene), 8);
  EXPECT_EQ(c.al(), 0u);
  shape.returns(0);
  EXPECT_EQ(call_this(GameObject_ResolveShapeOverlap, kObj, kOther, kOtherScene), 8);
  EXPECT_EQ(c.al(), 0u);
  // Two calls out of three: without a shape from slot 75 the pair test is not reached.
  EXPECT_EQ(test.calls().size(), 2u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 4, 5, 7}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
}

}  // namespace shape_overlap_test
