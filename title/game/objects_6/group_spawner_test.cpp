/*
 * Runs the guest routines of a spawner object against simulated guest memory and checks which
 * routines they call, in what order, with which arguments, and which fields they leave behind. A
 * test writes words at the object's byte offsets, replaces callees with fakes, calls the routine
 * and reads memory back. In the checks, call_this and call_std yield the bytes of stack arguments
 * the routine popped, while its own result is read from c.g_eax. The base fixture supplies a
 * spawned child that accepts; the derived ones add the state needed for periodic spawning and for
 * triggering.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/objects_6/anim_object_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_scene_setters.h"

namespace group_spawner_test {

using objects6_fixture::kObj;
using objects6_fixture::kScene;

constexpr uint32_t kNode = 0x560000;
constexpr uint32_t kChild = 0x570000;
constexpr uint32_t kChildScene = 0x571000;
constexpr uint32_t kChildVt = 0x572000;
constexpr uint32_t kChildAccept = 0x573000;
constexpr uint32_t kItem = 0x580000;
constexpr uint32_t kItemVt = 0x581000;
constexpr uint32_t kPoint = 0x590000;

// Gives the child a vtable and a scene object of its own, so that a spawn can run up to the
// child's answer. The tests steer that answer through accept_.
class GroupSpawnerTest : public objects6_fixture::AnimObjectTest {
 protected:
  void SetUp() override {
    AnimObjectTest::SetUp();
    st32(kChild, kChildVt);
    st32(kChild + 4, kChildScene);
    // Virtual slot 42 lies at byte 168 of the table, four bytes per entry.
    st32(kChildVt + 42 * 4, kChildAccept);
    // An answer of 2 means the child accepts; the tests that return 1 or 0 see it destroyed
    // instead.
    accept_ = &fake(kChildAccept, "Accept").pops(8).returns(2);
  }
  FakeGuestFunction* accept_ = nullptr;
};

TEST_F(GroupSpawnerTest, CreatorAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  auto& ctor = fake(guest_addr::SpawnerBase_Construct, "Construct").returns(kObj);
  EXPECT_EQ(call_std(GroupSpawner30C758_Create), 0);
  EXPECT_EQ(c.g_eax, kObj);
  // 1236 bytes is the whole object; the highest field these tests read, the word at +1232, is its
  // last four bytes.
  EXPECT_EQ(alloc.call(0).args[0], 1236u);
  EXPECT_EQ(ctor.call(0).ecx, kObj);
  // The constructor fake would still return kObj, so a zero result shows that a failed allocation
  // does not end in the constructor's return value.
  alloc.returns(0);
  EXPECT_EQ(call_std(GroupSpawner30C758_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

// The log fixes the order of the setup steps. The type record found for the node is what the table
// lookup receives, and the virtual call to slot 41 comes after the table has been applied. Its
// result is both stored at +944 and returned.
TEST_F(GroupSpawnerTest, SetupInOrder) {
  st32(kObj + 16, kNode);
  st32(kObj + 1164, 0x14000003);
  // Bit 4 is set beforehand so that the check for zero at +956 proves setup clears it.
  st32(kObj + 956, 0x4);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GroupSpawner_ApplyNodeSettings, "Node");
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0x5B0000);
  auto& records = fake(guest_addr::GroupSpawner_ApplyPackageRecords, "Records").pops(4);
  slot(41).returns(7);
  auto& init = fake(guest_addr::GroupSpawner_InitSlots, "Init").pops(4);
  auto& hook = slot(37, 8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  EXPECT_EQ(call_this(GroupSpawner30C758_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 7u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask", "Node", "Model", "Type", "Records", "slot41", "Init",
                                                  "slot37", "Flags"}));
  EXPECT_EQ(records.call(0).args[0], 0x5B0000u);
  EXPECT_EQ(init.call(0).args[0], 0u);
  EXPECT_EQ(hook.call(0).args[0], 0u);
  EXPECT_EQ(flags.call(0).args[0], 0u);
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(ld32(kObj + 944), 7u);
  // +1188 holds the number of spawns allowed and +1192 the number made so far, the pair that the
  // update routine compares.
  EXPECT_EQ(ld32(kObj + 1188), 5u);
  EXPECT_EQ(ld32(kObj + 1192), 0u);
}

// With bit 8 already set at +956, setup creates an attachment from the word at +1176 and the type
// record, and the bit survives. The log has neither a model nor a table step.
TEST_F(GroupSpawnerTest, SetupOfATriggeredSpawnerAttachesAndSkipsAnEmptyTable) {
  st32(kObj + 16, kNode);
  st32(kObj + 1164, 0x14000000);  // low 24 bits 0: no table
  st32(kObj + 1176, 0x0D000044);
  st32(kObj + 956, 0x8);
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::GroupSpawner_ApplyNodeSettings, "Node");
  fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0x5B0000);
  auto& attach = fake(guest_addr::RegisteredObject_CreateAttachment, "Attach").pops(8);
  slot(41).returns(2);
  fake(guest_addr::GroupSpawner_InitSlots, "Init").pops(4);
  slot(37, 8);
  fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
  call_this(GroupSpawner30C758_Setup, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Mask", "Node", "Type", "Attach", "slot41", "Init", "slot37",
                                                  "Flags"}));
  EXPECT_EQ(attach.call(0).args[0], 0x0D000044u);
  EXPECT_EQ(attach.call(0).args[1], 0x5B0000u);
  EXPECT_EQ(ld32(kObj + 956), 8u);
}

// A zero scene pointer at +4 ends setup with -1 and without a single logged call. The two spawn
// counters are cleared even so, which the starting values of 9 show.
TEST_F(GroupSpawnerTest, SetupWithoutSceneObject) {
  st32(kObj + 4, 0);
  put_words(kObj + 1188, {9, 9});
  EXPECT_EQ(call_this(GroupSpawner30C758_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1188), 0u);
  EXPECT_EQ(ld32(kObj + 1192), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(GroupSpawnerTest, NodeSettingsCopied) {
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x11});
  // These eight words fill node offsets +52 to +80. They do not land in the same order in the
  // object: the 4 at +64 goes to +1024, the upper live limit, and the 3 at +68 goes to +1020, the
  // lower one. The word at +60 is not copied but turned into an area record, kept at +1160.
  put_words(kNode + 52, {0x14000002, 0x77, 0x0B000010, 4, 3, 0x99, 0x41000005, 0});
  auto& create = fake(guest_addr::AssetRefB_Create, "Create").pops(8).returns(0x5C0000);
  st32(kObj + 1176, 0x1234);
  call_this(GroupSpawner_ApplyNodeSettings, kObj);
  EXPECT_EQ(ld32(kObj + 952), 0x11u);
  EXPECT_EQ(ld32(kObj + 1164), 0x14000002u);
  EXPECT_EQ(ld32(kObj + 1168), 0x77u);
  EXPECT_EQ(ld32(kObj + 1160), 0x5C0000u);
  EXPECT_EQ(create.call(0).args[0], 0x0B000010u);
  EXPECT_EQ(ld32(kObj + 1024), 4u);
  EXPECT_EQ(ld32(kObj + 1020), 3u);
  EXPECT_EQ(ld32(kObj + 980), 0x99u);
  EXPECT_EQ(ld32(kObj + 1172), 0x41000005u);
  EXPECT_EQ(ld32(kObj + 1176), 0x1234u);  // node +80 = 0 keeps it
  // The second call changes just the last node word, so it shows two rules at once: a nonzero +80
  // overwrites +1176, and an area record that already exists is not created again.
  st32(kNode + 80, 0x0D000001);
  call_this(GroupSpawner_ApplyNodeSettings, kObj);
  EXPECT_EQ(create.count(), 1u);  // the area record is kept
  EXPECT_EQ(ld32(kObj + 1176), 0x0D000001u);
}

// A row is eleven words, 44 bytes, and applies when its first word equals the key at +1168, here
// 0x42. Rows are applied in table order, so a later match overrides an earlier one field by field,
// but a zero field leaves the earlier value alone.
TEST_F(GroupSpawnerTest, SpawnTableRowsOfTheKeyApplyInOrder) {
  constexpr uint32_t kRows = 0x5D0004;
  put_words(kObj + 1164, {0x14000009, 0x42});
  put_floats(kObj + 1028, {10.0f});
  put_words(kObj + 1020, {1, 2});
  auto& bind = fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(1);
  fake(guest_addr::PackageEntryRef_GetItemWord, "Count").pops(4).returns(3);
  fake(guest_addr::PackageEntryRef_GetItem, "Rows").pops(4).returns(kRows);
  // Row 0: the key, every field set.
  put_words(kRows, {0x42, 0xA1, 0xA2, 0x00070006, bits(2.5f), 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA});
  // Row 1: another key.
  put_words(kRows + 44, {0x43, 0xB1, 0xB2, 0x00090009, bits(9.0f), 0xB5, 0xB6, 0, 0xB8, 0xB9, 0xBA});
  // Row 2: the key again, zero fields keep what row 0 set.
  put_words(kRows + 88, {0x42, 0xC1, 0, 0x00000008, bits(0.0f), 0, 0xC6, 0, 0, 0, 0xCA});
  EXPECT_EQ(call_this(GroupSpawner_ApplyPackageRecords, kObj, 0x5E0000u), 4);
  EXPECT_EQ(bind.call(0).args[0], 0x5E0000u);
  EXPECT_EQ(bind.call(0).args[1], 0x14000009u);
  EXPECT_EQ(ld32(bind.call(0).ecx), guest_data::PackageEntryRef_vtable);
  EXPECT_EQ(ld32(kObj + 1204), 0xC1u);
  EXPECT_EQ(ld32(kObj + 1208), 0xA2u);
  // The fourth word of a row packs two limits. Row 0's 0x00070006 gives 6 for +1020 and 7 for
  // +1024; row 2's 0x00000008 then replaces the 6 with 8, and its zero upper half keeps the 7.
  EXPECT_EQ(ld32(kObj + 1020), 8u);
  EXPECT_EQ(ld32(kObj + 1024), 7u);
  EXPECT_EQ(ldf32(kObj + 1028), 2.5f);
  EXPECT_EQ(ld32(kObj + 1212), 0xA5u);
  EXPECT_EQ(ld32(kObj + 1216), 0xC6u);
  EXPECT_EQ(ld32(kObj + 1224), 0xA8u);
  EXPECT_EQ(ld32(kObj + 1228), 0xA9u);
  EXPECT_EQ(ld32(kObj + 1232), 0xCAu);
}

// When the bind fails, neither the row count nor the rows may be asked for, and the limits keep
// the values they had.
TEST_F(GroupSpawnerTest, SpawnTableNotFound) {
  put_words(kObj + 1020, {1, 2});
  fake(guest_addr::PackageEntryRef_Bind, "Bind").pops(8).returns(0);
  EXPECT_EQ(call_this(GroupSpawner_ApplyPackageRecords, kObj, 0x5E0000u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Bind"}));
  EXPECT_EQ(ld32(kObj + 1020), 1u);
}

TEST_F(GroupSpawnerTest, InitSlotsFollowsTheSpawnChain) {
  st32(kObj + 16, kNode);
  // The slots are ten entries of 12 bytes, 120 in all, from +1032. Filling them with 0xEE first
  // makes the later zero checks prove that unused entries are really cleared.
  for (uint32_t i = 0; i < 120; ++i) st8(kObj + 1032 + i, 0xEE);
  // Each record is the first child of the one before it, so the chain is walked downwards from the
  // node until a child lookup gives zero.
  std::vector<uint32_t> chain = {0x5F0000, 0x5F1000, 0x5F2000};
  fake(guest_addr::ResourceNode_GetChild, "Child").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 0u);
    g.g_eax = 0;
    if (k.ecx == kNode) g.g_eax = chain[0];
    for (size_t i = 0; i + 1 < chain.size(); ++i)
      if (k.ecx == chain[i]) g.g_eax = chain[i + 1];
  });
  auto& spawn = fake(guest_addr::GroupSpawner_SpawnForSlot, "Spawn").pops(4);
  EXPECT_EQ(call_this(GroupSpawner_InitSlots, kObj, 0x100u), 4);  // only the low byte counts
  EXPECT_EQ(spawn.count(), 0u);
  EXPECT_EQ(ld32(kObj + 1152), 3u);
  for (uint32_t i = 0; i < 10; ++i) {
    // A slot holds the spawn record at +0, the child made from it at +4 and a 16-bit field at +8.
    EXPECT_EQ(ld32(kObj + 1032 + 12 * i), i < 3 ? chain[i] : 0u);
    EXPECT_EQ(ld32(kObj + 1036 + 12 * i), 0u);
    EXPECT_EQ(ld16(kObj + 1040 + 12 * i), 0u);
  }
  EXPECT_EQ(call_this(GroupSpawner_InitSlots, kObj, 1u), 4);
  ASSERT_EQ(spawn.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(spawn.call(i).args[0], i);
}

// The limit protects the fields behind the slots: an eleventh entry would start at 1032 + 120 =
// 1152, on top of the count, and its child word would hit +1156, which is why that word is given a
// marker.
TEST_F(GroupSpawnerTest, InitSlotsStopsAtTenRecords) {
  st32(kObj + 16, kNode);
  st32(kObj + 1156, 0x5151);
  fake(guest_addr::ResourceNode_GetChild, "Child").pops(4).returns(0x5F0000);  // an endless chain
  call_this(GroupSpawner_InitSlots, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1152), 10u);
  EXPECT_EQ(ld32(kObj + 1156), 0x5151u);
  // Without a node the slots are still cleared, though the count is not rewritten.
  st32(kObj + 16, 0);
  st32(kObj + 1152, 4);
  call_this(GroupSpawner_InitSlots, kObj, 0u);
  EXPECT_EQ(ld32(kObj + 1152), 4u);  // without a node the count stays
  EXPECT_EQ(ld32(kObj + 1032), 0u);
}

// The group is a linked list whose links sit at +884 inside each member, with the spawner's own
// link as its head. The following member therefore has to be looked up before the current one is
// destroyed, or the walk would read a link in a dead object. The spawner's link is taken out last,
// even when the group is empty.
TEST_F(GroupSpawnerTest, DestroyGroupTakesTheNextMemberFirst) {
  std::vector<uint32_t> members = {0x600000, 0x610000, 0x620000};
  std::vector<uint32_t> destroyed;
  fake(guest_addr::ListNode_NextPayload, "Next").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    g.g_eax = 0;
    if (k.args[0] == kObj + 884 && !members.empty()) g.g_eax = members[0];
    for (size_t i = 0; i + 1 < members.size(); ++i)
      if (k.args[0] == members[i] + 884) g.g_eax = members[i + 1];
  });
  fake(guest_addr::RegisteredObject_Destroy, "Destroy").does([&](GuestContext&, const FakeCall& k) {
    destroyed.push_back(k.ecx);
  });
  auto& unlink = fake(guest_addr::ListNode_Unlink, "Unlink");
  EXPECT_EQ(call_this(GroupSpawner_DestroyGroup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(destroyed, members);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Next", "Next", "Destroy", "Next", "Destroy", "Next", "Destroy",
                                                  "Unlink"}));
  EXPECT_EQ(unlink.call(0).ecx, kObj + 884);
  members.clear();
  clear_calls();
  call_this(GroupSpawner_DestroyGroup, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Next", "Unlink"}));
}

TEST_F(GroupSpawnerTest, StepSpawnsUntilTriggered) {
  auto& update = fake(guest_addr::GroupSpawner_UpdateSpawning, "Update").returns(5);
  EXPECT_EQ(call_this(GroupSpawner_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 5u);
  // Bit 8 marks the spawner as triggered. From then on a step returns 2 without running the spawn
  // update.
  st32(kObj + 956, 8);
  EXPECT_EQ(call_this(GroupSpawner_Step, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(update.count(), 1u);
}

// Sets up an update in which nothing holds a spawn back: the timer has run out, no members are
// alive, slot 122 asks for a spawn and slot 123 supplies the point. Each test changes one of these
// conditions.
class SpawningTest : public GroupSpawnerTest {
 protected:
  void SetUp() override {
    GroupSpawnerTest::SetUp();
    put_floats(guest_data::GameClock, {50.0f});
    put_floats(kObj + 1028, {10.0f});
    // The lower live limit is 1 and the upper one 2.
    put_words(kObj + 1020, {1, 2});
    put_words(kObj + 1204, {0xAA, 0xBB});
    put_floats(kPoint, {10.0f, 20.0f, 30.0f, 1.0f});
    timer_ = &fake(guest_addr::CountdownTimer_Update, "Timer").returns(1);
    count_ = &fake(guest_addr::ListNode_CountAfter, "Count").returns(0);
    now_ = &slot(122).returns(1);
    slot(123).returns(kPoint);
    // A pick of -1 means no slot, which sends the update down the factory path; an index such as 0
    // selects the slot path.
    pick_ = &slot(121).returns(0xFFFFFFFFu);
    factory_ = &slot(124, 12).returns(kChild);
    fake(guest_addr::SceneObject_SetVector216, "Face").pops(4);
    fake(guest_addr::GameObject_AdoptFollower, "Adopt").pops(4);
    target_ = &fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
    destroy_ = &fake(guest_addr::RegisteredObject_Destroy, "Destroy");
    at_ = &fake(guest_addr::GroupSpawner_SpawnForSlotAt, "At").pops(12);
  }
  void update() {
    EXPECT_EQ(call_this(GroupSpawner_UpdateSpawning, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
  FakeGuestFunction *timer_, *count_, *now_, *pick_, *factory_, *target_, *destroy_, *at_;
};

// Two thresholds keep spawning from flickering on and off. At 2 members, the upper limit, bit 0x10
// is set and spawning pauses. At 1 the pause holds, since 1 is not below the lower limit of 1. At
// 0 the bit is cleared and a spawn follows in the same update.
TEST_F(SpawningTest, LiveCountHysteresis) {
  count_->returns(2);
  update();
  // The members are counted after the spawner's own group node, which is the count's argument.
  ASSERT_EQ(count_->count(), 1u);
  EXPECT_EQ(count_->call(0).args[0], kObj + 884);
  EXPECT_EQ(ld32(kObj + 956), 0x10u);
  EXPECT_EQ(now_->count(), 0u);
  count_->returns(1);
  update();
  EXPECT_EQ(ld32(kObj + 956), 0x10u);
  EXPECT_EQ(now_->count(), 0u);
  count_->returns(0);
  update();
  EXPECT_EQ(ld32(kObj + 956), 0u);
  EXPECT_EQ(factory_->count(), 1u);
  // A spawn restarts the timer: +1196 takes the period from +1028 and +1200 the current game
  // clock.
  EXPECT_EQ(ldf32(kObj + 1196), 10.0f);
  EXPECT_EQ(ldf32(kObj + 1200), 50.0f);
}

TEST_F(SpawningTest, RunningTimerAndSpentBudgetStopEarly) {
  // Just the low byte of the timer's result counts, so 0x100 means the timer is still running and
  // members are not even counted.
  timer_->returns(0x100);  // AL = 0
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer"}));
  timer_->returns(1);
  // Five spawns made out of five allowed stops the update after the count, before slot 122 is
  // asked.
  put_words(kObj + 1188, {5, 5});
  clear_calls();
  update();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Count"}));
}

// If slot 122 declines, the timer is not restarted, so the next update can ask again instead of
// waiting out a new period.
TEST_F(SpawningTest, NoSpawnRequestKeepsTheTimer) {
  now_->returns(0);
  put_floats(kObj + 1196, {0.0f, 3.0f});
  update();
  EXPECT_EQ(pick_->count(), 0u);
  EXPECT_EQ(ldf32(kObj + 1200), 3.0f);
}

TEST_F(SpawningTest, SlotPathSpawnsAtThePointWithTheSpawnersFacing) {
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  pick_->returns(0);
  // The point and the facing arrive as pointers, so the vectors behind them are checked at the
  // moment of the call.
  at_->does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], 0u);
    EXPECT_EQ(ldf32(k.args[1]), 10.0f);
    EXPECT_EQ(ldf32(k.args[1] + 8), 30.0f);
    EXPECT_EQ(ldf32(k.args[2] + 4), 0.2f);
    EXPECT_EQ(ldf32(k.args[2] + 12), 0.4f);
  });
  update();
  EXPECT_EQ(at_->count(), 1u);
  EXPECT_EQ(ld32(kObj + 1192), 1u);
  EXPECT_EQ(factory_->count(), 0u);
}

// The child is made at the point and then sent to a target 16 units back along the spawner's
// facing. With no rotation set that changes z alone: 30 - 16 = 14. The log fixes the order: the
// child is adopted and given its target after it has accepted.
TEST_F(SpawningTest, FactoryPathTargetsSixteenBehind) {
  update();
  EXPECT_EQ(factory_->call(0).args[0] != 0, true);
  EXPECT_EQ(factory_->call(0).args[1], 0xAAu);
  EXPECT_EQ(factory_->call(0).args[2], 0xBBu);
  EXPECT_EQ(accept_->call(0).args[0], kObj + 1204);
  EXPECT_EQ(accept_->call(0).args[1], 0u);
  ASSERT_EQ(target_->count(), 1u);
  EXPECT_EQ(target_->call(0).ecx, kChild);
  EXPECT_EQ(target_->call(0).arg_f32(0), 10.0f);
  EXPECT_EQ(target_->call(0).arg_f32(1), 20.0f);
  EXPECT_EQ(target_->call(0).arg_f32(2), 14.0f);
  EXPECT_EQ(target_->call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(ld32(kObj + 1192), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Timer", "Count", "slot122", "slot123", "slot121", "slot124",
                                                  "Face", "Accept", "Adopt", "Target"}));
}

TEST_F(SpawningTest, FactoryPathTurnsTheOffsetByTheAngles) {
  // A yaw of a quarter turn (b) turns -16 along z into -16 along x: row 2 = (sin b, 0, cos b).
  put_floats(kScene + 216, {0.0f, 1.5707964f, 0.0f, 0.0f});
  update();
  // The float angle is only close to a quarter turn, so its cosine is not exactly zero and the
  // result needs a tolerance.
  EXPECT_NEAR(target_->call(0).arg_f32(0), 10.0f - 16.0f, 1e-5);
  EXPECT_NEAR(target_->call(0).arg_f32(2), 30.0f, 1e-5);
}

// The matrix's sines and cosines are used as the x87 leaves them, only the products stored as
// floats: with pitch and yaw 0.17 the target is (0x40E960EE, 0x41B557DA, 0x416753D1) at both
// control words (its z comes out 0x416753D0 with the sines rounded to floats first). Worked out
// with exact fractions from the double sines and cosines, each product rounded to 53 or 24 bits
// and then to float.
TEST_F(SpawningTest, FactoryPathTurnsByUnroundedSines) {
  put_floats(kScene + 216, {0.17f, 0.17f, 0.0f, 0.0f});
  // 0x037F selects extended precision for x87 arithmetic and 0x007F single precision. Both must
  // give the same target, which is compared as raw bits because a difference in the last place is
  // what matters here.
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    target_->clear();
    update();
    ASSERT_EQ(target_->count(), 1u);
    EXPECT_EQ(target_->call(0).args[0], 0x40E960EEu) << std::hex << cw;
    EXPECT_EQ(target_->call(0).args[1], 0x41B557DAu) << std::hex << cw;
    EXPECT_EQ(target_->call(0).args[2], 0x416753D1u) << std::hex << cw;
  }
}

// A refused child is destroyed, gets no target and does not use up the budget, but the timer
// restarts, so the next attempt waits a full period.
TEST_F(SpawningTest, RefusedChildIsDestroyedUncounted) {
  accept_->returns(1);
  update();
  EXPECT_EQ(destroy_->count(), 1u);
  EXPECT_EQ(destroy_->call(0).ecx, kChild);
  EXPECT_EQ(ld32(kObj + 1192), 0u);
  EXPECT_EQ(target_->count(), 0u);
  EXPECT_EQ(ldf32(kObj + 1196), 10.0f);  // the period is spent all the same
}

TEST_F(SpawningTest, BudgetOfFiveAllowsFiveSpawns) {
  st32(kObj + 1188, 5);
  // The fakes keep the timer expired and the live count at zero, so the budget alone can stop the
  // sixth update, and it does so before slot 122 is asked.
  for (int i = 0; i < 6; ++i) update();
  EXPECT_EQ(factory_->count(), 5u);
  EXPECT_EQ(now_->count(), 5u);
}

// Slot 2 starts at 1032 + 2 * 12. The child is made at the position in the slot's record, with a
// fourth component of 0, and is offered that record. On acceptance it joins the spawner's group
// list, and child and slot point at each other: the child's +932 to the slot, the slot's +4 to the
// child.
TEST_F(GroupSpawnerTest, SpawnForSlotLinksAnAcceptingChild) {
  constexpr uint32_t kRec = 0x5F0000;
  put_words(kObj + 1032 + 24, {kRec});
  put_floats(kRec + 4, {1.0f, 2.0f, 3.0f});
  put_words(kObj + 1204, {0xAA, 0xBB});
  auto& factory = slot(124, 12).returns(kChild).does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ldf32(k.args[0]), 1.0f);
    EXPECT_EQ(ldf32(k.args[0] + 8), 3.0f);
    EXPECT_EQ(ldf32(k.args[0] + 12), 0.0f);
  });
  auto& link = fake(guest_addr::ListNode_InsertAfterIfUnlinked, "Link").pops(4);
  EXPECT_EQ(call_this(GroupSpawner_SpawnForSlot, kObj, 2u), 4);
  EXPECT_EQ(c.g_eax, kChild);
  EXPECT_EQ(factory.call(0).args[1], 0xAAu);
  EXPECT_EQ(accept_->call(0).args[1], kRec);
  EXPECT_EQ(link.call(0).ecx, kObj + 884);
  EXPECT_EQ(link.call(0).args[0], kChild + 884);
  EXPECT_EQ(ld32(kChild + 932), kObj + 1032 + 24);
  EXPECT_EQ(ld32(kObj + 1032 + 28), kChild);
  // An answer of 0 is a refusal too: the child is destroyed and the caller gets zero.
  accept_->returns(0);
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  EXPECT_EQ(call_this(GroupSpawner_SpawnForSlot, kObj, 2u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(destroy.call(0).ecx, kChild);
  EXPECT_EQ(call_this(GroupSpawner_SpawnForSlot, kObj, 3u), 4);  // an empty slot
  EXPECT_EQ(c.g_eax, 0u);
}

// The child is first made at its slot's own position, then moved. The target must be its old
// position (5, 6, 7), so that has to be taken before the new point overwrites +200; the facing
// goes to +216, and the byte at +126 is cleared.
TEST_F(GroupSpawnerTest, SpawnForSlotAtMovesTheChildAndTargetsWhereItWasMade) {
  put_floats(kChildScene + 200, {5.0f, 6.0f, 7.0f, 1.0f});
  put_floats(0x5F0000, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(0x5F0010, {0.5f, 0.6f, 0.7f, 0.8f});
  st8(kChildScene + 126, 1);
  fake(guest_addr::GroupSpawner_SpawnForSlot, "Spawn").pops(4).returns(kChild);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  EXPECT_EQ(call_this(GroupSpawner_SpawnForSlotAt, kObj, 1u, 0x5F0000u, 0x5F0010u), 12);
  EXPECT_EQ(c.g_eax, kChild);
  EXPECT_EQ(target.call(0).arg_f32(0), 5.0f);
  EXPECT_EQ(target.call(0).arg_f32(2), 7.0f);
  EXPECT_EQ(floats_at(kChildScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kChildScene + 216, 4), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.8f}));
  EXPECT_EQ(ld8(kChildScene + 126), 0);
}

class TriggerTest : public GroupSpawnerTest {
 protected:
  void SetUp() override {
    GroupSpawnerTest::SetUp();
    // The scene object points 4 bytes into the item, so the routine has to step back by 4 to reach
    // the item's start, where its vtable is. The message call's ecx confirms this.
    st32(kScene + 316, kItem + 4);
    st32(kItem, kItemVt);
    st32(kItem + 28, 0x77);
    // Byte 24 is virtual slot 6, the one that receives the message.
    st32(kItemVt + 24, 0x582000);
    message_ = &fake(0x582000, "Message").pops(8);
    put_words(kObj + 1172, {0x41000010, 0x0D000020});
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    spawn_ = &fake(guest_addr::SpawnTypedObjectAtObject, "Spawn").returns(0x600000);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    finish_ = &slot(86).returns(0x99);
  }
  FakeGuestFunction *message_, *sound_, *spawn_, *mask_, *finish_;
};

// The message carries the item's word at +28 and the spawner's word at +1176, and the group mask
// is set after it. The virtual call to slot 86 comes last and its result becomes the trigger's
// own.
TEST_F(TriggerTest, TriggerReleasesEverythingAndHandsOver) {
  EXPECT_EQ(call_this(GroupSpawner_Trigger, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x99u);
  EXPECT_EQ(ld32(kObj + 956) & 8, 8u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Spawn", "Message", "Mask", "slot86"}));
  EXPECT_EQ(sound_->call(0).args[0], 0x1AF0001Du);
  EXPECT_EQ(sound_->call(0).args[1], kScene);
  EXPECT_EQ(spawn_->call(0).args[0], 0x41000010u);
  EXPECT_EQ(message_->call(0).ecx, kItem);
  EXPECT_EQ(message_->call(0).args[0], 0x77u);
  EXPECT_EQ(message_->call(0).args[1], 0x0D000020u);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 2u);
}

// When the spawn at the object fails, a second one at its position is tried, using the model id
// reached through the type record: +36 to a block, then +4. A value of -1 at +1176 leaves out both
// the message and the group mask.
TEST_F(TriggerTest, FallsBackToThePositionSpawnAndSkipsNoModelValue) {
  spawn_->returns(0);
  st32(kObj + 16, kNode);
  st32(0x5B0000 + 36, 0x5B1000);
  st32(0x5B1000 + 4, 0x0300000A);
  fake(guest_addr::ResourceNode_FindTypeRecord, "Type").returns(0x5B0000);
  auto& at = fake(guest_addr::SpawnTypedObjectAtObjectPosition, "At");
  st32(kObj + 1176, 0xFFFFFFFFu);
  call_this(GroupSpawner_Trigger, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "Spawn", "Type", "At", "slot86"}));
  EXPECT_EQ(at.call(0).args[0], 0x0300000Au);
  EXPECT_EQ(at.call(0).args[1], 0x41000010u);
  EXPECT_EQ(at.call(0).args[2], kScene);
  EXPECT_EQ(at.call(0).args[3], 0u);
}

// A zero item pointer skips the spawns, the message and the mask, but the sound and the closing
// slot 86 call still happen.
TEST_F(TriggerTest, WithoutModelItemNothingIsSpawnedOrSent) {
  st32(kScene + 316, 0);
  call_this(GroupSpawner_Trigger, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Sound", "slot86"}));
}

// A contact fires the trigger whichever of the two kind bits is set at +64 of the other object.
// The answer, 1 for 0x00080000 and 2 for 0x00040000, depends on that bit and not on what the
// trigger returns.
TEST_F(TriggerTest, ContactTriggersAndAnswersByKind) {
  auto& trigger = fake(guest_addr::GroupSpawner_Trigger, "Trigger").returns(0x55);
  st32(0x5F0000 + 64, 0x00080000);
  EXPECT_EQ(call_this(GroupSpawner_OnContact, kObj, 0x5F0000u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  st32(0x5F0000 + 64, 0x00040000);
  EXPECT_EQ(call_this(GroupSpawner_OnContact, kObj, 0x5F0000u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(trigger.count(), 2u);
}

TEST_F(GroupSpawnerTest, CharacterInArea) {
  auto& test = fake(guest_addr::PointListAsset_TestPosition, "Test").pops(4).returns(1);
  st32(guest_data::ActiveCharacterSceneObject, 0x610000);
  // Loads a nonzero low byte, so the zero seen afterwards must have been written by the routine.
  c.g_eax = 0x12345678;
  EXPECT_EQ(call_this(GroupSpawner_TestCharacterInArea, kObj), 0);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(test.count(), 0u);
  st32(kObj + 1160, 0x5C0000);
  EXPECT_EQ(call_this(GroupSpawner_TestCharacterInArea, kObj), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(test.call(0).ecx, 0x5C0000u);
  // The test is given the address of the character's position, at +200 of its scene object, not a
  // copy of the values.
  EXPECT_EQ(test.call(0).args[0], 0x610000u + 200);
}

TEST_F(GroupSpawnerTest, QueryNodeRecordCreated) {
  constexpr uint32_t kRec = 0x5F0000;
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kRec);
  // Filling the block with 0x51 proves that the fields found zero later were cleared on purpose.
  for (uint32_t i = 0; i < 200; ++i) st8(kRec + i, 0x51);
  fake(guest_addr::ModelQuery_Construct, "Query").does([](GuestContext& g, const FakeCall&) {
    // The query part is built at +28 of the record, and by then the base vtable is already in
    // place. The final vtable replaces it afterwards.
    EXPECT_EQ(ld32(g.g_ecx - 28), guest_data::ResourceNode_vtable);
  });
  fake(guest_addr::ResourceNode_Init, "Init").does([](GuestContext& g, const FakeCall&) {
    // The word at +144 has to be cleared before the init routine runs, not merely by the end of
    // creation.
    EXPECT_EQ(ld32(g.g_ecx + 144), 0u);
  });
  EXPECT_EQ(call_std(QueryNodeRecord_Create), 0);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(alloc.call(0).args[0], 200u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Query", "Init"}));
  EXPECT_EQ(ld32(kRec), guest_data::QueryNodeRecord_vtable);
  EXPECT_EQ(ld32(kRec + 152), 0u);
  EXPECT_EQ(ld16(kRec + 156), 0u);
  alloc.returns(0);
  EXPECT_EQ(call_std(QueryNodeRecord_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace group_spawner_test
