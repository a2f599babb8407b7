/*
 * Checks object creation inside its exception frame, and the counter calls with and without a
 * counter at +860. The allocator, constructor and script-machine routines are fakes, so the tests
 * look at the arguments passed, the stack bytes removed and the calls skipped.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_screen_objects_1.h"

namespace screen_counter_test {

using namespace object_interface_support;

constexpr uint32_t kBlock = 0x530000;
constexpr uint32_t kCounter = 0x531000, kCounterVt = 0x5F0000, kCounterDtor = 0x5F1000;

class ScreenCounterTest : public GuestTest {};

TEST_F(ScreenCounterTest, CreateRunsTheBaseConstructorInsideTheFrame) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
  uint32_t fs_during = 0;
  // Reads the head of the frame chain while the constructor runs. It answers with its own this
  // pointer because the creator returns the constructor's EAX, not the allocator's.
  auto& ctor = fake(guest_addr::GameObject_Construct, "Ctor").does([&](GuestContext& g, const FakeCall& k) {
    fs_during = ld32(g.g_fs_base);
    g.g_eax = k.ecx;
  });
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_std(GameObject_Create), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc.call(0).args[0], 1020u);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).ecx, kBlock);
  EXPECT_NE(fs_during, fs_before);
  // In a frame record the handler address follows the link to the previous frame, hence + 4.
  EXPECT_EQ(ld32(fs_during + 4), guest_addr::GameObject_Create_Unwind);
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  // A null block skips the constructor, so EAX is 0 and the constructor count stays at one.
  alloc.returns(0);
  EXPECT_EQ(icall_std(guest_addr::GameObject_Create_Entry7B2B0), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.calls().size(), 1u);
}

TEST_F(ScreenCounterTest, DeleteScreenCounter) {
  put_vtable(kCounterVt, {kCounterDtor});
  put_object(kCounter, kCounterVt);
  auto& dtor = fake(kCounterDtor, "Dtor").pops(4);
  st32(kObj + 860, kCounter);
  EXPECT_EQ(call_this(GameObject_DeleteScreenCounter, kObj), 0);
  EXPECT_EQ(dtor.call(0).ecx, kCounter);
  EXPECT_EQ(dtor.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 860), 0u);
  // The first delete cleared the field, so this one finds no counter and leaves the destructor
  // slot alone.
  EXPECT_EQ(call_this(GameObject_DeleteScreenCounter, kObj), 0);
  EXPECT_EQ(dtor.calls().size(), 1u);
}

TEST_F(ScreenCounterTest, CounterValues) {
  auto& set = fake(guest_addr::ScriptMachine_SetCurrentWait, "SetCurrent").pops(4);
  auto& has = fake(guest_addr::ScriptMachine_IsEventRunning, "Has").pops(4).returns(0);
  auto& table = fake(guest_addr::ScriptMachine_SetLowVariable, "Table").pops(8);
  auto& update = fake(guest_addr::ScriptMachine_StartEvent, "Update").pops(4);
  EXPECT_EQ(call_this(GameObject_SetScreenCounterValue, kObj, 5u), 4);
  EXPECT_EQ(call_this(GameObject_ShowScreenCounterValue, kObj, 5u), 4);
  // With no counter set, both functions still remove their argument but call nothing.
  EXPECT_TRUE(call_log().empty());
  st32(kObj + 860, kCounter);
  EXPECT_EQ(call_this(GameObject_SetScreenCounterValue, kObj, 5u), 4);
  EXPECT_EQ(set.call(0).ecx, kCounter);
  EXPECT_EQ(set.call(0).args[0], 5u);
  // The setter jumps to the routine instead of calling it, so the routine returns straight to the
  // test and removes the argument itself.
  EXPECT_EQ(set.call(0).ret, kTestReturn);
  map(guest_addr::ScriptMachine_SetCurrentWait, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(GameObject_SetScreenCounterValue, kObj, 5u), 4);
  fake(guest_addr::ScriptMachine_SetCurrentWait, "SetCurrent").pops(4);
  EXPECT_EQ(call_this(GameObject_ShowScreenCounterValue, kObj, 6u), 4);
  EXPECT_EQ(has.call(0).args[0], 261u);
  EXPECT_EQ(table.call(0).args[0], 7u);
  EXPECT_EQ(table.call(0).args[1], 6u);
  EXPECT_EQ(update.call(0).args[0], 261u);
  // Once event 261 is reported as running, the value is not written to entry 7 again and no second
  // start follows.
  has.returns(1);
  EXPECT_EQ(call_this(GameObject_ShowScreenCounterValue, kObj, 6u), 4);
  EXPECT_EQ(table.calls().size(), 1u);
  EXPECT_EQ(update.calls().size(), 1u);
}

}  // namespace screen_counter_test
