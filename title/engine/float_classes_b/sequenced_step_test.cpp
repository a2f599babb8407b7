/*
 * Tests the step, quiet step, advance and update routines of a sequenced track against hand-built
 * guest memory. The fixture lays out a track, its node and a definition holding a stream of
 * segment records, and replaces the callees with fakes that record their arguments. A step turns
 * the position at +128 into a sequence frame, picks the segment there and writes the clip phase at
 * +40; an advance moves that position on. Tests change a few words or fixture members, call a
 * routine, then compare the call log and the track's memory. Several call the routines repeatedly
 * on the same memory, so the order of the blocks within a test matters.
 */
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace sequenced_step_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kNode = 0x501000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kEntry = 0x512000;
constexpr uint32_t kDef = 0x520000;
constexpr uint32_t kStream = kDef + 68;
constexpr uint32_t kKeys = 0x530000;
constexpr uint32_t kClip = 0x540000;
constexpr uint32_t kWarps = 0x521000;  // the time-warp table; its object at +0x100
// Records: a segment at frame 0 (offset 0), an event at 20 (offset 40), a segment at 40 (offset
// 48), the end (offset 88).
constexpr uint32_t kSeg0 = kStream;
constexpr uint32_t kSeg1 = kStream + 48;

using V = std::vector<float>;

// Holds the guest layout and the fakes. The members from has_def_ to jump_to_ are read when a fake
// runs, so a test may change them between calls without installing the fake again.
class SequencedStepTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::ScaledTickOverFrameRate, 0.25f);
    st32(kTrack + 12, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kEntry + 12, kDef);
    st32(kTrack + BlendTrack::kKeys, kKeys);
    // All ones marks that no segment offset is stored yet. A step that loads keys replaces it with
    // the segment's byte offset in the stream.
    st32(kTrack + 136, 0xFFFFFFFFu);
    // The direction of the last step as a signed byte. It agrees with the positive speed below, so
    // a first step sees no reversal unless a test makes the speed negative.
    st8(kTrack + 119, 1);
    stf32(kTrack + 44, 2.0f);   // speed
    stf32(kNode + 248, 0.5f);   // node rate
    st32(kDef + 4, 100);
    stf32(kDef + 12, 30.0f);
    st32(kDef + 64, 0x8);       // kind 3 occurs: the record pass runs
    segment(kSeg0, 0, 0x0E000001, 0, 0x00);
    st8(kStream + 40, 3);
    st8(kStream + 41, 8);
    st16(kStream + 44, 20);
    segment(kSeg1, 40, 0x0E000002, 2, 0x01);
    st8(kStream + 88, 18);
    st8(kStream + 89, 4);
    st16(kClip + 12, 30);
    // The reference is embedded in the track at +12, hence the check of the receiver. Answering 0
    // stands for a track without a sequence.
    get124_ = &fake(guest_addr::PackageRef_Get124, "Get124").does([this](GuestContext& g, const FakeCall& k) {
      EXPECT_EQ(k.ecx, kTrack + 12);
      g.g_eax = has_def_ ? kEntry : 0;
    });
    fake(guest_addr::BlendTrack_GetFrameRate, "GetFrameRate").returns_st0(30.0);
    // The count already includes the running call, so with jumps_ at 0 the first pass reports
    // completion. An unfinished pass first moves the position at +128, as a jump record would, and
    // then answers 0.
    records_ = &fake(guest_addr::SequencedTrack_RunRecords, "RunRecords").pops(20).does([this](GuestContext& g, const FakeCall&) {
      bool complete = records_->count() > jumps_;
      if (!complete) stf32(kTrack + 128, jump_to_);
      g.set_al(complete ? 1 : 0);
    });
    // Key 0 has to change here because a step compares its clip ID with the segment's first one to
    // decide on a reload. The list begins at record + 16 and its first ID lies 16 bytes further
    // on, which is the word that segment() writes at +32.
    load_ = &fake(guest_addr::BlendTrack_LoadKeys, "LoadKeys").pops(8).does([](GuestContext&, const FakeCall& k) {
      st32(kKeys + 4, ld32(k.args[1] + 16));  // key 0 now names the list's first clip
    });
    get_clip_ = &fake(guest_addr::TrackKey_GetClip, "GetClip").pops(4).returns(kClip);
    // Adding exactly 1 makes each pass through a curve visible in the phase. The scratch floats
    // are copied during the call, while the buffer the routine passed still holds them.
    warp_ = &fake(guest_addr::AnimTrack_MapTime, "MapTime").does([this](GuestContext& g, const FakeCall& k) {
      scratch_.push_back(floats_at(k.args[1], 3));
      g.fpush(static_cast<double>(k.arg_f32(2)) + 1.0);
    });
    events_ = &fake(guest_addr::BlendTrack_FireClipEvents, "FireClipEvents").pops(8);
    // Both results go out through pointers and only the low byte of the return value tells whether
    // there is a clip.
    span_rate_ = &fake(guest_addr::BlendTrack_GetSpanAndRate, "GetSpanAndRate").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], clip_frames_);
      stf32(k.args[1], frames_per_tick_);
      g.set_al(has_clip_ ? 1 : 0);
    });
    st16(kTrack + 112, 30);  // the current key's span
  }
  // A segment record of 48 bytes at frame `at` whose key list starts with clip `id`.
  void segment(uint32_t rec, int16_t at, uint32_t id, uint8_t initial, uint8_t list_flags) {
    st8(rec, 2);
    st8(rec + 1, 48);
    st16(rec + 4, static_cast<uint16_t>(at));
    st16(rec + 8, rec == kSeg0 ? 0 : 1);
    st8(rec + 17, list_flags);
    st8(rec + 18, initial);
    st32(rec + 32, id);
  }
  // Returns the number of argument bytes the routine popped, so a two-argument step gives 8.
  int step(uint32_t quiet = 0) { return call_this(SequencedTrack_Step, kTrack, kNode, quiet); }
  float phase() { return ldf32(kTrack + 40); }
  bool has_def_ = true;
  bool has_clip_ = true;
  float clip_frames_ = 30.0f;
  float frames_per_tick_ = 8.0f;
  uint32_t jumps_ = 0;
  float jump_to_ = 0.0f;
  std::vector<V> scratch_;
  FakeGuestFunction* get124_ = nullptr;
  FakeGuestFunction* records_ = nullptr;
  FakeGuestFunction* load_ = nullptr;
  FakeGuestFunction* get_clip_ = nullptr;
  FakeGuestFunction* warp_ = nullptr;
  FakeGuestFunction* events_ = nullptr;
  FakeGuestFunction* span_rate_ = nullptr;
};

// Follows one full step from the position to the clip phase, with a different previous position so
// that the record window runs from frame 25 to frame 50.
TEST_F(SequencedStepTest, StepFindsTheSegmentAndItsPhase) {
  stf32(kTrack + 128, 0.5f);  // frame 50 of 100: the segment at 40, offset 10
  stf32(kTrack + 132, 0.25f);
  stf32(kTrack + 40, 0.125f);
  EXPECT_EQ(step(), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Get124", "GetFrameRate", "RunRecords", "LoadKeys", "GetClip",
                                                  "FireClipEvents"}));
  const FakeCall& r = records_->call(0);
  EXPECT_EQ(r.ecx, kTrack);
  EXPECT_EQ(r.args[0], kNode);
  EXPECT_EQ(r.args[1], kDef);
  EXPECT_EQ(r.arg_f32(2), 7.5f);   // 30 x (0.25 x (2 x 0.5))
  EXPECT_EQ(r.arg_f32(3), 25.0f);  // previous
  EXPECT_EQ(r.arg_f32(4), 50.0f);  // current
  EXPECT_EQ(load_->call(0).args[0], kRoot);
  EXPECT_EQ(load_->call(0).args[1], kSeg1 + 16);
  // The second segment's byte offset from the start of the stream, not its index or its frame.
  EXPECT_EQ(ld32(kTrack + 136), 48u);
  EXPECT_EQ(ld16(kTrack + 108), 2u);
  // Bit 0 of the segment's list flags arrives as 0x80 in the track flags, and the initial index 2
  // selects the key, at 28 bytes per key.
  EXPECT_EQ(ld32(kTrack + 32) & 0x80u, 0x80u);
  EXPECT_EQ(get_clip_->call(0).ecx, kKeys + 2 * 28);
  // The old phase is saved before the new one replaces it.
  EXPECT_EQ(ldf32(kTrack + 104), 0.125f);
  EXPECT_FLOAT_EQ(phase(), 10.0f / 30.0f);
  // Clip events get the same signed step, in frames, as the record pass.
  EXPECT_EQ(events_->call(0).arg_f32(1), 7.5f);
}

// The quiet entry takes only the node, so it pops 4 bytes, and it leaves out the record pass even
// though the mask would allow it.
TEST_F(SequencedStepTest, QuietStepAndTheRecordMask) {
  stf32(kTrack + 128, 0.25f);
  EXPECT_EQ(call_this(SequencedTrack_StepQuiet, kTrack, kNode), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(records_->count(), 0u);
  EXPECT_EQ(load_->call(0).args[1], kSeg0 + 16);  // frame 25: the first segment
  EXPECT_EQ(ld32(kTrack + 32) & 0x80u, 0u);
  EXPECT_FLOAT_EQ(phase(), 25.0f / 30.0f);
  clear_calls();
  // Bit k of the mask stands for record kind k, as 0x8 does for kind 3 in the fixture. With none
  // of the handled kinds present, even a normal step skips the pass.
  st32(kDef + 64, 0x4 | 0x80 | 0x20000);  // kinds 2, 7 and 17: none that the pass handles
  step();
  EXPECT_EQ(records_->count(), 0u);
}

// Key 0 already names the second segment's first clip, so nothing is loaded and the stored offset
// stays as it was. The key index and the 0x80 flag are still taken from the segment: the flag is
// set beforehand to show that a clear list bit removes it.
TEST_F(SequencedStepTest, SameFirstClipKeepsTheLoadedKeys) {
  st32(kKeys + 4, 0x0E000002);
  st32(kTrack + 32, 0x80);
  stf32(kTrack + 128, 0.5f);
  st8(kSeg1 + 17, 0);
  step();
  EXPECT_EQ(load_->count(), 0u);
  EXPECT_EQ(ld32(kTrack + 136), 0xFFFFFFFFu);
  EXPECT_EQ(ld16(kTrack + 108), 2u);
  EXPECT_EQ(ld32(kTrack + 32) & 0x80u, 0u);
}

// The offset in sequence frames is scaled by clip rate over sequence rate and then divided by the
// span of 30. At a clip rate of 60, offset 10 becomes 10 x 60 / 30 = 20 frames. Flag 0x1 wraps an
// offset beyond the span, otherwise the phase stops at 1.
TEST_F(SequencedStepTest, ClipRateLoopingAndClamping) {
  struct Case {
    float position;
    uint16_t clip_rate;
    uint32_t flags;
    float phase;
  };
  const Case cases[] = {
      {0.5f, 60, 0, 20.0f / 30.0f},  // 10 sequence frames are 20 clip frames
      {0.5f, 15, 0, 5.0f / 30.0f},
      {0.7f, 30, 1, 1.0f / 3.0f},    // looping: offset 70 in the first segment, 70 mod 30 = 10
      {0.9f, 30, 0, 1.0f},           // offset 50 beyond the span
  };
  for (const Case& t : cases) {
    clear_calls();
    st32(kTrack + 136, 0xFFFFFFFFu);
    stf32(kTrack + 128, t.position);
    st16(kClip + 12, t.clip_rate);
    st32(kTrack + 32, t.flags);
    if (t.flags == 1) {
      // Looping: the first segment, offset 70 (position 0.7).
      stf32(kTrack + 128, 0.7f);
      // Starting the second segment at 80 keeps frame 70 inside the first one. The other cases put
      // it back to 40, because all cases share the same memory.
      st16(kSeg1 + 4, 80);
    } else {
      st16(kSeg1 + 4, 40);
    }
    step();
    EXPECT_FLOAT_EQ(phase(), t.phase) << t.position << " " << t.clip_rate;
  }
}

// The segment's entry number leads to a warp object whose curves change the offset before it
// becomes a phase.
TEST_F(SequencedStepTest, TimeWarpCurvesReplaceTheOffset) {
  // Offsets are relative to the word that stores them. That is why entry 1, stored at +4, holds
  // 0x100 - 4 to reach +0x100.
  st32(kDef + 52, kWarps - (kDef + 52));
  st32(kWarps + 4, 0x100 - 4);  // entry 1 -> the object at +0x100
  uint32_t object = kWarps + 0x100;
  st32(object + 8, 5);
  stf32(kTrack + 128, 0.5f);  // offset 10
  struct Case {
    uint32_t curves;
    std::vector<uint32_t> at;
    float phase;
  };
  // The word at object + 4 is a bit mask, not a count: 1 and 2 each give one curve, 3 gives two.
  // Curves are packed 8 bytes apart from +12, so bit 1 alone still uses the first place. With
  // both, the second works on the first's result: 10 + 1 + 1 = 12.
  const Case cases[] = {
      {0, {}, 10.0f / 30.0f},
      {1, {object + 12}, 11.0f / 30.0f},
      {2, {object + 12}, 11.0f / 30.0f},
      {3, {object + 12, object + 20}, 12.0f / 30.0f},
  };
  for (const Case& t : cases) {
    clear_calls();
    scratch_.clear();
    st32(object + 4, t.curves);
    step();
    ASSERT_EQ(warp_->count(), t.at.size()) << t.curves;
    for (uint32_t i = 0; i < t.at.size(); ++i) {
      EXPECT_EQ(warp_->call(i).args[0], t.at[i]) << t.curves;
      EXPECT_EQ(warp_->call(i).args[3], 5u);
      // Every curve call must receive a zeroed scratch triple, also the second one of a pair.
      EXPECT_EQ(scratch_[i], (V{0, 0, 0}));
    }
    EXPECT_FLOAT_EQ(phase(), t.phase) << t.curves;
  }
}

// A jump to 0.125 is frame 12.5. The second pass keeps the old previous frame and takes the new
// current one, and a second answer of 0 does not lead to a third pass.
TEST_F(SequencedStepTest, RecordJumpRunsThePassOnceMore) {
  stf32(kTrack + 128, 0.5f);
  stf32(kTrack + 132, 0.25f);
  jumps_ = 5;  // every pass answers 0: the second result is not tested
  jump_to_ = 0.125f;
  step();
  ASSERT_EQ(records_->count(), 2u);
  EXPECT_EQ(records_->call(1).arg_f32(3), 25.0f);
  EXPECT_EQ(records_->call(1).arg_f32(4), 12.5f);
  EXPECT_EQ(load_->call(0).args[1], kSeg0 + 16);  // the segment of the new position
}

// A negative speed against the stored direction 1 flips the byte at +119 and pulls the previous
// position up to the current one, so the first window after the turn is empty.
TEST_F(SequencedStepTest, ReversalStartsAFreshWindow) {
  stf32(kTrack + 44, -2.0f);
  stf32(kTrack + 128, 0.5f);
  stf32(kTrack + 132, 0.25f);
  stf32(kTrack + 40, 0.75f);
  stf32(kTrack + 104, 0.5f);
  step();
  EXPECT_EQ(static_cast<int8_t>(ld8(kTrack + 119)), -1);
  EXPECT_EQ(records_->call(0).arg_f32(2), -7.5f);
  EXPECT_EQ(records_->call(0).arg_f32(3), 50.0f);  // previous = current
  EXPECT_EQ(ldf32(kTrack + 132), 0.5f);
  clear_calls();
  stf32(kTrack + 132, 0.25f);
  step();  // the same direction again: the window stays
  EXPECT_EQ(records_->call(0).arg_f32(3), 25.0f);
}

// Without a definition the step ends after the lookup, and without a segment it ends before
// loading keys or firing events. In both cases the old phase of 0.5 stays.
TEST_F(SequencedStepTest, NoSequenceOrNoSegment) {
  has_def_ = false;
  stf32(kTrack + 40, 0.5f);
  step();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Get124"}));
  EXPECT_EQ(phase(), 0.5f);
  has_def_ = true;
  clear_calls();
  st16(kSeg0 + 4, 60);  // no segment starts at or before frame 50
  st16(kSeg1 + 4, 70);
  stf32(kTrack + 128, 0.5f);
  step();
  EXPECT_EQ(load_->count(), 0u);
  EXPECT_EQ(events_->count(), 0u);
  EXPECT_EQ(phase(), 0.5f);
  // A record of size 0 ends the walk instead of spinning on it.
  clear_calls();
  // The first segment covers frame 50 again, but its size is now 0. It must still be chosen.
  st16(kSeg0 + 4, 0);
  st8(kSeg0 + 1, 0);
  step();
  EXPECT_EQ(load_->call(0).args[1], kSeg0 + 16);
}

// The position grows by the step times the share of the sequence that one frame makes up: 0.5 + 1
// x 0.25 = 0.75. The track speed of 2 at +44 is not a factor here.
TEST_F(SequencedStepTest, AdvanceMovesThePosition) {
  st32(kDef + 4, 5);  // (30 / 30) / (5 - 1) per step; step 0.25 x 0.5 x 8 = 1
  struct Case {
    float from;
    float node_rate;
    uint32_t flags;
    float to;
    uint32_t set;
  };
  // Past the end, 0x1 wraps and raises 0x400, while no flag clamps to 1 and raises 0x20000. Flag
  // 0x200 leaves the position outside [0, 1] but still raises 0x20000 at the end. Going backwards
  // past 0 raises nothing unless it wraps.
  const Case cases[] = {
      {0.5f, 0.5f, 0x0, 0.75f, 0},
      {0.5f, 0.5f, 0x10000, 0.53125f, 0},  // without the clip's rate: step 0.125
      {0.875f, 0.5f, 0x1, 0.125f, 0x400},
      {0.875f, 0.5f, 0x0, 1.0f, 0x20000},
      {0.875f, 0.5f, 0x200, 1.125f, 0x20000},
      {0.125f, -0.5f, 0x1, 0.875f, 0x400},
      {0.125f, -0.5f, 0x0, 0.0f, 0},
      {0.125f, -0.5f, 0x200, -0.125f, 0},
  };
  for (const Case& t : cases) {
    clear_calls();
    stf32(kTrack + 128, t.from);
    stf32(kNode + 248, t.node_rate);
    st32(kTrack + 32, t.flags);
    EXPECT_EQ(call_this(SequencedTrack_Advance, kTrack, kNode), 4);
    EXPECT_EQ(ldf32(kTrack + 128), t.to) << t.from << " " << t.flags;
    EXPECT_EQ(ld32(kTrack + 32), t.flags | t.set) << t.from << " " << t.flags;
    // The position before the move is kept as the previous one, also when the new one wraps or is
    // clamped.
    EXPECT_EQ(ldf32(kTrack + 132), t.from);
    EXPECT_EQ(events_->count(), 0u);
  }
}

// Pins the precision of the intermediate values: rounding one to a float too early could change
// the last bit of the stored position.
TEST_F(SequencedStepTest, AdvanceKeepsTheStepAndTheRateUntilThePositionIsStored) {
  // +128 += ((49 / 28) / (7 - 1)) x (framesPerTick x (factor x rate)), every part kept until the
  // sum is stored. Expected bits from exact fractions, each x87 step rounded to 53 or 24 bits,
  // the store to a float.
  stf32(guest_data::ScaledTickOverFrameRate, 0x1.c2a5c6p-2f);
  stf32(kNode + 248, 0x1.968ef0p-1f);
  frames_per_tick_ = 0x1.4cd2d0p+0f;
  clip_frames_ = 28.0f;
  st16(kTrack + 112, 49);
  st32(kDef + 4, 7);
  struct Case {
    uint16_t cw;
    uint32_t pos;
  };
  // The two control words differ in the x87 precision field, and 0x007F selects 24 bits. The
  // results are one unit in the last place apart, so the same inputs show whether the field is
  // obeyed.
  for (const Case& k : {Case{0x037F, 0x3EC28217}, Case{0x007F, 0x3EC28216}}) {
    c.g_fpu_cw = k.cw;
    st32(kTrack + 32, 0);
    stf32(kTrack + 128, 0x1.faa69cp-3f);
    EXPECT_EQ(call_this(SequencedTrack_Advance, kTrack, kNode), 4);
    EXPECT_EQ(ld32(kTrack + 128), k.pos) << std::hex << k.cw;
  }
}

// With one frame the divisor, frames - 1, would be 0, so the position stays while the previous one
// is still updated. The later blocks build on the position that the block before them left.
TEST_F(SequencedStepTest, AdvanceEdges) {
  stf32(kTrack + 128, 0.5f);
  st32(kDef + 4, 1);  // one frame: the position does not move
  call_this(SequencedTrack_Advance, kTrack, kNode);
  EXPECT_EQ(ldf32(kTrack + 128), 0.5f);
  EXPECT_EQ(ldf32(kTrack + 132), 0.5f);
  // A range event with flag 0x10 raises 0x40000 and steps again.
  st32(kDef + 4, 5);
  stf32(kTrack + 128, 0.875f);
  st32(kTrack + 32, 0x11);
  call_this(SequencedTrack_Advance, kTrack, kNode);
  EXPECT_NE(ld32(kTrack + 32) & 0x400u, 0u);      // wrapped
  EXPECT_NE(ld32(kTrack + 32) & (1u << 18), 0u);  // and raised
  EXPECT_EQ(events_->count(), 1u);
  EXPECT_EQ(records_->count(), 1u);  // the step runs the record pass
  // No clip or a zero span: nothing changes.
  stf32(kTrack + 132, 0.25f);
  has_clip_ = false;
  call_this(SequencedTrack_Advance, kTrack, kNode);
  st16(kTrack + 112, 0);
  has_clip_ = true;
  call_this(SequencedTrack_Advance, kTrack, kNode);
  // Neither call may touch the previous position, and +128 still holds the wrapped 1.125 - 1 =
  // 0.125 from the block above.
  EXPECT_EQ(ldf32(kTrack + 132), 0.25f);
  EXPECT_EQ(ldf32(kTrack + 128), 0.125f);
}

// Flag 0x2 makes the update advance after its step, so the span query comes after the step's six
// calls. Without the flag only the step runs, and with bit 0x8 at node + 16 neither does.
TEST_F(SequencedStepTest, UpdateStepsAndAdvancesAPlayingTrack) {
  stf32(kTrack + 128, 0.5f);
  st32(kTrack + 32, 0x2);
  EXPECT_EQ(call_this(SequencedTrack_Update, kTrack, kNode), 4);
  EXPECT_EQ(call_log().front(), "Get124");
  EXPECT_EQ(call_log()[5], "FireClipEvents");
  EXPECT_EQ(call_log()[7], "GetSpanAndRate");
  EXPECT_EQ(records_->count(), 1u);
  clear_calls();
  st32(kTrack + 32, 0);
  call_this(SequencedTrack_Update, kTrack, kNode);
  EXPECT_EQ(events_->count(), 1u);
  EXPECT_EQ(span_rate_->count(), 0u);
  clear_calls();
  st8(kNode + 16, 0x8);  // frozen
  st32(kTrack + 32, 0x2);
  call_this(SequencedTrack_Update, kTrack, kNode);
  EXPECT_TRUE(call_log().empty());
}

}  // namespace sequenced_step_test
