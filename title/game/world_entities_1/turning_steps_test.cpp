/*
 * Drives the turning, walking and return steps one call at a time on an entity and scene node laid
 * out by hand in guest memory. The fixture fakes angle wrapping, animation requests and model
 * entry values, so a test chooses the remaining angle itself and reads the requests from the call
 * log. Most tests set the phase byte and event id, call a step, then check AL, the raw fields and
 * the order of calls. Two tests compare exact float bits under different FPU control words,
 * because the steps keep unrounded values between operations.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_small_classes.h"

namespace turning_steps_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

constexpr uint32_t kFrom = 0x580000;
constexpr uint32_t kTo = 0x581000;
// Two degrees in radians, 2 * pi / 180.
constexpr float kTwoDeg = 0.034906585f;
constexpr float kK4 = 0.05f;

class TurningStepsTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // Phase two reads this threshold from guest memory. Rests of 0.01 and 0.047 fall below 0.05
    // and are used whole, while 0.3 and 0.5 give a step of two degrees.
    put_floats(guest_data::Float_3157FC, {kK4});
    // Answers the chosen rest whatever angle is passed in, so the angle computed by the step has
    // to be checked through the recorded argument.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([this](GuestContext& g, const FakeCall&) { g.fpush(wrapped_); });
    // The pop counts match the stack arguments: one word here, two for the model entry value.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    put_floats(kFrom, {1.0f, 0.0f, 1.0f, 1.0f});
    put_floats(kTo, {2.0f, 0.0f, 3.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.25f, 0.0f, 0.0f});
    // Starts at 1 so that a test can see the step clear it.
    st8(kScene + 126, 1);
  }
  // The returned number is the count of argument bytes popped, 12 for three words; the step's real
  // answer is in AL.
  int turn(float tolerance) { return call_this(WorldEntity_TurnInPlaceStep, kEnt, kFrom, kTo, tolerance); }
  FakeGuestFunction* wrap_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* entry_ = nullptr;
  double wrapped_ = 0.0;
};

TEST_F(TurningStepsTest, PhaseOneWaitsForTheEndEvent) {
  st8(kEnt + 1225, 1);
  // An id other than the end event: it must be cleared without a request or a change of phase.
  st32(kEnt + 588, 0x16000005);
  EXPECT_EQ(turn(0.1f), 12);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld8(kEnt + 1225), 1u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  EXPECT_TRUE(call_log().empty());
  st32(kEnt + 588, 0x16000004);
  EXPECT_EQ(turn(0.1f), 12);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Anim"});
  EXPECT_EQ(anim_->call(0).args[0], 0x090000A9u);
  EXPECT_EQ(ld8(kEnt + 1225), 2u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
}

TEST_F(TurningStepsTest, PhaseTwoTurnsTwoDegreesOrTheRest) {
  struct Case {
    double wrapped;
    uint32_t event;
    float tolerance;
    float yaw_after;
    uint8_t phase_after;
  };
  const float yaw = 0.25f;
  // The cases cover a full step each way, a rest below the threshold, and the end event with the
  // rest below and exactly at the tolerance. Equality must not close the phase, so 0.5 against 0.5
  // stays in phase 2.
  for (const Case& k : {Case{0.5, 0, 0.1f, yaw + kTwoDeg, 2}, Case{-0.5, 0, 0.1f, yaw - kTwoDeg, 2},
                        Case{0.01, 0, 0.1f, yaw + 0.01f, 2},
                        Case{-0.01, 0, 0.1f, yaw + 0.01f, 2},  // the rest is taken as its magnitude
                        Case{0.5, 0x16000004, 0.6f, yaw + kTwoDeg, 3}, Case{0.5, 0x16000004, 0.5f, yaw + kTwoDeg, 2},
                        Case{-0.3, 0x16000004, 0.4f, yaw - kTwoDeg, 3}}) {
    SCOPED_TRACE(testing::Message() << k.wrapped << " " << k.tolerance);
    clear_calls();
    // Each case starts again from the same yaw, flag and phase, since the previous call changed
    // them.
    stf32(kScene + 220, yaw);
    st8(kScene + 126, 1);
    st8(kEnt + 1225, 2);
    st32(kEnt + 588, k.event);
    wrapped_ = k.wrapped;
    EXPECT_EQ(turn(k.tolerance), 12);
    // Even a case that reaches phase 3 answers 0 here; completion needs a further call with a new
    // end event.
    EXPECT_EQ(c.al(), 0u);
    // atan2(2 - 1, 3 - 1) less the yaw
    EXPECT_EQ(wrap_->call(0).arg_f32(0), static_cast<float>(std::atan2(1.0, 2.0) - 0.25));
    EXPECT_FLOAT_EQ(ldf32(kScene + 220), k.yaw_after);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(ld8(kEnt + 1225), k.phase_after);
    EXPECT_EQ(anim_->count(), k.phase_after == 3 ? 1u : 0u);
    if (anim_->count() == 1) { EXPECT_EQ(anim_->call(0).args[0], 0x090000AAu); }
    EXPECT_EQ(ld32(kEnt + 588), 0u);
  }
}

// The turn bit for bit. From (-6.09, -6.64) towards (4.85, 1.08) at yaw 0.99, the differences
// stay on the x87 stack for the arc tangent and the angle less the yaw is stored as the argument
// of the wrap. A rest of 0.047056406711006235 (answered as a double, below the two degrees) is
// added to the yaw -0.61 as it comes, stored only as the new yaw. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word (atan2 of the C library),
// the stores to float.
TEST_F(TurningStepsTest, PhaseTwoTurnBitExact) {
  struct Case {
    uint16_t cw;
    // The argument differs by eight units in the last place between the two control words, while
    // the stored yaw is the same for both.
    uint32_t rel, yaw;
  } cases[] = {{0x037F, 0xBD0A2132u, 0xBF101D13u}, {0x007F, 0xBD0A212Au, 0xBF101D13u}};
  put_floats(kFrom, {-6.09f, 0.0f, -6.64f, 1.0f});
  put_floats(kTo, {4.85f, 0.0f, 1.08f, 1.0f});
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    st8(kEnt + 1225, 2);
    stf32(kScene + 220, 0.99f);
    // The first call is only about the argument of the wrap, so the rest answered here does not
    // matter to the check.
    wrapped_ = 0.5;
    turn(0.1f);
    EXPECT_EQ(bits(wrap_->call(0).arg_f32(0)), k.rel) << k.cw;
    st8(kEnt + 1225, 2);
    stf32(kScene + 220, -0.61f);
    // This rest is larger than two degrees, about 0.0349, but below the 0.05 threshold, so it is
    // added whole: -0.61 + 0.047 gives about -0.563.
    wrapped_ = 0.047056406711006235;
    turn(0.1f);
    EXPECT_EQ(bits(ldf32(kScene + 220)), k.yaw) << k.cw;
  }
}

TEST_F(TurningStepsTest, PhaseThreeKeepsTheEndEvent) {
  st8(kEnt + 1225, 3);
  st32(kEnt + 588, 0x16000004);
  turn(0.1f);
  EXPECT_EQ(c.al(), 1u);
  // The same event answers 1 a second time because the finished phase does not clear it.
  turn(0.1f);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kEnt + 588), 0x16000004u);
  st32(kEnt + 588, 0x16000009);
  turn(0.1f);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  // A value outside the three phases: even the end event gives 0 and is cleared.
  st8(kEnt + 1225, 0x80);
  st32(kEnt + 588, 0x16000004);
  turn(0.1f);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(TurningStepsTest, EaseToTargetYawEasesYThenXThenZ) {
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  stf32(kEnt + 1208, 1.5f);
  // Writing the target plus 100 shows which component was eased towards which target: 101.5 can
  // only be the yaw, whose target is 1.5. The fourth component must come back as 0.4.
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease").does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], k.arg_f32(1) + 100.0f);
  });
  EXPECT_EQ(call_this(WorldEntity_EaseToTargetYaw, kEnt), 0);
  ASSERT_EQ(ease.count(), 3u);
  EXPECT_EQ(ease.call(0).arg_f32(1), 1.5f);
  EXPECT_EQ(ease.call(1).arg_f32(1), 0.0f);
  EXPECT_EQ(ease.call(2).arg_f32(1), 0.0f);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ease.call(i).arg_f32(2), 5.0f);
  // The address gaps prove the order: the first call is 4 bytes and the second 8 bytes below the
  // third.
  EXPECT_EQ(ease.call(0).args[0] + 4, ease.call(2).args[0]);  // y, x, z of one copy
  EXPECT_EQ(ease.call(1).args[0] + 8, ease.call(2).args[0]);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{100.0f, 101.5f, 100.0f, 0.4f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(TurningStepsTest, FaceTargetEntersStateThreeWhenTheTurnIsDone) {
  auto& aim = slot(124, 4);
  auto& hl = fake(guest_addr::GameObject_HighlightAttachment, "Highlight");
  (void)hl;
  // With phase 3 and the end event already in place the turn answers 1 at once, so the log holds
  // no angle wrap.
  st8(kEnt + 1225, 3);
  st32(kEnt + 588, 0x16000004);
  // A non-zero start value, so the later check proves the field was cleared.
  stf32(kEnt + 1192, 3.0f);
  EXPECT_EQ(call_this(WorldEntity_FaceTargetStep, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Anim", "Entry", "Highlight"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900009Fu);
  EXPECT_EQ(entry_->call(0).args[0], kEnt + 1192);
  EXPECT_EQ(ld32(kEnt + 1192), 0u);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  EXPECT_EQ(ld32(kEnt + 956), 3u);
  (void)aim;
}

TEST_F(TurningStepsTest, FaceTargetTurnsFromTheAimToThePosition) {
  // The aim point is the start and the scene position the end, which gives atan2(2 - 1, 3 - 1)
  // less the yaw of 0.25.
  slot(124, 4).does([this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {1.0f, 0.0f, 1.0f, 1.0f}); });
  put_floats(kScene + 200, {2.0f, 0.0f, 3.0f, 1.0f});
  st8(kEnt + 1225, 2);
  st32(kEnt + 588, 0x16000004);
  // An arbitrary state that has to survive, because closing the turn is not yet its completion.
  st32(kEnt + 956, 9);
  wrapped_ = 0.3;  // below 25 degrees: the last turn animation starts
  call_this(WorldEntity_FaceTargetStep, kEnt);
  EXPECT_EQ(wrap_->call(0).arg_f32(0), static_cast<float>(std::atan2(1.0, 2.0) - 0.25));
  EXPECT_EQ(ld8(kEnt + 1225), 3u);
  EXPECT_EQ(ld32(kEnt + 956), 9u);
}

TEST_F(TurningStepsTest, WalkTowardAimRecordsTheStride) {
  // With the entity at (1, 2) and the aim at (4, 6), position minus aim gives the expected heading
  // atan2(-3, -4).
  slot(124, 4).does([this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {4.0f, 0.0f, 6.0f, 1.0f}); });
  put_floats(kScene + 200, {1.0f, 0.0f, 2.0f, 1.0f});
  struct Case {
    float dz, longest;
    uint32_t event;
    float last_after, longest_after;
  };
  // A negative offset counts by its size, a shorter or equal stride leaves the longest one alone,
  // and without the end event neither field changes.
  for (const Case& k : {Case{-3.0f, 2.0f, 0x16000004, 3.0f, 3.0f}, Case{1.0f, 2.0f, 0x16000004, 1.0f, 2.0f},
                        Case{2.0f, 2.0f, 0x16000004, 2.0f, 2.0f}, Case{5.0f, 2.0f, 0, 7.0f, 2.0f}}) {
    SCOPED_TRACE(k.dz);
    clear_calls();
    // A marker that the case without an event must still find afterwards.
    stf32(kEnt + 1188, 7.0f);
    stf32(kEnt + 1200, k.longest);
    st32(kEnt + 588, k.event);
    st32(kEnt + 956, 5);
    auto& offset = fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([&](GuestContext&, const FakeCall& f) {
      put_floats(f.args[0], {0.5f, 0.0f, k.dz, 0.0f});
      put_floats(kScene + 200, {9.0f, 0.0f, 9.0f, 1.0f});  // the move does not change the heading
    });
    auto& ease = fake(guest_addr::Object_EaseRotationY, "EaseY");
    EXPECT_EQ(call_this(WorldEntity_WalkTowardAimStep, kEnt), 0);
    EXPECT_EQ(offset.call(0).args[1], 2u);
    EXPECT_EQ(ease.call(0).args[0], kScene);
    EXPECT_EQ(ease.call(0).arg_f32(1), static_cast<float>(std::atan2(-3.0, -4.0)));
    EXPECT_EQ(ease.call(0).arg_f32(2), 10.0f);
    EXPECT_EQ(ldf32(kEnt + 1188), k.last_after);
    EXPECT_EQ(ldf32(kEnt + 1200), k.longest_after);
    if (k.event != 0) {
      EXPECT_EQ(call_log(), (std::vector<std::string>{"slot124", "Offset", "EaseY", "Anim", "Entry"}));
      EXPECT_EQ(anim_->call(0).args[0], 0x09000025u);
      EXPECT_EQ(ld8(kEnt + 1225), 0x80u);
      EXPECT_EQ(ld32(kEnt + 956), 6u);
    } else {
      EXPECT_EQ(ld32(kEnt + 956), 5u);
    }
    // The fake offset moved the node to (9, 9), so the position is put back before the next case
    // computes its heading.
    put_floats(kScene + 200, {1.0f, 0.0f, 2.0f, 1.0f});
  }
}

// The walk's heading bit for bit: from (-0.86, 8.56) away from the aim point (2.75, -3.2), the
// differences kept for the arc tangent, whose result is stored as the argument. Worked out with
// exact fractions, each difference rounded to 53 or 24 bits by the control word (atan2 of the C
// library).
TEST_F(TurningStepsTest, WalkTowardAimHeadingBitExact) {
  slot(124, 4).does([this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {2.75f, 0.0f, -3.2f, 1.0f}); });
  fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8);
  auto& ease = fake(guest_addr::Object_EaseRotationY, "EaseY");
  put_floats(kScene + 200, {-0.86f, 0.0f, 8.56f, 1.0f});
  struct Case {
    uint16_t cw;
    // The two headings differ by one unit in the last place, so rounding the differences too early
    // or too late would show.
    uint32_t heading;
  } cases[] = {{0x037F, 0xBE987EAEu}, {0x007F, 0xBE987EAFu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Without the end event each call only steers, so both control words run the same path.
    st32(kEnt + 588, 0);
    call_this(WorldEntity_WalkTowardAimStep, kEnt);
    EXPECT_EQ(bits(ease.calls().back().arg_f32(1)), k.heading) << k.cw;
  }
}

TEST_F(TurningStepsTest, EnterState11OnEndThenEases) {
  auto& ease = fake(guest_addr::EaseAngleTowards, "Ease");
  st32(kEnt + 588, 0x16000004);
  EXPECT_EQ(call_this(WorldEntity_EnterState11OnEnd, kEnt), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "Ease", "Ease", "Ease"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900000Cu);
  EXPECT_EQ(ld32(kEnt + 956), 11u);
  clear_calls();
  // The first call cleared the event, so this one only eases, and the marker 4 must not become 11.
  st32(kEnt + 956, 4);
  EXPECT_EQ(call_this(WorldEntity_EnterState11OnEnd, kEnt), 0);
  EXPECT_EQ(ease.count(), 3u);
  EXPECT_EQ(ld32(kEnt + 956), 4u);
}

TEST_F(TurningStepsTest, ReturnHome) {
  fake(guest_addr::EaseAngleTowards, "Ease");
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  put_floats(kEnt + 672, {7.0f, 8.0f, 9.0f, 1.0f});
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  EXPECT_EQ(call_this(WorldEntity_ReturnHomeStep, kEnt), 0);
  EXPECT_EQ(c.al(), 0u);
  // The three easing calls come from the yaw step, which runs before the model delta.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ease", "Ease", "Ease", "Delta"}));
  EXPECT_EQ(delta.call(0).args[0], 2u);
  clear_calls();
  st32(kEnt + 588, 0x16000004);
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(WorldEntity_ReturnHomeStep, kEnt), 0);
  EXPECT_EQ(c.al(), 1u);
  // On the end event the position is copied directly: no easing and no model delta.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // The step leaves the event for its caller instead of consuming it.
  EXPECT_EQ(ld32(kEnt + 588), 0x16000004u);
}

TEST_F(TurningStepsTest, SpawnOnEnd) {
  auto& delta = fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  slot(71);
  st16(kEnt + 608, 0x0008);
  EXPECT_EQ(call_this(WorldEntity_SpawnOnEndStep, kEnt), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"slot71", "Delta"}));
  EXPECT_EQ(delta.call(0).args[0], 2u);
  clear_calls();
  // Sets the neighbouring low bits and one in the upper byte but not 0x08, so the hook must depend
  // on that single bit.
  st16(kEnt + 608, 0x0107);
  call_this(WorldEntity_SpawnOnEndStep, kEnt);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Delta"});
  clear_calls();
  st32(kEnt + 588, 0x16000004);
  call_this(WorldEntity_SpawnOnEndStep, kEnt);
  EXPECT_EQ(c.al(), 1u);
  // The end event replaces the per-call work: the log holds the spawn and no model delta.
  EXPECT_EQ(call_log(), std::vector<std::string>{"Spawn"});
  EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
  EXPECT_EQ(spawn.call(0).args[1], kScene);
  EXPECT_EQ(spawn.call(0).args[2], 0u);
}

}  // namespace turning_steps_test
