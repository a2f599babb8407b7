/*
 * Calls the game-side sound functions with fakes registered at the guest addresses of the queue
 * and list methods behind them. The fixture stores kQueue in the global SoundQueueObject, and the
 * tests expect that value as the receiver of the forwarded call. Caller-cleaned functions go
 * through cdecl_call; functions with a receiver go through call_this, whose result is compared
 * with the argument bytes removed. Each fake keeps its receiver and argument words for the checks
 * that follow. The later tests also seed and read guest memory directly: the hold counter, the
 * level request, the bank stack and a vtable.
 */
#include "title/engine/sound/queue/sound_calls.h"

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/sound/queue/sound_queue.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"

namespace sound_calls_test {

// Guest addresses picked by the tests, 0x10000 apart, so a pointer that ends up in the wrong
// argument shows as a clearly different number.
constexpr uint32_t kQueue = 0x500000;
constexpr uint32_t kList = 0x510000;
constexpr uint32_t kObject = 0x520000;
constexpr uint32_t kPoint = 0x530000;
constexpr uint32_t kRequest = 0x540000;
constexpr uint32_t kOwner = 0x550000;

namespace a = guest_addr;

class SoundCallsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Without this the start functions answer 0 and call nothing, as the end of the position test
    // shows, so it has to be in place before the first call.
    st32(guest_data::SoundQueueObject, kQueue);
  }

 public:
  // A cdecl call: pushes the arguments, calls, removes them.
  template <class... A>
  void cdecl_call(GuestFn fn, A... args) {
    // The stack pointer before the pushes is the reference for the check below and for the
    // cleanup.
    uint32_t esp = c.g_esp;
    uint32_t words[] = {static_cast<uint32_t>(args)...};
    // The last argument is pushed first, which leaves argument 0 nearest the return address, where
    // a cdecl callee looks for it.
    for (size_t i = sizeof...(A); i-- > 0;) c.push(words[i]);
    c.call(kTestReturn, fn);
    // A cdecl callee removes only the return address, so the arguments must still be there: seven
    // of them leave the stack pointer 28 bytes lower.
    EXPECT_EQ(c.g_esp, esp - 4 * sizeof...(A));
    // The caller's half of the convention. Skipping it would shift the stack further down with
    // each call in a test.
    c.g_esp = esp;
  }
  // Separate overload for calls without arguments, since the template would otherwise declare an
  // array of zero length. Here the stack pointer must come back unchanged.
  void cdecl_call(GuestFn fn) {
    uint32_t esp = c.g_esp;
    c.call(kTestReturn, fn);
    EXPECT_EQ(c.g_esp, esp);
  }
};

// What a forwarder answers: nothing, the queue's AL or the queue's EAX.
enum class Answer { kNone, kAl, kEax };

// One row of the forwarding table: which queue method is faked, how the game-side function is
// called, and what the fake must have received.
struct Forward {
  const char* name;
  uint32_t callee;
  // Bytes of arguments the queue method removes itself, four for each entry in args. A wrong
  // number would unbalance the stack and fail the check in cdecl_call.
  uint32_t pops;
  // Receives the fixture as a pointer to the base class. The test body is a class derived from it,
  // and C++ bars protected access through such a pointer, hence the public cdecl_call.
  std::function<void(SoundCallsTest*)> call;
  std::vector<uint32_t> args;
  Answer answer = Answer::kNone;
};

TEST_F(SoundCallsTest, ForwardersPassTheirArgumentsToTheQueue) {
  // Two rows are not plain copies: "18" lands in SetField76 rather than in a command builder, and
  // "slot" takes no argument but must hand the queue a 0.
  const std::vector<Forward> rows = {
      {"10", a::SoundQueue_PostCmd10, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd10, 7); }, {7}},
      {"11", a::SoundQueue_PostCmd11, 8, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd11, 7, 1); }, {7, 1}},
      {"13", a::SoundQueue_PostCmd13, 8, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd13, 8, 0); }, {8, 0}},
      {"12", a::SoundQueue_PostCmd12, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd12, 9); }, {9}},
      {"stream", a::SoundQueue_PlayStream, 20,
       [](SoundCallsTest* t) { t->cdecl_call(Sound_PlayStream, 0x1B000001, 2, 3, 4, 5); },
       {0x1B000001, 2, 3, 4, 5}},
      {"bank", a::SoundQueue_RequestBank, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_RequestBank, 0x1AE00001); }, {0x1AE00001}},
      {"8", a::SoundQueue_PostCmd8, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd8, 50); }, {50}},
      {"9", a::SoundQueue_PostCmd9, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd9, 60); }, {60}},
      {"31", a::SoundQueue_PostCmd31, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_PostCmd31, 4); }, {4}},
      {"18", a::SetField76, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_SetCmd18Value, 3); }, {3}},
      {"listed", a::SoundQueue_IsIdListed, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_IsIdListed, 0x42); }, {0x42}, Answer::kAl},
      {"slot", a::SoundQueue_SetPackageSlot, 4, [](SoundCallsTest* t) { t->cdecl_call(Sound_ClearPackageSlot); }, {0}},
      {"get9", a::SoundQueue_GetCmd9Value, 0, [](SoundCallsTest* t) { t->cdecl_call(Sound_GetCmd9Value); }, {}, Answer::kEax},
      {"get31", a::SoundQueue_GetCmd31Value, 0, [](SoundCallsTest* t) { t->cdecl_call(Sound_GetCmd31Value); }, {}, Answer::kEax},
  };
  for (const auto& k : rows) {
    // 0x99 fits in one byte, so the same value serves the rows that check AL and those that check
    // the whole of EAX.
    auto& f = fake(k.callee, k.name).pops(k.pops).returns(0x99);
    k.call(this);
    ASSERT_EQ(f.count(), 1u) << k.name;
    EXPECT_EQ(f.call(0).ecx, kQueue) << k.name;
    // Compares only as many words as the row lists; for the two getters both sides are empty.
    EXPECT_EQ(std::vector<uint32_t>(f.call(0).args, f.call(0).args + k.args.size()), k.args)
        << k.name;
    if (k.answer == Answer::kEax) {
      EXPECT_EQ(c.g_eax, 0x99u) << k.name;  // the queue's answer comes back
    } else if (k.answer == Answer::kAl) {
      EXPECT_EQ(c.al(), 0x99u) << k.name;
    }
  }
}

// One unload request adds kHoldPerUnload to the counter, 0 to 10, and one tick takes 1 off, 10 to
// 9.
TEST_F(SoundCallsTest, UnloadRequestsRaiseTheHoldCounterWhichTheTickCountsDown) {
  auto& cmd4 = fake(a::SoundQueue_PostCmd4, "Cmd4").pops(4);
  auto& no = fake(a::RegisteredObject_DefaultFalse, "DefaultFalse").returns(0);
  cdecl_call(Sound_PostCmd4, 0x1AE00001);
  EXPECT_EQ(cmd4.call(0).args[0], 0x1AE00001u);
  EXPECT_EQ(ld32(guest_data::SoundHoldCounter), 10u);
  // A value other than 0, so that the 0 found after the tick must have been written during it, in
  // agreement with the faked DefaultFalse.
  c.g_eax = 5;
  cdecl_call(Sound_HoldCountTick);
  EXPECT_EQ(ld32(guest_data::SoundHoldCounter), 9u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(no.count(), 1u);
  // At 0 the tick must leave the counter alone; a plain decrement would wrap it to 0xFFFFFFFF.
  st32(guest_data::SoundHoldCounter, 0);
  cdecl_call(Sound_HoldCountTick);
  EXPECT_EQ(ld32(guest_data::SoundHoldCounter), 0u);
}

TEST_F(SoundCallsTest, StartsAtAnObjectUseItsPositionAndAZeroVector) {
  std::vector<uint32_t> zero;
  auto& at = fake(a::SoundQueue_StartAt, "StartAt").pops(20).does(
      [&](GuestContext& g, const FakeCall& k) {
        // Argument 2 is a pointer, so its four words are copied while the call is running; the
        // test then does not depend on that memory once the function has returned.
        zero = {ld32(k.args[2]), ld32(k.args[2] + 4), ld32(k.args[2] + 8), ld32(k.args[2] + 12)};
        g.set_al(1);
      });
  // AL starts at 0 with the upper bits set, so the 1 checked later can only come from the call.
  c.g_eax = 0xFFFFFF00u;
  cdecl_call(Sound_StartAtObject, 0x1A000001, kObject);
  ASSERT_EQ(at.count(), 1u);
  EXPECT_EQ(at.call(0).ecx, kQueue);
  // The position is passed as an address inside the object, 200 bytes from its start, not as a
  // copy.
  EXPECT_EQ(at.call(0).args[1], kObject + 200);
  EXPECT_EQ(at.call(0).args[3], 0xFFFFFFFFu);
  EXPECT_EQ(at.call(0).args[4], 0u);
  EXPECT_EQ(zero, (std::vector<uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(c.al(), 1);
  cdecl_call(Sound_StartAtPoint, 0x1A000002, kPoint);
  EXPECT_EQ(at.call(1).args[1], kPoint);
  EXPECT_EQ(c.al(), 1);
  // Without an object or without sound nothing starts and the answer is 0.
  cdecl_call(Sound_StartAtObject, 0x1A000001, 0);
  EXPECT_EQ(c.al(), 0);
  // With the queue pointer cleared, the functions must return before any queue call. StartEx and
  // Start have no fake in this test, and the StartAt count must stay at 2.
  st32(guest_data::SoundQueueObject, 0);
  cdecl_call(Sound_StartAtObject, 0x1A000001, kObject);
  EXPECT_EQ(c.al(), 0);
  cdecl_call(Sound_StartAtPoint, 0x1A000001, kPoint);
  EXPECT_EQ(c.al(), 0);
  cdecl_call(Sound_StartEx, 1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(c.al(), 0);
  cdecl_call(Sound_Start, 1);
  EXPECT_EQ(at.count(), 2u);
}

TEST_F(SoundCallsTest, ListStartsAnswerWhetherAnItemCameBack) {
  // The faked item address 0x600000 has a low byte of 0, so an AL of 1 proves the pointer was
  // compared with 0 and not merely passed through.
  auto& on = fake(a::SoundQueue_StartOnList, "StartOnList").pops(20).returns(0x600000);
  EXPECT_EQ(call_this(Sound_StartOnListAtObject, kList, 0x1A000001u, kObject), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(on.call(0).ecx, kList);
  EXPECT_EQ(on.call(0).args[1], kObject + 200);
  // A null object answers 0 without reaching the list, yet the 8 argument bytes must still be
  // removed.
  EXPECT_EQ(call_this(Sound_StartOnListAtObject, kList, 0x1A000001u, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(on.count(), 1u);
  EXPECT_EQ(call_this(Sound_StartOnListAtPoint, kList, 0x1A000001u, kPoint), 8);
  EXPECT_EQ(on.call(1).args[1], kPoint);
  // From here the list hands back no item, and the answer must turn to 0 although the call was
  // made.
  on.returns(0);
  call_this(Sound_StartOnListAtPoint, kList, 0x1A000001u, kPoint);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(SoundCallsTest, StartExAndStartForwardEverything) {
  // Sets only AL, the part of the register the test reads back as the answer.
  auto& ex = fake(a::SoundQueue_StartEx, "StartEx").pops(28).does(
      [](GuestContext& g, const FakeCall&) { g.set_al(1); });
  auto& start = fake(a::SoundQueue_Start, "Start").pops(4);
  cdecl_call(Sound_StartEx, 1, 2, 3, 4, 5, 6, 7);
  EXPECT_EQ(std::vector<uint32_t>(ex.call(0).args, ex.call(0).args + 7),
            (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(c.al(), 1);
  cdecl_call(Sound_Start, 0x1A000009);
  EXPECT_EQ(start.call(0).args[0], 0x1A000009u);
}

TEST_F(SoundCallsTest, StopListStopsOnlyWhenSomethingPlays) {
  // Captured by reference, so changing it later changes what the fake answers.
  bool playing = false;
  fake(a::SoundList_IsAnyActive, "Any").does([&](GuestContext& g, const FakeCall&) {
    g.set_al(playing ? 1 : 0);
  });
  auto& stop = fake(a::SoundList_Stop, "Stop").pops(4);
  EXPECT_EQ(call_this(Sound_StopList, kList), 0);
  // Nothing is active yet, so the stop must not be sent at all.
  EXPECT_EQ(stop.count(), 0u);
  playing = true;
  call_this(Sound_StopList, kList);
  ASSERT_EQ(stop.count(), 1u);
  EXPECT_EQ(stop.call(0).ecx, kList);
  EXPECT_EQ(stop.call(0).args[0], 1u);
}

TEST_F(SoundCallsTest, LevelRequestKeepsTheLowestValidPercentage) {
  // A new percentage is stored when it is below the current one and not negative: 40 replaces 100,
  // 60 does not replace 40, and 0 is accepted. 0xFFFFFFFF is -1 as a signed number and is refused
  // although it is lower.
  const struct { int32_t before; uint32_t percent; int32_t after; } cases[] = {
      {100, 40, 40}, {40, 60, 40}, {40, 40, 40}, {100, 101, 100}, {100, 0xFFFFFFFF, 100},
      {100, 0, 0}};
  for (const auto& k : cases) {
    st32(kRequest, static_cast<uint32_t>(k.before));
    EXPECT_EQ(call_this(SoundLevelRequest_Lower, kRequest, k.percent), 4);
    EXPECT_EQ(lds32(kRequest), k.after) << k.percent;
  }
}

TEST_F(SoundCallsTest, LevelStepMovesTowardTheTargetAndResetsTheRequest) {
  auto& cmd9 = fake(a::SoundQueue_PostCmd9, "Cmd9").pops(4);
  // The options volume scales the target: a request of 50 percent gives 50 x 80 / 100 = 40.
  st32(guest_data::OptionsVolume, 80);
  // target = percent x 80 / 100
  const struct { int32_t current, percent, step, sent; } cases[] = {
      {70, 50, 5, 65},   // down toward 40
      {42, 50, 5, 40},   // would pass 40: clamped
      {10, 100, 30, 40}, // up toward 80
      {75, 100, 30, 80}, // would pass 80: clamped
      {33, 50, 0, 33},   // no step: unchanged
      {40, 50, 5, 40},   // at the target
      {0, 99, 100, 79},  // 7920 / 100 truncates
  };
  for (const auto& k : cases) {
    // Forgets the previous case, so the count of 1 below holds for each case alone, including
    // those where the level does not change.
    cmd9.clear();
    // The step starts from the level the queue keeps. PostCmd9 is faked and stores nothing, so
    // each case has to seed it.
    st32(kQueue + SoundQueue::kCmd9Value, static_cast<uint32_t>(k.current));
    put_words(kRequest, {static_cast<uint32_t>(k.percent), static_cast<uint32_t>(k.step)});
    EXPECT_EQ(call_this(SoundLevelRequest_Step, kRequest), 0);
    ASSERT_EQ(cmd9.count(), 1u);
    EXPECT_EQ(cmd9.call(0).ecx, kQueue);
    EXPECT_EQ(static_cast<int32_t>(cmd9.call(0).args[0]), k.sent) << k.current << " " << k.percent;
    // The request goes back to full after the step, so a caller that wants the level kept down has
    // to ask again before the next one.
    EXPECT_EQ(lds32(kRequest), 100);
  }
}

TEST_F(SoundCallsTest, BankStackPushesRequestsAndPopsUnload) {
  auto& request = fake(a::SoundQueue_RequestBank, "Request").pops(4);
  auto& unload = fake(a::SoundQueue_PostCmd4, "Cmd4").pops(4);
  // Push answers the index the bank was stored at, 0 for the first and 1 for the second, and
  // requests the bank from the queue.
  EXPECT_EQ(call_this(SoundBankStack_Push, kOwner, 0x1AE00001u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(SoundBankStack_Push, kOwner, 0x1AE00002u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kOwner + SoundBankStack::kIds + 4), 0x1AE00002u);
  EXPECT_EQ(request.call(1).args[0], 0x1AE00002u);
  // While this counter is not 0 a push is refused with -1: the count stays at 2 and no third
  // request goes out.
  st32(guest_data::RunningPromptCount, 1);
  call_this(SoundBankStack_Push, kOwner, 0x1AE00003u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kOwner + SoundBankStack::kCount), 2u);
  EXPECT_EQ(request.count(), 2u);
  // Pop still works with the prompt counter set. It unloads the bank pushed last, lowers the count
  // to 1 and raises the hold counter by 10.
  EXPECT_EQ(call_this(SoundBankStack_Pop, kOwner), 4);
  EXPECT_EQ(unload.call(0).args[0], 0x1AE00002u);
  EXPECT_EQ(ld32(kOwner + SoundBankStack::kCount), 1u);
  EXPECT_EQ(ld32(guest_data::SoundHoldCounter), 10u);
}

TEST_F(SoundCallsTest, AssetManagerSlotTwoAndTheTaskNodeTable) {
  // The function under test is the third entry, slot 2; the first two stay 0.
  put_vtable(0x560000, {0, 0, 0x570000});
  // AssetManager is the address of the object itself, whose first word is the vtable pointer. That
  // is why the receiver below is this address and not a value loaded from it.
  st32(guest_data::AssetManager, 0x560000);
  auto& slot = fake(0x570000, "Slot2").pops(16).returns(0x1234);
  cdecl_call(AssetManager_CallSlot2, 1, 2, 3, 4);
  EXPECT_EQ(slot.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(std::vector<uint32_t>(slot.call(0).args, slot.call(0).args + 4),
            (std::vector<uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(c.g_eax, 0x1234u);
  // Needs only the receiver: the first word of the object becomes the address of the task node
  // vtable.
  EXPECT_EQ(call_this(TaskNode_RestoreVtable, kOwner), 0);
  EXPECT_EQ(ld32(kOwner), guest_data::TaskNode_vtable);
}

}  // namespace sound_calls_test
