/*
 * Checks how a screen item finds, blends, plays, stops and privately copies its keyframes. Items
 * and tracks are laid out as raw words in guest memory, the guest functions run on them, and the
 * results are read back by offset. The colour call and the base scene step are fakes that log
 * their calls, so a test can see what was passed and whether an evaluation took place. The fixture
 * first sets the global base rate and scale, which the step needs; each test then places a track
 * and sets time and state itself. A second fixture hangs child items below the first to show how
 * far Play and Stop reach.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_screen_classes.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/platform.h"

namespace keyframes_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kRec = 0x510000;
// The track starts 56 bytes into the record and its keyframes follow an 8-byte header, so kKeys is
// 0x510040.
constexpr uint32_t kTrack = kRec + 56;
constexpr uint32_t kKeys = kTrack + 8;
// Address the faked MemAlloc hands out for a private keyframe copy.
constexpr uint32_t kBlock = 0x530000;
// Receives the address of the following keyframe from ScreenItemA_FindKeyframe.
constexpr uint32_t kSlot = 0x540000;

// Host-side picture of one 24-byte guest keyframe: four floats at 0, the colour bytes at 16, the
// frame at 20 and the flags at 22. It is written out field by field, so the host layout itself
// does not matter.
struct Key {
  float x, y, w, h;
  uint8_t colour[4];
  uint16_t frame, flags;
};

class KeyframesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The fake takes its one 4-byte argument off the guest stack, as the callee does in this
    // calling convention.
    tint_ = &fake(guest_addr::ColourBlock_SetPacked, "Tint").pops(4);
    advance_ = &fake(guest_addr::ScreenObject_AdvanceScene, "Advance").returns(0);
    // With the default track rate of 30 these two give 30 / 60 x 1 = 0.5 frames a step, which has
    // an exact float form, so the tests can compare times for equality.
    st32(guest_data::BaseRate, 60);
    put_floats(guest_data::BaseOverFrameRate, {1.0f});
  }
  // An item on a track with the given keyframes, rate and end frame.
  void place(uint32_t item, uint32_t track, const std::vector<Key>& keys, uint8_t rate = 30,
             uint16_t end = 10, uint32_t key = 0x61000048u) {
    // The first word is the track's key. The tree test passes another one for the track that must
    // not match.
    st32(track, key);
    // The count is a single byte in the header, while the item keeps its own 32-bit count at 784.
    st8(track + 4, static_cast<uint8_t>(keys.size()));
    st8(track + 5, rate);
    st16(track + 6, end);
    for (size_t i = 0; i < keys.size(); ++i) {
      // Keyframes follow the 8-byte header in steps of 24 bytes, so the second one starts at track
      // + 32.
      uint32_t k = track + 8 + 24 * static_cast<uint32_t>(i);
      put_floats(k, {keys[i].x, keys[i].y, keys[i].w, keys[i].h});
      for (uint32_t ch = 0; ch < 4; ++ch) st8(k + 16 + ch, keys[i].colour[ch]);
      st16(k + 20, keys[i].frame);
      st16(k + 22, keys[i].flags);
    }
    // 772 and 776 both start on the track's own keyframes. A private copy moves 776 to the new
    // block, and dropping the copy brings it back. Time (756), state (728) and the private flag
    // (762) are left as they were, so a test that depends on them sets them itself.
    st32(item + 768, kRec);
    st32(item + 772, track + 8);
    st32(item + 776, track + 8);
    st32(item + 780, track);
    st32(item + 784, static_cast<uint32_t>(keys.size()));
  }
  // Frames 0 and 10 make the blend factor a tenth of the time. One colour channel rises, two fall
  // and one stays at 8, and the flags 0x1 and 0x6 share no bit, so a value taken from the wrong
  // keyframe shows up.
  void two_keys() {
    place(kItem, kTrack,
          {{0.0f, 10.0f, 20.0f, 40.0f, {0, 255, 100, 8}, 0, 0x1},
           {100.0f, 30.0f, 60.0f, 80.0f, {255, 0, 50, 8}, 10, 0x6}});
  }
  // The play position, counted in track frames rather than in steps or seconds.
  float time() { return floats_at(kItem + 756, 1)[0]; }
  FakeGuestFunction* tint_;
  FakeGuestFunction* advance_;
};

// With exact at 0 the search gives the last keyframe at or before the frame; with exact at 1 only
// one on that very frame. The slot gets the keyframe after the one found, or 0 if nothing was
// found or the last one was.
TEST_F(KeyframesTest, FindKeyframeExactAndAtOrBefore) {
  place(kItem, kTrack, {{0, 0, 0, 0, {}, 2, 0}, {0, 0, 0, 0, {}, 10, 0}, {0, 0, 0, 0, {}, 20, 0}});
  const uint32_t k0 = kKeys, k1 = kKeys + 24, k2 = kKeys + 48;
  struct Case {
    uint32_t frame, exact, want, next;
  } cases[] = {
      {5, 0, k0, k1},  {10, 0, k1, k2}, {25, 0, k2, 0}, {1, 0, 0, 0},
      {10, 1, k1, k2}, {20, 1, k2, 0},  {5, 1, 0, 0},   {2, 1, k0, k1},
  };
  for (const Case& k : cases) {
    // The marker proves that the slot is written even when the answer is 0.
    st32(kSlot, 0xDEADu);
    // call_this returns the argument bytes the callee removes: three words here, so 12.
    EXPECT_EQ(call_this(ScreenItemA_FindKeyframe, kItem, k.frame, kSlot, k.exact), 12);
    EXPECT_EQ(c.g_eax, k.want) << k.frame << " " << k.exact;
    EXPECT_EQ(ld32(kSlot), k.next) << k.frame << " " << k.exact;
  }
  // No slot for the next keyframe; an empty track.
  EXPECT_EQ(call_this(ScreenItemA_FindKeyframe, kItem, 10u, 0u, 0u), 12);
  // A slot address of 0 is accepted; the keyframe still comes back in eax.
  EXPECT_EQ(c.g_eax, k1);
  // The count in the item alone makes the track empty; the keyframes are still in memory and must
  // not be found.
  st32(kItem + 784, 0);
  st32(kSlot, 0xDEADu);
  call_this(ScreenItemA_FindKeyframe, kItem, 10u, kSlot, 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kSlot), 0u);
}

TEST_F(KeyframesTest, EvaluateInterpolatesHalfway) {
  two_keys();
  // The first byte of the record comes back as the third float of the box at 204, here 7.0.
  st8(kRec, 7);
  // Frame 5 of 10 gives a factor of 0.5, so x is 0 + 100 x 0.5 = 50 and h is 40 + 40 x 0.5 = 60.
  put_floats(kItem + 756, {5.0f});
  EXPECT_EQ(call_this(ScreenItemA_EvaluateKeyframes, kItem), 0);
  EXPECT_EQ(floats_at(kItem + 732, 4), (std::vector<float>{50.0f, 20.0f, 40.0f, 60.0f}));
  // 0 -> 255 and 255 -> 0 at one half truncate to 127; 100 -> 50 gives 75.
  EXPECT_EQ(ld32(kItem + 748), 0x084B7F7Fu);
  // Flags are not blended: between two keyframes they are taken whole from the later one.
  EXPECT_EQ(ld16(kItem + 754), 0x6u);  // the flags of the keyframe ahead
  // The box holds x, y, the record byte, w and h, so width and height sit one float further on
  // than in the values at 732.
  EXPECT_EQ(floats_at(kItem + 204, 5), (std::vector<float>{50.0f, 20.0f, 7.0f, 40.0f, 60.0f}));
  ASSERT_EQ(tint_->calls().size(), 1u);
  // The colour goes to a block 296 bytes into the item, not to the item itself.
  EXPECT_EQ(tint_->calls()[0].ecx, kItem + 296);
  EXPECT_EQ(tint_->calls()[0].args[0], 0x084B7F7Fu);
}

// Keys (0.3, 10.1, 20.3, 40.7) at frame 0 and (100.7, 30.9, 60.1, 80.3) at frame 10, t = 2.3:
// f = (t - 0) / (10 - 0) and each value a + (b - a) x f, stored as floats. The step at rate 7
// over 60 frames a second, scaled by 1.1, from t = 0.1. Expected bits with each step rounded
// once by the control word, worked out apart with exact fractions.
TEST_F(KeyframesTest, EvaluateAndStepAtBothPrecisions) {
  // The x87 control word 0x037F keeps 64 significant bits and 0x007F only 24. The first value, the
  // last value and the time then differ by one unit in the last place, so an evaluation in one
  // fixed precision would fail one of the rows.
  const struct {
    uint16_t cw;
    std::vector<uint32_t> values;
    uint32_t t;
  } cases[] = {{0x037F, {0x41BB22D0, 0x416E24DD, 0x41EBA1CA, 0x42473B65}, 0x3E69D037},
               {0x007F, {0x41BB22CF, 0x416E24DD, 0x41EBA1CA, 0x42473B64}, 0x3E69D036}};
  place(kItem, kTrack,
        {{0.3f, 10.1f, 20.3f, 40.7f, {0, 0, 0, 0}, 0, 0}, {100.7f, 30.9f, 60.1f, 80.3f, {0, 0, 0, 0}, 10, 0}},
        7);
  put_floats(guest_data::BaseOverFrameRate, {1.1f});
  for (const auto& k : cases) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kItem + 756, {2.3f});
    call_this(ScreenItemA_EvaluateKeyframes, kItem);
    // Read before the step below, because ScreenItem_Animate evaluates again and overwrites these
    // four words.
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 4; ++i) got.push_back(ld32(kItem + 732 + 4 * i));
    EXPECT_EQ(got, k.values);
    put_floats(kItem + 756, {0.1f});
    // Only a playing item moves its time; 1 is the playing state. The step is 7 / 60 x 1.1, about
    // 0.1283, which takes 0.1 to about 0.2283.
    st32(kItem + 728, 1);
    call_this(ScreenItem_Animate, kItem);
    EXPECT_EQ(ld32(kItem + 756), k.t);
  }
}

TEST_F(KeyframesTest, EvaluateQuarterTakesFlagsOfNextKeyframe) {
  two_keys();
  put_floats(kItem + 756, {2.5f});
  call_this(ScreenItemA_EvaluateKeyframes, kItem);
  EXPECT_EQ(floats_at(kItem + 732, 1)[0], 25.0f);
  EXPECT_EQ(ld8(kItem + 748), 63u);  // 0 + 255 * 0.25 = 63.75
  // The time is nearer to the first keyframe, yet the flags are those of the second: nearness
  // plays no part.
  EXPECT_EQ(ld16(kItem + 754), 0x6u);
}

TEST_F(KeyframesTest, EvaluateOnOrPastLastKeyframeCopiesIt) {
  // 10 lies on the last keyframe and 12.5 beyond it. Neither has a keyframe ahead to blend with,
  // so the last one is copied unchanged.
  for (float t : {10.0f, 12.5f}) {
    two_keys();
    put_floats(kItem + 756, {t});
    call_this(ScreenItemA_EvaluateKeyframes, kItem);
    EXPECT_EQ(floats_at(kItem + 732, 4), (std::vector<float>{100.0f, 30.0f, 60.0f, 80.0f})) << t;
    // Lowest byte first this is 255, 0, 50, 8, the second keyframe's colour.
    EXPECT_EQ(ld32(kItem + 748), 0x083200FFu) << t;
    EXPECT_EQ(ld16(kItem + 754), 0x6u) << t;
  }
  // Exactly on the first keyframe of two: its own values and flags.
  put_floats(kItem + 756, {0.0f});
  call_this(ScreenItemA_EvaluateKeyframes, kItem);
  EXPECT_EQ(floats_at(kItem + 732, 1)[0], 0.0f);
  // On a keyframe its own flags count, so the rule of taking those of the keyframe ahead holds
  // only strictly between two.
  EXPECT_EQ(ld16(kItem + 754), 0x1u);
}

TEST_F(KeyframesTest, EvaluateBeforeFirstKeyframeKeepsValuesButRewritesBox) {
  // The only keyframe is at frame 5, so at 4.5 there is none at or before the time and nothing to
  // copy from.
  place(kItem, kTrack, {{100.0f, 30.0f, 60.0f, 80.0f, {1, 2, 3, 4}, 5, 9}});
  put_floats(kItem + 732, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kItem + 748, 0x11223344u);
  st16(kItem + 754, 0x55);
  put_floats(kItem + 756, {4.5f});
  call_this(ScreenItemA_EvaluateKeyframes, kItem);
  EXPECT_EQ(floats_at(kItem + 732, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(ld16(kItem + 754), 0x55u);
  // The box and the colour call still run, fed from the values already in the item.
  EXPECT_EQ(floats_at(kItem + 204, 2), (std::vector<float>{1.0f, 2.0f}));
  ASSERT_EQ(tint_->calls().size(), 1u);
  EXPECT_EQ(tint_->calls()[0].args[0], 0x11223344u);
}

TEST_F(KeyframesTest, StepAdvancesByRateOverBaseRate) {
  two_keys();  // rate 30, base rate 60, scale 1: half a frame per step
  st32(kItem + 728, 1);
  // Twenty steps of half a frame land exactly on the end frame, 10.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(call_this(ScreenItem_Animate, kItem), 0);
  EXPECT_EQ(time(), 10.0f);
  // Reaching the end frame is not yet passing it: the item keeps playing, and the wrap or finish
  // comes with a later step.
  EXPECT_EQ(ld32(kItem + 728), 1u);
  EXPECT_EQ(floats_at(kItem + 732, 1)[0], 100.0f);
  // The base scene step runs once for each call, next to the keyframe work.
  EXPECT_EQ(advance_->calls().size(), 20u);
  EXPECT_EQ(advance_->calls()[0].ecx, kItem);
}

TEST_F(KeyframesTest, StepScalesByTheFrameRateFloat) {
  two_keys();
  st32(guest_data::BaseRate, 30);
  put_floats(guest_data::BaseOverFrameRate, {0.25f});
  st32(kItem + 728, 1);
  call_this(ScreenItem_Animate, kItem);
  // 30 / 30 x 0.25 moves the time by a quarter of a frame.
  EXPECT_EQ(time(), 0.25f);
}

// The base rate is read as unsigned: the signed load plus 2^32 under the precision control, so
// 0x80000081 is 2^31 + 256 at 0x007F. Rate 14, scale 1.1 x 2^24, from t = 0.1: t = 0x3E619999 at
// both words (the exact 2^31 + 129 gives 0x3E61999A at 0x007F). Worked out with exact fractions.
TEST_F(KeyframesTest, StepReadsTheBaseRateAsUnsigned) {
  place(kItem, kTrack, {{0.0f, 0.0f, 0.0f, 0.0f, {0, 0, 0, 0}, 0, 0}}, 14);
  st32(guest_data::BaseRate, 0x80000081u);
  // The constant the step adds to a base rate that loads as negative. It lives in guest memory, so
  // the test has to put it there.
  stf32(guest_data::FloatTwoPow32, 0x1p32f);
  // A base rate near 2^31 would make the step vanish beside 0.1. The factor 2^24 brings it to 14 /
  // 2^31 x 1.1 x 2^24, about 0.1203.
  put_floats(guest_data::BaseOverFrameRate, {1.1f * 0x1p24f});
  for (uint16_t cw : {0x037F, 0x007F}) {
    c.g_fpu_cw = cw;
    put_floats(kItem + 756, {0.1f});
    st32(kItem + 728, 1);
    call_this(ScreenItem_Animate, kItem);
    EXPECT_EQ(ld32(kItem + 756), 0x3E619999u) << std::hex << cw;
  }
}

// From 9.8 a half-frame step gives 10.3, past the end frame 10. A looping item goes to state 3 and
// back to its first keyframe, or to 0 when restart is set. Without the loop it goes to state 4 and
// keeps 10.3, whatever restart says.
TEST_F(KeyframesTest, StepPastEndWrapsOrFinishes) {
  struct Case {
    uint8_t loop, restart;
    uint32_t state;
    float time;
  } cases[] = {{1, 0, 3, 2.0f}, {1, 1, 3, 0.0f}, {0, 0, 4, 10.3f}, {0, 1, 4, 10.3f}};
  for (const Case& k : cases) {
    // The first keyframe is at frame 2 so that returning to it can be told apart from returning to
    // 0.
    place(kItem, kTrack,
          {{0.0f, 0, 0, 0, {}, 2, 0x1}, {100.0f, 0, 0, 0, {}, 8, 0x2}});
    st32(kItem + 728, 1);
    st8(kItem + 760, k.loop);
    st8(kItem + 764, k.restart);
    put_floats(kItem + 756, {9.8f});
    call_this(ScreenItem_Animate, kItem);
    EXPECT_EQ(ld32(kItem + 728), k.state) << int(k.loop) << int(k.restart);
    EXPECT_EQ(time(), k.time) << int(k.loop) << int(k.restart);
  }
}

TEST_F(KeyframesTest, WrappedStepPlaysOnFromTheFirstKeyframe) {
  place(kItem, kTrack, {{0.0f, 0, 0, 0, {}, 2, 0}, {100.0f, 0, 0, 0, {}, 10, 0}});
  st32(kItem + 728, 3);
  st8(kItem + 760, 1);
  put_floats(kItem + 756, {2.0f});
  call_this(ScreenItem_Animate, kItem);
  // State 3 lasts until the next step, which sets the item playing again and advances it in the
  // same call, from 2.0 to 2.5.
  EXPECT_EQ(ld32(kItem + 728), 1u);
  EXPECT_EQ(time(), 2.5f);
  EXPECT_EQ(floats_at(kItem + 732, 1)[0], 6.25f);  // 0.5 of the 8 frames to 100
}

TEST_F(KeyframesTest, StoppedOrFinishedStepOnlyRunsTheBaseStep) {
  // Of the states tested, only 1 and 3 move the time; 0, 2 and 4 leave both time and state alone.
  for (uint32_t state : {0u, 4u, 2u}) {
    two_keys();
    st32(kItem + 728, state);
    put_floats(kItem + 756, {3.0f});
    clear_calls();
    call_this(ScreenItem_Animate, kItem);
    EXPECT_EQ(time(), 3.0f);
    EXPECT_EQ(ld32(kItem + 728), state);
    // No colour call in the log means that the keyframes were not evaluated either.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Advance"}));
  }
}

constexpr uint32_t kChildA = 0x501000, kChildA1 = 0x502000, kChildB = 0x503000, kChildB1 = 0x504000;
constexpr uint32_t kOtherTrack = 0x520000;

// Puts kItem above A and B, with A1 below A and B1 below B. B1 shares the track of kItem but hangs
// under an item that does not, which shows whether a walk goes on below an item on another track.
class KeyframeTreeTest : public KeyframesTest {
 protected:
  void SetUp() override {
    KeyframesTest::SetUp();
    // Must come before the children: each later place on kTrack rewrites the shared header and
    // first keyframe, leaving that keyframe all zero, while kItem keeps its own count of 2.
    two_keys();
    // Children A (same track, with a child A1 on it) and B (another track, with B1 on ours).
    place(kChildA, kTrack, {{0, 0, 0, 0, {}, 0, 0}});
    place(kChildA1, kTrack, {{0, 0, 0, 0, {}, 0, 0}});
    place(kChildB, kOtherTrack, {{0, 0, 0, 0, {}, 0, 0}}, 30, 10, 0x61000049u);
    place(kChildB1, kTrack, {{0, 0, 0, 0, {}, 0, 0}});
    // 796 links an item to its first child and 804 to its next sibling, so B is reached through A.
    st32(kItem + 796, kChildA);
    st32(kChildA + 804, kChildB);
    st32(kChildA + 796, kChildA1);
    st32(kChildB + 796, kChildB1);
  }
};

TEST_F(KeyframeTreeTest, PlayReachesChildrenOnTheSameTrack) {
  put_floats(kItem + 756, {4.0f});
  // The first argument is the loop flag, kept at 760, and the second the restart flag, kept at
  // 764. With restart at 0 the item plays on from its current time of 4.
  EXPECT_EQ(call_this(ScreenItemA_Play, kItem, 1u, 0u), 8);
  EXPECT_EQ(ld32(kItem + 728), 1u);
  EXPECT_EQ(ld8(kItem + 760), 1u);
  EXPECT_EQ(ld8(kItem + 764), 0u);
  EXPECT_EQ(time(), 4.0f);
  for (uint32_t child : {kChildA, kChildA1}) {
    EXPECT_EQ(ld32(child + 728), 1u);
    EXPECT_EQ(ld8(child + 760), 1u);
    EXPECT_EQ(ld8(child + 764), 1u);  // children restart at zero
  }
  // B is on another track, so the walk ends there and B1 is not started, although its track
  // matches.
  EXPECT_EQ(ld32(kChildB + 728), 0u);
  EXPECT_EQ(ld32(kChildB1 + 728), 0u);
}

TEST_F(KeyframeTreeTest, StopRewindsPlayingItemsOnly) {
  for (uint32_t item : {kItem, kChildA, kChildA1, kChildB, kChildB1}) {
    st32(item + 728, 1);
    put_floats(item + 756, {6.0f});
  }
  EXPECT_EQ(call_this(ScreenItemA_Stop, kItem), 0);
  for (uint32_t item : {kItem, kChildA, kChildA1}) {
    EXPECT_EQ(ld32(item + 728), 0u);
    EXPECT_EQ(floats_at(item + 756, 1)[0], 0.0f);
  }
  EXPECT_EQ(floats_at(kItem + 732, 1)[0], 0.0f);  // evaluated at time 0
  // One colour call for each of the three stopped items: each is evaluated again after its rewind.
  EXPECT_EQ(tint_->calls().size(), 3u);
  EXPECT_EQ(ld32(kChildB + 728), 1u);
  EXPECT_EQ(ld32(kChildB1 + 728), 1u);

  // An item already stopped does nothing, not even for its playing children.
  st32(kChildA + 728, 1);
  clear_calls();
  call_this(ScreenItemA_Stop, kItem);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ld32(kChildA + 728), 1u);
}

TEST_F(KeyframesTest, PrivateCopyIsMadeAndDropped) {
  two_keys();
  // Later calls go through these two fakes, so the numbers of allocations and frees can be checked
  // exactly.
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kBlock);
  auto& free = fake(guest_addr::MemFree, "MemFree");
  EXPECT_EQ(call_this(ScreenItemA_SetKeyframesPrivate, kItem, 1u), 4);
  ASSERT_EQ(alloc.calls().size(), 1u);
  // Two keyframes of 24 bytes each.
  EXPECT_EQ(alloc.calls()[0].args[0], 48u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  EXPECT_EQ(ld32(kItem + 776), kBlock);
  EXPECT_EQ(ld8(kItem + 762), 1u);
  EXPECT_EQ(std::memcmp(guest_ptr(kBlock), guest_ptr(kKeys), 48), 0);
  // Making it private again changes nothing.
  call_this(ScreenItemA_SetKeyframesPrivate, kItem, 1u);
  EXPECT_EQ(alloc.calls().size(), 1u);

  EXPECT_EQ(call_this(ScreenItemA_SetKeyframesPrivate, kItem, 0u), 4);
  ASSERT_EQ(free.calls().size(), 1u);
  EXPECT_EQ(free.calls()[0].args[0], kBlock);
  // Dropping the copy frees the block and points the item back at the shared keyframes, so no
  // pointer to freed memory stays behind.
  EXPECT_EQ(ld32(kItem + 776), kKeys);
  EXPECT_EQ(ld8(kItem + 762), 0u);
  call_this(ScreenItemA_SetKeyframesPrivate, kItem, 0u);
  // A second drop must not free the block again.
  EXPECT_EQ(free.calls().size(), 1u);
}

TEST_F(KeyframesTest, PrivateCopyWithoutMemoryKeepsSharedKeyframes) {
  two_keys();
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  call_this(ScreenItemA_SetKeyframesPrivate, kItem, 1u);
  // When the allocation gives 0, pointer and flag stay as they were, so the item goes on with the
  // shared keyframes.
  EXPECT_EQ(ld32(kItem + 776), kKeys);
  EXPECT_EQ(ld8(kItem + 762), 0u);
}

// A write needs the private flag and an index from 0 to count - 1; otherwise the call does nothing
// but still removes its two arguments.
TEST_F(KeyframesTest, SetKeyframeCoordinateOnlyOnPrivateCopyInRange) {
  struct Case {
    GuestFn fn;
    // Byte offset within the keyframe: 0 for x, 4 for y.
    uint32_t field;
    int32_t index;
    uint8_t priv;
    bool written;
  } cases[] = {
      {ScreenItemA_SetKeyframeX, 0, 0, 1, true},   {ScreenItemA_SetKeyframeY, 4, 1, 1, true},
      {ScreenItemA_SetKeyframeX, 0, 0, 0, false},  {ScreenItemA_SetKeyframeX, 0, 2, 1, false},
      {ScreenItemA_SetKeyframeY, 4, -1, 1, false},
  };
  for (const Case& k : cases) {
    // Comes first in each pass because it points 776 back at the shared keyframes, which the next
    // line then replaces. The copy is made afresh too, so a 5.0 from an earlier case cannot
    // linger.
    two_keys();
    st32(kItem + 776, kBlock);
    std::memcpy(guest_ptr(kBlock), guest_ptr(kKeys), 48);
    // The pointer leads to the block in every case, so the rows with 0 here show that the flag
    // decides and not the pointer.
    st8(kItem + 762, k.priv);
    EXPECT_EQ(call_this(k.fn, kItem, static_cast<uint32_t>(k.index), bits(5.0f)), 8);
    // Both keyframes are compared, so a write to the wrong one fails as well.
    for (int32_t i = 0; i < 2; ++i) {
      float want = ldf32(kKeys + 24 * i + k.field);
      if (k.written && i == k.index) want = 5.0f;
      EXPECT_EQ(ldf32(kBlock + 24 * i + k.field), want) << k.index << int(k.priv);
    }
  }
}

}  // namespace keyframes_test
