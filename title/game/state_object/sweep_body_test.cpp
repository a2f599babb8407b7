#include <bit>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "title/common/layouts.h"
#include "title/game/state_object/fake_opponent.h"
#include "title/game/state_object/twenty_five_state_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_state_object.h"

namespace sweep_body_test {

using namespace fake_opponent;

constexpr uint32_t kEndObj = 0x6B0000;
constexpr uint32_t kEndScene = 0x6B2000;

class SweepTest : public UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    route(17, 0x194D);
    put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::BaseOverFrameRate, 0.125f);
    tick_ = &fake(guest_addr::CountdownTimer_TickRunning, "Tick").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx == kObj + 1272 ? state_running_ : guard_running_;
    });
    face_ = &fake(guest_addr::Object_SetModelVector216, "Face").pops(16);
    query_ = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g,
                                                                                         const FakeCall& k) {
      bool hand = k.args[0] == 0x1000003B;
      g.g_eax = hand ? hand_ : rear_;
      put_floats(k.args[1], hand ? std::initializer_list<float>{1.0f, 2.0f, 3.0f, 1.0f}
                                 : std::initializer_list<float>{rear_x_, 2.0f, rear_z_, 1.0f});
    });
    random_ = &fake(guest_addr::Random_Float, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(draws_.empty() ? 0.0 : draws_.front());
      if (!draws_.empty()) draws_.pop_front();
    });
    cone_ = &fake(guest_addr::TwentyFiveStateObject_IsTargetInCone, "Cone").pops(12).returns(0).does(
        [this](GuestContext&, const FakeCall& k) { cone_dir_ = floats_at(k.args[1], 4); });
    release_all_ = &fake(guest_addr::TwentyFiveStateObject_EnterState22ReleaseAll, "ReleaseAll");
    value_ = &slot_fake(32, 0, "Value").returns(0x66);
    hit_ = &char_slot_fake(122, 56, "Hit").does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 14; ++i) hit_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    report_ = &char_slot_fake(121, 24, "Report");
    remaining_ = &fake(guest_addr::CountdownTimer_UpdateB, "Remaining").returns_st0(2.0);
    start_ = &fake(guest_addr::LinkedNodeSet_Start, "Start").pops(12);
    ensure_ = &fake(guest_addr::TwentyFiveStateObject_EnsureAttachedObject, "Ensure");
    end_ = &fake(guest_addr::TwentyFiveStateObject_EnsureTypedObject, "EnsureEnd").returns(kEndObj);
    place_ = &fake(guest_addr::SceneObject_SetPosition, "Place").pops(4);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
    release_ = &fake(guest_addr::ReleaseHeldObject, "ReleaseHeld");
    st32(kEndObj + 4, kEndScene);
    st32(guest_data::DurationRowSelector, 0);
    stf32(kObj + 2820 + 116, 4.0f);
    stf32(guest_data::GameClock, 70.0f);
    stf32(kObj + 2772, 0.5f);
  }
  uint32_t sweep() {
    hit_words_.clear();
    return run(17);
  }
  uint32_t state_running_ = 1, guard_running_ = 1, hand_ = 1, rear_ = 1;
  float rear_x_ = 1.0f, rear_z_ = 1.0f;  // hand minus rear: (0, 0, 2, 0)
  std::deque<double> draws_;
  std::vector<float> cone_dir_;
  std::vector<uint32_t> hit_words_;
  FakeGuestFunction *tick_, *face_, *query_, *random_, *cone_, *release_all_, *value_, *hit_, *report_, *remaining_,
      *start_, *ensure_, *end_, *place_, *flags_, *touch_, *release_;
};

TEST_F(SweepTest, ExpiryEndsTheSweep) {
  state_running_ = 0;
  put_floats(kObj + 2756, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(sweep(), 2u);
  EXPECT_EQ(ld32(kObj + 956), 11u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000101u);
  EXPECT_EQ(floats_at(kObj + 2756, 5), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, -1.0f}));
  EXPECT_EQ(floats_at(kObj + 2748, 2), (std::vector<float>{0.0f, 70.0f}));
  ASSERT_EQ(release_->count(), 2u);
  EXPECT_EQ(release_->call(0).args[0], kObj + 2776);
  EXPECT_EQ(release_->call(1).args[0], kObj + 2780);
  EXPECT_EQ(face_->count() + query_->count() + flags_->count(), 0u);
}

TEST_F(SweepTest, CountdownRunningKeepsTheTargetAndRenewsTheLink) {
  for (float countdown : {0.5f, 0.0f}) {
    stf32(kObj + 2772, countdown);
    EXPECT_EQ(sweep(), 2u);
    EXPECT_EQ(ldf32(kObj + 2772), countdown - 0.125f);
    EXPECT_EQ(cone_->count(), 0u);
    EXPECT_EQ(face_->call(0).arg_f32(1), 0.75f);
    EXPECT_EQ(start_->call(0).ecx, kObj + 1304);
    EXPECT_EQ(start_->call(0).args[1], kObj + 2756);
    EXPECT_EQ(floats_at(start_->call(0).args[2], 4), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(ldf32(kObj + 1472), 1.0f);
    EXPECT_EQ(ensure_->call(0).args[1], 0x0400024Au);
    EXPECT_EQ(ensure_->call(0).args[4], kObj + 2776);
    EXPECT_EQ(end_->call(0).args[0], 0x01000087u);
    EXPECT_EQ(end_->call(0).args[1], 0x0400024Bu);
    EXPECT_EQ(end_->call(0).args[2], kObj + 2780);
    EXPECT_EQ(place_->call(0).ecx, kEndScene);
    EXPECT_EQ(place_->call(0).args[0], kObj + 1320);
    EXPECT_EQ(touch_->count(), 1u);
  }
  std::vector<std::string> tail = call_log().last(8);
  EXPECT_EQ(tail, (std::vector<std::string>{"Start", "Ensure", "EnsureEnd", "Place", "Flags", "Touch", "NodeStep",
                                            "DropFinished"}));
  // An end object that cannot be made is not placed.
  end_->returns(0);
  EXPECT_EQ(sweep(), 2u);
  EXPECT_EQ(place_->count(), 0u);
}

// d = hand - rear stays on the x87 stack through its length and scaling: with the rear point at
// (3.06, 2, -3.45) the direction handed to the cone test is (0xBE9BC551, 0, 0x3F73DD4C, 0) at both
// control words (x 0xBE9BC552 with d rounded to floats at 0x037F). Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(SweepTest, AimDirectionFromTheUnroundedDifference) {
  rear_x_ = 3.06f;
  rear_z_ = -3.45f;
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    stf32(kObj + 2772, -1.0f);
    cone_dir_.clear();
    sweep();
    ASSERT_EQ(cone_dir_.size(), 4u);
    EXPECT_EQ(bits(cone_dir_[0]), 0xBE9BC551u) << std::hex << cw;
    EXPECT_EQ(bits(cone_dir_[1]), 0u) << std::hex << cw;
    EXPECT_EQ(bits(cone_dir_[2]), 0x3F73DD4Cu) << std::hex << cw;
    EXPECT_EQ(bits(cone_dir_[3]), 0u) << std::hex << cw;
  }
}

TEST_F(SweepTest, MissingPointsSkipTheAimButNotTheHitReport) {
  for (int missing = 0; missing < 2; ++missing) {
    hand_ = missing == 0 ? 0 : 1;
    rear_ = missing == 1 ? 0 : 1;
    EXPECT_EQ(sweep(), 2u);
    EXPECT_EQ(start_->count() + cone_->count(), 0u);
    EXPECT_EQ(ldf32(kObj + 2772), 0.5f);
    EXPECT_EQ(touch_->count(), 1u);
  }
}

TEST_F(SweepTest, InTheConeTheCharacterIsHitOnceTheGuardRanOut) {
  stf32(kObj + 2772, -1.0f);
  cone_->returns(1);
  put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  draws_ = {0.3};
  EXPECT_EQ(sweep(), 2u);
  EXPECT_FLOAT_EQ(ldf32(kObj + 2772), 4.0f);  // 0.3 x 10 + 1
  EXPECT_EQ(cone_->call(0).args[2], kObj + 2756);
  EXPECT_EQ(cone_dir_, (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(release_all_->count(), 0u);  // the guard still runs
  EXPECT_EQ(hit_->count(), 0u);
  EXPECT_EQ(start_->count(), 1u);

  guard_running_ = 0;
  stf32(kObj + 2772, -1.0f);
  EXPECT_EQ(sweep(), 2u);
  EXPECT_EQ(tick_->call(1).ecx, kObj + 2748);
  EXPECT_EQ(release_all_->count(), 1u);
  EXPECT_EQ(hit_->call(0).ecx, kChar);
  EXPECT_EQ(hit_words_, (std::vector<uint32_t>{32, 0, 1, bits(5.0f), bits(6.0f), bits(7.0f), bits(1.0f), 0, 0,
                                               bits(1.0f), 0, bits(10.0f), 0x66, 0}));
  EXPECT_EQ(start_->count(), 1u);  // the link still runs after the hit
  EXPECT_EQ(remaining_->count(), 0u);
}

TEST_F(SweepTest, OutsideTheConeANewTargetIsChosenAhead) {
  struct Case {
    float rear_x, rear_z;  // hand (1, 2, 3) minus rear gives the aim direction
    float x, z;
  };
  // Elapsed (4 - 2) / 4 = 0.5; offset (2 x 0.75 - 1, 0, 2 x 0.25 - 1 + 10 x 0.5 + 10) = (0.5, 0, 14.5).
  for (const Case& k : {Case{1.0f, 1.0f, 0.5f, 14.5f}, Case{-1.0f, 3.0f, 14.5f, -0.5f}}) {
    rear_x_ = k.rear_x;
    rear_z_ = k.rear_z;
    stf32(kObj + 2772, -1.0f);
    draws_ = {0.3, 0.75, 0.25};
    put_floats(kObj + 2748, {0.0f, 0.0f});
    EXPECT_EQ(sweep(), 2u);
    EXPECT_EQ(remaining_->call(0).ecx, kObj + 1272);
    std::vector<float> t = floats_at(kObj + 2756, 4);
    EXPECT_NEAR(t[0], k.x, 1e-5);
    EXPECT_EQ(t[1], 0.0f);
    EXPECT_NEAR(t[2], k.z, 1e-5);
    EXPECT_EQ(t[3], 1.0f);
    EXPECT_EQ(floats_at(kObj + 2748, 2), (std::vector<float>{1.0f, 70.0f}));
    EXPECT_EQ(start_->count(), 1u);
  }
}

// The new countdown r x 10 + 1 takes Random_Float's answer unrounded (a 31-bit draw with 53-bit
// precision, a float at 24 bits); values worked out in exact arithmetic.
TEST_F(SweepTest, NewCountdownScalesTheUnroundedDraw) {
  struct Case {
    uint16_t cw;
    double draw;
    uint32_t countdown;
  };
  for (const Case& k : {Case{0x037F, 0x1.9b5769p-1, 0x41108B51u}, Case{0x007F, 0x1.9b5768p-1, 0x41108B50u}}) {
    c.g_fpu_cw = k.cw;
    stf32(kObj + 2772, -1.0f);
    draws_ = {k.draw, 0.75, 0.25};
    sweep();
    EXPECT_EQ(ld32(kObj + 2772), k.countdown) << std::hex << k.cw;
  }
}

// The yaw is kept in the frame as a float before its cosine and sine are taken: direction
// (2, 0, 1) x 2^-16 (too short to be normalised) gives cos 0x3EE4F92D and sin 0x3F64F92F, where the
// unrounded yaw gives 0x3EE4F92E and 0x3F64F92E (worked out with 200-bit arithmetic).
TEST_F(SweepTest, NewTargetTurnsByTheYawKeptAsAFloat) {
  rear_x_ = 1.0f - 0x1p-15f;
  rear_z_ = 3.0f - 0x1p-16f;
  stf32(kObj + 2772, -1.0f);
  draws_ = {0.3, 0.75, 0.25};
  sweep();
  ASSERT_EQ(cone_dir_, (std::vector<float>{0x1p-15f, 0.0f, 0x1p-16f, 0.0f}));
  uint32_t m = frame_base() + TwentyFiveFrame::kRecord304;
  EXPECT_EQ(ld32(m + Matrix4::element(0, 0)), 0x3EE4F92Du);
  EXPECT_EQ(ld32(m + Matrix4::element(0, 2)), 0xBF64F92Fu);
  EXPECT_EQ(ld32(m + Matrix4::element(2, 0)), 0x3F64F92Fu);
  EXPECT_EQ(ld32(m + Matrix4::element(2, 2)), 0x3EE4F92Du);
}

// The elapsed share (T - r) / T is kept as a float before it is scaled: straight ahead (yaw 0) the
// target's z is (2b - 1 + share x 10) + 10 with the third draw b, worked out in exact arithmetic
// (the share's float differs from its 53-bit value; at 24 bits the two agree).
TEST_F(SweepTest, NewTargetAheadTakesTheElapsedShareAsAFloat) {
  struct Case {
    uint16_t cw;
    uint32_t z;
  };
  stf32(kObj + 2820 + 116, std::bit_cast<float>(0x4032455Bu));
  remaining_->returns_st0(std::bit_cast<float>(0x3FB0A4B2u));
  for (const Case& k : {Case{0x037F, 0x416F1D35u}, Case{0x007F, 0x416F1D35u}}) {
    c.g_fpu_cw = k.cw;
    rear_x_ = 1.0f;  // direction (0, 0, 2)
    rear_z_ = 1.0f;
    stf32(kObj + 2772, -1.0f);
    draws_ = {0.3, 0.75, std::bit_cast<float>(0x3EE623B1u)};
    sweep();
    EXPECT_EQ(ld32(kObj + 2764), k.z) << std::hex << k.cw;
  }
}

TEST_F(SweepTest, TouchEndsTheStateAndReportsTheContact) {
  touch_->returns(1);
  EXPECT_EQ(sweep(), 2u);
  EXPECT_EQ(release_all_->count(), 1u);
  EXPECT_EQ(report_->call(0).ecx, kChar);
  EXPECT_EQ(report_->call(0).args[0], 32u);
  EXPECT_EQ(report_->call(0).args[3], kObj + 1052);
  EXPECT_EQ(report_->call(0).args[4], 0x66u);
  EXPECT_EQ(report_->call(0).args[5], 0u);
  std::vector<std::string> tail = call_log().last(7);
  EXPECT_EQ(tail, (std::vector<std::string>{"Flags", "Touch", "ReleaseAll", "Value", "Report", "NodeStep",
                                            "DropFinished"}));
  // The character's flag 0x100 holds the report back; the aim still runs.
  flags_->returns(0x100);
  stf32(kObj + 2772, -1.0f);
  EXPECT_EQ(sweep(), 2u);
  EXPECT_EQ(cone_->count(), 1u);
  EXPECT_EQ(touch_->count(), 0u);
  EXPECT_EQ(flags_->call(0).args[0], 0x103u);
}

}  // namespace sweep_body_test
