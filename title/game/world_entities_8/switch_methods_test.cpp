/*
 * Runs the switch family's shared methods on an object and placement node laid out by hand in
 * guest memory, and compares the fields they change, the calls they make and the bytes they pop.
 * The fixture links the object to its node and scene; cases that need one missing clear the link
 * themselves. Virtual slots and other guest functions are recording fakes, so order and arguments
 * can be checked. The call helper returns the callee's argument size, for example 8 for a key
 * handler with two arguments.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_8.h"

namespace switch_methods_test {

using namespace entity8_support;
constexpr uint32_t kPairs = 0x720000;
constexpr uint32_t kEntries = 0x721000;
constexpr uint32_t kContact = 0x722000;

class SwitchMethodsTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 16, kNode);
    st32(kObject + 4, kScene);
  }
};

TEST_F(SwitchMethodsTest, SetupTakesThePlacementValues) {
  struct Case {
    uint32_t flags, model, flag, va, vb;
    uint32_t out_flag, out_a, out_b, bits, initial, state;
  } cases[] = {
      // All "none" values: constructor values stay, the model bit comes only from +44.
      {0x00000100, 0, 0x02000000, 0x02000000, 0x02000000, 0x77, 0x0200001B, 0x0200001C, 0, 2, 2},
      {0x00000101, 5, 0x02000000, 0x02000000, 0x02000000, 0x77, 0x0200001B, 0x0200001C, 1, 1, 1},
      {0x00000000, 0, 0x44000009, 0x02000010, 0x02000000, 0x44000009, 0x02000010, 0x0200001C, 1, 2, 2},
      {0x00000000, 0, 0x02000000, 0x02000000, 0x02000011, 0x77, 0x0200001B, 0x02000011, 1, 2, 2},
      {0x00000003, 0, 0x02000000, 0x02000000, 0x02000000, 0x77, 0x0200001B, 0x0200001C, 0, 9, 7},  // state kept
  };
  for (const auto& k : cases) {
    // Initial state 9 and state 7, set below, are values set-up never writes, so finding them
    // afterwards proves it kept them. The preset 0x40 at +1036 shows that adding the model bit
    // leaves the other bits alone.
    put_words(kObject + 1020, {0x0200001B, 0x0200001C, 0x77});
    st16(kObject + 1036, 0x40);
    st32(kObject + 1064, 9);
    st32(kObject + 956, 7);
    // Ten words from +36 to +72: options at +36, model at +44, delay at +52, query word at +56,
    // progress flag at +64 and the two variants at +68 and +72.
    put_words(kNode + 36, {k.flags, 0, k.model, 0, 0x41000000u, 0x5555, 0, k.flag, k.va, k.vb});
    EXPECT_EQ(call_this(SwitchObject_SetupFromPlacement, kObject), 0);
    EXPECT_EQ(ld32(kObject + 952), k.flags);
    EXPECT_EQ(ld32(kObject + 1040), k.flags >> 8);
    // 0x41000000 is the bit pattern of 8.0f, which set-up copies as a raw word.
    EXPECT_EQ(ldf32(kObject + 1044), 8.0f);
    EXPECT_EQ(ld32(kObject + 980), 0x5555u);
    EXPECT_EQ(ld32(kObject + 1028), k.out_flag);
    EXPECT_EQ(ld32(kObject + 1020), k.out_a);
    EXPECT_EQ(ld32(kObject + 1024), k.out_b);
    EXPECT_EQ(ld16(kObject + 1036), 0x40u | k.bits);
    EXPECT_EQ(ld32(kObject + 1064), k.initial);
    EXPECT_EQ(ld32(kObject + 956), k.state);
  }
  st32(kObject + 16, 0);
  st32(kObject + 952, 0xAB);
  call_this(SwitchObject_SetupFromPlacement, kObject);
  EXPECT_EQ(ld32(kObject + 952), 0xABu);
}

TEST_F(SwitchMethodsTest, ActivationCallsItsHooksSetsTheFlagAndStartsTheTimer) {
  struct Case {
    uint32_t flags, progress;
    std::vector<std::string> log;
    bool timer;
  } cases[] = {
      {0x10, 0x44000004, {"slot125", "SetProgressFlag", "slot124"}, false},
      {0x80, 0, {"slot124"}, true},
      {0x90, 0, {"slot125", "slot124"}, true},
      {0x00, 0x44000004, {"SetProgressFlag", "slot124"}, false},
  };
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 952, k.flags);
    st32(kObject + 1028, k.progress);
    stf32(kObject + 1044, 2.5f);
    // Zeroed remaining time and clock tell a timer that was never started from one restarted with
    // 2.5 and 40.
    put_floats(kObject + 1048, {0.0f, 0.0f});
    stf32(guest_data::GameClock, 40.0f);
    slot_fake(125, "slot125");
    slot_fake(124, "slot124");
    auto& set = fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
    EXPECT_EQ(call_this(SwitchObject_Activate_196800, kObject), 0);
    // The log is compared in order: slot 125 before the progress flag, slot 124 after it. Case
    // 0x80 with progress 0 shows that a zero flag makes no call.
    EXPECT_EQ(call_log(), k.log);
    if (k.progress != 0) {
      EXPECT_EQ(set.call(0).ecx, guest_data::ProgressFlags);
      EXPECT_EQ(set.call(0).args[0], k.progress);
    }
    EXPECT_EQ(ldf32(kObject + 1048), k.timer ? 2.5f : 0.0f);
    EXPECT_EQ(ldf32(kObject + 1052), k.timer ? 40.0f : 0.0f);
  }
}

TEST_F(SwitchMethodsTest, KeyMessagesToggleOnAMatchingPair) {
  struct Case {
    uint32_t flags, state, initial, first, second, state_out;
  } cases[] = {
      {0x0, 2, 2, 0xA1, 0xB2, 1},  // from the initial state
      {0x0, 1, 2, 0xA1, 0xB2, 1},  // never back without bit 2
      {0x4, 1, 2, 0xA1, 0xB2, 2},  // bit 2 toggles always
      {0x0, 2, 2, 0xA1, 0xFF, 2},  // only the first value matches
      {0x0, 2, 2, 0xFF, 0xB2, 2},
      {0x0, 0x12, 2, 0xA1, 0xB2, 0x11},  // bits 0-1 compared, the whole word toggled
  };
  // The handlers reach the entries through the pointer at +24. An entry is two words with the
  // compared value second, so the key pair sits at +4 and +12.
  put_words(kPairs + 24, {kEntries});
  for (const auto& k : cases) {
    put_words(kEntries, {0x48000000, k.first, 0x48000000, k.second});
    put_words(kNode + 76, {0xA1, 0xB2});
    st32(kObject + 952, k.flags);
    st32(kObject + 956, k.state);
    st32(kObject + 1064, k.initial);
    EXPECT_EQ(call_this(SwitchObject_OnKeyMessage, kObject, 0x99u, kPairs), 8);
    EXPECT_EQ(ld32(kObject + 956), k.state_out);
    // Restores the state, which the first handler may have toggled; message 0x99 is not 1, so the
    // timed handler takes the same key path.
    st32(kObject + 956, k.state);
    EXPECT_EQ(call_this(SwitchObject_OnKeyMessageTimed, kObject, 0x99u, kPairs), 8);
    EXPECT_EQ(ld32(kObject + 956), k.state_out);
  }
  // The last case left a matching pair and initial state 2, so the missing node alone keeps the
  // state from toggling.
  st32(kObject + 16, 0);
  st32(kObject + 956, 2);
  call_this(SwitchObject_OnKeyMessage, kObject, 0u, kPairs);
  EXPECT_EQ(ld32(kObject + 956), 2u);
}

TEST_F(SwitchMethodsTest, TimedHandlerMessageOneOnlyRestartsTheTimerInStateOne) {
  put_words(kPairs + 24, {kEntries});
  put_words(kEntries, {0x48000000, 0xA1, 0x48000000, 0xB2});
  put_words(kNode + 76, {0xA1, 0xB2});
  stf32(kObject + 1044, 3.0f);
  stf32(guest_data::GameClock, 7.0f);
  for (uint32_t state : {1u, 2u}) {
    st32(kObject + 956, state);
    // With the initial state equal to the state, this matching pair would toggle the switch if
    // message 1 were handled as a key message.
    st32(kObject + 1064, state);
    put_floats(kObject + 1048, {0.0f, 0.0f});
    EXPECT_EQ(call_this(SwitchObject_OnKeyMessageTimed, kObject, 1u, kPairs), 8);
    EXPECT_EQ(ld32(kObject + 956), state);  // the pair is not read
    EXPECT_EQ(ldf32(kObject + 1048), state == 1 ? 3.0f : 0.0f);
    EXPECT_EQ(ldf32(kObject + 1052), state == 1 ? 7.0f : 0.0f);
  }
}

TEST_F(SwitchMethodsTest, ModelHookAttachesOnlyInAnEvenStateWithAScene) {
  struct Case {
    uint32_t state, scene, eax;
    size_t calls;
  } cases[] = {{2, kScene, 2, 1}, {1, kScene, 0xFFFFFFFFu, 0}, {3, kScene, 0xFFFFFFFFu, 0}, {2, 0, 0xFFFFFFFFu, 0}};
  for (const auto& k : cases) {
    st32(kObject + 956, k.state);
    st32(kObject + 4, k.scene);
    auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(0x1234);
    EXPECT_EQ(call_this(SwitchObject_AttachModel2000058, kObject), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    ASSERT_EQ(attach.count(), k.calls);
    if (k.calls == 0) continue;
    EXPECT_EQ(attach.call(0).ecx, kObject);
    const uint32_t args[] = {0x02000058, 0x01000055, 0, 0, 1};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], args[i]);
  }
}

TEST_F(SwitchMethodsTest, SmallQueries) {
  struct Case {
    // The masked query needs bits in both category groups: 0x1001 passes with mask 0x1001, while
    // 0x10000100 fails even against a full mask because both its bits fall on one side.
    uint32_t query, mask;
    uint8_t al;
  } cases[] = {{0xF00F, 0xFFFF, 1}, {0xF00F, 0xF000, 0}, {0xF00F, 0x000F, 0}, {0x1001, 0x1001, 1}, {0x0000, 0xFFFF, 0},
               {0x10000100, 0xFFFFFFFF, 0}};
  for (const auto& k : cases) {
    st32(kObject + 980, k.query);
    EXPECT_EQ(call_this(SwitchObject_MatchCategories, kObject, k.mask), 4);
    EXPECT_EQ(c.al(), k.al) << k.query << " " << k.mask;
  }
  // 0xFFFEFFFF has every bit but 16 set, so the query must look at that bit alone.
  for (uint32_t flags : {0x10000u, 0xFFFEFFFFu}) {
    st32(kObject + 952, flags);
    EXPECT_EQ(call_this(SwitchObject_IsUnflagged16, kObject, 0u), 4);
    EXPECT_EQ(c.al(), flags == 0x10000u ? 0 : 1);
  }
  // 0xCFF has bits 8 and 9 clear and their neighbours set, so a mask that is too wide would be
  // caught.
  for (uint32_t kinds : {0x100u, 0x200u, 0x300u, 0xCFFu}) {
    st32(kContact + 64, kinds);
    EXPECT_EQ(call_this(ContactHasBit8, 0u, kContact), 4);
    EXPECT_EQ(c.al(), (kinds & 0x100) ? 1 : 0);
    EXPECT_EQ(call_this(ContactHasBit9, 0u, kContact), 4);
    EXPECT_EQ(c.al(), (kinds & 0x200) ? 1 : 0);
  }
}

TEST_F(SwitchMethodsTest, PlacementEventGoesToAllSlotsTwice) {
  st32(kNode + 52, 0x16000099);
  auto& note = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
  EXPECT_EQ(call_this(BroadcastPlacementEvent, kObject), 0);
  ASSERT_EQ(note.count(), 2u);
  EXPECT_EQ(note.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(note.call(0).args[0], kObject);
  EXPECT_EQ(note.call(0).args[1], 0x16000099u);
  EXPECT_EQ(note.call(0).args[2], 0u);
  EXPECT_EQ(note.call(1).args[1], 0x16000022u);
  // The count stays at 2 because an object without a node sends neither event.
  st32(kObject + 16, 0);
  call_this(BroadcastPlacementEvent, kObject);
  EXPECT_EQ(note.count(), 2u);
}

}  // namespace switch_methods_test
