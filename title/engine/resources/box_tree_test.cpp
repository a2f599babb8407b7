/*
 * Tests the tree walks that collect item indices into a growing word list, and the refit that
 * recomputes a tree's boxes from placed models. Nodes are built in guest memory, children before
 * parents, because a parent record stores an offset to its child. The box tests are fakes that
 * look only at a box's minimum x, so a marker value steers the walk, not geometry. The refit tests
 * reuse the builders and add fakes for the matrix and box routines, with results simple enough to
 * work out by hand.
 */
#include "title/engine/resources/box_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/lists/bounding_box.h"
#include "title/engine/resources/package_test_support.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace box_tree_test {

constexpr uint32_t kTree = 0x500000;
constexpr uint32_t kQuery = 0x510000;
constexpr uint32_t kList = 0x511000;
constexpr uint32_t kPoint = 0x511100;
constexpr float kMissMarker = 99.0f;  // a child box whose minimum x is this fails the test

// Holds one list and a run of nodes that only moves upward through next_, so building a node does
// not disturb the earlier ones.
class BoxTreeTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // One callback serves the three box routines: ecx is the box, and al gets 0 for a marked box
    // and 1 for another. The exact float comparison works because 99 is stored and loaded without
    // rounding.
    auto answer = [](GuestContext& g, const FakeCall& k) {
      g.set_al(ldf32(k.ecx + PackedBox::kMin) == kMissMarker ? 0 : 1);
    };
    overlaps_ = &fake(guest_addr::PackedBox_OverlapsBoundingBox, "overlaps").pops(4).does(answer);
    segment_ = &fake(guest_addr::PackedBox_IntersectsSegment, "segment").pops(8).does(answer);
    sphere_ = &fake(guest_addr::PackedBox_ContainsPoint, "sphere").pops(8).does(answer);
    // The clear covers the step as well, so the step has to be stored after it.
    guest_fill32(kList, 0, 4);
    st32(kList + WordList::kStep, 4);
    next_ = kTree;
  }
  // Node builders: nodes are laid out from kTree up.
  uint32_t leaf(uint8_t flags, std::vector<std::pair<uint16_t, uint8_t>> items) {
    const uint32_t at = next_;
    // A child count of 0 makes the node a leaf, whose 4-byte items start at +4; item 2, for
    // example, lies at +12.
    st8(at + BoxTreeNode::kChildCount, 0);
    st8(at + BoxTreeNode::kFlags, flags);
    st16(at + BoxTreeNode::kItemCount, static_cast<uint16_t>(items.size()));
    for (size_t j = 0; j < items.size(); ++j) {
      const uint32_t item = at + 4 + 4 * static_cast<uint32_t>(j);
      st16(item + BoxTreeItem::kIndex, items[j].first);
      st8(item + BoxTreeItem::kFlags, items[j].second);
    }
    // Nodes lie 0x100 bytes apart, room for (0x100 - 4) / 4 = 63 items; a longer leaf would run
    // into the next node.
    next_ += 0x100;
    return at;
  }
  uint32_t inner(uint8_t flags, std::vector<std::pair<uint32_t, float>> children) {
    const uint32_t at = next_;
    st8(at + BoxTreeNode::kChildCount, static_cast<uint8_t>(children.size()));
    st8(at + BoxTreeNode::kFlags, flags);
    for (size_t i = 0; i < children.size(); ++i) {
      const uint32_t record = at + 4 + BoxTreeChild::kSize * static_cast<uint32_t>(i);
      // The link is measured from the record, not from the node. Children lie lower, so it wraps
      // to a negative offset: a child at 0x500000 and a record at 0x500104 give 0xFFFFFEFC.
      st32(record + BoxTreeChild::kNode, children[i].first - record);
      put_floats(record + BoxTreeChild::kBox, {children[i].second, 0, 0, 1, 1, 1});
    }
    next_ += 0x100;
    return at;
  }
  std::vector<uint32_t> list() const {
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < lds32(kList + WordList::kCount); ++i)
      v.push_back(ld32(ld32(kList + WordList::kData) + 4 * static_cast<uint32_t>(i)));
    return v;
  }
  void free_list() {
    // The header keeps its old pointer after this, so a list that is used again must be cleared
    // first.
    if (ld32(kList + WordList::kData) != 0) heap_.free(ld32(kList + WordList::kData));
  }
  uint32_t next_ = 0;
  FakeGuestFunction* overlaps_ = nullptr;
  FakeGuestFunction* segment_ = nullptr;
  FakeGuestFunction* sphere_ = nullptr;
};

TEST_F(BoxTreeTest, TheSegmentWalkCollectsTheEnabledItemsOfReachedLeaves) {
  const uint32_t e = BoxTreeNode::kEnabled;
  const uint32_t l1 = leaf(e, {{3, 0x08}, {5, 0x00}, {7, 0x0C}});
  const uint32_t l2 = leaf(e, {{3, 0x08}});
  const uint32_t n = inner(e, {{l2, 0}});
  const uint32_t l3 = leaf(0, {{9, 0x08}});   // disabled: skipped although its box passes
  const uint32_t l4 = leaf(e, {{11, 0x08}});  // its box fails
  // The walk meets l1, then n with its child l2, then l3 and l4. Item 5 lacks bit 0x08 and is left
  // out, while 0x0C contains it and lets item 7 in.
  const uint32_t root = inner(e, {{l1, 0}, {n, 0}, {l3, 0}, {l4, kMissMarker}});
  put_floats(kQuery + SegmentQuery::kStart, {1, 2, 3, 1});
  EXPECT_EQ(call_std(BoxTree_CollectOnSegment, root, kQuery, kList), 0) << "cdecl";
  EXPECT_THAT(list(), ::testing::ElementsAre(3, 7, 3)) << "tree order, duplicates kept";
  // The five boxes are the four below the root and l2 below n. l3 is among them, so a box is
  // tested before the enabled flag of the node behind it.
  EXPECT_EQ(overlaps_->count(), 5u);
  EXPECT_EQ(segment_->count(), 4u) << "not after a failed overlap";
  EXPECT_EQ(overlaps_->call(0).args[0], kQuery + SegmentQuery::kBox);
  EXPECT_EQ(segment_->call(0).args[0], kQuery + SegmentQuery::kStart);
  EXPECT_EQ(segment_->call(0).args[1], kQuery + SegmentQuery::kDisplacement);
  free_list();
}

TEST_F(BoxTreeTest, TheSegmentTestRunsOnlyAfterTheBoxesOverlap) {
  const uint32_t l1 = leaf(BoxTreeNode::kEnabled, {{1, 0x08}});
  const uint32_t root = inner(BoxTreeNode::kEnabled, {{l1, kMissMarker}});
  call_std(BoxTree_CollectOnSegment, root, kQuery, kList);
  EXPECT_EQ(overlaps_->count(), 1u);
  EXPECT_EQ(segment_->count(), 0u);
  EXPECT_TRUE(list().empty());
}

TEST_F(BoxTreeTest, TheRootDecidesFirst) {
  const uint32_t l1 = leaf(BoxTreeNode::kEnabled, {{1, 0x08}});
  // The child would pass its box test and its flags, so the empty result comes from the root's
  // cleared flag alone.
  const uint32_t off = inner(0, {{l1, 0}});
  call_std(BoxTree_CollectOnSegment, off, kQuery, kList);
  EXPECT_TRUE(list().empty()) << "a disabled root yields nothing";
  const uint32_t root_leaf = leaf(BoxTreeNode::kEnabled, {{4, 0x08}, {6, 0x08}});
  call_std(BoxTree_CollectInSphere, root_leaf, kPoint, 0x40000000u, kList);
  EXPECT_THAT(list(), ::testing::ElementsAre(4, 6));
  // The sum covers both walks, so it also shows that the disabled root did not have its child's
  // box tested.
  EXPECT_EQ(sphere_->count() + overlaps_->count(), 0u) << "a leaf root has no box test";
  free_list();
}

TEST_F(BoxTreeTest, TheSphereWalk) {
  const uint32_t l1 = leaf(BoxTreeNode::kEnabled, {{1, 0x08}});
  const uint32_t l2 = leaf(BoxTreeNode::kEnabled, {{2, 0x08}});
  const uint32_t n = inner(BoxTreeNode::kEnabled, {{l2, 0}});
  const uint32_t root = inner(BoxTreeNode::kEnabled, {{l1, kMissMarker}, {n, 0}});
  EXPECT_EQ(call_std(BoxTree_CollectInSphere, root, kPoint, 0x40000000u, kList), 0);
  EXPECT_THAT(list(), ::testing::ElementsAre(2));
  ASSERT_EQ(sphere_->count(), 3u);
  EXPECT_EQ(sphere_->call(0).args[0], kPoint);
  EXPECT_EQ(sphere_->call(0).args[1], 0x40000000u);
  free_list();
}

TEST_F(BoxTreeTest, TheListGrowsByWholeSteps) {
  std::vector<std::pair<uint16_t, uint8_t>> items;
  // Nine items with a step of 4 need three growths, to a capacity of 4, 8 and then 12.
  for (uint16_t i = 0; i < 9; ++i) items.push_back({i, 0x08});
  const uint32_t root = leaf(BoxTreeNode::kEnabled, items);
  call_std(BoxTree_CollectInSphere, root, kPoint, 0u, kList);
  EXPECT_EQ(lds32(kList + WordList::kCount), 9);
  EXPECT_EQ(lds32(kList + WordList::kCapacity), 12);
  EXPECT_EQ(list().back(), 8u);
  // The block must go before the header is cleared, since the header has the only pointer to it.
  free_list();

  guest_fill32(kList, 0, 4);  // step 0: one element at a time instead of an endless loop
  call_std(BoxTree_CollectInSphere, root, kPoint, 0u, kList);
  EXPECT_EQ(lds32(kList + WordList::kCount), 9);
  EXPECT_EQ(lds32(kList + WordList::kCapacity), 9);
  free_list();
}

TEST_F(BoxTreeTest, AFailedResizeDropsTheWord) {
  // Makes each resize return null, so neither item finds room. No block exists afterwards, hence
  // no free_list at the end.
  realloc_->returns(0).does(nullptr);
  const uint32_t root = leaf(BoxTreeNode::kEnabled, {{4, 0x08}, {6, 0x08}});
  call_std(BoxTree_CollectInSphere, root, kPoint, 0u, kList);
  EXPECT_EQ(lds32(kList + WordList::kCount), 0) << "nothing written through a null block";
  EXPECT_EQ(lds32(kList + WordList::kCapacity), 0);
}

// --- placement matrix and refit
// ---------------------------------------------------------------------

constexpr uint32_t kSection = 0x520000;
constexpr uint32_t kPlacements = 0x521000;
constexpr uint32_t kRoot = 0x522000;
constexpr uint32_t kEntries = 0x523000;
constexpr uint32_t kModels = 0x524000;
constexpr uint32_t kOut = 0x525000;
constexpr uint32_t kMatrix = 0x525100;

class BoxTreeRefitTest : public BoxTreeTest {
 protected:
  void SetUp() override {
    BoxTreeTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    rotation_ = &fake(guest_addr::BuildRotationMatrix, "BuildRotationMatrix")
                     .pops(8)
                     .does([this](GuestContext&, const FakeCall& k) {
                       // The matrix is read when the call comes, so a test can still change
                       // rotation_matrix_ after SetUp.
                       for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, rotation_matrix_[i]);
                     });
    // The box transform: each corner moved by the matrix's translation row.
    fake(guest_addr::Aabb_Transform, "Aabb_Transform").pops(4).does(fake_box_translate);
    fake(guest_addr::BoundingBox_Union, "BoundingBox_Union").pops(4).does(fake_box_union);
    fake(guest_addr::PackedBox_FromBoundingBox, "PackedBox_FromBoundingBox")
        .pops(4)
        .does([](GuestContext&, const FakeCall& k) {
          // The full box has two groups of four floats, the packed one two groups of three: the
          // maximum moves from +16 to +12 and each fourth float is dropped.
          guest_copy(k.ecx, k.args[0], 12);
          guest_copy(k.ecx + 12, k.args[0] + 16, 12);
        });
    // This link and the table link below hold the distance from the field itself to the target,
    // not an address.
    st32(kSection + Section::kPlacements, kPlacements - (kSection + Section::kPlacements));
    st16(kRoot + PackageDataRoot::kObjectEntries + 0, 2);
    st16(kRoot + PackageDataRoot::kObjectEntries + 2, 2);
    st32(kRoot + PackageDataRoot::kObjectEntries + 4,
         kEntries - (kRoot + PackageDataRoot::kObjectEntries + 4));
    model(0, 0x07000001, {-1, -1, -1}, {1, 1, 1});
    model(1, 0x07000002, {0, 0, 0}, {2, 4, 6});
  }
  void model(uint32_t k, uint32_t id, std::array<float, 3> lo, std::array<float, 3> hi) {
    const uint32_t object = kModels + 0x100 * k;
    put_words(kEntries + 20 * k, {id, 0, 0, object, 0});
    put_floats(object + ModelEntry::kBox, {lo[0], lo[1], lo[2], 0, hi[0], hi[1], hi[2], 0});
  }
  void placement(uint32_t index, uint32_t id, std::array<float, 3> at) {
    const uint32_t p = kPlacements + PlacementRecord::kSize * index;
    put_floats(p + PlacementRecord::kPosition, {at[0], at[1], at[2]});
    // The angles do not affect the boxes while the fake rotation yields the identity. With a scale
    // of 1, a placed box is the model's box shifted by the position.
    put_floats(p + PlacementRecord::kAngles, {0.5f, 0.25f, 0.125f});
    put_floats(p + PlacementRecord::kScale, {1, 1, 1});
    st32(p + PlacementRecord::kEntryId, id);
  }
  // A box turned inside out, so that the first union takes over both corners of the box it is
  // joined with.
  void inverted_out() { put_floats(kOut, {1e30f, 1e30f, 1e30f, 0, -1e30f, -1e30f, -1e30f, 0}); }
  float rotation_matrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  FakeGuestFunction* rotation_ = nullptr;
};

TEST_F(BoxTreeRefitTest, PlacementMatrixIsRotationTimesScaleAtThePosition) {
  // A quarter turn with unequal scales tells the order of the product. The 1 in column 1 takes the
  // y scale and becomes 3, the -1 in column 0 takes the x scale and becomes -2; the other order
  // would give 2 and -3.
  const float r[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::copy(r, r + 16, rotation_matrix_);
  const uint32_t p = kPlacements;
  put_floats(p + PlacementRecord::kPosition, {10, 20, 30});
  put_floats(p + PlacementRecord::kAngles, {0.5f, 0.25f, 0.125f});
  put_floats(p + PlacementRecord::kScale, {2, 3, 4});
  EXPECT_EQ(call_this(SectionPlacement_BuildMatrix, p, kMatrix), 4);
  EXPECT_EQ(c.g_eax, kMatrix);
  EXPECT_THAT(floats_at(kMatrix, 16),
              ::testing::ElementsAre(0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 4, 0, 10, 20, 30, 1));
  ASSERT_EQ(rotation_->count(), 1u);
  EXPECT_EQ(rotation_->call(0).args[1], 6u);
  EXPECT_THAT(floats_at(rotation_->call(0).args[0], 3),
              ::testing::ElementsAre(0.5f, 0.25f, 0.125f));
}

TEST_F(BoxTreeRefitTest, ALeafRefitsToTheUnionOfItsPlacedModels) {
  placement(0, 0x07000001, {10, 0, 0});
  placement(1, 0x07000002, {0, 10, 0});
  placement(2, 0x07000099, {50, 50, 50});                // not in the table: nothing
  const uint32_t l = leaf(0, {{0, 0}, {1, 0}, {2, 0}});  // flags are not tested
  inverted_out();
  EXPECT_EQ(call_this(BoxTree_Refit, kSection, l, kRoot, kOut), 12);
  // The first model, moved by 10 in x, spans (9, -1, -1) to (11, 1, 1); the second, moved by 10 in
  // y, spans (0, 10, 0) to (2, 14, 6). The union takes the outer value on each axis.
  EXPECT_THAT(floats_at(kOut, 8), ::testing::ElementsAre(0, -1, -1, 0, 11, 14, 6, 0));
}

TEST_F(BoxTreeRefitTest, ChildBoxesGrowFromTheirStoredContents) {
  placement(0, 0x07000001, {10, 0, 0});
  const uint32_t l = leaf(BoxTreeNode::kEnabled, {{0, 0x08}});
  const uint32_t root = inner(BoxTreeNode::kEnabled, {{l, 0}});  // stored box (0,0,0)-(1,1,1)
  inverted_out();
  call_this(BoxTree_Refit, kSection, root, kRoot, kOut);
  const uint32_t record_box = root + BoxTreeNode::kRecords + BoxTreeChild::kBox;
  // The placed model starts at x = 9, yet the minimum stays 0: the refit joins the model with the
  // stored box and does not shrink it.
  EXPECT_THAT(floats_at(record_box, 6), ::testing::ElementsAre(0, -1, -1, 11, 1, 1));
  EXPECT_THAT(floats_at(kOut, 8), ::testing::ElementsAre(0, -1, -1, 0, 11, 1, 1, 0));
  // Inverted again so that the second result cannot lean on what the first refit left in the
  // output box.
  inverted_out();
  call_this(BoxTree_Refit, kSection, root, kRoot, kOut);
  EXPECT_THAT(floats_at(record_box, 6), ::testing::ElementsAre(0, -1, -1, 11, 1, 1))
      << "a second refit over the same data gives the same boxes";
}

}  // namespace box_tree_test
