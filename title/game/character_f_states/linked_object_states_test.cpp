/*
 * Tests two guest state handlers, CharacterF_StateHandler12BF20 and CharacterF_StateHandler12C650,
 * with the functions they call replaced by logging fakes. The first argument picks the phase: 1
 * enters the state, 2 leaves it and 0 runs one step. A test resets the shared memory, writes the
 * animation id and event bits it needs, calls the handler, then checks the call order, the
 * arguments and the words left in the character, scene, model and camera. The handlers keep their
 * progress in guest memory, so a step is tested by writing the words that an earlier step would
 * have left.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/engine_sound.h"

namespace linked_object_states_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;
using Vec = std::vector<float>;

// The blocks lie 0x1000 apart, and the largest offset used in them here is 1208, so a write to one
// cannot land in another.
constexpr uint32_t kOwner = 0x640000;
constexpr uint32_t kCamera = 0x641000;
constexpr uint32_t kLinked = 0x642000;
constexpr uint32_t kNearby = 0x643000;
constexpr uint32_t kNearbyScene = 0x644000;

class LinkedStatesTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // With a step fraction of one half the approach lands on exact floats, so positions can be
    // compared with plain equality.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    // This is the limit for the near object test: a squared distance of 1 + 1 = 2 passes and 2 x 2
    // = 4 does not, so the comparison is strict.
    stf32(guest_data::FloatHundred, 4.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    state_fake();
    // The fake reads linked_ when it is called, so a case can set it to 0 after reset to make the
    // lookup find nothing.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "FindId").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = linked_; });
    // pops states the bytes of stack arguments the callee removes, 4 for each argument. A wrong
    // count would leave the guest stack pointer off after the call.
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    activate_ = &fake(guest_addr::ParamBlockObject_BreakWithItem239, "Activate").pops(4);
    advance_ = &fake(guest_addr::ParamBlockObject_StepBurstWithItem235, "Advance").pops(4);
    flag_ = &fake(guest_addr::Character_SetFlag1504OrController, "Flag1504").pops(8);
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    // These calls are tests whose answer a case sets by putting the name in yes_; reset empties
    // that set.
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    test_fake(guest_addr::CharacterF_LaunchOnEventThenApplyQueuedState, "LaunchQ");
    test_fake(guest_addr::Character_CheckState5Trigger, "State5", 4);
    test_fake(guest_addr::Character_TakeDelayedStickSample, "Stick");
    fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    common_ = &test_fake(guest_addr::CharacterF_CheckCommonTransitions, "Common", 4);
    // The argument is only a pointer, so the four floats are copied during the call, before their
    // memory can be reused. The fake does not move the scene object, whose position stays as the
    // test wrote it.
    setpos_ = &fake(guest_addr::SceneObject_SetPosition, "SetPos").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { positions_.push_back(floats_at(k.args[0], 4)); });
    // The angle comes back unchanged, so the expected yaws show the raw sums, such as 2 pi.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    // The draw is pushed as a double, which lets a case supply a value that a float could not
    // hold.
    random_ = &fake(guest_addr::Random_Float, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(random_value_);
    });
    view_ = &fake(guest_addr::View_SetVectorsFromArgs, "View").pops(16);
    view660_ = &fake(guest_addr::View_SetVector660FromArgs, "View660").pops(16);
    slot16_ = &fake(guest_addr::Camera_ForwardSlot16, "Slot16");
    bind_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
    nearest_ = &fake(guest_addr::Character_FindNearestObjectWithKey, "Nearest").pops(8).does(
        [this](GuestContext& g, const FakeCall&) { g.g_eax = nearby_; });
    // The handler reaches the nearby object's position through this scene pointer, so the cases
    // write it at kNearbyScene + 200.
    st32(kNearby + 4, kNearbyScene);
  }
  // Call this before setting a case's own values, because it overwrites linked_, nearby_ and
  // random_value_. It leaves the scene position, the yaw, the path points and the counter at +1780
  // alone, so a test that depends on those must write them itself.
  void reset(uint32_t anim, uint32_t bits = 0, uint32_t seen = 0) {
    clear_calls();
    yes_.clear();
    positions_.clear();
    linked_ = kLinked;
    nearby_ = 0;
    random_value_ = 0.9;
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    st32(kChar + 1964, seen);
    st32(kCamera + 904, 0);
    // The byte and the float below start at values the approach step must change, to 3 and to 0,
    // so a missing write shows up.
    st8(kModel + 8, 0);
    stf32(kModel + 124, 3.0f);
  }
  uint32_t linked_ = kLinked, nearby_ = 0;
  double random_value_ = 0.9;
  std::vector<Vec> positions_;
  FakeGuestFunction *find_, *request_, *restart_, *activate_, *advance_, *flag_, *progress_, *consume_, *common_,
      *setpos_, *wrap_, *random_, *view_, *view660_, *slot16_, *bind_, *nearest_;
};

TEST_F(LinkedStatesTest, GuideEnterAndLeave) {
  for (uint32_t flags : {0u, 1u}) {
    reset(0);
    st32(kChar + 1776, 0x55);
    // The word at +1020 of the linked object chooses the first animation: 0 requests 0x09000161,
    // the approach, and 1 requests 0x09000163, whose end leads to the arrival.
    st32(kLinked + 1020, flags);
    EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 1u, 0u), 8);
    EXPECT_EQ(call_log(), (Log{"FindId", "Request", "Activate", "Flag1504", "Progress"}));
    EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
    EXPECT_EQ(find_->call(0).args[0], 0x55u);
    EXPECT_EQ(find_->call(0).args[1], 0u);
    EXPECT_EQ(first_args(*request_), Ids{flags ? 0x09000163u : 0x09000161u});
    EXPECT_EQ(activate_->call(0).ecx, kLinked);
    EXPECT_EQ(activate_->call(0).args[0], 0u);
    EXPECT_EQ(ld32(kCamera + 904), 0x200u);
    EXPECT_EQ(progress_->call(0).args[0], 0x4400018Cu);
  }
  reset(0);
  // The extra low bit shows that leaving clears 0x200 alone and keeps the rest of the camera word.
  st32(kCamera + 904, 0x201);
  EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flag1504"}));
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kCamera + 904), 0x1u);
}

TEST_F(LinkedStatesTest, GuideApproachMovesAFraction) {
  reset(0x09000161);
  put_floats(kScene + 200, {0, 0, 0, 0});
  stf32(kScene + 220, 0.0f);
  st8(kScene + 126, 1);
  // The character starts at the origin, so a fraction of one half gives (2, 1, -4). The heading
  // runs from P1 to P2, not from the character to P1, which here would give a different angle.
  put_floats(kChar + 2324, {4, 2, -8, 0});   // P1
  put_floats(kChar + 2340, {4, 2, -9, 0});   // P2: straight ahead along -Z
  EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 0u, 0u), 8);
  ASSERT_EQ(positions_.size(), 1u);
  EXPECT_EQ(positions_[0], (Vec{2, 1, -4, 0}));
  // H = atan2(0, -1) + pi = 2 pi; yaw = 0 + 0.5 x 2 pi.
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), std::numbers::pi_v<float>);
  EXPECT_EQ(ld8(kScene + 126), 0);
  EXPECT_EQ(ld8(kModel + 8), 3);
  // Compared as a word, so the float must be positive zero and not merely equal to zero.
  EXPECT_EQ(ld32(kModel + 124), 0u);
  // The end bit is not set, so the approach animation must go on without a restart.
  EXPECT_TRUE(restart_->calls().empty());
}

TEST_F(LinkedStatesTest, GuideArrival) {
  struct Case { double r; Vec placed; };
  // P3 (0, 0, 0), P4 (0, 0, -2): below one half the character goes one unit further. The draw is
  // compared as it is left on the x87 stack: 0.5 - 2^-31 is below one half, though it is stored
  // as 0.5.
  for (const Case& k :
       std::vector<Case>{{0.9, {0, 0, -2, 1}}, {0.25, {0, 0, -3, 1}}, {0.5 - 0x1p-31, {0, 0, -3, 1}}}) {
    // Bit 1 in the event word marks the end of the animation, which is what triggers the arrival.
    reset(0x09000163, 1);
    random_value_ = k.r;
    st32(kCamera + 904, 0x200);
    put_floats(kScene + 200, {0, 0, 0, 0});
    put_floats(kChar + 2356, {0, 0, 0, 0});    // P3
    put_floats(kChar + 2372, {0, 0, -2, 1});   // P4
    put_floats(kChar + 2388, {7, 8, 9, 1});    // P5
    EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log().last(8),
              (Log{"Wrap", "Random", "SetPos", "View", "View660", "Slot16", "Restart", "Bind"}));
    // For 0.25, P4 - P3 is (0, 0, -2) with length 2, so one unit further along it from z = -2 is
    // -3. The fourth component stays P4's 1.
    EXPECT_EQ(positions_.back(), k.placed) << k.r;
    EXPECT_EQ(ld32(kCamera + 904), 0u);
    EXPECT_EQ(random_->call(0).ecx, guest_data::GameRandomSeed);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1744), static_cast<float>(k.r));
    // Only the stored P4 and the vector sent to View660 get the extra height of 2; the position
    // given to the character keeps height 0.
    EXPECT_EQ(ldf32(kChar + 2376), 2.0f);   // P4's height raised
    const FakeCall& v = view_->call(0);
    EXPECT_EQ((Vec{v.arg_f32(0), v.arg_f32(1), v.arg_f32(2), v.arg_f32(3)}), (Vec{7, 8, 9, 1}));
    const FakeCall& v6 = view660_->call(0);
    EXPECT_EQ((Vec{v6.arg_f32(0), v6.arg_f32(1), v6.arg_f32(2), v6.arg_f32(3)}), (Vec{0, 2, -2, 1}));
    EXPECT_EQ(slot16_->call(0).ecx, kCamera);
    EXPECT_EQ(first_args(*restart_), Ids{0x09000162});
    // The callee gets the address of the stored draw inside the character, not its value.
    EXPECT_EQ(bind_->call(0).args[0], kChar + 1744);
    // Yaw from P3 to P4: atan2(0, -2) + pi.
    EXPECT_FLOAT_EQ(ldf32(kScene + 220), static_cast<float>(std::numbers::pi + std::numbers::pi));
  }
}

TEST_F(LinkedStatesTest, GuideApproachAndArrivalKeepTheirX87Steps) {
  // Approach: each step p + k x (P1 - p) keeps its difference and product, the heading
  // atan2(dx, dz) + pi keeps the differences and the unrounded arctangent until h - w (the wrap's
  // float argument), and the yaw w + k x turn keeps its product. Arrival: e = P4 - P3, its squared
  // length, root and factor, and e x s stay on the x87 stack until the position is stored, and the
  // yaw is atan2(e.x, e.z) + pi rounded once. Rounding one of those changes the bits at 53 bits.
  // Expected bits from a python model of the steps (exact fractions, one rounding per x87 step to 53
  // or 24 bits, 24 bits at each store; the arctangent from the C library).
  stf32(guest_data::FloatTenth, 0.1f);
  // Bits 8 and 9 of the control word select the x87 precision: both are set in 0x037F, modelled
  // with 53 bits, and both are clear in 0x007F, which means 24 bits.
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> step;
    uint32_t step_yaw;
    std::vector<uint32_t> placed;
    uint32_t placed_yaw;
  };
  // Sums that nearly cancel show the rounding best. The placed height is about 0.19 - 0.1977 =
  // -0.0077, and its two expected words lie 14 units apart, while the other placed coordinates
  // differ by one.
  const Case cases[] = {
      {0x037F, {0x3D9374BB, 0x3F560419, 0xBEBEF9DB, 0}, 0x3EF7FBB3, {0x3E74953C, 0xBBFDB54E, 0xC02149CB, 0x3F800000}, 0x3E7E862C},
      {0x007F, {0x3D9374C0, 0x3F560418, 0xBEBEF9DC, 0}, 0x3EF7FBB4, {0x3E74953D, 0xBBFDB540, 0xC02149CA, 0x3F800000}, 0x3E7E862B},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    reset(0x09000161);
    put_floats(kScene + 200, {-0.44f, 0.63f, 0.54f, 0});
    stf32(kScene + 220, 0.39f);
    put_floats(kChar + 2324, {4.68f, 2.69f, -8.59f, 0});   // P1
    put_floats(kChar + 2340, {1.58f, 1.38f, -9.34f, 0});   // P2
    EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 0u, 0u), 8);
    ASSERT_EQ(positions_.size(), 1u);
    EXPECT_EQ(float_words(positions_[0]), k.step);
    EXPECT_EQ(ld32(kScene + 220), k.step_yaw);
    reset(0x09000163, 1);
    // A draw below one half is needed here, since only that branch uses the length and the scaled
    // direction. It must follow reset, which puts 0.9 back.
    random_value_ = 0.25;
    put_floats(kChar + 2356, {0.98f, 0.6f, 0.4f, 0});      // P3
    put_floats(kChar + 2372, {0.48f, 0.19f, -1.57f, 1});   // P4
    EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 0u, 0u), 8);
    EXPECT_EQ(float_words(positions_.back()), k.placed);
    EXPECT_EQ(ld32(kScene + 220), k.placed_yaw);
  }
}

TEST_F(LinkedStatesTest, GuideAction) {
  // bits goes to +1960 and seen to +1964. Bit 4 acts as an event only while seen lacks it: the
  // ends case has it in both words and consumes nothing. Once seen, it opens the window in which
  // the stick and the common transitions are tried, and the end bit 1 goes before that window.
  struct Case { const char* name; uint32_t bits, seen; uint32_t nearby; Vec nearby_pos; std::set<std::string> yes;
                Log tail; States states; };
  const std::vector<Case> cases = {
      {"activates a near object", 0, 0, kNearby, {1, 0, 1, 0}, {}, {"View", "Nearest", "Activate"}, {}},
      {"a far object is left", 0, 0, kNearby, {2, 0, 0, 0}, {}, {"View", "Nearest"}, {}},
      {"ends", 0x5, 0x4, 0, {}, {}, {"View", "Nearest", "State"}, {{1, 0, 0}}},
      {"consumes on the event", 0x4, 0, 0, {}, {}, {"View", "Nearest", "Consume", "Consume", "Consume", "Consume",
                                                    "Consume"}, {}},
      {"window: stick", 0, 0x4, 0, {}, {"Stick"}, {"View", "Nearest", "Stick", "State"}, {{16, 0, 0}}},
      {"window: common", 0, 0x4, 0, {}, {}, {"View", "Nearest", "Stick", "Common"}, {}},
  };
  for (const Case& k : cases) {
    reset(0x09000162, k.bits, k.seen);
    yes_ = k.yes;
    nearby_ = k.nearby;
    put_floats(kScene + 200, {0, 0, 0, 0});
    if (!k.nearby_pos.empty()) put_floats(kNearbyScene + 200, {k.nearby_pos[0], k.nearby_pos[1], k.nearby_pos[2], 0});
    EXPECT_EQ(call_this(CharacterF_StateHandler12BF20, kChar, 0u, 0u), 8);
    // The first four logged calls are skipped, so tail holds only what depends on the case.
    EXPECT_EQ(call_log().from(4), k.tail) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ld8(kModel + 8), 1) << k.name;
    if (k.bits == 0x4) {
      // The order counts and action 1 is consumed twice, so the arguments are compared as a
      // sequence.
      EXPECT_EQ(first_args(*consume_), (Ids{1, 0, 1, 4, 3}));
    }
  }
}

TEST_F(LinkedStatesTest, RepeatEnterAndLeave) {
  reset(0);
  EXPECT_EQ(call_this(CharacterF_StateHandler12C650, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Request", "Flag1504"}));
  EXPECT_EQ(first_args(*request_), Ids{0x0900015E});
  // Entering sets the counter to 2, from which the middle animation counts down.
  EXPECT_EQ(ld32(kChar + 1780), 2u);
  reset(0);
  EXPECT_EQ(call_this(CharacterF_StateHandler12C650, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"Flag1504", "Consume"}));
  EXPECT_EQ(flag_->call(0).args[0], 1u);
  EXPECT_EQ(first_args(*consume_), Ids{1});
}

TEST_F(LinkedStatesTest, RepeatSequence) {
  // The opening 0x0900015E leads to 0x0900015F, which repeats. From a counter of 2, its ends give
  // 1, then 0, and the third end requests the closing 0x09000160, whose end sets state 1. Bit 4
  // advances the linked object without touching the counter.
  struct Case { const char* name; uint32_t anim, bits; int32_t count; uint32_t linked; std::set<std::string> yes;
                Log tail; Ids requests; States states; int32_t count_after; };
  const std::vector<Case> cases = {
      {"stick leaves first", 0x0900015F, 1, 2, kLinked, {"Stick"}, {"State"}, {}, {{16, 0, 0}}, 2},
      {"opening ends", 0x0900015E, 1, 2, kLinked, {}, {"ModelFlag", "Request"}, {0x0900015F}, {}, 2},
      {"middle counts", 0x0900015F, 1, 2, kLinked, {}, {"ModelFlag", "Common"}, {}, {}, 1},
      {"middle closes", 0x0900015F, 1, 0, kLinked, {}, {"ModelFlag", "Request", "Common"}, {0x09000160}, {}, 0},
      {"middle hit", 0x0900015F, 5, 1, kLinked, {}, {"ModelFlag", "FindId", "Advance", "Common"}, {}, {}, 0},
      {"hit without the object", 0x0900015F, 4, 1, 0, {}, {"ModelFlag", "FindId", "Common"}, {}, {}, 1},
      {"closing ends", 0x09000160, 1, 0, kLinked, {}, {"ModelFlag", "State"}, {}, {{1, 0, 0}}, 0},
      {"other", 0x09000002, 5, 1, kLinked, {}, {"ModelFlag"}, {}, {}, 1},
  };
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    yes_ = k.yes;
    linked_ = k.linked;
    // The counter is written as signed and read back with lds32, so one decrement too many would
    // show as -1.
    st32(kChar + 1780, static_cast<uint32_t>(k.count));
    EXPECT_EQ(call_this(CharacterF_StateHandler12C650, kChar, 0u, 0u), 8);
    EXPECT_EQ(call_log().from(4), k.tail) << k.name;
    EXPECT_EQ(first_args(*request_), k.requests) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(lds32(kChar + 1780), k.count_after) << k.name;
    if (!common_->calls().empty()) {
      EXPECT_EQ(common_->call(0).args[0], 1u);
    }
    // The tail already proves whether the call happened; this only checks its target and argument
    // when it did.
    if (!advance_->calls().empty()) {
      EXPECT_EQ(advance_->call(0).ecx, kLinked);
      EXPECT_EQ(advance_->call(0).args[0], 0u);
    }
  }
}

}  // namespace linked_object_states_test
