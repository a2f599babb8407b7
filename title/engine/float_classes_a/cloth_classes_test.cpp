// The cloth classes' constructors and creators.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_scene_setters.h"

namespace cloth_classes_test {

// The faked allocator and the faked base constructor both answer this address, so the creators in
// these tests build their objects on the same block of guest memory.
constexpr uint32_t kObject = 0x510000;

// The real creators and constructors run here on one patterned block, with the allocator and the
// base constructor faked, so a field's value shows which store reached it.
class ClothClassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The constructors load these start values from guest memory by address, so they must be
    // planted before a creator runs. The six values differ, which ties a field to the constant it
    // was loaded from.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::ClothDefaultGravity, 0.004f);
    stf32(guest_data::ClothDefaultWindZ, 0.3f);
    stf32(guest_data::Float_2F0AA0, 0.15f);
    stf32(guest_data::WindClothMeshWindY, -0.7f);
    base_ = &fake(guest_addr::Node339b18_ctor, "BaseCtor").returns(kObject);
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kObject);
    // The pattern covers 268 bytes, the largest size a creator asks for here (the collider's). A
    // field that reads zero afterwards was therefore written, and one that still reads 0xEEEEEEEE
    // was not.
    for (uint32_t i = 0; i < 268; i += 4) st32(kObject + i, 0xEEEEEEEEu);
  }
  // The cloth start values every class shares (wind vector aside).
  void expect_cloth_values() {
    // The limit link array starts empty: its capacity, elements and count are zero, and the 16 at
    // +112 is its growth.
    EXPECT_EQ(ld32(kObject + 108), 0u);
    EXPECT_EQ(ld32(kObject + 112), 16u);
    EXPECT_EQ(ld32(kObject + 116), 0u);
    EXPECT_EQ(ld32(kObject + 120), 0u);
    for (uint32_t off : {124u, 128u, 132u, 136u, 140u, 144u, 160u, 188u})
      EXPECT_EQ(ld32(kObject + off), 0u) << off;
    // These four words are the wind direction, filled with zeros. The local wind is a different
    // vector, whose values the tests check separately because they depend on the class.
    for (uint32_t off = 68; off < 84; off += 4) EXPECT_EQ(ld32(kObject + off), 0u) << off;
    EXPECT_EQ(ld32(kObject + Cloth::kIterations), 4u);
    EXPECT_EQ(ld32(kObject + Cloth::kGrabbed), 0xFFFFFFFFu);
    EXPECT_EQ(ldf32(kObject + Cloth::kGravity), 0.004f);
    EXPECT_EQ(ldf32(kObject + Cloth::kWindStrength), 0.5f);
    EXPECT_EQ(ldf32(kObject + Cloth::kTime), 0.0f);
    EXPECT_EQ(ldf32(kObject + Cloth::kStepsPerSecond), 1.0f);
    EXPECT_EQ(ld8(kObject + Cloth::kWindOn), 1u);
    EXPECT_EQ(ld8(kObject + Cloth::kBuilt), 0u);
    EXPECT_EQ(ld8(kObject + Cloth::kFramesWanted), 0u);
    EXPECT_EQ(base_->call(0).ecx, kObject);
  }
  FakeGuestFunction* base_ = nullptr;
  FakeGuestFunction* alloc_ = nullptr;
};

TEST_F(ClothClassesTest, ClothCreate) {
  // The helper answers the bytes popped from the stack, which is 0 for a creator because it takes
  // no arguments.
  EXPECT_EQ(call_std(Cloth_Create), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(alloc_->call(0).args[0], 192u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(kObject), guest_data::Cloth_vtable);
  expect_cloth_values();
  EXPECT_EQ(ldf32(kObject + Cloth::kWindLocal + 8), 0.3f);
  EXPECT_EQ(ldf32(kObject + Cloth::kWindJitter), 0.0f);
  // The plain cloth leaves the pattern in place here; the collider's constructor is the one that
  // stores a start value in this field.
  EXPECT_EQ(ld32(kObject + Cloth::kAnchorSettle), 0xEEEEEEEEu) << "+156 not written";
}

TEST_F(ClothClassesTest, ColliderCreate) {
  call_std(ClothCollider_Create);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(alloc_->call(0).args[0], 268u);
  EXPECT_EQ(ld32(kObject), guest_data::ClothCollider_vtable);
  expect_cloth_values();
  EXPECT_EQ(ld32(kObject + Cloth::kAnchorSettle), 2u);
  EXPECT_EQ(ldf32(kObject + ClothCollider::kContactRadius), 0.15f);
  // These are the five words the collider constructor clears after the cloth constructor has run.
  // Its two byte flags are read as bytes below, since the other bytes of their words are not
  // written.
  for (uint32_t off : {232u, 240u, 248u, 252u, 256u}) EXPECT_EQ(ld32(kObject + off), 0u) << off;
  EXPECT_EQ(ld8(kObject + 228), 0u);
  EXPECT_EQ(ld8(kObject + 264), 0u);
}

TEST_F(ClothClassesTest, AttachedClothAndMeshes) {
  call_std(AttachedCloth_Create);
  EXPECT_EQ(alloc_->call(0).args[0], 208u);
  EXPECT_EQ(ld32(kObject), guest_data::AttachedCloth_vtable);
  expect_cloth_values();
  EXPECT_EQ(ld32(kObject + 192), 0u);
  EXPECT_EQ(ld32(kObject + 196), 0u);
  EXPECT_EQ(ld32(kObject + 200), 0u);
  EXPECT_EQ(ld32(kObject + 204), 2u);

  // The block is not patterned again between creators. The attached cloth left the word at +196
  // zero, so the two ones read below must come from the mesh creator's own byte stores.
  call_std(ClothMesh_Create);
  EXPECT_EQ(alloc_->call(1).args[0], 200u);
  EXPECT_EQ(ld32(kObject), guest_data::ClothMesh_vtable);
  EXPECT_EQ(ld32(kObject + 192), 0u);
  EXPECT_EQ(ld8(kObject + 196), 1u);
  EXPECT_EQ(ld8(kObject + 197), 1u);

  call_std(WindClothMesh_Create);
  // The fake's call record keeps growing within a test, so this third creation is call 2.
  EXPECT_EQ(alloc_->call(2).args[0], 200u);
  EXPECT_EQ(ld32(kObject), guest_data::WindClothMesh_vtable);
  EXPECT_EQ(ldf32(kObject + Cloth::kWindJitter), 0.5f);
  // The cloth constructor has just put 0.3 in z, so the zero there shows that the creator's wind
  // stores come after the constructor and replace it.
  EXPECT_EQ(floats_at(kObject + Cloth::kWindLocal, 4), (std::vector<float>{0, -0.7f, 0, 0}));
  EXPECT_EQ(ld8(kObject + 196), 1u);
  EXPECT_EQ(ld8(kObject + 197), 1u);
  EXPECT_EQ(c.g_eax, kObject);
}

TEST_F(ClothClassesTest, FailedAllocationRunsNoConstructor) {
  alloc_->returns(0);
  for (GuestFn create : {Cloth_Create, ClothCollider_Create, AttachedCloth_Create, ClothMesh_Create,
                         WindClothMesh_Create}) {
    // EAX starts as 5, so a zero afterwards is an answer the creator produced and not a leftover.
    c.g_eax = 5;
    EXPECT_EQ(call_std(create), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
  // The count spans all five creators, so a constructor run on the null block by one of them would
  // show here.
  EXPECT_EQ(base_->count(), 0u);
}

TEST_F(ClothClassesTest, DescriptorsAndDelete) {
  call_this(AttachedCloth_GetTypeDescriptor, kObject);
  EXPECT_EQ(c.g_eax, guest_data::AttachedCloth_TypeDescriptor);
  call_this(WindClothMesh_GetTypeDescriptor, kObject);
  EXPECT_EQ(c.g_eax, guest_data::WindClothMesh_TypeDescriptor);
  auto& dtor = fake(guest_addr::ClothMesh_dtor, "ClothMesh_dtor");
  auto& free = fake(guest_addr::MemFree, "MemFree");
  // Argument 1 asks for the memory to be freed after the destructor. The 4 is the popped argument,
  // and EAX still answers the object's address.
  EXPECT_EQ(call_this(WindClothMesh_Delete, kObject, 1u), 4);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(dtor.call(0).ecx, kObject);
  EXPECT_EQ(free.call(0).args[0], kObject);
  // With argument 0 the destructor runs again but the memory is kept, hence two destructor calls
  // against one MemFree.
  call_this(WindClothMesh_Delete, kObject, 0u);
  EXPECT_EQ(dtor.count(), 2u);
  EXPECT_EQ(free.count(), 1u);
}

}  // namespace cloth_classes_test
