/*
 * Checks the creators, placement set-up, area reference, sight cache and model-point spawn of the
 * two guards by calling them on guest memory with their callees faked. The tests address fields by
 * number and not by the layout constants, so a moved field shows up as a failure. SetUp supplies a
 * guard with a scene object, a placement node, a serial id and the two height constants; tests
 * then remove the scene object or the node to reach the early exits. A test that calls a function
 * twice relies on the state left by the first call.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_world_entities_8.h"

namespace guards_test {

using namespace entity8_support;
// Guest addresses for the allocated block, the area reference with its vtable and code, the
// character's scene object and the spawned object. They only have to differ from one another and
// from the addresses in the shared support header.
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kRef = 0x7C0000;
constexpr uint32_t kRefVtable = 0x7C1000;
constexpr uint32_t kRefCode = 0x3F6000;
constexpr uint32_t kCharScene = 0x7C2000;
constexpr uint32_t kMade = 0x7C3000;

class GuardsTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    // The serial id, which the spawn test expects to find in the spawned object.
    st32(kObject + 8, 0x4242);
    st32(kObject + 16, kNode);
    st32(guest_data::ActiveCharacterSceneObject, kCharScene);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    stf32(guest_data::FloatThree, 3.0f);
  }
};

// The plain entries and the creators must behave alike, so all four run through the same checks,
// first with memory and then without.
TEST_F(GuardsTest, CreatorsBuildTheFamilyAndTheirOwnWords) {
  struct Case {
    GuestFn fn;
    uint32_t entry, vtable;
  } cases[] = {{AreaGuardObject_Create, guest_addr::AreaGuardObject_Create, guest_data::AreaGuardObject_vtable},
               {AreaGuardObject_CreateEntry, guest_addr::AreaGuardObject_Create, guest_data::AreaGuardObject_vtable},
               {SightGuardObject_Create, guest_addr::SightGuardObject_Create, guest_data::SightGuardObject_vtable},
               {SightGuardObject_CreateEntry, guest_addr::SightGuardObject_Create, guest_data::SightGuardObject_vtable}};
  for (const auto& k : cases) {
    clear_calls();
    // A non-zero pattern over more than the 1228 bytes of the object, so a zero found later was
    // written by the creator and was not there before.
    guest_fill(kBlock, 0x5A, 1300);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    auto& block = fake(guest_addr::ObjectParamBlock_ctor, "ObjectParamBlock_ctor");
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1228u);
    // The CreateEntry functions are expected to show the creator's address here too, not their
    // own, because they only call it.
    EXPECT_EQ(alloc.call(0).ret, k.entry + 1);
    EXPECT_EQ(block.call(0).ecx, kBlock + 1036);
    EXPECT_EQ((call_log()), (std::vector<std::string>{"MemAlloc", "GameObject_Construct", "ObjectParamBlock_ctor"}));
    // 1220 and 1224 belong to different fields in the two classes, yet both classes clear them.
    for (uint32_t at : {1180u, 1184u, 1188u, 1216u, 1220u}) EXPECT_EQ(ld32(kBlock + at), 0u) << at;
    // Only the byte is compared, since the sight guard clears one byte at 1224 and the rest of
    // that word keeps the 0x5A pattern.
    EXPECT_EQ(ld8(kBlock + 1224), 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    // A word the creators do not set must still hold the fill pattern, which shows that they do
    // not simply clear the whole block.
    EXPECT_EQ(ld32(kBlock + 1192), 0x5A5A5A5Au);
    // The second half repeats the call with a failed allocation: EAX must be 0 and the base
    // constructor must not run.
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    auto& ctor = fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    call_std(k.fn);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ctor.count(), 0u);
  }
  call_this(GetTypeDescriptor334C7C, 0u);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor334C7C);
  call_this(GetTypeDescriptor334C8C, 0u);
  EXPECT_EQ(c.g_eax, guest_data::TypeDescriptor334C8C);
}

// Row one is an ordinary id, which is kept and gets a reference. In row two both "none" values
// turn into 0. The last two rows keep their ids but must not create a reference.
TEST_F(GuardsTest, AreaGuardSetupTakesTheAreaAndTheEndSpawn) {
  struct Case {
    uint32_t area, spawn;
    uint32_t area_out, spawn_out;
    bool creates;
  } cases[] = {
      {0x0B000033, 0x50000011, 0x0B000033, 0x50000011, true},
      {0x44000000, 0x50000000, 0, 0, false},
      {0x0B000000, 7, 0x0B000000, 7, false},
      {0xFFFFFFFFu, 7, 0xFFFFFFFFu, 7, false},
  };
  for (const auto& k : cases) {
    put_words(kNode + 56, {k.area, k.spawn});
    // A leftover value, so that the zero expected in the rows without a reference proves that the
    // word was cleared.
    st32(kObject + 1224, 0x999);
    auto& ids = fake(guest_addr::HitDropObject_ReadRecordFields, "ReadPlacementIds");
    auto& make = fake(guest_addr::AssetRefB_Create, "AssetRefB_Create").pops(8).returns(kRef);
    EXPECT_EQ(call_this(AreaGuardObject_ReadPlacement, kObject), 0);
    EXPECT_EQ(ids.call(0).ecx, kObject);
    EXPECT_EQ(ld32(kObject + 1220), k.area_out);
    EXPECT_EQ(ld32(kObject + 1184), k.spawn_out);
    // An ASSERT, because the argument checks below read call 0, which exists only if the reference
    // was made.
    ASSERT_EQ(make.count(), k.creates ? 1u : 0u);
    EXPECT_EQ(ld32(kObject + 1224), k.creates ? kRef : 0u);
    if (k.creates) {
      EXPECT_EQ(make.call(0).args[0], k.area);
      EXPECT_EQ(make.call(0).args[1], 0u);
    }
  }
  // Without a scene object, or without placement, no reference.
  put_words(kNode + 56, {0x0B000033, 0});
  // The id is a usable one, so the missing scene object is the only reason for no reference.
  st32(kObject + 4, 0);
  auto& make = fake(guest_addr::AssetRefB_Create, "AssetRefB_Create").pops(8).returns(kRef);
  fake(guest_addr::HitDropObject_ReadRecordFields, "ReadPlacementIds");
  call_this(AreaGuardObject_ReadPlacement, kObject);
  EXPECT_EQ(make.count(), 0u);
  // Without a node even an id left from before, 5 here, has to be reset to 0.
  st32(kObject + 16, 0);
  st32(kObject + 1220, 5);
  call_this(AreaGuardObject_ReadPlacement, kObject);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
}

TEST_F(GuardsTest, AreaReferenceIsReleasedOnceAndTested) {
  put_object(kRef, kRefVtable);
  st32(kObject + 1224, kRef);
  auto& destroy = slot_fake(0, "destroy", kRefVtable, kRefCode).pops(4);
  call_this(AreaGuardObject_ReleaseArea, kObject);
  // The second release finds the word already cleared, so the destroy call below must be counted
  // once.
  call_this(AreaGuardObject_ReleaseArea, kObject);
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.call(0).ecx, kRef);
  EXPECT_EQ(destroy.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObject + 1224), 0u);

  auto& test = fake(guest_addr::PointListAsset_TestPosition, "TestPosition").pops(4).does([](GuestContext& g, const FakeCall& f) {
    // Positive x returns 0x100, non-zero in EAX but zero in AL, so an implementation that tested
    // all of EAX would fail the last check.
    g.g_eax = ldf32(f.args[0]) > 0.0f ? 0x100u : 0x1u;  // AL carries the answer
  });
  // The return of 16 is the size of the point passed by value. The reference was released above,
  // so the answer is 0 without a call to the asset.
  EXPECT_EQ(call_this(AreaGuardObject_IsPointInArea, kObject, 1.0f, 2.0f, 3.0f, 4.0f), 16);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(test.count(), 0u);
  st32(kObject + 1224, kRef);
  call_this(AreaGuardObject_IsPointInArea, kObject, -1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(test.call(0).ecx, kRef);
  // Reads the vector through the address handed to the asset, which shows that all four floats
  // arrive in order.
  EXPECT_EQ(floats_at(test.call(0).args[0], 4), (std::vector<float>{-1.0f, 2.0f, 3.0f, 4.0f}));
  call_this(AreaGuardObject_IsPointInArea, kObject, 1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(GuardsTest, SightGuardSetup) {
  // For the sight guard, offset 56 of the node holds the end spawn; the area guard has its area id
  // there and the end spawn at 60.
  st32(kNode + 56, 0x50000000);
  st32(kObject + 1220, 9);
  auto& ids = fake(guest_addr::HitDropObject_ReadRecordFields, "ReadPlacementIds");
  call_this(SightGuardObject_ReadPlacement, kObject);
  EXPECT_EQ(ids.count(), 1u);
  EXPECT_EQ(ld32(kObject + 1184), 0u);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  st32(kNode + 56, 0x50000004);
  call_this(SightGuardObject_ReadPlacement, kObject);
  EXPECT_EQ(ld32(kObject + 1184), 0x50000004u);
  // With the node gone the countdown is still reset, but the end spawn keeps its 3 and the record
  // reader is not called a third time.
  st32(kObject + 16, 0);
  st32(kObject + 1220, 9);
  st32(kObject + 1184, 3);
  call_this(SightGuardObject_ReadPlacement, kObject);
  EXPECT_EQ(ld32(kObject + 1220), 0u);
  EXPECT_EQ(ld32(kObject + 1184), 3u);
  EXPECT_EQ(ids.count(), 2u);
}

// Three queries: a real test, an answer from the cache, and a new test once the count is back at
// 0.
TEST_F(GuardsTest, SightTestRunsThenAnswersFromTheCache) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kCharScene + 200, {4.0f, 5.0f, 6.0f, 1.0f});
  auto& seg = fake(guest_addr::World_SegmentIsClear, "SegmentIsClear").returns(1);
  st32(kObject + 1220, 0);
  EXPECT_EQ(call_this(SightGuardObject_CanSeeCharacter, kObject), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObject + 1220), 30u);
  ASSERT_EQ(seg.count(), 1u);
  std::vector<float> args;
  for (int i = 0; i < 8; ++i) args.push_back(seg.call(0).arg_f32(i));
  // The character comes first with y 5 + 1.5 = 6.5, then the guard with y 2 + 3 = 5.
  EXPECT_EQ(args, (std::vector<float>{4.0f, 6.5f, 6.0f, 1.0f, 1.0f, 5.0f, 3.0f, 1.0f}));
  // The line is now blocked, but with the count at 30 the guard must go on answering 1 without a
  // new test.
  seg.returns(0);
  call_this(SightGuardObject_CanSeeCharacter, kObject);
  EXPECT_EQ(c.al(), 1);  // cached
  EXPECT_EQ(seg.count(), 1u);
  // Set to 0 by hand in place of the 30 behaviour steps that would count it down.
  st32(kObject + 1220, 0);
  call_this(SightGuardObject_CanSeeCharacter, kObject);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(seg.count(), 2u);
}

TEST_F(GuardsTest, SpawnAtModelPointBuildsTheRecord) {
  std::vector<uint32_t> record;
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& f) {
    // Writes 1, 2, 3 and 4 as the start of the transform, so the record can show which floats were
    // copied and where.
    for (uint32_t i = 0; i < 4; ++i) stf32(f.args[1] + 4 * i, static_cast<float>(i + 1));
    g.g_eax = 1;
  });
  auto& spawn = fake(guest_addr::Projectile_SpawnFromRecordHalfSpeed, "Spawn").does([&](GuestContext& g, const FakeCall& f) {
    // The words are copied during the call, because the record is a local of the spawning function
    // and is gone once that returns.
    for (uint32_t i = 0; i < 13; ++i) record.push_back(ld32(f.args[0] + 4 * i));
    g.g_eax = kMade;
  });
  call_this(SightGuardObject_SpawnAtModelPoint, kObject);
  ASSERT_EQ(spawn.count(), 1u);
  EXPECT_EQ(query.call(0).ecx, kScene);
  EXPECT_EQ(query.call(0).args[0], 0x1000000Du);
  EXPECT_EQ(record[0], kScene);
  // The position fills words 1 to 4, straight after the scene object in word 0.
  EXPECT_EQ(record[1], 0x3F800000u);  // 1.0
  EXPECT_EQ(record[4], 0x40800000u);  // 4.0
  EXPECT_EQ(record[5], 0u);
  EXPECT_EQ(record[10], 0x42700000u);  // 60.0
  EXPECT_EQ(record[11], 0x010000D8u);
  EXPECT_EQ(record[12], 0x020000B6u);
  // The guard's serial id from offset 8 is carried into the spawned object.
  EXPECT_EQ(ld32(kMade + 1044), 0x4242u);
  // No model point: nothing is spawned; a refused spawn is ignored.
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  call_this(SightGuardObject_SpawnAtModelPoint, kObject);
  EXPECT_EQ(spawn.count(), 1u);
}

}  // namespace guards_test
