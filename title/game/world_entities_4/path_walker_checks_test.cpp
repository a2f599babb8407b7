/*
 * Tests the walker's range checks, its set-up and the piece drop, with the surrounding services
 * replaced by fakes. The base fixture makes the ordinary case succeed: the character is 10 away,
 * the range is 20 and no turn back is wanted, so a test changes only what it needs. A second
 * fixture adds a vtable and the services used by the set-up, and records the path IDs while they
 * are being passed. The last tests check rounding at two x87 precisions and the description handed
 * to the record pool.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"

namespace path_walker_checks_test {

constexpr uint32_t kWalker = 0x600000;
constexpr uint32_t kScene = 0x610000;
constexpr uint32_t kNode = 0x620000;
constexpr uint32_t kChar = 0x630000;
constexpr uint32_t kVt = 0x640000;
constexpr uint32_t kItem = 0x650000;
constexpr uint32_t kSet = 0x660000;

class ChecksTest : public GuestTest {
 protected:
  FakeGuestFunction* dist_ = nullptr;
  FakeGuestFunction* turn_ = nullptr;
  FakeGuestFunction* move_ = nullptr;
  FakeGuestFunction* state1_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    st32(kWalker + 4, kScene);
    st32(kWalker + 16, kNode);
    st32(kWalker + 1020, kSet);
    st32(guest_data::ActiveCharacter, kChar);
    stf32(kWalker + 1200, 20.0f);
    // The factor for state 17 turns the range of 20 into 40.
    stf32(guest_data::Float_2F8E90, 2.0f);
    dist_ = &fake(guest_addr::DistanceFromActiveCharacter, "Dist").returns_st0(10.0);
    turn_ = &fake(guest_addr::PathWalker_ShouldTurnBack, "TurnBack").pops(4).returns(0);
    move_ = &fake(guest_addr::PathRecordSet_AdvanceObject, "Move").pops(8);
    state1_ = &fake(guest_addr::PathWalker_EnterState1, "State1").pops(4);
    fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  }
};

TEST_F(ChecksTest, RangeIsStrictAndWidenedForState17) {
  auto& s7 = fake(guest_addr::PathWalker_EnterState7, "State7");
  // Exactly at the range counts as outside, so this first call must fail. The same distance passes
  // once state 17 widens the range.
  dist_->returns_st0(20.0);
  call_this(PathWalker_CheckCharacterNear, kWalker);
  EXPECT_EQ(c.al(), 0);
  st32(kChar + 2028, 17);  // 40
  call_this(PathWalker_CheckCharacterNear, kWalker);
  EXPECT_EQ(c.al(), 1);
  // The widened range must stay local to the check and not be written back.
  EXPECT_EQ(ldf32(kWalker + 1200), 20.0f);
  EXPECT_EQ(ldf32(kWalker + 1220), 0.01f);
  // The checks ask for the short form of the turn-back test, without its distance and angle
  // conditions.
  EXPECT_EQ(turn_->call(0).args[0], 1u);
  EXPECT_EQ(move_->call(0).arg_f32(1), 0.01f);
  EXPECT_EQ(s7.calls().size(), 1u);
  turn_->returns(1);
  call_this(PathWalker_CheckCharacterNear, kWalker);
  EXPECT_EQ(state1_->call(0).args[0], 8u);
  // Still 1: a turn back enters state 1 with resume state 8 and must not enter state 7 too.
  EXPECT_EQ(s7.calls().size(), 1u);
}

TEST_F(ChecksTest, RunAndWalkTransitions) {
  call_this(PathWalker_CheckCharacterNearAndRun, kWalker);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kWalker + 956), 2u);
  EXPECT_EQ(ld16(kWalker + 1248), 8u);
  EXPECT_EQ(ldf32(kWalker + 1232), 1.0f);
  // 0x40000000 is the bit pattern of 2.0f, which is expected at +1244 next to the 10 seconds at
  // +1240.
  st32(guest_data::GameClock, 0x40000000);
  call_this(PathWalker_StartWalkTransition, kWalker);
  EXPECT_EQ(ld16(kWalker + 1248), 6u);
  EXPECT_EQ(ldf32(kWalker + 1240), 10.0f);
  EXPECT_EQ(ldf32(kWalker + 1244), 2.0f);
  EXPECT_EQ(ldf32(kWalker + 1212), 1.05f);
  turn_->returns(1);
  // Cleared so that the last check can't pass on the value left by the call before.
  stf32(kWalker + 1212, 0.0f);
  call_this(PathWalker_StartWalkTransition, kWalker);
  EXPECT_EQ(state1_->call(0).args[0], 6u);
  EXPECT_EQ(ldf32(kWalker + 1212), 1.05f);  // also after a turn
}

// The set-up's services: the object's slots 83 and 41, the model, the path set (whose
// initialisation records the three path IDs and their count) and the start on the path.
class SetUpTest : public ChecksTest {
 protected:
  void SetUp() override {
    ChecksTest::SetUp();
    put_object(kWalker, kVt);
    // Slots are 4 bytes each, so these entries lie at +332 and +164 of the vtable.
    st32(kVt + 4 * 83, 0x641000);
    st32(kVt + 4 * 41, 0x642000);
    block_ = &fake(0x641000, "Slot83").pops(4);
    finish_ = &fake(0x642000, "Slot41").returns(2);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
    prune_ = &fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(kSet);
    fake(guest_addr::PathRecordSet_Construct, "SetCtor");
    // The list lives on the guest stack only while the set-up is using it, so its contents are
    // copied during the call.
    init_ = &fake(guest_addr::PathRecordSet_Init, "SetInit").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      ids_ = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld8(k.args[0] + 20)};
      g.g_eax = 1;
    });
    start_ = &fake(guest_addr::PathWalker_StartOnPath, "Start");
  }
  FakeGuestFunction *block_ = nullptr, *finish_ = nullptr, *attach_ = nullptr, *prune_ = nullptr, *init_ = nullptr,
                    *start_ = nullptr;
  std::vector<uint32_t> ids_;
};

TEST_F(SetUpTest, SetUpBuildsThePathSet) {
  stf32(guest_data::ModelStartValueScale, 6.0f);
  stf32(guest_data::FrameRateF, 0.1f);
  put_words(kNode + 52, {0x0B000001, 0x0B000002, 0x0B000003});
  // A zero speed makes the set-up fall back to 30, which gives the expected step of 2 below.
  stf32(kNode + 64, 0.0f);
  st32(kNode + 84, 0x55);
  EXPECT_EQ(call_this(PathWalker_SetUp, kWalker), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).args[0], 0x03000002u);
  EXPECT_EQ(attach_->call(0).args[1], 0x01000032u);
  EXPECT_EQ(attach_->call(0).args[4], 1u);
  EXPECT_EQ(prune_->calls().size(), 3u);
  EXPECT_EQ(prune_->call(2).args[0], 2u);
  EXPECT_EQ(prune_->call(2).args[1], 6u);
  EXPECT_EQ(block_->call(0).args[0], kWalker + 1024);
  EXPECT_EQ(ids_, (std::vector<uint32_t>{0x0B000001, 0x0B000002, 0x0B000003, 3}));
  EXPECT_EQ(init_->call(0).args[1], 1u);
  // Exactly 0x99 is expected because the flag byte held no other bits beforehand; the set-up adds
  // to it with OR.
  EXPECT_EQ(ld8(kSet + 28), 0x99u);
  EXPECT_FLOAT_EQ(ldf32(kWalker + 1208), 2.0f);  // 6 / (30 x 0.1)
  EXPECT_EQ(ld32(kWalker + 1236), 0x55u);
  EXPECT_EQ(start_->calls().size(), 1u);
  EXPECT_EQ(floats_at(kWalker + 1200, 2), (std::vector<float>{20, 27}));
  // A -1 from slot 41 must come through as failure, although the start on the path has already
  // run.
  finish_->returns(0xFFFFFFFF);
  call_this(PathWalker_SetUp, kWalker);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // When the path set can't be initialised, the set-up stops before the start, so the start count
  // stays at 2 from the earlier runs.
  init_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(PathWalker_SetUp, kWalker);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(start_->calls().size(), 2u);
  // With both stop bits set the set-up ends before attaching a model, so the attach count stays at
  // 3.
  st32(kWalker + 952, 0xC);
  call_this(PathWalker_SetUp, kWalker);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(attach_->calls().size(), 3u);
}

// sp x the frame rate stays on the x87 stack; the quotient is stored. Expected bits from a model
// with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says and the
// store rounded to f32.
TEST_F(SetUpTest, BoostStepDividesByTheKeptProduct) {
  stf32(guest_data::ModelStartValueScale, 0x1.3e0594p+1f);
  stf32(guest_data::FrameRateF, 0x1.130be0p-4f);
  stf32(kNode + 64, 0x1.63e822p+5f);
  // The two expected values are neighbouring floats, so the comparison has to be on bits to tell
  // the precisions apart.
  for (const auto& [cw, want] : {std::pair<uint16_t, float>{0x037F, 0x1.a9d18ep-1f}, {0x007F, 0x1.a9d190p-1f}}) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(PathWalker_SetUp, kWalker), 0);
    EXPECT_EQ(bits(ldf32(kWalker + 1208)), bits(want));
  }
}

TEST_F(ChecksTest, DropPiecesFillsTheDescription) {
  put_object(kWalker, kVt);
  st32(kVt + 4 * 75, 0x643000);
  auto& size = fake(0x643000, "Slot75").pops(4).does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0] + 32, 2.0f);
    g.g_eax = 1;
  });
  stf32(guest_data::FloatOneAndHalf, 1.5f);
  // A quarter replaces the factor the symbol is named for, so that 3 x 0.25 = 0.75 is exact and
  // the lists can be compared directly.
  stf32(guest_data::FloatThreeTenths, 0.25f);
  stf32(guest_data::FloatHalf, 0.5f);
  stf32(kScene + 220, 0.75f);
  fake(guest_addr::GameObject_GetPointPosition, "Point").pops(4).does([](GuestContext&, const FakeCall& k) {
    stf32(k.args[0], 7.0f);
  });
  std::vector<float> f;
  uint32_t value = 0;
  auto& add = fake(guest_addr::RecordPool_Add, "Add").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    // Six floats from +32: height, start scatter, ring base, ring scatter, start angle and angle
    // range. They are copied here because the description is a stack local of the method.
    f = floats_at(k.args[0] + 32, 6);
    value = ld32(k.args[0] + 64);
    g.g_eax = 1;
    EXPECT_EQ(ldf32(k.args[0]), 7.0f);
  });
  call_this(PathWalker_DropPieces, kWalker);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(add.call(0).ecx, guest_data::RecordPool);
  EXPECT_EQ(f, (std::vector<float>{0, 0.75f, 3.0f, 1.5f, 0.75f, 6.2831855f}));
  // The 32-bit read also covers the two bytes after the 16-bit value, so those must be zero.
  EXPECT_EQ(value, 200u);
  // When slot 75 declines, the drop returns 0 and the pool isn't called again.
  size.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(PathWalker_DropPieces, kWalker);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(add.calls().size(), 1u);
}

}  // namespace path_walker_checks_test
