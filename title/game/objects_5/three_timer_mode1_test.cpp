/*
 * Runs one game object's per-frame update in emulated guest memory and checks which routines it
 * calls, what it returns and which object fields it changes. The fixture writes the object, its
 * scene node, the character, the constants and two jump tables at fixed addresses, and replaces
 * the callees with logging fakes that answer from fixture fields. A test sets those answers, then
 * step() stores a state ID and an event, makes one call and leaves a call log to compare in order.
 * Guest memory carries over between steps of one test, so the case loops rewrite the fields they
 * depend on.
 */
#include <bit>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_float_objects.h"

namespace three_timer_mode1_test {

// These are guest addresses, not host pointers. The blocks lie far enough apart that the largest
// offset used in one, such as kObj + 1928, stays clear of the next, so a new field can be added
// without overlapping another block.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVt = 0x5D0000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x512000;
constexpr uint32_t kRegion = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kCharVt = 0x5D2000;
constexpr uint32_t kCharScene = 0x531000;
constexpr uint32_t kStray = 0x5E0000;

// Event words that step() stores at +588. The first lets a state move on to its successor, the
// second is the moment at which a strike or aimed action takes effect.
constexpr uint32_t kEnded = 0x16000004;
constexpr uint32_t kHitMoment = 0x16000008;
// A timer is two floats, the remaining time and the game clock when it was armed, so the three lie
// 8 bytes apart. Arming one for 3.0 at clock 7.0 leaves {3.0, 7.0}; stopping one writes zero to
// the first float.
constexpr uint32_t kPause = kObj + 1056, kWatch = kObj + 1064, kReaim = kObj + 1072;

// Gives the guest address of a point inside the routine. The jump tables hold such addresses, and
// building them from the symbol keeps them valid if the routine's base changes.
constexpr uint32_t body(uint32_t offset) { return guest_addr::ThreeTimerObject_UpdateMode1 + offset; }
// The words of both jump tables. kDone is shared by the two, as the target for IDs that have no
// action of their own.
constexpr uint32_t kWatchState = body(0x51), kWander = body(0x2C2), kFollowUp = body(0x54D), kGuard = body(0x597),
                   kShortStrike = body(0xA4B), kStrikeS = body(0xB99), kChase = body(0xBF0),
                   kWatchReset = body(0xF22), kDone = body(0x13FE), kDrop = body(0xFBF), kTumble = body(0xFEB),
                   kEnd = body(0x103C), kSettle = body(0x13DE);

// The test's first table: 02 watch, 11 wander, 0D follow-up, 2A guard, 12 and 27 short strike,
// 13 strike S, 03 chase, 29 watch reset, the rest done.
constexpr uint32_t kAnimWatch = 0x09000002, kAnimWander = 0x09000011, kAnimFollowUp = 0x0900000D,
                   kAnimGuard = 0x0900002A, kAnimJab = 0x09000012, kAnimLunge = 0x09000027,
                   kAnimStrikeS = 0x09000013, kAnimChase = 0x09000003, kAnimWatchReset = 0x09000029;

// Fixture for the tests below. SetUp builds a quiet default scene: the character is beyond the
// strike limits, no reach or region check holds, the way ahead is clear and the target point is
// not yet reached. A test then changes just the answers that its case is about.
class ThreeTimerMode1Test : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Dispatch takes two lookups: the state ID selects a byte in the case index, and that byte
    // selects one of these nine words. The order here must therefore match the numbers 0 to 8
    // written into the index below.
    put_words(guest_data::ThreeTimerObject_UpdateMode1_JumpTable,
              {kWatchState, kWander, kFollowUp, kGuard, kShortStrike, kStrikeS, kChase, kWatchReset, kDone});
    // The index covers IDs 0x09000002 to 0x0900002A, which makes 0x29 bytes. All start as 8, the
    // kDone word, and the listed IDs then get their own number. For example kAnimLunge lands at
    // 0x27 - 0x02 = 0x25 and holds 4, sharing its code with kAnimJab.
    for (uint32_t k = 0; k <= 0x28; ++k) st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex + k, 8);
    const std::vector<std::pair<uint32_t, uint8_t>> low = {
        {kAnimWatch, 0}, {kAnimWander, 1}, {kAnimFollowUp, 2}, {kAnimGuard, 3}, {kAnimJab, 4},
        {kAnimLunge, 4}, {kAnimStrikeS, 5}, {kAnimChase, 6}, {kAnimWatchReset, 7}};
    for (const auto& [id, k] : low) st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex + (id - 0x09000002), k);
    // The second table as the title gives it: 73, E0, 117, 129, every other ID done.
    put_words(guest_data::ThreeTimerObject_UpdateMode1_JumpTable6D534, {kEnd, kTumble, kDrop, kSettle, kDone});
    // Here the index is the ID minus 0x09000073, so E0 is at 0x6D, 117 at 0xA4 and 129 at 0xB6.
    // IDs such as 0x09000062 and 0x09000193 fall outside both index ranges, so their states are
    // not reached through a table.
    for (uint32_t k = 0; k <= 0xB6; ++k) st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex6D548 + k, 4);
    st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex6D548 + 0x00, 0);
    st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex6D548 + 0x6D, 1);
    st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex6D548 + 0xA4, 2);
    st8(guest_data::ThreeTimerObject_UpdateMode1_CaseIndex6D548 + 0xB6, 3);

    // The routine loads its constants from guest memory, so they must be written before a step.
    // The letters beside them are the short names that case names and comments below use, as in
    // "at U" or "K1 ahead".
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);       // H
    stf32(guest_data::FloatTwo, 2.0f);       // E
    stf32(guest_data::Float_3090D8, 0.5f);   // U
    stf32(guest_data::Float_30ADD4, 9.0f);   // S
    stf32(guest_data::Float_30ADDC, 16.0f);  // Q
    stf32(guest_data::Float_30ADD8, 0.3f);   // V
    stf32(guest_data::FloatTenth, 0.1f);     // R
    stf32(guest_data::FloatHalfPi, 1.5707964f);   // G
    stf32(guest_data::FloatSixthPi, 0.5235988f);  // F
    stf32(guest_data::Float_30A208, 1.5f);   // K1
    stf32(guest_data::FloatThree, 3.0f);     // K2
    // Differs from the 1.0 that the cases store as a timer's second float, so a timer armed during
    // the step shows 7.0 there and can be told from one left alone.
    stf32(guest_data::GameClock, 7.0f);

    st32(kObj, kVt);
    const std::vector<std::pair<uint32_t, uint32_t>> slots = {{32, 0x5D1010}, {34, 0x5D1000}, {35, 0x5D1004},
                                                              {40, 0x5D1014}, {58, 0x5D1018}, {60, 0x5D101C},
                                                              {77, 0x5D1020}, {121, 0x5D100C}};
    // Virtual calls go through the word at the object's start and then 4 bytes per slot, so slot
    // 34 is read from kVt + 136. A slot missing from the list has no fake behind it.
    for (const auto& [slot, at] : slots) st32(kVt + 4 * slot, at);
    report_ = &fake(0x5D1010, "Report").returns(0x77);
    // pops() gives the bytes of arguments the callee removes from the stack: 4 for one word, 24
    // for the six words of "Act", 56 for the fourteen of "Contact". A wrong count would leave the
    // caller's stack pointer off after the call.
    look_ = &fake(0x5D1000, "Look").pops(4).returns_st0(0.5);
    face_ = &fake(0x5D1004, "Face").returns_st0(0.5);
    frame_ = &fake(0x5D1014, "Frame");
    ask58_ = &fake(0x5D1018, "Ask58").returns(0);
    ask60_ = &fake(0x5D101C, "Ask60").returns(0);
    frame_end_ = &fake(0x5D1020, "FrameEnd").pops(4);
    act_ = &fake(0x5D100C, "Act").pops(24);
    st32(kChar, kCharVt);
    st32(kCharVt + 122 * 4, 0x5D2100);
    // The fourteen argument words are copied while the call is in progress, because the stack
    // space may be reused once it returns. They start at esp + 4, past the return address.
    contact_ = &fake(0x5D2100, "Contact").pops(56).does([this](GuestContext&, const FakeCall& k) {
      contact_words_.clear();
      for (uint32_t i = 0; i < 14; ++i) contact_words_.push_back(ld32(k.esp + 4 + 4 * i));
    });
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    // The character is at (4, 4, 6) and the object at (10, 2, 20). The offset from object to
    // character is thus (-6, 2, -14), which shows up in the contact arguments, and the height
    // difference of 2.0 permits an upward strike.
    put_floats(kCharScene + 200, {4.0f, 4.0f, 6.0f, 1.0f});
    st32(kObj + 4, kScene);
    put_floats(kScene + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    stf32(kScene + 220, 0.0f);
    put_floats(kObj + 672, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kObj + 740, {7.0f, 8.0f, 9.0f, 1.0f});
    st32(kObj + 1032, kRegion);
    // The near and far reach that the routine passes to the reach check. Tests name these two
    // exact values in yes_ to say which of the checks holds.
    put_floats(kObj + 1040, {25.0f, 100.0f});
    st32(kObj + 1048, 0x1F);
    stf32(kObj + 1052, 3.0f);
    st32(kObj + 1108, 0x50000009);
    st32(kObj + 1112, 1);
    // Three patrol points of 16 bytes, told apart by their coordinates: index 1 is (101, 0, 201).
    // They stay out of use until a test sets the count at +1092 above zero.
    for (uint32_t i = 0; i < 3; ++i) put_floats(kObj + 1116 + 16 * i, {100.0f + i, 0.0f, 200.0f + i, 1.0f});

    // Answers by the exact limit asked about, not by a distance. A case can therefore make one
    // check hold and another fail, such as {100.0} for a character within the far reach but
    // outside the near one.
    reach_ = &fake(guest_addr::ThreeTimerObject_IsActiveCharacterInReach, "Reach").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) { g.g_eax = yes_.count(k.arg_f32(0)) ? 1 : 0; });
    region_ = &fake(guest_addr::Object_CharacterInReachUnlessBusy, "Region").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = region_answer_; });
    // The argument may be null, which asks for a direction with no particular goal. An empty
    // pick_target_ records that case; otherwise the four floats are copied for the test to
    // compare.
    pick_ = &fake(guest_addr::ThreeTimerObject_PickFreeDirection, "Pick").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          pick_target_ = k.args[0] != 0 ? floats_at(k.args[0], 4) : std::vector<float>{};
          g.g_eax = pick_answer_;
        });
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    // A timer whose remaining time is zero has run out, as the title's update answers.
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = (ld32(k.ecx) == 0 || timer_out_[k.ecx]) ? 1 : 0;
    });
    move_ = &fake(guest_addr::GameObject_MoveLocalAndSnap, "Move");
    value_ = &fake(guest_addr::GameObject_GetModelValueSlot, "Value").returns_st0(0.0);
    turn_ = &fake(guest_addr::GameObject_TurnTowardsTarget, "Turn").pops(4).returns_st0(0.25);
    target_ = &fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
    ground_ = &fake(guest_addr::GroundDistanceSqFromActiveCharacter, "Ground").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(ground_sq_); });
    // Wander can measure the distance twice in one step, so queued answers are used up first, in
    // order, and the default serves once the queue is empty.
    to_target_ = &fake(guest_addr::GameObject_DistanceToTargetOrCharacter, "ToTarget").does(
        [this](GuestContext& g, const FakeCall&) {
          double v = to_target_default_;
          if (!to_target_queue_.empty()) {
            v = to_target_queue_.front();
            to_target_queue_.pop_front();
          }
          g.fpush(v);
        });
    yaw_ = &fake(guest_addr::GameObject_YawFromTarget, "Yaw").returns_st0(0.75);
    angle_ = &fake(guest_addr::AngleDifference, "Angle").does(
        [this](GuestContext& g, const FakeCall&) { g.fpush(angle_answer_); });
    random_ = &fake(guest_addr::Random_Int, "Random").does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = random_answer_; });
    // Keeps the probed point as well as answering, since the position tested ahead of the object
    // is itself something the tests check.
    inside_ = &fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).does(
        [this](GuestContext& g, const FakeCall& k) {
          probe_ = floats_at(k.args[0], 4);
          g.g_eax = inside_answer_;
        });
    obstacles_ = &fake(guest_addr::ThreeTimerObject_TestObstacles, "Obstacles").pops(20).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = obstacle_answer_; });
    circle_ = &fake(guest_addr::PathAsset_InAnyCircle, "Circle").pops(4).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = circle_answer_; });
    marker_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Marker");
    drop_ = &fake(guest_addr::RandomDirectionAndIdChoice, "Drop");
  }

  // Runs one frame in the given state. The log is cleared first, so whatever a test inspects
  // afterwards belongs to this step alone, while timers, counters and the target persist from the
  // step before. Returns the routine's result.
  uint32_t step(uint32_t anim, uint32_t event) {
    clear_calls();
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    // Many fakes push a floating-point result. The stack top must be back where it was, which
    // proves the routine consumed each pushed value and left none behind on this path.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(ThreeTimerObject_UpdateMode1, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }

  // The requests of the last step: (animation, value).
  std::vector<std::pair<uint32_t, float>> requests() const {
    std::vector<std::pair<uint32_t, float>> out;
    for (const FakeCall& k : anim_->calls()) {
      // The third argument is expected to be zero in each request, so it is checked here and left
      // out of the returned pairs.
      EXPECT_EQ(k.args[2], 0u);
      out.emplace_back(k.args[0], std::bit_cast<float>(k.args[1]));
    }
    return out;
  }

  // The timers updated in the last step, in call order. They are known by the address passed in
  // ecx, so the result compares directly with kWatch, kPause and kReaim.
  std::vector<uint32_t> timers() const {
    std::vector<uint32_t> out;
    for (const FakeCall& k : timer_->calls()) out.push_back(k.ecx);
    return out;
  }

  std::vector<float> reaches() const {
    std::vector<float> out;
    for (const FakeCall& k : reach_->calls()) out.push_back(k.arg_f32(0));
    return out;
  }

  // Gives the object a target: the flag byte becomes 0x31 and the pointer refers to the point
  // stored in the object itself at +740.
  void set_target() {
    st8(kObj + 560, 0x31);
    st32(kObj + 736, kObj + 740);
  }
  // Clearing has to remove bits 0x30 and the pointer together while keeping bit 0x01. From 0x31
  // that leaves 0x01, so a clear that wiped the whole byte would fail here.
  bool target_cleared() const { return ld8(kObj + 560) == 0x01 && ld32(kObj + 736) == 0; }

  // Reach limits for which the reach check says yes. It is empty by default, which means the
  // character is out of reach at any limit.
  std::set<float> yes_;
  std::map<uint32_t, uint32_t> timer_out_;
  uint32_t region_answer_ = 0, pick_answer_ = 0, random_answer_ = 0;
  // The defaults describe a clear way ahead: the probed point is inside the region, and there is
  // no obstacle and no circle.
  uint32_t inside_answer_ = 1, obstacle_answer_ = 0, circle_answer_ = 0;
  // Chosen to trigger nothing: 30.0 lies beyond the strike limits, 0.1 is below the facing limits
  // 0.3 and 0.5235988, and 5.0 counts as not yet arrived.
  double ground_sq_ = 30.0, angle_answer_ = 0.1, to_target_default_ = 5.0;
  std::deque<double> to_target_queue_;
  std::vector<float> pick_target_, probe_;
  std::vector<uint32_t> contact_words_;
  // Borrowed pointers to the fakes registered in SetUp, kept so that tests can change answers and
  // read the recorded calls. The class does not free them.
  FakeGuestFunction *report_, *look_, *face_, *frame_, *ask58_, *ask60_, *frame_end_, *act_, *contact_, *reach_,
      *region_, *pick_, *anim_, *timer_, *move_, *value_, *turn_, *target_, *ground_, *to_target_, *yaw_, *angle_,
      *random_, *inside_, *obstacles_, *circle_, *marker_, *drop_;
};

using Log = std::vector<std::string>;
using Requests = std::vector<std::pair<uint32_t, float>>;

// The outer update asks slot 58 only with flag 0x01 and slot 60 only with flag 0x10. A yes from
// either returns 2 at once and leaves the stored state alone. Otherwise the camera axes and the
// frame call come first, then the routine for the mode, whose result is both stored at +944 and
// returned.
TEST_F(ThreeTimerMode1Test, UpdateRunsTheEarlyChecksTheCameraBlockAndTheMode) {
  auto& axes = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& mode0 = fake(guest_addr::ThreeTimerObject_UpdateMode0, "Mode0").returns(0xFFFFFFFFu);
  struct Case {
    const char* name;
    uint8_t flags;
    uint32_t ask58, ask60, mode;
    uint32_t result, state;
    Log log;
  };
  // In the "mode 1" row slot 58 would answer 0x100, but flag 0x01 is clear, so it is not asked. In
  // the "other mode" row no mode routine runs, and the 0x99 already stored at +944 is what comes
  // back.
  const std::vector<Case> cases = {
      {"slot 58 answers", 0x01, 1, 0, 0, 2, 0x99, {"Ask58"}},
      {"slot 60 answers", 0x11, 0, 1, 0, 2, 0x99, {"Ask58", "Ask60"}},
      {"mode 0", 0x11, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, {"Ask58", "Ask60", "Axes", "Frame", "Mode0"}},
      {"mode 1", 0x10, 0x100, 0, 1, 2, 2, {"Ask60", "Axes", "Frame", "FrameEnd"}},
      {"other mode", 0x00, 0, 0, 2, 0x99, 0x99, {"Axes", "Frame"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    st16(kObj + 608, k.flags);
    ask58_->returns(k.ask58);
    ask60_->returns(k.ask60);
    st32(kObj + 1112, k.mode);
    st32(kObj + 944, 0x99);
    // An ID outside both tables, so the mode 1 case adds nothing but its FrameEnd call to the log.
    st32(kObj + 964, 0x09000200);
    EXPECT_EQ(call_this(ThreeTimerObject_Update, kObj), 0) << k.name;
    EXPECT_EQ(c.g_eax, k.result) << k.name;
    EXPECT_EQ(ld32(kObj + 944), k.state) << k.name;
    EXPECT_EQ(call_log(), k.log) << k.name;
    if (axes.count() != 0) {
      EXPECT_EQ(axes.call(0).args[0], kObj + 1928);
    }
    if (mode0.count() != 0) {
      EXPECT_EQ(mode0.call(0).ecx, kObj);
    }
  }
}

TEST_F(ThreeTimerMode1Test, EveryOrdinaryFrameEasesTheRateAndEndsWithSlot77) {
  // The scene's first attachment item: list head at +316, the item 4 bytes before the node.
  st32(kScene + 316, kItem + 4);
  stf32(kItem + 248, 0.5f);
  st32(kObj + 1924, 6);
  // Mostly neighbours of real entries: 0x74 follows 0x73, 0xDF precedes 0xE0, 0x118 follows 0x117,
  // and 0x01 is just below the first table. A range check or index off by one would run a state
  // here and lengthen the log. The six frames also raise the counter at +1924 from 6 to 12.
  for (uint32_t id : {0x09000074u, 0x090000DFu, 0x09000118u, 0x09000200u, 0x09000001u, 0x09000020u}) {
    EXPECT_EQ(step(id, kEnded), 2u) << std::hex << id;
    EXPECT_EQ(call_log(), Log{"FrameEnd"});
    EXPECT_EQ(frame_end_->call(0).args[0], 4u);
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  EXPECT_EQ(ld32(kObj + 1924), 12u);
  // 0.5 + (1.0 - 0.5) x 0.1 = 0.55 after one frame.
  stf32(kItem + 248, 0.5f);
  step(0x09000200, 0);
  EXPECT_EQ(ldf32(kItem + 248), 0.55f);
  // Without an attachment, or without a scene object, nothing is eased but the frame still ends.
  for (uint32_t head : {0u, 4u}) {
    // A head of 4 is the trap: the item lies 4 bytes before the node, so 4 - 4 gives a null item
    // just as a head of 0 means an empty list. Both must be skipped.
    st32(kScene + 316, head);
    EXPECT_EQ(step(0x09000200, kEnded), 2u);
    EXPECT_EQ(call_log(), Log{"FrameEnd"});
  }
  st32(kObj + 4, 0);
  EXPECT_EQ(step(0x09000200, kEnded), 2u);
  EXPECT_EQ(call_log(), Log{"FrameEnd"});
  EXPECT_EQ(ld32(kObj + 588), 0u);
}

TEST_F(ThreeTimerMode1Test, TheRateStepStaysOnTheX87StackUntilTheSumIsStored) {
  // v + (1 - v) × 0.1 with the difference and the product kept. Expected bits from exact
  // fractions, each step rounded to 53 or 24 bits, the store to a float.
  st32(kScene + 316, kItem + 4);
  // The control word sets the precision: 0x007F rounds each step to 24 bits, 0x037F keeps the
  // wider result. The two answers differ in the last bit. Storing the difference or the product to
  // a float on the way would make the first row give the second row's bits.
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3E3CE6A7}, {0x007F, 0x3E3CE6A8}}) {
    c.g_fpu_cw = cw;
    stf32(kItem + 248, 0x1.8072e8p-4f);
    step(0x09000200, 0);
    EXPECT_EQ(ld32(kItem + 248), want) << std::hex << cw;
  }
}

// These states wait for the end event and then request one successor. The log shows which of them
// read the model value to choose, and which move the object each frame even while they wait.
TEST_F(ThreeTimerMode1Test, FollowUpStatesPickTheirSuccessorByTheValue) {
  struct Case {
    uint32_t anim;
    double value;
    uint32_t next;
    Log log;
  };
  // The value selects the branch: 0x62 goes to 0D at 0.0 but to 02 at 0.5, and 0xE0 goes to 02 at
  // 1.0 but to 11 at 2.0. Guard requests 0xE0 with exactly that 2.0.
  const std::vector<Case> cases = {
      {0x09000062, 0.5, 0x09000002, {"Move", "Value", "Anim", "FrameEnd"}},
      {0x09000062, 0.0, 0x0900000D, {"Move", "Value", "Anim", "FrameEnd"}},
      {0x090000E0, 1.0, 0x09000002, {"Move", "Value", "Anim", "FrameEnd"}},
      {0x090000E0, 2.0, 0x09000011, {"Move", "Value", "Anim", "FrameEnd"}},
      {0x09000117, 0.0, 0x09000062, {"Move", "Anim", "FrameEnd"}},
      {0x09000129, 0.0, 0x0900002A, {"Anim", "FrameEnd"}},
      {kAnimFollowUp, 0.0, 0x0900002A, {"Value", "Anim", "FrameEnd"}},
      {kAnimFollowUp, 1.0, 0x09000002, {"Value", "Anim", "FrameEnd"}},
      {kAnimWatchReset, 0.0, 0x0900002A, {"Anim", "FrameEnd"}},
  };
  for (const Case& k : cases) {
    value_->returns_st0(k.value);
    put_floats(kWatch, {2.0f, 1.0f});
    EXPECT_EQ(step(k.anim, kEnded), 2u);
    EXPECT_EQ(call_log(), k.log) << std::hex << k.anim;
    EXPECT_EQ(requests(), (Requests{{k.next, 0.0f}})) << std::hex << k.anim;
    // Watch reset is the one state here that stops the watch timer; the others must leave its 2.0
    // untouched.
    EXPECT_EQ(ldf32(kWatch), k.anim == kAnimWatchReset ? 0.0f : 2.0f);
    // Without the end event they wait (the moving ones still move).
    EXPECT_EQ(step(k.anim, kHitMoment), 2u);
    EXPECT_EQ(anim_->count(), 0u);
  }
}

// State 0x73 is the way out of the mode. When it ends it returns 0xFFFFFFFF, skips the slot 77
// call and leaves the event word in place, unlike the ordinary frames that return 2 and zero the
// event.
TEST_F(ThreeTimerMode1Test, EndStateLeavesItsDropWithoutEndingTheFrame) {
  struct Case {
    uint32_t event;
    double value;
    bool ends;
  };
  // The end event is tested first, so the value is not even read in the first row. Without it the
  // value decides: 2.0 ends the state, 1.0 keeps it running.
  for (const Case& k : {Case{kEnded, 0.0, true}, Case{0, 2.0, true}, Case{0, 1.0, false}}) {
    value_->returns_st0(k.value);
    uint32_t r = step(0x09000073, k.event);
    if (k.ends) {
      EXPECT_EQ(r, 0xFFFFFFFFu);
      EXPECT_EQ(call_log(), k.event == kEnded ? (Log{"Marker", "Drop"}) : (Log{"Value", "Marker", "Drop"}));
      EXPECT_EQ(ld32(kObj + 588), k.event);
      EXPECT_EQ(marker_->call(0).args[0], 0x0400006Au);
      const FakeCall& d = drop_->call(0);
      EXPECT_EQ((std::vector<float>{d.arg_f32(0), d.arg_f32(1), d.arg_f32(2), d.arg_f32(3)}),
                (std::vector<float>{10.0f, 2.0f, 20.0f, 1.0f}));
      EXPECT_EQ(d.args[4], 0x50000009u);
      EXPECT_EQ(d.args[5], 2u);
    } else {
      EXPECT_EQ(r, 2u);
      EXPECT_EQ(call_log(), (Log{"Value", "FrameEnd"}));
    }
  }
}

TEST_F(ThreeTimerMode1Test, TurnToFaceActsOnlyNearAndFacing) {
  struct Case {
    double ground, angle;
    Log log;
  };
  // The limit is a float, so its edge must be written as -0.3f widened to double. A plain -0.3 is
  // slightly smaller in size than the float 0.3 and would count as facing, which would miss the
  // boundary.
  const std::vector<Case> cases = {
      {15.0, -0.2, {"Ground", "Yaw", "Angle", "Face", "Anim", "FrameEnd"}},
      {16.0, 0.0, {"Ground", "FrameEnd"}},
      {15.0, static_cast<double>(-0.3f), {"Ground", "Yaw", "Angle", "FrameEnd"}},
      // Unordered: neither test holds, so the state acts.
      {std::nan(""), -0.2, {"Ground", "Yaw", "Angle", "Face", "Anim", "FrameEnd"}},
      {15.0, std::nan(""), {"Ground", "Yaw", "Angle", "Face", "Anim", "FrameEnd"}},
  };
  stf32(kScene + 220, 1.25f);
  for (const Case& k : cases) {
    ground_sq_ = k.ground;
    angle_answer_ = k.angle;
    EXPECT_EQ(step(0x0900013B, 0), 2u);
    EXPECT_EQ(call_log(), k.log) << k.ground << " " << k.angle;
  }
  // These look at the last case, where both tests were reached. The object's own yaw, 1.25, has to
  // be the first argument of the angle difference and the yaw to the target, 0.75, the second.
  EXPECT_EQ(ground_->call(0).args[0], kScene + 200);
  EXPECT_EQ(angle_->call(0).arg_f32(0), 1.25f);
  EXPECT_EQ(angle_->call(0).arg_f32(1), 0.75f);
  step(0x0900013B, 0);
  ground_sq_ = 1.0;
  angle_answer_ = 0.0;
  step(0x0900013B, 0);
  EXPECT_EQ(requests(), (Requests{{0x09000013, 0.0f}}));
}

// States 0x193 and 0x194 turn at rate 0.1 and act at the hit moment. The patrol count at +1092
// chooses what they aim at: with none it is the character's position, otherwise the stored target
// point. It also chooses the state that follows.
TEST_F(ThreeTimerMode1Test, AimedActionAimsAndReturnsToWatchWithPatrolPoints) {
  EXPECT_EQ(step(0x09000193, kEnded), 2u);
  EXPECT_EQ(call_log(), (Log{"Look", "Anim", "FrameEnd"}));
  EXPECT_EQ(std::bit_cast<float>(look_->call(0).args[0]), 0.1f);
  EXPECT_EQ(requests(), (Requests{{0x0900002A, 0.0f}}));

  EXPECT_EQ(step(0x09000194, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (Log{"Look", "Act", "FrameEnd"}));
  const FakeCall& a = act_->call(0);
  EXPECT_EQ((std::vector<float>{a.arg_f32(0), a.arg_f32(1), a.arg_f32(2), a.arg_f32(3)}),
            (std::vector<float>{4.0f, 4.0f, 6.0f, 1.0f}));
  EXPECT_EQ(a.args[4], 0x1Fu);
  EXPECT_EQ(a.args[5], 0u);
  EXPECT_EQ(step(0x09000194, kEnded), 2u);
  EXPECT_EQ(requests(), (Requests{{0x0900002A, 0.0f}}));

  st32(kObj + 1092, 2);
  set_target();
  // Four floats fill two timers at once, as kPause + 8 is kWatch. Both hold running times here, so
  // the zeros checked after the end event show that the state itself stopped them.
  put_floats(kPause, {4.0f, 1.0f, 5.0f, 1.0f});
  EXPECT_EQ(step(0x09000194, kHitMoment), 2u);
  EXPECT_EQ(call_log(), (Log{"Turn", "Act", "FrameEnd"}));
  EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
  const FakeCall& b = act_->call(0);
  EXPECT_EQ((std::vector<float>{b.arg_f32(0), b.arg_f32(1), b.arg_f32(2), b.arg_f32(3)}),
            (std::vector<float>{7.0f, 8.0f, 9.0f, 1.0f}));
  EXPECT_EQ(step(0x09000194, kEnded), 2u);
  EXPECT_EQ(requests(), (Requests{{0x09000029, 1.0f}}));
  EXPECT_TRUE(target_cleared());
  EXPECT_EQ(ld32(kPause), 0u);
  EXPECT_EQ(ld32(kWatch), 0u);
}

// The strike needs a height difference above 0.5 and below the object's own 3.0, and a squared
// ground distance below 9.0. The object is at height 2.0, so heights between 2.5 and 5.0 qualify
// and both ends are excluded.
TEST_F(ThreeTimerMode1Test, UpwardStrikeHitsOnlyWithinItsStrictLimits) {
  struct Case {
    const char* name;
    float char_y;
    double ground;
    bool strikes;
  };
  const std::vector<Case> cases = {
      {"within", 4.0f, 8.0, true},        {"at U", 2.5f, 8.0, false},  {"at the object's limit", 5.0f, 8.0, false},
      {"at S", 4.0f, 9.0, false},         {"below", 1.0f, 1.0, false},
  };
  for (const Case& k : cases) {
    stf32(kCharScene + 204, k.char_y);
    ground_sq_ = k.ground;
    EXPECT_EQ(step(0x090001B4, kHitMoment), 2u) << k.name;
    EXPECT_EQ(contact_->count(), k.strikes ? 1u : 0u) << k.name;
    EXPECT_EQ(anim_->count(), 0u) << k.name;
  }
  stf32(kCharScene + 204, 4.0f);
  ground_sq_ = 8.0;
  step(0x090001B4, kHitMoment);
  EXPECT_EQ(call_log(), (Log{"Move", "Look", "Ground", "Report", "Contact", "FrameEnd"}));
  // The contact arguments in order: three leading words, the object's position, the offset to the
  // character (4 - 10, 4 - 2, 6 - 20, 1 - 1), 10.0, the word returned by the "Report" call and a
  // zero.
  std::vector<uint32_t> want = {0x20, 0, 1,
                                std::bit_cast<uint32_t>(10.0f), std::bit_cast<uint32_t>(2.0f),
                                std::bit_cast<uint32_t>(20.0f), std::bit_cast<uint32_t>(1.0f),
                                std::bit_cast<uint32_t>(-6.0f), std::bit_cast<uint32_t>(2.0f),
                                std::bit_cast<uint32_t>(-14.0f), std::bit_cast<uint32_t>(0.0f),
                                std::bit_cast<uint32_t>(10.0f), 0x77, 0};
  EXPECT_EQ(contact_words_, want);
  // The end of the animation: back to idle with the re-aim pause of E + (7 mod 3) = 3.0 s.
  random_answer_ = 7;
  EXPECT_EQ(step(0x090001B4, kEnded), 2u);
  EXPECT_EQ(call_log(), (Log{"Move", "Look", "Anim", "Random", "FrameEnd"}));
  EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(requests(), (Requests{{0x0900002A, 0.0f}}));
  EXPECT_EQ(floats_at(kReaim, 2), (std::vector<float>{3.0f, 7.0f}));
  // The draw has to be treated as unsigned. As a signed number it would be -1, the remainder -1,
  // and the pause 1.0 instead of 2.0.
  random_answer_ = 0xFFFFFFFFu;  // 4294967295 mod 3 = 0: the pause is E itself
  step(0x090001B4, kEnded);
  EXPECT_EQ(ldf32(kReaim), 2.0f);
  EXPECT_EQ(step(0x090001B4, 0), 2u);
  EXPECT_EQ(call_log(), (Log{"Move", "Look", "FrameEnd"}));
}

// At the hit moment a strike lands only if the squared ground distance is strictly below the limit
// of that state: 12.25 for the jab, 20.25 for the lunge and 9.0 for strike S. The pairs sit just
// inside and exactly on each limit.
TEST_F(ThreeTimerMode1Test, StrikeStatesUseTheirReach) {
  struct Case {
    uint32_t anim;
    double ground;
    bool strikes;
  };
  for (const Case& k : {Case{kAnimJab, 12.0, true}, Case{kAnimJab, 12.25, false}, Case{kAnimLunge, 20.0, true},
                        Case{kAnimLunge, 20.25, false}, Case{kAnimStrikeS, 8.5, true}, Case{kAnimStrikeS, 9.0, false}}) {
    ground_sq_ = k.ground;
    EXPECT_EQ(step(k.anim, kHitMoment), 2u);
    EXPECT_EQ(contact_->count(), k.strikes ? 1u : 0u) << std::hex << k.anim << " " << k.ground;
    EXPECT_EQ(move_->count(), 1u);
  }
  // 5 mod 3 is 2, so the re-aim pause becomes 2.0 + 2 = 4.0, stamped with clock 7.0.
  random_answer_ = 5;
  for (uint32_t anim : {kAnimJab, kAnimStrikeS}) {
    EXPECT_EQ(step(anim, kEnded), 2u);
    EXPECT_EQ(call_log(), (Log{"Move", "Anim", "Random", "FrameEnd"}));
    EXPECT_EQ(floats_at(kReaim, 2), (std::vector<float>{4.0f, 7.0f}));
  }
}

// Watch tries its reactions in a fixed order: character in the region, near reach, far reach, a
// random patrol, and last the watch timer with a wander direction. The first that applies ends the
// search, so each log stops growing at the check that succeeded.
TEST_F(ThreeTimerMode1Test, WatchReactsToTheCharacterOrPicksAWanderDirection) {
  struct Case {
    const char* name;
    uint32_t region, pick;
    std::set<float> yes;
    uint32_t patrols, random;
    uint8_t flag;
    bool watch_out;
    uint32_t failed;
    Log log;
    Requests req;
  };
  // The patrol draw is taken mod 10 and needs at least 7 along with the flag at +1104: 17 gives 7
  // and acts, 16 gives 6 and falls through to the timer. The draw is made even when the flag is
  // clear.
  const std::vector<Case> cases = {
      {"region, picked", 1, 1, {}, 0, 0, 0, false, 0, {"Region", "Pick", "Anim", "FrameEnd"}, {{0x090000E0, 0.0f}}},
      {"region, no pick", 1, 0, {}, 0, 5, 0, false, 0, {"Region", "Pick", "Anim", "Random", "FrameEnd"},
       {{0x09000029, 0.0f}}},
      {"near reach", 0, 0, {25.0f}, 0, 5, 0, false, 0, {"Region", "Reach", "Anim", "Random", "FrameEnd"},
       {{0x09000029, 0.0f}}},
      {"far reach", 0, 0, {100.0f}, 0, 5, 0, false, 0, {"Region", "Reach", "Reach", "Anim", "FrameEnd"},
       {{0x09000029, 0.0f}}},
      {"patrol draw of 7", 0, 0, {}, 2, 17, 1, false, 0, {"Region", "Reach", "Reach", "Random", "Anim", "FrameEnd"},
       {{0x09000029, 0.0f}}},
      {"patrol draw of 6", 0, 0, {}, 2, 16, 1, false, 0, {"Region", "Reach", "Reach", "Random", "Timer", "FrameEnd"}, {}},
      {"draw of 7 without the flag", 0, 0, {}, 2, 7, 0, false, 0,
       {"Region", "Reach", "Reach", "Random", "Timer", "FrameEnd"}, {}},
      {"wander direction", 0, 1, {}, 0, 0, 0, true, 2, {"Region", "Reach", "Reach", "Timer", "Pick", "Anim", "FrameEnd"},
       {{0x09000062, 0.0f}}},
      {"third failed pick", 0, 0, {}, 0, 0, 0, true, 2, {"Region", "Reach", "Reach", "Timer", "Pick", "FrameEnd"}, {}},
      {"fourth failed pick", 0, 0, {}, 0, 0, 0, true, 3,
       {"Region", "Reach", "Reach", "Timer", "Pick", "Target", "Anim", "FrameEnd"}, {{0x09000062, 0.0f}}},
  };
  for (const Case& k : cases) {
    region_answer_ = k.region;
    pick_answer_ = k.pick;
    yes_ = k.yes;
    st32(kObj + 1092, k.patrols);
    random_answer_ = k.random;
    st8(kObj + 1104, k.flag);
    put_floats(kWatch, {k.watch_out ? 0.0f : 1.5f, 1.0f});
    put_floats(kReaim, {1.5f, 1.0f});
    // Counts wander picks that failed in a row. Starting from 2, a failure makes 3 and the watch
    // is re-armed for 1.0; starting from 3, the object gives up and heads for its home point. A
    // success resets the count.
    st32(kObj + 1920, k.failed);
    st32(kObj + 1924, 9);
    st32(kObj + 1088, 6);
    set_target();
    EXPECT_EQ(step(kAnimWatch, 0), 2u) << k.name;
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(requests(), k.req) << k.name;
    const std::string n = k.name;
    if (n == "region, picked") {
      EXPECT_EQ(pick_target_, (std::vector<float>{4.0f, 4.0f, 6.0f, 1.0f}));
      EXPECT_EQ(ld32(kObj + 1924), 0u);
      EXPECT_FALSE(target_cleared());
    } else if (n == "region, no pick" || n == "near reach") {
      // Both cases request the same animation and arm the same timers, but only the failed pick
      // drops the target.
      EXPECT_EQ(target_cleared(), n == "region, no pick");
      EXPECT_EQ(floats_at(kWatch, 2), (std::vector<float>{3.0f, 7.0f})) << k.name;
      EXPECT_EQ(floats_at(kReaim, 2), (std::vector<float>{4.0f, 7.0f})) << k.name;
    } else if (n == "far reach" || n == "patrol draw of 7") {
      EXPECT_EQ(ld32(kWatch), 0u) << k.name;
      EXPECT_EQ(ld32(kReaim), 0u) << k.name;
      EXPECT_EQ(ld8(kObj + 1104), 0u) << k.name;
    } else if (n == "wander direction" || n == "fourth failed pick") {
      // A null goal was passed, so the wander direction is free. Success and the fallback to the
      // home point leave the same state behind: flag set and all three counters back at zero.
      EXPECT_TRUE(pick_target_.empty()) << k.name;
      EXPECT_EQ(ld8(kObj + 1104), 1u) << k.name;
      EXPECT_EQ(ld32(kObj + 1088), 0u) << k.name;
      EXPECT_EQ(ld32(kObj + 1920), 0u) << k.name;
      EXPECT_EQ(ld32(kObj + 1924), 0u) << k.name;
    } else if (n == "third failed pick") {
      EXPECT_EQ(ld32(kObj + 1920), 3u);
      EXPECT_EQ(floats_at(kWatch, 2), (std::vector<float>{1.0f, 7.0f}));
      EXPECT_EQ(ld32(kObj + 1924), 10u);
    }
  }
  // Relies on "fourth failed pick" being the last case, since the log holds the final step alone.
  // A case added after it would need this check moved. The point is the one stored at +672.
  const FakeCall& home = target_->call(0);
  EXPECT_EQ((std::vector<float>{home.arg_f32(0), home.arg_f32(1), home.arg_f32(2), home.arg_f32(3)}),
            (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

// Wander first turns, moves and reacts to the character, and after that still measures the
// distance to its target, even when a reaction has requested an animation. A new point is chosen
// on arrival or on the sixteenth frame.
TEST_F(ThreeTimerMode1Test, WanderReactsAndChoosesItsNextPoint) {
  struct Case {
    const char* name;
    uint32_t region, pick;
    std::set<float> yes;
    uint32_t frames;
    std::vector<double> distances;
    uint32_t arrivals, random;
    Log log;
    Requests req;
    uint32_t arrivals_after;
    bool cleared;
  };
  // The second measure decides whether an arrival is counted. With {5.0, 1.0} on frame sixteen the
  // count goes from 0 to 1; with {5.0, 5.0} it stays at 9. Resting takes at least five arrivals
  // and a draw mod 10 of 8 or more: 18 gives 8 and rests on the fifth, while a 9 on the fourth
  // does not.
  const std::vector<Case> cases = {
      {"walking on", 0, 0, {}, 3, {5.0}, 2, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "ToTarget", "FrameEnd"}, {}, 2, false},
      {"character in the region, picked", 1, 1, {}, 3, {5.0}, 2, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Pick", "Anim", "ToTarget", "FrameEnd"}, {{0x09000011, 0.0f}}, 2,
       false},
      {"character in the region, no pick", 1, 0, {}, 3, {5.0}, 2, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Pick", "Anim", "ToTarget", "FrameEnd"}, {{0x09000011, 0.0f}}, 2,
       true},
      {"near reach", 0, 0, {25.0f}, 3, {5.0}, 2, 5,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Anim", "Random", "ToTarget", "FrameEnd"},
       {{0x09000193, 0.0f}}, 2, true},
      {"far reach", 0, 0, {100.0f}, 3, {5.0}, 2, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "Anim", "ToTarget", "FrameEnd"},
       {{0x09000193, 0.0f}}, 2, true},
      {"arrived, fifth arrival, draw of 8", 0, 0, {}, 3, {1.0, 1.0}, 4, 18,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "ToTarget", "ToTarget", "Random", "Anim",
        "FrameEnd"},
       {{0x09000062, 1.0f}}, 5, true},
      {"arrived, fourth arrival, draw of 9", 0, 1, {}, 3, {1.0, 1.0}, 3, 9,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "ToTarget", "ToTarget", "Random", "Pick",
        "FrameEnd"},
       {}, 4, false},
      {"arrived, draw of 7", 0, 1, {}, 3, {1.0, 1.0}, 9, 7,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "ToTarget", "ToTarget", "Random", "Pick",
        "FrameEnd"},
       {}, 10, false},
      {"sixteen frames, no pick", 0, 0, {}, 15, {5.0, 5.0}, 9, 7,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "ToTarget", "ToTarget", "Random", "Pick", "Anim",
        "FrameEnd"},
       {{0x09000062, 1.0f}}, 9, true},
      {"sixteen frames, arrived on the second measure", 0, 1, {}, 15, {5.0, 1.0}, 0, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Reach", "Reach", "ToTarget", "ToTarget", "Random", "Pick",
        "FrameEnd"},
       {}, 1, false},
  };
  for (const Case& k : cases) {
    region_answer_ = k.region;
    pick_answer_ = k.pick;
    yes_ = k.yes;
    st32(kObj + 1924, k.frames);
    to_target_queue_.assign(k.distances.begin(), k.distances.end());
    st32(kObj + 1088, k.arrivals);
    random_answer_ = k.random;
    set_target();
    put_floats(kWatch, {1.5f, 1.0f});
    EXPECT_EQ(step(kAnimWander, 0), 2u) << k.name;
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(requests(), k.req) << k.name;
    EXPECT_EQ(ld32(kObj + 1088), k.arrivals_after) << k.name;
    EXPECT_EQ(target_cleared(), k.cleared) << k.name;
    // Two queued distances mark the cases in which a new point is chosen, and choosing restarts
    // the frame counter whether or not a direction was found.
    if (k.distances.size() > 1) {
      EXPECT_EQ(ld32(kObj + 1924), 0u) << k.name;
    }
    if (!k.req.empty() && k.req[0].first == 0x09000062) {
      EXPECT_EQ(floats_at(kWatch, 2), (std::vector<float>{3.0f, 7.0f})) << k.name;
    }
  }
  EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.03f);
  // Bit 0x04 at +1080 marks the nimble variant, which turns at 0.1 where the ordinary object turns
  // at 0.03 while wandering.
  st8(kObj + 1080, 0x04);
  step(kAnimWander, 0);
  EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
}

TEST_F(ThreeTimerMode1Test, ASharpTurnSlowsTheModelDown) {
  st32(kScene + 316, kItem + 4);
  struct Case {
    double angle;
    float rate;
  };
  // 1.0 + (0.5 - 1.0) x 0.1 = 0.95 when the facing error exceeds F; 1.0 stays 1.0 otherwise.
  for (const Case& k : {Case{-0.6, 0.95f}, Case{0.6, 0.95f}, Case{0.5, 1.0f}, Case{static_cast<double>(-0.5235988f), 1.0f}}) {
    // Reset for each case because the rate carries over between steps. The easing towards 1.0 must
    // not follow the slowdown within a frame, or 0.95 would end as 0.955.
    stf32(kItem + 248, 1.0f);
    angle_answer_ = k.angle;
    step(kAnimWander, 0);
    EXPECT_EQ(ldf32(kItem + 248), k.rate) << k.angle;
  }
}

// While the pause runs, the word at +1100 says whether it may be cut short. If so, it stops when
// the character is within 20.25, or when the re-aim timer has run out and the character is in the
// region. If not, neither is even looked at.
TEST_F(ThreeTimerMode1Test, GuardWatchesAndCutsThePauseShort) {
  struct Case {
    const char* name;
    float watch, pause;
    uint32_t cut_short, region;
    std::set<float> yes;
    bool reaim_out;
    Log log;
    std::vector<uint32_t> timers;
    bool pause_stopped;
  };
  const std::vector<Case> cases = {
      {"both timers run", 1.0f, 1.0f, 1, 0, {}, false,
       {"Look", "Timer", "Timer", "Reach", "Timer", "FrameEnd"}, {kWatch, kPause, kReaim}, false},
      {"pause runs, not cut short", 1.0f, 1.0f, 0, 1, {20.25f}, true, {"Look", "Timer", "Timer", "FrameEnd"},
       {kWatch, kPause}, false},
      {"character close", 1.0f, 1.0f, 1, 0, {20.25f}, false,
       {"Look", "Timer", "Timer", "Reach", "Timer", "FrameEnd"}, {kWatch, kPause, kReaim}, true},
      {"re-aim over, in the region", 1.0f, 1.0f, 1, 1, {}, true,
       {"Look", "Timer", "Timer", "Reach", "Timer", "Region", "FrameEnd"}, {kWatch, kPause, kReaim}, true},
      {"re-aim over, outside the region", 1.0f, 1.0f, 1, 0, {}, true,
       {"Look", "Timer", "Timer", "Reach", "Timer", "Region", "FrameEnd"}, {kWatch, kPause, kReaim}, false},
  };
  for (const Case& k : cases) {
    put_floats(kWatch, {k.watch, 1.0f});
    put_floats(kPause, {k.pause, 1.0f});
    put_floats(kReaim, {k.reaim_out ? 0.0f : 1.0f, 1.0f});
    st32(kObj + 1100, k.cut_short);
    region_answer_ = k.region;
    yes_ = k.yes;
    EXPECT_EQ(step(kAnimGuard, 0), 2u) << k.name;
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(timers(), k.timers) << k.name;
    EXPECT_EQ(ld32(kPause) == 0, k.pause_stopped) << k.name;
  }
}

// When the watch timer runs out, guard checks both reaches and then the region. What it does there
// may stop the pause, and the same step then goes on with the pause and re-aim checks, so a single
// frame can pass through both parts.
TEST_F(ThreeTimerMode1Test, GuardWhoseWatchRunsOutLooksForTheCharacter) {
  stf32(kCharScene + 204, 2.0f);  // level with the object: no strike
  put_floats(kReaim, {1.0f, 1.0f});
  // Outside the region: watch again with value 1.0; the pause is stopped and found run out.
  put_floats(kWatch, {0.0f, 1.0f});
  put_floats(kPause, {5.0f, 1.0f});
  EXPECT_EQ(step(kAnimGuard, 0), 2u);
  EXPECT_EQ(call_log(), (Log{"Look", "Timer", "Reach", "Reach", "Region", "Anim", "Timer", "Reach", "Timer",
                             "FrameEnd"}));
  // The second 100.0 comes from the later part of the step: the pause was just stopped, so it
  // counts as run out and guard asks about the far reach again.
  EXPECT_EQ(reaches(), (std::vector<float>{25.0f, 100.0f, 100.0f}));
  EXPECT_EQ(requests(), (Requests{{0x09000029, 1.0f}}));
  EXPECT_EQ(floats_at(kWatch, 2), (std::vector<float>{3.0f, 7.0f}));
  EXPECT_EQ(ld32(kPause), 0u);
  // In the region with a direction: walk with value 2.0.
  region_answer_ = 1;
  pick_answer_ = 1;
  st32(kObj + 1924, 5);
  put_floats(kWatch, {0.0f, 1.0f});
  EXPECT_EQ(step(kAnimGuard, 0), 2u);
  EXPECT_EQ(requests(), (Requests{{0x090000E0, 2.0f}}));
  EXPECT_EQ(pick_target_, (std::vector<float>{4.0f, 2.0f, 6.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 1924), 0u);
  EXPECT_EQ(ld32(kWatch), 0u);
  // In the region without one: the target is cleared.
  pick_answer_ = 0;
  set_target();
  put_floats(kWatch, {0.0f, 1.0f});
  EXPECT_EQ(step(kAnimGuard, 0), 2u);
  EXPECT_TRUE(requests().empty());
  EXPECT_TRUE(target_cleared());
  // With the character in reach the watch is left alone.
  yes_ = {25.0f};
  put_floats(kWatch, {0.0f, 1.0f});
  put_floats(kPause, {5.0f, 1.0f});
  EXPECT_EQ(step(kAnimGuard, 0), 2u);
  EXPECT_EQ(call_log(), (Log{"Look", "Timer", "Reach", "Timer", "FrameEnd"}));
}

// With the pause run out, guard picks one action: approach a distant character, strike one that is
// higher up, or go to the next patrol point. The watch and re-aim timers keep running here so that
// their branches stay out of the way.
TEST_F(ThreeTimerMode1Test, GuardApproachesStrikesOrPatrols) {
  struct Case {
    const char* name;
    std::set<float> yes;
    uint32_t region;
    double ground;
    float char_y;
    uint32_t inside, obstacle;
    uint32_t patrols;
    Requests req;
    float pause;
    uint32_t cut_short;
  };
  // Approach needs a squared distance above 64 outside the region, but only above the near reach
  // of 25 inside it. The strike depends on the way ahead: clear asks for 20.25 and lunges, blocked
  // asks for 12.25 and jabs. In the "level" row both reaches hold, but a height difference of zero
  // rules a strike out.
  const std::vector<Case> cases = {
      {"far, outside the region, beyond 64", {100.0f}, 0, 64.5, 2.0f, 1, 0, 0, {{0x09000194, 0.0f}}, 10.0f, 1},
      {"far, outside the region, at 64", {100.0f}, 0, 64.0, 2.0f, 1, 0, 0, {}, 0.0f, 9},
      {"far, in the region, beyond the near reach", {100.0f}, 1, 25.5, 2.0f, 1, 0, 0, {{0x09000194, 0.0f}}, 10.0f, 1},
      {"lunge: way clear, close", {20.25f}, 0, 30.0, 4.0f, 1, 0, 0, {{0x09000027, 0.0f}}, 3.0f, 0},
      {"jab: way blocked, within 12.25", {12.25f}, 0, 30.0, 4.0f, 1, 1, 0, {{0x09000012, 0.0f}}, 3.0f, 0},
      {"jab: outside the region ahead", {12.25f}, 0, 30.0, 4.0f, 0, 0, 0, {{0x09000012, 0.0f}}, 3.0f, 0},
      {"blocked, not close: patrol", {20.25f}, 0, 30.0, 4.0f, 1, 1, 3, {{0x09000194, 0.0f}}, 0.0f, 0},
      {"clear, not close: patrol", {12.25f}, 0, 30.0, 4.0f, 1, 0, 3, {{0x09000194, 0.0f}}, 0.0f, 0},
      {"level: patrol", {20.25f, 12.25f}, 0, 30.0, 2.0f, 1, 0, 3, {{0x09000194, 0.0f}}, 0.0f, 0},
  };
  for (const Case& k : cases) {
    yes_ = k.yes;
    region_answer_ = k.region;
    ground_sq_ = k.ground;
    stf32(kCharScene + 204, k.char_y);
    inside_answer_ = k.inside;
    obstacle_answer_ = k.obstacle;
    st32(kObj + 1092, k.patrols);
    // Patrol uses the point at the current index and then advances it, so 1 gives (101, 0, 201)
    // and leaves 2.
    st32(kObj + 1096, 1);
    put_floats(kWatch, {1.0f, 1.0f});
    put_floats(kPause, {0.0f, 1.0f});
    put_floats(kReaim, {1.0f, 1.0f});
    // A start value that no branch writes, so a 9 afterwards proves guard took no action, as in
    // the row at exactly 64.
    st32(kObj + 1100, 9);
    EXPECT_EQ(step(kAnimGuard, 0), 2u) << k.name;
    EXPECT_EQ(requests(), k.req) << k.name;
    EXPECT_EQ(ldf32(kPause), k.pause) << k.name;
    EXPECT_EQ(ld32(kObj + 1100), k.cut_short) << k.name;
    if (k.patrols != 0) {
      const FakeCall& t = target_->call(0);
      EXPECT_EQ((std::vector<float>{t.arg_f32(0), t.arg_f32(1), t.arg_f32(2), t.arg_f32(3)}),
                (std::vector<float>{101.0f, 0.0f, 201.0f, 1.0f}))
          << k.name;
      EXPECT_EQ(ld32(kObj + 1096), 2u) << k.name;
    }
  }
  // The probe: K1 ahead (yaw 0: towards -z), the obstacle test with reach 2.0 on the same point.
  yes_ = {20.25f};
  stf32(kCharScene + 204, 4.0f);
  inside_answer_ = 1;
  obstacle_answer_ = 0;
  put_floats(kPause, {0.0f, 1.0f});
  step(kAnimGuard, 0);
  EXPECT_EQ(call_log(), (Log{"Look", "Timer", "Timer", "Reach", "Inside", "Obstacles", "Circle", "Reach", "Anim",
                             "FrameEnd"}));
  EXPECT_EQ(inside_->call(0).ecx, kRegion);
  EXPECT_EQ(circle_->call(0).ecx, kRegion);
  // The same guest pointer goes to both path checks, so they must see one and the same probe
  // point. At yaw 0 that is 1.5 towards -z: 20 - 1.5 = 18.5.
  EXPECT_EQ(circle_->call(0).args[0], inside_->call(0).args[0]);
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 18.5f, 1.0f}));
  const FakeCall& o = obstacles_->call(0);
  EXPECT_EQ((std::vector<float>{o.arg_f32(0), o.arg_f32(1), o.arg_f32(2), o.arg_f32(3), o.arg_f32(4)}),
            (std::vector<float>{10.0f, 2.0f, 18.5f, 1.0f, 2.0f}));
  // The nimble variant probes 1.0 ahead.
  st8(kObj + 1080, 0x04);
  put_floats(kPause, {0.0f, 1.0f});
  step(kAnimGuard, 0);
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 19.0f, 1.0f}));
}

// Once pause and re-aim have both run out, guard looks for a direction towards the character,
// unless the character is already within 20.25. The watch timer is zeroed whether or not one is
// found, and a failed pick also drops the target.
TEST_F(ThreeTimerMode1Test, GuardTurnsTowardsTheCharacterAfterTheReaimPause) {
  stf32(kCharScene + 204, 2.0f);
  region_answer_ = 1;
  put_floats(kWatch, {1.0f, 1.0f});
  struct Case {
    uint32_t pick;
    std::set<float> yes;
    bool reaim_out;
    Requests req;
    bool acted;
  };
  for (const Case& k : {Case{1, {}, true, {{0x090000E0, 2.0f}}, true}, Case{0, {}, true, {}, true},
                        Case{1, {20.25f}, true, {}, false}, Case{1, {}, false, {}, false}}) {
    pick_answer_ = k.pick;
    yes_ = k.yes;
    put_floats(kWatch, {1.0f, 1.0f});
    put_floats(kPause, {0.0f, 1.0f});
    put_floats(kReaim, {k.reaim_out ? 0.0f : 1.0f, 1.0f});
    set_target();
    EXPECT_EQ(step(kAnimGuard, 0), 2u);
    EXPECT_EQ(requests(), k.req);
    EXPECT_EQ(ld32(kWatch) == 0, k.acted);
    EXPECT_EQ(target_cleared(), k.acted && k.pick == 0);
  }
}

// Chase gives up when the object has a region record and the character is outside the region. It
// then re-arms the watch for 5.0 and requests 0x62 if far or 0x193 if near. Without a record the
// region is not asked and the chase goes on.
TEST_F(ThreeTimerMode1Test, ChaseRunsAtTheCharacterAndGivesUpOutsideTheRegion) {
  struct Case {
    const char* name;
    uint32_t region_record, region;
    double ground;
    uint32_t inside;
    uint8_t options;
    Log log;
    Requests req;
  };
  // Close up, a clear way leads to 0x1B4 and a blocked one to 0x193, the latter only below 9.0.
  // The nimble variant must come closer first: 5.3 is still too far and 5.2 is enough, while the
  // ordinary object already acts at 20.0.
  const std::vector<Case> cases = {
      {"no region record, far", 0, 0, 30.0, 1, 0, {"Turn", "Move", "Yaw", "Angle", "Ground", "FrameEnd"}, {}},
      {"left the region, far", kRegion, 0, 30.0, 1, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "Anim", "Ground", "FrameEnd"}, {{0x09000062, 1.0f}}},
      {"left the region, near", kRegion, 0, 24.0, 1, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "Anim", "Random", "Ground", "FrameEnd"},
       {{0x09000193, 0.0f}}},
      {"close, way clear", kRegion, 1, 20.0, 1, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "Inside", "Obstacles", "Circle", "Anim", "FrameEnd"},
       {{0x090001B4, 0.0f}}},
      {"close, blocked, within S", kRegion, 1, 8.0, 0, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "Inside", "Anim", "Random", "FrameEnd"},
       {{0x09000193, 0.0f}}},
      {"close, blocked, at S", kRegion, 1, 9.0, 0, 0,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "Inside", "FrameEnd"}, {}},
      {"nimble, beyond 5.29", kRegion, 1, 5.3, 1, 4, {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "FrameEnd"},
       {}},
      {"nimble, within 5.29", kRegion, 1, 5.2, 1, 4,
       {"Turn", "Move", "Yaw", "Angle", "Region", "Ground", "Inside", "Obstacles", "Circle", "Anim", "FrameEnd"},
       {{0x090001B4, 0.0f}}},
  };
  for (const Case& k : cases) {
    st32(kObj + 1032, k.region_record);
    region_answer_ = k.region;
    ground_sq_ = k.ground;
    inside_answer_ = k.inside;
    st8(kObj + 1080, k.options);
    put_floats(kWatch, {1.0f, 1.0f});
    EXPECT_EQ(step(kAnimChase, 0), 2u) << k.name;
    EXPECT_EQ(call_log(), k.log) << k.name;
    EXPECT_EQ(requests(), k.req) << k.name;
    EXPECT_EQ(floats_at(kWatch, 2),
              (k.region_record != 0 && k.region == 0 ? std::vector<float>{5.0f, 7.0f} : std::vector<float>{1.0f, 1.0f}))
        << k.name;
    EXPECT_EQ(std::bit_cast<float>(turn_->call(0).args[0]), 0.1f);
  }
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 19.0f, 1.0f}));
  // Back to the ordinary object, whose chase probe reaches 3.0 ahead, giving z = 20 - 3 = 17. The
  // nimble one probed 1.0 ahead, giving 19.
  st8(kObj + 1080, 0);
  ground_sq_ = 20.0;
  step(kAnimChase, 0);
  EXPECT_EQ(probe_, (std::vector<float>{10.0f, 2.0f, 17.0f, 1.0f}));
}

TEST_F(ThreeTimerMode1Test, ChaseProbeKeepsTheSineProductsOnTheX87Stack) {
  // The probe x - 3 sin yaw, z - 3 cos yaw with sine, cosine and products kept. Expected bits from
  // exact fractions, each step rounded to 53 or 24 bits, sine and cosine of the C library (yaw
  // below pi/4), the stores to floats.
  st32(kObj + 1032, kRegion);
  region_answer_ = 1;
  ground_sq_ = 20.0;
  put_floats(kScene + 200, {0x1.7aba8cp+3f, 2.0f, 0x1.6e9314p+4f, 1.0f});
  stf32(kScene + 220, 0x1.3b6bfcp-1f);
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  };
  for (const Case& k : {Case{0x037F, 0x4121A0FD, 0x41A3B309}, Case{0x007F, 0x4121A0FE, 0x41A3B30A}}) {
    c.g_fpu_cw = k.cw;
    // Emptied so that a step which skips the probe fails the size check below instead of passing
    // on the previous case's point.
    probe_.clear();
    step(kAnimChase, 0);
    ASSERT_EQ(probe_.size(), 4u);
    EXPECT_EQ(bits(probe_[0]), k.x) << std::hex << k.cw;
    EXPECT_EQ(bits(probe_[2]), k.z) << std::hex << k.cw;
  }
}

// With a target point set, chase picks a new direction on arrival or on the sixteenth frame. If
// none is found it drops the target. If one is found but lies more than a quarter turn away, it
// requests 0x193 and arms the re-aim pause.
TEST_F(ThreeTimerMode1Test, ChaseChoosesANewDirectionOnArrivalOrAfterSixteenFrames) {
  region_answer_ = 1;
  ground_sq_ = 30.0;
  struct Case {
    const char* name;
    uint32_t frames;
    double distance;
    uint32_t pick;
    double angle;
    Log tail;
    Requests req;
    bool cleared;
  };
  // The limit is 1.5707964, half of pi: an error of 1.5 still counts as facing, while -1.6 does
  // not, so the sign is ignored.
  const std::vector<Case> cases = {
      {"on the way", 3, 5.0, 1, 0.1, {"ToTarget", "FrameEnd"}, {}, false},
      {"arrived, no direction", 3, 1.0, 0, 0.1, {"ToTarget", "Pick", "FrameEnd"}, {}, true},
      {"arrived, facing", 3, 1.0, 1, 1.5, {"ToTarget", "Pick", "Yaw", "Angle", "FrameEnd"}, {}, false},
      {"arrived, turned away", 3, 1.0, 1, -1.6, {"ToTarget", "Pick", "Yaw", "Angle", "Anim", "Random", "FrameEnd"},
       {{0x09000193, 0.0f}}, false},
      {"sixteen frames", 15, 5.0, 1, 0.1, {"ToTarget", "Pick", "Yaw", "Angle", "FrameEnd"}, {}, false},
  };
  for (const Case& k : cases) {
    st32(kObj + 1924, k.frames);
    to_target_default_ = k.distance;
    pick_answer_ = k.pick;
    angle_answer_ = k.angle;  // the face check and the new direction's test both see it
    set_target();
    EXPECT_EQ(step(kAnimChase, 0), 2u) << k.name;
    // Just the end of the log is compared, because the turning, region and distance calls before
    // it are the same in each case here.
    Log tail = call_log().last(k.tail.size());
    EXPECT_EQ(tail, k.tail) << k.name;
    EXPECT_EQ(requests(), k.req) << k.name;
    EXPECT_EQ(target_cleared(), k.cleared) << k.name;
  }
  // Without a target point the chase never picks a direction.
  st32(kObj + 736, 0);
  to_target_default_ = 1.0;
  step(kAnimChase, 0);
  EXPECT_EQ(to_target_->count(), 0u);
  EXPECT_EQ(pick_->count(), 0u);
}

// A table word that matches none of the known labels is followed as an address. Control passes
// there for good: its result becomes the step's result, slot 77 is not called and the event word
// stays set.
TEST_F(ThreeTimerMode1Test, ATableWordNamingNoStateGoesOnAtThatAddress) {
  auto& stray = fake(kStray, "Stray").returns(0x4321);
  // Word 8 is the entry that 0x09000020 selects. Below, word 4 of the second table plays the same
  // part for 0x09000100, so both dispatches are covered.
  st32(guest_data::ThreeTimerObject_UpdateMode1_JumpTable + 4 * 8, kStray);
  EXPECT_EQ(step(0x09000020, kEnded), 0x4321u);
  EXPECT_EQ(call_log(), Log{"Stray"});
  EXPECT_EQ(stray.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 588), kEnded);
  st32(guest_data::ThreeTimerObject_UpdateMode1_JumpTable6D534 + 4 * 4, kStray);
  EXPECT_EQ(step(0x09000100, kEnded), 0x4321u);
  EXPECT_EQ(call_log(), Log{"Stray"});
}

}  // namespace three_timer_mode1_test
