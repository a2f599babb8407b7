/*
 * Runs TurretObject_Update and TurretObject_GetPartPosition on a small hand-built guest memory and
 * checks what they leave there. The fixture places a turret, its scene object, three parts and a
 * character at fixed addresses, writes the constants the routines read, and fakes the engine calls
 * so that their arguments are recorded. A test changes a few words, such as the state at +1044 or
 * the cooldown at +1068, makes the call, then reads back memory, c.g_eax and the records. Two
 * tests repeat a run under different x87 control words and compare exact bits.
 */
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace turret_update_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kBase = 0x520000, kGun = 0x521000, kPoint = 0x522000;
constexpr uint32_t kChar = 0x530000, kCharScene = 0x531000;
constexpr uint32_t kVtable = 0x540000, kSlot122 = 0x541000;
constexpr uint32_t kBaseKey = 0x0200029F, kGunKey = 0x0200013E, kPointKey = 0x02000150;
constexpr uint32_t kOut = 0x560000;

class TurretUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObj, kVtable);
    // The firing call goes through entry 122 of the object's table, at byte 4 x 122 = 488, so this
    // word leads it to the "Fire" fake below.
    st32(kVtable + 4 * 122, kSlot122);
    st32(kObj + 4, kScene);
    put_words(kObj + 1056, {kBaseKey, kGunKey, kPointKey});
    put_floats(kScene + 200, {10.0f, 0.0f, 20.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 1.0f});
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kCharScene);
    put_floats(kCharScene + 200, {10.0f, 0.0f, 120.0f, 1.0f});  // far away along z: out of range
    const uint32_t e = guest_addr::TurretObject_GetPartPosition;
    // GetPartPosition branches through this table of code addresses, so it must be in place before
    // a call. Its four entries serve selectors 0 to 3.
    put_words(guest_data::TurretObject_GetPartPosition_JumpTable, {e + 0x111, e + 0x149, e + 0x163, e + 0x1B});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    // Some values differ from what the names suggest, 0.5 for degrees to radians and 1 for three
    // quarters, so expected numbers must be worked out from these assignments and not from the
    // real constants.
    stf32(guest_data::FloatDegreesToRadians, 0.5f);
    stf32(guest_data::Float_2F0DA4, 0.25f);
    stf32(guest_data::Float_315CC0, 0.0f);
    stf32(guest_data::FloatThreeQuarters, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::FloatQuarterPi, std::numbers::pi_v<float> / 4);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_2F0790, 30.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::Float_2F0AA4, 0.05f);
    stf32(guest_data::Float_315094, 0.5f);
    stf32(guest_data::Float_2F3018, 0.25f);
    stf32(guest_data::Float_30E270, 0.75f);
    stf32(guest_data::Float_2F0AA0, 8.0f);
    parts_ = {{kBaseKey, kBase}, {kGunKey, kGun}, {kPointKey, kPoint}};
    fake(guest_addr::SceneObject_FindAttachmentByKey, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = parts_.find(k.args[0]);
      g.g_eax = it == parts_.end() ? 0 : it->second;
    });
    // Zero means that no attachment point was found, so the update falls back to its own mount (0,
    // 1.38, -2.18), which the placement tests expect.
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      // Compared as a double: the float nearest pi is slightly above the double pi, so an input of
      // float pi comes out near -pi.
      double v = k.arg_f32(0);
      while (v > std::numbers::pi) v -= 2 * std::numbers::pi;
      while (v < -std::numbers::pi) v += 2 * std::numbers::pi;
      g.fpush(v);
    });
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(1));  // straight to the target
    });
    random_ = &fake(guest_addr::Random_Float, "Random").returns_st0(0.0);
    arcsin_ = &fake(guest_addr::ClampedArcSin, "ArcSin").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::asin(static_cast<double>(k.arg_f32(0))));
    });
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    // Ignores the rotation, which agrees with a scene object whose rotation is zero. The word at
    // esp + 40 is kept for PartPositionsBySelector, which expects 4.
    rotate_ = &fake(guest_addr::RotateVector, "Rotate").does([this](GuestContext& g, const FakeCall& k) {
      // the vector unturned
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, k.args[1 + i]);
      rotate_mode_ = ld32(k.esp + 40);
      g.g_eax = k.args[0];
    });
    hook_ = &fake(kSlot122, "Fire").pops(12);
    // The argument is an address, so the floats are copied during the call, before that memory can
    // be reused. The fake leaves the part itself unchanged; placement has to be checked through
    // set_positions_, not at kGun + 200.
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4).does([this](GuestContext&, const FakeCall& k) {
      set_positions_.push_back(floats_at(k.args[0], 4));
    });
    for (uint32_t p : {kBase, kGun, kPoint}) {
      put_floats(p + 200, {1.0f, 2.0f, 3.0f, 0.0f});
      put_floats(p + 216, {0.0f, 0.0f, 0.0f, 1.0f});
    }
  }
  std::map<uint32_t, uint32_t> parts_;
  uint32_t rotate_mode_ = 0;
  std::vector<std::vector<float>> set_positions_;
  FakeGuestFunction *query_, *approach_, *random_, *arcsin_, *flags_, *rotate_, *hook_, *set_pos_;
};

// Selector 0 gives the scene object's own position, 1 and 3 add (1, 2, 3) to it, and 2 adds the
// point's offset: (10 - 1, 0 + 0.5, 20 + 0) = (9, 0.5, 20). Selectors beyond 3 give four zeros.
TEST_F(TurretUpdateTest, PartPositionsBySelector) {
  struct Case {
    uint32_t selector;
    std::vector<float> out;
  };
  put_floats(kPoint + 200, {-1.0f, 0.5f, 0.0f, 0.0f});
  for (const Case& k : {Case{0, {10.0f, 0.0f, 20.0f, 1.0f}}, Case{1, {11.0f, 2.0f, 23.0f, 1.0f}},
                        Case{2, {9.0f, 0.5f, 20.0f, 1.0f}}, Case{3, {11.0f, 2.0f, 23.0f, 1.0f}},
                        Case{4, {0.0f, 0.0f, 0.0f, 0.0f}}, Case{0xFFFFFFFF, {0.0f, 0.0f, 0.0f, 0.0f}}}) {
    // Filled with 7 so that the zeros expected for invalid selectors prove a write.
    put_floats(kOut, {7.0f, 7.0f, 7.0f, 7.0f});
    // The 8 is the size of the two stack arguments, output pointer and selector, which the routine
    // pops itself; Update has none and yields 0.
    EXPECT_EQ(call_this(TurretObject_GetPartPosition, kObj, kOut, k.selector), 8);
    EXPECT_EQ(c.g_eax, kOut);
    EXPECT_EQ(floats_at(kOut, 4), k.out) << k.selector;
  }
  EXPECT_EQ(rotate_mode_, 4u);
  parts_.erase(kBaseKey);  // the gun and the point need the base too
  for (uint32_t selector : {1u, 2u, 3u}) {
    EXPECT_EQ(call_this(TurretObject_GetPartPosition, kObj, kOut, selector), 8);
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  }
}

// State 3 would otherwise run the falling debris. Two lookups as the whole call log show that a
// missing character ends the update before the state is acted on.
TEST_F(TurretUpdateTest, WithoutACharacterNothingMoves) {
  st32(guest_data::ActiveCharacter, 0);
  st32(kObj + 1044, 3);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find"}));
}

TEST_F(TurretUpdateTest, OutOfRangeTheGunDriftsToRestAndSitsAtTheMount) {
  stf32(kObj + 1068, 5.0f);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(random_->count(), 0u);
  ASSERT_EQ(approach_->count(), 2u);
  EXPECT_EQ(approach_->call(0).arg_f32(2), 0.15f);
  EXPECT_EQ(approach_->call(0).arg_f32(3), 0.0062831854f);
  EXPECT_EQ(approach_->call(1).arg_f32(1), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1068), 4.5f);  // the cooldown runs
  EXPECT_EQ(hook_->count(), 0u);       // never aimed
  ASSERT_EQ(set_positions_.size(), 1u);
  EXPECT_EQ(set_positions_[0], (std::vector<float>{0.0f, 1.38f, -2.18f, 0.0f}));
  EXPECT_EQ(set_pos_->call(0).ecx, kGun);
}

// The gun can still be found here, so the empty list shows that its placement depends on the base
// as well.
TEST_F(TurretUpdateTest, WithoutTheBaseTheGunIsNotPlaced) {
  parts_.erase(kBaseKey);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_TRUE(set_positions_.empty());
}

// From the turret at (10, 0, 20) the character's offset is (0, 0, -5), which normalises to the
// direction (0, 0, -1) handed to the fire call. The update is then repeated on another frame and
// with the flags set, and neither run may fire again.
TEST_F(TurretUpdateTest, InRangeAndInTheConeItTracksAndFiresOnItsFrame) {
  put_floats(kCharScene + 200, {10.0f, 0.0f, 15.0f, 1.0f});  // 5 behind along -z: yaw pi + pi = 0
  st32(kObj + 1072, 5);
  st32(guest_data::SteppedFrameCount, 13);  // 13 ^ 5 = 8: low bits 0
  stf32(kObj + 1068, 0.0f);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(random_->count(), 1u);
  EXPECT_EQ(approach_->call(0).arg_f32(3), 0.31415927f);  // the tracking rate
  ASSERT_EQ(hook_->count(), 1u);
  const FakeCall& h = hook_->call(0);
  EXPECT_EQ(h.ecx, kObj);
  EXPECT_EQ(floats_at(h.args[1], 4), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f}));
  EXPECT_EQ(ldf32(kObj + 1068), 30.0f);
  EXPECT_EQ(query_->calls().back().args[0], 0x1000002Bu);
  EXPECT_EQ(query_->calls().back().args[2], 0u);

  // 14 ^ 5 = 11, binary 1011, has low bits set. The cooldown goes back to 0 because the shot left
  // 30 in it, which would hide the effect of the frame.
  st32(guest_data::SteppedFrameCount, 14);  // not its frame
  stf32(kObj + 1068, 0.0f);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(hook_->count(), 1u);
  flags_->returns(1);  // a busy character blocks it
  st32(guest_data::SteppedFrameCount, 13);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(hook_->count(), 1u);
}

// The lead's predicted offset e stays on the x87 stack through its normalising: with the character
// at (8.4, -1.75, 15.92), its offset position (0.53, 0.23, -0.53) and lead factor 1.33 the aim's
// y handed to the arcsine is 0xBD24EC84 at 0x037F (0xBD24EC85 with e rounded to floats) and
// 0xBD24EC8C at 0x007F. Worked out with exact fractions, each step rounded to 53 or 24 bits and
// the stores to float.
TEST_F(TurretUpdateTest, LeadFromTheUnroundedPrediction) {
  // Bits 8 and 9 of the control word choose the x87 precision: both clear in 0x007F means 24 bits,
  // both set in 0x037F the widest setting, for which the expected values use 53.
  const struct {
    uint16_t cw;
    uint32_t y;
  } cases[] = {{0x037F, 0xBD24EC84u}, {0x007F, 0xBD24EC8Cu}};
  put_floats(kCharScene + 200, {8.4f, -1.75f, 15.92f, 1.0f});
  stf32(kChar + 1816, 1.33f);
  fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext& g, const FakeCall& k) {
    const float off[4] = {0.53f, 0.23f, -0.53f, 0.0f};
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, off[i]);
    g.g_eax = k.args[0];
  });
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Both cases share one recorder, so it is emptied to keep the count of 1 and call(0) about the
    // current control word.
    arcsin_->clear();
    call_this(TurretObject_Update, kObj);
    ASSERT_EQ(arcsin_->count(), 1u);
    // Compared as raw bits: the value is about -0.0403 in both cases, and they lie eight units in
    // the last place apart.
    EXPECT_EQ(arcsin_->call(0).args[0], k.y) << std::hex << k.cw;
  }
}

// The damped step's 0.4 becomes the displacement and the rotation fakes leave it on z, so the gun
// must end at the mount with z = -2.18 + 0.4 = -1.78. One update does not finish the swing, so
// state 2 stays; once the gun is missing, the state drops to 0.
TEST_F(TurretUpdateTest, RecoilPushesTheGunAlongItsAxisFromTheMount) {
  fake(guest_addr::DampedStepTowards, "Damped").returns_st0(0.4);
  fake(guest_addr::RotateVectorAboutX, "RotX").does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, i == 2 ? k.arg_f32(3) : 0.0f);
  });
  fake(guest_addr::RotateVectorAboutY, "RotY").does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, k.arg_f32(1 + i));
  });
  put_floats(kObj + 1020, {-0.5f, 0.0f, 0.75f});
  st32(kObj + 1044, 2);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 1024), 0.4f);
  EXPECT_EQ(ld32(kObj + 1044), 2u);
  ASSERT_EQ(set_positions_.size(), 1u);
  EXPECT_EQ(set_positions_[0], (std::vector<float>{0.0f, 1.38f, -2.18f + 0.4f, 0.0f}));

  parts_.erase(kGunKey);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
}

// The advanced world position Pb + dt x vb stays on the x87 stack until the local position is
// formed: with the scene object at (-47.5, -7.14, -18.7, 1), the base part at (-2.07, -2.6,
// -0.59) and its velocity (2.508, 1.803, 1.591) the base's new local position is as below (with
// the world position rounded to floats at 0x037F it is the 0x007F one). Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(TurretUpdateTest, DebrisLocalPositionFromTheUnroundedWorldPosition) {
  // By hand the result is the start plus half the velocity: x = -2.07 + 0.5 x 2.508 = -0.816, and
  // likewise y is about -1.6985 and z about 0.2055. Adding the scene position and subtracting it
  // again costs low bits, which is where the two cases differ.
  const struct {
    uint16_t cw;
    uint32_t x, y, z;
  } cases[] = {{0x037F, 0xBF50E55Cu, 0xBFD96872u, 0x3E526E8Cu}, {0x007F, 0xBF50E540u, 0xBFD96874u, 0x3E526E80u}};
  fake(guest_addr::CreateTypedObject, "Typed");
  put_floats(kScene + 200, {-47.5f, -7.14f, -18.7f, 1.0f});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // The update overwrites the velocity and the part's position, so the second case would start
    // from the first one's result without these writes.
    st32(kObj + 1044, 3);
    put_floats(kObj + 1076, {2.508f, 1.803f, 1.591f, 0.0f});
    put_floats(kBase + 200, {-2.07f, -2.6f, -0.59f, 0.0f});
    call_this(TurretObject_Update, kObj);
    EXPECT_EQ(ld32(kBase + 200), k.x) << std::hex << k.cw;
    EXPECT_EQ(ld32(kBase + 204), k.y) << std::hex << k.cw;
    EXPECT_EQ(ld32(kBase + 208), k.z) << std::hex << k.cw;
    EXPECT_EQ(ld32(kBase + 212), 0u) << std::hex << k.cw;
  }
}

TEST_F(TurretUpdateTest, DebrisFallsLandsAndEnds) {
  st32(kObj + 1044, 3);
  auto& typed = fake(guest_addr::CreateTypedObject, "Typed");
  put_floats(kObj + 1076, {2.0f, -1.0f, 0.0f, 0.0f});   // base velocity: falling
  put_floats(kObj + 1092, {0.0f, 4.0f, 0.0f, 0.0f});    // gun velocity: rising
  put_floats(kObj + 1108, {0.5f, 0.0f, 0.0f, 0.0f});
  put_floats(kObj + 1124, {0.0f, 1.0f, 0.0f, 0.0f});
  put_floats(kBase + 200, {0.0f, 0.5f, 0.0f, 0.0f});
  put_floats(kGun + 200, {0.0f, 0.5f, 0.0f, 0.0f});
  // A landing clears bit 0 of this halfword and leaves bit 1, so 3 becomes 2. A part that has
  // landed must not land again, which the call counts below check.
  st16(kBase + 16, 0x3);
  st16(kGun + 16, 0x3);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(approach_->count(), 0u);  // no aiming in this state
  // base: world (10, 0.5, 20) + 0.5 x (2, -1, 0) -> local (1, 0, 0)
  EXPECT_EQ(floats_at(kBase + 200, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kGun + 200, 4), (std::vector<float>{0.0f, 2.5f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kBase + 216, 4), (std::vector<float>{0.25f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(kGun + 216, 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 1.0f}));
  // The move uses the old velocities, which change afterwards: x becomes 2 x 0.75 = 1.5, and y
  // loses 0.5 x 8 = 4, giving -1 - 4 = -5 here and 4 - 4 = 0 for the gun.
  EXPECT_EQ(floats_at(kObj + 1076, 4), (std::vector<float>{1.5f, -5.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1092, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // Turn rates shrink too, from 0.5 to 0.25 for the base and from 1 to 0.25 for the gun. The
  // rotations above were advanced with the old rates: 0.5 x 0.5 = 0.25 and 0.5 x 1 = 0.5.
  EXPECT_EQ(floats_at(kObj + 1108, 4), (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1124, 4), (std::vector<float>{0.0f, 0.25f, 0.0f, 0.0f}));
  ASSERT_EQ(typed.count(), 1u);  // the base landed once; the gun still rises
  EXPECT_EQ(typed.call(0).args[0], 0x01000040u);
  EXPECT_EQ(typed.call(0).args[1], 0x04000068u);
  EXPECT_EQ(ld16(kBase + 16), 0x2u);
  EXPECT_EQ(ld16(kGun + 16), 0x3u);

  // Both well below the scene object: -1 every frame, no second landing of the base.
  put_floats(kBase + 200, {0.0f, -5.0f, 0.0f, 0.0f});
  put_floats(kGun + 200, {0.0f, -5.0f, 0.0f, 0.0f});
  put_floats(kObj + 1092, {0.0f, -1.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(typed.count(), 2u);  // the gun's landing
  EXPECT_EQ(ld16(kGun + 16), 0x2u);
  EXPECT_EQ(call_this(TurretObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(typed.count(), 2u);
}

}  // namespace turret_update_test
