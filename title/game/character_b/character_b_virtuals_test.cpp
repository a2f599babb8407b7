/*
 * Checks character B's short routines against guest memory filled by hand, with fakes in place of
 * the guest functions they call. The tests compare the byte count a routine pops, the calls its
 * fakes recorded and the words left in memory. The segment tests share one layout: four 32-byte
 * records from +1372 and the pair count at +1500, which capture sets and submission counts down to
 * zero. The guard test runs enter and then leave on one character, so its second half depends on
 * the flags left by the first.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"

namespace character_b_virtuals_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kOwnerVtable = 0x561000;
constexpr uint32_t kSubmitFn = 0x562000;
constexpr uint32_t kOut = 0x570000;

class CharacterBVirtualsTest : public GuestTest {
 protected:
  // Character_GetModelPointById: writes (id, id + 1, id + 2, id + 3) for the ids in `found`.
  FakeGuestFunction& points_fake(std::vector<uint32_t> found) {
    // The list is captured by value because the fake runs later, after this helper's parameter is
    // gone.
    return fake(guest_addr::Character_GetModelPointById, "Point").pops(12).does(
        [found](GuestContext& g, const FakeCall& k) {
          bool hit = false;
          for (uint32_t id : found) hit = hit || id == k.args[0];
          if (hit) {
            for (uint32_t i = 0; i < 4; ++i) st32(k.args[2] + 4 * i, k.args[0] + i);
          }
          g.g_eax = hit ? 1u : 0u;
        });
  }
  // Four consecutive integers identify the source point, so a copy of the wrong point fails at its
  // first word. The words at +16 to +24 go unchecked, as the store leaves them alone.
  void expect_record(uint32_t at, uint32_t id) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(at + 4 * i), id + i) << std::hex << at;
    EXPECT_EQ(ld32(at + 28), 0x60003FFFu);
  }
};

constexpr uint32_t kP1 = 0x10000014u, kP2 = 0x10000013u, kP3 = 0x10000025u;

TEST_F(CharacterBVirtualsTest, CaptureMode0StoresOnePairFromP2ToP1) {
  auto& points = points_fake({kP1, kP2, kP3});
  EXPECT_EQ(call_this(CharacterB_CaptureModelSegments, kChar, 0u), 4);
  ASSERT_EQ(points.calls().size(), 3u);
  const uint32_t order[] = {kP1, kP2, kP3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(points.calls()[i].args[0], order[i]);
    EXPECT_EQ(points.calls()[i].args[1], 0u);
    EXPECT_EQ(points.calls()[i].ecx, kChar);
  }
  expect_record(kChar + 1372, kP2);
  expect_record(kChar + 1404, kP1);
  // The third record keeps its zero, since mode 0 writes two records only.
  EXPECT_EQ(ld32(kChar + 1436), 0u);
  EXPECT_EQ(ld32(kChar + 1500), 1u);
}

TEST_F(CharacterBVirtualsTest, CaptureMode1StoresTwoPairsThroughP3) {
  points_fake({kP1, kP2, kP3});
  EXPECT_EQ(call_this(CharacterB_CaptureModelSegments, kChar, 1u), 4);
  expect_record(kChar + 1372, kP2);
  expect_record(kChar + 1404, kP3);
  expect_record(kChar + 1436, kP1);
  expect_record(kChar + 1468, kP3);
  EXPECT_EQ(ld32(kChar + 1500), 2u);
}

TEST_F(CharacterBVirtualsTest, CaptureStopsAtAMissingPointOrAnUnknownMode) {
  struct Case { std::vector<uint32_t> found; uint32_t mode; size_t calls; };
  // The lookups end at the first miss: without P2 the second call is the last, without P3 all
  // three are made. Mode 2 finds every point and still stores nothing.
  const Case cases[] = {{{kP1, kP3}, 0, 2}, {{kP1, kP2}, 1, 3}, {{}, 0, 1}, {{kP1, kP2, kP3}, 2, 3}};
  for (const Case& k : cases) {
    // The 132 bytes are the four records plus the pair count (4 * 32 + 4), so the pattern shows
    // that neither a record nor the count was written.
    guest_fill(kChar + 1372, 0xAB, 132);
    auto& points = points_fake(k.found);
    EXPECT_EQ(call_this(CharacterB_CaptureModelSegments, kChar, k.mode), 4);
    EXPECT_EQ(points.calls().size(), k.calls);
    for (uint32_t off = 0; off < 132; off += 4) EXPECT_EQ(ld32(kChar + 1372 + off), 0xABABABABu);
  }
}

TEST_F(CharacterBVirtualsTest, CaptureForModeUsesTheModeWordAndAnswersOne) {
  points_fake({kP1, kP2, kP3});
  st32(kChar + 4940, 1);
  c.g_eax = 0;
  EXPECT_EQ(call_this(CharacterB_CaptureSegmentsForMode, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 1500), 2u);
}

TEST_F(CharacterBVirtualsTest, SubmitHandsEachPairToTheCameraOwner) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  put_object(kOwner, kOwnerVtable);
  st32(kOwnerVtable + 4 * 27, kSubmitFn);
  std::vector<uint32_t> counts;
  auto& submit = fake(kSubmitFn, "Submit").pops(8).does(
      [&counts](GuestContext&, const FakeCall&) { counts.push_back(ld32(kChar + 1500)); });
  st32(kChar + 1500, 2);
  EXPECT_EQ(call_this(CharacterB_SubmitSegments, kChar), 0);
  ASSERT_EQ(submit.calls().size(), 2u);
  EXPECT_EQ(submit.calls()[0].ecx, kOwner);
  EXPECT_EQ(submit.calls()[0].args[0], kChar + 1372);
  EXPECT_EQ(submit.calls()[0].args[1], kChar + 1404);
  // The index moves on by one record per pair, not two, so the second call starts at the record
  // that ended the first. After a mode 1 capture this gives P2 to P3 and then P3 to P1.
  EXPECT_EQ(submit.calls()[1].args[0], kChar + 1404);
  EXPECT_EQ(submit.calls()[1].args[1], kChar + 1436);
  // The fake sees 2 and then 1 because the count drops only after the call returns.
  EXPECT_EQ(counts, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(ld32(kChar + 1500), 0u);

  // Nothing waiting: no call.
  EXPECT_EQ(call_this(CharacterB_SubmitSegments, kChar), 0);
  EXPECT_EQ(submit.calls().size(), 2u);
}

TEST_F(CharacterBVirtualsTest, SubmitReadsTheCountAgainAfterEveryCall) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  put_object(kOwner, kOwnerVtable);
  st32(kOwnerVtable + 4 * 27, kSubmitFn);
  // The consumer clears the count itself: the loop stops after its one call.
  auto& submit = fake(kSubmitFn, "Submit").pops(8).does(
      [](GuestContext&, const FakeCall&) { st32(kChar + 1500, 1); });
  // The fake's 1 replaces this 2 during the first call; the loop reads it back, stores 1 - 1 = 0
  // and stops. A count kept from before the call would give 2 - 1 = 1 and a second call.
  st32(kChar + 1500, 2);
  call_this(CharacterB_SubmitSegments, kChar);
  EXPECT_EQ(submit.calls().size(), 1u);
  EXPECT_EQ(ld32(kChar + 1500), 0u);
}

TEST_F(CharacterBVirtualsTest, StateToggleRemovesEmittersOnlyForLeaveModeZero) {
  struct Case { uint32_t mode; bool removes; };
  // Only the low byte of the leave mode decides: 0x100 has a zero low byte and removes the
  // emitters, 0x101 does not. The toggle still receives the full word.
  const Case cases[] = {{0, true}, {0x100, true}, {1, false}, {0x101, false}};
  for (const Case& k : cases) {
    clear_calls();
    auto& toggle = fake(guest_addr::Character_SetStateToggleFlag8, "Toggle").pops(8);
    fake(guest_addr::CharacterB_RemoveKeyedEmitters, "Remove");
    EXPECT_EQ(call_this(CharacterB_SetStateToggleFlag8, kChar, k.mode, 33u), 8);
    EXPECT_EQ(toggle.calls()[0].args[0], k.mode);
    EXPECT_EQ(toggle.calls()[0].args[1], 33u);
    EXPECT_EQ(call_log(), k.removes ? (std::vector<std::string>{"Toggle", "Remove"})
                                    : (std::vector<std::string>{"Toggle"}));
  }
}

TEST_F(CharacterBVirtualsTest, FixedParams) {
  EXPECT_EQ(call_std(CharacterB_GetFixedParams, kOut, kOut + 4, kOut + 8, kOut + 12), 16);
  EXPECT_EQ(ldf32(kOut), 2.0f);
  EXPECT_EQ(ldf32(kOut + 4), 7.0f);
  EXPECT_EQ(ld32(kOut + 8), 0xBF490FDBu);
  EXPECT_EQ(ldf32(kOut + 12), -0.78539819f);
}

TEST_F(CharacterBVirtualsTest, TryEnterState87OnlyWithAZeroArgument) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  // The refusal calls no fake, so AL can drop from 0xFF only if the routine writes it.
  c.g_eax = 0xFF;
  EXPECT_EQ(call_this(CharacterB_TryEnterState87, kChar, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(set.calls().empty());
  EXPECT_EQ(call_this(CharacterB_TryEnterState87, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(set.calls().size(), 1u);
  EXPECT_EQ(set.calls()[0].args[0], 87u);
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(set.calls()[0].args[2], 1u);
}

TEST_F(CharacterBVirtualsTest, GuardedStretchOpensAndCloses) {
  auto& set = fake(guest_addr::Character_SetBehaviourState, "Set").pops(12).does(
      [](GuestContext&, const FakeCall&) {});
  // Each flag word starts with an unrelated bit that must survive: 0x1 | 0x10 = 0x11 and 0x40 |
  // 0x200 = 0x240.
  st32(kChar + 1356, 0x1);
  st32(kChar + 1360, 0x40);
  EXPECT_EQ(call_this(CharacterB_EnterState3Guarded, kChar, 0x77u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0x11u);
  EXPECT_EQ(ld32(kChar + 1360), 0x240u);
  EXPECT_EQ(set.calls()[0].args[0], 3u);
  EXPECT_EQ(set.calls()[0].args[1], 0u);
  EXPECT_EQ(set.calls()[0].args[2], 0u);

  clear_calls();
  std::vector<uint32_t> flags_at_consume;
  fake(guest_addr::Character_SetBehaviourState, "Set").pops(12);
  auto& consume = fake(guest_addr::Character_ConsumeAction, "Consume").pops(4).does(
      [&](GuestContext&, const FakeCall&) { flags_at_consume.push_back(ld32(kChar + 1356)); });
  auto& suppress = fake(guest_addr::Character_SuppressAllActions, "Suppress").does(
      [&](GuestContext&, const FakeCall&) { flags_at_consume.push_back(ld32(kChar + 1356)); });
  // Leaving starts from 0x11: clearing 0x10 gives the 0x1 seen by the consume fake, and setting
  // 0x80 gives the 0x81 seen by the suppress fake. The argument 0x77 is popped and not used.
  EXPECT_EQ(call_this(CharacterB_LeaveGuardToState1, kChar, 0x77u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Set", "Consume", "Suppress"}));
  EXPECT_EQ(consume.calls()[0].args[0], 0u);
  EXPECT_EQ(suppress.calls()[0].ecx, kChar);
  // Input is blocked after the action is taken and before every action is suppressed.
  EXPECT_EQ(flags_at_consume, (std::vector<uint32_t>{0x1u, 0x81u}));
  EXPECT_EQ(ld32(kChar + 1356), 0x81u);
  EXPECT_EQ(ld32(kChar + 1360), 0x40u);
  EXPECT_EQ(ldf32(kChar + 1828), 150.0f);
}

}  // namespace character_b_virtuals_test
