#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/game/character_base/character_object.h"
#include "title/game/listeners/path_follower.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"

namespace path_flow_test {

using Floats = std::vector<float>;
namespace PF = PathFlowState;
namespace FO = FlowPathObject;
namespace FN = FlowPathNode;
namespace FP = FlowPoint;
namespace PLA = PointListAsset;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOut = 0x520000;
constexpr uint32_t kPath = 0x600000;  // path object n at kPath + 0x10000 n
constexpr uint32_t kStride = 0x10000;
constexpr uint32_t kNodeAt = 0x2000;    // its node
constexpr uint32_t kListAt = 0x4000;    // its point list
constexpr uint32_t kPointsAt = 0x4100;  // the list's points

struct Point {
  float x, y, z, inner, outer;
  uint16_t speed, pull;
};

class PathFlowTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    put_floats(kScene + CharacterScene::kPosition, {1, 0, 2, 0});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.0625f);
    stf32(guest_data::FloatThousandth, 0.0625f);
    stf32(guest_data::FloatHundredth, 0.5f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::Float_2F0DB0, 100.0f);
    stf32(guest_data::Float_31C170, 0.5f);
    fake(guest_addr::AssetManager_FindObjectByKeys, "Keys").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, guest_data::AssetManager);
      EXPECT_EQ(k.args[0], 0x410000F6u);
      EXPECT_EQ(k.args[1], 0x42000001u);
      auto it = k.args[2] == 0 ? paths_.begin() : std::find(paths_.begin(), paths_.end(), k.args[2]) + 1;
      g.g_eax = it == paths_.end() ? 0 : *it;
    });
    fake(guest_addr::AssetManager_Find, "Find").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = lists_.count(k.args[0]) ? lists_[k.args[0]] : 0;
    });
    // The nearest point of the segment from A to B to P.
    nearest_ = &fake(guest_addr::VectorRoutineC, "Nearest").does([](GuestContext&, const FakeCall& k) {
      double a[3], b[3], p[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = ldf32(k.args[1] + 4 * i);
        b[i] = ldf32(k.args[2] + 4 * i);
        p[i] = ldf32(k.args[3] + 4 * i);
      }
      double dd = 0, dp = 0;
      for (int i = 0; i < 3; ++i) {
        dd += (b[i] - a[i]) * (b[i] - a[i]);
        dp += (p[i] - a[i]) * (b[i] - a[i]);
      }
      double t = std::clamp(dd > 0 ? dp / dd : 0.0, 0.0, 1.0);
      for (int i = 0; i < 3; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(a[i] + t * (b[i] - a[i])));
      stf32(k.args[0] + 12, 0.0f);
    });
  }
  // A path object n with mask and points.
  uint32_t add_path(uint32_t n, uint32_t mask, std::vector<Point> pts) {
    uint32_t obj = kPath + kStride * n;
    uint32_t node = obj + kNodeAt, list = obj + kListAt, arr = obj + kPointsAt;
    uint32_t id = 0x1C000000u + n + 1;
    st32(obj + FO::kNode, node);
    st32(node + FN::kMask, mask);
    st32(node + FN::kPointList, id);
    st32(list + PLA::kCount, static_cast<uint32_t>(pts.size()));
    st32(list + PLA::kTableOffset, arr - (list + PLA::kTableOffset));
    for (size_t i = 0; i < pts.size(); ++i) {
      uint32_t at = arr + PointEntry::kSize * static_cast<uint32_t>(i);
      put_floats(at, {pts[i].x, pts[i].y, pts[i].z, pts[i].inner, pts[i].outer});
      st16(at + FP::kSpeed, pts[i].speed);
      st16(at + FP::kPull, pts[i].pull);
    }
    lists_[id] = list;
    paths_.push_back(obj);
    return obj;
  }
  Floats run(uint32_t mask) {
    clear_calls();
    EXPECT_EQ(call_this(CharacterA_UpdatePathFlow, kChar, kOut, mask), 8);
    EXPECT_EQ(c.al(), 1u);
    Floats s = floats_at(kChar + PF::kSmoothed, 4);
    EXPECT_EQ(floats_at(kOut, 4), s);
    return s;
  }
  std::vector<uint32_t> paths_;
  std::map<uint32_t, uint32_t> lists_;
  FakeGuestFunction* nearest_;
  // A straight segment along x: speed 1 -> 3, pull 2, radii 1 and 3.
  std::vector<Point> straight_ = {{0, 0, 0, 1, 3, 16, 32}, {4, 0, 0, 1, 3, 48, 32}};
};

TEST_F(PathFlowTest, NoPathDecaysTowardsZero) {
  put_floats(kChar + PF::kSmoothed, {1, 2, 3, 4});
  EXPECT_EQ(run(1), (Floats{0.5f, 1, 1.5f, 2}));
}

TEST_F(PathFlowTest, TargetAlongAndTowardsTheSegment) {
  add_path(0, 1, straight_);
  // Q = (1, 0, 0): pull direction (0, 0, -1); t = 1/4, speed 1.5, pull 2; distance 2, inner 1,
  // width 2: fade 0.5. T = (0.75, 0, 0, 0) + (0, 0, -1, 0); half of it from S = 0.
  EXPECT_EQ(run(1), (Floats{0.375f, 0, -0.5f, 0}));
  EXPECT_EQ(nearest_->count(), 2u);
  EXPECT_EQ(run(1), (Floats{0.5625f, 0, -0.75f, 0}));
}

TEST_F(PathFlowTest, TheTargetKeepsItsMarkedQuantitiesInDoublePrecision) {
  // A slanted segment with the character off it: t, the lengths, the outer radius and the fade k
  // stay in double precision, the direction's length is divided in as its stored float, and every
  // quantity called 32-bit is rounded where it is stored. Rounding the lengths, t, the outer
  // radius or k, or dividing by the unrounded length, each changes the result at 53 bits. Speed
  // and pull scale 0.001. Expected bits from a python model of the steps (fractions; the test's
  // nearest-point stand-in worked the same way).
  stf32(guest_data::FloatThousandth, 0.001f);
  add_path(0, 1, {{-0x1.36092ap+0f, -0x1.f81c10p-3f, -0x1.5a3a12p+1f, 0x1.dadff0p-2f, 0x1.1c280cp+1f, 2112, 197},
                  {0x1.53d3eep+1f, -0x1.6e64ecp-2f, 0x1.8ccffap+0f, 0x1.669200p-3f, 0x1.128a88p+1f, 956, 1122}});
  put_floats(kScene + CharacterScene::kPosition, {-0x1.d22fd8p-3f, 0x1.f5d8acp-1f, 0x1.e26a3cp-4f, 0});
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> smoothed;
  };
  for (const Case& k : {Case{0x037F, {0x3E29308F, 0xBD77EB19, 0x3DD60CC8, 0}},
                        Case{0x007F, {0x3E293090, 0xBD77EB1B, 0x3DD60CCB, 0}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kChar + PF::kSmoothed, {0, 0, 0, 0});
    Floats s = run(1);
    std::vector<uint32_t> got;
    for (float f : s) got.push_back(bits(f));
    EXPECT_EQ(got, k.smoothed);
  }
}

TEST_F(PathFlowTest, MasksSelectThePaths) {
  add_path(0, 2, straight_);
  EXPECT_EQ(run(1), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(nearest_->count(), 0u);
  EXPECT_EQ(run(2), (Floats{0.375f, 0, -0.5f, 0}));
  put_floats(kChar + PF::kSmoothed, {0, 0, 0, 0});
  st32(paths_[0] + kNodeAt + FN::kMask, 3);
  EXPECT_EQ(run(1), (Floats{0.375f, 0, -0.5f, 0}));
}

TEST_F(PathFlowTest, UnusablePathsAreSkipped) {
  uint32_t none = add_path(0, 1, straight_);
  st32(none + FO::kNode, 0);
  uint32_t no_id = add_path(1, 1, straight_);
  st32(no_id + kNodeAt + FN::kPointList, 0);
  add_path(2, 1, {{0, 0, 0, 1, 3, 16, 32}});  // one point: no segment
  uint32_t lost = add_path(3, 1, straight_);
  lists_.erase(ld32(lost + kNodeAt + FN::kPointList));
  uint32_t no_array = add_path(4, 1, straight_);
  st32(no_array + kListAt + PLA::kTableOffset, 0);
  EXPECT_EQ(run(1), (Floats{0, 0, 0, 0}));
  EXPECT_EQ(nearest_->count(), 0u);
}

TEST_F(PathFlowTest, SegmentsBehindAreMeasuredOnlyWhenLast) {
  put_floats(kScene + CharacterScene::kPosition, {6, 0, 1, 0});
  add_path(0, 1, {{0, 0, 0, 1, 3, 16, 0}, {4, 0, 0, 1, 3, 16, 0}, {8, 0, 0, 1, 3, 48, 0}});
  // Segment 0 lies behind (its dot is negative): not measured. Segment 1: Q = (6, 0, 0), t = 1/2,
  // speed 2, no pull, distance 1 = inner: fade 1.
  EXPECT_EQ(run(1), (Floats{1.0f, 0, 0, 0}));
  EXPECT_EQ(nearest_->count(), 2u);
  EXPECT_EQ(ldf32(nearest_->call(0).args[1]), 4.0f);
  // Behind the last segment: it is measured all the same.
  put_floats(kScene + CharacterScene::kPosition, {9, 0, 0, 0});
  put_floats(kChar + PF::kSmoothed, {0, 0, 0, 0});
  EXPECT_EQ(run(1), (Floats{1.5f, 0, 0, 0}));  // t = 1: speed 3
}

TEST_F(PathFlowTest, DistanceLimitAndTies) {
  add_path(0, 1, straight_);
  stf32(guest_data::Float_2F0DB0, 4.0f);  // equal to the squared distance: rejected
  EXPECT_EQ(run(1), (Floats{0, 0, 0, 0}));
  stf32(guest_data::Float_2F0DB0, 100.0f);
  // A second path at the same distance with another speed: the first one found is kept.
  add_path(1, 1, {{0, 0, 4, 1, 3, 160, 32}, {4, 0, 4, 1, 3, 160, 32}});
  EXPECT_EQ(run(1), (Floats{0.375f, 0, -0.5f, 0}));
}

TEST_F(PathFlowTest, OverridesFadeAndFlag) {
  uint32_t obj = add_path(0, 1, straight_);
  uint32_t node = obj + kNodeAt;
  struct Case {
    float speed, pull, inner, outer;
    uint8_t flag;
    Floats want;
  } cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f, 0, {0.375f, 0, -0.5f, 0}},  // equal to the cut: ignored
      {4.0f, 0, 0, 0, 0, {1.0f, 0, -0.5f, 0}},              // speed 4 x fade 0.5
      {0, 1.0f, 0, 0, 0, {0.375f, 0, -0.25f, 0}},           // pull 1
      {0, 0, 3.0f, 0, 0, {0.75f, 0, -1.0f, 0}},             // inner 3: within, fade 1
      {0, 0, 0, 5.0f, 0, {0.5625f, 0, -0.75f, 0}},          // width 4: fade 0.75
      {0, 0, 0, 1.0f, 0, {0.75f, 0, -1.0f, 0}},             // width 0: fade 1
      {0, 0, 0, 0, 1, {-0.375f, 0, -0.5f, 0}},              // the flag scales only the along part
  };
  for (const Case& k : cases) {
    put_floats(node + FN::kSpeedOverride, {k.speed, k.pull, k.inner, k.outer});
    st8(obj + FO::kFlags, k.flag);
    put_floats(kChar + PF::kSmoothed, {0, 0, 0, 0});
    EXPECT_EQ(run(1), k.want) << k.speed << " " << k.pull << " " << k.inner << " " << k.outer;
  }
}

TEST_F(PathFlowTest, FadeReachesZeroBeyondTheOuterRadius) {
  put_floats(kScene + CharacterScene::kPosition, {1, 0, 5, 0});  // distance 5 > outer 3
  add_path(0, 1, straight_);
  EXPECT_EQ(run(1), (Floats{0, 0, 0, 0}));
}

}  // namespace path_flow_test
