/*
 * Runs the guest handlers Character_PointListStateHandlerA and
 * Character_ApproachAndFaceStateHandler against faked callees and checks what they call and what
 * they leave in memory. A test puts positions, angles and mode words into guest memory, sends
 * reason 1 to enter, 0 to step or 2 to leave, then reads the call log, the recorded arguments and
 * the character's fields. The angle and speed fakes return echoed or fixed values, so the expected
 * numbers follow from short sums. Guest memory persists between the runs of one test, so a later
 * run starts from what the earlier one wrote unless the test stores it again.
 */
#include "title/game/character_base/character_object.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_object_modes.h"

namespace point_walk_test {

// The guest blocks lie 0x10000 apart, so the largest offset used here, kChar + 3364, stays clear
// of the next block.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kNotify = 0x530000;
constexpr uint32_t kEnter = 0x540000;

class PointWalkTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar, kVtable);
    // Slots are 4 bytes wide, so slot 123 lies at byte 492 of the table. Hand-overs made inside
    // the handler show up as calls to this slot.
    st32(kVtable + 4 * 123, kNotify);
    st32(kVtable + 4 * 134, kEnter);
    st32(kChar + 4, kScene);
    st32(kChar + 1352, 2);
    // The step factor: the countdown falls by 0.5 a step, and the speed step becomes 0.5 x 0.1 =
    // 0.05.
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);  // arrival distance
    stf32(guest_data::Float_31824C, 4.0f);
    stf32(guest_data::Float_318250, 2.0f);
    stf32(guest_data::Float_315090, 0.1f);
    stf32(guest_data::Float_315CBC, 0.2f);
    stf32(guest_data::Float_2F61A0, 1.0f);
    fake(kNotify, "Notify").pops(8);
    fake(kEnter, "Enter");
    // Passes the angle through unwrapped, so an error seen by the handler is the plain difference
    // yaw - heading.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // Argument 1 is the heading. Echoing it makes one step finish the whole turn, so the yaw at
    // kScene + 220 equals the heading afterwards and must be stored again before a run that needs
    // an error.
    approach_ = &fake(guest_addr::ApproachAngle, "Approach").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(1));  // turns straight onto the heading
    });
    // 0.75 differs from the bound start value 0.5, so finding it at kChar + 1744 proves that the
    // result was stored.
    blend_ = &fake(guest_addr::DampedStepTowards, "Blend").returns_st0(0.75);
    speed_ = &fake(guest_addr::MoveFloatTowards, "Speed").returns_st0(0.3);
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4);
    set_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    init_ = &fake(guest_addr::PointListQuery_Init, "Init").pops(16).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = init_result_;
    });
    // Fills the caller's buffer only when a point exists, so a failed query leaves the old target
    // in place.
    point_ = &fake(guest_addr::PointListQuery_GetCurrentPoint, "Point").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      if (have_point_) put_floats(k.args[0], {3.0f, 0.0f, 4.0f, 0.0f});
      g.g_eax = have_point_ ? 1 : 0;
    });
    advance_ = &fake(guest_addr::PointListQuery_Advance, "Advance").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = advanced_ ? 1 : 0;
    });
    fake(guest_addr::PointListQuery_DistanceToEnd, "ToEnd").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.fpush(to_end_);
    });
    // Position (0, 0, 10) against a target at the origin gives a distance of 10, far beyond the
    // arrival distance of 0.75, so a plain step walks.
    put_floats(kScene + 200, {0.0f, 0.0f, 10.0f, 1.0f});
    put_floats(kChar + 2308, {0.0f, 0.0f, 0.0f, 0.0f});
    stf32(kScene + 220, 0.5f);
  }
  // Clearing first makes call(0) and call_log() speak of this run alone. The expected 8 is the two
  // 4-byte stack arguments that the handler removes itself.
  void run(uint32_t reason, uint32_t param = 0) {
    clear_calls();
    EXPECT_EQ(call_this(Character_PointListStateHandlerA, kChar, reason, param), 8);
  }
  // The fakes capture this and read these values when they are called, so a test can change them
  // between two runs without installing a fake again.
  uint32_t init_result_ = 0;
  bool have_point_ = true;
  bool advanced_ = false;
  double to_end_ = 4.0;
  FakeGuestFunction* approach_ = nullptr;
  FakeGuestFunction* blend_ = nullptr;
  FakeGuestFunction* speed_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* set_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* point_ = nullptr;
  FakeGuestFunction* advance_ = nullptr;
};

TEST_F(PointWalkTest, EnterStartsAtTheFirstPoint) {
  // The non-zero mode and the 0.9 are there to be overwritten; with zeros the checks for 0 below
  // would pass even if entering wrote nothing.
  st32(kChar + 2076, 7);
  stf32(kChar + 1748, 0.9f);
  run(1, 0x0D000001);
  EXPECT_EQ((std::vector<std::string>{"Enter", "Init", "Point", "Anim", "Bind"}), call_log());
  EXPECT_EQ(init_->call(0).ecx, kChar + 3364);
  EXPECT_EQ(init_->call(0).args[0], 0x0D000001u);
  EXPECT_EQ(init_->call(0).args[1], 0u);
  // Entering queues state 1 as the follow-up. The word at 2032 is what arrival later passes to
  // SetState.
  EXPECT_EQ(ld32(kChar + 2032), 1u);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  EXPECT_EQ(ld32(kChar + 2076), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000003u);
  EXPECT_EQ(bind_->call(0).ecx, kChar);
  // Animation 0x09000003 goes with the value at 1748 and animation 0x09000061 with the one at
  // 1744. Each change of animation must bind its own value too.
  EXPECT_EQ(bind_->call(0).args[0], kChar + 1748);
  EXPECT_EQ(bind_->call(0).args[1], 0u);
  EXPECT_EQ(ldf32(kChar + 1748), 0.0f);
}

TEST_F(PointWalkTest, EnterWithoutAListOrPointHandsOverToStateOne) {
  // Variant 0 fails in Init with 0xFFFFFFFF although a point is available; variant 1 gets a list
  // but no point. Both must end in the same fields.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant);
    init_result_ = variant == 0 ? 0xFFFFFFFFu : 0;
    have_point_ = variant != 0 ? false : true;
    // Starting from 40 makes the change to state 1 visible.
    st32(kChar + 2028, 40);
    st32(kChar + 2072, 7);
    run(1, 5);
    // This hand-over is done inline: the notify slot is called last and the state word is written
    // directly.
    EXPECT_EQ(call_log().back(), "Notify");
    EXPECT_EQ(anim_->count(), 0u);
    EXPECT_EQ(ld32(kChar + 2028), 1u);
    EXPECT_EQ(ld32(kChar + 2036), 1u);
    EXPECT_EQ(ld32(kChar + 2072), 0u);
    EXPECT_EQ(ld32(kChar + 2040), 1u);
    EXPECT_EQ(ldf32(kChar + 1820), 10.0f);
  }
}

TEST_F(PointWalkTest, WalkingTurnsAndSetsTheSpeed) {
  // d = (0, 0, 10, 1): heading atan2(0, 10) = 0; far from the point, so the walking step runs.
  const struct { uint32_t kind; double to_end; float want; } cases[] = {
      {2, 4.0, 0.5f},   // 0.5 x (4 x 0.5) = 1 is not below 0.5: full speed
      {1, 4.0, 1.0f},   // kind 1: full speed 1.0, 1 x 2 = 2
      {2, 0.4, 0.1f},   // near the end: 0.5 x 0.2 = 0.1
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.to_end);
    st32(kChar + 1352, k.kind);
    to_end_ = k.to_end;
    // The previous case turned the yaw to 0, so the 0.5 has to be put back or the first approach
    // argument would be wrong.
    stf32(kScene + 220, 0.5f);
    // Set to 1 so that the 0 expected after the step shows a real write.
    st8(kScene + 126, 1);
    speed_->clear();
    approach_->clear();
    run(0);
    EXPECT_EQ(approach_->call(0).arg_f32(0), 0.5f);
    EXPECT_EQ(approach_->call(0).arg_f32(1), 0.0f);
    EXPECT_EQ(approach_->call(0).arg_f32(2), 2.0f);
    EXPECT_EQ(approach_->call(0).arg_f32(3), 1.0f);
    EXPECT_EQ(ldf32(kScene + 220), 0.0f);
    EXPECT_EQ(ld8(kScene + 126), 0u);
    EXPECT_EQ(advance_->count(), 0u);
    ASSERT_EQ(speed_->count(), 1u);
    EXPECT_EQ(speed_->call(0).args[0], kChar + 1748);
    EXPECT_FLOAT_EQ(speed_->call(0).arg_f32(1), k.want);
    // Multiplying by 0.5 only changes the exponent, so exact equality holds where the check above
    // would accept a few units in the last place.
    EXPECT_EQ(speed_->call(0).arg_f32(1), k.want);  // each product here is exact
    EXPECT_EQ(speed_->call(0).arg_f32(2), 0.05f);
  }
}

TEST_F(PointWalkTest, TheBearingKeepsItsDifferencesAndArctangent) {
  // A slanted bearing: d = position - target stays on the x87 stack (not a float at 53 bits) for
  // the arctangent, which goes unrounded into yaw - heading, the wrap's float argument; the
  // approach gets the heading as its float argument. Rounding d or the arctangent changes the bits
  // at 53 bits. Expected bits from a python model of the steps (exact fractions, one rounding per
  // x87 step to 53 or 24 bits, 24 bits at each store; the arctangent from the C library).
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  // The heading is about atan2(-3.29, 6.93) = -0.4432, and the error is 0.39 + 0.4432 = 0.8332.
  // The two headings differ by one unit in the last place, which is what tells the precision modes
  // apart; the error rounds to the same bits in both.
  struct Case {
    uint32_t cw;
    uint32_t heading, error;
  };
  for (const Case& k : {Case{0x037F, 0xBEE2F0A7, 0x3F554F5D}, Case{0x007F, 0xBEE2F0A6, 0x3F554F5D}}) {
    SCOPED_TRACE(k.cw);
    // Bits 8 and 9 of the control word choose the precision: 0x007F has them clear for 24 bits,
    // while 0x037F has them set for the wider mode.
    c.g_fpu_cw = k.cw;
    wrap.clear();
    put_floats(kScene + 200, {-0.08f, 0.0f, 9.92f, 1.0f});
    put_floats(kChar + 2308, {3.21f, 0.0f, 2.99f, 0.0f});
    stf32(kScene + 220, 0.39f);
    run(0);
    EXPECT_EQ(bits(approach_->call(0).arg_f32(1)), k.heading);
    EXPECT_EQ(bits(wrap.call(0).arg_f32(0)), k.error);
  }
}

TEST_F(PointWalkTest, ArrivalAtTheLastPoint) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.5f, 1.0f});  // 0.5 from the point: arrived
  st32(kChar + 2032, 9);
  // Facing along the path (error 0.05 before the turn): hand over at once.
  stf32(kScene + 220, 0.05f);
  // Wrap comes before Approach, so the facing test uses the error from before this step's turn.
  run(0);
  EXPECT_EQ((std::vector<std::string>{"Wrap", "Approach", "Advance", "SetState"}), call_log());
  EXPECT_EQ(set_->call(0).args[0], 9u);
  EXPECT_EQ(ld32(kChar + 2076), 1u);
  // Not facing: turn animation, blend bound at 0.5, one more walking step to the last point.
  st32(kChar + 2076, 0);
  // The echoing Approach fake zeroes the yaw within this run, yet the turn animation still starts,
  // because the error of 1.0 was taken first.
  stf32(kScene + 220, 1.0f);
  run(0);
  EXPECT_EQ((std::vector<std::string>{"Wrap", "Approach", "Advance", "Anim", "Bind", "Point", "ToEnd", "Speed"}),
            call_log());
  EXPECT_EQ(anim_->call(0).args[0], 0x09000061u);
  EXPECT_EQ(bind_->call(0).args[0], kChar + 1744);
  // 0.5 is the neutral turn blend: later steps aim at 0.5 plus the clamped angle still to turn.
  EXPECT_EQ(ldf32(kChar + 1744), 0.5f);
  EXPECT_EQ(ld32(kChar + 2076), 1u);
  EXPECT_EQ(point_->call(0).args[0], kChar + 2308);
  // The next step hands over inline to the queued state.
  st32(kChar + 2028, 40);
  // Mode 1 makes the point-list handler hand over before any steering, hence no Wrap or Approach
  // in the log. The other handler gives mode 1 a different meaning: there it keeps tracking the
  // object.
  run(0);
  EXPECT_EQ((std::vector<std::string>{"Notify", "Notify"}), call_log());
  EXPECT_EQ(ld32(kChar + 2028), 9u);
}

TEST_F(PointWalkTest, ArrivalAtAnInnerPointTakesTheNext) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.5f, 1.0f});
  // Advance now reports a further point, so the step goes on walking and requests no animation,
  // unlike at the end of the list.
  advanced_ = true;
  run(0);
  EXPECT_EQ((std::vector<std::string>{"Wrap", "Approach", "Advance", "Point", "ToEnd", "Speed"}), call_log());
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{3.0f, 0.0f, 4.0f, 0.0f}));
  have_point_ = false;
  // The first run moved the target to (3, 0, 4), about 4.6 away. Without this reset the second run
  // would not arrive and would never ask for a point.
  put_floats(kChar + 2308, {0.0f, 0.0f, 0.0f, 0.0f});
  st32(kChar + 2032, 4);
  run(0);
  EXPECT_EQ((std::vector<std::string>{"Wrap", "Approach", "Advance", "Point", "SetState"}), call_log());
  // A list that advances but yields no point ends like a finished one, with the queued state from
  // 2032.
  EXPECT_EQ(set_->call(set_->count() - 1).args[0], 4u);
}

TEST_F(PointWalkTest, TurningOnTheSpot) {
  // Mode 3 turns without walking: the step neither calls Approach nor sets a speed.
  st32(kChar + 2076, 3);
  // Error 0.5 (yaw 0.5, heading 0): keep turning; the blend aims at 0.5 + (-0.5).
  run(0);
  EXPECT_EQ((std::vector<std::string>{"Wrap", "Blend"}), call_log());
  EXPECT_EQ(blend_->call(0).arg_f32(1), 0.0f);
  EXPECT_EQ(blend_->call(0).arg_f32(2), 2.0f);
  EXPECT_EQ(blend_->call(0).arg_f32(3), 0.1f);
  EXPECT_EQ(ldf32(kChar + 1744), 0.75f);
  // Error -3: the offset is held at 1.0; error 0.1 below 0.2: walk again.
  stf32(kScene + 220, -3.0f);
  run(0);
  // The offset is heading minus yaw, 0 - (-3) = 3, held at 1.0, so the blend aims at 0.5 + 1.0 =
  // 1.5.
  EXPECT_EQ(blend_->call(0).arg_f32(1), 1.5f);
  stf32(kScene + 220, 0.1f);
  run(0);
  // The blend still runs in the step that returns to walking, after the walking value has been
  // bound.
  EXPECT_EQ((std::vector<std::string>{"Wrap", "Anim", "Bind", "Blend"}), call_log());
  EXPECT_EQ(ld32(kChar + 2076), 0u);
  EXPECT_EQ(bind_->call(0).args[0], kChar + 1748);
}

constexpr uint32_t kObject = 0x560000;
constexpr uint32_t kObjectScene = 0x570000;

// Reuses the character, scene and fakes of the point walk and adds an object found by ID. Tests
// here call go(), since run() drives the other handler.
class ApproachFaceTest : public PointWalkTest {
 protected:
  void SetUp() override {
    PointWalkTest::SetUp();
    st32(kChar + 2008, 0x44);
    // The object has the same layout as the character: a scene pointer at 4 and the position at
    // 200 of that scene.
    st32(kObject + 4, kObjectScene);
    put_floats(kObjectScene + 200, {0.0f, 0.0f, -2.0f, 1.0f});
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = object_;
    });
    flag_ = &fake(guest_addr::Character_TestFlag4840Floats, "Flag").pops(4).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = flag_set_ ? 1 : 0;
    });
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_QueryAttachmentValue, "Raise").returns_st0(0.25);
    fake(guest_addr::ObjectValueToVectorY, "Value").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {0.0f, 2.0f, 0.0f, 0.0f});
      g.g_eax = 1;
    });
    stf32(guest_data::Float_318244, 0.05f);
    stf32(guest_data::FloatTenth, 0.1f);
    // Large enough that a single step of 0.5 cannot end the walk by countdown.
    stf32(kChar + 1752, 100.0f);
    st32(kChar + 2032, 3);
  }
  void go(uint32_t reason) {
    clear_calls();
    EXPECT_EQ(call_this(Character_ApproachAndFaceStateHandler, kChar, reason, 9u), 8);
  }
  uint32_t object_ = kObject;
  bool flag_set_ = false;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* flag_ = nullptr;
  FakeGuestFunction* restart_ = nullptr;
};

TEST_F(ApproachFaceTest, EnterFarAwayStartsWalking) {
  go(1);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x44u);
  // The squared distance of 100 is not below 1, so entering restarts the walk animation and calls
  // the enter slot; the near case calls neither.
  EXPECT_EQ((std::vector<std::string>{"Find", "Restart", "Bind", "Enter"}), call_log());
  EXPECT_EQ(restart_->call(0).args[0], 0x09000003u);
  // At 0.5 a step the countdown lasts 1200 steps.
  EXPECT_EQ(ldf32(kChar + 1752), 600.0f);
  EXPECT_EQ(ld32(kChar + 2076), 0u);
}

TEST_F(ApproachFaceTest, EnterNearFacesTheObject) {
  // At the point already (squared distance 0.25 below 1): facing step towards the target point.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.5f, 1.0f});
  stf32(kScene + 220, 1.0f);  // error 1.0: turn on the spot
  go(1);
  EXPECT_EQ((std::vector<std::string>{"Find", "Wrap", "Anim", "Bind"}), call_log());
  EXPECT_EQ(anim_->call(0).args[0], 0x09000061u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.5f);
  EXPECT_EQ(ld32(kChar + 2076), 1u);
  stf32(kScene + 220, 0.05f);  // facing already: hand over to the queued state
  go(1);
  EXPECT_EQ((std::vector<std::string>{"Find", "Wrap", "SetState"}), call_log());
  EXPECT_EQ(set_->call(0).args[0], 3u);
}

TEST_F(ApproachFaceTest, StepSetsTheLookValuesAndEndsOnTheCountdownOrFlag) {
  // With kind 7 the step consults the flag; the walking test below uses kind 2 and logs no such
  // call.
  st32(kChar + 1352, 7);
  flag_set_ = true;
  st32(kChar + 2028, 40);
  go(0);
  EXPECT_EQ(ldf32(kChar + 1836), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1840), 1.0f);
  EXPECT_EQ(ld32(kChar + 1504), 5u);
  EXPECT_EQ(ldf32(kChar + 1828), 60.0f);
  EXPECT_EQ(flag_->call(0).args[0], 0u);
  // The flag leads to state 62 and not to the queued state 3.
  EXPECT_EQ(ld32(kChar + 2028), 62u);
  flag_set_ = false;
  // NaN must end the walk as well. A check that continues while the countdown is above 0 does
  // this, but one that ends at 0 or below would let NaN walk on, since comparisons with NaN are
  // false.
  const float countdowns[] = {0.0f, -1.0f, std::nanf("")};
  for (float cd : countdowns) {
    stf32(kChar + 1752, cd);
    go(0);
    EXPECT_EQ(call_log().back(), "SetState");
    EXPECT_EQ(set_->call(0).args[0], 3u);
  }
}

TEST_F(ApproachFaceTest, WalkingStepAndArrival) {
  // d = (0, 0, 10): far, kind 2 walks at 0.5; the step is dt x 0.1; look point raised by 0.25.
  go(0);
  EXPECT_EQ((std::vector<std::string>{"Find", "Approach", "Speed", "Raise"}), call_log());
  EXPECT_EQ(ldf32(kChar + 1752), 99.5f);
  EXPECT_FLOAT_EQ(speed_->call(0).arg_f32(1), 0.5f);
  EXPECT_FLOAT_EQ(speed_->call(0).arg_f32(2), 0.05f);
  EXPECT_EQ(speed_->call(0).arg_f32(1), 0.5f);
  EXPECT_EQ(speed_->call(0).arg_f32(2), 0.05f);  // 0.5 x 0.1f is 0.05f exactly
  // The look point is the walk target (0, 0, 0) with y raised by the faked 0.25.
  EXPECT_EQ(floats_at(kChar + 1508, 4), (std::vector<float>{0.0f, 0.25f, 0.0f, 0.0f}));
  // Horizontally close (dy does not count): arrival; the walking turn faces the point, the object
  // lies a quarter turn aside, so the character turns on the spot.
  put_floats(kScene + 200, {0.0f, 50.0f, 0.5f, 1.0f});
  // Position minus object is (5, 0, 0), so the heading is atan2(5, 0), a quarter turn from the yaw
  // of 0 that Approach has just set.
  put_floats(kObjectScene + 200, {-5.0f, 0.0f, 0.5f, 1.0f});
  go(0);
  // Here Approach precedes Wrap, the reverse of the point walk: the character first turns to the
  // point, then measures its error against the object.
  EXPECT_EQ((std::vector<std::string>{"Find", "Approach", "Wrap", "Anim", "Bind"}), call_log());
  EXPECT_EQ(ld32(kChar + 2076), 1u);
  // The object gone while walking: state 1.
  st32(kChar + 2076, 0);
  object_ = 0;
  go(0);
  EXPECT_EQ((std::vector<std::string>{"Find", "SetState"}), call_log());
  // A lost object leads to state 1 even though state 3 is queued at 2032.
  EXPECT_EQ(set_->call(0).args[0], 1u);
}

TEST_F(ApproachFaceTest, TrackingTheObjectHandsOverAndKeepsLooking) {
  st32(kChar + 2076, 1);
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
  stf32(kScene + 220, 3.14159f);  // heading atan2(0, 2) = 0... the object lies behind: error about pi
  go(0);
  // Tracking copies the object's position into the target, so a moving object is followed.
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{0.0f, 0.0f, -2.0f, 1.0f}));
  EXPECT_EQ(set_->count(), 0u);
  // The look point adds the faked offset (0, 2, 0) to the object's position.
  EXPECT_EQ(floats_at(kChar + 1508, 4), (std::vector<float>{0.0f, 2.0f, -2.0f, 1.0f}));
  stf32(kScene + 220, 0.01f);
  go(0);
  EXPECT_EQ(ld32(kChar + 1504), 3u);
  EXPECT_EQ(set_->call(0).args[0], 3u);
  EXPECT_EQ(call_log().back(), "Value");  // the blend and look point follow the hand-over
}

TEST_F(ApproachFaceTest, LeaveResetsTheLookMode) {
  st32(kChar + 1504, 5);
  go(2);
  EXPECT_EQ(ld32(kChar + 1504), 1u);
  // The object lookup runs even when leaving, where its result changes nothing that is checked
  // here.
  EXPECT_EQ((std::vector<std::string>{"Find"}), call_log());
}

}  // namespace point_walk_test
