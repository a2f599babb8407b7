/*
 * Runs the animated model routines on simulated guest memory and checks what they leave in
 * registers, memory and the calls they make. Most tests fill in a model at a fixed address, put
 * recording fakes at the addresses of the routines it calls, and run one routine through
 * call_this. The result of call_this is the number of argument bytes the routine removed, 4 for
 * each stack argument, so a wrong clean-up shows at once. The main fixture gives the model an
 * instance, and tests set the instance word to 0 to take the other path. A second, smaller fixture
 * starts with no instance.
 */
#include "title/engine/lists/animated_model.h"

#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace animated_model_test {

// These addresses lie at least 0x1000 bytes apart, so the fields the tests write in one object
// cannot land in another.
constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kInstVtable = 0x511000;
constexpr uint32_t kInstDelete = 0x512000;  // the instance's slot 1 (a fake)
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kEntry = 0x521000;
constexpr uint32_t kLods = 0x530000;
constexpr uint32_t kAssets = 0x540000;
constexpr uint32_t kMatrix = 0x550000;
constexpr uint32_t kQuery = 0x560000;
constexpr uint32_t kEffect = 0x570000;

// The first word of the instance points to its vtable, and slot 1 there is kInstDelete. A virtual
// delete of the instance therefore arrives at an address where a test can place a fake.
class AnimatedModelTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    st32(kModel + AnimatedModel::kInstance, kInstance);
    put_vtable(kInstVtable, {0, kInstDelete});
    st32(kInstance, kInstVtable);
  }
};

// Channels start at model + 284 and are 32 bytes apart; the byte at kSlotsInUse says how many
// Reset walks. The package reference occupies the three words from model + 28.
TEST_F(AnimatedModelTest, ResetDeletesChannelItemsAndTheInstanceAndClearsTheReference) {
  auto& del_all = fake(guest_addr::ItemList_DeleteAll, "DeleteAll").pops(4);
  auto& del_inst = fake(kInstDelete, "InstanceDelete").pops(4);
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  // The second pass sees the count raised to 3: it is read on every pass.
  del_all.does([](GuestContext&, const FakeCall& k) {
    // Offset 284 is channel 0, so the count changes during the first call. The walk then covers
    // 284, 316 and 348; a loop that had saved the count of 2 would stop after 316.
    if (k.ecx == kModel + 284) st8(kModel + AnimatedModel::kSlotsInUse, 3);
  });
  put_words(kModel + 28, {kPackage, 0x03000001, 7});
  EXPECT_EQ(call_this(AnimatedModel_Reset, kModel), 0);
  ASSERT_EQ(del_all.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(del_all.call(i).ecx, kModel + 284 + 32 * i);
    EXPECT_EQ(del_all.call(i).args[0], 0u);
  }
  ASSERT_EQ(del_inst.count(), 1u);
  EXPECT_EQ(del_inst.call(0).ecx, kInstance);
  EXPECT_EQ(del_inst.call(0).args[0], 1u);
  EXPECT_EQ(ld32(kModel + 28), 0u);
  EXPECT_EQ(ld32(kModel + 32), 0u);
  // An emptied reference is not all zeros: the package and id words become 0, but the third word
  // becomes 0xFFFFFFFF.
  EXPECT_EQ(ld32(kModel + 36), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kModel + AnimatedModel::kInstance), kInstance);  // not cleared

  // No channels: only the instance.
  del_all.clear();
  st8(kModel + AnimatedModel::kSlotsInUse, 0);
  del_all.does([](GuestContext&, const FakeCall&) {});
  call_this(AnimatedModel_Reset, kModel);
  EXPECT_EQ(del_all.count(), 0u);
  // Only del_all was cleared, so this count runs on from the first Reset. The instance word still
  // held kInstance, which is why the deleter is called again.
  EXPECT_EQ(del_inst.count(), 2u);
}

// The call log fixes the order across different routines, which the separate fakes could not show.
// The effect list at model + 272 is visited twice, by ReleaseAll at the start and by ReleaseIfAny
// just before the base destructor.
TEST_F(AnimatedModelTest, DestroyReleasesInOrderAndContinuesInTheBaseDestructor) {
  fake(guest_addr::ItemList_DeleteAll, "DeleteAll").pops(4);
  fake(kInstDelete, "InstanceDelete").pops(4);
  auto& rel = fake(guest_addr::EffectList_ReleaseAll, "ReleaseAll");
  auto& rel_any = fake(guest_addr::EffectList_ReleaseIfAny, "ReleaseIfAny");
  auto& dtor = fake(guest_addr::RateNode_dtor, "RateNode_dtor");
  // The block comes from the fake heap, so heap_.live can tell afterwards whether it was really
  // freed.
  uint32_t block = heap_.alloc(64);
  st32(kModel + AnimatedModel::kOwnedBlock, block);
  // With one channel in use, DeleteAll appears exactly once in the expected log.
  st8(kModel + AnimatedModel::kSlotsInUse, 1);
  EXPECT_EQ(call_this(AnimatedModel_Destroy, kModel), 0);
  // The test never writes the model's first word, so finding the class vtable there shows that
  // Destroy stores it.
  EXPECT_EQ(ld32(kModel), guest_data::AnimatedModel_vtable);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseAll", "DeleteAll", "InstanceDelete",
                                                  "MemFree", "ReleaseIfAny", "RateNode_dtor"}));
  EXPECT_EQ(rel.call(0).ecx, kModel + 272);
  EXPECT_EQ(rel_any.call(0).ecx, kModel + 272);
  EXPECT_FALSE(heap_.live(block));
  // The base destructor runs on the caller's frame: it returns to our caller.
  EXPECT_EQ(dtor.call(0).ecx, kModel);
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);
  // A block word of 0 is still handed to MemFree.
  st32(kModel + AnimatedModel::kOwnedBlock, 0);
  call_this(AnimatedModel_Destroy, kModel);
  EXPECT_EQ(free_->calls().back().args[0], 0u);
}

TEST_F(AnimatedModelTest, ConstantGetters) {
  struct Case {
    GuestFn fn;
    uint32_t eax;
  };
  // These routines take no stack arguments and answer in EAX. The size of 396 leaves room for the
  // three channels used in these tests, which end at 284 + 3 x 32 = 380.
  for (const Case& k : {Case{AnimatedModel_GetClass, guest_data::AnimatedModel_ClassDescriptor},
                        Case{AnimatedModel_GetClass2, guest_data::AnimatedModel_ClassConstant},
                        Case{AnimatedModel_GetSize, 396}}) {
    EXPECT_EQ(call_this(k.fn, kModel), 0);
    EXPECT_EQ(c.g_eax, k.eax);
  }
}

// The lookup runs on the reference at instance + 24 when there is an instance, otherwise on the
// model's own at + 28. The answer is the word at entry + 12, or 0 when the lookup finds nothing,
// so a null entry is not read.
TEST_F(AnimatedModelTest, ModelEntryThroughTheInstanceOrTheModel) {
  auto& lookup = fake(guest_addr::PackageRef_Lookup108, "Lookup108").returns(kEntry);
  st32(kEntry + 12, 0x5A5A0);
  call_this(AnimatedModel_GetModelEntry, kModel);
  EXPECT_EQ(c.g_eax, 0x5A5A0u);
  EXPECT_EQ(lookup.call(0).ecx, kInstance + 24);
  st32(kModel + AnimatedModel::kInstance, 0);
  call_this(AnimatedModel_GetModelEntry, kModel);
  EXPECT_EQ(lookup.call(1).ecx, kModel + 28);
  lookup.returns(0);
  call_this(AnimatedModel_GetModelEntry, kModel);
  EXPECT_EQ(c.g_eax, 0u);
}

// SetModel writes the new id into the model's reference first and resolves it from there, keeping
// the package word. Only a resolved entry leads to allocation, construction and binding.
TEST_F(AnimatedModelTest, SetModelMakesAndBindsAnInstanceForTheResolvedEntry) {
  auto& get = fake(guest_addr::PackageRef_Get108, "Get108").returns(kEntry);
  // The words are copied inside the fake because Bind receives only an address, and what lies
  // there is certain only while the call runs.
  std::vector<uint32_t> pair_at_bind;
  // The fake returns its object in EAX, as a constructor does, so the caller can use either that
  // or the allocated address.
  auto& ctor = fake(guest_addr::ModelInstance_ctor, "ModelInstance_ctor")
                   .does([&](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
  auto& bind = fake(guest_addr::ModelRig_Init, "ModelInstance_Bind")
                   .pops(4)
                   .does([&](GuestContext&, const FakeCall& k) {
                     pair_at_bind = {ld32(k.args[0]), ld32(k.args[0] + 4)};
                   });
  st32(kModel + AnimatedModel::kInstance, 0);
  put_words(kModel + 28, {kPackage, 0x03000001, 5});
  st32(kEntry + 28, 0xDA7A);
  // The level table, count and current level start nonzero so that their reset by a successful
  // SetModel can be seen.
  st32(kModel + AnimatedModel::kLevelTable, kLods);
  st8(kModel + AnimatedModel::kLevelCount, 3);
  st8(kModel + AnimatedModel::kLevel, 0x81);
  EXPECT_EQ(call_this(AnimatedModel_SetModel, kModel, 0x03000002u), 4);
  EXPECT_EQ(ld32(kModel + 28), kPackage);
  EXPECT_EQ(ld32(kModel + 32), 0x03000002u);
  EXPECT_EQ(get.call(0).ecx, kModel + 28);
  EXPECT_EQ(alloc_->call(0).args[0], 332u);
  uint32_t inst = ld32(kModel + AnimatedModel::kInstance);
  ASSERT_NE(inst, 0u);
  EXPECT_EQ(ctor.call(0).ecx, inst);  // built with no stack argument
  EXPECT_EQ(bind.call(0).ecx, inst);
  // Bind gets the address of a pair: the package, then the word at entry + 28.
  EXPECT_EQ(pair_at_bind, (std::vector<uint32_t>{kPackage, 0xDA7A}));
  EXPECT_EQ(ld32(inst + ModelInstance::kOwner), kModel);
  EXPECT_EQ(ld32(inst + 60), 0u);
  EXPECT_EQ(ld32(kModel + AnimatedModel::kLevelTable), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kLevelCount), 0u);
  EXPECT_EQ(ld8(kModel + AnimatedModel::kLevel), 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
  // Nothing in this test releases the new instance, so it is handed back to the fake heap here.
  heap_.free(inst);
}

// Both failures leave the model without an instance, at different points: an unresolved id stops
// before the allocation, a failed allocation before the constructor.
TEST_F(AnimatedModelTest, SetModelOfAnUnresolvedIdOrWithoutMemoryMakesNoInstance) {
  auto& get = fake(guest_addr::PackageRef_Get108, "Get108").returns(0);
  auto& ctor = fake(guest_addr::ModelInstance_ctor, "ModelInstance_ctor");
  st32(kModel + AnimatedModel::kInstance, 0);
  st32(kModel + AnimatedModel::kLevelTable, kLods);
  call_this(AnimatedModel_SetModel, kModel, 0x03000002u);
  EXPECT_EQ(ld32(kModel + 36), 0xFFFFFFFFu);
  EXPECT_EQ(alloc_->count(), 0u);
  // The level table is dropped only once an entry has resolved; here it keeps its old value.
  EXPECT_EQ(ld32(kModel + AnimatedModel::kLevelTable), kLods);
  // Resolved, but the heap is out of blocks.
  get.returns(kEntry);
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(AnimatedModel_SetModel, kModel, 0x03000002u);
  EXPECT_EQ(ctor.count(), 0u);
  EXPECT_EQ(ld32(kModel + AnimatedModel::kInstance), 0u);
}

// Level entries are 24 bytes, with a float bound at + 0 and a code byte at + 4. ChooseLod stores
// the code in the model and the entry's address at instance + 60.
TEST_F(AnimatedModelTest, ChooseLodTakesTheLastEntryAtOrBelowTheDistance) {
  auto& nearest = fake(guest_addr::PointList_NearestDistance, "NearestDistance").pops(4);
  st32(guest_data::ActiveAssetManager, kAssets);
  st32(guest_data::LodSelectionEnabled, 1);
  st32(kModel + AnimatedModel::kLevelTable, kLods);
  const float bounds[] = {10, 20, 30, 40, 50, 60};
  for (uint32_t i = 0; i < 6; ++i) {
    stf32(kLods + 24 * i, bounds[i]);
    // Codes start at 0x80 so that the code of entry 0 differs from the 0 stored when no level is
    // chosen.
    st8(kLods + 24 * i + 4, static_cast<uint8_t>(0x80 + i));
  }
  put_floats(kModel + 184, {5, 6, 7, 1});
  struct Case {
    uint8_t count;
    double distance;
    uint32_t chosen;
  };
  // Distance 45 lies between bounds 40 and 50, so entry 3 is chosen: code 0x83, address kLods +
  // 72. Distance 5 is below the first bound of 10 and still gives entry 0. With a count of 4, a
  // huge distance stops at entry 3 although entries 4 and 5 are in memory.
  const Case cases[] = {
      {6, 5.0, 0},  {6, 10.0, 0}, {6, 19.999, 0}, {6, 20.0, 1}, {6, 45.0, 3},
      {6, 60.0, 5}, {6, 1e9, 5},  {1, 1e9, 0},    {1, 0.0, 0},  {4, 1e9, 3},
      // Rounded to single precision first: 20 - 1e-9 rounds to 20.
      {6, 20.0 - 1e-9, 1},
  };
  for (const Case& k : cases) {
    nearest.clear();
    nearest.returns_st0(k.distance);
    st8(kModel + AnimatedModel::kLevelCount, k.count);
    // The distance is returned on the x87 stack. ChooseLod has to pop it, or the stack top would
    // differ after the call.
    uint32_t top = c.g_fpu_top;
    EXPECT_EQ(call_this(AnimatedModel_ChooseLod, kModel), 0);
    EXPECT_EQ(c.g_fpu_top, top);
    EXPECT_EQ(ld8(kModel + AnimatedModel::kLevel), 0x80 + k.chosen) << k.distance;
    EXPECT_EQ(ld32(kInstance + 60), kLods + 24 * k.chosen) << k.distance;
    ASSERT_EQ(nearest.count(), 1u);
    EXPECT_EQ(nearest.call(0).ecx, kAssets);
    EXPECT_EQ(floats_at(nearest.call(0).args[0], 4), (std::vector<float>{5, 6, 7, 1}));
  }
}

TEST_F(AnimatedModelTest, ChooseLodWithoutTableOrWhileOffGivesCodeZero) {
  auto& nearest = fake(guest_addr::PointList_NearestDistance, "NearestDistance").pops(4);
  st32(kInstance + 60, 0x1234);
  // The first pair has selection on but no table, the second a table but selection off; either one
  // is enough to skip the distance query.
  for (auto [table, enabled] : {std::pair{0u, 1u}, std::pair{kLods, 0u}}) {
    st8(kModel + AnimatedModel::kLevel, 0x85);
    st32(kModel + AnimatedModel::kLevelTable, table);
    st32(guest_data::LodSelectionEnabled, enabled);
    call_this(AnimatedModel_ChooseLod, kModel);
    EXPECT_EQ(ld8(kModel + AnimatedModel::kLevel), 0u);
  }
  EXPECT_EQ(nearest.count(), 0u);
  // The code in the model is zeroed, but the entry address in the instance keeps its earlier
  // value.
  EXPECT_EQ(ld32(kInstance + 60), 0x1234u);
}

// The instance is asked only for some ids, while the scene node call is made in all four cases,
// even without an instance.
TEST_F(AnimatedModelTest, SetPartVisibleHidesPartsInTheInstanceAndShowsTheModel) {
  auto& hidden = fake(guest_addr::ModelRig_SetPartId, "SetPartHidden").pops(8);
  auto& show = fake(guest_addr::SceneNode_SetEnabledForId, "ShowIfModel").pops(8);
  struct Case {
    uint32_t id;
    bool instance;
    bool to_instance;
  };
  // Ids with top byte 0x02 or 0x8E reach the instance; 0x09 does not. The last case repeats the
  // first id with no instance.
  const Case cases[] = {{0x02000005, true, true},  {0x8E000005, true, true},
                        {0x09000005, true, false}, {0x02000005, false, false}};
  for (const Case& k : cases) {
    hidden.clear();
    show.clear();
    st32(kModel + AnimatedModel::kInstance, k.instance ? kInstance : 0);
    // The flag 0x100 has a zero low byte. Both callees must see a low byte of 0, so testing the
    // whole word would give a different answer.
    EXPECT_EQ(call_this(AnimatedModel_SetPartVisible, kModel, k.id, 0x100u), 8);
    ASSERT_EQ(hidden.count(), k.to_instance ? 1u : 0u) << std::hex << k.id;
    if (k.to_instance) {
      EXPECT_EQ(hidden.call(0).ecx, kInstance);
      EXPECT_EQ(hidden.call(0).args[0], k.id);
      EXPECT_EQ(hidden.call(0).args[1] & 0xFF, 0u);
    }
    ASSERT_EQ(show.count(), 1u);
    EXPECT_EQ(show.call(0).ecx, kModel);
    EXPECT_EQ(show.call(0).args[0], k.id);
    EXPECT_EQ(show.call(0).args[1] & 0xFF, 0u);
  }
}

// The low byte of the last argument picks the matrix: zero takes the one stored at model + 136,
// nonzero the result of ApplyLocal on the matrix passed in.
TEST_F(AnimatedModelTest, SubmitInstanceWithTheWorldOrTheLocalMatrix) {
  // Starts at a value other than 0, so the later check for 0 proves that the state word was
  // cleared before ApplyLocal was called.
  uint32_t state_seen = 0xFFFF;
  auto& apply = fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocal")
                    .pops(8)
                    .returns(0x5F0000)
                    .does([&](GuestContext&, const FakeCall& k) { state_seen = ld32(k.args[1]); });
  auto& submit = fake(guest_addr::ModelInstance_QueryShapesFiltered, "Submit").pops(8);
  EXPECT_EQ(call_this(AnimatedModel_SubmitInstance, kModel, kMatrix, 0x777u, 0x100u), 12);
  EXPECT_EQ(apply.count(), 0u);
  EXPECT_EQ(submit.call(0).ecx, kInstance);
  EXPECT_EQ(submit.call(0).args[0], kModel + 136);
  EXPECT_EQ(submit.call(0).args[1], 0x777u);
  call_this(AnimatedModel_SubmitInstance, kModel, kMatrix, 0x777u, 1u);
  EXPECT_EQ(apply.call(0).ecx, kModel);
  EXPECT_EQ(apply.call(0).args[0], kMatrix);
  EXPECT_EQ(state_seen, 0u);
  EXPECT_EQ(submit.call(1).args[0], 0x5F0000u);
  st32(kModel + AnimatedModel::kInstance, 0);
  call_this(AnimatedModel_SubmitInstance, kModel, kMatrix, 0x777u, 1u);
  // Without an instance neither count moves: the matrix is not worked out for nothing, and the
  // stack is still balanced.
  EXPECT_EQ(submit.count(), 2u);
  EXPECT_EQ(apply.count(), 1u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// The path is matrix, then box, then point test, then instance. The box is a copy of the eight
// floats at model + 44, because the transform changes its box in place.
TEST_F(AnimatedModelTest, QueryPointTestsTheWorldBoxBeforeAskingTheInstance) {
  auto& apply = fake(guest_addr::SceneNode_ApplyLocalTransform, "ApplyLocal")
                    .pops(8)
                    .returns(0x5F0000)
                    .does([](GuestContext&, const FakeCall& k) { st32(k.args[1], 0x99); });
  std::vector<float> box_seen;
  // The fake replaces the box with a unit box, so box_tested can show that the containment test
  // uses the transformed values and not the original 1 to 8.
  auto& transform = fake(guest_addr::Aabb_Transform, "Aabb_Transform")
                        .pops(4)
                        .does([&](GuestContext&, const FakeCall& k) {
                          box_seen = floats_at(k.ecx, 8);
                          put_floats(k.ecx, {-1, -1, -1, 0, 1, 1, 1, 0});
                        });
  std::vector<float> box_tested;
  auto& contains = fake(guest_addr::Aabb_ContainsPoint, "Aabb_ContainsPoint")
                       .pops(8)
                       .does([&](GuestContext&, const FakeCall& k) { box_tested = floats_at(k.ecx, 8); });
  auto& query = fake(guest_addr::ModelInstance_QueryShapes, "InstanceQuery").pops(12);
  put_floats(kModel + 44, {1, 2, 3, 4, 5, 6, 7, 8});
  stf32(kQuery + 40, 0.25f);
  // The first pass answers inside and the second outside. A single query call after both passes
  // shows that the box test decides whether the instance is asked.
  for (uint32_t inside : {1u, 0u}) {
    contains.returns(inside);
    EXPECT_EQ(call_this(AnimatedModel_QueryPoint, kModel, kMatrix, kQuery, 0x3u), 12);
  }
  EXPECT_EQ(apply.call(0).args[0], kMatrix);
  EXPECT_EQ(transform.call(0).args[0], 0x5F0000u);
  EXPECT_EQ(box_seen, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(box_tested, (std::vector<float>{-1, -1, -1, 0, 1, 1, 1, 0}));
  // The query holds its point at + 24 and a radius-like margin at + 40; the same 0.25 goes to both
  // the box test and the instance.
  EXPECT_EQ(contains.call(0).args[0], kQuery + 24);
  EXPECT_EQ(contains.call(0).args[1], bits(0.25f));
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.call(0).ecx, kInstance);
  EXPECT_EQ(query.call(0).args[0], 0x5F0000u);
  EXPECT_EQ(query.call(0).args[1], kQuery);
  EXPECT_EQ(query.call(0).args[2], bits(0.25f));
  EXPECT_EQ(ld32(kModel + 44), bits(1.0f));  // the model's own bounds are untouched
  EXPECT_EQ(c.g_esp, kStackTop);
}

// The key 0x600 is only used for the search. Removal gets the address the search returned, and is
// skipped when that is 0.
TEST_F(AnimatedModelTest, RemoveLinkedInstanceOnlyWhenFound) {
  auto& find = fake(guest_addr::ModelRig_FindChained, "FindLinked").pops(4).returns(0);
  auto& remove = fake(guest_addr::ModelRig_RemoveChained, "RemoveLinked").pops(8);
  EXPECT_EQ(call_this(AnimatedModel_RemoveLinkedInstance, kModel, 0x600u, 1u), 8);
  EXPECT_EQ(find.call(0).ecx, kInstance);
  EXPECT_EQ(find.call(0).args[0], 0x600u);
  EXPECT_EQ(remove.count(), 0u);
  find.returns(0x610000);
  call_this(AnimatedModel_RemoveLinkedInstance, kModel, 0x600u, 1u);
  EXPECT_EQ(remove.call(0).ecx, kInstance);
  EXPECT_EQ(remove.call(0).args[0], 0x610000u);
  EXPECT_EQ(remove.call(0).args[1] & 0xFF, 1u);
}

TEST_F(AnimatedModelTest, SetEffectFlagOnTheFirstEffectOfTheClass) {
  auto& find = fake(guest_addr::ItemList_FindByClass, "FindByClass").pops(4).returns(kEffect);
  call_this(AnimatedModel_SetEffectFlag, kModel, 1u);
  EXPECT_EQ(find.count(), 0u);  // no effects
  // A nonzero word here is what lets the search run; with 0 the routine returned before it.
  st32(kModel + AnimatedModel::kEffects, 0x580004);
  // Only the low byte of 0x1234501 is stored, giving 1 at + 468. The neighbour at + 469 stays 0,
  // so the write is one byte wide.
  EXPECT_EQ(call_this(AnimatedModel_SetEffectFlag, kModel, 0x1234501u), 4);
  EXPECT_EQ(find.call(0).ecx, kModel + 272);
  EXPECT_EQ(find.call(0).args[0], guest_data::DefaultNode_TypeDescriptor);
  EXPECT_EQ(ld8(kEffect + 468), 1u);
  EXPECT_EQ(ld8(kEffect + 469), 0u);
  find.returns(0);
  call_this(AnimatedModel_SetEffectFlag, kModel, 0u);
  // The search found nothing, so the 0 passed in is not stored and the earlier 1 remains.
  EXPECT_EQ(ld8(kEffect + 468), 1u);
}

// The operation sees the test's own return address and the original argument, because the
// forwarder swaps the model for its instance in ECX and jumps on without building a new frame.
TEST_F(AnimatedModelTest, ForwardersRunTheInstanceOperationOnTheCallersFrame) {
  struct Case {
    GuestFn fn;
    uint32_t target;
    uint32_t pops;
    bool answers;  // the operation answers in EAX
  };
  const Case cases[] = {
      {AnimatedModel_SetDetailLow, guest_addr::ModelRig_SetRangeLow, 4, false},
      {AnimatedModel_SetDetailHigh, guest_addr::ModelRig_SetRangeHigh, 4, false},
      {AnimatedModel_SetOverlayRef, guest_addr::ModelRig_SetLayer3Ref, 4, false},
      {AnimatedModel_SetOverlayId, guest_addr::Object_MarkDirty15, 4, false},
      {AnimatedModel_AddLinkedInstance, guest_addr::ModelInstance_AppendChained, 4, true},
  };
  for (const Case& k : cases) {
    auto& f = fake(k.target, "op").pops(k.pops).returns(0xAB);
    // The 4 bytes are removed by the operation itself. A forwarder that also popped them would
    // give 8.
    EXPECT_EQ(call_this(k.fn, kModel, 12u), 4);
    ASSERT_EQ(f.count(), 1u);
    EXPECT_EQ(f.call(0).ecx, kInstance);
    EXPECT_EQ(f.call(0).ret, kTestReturn);
    EXPECT_EQ(f.call(0).args[0], 12u);
    if (k.answers) {
      EXPECT_EQ(c.g_eax, 0xABu);
    }
    // Nothing at the operation: the forwarder still removes the argument.
    map(k.target, nullptr);
    EXPECT_EQ(call_this(k.fn, kModel, 12u), 4);
  }
}

}  // namespace animated_model_test

namespace animated_model_settings_test {

constexpr uint32_t kModel = 0x500000;

// Uses the plain guest fixture, so the model has no instance until a test stores one.
class AnimatedModelSettingsTest : public GuestTest {};

// The fill covers three 32-byte channels with a marker byte, which makes any stray write visible.
// Channel 2 starts at 284 + 64 = 348.
TEST_F(AnimatedModelSettingsTest, ChannelPruningStoresTheLowParts) {
  guest_fill(kModel + 284, 0x51, 96);
  EXPECT_EQ(call_this(AnimatedModel_SetChannelPruning, kModel, 2u, 0x106u, 0x10001u), 12);
  // The last argument, 0x10001, is cut to 16 bits and gives 1 at channel + 8; the middle one,
  // 0x106, is cut to 8 bits and gives 6 at + 10. The marker at + 11 survives.
  EXPECT_EQ(ld16(kModel + 284 + 64 + 8), 1u);
  EXPECT_EQ(ld8(kModel + 284 + 64 + 10), 6u);
  EXPECT_EQ(ld8(kModel + 284 + 64 + 11), 0x51u);
  EXPECT_EQ(ld8(kModel + 284 + 8), 0x51u);  // other channels untouched
  EXPECT_EQ(ld8(kModel + 280), 0u);         // the count is not raised
}

TEST_F(AnimatedModelSettingsTest, FindRecordAsksTheInstanceOnly) {
  auto& find = fake(guest_addr::Object_FindRecord72, "FindRecord72").pops(8).returns(0x7777);
  // EAX is given a leftover value first, so the 0 found afterwards must have been set by the
  // routine. It is not just what the register held before.
  c.g_eax = 0x1234;
  EXPECT_EQ(call_this(AnimatedModel_FindRecord72, kModel, 5u, 6u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(find.count(), 0u);
  st32(kModel + AnimatedModel::kInstance, 0x510000);
  call_this(AnimatedModel_FindRecord72, kModel, 5u, 6u);
  EXPECT_EQ(c.g_eax, 0x7777u);
  EXPECT_EQ(find.call(0).ecx, 0x510000u);
  EXPECT_EQ(find.call(0).args[0], 5u);
  EXPECT_EQ(find.call(0).args[1], 6u);
}

}  // namespace animated_model_settings_test
