/*
 * Runs the item's methods and the hurler's carrying and launching helpers on objects laid out by
 * hand in guest memory. The engine routines they call are replaced by fakes that record their
 * arguments, remove a given number of stack bytes and return or do what the test asks. Offsets,
 * keys and masks are written as plain numbers, so a changed layout constant fails here instead of
 * moving both sides together. kObject plays the item in the first tests and the hurler in the
 * later ones. The value returned by the call helpers is the number of argument bytes the function
 * removed.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/platform.h"

namespace hurler_item_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
// These objects lie 0x1000 bytes apart, more than the largest offset used on them (1248), so a
// write to one cannot reach the next.
constexpr uint32_t kItem = 0x7F0000;
constexpr uint32_t kItemScene = 0x7F1000;
constexpr uint32_t kModel = 0x7F2000;
constexpr uint32_t kRecord = 0x7F3000;
constexpr uint32_t kHolder = 0x7F4000;
constexpr uint32_t kCharScene = 0x7F5000;
constexpr uint32_t kRoller = 0x7F6000;

class HurlerItemTest : public EntityTest {
 protected:
  // The base set-up comes first and the objects are written on top of it. Offset 4 holds the scene
  // object and offset 8 the serial ID; 0x808 comes back as the owner in the launch block.
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    st32(kObject + 8, 0x808);
    put_object(kItem, kLinkedVtable);
    // The item needs a scene object of its own, or the carry step would have nothing to move.
    st32(kItem + 4, kItemScene);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  }
};

// --- the item -------------------------------------------------------------------------------

TEST_F(HurlerItemTest, ItemCreatorAndSetup) {
  // The entry function only forwards to the creator, so both must pass the same checks.
  for (GuestFn fn : {HurlerItemObject_Create, HurlerItemObject_CreateEntry}) {
    // The fill makes missing writes visible: the flags and holder must be set to 0, not merely
    // found so. 1200 bytes cover the 1172 requested.
    guest_fill(kBlock, 0x5A, 1200);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
    call_std(fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1172u);
    EXPECT_EQ(block.call(0).ecx, kBlock + 1028);
    EXPECT_EQ(ld32(kBlock), guest_data::HurlerItemObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0u);
    EXPECT_EQ(ld32(kBlock + 1024), 0u);
    // A second round with no memory must answer 0.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& group = fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
  auto& flags = fake(guest_addr::GameObject_SetFlags, "SetFlags").pops(4);
  // Setup reaches its last call through the vtable, so the fake is placed in slot 83 and not at an
  // address.
  auto& params = slot_fake(83, "slot83").pops(4);
  EXPECT_EQ(call_this(HurlerItemObject_Setup, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The variant comes before the type. The launch block test expects the same two numbers, so the
  // projectile has the model of the carried item.
  const uint32_t args[] = {0x020000D8, 0x010000D1, 0, 0, 1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attach.call(0).args[i], args[i]);
  EXPECT_EQ(group.call(0).args[1], 1u);
  EXPECT_EQ(flags.call(0).args[0], 1u);
  EXPECT_EQ(params.call(0).args[0], kObject + 1028);
}

// Bit 0 is remove, bit 1 burst and bit 2 hidden. Only bit 0 ends the item: 0x2 alone goes on
// without a burst, and 0x3 ends with one.
TEST_F(HurlerItemTest, ItemUpdateEndsRemovedItemsWithOrWithoutTheBurst) {
  struct Case {
    uint32_t flags, eax;
    size_t bursts;
  } cases[] = {{0x0, 2, 0}, {0x4, 2, 0}, {0x1, 0xFFFFFFFFu, 0}, {0x3, 0xFFFFFFFFu, 1}, {0x2, 2, 0}};
  for (const auto& k : cases) {
    st32(kObject + 1020, k.flags);
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    auto& camera = fake(guest_addr::GameObject_ApplyCameraAxes, "ApplyCameraAxes").pops(4);
    auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound").does([](GuestContext&, const FakeCall& f) {
      // The point is a local of the function under test, so it is read inside the fake, while it
      // still exists. Offset 8 is z, 3.0.
      EXPECT_EQ(ldf32(f.args[1] + 8), 3.0f);
    });
    auto& effect = fake(guest_addr::CreateTypedObject, "CreateTypedObject");
    EXPECT_EQ(call_this(HurlerItemObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, k.eax);
    // The camera call is expected in all five cases, removed items included.
    EXPECT_EQ(camera.call(0).args[0], kObject + 1028);
    ASSERT_EQ(sound.count(), k.bursts);
    ASSERT_EQ(effect.count(), k.bursts);
    if (k.bursts != 0) {
      EXPECT_EQ(sound.call(0).args[0], 0x1AF00634u);
      EXPECT_EQ(effect.call(0).args[0], 0x01000040u);
      EXPECT_EQ(effect.call(0).args[1], 0x04000068u);
      EXPECT_EQ(effect.call(0).arg_f32(2), 1.0f);
    }
  }
}

TEST_F(HurlerItemTest, AHitRemovesTheItemAndTellsTheHolderOnce) {
  st32(kObject + 1024, 0x808);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kHolder);
  // The record's kinds are at offset 64, and bit 0 marks a hit.
  st32(kRecord + 64, 1);
  EXPECT_EQ(call_this(HurlerItemObject_OnHit, kObject, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // Remove and burst together: 1 | 2 = 3.
  EXPECT_EQ(ld32(kObject + 1020), 3u);
  EXPECT_EQ(find.call(0).args[0], 0x808u);
  EXPECT_EQ(ld32(kHolder + 1248), 0u);
  EXPECT_EQ(ld32(kHolder + 1208), 0x80000000u);
  EXPECT_EQ(ld32(kObject + 1024), 0u);
  // The first hit cleared the item's holder, so this one must not look it up again and the count
  // stays 1.
  call_this(HurlerItemObject_OnHit, kObject, kRecord);
  EXPECT_EQ(find.count(), 1u);
  // Hidden, or not a hit: nothing at all, and still 1.
  for (uint32_t kinds : {1u, 0u}) {
    // Two ways to be ignored: a real hit on a hidden item (flags 4), and a shown item whose record
    // lacks kind bit 0.
    st32(kObject + 1020, kinds == 1 ? 4u : 0u);
    st32(kObject + 1024, 0x808);
    // 0x100 sets a bit in the next byte, which must not count because only the low byte is tested.
    st32(kRecord + 64, kinds | 0x100);
    call_this(HurlerItemObject_OnHit, kObject, kRecord);
    EXPECT_EQ(c.g_eax, 1u);
    // The mask leaves out the hidden bit, which is set on purpose in the first round.
    EXPECT_EQ(ld32(kObject + 1020) & 3, 0u);
    EXPECT_EQ(ld32(kObject + 1024), 0x808u);
  }
  // A holder that is gone is not told; the item still bursts.
  st32(kObject + 1020, 0);
  st32(kRecord + 64, 1);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  call_this(HurlerItemObject_OnHit, kObject, kRecord);
  EXPECT_EQ(ld32(kObject + 1020), 3u);
  // The loop above left 0x808 here; it is cleared even though the lookup found nobody.
  EXPECT_EQ(ld32(kObject + 1024), 0u);
}

TEST_F(HurlerItemTest, ItemQueriesAndContact) {
  // The preset 0x10 shows that the contact method adds its bit and does not overwrite: 0x10 | 2 =
  // 0x12.
  st32(kRecord + 60, 0x10);
  // The method works only on the record, so an object address of 0 will do.
  EXPECT_EQ(call_this(HurlerItemObject_OnContact, 0u, kRecord), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kRecord + 60), 0x12u);
  for (uint32_t hidden : {0u, 4u}) {
    st32(kObject + 1020, hidden);
    EXPECT_EQ(call_this(HurlerItemObject_IsShown, kObject, 0u), 4);
    EXPECT_EQ(c.al(), hidden ? 0 : 1);
    st8(kRecord + 64, 1);
    call_this(HurlerItemObject_CanBeHit, kObject, kRecord);
    EXPECT_EQ(c.al(), hidden ? 0 : 1);
    // Kind 2 lacks bit 0, so the item cannot be hit, shown or not.
    st8(kRecord + 64, 2);
    call_this(HurlerItemObject_CanBeHit, kObject, kRecord);
    EXPECT_EQ(c.al(), 0);
    // Both query bits are needed: 0x10001 matches a shown item, while 0x10000 alone fails below.
    call_this(HurlerItemObject_MatchesQuery, kObject, 0x10001u);
    EXPECT_EQ(c.al(), hidden ? 0 : 1);
    call_this(HurlerItemObject_MatchesQuery, kObject, 0x10000u);
    EXPECT_EQ(c.al(), 0);
  }
}

TEST_F(HurlerItemTest, SetShownTogglesTheModelAndTheHiddenBit) {
  // The list head is a node 4 bytes into the model, so the function has to step back to reach
  // kModel.
  st32(kScene + 316, kModel + 4);
  // Bit 0 is the shown bit. 0x40 stands for other model flags and must survive both hiding and
  // showing.
  st8(kModel + 16, 0x41);
  // Starts at 1 so that the clearing done by showing can be seen.
  st8(kModel + 126, 1);
  EXPECT_EQ(call_this(HurlerItemObject_SetShown, kObject, 0x100u), 4);  // the low byte is 0: hide
  EXPECT_EQ(ld8(kModel + 16), 0x40u);
  EXPECT_EQ(ld32(kObject + 1020), 4u);
  call_this(HurlerItemObject_SetShown, kObject, 1u);
  EXPECT_EQ(ld8(kModel + 16), 0x41u);
  EXPECT_EQ(ld8(kModel + 126), 0u);
  EXPECT_EQ(ld32(kObject + 1020), 0u);
  // With no model attached, a request to hide must not set the hidden bit either.
  st32(kScene + 316, 0);
  st32(kObject + 1020, 0);
  call_this(HurlerItemObject_SetShown, kObject, 0u);
  EXPECT_EQ(ld32(kObject + 1020), 0u);
}

// --- carrying and launching ---------------------------------------------------------------------

TEST_F(HurlerItemTest, CarryMovesTheItemToTheHandPoint) {
  st32(kObject + 1248, 0x909);
  st32(kScene + 316, kModel + 4);
  // The hurler's yaw, which the item must take over.
  stf32(kScene + 220, 0.75f);
  // Only three floats are given, because the function supplies w itself.
  put_floats(kRecord + 24, {1.0f, 2.0f, 3.0f});
  // The scene object's world matrix: a translation by (10, 20, 30).
  put_floats(kScene + 136, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kItem);
  auto& rec = fake(guest_addr::AnimatedModel_FindRecord72, "FindRecord72").pops(8).returns(kRecord);
  // Starts as valid, so the check for 0 below proves that the move cleared it.
  st8(kItemScene + 126, 1);
  EXPECT_EQ(call_this(HurlerObject_CarryHeldItem, kObject), 0);
  EXPECT_EQ(find.call(0).args[0], 0x909u);
  EXPECT_EQ(rec.call(0).ecx, kModel);
  EXPECT_EQ(rec.call(0).args[0], 0x0E000070u);
  EXPECT_EQ(rec.call(0).args[1], 32u);
  // The hand point plus the translation: 1 + 10, 2 + 20 and 3 + 30.
  EXPECT_EQ(floats_at(kItemScene + 200, 4), (std::vector<float>{11.0f, 22.0f, 33.0f, 1.0f}));
  EXPECT_EQ(ldf32(kItemScene + 220), 0.75f);
  EXPECT_EQ(ld8(kItemScene + 126), 0u);
  EXPECT_EQ(ld32(kObject + 1208), 0u);
  // No record: the item stays, no signal.
  fake(guest_addr::AnimatedModel_FindRecord72, "FindRecord72").pops(8).returns(0);
  // A marker value: if the item were moved without a record, 5.0 would be gone.
  stf32(kItemScene + 200, 5.0f);
  call_this(HurlerObject_CarryHeldItem, kObject);
  EXPECT_EQ(ldf32(kItemScene + 200), 5.0f);
  EXPECT_EQ(ld32(kObject + 1208), 0u);
}

TEST_F(HurlerItemTest, ALostItemRaisesTheLossSignalEveryStep) {
  // 0x909 is an ID that is no longer found; 0 means there was no item to begin with and must cause
  // no lookup.
  for (uint32_t id : {0x909u, 0u}) {
    st32(kObject + 1248, id);
    // Bit 0 is set beforehand to show that the loss bit is added to it, giving 0x80000001.
    st32(kObject + 1208, 0x1);
    auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    call_this(HurlerObject_CarryHeldItem, kObject);
    EXPECT_EQ(ld32(kObject + 1208), 0x80000001u);
    EXPECT_EQ(ld32(kObject + 1248), 0u);
    EXPECT_EQ(find.count(), id != 0 ? 1u : 0u);
  }
}

TEST_F(HurlerItemTest, DropAndShow) {
  st32(kObject + 1248, 0x909);
  // The item starts hidden, so that dropping it must give 4 | 1 = 5: removed, still hidden, and
  // without the burst bit.
  st32(kItem + 1020, 0x4);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kItem);
  auto& shown = fake(guest_addr::HurlerItemObject_SetShown, "SetShown").pops(4);
  EXPECT_EQ(call_this(HurlerObject_ShowHeldItem, kObject, 1u), 4);
  ASSERT_EQ(shown.count(), 1u);
  EXPECT_EQ(shown.call(0).ecx, kItem);
  EXPECT_EQ(shown.call(0).args[0], 1u);
  // The return address is the test's own, which shows that SetShown was reached by a jump and
  // returns straight to the caller.
  EXPECT_EQ(shown.call(0).ret, kTestReturn);  // continues in it
  map(guest_addr::HurlerItemObject_SetShown, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(HurlerObject_ShowHeldItem, kObject, 1u), 4);
  call_this(HurlerObject_DropHeldItem, kObject);
  EXPECT_EQ(ld32(kItem + 1020), 0x5u);
  EXPECT_EQ(ld32(kObject + 1248), 0u);
  // The drop cleared the item ID, so this call returns early yet still has to remove its 4
  // argument bytes.
  EXPECT_EQ(call_this(HurlerObject_ShowHeldItem, kObject, 0u), 4);
  EXPECT_EQ(shown.count(), 1u);
  EXPECT_EQ(ld32(kObject + 1208), 0u);  // hiding without an item raises nothing
}

TEST_F(HurlerItemTest, LaunchAtTheCharacterFillsTheBlock) {
  // The launch does nothing unless the scene object has a model attached.
  st32(kScene + 316, kModel + 4);
  put_floats(kCharScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& f) {
    EXPECT_EQ(f.args[0], 0x1000000Eu);
    EXPECT_EQ(f.args[2], 16u);
    // Fills the queried point with 1, 2, 3, 4, so each component can be told apart.
    for (uint32_t i = 0; i < 4; ++i) stf32(f.args[1] + 4 * i, static_cast<float>(i + 1));
    g.g_eax = 1;
  });
  // The words are copied inside the fake, because the block is a local of the launch function.
  // Word n lies at byte offset 4 * n, so word 18 is offset 72.
  std::vector<uint32_t> block;
  auto& spawn = fake(guest_addr::SpawnConfiguredEntity, "Spawn").does([&](GuestContext&, const FakeCall& f) {
    for (uint32_t i = 0; i < 20; ++i) block.push_back(ld32(f.args[0] + 4 * i));
    EXPECT_EQ(f.args[1], 0x1E08u);
  });
  call_this(HurlerObject_LaunchAtCharacter, kObject);
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(block[0], kScene);
  EXPECT_EQ(block[1], 0x3F800000u);   // the model point
  EXPECT_EQ(block[5], 0x43480000u);   // 200.0
  EXPECT_EQ(block[6], 0x40E00000u);   // the character: 7.0
  EXPECT_EQ(block[10], 0x010000D1u);
  EXPECT_EQ(block[11], 0x020000D8u);
  // This word and the next are the package and effect that the item's own burst uses.
  EXPECT_EQ(block[12], 0x01000040u);
  EXPECT_EQ(block[13], 0x04000068u);
  EXPECT_EQ(block[18], 0xBD8F5C29u);  // -0.07
  // The hurler's serial ID from the set-up, stored as the projectile's owner.
  EXPECT_EQ(block[19], 0x808u);
}

TEST_F(HurlerItemTest, LaunchRollerNeedsAPathAndSpawnsAtTheHand) {
  st32(kScene + 316, kModel + 4);
  // Offset 1220 is the path and 1232 the home yaw; both must reach the roller's placing call.
  st32(kObject + 1220, 0x0B000009);
  stf32(kObject + 1232, 0.5f);
  st32(kRoller + 8, 0x777);
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& f) {
    for (uint32_t i = 0; i < 4; ++i) stf32(f.args[1] + 4 * i, static_cast<float>(i + 1));
    g.g_eax = 1;
  });
  auto& make = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does([](GuestContext& g, const FakeCall& f) {
    // The factory gets the address of the point that was passed by value, so it is read during the
    // call.
    EXPECT_EQ(ldf32(f.args[2]), 1.0f);
    EXPECT_EQ(ldf32(f.args[2] + 12), 4.0f);
    g.g_eax = kRoller;
  });
  auto& place = fake(guest_addr::HurlerRollerObject_Place, "Place").pops(24);
  call_this(HurlerObject_LaunchRoller, kObject);
  ASSERT_EQ(make.count(), 1u);
  EXPECT_EQ(make.call(0).args[0], 0x41000177u);
  EXPECT_EQ(place.call(0).ecx, kRoller);
  // The order changes on the way: the spawn function takes point, yaw, path, but the placing call
  // wants path, point, yaw.
  EXPECT_EQ(place.call(0).args[0], 0x0B000009u);
  EXPECT_EQ(place.call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(place.call(0).arg_f32(5), 0.5f);
  // Without a path the function must stop before the factory, so the count stays 1.
  st32(kObject + 1220, 0);
  call_this(HurlerObject_LaunchRoller, kObject);
  EXPECT_EQ(make.count(), 1u);
  // The spawn function alone: its result is the roller's serial ID, or 0.
  EXPECT_EQ(call_std(SpawnHurlerRoller, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0x0B000009u), 0);
  EXPECT_EQ(c.g_eax, 0x777u);
  fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  call_std(SpawnHurlerRoller, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0x0B000009u);
  EXPECT_EQ(c.g_eax, 0u);
}

}  // namespace hurler_item_test
