/*
 * Checks a seeker's set-up, teardown and target pick against fake guest memory and scripted guest
 * functions. SetUp builds an object with a scene object and a resource node whose four path slots
 * are half empty, and its fakes let the set-up succeed. Each test then changes one input, calls
 * the guest function and compares the object's fields and the recorded calls. Call counts add up
 * over a test body, so later expectations include earlier calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_5.h"

namespace seeker_object_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;
constexpr uint32_t kZone = 0x530000;
constexpr uint32_t kPath = 0x531000;
constexpr uint32_t kModel = 0x532000;
constexpr uint32_t kTarget = 0x540000;
constexpr uint32_t kTargetScene = 0x541000;

class SeekerObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj + 4, kScene);
    st32(kObj + 16, kRes);
    // The zone ID at +52 is followed by four path IDs from +56 on; 0x0B000000 marks an empty slot.
    st32(kRes + 52, 0x0B000040);
    put_words(kRes + 56, {0x0B000000, 0x0B000041, 0x0B000000, 0x0B000042});
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").does([this](GuestContext& g, const FakeCall& k) {
      // The zone and path records come from the same allocator, so the size tells them apart: 28
      // bytes is the zone.
      g.g_eax = k.args[0] == 28 ? kZone : kPath;
    });
    // The set-up stores what the constructor returns, so the fake has to hand back the address it
    // got in ECX.
    fake(guest_addr::AssetRefB_Construct, "ZoneCtor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    fake(guest_addr::AssetRef_Construct, "PathCtor").does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
    attach_ = &fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kModel);
    rate_ = &fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    fake(guest_addr::GameObject_SetFlags, "Flags").pops(4);
    fake(guest_addr::Object_SaveModelTransform, "Save");
    resolve_ = &fake(guest_addr::ListAsset_ResolveAndScale, "Resolve").pops(4);
    anim_ = &fake(guest_addr::RequestAnimationEx, "Anim").pops(12);
    scale_ = &fake(guest_addr::GameObject_ApplyStoredScale, "Scale");
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* attach_ = nullptr;
  FakeGuestFunction* rate_ = nullptr;
  FakeGuestFunction* resolve_ = nullptr;
  FakeGuestFunction* anim_ = nullptr;
  FakeGuestFunction* scale_ = nullptr;
};

TEST_F(SeekerObjectTest, SetupPacksThePathIds) {
  // A value that could not be mistaken for a fresh index, so the 0 expected at +1056 proves that
  // the set-up wrote it.
  st32(kObj + 1056, 0x77);
  EXPECT_EQ(call_this(SeekerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 1032), kZone);
  EXPECT_EQ(attach_->call(0).args[0], 0x0300002Eu);
  EXPECT_EQ(attach_->call(0).args[1], 0x01000092u);
  EXPECT_EQ(attach_->call(0).args[4], 1u);
  EXPECT_EQ(rate_->call(0).ecx, kModel);
  EXPECT_EQ(rate_->call(0).arg_f32(0), 60.0f);
  EXPECT_EQ(resolve_->call(0).ecx, kZone);
  EXPECT_EQ(resolve_->call(0).args[0], 0x0B000040u);
  // Two of the four slots are in use, and their IDs must lie next to each other at +1068 and
  // +1072.
  EXPECT_EQ(ld32(kObj + 1048), 2u);
  EXPECT_EQ(ld32(kObj + 1068), 0x0B000041u);
  EXPECT_EQ(ld32(kObj + 1072), 0x0B000042u);
  EXPECT_EQ(ld32(kObj + 1036), kPath);
  EXPECT_EQ(ld32(kObj + 1056), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x0900002Au);
  EXPECT_EQ(anim_->call(0).arg_f32(1), 10.0f);
  EXPECT_EQ(anim_->call(0).args[2], 0u);
  // The scale is compared as the float nearest 0.1, the value that the stored bit pattern stands
  // for.
  EXPECT_EQ(floats_at(kObj + 620, 1), (std::vector<float>{0.1f}));
  EXPECT_EQ(scale_->count(), 1u);
}

TEST_F(SeekerObjectTest, SetupWithoutPathsOrResource) {
  // Five words cover the zone ID and the four path IDs, so nothing is left to resolve or to copy.
  put_words(kRes + 52, {0x0B000000, 0x0B000000, 0x0B000000, 0x0B000000, 0x0B000000});
  st32(kObj + 1056, 0x77);
  EXPECT_EQ(call_this(SeekerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(resolve_->count(), 0u);
  EXPECT_EQ(ld32(kObj + 1048), 0u);
  EXPECT_EQ(ld32(kObj + 1036), 0u);
  // The index is reset along with a new path record; none was made, so 0x77 survives.
  EXPECT_EQ(ld32(kObj + 1056), 0x77u);
  // The single allocation is the zone record.
  EXPECT_EQ(alloc_->count(), 1u);
  // A null resource node skips the zone and path steps, but the set-up still reaches its end.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(SeekerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // One idle request from each of the two set-ups.
  EXPECT_EQ(anim_->count(), 2u);
}

TEST_F(SeekerObjectTest, SetupFailures) {
  // The missing scene object is noticed before anything is allocated.
  st32(kObj + 4, 0);
  EXPECT_EQ(call_this(SeekerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(alloc_->count(), 0u);
  st32(kObj + 4, kScene);
  alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(0);
  // The 5 stands for an older pointer; the failed allocation must overwrite it with 0.
  st32(kObj + 1032, 5);
  EXPECT_EQ(call_this(SeekerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kZone);
  // The zone is now made, but no model comes back, so the set-up has to stop before it sets the
  // rate.
  attach_->returns(0);
  EXPECT_EQ(call_this(SeekerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(rate_->count(), 0u);
}

TEST_F(SeekerObjectTest, DestructDeletesTheOwnedRecords) {
  constexpr uint32_t kVtA = 0x5E0000, kVtB = 0x5E1000;
  st32(kZone, kVtA);
  st32(kPath, kVtB);
  // The delete entry is slot 0 of each record's table. Separate tables let the test see which
  // record was deleted.
  put_vtable(kVtA, {0x5E2000});
  put_vtable(kVtB, {0x5E3000});
  auto& za = fake(0x5E2000, "ZoneDelete").pops(4);
  auto& pb = fake(0x5E3000, "PathDelete").pops(4);
  fake(guest_addr::GameObject_Destruct, "Base");
  // Lays out the owned pointers afresh and gives the helper the object's address.
  auto place = [&]() {
    st32(kObj + 1032, kZone);
    st32(kObj + 1036, kPath);
    return kObj;
  };
  expect_deleting_dtor(SeekerObject_DeletingDestruct, guest_addr::MemFree, place, [&](uint32_t, uint32_t) {
    // The object's own table must be back in place after the destructor has run.
    EXPECT_EQ(ld32(kObj), guest_data::SeekerObject_vtable);
  });
  EXPECT_EQ(za.call(0).ecx, kZone);
  EXPECT_EQ(za.call(0).args[0], 1u);
  EXPECT_EQ(pb.call(0).ecx, kPath);
  // Without records only the base runs.
  st32(kObj + 1032, 0);
  st32(kObj + 1036, 0);
  // The count holds the calls from the deletions above, so the check is that it does not grow.
  size_t before = za.count();
  EXPECT_EQ(call_this(SeekerObject_Destruct, kObj), 0);
  EXPECT_EQ(za.count(), before);
}

TEST_F(SeekerObjectTest, AcquireTargetReserves) {
  st32(guest_data::CreatureSearchArgument, 3);
  auto& pick = fake(guest_addr::PickRandomTargetByKeys, "Pick").returns(0x41000099);
  auto& find = fake(guest_addr::FindObjectByIdOfClass, "Find").returns(kTarget);
  std::vector<float> p;
  // The position lies in a guest stack local that is released after the call, so the fake copies
  // it while the call runs.
  auto& choose = fake(guest_addr::SeekerObject_ChooseFreeDirection, "Choose").pops(4).returns(0).does(
      [&](GuestContext&, const FakeCall& k) { p = floats_at(k.args[0], 4); });
  choose.returns(0);
  st32(kTarget + 4, kTargetScene);
  put_floats(kTargetScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  // The highest 16-bit count, so that one more reservation shows the wrap to 0.
  st16(kTarget + 1024, 0xFFFF);
  st8(kObj + 560, 0xFF);
  // Points at the object's own target point at +740, as if a target had been set earlier.
  st32(kObj + 736, kObj + 740);
  EXPECT_EQ(call_this(SeekerObject_AcquireTarget, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(pick.call(0).args[0], 0x4100007Du);
  EXPECT_EQ(pick.call(0).args[1], 0x42000001u);
  EXPECT_EQ(pick.call(0).args[2], 3u);
  EXPECT_EQ(pick.call(0).args[3], 0u);
  EXPECT_EQ(find.call(0).args[0], 0x41000099u);
  EXPECT_EQ(ld32(kObj + 1044), 0x41000099u);
  EXPECT_EQ(ld16(kTarget + 1024), 0u);  // a 16-bit count
  EXPECT_EQ(p, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // 0xFF with the two target bits 0x30 cleared gives 0xCF.
  EXPECT_EQ(ld8(kObj + 560), 0xCFu);
  EXPECT_EQ(ld32(kObj + 736), 0u);
  EXPECT_EQ(anim_->call(0).args[0], 0x090000E0u);
  // A free direction found: the target point stays.
  choose.returns(1);
  // All bits are set again, so a clear on the successful path would show.
  st8(kObj + 560, 0xFF);
  EXPECT_EQ(call_this(SeekerObject_AcquireTarget, kObj, 0u), 4);
  EXPECT_EQ(ld8(kObj + 560), 0xFFu);
  // The count had wrapped to 0, and the second reservation makes it 1.
  EXPECT_EQ(ld16(kTarget + 1024), 1u);
  // No ID, or no object: nothing changes.
  st32(kObj + 1044, 0);
  // The pick still gives an ID but no object is found for it, so the 0 just stored at +1044 must
  // stay.
  find.returns(0);
  EXPECT_EQ(call_this(SeekerObject_AcquireTarget, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0);
  pick.returns(0);
  EXPECT_EQ(call_this(SeekerObject_AcquireTarget, kObj, 0u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(ld32(kObj + 1044), 0u);
  EXPECT_EQ(ld16(kTarget + 1024), 1u);
  // The two successful calls each asked for the walk; the two failed ones added nothing.
  EXPECT_EQ(anim_->count(), 2u);
}

}  // namespace seeker_object_test
