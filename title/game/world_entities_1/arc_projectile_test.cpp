/*
 * Checks how the arc projectile builds, owns and destroys its path, with the allocator and the
 * path record's methods replaced by fakes. The fixture writes the float constants into guest
 * memory and lets the fake Init hand out a table, so the points that the real code computes can be
 * read back from there. The tests then compare points, returned registers, popped bytes and the
 * order of calls, including the failure branches.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace arc_projectile_test {

constexpr uint32_t kObj = 0x600000;
constexpr uint32_t kRec = 0x610000;
constexpr uint32_t kRecVt = 0x611000;
constexpr uint32_t kRecDtor = 0x612000;
constexpr uint32_t kTable = 0x620000;
constexpr uint32_t kA = 0x630000;
constexpr uint32_t kB = 0x630100;

class ArcProjectileTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength, {1e-5f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::Float_2FD954, {1.5f});
    alloc_ = &fake(guest_addr::MemAlloc, "MemAlloc").returns(kRec);
    // Answers its own this pointer, because the builder goes on with whatever the constructor
    // leaves in eax.
    ctor_ = &fake(guest_addr::PathRecordD_Construct, "Ctor").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx; });
    // Stands in for the table allocation: the builder reads the table pointer from the record
    // after this call, and fills the points only if al is not zero.
    init_ = &fake(guest_addr::PathRecordD_Init, "Init").pops(8).does([](GuestContext& g, const FakeCall& k) {
      st32(k.ecx + 4, kTable);
      st32(k.ecx + 8, k.args[0]);
      g.g_eax = 1;
    });
    measure_ = &fake(guest_addr::PathRecordD_MeasureLengths, "Measure");
  }
  // Rows are 20 bytes apart and the point is the first 16 bytes of its row.
  std::vector<float> point(uint32_t i) { return floats_at(kTable + 20 * i, 4); }
  FakeGuestFunction *alloc_ = nullptr, *ctor_ = nullptr, *init_ = nullptr, *measure_ = nullptr;
};

TEST_F(ArcProjectileTest, ArcAlongTheDirectionToAFarTarget) {
  put_floats(kA, {1.0f, 2.0f, 3.0f, 0.0f});
  put_floats(kB, {1.0f, 9.0f, 103.0f, 0.0f});  // D = (0, 7, 100, 0), length sqrt(10049)
  EXPECT_EQ(call_this(ArcProjectile_BuildArcPath, kObj, kA, kB), 8);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Ctor", "Init", "Measure"}));
  EXPECT_EQ(alloc_->call(0).args[0], 64u);
  EXPECT_EQ(init_->call(0).args[0], 3u);
  EXPECT_EQ(init_->call(0).args[1], 0u);
  EXPECT_EQ(measure_->call(0).ecx, kRec);
  EXPECT_EQ(ld32(kObj + 1084), kRec);
  EXPECT_EQ(point(0), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  double len = std::sqrt(10049.0);
  std::vector<float> p1 = point(1), p2 = point(2);
  EXPECT_EQ(p1[0], 1.0f);
  EXPECT_EQ(p1[1], 0.5f);  // start y less the height offset
  // The direction's z is 100 / 100.245 = 0.99756, so four units along give 3 + 3.990 = 6.990, and
  // twenty units give 22.951 for the last point.
  EXPECT_NEAR(p1[2], 3.0 + 4.0 * 100.0 / len, 1e-5);
  EXPECT_EQ(p2[1], 9.0f);  // the target's y
  EXPECT_NEAR(p2[2], 3.0 + 20.0 * 100.0 / len, 1e-5);
  EXPECT_EQ(p2[3], 0.0f);
}

// Every intermediate of the arc is stored as a float, so both control words give the same bits:
// from (0.3, 1.1, -0.7, 0.2) to (2.9, 5.3, 4.1, 0.9). Worked out with exact fractions, every
// product, sum, the root and the reciprocal rounded to float.
TEST_F(ArcProjectileTest, ArcPointsBitExact) {
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    put_floats(kA, {0.3f, 1.1f, -0.7f, 0.2f});
    put_floats(kB, {2.9f, 5.3f, 4.1f, 0.9f});
    call_this(ArcProjectile_BuildArcPath, kObj, kA, kB);
    std::vector<uint32_t> p1, p2;
    for (float f : point(1)) p1.push_back(bits(f));
    for (float f : point(2)) p2.push_back(bits(f));
    // The middle y is 1.1f - 1.5f, which is exact in float and ends one bit away from -0.4f; the
    // last y below is 5.3f copied unchanged.
    EXPECT_EQ(p1, (std::vector<uint32_t>{0x3FE6AEB4u, 0xBECCCCCCu, 0x4004B102u, 0x3F1ABC97u})) << cw;
    EXPECT_EQ(p2, (std::vector<uint32_t>{0x40F9F3FAu, 0x40A9999Au, 0x4152AA10u, 0x400E388Au})) << cw;
  }
}

// The length 0 is not above 1e-5, so the direction stays zero; scaling by 1 / 0 would turn the
// points into NaN. Only the middle y moves, from 2 to 0.5.
TEST_F(ArcProjectileTest, StartEqualToTargetKeepsEveryPointAtTheStart) {
  put_floats(kA, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kB, {1.0f, 2.0f, 3.0f, 4.0f});
  call_this(ArcProjectile_BuildArcPath, kObj, kA, kB);
  EXPECT_EQ(point(0), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(point(1), (std::vector<float>{1.0f, 0.5f, 3.0f, 4.0f}));
  EXPECT_EQ(point(2), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
}

TEST_F(ArcProjectileTest, FailedInitStillMeasuresAndFailedAllocationReturnsZero) {
  // Leaves the table pointer unset and al at 0, so the points are skipped, while the record is
  // still measured and returned.
  init_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  EXPECT_EQ(call_this(ArcProjectile_BuildArcPath, kObj, kA, kB), 8);
  EXPECT_EQ(c.g_eax, kRec);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Ctor", "Init", "Measure"}));
  clear_calls();
  alloc_->returns(0);
  // A value other than 0 beforehand shows that the failed allocation really writes 0 to the path
  // field.
  st32(kObj + 1084, 0x55);
  EXPECT_EQ(call_this(ArcProjectile_BuildArcPath, kObj, kA, kB), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kObj + 1084), 0u);
  EXPECT_EQ(call_log(), std::vector<std::string>{"MemAlloc"});
}

TEST_F(ArcProjectileTest, DestructorDeletesThePath) {
  st32(kRec, kRecVt);
  // The destroy call goes through the first vtable entry, and its fake pops the one flag argument.
  st32(kRecVt, kRecDtor);
  fake(guest_addr::GameObject_Destruct, "Base");
  expect_deleting_dtor(ArcProjectile_DeletingDestruct, guest_addr::MemFree, [&]() {
    clear_calls();
    st32(kObj + 1084, kRec);
    fake(kRecDtor, "PathDtor").pops(4);
    return kObj;
  }, [&](uint32_t self, uint32_t) {
    // The faked base destructor does not touch the vtable word, so the value set by the derived
    // destructor is still there.
    EXPECT_EQ(ld32(self), guest_data::Entity322558_vtable);
  });
  clear_calls();
  // Without a path only the base destructor may run.
  st32(kObj + 1084, 0);
  EXPECT_EQ(call_this(ArcProjectile_Destruct, kObj), 0);
  EXPECT_EQ(call_log(), std::vector<std::string>{"Base"});
}

TEST_F(ArcProjectileTest, SmallMethods) {
  // The returned number is the count of argument bytes popped: none here, and 4 for the method
  // that ignores its argument.
  EXPECT_EQ(call_this(EntityTypeDescriptorG_Get, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::EntityTypeDescriptorG);
  EXPECT_EQ(call_this(Entity_IgnoreOneArg, kObj, 9u), 4);
}

}  // namespace arc_projectile_test
