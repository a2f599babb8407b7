/*
 * Checks the linked marker's life cycle and the helpers that reach objects by serial ID, using
 * hand-laid guest memory and fakes for outside calls. The marker keeps its phase bits at 1020, its
 * scale at 1024 and the ID it is tied to at 1028. Phase bit 1 means growing, 2 shrinking and 4
 * finished. Setup starts the growth, Update moves the scale and copies it to the scene object, and
 * a result of 0xFFFFFFFF tells the caller that the marker has ended. Changes to the scene object
 * must also clear its byte at 126.
 */
#include <gtest/gtest.h>

#include "title/game/world_entities_8/entity_test_support.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace linked_marker_test {

using namespace entity8_support;
constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kTypeRecord = 0x740000;
constexpr uint32_t kItem = 0x741000;
// The object that the faked factory or lookup by ID hands back.
constexpr uint32_t kFound = 0x742000;

class LinkedMarkerTest : public EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    // The growth step for each update; with 0.25 a scale of 0.5 reaches 0.75 exactly.
    stf32(guest_data::Float_2F0AA4, 0.25f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHundredth, 0.01f);
  }
  // X, Y, Z and W of the scale in the scene object; the marker writes one size to the first three
  // and 0 to W.
  std::vector<float> scene_scale() { return floats_at(kScene + 232, 4); }
};

TEST_F(LinkedMarkerTest, CreatorStartsUntiedAtAHundredth) {
  for (GuestFn fn : {LinkedMarkerObject_Create, LinkedMarkerObject_CreateAlias}) {
    // Filled with a pattern so that the zeros checked below must come from the creator.
    guest_fill(kBlock, 0x5A, 1100);
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
    fake(guest_addr::GameObject_Construct, "GameObject_Construct");
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc.call(0).args[0], 1032u);
    EXPECT_EQ(ld32(kBlock), guest_data::LinkedMarkerObject_vtable);
    EXPECT_EQ(ld32(kBlock + 1020), 0u);
    // These are the bits of 0.01f, the size from which growth starts and at which shrinking ends.
    EXPECT_EQ(ld32(kBlock + 1024), 0x3C23D70Au);
    EXPECT_EQ(ld32(kBlock + 1028), 0u);
    fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  EXPECT_EQ(call_this(LinkedMarkerObject_GetTypeDescriptor, 0u), 0);
  EXPECT_EQ(c.g_eax, guest_data::LinkedMarkerObject_TypeDescriptor);
}

TEST_F(LinkedMarkerTest, SetupBuildsTheModelAndStartsGrowing) {
  // The second pass has no item. Nothing is attached then, yet growth still begins and the scale
  // is still written.
  for (uint32_t item : {kItem, 0u}) {
    clear_calls();
    st32(kObject + 1020, 0);
    put_floats(kScene + 232, {5, 5, 5, 5});
    st8(kScene + 126, 1);
    // Setup asks only that this word is not zero; the value itself plays no part.
    st32(kTypeRecord + 36, 0x99);
    auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(kTypeRecord);
    auto& make = fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(item);
    auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    auto& mode = fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
    EXPECT_EQ(call_this(LinkedMarkerObject_Setup, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(find.call(0).args[0], 0x01000028u);
    EXPECT_EQ(make.call(0).args[0], kTypeRecord);
    EXPECT_EQ(make.call(0).args[1], 0x04000294u);
    EXPECT_EQ(attach.count(), item != 0 ? 1u : 0u);
    if (item != 0) {
      EXPECT_EQ(attach.call(0).ecx, kScene);
      EXPECT_EQ(attach.call(0).args[0], kItem);
      EXPECT_EQ(mode.call(0).ecx, kItem);
      EXPECT_EQ(mode.call(0).args[0], 5u);
      EXPECT_EQ(ld8(kItem + 124), 19u);
    }
    EXPECT_EQ(ld32(kObject + 1020), 1u);
    // The fives put there before are gone, W included, so the whole vector was written.
    EXPECT_EQ(scene_scale(), (std::vector<float>{0.01f, 0.01f, 0.01f, 0.0f}));
    EXPECT_EQ(ld8(kScene + 126), 0u);
  }
}

TEST_F(LinkedMarkerTest, SetupWithoutThePackageDoesNothing) {
  // Two ways to lack the package: a record whose word at 36 is 0, and no record at all.
  for (uint32_t word36 : {0u, 1u}) {
    st32(kTypeRecord + 36, word36);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(word36 == 0 ? kTypeRecord : 0u);
    auto& make = fake(guest_addr::CreateItemForTypedRecord, "CreateItem");
    st32(kObject + 1020, 0);
    call_this(LinkedMarkerObject_Setup, kObject);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(make.count(), 0u);
    EXPECT_EQ(ld32(kObject + 1020), 0u);
  }
}

TEST_F(LinkedMarkerTest, UpdateGrowsShrinksAndFinishes) {
  struct Case {
    uint32_t phase;
    float scale;
    uint32_t phase_out;
    float scale_out;
    uint32_t eax;
    bool written;
  } cases[] = {
      {1, 0.5f, 1, 0.75f, 2, true},
      {1, 0.75f, 0, 1.0f, 2, true},      // reaching 1.0 exactly stops growing
      {1, 0.9f, 0, 1.0f, 2, true},       // passing it is set to 1.0
      {2, 0.5f, 2, 0.25f, 2, true},
      {2, 0.26f, 4, 0.01f, 0xFFFFFFFFu, true},  // 0.01 or less: finished
      {3, 0.5f, 3, 0.5f, 2, true},       // grows and shrinks in the same update
      {0, 0.5f, 0, 0.5f, 2, false},
      {4, 0.5f, 4, 0.5f, 0xFFFFFFFFu, false},
  };
  for (const auto& k : cases) {
    // Tied to nothing, so Update skips the lookup and goes straight to the scale.
    st32(kObject + 1028, 0);
    st32(kObject + 1020, k.phase);
    stf32(kObject + 1024, k.scale);
    // Sevens cannot result from any row, so one still there shows that Update left the scene
    // object alone.
    put_floats(kScene + 232, {7, 7, 7, 7});
    EXPECT_EQ(call_this(LinkedMarkerObject_Update, kObject), 0);
    EXPECT_EQ(c.g_eax, k.eax) << k.phase << " " << k.scale;
    EXPECT_EQ(ld32(kObject + 1020), k.phase_out);
    // Shrinking from 0.26 by 0.25 lands just under 0.01f through rounding. The marker counts as
    // finished and its scale is set to the exact 0.01f. For phase 3 the scale goes 0.5, 0.75 and
    // back to 0.5, so neither limit is met.
    EXPECT_EQ(ldf32(kObject + 1024), k.scale_out);
    EXPECT_EQ(scene_scale()[0], k.written ? k.scale_out : 7.0f);
  }
  // An end size exactly reached counts as ended.
  stf32(guest_data::Float_2F0AA4, 0.49f);
  st32(kObject + 1020, 2);
  stf32(kObject + 1024, 0.5f);
  // Worked out with the same subtraction and rounding as Update, so the new scale equals the limit
  // to the last bit.
  stf32(guest_data::FloatHundredth, static_cast<float>(0.5 - 0.49f));
  call_this(LinkedMarkerObject_Update, kObject);
  EXPECT_EQ(ld32(kObject + 1020), 4u);
}

TEST_F(LinkedMarkerTest, UpdateEndsAtOnceWhenTheTiedObjectIsGone) {
  st32(kObject + 1028, 0x1234);
  st32(kObject + 1020, 1);
  stf32(kObject + 1024, 0.5f);
  // A lookup result of 0 means that the tied object no longer exists.
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  EXPECT_EQ(call_this(LinkedMarkerObject_Update, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  // The marker was growing, but the early exit comes before the step, so its scale has not moved.
  EXPECT_EQ(ldf32(kObject + 1024), 0.5f);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x1234u);
  EXPECT_EQ(find.call(0).args[1], 0u);
  // With the object found again, the same marker takes its normal step from 0.5 to 0.75.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kFound);
  call_this(LinkedMarkerObject_Update, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObject + 1024), 0.75f);
}

TEST_F(LinkedMarkerTest, MarkModelSetsBitFourOfTheFirstAttachment) {
  // The attachment list points at a node 4 bytes inside the item, so the function has to subtract
  // 4 to reach the item and its flag byte at 16.
  st32(kScene + 316, kItem + 4);
  st8(kItem + 16, 0x01);
  EXPECT_EQ(call_this(LinkedMarkerObject_MarkModel, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // 0x01 with 0x10 added gives 0x11; the bit that was already set is kept.
  EXPECT_EQ(ld8(kItem + 16), 0x11u);
  // An empty attachment list, and after it a missing scene object, must both be passed over with
  // the usual answer of 2.
  st32(kScene + 316, 0);
  call_this(LinkedMarkerObject_MarkModel, kObject);
  EXPECT_EQ(c.g_eax, 2u);
  st32(kObject + 4, 0);
  call_this(LinkedMarkerObject_MarkModel, kObject);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(LinkedMarkerTest, CreateLinkedObjectTiesTheNewMarker) {
  st32(kFound + 8, 0x777);
  // The factory receives the address of the position, not the four floats, so the fake reads them
  // through that pointer during the call. Five arguments make up the 20 bytes it pops.
  auto& make = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does([](GuestContext& g, const FakeCall& f) {
    EXPECT_EQ(ldf32(f.args[2]), 1.5f);
    EXPECT_EQ(ldf32(f.args[2] + 12), 4.5f);
    g.g_eax = kFound;
  });
  EXPECT_EQ(call_std(CreateLinkedObject41000176, 0x55u, 1.5f, 2.5f, 3.5f, 4.5f), 0);  // cdecl: pops none
  EXPECT_EQ(c.g_eax, 0x777u);
  // The ID goes into the new marker after creation; Update later looks it up to see whether the
  // tied object still exists.
  EXPECT_EQ(ld32(kFound + 1028), 0x55u);
  EXPECT_EQ(make.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(make.call(0).args[0], 0x41000176u);
  EXPECT_EQ(make.call(0).args[1], 0x42000001u);
  EXPECT_EQ(make.call(0).args[3], 0u);
  EXPECT_EQ(make.call(0).args[4], 0u);

  fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(0);
  call_std(CreateLinkedObject41000176, 0x55u, 1.5f, 2.5f, 3.5f, 4.5f);
  EXPECT_EQ(c.g_eax, 0u);
  // This factory would succeed, so the 0 returned below can only come from the refusal of ID 0,
  // before anything is created.
  auto& none = fake(guest_addr::ObjectFactory_Create, "Create").pops(20).returns(kFound);
  call_std(CreateLinkedObject41000176, 0u, 1.5f, 2.5f, 3.5f, 4.5f);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(none.count(), 0u);
}

TEST_F(LinkedMarkerTest, ByIdHelpers) {
  // Given its own table so that the slot call further down reaches the fake installed there.
  put_object(kFound, kLinkedVtable);
  st32(kFound + 4, kScene);
  st32(kFound + 1020, 0x9);
  auto& find = fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kFound);
  EXPECT_EQ(call_std(SetObjectFlag1020ById, 0x31u), 0);
  // The answer is in AL alone, so the test reads that byte and not the whole of EAX.
  EXPECT_EQ(c.al(), 1);
  // From 0x9 the growing bit 1 is removed and the shrinking bit 2 added, giving 0xA; the unrelated
  // bit 8 survives.
  EXPECT_EQ(ld32(kFound + 1020), 0xAu);
  EXPECT_EQ(find.call(0).args[0], 0x31u);

  st8(kScene + 126, 1);
  call_std(SetObjectPositionById, 0x31u, 1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);

  // Slot 120 at four bytes each is byte offset 480 in the table.
  auto& slot = slot_fake(120, "slot120", kLinkedVtable, kLinkedSlotCode).pops(4).returns(0x66);
  EXPECT_EQ(call_std(CallObjectSlot480ById, 0x31u, 0x8u), 0);
  EXPECT_EQ(c.g_eax, 0x66u);
  EXPECT_EQ(slot.call(0).ecx, kFound);
  EXPECT_EQ(slot.call(0).args[0], 0x8u);

  // From here the lookup fails, and each helper must leave the object as it was.
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  call_std(SetObjectFlag1020ById, 0x31u);
  EXPECT_EQ(c.al(), 0);
  call_std(CallObjectSlot480ById, 0x31u, 0x8u);
  EXPECT_EQ(c.g_eax, 0u);
  // Still the single call from before, so the failed lookup did not reach the slot.
  EXPECT_EQ(slot.count(), 1u);
  call_std(SetObjectPositionById, 0x31u, 9.0f, 9.0f, 9.0f, 9.0f);
  // The position from the successful call stays; the nines were not copied.
  EXPECT_EQ(ldf32(kScene + 200), 1.0f);
}

}  // namespace linked_marker_test
