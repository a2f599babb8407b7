/*
 * Runs Entity322740_Update on a prepared entity with its callees faked, then checks the call log,
 * call arguments, guest memory and registers. SetUp writes the update's case table into guest
 * memory, and update() stores an animation id and an event in the entity before each run; the
 * animation decides which case is reached. framed() adds the calls that surround a case, so a test
 * names just the calls of the case itself. Entity fields, table entries and fakes set earlier in a
 * test stay in force for its later runs.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"

namespace arc_thrower_update_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kItem = 0x580000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kCharScene = 0x591000;
constexpr uint32_t kElsewhere = 0x5C0000;
// Table A: index 0 (animation 0x09000002) -> label 0x161ACE, index 1 -> 0x161E2D, others -> 0x161E63.
constexpr uint32_t kLabels[3] = {0x13E, 0x49D, 0x4D3};

class ArcThrowerUpdateTest : public world_entity_fixture::WorldEntityTest {
 protected:
  // The base fixture is set up first. The case tables, the active character and the common callees
  // are then laid over it, so a test changes just what its case needs.
  void SetUp() override {
    WorldEntityTest::SetUp();
    for (uint32_t k = 0; k < 3; ++k)
      st32(guest_data::Entity322740_Update_JumpTable + 4 * k, guest_addr::Entity322740_Update + kLabels[k]);
    // The index byte is picked by animation minus 0x09000002 and in turn picks the label.
    // Animation 0x09000010 gives 0x0E, whose byte is 2, so it goes to the third label; entries 2
    // to 0x28 share that label.
    for (uint32_t i = 0; i <= 0x28; ++i) st8(guest_data::Entity322740_Update_CaseIndex + i, i < 2 ? i : 2);
    // This word has to be nonzero for an update to reach its cases; the first test clears it and
    // gets -1.
    st32(kScene + 316, kItem + 4);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    st32(kChar + 4, kCharScene);
    // The two positions differ in x, y and z, so a checked vector shows whose position was read.
    put_floats(kCharScene + 200, {10.0f, 2.0f, 30.0f, 1.0f});
    put_floats(kScene + 200, {1.0f, 5.0f, 3.0f, 1.0f});
    state2_ = &fake(guest_addr::GameObjectP_EnterState2, "State2").returns(2);
    // pops(4) has the fake drop its one stack argument as the callee would, which keeps the guest
    // stack pointer balanced.
    cam_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Camera").pops(4);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    slot(40);
    slot(77, 4);
    idle_ = &fake(guest_addr::ArcThrower_ResetToIdle, "Idle");
    delta_ = &fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  }
  // Clears the log before the run, so call counts and call(0) refer to this run alone. The
  // returned number is the bytes of stack arguments popped; the guest's own result is left in
  // c.g_eax.
  int update(uint32_t anim, uint32_t event = 0) {
    clear_calls();
    st32(kEnt + 964, anim);
    st32(kEnt + 588, event);
    return call_this(Entity322740_Update, kEnt);
  }
  // Turns {"Idle"} into State2, Camera, Idle, Tick, slot40. It fits runs that reach the tail with
  // the tick answering 1, not those that a hook or another address takes over.
  std::vector<std::string> framed(std::vector<std::string> v) {
    v.insert(v.begin(), {"State2", "Camera"});
    v.push_back("Tick");
    v.push_back("slot40");
    return v;
  }
  FakeGuestFunction *state2_ = nullptr, *cam_ = nullptr, *tick_ = nullptr, *idle_ = nullptr, *delta_ = nullptr;
};

TEST_F(ArcThrowerUpdateTest, NoCharacterNoModelAndHooks) {
  // Without an active character the update logs no call, and this 7 comes back in eax.
  st32(kEnt + 944, 7);
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(update(0x09000002), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_TRUE(call_log().empty());
  st32(guest_data::ActiveCharacter, kChar);
  // With these bits set the hooks are asked before the camera step. Slot 60 answers 0, so slot 61
  // is asked; its 1 ends the update, and neither the camera nor the tick runs.
  st8(kEnt + 608, 0x15);
  slot(60).returns(0);
  slot(61).returns(1);
  slot(58);
  update(0x09000002, 0x16000004);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State2", "slot60", "slot61"}));
  EXPECT_EQ(ld32(kEnt + 588), 0x16000004u);  // a hook that takes over leaves the event
  EXPECT_EQ(ld32(kEnt + 1504), kChar);
  st8(kEnt + 608, 0);
  // A zero here ends the update with -1 in eax, even though a character is active.
  st32(kScene + 316, 0);
  update(0x09000002);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(ArcThrowerUpdateTest, TableCasesAndDefault) {
  slot(137);
  slot(155);
  st32(kEnt + 736, 0);
  update(0x09000002, 0x16000004);  // label 0x161ACE without a target: the default case
  EXPECT_EQ(call_log(), framed({"Idle"}));
  // A run that reaches the tail clears the event, unlike the hook takeover in the test above.
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  EXPECT_EQ(c.g_eax, 2u);
  // The target pointer now refers to the vector inside the entity at +740. The same animation that
  // fell back to the default case therefore reaches slot 137.
  st32(kEnt + 736, kEnt + 740);
  update(0x09000002);
  EXPECT_EQ(call_log(), framed({"slot137"}));
  update(0x09000003);
  EXPECT_EQ(call_log(), framed({"slot155", "Delta"}));
  EXPECT_EQ(delta_->call(0).args[0], 2u);
  update(0x09000010);  // label 0x161E63
  EXPECT_EQ(call_log(), framed({"Idle"}));
  update(0x09000200);  // outside every range
  EXPECT_EQ(call_log(), framed({"Idle"}));
  // A tick that answers 0 adds slot 77 between the tick and slot 40. Animation 0x09000186 lies
  // beyond the index table, since its offset 0x184 is above 0x28, and has a case of its own that
  // calls slot 59.
  tick_->returns(0);
  update(0x09000186);
  slot(59);
  update(0x09000186);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State2", "Camera", "slot59", "Tick", "slot77", "slot40"}));
}

TEST_F(ArcThrowerUpdateTest, UnknownLabelContinuesThere) {
  // Redirects the third label, which 0x09000010 selects, to an address outside the update. Control
  // must continue there and its 0x33 must be the result; the update's own tick and slot 40 do not
  // follow.
  st32(guest_data::Entity322740_Update_JumpTable + 4 * 2, kElsewhere);
  fake(kElsewhere, "Elsewhere").returns(0x33);
  // Saved to prove that leaving through the foreign address still unwinds the update's stack
  // frame.
  uint32_t esp = c.g_esp;
  update(0x09000010);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, 0x33u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State2", "Camera", "Elsewhere"}));
}

TEST_F(ArcThrowerUpdateTest, FollowCaseRaisesTheTargetAndThrows) {
  fake(guest_addr::GameObjectP_UpdateTargetInReach, "Reach").pops(4).returns(0);
  slot(34, 4).returns_st0(0.0);
  fake(guest_addr::Object_ClearTargetMode, "Clear");
  auto& set = fake(guest_addr::ArcThrower_SetTarget, "SetTarget").pops(4);
  auto& probe = slot(177, 8).returns(1);
  auto& height = fake(guest_addr::ArcThrower_StepHeightToTarget, "Height").pops(4).returns(1);
  auto& throw196 = fake(guest_addr::ArcThrower_PlayAnim196, "Throw");
  // This height is added to the character's y to form the target: 2.0 + 1.5 gives the 3.5 checked
  // below, while x and z are taken unchanged.
  stf32(kEnt + 1568, 1.5f);
  update(0x09000185, 0x16000004);
  EXPECT_EQ(call_log(), framed({"Reach", "slot34", "Clear", "SetTarget", "slot177", "Height", "slot177", "slot177",
                                "Height", "Throw"}));
  // SetTarget receives the address of the entity's own vector, so the target lives in the entity
  // and not in the character.
  EXPECT_EQ(set.call(0).args[0], kEnt + 740);
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{10.0f, 3.5f, 30.0f, 1.0f}));
  EXPECT_EQ(height.call(0).arg_f32(0), 0.04f);
  EXPECT_EQ(probe.call(0).arg_f32(1), 1.0f);
  // The first probe is made at the character's unraised position, y 2.0, although the stored
  // target has y 3.5.
  EXPECT_EQ(floats_at(probe.call(0).args[0], 4), (std::vector<float>{10.0f, 2.0f, 30.0f, 1.0f}));
  EXPECT_EQ(throw196.count(), 1u);
  // Bit 0x02 suppresses the throw alone: the log still ends with slot 40, so the tail has run.
  st32(kEnt + 1564, 0x02);  // blocks the throw
  update(0x09000185, 0x16000004);
  EXPECT_EQ(call_log().back(), "slot40");
  EXPECT_EQ(throw196.count(), 0u);
}

// The approach enters animation 0x185 when target y + 1 is not below the object's y; the sum is
// an x87 value: 2 - 2^-23 + 1 is 3 - 2^-23 with 53-bit precision (below 3) but 3.0 once rounded to
// a float at 24 bits (worked out in exact arithmetic).
TEST_F(ArcThrowerUpdateTest, ApproachComparesTheRaisedTargetUnrounded) {
  // Repoints the first label, so animation 0x09000002 enters the approach code at +0x23B instead
  // of its usual case.
  st32(guest_data::Entity322740_Update_JumpTable, guest_addr::Entity322740_Update + 0x23B);
  stf32(guest_data::FloatOne, 1.0f);
  slot(175).returns(0);
  slot(177, 8).returns(1);
  fake(guest_addr::ArcThrower_StepHeightToTarget, "Height").pops(4).returns(0);
  // A distance of 0 is within the limit of 1, so the run stays out of the branch that backs off
  // and turns.
  fake(guest_addr::DistanceXZ, "DistanceXZ").returns_st0(0.0);
  auto& enter = fake(guest_addr::ArcThrower_PlayAnim185, "Enter185");
  st32(kEnt + 1176, 0);
  // Bits 8 and 9 of the control word set the x87 precision. Both are clear in 0x007F, which means
  // 24 bits, so the sum rounds up to 3.0 and the animation is entered; 0x037F keeps the sum below
  // 3 and it is not.
  for (const auto& [cw, entered] :
       {std::pair<uint16_t, size_t>{0x037F, 0}, std::pair<uint16_t, size_t>{0x007F, 1}}) {
    c.g_fpu_cw = cw;
    enter.clear();
    st32(kEnt + 744, 0x3FFFFFFFu);  // 2 - 2^-23
    stf32(kScene + 204, 3.0f);
    update(0x09000002, 0x16000004);
    EXPECT_EQ(enter.count(), entered) << std::hex << cw;
  }
}

// Farther than 1 from its target the object backs off and turns towards it; the turn leaves its
// angle on the x87 stack, which the update drops.
TEST_F(ArcThrowerUpdateTest, ApproachFromAfarMovesBackAndTurns) {
  st32(guest_data::Entity322740_Update_JumpTable, guest_addr::Entity322740_Update + 0x23B);
  stf32(guest_data::FloatOne, 1.0f);
  slot(175).returns(0);
  fake(guest_addr::ArcThrower_StepHeightToTarget, "Height").pops(4).returns(0);
  fake(guest_addr::DistanceXZ, "DistanceXZ").returns_st0(5.0);
  auto& move = fake(guest_addr::GameObject_MoveLocal, "Move").pops(4);
  auto& turn = fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").returns_st0(0.75);
  st32(kEnt + 1176, 0);
  st32(kEnt + 944, 2);
  // The distance and the turn each leave a value on the x87 stack. An equal top afterwards proves
  // that both were taken off; a leftover would build up with repeated updates.
  uint32_t top = c.g_fpu_top;
  update(0x09000002);
  EXPECT_EQ(call_log(), framed({"slot175", "Height", "DistanceXZ", "Move", "Turn", "Delta"}));
  EXPECT_EQ(move.call(0).ecx, kEnt);
  EXPECT_EQ(move.call(0).arg_f32(0), -0.08f);
  EXPECT_EQ(turn.call(0).ecx, kEnt);
  EXPECT_EQ(turn.call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(c.g_fpu_top, top);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ArcThrowerUpdateTest, RailApproachEasesTowardTheNearestRailPoint) {
  slot(156, 4);
  // Bit 0x04 selects the rail approach; the next test adds 0x10 to reach the circle step instead.
  st32(kEnt + 1564, 0x04);
  // The callee returns its vector through the pointer in its first argument and repeats that
  // pointer in eax, so the fake must do both.
  auto& near = fake(guest_addr::VectorRoutineC, "Nearest").does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {6.0f, 0.0f, 8.0f, 1.0f});
    g.g_eax = k.args[0];
  });
  auto& ease = fake(guest_addr::EaseFloatTowards, "EaseF");
  auto& setpos = fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4);
  update(0x0900003B);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(near.call(0).args[1], kEnt + 1572);
  EXPECT_EQ(near.call(0).args[2], kEnt + 1588);
  // The point looked up on the rail is the one nearest to the character, not to the entity, whose
  // own position is (1, 5, 3).
  EXPECT_EQ(floats_at(near.call(0).args[3], 4), (std::vector<float>{10.0f, 2.0f, 30.0f, 1.0f}));
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{6.0f, 0.0f, 8.0f, 1.0f}));
  // The two eased floats are 8 bytes apart, the x and z of one vector. They ease towards 6.0 and
  // 8.0 from the rail point, and y between them is passed over.
  EXPECT_EQ(ease.call(0).args[0] + 8, ease.call(1).args[0]);
  EXPECT_EQ(ease.call(0).arg_f32(1), 6.0f);
  EXPECT_EQ(ease.call(1).arg_f32(1), 8.0f);
  EXPECT_EQ(ease.call(0).arg_f32(2), 20.0f);
  EXPECT_EQ(setpos.call(0).ecx, kScene);
  // The position is set from the same vector that was eased, so the easing has to come first.
  EXPECT_EQ(setpos.call(0).args[0], ease.call(0).args[0]);
}

TEST_F(ArcThrowerUpdateTest, CircleStepTakesOverTheTail) {
  slot(156, 4);
  // 0x14 is 0x04 with 0x10 added.
  st32(kEnt + 1564, 0x14);
  auto& orbit = fake(guest_addr::ArcThrower_OrbitTowardCharacter, "Orbit").pops(4).returns(kScene);
  update(0x0900003B);
  EXPECT_EQ(orbit.call(0).args[0], 0u);
  // Other runs end with the 2 from State2 in eax; here the result of the orbit step is passed on
  // as it is.
  EXPECT_EQ(c.g_eax, kScene);
}

}  // namespace arc_thrower_update_test
