/*
 * Drives the counting trial object's guest functions one at a time against faked callees and
 * checks the words they leave in guest memory. The fixture sets the game clock to 4.0 and stores
 * kScreen as the in-game screen, which activation and update must find through that global. A call
 * helper's result is the number of argument bytes the routine pops, so 16 goes with four arguments
 * and 0 with none, while the routine's own answer is read from EAX. The limit at +392 links the
 * two main tests: activation derives a record field from it, and update compares the current count
 * with it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/game_screen_objects_1.h"

namespace counting_trial_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScreen = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kVt = 0x5E0000;
constexpr uint32_t kSlot59 = 0x5E1000;

class CountingTrialTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::GameClock, {4.0f});
    st32(guest_data::GameStateInGameScreen, kScreen);
  }
};

TEST_F(CountingTrialTest, ConstructAndCreate) {
  std::vector<uint32_t> vtables;
  auto& ctor = fake(guest_addr::SmallObject_ctor, "Ctor").returns(kObj);
  // The vtable word is sampled inside the fake, because a check after the call could not show that
  // the constructor stores its table before it resets the link.
  auto& reset = fake(guest_addr::SmallObject_ResetLink, "ResetLink").does(
      [&](GuestContext& g, const FakeCall&) { vtables.push_back(ld32(g.g_ecx)); });
  // The word at the FS base heads the x86 exception handler chain. Its value is kept here so the
  // test can show that the constructor restores the chain on return.
  uint32_t fs0 = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(CountingTrialObject_Construct, kObj, 0x01000092u, 1u, 8u, 0x01000093u), 16);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  EXPECT_EQ(reset.call(0).ecx, kObj);
  EXPECT_EQ(vtables, (std::vector<uint32_t>{guest_data::CountingTrialObject_vtable}));
  // The four arguments do not land in address order: the first goes to +220, the second and third
  // to +140 and +144, and the fourth to +224.
  EXPECT_EQ(ld32(kObj + 220), 0x01000092u);
  EXPECT_EQ(ld32(kObj + 140), 1u);
  EXPECT_EQ(ld32(kObj + 144), 8u);
  EXPECT_EQ(ld32(kObj + 224), 0x01000093u);
  // The pair is a zero followed by the clock value 4.0 from SetUp, so a constructor that skipped
  // the clock would fail here.
  EXPECT_EQ(floats_at(kObj + 336, 2), (std::vector<float>{0.0f, 4.0f}));
  EXPECT_EQ(ld32(c.g_fs_base), fs0);

  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  EXPECT_EQ(call_std(CountingTrialObject_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(alloc.call(0).args[0], 428u);
  EXPECT_EQ(ld32(kObj), guest_data::CountingTrialObject_vtable);
  EXPECT_EQ(reset.count(), 1u);  // the creator does not reset the link
  // With no memory the creator must answer 0 and leave the constructor alone. The count of 2 below
  // is the direct construction plus the one successful creation.
  alloc.returns(0);
  EXPECT_EQ(call_std(CountingTrialObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.count(), 2u);
}

TEST_F(CountingTrialTest, GettersReadTheScreenRecord) {
  // Two different values make a swap of the +24 and +28 getters visible.
  st32(guest_data::CountingTrialScreenRecord + 24, 0x1111);
  st32(guest_data::CountingTrialScreenRecord + 28, 0x2222);
  EXPECT_EQ(call_this(CountingTrialObject_GetRecordWord24, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x1111u);
  EXPECT_EQ(call_this(CountingTrialObject_GetRecordWord28, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x2222u);
  // This getter answers an address inside the record, not the word stored there.
  EXPECT_EQ(call_this(CountingTrialObject_GetRecordPart32, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::CountingTrialScreenRecord + 32);
  EXPECT_EQ(call_this(CountingTrialObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::CountingTrialObject_TypeDescriptor);
}

TEST_F(CountingTrialTest, Enter) {
  auto& texts = fake(guest_addr::SmallObject_ResetTextIds, "Texts");
  EXPECT_EQ(call_this(CountingTrialObject_Enter, kObj), 0);
  EXPECT_EQ(texts.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 352), 0x280000ADu);
  EXPECT_EQ(ld32(kObj + 356), 0x280000AEu);
  EXPECT_EQ(ld32(kObj + 360), 0x280000AFu);
  EXPECT_EQ(ld32(kObj + 384), 0x4400000Eu);
  EXPECT_EQ(ld32(guest_data::CreatureSearchArgument), 2u);
  EXPECT_EQ(ld32(kObj + 320), 0xFFFFFFFFu);
}

// A positive limit is stored less one and sets flag 0x40: limit 5 turns flags 0x01 into 0x41 and
// stores 4. Limits 0 and -3 leave the record's flags and the old 0x99 as they were.
TEST_F(CountingTrialTest, ActivateInstallsTheRecord) {
  uint32_t rec = guest_data::CountingTrialScreenRecord;
  auto& base = fake(guest_addr::TrialObject_ActivateWithScreen, "Base");
  struct Case {
    int32_t limit;
    uint32_t want_flags, want_limit;
  } cases[] = {{5, 0x41, 4}, {0, 0x01, 0x99}, {-3, 0x01, 0x99}};
  for (const Case& k : cases) {
    // The record is one global shared by the cases, so both words are seeded again or the 0x41 and
    // 4 of the first case would leak into the next.
    st32(rec + 16, 0x01);
    st32(rec + 20, 0x99);
    st32(kObj + 392, static_cast<uint32_t>(k.limit));
    EXPECT_EQ(call_this(CountingTrialObject_Activate, kObj), 0);
    EXPECT_EQ(ld32(rec + 16), k.want_flags);
    EXPECT_EQ(ld32(rec + 20), k.want_limit);
  }
  EXPECT_EQ(ld32(kScreen + 692), rec);
  EXPECT_EQ(ld32(kScreen + 696), 1u);
  EXPECT_EQ(ld32(kScreen + 600), 10u);
  EXPECT_EQ(ld32(kScreen + 604), 10u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  // The base step sees the test's own return address, which shows that activation ends in a jump
  // to it and not in a nested call.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
}

// Slot 59 is called while the count is below the limit of 3, so 2 calls it and 3 and 4 do not. The
// comparison is signed: -1 calls it too, though as an unsigned word it would be the largest value.
TEST_F(CountingTrialTest, UpdateComparesTheCountWithTheLimit) {
  st32(kObj, kVt);
  // Slots are four bytes wide, so slot 59 lies at +236 of the test vtable.
  st32(kVt + 4 * 59, kSlot59);
  auto& slot = fake(kSlot59, "Limit");
  auto& count = fake(guest_addr::ScreenGroup_ListEntryWord4, "Count");
  fake(guest_addr::SmallObject_SumChildValues, "Sum").returns(21);
  fake(guest_addr::SmallObject_UpdateChildTimers, "Timers").returns(12);
  auto& base = fake(guest_addr::SmallObject_StartWithId, "Base");
  st32(kObj + 392, 3);
  struct Case {
    int32_t count;
    bool calls;
  } cases[] = {{2, true}, {3, false}, {4, false}, {-1, true}};
  for (const Case& k : cases) {
    // Recorded calls are dropped before each case, so the count below belongs to this case alone.
    slot.clear();
    count.returns(static_cast<uint32_t>(k.count));
    EXPECT_EQ(call_this(CountingTrialObject_Update, kObj), 0);
    EXPECT_EQ(base.calls().back().ret, kTestReturn);  // continues in the start step
    EXPECT_EQ(slot.count(), k.calls ? 1u : 0u) << k.count;
  }
  EXPECT_EQ(count.call(0).ecx, kScreen);
  EXPECT_EQ(ld32(kScreen + 604), 21u);
  EXPECT_EQ(ld32(kScreen + 600), 12u);
  EXPECT_EQ(base.call(0).ecx, kObj);
}

TEST_F(CountingTrialTest, LinkRecord) {
  auto& link = fake(guest_addr::SmallObject_LinkRecordTo396, "Link").pops(8).returns(kRecord);
  auto& member = fake(guest_addr::SmallObject_CallMember240WithId, "Member").pops(12).returns(0x77);
  // Bit 4 is set beforehand so that 0x11 afterwards proves bit 0 was added to the word and did not
  // replace it.
  st32(kRecord + 56, 0x10);
  EXPECT_EQ(call_this(CountingTrialObject_LinkRecord, kObj, 0x600000u, 0x610000u), 8);
  EXPECT_EQ(c.g_eax, kRecord);
  EXPECT_EQ(link.call(0).ecx, kObj);
  EXPECT_EQ(link.call(0).args[0], 0x600000u);
  EXPECT_EQ(link.call(0).args[1], 0x610000u);
  EXPECT_EQ(ld32(kRecord + 40), 3u);
  EXPECT_EQ(ld32(kRecord + 56), 0x11u);
  EXPECT_EQ(ld32(kRecord + 60), 0x4100006Bu);
  EXPECT_EQ(member.call(0).args[0], 0x4100006Bu);
  EXPECT_EQ(member.call(0).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(member.call(0).args[2], 0xFFFFFFFFu);
  // The member call's answer, 0x77, must end up in the linked record, while EAX still carries the
  // record itself.
  EXPECT_EQ(ld32(kRecord + 156), 0x77u);
}

TEST_F(CountingTrialTest, SyncKeyPairStub) {
  auto& sync = fake(guest_addr::SmallObject_SyncKeyPair, "Sync").returns(3);
  EXPECT_EQ(call_this(CountingTrialObject_SyncKeyPairStub, kObj), 0);
  EXPECT_EQ(sync.call(0).ecx, kObj);
  EXPECT_EQ(c.g_eax, 3u);
}

}  // namespace counting_trial_object_test
