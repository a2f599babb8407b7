#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/vector_maths/animated_model.h"
#include "title/engine/vector_maths/pose_modifiers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/platform.h"

namespace turn_twist_test {

constexpr uint32_t kTw = 0x500000;
constexpr uint32_t kDirs = 0x510000;
constexpr uint32_t kDurs = 0x520000;
constexpr uint32_t kVec = 0x530000;
constexpr uint32_t kInstance = 0x540000;
constexpr uint32_t kBones = 0x550000;

class TurnTwistTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::NormaliseMinLength, 0.0001f);
    stf32(guest_data::FloatTwoPi, 6.2831855f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    stf32(guest_data::Float_31905C, 0.99999f);
    stf32(guest_data::FloatHalfPi, 2.0f);
    stf32(guest_data::FloatMinusHalfPi, -2.0f);
    stf32(guest_data::FloatThreeQuarterPi, 4.0f);
    stf32(guest_data::Float_311514, -4.0f);
    stf32(guest_data::TurnTwistRingTotal, 3.2f);
    stf32(guest_data::FloatQuarter, 12.8f);
    stf32(guest_data::FloatTenth, 0.1f);
    stf32(guest_data::Float_2F1DB8, 1.0f);
    stf32(guest_data::TurnTwistWindowEndDefault, 2.0f);
  }

  // A constructed modifier with every sample = `dir` held for `dur`.
  void put_ring(std::vector<float> dir, float dur) {
    put_words(kTw, {guest_data::TurnTwistModifier_vtable, kDirs, kDurs, 128, 1});
    for (uint32_t i = 0; i < 128; ++i) {
      for (uint32_t k = 0; k < 4; ++k) stf32(kDirs + 16 * i + 4 * k, dir[k]);
      stf32(kDurs + 4 * i, dur);
    }
  }
  void put_sample(uint32_t i, std::vector<float> dir, float dur) {
    for (uint32_t k = 0; k < 4; ++k) stf32(kDirs + 16 * i + 4 * k, dir[k]);
    stf32(kDurs + 4 * i, dur);
  }

  // WindowAngle for dir, returning the ST0 result.
  double window(std::vector<float> dir, float a, float b, uint8_t& state) {
    for (uint32_t k = 0; k < 4; ++k) stf32(kVec + 4 * k, dir[k]);
    st8(kVec + 16, state);
    EXPECT_EQ(call_this(TurnTwistModifier_WindowAngle, kTw, kVec, a, b, kVec + 16), 16);
    state = ld8(kVec + 16);
    return c.fpop();
  }
};

TEST_F(TurnTwistTest, ConstructorFillsTheRing) {
  uint32_t next = kDirs;
  FakeGuestFunction& alloc =
      fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
        g.g_eax = next;
        next = next == kDirs ? kDurs : 0;
      });
  EXPECT_EQ(call_this(TurnTwistModifier_ctor, kTw), 0);
  EXPECT_EQ(c.g_eax, kTw);
  EXPECT_EQ(alloc.call(0).args[0], 0x800u);
  EXPECT_EQ(alloc.call(1).args[0], 0x200u);
  EXPECT_EQ(ld32(kTw), guest_data::TurnTwistModifier_vtable);
  const struct {
    uint32_t off, value;
  } words[] = {{TurnTwistModifier::kDirections, kDirs}, {TurnTwistModifier::kDurations, kDurs},
               {TurnTwistModifier::kCount, 128},        {TurnTwistModifier::kIndex, 1},
               {TurnTwistModifier::kChain2Bones, 5},    {TurnTwistModifier::kChain1Bones, 5}};
  for (const auto& w : words) EXPECT_EQ(ld32(kTw + w.off), w.value) << w.off;
  EXPECT_EQ(floats_at(kTw + TurnTwistModifier::kThresholdBase, 4),
            (std::vector<float>{2.0f, 0.0f, 0.0f, 0.1f}));
  EXPECT_EQ(floats_at(kTw + TurnTwistModifier::kWindow1Start, 4),
            (std::vector<float>{0.0f, 1.0f, 1.0f, 2.0f}));
  EXPECT_EQ(ld32(kTw + TurnTwistModifier::kUnwrap1), 0u);
  for (uint32_t i : {0u, 1u, 127u}) {
    EXPECT_EQ(floats_at(kDirs + 16 * i, 4), (std::vector<float>{0, 0, 1, 0}));
    EXPECT_EQ(ldf32(kDurs + 4 * i), 0.025f);  // 3.2 / 128
  }
}

TEST_F(TurnTwistTest, ConstructorWithoutRingBlocksKeepsNoRing) {
  uint32_t next = kDirs;
  fake(guest_addr::MemAlloc, "MemAlloc").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = next;
    next = 0;
  });
  FakeGuestFunction& mem_free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(TurnTwistModifier_ctor, kTw), 0);
  EXPECT_EQ(ld32(kTw + TurnTwistModifier::kCount), 0u);
  EXPECT_EQ(ld32(kTw + TurnTwistModifier::kDirections), 0u);
  ASSERT_EQ(mem_free.count(), 2u);
  EXPECT_EQ(mem_free.call(0).args[0], kDirs);  // the block that was allocated goes back
  // Sampling then stores nothing.
  put_floats(kVec, {1, 0, 0, 0});
  EXPECT_EQ(call_this(TurnTwistModifier_AddSample, kTw, kVec, 5.0f), 8);
  EXPECT_EQ(ldf32(kTw + TurnTwistModifier::kLastStep), 0.0f);
  EXPECT_EQ(ld32(kTw + TurnTwistModifier::kIndex), 1u);
}

TEST_F(TurnTwistTest, AddSampleAdvancesTheRingAboveTheThreshold) {
  put_ring({0, 0, 1, 0}, 0.025f);
  stf32(kTw + TurnTwistModifier::kThresholdBase, 1.0f);  // threshold 1.0 x 12.8 / 128 = 0.1
  const struct {
    uint32_t index_before;
    float step;
    std::vector<float> dir;
    uint32_t index_after;
    float last_step;
    float dot;
  } cases[] = {
      {1, 0.2f, {0, 0.6f, 0.8f, 0}, 2, 0.2f, 0.8f},       // the first stored sample goes to index 2
      {2, 0.2f, {1, 0, 0, 0}, 3, 0.2f, 0.0f},             // compared with the sample just stored
      {127, 0.5f, {0, 1, 0, 0}, 0, 0.5f, 0.0f},           // wraps from 127 to 0
      {0, 0.1f, {0, 0, 1, 0}, 0, 0.0f, 0.0f},             // equal to the threshold: nothing stored
      {0, NAN, {0, 1, 0, 0}, 0, 0.0f, 1.0f},
  };
  for (const auto& k : cases) {
    st32(kTw + TurnTwistModifier::kIndex, k.index_before);
    put_floats(kVec, {k.dir[0], k.dir[1], k.dir[2], k.dir[3]});
    EXPECT_EQ(call_this(TurnTwistModifier_AddSample, kTw, kVec, k.step), 8);
    EXPECT_EQ(ld32(kTw + TurnTwistModifier::kIndex), k.index_after) << k.index_before;
    EXPECT_EQ(ldf32(kTw + TurnTwistModifier::kLastStep), k.last_step) << k.index_before;
    EXPECT_EQ(ldf32(kTw + TurnTwistModifier::kLastDot), k.dot) << k.index_before;
    if (k.index_after != k.index_before) {
      EXPECT_EQ(floats_at(kDirs + 16 * k.index_after, 4), k.dir);
      EXPECT_EQ(ldf32(kDurs + 4 * k.index_after), k.step);
    }
  }
  EXPECT_EQ(c.g_fpu_top, 0u);  // the x87 stack as found
}

// The sampling worked out step by step: the threshold's product and quotient on the x87 (rounded
// to float under 24-bit precision control), compared with the step in double; the dot product in
// single precision in its order.
struct SampleResult {
  uint32_t index;
  uint32_t last_step;
  uint32_t dot;
};

SampleResult add_sample_reference(uint32_t cw, float base, float factor, uint32_t size,
                                  uint32_t index, const float r[4], const float d[4], float step) {
  auto x87 = [cw](double v) { return x87_rounded(cw, v); };
  double threshold =
      x87(x87(static_cast<double>(base) * static_cast<double>(factor)) / static_cast<double>(size));
  float dot = ((r[2] * d[2] + r[1] * d[1]) + r[3] * d[3]) + r[0] * d[0];
  uint32_t dot_bits;
  std::memcpy(&dot_bits, &dot, 4);
  if (static_cast<double>(step) > threshold) {
    uint32_t step_bits;
    std::memcpy(&step_bits, &step, 4);
    return {index + 1 >= size ? 0 : index + 1, step_bits, dot_bits};
  }
  return {index, 0, dot_bits};
}

TEST_F(TurnTwistTest, AddSampleBitForBitAtEachPrecision) {
  const float newest[4] = {0.3f, -0.2f, 0.9f, 0.1f};
  const float dir[4] = {0.7f, 0.1f, -0.6f, 0.3f};
  // base 0.1: 0.1 x 12.8 is no float and its float rounding lies above it, so a step of that
  // rounding / 128 is above the threshold only at double precision.
  const float tie = static_cast<float>(0.1f * 12.8f) / 128.0f;
  struct Case {
    float base;
    float step;
    bool precision_matters;
  };
  const Case cases[] = {
      {0.1f, tie, true},
      {0.1f, std::nextafter(tie, 1.0f), false},
      {0.3f, static_cast<float>(0.3f * 12.8f) / 128.0f, false},
      {1.1f, 0.25f, false},
  };
  for (uint32_t cw : {0x007Fu, 0x027Fu, 0x037Fu}) {
    for (const Case& k : cases) {
      put_ring({0, 0, 1, 0}, 0.025f);
      put_sample(1, {newest[0], newest[1], newest[2], newest[3]}, 0.025f);
      stf32(kTw + TurnTwistModifier::kThresholdBase, k.base);
      put_floats(kVec, {dir[0], dir[1], dir[2], dir[3]});
      c.g_fpu_cw = cw;
      EXPECT_EQ(call_this(TurnTwistModifier_AddSample, kTw, kVec, k.step), 8);
      SampleResult expect = add_sample_reference(cw, k.base, 12.8f, 128, 1, newest, dir, k.step);
      EXPECT_EQ(ld32(kTw + TurnTwistModifier::kIndex), expect.index)
          << std::hex << cw << " " << k.base;
      EXPECT_EQ(ld32(kTw + TurnTwistModifier::kLastStep), expect.last_step)
          << std::hex << cw << " " << k.base;
      EXPECT_EQ(ld32(kTw + TurnTwistModifier::kLastDot), expect.dot)
          << std::hex << cw << " " << k.base;
      if (expect.index == 2) {
        EXPECT_EQ(floats_at(kDirs + 32, 4), (std::vector<float>{dir[0], dir[1], dir[2], dir[3]}));
        EXPECT_EQ(ldf32(kDurs + 8), k.step);
      }
      EXPECT_EQ(c.g_fpu_top, 0u);
    }
  }
  for (const Case& k : cases) {
    EXPECT_EQ(add_sample_reference(0x007F, k.base, 12.8f, 128, 1, newest, dir, k.step).index !=
                  add_sample_reference(0x027F, k.base, 12.8f, 128, 1, newest, dir, k.step).index,
              k.precision_matters)
        << k.base;
  }
}

// Anchors for the reference above, worked out apart from it (a separate script rounding each
// single-precision step through a 32-bit float): with base 0.1 and the tie step 0x3C23D70B
// (float(float(0.1 x 12.8) / 128)), the threshold equals the step under 24-bit control (no new
// sample) and lies below it under 53-bit control (sample 2 taken); the dot product of the newest
// sample (0.3, -0.2, 0.9, 0.1) and the direction (0.7, 0.1, -0.6, 0.3) is 0xBEA3D709 either way.
TEST_F(TurnTwistTest, AddSampleAnchorValuesWorkedOutApart) {
  const float newest[4] = {0.3f, -0.2f, 0.9f, 0.1f};
  const float dir[4] = {0.7f, 0.1f, -0.6f, 0.3f};
  const float tie = std::bit_cast<float>(0x3C23D70Bu);
  struct Anchor {
    uint32_t cw;
    SampleResult expect;
  };
  const Anchor anchors[] = {
      {0x007F, {1, 0x00000000, 0xBEA3D709}},
      {0x027F, {2, 0x3C23D70B, 0xBEA3D709}},
  };
  for (const Anchor& k : anchors) {
    put_ring({0, 0, 1, 0}, 0.025f);
    put_sample(1, {newest[0], newest[1], newest[2], newest[3]}, 0.025f);
    stf32(kTw + TurnTwistModifier::kThresholdBase, 0.1f);
    put_floats(kVec, {dir[0], dir[1], dir[2], dir[3]});
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(TurnTwistModifier_AddSample, kTw, kVec, tie), 8);
    EXPECT_EQ(ld32(kTw + TurnTwistModifier::kIndex), k.expect.index) << std::hex << k.cw;
    EXPECT_EQ(ld32(kTw + TurnTwistModifier::kLastStep), k.expect.last_step) << std::hex << k.cw;
    EXPECT_EQ(ld32(kTw + TurnTwistModifier::kLastDot), k.expect.dot) << std::hex << k.cw;
    SampleResult ref = add_sample_reference(k.cw, 0.1f, 12.8f, 128, 1, newest, dir, tie);
    EXPECT_EQ(ref.index, k.expect.index);
    EXPECT_EQ(ref.last_step, k.expect.last_step);
    EXPECT_EQ(ref.dot, k.expect.dot);
  }
}

TEST_F(TurnTwistTest, WindowOfEqualHeadingsGivesZero) {
  put_ring({0, 0, 1, 0}, 0.25f);
  uint8_t state = 0;
  EXPECT_EQ(window({0, 0, 1, 0}, 0.0f, 1.0f, state), 0.0);
  EXPECT_EQ(floats_at(kVec, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(state, 0u);
}

TEST_F(TurnTwistTest, NewestSampleCoveringTheWindowIsTheAverage) {
  put_ring({0, 0, 1, 0}, 0.25f);
  put_sample(1, {2, 0, 0, 0}, 5.0f);
  for (float start : {0.0f, 0.5f, 3.0f}) {
    uint8_t state = 1;
    double angle = window({0, 0, 1, 0}, start, 1.0f, state);
    EXPECT_EQ(floats_at(kVec, 4), (std::vector<float>{1, 0, 0, 0})) << start;  // normalised
    EXPECT_EQ(angle, static_cast<double>(0.0f - static_cast<float>(std::acos(0.0)))) << start;
  }
}

TEST_F(TurnTwistTest, WindowWeightsThePartsOfTheWindow) {
  // Index 1 (newest) along x for 0.5, index 0 along z for 0.5, index 127 along y for 1.0. The
  // window [0.25, 1.25] takes 0.25 of x, 0.5 of z and 0.25 of y.
  put_ring({0, 0, 0, 0}, 0.25f);
  put_sample(1, {1, 0, 0, 0}, 0.5f);
  put_sample(0, {0, 0, 1, 0}, 0.5f);
  put_sample(127, {0, 1, 0, 0}, 1.0f);
  uint8_t state = 0;
  window({0, 0, 1, 0}, 0.25f, 1.25f, state);
  double l = std::sqrt(0.25 * 0.25 + 0.5 * 0.5 + 0.25 * 0.25);
  std::vector<float> avg = floats_at(kVec, 4);
  EXPECT_NEAR(avg[0], 0.25 / l, 1e-6);
  EXPECT_NEAR(avg[1], 0.25 / l, 1e-6);
  EXPECT_NEAR(avg[2], 0.5 / l, 1e-6);
  EXPECT_EQ(avg[3], 0.0f);
}

TEST_F(TurnTwistTest, UnwrapFollowsTheStateByte) {
  // The average heading at angle theta from +z about y; the measured angle is -theta.
  const struct {
    double theta;
    uint8_t state_before;
    double expect;
    uint8_t state_after;
  } cases[] = {
      {0.5, 0, -0.5, 1},                       // just below 0: state set, unchanged
      {2.5, 0, -2.5 + 2 * std::numbers::pi, 0},            // at or below the negative threshold: one turn up
      {-0.5, 1, 0.5, 0},                       // small positive angle clears the state
      {-2.5, 1, 2.5 - 2 * std::numbers::pi, 1},            // at or above the positive threshold: one turn down
      {0.5, 1, -0.5, 1},                       // negative with state 1: unchanged
      {-0.5, 0, 0.5, 0},                       // positive with state 0: unchanged
  };
  for (const auto& k : cases) {
    put_ring({0, 0, 1, 0}, 0.25f);
    put_sample(1, {static_cast<float>(std::sin(k.theta)), 0, static_cast<float>(std::cos(k.theta)), 0}, 5.0f);
    uint8_t state = k.state_before;
    double angle = window({0, 0, 1, 0}, 0.0f, 1.0f, state);
    EXPECT_NEAR(angle, k.expect, 2e-6) << k.theta << " " << int(k.state_before);
    EXPECT_EQ(state, k.state_after) << k.theta << " " << int(k.state_before);
  }
}

// Matrix routines as identity fakes: only the chain walk and the bones turned are checked.
class TurnTwistUpdateTest : public TurnTwistTest {
 protected:
  void SetUp() override {
    TurnTwistTest::SetUp();
    auto identity = [](uint32_t m) {
      for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    };
    fake(guest_addr::QuatToMatrix, "QuatToMatrix")
        .pops(4)
        .does([=](GuestContext&, const FakeCall& k) { identity(k.ecx); });
    // The axis-angle rotation records the angle it is given (the w of its Vec4).
    fake(guest_addr::Matrix4_FromAxisAngle, "AxisAngle")
        .pops(4)
        .does([=, this](GuestContext&, const FakeCall& k) {
          identity(k.ecx);
          angles_.push_back(ldf32(k.args[0] + 12));
        });
    fake(guest_addr::Matrix4_Inverse, "Inverse")
        .pops(4)
        .does([=](GuestContext& g, const FakeCall& k) {
          identity(k.args[0]);
          g.g_eax = k.args[0];
        });
    to_quat_ = &fake(guest_addr::MatrixToQuat, "MatrixToQuat").pops(4);
    fake(guest_addr::Object_FindRecord72, "FindRecord72")
        .pops(8)
        .does([this](GuestContext& g, const FakeCall& k) {
          uint32_t low = k.args[0] & 0xFFFF;
          g.g_eax = (low < 64 && present_[low]) ? kBones + 72 * low : 0;
        });
  }
  // Bones numbered by their low ID byte, chained by first-child links from `first` to `last`.
  void put_chain(uint32_t first, uint32_t last) {
    for (uint32_t n = first; n <= last; ++n) {
      present_[n] = true;
      st16(kBones + 72 * n + BoneRecord::kNumber, static_cast<uint16_t>(n));
      st32(kBones + 72 * n + BoneRecord::kFirstChild, n < last ? kBones + 72 * (n + 1) : 0);
    }
  }
  std::vector<uint32_t> turned() const {
    std::vector<uint32_t> r;
    for (const auto& k : to_quat_->calls())
      r.push_back((k.ecx - BoneRecord::kRotation - kBones) / 72);
    return r;
  }
  bool present_[64] = {};
  FakeGuestFunction* to_quat_ = nullptr;
  std::vector<float> angles_;
};

TEST_F(TurnTwistUpdateTest, ChainTurnsBonesUpToTheEndNumber) {
  put_chain(10, 20);
  const struct {
    uint32_t end;
    std::vector<uint32_t> bones;
  } cases[] = {{12, {10, 11, 12}}, {10, {10}}, {0, {10}}, {25, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}}};
  for (const auto& k : cases) {
    clear_calls();
    for (uint32_t i = 0; i < 16; ++i) stf32(kVec + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    EXPECT_EQ(call_this(TurnTwistModifier_TwistChainY, kTw, kBones + 720u, k.end, 0.25f, kVec), 16);
    EXPECT_EQ(turned(), k.bones) << k.end;
  }
}

TEST_F(TurnTwistUpdateTest, UpdateTurnsBaseChainsAndSwings) {
  put_ring({0, 0, 1, 0}, 0.25f);
  put_words(kTw + TurnTwistModifier::kChain2Bones, {2, 3});
  put_floats(kTw + TurnTwistModifier::kAngle1, {0.5f, -0.5f, 0.1f});
  put_floats(kTw + TurnTwistModifier::kWindow1Start, {0.0f, 1.0f, 1.0f, 2.0f});
  stf32(guest_data::FloatHalf, 0.5f);
  put_chain(1, 4);     // base 0x01, chain 1 from 0x02: 0x02, 0x03, 0x04
  put_chain(0x1C, 0x1E);  // chain 2: 0x1C, 0x1D
  present_[0x0F] = present_[0x13] = present_[0x16] = true;  // 0x19 missing: skipped
  st8(kTw + TurnTwistModifier::kSwing, 1);
  EXPECT_EQ(call_this(TurnTwistModifier_Update, kTw, kInstance), 4);
  // Both measured angles are 0; the applied ones move towards 0 by 0.1.
  EXPECT_EQ(ldf32(kTw + TurnTwistModifier::kAngle1), 0.4f);
  EXPECT_EQ(ldf32(kTw + TurnTwistModifier::kAngle2), -0.4f);
  EXPECT_EQ(turned(), (std::vector<uint32_t>{1, 2, 3, 4, 0x1C, 0x1D, 0x0F, 0x13, 0x16}));
  // The base bone turns back by angle 1; chain 1 takes a third of it per bone and chain 2 half of
  // angle 2 (the x87 quotient stored as a float); the swings take the third of angle 1.
  const float third = static_cast<float>(static_cast<double>(0.4f) / 3.0);
  const float half = static_cast<float>(static_cast<double>(-0.4f) / 2.0);
  EXPECT_EQ(angles_, (std::vector<float>{-0.4f, third, third, third, half, half, 0.0f - third,
                                         third, third * 0.5f}));

  // With the mirror byte the base bone stays; with the stop bit nothing runs.
  clear_calls();
  angles_.clear();
  st8(kTw + TurnTwistModifier::kMirror, 1);
  st8(kTw + TurnTwistModifier::kSwing, 0);
  EXPECT_EQ(call_this(TurnTwistModifier_Update, kTw, kInstance), 4);
  EXPECT_EQ(turned(), (std::vector<uint32_t>{2, 3, 4, 0x1C, 0x1D}));
  const float third2 = static_cast<float>(static_cast<double>(0.4f - 0.1f) / 3.0);
  const float half2 = static_cast<float>(static_cast<double>(-0.4f + 0.1f) / 2.0);
  EXPECT_EQ(angles_, (std::vector<float>{third2, third2, third2, half2, half2}));
  clear_calls();
  angles_.clear();
  st32(kInstance + ModelInstance::kStateRecord, 0x560000);
  st8(0x560000 + ModelInstance::kStateBits, 0x80);
  EXPECT_EQ(call_this(TurnTwistModifier_Update, kTw, kInstance), 4);
  EXPECT_TRUE(call_log().empty());
  EXPECT_TRUE(angles_.empty());
  EXPECT_EQ(ldf32(kTw + TurnTwistModifier::kAngle1),
            0.4f - 0.1f);  // the mirrored update moved it once more
}

}  // namespace turn_twist_test
