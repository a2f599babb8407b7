#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_track.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_lists.h"

namespace track_apply_pose_test {

constexpr uint32_t kTrack = 0x500000;
constexpr uint32_t kPackage = 0x510000;
constexpr uint32_t kRoot = 0x511000;
constexpr uint32_t kKeys = 0x520000;
constexpr uint32_t kClips = 0x530000;    // clip i at kClips + 0x1000 i
constexpr uint32_t kEntries = 0x538000;  // the clip entries PackageRef_Get108 answers
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kInstance = 0x541000;
constexpr uint32_t kMaskSource = 0x542000;
constexpr uint32_t kTarget = 0x550000;
constexpr uint32_t kNoId = 0xFFFFFFFFu;

uint32_t clip(uint32_t i) { return kClips + 0x1000 * i; }
uint32_t key(uint32_t i) { return kKeys + 28 * i; }
uint32_t entry(uint32_t i) { return kEntries + 32 * i; }
// The row the frame cache answers for clip i at frame f.
uint32_t row(uint32_t i, int32_t f) { return 0x600000 + 0x10000 * i + 0x100 * static_cast<uint32_t>(f); }
uint32_t scalar_row(int32_t f) { return 0x680000 + 0x100 * static_cast<uint32_t>(f); }

class TrackApplyPoseTest : public GuestTest {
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
    st32(kModel + 32, 0x0C000001);  // the model's typed ID
    st32(kModel + 260, kInstance);
    st32(kInstance + 60, kMaskSource);
    put_words(kMaskSource + 8, {0x0000FFFFu, 0xFFFFFFFFu, 0x1u, 0x0u});
    for (uint32_t i = 0; i < 2; ++i) {
      st32(key(i) + 0, kPackage);       // each key names its package
      st32(key(i) + 4, 0x0A000010 + i);  // and its clip's ID
      st32(entry(i) + 12, clip(i));
      st16(clip(i) + 14, 40);
      st32(clip(i) + 28, kNoId);  // no model-data ID of its own
      st32(clip(i) + 40, kNoId);  // no scalar clip
      st32(clip(i) + 44, kNoId);
    }
    key_range(0, 0, 20);
    key_range(1, 100, 130);
    fake(guest_addr::PackageRef_Get108, "Get108").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx == key(0) ? entry(0) : k.ecx == key(1) ? entry(1) : 0;
    });
    fake(guest_addr::BlendTrack_FindSegment, "FindSegment").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      stf32(k.args[0], fraction_);
      g.g_eax = 0;
    });
    pose_ = &fake(guest_addr::AnimClip_GetFramePose, "GetFramePose").pops(24).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = rows_ ? row(k.ecx == clip(0) ? 0 : 1, static_cast<int32_t>(k.args[0])) : 0;
    });
    scalars_ = &fake(guest_addr::AnimClip_GetFrameScalars, "GetFrameScalars").pops(8).does(
        [](GuestContext& g, const FakeCall& k) { g.g_eax = scalar_row(static_cast<int32_t>(k.args[0])); });
    auto capture = [this](GuestContext& g, const FakeCall& k) {
      block_ = words_at(k.args[1], 25);
      block_addr_ = k.args[1];
      inline_ref_ = words_at(k.args[1] + 80, 4);
      g.set_al(1);
    };
    single_ = &fake(guest_addr::ModelRig_BlendPose2, "ApplySingle").pops(24).does(capture);
    blend_ = &fake(guest_addr::TrackPose_ApplyBlend, "ApplyBlend").pops(24).does(capture);
    fake(guest_addr::PoseLayer_GetEasedWeight, "Weight").returns_st0(0.25);
    mask_and_ = &fake(guest_addr::BitMask128_And, "MaskAnd").pops(4).does([](GuestContext& g, const FakeCall& k) {
      for (uint32_t w = 0; w < 4; ++w) st32(k.ecx + 4 * w, ld32(k.ecx + 4 * w) & ld32(k.args[0] + 4 * w));
      g.g_eax = k.ecx;
    });
    post_ = &fake(guest_addr::ModelRig_ScaleChannels, "PostApply").pops(4);
  }
  void key_range(uint32_t i, int16_t first, int16_t last) {
    st16(key(i) + 24, static_cast<uint16_t>(first));
    st16(key(i) + 26, static_cast<uint16_t>(last));
  }
  int apply(bool use_weight = false) {
    return call_this(BlendTrack_ApplyPose, kTrack, kModel, 0xDEADu, kTarget, use_weight ? 1u : 0u);
  }
  std::vector<uint32_t> words_at(uint32_t a, uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(ld32(a + 4 * i));
    return v;
  }
  float block_float(uint32_t offset) { return std::bit_cast<float>(block_[offset / 4]); }
  float fraction_ = 0.0f;
  bool rows_ = true;
  std::vector<uint32_t> block_, inline_ref_;
  uint32_t block_addr_ = 0;
  FakeGuestFunction *pose_ = nullptr, *scalars_ = nullptr, *single_ = nullptr, *blend_ = nullptr,
                    *mask_and_ = nullptr, *post_ = nullptr;
};

// One key at a whole frame: the single-key routine gets the target, the block and open masks;
// the rows of both frames are the one row, the root's own model reference, full weight.
TEST_F(TrackApplyPoseTest, OneKeyAtAWholeFrame) {
  stf32(kTrack + 40, 0.5f);  // frame 10 of key 0's 20
  EXPECT_EQ(apply(), 16);
  ASSERT_EQ(single_->count(), 1u);
  EXPECT_EQ(blend_->count(), 0u);
  const FakeCall& k = single_->call(0);
  EXPECT_EQ(k.ecx, kInstance);
  EXPECT_EQ(k.args[0], kTarget);
  EXPECT_EQ(k.args[2], 0xFFFFFFFFu);
  EXPECT_EQ(k.args[5], 0xFFFFFFFFu);
  ASSERT_EQ(pose_->count(), 1u);
  EXPECT_EQ(pose_->call(0).args[0], 10u);
  EXPECT_EQ(block_[0], row(0, 10));
  EXPECT_EQ(block_[1], row(0, 10));
  EXPECT_EQ(block_[2], 0u);  // no second key
  EXPECT_EQ(block_[4], clip(0));
  EXPECT_EQ(block_float(64), 0.0f);
  EXPECT_EQ(block_float(72), 1.0f);
  EXPECT_EQ(block_float(76), 0.0f);
  EXPECT_EQ(block_[24], kRoot + 132);
  EXPECT_EQ(ld32(guest_data::PoseUpdateFlags) & 0xC000u, 0xC000u);
  EXPECT_EQ(post_->count(), 0u);
}

// Two keys between frames: both keys' rows at their frame and the next, their fractions, the
// track's eased weight and the blend fraction; a clip with a model-data ID of its own points the
// block at an inline reference {track's package, that ID, unresolved}.
TEST_F(TrackApplyPoseTest, TwoKeysBetweenFrames) {
  fraction_ = 0.5f;
  // Key 0: 10.5 of its 20 frames (remainder 2.5 by 4: kept); key 1: 15.75 of its 30, whose
  // remainder 3.75 is above 3: 15.75 - 3.75 + 0.5 = 12.5, frame 112 and a half.
  stf32(kTrack + 40, 0.525f);
  st32(clip(1) + 28, 0x0C000042);
  EXPECT_EQ(apply(true), 16);
  ASSERT_EQ(blend_->count(), 1u);
  EXPECT_EQ(single_->count(), 0u);
  EXPECT_EQ(block_[0], row(0, 10));
  EXPECT_EQ(block_[1], row(0, 11));
  EXPECT_EQ(block_[2], row(1, 112));
  EXPECT_EQ(block_[3], row(1, 113));
  EXPECT_EQ(block_[4], clip(0));
  EXPECT_EQ(block_[6], clip(1));
  EXPECT_FLOAT_EQ(block_float(64), 0.5f);
  EXPECT_FLOAT_EQ(block_float(68), 0.5f);
  EXPECT_FLOAT_EQ(block_float(72), 0.25f);
  EXPECT_FLOAT_EQ(block_float(76), 0.5f);
  EXPECT_EQ(block_[24], block_addr_ + 80);
  EXPECT_EQ(inline_ref_, (std::vector<uint32_t>{kPackage, 0x0C000042u, 0xFFFFFFFFu, 0u}));
}

// The model's pose flags: a single clip forces one key and no blend; whole frames drop the
// fraction and the second row; the instance's masks limit the request; the post-apply step.
TEST_F(TrackApplyPoseTest, PoseFlags) {
  fraction_ = 0.5f;
  stf32(kTrack + 40, 0.525f);
  st8(kModel + 283, 0x4 | 0x2 | 0x80 | 0x8);
  EXPECT_EQ(apply(), 16);
  ASSERT_EQ(single_->count(), 1u);
  EXPECT_EQ(block_[0], row(0, 10));
  EXPECT_EQ(block_[1], row(0, 10));
  EXPECT_EQ(block_float(64), 0.0f);
  EXPECT_EQ(block_float(76), 0.0f);
  ASSERT_EQ(mask_and_->count(), 1u);
  EXPECT_EQ(mask_and_->call(0).args[0], kMaskSource + 8);
  const FakeCall& k = single_->call(0);
  EXPECT_EQ((std::vector<uint32_t>{k.args[2], k.args[3], k.args[4], k.args[5]}),
            (std::vector<uint32_t>{0x0000FFFFu, 0xFFFFFFFFu, 0x1u, 0x0u}));
  EXPECT_EQ(pose_->call(0).args[2], 0x0000FFFFu);
  ASSERT_EQ(post_->count(), 1u);
  EXPECT_EQ(post_->call(0).ecx, kInstance);
  EXPECT_EQ(post_->call(0).args[0], 0u);
}

// The second frame at the end of a key's range wraps to its start for a looping track and stays
// on the last frame otherwise.
TEST_F(TrackApplyPoseTest, NextFrameAtTheEnd) {
  stf32(guest_data::Float_33AA9C, 3.9f);  // 19.6 keeps its remainder 3.6
  for (bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    pose_->clear();
    st32(kTrack + 32, loop ? 0x1u : 0u);
    stf32(kTrack + 40, 0.98f);  // 19.6 of 20: frame 19
    EXPECT_EQ(apply(), 16);
    ASSERT_EQ(pose_->count(), 2u);
    EXPECT_EQ(pose_->call(1).args[0], loop ? 0u : 19u);
  }
}

// Nothing is applied without a first key, a model ID, an instance, a package root, a clip or a row.
TEST_F(TrackApplyPoseTest, NothingAppliedWhenSomethingIsMissing) {
  stf32(kTrack + 40, 0.5f);
  struct Case {
    const char* what;
    uint32_t address;
    uint32_t value;
  };
  for (const Case& m : {Case{"first key", key(0) + 4, kNoId}, Case{"model ID", kModel + 32, kNoId},
                        Case{"instance", kModel + 260, 0u}, Case{"package root", kPackage + 36, 0u},
                        Case{"clip", entry(0) + 12, 0u}}) {
    SCOPED_TRACE(m.what);
    const uint32_t saved = ld32(m.address);
    st32(m.address, m.value);
    EXPECT_EQ(apply(), 16);
    EXPECT_EQ(single_->count() + blend_->count(), 0u);
    st32(m.address, saved);
  }
  rows_ = false;
  EXPECT_EQ(apply(), 16);
  EXPECT_EQ(single_->count() + blend_->count(), 0u);
}

// A clip naming a scalar clip through its key's own root: the scalar rows at the frame and the
// next go into the block with the scalar clip.
TEST_F(TrackApplyPoseTest, ScalarRowsOfANamedScalarClip) {
  constexpr uint32_t kScalarClip = 0x570000;
  st32(clip(0) + 44, 0x0B000007);  // low half 7 differs from +24's high half 0
  auto& get_root = fake(guest_addr::TrackKey_GetRoot, "GetRoot").pops(4).returns(0x560000);
  auto& find = fake(guest_addr::DataPackage_FindObject32, "FindClip").pops(4).returns(kScalarClip);
  stf32(kTrack + 40, 0.525f);  // 10.5: a second frame
  EXPECT_EQ(apply(), 16);
  ASSERT_EQ(get_root.count(), 1u);
  EXPECT_EQ(get_root.call(0).ecx, key(0));
  EXPECT_EQ(get_root.call(0).args[0], kRoot);
  ASSERT_EQ(find.count(), 1u);
  EXPECT_EQ(find.call(0).ecx, 0x560000u);
  EXPECT_EQ(find.call(0).args[0], 0x0B000007u);
  ASSERT_EQ(scalars_->count(), 2u);
  EXPECT_EQ(scalars_->call(0).ecx, kScalarClip);
  EXPECT_EQ(block_[8], scalar_row(10));
  EXPECT_EQ(block_[9], scalar_row(11));
  EXPECT_EQ(block_[12], kScalarClip);
  // A scalar ID whose low half equals +24's high half names none.
  scalars_->clear();
  st32(clip(0) + 24, 0x00070000);
  EXPECT_EQ(apply(), 16);
  EXPECT_EQ(scalars_->count(), 0u);
}

// The frame keys: each key whose range holds the current frame has its clip's scalar rows handed
// to the instance's scalar-row routine; keys outside the range and keys without a clip are skipped.
TEST_F(TrackApplyPoseTest, FrameKeysInRangeApplyTheirScalarRows) {
  constexpr uint32_t kClipTable = kRoot + 108;
  st32(kClipTable + 4, 0x100 - 4);  // entries at kRoot + 108 + 0x100
  const uint32_t entries = kClipTable + 0x100;
  st32(entries + 32 * 3 + 12, clip(1));
  st16(kTrack + BlendTrack::kFrameSpan, 20);
  st16(kTrack + BlendTrack::kKeyIndex, 0);
  st8(kTrack + BlendTrack::kFrameKeyCount, 3);
  stf32(kTrack + 40, 0.5f);  // frame 10
  for (uint32_t i = 0; i < 3; ++i) {
    st32(key(i) + 0, 0);  // the track's root
    st32(key(i) + 4, 0x0A000030 + i);
    st32(key(i) + 16, i == 2 ? 0x0A000099u : kNoId);
  }
  key_range(0, 5, 15);
  key_range(1, 11, 15);  // out of range
  key_range(2, 10, 10);
  auto& find = fake(guest_addr::IdTable_Find, "IdTable_Find").does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = k.args[0] == 0x0A000030u ? 3u : 0xFFFFFFFFu;
  });
  std::vector<std::vector<uint32_t>> blocks;
  auto& rows = fake(guest_addr::ModelRig_BlendChannels2, "ScalarRows").pops(12).does(
      [&](GuestContext&, const FakeCall& k) {
        blocks.push_back(words_at(k.args[1], 5));
        EXPECT_EQ(k.ecx, kInstance);
        EXPECT_EQ(k.args[0], kTarget);
        EXPECT_EQ(k.args[2], 0u);
      });
  EXPECT_EQ(call_this(BlendTrack_ApplyFrameKeys, kTrack, kModel, kTarget, 0u), 12);
  ASSERT_EQ(find.count(), 2u);  // keys 0 and 2; the cache of key 2 is its lookup ID
  EXPECT_EQ(find.call(0).args[1], kClipTable);
  EXPECT_EQ(find.call(1).args[0], 0x0A000099u);
  ASSERT_EQ(rows.count(), 1u);  // key 2 has no clip
  EXPECT_EQ(blocks[0], (std::vector<uint32_t>{scalar_row(10), scalar_row(10), key(0), 0u, 0x3F800000u}));
}

}  // namespace track_apply_pose_test
