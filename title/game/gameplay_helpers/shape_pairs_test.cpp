#include "title/game/gameplay_helpers/shape_pairs.h"

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_float_classes_a.h"

namespace shape_pairs_test {

constexpr uint32_t kVolA = 0x500000;
constexpr uint32_t kVolB = 0x500100;
constexpr uint32_t kObject = 0x500200;  // its matrix at +136
constexpr uint32_t kHit = 0x500400;
constexpr uint32_t kFrameA = 0x500500;
constexpr uint32_t kSeg = 0x500600;
constexpr uint32_t kSceneA = 0x510000;
constexpr uint32_t kSceneB = 0x520000;

void put_vec(uint32_t addr, const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i) stf32(addr + 4 * static_cast<uint32_t>(i), v[i]);
}

class ShapePairsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);    // skin
    stf32(guest_data::FloatTenThousandth, 1e-4f);  // minimum contact distance
    stf32(guest_data::NormaliseMinLength, 0.01f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.01f);
    stf32(guest_data::ClothStickMotionSq, 0.01f);
    put_vec(guest_data::DefaultOrientation, {9, 9, 9, 9});
    put_vec(kObject + 136, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 8});
    guest_fill32(kHit, 0xEEEEEEEEu, 18);
    st8(kHit + 60, 0);
    // The volume builders as the scene code writes their records.
    sphere_ = &fake(guest_addr::Volume_GetSphere, "sphere").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(k.args[0], g.g_ecx, 16);
      st32(k.args[0] + 16, ld32(g.g_ecx + 32));
      g.g_eax = k.args[0];
    });
    box_ = &fake(guest_addr::Volume_GetOrientedBox, "box").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(k.args[0], g.g_ecx, 16);
      guest_copy(k.args[0] + 64, g.g_ecx + 32, 12);
      g.g_eax = k.args[0];
    });
    // Local Y axis of an unrotated capsule.
    fake(guest_addr::Volume_GetSegment, "segment").pops(4).does([](GuestContext& g, const FakeCall& k) {
      float h = ldf32(g.g_ecx + 32);
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, ldf32(g.g_ecx + 4 * i) - (i == 1 ? h : 0.0f));
      put_vec(k.args[0] + 16, {0, 2 * h, 0, 0});
      st32(k.args[0] + 32, ld32(g.g_ecx + 36));
      g.g_eax = k.args[0];
    });
    fake(guest_addr::QuatToMatrix, "quat").pops(4).does([](GuestContext& g, const FakeCall&) {
      put_vec(g.g_ecx, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    });
    fake(guest_addr::PointOrientedBox_SqrDistance, "point box").returns_st0(1.0e6);
  }
  void volume(uint32_t addr, std::vector<float> centre, float e0, float e1, uint8_t kind, uint16_t mask = 0) {
    guest_fill32(addr, 0, 12);
    put_vec(addr, centre);
    put_vec(addr + 16, {0, 0, 0, 1});
    stf32(addr + 32, e0);
    stf32(addr + 36, e1);
    st16(addr + 44, mask);
    st8(addr + 47, kind);
  }
  uint8_t pair() {
    EXPECT_EQ(call_std(ShapePair_Test, kVolA, kVolB, kObject, kHit), 0);
    return c.al();
  }
  std::vector<float> contact() { return floats_at(kHit + 8, 4); }
  bool hit_untouched() {
    for (uint32_t i = 0; i < 4; ++i)
      if (ld32(kHit + 8 + 4 * i) != 0xEEEEEEEEu) return false;
    return true;
  }
  FakeGuestFunction* sphere_ = nullptr;
  FakeGuestFunction* box_ = nullptr;
};

TEST_F(ShapePairsTest, KindsPickTheTest) {
  using L = std::vector<std::string>;
  struct Case {
    uint8_t a, b;
    L log;
  };
  const Case cases[] = {
      {0, 0, {"box"}},
      {0, 1, {"box", "sphere", "point box"}},
      {0, 3, {"box", "segment", "box", "point box"}},
      {0, 2, {"box"}},
      {3, 0, {"segment", "box", "point box"}},
      {3, 1, {"segment", "sphere"}},
      {3, 3, {"segment", "segment"}},
      {3, 2, {}},
      {1, 0, {"sphere", "box", "point box"}},
      {1, 1, {"sphere", "sphere"}},
      {1, 3, {"sphere", "segment"}},
      {1, 4, {"sphere"}},
      {2, 1, {"sphere", "sphere"}},
      {4, 1, {"sphere", "sphere"}},
      {255, 1, {"sphere", "sphere"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.a) + "/" + std::to_string(k.b));
    volume(kVolA, {0, 0, 0, 0}, 1, 0.5f, k.a);
    volume(kVolB, {100, 0, 0, 0}, 1, 0.5f, k.b);
    clear_calls();
    EXPECT_EQ(pair(), 0);
    EXPECT_EQ(call_log(), k.log);
    EXPECT_TRUE(hit_untouched());
  }
}

TEST_F(ShapePairsTest, SphereSphere) {
  struct Case {
    float bx;
    uint8_t flags;
    uint8_t al;
    std::vector<float> contact;
  };
  const Case cases[] = {
      {3.0f, 0, 0, {}},                       // touching exactly: no overlap
      {2.5f, 0, 1, {0.501f, 0, 0, 3.0f}},     // depth 0.001 + (3 - 2.5), along +x, value rA + rB
      {2.5f, 2, 1, {0, 0, 0, 0}},             // no contact vector asked for
      {0.00005f, 0, 1, {0, 0, 0, 0}},         // centres too close for a direction
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.bx);
    volume(kVolA, {0, 0, 0, 0}, 1, 0, 1);
    volume(kVolB, {k.bx, 0, 0, 0}, 2, 0, 1);
    guest_fill32(kHit + 8, 0xEEEEEEEEu, 4);
    st8(kHit + 60, k.flags);
    EXPECT_EQ(pair(), k.al);
    if (k.al) {
      std::vector<float> got = contact();
      for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], k.contact[i]) << i;
    } else {
      EXPECT_TRUE(hit_untouched());
    }
  }
}

// Two spheres bit for bit: centres (-0.5241, 0.0885, -0.2601) and (0.2514, -0.8689, -0.9737),
// radii 1.1039 and 1.3375. The offsets, the squared distance, its root, the depth and the unit
// vector stay on the x87 stack until the push and the value are stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(ShapePairsTest, SphereSphereBitExact) {
  constexpr uint32_t kFrameB = 0x500580;
  const std::pair<uint16_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x3F0E06A7u, 0xBF2F56E1u, 0xBF02B086u, 0x401C3FE6u}},
      {0x007F, {0x3F0E06A8u, 0xBF2F56E2u, 0xBF02B087u, 0x401C3FE6u}},
  };
  for (const auto& [cw, want] : cases) {
    c.g_fpu_cw = cw;
    put_vec(kFrameA, {-0.5241f, 0.0885f, -0.2601f, 0.0f, 1.1039f});
    put_vec(kFrameB, {0.2514f, -0.8689f, -0.9737f, 0.0f, 1.3375f});
    st8(kHit + 60, 0);
    EXPECT_EQ(call_std(Sphere_TestSphere, kFrameA, kFrameB, kHit), 0);
    EXPECT_EQ(c.al(), 1);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 4; ++i) got.push_back(ld32(kHit + 8 + 4 * i));
    EXPECT_EQ(got, want) << cw;
  }
}

// A sphere against a segment whose nearest point the closest-point routine answers. The offsets
// from that point, the squared distance, its root, the depth and the unit vector stay on the x87
// stack until the push and the value are stored. Worked out in python, each step rounded to 53 or
// 24 bits and the stores to float; rounding the offsets, the squared distance or its root to a
// float at 0x037F changes the push.
TEST_F(ShapePairsTest, SphereSegmentBitExact) {
  fake(guest_addr::VectorRoutineC, "nearest").does([](GuestContext& g, const FakeCall& k) {
    put_vec(k.args[0], {0x1.c511b0p-1f, 0x1.eb4ff2p-2f, 0x1.b075f6p-1f, 0});
    g.g_eax = k.args[0];
  });
  const std::pair<uint16_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x3F8422A3u, 0xBBC7E705u, 0x3ED2474Du, 0x3FE61FFDu}},
      {0x007F, {0x3F8422A4u, 0xBBC7E706u, 0x3ED2474Eu, 0x3FE61FFDu}},
  };
  for (const auto& [cw, want] : cases) {
    c.g_fpu_cw = cw;
    put_vec(kFrameA, {0x1.f767c4p-3f, 0x1.ef2e04p-2f, 0x1.2e4738p-1f, 0, 0x1.9f8a5p-1f});
    put_vec(kSeg, {0, 0, 0, 0, 1, 0, 0, 0, 0x1.f8f5a4p-1f});
    EXPECT_EQ(call_std(Sphere_TestSegment, kFrameA, kSeg, kHit), 0);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(words_at(kHit + 8, 4), want) << cw;
  }
}

TEST_F(ShapePairsTest, SphereSegmentAndCapsuleSphereNegated) {
  // Sphere (0, 1, 0) r 1 against the capsule from (0, -2, 0) to (0, 2, 0)... shifted: the axis
  // runs along y at x = 0.8; the nearest point is (0.8, 1, 0), 0.8 away, radii 1 + 0.5.
  volume(kVolA, {0, 1, 0, 0}, 1, 0, 1);
  volume(kVolB, {0.8f, 1, 0, 0}, 2, 0.5f, 3);
  EXPECT_EQ(pair(), 1);
  std::vector<float> got = contact();
  std::vector<float> want = {0.701f, 0, 0, 1.5f};  // 0.001 + (1.5 - 0.8) along +x
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
  // The capsule first: the same contact, negated, the value included.
  volume(kVolA, {0.8f, 1, 0, 0}, 2, 0.5f, 3);
  volume(kVolB, {0, 1, 0, 0}, 1, 0, 1);
  EXPECT_EQ(pair(), 1);
  got = contact();
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], -want[i]) << i;
  // Out of reach: untouched.
  guest_fill32(kHit + 8, 0xEEEEEEEEu, 4);
  volume(kVolA, {2.8f, 1, 0, 0}, 2, 0.5f, 3);
  EXPECT_EQ(pair(), 0);
  EXPECT_TRUE(hit_untouched());
}

TEST_F(ShapePairsTest, SphereBoxPushesTowardsTheBoxByTheDepth) {
  // The box query answers a squared distance of 0.25 with the clamped point (0.5, 0, 0) along the
  // box axes: the nearest box point lies at box centre + (0.5, 0, 0) = (2.5, 0, 0).
  auto& pb = fake(guest_addr::PointOrientedBox_SqrDistance, "point box").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[2], 0.5f);
    stf32(k.args[3], 0.0f);
    stf32(k.args[4], 0.0f);
    g.fpush(0.25);
  });
  volume(kVolA, {3, 0, 0, 0}, 1, 0, 1);
  volume(kVolB, {2, 0, 0, 0}, 1, 1, 0);
  stf32(kVolB + 40, 1);
  std::vector<uint32_t> matrix_before;
  for (uint32_t i = 0; i < 16; ++i) matrix_before.push_back(ld32(kObject + 136 + 4 * i));
  EXPECT_EQ(pair(), 1);
  std::vector<float> got = contact();
  std::vector<float> want = {-0.5f, 0, 0, 0.5f};  // depth 1 - 0.5, the value the depth
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
  EXPECT_EQ(floats_at(pb.call(0).args[0], 4), (std::vector<float>{3, 0, 0, 0}));
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld32(kObject + 136 + 4 * i), matrix_before[i]) << i;
  // Not within the radius: untouched.
  guest_fill32(kHit + 8, 0xEEEEEEEEu, 4);
  stf32(kVolA + 32, 0.5f);
  EXPECT_EQ(pair(), 0);
  EXPECT_TRUE(hit_untouched());
}

// The box point (box centre + the transformed axis point) stays at x87 precision for the
// difference from the sphere centre: at 0x037F the contact's z is 0xBEBEFC81, where a box point
// rounded to floats gives 0xBEBEFC82. The expected bits come from the steps evaluated apart, each
// x87 result a double at 0x037F and a float at 0x007F.
TEST_F(ShapePairsTest, SphereBoxContactAtBothPrecisions) {
  constexpr uint32_t kBox = 0x500700;
  constexpr uint32_t kMatrix = 0x500800;
  fake(guest_addr::PointOrientedBox_SqrDistance, "point box").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[2], 0.0123f);
    stf32(k.args[3], -0.61f);
    stf32(k.args[4], 0.257f);
    g.fpush(0.49);
  });
  const std::pair<uint32_t, std::vector<uint32_t>> cases[] = {
      {0x037F, {0x400AB2CD, 0x3C6AC251, 0xBEBEFC81, 0x400CCCCD}},
      {0x007F, {0x400AB2CC, 0x3C6AC250, 0xBEBEFC81, 0x400CCCCD}},
  };
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_vec(kFrameA, {0.1f, 0.2f, 0.3f, 0.4f, 2.9f});
    put_vec(kBox, {13.7f, 0.9f, -2.3f, 0.0f});
    put_vec(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(call_std(Sphere_TestOrientedBox, kFrameA, kBox, kMatrix, kHit), 0);
    EXPECT_EQ(c.al(), 1);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kHit + 8 + 4 * i), want[i]) << i;
  }
}

TEST_F(ShapePairsTest, CapsuleAxisFollowsTheMaskBits) {
  struct Case {
    uint16_t mask;
    std::vector<float> start, dir;
  };
  const Case cases[] = {
      {0x0000, {1, 0, 3, 0}, {0, 4, 0, 0}},
      {0x0100, {1, 0, 3, 0}, {0, 4, 0, 0}},  // the high byte does not pick the axis
      {0x0001, {1, 2, 1, 0}, {0, 0, 4, 0}},
      {0x0002, {1, 2, 1, 0}, {0, 0, 4, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mask);
    volume(kVolA, {1, 2, 3, 0}, 2, 0.25f, 3, k.mask);
    EXPECT_EQ(call_std(Shape_GetCapsuleSegment, kVolA, kSeg), 0);
    EXPECT_EQ(c.g_eax, kSeg);
    EXPECT_EQ(floats_at(kSeg, 4), k.start);
    EXPECT_EQ(floats_at(kSeg + 16, 4), k.dir);
    EXPECT_EQ(ldf32(kSeg + 32), 0.25f);
  }
}

TEST_F(ShapePairsTest, CapsuleCapsuleTestsTheSphereNearestBsStart) {
  // A: (0, -2, 0) to (0, 2, 0), r 0.5. B starts at (0.8, 1, 0): t = 0.75 on A, the sphere at
  // (0, 1, 0); B's nearest point (0.8, 1, 0): contact 0.001 + (1 - 0.8) along +x, value 1.
  volume(kVolA, {0, 0, 0, 0}, 2, 0.5f, 3);
  volume(kVolB, {0.8f, 3, 0, 0}, 2, 0.5f, 3);
  EXPECT_EQ(pair(), 1);
  std::vector<float> got = contact();
  std::vector<float> want = {0.201f, 0, 0, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
  // B's start far beyond A's end: the parameter is clamped to 1, the sphere at A's end.
  volume(kVolB, {0.8f, 12, 0, 0}, 2, 0.5f, 3);
  guest_fill32(kHit + 8, 0xEEEEEEEEu, 4);
  EXPECT_EQ(pair(), 0);
  EXPECT_TRUE(hit_untouched());
  // A degenerate first capsule is never tested.
  volume(kVolA, {0.8f, 3, 0, 0}, 0, 0.5f, 3);
  volume(kVolB, {0.8f, 3, 0, 0}, 2, 0.5f, 3);
  EXPECT_EQ(pair(), 0);
  EXPECT_TRUE(hit_untouched());
}

TEST_F(ShapePairsTest, SceneObjectPairFetchesVolumesAndChecksTheMask) {
  struct Case {
    uint16_t mask_b;
    uint32_t hit_mask;
    uint8_t al;
  };
  const Case cases[] = {
      {0x0004, 0x0003, 0}, {0x0004, 0x0006, 1}, {0x0000, 0x0000, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.hit_mask);
    uint16_t mask_b = k.mask_b;
    auto& linked = fake(guest_addr::InvokeLinked324Slot75, "linked").does([=](GuestContext& g, const FakeCall& a) {
      guest_fill32(a.args[0], 0, 12);
      st8(a.args[0] + 47, 1);
      stf32(a.args[0] + 32, 1.0f);
      st16(a.args[0] + 44, mask_b);
      g.g_eax = 0xFFFFFF01u;
    });
    auto& query = fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).does(
        [](GuestContext& g, const FakeCall& a) {
          guest_fill32(a.args[1], 0, 12);
          st8(a.args[1] + 47, 1);
          stf32(a.args[1] + 32, 1.0f);
          stf32(a.args[1], 0.5f);
          g.g_eax = 7;
        });
    put_words(kHit, {0x11u, 0x10000001u});
    st32(kHit + 56, k.hit_mask);
    st32(kHit + 68, 0x22u);
    clear_calls();
    EXPECT_EQ(call_std(SceneObjectPair_TestVolumes, kSceneA, kSceneB, kHit, 0x10000005u), 0);
    EXPECT_EQ(c.al(), k.al);
    ASSERT_EQ(linked.calls().size(), 1u);
    EXPECT_EQ(linked.call(0).args[1], kSceneB);
    ASSERT_EQ(query.calls().size(), 1u);
    EXPECT_EQ(query.call(0).ecx, kSceneA);
    EXPECT_EQ(query.call(0).args[0], 0x10000001u);
    EXPECT_EQ(query.call(0).args[2], 0x11u);
    EXPECT_EQ(query.call(0).args[3], 0u);
    EXPECT_EQ(ld32(kHit + 56), k.al ? k.mask_b : k.hit_mask);
    EXPECT_EQ(sphere_->calls().size(), k.al ? 2u : 0u);
    sphere_->clear();
  }
}

TEST_F(ShapePairsTest, SceneObjectPairStopsAtAMissingVolume) {
  auto& query = fake(guest_addr::SceneObject_QueryAttachments, "query").pops(16).returns(0);
  st32(kHit + 68, 0x22u);
  EXPECT_EQ(call_std(SceneObjectPair_TestVolumes, kSceneA, kSceneB, kHit, 0x1000000Eu), 0);
  EXPECT_EQ(c.al(), 0);
  ASSERT_EQ(query.calls().size(), 1u);  // B only
  EXPECT_EQ(query.call(0).ecx, kSceneB);
  EXPECT_EQ(query.call(0).args[0], 0x1000000Eu);
  EXPECT_EQ(query.call(0).args[2], 0x22u);
}

}  // namespace shape_pairs_test
