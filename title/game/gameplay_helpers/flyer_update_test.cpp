/*
 * Runs the path flyer's update, hit, defeat and path-end routines on hand-built guest memory, with
 * the engine calls they make replaced by fakes. The fixture links an object to its vtable, scene
 * object and path record. The word at +956 selects what the update does: left alone it waits, 1
 * flies, 2 plays out the defeat. Results are read from eax, guest memory and the call log, whose
 * exact order is checked too. The last two tests also vary the x87 control word, since the working
 * precision changes the bits handed on.
 */
#include "title/game/gameplay_helpers/flyer_group.h"

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"

namespace flyer_update_test {

using L = std::vector<std::string>;
// Blocks lie far enough apart for the offsets used: the highest on the object, +1212, still ends
// below the vtable 0x1000 bytes on.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPath = 0x520000;
constexpr uint32_t kRider = 0x530000;
constexpr uint32_t kCharScene = 0x540000;
constexpr uint32_t kSlotFns = 0x7E0000;

class FlyerUpdateTest : public GuestTest {
 protected:
  // The routines read their float constants from guest memory, so these must be stored before a
  // call. The tests that reach the defeat add FloatPi and FloatQuarterPi themselves.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2FD964, 0.1f);
    stf32(guest_data::FloatSixthPi, 0.5235988f);
    stf32(guest_data::Float_306E64, -0.5235988f);
    stf32(guest_data::Float_306E60, 2.0f);
    stf32(guest_data::Float_2F5628, -0.3f);
    stf32(guest_data::LargeDistanceSentinel, 1.0e10f);
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    st32(kSelf + 1020, kPath);
    fake(guest_addr::GameObject_ApplyCameraAxes, "axes").pops(4);
    for (uint32_t n : {40u, 43u, 121u, 122u}) slot(n);
    fake(guest_addr::PathRecordE_AdvanceRerolling, "advance").pops(12);
    ease_angle_ = &fake(guest_addr::EaseAngleTowards, "ease angle");
    fake(guest_addr::EaseFloatTowards, "ease");
  }
  // Points vtable entry n at its own fake address and returns the fake for further set-up. Slot 40
  // sits at vtable + 160 and leads to 0x7E0280, so a virtual call shows up in the log as "slot40".
  FakeGuestFunction& slot(uint32_t n) {
    st32(kVtable + 4 * n, kSlotFns + 16 * n);
    return fake(kSlotFns + 16 * n, "slot" + std::to_string(n));
  }
  // Clears the log first, so that each call log checked afterwards belongs to one update alone.
  uint32_t update() {
    clear_calls();
    EXPECT_EQ(call_this(PathFlyer_Update, kSelf), 0);
    return c.g_eax;
  }
  FakeGuestFunction* ease_angle_ = nullptr;
};

// The wake test compares squared ground distance with +1204 and ignores height: (6, 50, 8) gives
// 36 + 64 = 100, which is not below 100, while z = 7.9 gives 98.41 and wakes. Waking returns slot
// 122's own answer; with no active character the flyer keeps waiting and returns 2.
TEST_F(FlyerUpdateTest, WaitingWakesWhenTheCharacterComesNear) {
  stf32(kSelf + 1204, 100.0f);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"axes", "slot43"}));
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {6, 50, 8, 1});  // 100 away squared: not below
  EXPECT_EQ(update(), 2u);
  slot(122).returns(77);
  put_floats(kCharScene + 200, {6, 50, 7.9f, 1});
  EXPECT_EQ(update(), 77u);
  EXPECT_EQ(call_log(), (L{"axes", "slot43", "slot122"}));
}

// One flying step moves the scene object to the path's position and angles, eases the bank, then
// places the rider at the attachment point. Slot 121's answer is the update's result even though
// slot 40 is called after it.
TEST_F(FlyerUpdateTest, FlyingFollowsThePathAndCarriesTheRider) {
  st32(kSelf + 956, 1);
  put_floats(kPath + 8, {1, 2, 3, 1});
  stf32(kPath + 24, 0.2f);   // q = -0.2: downwards
  stf32(kPath + 28, 1.5f);
  stf32(kPath + 36, 100.0f);  // a sharp turn: the bank target is clamped
  stf32(kScene + 224, 0.1f);
  st32(kSelf + 1028, kRider);
  // The 9s are markers that the path's angles and the zero fourth word must overwrite. The third
  // word keeps its 0.1 because the faked easing calls write nothing.
  put_floats(kScene + 216, {9, 9, 0.1f, 9});
  fake(guest_addr::SceneObject_QueryAttachments, "point").pops(16).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[1] + 16, {4, 5, 6, 1});
    g.g_eax = 1;
  });
  st32(kSelf + 952, 0x40004);
  auto& drop = fake(guest_addr::PathFlyer_DropAttack, "drop");
  slot(121).returns(0xFFFFFFFFu);
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (L{"axes", "slot43", "ease", "advance", "ease angle", "ease", "point", "drop", "slot121",
                           "slot40"}));
  EXPECT_EQ(drop.call(0).ecx, kSelf);
  // 0x3F060A92 is 0.5235988f, the clamped bank target.
  EXPECT_EQ(ease_angle_->call(0).args[1], 0x3F060A92u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 1}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{-0.2f, 1.5f, 0.1f, 0}));
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1196), 1.0f + 0.5f * 2.0f * 0.2f);
  // The rider gets eight floats in a row from +1164: the attachment point, then the flyer's
  // rotation as just updated.
  EXPECT_EQ(floats_at(kRider + 1164, 8), (std::vector<float>{4, 5, 6, 1, -0.2f, 1.5f, 0.1f, 0}));
}

// Until the event word at +588 holds 0x16000004 the defeated flyer keeps moving by the model delta
// and returns 2. On the event it spawns an object at its scene object, sets bit 0x20000 in +952
// and returns -1, without the delta or slot 40.
TEST_F(FlyerUpdateTest, DefeatedFlyerEndsOnTheEvent) {
  st32(kSelf + 956, 2);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "delta").pops(4);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"axes", "slot43", "delta", "slot40"}));
  st32(kSelf + 588, 0x16000004);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "spawn");
  EXPECT_EQ(update(), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (L{"axes", "slot43", "spawn"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(ld32(kSelf + 952) & 0x20000, 0x20000u);
}

// A hit turns the blow's direction into a heading, starts the defeat animation, lets go of the
// rider and enters state 2. Letting go works on both sides: the rider's +956 becomes 1 and the
// flyer's pointer to it is cleared.
TEST_F(FlyerUpdateTest, HitStartsTheDefeat) {
  constexpr uint32_t kRecord = 0x560000;
  stf32(guest_data::FloatPi, 3.1415927f);
  stf32(guest_data::FloatQuarterPi, 0.7853982f);
  put_floats(kRecord + 24, {0, 0, 1, 0});  // from behind: atan2(0, 1) + pi - yaw 0
  st32(kRecord + 64, 0x777);
  st32(kSelf + 1028, kRider);
  st32(kSelf + 952, 0x8000);
  st32(kScene + 248, 1);
  // Subtracts a full turn whatever the input, so pi becomes -pi. Its size, about 3.14, exceeds the
  // quarter-pi limit of 0.785, which is why +1212 ends as 1.
  fake(guest_addr::WrapAngle, "wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0) - 6.2831855f); });
  fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  fake(guest_addr::SceneObject_ClearGroupBits, "groups").pops(8);
  slot(86);
  auto& s69 = slot(69).pops(4).returns(1);
  auto& s70 = slot(70).pops(4);
  EXPECT_EQ(call_this(PathFlyer_OnHit, kSelf, kRecord), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (L{"wrap", "anim", "entry", "slot86", "groups", "slot69", "slot70"}));
  EXPECT_EQ(ldf32(kSelf + 1212), 1.0f);  // |pi - 2 pi| is not within a quarter turn
  EXPECT_EQ(ld32(kRider + 956), 1u);
  EXPECT_EQ(ld32(kSelf + 1028), 0u);
  EXPECT_EQ(ld32(kSelf + 956), 2u);
  EXPECT_EQ(s69.call(0).args[0], 0x777u);
  EXPECT_EQ(s70.call(0).arg_f32(0), 0.5f);
}

// An ended path returns -1 before anything else is looked at. Otherwise the event at +588 leads to
// a squared distance check against +1208: 50 is under 100 and starts the "close" animation, 150
// starts "fly". Bit 0x80 in +952 skips the distance and both animations.
TEST_F(FlyerUpdateTest, PathEndCheck) {
  auto& end = fake(guest_addr::PathFollower_AtEnd, "end").returns(1);
  EXPECT_EQ(call_this(PathFlyer_CheckPathEnd, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(end.call(0).ecx, kPath);
  end.returns(0);
  // Stored once for the calls that follow, since the faked animation starters do not clear it.
  st32(kSelf + 588, 0x16000004);
  stf32(kSelf + 1208, 100.0f);
  fake(guest_addr::GroundDistanceSqFromActiveCharacter, "distance").returns_st0(50.0);
  fake(guest_addr::Obj320F00_StartAnim27, "close");
  fake(guest_addr::Obj320F00_StartAnim25, "fly");
  clear_calls();
  EXPECT_EQ(call_this(PathFlyer_CheckPathEnd, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (L{"end", "distance", "close"}));
  fake(guest_addr::GroundDistanceSqFromActiveCharacter, "distance").returns_st0(150.0);
  clear_calls();
  EXPECT_EQ(call_this(PathFlyer_CheckPathEnd, kSelf), 0);
  EXPECT_EQ(call_log(), (L{"end", "distance", "fly"}));
  st32(kSelf + 952, 0x80);
  clear_calls();
  EXPECT_EQ(call_this(PathFlyer_CheckPathEnd, kSelf), 0);
  EXPECT_EQ(call_log(), (L{"end"}));
}

// The bank target is compared at x87 precision: 3.5 x 0.1 = 0.3500000052 lies above a limit of
// 0.35f at 0x037F and gives the limit's own angle, though the product rounds to 0.35f; at 0x007F
// the product is 0.35f, not above the limit, and goes on as it is.
TEST_F(FlyerUpdateTest, BankTargetComparedBeforeItIsRounded) {
  // Only the limit is changed here. The clamped case still expects 0x3F060A92, so the angle it
  // gives does not come from this word.
  stf32(guest_data::FloatSixthPi, 0.35f);
  stf32(kPath + 36, 3.5f);
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 0x3F060A92u}, {0x007F, 0x3EB33333u}};
  for (const auto& [cw, target] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    clear_calls();
    EXPECT_EQ(call_this(PathFlyer_FollowPath, kSelf, 1.0f), 4);
    ASSERT_EQ(ease_angle_->calls().size(), 1u);
    EXPECT_EQ(ease_angle_->call(0).args[1], target);
  }
}

// The defeat's heading: atan2(x, z) of the blow + pi rounds once from the unrounded arctangent and
// the yaw comes off it before the angle is handed on: blow (-1.5722, 0.2654), yaw -0.7803. Worked
// out with exact fractions, each step rounded to 53 or 24 bits, the arctangent the C library's and
// the argument rounded to float. The turned angle decides the animation parameter.
TEST_F(FlyerUpdateTest, DefeatHeadingBitExact) {
  constexpr uint32_t kBlow = 0x550000;
  stf32(guest_data::FloatPi, 3.14159265f);
  stf32(guest_data::FloatQuarterPi, 0.7853982f);
  auto& wrap = fake(guest_addr::WrapAngle, "wrap").returns_st0(0.5);
  fake(guest_addr::GameObject_RequestAnimation, "animation").pops(4);
  fake(guest_addr::GameObject_SetModelEntryValue, "entry").pops(8);
  slot(69).pops(4).returns(0);
  put_floats(kBlow, {-1.5722f, 0, 0.2654f, 0});
  struct Case {
    uint16_t cw;
    uint32_t angle;
  } cases[] = {{0x037F, 0x40212C49u}, {0x007F, 0x40212C48u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(kScene + 220, -0.7803f);
    EXPECT_EQ(call_this(PathFlyer_StartDefeat, kSelf, kBlow, 0u), 8);
    // The log is not cleared between passes, so the latest wrap call is the one that belongs to
    // this control word.
    EXPECT_EQ(wrap.calls().back().args[0], k.angle) << k.cw;
    EXPECT_EQ(ldf32(kSelf + 1212), 0.0f);  // 0.5 is within the quarter turn
  }
}

}  // namespace flyer_update_test
