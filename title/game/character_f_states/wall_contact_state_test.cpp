/*
 * Drives the wall-contact handler through its three events against fake callees and compares the
 * call order, arguments and stored fields with expected values. The fixture fills the jump tables
 * and constants in guest memory, so a test picks a case by choosing an animation id. Each check
 * begins with reset, then sets the inputs it needs, since reset would overwrite them, and then
 * calls the handler. Answers of the yes/no fakes come from the names in yes_, while the other
 * fakes hand out or record fixture values. Three tests compare exact float bits at two x87
 * precisions.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace wall_contact_state_test {

using namespace character_f_test_support;
using Log = std::vector<std::string>;
using States = std::vector<StateCall>;
using Ids = std::vector<uint32_t>;

// Addresses chosen for the fakes' own objects; they must stay apart from one another and from the
// character, scene and model blocks of the base fixture.
constexpr uint32_t kVtable = 0x5F0000;
constexpr uint32_t kWallFn = 0x5F1000;
constexpr uint32_t kOwner = 0x5F2000;
constexpr uint32_t kCamera = 0x5F3000;
constexpr uint32_t kItem = 0x5F4000;
// Six ids in a row, at indexes 4 to 9 from 0x0900007C. SetUp maps them in this order to the six
// cases, so order here and in the jump table must agree.
constexpr uint32_t kTurn = 0x09000080, kPress = 0x09000081, kClimb = 0x09000082, kDrop = 0x09000083,
                   kSlide = 0x09000084, kNone = 0x09000085;

// Holds the fakes and the values they hand out. The pointers are set in SetUp, and a test changes
// the plain members to steer the next call.
class WallContactStateTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    st32(kChar, kVtable);
    // Slot 132 of the character's vtable is the wall test that the climb case calls through the
    // object.
    st32(kVtable + 4 * 132, kWallFn);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    // Many of these constants differ from what their names say. The handler reads them from guest
    // memory, so values such as 0.5 and 0.25 keep the expected results easy to work out.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_30E270, 0.25f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatSixTenths, 0.6f);
    // With a limit of 1 and a frame step of 0.5, a single frame is enough to run the press timer
    // out from 0.75.
    stf32(guest_data::FloatTen, 1.0f);
    stf32(guest_data::FloatHundredth, 2.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.01f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::Float_31C75C, 1.0f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    uint32_t h = guest_addr::CharacterF_WallContactStateHandler;
    put_words(guest_data::CharacterF_WallContactStateHandler_JumpTable,
              {h + 0x2A8, h + 0x2CC, h + 0x477, h + 0x5A1, h + 0x5D9, h + 0x61D});
    // Byte i at index 4 + i selects jump table word i; for example kClimb has index 6, byte 2 and
    // so offset 0x477.
    for (uint32_t i = 0; i < 6; ++i) st8(guest_data::CharacterF_WallContactStateHandler_CaseIndex + 4 + i, i);
    // The fifth word, offset 0x200, matches no entry animation, which lets param 4 be tested as a
    // valid lookup that starts nothing.
    put_words(guest_data::CharacterF_WallContactStateHandler_EntryJumpTable,
              {h + 0x163, h + 0x16A, h + 0x171, h + 0x178, h + 0x200});
    state_fake();
    test_fake(guest_addr::Character_ReturnToDefaultState, "Default");
    model_flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    sides_ = &fake(guest_addr::CharacterF_UpdateSideClearances, "Sides").pops(4).does(
        [this](GuestContext&, const FakeCall& k) {
          // Only the measuring call, with argument 1, fills in the clearances; the call of each
          // frame passes 0 and leaves the fields alone.
          if (k.args[0] == 1) {
            stf32(kChar + 1748, side_a_);
            stf32(kChar + 1752, side_b_);
          }
        });
    request_ = &fake(guest_addr::Character_RequestAnimation, "Request").pops(4);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
    fake(guest_addr::Character_GetRotatedNegZAxis, "Axis").pops(4).does([this](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, axis_[i]);
    });
    // The vector is copied during the call because it lies in the handler's local storage, which
    // is gone once the handler returns.
    push_ = &fake(guest_addr::Character_AddFrameScaledVecToAccumB, "Push").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { push_v_ = floats_at(k.args[0], 4); });
    test_fake(guest_addr::Character_WasActionPressed, "Action0", 4);
    test_fake(guest_addr::CharacterF_TestModelFlagBit7AndStep129BD0, "Overhead");
    ledge_ = &test_fake(guest_addr::CharacterF_ProbeLedgeAhead, "Ledge", 4);
    // Hands out item_, so a test can set it to 0 to play a scene object with nothing attached.
    fake(guest_addr::SceneObject_GetFirstAttachment, "First").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = item_;
    });
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    wall_ = &test_fake(kWallFn, "Wall", 8);
    test_fake(guest_addr::Character_TestMotionCondition, "Motion", 4);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
  }
  // Brings back a known state before each case: empty log, all answers no, an attachment present,
  // yaw 1 and offset 0.4. Inputs set before this call are lost where it writes the same field.
  void reset(uint32_t anim, uint32_t bits = 0) {
    clear_calls();
    yes_.clear();
    item_ = kItem;
    st32(kScene + 376, anim);
    st32(kChar + 1960, bits);
    stf32(kScene + 220, 1.0f);
    stf32(kChar + 2232, 0.4f);
    st8(kModel + 10, 0);
    st16(kModel + 8, 0);
    // Starts with bits 0 and 1 set, so that clearing bit 0 shows as 2 and leaving the word alone
    // shows as 3.
    st32(kChar + 1356, 3);
    st32(kChar + 1776, 0);
    st32(kChar + 1780, 0);
    stf32(kChar + 1756, 0.0f);
  }
  int frame() { return call_this(CharacterF_WallContactStateHandler, kChar, 0u, 0u); }
  // Drops the three calls that open a normal frame, so the case tables list just what the case
  // itself calls. A log shorter than three gives an empty one, which keeps the iterators in range.
  Log after_sides() const {
    Log log = call_log();
    return log.size() < 3 ? Log{} : Log(log.begin() + 3, log.end());
  }
  float side_a_ = 0, side_b_ = 0;
  float axis_[4] = {1.0f, 0.0f, -1.0f, 0.0f};
  uint32_t item_ = kItem;
  std::vector<float> push_v_;
  FakeGuestFunction *model_flag_, *sides_, *request_, *restart_, *push_, *ledge_, *rate_, *wall_, *consume_, *progress_;
};

TEST_F(WallContactStateTest, FrameSquaresToTheSurface) {
  // This id lies below the table's first one, so the index wraps and no case runs; the log then
  // shows the common part of the frame alone. Bits 0xC raise both latches.
  reset(0x09000050, 0xC);
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Default", "ModelFlag", "Sides"}));
  EXPECT_EQ(sides_->call(0).args[0], 0u);
  EXPECT_FLOAT_EQ(ldf32(kScene + 220), 0.8f);   // 1 - 0.5 x 0.4
  EXPECT_FLOAT_EQ(ldf32(kChar + 2232), 0.1f);
  EXPECT_EQ(ld32(kChar + 1776), 1u);
  EXPECT_EQ(ld32(kChar + 1780), 1u);
  EXPECT_EQ(ld16(kModel + 8), 1);
  EXPECT_EQ(ld32(kChar + 1356), 2u);
  // The three kept animations leave the model and the flag alone.
  for (uint32_t anim : {0x0900007Fu, 0x0900011Fu, 0x09000121u}) {
    reset(anim);
    // A speed that is not zero proves that the kept animations skip the write, since the other ids
    // would set it to 0.
    stf32(kModel + 124, 3.0f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(ld16(kModel + 8), 0);
    EXPECT_EQ(ldf32(kModel + 124), 3.0f);
    EXPECT_EQ(ld32(kChar + 1356), 3u);
  }
  reset(0x09000080);
  // When the first call says yes, the frame ends there: no further call is made and the yaw keeps
  // its 1.0, yet 8 bytes are still popped.
  yes_ = {"Default"};
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(call_log(), (Log{"Default"}));
  EXPECT_EQ(ldf32(kScene + 220), 1.0f);
}

// The offset's share stays on the x87 stack for the difference; the yaw is stored. Expected bits
// from a model of the steps with exact fractions, each rounded to 53 or 24 bits as the control
// word says and the yaw to f32.
TEST_F(WallContactStateTest, FrameYawKeepsTheOffsetsShare) {
  // The fixture's 0.5 would make the product exact at both precisions, so a factor is needed whose
  // product has to be rounded.
  stf32(guest_data::FloatTenth, 0.1f);
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.31c662p-1f}, {0x007F, 0x1.31c664p-1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(0x09000050, 0xC);
    // Set after reset and before the call; the same inputs then give results that differ in the
    // last bit of the stored yaw.
    c.g_fpu_cw = cw;
    stf32(kScene + 220, 0x1.5c6666p-1f);
    stf32(kChar + 2232, 0x1.aa401ep-1f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(bits(ldf32(kScene + 220)), bits(want));
    // Multiplying by 0.25 changes the exponent alone, so this value is the same at both
    // precisions.
    EXPECT_EQ(bits(ldf32(kChar + 2232)), bits(0x1.aa401ep-3f));
  }
}

// Covers both branches of the stick test and the action. The case with angle -0.1 shows that the
// size of the angle counts, not its sign: 0.75 + 0.5 = 1.25 passes the limit of 1, and state 5 is
// the last call.
TEST_F(WallContactStateTest, PressingCase) {
  struct Case { const char* name; float mag, angle, timer; std::set<std::string> yes; Log log; States states;
                float timer_after; };
  const std::vector<Case> cases = {
      {"timer grows", 0.8f, 0.1f, 0.25f, {}, {"Axis", "Push", "Action0"}, {}, 0.75f},
      {"timer runs out", 0.8f, -0.1f, 0.75f, {}, {"State"}, {{5, 0, 0}}, 1.25f},
      {"weak stick resets", 0.7f, 0.1f, 0.75f, {}, {"Axis", "Push", "Action0"}, {}, 0.0f},
      {"wide angle resets", 0.8f, 0.7f, 0.75f, {}, {"Axis", "Push", "Action0"}, {}, 0.0f},
      {"action 0", 0.0f, 0.0f, 0.0f, {"Action0"}, {"Axis", "Push", "Action0", "Request"}, {}, 0.0f},
  };
  for (const Case& k : cases) {
    reset(kPress);
    yes_ = k.yes;
    stf32(kChar + 1708, k.mag);
    stf32(kChar + 1704, k.angle);
    stf32(kChar + 1756, k.timer);
    // Starts at 5 so that the action case can show it cleared.
    stf32(kChar + 1744, 5.0f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(after_sides(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    EXPECT_EQ(ldf32(kChar + 1756), k.timer_after) << k.name;
    // The case that ends in state 5 never pushes, and push_v_ would still hold the vector of the
    // case before it.
    if (!push_->calls().empty()) {
      EXPECT_EQ(push_v_, (std::vector<float>{1.0f, 0.0f, -1.0f, 0.0f}));   // 0.5 x (2 x axis)
    }
    if (k.yes.count("Action0")) {
      EXPECT_EQ(first_args(*request_), Ids{0x0900007D});
      EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
    }
  }
}

// Each share of the axis stays on the x87 stack for the product with the frame time; the push is
// stored. Expected bits from a model of the steps with exact fractions, each rounded to 53 or 24
// bits as the control word says and every component to f32.
TEST_F(WallContactStateTest, PressingPushKeepsTheAxisShare) {
  // Neither 0.01 nor this frame step is a power of two, so both products round and a float store
  // between them would show up in the last bits.
  stf32(guest_data::FloatHundredth, 0.01f);
  stf32(guest_data::BaseOverFrameRate, 0x1.ca2214p-6f);
  const float axis[4] = {-0x1.0d77a2p-1f, 0.0f, -0x1.c92d4ap-1f, 0.0f};
  for (int i = 0; i < 4; ++i) axis_[i] = axis[i];
  struct Case {
    uint16_t cw;
    float x, z;
  };
  for (const Case& k : {Case{0x037F, -0x1.34a138p-13f, -0x1.05cf52p-12f}, Case{0x007F, -0x1.34a136p-13f, -0x1.05cf54p-12f}}) {
    SCOPED_TRACE(k.cw);
    reset(kPress);
    c.g_fpu_cw = k.cw;
    stf32(kChar + 1708, 0.0f);
    EXPECT_EQ(frame(), 8);
    ASSERT_EQ(push_v_.size(), 4u);
    // x and z are the components to compare, because the axis has zeros in y and w.
    EXPECT_EQ(bits(push_v_[0]), bits(k.x));
    EXPECT_EQ(bits(push_v_[2]), bits(k.z));
  }
}

TEST_F(WallContactStateTest, PressingRefreshesTheNormal) {
  reset(kPress);
  // Bit 0x10 of this byte is the contact bit. It has to be set after reset, which clears it, or
  // the normal would not be copied.
  st8(kModel + 10, 0x10);
  put_floats(kModel + 208, {1, 2, 3, 4});
  EXPECT_EQ(frame(), 8);
  EXPECT_EQ(floats_at(kChar + 2356, 4), (std::vector<float>{1, 2, 3, 4}));
}

// Event bit 1 is the hand-over. Rows that have both it and a motion answer show the landing
// winning with state 10, and the rows without it show that the case waits.
TEST_F(WallContactStateTest, TurnDropSlideAndNone) {
  struct Case { const char* name; uint32_t anim, bits; std::set<std::string> yes; Log log; States states; };
  const std::vector<Case> cases = {
      {"turn waits", kTurn, 0, {}, {}, {}},
      {"turn ends", kTurn, 1, {}, {"Request"}, {}},
      {"drop lands", kDrop, 1, {"Motion"}, {"ModelFlag", "Motion", "State"}, {{10, 0, 0}}},
      {"drop ends", kDrop, 1, {}, {"ModelFlag", "Motion", "State"}, {{5, 0, 0}}},
      {"drop waits", kDrop, 0, {}, {"ModelFlag", "Motion"}, {}},
      {"slide lands", kSlide, 1, {"Motion"}, {"ModelFlag", "Motion", "State"}, {{10, 0, 0}}},
      {"slide ends", kSlide, 1, {}, {"ModelFlag", "Motion", "Request"}, {}},
      {"none", kNone, 1, {"Motion"}, {}, {}},
      {"outside", 0x09000122, 1, {"Motion"}, {}, {}},
  };
  // The id 0x09000122 has index 166, one past the last allowed 165, so it makes no calls even
  // though the motion answer is yes.
  for (const Case& k : cases) {
    reset(k.anim, k.bits);
    yes_ = k.yes;
    stf32(kChar + 1756, 3.0f);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(after_sides(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    if (k.anim == kTurn && k.bits == 1) {
      EXPECT_EQ(first_args(*request_), Ids{0x09000118});
    }
    // The log is checked first because the slide case also runs with a landing, where no animation
    // is requested.
    if (k.anim == kSlide && k.log.back() == "Request") {
      EXPECT_EQ(first_args(*request_), Ids{0x09000121});
    }
  }
}

// The rows follow the ways out of the climb in order. In the first, latch and hand-over are both
// set, yet the overhead answer ends the frame before a probe or a rate change.
TEST_F(WallContactStateTest, ClimbCase) {
  struct Case {
    const char* name;
    uint32_t bits, latch;
    uint32_t wall;
    std::set<std::string> yes;
    Log log;
    States states;
  };
  const std::vector<Case> cases = {
      {"overhead", 1, 1, 1, {"Overhead"}, {"ModelFlag", "Overhead", "State"}, {{66, 0, 0}}},
      {"latched: ledge probe and fast rate", 0, 1, 1, {"Action0"},
       {"ModelFlag", "Overhead", "Ledge", "Action0", "First", "Rate"}, {}},
      {"not latched, waiting", 0, 0, 1, {"Action0"}, {"ModelFlag", "Overhead"}, {}},
      {"hand-over: ledge", 1, 0, 1, {"Ledge"}, {"ModelFlag", "Overhead", "First", "Rate", "Ledge", "State"},
       {{45, 0, 0}}},
      {"hand-over: wall lost", 1, 0, 0, {}, {"ModelFlag", "Overhead", "First", "Rate", "Ledge", "Wall", "Request"},
       {}},
      {"hand-over: wall kept", 1, 0, 1, {"Wall"}, {"ModelFlag", "Overhead", "First", "Rate", "Ledge", "Wall"}, {}},
  };
  for (const Case& k : cases) {
    reset(kClimb, k.bits);
    yes_ = k.yes;
    // Written after reset, which zeroes this word. Event bit 8 would set it too, but here the
    // latch is given directly so that it can be varied on its own.
    st32(kChar + 1780, k.latch);
    st32(kChar + 1904, 0);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(after_sides(), k.log) << k.name;
    EXPECT_EQ(states(), k.states) << k.name;
    // Both speed fields are written before the first way out, so they hold 1 in every row.
    EXPECT_EQ(ldf32(kChar + 1720), 1.0f);
    EXPECT_EQ(ldf32(kChar + 1716), 1.0f);
    if (std::string(k.name) == "latched: ledge probe and fast rate") {
      EXPECT_EQ(ledge_->call(0).args[0], 2u);
      // The rate is set on the attachment, so the item returned by the first call must arrive as
      // the this pointer.
      EXPECT_EQ(rate_->call(0).ecx, kItem);
      EXPECT_EQ(rate_->call(0).arg_f32(0), 180.0f);
      EXPECT_EQ(ld32(kChar + 1904), 1u);
    }
    // The wall test is reached just in the hand-over rows where the ledge probe says no.
    if (!wall_->calls().empty()) {
      EXPECT_EQ(wall_->call(0).args[0], 1u);
      EXPECT_EQ(wall_->call(0).arg_f32(1), 1.5f);
    }
    if (std::string(k.name) == "hand-over: wall lost") {
      EXPECT_EQ(first_args(*request_), Ids{0x0900011F});
      EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
    }
  }
}

// Checks the animation, how often the sides were measured, and that the entry clears its fields.
// For param 2, A = 1 and B = 1 turn into selector 3; B = 0 is not above 0.01 and A = 5 is not
// below 4, so both keep selector 2.
TEST_F(WallContactStateTest, EnterPicksTheAnimation) {
  struct Case { uint32_t param; float a, b; Ids anims; size_t measured; };
  const std::vector<Case> cases = {
      {1, 0, 0, {0x09000120}, 0},
      {3, 0, 0, {0x09000118}, 0},
      {4, 0, 0, {}, 0},              // the fifth table word names none of the animations
      {5, 0, 0, {}, 0},
      {2, 1.0f, 1.0f, {0x09000118}, 1},
      {2, 1.0f, 0.0f, {0x0900007D}, 1},
      {2, 5.0f, 1.0f, {0x0900007D}, 1},
      {0, 5.0f, 1.0f, {0x0900007C}, 1},
  };
  for (const Case& k : cases) {
    reset(0);
    side_a_ = k.a;
    side_b_ = k.b;
    // Fills the four words from 1744 to 1756 with sevens, so a field that the entry failed to
    // clear would be seen.
    put_words(kChar + 1744, {7, 7, 7, 7});
    st32(kChar + 1776, 7);
    st32(kChar + 1780, 7);
    st32(kChar + 1904, 7);
    EXPECT_EQ(call_this(CharacterF_WallContactStateHandler, kChar, 1u, k.param), 8);
    EXPECT_EQ(first_args(*restart_), k.anims) << k.param;
    EXPECT_EQ(sides_->count(), k.measured) << k.param;
    EXPECT_EQ(first_args(*consume_), Ids{0});
    // A float of 0.0 has all bits clear, so float and integer fields can share one word
    // comparison.
    for (uint32_t f : {1744u, 1748u, 1752u, 1756u, 1776u, 1780u, 1904u}) EXPECT_EQ(ld32(kChar + f), 0u) << f;
    EXPECT_EQ(progress_->call(0).args[0], 0x4400018Eu);
    EXPECT_EQ(model_flag_->call(0).args[0], 1u);
  }
}

// Both rows use a normal of (1, 0, 0). Clearance A = 5 keeps 1 + pi/2, about 2.571, and A = 1 is
// below 4 and turns it by pi to about -0.571.
TEST_F(WallContactStateTest, EnterWithParamZeroAlignsTheCamera) {
  struct Case { float a; float yaw; };
  const float pi = std::numbers::pi_v<float>;
  // a = 1 + atan2(1, 0) = 1 + pi/2; minus pi when clearance A is below 4.
  for (const Case& k : std::vector<Case>{{5.0f, 1.0f + pi / 2}, {1.0f, 1.0f + pi / 2 - pi}}) {
    reset(0);
    side_a_ = k.a;
    side_b_ = 1.0f;
    put_floats(kChar + 2340, {1, 0, 0, 0});
    // The nines cover the four camera words from 788 to 800, so each of the checks below proves a
    // write.
    put_floats(kCamera + 788, {9, 9, 9, 9});
    EXPECT_EQ(call_this(CharacterF_WallContactStateHandler, kChar, 1u, 0u), 8);
    EXPECT_FLOAT_EQ(ldf32(kCamera + 792), k.yaw);
    // These are the float bits of pi/8, the pitch that does not depend on the clearance.
    EXPECT_EQ(ld32(kCamera + 788), 0x3EC90FDBu);
    EXPECT_EQ(ld32(kCamera + 796), 0u);
    EXPECT_EQ(ld32(kCamera + 800), 0u);
  }
}

// The FPATAN result is not rounded, the constant is added in one rounding and pi taken off while
// the angle stays on the x87 stack; only the camera's yaw is stored. Expected bits from a model
// of the steps with exact fractions, atan2 taken from the C library (the argument is below pi/4),
// each step rounded to 53 or 24 bits as the control word says and the yaw to f32.
TEST_F(WallContactStateTest, EnterAlignKeepsTheAngle) {
  stf32(guest_data::Float_31C75C, 0x1.8d53fep-1f);
  const std::pair<uint16_t, float> cases[] = {{0x037F, -0x1.058ec2p+1f}, {0x007F, -0x1.058ecp+1f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    reset(0);
    c.g_fpu_cw = cw;
    // Below the limit of 4, so pi is subtracted as well and that step's rounding is part of the
    // result.
    side_a_ = 1.0f;
    side_b_ = 1.0f;
    put_floats(kChar + 2340, {0x1.2fddf6p-2f, 0, 0x1.c734cp-1f, 0});
    EXPECT_EQ(call_this(CharacterF_WallContactStateHandler, kChar, 1u, 0u), 8);
    EXPECT_EQ(bits(ldf32(kCamera + 792)), bits(want));
  }
}

TEST_F(WallContactStateTest, Leave) {
  reset(0);
  // With all bits set, the result 0xFFFFBFFF shows that the exit clears bit 0x4000 and no other.
  st32(kCamera + 904, 0xFFFFFFFF);
  EXPECT_EQ(call_this(CharacterF_WallContactStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"First", "Rate", "ModelFlag"}));
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(ld32(kCamera + 904), 0xFFFFBFFFu);
  EXPECT_EQ(model_flag_->call(0).args[0], 0u);
  EXPECT_EQ(model_flag_->call(0).args[1], 1u);
  reset(0);
  // Without an attachment the rate call must be missing from the log, while the model flag is
  // still cleared.
  item_ = 0;
  EXPECT_EQ(call_this(CharacterF_WallContactStateHandler, kChar, 2u, 0u), 8);
  EXPECT_EQ(call_log(), (Log{"First", "ModelFlag"}));
}

}  // namespace wall_contact_state_test
