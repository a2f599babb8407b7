/*
 * Checks root motion sampling at fractional positions and the decoding of single elements from a
 * clip's second element set. The routines under test run for real on hand-built guest memory,
 * while the guest functions they call are fakes that record their arguments and write easily
 * recognised numbers. Those numbers show in the output pose which source was used and what was
 * subtracted. The second fixture extends the first, adding an element set and replacing the
 * fractional root motion routine with a fake.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"

namespace root_motion_fraction_test {

constexpr uint32_t kClip = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kRowA = 0x520000;
constexpr uint32_t kRowB = 0x521000;
constexpr uint32_t kOut = 0x530000;
constexpr uint32_t kTagData = 0x540000;
constexpr uint32_t kExtraBlock = 0x550000;

using V = std::vector<float>;

// Holds a clip with two rows, A for the lower frame and B for the upper. Row A starts out decoded
// and row B does not, so by default a fractional position takes the blending path and has to
// decode B's root first.
class FractionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    // The frame count of 20 comes back in the third and sixth words of the expected contexts.
    st16(kClip + AnimClip::kFrameCount, 20);
    // The offset counts from its own field at clip + 4, so the curves are expected at kClip + 4 +
    // 0x100.
    st32(kClip + AnimClip::kCurves, 0x100);
    st32(kClip + AnimClip::kPackage, kPackage);
    st32(kPackage + 36, kRoot);
    // A row keeps its raw root translation at +32 and its raw rotation at +48; these values are
    // the lower end of the blend.
    put_floats(kRowA + 32, {4, 0, 0, 1, 0, 0, 0, 1});
    // Byte 0 of a row is the elements-decoded mark that the sampling routine tests before using
    // row A.
    st8(kRowA, 1);
    put_floats(kRowB + 32, {8, 4, 0, 1, 0, 1, 0, 0});
    // pops gives the bytes of stack arguments that the callee removes: 4 for one argument, 36 for
    // the nine of the samplers.
    find_ = &fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find").pops(4).returns(kTagData);
    row_a_ = &fake(guest_addr::AnimClip_FindFrameRow, "FindFrameRow").pops(8).returns(kRowA);
    row_b_ = &fake(guest_addr::AnimClip_GetFrameRow, "GetFrameRow").pops(8).returns(kRowB);
    set_bit_ = &fake(guest_addr::BitSet_Set, "BitSet_Set").pops(4).does([](GuestContext&, const FakeCall& k) {
      st32(k.ecx, ld32(k.ecx) | (1u << k.args[0]));
    });
    decode_ = &fake(guest_addr::AnimCurves_SamplePose, "SamplePose").pops(36).does([this](GuestContext&, const FakeCall& k) {
      // The context and the request are guest locals of the caller, gone by the time a test can
      // look, so they are copied during the call.
      ctx_.clear();
      for (uint32_t i = 0; i < 7; ++i) ctx_.push_back(ld32(k.args[7] + 4 * i));
      request_.clear();
      for (uint32_t i = 0; i < 4; ++i) request_.push_back(ld32(k.args[3] + 4 * i));
      put_floats(k.args[5] + 48, {7, 7, 7, 7});  // element 3 (or slot 3 of a root-only decode)
      put_floats(k.args[6] + 48, {0, 0, 1, 0});
    });
    decode_time_ = &fake(guest_addr::AnimCurves_SamplePoseAtTime, "SamplePoseAtTime").pops(36).does([this](GuestContext&, const FakeCall& k) {
      ctx_.clear();
      for (uint32_t i = 0; i < 7; ++i) ctx_.push_back(ld32(k.args[7] + 4 * i));
      // Slot 0 gets 2s and slot 3 gets 6s, so a test that wants element 3 would notice if the
      // wrong slot were copied.
      put_floats(k.args[5], {2, 2, 2, 2});
      put_floats(k.args[5] + 48, {6, 6, 6, 6});
      put_floats(k.args[6] + 48, {1, 0, 0, 0});
    });
    slerp_ = &fake(guest_addr::QuatSlerp, "QuatSlerp").pops(12).does([](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], 0.5f);
      stf32(k.args[0] + 4, 0.5f);
      stf32(k.args[0] + 8, 0.5f);
      stf32(k.args[0] + 12, 0.5f);
      // The caller copies the rotation from the address in g_eax, so the fake has to return its
      // destination there.
      g.g_eax = k.args[0];
    });
    extract_ = &fake(guest_addr::AnimClip_ExtractRootMotion, "ExtractRootMotion").pops(12);
    exact_ = &fake(guest_addr::AnimClip_GetRootMotion, "GetRootMotion").pops(16).does([](GuestContext&, const FakeCall& k) {
      // Just the translation is written; ones make the later subtraction easy to see.
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, 1.0f);
    });
  }
  // Checks on each call that the four arguments, 16 bytes, are popped. The flags 0x300 should
  // reach the last step unchanged.
  void sample(float x) {
    EXPECT_EQ(call_this(AnimClip_SampleRootMotion, kClip, std::bit_cast<uint32_t>(x), kOut, 8u, 0x300u), 16);
  }
  std::vector<uint32_t> ctx_;
  std::vector<uint32_t> request_;
  FakeGuestFunction *find_, *row_a_, *row_b_, *set_bit_, *decode_, *decode_time_, *slerp_, *extract_, *exact_;
};

TEST_F(FractionTest, AnExactFrameTakesTheIntegerPath) {
  sample(10.0f);
  ASSERT_EQ(exact_->count(), 1u);
  EXPECT_EQ(exact_->call(0).args[0], 10u);
  EXPECT_EQ(exact_->call(0).args[1], kOut);
  EXPECT_EQ(exact_->call(0).args[3], 0x300u);
  // No row lookup, curve evaluation or extraction may follow, since the integer routine has done
  // the whole job.
  EXPECT_EQ(row_a_->count() + decode_time_->count() + extract_->count(), 0u);
}

TEST_F(FractionTest, BetweenCachedFramesTheRowsAreInterpolated) {
  sample(10.25f);
  EXPECT_EQ(row_a_->call(0).args[0], kRoot);
  EXPECT_EQ(row_a_->call(0).args[1], 10u);
  EXPECT_EQ(row_b_->call(0).args[1], 11u);
  // Frame 11's raw root is decoded into the row, bit 0 set, the row not marked decoded.
  EXPECT_EQ(set_bit_->call(0).ecx, kRowB + 16);
  // Row B's set at +16 starts empty, so its root is decoded once, for frame 11 and with a count of
  // one element, straight into the raw slots at +32 and +48.
  ASSERT_EQ(decode_->count(), 1u);
  EXPECT_EQ(decode_->call(0).args[0], kClip + 4 + 0x100);
  EXPECT_EQ(decode_->call(0).args[1], 1u);
  EXPECT_EQ(decode_->call(0).args[2], 11u);
  EXPECT_EQ(decode_->call(0).args[5], kRowB + 32);
  EXPECT_EQ(decode_->call(0).args[6], kRowB + 48);
  // Position 10.25 gives frames 10 and 11; the last word stays 10, as only the second frame word
  // is replaced.
  EXPECT_EQ(ctx_, (std::vector<uint32_t>{10, 11, 20, kTagData, 0, 20, 10}));
  EXPECT_EQ(request_, (std::vector<uint32_t>(4, 0xFFFFFFFFu)));
  EXPECT_EQ(ld8(kRowB), 0u);
  EXPECT_EQ(ld32(kRowB + 16), 1u);
  // The decoder's write to slot 3 stands for frame 11's raw translation: (7, 7, 7, 7) at +80 is
  // not read; the raw copies at +32 are (8, 4, 0, 1).
  EXPECT_EQ(floats_at(kOut, 4), (V{5, 1, 0, 1}));  // 75 % of frame 10, 25 % of frame 11
  // The slerp runs from row A's raw rotation to row B's with the fraction 10.25 - 10 = 0.25.
  EXPECT_EQ(slerp_->call(0).ecx, kRowA + 48);
  EXPECT_EQ(slerp_->call(0).args[1], kRowB + 48);
  EXPECT_EQ(slerp_->call(0).arg_f32(2), 0.25f);
  EXPECT_EQ(floats_at(kOut + 16, 4), (V{0.5f, 0.5f, 0.5f, 0.5f}));
  ASSERT_EQ(extract_->count(), 1u);
  EXPECT_EQ(extract_->call(0).args[0], kOut);
  EXPECT_EQ(extract_->call(0).args[2], 0x300u);
  // A second time the row already holds its root.
  sample(10.25f);
  // The first call left bit 0 set in row B, so the count stays at one.
  EXPECT_EQ(decode_->count(), 1u);
}

TEST_F(FractionTest, OtherwiseTheCurvesAreEvaluatedAtThePosition) {
  // Row A is still found but is no longer marked decoded, which must stop the routine before it
  // asks for row B.
  st8(kRowA, 0);
  sample(10.25f);
  EXPECT_EQ(row_b_->count(), 0u);
  ASSERT_EQ(decode_time_->count(), 1u);
  EXPECT_EQ(decode_time_->call(0).arg_f32(2), 10.25f);
  // The curves are evaluated straight into the output pose, which the extraction then works on in
  // place.
  EXPECT_EQ(decode_time_->call(0).args[5], kOut);
  EXPECT_EQ(decode_time_->call(0).args[6], kOut + 16);
  EXPECT_EQ(ctx_, (std::vector<uint32_t>{10, 11, 20, kTagData, 0, 20, 10}));
  EXPECT_EQ(extract_->count(), 1u);
  // A chunk that cannot be allocated falls back the same way.
  st8(kRowA, 1);
  // Row A is usable again but there is no row for frame 11, the other way into the fallback.
  row_b_->returns(0);
  sample(10.25f);
  EXPECT_EQ(decode_time_->count(), 2u);
}

// Adds a second element set of 40 elements, more than the 32 that can be reached, to test the cap
// as well.
class ExtraElementTest : public FractionTest {
 protected:
  void SetUp() override {
    FractionTest::SetUp();
    st16(kClip + AnimClip::kExtraCount, 40);
    // The stored value is the distance from the field to the block; the 0x80 in the block is then
    // counted from the block's start.
    st32(kClip + AnimClip::kExtraSet, kExtraBlock - (kClip + AnimClip::kExtraSet));
    st32(kExtraBlock, 0x80);
    // The element routines call root motion through its guest address, so the fake takes over
    // here. Its 0.5 differs from the 1 of the integer fake and shows which one was used.
    sampled_ = &fake(guest_addr::AnimClip_SampleRootMotion, "SampleRootMotion").pops(16).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[1] + 4 * i, 0.5f);
    });
    reference_ = &fake(guest_addr::Pose_ApplyReference, "Pose_ApplyReference").pops(20);
  }
  FakeGuestFunction* sampled_ = nullptr;
  FakeGuestFunction* reference_ = nullptr;
};

TEST_F(ExtraElementTest, IntegerFrame) {
  EXPECT_EQ(call_this(AnimClip_GetExtraElement, kClip, 6u, 3u, kOut, 0u), 16);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(decode_->count(), 1u);
  EXPECT_EQ(decode_->call(0).args[0], kExtraBlock + 0x80);
  EXPECT_EQ(decode_->call(0).args[1], 32u);  // 40 limited to 32
  EXPECT_EQ(decode_->call(0).args[2], 6u);
  // Element 3 is bit 3 of the first word, 1 << 3 = 8.
  EXPECT_EQ(request_, (std::vector<uint32_t>{0x8, 0, 0, 0}));
  // An integer frame fills both frame words with 6, and the fourth word is 0 because element sets
  // pass no tag data.
  EXPECT_EQ(ctx_, (std::vector<uint32_t>{6, 6, 20, 0, 0, 20, 6}));
  EXPECT_EQ(floats_at(kOut, 8), (V{7, 7, 7, 7, 0, 0, 1, 0}));
  EXPECT_EQ(exact_->count(), 0u);
  // With root motion: its translation is taken out, the rotation stays.
  call_this(AnimClip_GetExtraElement, kClip, 6u, 3u, kOut, 0x4300u);
  EXPECT_EQ(exact_->call(0).args[0], 6u);
  EXPECT_EQ(exact_->call(0).args[2], 8u);
  // Of 0x4300 just the root motion bits 0x300 are handed on; 0x4000 belongs to the reference pose.
  EXPECT_EQ(exact_->call(0).args[3], 0x300u);
  EXPECT_EQ(floats_at(kOut, 8), (V{6, 6, 6, 6, 0, 0, 1, 0}));
  EXPECT_EQ(reference_->count(), 0u);  // no reference pose
  st32(kClip + AnimClip::kReferencePose, 0x40);
  call_this(AnimClip_GetExtraElement, kClip, 6u, 3u, kOut, 0x4000u);
  ASSERT_EQ(reference_->count(), 1u);
  // The reference offset counts from its own field at clip + 56.
  EXPECT_EQ(reference_->call(0).args[0], kClip + 56 + 0x40);
  EXPECT_EQ(reference_->call(0).args[1], kOut);
  EXPECT_EQ(reference_->call(0).args[2], kOut + 16);
  EXPECT_EQ(reference_->call(0).args[4], 1u);
  // 0x4000 has no root motion bit, so the count is still the one from the call before.
  EXPECT_EQ(exact_->count(), 1u);
}

TEST_F(ExtraElementTest, MissingElementsGiveTheNeutralPose) {
  // Element 32 lies inside the stored count of 40 but past the cap, and element 40 is past both.
  for (uint32_t element : {32u, 40u}) {
    // The nines show that all eight words of the pose are overwritten.
    put_floats(kOut, {9, 9, 9, 9, 9, 9, 9, 9});
    call_this(AnimClip_GetExtraElement, kClip, 6u, element, kOut, 0u);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(floats_at(kOut, 8), (V{0, 0, 0, 0, 0, 0, 0, 1}));
  }
  st16(kClip + AnimClip::kExtraCount, 0);
  call_this(AnimClip_GetExtraElement, kClip, 6u, 0u, kOut, 0x100u);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kOut, 8), (V{-1, -1, -1, -1, 0, 0, 0, 1}));  // root motion still taken out
  EXPECT_EQ(decode_->count(), 0u);
}

TEST_F(ExtraElementTest, FractionalPosition) {
  EXPECT_EQ(call_this(AnimClip_SampleExtraElement, kClip, std::bit_cast<uint32_t>(6.5f), 3u, kOut, 0x100u), 16);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(decode_time_->count(), 1u);
  EXPECT_EQ(decode_time_->call(0).arg_f32(2), 6.5f);
  EXPECT_EQ(ctx_, (std::vector<uint32_t>{6, 7, 20, 0, 0, 20, 6}));
  EXPECT_EQ(sampled_->call(0).arg_f32(0), 6.5f);
  EXPECT_EQ(sampled_->call(0).args[3], 0x100u);
  // The decoded 6 less the sampled root motion of 0.5 gives 5.5, and the rotation is as decoded.
  EXPECT_EQ(floats_at(kOut, 8), (V{5.5f, 5.5f, 5.5f, 5.5f, 1, 0, 0, 0}));
}

}  // namespace root_motion_fraction_test
