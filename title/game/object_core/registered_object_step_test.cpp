/*
 * Drives the frame step and the two start routines of a game object laid out by hand in guest
 * memory, with its virtual slots and outside routines replaced by fakes. The fixture supplies a
 * zeroed object, its vtable and an open permission table. A test then writes the state word at
 * +528 (1 starting, 2 running), the activity bits at +548 or the node at +16, calls the routine,
 * and reads back AL, the changed words and the call log. Tests with a case table reuse one object,
 * so a pass must rewrite the words it depends on.
 */
#include "title/game/object_core/registered_object_step.h"

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

namespace registered_object_step_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kDesc = 0x540000;
constexpr uint32_t kAttached = 0x550000;
constexpr uint32_t kAttachedVtable = 0x551000;
constexpr uint32_t kFn = 0x700000;  // slot n of the test object at kFn + 0x10 n

// Slot 15 answers at 0x7000F0 and slot 19, the last one filled, at 0x700130, so the attached
// record's routine at kFn + 0x800 can't collide with a slot.
uint32_t slot_fn(uint32_t n) { return kFn + 0x10 * n; }

class RegisteredObjectStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The object is 552 bytes, 138 words. Clearing them leaves node, scene object, activity bits
    // and counter at zero, which the tests take as their starting point.
    for (uint32_t off = 0; off < 552; off += 4) st32(kObj + off, 0);
    st32(kObj, kVtable);
    for (uint32_t n = 0; n < 20; ++n) st32(kVtable + 4 * n, slot_fn(n));
    // The second descriptor word is the one the step copies to StepClassWord, as the first test
    // checks.
    put_words(kDesc, {0, 0xC1A55});
    fake(slot_fn(0), "Desc").returns(kDesc);
    // Kept as a pointer so that a test can change the answer later without registering the fake
    // again.
    busy_ = &fake(guest_addr::GameState_AnyTransitionChildRunning, "Busy").returns(0);
    // State 3 with no flags and no busy transition gives mode 0 in the permission index.
    st32(guest_data::GameStateTaskState, 3);
    st32(guest_data::GameStateFlags, 0);
    // Every permission entry allows the step unless a test says otherwise.
    for (uint32_t i = 0; i < 16; ++i) st32(guest_data::StepPermissionTable + 4 * i, 1);
  }
  // The slot-n fake, answering the given values in turn (the last one repeats).
  FakeGuestFunction& answers(uint32_t n, const char* name, std::vector<uint32_t> values) {
    // The lambda isn't mutable, so the count lives behind a shared pointer, which also keeps it
    // alive after this function returns. With {5, 2} the calls give 5, 2, 2 and so on. The list
    // must not be empty, or size() - 1 would wrap around.
    auto calls = std::make_shared<size_t>(0);
    return fake(slot_fn(n), name).does([values, calls](GuestContext& g, const FakeCall&) {
      size_t i = *calls < values.size() ? *calls : values.size() - 1;
      ++*calls;
      g.g_eax = values[i];
    });
  }
  FakeGuestFunction* busy_ = nullptr;
};

TEST_F(RegisteredObjectStepTest, StartingStepThatReadiesRunsTheRunningStepToo) {
  st32(kObj + 528, 1);
  // The answer 5 makes the step ask slot 15 again; the answer 2 moves the state to 2 and lets slot
  // 16 run within the same call.
  answers(15, "Starting", {5, 2});
  answers(16, "Running", {2});
  st32(kObj + 492, kAttached);
  st32(kAttached, kAttachedVtable);
  // Offset 8 is slot 2 of the attached record's vtable, called once slot 16 has answered 2.
  st32(kAttachedVtable + 8, kFn + 0x800);
  auto& report = fake(kFn + 0x800, "Report");
  // AL starts at 0 here, so the 1 expected below has to be written by the step.
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_this(RegisteredObject_FrameStep, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Busy", "Desc", "Starting", "Starting", "Running",
                                                  "Report"}));
  EXPECT_EQ(report.calls()[0].ecx, kAttached);
  EXPECT_EQ(ld32(kObj + 528), 2u);
  // Slot 15 ran twice, yet the counter at +92 rises by one per frame step.
  EXPECT_EQ(ld32(kObj + 92), 1u);
  EXPECT_EQ(ld32(guest_data::StepClassWord), 0xC1A55u);
}

TEST_F(RegisteredObjectStepTest, StartingStepNotReadyStopsWithResultZero) {
  st32(kObj + 528, 1);
  // The answer 1 means not ready yet. As the last value repeats, a step that asked again on 1
  // would not return.
  answers(15, "Starting", {1});
  c.g_eax = 0xFFFFFFFFu;
  call_this(RegisteredObject_FrameStep, kObj);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kObj + 528), 1u);
  EXPECT_EQ(call_log().back(), "Starting");
}

TEST_F(RegisteredObjectStepTest, SuspendedObjectsOnlyAcknowledge) {
  struct Case {
    // Bit 1 suspends, and bit 6 adds the slot 11 hook. In 0x3 the deactivated bit 0 is set too,
    // and suspension wins: slot 17 isn't called.
    uint32_t activity;
    bool hook;
  } cases[] = {{0x2, false}, {0x42, true}, {0x3, false}};
  for (const Case& k : cases) {
    st32(kObj + 528, 2);
    st32(kObj + 548, k.activity);
    // A nonzero count shows that a suspended step neither advances nor clears it.
    st32(kObj + 92, 7);
    auto& hook = fake(slot_fn(11), "Suspended");
    auto& run = fake(slot_fn(16), "Running");
    auto& deact = fake(slot_fn(17), "Deactivated");
    call_this(RegisteredObject_FrameStep, kObj);
    EXPECT_EQ(c.al(), 0u);
    // Bit 2 is the acknowledgement: 0x2 becomes 0x6, 0x42 becomes 0x46 and 0x3 becomes 0x7.
    EXPECT_EQ(ld32(kObj + 548), k.activity | 4);
    EXPECT_EQ(hook.calls().size(), k.hook ? 1u : 0u);
    EXPECT_TRUE(run.calls().empty());
    EXPECT_TRUE(deact.calls().empty());
    EXPECT_EQ(ld32(kObj + 92), 7u);
  }
}

TEST_F(RegisteredObjectStepTest, DeactivatedObjectsTakeSlot17WithoutCounting) {
  st32(kObj + 528, 2);
  st32(kObj + 548, 1);
  // From slot 16 the answer 2 would set AL to 1; from slot 17 it must not.
  answers(17, "Deactivated", {2});
  call_this(RegisteredObject_FrameStep, kObj);
  EXPECT_EQ(c.al(), 0u);  // only slot 16 reports
  EXPECT_EQ(ld32(kObj + 92), 0u);
  EXPECT_EQ(call_log().back(), "Deactivated");
}

// The permission index: 8 when activity bit 3 is clear, 2 when the scene object's bit is not
// set, plus the mode (4 while a transition is busy or the game is in another state, 1 paused).
TEST_F(RegisteredObjectStepTest, PermissionTableIndex) {
  // The scene object's bit is bit 0 of its word at +352. The last case has activity 0 (8) and
  // scene word 2, whose bit 0 is clear (2), giving 10. The fourth adds 8, 2, 4 and 1 to reach 15.
  struct Case {
    uint32_t game_state, paused, busy, activity, scene_word;
    bool with_scene;
    uint32_t index;
  } cases[] = {
      {3, 0, 0, 8, 1, true, 0},
      {3, 1, 0, 8, 1, true, 1},
      {3, 0, 1, 8, 1, true, 4},
      {3, 1, 1, 0, 0, true, 15},
      {5, 1, 0, 8, 1, true, 4},   // another game state: mode 4 only
      {3, 0, 0, 8, 1, false, 2},  // no scene object
      {3, 0, 0, 0, 2, true, 10},
  };
  for (const Case& k : cases) {
    st32(guest_data::GameStateTaskState, k.game_state);
    st32(guest_data::GameStateFlags, k.paused);
    busy_->returns(k.busy);
    st32(kObj + 528, 2);
    st32(kObj + 548, k.activity);
    st32(kObj + 4, k.with_scene ? kScene : 0);
    st32(kScene + 352, k.scene_word);
    // The expected entry alone refuses the step, so a wrongly computed index would land on a 1 and
    // run slot 16.
    for (uint32_t i = 0; i < 16; ++i) st32(guest_data::StepPermissionTable + 4 * i, i == k.index ? 0 : 1);
    // The answer 1 neither reports nor ends the object's life, so the same object can be stepped
    // three times in one pass.
    auto& run = answers(16, "Running", {1});
    call_this(RegisteredObject_FrameStep, kObj);
    EXPECT_TRUE(run.calls().empty()) << k.index;
    // Bit 6 steps it anyway.
    st32(kObj + 548, k.activity | 0x40);
    call_this(RegisteredObject_FrameStep, kObj);
    EXPECT_EQ(run.calls().size(), 1u) << k.index;
    // Any other entry steps it.
    st32(kObj + 548, k.activity);
    // With bit 6 cleared again, the table entry decides by itself.
    st32(guest_data::StepPermissionTable + 4 * k.index, 1);
    call_this(RegisteredObject_FrameStep, kObj);
    EXPECT_EQ(run.calls().size(), 2u) << k.index;
  }
}

TEST_F(RegisteredObjectStepTest, StepResultsEndTheLife) {
  struct Case {
    // -1 asks for a release and 0 for an unload; without a node both fall back to Destroy. The 7
    // shows that another value leaves the object alone, and that AL stays 0 for it.
    uint32_t r;
    uint32_t node;
    const char* call;
  } cases[] = {
      {0xFFFFFFFFu, kNode, "BeginRelease"},
      {0xFFFFFFFFu, 0, "Destroy"},
      {0, kNode, "Unload"},
      {0, 0, "Destroy"},
      {7, kNode, "Running"},
  };
  for (const Case& k : cases) {
    st32(kObj + 528, 2);
    st32(kObj + 548, 0);
    st32(kObj + 16, k.node);
    answers(16, "Running", {k.r});
    // Registered anew in each pass, so the call lists inspected below belong to the current case.
    auto& begin = fake(guest_addr::ResourceNode_BeginRelease, "BeginRelease");
    auto& unload = fake(guest_addr::ResourceNode_Unload, "Unload").pops(4);
    auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
    call_this(RegisteredObject_FrameStep, kObj);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(call_log().back(), k.call) << k.r;
    if (!begin.calls().empty()) {
      EXPECT_EQ(begin.calls()[0].ecx, kNode);
    }
    if (!unload.calls().empty()) {
      EXPECT_EQ(unload.calls()[0].ecx, kNode);
      EXPECT_EQ(unload.calls()[0].args[0], 0u);
    }
    if (!destroy.calls().empty()) {
      EXPECT_EQ(destroy.calls()[0].ecx, kObj);
    }
  }
}

// An object in a state without a step (being released, finished, or any other word) is never
// stepped: the title spins in the step loop, the translation stops.
TEST_F(RegisteredObjectStepTest, AStateWithoutAStepStops) {
  for (uint32_t state : {0u, 3u, 9u}) {
    st32(kObj + 528, state);
    // The statement runs in a child process, so the stop doesn't end the test program. The text is
    // matched against the routine's message, so the two must change together.
    EXPECT_DEATH(call_this(RegisteredObject_FrameStep, kObj), "a life state that has no step") << state;
  }
}

TEST_F(RegisteredObjectStepTest, StartAtPosePlacesAndStarts) {
  constexpr uint32_t kPos = 0x560000, kRot = 0x560010;
  put_floats(kPos, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kRot, {5.0f, 6.0f, 7.0f, 8.0f});
  st32(kObj + 16, kNode);
  // Stands in for binding by writing the scene pointer at +4, where the start routine must then
  // find the object it places.
  auto& bind = fake(guest_addr::RegisteredObject_BindSceneObject, "Bind").pops(8).does(
      [](GuestContext& g, const FakeCall& k) { st32(g.g_ecx + 4, k.args[0] == 0 ? 0 : kScene); });
  auto& restore = fake(guest_addr::ResourceNode_RestoreState, "Restore");
  auto& setup = answers(13, "SetupWith", {0}).pops(4);
  answers(15, "Starting", {2});
  st8(kScene + 126, 1);
  // Four stack words follow the object pointer, hence 16 bytes popped. The 0x99 is not looked at
  // by any check below; 0x1234 must reach slot 13.
  EXPECT_EQ(call_this(RegisteredObject_StartAtPose, kObj, kPos, kRot, 0x99u, 0x1234u), 16);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Bind", "Restore", "SetupWith", "Starting"}));
  // The scene object bound here is the one embedded in the object at +96.
  EXPECT_EQ(bind.calls()[0].args[0], kObj + 96);
  EXPECT_EQ(bind.calls()[0].args[1], 0u);
  EXPECT_EQ(restore.calls()[0].ecx, kNode);
  EXPECT_EQ(setup.calls()[0].args[0], 0x1234u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kScene + 384), 3u);
  EXPECT_EQ(ld32(kObj + 528), 2u);
}

TEST_F(RegisteredObjectStepTest, StartChoosesTheSetupSlotAndTheState) {
  struct Case {
    bool at_pose;
    uint32_t setup_arg, setup_r, starting, state, al;
    uint32_t node;
    const char* last;
  } cases[] = {
      {true, 0, 0, 1, 1, 1, 0, "Starting"},          // argument 0: slot 14
      {true, 5, 0, 7, 1, 1, 0, "Starting"},
      {false, 0, 0, 2, 2, 1, 0, "Starting"},
      {false, 0, 0xFFFFFFFFu, 2, 0, 0, 0, "Destroy"},
      {true, 5, 0xFFFFFFFFu, 2, 0, 0, kNode, "BeginRelease"},
  };
  for (const Case& k : cases) {
    st32(kObj + 4, 0);
    st32(kObj + 16, k.node);
    // No case expects 9, so the final state has to come from the start routine.
    st32(kObj + 528, 9);
    fake(guest_addr::RegisteredObject_BindSceneObject, "Bind").pops(8);
    fake(guest_addr::ResourceNode_RestoreState, "Restore");
    fake(guest_addr::ResourceNode_BeginRelease, "BeginRelease");
    fake(guest_addr::RegisteredObject_Destroy, "Destroy");
    // Both set-up slots are faked, so that the counts show which one was chosen.
    auto& with = answers(13, "SetupWith", {k.setup_r}).pops(4);
    auto& without = answers(14, "Setup", {k.setup_r});
    answers(15, "Starting", {k.starting});
    if (k.at_pose) {
      // The bind fake leaves +4 at zero, so there is nothing to place and the pose addresses can
      // be 0.
      EXPECT_EQ(call_this(RegisteredObject_StartAtPose, kObj, 0u, 0u, 0u, k.setup_arg), 16);
    } else {
      EXPECT_EQ(call_this(RegisteredObject_Start, kObj), 0);
    }
    // AL reports that set-up succeeded, not that the object is ready: slot 15 answering 1 or 7
    // still gives AL 1 with state 1. A set-up result of -1 gives AL 0, state 0 and no call to slot
    // 15.
    EXPECT_EQ(c.al(), k.al);
    EXPECT_EQ(ld32(kObj + 528), k.state);
    EXPECT_EQ(with.calls().size(), k.setup_arg != 0 ? 1u : 0u);
    EXPECT_EQ(without.calls().size(), k.setup_arg != 0 ? 0u : 1u);
    EXPECT_EQ(call_log().back(), k.last);
  }
}

}  // namespace registered_object_step_test
