/*
 * Checks the front-end screen's life from construction to finish, plus the separate fade start for
 * the camera owner, by running the routines on objects laid out in guest memory. Fakes stand in
 * for the guest routines they call and log order, receiver and arguments. The base fixture
 * supplies a target, a child and an overlay object holding the shared fade ramp; derived fixtures
 * add a step table for the state machine, and a rectangle and constants for drawing. Where a
 * fake's return address equals kTestReturn, the routine reached it by a tail jump, so the fake's
 * EAX is the routine's own answer.
 */
#include "title/game/global_setup/front_end_screen.h"

#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace front_end_screen_test {

constexpr uint32_t kScreen = 0x500000;
constexpr uint32_t kTarget = 0x510000;
constexpr uint32_t kTaskVtable = 0x511000;
constexpr uint32_t kTaskSlots = 0x611000;  // slot n at kTaskSlots + 16 n
constexpr uint32_t kChild = 0x520000;
constexpr uint32_t kOverlay = 0x530000;
constexpr uint32_t kOwner = 0x540000;

class FrontEndScreenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Each slot gets its own address, so a fake catches only calls through that slot: slot 26, for
    // example, leads to 0x611000 + 416 = 0x6111A0. A call through the wrong slot would miss the
    // fake.
    for (uint32_t n = 0; n < 40; ++n) st32(kTaskVtable + 4 * n, kTaskSlots + 16 * n);
    put_object(kTarget, kTaskVtable);
    put_object(kChild, kTaskVtable);
    st32(guest_data::OverlayObjectPtr, kOverlay);
    st32(kScreen + FrontEndScreen::kTarget, kTarget);
  }
  FakeGuestFunction& task_slot(uint32_t n, const std::string& name, uint32_t pops = 0) {
    return fake(kTaskSlots + 16 * n, name).pops(pops);
  }
  // Reads the ramp's first two words, value and rate. The third word is an integer count, so it
  // has its own reader.
  std::vector<float> fade() { return floats_at(kOverlay + SharedFade::kRamp, 2); }
  uint32_t fade_count() { return ld32(kOverlay + SharedFade::kRamp + 8); }
};

TEST_F(FrontEndScreenTest, ConstructorSetsTheRestingValuesOverTheScreenBase) {
  // 0xF2 has bit 1 set and bit 0 clear, the reverse of the resting flags. (0xF2 & ~2) | 1 gives
  // 0xF1, which also shows that the upper bits survive construction.
  st32(kScreen + FrontEndScreen::kFlags, 0xF2);
  auto& base = fake(guest_addr::ScreenObject_ctor, "ScreenObject_ctor");
  base.does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  EXPECT_EQ(call_this(FrontEndScreen_ctor, kScreen), 0);
  EXPECT_EQ(c.g_eax, kScreen);
  ASSERT_EQ(base.calls().size(), 1u);
  EXPECT_EQ(ld32(kScreen), guest_data::FrontEndScreen_vtable);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kFlags), 0xF1u);
  // State, target, child and countdown. Offset 360 is left out because the flags are not zero; the
  // target at 352 was filled by the fixture, so its zero proves a store.
  for (uint32_t off : {348u, 352u, 356u, 364u}) EXPECT_EQ(ld32(kScreen + off), 0u) << off;
  EXPECT_EQ(ld32(kScreen + 368), 0x010000A9u);
  EXPECT_EQ(ld32(kScreen + 372), 0x0600001Bu);
}

TEST_F(FrontEndScreenTest, DestructorDestroysTheChildThenTheScreenBase) {
  auto& del = task_slot(FrontEndScreen::kChildDeleteSlot, "ChildDelete", 4);
  auto& base = fake(guest_addr::ScreenBase_Destruct, "ScreenBase_Destruct");
  // Stores the child anew whenever the helper asks for an object, because the destructor clears
  // that field and a further run would otherwise find nothing to delete.
  auto place = [&] {
    st32(kScreen + FrontEndScreen::kChild, kChild);
    return kScreen;
  };
  expect_deleting_dtor(
      FrontEndScreen_DeletingDtor, guest_addr::MemFree, place, [&](uint32_t, uint32_t flags) {
        std::vector<std::string> expect = {"ChildDelete", "ScreenBase_Destruct"};
        if (flags & 1) expect.push_back("MemFree");
        EXPECT_EQ(call_log(), expect);
        EXPECT_EQ(del.calls()[0].ecx, kChild);
        EXPECT_EQ(del.calls()[0].args[0], 1u);
        EXPECT_EQ(base.calls()[0].ecx, kScreen);
        EXPECT_EQ(ld32(kScreen + FrontEndScreen::kChild), 0u);
      });
  EXPECT_EQ(ld32(kScreen), guest_data::FrontEndScreen_vtable);

  // The child field is already null from the runs above, so this direct call covers the path that
  // skips the child and goes straight to the base destructor.
  clear_calls();
  EXPECT_EQ(call_this(FrontEndScreen_dtor, kScreen), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ScreenBase_Destruct"}));  // no MemFree
}

TEST_F(FrontEndScreenTest, BeginStartsTheFadeFromFull) {
  auto& clear = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  // A leftover count of 9 must be overwritten: Begin sets all three words of the ramp, not just
  // value and rate.
  st32(kOverlay + SharedFade::kRamp + 8, 9);
  EXPECT_EQ(call_this(FrontEndScreen_Begin, kScreen), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(clear.calls()[0].ecx, kScreen);
  EXPECT_EQ(clear.calls()[0].ret, kTestReturn);
  EXPECT_EQ(fade(), (std::vector<float>{1.0f, 0.05f}));
  EXPECT_EQ(fade_count(), 0u);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 1u);
}

TEST_F(FrontEndScreenTest, GetPanelAnswersAnExistingChildWithoutARecord) {
  // 0x999 differs from kChild, so an answer taken from the holder instead of the child field would
  // show up.
  auto& get = fake(guest_addr::TaskHolder_GetOrCreate, "GetOrCreate").returns(0x999);
  st32(kScreen + FrontEndScreen::kChild, kChild);
  EXPECT_EQ(call_this(FrontEndScreen_GetPanel, kScreen), 0);
  EXPECT_EQ(c.g_eax, kChild);
  EXPECT_TRUE(get.calls().empty());
}

TEST_F(FrontEndScreenTest, GetPanelMakesThePanelThroughARecordOnTheStack) {
  std::vector<uint32_t> record;
  auto& get = fake(guest_addr::TaskHolder_GetOrCreate, "GetOrCreate").returns(kChild);
  // The record has to be copied while the fake runs, since GetPanel gives its stack space back
  // before it returns. Sixteen words are read, offsets 0 to 60.
  get.does([&](GuestContext& g, const FakeCall&) {
    for (uint32_t off = 0; off < 64; off += 4) record.push_back(ld32(g.g_ecx + off));
  });
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_this(FrontEndScreen_GetPanel, kScreen), 0);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(c.g_eax, kChild);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kChild), 0u);  // not stored
  // The words stand in offset order. Those at 20 and 24 are the addresses of the screen's package
  // and ID fields, not the values stored there; 0xFFFFFFFF is the holder's "no serial" mark.
  const std::vector<uint32_t> expected = {guest_data::PanelHolder_vtable,
                                          0xFFFFFFFFu,
                                          0,
                                          0,
                                          guest_data::FrontEndPanel_ClassDescriptor,
                                          kScreen + 368,
                                          kScreen + 372,
                                          0x44200000u /* 640.0 */,
                                          0x43F00000u /* 480.0 */,
                                          0,
                                          0,
                                          7,
                                          3,
                                          guest_data::OverlayObjectPtrB,
                                          0,
                                          0};
  EXPECT_EQ(record, expected);
}

TEST_F(FrontEndScreenTest, InitAcquiresTheOverlayAndAddsThePanel) {
  // The second round has the holder return no panel: the add is skipped, but the null is still
  // stored in the child field and the layout is still reset.
  for (uint32_t panel : {kChild, 0u}) {
    clear_calls();
    auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
    fake(guest_addr::TaskHolder_GetOrCreate, "GetOrCreate").returns(panel);
    auto& add = fake(guest_addr::TaskNode_AddChild, "AddChild").pops(8);
    auto& reset = fake(guest_addr::ScreenObject_ResetLayout, "ResetLayout").returns(0x77);
    // Needed for the second round: GetPanel returns a non-null child at once, so the panel stored
    // by the first round would keep GetOrCreate from being called.
    st32(kScreen + FrontEndScreen::kChild, 0);
    EXPECT_EQ(call_this(FrontEndScreen_Init, kScreen), 0);
    std::vector<std::string> expected = {"Acquire", "GetOrCreate"};
    if (panel != 0) expected.push_back("AddChild");
    expected.push_back("ResetLayout");
    EXPECT_EQ(call_log(), expected);
    EXPECT_EQ(acquire.calls()[0].ecx, guest_data::AssetRefManager);
    EXPECT_EQ(acquire.calls()[0].args[0], 0x0100002Du);
    EXPECT_EQ(ld32(kScreen + FrontEndScreen::kChild), panel);
    if (panel != 0) {
      EXPECT_EQ(add.calls()[0].args[0], kChild);
      EXPECT_EQ(add.calls()[0].args[1], 0x10u);
    }
    EXPECT_EQ(reset.calls()[0].ret, kTestReturn);
  }
}

// Supplies the jump table that Step reads from guest memory. State n uses entry n - 1, so here
// state 1 shows the target, 5 waits for the button, 6 fades up, 8 is the trap and 9 holds an
// address that is no case body.
class FrontEndScreenStepTest : public FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    // The title's table, one case body per state in this test's own order.
    put_words(guest_data::FrontEndScreen_Step_JumpTable,
              {FrontEndScreenStepCase::kShowTarget, FrontEndScreenStepCase::kWaitTarget,
               FrontEndScreenStepCase::kToState6, FrontEndScreenStepCase::kChooseWait,
               FrontEndScreenStepCase::kWaitButton, FrontEndScreenStepCase::kFadeUp,
               FrontEndScreenStepCase::kNothing, FrontEndScreenStepCase::kTrap, 0x650000});
    advance = &fake(guest_addr::ScreenObject_AdvanceRamp, "AdvanceRamp").returns(0);
  }
  // Runs exactly one step. The state stored by a body comes from constants in Step, so it need not
  // name the body that follows in this table; tests therefore set the state before every step.
  void step(uint32_t state) {
    st32(kScreen + FrontEndScreen::kState, state);
    EXPECT_EQ(call_this(FrontEndScreen_Step, kScreen), 0);
  }
  FakeGuestFunction* advance = nullptr;
};

TEST_F(FrontEndScreenStepTest, ShowTargetAddsItToTheRootAndMarksIt) {
  auto& add = fake(guest_addr::TaskNode_AddChildNotifying, "AddChildNotifying").pops(8);
  // The existing bits must survive the marking: 0x6 | 0x1000 = 0x1006.
  st32(kTarget + TaskNode::kFlags, 0x6);
  step(1);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 4u);
  EXPECT_EQ(add.calls()[0].ecx, guest_data::FrontEndRoot);
  EXPECT_EQ(add.calls()[0].args[0], kTarget);
  EXPECT_EQ(add.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kTarget + TaskNode::kFlags), 0x1006u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AddChildNotifying", "AdvanceRamp"}));
  EXPECT_EQ(advance->calls()[0].ecx, kScreen);
  EXPECT_EQ(advance->calls()[0].ret, kTestReturn);
}

TEST_F(FrontEndScreenStepTest, WaitTargetMovesOnWhenTheTargetIsReadyAndTheScreenIdle) {
  struct Case {
    uint32_t ready, busy, state;
    size_t busy_calls;
  };
  // Only a ready target with an idle screen moves on to state 5. In the last case the target is
  // not ready, so IsBusy is not even asked.
  const Case cases[] = {{1, 0, 5, 1}, {1, 1, 2, 1}, {0, 0, 2, 0}};
  for (const Case& k : cases) {
    clear_calls();
    task_slot(FrontEndScreen::kTargetReadySlot, "Ready").returns(k.ready);
    auto& busy = fake(guest_addr::TaskNode_IsBusy, "IsBusy").pops(4).returns(k.busy);
    step(2);
    EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), k.state);
    ASSERT_EQ(busy.calls().size(), k.busy_calls);
    if (k.busy_calls != 0) {
      // The busy question goes to the screen itself, while the ready question went to the target.
      EXPECT_EQ(busy.calls()[0].ecx, kScreen);
      EXPECT_EQ(busy.calls()[0].args[0], 1u);
    }
    EXPECT_EQ(call_log().back(), "AdvanceRamp");
  }
}

TEST_F(FrontEndScreenStepTest, PlainStatesMoveOnAndAlwaysStepTheRamp) {
  step(3);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 6u);
  // Bit 1 of the flags decides state 4's exit: 0x3 leads to the button wait with its countdown of
  // 1000, and 0x1 below goes straight to state 8.
  st32(kScreen + FrontEndScreen::kFlags, 0x3);
  step(4);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 7u);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kCountdown), 1000u);
  st32(kScreen + FrontEndScreen::kFlags, 0x1);
  step(4);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 8u);
  // The empty body leaves the state alone but still goes through the ramp step, which makes four
  // ramp steps for four calls.
  step(7);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 7u);
  EXPECT_EQ(advance->calls().size(), 4u);
}

TEST_F(FrontEndScreenStepTest, ButtonWaitEndsOnAPressTheCountdownOrTheSkipWord) {
  struct Case {
    uint32_t pressed;
    int32_t countdown;
    uint32_t skip;
    uint32_t state;
    size_t sounds;
  };
  // In order: a press, an expired countdown, neither, the skip word alone, and a press with the
  // skip word set. The skip word ends the wait without the confirm sound, even when the button was
  // pressed. The countdown is compared as signed and must be below zero, hence -1 rather than 0.
  const Case cases[] = {
      {1, 5, 0, 8, 1}, {0, -1, 0, 8, 1}, {0, 5, 0, 5, 0}, {0, 5, 1, 8, 0}, {1, 5, 1, 8, 0},
  };
  for (const Case& k : cases) {
    clear_calls();
    auto& input = fake(guest_addr::Input_TakeNewlyPressed, "Input").returns(k.pressed);
    auto& sound = fake(guest_addr::Sound_Start, "Sound_Start");
    st32(guest_data::FrontEndScreen_SkipButtonWait, k.skip);
    st32(kScreen + FrontEndScreen::kCountdown, static_cast<uint32_t>(k.countdown));
    step(5);
    EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), k.state) << k.pressed << k.skip;
    ASSERT_EQ(sound.calls().size(), k.sounds);
    if (k.sounds != 0) {
      EXPECT_EQ(sound.calls()[0].args[0], 0x1AF00017u);
    }
    // The press is taken in every case, also with the skip word set, because Step asks for input
    // before it acts on that word.
    EXPECT_EQ(input.calls()[0].args[0], 0x2000u);
    EXPECT_EQ(input.calls()[0].args[1], 1u);
  }
}

TEST_F(FrontEndScreenStepTest, FadeUpStartsTheSharedRampAndHandsItToTheScreen) {
  auto& ramp_set = fake(guest_addr::Ramp_Set, "Ramp_Set").pops(4);
  auto& hand = fake(guest_addr::SetField80AndFlag100, "SetField80").pops(4);
  step(6);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 9u);
  // The same address, overlay + 624, must reach both the ramp start and the screen, so that the
  // screen follows the ramp just started.
  EXPECT_EQ(ramp_set.calls()[0].ecx, kOverlay + 624);
  EXPECT_EQ(ramp_set.calls()[0].arg_f32(0), 0.05f);
  EXPECT_EQ(hand.calls()[0].ecx, kScreen);
  EXPECT_EQ(hand.calls()[0].args[0], kOverlay + 624);
}

// Without an overlay object the title would start a ramp in the low page; the start is skipped.
TEST_F(FrontEndScreenStepTest, FadeUpWithoutAnOverlayObjectStartsNoRamp) {
  // A null overlay must give a null ramp, not 0 + 624. The screen is still handed that null and
  // still moves to state 9.
  st32(guest_data::OverlayObjectPtr, 0);
  auto& ramp_set = fake(guest_addr::Ramp_Set, "Ramp_Set").pops(4);
  auto& hand = fake(guest_addr::SetField80AndFlag100, "SetField80").pops(4);
  step(6);
  EXPECT_TRUE(ramp_set.calls().empty());
  EXPECT_EQ(hand.calls()[0].args[0], 0u);
  EXPECT_EQ(ld32(kScreen + FrontEndScreen::kState), 9u);
}

TEST_F(FrontEndScreenStepTest, AnUnknownTableEntryIsEnteredByTheIndirectPath) {
  // 0x650000 matches no case label, so Step jumps to it directly. The ramp step is bypassed, and
  // the 0x42 left in EAX is the answer.
  auto& unknown = fake(0x650000, "unknown").returns(0x42);
  step(9);
  ASSERT_EQ(unknown.calls().size(), 1u);
  EXPECT_EQ(unknown.calls()[0].ret, kTestReturn);
  EXPECT_TRUE(advance->calls().empty());
  EXPECT_EQ(c.g_eax, 0x42u);
}

// Fakes the whole drawing chain. The pops follow the argument words each callee removes, such as
// 20 bytes for BeginPrint's five; the glow builder pops nothing because its caller cleans up.
class FrontEndScreenDrawTest : public FrontEndScreenTest {
 protected:
  void SetUp() override {
    FrontEndScreenTest::SetUp();
    update = &fake(guest_addr::TaskNode_UpdateChildren, "UpdateChildren").pops(4).returns(0);
    rect = &fake(guest_addr::Rect_FromScreenPercent, "Rect").pops(16);
    rect->does([](GuestContext& g, const FakeCall&) { put_rect(g.g_ecx); });
    bind = &fake(guest_addr::TextRenderer_BeginPrint, "Bind").pops(20);
    apply = &fake(guest_addr::TextRenderer_PrintBlockAlt, "Apply").pops(4);
    ftol = &fake(guest_addr::Crt_ftol, "ftol");
    // Takes its operand from the x87 stack, not from the guest stack, and truncates toward zero.
    // It must pop the value, or the x87 stack would be left one deeper after each draw.
    ftol->does([](GuestContext& g, const FakeCall&) {
      g.g_eax = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(g.fpop())));
    });
    glow = &fake(guest_addr::PictureQuad_BuildGlow, "Glow");
    quad = &fake(guest_addr::SpriteQuad_Draw, "Quad").pops(4);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::AlphaScale, 255.0f);
  }
  // The upper halves carry stray bits because Draw keeps only the low 16 of each word. Position is
  // sign-extended and size zero-extended: 0x8000 becomes -32768, while 0xFFFF stays 65535 instead
  // of becoming -1.
  static void put_rect(uint32_t at) {
    st32(at + 0, 0xFFFF8000u);  // x: -32768 in the low half
    st32(at + 4, 0x00010064u);  // y: 100
    st32(at + 8, 0x0002FFFFu);  // width: 65535
    st32(at + 12, 0x00000030u);
  }
  FakeGuestFunction *update, *rect, *bind, *apply, *ftol, *glow, *quad;
};

TEST_F(FrontEndScreenDrawTest, LaysTheBoxOutOnTheTargetAndAdvancesThePhase) {
  // Both numbers and their sum, 1.25, are exact in binary, so the stored phase can be compared for
  // equality.
  stf32(guest_data::FrontEndScreen_PulsePhase, 1.0f);
  stf32(guest_data::Float_2EE920, 0.25f);
  EXPECT_EQ(call_this(FrontEndScreen_Draw, kScreen, kTarget), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"UpdateChildren", "Rect", "Bind"}));
  EXPECT_EQ(update->calls()[0].args[0], kTarget);
  const FakeCall& r = rect->calls()[0];
  EXPECT_EQ(std::vector<uint32_t>(r.args, r.args + 4), (std::vector<uint32_t>{50, 82, 40, 10}));
  const FakeCall& b = bind->calls()[0];
  EXPECT_EQ(b.ecx, kTarget);
  EXPECT_EQ(std::vector<uint32_t>(b.args, b.args + 5),
            (std::vector<uint32_t>{0x01000028u, 0x07000001u, 0x80808080u, 0x3F800000u, 4}));
  EXPECT_EQ(ldf32(guest_data::FrontEndScreen_PulsePhase), 1.25f);
  // The four words at 988 to 1000 are the target's x, y, width and height, written whether or not
  // a prompt follows.
  EXPECT_EQ(lds32(kTarget + 988), -32768);
  EXPECT_EQ(lds32(kTarget + 992), 100);
  EXPECT_EQ(ld32(kTarget + 996), 65535u);
  EXPECT_EQ(ld32(kTarget + 1000), 0x30u);
}

TEST_F(FrontEndScreenDrawTest, ShowingStateAppliesTheHighlightOfTheFrameCounter) {
  const uint32_t records[] = {0x2F0000, 0x2F0010, 0x2F0020, 0x2F0030};
  put_words(guest_data::FrontEndScreen_HighlightSequences,
            {records[0], records[1], records[2], records[3]});
  // Bit 1 must be set for a prompt to be drawn at all; the state then chooses between the
  // highlights (4) and the pulsing box (7).
  st32(kScreen + FrontEndScreen::kFlags, 3);
  st32(kScreen + FrontEndScreen::kState, 4);
  st32(kScreen + TaskNode::kFrameCounter, 0x2F);  // (0x2F >> 4) & 3 = 2
  call_this(FrontEndScreen_Draw, kScreen, kTarget);
  ASSERT_EQ(apply->calls().size(), 2u);
  // The fixed prompt comes first and the highlight second. The table holds addresses of sequences,
  // and the index changes every 16 counts, so the four repeat after 64.
  EXPECT_EQ(apply->calls()[0].args[0], guest_data::FrontEndScreen_PromptSequenceA);
  EXPECT_EQ(apply->calls()[1].args[0], records[2]);
  EXPECT_EQ(apply->calls()[1].ecx, kTarget);
}

TEST_F(FrontEndScreenDrawTest, ButtonWaitPulsesTheBoxAlpha) {
  struct Case {
    float phase;
    uint32_t alpha;  // trunc(255 x (0.5 + 0.5 x sin(phase)))
  };
  // sin(0) = 0: 127.5; sin(0.5) = 0.4794255386: 188.626...; sin(-1.5) = -0.9974949866: 0.319...
  const Case cases[] = {{0.0f, 127}, {0.5f, 188}, {-1.5f, 0}};
  // A zero increment keeps the phase where each case puts it, since Draw advances the phase before
  // taking its sine.
  stf32(guest_data::Float_2EE920, 0.0f);
  st32(kScreen + FrontEndScreen::kFlags, 3);
  st32(kScreen + FrontEndScreen::kState, 7);
  for (const Case& k : cases) {
    clear_calls();
    stf32(guest_data::FrontEndScreen_PulsePhase, k.phase);
    // Draw reserves a 40-byte block and a 16-byte rectangle on the guest stack; an equal pointer
    // afterwards shows that both, and all pushed arguments, were given back.
    uint32_t esp = c.g_esp;
    call_this(FrontEndScreen_Draw, kScreen, kTarget);
    EXPECT_EQ(c.g_esp, esp);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"UpdateChildren", "Rect", "Bind", "ftol",
                                                    "Glow", "Quad", "Apply"}));
    const FakeCall& g = glow->calls()[0];
    // The alpha lands in the top byte over a fixed 0x808080: 127 gives 0x7F808080 and 188 gives
    // 0xBC808080.
    EXPECT_EQ(g.args[2], k.alpha * 0x1000000u + 0x808080u) << k.phase;
    EXPECT_EQ(g.args[1], rect->calls()[0].ecx);  // the rectangle the percent routine filled
    EXPECT_EQ(quad->calls()[0].ecx, g.args[0]);  // the block the glow routine filled
    EXPECT_EQ(quad->calls()[0].args[0], kTarget);
    EXPECT_EQ(apply->calls()[0].args[0], guest_data::FrontEndScreen_PromptSequenceB);
  }
}

// The alpha's product and sum stay on the x87 stack until the truncation: at the phase
// 0.0588575042784214 (below pi/4, so the sine is the C library's), 255 x (0.5 + 0.5 sin) is
// 134.99999... at 53 bits but rounds to 135 at 24 bits (worked out with exact fractions).
TEST_F(FrontEndScreenDrawTest, ButtonWaitAlphaTruncatesTheUnroundedValue) {
  stf32(guest_data::Float_2EE920, 0.0f);
  st32(kScreen + FrontEndScreen::kFlags, 3);
  st32(kScreen + FrontEndScreen::kState, 7);
  struct Case {
    // The x87 control word. Bits 8 and 9 select the precision: both are clear in 0x007F, which
    // means 24 bits, and both are set in 0x037F, the widest setting.
    uint16_t cw;
    uint32_t alpha;
  } cases[] = {{0x037F, 134}, {0x007F, 135}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::FrontEndScreen_PulsePhase, 0.0588575042784214f);
    call_this(FrontEndScreen_Draw, kScreen, kTarget);
    // The calls are not cleared between the two cases, so the latest one is examined.
    EXPECT_EQ(glow->calls().back().args[2], k.alpha * 0x1000000u + 0x808080u) << k.cw;
  }
}

TEST_F(FrontEndScreenTest, FinishFadesDownUnlessTheTargetIsTheSharedScreen) {
  stf32(guest_data::FloatZero, 0.0f);
  // In the second round GetSharedScreenObject answers with the screen's own target, so the fade
  // must stay exactly as it was.
  for (bool shared : {false, true}) {
    clear_calls();
    fake(guest_addr::GetSharedScreenObject, "Shared").returns(shared ? kTarget : 0x590000u);
    auto& cmd10 = fake(guest_addr::Sound_PostCmd10, "Cmd10");
    fake(guest_addr::Sound_PostCmd12, "Cmd12");
    auto& finish = task_slot(FrontEndScreen::kTargetFinishSlot, "TargetFinish");
    auto& release = fake(guest_addr::ScreenObject_Release, "Release");
    put_floats(kOverlay + SharedFade::kRamp, {0.5f, 0.05f});
    st32(kOverlay + SharedFade::kRamp + 8, 6);
    // Seven words from 348 on: state, target, child, flags, countdown, package and panel ID, none
    // at its resting value, so the reset has to write each of them.
    put_words(kScreen + 348, {8, kTarget, kChild, 0xF2, 77, 1, 2});
    EXPECT_EQ(call_this(FrontEndScreen_Finish, kScreen), 0);
    EXPECT_EQ(call_log(),
              (std::vector<std::string>{"Shared", "Cmd10", "Cmd12", "TargetFinish", "Release"}));
    EXPECT_EQ(cmd10.calls()[0].args[0], 10u);
    // The finish call has to come before the reset, which clears the target field it is made
    // through.
    EXPECT_EQ(finish.calls()[0].ecx, kTarget);
    EXPECT_EQ(release.calls()[0].ret, kTestReturn);
    if (shared) {
      EXPECT_EQ(fade(), (std::vector<float>{0.5f, 0.05f}));
      EXPECT_EQ(fade_count(), 6u);
    } else {
      // Turning the ramp down keeps the value at 0.5, makes the rate negative and clears the count
      // of 6.
      EXPECT_EQ(fade(), (std::vector<float>{0.5f, -0.05f}));
      EXPECT_EQ(fade_count(), 0u);
    }
    // The child pointer is dropped here without a delete call, as the log above shows; destroying
    // the child belongs to the destructor. The flags go from 0xF2 to 0xF1.
    EXPECT_EQ(std::vector<uint32_t>({ld32(kScreen + 348), ld32(kScreen + 352), ld32(kScreen + 356),
                                     ld32(kScreen + 360), ld32(kScreen + 364), ld32(kScreen + 368),
                                     ld32(kScreen + 372)}),
              (std::vector<uint32_t>{0, 0, 0, 0xF1, 0, 0x010000A9u, 0x0600001Bu}));
  }
}

TEST_F(FrontEndScreenTest, FadeStartDownRaisesTheOwnerLevelAndAttachesToItsOverlay) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  // The owner's overlay word is deliberately a different address from kOverlay: the fade is
  // written to the object behind OverlayObjectPtr, while the task is attached to the one the owner
  // names.
  st32(kOwner + 1360, 0x5A0000);
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  EXPECT_EQ(call_this(Fade_StartDownWithCameraOwner, kScreen), 0);
  EXPECT_EQ(ld32(kOwner + 120), 255u);
  EXPECT_EQ(fade(), (std::vector<float>{1.0f, -0.05f}));
  EXPECT_EQ(fade_count(), 0u);
  EXPECT_EQ(attach.calls()[0].ecx, kScreen);
  EXPECT_EQ(attach.calls()[0].args[0], 0x5A0000u);
}

}  // namespace front_end_screen_test
