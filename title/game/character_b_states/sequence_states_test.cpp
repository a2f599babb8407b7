/*
 * Tests three guest state handlers of one character by running them on hand-built guest memory
 * with the functions they call replaced by fakes. The handler's first argument picks the phase: 1
 * enters the state, 2 leaves it and 0 runs one frame. A test fills character, scene and motion
 * fields, names the fakes that should answer yes, runs a phase, then checks memory, the call log
 * and the states requested. Fields persist between frames of a test, so later frames build on
 * earlier ones unless the test resets them.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace sequence_states_test {

// Guest addresses of the objects the handlers walk: the character holds its scene pointer at +4
// and the scene holds the motion pointer at +328. They only need to stay apart, so that the
// offsets used here never overlap.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kMotion = 0x520000;
constexpr uint32_t kLinked = 0x530000;
constexpr uint32_t kLinkedVtable = 0x531000;
constexpr uint32_t kActiveScene = 0x540000;
using Strings = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Fixture shared by all tests: it builds the object graph, the constants and the switch tables,
// and installs every fake before the test body starts.
class SequenceStatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kMotion);
    // The handlers read these constants from guest memory, and the expected numbers follow from
    // the values stored here, not from the names: FloatTenth holds 0.5, for example. Each value is
    // an exact binary fraction, so many results can be compared with EXPECT_EQ. Changing one
    // shifts the expectations of several tests.
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::Float_30E270, 0.5f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_31C9EC, 0.25f);
    stf32(guest_data::Float_2F61A0, 0.125f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F7754, 4.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    st32(guest_data::ActiveCharacterSceneObject, kActiveScene);
    // The switch tables: each routine's table sends the animations it plays to its bodies, every
    // other index to the default body.
    table(guest_addr::CharacterB_StateHandler10B2D0, guest_data::CharacterB_StateHandler10B2D0_JumpTable,
          guest_data::CharacterB_StateHandler10B2D0_CaseIndex, 0x09000048, 95, {0x2AC, 0x2C5, 0x387, 0x390},
          {0x090000A4, 0x090000A5, 0x090000A6});
    table(guest_addr::CharacterB_StateHandler10C450, guest_data::CharacterB_StateHandler10C450_JumpTable,
          guest_data::CharacterB_StateHandler10C450_CaseIndex, 0x09000006, 48, {0x175, 0x2DE, 0x3B1, 0x48D, 0x591},
          {0x09000006, 0x09000033, 0x09000032, 0x09000034});
    table(guest_addr::CharacterB_StateHandler10CA30, guest_data::CharacterB_StateHandler10CA30_JumpTable,
          guest_data::CharacterB_StateHandler10CA30_CaseIndex, 0x09000034, 109, {0x17F, 0x41C, 0x496, 0x585},
          {0x0900003D, 0x09000034, 0x090000A0});
    st32(kLinked, kLinkedVtable);
    make_fakes();
    fake_all({});
  }
  // Builds a two-level switch: a byte per animation selects a slot, and the slot holds the address
  // of a body. The last entry of bodies is the default, so anims must have one entry fewer and
  // follow the order of bodies. For the first handler, 0x090000A4 - 0x09000048 = 92, so byte 92
  // gets slot 0, while 0x09000050 keeps default slot 3.
  void table(uint32_t entry, uint32_t jump, uint32_t index, uint32_t first, uint32_t count,
             const std::vector<uint32_t>& bodies, const std::vector<uint32_t>& anims) {
    for (size_t i = 0; i < bodies.size(); ++i) st32(jump + 4 * static_cast<uint32_t>(i), entry + bodies[i]);
    // The default has to fill the whole index before the next loop overwrites the chosen
    // animations.
    for (uint32_t i = 0; i < count; ++i) st8(index + i, static_cast<uint8_t>(bodies.size() - 1));
    for (size_t i = 0; i < anims.size(); ++i) st8(index + (anims[i] - first), static_cast<uint8_t>(i));
  }
  // Starts a new scenario: replaces the yes-names and drops the recorded calls, so calls()[0]
  // means the first call since here. Guest memory, created and step keep their old contents.
  void fake_all(const Strings& yes) {
    yes_ = yes;
    clear_calls();
  }
  // The answer sits in the low byte only. The bytes above hold 0xAB in both cases, so a handler
  // that tested all of EAX would take a no for a yes and fail the tests.
  uint32_t on(const std::string& n) const {
    for (const auto& y : yes_)
      if (y == n) return 0xAB01u;
    return 0xAB00u;
  }
  // An answering fake: EAX from the current list of yes-names.
  FakeGuestFunction& ask(uint32_t addr, const char* n, uint32_t pops) {
    std::string name = n;
    return fake(addr, n).pops(pops).does([this, name](GuestContext& g, const FakeCall&) { g.g_eax = on(name); });
  }
  void make_fakes() {
    flag_ = &fake(guest_addr::Character_SetModelFlag, "ModelFlag").pops(8);
    // The request is written back as the scene's current animation, so code that reads the
    // animation again later in the same frame sees the new one. The launch tests depend on this to
    // reach the launch body within the launching frame.
    anim_ = &fake(guest_addr::Character_RequestAnimation, "Anim").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(kScene + 376, k.args[0]);
    });
    // Reads the twelve argument words straight from the guest stack, skipping the return address
    // at esp. Only the latest creation is kept.
    create_ = &fake(guest_addr::CreateTypedObject, "Create").does([this](GuestContext&, const FakeCall& k) {
      created.clear();
      for (uint32_t i = 0; i < 12; ++i) created.push_back(ld32(k.esp + 4 + 4 * i));
    });
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    word_ = &fake(guest_addr::Character_SetWord1720, "Word1720").pops(8);
    // The argument is a pointer to a vector, so the floats are copied during the call; the memory
    // behind it may have changed by the time the test looks.
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4).does([this](GuestContext&, const FakeCall& k) {
      step = floats_at(k.args[0], 4);
    });
    turn_angle_ = &fake(guest_addr::TurnAngleTowardsByMode, "TurnAngle").pops(20).returns_st0(1.25);
    ask(guest_addr::Character_WasAction4Pressed, "Action4", 0);
    sqrt_ = &fake(guest_addr::SqrtScaledSpeed, "Sqrt").pops(4);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    pressed_ = &ask(guest_addr::Character_WasActionPressed, "Action0", 4);
    ask(guest_addr::Character_TakeAction0ToState11, "Take11", 4);
    ask(guest_addr::Character_ReturnToDefaultState, "Default", 0);
    ask(guest_addr::Character_ApplyQueuedBehaviourState, "Queued", 0);
    ask(guest_addr::CharacterB_TestAction4Or8, "Action4Or8", 8);
    ask(guest_addr::Character_WasAction1Pressed, "Action1", 0);
    ask(guest_addr::Character_TestPoint10000010, "Point", 4);
    stick_ = &ask(guest_addr::Character_TakeDelayedStickSample, "Stick", 0);
    linked_ = &fake(0x0A0000, "Linked");
    // Offset 16 is slot 4 of the vtable, with four bytes per entry. The handler can reach this
    // fake only through kLinked's vtable pointer.
    st32(kLinkedVtable + 16, 0x0A0000);
    ask(guest_addr::Character_TestModelFlags1Not8, "Flags", 4);
    ask(guest_addr::IsSceneState3Sub1, "Scene3", 0);
    move_ = &fake(guest_addr::CharacterB_StickMoveStep, "Turn").pops(16);
    accum_ = &fake(guest_addr::Character_AddFrameScaledXyzToAccumA, "AccumA").pops(12);
    ask(guest_addr::Character_TestMotionCondition, "Cond", 4);
    ask(guest_addr::Character_IsActionHeld, "Held", 4);
    ask(guest_addr::Character_TakeAction1Press, "Take1", 0);
    ask(guest_addr::CharacterB_CheckPushProbeToState87, "Ahead", 0);
    ask(guest_addr::CharacterB_ProbeLedgeAhead, "Ledge", 0);
    progress_ = &fake(guest_addr::SetProgressFlag, "Progress").pops(4);
  }
  States states() const {
    States s;
    for (const FakeCall& k : state_->calls()) s.push_back(k.args[0]);
    return s;
  }
  // Runs one frame with the given current animation and event bits. Everything else the handler
  // reads is left as the test or the previous frame set it, so counters and latches must be reset
  // by hand between unrelated cases.
  void frame(GuestFn fn, uint32_t anim, uint32_t events) {
    st32(kScene + 376, anim);
    st32(kChar + 1960, events);
    EXPECT_EQ(call_this(fn, kChar, 0u, 0u), 8);
  }
  Strings yes_;
  std::vector<uint32_t> created;
  std::vector<float> step;
  FakeGuestFunction *flag_, *anim_, *create_, *consume_, *word_, *translate_, *turn_angle_, *sqrt_, *state_,
      *pressed_, *stick_, *linked_, *move_, *accum_, *progress_;
};

// ---- The entry-object sequence.

TEST_F(SequenceStatesTest, EntrySequenceEveryCallAndLeave) {
  for (uint32_t i = 0; i < 12; ++i) st32(kChar + 2116 + 4 * i, 0xFFFF);
  // A guard word right after the twelve that are cleared; it must survive, which catches a loop
  // that runs one word too far.
  st32(kChar + 2164, 0xAAAA);
  // Starting from 0x80 and expecting 0x81 shows that bit 0 is ORed in and the other bits are kept.
  st8(kMotion + 8, 0x80);
  EXPECT_EQ(call_this(CharacterB_StateHandler10B2D0, kChar, 2u, 0u), 8);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kChar + 2116 + 4 * i), 0u);
  EXPECT_EQ(ld32(kChar + 2164), 0xAAAAu);
  EXPECT_EQ(ld8(kMotion + 8), 0x81u);
  EXPECT_EQ(call_log(), (Strings{"ModelFlag"}));
  EXPECT_EQ(flag_->calls()[0].args[0], 0u);
  EXPECT_EQ(flag_->calls()[0].args[1], 1u);
}

TEST_F(SequenceStatesTest, EntrySequenceEnter) {
  put_floats(kChar + 2340, {1.0f, 5.0f, 3.0f, 0.0f});
  // Replaces the fourth float with a plain bit pattern, to show that this word reaches the created
  // object unchanged.
  st32(kChar + 2352, 0x12345);
  stf32(kChar + 2232, 0.75f);
  stf32(kMotion + 124, 9.0f);
  for (uint32_t at : {1744u, 1776u, 1780u, 1784u}) st32(kChar + at, 7);
  EXPECT_EQ(call_this(CharacterB_StateHandler10B2D0, kChar, 1u, 0u), 8);
  EXPECT_EQ(call_log(), (Strings{"ModelFlag", "Anim", "Create", "Consume"}));
  EXPECT_EQ(anim_->calls()[0].args[0], 0x090000A4u);
  EXPECT_EQ(consume_->calls()[0].args[0], 4u);
  // The position comes from +2340 with its second component lowered by 2.0, so 5.0 arrives as 3.0;
  // the first and third pass unchanged. The 0.75 is the value stored at +2232.
  EXPECT_EQ(created, (std::vector<uint32_t>{0x01000040u, 0x0400005Cu, bits(1.0f), bits(3.0f), bits(3.0f), 0x12345u,
                                           0u, bits(0.75f), 0u, 0u, 0u, bits(1.0f)}));
  EXPECT_EQ(ldf32(kMotion + 124), 0.0f);
  EXPECT_EQ(ld8(kMotion + 8), 3u);
  for (uint32_t at : {1744u, 1776u, 1780u, 1784u}) EXPECT_EQ(ld32(kChar + at), 0u) << at;
}

TEST_F(SequenceStatesTest, EntrySequenceMovesAndTurns) {
  // The step is taken from the stored vector before that vector is halved: 1.0 gives a step of 0.5
  // and leaves 0.5 stored, so the next frame steps 0.25. With the order reversed, the first step
  // would already be 0.25.
  put_floats(kChar + 2308, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kScene + 220, 0.5f);
  stf32(kChar + 2232, 2.0f);
  st8(kScene + 126, 1);
  frame(CharacterB_StateHandler10B2D0, 0x09000001, 0);
  EXPECT_EQ(step, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));   // before the decay
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
  EXPECT_EQ(translate_->calls()[0].ecx, kScene);
  const FakeCall& t = turn_angle_->calls()[0];
  EXPECT_EQ(t.arg_f32(0), 0.5f);
  EXPECT_EQ(t.arg_f32(1), 2.0f);
  EXPECT_EQ(t.arg_f32(2), 0.05f);
  EXPECT_EQ(t.arg_f32(3), std::numbers::pi_v<float>);
  EXPECT_EQ(t.args[4], 0u);
  // The angle returned by the fake, 1.25, must be written back to the same scene field that
  // supplied the current angle.
  EXPECT_EQ(ldf32(kScene + 220), 1.25f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_FLOAT_EQ(word_->calls()[0].arg_f32(0), 1.0f);
  // A second frame decays again from the stored value.
  frame(CharacterB_StateHandler10B2D0, 0x09000001, 0);
  EXPECT_EQ(step, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
  // Not finished, input closed: the motion hold bit and the linked object's slot 4.
  EXPECT_EQ(ld8(kMotion + 8) & 2u, 2u);
  EXPECT_TRUE(linked_->calls().empty());
  // With a null pointer at +324 the two earlier frames made no virtual call. Calls are not cleared
  // in between, so a count of one belongs to this frame alone.
  st32(kScene + 324, kLinked);
  frame(CharacterB_StateHandler10B2D0, 0x09000001, 0);
  ASSERT_EQ(linked_->calls().size(), 1u);
  EXPECT_EQ(linked_->calls()[0].ecx, kLinked);
}

TEST_F(SequenceStatesTest, EntrySequenceBodiesAdvance) {
  // Event bit 0 marks the end of the current animation, and each body answers it by requesting the
  // next one: A4 leads to A5, and A5 to A6.
  frame(CharacterB_StateHandler10B2D0, 0x090000A4, 1);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x090000A5u);
  fake_all({});
  frame(CharacterB_StateHandler10B2D0, 0x090000A5, 1);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x090000A6u);
  // The third body's end event finishes: with the stick at rest the state returns to 1.
  fake_all({});
  // On the way out this value is clamped to the range 0 to 0.5: 0.9 becomes 0.5 here and -0.5
  // becomes 0 below.
  stf32(kChar + 1712, 0.9f);
  frame(CharacterB_StateHandler10B2D0, 0x090000A6, 1);
  EXPECT_EQ(states(), (States{1}));
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
  fake_all({});
  stf32(kChar + 1712, -0.5f);
  // This animation lies below the table's first index, so no body runs; the finish event is
  // handled by the code common to all animations.
  frame(CharacterB_StateHandler10B2D0, 0x09000001, 0x40);   // the finish event
  EXPECT_EQ(states(), (States{1}));
  EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
  // An animation that the table sends to the default body does nothing there.
  fake_all({});
  // 0x09000050 is inside the table's range, unlike 0x09000001, so this goes through the default
  // slot instead of skipping the switch.
  frame(CharacterB_StateHandler10B2D0, 0x09000050, 1);
  EXPECT_TRUE(anim_->calls().empty());
  EXPECT_TRUE(states().empty());
}

TEST_F(SequenceStatesTest, EntrySequenceSecondBodyWindow) {
  // The window event opens the window and consumes action 0; action 4 then leads to 80.
  fake_all({"Action4"});
  st32(kChar + 1776, 0);
  st8(kMotion + 8, 0);
  frame(CharacterB_StateHandler10B2D0, 0x090000A5, 0x800);
  // Two bits meet here: 1 for the open window and 2 for action 4 taken. Both are set in one frame
  // because the window opens before the press is tested.
  EXPECT_EQ(ld32(kChar + 1776), 3u);
  EXPECT_EQ(sqrt_->calls()[0].ecx, kMotion);
  EXPECT_EQ(sqrt_->calls()[0].arg_f32(0), 3.0f);
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 0u);
  EXPECT_EQ(consume_->calls()[0].args[0], 0u);
  EXPECT_EQ(states(), (States{80}));
  // Action 4 taken before: no second press test, the hold bit is cleared every frame.
  fake_all({"Action4"});
  st32(kChar + 1776, 2);
  frame(CharacterB_StateHandler10B2D0, 0x090000A5, 0);
  EXPECT_TRUE(sqrt_->calls().empty());
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 0u);
  EXPECT_TRUE(states().empty());
  // With the window open, action 0 records the height even when the state change takes it.
  fake_all({"Action0", "Take11"});
  st32(kChar + 1776, 1);
  stf32(kScene + 204, 6.5f);
  frame(CharacterB_StateHandler10B2D0, 0x090000A5, 0);
  EXPECT_EQ(ldf32(kChar + 1748), 6.5f);
  // Take11 answering yes ends the frame, so the height at +1748 must be stored before it is asked.
  // State 11 does not show in states() because that fake never calls the state setter.
  EXPECT_EQ(call_log().back(), "Take11");
}

TEST_F(SequenceStatesTest, EntrySequenceInputExits) {
  struct Case { Strings yes; States states; float smoothed; };
  // The smoothed value starts at 3.0, which no ending could produce, so finding 3.0 afterwards
  // proves the stick ending did not run. The first case also shows that action 0 wins over the
  // stick.
  const std::vector<Case> cases = {
      {{"Action0", "Stick"}, {8}, 3.0f},
      {{"Action4Or8"}, {78}, 3.0f},
      {{"Action1"}, {81}, 3.0f},
      {{"Point"}, {32}, 3.0f},
      {{"Stick"}, {16}, 0.3f},
      {{}, {}, 3.0f},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    // The previous case left the input latch set, so it is closed again to prove that event 0x10
    // opens it.
    st32(kChar + 1780, 0);
    stf32(kChar + 1708, 0.3f);
    stf32(kChar + 1712, 3.0f);
    frame(CharacterB_StateHandler10B2D0, 0x09000001, 0x10);   // opens input
    EXPECT_EQ(ld32(kChar + 1780), 1u);
    EXPECT_EQ(states(), k.states);
    EXPECT_FLOAT_EQ(ldf32(kChar + 1712), k.smoothed);
    if (k.states == States{16}) {
      EXPECT_EQ(stick_->calls().size(), 2u);   // asked again in the ending
    }
  }
  // With input closed the stick alone does not end the state.
  fake_all({"Stick"});
  st32(kChar + 1780, 0);
  frame(CharacterB_StateHandler10B2D0, 0x09000001, 0);
  EXPECT_TRUE(states().empty());
  EXPECT_TRUE(stick_->calls().empty());
  // The stick value handed on is 0.5 from half up.
  fake_all({"Stick"});
  stf32(kChar + 1708, 0.5f);
  frame(CharacterB_StateHandler10B2D0, 0x09000001, 0x40);
  EXPECT_EQ(states(), (States{16}));
  EXPECT_EQ(ldf32(kChar + 1712), 0.5f);
}

// ---- The held launch.

TEST_F(SequenceStatesTest, HoldEnter) {
  // When the flags test says yes, entering is diverted to state 105 before any animation is
  // requested, yet bit 0x4000 at +1356 is still set.
  fake_all({"Flags"});
  EXPECT_EQ(call_this(CharacterB_StateHandler10C450, kChar, 1u, 0u), 8);
  EXPECT_EQ(states(), (States{105}));
  EXPECT_TRUE(anim_->calls().empty());
  EXPECT_EQ(ld32(kChar + 1356) & 0x4000u, 0x4000u);
  fake_all({});
  stf32(kChar + 1744, 5.0f);
  stf32(kScene + 204, 7.0f);
  EXPECT_EQ(call_this(CharacterB_StateHandler10C450, kChar, 1u, 0u), 8);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x09000006u);
  EXPECT_EQ(ldf32(kChar + 1744), 0.0f);
  EXPECT_EQ(ldf32(kChar + 1748), 7.0f);
  // Flags stays on yes to show that leaving never asks for it: only the bit is set, and nothing is
  // called.
  fake_all({"Flags"});
  st32(kChar + 1356, 0);
  EXPECT_EQ(call_this(CharacterB_StateHandler10C450, kChar, 2u, 0u), 8);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChar + 1356), 0x4000u);
}

TEST_F(SequenceStatesTest, HoldGrowsThenLaunches) {
  // The forward push is the product of +1732 and +1712 with its sign turned, 2.0 * 0.75 giving
  // -1.5. Holding for one frame also adds 0.125 to the launch factor, keeps the speed at 0 and
  // sets the motion's hold bit.
  stf32(kChar + 1732, 2.0f);
  stf32(kChar + 1712, 0.75f);
  stf32(kChar + 1744, 1.0f);
  fake_all({"Held"});
  stf32(kMotion + 124, 4.0f);
  frame(CharacterB_StateHandler10C450, 0x09000006, 0);
  EXPECT_EQ(accum_->calls()[0].arg_f32(2), -1.5f);
  EXPECT_EQ(ldf32(kChar + 1744), 1.125f);
  EXPECT_EQ(ldf32(kMotion + 124), 0.0f);
  EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  const FakeCall& t = move_->calls()[0];
  EXPECT_FLOAT_EQ(t.arg_f32(0), 0.1f);
  EXPECT_FLOAT_EQ(t.arg_f32(1), 0.0628318563f);
  EXPECT_FLOAT_EQ(t.arg_f32(2), 0.2094395161f);
  EXPECT_EQ(t.args[3], 0u);
  // A long hold launches with 2.0; action 4 while held launches at once.
  for (const Strings& yes : {Strings{}, Strings{"Held", "Action4"}}) {
    fake_all(yes);
    stf32(kChar + 1744, 7.0f);
    stf32(kChar + 1772, 9.0f);
    frame(CharacterB_StateHandler10C450, 0x09000006, 0);
    EXPECT_EQ(ldf32(kChar + 1744), 2.0f);
    EXPECT_EQ(sqrt_->calls()[0].ecx, kMotion);
    EXPECT_EQ(sqrt_->calls()[0].arg_f32(0), 2.25f);
    EXPECT_EQ(anim_->calls()[0].args[0], 0x09000033u);
    EXPECT_EQ(ldf32(kChar + 1772), 0.0f);
    EXPECT_TRUE(states().empty());
  }
  // A negative factor launches with 0.
  fake_all({});
  stf32(kChar + 1744, -1.0f);
  frame(CharacterB_StateHandler10C450, 0x09000006, 0);
  EXPECT_EQ(sqrt_->calls()[0].arg_f32(0), 0.25f);
}

TEST_F(SequenceStatesTest, HoldObjectWhileTheConditionHolds) {
  // Held is in every list so that the handler stays in the hold instead of launching.
  for (const Strings& yes : {Strings{"Cond", "Held"}, Strings{"Cond", "Flags", "Held"}, Strings{"Held"}}) {
    fake_all(yes);
    // fake_all does not empty this, so a creation from the previous pass could otherwise be
    // mistaken for a new one.
    created.clear();
    frame(CharacterB_StateHandler10C450, 0x09000006, 0);
    bool cond = yes[0] == "Cond";
    EXPECT_EQ(create_->calls().size(), cond ? 1u : 0u);
    if (cond) {
      // yes[1] is read only when the condition was listed; the last list has a single entry, so
      // the surrounding test must stay.
      EXPECT_EQ(created[1], yes[1] == "Flags" ? 0x04000186u : 0x0400003Cu);
    }
  }
}

TEST_F(SequenceStatesTest, HoldEvents) {
  // The launch event launches even while held, opens the window, and the launch body runs.
  fake_all({"Held"});
  st32(kChar + 588, 0x1600000D);
  stf32(kChar + 1744, 1.0f);
  stf32(kMotion + 124, 5.0f);
  frame(CharacterB_StateHandler10C450, 0x09000006, 0);
  EXPECT_EQ(sqrt_->calls()[0].arg_f32(0), 1.25f);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x09000033u);
  EXPECT_EQ(ldf32(kChar + 1772), 3.5f);   // 4.0, then one frame of the window
  EXPECT_EQ(states(), (States{8}));       // held inside the window
  EXPECT_EQ(call_log().back(), "Ahead");  // the body goes on after the state change
  fake_all({});
  // This event leads to state 104 before the release is looked at. The button is up here, which
  // would otherwise launch, so the missing Sqrt call proves the order.
  st32(kChar + 588, 0x16000010);
  frame(CharacterB_StateHandler10C450, 0x09000006, 0);
  EXPECT_EQ(states(), (States{104}));
  EXPECT_TRUE(sqrt_->calls().empty());
}

TEST_F(SequenceStatesTest, HoldLaunchBody) {
  struct Case { Strings yes; float speed; uint32_t events; float window; States states; std::vector<uint32_t> anims; };
  // In the first case Take11 ends the body, so neither the end event nor the released button
  // requests an animation. In the second, the button is up while 2.0 is left in the window, so the
  // window drops to 0 and the top animation 0x09000032 is requested.
  const std::vector<Case> cases = {
      {{"Take11"}, 1.0f, 1, 2.0f, {}, {}},
      {{}, 2.0f, 0, 2.0f, {}, {0x09000032u}},          // released in the window: closed
      {{"Action4"}, 5.0f, 1, 0.0f, {80}, {0x09000032u}},
      {{"Take1"}, 5.0f, 0, 0.0f, {83}, {}},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    st32(kChar + 588, 0);
    stf32(kMotion + 124, k.speed);
    stf32(kChar + 1772, k.window);
    frame(CharacterB_StateHandler10C450, 0x09000033, k.events);
    EXPECT_EQ(states(), k.states);
    std::vector<uint32_t> anims;
    for (const FakeCall& f : anim_->calls()) anims.push_back(f.args[0]);
    if (!anims.empty()) anims.resize(1);   // the second request of the same animation is the fake's too
    EXPECT_EQ(anims, k.anims);
    if (k.yes.empty()) {
      EXPECT_EQ(ldf32(kChar + 1772), 0.0f);
    }
  }
}

TEST_F(SequenceStatesTest, HoldTopAndFallBodies) {
  // Top: landing clears three words of the landing vector and the speed.
  fake_all({"Cond"});
  for (uint32_t i = 0; i < 4; ++i) st32(kChar + 2148 + 4 * i, 9);
  stf32(kChar + 1712, 0.9f);
  stf32(kMotion + 124, 2.0f);
  frame(CharacterB_StateHandler10C450, 0x09000032, 0);
  EXPECT_EQ(states(), (States{10}));
  // Both landings clamp this to 0 to 0.75: 0.9 is cut to 0.75 here and -1.0 is raised to 0 in the
  // fall body.
  EXPECT_EQ(ldf32(kChar + 1712), 0.75f);
  EXPECT_EQ(ld32(kChar + 2148), 9u);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(ld32(kChar + 2148 + 4 * i), 0u);
  EXPECT_EQ(ldf32(kMotion + 124), 0.0f);
  // With both answers on yes the ledge wins, so it must be asked before the landing condition.
  fake_all({"Ledge", "Cond"});
  frame(CharacterB_StateHandler10C450, 0x09000032, 0);
  EXPECT_EQ(states(), (States{12}));
  fake_all({});
  frame(CharacterB_StateHandler10C450, 0x09000032, 1);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x09000034u);
  EXPECT_EQ(ldf32(kChar + 1752), 30.0f);
  EXPECT_EQ(call_log().back(), "Ahead");
  // Fall: landing clears all four words and consumes action 0.
  fake_all({"Cond"});
  for (uint32_t i = 0; i < 4; ++i) st32(kChar + 2148 + 4 * i, 9);
  stf32(kChar + 1712, -1.0f);
  frame(CharacterB_StateHandler10C450, 0x09000034, 0);
  EXPECT_EQ(states(), (States{10}));
  EXPECT_EQ(ldf32(kChar + 1712), 0.0f);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + 2148 + 4 * i), 0u);
  EXPECT_EQ(consume_->calls()[0].args[0], 0u);
  // Countdown: the height is written first, then the timer runs out into state 5.
  fake_all({});
  stf32(kScene + 204, 10.0f);
  stf32(kChar + 1752, 0.75f);
  frame(CharacterB_StateHandler10C450, 0x09000034, 0);
  // The stored height is 2.0 below the scene's, so 10.0 gives 8.0. The timer loses 0.5 per frame,
  // going from 0.75 to 0.25, which is not yet the end.
  EXPECT_EQ(ldf32(kChar + 1748), 8.0f);
  EXPECT_EQ(ldf32(kChar + 1752), 0.25f);
  EXPECT_TRUE(states().empty());
  fake_all({});
  stf32(kChar + 1752, 0.0f);
  frame(CharacterB_StateHandler10C450, 0x09000034, 0);
  EXPECT_EQ(states(), (States{5}));
  fake_all({"Take11"});
  stf32(kScene + 204, 3.0f);
  frame(CharacterB_StateHandler10C450, 0x09000034, 0);
  // The height is stored even when Take11 ends the frame: 3.0 - 2.0 = 1.0.
  EXPECT_EQ(ldf32(kChar + 1748), 1.0f);
  EXPECT_TRUE(states().empty());
}

TEST_F(SequenceStatesTest, HoldOtherAnimationsStopAfterTheGuards) {
  // Three ways past the bodies: one below the table, the first index beyond its 48 entries (6 + 48
  // = 0x36), and one inside that maps to the default. In each, neither Cond nor Held is asked and
  // the end event is ignored.
  for (uint32_t anim : {0x09000005u, 0x09000036u, 0x09000010u}) {
    fake_all({"Cond", "Held"});
    frame(CharacterB_StateHandler10C450, anim, 1);
    EXPECT_EQ(call_log(), (Strings{"Turn", "Word1720", "AccumA", "Default", "Queued"})) << std::hex << anim;
  }
}

// ---- The rise.

TEST_F(SequenceStatesTest, RiseEnter) {
  struct Case { float y, height, speed; };
  // The argument is 4.0 minus the height climbed since +1748, never below 0. A climb of 10 - 8 = 2
  // gives 2.0, a climb of 5 would give -1 and becomes 0, and a climb of 4 lands exactly on 0.
  for (const Case& k : std::vector<Case>{{10.0f, 8.0f, 2.0f}, {10.0f, 5.0f, 0.0f}, {10.0f, 6.0f, 0.0f}}) {
    fake_all({});
    stf32(kScene + 204, k.y);
    stf32(kChar + 1748, k.height);
    st32(kChar + 1780, 5);
    EXPECT_EQ(call_this(CharacterB_StateHandler10CA30, kChar, 1u, 0x77u), 8);
    EXPECT_EQ(call_log(), (Strings{"Anim", "Sqrt", "Consume", "Progress"}));
    EXPECT_EQ(anim_->calls()[0].args[0], 0x0900003Du);
    EXPECT_EQ(sqrt_->calls()[0].ecx, kMotion);
    EXPECT_EQ(sqrt_->calls()[0].arg_f32(0), k.speed) << k.height;
    EXPECT_EQ(consume_->calls()[0].args[0], 4u);
    EXPECT_EQ(progress_->calls()[0].ecx, guest_data::ProgressFlags);
    EXPECT_EQ(progress_->calls()[0].args[0], 0x4400017Du);
    // This is the bit pattern of -0.0. It is compared as a word because a float comparison would
    // also accept +0.0.
    EXPECT_EQ(ld32(kChar + 1744), 0x80000000u);
    // The second handler argument is stored here on entry.
    EXPECT_EQ(ld32(kChar + 1776), 0x77u);
    EXPECT_EQ(ld32(kChar + 1780), 0u);
    EXPECT_EQ(ld32(kChar + 2032), 11u);
    EXPECT_EQ(ld8(kMotion + 8) & 1u, 1u);
  }
}

// The climbed height stays on the x87 stack; the constant minus it is the stored argument.
// Expected bits from a model of the steps with exact fractions, each rounded to 53 or 24 bits as
// the control word says and the argument to f32.
TEST_F(SequenceStatesTest, RiseHeightKeepsTheClimb) {
  // The exact climb is 0x2.b43fe6, halfway between two 24-bit values. The first control word keeps
  // it, and 4 minus it is 0x1.4bc01a; the second rounds it to 0x2.b43fe8, giving 0x1.4bc018.
  // Storing the climb as a float first would give the second result in both cases, which is why a
  // difference in the last bit matters.
  const std::pair<uint16_t, float> cases[] = {{0x037F, 0x1.4bc01ap+0f}, {0x007F, 0x1.4bc018p+0f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    fake_all({});
    c.g_fpu_cw = cw;
    stf32(kScene + 204, 0x1.736a64p+1f);
    stf32(kChar + 1748, 0x1.94a71p-3f);
    EXPECT_EQ(call_this(CharacterB_StateHandler10CA30, kChar, 1u, 0u), 8);
    ASSERT_EQ(sqrt_->calls().size(), 1u);
    EXPECT_EQ(bits(sqrt_->calls()[0].arg_f32(0)), bits(want));
  }
}

TEST_F(SequenceStatesTest, RiseEveryCallAndLeave) {
  put_floats(kChar + 2244, {5.0f, 5.0f, 5.0f, 5.0f});
  EXPECT_EQ(call_this(CharacterB_StateHandler10CA30, kChar, 2u, 0u), 8);
  EXPECT_EQ(floats_at(kChar + 2244, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kChar + 1356), 0x4000u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SequenceStatesTest, RiseLatchAcrossFrames) {
  st32(kChar + 1780, 0);
  stf32(kMotion + 124, 5.0f);
  frame(CharacterB_StateHandler10CA30, 0x0900003D, 0x800);
  EXPECT_EQ(ld32(kChar + 1780), 1u);
  EXPECT_TRUE(states().empty());
  // The event bits are gone in this frame, so state 80 can only come from the latch left at +1780
  // by the frame before.
  fake_all({"Action4"});
  frame(CharacterB_StateHandler10CA30, 0x0900003D, 0);
  EXPECT_EQ(states(), (States{80}));
  // Input latched together with action 1: state 89.
  fake_all({"Take1"});
  st32(kChar + 1780, 0);
  frame(CharacterB_StateHandler10CA30, 0x0900003D, 0x10);
  EXPECT_EQ(ld32(kChar + 1780), 0xCu);
  EXPECT_EQ(states(), (States{89}));
}

TEST_F(SequenceStatesTest, RiseLedgeThenLanding) {
  fake_all({"Ledge"});
  st32(kChar + 1780, 0);
  st32(kChar + 2032, 11);
  stf32(kMotion + 124, 0.5f);
  for (uint32_t i = 0; i < 12; ++i) st32(kChar + 2116 + 4 * i, 3);
  // The stored vector is the target minus the active scene's position, in all four components: 10
  // - 1 = 9, 20 - 2 = 18, 30 - 3 = 27 and 1 - 1 = 0. It goes to +2308, the field the entry
  // sequence steps along.
  put_floats(kChar + 2324, {10.0f, 20.0f, 30.0f, 1.0f});
  put_floats(kActiveScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  frame(CharacterB_StateHandler10CA30, 0x0900003D, 1);
  EXPECT_EQ(ld32(kChar + 2032), 12u);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kChar + 2116 + 4 * i), 0u);
  EXPECT_EQ(floats_at(kChar + 2308, 4), (std::vector<float>{9.0f, 18.0f, 27.0f, 0.0f}));
  EXPECT_EQ(states(), (States{12}));
  EXPECT_EQ(state_->calls()[0].args[2], 1u);
  // The ledge is only probed while the speed is below the constant.
  fake_all({"Ledge"});
  st32(kChar + 2032, 11);
  // A speed of 0.5 allowed the probe above and 1.0 no longer does. With the ledge ignored, the end
  // event is free to move on to the third body and set its timer to 30.
  stf32(kMotion + 124, 1.0f);
  frame(CharacterB_StateHandler10CA30, 0x0900003D, 1);
  EXPECT_EQ(ld32(kChar + 2032), 11u);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x090000A0u);
  EXPECT_EQ(ldf32(kChar + 1752), 30.0f);
  EXPECT_TRUE(states().empty());
}

TEST_F(SequenceStatesTest, RiseSecondAndThirdBodies) {
  struct Case { uint32_t anim; Strings yes; States states; uint32_t param; };
  // Pairs of answers show priority: landing beats action 4, and the ledge beats action 1. The last
  // argument of the state change differs between bodies, since a ledge passes 1 from the second
  // and 0 from the third.
  const std::vector<Case> cases = {
      {0x09000034, {"Cond", "Action4"}, {10}, 1},
      {0x09000034, {"Action4"}, {80}, 0},
      {0x09000034, {"Ledge", "Take1"}, {12}, 1},
      {0x09000034, {"Take1"}, {83}, 0},
      {0x090000A0, {"Cond"}, {10}, 1},
      {0x090000A0, {"Ledge"}, {12}, 0},
      {0x090000A0, {"Take1"}, {83}, 0},
      {0x090000A0, {"Ahead"}, {}, 0},
  };
  for (const Case& k : cases) {
    fake_all(k.yes);
    stf32(kChar + 1712, 0.9f);
    // Keeps the third body's countdown from running out, so that state 5 cannot mix into these
    // results.
    stf32(kChar + 1752, 1.0f);
    frame(CharacterB_StateHandler10CA30, k.anim, 0);
    EXPECT_EQ(states(), k.states) << std::hex << k.anim;
    if (!k.states.empty()) {
      EXPECT_EQ(state_->calls()[0].args[2], k.param);
    }
    // Only the landing clamps this value; the other exits leave 0.9 as it was.
    EXPECT_EQ(ldf32(kChar + 1712), k.states == States{10} ? 0.75f : 0.9f);
  }
  fake_all({});
  frame(CharacterB_StateHandler10CA30, 0x09000034, 1);
  EXPECT_EQ(anim_->calls()[0].args[0], 0x090000A0u);
  EXPECT_EQ(call_log().back(), "Ahead");
  // The third body's countdown.
  fake_all({});
  stf32(kChar + 1752, 1.0f);
  frame(CharacterB_StateHandler10CA30, 0x090000A0, 0);
  EXPECT_EQ(ldf32(kChar + 1752), 0.5f);
  fake_all({});
  stf32(kChar + 1752, 0.0f);
  frame(CharacterB_StateHandler10CA30, 0x090000A0, 0);
  EXPECT_EQ(states(), (States{5}));
}

TEST_F(SequenceStatesTest, RiseOutsideTheTableSkipsTheBodies) {
  // The values just below and just above the table's range, and one inside it that maps to the
  // default. All sixteen low event bits are set, yet nothing after the guards reacts to them.
  for (uint32_t anim : {0x09000033u, 0x090000A1u, 0x09000040u}) {
    fake_all({"Cond", "Action4", "Ledge"});
    frame(CharacterB_StateHandler10CA30, anim, 0xFFFF);
    EXPECT_EQ(call_log(), (Strings{"Turn", "Word1720", "AccumA", "Default", "Queued"})) << std::hex << anim;
  }
}

// A table word that matches none of a handler's own bodies must be followed as a guest address,
// with the same character in ecx and both stack arguments in place. Each slot used is the default
// one, reached by an animation inside the table's range.
TEST_F(SequenceStatesTest, UnknownTableWordContinuesThere) {
  struct Case { GuestFn fn; uint32_t jump; uint32_t slot; uint32_t anim; };
  const std::vector<Case> cases = {
      {CharacterB_StateHandler10B2D0, guest_data::CharacterB_StateHandler10B2D0_JumpTable, 3, 0x09000050},
      {CharacterB_StateHandler10C450, guest_data::CharacterB_StateHandler10C450_JumpTable, 4, 0x09000010},
      {CharacterB_StateHandler10CA30, guest_data::CharacterB_StateHandler10CA30_JumpTable, 3, 0x09000040},
  };
  auto& other = fake(0x0A1000, "Other").pops(8);
  for (const Case& k : cases) {
    fake_all({});
    uint32_t saved = ld32(k.jump + 4 * k.slot);
    st32(k.jump + 4 * k.slot, 0x0A1000);
    st32(kScene + 376, k.anim);
    st32(kChar + 1960, 0);
    EXPECT_EQ(call_this(k.fn, kChar, 0u, 0x55u), 8);
    ASSERT_EQ(other.calls().size(), 1u);
    EXPECT_EQ(other.calls()[0].ecx, kChar);
    EXPECT_EQ(other.calls()[0].args[0], 0u);
    EXPECT_EQ(other.calls()[0].args[1], 0x55u);
    EXPECT_EQ(call_log().back(), "Other");
    st32(k.jump + 4 * k.slot, saved);
  }
}

}  // namespace sequence_states_test
