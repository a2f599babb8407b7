#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/morph_blend.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/platform.h"

namespace morph_blend_test {

constexpr uint32_t kMesh = 0x500000;
constexpr uint32_t kVertices = 0x501000;  // base vertices, 24 bytes each
constexpr uint32_t kTable = 0x502000;     // chunk 2: one self-relative offset per target
constexpr uint32_t kTargets = 0x503000;   // target k at kTargets + 0x400 k
constexpr uint32_t kDescriptor = 0x510000;
constexpr uint32_t kKeys = 0x511000;
constexpr uint32_t kSource = 0x520000;
constexpr uint32_t kWeights = 0x521000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kVertexCount = 5;  // four at a time and one more in the guest's loops

// Values the test chooses for the title values no document gives. The key modulus is not stored:
// the blends run on its row's starting value, 1.
constexpr uint32_t kWeightsField = 0x2C;
constexpr float kThreshold = 0.25f;

uint32_t target(uint32_t k) { return kTargets + 0x400 * k; }
void set_selfrel(uint32_t at, uint32_t to) { st32(at, to - at); }

class MorphBlendTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(unplaced_datum(guest_unplaced_data::MorphWeightSource_WeightsField), kWeightsField);
    stf32(unplaced_datum(guest_unplaced_data::MorphWeightThreshold), kThreshold);
    st32(kSource + kWeightsField, kWeights);
    st32(kMesh + MeshBlock::kVertexCount, kVertexCount);
    set_selfrel(kMesh + MeshBlock::kVertexData, kVertices);
    st16(kMesh + MeshBlock::kChunkMask, 1u << MeshBlock::kChunkMorphTargets);
    uint32_t entry = kMesh + MeshBlock::kChunkDirectory;
    st32(entry, ((kTable - entry) << ChunkEntry::kOffsetShift) | MeshBlock::kChunkMorphTargets);
    for (uint32_t v = 0; v < kVertexCount; ++v) {
      uint32_t at = kVertices + v * MeshVertex::kSize;
      for (uint32_t i = 0; i < 3; ++i) stf32(at + 4 * i, static_cast<float>(10 * v + i));
      st32(at + MeshVertex::kNormal, 0xA0000000u + v);
      st32(at + 16, 0xB0000000u + v);
      st32(at + 20, 0xC0000000u + v);
    }
    for (uint32_t k = 0; k < 4; ++k) {
      set_selfrel(kTable + 4 * k, target(k));
      for (uint32_t v = 0; v < kVertexCount; ++v)
        for (uint32_t i = 0; i < 4; ++i)
          stf32(target(k) + 16 * v + 4 * i, static_cast<float>(100 * (k + 1) + 10 * v + i));
    }
    guest_fill(kOut, 0xEE, kVertexCount * MeshVertex::kSize + 4);
  }

  void describe(uint16_t mode, uint16_t count, uint16_t first) {
    st16(kDescriptor + MorphDescriptor::kTargetCount, count);
    st16(kDescriptor + MorphDescriptor::kFirstWeight, first);
    st16(kDescriptor + MorphDescriptor::kMode, mode);
    set_selfrel(kDescriptor + MorphDescriptor::kKeyList, kKeys);
  }

  void blend() {
    EXPECT_EQ(call_this(MeshBlock_BlendMorphTargets, kMesh, kDescriptor, kSource, kOut), 12);
    EXPECT_EQ(c.g_eax, kOut);
  }

  float out(uint32_t v, uint32_t i) { return ldf32(kOut + v * MeshVertex::kSize + 4 * i); }
  float base(uint32_t v, uint32_t i) { return static_cast<float>(10 * v + i); }
  float tgt(uint32_t k, uint32_t v, uint32_t i) {
    return static_cast<float>(100 * (k + 1) + 10 * v + i);
  }
};

// Mode 0: the base vertices whole, then w x target added for the weights above the threshold;
// a weight equal to the threshold is ignored. The weights start at firstWeight.
TEST_F(MorphBlendTest, WeightedSumAddsTargetsWhoseWeightIsAboveTheThreshold) {
  describe(0, 3, 2);
  put_floats(kWeights, {9.0f, 9.0f, 0.5f, kThreshold, 2.0f});
  blend();
  for (uint32_t v = 0; v < kVertexCount; ++v) {
    for (uint32_t i = 0; i < 3; ++i) {
      float want = base(v, i) + 0.5f * tgt(0, v, i);
      want = want + 2.0f * tgt(2, v, i);
      EXPECT_EQ(out(v, i), want) << v << " " << i;
    }
    uint32_t at = kOut + v * MeshVertex::kSize;
    EXPECT_EQ(ld32(at + MeshVertex::kNormal), 0xA0000000u + v);
    EXPECT_EQ(ld32(at + 16), 0xB0000000u + v);
    EXPECT_EQ(ld32(at + 20), 0xC0000000u + v);
  }
  EXPECT_EQ(ld32(kOut + kVertexCount * MeshVertex::kSize), 0xEEEEEEEEu);
}

TEST_F(MorphBlendTest, WeightedSumOfNoTargetsOrNaNWeightsIsTheBaseCopy) {
  for (uint16_t count : {0, 2}) {
    describe(0, count, 0);
    put_floats(kWeights, {std::nanf(""), -1.0f});
    blend();
    for (uint32_t b = 0; b < kVertexCount * MeshVertex::kSize; b += 4)
      EXPECT_EQ(ld32(kOut + b), ld32(kVertices + b)) << count << " " << b;
  }
}

// Mode 1: keys trunc(t) and trunc(t) + 1 clamped into the key list, the fraction fmod(t, the
// modulus); the normal from the base vertex, the last eight bytes left alone.
TEST_F(MorphBlendTest, KeyInterpolationBlendsTheTwoKeysAroundTheFirstWeight) {
  describe(1, 0, 3);
  put_words(kKeys, {4u | (3u << 16), 1u | (0u << 16)});  // keys: targets 3, 1, 0 (count 4)
  st16(kKeys + 2 + 2 * 3, 2);                             // key 3: target 2
  struct Case {
    float t;
    uint32_t ka, kb;  // targets of the two keys
    float f;
  };
  const Case cases[] = {
      {2.75f, 0, 2, 0.75f},    // keys 2 and 3
      {-0.5f, 3, 1, -0.5f},    // keys 0 and 1, negative fraction
      {0.0f, 3, 1, 0.0f},      // keys 0 and 1
      {3.25f, 2, 2, 0.25f},    // at the last key: both the last
      {100.5f, 2, 2, 0.5f},    // beyond it
      {-7.25f, 3, 3, -0.25f},  // below the first: both the first
  };
  for (const Case& k : cases) {
    put_floats(kWeights, {k.t});
    guest_fill(kOut, 0xEE, kVertexCount * MeshVertex::kSize);
    blend();
    for (uint32_t v = 0; v < kVertexCount; ++v) {
      for (uint32_t i = 0; i < 3; ++i) {
        float a = tgt(k.ka, v, i), b = tgt(k.kb, v, i);
        EXPECT_EQ(out(v, i), a + k.f * (b - a)) << k.t << " " << v << " " << i;
      }
      uint32_t at = kOut + v * MeshVertex::kSize;
      EXPECT_EQ(ld32(at + MeshVertex::kNormal), 0xA0000000u + v);
      EXPECT_EQ(ld32(at + 16), 0xEEEEEEEEu);
      EXPECT_EQ(ld32(at + 20), 0xEEEEEEEEu);
    }
  }
}

// On the modulus its row starts with, every key weight, whole, fractional, negative or far
// beyond the keys, blends finite positions between the two keys around it.
TEST_F(MorphBlendTest, TheStartingModulusKeepsEveryKeyedPositionFinite) {
  EXPECT_EQ(ldf64(unplaced_datum(guest_unplaced_data::KeyFrameModulus)), 1.0);
  describe(1, 0, 0);
  put_words(kKeys, {2u | (0u << 16), 1u});  // keys: targets 0, 1
  for (float t : {0.0f, 0.5f, 0.999f, 1.0f, -0.75f, 1e6f, -1e6f}) {
    put_floats(kWeights, {t});
    blend();
    for (uint32_t v = 0; v < kVertexCount; ++v) {
      for (uint32_t i = 0; i < 3; ++i) {
        const float a = tgt(0, v, i), b = tgt(1, v, i);
        EXPECT_TRUE(std::isfinite(out(v, i))) << t << " " << v << " " << i;
        EXPECT_GE(out(v, i), a - (b - a)) << t;  // |fmod(t, 1)| < 1
        EXPECT_LE(out(v, i), b) << t;
      }
    }
  }
}

// The fraction is the remainder by the modulus, computed on the x87 in double precision.
TEST_F(MorphBlendTest, TheFractionIsTheRemainderByTheModulus) {
  stf64(unplaced_datum(guest_unplaced_data::KeyFrameModulus), 0.5);
  describe(1, 0, 0);
  put_words(kKeys, {2u | (0u << 16), 1u});  // keys: targets 0, 1
  put_floats(kWeights, {0.875f});           // keys 0 and 1, fraction 0.375
  blend();
  float a = tgt(0, 1, 2), b = tgt(1, 1, 2);
  EXPECT_EQ(out(1, 2), a + 0.375f * (b - a));
}

// Each position is stored once per step; the product w x T and the difference B - A stay on the
// x87 stack. Base vertex 0 (0.1, 1.7, 3.3), targets 0 and 1 at vertex 0 (2.9, 0.37, 5.3) and
// (0.7, 12.6, 0.45); weights 0.3 and 1.7 in mode 0, t = 0.3 between them in mode 1. Worked out with
// exact fractions rounded to 53 or 24 bits at each step and to f32 at each store.
TEST_F(MorphBlendTest, ProductsAndDifferencesStayUnroundedUntilStored) {
  put_floats(kVertices, {0.1f, 1.7f, 3.3f});
  put_floats(target(0), {2.9f, 0.37f, 5.3f});
  put_floats(target(1), {0.7f, 12.6f, 0.45f});
  put_words(kKeys, {2u | (0u << 16), 1u});  // keys: targets 0, 1
  auto first_vertex = [] {
    return std::vector<uint32_t>{ld32(kOut), ld32(kOut + 4), ld32(kOut + 8)};
  };
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> sum, between;
  };
  for (const Case& k : {Case{0x037F, {0x400A3D71u, 0x41B9D917u, 0x40B4F5C2u},
                             {0x400F5C29u, 0x40813F7Du, 0x4076147Bu}},
                        Case{0x007F, {0x400A3D71u, 0x41B9D918u, 0x40B4F5C3u},
                             {0x400F5C29u, 0x40813F7Eu, 0x4076147Bu}}}) {
    c.g_fpu_cw = k.cw;
    describe(0, 2, 0);
    put_floats(kWeights, {0.3f, 1.7f});
    blend();
    EXPECT_EQ(first_vertex(), k.sum) << k.cw;
    describe(1, 0, 0);
    put_floats(kWeights, {0.3f});
    blend();
    EXPECT_EQ(first_vertex(), k.between) << k.cw;
  }
}

TEST_F(MorphBlendTest, AnyOtherModeWritesNothing) {
  for (uint16_t mode : {2, 0xFFFF}) {
    describe(mode, 1, 0);
    put_floats(kWeights, {1.0f});
    blend();
    for (uint32_t b = 0; b < kVertexCount * MeshVertex::kSize; b += 4)
      EXPECT_EQ(ld32(kOut + b), 0xEEEEEEEEu) << mode;
  }
}

}  // namespace morph_blend_test
