/*
 * Runs a character's behaviour dispatcher, frame update and ground probe in guest memory and
 * checks what they leave behind. The fixture places a character, its scene object, a record and a
 * camera owner at fixed guest addresses and points the jump table and vtable at known targets. A
 * test pokes fields by byte offset, calls one routine through call_this, then reads memory, the
 * call log and the arguments the fakes recorded. Tests of the frame and probe call
 * fake_frame_calls first; a later named() for the same address then puts in that test's own
 * answer, so this order matters.
 */
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"

namespace character_g_dispatch_test {

// The character's fields at offsets 4860 and 4864 fall at 0x5012FC and 0x501300, level with slots
// 191 and 192 of the vtable below. Keep the vtable slots a test fills clear of the character
// offsets it writes.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kActiveScene = 0x550000;
constexpr uint32_t kFn = 0x600000;

class CharacterGDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The dispatcher takes a state to a case index and the index to one of these 16 entries. Index
    // 15 is the highest with a target.
    for (uint32_t i = 0; i < 16; ++i) {
      st32(guest_data::CharacterG_BehaviourDispatch_JumpTable + 4 * i, stub(i));
    }
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kRecord);
    // These three slots lead to addresses that fake_frame_calls answers as "Dispatch", "Slot135"
    // and "Slot136". The frame update therefore reaches a fake dispatcher through the vtable, not
    // the real one.
    st32(kCharVtable + 4 * 123, kFn + 0x10);
    st32(kCharVtable + 4 * 135, kFn + 0x20);
    st32(kCharVtable + 4 * 136, kFn + 0x30);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
  }
  // The stubs start 0x28 bytes into the dispatcher and lie 5 bytes apart, the length of a near
  // jump on x86. Stub 15 is thus at 0x12EB98 + 75 = 0x12EBE3.
  static uint32_t stub(uint32_t i) { return guest_addr::CharacterG_BehaviourDispatch + 0x28 + 5 * i; }
  // The value handed back is the number of argument bytes released from the stack, 8 for the two
  // words. A guest function's own result is read from c.g_eax instead.
  uint32_t dispatch(uint32_t phase, uint32_t param) {
    return call_this(CharacterG_BehaviourDispatch, kChar, phase, param);
  }
  // Keeps a non-owning pointer to the fake under its name. Registering the same name again
  // replaces the pointer, so calls_of then reads the newer fake.
  FakeGuestFunction& named(uint32_t addr, const std::string& name) {
    FakeGuestFunction& f = fake(addr, name);
    named_[name] = &f;
    return f;
  }
  // A name that was never registered makes at() throw, so a misspelt name fails the test and does
  // not pass as an empty call list.
  const std::vector<FakeCall>& calls_of(const std::string& name) { return named_.at(name)->calls(); }
  std::map<std::string, FakeGuestFunction*> named_;

  // Gives quiet answers to the calls made by the frame and the probe: the pad is not idle, no flag
  // is set and no plane is crossed. A pops count is 4 bytes for each argument word the callee
  // releases; Wrap reads an argument but has no count, which leaves the release to its caller.
  void fake_frame_calls() {
    named(guest_addr::Character_CommonFrameStep, "Tracked");
    named(guest_addr::ActivePadIsIdle, "Analog").returns(0);
    // Writes a 16-bit value through the first argument and returns that pointer in eax. The
    // held-character test looks for the 0x1234 at scene + 340.
    named(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does([](GuestContext& g, const FakeCall& k) {
      st16(k.args[0], 0x1234);
      g.g_eax = k.args[0];
    });
    named(kFn + 0x30, "Slot136");
    named(guest_addr::Character_UpdateActionMasks, "Masks");
    named(guest_addr::Character_RecordInputSample, "Sample");
    named(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(0);
    // Fills eight words, 0x100 to 0x107. The frame test expects the first four at character + 2084
    // and the address of the last four, 16 bytes in, as the object of the Angles call.
    named(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 8; ++i) st32(k.args[0] + 4 * i, 0x100 + i);
    });
    // The frame adds these four values to the angles at scene + 216, so distinct numbers show
    // which one went where: 2 + 0.25 = 2.25 and 4 + 2 = 6.
    named(guest_addr::Transform_GetAngles, "Angles").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0], 0.5f);
      stf32(k.args[0] + 4, 0.25f);
      stf32(k.args[0] + 8, -1.0f);
      stf32(k.args[0] + 12, 2.0f);
    });
    named(guest_addr::Character_SetQueryMasks, "QueryMasks").pops(8);
    named(guest_addr::Character_SetWord1720, "Set1720").pops(8);
    named(kFn + 0x20, "Slot135");
    named(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    named(guest_addr::Character_GetDelayedStick, "DelayedStick").pops(8);
    named(kFn + 0x10, "Dispatch").pops(8);
    named(guest_addr::Character_FrameStepC6F10, "StepC6F10").pops(4);
    named(guest_addr::Segment_Set, "SegmentSet").pops(24);
    named(guest_addr::AssetManager_SegmentQueryPackage, "QueryPackage").pops(8);
    named(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4);
    named(guest_addr::Character_TestPlaneCrossing, "Crossing").returns(0);
    named(guest_addr::Character_QueryObjects, "ObjectQuery");
    named(guest_addr::Character_SetFlag1356Bit5, "Flag1356").pops(4);
    named(guest_addr::Character_FrameStepC6530, "StepC6530");
    // Returns the argument unchanged on the x87 stack. With this identity wrap an eased angle is
    // simply a + k x (-a), which the expected values rely on.
    named(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(bit_float(k.args[0])));
    });
  }
  // Reads the bits of a guest word as a float. Copying with memcpy avoids the undefined behaviour
  // of reading through a cast pointer.
  static float bit_float(uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
  }
};

struct StubCase { uint8_t index; uint32_t handler; };
// Index 15 is left out because its stub returns by itself without reaching a handler; a test of
// its own covers it.
const StubCase kStubCases[] = {
    {0, guest_addr::CharacterG_PivotTurnStateHandler},
    {1, guest_addr::CharacterG_TakeOffStateHandler},
    {2, guest_addr::CharacterG_StateHandler131DA0},
    {3, guest_addr::CharacterG_StateHandler1305F0},
    {4, guest_addr::CharacterG_FrameCountdownStateHandler},
    {5, guest_addr::CharacterG_TimedCountdownStateHandler},
    {6, guest_addr::CharacterG_ImpulseStateHandler},
    {7, guest_addr::Character_ApproachAndFaceStateHandler},
    {8, guest_addr::CharacterF_EnterDefaultAnimationHandler},
    {9, guest_addr::Character_PointListStateHandlerA},
    {10, guest_addr::CharacterG_StateHandler132200},
    {11, guest_addr::CharacterG_StateHandler132A10},
    {12, guest_addr::CharacterG_StateHandler130C60},
    {13, guest_addr::CharacterG_NearestObjectWatchStateHandler},
    {14, guest_addr::CharacterG_DefaultStateHandler},
};

TEST_F(CharacterGDispatchTest, StubsReachTheirHandlersWithBothArguments) {
  // The stub order as the title lays them out from 0x12EB98.
  EXPECT_EQ(stub(0), 0x12EB98u);
  EXPECT_EQ(stub(15), 0x12EBE3u);
  for (const StubCase& k : kStubCases) {
    clear_calls();
    auto& h = fake(k.handler, "Handler").pops(8).returns(0x77);
    // State 40 is only a carrier. Rewriting its byte in the case index table sends the same state
    // to a different stub in each round.
    st32(kChar + 2028, 40);
    st8(guest_data::CharacterG_BehaviourDispatch_CaseIndex + 40, k.index);
    // The cast makes a failure print the index as a number; a uint8_t would be streamed as a
    // character.
    for (uint32_t phase : {0u, 1u, 2u}) EXPECT_EQ(dispatch(phase, 0x1234u), 8) << int(k.index);
    ASSERT_EQ(h.calls().size(), 3u) << int(k.index);
    for (uint32_t phase = 0; phase < 3; ++phase) {
      EXPECT_EQ(h.calls()[phase].ecx, kChar);
      EXPECT_EQ(h.calls()[phase].args[0], phase);
      EXPECT_EQ(h.calls()[phase].args[1], 0x1234u);
      // The handler sees the test's own return address, so it was reached by jumps and not by a
      // nested call. It returns straight to the dispatcher's caller and releases the arguments
      // itself.
      EXPECT_EQ(h.calls()[phase].ret, GuestTest::kTestReturn);
    }
    // The handlers are declared without a result: what the stub hands back is not checked.
  }
}

TEST_F(CharacterGDispatchTest, TheLastStubReturnsPoppingBothArguments) {
  auto& def = fake(guest_addr::CharacterG_DefaultStateHandler, "Default").pops(8);
  // State 76 is the last one looked up in the case index table; the next test shows 77 going past
  // it.
  st32(kChar + 2028, 76);
  st8(guest_data::CharacterG_BehaviourDispatch_CaseIndex + 76, 15);
  EXPECT_EQ(dispatch(0, 0), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_TRUE(def.calls().empty());
}

TEST_F(CharacterGDispatchTest, StatesAbove76GoToTheDefaultHandler) {
  // 0xFFFFFFFF pins the comparison as unsigned. A signed one would take it for -1, below 76, and
  // index in front of the table.
  for (uint32_t state : {77u, 105u, 0xFFFFFFFFu}) {
    clear_calls();
    auto& def = fake(guest_addr::CharacterG_DefaultStateHandler, "Default").pops(8);
    st32(kChar + 2028, state);
    EXPECT_EQ(dispatch(2, 9), 8);
    ASSERT_EQ(def.calls().size(), 1u) << state;
    EXPECT_EQ(def.calls()[0].args[0], 2u);
    EXPECT_EQ(def.calls()[0].args[1], 9u);
  }
}

TEST_F(CharacterGDispatchTest, PendingReturnTakesEveryPhase) {
  auto& pending = fake(guest_addr::Character_HandlePendingReturn, "Pending").pops(8);
  st8(kChar + 1368, 1);
  // One state lies within the table and one above 76, so the pending byte at +1368 is shown to win
  // over both routes.
  for (uint32_t state : {2u, 90u}) {
    st32(kChar + 2028, state);
    for (uint32_t phase : {0u, 1u, 2u}) EXPECT_EQ(dispatch(phase, 3), 8);
  }
  ASSERT_EQ(pending.calls().size(), 6u);
  // Two states times three phases give six calls. Number 4 is state 90 in phase 1, hence the 1
  // here.
  EXPECT_EQ(pending.calls()[4].args[0], 1u);
  EXPECT_EQ(pending.calls()[4].args[1], 3u);
}

// Each tail jump to a handler that nothing answers for still releases the two argument words:
// the pending return, the default handler past the last state and a stub's handler.
TEST_F(CharacterGDispatchTest, UnresolvedHandlersStillReleaseTheArguments) {
  map(guest_addr::Character_HandlePendingReturn, nullptr);
  map(guest_addr::CharacterG_DefaultStateHandler, nullptr);
  map(kStubCases[0].handler, nullptr);
  st8(kChar + 1368, 1);
  st32(kChar + 2028, 40);
  EXPECT_EQ(dispatch(0, 3), 8);
  // The pending byte outranks the state, so it must be cleared before the other two routes can be
  // reached: state 77 past the table, then state 40 through stub 0.
  st8(kChar + 1368, 0);
  st32(kChar + 2028, 77);
  EXPECT_EQ(dispatch(0, 3), 8);
  st32(kChar + 2028, 40);
  st8(guest_data::CharacterG_BehaviourDispatch_CaseIndex + 40, kStubCases[0].index);
  EXPECT_EQ(dispatch(0, 3), 8);
}

TEST_F(CharacterGDispatchTest, HeldCharacterOnlyStepsTheDispatcher) {
  fake_frame_calls();
  // A nonzero answer to the query for mask 8 is what makes the character count as held. It has to
  // follow fake_frame_calls, which registers the answer 0.
  named(guest_addr::Character_TestFlags, "TestFlags").pops(4).returns(8);
  st8(kRecord + 8, 0x04);
  st8(kRecord + 9, 0xFF);
  stf32(kRecord + 124, 3.0f);
  EXPECT_EQ(call_this(CharacterG_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The whole log is compared, so an extra call fails as well as a missing one. The held frame
  // stops after Dispatch and never reaches Track or the later steps.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Tracked", "Analog", "Locate", "Slot136", "Masks",
                                                  "Sample", "TestFlags", "Dispatch"}));
  EXPECT_EQ(calls_of("TestFlags")[0].args[0], 8u);
  // Bits 0 and 1 are added to the 0x04 already there, giving 0x07, while the next byte loses only
  // bit 2, 0xFF to 0xFB. A full frame clears the same two low bits instead.
  EXPECT_EQ(ld8(kRecord + 8), 0x07u);
  EXPECT_EQ(ld8(kRecord + 9), 0xFBu);
  EXPECT_EQ(ld32(kRecord + 124), 0u);
  EXPECT_EQ(calls_of("Dispatch")[0].args[0], 0u);
  EXPECT_EQ(calls_of("Dispatch")[0].args[1], 0u);
  EXPECT_EQ(ld16(kScene + 340), 0x1234u);
  EXPECT_EQ(calls_of("Locate")[0].ecx, guest_data::AssetManager);
  EXPECT_EQ(calls_of("Locate")[0].args[1], kScene + 200);
}

TEST_F(CharacterGDispatchTest, NoModelItemEndsTheFrameWithMinusOne) {
  fake_frame_calls();
  // Zero at scene + 316 means there is no model item. The frame then leaves -1 in eax before it
  // reaches the dispatcher.
  st32(kScene + 316, 0);
  EXPECT_EQ(call_this(CharacterG_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(calls_of("Dispatch").empty());
}

TEST_F(CharacterGDispatchTest, AFrameRunsItsStepsInOrder) {
  fake_frame_calls();
  // The scene holds the item's address plus 4 and the frame steps back by 4, which is why Track is
  // expected on kItem itself.
  st32(kScene + 316, kItem + 4);
  put_floats(kScene + 216, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kItem + 200, {9.0f, 9.0f, 9.0f, 9.0f});
  st8(kItem + 124, 0xFF);
  st8(kRecord + 8, 0xFF);
  st8(kRecord + 9, 0xFF);
  st8(kRecord + 10, 1);
  st8(kRecord + 344, 2);
  // Bit 0x40 is there to show that the frame leaves it alone: 0x40 | 0x0D gives the 0x4D read at
  // the end.
  st32(kChar + 1356, 0x80 | 0x10 | 0x40);
  st32(kChar + 2028, 3);
  // The pad fake answers 0 here, which resets this count. The test for state 15 answers 1 and sees
  // 6 become 7.
  st32(kChar + 1900, 6);
  stf32(kChar + 1844, 5.0f);
  stf32(kChar + 588, 1.0f);
  st32(kChar + 1960, 0xFF);
  st32(kChar + 1328, 3);
  stf32(guest_data::BaseOverFrameRate, 0.5f);
  stf32(guest_data::FloatOne, 1.0f);
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::FloatTenth, 0.1f);
  stf32(guest_data::Float_2F7768, 0.01f);
  // Above the threshold the timer drops by the 0.5 set as BaseOverFrameRate, from 2.0 to 1.5.
  stf32(kChar + 4860, 2.0f);
  stf32(kChar + 4864, 0.0f);  // at the threshold: not counted down
  // Eases by a tenth of the distance to the target 0: 1 + 0.1 x (0 - 1) = 0.9. The 0.5 of
  // BaseOverFrameRate does not scale this step. As 0.9 is above the 0.01 threshold, bit 3 of owner
  // + 116 survives.
  stf32(kOwner + 248, 1.0f);
  st32(kOwner + 116, 0xFF);
  EXPECT_EQ(call_this(CharacterG_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Tracked", "Analog", "Locate", "Slot136", "Masks", "Sample",
                                      "TestFlags", "Track", "Angles", "QueryMasks", "Set1720", "Slot135",
                                      "SetState", "DelayedStick", "Dispatch", "StepC6F10",
                                      // the frame's 0x0D turns on the probe and the tilt easing
                                      "SegmentSet", "QueryPackage", "QueryObjects", "Wrap", "Wrap", "Wrap",
                                      "Crossing", "ObjectQuery", "Flag1356", "StepC6530"}));
  EXPECT_EQ(ld32(kChar + 1900), 0u) << "the analogue count falls to 0";
  EXPECT_EQ(ld32(kChar + 1328), 2u);
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(calls_of("Track")[0].ecx, kItem);
  EXPECT_EQ(calls_of("Track")[0].args[1], 3u);
  EXPECT_EQ(calls_of("Track")[0].args[2], 3u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + 2084 + 4 * i), 0x100 + i);
  EXPECT_EQ(calls_of("Angles")[0].ecx, calls_of("Track")[0].args[0] + 16);
  EXPECT_EQ(calls_of("Angles")[0].args[1], 4u);
  // 1 + 0.5 and 3 - 1 from the angles, then eased by 0.1 x (-a) in the probe: 1.35 and 1.8.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.35f, 2.25f, 1.8f, 6.0f}));
  // Both copies hold the scene's angles as they stood before the frame added its own, so they show
  // the starting values and not the sums.
  EXPECT_EQ(floats_at(kChar + 2196, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kChar + 2180, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kRecord + 8), 0xFCu);
  EXPECT_EQ(ld8(kRecord + 9), 0xFDu);
  EXPECT_EQ(ld8(kItem + 124), 0xF3u);
  EXPECT_EQ(calls_of("Set1720")[0].args[0], bits(0.2f));
  EXPECT_EQ(calls_of("Set1720")[0].args[1], 0u);
  EXPECT_EQ(calls_of("SetState")[0].args[0], 59u);
  EXPECT_EQ(calls_of("DelayedStick")[0].args[0], kChar + 1704);
  EXPECT_EQ(calls_of("DelayedStick")[0].args[1], kChar + 1708);
  EXPECT_EQ(ld32(kChar + 588), 0u);
  EXPECT_EQ(ld32(kChar + 1960), 0u);
  // 0x0D set in the frame, then 0x80 and 0x10 cleared by the blocked input.
  EXPECT_EQ(ld32(kChar + 1356), 0x4Du);
  EXPECT_EQ(ldf32(kChar + 1816), 2.0f);
  EXPECT_EQ(ldf32(kChar + 4860), 1.5f);
  EXPECT_EQ(ldf32(kChar + 4864), 0.0f);
  // +1844 was cleared before the dispatcher: the owner's float eases towards 0.
  EXPECT_EQ(ldf32(kOwner + 248), 0.9f);
  EXPECT_EQ(ld32(kOwner + 116), 0xFFu);
}

TEST_F(CharacterGDispatchTest, TheCameraOwnerFloatKeepsItsDifferenceAndProduct) {
  // +248 = 0.75 + 0.41 x (-1.40 - 0.75), the target -1.40 written to +1844 by the state handler;
  // the difference and the product are kept before the sum is stored. Expected bits from a
  // python model (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at the
  // store); rounding either changes the bits at 53 bits.
  for (auto [cw, want] : {std::pair{0x037Fu, 0xBE06A7EEu}, std::pair{0x007Fu, 0xBE06A7F0u}}) {
    // Bits 8 and 9 of the x87 control word select the precision. Clear, as in 0x007F, they mean 24
    // bits; for 0x037F the expected word is the one worked out at 53 bits.
    c.g_fpu_cw = cw;
    fake_frame_calls();
    // The target has to be written from inside the dispatcher call, because the frame clears +1844
    // just before it and a value set up earlier would be lost.
    named(kFn + 0x10, "Dispatch").pops(8).does([](GuestContext&, const FakeCall&) { stf32(kChar + 1844, -1.40f); });
    st32(kScene + 316, kItem + 4);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenth, 0.41f);
    // Set again in each round, since the round before left about 0.75 - 0.41 x 2.15 = -0.1315
    // here.
    stf32(kOwner + 248, 0.75f);
    call_this(CharacterG_FrameUpdate, kChar);
    EXPECT_EQ(ld32(kOwner + 248), want) << cw;
  }
}

TEST_F(CharacterGDispatchTest, StateFifteenSkipsTheChecksAndTheProbe) {
  fake_frame_calls();
  named(guest_addr::ActivePadIsIdle, "Analog").returns(1);
  st32(kScene + 316, kItem + 4);
  st32(kChar + 2028, 15);
  st32(kChar + 1900, 6);
  stf32(guest_data::BaseOverFrameRate, 1.0f);
  // Starts at the target 0, so it stays there, below the 0.01 threshold. That clears bit 3 of
  // owner + 116, turning 0xFF into 0xF7.
  stf32(kOwner + 248, 0.0f);
  stf32(guest_data::Float_2F7768, 0.01f);
  st32(kOwner + 116, 0xFF);
  EXPECT_EQ(call_this(CharacterG_FrameUpdate, kChar), 0);
  EXPECT_TRUE(calls_of("Slot135").empty());
  EXPECT_TRUE(calls_of("Crossing").empty());
  EXPECT_TRUE(calls_of("ObjectQuery").empty());
  EXPECT_EQ(ld32(kChar + 1900), 7u);
  EXPECT_EQ(ld32(kOwner + 116), 0xF7u) << "below the threshold the owner's bit 3 goes";
}

TEST_F(CharacterGDispatchTest, GroundProbeAlternatesBelowAndAhead) {
  fake_frame_calls();
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(guest_data::Float_2F61A0, 2.0f);
  stf32(guest_data::FloatTwenty, 20.0f);
  put_floats(kActiveScene + 200, {10.0f, 4.0f, -3.0f, 1.0f});
  put_floats(kActiveScene + 216, {0.0f, 0.0f, 0.0f, 0.0f});  // yaw 0: ahead is +z
  // Bit 2 of +1356 turns the probe on and bit 0 the easing. With 4 alone the scene's angles are
  // left out of this test.
  st32(kChar + 1356, 4);
  // The fake query reports a hit by writing the fraction t of the segment at +0x90 of its
  // argument. A quarter of 20 puts the ground 5 below the start.
  named(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 0x90, 0.25f); });
  EXPECT_EQ(call_this(CharacterG_GroundProbeStep, kChar), 0);
  EXPECT_EQ(ld32(guest_data::CharacterG_GroundProbeGuard) & 3u, 3u);
  EXPECT_EQ(ld32(kChar + 1908), 1u);
  EXPECT_EQ(floats_at(kChar + 1876, 4), (std::vector<float>{10.0f, 4.0f, -3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kChar + 1848), 4.5f);  // 20 x 0.25 - 0.5
  // The segment starts at 4 + 0.5 = 4.5, and taking off the stored height 4.5 leaves y at 0. P1
  // keeps y at 4.5 for its own turn and lies 2 ahead in z, from -3 to -1.
  EXPECT_EQ(floats_at(guest_data::CharacterG_GroundProbeP0, 4), (std::vector<float>{10.0f, 0.0f, -3.0f, 1.0f}));
  EXPECT_EQ(floats_at(guest_data::CharacterG_GroundProbeP1, 4), (std::vector<float>{10.0f, 4.5f, -1.0f, 1.0f}));
  const FakeCall& set = calls_of("SegmentSet")[0];
  EXPECT_EQ(set.args[0], guest_data::CharacterG_GroundProbeP0);
  EXPECT_EQ(floats_at(set.args[1], 4), (std::vector<float>{0.0f, -20.0f, 0.0f, 0.0f}));
  EXPECT_EQ(calls_of("QueryPackage")[0].args[0], set.ecx);
  EXPECT_EQ(calls_of("QueryPackage")[0].args[1], 0u);

  // The second call runs phase 1 from the P1 that the first call prepared. It stores 20 x 0.5 -
  // 0.5 = 9.5 in +1852, leaves +1848 alone and brings P1.y from 4.5 down to -5.
  named(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 0x90, 0.5f); });
  EXPECT_EQ(call_this(CharacterG_GroundProbeStep, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1908), 0u);
  EXPECT_EQ(ldf32(kChar + 1852), 9.5f);
  EXPECT_EQ(ldf32(kChar + 1848), 4.5f);
  EXPECT_EQ(calls_of("SegmentSet")[1].args[0], guest_data::CharacterG_GroundProbeP1);
  EXPECT_EQ(ldf32(guest_data::CharacterG_GroundProbeP1 + 4), -5.0f);

  // Any other phase probes nothing.
  st32(kChar + 1908, 2);
  EXPECT_EQ(call_this(CharacterG_GroundProbeStep, kChar), 0);
  EXPECT_EQ(calls_of("SegmentSet").size(), 2u);
}

TEST_F(CharacterGDispatchTest, GroundProbeKeepsItsProductsAtX87Precision) {
  // Phase 0 with the easing on (+1356 = 5): P1 = p + k2 x sin/cos(yaw) with the unrounded sine
  // and cosine and their products kept; +1848 = 20 x t - k1 with the product kept, P0.y comes
  // down by the stored +1848; each eased angle a + k x wrap(-a) keeps its product. Expected bits
  // from a python model (math.sin/cos of the yaw, below pi/4; exact fractions, one rounding per
  // x87 step to 53 or 24 bits, 24 bits at each store); rounding the sine, the cosine or any one
  // product changes a word at 53 bits for one of the two inputs.
  struct Input { float x, y, z, yaw, k2, t, k1, a0, a2, b, k; };
  const Input inputs[] = {
      {-1.81f, 0.11f, -2.04f, 0.59f, 2.65f, 0.351f, 0.62f, 0.85f, -0.95f, -0.31f, 0.31f},
      {-0.97f, -0.48f, 0.69f, 0.15f, 2.59f, 0.387f, 0.35f, 1.85f, 0.29f, -1.54f, 0.31f},
  };
  // Holds the index of an input, the control word and the expected float bits. For input 0 the
  // height is 20 x 0.351 - 0.62 = 6.4, and P0.y is 0.11 + 0.62 - 6.4 = -5.67.
  struct Case { int input; uint32_t cw; uint32_t p1x, p1z, height, p0y, a0, a2, b; };
  const Case cases[] = {
      {0, 0x037F, 0xBEABD96E, 0x3E25E17B, 0x40CCCCCD, 0xC0B570A4, 0x3F1624DD, 0xBF27CED9, 0xBE5B089A},
      {0, 0x007F, 0xBEABD970, 0x3E25E180, 0x40CCCCCE, 0xC0B570A5, 0x3F1624DE, 0xBF27CED9, 0xBE5B089A},
      {1, 0x037F, 0xBF153C8E, 0x40500F06, 0x40EC7AE1, 0xC0F0A3D7, 0x3FA3645A, 0x3E4CE703, 0xBF880347},
      {1, 0x007F, 0xBF153C8E, 0x40500F06, 0x40EC7AE1, 0xC0F0A3D7, 0x3FA3645A, 0x3E4CE704, 0xBF880346},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.input << " " << k.cw);
    const Input& in = inputs[k.input];
    c.g_fpu_cw = k.cw;
    fake_frame_calls();
    named(guest_addr::AssetManager_SegmentQueryObjects, "QueryObjects").pops(4).does(
        [t = in.t](GuestContext&, const FakeCall& f) { stf32(f.args[0] + 0x90, t); });
    stf32(guest_data::FloatHalf, in.k1);
    stf32(guest_data::Float_2F61A0, in.k2);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::FloatTenth, in.k);
    put_floats(kActiveScene + 200, {in.x, in.y, in.z, 1.0f});
    stf32(kActiveScene + 220, in.yaw);
    st32(kScene + 316, kItem + 4);
    put_floats(kScene + 216, {in.a0, 7.0f, in.a2, 9.0f});
    stf32(kItem + 220, in.b);
    st32(kChar + 1356, 5);
    // The round before moved the phase on to 1. Without this reset the next round would probe from
    // P1 and not work out the phase 0 values.
    st32(kChar + 1908, 0);
    call_this(CharacterG_GroundProbeStep, kChar);
    EXPECT_EQ(ld32(guest_data::CharacterG_GroundProbeP1), k.p1x);
    EXPECT_EQ(ld32(guest_data::CharacterG_GroundProbeP1 + 8), k.p1z);
    EXPECT_EQ(ld32(kChar + 1848), k.height);
    EXPECT_EQ(ld32(guest_data::CharacterG_GroundProbeP0 + 4), k.p0y);
    EXPECT_EQ(ld32(kScene + 216), k.a0);
    EXPECT_EQ(ld32(kScene + 224), k.a2);
    EXPECT_EQ(ld32(kItem + 220), k.b);
  }
}

TEST_F(CharacterGDispatchTest, GroundProbeEasesTheTiltAndSwitchesToTheAlignedState) {
  fake_frame_calls();
  stf32(guest_data::FloatTenth, 0.5f);
  // Bit 0 alone eases the angles without probing, which the empty SegmentSet list at the end
  // confirms.
  st32(kChar + 1356, 1);
  st32(kScene + 316, kItem + 4);
  put_floats(kScene + 216, {2.0f, 7.0f, -4.0f, 9.0f});
  stf32(kItem + 220, 8.0f);
  st8(kScene + 126, 1);
  st8(kItem + 126, 1);
  // Reporting a crossing is what leads to state 40 and the new camera. The frame test answers 0
  // and sees no Camera call.
  named(guest_addr::Character_TestPlaneCrossing, "Crossing").returns(1);
  named(guest_addr::CameraCreateByType, "Camera");
  st32(kChar + 1360, 1);
  EXPECT_EQ(call_this(CharacterG_GroundProbeStep, kChar), 0);
  // a + 0.5 x (-a) with the identity wrap.
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.0f, 7.0f, -2.0f, 9.0f}));
  EXPECT_EQ(ldf32(kItem + 220), 4.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(calls_of("SetState")[0].args[0], 40u);
  EXPECT_EQ(ld32(kChar + 1360), 3u);
  const FakeCall& cam = calls_of("Camera")[0];
  EXPECT_EQ(cam.args[0], 9u);
  EXPECT_EQ(cam.args[1], 2u);
  // The camera gets the active scene object, not the character's own scene object at kScene.
  EXPECT_EQ(cam.args[2], kActiveScene);
  EXPECT_EQ(cam.args[3], 0u);
  EXPECT_EQ(cam.args[4], 0u);
  EXPECT_TRUE(calls_of("SegmentSet").empty());
}

}  // namespace character_g_dispatch_test
