#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace track_root_motion_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kKeys = 0x520000;
constexpr uint32_t kClips = 0x530000;    // clip i at kClips + 0x1000 i
constexpr uint32_t kEntries = 0x538000;  // entry i (32 bytes) names clip i
constexpr uint32_t kModes = 0x540000;
constexpr uint32_t kOut = 0x550000;

using V = std::vector<float>;

uint32_t clip(uint32_t i) { return kClips + 0x1000 * i; }
uint32_t entry(uint32_t i) { return kEntries + 32 * i; }
uint32_t key(uint32_t i) { return kKeys + 28 * i; }

class TrackRootMotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_33AA9C, 0.99f);
    stf64(guest_data::Double_33AAA0, 1.0);
    st32(guest_data::TickRate, 60);
    stf32(guest_data::ScaledTickOverFrameRate, 2.0f);  // the tick step 30 / 60 becomes 1
    st32(kTrack + 12, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kTrack + BlendTrack::kKeys, kKeys);
    st32(kTrack + BlendTrack::kBlendSource, kTrack + 100);
    for (uint32_t i = 0; i < 2; ++i) {
      st32(key(i), kPackage);  // keys resolve through their package references
      st32(entry(i) + 12, clip(i));
      st16(clip(i) + 12, 30);
      st16(clip(i) + 14, 40);
      st16(clip(i) + 16, 0x0100);
      put_floats(clip(i) + 112, {100, 0, 0, 0, 0, 0, 0, 1});  // end pose
    }
    key_range(0, 8, 24);  // span 16, last frame 23, end 24
    key_range(1, 0, 0);   // the whole 40 frames
    fake(guest_addr::PackageRef_Get108, "Get108").does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx == key(0) ? entry(0) : k.ecx == key(1) && second_clip_ ? entry(1) : 0;
    });
    segment_ = &fake(guest_addr::BlendTrack_FindSegment, "FindSegment").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], fraction_);
      g.g_eax = 0;
    });
    // A sample at x: translation (x, 2x, 0, 5), identity rotation.
    sample_ = &fake(guest_addr::AnimClip_SampleRootMotion, "Sample").pops(16).does([this](GuestContext&, const FakeCall& k) {
      float x = k.arg_f32(0);
      put_floats(k.args[1], {x, 2 * x, 0, 5, 0, 0, 0, 1});
    });
    // Frame f: translation (f + 1, 10, 0, 0); frame 0 turned about x.
    frame_ = &fake(guest_addr::AnimClip_GetRootMotion, "GetRootMotion").pops(16).does([this](GuestContext&, const FakeCall& k) {
      float f = static_cast<float>(k.args[0]);
      if (k.args[0] == 0)
        put_floats(k.args[1], {f + 1, 10, 0, 0, 0.6f, 0, 0, 0.8f});
      else
        put_floats(k.args[1], {f + 1, 10, 0, 0, 0, 0, 0, 1});
    });
    extract_ = &fake(guest_addr::AnimClip_ExtractRootMotion, "Extract").pops(12);
    // Writes (t, q0.w, q1.w, 7) so that the test sees what was slerped.
    slerp_ = &fake(guest_addr::QuatSlerp, "Slerp").pops(12).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {k.arg_f32(2), ldf32(k.ecx + 12), ldf32(k.args[1] + 12), 7});
      g.g_eax = k.args[0];
    });
    put_floats(kOut, {11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11});
  }
  void key_range(uint32_t i, int16_t first, int16_t last) {
    st16(key(i) + 24, static_cast<uint16_t>(first));
    st16(key(i) + 26, static_cast<uint16_t>(last));
  }
  int run(uint32_t flags, std::initializer_list<uint32_t> modes, uint32_t model_flags = 0) {
    put_words(kModes, modes);
    return call_this(BlendTrack_SampleRootMotion, kTrack, kOut, flags, kModes, model_flags);
  }
  V record(uint32_t j) { return floats_at(kOut + 32 * j, 8); }
  float x_of(uint32_t call) { return sample_->call(call).arg_f32(0); }
  float fraction_ = 0.0f;
  bool second_clip_ = true;
  FakeGuestFunction* segment_ = nullptr;
  FakeGuestFunction* sample_ = nullptr;
  FakeGuestFunction* frame_ = nullptr;
  FakeGuestFunction* extract_ = nullptr;
  FakeGuestFunction* slerp_ = nullptr;
};

TEST_F(TrackRootMotionTest, OneRecordAtThePosition) {
  stf32(kTrack + 40, 0.5f);  // 8 + 0.5 x 16
  EXPECT_EQ(run(0x80, {2}), 16);
  EXPECT_EQ(c.al(), 4u);
  ASSERT_EQ(sample_->count(), 1u);
  const FakeCall& k = sample_->call(0);
  EXPECT_EQ(k.ecx, clip(0));
  EXPECT_EQ(k.arg_f32(0), 16.0f);
  EXPECT_EQ(k.args[2], 4u);
  EXPECT_EQ(k.args[3], 0x100u);
  EXPECT_EQ(record(0), (V{16, 32, 0, 0, 0, 0, 0, 1}));  // the fourth component cleared
  EXPECT_EQ(record(1), V(8, 11.0f));                      // one record only
}

TEST_F(TrackRootMotionTest, ModesStepAroundThePosition) {
  stf32(kTrack + 40, 0.5f);
  run(0, {1, 3});  // the scaled tick step: 30 / 60 x 2 = 1
  EXPECT_EQ(x_of(0), 15.0f);
  EXPECT_EQ(x_of(1), 17.0f);
  EXPECT_EQ(record(0)[0], 15.0f);
  EXPECT_EQ(record(1)[0], 17.0f);
  clear_calls();
  run(0x80, {3});  // the unscaled step
  EXPECT_EQ(x_of(0), 16.5f);
  // A mode 0 ends the records of the key (what record 1 then holds is not defined).
  clear_calls();
  run(0, {2, 0});
  EXPECT_EQ(sample_->count(), 1u);
}

// TickRate is read as unsigned: the signed load plus 2^32 under the precision control, so
// 0x80000081 is 2^31 + 256 at 0x007F. From frame 0 at phase 0, mode 3 samples at the unscaled
// step e = 30 / TickRate: 0x326FFFFF at 0x037F, 0x326FFFFE at 0x007F (0x326FFFFF with the exact
// 2^31 + 129). Worked out with exact fractions.
TEST_F(TrackRootMotionTest, TickStepReadsTheTickRateAsUnsigned) {
  st32(guest_data::TickRate, 0x80000081u);
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  key_range(0, 0, 24);
  stf32(kTrack + 40, 0.0f);
  for (auto [cw, x] : {std::pair<uint16_t, uint32_t>{0x037F, 0x326FFFFFu}, {0x007F, 0x326FFFFEu}}) {
    c.g_fpu_cw = cw;
    clear_calls();
    run(0x80, {3});
    ASSERT_EQ(sample_->count(), 1u);
    EXPECT_EQ(sample_->call(0).args[0], x) << std::hex << cw;
  }
}

TEST_F(TrackRootMotionTest, NonLoopingTrackClampsAtItsEnd) {
  struct Case {
    float phase;
    int32_t mode;
    float x;
  };
  const Case cases[] = {
      {1.0f, 2, 23.0f},        // 24 clamped to the last frame
      {0.921875f, 2, 22.5f},   // 22.75 above the last frame less one step
      {0.890625f, 3, 22.75f},  // 22.25 + 0.5: mode 3 moves the limit to the last frame
      {1.0f, 3, 23.0f},
      {0.015625f, 1, 8.0f},    // 0.25 - 0.5 below 0: the first frame
  };
  for (const Case& t : cases) {
    clear_calls();
    stf32(kTrack + 40, t.phase);
    run(0x80, {static_cast<uint32_t>(t.mode)});
    EXPECT_EQ(x_of(0), t.x) << t.phase << " mode " << t.mode;
  }
}

TEST_F(TrackRootMotionTest, LoopingTrackBetweenTheLastFrameAndTheEnd) {
  st32(kTrack + 32, 1);
  stf32(kTrack + 40, 0.96875f);  // x 23.5
  run(0x80, {2});
  EXPECT_EQ(sample_->count(), 0u);
  ASSERT_EQ(extract_->count(), 1u);
  EXPECT_EQ(ldf32(extract_->call(0).args[0]), 100.0f);  // a copy of the end pose
  EXPECT_EQ(extract_->call(0).args[2], 0x100u);
  ASSERT_EQ(frame_->count(), 1u);
  EXPECT_EQ(frame_->call(0).args[0], 23u);
  // E + (24 - 23.5) x (B - E): 100 + 0.5 x (24 - 100), 0 + 0.5 x 10.
  V r = record(0);
  EXPECT_EQ((V{r[0], r[1], r[2], r[3]}), (V{62, 5, 0, 0}));
  EXPECT_EQ((V{r[4], r[5], r[6], r[7]}), (V{0.5f, 1, 1, 7}));
}

TEST_F(TrackRootMotionTest, LoopingTrackPastTheEndAddsOneCycle) {
  st32(kTrack + 32, 1);
  put_floats(clip(0) + 112, {100, 0, 0, 3, 0, 0, 0.6f, 0.8f});
  stf32(kTrack + 40, 1.0f);
  run(0x80, {3});  // r 16.5, x 24.5
  EXPECT_EQ(frame_->call(0).args[0], 0u);
  EXPECT_EQ(x_of(0), 8.5f);  // 8 + (16.5 mod 16)
  V r = record(0);
  // Sample (8.5, 17, 0, 5) + (E - A) = (100 - 1, 0 - 10, 0, 3 - 0), w then 0.
  EXPECT_EQ((V{r[0], r[1], r[2], r[3]}), (V{107.5f, 7, 0, 0}));
  // identity x (E x conj(A)), E = (0, 0, 0.6, 0.8), A = (0.6, 0, 0, 0.8).
  EXPECT_FLOAT_EQ(r[4], -0.48f);
  EXPECT_FLOAT_EQ(r[5], -0.36f);
  EXPECT_FLOAT_EQ(r[6], 0.48f);
  EXPECT_FLOAT_EQ(r[7], 0.64f);
}

TEST_F(TrackRootMotionTest, NegativePositionFadesTowardsIdentity) {
  key_range(0, -4, 12);
  stf32(kTrack + 40, 0.0f);
  run(0x80, {1});  // g = 0.5, x -4
  EXPECT_EQ(x_of(0), -4.0f);
  // (-4, -8, 0, 5) x (1 - 0.5), w then 0; the rotation slerped half-way to the identity.
  EXPECT_EQ(record(0), (V{-2, -4, 0, 0, 0.5f, 1, 1, 7}));
  ASSERT_EQ(slerp_->count(), 1u);
  EXPECT_EQ(floats_at(slerp_->call(0).args[1], 4), (V{0, 0, 0, 1}));
}

TEST_F(TrackRootMotionTest, LoopingTrackShiftsModes) {
  st32(kTrack + 32, 1);
  stf32(kTrack + 40, 0.5f);
  run(0xC0, {2});  // 2 becomes 3: one unscaled step after
  EXPECT_EQ(x_of(0), 16.5f);
  clear_calls();
  st32(kTrack + 32, 0);
  run(0xC0, {2});
  EXPECT_EQ(x_of(0), 16.0f);
}

TEST_F(TrackRootMotionTest, RootMotionFlagsAndTheirSource) {
  struct Case {
    uint32_t flags, track_flags;
    uint16_t clip_bits;
    uint32_t m;
  };
  st16(kTrack + 114, 0x4600);
  const Case cases[] = {
      {0x80, 0x000, 0x8300, 0x0300},
      {0x80, 0x100, 0x8300, 0x4600},
      {0x8F80, 0x100, 0x8300, 0x0F00},
  };
  for (const Case& t : cases) {
    clear_calls();
    st32(kTrack + 32, t.track_flags);
    st16(clip(0) + 16, t.clip_bits);
    run(t.flags, {2});
    EXPECT_EQ(sample_->call(0).args[3], t.m) << t.flags;
  }
  // No root motion: an identity sample, nothing asked of the clip.
  clear_calls();
  st32(kTrack + 32, 0);
  st16(clip(0) + 16, 0x8000);
  put_floats(kOut, {11, 11, 11, 11, 11, 11, 11, 11});
  run(0x80, {2});
  EXPECT_EQ(sample_->count(), 0u);
  EXPECT_EQ(record(0), (V{0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(TrackRootMotionTest, TwoKeysBlend) {
  fraction_ = 0.25f;
  stf32(kTrack + 40, 0.5f);  // key 0 at 16, key 1 at 20
  run(0x80, {2});
  EXPECT_EQ(x_of(0), 16.0f);
  EXPECT_EQ(x_of(1), 20.0f);
  EXPECT_EQ(sample_->call(1).ecx, clip(1));
  // (16, 32) + 0.25 x ((20, 40) - (16, 32)); slerp of the two identities by 0.25.
  EXPECT_EQ(record(0), (V{17, 34, 0, 0, 0.25f, 1, 1, 7}));
  // With the single-clip model flag the fraction is ignored.
  clear_calls();
  run(0x80, {2}, 0x104);
  EXPECT_EQ(sample_->count(), 1u);
  EXPECT_EQ(record(0), (V{16, 32, 0, 0, 0, 0, 0, 1}));
}

TEST_F(TrackRootMotionTest, MissingRootOrClip) {
  st32(kPackage + 36, 0);
  EXPECT_EQ(run(0, {2, 2}), 16);
  EXPECT_EQ(c.al(), 4u);
  EXPECT_EQ(segment_->count(), 0u);
  EXPECT_EQ(record(0), (V{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(record(1), (V{0, 0, 0, 0, 0, 0, 0, 1}));
  // The second key without a clip: 8, the output left as identity though key 0 was sampled.
  st32(kPackage + 36, kRoot);
  fraction_ = 0.5f;
  second_clip_ = false;
  stf32(kTrack + 40, 0.5f);
  run(0, {2, 2});
  EXPECT_EQ(c.al(), 8u);
  EXPECT_EQ(sample_->count(), 2u);
  EXPECT_EQ(record(0), (V{0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(TrackRootMotionTest, KeyWithoutAPackageResolvesByItsLookupId) {
  st32(key(0), 0);
  st32(key(0) + 4, TypedId::kPlainFlag | 5);
  st32(kRoot + 108 + IdTable::kEntries, kEntries - (kRoot + 108 + IdTable::kEntries));
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").returns(0);
  stf32(kTrack + 40, 0.5f);
  run(0x80, {2});
  ASSERT_EQ(find.count(), 2u);  // the lookup ID prepared, then the entry found
  EXPECT_EQ(find.call(0).args[0], TypedId::kPlainFlag | 5);
  EXPECT_EQ(find.call(0).args[1], kRoot + 108);
  EXPECT_EQ(find.call(0).args[2], 32u);
  EXPECT_EQ(find.call(1).args[0], TypedId::kPlainFlag);  // the index form of entry 0
  EXPECT_EQ(ld32(key(0) + 16), TypedId::kPlainFlag);
  EXPECT_EQ(sample_->call(0).ecx, clip(0));
}

}  // namespace track_root_motion_test
