/*
 * Runs ModelSpawner_Setup on an object laid out by hand in guest memory and checks the fields it
 * leaves at fixed offsets. The fixture links a scene and a spawn record to the object, fills its
 * vtable with distinct addresses and puts fakes behind the calls the setup makes. Each test
 * changes a few record words, angles or fake answers first, then calls setup() and reads the
 * object back. Fakes keep their call lists for the whole test, so a second setup() in one test
 * adds to the first one's calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/game/object_interface/rotation_matrix_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/platform.h"

namespace model_spawner_setup_test {

using namespace object_interface_support;

constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kVt = 0x5F0000, kSlotBase = 0x5F1000;
// Slots lie 0x10 apart, so a slot number maps to one fakeable address: slot 83 is 0x5F1000 + 0x530
// = 0x5F1530.
uint32_t slot_fn(uint32_t n) { return kSlotBase + 0x10 * n; }
constexpr uint32_t kModel = 0x540000, kModelVt = 0x5E0000, kModelPoint = 0x5E1000;

class ModelSpawnerSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRecord);
    for (uint32_t i = 0; i < 90; ++i) st32(kVt + 4 * i, slot_fn(i));
    put_object(kObj, kVt);
    // The point query sits at index 12 of the model's vtable, byte offset 48; the other entries
    // stay 0.
    put_vtable(kModelVt, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kModelPoint});
    put_object(kModel, kModelVt);
    stf32(guest_data::FloatZero, 0.0f);
    put_floats(kScene + 200, {1, 2, 3, 1});
    put_floats(kScene + 216, {0, 0, 0, 0});
    put_words(kRecord + 36, {0});
    // Words +52, +56 and +60, followed by floats +64 to +80. The values differ from each other, so
    // an expected field shows which record word it came from.
    put_words(kRecord + 52, {0x11, 0x22, 5});
    put_floats(kRecord + 64, {10.0f, 20.0f, 0.5f, 7.0f, 3.0f});
    put_words(kRecord + 84, {0x33, 9});
    model_ = &fake(guest_addr::CreateModelForObject, "Model").pops(4).returns(kModel);
    fake(slot_fn(83), "S83").pops(4);
    point_ = &fake(kModelPoint, "Point").pops(16).does([](GuestContext& g, const FakeCall& k) {
      put_point(k.args[1]);
      // A nonzero answer reports the point as found; NoModelPointKeepsTheScenePosition covers the
      // answer 0.
      g.g_eax = 1;
    });
    fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does([](GuestContext&, const FakeCall& k) {
      // The matrix of zero angles is the identity: out = v times rows.
      for (uint32_t i = 0; i < 4; ++i) {
        float v = 0;
        for (uint32_t r = 0; r < 4; ++r) v += ldf32(k.args[1] + 4 * r) * ldf32(k.args[2] + 16 * r + 4 * i);
        stf32(k.args[0] + 4 * i, v);
      }
    });
    // The 2 is what the tests later expect both as the setup's answer and in +944.
    fake(slot_fn(41), "S41").returns(2);
    fake(guest_addr::GroupSpawner_InitSlots, "Slots").pops(4);
    fake(slot_fn(37), "S37").pops(8);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  }
  static void put_point(uint32_t a) {
    stf32(a, 1.0f);
    stf32(a + 4, 0.0f);
    stf32(a + 8, 0.0f);
    stf32(a + 12, 0.0f);
  }
  uint32_t setup() {
    // call_this answers the argument bytes popped; the setup takes none from the stack, hence 0.
    EXPECT_EQ(call_this(ModelSpawner_Setup, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction *model_, *point_, *mask_, *flags_;
};

TEST_F(ModelSpawnerSetupTest, FailsWithoutSceneOrRecord) {
  st32(kObj + 16, 0);
  // A nonzero start value proves that +1188 is cleared even on the path that answers -1.
  stf32(kObj + 1188, 5.0f);
  EXPECT_EQ(setup(), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kObj + 1188), 0.0f);
  EXPECT_TRUE(model_->calls().empty());
}

TEST_F(ModelSpawnerSetupTest, HomeAndRecordFields) {
  EXPECT_EQ(setup(), 2u);
  EXPECT_EQ(point_->call(0).args[0], 0x1000002Eu);
  EXPECT_EQ(point_->call(0).args[3], guest_data::CollectQueryContext);
  // The scene position (1, 2, 3, 1) plus the faked point (1, 0, 0, 0) gives (2, 2, 3, 1).
  EXPECT_EQ(floats_at(kObj + 1284, 4), (std::vector<float>{2, 2, 3, 1}));  // moved +1 in x
  EXPECT_EQ(ld32(kObj + 1180), 0x11u);
  EXPECT_EQ(ld32(kObj + 1184), 0x22u);
  // Record word +60 lands in both +1020 and +1024.
  EXPECT_EQ(ld32(kObj + 1020), 5u);
  EXPECT_EQ(ld32(kObj + 1024), 5u);
  EXPECT_EQ(ldf32(kObj + 1028), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1240), 20.0f);
  EXPECT_EQ(ldf32(kObj + 1248), 9.0f);
  EXPECT_EQ(ld32(kObj + 1252), 0u);  // no option 0x20
  EXPECT_EQ(ld32(kObj + 1272), 0u);  // no option 0x10
  EXPECT_EQ(ld8(kObj + 1256), 0u);   // a radius: inactive
  EXPECT_EQ(ld32(kObj + 1280), 0x33u);
  EXPECT_EQ(ld32(kObj + 944), 2u);
  EXPECT_EQ(ld32(kObj + 1204), 0x11u);
  EXPECT_TRUE(mask_->calls().empty());
  EXPECT_TRUE(flags_->calls().empty());
}

// The rotation matrix bit for bit at both precisions.
TEST_F(ModelSpawnerSetupTest, MatrixBitExact) {
  namespace rm = rotation_matrix_test_support;
  std::vector<uint32_t> matrix;
  // Replaces the fixture's transform to capture the matrix argument; it writes no output vector,
  // so this test checks no position.
  fake(guest_addr::Xgx_VectorTransform, "Transform").pops(12).does(
      [&](GuestContext&, const FakeCall& k) { matrix = rm::upper_elements(k.args[2]); });
  put_floats(kScene + 216, {rm::kAngles[0], rm::kAngles[1], rm::kAngles[2], 0});
  for (const rm::MatrixCase& k : rm::kMatrixCases) {
    // The control word must be in place before the setup runs, since its precision field decides
    // how intermediate x87 results are rounded.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(setup(), 2u);
    EXPECT_EQ(matrix, k.upper) << k.cw;
  }
}

TEST_F(ModelSpawnerSetupTest, Options) {
  stf32(kRecord + 80, 0.0f);
  // The bits add up to 0x172.
  put_words(kRecord + 36, {0x40 | 0x100 | 0x02 | 0x10 | 0x20});
  EXPECT_EQ(setup(), 2u);
  EXPECT_EQ(ld8(kObj + 1256), 1u);
  EXPECT_EQ(ld32(kObj + 1272), 5u);  // 0x02 after 0x10
  // The 7.0 is record float +76, which stayed out of +1252 without 0x20.
  EXPECT_EQ(ldf32(kObj + 1252), 7.0f);
  EXPECT_EQ(ld32(kObj + 1276), 1u);
  EXPECT_EQ(ld32(kObj + 980), 0xF800u);
  EXPECT_EQ(ld32(kObj + 1216), 0xF800u);
  ASSERT_EQ(mask_->calls().size(), 1u);
  // With 0x40 and 0x100 both set the mask is 1, so 0x40 takes precedence.
  EXPECT_EQ(mask_->call(0).args[1], 1u);
  EXPECT_EQ(flags_->call(0).args[0], 0u);
  // 0x100 alone: group mask 2; 0x01: inactive; 0x08: the event animation restarts.
  put_words(kRecord + 36, {0x100 | 0x01 | 0x08});
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  EXPECT_EQ(setup(), 2u);
  EXPECT_EQ(mask_->call(1).args[1], 2u);
  // Record +80 is still 0 from the first half, which gave 1 there, so it is 0x01 that turns the
  // byte off.
  EXPECT_EQ(ld8(kObj + 1256), 0u);
  EXPECT_EQ(restart.call(0).args[0], 0x0900019Du);
  EXPECT_EQ(mask_->calls().size(), 2u);
}

TEST_F(ModelSpawnerSetupTest, NoModelPointKeepsTheScenePosition) {
  point_ = &fake(kModelPoint, "Point").pops(16).returns(0);
  EXPECT_EQ(setup(), 2u);
  EXPECT_EQ(floats_at(kObj + 1284, 4), (std::vector<float>{1, 2, 3, 1}));
  model_->returns(0);
  EXPECT_EQ(setup(), 2u);
  // Still the one call from the first run: without a model the point is not queried.
  EXPECT_EQ(point_->calls().size(), 1u);
}

}  // namespace model_spawner_setup_test
