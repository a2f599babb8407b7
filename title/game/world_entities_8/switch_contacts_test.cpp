/*
 * Checks the struck and proximity switches by calling their guest functions on a switch laid out
 * in guest memory, with timers, distance and virtual slots faked. Struck switches pass a contact
 * through the byte at +1068: the contact handlers set it, and the update or resolve function reads
 * it and may fire the action in slot 127. Proximity switches fire the same slot when the state,
 * the progress values and the distance to the active character all allow it. Most tests run a
 * table of cases over the same object, so the fields a case depends on are set again each time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace switch_contacts_test {

using namespace entity8_support;
constexpr uint32_t kContact = 0x722000;
constexpr uint32_t kCharScene = 0x723000;

// Sets the near radius to 5 and the game clock to 20; a timer started during a test must therefore
// show 20 as its last clock.
class SwitchContactsTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 16, kNode);
    st32(kObject + 4, kScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::GameClock, 20.0f);
  }
  // Replaces the measured distance, so the positions in guest memory do not matter; only the
  // addresses passed are checked.
  FakeGuestFunction& distance(double d) {
    return fake(guest_addr::Distance3D, "Distance3D").returns_st0(d);
  }
};

// The handler never reads its argument but still has to pop it, hence the 4.
TEST_F(SwitchContactsTest, MarkStruckSetsTheFlag) {
  st8(kObject + 1068, 0);
  EXPECT_EQ(call_this(SwitchObject_MarkStruck, kObject, 0u), 4);
  EXPECT_EQ(ld8(kObject + 1068), 1u);
}

// Bits 0x08 and 0x80 each count as a strike, 0x01 and 0x10 as a touch. 0x99 holds all four and
// does both, while 0x166 holds none of them.
TEST_F(SwitchContactsTest, StrikeContactsStartTheHoldTimerTouchesCallSlot81) {
  struct Case {
    uint32_t kinds;
    bool struck;
    size_t touches;
  } cases[] = {{0x10, false, 1}, {0x01, false, 1}, {0x08, true, 0}, {0x80, true, 0}, {0x99, true, 1}, {0x166, false, 0}};
  for (const auto& k : cases) {
    st8(kObject + 1068, 0);
    put_floats(kObject + 648, {0.0f, 0.0f});
    st32(kContact + 64, k.kinds);
    auto& touch = slot_fake(81, "slot81");
    c.g_eax = 5;
    EXPECT_EQ(call_this(SwitchObject_OnStrikeContact, kObject, kContact), 4);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld8(kObject + 1068), k.struck ? 1u : 0u) << k.kinds;
    // 0x3DCCCCCD is 0.1 as a float, the hold time a strike gives the timer at +648.
    EXPECT_EQ(ld32(kObject + 648), k.struck ? 0x3DCCCCCDu : 0u);
    EXPECT_EQ(ldf32(kObject + 652), k.struck ? 20.0f : 0.0f);
    EXPECT_EQ(touch.count(), k.touches);
  }
}

// The action fires when "state bit 2 set" equals "struck". State 3 counts as state two because
// only the bit is tested, and 7 shows that any nonzero flag means struck. The flag is cleared even
// when nothing fires.
TEST_F(SwitchContactsTest, ResolveFiresWhenTheStateAndTheFlagAgree) {
  struct Case {
    uint32_t state;
    uint8_t struck;
    size_t fires;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {2, 1, 1}, {2, 0, 0}, {3, 7, 1}, {0, 0, 1}};
  for (const auto& k : cases) {
    st32(kObject + 956, k.state);
    st8(kObject + 1068, k.struck);
    auto& action = slot_fake(127, "slot127");
    EXPECT_EQ(call_this(SwitchObject_ResolveStruck, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(action.count(), k.fires) << k.state << " " << int(k.struck);
    EXPECT_EQ(ld8(kObject + 1068), 0u);
  }
}

// The period timer at +1056 tells whether a burst is already under way: only an update that finds
// it stopped fires slot 127. It is renewed until the hold timer at +648 runs out, which clears the
// flag instead and so ends the burst.
TEST_F(SwitchContactsTest, UpdateFiresOncePerBurstAndEndsInSlot121) {
  struct Case {
    uint8_t struck;
    uint8_t running, run_out;
    std::vector<std::string> log;
    uint8_t struck_after;
    bool renewed;
  } cases[] = {
      {1, 0, 0, {"TickRunning", "slot127", "TimerUpdate", "slot82", "slot121"}, 1, true},
      {1, 1, 0, {"TickRunning", "TimerUpdate", "slot82", "slot121"}, 1, true},
      {1, 1, 1, {"TickRunning", "TimerUpdate", "slot82", "slot121"}, 0, false},
      {0, 0, 0, {"slot82", "slot121"}, 0, false},
  };
  for (const auto& k : cases) {
    // The log is compared whole, so calls from the previous case have to go first.
    clear_calls();
    st8(kObject + 1068, k.struck);
    put_floats(kObject + 1056, {0.0f, 0.0f});
    auto& tick = fake(guest_addr::CountdownTimer_TickRunning, "TickRunning").returns(k.running);
    auto& update = fake(guest_addr::CountdownTimer_Update, "TimerUpdate").returns(k.run_out);
    slot_fake(127, "slot127");
    slot_fake(82, "slot82");
    auto& finish = slot_fake(121, "slot121").returns(0x55);
    EXPECT_EQ(call_this(SwitchObject_UpdateStruck, kObject), 0);
    EXPECT_EQ(c.g_eax, 0x55u);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_EQ(ld8(kObject + 1068), k.struck_after);
    EXPECT_EQ(ld32(kObject + 1056), k.renewed ? 0x3DCCCCCDu : 0u);
    EXPECT_EQ(ldf32(kObject + 1060), k.renewed ? 20.0f : 0.0f);
    EXPECT_EQ(finish.call(0).ecx, kObject);
    EXPECT_EQ(finish.call(0).ret, kTestReturn);  // a tail jump: it returns to our caller
    // An unstruck switch touches neither timer, so there would be no recorded call to look at.
    if (k.struck != 0) {
      EXPECT_EQ(tick.call(0).ecx, kObject + 1056);
      EXPECT_EQ(update.call(0).ecx, kObject + 648);
    }
  }
}

// The counter and its maximum are signed bytes at +16 and +17 of the progress record. After
// firing, 5 drops to 4 and is then cut to the maximum 3. A count of -3 is not above zero and stays
// untouched. A distance of exactly 5 or NaN fails the "less than" test.
TEST_F(SwitchContactsTest, CounterSwitchUsesOneUnitWhenNear) {
  struct Case {
    uint32_t state, derived;
    int8_t counter, most;
    double d;
    size_t fires;
    int8_t after;
  } cases[] = {
      {2, 0x4000, 5, 3, 1.0, 1, 3},   // clamped to the maximum
      {2, 0x4000, 2, 9, 1.0, 1, 1},
      {2, 0x4000, 1, 9, 4.99, 1, 0},
      {2, 0x4000, 0, 9, 1.0, 0, 0},
      {2, 0x4000, -3, 9, 1.0, 0, -3},
      {2, 0x0000, 5, 9, 1.0, 0, 5},
      {1, 0x4000, 5, 9, 1.0, 0, 5},
      {2, 0x4000, 5, 9, 5.0, 0, 5},
      {2, 0x4000, 5, 9, std::numeric_limits<double>::quiet_NaN(), 0, 5},
  };
  for (const auto& k : cases) {
    st32(kObject + 956, k.state);
    st32(guest_data::ProgressDerivedBits, k.derived);
    st8(guest_data::GameProgressRecord + 16, static_cast<uint8_t>(k.counter));
    st8(guest_data::GameProgressRecord + 17, static_cast<uint8_t>(k.most));
    auto& dist = distance(k.d);
    auto& action = slot_fake(127, "slot127");
    EXPECT_EQ(call_this(SwitchObject_UseCounterWhenNear, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(action.count(), k.fires) << int(k.counter) << " " << k.d;
    EXPECT_EQ(lds8(guest_data::GameProgressRecord + 16), k.after);
    // The distance is asked for last, so cases that fail on state, progress bit or counter never
    // reach it.
    if (dist.count() != 0) {
      EXPECT_EQ(dist.call(0).args[0], kScene + 200);
      EXPECT_EQ(dist.call(0).args[1], kCharScene + 200);
    }
  }
}

// Both proximity functions must give up before the distance call, since there is no position to
// pass to it.
TEST_F(SwitchContactsTest, WithoutAnActiveCharacterNothingIsNear) {
  st32(guest_data::ActiveCharacterSceneObject, 0);
  st32(kObject + 956, 2);
  st32(guest_data::ProgressDerivedBits, 0x4000);
  st8(guest_data::GameProgressRecord + 16, 4);
  auto& dist = distance(0.0);
  auto& action = slot_fake(127, "slot127");
  call_this(SwitchObject_UseCounterWhenNear, kObject);
  fake(guest_addr::GameProgress_GetByte86, "GetByte86").returns(9);
  call_this(SwitchVariant9_TriggerWhenNear, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(dist.count(), 0u);
  EXPECT_EQ(action.count(), 0u);
}

TEST_F(SwitchContactsTest, ThresholdSwitchSetupAndTrigger) {
  // The options word 0x1205 is stored whole and again shifted right by 8, giving 0x12. The
  // threshold comes from node +52 and goes to +1068, the place where struck switches keep their
  // flag.
  put_words(kNode + 36, {0x1205, 0, 0, 0, 3});
  EXPECT_EQ(call_this(SwitchVariant9_SetupFromPlacement, kObject), 0);
  EXPECT_EQ(ld32(kObject + 952), 0x1205u);
  EXPECT_EQ(ld32(kObject + 1040), 0x12u);
  EXPECT_EQ(ld32(kObject + 1068), 3u);

  // The progress byte is unsigned and the threshold signed: 200 against -1 fires, while the byte
  // read as signed would be -56 and would not. Firing returns -1 instead of the usual 2.
  struct Case {
    uint32_t state, progress;
    int32_t threshold;
    double d;
    uint32_t eax;
  } cases[] = {
      {2, 3, 3, 1.0, 0xFFFFFFFFu}, {2, 2, 3, 1.0, 2}, {2, 0, 0, 1.0, 0xFFFFFFFFu}, {2, 200, -1, 1.0, 0xFFFFFFFFu},
      {2, 9, 3, 6.0, 2},           {1, 9, 3, 1.0, 2},
  };
  for (const auto& k : cases) {
    st32(kObject + 956, k.state);
    st32(kObject + 1068, static_cast<uint32_t>(k.threshold));
    auto& byte86 = fake(guest_addr::GameProgress_GetByte86, "GetByte86").returns(k.progress);
    distance(k.d);
    auto& action = slot_fake(127, "slot127");
    EXPECT_EQ(call_this(SwitchVariant9_TriggerWhenNear, kObject), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    EXPECT_EQ(action.count(), k.eax == 2 ? 0u : 1u);
    if (byte86.count() != 0) {
      EXPECT_EQ(byte86.call(0).ecx, guest_data::GameProgressRecord);
    }
  }
  // Without a node the setup must leave the old options alone; the node's word is zeroed so that a
  // copy made anyway would show.
  st32(kNode + 36, 0);
  st32(kObject + 16, 0);
  call_this(SwitchVariant9_SetupFromPlacement, kObject);
  EXPECT_EQ(ld32(kObject + 952), 0x1205u);
}

}  // namespace switch_contacts_test
