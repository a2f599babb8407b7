/*
 * Runs the section's spatial queries on a section laid out by hand in guest memory, with the plane
 * tree and the portal measure replaced by fakes. A test sets the link groups of the cell that the
 * leaf fake answers and the measure of each portal, calls a query, and checks EAX, the out array
 * and the calls the fakes recorded. The fakes pop their own stack arguments as the real callees
 * would, and the number returned by call_this is the bytes the query itself popped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/resources/section.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"

namespace section_queries_test {

constexpr uint32_t kSection = 0x500000;
constexpr uint32_t kTree = 0x540000;
constexpr uint32_t kPortals = 0x550000;
constexpr uint32_t kLinks = 0x560000;
constexpr uint32_t kPoint = 0x570000;
constexpr uint32_t kOut = 0x570100;

class SectionQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Self-relative fields hold the target's address minus the field's own address, so the offset
    // must be computed from the field and not from the start of the section.
    st32(kSection + Section::kPlaneTree, kTree - (kSection + Section::kPlaneTree));
    st32(kSection + Section::kPortals, kPortals - (kSection + Section::kPortals));
    // Matches the six entries of measures_; a higher count would make the measure fake's at()
    // throw.
    st32(kSection + Section::kPortalCount, 6);
    stf32(guest_data::LargeDistanceSentinel, 1000.0f);
    // Pops 16 because the point goes in by value as four words. The answer 2 is why the tests
    // below give their groups to cell 2.
    leaf_ = &fake(guest_addr::PlaneTree_FindLeaf, "PlaneTree_FindLeaf").pops(16).returns(2);
    measure_ = &fake(guest_addr::ShapeQuery_Run, "ShapeQuery_Run")
                    .pops(8)
                    .does([this](GuestContext& g, const FakeCall& k) {
                      // The portal index is recovered from the this pointer, so kPortals + 3 *
                      // kSize gives measures_[3]. The result goes on the x87 stack, where
                      // portal_measure pops it.
                      g.fpush(measures_.at((k.ecx - kPortals) / PortalRecord::kSize));
                    });
    put_floats(kPoint, {1, 2, 3, 0.5f});  // every word differs: a swap shows
  }
  // Cell `cell`'s link groups {neighbour, portals...}.
  void groups(uint32_t cell, std::vector<std::vector<int16_t>> list) {
    const uint32_t r = kSection + Section::kCells + SectionCell::kSize * cell;
    // The links offset is relative to its field inside the cell record. Each call writes from the
    // start of kLinks, so a test can give groups to one cell at a time.
    st32(r + SectionCell::kLinks, kLinks - (r + SectionCell::kLinks));
    uint32_t n = 0;
    for (const auto& g : list) {
      for (size_t j = 1; j < g.size(); ++j, ++n) {
        const uint32_t link = kLinks + CellLink::kSize * n;
        st16(link + CellLink::kNeighbour, static_cast<uint16_t>(g[0]));
        st16(link + CellLink::kPortal, static_cast<uint16_t>(g[j]));
        // Only the first link of a group holds the number of links behind it: {5, 0, 1, 3} has
        // size 4, so it stores 2. The others get 0xEE, which would throw the walk far off if a
        // query read the field from them.
        st8(link + CellLink::kFurther, j == 1 ? static_cast<uint8_t>(g.size() - 2) : 0xEE);
      }
    }
    // The count is in links, not in groups, since the query steps its index by whole groups until
    // it reaches this number.
    st32(r + SectionCell::kLinkCount, n);
  }
  uint32_t sphere(float radius) {
    EXPECT_EQ(call_this(Section_CollectCellsInSphere, kSection, kPoint, radius, kOut), 12);
    return c.g_eax;
  }
  std::vector<int32_t> out(uint32_t n) {
    std::vector<int32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(lds32(kOut + 4 * i));
    return v;
  }
  // The plane tree's segment walk, answering `count`; the nine stack words it was handed (both
  // points by value, then out) go to walk_words_.
  FakeGuestFunction& fake_segment_walk(uint32_t count) {
    // Emptied for each new fake, as the handler appends and a second walk would otherwise add to
    // the words of the first.
    walk_words_.clear();
    return fake(guest_addr::PlaneTree_WalkSegmentDefault, "walk")
        .pops(36)
        .returns(count)
        .does([this](GuestContext&, const FakeCall& k) {
          // The word at esp is the return address, so the arguments start 4 bytes above it.
          for (uint32_t i = 0; i < 9; ++i) walk_words_.push_back(ld32(k.esp + 4 + 4 * i));
        });
  }
  std::vector<uint32_t> walk_words_;
  // Measure of each portal by index. Tests may replace the values after SetUp, because the fake
  // reads this member at each call.
  std::vector<double> measures_ = {3.0, 1.0, 0.5, 2.0, 1.5, 0.1};
  FakeGuestFunction* leaf_ = nullptr;
  FakeGuestFunction* measure_ = nullptr;
};

TEST_F(SectionQueriesTest, TheSphereReachesNeighboursThroughPortalsWithinTheRadius) {
  // Four groups of six links in all. The group with neighbour -1 is skipped without a measure,
  // although its portal 2 measures 0.5 and would be within the radius.
  groups(2, {{5, 0, 1, 3}, {-1, 2}, {6, 3}, {7, 4}});
  EXPECT_EQ(sphere(2.0f), 3u);
  EXPECT_THAT(out(3), ::testing::ElementsAre(2, 5, 7));
  EXPECT_EQ(leaf_->call(0).ecx, kTree);
  EXPECT_THAT(
      std::vector<uint32_t>(leaf_->call(0).args, leaf_->call(0).args + 4),
      ::testing::ElementsAre(ld32(kPoint), ld32(kPoint + 4), ld32(kPoint + 8), ld32(kPoint + 12)));
  // Portals tested: 0, 1 (a hit ends the group), then 3 (exactly the radius: no hit) and 4.
  ASSERT_EQ(measure_->count(), 4u);
  // The third measure is for portal 3 of the group {6, 3}, which shows that the walk passed all
  // three links of the first group and the -1 group.
  EXPECT_EQ(measure_->call(2).ecx, kPortals + 3 * PortalRecord::kSize);
  EXPECT_EQ(measure_->call(0).args[0], kPoint);
}

TEST_F(SectionQueriesTest, ANeighbourReachedByTwoGroupsIsWrittenTwice) {
  // Portals 1 and 2 measure 1.0 and 0.5, both below 2. Nothing compares neighbours across groups,
  // so the out array needs a word for each group that hits, plus one for the cell itself.
  groups(2, {{5, 1}, {5, 2}});
  EXPECT_EQ(sphere(2.0f), 3u);
  EXPECT_THAT(out(3), ::testing::ElementsAre(2, 5, 5));
}

TEST_F(SectionQueriesTest, ACellWithoutLinksIsAlone) {
  // Cell 4 gets no groups here, so its link count reads 0 and even a radius of 100 adds nothing.
  leaf_->returns(4);
  EXPECT_EQ(sphere(100.0f), 1u);
  EXPECT_THAT(out(1), ::testing::ElementsAre(4));
  EXPECT_EQ(measure_->count(), 0u);
}

TEST_F(SectionQueriesTest, ABoxAsksWithItsBoundingSphere) {
  groups(2, {{9, 5}});
  auto& to_sphere = fake(guest_addr::BoundingBox_ToSphere, "BoundingBox_ToSphere")
                        .pops(4)
                        .does([](GuestContext& g, const FakeCall& k) {
                          // The four words of the centre are written through the only stack
                          // argument, while the radius comes back on the x87 stack. 0.25 is exact
                          // as a float, so narrowing it does not disturb the equality case below.
                          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 7.0f);
                          g.fpush(0.25);
                        });
  // The point argument is 0 because the box query does not read it.
  EXPECT_EQ(call_this(Section_CollectCellsInBox, kSection, 0u, 0x580000u, kOut), 12);
  EXPECT_EQ(c.g_eax, 2u) << "portal 5 measures 0.1, below the radius 0.25";
  EXPECT_THAT(out(2), ::testing::ElementsAre(2, 9));
  EXPECT_EQ(to_sphere.call(0).ecx, 0x580000u);
  float centre_x;
  const uint32_t word = leaf_->call(0).args[0];
  std::memcpy(&centre_x, &word, 4);
  EXPECT_EQ(centre_x, 7.0f) << "the centre, by value";
  // The portal measure gets the address of the same local centre that the sphere conversion
  // filled, so that local has to stay alive during the nested sphere query.
  EXPECT_EQ(measure_->call(0).args[0], to_sphere.call(0).args[0]);
  measures_[5] = 0.25;
  call_this(Section_CollectCellsInBox, kSection, 0u, 0x580000u, kOut);
  EXPECT_EQ(c.g_eax, 1u) << "equal to the radius: no hit";
}

TEST_F(SectionQueriesTest, TheSegmentGoesToThePlaneTreeWalk) {
  auto& walk = fake_segment_walk(4);
  put_floats(kPoint + 16, {4, 5, 6, 1});
  EXPECT_EQ(call_this(Section_CollectCellsOnSegment, kSection, kPoint, kPoint + 16, kOut), 12);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(walk.call(0).ecx, kTree);
  ASSERT_EQ(walk_words_.size(), 9u);
  // Words 0 to 3 are the start, 4 to 7 the end and 8 the out array.
  EXPECT_EQ(walk_words_[0], ld32(kPoint));
  EXPECT_EQ(walk_words_[4], ld32(kPoint + 16));
  EXPECT_EQ(walk_words_[8], kOut);
}

// Both points go to the walk whole and in their order, x, y, z, w of the start, then of the end,
// then out: every word differs from the others, so a dropped, swapped or repeated word shows. A
// section without a plane tree (offset 0) hands the walk a null tree.
TEST_F(SectionQueriesTest, TheSegmentWalkGetsBothPointsWordForWordAndTheOutArray) {
  constexpr uint32_t kFrom = 0x571000;
  constexpr uint32_t kTo = 0x572000;
  constexpr uint32_t kCells = 0x573000;
  put_floats(kFrom, {1.5f, -2.25f, 3.125f, 0.75f});
  put_floats(kTo, {-4.5f, 5.75f, -6.0f, 2.5f});
  const std::vector<uint32_t> want = {
      bits(1.5f),  bits(-2.25f), bits(3.125f), bits(0.75f), bits(-4.5f),
      bits(5.75f), bits(-6.0f),  bits(2.5f),   kCells};
  const struct {
    int32_t tree_offset;
    uint32_t tree;
  } cases[] = {
      {static_cast<int32_t>(kTree - (kSection + Section::kPlaneTree)), kTree},
      {0, 0},
  };
  for (const auto& k : cases) {
    // Clears the calls of the round before, so that the log below holds this round's walk alone.
    clear_calls();
    st32(kSection + Section::kPlaneTree, static_cast<uint32_t>(k.tree_offset));
    auto& walk = fake_segment_walk(7);
    EXPECT_EQ(call_this(Section_CollectCellsOnSegment, kSection, kFrom, kTo, kCells), 12);
    EXPECT_EQ(c.g_eax, 7u) << "the walk's count";
    ASSERT_EQ(walk.count(), 1u);
    EXPECT_EQ(walk.call(0).ecx, k.tree);
    // A call site's return address appears as the function's address plus the site number, here 1.
    EXPECT_EQ(walk.call(0).ret, guest_addr::Section_CollectCellsOnSegment + 1);
    EXPECT_EQ(walk_words_, want) << "tree " << k.tree;
    EXPECT_EQ(call_log(), (std::vector<std::string>{"walk"}));
  }
}

TEST_F(SectionQueriesTest, TheClosestPortal) {
  // In the first row the best value falls from 3.0 to 1.0, 0.5 and at last 0.1 at index 5. A NaN
  // compares false with everything, so it never becomes the best and the third row ends on 8.0 at
  // index 2. In the last row 1000.0 equals the sentinel and is not strictly below it.
  const struct {
    std::vector<double> measures;
    int32_t index;
  } cases[] = {
      {{3.0, 1.0, 0.5, 2.0, 1.5, 0.1}, 5},
      {{3.0, 0.5, 0.5, 2.0, 1.5, 4.0}, 1},  // a tie keeps the earlier portal
      {{std::numeric_limits<double>::quiet_NaN(), 9.0, 8.0, 9.0, 9.0, 9.0}, 2},
      {{1000.0, 2000.0, 1000.5, 5000.0, 1e9, 1e9}, -1},  // none below the sentinel
  };
  for (const auto& k : cases) {
    measures_ = k.measures;
    EXPECT_EQ(call_this(Section_FindClosestRecord68, kSection, kPoint), 4);
    EXPECT_EQ(static_cast<int32_t>(c.g_eax), k.index);
    // The -1 of the search becomes 0xFFFFFFFF as an unsigned index, which fails the test against
    // the portal count and gives a null record.
    call_this(Section_GetClosestRecord68, kSection, kPoint);
    EXPECT_EQ(c.g_eax,
              k.index < 0 ? 0u : kPortals + PortalRecord::kSize * static_cast<uint32_t>(k.index));
  }
  st32(kSection + Section::kPortalCount, 0);
  call_this(Section_FindClosestRecord68, kSection, kPoint);
  EXPECT_EQ(static_cast<int32_t>(c.g_eax), -1);
}

}  // namespace section_queries_test
