/*
 * Runs BlendTrack_SampleExtraElement on a hand-built track, package, key list and two clips in
 * guest memory, with the guest routines it calls replaced by fakes. The fixture's members steer
 * those fakes: fraction_ and index_ choose the segment, clips_ says which key has a clip, and
 * answers_ and model_answers_ decide whether a sampler or the model delivers. A test adjusts this
 * setup, calls sample(), then checks the result in eax, the output record or the recorded calls.
 * The two clips give different poses and frame bytes, so an output value shows which clip it came
 * from.
 */
#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace track_extra_element_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kKeys = 0x520000;
constexpr uint32_t kClips = 0x530000;  // clip i at kClips + 0x1000 i
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kOut = 0x550000;
// The elements that must not match use 0x0E000999 and 0x0E000777, which differ from this only in
// the low bits.
constexpr uint32_t kId = 0x0E000123;

using V = std::vector<float>;

uint32_t clip(uint32_t i) { return kClips + 0x1000 * i; }
uint32_t key(uint32_t i) { return kKeys + 28 * i; }
// The second set's block at clip +0x40, its descriptors from +0x44, frame bytes at +0x800.
uint32_t desc(uint32_t i, uint32_t n) { return clip(i) + 0x44 + 24 * n; }
uint32_t frame_bytes(uint32_t i) { return clip(i) + 0x800; }

class TrackExtraElementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_33AA9C, 3.0f);
    stf64(guest_data::Double_33AAA0, 4.0);
    st32(kTrack + 12, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kTrack + BlendTrack::kKeys, kKeys);
    st32(kTrack + BlendTrack::kBlendSource, kTrack + 100);
    for (uint32_t i = 0; i < 2; ++i) {
      st16(clip(i) + 14, 40);
      // Two elements with the wanted one second, so the lookup has to pass over one and report
      // index 1.
      st16(clip(i) + 24, 2);
      // The offset is relative to its own field at +48: 48 + 16 reaches the block at +0x40.
      st32(clip(i) + 48, 0x40 - 48);
      st32(desc(i, 0), 0x0E000999);  // another element
      st32(desc(i, 1), kId);
      st16(desc(i, 1) + 4, static_cast<uint16_t>(0x1110 + i));
      st8(desc(i, 1) + 6, 0x70 + i);
      put_floats(desc(i, 1) + 8, {1.0f + i, 2.0f + i, 3.0f + i});
      // Also self-relative, counted from the descriptor's field at +20.
      st32(desc(i, 1) + 20, frame_bytes(i) - (desc(i, 1) + 20));
      // Clip 0 has 0x01 on even frames and 0x10 on odd ones, clip 1 has 0x02 and 0x20, so an ORed
      // byte tells both clip and parity.
      for (uint32_t f = 0; f < 40; ++f) st8(frame_bytes(i) + f, (1u << i) << (f % 2 == 0 ? 0 : 4));
    }
    key_range(0, 0, 20);
    // First and last both 0 stand for the clip's whole 40 frames, so phase 0.5 means frame 20.
    key_range(1, 0, 0);
    clips_ = {{key(0), clip(0)}, {key(1), clip(1)}};
    fake(guest_addr::TrackKey_GetClip, "GetClip").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = clips_.find(k.ecx);
      g.g_eax = it == clips_.end() ? 0 : it->second;
    });
    segment_ = &fake(guest_addr::BlendTrack_FindSegment, "FindSegment").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], fraction_);
      g.g_eax = index_;
    });
    // Shared by both samplers. The 9 in the fourth translation component must not reach the
    // output, and the pose is written even when al reports 0, so the routine has to go by al.
    auto sampler = [this](GuestContext& g, const FakeCall& k) {
      float base = k.ecx == clip(0) ? 10.0f : 20.0f;
      put_floats(k.args[2], {base, base + 1, base + 2, 9, 0, 0, base, 1});
      g.set_al(answers_ ? 1 : 0);
    };
    whole_ = &fake(guest_addr::AnimClip_GetExtraElement, "GetExtraElement").pops(16).does(sampler);
    between_ = &fake(guest_addr::AnimClip_SampleExtraElement, "SampleExtraElement").pops(16).does(sampler);
    model_ = &fake(guest_addr::AnimatedModel_FindTablePoint, "ModelPose").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      // Read during the call, because the cursor is a local of the routine under test.
      cursor_seen_ = ld32(k.args[3]);
      put_floats(k.args[1], {5, 6, 7, 8, 0, 0, 0, 1, 40, 41, 42});
      // In little-endian order this puts 0xAA55 at +44, 0x00 at +46 and 0xBB at +47.
      put_words(k.args[1] + 44, {0xBB00AA55u});
      g.g_eax = model_answers_;
    });
    // Writes just the first component, enough to show that the result went to the output's
    // rotation.
    slerp_ = &fake(guest_addr::QuatSlerp, "QuatSlerp").pops(12).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], 0.5f);
      g.g_eax = k.args[0];
    });
    put_floats(kOut, std::initializer_list<float>{11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11, 11});
  }
  void key_range(uint32_t i, int16_t first, int16_t last) {
    st16(key(i) + 24, static_cast<uint16_t>(first));
    st16(key(i) + 26, static_cast<uint16_t>(last));
  }
  int sample(uint32_t flags) { return call_this(BlendTrack_SampleExtraElement, kTrack, kModel, kId, kOut, flags); }
  // Compares all 48 bytes of the output record with the 11s that SetUp placed there.
  bool untouched() { return floats_at(kOut, 12) == V(12, 11.0f); }
  std::map<uint32_t, uint32_t> clips_;
  float fraction_ = 0.0f;
  uint32_t index_ = 0;
  bool answers_ = true;
  uint32_t model_answers_ = 1;
  // Starts nonzero, so a 0 seen later must have been stored by the routine before it called the
  // model.
  uint32_t cursor_seen_ = 0xFFFFFFFFu;
  FakeGuestFunction* segment_ = nullptr;
  FakeGuestFunction* whole_ = nullptr;
  FakeGuestFunction* between_ = nullptr;
  FakeGuestFunction* model_ = nullptr;
  FakeGuestFunction* slerp_ = nullptr;
};

// With a single contributing sample the fraction of 0.5 must have no effect: the pose is copied as
// it is and QuatSlerp is not called.
TEST_F(TrackExtraElementTest, ElementInTheFirstClipOnly) {
  fraction_ = 0.5f;
  st32(desc(1, 1), 0x0E000777);  // the second clip lacks it, and the model is not asked
  stf32(kTrack + 40, 0.5f);      // frame 10 of key 0's 20
  EXPECT_EQ(sample(0), 16);
  EXPECT_EQ(c.g_eax, desc(0, 1));
  ASSERT_EQ(whole_->count(), 1u);
  const FakeCall& k = whole_->call(0);
  EXPECT_EQ(k.ecx, clip(0));
  EXPECT_EQ(k.args[0], 10u);
  EXPECT_EQ(k.args[1], 1u);  // the descriptor's index
  EXPECT_EQ(k.args[3], 0u);  // no root-motion flags without 0x1
  // The last float is compared with itself because bytes 44 to 47 hold packed integers, which the
  // following lines check separately.
  EXPECT_EQ(floats_at(kOut, 12), (V{10, 11, 12, 1, 0, 0, 10, 1, 1, 2, 3, ldf32(kOut + 44)}));
  EXPECT_EQ(ld16(kOut + 44), 0x1110u);
  EXPECT_EQ(ld8(kOut + 46), 0x01u);  // clip 0's byte of frame 10
  EXPECT_EQ(ld8(kOut + 47), 0x70u);
  EXPECT_EQ(slerp_->count(), 0u);
  EXPECT_EQ(model_->count(), 0u);
}

TEST_F(TrackExtraElementTest, BothClipsBlendAndOrTheirFrameBytes) {
  fraction_ = 0.25f;
  stf32(kTrack + 40, 0.5f);  // frame 10 of key 0, frame 20 of key 1's whole clip
  key_range(0, 1, 21);       // frame 11 of key 0: an odd frame's byte
  EXPECT_EQ(sample(0), 16);
  EXPECT_EQ(c.g_eax, desc(0, 1));
  EXPECT_EQ(whole_->call(0).args[0], 11u);
  EXPECT_EQ(whole_->call(1).args[0], 20u);
  // 10 + 0.25 x (20 - 10) per component; w then 1.
  EXPECT_EQ(floats_at(kOut, 4), (V{12.5f, 13.5f, 14.5f, 1}));
  ASSERT_EQ(slerp_->count(), 1u);
  const FakeCall& s = slerp_->call(0);
  EXPECT_EQ(s.args[0], kOut + 16);
  EXPECT_EQ(s.args[1], s.ecx + 32);  // sample 1's rotation after sample 0's
  EXPECT_EQ(ldf32(s.ecx), 0.0f);
  EXPECT_EQ(ldf32(s.ecx + 8), 10.0f);
  EXPECT_EQ(ldf32(s.args[1] + 8), 20.0f);
  EXPECT_EQ(s.arg_f32(2), 0.25f);
  EXPECT_EQ(ldf32(kOut + 16), 0.5f);
  EXPECT_EQ(floats_at(kOut + 32, 3), (V{1, 2, 3}));  // the first key's descriptor
  EXPECT_EQ(ld16(kOut + 44), 0x1110u);
  EXPECT_EQ(ld8(kOut + 46), 0x10u | 0x02u);  // clip 0 at frame 11, clip 1 at frame 20
  EXPECT_EQ(ld8(kOut + 47), 0x70u);
}

// Only the first case meets every condition for the sub-frame sampler. The others fail through the
// model flag, a remainder not above FloatZero, or a following frame outside the range.
TEST_F(TrackExtraElementTest, WholeOrSubFrameSampler) {
  struct Case {
    const char* what;
    int16_t last;
    float phase;
    uint8_t model_flags;
    float zero;
    bool between;
    uint32_t frame;
  };
  const Case cases[] = {
      {"fractional frame", 40, 0.234375f, 0, 0.0f, true, 9},     // x 9.375
      {"whole frames asked", 40, 0.234375f, 2, 0.0f, false, 9},  // model flag 0x2
      {"within the threshold", 40, 0.234375f, 0, 0.5f, false, 9},
      {"last frame of the range", 10, 0.95f, 0, 0.0f, false, 9},  // x 9.5, 9 + 1 not below 10
      {"whole position", 40, 0.25f, 0, 0.0f, false, 10},
  };
  for (const Case& t : cases) {
    clear_calls();
    key_range(0, 0, t.last);
    stf32(kTrack + 40, t.phase);
    st8(kModel + 283, t.model_flags);
    // Raising this value to 0.5 makes the remainder 0.375 of x 9.375 too small, which shows that
    // the comparison reads this cell.
    stf32(guest_data::FloatZero, t.zero);
    sample(0);
    ASSERT_EQ(between_->count(), t.between ? 1u : 0u) << t.what;
    ASSERT_EQ(whole_->count(), t.between ? 0u : 1u) << t.what;
    if (t.between)
      EXPECT_EQ(between_->call(0).arg_f32(0), 9.375f) << t.what;
    else
      EXPECT_EQ(whole_->call(0).args[0], t.frame) << t.what;
  }
}

// The clip's 0x8300 arrives as 0x0300 and the argument's 0x8F01 as 0x0F00, so the top bit and the
// low byte are masked off whatever the source.
TEST_F(TrackExtraElementTest, RootMotionFlagsOfTheSamples) {
  struct Case {
    uint32_t flags, track_flags;
    uint32_t m;
  };
  st16(clip(0) + 16, 0x8300);
  st16(kTrack + 114, 0x4500);
  const Case cases[] = {
      {0x0, 0x100, 0x0000},        // without 0x1: none
      {0x1, 0x000, 0x0300},        // the clip's own
      {0x1, 0x100, 0x4500},        // the track's
      {0x8F01, 0x100, 0x0F00},     // this argument's bits 8..14
  };
  for (const Case& t : cases) {
    clear_calls();
    st32(kTrack + 32, t.track_flags);
    sample(t.flags);
    EXPECT_EQ(whole_->call(0).args[3], t.m) << t.flags;
  }
}

// Both keys receive the same model pose, so the blend at 0.5 leaves 5, 6, 7 unchanged, while the
// fourth component goes from the model's 8 to 1.
TEST_F(TrackExtraElementTest, TheModelAnswersForClipsWithoutTheElement) {
  fraction_ = 0.5f;
  st32(desc(0, 1), 0x0E000777);
  st32(desc(1, 1), 0x0E000777);
  EXPECT_EQ(sample(0), 16);  // without 0x2 nobody answers
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(untouched());
  EXPECT_EQ(model_->count(), 0u);
  sample(2);
  ASSERT_EQ(model_->count(), 2u);  // once per key
  const FakeCall& k = model_->call(0);
  EXPECT_EQ(k.ecx, kModel);
  EXPECT_EQ(k.args[0], kId);
  EXPECT_EQ(k.args[2], 4u);
  EXPECT_EQ(cursor_seen_, 0u);
  EXPECT_EQ(c.g_eax, k.args[1]);  // the scratch record supplied the values
  EXPECT_EQ(floats_at(kOut, 4), (V{5, 6, 7, 1}));
  EXPECT_EQ(floats_at(kOut + 32, 3), (V{40, 41, 42}));
  EXPECT_EQ(ld32(kOut + 44), 0xBB00AA55u);
  // The model not answering either: nothing found.
  put_floats(kOut, {11, 11, 11, 11});
  model_answers_ = 0;
  sample(2);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(floats_at(kOut, 4), (V{11, 11, 11, 11}));
}

TEST_F(TrackExtraElementTest, NothingFoundLeavesTheOutput) {
  // Without a root the routine returns before the segment search, even with both flag bits set.
  st32(kPackage + 36, 0);
  EXPECT_EQ(sample(3), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(segment_->count(), 0u);
  st32(kPackage + 36, kRoot);
  // A second key without a clip ends the routine even after the first contributed.
  fraction_ = 0.5f;
  clips_.erase(key(1));
  sample(0);
  EXPECT_EQ(c.g_eax, 0u);
  // The first clip was sampled before the second key's missing clip ended the call; the earlier
  // call without a root added nothing to this count.
  EXPECT_EQ(whole_->count(), 1u);
  EXPECT_TRUE(untouched());
  // The samplers answering 0: no key contributes.
  clips_[key(1)] = clip(1);
  answers_ = false;
  sample(0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(untouched());
  // An empty second set.
  answers_ = true;
  // The clips are emptied in different ways, clip 0 by its count and clip 1 by its offset, so both
  // early exits of the lookup are taken.
  st16(clip(0) + 24, 0);
  st32(clip(1) + 48, 0);
  sample(0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(untouched());
}

TEST_F(TrackExtraElementTest, SingleClipModelIgnoresTheFraction) {
  fraction_ = 0.5f;
  // Value 4 sets the single-clip flag. Without it the fraction of 0.5 would bring in the second
  // key, giving two samples and a QuatSlerp call.
  st8(kModel + 283, 4);
  stf32(kTrack + 40, 0.5f);
  sample(0);
  EXPECT_EQ(c.g_eax, desc(0, 1));
  EXPECT_EQ(whole_->count(), 1u);
  EXPECT_EQ(slerp_->count(), 0u);
  EXPECT_EQ(floats_at(kOut, 4), (V{10, 11, 12, 1}));
}

}  // namespace track_extra_element_test
