/*
 * Runs the destructors, the setups and the reset from a node of two spawner variants, A and B, on
 * objects written by hand into guest memory, with the calls they make replaced by recording fakes.
 * A test seeds words of the object and its resource node, calls the guest function, then compares
 * the object's words and the recorded arguments with the expected ones. Child links between nodes
 * sit in a host-side map, which the faked child lookup reads, so a chain must be linked before the
 * call that walks it. Tests that call twice reuse the same object memory, and earlier values carry
 * over.
 */
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace resource_spawners_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kList = 0x510000;
constexpr uint32_t kListVt = 0x5E0000;

// Fixture for the destructors. The list's vtable has a fake in its first slot, so a delete through
// the object's word at 1032 is recorded and no memory is released.
class ResourceSpawnersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kList, kListVt);
    put_vtable(kListVt, {0x5E1000});
    // The delete takes one flag word that the callee removes, hence pops(4). A wrong count would
    // leave the guest stack pointer off after the call.
    del_ = &fake(0x5E1000, "Delete").pops(4);
    base_ = &fake(guest_addr::GameObject_Destruct, "Base");
  }
  FakeGuestFunction* del_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(ResourceSpawnersTest, DestructorsDeleteThePointList) {
  // The word at the fs base is kept to compare at the end: a function that changes it on entry has
  // to put it back before it returns.
  uint32_t fs0 = ld32(c.g_fs_base);
  st32(kObj + 1032, kList);
  // call_this yields the bytes of arguments the callee removes, 0 here as there are none. Results
  // proper are read from c.g_eax.
  EXPECT_EQ(call_this(ResourceSpawnerA_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::ThreeTimerObject_vtable);
  EXPECT_EQ(del_->call(0).ecx, kList);
  EXPECT_EQ(del_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1032), kList);  // A keeps the word
  EXPECT_EQ(base_->call(0).ecx, kObj);
  // B runs on the same object, whose word at 1032 still holds kList, so the list is deleted a
  // second time. The third destructor call finds 0 there and deletes nothing, which gives two
  // deletes against three base calls.
  EXPECT_EQ(call_this(ResourceSpawnerB_Destruct, kObj), 0);
  EXPECT_EQ(ld32(kObj), guest_data::TwoModeAttacker_vtable);
  EXPECT_EQ(ld32(kObj + 1032), 0u);  // B clears it
  EXPECT_EQ(call_this(ResourceSpawnerB_Destruct, kObj), 0);
  EXPECT_EQ(del_->count(), 2u);
  EXPECT_EQ(base_->count(), 3u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
}

TEST_F(ResourceSpawnersTest, DeletingDestructors) {
  // With a null list no Delete can be logged, so entry 0 of the log has to be the base destructor.
  st32(kObj + 1032, 0);
  expect_deleting_dtor(ResourceSpawnerA_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log()[0], "Base"); });
  expect_deleting_dtor(ResourceSpawnerB_DeletingDestruct, guest_addr::MemFree, kObj,
                       [&](uint32_t, uint32_t) { EXPECT_EQ(call_log()[0], "Base"); });
}

constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kNode = 0x530000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kSelfVt = 0x5D0000;
// A node holding this list id leads to no allocation at all.
constexpr uint32_t kNoList = 0x0B000000;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint32_t> argv(const FakeCall& k, size_t n) { return {k.args, k.args + n}; }

// Sub-node n of the test's node tree.
constexpr uint32_t sub(uint32_t n) { return 0x560000 + 0x100 * n; }

// Fixture for the setups and the reset. Its defaults let a plain call succeed: scene and node are
// present, the allocation yields kList, the list init reports 1 and the attach yields kModel. A
// test then changes just the part it is about.
class SpawnerSetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kSelfVt);
    // Slot 83 is byte 332 of the vtable. The setups call it with the address of a block inside the
    // object, at 1928 for A and 1076 for B.
    st32(kSelfVt + 83 * 4, 0x5D1000);
    params_ = &fake(0x5D1000, "Params").pops(4);
    st32(kList, kListVt);
    put_vtable(kListVt, {0x5E1000});
    del_ = &fake(0x5E1000, "Delete").pops(4);
    st32(kObj + 4, kScene);
    st32(kObj + 16, kNode);
    put_floats(kScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
    // The floor that the square of the far radius has to exceed before it is stored.
    put_floats(guest_data::Float_30ABE8, {1.0f});
    put_words(kNode + 36, {0, 0, 0, 0, kNoList, 0x77});
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kList);
    // The constructor hands back its this pointer in eax, so a caller that goes on with eax still
    // has the list.
    fake(guest_addr::AssetRefB_Construct, "ListCtor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    init_ = &fake(guest_addr::AssetRefB_Init, "ListInit").pops(8).returns(1);
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    flags_ = &fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    ensure_ = &fake(guest_addr::GameObject_EnsureAttachment, "Ensure").pops(16);
    fake(guest_addr::Object_SaveModelTransform, "Save");
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    fake(guest_addr::ReturnTwo, "Two").returns(2);
    target_ = &fake(guest_addr::GameObject_SetTargetPoint, "Target").pops(16);
    // The callee is given only the address of the vector, so its four floats are copied during the
    // call, before that memory can be reused.
    scale_ = &fake(guest_addr::SceneObject_SetScale, "Scale").pops(4).does([this](GuestContext&, const FakeCall& k) {
      scale_seen_ = floats_at(k.args[0], 4);
    });
    // A pair that was never linked gives 0, which ends a walk along the chain.
    fake(guest_addr::ResourceNode_GetChild, "Child").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = links_.find({k.ecx, k.args[0]});
      g.g_eax = it == links_.end() ? 0 : it->second;
    });
  }
  void link(uint32_t from, uint32_t slot, uint32_t to) { links_[{from, slot}] = to; }
  // A chain of n child-1 sub-nodes from the node, the i-th at (i, 10 + i, 20 + i).
  void point_chain(uint32_t from, uint32_t first, int n) {
    // Only the first link leaves from the given node. For n = 3 and first = 0 the links run from
    // the node to sub(0), then to sub(1), then to sub(2).
    for (int i = 0; i < n; ++i) {
      uint32_t p = sub(first + i);
      put_floats(p + 4, {float(i), float(10 + i), float(20 + i)});
      // Junk right behind the three coordinates: a stored point must have 0 as its fourth float,
      // not this word.
      st32(p + 16, 0xDEAD);
      link(i == 0 ? from : sub(first + i - 1), 1, p);
    }
  }
  // Returns the node address at +4 of each 32-byte entry up to the count at 1916, and checks that
  // the byte at +0 and the word at +8 are 0. count_from skips entries that a test only claims to
  // have by seeding the count.
  std::vector<uint32_t> entries(uint32_t count_from = 0) {
    std::vector<uint32_t> out;
    for (uint32_t i = count_from; i < ld32(kObj + 1916); ++i) {
      uint32_t e = kObj + 1296 + 32 * i;
      EXPECT_EQ(ld8(e), 0u);
      EXPECT_EQ(ld32(e + 8), 0u);
      out.push_back(ld32(e + 4));
    }
    return out;
  }
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> links_;
  std::vector<float> scale_seen_;
  FakeGuestFunction* params_ = nullptr;
  FakeGuestFunction* del_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* init_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* rate_ = nullptr;
  FakeGuestFunction* mask_ = nullptr;
  FakeGuestFunction* flags_ = nullptr;
  FakeGuestFunction* ensure_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* target_ = nullptr;
  FakeGuestFunction* scale_ = nullptr;
};

TEST_F(SpawnerSetupTest, SetupAReadsPointsListAndEntries) {
  uint32_t fs0 = ld32(c.g_fs_base);
  put_words(kNode + 36, {0x2});
  put_words(kNode + 52, {0x0B000123, 0x44});
  // Distances are kept squared: 4.0 must come out as 16.0 at 1040.
  put_floats(kNode + 60, {4.0f});
  put_words(kNode + 64, {5});
  put_floats(kNode + 68, {3.0f});
  put_words(kNode + 72, {0xFFFFFFF9u});
  // Twelve points are offered but ten are taken, so the count at 1092 stops at 10 and the last
  // point stored is index 9, at (9, 19, 29).
  point_chain(kNode, 0, 12);
  // child 2: node -> 20 -> 21 (last); child 3 from 21: 21 -> 22 -> node -> 23.
  link(kNode, 2, sub(20));
  link(sub(20), 2, sub(21));
  link(sub(21), 3, sub(22));
  link(sub(22), 3, kNode);
  link(kNode, 3, sub(23));
  // Nonzero seeds from 1028 to 1056, and at 1920 below, so that a zero found there afterwards must
  // have been written by the setup.
  put_words(kObj + 1028, {9, 9, 9, 9, 9, 9, 9, 9});
  st32(kObj + 1920, 9);
  EXPECT_EQ(call_this(ResourceSpawnerA_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(argv(attach_->call(0), 5), (std::vector<uint32_t>{0x0300002E, 0x010000EE, 0, 0, 1}));
  EXPECT_EQ(rate_->call(0).ecx, kModel);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(mask_->call(0).ecx, kScene);
  EXPECT_EQ(argv(mask_->call(0), 2), (std::vector<uint32_t>{guest_data::AssetManager, 0x41}));
  EXPECT_EQ(flags_->call(0).args[0], 0x3Fu);
  EXPECT_EQ(argv(ensure_->call(0), 4), (std::vector<uint32_t>{0, 0, 0x0200005F, 0x0100000D}));
  EXPECT_EQ(params_->call(0).ecx, kObj);
  EXPECT_EQ(params_->call(0).args[0], kObj + 1928);
  EXPECT_EQ(alloc_->call(0).args[0], 28u);
  EXPECT_EQ(init_->call(0).ecx, kList);
  EXPECT_EQ(argv(init_->call(0), 2), (std::vector<uint32_t>{0x0B000123, 0x44}));
  EXPECT_EQ(ld32(kObj + 1032), kList);
  EXPECT_EQ(ld32(kObj + 1112), 1u);
  EXPECT_EQ(argv(anim_->call(0), 3), (std::vector<uint32_t>{0x0900013B, 0, 0}));
  // Child lookups are left out, as their number depends on the chain lengths. All other calls must
  // come in exactly this order.
  std::vector<std::string> order;
  for (const auto& n : call_log()) if (n != "Child") order.push_back(n);
  EXPECT_EQ(order, (std::vector<std::string>{"Attach", "Rate", "Mask", "Flags", "Ensure", "Save", "Params", "Alloc",
                                             "ListCtor", "ListInit", "Anim", "Two"}));
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{16.0f}));
  EXPECT_EQ(ld32(kObj + 1044), 0u);  // points were read
  EXPECT_EQ(ld32(kObj + 1084), 5u);
  EXPECT_EQ(ld32(kObj + 1080), 2u);
  EXPECT_EQ(ld32(kObj + 1108), 0xFFFFFFF9u);
  EXPECT_EQ(floats_at(kObj + 1052, 1), (std::vector<float>{1.5f}));
  EXPECT_EQ(ld32(kObj + 1092), 10u);
  EXPECT_EQ(floats_at(kObj + 1116 + 16 * 9, 4), (std::vector<float>{9.0f, 19.0f, 29.0f, 0.0f}));
  EXPECT_EQ(floats_at(kObj + 1116, 3), (std::vector<float>{0.0f, 10.0f, 20.0f}));
  // The walk follows child 2 to its last node, then child 3 from there. Meeting the node itself on
  // the way adds no entry but does not stop the walk, so sub(23) is still found.
  EXPECT_EQ(entries(), (std::vector<uint32_t>{sub(21), sub(22), sub(23)}));
  for (uint32_t off : {1028u, 1048u, 1096u, 1100u, 1920u}) EXPECT_EQ(ld32(kObj + off), 0u) << off;
  EXPECT_EQ(ld8(kObj + 1104), 1u);
}

TEST_F(SpawnerSetupTest, SetupAWithoutNodeTakesTheDefaults) {
  st32(kObj + 16, 0);
  // Seeds that both have to be overwritten, the second by the default 225.0, which is 15.0
  // squared.
  put_words(kObj + 1036, {5, 5});
  EXPECT_EQ(call_this(ResourceSpawnerA_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(attach_->call(0).args[1], 0x010000EEu);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{225.0f}));
  EXPECT_EQ(ld32(kObj + 1080), 0u);
  EXPECT_EQ(ld32(kObj + 1084), 3u);
  EXPECT_EQ(ld32(kObj + 1108), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1092), 0u);
  EXPECT_EQ(ld32(kObj + 1916), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x09000002u);
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(SpawnerSetupTest, SetupAFastVariantAndEmptyChain) {
  // With this flag word the count 7 at node + 64 is not taken: 1084 must be 1, and 1052 must be
  // 2.0 where the flag word 0x2 gave 1.5.
  put_words(kNode + 36, {0x4});
  put_words(kNode + 52, {0x0B000123, 0});
  // A zero radius selects the default square, 225.0.
  put_floats(kNode + 60, {0.0f});
  put_words(kNode + 64, {7});
  put_floats(kNode + 68, {1.0f});  // 1.0 squared is not above the floor 1.0
  // There is no child 2 here, so the walk along child 3 starts at the node itself.
  link(kNode, 3, sub(1));
  link(sub(1), 3, sub(2));
  EXPECT_EQ(call_this(ResourceSpawnerA_Setup, kObj), 0);
  EXPECT_EQ(attach_->call(0).args[1], 0x01000142u);
  EXPECT_EQ(floats_at(kObj + 1052, 1), (std::vector<float>{2.0f}));
  EXPECT_EQ(ld32(kObj + 1084), 1u);
  EXPECT_EQ(floats_at(kObj + 1040, 1), (std::vector<float>{225.0f}));
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(entries(), (std::vector<uint32_t>{sub(1), sub(2)}));  // the node itself skipped
}

TEST_F(SpawnerSetupTest, SetupAFarRadiusAboveFloorAndNaN) {
  // NaN does not count as zero, so no default replaces it and its square stays NaN. The 1.5 below
  // gives 2.25, above the floor, and is stored because no points were read.
  put_floats(kNode + 60, {kNaN});
  put_floats(kNode + 68, {1.5f});
  EXPECT_EQ(call_this(ResourceSpawnerA_Setup, kObj), 0);
  EXPECT_EQ(floats_at(kObj + 1044, 1), (std::vector<float>{2.25f}));
  EXPECT_TRUE(std::isnan(floats_at(kObj + 1040, 1)[0]));
  EXPECT_EQ(ld32(kObj + 1112), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
}

TEST_F(SpawnerSetupTest, SetupsFail) {
  struct Case {
    const char* what;
    uint32_t scene, model, alloc;
    size_t attaches;
  };
  // Each row takes away one thing that both setups depend on. Either setup must then return -1
  // without requesting an animation.
  for (const Case& k : {Case{"no scene", 0, kModel, kList, 0}, Case{"no model", kScene, 0, kList, 1},
                        Case{"no list memory", kScene, kModel, 0, 1}}) {
    for (GuestFn fn : {ResourceSpawnerA_Setup, ResourceSpawnerB_Setup}) {
      SCOPED_TRACE(k.what);
      // Recorded calls add up across the six runs, so they are dropped before each one.
      clear_calls();
      uint32_t fs0 = ld32(c.g_fs_base);
      st32(kObj + 4, k.scene);
      attach_->returns(k.model);
      alloc_->returns(k.alloc);
      put_words(kNode + 52, {0x0B000123, 0});
      // A stale pointer. When the allocation fails it has to become 0, as the destructors delete
      // whatever nonzero address they find here.
      st32(kObj + 1032, 0x1234);
      EXPECT_EQ(call_this(fn, kObj), 0);
      EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
      EXPECT_EQ(ld32(c.g_fs_base), fs0);
      if (k.alloc == 0) {
        EXPECT_EQ(ld32(kObj + 1032), 0u);
      }
      EXPECT_EQ(anim_->count(), 0u);
    }
  }
}

TEST_F(SpawnerSetupTest, UnresolvedListIsDeleted) {
  // A list whose init returns 0 is deleted with flag 1 and its word cleared, yet the setup goes on
  // and still returns 2, with the list flag (1112 in A, 1072 in B) at 0.
  init_->returns(0);
  put_words(kNode + 52, {0x0B000123, 0});
  EXPECT_EQ(call_this(ResourceSpawnerA_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(del_->call(0).ecx, kList);
  EXPECT_EQ(del_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(ld32(kObj + 1112), 0u);
  EXPECT_EQ(call_this(ResourceSpawnerB_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(del_->count(), 2u);
  EXPECT_EQ(ld32(kObj + 1072), 0u);
  EXPECT_EQ(attach_->call(1).args[0], 0x03000030u);
}

TEST_F(SpawnerSetupTest, ResetFromNodeAppends) {
  uint32_t fs0 = ld32(c.g_fs_base);
  put_words(kObj + 1084, {4});
  // Both counts start at 8 and each array takes ten, so two of the three points and two of the
  // three linked nodes fit and the third of each is dropped.
  st32(kObj + 1092, 8);
  st32(kObj + 1916, 8);
  st32(kObj + 1112, 1);
  uint32_t n = sub(40);
  put_words(n + 36, {0x5});
  // The reset reads other offsets than A's setup: the list id is at 60 instead of 52 and the count
  // at 76 instead of 64, while the far radius stays at 68.
  put_words(n + 60, {0x0B000200, 0});
  put_floats(n + 68, {2.0f});
  put_words(n + 72, {0x31, 6});
  point_chain(n, 0, 3);
  link(n, 3, sub(41));
  link(sub(41), 3, sub(42));
  link(sub(42), 3, sub(43));
  EXPECT_EQ(call_this(ResourceSpawnerA_ResetFromNode, kObj, 0x99u, n), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(argv(anim_->call(0), 3), (std::vector<uint32_t>{0x09000117, 0, 0}));
  // The target is the four floats at scene + 200, passed by value.
  EXPECT_EQ(target_->call(0).ecx, kObj);
  EXPECT_EQ(target_->call(0).arg_f32(0), 7.0f);
  EXPECT_EQ(target_->call(0).arg_f32(2), 9.0f);
  EXPECT_EQ(target_->call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(argv(init_->call(0), 2), (std::vector<uint32_t>{0x0B000200, 0}));
  EXPECT_EQ(ld32(kObj + 1112), 1u);
  EXPECT_EQ(ld32(kObj + 1080), 5u);
  EXPECT_EQ(ld32(kObj + 1108), 0x31u);
  EXPECT_EQ(ld32(kObj + 1084), 6u);
  EXPECT_EQ(entries(8), (std::vector<uint32_t>{sub(41), sub(42)}));
  EXPECT_EQ(ld32(kObj + 1092), 10u);
  EXPECT_EQ(floats_at(kObj + 1116 + 16 * 9, 4), (std::vector<float>{1.0f, 11.0f, 21.0f, 0.0f}));
  // Reading points does not zero the far radius here, as it does in the setup: 2.0 is stored as
  // 4.0.
  EXPECT_EQ(floats_at(kObj + 1044, 1), (std::vector<float>{4.0f}));
}

TEST_F(SpawnerSetupTest, ResetFromNoNodeOrPlainNode) {
  st32(kObj + 1112, 1);
  st32(kObj + 1084, 4);
  stf32(kObj + 1044, 5.0f);
  EXPECT_EQ(call_this(ResourceSpawnerA_ResetFromNode, kObj, 0u, 0u), 8);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1112), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Anim", "Target", "Save"}));
  uint32_t n = sub(40);
  put_words(n + 60, {kNoList, 0});
  put_floats(n + 68, {1.0f});  // not strictly above the floor
  // A zero count leaves the 4 at 1084 standing.
  put_words(n + 72, {0, 0});
  EXPECT_EQ(call_this(ResourceSpawnerA_ResetFromNode, kObj, 0u, n), 8);
  EXPECT_EQ(ld32(kObj + 1084), 4u);
  EXPECT_EQ(floats_at(kObj + 1044, 1), (std::vector<float>{5.0f}));
  EXPECT_EQ(alloc_->count(), 0u);
  // A failed list allocation makes the reset return -1 instead of 2.
  alloc_->returns(0);
  put_words(n + 60, {0x0B000200});
  EXPECT_EQ(call_this(ResourceSpawnerA_ResetFromNode, kObj, 0u, n), 8);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

// The square of the far radius is tested against the floor before it is rounded: 1.1f squared is
// 1.21000005245 exactly, just above its float 0x3F9AE148, the floor here; at 0x037F the square is
// above the floor and stored (as that float), at 0x007F it rounds to the floor itself and the old
// value stays.
TEST_F(SpawnerSetupTest, ResetTestsTheSquaredRadiusUnrounded) {
  const struct {
    uint16_t cw;
    uint32_t far;
  } cases[] = {{0x037F, 0x3F9AE148u}, {0x007F, 0x40A00000u}};
  st32(guest_data::Float_30ABE8, 0x3F9AE148u);
  uint32_t n = sub(40);
  put_words(n + 60, {kNoList, 0});
  put_floats(n + 68, {1.1f});
  put_words(n + 72, {0, 0});
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    // Set anew for each case, or the second would start from the first one's result. The
    // 0x40A00000 expected in the second case is this 5.0.
    stf32(kObj + 1044, 5.0f);
    call_this(ResourceSpawnerA_ResetFromNode, kObj, 0u, n);
    EXPECT_EQ(ld32(kObj + 1044), k.far) << std::hex << k.cw;
  }
}

TEST_F(SpawnerSetupTest, SetupBReadsTheNode) {
  uint32_t fs0 = ld32(c.g_fs_base);
  // Bit 0 is added and the other bits kept, so 0x80 becomes 0x81.
  st8(kObj + 560, 0x80);
  put_words(kNode + 36, {0x6});
  put_words(kNode + 52, {0x0B000300, 0x12});
  put_floats(kNode + 60, {2.0f, 3.0f});
  put_words(kNode + 68, {0x21, 0});
  // One number scales all three axes: 0.5 becomes (0.5, 0.5, 0.5, 1.0).
  put_floats(kNode + 76, {0.5f});
  EXPECT_EQ(call_this(ResourceSpawnerB_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(c.g_fs_base), fs0);
  EXPECT_EQ(argv(init_->call(0), 2), (std::vector<uint32_t>{0x0B000300, 0x12}));
  EXPECT_EQ(ld32(kObj + 1072), 1u);
  EXPECT_EQ(argv(attach_->call(0), 5), (std::vector<uint32_t>{0x0300002E, 0x0100014F, 0, 0, 0}));
  EXPECT_EQ(ld8(kObj + 560), 0x81u);
  EXPECT_EQ(params_->call(0).args[0], kObj + 1076);
  EXPECT_EQ(ld32(kObj + 1060), 6u);
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{4.0f, 9.0f}));
  EXPECT_EQ(ld32(kObj + 1068), 0x21u);
  EXPECT_EQ(ld32(kObj + 1064), 3u);
  EXPECT_EQ(scale_->call(0).ecx, kScene);
  EXPECT_EQ(scale_seen_, (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(argv(anim_->call(0), 3), (std::vector<uint32_t>{0x09000002, 0, 0}));
  EXPECT_EQ(call_log().back(), "Two");
}

TEST_F(SpawnerSetupTest, SetupBDefaults) {
  st8(kObj + 560, 0);
  // Zero radii select the defaults 144.0 and 400.0, the squares of 12.0 and 20.0.
  put_floats(kNode + 60, {0.0f, 0.0f});
  put_words(kNode + 68, {0x21, 5});
  // A negative scale must lead to no scale call.
  put_floats(kNode + 76, {-1.0f});
  EXPECT_EQ(call_this(ResourceSpawnerB_Setup, kObj), 0);
  EXPECT_EQ(attach_->call(0).args[0], 0x03000030u);
  EXPECT_EQ(ld8(kObj + 560), 0u);
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{144.0f, 400.0f}));
  EXPECT_EQ(ld32(kObj + 1064), 5u);
  EXPECT_EQ(scale_->count(), 0u);
  st32(kObj + 16, 0);
  // The first run left 5 here. Clearing it shows that the 3 comes from the run without a node.
  st32(kObj + 1064, 0);
  EXPECT_EQ(call_this(ResourceSpawnerB_Setup, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1060), 0u);
  EXPECT_EQ(ld32(kObj + 1068), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1064), 3u);
  EXPECT_EQ(floats_at(kObj + 1036, 2), (std::vector<float>{144.0f, 400.0f}));
}

}  // namespace resource_spawners_test
