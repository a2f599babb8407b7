/*
 * Checks how a raw root pose is split into root motion and the rest, how a reference pose is
 * composed in or taken out, and where the integer-frame routine finds its raw root. The maths
 * functions are fakes that write fixed numbers, so the tests follow which matrix or angle goes
 * where and not the arithmetic itself. Extraction and removal are tested as complements: for the
 * same flags one keeps the components that the other clears. The derived fixture adds tags, rows
 * and curves for the integer-frame routine.
 */
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/float_classes_b/anim_clip.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace root_motion_test {

constexpr uint32_t kClip = 0x500000;
constexpr uint32_t kPose = 0x510000;
constexpr uint32_t kRow = 0x520000;
constexpr uint32_t kReference = 0x530000;
constexpr uint32_t kPackage = 0x540000;
constexpr uint32_t kRoot = 0x541000;
constexpr uint32_t kTagPose = 0x550000;
constexpr uint32_t kTagData = 0x551000;
// Two elements: the root translation slot of a row is at +64 + 32.
constexpr uint32_t kRowT = kRow + 96;
// The rotation slots come first, 16 bytes for each of the two elements, which is why the
// translations start 32 bytes later.
constexpr uint32_t kRowQ = kRow + 64;

// A w of 4 rather than 1 shows whether w was carried over from the raw pose or reset.
const std::vector<float> kRawT = {1.0f, 2.0f, 3.0f, 4.0f};
const std::vector<float> kRawQ = {0.1f, 0.2f, 0.3f, 0.9f};
// Serves as the cleared translation, with w = 1, and as the identity rotation.
const std::vector<float> kUnit = {0.0f, 0.0f, 0.0f, 1.0f};

// Sets up a clip of two elements and 20 frames without a reference pose, and fakes for the angle
// and matrix functions. Tests that want a reference pose store its offset themselves.
class RootMotionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    // Entry i holds 10 + i, so the order passed to the angle functions tells which entry was read:
    // 12 means entry 2.
    for (uint32_t i = 0; i < 8; ++i) st8(guest_data::RootMotionOrderTable + i, static_cast<uint8_t>(10 + i));
    st8(kClip + AnimClip::kElementCount, 2);
    st16(kClip + AnimClip::kFrameCount, 20);
    // Three different angles make it plain which of them were cleared before the rotation is
    // rebuilt.
    angles_ = &fake(guest_addr::Transform_GetAngles, "Transform_GetAngles").pops(8).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.5f, 0.25f, 0.125f});
    });
    euler_ = &fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8).does([this](GuestContext&, const FakeCall& k) {
      // The angles are saved during the call, as they are the caller's working values.
      rebuilt_angles_ = floats_at(k.args[0], 3);
      put_floats(k.ecx, {9.0f, 9.0f, 9.0f, 9.0f});
    });
    to_matrix_ = &fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([](GuestContext&, const FakeCall& k) {
      // Each matrix step writes its own range, 100 and up here, 200 for the inverse and 300 for
      // the product, so a number seen later names the step it came from.
      for (uint32_t i = 0; i < 16; ++i) stf32(k.ecx + 4 * i, 100.0f + static_cast<float>(i));
    });
    inverse_ = &fake(guest_addr::Matrix4_InverseRigid, "Matrix4_InverseRigid").pops(4).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, 200.0f + static_cast<float>(i));
    });
    multiply_ = &fake(guest_addr::Xgx_MatrixMultiply, "MatrixMultiply").pops(12).does([this](GuestContext&, const FakeCall& k) {
      // Both operands are recorded before the result is written; their order is what tells
      // composing from its inverse.
      product_a_ = floats_at(k.args[1], 16);
      product_b_ = floats_at(k.args[2], 16);
      for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, 300.0f + static_cast<float>(i));
    });
    get_quat_ = &fake(guest_addr::Matrix_GetQuat, "Matrix_GetQuat").pops(4).does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.5f, 0.5f, 0.5f, 0.5f});
    });
  }
  static void put_vec(uint32_t addr, const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); ++i) stf32(addr + 4 * static_cast<uint32_t>(i), v[i]);
  }
  // Lays out a pose as the routines take it: translation at +0, rotation at +16.
  void put_raw_pose() {
    put_vec(kPose, kRawT);
    put_vec(kPose + 16, kRawQ);
  }
  // Fills the raw copies at +32 and +48 and puts -7 in the root's element slots, so a slot that
  // was not rewritten stands out.
  void put_row() {
    put_vec(kRow + 32, kRawT);
    put_vec(kRow + 48, kRawQ);
    put_floats(kRowT, {-7.0f, -7.0f, -7.0f, -7.0f});
    put_floats(kRowQ, {-7.0f, -7.0f, -7.0f, -7.0f});
  }
  std::vector<float> rebuilt_angles_;
  std::vector<float> product_a_;
  std::vector<float> product_b_;
  FakeGuestFunction* angles_ = nullptr;
  FakeGuestFunction* euler_ = nullptr;
  FakeGuestFunction* to_matrix_ = nullptr;
  FakeGuestFunction* inverse_ = nullptr;
  FakeGuestFunction* multiply_ = nullptr;
  FakeGuestFunction* get_quat_ = nullptr;
};

// The bits 0x100, 0x200 and 0x400 stand for x, y and z, and 0x800, 0x1000 and 0x2000 for the three
// angles. Extraction keeps what is flagged and zeroes the rest.
TEST_F(RootMotionTest, ExtractKeepsTheFlaggedTranslationAxes) {
  struct Case {
    uint32_t flags;
    std::vector<float> t;
    std::vector<float> q;
  };
  const Case cases[] = {
      {0x0, kUnit, kUnit},                                  // nothing is root motion
      {0x3F00, kRawT, kRawQ},                               // all of it is
      {0x200, {0.0f, 2.0f, 0.0f, 4.0f}, kUnit},             // y alone, w as decoded
      {0x500 | 0x3800, {1.0f, 0.0f, 3.0f, 4.0f}, kRawQ},    // x and z
  };
  for (const Case& k : cases) {
    put_raw_pose();
    // Three arguments make 12 popped bytes; the 8 in the middle has no bearing on the expected
    // results.
    EXPECT_EQ(call_this(AnimClip_ExtractRootMotion, kClip, kPose, 8u, k.flags), 12);
    EXPECT_EQ(floats_at(kPose, 4), k.t) << k.flags;
    EXPECT_EQ(floats_at(kPose + 16, 4), k.q) << k.flags;
  }
  // With none or all of the rotation bits set the rotation is replaced or kept whole, so it never
  // goes through angles.
  EXPECT_EQ(angles_->count(), 0u);
}

// The same flags as in the extraction test with the opposite outcome: 0x200 clears y and keeps x
// and z. The result goes to the element slots, built from the raw copies.
TEST_F(RootMotionTest, RemoveClearsTheFlaggedTranslationAxesFromTheRawRoot) {
  struct Case {
    uint32_t flags;
    std::vector<float> t;
    std::vector<float> q;
  };
  const Case cases[] = {
      {0x0, kRawT, kRawQ},
      {0x3F00, kUnit, kUnit},
      {0x200, {1.0f, 0.0f, 3.0f, 4.0f}, kRawQ},
      {0x500 | 0x3800, {0.0f, 2.0f, 0.0f, 4.0f}, kUnit},
  };
  // The row is laid out afresh for every case, since the call before has overwritten its element
  // slots.
  for (const Case& k : cases) {
    put_row();
    EXPECT_EQ(call_this(AnimClip_RemoveRootMotion, kClip, kRow, k.flags), 8);
    EXPECT_EQ(floats_at(kRowT, 4), k.t) << k.flags;
    EXPECT_EQ(floats_at(kRowQ, 4), k.q) << k.flags;
    EXPECT_EQ(floats_at(kRow + 32, 4), kRawT);  // the raw copies stay
  }
  EXPECT_EQ(angles_->count(), 0u);
}

TEST_F(RootMotionTest, PartialRotationsGoThroughEulerAngles) {
  // 0x1000: the second angle; (0x1000 >> 11) & 7 = 2 picks the table's third order.
  put_raw_pose();
  call_this(AnimClip_ExtractRootMotion, kClip, kPose, 8u, 0x1000u);
  ASSERT_EQ(angles_->count(), 1u);
  EXPECT_EQ(angles_->call(0).ecx, kPose + 16);
  // Entry 2 of the seeded table is 10 + 2 = 12, and the same order must be used for taking the
  // angles and for rebuilding the rotation.
  EXPECT_EQ(angles_->call(0).args[1], 12u);
  EXPECT_EQ(euler_->call(0).ecx, kPose + 16);
  EXPECT_EQ(euler_->call(0).args[1], 12u);
  // Only the second angle is flagged, so 0.25 stays and the other two become zero.
  EXPECT_EQ(rebuilt_angles_, (std::vector<float>{0.0f, 0.25f, 0.0f}));
  EXPECT_EQ(floats_at(kPose + 16, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
  // Removal clears the angle that extraction keeps; 0x2800 picks order (0x2800 >> 11) & 7 = 5.
  put_row();
  call_this(AnimClip_RemoveRootMotion, kClip, kRow, 0x1000u);
  // Removal works on the root's element slot, which leaves the raw rotation at +48 untouched.
  EXPECT_EQ(angles_->call(1).ecx, kRowQ);
  EXPECT_EQ(rebuilt_angles_, (std::vector<float>{0.5f, 0.0f, 0.125f}));
  put_row();
  call_this(AnimClip_RemoveRootMotion, kClip, kRow, 0x2800u);
  // Entry 5 gives 10 + 5 = 15. The bits 0x800 and 0x2000 clear the first and third angles and
  // leave 0.25.
  EXPECT_EQ(angles_->call(2).args[1], 15u);
  EXPECT_EQ(rebuilt_angles_, (std::vector<float>{0.0f, 0.25f, 0.0f}));
}

TEST_F(RootMotionTest, ReferencePoseOnlyWhenTheClipHasOne) {
  put_raw_pose();
  // The reference flag is set while the clip's offset is still zero, so no matrix may be built.
  call_this(AnimClip_ExtractRootMotion, kClip, kPose, 8u, 0x4000u | 0x3F00u);
  put_row();
  call_this(AnimClip_RemoveRootMotion, kClip, kRow, 0x4000u);
  EXPECT_EQ(to_matrix_->count(), 0u);
  // With one: extraction takes it out (inverse first), removal puts it in.
  st32(kClip + AnimClip::kReferencePose, kReference - (kClip + AnimClip::kReferencePose));
  put_raw_pose();
  call_this(AnimClip_ExtractRootMotion, kClip, kPose, 8u, 0x4000u | 0x3F00u);
  EXPECT_EQ(inverse_->count(), 1u);
  // The pose's rotation is converted before the reference's.
  EXPECT_EQ(to_matrix_->call(0).args[0], kPose + 16);
  EXPECT_EQ(to_matrix_->call(1).args[0], kReference + 16);
  EXPECT_EQ(get_quat_->call(0).args[0], kPose + 16);
  // 312 to 315 are elements 12 to 15 of the faked product, its fourth row, which becomes the
  // translation.
  EXPECT_EQ(floats_at(kPose, 4), (std::vector<float>{312.0f, 313.0f, 314.0f, 315.0f}));
  put_row();
  call_this(AnimClip_RemoveRootMotion, kClip, kRow, 0x4000u);
  // The count is still one from the extraction, so removal composed without an inverse; the second
  // product is its own.
  EXPECT_EQ(inverse_->count(), 1u);
  EXPECT_EQ(multiply_->count(), 2u);
  EXPECT_EQ(get_quat_->call(1).args[0], kRowQ);
  // The composed result lands in the root's element slots of the row.
  EXPECT_EQ(floats_at(kRowT, 4), (std::vector<float>{312.0f, 313.0f, 314.0f, 315.0f}));
}

TEST_F(RootMotionTest, ApplyReferenceBuildsBothMatrices) {
  put_floats(kReference, {10.0f, 20.0f, 30.0f, 40.0f});
  put_raw_pose();
  // Compose: M = P R, P's fourth row the pose translation with w = 1, R's the flagged axes (y).
  EXPECT_EQ(call_std(Pose_ApplyReference, kReference, kPose, kPose + 16, 0x200u, 1u), 20);
  EXPECT_EQ(inverse_->count(), 0u);
  ASSERT_EQ(multiply_->count(), 1u);
  std::vector<float> p_row3(product_a_.begin() + 12, product_a_.end());
  std::vector<float> r_row3(product_b_.begin() + 12, product_b_.end());
  EXPECT_EQ(p_row3, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  // 0x200 lets just y of the reference through, so 20 survives and the fourth component is set to
  // 1 instead of 40.
  EXPECT_EQ(r_row3, (std::vector<float>{0.0f, 20.0f, 0.0f, 1.0f}));
  EXPECT_EQ(product_a_[0], 100.0f);  // the rotation part from QuatToMatrix
  EXPECT_EQ(floats_at(kPose + 16, 4), (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(floats_at(kPose, 4), (std::vector<float>{312.0f, 313.0f, 314.0f, 315.0f}));
  // Relative (compose byte 0, upper bytes ignored): M = R^-1 P, R with x and z.
  put_raw_pose();
  // 0x100 has a zero low byte, so it selects the relative form although the whole word is not
  // zero.
  call_std(Pose_ApplyReference, kReference, kPose, kPose + 16, 0x500u, 0x100u);
  ASSERT_EQ(inverse_->count(), 1u);
  // Byte 48 of the inverse's input is its fourth row, so the axes are already filtered, to x and z
  // for 0x500, before the inversion.
  std::vector<float> inv_r_row3 = floats_at(inverse_->call(0).ecx + 48, 4);
  EXPECT_EQ(inv_r_row3, (std::vector<float>{10.0f, 0.0f, 30.0f, 1.0f}));
  // 200 marks the inverted reference as the first operand; in composing the pose came first.
  EXPECT_EQ(product_a_[0], 200.0f);
  std::vector<float> p2_row3(product_b_.begin() + 12, product_b_.end());
  EXPECT_EQ(p2_row3, (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
}

// Adds what the integer-frame routine looks at in turn: the tag pose, a row from FindFrameRow and
// the curves. By default no row is found, so each test supplies the source it needs.
class GetRootMotionTest : public RootMotionTest {
 protected:
  void SetUp() override {
    RootMotionTest::SetUp();
    st32(kClip + AnimClip::kPackage, kPackage);
    st32(kPackage + 36, kRoot);
    st32(kClip + AnimClip::kCurves, 0x80);
    // The low byte of the tag picks the block: tag 0 gives the stored pose and other tags give the
    // decoder data.
    find_ = &fake(guest_addr::TaggedBlock_Find, "TaggedBlock_Find").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = (k.args[0] & 0xFF) == 0 ? kTagPose : kTagData;
    });
    row_ = &fake(guest_addr::AnimClip_FindFrameRow, "FindFrameRow").pops(8).returns(0);
    sample_ = &fake(guest_addr::AnimCurves_SamplePose, "SamplePose").pops(36).does([this](GuestContext&, const FakeCall& k) {
      // These lists are appended to and not cleared, so they are compared after a single sampling
      // call.
      for (uint32_t i = 0; i < 7; ++i) ctx_.push_back(ld32(k.args[7] + 4 * i));
      for (uint32_t i = 0; i < 4; ++i) request_.push_back(ld32(k.args[3] + 4 * i));
      for (uint32_t i = 0; i < 4; ++i) translated_.push_back(ld32(k.args[4] + 4 * i));
      put_floats(k.args[5], {5.0f, 6.0f, 7.0f, 1.0f});
      put_floats(k.args[6], {0.0f, 0.0f, 0.6f, 0.8f});
    });
    put_floats(kTagPose, {1.0f, 2.0f, 3.0f, 4.0f, 0.1f, 0.2f, 0.3f, 0.9f});
  }
  std::vector<uint32_t> ctx_;
  std::vector<uint32_t> request_;
  std::vector<uint32_t> translated_;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* row_ = nullptr;
  FakeGuestFunction* sample_ = nullptr;
};

// Frame 0 can come straight from the pose stored under tag 0, with neither a row lookup nor
// decoding.
TEST_F(GetRootMotionTest, FrameZeroReadsTheTagZeroPose) {
  st8(kClip + AnimClip::kTags, 0x11);
  EXPECT_EQ(call_this(AnimClip_GetRootMotion, kClip, 0u, kPose, 8u, 0x200u), 16);
  EXPECT_EQ(row_->count(), 0u);
  EXPECT_EQ(sample_->count(), 0u);
  // The flags apply to the stored pose as well: 0x200 keeps y = 2 and the w of 4, and the
  // unflagged rotation becomes the identity.
  EXPECT_EQ(floats_at(kPose, 8), (std::vector<float>{0.0f, 2.0f, 0.0f, 4.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST_F(GetRootMotionTest, DecodedRowsGiveTheirRawRoot) {
  put_row();
  // The mark in byte 0 makes the row usable; the raw copies are then read and the -7 in the
  // element slots is not.
  st8(kRow, 1);
  row_->returns(kRow);
  call_this(AnimClip_GetRootMotion, kClip, 0u, kPose, 8u, 0x3F00u);  // tag 0 absent
  ASSERT_EQ(row_->count(), 1u);
  EXPECT_EQ(row_->call(0).args[0], kRoot);
  EXPECT_EQ(row_->call(0).args[1], 0u);
  EXPECT_EQ(floats_at(kPose, 4), kRawT);
  EXPECT_EQ(floats_at(kPose + 16, 4), kRawQ);
  EXPECT_EQ(sample_->count(), 0u);
}

TEST_F(GetRootMotionTest, OtherwiseTheRootAloneIsDecoded) {
  put_row();  // a row whose elements were never decoded
  // The row is found but byte 0 is still zero, so it must be passed over in favour of the curves.
  row_->returns(kRow);
  call_this(AnimClip_GetRootMotion, kClip, 6u, kPose, 8u, 0x3F00u);
  ASSERT_EQ(sample_->count(), 1u);
  const FakeCall& k = sample_->call(0);
  EXPECT_EQ(k.ecx, kClip);
  EXPECT_EQ(k.args[0], kClip + 4 + 0x80);
  EXPECT_EQ(k.args[1], 1u);
  EXPECT_EQ(k.args[2], 6u);
  EXPECT_EQ(k.args[5], kPose);
  EXPECT_EQ(k.args[6], kPose + 16);
  // The ninth argument is read from the stack: 4 bytes for the return address, then eight
  // arguments of 4 bytes.
  EXPECT_EQ(ld32(k.esp + 4 + 4 * 8), 0u);
  EXPECT_EQ(request_, (std::vector<uint32_t>(4, 0xFFFFFFFFu)));
  EXPECT_EQ(translated_, (std::vector<uint32_t>{1, 0, 0, 0}));
  // A whole frame puts 6 in both frame words, and the fourth word is the decoder data found by
  // tag.
  EXPECT_EQ(ctx_, (std::vector<uint32_t>{6, 6, 20, kTagData, 0, 20, 6}));
  EXPECT_EQ(floats_at(kPose, 8), (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f, 0.0f, 0.0f, 0.6f, 0.8f}));
  // A clip without a package passes root 0.
  st32(kClip + AnimClip::kPackage, 0);
  call_this(AnimClip_GetRootMotion, kClip, 6u, kPose, 8u, 0u);
  EXPECT_EQ(row_->call(1).args[0], 0u);
  // With no flags set nothing counts as root motion, so the decoded 5, 6, 7 is replaced by the
  // unit pose.
  EXPECT_EQ(floats_at(kPose, 8), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
}

}  // namespace root_motion_test
