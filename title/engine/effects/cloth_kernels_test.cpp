#include <cmath>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/effects/cloth_kernels.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace cloth_kernels_test {

constexpr uint32_t kParticle = 0x500000;
constexpr uint32_t kOther = 0x500100;
constexpr uint32_t kShape = 0x501000;
constexpr uint32_t kLink = 0x502000;

class ClothKernelsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    // The shape services as the scene layer answers them.
    origin_ = &fake(guest_addr::Shape_GetOrigin, "GetOrigin").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 4 * i));
      g.g_eax = k.args[0];
    });
    size_ = &fake(guest_addr::Shape_GetSize, "GetSize").does([](GuestContext& g, const FakeCall& k) {
      uint32_t kind = ld32(k.ecx + ClothShape::kKind);
      g.fpush(static_cast<double>(ldf32(k.ecx + (kind == 0 ? 16u : 32u))));
    });
    // Squared distance from the point to the segment {start, axis}, t clamped to [0, 1].
    segment_ = &fake(guest_addr::PointSegment_SqrDistance, "SegmentDistance").does([](GuestContext& g, const FakeCall& k) {
      float d[3], a[3];
      float da = 0, aa = 0;
      for (uint32_t i = 0; i < 3; ++i) {
        d[i] = ldf32(k.args[0] + 4 * i) - ldf32(k.args[1] + 4 * i);
        a[i] = ldf32(k.args[1] + 16 + 4 * i);
        da += d[i] * a[i];
        aa += a[i] * a[i];
      }
      float t = da <= 0 ? 0.0f : (aa <= da ? 1.0f : da / aa);
      float s = 0;
      for (int i = 0; i < 3; ++i) s += (d[i] - a[i] * t) * (d[i] - a[i] * t);
      if (k.args[2] != 0) stf32(k.args[2], t);
      g.fpush(static_cast<double>(s));
    });
  }
  void particle(std::initializer_list<float> pos, std::initializer_list<float> prev = {9, 9, 9, 9}, uint32_t flags = 0) {
    put_floats(kParticle + ClothParticle::kPosition, pos);
    put_floats(kParticle + ClothParticle::kPrevious, prev);
    st32(kParticle + ClothParticle::kFlags, flags);
  }
  void sphere(std::initializer_list<float> centre, float radius) {
    put_floats(kShape, centre);
    stf32(kShape + 16, radius);
    st32(kShape + ClothShape::kKind, ClothShape::kSphere);
  }
  void collide(uint32_t set_previous) {
    EXPECT_EQ(call_this(ClothParticle_CollideShape, kParticle, kShape, set_previous), 8);
  }
  std::vector<float> position() { return floats_at(kParticle + ClothParticle::kPosition, 4); }
  std::vector<float> previous() { return floats_at(kParticle + ClothParticle::kPrevious, 4); }
  FakeGuestFunction* origin_ = nullptr;
  FakeGuestFunction* size_ = nullptr;
  FakeGuestFunction* segment_ = nullptr;
};

TEST_F(ClothKernelsTest, ASphereThrowsAParticleInsideOutToItsSurface) {
  sphere({1, 0, 0, 0}, 2.0f);
  particle({1, 0, 1, 1});
  collide(0);
  EXPECT_EQ(position(), (std::vector<float>{1, 0, 2, 1})) << "out along +z, w unchanged";
  EXPECT_EQ(previous(), (std::vector<float>{9, 9, 9, 9}));
  EXPECT_EQ(size_->count(), 3u);
}

TEST_F(ClothKernelsTest, TheSetPreviousFlagsLowByteStopsThePushedParticle) {
  for (uint32_t flag : {0x100u, 0x1u}) {
    sphere({0, 0, 0, 0}, 1.0f);
    particle({0.5f, 0, 0, 1});
    collide(flag);
    EXPECT_EQ(position(), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(previous(), flag == 1 ? position() : (std::vector<float>{9, 9, 9, 9})) << flag;
  }
}

TEST_F(ClothKernelsTest, ParticlesOnTheSurfaceOutsideOrAtTheCentreStay) {
  sphere({0, 0, 0, 0}, 2.0f);
  const std::vector<std::vector<float>> cases = {{2, 0, 0, 1}, {3, 0, 0, 1}, {0, 0, 0, 1}};
  for (const auto& p : cases) {
    put_floats(kParticle, {p[0], p[1], p[2], p[3]});
    collide(1);
    // On the surface and outside: not inside; at the centre: inside, but the zero normal moves
    // nothing.
    EXPECT_EQ(position(), p);
  }
  EXPECT_EQ(size_->count(), 2u + 2u + 3u) << "two reads before the test, a third for the depth";
}

// r2 = r x r stays on the x87 stack for the inside test. r = 1.1f (0x3F8CCCCD): r x r is
// 1.2100000524520874... exactly, 1.21000003815 (0x3F9AE148) as a float, which is L2 of a particle
// at (r, 0, 0). At 53 bits L2 lies below r2 and the particle counts as inside (its depth is 0, so
// only the third size read for it shows); at 24 bits r2 is L2 itself and the particle is on the
// surface. Worked out with exact fractions.
TEST_F(ClothKernelsTest, TheInsideTestKeepsTheSquaredRadiusAtEachPrecision) {
  const std::pair<uint32_t, size_t> cases[] = {{0x037F, 3}, {0x007F, 2}};
  size_t before = 0;
  for (const auto& [cw, reads] : cases) {
    c.g_fpu_cw = cw;
    sphere({0, 0, 0, 0}, 1.1f);
    particle({1.1f, 0, 0, 1});
    collide(1);
    EXPECT_EQ(size_->count() - before, reads) << std::hex << cw;
    before = size_->count();
    EXPECT_EQ(position(), (std::vector<float>{1.1f, 0, 0, 1}));
  }
}

TEST_F(ClothKernelsTest, ACapsulePushesOutFromTheClosestPointOfItsAxis) {
  put_floats(kShape, {0, 0, 0, 0, 4, 0, 0, 0});
  stf32(kShape + 32, 1.0f);
  st32(kShape + ClothShape::kKind, ClothShape::kCapsule);
  particle({1, 0.5f, 0, 1});
  collide(0);
  EXPECT_EQ(position(), (std::vector<float>{1, 1, 0, 1}));
  ASSERT_EQ(segment_->count(), 1u);
  EXPECT_EQ(segment_->call(0).args[1], kShape);
  // Beyond the end: from the end point; exactly on the surface: not moved.
  particle({5.5f, 0, 0, 1});
  collide(0);
  EXPECT_EQ(position(), (std::vector<float>{5.5f, 0, 0, 1}));
  particle({4.5f, 0, 0, 1});
  collide(0);
  EXPECT_EQ(position(), (std::vector<float>{5, 0, 0, 1}));
  particle({2, 1, 0, 1});
  collide(0);
  EXPECT_EQ(position(), (std::vector<float>{2, 1, 0, 1}));
}

TEST_F(ClothKernelsTest, OtherKindsAreLeftAlone) {
  for (uint32_t kind : {2u, 3u, 0xFFFFFFFFu}) {
    st32(kShape + ClothShape::kKind, kind);
    particle({0, 0, 0, 1});
    collide(1);
    EXPECT_EQ(position(), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_TRUE(call_log().empty());
  }
}

class ClothLinkTest : public ClothKernelsTest {
 protected:
  void link(float rest2, float stiffness, uint32_t flags_a, uint32_t flags_b) {
    put_words(kLink, {kParticle, kOther});
    stf32(kLink + ClothLink::kRestSq, rest2);
    stf32(kLink + ClothLink::kStiffness, stiffness);
    put_floats(kParticle, {0, 0, 0, 1});
    st32(kParticle + ClothParticle::kFlags, flags_a);
    put_floats(kOther, {3, 0, 0, 2});
    st32(kOther + ClothParticle::kFlags, flags_b);
    EXPECT_EQ(call_this(ClothLink_Relax, kLink), 0);
  }
};

// d = (3, 0, 0, 1), L2 = 9, rest2 = 1, stiffness 0.5: k = 0.5 x (1 / 10 - 0.5) = -0.2.
TEST_F(ClothLinkTest, BothEndsMoveTowardsTheRestLengthIncludingW) {
  const float k = 0.5f * (1.0f / 10.0f - 0.5f);
  struct Case {
    uint32_t fa, fb;
    float scale;
    bool move_a, move_b;
  };
  const Case cases[] = {{0, 0, 1, true, true}, {1, 0, 2, false, true}, {0, 1, 2, true, false}, {1, 1, 2, false, false}};
  for (const Case& c0 : cases) {
    link(1.0f, 0.5f, c0.fa, c0.fb);
    float cx = 3 * k * c0.scale;
    float cw = 1 * k * c0.scale;
    EXPECT_EQ(floats_at(kParticle, 4), c0.move_a ? (std::vector<float>{-cx, 0, 0, 1 - cw}) : (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(floats_at(kOther, 4), c0.move_b ? (std::vector<float>{3 + cx, 0, 0, 2 + cw}) : (std::vector<float>{3, 0, 0, 2}));
  }
}

}  // namespace cloth_kernels_test
