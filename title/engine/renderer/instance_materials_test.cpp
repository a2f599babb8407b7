/*
 * Checks how the per-instance material table is built, kept and rebuilt, using a fake heap and a
 * fake override lookup. SetUp lays out one mesh, record, instance and owner in guest memory
 * without an override set, and a test adds one through override_set before it calls build. The
 * results are read back from guest memory through the instance's table pointer, while the call
 * counts of the two fakes show whether a build allocated or mapped anything.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/data_packages/record_override.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"

namespace instance_materials_test {

constexpr uint32_t kMesh = 0x600000, kList = 0x601000, kRecord = 0x602000;
constexpr uint32_t kInstance = 0x603000, kOwner = 0x604000, kRecords = 0x605000;
constexpr uint32_t kChunks = 0x606000, kOverride = 0x607000;
constexpr uint32_t kBlock[3] = {0x610000, 0x620000, 0x630000};

// A mesh listing materials 0, 65 and 130 (block 0 entry 0, block 1 entry 1, block 2 entry 2 of
// the owner's records, 80 bytes each); the override lookup answers material + 1.
class InstanceMaterialsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // The list reference is stored relative to its own field, so the field's address is
    // subtracted; a stored 0 would mean no list.
    st32(kMesh + MeshBlock::kMaterialList, kList - (kMesh + MeshBlock::kMaterialList));
    st16(kList, 3);
    st16(kList + 2, 0);
    st16(kList + 4, 65);
    st16(kList + 6, 130);
    st32(kRecord + RenderRecord::kOwner, kOwner);
    st32(kRecord + RenderRecord::kInstance, kInstance);
    st32(kOwner + EntryMesh::kDataRecords, kRecords);
    st32(kRecords + EntryMesh::kRecordChunks, kChunks);
    put_words(kChunks, {kBlock[0], kBlock[1], kBlock[2]});
    // Adding 1 makes a mapped material differ from its plain address, so a skipped or doubled
    // lookup shows in the table.
    map_ = &fake(guest_addr::KeyedArray16_MapRecord, "KeyedArray16_MapRecord")
                .pops(4)
                .does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] + 1; });
  }
  void build() { EXPECT_EQ(call_this(MeshBlock_BuildInstanceMaterials, kMesh, kRecord), 4); }
  static uint32_t table() { return ld32(kInstance + MeshInstance::kMaterialTable); }
  // Skips word 0, the change counter, and reads exactly three entries, so it suits only the
  // three-entry list of SetUp.
  static std::vector<uint32_t> materials() {
    return {ld32(table() + 4), ld32(table() + 8), ld32(table() + 12)};
  }
  void override_set(uint32_t changes, uint32_t count) {
    st32(kRecord + RenderRecord::kParams + RenderParams::kWord20, kOverride);
    st32(kOverride + KeyedArray16::kChanges, changes);
    st32(kOverride + KeyedArray16::kCount, count);
  }
  FakeGuestFunction* map_ = nullptr;
  // Entry offsets are entry times 80: material 65 is entry 1 at +80, material 130 is entry 2 at
  // +160.
  const std::vector<uint32_t> plain_{kBlock[0], kBlock[1] + 80, kBlock[2] + 160};
};

TEST_F(InstanceMaterialsTest, WithoutAnOverrideTheTableIsBuiltOnceFromTheOwnersBlocks) {
  build();
  ASSERT_EQ(alloc_->count(), 1u);
  // Three entries of 4 bytes plus the counter word: 3 * 4 + 4 = 16.
  EXPECT_EQ(alloc_->call(0).args[0], 16u);
  EXPECT_EQ(materials(), plain_);
  EXPECT_EQ(map_->count(), 0u);
  // A marker in the first entry would be overwritten if the second build filled the table again.
  st32(table() + 4, 0x1234);
  build();
  EXPECT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(ld32(table() + 4), 0x1234u);  // kept
}

// An override set maps every material; the table remembers the set's change counter and is
// rebuilt in place when the counter differs, not when it matches.
TEST_F(InstanceMaterialsTest, AnOverrideSetMapsEachMaterialAndRebuildsOnAChange) {
  override_set(7, 2);
  build();
  EXPECT_EQ(ld32(table()), 7u);
  EXPECT_EQ(materials(), (std::vector<uint32_t>{kBlock[0] + 1, kBlock[1] + 81, kBlock[2] + 161}));
  ASSERT_EQ(map_->count(), 3u);
  EXPECT_EQ(map_->call(0).ecx, kOverride);
  EXPECT_EQ(map_->call(1).args[0], kBlock[1] + 80);
  uint32_t first = table();
  build();
  EXPECT_EQ(map_->count(), 3u);
  // Only the counter moves, from 7 to 8, which is enough to make the stored word 0 stale.
  st32(kOverride + KeyedArray16::kChanges, 8);
  build();
  EXPECT_EQ(map_->count(), 6u);
  EXPECT_EQ(table(), first);
  EXPECT_EQ(alloc_->count(), 1u);
  EXPECT_EQ(ld32(table()), 8u);
}

// An empty override set is remembered but maps nothing.
TEST_F(InstanceMaterialsTest, AnEmptyOverrideSetIsRememberedButMapsNothing) {
  override_set(3, 0);
  build();
  EXPECT_EQ(ld32(table()), 3u);
  EXPECT_EQ(materials(), plain_);
  EXPECT_EQ(map_->count(), 0u);
}

TEST_F(InstanceMaterialsTest, AMeshWithoutAMaterialListGetsAnEmptyTable) {
  st32(kMesh + MeshBlock::kMaterialList, 0);
  build();
  ASSERT_EQ(alloc_->count(), 1u);
  // With a count of 0 only the counter word is requested: 0 * 4 + 4 = 4.
  EXPECT_EQ(alloc_->call(0).args[0], 4u);
  EXPECT_NE(table(), 0u);
}

TEST_F(InstanceMaterialsTest, NoTableFromTheHeapWritesNothing) {
  alloc_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  // A non-empty set would cause lookups if the build went on after the failed allocation, so zero
  // lookups prove the early return.
  override_set(1, 1);
  build();
  EXPECT_EQ(table(), 0u);
  EXPECT_EQ(map_->count(), 0u);
}

}  // namespace instance_materials_test
