/*
 * Checks how the asset manager answers spatial questions: which package holds a point, what
 * location code it gets, where records and objects are found, which portal is nearest, and which
 * packages or scene objects receive a query. The manager, its packages, sections and objects are
 * laid out by hand in guest memory, with boxes that differ only on x. Fakes replace the box test,
 * the section getter, the leaf search and the virtual query methods, and record their calls. A
 * test first calls packages or group1 to build the scene, then runs a manager method and looks at
 * its result and at the recorded calls.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/lists/lists.h"
#include "title/engine/resources/box_tree.h"
#include "title/engine/resources/query_dispatch.h"
#include "title/engine/resources/section.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/engine_lists.h"

namespace spatial_queries_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kPackageList = 0x1010000;
constexpr uint32_t kHeads = 0x1020000;
constexpr uint32_t kPackages = 0x1100000;  // 0x1000 apart
constexpr uint32_t kSections = 0x1200000;  // 0x1000 apart
constexpr uint32_t kPackageVtable = 0x1300000;
constexpr uint32_t kObjectVtable = 0x1310000;
constexpr uint32_t kSegmentFn = 0x1320000, kPointFn = 0x1320010, kVolumeFn = 0x1320020;
constexpr uint32_t kObjVolumeFn = 0x1320030, kObjSegmentFn = 0x1320040;
constexpr uint32_t kObjects = 0x1400000;  // scene objects 0x100 apart, their group nodes at +0x80
constexpr uint32_t kPoint = 0x1500000;
constexpr uint32_t kOut = 0x1500100;
constexpr uint32_t kQuery = 0x1600000;

uint32_t package(uint32_t i) { return kPackages + 0x1000 * i; }
uint32_t section(uint32_t i) { return kSections + 0x1000 * i; }
uint32_t object(uint32_t i) { return kObjects + 0x100 * i; }

class SpatialQueriesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    st32(kMgr + AssetManager::kPackages + WordList::kData, kPackageList);
    st32(kMgr + AssetManager::kGroupHeads, kHeads);
    // The position in the list is the slot number: segment, point and volume queries sit in slots
    // 16, 17 and 18 of a package. A scene object has volume in slot 10 and segment in slot 14.
    // These must agree with SpatialQuerySlot, or the dispatch would call address 0.
    put_vtable(kPackageVtable,
               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSegmentFn, kPointFn, kVolumeFn});
    put_vtable(kObjectVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kObjVolumeFn, 0, 0, 0, kObjSegmentFn});
    // Package i holds the points whose x lies in its box [lo, hi).
    fake(guest_addr::Aabb_ContainsPoint, "Contains")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.args[1], 0u);  // margin 0.0
          // The box starts with its low corner, and the high corner follows 16 bytes later. Only x
          // is compared, and the upper bound is outside the box, so 10 belongs to [10, 20) and not
          // to [0, 10).
          float x = ldf32(k.args[0]);
          g.g_eax = x >= ldf32(k.ecx) && x < ldf32(k.ecx + 16) ? 1 : 0;
          // The method passes the address of the bounds; taking kBounds off again gives the
          // package that was asked.
          boxes_asked_.push_back(k.ecx - Package::kBounds);
        });
    fake(guest_addr::ResourceObj_GetObject132, "GetSection")
        .does([](GuestContext& g, const FakeCall& k) {
          uint32_t i = (k.ecx - kPackages) / 0x1000;
          g.g_eax = ld8(k.ecx + 0x800) != 0 ? 0 : section(i);  // byte +0x800 set: not loaded
        });
    // The leaf has a high byte on purpose, so that the cut to the low byte shows in a location
    // code.
    leaf_ = &fake(guest_addr::PlaneTree_FindLeaf, "FindLeaf").pops(16).returns(0x1234);
    // The popped sizes follow the arguments of each virtual call, 4 bytes apiece: matrix, query
    // and one more word make 12, the lone query of the point call makes 4.
    segment_ = &fake(kSegmentFn, "PackageSegment").pops(12);
    point_ = &fake(kPointFn, "PackagePoint").pops(4);
    volume_ = &fake(kVolumeFn, "PackageVolume").pops(12);
    obj_volume_ = &fake(kObjVolumeFn, "ObjectVolume").pops(12);
    obj_segment_ = &fake(kObjSegmentFn, "ObjectSegment").pops(8);
  }
  // Packages with boxes [lo, hi) on x, in slots 1, 2, ...
  void packages(std::vector<std::pair<float, float>> boxes) {
    for (uint32_t i = 0; i < boxes.size(); ++i) {
      uint32_t p = package(i);
      put_object(p, kPackageVtable);
      stf32(p + Package::kBounds, boxes[i].first);
      stf32(p + Package::kBounds + 16, boxes[i].second);
      // Slots start at 1, so a code built from the list index instead of the slot would come out
      // wrong.
      st8(p + Package::kSlot, static_cast<uint8_t>(i + 1));
      // The field holds an offset from its own address, and 0 in it means that the section has no
      // tree.
      st32(section(i) + Section::kPlaneTree, 0x100);  // a tree at section + 4 + 0x100
      st32(kPackageList + 4 * i, p);
    }
    // The count is replaced, not added to, so a second call in the same test lays out a new list
    // from index 0.
    st32(kMgr + AssetManager::kPackages + WordList::kCount, static_cast<uint32_t>(boxes.size()));
  }
  // Scene objects in group 1, in order.
  void group1(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      put_object(object(i), kObjectVtable);
      uint32_t node = object(i) + 0x80;
      st32(node + ListNode::kOwner, object(i));
      // Group lists lie one after another, List::kSize apart, so group 1 is the second. The node
      // is linked in by List_Append, and its owner field leads the walk back to the object.
      c.call_this(kTestReturn, List_Append, kHeads + List::kSize * 1, node);
    }
  }
  // Sets only x, the one coordinate the box fake reads. The 4 is the size of the popped point
  // argument.
  uint32_t at(float x) {
    stf32(kPoint, x);
    EXPECT_EQ(call_this(AssetManager_PackageAtPoint, kMgr, kPoint), 4);
    return c.g_eax;
  }
  static void expect_identity(uint32_t m) {
    for (uint32_t r = 0; r < 4; ++r) {
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ldf32(m + 16 * r + 4 * k), r == k ? 1.0f : 0.0f);
    }
  }
  std::vector<uint32_t> boxes_asked_;
  FakeGuestFunction *leaf_, *segment_, *point_, *volume_, *obj_volume_, *obj_segment_;
};

TEST_F(SpatialQueriesTest, APointBelongsToTheFirstLaterBoxOrElseToPackageZero) {
  EXPECT_EQ(at(5), 0u);
  packages({{0, 10}});
  EXPECT_EQ(at(50), package(0));  // a single package holds every point
  // The box loop starts at package 1, so with a single package no box is tested at all.
  EXPECT_TRUE(boxes_asked_.empty());
  packages({{0, 10}, {10, 20}, {15, 30}, {15, 30}});
  // 16 lies in the boxes of packages 1, 2 and 3, and the first match ends the search.
  EXPECT_EQ(at(16), package(1));
  EXPECT_EQ(at(25), package(2));  // packages 2 and 3 both hold it: the lower index
  // No box holds 100, so package 0 answers although its own box ends at 10.
  EXPECT_EQ(at(100), package(0));
}

TEST_F(SpatialQueriesTest, LocationCodesNameTheSlotAndTheLeafsLowByte) {
  packages({{0, 10}, {10, 20}});
  // x = 12 falls into the box of package 1, whose slot is 2.
  stf32(kPoint, 12);
  stf32(kPoint + 4, 7);
  EXPECT_EQ(call_this(AssetManager_LocatePoint, kMgr, kOut, kPoint), 8);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(ld16(kOut), 0x0234);  // slot 2, leaf 0x1234 cut to 0x34
  EXPECT_EQ(leaf_->call(0).ecx, section(1) + Section::kPlaneTree + 0x100);
  // At the call, esp points to the return address and the arguments begin 4 bytes above it, so y
  // is found at esp + 4 + kY.
  EXPECT_EQ(ldf32(leaf_->call(0).esp + 4 + Vec4::kY), 7.0f);  // the point by value
  // Not loaded, no tree, no package: 0xFFFF.
  st8(package(1) + 0x800, 1);
  call_this(AssetManager_LocatePoint, kMgr, kOut, kPoint);
  EXPECT_EQ(ld16(kOut), 0xFFFF);
  // The section is made available again, so that the missing tree alone causes the next 0xFFFF.
  st8(package(1) + 0x800, 0);
  st32(section(1) + Section::kPlaneTree, 0);
  call_this(AssetManager_LocatePoint, kMgr, kOut, kPoint);
  EXPECT_EQ(ld16(kOut), 0xFFFF);
  // Section_FindLeaf turns a missing tree into leaf 0, where the location code uses 0xFFFF. With a
  // tree it returns the whole leaf, 0x1234, without the cut to the low byte.
  EXPECT_EQ(call_this(Section_FindLeaf, section(1), kPoint), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(Section_FindLeaf, section(0), kPoint), 4);
  EXPECT_EQ(c.g_eax, 0x1234u);
  st32(kMgr + AssetManager::kPackages + WordList::kCount, 0);
  call_this(AssetManager_LocatePoint, kMgr, kOut, kPoint);
  EXPECT_EQ(ld16(kOut), 0xFFFF);
}

TEST_F(SpatialQueriesTest, RecordsObjectsAndPackagesAreFoundAcrossThePackages) {
  packages({{0, 10}, {10, 20}, {20, 30}});
  auto& record = fake(guest_addr::Section_FindAssetRecordAt, "RecordAt").pops(8).returns(0x7777);
  stf32(kPoint, 25);
  EXPECT_EQ(call_this(AssetManager_FindAssetRecordAt, kMgr, kPoint, 9u), 8);
  EXPECT_EQ(c.g_eax, 0x7777u);
  EXPECT_EQ(record.call(0).ecx, section(2));
  EXPECT_EQ(record.call(0).args[1], 9u);
  auto& find = fake(guest_addr::CellSet_FindObject, "FindObject")
                   .pops(4)
                   .does([](GuestContext& g, const FakeCall& k) {
                     g.g_eax = k.ecx == package(1) + Package::kCellSet ? 0x8888 : 0;
                   });
  EXPECT_EQ(call_this(AssetManager_QueryPackages260, kMgr, 0x42u), 4);
  EXPECT_EQ(c.g_eax, 0x8888u);
  // Package 0 has nothing, package 1 answers, and the loop stops before package 2.
  EXPECT_EQ(find.count(), 2u);
  constexpr uint32_t kFile = 0x1700000;
  st32(kFile + PackageFile::kDataPackage, 0x1710000);
  auto& key =
      fake(guest_addr::DataPackage_FindTypedIndex, "IndexedKey").pops(4).returns(0x85000003);
  st32(package(2) + Package::kFile, kFile);
  st32(package(2) + Package::kId, 0x85000003);
  // Package 1 shares the file but not the id 0x85000003, so a match on the file alone would
  // wrongly return it before package 2.
  st32(package(1) + Package::kFile, kFile);
  EXPECT_EQ(call_this(AssetManager_FindPackageBySection, kMgr, kFile, 0x05000001u), 8);
  EXPECT_EQ(c.g_eax, package(2));
  EXPECT_EQ(key.call(0).ecx, 0x1710000u);
  // Without a DataPackage the method returns 0 before it looks up an index, so the count below
  // stays at 1.
  st32(kFile + PackageFile::kDataPackage, 0);
  call_this(AssetManager_FindPackageBySection, kMgr, kFile, 0x05000001u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(key.count(), 1u);
}

TEST_F(SpatialQueriesTest, PackageQueriesGoToThePackageAtTheQueryPoint) {
  packages({{0, 10}, {10, 20}});
  // 15 lies in [10, 20), so the query goes to package 1, with the query second and a 0 third,
  // after the matrix.
  stf32(kQuery + VolumeQuery::kPackagePoint, 15);
  EXPECT_EQ(call_this(AssetManager_VolumeQueryPackage, kMgr, kQuery), 4);
  ASSERT_EQ(volume_->count(), 1u);
  EXPECT_EQ(volume_->call(0).ecx, package(1));
  EXPECT_EQ(volume_->call(0).args[1], kQuery);
  EXPECT_EQ(volume_->call(0).args[2], 0u);
  stf32(kQuery + SegmentQuery::kOrigin, 5);
  // The matrix is checked inside the call because it lives in a stack local of the dispatcher,
  // which is gone once the method returns.
  fake(kSegmentFn, "PackageSegment").pops(12).does([](GuestContext&, const FakeCall& k) {
    expect_identity(k.args[0]);
  });
  EXPECT_EQ(call_this(AssetManager_SegmentQueryPackage, kMgr, kQuery, 3u), 8);
  // This call uses the start of the query itself as the point, so x is written at offset 0.
  stf32(kQuery, 12);
  EXPECT_EQ(call_this(AssetManager_PackageCallAtPoint, kMgr, kQuery), 4);
  EXPECT_EQ(point_->call(0).ecx, package(1));
  EXPECT_EQ(point_->call(0).args[0], kQuery);
  // No package: nothing is called.
  st32(kMgr + AssetManager::kPackages + WordList::kCount, 0);
  call_this(AssetManager_VolumeQueryPackage, kMgr, kQuery);
  call_this(AssetManager_PackageCallAtPoint, kMgr, kQuery);
  EXPECT_EQ(volume_->count(), 1u);
  EXPECT_EQ(point_->count(), 1u);
}

TEST_F(SpatialQueriesTest, ObjectQueriesWalkGroupOne) {
  group1(3);
  // Object 1 is both in the group and the one to exclude, so two of the three objects are called,
  // in list order.
  EXPECT_EQ(call_this(AssetManager_VolumeQueryObjects, kMgr, kQuery, object(1)), 8);
  ASSERT_EQ(obj_volume_->count(), 2u);
  EXPECT_EQ(obj_volume_->call(0).ecx, object(0));
  EXPECT_EQ(obj_volume_->call(1).ecx, object(2));
  EXPECT_EQ(obj_volume_->call(1).args[1], object(1));  // the excluded object second
  EXPECT_EQ(obj_volume_->call(1).args[2], kQuery);
  // A hit stops the walk only with the stop flag.
  fake(kObjSegmentFn, "ObjectSegment").pops(8).does([](GuestContext&, const FakeCall& k) {
    expect_identity(k.args[0]);
    st8(kQuery + SegmentQuery::kResult, 1);
  });
  for (uint8_t stop : {0, 1}) {
    // Empties the log, so that the size below counts this pass alone.
    clear_calls();
    st8(kQuery + SegmentQuery::kResult, 0);
    st8(kQuery + SegmentQuery::kOptionFlag, stop);
    EXPECT_EQ(call_this(AssetManager_SegmentQueryObjects, kMgr, kQuery), 4);
    // Each object reports a hit. Without the flag all three are still asked; with it the walk ends
    // after the first.
    EXPECT_EQ(call_log().size(), stop ? 1u : 3u);
  }
}

TEST_F(SpatialQueriesTest, TheNearestAcceptedPortalOfTheOtherPackagesWins) {
  packages({{0, 10}, {10, 20}, {20, 30}, {30, 40}});
  // The search starts from this value and accepts only smaller distances, so it has to be above
  // the distances used here.
  stf32(guest_data::LargeDistanceSentinel, 1000.0f);
  fake(guest_addr::SectionFace_Centroid, "Centroid").pops(4);
  constexpr uint32_t kPortals = 0x1800000;  // one per section, 0x100 apart
  fake(guest_addr::Section_GetClosestRecord68, "Closest")
      .pops(4)
      .does([](GuestContext& g, const FakeCall& k) {
        g.g_eax = kPortals + 0x100 * ((k.ecx - kSections) / 0x1000);
      });
  for (uint32_t i = 0; i < 4; ++i) {
    st8(kPortals + 0x100 * i + PortalRecord::kCell, static_cast<uint8_t>(0x10 + i));
    st16(kPortals + 0x100 * i + PortalRecord::kOtherCell, 0xFFFF);
  }
  // Package 3 would win with its distance of 1, but a portal with a second cell is dropped before
  // its distance is taken.
  st16(kPortals + 0x100 * 3 + PortalRecord::kOtherCell, 2);  // not accepted
  const double distances[4] = {50, 20, 20, 1};
  fake(guest_addr::ShapeQuery_Run, "Distance")
      .pops(8)
      .does([&](GuestContext& g, const FakeCall& k) {
        // The distance is returned on the floating-point stack, where the method must pop it once
        // per call. The index comes from the portal's address, 0x100 apart.
        g.fpush(distances[(k.ecx - kPortals) / 0x100]);
      });
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(AssetManager_FindNearestPortal, kMgr, kOut, package(0), 0x1900000u), 12);
  // Package 0 is skipped, and packages 1 and 2 tie at 20. Only a strictly smaller distance
  // replaces the best, so package 1 stays: slot 2 in the high byte, cell 0x11 in the low one.
  EXPECT_EQ(ld16(kOut), 0x0211);  // package 1 (slot 2) before the equal package 2
  EXPECT_EQ(c.g_fpu_top, top);    // every distance popped
  // Everything skipped: 0xFFFF.
  st32(kMgr + AssetManager::kPackages + WordList::kCount, 1);
  call_this(AssetManager_FindNearestPortal, kMgr, kOut, package(0), 0x1900000u);
  EXPECT_EQ(ld16(kOut), 0xFFFF);
}

}  // namespace spatial_queries_test
