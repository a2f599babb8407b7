/*
 * Runs the guest function TwoModeAttacker_StepMode1 on an object laid out by hand in guest memory,
 * with its callees replaced by fakes that log their calls. The fixture writes the dispatch tables,
 * virtual tables, positions and float constants the function reads. The step() helper then plants
 * an animation id and an event, makes one call and hands back EAX. The tests compare the call log,
 * the arguments and the event word at +588 for each animation. A result of 2 is the usual outcome,
 * and the defeat body returns -1 instead.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace two_mode_step1_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x5D0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVt = 0x5D2000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kStray = 0x5E0000;  // a table word that names none of the bodies

// Event words planted at +588. Most bodies tested here request their next animation on kEnded,
// while kHitMoment triggers the aim and the strike.
constexpr uint32_t kEnded = 0x16000004;
constexpr uint32_t kHitMoment = 0x16000008;

// The bodies as the title's tables name them.
constexpr uint32_t body(uint32_t offset) { return guest_addr::TwoModeAttacker_StepMode1 + offset; }
// Offsets of the case bodies from the function's entry. The jump-table words must equal these
// addresses for the matching body to run; a word that matches none is taken as an address to
// continue at, as the last test shows.
constexpr uint32_t kWait = body(0x3B), kMoving = body(0x7B), kNone = body(0x11C), kAimed = body(0x132),
                   kStrike = body(0x18E), kComeOut = body(0x2C5), kStanding = body(0x2FC),
                   kStepping = body(0x42F), kDefeat = body(0x49D);

class TwoModeStep1Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // First table (0x09000002..0x09000027): 02 wait, 13 moving, 27 aimed, 12 strike, the rest none.
    put_words(guest_data::TwoModeAttacker_StepMode1_JumpTable, {kWait, kMoving, kNone, kAimed, kStrike});
    // Dispatch has two stages: id minus 0x09000002 picks an index byte, and that byte picks a
    // jump-table word. The 38 bytes start at 2, the kNone entry, and four are then overwritten.
    // For example, id 0x09000027 gives offset 0x25, byte 3 and so kAimed.
    for (uint32_t k = 0; k <= 37; ++k) st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex + k, 2);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex + 0x00, 0);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex + 0x11, 1);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex + 0x25, 3);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex + 0x10, 4);
    // Second table (0x0900002A..0x09000117): 2A standing, 117 come out, E0 stepping, 73 defeat.
    put_words(guest_data::TwoModeAttacker_StepMode1_JumpTable6E3F0, {kNone, kComeOut, kStanding, kStepping, kDefeat});
    // Here offsets count from 0x0900002A and the default byte is 0, because this table keeps kNone
    // first. The range is 0x117 - 0x2A = 237, so 238 bytes are needed. Id 0x090000E0 gives offset
    // 0xB6, byte 3 and so kStepping.
    for (uint32_t k = 0; k <= 237; ++k) st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex6E404 + k, 0);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex6E404 + 0x00, 2);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex6E404 + 0xED, 1);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex6E404 + 0xB6, 3);
    st8(guest_data::TwoModeAttacker_StepMode1_CaseIndex6E404 + 0x49, 4);

    // The function reads its float constants from guest memory, so they must be planted before a
    // step. The clock gets the distinct value 7.0 so that the re-armed cooldown can be recognised
    // by it.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::Float_30ADE0, 3.0f);
    stf32(guest_data::GameClock, 7.0f);

    // Virtual slots are four bytes wide. The highest slot used, 121, ends below 0x5D0200, so the
    // fakes' code addresses from 0x5D1000 up do not overlap the table.
    st32(kObj, kVt);
    st32(kVt + 32 * 4, 0x5D1010);
    st32(kVt + 34 * 4, 0x5D1000);
    st32(kVt + 35 * 4, 0x5D1004);
    st32(kVt + 121 * 4, 0x5D100C);
    report_ = &fake(0x5D1010, "Report").returns(0x77);
    // The pops value is the number of argument bytes the callee removes: 4 for one word, 16 for a
    // four-float vector passed by value. The 0.5 left in ST0 has to be consumed by the caller, or
    // the x87 check in step() fails.
    turn_ = &fake(0x5D1000, "Turn").pops(4).returns_st0(0.5);
    fake(0x5D1004, "Appear").returns_st0(0.5);
    aim_ = &fake(0x5D100C, "Aim").pops(16);
    st32(kChar, kCharVt);
    st32(kCharVt + 122 * 4, 0x5D2100);
    // The 14 words (56 bytes) are read while the call is running, since they are popped on return.
    // The +4 skips the return address.
    contact_ = &fake(0x5D2100, "Contact").pops(56).does([this](GuestContext&, const FakeCall& k) {
      contact_words_.clear();
      for (uint32_t i = 0; i < 14; ++i) contact_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    put_floats(kCharScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    // The wait body passes the first float, 9.0, to the reach test; the plain standing pattern
    // passes the second, 25.0.
    put_floats(kObj + 1036, {9.0f, 25.0f});
    st32(kObj + 1032, kRecord);
    st32(kObj + 1068, 0x50000007);

    // Answers yes when the argument exactly equals one of the two chosen values, so a test can
    // grant one reach and refuse another within the same step.
    reach_ = &fake(guest_addr::Object_CharacterWithinRadius, "Reach").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      float r = std::bit_cast<float>(k.args[0]);
      g.g_eax = (r == reach_yes_a_ || r == reach_yes_b_) ? 1 : 0;
    });
    zone_ = &fake(guest_addr::Object_CharacterInReach, "Zone").returns(0);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    gmask_ = &fake(guest_addr::Object_SetModelGroupMask, "ModelMask").pops(4);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    mode_ = &fake(guest_addr::GameObject_SetModeAndStep, "Mode").pops(4);
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    move_ = &fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    // The argument is the address of a vector, so its four floats are copied during the call
    // rather than read afterwards.
    inside_ = &fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      probe_ = floats_at(k.args[0], 4);
      g.g_eax = inside_answer_;
    });
    value_ = &fake(guest_addr::GameObject_GetModelValueSlot, "Value").returns_st0(0.0);
    marker_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Marker");
    drop_ = &fake(guest_addr::RandomDirectionAndIdChoice, "Drop");
  }

  // Runs one step with a fresh call log. Other guest memory carries over between steps, so a test
  // that changes a position, yaw or timer must reset it itself. The x87 top must come back
  // unchanged, which shows that float results were popped even where they are not used.
  uint32_t step(uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(TwoModeAttacker_StepMode1, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }

  // The bodies ask for positive radii, so -1 means that no reach is granted.
  float reach_yes_a_ = -1.0f, reach_yes_b_ = -1.0f;
  uint32_t inside_answer_ = 1;
  std::vector<float> probe_;
  std::vector<uint32_t> contact_words_;
  FakeGuestFunction *report_, *turn_, *aim_, *contact_, *reach_, *zone_, *anim_, *gmask_, *flags_, *mode_, *timer_,
      *move_, *inside_, *value_, *marker_, *drop_;
};

// Covers both ends of the tables, the gap between them at 0x29, two ids inside them that map to
// kNone, and an id with a different top byte.
TEST_F(TwoModeStep1Test, IdsOutsideTheTablesAndTheNoneEntryOnlyClearTheEvent) {
  for (uint32_t id : {0x09000001u, 0x09000118u, 0x09000029u, 0x09000003u, 0x09000050u, 0x0A000002u}) {
    EXPECT_EQ(step(id, kEnded), 2u) << std::hex << id;
    EXPECT_TRUE(call_log().empty()) << std::hex << id;
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
}

// Id 0x28 lies between the two tables, so it is handled apart from them. The return address
// expected is the entry plus 1, which ties the request to one particular call site.
TEST_F(TwoModeStep1Test, HitAnimationReturnsToStandingWhenItEnds) {
  EXPECT_EQ(step(0x09000028, kHitMoment), 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(step(0x09000028, kEnded), 2u);
  ASSERT_EQ(anim_->count(), 1u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(anim_->call(0).args[1], 0u);
  EXPECT_EQ(anim_->call(0).args[2], 0u);
  EXPECT_EQ(anim_->call(0).ret, guest_addr::TwoModeAttacker_StepMode1 + 1);
}

TEST_F(TwoModeStep1Test, WaitComesOutWhenTheCharacterIsWithinTheAppearReach) {
  EXPECT_EQ(step(0x09000002, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reach"}));
  EXPECT_EQ(reach_->call(0).ecx, kObj);
  EXPECT_EQ(std::bit_cast<float>(reach_->call(0).args[0]), 9.0f);
  reach_yes_a_ = 9.0f;
  EXPECT_EQ(step(0x09000002, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Reach", "Appear", "Anim", "ModelMask"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x09000117u);
  EXPECT_EQ(gmask_->call(0).args[0], 0x41u);
}

// The probe is skipped once the animation has ended, since the change to 0x090000E0 is then due
// anyway. Before that, a point outside the area forces the same change early, and the hit moment
// counts as not ended.
TEST_F(TwoModeStep1Test, MovingChecksThePointAheadInsideTheArea) {
  struct Case {
    uint32_t event, inside;
    bool probed, requested;
  };
  for (const Case& k : {Case{0, 1, true, false}, Case{0, 0, true, true}, Case{kEnded, 1, false, true},
                        Case{kHitMoment, 1, true, false}}) {
    inside_answer_ = k.inside;
    EXPECT_EQ(step(0x09000013, k.event), 2u);
    EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.01f);
    EXPECT_EQ(move_->count(), 1u);
    EXPECT_EQ(inside_->count(), k.probed ? 1u : 0u);
    EXPECT_EQ(anim_->count(), k.requested ? 1u : 0u);
    if (k.requested) {
      EXPECT_EQ(anim_->call(0).args[0], 0x090000E0u);
      EXPECT_EQ(std::bit_cast<float>(anim_->call(0).args[1]), 1.0f);
      EXPECT_EQ(anim_->call(0).args[2], 0u);
    }
  }
  // Facing yaw 0 the point lies 4.0 towards -z; facing pi it lies 4.0 towards +z.
  inside_answer_ = 1;
  // At yaw 0, z is 20 - 4 = 16; at pi it is 20 + 4 = 24. The sine of the float pi is about
  // -8.7e-8, which moves x by less than half a float step at 10, so x still stores as exactly
  // 10.0.
  step(0x09000013, 0);
  EXPECT_EQ(inside_->call(0).ecx, kRecord);
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 16.0f, 1.0f}));
  stf32(kScene + 220, std::numbers::pi_v<float>);
  step(0x09000013, 0);
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 24.0f, 1.0f}));
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Move", "Inside"}));
}

TEST_F(TwoModeStep1Test, ThePointAheadKeepsTheSineProductsOnTheX87Stack) {
  // x - 4 sin yaw and z - 4 cos yaw with sine, cosine and products kept. Expected bits from exact
  // fractions, each step rounded to 53 or 24 bits, sine and cosine of the C library (yaw below
  // pi/4), the stores to floats.
  put_floats(kScene + 200, {0x1.197128p+3f, 2.0f, 0x1.49e7fcp+4f, 1.0f});
  stf32(kScene + 220, 0x1.55fff6p-1f);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  // Bits 8 and 9 of the control word set the x87 precision. 0x037F has both set and is held to
  // 53-bit steps here; 0x007F clears both for 24-bit steps. The expected results differ in the
  // last bit, so rounding at the wrong point fails at least one case.
  for (const Case& k : {Case{0x037F, 0x40CA28E9, 0x418BD49B}, Case{0x007F, 0x40CA28E8, 0x418BD49A}}) {
    c.g_fpu_cw = k.cw;
    step(0x09000013, 0);
    ASSERT_EQ(probe_.size(), 4u);
    EXPECT_EQ(bits(probe_[0]), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(probe_[2]), k.z) << std::hex << k.cw;
  }
}

// The turn runs on all three events. The hit moment passes the character's position by value and
// requests no animation; the end goes back to 0x0900002A without aiming.
TEST_F(TwoModeStep1Test, AimedBodyAimsAtTheCharacterAtTheHitMoment) {
  EXPECT_EQ(step(0x09000027, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Aim"}));
  EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
  EXPECT_EQ(std::vector<float>({aim_->call(0).arg_f32(0), aim_->call(0).arg_f32(1), aim_->call(0).arg_f32(2),
                                aim_->call(0).arg_f32(3)}),
            (std::vector<float>{4.0f, 5.0f, 6.0f, 1.0f}));
  EXPECT_EQ(step(0x09000027, kEnded), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Anim"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(step(0x09000027, 0), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn"}));
}

// Report has to run before Contact because its result, 0x77, is one of Contact's arguments. The
// difference is character minus object: 4 - 10 = -6, 5 - 2 = 3, 6 - 20 = -14, and 1 - 1 = 0 for
// the fourth component.
TEST_F(TwoModeStep1Test, StrikeHandsTheCharacterTheObjectPositionAndTheDifference) {
  EXPECT_EQ(step(0x09000012, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Report", "Contact"}));
  EXPECT_EQ(report_->call(0).ecx, kObj);
  EXPECT_EQ(contact_->call(0).ecx, kChar);
  std::vector<uint32_t> want = {0x20,
                                0,
                                1,
                                std::bit_cast<uint32_t>(10.0f),
                                std::bit_cast<uint32_t>(2.0f),
                                std::bit_cast<uint32_t>(20.0f),
                                std::bit_cast<uint32_t>(1.0f),
                                std::bit_cast<uint32_t>(-6.0f),
                                std::bit_cast<uint32_t>(3.0f),
                                std::bit_cast<uint32_t>(-14.0f),
                                std::bit_cast<uint32_t>(0.0f),
                                std::bit_cast<uint32_t>(10.0f),
                                0x77,
                                0};
  EXPECT_EQ(contact_words_, want);
  EXPECT_EQ(step(0x09000012, kEnded), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Turn", "Anim"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
}

TEST_F(TwoModeStep1Test, ComeOutStandsAndSetsTheFlagsWhenItEnds) {
  EXPECT_EQ(step(0x09000117, 0), 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(step(0x09000117, kEnded), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Flags", "Mode"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(flags_->call(0).args[0], 63u);
  EXPECT_EQ(mode_->call(0).args[0], 0u);
}

TEST_F(TwoModeStep1Test, StandingChoosesOneAttackPerCooldown) {
  struct Case {
    const char* name;
    uint8_t marks;
    uint32_t timer_out, zone;
    float yes_a, yes_b;
    uint32_t inside;
    uint32_t chosen;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"cooldown runs", 0, 0, 0, 25.0f, -1.0f, 1, 0, {"Turn", "Timer"}},
      {"plain: attack reach", 0, 1, 0, 25.0f, -1.0f, 1, 0x09000027, {"Turn", "Timer", "Reach", "Anim"}},
      {"plain: out of reach", 0, 1, 0, -1.0f, -1.0f, 1, 0, {"Turn", "Timer", "Reach"}},
      {"marked: zone and inside", 1, 1, 1, -1.0f, -1.0f, 1, 0x090000E0, {"Turn", "Timer", "Zone", "Inside", "Anim"}},
      {"marked: wide reach and inside", 1, 1, 0, 196.0f, -1.0f, 1, 0x090000E0,
       {"Turn", "Timer", "Zone", "Reach", "Inside", "Anim"}},
      {"marked: outside, jab reach", 1, 1, 1, 16.0f, -1.0f, 0, 0x09000012,
       {"Turn", "Timer", "Zone", "Inside", "Reach", "Anim"}},
      {"marked: far, jab reach", 1, 1, 0, 16.0f, -1.0f, 1, 0x09000012, {"Turn", "Timer", "Zone", "Reach", "Reach", "Anim"}},
      {"marked: nothing", 1, 1, 1, -1.0f, -1.0f, 0, 0, {"Turn", "Timer", "Zone", "Inside", "Reach"}},
  };
  for (const Case& k : cases) {
    st8(kObj + 560, k.marks);
    timer_->returns(k.timer_out);
    zone_->returns(k.zone);
    reach_yes_a_ = k.yes_a;
    reach_yes_b_ = k.yes_b;
    inside_answer_ = k.inside;
    // Seeded again for each case because a chosen attack re-arms the timer to 4.0 and the clock's
    // 7.0. With no choice the two floats must stay as they were.
    put_floats(kObj + 1044, {0.25f, 3.0f});
    EXPECT_EQ(step(0x0900002A, 0), 2u) << k.name;
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(timer_->call(0).ecx, kObj + 1044) << k.name;
    if (k.chosen != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.chosen) << k.name;
      EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{4.0f, 7.0f})) << k.name;
    } else {
      EXPECT_EQ(floats_at(kObj + 1044, 2), (std::vector<float>{0.25f, 3.0f})) << k.name;
    }
  }
  // The marked pattern probes 3.0 ahead (the title's look-ahead of the standing body).
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 17.0f, 1.0f}));
}

// The value is fetched once to decide on turning and again at the end to pick the successor: 0
// leads to 0x09000011, anything else to 0x0900002A. An x87 compare sets its equal flag for NaN
// too, so the NaN case checks that unordered counts as equal to neither 1 nor 0.
TEST_F(TwoModeStep1Test, SteppingTurnsAtValueOneAndPicksItsSuccessorByTheValue) {
  struct Case {
    double value;
    uint32_t event;
    bool turns;
    uint32_t next;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Case& k : {Case{1.0, 0, true, 0}, Case{0.0, 0, false, 0}, Case{0.0, kEnded, false, 0x09000011},
                        Case{1.0, kEnded, true, 0x0900002A}, Case{2.0, kEnded, false, 0x0900002A},
                        Case{nan, kEnded, false, 0x0900002A}}) {
    value_->returns_st0(k.value);
    EXPECT_EQ(step(0x090000E0, k.event), 2u);
    EXPECT_EQ(turn_->count(), k.turns ? 1u : 0u) << k.value;
    EXPECT_EQ(move_->count(), 1u);
    EXPECT_EQ(value_->count(), k.event == kEnded ? 2u : 1u);
    EXPECT_EQ(anim_->count(), k.next != 0 ? 1u : 0u);
    if (k.next != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.next) << k.value;
    }
  }
}

// The position travels by value as words 0 to 3, followed by the id from +1068, the constant 2 and
// the yaw. Unlike the none entry, this body returns -1 and leaves the event word uncleared.
TEST_F(TwoModeStep1Test, DefeatSpawnsLeavesItsDropAndEnds) {
  stf32(kScene + 220, 1.5f);
  EXPECT_EQ(step(0x09000073, 0), 2u);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(step(0x09000073, kEnded), 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Marker", "Drop"}));
  EXPECT_EQ(marker_->call(0).args[0], 0x0400006Au);
  EXPECT_EQ(marker_->call(0).args[1], kScene);
  EXPECT_EQ(marker_->call(0).args[2], 0u);
  const FakeCall& d = drop_->call(0);
  EXPECT_EQ((std::vector<float>{d.arg_f32(0), d.arg_f32(1), d.arg_f32(2), d.arg_f32(3)}),
            (std::vector<float>{10.0f, 2.0f, 20.0f, 1.0f}));
  EXPECT_EQ(d.args[4], 0x50000007u);
  EXPECT_EQ(d.args[5], 2u);
  EXPECT_EQ(d.arg_f32(6), 1.5f);
  EXPECT_EQ(ld32(kObj + 588), kEnded);
}

// Id 0x50 gives offset 0x26, whose index byte is 0, so replacing entry 0 redirects it. The stray
// target's EAX comes back unchanged and the event stays set, so nothing from the none body runs
// after it.
TEST_F(TwoModeStep1Test, ATableWordNamingNoBodyGoesOnAtThatAddress) {
  auto& stray = fake(kStray, "Stray").returns(0x1234);
  st32(guest_data::TwoModeAttacker_StepMode1_JumpTable6E3F0, kStray);  // the second table's entry 0
  EXPECT_EQ(step(0x09000050, kEnded), 0x1234u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stray"}));
  EXPECT_EQ(stray.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 588), kEnded);
}

}  // namespace two_mode_step1_test
