// Poses given to a model instance as a whole. The slerp is a fake that interpolates lane by lane
// (out = a + (c - a) t), so that every call shows in the result.
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_vector_maths.h"

namespace model_instance_pose_test {

constexpr uint32_t kRig = 0x510000;
constexpr uint32_t kTarget = 0x520000;
constexpr uint32_t kPose = 0x521000;
constexpr uint32_t kBlock = 0x530000;
constexpr uint32_t kRef = 0x531000;
constexpr uint32_t kEntry = 0x532000;
constexpr uint32_t kDef = 0x533000;
constexpr uint32_t kClip0 = 0x534000;
constexpr uint32_t kClip1 = 0x535000;

uint32_t row(uint32_t r) { return 0x540000 + 0x1000 * r; }

class ModelInstancePoseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatZero, 0.0f);
    st32(kTarget + RigPose::kEntries, kPose);
    put_words(kBlock, {row(0), row(1), row(2), row(3), kClip0, 0, kClip1});
    st32(kBlock + TrackSampleBlock::kModelRef, kRef);
    put_floats(kBlock + TrackSampleBlock::kFraction0, {0.5f, 0.0f, 1.0f, 0.25f});  // f0, f1, w, b
    st32(kEntry + 12, kDef);
    st32(kDef + ModelDef::kRestTranslations, 0x100 - ModelDef::kRestTranslations);
    put_floats(kDef + 0x100, {100, 0, 0, 1, 200, 0, 0, 1});
    st8(kClip0 + 20, 2);
    st32(kClip0 + 96, 0x1);  // key 0: element 0 translated
    st32(kClip1 + 96, 0x3);  // key 1: both
    for (uint32_t r = 0; r < 4; ++r) {
      float base = static_cast<float>(r + 1);
      put_floats(row(r) + 64, {base, 0, 0, 1, 0, base, 0, 1});  // rotations of elements 0 and 1
    }
    put_floats(row(0) + 96, {1, 0, 0, 1});
    put_floats(row(1) + 96, {3, 0, 0, 1});
    put_floats(row(2) + 96, {10, 0, 0, 1, 20, 0, 0, 1});
    put_floats(row(3) + 96, {50, 0, 0, 1, 60, 0, 0, 1});
    for (uint32_t i = 0; i < 2; ++i)
      put_floats(kPose + 32 * i, {-4, -4, -4, -4, 0.5f, 0.5f, 0.5f, 0.5f});
    get_ = &fake(guest_addr::PackageRef_Get116, "Get116").returns(kEntry);
    slerp_ = &fake(guest_addr::QuatSlerp, "QuatSlerp")
                  .pops(12)
                  .does([](GuestContext& g, const FakeCall& k) {
                    float t = k.arg_f32(2);
                    std::vector<float> r(4);
                    for (uint32_t l = 0; l < 4; ++l)
                      r[l] = ldf32(g.g_ecx + 4 * l) +
                             (ldf32(k.args[1] + 4 * l) - ldf32(g.g_ecx + 4 * l)) * t;
                    for (uint32_t l = 0; l < 4; ++l) stf32(k.args[0] + 4 * l, r[l]);
                    g.g_eax = k.args[0];
                  });
    scalars_ = &fake(guest_addr::ModelRig_BlendChannels4, "ApplyScalars").pops(8);
  }
  int apply(uint32_t mask0) {
    return call_this(TrackPose_ApplyBlend, kRig, kTarget, kBlock, mask0, 0u, 0u, 0u);
  }
  std::vector<float> translation(uint32_t i) { return floats_at(kPose + 32 * i, 4); }
  std::vector<float> rotation(uint32_t i) { return floats_at(kPose + 32 * i + 16, 4); }
  FakeGuestFunction* get_ = nullptr;
  FakeGuestFunction* slerp_ = nullptr;
  FakeGuestFunction* scalars_ = nullptr;
};

// Full weight: the keys' blend replaces the target. Key 0's element 1 has no translation: its
// default (200) blends towards key 1's 20.
TEST_F(ModelInstancePoseTest, FullWeight) {
  c.g_eax = 0;
  EXPECT_EQ(apply(0x3), 24);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(get_->call(0).ecx, kRef);
  EXPECT_EQ(translation(0), (std::vector<float>{4, 0, 0, 1}));    // 2 + 0.25 (10 - 2)
  EXPECT_EQ(translation(1), (std::vector<float>{155, 0, 0, 1}));  // 200 + 0.25 (20 - 200)
  // Rotations: key 0 between its frames by f0 (a slerp), key 1 taken as it is (f1 = 0), then
  // the keys by b; no weight slerp at full weight.
  ASSERT_EQ(slerp_->count(), 4u);
  EXPECT_EQ(slerp_->call(0).ecx, row(0) + 64);
  EXPECT_EQ(slerp_->call(0).args[1], row(1) + 64);
  EXPECT_EQ(rotation(0), (std::vector<float>{1.5f + 0.25f * (3 - 1.5f), 0, 0, 1}));
  EXPECT_EQ(scalars_->call(0).ecx, kRig);
  EXPECT_EQ(scalars_->call(0).args[0], kTarget);
  EXPECT_EQ(scalars_->call(0).args[1], kBlock);
}

// Element 0 masked out: identity rotation and its default translation; it does not use up a
// translation list entry, so element 1 reads key 1's first.
TEST_F(ModelInstancePoseTest, MaskedOutAndHalfWeight) {
  apply(0x2);
  EXPECT_EQ(rotation(0), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(translation(0), (std::vector<float>{100, 0, 0, 1}));
  EXPECT_EQ(translation(1), (std::vector<float>{152.5f, 0, 0, 1}));  // 200 + 0.25 (10 - 200)
  // Weight 0.5: mixed halfway back towards the previous translation (-4 in every lane).
  for (uint32_t i = 0; i < 2; ++i)
    put_floats(kPose + 32 * i, {-4, -4, -4, -4, 0.5f, 0.5f, 0.5f, 0.5f});
  stf32(kBlock + TrackSampleBlock::kWeight, 0.5f);
  apply(0x2);
  EXPECT_EQ(translation(0), (std::vector<float>{48, -2, -2, -1.5f}));
  EXPECT_EQ(rotation(0), (std::vector<float>{0, 0, 0, 1})) << "no weight for masked rotations";
}

TEST_F(ModelInstancePoseTest, NoModelDataOrNoElements) {
  get_->returns(0);
  c.g_eax = 0xFFFFFFFFu;
  apply(0x3);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(translation(0), (std::vector<float>{-4, -4, -4, -4}));
  EXPECT_EQ(scalars_->count(), 0u);
  get_->returns(kEntry);
  st8(kClip0 + 20, 0);
  apply(0x3);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(translation(0), (std::vector<float>{-4, -4, -4, -4}));
  EXPECT_EQ(scalars_->count(), 1u);
}

TEST_F(ModelInstancePoseTest, CopySharedPose) {
  const uint32_t records = 0x560000;
  const uint32_t shared = 0x570000;
  const uint32_t mask = 0x580000;
  st32(guest_data::PoseAccum, shared);
  put_words(kRig + ModelRig::kNodeBlock, {records, 3});
  for (uint32_t i = 0; i < 24; ++i) st32(shared + 4 * i, 0x100 + i);
  st8(kRig + ModelRig::kMatricesReady, 1);
  st8(kRig + ModelRig::kStateFlags, 0xF);
  // With the mask in use: elements 0 and 2 only.
  st32(kRig + ModelRig::kMaskSource, mask);
  st8(mask + RigMaskSource::kFlags, 0x80);
  st32(mask + RigMaskSource::kMask, 0x5);
  EXPECT_EQ(call_this(ModelInstance_CopySharedPose, kRig), 0);
  EXPECT_EQ(ld32(records + 24), 0x100u);
  EXPECT_EQ(ld32(records + 72 + 24), 0u);
  EXPECT_EQ(ld32(records + 144 + 24 + 28), 0x100u + 16 + 7);
  EXPECT_EQ(ld8(kRig + ModelRig::kMatricesReady), 0u);
  EXPECT_EQ(ld8(kRig + ModelRig::kStateFlags), 0u);
  // A mask record without bit 7: every element.
  st8(mask + RigMaskSource::kFlags, 0x7F);
  call_this(ModelInstance_CopySharedPose, kRig);
  EXPECT_EQ(ld32(records + 72 + 24), 0x108u);
  // No element records: nothing, the flags kept.
  st32(kRig + ModelRig::kNodeBlock, 0);
  st8(kRig + ModelRig::kMatricesReady, 1);
  call_this(ModelInstance_CopySharedPose, kRig);
  EXPECT_EQ(ld8(kRig + ModelRig::kMatricesReady), 1u);
}

}  // namespace model_instance_pose_test
