/*
 * Runs the phase advance, its playing gate and the clip-event pass on hand-laid guest memory, with
 * fakes standing in for the routines they call. The advance tests compare phase, previous phase,
 * direction byte and flags, often bit for bit, and leave the track without a package so that the
 * event pass stops early. The event tests supply a package, a key array and a clip, and call the
 * event pass directly to check what reaches the sound routine. Memory and fake settings persist
 * within a test, so the order of its steps matters.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace track_advance_test {

// The blocks lie at least 0x1000 apart, well beyond the largest literal field offset used on them,
// 248.
constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kNode = 0x510000;
constexpr uint32_t kPackage = 0x520000;
constexpr uint32_t kRoot = 0x521000;
constexpr uint32_t kClip = 0x530000;

class AdvanceTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_31D7D4, 0.999f);
    stf32(guest_data::ScaledTickOverFrameRate, 1.5f);
    stf32(kNode + 248, 2.0f);  // FrameTickFactor x rate = 3
    // The lambda reads the fixture's members at call time, so a test can change the span, the rate
    // or the answer after SetUp.
    span_ = &fake(guest_addr::BlendTrack_GetSpanAndRate, "GetSpanAndRate").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], frames_);
      stf32(k.args[1], per_tick_);
      g.set_al(clip_ ? 1 : 0);
    });
    // No package: the clip-event pass finds no root.
    st32(kTrack + 12, 0);
  }
  // The default previous phase, 0.25, differs from the phases the tests pass, so a refreshed value
  // can be told from an untouched one. The expected 4 is the number of argument bytes popped.
  void run(uint32_t flags, float phase, float prev = 0.25f) {
    st32(kTrack + AnimTrack::kFlags, flags);
    stf32(kTrack + AnimTrack::kPhase, phase);
    stf32(kTrack + BlendTrack::kPreviousPhase, prev);
    EXPECT_EQ(call_this(BlendTrack_Advance, kTrack, kNode), 4);
  }
  float frames_ = 30.0f;
  float per_tick_ = 1.0f;
  // False makes the fake answer 0 in al, which sends Advance out early.
  bool clip_ = true;
  FakeGuestFunction* span_ = nullptr;
};

TEST_F(AdvanceTest, PhaseMovesByTheStepInFrames) {
  // Starts the direction byte at -1 so that the store of 1 can be seen.
  st8(kTrack + 119, 0xFF);
  run(0, 0.5f);
  EXPECT_EQ(bits(ldf32(kTrack + 40)), 0x3F19999Au);  // 0.5 + 3 / 30
  EXPECT_EQ(ldf32(kTrack + 104), 0.5f);
  EXPECT_EQ(ld8(kTrack + 119), 1u);
  EXPECT_EQ(ld32(kTrack + 32), 0u);
  EXPECT_EQ(span_->call(0).ecx, kTrack);
}

TEST_F(AdvanceTest, EndsWrapOrStop) {
  struct Case {
    uint32_t flags;
    float phase;
    // Multiplies the node's rate: with -1 the phase moves by -0.1, from 0.05 to -0.05.
    float step_sign;
    uint32_t want_flags;
    uint32_t want_phase;  // at the default (64-bit) precision
  };
  // In the flags, 0x1 loops and 0x10 asks for the raise bit; in the results, 0x400 marks a wrap,
  // 0x20000 a stop at the far end and 0x40000 the raised end.
  const Case cases[] = {
      {0x1, 0.95f, 1.0f, 0x401, 0x3D4CCCCAu},            // wrap: 1.05 - 1
      {0x11, 0.95f, 1.0f, 0x40411, 0x3D4CCCCAu},         // and the raise bit
      {0x0, 0.95f, 1.0f, 0x20000, 0x3F7FBE77u},          // stop at 0.999
      {0x10, 0.95f, 1.0f, 0x60010, 0x3F7FBE77u},
      {0x0, 0.05f, -1.0f, 0x0, 0x00000000u},             // backwards past 0: no event bit
      {0x10, 0.05f, -1.0f, 0x40000u | 0x10u, 0x00000000u},  // (written as a sum: the value is also an address)
      {0x1, 0.05f, -1.0f, 0x401, 0x3F733333u},           // backwards wrap: -0.05 + 1
  };
  for (const Case& k : cases) {
    stf32(kNode + 248, 2.0f * k.step_sign);
    run(k.flags, k.phase);
    EXPECT_EQ(ld32(kTrack + 32), k.want_flags) << k.flags << " " << k.phase;
    EXPECT_EQ(bits(ldf32(kTrack + 40)), k.want_phase) << k.flags << " " << k.phase;
    EXPECT_EQ(static_cast<int8_t>(ld8(kTrack + 119)), k.step_sign > 0 ? 1 : -1);
  }
}

TEST_F(AdvanceTest, WrappedPhaseAtBothPrecisions) {
  // 0.95 + 0.1 - 1, worked out with float32 arithmetic apart.
  c.g_fpu_cw = 0x007F;
  run(0x1, 0.95f);
  // Subtracting 1 from about 1.05 cancels the leading bits, so the rounding of the earlier steps
  // shows up in the result.
  EXPECT_EQ(bits(ldf32(kTrack + 40)), 0x3D4CCCC0u);
  // Bits 8 and 9 of the x87 control word select the precision: 0x007F rounds to 24 significant
  // bits, 0x027F to 53.
  c.g_fpu_cw = 0x027F;
  run(0x1, 0.95f);
  EXPECT_EQ(bits(ldf32(kTrack + 40)), 0x3D4CCCCAu);
}

TEST_F(AdvanceTest, StepScalesByTheClipRateUnlessAsked) {
  per_tick_ = 0.5f;  // step 1.5: 0.5 + 0.05
  run(0, 0.5f);
  EXPECT_EQ(ldf32(kTrack + 40), 0.55f);
  // Flag 0x10000 leaves out the per-tick rate, so the 0.5 set above has no effect.
  run(0x10000, 0.5f);  // step 3
  EXPECT_EQ(bits(ldf32(kTrack + 40)), 0x3F19999Au);
}

TEST_F(AdvanceTest, ZeroStepNoClipAndResync) {
  st8(kTrack + 119, 0xFF);
  stf32(kNode + 248, 0.0f);
  run(0, 0.5f);
  EXPECT_EQ(ldf32(kTrack + 40), 0.5f);
  // A zero step still refreshes the previous phase, here from 0.25 to 0.5.
  EXPECT_EQ(ldf32(kTrack + 104), 0.5f);
  EXPECT_EQ(ld8(kTrack + 119), 0xFFu);
  clip_ = false;
  stf32(kNode + 248, 2.0f);
  run(0, 0.5f, 0.125f);
  EXPECT_EQ(ldf32(kTrack + 40), 0.5f);
  // The early exit comes before the previous phase is saved, so 0.125 survives.
  EXPECT_EQ(ldf32(kTrack + 104), 0.125f);
  clip_ = true;
  // Under resync the phase still moves by 0.1, but the previous phase is not overwritten.
  st8(guest_data::TrackResyncFlag, 1);
  run(0, 0.5f, 0.125f);
  EXPECT_EQ(ldf32(kTrack + 104), 0.125f);
  EXPECT_EQ(bits(ldf32(kTrack + 40)), 0x3F19999Au);
}

TEST_F(AdvanceTest, UpdateOnlyWhenPlayingAndNotFrozen) {
  // Faking Advance at its guest address leaves only the gate under test.
  auto& advance = fake(guest_addr::BlendTrack_Advance, "Advance").pops(4);
  struct Case {
    uint8_t state;
    uint32_t flags;
    bool runs;
  };
  // 0xF7 sets every state bit except 0x8, which shows that this bit alone blocks the update. Flags
  // of 0x1 lack the playing bit, 0x2.
  for (Case k : {Case{0, 0x2, true}, Case{0x8, 0x2, false}, Case{0xF7, 0x2, true}, Case{0, 0x1, false}}) {
    advance.clear();
    st8(kNode + 16, k.state);
    st32(kTrack + 32, k.flags);
    EXPECT_EQ(call_this(BlendTrack_UpdateIfPlaying, kTrack, kNode), 4);
    EXPECT_EQ(advance.count(), k.runs ? 1u : 0u);
    if (k.runs) {
      EXPECT_EQ(advance.call(0).args[0], kNode);
    }
  }
}

class ClipEventsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kTrack + 12, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kTrack + BlendTrack::kKeys, 0x540000);
    st32(kTrack + BlendTrack::kBlendSource, kTrack + 100);
    // 0x2 is the tag bit that lets a clip's sound events be scanned.
    st8(kClip + 60, 0x2);
    // Segment index 1 puts the first key 28 bytes into the key array, so a lookup that ignored the
    // index would be noticed.
    fake(guest_addr::BlendTrack_FindSegment, "FindSegment").pops(4).returns(1);
    clip_ = &fake(guest_addr::TrackKey_GetClip, "TrackKey_GetClip").pops(4).returns(kClip);
    sounds_ = &fake(guest_addr::BlendTrack_FireSoundEvents, "FireSoundEvents").pops(12);
  }
  void fire(float phase, float prev, float step) {
    stf32(kTrack + 40, phase);
    stf32(kTrack + 104, prev);
    EXPECT_EQ(call_this(BlendTrack_FireClipEvents, kTrack, kNode, std::bit_cast<uint32_t>(step)), 8);
  }
  FakeGuestFunction* clip_ = nullptr;
  FakeGuestFunction* sounds_ = nullptr;
};

TEST_F(ClipEventsTest, DirectionFromThePhaseRangeOrTheStep) {
  // The step's sign opposes the phase movement in the first two calls, so only the phase
  // difference can give the expected directions.
  fire(0.4f, 0.2f, -1.0f);
  fire(0.1f, 0.3f, 1.0f);
  fire(0.3f, 0.3f, 1.0f);  // no movement: nothing
  st8(guest_data::TrackResyncFlag, 1);
  fire(0.3f, 0.3f, -2.0f);  // resync: the step's sign
  ASSERT_EQ(sounds_->count(), 3u);
  EXPECT_EQ(sounds_->call(0).args[1], 1u);
  // Direction -1 arrives as an unsigned argument word.
  EXPECT_EQ(sounds_->call(1).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(sounds_->call(2).args[1], 0xFFFFFFFFu);
  EXPECT_EQ(sounds_->call(0).args[0], kNode);
  EXPECT_EQ(sounds_->call(0).args[2], kClip);
  EXPECT_EQ(clip_->call(0).ecx, 0x540000u + 28);  // the segment's first key
  EXPECT_EQ(clip_->call(0).args[0], kRoot);
}

TEST_F(ClipEventsTest, OnlyClipsWithSoundEvents) {
  // Every tag bit is set except 0x2.
  st8(kClip + 60, 0xFD);
  fire(0.4f, 0.2f, 1.0f);
  clip_->returns(0);
  fire(0.4f, 0.2f, 1.0f);
  st32(kPackage + 36, 0);
  fire(0.4f, 0.2f, 1.0f);
  EXPECT_EQ(sounds_->count(), 0u);
  // The third call has no package root and stops before the key's clip is looked up, hence two
  // lookups and not three.
  EXPECT_EQ(clip_->count(), 2u);
}

}  // namespace track_advance_test
