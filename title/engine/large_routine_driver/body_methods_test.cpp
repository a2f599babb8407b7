#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/engine/large_routine_driver/sphere_fit_cases_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"

namespace body_methods_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kProxy = 0x510000;
constexpr uint32_t kRing = 0x520000;
constexpr uint32_t kBodyVt = 0x560000;
constexpr uint32_t kFns = 0x570000;

uint32_t body_fn(uint32_t slot) { return kFns + 0x10 * slot; }

class BodyMethodsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    for (uint32_t s = 0; s < 27; ++s) st32(kBodyVt + 4 * s, body_fn(s));
    put_object(kBody, kBodyVt);
  }
};

TEST_F(BodyMethodsTest, BoundingSphereAndProxyRefresh) {
  uint32_t out = 0x530000;
  for (uint32_t i = 0; i < 20; ++i) st32(out + 4 * i, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(RigidBody_GetBoundingSphere, kBody, out), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(out), 0xEEEEEEEEu);
  st32(kBody + RigidBodyExtra::kProxy, kProxy);
  put_floats(kProxy + SweptProxy::kCentre, {1.0f, 2.0f, 3.0f, 4.0f});
  stf32(kProxy + SweptProxy::kRadius, 5.0f);
  call_this(RigidBody_GetBoundingSphere, kBody, out);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(out, 5), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}));
  EXPECT_EQ(ld32(out + 20), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(out + 56), 0xEEEEEEEEu);
  EXPECT_EQ(ld32(out + ShapeRecord::kKind), 0u);
  EXPECT_EQ(ld32(out + 64), 0xEEEEEEEEu);

  auto& update = fake(guest_addr::SweptProxy_Update, "Update").returns_st0(2.0);
  uint32_t depth = c.g_fpu_top;
  EXPECT_EQ(call_this(RigidBody_UpdateProxy, kBody, 0.5f), 4);
  EXPECT_EQ(update.count(), 1u);
  EXPECT_EQ(update.call(0).ecx, kProxy);
  EXPECT_EQ(c.g_fpu_top, depth);
  st32(kBody + RigidBodyExtra::kProxy, 0);
  call_this(RigidBody_UpdateProxy, kBody, 0.5f);
  EXPECT_EQ(update.count(), 1u);
}

TEST_F(BodyMethodsTest, WorldDestructorEmptiesTheThreeLists) {
  uint32_t world = 0x540000;
  uint32_t a = heap_.alloc(64), b = heap_.alloc(64);
  put_words(world + DynamicsWorld::kBodies, {4, 4, 2, a});
  put_words(world + DynamicsWorld::kRecords, {16, 16, 1, b});
  put_words(world + DynamicsWorld::kStepRecords, {0, 16, 0, 0});
  EXPECT_EQ(call_this(DynamicsWorld_dtor, world), 0);
  EXPECT_FALSE(heap_.live(a));
  EXPECT_FALSE(heap_.live(b));
  EXPECT_EQ(free_->call(0).args[0], b);  // kept records first, then the bodies
  EXPECT_EQ(free_->count(), 2u);
  for (uint32_t list : {DynamicsWorld::kBodies, DynamicsWorld::kRecords, DynamicsWorld::kStepRecords}) {
    EXPECT_EQ(ld32(world + list + PtrArray::kCapacity), 0u);
    EXPECT_EQ(ld32(world + list + PtrArray::kCount), 0u);
    EXPECT_EQ(ld32(world + list + PtrArray::kEntries), 0u);
  }
  EXPECT_EQ(ld32(world + DynamicsWorld::kBodies + PtrArray::kGrowBy), 4u);
  EXPECT_EQ(ld32(world + DynamicsWorld::kRecords + PtrArray::kGrowBy), 16u);
}

class TrackRestTest : public BodyMethodsTest {
 protected:
  void SetUp() override {
    BodyMethodsTest::SetUp();
    uint32_t m = kBody + RigidBody::kMonitor;
    put_words(m, {kRing});
    put_floats(m + SleepMonitor::kThreshold, {2.0f, 0.1f, 0.5f});
    put_words(m + SleepMonitor::kIndex, {0, 4});
    st32(kBody + RigidBodyExtra::kProxy, kProxy);
    put_floats(kProxy + SweptProxy::kDisplacement, {1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.5f});
    update_ = &fake(guest_addr::SweptProxy_Update, "Update").returns_st0(3.0);
    peak_ = &fake(guest_addr::RigidBody_PeakActivity, "Peak").returns_st0(1.0);
    rest_ = &fake(body_fn(21), "SetActive").pops(4);
  }
  FakeGuestFunction *update_, *peak_, *rest_;
};

TEST_F(TrackRestTest, SumsUntilTheCountdownPassesZeroThenSamples) {
  uint32_t depth = c.g_fpu_top;
  EXPECT_EQ(call_this(OrientedBodyExt_TrackRest, kBody, 0.1f), 4);
  EXPECT_EQ(c.g_fpu_top, depth);
  EXPECT_EQ(floats_at(kBody + OrientedBodyExt::kMotionSum, 8),
            (std::vector<float>{1.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(peak_->count(), 0u);  // exactly 0 left: no sample
  call_this(OrientedBodyExt_TrackRest, kBody, 0.1f);
  // ((4^2 + 2^2) + 4^2 + 0.3 x 1) / 0.5
  EXPECT_FLOAT_EQ(ldf32(kRing), 72.6f);
  EXPECT_EQ(ld32(kBody + RigidBody::kMonitor + SleepMonitor::kIndex), 1u);
  EXPECT_EQ(ldf32(kBody + RigidBody::kMonitor + SleepMonitor::kCountdown), 0.5f);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(ld32(kBody + OrientedBodyExt::kMotionSum + 4 * i), 0u);
  ASSERT_EQ(peak_->count(), 1u);
  ASSERT_EQ(rest_->count(), 1u);  // 1 < 2
  EXPECT_EQ(rest_->call(0).args[0], 0u);
  EXPECT_EQ(update_->count(), 2u);
}

TEST_F(TrackRestTest, RingWrapsAndAnEqualPeakDoesNotRest) {
  st32(kBody + RigidBody::kMonitor + SleepMonitor::kIndex, 3);
  stf32(kBody + RigidBody::kMonitor + SleepMonitor::kCountdown, 0.05f);
  peak_->returns_st0(2.0);
  call_this(OrientedBodyExt_TrackRest, kBody, 0.1f);
  EXPECT_EQ(ld32(kBody + RigidBody::kMonitor + SleepMonitor::kIndex), 0u);
  EXPECT_NE(ld32(kRing + 12), 0u);
  EXPECT_EQ(rest_->count(), 0u);
}

TEST_F(TrackRestTest, WithoutAProxyTheBodysOwnMotionCounts) {
  st32(kBody + RigidBodyExtra::kProxy, 0);
  put_floats(kBody + RigidBody::kPosition, {3.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kBody + RigidBody::kPrevPosition, {1.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kPrevOrientation, {0.0f, 0.6f, 0.0f, 0.8f});
  std::vector<float> r;
  fake(guest_addr::AxisAngle_FromQuat, "AxisAngle").pops(4).does([&](GuestContext&, const FakeCall& k) {
    r = floats_at(k.args[0], 4);
    put_floats(k.ecx, {0.0f, 3.0f, 0.0f, 2.0f});
  });
  call_this(OrientedBodyExt_TrackRest, kBody, 0.01f);
  EXPECT_EQ(r, (std::vector<float>{0.0f, -0.6f, 0.0f, 0.8f}));
  EXPECT_EQ(floats_at(kBody + OrientedBodyExt::kMotionSum, 8),
            (std::vector<float>{2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f}));
  EXPECT_EQ(update_->count(), 0u);
}

// The axis's squared length, length and unit vector, the turn and the sample's chain stay on the
// x87 stack until the sums and the sample are stored. Worked out apart: the axis
// (1 + 2^-12, 2^-6, 0) turned by 1 adds (0x1.fff002p-1, 0x1.ffd006p-7) at 53 bits; the axis
// (2^70, 0, 0) squares beyond the float range at both words and adds (1, 0); the motion sums
// (1.375, 0.625, 1.125) and rotation sums (5, 5, 3.625) sample 0x1.7b90b6p3 at 53 bits.
TEST_F(TrackRestTest, AxisTurnAndSampleStayOnTheX87Stack) {
  const struct {
    uint16_t cw;
    float ax, ay;
    float tx, ty;
  } turns[] = {
      {0x007F, 1.0f + 0x1p-12f, 0x1p-6f, 0x1.fff006p-1f, 0x1.ffd008p-7f},
      {0x037F, 1.0f + 0x1p-12f, 0x1p-6f, 0x1.fff002p-1f, 0x1.ffd006p-7f},
      {0x007F, 0x1p70f, 0, 1, 0},
      {0x037F, 0x1p70f, 0, 1, 0},
  };
  for (const auto& k : turns) {
    c.g_fpu_cw = k.cw;
    guest_fill32(kBody + OrientedBodyExt::kMotionSum, 0, 8);
    stf32(kBody + RigidBody::kMonitor + SleepMonitor::kCountdown, 0.1f);
    put_floats(kProxy + SweptProxy::kDisplacement, {0, 0, 0, 0, k.ax, k.ay, 0, 1});
    call_this(OrientedBodyExt_TrackRest, kBody, 0.1f);
    EXPECT_EQ(words_at(kBody + OrientedBodyExt::kRotationSum, 4), (std::vector<uint32_t>{bits(k.tx), bits(k.ty), 0, 0}))
        << std::hex << k.cw << " " << k.ax;
  }
  const struct {
    uint16_t cw;
    float sample;
  } samples[] = {{0x007F, 0x1.7b90b4p3f}, {0x037F, 0x1.7b90b6p3f}};
  for (const auto& k : samples) {
    c.g_fpu_cw = k.cw;
    put_floats(kBody + OrientedBodyExt::kMotionSum, {1.375f, 0.625f, 1.125f, 0, 5, 5, 3.625f, 0});
    stf32(kBody + RigidBody::kMonitor + SleepMonitor::kCountdown, 0.1f);
    st32(kBody + RigidBody::kMonitor + SleepMonitor::kIndex, 0);
    put_floats(kProxy + SweptProxy::kDisplacement, {0, 0, 0, 0, 0, 0, 0, 0});
    call_this(OrientedBodyExt_TrackRest, kBody, 0.2f);
    EXPECT_EQ(bits(ldf32(kRing)), bits(k.sample)) << std::hex << k.cw;
  }
  // Without a proxy the body's own step 3.125 - 0x1.416p-19 is added to the sum 7 as the x87
  // holds it: 0x1.43fffap3 at 53 bits.
  st32(kBody + RigidBodyExtra::kProxy, 0);
  fake(guest_addr::AxisAngle_FromQuat, "AxisAngle").pops(4);
  const struct {
    uint16_t cw;
    float sum;
  } own[] = {{0x007F, 0x1.43fffcp3f}, {0x037F, 0x1.43fffap3f}};
  for (const auto& k : own) {
    c.g_fpu_cw = k.cw;
    guest_fill32(kBody + OrientedBodyExt::kMotionSum, 0, 8);
    stf32(kBody + OrientedBodyExt::kMotionSum, 7.0f);
    stf32(kBody + RigidBody::kMonitor + SleepMonitor::kCountdown, 0.1f);
    put_floats(kBody + RigidBody::kPosition, {3.125f, 0, 0, 0});
    put_floats(kBody + RigidBody::kPrevPosition, {0x1.416p-19f, 0, 0, 0});
    call_this(OrientedBodyExt_TrackRest, kBody, 0.1f);
    EXPECT_EQ(bits(ldf32(kBody + OrientedBodyExt::kMotionSum)), bits(k.sum)) << std::hex << k.cw;
  }
}

// conj(previous) x current with each component's terms in the order of the first factor's
// components (w, x, y, z), each product and sum an x87 step until the component is stored. Worked
// out with exact fractions: at 0x007F the other order ends y and z one unit off; at 0x037F the
// kept products and sums end x and z away from what float steps give.
TEST_F(TrackRestTest, TheRotationSumsItsTermsInTheWrittenOrder) {
  st32(kBody + RigidBodyExtra::kProxy, 0);
  put_words(kBody + RigidBody::kPrevOrientation,
            {0x3D8B4EA3u, 0x3D046D2Fu, 0x3F5406EDu, 0xBF4BAE11u});
  put_words(kBody + RigidBody::kOrientation, {0xBEA12412u, 0xBEF0E392u, 0x3F285FBBu, 0xBF2D57EBu});
  std::vector<uint32_t> r;
  fake(guest_addr::AxisAngle_FromQuat, "AxisAngle")
      .pops(4)
      .does([&](GuestContext&, const FakeCall& k) {
        r = words_at(k.args[0], 4);
        put_floats(k.ecx, {0.0f, 1.0f, 0.0f, 0.0f});
      });
  for (const auto& [cw, product] :
       {std::pair{0x007Fu,
                  std::vector<uint32_t>{0xBDEA6FD4u, 0x3F339DE8u, 0x3D731970u, 0x3F85FF44u}},
        std::pair{0x037Fu,
                  std::vector<uint32_t>{0xBDEA6FD1u, 0x3F339DE8u, 0x3D73197Fu, 0x3F85FF44u}}}) {
    c.g_fpu_cw = cw;
    call_this(OrientedBodyExt_TrackRest, kBody, 0.01f);
    EXPECT_EQ(r, product) << std::hex << cw;
  }
}

// Member proxies whose one sample is their centre field: the farthest sample of a centre.
class GroupSphereTest : public BodyMethodsTest {
 protected:
  static constexpr uint32_t kGroup = 0x540000;
  static constexpr uint32_t kMembers = 0x541000;
  static constexpr uint32_t kQuery = 0x542000;
  void SetUp() override {
    BodyMethodsTest::SetUp();
    put_words(kGroup + BodyGroupFields::kMembers, {4, 4, 0, kMembers});
    fake(body_fn(22), "GetProxy").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(k.ecx + RigidBodyExtra::kProxy);
    });
    farthest_ = &fake(guest_addr::SweptProxy_FarthestSample, "Farthest").pops(12).does([](GuestContext&,
                                                                                          const FakeCall& k) {
      float v[4];
      double sq = 0.0;  // in double, so that a far sample does not overflow the fake's own sums
      for (uint32_t i = 0; i < 4; ++i) {
        v[i] = ldf32(k.ecx + 4 * i) - ldf32(k.args[0] + 4 * i);
        sq += static_cast<double>(v[i]) * v[i];
      }
      float dist = static_cast<float>(std::sqrt(sq));
      if (dist > ldf32(k.args[1])) {
        stf32(k.args[1], dist);
        for (uint32_t i = 0; i < 4; ++i) stf32(k.args[2] + 4 * i, v[i]);
      }
    });
  }
  void add_member(uint32_t i, uint32_t proxy, float x) {
    uint32_t body = 0x550000 + 0x400 * i;
    put_object(body, kBodyVt);
    st32(body + RigidBodyExtra::kProxy, proxy);
    if (proxy != 0) put_floats(proxy, {x, 0.0f, 0.0f, 0.0f});
    st32(kMembers + 4 * i, body);
    st32(kGroup + BodyGroupFields::kMembers + PtrArray::kCount, i + 1);
  }
  FakeGuestFunction* farthest_;
};

TEST_F(GroupSphereTest, EnclosingRadiusOverTheMembersWithProxies) {
  add_member(0, 0x560800, -1.0f);
  add_member(1, 0, 0.0f);
  add_member(2, 0x560900, 3.0f);
  uint32_t centre = 0x543000, off = 0x543100;
  put_floats(centre, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(BodyGroup_EnclosingRadius, kGroup, centre, off), 8);
  EXPECT_EQ(c.fpop(), 3.0);
  EXPECT_EQ(farthest_->count(), 2u);
  EXPECT_EQ(floats_at(off, 4), (std::vector<float>{3.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(GroupSphereTest, FitStepsTowardsTheFarthestSampleAndKeepsTheBest) {
  add_member(0, 0x560800, -1.0f);
  add_member(1, 0x560900, 3.0f);
  // Start (-1): radius 4, offset (4): step 2 -> (1): radius 2 kept; step 1 back -> (0): radius 3.
  EXPECT_EQ(call_this(BodyGroup_FitBoundingSphere, kGroup, kQuery, 2u), 8);
  EXPECT_EQ(floats_at(kQuery + 0x18, 5), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f, 2.0f}));
  call_this(BodyGroup_FitBoundingSphere, kGroup, kQuery, 0u);
  EXPECT_EQ(floats_at(kQuery + 0x18, 5), (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f, 4.0f}));
  // No members: untouched.
  st32(kGroup + BodyGroupFields::kMembers + PtrArray::kCount, 0);
  put_floats(kQuery + 0x18, {9.0f});
  call_this(BodyGroup_FitBoundingSphere, kGroup, kQuery, 2u);
  EXPECT_EQ(ldf32(kQuery + 0x18), 9.0f);
}

// An unordered first offset gives an unordered length: the step is unordered too and spreads to
// every lane of the trial centre (with a length of 0 the lanes whose offset is 0 would keep the
// start centre's).
TEST_F(GroupSphereTest, AnUnorderedOffsetGivesAnUnorderedStep) {
  add_member(0, 0x560800, 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int calls = 0;
  fake(guest_addr::SweptProxy_FarthestSample, "Farthest").pops(12).does([&](GuestContext&, const FakeCall& k) {
    if (calls++ != 0) return;
    stf32(k.args[1], 5.0f);
    put_floats(k.args[2], {nan, 0.0f, 0.0f, 0.0f});
  });
  call_this(BodyGroup_FitBoundingSphere, kGroup, kQuery, 1u);
  EXPECT_EQ(calls, 2);
  for (float v : floats_at(kQuery + 0x18, 4)) EXPECT_TRUE(std::isnan(v)) << v;
  EXPECT_EQ(ldf32(kQuery + 0x28), 0.0f);  // the trial's radius, below 5
}

// The first offset's squared length and length stay on the x87 stack, and each move of the
// centre is one chain before its store (the steps worked out apart: sphere_fit_cases_test.h).
TEST_F(GroupSphereTest, FitKeepsTheLengthAndTheMove) {
  add_member(0, 0x560800, 0.0f);
  add_member(1, 0x560900, 0.0f);
  for (const SphereFitStep& k : kSphereFitSteps) {
    c.g_fpu_cw = k.cw;
    put_floats(0x560800, {k.start, 0.0f, 0.0f, 0.0f});
    put_floats(0x560900, {k.x, k.y, 0.0f, 0.0f});
    // The first step's trial is the best: the fake measures it nearer (its start radius is the
    // far member's distance, which the trial halves).
    call_this(BodyGroup_FitBoundingSphere, kGroup, kQuery, 1u);
    EXPECT_EQ(words_at(kQuery + 0x18, 4), (std::vector<uint32_t>{bits(k.moved_x), bits(k.moved_y), 0, 0}))
        << std::hex << k.cw << " " << k.x;
  }
}

TEST_F(GroupSphereTest, FirstMemberWithoutProxyStartsAtTheOrigin) {
  add_member(0, 0, 0.0f);
  add_member(1, 0x560900, 2.0f);
  put_floats(kQuery + 0x18, {7.0f, 7.0f, 7.0f, 7.0f});
  call_this(BodyGroup_FitBoundingSphere, kGroup, kQuery, 0u);
  EXPECT_EQ(floats_at(kQuery + 0x18, 5), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f, 2.0f}));
}

}  // namespace body_methods_test
