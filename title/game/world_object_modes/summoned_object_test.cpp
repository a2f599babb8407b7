/*
 * Runs the summoned object's destructors, set-up, lookup, refresh and dismissal on guest memory
 * laid out by hand, with the guest routines they call replaced by fakes. The fixture links the
 * object, item and character to their blocks; a test then sets what the fakes answer, calls a
 * routine and compares the result in EAX or AL, the order of names in the call log and the words
 * left in memory. Where a later step reads back what a called routine wrote, the fake writes it.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_object_modes.h"

namespace summoned_object_test {

// The blocks lie far enough apart for the fields used: the highest object offset here is 1248, or
// 0x4E0, well short of the vtable at 0x1000.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kObjVt = 0x501000;
constexpr uint32_t kParams = 0x3B00000;  // the object's slot 83 (a test address)
constexpr uint32_t kSetSkin = 0x3B00100;  // the item's slot 6 (a test address)
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVt = 0x521000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharScene = 0x550000;
constexpr uint32_t kSpawned = 0x560000;

// Lays out the links the routines follow. ActiveCharacter is not set here, so a test that needs a
// character stores it itself.
class SummonedObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kObjVt);
    // A vtable slot is four bytes, so slot 83 lies at byte 332 and a virtual call through it lands
    // on the fake at kParams.
    st32(kObjVt + 4 * 83, kParams);
    st32(kObj + 4, kScene);
    st32(kObj + 8, 0x777);
    st32(kItem, kItemVt);
    st32(kItemVt + 4 * 6, kSetSkin);
    st32(kChar + 4, kCharScene);
    put_floats(kCharScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  }
};

TEST_F(SummonedObjectTest, DestructorsStoreTheVtable) {
  auto& base = fake(guest_addr::GameObject_Destruct, "base");
  EXPECT_EQ(call_this(SummonedObject_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::SummonedObject_vtable);
  EXPECT_EQ(base.call(0).ecx, kObj);
  expect_deleting_dtor(SummonedObject_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::SummonedObject_vtable);
                       });
}

TEST_F(SummonedObjectTest, SetupBuildsTheModelAndDefaults) {
  fake(guest_addr::NewObject396, "new").returns(kItem);
  fake(guest_addr::SortedKeyTable_Find, "record").returns(kRecord);
  // pops gives the argument bytes the callee removes, here two words of 4. The two fakes above
  // have none because their calls are cdecl.
  auto& skin = fake(kSetSkin, "skin").pops(8);
  auto& attach = fake(guest_addr::SceneObject_Attach, "attach").pops(4);
  auto& slot = fake(guest_addr::AnimatedModel_SetChannelPruning, "slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "rate").pops(4);
  auto& params = fake(kParams, "params").pops(4);
  // The check sits inside the fake so that it sees memory at the moment of the request: the base
  // animation must already be in the scene object then.
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4).does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kScene + 376), 0x09000002u); });
  // Starts at 1 so that the 0 checked later shows that set-up cleared it.
  st8(kScene + 126, 1);
  EXPECT_EQ(call_this(SummonedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"new", "record", "skin", "attach", "slot", "slot",
                                                  "slot", "rate", "params", "anim"}));
  EXPECT_EQ(skin.call(0).ecx, kItem);
  EXPECT_EQ(skin.call(0).args[0], kRecord);
  EXPECT_EQ(skin.call(0).args[1], 0x03000002u);
  EXPECT_EQ(attach.call(0).ecx, kScene);
  EXPECT_EQ(attach.call(0).args[0], kItem);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slot.call(i).ecx, kItem);
    EXPECT_EQ(slot.call(i).args[0], i);
    EXPECT_EQ(slot.call(i).args[1], 6u);
    EXPECT_EQ(slot.call(i).args[2], 1u);
  }
  EXPECT_EQ(rate.call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(params.call(0).ecx, kObj);
  EXPECT_EQ(params.call(0).args[0], kObj + 1020);
  EXPECT_EQ(anim.call(0).args[0], 0x09000029u);
  // Bytes 232 and 240 are lanes 0 and 2 of the scale, compared as exact bits; 244 is lane 3.
  EXPECT_EQ(ld32(kScene + 232), 0x3BA3D70Au);
  EXPECT_EQ(ld32(kScene + 240), 0x3BA3D70Au);
  EXPECT_EQ(ldf32(kScene + 244), 0.0f);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(ld32(kScene + 384), 3u);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  EXPECT_EQ(ldf32(kObj + 1236), 10000.0f);
  EXPECT_EQ(ldf32(kObj + 1244), 1.5f);
  EXPECT_EQ(ldf32(kObj + 1248), 120.0f);
}

TEST_F(SummonedObjectTest, SetupFailsWithoutAModelItem) {
  fake(guest_addr::NewObject396, "new").returns(0);
  // An arbitrary state that a full set-up would replace with 3; finding 9 again shows that the
  // failure path stores nothing there.
  st32(kObj + 1188, 9);
  EXPECT_EQ(call_this(SummonedObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"new"}));
  EXPECT_EQ(ld32(kObj + 1188), 9u);
}

TEST_F(SummonedObjectTest, FindAsksForTheKeyWithTheWildcard) {
  auto& find = fake(guest_addr::AssetManager_FindObjectByKeys, "find").pops(16).returns(kObj);
  EXPECT_EQ(call_std(FindSummonedObject), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  // The object's key, the wildcard for the second key, then two zero words: four words, matching
  // the 16 bytes popped.
  const uint32_t want[4] = {0x4100017A, 0x42000001, 0, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(find.call(0).args[i], want[i]);
}

TEST_F(SummonedObjectTest, RefreshRenewsAnExistingObject) {
  fake(guest_addr::AssetManager_FindObjectByKeys, "find").pops(16).returns(kObj);
  st32(guest_data::ActiveCharacter, kChar);
  stf32(kObj + 1248, 3.0f);
  EXPECT_EQ(call_std(RefreshOrSummonObject), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ldf32(kObj + 1248), 120.0f);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"find"}));
  // The find fake would still answer the object, so the empty log shows that the character is
  // checked before any lookup.
  st32(guest_data::ActiveCharacter, 0);
  clear_calls();
  EXPECT_EQ(call_std(RefreshOrSummonObject), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SummonedObjectTest, RefreshSummonsPlacesSpawnsAndBinds) {
  st32(guest_data::ActiveCharacter, kChar);
  put_floats(guest_data::DefaultOrientation, {0.1f, 0.2f, 0.3f, 0.4f});
  fake(guest_addr::AssetManager_FindObjectByKeys, "find").pops(16).returns(0);
  auto& create = fake(guest_addr::ObjectFactory_Create, "create").pops(20).does(
      [this](GuestContext& g, const FakeCall& k) {
        // Checked during the call, because the record is a local on the guest stack and is gone
        // once the routine leaves its block.
        EXPECT_EQ(floats_at(k.args[2], 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
        g.g_eax = kObj;
      });
  auto& place = fake(guest_addr::SummonedObject_ComputePlacement, "place").pops(12).does(
      [this](GuestContext& g, const FakeCall& k) {
        put_floats(k.args[0], {5.0f, 6.0f, 7.0f, 8.0f});
        put_floats(k.args[1], {0.5f, 1.5f, 0.0f, 0.0f});
        g.g_eax = 1;
      });
  // The routine reads the position back from the scene object for the spawn, so this fake has to
  // store it; otherwise the spawn would not receive 5 to 8.
  auto& setpos = fake(guest_addr::SceneObject_SetPosition, "setpos").pops(4).does(
      [this](GuestContext&, const FakeCall& k) { put_floats(kScene + 200, {5.0f, 6.0f, 7.0f, 8.0f}); (void)k; });
  auto& setrot = fake(guest_addr::SceneObject_SetVector216, "setrot").pops(4).does(
      [this](GuestContext&, const FakeCall& k) {
        EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{0.5f, 1.5f, 0.0f, 0.0f}));
      });
  // Both start at values other than the expected 0 and 1.0, so a fake that never ran could not
  // pass.
  uint32_t word10 = 0xFFFFFFFF;
  float word11 = 0.0f;
  auto& spawn = fake(guest_addr::CreateTypedObject, "spawn").does(
      [&](GuestContext& g, const FakeCall& k) {
        // At entry esp points at the return address, so argument n lies at esp + 4 + 4n: word 10
        // at esp + 44 and word 11 at esp + 48.
        word10 = ld32(k.esp + 4 + 4 * 10);
        word11 = ldf32(k.esp + 4 + 4 * 11);
        g.g_eax = kSpawned;
      });
  auto& bind = fake(guest_addr::SpawnedObject_BindToObjectById, "bind").pops(16).returns(1);
  EXPECT_EQ(call_std(RefreshOrSummonObject), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"find", "create", "place", "setpos", "setrot",
                                                  "spawn", "bind"}));
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.call(0).args[0], 0x4100017Au);
  // Creation passes 0x41000001 as its second key, while the lookup passes 0x42000001.
  EXPECT_EQ(create.call(0).args[1], 0x41000001u);
  EXPECT_EQ(create.call(0).args[3], 0u);
  EXPECT_EQ(create.call(0).args[4], 0u);
  EXPECT_EQ(place.call(0).ecx, kObj);
  EXPECT_EQ(place.call(0).args[2], 1u);
  EXPECT_EQ(setpos.call(0).ecx, kScene);
  EXPECT_EQ(setrot.call(0).ecx, kScene);
  const FakeCall& s = spawn.call(0);
  EXPECT_EQ(s.args[0], 0x0100015Eu);
  EXPECT_EQ(s.args[1], 0x0400006Au);
  EXPECT_EQ(s.arg_f32(2), 5.0f);
  EXPECT_EQ(s.arg_f32(5), 8.0f);
  EXPECT_EQ(s.arg_f32(6), 0.1f);
  EXPECT_EQ(s.arg_f32(7), 0.2f);
  // The last two words lie beyond the fake's eight recorded words.
  EXPECT_EQ(word10, 0u);
  EXPECT_EQ(word11, 1.0f);
  EXPECT_EQ(bind.call(0).ecx, kSpawned);
  EXPECT_EQ(bind.call(0).args[0], 0x777u);
  EXPECT_EQ(bind.call(0).args[1], 0x1000003Eu);
  EXPECT_EQ(bind.call(0).args[2], 0u);
  EXPECT_EQ(bind.call(0).args[3], 0u);
}

TEST_F(SummonedObjectTest, RefreshFailures) {
  // The three cases each get one stage further: creation fails, placement refuses, then the spawn
  // fails. Only the first makes the routine answer 0.
  st32(guest_data::ActiveCharacter, kChar);
  fake(guest_addr::AssetManager_FindObjectByKeys, "find").pops(16).returns(0);
  auto& create = fake(guest_addr::ObjectFactory_Create, "create").pops(20).returns(0);
  EXPECT_EQ(call_std(RefreshOrSummonObject), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Placement refused: still 1, nothing set.
  create.returns(kObj);
  fake(guest_addr::SummonedObject_ComputePlacement, "place").pops(12).returns(0);
  clear_calls();
  EXPECT_EQ(call_std(RefreshOrSummonObject), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"find", "create", "place"}));
  // No spawned object: no binding.
  fake(guest_addr::SummonedObject_ComputePlacement, "place").pops(12).returns(1);
  fake(guest_addr::SceneObject_SetPosition, "setpos").pops(4);
  fake(guest_addr::SceneObject_SetVector216, "setrot").pops(4);
  fake(guest_addr::CreateTypedObject, "spawn").returns(0);
  clear_calls();
  EXPECT_EQ(call_std(RefreshOrSummonObject), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"find", "create", "place", "setpos", "setrot",
                                                  "spawn"}));
}

TEST_F(SummonedObjectTest, SetState7OrDestroy) {
  auto& find = fake(guest_addr::AssetManager_FindObjectByKeys, "find").pops(16).returns(kObj);
  auto& anim = fake(guest_addr::GameObject_RequestAnimation, "anim").pops(4);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "destroy");
  st32(kObj + 1188, 7);
  EXPECT_EQ(call_std(FindSummonedObjectAndSetState7, 0x100u), 0);  // only the byte counts
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(anim.call(0).ecx, kObj);
  EXPECT_EQ(anim.call(0).args[0], 0x09000070u);
  EXPECT_EQ(ld32(kObj + 1188), 7u);
  EXPECT_EQ(destroy.count(), 0u);
  // Set to a value other than leaving, so that finding 3 afterwards shows that the destroy branch
  // does not touch the state.
  st32(kObj + 1188, 3);
  EXPECT_EQ(call_std(FindSummonedObjectAndSetState7, 1u), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(destroy.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj + 1188), 3u);
  find.returns(0);
  c.g_eax = 0xFF;
  EXPECT_EQ(call_std(FindSummonedObjectAndSetState7, 1u), 0);
  EXPECT_EQ(c.al(), 0u);
  // Still the one call from the case before, since the log is not cleared: when nothing is found,
  // nothing is destroyed.
  EXPECT_EQ(destroy.count(), 1u);
}

}  // namespace summoned_object_test
