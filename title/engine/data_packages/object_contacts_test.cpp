#include <map>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/data_packages/asset_manager.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace object_contacts_test {

constexpr uint32_t kMgr = 0x1000000;
constexpr uint32_t kHeads = 0x1010000;
constexpr uint32_t kObjects = 0x1100000;  // 0x200 apart: node at +0x100, member at +0x180
constexpr uint32_t kVtable = 0x1200000;
constexpr uint32_t kDescribeFn = 0x1200100, kContactFn = 0x1200110;
constexpr uint32_t kShapes = 0x1300000;  // one 64-byte shape per object, 0x100 apart

uint32_t object(uint32_t i) { return kObjects + 0x200 * i; }
uint32_t member(uint32_t i) { return object(i) + 0x180; }

struct Member {
  float x;  // sphere centre x (radius 1) and the shape's position
  uint16_t group;
  uint16_t flags;
  bool takes_part;
};

class ObjectContactsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    st32(kMgr + AssetManager::kGroupHeads, kHeads);
    put_vtable(kVtable, {0, 0, 0, 0, 0, kDescribeFn, kContactFn});
    fake(kDescribeFn, "Describe").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      uint32_t i = (k.ecx - kObjects) / 0x200;
      const Member& m = members_.at(i);
      uint32_t q = k.args[0];
      bool b = ld8(q + PairContactQuery::kSide) != 0;
      stf32(q + (b ? PairContactQuery::kCentreB : PairContactQuery::kCentreA), m.x);
      stf32(q + (b ? PairContactQuery::kRadiusB : PairContactQuery::kRadiusA), 1.0f);
      st32(q + (b ? PairContactQuery::kShapesB : PairContactQuery::kShapesA), kShapes + 0x100 * i);
      st32(q + (b ? PairContactQuery::kMatrixB : PairContactQuery::kMatrixA), 0);
      st16(q + (b ? PairContactQuery::kGroupB : PairContactQuery::kGroupA), m.group);
      st16(q + (b ? PairContactQuery::kFlagsB : PairContactQuery::kFlagsA), m.flags);
      st8(q + (b ? PairContactQuery::kShapeCountB : PairContactQuery::kShapeCountA), 1);
      stf32(kShapes + 0x100 * i, m.x);
      g.g_eax = m.takes_part ? 1 : 0;
    });
    contact_ = &fake(kContactFn, "Contact").pops(4).does([this](GuestContext&, const FakeCall& k) {
      told_.emplace_back((k.ecx - kObjects) / 0x200, ld8(k.args[0] + PairContactQuery::kSide));
      normals_.push_back(ldf32(k.args[0] + PairContactQuery::kNormal));
      depths_.push_back(ldf32(k.args[0] + PairContactQuery::kDepth));
    });
    fake(guest_addr::Shape_DispatchByKind, "Transform").pops(4);
    // Shapes are points on x of size 0.5: the closest points are the points themselves.
    fake(guest_addr::ShapePair_Query, "PairQuery")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          float a = ldf32(k.ecx), b = ldf32(k.args[0]);
          put_floats(k.args[1], {a, 0, 0, 0});
          put_floats(k.args[2], {b, 0, 0, 0});
          g.fpush(static_cast<double>((a - b) * (a - b)));
        });
    fake(guest_addr::Shape_GetSize, "Size").does([](GuestContext& g, const FakeCall&) {
      g.fpush(0.5);
    });
  }
  void put(std::vector<Member> ms) {
    members_ = ms;
    for (uint32_t i = 0; i < ms.size(); ++i) {
      put_object(member(i), kVtable);
      st32(object(i) + SceneObject::kLinkB, member(i));
      uint32_t node = object(i) + 0x100;
      st32(node + ListNode::kOwner, object(i));
      c.call_this(kTestReturn, List_Append, kHeads + List::kSize * AssetManagerGroup::kContacts,
                  node);
    }
  }
  std::vector<Member> members_;
  std::vector<std::pair<uint32_t, uint32_t>> told_;
  std::vector<float> normals_, depths_;
  FakeGuestFunction* contact_;
};

TEST_F(ObjectContactsTest, EachOverlappingPairIsToldToBothSides) {
  // 0 and 1 overlap (0.5 apart), 2 is far, 3 overlaps 1 but keeps contacts to itself.
  put({{0, 0, 0, true},
       {0.5f, 0, 0, true},
       {10, 0, 0, true},
       {0.9f, 0, PairContactQuery::kKeepToSelf, true}});
  EXPECT_EQ(call_this(AssetManager_CollideObjects, kMgr), 0);
  // Pairs (0,1), (0,3) and (1,3): 3 as side B hears of (0,3) and (1,3).
  EXPECT_EQ(told_, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {0, 0}, {1, 1}, {0, 0}, {3, 1}, {1, 0}, {3, 1}}));
  EXPECT_EQ(normals_[0], -1.0f);  // A's point minus B's, normalised
  EXPECT_EQ(normals_[1], 1.0f);   // negated for B
  EXPECT_EQ(depths_[0], 0.5f);    // size 1 - distance 0.5
}

TEST_F(ObjectContactsTest, GroupsFlagsAndMembersThatStayOut) {
  // 0 (group 3) and 1 (group 5) never meet; 2 (group 0) meets 0 but not 3 (only grouped).
  put({{0, 3, 0, true},
       {0.1f, 5, 0, true},
       {0.2f, 0, 0, true},
       {0.3f, 3, PairContactQuery::kOnlyGrouped, true},
       {0.4f, 3, 0, false}});
  call_this(AssetManager_CollideObjects, kMgr);
  EXPECT_EQ(told_, (std::vector<std::pair<uint32_t, uint32_t>>{
                       {0, 0}, {2, 1}, {0, 0}, {3, 1}, {1, 0}, {2, 1}}));
}

}  // namespace object_contacts_test
