// The cloth's grabbing, wind and destruction.
#include <array>
#include <bit>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/cloth.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_8.h"

namespace cloth_handling_test {

constexpr uint32_t kCloth = 0x510000;
constexpr uint32_t kParticles = 0x520000;
constexpr uint32_t kPoint = 0x530000;
constexpr uint32_t kOwner = 0x540000;

uint32_t particle(uint32_t i) { return kParticles + 64 * i; }

void cloth_handling_put4(uint32_t a, std::initializer_list<float> v) {
  uint32_t k = 0;
  for (float f : v) stf32(a + 4 * k++, f);
}

class ClothHandlingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength, 1e-6f);
    stf32(guest_data::LargeDistanceSentinel, 1e30f);
    stf32(guest_data::ClothStickMotionSq, 1e-4f);
    st32(kCloth + Cloth::kParticles, kParticles);
    st32(kCloth + Cloth::kParticleCount, 3);
    st32(kCloth + Cloth::kGrabbed, 0xFFFFFFFFu);
    st32(kCloth + Cloth::kOwner, kOwner);
    put_floats(particle(0), {0, 0, 0, 1, 0, 0, 0, 1});
    put_floats(particle(1), {2, 0, 0, 1, 2, 0, 0, 1});
    put_floats(particle(2), {0, 2, 0, 1, 0, 2, 0, 1});
  }
  uint32_t flags(uint32_t i) { return ld32(particle(i) + ClothParticle::kFlags); }
};

// The differences, the squared distance and the best stay on the x87 stack: from the point 0,
// particle 0 at (1, 2^-12) is 1 + 2^-24 away squared, which a float rounds to the 1 of particle 1
// at (1, 0), so particle 1 is nearer only at 53 bits; particles at 2^71 and 2^70 square beyond
// the float range, and the second is the nearer at both words (both infinite as floats, neither
// would beat an infinite sentinel).
TEST_F(ClothHandlingTest, GrabComparesDistancesUnrounded) {
  st32(kCloth + Cloth::kParticleCount, 2);
  put_floats(kPoint, {0, 0, 0, 0});
  const struct {
    uint16_t cw;
    float x0, y0, x1;
    float sentinel;
    uint32_t grabbed;
  } cases[] = {
      {0x007F, 1, 0x1p-12f, 1, 1e30f, 0},
      {0x037F, 1, 0x1p-12f, 1, 1e30f, 1},
      {0x007F, 0x1p71f, 0, 0x1p70f, std::numeric_limits<float>::infinity(), 1},
      {0x037F, 0x1p71f, 0, 0x1p70f, std::numeric_limits<float>::infinity(), 1},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::LargeDistanceSentinel, k.sentinel);
    put_floats(particle(0), {k.x0, k.y0, 0, 1});
    put_floats(particle(1), {k.x1, 0, 0, 1});
    st32(kCloth + Cloth::kGrabbed, 0xFFFFFFFFu);
    call_this(Cloth_GrabNearestParticle, kCloth, kPoint);
    EXPECT_EQ(ld32(kCloth + Cloth::kGrabbed), k.grabbed) << std::hex << k.cw << " " << k.x0;
    st32(particle(0) + ClothParticle::kFlags, 0);
    st32(particle(1) + ClothParticle::kFlags, 0);
  }
}

TEST_F(ClothHandlingTest, GrabMovesAndReleases) {
  st32(particle(0) + ClothParticle::kFlags, 1);  // pinned by the model
  put_floats(kPoint, {0.2f, 0.1f, 0, 0});
  EXPECT_EQ(call_this(Cloth_GrabNearestParticle, kCloth, kPoint), 4);
  EXPECT_EQ(ld32(kCloth + Cloth::kGrabbed), 0u);
  EXPECT_EQ(flags(0), 3u);
  // A second grab (equidistant from 1 and 2: the lower index) lets particle 0 go, pin and all.
  put_floats(kPoint, {1.5f, 1.5f, 0, 0});
  call_this(Cloth_GrabNearestParticle, kCloth, kPoint);
  EXPECT_EQ(ld32(kCloth + Cloth::kGrabbed), 1u);
  EXPECT_EQ(flags(0), 0u);
  EXPECT_EQ(flags(1), 3u);
  put_floats(kPoint, {0.5f, -1, 0.25f, 0});
  EXPECT_EQ(call_this(Cloth_MoveGrabbed, kCloth, kPoint), 4);
  EXPECT_EQ(floats_at(particle(1), 8),
            (std::vector<float>{2.5f, -1, 0.25f, 1, 2.5f, -1, 0.25f, 1}));
  EXPECT_EQ(call_this(Cloth_ReleaseGrab, kCloth), 0);
  EXPECT_EQ(flags(1), 0u);
  EXPECT_EQ(lds32(kCloth + Cloth::kGrabbed), -1);
  // Nothing grabbed: moving changes nothing, releasing stores -1 again.
  call_this(Cloth_MoveGrabbed, kCloth, kPoint);
  EXPECT_EQ(floats_at(particle(1), 4), (std::vector<float>{2.5f, -1, 0.25f, 1}));
  call_this(Cloth_ReleaseGrab, kCloth);
  EXPECT_EQ(lds32(kCloth + Cloth::kGrabbed), -1);
}

// The grabbed index is taken as it is, particle 0 included: its position and previous position
// move by the offset's four components and the other particles stay where they were.
TEST_F(ClothHandlingTest, MoveGrabbedMovesParticleZero) {
  st32(kCloth + Cloth::kGrabbed, 0);
  put_floats(particle(0), {1, 2, 3, 1, 0.5f, 1.5f, 2.5f, 1});
  put_floats(kPoint, {0.25f, -1, 4, 2});
  EXPECT_EQ(call_this(Cloth_MoveGrabbed, kCloth, kPoint), 4);
  EXPECT_EQ(floats_at(particle(0), 8), (std::vector<float>{1.25f, 1, 7, 3, 0.75f, 0.5f, 6.5f, 3}));
  EXPECT_EQ(floats_at(particle(1), 8), (std::vector<float>{2, 0, 0, 1, 2, 0, 0, 1}));
  EXPECT_EQ(floats_at(particle(2), 8), (std::vector<float>{0, 2, 0, 1, 0, 2, 0, 1}));
}

// Without particles there is nothing to grab: the previous grab is let go and none is marked.
TEST_F(ClothHandlingTest, GrabWithoutParticles) {
  st32(kCloth + Cloth::kGrabbed, 2);
  st32(particle(2) + ClothParticle::kFlags, 3);
  st32(kCloth + Cloth::kParticleCount, 0);
  st32(particle(0) + ClothParticle::kFlags, 0x10);
  call_this(Cloth_GrabNearestParticle, kCloth, kPoint);
  EXPECT_EQ(flags(2), 0u);
  EXPECT_EQ(flags(0), 0x10u);
  EXPECT_EQ(lds32(kCloth + Cloth::kGrabbed), -1);
}

TEST_F(ClothHandlingTest, WindLocal) {
  st8(kCloth + Cloth::kWindOn, 0);
  EXPECT_EQ(call_this(Cloth_SetWindLocal, kCloth, 0.0f, 3.0f, 0.0f, 4.0f), 16);
  EXPECT_EQ(floats_at(kCloth + Cloth::kWindLocal, 4), (std::vector<float>{0, 3, 0, 4}));
  EXPECT_EQ(floats_at(kCloth + Cloth::kWindDirection, 4), (std::vector<float>{0, 0.6f, 0, 0.8f}));
  EXPECT_EQ(ld8(kCloth + Cloth::kWindOn), 0u) << "the local setter leaves the switch";
  // Too short to normalise: kept as given.
  call_this(Cloth_SetWindLocal, kCloth, 1e-7f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(floats_at(kCloth + Cloth::kWindDirection, 4), (std::vector<float>{1e-7f, 0, 0, 0}));
}

// The wind's squared length and the reciprocal of its length stay on the x87 stack (worked out
// apart): (-0.3, 0.4, 2.5, -0.2) gives y, z and w one float lower at 53 bits than from the rounded
// square and reciprocal; a wind x of 0x1B78DB4B squares to a float denormal, which keeps 24 bits
// with the x87's wide exponent at 0x007F, so the direction is exactly 1.
TEST_F(ClothHandlingTest, WindDirectionKeepsItsSquareAndReciprocal) {
  const struct {
    uint16_t cw;
    float min_length;
    std::array<float, 4> wind;
    std::vector<uint32_t> direction;
  } cases[] = {
      {0x037F, 1e-6f, {-0.3f, 0.4f, 2.5f, -0.2f}, {0xBDF03FDB, 0x3E202A91, 0x3F7A4283, 0xBDA02A91}},
      {0x007F, 1e-6f, {-0.3f, 0.4f, 2.5f, -0.2f}, {0xBDF03FDB, 0x3E202A92, 0x3F7A4284, 0xBDA02A92}},
      {0x007F, 0.0f, {std::bit_cast<float>(0x1B78DB4Bu), 0, 0, 0}, {0x3F800000, 0, 0, 0}},
      {0x037F, 0.0f, {std::bit_cast<float>(0x1B78DB4Bu), 0, 0, 0}, {0x3F800000, 0, 0, 0}},
  };
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    stf32(guest_data::NormaliseMinLength, k.min_length);
    call_this(Cloth_SetWindLocal, kCloth, k.wind[0], k.wind[1], k.wind[2], k.wind[3]);
    EXPECT_EQ(words_at(kCloth + Cloth::kWindDirection, 4), k.direction) << std::hex << k.cw << " " << k.wind[0];
  }
}

// The turned wind's squared length is compared as the x87 holds it: 0.6^2 + 1.8^2 is below
// 0x40666666 at 53 bits but rounds to it as a float (worked out apart), so the wind is off only at
// 0x037F.
TEST_F(ClothHandlingTest, WindWorldComparesItsSquareUnrounded) {
  fake(guest_addr::Quat_Inverse, "Quat_Inverse").pops(4);
  fake(guest_addr::QuatRotateVector, "QuatRotateVector").pops(8).does([](GuestContext&, const FakeCall& k) {
    cloth_handling_put4(k.args[0], {ldf32(k.args[1] + 4), -ldf32(k.args[1]), 0, 0});
  });
  st32(guest_data::ClothStickMotionSq, 0x40666666u);
  for (const auto& [cw, on] : {std::pair<uint16_t, uint32_t>{0x037F, 0}, std::pair<uint16_t, uint32_t>{0x007F, 1}}) {
    c.g_fpu_cw = cw;
    st8(kCloth + Cloth::kWindOn, 7);
    call_this(Cloth_SetWindWorld, kCloth, 1.8f, 0.6f, 0.0f, 0.0f);
    EXPECT_EQ(ld8(kCloth + Cloth::kWindOn), on) << std::hex << cw;
  }
}

// World wind through the inverse of the owner's rotation; a zero result turns the wind off.
TEST_F(ClothHandlingTest, WindWorld) {
  auto& inverse = fake(guest_addr::Quat_Inverse, "Quat_Inverse")
                      .pops(4)
                      .does([](GuestContext& g, const FakeCall& k) {
                        cloth_handling_put4(k.args[0], {9, 9, 9, 9});
                        g.g_eax = k.args[0];
                      });
  auto& rotate =
      fake(guest_addr::QuatRotateVector, "QuatRotateVector")
          .pops(8)
          .does([](GuestContext& g, const FakeCall& k) {
            cloth_handling_put4(k.args[0], {ldf32(k.args[1] + 4), -ldf32(k.args[1]), 0, 0});
            g.g_eax = k.args[0];
          });
  auto& euler = fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8);
  put_floats(kOwner + ClothOwner::kRotation, {0.5f, 0.5f, 0.5f, 0.5f});
  call_this(Cloth_SetWindWorld, kCloth, 1.0f, 2.0f, 0.0f, 0.0f);
  EXPECT_EQ(euler.count(), 0u);
  EXPECT_EQ(floats_at(inverse.call(0).ecx, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(rotate.call(0).ecx, inverse.call(0).args[0]);
  EXPECT_EQ(rotate.call(0).args[1], kCloth + Cloth::kWindLocal);
  EXPECT_EQ(floats_at(kCloth + Cloth::kWindLocal, 4), (std::vector<float>{2, -1, 0, 0}));
  EXPECT_EQ(ld8(kCloth + Cloth::kWindOn), 1u);
  // An Euler rotation goes through QuatFromEuler with the owner's mode; a zero wind is off.
  st8(kOwner + ClothOwner::kRotationMode, 3);
  call_this(Cloth_SetWindWorld, kCloth, 0.0f, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(euler.count(), 1u);
  EXPECT_EQ(euler.call(0).args[0], kOwner + ClothOwner::kRotation);
  EXPECT_EQ(euler.call(0).args[1], 3u);
  EXPECT_EQ(inverse.call(1).ecx, euler.call(0).ecx);
  EXPECT_EQ(ld8(kCloth + Cloth::kWindOn), 0u);
}

TEST_F(ClothHandlingTest, Destructors) {
  auto& free = fake(guest_addr::MemFree, "MemFree");
  auto freed = [&free]() {
    std::vector<uint32_t> v;
    for (const auto& k : free.calls()) v.push_back(k.args[0]);
    free.clear();
    return v;
  };
  // Built cloth: particles, links, pairs, increments, limit links.
  put_words(kCloth + Cloth::kParticles, {0x600000, 0x601000});
  put_words(kCloth + Cloth::kLimitLinks, {16, 16, 3, 0x602000});
  put_words(kCloth + Cloth::kFramePairs, {0x603000, 0x604000});
  st8(kCloth + Cloth::kBuilt, 1);
  EXPECT_EQ(call_this(Cloth_Delete, kCloth, 1u), 4);
  EXPECT_EQ(c.g_eax, kCloth);
  EXPECT_EQ(freed(),
            (std::vector<uint32_t>{0x600000, 0x601000, 0x603000, 0x604000, 0x602000, kCloth}));
  EXPECT_EQ(ld32(kCloth), guest_data::Object2f0a74_vtable);
  EXPECT_EQ(ld32(kCloth + 108), 0u);
  EXPECT_EQ(ld32(kCloth + 112), 16u) << "the growth step stays";
  EXPECT_EQ(ld32(kCloth + 116), 0u);
  EXPECT_EQ(ld32(kCloth + 120), 0u);
  // Unbuilt, nothing else: no frees; not deleted.
  put_words(kCloth + Cloth::kFramePairs, {0, 0});
  st8(kCloth + Cloth::kBuilt, 0);
  call_this(Cloth_Delete, kCloth, 0u);
  EXPECT_TRUE(freed().empty());
  // The collider's own blocks (its second limit links only with a count), then the cloth's.
  put_words(kCloth + ClothCollider::kLimitCount, {0, 0x605000, 0x606000, 0, 0x607000, 0x608000});
  call_this(ClothCollider_Delete, kCloth, 0u);
  EXPECT_EQ(freed(), (std::vector<uint32_t>{0x606000, 0x608000, 0x607000}));
  st32(kCloth + ClothCollider::kLimitCount, 1);
  call_this(ClothCollider_dtor, kCloth);
  EXPECT_EQ(freed(), (std::vector<uint32_t>{0x606000, 0x605000, 0x608000, 0x607000}));
  EXPECT_EQ(ld32(kCloth), guest_data::Object2f0a74_vtable);
  // The mesh's record block.
  st32(kCloth + ClothMesh::kRecords, 0x609000);
  call_this(ClothMesh_Delete, kCloth, 1u);
  EXPECT_EQ(freed(), (std::vector<uint32_t>{0x609000, kCloth}));
}

TEST_F(ClothHandlingTest, TypeDescriptors) {
  call_this(Cloth_GetTypeDescriptor, kCloth);
  EXPECT_EQ(c.g_eax, guest_data::Cloth_TypeDescriptor);
  call_this(ClothCollider_GetTypeDescriptor, kCloth);
  EXPECT_EQ(c.g_eax, guest_data::ClothCollider_TypeDescriptor);
  call_this(ClothMesh_GetTypeDescriptor, kCloth);
  EXPECT_EQ(c.g_eax, guest_data::ClothMesh_TypeDescriptor);
}

}  // namespace cloth_handling_test
