/*
 * Runs the mode-0 update one frame at a time against a small object built in guest memory. The
 * fixture lays out the object, the character, their scene objects and a case table, and replaces
 * the engine calls with fakes that record their arguments and give preset answers. A test changes
 * a field or an answer, runs a frame with a chosen animation and event, and then checks the
 * returned word, the order of the calls and the fields left behind. Many cases sit exactly on a
 * limit to pin down strict comparisons.
 */
#include <bit>
#include <set>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace three_timer_mode0_test {

// Arbitrary guest addresses, spaced so that the fields written at offsets of up to about 1160
// bytes do not run into the next block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x5D0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVt = 0x5D2000;
constexpr uint32_t kCharScene = 0x531000;
// Lies outside the routine, so a table word holding it matches none of the bodies.
constexpr uint32_t kStray = 0x5E0000;

constexpr uint32_t kEnded = 0x16000004;
constexpr uint32_t kHitMoment = 0x16000008;

// Table words are absolute addresses, while the bodies are known by their offset, so the routine's
// address has to be added.
constexpr uint32_t body(uint32_t offset) { return guest_addr::ThreeTimerObject_UpdateMode0 + offset; }
constexpr uint32_t kWait = body(0x3B), kFollowUp = body(0x8B), kWatch = body(0xD5), kStrike = body(0x35E),
                   kWalk = body(0x495), kBack = body(0x6D5), kNone = body(0x6F6);

// Each fake answers in a way that lets an ordinary frame run through; a test overrides only the
// answers it is about.
class ThreeTimerMode0Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The test's table: 02 wait, 0D follow-up, 2A watch, 12 strike, 29 walk, 11 back, the rest none.
    put_words(guest_data::ThreeTimerObject_UpdateMode0_JumpTable, {kWait, kFollowUp, kWatch, kStrike, kWalk, kBack, kNone});
    // Every byte first points at entry 6, the body that does nothing. The six listed ids are then
    // overwritten, which leaves the other 35 of the 41 ids without an action.
    for (uint32_t k = 0; k <= 0x28; ++k) st8(guest_data::ThreeTimerObject_UpdateMode0_CaseIndex + k, 6);
    const std::vector<std::pair<uint32_t, uint8_t>> map = {{0x02, 0}, {0x0D, 1}, {0x2A, 2}, {0x12, 3}, {0x29, 4}, {0x11, 5}};
    // The byte's position is the id minus 2, the low part of the table's base: 0x2A lands at 0x28,
    // the last byte.
    for (const auto& [id, k] : map) st8(guest_data::ThreeTimerObject_UpdateMode0_CaseIndex + (id - 2), k);

    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    // The three limits get clearly different values, so a test that passes cannot owe its result
    // to the wrong one being read.
    stf32(guest_data::Float_30ABE8, 36.0f);  // L
    stf32(guest_data::Float_3090D8, 0.5f);   // U
    stf32(guest_data::Float_30ADD4, 9.0f);   // S
    // A value of its own for the clock makes a freshly started timer easy to recognise by its
    // stamp of 7.0.
    stf32(guest_data::GameClock, 7.0f);

    st32(kObj, kVt);
    // A virtual slot lies at its number times four from the table's start; slots 32, 34 and 121
    // belong to the object, and slot 122 to the character.
    st32(kVt + 32 * 4, 0x5D1010);
    st32(kVt + 34 * 4, 0x5D1000);
    st32(kVt + 121 * 4, 0x5D100C);
    // An unusual number, so that it can be found again among the words passed to Contact.
    report_ = &fake(0x5D1010, "Report").returns(0x77);
    // The fake removes its one argument word and leaves a float on the x87 stack, so a caller that
    // forgot to pop it would fail the stack check in step.
    look_ = &fake(0x5D1000, "Look").pops(4).returns_st0(0.5);
    act_ = &fake(0x5D100C, "Act").pops(24);
    st32(kChar, kCharVt);
    st32(kCharVt + 122 * 4, 0x5D2100);
    // The arguments are copied while the call is running, as the stack is reused afterwards. They
    // begin one word above ESP, past the return address, and 14 words make up the 56 bytes that
    // the fake pops.
    contact_ = &fake(0x5D2100, "Contact").pops(56).does([this](GuestContext&, const FakeCall& k) {
      contact_words_.clear();
      for (uint32_t i = 0; i < 14; ++i) contact_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // With the object at (10, 2, 20), the character stands 2.0 above it, between the lower bound
    // of 0.5 and the limit of 3.0, so the height test holds unless a test changes it.
    put_floats(kCharScene + 200, {4.0f, 4.0f, 6.0f, 1.0f});
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    stf32(kScene + 220, 0.75f);
    put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kObj + 740, {7.0f, 8.0f, 9.0f, 1.0f});
    // Near and far reach, both squared: distances of 5 and 10.
    put_floats(kObj + 1040, {25.0f, 100.0f});
    st32(kObj + 1048, 0x1F);
    stf32(kObj + 1052, 3.0f);
    st32(kObj + 1108, 0x50000009);
    // Each point carries its index in x and z, so the target that was set shows which point was
    // chosen.
    for (uint32_t i = 0; i < 3; ++i) {
      put_floats(kObj + 1116 + 16 * i, {100.0f + i, 0.0f, 200.0f + i, 1.0f});
    }

    // The answer depends on the squared reach that was asked for, so a test states which reaches
    // hold by listing them. The comparison is exact, which works because the reaches used have
    // exact float values.
    reach_ = &fake(guest_addr::ThreeTimerObject_IsActiveCharacterInReach, "Reach").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = yes_.count(k.arg_f32(0)) ? 1 : 0; });
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    // A nonzero answer means that the timer has run out, so by default the watch state gets past
    // its pause.
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    move_ = &fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    value_ = &fake(guest_addr::GameObject_GetModelValueSlot, "Value").returns_st0(0.0);
    marker_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Marker");
    drop_ = &fake(guest_addr::RandomDirectionAndIdChoice, "Drop");
    turn_ = &fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0.25);
    // Below the arrival distance of 1.0: the object counts as being at home.
    home_ = &fake(guest_addr::GameObject_DistanceTo, "Home").pops(4).returns_st0(0.5);
    target_ = &fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
    ground_ = &fake(guest_addr::GroundDistanceSqFromActiveCharacter, "Ground").returns_st0(4.0);
    to_target_ = &fake(guest_addr::GameObject_DistanceToTargetOrCharacter, "ToTarget").returns_st0(5.0);
  }

  // The log is cleared first, so each check sees the calls of one frame only. References to
  // recorded calls should be used before the next step.
  uint32_t step(uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    // The x87 stack must be as deep after the frame as before it, which proves that each float
    // answer was popped.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(ThreeTimerObject_UpdateMode0, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }

  std::vector<float> target_point(size_t i) {
    const FakeCall& k = target_->call(i);
    return {k.arg_f32(0), k.arg_f32(1), k.arg_f32(2), k.arg_f32(3)};
  }

  std::set<float> yes_;
  std::vector<uint32_t> contact_words_;
  FakeGuestFunction *report_, *look_, *act_, *contact_, *reach_, *anim_, *timer_, *move_, *value_, *marker_, *drop_,
      *turn_, *home_, *target_, *ground_, *to_target_;
};

TEST_F(ThreeTimerMode0Test, UnlistedAnimationsAndTheNoneEntryOnlyClearTheEvent) {
  // The ids cover a table entry with no action, the neighbours just below and just above the
  // table, the neighbours of ids compared directly, and one id that differs only in its top byte.
  for (uint32_t id : {0x09000003u, 0x09000001u, 0x0900002Bu, 0x09000063u, 0x09000195u, 0x0A000002u}) {
    EXPECT_EQ(step(id, kEnded), 2u) << std::hex << id;
    EXPECT_TRUE(call_log().empty()) << std::hex << id;
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
}

TEST_F(ThreeTimerMode0Test, LookSettleAndBackReturnToIdleWhenTheyEnd) {
  EXPECT_EQ(step(0x09000193, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look"}));
  EXPECT_EQ(std::bit_cast<float>(look_->call(0).args[0]), 0.1f);
  for (uint32_t id : {0x09000193u, 0x09000129u, 0x09000011u}) {
    EXPECT_EQ(step(id, kEnded), 2u);
    ASSERT_EQ(anim_->count(), 1u) << std::hex << id;
    EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
    EXPECT_EQ(anim_->call(0).args[1], 0u);
    EXPECT_EQ(anim_->call(0).args[2], 0u);
  }
  // An event other than the end event asks for nothing in this state.
  EXPECT_EQ(step(0x09000129, kHitMoment), 2u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(ThreeTimerMode0Test, AimedActionAimsAtTheCharacterOrTheTargetPoint) {
  EXPECT_EQ(step(0x09000194, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look", "Act"}));
  const FakeCall& a = act_->call(0);
  EXPECT_EQ((std::vector<float>{a.arg_f32(0), a.arg_f32(1), a.arg_f32(2), a.arg_f32(3)}),
            (std::vector<float>{4.0f, 4.0f, 6.0f, 1.0f}));
  EXPECT_EQ(a.args[4], 0x1Fu);
  EXPECT_EQ(a.args[5], 0u);
  // A nonzero patrol count switches both the turning call and the aimed point from the character
  // to the stored target.
  st32(kObj + 1092, 3);
  EXPECT_EQ(step(0x09000194, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Act"}));
  EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
  const FakeCall& b = act_->call(0);
  EXPECT_EQ((std::vector<float>{b.arg_f32(0), b.arg_f32(1), b.arg_f32(2), b.arg_f32(3)}),
            (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(step(0x09000194, kEnded), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Anim"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
}

TEST_F(ThreeTimerMode0Test, EndStateLeavesItsItemOnTheEventOrAtValueTwo) {
  struct Case {
    uint32_t event;
    double value;
    bool ends;
    size_t values;
  };
  // The end event alone finishes the state without reading the value; without it, the value must
  // be exactly 2.0. At 1.0, or on the hit moment with 0.0, the state goes on.
  for (const Case& k : {Case{kEnded, 0.0, true, 0}, Case{0, 2.0, true, 1}, Case{0, 1.0, false, 1},
                        Case{kHitMoment, 0.0, false, 1}}) {
    value_->returns_st0(k.value);
    uint32_t r = step(0x09000073, k.event);
    EXPECT_EQ(value_->count(), k.values);
    if (k.ends) {
      EXPECT_EQ(r, 0xFFFFFFFFu);
      // The ending frame leaves the event in place, while the frames that go on clear it.
      EXPECT_EQ(ld32(kObj + 588), k.event);
      EXPECT_EQ(marker_->call(0).args[0], 0x0400006Au);
      EXPECT_EQ(marker_->call(0).args[1], kScene);
      const FakeCall& d = drop_->call(0);
      EXPECT_EQ((std::vector<float>{d.arg_f32(0), d.arg_f32(1), d.arg_f32(2), d.arg_f32(3)}),
                (std::vector<float>{10.0f, 2.0f, 20.0f, 1.0f}));
      EXPECT_EQ(d.args[4], 0x50000009u);
      EXPECT_EQ(d.args[5], 2u);
      EXPECT_EQ(d.arg_f32(6), 0.75f);
    } else {
      EXPECT_EQ(r, 2u);
      EXPECT_EQ(ld32(kObj + 588), 0u);
      EXPECT_EQ(marker_->count(), 0u);
    }
  }
}

TEST_F(ThreeTimerMode0Test, DropAndLandingPickTheirSuccessors) {
  EXPECT_EQ(step(0x09000117, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Move"}));
  EXPECT_EQ(step(0x09000117, kEnded), 2u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000062u);
  EXPECT_EQ(step(0x09000062, 0), 2u);
  EXPECT_TRUE(call_log().empty());
  struct Case {
    double value;
    uint32_t landing, follow_up;
  };
  // The two states read the same value differently. For -1.0 the landing test (greater than zero)
  // fails and gives 0x0D, while the follow-up test (equal to zero) also fails and gives 0x62.
  for (const Case& k : {Case{0.5, 0x09000002, 0x09000062}, Case{0.0, 0x0900000D, 0x0900002A},
                        Case{-1.0, 0x0900000D, 0x09000062}}) {
    value_->returns_st0(k.value);
    EXPECT_EQ(step(0x09000062, kEnded), 2u);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Value", "Anim"}));
    EXPECT_EQ(anim_->call(0).args[0], k.landing) << k.value;
    EXPECT_EQ(step(0x0900000D, kEnded), 2u);
    EXPECT_EQ(anim_->call(0).args[0], k.follow_up) << k.value;
  }
}

TEST_F(ThreeTimerMode0Test, WaitUsesTheFarReachWhenItIsSet) {
  // Only the far reach holds, so the walk request proves that 100 was asked for and not 25.
  yes_ = {100.0f};
  EXPECT_EQ(step(0x09000002, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reach", "Anim"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000029u);
  // With the far reach at zero the near reach of 25 is asked for instead. It does not hold here,
  // so no animation follows.
  stf32(kObj + 1044, 0.0f);
  EXPECT_EQ(step(0x09000002, 0), 2u);
  EXPECT_EQ(reach_->call(0).arg_f32(0), 25.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reach"}));
}

TEST_F(ThreeTimerMode0Test, WatchWalksHomeWhenTheCharacterIsAwayAndTheHomeIsFar) {
  // No reach holds and 1.5 is beyond the arrival distance, the two conditions for going home. The
  // log also shows that the pause timer is not touched in that frame.
  home_->returns_st0(1.5);
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look", "Reach", "Home", "Target", "Anim"}));
  EXPECT_EQ(home_->call(0).args[0], kObj + 672);
  EXPECT_EQ(target_point(0), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000029u);
  EXPECT_EQ(std::bit_cast<float>(anim_->call(0).args[1]), 1.0f);
  // At the arrival distance itself the object stays and goes on with the pause.
  home_->returns_st0(1.0);
  timer_->returns(0);
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look", "Reach", "Home", "Timer"}));
  EXPECT_EQ(timer_->call(0).ecx, kObj + 1056);
}

TEST_F(ThreeTimerMode0Test, WatchCutsThePauseShortOnlyAfterAnAimedActionOrPatrol) {
  yes_ = {25.0f, 20.25f};
  timer_->returns(0);
  // Six seconds are left, so the check afterwards can tell an untouched pause from one that was
  // cut.
  put_floats(kObj + 1056, {6.0f, 1.0f});
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look", "Reach", "Timer"}));
  EXPECT_EQ(ldf32(kObj + 1056), 6.0f);
  // With the flag set, the close reach is asked for as a second question, and the remaining time
  // drops to zero.
  st32(kObj + 1100, 1);
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look", "Reach", "Timer", "Reach"}));
  EXPECT_EQ(reach_->call(1).arg_f32(0), 20.25f);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
}

TEST_F(ThreeTimerMode0Test, WatchDecidesBetweenAimStrikeAndPatrol) {
  // An anim of 0 stands for no request. next_after is the patrol index expected after the frame,
  // also where it should not have moved.
  struct Case {
    const char* name;
    std::set<float> yes;
    double ground;
    float char_y;
    uint32_t patrols, next;
    uint32_t anim;
    float pause;
    uint32_t cut_short;
    uint32_t next_after;
  };
  const std::vector<Case> cases = {
      {"far reach, beyond L", {25.0f, 100.0f}, 36.5, 4.0f, 0, 0, 0x09000194, 10.0f, 1, 0},
      {"far reach, at L: strike", {25.0f, 100.0f}, 36.0, 4.0f, 0, 0, 0, 0.0f, 0, 0},
      {"strike within S", {25.0f}, 8.0, 4.0f, 0, 0, 0x09000012, 3.0f, 0, 0},
      {"strike at S", {25.0f}, 9.0, 4.0f, 0, 0, 0, 0.0f, 0, 0},
      {"character at height U", {25.0f}, 8.0, 2.5f, 0, 0, 0, 0.0f, 0, 0},
      {"character at the height limit", {25.0f}, 8.0, 5.0f, 0, 0, 0, 0.0f, 0, 0},
      {"patrol to point 2, wrapping", {25.0f}, 30.0, 4.0f, 3, 2, 0x09000194, 10.0f, 1, 0},
      {"patrol to point 0", {25.0f}, 30.0, 2.0f, 3, 0, 0x09000194, 10.0f, 1, 1},
      {"patrol, at the near reach", {25.0f}, 25.0, 2.0f, 3, 1, 0, 0.0f, 0, 1},
  };
  for (const Case& k : cases) {
    yes_ = k.yes;
    ground_->returns_st0(k.ground);
    stf32(kCharScene + 204, k.char_y);
    st32(kObj + 1092, k.patrols);
    st32(kObj + 1096, k.next);
    put_floats(kObj + 1056, {0.0f, 1.0f});
    // Neither 0 nor 1, the two values the routine writes, so a flag that was left alone can be
    // told from one that was set.
    st32(kObj + 1100, 5);
    EXPECT_EQ(step(0x0900002A, 0), 2u) << k.name;
    if (k.anim == 0) {
      EXPECT_EQ(anim_->count(), 0u) << k.name;
      EXPECT_EQ(ld32(kObj + 1100), 5u) << k.name;
    } else {
      ASSERT_EQ(anim_->count(), 1u) << k.name;
      EXPECT_EQ(anim_->call(0).args[0], k.anim) << k.name;
      // A new pause holds its length and the clock's 7.0 as its stamp.
      EXPECT_EQ(floats_at(kObj + 1056, 2), (std::vector<float>{k.pause, 7.0f})) << k.name;
      EXPECT_EQ(ld32(kObj + 1100), k.cut_short) << k.name;
    }
    EXPECT_EQ(ld32(kObj + 1096), k.next_after) << k.name;
    if (k.patrols != 0 && k.anim != 0) {
      // The target is the point at the old index, even though the stored index has already moved
      // on: index 2 of 3 gives point 2 and leaves 0.
      EXPECT_EQ(target_point(0), (std::vector<float>{100.0f + k.next, 0.0f, 200.0f + k.next, 1.0f})) << k.name;
    }
  }
  // With the far reach at zero the aimed action is not tried.
  stf32(kObj + 1044, 0.0f);
  // The fake would even say yes to a reach of zero, so the single Reach in the log shows that the
  // question was never put.
  yes_ = {25.0f, 0.0f};
  st32(kObj + 1092, 0);
  // Puts the character level with the object, which rules the strike out as well.
  stf32(kCharScene + 204, 2.0f);
  EXPECT_EQ(step(0x0900002A, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Look", "Reach", "Timer"}));
}

TEST_F(ThreeTimerMode0Test, StrikeHitsTheCharacterStandingAboveWithinReach) {
  ground_->returns_st0(8.0);
  EXPECT_EQ(step(0x09000012, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Ground", "Report", "Contact"}));
  EXPECT_EQ(ground_->call(0).args[0], kScene + 200);
  EXPECT_EQ(contact_->call(0).ecx, kChar);
  // The word order is kind, two small constants, the object's position, the way to the character,
  // the scale, the reported value and a final zero. The way is (4, 4, 6, 1) minus (10, 2, 20, 1),
  // which is (-6, 2, -14, 0).
  std::vector<uint32_t> want = {0x20, 0, 1,
                                std::bit_cast<uint32_t>(10.0f), std::bit_cast<uint32_t>(2.0f),
                                std::bit_cast<uint32_t>(20.0f), std::bit_cast<uint32_t>(1.0f),
                                std::bit_cast<uint32_t>(-6.0f), std::bit_cast<uint32_t>(2.0f),
                                std::bit_cast<uint32_t>(-14.0f), std::bit_cast<uint32_t>(0.0f),
                                std::bit_cast<uint32_t>(10.0f), 0x77, 0};
  EXPECT_EQ(contact_words_, want);
  stf32(kCharScene + 204, 6.0f);  // 4.0 above: beyond the object's limit
  EXPECT_EQ(step(0x09000012, kHitMoment), 2u);
  // The height test fails first, so not even the ground distance is asked for.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(step(0x09000012, kEnded), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
}

TEST_F(ThreeTimerMode0Test, WalkLooksRoundInReachOrOnArrival) {
  struct Case {
    bool in_reach;
    double distance;
    size_t requests;
  };
  // Reach and arrival are separate tests, so both together give two requests. A distance of
  // exactly 1.0 is not yet an arrival.
  for (const Case& k : {Case{false, 5.0, 0}, Case{true, 5.0, 1}, Case{false, 0.5, 1}, Case{true, 0.5, 2},
                        Case{false, 1.0, 0}}) {
    yes_ = k.in_reach ? std::set<float>{25.0f} : std::set<float>{};
    to_target_->returns_st0(k.distance);
    EXPECT_EQ(step(0x09000029, 0), 2u);
    EXPECT_EQ(turn_->count(), 1u);
    EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
    // Moving and measuring the distance happen in every case, whether or not a request was made.
    EXPECT_EQ(move_->count(), 1u);
    EXPECT_EQ(to_target_->count(), 1u);
    ASSERT_EQ(anim_->count(), k.requests) << k.distance;
    for (size_t i = 0; i < k.requests; ++i) EXPECT_EQ(anim_->call(i).args[0], 0x09000193u);
  }
}

TEST_F(ThreeTimerMode0Test, ATableWordNamingNoBodyGoesOnAtThatAddress) {
  auto& stray = fake(kStray, "Stray").returns(0x4321);
  // Entry 6 serves the ids without an action, and 0x09000020 is one of them, so the frame jumps to
  // the stray address.
  st32(guest_data::ThreeTimerObject_UpdateMode0_JumpTable + 4 * 6, kStray);
  // The result is whatever the jump's target left in EAX, not the usual 2, and the event stays set
  // because the end of the routine is skipped.
  EXPECT_EQ(step(0x09000020, kEnded), 0x4321u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stray"}));
  EXPECT_EQ(stray.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 588), kEnded);
}

}  // namespace three_timer_mode0_test
