/*
 * Checks the application's start-up, shut-down, frame and destructor routines by recording which
 * virtual slots they call, in what order and on which object. The fixture lays out an application
 * and a renderer in guest memory and points their vtables at fakes, so the path of a routine shows
 * up as a list of names in one call log. Tests change a fake's answer or a throttle word, then
 * compare the log and the guest words written. The log grows through a whole test, so table-driven
 * tests note its length before each case and compare only what was added.
 */
#include "title/engine/core/app_stages.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/subsystem_hooks.h"
#include "title/symbols/engine_core.h"

namespace app_stages_test {

constexpr uint32_t kApp = 0x500000;            // the application object
constexpr uint32_t kAppVtable = 0x510000;      // its vtable (slots 0 to 39)
constexpr uint32_t kRenderer = 0x520000;       // the published renderer
constexpr uint32_t kRendererVt = 0x530000;     // its vtable
// The spacing turns a slot number into an address: slot 16 is at 0x600100.
constexpr uint32_t kSlotFakes = 0x600000;      // fake for application slot n at + 0x10 n
constexpr uint32_t kRendererFakes = 0x608000;  // fake for renderer slot n at + 0x10 n

std::string slot_name(uint32_t n) { return "slot" + std::to_string(n); }

class AppStagesTest : public GuestTest {
 protected:
  // An application whose slots 8 to 36 are fakes named slotN, answering AL = 1 unless told, and a
  // published renderer whose slot 16 is a fake.
  void SetUp() override {
    GuestTest::SetUp();
    // All 40 slots get an address, but only 8 to 36 get a named fake below.
    for (uint32_t n = 0; n < 40; ++n) st32(kAppVtable + 4 * n, kSlotFakes + 0x10 * n);
    for (uint32_t n = 8; n <= 36; ++n)
      slots_[n] = &fake(kSlotFakes + 0x10 * n, slot_name(n)).returns(1);
    put_object(kApp, kAppVtable);
    for (uint32_t n = 0; n < 20; ++n) st32(kRendererVt + 4 * n, kRendererFakes + 0x10 * n);
    // Answers 0 on purpose: start-up still goes on to slot 9 afterwards, so this answer is not
    // treated as a failure.
    renderer16_ = &fake(kRendererFakes + 0x10 * 16, "renderer16").returns(0);
    put_object(kRenderer, kRendererVt);
    // The stage routines are handed only the application; the renderer is found through this
    // global.
    st32(guest_data::RendererObject, kRenderer);
  }

  // The fakes called since the log had `from` entries.
  std::vector<std::string> log_since(size_t from) const {
    return std::vector<std::string>(call_log().begin() + static_cast<std::ptrdiff_t>(from),
                                    call_log().end());
  }

  // Indexed by slot number; entries outside 8 to 36 stay null and must not be used.
  FakeGuestFunction* slots_[40] = {};
  FakeGuestFunction* renderer16_ = nullptr;
};

// --- start-up --------------------------------------------------------------------------------

TEST_F(AppStagesTest, CreateCallsTheHooksInOrderAndAnswersTrue) {
  // AL starts as 0 with junk above it, so the 1 checked below must come from the routine.
  c.g_eax = 0xABCDEF00;
  // The call helper answers the argument bytes the routine pops, 0 here because nothing is passed
  // on the stack.
  EXPECT_EQ(call_this(Application_CreateSubsystems, kApp), 0);
  EXPECT_EQ(c.al(), 1);
  const std::vector<std::string> order = {"slot15", "slot13", "slot8",  "renderer16", "slot9",
                                          "slot10", "slot11", "slot12", "slot14",     "slot16"};
  EXPECT_EQ(call_log(), order);
  for (uint32_t n : {8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u}) {
    ASSERT_EQ(slots_[n]->count(), 1u) << n;
    EXPECT_EQ(slots_[n]->call(0).ecx, kApp) << n;
  }
  EXPECT_EQ(renderer16_->call(0).ecx, kRenderer);
}

struct StopCase {
  uint32_t failing_slot;
  std::vector<std::string> calls;
};

// Each case makes one hook fail and expects the log to end with that hook, so nothing after it may
// run.
TEST_F(AppStagesTest, CreateStopsAtTheFirstHookThatAnswersFalse) {
  const StopCase cases[] = {
      {15, {"slot15"}},
      {13, {"slot15", "slot13"}},
      {8, {"slot15", "slot13", "slot8"}},
      {9, {"slot15", "slot13", "slot8", "renderer16", "slot9"}},
      {12, {"slot15", "slot13", "slot8", "renderer16", "slot9", "slot10", "slot11", "slot12"}},
      {14,
       {"slot15", "slot13", "slot8", "renderer16", "slot9", "slot10", "slot11", "slot12",
        "slot14"}},
      {16,
       {"slot15", "slot13", "slot8", "renderer16", "slot9", "slot10", "slot11", "slot12", "slot14",
        "slot16"}},
  };
  for (const StopCase& k : cases) {
    SCOPED_TRACE(k.failing_slot);
    // The cases share one log, so each remembers where its own entries start.
    size_t from = call_log().size();
    // Only AL counts: the upper bits of a false answer are not 0.
    slots_[k.failing_slot]->returns(0x12345600);
    call_this(Application_CreateSubsystems, kApp);
    // Put back before the next case, which needs every hook but its own to succeed.
    slots_[k.failing_slot]->returns(1);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(log_since(from), k.calls);
  }
}

// The last hook answers 2 and the stage must answer exactly 1: the byte is turned into a bool, not
// passed through.
TEST_F(AppStagesTest, CreateAnswersTheLastHookAsABool) {
  slots_[16]->returns(0x00000002);
  call_this(Application_CreateSubsystems, kApp);
  EXPECT_EQ(c.al(), 1);
}

// --- shut-down -------------------------------------------------------------------------------

TEST_F(AppStagesTest, DestroyRunsEveryDestroyHookInShutDownOrder) {
  for (uint32_t n = 17; n <= 25; ++n) slots_[n]->returns(0);  // answers are ignored
  // A nonzero start value shows that the routine itself clears EAX, all 32 bits of it.
  c.g_eax = 0x55;
  EXPECT_EQ(call_this(Application_DestroySubsystems, kApp), 0);
  const std::vector<std::string> order = {"slot23", "slot22", "slot21", "slot20", "slot19",
                                          "slot18", "slot17", "slot24", "slot25"};
  EXPECT_EQ(call_log(), order);
  EXPECT_EQ(c.g_eax, 0u);
  for (uint32_t n = 17; n <= 25; ++n) EXPECT_EQ(slots_[n]->call(0).ecx, kApp) << n;
}

// --- frame step ------------------------------------------------------------------------------

struct ThrottleCase {
  uint8_t on;
  uint32_t mode;
  // Counter value before the step; the comparison with the limit uses this value, not the
  // incremented one.
  uint32_t count_before;
  // Whether slots 30 and 36 are expected to run in this step.
  bool throttled_run;
  uint32_t count_after;
};

TEST_F(AppStagesTest, FrameStepRunsTheThrottledHooksOnlyWhenTheThrottleAllows) {
  const ThrottleCase cases[] = {
      {0, 1, 7, true, 7},           // throttle off: every frame, whatever the mode
      {0, 2, 7, true, 7},           //
      {1, 0, 7, true, 7},           // mode 0: every frame
      {1, 1, 7, false, 7},          // mode 1: never
      {1, 3, 7, false, 7},          // any other mode: never, counter untouched
      {1, 2, 0, false, 1},          // mode 2 counts frames
      {1, 2, 10, false, 11},        //
      {1, 2, 11, true, 0},          // 11 -> 12: run and restart
      {1, 2, 0xFFFFFFFF, true, 0},  // above 10 compared unsigned
      {1, 2, 0x80000000, true, 0},  //
  };
  for (const ThrottleCase& k : cases) {
    // The byte is widened to int because a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message()
                 << int{k.on} << " mode " << k.mode << " count " << k.count_before);
    size_t from = call_log().size();
    st8(kApp + Application::kThrottleOn, k.on);
    st32(kApp + Application::kThrottleMode, k.mode);
    st32(kApp + Application::kThrottleCount, k.count_before);
    // Neither 0 nor 1, so the check below fails unless the step writes the flag in both outcomes.
    st8(kApp + Application::kThrottledFrame, 0x77);
    EXPECT_EQ(call_this(Application_FrameStep, kApp), 0);
    std::vector<std::string> order = {"slot32", "slot33"};
    // Slots 30 and 36 come and go together, each at its fixed place among the hooks that run in
    // every frame.
    if (k.throttled_run) order.push_back("slot30");
    order.insert(order.end(), {"slot35", "slot34", "slot29"});
    if (k.throttled_run) order.push_back("slot36");
    order.push_back("slot31");
    EXPECT_EQ(log_since(from), order);
    EXPECT_EQ(ld8(kApp + Application::kThrottledFrame), k.throttled_run ? 1 : 0);
    EXPECT_EQ(ld32(kApp + Application::kThrottleCount), k.count_after);
    EXPECT_EQ(ld8(guest_data::FrameStepDone), 1);
    // Cleared so that the next case proves the store again.
    st8(guest_data::FrameStepDone, 0);
  }
}

// Frames 1 to 11 take the counter from 0 to 11; frame 12 finds 11, which is above 10, runs the
// throttled hooks and restarts at 0. The same cycle gives 24 and 36.
TEST_F(AppStagesTest, ModeTwoRunsTheThrottledHooksOnceEveryTwelveFrames) {
  st8(kApp + Application::kThrottleOn, 1);
  st32(kApp + Application::kThrottleMode, Application::kThrottleOneInTwelve);
  std::vector<int> frames_with_30;
  for (int frame = 1; frame <= 36; ++frame) {
    size_t before = slots_[30]->count();
    call_this(Application_FrameStep, kApp);
    if (slots_[30]->count() != before) frames_with_30.push_back(frame);
  }
  EXPECT_EQ(frames_with_30, (std::vector<int>{12, 24, 36}));
  EXPECT_EQ(slots_[36]->count(), 3u);
  for (uint32_t n : {29u, 31u, 32u, 33u, 34u, 35u}) EXPECT_EQ(slots_[n]->count(), 36u) << n;
}

// The throttle fields are left as the fixture leaves them, a state in which slots 30 and 36 run
// too, so all eight frame hooks can be checked.
TEST_F(AppStagesTest, FrameStepCallsEveryHookOnTheApplication) {
  call_this(Application_FrameStep, kApp);
  for (uint32_t n = 29; n <= 36; ++n) {
    ASSERT_EQ(slots_[n]->count(), 1u) << n;
    EXPECT_EQ(slots_[n]->call(0).ecx, kApp) << n;
  }
}

// --- destruction -----------------------------------------------------------------------------

TEST_F(AppStagesTest, DestructorReinstallsTheBaseVtableAndReleasesItsStrings) {
  auto& clear =
      fake(guest_addr::StringArray_Clear, "StringArray_Clear")
          .does([](GuestContext&, const FakeCall&) {
            EXPECT_EQ(
                ld32(kApp),
                guest_data::Application_vtable);  // the base vtable is back before anything runs
          });
  auto& release = fake(guest_addr::RefString_Release, "RefString_Release");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  // Stands for a derived class's vtable, which the destructor has to replace.
  st32(kApp, 0x999999);
  EXPECT_EQ(call_this(Application_dtor, kApp), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"StringArray_Clear", "RefString_Release"}));
  // Offset 12 is the string array and offset 4 the name: the members go in reverse order of their
  // place in the object.
  EXPECT_EQ(clear.call(0).ecx, kApp + 12);
  EXPECT_EQ(release.call(0).ecx, kApp + 4);
  EXPECT_EQ(mem_free.count(), 0u);
}

TEST_F(AppStagesTest, DeletingDestructorFreesOnlyWithBitZero) {
  fake(guest_addr::StringArray_Clear, "StringArray_Clear");
  fake(guest_addr::RefString_Release, "RefString_Release");
  // Puts the foreign vtable back whenever it is called, so that the check below cannot pass on a
  // value left by an earlier run.
  auto place = [&] {
    st32(kApp, 0x999999);
    return kApp;
  };
  expect_deleting_dtor(
      Application_DeletingDtor, guest_addr::MemFree, place, [&](uint32_t, uint32_t flags) {
        // Still readable after a freeing run, because MemFree is a fake here.
        EXPECT_EQ(ld32(kApp), guest_data::Application_vtable);
        std::vector<std::string> order = {"StringArray_Clear", "RefString_Release"};
        if (flags & 1) order.push_back("MemFree");
        EXPECT_EQ(call_log(), order);
      });
}

// Puts the real routine's address in slot 0 and calls it through the object, as a virtual delete
// would. The 4 is the popped flags argument, whose bit 0 asks for the memory to be freed.
TEST_F(AppStagesTest, DeletingDestructorReachableThroughSlotZero) {
  fake(guest_addr::StringArray_Clear, "StringArray_Clear");
  fake(guest_addr::RefString_Release, "RefString_Release");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  st32(kAppVtable, guest_addr::Application_DeletingDtor);
  EXPECT_EQ(vcall(kApp, 0, 1u), 4);
  EXPECT_EQ(mem_free.count(), 1u);
}

}  // namespace app_stages_test
