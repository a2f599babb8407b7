/*
 * Exercises the utility routines on a small guest scene: an object with a filled vtable, its scene
 * object and one attached model item. The routines they call are fakes that record arguments, and
 * some also write through the pointers they are given. The tests therefore check what is passed
 * on, what is written to the scene, and what stays untouched when a scene object, item or follower
 * is absent. Fields are addressed by raw offsets, so a changed layout constant shows up as a
 * failure.
 */
#include "title/game/object_core/game_object_utils.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_large_routine_driver.h"

namespace game_object_utils_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kVtable = 0x530000;
// Slot 34 thus lands at kFn + 0x220 and slot 83 at kFn + 0x530, which lets a test fake one virtual
// method by its number.
constexpr uint32_t kFn = 0x700000;  // object slot n at + 0x10 n
constexpr uint32_t kFollower = 0x540000;

// Rebuilds the object, vtable, scene object and attachment before each test, so a test may cut a
// pointer without affecting the next.
class GameObjectUtilsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    // Ninety slots are enough to reach slot 83, the highest one used here.
    for (uint32_t n = 0; n < 90; ++n) st32(kVtable + 4 * n, kFn + 0x10 * n);
    st32(kObj + 4, kScene);
    // The list head points at the node inside the attachment, 4 bytes in, so the lookup must
    // subtract 4 to arrive at kItem.
    st32(kScene + 316, kItem + 4);
  }
};

TEST_F(GameObjectUtilsTest, SnapshotCopiesPositionAndRotationWords) {
  // The last word is a NaN bit pattern. Comparing words rather than floats is needed, since a NaN
  // does not equal itself, and it shows the copy keeps the bits.
  put_words(kScene + 200, {1, 2, 3, 4, 5, 6, 7, 0x7FC00001u});
  EXPECT_EQ(call_this(GameObject_SnapshotTransform, kObj), 0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kObj + 704 + 4 * i), ld32(kScene + 200 + 4 * i)) << i;
}

// Each routine is run with its target present and then absent; the second run must change nothing.
TEST_F(GameObjectUtilsTest, GroupBitsAndRateNeedTheirTargets) {
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  EXPECT_EQ(call_this(GameObject_ClearSceneGroupBits, kObj, 0x30u), 4);
  ASSERT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.call(0).ecx, kScene);
  EXPECT_EQ(clear.call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(clear.call(0).args[1], 0x30u);
  EXPECT_EQ(call_this(GameObject_SetModelRate248, kObj, 0x3F000000u), 4);
  EXPECT_EQ(ld32(kItem + 248), 0x3F000000u);
  st32(kScene + 316, 0);
  // The marker 7 would be overwritten if the rate were stored despite the empty attachment list.
  st32(kItem + 248, 7);
  call_this(GameObject_SetModelRate248, kObj, 0x3F000000u);
  EXPECT_EQ(ld32(kItem + 248), 7u);
  st32(kObj + 4, 0);
  call_this(GameObject_ClearSceneGroupBits, kObj, 0x30u);
  EXPECT_EQ(clear.count(), 1u);
}

TEST_F(GameObjectUtilsTest, AttachAnimatedModelWithoutItemTouchesNothingElse) {
  fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0);
  // The fake exists to show that it is not called: a failed attach must not advance the random
  // sequence.
  auto& rng = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  EXPECT_EQ(call_this(GameObject_AttachAnimatedModel, kObj, 1u, 2u, 3u, 1u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(rng.count(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach"}));
}

TEST_F(GameObjectUtilsTest, AttachAnimatedModelRandomisesTheStartValue) {
  // The new item has an address different from kItem, so the test can tell which of the two
  // receives the start value.
  constexpr uint32_t kNew = 0x560000;
  stf32(guest_data::ModelStartValueScale, 4.0f);
  stf32(guest_data::Float_2F3018, 1.0f);
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kNew);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& rng = fake(guest_addr::Random_Float, "Random").returns_st0(0.5);
  auto& apply = fake(kFn + 0x10 * 83, "Apply").pops(4);
  for (uint32_t flag : {0x100u, 0x01u}) {  // only the low byte of applyParams counts
    // Clearing before each pass leaves the log with the second pass only, the one in which the
    // parameters are applied.
    clear_calls();
    EXPECT_EQ(call_this(GameObject_AttachAnimatedModel, kObj, 0x42000005u, 0x02000007u, 9u, flag), 16);
    EXPECT_EQ(c.g_eax, kNew);
  }
  EXPECT_EQ(attach.call(0).ecx, kObj);
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x42000005u, 0x02000007u, 9, 0, 1}));
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.call(i).ecx, kNew);
    EXPECT_EQ(std::vector<uint32_t>(slots.call(i).args, slots.call(i).args + 3), (std::vector<uint32_t>{i, 6, 1}));
  }
  EXPECT_EQ(rate.call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(rng.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ldf32(kItem + 244), 3.0f);  // 0.5 x 4 + 1 on the scene object's first attachment
  // Two passes ran, but the one with 0x100 must not reach the virtual method.
  ASSERT_EQ(apply.count(), 1u);
  EXPECT_EQ(apply.call(0).args[0], kObj + 1020);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Attach", "Slot", "Slot", "Slot", "Rate", "Random", "Apply"}));
}

// Starts with no follower, where only the delta call is made, then goes through the ways the two
// constraints can answer.
TEST_F(GameObjectUtilsTest, MoveAndConstrainWritesBackOnlyAChange) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  EXPECT_EQ(call_this(GameObject_MoveAndConstrain, kObj, 0u, 0x55u, 0x3F000000u), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(delta.call(0).args[0], 0x55u);
  struct Case {
    uint32_t clamp_eax, project_eax;
    // The second row has garbage above a zero AL and must count as unchanged for the projection;
    // 0x100 from the clamp must count as changed, since there the full EAX is tested.
    bool changed;
  } cases[] = {{0, 0xFFFFFF00u, false}, {0x100, 0, true}, {0, 0x01, true}, {1, 1, true}};
  for (const Case& k : cases) {
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    // Set to 1 so that clearing it is visible, and so is leaving it alone.
    st8(kScene + 126, 1);
    auto& clamp = fake(guest_addr::AssetRefB_ClampHeight, "Clamp").pops(12).returns(k.clamp_eax).does(
        [](GuestContext&, const FakeCall& f) {
          EXPECT_EQ(f.args[0], f.args[1]);
          // The clamp fake writes Y = 9 whatever it answers. In the unchanged case the scene must
          // still hold 2, which proves the routine works on a copy.
          stf32(f.args[1] + 4, 9.0f);
        });
    auto& project = fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12).returns(k.project_eax);
    call_this(GameObject_MoveAndConstrain, kObj, kFollower, 0x55u, 0x3F000000u);
    EXPECT_EQ(c.al(), k.changed ? 1u : 0u);
    EXPECT_EQ(clamp.call(0).ecx, kFollower);
    EXPECT_EQ(clamp.call(0).args[2], 0x3F000000u);
    // Both calls must share one buffer, or the projection would miss the clamped height.
    EXPECT_EQ(project.call(0).args[0], clamp.call(0).args[0]);
    EXPECT_EQ(ldf32(kScene + 204), k.changed ? 9.0f : 2.0f);
    EXPECT_EQ(ld8(kScene + 126), k.changed ? 0u : 1u);
  }
}

TEST_F(GameObjectUtilsTest, EaseRotationEasesTheMaskedAxes) {
  // Mask 0 checks that the transform is invalidated even with no axis eased, and 0x105 that bits
  // above the low byte are ignored.
  for (uint32_t mask : {0u, 0x105u, 0x02u, 0x07u}) {
    clear_calls();
    put_floats(kScene + 216, {1.0f, 2.0f, 3.0f, 4.0f});
    st8(kScene + 126, 1);
    std::vector<uint32_t> eased;
    fake(guest_addr::EaseAngleTowards, "Ease").does([&](GuestContext&, const FakeCall& k) {
      EXPECT_EQ(k.arg_f32(1), 0.0f);
      EXPECT_EQ(k.arg_f32(2), 8.0f);
      eased.push_back(k.args[0]);
      // Halving makes an eased axis easy to spot: mask 0x105 turns {1, 2, 3, 4} into {0.5, 2, 1.5,
      // 4}.
      stf32(k.args[0], ldf32(k.args[0]) / 2);
    });
    EXPECT_EQ(call_this(GameObject_EaseRotationToZero, kObj, mask, 8.0f), 8);
    std::vector<float> want = {1.0f, 2.0f, 3.0f, 4.0f};
    for (uint32_t i = 0; i < 3; ++i) {
      if ((mask & (1u << i)) != 0) want[i] /= 2;
    }
    EXPECT_EQ(floats_at(kScene + 216, 4), want) << mask;
    // The count catches an extra call on an unselected axis: 0x105 & 7 is 5, so two calls are
    // expected.
    EXPECT_EQ(eased.size(), static_cast<size_t>(__builtin_popcount(mask & 7)));
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

TEST_F(GameObjectUtilsTest, ShrinkNeedsAModelItem) {
  put_floats(kScene + 232, {2.0f, 2.0f, 2.0f, 1.0f});
  st8(kScene + 126, 1);
  // Bits 0x80 and 0x01 are set beforehand to show that the shrink adds 0x02 without losing them.
  st8(kItem + 124, 0x81);
  st32(kScene + 316, 0);
  call_this(GameObject_ShrinkModelToPoint, kObj);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{2.0f, 2.0f, 2.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 1u);
  st32(kScene + 316, kItem + 4);
  call_this(GameObject_ShrinkModelToPoint, kObj);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{0.01f, 0.01f, 0.01f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kItem + 124), 0x83u);
}

TEST_F(GameObjectUtilsTest, RestoreEasesButOnlyTheSnapEventClearsTheShrink) {
  // The axes differ on purpose: the uniform result shows that a single eased value is written to
  // all three.
  put_floats(kScene + 232, {0.5f, 0.4f, 0.3f, 1.0f});
  st8(kItem + 124, 0x83);
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease").does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.arg_f32(1), 1.0f);
    EXPECT_EQ(k.arg_f32(2), 4.0f);
    stf32(k.args[0], 1.0f);  // eased all the way
  });
  auto& notify = fake(kFn + 0x10 * 34, "Notify").pops(4).returns_st0(3.0);
  // The x87 stack position is noted first, so a float left behind by the notification would show
  // as a difference later.
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(GameObject_RestoreModelScale, kObj, 4.0f, 0x100u), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(notify.count(), 0u);
  EXPECT_EQ(ease.count(), 1u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
  // Although the eased scale has reached 1, the shrunk bit remains, because this path does not
  // touch the flags.
  EXPECT_EQ(ld8(kItem + 124), 0x83u);
  // Offset 588 holds the event id; this value selects the snap path.
  st32(kObj + 588, 0x16000004u);
  put_floats(kScene + 232, {0.5f, 0.4f, 0.3f, 1.0f});
  st8(kScene + 126, 1);
  call_this(GameObject_RestoreModelScale, kObj, 4.0f, 1u);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(notify.call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(c.g_fpu_top, top);  // the notification's float is dropped
  // Still 1 from the first call: the snap path sets the scale without easing.
  EXPECT_EQ(ease.count(), 1u);
  EXPECT_EQ(floats_at(kScene + 232, 4), (std::vector<float>{1.0f, 1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kItem + 124), 0x81u);
  st32(kScene + 316, 0);
  call_this(GameObject_RestoreModelScale, kObj, 4.0f, 1u);
  EXPECT_EQ(c.al(), 0u);
  // The last call has no model item, yet the notification is sent a second time.
  EXPECT_EQ(notify.count(), 2u);
}

}  // namespace game_object_utils_test
