/*
 * Checks the two model-delta calls against faked engine functions: which calls are made, in what
 * order, and what reaches the scene object. The fakes pass fixed data along the chain: the query
 * supplies a movement and a status, the angle call supplies a turn, and the transform swaps two
 * components so a turned vector is easy to recognise. Vectors handed to the scene are copied into
 * added_ and moved_ during the call, and the named call log gives the order.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace motion_deltas_test {

using namespace object_interface_support;

constexpr uint32_t kWeights = 0x530000;
constexpr uint32_t kOut = 0x531000;

class MotionDeltasTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    // The fourth weight is 0 while the faked fourth angle is 2.0, so the weighting shows in the
    // result.
    put_floats(kWeights, {1.0f, 1.0f, 1.0f, 0.0f});
    query_ = &fake(guest_addr::AnimatedModel_QueryMotion, "Query").pops(12).does(
        [](GuestContext& g, const FakeCall& k) {
          // Only the movement half of the record is filled; the turn half at +16 is passed on by
          // address and the angle fake never reads it.
          stf32(k.args[0], 1.0f);
          stf32(k.args[0] + 4, 2.0f);
          stf32(k.args[0] + 8, 3.0f);
          stf32(k.args[0] + 12, 1.0f);
          // The status the callers must hand back in AL, whatever later calls do to EAX.
          g.g_eax = 0x5;
        });
    angles_ = &fake(guest_addr::Transform_GetAngles, "Angles").pops(8).does(
        [](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], 0.5f);
          stf32(k.args[0] + 4, 1.0f);
          stf32(k.args[0] + 8, 1.5f);
          stf32(k.args[0] + 12, 2.0f);
        });
    add_ = &fake(guest_addr::SceneObject_AddVector216, "Add").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { added_ = floats_at(k.args[0], 4); });
    // Unrelated to the yaw passed in, so finding -0.25 in the scene proves that the wrapped result
    // was stored.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").returns_st0(-0.25);
    // Leaves the matrix unwritten, which is enough because the transform fake does not read it.
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
    xform_ = &fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
        [](GuestContext& g, const FakeCall& k) {
          // A turn that swaps x and z.
          float v[4] = {ldf32(k.args[1]), ldf32(k.args[1] + 4), ldf32(k.args[1] + 8),
                        ldf32(k.args[1] + 12)};
          // The input was read in full first, so the fake also works when output and input are the
          // same address.
          stf32(k.args[0], v[2]);
          stf32(k.args[0] + 4, v[1]);
          stf32(k.args[0] + 8, v[0]);
          stf32(k.args[0] + 12, v[3]);
          g.g_eax = k.args[0];
        });
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { moved_ = floats_at(k.args[0], 4); });
  }
  FakeGuestFunction *query_, *angles_, *add_, *wrap_, *matrix_, *xform_, *translate_;
  std::vector<float> added_, moved_;
};

TEST_F(MotionDeltasTest, NoModelAnswersEightAndWritesNothing) {
  put_object_with_model(0);
  st32(kOut, 0x1234);
  // AL starts at 0, so the 8 has to come from the call.
  c.g_eax = 0xFFFFFF00u;
  // 7 sets the turn bit and both movement bits, yet nothing may run without a model.
  EXPECT_EQ(call_this(GameObject_ApplyModelDelta, kObj, 7u, kWeights), 8);
  EXPECT_EQ(c.al(), 8u);
  EXPECT_EQ(call_this(GameObject_ApplyModelOffset, kObj, kOut, 2u), 8);
  EXPECT_EQ(c.al(), 8u);
  EXPECT_EQ(ld32(kOut), 0x1234u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MotionDeltasTest, FlagsZeroOnlyQueries) {
  EXPECT_EQ(call_this(GameObject_ApplyModelDelta, kObj, 0u, kWeights), 8);
  EXPECT_EQ(c.al(), 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  EXPECT_EQ(query_->call(0).ecx, kItem);
  EXPECT_EQ(query_->call(0).args[1], 3u);
  EXPECT_EQ(query_->call(0).args[2], 3u);
}

TEST_F(MotionDeltasTest, TurnAndFlatMovement) {
  // The add fake leaves the scene unchanged, so this 3.0 is still the yaw when it is wrapped.
  stf32(kScene + 220, 3.0f);
  // Starts as valid to show that the turn clears it.
  st8(kScene + 126, 1);
  // 5 is the turn bit 0x01 plus the flat movement bit 0x04.
  EXPECT_EQ(call_this(GameObject_ApplyModelDelta, kObj, 5u, kWeights), 8);
  EXPECT_EQ(c.al(), 5u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Angles", "Add", "Wrap", "Matrix",
                                                  "Transform", "Translate"}));
  uint32_t rec = query_->call(0).args[0];
  // The turn starts 16 bytes into the record, behind the four movement floats.
  EXPECT_EQ(angles_->call(0).ecx, rec + 16);
  EXPECT_EQ(angles_->call(0).args[1], 4u);
  // Weights (1, 1, 1, 0): the fourth component is not turned.
  EXPECT_EQ(added_, (std::vector<float>{0.5f, 1.0f, 1.5f, 0.0f}));
  EXPECT_EQ(add_->call(0).ecx, kScene);
  EXPECT_EQ(wrap_->call(0).args[0], 0x40400000u);  // the yaw 3.0 as it stood
  EXPECT_EQ(ldf32(kScene + 220), -0.25f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(matrix_->call(0).args[0], kScene + 216);
  EXPECT_EQ(matrix_->call(0).args[1], 4u);
  EXPECT_EQ(xform_->call(0).args[1], rec);
  // The matrix object that was built is the one the transform receives.
  EXPECT_EQ(xform_->call(0).args[2], matrix_->call(0).ecx);
  // (1, 2, 3, 1) turned to (3, 2, 1, 1), then flattened.
  EXPECT_EQ(moved_, (std::vector<float>{3.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(translate_->call(0).ecx, kScene);
}

TEST_F(MotionDeltasTest, MovementOnly) {
  EXPECT_EQ(call_this(GameObject_ApplyModelDelta, kObj, 2u, kWeights), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Matrix", "Transform", "Translate"}));
  // Without the flat bit the y of 2.0 survives.
  EXPECT_EQ(moved_, (std::vector<float>{3.0f, 2.0f, 1.0f, 1.0f}));
}

TEST_F(MotionDeltasTest, OffsetHandsBackTheMovement) {
  EXPECT_EQ(call_this(GameObject_ApplyModelOffset, kObj, kOut, 0u), 8);
  EXPECT_EQ(c.al(), 5u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  // Bit 1: turned in place and applied.
  EXPECT_EQ(call_this(GameObject_ApplyModelOffset, kObj, kOut, 2u), 8);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3.0f, 2.0f, 1.0f, 1.0f}));
  // The first call made no transform, so index 0 belongs to the second.
  EXPECT_EQ(xform_->call(0).args[0], kOut);
  EXPECT_EQ(xform_->call(0).args[1], kOut);
  // The translation gets the caller's vector itself, not a copy.
  EXPECT_EQ(translate_->call(0).args[0], kOut);
}

}  // namespace motion_deltas_test
