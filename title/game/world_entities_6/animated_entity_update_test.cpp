/*
 * Runs the two update functions against a hand-built entity in guest memory, with fakes in place
 * of the engine calls and virtual slots. Each test writes an animation id and an event word, runs
 * one update and compares the ordered log of fake calls, since the order of calls is most of what
 * the update promises. The fixture fills the dispatch tables itself, so the ids in the tests
 * select blocks through its own index bytes. Results are also checked in the entity's fields,
 * addressed by plain byte offsets.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_6.h"

namespace animated_entity_update_test {

// The addresses are far enough apart that the fields written at offsets up to 1536 in one object
// cannot run into the next.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kTarget = 0x530000;
constexpr uint32_t kTargetScene = 0x540000;
constexpr uint32_t kItem = 0x550000;
constexpr uint32_t kElsewhere = 0x560000;
constexpr uint32_t kSlotBase = 0x600000;

// Gives each virtual slot its own address, so a fake can be tied to one slot: slot 77 is at
// 0x604D00.
uint32_t slot_at(uint32_t n) { return kSlotBase + 0x100 * n; }

class UpdateTest : public GuestTest {
 protected:
  static constexpr uint32_t kBase = guest_addr::WorldEntity330E08_Update;
  void SetUp() override {
    GuestTest::SetUp();
    // Values are chosen for easy arithmetic: the two factors of the shrink step are both 0.5,
    // which gives exactly 0.25.
    const std::pair<uint32_t, float> constants[] = {
        {guest_data::FloatZero, 0.0f}, {guest_data::FloatOne, 1.0f}, {guest_data::FloatTwo, 2.0f},
        {guest_data::FloatHundredth, 0.5f}, {guest_data::FloatThreeTenths, 0.3f},
        {guest_data::FloatSixTenths, 0.6f}, {guest_data::BaseOverFrameRate, 0.5f},
        {guest_data::GameClock, 4.0f}};
    for (auto [at, v] : constants) stf32(at, v);
    put_object(kObj, kVtable);
    put_vtable(kVtable, {});
    // Covers slots 0 to 189, which includes 184, the highest one the update calls.
    for (uint32_t n = 0; n < 190; ++n) st32(kVtable + 4 * n, slot_at(n));
    st32(kObj + 4, kScene);
    // The attachment link points 4 bytes into the item, at its list node. A zero here makes the
    // update end early.
    st32(kScene + 316, kItem + 4);
    st32(kTarget + 4, kTargetScene);
    // The target's position, which the update copies and hands to the slots.
    put_floats(kTargetScene + 200, {1, 2, 3, 4});
    // Tables: low entries 0..9 are the ten blocks; index bytes map animation 2 + k to block k.
    put_words(guest_data::WorldEntity330E08_Update_JumpTable,
              {kBase + 0x148, kBase + 0x163, kBase + 0x1EA, kBase + 0x37E, kBase + 0x3EC,
               kBase + 0x400, kBase + 0x4D9, kBase + 0x5BE, kBase + 0x6CD, kBase + 0x8AB});
    for (uint32_t k = 0; k < 58; ++k) st8(guest_data::WorldEntity330E08_Update_CaseIndex + k, k < 10 ? k : 9);
    // Ids 0x09000119 to 0x0900011B select the first three entries and the rest of the range
    // selects block B. The middle table is not filled, so a test with an id from 0x09000062 to
    // 0x090000E0 must fill it first.
    put_words(guest_data::WorldEntity330E08_Update_HighJumpTable,
              {kBase + 0x83B, kBase + 0x884, kBase + 0x890, kBase + 0x8AB});
    for (uint32_t k = 0; k < 174; ++k) st8(guest_data::WorldEntity330E08_Update_HighCaseIndex + k, k < 3 ? k : 3);
    // Slot 77 takes its one word (4) and removes it.
    for (uint32_t n : {40u, 77u, 137u, 148u, 155u, 157u, 59u, 138u}) slot(n, "S" + std::to_string(n), n == 77 ? 4 : 0);
  }
  // pops is the number of argument bytes the fake removes, 4 per word. It must match the call, or
  // the guest stack is left unbalanced.
  FakeGuestFunction& slot(uint32_t n, const std::string& name, int pops = 0) {
    return fake(slot_at(n), name).pops(pops);
  }
  // The defaults describe the plain path: a target is found, the life word becomes 2, the timer is
  // stopped and no peers are engaged. Tests override single answers.
  FakeGuestFunction& find_ = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kTarget);
  FakeGuestFunction& enter_ = fake(guest_addr::GameObjectP_EnterState2, "Enter").returns(2);
  FakeGuestFunction& tick_ = fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(0);
  FakeGuestFunction& axes_ = fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  FakeGuestFunction& idle_ = fake(guest_addr::WorldEntity330E08_ReturnToIdle, "Idle");
  FakeGuestFunction& play_ = fake(guest_addr::WorldEntity330E08_PlayAnimation2A, "Play2A").pops(4);
  FakeGuestFunction& peers_ = fake(guest_addr::WorldEntity330E08_CountEngagedPeers, "Peers").returns(0);
  // Writes the animation at 964 and the event at 588, then clears the log so that repeated updates
  // in one test are judged separately. The FPU depth must be the same afterwards, which catches a
  // float left behind by slot 34.
  uint32_t update(uint32_t anim, uint32_t event) {
    st32(kObj + 964, anim);
    st32(kObj + 588, event);
    clear_calls();
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(WorldEntity330E08_Update, kObj), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    return c.g_eax;
  }
  // The tail with a stopped timer. With a running one S77 is absent, so such a test spells out its
  // log.
  std::vector<std::string> tail() { return {"Tick", "S77", "S40"}; }
  std::vector<std::string> with_tail(std::vector<std::string> body) {
    std::vector<std::string> all = {"Find", "Enter", "Tick", "Axes"};
    all.insert(all.end(), body.begin(), body.end());
    for (auto& t : tail()) all.push_back(t);
    return all;
  }
};

// No active character is set, so the fallback finds nothing either. The answer 7 is stored as the
// life word, while the old target 0x1234 and the event stay untouched.
TEST_F(UpdateTest, NoTargetReturnsTheStateEntryAnswer) {
  find_.returns(0);
  enter_.returns(7);
  st32(kObj + 1504, 0x1234);
  EXPECT_EQ(update(0x09000050, 0x16000001), 7u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Enter"}));
  EXPECT_EQ(ld32(kObj + 944), 7u);
  EXPECT_EQ(ld32(kObj + 1504), 0x1234u);
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  EXPECT_EQ(find_.calls()[0].ecx, guest_data::AssetManager);
}

// First bit 0x10 leads to slot 60, whose nonzero answer ends the update with the target already
// stored. Then the attachment link is cleared: the answer is 0xFFFFFFFF, yet the byte at 1524 is
// reset because the timer is ticked earlier. The event survives both times.
TEST_F(UpdateTest, PreChecksAndAMissingModelEndEarly) {
  auto& s60 = slot(60, "S60").returns(1);
  st16(kObj + 608, 0x10);
  EXPECT_EQ(update(0x09000050, 0x16000001), 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Enter", "S60"}));
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
  EXPECT_EQ(ld32(kObj + 1504), kTarget);
  s60.returns(0);
  st16(kObj + 608, 0);
  st32(kScene + 316, 0);
  st8(kObj + 1524, 1);
  EXPECT_EQ(update(0x09000050, 0x16000001), 0xFFFFFFFFu);
  EXPECT_EQ(ld8(kObj + 1524), 0u);  // the timer is not running
  EXPECT_EQ(ld32(kObj + 588), 0x16000001u);
}

TEST_F(UpdateTest, GapIdsRunBlockBAndTheTail) {
  // One id from each gap: between the low and middle ranges, between the middle and high ones,
  // below the first and above the last. 0x200 - 0x119 is 231, beyond the limit of 173.
  for (uint32_t anim : {0x09000050u, 0x09000118u, 0x09000001u, 0x09000200u}) {
    EXPECT_EQ(update(anim, 0x16000001), 2u);
    EXPECT_EQ(call_log(), with_tail({"Idle"})) << anim;
    EXPECT_EQ(ld32(kObj + 588), 0u);
  }
  EXPECT_EQ(axes_.calls()[0].args[0], kObj + 1020);
  tick_.returns(1);
  update(0x0900003C, 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Enter", "Tick", "Axes", "S157", "Tick", "S40"}));
}

TEST_F(UpdateTest, Animation117StartsTheSecondAnimationOnItsEvent) {
  slot(34, "S34", 4).returns_st0(0.0);
  update(0x09000117, 0x16000004);
  EXPECT_EQ(call_log(), with_tail({"S34", "Play2A"}));
  EXPECT_EQ(play_.calls()[0].args[0], bits(10.0f));
  // Remaining time 0, stamped with the clock value 4.
  EXPECT_EQ(floats_at(kObj + 1456, 2), (std::vector<float>{0.0f, 4.0f}));
}

// The blocks that call slot 34 first test the event word as the slot leaves it, and the high
// block's second test reads it after the broadcast.
TEST_F(UpdateTest, EventsAreReadAfterTheCallsBeforeTheirTests) {
  uint32_t after = 0;
  // The fake slot replaces the event word, so the value given to update() is gone by the time the
  // block tests it. Both directions are tried: an event that appears and one that vanishes.
  slot(34, "S34", 4).returns_st0(0.0).does([&after](GuestContext&, const FakeCall&) {
    st32(kObj + 588, after);
  });
  after = 0x16000004;
  update(0x09000117, 0);
  EXPECT_EQ(call_log(), with_tail({"S34", "Play2A"}));
  after = 0;
  update(0x09000117, 0x16000004);
  EXPECT_EQ(call_log(), with_tail({"S34"}));

  auto& s133 = slot(133, "S133", 4);
  slot(177, "S177", 8).returns(1);
  after = 0x16000008;
  update(0x09000005, 0);
  EXPECT_EQ(call_log(), with_tail({"S34", "Peers", "S177", "S133"}));
  ASSERT_EQ(s133.count(), 1u);
  EXPECT_EQ(s133.call(0).args[0], 0u);
  after = 0;
  update(0x09000005, 0x16000008);
  EXPECT_EQ(call_log(), with_tail({"S34"}));

  fake(guest_addr::CountdownTimer_Advance, "Advance");
  // Turns the first event into the second during the broadcast, so Play2A must follow in the same
  // update.
  fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8).does(
      [](GuestContext&, const FakeCall&) { st32(kObj + 588, 0x16000026); });
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  update(0x09000119, 0x1600001B);
  EXPECT_EQ(call_log(), with_tail({"Advance", "Broadcast", "Play2A", "Delta"}));
}

// Animation 4 has index 2 and so runs the block at 0x1EA. Slot 177 answers 2, above the limit of
// 1, and the entry value at 1452 is exactly 10, so slot 133 is chosen and slot 181 is not asked.
TEST_F(UpdateTest, PursuitBlockPrefersTheCloseReaction) {
  slot(34, "S34", 4).returns_st0(0.0);
  auto& s177 = slot(177, "S177", 8).returns(2);
  auto& s133 = slot(133, "S133", 4);
  fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  st32(guest_data::ActiveCharacter, kTarget);
  stf32(kObj + 1452, 10.0f);
  update(0x09000004, 0);
  EXPECT_EQ(call_log(), with_tail({"S34", "Flags", "Peers", "S177", "S133"}));
  // The first argument is an address, so the position is read through it.
  EXPECT_EQ(floats_at(s177.calls()[0].args[0], 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(s177.calls()[0].args[1], bits(1.0f));
  EXPECT_EQ(s133.calls()[0].args[0], 0u);
  // Three engaged peers: only the motion step.
  peers_.returns(3);
  auto& motion = fake(guest_addr::GameObjectP_UpdateTargetInReach, "Motion").pops(4).returns(0);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  update(0x09000004, 0);
  EXPECT_EQ(call_log(), with_tail({"S34", "Flags", "Peers", "Motion", "Idle", "Delta"}));
  EXPECT_EQ(motion.calls()[0].ecx, kObj);
}

// Animation 0x0A has index 8, the shrinking block, and the scale is the float at 1536.
TEST_F(UpdateTest, ShrinkingBlockLowersTheScale) {
  auto& first = fake(guest_addr::SceneObject_GetFirstAttachment, "First").returns(kItem);
  auto& typed = fake(guest_addr::CreateTypedObject, "Typed");
  stf32(kObj + 1536, 1.0f);
  update(0x0900000A, 0x16000019);
  EXPECT_EQ(ldf32(kObj + 1536), 0.75f);  // 1 - 0.5 x 0.5
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{0.75f, 0.75f, 0.75f, 0.0f}));
  EXPECT_EQ(ld8(kItem + 100), 4u);
  EXPECT_EQ(first.calls()[0].ecx, kScene);
  EXPECT_EQ(typed.calls()[0].args[0], 0x0100006Eu);
  EXPECT_EQ(typed.calls()[0].args[1], 0x04000068u);
  stf32(kObj + 1536, 0.4f);
  update(0x0900000A, 0);
  // 0.4 - 0.25 is 0.15, so the floor applies. Exact equality holds because the floor is stored as
  // the bit pattern of 0.3f.
  EXPECT_EQ(ldf32(kObj + 1536), 0.3f);  // below the floor
  // With -1.0 the attachment is not even fetched: only slot 155 is logged and the word stays as it
  // was.
  st32(kObj + 1536, 0xBF800000u);
  update(0x0900000A, 0);
  EXPECT_EQ(call_log(), with_tail({"S155"}));
  EXPECT_EQ(ld32(kObj + 1536), 0xBF800000u);
}

// The target pointer is left at zero. On the event, animation 7 reacts and goes straight to the
// tail, while animation 8 reacts and goes on to slot 184 and the motion. Slot 184 answers 0, so no
// extra Tick appears in the log.
TEST_F(UpdateTest, WatchBlocksReactToTheActionMessage) {
  auto& s149 = slot(149, "S149", 4);
  auto& s139 = slot(139, "S139", 4);
  slot(184, "S184", 16).returns(0);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::GameObject_MoveLocalAndSnap, "Snap");
  update(0x09000007, 0x16000001);
  EXPECT_EQ(call_log(), with_tail({"S149"}));
  EXPECT_EQ(s149.calls()[0].args[0], bits(2.0f));
  update(0x09000007, 0);
  EXPECT_EQ(call_log(), with_tail({"S184", "Delta", "Snap"}));
  update(0x09000008, 0x16000001);
  EXPECT_EQ(call_log(), with_tail({"S139", "S184", "Delta", "Snap"}));
  EXPECT_EQ(s139.calls()[0].args[0], bits(1.0f));
}

TEST_F(UpdateTest, HighTableBlocks) {
  fake(guest_addr::CountdownTimer_Advance, "Advance");
  auto& bc = fake(guest_addr::SceneObject_BroadcastSlot19, "Broadcast").pops(8);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  update(0x09000119, 0x1600001B);
  // This broadcast leaves the event alone, so there is no Play2A.
  EXPECT_EQ(call_log(), with_tail({"Advance", "Broadcast", "Delta"}));
  EXPECT_EQ(bc.calls()[0].args[0], 0x020000EEu);
  EXPECT_EQ(bc.calls()[0].args[1], 1u);
  update(0x0900011A, 0);
  EXPECT_EQ(call_log(), with_tail({"S59"}));
  update(0x0900011B, 0x16000004);
  EXPECT_EQ(call_log(), with_tail({"Idle"}));
}

TEST_F(UpdateTest, AnUnknownBlockIsFollowed) {
  fake(kElsewhere, "Elsewhere").returns(0x42);
  // Replaces the last low entry, which animation 0x0B selects. The answer 0x42 comes from the code
  // jumped to, not from the life word 2.
  st32(guest_data::WorldEntity330E08_Update_JumpTable + 4 * 9, kElsewhere);
  EXPECT_EQ(update(0x0900000B, 0), 0x42u);
}

// The mode at 1500 becomes 8 only when the count is 0 and the area record at 1176 is set. The
// other two cases break one condition each and must leave the mode at 2.
TEST_F(UpdateTest, DerivedClassSetsItsModeFirst) {
  auto& count = fake(guest_addr::RegionCreature_CountResourcesWithKey, "Count").pops(4).returns(0);
  st32(kObj + 1176, 0x77);
  st32(kObj + 1500, 2);
  EXPECT_EQ(call_this(WorldEntity3310F8_Update, kObj), 0);
  EXPECT_EQ(count.calls()[0].args[0], 0x41000056u);
  EXPECT_EQ(ld32(kObj + 1500), 8u);
  EXPECT_EQ(c.g_eax, 2u);
  // One lookup of the target shows that the base update ran once after the mode was set.
  EXPECT_EQ(find_.calls().size(), 1u);
  count.returns(1);
  st32(kObj + 1500, 2);
  call_this(WorldEntity3310F8_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1500), 2u);
  count.returns(0);
  st32(kObj + 1176, 0);
  call_this(WorldEntity3310F8_Update, kObj);
  EXPECT_EQ(ld32(kObj + 1500), 2u);
}

}  // namespace animated_entity_update_test
