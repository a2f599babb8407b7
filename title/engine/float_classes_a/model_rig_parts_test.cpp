// The model rig's part records and hide masks over a small model: five parts (two in range 1,
// one in range 2, two hanging on nodes), four part objects in the package root's table.
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/game_objects_5.h"

namespace model_rig_parts_test {

// Guest addresses of a hand-built object graph, spaced so the blocks stay apart. A rig or layer
// reference holds kPackage, which leads to kRoot. The faked Get116 turns a reference into kEntry,
// whose record is kDef, and the faked FindEntry turns kRoot into kBase. The tests write these
// blocks directly, call one rig function, then read guest memory and the fakes' call records.
constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kLayer = 0x512000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kEntry = 0x522000;
constexpr uint32_t kDef = 0x560000;
constexpr uint32_t kBase = 0x570000;  // entry 0 of the root's 20-byte table
constexpr uint32_t kRecords = 0x590000;
constexpr uint32_t kOut = 0x5A0000;
constexpr uint32_t kIds = 0x5B0000;

// Part object k, 0x100 bytes apart; root entry k points to object k.
uint32_t object(uint32_t k) { return 0x580000 + 0x100 * k; }

// Builds the shared model once per test. Parts 0 to 4 use objects 0, 2, 1, 3, 0, so their record
// counts in part order are 3, 5, 2, 1, 3 and their first records are 0, 3, 8, 10, 11. Changing a
// count or a root index shifts the expected sums and mask bits below.
class ModelRigPartsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kPackage + RigPackage::kRoot, kRoot);
    st32(kEntry + RigPackageRef::kEntryRecord, kDef);
    // Table offsets are relative to the field that holds them, hence the subtraction: the part
    // table lands at kDef + 0x200. The words are the range 1 count, that offset and the range 2
    // count.
    put_words(kDef + ModelDef::kPartCount1, {2, 0x200 - ModelDef::kParts, 1});
    // Range 3 starts at the fourth 20-byte part of the same array, so the walk over all parts and
    // the node-part table see the same two entries.
    put_words(kDef + ModelDef::kPartCount3, {2, 0x200 + 3 * 20 - ModelDef::kNodeParts});
    st32(kDef + ModelDef::kSortedKeys, 0x300 - ModelDef::kSortedKeys);
    // Parts: {items, ID (node in range 3), root index}; part 1's index carries a type byte.
    const uint32_t parts[5][3] = {
        {1, 0x100, 0}, {1, 0x200, 0xAB000002u}, {1, 0x300, 1}, {1, 4, 3}, {1, 6, 0}};
    // The words start 4 bytes into each part; the first word is left unwritten.
    for (uint32_t j = 0; j < 5; ++j)
      put_words(kDef + 0x200 + 20 * j + 4, {parts[j][0], parts[j][1], parts[j][2]});
    // Key list: node 4 has key 7, node 6 key 9.
    put_words(kDef + 0x300, {0x00070004u, 0x00090006u, 0xFFFF0000u});
    // Root entries: {typed ID, object}; entries 0 and 2 share an ID.
    const uint32_t ids[4] = {0x02000010, 0x02000011, 0x02000010, 0x02000012};
    // A stored 0 means the count must be asked for, which is how object 2 exercises the query
    // path.
    const uint16_t counts[4] = {3, 2, 0, 1};  // object 2's count is not yet known (5)
    for (uint32_t k = 0; k < 4; ++k) {
      st32(kBase + 20 * k, ids[k]);
      st32(kBase + 20 * k + 12, object(k));
      st16(object(k) + RigPartObject::kRecordCount, counts[k]);
    }
    // Returns the table base whatever root is passed, so tests that care about the root check ecx
    // themselves.
    find_ = &fake(guest_addr::DataTable20_FindEntry, "FindEntry").pops(4).returns(kBase);
    get_ = &fake(guest_addr::PackageRef_Get116, "Get116").returns(kEntry);
    // Stores the count in the object as well as returning it. Later reads then find 5 in place of
    // 0 and don't query again; the tests rely on this when they expect a single query.
    query_ = &fake(guest_addr::Object_QuerySlot14Short, "QueryCount")
                  .returns(5)
                  .does([](GuestContext& g, const FakeCall&) {
                    st16(g.g_ecx + RigPartObject::kRecordCount, 5);
                  });
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* query_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// ModelRig_FindPartRecords
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigPartsTest, FindPartRecordsSumsTheCountsBefore) {
  // Layer 3's reference is 3 * 16 = 48 bytes into the rig's array of references, and its package
  // pointer is its first word.
  st32(kRig + ModelRig::kLayerRefs + 48, kPackage);
  st32(kRig + ModelRig::kEmbeddedRecords, kRecords);
  struct Case {
    uint32_t id, object, first_record;
  };
  // IDs here are the parts' own ID fields, not the typed IDs of the root entries. Parts 0 and 4
  // share object 0 yet own separate runs of records, so IDs 0x100 and 6 give the same object but
  // first records 0 and 11.
  const Case cases[] = {
      {0x100, object(0), 0},
      {0x300, object(1), 3 + 5},  // after parts 0 and 1 (object 2 counted on demand)
      {4, object(3), 3 + 5 + 2},  // a node-attached part by its node
      {6, object(0), 3 + 5 + 2 + 1},
  };
  for (const auto& k : cases) {
    // Refilled on each pass so that a result left by the previous case can't satisfy the check.
    st32(kOut, 0xEEEEEEEEu);
    EXPECT_EQ(call_this(ModelRig_FindPartRecords, kRig, k.id, kOut, 0u), 12);
    EXPECT_EQ(c.g_eax, k.object) << k.id;
    EXPECT_EQ(ld32(kOut), kRecords + 104 * k.first_record) << k.id;
  }
  EXPECT_EQ(get_->call(0).ecx, kRig + 132);
  EXPECT_EQ(find_->call(0).ecx, kRoot);
  EXPECT_EQ(find_->call(0).args[0], 0u);
  // The first case stops at part 0 before counting anything. The second passes part 1 and queries
  // object 2; the last two pass it again and use the stored 5.
  ASSERT_EQ(query_->count(), 1u);  // object 2's count, kept once known
  EXPECT_EQ(query_->call(0).ecx, object(2));
}

// The two results are independent: a match returns the object even while the rig has no record
// array, and out is written only when there is both a match and an array.
TEST_F(ModelRigPartsTest, FindPartRecordsWithoutRecordsOrMatch) {
  st32(kRig + ModelRig::kLayerRefs + 48, kPackage);
  st32(kOut, 0xEEEEEEEEu);
  call_this(ModelRig_FindPartRecords, kRig, 0x200u, kOut, 0u);
  EXPECT_EQ(c.g_eax, object(2)) << "the object all the same";
  EXPECT_EQ(ld32(kOut), 0xEEEEEEEEu);
  st32(kRig + ModelRig::kEmbeddedRecords, kRecords);
  // No part has this ID, so the walk runs through all five parts and falls out with 0.
  call_this(ModelRig_FindPartRecords, kRig, 0x999u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kOut), 0xEEEEEEEEu);
}

// The flag reads layer 3's current reference; missing data answers 0.
TEST_F(ModelRigPartsTest, FindPartRecordsReferences) {
  st32(kRig + ModelRig::kLayers + 12, kLayer);
  st32(kLayer + RigLayer::kCurrentRef, kPackage);
  // Only the low byte of the flag counts; 0x101 has a low byte of 1 and so selects the layer's
  // current reference.
  call_this(ModelRig_FindPartRecords, kRig, 0x100u, kOut, 0x101u);
  EXPECT_EQ(c.g_eax, object(0));
  EXPECT_EQ(get_->call(0).ecx, kLayer + RigLayer::kCurrentRef);
  // The rig's own layer-3 reference has no package.
  c.g_eax = 1;
  // Get116 still answers kEntry here, so it is the zero package pointer alone that makes the
  // lookup give 0.
  call_this(ModelRig_FindPartRecords, kRig, 0x100u, kOut, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  // A package without a root; no entry; no parts.
  st32(kPackage + RigPackage::kRoot, 0);
  c.g_eax = 1;
  call_this(ModelRig_FindPartRecords, kRig, 0x100u, kOut, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kPackage + RigPackage::kRoot, kRoot);
  get_->returns(0);
  c.g_eax = 1;
  call_this(ModelRig_FindPartRecords, kRig, 0x100u, kOut, 1u);
  EXPECT_EQ(c.g_eax, 0u);
  get_->returns(kEntry);
  // All three range counts become zero while the table offset stays, so the total of 0 ends the
  // search, not a missing table.
  put_words(kDef + ModelDef::kPartCount1, {0, 0x200 - ModelDef::kParts, 0});
  st32(kDef + ModelDef::kPartCount3, 0);
  c.g_eax = 1;
  call_this(ModelRig_FindPartRecords, kRig, 0x100u, kOut, 1u);
  EXPECT_EQ(c.g_eax, 0u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_SizePartRecords
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigPartsTest, SizePartRecordsAllocatesTheSum) {
  auto& alloc = fake(guest_addr::Array104Ext_Create, "Allocate").pops(4);
  st32(kRig + ModelRig::kCurrentLayer, kLayer);
  EXPECT_EQ(call_this(ModelRig_SizePartRecords, kRig, kRoot, kEntry), 8);
  // Get116 is absent from the log because the caller passes the entry in. The query comes before
  // the allocation, since the sum must be complete first.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindEntry", "QueryCount", "Allocate"}));
  EXPECT_EQ(find_->call(0).ecx, kRoot);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.call(0).ecx, kLayer + RigLayer::kRecords);
  // One term per part, 14 in all: object 0 is counted for part 0 and again for part 4, matching
  // the offsets that ModelRig_FindPartRecords computes.
  EXPECT_EQ(alloc.call(0).args[0], 3u + 5 + 2 + 1 + 3);
}

// Covers both early exits, a zero part table offset and then an entry without a record. Each must
// come before the table lookup, so the call log stays empty.
TEST_F(ModelRigPartsTest, SizePartRecordsWithoutParts) {
  auto& alloc = fake(guest_addr::Array104Ext_Create, "Allocate").pops(4);
  st32(kRig + ModelRig::kCurrentLayer, kLayer);
  st32(kDef + ModelDef::kParts, 0);
  call_this(ModelRig_SizePartRecords, kRig, kRoot, kEntry);
  st32(kEntry + RigPackageRef::kEntryRecord, 0);
  call_this(ModelRig_SizePartRecords, kRig, kRoot, kEntry);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(alloc.count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_UpdateLayerMask
// ---------------------------------------------------------------------------------------------

class LayerMaskTest : public ModelRigPartsTest {
 protected:
  // The mask starts with every bit set, so a zero word afterwards shows that the function cleared
  // it and didn't merely leave it alone.
  void SetUp() override {
    ModelRigPartsTest::SetUp();
    st32(kRig + ModelRig::kCurrentLayer, kLayer);
    st32(kLayer + RigLayer::kCurrentRef, kPackage);
    st32(kRig + ModelRig::kPartIds, kIds);
    put_words(kLayer + RigLayer::kHideMask, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
  }
  // Writes from the start of the list and sets the count; words beyond the new count keep their
  // old values and are not read.
  void set_ids(const std::vector<uint32_t>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) st32(kIds + 4 * i, ids[i]);
    st32(kRig + ModelRig::kPartIdCount, static_cast<uint32_t>(ids.size()));
  }
  uint32_t mask_word(uint32_t k) { return ld32(kLayer + RigLayer::kHideMask + 4 * k); }
};

TEST_F(LayerMaskTest, PartIdsAndNodeKeys) {
  struct Case {
    std::vector<uint32_t> ids;
    uint32_t bits;
  };
  // Part IDs are compared with the root entries' typed IDs, so 0x02000010 matches entries 0 and 2
  // and hides parts 0, 1 and 4: 1 + 2 + 16 = 0x13. Node keys go key to node to range 3 part, whose
  // bit is 2 + 1 plus its index there. In the last row both routes set bit 3, and a leading 0
  // doesn't end the list.
  const Case cases[] = {
      {{0x02000010}, 0x13},  // parts 0, 1 and 4 share the ID
      {{0x02000011}, 0x04},
      {{0x0E000007}, 0x08},                 // key 7: node 4: range-3 part 0 = bit 3
      {{0x0E0A0009}, 0x10},                 // key 9 (low 16 bits): node 6: bit 4
      {{0x0E000099}, 0},                    // no such key
      {{0x0E00FFFF}, 0},                    // the end entry is no key
      {{0x05000010, 0x02000011}, 0x04},     // other classes ignored
      {{0, 0x02000012, 0x0E000007}, 0x08},  // 0 skipped; part 3's ID and node 4
  };
  for (const auto& k : cases) {
    set_ids(k.ids);
    put_words(kLayer + RigLayer::kHideMask, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
    EXPECT_EQ(call_this(ModelRig_UpdateLayerMask, kRig), 0);
    EXPECT_EQ(mask_word(0), k.bits) << std::hex << k.ids[0];
    for (uint32_t w = 1; w < 4; ++w) EXPECT_EQ(mask_word(w), 0u);
  }
  EXPECT_EQ(get_->call(0).ecx, kLayer + RigLayer::kCurrentRef);
}

// Key 7 still resolves to node 4, but with range 3 empty there is no part to compare with that
// node.
TEST_F(LayerMaskTest, NoNodePartsNoBits) {
  st32(kDef + ModelDef::kPartCount3, 0);
  set_ids({0x0E000007});
  call_this(ModelRig_UpdateLayerMask, kRig);
  EXPECT_EQ(mask_word(0), 0u);
}

// The mask is cleared before any check, so each early exit leaves nothing hidden. The three exits
// are a package without a root, no entry, and an empty ID list.
TEST_F(LayerMaskTest, MissingDataLeavesTheMaskCleared) {
  set_ids({0x02000010});
  st32(kPackage + RigPackage::kRoot, 0);
  call_this(ModelRig_UpdateLayerMask, kRig);
  EXPECT_EQ(mask_word(0), 0u);
  st32(kPackage + RigPackage::kRoot, kRoot);
  get_->returns(0);
  call_this(ModelRig_UpdateLayerMask, kRig);
  EXPECT_EQ(mask_word(0), 0u);
  get_->returns(kEntry);
  set_ids({});
  put_words(kLayer + RigLayer::kHideMask, {0xFFFFFFFFu});
  call_this(ModelRig_UpdateLayerMask, kRig);
  EXPECT_EQ(mask_word(0), 0u);
  // All of these exits come before the root's table is looked up.
  EXPECT_EQ(find_->count(), 0u);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_SetPartId
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigPartsTest, SetPartIdAddsOnce) {
  auto& realloc = fake(guest_addr::MemRealloc, "MemRealloc").returns(kIds);
  // The four words are capacity, growth step, count and list pointer, in that order. This list is
  // empty and not yet allocated.
  put_words(kRig + ModelRig::kPartIdCapacity, {0, 8, 0, 0});
  EXPECT_EQ(call_this(ModelRig_SetPartId, kRig, 0x02000010u, 0u), 8);
  ASSERT_EQ(realloc.count(), 1u);
  EXPECT_EQ(realloc.call(0).args[0], 0u);
  // Capacity grows from 0 by the step of 8, and 8 IDs of 4 bytes make 32.
  EXPECT_EQ(realloc.call(0).args[1], 32u);
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIds), kIds);
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCapacity), 8u);
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCount), 1u);
  EXPECT_EQ(ld32(kIds), 0x02000010u);
  // One stale bit for each of the four layers.
  EXPECT_EQ(ld8(kRig + ModelRig::kHideRebuildBits), 0x0Fu);
  // Bits outside the low four, so a wrongly repeated marking would show as 0x3F.
  st8(kRig + ModelRig::kHideRebuildBits, 0x30);
  call_this(ModelRig_SetPartId, kRig, 0x02000010u, 0u);  // already there
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCount), 1u);
  EXPECT_EQ(ld8(kRig + ModelRig::kHideRebuildBits), 0x30u);
  EXPECT_EQ(realloc.count(), 1u);
}

TEST_F(ModelRigPartsTest, SetPartIdGrowsByItsStep) {
  // The fake hands back a different address and copies nothing, so only the slots written after
  // the growth are checked there. They show that the new pointer is used for the store.
  auto& realloc = fake(guest_addr::MemRealloc, "MemRealloc").returns(kIds + 0x100);
  put_words(kRig + ModelRig::kPartIdCapacity, {3, 2, 3, kIds});
  put_words(kIds, {1, 2, 3});
  call_this(ModelRig_SetPartId, kRig, 9u, 0u);
  EXPECT_EQ(realloc.call(0).args[0], kIds);
  EXPECT_EQ(realloc.call(0).args[1], 20u);  // capacity 3 + 2
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCapacity), 5u);
  EXPECT_EQ(ld32(kIds + 0x100 + 12), 9u);
  // Count 4 plus 1 equals the capacity of 5, which still fits.
  call_this(ModelRig_SetPartId, kRig, 10u, 0u);  // room left: no growth
  EXPECT_EQ(realloc.count(), 1u);
  EXPECT_EQ(ld32(kIds + 0x100 + 16), 10u);
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCount), 5u);
}

TEST_F(ModelRigPartsTest, SetPartIdRemoves) {
  put_words(kRig + ModelRig::kPartIdCapacity, {8, 8, 4, kIds});
  // 0x55 sits just past the four live IDs. Removing index 1 moves the (4 - 1 - 1) * 4 = 8 bytes
  // behind it down one slot, keeping the order.
  put_words(kIds, {1, 2, 3, 4, 0x55});
  // The remove flag is also read from its low byte only.
  call_this(ModelRig_SetPartId, kRig, 2u, 0xFFFFFF01u);
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCount), 3u);
  const uint32_t want[] = {1, 3, 4};
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(ld32(kIds + 4 * i), want[i]);
  EXPECT_EQ(ld8(kRig + ModelRig::kHideRebuildBits), 0x0Fu);
  // Removing an absent ID changes nothing and marks nothing stale.
  st8(kRig + ModelRig::kHideRebuildBits, 0);
  call_this(ModelRig_SetPartId, kRig, 7u, 1u);
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCount), 3u);
  EXPECT_EQ(ld8(kRig + ModelRig::kHideRebuildBits), 0u);
  // The last one.
  call_this(ModelRig_SetPartId, kRig, 4u, 1u);
  // Removing the final ID moves zero bytes; only the count drops, and the IDs before it stay in
  // place.
  EXPECT_EQ(ld32(kRig + ModelRig::kPartIdCount), 2u);
  EXPECT_EQ(ld32(kIds + 4), 3u);
}

}  // namespace model_rig_parts_test
