// The model rig's float channels, bind pose and pose blending. Inexact values were worked out
// apart from the code, every float step as the exact result rounded to single precision.
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace model_rig_pose_test {

constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kEntry = 0x520000;
constexpr uint32_t kDef = 0x521000;
constexpr uint32_t kAnimEntry = 0x522000;
constexpr uint32_t kAnimDef = 0x523000;
constexpr uint32_t kAnimRef = 0x524000;
constexpr uint32_t kBlend = 0x530000;
constexpr uint32_t kChannels = 0x540000;
constexpr uint32_t kOwner = 0x550000;
constexpr uint32_t kPose = 0x551000;
constexpr uint32_t kHeader = 0x560000;
// Key pose data of source s at kData + 0x1000 s; its channel header at kChannelHeader + 0x100 s.
constexpr uint32_t kData = 0x570000;
constexpr uint32_t kChannelHeaders = 0x580000;

float fl(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

uint32_t data(uint32_t s) { return kData + 0x1000 * s; }

class ModelRigPoseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kEntry + RigPackageRef::kEntryRecord, kDef);
    st32(kAnimEntry + RigPackageRef::kEntryRecord, kAnimDef);
    st32(kRig + ModelRig::kChannels, kChannels);
    st32(kOwner + RigPose::kEntries, kPose);
    get_ =
        &fake(guest_addr::PackageRef_Get116, "Get116").does([](GuestContext& g, const FakeCall&) {
          g.g_eax = g.g_ecx == kRig + ModelRig::kModelRef ? kEntry
                    : g.g_ecx == kAnimRef                 ? kAnimEntry
                                                          : 0;
        });
    // Channel sources: source s has (s + 1) rotation and s extra blocks, so its channels start
    // (2 s + 6) blocks into its data.
    for (uint32_t s = 0; s < 4; ++s) {
      st32(kBlend + AnimBlend::kChannelData + 4 * s, data(s));
      st32(kBlend + AnimBlend::kChannelHeader + 4 * s, kChannelHeaders + 0x100 * s);
      st8(kChannelHeaders + 0x100 * s + AnimHeader::kRotationBlocks, static_cast<uint8_t>(s + 1));
      st8(kChannelHeaders + 0x100 * s + AnimHeader::kExtraBlocks, static_cast<uint8_t>(s));
    }
  }
  void put_channel(uint32_t s, uint32_t j, float v) {
    stf32(data(s) + 16 * (2 * s + 6) + 4 * j, v);
  }
  void set_counts(uint32_t channels) { st32(kDef + ModelDef::kChannelCount, channels); }
  FakeGuestFunction* get_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Float channels
// ---------------------------------------------------------------------------------------------

TEST_F(ModelRigPoseTest, BlendChannels2) {
  struct Case {
    uint32_t s0, s1, w, strength, prev, out;
  };
  const Case cases[] = {
      {0x3DCCCCCDu, 0x3F333333u, 0x3E99999Au, 0x3F19999Au, 0x3F666666u, 0x3F072B02u},
      {0xC0200000u, 0x3FA00000u, 0x3F4CCCCDu, 0x3EB33333u, 0x40800000u, 0x40319999u},
      // strength 1: the sources' blend alone; 1 + (3 - 1) 0.25
      {0x3F800000u, 0x40400000u, 0x3E800000u, 0x3F800000u, 0x7FC00000u, 0x3FC00000u},
      // weight 0 and below: source 1 ignored; strength 0 keeps the previous value
      {0x3F800000u, 0x7FC00000u, 0x00000000u, 0x3F800000u, 0x40A00000u, 0x3F800000u},
      {0x3F800000u, 0x7FC00000u, 0xBF000000u, 0x00000000u, 0x40A00000u, 0x40A00000u},
  };
  for (const auto& k : cases) {
    put_channel(0, 1, fl(k.s0));
    put_channel(1, 1, fl(k.s1));
    st32(kBlend + AnimBlend::kWeight01, k.w);
    st32(kBlend + AnimBlend::kStrength, k.strength);
    st32(kChannels + 4, k.prev);
    st32(kChannels + 8, 0x12345678u);
    set_counts(2);
    EXPECT_EQ(call_this(ModelRig_BlendChannels2, kRig, 0u, kBlend, 0u), 12);
    EXPECT_EQ(ld32(kChannels + 4), k.out) << std::hex << k.s0;
    EXPECT_EQ(ld32(kChannels + 8), 0x12345678u) << "only W channels";
  }
}

// A ModelDef given by the caller is used as it is (W = 0: nothing written, nothing resolved).
TEST_F(ModelRigPoseTest, BlendChannels2WithTheCallersModel) {
  put_channel(0, 0, 7.0f);
  st32(kBlend + AnimBlend::kStrength, 0x3F800000u);
  st32(kAnimDef + ModelDef::kChannelCount, 1);
  call_this(ModelRig_BlendChannels2, kRig, 0u, kBlend, kAnimDef);
  EXPECT_EQ(ldf32(kChannels), 7.0f);
  st32(kAnimDef + ModelDef::kChannelCount, 0);
  stf32(kChannels, 1.0f);
  call_this(ModelRig_BlendChannels2, kRig, 0u, kBlend, kAnimDef);
  EXPECT_EQ(ldf32(kChannels), 1.0f);
  EXPECT_EQ(get_->count(), 0u);
  // Resolved by the rig: no model, nothing.
  get_->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  set_counts(1);
  call_this(ModelRig_BlendChannels2, kRig, 0u, kBlend, 0u);
  EXPECT_EQ(ldf32(kChannels), 1.0f);
}

TEST_F(ModelRigPoseTest, BlendChannels4) {
  set_counts(1);
  put_channel(0, 0, fl(0x3DCCCCCDu));
  put_channel(1, 0, fl(0x3F333333u));
  put_channel(2, 0, fl(0x3E99999Au));
  put_channel(3, 0, fl(0x3F666666u));
  put_words(kBlend + AnimBlend::kWeight01, {0x3E99999Au, 0x3EE66666u, 0x3E4CCCCDu, 0x3F19999Au});
  stf32(kChannels, 0.5f);
  EXPECT_EQ(call_this(ModelRig_BlendChannels4, kRig, 0u, kBlend), 8);
  EXPECT_EQ(ld32(kChannels), 0x3EFB4A23u);
}

// A pair weight of 0 reads only the first pair's values (sources 2 and 3 hold NaN here).
TEST_F(ModelRigPoseTest, BlendChannels4FirstPairOnly) {
  set_counts(1);
  put_channel(0, 0, 1.0f);
  put_channel(1, 0, 3.0f);
  put_channel(2, 0, fl(0x7FC00000u));
  put_channel(3, 0, fl(0x7FC00000u));
  put_words(kBlend + AnimBlend::kWeight01, {0x3E800000u, 0x3F000000u, 0x3F800000u, 0});
  call_this(ModelRig_BlendChannels4, kRig, 0u, kBlend);
  EXPECT_EQ(ldf32(kChannels), 1.5f);
}

TEST_F(ModelRigPoseTest, ScaleChannels) {
  set_counts(3);
  put_floats(kChannels, {1.5f, -2.0f, 3.0f, 9.0f});
  EXPECT_EQ(call_this(ModelRig_ScaleChannels, kRig, 0.5f), 4);
  EXPECT_EQ(floats_at(kChannels, 4), (std::vector<float>{0.75f, -1.0f, 1.5f, 9.0f}));
  call_this(ModelRig_ScaleChannels, kRig, 0.0f);
  EXPECT_EQ(floats_at(kChannels, 4), (std::vector<float>{0.0f, -0.0f, 0.0f, 9.0f}));
  EXPECT_EQ(get_->call(0).ecx, kRig + ModelRig::kModelRef);
}

// The rig's node count of entries, from the rest table, with unit rotations.
TEST_F(ModelRigPoseTest, WriteBindPose) {
  st32(kRig + ModelRig::kNodeCount, 2);
  st32(kDef + ModelDef::kRestTranslations, 0x200 - ModelDef::kRestTranslations);
  put_words(kDef + 0x200, {0x3F800000u, 0x40000000u, 0x40400000u, 0x7FC00001u,  // NaN kept
                           0x40800000u, 0x40A00000u, 0x40C00000u, 0x3F800000u});
  for (uint32_t i = 0; i < 24; ++i) st32(kPose + 4 * i, 0xEEEEEEEEu);
  EXPECT_EQ(call_this(ModelRig_WriteBindPose, kRig, kOwner), 4);
  const uint32_t want[16] = {0x3F800000u, 0x40000000u, 0x40400000u, 0x7FC00001u, 0,           0, 0,
                             0x3F800000u, 0x40800000u, 0x40A00000u, 0x40C00000u, 0x3F800000u, 0, 0,
                             0,           0x3F800000u};
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld32(kPose + 4 * i), want[i]) << i;
  EXPECT_EQ(ld32(kPose + 64), 0xEEEEEEEEu);
}

// ---------------------------------------------------------------------------------------------
// ModelRig_BlendPose2
// ---------------------------------------------------------------------------------------------

// Three nodes; translation keys for nodes 0 and 2. The slerp is a fake that writes
// out = a + b x t (lane by lane) so that every call shows in the result.
class BlendPoseTest : public ModelRigPoseTest {
 protected:
  void SetUp() override {
    ModelRigPoseTest::SetUp();
    st32(kBlend + AnimBlend::kModelRef, kAnimRef);
    st32(kBlend + AnimBlend::kHeader, kHeader);
    st32(kBlend + AnimBlend::kPoseData0, data(0));
    st32(kBlend + AnimBlend::kPoseData1, data(1));
    st8(kHeader + AnimHeader::kRotationBlocks, 3);
    st32(kHeader + AnimHeader::kTranslationMask, 0x5);
    st32(kDef + ModelDef::kRestTranslations, 0x200 - ModelDef::kRestTranslations);
    st32(kAnimDef + ModelDef::kRestTranslations, 0x200 - ModelDef::kRestTranslations);
    put_floats(kDef + 0x200, {1, 2, 3, 1, 4, 5, 6, 1, 7, 8, 9, 1});
    put_floats(kAnimDef + 0x200, {0, 4, 0, 1});
    for (uint32_t s = 0; s < 2; ++s) {
      float base = 10.0f * static_cast<float>(s + 1);
      for (uint32_t i = 0; i < 3; ++i)  // rotation blocks
        put_floats(data(s) + 64 + 16 * i, {base + i, 0, 0, 1});
      put_floats(data(s) + 64 + 48, {base, base, base, 1});  // node 0's translation
      put_floats(data(s) + 64 + 64, {2 * base, 0, 0, 1});    // node 2's
    }
    for (uint32_t i = 0; i < 3; ++i)
      put_floats(kPose + 32 * i, {-1, -1, -1, -1, 0.5f, 0.5f, 0.5f, 0.5f});
    slerp_ =
        &fake(guest_addr::QuatSlerp, "QuatSlerp")
             .pops(12)
             .does([](GuestContext& g, const FakeCall& k) {
               float t = k.arg_f32(2);
               for (uint32_t l = 0; l < 4; ++l)
                 stf32(k.args[0] + 4 * l, ldf32(g.g_ecx + 4 * l) + ldf32(k.args[1] + 4 * l) * t);
               g.g_eax = k.args[0];
             });
  }
  int blend(uint32_t mask0) {
    return call_this(ModelRig_BlendPose2, kRig, kOwner, kBlend, mask0, 0u, 0u, 0u);
  }
  std::vector<float> translation(uint32_t i) { return floats_at(kPose + 32 * i, 4); }
  std::vector<float> rotation(uint32_t i) { return floats_at(kPose + 32 * i + 16, 4); }
  FakeGuestFunction* slerp_ = nullptr;
};

// Strength one (wL = 0): the layer's own pose; wK = 0.5 between the sources.
TEST_F(BlendPoseTest, LayerPoseWithFullStrength) {
  put_words(kBlend + AnimBlend::kWeight01, {0x3F000000u});
  st32(kBlend + AnimBlend::kStrength, 0x3F800000u);
  c.g_eax = 0xFFFFFF00u;
  EXPECT_EQ(blend(0x7), 24);
  EXPECT_EQ(c.al(), 1u);
  ASSERT_EQ(slerp_->count(), 3u);  // one per node, towards source 1
  EXPECT_EQ(slerp_->call(1).ecx, data(0) + 64 + 16);
  EXPECT_EQ(slerp_->call(1).args[1], data(1) + 64 + 16);
  EXPECT_EQ(slerp_->call(1).arg_f32(2), 0.5f);
  EXPECT_EQ(slerp_->call(1).ret, guest_addr::ModelRig_BlendPose2 + 3);
  EXPECT_EQ(rotation(1), (std::vector<float>{21.5f, 0, 0, 1.5f}));  // 11 + 21 x 0.5
  // Node 0: (10 + (20 - 10) 0.5) with y times 2 / 4; node 1 the rest; node 2 its own block.
  EXPECT_EQ(translation(0), (std::vector<float>{15, 7.5f, 15, 1}));
  EXPECT_EQ(translation(1), (std::vector<float>{4, 5, 6, 1}));
  EXPECT_EQ(translation(2), (std::vector<float>{30, 0, 0, 1}));
}

// Nodes outside the mask get the rest pose; node 0 passes over its block, so node 2 still reads
// its own. Strength 0.7 mixes towards the previous pose by 0.3.
TEST_F(BlendPoseTest, MaskAndMixing) {
  put_words(kBlend + AnimBlend::kWeight01, {0x3ECCCCCDu});  // 0.4
  st32(kBlend + AnimBlend::kStrength, 0x3F333333u);         // 0.7: wL = 0x3E99999A
  // Node 2's translation x: a = 0.3, b = 1.1, previous -0.6.
  put_floats(data(0) + 64 + 64, {fl(0x3E99999Au), 0, 0, 1});
  put_floats(data(1) + 64 + 64, {fl(0x3F8CCCCDu), 0, 0, 1});
  stf32(kPose + 64, fl(0xBF19999Au));
  blend(0x6);
  EXPECT_EQ(rotation(0), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(translation(0), (std::vector<float>{1, 2, 3, 1}));
  ASSERT_EQ(slerp_->count(), 4u);  // nodes 1 and 2, each towards source 1 then the previous
  EXPECT_EQ(slerp_->call(1).ecx, slerp_->call(1).args[0]) << "on its own result";
  EXPECT_EQ(slerp_->call(1).args[1], kPose + 32 + 16);
  EXPECT_EQ(slerp_->call(1).arg_f32(2), fl(0x3E99999Au));
  EXPECT_EQ(ld32(kPose + 64), 0x3E820C49u);
}

// A source weight equal to the image's zero: no interpolation towards source 1, rotation and
// translation; a layer strength of one: no mixing.
TEST_F(BlendPoseTest, ZeroWeightTakesSourceZero) {
  st32(kBlend + AnimBlend::kStrength, 0x3F800000u);
  put_floats(kAnimDef + 0x200, {0, 0, 0, 1});  // no reference size: ratio one
  blend(0x7);
  EXPECT_EQ(slerp_->count(), 0u);
  EXPECT_EQ(rotation(2), (std::vector<float>{12, 0, 0, 1}));
  EXPECT_EQ(translation(0), (std::vector<float>{10, 10, 10, 1}));
  EXPECT_EQ(translation(2), (std::vector<float>{20, 0, 0, 1}));
}

// The size ratio is an x87 quotient before it is stored: 0x0113B79A / 0x4094D4C7 is a float
// denormal (worked out apart), 0x003F855E through the 24-bit step at 0x007F and 0x003F855F
// rounded once at 0x037F; node 0's y of 1.0 takes it unchanged.
TEST_F(BlendPoseTest, SizeRatioIsAnX87Quotient) {
  st32(kBlend + AnimBlend::kStrength, 0x3F800000u);
  st32(kDef + 0x200 + 4, 0x0113B79Au);
  st32(kAnimDef + 0x200 + 4, 0x4094D4C7u);
  put_floats(data(0) + 64 + 48, {3, 1, 5, 1});
  for (const auto& [cw, y] : {std::pair<uint16_t, uint32_t>{0x007F, 0x003F855Eu},
                              std::pair<uint16_t, uint32_t>{0x037F, 0x003F855Fu}}) {
    c.g_fpu_cw = cw;
    blend(0x7);
    EXPECT_EQ(ld32(kPose + 4), y) << std::hex << cw;
  }
}

TEST_F(BlendPoseTest, ChannelsBlendedAfterwards) {
  st32(kBlend + AnimBlend::kStrength, 0x3F800000u);
  set_counts(1);
  put_channel(0, 0, 6.5f);
  blend(0x7);
  EXPECT_EQ(ldf32(kChannels), 6.5f);
}

TEST_F(BlendPoseTest, MissingModels) {
  for (uint32_t missing : {kAnimRef, kRig + ModelRig::kModelRef}) {
    get_->does([missing](GuestContext& g, const FakeCall&) {
      g.g_eax = g.g_ecx == missing ? 0 : g.g_ecx == kAnimRef ? kAnimEntry : kEntry;
    });
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(blend(0x7), 24);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(translation(0), (std::vector<float>{-1, -1, -1, -1}));
    EXPECT_EQ(slerp_->count(), 0u);
  }
}

}  // namespace model_rig_pose_test
