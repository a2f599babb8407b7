/*
 * Checks how a package leads to its section and what the section answers about bounds, asset
 * records and portals, along with the plane tree's default segment walk. The fixture builds the
 * chain from package to file, data root, ID table and section in guest memory, and the package's
 * ID chooses the table entry. Tests break one link of that chain or fill in records, then check
 * EAX and any memory written. The bounds and tree functions underneath are fakes that record what
 * they were handed.
 */
#include "title/engine/resources/section.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/vector_maths/package_tables.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"

namespace section_test {

constexpr uint32_t kPackage = 0x500000;
constexpr uint32_t kFile = 0x501000;
constexpr uint32_t kRoot = 0x502000;
constexpr uint32_t kEntries = 0x503000;  // the root's section entries
constexpr uint32_t kSection = 0x510000;
constexpr uint32_t kRecords = 0x520000;  // asset records
constexpr uint32_t kPoints = 0x530000;   // their point items
constexpr uint32_t kOut = 0x540000;
constexpr uint32_t kPoint = 0x540100;
// kIdA is below kIdB, so the two table entries stand in ascending ID order.
constexpr uint32_t kIdA = 0x05000010, kIdB = 0x05000020;

// A self-relative offset field at `field` pointing to `target`.
void link(uint32_t field, uint32_t target) { st32(field, target - field); }

class SectionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kPackage + Package::kFile, kFile);
    // The package starts with the second entry's ID, so a lookup that merely took the first entry
    // would answer 0x999000.
    st32(kPackage + Package::kId, kIdB);
    st32(kFile + DataPackage::kRoot, kRoot);
    // Both counts are 2, so each entry counts as keyed.
    st16(kRoot + PackageDataRoot::kSections + IdTable::kCount, 2);
    st16(kRoot + PackageDataRoot::kSections + IdTable::kKeyedCount, 2);
    link(kRoot + PackageDataRoot::kSections + IdTable::kEntries, kEntries);
    // An entry is four words, 16 bytes, with the ID first and the object's address last. 0x999000
    // is only a marker and no section is laid out there.
    put_words(kEntries, {kIdA, 0, 0, 0x999000});
    put_words(kEntries + 16, {kIdB, 0, 0, kSection});
    link(kSection + Section::kRecords, kRecords);
    // Far above the distances used in these tests, so it does not stop a point from being the
    // nearest.
    stf32(guest_data::LargeDistanceSentinel, 1.0e30f);
  }
  // Asset record r with its key, kind and point items {x, y, z, flags}.
  void record(uint32_t r, uint32_t key, uint16_t kind, std::vector<std::array<float, 4>> points) {
    const uint32_t at = kRecords + AssetRecord::kSize * r;
    st32(at + AssetRecord::kKey, key);
    st16(at + AssetRecord::kKind, kind);
    st32(at + AssetRecord::kPointCount, static_cast<uint32_t>(points.size()));
    // Each record's items get 0x1000 bytes of their own, so the lists of different records do not
    // overlap.
    const uint32_t items = kPoints + 0x1000 * r;
    link(at + AssetRecord::kPoints, items);
    for (size_t k = 0; k < points.size(); ++k) {
      const uint32_t item = items + AssetPoint::kSize * static_cast<uint32_t>(k);
      put_floats(item, {points[k][0], points[k][1], points[k][2]});
      // The flags travel as the fourth float of the array and become an integer here. The small
      // values used, up to 4, are exact in a float.
      st32(item + AssetPoint::kFlags, static_cast<uint32_t>(points[k][3]));
    }
  }
  int32_t find80(uint32_t id) {
    // The this pointer is the record table inside the section, not the section itself. The counts
    // that tests store through Section::kRecordCount and Section::kRecordKeyed are what this
    // lookup sees.
    EXPECT_EQ(call_this(IdTable80_Find, kSection + Section::kRecordTable, id), 4);
    return static_cast<int32_t>(c.g_eax);
  }
  // The bits in `exclude` mask out point items by their flags. The point stays in kPoint
  // afterwards, so later calls in a test can use it again.
  int32_t nearest(float x, float y, float z, uint32_t exclude) {
    put_floats(kPoint, {x, y, z, 1.0f});
    EXPECT_EQ(call_this(Section_FindNearestAssetRecord, kSection, kPoint, exclude), 8);
    return static_cast<int32_t>(c.g_eax);
  }
};

TEST_F(SectionTest, APackageFindsItsSectionThroughTheDataRoot) {
  EXPECT_EQ(call_this(ResourceObj_GetObject132, kPackage), 0);
  EXPECT_EQ(c.g_eax, kSection);
  st32(kPackage + Package::kId, kIdA);
  call_this(ResourceObj_GetObject132, kPackage);
  EXPECT_EQ(c.g_eax, 0x999000u);
  // Clears the object word of kIdA's entry and leaves its ID, so the ID is still found but leads
  // to nothing.
  put_words(kEntries, {kIdA, 0, 0, 0});
  call_this(ResourceObj_GetObject132, kPackage);
  EXPECT_EQ(c.g_eax, 0u) << "an entry without a section";
  st32(kPackage + Package::kId, 0x05000030);
  call_this(ResourceObj_GetObject132, kPackage);
  EXPECT_EQ(c.g_eax, 0u) << "an ID the table does not hold";
  // Puts back the ID that has a section, so that the 0 below can only come from the missing data
  // root.
  st32(kPackage + Package::kId, kIdB);
  st32(kFile + DataPackage::kRoot, 0);
  call_this(ResourceObj_GetObject132, kPackage);
  EXPECT_EQ(c.g_eax, 0u) << "no data root";
  st32(kPackage + Package::kFile, 0);
  // EAX is already 0 from the call before, so it is set to 7 to show that the function writes the
  // 0 itself.
  c.g_eax = 7;
  call_this(ResourceObj_GetObject132, kPackage);
  EXPECT_EQ(c.g_eax, 0u) << "no package file";
}

TEST_F(SectionTest, SectionBoundsAreCopiedOut) {
  auto& bounds = fake(guest_addr::ResourceObj_GetBounds, "ResourceObj_GetBounds")
                     .pops(8)
                     .does([](GuestContext& g, const FakeCall& k) {
                       // Writes 100 to 107 over the eight words of the box, so a word that is lost
                       // or moved on the way to kOut shows.
                       for (uint32_t i = 0; i < 8; ++i) st32(k.args[0] + 4 * i, 100 + i);
                       g.g_eax = k.args[0];
                     });
  EXPECT_EQ(call_this(Package_GetSectionBounds, kPackage, kOut), 4);
  ASSERT_EQ(bounds.count(), 1u);
  EXPECT_EQ(bounds.call(0).ecx, kSection);
  EXPECT_EQ(bounds.call(0).args[1], kRoot);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kOut + 4 * i), 100 + i);

  // Fills the 32 bytes of the box with a pattern, so that any write to it without a section would
  // be noticed. The bounds count below stays at 1, as the second call must not ask for bounds at
  // all.
  guest_fill(kOut, 0x11, 32);
  st32(kPackage + Package::kId, 0x05000030);
  call_this(Package_GetSectionBounds, kPackage, kOut);
  EXPECT_EQ(ld32(kOut), 0x11111111u) << "untouched without a section";
  EXPECT_EQ(bounds.count(), 1u);
}

TEST_F(SectionTest, BoundsGoThroughThePackagesTransform) {
  fake(guest_addr::ResourceObj_GetBounds).pops(8).does([](GuestContext& g, const FakeCall& k) {
    st32(k.args[0], 0xB0B0);
    g.g_eax = k.args[0];
  });
  uint32_t seen = 0;
  // The first argument is only an address, so the word behind it is read while the call runs. The
  // check then does not depend on that memory keeping its content after the return.
  auto& accumulate = fake(guest_addr::SceneNode_AccumulateBox, "SceneNode_AccumulateBox")
                         .pops(12)
                         .does([&](GuestContext&, const FakeCall& k) { seen = ld32(k.args[0]); });
  c.g_eax = 0;
  EXPECT_EQ(call_this(Package_GetBounds, kPackage, kOut, 3u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(accumulate.count(), 1u);
  EXPECT_EQ(accumulate.call(0).ecx, kPackage);
  EXPECT_EQ(accumulate.call(0).args[1], kOut);
  EXPECT_EQ(accumulate.call(0).args[2], 3u);
  EXPECT_EQ(seen, 0xB0B0u) << "the section's box";

  // Without a file there is no section. The function still answers 1, so its result does not tell
  // whether the box was filled.
  st32(kPackage + Package::kFile, 0);
  c.g_eax = 0;
  call_this(Package_GetBounds, kPackage, kOut, 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(accumulate.count(), 1u) << "no section: out is left as it was";
}

TEST_F(SectionTest, AssetRecordIdLookup) {
  // Five records of which four are keyed, so record 4 can be reached only by its plain index.
  st16(kSection + Section::kRecordCount, 5);
  st16(kSection + Section::kRecordKeyed, 4);
  // Ascending as unsigned numbers. The last two have the top bit set and would come before the
  // others in a signed comparison, so a signed search would miss some of them.
  const uint32_t keys[] = {0x02000005, 0x02000010, 0x8000000F, 0x90000000};
  for (uint32_t r = 0; r < 4; ++r) record(r, keys[r], 0, {});
  // IDs up to 0xFFFFFF are indices checked against the record count: 4 is found and 5 is not. From
  // 0x01000000 on, the ID is looked up among the keys, and one without an equal key gives -1.
  const struct {
    uint32_t id;
    int32_t index;
  } cases[] = {
      {4, 4},           {5, -1},          {0, 0},
      {0xFFFFFF, -1},                     // plain indices, keys not read
      {0x02000005, 0},  {0x90000000, 3},  // first and last keyed records
      {0x02000010, 1},  {0x8000000F, 2},  // a top-bit ID is searched by key
      {0x01000000, -1}, {0x90000001, -1}, {0x02000006, -1},
  };
  for (const auto& k : cases) EXPECT_EQ(find80(k.id), k.index) << std::hex << k.id;

  // The search covers the first kRecordKeyed records only. Record 1 still holds its key but now
  // lies outside that range, and with a count of 0 nothing is found.
  st16(kSection + Section::kRecordKeyed, 1);
  EXPECT_EQ(find80(0x02000005), 0);
  EXPECT_EQ(find80(0x02000010), -1);
  st16(kSection + Section::kRecordKeyed, 0);
  EXPECT_EQ(find80(0x02000005), -1);
}

TEST_F(SectionTest, FindAssetRecordAnswersTheRecord) {
  st16(kSection + Section::kRecordCount, 2);
  st16(kSection + Section::kRecordKeyed, 2);
  record(0, 0x02000005, 0, {});
  record(1, 0x02000010, 0, {});
  EXPECT_EQ(call_this(Section_FindAssetRecord, kSection, 0x02000010u), 4);
  // Index 1 times the record size of 80 bytes.
  EXPECT_EQ(c.g_eax, kRecords + 80);
  call_this(Section_FindAssetRecord, kSection, 0x02000011u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(SectionTest, NearestAssetPoint) {
  st16(kSection + Section::kRecordCount, 4);
  // The distances from the origin are 10 and 5 for record 0, 0 for the excluded record 1, and 3
  // for both record 2 and record 3.
  record(0, 1, 0, {{10, 0, 0, 0x1}, {5, 0, 0, 0x4}});
  record(1, 2, AssetRecord::kKindExcluded, {{0, 0, 0, 0}});  // never taken
  record(2, 3, 0, {{0, 3, 0, 0x2}});
  record(3, 4, 0, {{0, -3, 0, 0x2}});  // as near as record 2: the lower index stays
  EXPECT_EQ(nearest(0, 0, 0, 0), 2);
  // An item is left out when its flags share a bit with the mask. 0x2 removes both points at
  // distance 3, so the item at 5 wins; 0x6 also removes that one and leaves the item at 10.
  EXPECT_EQ(nearest(0, 0, 0, 0x2), 0) << "record 2 and 3 masked: record 0's second item";
  EXPECT_EQ(nearest(0, 0, 0, 0x6), 0) << "record 0's first item";
  // Record 0's first item is 1 away, while records 2 and 3 are about 9.5 away.
  EXPECT_EQ(nearest(9, 0, 0, 0), 0);
  EXPECT_EQ(nearest(0, 0, 0, 0x7), -1) << "every item masked";
  // kPoint still holds the origin from the last nearest call, so this expects record 2 again, now
  // as an address.
  EXPECT_EQ(call_this(Section_FindAssetRecordAt, kSection, kPoint, 0u), 8);
  EXPECT_EQ(c.g_eax, kRecords + 80 * 2);
  call_this(Section_FindAssetRecordAt, kSection, kPoint, 7u);
  EXPECT_EQ(c.g_eax, 0u);
  st16(kSection + Section::kRecordCount, 0);
  EXPECT_EQ(nearest(0, 0, 0, 0), -1);
}

TEST_F(SectionTest, PortalRecordsByIndex) {
  st32(kSection + Section::kPortalCount, 3);
  link(kSection + Section::kPortals, 0x560000);
  // The valid indices are 0 to 2. 0xFFFFFFFF would pass a signed comparison with 3 as -1, so the
  // last row needs the index to be treated as unsigned.
  const struct {
    uint32_t index, record;
  } cases[] = {{0, 0x560000}, {2, 0x560000 + 2 * 68}, {3, 0}, {0xFFFFFFFF, 0}};
  for (const auto& k : cases) {
    EXPECT_EQ(call_this(Section_GetRecord68, kSection, k.index), 4);
    EXPECT_EQ(c.g_eax, k.record) << k.index;
  }
}

TEST_F(SectionTest, SegmentWalkForwardsWithTwoZeroWords) {
  std::vector<uint32_t> words;
  fake(guest_addr::PlaneTree_CollectSegmentLeaves, "walk")
      .pops(44)
      .returns(3)
      .does([&](GuestContext&, const FakeCall& k) {
        for (uint32_t i = 0; i < 11; ++i) words.push_back(ld32(k.esp + 4 + 4 * i));
        EXPECT_EQ(k.ecx, 0x570000u);
      });
  EXPECT_EQ(
      call_this(PlaneTree_WalkSegmentDefault, 0x570000u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, kOut), 36);
  EXPECT_EQ(c.g_eax, 3u);
  EXPECT_THAT(words, ::testing::ElementsAre(1, 2, 3, 4, 5, 6, 7, 8, kOut, 0, 0));
}

}  // namespace section_test
