// The cloth's per-element kernels. Inexact values were worked out apart from the code (exact
// results rounded to single precision).
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"

namespace cloth_kernels_test {

constexpr uint32_t kA = 0x510000;
constexpr uint32_t kB = 0x510100;
constexpr uint32_t kLink = 0x510200;
constexpr uint32_t kPoint = 0x510300;
constexpr uint32_t kNormal = 0x510400;

using Words4 = std::array<uint32_t, 4>;

// Compares raw bit patterns instead of floats, so a result that is off by one unit in the last
// place, or a zero with the wrong sign, fails the test.
Words4 words4(uint32_t a) { return {ld32(a), ld32(a + 4), ld32(a + 8), ld32(a + 12)}; }

class ClothKernelsTest : public GuestTest {
 protected:
  // The kernels load these constants from guest memory while they run, so each one has to be
  // stored before a kernel is called.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.01f);
    stf32(guest_data::ClothStickMotionSq, 0.01f);
  }
};

TEST_F(ClothKernelsTest, IntegrateExact) {
  // Position, previous and force are four floats each, in that order. With damping 0.25 the
  // factors are 1.75 and 0.75, so x = 1.75 * 1 - 0.75 * 0.5 + 0.125 = 1.5. The stored w of 5
  // counts as 0, which gives w = 0 - 0.75 * 4 + 0.5 = -2.5.
  put_floats(kA, {1, 2, 3, 5, 0.5f, 1, 2, 4, 0.125f, 0, -0.25f, 0.5f});
  stf32(kA + ClothParticle::kDamping, 0.25f);
  EXPECT_EQ(call_this(ClothParticle_Integrate, kA), 0);
  EXPECT_EQ(floats_at(kA, 12),
            (std::vector<float>{1.5f, 2.75f, 3.5f, -2.5f, 1, 2, 3, 0, 0.125f, 0, -0.25f, 0.5f}));
}

TEST_F(ClothKernelsTest, IntegrateInexact) {
  put_words(kA, {0x3E99999Au, 0xBFD9999Au, 0x400CCCCDu, 0x41100000u,    // position
                 0x3DCCCCCDu, 0xBFC00000u, 0x40200000u, 0x3ECCCCCDu,    // previous
                 0x3C23D70Au, 0xBCA3D70Au, 0x3CF5C28Fu, 0x3E4CCCCDu});  // force
  st32(kA + ClothParticle::kDamping, 0x3DCCCCCDu);
  call_this(ClothParticle_Integrate, kA);
  EXPECT_EQ(words4(kA), (Words4{0x3EFAE147u, 0xBFF33334u, 0x3FFAE146u, 0xBE23D709u}));
  EXPECT_EQ(words4(kA + 16), (Words4{0x3E99999Au, 0xBFD9999Au, 0x400CCCCDu, 0}));
}

TEST_F(ClothKernelsTest, IntegratePinnedStays) {
  put_floats(kA, {1, 2, 3, 5, 0.5f, 1, 2, 4, 9, 9, 9, 9});
  // The kernel tests only the low byte of the flags, so 0x01 is what pins here. The early return
  // comes before w is cleared, which is why the 5 survives as well.
  st32(kA + ClothParticle::kFlags, 0x101);
  call_this(ClothParticle_Integrate, kA);
  EXPECT_EQ(floats_at(kA, 8), (std::vector<float>{1, 2, 3, 5, 0.5f, 1, 2, 4}));
}

// L2 = 2.06 against (max2, min2): above the maximum, inside (with stiffness 0.8), below the
// minimum; with A pinned B takes the correction doubled.
TEST_F(ClothKernelsTest, LimitLinkRelax) {
  struct Case {
    uint32_t max2, min2;
    Words4 a, b, b_doubled;
  };
  // Squared limits select the branch. With (4, 0.25) the link is inside and k = 0.8 * (1 / 3.06 -
  // 0.5), about -0.139; with (1, 0.25) it is too long and k = 1 / 3.06 - 0.5, about -0.173; with
  // (4, 3) it is too short and k = 3 / 5.06 - 0.5, about 0.093. A negative k draws the ends
  // together, a positive one drives them apart.
  const Case cases[] = {
      {0x40800000u,
       0x3E800000u,
       {0x3EB4702Cu, 0x3EA23BD6u, 0xBB450960u, 0x3F800000u},
       {0x3F92E3F5u, 0xBDEF55BDu, 0x3F00C50Au, 0x3F800000u},
       {0x3F7EC307u, 0xBD0A23C0u, 0x3ECFE0F3u, 0x3F800000u}},
      {0x3F800000u,
       0x3E800000u,
       {0x3EC7F29Cu, 0x3E979798u, 0x3CAE0358u, 0x3F800000u},
       {0x3F8E0358u, 0xBDC4C4C5u, 0x3EF51FCBu, 0x3F800000u},
       {0x3F6B4096u, 0x3C008080u, 0x3EB70C62u, 0x3F800000u}},
      {0x40800000u,
       0x40400000u,
       {0x3DC8590Du, 0x3EE9559Bu, 0xBE28FAF1u, 0x3F800000u},
       {0x3FB37A6Fu, 0xBE82EF34u, 0x3F2A3EBDu, 0x3F800000u},
       {0x3FC08E78u, 0xBE9F7802u, 0x3F3AE3DFu, 0x3F800000u}},
  };
  const Words4 a0 = {0x3E4CCCCDu, 0x3ECCCCCDu, 0xBDCCCCCDu, 0x3F800000u};  // (0.2, 0.4, -0.1, 1)
  const Words4 b0 = {0x3FA66666u, 0xBE4CCCCDu, 0x3F19999Au, 0x3F800000u};  // (1.3, -0.2, 0.6, 1)
  for (const auto& k : cases) {
    put_words(kLink, {kA, kB, 0x3F800000u, 0x3F4CCCCDu, k.max2, k.min2, 0, 1});
    for (uint32_t pin = 0; pin < 3; ++pin) {  // none, A, B pinned
      // Relaxation moves the particles in place, so both ends are put back before each pin
      // variant.
      put_words(kA, {a0[0], a0[1], a0[2], a0[3]});
      put_words(kB, {b0[0], b0[1], b0[2], b0[3]});
      st32(kA + ClothParticle::kFlags, pin == 1 ? 1 : 0);
      st32(kB + ClothParticle::kFlags, pin == 2 ? 1 : 0);
      EXPECT_EQ(call_this(ClothLimitLink_Relax, kLink), 0);
      if (pin == 0) {
        EXPECT_EQ(words4(kA), k.a);
        EXPECT_EQ(words4(kB), k.b);
      } else if (pin == 1) {
        EXPECT_EQ(words4(kA), a0);
        EXPECT_EQ(words4(kB), k.b_doubled);
      } else {
        EXPECT_EQ(words4(kB), b0);  // A moves by twice the correction
        EXPECT_NE(words4(kA), k.a);
      }
    }
  }
  // Disabled: nothing moves.
  st8(kLink + ClothLimitLink::kEnabled, 0);
  // A is unpinned and off its rest length, so an enabled link would move it; staying put shows the
  // early return.
  put_words(kA, {a0[0], a0[1], a0[2], a0[3]});
  st32(kA + ClothParticle::kFlags, 0);
  call_this(ClothLimitLink_Relax, kLink);
  EXPECT_EQ(words4(kA), a0);
}

// At exactly the maximum the link is relaxed towards its rest length with stiffness.
TEST_F(ClothKernelsTest, LimitLinkAtTheMaximumUsesStiffness) {
  // The squared length is 4, equal to the squared maximum, and the comparison is strict. The
  // maximum branch would give k = 4 / 8 - 0.5 = 0 and move nothing, so any movement proves that
  // the stiffness branch ran.
  put_floats(kA, {0, 0, 0, 0});
  put_floats(kB, {2, 0, 0, 0});
  put_words(kLink, {kA, kB, 0x3F800000u, 0x3F000000u, 0x40800000u, 0x3F800000u, 0, 1});  // rest 1
  call_this(ClothLimitLink_Relax, kLink);
  // k = 0.5 (1 / (1 + 4) - 0.5) = -0.15: corr = (-0.3, 0, 0, 0).
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{0.3f, 0, 0, 0}));
  EXPECT_EQ(floats_at(kB, 4), (std::vector<float>{2 - 0.3f, 0, 0, 0}));
}

// The plane is y = 0 with its normal along +y, so a particle's signed distance is simply its y.
class PlaneTest : public ClothKernelsTest {
 protected:
  void SetUp() override {
    ClothKernelsTest::SetUp();
    put_floats(kPoint, {0, 0, 0, 0});
    put_floats(kNormal, {0, 1, 0, 0});
  }
  // The kernel leaves the push distance on the x87 stack; popping it here keeps that stack
  // balanced between calls.
  double collide(float h, float f) {
    EXPECT_EQ(call_this(ClothParticle_CollidePlane, kA, kPoint, kNormal, h, f), 16);
    return c.fpop();
  }
};

TEST_F(PlaneTest, PushOutWithSlidingFriction) {
  // The push of 0.5 lifts y to 1. Previous minus pushed position is (0.5, 0.5, 0), whose
  // tangential part (0.5, 0, 0) has square 0.25, above 0.01, so x gains 0.5 * 0.5.
  put_floats(kA, {2, 0.5f, 3, 0, 2.5f, 1.5f, 3, 0});
  EXPECT_EQ(collide(1.0f, 0.5f), 0.5);
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{2.25f, 1, 3, 0}));
}

TEST_F(PlaneTest, SmallTangentialMotionSticks) {
  // The tangential part is 0.05 and its square 0.0025 lies below 0.01, so the whole previous
  // position returns, y = 1.5 included. The reported distance is still the push of 0.5.
  put_floats(kA, {2, 0.5f, 3, 0, 2.05f, 1.5f, 3, 0});
  EXPECT_EQ(collide(1.0f, 0.0f), 0.5);
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{2.05f, 1.5f, 3, 0}));
}

TEST_F(PlaneTest, NoContactOrNoFriction) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN previous position would spread into the result if the friction step ran, so clean
  // numbers show that it was skipped.
  put_floats(kA, {2, 1, 3, 0, nan, nan, nan, nan});
  EXPECT_EQ(collide(1.0f, 0.5f), 0.0);  // exactly at the offset
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{2, 1, 3, 0}));
  stf32(kA + 4, 0.0f);
  EXPECT_EQ(collide(0.01f, 0.5f), static_cast<double>(0.01f));  // the threshold: no friction
  EXPECT_EQ(floats_at(kA, 4), (std::vector<float>{2, 0.01f, 3, 0}));
  // A NaN distance fails the less-than test, so it counts as no contact.
  stf32(kA + 4, nan);
  EXPECT_EQ(collide(1.0f, 0.5f), 0.0);
}

}  // namespace cloth_kernels_test
