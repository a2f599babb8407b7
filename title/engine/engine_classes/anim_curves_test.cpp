#include "title/engine/engine_classes/anim_curves.h"

#include <bit>
#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_vector_maths.h"

namespace anim_curves_test {

constexpr uint32_t kAnim = 0x500000;   // the animation object (frame count at +14)
constexpr uint32_t kBlock = 0x510000;  // the channel block
constexpr uint32_t kRec = 0x520000;    // the sampling record
constexpr uint32_t kSel = 0x520100;    // selection / decode mask
constexpr uint32_t kTrans = 0x520200;  // translation mask
constexpr uint32_t kOut = 0x530000;    // output floats / positions
constexpr uint32_t kRot = 0x540000;    // rotations
// The title image's constants as these tests set them: C0 = 1 (the zeroth power), C1 = 4 (the
// offset a flagged z carries) and C2 = 2 (the flag threshold).
constexpr float kC0 = 1.0f;
constexpr float kC1 = 4.0f;
constexpr float kC2 = 2.0f;

struct Key {
  uint32_t duration;
  uint32_t mask;
  std::vector<float> coefs;
};
struct Segment {
  uint32_t first_key;    // index of the segment's first key
  uint32_t start_frame;  // running end before it
};
struct Channel {
  std::vector<Key> keys;
  std::vector<Segment> segments;
};

// A channel with one key over every frame of a short animation.
Channel flat(uint32_t mask, std::vector<float> coefs) {
  return {{{1000, mask, std::move(coefs)}}, {}};
}

class AnimCurvesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, kC0);
    stf32(guest_data::FloatFour, kC1);
    stf32(guest_data::FloatTwo, kC2);
  }

  // Lays the block out: H, the streams, then the float stream at 4 H.
  void put_block(uint32_t frames, const std::vector<Channel>& channels) {
    st16(kAnim + 14, static_cast<uint16_t>(frames));
    uint32_t segs = (frames - 1) >> 7;
    std::vector<uint16_t> words;
    std::vector<float> floats;
    for (const Channel& ch : channels) {
      EXPECT_EQ(ch.segments.size(), segs);
      uint32_t nfloats = 0;
      for (const Key& k : ch.keys) nfloats += static_cast<uint32_t>(k.coefs.size());
      words.push_back(static_cast<uint16_t>(nfloats));
      words.push_back(static_cast<uint16_t>(2 + 3 * segs + ch.keys.size()));
      for (const Segment& s : ch.segments) {
        uint32_t offset = 0;
        for (uint32_t i = 0; i < s.first_key; ++i)
          offset += static_cast<uint32_t>(ch.keys[i].coefs.size());
        words.push_back(static_cast<uint16_t>(offset));
        words.push_back(static_cast<uint16_t>(s.start_frame));
        words.push_back(static_cast<uint16_t>(2 + 3 * segs + s.first_key));
      }
      for (const Key& k : ch.keys) {
        EXPECT_EQ(static_cast<size_t>(std::popcount(k.mask)), k.coefs.size());
        words.push_back(static_cast<uint16_t>(k.duration << 6 | k.mask));
        for (float v : k.coefs) floats.push_back(v);
      }
    }
    uint32_t units = (2 + 2 * static_cast<uint32_t>(words.size()) + 3) / 4;
    st16(kBlock, static_cast<uint16_t>(units));
    for (size_t i = 0; i < words.size(); ++i)
      st16(kBlock + 2 + 2 * static_cast<uint32_t>(i), words[i]);
    for (size_t i = 0; i < floats.size(); ++i)
      stf32(kBlock + 4 * units + 4 * static_cast<uint32_t>(i), floats[i]);
  }

  void put_record(uint32_t frames, int32_t search_frame) {
    put_words(kRec, {0, 0, frames, 0, 0, frames, static_cast<uint32_t>(search_frame)});
  }

  uint32_t sample_floats(uint32_t count, int32_t frame) {
    return call_this(AnimCurves_SampleFloats, kAnim, kBlock, count, static_cast<uint32_t>(frame),
                     kSel, kOut, kRec, 1u);
  }
  uint32_t sample_pose(uint32_t count, int32_t frame) {
    return call_this(AnimCurves_SamplePose, kAnim, kBlock, count, static_cast<uint32_t>(frame),
                     kSel, kTrans, kOut, kRot, kRec, 1u);
  }
};

// ---- scalar channels ----

TEST_F(AnimCurvesTest, FloatsGroupsOfFourAndUnselectedSlots) {
  put_block(10,
            {flat(0x01, {2.5f}), flat(0x02, {0.5f}), flat(0x00, {}), flat(0x3F, {1, 1, 1, 1, 1, 1}),
             flat(0x24, {0.1f, 0.001f}), flat(0x01, {99.0f}), flat(0x01, {-6.0f})});
  put_record(10, 3);
  put_words(kSel, {0x5Fu, 0, 0, 0});  // channel 5 not selected
  put_floats(kOut, {-1, -1, -1, -1, -1, -7.0f, -1});
  EXPECT_EQ(sample_floats(7, 3), 28);
  std::vector<float> out = floats_at(kOut, 7);
  EXPECT_EQ(out[0], 2.5f);
  EXPECT_EQ(out[1], 1.5f);               // 0.5 t at t = 3
  EXPECT_EQ(out[2], 0.0f);               // mask 0
  EXPECT_EQ(out[3], 364.0f);             // 1 + 3 + 9 + 27 + 81 + 243
  EXPECT_EQ(bits(out[4]), 0x3F924DD3u);  // 9 x 0.1f + 243 x 0.001f, rounded step by step
  EXPECT_EQ(out[5], -7.0f);              // unselected: kept
  EXPECT_EQ(out[6], -6.0f);
  // The pending pair was evaluated with the stale columns 2 and 3 still in the matrix.
  EXPECT_EQ(ldf32(guest_data::AnimCurveMatrix + 8), 0.0f);
  EXPECT_EQ(ldf32(guest_data::AnimCurvePowers), kC0);
  EXPECT_EQ(ldf32(guest_data::AnimCurvePowers + 20), 243.0f);
}

TEST_F(AnimCurvesTest, FloatsKeySearchAndFrameClamp) {
  // Keys: frames 0-4 -> 10, a zero-length key -> 20, frames 5-9 -> 30.
  put_block(10, {{{{4, 1, {10.0f}}, {0, 1, {20.0f}}, {5, 1, {30.0f}}}, {}}});
  put_words(kSel, {1u, 0, 0, 0});
  const struct {
    int32_t frame;
    float want;
  } cases[] = {{0, 10.0f}, {4, 10.0f}, {5, 30.0f}, {9, 30.0f}, {-3, 10.0f}, {100, 30.0f}};
  for (const auto& k : cases) {
    put_record(10, std::max(0, std::min(k.frame, 9)));
    sample_floats(1, k.frame);
    EXPECT_EQ(ldf32(kOut), k.want) << k.frame;
  }
  // A channel count of 0 samples channel 0.
  stf32(kOut, 0.0f);
  put_record(10, 2);
  sample_floats(0, 2);
  EXPECT_EQ(ldf32(kOut), 10.0f);
}

TEST_F(AnimCurvesTest, FloatsSearchStartsInTheSearchFramesSegment) {
  // 300 frames, two segment entries. Keys: 0-100 -> 1, 101-200 -> 2 + 0 t, 201-300 -> 3.
  Channel ch{{{100, 1, {1.0f}}, {100, 1, {2.0f}}, {100, 1, {3.0f}}}, {{1, 100}, {2, 200}}};
  put_block(300, {ch});
  put_words(kSel, {1u, 0, 0, 0});
  const struct {
    int32_t search, frame;
    float want;
  } cases[] = {
      {130, 150, 2.0f},  // segment 1
      {260, 270, 3.0f},  // segment 2
      {120, 150, 2.0f},  // segment 0 walks on into the second key
      {127, 250, 3.0f},  // across two keys from segment 0
      {130, 50, 2.0f},   // a frame before the segment's start takes its first key
  };
  for (const auto& k : cases) {
    put_record(300, k.search);
    sample_floats(1, k.frame);
    EXPECT_EQ(ldf32(kOut), k.want) << k.search << " " << k.frame;
  }
}

// ---- whole poses ----

TEST_F(AnimCurvesTest, PoseOneElementWithTranslation) {
  // Rotation x, y as constants, z flagged (3.5 >= C2: z = 3.5 - 4, w negative).
  put_block(10, {flat(0x02, {1.0f}), flat(0x01, {3.0f}), flat(0x01, {-1.0f}), flat(0x01, {0.5f}),
                 flat(0x01, {0.5f}), flat(0x01, {3.5f})});
  put_record(10, 2);
  put_words(kSel, {1u, 0, 0, 0});
  put_words(kTrans, {1u, 0, 0, 0});
  put_floats(kOut + 16, {-9.0f});
  EXPECT_EQ(sample_pose(1, 2), 36);
  EXPECT_EQ(floats_at(kOut, 5), (std::vector<float>{2.0f, 3.0f, -1.0f, kC0, -9.0f}));
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{0.5f, 0.5f, -0.5f, -0.5f}));
  EXPECT_EQ(ld32(guest_data::AnimCurveSlotTypes + 4), 0u);  // rotation z was pending in column 1
}

TEST_F(AnimCurvesTest, PoseZFlagThresholdAndNonPositiveW) {
  struct Case {
    float z;
    float want_z, want_w;
  } cases[] = {
      {2.0f, -2.0f, 1.0f - 4.0f},  // equal to C2: flagged; w^2 = -3 stands, not negated
      {std::nextafter(2.0f, 0.0f), std::nextafter(2.0f, 0.0f),
       1.0f - std::nextafter(2.0f, 0.0f) * std::nextafter(2.0f, 0.0f)},  // just below: not flagged
      {0.6f, 0.6f, 0.8f},  // 1 - 0.36f = 0.64f, sqrt 0.8f
  };
  for (const Case& k : cases) {
    put_block(10, {flat(0x00, {}), flat(0x00, {}), flat(0x01, {k.z})});
    put_record(10, 0);
    put_words(kSel, {1u, 0, 0, 0});
    put_words(kTrans, {0u, 0, 0, 0});
    sample_pose(1, 0);
    EXPECT_EQ(ldf32(kRot + 8), k.want_z) << k.z;
    EXPECT_EQ(ldf32(kRot + 12), k.want_w) << k.z;
  }
}

TEST_F(AnimCurvesTest, PoseSumOrderDiffersBetweenFullGroupAndTail) {
  // Element 0 (rotation only) and element 1's rotation x fill a group, so element 0's w comes
  // from (x^2 + z^2) + y^2; element 1's y and z are pending after the loop: (x^2 + y^2) + z^2.
  // For these values the two orders differ in the last bit of w (worked out in float32).
  const float x = -0.439f, y = 0.417f, z = 0.317f;
  std::vector<Channel> chans;
  for (int e = 0; e < 2; ++e) {
    chans.push_back(flat(0x01, {x}));
    chans.push_back(flat(0x01, {y}));
    chans.push_back(flat(0x01, {z}));
  }
  put_block(10, chans);
  put_record(10, 0);
  put_words(kSel, {3u, 0, 0, 0});
  put_words(kTrans, {0u, 0, 0, 0});
  sample_pose(2, 0);
  EXPECT_EQ(bits(ldf32(kRot + 12)), 0x3F3AE153u);
  EXPECT_EQ(bits(ldf32(kRot + 16 + 12)), 0x3F3AE154u);
}

TEST_F(AnimCurvesTest, PoseUndecodedAndTranslationlessElements) {
  // Element 0: no translation, decoded. Element 1: translation, not decoded. Element 2:
  // translation, decoded.
  std::vector<Channel> chans = {flat(0x01, {0.6f}), flat(0x01, {0.0f}), flat(0x01, {0.0f})};
  for (int i = 0; i < 6; ++i) chans.push_back(flat(0x01, {50.0f}));  // never read
  chans.push_back(flat(0x01, {7.0f}));
  chans.push_back(flat(0x01, {8.0f}));
  chans.push_back(flat(0x01, {9.0f}));
  chans.push_back(flat(0x00, {}));
  chans.push_back(flat(0x00, {}));
  chans.push_back(flat(0x00, {}));
  put_block(10, chans);
  put_record(10, 0);
  put_words(kSel, {5u, 0, 0, 0});
  put_words(kTrans, {6u, 0, 0, 0});
  put_floats(kOut + 32, {-9.0f});
  sample_pose(3, 0);
  EXPECT_EQ(floats_at(kOut, 9),
            (std::vector<float>{0.0f, 0.0f, 0.0f, kC0, 7.0f, 8.0f, 9.0f, kC0, -9.0f}));
  EXPECT_EQ(floats_at(kRot, 12),
            (std::vector<float>{0.6f, 0.0f, 0.0f, 0.8f, 0, 0, 0, 1.0f, 0, 0, 0, 1.0f}));
}

// ---- poses between frames ----

class AnimCurvesAtTimeTest : public AnimCurvesTest {
 protected:
  struct SlerpCall {
    std::vector<float> a, b;
    float u;
    uint32_t ret;
  };
  std::vector<SlerpCall> slerps_;

  void SetUp() override {
    AnimCurvesTest::SetUp();
    // The slerp stand-in records both rotations and the fraction and answers with the first.
    fake(guest_addr::QuatSlerp, "QuatSlerp")
        .pops(12)
        .does([this](GuestContext& g, const FakeCall& k) {
          slerps_.push_back({floats_at(k.ecx, 4), floats_at(k.args[1], 4),
                             std::bit_cast<float>(k.args[2]), k.ret});
          for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 4 * i));
          g.g_eax = k.args[0];
        });
  }
  uint32_t sample_at(int32_t count, float time) {
    return call_this(AnimCurves_SamplePoseAtTime, kAnim, kBlock, static_cast<uint32_t>(count),
                     std::bit_cast<uint32_t>(time), kSel, kTrans, kOut, kRot, kRec, 0u);
  }
};

TEST_F(AnimCurvesAtTimeTest, BlendsPositionsAndSlerpsRotations) {
  put_block(10, {flat(0x02, {1.0f}), flat(0x01, {5.0f}), flat(0x04, {1.0f}), flat(0x02, {0.1f}),
                 flat(0x01, {0.4f}), flat(0x01, {3.5f})});
  put_record(10, 2);
  put_words(kSel, {1u, 0, 0, 0});
  put_words(kTrans, {1u, 0, 0, 0});
  EXPECT_EQ(sample_at(1, 2.25f), 36);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2.25f, 5.0f, 5.25f, kC0}));
  ASSERT_EQ(slerps_.size(), 1u);
  EXPECT_EQ(slerps_[0].u, 0.25f);
  // Pending columns: f0 flagged sums x^2 + (y^2 + z^2), f1 flagged z^2 + (x^2 + y^2).
  EXPECT_EQ(bits(slerps_[0].a[0]), 0x3E4CCCCDu);
  EXPECT_EQ(slerps_[0].a[1], 0.4f);
  EXPECT_EQ(slerps_[0].a[2], -0.5f);
  EXPECT_EQ(bits(slerps_[0].a[3]), 0xBF3DDACCu);
  EXPECT_EQ(bits(slerps_[0].b[0]), 0x3E99999Au);
  EXPECT_EQ(bits(slerps_[0].b[3]), 0xBF3504F3u);
  EXPECT_EQ(floats_at(kRot, 4), slerps_[0].a);  // the slerp's answer copied to R
  EXPECT_EQ(slerps_[0].ret, guest_addr::AnimCurves_SamplePoseAtTime + 1);
}

TEST_F(AnimCurvesAtTimeTest, SecondFrameTakesOneKeyStep) {
  // Frames 0-2 -> 10, 3-9 -> 20; time 2.5: f0 = 2 in the first key, f1 = 3 in the next.
  put_block(10, {{{{2, 1, {10.0f}}, {7, 1, {20.0f}}}, {}},
                 flat(0, {}),
                 flat(0, {}),
                 flat(0, {}),
                 flat(0, {}),
                 flat(0, {})});
  put_record(10, 2);
  put_words(kSel, {1u, 0, 0, 0});
  put_words(kTrans, {1u, 0, 0, 0});
  sample_at(1, 2.5f);
  EXPECT_EQ(ldf32(kOut), 15.0f);
}

TEST_F(AnimCurvesAtTimeTest, TimeEdges) {
  put_block(10,
            {flat(0x02, {1.0f}), flat(0, {}), flat(0, {}), flat(0, {}), flat(0, {}), flat(0, {})});
  put_words(kSel, {1u, 0, 0, 0});
  put_words(kTrans, {1u, 0, 0, 0});
  const struct {
    float time;
    int32_t search;
    float want_x;
  } cases[] = {
      {-0.5f, 0, -0.5f},  // i = 0, u = -0.5: extrapolated along B - A = 1
      {9.0f, 9, 9.0f},    // at the last frame: f0 = f1 = 9
      {12.75f, 9, 9.0f},  // beyond it: both 9, any u
      {4.0f, 4, 4.0f},    // u = 0: exactly the frame's value
  };
  for (const auto& k : cases) {
    slerps_.clear();
    put_record(10, k.search);
    sample_at(1, k.time);
    EXPECT_EQ(ldf32(kOut), k.want_x) << k.time;
    ASSERT_EQ(slerps_.size(), 1u);
    // Undecoded-looking rotation channels (mask 0): both rotations (0, 0, 0, 1).
    EXPECT_EQ(slerps_[0].a, (std::vector<float>{0, 0, 0, 1.0f}));
    EXPECT_EQ(slerps_[0].b, slerps_[0].a);
  }
}

TEST_F(AnimCurvesAtTimeTest, UndecodedElementsAndCountZero) {
  // Two elements with translation; only element 1 decoded; count 0 samples element 0 only.
  std::vector<Channel> chans;
  for (int i = 0; i < 12; ++i) chans.push_back(flat(0x01, {static_cast<float>(i)}));
  put_block(1, chans);  // n = 1: f0 = f1 = 0 whatever the time
  put_record(1, 0);
  put_words(kSel, {2u, 0, 0, 0});
  put_words(kTrans, {3u, 0, 0, 0});
  sample_at(0, 0.5f);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, kC0}));
  EXPECT_EQ(slerps_.size(), 1u);
  slerps_.clear();
  sample_at(2, 0.5f);
  EXPECT_EQ(floats_at(kOut + 16, 4), (std::vector<float>{6.0f, 7.0f, 8.0f, kC0}));
  ASSERT_EQ(slerps_.size(), 2u);
  EXPECT_EQ(slerps_[0].a, (std::vector<float>{0, 0, 0, 1.0f}));
  EXPECT_EQ(slerps_[0].u, 0.5f);
}

}  // namespace anim_curves_test
