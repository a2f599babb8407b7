/*
 * Checks the ribbon strip code in simulated guest memory, reading fields by raw byte offset so
 * that any change of layout shows up as a failure. The fixture installs the vtables, the key and
 * ID words and fake lookups first, and the tests then build strips through one creation helper. A
 * lookup goes from key to package and from package to record, and tests change what the fakes
 * return to force each failure. Heap bookkeeping then shows which blocks were given back.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/game/listeners/ribbon_strip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_scene_setters.h"

namespace ribbon_strip_test {

// Fixed guest addresses, not heap blocks, so they play no part in the live-block counts. Nothing
// is stored at kPackage or kRecord: the tests only compare them as pointers.
constexpr uint32_t kKeyPtr = 0x500000;
constexpr uint32_t kIdPtr = 0x500010;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kModVtable = 0x530000;
constexpr uint32_t kModDelete = 0x538000;
constexpr uint32_t kModControl = 0x538010;

class RibbonStripTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    put_vtable(guest_data::RibbonStrip_vtable,
               {guest_addr::RibbonStrip_DeletingDestructor, guest_addr::RibbonStrip_ResolveRecord});
    put_vtable(guest_data::ArcRibbonStrip_vtable,
               {guest_addr::ArcRibbonStrip_DeletingDestructor, guest_addr::RibbonStrip_ResolveRecord});
    // Creation takes the addresses of the key and ID, not their values, so both words must be in
    // guest memory before create() runs.
    st32(kKeyPtr, 0x01000040);
    st32(kIdPtr, 0x20000007);
    package_ = &fake(guest_addr::SortedKeyTable_FindMember36, "FindMember36").pops(4).returns(kPackage);
    record_ = &fake(guest_addr::Package_FindRecord196, "FindRecord196").pops(4).returns(kRecord);
    // Slot 0 deletes a modifier and slot 2 adjusts a control point. Slot 1 stays 0 because no test
    // here builds segments.
    put_vtable(kModVtable, {kModDelete, 0, kModControl});
    mod_delete_ = &fake(kModDelete, "ModDelete").pops(4);
    stf32(guest_data::FloatHalf, 0.5f);
  }
  // The value returned by the call is the number of argument bytes the callee removes, here 0; the
  // strip pointer comes back in EAX, and 0 there means failure.
  uint32_t create(uint32_t kind) {
    EXPECT_EQ(call_std(RibbonStrip_Create, kKeyPtr, kIdPtr, kind), 0);
    return c.g_eax;
  }
  FakeGuestFunction *package_, *record_, *mod_delete_;
};

TEST_F(RibbonStripTest, CreateACurveStrip) {
  uint32_t strip = create(0);
  ASSERT_NE(strip, 0u);
  EXPECT_EQ(heap_.size(strip), 112u);
  EXPECT_EQ(ld32(strip), guest_data::RibbonStrip_vtable);
  // Each block holds one triangle: 3 vertices of 32 bytes make 96.
  EXPECT_EQ(heap_.size(ld32(strip + 4)), 96u);
  EXPECT_EQ(heap_.size(ld32(strip + 12)), 96u);
  EXPECT_EQ(ld8(strip + 8), 3u);
  EXPECT_EQ(ld8(strip + 9), 1u);
  EXPECT_EQ(ld8(strip + 16), 3u);
  EXPECT_EQ(ld8(strip + 17), 1u);
  EXPECT_EQ(ld32(strip + 20), kRecord);
  EXPECT_EQ(ld32(strip + 24), 0x20000007u);
  EXPECT_EQ(ld32(strip + 28), 0x01000040u);
  EXPECT_EQ(package_->call(0).args[0], 0x01000040u);
  EXPECT_EQ(record_->call(0).ecx, kPackage);
  EXPECT_EQ(record_->call(0).args[0], 0x20000007u);
  // Covers both end points, eight words from +32 to +60.
  for (uint32_t off = 32; off < 64; off += 4) EXPECT_EQ(ld32(strip + off), 0u) << off;
  EXPECT_EQ(ld32(strip + 64), 0x40404040u);
  EXPECT_EQ(ldf32(strip + 68), 0.0f);
  EXPECT_EQ(ldf32(strip + 72), 0.5f);
  EXPECT_EQ(ld32(strip + 76), 0u);
  // An empty modifier array has no storage yet, but its growth step is already 4.
  for (uint32_t arr : {80u, 96u}) {
    EXPECT_EQ(ld32(strip + arr), 0u);
    EXPECT_EQ(ld32(strip + arr + 4), 4u);
    EXPECT_EQ(ld32(strip + arr + 8), 0u);
    EXPECT_EQ(ld32(strip + arr + 12), 0u);
  }
}

TEST_F(RibbonStripTest, CreateAnArcStrip) {
  uint32_t strip = create(1);
  ASSERT_NE(strip, 0u);
  // The arc strip is the 112-byte base followed by three words of its own: 112 + 12 = 124.
  EXPECT_EQ(heap_.size(strip), 124u);
  EXPECT_EQ(ld32(strip), guest_data::ArcRibbonStrip_vtable);
  EXPECT_EQ(ldf32(strip + 112), 0.5f);
  EXPECT_EQ(ldf32(strip + 116), 5.0f);
  EXPECT_EQ(lds32(strip + 120), 20);
}

TEST_F(RibbonStripTest, CreateFailures) {
  // An unknown kind must be refused before anything is allocated. The allocation count is checked
  // here because the later calls do allocate.
  EXPECT_EQ(create(2), 0u);
  EXPECT_EQ(alloc_->count(), 0u);
  package_->returns(0);  // no package under the key: created, unresolved, deleted
  EXPECT_EQ(create(0), 0u);
  EXPECT_EQ(heap_.live_count(), 0);
  // The package has to be found again, so that the missing record is the only cause of the next
  // failure.
  package_->returns(kPackage);
  record_->returns(0);
  EXPECT_EQ(create(1), 0u);
  EXPECT_EQ(heap_.live_count(), 0);
  alloc_->returns(0);
  EXPECT_EQ(create(0), 0u);
}

TEST_F(RibbonStripTest, ResolveWithoutAPackageKeepsTheRecord) {
  uint32_t strip = create(0);
  package_->returns(0);
  // A marker different from kRecord, so the test can tell an untouched field from one cleared or
  // looked up again.
  st32(strip + 20, 0x777);
  EXPECT_EQ(call_this(RibbonStrip_ResolveRecord, strip), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(strip + 20), 0x777u);
  call_this(RibbonStrip_DeletingDestructor, strip, 1u);
}

TEST_F(RibbonStripTest, DestructionDeletesEveryModifierOnce) {
  uint32_t strip = create(0);
  uint32_t seg = heap_.alloc(16), ctl = heap_.alloc(16);
  // The null in the middle must be skipped without ending the walk: a count of 3 gives two
  // deletions here, plus one from the other array.
  put_words(seg, {0x540000, 0, 0x540100});
  put_words(ctl, {0x540200});
  for (uint32_t m : {0x540000u, 0x540100u, 0x540200u}) st32(m, kModVtable);
  put_words(strip + 80, {4, 4, 3, seg});
  put_words(strip + 96, {4, 4, 1, ctl});
  // Read the block addresses now, since the strip that holds them is about to be freed.
  uint32_t a = ld32(strip + 4), b = ld32(strip + 12);
  EXPECT_EQ(call_this(RibbonStrip_DeletingDestructor, strip, 1u), 4);
  ASSERT_EQ(mod_delete_->count(), 3u);
  EXPECT_EQ(mod_delete_->call(0).ecx, 0x540000u);
  EXPECT_EQ(mod_delete_->call(1).ecx, 0x540100u);
  EXPECT_EQ(mod_delete_->call(2).ecx, 0x540200u);
  // Bit 0 of the argument asks the modifier's deleting destructor to free the object too.
  EXPECT_EQ(mod_delete_->call(0).args[0], 1u);
  for (uint32_t blk : {seg, ctl, a, b, strip}) EXPECT_FALSE(heap_.live(blk));
}

TEST_F(RibbonStripTest, ReleaseModifiersEmptiesTheArrays) {
  uint32_t strip = create(1);
  uint32_t seg = heap_.alloc(16);
  st32(seg, 0x540000);
  st32(0x540000, kModVtable);
  // A growth step of 7 differs from the default 4, which proves that releasing keeps it while the
  // allocated size, count and data pointer go to 0.
  put_words(strip + 80, {4, 7, 1, seg});
  EXPECT_EQ(call_this(RibbonStrip_ReleaseModifiers, strip), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(ld32(strip + 80), 0u);
  EXPECT_EQ(ld32(strip + 84), 7u);
  EXPECT_EQ(ld32(strip + 88), 0u);
  EXPECT_EQ(ld32(strip + 92), 0u);
  EXPECT_FALSE(heap_.live(seg));
  call_this(ArcRibbonStrip_DeletingDestructor, strip, 1u);
}

class RibbonStripDtorTest : public GuestTest {};

// Both deleting destructors: the blocks go back, the vtable is the base one, then (bit 0) the
// strip itself.
TEST_F(RibbonStripDtorTest, DeletingDestructors) {
  constexpr uint32_t kStrip = 0x570000;
  for (GuestFn dtor : {RibbonStrip_DeletingDestructor, ArcRibbonStrip_DeletingDestructor}) {
    expect_deleting_dtor(
        dtor, guest_addr::MemFree,
        [&] {
          // Clearing 124 bytes covers the larger arc strip, so one set-up serves both destructors,
          // and the zeroed arrays leave no modifiers to delete.
          for (uint32_t off = 0; off < 124; off += 4) st32(kStrip + off, 0);
          // The vtable word starts as a dummy value, so finding the base vtable afterwards proves
          // the destructor stored it.
          put_words(kStrip, {0x1234, 0x580000, 3, 0x581000, 3});
          return kStrip;
        },
        [&](uint32_t self, uint32_t) {
          EXPECT_EQ(ld32(self), guest_data::RibbonStrip_vtable);
          EXPECT_EQ(ld32(self + 4), 0u);
          EXPECT_EQ(ld32(self + 12), 0u);
        });
  }
}

TEST_F(RibbonStripTest, EndAndControlPoints) {
  uint32_t strip = create(0);
  put_floats(strip + 32, {0, 2, 4, 7});
  put_floats(strip + 48, {10, 4, -4, 9});
  constexpr uint32_t kOut = 0x550000;
  // The 3.0 argument has no effect on a curve strip: the stored end comes back whole, including
  // its w of 9.
  EXPECT_EQ(call_this(RibbonStrip_GetEndPoint, strip, kOut, 3.0f), 8);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10, 4, -4, 9}));
  EXPECT_EQ(call_this(RibbonStrip_GetControlPoint, strip, strip + 32, strip + 48, kOut), 12);
  // The control point is the midpoint, (0+10)/2 = 5, (2+4)/2 = 3 and (4-4)/2 = 0, but w is set to
  // 0 rather than averaged to 8.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{5, 3, 0, 0}));
  // A control-point modifier may move it; a null element is passed over.
  uint32_t ctl = heap_.alloc(8);
  put_words(ctl, {0, 0x540000});
  st32(0x540000, kModVtable);
  put_words(strip + 96, {2, 4, 2, ctl});
  // The modifier receives start, end and output addresses, 12 bytes in all, and changes y in the
  // output.
  auto& control = fake(kModControl, "ModControl").pops(12).does(
      [](GuestContext&, const FakeCall& k) { stf32(k.args[2] + 4, 99.0f); });
  EXPECT_EQ(call_this(RibbonStrip_GetControlPoint, strip, strip + 32, strip + 48, kOut), 12);
  ASSERT_EQ(control.count(), 1u);
  EXPECT_EQ(control.call(0).ecx, 0x540000u);
  EXPECT_EQ(control.call(0).args[0], strip + 32);
  // Reading 99 instead of the midpoint's 3 shows that modifiers run after the midpoint is stored.
  EXPECT_EQ(ldf32(kOut + 4), 99.0f);
}

TEST_F(RibbonStripTest, TrianglePairKeepsCountThreeWhenTheHeapFails) {
  constexpr uint32_t kPair = 0x560000;
  alloc_->returns(0);
  // The count and present bytes are set even when no block was obtained, so only the block pointer
  // tells whether there is memory to free.
  EXPECT_EQ(call_this(TrianglePair_Construct, kPair), 0);
  EXPECT_EQ(ld32(kPair), 0u);
  EXPECT_EQ(ld8(kPair + 4), 3u);
  EXPECT_EQ(ld8(kPair + 5), 1u);
  EXPECT_EQ(ld32(kPair + 8), 0u);
  EXPECT_EQ(ld8(kPair + 12), 3u);
  EXPECT_EQ(call_this(TrianglePair_Destruct, kPair), 0);
  EXPECT_EQ(ld8(kPair + 4), 3u);  // no block: nothing touched
  EXPECT_EQ(free_->count(), 0u);
}

}  // namespace ribbon_strip_test
