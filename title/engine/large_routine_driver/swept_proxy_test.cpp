#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/float_routines/frame_drivers.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/sweep_fraction_cases.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"

namespace swept_proxy_test {

constexpr uint32_t kProxy = 0x500000;
constexpr uint32_t kBody = 0x510000;
constexpr uint32_t kCentre = 0x520000;
constexpr uint32_t kReach = 0x520100;
constexpr uint32_t kOut = 0x520200;

void write_identity(uint32_t m) {
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t col = 0; col < 4; ++col) {
      stf32(m + 16 * r + 4 * col, r == col ? 1.0f : 0.0f);
    }
  }
}

class SweptProxyTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2F3018, 2.0f);
    stf32(guest_data::FloatThreeQuarters, 0.75f);
    to_matrix_ = &fake(guest_addr::QuatToMatrix, "QuatToMatrix")
                      .pops(4)
                      .does([](GuestContext& g, const FakeCall& k) {
                        write_identity(k.ecx);
                        g.g_eax = k.ecx;
                      });
  }
  FakeGuestFunction* to_matrix_ = nullptr;
};

TEST_F(SweptProxyTest, UpdatePlainOwner) {
  st32(kProxy + SweptProxy::kOriented, 0);
  st32(kProxy + SweptProxy::kBody, kBody);
  put_floats(kBody + RigidBody::kPosition, {4.0f, 2.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kPrevPosition, {1.0f, -2.0f, 0.0f, 0.5f});
  put_floats(kProxy + SweptProxy::kOffset, {1.0f, 1.0f, 1.0f, 0.5f});
  stf32(kProxy + SweptProxy::kStepUnit, 0.5f);
  EXPECT_EQ(call_this(SweptProxy_Update, kProxy), 0);
  EXPECT_EQ(c.fpop(), 5.0);
  EXPECT_EQ(floats_at(kProxy + SweptProxy::kDisplacement, 4),
            (std::vector<float>{3.0f, 4.0f, 0.0f, 0.5f}));
  EXPECT_EQ(ld32(kProxy + SweptProxy::kSubSteps), 5u);  // 5 / (2 x 0.5)
  EXPECT_EQ(floats_at(kProxy + SweptProxy::kCentre, 4),
            (std::vector<float>{5.0f, 3.0f, 1.0f, 1.5f}));
  // Not moved: no sub-steps, the centre is position + offset.
  put_floats(kBody + RigidBody::kPrevPosition, {4.0f, 2.0f, 0.0f, 1.0f});
  call_this(SweptProxy_Update, kProxy);
  EXPECT_EQ(c.fpop(), 0.0);
  EXPECT_EQ(ld32(kProxy + SweptProxy::kSubSteps), 0u);
  // Just below a whole number truncates toward zero.
  put_floats(kBody + RigidBody::kPrevPosition, {4.0f, 2.0f, -3.9f, 1.0f});
  call_this(SweptProxy_Update, kProxy);
  c.fpop();
  EXPECT_EQ(ld32(kProxy + SweptProxy::kSubSteps), 3u);
}

// The displacement's squares, their sum and the length stay on the x87 stack for the sub-step
// quotient and the result. Worked out apart: d = (1 + 2^-12, 2^-6, 0) has the length
// 0x1.0017ff600efe6p0 at 53 bits (0x1.0017fep0 at 24), and with the step unit 0x1.557554p-3 (x 2)
// the quotient passes 3 only at 53 bits; d = (2^70, 0, 0) squares beyond the float range.
TEST_F(SweptProxyTest, UpdateKeepsTheLength) {
  st32(kProxy + SweptProxy::kOriented, 0);
  st32(kProxy + SweptProxy::kBody, kBody);
  stf32(kProxy + SweptProxy::kStepUnit, 0x1.557554p-3f);
  const struct {
    uint16_t cw;
    float dx, dy;
    double len;
    uint32_t steps;
  } cases[] = {
      {0x007F, 1.0f + 0x1p-12f, 0x1p-6f, 0x1.0017fep0, 2},
      {0x037F, 1.0f + 0x1p-12f, 0x1p-6f, 0x1.0017ff600efe6p0, 3},
      {0x007F, 0x1p70f, 0, 0x1p70, 0},
      {0x037F, 0x1p70f, 0, 0x1p70, 0},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kBody + RigidBody::kPosition, {k.dx, k.dy, 0.0f, 0.0f});
    put_floats(kBody + RigidBody::kPrevPosition, {0.0f, 0.0f, 0.0f, 0.0f});
    call_this(SweptProxy_Update, kProxy);
    EXPECT_EQ(c.fpop(), k.len) << std::hex << k.cw << " " << k.dx;
    EXPECT_EQ(ld32(kProxy + SweptProxy::kSubSteps), k.steps) << std::hex << k.cw << " " << k.dx;
  }
}

TEST_F(SweptProxyTest, UpdateOrientedOwner) {
  st32(kProxy + SweptProxy::kOriented, kBody);
  put_floats(kBody + RigidBody::kPosition, {10.0f, 23.0f, 34.0f, 1.0f});
  put_floats(kBody + RigidBody::kPrevPosition, {10.0f, 20.0f, 30.0f, 1.0f});
  put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kPrevOrientation, {0.0f, 0.0f, 0.6f, 0.8f});
  put_floats(kProxy + SweptProxy::kOffset, {1.0f, 2.0f, 3.0f, 9.0f});
  stf32(kProxy + SweptProxy::kStepUnit, 2.0f);
  stf32(kProxy + SweptProxy::kRotationLever, 4.0f);
  std::vector<float> r;
  auto& axis = fake(guest_addr::AxisAngle_FromQuat, "AxisAngle")
                   .pops(4)
                   .does([&](GuestContext&, const FakeCall& k) {
                     r = floats_at(k.args[0], 4);
                     put_floats(k.ecx, {0.0f, 0.0f, 1.0f, -0.5f});
                   });
  call_this(SweptProxy_Update, kProxy);
  EXPECT_EQ(c.fpop(), 5.0);
  EXPECT_EQ(axis.call(0).ecx, kProxy + SweptProxy::kRotation);
  EXPECT_EQ(r, (std::vector<float>{0.0f, 0.0f, -0.6f, 0.8f}));  // conj(previous) x current
  EXPECT_EQ(to_matrix_->call(0).args[0], kBody + RigidBody::kOrientation);
  // (4 x 0.5 + 5) / (0.75 x 2) = 4.67 -> 4
  EXPECT_EQ(ld32(kProxy + SweptProxy::kSubSteps), 4u);
  EXPECT_EQ(floats_at(kProxy + SweptProxy::kCentre, 4),
            (std::vector<float>{11.0f, 25.0f, 37.0f, 0.0f}));
}

TEST_F(SweptProxyTest, FarthestSamplePlainOwnerTakesOneQuarterSample) {
  st32(kProxy + SweptProxy::kBody, kBody);
  st32(kProxy + SweptProxy::kSubSteps, 3);
  stf32(kProxy + SweptProxy::kRadius, 0.5f);
  put_floats(kProxy + SweptProxy::kDisplacement, {4.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kBody + RigidBody::kPosition, {10.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kCentre, {1.0f, 0.0f, 0.0f, 1.0f});
  stf32(kReach, 0.0f);
  EXPECT_EQ(call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut), 12);
  EXPECT_EQ(ldf32(kReach), 6.5f);  // P = 10 - 0.75 x 4 = 7; |7 - 1| + 0.5
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{6.0f, 0.0f, 0.0f, 0.0f}));
  // A reach above every candidate stays and the offset is not written.
  stf32(kReach, 7.0f);
  put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
  call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut);
  EXPECT_EQ(ldf32(kReach), 7.0f);
  EXPECT_EQ(floats_at(kOut, 1)[0], 9.0f);
  // No sub-steps: nothing.
  st32(kProxy + SweptProxy::kSubSteps, 0);
  stf32(kReach, 0.0f);
  call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut);
  EXPECT_EQ(ldf32(kReach), 0.0f);
}

// The squared length, the distance and distance + radius stay on the x87 stack until the
// candidate is compared and stored (the sample is the position itself: no displacement). From the
// centre 0: (1 + 2^-12, 2^-6) reaches 1 + 3 x 2^-13 at 53 bits (a float square rounds its root one
// float lower); 1 + the radius 2^-30 beats the reach 1 only at 53 bits; 2^70 squares beyond the
// float range at both words.
TEST_F(SweptProxyTest, FarthestSampleKeepsTheLengthAndTheCandidate) {
  st32(kProxy + SweptProxy::kBody, kBody);
  st32(kProxy + SweptProxy::kSubSteps, 1);
  put_floats(kProxy + SweptProxy::kDisplacement, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kCentre, {0.0f, 0.0f, 0.0f, 0.0f});
  const struct {
    uint16_t cw;
    float x, y, radius, reach;
    float reached;
    bool written;
  } cases[] = {
      {0x007F, 1.0f + 0x1p-12f, 0x1p-6f, 0, 0, 0x1.0017fep0f, true},
      {0x037F, 1.0f + 0x1p-12f, 0x1p-6f, 0, 0, 0x1.0018p0f, true},
      {0x007F, 1, 0, 0x1p-30f, 1, 1, false},
      {0x037F, 1, 0, 0x1p-30f, 1, 1, true},
      {0x007F, 0x1p70f, 0, 1, 0, 0x1p70f, true},
      {0x037F, 0x1p70f, 0, 1, 0, 0x1p70f, true},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kBody + RigidBody::kPosition, {k.x, k.y, 0.0f, 0.0f});
    stf32(kProxy + SweptProxy::kRadius, k.radius);
    stf32(kReach, k.reach);
    put_floats(kOut, {9.0f, 9.0f, 9.0f, 9.0f});
    call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut);
    EXPECT_EQ(bits(ldf32(kReach)), bits(k.reached)) << std::hex << k.cw << " " << k.x;
    EXPECT_EQ(floats_at(kOut, 4),
              k.written ? (std::vector<float>{k.x, k.y, 0, 0}) : (std::vector<float>{9, 9, 9, 9}))
        << std::hex << k.cw << " " << k.x;
  }
}

TEST_F(SweptProxyTest, FarthestSampleOrientedOwnerWalksEverySubStep) {
  st32(kProxy + SweptProxy::kOriented, kBody);
  st32(kProxy + SweptProxy::kSubSteps, 3);
  put_floats(kProxy + SweptProxy::kRotation, {0.0f, 1.0f, 0.0f, 2.0f});
  put_floats(kProxy + SweptProxy::kDisplacement, {4.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kProxy + SweptProxy::kOffset, {1.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kBody + RigidBody::kPosition, {10.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kCentre, {0.0f, 0.0f, 0.0f, 2.0f});
  stf32(kReach, 0.0f);
  std::vector<float> angles;
  auto& h = fake(guest_addr::QuatFromAxisAngleB, "FromAxisAngle")
                .pops(4)
                .does([&](GuestContext&, const FakeCall& k) {
                  std::vector<float> aa = floats_at(k.args[0], 4);
                  EXPECT_EQ(aa[1], 1.0f);
                  angles.push_back(aa[3]);
                  put_floats(k.ecx, {0.0f, 0.0f, 0.0f, 1.0f});
                });
  call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut);
  EXPECT_EQ(h.count(), 3u);
  EXPECT_EQ(angles, (std::vector<float>{-1.5f, -1.0f, -0.5f}));
  // Samples at 7, 8, 9 plus the offset 1: the last, (10, 0, 0) against w = -2.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10.0f, 0.0f, 0.0f, -2.0f}));
  EXPECT_FLOAT_EQ(ldf32(kReach), std::sqrt(104.0f));
  // Translation rows of the three poses.
  ASSERT_EQ(to_matrix_->count(), 3u);
}

// The sub-step count len / (factor x unit), and for an oriented owner (lever x a + len) /
// (factor x unit), keeps every step on the x87 stack until its truncation. With the factors 0.3f,
// the unit 0.7f and the lever 0.7f, worked out with exact fractions (len = the float square root
// of the float square of the displacement x, each x87 step rounded to 53 or 24 bits): the
// expected counts differ between the words, or (the second and fourth rows) they agree and a step
// stored as a float would change the count at 0x037F.
TEST_F(SweptProxyTest, SubStepsAtEachPrecision) {
  stf32(guest_data::Float_2F3018, 0.3f);
  stf32(guest_data::FloatThreeQuarters, 0.3f);
  stf32(kProxy + SweptProxy::kStepUnit, 0.7f);
  stf32(kProxy + SweptProxy::kRotationLever, 0.7f);
  fake(guest_addr::AxisAngle_FromQuat, "AxisAngle")
      .pops(4)
      .does([this](GuestContext&, const FakeCall& k) {
        put_floats(k.ecx, {0.0f, 0.0f, 1.0f, -0.37f});
      });
  put_floats(kBody + RigidBody::kPrevPosition, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kBody + RigidBody::kPrevOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  struct Case {
    bool oriented;
    uint32_t x;             // the displacement's x
    uint32_t wide, single;  // the counts at 0x037F and 0x007F
  };
  const Case cases[] = {
      {false, 0x3FBC28F6, 6, 7},    // len / unit 6.9999999 at 53 bits
      {false, 0x4049999A, 15, 15},  // 14 with the unit product stored
      {true, 0x3EBDF3B7, 3, 2},     // 2 at 53 bits with the sum stored
      {true, 0x3FD0C49C, 8, 9},     // 9 at 53 bits with lever x a stored
  };
  for (const Case& k : cases) {
    st32(kProxy + SweptProxy::kOriented, k.oriented ? kBody : 0);
    st32(kProxy + SweptProxy::kBody, kBody);
    put_words(kBody + RigidBody::kPosition, {k.x, 0, 0, 0x3F800000});
    for (const auto& [cw, count] : {std::pair{0x037Fu, k.wide}, std::pair{0x007Fu, k.single}}) {
      c.g_fpu_cw = cw;
      EXPECT_EQ(call_this(SweptProxy_Update, kProxy), 0);
      EXPECT_EQ(bits(static_cast<float>(c.fpop())), k.x) << "len";
      EXPECT_EQ(ld32(kProxy + SweptProxy::kSubSteps), count) << std::hex << k.x << " " << cw;
    }
  }
}

// The samples of the sweep fraction's cases (sweep_fraction_cases.h): a plain owner's one sample,
// an oriented owner's angles.
TEST_F(SweptProxyTest, SamplesAtEachPrecision) {
  namespace cases = sweep_fraction_cases;
  st32(kProxy + SweptProxy::kBody, kBody);
  for (const cases::Plain& k : cases::kPlain) {
    st32(kProxy + SweptProxy::kSubSteps, k.n);
    put_floats(kProxy + SweptProxy::kDisplacement, {k.d, 0.0f, 0.0f, 0.0f});
    put_floats(kBody + RigidBody::kPosition, {k.position, 0.0f, 0.0f, 0.0f});
    put_floats(kCentre, {0.0f, 0.0f, 0.0f, 0.0f});
    for (const auto& [cw, x] : {std::pair{0x037Fu, k.wide}, std::pair{0x007Fu, k.single}}) {
      c.g_fpu_cw = cw;
      stf32(kReach, 0.0f);
      EXPECT_EQ(call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut), 12);
      EXPECT_EQ(ld32(kOut), x) << k.position << " " << std::hex << cw;
    }
  }
  st32(kProxy + SweptProxy::kOriented, kBody);
  st32(kProxy + SweptProxy::kSubSteps, cases::kAngleSteps);
  put_floats(kProxy + SweptProxy::kRotation, {0.0f, 1.0f, 0.0f, cases::kAngle});
  put_floats(kBody + RigidBody::kOrientation, {0.0f, 0.0f, 0.0f, 1.0f});
  std::vector<uint32_t> angles;
  fake(guest_addr::QuatFromAxisAngleB, "FromAxisAngle")
      .pops(4)
      .does([&](GuestContext&, const FakeCall& k) {
        angles.push_back(ld32(k.args[0] + Vec4::kW));
        put_floats(k.ecx, {0.0f, 0.0f, 0.0f, 1.0f});
      });
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    angles.clear();
    c.g_fpu_cw = cw;
    call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut);
    EXPECT_EQ(angles, cw == 0x037F ? cases::kAnglesWide : cases::kAnglesSingle) << std::hex << cw;
  }
}

// The rotations conj(p) x q of the update and q x h of each sample: each component's products
// and sums stay on the x87 stack until it is stored for the call. Worked out with exact fractions;
// at 0x037F both products keep bits that float products lose.
TEST_F(SweptProxyTest, RotationProductsAreOneChainPerComponent) {
  st32(kProxy + SweptProxy::kOriented, kBody);
  put_floats(kBody + RigidBody::kOrientation, {0.27f, 0.61f, -0.33f, 0.67f});
  put_floats(kBody + RigidBody::kPrevOrientation, {0.31f, -0.47f, 0.52f, 0.64f});
  stf32(kProxy + SweptProxy::kStepUnit, 2.0f);
  std::vector<uint32_t> r;
  fake(guest_addr::AxisAngle_FromQuat, "AxisAngle")
      .pops(4)
      .does([&](GuestContext&, const FakeCall& k) {
        r = words_at(k.args[0], 4);
        put_floats(k.ecx, {0.0f, 0.0f, 1.0f, 0.0f});
      });
  fake(guest_addr::QuatFromAxisAngleB, "FromAxisAngle")
      .pops(4)
      .does([&](GuestContext&, const FakeCall& k) {
        put_floats(k.ecx, {0.31f, -0.47f, 0.52f, 0.64f});
      });
  std::vector<uint32_t> pose;
  fake(guest_addr::QuatToMatrix, "QuatToMatrix")
      .pops(4)
      .does([&](GuestContext& g, const FakeCall& k) {
        pose = words_at(k.args[0], 4);
        write_identity(k.ecx);
        g.g_eax = k.ecx;
      });
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> update, sample;
  };
  const Case cases[] = {
      {0x007F,
       {0x3E0240B7, 0x3EECD9E8, 0xBF602753, 0x3D5E00CC},
       {0x3F0AE7D6, 0xBE2B367C, 0xBE37175A, 0x3F4DAB9F}},
      {0x037F,
       {0x3E0240B7, 0x3EECD9E8, 0xBF602753, 0x3D5E00D1},
       {0x3F0AE7D5, 0xBE2B367B, 0xBE37175A, 0x3F4DAB9F}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(SweptProxy_Update, kProxy);
    c.fpop();
    EXPECT_EQ(r, k.update) << std::hex << k.cw;
    st32(kProxy + SweptProxy::kSubSteps, 1);
    stf32(kReach, 0.0f);
    call_this(SweptProxy_FarthestSample, kProxy, kCentre, kReach, kOut);
    EXPECT_EQ(pose, k.sample) << std::hex << k.cw;
  }
}

TEST_F(SweptProxyTest, ReleaseMembersFreesInOrder) {
  uint32_t shapes = heap_.alloc(64), depths = heap_.alloc(4), table = heap_.alloc(24);
  uint32_t entries = heap_.alloc(24), keys = heap_.alloc(8);
  st32(kProxy + SweptProxy::kShapes, shapes);
  st32(kProxy + SweptProxy::kDepths, depths);
  st32(kProxy + SweptProxy::kImpactTable, table);
  st32(table + FrameDriverTable::kDrivers, entries);
  st32(table + FrameDriverTable::kKeyMap, keys);
  EXPECT_EQ(call_this(SweptProxy_ReleaseMembers, kProxy), 0);
  std::vector<uint32_t> freed;
  for (uint32_t i = 0; i < free_->count(); ++i) freed.push_back(free_->call(i).args[0]);
  EXPECT_EQ(freed, (std::vector<uint32_t>{shapes, depths, keys, entries, table}));
  EXPECT_EQ(ld32(kProxy + SweptProxy::kShapes), shapes);  // fields stay
  // A table without a key map; no shapes or depths.
  free_->clear();
  table = heap_.alloc(24);
  entries = heap_.alloc(24);
  put_words(kProxy + SweptProxy::kImpactTable, {table, 0, 0});
  st32(table + FrameDriverTable::kDrivers, entries);
  st32(table + FrameDriverTable::kKeyMap, 0);
  call_this(SweptProxy_ReleaseMembers, kProxy);
  freed.clear();
  for (uint32_t i = 0; i < free_->count(); ++i) freed.push_back(free_->call(i).args[0]);
  EXPECT_EQ(freed, (std::vector<uint32_t>{entries, table}));
}

}  // namespace swept_proxy_test
