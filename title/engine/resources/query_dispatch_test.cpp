/*
 * Runs the three package queries on a small package laid out by hand in guest memory, with fakes
 * standing in for the guest routines they call. The base fixture lays out four cells, two objects
 * and the entry objects behind them, all sharing one handler table. A test fills the query record
 * at a fixed address, calls the method and checks which handlers were asked, in what order and in
 * whose frame. Because the queries rewrite that record between asks, the handler fakes copy its
 * fields at the moment of the call. Expected values follow from the objects' translations, (10, 2,
 * 0) and (20, 2, 0), with no rotation.
 */
#include "title/engine/resources/query_dispatch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/resources/package_test_support.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace query_dispatch_test {

constexpr uint32_t kPackage = 0x500000;
constexpr uint32_t kFile = 0x501000;
constexpr uint32_t kRoot = 0x502000;
constexpr uint32_t kSections = 0x503000;
constexpr uint32_t kObjectEntries = 0x504000;
constexpr uint32_t kSection = 0x510000;
constexpr uint32_t kObjects = 0x520000;
constexpr uint32_t kHits = 0x521000;
constexpr uint32_t kEntryObjects =
    0x530000;  // entry object n at + 0x1000 n; its tag handler at +0x100
// Entry object 8 would fall on this address (0x530000 + 0x8000), so that number must stay unused.
constexpr uint32_t kHandlerTable = 0x538000;
constexpr uint32_t kQuery = 0x540000;
constexpr uint32_t kFrame = 0x541000;
// The fake for virtual slot n sits at this base + 16 n, so slot 9 is at 0x5F0090.
constexpr uint32_t kSlotFakes = 0x5F0000;

uint32_t entry_object(uint32_t n) { return kEntryObjects + 0x1000 * n; }

// By default all six entries carry tag 0, the box tests pass and the handlers return 0, so a test
// needs to change only the condition it is about.
class QueryDispatchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_package_section(kPackage, kFile, kRoot, kSections, kSection, 0x06000001);
    // The keys equal the words written to the objects' kEntry below, which leads object 0 to entry
    // object 10 and object 1 to entry object 11.
    put_object_entries(kRoot, kObjectEntries,
                       {{0x07000001, entry_object(10)}, {0x07000002, entry_object(11)}});
    // The segment query sizes its cell list from this count.
    st32(kSection + Section::kCellCount, 4);
    st32(kPackage + Package::kObjectCount, 2);
    st32(kPackage + Package::kObjectData, kObjects);
    st32(kPackage + Package::kHitData, kHits);
    for (uint32_t j = 0; j < 2; ++j) {
      const uint32_t o = kObjects + PackageObject::kSize * j;
      // Identity rotation with the translation in the last row. The differing x, 10 and 20, shows
      // in the results whose frame was used.
      put_floats(o, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10.0f * (j + 1), 2, 0, 1});
      st32(o + PackageObject::kEntry, 0x07000001 + j);
    }
    // Entry objects 0-3 belong to cells 0-3, 10 and 11 to the objects; all queryable, tag 0.
    for (uint32_t n : {0u, 1u, 2u, 3u, 10u, 11u}) {
      const uint32_t e = entry_object(n);
      // The entry and its tag handler at +0x100 share one table, so either can be called, and the
      // address a fake sees as this tells which one was chosen.
      put_object(e, kHandlerTable);
      put_object(e + 0x100, kHandlerTable);
      st32(e + kEntryFlags, kEntryQueryable);
      // A mask private to these tests and read by the selector fake below: bit t set means the
      // entry has tag t.
      st8(e + 64, 0x01);
    }
    put_vtable(kHandlerTable, {0, 0, 0, 0, 0, 0, 0, 0, 0, kSlotFakes + 9 * 16, kSlotFakes + 10 * 16,
                               kSlotFakes + 11 * 16});
    // The bytes popped must match the arguments the dispatch pushes: three words for a segment,
    // one for a point, four for a volume.
    segment_slot_ = &fake(kSlotFakes + 9 * 16, "slot 9").pops(12).returns(0);
    point_slot_ = &fake(kSlotFakes + 10 * 16, "slot 10").pops(4).returns(0);
    volume_slot_ = &fake(kSlotFakes + 11 * 16, "slot 11").pops(16).returns(0);
    fake(guest_addr::Package_FindEntry92, "Package_FindEntry92")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          g.g_eax = k.args[0] < 4 ? entry_object(k.args[0]) : 0;
        });
    // The selector: tag t = its low byte when the entry has it (handler at +0x100), else none.
    fake(guest_addr::TagSelector_Resolve, "TagSelector_Resolve")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          // The argument is the address of the word that holds the entry, so a match is reported
          // by overwriting that word. With no match it stays as it was, which is how the entry
          // itself can become the handler.
          const uint32_t e = ld32(k.args[0]);
          if ((ld32(k.ecx + 4) & 0x1000) != 0) {
            g.g_eax = 1;
          } else if ((ld8(e + 64) & (1u << (ld32(k.ecx) & 0xFF))) != 0) {
            st32(k.args[0], e + 0x100);
            g.g_eax = 1;
          } else {
            g.g_eax = 0;
          }
        });
    fake(guest_addr::Matrix4_Transpose, "Matrix4_Transpose")
        .pops(4)
        .does([](GuestContext&, const FakeCall& k) {
          // Copies words from one matrix to another; source and target must not overlap, or later
          // reads would see values already swapped.
          for (uint32_t i = 0; i < 4; ++i)
            for (uint32_t j = 0; j < 4; ++j)
              st32(k.args[0] + 16 * i + 4 * j, ld32(k.ecx + 16 * j + 4 * i));
        });
    overlaps_ = &fake(guest_addr::Aabb_Overlaps, "Aabb_Overlaps").pops(4).returns(1);
    fake(guest_addr::Aabb_IntersectsSegment, "Aabb_IntersectsSegment").pops(8).returns(1);
    contains_ = &fake(guest_addr::Aabb_ContainsPoint, "Aabb_ContainsPoint").pops(8).returns(1);
    fake(guest_addr::Segment_UpdateLocalBounds, "Segment_UpdateLocalBounds");
    record_hit_ = &fake(guest_addr::Segment_SetHitObject, "Segment_SetHitObject").pops(4);
    // The box-tree queries put objects 1 and 0 in the hit list.
    on_segment_ = &fake(guest_addr::BoxTree_CollectOnSegment, "BoxTree_CollectOnSegment")
                       .does([](GuestContext&, const FakeCall& k) {
                         st32(k.args[2] + 8, 2);
                         st32(kHits, 1);
                         st32(kHits + 4, 0);
                       });
    in_sphere_ = &fake(guest_addr::BoxTree_CollectInSphere, "BoxTree_CollectInSphere")
                      .does([](GuestContext&, const FakeCall& k) {
                        // The list is the fourth argument here, because the sphere call passes the
                        // radius ahead of it.
                        st32(k.args[3] + 8, 2);
                        st32(kHits, 1);
                        st32(kHits + 4, 0);
                      });
    // Cell links and trees: cell c's object block and tree at 0x550000 + 0x100 c.
    for (uint32_t cell = 0; cell < 4; ++cell) {
      const uint32_t r = kSection + Section::kCells + SectionCell::kSize * cell;
      st32(r + SectionCell::kEntry, cell);
      const uint32_t block = 0x550000 + 0x100 * cell;
      // Links are stored as target minus the address of the field itself. Cell 2 gets its block at
      // 0x550200 and its tree at 0x550280.
      st32(r + SectionCell::kObjectBlock, block - (r + SectionCell::kObjectBlock));
      st32(block + CellObjects::kTree, (block + 0x80) - (block + CellObjects::kTree));
    }
  }
  // Kept so that tests can replace a default answer or read the recorded calls.
  FakeGuestFunction *segment_slot_, *point_slot_, *volume_slot_, *overlaps_, *contains_,
      *record_hit_, *on_segment_, *in_sphere_;
};

// --- segment
// ---------------------------------------------------------------------------------------

class SegmentDispatchTest : public QueryDispatchTest {
 protected:
  void SetUp() override {
    QueryDispatchTest::SetUp();
    // The list is read when the fake is called, not when it is set up, so a test can change
    // cells_list_ between two runs.
    cells_ = &fake(guest_addr::Section_CollectCellsOnSegment, "cells")
                  .pops(12)
                  .does([this](GuestContext& g, const FakeCall& k) {
                    // Copied during the call, because the address points into the query's scratch
                    // block.
                    end_ = floats_at(k.args[1], 4);
                    for (size_t i = 0; i < cells_list_.size(); ++i)
                      st16(k.args[2] + 2 * static_cast<uint32_t>(i), cells_list_[i]);
                    g.g_eax = static_cast<uint32_t>(cells_list_.size());
                  });
    put_floats(kQuery + SegmentQueryRecord::kStart, {11, 5, 0, 1});
    put_floats(kQuery + SegmentQueryRecord::kDirection, {1, 2, 3, 0});
    // The first eight floats of the record are the local start and direction. They are copied at
    // each ask, since the next ask overwrites them.
    segment_slot_->does([this](GuestContext&, const FakeCall& k) {
      asked_.push_back({k.ecx, floats_at(kQuery, 8)});
    });
  }
  // Hands back what call_this reports, which the tests compare with 12, the size of the three
  // arguments.
  int run() { return call_this(Package_SegmentQuery, kPackage, 0u, kQuery, 0u); }
  struct Asked {
    uint32_t handler;
    std::vector<float> local;
  };
  std::vector<uint16_t> cells_list_ = {0, 1};
  std::vector<float> end_;
  std::vector<Asked> asked_;
  FakeGuestFunction* cells_ = nullptr;
};

TEST_F(SegmentDispatchTest, CellsThenTheirObjectsInTheObjectsFrames) {
  EXPECT_EQ(run(), 12);
  EXPECT_THAT(end_, ::testing::ElementsAre(12, 7, 3, 1)) << "the segment's end P + D";
  EXPECT_EQ(cells_->call(0).ecx, kSection);
  // Two cells with one entry and two objects each make six asks. The objects appear again for the
  // second cell, as nothing removes repeats.
  ASSERT_EQ(asked_.size(), 6u);  // per cell: its entry, then objects 1 and 0
  EXPECT_EQ(asked_[0].handler, entry_object(0) + 0x100);
  EXPECT_THAT(asked_[0].local, ::testing::ElementsAre(11, 5, 0, 1, 1, 2, 3, 0))
      << "P and D as they are";
  EXPECT_EQ(asked_[1].handler, entry_object(11) + 0x100);
  const std::vector<float>& local = asked_[1].local;
  EXPECT_THAT(std::vector<float>(local.begin(), local.begin() + 3),
              ::testing::ElementsAre(11 - 20, 3, 0))
      << "P - T in object 1's frame";
  // Worked out: -9 * 20 + 3 * 2 + 0 + 1 = -173.
  EXPECT_EQ(local[3], (11.0f - 20) * 20 + 3 * 2 + 0 + 1.0f)
      << "w: (P - T, 1) by the transposed row";
  EXPECT_THAT(std::vector<float>(local.begin() + 4, local.begin() + 7),
              ::testing::ElementsAre(1, 2, 3));
  EXPECT_EQ(asked_[2].handler, entry_object(10) + 0x100);
  EXPECT_EQ(asked_[3].handler, entry_object(1) + 0x100);
  EXPECT_EQ(on_segment_->call(0).args[0], 0x550080u);
  EXPECT_EQ(on_segment_->call(0).args[2], kPackage + Package::kHits);
  EXPECT_EQ(segment_slot_->call(0).args[0], kQuery);
  // The handlers answer 0 here, so no hit object may be set.
  EXPECT_EQ(record_hit_->count(), 0u);
}

TEST_F(SegmentDispatchTest, ARecordedHitWithTheStopByteEndsTheQuery) {
  // Turns all six asks into hits. The stop byte is still clear, so the query must run to its end.
  segment_slot_->returns(1);
  EXPECT_EQ(run(), 12);
  EXPECT_EQ(record_hit_->count(), 6u) << "without the stop byte every hit is recorded";
  record_hit_->clear();
  asked_.clear();
  // Sets the byte from inside the call that records the hit, which pins down that the query reads
  // it afterwards. The run then ends at cell 0's entry, before that cell's objects and before cell
  // 1.
  record_hit_->does(
      [](GuestContext&, const FakeCall& k) { st8(k.ecx + SegmentQueryRecord::kStop, 1); });
  run();
  EXPECT_EQ(asked_.size(), 1u);
  ASSERT_EQ(record_hit_->count(), 1u);
  EXPECT_EQ(record_hit_->call(0).args[0], kPackage);
}

TEST_F(SegmentDispatchTest, FiltersOnEntriesAndObjects) {
  // Drops the entry alone: object 1 must still be asked through cell 0.
  st32(entry_object(0) + kEntryFlags, 0);               // cell 0's entry not queryable
  st8(entry_object(10) + 64, 0x02);                     // object 0's entry lacks tag 0
  // The low byte is 0, so the fake still looks for tag 0, while the whole word differs from 0 and
  // the rule that lets unmatched entries answer does not apply.
  st32(kQuery + SegmentQueryRecord::kSelector, 0x100);  // a selector word that is not 0: tag 0
  run();
  std::vector<uint32_t> handlers;
  for (const auto& a : asked_) handlers.push_back(a.handler);
  // Cell 0 gives object 1 only, and cell 1 gives its entry and object 1. Object 0 is left out both
  // times.
  EXPECT_THAT(handlers, ::testing::ElementsAre(entry_object(11) + 0x100, entry_object(1) + 0x100,
                                               entry_object(11) + 0x100));
  asked_.clear();
  st32(kQuery + SegmentQueryRecord::kSelector + 4, QuerySelector::kAskUnmatched);
  // Cell 2 is used because cell 0's entry is still marked not queryable from the first half.
  cells_list_ = {2};
  run();
  handlers.clear();
  for (const auto& a : asked_) handlers.push_back(a.handler);
  EXPECT_THAT(handlers, ::testing::ElementsAre(entry_object(2) + 0x100, entry_object(11) + 0x100,
                                               entry_object(10)))
      << "flag bit 0: the entry without the tag is asked itself";
}

TEST_F(SegmentDispatchTest, SkipObjectsLimitsTheQueryToCells) {
  st32(kQuery + SegmentQueryRecord::kSelector + 4, QuerySelector::kSkipObjects);
  run();
  EXPECT_EQ(asked_.size(), 2u);
  // The flag has to prevent the tree search itself, not just the asks that would follow it.
  EXPECT_EQ(on_segment_->count(), 0u);
}

TEST_F(SegmentDispatchTest, NoSectionNoQuery) {
  // With no file the package has no section, and the query must return before it collects cells.
  st32(kPackage + Package::kFile, 0);
  run();
  EXPECT_EQ(cells_->count(), 0u);
  EXPECT_TRUE(asked_.empty());
}

// --- point
// -----------------------------------------------------------------------------------------

TEST_F(QueryDispatchTest, PointQueryAsksTheCellAndTheObjectsInTheirFrames) {
  fake(guest_addr::PlaneTree_FindLeaf, "PlaneTree_FindLeaf").pops(16).returns(3);
  st32(entry_object(3) + kEntryFlags,
       0);  // the point query asks a cell entry that is not queryable
  put_floats(kQuery + PointQuery::kPoint, {25, 4, 1, 1});
  put_floats(kQuery + PointQuery::kLowY, {-1, 6});
  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t block = kQuery + PointQuery::kResults + PointQuery::kResultSize * j;
    // Each block gets three vectors with w = 9 and a y value of 5, 6, 7 or 8. The odd w shows
    // afterwards whether a vector was moved, since moving replaces it.
    put_floats(block, {1, 1, 1, 9, 2, 2, 2, 9, 3, 3, 3, 9, 5.0f + j});
  }
  std::vector<std::vector<float>> seen;
  std::vector<uint32_t> handlers;
  fake(kSlotFakes + 10 * 16, "slot 10").pops(4).does([&](GuestContext& g, const FakeCall& k) {
    // Two records per call, the point and then the y bounds, so call n is found at seen[2n] and
    // seen[2n + 1].
    seen.push_back(floats_at(kQuery, 3));
    handlers.push_back(k.ecx);
    seen.push_back(floats_at(kQuery + PointQuery::kLowY, 2));
    // Object 1 alone reports results, so blocks 0 and 2 must move by its translation only.
    g.g_eax = k.ecx == entry_object(11) + 0x100 ? 0x5 : 0;  // blocks 0 and 2
  });
  EXPECT_EQ(call_this(Package_PointQuery, kPackage, kQuery), 4);
  ASSERT_EQ(seen.size(), 6u);
  // Objects come in array order, 0 then 1, because the point query does not use the hit list.
  EXPECT_THAT(handlers, ::testing::ElementsAre(entry_object(3) + 0x100, entry_object(10) + 0x100,
                                               entry_object(11) + 0x100));
  EXPECT_THAT(seen[2], ::testing::ElementsAre(15, 2, 1)) << "object 0's frame: point - T";
  EXPECT_THAT(seen[3], ::testing::ElementsAre(-3, 4)) << "y bounds - T.y";
  EXPECT_THAT(seen[4], ::testing::ElementsAre(5, 2, 1)) << "object 1's frame";
  // The query's own fields are back in world coordinates.
  EXPECT_THAT(floats_at(kQuery + PointQuery::kPoint, 3), ::testing::ElementsAre(25, 4, 1));
  // Both objects shift the bounds by -2 and back, so a missing second shift would show here.
  EXPECT_THAT(floats_at(kQuery + PointQuery::kLowY, 2), ::testing::ElementsAre(-1, 6));
  const uint32_t b0 = kQuery + PointQuery::kResults;
  EXPECT_THAT(floats_at(b0, 4), ::testing::ElementsAre(21, 3, 1, 1)) << "block 0 moved by object 1";
  // Shifted down and up by 2 for both objects, and the fake handler never writes it, so it ends
  // where it began.
  EXPECT_EQ(ldf32(b0 + PointQuery::kResultY), 5.0f);
  EXPECT_THAT(floats_at(b0 + PointQuery::kResultSize, 4), ::testing::ElementsAre(1, 1, 1, 9))
      << "block 1 not in the answer";
  // The third vector of block 2: (3, 3, 3) + (20, 2, 0), with w taken from the translation.
  EXPECT_THAT(floats_at(b0 + 2 * PointQuery::kResultSize + 32, 4),
              ::testing::ElementsAre(23, 5, 3, 1));
  // The box tested: x and z widened by 1, y between the bounds.
  EXPECT_THAT(floats_at(overlaps_->call(0).args[0], 8),
              ::testing::ElementsAre(24, -1, 0, 0, 26, 6, 2, 0));
}

// --- volume
// ----------------------------------------------------------------------------------------

TEST_F(QueryDispatchTest, VolumeQueryAsksTheCellsAndTheFirstCellsObjects) {
  // Both ways of finding cells are faked, so the call counts show which one the mode byte chose.
  auto& leaf = fake(guest_addr::Section_FindLeaf, "Section_FindLeaf").pops(4).returns(2);
  auto& sphere = fake(guest_addr::Section_CollectCellsInSphere, "sphere")
                     .pops(12)
                     .does([](GuestContext& g, const FakeCall& k) {
                       // The list holds 32-bit cell numbers, where the segment query's list holds
                       // 16-bit ones.
                       st32(k.args[2], 1);
                       st32(k.args[2] + 4, 3);
                       g.g_eax = 2;
                     });
  // Values from 100 up cannot be mistaken for an object's matrix.
  for (uint32_t i = 0; i < 16; ++i) stf32(kFrame + 4 * i, 100.0f + i);
  // The bits of 2.0f, written as a word because the query passes the radius on unread.
  st32(kQuery + VolumeQuery::kRadius, 0x40000000);
  std::vector<std::vector<uint32_t>> seen;
  volume_slot_->does([&](GuestContext&, const FakeCall& k) {
    // Records the handler, the position, the first word of the frame's last row and the flags,
    // which are the fourth argument.
    seen.push_back({k.ecx, ld32(kQuery + VolumeQuery::kPosition),
                    ld32(kQuery + VolumeQuery::kFrame + 48), k.args[3]});
  });
  // Marks object 0 only; object 1 must keep the caller's flags unchanged.
  st8(kObjects + PackageObject::kFlags, 0x4);
  EXPECT_EQ(call_this(Package_VolumeQuery, kPackage, kFrame, kQuery, 0x10u), 12);
  EXPECT_EQ(leaf.count(), 1u);
  EXPECT_EQ(sphere.count(), 0u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_THAT(seen[0], ::testing::ElementsAre(entry_object(2) + 0x100, 0xFFFFFFFFu,
                                              ld32(kFrame + 48), 0x10u));
  // Object 1 is first in the hit list, so it has position 0 although its index is 1.
  EXPECT_THAT(seen[1], ::testing::ElementsAre(entry_object(11) + 0x100, 0u,
                                              ld32(kObjects + 156 + 48), 0x10u));
  EXPECT_THAT(seen[2],
              ::testing::ElementsAre(entry_object(10) + 0x100, 1u, ld32(kObjects + 48), 0x12u))
      << "byte +144 bit 2 adds flag bit 1";
  EXPECT_EQ(in_sphere_->call(0).args[0], 0x550280u) << "cell 2's tree";
  EXPECT_EQ(in_sphere_->call(0).args[2], 0x40000000u);

  // Only the local record is cleared. The fakes keep their counts, so the second run's tree search
  // is call 1 below.
  seen.clear();
  st8(kQuery + VolumeQuery::kMode, VolumeQuery::kModeSphere);
  // The tree still delivers both objects, so this shows that the box test after it is what turns
  // them away.
  contains_->returns(0);
  call_this(Package_VolumeQuery, kPackage, kFrame, kQuery, 0u);
  EXPECT_EQ(sphere.count(), 1u);
  ASSERT_EQ(seen.size(), 2u) << "cells 1 and 3; no object contains the centre";
  EXPECT_EQ(seen[1][0], entry_object(3) + 0x100);
  EXPECT_EQ(in_sphere_->call(1).args[0], 0x550180u) << "the first listed cell's tree";
}

}  // namespace query_dispatch_test
