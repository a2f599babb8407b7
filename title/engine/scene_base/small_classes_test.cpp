/*
 * Runs the small scene-object routines against guest memory that each test fills by hand, with
 * their callees replaced by fakes that record the registers and arguments they receive. The value
 * a call returns is the number of argument bytes the routine popped, and its result is then read
 * from EAX in the shared context. Memory is preset to nonzero patterns where a test must tell a
 * written zero from a word left alone. Fakes that capture a local by reference change their answer
 * when the test changes that local between calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/small_classes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_objects_3.h"

namespace small_classes_test {

constexpr uint32_t kSelf = 0x500000;

// Adds nothing of its own: heap_ and alloc_ used below are inherited.
class SmallClassesTest : public FakeTitleHeapTest {};

TEST_F(SmallClassesTest, Object2f0a74IsBuiltFreedAndAllocated) {
  // The object is 12 bytes, so the fourth word lies just past it and must still be 4 after the
  // constructor.
  put_words(kSelf, {1, 2, 3, 4});
  EXPECT_EQ(call_this(Object2f0a74_ctor, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(c.g_ecx, 0u);
  EXPECT_EQ(ld32(kSelf), guest_data::Object2f0a74_vtable);
  EXPECT_EQ(ld32(kSelf + 4), 0u);
  // One 32-bit read covers both half words, +8 and +10.
  EXPECT_EQ(ld32(kSelf + 8), 0u);
  EXPECT_EQ(ld32(kSelf + 12), 4u);
  call_std(Object2f0a74_New);
  uint32_t o = c.g_eax;
  EXPECT_EQ(heap_.size(o), 12u);
  EXPECT_EQ(ld32(o), guest_data::Object2f0a74_vtable);
  EXPECT_EQ(ld32(o + 8), 0u);
  heap_.free(o);
  // The vtable word is zeroed after allocation, so the vtable found later can only have come from
  // the destructor, not from Object2f0a74_New.
  auto place = [&] {
    call_std(Object2f0a74_New);
    uint32_t fresh = c.g_eax;
    st32(fresh, 0);
    return fresh;
  };
  expect_deleting_dtor(Object2f0a74_DeletingDtor, guest_addr::MemFree, place,
                       [&](uint32_t self, uint32_t flags) {
                         // Bit 0 of the flags decides whether the memory is freed; when it is
                         // clear the object is still live and the test has to free it.
                         EXPECT_EQ(heap_.live(self), (flags & 1) == 0);
                         if ((flags & 1) == 0) {
                           EXPECT_EQ(ld32(self), guest_data::Object2f0a74_vtable);
                           heap_.free(self);
                         }
                       });
}

TEST_F(SmallClassesTest, Node339b18LeavesItsMiddleUnwritten) {
  // 17 words cover the whole 68-byte node.
  for (uint32_t k = 0; k < 17; ++k) st32(kSelf + 4 * k, 0x77777777u);
  EXPECT_EQ(call_this(Node339b18_ctor, kSelf), 0);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(ld32(kSelf), guest_data::Node339b18_vtable);
  // Covers the owner, the two half words and the eight words from +12, which end at +43.
  for (uint32_t off = 4; off < 44; off += 4) EXPECT_EQ(ld32(kSelf + off), 0u) << off;
  for (uint32_t off = 44; off < 60; off += 4) EXPECT_EQ(ld32(kSelf + off), 0x77777777u) << off;
  // The word at +60 is split: the constructor clears just its upper half, at +62, hence the 16-bit
  // reads.
  EXPECT_EQ(ld16(kSelf + 60), 0x7777u);
  EXPECT_EQ(ld16(kSelf + 62), 0u);
  EXPECT_EQ(ld32(kSelf + 64), 0u);
  call_std(Node339b18_New);
  EXPECT_EQ(heap_.size(c.g_eax), 68u);
  EXPECT_EQ(ld32(c.g_eax + 64), 0u);
  call_this(Node339b18_GetClass, kSelf);
  EXPECT_EQ(c.g_eax, guest_data::Node339b18_ClassDescriptor);
}

TEST_F(SmallClassesTest, NewWritesNothingWhenTheHeapIsFull) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  for (GuestFn fn : {Object2f0a74_New, Node339b18_New}) {
    c.g_eax = 5;
    call_std(fn);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // Nothing but the two allocations was called.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "MemAlloc"}));
}

TEST_F(SmallClassesTest, EmptyHookAndVectorClear) {
  auto& empty = fake(guest_addr::EmptyFunction, "EmptyFunction");
  // The 9 is popped but not passed on; the hook gets its two constants instead.
  EXPECT_EQ(call_this(Node339b18_EmptyHook, kSelf, 9u), 4);
  ASSERT_EQ(empty.count(), 1u);
  EXPECT_EQ(empty.call(0).args[0], 2u);
  EXPECT_EQ(empty.call(0).args[1], guest_data::Node339b18_EmptyHookData);
  put_words(kSelf, {1, 2, 3, 4, 5});
  EXPECT_EQ(call_std(Vec4_SetZero, kSelf), 4);
  EXPECT_EQ(c.g_eax, kSelf);
  EXPECT_EQ(floats_at(kSelf, 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(ld32(kSelf + 16), 5u);
}

TEST_F(SmallClassesTest, QueryPackageEntryPassesTheRecordToSlot39) {
  constexpr uint32_t kOwner = 0x510000;
  constexpr uint32_t kVtable = 0x5F0000;
  // 39 empty slots come first, which puts the fake's address at index 39.
  put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x120100});
  put_object(kSelf, kVtable);
  auto& slot39 = fake(0x120100, "slot 39").pops(12);
  uint32_t record = 0x520000;
  auto& find = fake(guest_addr::Package_FindRecord196, "Package_FindRecord196")
                   .pops(4)
                   .does([&](GuestContext& g, const FakeCall&) { g.g_eax = record; });
  EXPECT_EQ(call_this(SceneObject_QueryPackageEntry, kSelf, 0u, 7u, 8u, 9u), 16);
  EXPECT_TRUE(call_log().empty()) << "no package";
  // The owner's word at +36 has not been set yet, so the root reads as 0 and the query stops
  // before the lookup.
  EXPECT_EQ(call_this(SceneObject_QueryPackageEntry, kSelf, kOwner, 7u, 8u, 9u), 16);
  EXPECT_TRUE(call_log().empty()) << "a package that is not loaded";
  st32(kOwner + 36, 0x530000);
  call_this(SceneObject_QueryPackageEntry, kSelf, kOwner, 7u, 8u, 9u);
  ASSERT_EQ(slot39.count(), 1u);
  EXPECT_EQ(slot39.call(0).ecx, kSelf);
  EXPECT_EQ(find.call(0).ecx, 0x530000u);
  EXPECT_EQ(find.call(0).args[0], 7u);
  EXPECT_EQ(slot39.call(0).args[0], record);
  EXPECT_EQ(slot39.call(0).args[1], 8u);
  EXPECT_EQ(slot39.call(0).args[2], 9u);
  record = 0;
  call_this(SceneObject_QueryPackageEntry, kSelf, kOwner, 7u, 8u, 9u);
  EXPECT_EQ(slot39.count(), 2u) << "called with no record too";
  EXPECT_EQ(slot39.call(1).args[0], 0u);
}

TEST_F(SmallClassesTest, RefObjectIsTheEntrysObjectWord) {
  uint32_t entry = 0x520000;
  auto& get = fake(guest_addr::PackageRef_GetByClass, "PackageRef_GetEntry").does(
      [&](GuestContext& g, const FakeCall&) { g.g_eax = entry; });
  st32(entry + 12, 0xAB);
  EXPECT_EQ(call_this(SceneNode_GetRefObject, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xABu);
  // The reference is embedded in the node: its address is passed, not a word loaded from it.
  EXPECT_EQ(get.call(0).ecx, kSelf + 28);
  // With no entry the routine must return 0 without reading the object word at +12.
  entry = 0;
  call_this(SceneNode_GetRefObject, kSelf);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SmallClassesTest, ShapeBoxByKind) {
  const std::vector<std::string> names = {"sphere", "capsule", "rectangle"};
  auto& sphere = fake(guest_addr::Sphere_GetBounds, "sphere").pops(4);
  auto& capsule = fake(guest_addr::Segment_GetBounds, "capsule").pops(4);
  auto& rectangle = fake(guest_addr::Triangle_GetBounds, "rectangle").pops(4);
  // Indexed by kind, so the order must match names and the switch in Shape_GetBox.
  const FakeGuestFunction* routines[] = {&sphere, &capsule, &rectangle};
  for (uint32_t kind = 0; kind < 4; ++kind) {
    clear_calls();
    st32(kSelf + 60, kind);
    // Both arguments are popped, 8 bytes, even for kind 3, where no bounds routine runs.
    EXPECT_EQ(call_this(Shape_GetBox, kSelf, 0x520000u, 0u), 8) << kind;
    if (kind < 3) {
      EXPECT_EQ(call_log(), std::vector<std::string>{names[kind]});
      EXPECT_EQ(routines[kind]->calls().back().ecx, kSelf);
      EXPECT_EQ(routines[kind]->calls().back().args[0], 0x520000u);
    } else {
      EXPECT_TRUE(call_log().empty());
    }
  }
}

}  // namespace small_classes_test
