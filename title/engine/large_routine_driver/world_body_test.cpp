/*
 * Checks how the world body and the rigid body are built and what the rigid body's accessors
 * return. The fixture plants an asset manager, its world and the float constants in guest memory,
 * and fakes the base constructor; each test then calls a guest routine and reads back registers
 * and fields. Creation takes its block from the fake heap, while the rigid body is constructed in
 * place at a fixed address.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace world_body_test {

constexpr uint32_t kManager = 0x504000;
constexpr uint32_t kWorld = 0x505000;
constexpr uint32_t kBody = 0x510000;

class WorldBodyTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The constructors reach the world through two loads, the active manager and then its object
    // list word, so both must be set before either runs.
    st32(guest_data::ActiveAssetManager, kManager);
    st32(kManager + AssetManager::kObjectLists, kWorld);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    // Differs from 1 and 0.5, so a field filled from the wrong constant shows up.
    stf32(guest_data::Float_31905C, 0.75f);
    base_ = &fake(guest_addr::Node339b18_ctor, "BaseCtor").does([](GuestContext& g, const FakeCall& k) {
      // A placeholder vtable: the tests see the real one only if it is stored after the base
      // constructor returns.
      st32(k.ecx, 0x1234u);
      st32(k.ecx + 0x4, 0);
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(WorldBodyTest, CreateMakesAnInactiveBodyOfTheManagersWorld) {
  EXPECT_EQ(call_std(WorldBody_Create), 0);
  uint32_t body = c.g_eax;
  ASSERT_NE(body, 0u);
  EXPECT_EQ(alloc_->call(0).args[0], 84u);
  EXPECT_EQ(base_->call(0).ecx, body);
  EXPECT_EQ(ld32(body), guest_data::WorldBody_vtable);
  EXPECT_EQ(ld32(body + WorldBody::kWorld), kWorld);
  EXPECT_EQ(ld32(body + WorldBody::kPlacement), 0u);
  EXPECT_EQ(ld32(body + WorldBody::kLinked), 0u);
  EXPECT_EQ(ld8(body + WorldBody::kActive), 0u);
  EXPECT_EQ(ld8(body + WorldBody::kPostStep), 1u);
  heap_.free(body);
}

TEST_F(WorldBodyTest, CreateReturnsZeroWhenTheHeapFails) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_std(WorldBody_Create);
  EXPECT_EQ(c.g_eax, 0u);
  // No base call means creation returned before constructing anything at address 0.
  EXPECT_EQ(base_->count(), 0u);
}

TEST_F(WorldBodyTest, ConstructorSetsTheRigidBodyDefaults) {
  // Fills 54 words (216 bytes) with a pattern, so a zero found later was written by the
  // constructor and an untouched field keeps 0xCCCCCCCC.
  for (uint32_t i = 0; i < 54; ++i) st32(kBody + 4 * i, 0xCCCCCCCCu);
  EXPECT_EQ(call_this(RigidBody_ctor, kBody), 0);
  EXPECT_EQ(c.g_eax, kBody);
  EXPECT_EQ(ld32(kBody), guest_data::RigidBody_vtable);
  EXPECT_EQ(ld32(kBody + WorldBody::kWorld), kWorld);
  EXPECT_EQ(ld8(kBody + WorldBody::kActive), 1u);
  EXPECT_EQ(ld8(kBody + WorldBody::kPostStep), 1u);
  for (uint32_t off = RigidBody::kPosition; off < RigidBody::kPrevPosition; off += 4) EXPECT_EQ(ld32(kBody + off), 0u);
  EXPECT_EQ(ld32(kBody + RigidBody::kPrevPosition), 0xCCCCCCCCu);  // not set
  for (uint32_t off = RigidBody::kVelocity; off < RigidBodyExtra::kDisplay + 4; off += 4) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  // Eleven consecutive words from the mass to the body flags; those stored as integer 0 read back
  // as 0.0f.
  EXPECT_EQ(floats_at(kBody + RigidBody::kMass, 11),
            (std::vector<float>{1.0f, 1.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f}));
  // No world: nothing registered.
  st32(kManager + AssetManager::kObjectLists, 0);
  call_this(RigidBody_ctor, kBody);
  EXPECT_EQ(ld32(kBody + WorldBody::kWorld), 0u);
}

TEST_F(WorldBodyTest, Accessors) {
  call_this(RigidBody_ctor, kBody);
  call_this(RigidBody_GetType, kBody);
  EXPECT_EQ(c.g_eax, guest_data::RigidBody_TypeDescriptor);
  put_floats(kBody + RigidBody::kVelocity, {1.0f, 2.0f, 3.0f, 4.0f});
  uint32_t out = 0x520000;
  put_words(out, {9, 9, 9, 9, 9});
  // The call yields the stack bytes the routine pops, 4 for its one argument.
  EXPECT_EQ(call_this(RigidBody_GetVelocity, kBody, out), 4);
  EXPECT_EQ(c.g_eax, out);
  EXPECT_EQ(floats_at(out, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld32(out + 16), 9u);  // exactly 16 bytes
  st32(kBody + RigidBodyExtra::kProxy, 0x530000);
  call_this(RigidBody_GetProxy, kBody);
  EXPECT_EQ(c.g_eax, 0x530000u);
  // Any nonzero active byte counts as active, so 2 gives AL = 0 just as 1 does.
  struct Case {
    uint8_t active;
    uint8_t al;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}};
  for (const Case& k : cases) {
    st8(kBody + WorldBody::kActive, k.active);
    call_this(RigidBody_IsInactive, kBody);
    EXPECT_EQ(c.al(), k.al);
  }
}

}  // namespace world_body_test
