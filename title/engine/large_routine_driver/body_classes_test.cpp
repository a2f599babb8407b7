/*
 * Checks what the body classes' create functions write and in which order their destructors undo
 * it. The base constructor, the removal from the world and the release of a proxy's members are
 * fakes, while memory comes from a fake heap that logs its calls, so call_log() gives the order of
 * destruction. Fresh heap blocks are filled with 0x51515151, which reveals the fields a
 * constructor leaves unset. The destructor tests mostly skip the constructors and write by hand
 * just the fields that the destructor reads. A finished destruction is recognised by the root
 * vtable in the object's first word.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace body_classes_test {

constexpr uint32_t kManager = 0x504000;
constexpr uint32_t kWorld = 0x505000;

class BodyClassesTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // BodyGroup_ctor takes its world through two loads, from the active manager and then from its
    // kObjectLists field, so both must be in place before a create function runs.
    st32(guest_data::ActiveAssetManager, kManager);
    st32(kManager + AssetManager::kObjectLists, kWorld);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_31905C, 0.75f);
    stf32(guest_data::Float_31D7D4, 0.125f);
    // The fake writes nothing to the object, so the fields checked later come from the
    // constructors built on this one.
    fake(guest_addr::Node339b18_ctor, "BaseCtor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    // The body travels on the stack, hence the 4 bytes popped. The fake does not clear the body's
    // world field.
    remove_ = &fake(guest_addr::DynamicsWorld_RemoveBody, "RemoveBody").pops(4);
    release_ = &fake(guest_addr::SweptProxy_ReleaseMembers, "ReleaseMembers");
  }
  // A body block of size bytes with a proxy (0 = none) and the world.
  uint32_t put_body(uint32_t size, bool with_proxy) {
    // A fresh block holds the fill pattern, which a destructor would take for pointers, so the
    // world and proxy fields are always written. The proxy is a heap block of its own because the
    // RigidBody steps free it.
    uint32_t body = heap_.alloc(size);
    st32(body + WorldBody::kWorld, kWorld);
    st32(body + RigidBodyExtra::kProxy, with_proxy ? heap_.alloc(108) : 0u);
    return body;
  }
  FakeGuestFunction *remove_, *release_;
};

TEST_F(BodyClassesTest, CreateFunctionsBuildTheirClasses) {
  call_std(OrientedBody_Create);
  uint32_t b = c.g_eax;
  ASSERT_NE(b, 0u);
  EXPECT_EQ(alloc_->call(0).args[0], 328u);
  EXPECT_EQ(ld32(b), guest_data::OrientedBody_vtable);
  EXPECT_EQ(ld8(b + WorldBody::kActive), 1u);
  // Eight floats in a row cover two vectors: an inverse inertia of ones and the identity
  // orientation (0, 0, 0, 1).
  EXPECT_EQ(floats_at(b + RigidBody::kInverseInertia, 8),
            (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(floats_at(b + RigidBody::kAngularVelocity, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  // The four floats from the angular factor on are the factor, the damping, and the fields at 320
  // and 324, the last of which starts at 1.
  EXPECT_EQ(floats_at(b + RigidBody::kAngularFactor, 4), (std::vector<float>{0.125f, 0.0f, 0.0f, 1.0f}));
  // The fill pattern is still there, so the previous orientation has no usable value until other
  // code stores one.
  EXPECT_EQ(ld32(b + RigidBody::kPrevOrientation), 0x51515151u);  // not set

  call_std(OrientedBodyExt_Create);
  b = c.g_eax;
  EXPECT_EQ(alloc_->call(1).args[0], 384u);
  EXPECT_EQ(ld32(b), guest_data::OrientedBodyExt_vtable);
  // The extended form clears nine words after the base constructor has run. The sleep monitor's
  // threshold, checked next, is not among them and keeps the fill.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(ld32(b + OrientedBodyExt::kMotionSum + 4 * i), 0u);
  EXPECT_EQ(ld32(b + RigidBody::kMonitor + SleepMonitor::kThreshold), 0x51515151u);

  call_std(BodyGroup_Create);
  b = c.g_eax;
  EXPECT_EQ(alloc_->call(2).args[0], 120u);
  EXPECT_EQ(ld32(b), guest_data::BodyGroup_vtable);
  EXPECT_EQ(ld32(b + WorldBody::kWorld), kWorld);
  // A group starts inactive, unlike the oriented body above, whose flag was 1.
  EXPECT_EQ(ld8(b + WorldBody::kActive), 0u);
  EXPECT_EQ(ld8(b + WorldBody::kPostStep), 1u);
  std::vector<uint32_t> words;
  // The nine words are the member list with capacity 0, growth step 4, count 0 and no entries,
  // followed by the sphere's four centre words and its radius.
  for (uint32_t i = 0; i < 9; ++i) words.push_back(ld32(b + BodyGroupFields::kMembers + 4 * i));
  EXPECT_EQ(words, (std::vector<uint32_t>{0, 4, 0, 0, 0, 0, 0, 0, 0}));

  call_std(OwningBodyGroup_Create);
  b = c.g_eax;
  EXPECT_EQ(alloc_->call(3).args[0], 164u);
  EXPECT_EQ(ld32(b), guest_data::OwningBodyGroup_vtable);
  for (uint32_t off : {OwningBodyGroup::kObjects, OwningBodyGroup::kWord128, OwningBodyGroup::kWord136,
                       OwningBodyGroup::kBlock, OwningBodyGroup::kWord160}) {
    EXPECT_EQ(ld32(b + off), 0u) << off;
  }
  // The word after the objects pointer is not cleared, so it must be set before it is read.
  EXPECT_EQ(ld32(b + OwningBodyGroup::kObjects + 4), 0x51515151u);

  call_std(RigidBody_Create);
  EXPECT_EQ(alloc_->call(4).args[0], 216u);
  EXPECT_EQ(ld32(c.g_eax), guest_data::RigidBody_vtable);

  // From here on each allocation fails, and the create functions must return 0 without running a
  // constructor on a null block.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  for (GuestFn create : {OrientedBody_Create, OrientedBodyExt_Create, BodyGroup_Create, OwningBodyGroup_Create,
                         RigidBody_Create}) {
    // A stale 7 in EAX makes sure that the 0 read afterwards was written during the call.
    c.g_eax = 7;
    call_std(create);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(BodyClassesTest, TypeGetters) {
  struct Case {
    GuestFn fn;
    uint32_t desc;
  } cases[] = {{OrientedBody_GetType, guest_data::OrientedBody_TypeDescriptor},
               {OrientedBodyExt_GetType, guest_data::OrientedBodyExt_TypeDescriptor},
               {BodyGroup_GetType, guest_data::BodyGroup_TypeDescriptor},
               {OwningBodyGroup_GetType, guest_data::OwningBodyGroup_TypeDescriptor}};
  for (const Case& k : cases) {
    // The getters never read their object, so an address without any object behind it is enough.
    EXPECT_EQ(call_this(k.fn, 0x500000u), 0);
    EXPECT_EQ(c.g_eax, k.desc);
  }
}

TEST_F(BodyClassesTest, OrientedBodyDeleteRunsTheRigidAndWorldSteps) {
  expect_deleting_dtor(
      OrientedBody_Delete, guest_addr::MemFree, [&] { return put_body(328, true); },
      [&](uint32_t self, uint32_t flags) {
        // At least three calls, not exactly three: with bit 0 set, the free of the body itself
        // follows them.
        ASSERT_GE(call_log().size(), 3u);
        EXPECT_EQ(call_log()[0], "ReleaseMembers");
        EXPECT_EQ(call_log()[1], "MemFree");
        EXPECT_EQ(call_log()[2], "RemoveBody");
        // The same proxy goes to both calls: the first releases what it holds, the second frees
        // its block. The reverse order would read freed memory.
        EXPECT_EQ(release_->call(0).ecx, free_->call(0).args[0]);
        EXPECT_EQ(remove_->call(0).ecx, kWorld);
        EXPECT_EQ(remove_->call(0).args[0], self);
        if ((flags & 1) == 0) {
          EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable);
        }
      });
  // Without a proxy or a world: no calls but the free.
  uint32_t b = put_body(328, false);
  // With a null world the removal is skipped. The call below goes through the array form with bit
  // 1 clear, which must treat the address as a single object and not look for a count before it.
  st32(b + WorldBody::kWorld, 0);
  clear_calls();
  call_this(OrientedBody_DeleteArray, b, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree"}));
}

TEST_F(BodyClassesTest, ArrayDeletionDestroysFromTheLastElement) {
  // The count word and three elements of 328 bytes make 988 bytes, and the elements start at block
  // + 4.
  uint32_t block = heap_.alloc(4 + 3 * 328);
  st32(block, 3);
  uint32_t first = block + 4;
  std::vector<uint32_t> shapes;
  for (uint32_t i = 0; i < 3; ++i) {
    uint32_t e = first + 328 * i;
    st32(e + WorldBody::kWorld, kWorld);
    uint32_t proxy = heap_.alloc(108);
    st32(e + RigidBodyExtra::kProxy, proxy);
    uint32_t s = heap_.alloc(64);
    shapes.push_back(s);
    // The array form reads these proxy fields itself, so all three must be defined: no impact
    // table, one block to free, and a null that is skipped.
    put_words(proxy + SweptProxy::kImpactTable, {0, s, 0});
  }
  // Only element 0 gets an impact table, so the table's branch runs once. Its drivers are freed
  // before the table that points to them, and the null key map is skipped.
  uint32_t table = heap_.alloc(24), drivers = heap_.alloc(24);
  st32(ld32(first + RigidBodyExtra::kProxy) + SweptProxy::kImpactTable, table);
  put_words(table + FrameDriverTable::kDrivers, {drivers, 0});
  EXPECT_EQ(call_this(OrientedBody_DeleteArray, first, 3u), 4);
  EXPECT_EQ(c.g_eax, block);
  ASSERT_EQ(remove_->count(), 3u);
  // The last element starts at 2 x 328 = 656 and goes first.
  EXPECT_EQ(remove_->call(0).args[0], first + 656);
  EXPECT_EQ(remove_->call(1).args[0], first + 328);
  EXPECT_EQ(remove_->call(2).args[0], first);
  EXPECT_EQ(release_->count(), 0u);  // written out in place
  for (uint32_t s : shapes) EXPECT_FALSE(heap_.live(s));
  EXPECT_FALSE(heap_.live(table));
  EXPECT_FALSE(heap_.live(drivers));
  EXPECT_FALSE(heap_.live(block));
  EXPECT_EQ(call_log().back(), "MemFree");
  // The elements lie inside this block, so it can be freed only after the last of them is
  // destroyed.
  EXPECT_EQ(free_->call(free_->count() - 1).args[0], block);
  // Flags 2: no free, the block returned.
  uint32_t b2 = heap_.alloc(4);
  st32(b2, 0);
  free_->clear();
  // With a count of 0 the loop starts at -1 and touches no element, so the address just past this
  // 4-byte block is never read.
  call_this(OrientedBody_DeleteArray, b2 + 4, 2u);
  EXPECT_EQ(c.g_eax, b2);
  EXPECT_EQ(free_->count(), 0u);
  heap_.free(b2);
}

TEST_F(BodyClassesTest, ExtAndGroupDestructors) {
  uint32_t b = put_body(384, true);
  uint32_t ring = heap_.alloc(16);
  st32(b + RigidBody::kMonitor + SleepMonitor::kRing, ring);
  EXPECT_EQ(call_this(OrientedBodyExt_dtor, b), 0);
  // The extended form's own ring goes first, then the proxy's members, the proxy and the world
  // entry. The plain destructor never frees the object.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree", "ReleaseMembers", "MemFree", "RemoveBody"}));
  EXPECT_EQ(free_->call(0).args[0], ring);
  EXPECT_EQ(ld32(b), guest_data::Object2f0a74_vtable);
  // The root's table is stored last (a freed block holds the heap's fill instead).
  auto root_table = [](uint32_t self, uint32_t flags) {
    if ((flags & 1) == 0) { EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable); }
  };
  expect_deleting_dtor(
      OrientedBodyExt_Delete, guest_addr::MemFree,
      [&] {
        uint32_t e = put_body(384, false);
        put_words(e, {0});
        // The ring must be null here, since the destructor would otherwise pass the fill pattern
        // to MemFree.
        put_words(e + RigidBody::kMonitor + SleepMonitor::kRing, {0});
        return e;
      },
      root_table);

  expect_deleting_dtor(
      BodyGroup_Delete, guest_addr::MemFree,
      [&] {
        uint32_t g = heap_.alloc(120);
        st32(g + WorldBody::kWorld, kWorld);
        // The group frees its member array without testing for null, so the first logged free is
        // this block, ahead of the removal from the world.
        st32(g + BodyGroupFields::kMembers + PtrArray::kEntries, heap_.alloc(16));
        return g;
      },
      [&](uint32_t self, uint32_t flags) {
        EXPECT_EQ(call_log()[0], "MemFree");
        EXPECT_EQ(call_log()[1], "RemoveBody");
        if ((flags & 1) == 0) {
          EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable);
        }
      });
  // The world's own deleting destructor: flags 0 keeps the memory.
  uint32_t w = put_body(84, false);
  clear_calls();
  EXPECT_EQ(call_this(WorldBody_Delete, w, 0u), 4);
  // With bit 0 clear the world removal is the only call, and the memory stays live with the root
  // vtable in it.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"RemoveBody"}));
  EXPECT_TRUE(heap_.live(w));
  EXPECT_EQ(ld32(w), guest_data::Object2f0a74_vtable);
  st32(w + WorldBody::kWorld, 0);
  clear_calls();
  call_this(WorldBody_Delete, w, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemFree"}));
}

TEST_F(BodyClassesTest, OwningGroupDeletesItsObjects) {
  uint32_t vt = 0x560000;
  auto& arr_delete = fake(0x570030, "ArrayDelete").pops(4);
  // The array delete of the owned objects sits in slot 3, not in slot 0 as for the bodies
  // themselves.
  put_vtable(vt, {0, 0, 0, 0x570030});
  // Count 0 and count 2 take the two branches of the destructor. The vtable is written in both
  // cases, so a wrong call for the empty array would be recorded and not crash.
  for (uint32_t count : {0u, 2u}) {
    uint32_t g = heap_.alloc(164);
    st32(g + WorldBody::kWorld, 0);
    uint32_t objects = heap_.alloc(4 + 8);
    st32(objects, count);
    st32(objects + 4, vt);
    st32(g + OwningBodyGroup::kObjects, objects + 4);
    uint32_t block = heap_.alloc(8), members = heap_.alloc(8);
    st32(g + OwningBodyGroup::kBlock, block);
    st32(g + BodyGroupFields::kMembers + PtrArray::kEntries, members);
    arr_delete.clear();
    free_->clear();
    call_this(OwningBodyGroup_dtor, g);
    if (count == 0) {
      EXPECT_EQ(arr_delete.count(), 0u);
      // For the empty array the destructor frees the block itself, starting at the count word.
      EXPECT_FALSE(heap_.live(objects));
    } else {
      ASSERT_EQ(arr_delete.count(), 1u);
      EXPECT_EQ(arr_delete.call(0).ecx, objects + 4);
      // The flags 3 ask the objects' own function to destroy the whole array and free its block.
      // The fake does neither, so the test frees the block.
      EXPECT_EQ(arr_delete.call(0).args[0], 3u);
      heap_.free(objects);
    }
    EXPECT_FALSE(heap_.live(block));
    EXPECT_FALSE(heap_.live(members));
    EXPECT_EQ(ld32(g), guest_data::Object2f0a74_vtable);
    // OwningBodyGroup_dtor ends with the root vtable and leaves the group's memory to its caller.
    heap_.free(g);
  }
  expect_deleting_dtor(
      OwningBodyGroup_Delete, guest_addr::MemFree,
      [&] {
        uint32_t g = heap_.alloc(164);
        // Each field that the destructor reads as a pointer is zeroed, because the fill pattern
        // would look like a live object array, block or world. The null member array is still
        // passed to MemFree.
        put_words(g, {0});
        put_words(g + WorldBody::kWorld, {0});
        put_words(g + OwningBodyGroup::kObjects, {0});
        put_words(g + OwningBodyGroup::kBlock, {0});
        put_words(g + BodyGroupFields::kMembers + PtrArray::kEntries, {0});
        return g;
      },
      [](uint32_t self, uint32_t flags) {
        if ((flags & 1) == 0) { EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable); }
      });
}

}  // namespace body_classes_test
