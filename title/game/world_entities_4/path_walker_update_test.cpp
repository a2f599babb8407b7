/*
 * Runs PathWalker_Update against a small guest-memory layout, with the routines it calls replaced
 * by fakes that record their arguments. The fixture links a walker to a scene, a character, a
 * follower and a motion record, then run() writes a state number and makes the call. A test plants
 * the pending event and any walker fields beforehand, then reads back memory and the recorded
 * calls. Memory and call records carry over from one run() to the next within a test, so the order
 * of the runs and the call indexes matter.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_4.h"

namespace path_walker_update_test {

constexpr uint32_t kWalker = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kChar = 0x620000;
constexpr uint32_t kVt = 0x630000;
constexpr uint32_t kSet = 0x640000;
constexpr uint32_t kFollower = 0x650000;
constexpr uint32_t kMotion = 0x660000;

class UpdateTest : public GuestTest {
 protected:
  FakeGuestFunction* slot40_ = nullptr;
  FakeGuestFunction* slot43_ = nullptr;
  FakeGuestFunction* offset_ = nullptr;
  FakeGuestFunction* axes_ = nullptr;
  FakeGuestFunction* orient_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    const uint32_t base = guest_addr::PathWalker_Update;
    uint32_t offs[] = {0xCE, 0x1C0, 0x242, 0x299, 0x361, 0x3CC, 0x486, 0x4A7, 0x598, 0x5C9, 0x661};
    // Each entry is an absolute guest address, the entry of the update plus the offset of one case
    // body, so the first is base + 0xCE.
    for (int i = 0; i < 11; ++i) st32(guest_data::PathWalker_Update_JumpTable + 4 * i, base + offs[i]);
    put_object(kWalker, kVt);
    st32(kWalker + 4, kScene);
    st32(kWalker + 1020, kSet);
    st32(kSet + 24, kFollower);
    st32(kScene + 328, kMotion);
    st32(guest_data::ActiveCharacter, kChar);
    // Virtual slots are four bytes wide, so slot 40 sits at kVt + 160. The addresses stored here
    // only have to match those the fakes are registered under below.
    st32(kVt + 4 * 40, 0x631000);
    st32(kVt + 4 * 43, 0x632000);
    st32(kVt + 4 * 139, 0x633000);
    st32(kVt + 4 * 140, 0x634000);
    slot40_ = &fake(0x631000, "Slot40");
    slot43_ = &fake(0x632000, "Slot43");
    // The two slots answer with different values, so the result of a run shows which of them
    // produced it.
    fake(0x633000, "Slot139").returns(0x139);
    fake(0x634000, "Slot140").returns(0x140);
    // Writes (3, 0, 4), whose length is exactly 5, through the out pointer that comes as the
    // single stack argument; the callee pops those 4 bytes itself.
    offset_ = &fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 3.0f);
      stf32(k.args[0] + 4, 0.0f);
      stf32(k.args[0] + 8, 4.0f);
    });
    axes_ = &fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
    // Fills the four floats 0.5, 1.5, 2.5 and 3.5 at the out pointer and hands the same pointer
    // back in eax.
    orient_ = &fake(guest_addr::SmoothedMotionBody_RotatedDirection, "Orient").pops(8).does(
        [](GuestContext& g, const FakeCall& k) {
          for (int i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.5f + i);
          g.g_eax = k.args[0];
        });
    stf32(guest_data::Float_315094, 0.5f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_32B468, 0.25f);
  }
  // Sets nothing but the state, so the event at +588 stays as the test or the previous run left
  // it. Returns eax, which is how the tests see the result of the update.
  uint32_t run(uint32_t state) {
    st32(kWalker + 956, state);
    EXPECT_EQ(call_this(PathWalker_Update, kWalker), 0);
    return c.g_eax;
  }
};

TEST_F(UpdateTest, PreStepsAndCommonTail) {
  // The stored measure 2 is below the length 5 and is replaced by it. State 12 is used so that the
  // steps shared by ordinary frames show without the work of a state.
  stf32(kWalker + 1216, 2.0f);
  EXPECT_EQ(run(12), 2u);  // no handler
  EXPECT_EQ(ldf32(kWalker + 1216), 5.0f);  // |(3, 0, 4)|
  EXPECT_EQ(axes_->call(0).args[0], kWalker + 1024);
  EXPECT_EQ(slot43_->calls().size(), 1u);
  EXPECT_EQ(orient_->call(0).ecx, kMotion);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(slot40_->calls().size(), 1u);
  // Kind 17: the measure decays first, then grows back to the length.
  st32(kChar + 2028, 17);
  // The measure 16 decays to 8, which is still above the length 5, so the length does not replace
  // it.
  stf32(kWalker + 1216, 16.0f);
  run(12);
  EXPECT_EQ(ldf32(kWalker + 1216), 8.0f);
  st32(kScene + 328, 0);  // no motion record: no orientation copy
  run(12);
  // The first two runs made one call each and the third added none.
  EXPECT_EQ(orient_->calls().size(), 2u);
}

// The squared length and its root stay on the x87 stack until the measure stores the root; the
// turn of state 1 keeps the difference before the product is stored. Expected bits from a model
// with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says and each
// store rounded to f32.
TEST_F(UpdateTest, MeasureAndTurnFromKeptSteps) {
  offset_->does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 0x1.d4bf1ap+1f);
    stf32(k.args[0] + 4, -0x1.632bd0p-1f);
    stf32(k.args[0] + 8, -0x1.c28e82p+1f);
  });
  stf32(guest_data::Float_32B468, 0x1.579084p-3f);
  // With a motion record the copy would write 1.5 to scene +220, the yaw that this test sets
  // itself.
  st32(kScene + 328, 0);
  struct Case {
    uint16_t cw;
    float measure, turn;
  };
  // Bits 8 and 9 of the x87 control word select the precision; they are clear in 0x007F, which
  // means 24-bit steps. The expected floats of the two cases differ by one unit in the last place,
  // so the checks below compare bits and not approximate values.
  for (const Case& k : {Case{0x037F, 0x1.481a9ap+2f, -0x1.3179d8p+2f}, Case{0x007F, 0x1.481a9cp+2f, -0x1.3179dap+2f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The measure keeps a larger old value, so it must go back to 0 for each case. Yaw, turn and
    // event are written again as well, because the run before may have changed them.
    stf32(kWalker + 1216, 0.0f);
    stf32(kScene + 220, 0x1.db6d74p+4f);
    stf32(kWalker + 1228, 0x1.43078ep+0f);
    st32(kWalker + 588, 0x1600001A);
    run(1);
    EXPECT_EQ(bits(ldf32(kWalker + 1216)), bits(k.measure));
    EXPECT_EQ(bits(ldf32(kWalker + 1228)), bits(k.turn));
  }
}

TEST_F(UpdateTest, States10And11) {
  // State 11 answers with the result of slot 140 and does neither the measuring step nor the
  // closing slot 40.
  EXPECT_EQ(run(11), 0x140u);
  EXPECT_TRUE(offset_->calls().empty());
  EXPECT_TRUE(slot40_->calls().empty());
  EXPECT_EQ(run(10), 2u);  // without the event: an ordinary frame
  EXPECT_EQ(slot40_->calls().size(), 1u);
  constexpr uint32_t kItem = 0x670000;
  fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
  st32(kItem + 28, 0x77);
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 9.0f);
  });
  auto& spawn = fake(guest_addr::SpawnAtPosition, "Spawn");
  // With this event, state 10 spawns the id found at +28 of the first attachment at the point
  // position, then returns the answer of slot 139. The counts of slot 40 and of the orientation
  // call stay at 1, so the common tail is skipped.
  st32(kWalker + 588, 0x16000004);
  EXPECT_EQ(run(10), 0x139u);
  EXPECT_EQ(spawn.call(0).args[0], 0x77u);
  EXPECT_EQ(spawn.call(0).args[1], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).arg_f32(2), 9.0f);
  EXPECT_EQ(slot40_->calls().size(), 1u);
  EXPECT_EQ(orient_->calls().size(), 1u);
}

TEST_F(UpdateTest, State1TurnsThenReverses) {
  st32(kScene + 328, 0);  // no orientation copy over the yaw
  stf32(kScene + 220, 1.0f);
  stf32(kWalker + 1228, 3.0f);
  st32(kWalker + 588, 0x1600001A);
  run(1);
  // t = (3 - 1) x 0.25 = 0.5 > 0: negated.
  EXPECT_EQ(ldf32(kWalker + 1228), -0.5f);
  // The event is consumed and leaves 12 turning steps to do in the counter at +1250.
  EXPECT_EQ(ld16(kWalker + 1250), 12u);
  EXPECT_EQ(ld32(kWalker + 588), 0u);
  // Thirteen runs follow but only twelve steps of -0.5 are taken, from 1 down to -5; once the
  // counter is 0 the yaw stays put.
  for (int i = 0; i < 13; ++i) run(1);
  EXPECT_EQ(ld16(kWalker + 1250), 0u);
  EXPECT_EQ(ldf32(kScene + 220), 1.0f - 12 * 0.5f);
  auto& follow = fake(guest_addr::PathWalker_FollowPath, "Follow").pops(4);
  auto& s2 = fake(guest_addr::PathWalker_EnterState2, "State2").pops(8);
  // The follower starts with flag 0x1 and direction byte 1. With 6 as the next state, flag 0x4 is
  // added, the byte becomes 0xFF, which is -1 as a signed byte, and the first argument of the
  // state 2 call is 0.
  st16(kFollower + 56, 0x1);
  st8(kFollower + 59, 1);
  st16(kWalker + 1248, 6);
  st32(kWalker + 588, 0x16000004);
  run(1);
  EXPECT_EQ(ld16(kFollower + 56), 0x5u);
  EXPECT_EQ(ld8(kFollower + 59), 0xFFu);
  EXPECT_EQ(follow.call(0).arg_f32(0), 0.01f);
  EXPECT_EQ(s2.call(0).args[0], 0u);
  EXPECT_EQ(s2.call(0).args[1], 6u);
  // With 8 as the next state the byte goes from 0xFF back to 1 and the first argument becomes 1.
  // The event is not written again, so this run works with what the last one left.
  st16(kWalker + 1248, 8);
  run(1);
  EXPECT_EQ(ld8(kFollower + 59), 1u);
  EXPECT_EQ(s2.call(1).args[0], 1u);
  EXPECT_EQ(s2.call(1).args[1], 8u);
}

TEST_F(UpdateTest, State4JumpPhases) {
  auto& prep = fake(guest_addr::PathWalker_PrepareJump, "Prepare");
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  auto& motion = fake(guest_addr::PathWalker_ApplyJumpMotion, "Motion");
  auto& setpoint = fake(guest_addr::PathFollower_SetPoint, "SetPoint").pops(4);
  fake(guest_addr::PathWalker_FollowPath, "Follow").pops(4);
  auto& given = fake(guest_addr::PathWalker_EnterGivenState, "Given").pops(4);
  auto& clear = fake(guest_addr::GameObject_UnhighlightAttachment, "Clear");
  // The phase moves through bits 0x10, 0x20 and 0x40 of this word while bit 0x02 has to survive
  // each change: 0x12, 0x22, 0x42 and finally 0x02.
  st32(kWalker + 952, 0x12);
  run(4);
  EXPECT_EQ(delta.call(0).args[0], 2u);
  st32(kWalker + 588, 0x1600001A);
  run(4);
  EXPECT_EQ(ld32(kWalker + 952), 0x22u);
  EXPECT_EQ(prep.calls().size(), 1u);
  // The middle phase with no event pending applies the jump motion and keeps the phase.
  st32(kWalker + 588, 0);
  run(4);
  EXPECT_EQ(motion.calls().size(), 1u);
  st32(kWalker + 588, 0x1600001B);
  run(4);
  EXPECT_EQ(ld32(kWalker + 952), 0x42u);
  // Both low bits are set so that the last phase can be seen to clear only bit 0, going from 3 to
  // 2.
  st8(kMotion + 8, 0x3);
  st32(kWalker + 1192, 7);
  st16(kWalker + 1248, 8);
  st32(kWalker + 588, 0x16000004);
  run(4);
  EXPECT_EQ(ld32(kWalker + 952), 0x2u);
  EXPECT_EQ(setpoint.call(0).ecx, kFollower);
  EXPECT_EQ(setpoint.call(0).args[0], 7u);
  EXPECT_EQ(given.call(0).args[0], 8u);
  EXPECT_EQ(ld8(kMotion + 8), 0x2u);
  EXPECT_EQ(clear.calls().size(), 1u);
}

TEST_F(UpdateTest, State5RepeatsThenWalks) {
  fake(guest_addr::PathWalker_CheckCharacterNearAndRun, "NearRun").returns(0);
  auto& walk = fake(guest_addr::PathWalker_StartWalkTransition, "Walk");
  // The scale is 2 to the power of -30. A seed shifted right by one is below 2 to the power of 31,
  // so each draw lies from 0 up to 2.
  stf32(guest_data::RandomFloatScale, 1.0f / 1073741824.0f);
  st32(kWalker + 968, 3);
  st32(guest_data::RandomSeed, 0);
  for (int i = 0; i < 3; ++i) {
    // Each repeat consumes the event, so it has to be planted again before the next run.
    st32(kWalker + 588, 0x16000004);
    run(5);
    EXPECT_EQ(ld32(kWalker + 588), 0u);
  }
  EXPECT_EQ(ld32(kWalker + 968), 0u);
  EXPECT_TRUE(walk.calls().empty());
  uint32_t seed = 0;
  // Repeats the generator on the host from seed 0. Three steps must give the value stored last,
  // which shows that each repeat draws exactly once.
  for (int i = 0; i < 3; ++i) seed = seed * 1664525u + 1013904223u;
  EXPECT_EQ(ldf32(kWalker + 1232), static_cast<float>((seed >> 1) / 1073741824.0));
  // The repeat count is 0 by now, so the same event starts the walk instead of another repeat.
  st32(kWalker + 588, 0x16000004);
  run(5);
  EXPECT_EQ(walk.calls().size(), 1u);
}

TEST_F(UpdateTest, State8SpeedFollowsTheCharacterMeasure) {
  fake(guest_addr::PathWalker_StepOrTurn, "Step").pops(4).returns(1);
  fake(guest_addr::PathWalker_TryStartJump, "Jump").pops(4).returns(0);
  auto& dist = fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(10.0);
  auto& ease = fake(guest_addr::EaseFloatTowards, "Ease");
  stf32(guest_data::Float_2F3018, 1.0f);
  put_floats(kWalker + 1200, {5.0f, 27.0f, 0.25f, 1.5f});  // near, far, boost step, boost
  // A zero vector has length 0, so the measure of 4 set below is not raised by the measuring step.
  offset_->does([](GuestContext&, const FakeCall& k) { guest_fill(k.args[0], 0, 12); });
  stf32(kWalker + 1216, 4.0f);
  run(8);
  // Boost 1.5 > 1: 1.25; not below 1, character beyond near: factor 1.
  EXPECT_EQ(ldf32(kWalker + 1212), 1.25f);
  EXPECT_EQ(ease.call(0).args[0], kWalker + 1220);
  EXPECT_EQ(ease.call(0).arg_f32(1), 4.0f);
  EXPECT_EQ(ease.call(0).arg_f32(2), 15.0f);
  dist.returns_st0(2.0);  // within near: the boost itself
  run(8);
  // The boost dropped from 1.25 to 1.0 in this run, and 1.0 times the measure 4 gives 4.
  EXPECT_EQ(ease.call(1).arg_f32(1), 4.0f);  // 1.0 x 4
  stf32(kWalker + 1212, 0.5f);  // at or below 1: reset to 0.95, used as the factor
  run(8);
  EXPECT_EQ(ldf32(kWalker + 1212), 0.95f);
  EXPECT_EQ(ease.call(2).arg_f32(1), 0.95f * 4.0f);
  // Beyond the far range: slow down, and stop on the event.
  auto& s3 = fake(guest_addr::PathWalker_EnterState3, "State3").pops(8);
  fake(guest_addr::PathWalker_EaseSpeed, "EaseSpeed").returns(1);
  // A distance of 30 lies beyond the far limit of 27, so this run leaves the speed matching and
  // enters state 3 with (1, 9).
  dist.returns_st0(30.0);
  run(8);
  EXPECT_EQ(s3.call(0).args[0], 1u);
  EXPECT_EQ(s3.call(0).args[1], 9u);
}

}  // namespace path_walker_update_test
