#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace track_bounds_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kKeys = 0x520000;
constexpr uint32_t kClips = 0x530000;  // clip i at kClips + 0x100 i, its box at +0x80
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kBoxFn = 0x120000;
constexpr uint32_t kOut = 0x550000;

using V = std::vector<float>;

uint32_t clip(uint32_t i) { return kClips + 0x100 * i; }
uint32_t box_of(uint32_t i) { return clip(i) + 0x80; }
uint32_t key(uint32_t i) { return kKeys + 28 * i; }

class TrackBoundsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_33AA9C, 3.0f);
    stf64(guest_data::Double_33AAA0, 4.0);
    st32(kTrack + 12, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kTrack + BlendTrack::kKeys, kKeys);
    st32(kTrack + BlendTrack::kBlendSource, kTrack + 100);
    put_vtable(kVtable, {0, 0, 0, 0, kBoxFn});
    for (uint32_t i = 0; i < 2; ++i) {
      st32(clip(i), kVtable);
      st16(clip(i) + 14, 40);  // frame count
      put_floats(box_of(i), {-1, -2, -3, 5, 1, 2, 3, 5});
    }
    clips_ = {{key(0), clip(0)}, {key(1), clip(1)}};
    fake(guest_addr::TrackKey_GetClip, "GetClip").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.args[0], kRoot);
      auto it = clips_.find(k.ecx);
      g.g_eax = it == clips_.end() ? 0 : it->second;
    });
    segment_ = &fake(guest_addr::BlendTrack_FindSegment, "FindSegment").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_NE(k.args[0], kTrack + 100u);  // searched on a copy
      stf32(k.args[0], fraction_);
      g.g_eax = index_;
    });
    root_motion_ = &fake(guest_addr::AnimClip_GetRootMotion, "GetRootMotion").pops(16).does([this](GuestContext&, const FakeCall& k) {
      V t = poses_[k.ecx];
      put_floats(k.args[1], {t[0], t[1], t[2], 7.0f, 0, 0, 0, 1});
    });
    reference_ = &fake(guest_addr::Pose_ApplyReference, "ApplyReference").pops(20).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[1], ldf32(k.args[1]) + 100.0f);  // composed: moved by 100 along x
    });
    // A quarter turn about z (x -> y, y -> -x), with a row 3 that the caller must replace.
    to_matrix_ = &fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.ecx, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 9, 9, 9, 9});
    });
    fake(kBoxFn, "Box").does([](GuestContext& g, const FakeCall& k) { g.g_eax = k.ecx + 0x80; });
    // The axis-aligned box of the transformed box (row vectors, row 3 the translation).
    transform_ = &fake(guest_addr::Aabb_Transform, "Aabb_Transform").pops(4).does([this](GuestContext&, const FakeCall& k) {
      V m = floats_at(k.args[0], 16);
      matrices_.push_back(m);
      V b = floats_at(k.ecx, 8);
      V o(8, 0.0f);
      for (int j = 0; j < 3; ++j) {
        float lo = m[12 + j], hi = m[12 + j];
        for (int i = 0; i < 3; ++i) {
          float a = m[4 * i + j] * b[i], z = m[4 * i + j] * b[4 + i];
          lo += std::min(a, z);
          hi += std::max(a, z);
        }
        o[j] = lo;
        o[4 + j] = hi;
      }
      for (int i = 0; i < 8; ++i) stf32(k.ecx + 4 * i, o[i]);
    });
    put_floats(kOut, {11, 11, 11, 11, 11, 11, 11, 11});
  }
  void key_range(uint32_t i, int16_t first, int16_t last) {
    st16(key(i) + 24, static_cast<uint16_t>(first));
    st16(key(i) + 26, static_cast<uint16_t>(last));
  }
  int bounds() { return call_this(BlendTrack_GetBounds, kTrack, kOut, 0xDEADu); }
  std::map<uint32_t, uint32_t> clips_;
  std::map<uint32_t, V> poses_ = {{clip(0), {1, 2, 3}}, {clip(1), {-1, 0, 1}}};
  std::vector<V> matrices_;
  float fraction_ = 0.0f;
  uint32_t index_ = 0;
  FakeGuestFunction* segment_ = nullptr;
  FakeGuestFunction* root_motion_ = nullptr;
  FakeGuestFunction* reference_ = nullptr;
  FakeGuestFunction* to_matrix_ = nullptr;
  FakeGuestFunction* transform_ = nullptr;
};

TEST_F(TrackBoundsTest, OneKeyPlacesTheClipsBoxByItsPose) {
  fraction_ = 0.001f;  // not above the threshold: one key
  index_ = 1;
  clips_[key(1)] = clip(0);
  key_range(1, 10, 30);
  stf32(kTrack + 40, 0.5f);  // frame 10 + 0.5 x 20 = 20
  st16(clip(0) + 16, 0x8100);  // root motion along x; the high bit is masked off
  EXPECT_EQ(bounds(), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"FindSegment", "GetClip", "GetRootMotion", "QuatToMatrix", "Box",
                                                  "Aabb_Transform"}));
  const FakeCall& k = root_motion_->call(0);
  EXPECT_EQ(k.ecx, clip(0));
  EXPECT_EQ(k.args[0], 20u);
  EXPECT_EQ(k.args[2], 8u);
  EXPECT_EQ(k.args[3], 0x3E00u);  // every pose axis but x
  EXPECT_EQ(to_matrix_->call(0).args[0], k.args[1] + 16);  // the pose's rotation
  EXPECT_EQ(matrices_[0], (V{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}));
  // x' = -y + 1 in [-1, 3], y' = x + 2 in [1, 3], z' = z + 3 in [0, 6].
  EXPECT_EQ(floats_at(kOut, 8), (V{-1, 1, 0, 0, 3, 3, 6, 0}));
  EXPECT_EQ(floats_at(box_of(0), 8), (V{-1, -2, -3, 5, 1, 2, 3, 5}));  // the clip's own box stays
  EXPECT_EQ(reference_->count(), 0u);
}

TEST_F(TrackBoundsTest, TwoKeysBlendTheirPlacedBoxes) {
  fraction_ = 0.25f;
  key_range(0, 0, 20);
  key_range(1, 0, 0);  // the whole 40-frame clip
  stf32(kTrack + 40, 0.5f);
  put_floats(box_of(1), {-2, -2, -2, 0, 2, 2, 2, 0});
  EXPECT_EQ(bounds(), 8);
  EXPECT_EQ(root_motion_->call(0).args[0], 10u);
  EXPECT_EQ(root_motion_->call(1).args[0], 20u);
  EXPECT_EQ(root_motion_->call(1).ecx, clip(1));
  // Placed: key 0 {-1, 1, 0} .. {3, 3, 6}; key 1 {-3, -2, -1} .. {1, 2, 3}.
  EXPECT_EQ(floats_at(kOut, 8), (V{-1.5f, 0.25f, -0.25f, 0, 2.5f, 2.75f, 5.25f, 0}));
}

TEST_F(TrackBoundsTest, FrameFromThePhaseOnTheQuantisationStep) {
  // Key frames -20 .. 20; step 4, a remainder below 0.01 dropped, one above 3 rounded up by 0.5.
  key_range(0, -20, 20);
  struct Case {
    float phase;
    int32_t frame;
  };
  const Case cases[] = {
      {0.2001953125f, -12},  // J 8.0078: remainder dropped, -12 (not -11.99 -> -11)
      {0.28125f, -11},       // J 11.25: remainder 3.25, 8 + 0.5 - 20 = -11.5
      {0.234375f, -10},      // J 9.375: kept, -10.625
      {1.5f, 20},            // limited to 1: J 40
      {-0.3f, -20},          // limited to 0
  };
  for (const Case& t : cases) {
    clear_calls();
    stf32(kTrack + 40, t.phase);
    bounds();
    EXPECT_EQ(static_cast<int32_t>(root_motion_->call(0).args[0]), t.frame) << t.phase;
  }
}

TEST_F(TrackBoundsTest, RootMotionFlagsAndTheReferencePose) {
  struct Case {
    uint32_t track_flags;
    uint16_t track_bits, clip_bits;
    uint32_t reference;
    uint32_t m;
    bool composed;
  };
  const Case cases[] = {
      {0x100, 0x4700, 0x0000, 0x40, 0x3800, true},    // the track's own flags, with a reference
      {0x000, 0x4700, 0x4800, 0x40, 0x3700, true},    // the clip's flags
      {0x000, 0x0000, 0x4800, 0x00, 0x3700, false},   // no reference pose
      {0x000, 0x0000, 0x3F00, 0x40, 0x0000, false},   // every axis root motion, no 0x4000
      {0x100, 0x80FF, 0x3F00, 0x40, 0x3F00, false},   // nothing of 0x7F00 in the track's flags
  };
  for (const Case& t : cases) {
    clear_calls();
    st32(kTrack + 32, t.track_flags);
    st16(kTrack + 114, t.track_bits);
    st16(clip(0) + 16, t.clip_bits);
    st32(clip(0) + 56, t.reference);
    bounds();
    EXPECT_EQ(root_motion_->call(0).args[3], t.m) << t.m;
    ASSERT_EQ(reference_->count(), t.composed ? 1u : 0u) << t.m;
    if (t.composed) {
      const FakeCall& r = reference_->call(0);
      uint32_t pose = root_motion_->call(0).args[1];
      EXPECT_EQ(r.args[0], clip(0) + 56 + t.reference);
      EXPECT_EQ(r.args[1], pose);
      EXPECT_EQ(r.args[2], pose + 16);
      EXPECT_EQ(r.args[3], (t.track_flags != 0 ? t.track_bits : t.clip_bits) & 0x7F00u);
      EXPECT_EQ(r.args[4], 1u);
      EXPECT_EQ(matrices_.back()[12], 101.0f);  // the composed pose places the box
      EXPECT_EQ(call_log()[2], "GetRootMotion");
      EXPECT_EQ(call_log()[3], "ApplyReference");
    } else {
      EXPECT_EQ(matrices_.back()[12], 1.0f);
    }
  }
}

TEST_F(TrackBoundsTest, MissingRootOrClipsLeaveTheOutput) {
  st32(kPackage + 36, 0);
  EXPECT_EQ(bounds(), 8);
  EXPECT_EQ(segment_->count(), 0u);
  st32(kTrack + 12, 0);
  EXPECT_EQ(bounds(), 8);
  EXPECT_EQ(floats_at(kOut, 8), (V{11, 11, 11, 11, 11, 11, 11, 11}));
  // A root, but no key of the segment has a clip.
  st32(kTrack + 12, kPackage);
  st32(kPackage + 36, kRoot);
  fraction_ = 0.5f;
  clips_.clear();
  EXPECT_EQ(bounds(), 8);
  EXPECT_EQ(segment_->count(), 1u);
  EXPECT_EQ(transform_->count(), 0u);
  EXPECT_EQ(floats_at(kOut, 8), (V{11, 11, 11, 11, 11, 11, 11, 11}));
  // Only the second key has a clip: its box alone, unblended.
  clips_ = {{key(1), clip(1)}};
  key_range(1, 0, 0);
  put_floats(box_of(1), {-2, -2, -2, 0, 2, 2, 2, 0});
  EXPECT_EQ(bounds(), 8);
  EXPECT_EQ(floats_at(kOut, 8), (V{-3, -2, -1, 0, 1, 2, 3, 0}));
}

}  // namespace track_bounds_test
