/*
 * Drives one update of a two-gun turret object, and the accessors for its parts' rotations,
 * against fakes of the calls they make. The fixture lays the object out in guest memory: three
 * part keys from 1056, a record of amplitude, displacement and limit per gun from 1020, and a
 * state word per gun from 1044. A test fills the slots, runs the routine and checks the call log,
 * the arguments and what was written to the parts. The swing cases follow one motion: out to minus
 * the amplitude, the turn, then back until the state drops to 0.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"

namespace twin_turret_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBase = 0x520000;
constexpr uint32_t kGun1 = 0x521000;
constexpr uint32_t kGun2 = 0x522000;
constexpr uint32_t kKey0 = 0x0200009A, kKey1 = 0x02000099, kKey2 = 0x0200013E;

class TwinTurretTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    put_words(kObj + 1056, {kKey0, kKey1, kKey2});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2F0AA4, 0.05f);
    parts_ = {{kKey0, kBase}, {kKey1, kGun1}, {kKey2, kGun2}};
    // Looks the key up when called and gives 0 for one that is gone, so a test can take a part
    // away after SetUp by erasing its key.
    find_ = &fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = parts_.find(k.args[0]);
      g.g_eax = it == parts_.end() ? 0 : it->second;
    });
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    // Leaves 0.2 both behind the pointer in argument 0 and on the x87 stack, so a test can tell a
    // limit read after the move from the one it stored itself.
    move_ = &fake(guest_addr::MoveFloatTowards, "Move").does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], 0.2f);
      g.fpush(0.2);
    });
    damped_ = &fake(guest_addr::DampedStepTowards, "Damped").returns_st0(0.4);
    // Ignores its input and writes a fixed vector. The Y fake writes a different one, so the tests
    // can see that the Y turn is fed by the X turn and that the gun is placed by the Y result.
    rot_x_ = &fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext& g, const FakeCall& k) {
      std::vector<float> v{1.0f, 2.0f, 3.0f, 0.0f};
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v[i]);
      g.g_eax = k.args[0];
    });
    rot_y_ = &fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext& g, const FakeCall& k) {
      std::vector<float> v{0.5f, 0.25f, 0.125f, 0.0f};
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, v[i]);
      g.g_eax = k.args[0];
    });
    for (uint32_t gun : {kGun1, kGun2}) {
      // The 9.0 values and the flag of 1 mark an untouched gun; a placement has to replace both.
      put_floats(gun + 200, {9.0f, 9.0f, 9.0f, 9.0f});
      put_floats(gun + 216, {0.3f, 1.2f, 0.0f, 0.0f});
      st8(gun + 126, 1);
    }
  }
  // Records are 12 bytes apart and states 4, so slot 1 has its amplitude at 1032, displacement at
  // 1036, limit at 1040 and state at 1048.
  void slot(uint32_t n, float a, float d, float l, uint32_t state) {
    put_floats(kObj + 1020 + 12 * n, {a, d, l});
    st32(kObj + 1044 + 4 * n, state);
  }
  std::map<uint32_t, uint32_t> parts_;
  FakeGuestFunction* find_;
  FakeGuestFunction* query_;
  FakeGuestFunction* move_;
  FakeGuestFunction* damped_;
  FakeGuestFunction* rot_x_;
  FakeGuestFunction* rot_y_;
};

TEST_F(TwinTurretTest, GunsAtRestSitAtTheDefaultMount) {
  slot(0, 0.0f, 0.0f, 0.0f, 0);
  // State 1 has to behave like state 0 here: no swing, just the mount.
  slot(1, 0.0f, 0.0f, 0.0f, 1);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The three parts and the mount are fetched once, before the slots are worked, so both guns
  // share one query.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Find", "Query"}));
  EXPECT_EQ(query_->call(0).ecx, kScene);
  EXPECT_EQ(query_->call(0).args[0], 0x1000002Du);
  EXPECT_EQ(query_->call(0).args[2], 4u);
  EXPECT_EQ(query_->call(0).args[3], 0u);
  for (uint32_t gun : {kGun1, kGun2}) {
    EXPECT_EQ(floats_at(gun + 200, 4), (std::vector<float>{0.0f, 1.38f, -2.18f, 0.0f}));
    EXPECT_EQ(ld8(gun + 126), 0);
  }
}

TEST_F(TwinTurretTest, MountComesFromTheAttachmentPointWhenTheModelHasIt) {
  // Takes the place of the fixture's query, which finds nothing: it fills the buffer in argument 1
  // and returns 1. The gun then gets that vector as it is, w included.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, 0.5f * static_cast<float>(i + 1));
    g.g_eax = 1;
  });
  slot(0, 0.0f, 0.0f, 0.0f, 0);
  slot(1, 0.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  EXPECT_EQ(floats_at(kGun2 + 200, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
}

TEST_F(TwinTurretTest, OutwardSwingStepsTowardsMinusAmplitudeAndPlacesTheTurnedGun) {
  slot(0, -0.5f, 0.0f, 0.75f, 2);
  slot(1, 0.0f, 0.0f, 0.0f, 0);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Find", "Query", "Damped", "RotX", "RotY"}));
  const FakeCall& d = damped_->call(0);
  EXPECT_EQ(d.arg_f32(0), 0.0f);
  // The target is the amplitude with its sign turned: -0.5 gives 0.5.
  EXPECT_EQ(d.arg_f32(1), 0.5f);
  EXPECT_EQ(d.arg_f32(2), 3.0f);
  EXPECT_EQ(d.arg_f32(3), 0.75f);
  // At 0.4 the gun is still 0.1 short of 0.5, so amplitude, limit and state stay as they were and
  // only the displacement moves.
  EXPECT_EQ(floats_at(kObj + 1020, 3), (std::vector<float>{-0.5f, 0.4f, 0.75f}));
  EXPECT_EQ(ld32(kObj + 1044), 2u);
  const FakeCall& x = rot_x_->call(0);
  // The displacement goes in as z of a vector passed by value in arguments 1 to 4; the angle
  // follows in argument 5.
  EXPECT_EQ(x.arg_f32(1), 0.0f);
  EXPECT_EQ(x.arg_f32(2), 0.0f);
  EXPECT_EQ(x.arg_f32(3), 0.4f);
  EXPECT_EQ(x.arg_f32(4), 0.0f);
  EXPECT_EQ(x.arg_f32(5), 0.3f);  // the gun's pitch
  const FakeCall& y = rot_y_->call(0);
  EXPECT_EQ(y.arg_f32(1), 1.0f);
  EXPECT_EQ(y.arg_f32(2), 2.0f);
  EXPECT_EQ(y.arg_f32(3), 3.0f);
  EXPECT_EQ(y.arg_f32(5), 1.2f);  // then its yaw
  // Mount plus turned vector, summed in float so that the rounding matches exactly.
  EXPECT_EQ(floats_at(kGun1 + 200, 4), (std::vector<float>{0.5f, 1.38f + 0.25f, -2.18f + 0.125f, 0.0f}));
  EXPECT_EQ(ld8(kGun1 + 126), 0);
  EXPECT_EQ(floats_at(kGun2 + 200, 4), (std::vector<float>{0.0f, 1.38f, -2.18f, 0.0f}));
}

TEST_F(TwinTurretTest, AtTheTurnTheAmplitudeBecomesTinyAndTheLimitZero) {
  slot(1, -0.5f, 0.0f, 0.75f, 2);
  // 0.48 is 0.02 short of the target, near enough to turn, where the 0.1 of the outward test was
  // not.
  damped_->returns_st0(0.48);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  // Compared as bits to pin the exact value, about 0.00001. It is no longer negative, which is
  // what puts the slot on its way back.
  EXPECT_EQ(ld32(kObj + 1032), 0x3727C5ACu);
  EXPECT_EQ(ldf32(kObj + 1036), 0.48f);
  EXPECT_EQ(ldf32(kObj + 1040), 0.0f);
  EXPECT_EQ(ld32(kObj + 1048), 2u);
}

TEST_F(TwinTurretTest, ReturnSwingStartsAtAnAmplitudeEqualToZeroAndEndsTheSlot) {
  slot(0, 0.0f, 0.02f, 0.0f, 2);
  // Close enough to 0 to end the swing; the state drops to 0 in the same update that still places
  // the gun.
  damped_->returns_st0(0.005);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "Find", "Query", "Move", "Damped", "RotX", "RotY"}));
  EXPECT_EQ(move_->call(0).args[0], kObj + 1028);
  EXPECT_EQ(move_->call(0).arg_f32(1), 0.2f);
  EXPECT_EQ(move_->call(0).arg_f32(2), 3.0f);
  const FakeCall& d = damped_->call(0);
  EXPECT_EQ(d.arg_f32(0), 0.02f);
  EXPECT_EQ(d.arg_f32(1), 0.0f);
  EXPECT_EQ(d.arg_f32(3), 0.2f);  // the limit after its move
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(rot_x_->call(0).arg_f32(3), 0.005f);  // still placed by the last displacement
  EXPECT_EQ(ldf32(kGun1 + 200), 0.5f);
}

TEST_F(TwinTurretTest, AMissingGunStopsItsSlotAndTheOtherStillRuns) {
  // Key 1 belongs to the gun of slot 0, so that slot's state must drop to 0 while slot 1 takes its
  // damped step and places its gun.
  parts_.erase(kKey1);
  slot(0, -0.5f, 0.0f, 0.75f, 2);
  slot(1, -0.5f, 0.0f, 0.75f, 2);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(damped_->count(), 1u);
  EXPECT_EQ(ldf32(kObj + 1036), 0.4f);
  EXPECT_EQ(ldf32(kGun2 + 200), 0.5f);
}

TEST_F(TwinTurretTest, WithoutTheBaseNoGunIsPlaced) {
  parts_.erase(kKey0);
  slot(0, 0.0f, 0.0f, 0.0f, 0);
  slot(1, -0.5f, 0.0f, 0.75f, 2);
  EXPECT_EQ(call_this(TwinTurretObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  EXPECT_EQ(damped_->count(), 0u);
  // Not even a gun at rest is put on the mount when the base is gone, and its flag stays set.
  EXPECT_EQ(floats_at(kGun1 + 200, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  EXPECT_EQ(ld8(kGun1 + 126), 1);
}

TEST_F(TwinTurretTest, PartRotationAccessorsBySelector) {
  put_floats(kGun2 + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  constexpr uint32_t kOut = 0x530000;
  put_floats(kOut, {7.0f, 7.0f, 7.0f, 7.0f});
  // The 8 matches two stack arguments, as the update's 0 matches none.
  EXPECT_EQ(call_this(TwinTurretObject_GetPartRotation, kObj, kOut, 2u), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(find_->call(0).args[0], kKey2);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));

  // Selector 3 names no part and selector 1 names a part that is gone; both must give zeros, not
  // leave the 7.0 values. The key is erased only in the second round.
  for (uint32_t selector : {3u, 1u}) {
    if (selector == 1) parts_.erase(kKey1);
    put_floats(kOut, {7.0f, 7.0f, 7.0f, 7.0f});
    EXPECT_EQ(call_this(TwinTurretObject_GetPartRotation, kObj, kOut, selector), 8);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  }

  clear_calls();
  constexpr uint32_t kIn = 0x540000;
  put_floats(kIn, {0.1f, 0.2f, 0.3f, 0.4f});
  EXPECT_EQ(call_this(TwinTurretObject_SetPartRotation, kObj, 2u, kIn), 8);  // the same values again
  // The flag is cleared even though the stored rotation does not change.
  EXPECT_EQ(ld8(kGun2 + 126), 0);
  put_floats(kIn, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(TwinTurretObject_SetPartRotation, kObj, 0u, kIn), 8);
  EXPECT_EQ(floats_at(kBase + 216, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  clear_calls();
  EXPECT_EQ(call_this(TwinTurretObject_SetPartRotation, kObj, 3u, kIn), 8);
  // A selector out of range is turned down before any part is looked up.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace twin_turret_test
