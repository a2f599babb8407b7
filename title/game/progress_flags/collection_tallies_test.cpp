/*
 * Exercises the tally credits, the counting query, the milestone check and the
 * flag-then-transition entry on hand-built guest memory. A registry of small objects points to
 * records holding the counters, and faked accessors read and write those records, so a credit can
 * be followed from its argument to the record word, the tally byte and the later milestone walk.
 * The remaining calls are fakes that log their order and arguments. SetUp installs them with no
 * object at the character and a completion total of 0, and each test overrides what it needs.
 */
#include "title/game/progress_flags/collection_tallies.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_object_core.h"

namespace collection_tallies_test {

constexpr uint32_t kRec = guest_data::GameProgressRecord;
constexpr uint32_t kObjects = 0x560000;  // objects 0x400 apart
// The 100-byte spacing leaves room for the last counter, kind 9 at +84, which ends at +88.
constexpr uint32_t kRecords = 0x570000;  // their records, 100 bytes apart
// Serves only as an identity to compare with ECX in the message calls.
constexpr uint32_t kScreen = 0x580000;

class CollectionTalliesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::GameStateInGameScreen, kScreen);
    // The record counters as the game-state code keeps them: kinds 2..9 at +56..+84, others the sum.
    get_ = &fake(guest_addr::SmallObject_GetRecordCounter, "GetRecordCounter").pops(4).does([](GuestContext& g, const FakeCall& k) {
      // The word at +288 of an object is the pointer to its record, and registry() fills it in.
      uint32_t record = ld32(g.g_ecx + 288);
      uint32_t kind = k.args[0];
      // The offset is 48 + 4 * kind, so kind 2 is at +56 and kind 9 at +84.
      if (kind >= 2 && kind <= 9) {
        g.g_eax = ld32(record + 48 + 4 * kind);
      } else {
        uint32_t sum = 0;
        for (uint32_t i = 2; i <= 9; ++i) sum += ld32(record + 48 + 4 * i);
        g.g_eax = sum;
      }
    });
    set_ = &fake(guest_addr::SmallObject_SetRecordCounter, "SetRecordCounter").pops(8).does([](GuestContext& g, const FakeCall& k) {
      uint32_t kind = k.args[1];
      // A write with an unknown kind lands on kind 2, whereas a read with one answers the sum. The
      // two accessors are therefore not symmetric outside 2..9.
      if (kind < 2 || kind > 9) kind = 2;
      st32(ld32(g.g_ecx + 288) + 48 + 4 * kind, k.args[0]);
    });
    find_ = &fake(guest_addr::FindSmallObjectAtCharacter, "FindSmallObjectAtCharacter").returns(0);
    capture_ = &fake(guest_addr::FrontEndSave_CaptureProgress, "CaptureProgress");
    // A total of 0 keeps the completion branch quiet unless a test raises it.
    total_ = &fake(guest_addr::GameProgress_ComputeTotal, "ComputeTotal").returns(0);
    message_ = &fake(guest_addr::ScreenObject_Member396Request, "Member396Request").pops(8);
    completion_ = &fake(guest_addr::ScreenGroup_ShowText264, "ShowText264").pops(12);
    pause_ = &fake(guest_addr::GameState_Pause, "GameState_Pause").pops(4);
    flag_ = &fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
  }
  uint32_t object(uint32_t i) { return kObjects + 0x400 * i; }
  uint32_t record(uint32_t i) { return kRecords + 100 * i; }
  // Registers n objects (index i at registry slot i); null_slot leaves one slot empty.
  void registry(uint32_t n, int32_t null_slot = -1) {
    // The count includes an empty slot, so the code under test has to skip nulls itself.
    st32(guest_data::SmallObjectRegistryCount, n);
    for (uint32_t i = 0; i < n; ++i) {
      st32(object(i) + 288, record(i));
      st32(guest_data::SmallObjectRegistry + 4 * i, static_cast<int32_t>(i) == null_slot ? 0 : object(i));
    }
  }
  // Writes the record directly, without the setter's fallback, so the kind must be within 2..9.
  void kind_count(uint32_t i, uint32_t kind, uint32_t v) { st32(record(i) + 48 + 4 * kind, v); }
  // The value returned is the number of argument bytes popped, which is 0 here, not a milestone
  // result.
  uint32_t check() { return call_this(GameProgress_CheckMilestones, kRec); }

  FakeGuestFunction *get_, *set_, *find_, *capture_, *total_, *message_, *completion_, *pause_, *flag_;
};

TEST_F(CollectionTalliesTest, CreditAddsToTheRecordWordAndWrapsTheTally) {
  registry(1);
  st32(record(0) + 52, 5);
  st8(kRec + 86, 0);
  // The record word is 32 bits wide and takes all of 300, giving 305. The tally is one byte and
  // keeps 300 - 256 = 44.
  EXPECT_EQ(call_this(GameProgress_AddObjectCount52, kRec, 300u, object(0)), 8);
  EXPECT_EQ(c.g_eax, 305u);
  EXPECT_EQ(ld32(record(0) + 52), 305u);
  EXPECT_EQ(ld8(kRec + 86), 44u);
  // A non-zero object argument bypasses the lookup at the character.
  EXPECT_EQ(find_->count(), 0u);
  // The milestone walk (eight kinds of the one object), the total, then the capture.
  std::vector<std::string> want(8, "GetRecordCounter");
  want.push_back("ComputeTotal");
  want.push_back("CaptureProgress");
  EXPECT_EQ(call_log(), want);
  EXPECT_EQ(total_->call(0).ecx, guest_data::GameProgress);
  // The recorded return address is the function's entry plus 3, matching site(3) at the capture
  // call.
  EXPECT_EQ(capture_->call(0).ret, guest_addr::GameProgress_AddObjectCount52 + 3);

  // The twin on +48 and +87; 200 more on a tally of 100 reads as negative.
  st8(kRec + 87, 100);
  // The record word wraps too: 0xFFFFFFFF + 200 gives 199.
  st32(record(0) + 48, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(GameProgress_AddObjectCount48, kRec, 200u, object(0)), 8);
  EXPECT_EQ(c.g_eax, 199u);
  EXPECT_EQ(ld8(kRec + 87), 44u);
  EXPECT_EQ(call_this(GameProgress_GetByte87, kRec), 0);
  EXPECT_EQ(c.g_eax, 44u);
}

TEST_F(CollectionTalliesTest, ObjectZeroMeansTheObjectAtTheCharacter) {
  registry(2);
  // Object 1 is chosen over object 0 so that the credit in record 1 can only come from the lookup.
  find_->returns(object(1));
  EXPECT_EQ(call_this(GameProgress_AddObjectCount48, kRec, 3u, 0u), 8);
  EXPECT_EQ(ld32(record(1) + 48), 3u);
  ASSERT_EQ(find_->count(), 1u);
  EXPECT_EQ(find_->call(0).args[0], 0u);
  // None there: -1 and nothing else.
  find_->returns(0);
  using Fn = void (*)();
  for (auto [fn, pops] : {std::pair<Fn, uint32_t>{GameProgress_AddObjectCount52, 8},
                          std::pair<Fn, uint32_t>{GameProgress_AddObjectCount48, 8}}) {
    clear_calls();
    EXPECT_EQ(call_this(fn, kRec, 3u, 0u), pops);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log(), std::vector<std::string>{"FindSmallObjectAtCharacter"});
  }
  // Checked apart from the loop above because this function takes three arguments and pops 12
  // bytes.
  clear_calls();
  EXPECT_EQ(call_this(GameProgress_AddObjectKindCount, kRec, 3u, 5u, 0u), 12);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), std::vector<std::string>{"FindSmallObjectAtCharacter"});
  // The early return comes before the tally is touched.
  EXPECT_EQ(ld8(kRec + 88), 0u);
}

TEST_F(CollectionTalliesTest, KindCreditGoesThroughTheRecordCounters) {
  registry(1);
  kind_count(0, 2, 4);
  kind_count(0, 7, 1);
  // Kind -1 is replaced by 2 before the counter is read, so the 4 already there becomes 6 and kind
  // 7 is not involved.
  EXPECT_EQ(call_this(GameProgress_AddObjectKindCount, kRec, 2u, 0xFFFFFFFFu, object(0)), 12);
  EXPECT_EQ(c.g_eax, 6u);  // kind -1 is kind 2
  EXPECT_EQ(ld8(kRec + 88), 2u);
  ASSERT_GE(set_->count(), 1u);
  EXPECT_EQ(set_->call(0).args[0], 6u);
  EXPECT_EQ(set_->call(0).args[1], 2u);
  // A kind outside 2..9: the read answers the sum, the write goes to kind 2.
  EXPECT_EQ(call_this(GameProgress_AddObjectKindCount, kRec, 1u, 12u, object(0)), 12);
  EXPECT_EQ(ld32(record(0) + 56), 8u);  // 6 + 1 (the sum 7) + 1
  EXPECT_EQ(c.g_eax, 9u);               // the new sum: 8 + 1
  // The tally grows by the credited amount, 2 + 1, whatever value ended up in the record.
  EXPECT_EQ(ld8(kRec + 88), 3u);
}

TEST_F(CollectionTalliesTest, CountItemSumsTheRegistryOrAnswersTheTally) {
  registry(3, 1);
  kind_count(0, 5, 7);
  kind_count(1, 5, 100);  // its slot is null
  // As a signed value this is -2, so the 32-bit sum is 7 - 2 = 5.
  kind_count(2, 5, 0xFFFFFFFEu);
  st8(kRec + 88, 0x85);
  EXPECT_EQ(call_this(GameProgress_CountItem, kRec, 5u), 4);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(get_->count(), 2u);
  EXPECT_EQ(call_this(GameProgress_CountItem, kRec, 0xFFFFFFFFu), 4);
  // The tally byte 0x85 is read as signed, so its sign extends through EAX.
  EXPECT_EQ(c.g_eax, 0xFFFFFF85u);
  // The count is still 2 because the kind -1 path returns before it walks the registry.
  EXPECT_EQ(get_->count(), 2u);
  // The registry count is compared as signed, so -1 means no iterations and a sum of 0.
  st32(guest_data::SmallObjectRegistryCount, 0xFFFFFFFFu);
  EXPECT_EQ(call_this(GameProgress_CountItem, kRec, 5u), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(CollectionTalliesTest, AKindReachingTenShowsItsMessageOnce) {
  registry(8);
  // Eight objects with 2 each make 16, past the threshold of 10. Kind 5 has index 3, hence bit 0x8
  // and message 0x2800073A + 3.
  for (uint32_t i = 0; i < 8; ++i) kind_count(i, 5, 2);
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(ld16(guest_data::MenuUnlockBits), 0x8u);
  ASSERT_EQ(message_->count(), 1u);
  EXPECT_EQ(message_->call(0).ecx, kScreen);
  EXPECT_EQ(message_->call(0).args[0], 0x2800073Du);
  EXPECT_EQ(message_->call(0).arg_f32(1), 300.0f);
  EXPECT_EQ(ld8(kRec + 89), 0x8u);
  // Every object is asked for all eight kinds, so 8 * 8 reads.
  EXPECT_EQ(get_->count(), 64u);
  // The word's bit is set on every check, the message only once.
  st16(guest_data::MenuUnlockBits, 0x100);
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(ld16(guest_data::MenuUnlockBits), 0x108u);
  EXPECT_EQ(message_->count(), 1u);
  EXPECT_EQ(completion_->count(), 0u);
}

// The threshold is tested on the wrapped byte after all objects are added, so a large true sum can
// fall below 10.
TEST_F(CollectionTalliesTest, ByteTotalsWrap) {
  registry(3);
  kind_count(0, 4, 200);
  kind_count(1, 4, 100);  // 300: 44 in the byte total, still a milestone
  kind_count(0, 9, 250);
  kind_count(2, 9, 10);   // 260: 4, not one
  kind_count(2, 2, 9);    // 9: not one
  EXPECT_EQ(check(), 0);
  // Only kind 4, index 2, passes: bit 0x4 and message 0x2800073A + 2.
  EXPECT_EQ(ld16(guest_data::MenuUnlockBits), 0x4u);
  ASSERT_EQ(message_->count(), 1u);
  EXPECT_EQ(message_->call(0).args[0], 0x2800073Cu);
}

TEST_F(CollectionTalliesTest, CompletionTotalPausesAndSetsTheFlagOnEveryCheck) {
  // An empty registry means no counter reads, which leaves just the completion calls in the log.
  registry(0);
  total_->returns(99);
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(completion_->count(), 0u);
  total_->returns(100);
  // The second round proves that nothing remembers the completion, unlike the kind messages with
  // their shown bits.
  for (int n = 1; n <= 2; ++n) {
    clear_calls();
    EXPECT_EQ(check(), 0);
    EXPECT_EQ(call_log(), (std::vector<std::string>{"ComputeTotal", "ShowText264", "GameState_Pause", "SetProgressFlag"}));
  }
  EXPECT_EQ(completion_->call(0).ecx, kScreen);
  EXPECT_EQ(completion_->call(0).args[0], 0x280005DEu);
  EXPECT_EQ(completion_->call(0).arg_f32(1), 300.0f);
  EXPECT_EQ(completion_->call(0).arg_f32(2), 180.0f);
  EXPECT_EQ(pause_->call(0).ecx, guest_data::GameState);
  EXPECT_EQ(pause_->call(0).args[0], 0u);
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x44000194u);
  // A negative total is below 100.
  total_->returns(0xFFFFFF00u);
  clear_calls();
  EXPECT_EQ(check(), 0);
  EXPECT_EQ(call_log(), std::vector<std::string>{"ComputeTotal"});
}

TEST_F(CollectionTalliesTest, FlagObjectAtCharacterThenTransition) {
  auto& transition = fake(guest_addr::GameState_TransitionTo43ace8, "Transition").returns(0x77);
  st32(object(0) + 148, 0x10);
  find_->returns(object(0));
  EXPECT_EQ(call_std(FlagSmallObjectAtCharacter), 0);
  // Bit 0x2 is added and the 0x10 already present survives.
  EXPECT_EQ(ld32(object(0) + 148), 0x12u);
  ASSERT_EQ(transition.count(), 1u);
  EXPECT_EQ(transition.call(0).ecx, guest_data::GameState);
  // The transition is reached by a jump, so its EAX passes through to the caller unchanged.
  EXPECT_EQ(c.g_eax, 0x77u);
  find_->returns(0);
  // Without an object the marking is skipped, yet the transition still runs.
  EXPECT_EQ(call_std(FlagSmallObjectAtCharacter), 0);
  EXPECT_EQ(transition.count(), 2u);
}

}  // namespace collection_tallies_test
