/*
 * Checks the volume node functions on a node laid out by hand in guest memory, with plain byte
 * offsets for its fields. VolumeNodeTest gives the node a vtable, two float constants the code
 * reads and a fake inverse; its tests cover the transform, the shape loading and the side test,
 * partly down to single bits. CrossingTest builds on it, puts an identity inverse and a 2 by 2
 * window in place of the transform's results, and drives VolumeNode_UpdateCrossing. The flags at
 * +512 carry over from one update to the next, so the order of updates inside a crossing test
 * matters.
 */
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace character_g_volume_node_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPoint = 0x520000;
constexpr uint32_t kData = 0x530000;
constexpr uint32_t kFn = 0x600000;

class VolumeNodeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kNode, kVtable);
    // Slots 20 to 23 get addresses only, so a test that reaches a slot has to fake kFn plus that
    // number first. In the crossing tests 20 is the side test, 21 the dispatch, 22 the crossing in
    // and 23 the crossing out.
    for (uint32_t s : {20u, 21u, 22u, 23u}) st32(kVtable + 4 * s, kFn + s);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    // The real inverse is not linked here: a fake that inverts a rotation with a translation.
    fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      std::vector<float> m = floats_at(k.ecx, 16);
      std::vector<float> r(16, 0.0f);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[4 * i + j] = m[4 * j + i];
      // The new translation is the old one taken through the transposed rotation and negated:
      // identity with (1, 2, 3) gives (-1, -2, -3). This holds for a rotation without scale, which
      // is what the world matrix contains.
      for (int j = 0; j < 3; ++j) {
        r[12 + j] = -(m[12] * r[j] + m[13] * r[4 + j] + m[14] * r[8 + j]);
      }
      r[15] = 1.0f;
      for (int i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, r[i]);
      // The update copies the inverse from the address in EAX, so the fake has to return its
      // destination.
      g.g_eax = k.args[0];
    });
  }
};

TEST_F(VolumeNodeTest, IdentityTransformAndFlags) {
  put_floats(kNode + 4, {1.0f, 2.0f, 3.0f});
  put_floats(kNode + 132, {0.0f, 0.0f, 0.0f});
  put_floats(kNode + 52, {4.0f, 5.0f});
  st8(kNode + 36, 3);
  st32(kNode + 512, 0);
  EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
  EXPECT_EQ(floats_at(kNode + 376, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(floats_at(kNode + 360, 4), (std::vector<float>{0, 0, 1, 0}));
  std::vector<float> inv = floats_at(kNode + 440, 16);
  EXPECT_EQ(inv[12], -1.0f);
  EXPECT_EQ(inv[13], -2.0f);
  EXPECT_EQ(inv[14], -3.0f);
  EXPECT_EQ(ldf32(kNode + 504), 4.0f);
  EXPECT_EQ(ldf32(kNode + 508), 5.0f);
  EXPECT_EQ(ld32(kNode + 512), 0x120u);
  // The bits stay when the options are cleared.
  st8(kNode + 36, 0);
  EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
  EXPECT_EQ(ld32(kNode + 512), 0x120u);
}

TEST_F(VolumeNodeTest, RotationRowsFollowTheAngles) {
  // A quarter turn about y: the sine is 1 and the cosine nearly 0, so row 2, which begins at m[8],
  // becomes the x axis, and the forward axis with it.
  float b = static_cast<float>(std::numbers::pi / 2);
  put_floats(kNode + 132, {0.0f, b, 0.0f});
  EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
  std::vector<float> m = floats_at(kNode + 376, 12);
  EXPECT_NEAR(m[8], 1.0f, 1e-6);
  EXPECT_NEAR(m[10], 0.0f, 1e-6);
  std::vector<float> f = floats_at(kNode + 360, 4);
  EXPECT_NEAR(f[0], 1.0f, 1e-6);
  EXPECT_NEAR(f[2], 0.0f, 1e-6);
  // A general case against RotationZ(c) x RotationY(b) x RotationX(a).
  double a = 0.3, bb = -0.7, cc = 1.1;
  put_floats(kNode + 132, {static_cast<float>(a), static_cast<float>(bb), static_cast<float>(cc)});
  EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
  // The reference matrices are for row vectors and stored 3 by 3, while the node's rows are 4
  // floats apart, hence the two strides in the comparison at the end.
  auto rx = [](double t) { return std::vector<double>{1, 0, 0, 0, std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t)}; };
  auto ry = [](double t) { return std::vector<double>{std::cos(t), 0, -std::sin(t), 0, 1, 0, std::sin(t), 0, std::cos(t)}; };
  auto rz = [](double t) { return std::vector<double>{std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t), 0, 0, 0, 1}; };
  auto mul = [](const std::vector<double>& x, const std::vector<double>& y) {
    std::vector<double> r(9, 0.0);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[3 * i + j] += x[3 * i + k] * y[3 * k + j];
    return r;
  };
  std::vector<double> want = mul(mul(rz(cc), ry(bb)), rx(a));
  std::vector<float> got = floats_at(kNode + 376, 12);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(got[4 * i + j], want[3 * i + j], 1e-6) << i << j;
}

// The sines and cosines enter the products as FSIN and FCOS leave them; only the entries are
// stored. Angles (0.3, 0.7, 0.1): rounding the sines and cosines first would change entries
// (1,1), (2,1) and (2,2) at either precision. Worked out with the sines and cosines of the
// doubles and exact products and sums rounded to 53 or 24 bits.
TEST_F(VolumeNodeTest, RotationEntriesFromTheUnroundedSines) {
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> rows;
  };
  // The two control words differ in their precision bits, and 0x007F selects 24 bits. Of the nine
  // entries, (0,1) and (1,1) differ between the lists, each by one in the last place, so the
  // comparison is made on raw words.
  const std::vector<Case> cases = {
      {0x037F, {0x3F42D249, 0x3E91D1AB, 0xBF1536C9, 0xBD9C60F6, 0x3F6E7A8E, 0x3EB6023C, 0x3F24EB73, 0xBE677372,
                0x3F3B0DF4}},
      {0x007F, {0x3F42D249, 0x3E91D1AA, 0xBF1536C9, 0xBD9C60F6, 0x3F6E7A8F, 0x3EB6023C, 0x3F24EB73, 0xBE677372,
                0x3F3B0DF4}},
  };
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kNode + 132, {0.3f, 0.7f, 0.1f});
    EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 3; ++i)
      for (uint32_t j = 0; j < 3; ++j) got.push_back(ld32(kNode + 376 + 16 * i + 4 * j));
    EXPECT_EQ(got, k.rows) << k.cw;
  }
}

TEST_F(VolumeNodeTest, VolumeModeBuildsTheVolume) {
  st32(kNode + 32, 0x8000000);
  put_floats(kNode + 4, {1.0f, 2.0f, 3.0f});
  put_floats(kNode + 132, {0.0f, 0.0f, 0.0f});
  std::vector<float> local;
  std::vector<float> offset;
  // The offset and the matrix are locals on the guest stack, gone when the update returns, so the
  // fake copies them during the call.
  auto& set = fake(guest_addr::TransformRecord_SetRelative, "SetVolume").pops(12).does(
      [&, this](GuestContext&, const FakeCall& k) {
        offset = floats_at(k.args[1], 4);
        local = floats_at(k.args[2], 16);
      });
  auto& norm = fake(guest_addr::Quat_Inverse, "Normalise").pops(4).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0];
  });
  // Fills all 16 entries with 9, so the (0, 0, 0, 1) expected at +296 shows that the update writes
  // row 3 after this call.
  auto& quat = fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, 9.0f);
  });
  EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
  EXPECT_EQ(ld32(kNode + 512) & 0x40u, 0x40u);
  EXPECT_EQ(set.calls()[0].ecx, kNode + 200);
  EXPECT_EQ(set.calls()[0].args[0], kNode + 312);
  EXPECT_EQ(offset, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(local, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  EXPECT_EQ(norm.calls()[0].ecx, kNode + 216);
  EXPECT_EQ(quat.calls()[0].ecx, kNode + 248);
  EXPECT_EQ(quat.calls()[0].args[0], norm.calls()[0].args[0]);
  EXPECT_EQ(floats_at(kNode + 296, 4), (std::vector<float>{0, 0, 0, 1}));

  // Without the shape flag nothing of the volume is touched.
  clear_calls();
  st32(kNode + 32, 0);
  // Set back to 0 by hand, because the update adds the 0x40 bit and does not take it away.
  st32(kNode + 512, 0);
  EXPECT_EQ(call_this(VolumeNode_UpdateTransform, kNode), 0);
  EXPECT_TRUE(set.calls().empty());
  EXPECT_EQ(ld32(kNode + 512), 0u);
}

TEST_F(VolumeNodeTest, KeyedUpdateCopiesTheKeysAndShapeRecordLoads) {
  put_words(kNode + 60, {0x01000003, 0x4A000011, 0x05000002});
  put_words(kNode + 516, {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF});
  EXPECT_EQ(call_this(KeyedVolumeNode_UpdateTransform, kNode), 0);
  EXPECT_EQ(ld32(kNode + 516), 0x01000003u);
  EXPECT_EQ(ld32(kNode + 520), 0x4A000011u);
  EXPECT_EQ(ld32(kNode + 524), 0x05000002u);
  EXPECT_EQ(call_this(VolumeNode_UpdateTransformEntry, kNode), 0);

  // Section at data + 88 + 12, table at section + 16 + 32, entry 2.
  st32(kData + 88, 12);
  st32(kData + 100 + 16, 32);
  uint32_t table = kData + 100 + 16 + 32;
  // kPoint serves as the cursor here: the index 2 is read from it, and the cursor returned is 4
  // further on. Shapes are 48 bytes, so entry 2 is at table + 96.
  st32(kPoint, 2);
  st32(0x540000 + 4, 0x8000000);
  auto& copy = fake(guest_addr::VolumeShapeRecord_Copy, "Copy").pops(4);
  EXPECT_EQ(call_this(VolumeNode_LoadShapeRecord, kNode, kPoint, 0x540000u, kData), 12);
  EXPECT_EQ(c.g_eax, kPoint + 4);
  EXPECT_EQ(copy.calls()[0].ecx, kNode + 312);
  EXPECT_EQ(copy.calls()[0].args[0], table + 96);
  st32(0x540000 + 4, 0);
  // Filled with 0xCD so that the twelve zeros below must have been written; with the flag gone the
  // cursor has to stay where it was.
  guest_fill(kNode + 312, 0xCD, 48);
  EXPECT_EQ(call_this(VolumeNode_LoadShapeRecord, kNode, kPoint, 0x540000u, kData), 12);
  EXPECT_EQ(c.g_eax, kPoint);
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(ld32(kNode + 312 + 4 * i), 0u);
}

TEST_F(VolumeNodeTest, SideTest) {
  put_floats(kNode + 4, {1.0f, 2.0f, 3.0f});
  put_floats(kNode + 360, {0.0f, 0.0f, 1.0f, 0.0f});
  EXPECT_EQ(call_this(VolumeNode_TestPointForCharacter, kNode, 0.0f, 0.0f, 2.0f, 0.0f), 16);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_this(VolumeNode_TestPointForCharacter, kNode, 0.0f, 0.0f, 3.0f, 0.0f), 16);
  EXPECT_EQ(c.g_eax, 0u) << "on the plane";
  EXPECT_EQ(call_this(VolumeNode_TestPointForCharacter, kNode, 0.0f, 0.0f, std::nanf(""), 0.0f), 16);
  EXPECT_EQ(c.g_eax, 0u);

  // 0x40 switches to the volume test: the zeros passed as the point are ignored and the
  // character's (7, 8, 9, 1) goes to the routine. Its answer 2 has to come back as 1.
  st32(kNode + 512, 0x40);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  put_floats(kScene + 200, {7.0f, 8.0f, 9.0f, 1.0f});
  std::vector<float> tested;
  auto& routine = fake(guest_addr::TransformRoutineA, "Inside").does([&, this](GuestContext& g, const FakeCall& k) {
    tested = floats_at(k.esp + 4, 4);
    g.g_eax = 2;
  });
  EXPECT_EQ(call_this(VolumeNode_TestPointForCharacter, kNode, 0.0f, 0.0f, 0.0f, 0.0f), 16);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(tested, (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(routine.calls()[0].args[4], kNode + 200);
  EXPECT_EQ(routine.calls()[0].args[5], kNode + 248);
}

// The plane side with an axis whose components all differ, at both precisions: each case's terms
// Fy(py-y), Fz(pz-z), Fw pw, Fx(px-x) nearly cancel, so the sign of the sum shows which component
// meets which difference, the order of the additions and every rounding of the x87 steps (worked
// out exactly apart from the code):
// - product: (1+2^-12)^2 = 1+2^-11+2^-24, -(1+2^-11), 0, -2^-25. At 24 bits the product rounds
//   to 1+2^-11 (the tie goes to even) and the sum is -2^-25; kept, it is 2^-24-2^-25.
// - difference: 3(-(2^-24+2^-30)-1), 3+2^-21, 0, -2^-30. At 24 bits the difference rounds to
//   -(1+2^-23), the product to -(3+2^-21) and the sum is -2^-30; kept, it is 5*2^-24-4*2^-30.
// - sum: 1, 2^-24, -1, -2^-25. At 24 bits 1+2^-24 rounds to 1 and the sum is -2^-25; kept, it is
//   2^-25. Adding x or w before y and z gives 0 or 2^-25 at 24 bits.
// - second sum: 1, -2^-24, 3*2^-26, -1. At 24 bits 1-2^-26 rounds to 1 and the sum is 0 (not
//   below); kept, it is -2^-26.
// The axis turned round turns the sums (and every answer but where a sum is 0).
TEST_F(VolumeNodeTest, SideTestPairsOrdersAndRoundsAtBothPrecisions) {
  // The arrays run x, y, z and, for f and p, w; the turned answers belong to the negated axis. In
  // the "sum" case Fy * py is 2 * 0.5 = 1, Fz * pz is 4 * 2^-26 = 2^-24, Fw * pw is 0.25 * -4 = -1
  // and Fx * px is 0.5 * -2^-24 = -2^-25.
  struct Case {
    const char* name;
    float pos[3], f[4], p[4];
    uint32_t at_single, at_double, turned_single, turned_double;
  };
  const Case cases[] = {
      {"product", {0.0f, 2.0f, 3.0f}, {0x1p-3f, 0x1.001p+0f, 0.5f, 0.25f},
       {-0x1p-22f, 0x1.8008p+1f, 0x1.ff8p-1f, 0.0f}, 1, 0, 0, 1},
      {"difference", {0.0f, 1.0f, 0.0f}, {1.0f, 3.0f, 1.0f, 0.5f},
       {-0x1p-30f, -0x1.04p-24f, 0x1.800004p+1f, 0.0f}, 1, 0, 0, 1},
      {"sum", {0.0f, 0.0f, 0.0f}, {0.5f, 2.0f, 4.0f, 0.25f}, {-0x1p-24f, 0.5f, 0x1p-26f, -4.0f}, 1, 0, 0, 1},
      {"second sum", {1.0f, 0.0f, 0.0f}, {0.5f, 2.0f, 0.25f, 4.0f}, {-1.0f, 0.5f, -0x1p-22f, 0x1.8p-27f}, 0, 1, 0, 0},
  };
  for (const Case& k : cases) {
    for (float sign : {1.0f, -1.0f}) {
      for (uint32_t cw : {0x007Fu, 0x037Fu}) {
        SCOPED_TRACE(::testing::Message() << k.name << " sign " << sign << " cw 0x" << std::hex << cw);
        st32(kNode + 512, 0);
        put_floats(kNode + 4, {k.pos[0], k.pos[1], k.pos[2]});
        // Negating all four components negates every rounded step, as rounding to nearest is
        // symmetric, so the answers swap. A sum of 0 is not below zero either way, which is why
        // "second sum" expects 0 twice at 24 bits.
        put_floats(kNode + 360, {sign * k.f[0], sign * k.f[1], sign * k.f[2], sign * k.f[3]});
        c.g_fpu_cw = cw;
        EXPECT_EQ(call_this(VolumeNode_TestPointForCharacter, kNode, k.p[0], k.p[1], k.p[2], k.p[3]), 16);
        uint32_t want = sign > 0 ? (cw == 0x007Fu ? k.at_single : k.at_double)
                                 : (cw == 0x007Fu ? k.turned_single : k.turned_double);
        EXPECT_EQ(c.g_eax, want);
      }
    }
  }
}

class CrossingTest : public VolumeNodeTest {
 protected:
  void SetUp() override {
    VolumeNodeTest::SetUp();
    // Records the point pushed by value and answers what the test put in side_answer, so a test
    // steers the side without setting up a plane.
    side = &fake(kFn + 20, "Side").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      side_point = floats_at(k.esp + 4, 4);
      g.g_eax = side_answer;
    });
    in = &fake(kFn + 22, "In").returns(0x22);
    out = &fake(kFn + 23, "Out").returns(0x23);
    // The identity inverse: the window test sees the point itself.
    float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) stf32(kNode + 440 + 4 * i, id[i]);
    stf32(kNode + 504, 2.0f);  // half-sizes 1 with K = 0.5
    stf32(kNode + 508, 2.0f);
  }
  // Runs one update at (x, y, 0) and returns its EAX: 4 without a notification, 0x22 from the in
  // slot or 0x23 from the out slot.
  uint32_t update(float x, float y) {
    put_floats(kPoint, {x, y, 0.0f, 1.0f});
    EXPECT_EQ(call_this(VolumeNode_UpdateCrossing, kNode, kPoint), 4);
    return c.g_eax;
  }
  uint32_t side_answer = 0;
  std::vector<float> side_point;
  FakeGuestFunction *side, *in, *out;
};

TEST_F(CrossingTest, CrossingThroughTheWindowIsNotified) {
  // 0x20 selects the rectangle. The known bit 0x02 is clear, so the first update has no earlier
  // side to compare with.
  st32(kNode + 512, 0x20);
  side_answer = 0;
  EXPECT_EQ(update(0.0f, 0.0f), 4u) << "the first update only records the side";
  EXPECT_EQ(ld32(kNode + 512), 0x22u);
  side_answer = 1;
  EXPECT_EQ(update(0.5f, 0.5f), 0x22u);
  // Pending-in 0x08, previous side 0x04, known 0x02 and side 0x01 on top of the rectangle bit.
  EXPECT_EQ(ld32(kNode + 512), 0x20u | 0x08 | 0x04 | 0x02 | 0x01);
  EXPECT_EQ(update(0.5f, 0.5f), 0x22u) << "pending: notified again";
  EXPECT_EQ(in->calls().size(), 2u);
  side_answer = 0;
  // The side changes, but x = 2 is past the half width of 1. Leaving side 1 still drops the
  // pending-in and previous-side bits, so of the low five bits the known bit remains.
  EXPECT_EQ(update(2.0f, 0.0f), 4u) << "back outside the window";
  EXPECT_EQ(ld32(kNode + 512) & 0x1Fu, 0x02u);
  side_answer = 1;
  EXPECT_EQ(update(1.0f, 0.0f), 4u) << "on the window's edge: outside the rectangle";
  side_answer = 0;
  EXPECT_EQ(update(0.0f, -0.9f), 0x23u);
  EXPECT_EQ(out->calls()[0].ecx, kNode);
  EXPECT_EQ(side_point, (std::vector<float>{0.0f, -0.9f, 0.0f, 1.0f}));
}

TEST_F(CrossingTest, SuspendAndEllipse) {
  st32(guest_data::PlacementCountdown, 1);
  // Known and pending-in. The countdown takes away the known bit and the update sets the side bit,
  // so 0x0A becomes 0x09.
  st32(kNode + 512, 0x02 | 0x08);
  side_answer = 1;
  EXPECT_EQ(update(0.0f, 0.0f), 4u);
  EXPECT_EQ(ld32(kNode + 512), 0x08u | 0x01u) << "bit 1 cleared, bit 0 current";
  st32(guest_data::PlacementCountdown, 0);
  // No change of side can be seen with the known bit gone; the pending bit alone leads to the
  // call, and (0, 0) lies inside the window.
  EXPECT_EQ(update(0.0f, 0.0f), 0x22u) << "the pending bit notifies at once";

  // Ellipse with A = B: inside when x^2 + y^2 <= 1.
  st32(kNode + 512, 0x02);
  side_answer = 1;
  EXPECT_EQ(update(0.6f, 0.6f), 0x22u);
  st32(kNode + 512, 0x02);
  EXPECT_EQ(update(0.8f, 0.7f), 4u);
}

TEST_F(CrossingTest, DispatchAndDebug) {
  auto& dispatch = fake(kFn + 21, "Dispatch").pops(4).returns(0x21);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  EXPECT_EQ(call_this(VolumeNode_DispatchActiveCharacter, kNode), 0);
  EXPECT_EQ(c.g_eax, 0x21u);
  EXPECT_EQ(dispatch.calls()[0].args[0], kScene + 200);
  EXPECT_EQ(call_this(VolumeNode_DispatchActiveCharacterB, kNode), 0);
  EXPECT_EQ(c.g_eax, 0x21u);
  // 0x100 turns entries off: both dispatchers answer 4 without calling the slot, although the
  // character is set.
  st32(kNode + 512, 0x100);
  EXPECT_EQ(call_this(VolumeNode_DispatchActiveCharacter, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(call_this(VolumeNode_DispatchActiveCharacterB, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  st32(kNode + 512, 0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(call_this(VolumeNode_DispatchActiveCharacterB, kNode), 0);
  EXPECT_EQ(c.g_eax, 4u);
  EXPECT_EQ(dispatch.calls().size(), 2u);

  auto& outline = fake(guest_addr::Volume_InspectByKind, "Outline").pops(8);
  // 0x80 is activated, 0x40 volume and 0x01 side. While the switch is off the activated bit must
  // wait for a later pass.
  st32(kNode + 512, 0xC1);
  EXPECT_EQ(call_this(VolumeNode_DebugOutline, kNode, 0u), 4);
  EXPECT_EQ(ld32(kNode + 512), 0xC1u) << "debug switch off";
  st8(guest_data::VolumeNodeDebugOutlineSwitch, 1);
  EXPECT_EQ(call_this(VolumeNode_DebugOutline, kNode, 0u), 4);
  EXPECT_EQ(ld32(kNode + 512), 0x41u);
  EXPECT_EQ(outline.calls()[0].args[0], kNode + 200);
  EXPECT_EQ(outline.calls()[0].args[1], 0x80808080u);
  EXPECT_EQ(call_this(VolumeNode_DebugOutline, kNode, 0u), 4);
  // The activated bit was spent by the pass before, so this one draws base plus side, 0x80208020.
  EXPECT_EQ(outline.calls()[1].args[1], 0x60202060u + 0x20005FC0u);
}

}  // namespace character_g_volume_node_test
