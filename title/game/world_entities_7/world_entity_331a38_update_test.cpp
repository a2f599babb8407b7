#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace world_entity_331a38_update_test {

using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kItem1 = 0x540000, kItem2 = 0x541000, kItem3 = 0x542000;
constexpr uint32_t kChar = 0x570000;
// An address that matches no case of the update, used to force the indirect jump.
constexpr uint32_t kStray = 0x5B0000;
// Animation 0x09000002 + k runs low entry k, 0x09000129 + k high entry k (offsets into the update).
const uint32_t kLow[] = {0xCD, 0xDC, 0x11A, 0x12A, 0x163, 0x1C9, 0x277};
const uint32_t kHigh[] = {0x163, 0x1C9, 0x245, 0x25D, 0x277, 0x290};
// These ids are consecutive because the fixture gives the first byte entries the indexes 0, 1, 2
// and so on, so 0x09000006 selects low entry 4, the watch case at 0x163.
constexpr uint32_t kIdle = 0x09000002, kAim = 0x09000003, kLook = 0x09000004, kEnd = 0x09000005,
                   kWatch = 0x09000006, kEngage = 0x09000007;
constexpr uint32_t kSlot59Anim = 0x0900012B, kEventAnim = 0x0900012C, kMotionOnly = 0x0900012E;

class A38UpdateTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    uint32_t base = guest_addr::WorldEntity331A38_Update;
    for (uint32_t k = 0; k < 7; ++k)
      st32(guest_data::WorldEntity331A38_Update_JumpTable + 4 * k, base + kLow[k]);
    // Ids past the first seven all get index 6, which is the default case at 0x277.
    for (uint32_t i = 0; i <= 0x71; ++i)
      st8(guest_data::WorldEntity331A38_Update_CaseIndex + i, i < 7 ? i : 6);
    for (uint32_t k = 0; k < 6; ++k)
      st32(guest_data::WorldEntity331A38_Update_JumpTableB + 4 * k, base + kHigh[k]);
    // Here the filler is index 4, since the default case is the fifth word of the second table.
    for (uint32_t i = 0; i <= 0xE2; ++i)
      st8(guest_data::WorldEntity331A38_Update_CaseIndexB + i, i < 6 ? i : 4);
    put_floats(guest_data::Float_2F0AA4, {0.05f});
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
    put_floats(guest_data::Float_3026CC, {-3.1415927f});
    put_floats(guest_data::Float_30039C, {0.5f});
    slot(33, 4);
    fake(guest_addr::RegisteredObject_GetResourceData, "Data").pops(8);
    // Guard hooks must answer 0 by default, otherwise the update would end before it reaches a
    // case.
    for (uint32_t s : {58u, 59u, 60u, 61u, 126u, 131u, 155u, 32u}) slot(s).returns(0);
    for (uint32_t s : {128u, 161u}) slot(s, 4);
    slot(179, 8).returns(0);
    slot(184, 16).returns(0);
    fake(guest_addr::WorldEntity331A38_AimAtTarget, "Aim").pops(4).returns_st0(0.0);
    fake(guest_addr::WorldEntity331A38_Activate, "Activate").pops(4);
    fake(guest_addr::WorldEntity331A38_TargetInRange, "InRange").returns(0);
    fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    // Returns its second argument, the target, so an eased angle arrives in one update and the
    // tests can check exact values.
    step_ = &fake(guest_addr::WorldEntity331A38_StepAngle, "Step")
                 .pops(12)
                 .does([](GuestContext& g, const FakeCall& k) {
                   g.fpush(static_cast<double>(k.arg_f32(1)));  // straight to the target
                 });
    // The vector is copied out during the call because it lives in a temporary of the update that
    // is gone afterwards.
    set216_ =
        &fake(guest_addr::SceneObject_SetVector216, "Set216")
             .pops(4)
             .does([this](GuestContext&, const FakeCall& k) { vec_ = floats_at(k.args[0], 4); });
    fake(guest_addr::WorldEntity331A38_UpdatePointObject, "Points");
    // The links hold item address + 4, and each next link sits at item + 8, so the walk from the
    // scene reaches the third item in two steps.
    st32(kScene + 316, kItem1 + 4);
    st32(kItem1 + 8, kItem2 + 4);
    st32(kItem2 + 8, kItem3 + 4);
    // The 9.0 in x is there to be replaced by the pitch, while the other three values must come
    // through unchanged.
    put_floats(kItem3 + 216, {9.0f, 0.5f, 0.25f, 1.0f});
  }
  // Runs the update; answers the calls between the head (slot 33, resource data) and the tail
  // (the angle steps, the item write and the point object).
  Log run(uint32_t anim, uint32_t event = 0) {
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    // Clearing first lets one test call this repeatedly and see only the latest run.
    clear_calls();
    EXPECT_EQ(call_this(WorldEntity331A38_Update, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    Log log = call_log();
    Log mid;
    for (size_t i = 0; i < log.size(); ++i) {
      const std::string& n = log[i];
      // These calls surround the case body whatever the animation is, so dropping them leaves just
      // what the case itself did.
      if (n == "slot33" || n == "Data" || n == "Step" || n == "Set216" || n == "Points") continue;
      mid.push_back(n);
    }
    return mid;
  }
  std::vector<float> vec_;
  FakeGuestFunction *step_, *set216_;
};

// Besides one row for most cases, the table probes the range edges: 0x09000001 is just below the
// low table, 0x090000E5 just above the directly compared id, and 0x0900020C one past the high
// table's last id. All of these must reach the default case.
TEST_F(A38UpdateTest, CasesByAnimation) {
  struct Row {
    uint32_t anim, event;
    Log log;
    bool rested;
  } rows[] = {
      {kIdle, 0, {"slot126"}, false},
      {kAim, 0, {"Aim"}, true},
      {kAim, 0x16000008, {"Aim", "slot128"}, true},
      {kLook, 0, {"slot161"}, false},
      {kEnd, 0, {"slot155"}, true},
      {kWatch, 0, {"Aim", "slot184"}, true},
      {0x090000E4, 0, {"Aim", "slot184"}, true},
      {kSlot59Anim, 0, {"slot59"}, true},
      {kEventAnim, 0, {}, true},
      {kEventAnim, 0x16000001, {"slot128"}, true},
      {kMotionOnly, 0x16000001, {}, false},
      {0x09000100, 0, {"slot32", "slot128"}, false},
      {0x090000E5, 0, {"slot32", "slot128"}, false},
      {0x09000001, 0, {"slot32", "slot128"}, false},
      {0x0900020C, 0, {"slot32", "slot128"}, false},
  };
  for (const Row& r : rows) {
    // Nonzero turn and height targets are planted before each row, so a case that rests shows up
    // as a cleared +1552.
    stf32(kObj + 1552, 0.3f);
    stf32(kObj + 1512, 0.4f);
    EXPECT_EQ(run(r.anim, r.event), r.log) << std::hex << r.anim;
    EXPECT_EQ(ld32(kObj + 588), 0u);
    if (r.rested) {
      EXPECT_EQ(ldf32(kObj + 1552), 0.0f);
    } else {
      EXPECT_EQ(ldf32(kObj + 1552), 0.3f);
    }
  }
}

TEST_F(A38UpdateTest, WatchSetsTheAimAndReacts) {
  // Replacing the fixture's zero answer with 1 is what makes the reaction slot 131 follow.
  auto& s184 = fake(creature_fixture::kSlotCode + 16 * 184, "slot184").pops(16).returns(1);
  put_floats(kObj + 740, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kObj + 1560, 0.7f);
  EXPECT_EQ(run(kWatch), (Log{"Aim", "slot184", "slot131"}));
  // Argument 2 is the z component, which shows that the point was passed by value in order.
  EXPECT_EQ(s184.calls()[0].arg_f32(2), 3.0f);
  EXPECT_EQ(ldf32(kObj + 1556), 0.1f);
}

TEST_F(A38UpdateTest, EngageCase) {
  // The log has no "Test" entry until an active character is set further down, so the flag check
  // passes without a call here.
  EXPECT_EQ(run(kEngage, 0x16000001), (Log{"Aim", "InRange", "slot128"}));  // +1452 at 0: no engage
  stf32(kObj + 1452, 1.0f);
  EXPECT_EQ(run(kEngage, 0x16000001), (Log{"Aim", "slot179", "InRange", "slot128"}));
  // A nonzero answer is handed on as the activation mode, and the action event is then ignored:
  // neither the range check nor slot 128 appears.
  auto& s179 = fake(creature_fixture::kSlotCode + 16 * 179, "slot179").pops(8).returns(2);
  auto& act = fake(guest_addr::WorldEntity331A38_Activate, "Activate").pops(4);
  EXPECT_EQ(run(kEngage, 0x16000001), (Log{"Aim", "slot179", "Activate"}));
  EXPECT_EQ(s179.calls()[0].args[0], kObj + 740);
  EXPECT_EQ(s179.calls()[0].args[1], 0x3F800000u);
  EXPECT_EQ(act.calls()[0].args[0], 2u);
  // With a flagged character the engage slot is not asked although the rate is high enough, and a
  // target in range suppresses slot 128.
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(2);
  fake(guest_addr::WorldEntity331A38_TargetInRange, "InRange").returns(1);
  EXPECT_EQ(run(kEngage, 0x16000001), (Log{"Aim", "Test", "InRange"}));
}

TEST_F(A38UpdateTest, GuardsAndMissingSceneKeepTheEvent) {
  fake(creature_fixture::kSlotCode + 16 * 60, "slot60").returns(1);
  st8(kObj + 608, 0x10);
  st32(kObj + 588, 0x16000001);
  st32(kObj + 964, kIdle);
  EXPECT_EQ(call_this(WorldEntity331A38_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"slot33", "Data", "slot60"}));
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  // Bit 3 of +956 skips the guards.
  st32(kObj + 956, 0x08);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Update, kObj), 0);
  // Slot 126 comes second because the resource data call is skipped along with the guards.
  EXPECT_EQ(call_log()[1], "slot126");
  st32(kObj + 4, 0);
  // The run before this one completed and cleared the event, so it has to be planted again.
  st32(kObj + 588, 0x16000001);
  clear_calls();
  EXPECT_EQ(call_this(WorldEntity331A38_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"slot33"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
}

TEST_F(A38UpdateTest, AtRestTheYawStepsToItsTarget) {
  // The second value is the pitch at +1508, next to the yaw offset. The pair at +1540 holds the
  // two step sizes in the same order.
  put_floats(kObj + 1504, {0.2f, 0.0f});
  put_floats(kObj + 1540, {0.008f, 0.006f});
  stf32(kObj + 1560, 0.5f);
  stf32(kObj + 1556, 0.25f);
  stf32(kObj + 692, 1.0f);
  stf32(kObj + 676, 10.0f);
  stf32(kObj + 1516, 0.0f);
  stf32(kObj + 1512, 1.0f);
  run(kMotionOnly);
  ASSERT_EQ(step_->calls().size(), 2u);
  EXPECT_EQ(step_->calls()[0].arg_f32(0), 0.2f);
  EXPECT_EQ(step_->calls()[0].arg_f32(1), 0.5f);
  EXPECT_EQ(step_->calls()[0].arg_f32(2), 0.008f);
  EXPECT_EQ(step_->calls()[1].arg_f32(2), 0.006f);
  EXPECT_EQ(ldf32(kObj + 1504), 0.5f);
  EXPECT_EQ(ldf32(kObj + 1508), 0.25f);
  // The height moves by one 0.05 step towards 1.0, while the angles jump to their targets through
  // the fake. The scene height is then 10.0 + 0.05.
  EXPECT_EQ(ldf32(kObj + 1516), 0.05f);
  EXPECT_EQ(ldf32(kScene + 220), 1.5f);
  EXPECT_EQ(ldf32(kScene + 204), 10.0f + 0.05f);
  EXPECT_EQ(vec_, (std::vector<float>{0.25f, 0.5f, 0.25f, 1.0f}));
  EXPECT_EQ(set216_->calls()[0].ecx, kItem3);
}

// Under the title's single-precision control word every step is a float operation.
TEST_F(A38UpdateTest, TurnSpeedRampsAndTheYawWraps) {
  c.g_fpu_cw = 0x007F;
  stf32(kObj + 1552, 0.17f);
  stf32(kObj + 1548, 0.0f);
  stf32(kObj + 1504, 6.2f);
  // Mirrors the update in plain float arithmetic. The speed goes 0.05, 0.10, 0.15, then is held at
  // 0.17, and the yaw passes the period on the second pass (6.25 + 0.10).
  float speed = 0.0f, yaw = 6.2f;
  for (int i = 0; i < 5; ++i) {
    run(kMotionOnly);
    speed = std::min(speed + 0.05f, 0.17f);
    yaw = yaw + speed;
    if (yaw > 6.2831855f) yaw = yaw - 6.2831855f;
    EXPECT_EQ(ldf32(kObj + 1548), speed) << i;
    EXPECT_EQ(ldf32(kObj + 1504), yaw) << i;
  }
  EXPECT_EQ(ldf32(kObj + 1548), 0.17f);
  EXPECT_EQ(step_->calls().size(), 1u);  // only the pitch step in the last run
  // A negative target: the speed falls by a step per update, and the yaw is wrapped up below -pi.
  stf32(kObj + 1552, -0.17f);
  stf32(kObj + 1504, -3.1f);
  run(kMotionOnly);
  EXPECT_EQ(ldf32(kObj + 1548), 0.17f - 0.05f);
  EXPECT_EQ(ldf32(kObj + 1504), -3.1f + (0.17f - 0.05f));
  // One more step would give -0.20, so the clamp stops at -0.17. The yaw then reaches about -3.15,
  // below the lower bound, and a full turn is added.
  stf32(kObj + 1548, -0.15f);
  run(kMotionOnly);
  EXPECT_EQ(ldf32(kObj + 1548), -0.17f);
  EXPECT_EQ(ldf32(kObj + 1504), (-3.1f + (0.17f - 0.05f) - 0.17f) + 6.2831855f);
}

// The wrap takes the turn from the sum as the x87 holds it: 6.2 + 0.17 is stored, but the period
// comes off the unrounded sum, so at 0x037F the wrapped yaw keeps the bits the float lost
// (0x3DB1CBB6; 0x3DB1CBC0 at 0x007F, as from the stored sum). Worked out with exact fractions,
// each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(A38UpdateTest, YawWrapAtBothPrecisions) {
  const struct {
    uint16_t cw;
    uint32_t yaw;
  } cases[] = {{0x037F, 0x3DB1CBB6u}, {0x007F, 0x3DB1CBC0u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Speed and target are equal, so the ramp does nothing and the rounding of the yaw sum alone
    // decides the result.
    stf32(kObj + 1552, 0.17f);
    stf32(kObj + 1548, 0.17f);
    stf32(kObj + 1504, 6.2f);
    run(kMotionOnly);
    // Compared as raw bits, since the two results differ by only ten units in the last place.
    EXPECT_EQ(ld32(kObj + 1504), k.yaw) << k.cw;
  }
}

TEST_F(A38UpdateTest, FewerThanThreeItemsSkipThePitchWrite) {
  st32(kItem2 + 8, 0);
  stf32(kObj + 692, 1.0f);
  run(kMotionOnly);
  EXPECT_TRUE(set216_->calls().empty());
  // The scene yaw is still written, so only the item write depends on the list length.
  EXPECT_EQ(ldf32(kScene + 220), 1.0f);
}

TEST_F(A38UpdateTest, AStrayTableWordJumpsThere) {
  st32(guest_data::WorldEntity331A38_Update_JumpTable, kStray);
  auto& stray = fake(kStray, "Stray").returns(0x77);
  st32(kObj + 964, kIdle);
  // Called directly because `run` expects a result of 2, while here the jump target's own 0x77
  // must come back.
  EXPECT_EQ(call_this(WorldEntity331A38_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(stray.calls()[0].ecx, kObj);
}

}  // namespace world_entity_331a38_update_test
