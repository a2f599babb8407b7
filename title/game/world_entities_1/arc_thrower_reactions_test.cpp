/*
 * Runs the arc thrower's reaction routines on a fixture entity in guest memory, with the engine
 * calls and virtual slots they reach replaced by recording fakes. Each test writes fields at
 * literal offsets, calls a routine through call_this, then checks the fields, the fakes' arguments
 * and the order in the call log. The result of call_this is compared with the number of argument
 * bytes the routine should pop. Tests that make several calls clear the log between them where the
 * next check counts or indexes calls afresh. Because offsets and IDs are written as numbers, a
 * changed layout constant shows up as a failure.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"

namespace arc_thrower_reactions_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// These blocks lie far enough apart for the offsets used below. The largest character field, at
// +1352, ends well before kCharVt, and slot 121 sits at +484 inside that table.
constexpr uint32_t kRecord = 0x580000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kCharVt = 0x591000;
constexpr uint32_t kCharStrike = 0x592000;
constexpr uint32_t kPads = 0x5A0000;

// Fakes the calls that nearly every reaction makes and keeps pointers to them, so that tests can
// inspect their arguments.
class ReactionsTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    // Each pops value is four bytes per stack argument: one for the animation calls, two for the
    // model entry and three for the rumble. A wrong value would leave the guest stack unbalanced
    // after the call.
    anim_ = &fake(guest_addr::GameObject_RequestAnimation, "Anim").pops(4);
    restart_ = &fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
    entry_ = &fake(guest_addr::GameObject_SetModelEntryValue, "Entry").pops(8);
    st32(guest_data::PadManagerObject, kPads);
    // An index of 2 lets the rumble check tell a pad index that was really read from a default of
    // zero.
    st8(guest_data::ActivePadIndex, 2);
    rumble_ = &fake(guest_addr::PadManager_RequestRumble, "Rumble").pops(12);
  }
  FakeGuestFunction *anim_ = nullptr, *restart_ = nullptr, *entry_ = nullptr, *rumble_ = nullptr;
};

TEST_F(ReactionsTest, AnimationEntries) {
  // Bit 4 is the stopped bit and the two low bits are bystanders. The first entry must keep 0x13,
  // the second must leave 0x03.
  st8(kEnt + 1348, 0x13);
  st32(kEnt + 588, 7);
  stf32(kEnt + 1452, 3.0f);
  call_this(ArcThrower_PlayAnim196, kEnt);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000196u);
  // The entry receives the address of the value field, not the float stored in it.
  EXPECT_EQ(entry_->call(0).args[0], kEnt + 1452);
  EXPECT_EQ(ld32(kEnt + 588), 0u);
  EXPECT_EQ(ldf32(kEnt + 1452), 0.0f);
  EXPECT_EQ(ld8(kEnt + 1348), 0x13u);
  clear_calls();
  auto& remove = fake(guest_addr::GameObject_RemoveAttachment, "Remove");
  (void)remove;
  call_this(ArcThrower_PlayAnim9f, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "Remove"}));
  EXPECT_EQ(anim_->call(0).args[0], 0x0900009Fu);
  EXPECT_EQ(ld8(kEnt + 1348), 0x03u);
  clear_calls();
  // The stopped bit is set again because the previous entry cleared it; otherwise the check for
  // zero below would prove nothing about this routine.
  st8(kEnt + 1348, 0x10);
  call_this(ArcThrower_PlayAnim185, kEnt);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000185u);
  EXPECT_EQ(ld8(kEnt + 1348), 0u);
}

TEST_F(ReactionsTest, ResetToIdle) {
  // Starting from all ones shows which bits survive: 0xFF & 0x78 is 0x78, and the idle code makes
  // it 0x79.
  st8(kEnt + 1347, 0xFF);
  st8(kEnt + 1348, 0x10);
  stf32(kEnt + 1440, 3.0f);
  call_this(ArcThrower_ResetToIdle, kEnt);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Restart", "Entry"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(ldf32(kEnt + 1452), 10.0f);
  EXPECT_EQ(ldf32(kEnt + 1440), 0.0f);
  EXPECT_EQ(ld32(kEnt + 968), 4u);
  EXPECT_EQ(ld8(kEnt + 1347), 0x79u);
  EXPECT_EQ(ld8(kEnt + 1348), 0u);
}

// Covers both sides of the 0x400 test. The first call relies on the fixture leaving that bit of
// word 1342 clear.
TEST_F(ReactionsTest, PlayAnim27TellsTheGroupWhenAsked) {
  auto& notify = fake(guest_addr::ListenerRegistry_NotifyGroup, "Notify").pops(8);
  st8(kEnt + 1347, 0xFF);
  EXPECT_EQ(call_this(ArcThrower_PlayAnim27, kEnt, 0.75f), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry"}));
  EXPECT_EQ(ldf32(kEnt + 1216), 0.75f);
  EXPECT_EQ(entry_->call(0).args[0], kEnt + 1216);
  // 0xFF & 0x70 gives 0x70, and the close code 0x14 adds bit 2, as bit 4 is already there.
  EXPECT_EQ(ld8(kEnt + 1347), 0x74u);
  clear_calls();
  st16(kEnt + 1342, 0x400);
  call_this(ArcThrower_PlayAnim27, kEnt, 0.75f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Entry", "Notify"}));
  EXPECT_EQ(notify.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(notify.call(0).args[0], kEnt);
  EXPECT_EQ(notify.call(0).args[1], 0x400u);
}

// Follows the idle countdown through a plain decrement, the draw at zero and an event that must
// not touch it.
TEST_F(ReactionsTest, OnEventCountsIdleEvents) {
  st32(kRecord + 12, 0x16000004);
  st32(kEnt + 964, 0x09000002);
  st32(kEnt + 968, 2);
  st32(kEnt + 592, 9);
  EXPECT_EQ(call_this(ArcThrower_OnEvent, kEnt, kRecord, 0u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kEnt + 588), 0x16000004u);
  EXPECT_EQ(ld32(kEnt + 592), 0u);
  EXPECT_EQ(ld32(kEnt + 968), 1u);
  EXPECT_EQ(ldf32(kEnt + 1452), 10.0f);
  // Run down: a random value from one step of the seed and a new count from the next.
  st32(kEnt + 968, 0);
  // A fixed seed makes both generator steps reproducible. The first yields the value, about 0.236,
  // and the second is the seed left in memory; its low bits are 2, so the count becomes 7.
  st32(guest_data::RandomSeed, 0);
  call_this(ArcThrower_OnEvent, kEnt, kRecord, 0u);
  EXPECT_EQ(ld32(kEnt + 1452), 0x3E71BBCDu);
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x47502932u);
  EXPECT_EQ(ld32(kEnt + 968), (0x47502932u & 3) + 5);
  // Other events are only stored.
  st32(kRecord + 12, 0x16000011);
  call_this(ArcThrower_OnEvent, kEnt, kRecord, 0u);
  EXPECT_EQ(ld32(kEnt + 588), 0x16000011u);
  // An unchanged seed shows that no random number was drawn for this event.
  EXPECT_EQ(ld32(guest_data::RandomSeed), 0x47502932u);
}

TEST_F(ReactionsTest, OnNotifyStartsTheCountdownOnce) {
  st32(kEnt + 964, 0x09000002);
  // These are the bits of 100.0f, which the timer's clock field must hold after the copy.
  st32(guest_data::GameClock, 0x42C80000u);
  auto& rnd = fake(guest_addr::Random_Float, "Random").returns_st0(0.25);
  EXPECT_EQ(call_this(ArcThrower_OnNotify, kEnt, 0x100u, 0u), 8);
  EXPECT_EQ(rnd.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld16(kEnt + 1344), 0x100u);
  EXPECT_EQ(ldf32(kEnt + 1232), 0.25f);
  EXPECT_EQ(ldf32(kEnt + 1236), 100.0f);
  call_this(ArcThrower_OnNotify, kEnt, 0x100u, 0u);
  call_this(ArcThrower_OnNotify, kEnt, 0x101u, 0u);
  EXPECT_EQ(rnd.count(), 1u);
}

// Feeds one event ID per case and compares the answer with the exact list of calls, so an extra
// call fails as well as a missing one.
TEST_F(ReactionsTest, HandleMessage) {
  auto& spawn = fake(guest_addr::SpawnTypedObjectAtObject, "Spawn");
  auto& mask = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "Mask").pops(12);
  slot(86);
  slot(169);
  fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  struct Case {
    uint32_t event;
    uint16_t word1276;
    uint8_t flags952;
    uint32_t answer;
    std::vector<std::string> calls;
  };
  // The 0x1000 case has only one of the two required bits and must call nothing. The 0x16000020
  // event comes twice, without and with bit 2 of word 952, to show that only the mask notification
  // depends on it.
  for (const Case& k : {Case{0x16000057, 0, 0, 0, {"Spawn", "slot86"}}, Case{0x16000019, 0x3000, 0, 0, {"slot169"}},
                        Case{0x16000019, 0x1000, 0, 0, {}}, Case{0x16000020, 0, 0, 1, {"Spawn"}},
                        Case{0x16000020, 0, 4, 1, {"Spawn", "Mask"}}, Case{0x16000001, 0, 0, 0, {"Restart", "Entry"}},
                        Case{0x16000099, 0, 0, 0, {}}}) {
    SCOPED_TRACE(k.event);
    clear_calls();
    st32(kEnt + 588, k.event);
    st16(kEnt + 1276, k.word1276);
    st8(kEnt + 952, k.flags952);
    // A life word of 3 makes the later change to all ones visible.
    st32(kEnt + 944, 3);
    EXPECT_EQ(call_this(ArcThrower_HandleMessage, kEnt), 0);
    EXPECT_EQ(c.al(), k.answer);
    EXPECT_EQ(call_log(), k.calls);
    if (k.event == 0x16000020) {
      EXPECT_EQ(ld32(kEnt + 944), 0xFFFFFFFFu);
      EXPECT_EQ(spawn.call(0).args[0], 0x0400006Au);
      if (mask.count() == 1) {
        EXPECT_EQ(mask.call(0).args[0], kEnt);
        EXPECT_EQ(mask.call(0).args[1], 1u);
        EXPECT_EQ(mask.call(0).args[2], 0u);
      }
    }
    if (k.event == 0x16000057) {
      EXPECT_EQ(spawn.call(0).args[0], 0x04000278u);
      EXPECT_EQ(spawn.call(0).args[1], kScene);
    }
  }
}

// The cases cover the three branches. Flag 0x002 with bit 15 set shows that this bit alone does
// not choose slot 79; a flag from 0x11 is needed too.
TEST_F(ReactionsTest, OnHitRecord) {
  auto& s153 = slot(153, 12);
  slot(79);
  struct Case {
    uint32_t f, flags952, answer;
    const char* call;
    float amount;
  };
  for (const Case& k : {Case{0x100, 0, 2, "slot153", 0.5f}, Case{0x001, 0x8000, 0, "slot79", 0},
                        Case{0x001, 0, 0, "slot153", 2.0f}, Case{0x002, 0x8000, 0, "slot153", 2.0f}}) {
    clear_calls();
    st32(kRecord + 64, k.f);
    st32(kEnt + 952, k.flags952);
    EXPECT_EQ(call_this(ArcThrower_OnHitRecord, kEnt, kRecord), 4);
    EXPECT_EQ(c.g_eax, k.answer);
    EXPECT_EQ(call_log(), std::vector<std::string>{k.call});
    if (s153.count() == 1) {
      // The routine passes raw float bits, so the argument is read back as a float here.
      EXPECT_EQ(s153.call(0).arg_f32(0), k.amount);
      EXPECT_EQ(s153.call(0).args[1], 0u);
      EXPECT_EQ(s153.call(0).args[2], k.f);
    }
  }
}

// Each case starts from the same dirty fields, and the checks show which of them a given path
// resets.
TEST_F(ReactionsTest, OnHit) {
  st32(guest_data::ActiveCharacter, kChar);
  auto& s56 = slot(56, 4);
  struct Case {
    uint32_t anim;
    float budget;
    uint32_t flags, kind, mark;
    std::vector<std::string> calls;
    // An expected 9.0 is the value written before the call, so it means the routine left the field
    // alone.
    float value;
    uint32_t anim_started;
  };
  // In order: already reacting, passed on, ignored, hit with budget left, and three spent hits.
  // The spent value is 0.0 for animation 0x09000004, but 2.0 for 0x09000029 or a character of kind
  // 6, and the kind also adds the rumble.
  for (const Case& k : {Case{0x09000028, 3.0f, 0, 1, 1, {}, 9.0f, 0}, Case{0x09000004, 3.0f, 0x08, 1, 0, {"slot56"}, 9.0f, 0},
                        Case{0x09000004, 3.0f, 0x22, 1, 0, {}, 9.0f, 0},
                        Case{0x09000004, 3.0f, 0, 1, 1, {"Anim", "Entry"}, 1.5f, 0x09000028},
                        Case{0x09000004, 0.0f, 0, 1, 0, {"Anim", "Entry"}, 0.0f, 0x09000073},
                        Case{0x09000029, 0.0f, 0, 1, 0, {"Anim", "Entry"}, 2.0f, 0x09000073},
                        Case{0x09000004, 0.0f, 0, 6, 0, {"Anim", "Entry", "Rumble"}, 2.0f, 0x09000073}}) {
    SCOPED_TRACE(testing::Message() << std::hex << k.anim << " " << k.flags);
    clear_calls();
    st32(kEnt + 964, k.anim);
    stf32(kEnt + 1436, k.budget);
    st32(kChar + 1352, k.kind);
    st8(kEnt + 1347, 0xFF);
    st16(kEnt + 1348, 0x0010);
    st32(kEnt + 956, 0);
    stf32(kEnt + 1452, 9.0f);
    put_words(kEnt + 1548, {1, 2, 3, 4});
    EXPECT_EQ(call_this(ArcThrower_OnHit, kEnt, 1.5f, k.mark, k.flags), 12);
    EXPECT_EQ(call_log(), k.calls);
    EXPECT_EQ(ldf32(kEnt + 1452), k.value);
    // The early return comes before the reaction byte is masked, so it keeps 0xFF, and the
    // remaining checks do not apply.
    if (k.anim == 0x09000028) {
      EXPECT_EQ(ld8(kEnt + 1347), 0xFFu);
      continue;
    }
    EXPECT_EQ(ld8(kEnt + 1347), 0x70u);
    if (k.anim_started != 0) {
      EXPECT_EQ(anim_->call(0).args[0], k.anim_started);
      EXPECT_EQ(ld32(kEnt + 1548), 0u);
      EXPECT_EQ(ld32(kEnt + 956), k.anim_started == 0x09000073 ? 8u : 0u);
      // The word starts at 0x0010. The stopped bit goes away and the mark, if given, sets bit 0,
      // which leaves 1 or 0.
      EXPECT_EQ(ld16(kEnt + 1348), k.mark ? 1u : 0u);
    }
    if (k.flags == 0x08) {
      EXPECT_EQ(s56.call(0).args[0], 0x08u);
    }
    if (rumble_->count() == 1) {
      EXPECT_EQ(rumble_->call(0).ecx, kPads);
      EXPECT_EQ(rumble_->call(0).args[0], 2u);
      EXPECT_EQ(rumble_->call(0).args[1], 0x40u);
      EXPECT_EQ(rumble_->call(0).args[2], 0x14u);
    }
  }
}

TEST_F(ReactionsTest, StrikeCharacter) {
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar, kCharVt);
  // The strike is a virtual call on the character, so its table needs a real entry: slot 121 times
  // four bytes.
  st32(kCharVt + 121 * 4, kCharStrike);
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  slot(32).returns(0x77);
  // The strike takes six stack words, hence 24 bytes.
  auto& strike = fake(kCharStrike, "Strike").pops(24);
  EXPECT_EQ(call_this(ArcThrower_StrikeCharacter, kEnt, 0x1234u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot32", "Strike", "Rumble"}));
  EXPECT_EQ(flags.call(0).args[0], 0x10u);
  EXPECT_EQ(strike.call(0).args[0], 0x20u);
  EXPECT_EQ(strike.call(0).args[3], 0x1234u);
  EXPECT_EQ(strike.call(0).args[4], 0x77u);
  EXPECT_EQ(rumble_->call(0).args[1], 0x80u);
  clear_calls();
  // Any non-zero answer counts as shielded: the strike is still made, but its kind is 0 and the
  // rumble is missing from the log.
  flags.returns(0x10);
  call_this(ArcThrower_StrikeCharacter, kEnt, 0x1234u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot32", "Strike"}));
  EXPECT_EQ(strike.call(0).args[0], 0u);
}

TEST_F(ReactionsTest, SmallQueries) {
  auto& timers = fake(guest_addr::GameObjectP_OnContactWithHitTimer, "Timers").pops(4);
  EXPECT_EQ(call_this(ArcThrower_StepTimersTrue, kEnt, 0x55u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(timers.call(0).args[0], 0x55u);
  // 0x7 sets the three bits below bit 3, so an answer of 1 shows that they are not tested.
  st32(kEnt + 956, 0x7);
  EXPECT_EQ(call_this(ArcThrower_IsBit3Of956Clear, kEnt, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  st32(kEnt + 956, 0x8);
  call_this(ArcThrower_IsBit3Of956Clear, kEnt, 0u);
  EXPECT_EQ(c.al(), 0u);
}

}  // namespace arc_thrower_reactions_test
