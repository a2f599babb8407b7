/*
 * Checks the small model routines on records laid out by hand in guest memory. The binding tests
 * fake the apply, descriptor and lookup calls, so that each condition for binding a node can be
 * broken alone. The other tests share one object address, which serves in turn as clip, matrix
 * owner, chunk table and loaded record, and they use the fake heap to see which blocks were freed.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"

namespace model_utilities_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRecord = 0x501000;
constexpr uint32_t kEntry = 0x502000;
constexpr uint32_t kNode = 0x503000;
constexpr uint32_t kOwner = 0x504000;
constexpr uint32_t kOwnerVtable = 0x505000;
constexpr uint32_t kDescriptorFn = 0x120000;
constexpr uint32_t kDerived = 0x506000;  // a descriptor derived from the animated model's
constexpr uint32_t kPoint = 0x507000;
constexpr uint32_t kObj = 0x510000;

// The set-up meets every condition for binding: a class 14 ID, the bind byte 0xFF, an owner, a
// descriptor derived from the animated model's, and a point that is found.
class BindPointTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    apply_ = &fake(guest_addr::ModelItem_ApplyRecordByKind, "ApplyRecordByKind").pops(12).returns(kNode);
    find_ = &fake(guest_addr::AnimatedModel_FindRecord72, "FindRecord72").pops(8).returns(kPoint);
    put_vtable(kOwnerVtable, {0, kDescriptorFn});
    st32(kOwner, kOwnerVtable);
    // The first word links a descriptor to its parent, so the owner is accepted only if the class
    // chain is followed beyond its own descriptor.
    st32(kDerived, guest_data::AnimatedModel_ClassDescriptor);
    descriptor_ = &fake(kDescriptorFn, "descriptor").returns(kDerived);
    st32(kItem + 12, kOwner);
    st32(kEntry + 12, 0x0E000005u);
    st8(kRecord + 15, 0xFF);
    // A flag outside the bound bits is already set, to show that binding adds to the byte instead
    // of replacing it.
    st8(kNode + 124, 0x20);
  }
  uint32_t run() {
    EXPECT_EQ(call_std(ModelItem_ApplyRecordAndBindPoint, kItem, kRecord, 0x77u, kEntry), 0) << "cdecl";
    return c.g_eax;
  }
  FakeGuestFunction* apply_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* descriptor_ = nullptr;
};

TEST_F(BindPointTest, BindsTheNodeToTheOwnersPoint) {
  EXPECT_EQ(run(), 1u);
  EXPECT_EQ(apply_->call(0).ecx, kItem);
  // The value and the record change places on the way: the routine takes record then value, the
  // call it makes takes value then record.
  EXPECT_EQ(apply_->call(0).args[0], 0x77u);
  EXPECT_EQ(apply_->call(0).args[1], kRecord);
  EXPECT_EQ(apply_->call(0).args[2], kEntry);
  EXPECT_EQ(find_->call(0).ecx, kOwner);
  EXPECT_EQ(find_->call(0).args[0], 0x0E000005u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  // The node receives an address inside the point record, not a copy of the matrix, so the record
  // has to stay in place while the node uses it.
  EXPECT_EQ(ld32(kNode + 132), kPoint + 12);
  // 0x20 | 0x09 = 0x29.
  EXPECT_EQ(ld8(kNode + 124), 0x29u);
}

TEST_F(BindPointTest, AppliesWithoutBinding) {
  struct Case {
    uint32_t id;
    uint8_t bind;
    uint32_t owner;
    uint32_t descriptor;
    uint32_t point;
  };
  // In order: an ID of class 13, a bind byte other than 0xFF, no owner, an unrelated descriptor,
  // and no point found. Each still answers 1, since the record itself was applied.
  for (Case k : {Case{0x0D000005u, 0xFF, kOwner, kDerived, kPoint}, Case{0x0E000005u, 0xFE, kOwner, kDerived, kPoint},
                 Case{0x0E000005u, 0xFF, 0, kDerived, kPoint}, Case{0x0E000005u, 0xFF, kOwner, 0x508000, kPoint},
                 Case{0x0E000005u, 0xFF, kOwner, kDerived, 0}}) {
    st32(kEntry + 12, k.id);
    st8(kRecord + 15, k.bind);
    st32(kItem + 12, k.owner);
    descriptor_->returns(k.descriptor);
    find_->returns(k.point);
    st32(kNode + 132, 0);
    EXPECT_EQ(run(), 1u);
    EXPECT_EQ(ld32(kNode + 132), 0u);
    EXPECT_EQ(ld8(kNode + 124), 0x20u);
  }
  // Without a node the routine answers 0 and returns before it reads the entry's ID.
  apply_->returns(0);
  EXPECT_EQ(run(), 0u);
}

class UtilitiesTest : public FakeTitleHeapTest {};

TEST_F(UtilitiesTest, Tag3Vector) {
  auto& find = fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find").pops(4).returns(0x520000);
  put_words(0x520000, {1, 2, 3, 4});
  // The nines make sure that the found vector is really copied; the second call then has to
  // overwrite 1 to 4 with zeros.
  put_words(kObj + 0x100, {9, 9, 9, 9});
  EXPECT_EQ(call_this(AnimClip_GetTag3Vector, kObj, kObj + 0x100), 4);
  EXPECT_EQ(c.g_eax, kObj + 0x100);
  EXPECT_EQ(find.call(0).ecx, kObj + 60);
  // Only the low byte of the pushed word is compared, as the tag.
  EXPECT_EQ(find.call(0).args[0] & 0xFF, 3u);
  EXPECT_EQ(ld32(kObj + 0x10C), 4u);
  find.returns(0);
  call_this(AnimClip_GetTag3Vector, kObj, kObj + 0x100);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kObj + 0x100 + 4 * i), 0u);
}

TEST_F(UtilitiesTest, MatrixRecordBehindItsPresenceBit) {
  st32(kObj + 56, 0x530000);
  // Element 33 uses word 33 / 32 = 1 and bit 33 % 32 = 1, which 0x2 sets, so its record is at
  // 0x530000 + 0x840. Elements 1 and 32 fall on clear bits of words 0 and 1 and answer 0.
  put_words(kObj + 316, {0x1, 0x2, 0, 0});
  EXPECT_EQ(call_this(Object_GetMatrixRecord, kObj, 33u), 4);
  EXPECT_EQ(c.g_eax, 0x530000u + 64 * 33);
  call_this(Object_GetMatrixRecord, kObj, 0u);
  EXPECT_EQ(c.g_eax, 0x530000u);
  call_this(Object_GetMatrixRecord, kObj, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  call_this(Object_GetMatrixRecord, kObj, 32u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(Object_GetMember64, kObj), 0);
  EXPECT_EQ(c.g_eax, kObj + 64);
}

TEST_F(UtilitiesTest, FreeChunks) {
  uint32_t a = heap_.alloc(64);
  uint32_t b = heap_.alloc(64);
  // The third word is no heap block; it is there to show where the walk stops.
  put_words(kObj + 144, {a, b, 0x540000});
  st16(kObj + 14, 0);
  EXPECT_EQ(call_this(ChunkTable_FreeChunks, kObj, 0u, 0u), 8);
  EXPECT_EQ(free_->count(), 0u);
  // The count is rounded up to whole chunks of 32: (33 + 31) / 32 = 2, while a count of 0 gives 31
  // / 32 = 0.
  st16(kObj + 14, 33);  // two chunks: the third word is not visited
  call_this(ChunkTable_FreeChunks, kObj, 0u, 0u);
  EXPECT_FALSE(heap_.live(a));
  EXPECT_FALSE(heap_.live(b));
  EXPECT_EQ(ld32(kObj + 144), 0u);
  EXPECT_EQ(ld32(kObj + 148), 0u);
  EXPECT_EQ(ld32(kObj + 152), 0x540000u);
  call_this(ChunkTable_FreeChunks, kObj, 0u, 0u);  // empty words are skipped
  EXPECT_EQ(free_->count(), 2u);
}

TEST_F(UtilitiesTest, LoadedRecordInit) {
  constexpr uint32_t kRoot = 0x550000;
  constexpr uint32_t kHeader = 0x551000;
  st32(kRoot + 64, 0x560000);
  // Bit 15 is masked off before the flags reach the global word, so 0x8123 becomes 0x0123.
  st16(kHeader + 4, 0x8123);
  st32(kHeader + 20, kObj + 0x400);
  st32(kHeader + 24, 0xABCD);
  EXPECT_EQ(call_this(LoadedRecord_Init, kObj, kRoot, kHeader), 8);
  EXPECT_EQ(ld32(kObj + 28), 0x560000u);
  EXPECT_EQ(ld32(guest_data::LoadedRecordHeaderWord), 0x0123u);
  // The offset counts from the field at +4, not from the start of the record: 0x400 - 4 = 0x3FC. A
  // record moved without its data would therefore need a new offset.
  EXPECT_EQ(ld32(kObj + 4), 0x400u - 4);
  EXPECT_EQ(c.g_eax, 0x3FCu);
  EXPECT_EQ(ld32(kObj + 8), 0xABCDu);
}

using UtilitiesDeathTest = UtilitiesTest;

// An address ending in 4 fails the 16-byte check, which comes before the root and header are read,
// so neither needs contents here.
TEST_F(UtilitiesDeathTest, LoadedRecordMustBeAligned) {
  EXPECT_DEATH(call_this(LoadedRecord_Init, kObj + 4, 0x550000u, 0x551000u), "LoadedRecord_Init");
}

}  // namespace model_utilities_test
