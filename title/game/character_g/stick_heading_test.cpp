/*
 * Exercises guest functions of one character class against hand-built guest memory: a per-frame
 * heading and speed step, a notification through an object table, and two behaviour state
 * handlers. The fixture lays out a character, its scene object, a record and a camera at fixed
 * addresses and sets the tuning floats, and fakes stand in for the guest routines the code calls.
 * Each test writes the fields it needs, makes the call, then reads back memory, the call log and
 * the arguments. The state handler tests derive from the heading fixture, so they share its layout
 * and its time factor of 0.5.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace character_g_stick_heading_test {

// Fixed guest addresses spaced far enough apart for the field offsets used below, the largest
// being 1960 bytes into the character.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kCamera = 0x531000;
constexpr uint32_t kEntry = 0x540000;
constexpr uint32_t kEntryVtable = 0x541000;
constexpr uint32_t kSpawned = 0x550000;
constexpr uint32_t kFn = 0x600000;

// Guest arguments arrive as raw 32-bit words, so the bits are copied into a float; a numeric cast
// would convert the integer value instead.
float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class StickHeadingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    // The id the spawn test expects back as the first placement argument.
    st32(kChar + 8, 0x4242);
    st32(kScene + 328, kRecord);
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The camera is reached through the owner, so clearing this one word takes it away, as the
    // blocked input test does.
    st32(kOwner + 1208, kCamera);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::Float_318244, 2.0f);   // turn limit 1.0 per frame
    stf32(guest_data::Float_2FABC0, 0.5f);
    stf32(guest_data::FloatEighth, 0.125f);
    stf32(guest_data::Float_2F0AA0, 0.4f);   // speed step limit 0.2
    stf32(guest_data::FloatOne, 1.0f);
    // The wrap hands its argument back unchanged on the x87 stack, where a float result is
    // returned. Expected turns can therefore be worked out without any wrapping.
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(as_float(k.args[0])));
    });
  }
  // The result is the number of argument bytes the callee popped, so 12 confirms that it removed
  // its three floats.
  int step(float a1) { return call_this(CharacterG_StickHeadingStep, kChar, a1, 0.1f, 0.2f); }
};

TEST_F(StickHeadingTest, TurnsTowardsTheCameraRelativeStickAndEasesTheSpeed) {
  stf32(kScene + 220, 1.0f);
  stf32(kChar + 1704, 0.25f);
  stf32(kCamera + 564, 0.5f);
  stf32(kChar + 1708, 0.5f);
  stf32(kChar + 1712, 0.125f);
  // The target is the stick angle plus the camera yaw, 0.25 + 0.5 = 0.75, and the turn of -0.125
  // is well inside the limit of 1.0.
  EXPECT_EQ(step(0.25f), 12);
  // target 0.75: s = 0.5 x (0.75 - 1) = -0.125.
  EXPECT_EQ(ldf32(kScene + 220), 0.875f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  // r = 1 / (0.5 x (1 / 0.5)) = 1; delta = 0.375 limited to 0.4 x 0.5.
  EXPECT_EQ(ldf32(kChar + 1712), static_cast<float>(0.125 + 0.5 * static_cast<double>(0.4f)));
  // The wanted speed is only an input here: the smoothed value at 1712 moves towards it, from
  // 0.125 to about 0.325.
  EXPECT_EQ(ldf32(kChar + 1708), 0.5f);
}

TEST_F(StickHeadingTest, TheTurnAndTheSpeedEaseKeepTheirX87Steps) {
  // The camera-relative target stays on the x87 stack into target - yaw (the wrap's float
  // argument), the turn k x wrapped into the yaw sum, and 1 / 2a1, the frame product, r and the
  // change into the smoothed magnitude. Rounding one of those changes the bits at 53 bits. Expected
  // bits from a python model of the steps (exact fractions, one rounding per x87 step to 53 or 24
  // bits, 24 bits at each store).
  stf32(guest_data::BaseOverFrameRate, 0.1f);
  // Both limits are set wide enough not to cut in, so the rounding of the plain arithmetic reaches
  // the result. The turn is 0.37 x 0.35 = 0.1295 against 5.0 x 0.1 = 0.5, and the speed change is
  // about -0.383 against 4.0 x 0.1 = 0.4.
  stf32(guest_data::Float_318244, 5.0f);
  stf32(guest_data::Float_2FABC0, 0.37f);
  stf32(guest_data::Float_2F0AA0, 4.0f);
  struct Case {
    // The two control words differ in the precision field, bits 8 and 9. Both bits are clear in
    // 0x007F, which selects 24-bit significands.
    uint32_t cw;
    uint32_t yaw, smoothed;
  };
  // The results differ only in their last bits: the yaw by one unit in the last place and the
  // smoothed speed by seven. A comparison with a tolerance would miss that, so the words are
  // compared.
  for (const Case& k : {Case{0x037F, 0x3F2126E9, 0x3D07FCA9}, Case{0x007F, 0x3F2126EA, 0x3D07FCB0}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    // The step overwrites the yaw and the smoothed speed, so the starting values are written again
    // for each control word.
    stf32(kScene + 220, 0.5f);
    stf32(kChar + 1704, 0.42f);
    stf32(kCamera + 564, 0.43f);
    stf32(kChar + 1708, 0.35f);
    // About 0.416, given in hex so that the starting bits are exact. The change is (0.35 - 0.416)
    // x 5.8, with 5.8 = 2 x 0.29 / 0.1, which leaves about 0.0332.
    stf32(kChar + 1712, 0x1.a9fbe8p-2f);
    EXPECT_EQ(step(0.29f), 12);
    EXPECT_EQ(ld32(kScene + 220), k.yaw);
    EXPECT_EQ(ld32(kChar + 1712), k.smoothed);
  }
}

TEST_F(StickHeadingTest, BlockedInputKeepsTheYawAndEasesTowardsZero) {
  // This bit alone blocks the input: the wanted speed of 0.9 is replaced by zero while the yaw
  // stays as it was.
  st32(kChar + 1356, 0x80);
  stf32(kScene + 220, 1.0f);
  stf32(kChar + 1708, 0.9f);
  stf32(kChar + 1712, 0.125f);
  // A null camera makes sure the expected yaw cannot have come from camera data.
  st32(kOwner + 1208, 0);  // the camera is not read
  EXPECT_EQ(step(0.25f), 12);
  EXPECT_EQ(ldf32(kScene + 220), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1708), 0.0f);
  // Zero is reached in a single step because the change of -0.125 is within the speed limit of
  // 0.2.
  EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
}

struct ClampCase { float stick_angle; float expected_yaw; };
// The test's camera yaw of -1.0 is added to each stick angle, giving targets of -2, -6 and 6. From
// yaw 0, half of that is -1, -3 and 3, and the limit of 1.0 then leaves -1, -1 and 1.
const ClampCase kClampCases[] = {
    {-1.0f, -1.0f},   // s = 0.5 x -2 = -1: exactly the limit, applied as is
    {-5.0f, -1.0f},   // s = -3 clamped to -1
    {7.0f, 1.0f},     // s = 3.5 clamped to +1
};

TEST_F(StickHeadingTest, TurnStepIsLimitedByTheFrame) {
  for (const ClampCase& k : kClampCases) {
    // Yaw is put back to zero each time, since the previous case left it at plus or minus one.
    stf32(kScene + 220, 0.0f);
    stf32(kChar + 1704, k.stick_angle);
    stf32(kCamera + 564, -1.0f);
    // Wanted and smoothed speed are equal, so the speed has nothing to ease and only the turn is
    // under test.
    stf32(kChar + 1708, 1.0f);
    stf32(kChar + 1712, 1.0f);
    EXPECT_EQ(step(0.25f), 12);
    EXPECT_EQ(ldf32(kScene + 220), k.expected_yaw) << k.stick_angle;
  }
}

TEST_F(StickHeadingTest, NotifyCursorEntryCallsSlot60WhenThereIsAnEntry) {
  put_object(kEntry, kEntryVtable);
  // Vtable slots are four bytes each, so slot 60 lies 240 bytes into the table.
  st32(kEntryVtable + 4 * 60, kFn);
  auto& slot = fake(kFn, "Slot60");
  auto& get = fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(kEntry);
  // Starting from 1 shows that the call ORs bit 2 into the word and keeps what was there, giving
  // 3.
  st32(kChar + 1360, 1);
  EXPECT_EQ(call_this(CharacterG_NotifyCursorEntry60, kChar), 0);
  EXPECT_EQ(get.calls()[0].ecx, guest_data::ObjectTableCursor);
  ASSERT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(slot.calls()[0].ecx, kEntry);
  EXPECT_EQ(ld32(kChar + 1360), 3u);

  // With no entry, the slot is not called but bit 2 is still set, so the word goes from 0 to 2.
  // The slot's count stays at the one call made above.
  fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(0);
  st32(kChar + 1360, 0);
  EXPECT_EQ(call_this(CharacterG_NotifyCursorEntry60, kChar), 0);
  EXPECT_EQ(slot.calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1360), 2u);
}

class SpawnSpinStateTest : public StickHeadingTest {
 protected:
  // The handler's predicates, each answering AL as set in `answers`.
  void fake_predicates(bool ret_default, bool queued, bool state5, bool stick16, bool motion, bool action0,
                       bool bit56, bool bit5) {
    // The first two take no stack argument. The others take one and pop it themselves, so each
    // fake must pop 4 to keep the guest stack balanced.
    fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(ret_default);
    fake(guest_addr::Character_ApplyQueuedBehaviourState, "Queued").returns(queued);
    fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(state5);
    fake(guest_addr::Character_CheckStickToState16, "Stick16").pops(4).returns(stick16);
    fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(motion);
    fake(guest_addr::CharacterG_TryAction0ToState8, "Action0").pops(4).returns(action0);
    fake(guest_addr::CharacterG_TestModelFlagBit5Or6, "Bit56").pops(4).returns(bit56);
    fake(guest_addr::CharacterG_TestModelFlagBit5, "Bit5").pops(4).returns(bit5);
  }
};

TEST_F(SpawnSpinStateTest, EnterSpawnsAndPlacesAnObjectAtTheCharacter) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  auto& create = fake(guest_addr::CreateTypedObject, "Create").returns(kSpawned);
  // Place takes five words and pops 20 bytes, while Create pops nothing and leaves its eight
  // arguments to the caller.
  auto& place = fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20);
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
  EXPECT_EQ(call_this(CharacterG_StateHandler1305F0, kChar, 1u, 0u), 8);
  // The order matters as well as the set of calls: the object must exist before it can be placed,
  // and the action is consumed last.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Create", "Place", "Consume"}));
  EXPECT_EQ(restart.calls()[0].args[0], 0x090000E3u);
  EXPECT_EQ(create.calls()[0].args[0], 0x01000040u);
  EXPECT_EQ(create.calls()[0].args[1], 0x0400003Eu);
  for (int i = 2; i < 8; ++i) EXPECT_EQ(create.calls()[0].args[i], 0u);
  EXPECT_EQ(place.calls()[0].ecx, kSpawned);
  EXPECT_EQ(place.calls()[0].args[0], 0x4242u);
  for (int i = 1; i < 5; ++i) EXPECT_EQ(place.calls()[0].args[i], 0u);
  EXPECT_EQ(consume.calls()[0].args[0], 0u);
  EXPECT_EQ(ld32(kChar + 1776), 1u);

  clear_calls();
  // When creation fails, placement is skipped, because there is no object to pass as this, but the
  // action is still consumed.
  fake(guest_addr::CreateTypedObject, "Create").returns(0);
  EXPECT_EQ(call_this(CharacterG_StateHandler1305F0, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Create", "Consume"}));

  clear_calls();
  EXPECT_EQ(call_this(CharacterG_StateHandler1305F0, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
}

// One row of the step table: the event bits and window word going in, the answer of each
// predicate, and the exact call order expected. An unwanted call fails the row just as a missing
// one does.
struct StepCase {
  const char* name;
  uint32_t events, window;
  bool ret_default, queued, state5, stick16, motion, action0, bit56, bit5;
  std::vector<std::string> calls;
  int32_t state;  // state set, or -1
  uint32_t window_after;
};

// Bit 1 of the event word ends the state through the stick test, then state 1 or 5 depending on
// the motion test. Bit 4 opens the window. The stick and action tests run only with the window
// open or at the end, which is why the "no window" row lets both answer true yet never sees them
// called.
TEST_F(SpawnSpinStateTest, StepTakesTheFirstTestThatActs) {
  const std::vector<StepCase> cases = {
      {"default", 1, 0, true, false, false, false, false, false, false, false, {"Default"}, -1, 0},
      {"queued", 1, 0, false, true, false, false, false, false, false, false, {"Default", "Queued"}, -1, 0},
      {"state5", 1, 0, false, false, true, false, false, false, false, false,
       {"Default", "Queued", "State5"}, -1, 0},
      {"end: stick", 1, 0, false, false, false, true, false, false, true, true,
       {"Default", "Queued", "State5", "Stick16"}, -1, 0},
      {"end: motion", 1, 0, false, false, false, false, true, false, true, true,
       {"Default", "Queued", "State5", "Stick16", "Motion", "SetState"}, 1, 0},
      {"end: fall", 1, 0, false, false, false, false, false, false, true, true,
       {"Default", "Queued", "State5", "Stick16", "Motion", "SetState"}, 5, 0},
      {"window opens", 4, 0, false, false, false, false, false, true, false, false,
       {"Default", "Queued", "State5", "Stick16", "Action0"}, -1, 1},
      {"no window", 0, 0, false, false, false, true, false, true, false, false,
       {"Default", "Queued", "State5", "Bit56", "Bit5"}, -1, 0},
      {"bit 5 or 6", 0, 0, false, false, false, false, false, false, true, true,
       {"Default", "Queued", "State5", "Bit56", "SetState"}, 26, 0},
      {"bit 5", 0, 1, false, false, false, false, false, false, false, true,
       {"Default", "Queued", "State5", "Stick16", "Action0", "Bit56", "Bit5", "SetState"}, 49, 1},
  };
  for (const StepCase& k : cases) {
    clear_calls();
    // The predicates are faked again for each row, so no answer carries over from the row before.
    fake_predicates(k.ret_default, k.queued, k.state5, k.stick16, k.motion, k.action0, k.bit56, k.bit5);
    auto& set = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    st32(kChar + 1960, k.events);
    st32(kChar + 1776, k.window);
    st32(kChar + 1828, 0);
    EXPECT_EQ(call_this(CharacterG_StateHandler1305F0, kChar, 0u, 0u), 8) << k.name;
    EXPECT_EQ(call_log(), k.calls) << k.name;
    // Rows with -1 need no check here, since the call log has already shown that SetState was
    // absent.
    if (k.state >= 0) {
      ASSERT_EQ(set.calls().size(), 1u) << k.name;
      EXPECT_EQ(set.calls()[0].args[0], static_cast<uint32_t>(k.state)) << k.name;
    }
    EXPECT_EQ(ld32(kChar + 1776), k.window_after) << k.name;
    // More than three logged calls means that the first three tests all declined. Only then does
    // the handler store 150.0 at 1828; an earlier exit leaves the zero written above.
    bool reached = k.calls.size() > 3;
    EXPECT_EQ(ldf32(kChar + 1828), reached ? 150.0f : 0.0f) << k.name;
  }
  // The arguments of the tests.
  clear_calls();
  fake_predicates(false, false, true, false, false, false, false, false);
  // State5 is faked a second time to get a reference whose recorded argument can be read.
  auto& state5 = fake(guest_addr::Character_CheckState5Trigger, "State5").pops(4).returns(1);
  EXPECT_EQ(call_this(CharacterG_StateHandler1305F0, kChar, 0u, 0u), 8);
  EXPECT_EQ(state5.calls()[0].args[0], 15u);
}

TEST_F(SpawnSpinStateTest, SpinCountsDownThenNotifiesTheLevelObject) {
  auto& restart = fake(guest_addr::Character_RestartAnimation, "Restart").pops(4);
  EXPECT_EQ(call_this(CharacterG_StateHandler130C60, kChar, 1u, 0u), 8);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000005u);
  EXPECT_EQ(ld32(kChar + 1904), 200u);

  auto& def = fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(0);
  auto& get = fake(guest_addr::ObjectTableCursor_GetEntry, "GetEntry").returns(0);
  // With the time factor of 0.5 these become +1 and -2 per step on the first two floats at scene +
  // 216.
  stf32(guest_data::Float_315CBC, 2.0f);
  stf32(guest_data::Float_311A64, -4.0f);
  put_floats(kScene + 216, {1.0f, 1.0f, 3.0f, 4.0f});
  // All low bits start set, so the later 0xFE shows that only bit 1 was cleared. The record byte
  // likewise goes from 0x40 to 0x42, gaining one bit.
  st32(kChar + 1356, 0xFF);
  st8(kRecord + 8, 0x40);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(call_this(CharacterG_StateHandler130C60, kChar, 0u, 0u), 8);
  }
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  // The 200th step brings the counter to zero without notifying; the notification waits for a step
  // that starts at zero.
  EXPECT_TRUE(get.calls().empty());
  // dt 0.5: 200 steps of +1 and -2.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{201.0f, -399.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kRecord + 8), 0x42u);
  EXPECT_EQ(ld32(kChar + 1356), 0xFEu);
  EXPECT_EQ(call_this(CharacterG_StateHandler130C60, kChar, 0u, 0u), 8);
  EXPECT_EQ(get.calls().size(), 1u) << "the 201st step notifies";
  // The counter stays at zero and does not wrap below it.
  EXPECT_EQ(ld32(kChar + 1904), 0u);
  EXPECT_EQ(def.calls().size(), 201u);

  // Once the default state test acts, the low two bits are cleared, 0xFF to 0xFC, and the step
  // ends there. No second notification follows although the counter is still zero.
  st32(kChar + 1360, 0xFF);
  fake(guest_addr::Character_ReturnToDefaultState, "Default").returns(1);
  EXPECT_EQ(call_this(CharacterG_StateHandler130C60, kChar, 0u, 0u), 8);
  EXPECT_EQ(ld32(kChar + 1360), 0xFCu);
  EXPECT_EQ(get.calls().size(), 1u);
}

}  // namespace character_g_stick_heading_test
