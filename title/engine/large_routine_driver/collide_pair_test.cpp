#include <bit>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace collide_pair_test {

constexpr uint32_t kPa = 0x500000, kPb = 0x501000;
constexpr uint32_t kA = 0x510000, kB = 0x511000;
constexpr uint32_t kShapesA = 0x520000, kShapesB = 0x521000;
constexpr uint32_t kWorld = 0x530000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kFns = 0x570000;

struct Posted {
  uint32_t list;
  std::vector<uint32_t> words;
};

class CollidePairTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::ContactCandidate_EmptyDepth, 0.0f);
    for (uint32_t s = 0; s < 27; ++s) st32(kBodyVt + 4 * s, kFns + 0x10 * s);
    for (uint32_t body : {kA, kB}) {
      put_object(body, kBodyVt);
      st32(body + WorldBody::kWorld, kWorld);
      st8(body + WorldBody::kActive, 1);
    }
    st32(kPa + SweptProxy::kOriented, kA);
    st32(kPb + SweptProxy::kOriented, kB);
    st32(kPa + SweptProxy::kShapes, kShapesA);
    st32(kPb + SweptProxy::kShapes, kShapesB);
    st32(kPa + SweptProxy::kContactLimit, 8);
    stf32(kWorld + DynamicsWorld::kWakeThreshold, 100.0f);
    fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4);
    fake(guest_addr::Shape_DispatchByKind, "Dispatch").pops(4);
    fake(guest_addr::Shape_GetSize, "Size").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(static_cast<double>(ldf32(k.ecx + 16)));
    });
    fake(guest_addr::Shape_GetOrigin, "Origin")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) {
          guest_copy(k.args[0], k.ecx, 16);
          g.g_eax = k.args[0];
        });
    // The squared distance of a pair is the table's (by the shapes' first words).
    fake(guest_addr::ShapePair_Query, "Query")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          g.fpush(distance_sq_(ld32(k.ecx + 32), ld32(k.args[0] + 32)));
        });
    fake(guest_addr::ConstraintList_Append, "Append")
        .pops(8)
        .does([this](GuestContext&, const FakeCall& k) {
          Posted p{k.ecx, {}};
          for (uint32_t i = 0; i < 16; ++i) p.words.push_back(ld32(k.args[0] + 4 * i));
          posted_.push_back(p);
        });
  }
  // n shapes with id words at +32, centres and radius r.
  void put_shapes(uint32_t proxy, uint32_t base, uint32_t n, float r, float x = 0.0f) {
    st32(proxy + SweptProxy::kShapeCount, n);
    for (uint32_t i = 0; i < n; ++i) {
      put_floats(base + 64 * i, {x, 0.0f, 0.0f, 0.0f, r});
      st32(base + 64 * i + 32, i);
    }
  }
  std::function<double(uint32_t, uint32_t)> distance_sq_ = [](uint32_t, uint32_t) { return 0.0; };
  std::vector<Posted> posted_;
};

TEST_F(CollidePairTest, KeepsTheDeepestPairsInOrderUpToTheLimit) {
  put_shapes(kPa, kShapesA, 3, 1.0f);
  put_shapes(kPb, kShapesB, 4, 1.0f);
  // Pair (i, j) at distance 0.1 (4i + j), pairs 5 and 6 equally deep: the earlier first.
  distance_sq_ = [](uint32_t i, uint32_t j) {
    uint32_t idx = 4 * i + j;
    if (idx == 6) idx = 5;
    double d = 0.1 * idx;
    return d * d;
  };
  EXPECT_EQ(call_this(SweptProxy_CollidePair, kPa, kPb), 4);
  ASSERT_EQ(posted_.size(), 8u);
  uint32_t want[8][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}};
  for (uint32_t k = 0; k < 8; ++k) {
    EXPECT_EQ(posted_[k].list, kWorld + DynamicsWorld::kStepRecords);
    EXPECT_EQ(posted_[k].words[0], kA);
    EXPECT_EQ(posted_[k].words[1], kB);
    EXPECT_EQ(posted_[k].words[2], want[k][0]) << k;
    EXPECT_EQ(posted_[k].words[3], want[k][1]) << k;
    EXPECT_EQ(posted_[k].words[15], 3u);
  }
  // Limits: 20 counts as 8, 3 keeps 3.
  for (auto [limit, count] : {std::pair<uint32_t, size_t>{20, 8}, {3, 3}}) {
    posted_.clear();
    st32(kPa + SweptProxy::kContactLimit, limit);
    call_this(SweptProxy_CollidePair, kPa, kPb);
    EXPECT_EQ(posted_.size(), count) << limit;
  }
}

TEST_F(CollidePairTest, TouchingIsNotAContactAndANegativeDistanceIsZero) {
  put_shapes(kPa, kShapesA, 1, 1.0f);
  put_shapes(kPb, kShapesB, 1, 1.0f);
  distance_sq_ = [](uint32_t, uint32_t) { return 4.0; };
  call_this(SweptProxy_CollidePair, kPa, kPb);
  EXPECT_TRUE(posted_.empty());
  // A negative squared distance: penetration 2, above the wake threshold 1.5.
  stf32(kWorld + DynamicsWorld::kWakeThreshold, 1.5f);
  st8(kA + WorldBody::kActive, 0);
  uint32_t linked = 0x512000;
  put_object(linked, kBodyVt);
  st32(kB + WorldBody::kLinked, linked);
  auto& wake = fake(kFns + 0x10 * 21, "Wake").pops(4);
  distance_sq_ = [](uint32_t, uint32_t) { return -1.0; };
  call_this(SweptProxy_CollidePair, kPa, kPb);
  EXPECT_EQ(ld8(kA + WorldBody::kActive), 1u);
  ASSERT_EQ(wake.count(), 1u);
  EXPECT_EQ(wake.call(0).ecx, linked);
  EXPECT_EQ(wake.call(0).args[0], 1u);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].words[15], 3u);
}

TEST_F(CollidePairTest, RestingBodyGivesSingleBodyContacts) {
  put_shapes(kPa, kShapesA, 1, 1.0f, 2.0f);  // A's shape at x = 2
  put_shapes(kPb, kShapesB, 1, 0.5f, 0.0f);  // B's shape at the origin
  distance_sq_ = [](uint32_t, uint32_t) { return 1.0; };
  st8(kB + WorldBody::kActive, 0);
  call_this(SweptProxy_CollidePair, kPa, kPb);
  ASSERT_EQ(posted_.size(), 1u);
  const auto& w = posted_[0].words;
  EXPECT_EQ(std::bit_cast<float>(w[0]), 0.5f);  // B's surface towards A
  EXPECT_EQ(std::bit_cast<float>(w[4]), 1.0f);  // normal from B towards A
  EXPECT_EQ(w[8], kA);
  EXPECT_EQ(w[9], 0u);
  EXPECT_EQ(std::bit_cast<float>(w[10]), 0.5f);
  EXPECT_EQ(w[15], 2u);
  // Both resting: the records are B's against A's surface.
  posted_.clear();
  st8(kA + WorldBody::kActive, 0);
  call_this(SweptProxy_CollidePair, kPa, kPb);
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(std::bit_cast<float>(posted_[0].words[0]), 1.0f);   // 2 + (-1) x 1
  EXPECT_EQ(std::bit_cast<float>(posted_[0].words[4]), -1.0f);  // from A towards B
  EXPECT_EQ(posted_[0].words[8], kB);
}

// A single-body contact's squared length, length and reciprocal stay on the x87 stack, and so
// does the product in the point, centre + normal x radius. Worked out apart, B resting at the
// origin with radius 1: A at (1 + 2^-12, 2^-6) gives the normal (0x1.fff002p-1, 0x1.ffd006p-7)
// at 53 bits (and the point on it); A at 2^70 squares beyond the float range at both words and
// gives (1, 0). B at (-5, 0) with radius 11.8125 and A at (-2, 4): the normal (0.6, 0.8) and the
// point's x -5 + 0.6 x 11.8125 = 0x1.0b3336p1 at 53 bits, one float above the rounded product's.
TEST_F(CollidePairTest, SingleBodyNormalAndPointStayOnTheX87Stack) {
  const struct {
    uint16_t cw;
    float ax, ay, bx, rb;
    float nx, ny, px, py;
  } cases[] = {
      {0x007F, 1.0f + 0x1p-12f, 0x1p-6f, 0, 1, 0x1.fff006p-1f, 0x1.ffd008p-7f, 0x1.fff006p-1f, 0x1.ffd008p-7f},
      {0x037F, 1.0f + 0x1p-12f, 0x1p-6f, 0, 1, 0x1.fff002p-1f, 0x1.ffd006p-7f, 0x1.fff002p-1f, 0x1.ffd006p-7f},
      {0x007F, 0x1p70f, 0, 0, 1, 1, 0, 1, 0},
      {0x037F, 0x1p70f, 0, 0, 1, 1, 0, 1, 0},
      {0x007F, -2, 4, -5, 11.8125f, 0.6f, 0.8f, 0x1.0b3334p1f, 0.8f * 11.8125f},
      {0x037F, -2, 4, -5, 11.8125f, 0.6f, 0.8f, 0x1.0b3336p1f, 0.8f * 11.8125f},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_shapes(kPa, kShapesA, 1, 1.0f, k.ax);
    stf32(kShapesA + 4, k.ay);
    put_shapes(kPb, kShapesB, 1, k.rb, k.bx);
    st8(kB + WorldBody::kActive, 0);
    posted_.clear();
    call_this(SweptProxy_CollidePair, kPa, kPb);
    ASSERT_EQ(posted_.size(), 1u) << std::hex << k.cw << " " << k.ax;
    const auto& w = posted_[0].words;
    EXPECT_EQ(std::vector<uint32_t>(w.begin(), w.begin() + 8),
              (std::vector<uint32_t>{bits(k.px), bits(k.py), 0, 0, bits(k.nx), bits(k.ny), 0, 0}))
        << std::hex << k.cw << " " << k.ax;
  }
}

// r = rb + ra, r x r and p = r - dist stay on the x87 stack (p is stored for the list). Worked
// out with exact fractions, each x87 step rounded to 53 or 24 bits: radii 1.1f and 0.0123f give
// r x r = 0x1.3cb9e1ecb7eb1p+0 at 53 bits and 0x1.3cb9e2p+0 at 24, so a squared distance of
// 0x1.3cb9e1fp+0 between them is touching (skipped) at 0x037F and a contact at 0x007F, while
// 0x1.3cb9e24p+0 is touching at both (the 24-bit r squared unrounded, 0x1.3cb9e27bp+0, would make
// it a contact). Radii 1.1f
// and 0.0371f at the squared distance 0.25 give p = 0x3F2318FD at 53 bits and 0x3F2318FC at 24:
// with that as the wake threshold, only the double steps wake the resting A, whose contact then
// becomes a pair record instead of a single-body one for B.
TEST_F(CollidePairTest, PairTestAndPenetrationAtEachPrecision) {
  struct Case {
    uint32_t cw;
    float rb;
    double d;
    uint32_t threshold;
    uint8_t a_active;
    size_t posted;
    uint32_t kind;  // of the record posted
  };
  const Case cases[] = {
      {0x037F, 0.0123f, 0x1.3cb9e1fp+0, 0x42C80000, 1, 0, 0},
      {0x007F, 0.0123f, 0x1.3cb9e1fp+0, 0x42C80000, 1, 1, 3},
      {0x037F, 0.0123f, 0x1.3cb9e24p+0, 0x42C80000, 1, 0, 0},
      {0x007F, 0.0123f, 0x1.3cb9e24p+0, 0x42C80000, 1, 0, 0},
      {0x037F, 0.0371f, 0.25, 0x3F2318FC, 0, 1, 3},
      {0x007F, 0.0371f, 0.25, 0x3F2318FC, 0, 1, 2},
  };
  for (const Case& k : cases) {
    put_shapes(kPa, kShapesA, 1, 1.1f);
    put_shapes(kPb, kShapesB, 1, k.rb);
    distance_sq_ = [&](uint32_t, uint32_t) { return k.d; };
    st32(kWorld + DynamicsWorld::kWakeThreshold, k.threshold);
    st8(kA + WorldBody::kActive, k.a_active);
    posted_.clear();
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(SweptProxy_CollidePair, kPa, kPb), 4);
    ASSERT_EQ(posted_.size(), k.posted) << std::hex << k.cw << " " << k.rb;
    if (k.posted != 0) {
      EXPECT_EQ(posted_[0].words[15], k.kind) << std::hex << k.cw << " " << k.rb;
    }
  }
}

}  // namespace collide_pair_test
