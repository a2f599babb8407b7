/*
 * Checks pose blending, channel sampling and root motion on guest memory built by hand, with fakes
 * for the slerp, the items' virtual methods and the animation lookups. A sample is 32 bytes, four
 * position lanes and then four rotation lanes, and the tests give them simple numbers so that a
 * blend can be worked out by hand. The base fixture supplies the pose buffers, the level of detail
 * entry and a helper that fills a channel. The motion fixture adds the chain from an item to its
 * animation's frames, and its tests change one link of that chain at a time.
 */
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/animated_model.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"

namespace pose_blending_test {

constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kInstance = 0x510000;
constexpr uint32_t kLod = 0x520000;
constexpr uint32_t kAccum = 0x530000;
constexpr uint32_t kChannelPose = 0x532000;
constexpr uint32_t kPose = 0x540000;
constexpr uint32_t kItems = 0x550000;  // item k at kItems + 0x200 k
constexpr uint32_t kItemVtable = 0x560000;
constexpr uint32_t kSample = 0x561000;  // slot 10
constexpr uint32_t kDescribe = 0x562000;  // slot 0
constexpr uint32_t kOut = 0x570000;

// Within a channel the head link is at +0, the tail link at +4, the weight at +12 and the four
// mask words from +16 on.
constexpr uint32_t channel(uint32_t i) { return kModel + 284 + 32 * i; }
constexpr uint32_t item(uint32_t k) { return kItems + 0x200 * k; }

// The four position lanes of a sample, all p.
void put_floats_static(uint32_t at, float p) {
  // Only the first 16 bytes are written; the rotation lanes keep what they held.
  for (uint32_t n = 0; n < 4; ++n) stf32(at + 4 * n, p);
}

// The slerp stand-in: out = q0 + (q1 - q0) x t lane by lane (enough to see which records meet).
void lerp_quat(GuestContext&, const FakeCall& k) {
  // The factor is passed as the raw bits of a float in the third argument word.
  float t = k.arg_f32(2);
  for (uint32_t n = 0; n < 4; ++n) {
    float a = ldf32(k.ecx + 4 * n);
    float b = ldf32(k.args[1] + 4 * n);
    stf32(k.args[0] + 4 * n, a + (b - a) * t);
  }
}

class PoseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    // These two globals hold pointers to the pose buffers, so the code reads the address first and
    // then indexes by bone.
    st32(guest_data::PoseAccum, kAccum);
    st32(guest_data::PoseChannel, kChannelPose);
    st32(kModel + AnimatedModel::kInstance, kInstance);
    // The instance points to its level of detail entry, whose mask words start at +8.
    st32(kInstance + 60, kLod);
    slerp_ = &fake(guest_addr::QuatSlerp, "QuatSlerp").pops(12).does(lerp_quat);
    // The vtable has room for both methods, but a test that reaches one of them has to install its
    // fake first.
    put_vtable(kItemVtable, {kDescribe, 0, 0, 0, 0, 0, 0, 0, 0, 0, kSample});
    st8(kModel + AnimatedModel::kSlotsInUse, 1);
  }
  void put_sample(uint32_t at, float p, float q) {
    put_floats(at, {p, p, p, p, q, q, q, q});
  }
  // Channel i with weight w, masks and one head item k.
  void put_channel(uint32_t i, float w, uint32_t mask0, int k) {
    stf32(channel(i) + 12, w);
    // Only the first mask word can be set, which covers bones 0 to 31. Bit 0 is the root bone,
    // without which a channel takes no part in sampling or root motion.
    put_words(channel(i) + 16, {mask0, 0, 0, 0});
    // A negative k makes a channel without items; its weight and masks are set all the same.
    if (k >= 0) {
      uint32_t it = item(static_cast<uint32_t>(k));
      st32(it, kItemVtable);
      put_words(it + 4, {0, 0});
      // A single item is head and tail at once. The link points at +4, and the code subtracts 4 to
      // get back to the item.
      put_words(channel(i), {it + 4, it + 4});
    } else {
      put_words(channel(i), {0, 0});
    }
  }
  FakeGuestFunction* slerp_ = nullptr;
};

TEST_F(PoseTest, BlendUsesTheChannelMasksOrEveryBoneAndTheLodMasksWhenAsked) {
  struct Case {
    const char* name;
    std::vector<uint32_t> masks;
    uint8_t lod_code;
    std::vector<uint32_t> lod_masks;
    std::vector<uint32_t> blended;  // bones 0..39 that change
  };
  // Bone i is bit i & 31 of word i >> 5, so {0x5, 0x2} means bones 0, 2 and 32 + 1 = 33. Codes
  // 0x83 and 0x80 bring in the level of detail's masks. Empty channel masks are first widened to
  // every bone and then narrowed, so {0x8, 0x1} leaves 3 and 32; in the last row 0x5 & 0x4 leaves
  // bone 2.
  const Case cases[] = {
      {"empty masks: every bone", {0, 0, 0, 0}, 0, {0x1, 0, 0, 0}, {}},
      {"masks", {0x5, 0x2, 0, 0}, 0x01, {0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, {0, 2, 33}},
      {"empty masks, lod", {0, 0, 0, 0}, 0x83, {0x8, 0x1, 0, 0}, {3, 32}},
      {"masks and lod", {0x5, 0x2, 0, 0}, 0x80, {0x4, 0xFFFFFFFF, 0, 0}, {2, 33}},
  };
  for (const Case& k : cases) {
    // Forty bones reach into the second mask word, so the step from bone 31 to bone 32 is covered
    // too.
    for (uint32_t i = 0; i < 40; ++i) {
      put_sample(kAccum + 32 * i, 1.0f, 0.0f);
      put_sample(kChannelPose + 32 * i, 3.0f, 1.0f);
    }
    stf32(channel(0) + 12, 0.25f);
    for (uint32_t n = 0; n < 4; ++n) {
      st32(channel(0) + 16 + 4 * n, k.masks[n]);
      st32(kLod + 8 + 4 * n, k.lod_masks[n]);
    }
    st8(kModel + AnimatedModel::kLevel, k.lod_code);
    EXPECT_EQ(call_this(AnimatedModel_BlendPoseBuffers, kModel, channel(0), 40u), 8) << k.name;
    std::vector<uint32_t> changed;
    for (uint32_t i = 0; i < 40; ++i) {
      float p = ldf32(kAccum + 32 * i);
      if (p != 1.0f) {
        changed.push_back(i);
        // At weight 0.25 the positions become 1 + (3 - 1) x 0.25 = 1.5 and the rotation lanes 0 +
        // (1 - 0) x 0.25 = 0.25.
        EXPECT_EQ(floats_at(kAccum + 32 * i, 8),
                  (std::vector<float>{1.5f, 1.5f, 1.5f, 1.5f, 0.25f, 0.25f, 0.25f, 0.25f}));
      }
    }
    // The first row's list is left empty in the table and filled here with bones 0 to 39.
    std::vector<uint32_t> want = k.blended;
    if (std::string(k.name) == "empty masks: every bone")
      for (uint32_t i = 0; i < 40; ++i) want.push_back(i);
    EXPECT_EQ(changed, want) << k.name;
    // The widening and narrowing work on a local copy, because the channel needs its own masks
    // again for the next blend.
    EXPECT_EQ(ld32(channel(0) + 16), k.masks[0]);  // the channel's masks are not changed
  }
}

// Blending a channel's pose has no weight threshold, unlike sampling: at weight 0 the slerp is
// still called, once for the bone.
TEST_F(PoseTest, BlendAtWeightZeroKeepsPositionsAndSlerpsAtZero) {
  put_sample(kAccum, 1.0f, 0.5f);
  put_sample(kChannelPose, 3.0f, 1.0f);
  stf32(channel(0) + 12, 0.0f);
  call_this(AnimatedModel_BlendPoseBuffers, kModel, channel(0), 1u);
  EXPECT_EQ(floats_at(kAccum, 8), (std::vector<float>{1, 1, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f}));
  ASSERT_EQ(slerp_->count(), 1u);
  EXPECT_EQ(slerp_->call(0).ecx, kAccum + 16);
  EXPECT_EQ(slerp_->call(0).args[1], kChannelPose + 16);
  // The argument is compared as a word; 0.0f has all bits zero.
  EXPECT_EQ(slerp_->call(0).args[2], 0u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(PoseTest, SampleWithoutContributingChannelsLeavesEmptySamples) {
  st8(kModel + AnimatedModel::kSlotsInUse, 3);
  put_channel(0, 0.5f, 0x0, 1);      // root bone not in its masks
  put_channel(1, 0.0005f, 0x1, 2);   // below the threshold
  put_channel(2, 1.0f, 0x1, -1);     // no item
  // The nines show that the records are emptied even though no channel contributes.
  put_sample(kPose, 9.0f, 9.0f);
  put_sample(kPose + 32, 9.0f, 9.0f);
  auto& sample = fake(kSample, "sample").pops(16);
  EXPECT_EQ(call_this(AnimatedModel_SampleChannels, kModel, kPose, 0u, 0u, 2u), 16);
  // 2 is the answer kept when no item was sampled. Only the low byte is set by the call, so only
  // that is compared.
  EXPECT_EQ(c.al(), 2u);
  EXPECT_EQ(sample.count(), 0u);
  for (uint32_t j = 0; j < 2; ++j)
    EXPECT_EQ(floats_at(kPose + 32 * j, 8), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(PoseTest, SampleCopiesTheFirstChannelAndLayersTheLaterOnes) {
  st8(kModel + AnimatedModel::kSlotsInUse, 3);
  // The level byte goes to the item whole, high bit included, as its fourth argument.
  st8(kModel + AnimatedModel::kLevel, 0x85);
  put_channel(0, 0.5f, 0x1, 1);
  put_channel(1, 0.001f, 0x3, 2);  // exactly the threshold: contributes
  // A NaN weight is not less than the threshold, so it passes that test; the missing root bone is
  // what keeps this channel out.
  put_channel(2, std::numeric_limits<float>::quiet_NaN(), 0x0, 3);
  // The fake writes positions only. Item 1 gives 2 and item 2 gives 6, so the blend shows which
  // was the base and which was layered over it.
  auto& sample = fake(kSample, "sample").pops(16).does([](GuestContext& g, const FakeCall& k) {
    float p = k.ecx == item(1) ? 2.0f : 6.0f;
    for (uint32_t j = 0; j < 2; ++j) {
      put_floats_static(k.args[0] + 32 * j, p);
    }
    // The upper bytes of the first answer must be dropped, leaving 7, and the second item's 0x99
    // must not replace it.
    g.g_eax = k.ecx == item(1) ? 0x12345607u : 0x99u;
  });
  EXPECT_EQ(call_this(AnimatedModel_SampleChannels, kModel, kPose, 0xF1u, 0xEEu, 2u), 16);
  EXPECT_EQ(c.al(), 7u);  // the first item's answer
  ASSERT_EQ(sample.count(), 2u);
  EXPECT_EQ(sample.call(0).ecx, item(1));
  EXPECT_EQ(sample.call(0).args[0], kPose);
  EXPECT_EQ(sample.call(0).args[1], 0xF1u);
  EXPECT_EQ(sample.call(0).args[2], 0xEEu);
  EXPECT_EQ(sample.call(0).args[3], 0x85u);
  EXPECT_NE(sample.call(1).args[0], kPose);  // the temporary
  // 2 + (6 - 2) x 0.001 in single precision.
  float p = 2.0f + (6.0f - 2.0f) * 0.001f;
  for (uint32_t j = 0; j < 2; ++j)
    EXPECT_EQ(floats_at(kPose + 32 * j, 4), (std::vector<float>(4, p)));
  // One slerp for each of the two bones of the second channel; the first channel writes straight
  // into the pose and needs none.
  EXPECT_EQ(slerp_->count(), 2u);
  EXPECT_EQ(c.g_esp, kStackTop);
}

// A count above the title's two temporary records does not write past the temporary.
TEST_F(PoseTest, SampleWithALargerCountKeepsTheGuestStackIntact) {
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  put_channel(0, 0.5f, 0x1, 1);
  put_channel(1, 0.5f, 0x1, 2);
  uint32_t guard = kStackTop - 0x400;
  st32(guard, 0xC0DEC0DE);
  // The item writes eight records, 256 bytes, into whatever buffer it is given. For the second
  // channel that is the temporary, which has to be 8 x 32 bytes plus 16 for the slerp's output.
  fake(kSample, "sample").pops(16).returns(1).does([](GuestContext&, const FakeCall& k) {
    for (uint32_t j = 0; j < 8; ++j) put_floats_static(k.args[0] + 32 * j, 1.0f);
  });
  call_this(AnimatedModel_SampleChannels, kModel, kPose, 0u, 0u, 8u);
  EXPECT_EQ(ld32(guard), 0xC0DEC0DEu);
  // All eight bones of the second channel are blended, not just the first two.
  EXPECT_EQ(slerp_->count(), 8u);
}

// Adds what root motion needs for channel 0: a descriptor that passes the class test, a package
// with its root, an animation reference, and fakes that resolve it and sample a frame.
class MotionTest : public PoseTest {
 protected:
  void SetUp() override {
    PoseTest::SetUp();
    put_channel(0, 0.5f, 0x1, 1);
    describe_ = &fake(kDescribe, "describe").returns(0x580000);
    // The descriptor leads through its first word to the clip layer's descriptor, which ends the
    // chain with 0, so the item passes as a clip layer.
    put_words(0x580000, {guest_data::ClipPoseLayer_TypeDescriptor});
    st32(guest_data::ClipPoseLayer_TypeDescriptor, 0);
    st32(kModel + 28, 0x590000);
    st32(0x590000 + 36, 0x5A0000);
    st32(item(1) + 92, 0x5B0000);
    // The item has a table of references at +92 and a 16-bit index at +108. A reference is 28
    // bytes, so index 2 selects 0x5B0000 + 56.
    st16(item(1) + 108, 2);
    root_ = &fake(guest_addr::TrackKey_GetRoot, "AnimRef_Root").pops(4).returns(0x5C0000);
    clip_ = &fake(guest_addr::TrackKey_GetClip, "AnimRef_Resolve")
                 .pops(4)
                 .does([](GuestContext& g, const FakeCall&) { g.g_eax = 0x5D0000; });
    // The frame count is a 16-bit value at +14; ten frames make 9 the last one.
    st16(0x5D0000 + 14, 10);
    frame_ = &fake(guest_addr::AnimClip_GetRootMotion, "SampleFrame")
                 .pops(16)
                 .does([](GuestContext&, const FakeCall& k) {
                   // Frame 0: position 1, rotation identity; the last frame: position 4 and a
                   // quarter turn about z.
                   if (k.args[0] == 0) {
                     put_floats_static(k.args[1], 1.0f);
                     for (uint32_t n = 0; n < 3; ++n) stf32(k.args[1] + 16 + 4 * n, 0.0f);
                     stf32(k.args[1] + 28, 1.0f);
                   } else {
                     put_floats_static(k.args[1], 4.0f);
                     stf32(k.args[1] + 16, 0.0f);
                     stf32(k.args[1] + 20, 0.0f);
                     // 0.6 and 0.8 form a unit rotation, since 0.36 + 0.64 = 1.
                     stf32(k.args[1] + 24, 0.6f);
                     stf32(k.args[1] + 28, 0.8f);
                   }
                 });
  }
  FakeGuestFunction* describe_ = nullptr;
  FakeGuestFunction* root_ = nullptr;
  FakeGuestFunction* clip_ = nullptr;
  FakeGuestFunction* frame_ = nullptr;
};

TEST_F(MotionTest, OneChannelGivesTheMoveAndTurnFromFirstToLastFrame) {
  EXPECT_EQ(call_this(AnimatedModel_GetChannelMotion, kModel, kOut), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(root_->call(0).ecx, 0x5B0000u + 56);
  EXPECT_EQ(root_->call(0).args[0], 0x5A0000u);
  // The root that the first lookup returns, not the package's own, is passed on to resolve the
  // animation.
  EXPECT_EQ(clip_->call(0).args[0], 0x5C0000u);
  ASSERT_EQ(frame_->count(), 2u);
  EXPECT_EQ(frame_->call(0).ecx, 0x5D0000u);
  EXPECT_EQ(frame_->call(1).args[0], 9u);
  EXPECT_EQ(frame_->call(0).args[2], 4u);
  EXPECT_EQ(frame_->call(0).args[3], 0x3F00u);
  // Position is 4 - 1 = 3. The start rotation is the identity, so end times its conjugate is the
  // end rotation itself. The channel's weight of 0.5 has no effect, because the first contribution
  // is copied and not blended.
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{3, 3, 3, 3, 0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(MotionTest, OneFrameAnimationGivesNoMoveAndTheSquaredNorm) {
  // With one frame the last index is 1 - 1 = 0, so start and end are the same frame.
  st16(0x5D0000 + 14, 1);
  frame_->does([](GuestContext&, const FakeCall& k) {
    put_floats_static(k.args[1], 2.0f);
    stf32(k.args[1] + 16, 0.0f);
    stf32(k.args[1] + 20, 0.0f);
    stf32(k.args[1] + 24, 0.6f);
    stf32(k.args[1] + 28, 0.8f);
  });
  call_this(AnimatedModel_GetChannelMotion, kModel, kOut);
  EXPECT_EQ(frame_->call(1).args[0], 0u);
  std::vector<float> got = floats_at(kOut, 8);
  EXPECT_EQ(std::vector<float>(got.begin(), got.begin() + 4), std::vector<float>(4, 0.0f));
  EXPECT_EQ(got[4], 0.0f);
  EXPECT_EQ(got[5], 0.0f);
  // The expected values are written as the products the code forms, so that they round the same
  // way. In exact numbers they are 0 and 0.64 + 0.36 = 1.
  EXPECT_EQ(got[6], 0.8f * -0.6f + 0.6f * 0.8f);
  EXPECT_EQ(got[7], 0.8f * 0.8f - 0.6f * -0.6f);
}

TEST_F(MotionTest, ClassTestAndUnresolvedReferences) {
  // Not a clip layer: skipped; empty sample, AL = 1.
  describe_->returns(0x581000);
  st32(0x581000, 0);
  // The nines show that the output is emptied before the channels are looked at.
  put_floats(kOut, {9, 9, 9, 9, 9, 9, 9, 9});
  call_this(AnimatedModel_GetChannelMotion, kModel, kOut);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(root_->count(), 0u);
  // A reference that does not resolve: AL = 0, even with another channel contributing.
  describe_->returns(0x580000);
  st8(kModel + AnimatedModel::kSlotsInUse, 2);
  put_channel(1, 0.5f, 0x1, 2);
  st32(item(2) + 92, 0x5B0000);
  int n = 0;
  // The first channel resolves and the second does not. The counter lives in the test and is
  // captured by reference, so it has to outlast the call below.
  clip_->does([&n](GuestContext& g, const FakeCall&) { g.g_eax = n++ == 0 ? 0x5D0000u : 0u; });
  call_this(AnimatedModel_GetChannelMotion, kModel, kOut);
  EXPECT_EQ(c.al(), 0u);
  // The unresolved channel is left out of the blend and only clears the answer, so the motion is
  // that of channel 0 alone: 4 - 1 = 3.
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{3, 3, 3, 3}));
}

}  // namespace pose_blending_test
