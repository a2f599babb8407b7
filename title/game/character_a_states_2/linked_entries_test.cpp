/*
 * Tests the mode sub-object forwarders and the linked-entry logic on a character whose four
 * sub-objects have fake vtables. Each vtable slot leads to its own fake, logged as S, the
 * sub-object's index, a dot and the slot, so the log shows which sub-object was reached as well as
 * the order. The mode word in guest memory chooses the sub-object, while the fixture's fields
 * script what its slots answer and which entry is said to be playing. Starting or stopping an
 * entry is only logged and does not change the scripted playing entry.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a/character_a.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_progress_flags.h"

namespace linked_entries_test {

using Log = std::vector<std::string>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kItem = 0x530000;  // model item; the scene's list head is kItem + 4
constexpr uint32_t kRec = kChar + CharacterA::kLinkedEntry;
// The position here is the index in the log names: 0 is the default sub-object, 1 is mode 2, 2 is
// mode 4 and 3 is mode 8.
constexpr uint32_t kSubOffsets[4] = {CharacterA::kModeDefault, CharacterA::kMode2, CharacterA::kMode4,
                                     CharacterA::kModeLarge};
constexpr uint32_t kVtables = 0x540000;
// Base of the made-up code addresses, 0x1000 per sub-object and 0x10 per slot: slot 3 of
// sub-object 1 lies at 0x601030.
constexpr uint32_t kSlotCode = 0x600000;
// Argument bytes by slot: slots 0 and 1 take two words, slot 2 none, slots 3 and 4 one each.
constexpr uint32_t kSlotPops[5] = {8, 8, 0, 4, 4};

constexpr uint32_t kA2 = 0x040001A2, kAC = 0x040001AC, kAD = 0x040001AD;
// Raw float bits, compared as words because the entry calls take their floats in that form; for
// example 0x3F800000 is 1.0.
constexpr uint32_t k02 = 0x3E4CCCCD, k08 = 0x3F4CCCCD, k01 = 0x3DCCCCCD, k005 = 0x3D4CCCCD,
                   k10 = 0x3F800000;

// Fixture with one character, its scene and model item, four sub-objects with five slots each, and
// fakes for the entry, flag and controller calls.
class LinkedEntriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + CharacterA::kSceneObject, kScene);
    st32(kScene + CharacterScene::kAttachHead, kItem + CharacterScene::kAttachNode);
    // Mode 1 has no sub-object of its own, so tests that leave the word alone work on the default
    // one and log S0 names.
    st32(guest_data::GameProgressRecord, 1);
    for (int k = 0; k < 4; ++k) {
      uint32_t vt = kVtables + 0x100 * k;
      st32(kChar + kSubOffsets[k], vt);
      for (int s = 0; s < 5; ++s) {
        uint32_t code = kSlotCode + 0x1000 * k + 0x10 * s;
        st32(vt + 4 * s, code);
        slots_[k][s] = &fake(code, "S" + std::to_string(k) + "." + std::to_string(s))
                            .pops(kSlotPops[s])
                            .does([this, s](GuestContext& g, const FakeCall& call) {
                              // Slot 2 takes no argument, so the word passed along for it means
                              // nothing; answer() does not look at it for that slot.
                              g.g_eax = answer(s, call.args[0]);
                            });
      }
    }
    // Hands out the scripted ids in turn and then keeps repeating the last one; an empty list
    // answers 0, nothing playing.
    current_ = &fake(guest_addr::LinkedEntry_CurrentId, "Current").pops(4).does(
        [this](GuestContext& g, const FakeCall&) {
          g.g_eax = playing_.empty() ? 0 : playing_.front();
          if (playing_.size() > 1) playing_.erase(playing_.begin());
        });
    stop_ = &fake(guest_addr::LinkedEntry_Stop, "Stop").pops(16);
    start_ = &fake(guest_addr::LinkedEntry_Start, "Start").pops(24);
    flag_ = &fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    ctrl_ = &fake(guest_addr::Character_SetFlag1504OrController, "Ctrl").pops(8);
  }
  // Scripted slot answers. Slots 3 and 4 answer by argument because the code asks each of them two
  // different questions, and the high bits from slots 0 and 1 show whether EAX comes back whole or
  // only AL is meant.
  uint32_t answer(int slot, uint32_t arg) {
    switch (slot) {
      case 0: return 0x100 | arg;  // AL echoes the first argument
      case 1: return 0xABCD0000u | arg;
      case 2: return held_;
      case 3: return arg == 1 ? q3_1_ : q3_0_;
      default: return arg == 1 ? q4_1_ : q4_2_;
    }
  }
  uint32_t sub(int k) const { return kChar + kSubOffsets[k]; }

  FakeGuestFunction* slots_[4][5];
  FakeGuestFunction *current_, *stop_, *start_, *flag_, *ctrl_;
  std::vector<uint32_t> playing_;  // successive answers of the current-entry query
  // In these names the first digit is the slot and the second the argument it is asked with; held_
  // is what slot 2 answers.
  uint32_t held_ = 0, q3_1_ = 0, q3_0_ = 0, q4_1_ = 0, q4_2_ = 0;
};

TEST_F(LinkedEntriesTest, ModeWordPicksTheSubObject) {
  struct Case {
    uint32_t mode;
    int k;
  };
  // The word is compared for equality, not tested as bits, so 3 gives the default sub-object even
  // though it contains bit 2. Here 0xFFFFFFFF is just another unknown mode.
  for (Case t : {Case{1, 0}, Case{2, 1}, Case{4, 2}, Case{8, 3}, Case{0, 0}, Case{3, 0},
                 Case{16, 0}, Case{0xFFFFFFFFu, 0}}) {
    st32(guest_data::GameProgressRecord, t.mode);
    EXPECT_EQ(call_this(CharacterA_GetModeSubObject, kChar), 0);
    EXPECT_EQ(c.g_eax, sub(t.k)) << t.mode;
  }
}

TEST_F(LinkedEntriesTest, Slot0ForwardsToTheGivenOrActiveModeAndPopsItsWords) {
  st32(guest_data::GameProgressRecord, 4);
  // Mode -1 stands for the mode word, which is 4, so the call must land on sub-object 2.
  EXPECT_EQ(call_this(CharacterA_ModeSubObjectSlot0, kChar, 2u, 0xFFFFFFFFu), 8);
  ASSERT_EQ(call_log(), (Log{"S2.0"}));
  EXPECT_EQ(slots_[2][0]->call(0).ecx, sub(2));
  EXPECT_EQ(slots_[2][0]->call(0).args[0], 2u);
  EXPECT_EQ(slots_[2][0]->call(0).args[1], 0u);  // the mode word is overwritten with 0
  // The slot sees the test's own return address, which shows that the forwarder jumps to it
  // instead of calling it.
  EXPECT_EQ(slots_[2][0]->call(0).ret, kTestReturn);
  // The slot returned 0x102, whose low byte is the forwarded argument 2.
  EXPECT_EQ(c.al(), 2u);
  clear_calls();
  // An explicit mode wins over the active one.
  EXPECT_EQ(call_this(CharacterA_ModeSubObjectSlot0, kChar, 1u, 8u), 8);
  // The mode word is still 4, yet the explicit 8 selects sub-object 3.
  ASSERT_EQ(call_log(), (Log{"S3.0"}));
  EXPECT_EQ(slots_[3][0]->call(0).args[1], 0u);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(LinkedEntriesTest, Slot3PassesTheWordToTheActiveSubObject) {
  st32(guest_data::GameProgressRecord, 2);
  q3_1_ = 1;
  EXPECT_EQ(call_this(CharacterA_ModeSubObjectSlot3, kChar, 1u), 4);
  ASSERT_EQ(call_log(), (Log{"S1.3"}));
  EXPECT_EQ(slots_[1][3]->call(0).ecx, sub(1));
  // The caller's word reaches the slot unchanged, as the forwarder leaves the stack alone before
  // jumping.
  EXPECT_EQ(slots_[1][3]->call(0).args[0], 1u);
  EXPECT_EQ(slots_[1][3]->call(0).ret, kTestReturn);
  EXPECT_EQ(c.al(), 1u);
}

TEST_F(LinkedEntriesTest, Slot0AndFadeRunsSlot0ThenFadesWhateverPlays) {
  st32(guest_data::GameProgressRecord, 8);
  EXPECT_EQ(call_this(CharacterA_ModeSlot0AndFadeEntry, kChar), 0);
  EXPECT_EQ(call_log(), (Log{"S3.0", "Stop"}));
  EXPECT_EQ(slots_[3][0]->call(0).args[0], 2u);
  EXPECT_EQ(slots_[3][0]->call(0).args[1], 0u);
  const FakeCall& s = stop_->call(0);
  EXPECT_EQ(s.ecx, kRec);
  // The last argument is 0 where the other fades name an entry id, so this stop is not tied to one
  // entry.
  EXPECT_EQ((std::vector<uint32_t>{s.args[0], s.args[1], s.args[2], s.args[3]}),
            (std::vector<uint32_t>{kItem, k02, 0, 0}));
}

TEST_F(LinkedEntriesTest, NoModelItemPassesZero) {
  // An empty attachment list must give 0 as the item, not 0 minus the node offset.
  st32(kScene + CharacterScene::kAttachHead, 0);
  call_this(CharacterA_ModeSlot0AndFadeEntry, kChar);
  EXPECT_EQ(stop_->call(0).args[0], 0u);
}

TEST_F(LinkedEntriesTest, SelectAcFadesUnlessAdPlaysAndAlwaysSetsTheFlag) {
  struct Case {
    uint32_t playing;
    Log log;
  };
  // Only AD spares the fade; with AC or nothing playing, Stop is called for AC. The flag and slot
  // 1 follow in all three cases.
  for (const Case& t : {Case{kAD, {"Current", "Flag", "S0.1"}},
                        Case{kAC, {"Current", "Stop", "Flag", "S0.1"}},
                        Case{0, {"Current", "Stop", "Flag", "S0.1"}}}) {
    clear_calls();
    playing_ = {t.playing};
    c.g_eax = 0;
    EXPECT_EQ(call_this(CharacterA_SelectEntry040001AC, kChar, 7u), 4);
    EXPECT_EQ(call_log(), t.log);
    // Slot 1's full EAX must come back untouched: 0xABCD0000 | 7.
    EXPECT_EQ(c.g_eax, 0xABCD0007u);
    EXPECT_EQ(current_->call(0).ecx, kRec);
    EXPECT_EQ(current_->call(0).args[0], kItem);
    EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(flag_->call(0).args[0], 0x44000176u);
    EXPECT_EQ(slots_[0][1]->call(0).args[1], 0u);
    if (!stop_->calls().empty()) {
      EXPECT_EQ(stop_->call(0).args[1], k02);
      EXPECT_EQ(stop_->call(0).args[3], kAC);
    }
  }
}

TEST_F(LinkedEntriesTest, SelectA2Paths) {
  struct Case {
    uint32_t q4_1, q4_2, held, play;
    Log log;
    uint32_t eax;
  };
  // A yes to query 1 starts the hold and returns 1; play only decides whether the entry is
  // started. A yes to query 2 returns 0 whether or not slot 2 still holds, but fades only when it
  // does not. With neither, holding returns 2 and not holding fades and returns 0.
  const Case cases[] = {
      {1, 0, 0, 1, {"S0.4", "S0.0", "Ctrl", "Start"}, 1},
      {1, 0, 0, 0, {"S0.4", "S0.0", "Ctrl"}, 1},
      {0, 1, 0, 1, {"S0.4", "S0.4", "S0.0", "S0.2", "Stop"}, 0},
      {0, 1, 1, 1, {"S0.4", "S0.4", "S0.0", "S0.2"}, 0},
      {0, 0, 1, 1, {"S0.4", "S0.4", "S0.2", "Ctrl"}, 2},
      {0, 0, 0, 1, {"S0.4", "S0.4", "S0.2", "Stop"}, 0},
  };
  for (const Case& t : cases) {
    clear_calls();
    q4_1_ = t.q4_1;
    q4_2_ = t.q4_2;
    held_ = t.held;
    // Filled with a value no path returns, so a path that forgot to set EAX would show up.
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(CharacterA_SelectEntry040001A2, kChar, t.play), 4);
    EXPECT_EQ(call_log(), t.log);
    EXPECT_EQ(c.g_eax, t.eax);
  }
}

TEST_F(LinkedEntriesTest, SelectA2Arguments) {
  q4_1_ = 1;
  call_this(CharacterA_SelectEntry040001A2, kChar, 1u);
  EXPECT_EQ(slots_[0][4]->call(0).args[0], 1u);
  EXPECT_EQ(slots_[0][0]->call(0).args[0], 1u);
  EXPECT_EQ(slots_[0][0]->call(0).args[1], 0u);
  EXPECT_EQ(ctrl_->call(0).ecx, kChar);
  EXPECT_EQ(ctrl_->call(0).args[0], 0u);
  EXPECT_EQ(ctrl_->call(0).args[1], 1u);
  const FakeCall& s = start_->call(0);
  EXPECT_EQ(s.ecx, kRec);
  // In order: item, entry id, 0, weight 0.8, time 0.1 and a final 1.
  EXPECT_EQ((std::vector<uint32_t>(s.args, s.args + 6)),
            (std::vector<uint32_t>{kItem, kA2, 0, k08, k01, 1}));
  clear_calls();
  // Query 1 now says no, so query 2 is asked, and its yes sends 0 to slot 0 where the start above
  // sent 1.
  q4_1_ = 0;
  q4_2_ = 1;
  call_this(CharacterA_SelectEntry040001A2, kChar, 1u);
  EXPECT_EQ(slots_[0][4]->call(1).args[0], 2u);
  EXPECT_EQ(slots_[0][0]->call(0).args[0], 0u);
  EXPECT_EQ(stop_->call(0).args[3], kA2);
  EXPECT_EQ(stop_->call(0).args[1], k02);
}

TEST_F(LinkedEntriesTest, UpdateStartsAcThenAdOverItInOneCall) {
  // Nothing plays on either check, so the A2 selector runs first and, with no hold, fades its
  // entry; then both slot 3 questions say yes.
  playing_ = {0, 0};
  q3_1_ = 1;
  q3_0_ = 1;
  c.g_eax = 5;
  EXPECT_EQ(call_this(CharacterA_UpdateLinkedEntries, kChar), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // The second Stop appears because the scripted current entry is still 0 after AD was started; if
  // the query reported AD, the AC selector would skip that fade.
  EXPECT_EQ(call_log(), (Log{"Current", "S0.4", "S0.4", "S0.2", "Stop", "Current", "S0.3", "Start",
                             "S0.3", "Start", "Current", "Stop", "Flag", "S0.1"}));
  EXPECT_EQ((std::vector<uint32_t>(start_->call(0).args, start_->call(0).args + 6)),
            (std::vector<uint32_t>{kItem, kAC, 0, k10, k005, 1}));
  EXPECT_EQ((std::vector<uint32_t>(start_->call(1).args, start_->call(1).args + 6)),
            (std::vector<uint32_t>{kItem, kAD, 0, k10, k01, 16}));
  EXPECT_EQ(slots_[0][3]->call(0).args[0], 1u);
  EXPECT_EQ(slots_[0][3]->call(1).args[0], 0u);
  EXPECT_EQ(slots_[0][1]->call(0).args[0], 0u);
}

TEST_F(LinkedEntriesTest, UpdateStopsWhenA2PlaysAndSkipsSelectWhileAdPlays) {
  // AD on the first check skips the A2 selector, and A2 on the second ends the update before slot
  // 3 is asked.
  playing_ = {kAD, kA2};
  EXPECT_EQ(call_this(CharacterA_UpdateLinkedEntries, kChar), 0);
  EXPECT_EQ(call_log(), (Log{"Current", "Current"}));
  EXPECT_EQ(c.g_eax, 0u);
  clear_calls();
  // Set anew because the fake uses up the list. With AD on both checks, slot 3 is asked with 1 and
  // then 0, and its default answers start nothing.
  playing_ = {kAD, kAD};
  call_this(CharacterA_UpdateLinkedEntries, kChar);
  EXPECT_EQ(call_log(), (Log{"Current", "Current", "S0.3", "S0.3"}));
}

// The sub-object's slot not there: the forwarders still remove their arguments.
TEST_F(LinkedEntriesTest, UnresolvedSlotsStillRemoveTheArguments) {
  st32(guest_data::GameProgressRecord, 1);
  // The vtable still holds this address, but no function is mapped there any more, so the jump
  // finds nothing to run.
  map(kSlotCode, nullptr);             // slot 0 of the first sub-object
  map(kSlotCode + 0x10 * 3, nullptr);  // its slot 3
  // The removed bytes must stay 8 and 4 even so, or the caller's stack would be off by the
  // forwarded words.
  EXPECT_EQ(call_this(CharacterA_ModeSubObjectSlot0, kChar, 2u, 0xFFFFFFFFu), 8);
  EXPECT_EQ(call_this(CharacterA_ModeSubObjectSlot3, kChar, 1u), 4);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace linked_entries_test
