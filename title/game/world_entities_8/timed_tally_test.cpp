/*
 * Pins down an object that waits for a start message, counts further messages up to a target and
 * either completes or, in its timed form, gives up when the clock on the screen object runs out.
 * The tests run the guest functions against guest memory and fake callees, then read back raw
 * offsets. Stage word +964 drives it: 0 waits, 1 starts, 2 counts, 3 handles the time-out and goes
 * back to 0, 4 reports success and 5 rests. Setup picks stage 0 or 4, OnMessage moves 0 to 1 and
 * counts at +1036, Update does the rest.
 */
#include <gtest/gtest.h>

#include <limits>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_world_entities_8.h"

namespace timed_tally_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kLinked = 0x610000;  // linked objects, 0x100 apart
constexpr uint32_t kLinkedScene = 0x618000;

// Gives each test an object with a resource node at +16 and a screen object in the global slot.
// Tests of the absent case overwrite +16 or that slot with 0 themselves.
class TimedTallyTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 16, kNode);
    st32(guest_data::GameStateInGameScreen, kScreen);
    uint32_t base = guest_addr::TimedTallyObject_Update;
    // Update dispatches through a table in guest memory, so the fixture must supply its four
    // words, all addresses inside Update. The first word serves stage 1 and the last stage 4.
    put_words(guest_data::TimedTallyObject_Update_JumpTable, {base + 0x1B, base + 0x68, base + 0xEB, base + 0x126});
    stf32(guest_data::FloatZero, 0.0f);
  }
  // Linked objects in the slots whose bit is set in `present`; each has a scene object.
  FakeGuestFunction& place_links(uint32_t present) {
    auto& data = fake(guest_addr::RegisteredObject_GetResourceData, "GetResourceData").pops(8).does(
        [present](GuestContext& g, const FakeCall& f) {
          // The first argument is the slot index. With `present` 0b100101, slot 2 yields kLinked +
          // 0x200 and slot 1 yields 0, which stands for an empty slot.
          g.g_eax = (present >> f.args[0]) & 1u ? kLinked + 0x100 * f.args[0] : 0u;
        });
    // All six objects are laid out whatever the mask says; the mask decides which of them the fake
    // hands back. The first float at scene +200 is the slot index, so a position passed on to an
    // effect tells which link it came from.
    for (uint32_t i = 0; i < 6; ++i) {
      put_object(kLinked + 0x100 * i, kLinkedVtable);
      st32(kLinked + 0x100 * i + 4, kLinkedScene + 0x400 * i);
      put_floats(kLinkedScene + 0x400 * i + 200, {float(i), 2.0f, 3.0f, 1.0f});
    }
    return data;
  }
  uint32_t stage() { return ld32(kObject + 964); }
};

// --- construction -------------------------------------------------------------------------------

TEST_F(TimedTallyTest, ConstructorStoresTheDefaults) {
  // Fills 1100 bytes, more than the object's 1044, so the zeros checked below must come from the
  // constructor, and a store into the word just past the end would spoil the pattern checked at
  // +1044.
  guest_fill(kBlock, 0x5A, 1100);
  stf32(guest_data::GameClock, 12.5f);
  auto& base = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
  EXPECT_EQ(call_this(TimedTallyObject_Construct, kBlock), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(base.count(), 1u);
  EXPECT_EQ(ld32(kBlock), guest_data::TimedTallyObject_vtable);
  EXPECT_EQ(ld32(kBlock + 956), 2u);
  EXPECT_EQ(ld32(kBlock + 1020), 0u);
  EXPECT_EQ(ldf32(kBlock + 1024), 12.5f);
  EXPECT_EQ(ldf32(kBlock + 1028), 6.0f);
  EXPECT_EQ(ld32(kBlock + 1032), 0u);
  EXPECT_EQ(ld32(kBlock + 1036), 0u);
  EXPECT_EQ(ld32(kBlock + 1040), 0u);
  EXPECT_EQ(ld32(kBlock + 1044), 0x5A5A5A5Au);
}

// The four creators share the size, the defaults and the result on failure, and differ in the
// table left at +0. The B pair runs the same base constructor, so its table is what tells the two
// classes apart.
TEST_F(TimedTallyTest, CreatorsAllocateConstructAndChooseTheirTable) {
  struct Case {
    GuestFn fn;
    uint32_t vtable;
  } cases[] = {{TimedTallyObject_Create, guest_data::TimedTallyObject_vtable},
               {TimedTallyObject_CreateAlias, guest_data::TimedTallyObject_vtable},
               {TimedTallyObjectB_Create, guest_data::TimedTallyObjectB_vtable},
               {TimedTallyObjectB_CreateAlias, guest_data::TimedTallyObjectB_vtable}};
  for (const auto& k : cases) {
    clear_calls();
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1044u);
    EXPECT_EQ(alloc.call(0).args[1], 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ldf32(kBlock + 1028), 6.0f);
    EXPECT_EQ(ld32(kBlock + 956), 2u);

    // A failed allocation must come back as 0 without running the constructor, which would
    // otherwise write its fields from address 0 upwards.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& ctor = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.count(), 0u);
  }
}

// The object starts with the B table, so finding the plain table afterwards proves that the
// destructor writes it. Both display bytes start at 1 to show that they are cleared.
TEST_F(TimedTallyTest, DestructorTakesTheDisplayOffAndEndsInTheBaseDestructor) {
  expect_deleting_dtor(TimedTallyObject_DeletingDtor, guest_addr::MemFree, [&] {
    st8(kScreen + 586, 1);
    st8(kScreen + 582, 1);
    fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
    put_object(kObject, guest_data::TimedTallyObjectB_vtable);
    return kObject;
  }, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld8(kScreen + 586), 0u);
    EXPECT_EQ(ld8(kScreen + 582), 0u);
    EXPECT_EQ(ld32(self), guest_data::TimedTallyObject_vtable);
    ASSERT_GE(call_log().size(), 1u);
    EXPECT_EQ(call_log()[0], "GameObject_Destruct");
  });
}

TEST_F(TimedTallyTest, DestructorWithoutAScreenObjectWritesNothingLow) {
  st32(guest_data::GameStateInGameScreen, 0);
  // With a null screen pointer, an unchecked store to +582 or +586 would land on these low
  // addresses, so marker bytes there reveal it.
  st8(582, 0x77);
  st8(586, 0x77);
  auto& base = fake(guest_addr::GameObject_Destruct, "GameObject_Destruct");
  EXPECT_EQ(call_this(TimedTallyObject_Destruct, kObject), 0);
  EXPECT_EQ(ld8(582), 0x77u);
  EXPECT_EQ(ld8(586), 0x77u);
  ASSERT_EQ(base.count(), 1u);
  EXPECT_EQ(base.call(0).ecx, kObject);
}

// --- counting the links -------------------------------------------------------------------------

TEST_F(TimedTallyTest, CountLinksFollowsTheChainWithoutCountingTheStart) {
  // Bit 0x2 of the flags at +952 selects chain mode, where the count follows child 0 of each node
  // instead of looking at the six slots.
  st32(kObject + 952, 0x2);
  st32(kObject + 1040, 1);  // added to, not replaced
  auto& child = fake(guest_addr::ResourceNode_GetChild, "ResourceNode_GetChild").pops(4).does(
      [](GuestContext& g, const FakeCall& f) { g.g_eax = f.ecx < kNode + 3 ? f.ecx + 1 : 0u; });
  EXPECT_EQ(call_this(TimedTallyObject_CountLinks, kObject), 0);
  EXPECT_EQ(c.g_eax, 4u);  // nodes +1, +2, +3 reached
  EXPECT_EQ(ld32(kObject + 1040), 4u);
  // Three nodes take four calls, because the last call returns 0 and ends the walk. With the 1
  // already stored, the total is 1 + 3 = 4.
  ASSERT_EQ(child.count(), 4u);
  EXPECT_EQ(child.call(0).ecx, kNode);
  EXPECT_EQ(child.call(0).args[0], 0u);
}

// Without the chain bit the slots are asked in order, and an index of 0xFFFFFFFF means empty. If
// slot 3 is the first empty one, four calls are made and 3 is counted; slots 4 and 5 are not
// looked at. With none empty the count stops at 6.
TEST_F(TimedTallyTest, CountLinksStopsAtTheFirstEmptySlot) {
  struct Case {
    int32_t first_empty;  // -1: none
    uint32_t expected;
  } cases[] = {{0, 0}, {3, 3}, {-1, 6}};
  for (const auto& k : cases) {
    st32(kObject + 1040, 0);
    auto& idx = fake(guest_addr::RegisteredObject_GetResourceChildIndex, "GetChildIndex").pops(4).does(
        [&](GuestContext& g, const FakeCall& f) {
          g.g_eax = static_cast<int32_t>(f.args[0]) == k.first_empty ? 0xFFFFFFFFu : 7u;
        });
    call_this(TimedTallyObject_CountLinks, kObject);
    EXPECT_EQ(c.g_eax, k.expected);
    EXPECT_EQ(idx.count(), k.first_empty < 0 ? 6u : static_cast<uint32_t>(k.first_empty) + 1);
  }
}

// --- set-up -------------------------------------------------------------------------------------

TEST_F(TimedTallyTest, SetupNormalisesTheStateAndPicksTheStage) {
  // Odd input states become 1 and start at stage 4, so the next update completes them at once;
  // even ones become 2 and wait at stage 0. For example 3 and 0x41 give 1, while 0 and 0xFFFFFFF6
  // give 2.
  struct Case {
    uint32_t state_in, state_out, stage;
  } cases[] = {{0, 2, 0}, {1, 1, 4}, {2, 2, 0}, {3, 1, 4}, {0xFFFFFFF6u, 2, 0}, {0x41, 1, 4}};
  // Without a resource node there are no placement values to read, so the flags stay as the test
  // sets them and the state rule is seen alone.
  st32(kObject + 16, 0);
  for (const auto& k : cases) {
    st32(kObject + 956, k.state_in);
    st32(kObject + 952, 0);
    auto& base = slot_fake(37, "slot37").pops(8);
    fake(guest_addr::RegisteredObject_GetResourceChildIndex, "GetChildIndex").pops(4).returns(0xFFFFFFFFu);
    EXPECT_EQ(call_this(TimedTallyObject_Setup, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObject + 956), k.state_out) << k.state_in;
    EXPECT_EQ(ld32(kObject + 964), k.stage) << k.state_in;
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).args[0], 0u);
    EXPECT_EQ(base.call(0).args[1], 0u);
  }
}

// The placement words are optional: a limit word of 0 leaves the default 6.0 in place, and a flag
// word of 0x44000000 is stored as 0. In the second case 0x41200000 is the bit pattern of 10.0f,
// and the flag word is kept unchanged.
TEST_F(TimedTallyTest, SetupTakesThePlacementValues) {
  struct Case {
    uint32_t limit_word, flag_word;
    float limit;
    uint32_t flag;
  } cases[] = {{0, 0x44000000u, 6.0f, 0}, {0x41200000u, 0x44000007u, 10.0f, 0x44000007u}};
  for (const auto& k : cases) {
    stf32(kObject + 1028, 6.0f);
    // The six words land on node +36 to +56, so the flags are at +36, the limit at +52 and the
    // flag word at +56.
    put_words(kNode + 36, {0x10, 0, 0, 0, k.limit_word, k.flag_word});
    slot_fake(37, "slot37").pops(8);
    fake(guest_addr::RegisteredObject_GetResourceChildIndex, "GetChildIndex").pops(4).returns(0xFFFFFFFFu);
    call_this(TimedTallyObject_Setup, kObject);
    EXPECT_EQ(ld32(kObject + 952), 0x10u);
    EXPECT_EQ(ldf32(kObject + 1028), k.limit);
    EXPECT_EQ(ld32(kObject + 1032), k.flag);
  }
}

TEST_F(TimedTallyTest, SetupSwitchesTheLinksOffOnlyWhenTheLowFlagsAreExactlyFour) {
  // Bits above the low three do not matter: 0x104 & 7 is 4, so it switches off just as 0x4 does.
  // Running it after 0x5 and 0x6 also shows that Setup replaces the word at +952, since leftover
  // bits would make the low three 7.
  for (uint32_t flags : {0x4u, 0x5u, 0x6u, 0x104u}) {
    clear_calls();
    put_words(kNode + 36, {flags});
    slot_fake(37, "slot37").pops(8);
    // Flags 0x6 put the count in chain mode, so the child fake has to return 0 to end that walk.
    fake(guest_addr::ResourceNode_GetChild, "GetChild").pops(4).returns(0);
    fake(guest_addr::RegisteredObject_GetResourceChildIndex, "GetChildIndex").pops(4).returns(0xFFFFFFFFu);
    auto& data = place_links(0b100101);
    auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
    auto& link = slot_fake(120, "link120", kLinkedVtable, kLinkedSlotCode).pops(4);
    call_this(TimedTallyObject_Setup, kObject);
    bool off = (flags & 7) == 4;
    // All six slots are asked although three are empty. Unlike the count, switching skips a gap
    // and goes on, which is how slot 5 is still reached.
    EXPECT_EQ(data.count(), off ? 6u : 0u) << flags;
    if (!off) continue;
    EXPECT_EQ(data.call(0).args[1], 1u);
    ASSERT_EQ(notify.count(), 3u);
    const uint32_t slots[] = {0, 2, 5};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(notify.call(i).ecx, guest_data::ListenerRegistry);
      EXPECT_EQ(notify.call(i).args[0], kObject);
      EXPECT_EQ(notify.call(i).args[1], 0x400u);
      EXPECT_EQ(notify.call(i).args[2], slots[i]);
      EXPECT_EQ(link.call(i).ecx, kLinked + 0x100 * slots[i]);
      EXPECT_EQ(link.call(i).args[0], 0u);
    }
  }
}

// --- switching the links ------------------------------------------------------------------------

TEST_F(TimedTallyTest, SwitchLinksNotifiesSwitchesAndMakesEffects) {
  // Switching on sends message 0x200 and switching off sends 0x400. With effects wanted, each
  // direction has its own object type; with effects at 0 the links are still notified and switched
  // but nothing is created.
  struct Case {
    uint32_t on, effects, message, effect;
  } cases[] = {{1, 1, 0x200, 0x040001EA}, {0, 1, 0x400, 0x040001EB}, {1, 0, 0x200, 0}};
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 952, 0x4);
    st32(kObject + 856, 0x01000033);
    place_links(0b000011);
    // This has to follow place_links, which writes the scene pointer of all six objects again on
    // each pass. A link without a scene object has no position to put an effect at, so it is
    // switched without one.
    st32(kLinked + 0x100 + 4, 0);  // the second linked object has no scene object
    auto& notify = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
    auto& link = slot_fake(120, "link120", kLinkedVtable, kLinkedSlotCode).pops(4);
    auto& make = fake(guest_addr::CreateTypedObject, "CreateTypedObject");
    // The byte arguments: only the low byte of each slot counts.
    EXPECT_EQ(call_this(TimedTallyObject_SwitchLinks, kObject, k.on | 0x100u, k.effects | 0x200u), 8);
    // The empty slots 2 to 5 produce no notification, so the count equals the two links present.
    ASSERT_EQ(notify.count(), 2u);
    EXPECT_EQ(notify.call(1).args[1], k.message);
    EXPECT_EQ(notify.call(1).args[2], 1u);
    EXPECT_EQ(link.call(0).args[0], k.on);
    if (k.effects == 0) {
      EXPECT_EQ(make.count(), 0u);
      continue;
    }
    ASSERT_EQ(make.count(), 1u);
    EXPECT_EQ(make.call(0).args[0], 0x01000033u);
    EXPECT_EQ(make.call(0).args[1], k.effect);
    EXPECT_EQ(make.call(0).arg_f32(2), 0.0f);
    EXPECT_EQ(make.call(0).arg_f32(3), 2.0f);
    EXPECT_EQ(make.call(0).arg_f32(4), 3.0f);
    EXPECT_EQ(make.call(0).arg_f32(5), 1.0f);
    EXPECT_EQ(make.call(0).args[6], 0u);
    // Fixes the order for each link: look it up, notify, switch, then create the effect. The
    // second link lacks the create step, and the four trailing lookups are the empty slots.
    EXPECT_EQ((call_log()), (std::vector<std::string>{"GetResourceData", "NotifySlot", "link120", "CreateTypedObject",
                                                      "GetResourceData", "NotifySlot", "link120", "GetResourceData",
                                                      "GetResourceData", "GetResourceData", "GetResourceData"}));
  }
}

// Flags 0x6 hold both the link bit 0x4 and the chain bit 0x2, and the chain bit wins: not even the
// slots are looked up.
TEST_F(TimedTallyTest, SwitchLinksDoesNothingInChainMode) {
  st32(kObject + 952, 0x6);
  auto& data = place_links(0b111111);
  EXPECT_EQ(call_this(TimedTallyObject_SwitchLinks, kObject, 1u, 1u), 8);
  EXPECT_EQ(data.count(), 0u);
}

// --- the timed update ---------------------------------------------------------------------------

TEST_F(TimedTallyTest, StartPutsUpTheTimerDisplay) {
  st32(kObject + 964, 1);
  stf32(kObject + 1028, 9.0f);
  auto& time = fake(guest_addr::ScreenObject_SetScaledFloat568B, "SetTime").pops(4);
  // The check inside the fake fixes an order that the final values cannot show: +582 must still be
  // 0 while the element is being selected, and becomes 1 afterwards.
  auto& select = fake(guest_addr::ScreenGroup_SelectElement, "SelectElement").pops(4).does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld8(kScreen + 582), 0u); });
  EXPECT_EQ(call_this(TimedTallyObject_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(stage(), 2u);
  EXPECT_EQ(ld8(kScreen + 586), 1u);
  EXPECT_EQ(ld8(kScreen + 582), 1u);
  EXPECT_EQ(time.call(0).ecx, kScreen);
  EXPECT_EQ(time.call(0).arg_f32(0), 9.0f);
  EXPECT_EQ(select.call(0).args[0], 5u);
  EXPECT_EQ((call_log()), (std::vector<std::string>{"SetTime", "SelectElement"}));
}

TEST_F(TimedTallyTest, CountingReachesTheTargetOrTimesOut) {
  // The target is tested before the time, so a count of 4 against 3 succeeds even with 0.0 left.
  // Success clears both display bytes and sets the progress flag if the stored word is not 0. A
  // time-out clears +586 but leaves +582 at 1, and sets no flag. Negative zero counts as run out,
  // while NaN does not and the counting goes on.
  struct Case {
    int32_t count, target;
    float time;
    uint32_t flag;
    uint32_t stage;
    uint8_t b586, b582;
    size_t flags_set;
  } cases[] = {
      {3, 3, 1.0f, 0x44000002u, 4, 0, 0, 1},
      {4, 3, 0.0f, 0, 4, 0, 0, 0},
      {-1, 0, 1.0f, 0, 2, 1, 1, 0},  // signed: -1 is below 0
      {2, 3, 0.0f, 0x44000002u, 3, 0, 1, 0},
      {2, 3, -0.0f, 0, 3, 0, 1, 0},
      {2, 3, 0.25f, 0, 2, 1, 1, 0},
      {2, 3, std::numeric_limits<float>::quiet_NaN(), 0, 2, 1, 1, 0},
  };
  for (const auto& k : cases) {
    // All the inputs are written again on each pass, because the update changes the stage and the
    // display bytes.
    clear_calls();
    st32(kObject + 964, 2);
    st32(kObject + 1036, static_cast<uint32_t>(k.count));
    st32(kObject + 1040, static_cast<uint32_t>(k.target));
    st32(kObject + 1032, k.flag);
    stf32(kScreen + 568, k.time);
    st8(kScreen + 586, 1);
    st8(kScreen + 582, 1);
    auto& set = fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
    call_this(TimedTallyObject_Update, kObject);
    EXPECT_EQ(stage(), k.stage) << k.count << " " << k.time;
    EXPECT_EQ(ld8(kScreen + 586), k.b586);
    EXPECT_EQ(ld8(kScreen + 582), k.b582);
    ASSERT_EQ(set.count(), k.flags_set);
    if (k.flags_set != 0) {
      EXPECT_EQ(set.call(0).ecx, guest_data::ProgressFlags);
      EXPECT_EQ(set.call(0).args[0], k.flag);
    }
  }
}

// A time-out is not final: the stage returns to 0 and the count to 0, so a new start message can
// begin another attempt. Message 0x1000 goes out once in both cases, while links are switched off
// with effects just where flag 0x4 is set.
TEST_F(TimedTallyTest, TimeOutSwitchesOffNotifiesAndStartsAgain) {
  for (uint32_t flags : {0x4u, 0x0u}) {
    clear_calls();
    st32(kObject + 952, flags);
    st32(kObject + 964, 3);
    st32(kObject + 1036, 2);
    place_links(0b1);
    fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
    slot_fake(120, "link120", kLinkedVtable, kLinkedSlotCode).pops(4);
    auto& make = fake(guest_addr::CreateTypedObject, "CreateTypedObject");
    auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
    call_this(TimedTallyObject_Update, kObject);
    EXPECT_EQ(stage(), 0u);
    EXPECT_EQ(ld32(kObject + 1036), 0u);
    ASSERT_EQ(all.count(), 1u);
    EXPECT_EQ(all.call(0).args[0], kObject);
    EXPECT_EQ(all.call(0).args[1], 0x1000u);
    EXPECT_EQ(all.call(0).args[2], 0u);
    EXPECT_EQ(make.count(), flags == 4 ? 1u : 0u);
    if (flags == 4) {
      EXPECT_EQ(make.call(0).args[1], 0x040001EBu);
      // The links must be off before the broadcast, so the broadcast is the last call in the log.
      EXPECT_EQ(call_log().back(), "NotifyMaskBits");
    }
  }
}

// Stage 4 sends message 1 once, sets the state at +956 to 1 and moves on to stage 5.
TEST_F(TimedTallyTest, ReachedStageCompletesAndOtherStagesRest) {
  st32(kObject + 964, 4);
  st32(kObject + 956, 2);
  auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
  call_this(TimedTallyObject_Update, kObject);
  EXPECT_EQ(stage(), 5u);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  ASSERT_EQ(all.count(), 1u);
  EXPECT_EQ(all.call(0).args[1], 1u);
  // Values outside 1 to 4 have no table entry. They must return the usual 2 with the stage
  // unchanged and no calls made, and that includes 0xFFFFFFFF.
  for (uint32_t s : {0u, 5u, 6u, 0xFFFFFFFFu}) {
    clear_calls();
    st32(kObject + 964, s);
    EXPECT_EQ(call_this(TimedTallyObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(stage(), s);
    EXPECT_TRUE(call_log().empty());
  }
}

// A count of 0 already satisfies a target of 0, yet no stage is skipped: the updates give 2, then
// 4, then 5, and the completion message goes out once.
TEST_F(TimedTallyTest, ATargetOfZeroCompletesInThreeUpdates) {
  st32(kObject + 964, 1);
  st32(kObject + 1040, 0);
  fake(guest_addr::ScreenObject_SetScaledFloat568B, "SetTime").pops(4);
  fake(guest_addr::ScreenGroup_SelectElement, "SelectElement").pops(4);
  auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
  const uint32_t after[] = {2, 4, 5};
  for (uint32_t s : after) {
    call_this(TimedTallyObject_Update, kObject);
    EXPECT_EQ(stage(), s);
  }
  EXPECT_EQ(all.count(), 1u);
}

// The remaining time is read from the screen object, so without one there is nothing to run out.
// The start skips the display calls, and the target alone can end stage 2.
TEST_F(TimedTallyTest, WithoutAScreenObjectTheTallyStillCounts) {
  st32(guest_data::GameStateInGameScreen, 0);
  st32(kObject + 964, 1);
  st32(kObject + 1040, 1);
  auto& time = fake(guest_addr::ScreenObject_SetScaledFloat568B, "SetTime").pops(4);
  call_this(TimedTallyObject_Update, kObject);
  EXPECT_EQ(stage(), 2u);
  EXPECT_EQ(time.count(), 0u);
  call_this(TimedTallyObject_Update, kObject);
  EXPECT_EQ(stage(), 2u);  // no time-out without a shown time
  // Stands in for a counted message; with the target at 1 the next update moves to stage 4.
  st32(kObject + 1036, 1);
  call_this(TimedTallyObject_Update, kObject);
  EXPECT_EQ(stage(), 4u);
}

// Shows that Update reads its jump table from guest memory at run time. A word that leads outside
// the function is called, and its result 77 is passed back in place of the usual 2.
TEST_F(TimedTallyTest, AForeignTableWordIsFollowed) {
  constexpr uint32_t kElsewhere = 0x3E0000;
  // Offset 4 is the second word, which serves stage 2 because the table begins at stage 1.
  st32(guest_data::TimedTallyObject_Update_JumpTable + 4, kElsewhere);
  auto& other = fake(kElsewhere, "elsewhere").returns(77);
  st32(kObject + 964, 2);
  call_this(TimedTallyObject_Update, kObject);
  EXPECT_EQ(other.count(), 1u);
  EXPECT_EQ(c.g_eax, 77u);
  EXPECT_EQ(stage(), 2u);
}

// --- the untimed update -------------------------------------------------------------------------

TEST_F(TimedTallyTest, UntimedUpdateHasNoDisplayAndNoTimeOut) {
  // Uses the same stages without the clock: 2 moves to 4 on 5 of 5 and stays on 4 of 5. Stage 3
  // has no handling here and rests like 0 and 5, so nothing leads back to the start.
  struct Case {
    uint32_t stage_in;
    int32_t count, target;
    uint32_t stage_out;
    size_t notes;
  } cases[] = {{1, 0, 5, 2, 0}, {2, 5, 5, 4, 0}, {2, 4, 5, 2, 0}, {3, 0, 5, 3, 0}, {4, 0, 5, 5, 1}, {5, 9, 0, 5, 0}, {0, 9, 0, 0, 0}};
  for (const auto& k : cases) {
    clear_calls();
    st32(kObject + 964, k.stage_in);
    st32(kObject + 1036, static_cast<uint32_t>(k.count));
    st32(kObject + 1040, static_cast<uint32_t>(k.target));
    // A flag word is present in every case, so an empty log on reaching the target proves that
    // this form ignores it.
    st32(kObject + 1032, 0x44000003u);
    st32(kObject + 956, 2);
    auto& all = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
    EXPECT_EQ(call_this(TimedTallyObject_UpdateUntimed, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(stage(), k.stage_out) << k.stage_in;
    EXPECT_EQ(all.count(), k.notes);
    EXPECT_EQ(ld32(kObject + 956), k.notes != 0 ? 1u : 2u);
    EXPECT_EQ(call_log().size(), k.notes);  // never a progress flag
  }
}

// --- messages -----------------------------------------------------------------------------------

TEST_F(TimedTallyTest, MessagesStartAndCount) {
  // With flag 0x1 a message without bit 0x1000 starts the tally, and the same message also counts
  // if it has bit 0x1. Without that flag bit 0x80 is needed, and the starting message is not
  // counted: 0x81 gives stage 1 and count 0. Bit 0x1000, which the object itself sends on a
  // time-out, blocks both starting and counting. From stage 3 on, messages are ignored.
  struct Case {
    uint32_t flags, stage_in, message;
    uint32_t stage_out, count_out;
  } cases[] = {
      {0x1, 0, 0x1, 1, 1},      {0x1, 0, 0x2, 1, 0},      {0x1, 0, 0x1001, 0, 0},
      {0x0, 0, 0x1, 0, 0},      {0x0, 0, 0x80, 1, 0},     {0x0, 0, 0x81, 1, 0},
      {0x0, 1, 0x1, 1, 1},      {0x0, 2, 0x3, 2, 1},      {0x0, 2, 0x1000 | 0x1, 2, 0},
      {0x0, 3, 0x1, 3, 0},      {0x0, 4, 0x1, 4, 0},      {0x1, 5, 0x81, 5, 0},
  };
  for (const auto& k : cases) {
    st32(kObject + 952, k.flags);
    st32(kObject + 964, k.stage_in);
    st32(kObject + 1036, 0);
    // The last argument is an arbitrary value that must not affect the result. The 8 is the two
    // four-byte arguments taken off the stack.
    EXPECT_EQ(call_this(TimedTallyObject_OnMessage, kObject, k.message, 0xABCDu), 8);
    EXPECT_EQ(stage(), k.stage_out) << k.flags << " " << k.stage_in << " " << k.message;
    EXPECT_EQ(ld32(kObject + 1036), k.count_out) << k.flags << " " << k.stage_in << " " << k.message;
  }
}

// The switching happens while the message is handled, not in a later update: no update runs here,
// yet the link is already on and its effect made. The type checked is the one for switching on.
TEST_F(TimedTallyTest, AStartMessageSwitchesTheLinksOnWithEffects) {
  st32(kObject + 952, 0x4);
  st32(kObject + 964, 0);
  place_links(0b1);
  fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
  auto& link = slot_fake(120, "link120", kLinkedVtable, kLinkedSlotCode).pops(4);
  auto& make = fake(guest_addr::CreateTypedObject, "CreateTypedObject");
  EXPECT_EQ(call_this(TimedTallyObject_OnMessage, kObject, 0x80u, 0u), 8);
  EXPECT_EQ(stage(), 1u);
  ASSERT_EQ(link.count(), 1u);
  EXPECT_EQ(link.call(0).args[0], 1u);
  ASSERT_EQ(make.count(), 1u);
  EXPECT_EQ(make.call(0).args[1], 0x040001EAu);
}

}  // namespace timed_tally_test
