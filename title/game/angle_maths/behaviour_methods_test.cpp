/*
 * Checks entering state 16, the test for that state, and the order in which a hit is offered to
 * the reactions. Each method is called on raw guest memory with its callees faked, then judged by
 * the fields it wrote and by the order of the fake calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace behaviour_methods_test {

constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kHit = 0x510000;

class BehaviourMethodsTest : public GuestTest {};

TEST_F(BehaviourMethodsTest, EnterState16) {
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
  // The event and the parameter start out nonzero, so the zeros checked below must have been
  // written by the method.
  put_words(kObject + 588, {0x16000001u});
  stf32(kObject + 1212, 3.0f);
  EXPECT_EQ(call_this(BehaviourObject_EnterState16, kObject, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kObject + 588), 0u);
  EXPECT_EQ(ld32(kObject + 1212), 0u);
  EXPECT_EQ(anim.call(0).args[0], 0x09000073u);
  // The model entry is given the address of the parameter field, not its value.
  EXPECT_EQ(entry.call(0).args[0], kObject + 1212);
  EXPECT_EQ(entry.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObject + 956), 16u);
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(call_this(BehaviourObject_NotInState16, kObject, 0u), 4);
  // The method sets just the low byte of eax, so the check reads al() and not the whole register.
  EXPECT_EQ(c.al(), 0u);
  st32(kObject + 956, 15);
  EXPECT_EQ(call_this(BehaviourObject_NotInState16, kObject, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(BehaviourMethodsTest, OnHitTriesTheReactionsInOrder) {
  auto& r3 = fake(guest_addr::BehaviourObject_EnterState3OnHit, "State3").pops(4).returns(0);
  auto& timer = fake(guest_addr::BehaviourObject_CheckTimerOnHit, "Timer").pops(4).returns(0);
  auto& start = fake(guest_addr::BehaviourObject_StartHitTimers, "Start").pops(4).returns(1);
  auto& exit = fake(guest_addr::BehaviourObject_RunExitSequence, "Exit").pops(8);
  st32(kHit + 64, 0x44);
  EXPECT_EQ(call_this(BehaviourObject_OnHit, kObject, kHit), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // The third reaction takes the hit, so the exit sequence must be missing from the log.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State3", "Timer", "Start"}));
  EXPECT_EQ(r3.call(0).args[0], kHit);
  clear_calls();
  start.returns(0);
  EXPECT_EQ(call_this(BehaviourObject_OnHit, kObject, kHit), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State3", "Timer", "Start", "Exit"}));
  EXPECT_EQ(exit.call(0).args[0], 0x44u);
  EXPECT_EQ(exit.call(0).args[1], 0u);
  // 0x20000 is bit 17, set when no reaction took the hit.
  EXPECT_EQ(ld32(kObject + 952), 0x20000u);
  clear_calls();
  // One nonzero answer ends the search, so the later reactions are not called at all.
  r3.returns(1);
  EXPECT_EQ(call_this(BehaviourObject_OnHit, kObject, kHit), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"State3"}));
  (void)timer;
}

}  // namespace behaviour_methods_test
