/*
 * Checks AnimatedModel_QueryMotion with its sampler and maths helpers replaced by recording fakes.
 * The fixture fills the jump table, the float constants and a rate of 2, and its sampler fake
 * hands out r0_ and, when two samples are asked for, r1_. A test may change those arrays, the
 * constants or the flags before the call, then compares the floats at kOut, AL or the arguments
 * the helpers received. Helpers that the fixture does not fake are set up by the tests whose path
 * reaches them.
 */
#include <bit>
#include <cstring>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/lists/animated_model.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace motion_query_test {

constexpr uint32_t kModel = 0x500000;
constexpr uint32_t kOut = 0x510000;

// Angles base, base + 1, base + 2.
void put_floats_plain(uint32_t at, float base) {
  for (uint32_t n = 0; n < 3; ++n) stf32(at + 4 * n, base + static_cast<float>(n));
}

class MotionQueryTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    const uint32_t bodies[] = {QueryMotionCase::kSingleA,        QueryMotionCase::kSingleB,
                               QueryMotionCase::kSingleC,        QueryMotionCase::kDeltaFromFirst,
                               QueryMotionCase::kDeltaMarked,    QueryMotionCase::kDeltaFromSecond};
    // Mode m jumps to bodies[m], so modes 0 to 2 are the single samples and 3 to 5 the changes.
    for (uint32_t m = 0; m < 6; ++m)
      st32(guest_data::AnimatedModel_QueryMotion_JumpTable + 4 * m, bodies[m]);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(kModel + AnimatedModel::kRate, 2.0f);
    sampler_ = &fake(guest_addr::AnimatedModel_SampleChannels, "SampleChannels")
                   .pops(16)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     // The second sample lies 32 bytes after the first, and is written only when
                     // the fourth argument, the sample count, is 2.
                     for (uint32_t n = 0; n < 8; ++n) {
                       stf32(k.args[0] + 4 * n, r0_[n]);
                       if (k.args[3] == 2) stf32(k.args[0] + 32 + 4 * n, r1_[n]);
                     }
                     g.g_eax = 0xABCDEF03;
                   });
    // Slerp runs from ECX to the second argument. The fixed result shows whether out's rotation
    // came from here, whatever the inputs were.
    slerp_ = &fake(guest_addr::QuatSlerp, "QuatSlerp").pops(12).does([this](GuestContext&, const FakeCall& k) {
      slerp_from_ = floats_at(k.ecx, 4);
      slerp_to_ = floats_at(k.args[1], 4);
      put_floats(k.args[0], {0.1f, 0.2f, 0.3f, 0.4f});
    });
  }
  float r0_[8] = {1, 2, 3, 4, 0, 0, 0, 1};
  // The change from r0_ is (1, 2, 3, 4), doubled by the rate to (2, 4, 6, 8). The rotation has
  // unit length: 0.36 + 0.64 = 1.
  float r1_[8] = {2, 4, 6, 8, 0, 0, 0.6f, 0.8f};
  FakeGuestFunction* sampler_ = nullptr;
  FakeGuestFunction* slerp_ = nullptr;
  std::vector<float> slerp_from_, slerp_to_;
};

TEST_F(MotionQueryTest, ModesAboveFiveAnswerTheEmptySampleAndEight) {
  // 6 is the first value past the table, and 0xFFFFFFFF would slip through a signed comparison.
  for (uint32_t mode : {6u, 0xFFFFFFFFu}) {
    // The nines prove that the call itself writes the zeros and the 1.
    put_floats(kOut, {9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(call_this(AnimatedModel_QueryMotion, kModel, kOut, mode, 3u), 12);
    EXPECT_EQ(c.al(), 8);
    EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{0, 0, 0, 0, 0, 0, 0, 1}));
  }
  EXPECT_TRUE(call_log().empty());
}

TEST_F(MotionQueryTest, SingleSampleModesWriteStraightIntoOut) {
  const uint32_t keys[] = {guest_data::MotionKey_33A3B8, guest_data::MotionKey_33A3C0,
                           guest_data::MotionKey_33A3C8};
  for (uint32_t mode = 0; mode < 3; ++mode) {
    sampler_->clear();
    EXPECT_EQ(call_this(AnimatedModel_QueryMotion, kModel, kOut, mode, 3u), 12);
    ASSERT_EQ(sampler_->count(), 1u);
    const FakeCall& k = sampler_->call(0);
    EXPECT_EQ(k.ecx, kModel);
    EXPECT_EQ(k.args[0], kOut);
    // The caller's 3 with the single-sample mark 0x80 added.
    EXPECT_EQ(k.args[1], 0x83u);
    EXPECT_EQ(k.args[2], keys[mode]);
    EXPECT_EQ(k.args[3], 1u);
    EXPECT_EQ(c.al(), 3);  // the sampler's answer
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{1, 2, 3, 4}));
  }
}

TEST_F(MotionQueryTest, DeltaScalesTheTranslationAndSlerpsTheRelativeRotationByTheRate) {
  EXPECT_EQ(call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 0u), 12);
  EXPECT_EQ(c.al(), 3u);
  const FakeCall& k = sampler_->call(0);
  EXPECT_EQ(k.args[1], 0u);
  EXPECT_EQ(k.args[2], guest_data::MotionKey_33A3D0);
  EXPECT_EQ(k.args[3], 2u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2, 4, 6, 8}));
  ASSERT_EQ(slerp_->count(), 1u);
  EXPECT_EQ(slerp_from_, (std::vector<float>{0, 0, 0, 1}));
  // a = identity: q = b.
  EXPECT_EQ(slerp_to_, (std::vector<float>{0, 0, 0.6f, 0.8f}));
  EXPECT_EQ(slerp_->call(0).args[0], kOut + 16);
  EXPECT_EQ(slerp_->call(0).args[2], bits(2.0f));
  EXPECT_EQ(floats_at(kOut + 16, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(c.g_esp, kStackTop);
}

TEST_F(MotionQueryTest, RelativeRotationIsTheSecondAfterTheConjugateOfTheFirst) {
  // a = (0, 0, 0.6, 0.8), b = (0.6, 0, 0, 0.8).
  float a[8] = {0, 0, 0, 0, 0, 0, 0.6f, 0.8f};
  float b[8] = {0, 0, 0, 0, 0.6f, 0, 0, 0.8f};
  std::memcpy(r0_, a, sizeof a);
  std::memcpy(r1_, b, sizeof b);
  call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 0u);
  float ax = 0, ay = 0, az = 0.6f, aw = 0.8f, bx = 0.6f, by = 0, bz = 0, bw = 0.8f;
  std::vector<float> q = {aw * bx - ax * bw - az * by + ay * bz, aw * by - ax * bz - ay * bw + az * bx,
                          aw * bz - ay * bx - az * bw + ax * by, aw * bw + ax * bx + ay * by + az * bz};
  EXPECT_EQ(slerp_to_, q);
  // az * bx = 0.36 is the one nonzero term in y. With the product taken in the other order it
  // would be -0.36, so this lane fixes the order.
  EXPECT_EQ(q[1], 0.6f * 0.6f);  // the relative rotation has a y part
}

TEST_F(MotionQueryTest, EqualRotationsGiveTheIdentityWithoutSlerpOrAngles) {
  // The x lanes differ by 0.0005, under the 0.001 limit, so the rotations count as equal. The
  // translation still moves from 1 to 3, giving (3 - 1) x 2 = 4.
  float same[8] = {1, 1, 1, 1, 0.0005f, 0, 0.6f, 0.8f};
  std::memcpy(r0_, same, sizeof same);
  same[4] = 0.0f;
  same[0] = 3;
  std::memcpy(r1_, same, sizeof same);
  // Flag 1 asks for the angle path, but the equality test comes first, so both runs give the
  // identity.
  for (uint32_t flags : {0u, 1u}) {
    call_this(AnimatedModel_QueryMotion, kModel, kOut, 5u, flags);
    EXPECT_EQ(floats_at(kOut, 8), (std::vector<float>{4, 0, 0, 0, 0, 0, 0, 1}));
  }
  EXPECT_EQ(slerp_->count(), 0u);
  EXPECT_EQ(sampler_->call(0).args[2], guest_data::MotionKey_33A3D8);
}

TEST_F(MotionQueryTest, EulerTurnTakesAngleDifferencesZYXTimesTheRate) {
  auto& angles = fake(guest_addr::Transform_GetAngles, "GetAngles")
                     .pops(8)
                     .does([](GuestContext&, const FakeCall& k) {
                       // Tells the rotations apart by w: the first sample has 1 and gets angles
                       // from 0, the second has 0.8 and gets angles from 10.
                       float base = ldf32(k.ecx + 12) == 1.0f ? 0.0f : 10.0f;
                       put_floats_plain(k.args[0], base);
                     });
  std::vector<uint32_t> diffs;
  auto& diff = fake(guest_addr::AngleDifference, "AngleDifference")
                   .does([&diffs](GuestContext& g, const FakeCall& k) {
                     diffs.push_back(k.args[0]);
                     // The answer goes on the x87 stack and has to be popped after each call. Here
                     // it is 10 - 0 + 0.5 = 10.5, and times the rate 21.
                     g.fpush(static_cast<double>(k.arg_f32(1) - k.arg_f32(0)) + 0.5);
                   });
  std::vector<float> vec;
  auto& euler = fake(guest_addr::QuatFromEuler, "QuatFromEuler")
                    .pops(8)
                    .does([&](GuestContext&, const FakeCall& k) { vec = floats_at(k.args[0], 4); });
  // A nonzero value here shows where w comes from: 0.25 x 2 = 0.5 in the last lane.
  stf32(guest_data::FloatZero, 0.25f);
  uint32_t top = c.g_fpu_top;
  call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 1u);
  EXPECT_EQ(c.g_fpu_top, top);
  ASSERT_EQ(angles.count(), 2u);
  EXPECT_EQ(angles.call(0).args[1], 4u);
  ASSERT_EQ(diff.count(), 3u);
  // z, y, x: the first angles are 0, 1, 2 (base 0), the second 10, 11, 12.
  EXPECT_EQ(diffs, (std::vector<uint32_t>{bits(2.0f), bits(1.0f), bits(0.0f)}));
  EXPECT_EQ(vec, (std::vector<float>{21, 21, 21, 0.5f}));
  EXPECT_EQ(euler.call(0).ecx, kOut + 16);
  EXPECT_EQ(euler.call(0).args[1], 4u);
  EXPECT_EQ(slerp_->count(), 0u);
}

TEST_F(MotionQueryTest, ScaleAndLocalFrame) {
  // Bit 1 of this byte says that the node has a scale. The flags value 6 below joins the scale
  // flag 4 and the local-frame flag 2.
  st8(kModel + 124, 0x2);
  put_floats(kModel + 232, {2, 3, 4, 5});
  std::vector<float> conj;
  auto& to_matrix = fake(guest_addr::QuatToMatrix, "QuatToMatrix")
                        .pops(4)
                        .does([&conj, this](GuestContext&, const FakeCall& k) { conj = floats_at(k.args[0], 4); });
  std::vector<float> vin;
  auto& transform = fake(guest_addr::Xgx_VectorTransform, "VectorTransform")
                        .pops(12)
                        .does([&vin, this](GuestContext&, const FakeCall& k) {
                          vin = floats_at(k.args[1], 4);
                          put_floats(k.args[0], {7, 7, 7, 7});
                        });
  // Mode 3: the frame is the first sample's rotation (the identity): nothing turns.
  call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 6u);
  // The rate gives (2, 4, 6, 8), and the scale (2, 3, 4, 5) turns that into (4, 12, 24, 40).
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{4, 12, 24, 40}));
  EXPECT_EQ(to_matrix.count(), 0u);
  // Mode 4 and 5: the second sample's rotation.
  for (uint32_t mode : {4u, 5u}) {
    call_this(AnimatedModel_QueryMotion, kModel, kOut, mode, 6u);
    // -0.0f and 0.0f compare equal, so of the three negated lanes z alone has its sign tested.
    EXPECT_EQ(conj, (std::vector<float>{-0.0f, -0.0f, -0.6f, 0.8f}));
    EXPECT_EQ(transform.calls().back().args[0], kOut);
    // The vector handed to the transform is already scaled, so the scale comes before the turn.
    EXPECT_EQ(vin, (std::vector<float>{4, 12, 24, 40}));
    EXPECT_EQ(transform.calls().back().args[2], to_matrix.calls().back().ecx);
    EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{7, 7, 7, 7}));
  }
  EXPECT_EQ(sampler_->call(1).args[1], 0x46u);  // mode 4 marks its samples
  EXPECT_EQ(sampler_->call(2).args[1], 0x6u);
  // No scale flag in the node: unscaled.
  st8(kModel + 124, 0x1);
  call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 4u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{2, 4, 6, 8}));
}

// The scale is an x87 product before its store: with translations times scales that are float
// denormals (worked out apart) every lane differs between the 24-bit step at 0x007F and the single
// rounding at 0x037F.
TEST_F(MotionQueryTest, ScaleIsAnX87Product) {
  st8(kModel + 124, 0x2);
  // A rate of 1 and a first sample of 0 leave the moved values unchanged up to the scale.
  stf32(kModel + AnimatedModel::kRate, 1.0f);
  put_words(kModel + 232, {0x2BDA5B62, 0x2B1F329F, 0x2DEEA7B7, 0x2F37FDAD});
  const uint32_t moved[4] = {0x13F5F96B, 0x13DD58A3, 0x10E7E409, 0x103B118B};
  for (uint32_t n = 0; n < 4; ++n) {
    r0_[n] = 0.0f;
    r1_[n] = std::bit_cast<float>(moved[n]);
  }
  const struct {
    // Precision control in the x87 control word: 0x007F rounds results to 24 bits, 0x037F to 64.
    // With 0x007F the product is rounded to 24 bits and again when stored as a denormal, which
    // gives 0x0068E71A instead of 0x0068E719 in the first lane.
    uint16_t cw;
    std::vector<uint32_t> want;
  } cases[] = {{0x007F, {0x0068E71A, 0x00226974, 0x001B05BE, 0x00433974}},
               {0x037F, {0x0068E719, 0x00226975, 0x001B05BD, 0x00433975}}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 4u);
    EXPECT_EQ(words_at(kOut, 4), k.want) << std::hex << k.cw;
  }
}

TEST_F(MotionQueryTest, RateZeroGivesNoTranslationAndSlerpAtZero) {
  stf32(kModel + AnimatedModel::kRate, 0.0f);
  call_this(AnimatedModel_QueryMotion, kModel, kOut, 3u, 0u);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0, 0, 0, 0}));
  // A rate of 0 does not skip the slerp; it is called with the bits of 0.0f.
  EXPECT_EQ(slerp_->call(0).args[2], 0u);
}

TEST_F(MotionQueryTest, AnUnknownTableEntryJumpsThere) {
  constexpr uint32_t kOther = 0x5F0000;
  st32(guest_data::AnimatedModel_QueryMotion_JumpTable + 8, kOther);
  auto& other = fake(kOther, "other body").pops(12).returns(0x44);
  EXPECT_EQ(call_this(AnimatedModel_QueryMotion, kModel, kOut, 2u, 0u), 12);
  ASSERT_EQ(other.count(), 1u);
  // The body sees the original return address and arguments, so it is entered by a jump, not a
  // call.
  EXPECT_EQ(other.call(0).ret, kTestReturn);
  EXPECT_EQ(other.call(0).args[2], 0u);
  EXPECT_EQ(sampler_->count(), 0u);
}

// A table word that is none of the bodies goes on through the indirect jump; when nothing answers
// for it, the three argument words are still removed.
TEST_F(MotionQueryTest, AnUnknownBodyNothingAnswersForRemovesTheArguments) {
  constexpr uint32_t kNowhere = 0x00ABCDF0;  // an address nothing answers for
  st32(guest_data::AnimatedModel_QueryMotion_JumpTable + 4 * 2, kNowhere);
  EXPECT_EQ(call_this(AnimatedModel_QueryMotion, kModel, kOut, 2u, 3u), 12);
  EXPECT_EQ(sampler_->count(), 0u);
}

}  // namespace motion_query_test
