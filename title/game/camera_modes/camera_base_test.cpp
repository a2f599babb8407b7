/*
 * Runs the base constructor, both destructor entries, the deleting destructor, the creator and the
 * descriptor getter on a block at a fixed guest address. The registered-object functions and the
 * allocator are replaced by fakes, so the camera code runs alone. SetUp plants the constructor
 * fake, and each test then adds the other fakes its path reaches. Results are read back from guest
 * memory, from eax and from the calls the fakes recorded.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/game/camera_modes/camera.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_object_core.h"

namespace camera_base_test {

constexpr uint32_t kCam = 0x500000;

class CameraBaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Hands this back in eax and writes nothing to the object, so a changed word in the block
    // comes from the camera code itself.
    construct_ = &fake(guest_addr::RegisteredObject_Construct, "RegisteredObject_Construct")
                      .does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx; });
  }
  FakeGuestFunction* construct_ = nullptr;
};

TEST_F(CameraBaseTest, ConstructClearsTheViewFieldsAndLeavesTheRest) {
  // The fill tells a cleared word (0) from one the constructor never touched (0xABABABAB).
  guest_fill(kCam, 0xAB, Camera::kSize);
  EXPECT_EQ(call_this(CameraBaseConstruct, kCam), 0);
  EXPECT_EQ(c.g_eax, kCam);
  ASSERT_EQ(construct_->count(), 1u);
  EXPECT_EQ(construct_->call(0).ecx, kCam);
  // The constructor's site(1) shows up as the return address: its own guest address plus 1.
  EXPECT_EQ(construct_->call(0).ret, guest_addr::CameraBaseConstruct + 1);
  EXPECT_EQ(ld32(kCam), guest_data::Camera_vtable);
  EXPECT_EQ(ld32(kCam + Camera::kLinkedId), Camera::kNoLink);
  // Cleared: +556..+588 (tuning and the eight view words), +596..+803, +904, +920, +952..+984.
  for (uint32_t off = 556; off < 592; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // The upper bound is exclusive: the last word checked here is +800, and +804 must already keep
  // the fill.
  for (uint32_t off = 596; off < 804; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off : {904u, 920u}) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  for (uint32_t off = 952; off < 988; off += 4) EXPECT_EQ(ld32(kCam + off), 0u) << off;
  // Left alone: the valid flag, the derived view block, the effect words, type and previous type.
  EXPECT_EQ(ld8(kCam + Camera::kViewValid), 0xABu);
  for (uint32_t off = 804; off < 904; off += 4) EXPECT_EQ(ld32(kCam + off), 0xABABABABu) << off;
  for (uint32_t off : {908u, 912u, 916u, 924u, 928u, 948u, 988u, 992u}) {
    EXPECT_EQ(ld32(kCam + off), 0xABABABABu) << off;
  }
}

TEST_F(CameraBaseTest, DestructPutsTheBaseVtableBackAndContinuesInTheBase) {
  auto& dtor = fake(guest_addr::RegisteredObject_Destruct, "RegisteredObject_Destruct");
  // Any value other than the base vtable will do; it proves that the destructor stores the word.
  st32(kCam, 0x12345678);
  EXPECT_EQ(call_this(CameraBaseDestruct, kCam), 0);
  EXPECT_EQ(ld32(kCam), guest_data::Camera_vtable);
  ASSERT_EQ(dtor.count(), 1u);
  EXPECT_EQ(dtor.call(0).ret, kTestReturn);  // a tail jump: the base returns to our caller
  dtor.clear();
  // CameraTypeDestruct only forwards to CameraBaseDestruct, so it must reach the same fake; the
  // clear above makes the count cover this call alone.
  EXPECT_EQ(call_this(CameraTypeDestruct, kCam), 0);
  EXPECT_EQ(dtor.count(), 1u);
}

TEST_F(CameraBaseTest, DeleteBaseFreesOnlyWithBitZero) {
  fake(guest_addr::RegisteredObject_Destruct, "RegisteredObject_Destruct");
  // The vtable check holds because CameraBaseDestruct stores the base vtable before it jumps to
  // the registered-object destructor.
  expect_deleting_dtor(Camera_DeleteBase, guest_addr::MemFree, kCam, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::Camera_vtable);
  });
}

TEST_F(CameraBaseTest, CreatorAllocates996BytesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kCam);
  EXPECT_EQ(call_std(CameraCreateBase), 0);
  EXPECT_EQ(c.g_eax, kCam);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).args[0], Camera::kSize);
  EXPECT_EQ(alloc.call(0).args[1], 0u);
  EXPECT_EQ(ld32(kCam), guest_data::Camera_vtable);
  EXPECT_EQ(construct_->count(), 1u);
}

TEST_F(CameraBaseTest, CreatorWithoutMemoryConstructsNothing) {
  // A zero block skips the constructor call and is itself the result.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(CameraCreateBase), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(construct_->count(), 0u);
}

TEST_F(CameraBaseTest, DescriptorGetter) {
  call_this(Camera_GetDescriptor, 0u);
  EXPECT_EQ(c.g_eax, guest_data::Camera_Descriptor);
}

}  // namespace camera_base_test
