/*
 * Checks the creation, initialisation and destruction of a package, with allocation on a fake
 * title heap and the rate node, cell set and bounds routines faked. The fixture builds a file
 * whose root lists a single section, which Package_Init must find before it loads the cell set and
 * copies the bounds. The shared call log gives the order of the calls, and the recorded arguments
 * show which object each one received.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace package_test {

constexpr uint32_t kPackage = 0x500000;
constexpr uint32_t kFile = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kEntries = 0x512000;
constexpr uint32_t kSection = 0x520000;
constexpr uint32_t kId = 0x06000001;

class PackageTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    rate_ctor_ = &fake(guest_addr::RateNode_ctor, "RateNode_ctor");
    rate_dtor_ = &fake(guest_addr::RateNode_dtor, "RateNode_dtor");
    set_ctor_ = &fake(guest_addr::CellSet_ctor, "CellSet_ctor");
    set_load_ = &fake(guest_addr::CellSet_Load, "CellSet_Load").pops(8);
    set_dtor_ = &fake(guest_addr::CellSet_dtor, "CellSet_dtor");
    // Eight distinct words, 0x100 to 0x107, let a test check both ends of the 32-byte copy into
    // the package.
    bounds_ = &fake(guest_addr::ResourceObj_GetBounds, "ResourceObj_GetBounds")
                   .pops(8)
                   .does([](GuestContext& g, const FakeCall& k) {
                     for (uint32_t i = 0; i < 8; ++i) st32(k.args[0] + 4 * i, 0x100 + i);
                     g.g_eax = k.args[0];
                   });
    st32(kFile + DataPackage::kRoot, kRoot);
    st16(kRoot + PackageDataRoot::kSections, 1);
    st16(kRoot + PackageDataRoot::kSections + 2, 1);
    // Stored relative to the offset word itself, as the section table's lookup expects.
    st32(kRoot + PackageDataRoot::kSections + 4,
         kEntries - (kRoot + PackageDataRoot::kSections + 4));
    // Section entries are 16 bytes, one word shorter than object entries, with the section's
    // address in the last word.
    put_words(kEntries, {kId, 0, 0, kSection});
  }
  FakeGuestFunction *rate_ctor_, *rate_dtor_, *set_ctor_, *set_load_, *set_dtor_, *bounds_;
};

TEST_F(PackageTest, CreateBuildsABarePackage) {
  EXPECT_EQ(call_std(Package_Create), 0);
  const uint32_t p = c.g_eax;
  ASSERT_NE(p, 0u);
  EXPECT_EQ(heap_.size(p), Package::kSize);
  // The rate node's constructor has to run before the package's own vtable is stored, or the
  // package could be left with the wrong one.
  EXPECT_THAT(call_log(), ::testing::ElementsAre("MemAlloc", "RateNode_ctor", "CellSet_ctor"));
  EXPECT_EQ(rate_ctor_->call(0).ecx, p);
  EXPECT_EQ(set_ctor_->call(0).ecx, p + Package::kCellSet);
  EXPECT_EQ(ld32(p), guest_data::Package_vtable);
  EXPECT_EQ(ld32(p + Package::kHits), 0u);
  EXPECT_EQ(ld32(p + Package::kHitCount), 0u);
  EXPECT_EQ(ld32(p + Package::kHitData), 0u);
  EXPECT_EQ(ld32(p + Package::kHitStep), 4u);
  heap_.free(p);

  // Drops the fake heap's action so that the allocation answers 0. The recorded calls are cleared
  // as well, because the first half already ran the rate node's constructor once.
  alloc_->returns(0).does(nullptr);
  clear_calls();
  call_std(Package_Create);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(rate_ctor_->count(), 0u) << "nothing built";
}

TEST_F(PackageTest, InitLoadsTheCellSetAndKeepsTheSectionBox) {
  EXPECT_EQ(call_this(Package_Init, kPackage, kFile, kId), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(kPackage + Package::kFile), kFile);
  EXPECT_EQ(ld32(kPackage + Package::kId), kId);
  EXPECT_EQ(lds32(kPackage + Package::kGeneration), -1);
  ASSERT_EQ(set_load_->count(), 1u);
  EXPECT_EQ(set_load_->call(0).ecx, kPackage + Package::kCellSet);
  EXPECT_EQ(set_load_->call(0).args[0], kFile);
  EXPECT_EQ(set_load_->call(0).args[1], kId);
  // Creation leaves 4 here; a successful initialisation raises it to 64.
  EXPECT_EQ(ld32(kPackage + Package::kHitStep), 64u);
  EXPECT_EQ(bounds_->call(0).ecx, kSection);
  EXPECT_EQ(bounds_->call(0).args[1], kRoot);
  EXPECT_EQ(ld32(kPackage + Package::kBounds), 0x100u);
  EXPECT_EQ(ld32(kPackage + Package::kBounds + 28), 0x107u);
}

TEST_F(PackageTest, InitWithoutASectionAnswersZero) {
  // No file at all, then a file whose table does not list the ID.
  const uint32_t cases[][2] = {{0, kId}, {kFile, 0x06000002}};
  for (const auto& k : cases) {
    guest_fill(kPackage + Package::kBounds, 0x33, 32);
    // With EAX all ones beforehand, a zero AL can only come from the routine writing it.
    c.g_eax = 0xFFFFFFFFu;
    call_this(Package_Init, kPackage, k[0], k[1]);
    EXPECT_EQ(c.al(), 0u);
    // File, ID and generation are stored before the section is looked up, so they change even when
    // initialisation fails; the bounds keep their fill.
    EXPECT_EQ(ld32(kPackage + Package::kFile), k[0]);
    EXPECT_EQ(ld32(kPackage + Package::kId), k[1]);
    EXPECT_EQ(lds32(kPackage + Package::kGeneration), -1);
    EXPECT_EQ(ld32(kPackage + Package::kBounds), 0x33333333u);
  }
  // Third way to fail: the file is there but has no root. The load count below covers all three
  // failures.
  st32(kFile + DataPackage::kRoot, 0);
  call_this(Package_Init, kPackage, kFile, kId);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(set_load_->count(), 0u);
}

TEST_F(PackageTest, DestructorFreesTheBlockAndTearsDownTheCellSet) {
  // Clears the vtable word so that the check below sees the destructor store it again.
  put_words(kPackage, {0});
  st32(kPackage + Package::kHitData, 0);
  EXPECT_EQ(call_this(Package_dtor, kPackage), 0);
  EXPECT_THAT(call_log(), ::testing::ElementsAre("MemFree", "CellSet_dtor", "RateNode_dtor"));
  EXPECT_EQ(free_->call(0).args[0], 0u) << "freed even when 0";
  EXPECT_EQ(ld32(kPackage), guest_data::Package_vtable);
  EXPECT_EQ(lds32(kPackage + Package::kSlot), -1);
  // The cell set's destructor was called with a different this, so the package's address has to be
  // put back in ECX before the final jump.
  EXPECT_EQ(rate_dtor_->call(0).ecx, kPackage);
}

}  // namespace package_test
