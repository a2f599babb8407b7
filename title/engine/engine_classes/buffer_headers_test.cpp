/*
 * Builds, refreshes and releases the headers of a small geometry set laid out in guest memory. The
 * fixture links two records to their element tables, descriptors and data, and to an owner's table
 * with one plain and one group source. The plain source asks for headers and the group's only part
 * does not, so of three entries the first two are filled and the last stays zero. The allocator,
 * the table lookup, the header routine and the release routine are fakes. Tests call the build
 * first, since the other routines work on the array it stores in the set.
 */
#include "title/engine/engine_classes/buffer_headers.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/typed_id.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/game_character_b.h"

namespace buffer_headers_test {

constexpr uint32_t kSet = 0x500000;
constexpr uint32_t kRecords = 0x501000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kSourceTable = 0x511000;
constexpr uint32_t kPlain = 0x520000;  // serves every element of record 0
constexpr uint32_t kGroup = 0x521000;  // a group object: one part per element
constexpr uint32_t kPart = 0x522000;
constexpr uint32_t kPlainVt = 0x560000;
constexpr uint32_t kGroupVt = 0x560100;
constexpr uint32_t kGroupDesc = 0x561000;
constexpr uint32_t kElems = 0x530000;  // element tables and descriptors

// Stores the distance from the field to its target: 0x501000 seen from 0x50006C is 0xF94. The
// subtraction is unsigned, so a target below the field wraps and still resolves in 32-bit
// arithmetic.
void put_rel(uint32_t field, uint32_t target) { st32(field, target - field); }

class BufferHeadersTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Two records: record 0 with 2 elements from source 0, record 1 with 1 element from source 1.
    st32(kSet + GeometrySet::kFirstCount, 1);
    // The routines add the two counts and walk a single record array, so 1 + 1 covers both
    // records.
    st32(kSet + GeometrySet::kSecondCount, 1);
    put_rel(kSet + GeometrySet::kRecords, kRecords);
    // Two addresses have the top bit set and one does not, which shows that clearing it leaves a
    // plain address unchanged.
    const uint32_t data[3] = {0x80001000u, 0x00002000u, 0x80003000u};
    for (uint32_t r = 0; r < 2; ++r) {
      uint32_t rec = kRecords + r * GeometryRecord::kSize;
      uint32_t table = kElems + 0x100 * r;
      put_rel(rec + GeometryRecord::kElements, table);
      st32(rec + GeometryRecord::kElementCount, r == 0 ? 2 : 1);
      // The top byte must be masked off before the id is used as an index: 0x2A000001 gives row 1,
      // which is 20 bytes into the table.
      st32(rec + GeometryRecord::kSourceId, 0x2A000000u | r);
      for (uint32_t k = 0; k < (r == 0 ? 2u : 1u); ++k) {
        // Descriptors start 0x40 past their table, clear of the offset words at its front.
        uint32_t desc = table + 0x40 + 0x10 * k;
        put_rel(table + 4 * k, desc);
        st32(desc + GeometryElement::kData, data[2 * r + k] - (desc + GeometryElement::kData));
      }
    }
    put_rel(kOwner + GeometryOwner::kSources + IdTable::kEntries, kSourceTable);
    st32(kSourceTable + GeometryOwner::kSourceObject, kPlain);
    st32(kSourceTable + 20 + GeometryOwner::kSourceObject, kGroup);
    put_object(kPlain, kPlainVt);
    put_object(kGroup, kGroupVt);
    st32(kPlainVt, 0x570000);
    st32(kGroupVt, 0x570010);
    // This descriptor is not linked to the group type, so kPlain counts as a plain source and its
    // own kWantsHeader word answers for both elements of record 0.
    fake(0x570000, "Plain_Descriptor").returns(0x561100);
    st32(kGroupDesc, guest_data::GroupNode_TypeDescriptor);
    fake(0x570010, "Group_Descriptor").returns(kGroupDesc);
    st32(kPlain + GeometryOwner::kWantsHeader, 1);
    put_rel(kGroup + GeometryOwner::kElementParts, kPart);
    st32(kPart + GeometryOwner::kWantsHeader, 0);
    // Index 0 makes the table's first entry the base row. A negative answer would leave no base,
    // and then no record would get a header.
    fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
    empty_ = &fake(guest_addr::Character_EmptyStateHandler, "Character_EmptyStateHandler").pops(8);
    // Memory comes from the fake heap, so a test can ask whether the array is still live.
    alloc2_ = &fake(guest_addr::SecondHeap_Alloc, "SecondHeap_Alloc")
                   .does([this](GuestContext& g, const FakeCall& k) {
                     g.g_eax = heap_.alloc(k.args[0]);
                   });
    // Stands in for the library: fills the three header words, with the top address bit cleared,
    // and stores the header's own address through the third argument.
    header_ = &fake(guest_addr::VertexBuffer_InitHeader, "VertexBuffer_InitHeader")
                   .pops(12)
                   .does([](GuestContext&, const FakeCall& k) {
                     st32(k.args[0], 1);
                     st32(k.args[0] + 4, k.args[1] & 0x7FFFFFFFu);
                     st32(k.args[0] + 8, 0);
                     st32(k.args[2], k.args[0]);
                   });
    release_ = &fake(guest_addr::VertexBuffer_UnbindAndWait, "VertexBuffer_UnbindAndWait");
  }
  uint32_t entry(uint32_t e) {
    return ld32(kSet + GeometrySet::kHeaders) + e * BufferHeaderEntry::kSize;
  }
  FakeGuestFunction* empty_ = nullptr;
  FakeGuestFunction* alloc2_ = nullptr;
  FakeGuestFunction* header_ = nullptr;
  FakeGuestFunction* release_ = nullptr;
};

TEST_F(BufferHeadersTest, BuildThenRelease) {
  EXPECT_EQ(call_this(BufferHeaders_Build, kSet, kOwner, 0x55u, 0x66u), 12);
  ASSERT_EQ(alloc2_->count(), 1u);
  // One 24-byte entry per element, 2 + 1, whether or not it gets a header.
  EXPECT_EQ(alloc2_->call(0).args[0], 3 * 24u);
  EXPECT_EQ(empty_->call(0).args[0], kOwner);
  EXPECT_EQ(empty_->call(0).args[1], 0x55u);
  // Record 0's two elements got headers (physical addresses); record 1's part asked for none.
  EXPECT_EQ(std::vector<uint32_t>({ld32(entry(0) + 12), ld32(entry(0) + 16), ld32(entry(0) + 20)}),
            (std::vector<uint32_t>{1, 0x1000, 0}));
  EXPECT_EQ(ld32(entry(0) + BufferHeaderEntry::kHeaderPtr), entry(0) + 12);
  EXPECT_EQ(ld32(entry(1) + 16), 0x2000u);
  EXPECT_EQ(ld32(entry(1) + BufferHeaderEntry::kElement), 1u);
  EXPECT_EQ(ld32(entry(1) + BufferHeaderEntry::kRecord), 0u);
  // The element and record words are zero as well, because the build writes them only for entries
  // that get a header.
  for (uint32_t off = 0; off < 24; off += 4) EXPECT_EQ(ld32(entry(2) + off), 0u) << off;
  uint32_t array = ld32(kSet + GeometrySet::kHeaders);
  EXPECT_EQ(call_this(BufferHeaders_Release, kSet, 1u, 2u), 8);
  ASSERT_EQ(release_->count(), 3u);
  EXPECT_EQ(release_->call(0).args[0], array + 12);
  EXPECT_EQ(release_->call(2).args[0], 0u);  // called for the empty entry too
  EXPECT_FALSE(heap_.live(array));
  EXPECT_EQ(ld32(kSet + GeometrySet::kHeaders), array);  // left as it was
}

// The entry's own record and element words choose the data, not its place in the array, and the
// source's kWantsHeader is not consulted.
TEST_F(BufferHeadersTest, InitEntryBuildsOnDemand) {
  call_this(BufferHeaders_Build, kSet, kOwner, 0u, 0u);
  // Entry 2 was left zero: it reads record 0, element 0.
  EXPECT_EQ(call_this(BufferHeaders_InitEntry, kSet, 2u), 4);
  EXPECT_EQ(c.g_eax, entry(2) + 12);
  EXPECT_EQ(ld32(entry(2) + 16), 0x1000u);
  EXPECT_EQ(ld32(entry(2) + BufferHeaderEntry::kHeaderPtr), entry(2) + 12);
  // Release is not called here, so the test gives the array back itself.
  heap_.free(ld32(kSet + GeometrySet::kHeaders));
}

// The build stores 0 in the set before it allocates and returns before the element loop, so a
// failure leaves neither an array nor a header.
TEST_F(BufferHeadersTest, FailedAllocationLeavesTheSetUnbuilt) {
  fake(guest_addr::SecondHeap_Alloc, "SecondHeap_Alloc").returns(0);
  call_this(BufferHeaders_Build, kSet, kOwner, 0u, 0u);
  EXPECT_EQ(ld32(kSet + GeometrySet::kHeaders), 0u);
  EXPECT_EQ(header_->count(), 0u);
}

}  // namespace buffer_headers_test
