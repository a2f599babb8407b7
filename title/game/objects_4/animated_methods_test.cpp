/*
 * Runs the short animated-object methods on a hand-filled guest object and compares the bytes they
 * write, the registers they leave and the calls they make. Methods that end in a jump are checked
 * from the target's side: the fake there must see the caller's return address, ECX and stack
 * arguments. The branching methods use tables of cases that sit on both sides of each condition.
 * Fields are filled with distinct values before a call, so an untouched field can be told from a
 * written one.
 */
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace animated_methods_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kOwnScene = 0x520000;
constexpr uint32_t kCharScene = 0x530000;

class AnimatedMethodsTest : public GuestTest {};

TEST_F(AnimatedMethodsTest, SetupKeepsTheResultAndSetsTheRange) {
  auto& setup = fake(guest_addr::TimedAnimatedObjectB_SetUp, "Setup").returns(0x77);
  // Cleared first, so the 0x77 found later must have been stored by the set-up method and not only
  // returned in EAX.
  st32(kObj + 944, 0);
  EXPECT_EQ(call_this(AnimatedChildHolderB_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(setup.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 944), 0x77u);
  EXPECT_EQ(ldf32(kObj + 1412), 25.0f);
}

TEST_F(AnimatedMethodsTest, JumpsContinueWithTheCallersRegistersAndStack) {
  auto& update = fake(guest_addr::TimedAnimatedObjectB_EnterState2, "Update").returns(5);
  EXPECT_EQ(call_this(AnimatedChildHolderB_UpdateJump, kObj), 0);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(update.call(0).ecx, kObj);
  auto& action = fake(guest_addr::GameObjectP_ActionStep, "Action");
  // Three 4-byte arguments give the 12 bytes that are removed on return.
  EXPECT_EQ(call_this(GameObjectP_ActionStepJump, kObj, 0x1234u, 0x55u, 0x66u), 12);
  EXPECT_EQ(action.call(0).ecx, kObj);
  // A jump pushes no return address, so the target sees the one the test pushed for the outer
  // method.
  EXPECT_EQ(action.call(0).ret, kTestReturn);
  EXPECT_EQ(action.call(0).args[0], 0x1234u);
  EXPECT_EQ(action.call(0).args[2], 0x66u);
}

TEST_F(AnimatedMethodsTest, QueryFlagsTestBitTwenty) {
  struct Case {
    uint32_t flags, eax;
  };
  // With 0x10000000 the shift by 20 gives 0x100; its bit 0 is clear, so the answer is 0x101. With
  // 0xFFFFFFFF it gives 0xFFF, whose low byte is replaced by 0, leaving 0xF00.
  for (const Case& k : {Case{0x00100000, 0}, Case{0x00300000, 0}, Case{0x00200000, 1}, Case{0, 1},
                        Case{0x10000000, 0x101}, Case{0xFFFFFFFF, 0xF00}, Case{0x000FFFFF, 1}}) {
    c.g_eax = 0xABCDEF12;
    EXPECT_EQ(call_this(Object_MatchQueryFlags, kObj, k.flags), 4);
    EXPECT_EQ(c.g_eax, k.eax) << std::hex << k.flags;
  }
}

TEST_F(AnimatedMethodsTest, HeightFlagHandsOneAtOrBelowTheLimit) {
  auto& base = fake(guest_addr::GameObjectP_RequestAnim1308, "Base");
  stf32(guest_data::FloatFive, 5.0f);
  st32(kObj + 4, kOwnScene);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float own_y, char_y, handed;
    uint32_t status;  // C3, C2, C0 of the status word in AX
  };
  // The difference is the character's Y minus the object's own. 7 - 2 = 5 equals the limit and
  // hands on 1.0 with C3 set; 7 - 1.5 = 5.5 is above it and hands on 0.0; 7 - 4 = 3 is below it
  // and sets C0. A NaN compares as unordered, sets all three bits and still hands on 1.0.
  for (const Case& k : {Case{2.0f, 7.0f, 1.0f, 0x4000}, Case{1.5f, 7.0f, 0.0f, 0x0000},
                        Case{4.0f, 7.0f, 1.0f, 0x0100}, Case{-3.0f, 7.0f, 0.0f, 0x0000},
                        Case{2.0f, kNaN, 1.0f, 0x4500}}) {
    clear_calls();
    stf32(kOwnScene + 204, k.own_y);
    stf32(kCharScene + 204, k.char_y);
    EXPECT_EQ(call_this(GameObject_StepWithHeightFlag, kObj, 0x12345678u), 4);
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, kObj);
    EXPECT_EQ(base.call(0).arg_f32(0), k.handed) << k.own_y;
    // The compare status stays in AX across the jump, so the target can see it; 0x4500 masks C3,
    // C2 and C0.
    EXPECT_EQ(base.call(0).eax & 0x4500u, k.status) << k.own_y;
    EXPECT_EQ(base.call(0).ret, kTestReturn);  // continues in the family's step
  }
}

TEST_F(AnimatedMethodsTest, TimerStartOnlyWhenAsked) {
  auto& base = fake(guest_addr::GameObjectP_StepAnim1300, "Base").returns(6);
  stf32(guest_data::GameClock, 41.5f);
  struct Case {
    uint8_t flags;
    uint8_t al;
    bool started;
  };
  // AL receives the flags shifted right by 4, and its bit 0 decides. 0x2F gives 0x02, so the timer
  // is left alone although other bits are set.
  for (const Case& k : {Case{0x10, 0x01, true}, Case{0xFF, 0x0F, true}, Case{0x2F, 0x02, false}, Case{0, 0, false}}) {
    clear_calls();
    put_words(kObj + 1224, {0xAAAA, 0xBBBB});
    st8(kObj + 1348, k.flags);
    EXPECT_EQ(call_this(GameObject_StepWithTimerStart, kObj, 0x3F800000u), 4);
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, kObj);
    EXPECT_EQ(base.call(0).eax & 0xFFu, k.al);
    EXPECT_EQ(base.call(0).args[0], 0x3F800000u);  // the family step's value, on the caller's stack
    if (k.started) {
      EXPECT_EQ(ldf32(kObj + 1224), 8.0f);
      EXPECT_EQ(ldf32(kObj + 1228), 41.5f);
    } else {
      EXPECT_EQ(ld32(kObj + 1224), 0xAAAAu);
      EXPECT_EQ(ld32(kObj + 1228), 0xBBBBu);
    }
    // The step does not consume the request bit; the restart methods are the ones that clear it.
    EXPECT_EQ(ld8(kObj + 1348), k.flags);
  }
}

TEST_F(AnimatedMethodsTest, WatchAnimationRestarts) {
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& entry = fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[0]), ldf32(kObj + 1452));  // the slot is set before it is handed on
  });
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyGroup, "Notify").pops(8);
  struct Case {
    GuestFn fn;
    uint8_t notify_flags, anim_in, anim_out;
    float slot;
    bool notifies;
  };
  // The plain restart computes (in & 0x70) | 0x31, so 0x4E becomes 0x40 | 0x31 = 0x71. The full
  // one computes (in & 0x40) | 0x01, so 0x30 becomes 0x01, and it sends no notice even with the
  // notify bit set.
  for (const Case& k : {Case{AnimatedObject_RestartWatchAnimation, 0x01, 0xFF, 0x71, 0.0f, true},
                        Case{AnimatedObject_RestartWatchAnimation, 0xFE, 0x00, 0x31, 0.0f, false},
                        Case{AnimatedObject_RestartWatchAnimation, 0x00, 0x4E, 0x71, 0.0f, false},
                        Case{AnimatedObject_RestartWatchAnimationFull, 0x01, 0xFF, 0x41, 1.0f, false},
                        Case{AnimatedObject_RestartWatchAnimationFull, 0x00, 0x30, 0x01, 1.0f, false}}) {
    clear_calls();
    // 7.0 differs from both values the restarts store, so each case shows its own write.
    stf32(kObj + 1452, 7.0f);
    st8(kObj + 1343, k.notify_flags);
    st8(kObj + 1347, k.anim_in);
    st8(kObj + 1348, 0xFF);
    // The neighbouring byte is filled to show that clearing the timer bit is a write of one byte.
    st8(kObj + 1349, 0xFF);
    EXPECT_EQ(call_this(k.fn, kObj), 0);
    std::vector<std::string> log{"Restart", "Entry"};
    if (k.notifies) log.push_back("Notify");
    EXPECT_EQ(call_log(), log);
    EXPECT_EQ(restart.call(0).ecx, kObj);
    EXPECT_EQ(restart.call(0).args[0], 0x09000029u);
    EXPECT_EQ(entry.call(0).ecx, kObj);
    EXPECT_EQ(entry.call(0).args[0], kObj + 1452);
    EXPECT_EQ(entry.call(0).args[1], 0u);
    EXPECT_EQ(ldf32(kObj + 1452), k.slot);
    if (k.notifies) {
      EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(notify.call(0).args[0], kObj);
      EXPECT_EQ(notify.call(0).args[1], 256u);
    }
    EXPECT_EQ(ld8(kObj + 1347), k.anim_out);
    EXPECT_EQ(ld8(kObj + 1348), 0xEFu);
    EXPECT_EQ(ld8(kObj + 1349), 0xFFu);
  }
}

// The family's steps not there: each jump still removes the caller's arguments.
TEST_F(AnimatedMethodsTest, UnresolvedStepsStillRemoveTheArguments) {
  // The height step still reads the limit and both scene objects before it jumps, so they have to
  // be set up here too.
  stf32(guest_data::FloatFive, 5.0f);
  st32(kObj + 4, kOwnScene);
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  for (uint32_t target : {guest_addr::GameObjectP_ActionStep, guest_addr::GameObjectP_RequestAnim1308,
                          guest_addr::GameObjectP_StepAnim1300}) {
    map(target, nullptr);
  }
  EXPECT_EQ(call_this(GameObjectP_ActionStepJump, kObj, 0x1234u, 0x55u, 0x66u), 12);
  EXPECT_EQ(call_this(GameObject_StepWithHeightFlag, kObj, 0x12345678u), 4);
  EXPECT_EQ(call_this(GameObject_StepWithTimerStart, kObj, 0x3F800000u), 4);
}

}  // namespace animated_methods_test
