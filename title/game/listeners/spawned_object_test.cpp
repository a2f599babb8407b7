/*
 * Checks how spawned objects are made: from a package record or key at a given place, at another
 * scene object, and with the parameter block that the class 3 path fills in. Allocation runs on a
 * faked heap, so a test can check an object's size, count allocations or refuse one. The base
 * constructor, record lookup, item creation and attachment are fakes that succeed by default, and
 * each failure test upsets a single step. The remaining tests cover the normalised block entries,
 * the type descriptor and the destructor.
 */
#include "title/game/listeners/spawned_object.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace spawned_object_test {

constexpr uint32_t kScene = 0x500000;    // the scene object the base constructor makes
constexpr uint32_t kRecord = 0x510000;   // a loaded package record
constexpr uint32_t kItem = 0x520000;     // the model item CreateItemForTypedRecord makes
constexpr uint32_t kNode = 0x530000;     // the 396-byte node
constexpr uint32_t kNodeVtable = 0x538000;
constexpr uint32_t kInitFn = 0x540000;
constexpr uint32_t kNodeSetupFn = 0x540010;
constexpr uint32_t kOther = 0x550000;    // a scene object to spawn at
constexpr uint32_t kOtherItem = 0x558000;
constexpr uint32_t kKey = 0x01000040;
constexpr uint32_t kId = 0x0400006A;     // class 4
// The class sits in the top byte of the ID. Class 3 takes the route through NewObject396, while
// the class 4 ID above goes through CreateItemForTypedRecord.
constexpr uint32_t kNodeId = 0x03000011; // class 3

class SpawnedObjectTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::Float_315094, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    // Slot 2 of the object's table is its initialisation. The node's table below has its setup in
    // slot 6.
    put_vtable(guest_data::SpawnedObject_vtable, {0, 0, kInitFn});
    put_vtable(kNodeVtable, {0, 0, 0, 0, 0, 0, kNodeSetupFn});
    st32(kNode, kNodeVtable);
    // Non-zero at offset 36 marks the record as loaded; one of the failure cases sets it to 0.
    st32(kRecord + 36, 1);
    init_ = &fake(kInitFn, "Init").returns(1);
    node_setup_ = &fake(kNodeSetupFn, "NodeSetup").pops(8).returns(1);
    construct_ = &fake(guest_addr::RegisteredObject_Construct, "Construct").does([](GuestContext&, const FakeCall& k) {
      // The one effect of the base constructor that these tests need is the scene object's address
      // at offset 4.
      st32(k.ecx + 4, kScene);
    });
    params_ = &fake(guest_addr::ObjectParamBlock_ctor, "ParamBlock");
    find_key_ = &fake(guest_addr::SortedKeyTable_Find, "SortedKeyTable_Find").returns(kRecord);
    create_item_ = &fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(kItem);
    new_node_ = &fake(guest_addr::NewObject396, "NewObject396").returns(kNode);
    set_mode_ = &fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
    set_slot_ = &fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    value492_ = &fake(guest_addr::RegisteredObject_SetValue492, "SetValue492").pops(4);
    attach_ = &fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    vec216_ = &fake(guest_addr::SceneObject_SetVector216, "SetVector216").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { orientation_ = floats_at(k.args[0], 4); });
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "RequestDestroy");
  }
  // SpawnTypedObject with position (1, 2, 3, 4) and orientation (5, 6, 7, 8).
  uint32_t spawn(uint32_t record, uint32_t key, uint32_t id, uint32_t flags, float alpha) {
    EXPECT_EQ(call_std(SpawnTypedObject, record, key, id, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f,
                       7.0f, 8.0f, flags, alpha),
              0);
    return c.g_eax;
  }
  std::vector<std::string> calls_named(std::initializer_list<const char*> names) {
    std::vector<std::string> out;
    // Walking the log in the outer loop keeps the order of the calls. Names not asked for are left
    // out, so unrelated calls do not disturb an order check.
    for (const std::string& n : call_log()) {
      for (const char* w : names) {
        if (n == w) out.push_back(n);
      }
    }
    return out;
  }

  FakeGuestFunction *init_, *node_setup_, *construct_, *params_, *find_key_, *create_item_,
      *new_node_, *set_mode_, *set_slot_, *value492_, *attach_, *vec216_, *destroy_;
  std::vector<float> orientation_;
};

TEST_F(SpawnedObjectTest, SpawnOfAModelItem) {
  uint32_t obj = spawn(0, kKey, kId, 0x104, 1.0f);
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(heap_.size(obj), 724u);
  EXPECT_EQ(ld32(obj), guest_data::SpawnedObject_vtable);
  // The parameter block starts at 580 inside the 724-byte object, which leaves it the last 144
  // bytes.
  EXPECT_EQ(params_->call(0).ecx, obj + 580);
  EXPECT_EQ(find_key_->call(0).args[0], kKey);
  EXPECT_EQ(create_item_->call(0).args[0], kRecord);
  EXPECT_EQ(create_item_->call(0).args[1], kId);
  EXPECT_EQ(set_mode_->call(0).ecx, kItem);
  // The item gets its mode before it is attached, as the order check at the end of this test
  // confirms.
  EXPECT_EQ(set_mode_->call(0).args[0], 5u);
  EXPECT_EQ(ld32(kItem + 284), guest_data::SpawnedObject_ItemEntryTable);
  EXPECT_EQ(attach_->call(0).ecx, kScene);
  EXPECT_EQ(attach_->call(0).args[0], kItem);
  EXPECT_EQ(ld8(kItem + 124), 0x13u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(vec216_->call(0).ecx, kScene);
  EXPECT_EQ(orientation_, (std::vector<float>{5, 6, 7, 8}));
  // The caller's flags land in the same word that SpawnedObject_Init clears. The initialisation
  // therefore has to run before they are stored.
  EXPECT_EQ(ld32(obj + 552), 0x104u);
  EXPECT_EQ(ld32(kScene + 352), 0u);
  // Alpha equal to the threshold leaves the colour alone.
  EXPECT_EQ(ld8(kItem + 100), 0u);
  EXPECT_EQ(ld32(kItem + 88), 0u);
  EXPECT_EQ(set_slot_->count(), 0u);
  EXPECT_EQ(destroy_->count(), 0u);
  EXPECT_EQ(calls_named({"MemAlloc", "Construct", "ParamBlock", "Init", "SortedKeyTable_Find",
                         "CreateItem", "SetMode", "Attach", "SetVector216"}),
            (std::vector<std::string>{"MemAlloc", "Construct", "ParamBlock", "Init",
                                      "SortedKeyTable_Find", "CreateItem", "SetMode", "Attach",
                                      "SetVector216"}));
}

TEST_F(SpawnedObjectTest, AlphaBelowTheThresholdAndTheSceneFlag) {
  // Starts with other bits set, so the expected 0x43 shows that only bit 2 was added. In the same
  // way the scene word goes from 0x10 to 0x11.
  st8(kItem + 100, 0x41);
  st32(kScene + 352, 0x10);
  uint32_t obj = spawn(kRecord, kKey, kId, 0x80, 0.5f);
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(find_key_->count(), 0u);  // a given record: the key is not looked up
  EXPECT_EQ(ld8(kItem + 100), 0x43u);
  // The colour is white, with the requested alpha as its fourth part.
  EXPECT_EQ(floats_at(kItem + 76, 4), (std::vector<float>{1, 1, 1, 0.5f}));
  // Flag 0x80 brings about this bit; the previous test spawns with 0x104 and leaves the word at 0.
  EXPECT_EQ(ld32(kScene + 352), 0x11u);
}

TEST_F(SpawnedObjectTest, ClassThreeTakesTheNodePathAndWritesTheBlock) {
  uint32_t obj = spawn(0, kKey, kNodeId, 0, 1.0f);
  ASSERT_NE(obj, 0u);
  EXPECT_EQ(create_item_->count(), 0u);
  EXPECT_EQ(node_setup_->call(0).ecx, kNode);
  EXPECT_EQ(node_setup_->call(0).args[0], kRecord);
  EXPECT_EQ(node_setup_->call(0).args[1], kNodeId);
  // One call for each of the slots 0, 1 and 2, with the same two settings each time.
  ASSERT_EQ(set_slot_->count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(set_slot_->call(i).ecx, kNode);
    EXPECT_EQ(set_slot_->call(i).args[0], i);
    EXPECT_EQ(set_slot_->call(i).args[1], 6u);
    EXPECT_EQ(set_slot_->call(i).args[2], 1u);
  }
  uint32_t block = obj + 580;
  // (0, -3, -2) over its length sqrt(13).
  double inv = 1.0 / std::sqrt(13.0);
  EXPECT_EQ(floats_at(block + 4, 4),
            (std::vector<float>{0.0f, static_cast<float>(-3.0 * inv), static_cast<float>(-2.0 * inv), 0.0f}));
  EXPECT_EQ(floats_at(block + 52, 4), (std::vector<float>{1, 1, 1, 0}));
  // Entries are 16 bytes apart, with directions from offset 4 and second vectors from 52. This is
  // therefore the direction of entry 1, and offset 84 is the second vector of entry 2.
  EXPECT_EQ(floats_at(block + 20, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(floats_at(block + 84, 4), (std::vector<float>{0, 0, 0, 0}));
  // These are the bits of 0.95 as a float, the same in all three words.
  EXPECT_EQ(ld32(block + 100), 0x3F733333u);
  EXPECT_EQ(ld32(block + 104), 0x3F733333u);
  EXPECT_EQ(ld32(block + 108), 0x3F733333u);
  EXPECT_EQ(ldf32(block + 112), 0.0f);
  EXPECT_EQ(value492_->call(0).ecx, obj);
  EXPECT_EQ(value492_->call(0).args[0], block);
  EXPECT_EQ(attach_->call(0).args[0], kNode);
  EXPECT_EQ(ld8(kNode + 124), 0x13u);
}

TEST_F(SpawnedObjectTest, FailedSetUpsHandTheObjectToDestruction) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    uint32_t id;
  };
  const Case cases[] = {
      {"no record", [&] { find_key_->returns(0); }, kId},
      {"record not loaded", [&] { st32(kRecord + 36, 0); }, kId},
      {"no item", [&] { create_item_->returns(0); }, kId},
      {"no node", [&] { new_node_->returns(0); }, kNodeId},
      {"initialisation refused", [&] { init_->returns(0x100); }, kId},
  };
  for (const Case& k : cases) {
    // The fakes keep whatever the previous case arranged, so the working defaults are put back
    // before each one.
    find_key_->returns(kRecord);
    st32(kRecord + 36, 1);
    create_item_->returns(kItem);
    new_node_->returns(kNode);
    init_->returns(1);
    destroy_->clear();
    attach_->clear();
    k.arrange();
    uint32_t before = alloc_->count();
    EXPECT_EQ(spawn(0, kKey, k.id, 0, 1.0f), 0u) << k.what;
    ASSERT_EQ(destroy_->count(), 1u) << k.what;
    // The object must still be allocated when it is handed over, which means that the spawn has
    // not freed it itself.
    EXPECT_TRUE(heap_.live(destroy_->call(0).ecx)) << k.what;
    // Each attempt allocates exactly once, for the object itself.
    EXPECT_EQ(alloc_->count(), before + 1) << k.what;
    EXPECT_EQ(attach_->count(), 0u) << k.what;
  }
}

// A base constructor that left no scene object: the item is made but nothing is written at 0.
TEST_F(SpawnedObjectTest, NoSceneObjectWritesNothingAtZero) {
  construct_->does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 4, 0); });
  uint32_t obj = spawn(0, kKey, kId, 0x80, 1.0f);
  EXPECT_NE(obj, 0u);
  EXPECT_EQ(attach_->count(), 0u);
  EXPECT_EQ(vec216_->count(), 0u);
  // Addresses 200 and 352 are where the position and the scene flag would land if a scene address
  // of 0 were used as a base. Flag 0x80 is requested so that the second write would really be
  // tried.
  EXPECT_EQ(ld32(200), 0u);
  EXPECT_EQ(ld32(352), 0u);
  EXPECT_EQ(ld32(obj + 552), 0x80u);
}

TEST_F(SpawnedObjectTest, NoMemoryNoDestruction) {
  // With no memory the spawn returns 0 before the constructor runs, and there is nothing to hand
  // to destruction.
  alloc_->returns(0);
  EXPECT_EQ(spawn(0, kKey, kId, 0, 1.0f), 0u);
  EXPECT_EQ(destroy_->count(), 0u);
  EXPECT_EQ(construct_->count(), 0u);
}

// (x, y, z) -> the stored direction.
TEST_F(SpawnedObjectTest, SetEntryNormalises) {
  constexpr uint32_t kBlock = 0x560000;
  struct Case {
    float x, y, z;
    std::vector<float> dir;
  };
  const Case cases[] = {
      {3, 4, 0, {static_cast<float>(3.0 * (1.0 / 5.0)), static_cast<float>(4.0 * (1.0 / 5.0)), 0, 0}},
      {0, 0, 0, {0, 0, 0, 0}},
      {0.00001f, 0, 0, {0.00001f, 0, 0, 0}},  // not longer than the minimum: kept
  };
  for (const Case& k : cases) {
    // Entry 2 starts 32 bytes on from entry 0. The nines show that all four words are written,
    // including the trailing 0.
    put_floats(kBlock + 32 + 4, {9, 9, 9, 9});
    EXPECT_EQ(call_std(ObjectParamBlock_SetEntry, kBlock, 2u, k.x, k.y, k.z, 7.0f, 8.0f, 9.0f), 0);
    EXPECT_EQ(floats_at(kBlock + 32 + 4, 4), k.dir) << k.x;
    EXPECT_EQ(floats_at(kBlock + 32 + 52, 4), (std::vector<float>{7, 8, 9, 0}));
  }
  EXPECT_EQ(call_std(ObjectParamBlock_SetEntry, 0u, 0u, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), 0);
  // Entry 0 of a block at address 0 would put its x, here 1.0, at address 4. Finding 0 there shows
  // that a null block is ignored.
  EXPECT_EQ(ld32(4), 0u);
}

// The squared length, the root and its reciprocal stay on the x87 stack for the three products:
// (0.6408, 0.4872, -2.0497) worked out with exact fractions, each step rounded to 53 or 24 bits
// and the stores to float.
TEST_F(SpawnedObjectTest, SetEntryNormalisesBitExact) {
  constexpr uint32_t kBlock = 0x560000;
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> dir;
  };
  const Case cases[] = {{0x037F, {0x3E94FD3Cu, 0x3E628D88u, 0xBF6E4862u}},
                        {0x007F, {0x3E94FD3Du, 0x3E628D89u, 0xBF6E4863u}}};
  for (const Case& k : cases) {
    // The control word selects the precision of each intermediate step; the expected words differ
    // by one in the last place between the two cases.
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_std(ObjectParamBlock_SetEntry, kBlock, 2u, 0.6408f, 0.4872f, -2.0497f, 7.0f, 8.0f, 9.0f), 0);
    std::vector<uint32_t> got;
    // Compared as bit patterns, so a failure shows by how many units in the last place the result
    // is off.
    for (float f : floats_at(kBlock + 32 + 4, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.dir) << k.cw;
  }
}

TEST_F(SpawnedObjectTest, SpawnAtAnObject) {
  put_floats(kOther + 200, {10, 20, 30, 1});
  put_floats(kOther + 216, {0.5f, 0.25f, 0, 1});
  // Without an attachment only the two variants that need none spawn.
  EXPECT_EQ(call_std(SpawnTypedObjectAtObject, kId, kOther, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_std(SpawnTypedObjectAtObject, kId, 0u, 0u), 0);
  EXPECT_EQ(c.g_eax, 0u);
  // Both refusals happen before anything is allocated.
  EXPECT_EQ(alloc_->count(), 0u);
  EXPECT_EQ(call_std(SpawnTypedObjectAtObjectPosition, kKey, kId, kOther, 4u), 0);
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(find_key_->call(0).args[0], kKey);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10, 20, 30, 1}));
  EXPECT_EQ(orientation_, (std::vector<float>{0.5f, 0.25f, 0, 1}));
  st32(0x570000 + 36, 1);
  EXPECT_EQ(call_std(SpawnTypedObjectAtObjectInPackage, 0x570000u, kId, kOther, 4u), 0);
  EXPECT_NE(c.g_eax, 0u);
  // The record was passed in directly, so the count still stands at the one lookup made by the key
  // variant.
  EXPECT_EQ(find_key_->count(), 1u);
  EXPECT_EQ(create_item_->call(1).args[0], 0x570000u);
  // With an attachment: the package of the first attachment.
  st32(kOther + 316, kOtherItem + 4);
  // The attached item holds its package record at offset 28, and the spawn takes its record from
  // there without any key.
  st32(kOtherItem + 28, kRecord);
  st32(kItem + 88, 0);
  EXPECT_EQ(call_std(SpawnTypedObjectAtObject, kId, kOther, 0u), 0);
  EXPECT_NE(c.g_eax, 0u);
  EXPECT_EQ(create_item_->call(2).args[0], kRecord);
  EXPECT_EQ(find_key_->count(), 1u);
  EXPECT_EQ(ld32(kItem + 88), 0u);  // alpha 1.0
  for (uint32_t addr : {0u}) {
    // These two variants can do without an attachment but not without the object itself.
    EXPECT_EQ(call_std(SpawnTypedObjectAtObjectPosition, kKey, kId, addr, 4u), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(call_std(SpawnTypedObjectAtObjectInPackage, kRecord, kId, addr, 4u), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(SpawnedObjectTest, TypeDescriptorAndDestructor) {
  EXPECT_EQ(call_this(SpawnedObject_GetTypeDescriptor, 0x580000u), 0);
  EXPECT_EQ(c.g_eax, guest_data::SpawnedObject_TypeDescriptor);
  // The destructor hands the same object on to the base destructor, exactly once.
  auto& dtor = fake(guest_addr::RegisteredObject_Destruct, "RegisteredObject_Destruct");
  EXPECT_EQ(call_this(SpawnedObject_Destruct, 0x580000u), 0);
  ASSERT_EQ(dtor.count(), 1u);
  EXPECT_EQ(dtor.call(0).ecx, 0x580000u);
}

}  // namespace spawned_object_test
