#include <algorithm>
#include <cmath>
#include <limits>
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
  float x;  // sphere centre x and the shape's position
  uint16_t group;
  uint16_t flags;
  bool takes_part;
  float y = 0.0f;  // likewise
  float radius = 1.0f;
  float size = 0.5f;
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
      stf32(q + (b ? PairContactQuery::kCentreB : PairContactQuery::kCentreA) + 4, m.y);
      stf32(q + (b ? PairContactQuery::kRadiusB : PairContactQuery::kRadiusA), m.radius);
      st32(q + (b ? PairContactQuery::kShapesB : PairContactQuery::kShapesA), kShapes + 0x100 * i);
      st32(q + (b ? PairContactQuery::kMatrixB : PairContactQuery::kMatrixA), 0);
      st16(q + (b ? PairContactQuery::kGroupB : PairContactQuery::kGroupA), m.group);
      st16(q + (b ? PairContactQuery::kFlagsB : PairContactQuery::kFlagsA), m.flags);
      st8(q + (b ? PairContactQuery::kShapeCountB : PairContactQuery::kShapeCountA), 1);
      stf32(kShapes + 0x100 * i, m.x);
      stf32(kShapes + 0x100 * i + 4, m.y);
      stf32(kShapes + 0x100 * i + 16, m.size);
      g.g_eax = m.takes_part ? 1 : 0;
    });
    contact_ = &fake(kContactFn, "Contact").pops(4).does([this](GuestContext&, const FakeCall& k) {
      told_.emplace_back((k.ecx - kObjects) / 0x200, ld8(k.args[0] + PairContactQuery::kSide));
      normals_.push_back(ldf32(k.args[0] + PairContactQuery::kNormal));
      normals_y_.push_back(ldf32(k.args[0] + PairContactQuery::kNormal + 4));
      depths_.push_back(ldf32(k.args[0] + PairContactQuery::kDepth));
    });
    fake(guest_addr::Shape_DispatchByKind, "Transform").pops(4);
    // Shapes are points of their size (0.5 unless told): the closest points are the points
    // themselves, their squared distance a float (the largest float where it would pass the range).
    pair_query_ = &fake(guest_addr::ShapePair_Query, "PairQuery")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          float ax = ldf32(k.ecx), ay = ldf32(k.ecx + 4);
          float bx = ldf32(k.args[0]), by = ldf32(k.args[0] + 4);
          put_floats(k.args[1], {ax, ay, 0, 0});
          put_floats(k.args[2], {bx, by, 0, 0});
          double dx = static_cast<double>(ax) - bx, dy = static_cast<double>(ay) - by;
          g.fpush(static_cast<double>(static_cast<float>(
              std::min(dx * dx + dy * dy, static_cast<double>(std::numeric_limits<float>::max())))));
        });
    fake(guest_addr::Shape_GetSize, "Size").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(ldf32(k.ecx + 16)));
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
  std::vector<float> normals_, normals_y_, depths_;
  FakeGuestFunction* contact_;
  FakeGuestFunction* pair_query_;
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
  ASSERT_EQ(normals_.size(), 6u);  // one contact told for each side of each pair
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

// The sphere test's difference, square and summed radii, the summed sizes and their square, and
// the normal's length and reciprocal stay on the x87 stack; the depth and the normal are stored.
// Worked out apart: radii 1 and 2^-30 one apart reach the shapes only at 53 bits (the reach 1 +
// 2^-30); radii of 2^65 at 2^65 apart square beyond the float range at both words; sizes 1 and
// 2^-30 at one apart touch only at 53 bits, 2^-30 deep; at (1 + 2^-12, 2^-6) from the other point
// the kept length 1.00036612... gives the normal (0x1.fff002p-1, 0x1.ffd006p-7) at 53 bits, and
// the depth 2 - sqrt(0x1.003p0) keeps its root; at 2^70 apart the length squares beyond the float
// range and the normal is (1, 0) at both words.
TEST_F(ObjectContactsTest, SumsSquaresAndTheNormalStayOnTheX87Stack) {
  const float far = 0x1p65f, farther = 0x1p70f;
  const struct {
    uint16_t cw;
    Member b;
    uint32_t queries;
    bool touch;
    float depth, nx, ny;
  } cases[] = {
      {0x007F, {1, 0, 0, true, 0, 0x1p-30f}, 0, false, 0, 0, 0},
      {0x037F, {1, 0, 0, true, 0, 0x1p-30f}, 1, false, 0, 0, 0},
      {0x007F, {far, 0, 0, true, 0, far}, 1, false, 0, 0, 0},
      {0x037F, {far, 0, 0, true, 0, far}, 1, false, 0, 0, 0},
      {0x007F, {1, 0, 0, true, 0, 1, 0x1p-30f}, 1, false, 0, 0, 0},
      {0x037F, {1, 0, 0, true, 0, 1, 0x1p-30f}, 1, true, 0x1p-30f, -1, 0},
      {0x007F, {-1.0f - 0x1p-12f, 0, 0, true, -0x1p-6f, 1, 1}, 1, true, 0x1.ffd004p-1f, 0x1.fff006p-1f, 0x1.ffd008p-7f},
      {0x037F, {-1.0f - 0x1p-12f, 0, 0, true, -0x1p-6f, 1, 1}, 1, true, 0x1.ffd002p-1f, 0x1.fff002p-1f, 0x1.ffd006p-7f},
      {0x007F, {-farther, 0, 0, true, 0, farther, farther}, 1, true, 0x1.fcp70f, 1, 0},
      {0x037F, {-farther, 0, 0, true, 0, farther, farther}, 1, true, 0x1.fcp70f, 1, 0},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    Member a{0, 0, 0, true, 0, k.b.radius, k.b.size};
    if (k.b.radius == 0x1p-30f) a.radius = 1;  // radii 1 and 2^-30
    if (k.b.size == 0x1p-30f) a.size = 1;      // sizes 1 and 2^-30
    st32(kHeads + List::kSize * AssetManagerGroup::kContacts + List::kHead, 0);
    st32(kHeads + List::kSize * AssetManagerGroup::kContacts + List::kTail, 0);
    put({a, k.b});
    told_.clear();
    normals_.clear();
    normals_y_.clear();
    depths_.clear();
    clear_calls();
    call_this(AssetManager_CollideObjects, kMgr);
    EXPECT_EQ(pair_query_->count(), k.queries) << std::hex << k.cw << " " << k.b.x;
    EXPECT_EQ(told_.size(), k.touch ? 2u : 0u) << std::hex << k.cw << " " << k.b.x;
    if (!k.touch || told_.size() != 2) continue;
    EXPECT_EQ(bits(depths_[0]), bits(k.depth)) << std::hex << k.cw << " " << k.b.x;
    EXPECT_EQ(bits(normals_[0]), bits(k.nx)) << std::hex << k.cw << " " << k.b.x;
    EXPECT_EQ(bits(normals_y_[0]), bits(k.ny)) << std::hex << k.cw << " " << k.b.x;
  }
}

}  // namespace object_contacts_test
