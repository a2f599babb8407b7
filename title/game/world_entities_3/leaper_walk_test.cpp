/*
 * Drives the leaper's walk from path placement to the four-state update, over a small path whose
 * values follow from each point's index. The three fixtures build on each other: the first
 * supplies the path, the second the root motion and easing, the third the jump table and the state
 * changes. Leaper_Update calls Leaper_ChooseNextPoint and Leaper_MoveByRootMotion directly, so
 * they run for real and their inner calls appear in the log. Leap preparation and state entries go
 * through guest addresses and end in fakes, which leave the state word alone. Indexes into
 * recorded calls count from the last clear_calls.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace leaper_walk_test {

constexpr uint32_t kLeaper = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kData = 0x520000;
// The records lie well past the count at byte 72 and the table offset at byte 76, so writing
// points cannot disturb the header.
constexpr uint32_t kRecords = kData + 0x100;

class LeaperWalkTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    st32(kLeaper + 4, kScene);
    st32(kLeaper + 1020, 0x2A000007);
    lookup_ = &fake(guest_addr::LookupIdOrNone, "Lookup").returns(kData);
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    path(5);
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::LeapScaleDrawRange, {4.0f});
    put_floats(guest_data::FloatFifty, {50.0f});
    // The code compares with these guest floats but returns its own constants once a limit is
    // passed. A pitch above 0.5 therefore becomes 30 degrees, about 0.5236, and not 0.5.
    put_floats(guest_data::FloatQuarterPi, {0.75f});
    put_floats(guest_data::FloatMinusQuarterPi, {-0.75f});
    put_floats(guest_data::FloatSixthPi, {0.5f});
    // Hands the angle back unwrapped, so a test's turn must already lie within half a circle
    // either way.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
  }
  // n points: point i at (i, 10 i, 100 i), radius 3 + i, flag byte i & 3.
  void path(int32_t n) {
    st32(kData + 72, static_cast<uint32_t>(n));
    // The table offset counts from its own field, not from the start of the block: 0x520100 -
    // 0x52004C = 0xB4. Zero would mean a path without records.
    st32(kData + 76, kRecords - (kData + 76));
    for (int32_t i = 0; i < n; ++i) {
      uint32_t r = kRecords + 40 * static_cast<uint32_t>(i);
      put_floats(r, {float(i), float(10 * i), float(100 * i)});
      st16(r + 20, static_cast<uint16_t>(3 + i));
      // Bit 0 is the point's scale mode and bit 1 its stop flag, so points 0 to 3 cover the four
      // combinations.
      st8(r + 28, static_cast<uint8_t>(i & 3));
    }
  }
  FakeGuestFunction *lookup_, *anim_;
};

TEST_F(LeaperWalkTest, PlaceAtPathStart) {
  path(2);
  put_floats(kRecords, {1.0f, 2.0f, 3.0f});
  // With both bits set, the expected scale mode of 1 shows that the stop bit is masked off.
  st8(kRecords + 28, 3);
  st16(kRecords + 20, 7);
  st32(kLeaper + 1024, 5);
  st8(kScene + 126, 1);
  put_floats(kScene + 200, {9, 9, 9, 9});
  EXPECT_EQ(call_this(Leaper_PlaceAtPathStart, kLeaper), 0);
  EXPECT_EQ(lookup_->calls().back().args[0], 0x2A000007u);
  EXPECT_EQ(ld32(kLeaper + 1024), 0u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kLeaper + 1044), 1u);
  EXPECT_EQ(ldf32(kLeaper + 1032), 7.0f);
  // No records: nothing is read from address 0.
  lookup_->returns(0);
  // The marker must survive: the early return comes before the position is written, though after
  // the point index is reset.
  put_floats(kScene + 200, {9, 9, 9, 9});
  call_this(Leaper_PlaceAtPathStart, kLeaper);
  EXPECT_EQ(ldf32(kScene + 200), 9.0f);
}

// Mode bit 0 picks at random and bit 1 keeps the path from returning to point 0. A random step
// covers 1 to n - 2 places, so with five points and point 2 current it can reach 3, 4 or 0, but
// neither 2 itself nor 1.
TEST_F(LeaperWalkTest, ChooseNextPointOrders) {
  struct Case {
    int32_t n;
    uint32_t mode;
    int32_t cur;
    uint32_t draw;
    int32_t next;
    size_t int_draws;
  };
  for (const Case& k : {Case{4, 0, 1, 0, 2, 0}, Case{4, 0, 3, 0, 0, 0}, Case{4, 2, 3, 0, 1, 0},
                        Case{5, 1, 2, 7, 4, 1},   // (7 mod 3 + 2 + 1) mod 5
                        Case{5, 3, 3, 1, 1, 1},   // lands on 0: skipped
                        Case{4, 3, 1, 2, 2, 1},   // 0, then the current one: skipped
                        Case{2, 1, 1, 0, 0, 0}, Case{2, 1, 0, 0, 1, 0}}) {
    clear_calls();
    path(k.n);
    st32(kLeaper + 952, k.mode);
    st32(kLeaper + 1024, static_cast<uint32_t>(k.cur));
    // Replaces the whole queue, so a draw left unused by an in-order case does not leak into the
    // next one.
    int_draws({k.draw});
    call_this(Leaper_ChooseNextPoint, kLeaper);
    EXPECT_EQ(lds32(kLeaper + 1024), k.next) << k.n << " " << k.mode << " " << k.cur;
    // A two-point path makes no draw, since the span n - 2 is 0 and cannot be a divisor; the step
    // is then one place, to the other point.
    EXPECT_EQ(ri_->count(), k.int_draws);
  }
}

TEST_F(LeaperWalkTest, ChooseNextPointTakesThePointsValues) {
  // The object stands exactly on point 3, the next one, so both differences for the heading are 0.
  put_floats(kScene + 200, {3.0f, 0.0f, 300.0f, 1.0f});
  st32(kLeaper + 1024, 2);
  // The current scale mode selects the formula, not the chosen point's: point 3 has mode 1, yet
  // the draw is still multiplied by the range.
  st8(kLeaper + 1044, 0);
  st32(kLeaper + 588, 0x16000004);
  draws({0.25});
  EXPECT_EQ(call_this(Leaper_ChooseNextPoint, kLeaper), 0);
  EXPECT_EQ(ld32(kLeaper + 1024), 3u);
  EXPECT_EQ(ld8(kLeaper + 1045), 1u);  // flag byte 3
  EXPECT_EQ(ld8(kLeaper + 1046), 2u);
  EXPECT_EQ(ldf32(kLeaper + 1040), 1.0f);  // 0.25 x 4
  EXPECT_EQ(ldf32(kLeaper + 1032), 6.0f);
  EXPECT_EQ(floats_at(kLeaper + 672, 4), (std::vector<float>{3.0f, 30.0f, 300.0f, 0.0f}));
  EXPECT_FLOAT_EQ(ldf32(kLeaper + 1036), 0.0f);  // atan2(0, 0)
  EXPECT_EQ(ld32(kLeaper + 588), 0u);
  EXPECT_EQ(anim_->calls().back().args[0], 0x0900009Fu);
  EXPECT_EQ(ld32(kLeaper + 956), 1u);
  // The current leap's mode picks 1 + r; the heading faces the point from where the object stood.
  put_floats(kScene + 200, {4.0f, 0.0f, 300.0f, 1.0f});
  // This call goes from point 3 to point 4 at z = 400. The differences are 0 and 300 - 400 = -100,
  // which makes the heading half a circle.
  st8(kLeaper + 1044, 1);
  draws({0.25});
  call_this(Leaper_ChooseNextPoint, kLeaper);
  EXPECT_EQ(ldf32(kLeaper + 1040), 1.25f);
  EXPECT_FLOAT_EQ(ldf32(kLeaper + 1036), static_cast<float>(std::atan2(0.0, -100.0)));
}

// The heading bit for bit: from (1.26, -3.59) towards the point (-4.92, 1.27), the two
// differences stay on the x87 stack for the arc tangent, whose result is stored. Worked out with
// exact fractions, each difference rounded to 53 or 24 bits by the control word (atan2 of the C
// library), the store to float.
TEST_F(LeaperWalkTest, ChooseNextPointHeadingBitExact) {
  struct Case {
    uint16_t cw;
    uint32_t heading;
  } cases[] = {{0x037F, 0x400F2E31u}, {0x007F, 0x400F2E30u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {1.26f, 0.0f, -3.59f, 1.0f});
    put_floats(kRecords + 3 * 40, {-4.92f, 0.0f, 1.27f});
    // Each call advances the index to 3, so it is put back; otherwise the second round would head
    // for point 4 instead of the record set above.
    st32(kLeaper + 1024, 2);
    draws({0.25});
    call_this(Leaper_ChooseNextPoint, kLeaper);
    EXPECT_EQ(bits(ldf32(kLeaper + 1036)), k.heading) << k.cw;
  }
}

// Without a path the index, the scale and the draw queue stay untouched, but the turn animation
// and state 1 still follow, so the state machine keeps going.
TEST_F(LeaperWalkTest, ChooseNextPointWithoutAPathStillTurns) {
  lookup_->returns(0);
  st32(kLeaper + 1024, 2);
  put_floats(kLeaper + 1040, {5.0f});
  call_this(Leaper_ChooseNextPoint, kLeaper);
  EXPECT_EQ(ld32(kLeaper + 1024), 2u);
  EXPECT_EQ(ldf32(kLeaper + 1040), 5.0f);
  EXPECT_EQ(anim_->calls().back().args[0], 0x0900009Fu);
  EXPECT_EQ(ld32(kLeaper + 956), 1u);
  EXPECT_EQ(rf_->count(), 0u);
}

class LeaperMoveTest : public LeaperWalkTest {
 protected:
  void SetUp() override {
    LeaperWalkTest::SetUp();
    offset_ = &fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {root_[0], root_[1], root_[2], root_[3]});
    });
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
    // Copies the vector through unturned, as the matrix fake writes no matrix. The move is then
    // just the root motion times the scale, whatever the heading.
    fake(guest_addr::Xgx_VectorTransform, "Turn").pops(12).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
    });
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([this](GuestContext&, const FakeCall& k) {
      // Copied during the call, because the vector lives in the caller's local frame, which is
      // released on return.
      moved_ = floats_at(k.args[0], 4);
    });
    put_floats(kLeaper + 1040, {2.0f});
    put_floats(kLeaper + 1036, {1.0f});
    put_floats(kScene + 216, {0.1f, 0.0f, 0.2f, 0.3f});
    ease_angle_->does([this](GuestContext&, const FakeCall& k) {
      // The heading is eased first, then bank, then pitch. The later two leave their angle as it
      // was. A second call in the same test starts from 0.01, so its turn and bank target are 0.
      if (ease_angle_->count() == 1) stf32(k.args[0], 0.01f);  // the heading moves by 0.01
    });
  }
  float root_[4] = {1.0f, 0.5f, 2.0f, 0.0f};
  std::vector<float> moved_;
  FakeGuestFunction *offset_, *matrix_, *translate_;
};

TEST_F(LeaperMoveTest, MoveByRootMotionTurnsScalesAndEases) {
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(Leaper_MoveByRootMotion, kLeaper, 0x100u), 4);  // only the low byte counts
  // The order matters: the matrix needs the eased heading, the bank needs the turn that easing
  // made, and the pitch needs the scaled move.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseAngle", "Offset", "Matrix", "Turn", "Translate", "Wrap",
                                                  "EaseAngle", "EaseAngle"}));
  const auto& e = ease_angle_->calls();
  EXPECT_EQ(e[0].arg_f32(1), 1.0f);
  EXPECT_EQ(e[0].arg_f32(2), 30.0f);
  EXPECT_EQ(offset_->calls().back().args[1], 0u);
  EXPECT_EQ(floats_at(matrix_->calls().back().args[0], 4), (std::vector<float>{0.0f, 0.01f, 0.0f, 0.0f}));
  EXPECT_EQ(moved_, (std::vector<float>{2.0f, 1.0f, 4.0f, 0.0f}));
  EXPECT_EQ(translate_->calls().back().ecx, kScene);
  // The target stays below the 0.75 limit, so it is passed on unclamped.
  EXPECT_FLOAT_EQ(e[1].arg_f32(1), 0.5f);  // bank: 0.01 x 50
  EXPECT_EQ(e[2].arg_f32(1), 0.0f);        // pitch does not follow
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.1f, 0.01f, 0.2f, 0.3f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(LeaperMoveTest, PitchFollowsTheMoveUpToThirtyDegrees) {
  call_this(Leaper_MoveByRootMotion, kLeaper, 1u);
  // The scaled move is (2, 1, 4), with a horizontal length of sqrt(4 + 16), so the pitch is about
  // 0.22, below the limit.
  EXPECT_FLOAT_EQ(ease_angle_->calls()[2].arg_f32(1), static_cast<float>(std::atan2(1.0, std::sqrt(20.0))));
  clear_calls();
  // The scaled climb is now 10, an angle of about 1.15, so the constant for 30 degrees is used.
  root_[1] = 5.0f;
  call_this(Leaper_MoveByRootMotion, kLeaper, 1u);
  EXPECT_EQ(bits(ease_angle_->calls()[2].arg_f32(1)), 0x3F060A92u);
  clear_calls();
  root_[1] = -5.0f;  // no lower limit
  call_this(Leaper_MoveByRootMotion, kLeaper, 1u);
  EXPECT_FLOAT_EQ(ease_angle_->calls()[2].arg_f32(1), static_cast<float>(std::atan2(-10.0, std::sqrt(20.0))));
}

// The pitch bit for bit: a move of (4.77, 2.45, 3.23) at scale 1; the squared horizontal length
// and its root stay on the x87 stack, the arc tangent is stored as the argument. Worked out with
// exact fractions, each step rounded to 53 or 24 bits by the control word (atan2 of the C
// library), the store to float.
TEST_F(LeaperMoveTest, PitchBitExact) {
  // The angle is about 0.402, below the 0.5 limit, so the computed value is compared and not the
  // constant. The two precisions differ by one float step.
  struct Case {
    uint16_t cw;
    uint32_t pitch;
  } cases[] = {{0x037F, 0x3ECDE2B3u}, {0x007F, 0x3ECDE2B4u}};
  root_[0] = 4.77f;
  root_[1] = 2.45f;
  root_[2] = 3.23f;
  put_floats(kLeaper + 1040, {1.0f});
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Call index 2 is the pitch only if the log starts empty, so it is cleared for each control
    // word.
    clear_calls();
    call_this(Leaper_MoveByRootMotion, kLeaper, 1u);
    EXPECT_EQ(bits(ease_angle_->calls()[2].arg_f32(1)), k.pitch) << k.cw;
  }
}

class LeaperUpdateTest : public LeaperMoveTest {
 protected:
  void SetUp() override {
    LeaperMoveTest::SetUp();
    // Leaper_Update picks its branch by comparing the table word with these addresses, so the
    // table must be filled before a state can run.
    put_words(guest_data::Leaper_Update_JumpTable,
              {guest_addr::Leaper_Update + 0x1D, guest_addr::Leaper_Update + 0x71, guest_addr::Leaper_Update + 0xAB,
               guest_addr::Leaper_Update + 0x1DE});
    // A distance of 5 against the radius of 4 set below keeps state 0 waiting until a test brings
    // the character nearer.
    dist_ = &fake(guest_addr::DistanceFromActiveCharacter, "Distance").returns_st0(5.0);
    enter0_ = &fake(guest_addr::Leaper_EnterState0, "Enter0");
    enter3_ = &fake(guest_addr::Leaper_EnterState3, "Enter3");
    leap_ = &fake(guest_addr::Leaper_StartLeap, "StartLeap");
    step_ = &fake(guest_addr::Object_StepPositionTowards, "Step").returns_st0(1.0);
    set_pos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
    set_rot_ = &fake(guest_addr::SceneObject_SetVector216, "SetRotation").pops(4);
    put_floats(kLeaper + 1032, {4.0f});
  }
  // Runs one update from the given state and returns EAX. The state is written each time because a
  // real Leaper_ChooseNextPoint changes it.
  uint32_t update(uint32_t state) {
    clear_calls();
    st32(kLeaper + 956, state);
    EXPECT_EQ(call_this(Leaper_Update, kLeaper), 0);
    return c.g_eax;
  }
  FakeGuestFunction *dist_, *enter0_, *enter3_, *leap_, *step_, *set_pos_, *set_rot_;
};

TEST_F(LeaperUpdateTest, StateZeroWaitsForTheCharacter) {
  EXPECT_EQ(update(0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Distance"}));
  EXPECT_EQ(dist_->calls().back().args[0], kScene + 200);
  EXPECT_EQ(dist_->calls().back().arg_f32(1), 0.0f);
  st32(kLeaper + 588, 0x16000004);
  update(0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Distance", "Enter0"}));
  // The event is still set, but the distance is tested first, so 3.9 < 4 chooses a point and the
  // idle state is not entered again.
  dist_->returns_st0(3.9);
  update(0);
  EXPECT_EQ(calls_without_draws(), (std::vector<std::string>{"Distance", "Lookup", "Anim"}));
  EXPECT_EQ(ld32(kLeaper + 956), 1u);
}

TEST_F(LeaperUpdateTest, StateOneTurnsUntilTheEvent) {
  EXPECT_EQ(update(1), 2u);
  EXPECT_EQ(offset_->count(), 1u);
  // State 1 asks for the pitch to follow the move, unlike the leap in state 3.
  EXPECT_FLOAT_EQ(ease_angle_->calls()[2].arg_f32(1), static_cast<float>(std::atan2(1.0, std::sqrt(20.0))));
  st32(kLeaper + 588, 0x16000004);
  update(1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StartLeap"}));
  // The bits of 0.15f, the step length that state 2 walks with, stored before the leap is
  // prepared.
  EXPECT_EQ(ld32(kLeaper + 1028), 0x3E19999Au);
}

TEST_F(LeaperUpdateTest, StateTwoWalksAndSnapsToTheTakeOff) {
  put_floats(kLeaper + 1028, {0.15f});
  struct Case {
    double d;
    bool snaps;
  };
  // The limit is inclusive: 0.15f widened to double equals the stored step length exactly and
  // still snaps. A negative distance snaps too.
  for (const Case& k : {Case{1.0, false}, Case{0.15f, true}, Case{0.1, true}, Case{-2.0, true}}) {
    step_->returns_st0(k.d);
    EXPECT_EQ(update(2), 2u);
    std::vector<std::string> want{"EaseAngle", "Wrap", "EaseAngle", "EaseAngle", "SetRotation", "Step"};
    if (k.snaps) {
      want.push_back("SetPosition");
      want.push_back("Enter3");
    }
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(ease_angle_->calls()[2].arg_f32(1), 0.0f);
    EXPECT_EQ(step_->calls().back().args[0], kScene);
    EXPECT_EQ(step_->calls().back().args[1], kLeaper + 740);
    EXPECT_EQ(step_->calls().back().arg_f32(2), 0.15f);
    EXPECT_EQ(step_->calls().back().args[3], 2u);
    if (k.snaps) {
      EXPECT_EQ(set_pos_->calls().back().args[0], kLeaper + 740);
    }
  }
}

TEST_F(LeaperUpdateTest, StateThreeLandsOrStops) {
  EXPECT_EQ(update(3), 2u);
  EXPECT_EQ(call_log().front(), "EaseAngle");
  EXPECT_EQ(ease_angle_->calls()[2].arg_f32(1), 0.0f);  // pitch eases back to 0
  st32(kLeaper + 588, 0x16000004);
  update(3);
  EXPECT_EQ(call_log()[0], "SetPosition");
  EXPECT_EQ(call_log()[1], "Enter0");
  // After landing on the point the same update still moves the object by the root motion, so the
  // landing frame is not skipped.
  EXPECT_EQ(offset_->count(), 1u);
  EXPECT_EQ(set_pos_->calls().back().args[0], kLeaper + 672);
  st8(kLeaper + 1046, 2);
  // The event is still set, as the faked entry does not clear it. The stop flag then returns -1
  // before the object is placed or moved.
  EXPECT_EQ(update(3), 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kLeaper + 956), 3u);
}

TEST_F(LeaperUpdateTest, OtherStatesAndForeignTableWords) {
  EXPECT_EQ(update(4), 2u);
  EXPECT_TRUE(call_log().empty());
  // The state is compared unsigned, so -1 is out of range like 4 and returns before the jump table
  // is read.
  EXPECT_EQ(update(0xFFFFFFFFu), 2u);
  fake(0x1000, "Foreign").returns(7);
  // This is the word for state 1. An unknown address is jumped to and Leaper_Update ends there, so
  // the target's 7 stays in EAX instead of 2.
  st32(guest_data::Leaper_Update_JumpTable + 4, 0x1000);
  EXPECT_EQ(update(1), 7u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Foreign"}));
}

}  // namespace leaper_walk_test
