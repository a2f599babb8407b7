/*
 * Checks the phase setters and the two rate functions with the clip lookup and the segment search
 * faked. A track leads to its root through the package at offset 12 and the package's word at
 * offset 36. The fakes read the fixture's fields when they are called, so a test can change the
 * clip map, the fraction or the index between calls without installing them again. The expected
 * values cover missing roots and clips, blending between two keys and rounding under both
 * precision settings.
 */
#include <bit>
#include <cstdint>
#include <map>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_core.h"

namespace track_rates_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kKeys = 0x520000;
constexpr uint32_t kClips = 0x530000;  // clip i at kClips + 0x100 i
constexpr uint32_t kFrames = 0x540000;
constexpr uint32_t kPerTick = 0x540004;

uint32_t clip(uint32_t i) { return kClips + 0x100 * i; }
uint32_t key(uint32_t i) { return kKeys + 28 * i; }

class TrackRatesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatTwoPow32, 4294967296.0f);
    st32(guest_data::TickRate, 60);
    st32(kTrack + 12, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kTrack + BlendTrack::kKeys, kKeys);
    // The blend source is a pointer to the parameter, here aimed at a float inside the track
    // itself.
    st32(kTrack + BlendTrack::kBlendSource, kTrack + 100);
    stf32(kTrack + AnimTrack::kSpeed, 2.0f);
    // Key 0: a 20-frame range of a 30 fps clip; key 1: a 40-frame range of a 60 fps clip.
    key_range(0, 0, 20);
    key_range(1, 0, 40);
    st16(clip(0) + 12, 30);
    st16(clip(1) + 12, 60);
    clips_ = {{key(0), clip(0)}, {key(1), clip(1)}};
    // Stands in for the lookup by key address; a key that is not in the map has no clip.
    get_clip_ = &fake(guest_addr::TrackKey_GetClip, "TrackKey_GetClip").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      auto it = clips_.find(k.ecx);
      g.g_eax = it == clips_.end() ? 0 : it->second;
    });
    segment_ = &fake(guest_addr::BlendTrack_FindSegment, "FindSegment").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      // The parameter has to be read first, because the fraction is written over it at the same
      // address.
      param_seen_ = ldf32(k.args[0]);
      stf32(k.args[0], fraction_);
      g.g_eax = index_;
    });
  }
  // The span is last minus first, so 0 to 20 is 20 frames and 3 to 10 is 7. A range of 0 to 0
  // means the whole clip, whose frame count is at offset 14.
  void key_range(uint32_t i, int16_t first, int16_t last) {
    st16(key(i) + 24, static_cast<uint16_t>(first));
    st16(key(i) + 26, static_cast<uint16_t>(last));
  }
  std::map<uint32_t, uint32_t> clips_;
  float fraction_ = 0.0f;
  uint32_t index_ = 0;
  float param_seen_ = 0.0f;
  FakeGuestFunction* get_clip_ = nullptr;
  FakeGuestFunction* segment_ = nullptr;
};

TEST_F(TrackRatesTest, PhaseFromSecondsAndFrame) {
  // A 30-frame clip at 30 fps used whole (first 0, last 0).
  key_range(0, 0, 0);
  st16(clip(0) + 14, 30);
  // An old phase that differs from the result shows that it is replaced. The phase is at offset
  // 40, the previous phase at 104.
  stf32(kTrack + 40, 0.9f);
  // 0.5 s x (30 fps / 30 frames) = 0.5; without keepPrevious both phases take the new value.
  EXPECT_EQ(call_this(BlendTrack_SetPhaseFromSeconds, kTrack, std::bit_cast<uint32_t>(0.5f), 0u), 8);
  EXPECT_EQ(ldf32(kTrack + 40), 0.5f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.5f);
  EXPECT_EQ(get_clip_->call(0).args[0], kRoot);
  EXPECT_EQ(call_this(BlendTrack_SetPhaseFromFrame, kTrack, std::bit_cast<uint32_t>(15.0f)), 4);
  EXPECT_EQ(ldf32(kTrack + 40), 0.5f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.5f);
  // keepPrevious: the old phase becomes the previous one.
  call_this(BlendTrack_SetPhaseFromSeconds, kTrack, std::bit_cast<uint32_t>(0.25f), 1u);
  EXPECT_EQ(ldf32(kTrack + 40), 0.25f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.5f);
}

TEST_F(TrackRatesTest, PhaseWithoutAClip) {
  clips_.clear();
  stf32(kTrack + 40, 0.3f);
  // Only the low byte of the flag counts: 0x101 keeps the previous phase, 0x100 below does not.
  // With no clip, keeping leaves the phase at 0.3, while not keeping has already set it to 0.
  call_this(BlendTrack_SetPhaseFromSeconds, kTrack, std::bit_cast<uint32_t>(0.5f), 0x101u);
  EXPECT_EQ(ldf32(kTrack + 40), 0.3f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.3f);
  call_this(BlendTrack_SetPhaseFromSeconds, kTrack, std::bit_cast<uint32_t>(0.5f), 0x100u);  // low byte 0
  EXPECT_EQ(ldf32(kTrack + 40), 0.0f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.0f);
  stf32(kTrack + 40, 0.3f);
  st32(kPackage + 36, 0);
  call_this(BlendTrack_SetPhaseFromFrame, kTrack, std::bit_cast<uint32_t>(5.0f));
  EXPECT_EQ(ldf32(kTrack + 40), 0.0f);
  // The two calls with a root made one lookup each; the call without a root made none.
  EXPECT_EQ(get_clip_->count(), 2u);
}

TEST_F(TrackRatesTest, PhaseFromSecondsAtBothPrecisions) {
  // 30 fps over 7 frames, 0.3 s: 0.3 x (30 / 7), worked out with float32 arithmetic apart.
  key_range(0, 3, 10);
  for (auto [cw, want] : {std::pair{0x007Fu, 0x3FA49249u}, std::pair{0x027Fu, 0x3FA4924Au}}) {
    c.g_fpu_cw = cw;
    call_this(BlendTrack_SetPhaseFromSeconds, kTrack, std::bit_cast<uint32_t>(0.3f), 0u);
    EXPECT_EQ(bits(ldf32(kTrack + 40)), want) << cw;
  }
}

TEST_F(TrackRatesTest, SpanAndRateBlendBetweenTheSegmentsKeys) {
  stf32(kTrack + 100, 0.7f);
  fraction_ = 0.25f;
  EXPECT_EQ(call_this(BlendTrack_GetSpanAndRate, kTrack, kFrames, kPerTick), 8);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(param_seen_, 0.7f);
  EXPECT_EQ(ldf32(kTrack + 100), 0.7f);  // the search works on a copy
  EXPECT_EQ(ldf32(kFrames), 25.0f);                          // (40 - 20) x 0.25 + 20
  EXPECT_EQ(ldf32(kPerTick), 1.25f);                         // ((60 - 30) x 0.25 + 30) / 60 x 2
  fraction_ = 0.0f;
  call_this(BlendTrack_GetSpanAndRate, kTrack, kFrames, kPerTick);
  EXPECT_EQ(ldf32(kFrames), 20.0f);
  EXPECT_EQ(ldf32(kPerTick), 1.0f);
  // Two lookups came from the blended call and one from the call at fraction 0.
  EXPECT_EQ(get_clip_->count(), 3u);  // no second clip for fraction 0
}

TEST_F(TrackRatesTest, SpanAndRateWithoutARootOrAClip) {
  st32(kTrack + 12, 0);
  EXPECT_EQ(call_this(BlendTrack_GetSpanAndRate, kTrack, kFrames, kPerTick), 8);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kFrames), 0.0f);
  // Without a clip the per-tick output is the bare speed, not divided by the tick rate.
  EXPECT_EQ(ldf32(kPerTick), 2.0f);
  EXPECT_EQ(segment_->count(), 0u);
  EXPECT_EQ(call_this(BlendTrack_GetFrameRate, kTrack), 0);
  // The result is left on the x87 stack, so each call is followed by a pop to keep the stack
  // level.
  EXPECT_EQ(c.fpop(), 1.0);
  st32(kTrack + 12, kPackage);
  clips_.clear();
  call_this(BlendTrack_GetSpanAndRate, kTrack, kFrames, kPerTick);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ldf32(kPerTick), 2.0f);
  call_this(BlendTrack_GetFrameRate, kTrack);
  EXPECT_EQ(c.fpop(), 1.0);
}

TEST_F(TrackRatesTest, FrameRateAtBothPrecisions) {
  // 60 x 0.3 + 30 x (1 - 0.3), times 1 / 60 (0.3 as a float), worked out apart.
  fraction_ = 0.3f;
  c.g_fpu_cw = 0x007F;
  call_this(BlendTrack_GetFrameRate, kTrack);
  // The result is read from the x87 stack without being stored as a float, so it shows the
  // rounding of the intermediate steps. The exact sum would be 39 / 60 = 0.65.
  EXPECT_EQ(c.fpop(), 0.6500000357627869);
  c.g_fpu_cw = 0x027F;
  call_this(BlendTrack_GetFrameRate, kTrack);
  EXPECT_EQ(c.fpop(), 0.6500000059604645);
  // A tick rate of 0 gives 0.
  st32(guest_data::TickRate, 0);
  call_this(BlendTrack_GetFrameRate, kTrack);
  // 1 / 0 would make the scale infinite; the function replaces it with 0 before multiplying.
  EXPECT_EQ(c.fpop(), 0.0);
}

}  // namespace track_rates_test
