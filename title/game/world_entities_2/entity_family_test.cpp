/*
 * Runs the entity family's constructors, factories, getters, destructors and emitter methods
 * against faked guest callees, and checks guest memory, registers and call order. The fixture
 * fakes the allocator, which hands out the same kBlock again and again, and the animated base
 * constructor, which writes nothing. What a test reads back was therefore stored by the code under
 * test or planted beforehand. Fields are checked at raw offsets, which pins the object layout as
 * well as the values. Changing a fake's answer to zero, or a planted pointer, leads into the null
 * paths.
 */
#include <string>
#include <vector>

#include "title/game/world_entities_2/placed_fixture.h"

namespace entity_family_test {

using placed_fixture::kObj;
using placed_fixture::kScene;

constexpr uint32_t kBlock = 0x700000;
constexpr uint32_t kPath = 0x600000;
constexpr uint32_t kPathVt = 0x601000;
constexpr uint32_t kPathDelete = 0x602000;
constexpr uint32_t kCameraOwner = 0x610000;
constexpr uint32_t kSet = 0x620000;
constexpr uint32_t kSetVt = 0x621000;
constexpr uint32_t kSetRelease = 0x622000;
constexpr uint32_t kEmitter = 0x630000;
constexpr uint32_t kOffset = 0x640000;

class FamilyTest : public placed_fixture::PlacedTest {
 protected:
  void SetUp() override {
    PlacedTest::SetUp();
    // A clock other than zero, so that a timer's last reading can be told from its zeroed
    // remaining time.
    put_floats(guest_data::GameClock, {12.5f});
    alloc_ = &fake(guest_addr::MemAlloc, "Alloc").returns(kBlock);
    // Answers with ecx, as a guest constructor returns its this pointer in eax.
    base_ = &fake(guest_addr::AnimatedGameObjectBase_Construct, "Base").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
  }
  FakeGuestFunction* alloc_ = nullptr;
  FakeGuestFunction* base_ = nullptr;
};

TEST_F(FamilyTest, ConstructSetsTheFamilyDefaults) {
  // The pattern runs past the object's end at 1572. A field the constructor misses still shows it,
  // and a write beyond the end removes it from the word checked last.
  for (uint32_t off = 1440; off < 1600; off += 4) st32(kObj + off, 0xA5A5A5A5);
  EXPECT_EQ(call_this(Entity324E50_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(base_->call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::Entity324E50_vtable);
  EXPECT_EQ(ld32(kObj + 852), 0x0300002Eu);
  EXPECT_EQ(ld32(kObj + 856), 0x01000081u);
  EXPECT_EQ(ld32(kObj + 1464), 0u);
  EXPECT_EQ(ld32(kObj + 1472), 1u);
  EXPECT_EQ(ld32(kObj + 1476), 2u);
  EXPECT_EQ(ld32(kObj + 1480), 0u);
  EXPECT_EQ(ld32(kObj + 1484), 0u);
  EXPECT_EQ(ld8(kObj + 1488), 0);
  EXPECT_EQ(ld32(kObj + 1504), 0x41000082u);
  EXPECT_EQ(ld32(kObj + 1508), 0x42000001u);
  EXPECT_EQ(floats_at(kObj + 1512, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld32(kObj + 1528), 0u);
  EXPECT_EQ(floats_at(kObj + 1532, 4), (std::vector<float>{1.0f, 1.0f, 0.025f, 4.0f}));
  EXPECT_EQ(ld32(kObj + 1548), 0u);
  EXPECT_EQ(ld32(kObj + 1552), 0u);
  EXPECT_EQ(ld32(kObj + 1556), 0u);
  EXPECT_EQ(ld32(kObj + 1560), kObj);  // the owner, not the node
  EXPECT_EQ(floats_at(kObj + 1564, 2), (std::vector<float>{0.0f, 12.5f}));
  EXPECT_EQ(ld32(kObj + 1572), 0xA5A5A5A5u);  // beyond the object
}

TEST_F(FamilyTest, Construct325430) {
  EXPECT_EQ(call_this(Entity325430_Construct, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::Entity325430_vtable);
  EXPECT_EQ(ld32(kObj + 1504), 0x4100015Cu);
  // Both sizes must change together; a current size left at 1.0 would make the object grow.
  EXPECT_EQ(floats_at(kObj + 1532, 2), (std::vector<float>{1.7f, 1.7f}));
  EXPECT_EQ(ld32(kObj + 856), 0x01000146u);
  EXPECT_EQ(ld32(kObj + 852), 0x0300002Eu);
}

TEST_F(FamilyTest, FactoriesBySize) {
  struct Case {
    void (*fn)();
    uint32_t size;
    uint32_t vtable;
  };
  // Running a stub covers the factory behind it as well. The sizes separate three layouts: 1572
  // for the family, 1584 with the held fields, and 1504 for the animated base alone.
  const Case cases[] = {{Entity324E50_CreateStub, 1572, guest_data::Entity324E50_vtable},
                        {Entity325430_CreateStub, 1572, guest_data::Entity325430_vtable},
                        {Entity324B60_CreateStub, 1584, guest_data::Entity324B60_vtable},
                        {Entity325720_CreateStub, 1572, guest_data::Entity325720_vtable},
                        {Entity325A10_CreateStub, 1572, guest_data::Entity325A10_vtable},
                        {Entity325D00_CreateStub, 1572, guest_data::Entity325D00_vtable},
                        {Entity325FF0_CreateStub, 1572, guest_data::Entity325FF0_vtable},
                        {Entity325140_Create, 1504, guest_data::Entity325140_vtable}};
  // The word at the fs base is the head of the guest's exception chain. Equal values before and
  // after show that the factory unlinked its frame.
  uint32_t fs_before = ld32(c.g_fs_base);
  for (const Case& k : cases) {
    clear_calls();
    EXPECT_EQ(call_std(k.fn), 0);
    EXPECT_EQ(c.g_eax, kBlock);
    EXPECT_EQ(alloc_->call(0).args[0], k.size);
    EXPECT_EQ(alloc_->call(0).args[1], 0u);
    EXPECT_EQ(ld32(kBlock), k.vtable);
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
  EXPECT_EQ(ld32(kBlock + 856), 0x0100013Bu);  // the last, Entity325140
}

TEST_F(FamilyTest, HeldObjectFactoryClearsItsFields) {
  // Junk in the held word and both timer words. They lie beyond the family constructor's reach, so
  // the factory itself has to replace them.
  put_words(kBlock + 1572, {0x11, 0x22, 0x33});
  EXPECT_EQ(call_std(Entity324B60_Create), 0);
  EXPECT_EQ(ld32(kBlock + 1572), 0u);
  EXPECT_EQ(floats_at(kBlock + 1576, 2), (std::vector<float>{0.0f, 12.5f}));
}

TEST_F(FamilyTest, Entity325140StaysInItsSize) {
  // The first offset past this object. The larger family constructor would store kKey41 here.
  st32(kBlock + 1504, 0x5A5A5A5A);
  EXPECT_EQ(call_std(Entity325140_Create), 0);
  EXPECT_EQ(ld32(kBlock + 1504), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kBlock + 852), 0x0300002Eu);
}

TEST_F(FamilyTest, FailedAllocationConstructsNothing) {
  alloc_->returns(0);
  uint32_t fs_before = ld32(c.g_fs_base);
  for (auto fn : {Entity324E50_Create, Entity324B60_Create, Entity325140_Create, Entity3262E0_CreateStub}) {
    clear_calls();
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, 0u);
    // The allocation is the sole call, so no constructor ran on the null block.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
    EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  }
}

TEST_F(FamilyTest, Getters) {
  const std::pair<void (*)(), uint32_t> getters[] = {
      {GetTypeDescriptor324A50, guest_data::TypeDescriptor324A50},
      {GetTypeDescriptor324A60, guest_data::TypeDescriptor324A60},
      {GetTypeDescriptor324A70, guest_data::TypeDescriptor324A70},
      {GetTypeDescriptor324A80, guest_data::TypeDescriptor324A80},
      {GetTypeDescriptor324A90, guest_data::TypeDescriptor324A90},
      {GetTypeDescriptor324AA0, guest_data::TypeDescriptor324AA0},
      {GetTypeDescriptor324AB0, guest_data::TypeDescriptor324AB0},
      {GetTypeDescriptor324AC0, guest_data::TypeDescriptor324AC0},
      {GetTypeDescriptor3264FC, guest_data::Entity326540_TypeDescriptor}};
  for (const auto& [fn, want] : getters) {
    EXPECT_EQ(call_this(fn, kObj), 0);
    EXPECT_EQ(c.g_eax, want);
  }
}

TEST_F(FamilyTest, ChildConstructAndDestruction) {
  fake(guest_addr::GameObject_Construct, "GameObject");
  EXPECT_EQ(call_std(Entity3262E0_CreateStub), 0);
  EXPECT_EQ(c.g_eax, kBlock);
  EXPECT_EQ(alloc_->call(0).args[0], 1056u);
  EXPECT_EQ(ld32(kBlock), guest_data::Entity3262E0_vtable);
  EXPECT_EQ(floats_at(kBlock + 1036, 2), (std::vector<float>{0.0f, 12.5f}));
  EXPECT_EQ(ld32(kBlock + 1044), 0u);
  EXPECT_EQ(ld32(kBlock + 1048), 0u);
  // The object's address, not the node's at kBlock + 1044: of the two owner stores the second must
  // win.
  EXPECT_EQ(ld32(kBlock + 1052), kBlock);
  auto& dtor = fake(guest_addr::LinkedTimerObject_DestructStub, "Destruct");
  expect_deleting_dtor(Entity3262E0_DeletingDestructor, guest_addr::MemFree, kObj,
                       [&](uint32_t self, uint32_t) {
                         ASSERT_FALSE(dtor.calls().empty());
                         EXPECT_EQ(dtor.calls().back().ecx, self);
                       });
}

TEST_F(FamilyTest, FlyerDestructReleasesItsPath) {
  // Object, vtable and slot 0 are chained by hand, so the virtual release ends in the fake. It
  // pops 4 bytes, its one argument.
  st32(kObj + 1084, kPath);
  st32(kPath, kPathVt);
  st32(kPathVt, kPathDelete);
  auto& del = fake(kPathDelete, "DeletePath").pops(4);
  auto& base = fake(guest_addr::GameObject_Destruct, "Base");
  uint32_t fs_before = ld32(c.g_fs_base);
  EXPECT_EQ(call_this(Entity326540_Destruct, kObj), 0);
  // The path must go first, while the base part of the object still stands.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"DeletePath", "Base"}));
  EXPECT_EQ(del.call(0).ecx, kPath);
  EXPECT_EQ(del.call(0).args[0], 1u);
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(ld32(kObj), guest_data::Entity326540_vtable);
  EXPECT_EQ(ld32(kObj + 1084), kPath);  // not cleared
  EXPECT_EQ(ld32(c.g_fs_base), fs_before);
  // A null path skips the virtual call and leaves just the base destructor.
  st32(kObj + 1084, 0);
  clear_calls();
  EXPECT_EQ(call_this(Entity326540_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
  expect_deleting_dtor(Entity326540_DeletingDestructor, guest_addr::MemFree, kObj, [&](uint32_t self, uint32_t) {
    ASSERT_EQ(base.count(), 1u);
    EXPECT_EQ(base.call(0).ecx, self);
  });
}

TEST_F(FamilyTest, FlyerFinishHandsItsEmitterBack) {
  st32(guest_data::CameraOwnerPtr, kCameraOwner);
  st32(kSet, kSetVt);
  // Slot 2 of the set's vtable, at 4 bytes per slot.
  st32(kSetVt + 8, kSetRelease);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  auto& spawn = fake(guest_addr::CreateTypedObject, "Spawn");
  slot(121);
  auto& sub = fake(guest_addr::Object_EnsureSub216, "Sub").returns(kSet);
  auto& find = fake(guest_addr::EffectSet_FindEmitter, "Find").pops(8).returns(kEmitter);
  auto& release = fake(kSetRelease, "Release").pops(4);
  EXPECT_EQ(call_this(Entity326540_Finish, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "slot121", "Sub", "Find", "Sub", "Release"}));
  EXPECT_EQ(spawn.call(0).args[0], 0x01000040u);
  EXPECT_EQ(spawn.call(0).args[1], 0x04000068u);
  // The bits of 3.0f: argument 4 is the position's z, after kind, type, x and y.
  EXPECT_EQ(spawn.call(0).args[4], 0x40400000u);
  EXPECT_EQ(sub.call(0).ecx, kCameraOwner);
  EXPECT_EQ(find.call(0).ecx, kSet);
  EXPECT_EQ(find.call(0).args[0], 1u);
  EXPECT_EQ(find.call(0).args[1], kScene);
  EXPECT_EQ(release.call(0).ecx, kSet);
  EXPECT_EQ(release.call(0).args[0], kEmitter);
  // With no emitter the calls end at the lookup: the set is not fetched a second time and nothing
  // is released.
  find.returns(0);
  clear_calls();
  EXPECT_EQ(call_this(Entity326540_Finish, kObj), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Spawn", "slot121", "Sub", "Find"}));
}

TEST_F(FamilyTest, EmitterPointsAcrossTheHeading) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  auto& find = fake(guest_addr::FindEmitterByOwnerAndKey, "Find").returns(kEmitter);
  std::vector<std::vector<float>> pts;
  // The points are copied while the call runs, because they live in stack space that the method
  // gives back before it returns.
  auto& set = fake(guest_addr::PointGrid_SetPoint, "Set").pops(8).does([&](GuestContext&, const FakeCall& k) {
    pts.push_back(floats_at(k.args[0], 4));
  });
  EXPECT_EQ(call_this(Entity326540_PlaceEmitterPoints, kObj, 0.6f, 0u), 8);
  EXPECT_EQ(find.call(0).args[0], kScene);
  EXPECT_EQ(find.call(0).args[1], 1u);
  EXPECT_EQ(set.call(0).args[1], 0u);
  EXPECT_EQ(set.call(1).args[1], 1u);
  ASSERT_EQ(pts.size(), 2u);
  // At yaw 0 the points lie along x, at 1 - 0.6 = 0.4 and 1 + 0.6 = 1.6.
  EXPECT_FLOAT_EQ(pts[0][0], 0.4f);
  EXPECT_FLOAT_EQ(pts[1][0], 1.6f);
  EXPECT_EQ(pts[0][2], 3.0f);
  EXPECT_EQ(pts[0][1], 2.0f);
  EXPECT_EQ(pts[1][3], 1.0f);
  // An offset moves both; a quarter turn lays them along z.
  put_floats(kOffset, {1.0f, 1.0f, 1.0f, 0.0f});
  put_floats(kScene + 216, {0.0f, 1.5707964f});
  pts.clear();
  EXPECT_EQ(call_this(Entity326540_PlaceEmitterPoints, kObj, 0.5f, kOffset), 8);
  // The offset moves the base to (2, 3, 4). The first point's local x of -0.5 turns into +0.5
  // along z, giving 4.5, and the second gives 3.5. The tolerance takes up the cosine, which is not
  // exactly zero for a float near pi/2.
  EXPECT_NEAR(pts[0][0], 2.0f, 1e-6);
  EXPECT_NEAR(pts[0][2], 4.5f, 1e-6);
  EXPECT_NEAR(pts[1][2], 3.5f, 1e-6);
  EXPECT_EQ(pts[1][1], 3.0f);
  // No emitter: nothing written.
  find.returns(0);
  EXPECT_EQ(call_this(Entity326540_PlaceEmitterPoints, kObj, 0.0f, 0u), 8);
  // Two calls from each of the earlier placements, so the third run added none.
  EXPECT_EQ(set.calls().size(), 4u);
}

// x' is stored before the sum, z' stays on the x87 stack, P0 uses FSIN and FCOS unrounded and P1
// their stored floats. A yaw below pi/4 keeps both to the C library's values. Expected bits from a
// model with exact fractions, each x87 step rounded to 53 or 24 bits as the control word says and
// each store rounded to f32.
TEST_F(FamilyTest, EmitterPointsKeepTheAcrossOffsetInZ) {
  fake(guest_addr::FindEmitterByOwnerAndKey, "Find").returns(kEmitter);
  std::vector<std::vector<float>> pts;
  fake(guest_addr::PointGrid_SetPoint, "Set").pops(8).does([&](GuestContext&, const FakeCall& k) {
    pts.push_back(floats_at(k.args[0], 4));
  });
  put_floats(kScene + 200, {-0x1.f70daep-7f, 2.0f, -0x1.316ff0p+3f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0x1.9544eep-3f});
  struct Case {
    uint16_t cw;
    float x0, z0, x1, z1;
  };
  // The rows differ in z alone. The x part is rounded to float before the sum under either control
  // word, while the z part keeps its extra bits under 0x037F and is cut to 24 bits under 0x007F.
  for (const Case& k : {Case{0x037F, -0x1.e4f934p+0f, -0x1.25616ap+3f, 0x1.dd1cfap+0f, -0x1.3d7e76p+3f},
                        Case{0x007F, -0x1.e4f934p+0f, -0x1.25616cp+3f, 0x1.dd1cfap+0f, -0x1.3d7e74p+3f}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    pts.clear();
    call_this(Entity326540_PlaceEmitterPoints, kObj, 0x1.ea9e34p+0f, 0u);
    ASSERT_EQ(pts.size(), 2u);
    // Compared exactly, since a tolerance would hide the last-bit differences between the two
    // rows.
    EXPECT_EQ(pts[0], (std::vector<float>{k.x0, 2.0f, k.z0, 1.0f}));
    EXPECT_EQ(pts[1], (std::vector<float>{k.x1, 2.0f, k.z1, 1.0f}));
  }
}

}  // namespace entity_family_test
