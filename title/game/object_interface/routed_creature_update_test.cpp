/*
 * Checks a creature's update routine, its walker claim and its deleting destructor by calling them
 * on hand-written guest memory with their callees faked. The fixture gives the object a table of
 * fake virtual slots and fills the jump table that the update reads. Tests then choose a handler
 * through run, or bypass the tables with an ID below the first one. Results are read from EAX or
 * AL, from object and walker fields, and from the log of fake calls. Fields and fakes that differ
 * from the fixture's defaults must be set before the call that depends on them.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_interface/object_interface_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace routed_creature_update_test {

using namespace object_interface_support;

// The table holds 200 four-byte entries, 0x320 bytes, so it ends well below the slot addresses
// that start at 0x5F1000.
constexpr uint32_t kVt = 0x5F0000;
constexpr uint32_t kSlotBase = 0x5F1000;
// Gives each slot number its own address, 0x10 apart, so a fake can be tied to one slot: slot 131
// is 0x5F1830.
uint32_t slot_fn(uint32_t n) { return kSlotBase + 0x10 * n; }
constexpr uint32_t kWalker = 0x530000, kWalkerScene = 0x531000;
// Handler offsets in the order of the table entries 0..11.
constexpr uint32_t kHandlers[12] = {0x1E8, 0x20A, 0x25E, 0x2E8, 0x2FC, 0x479,
                                    0x4EA, 0x527, 0x5D8, 0x631, 0x63D, 0x676};

class RoutedCreatureTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object_with_model();
    for (uint32_t i = 0; i < 200; ++i) st32(kVt + 4 * i, slot_fn(i));
    put_object(kObj, kVt);
    for (uint32_t i = 0; i < 12; ++i) {
      // Each entry is the routine's own address plus a handler offset, so the indirect jump lands
      // on a label inside the update.
      st32(guest_data::RoutedCreature_Update_JumpTable + 4 * i,
           guest_addr::RoutedCreature_Update + kHandlers[i]);
    }
    st32(kWalker + 4, kWalkerScene);
    // pops is the number of argument bytes the callee removes from the stack. Slot 77 takes one
    // 32-bit argument, the other four take none.
    for (uint32_t n : {40u, 77u, 132u, 155u, 157u}) fake(slot_fn(n), "S" + std::to_string(n)).pops(n == 77 ? 4 : 0);
    // By default no walker is found, whatever ID the object holds. Tests that need one change the
    // return value through find_.
    find_ = &fake(guest_addr::FindObjectByIdOfClass, "FindWalker").returns(0);
    // With factor 0.5 and a start of 0, one easing step toward 1.0 gives 0 + (1 - 0) * 0.5 = 0.5,
    // which is exact in a float.
    stf32(guest_data::Float_2F3888, 0.5f);
    stf32(kItem + 248, 0.0f);
  }
  // The creature plays an animation that selects handler entry e.
  uint32_t run(uint32_t e, uint32_t event = 0) {
    // The ID minus 0x09000002 is the index into the byte table, which in turn gives the jump table
    // entry. For e = 3 the ID is 0x0900000F, the byte index is 13 and the byte stored there is 3.
    uint32_t a = 0x09000002 + 10 + e;
    st32(kObj + 964, a);
    st8(guest_data::RoutedCreature_Update_CaseIndex + 10 + e, static_cast<uint8_t>(e));
    st32(kObj + 588, event);
    // call_this gives the argument bytes popped on return, not the routine's result. The result is
    // left in EAX, which run hands back.
    EXPECT_EQ(call_this(RoutedCreature_Update, kObj), 0);
    return c.g_eax;
  }
  FakeGuestFunction* find_;
};

// Walks the claim through its outcomes: no ID found, an ID without an object, a full claim, and a
// claim with argument 0. AL tells success, and the stored ID at +1520 may change only on success.
TEST_F(RoutedCreatureTest, ClaimNearestWalker) {
  auto& search = fake(guest_addr::PickNearestTargetByKeys, "Search").returns(0);
  auto& target = fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
  auto& drive = fake(guest_addr::RoutedCreature_StartDriveAnimation, "Drive");
  auto& later = fake(slot_fn(131), "S131");
  put_floats(kScene + 200, {1, 2, 3, 4});
  st32(guest_data::CreatureSearchArgument, 0x77);
  st32(kObj + 1520, 9);
  EXPECT_EQ(call_this(RoutedCreature_ClaimNearestWalker, kObj, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  // The position goes by value as four floats, followed by two keys, the global search argument
  // and a zero, eight stack words in all.
  std::vector<uint32_t> a(search.call(0).args, search.call(0).args + 8);
  EXPECT_EQ(a, (std::vector<uint32_t>{bits(1.0f), bits(2.0f), bits(3.0f), bits(4.0f), 0x410000B7,
                                      0x42000001, 0x77, 0}));
  // The search now yields an ID, but the lookup still returns 0, so the claim must fail and leave
  // the old ID 9 in place.
  search.returns(55);
  EXPECT_EQ(call_this(RoutedCreature_ClaimNearestWalker, kObj, 1u), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kObj + 1520), 9u);
  find_->returns(kWalker);
  put_floats(kWalkerScene + 200, {5, 6, 7, 8});
  // The walker keeps a 16-bit count here. A claim raises it from 1 to 2, and the Release test sees
  // it go from 2 back to 1.
  st16(kWalker + 1084, 1);
  EXPECT_EQ(call_this(RoutedCreature_ClaimNearestWalker, kObj, 1u), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kObj + 1520), 55u);
  EXPECT_EQ(target.call(0).args[0], bits(5.0f));
  EXPECT_EQ(ld16(kWalker + 1084), 2u);
  EXPECT_EQ(drive.calls().size(), 1u);
  // Argument 0 still claims, but calls slot 131 in place of the drive animation, so the drive
  // count stays at 1.
  EXPECT_EQ(call_this(RoutedCreature_ClaimNearestWalker, kObj, 0u), 4);
  EXPECT_EQ(later.calls().size(), 1u);
  EXPECT_EQ(drive.calls().size(), 1u);
}

TEST_F(RoutedCreatureTest, NoModelEndsAtOnce) {
  put_object_with_model(0);
  EXPECT_EQ(run(11), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 944), 2u);
}

// An ID is stored but its lookup gives 0, and the owner check gives 0 too. The update must clear
// the ID so that later calls do not search for it again.
TEST_F(RoutedCreatureTest, LostWalkerIsForgotten) {
  st32(kObj + 1520, 9);
  auto& owner = fake(guest_addr::TestOwnerClassState, "Owner").returns(0);
  auto& slot128 = fake(guest_addr::GameObject_CallSlot128Zero, "S128");
  EXPECT_EQ(run(11), 2u);
  EXPECT_EQ(ld32(kObj + 1520), 0u);
  EXPECT_EQ(call_log()[1], "Owner");
  EXPECT_EQ(call_log()[2], "S132");
  EXPECT_EQ(slot128.calls().size(), 1u);
  EXPECT_EQ(owner.calls().size(), 1u);
}

TEST_F(RoutedCreatureTest, TailEasesThePlaybackValue) {
  fake(guest_addr::GameObject_CallSlot128Zero, "S128");
  // Below the first ID: the default handler.
  st32(kObj + 964, 0x09000001);
  // Called directly because run would pick a table entry, while this ID lies below the range the
  // tables cover.
  EXPECT_EQ(call_this(RoutedCreature_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kItem + 248), 0.5f);
  // The log is compared whole, so an extra call or a changed order fails. The walker lookup comes
  // first although this test stores no ID.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindWalker", "S128", "S77", "S40"}));
}

// The easing keeps target - v and its product with the factor on the x87 stack: 0.1173 toward 1 by
// 0.5831, worked out with exact fractions, each step rounded to 53 or 24 bits and the store to
// float.
TEST_F(RoutedCreatureTest, PlaybackEaseBitExact) {
  fake(guest_addr::GameObject_CallSlot128Zero, "S128");
  stf32(guest_data::Float_2F3888, 0.5831f);
  // Bits 8 and 9 of the x87 control word select the precision: 0x007F clears both for 24-bit
  // steps, 0x037F sets both for wider ones. The two results, near 0.632, differ only in the last
  // bit.
  struct Case {
    uint16_t cw;
    uint32_t rate;
  } cases[] = {{0x037F, 0x3F21CAE9u}, {0x007F, 0x3F21CAE8u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Each update overwrites the playback value, so the start must be restored for the second
    // case.
    stf32(kItem + 248, 0.1173f);
    st32(kObj + 964, 0x09000001);
    EXPECT_EQ(call_this(RoutedCreature_Update, kObj), 0);
    EXPECT_EQ(bits(ldf32(kItem + 248)), k.rate) << k.cw;
  }
}

// Bit 0x80 at +561 marks the creature as carrying. The walker's scene object then takes the
// creature's position and rotation, and the walker plays a reaction built from the creature's
// animation, its +1452 value and the model rate.
TEST_F(RoutedCreatureTest, CarryingGlue) {
  st32(kObj + 1520, 9);
  find_->returns(kWalker);
  st8(kObj + 561, 0x80);
  put_floats(kScene + 200, {1, 2, 3, 4});
  put_floats(kScene + 216, {5, 6, 7, 8});
  st32(kScene + 376, 0x09000044);
  stf32(kObj + 1452, 0.75f);
  fake(guest_addr::PathWalker_GetPointBehind, "Behind").pops(4).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[0], 9.0f); });
  auto& pos = fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  std::vector<float> rot;
  // The rotation is copied while the fake runs, because the memory behind the pointer need not
  // keep its content after the call.
  fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { rot = floats_at(k.args[0], 4); });
  fake(guest_addr::ModelItem_GetEntryItemRate, "Rate").returns_st0(0.25);
  auto& play = fake(guest_addr::PathWalker_PlayReaction, "Play").pops(12);
  auto& s161 = fake(slot_fn(161), "S161").pops(4);
  EXPECT_EQ(run(3), 2u);
  EXPECT_EQ(pos.call(0).ecx, kWalkerScene);
  EXPECT_EQ(pos.call(0).args[0], kScene + 200);
  EXPECT_EQ(rot, (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(play.call(0).ecx, kWalker);
  EXPECT_EQ(play.call(0).args[0], 0x09000044u);
  EXPECT_EQ(play.call(0).args[1], bits(0.75f));
  EXPECT_EQ(play.call(0).args[2], bits(0.25f));
  EXPECT_EQ(ldf32(s161.call(0).args[0]), 9.0f);
  // Without the walker's scene object the glue is skipped.
  st32(kWalker + 4, 0);
  EXPECT_EQ(run(3), 2u);
  EXPECT_EQ(pos.calls().size(), 1u);
}

TEST_F(RoutedCreatureTest, RouteStepComesHome) {
  // The pointer at +736 leads to the target point at +740. Equal values there and at +672 mean the
  // creature is home, which ends the update with 0xFFFFFFFF.
  st32(kObj + 736, kObj + 740);
  put_floats(kObj + 672, {1, 0, 3, 1});
  put_floats(kObj + 740, {1, 0, 3, 1});
  stf32(guest_data::GameClock, 4.0f);
  fake(guest_addr::PathAsset_SteerQuery, "Steer").pops(16).returns(0);
  fake(slot_fn(187), "S187").returns_st0(0);
  fake(slot_fn(170), "S170").pops(4);
  auto& b = fake(slot_fn(175), "S175").returns(1);
  auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
  EXPECT_EQ(run(4), 0xFFFFFFFFu);
  // Both times derive from the clock at 4.0: one second later in +1456, the clock itself in +1460.
  EXPECT_EQ(ldf32(kObj + 1456), 5.0f);
  EXPECT_EQ(ldf32(kObj + 1460), 4.0f);
  EXPECT_TRUE(destroy.calls().empty());
  // Carrying: the walker is destroyed first.
  st32(kObj + 1520, 9);
  find_->returns(kWalker);
  st8(kObj + 561, 0x80);
  fake(guest_addr::PathWalker_GetPointBehind, "Behind").pops(4);
  fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4);
  fake(guest_addr::ModelItem_GetEntryItemRate, "Rate").returns_st0(0);
  fake(guest_addr::PathWalker_PlayReaction, "Play").pops(12);
  EXPECT_EQ(run(4), 0xFFFFFFFFu);
  EXPECT_EQ(destroy.call(0).ecx, kWalker);
  // Not home: slot 139 (1.0), the move, the target restored; playback eased towards 1.0.
  st8(kObj + 561, 0);
  put_floats(kObj + 740, {2, 0, 3, 1});
  auto& s139 = fake(slot_fn(139), "S139").pops(4);
  fake(guest_addr::GameObject_ApplyModelDeltaFull, "Delta").pops(4);
  fake(guest_addr::RoutedCreature_MoveByModelMotion, "Move");
  EXPECT_EQ(run(4), 2u);
  EXPECT_EQ(s139.call(0).args[0], bits(1.0f));
  EXPECT_EQ(ldf32(kObj + 740), 2.0f);
  // Exactly one easing step from 0. The two runs that came home must therefore have returned
  // before the easing, or the value would be higher.
  EXPECT_EQ(ldf32(kItem + 248), 0.5f);
  b.returns(0);
}

TEST_F(RoutedCreatureTest, RandomDriveSteps) {
  stf32(guest_data::FloatSixTenths, 0.5f);
  stf32(guest_data::RandomFloatScale, 1.0f);
  stf32(kObj + 1440, 1.0f);
  st32(guest_data::RandomSeed, 1);
  fake(guest_addr::GameObject_CallSlot128Zero, "S128");
  fake(guest_addr::RoutedCreature_MoveByModelMotion, "Move");
  EXPECT_EQ(run(5, 0x16000018), 2u);
  // One step of the linear congruential generator, modulo 2^32: seed 1 becomes 0x3C88596C.
  uint32_t seed = 1u * 0x19660Du + 0x3C6EF35Fu;
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  // The shift drops the lowest bit and keeps the number non-negative as a signed integer. With the
  // scale and +1440 at 1.0, the stored value equals the raw draw.
  EXPECT_EQ(ldf32(kObj + 1452), static_cast<float>(static_cast<int32_t>(seed >> 1)));
}

TEST_F(RoutedCreatureTest, Release) {
  st32(kObj + 1520, 9);
  find_->returns(kWalker);
  fake(guest_addr::TestOwnerClassState, "Owner").returns(1);
  fake(guest_addr::PathWalker_GetPointBehind, "Behind").pops(4);
  auto& release = fake(guest_addr::PathWalker_Release, "Release");
  st16(kWalker + 1084, 2);
  st8(kObj + 561, 0x80);
  // Starting at 3.0 shows the reset: easing alone would give 3 + (1 - 3) * 0.5 = 2.0, not 1.0.
  stf32(kItem + 248, 3.0f);
  fake(guest_addr::SceneObject_SetPosition, "Pos").pops(4);
  fake(guest_addr::SceneObject_SetVector216, "Rot").pops(4);
  fake(guest_addr::ModelItem_GetEntryItemRate, "Rate").returns_st0(0);
  fake(guest_addr::PathWalker_PlayReaction, "Play").pops(12);
  EXPECT_EQ(run(10), 2u);
  EXPECT_EQ(ld8(kObj + 561), 0u);
  EXPECT_EQ(ld16(kWalker + 1084), 1u);
  EXPECT_EQ(release.call(0).ecx, kWalker);
  EXPECT_EQ(ld32(kObj + 1520), 0u);
  EXPECT_EQ(ldf32(kItem + 248), 1.0f);  // 1.0, then eased towards 1.0
  // Slot 155 sits third from the end, ahead of the two slot calls that close an update.
  EXPECT_EQ(call_log()[call_log().size() - 3], "S155");
}

TEST_F(RoutedCreatureTest, DeletingDestructor) {
  fake(guest_addr::MemFree, "MemFree");
  auto& dtor = fake(guest_addr::RoutedCreature_Destruct, "Dtor");
  // The callback adds the check for this class: its destructor must receive the same object in
  // ECX.
  expect_deleting_dtor(RoutedCreature_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) { EXPECT_EQ(dtor.calls().back().ecx, self); });
}

}  // namespace routed_creature_update_test
