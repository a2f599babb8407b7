/*
 * Runs the package's sphere and point block queries against a small hand-built package in guest
 * memory, with the routines they call replaced by fakes. The package has one section whose cells 0
 * to 2 name entries 0 to 2, and one placed object that uses entry 10. Each block's answer comes
 * from a map keyed by block address, and every question is logged in order, so a test sets
 * answers, runs a query, then checks AL, the log and the query's word at +24. The log grows across
 * queries until a test clears it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/resources/package_test_support.h"
#include "title/engine/resources/record_arrays.h"
#include "title/engine/resources/section.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"

namespace behaviour_queries_test {

constexpr uint32_t kPackage = 0x500000;
constexpr uint32_t kFile = 0x501000;
constexpr uint32_t kRoot = 0x502000;
constexpr uint32_t kSections = 0x503000;
constexpr uint32_t kObjectEntries = 0x504000;
constexpr uint32_t kSection = 0x510000;
constexpr uint32_t kObjects = 0x520000;
constexpr uint32_t kEntries = 0x530000;  // entry object n at + 0x1000 n, its block at +0x700
constexpr uint32_t kQuery = 0x540000;
constexpr uint32_t kItem = 0x541000;

uint32_t entry(uint32_t n) { return kEntries + 0x1000 * n; }
uint32_t block(uint32_t n) { return entry(n) + 0x700; }

class BehaviourQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_package_section(kPackage, kFile, kRoot, kSections, kSection, 0x06000001);
    put_object_entries(kRoot, kObjectEntries, {{0x07000001, entry(10)}});
    st32(kPackage + Package::kObjectCount, 1);
    st32(kPackage + Package::kObjectData, kObjects);
    st32(kObjects + PackageObject::kEntry, 0x07000001);
    // Cell n's entry id is simply n, so the entry lookup fake can turn the id straight into
    // entry(n).
    for (uint32_t cell = 0; cell < 3; ++cell)
      st32(kSection + Section::kCells + SectionCell::kSize * cell + SectionCell::kEntry, cell);
    // Byte 64 of an entry is a mask of the tags it has: 0x80 is 1 << 7, the behaviour block's tag.
    // Clearing it leaves the entry without a block.
    for (uint32_t n : {0u, 1u, 2u, 10u}) st8(entry(n) + 64, 0x80);
    // Six floats: the point (1, 2, 3, 1), an unused word, and the radius 2.5 at +20. The word at
    // +24 is not touched.
    put_floats(kQuery, {1, 2, 3, 1, 0, 2.5f});
    fake(guest_addr::Package_FindEntry92, "Package_FindEntry92")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) { g.g_eax = entry(k.args[0]); });
    fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          // The lookup receives the address of the mask, so subtracting 64 gives the entry and
          // adding 0x700 gives block(n).
          g.g_eax = (ld8(k.ecx) & (1u << k.args[0])) != 0 ? k.ecx - 64 + 0x700 : 0;
        });
    contains_ = &fake(guest_addr::Aabb_ContainsPoint, "Aabb_ContainsPoint").pops(8).returns(1);
    auto answer = [this](GuestContext& g, const FakeCall& k) {
      asked_.push_back({k.ecx, k.args[0]});
      // A block with no answer set reads as 0, because the map's operator[] inserts a zero.
      g.set_al(answers_[k.ecx]);
    };
    // Both block routines share the handler but keep separate call counts, which shows which one a
    // query used.
    sphere_block_ = &fake(guest_addr::EdgeFaceMesh_FindNearest_Entry255D90, "sphere block")
                         .pops(8)
                         .does(answer);
    point_block_ = &fake(guest_addr::LargeObjectRoutine_Entry, "point block").pops(8).does(answer);
    fake(guest_addr::Section_CollectCellsInSphere, "cells")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          for (size_t i = 0; i < cells_.size(); ++i)
            st32(k.args[2] + 4 * static_cast<uint32_t>(i), cells_[i]);
          g.g_eax = static_cast<uint32_t>(cells_.size());
        });
  }
  uint8_t sphere() {
    c.g_eax = 0xFFFFFF00u;
    EXPECT_EQ(call_this(Package_QuerySphereBlocks, kPackage, kItem, kQuery, 0u), 12);
    return c.al();
  }
  struct Asked {
    uint32_t block, item;
    bool operator==(const Asked& o) const { return block == o.block && item == o.item; }
  };
  std::map<uint32_t, uint8_t> answers_;
  std::vector<uint32_t> cells_ = {0, 1};
  std::vector<Asked> asked_;
  FakeGuestFunction *contains_, *sphere_block_, *point_block_;
};

TEST_F(BehaviourQueriesTest, CellAnswersReplaceObjectAnswersAccumulate) {
  // Cell 0 gives 1, then 1 | 0 from the object; cell 1 replaces that with 0, and 0 | 0 stays 0.
  answers_ = {{block(0), 1}, {block(1), 0}, {block(10), 0}};
  EXPECT_EQ(sphere(), 0u) << "cell 1's 0 replaces cell 0's answer";
  EXPECT_EQ(ld32(kQuery + 24), 0u) << "no hit: the query is not written";
  ASSERT_EQ(asked_.size(), 4u);
  EXPECT_EQ(asked_[0], (Asked{block(0), kItem}));
  EXPECT_EQ(asked_[1], (Asked{block(10), kObjects})) << "objects are asked for themselves";
  EXPECT_EQ(asked_[3], (Asked{block(10), kObjects})) << "once per listed cell";
  // The margin travels as the raw bits of a float: radius 2.5 plus 1.0 is 3.5.
  float margin;
  const uint32_t word = contains_->call(0).args[1];
  std::memcpy(&margin, &word, 4);
  EXPECT_EQ(margin, 3.5f);
  EXPECT_EQ(contains_->call(0).args[0], kQuery);
  EXPECT_EQ(contains_->call(0).ecx, kObjects + PackageObject::kBoxMin);

  // Cell 1 still resets the answer to 0, but the object asked after it ORs in 1, so the hit
  // survives.
  answers_[block(10)] = 1;
  EXPECT_NE(sphere(), 0u);
  EXPECT_EQ(ld32(kQuery + 24), kPackage);
}

TEST_F(BehaviourQueriesTest, EntriesWithoutBlocksOrObjectsSwitchedOffDoNotAnswer) {
  answers_ = {{block(0), 1}, {block(10), 0}};
  st8(entry(1) + 64, 0);  // cell 1's entry has no behaviour block: the answer stays
  EXPECT_EQ(sphere(), 1u);
  asked_.clear();
  // No object entry has this id, so the object yields no block to ask.
  st32(kObjects + PackageObject::kEntry, 0xFFFFFFFFu);
  sphere();
  EXPECT_EQ(asked_.size(), 1u) << "only cell 0's entry";
  contains_->returns(0);
  st32(kObjects + PackageObject::kEntry, 0x07000001);
  asked_.clear();
  sphere();
  EXPECT_EQ(asked_.size(), 1u) << "the box test filters the object";
}

TEST_F(BehaviourQueriesTest, WithoutASectionNothingAnswers) {
  // The section was set up for id 0x06000001, so the lookup now finds none and both queries return
  // before asking a block.
  st32(kPackage + Package::kId, 0x06000002);
  st32(kQuery + 24, 0x77);
  EXPECT_EQ(sphere(), 0u);
  EXPECT_EQ(ld32(kQuery + 24), 0x77u);
  call_this(Package_QueryPointBlocks, kPackage, kItem, kQuery, 0u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_TRUE(asked_.empty());
}

TEST_F(BehaviourQueriesTest, PointQueryTakesThePointsCell) {
  auto& leaf = fake(guest_addr::PlaneTree_FindLeaf, "PlaneTree_FindLeaf").pops(16).returns(2);
  // The cell's 0 comes first and the object's 1 is ORed in, giving 1.
  answers_ = {{block(2), 0}, {block(10), 1}};
  EXPECT_EQ(call_this(Package_QueryPointBlocks, kPackage, kItem, kQuery, 0u), 12);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(leaf.call(0).args[0], ld32(kQuery));
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_EQ(asked_[0], (Asked{block(2), kItem}));
  EXPECT_EQ(point_block_->count(), 2u);
  EXPECT_EQ(sphere_block_->count(), 0u);
  EXPECT_EQ(ld32(kQuery + 24), 0u) << "not written by the point query";
}

}  // namespace behaviour_queries_test
