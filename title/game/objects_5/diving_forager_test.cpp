/*
 * Runs creation, set-up and update on an object built by hand, whose scene object, resource,
 * motion record, model item and target sit at fixed guest addresses. SetUp joins them by pointers,
 * gives the object and the motion small test vtables and fakes the common callees, so a test
 * mostly sets the state word at +956 and its target. The tests then follow the object's path:
 * set-up leaves it hidden and stopped, flying stores a velocity and starts the timer, falling ends
 * at the floor or on time, and landing takes from a target that is near.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace diving_forager_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kMotion = 0x530000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kTarget = 0x550000;
constexpr uint32_t kTargetScene = 0x551000;
constexpr uint32_t kVt = 0x5E0000;
constexpr uint32_t kMotionVt = 0x5E1000;
constexpr uint32_t kCreator = 0x5E2000;

class DivingForagerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    st32(kScene + 328, kMotion);
    // The scene object's list head points 4 bytes into the model item, so the code under test must
    // subtract 4 to reach kItem and its flag byte at +16.
    st32(kScene + 316, kItem + 4);
    st32(kMotion, kMotionVt);
    st32(kMotionVt + 4, 0x5E3000);
    // Slots 37 and 83 are the two that set-up calls, with two arguments and one argument, hence
    // the pops of 8 and 4 below. Slot 40 is called while falling.
    st32(kVt + 4 * 37, 0x5E4000);
    st32(kVt + 4 * 83, 0x5E5000);
    st32(kVt + 4 * 40, 0x5E6000);
    // A height of 5.0 is well above the 0.6 floor, so a fall does not end there unless a test
    // lowers it.
    put_floats(kScene + 200, {0.0f, 5.0f, 0.0f, 1.0f});
    put_floats(guest_data::GameClock, {7.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::NormaliseMinLength, {0.001f});
    put_floats(guest_data::FloatSixTenths, {0.6f});
    put_floats(guest_data::FloatTwo, {2.0f});
    stop_ = &fake(0x5E3000, "Stop");
    fake(0x5E4000, "Slot37").pops(8);
    fake(0x5E5000, "Slot83").pops(4);
    falling_ = &fake(0x5E6000, "Slot40");
    fake(guest_addr::SceneObject_ClearGroupBits, "ClearGroups").pops(8);
    remove_ = &fake(guest_addr::GameObject_RemoveAttachment, "Remove");
    fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    // By default there is no target, and the owner test passes. Tests that need a target change
    // the first answer.
    find_ = &fake(guest_addr::FindObjectByIdOfClass, "Find").returns(0);
    owner_ = &fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
    st32(kTarget + 4, kTargetScene);
  }
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* falling_ = nullptr;
  FakeGuestFunction* remove_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* owner_ = nullptr;
};

TEST_F(DivingForagerTest, CreateAndSetup) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Ctor");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  EXPECT_EQ(call_std(DivingForager_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::DivingForager_vtable);
  EXPECT_EQ(params.call(0).ecx, kObj + 1040);
  // Creation has just stored the real vtable address. The test table is put back so that the slot
  // calls in set-up reach the fakes.
  st32(kObj, kVt);

  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  st32(guest_data::ReturningProjectile_MotionCreator, kCreator);
  fake(kCreator, "Creator").returns(kMotion);
  auto& link = fake(guest_addr::SceneObject_SetLink328, "Link").pops(4);
  fake(guest_addr::Object_SetModelGroupMask, "Mask").pops(4);
  // The third word is the resource's speed. Leaving it 0 makes set-up fall back to 0.2, which is
  // checked below.
  put_words(kRes + 52, {0x04000001, 0x04000002, 0});
  // The visible bit, the disabled byte and the target ID start non-zero, so the zeros found
  // afterwards must have been written by set-up.
  st8(kItem + 16, 1);
  st8(kObj + 1036, 1);
  st32(kObj + 1032, 9);
  EXPECT_EQ(call_this(DivingForager_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach.call(0).args[0], 0x020000B4u);
  EXPECT_EQ(attach.call(0).args[4], 1u);
  EXPECT_EQ(link.call(0).args[0], kMotion);
  // 0x02 marks the motion as created and 0x04 as detached. Both are set because set-up ends with a
  // detach.
  EXPECT_EQ(ld8(kMotion + 8), 0x06u);
  EXPECT_EQ(ld32(kObj + 1020), 0x04000001u);
  EXPECT_EQ(ld32(kObj + 1028), bits(0.2f));
  EXPECT_EQ(ld8(kItem + 16), 0u);
  EXPECT_EQ(stop_->count(), 1u);
  EXPECT_EQ(remove_->call(0).ecx, kObj);
  EXPECT_EQ(ld8(kObj + 1036), 0u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  // Failures.
  attach.returns(0);
  EXPECT_EQ(call_this(DivingForager_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  attach.returns(kItem);
  // The model and the motion now succeed, so this failure comes from the missing resource alone.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(DivingForager_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(DivingForagerTest, FlyTowardsTheTarget) {
  st32(kObj + 956, 1);
  st32(kObj + 1032, 0x41000077);
  put_floats(kObj + 1028, {0.5f});
  find_->returns(kTarget);
  put_floats(kTargetScene + 200, {3.0f, 5.0f, 4.0f, 1.0f});  // 5 away on x-z
  std::vector<float> v;
  // The velocity is copied out while the fake runs, because it lives in a guest local that is gone
  // once the update returns.
  fake(guest_addr::MotionRecord_SetFromVector, "Velocity").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { v = floats_at(k.args[0], 4); });
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  auto& ensure = fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  // Starts from the flags set-up leaves. Flying must clear the 0x04 bit and keep 0x02.
  st8(kMotion + 8, 0x06);
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{3.0f, 5.0f, 4.0f, 1.0f}));
  ASSERT_EQ(v.size(), 4u);
  EXPECT_NEAR(v[0], 0.3f, 1e-6);   // (0.6, 0, 0.8) x 0.5
  EXPECT_EQ(v[1], 0.0f);
  EXPECT_NEAR(v[2], 0.4f, 1e-6);
  EXPECT_EQ(ld8(kMotion + 8), 0x02u);
  EXPECT_EQ(ld8(kItem + 16) & 1u, 1u);
  // Four seconds remain, and the second float is the clock of 7.0 from SetUp.
  EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{4.0f, 7.0f}));
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00170u);
  EXPECT_EQ(ensure.call(0).args[2], 0x0200005Fu);
  EXPECT_EQ(ld32(kObj + 956), 2u);
}

// The direction to the target is kept unrounded through its normalisation: from (0.1, -3.2, -0.3)
// to (-7.39, 7.82, 6.58) at speed 1.19 the velocity is as below (0x3F5FDF02 and 0x3F0BC460 in y
// and z with the direction rounded to floats at 0x037F). Worked out with exact fractions, each
// step rounded to 53 or 24 bits and the velocity to float.
TEST_F(DivingForagerTest, FlyDirectionStaysOnTheX87Stack) {
  // The control word's precision field decides the rounding: 0x037F selects the widest setting,
  // carried here at 53 bits, and 0x007F rounds to 24 bits at each step. The expected words differ
  // by one unit in the last place, so they are compared as bits and not within a tolerance.
  const struct {
    uint16_t cw;
    uint32_t vx, vy, vz;
  } cases[] = {{0x037F, 0xBF1828C2u, 0x3F5FDF01u, 0x3F0BC45Fu}, {0x007F, 0xBF1828C3u, 0x3F5FDF02u, 0x3F0BC460u}};
  find_->returns(kTarget);
  std::vector<uint32_t> v;
  fake(guest_addr::MotionRecord_SetFromVector, "Velocity").pops(4).does([&](GuestContext&, const FakeCall& k) {
    v = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)};
  });
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::Sound_StartAtPoint, "Sound");
  fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
  put_floats(kScene + 200, {0.1f, -3.2f, -0.3f, 1.0f});
  put_floats(kTargetScene + 200, {-7.39f, 7.82f, 6.58f, 1.0f});
  put_floats(kObj + 1028, {1.19f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The previous pass left the object falling, so the state is set back to fly for each control
    // word.
    st32(kObj + 956, 1);
    call_this(DivingForager_Update, kObj);
    EXPECT_EQ(v, (std::vector<uint32_t>{k.vx, k.vy, k.vz, 0u})) << std::hex << k.cw;
  }
}

// The steps build on one another: each update starts from the state and the fakes left by the one
// before, so their order matters.
TEST_F(DivingForagerTest, FallAndLand) {
  st32(kObj + 956, 2);
  auto& timer = fake(guest_addr::CountdownTimer_Update, "Timer").returns(0);
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(falling_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 956), 2u);
  // An expired timer lands the forager although its height is still 5.0.
  timer.returns(1);
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  // At or below the floor: snapped to 0.6 without asking the timer.
  st32(kObj + 956, 2);
  put_floats(kScene + 204, {0.6f});
  // The call count is saved so the test can show that the floor case never reaches the timer.
  size_t n = timer.count();
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(ld32(kScene + 204), 0x3F19999Au);
  EXPECT_EQ(ld32(kObj + 956), 3u);
  EXPECT_EQ(timer.count(), n);
  // Landing near the target: impact, shake, detach, take and release.
  auto& impact = fake(guest_addr::DivingForager_SpawnImpact, "Impact");
  auto& shake = fake(guest_addr::CameraShakeAndRumbleAt, "Shake");
  // The faked squared distance of 1.5 is below the limit of 2.0, so this landing counts as near.
  auto& dist = fake(guest_addr::DistanceSquared3D, "Dist").returns_st0(1.5);
  auto& take = fake(guest_addr::ReservableTarget_TakeAmount, "Take").pops(4);
  auto& release = fake(guest_addr::ReservableTarget_ReleaseReservation, "Release");
  find_->returns(kTarget);
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(impact.call(0).ecx, kObj);
  EXPECT_EQ(shake.call(0).args[4], bits(30.0f));
  EXPECT_EQ(shake.call(0).args[5], bits(0.25f));
  EXPECT_EQ(shake.call(0).args[6], 1u);
  EXPECT_EQ(dist.call(0).args[1], kTargetScene + 200);
  EXPECT_EQ(take.call(0).args[0], 100u);
  EXPECT_EQ(release.call(0).ecx, kTarget);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // A lost target (owner test failing) lands at once and takes nothing.
  st32(kObj + 956, 1);
  st32(kObj + 1032, 5);
  // The lookup still finds the target, so it is the owner test alone that drops it.
  owner_->returns(0);
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  // The single take is the one from the earlier landing. The second impact shows that the forced
  // landing ran within the same update.
  EXPECT_EQ(take.count(), 1u);
  EXPECT_EQ(impact.count(), 2u);
  // Disabled: -1.
  st8(kObj + 1036, 1);
  EXPECT_EQ(call_this(DivingForager_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

}  // namespace diving_forager_test
