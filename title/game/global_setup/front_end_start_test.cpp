/*
 * Runs the front-end start, timed screen and storage check functions against simulated guest
 * memory, with their guest callees replaced by fakes. A test seeds objects at fixed guest
 * addresses, calls the function under test with the object in ECX, then checks the words left in
 * memory, EAX and the arguments, order or number of the faked calls. The base fixture supplies an
 * overlay object, whose fade ramp lies at offset 624 as level, rate and count. The storage fixture
 * adds a vtable and a small simulated save query, whose busy state carries over from one update to
 * the next. Fakes have to be in place before the function that reaches them is called.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/front_end_root.h"
#include "title/game/global_setup/front_end_screen.h"
#include "title/game/global_setup/object_tree.h"
#include "title/game/global_setup/task_sequence.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_screen_objects_2.h"

namespace front_end_start_test {

// The object addresses lie at least 0x10000 apart, while the largest offset used on any of them is
// 728, so a write to one object cannot land in another.
constexpr uint32_t kRoot = 0x500000;
constexpr uint32_t kOverlay = 0x510000;
constexpr uint32_t kScreen = 0x520000;
constexpr uint32_t kVtable = 0x530000;
// Base of the fake code addresses that the vtable entries point to, 16 bytes per slot; nothing is
// stored here as data.
constexpr uint32_t kSlots = 0x630000;
constexpr uint32_t kSave = 0x540000;
constexpr uint32_t kTarget = 0x550000;

// Sets the overlay pointer to a present object by default. Tests of the missing-overlay paths
// overwrite it with 0 after this setup has run.
class FrontEndStartTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::OverlayObjectPtr, kOverlay);
  }
};

TEST_F(FrontEndStartTest, StartMakesOnlyTheMissingTasksAndRaisesTheFade) {
  std::vector<uint32_t> blocks = {0x560000, 0x570000, 0x580000};
  // Advances per allocation, not per owned field. With the game start task already present, the
  // screen takes block 0 and the intro takes block 1, and the third block stays unused.
  size_t next = 0;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc");
  alloc.does([&](GuestContext& g, const FakeCall&) { g.g_eax = blocks[next++]; });
  // The constructors answer with their own object because the start stores the constructor's EAX
  // in the root, not the allocator's address.
  auto ctor = [](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; };
  fake(guest_addr::FrontEndScreen_ctor, "ScreenCtor").does(ctor);
  fake(guest_addr::GameStartTask_ctor, "GameStartCtor").does(ctor);
  fake(guest_addr::TaskSequence_ctor, "SequenceCtor").does(ctor);
  auto& item = fake(guest_addr::IdContainer_AcquireDefaultItem, "DefaultItem");
  auto& set76 = fake(guest_addr::SetField76, "SetField76").pops(4);
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  st32(kRoot + FrontEndRoot::kGameStart, 0x590000);  // already made
  EXPECT_EQ(call_this(FrontEndRoot_Start, kRoot), 0);
  // The 1 comes from the fake ClearField112, which the start reaches by a tail jump, so its answer
  // becomes the start's own.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRoot + FrontEndRoot::kScreen), blocks[0]);
  EXPECT_EQ(ld32(kRoot + FrontEndRoot::kGameStart), 0x590000u);
  EXPECT_EQ(ld32(kRoot + FrontEndRoot::kIntro), blocks[1]);
  EXPECT_EQ(alloc.calls()[0].args[0], 376u);
  EXPECT_EQ(alloc.calls()[1].args[0], 152u);
  EXPECT_EQ(ld32(blocks[1]), guest_data::IntroSequence_vtable);
  EXPECT_EQ(ld32(blocks[1] + TaskSequence::kTable), guest_data::OwnedObjectArray);
  EXPECT_EQ(ld32(blocks[1] + IntroSequence::kPause), 30u);
  EXPECT_EQ(item.calls()[0].ecx, guest_data::TextIdContainer);
  EXPECT_EQ(set76.calls()[0].args[0], guest_data::FrontEndRootAssetList);
  EXPECT_EQ(floats_at(kOverlay + 624, 2), (std::vector<float>{1.0f, 0.05f}));
  // A second start makes nothing new but repeats the rest.
  alloc.clear();
  // All three fields are nonzero by now, so the allocation loop skips each of them, while the
  // default text item is requested a second time.
  call_this(FrontEndRoot_Start, kRoot);
  EXPECT_TRUE(alloc.calls().empty());
  EXPECT_EQ(item.calls().size(), 2u);
}

TEST_F(FrontEndStartTest, TimedScreenImageAndCountDown) {
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  for (uint8_t slot : {0, 2}) {
    // The slot is stored as a single byte because the function reads it with an 8-bit load.
    // Offsets 652 and 728 repeat the source's kImage and kHold, which sit in an unnamed namespace
    // there and cannot be named here, so both places must change together.
    st8(guest_data::GameApplicationInstance + 28, slot);
    call_this(TimedScreen_SelectImage, kScreen);
    EXPECT_EQ(ld32(kScreen + 652), slot == 2 ? 0x06000158u : 0x06000083u);
  }
  auto& flags = fake(guest_addr::TaskNode_SetChildFlags, "SetChildFlags").pops(8);
  auto& step = fake(guest_addr::ScreenObject_Update, "Step").returns(0x12);
  // A hold of 2 separates the two outcomes: the first call leaves 1 and touches no flags, the
  // second reaches 0 and clears the running bit, 0x96 becoming 0x16.
  st32(kScreen + 728, 2);
  st32(kScreen + TaskNode::kFlags, 0x96);
  call_this(TimedScreen_CountDown, kScreen);
  EXPECT_TRUE(flags.calls().empty());
  call_this(TimedScreen_CountDown, kScreen);
  EXPECT_EQ(ld32(kScreen + TaskNode::kFlags), 0x16u);
  ASSERT_EQ(flags.calls().size(), 1u);
  EXPECT_EQ(flags.calls()[0].args[0], 0u);
  EXPECT_EQ(flags.calls()[0].args[1], 0x80u);
  // A hold of 0 skips the countdown branch, so the value does not wrap below zero and the child
  // flags are not cleared again; the screen object's step still runs, which makes three step calls
  // in total.
  call_this(TimedScreen_CountDown, kScreen);  // stays at 0
  EXPECT_EQ(ld32(kScreen + 728), 0u);
  EXPECT_EQ(step.calls().size(), 3u);
  EXPECT_EQ(c.g_eax, 0x12u);
}

TEST_F(FrontEndStartTest, TimedScreenFinishStartsTheFadeOutAndHoldsTheScreen) {
  constexpr uint32_t kOwner = 0x5B0000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  // Seeded as a half-finished rising fade with count 7, so the check proves that level, rate and
  // count are all overwritten rather than just the sign of the rate.
  put_floats(kOverlay + 624, {0.25f, 0.05f});
  st32(kOverlay + 632, 7);
  st32(kScreen + TaskNode::kFlags, 0x6);
  auto& release = fake(guest_addr::ScreenObject_EnsureDrawTarget, "ReleaseOwner");
  auto& flags = fake(guest_addr::TaskNode_SetChildFlags, "SetChildFlags").pops(8);
  auto& sound = fake(guest_addr::Sound_RequestBank, "Sound");
  EXPECT_EQ(call_this(TimedScreen_Finish, kScreen), 0);
  EXPECT_EQ(ld32(kOwner + 120), 255u);
  EXPECT_EQ(floats_at(kOverlay + 624, 2), (std::vector<float>{1.0f, -0.05f}));
  EXPECT_EQ(ld32(kOverlay + 632), 0u);
  EXPECT_EQ(release.calls()[0].ecx, kScreen);
  // The running bit 0x80 is added to the existing 0x6, so the screen's other flags must survive.
  EXPECT_EQ(ld32(kScreen + TaskNode::kFlags), 0x86u);
  EXPECT_EQ(flags.calls()[0].args[0], 0x80u);
  EXPECT_EQ(flags.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kScreen + 728), 500u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AE00001u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseOwner", "SetChildFlags", "Sound"}));
}

// Without an overlay object the fade-out's three words are not written into the low page; the
// rest of the finish still happens.
TEST_F(FrontEndStartTest, TimedScreenFinishWithoutAnOverlayWritesNothingInTheLowPage) {
  constexpr uint32_t kOwner = 0x5B0000;
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(guest_data::OverlayObjectPtr, 0);
  // With a null overlay the ramp's address would be its bare offset, so marker words are placed
  // there; a missing null check would replace them with the fade's values.
  put_words(SharedFade::kRamp, {0x11, 0x22, 0x33});
  fake(guest_addr::ScreenObject_EnsureDrawTarget, "ReleaseOwner");
  fake(guest_addr::TaskNode_SetChildFlags, "SetChildFlags").pops(8);
  auto& sound = fake(guest_addr::Sound_RequestBank, "Sound");
  EXPECT_EQ(call_this(TimedScreen_Finish, kScreen), 0);
  EXPECT_EQ(std::vector<uint32_t>({ld32(SharedFade::kRamp), ld32(SharedFade::kRamp + 4),
                                   ld32(SharedFade::kRamp + 8)}),
            (std::vector<uint32_t>{0x11, 0x22, 0x33}));
  EXPECT_EQ(ld32(kOwner + 120), 255u);
  EXPECT_EQ(ld32(kScreen + 728), 500u);
  EXPECT_EQ(sound.calls()[0].args[0], 0x1AE00001u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseOwner", "SetChildFlags", "Sound"}));
}

TEST_F(FrontEndStartTest, TimedScreenStepFadeRaisesTheFadeUntilItIsUp) {
  put_floats(guest_data::FloatZero, {0.0f});
  auto& above = fake(guest_addr::Ramp_IsAbove, "IsAbove");
  // No result: one path ends in the close request, which has none (its callers rely on none).
  auto& close = fake(guest_addr::TaskNode_RequestClose, "CheckRamp").pops(4);
  auto& follow = fake(guest_addr::SetField80AndFlag100, "Follow").pops(4);
  // The count restarts when the fade was falling or still, and is kept while it already rises.
  struct Case {
    float rate;
    uint32_t count_after;
  } cases[] = {{-0.05f, 0}, {0.0f, 0}, {0.05f, 9}};
  for (const Case& k : cases) {
    above.returns(0);
    put_floats(kOverlay + 624, {0.5f, k.rate});
    // A count of 9 before each case shows which path was taken: 0 means the rise was restarted, 9
    // means an already rising fade was left to go on.
    st32(kOverlay + 632, 9);
    EXPECT_EQ(call_this(TimedScreen_StepFade, kScreen), 0);
    EXPECT_EQ(ldf32(kOverlay + 628), 0.05f);
    EXPECT_EQ(ld32(kOverlay + 632), k.count_after);
    EXPECT_EQ(above.calls().back().ecx, kOverlay + 624);
    EXPECT_EQ(follow.calls().back().args[0], kOverlay + 624);
  }
  EXPECT_TRUE(close.calls().empty());
  // Once up: the close check with 0, the fade untouched.
  above.returns(1);
  // The rate is left falling on purpose. If the function went on to turn the fade up after
  // requesting the close, the rate would change to 0.05.
  put_floats(kOverlay + 624, {1.0f, -0.05f});
  EXPECT_EQ(call_this(TimedScreen_StepFade, kScreen), 0);
  EXPECT_EQ(close.calls()[0].args[0], 0u);
  EXPECT_EQ(ldf32(kOverlay + 628), -0.05f);
  // Still the three calls from the loop above, so the close path returns before it makes the
  // screen follow the fade.
  EXPECT_EQ(follow.calls().size(), 3u);
}

TEST_F(FrontEndStartTest, TimedScreenStepFadeWithoutAnOverlayWritesNothingInTheLowPage) {
  put_floats(guest_data::FloatZero, {0.0f});
  st32(guest_data::OverlayObjectPtr, 0);
  fake(guest_addr::Ramp_IsAbove, "IsAbove").returns(0);
  auto& follow = fake(guest_addr::SetField80AndFlag100, "Follow").pops(4);
  // The ramp's base is 0 here, so its field offsets serve as absolute addresses. The follow call
  // is still made, with a null ramp.
  put_floats(Ramp::kRate, {-0.25f});
  st32(Ramp::kCount, 7);
  EXPECT_EQ(call_this(TimedScreen_StepFade, kScreen), 0);
  EXPECT_EQ(ldf32(Ramp::kRate), -0.25f);
  EXPECT_EQ(ld32(Ramp::kCount), 7u);
  EXPECT_EQ(follow.calls().back().args[0], 0u);
}

// Adds what the storage check's update needs: a vtable for the end call, a save instance and a
// query that stays busy until a test completes it. The busy flag is a member so that one test can
// spread a query over several updates.
class StorageCheckTest : public FrontEndStartTest {
 protected:
  void SetUp() override {
    FrontEndStartTest::SetUp();
    // Each slot gets its own fake address, so a call through the wrong slot cannot pass for the
    // end call; slot 4 resolves to kSlots + 64.
    for (uint32_t n = 0; n < 8; ++n) st32(kVtable + 4 * n, kSlots + 16 * n);
    put_object(kScreen, kVtable);
    st32(guest_data::FrontEndSaveInstance, kSave);
    end = &fake(kSlots + 16 * 4, "End").pops(4);
    query = &fake(guest_addr::FrontEndSave_StartTaskC, "Query");
    // A started query runs until the test completes it.
    query->does([this](GuestContext&, const FakeCall&) { busy = 1; });
    fake(guest_addr::TaskNode_SetChildFlags, "SetChildFlags").pops(8);
    fake(guest_addr::ScreenObject_AdvanceRamp, "AdvanceRamp").returns(kRampAnswer);
  }
  // One update with the pad's presence, the running query completed or not, its result and the
  // press answer.
  void update(uint32_t pad, uint32_t completed, uint32_t result, uint32_t press) {
    // Completion is applied before the call and covers only the query already running. A query
    // started inside the same update sets the flag again, which stops the update's loop at the
    // waiting step.
    if (completed != 0) busy = 0;
    fake(guest_addr::Input_IsActivePadPresent, "Pad").returns(pad);
    // The flag is read at the moment of each call. A fixed answer would miss a query started
    // earlier in the same update, and the loop would keep completing and restarting it.
    fake(guest_addr::FrontEndSave_IsBusy, "Busy").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = busy;
    });
    fake(guest_addr::FrontEndSave_GetResult, "Result").returns(result);
    fake(guest_addr::Input_TakeNewlyPressed, "Press").returns(press);
    call_this(StorageCheckScreen_Update, kScreen);
  }
  uint32_t step() { return ld32(kScreen + 348); }
  static constexpr uint32_t kRampAnswer = 0x2D;
  FakeGuestFunction *end = nullptr, *query = nullptr;
  uint32_t busy = 0;
};

TEST_F(StorageCheckTest, ResultSevenWithAPadFinishesInTheSameUpdate) {
  st32(kScreen + 348, 1);
  // Replaces the fixture's behaviour so the flag stays 0, letting one update pass through steps 1,
  // 2 and 3 and stop at 4.
  query->does([](GuestContext&, const FakeCall&) {});  // a query that completes at once
  update(1, 1, 7, 0);
  EXPECT_EQ(step(), 4u);
  EXPECT_EQ(c.g_eax, kRampAnswer);  // the update answers as the ramp step it ends in
  EXPECT_EQ(ld32(kScreen + 356), 0u);
  EXPECT_EQ(end->calls().size(), 1u);
  EXPECT_EQ(query->calls().size(), 1u);
  EXPECT_EQ(query->calls()[0].ecx, kSave);
}

TEST_F(StorageCheckTest, AProblemRestartsTheQueryUntilAPress) {
  st32(kScreen + 348, 2);
  // Result 6 gives problem 2, and with no presses counted the step goes back to 1. The same update
  // then starts the new query, moves to step 2 and finds it busy, so 2 is the step left behind.
  update(1, 1, 6, 0);  // result 6, no press yet: back to a new query, which is now running
  EXPECT_EQ(ld32(kScreen + 356), 2u);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(query->calls().size(), 1u);
  update(1, 0, 6, 1);  // still running; the press is counted
  EXPECT_EQ(ld32(kScreen + 360), 1u);
  // The press counted in the previous update is what lets step 2 go on to 3 although the problem
  // remains. Had a new query been started in between, step 1 would have cleared that count.
  update(1, 1, 6, 0);  // completes after the press: finish
  EXPECT_EQ(step(), 4u);
  EXPECT_EQ(end->calls().size(), 1u);
}

TEST_F(StorageCheckTest, WithoutAPadEveryQueryRestarts) {
  st32(kScreen + 348, 2);
  st32(kScreen + 360, 5);
  // Result 7 is no problem, yet the missing pad alone forces a restart. The five earlier presses
  // are cleared by step 1, and the press answer of 1 is not counted because presses are taken only
  // with a pad present and a problem shown.
  update(0, 1, 7, 1);
  EXPECT_EQ(step(), 2u);
  EXPECT_EQ(ld32(kScreen + 360), 0u);
  EXPECT_TRUE(end->calls().empty());
}

TEST_F(StorageCheckTest, DrawShowsTheTextsOfTheState) {
  constexpr uint32_t kRenderer = 0x5A0000;
  st32(guest_data::RendererObject, kRenderer);
  fake(guest_addr::TextRenderer_BeginPrint, "Bind").pops(20);
  // Fills the caller's local rectangle through the passed pointer, as x, y, width and height; the
  // draw reads these back to place its box.
  fake(guest_addr::CopyVector56, "Rect").pops(4).does([](GuestContext&, const FakeCall& k) {
    st32(k.args[0] + 0, 0);
    st32(k.args[0] + 4, 0);
    st32(k.args[0] + 8, 640);
    st32(k.args[0] + 12, 480);
  });
  auto& rect = fake(guest_addr::Object_SetRect16, "SetRect").pops(16);
  auto& text = fake(guest_addr::TextRenderer_PrintTextById, "Text").pops(4);
  fake(guest_addr::TaskNode_UpdateChildren, "Children").pops(4).returns(0x37);
  struct Case {
    uint32_t pad, problem;
    std::vector<uint32_t> texts;
  } cases[] = {
      {0, 1, {0x2800022A}},
      {1, 2, {0x280006D2, 0x2203001F}},
      {1, 1, {0x22010005, 0x2203001F}},
      {1, 0, {}},
  };
  for (const Case& k : cases) {
    text.clear();
    st32(kScreen + 352, k.pad);
    st32(kScreen + 356, k.problem);
    // The 4 is the stack argument the draw removes itself, the target.
    EXPECT_EQ(call_this(StorageCheckScreen_Draw, kScreen, kTarget), 4);
    EXPECT_EQ(c.g_eax, 0x37u);  // the children's update answers for the screen
    std::vector<uint32_t> shown;
    for (const FakeCall& t : text.calls()) shown.push_back(t.args[0]);
    EXPECT_EQ(shown, k.texts);
  }
  // The box is inset by 20 at the sides and 10 at top and bottom: 640 - 40 gives 600 and 480 - 20
  // gives 460.
  EXPECT_EQ(std::vector<uint32_t>(rect.calls()[0].args, rect.calls()[0].args + 4),
            (std::vector<uint32_t>{20, 10, 600, 460}));
}

TEST_F(StorageCheckTest, BeginResetsTheStepsAndFollowsTheOverlayFade) {
  auto& flags = fake(guest_addr::TaskNode_SetChildFlags, "SetChildFlags").pops(8);
  auto& ramp = fake(guest_addr::TaskNode_SetRamp, "SetRamp").pops(12);
  fake(guest_addr::ClearField112, "ClearField112").returns(1);
  // Nonzero leftovers in step, pad, problem and presses prove that all four are written by the
  // begin.
  put_words(kScreen + 348, {4, 1, 2, 3});
  for (uint32_t overlay : {kOverlay, 0u}) {
    st32(guest_data::OverlayObjectPtr, overlay);
    st32(kScreen + TaskNode::kFlags, 0x16);
    EXPECT_EQ(call_this(StorageCheckScreen_Begin, kScreen), 0);
    EXPECT_EQ(c.g_eax, 1u);
    // From 0x16 the begin clears 0x10 and sets 0x80, which leaves 0x86.
    EXPECT_EQ(ld32(kScreen + TaskNode::kFlags), 0x86u);
    EXPECT_EQ(ld32(kScreen + ScreenObject::kDrawTarget), overlay);
    EXPECT_EQ(flags.calls().back().args[0], 0x80u);
    EXPECT_EQ(flags.calls().back().args[1], 0u);
    const FakeCall& r = ramp.calls().back();
    EXPECT_EQ(r.ecx, kScreen);
    // A missing overlay must give a null ramp, not the bare offset 624, which would pass for a
    // valid pointer.
    EXPECT_EQ(r.args[0], overlay == 0 ? 0u : kOverlay + 624);
    EXPECT_EQ(r.args[1], 1u);
    EXPECT_EQ(r.args[2], 1u);
    EXPECT_EQ(std::vector<uint32_t>({ld32(kScreen + 348), ld32(kScreen + 352), ld32(kScreen + 356),
                                     ld32(kScreen + 360)}),
              (std::vector<uint32_t>{1, 0, 0, 0}));
  }
}

TEST_F(StorageCheckTest, ConstructorAndSmallEntries) {
  fake(guest_addr::ScreenObject_ctor, "Base").does([](GuestContext& g, const FakeCall&) {
    g.g_eax = g.g_ecx;
  });
  EXPECT_EQ(call_this(StorageCheckScreen_ctor, kScreen), 0);
  EXPECT_EQ(ld32(kScreen), guest_data::StorageCheckScreen_vtable);
  auto& reset = fake(guest_addr::ScreenObject_ResetLayout, "Reset");
  call_this(StorageCheckScreen_ResetLayout, kScreen);
  // The callee sees the test's own return address only if it was reached by a jump; a normal call
  // would have pushed another one. The same check is made for the open step below.
  EXPECT_EQ(reset.calls()[0].ret, kTestReturn);
  auto& attach = fake(guest_addr::TaskNode_AttachToOwner, "Attach").pops(4);
  auto& open = fake(guest_addr::TaskNode_BeginOpen, "StepRamp").returns(1);
  call_this(Task_BindOverlayAndStepRamp, kScreen);
  EXPECT_EQ(attach.calls()[0].args[0], kOverlay);
  EXPECT_EQ(open.calls()[0].ret, kTestReturn);
}

}  // namespace front_end_start_test
