/*
 * Checks how a matrix is carried into a 48-byte record, in place and from a pose. The fixture
 * replaces the length, scale, quaternion and Euler helpers with fakes, so the rotation and scale
 * factor come from its lengths and q fields, whatever matrix is stored. The vector transform,
 * inverse and matrix multiply are not faked here, so positions and the normalised basis do follow
 * from the matrix in guest memory. A test therefore sets the fields to suit its matrix before it
 * calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/transform_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace transform_record_test {

constexpr uint32_t kRec = 0x500000;
constexpr uint32_t kMatrix = 0x500100;
constexpr uint32_t kPose = 0x500200;
constexpr uint32_t kOrigin = 0x500300;

class TransformRecordTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Both functions read these constants from guest memory. The epsilon decides between the
    // direct quaternion path and the Euler round trip.
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatThousandth, {0.001f});
    lengths_ = &fake(guest_addr::Matrix_GetAxisLengths, "Matrix_GetAxisLengths")
                    .pops(12)
                    .does([this](GuestContext&, const FakeCall& k) {
                      for (int i = 0; i < 3; ++i) stf32(k.args[i], lengths[i]);
                    });
    to_quat_ = &fake(guest_addr::MatrixToQuat, "MatrixToQuat")
                    .pops(4)
                    .does([this](GuestContext& g, const FakeCall&) {
                      put_floats(g.g_ecx, {q[0], q[1], q[2], q[3]});
                    });
    fake(guest_addr::Matrix_SetScale, "Matrix_SetScale")
        .pops(12)
        .does([](GuestContext& g, const FakeCall& k) {
          // Row i, column i lies at byte 20 * i, hence 0, 20, 40 and 60. The arguments are raw
          // float bits, so they are stored as words without conversion.
          for (uint32_t e = 0; e < 16; ++e) st32(g.g_ecx + 4 * e, 0);
          st32(g.g_ecx + 0, k.args[0]);
          st32(g.g_ecx + 20, k.args[1]);
          st32(g.g_ecx + 40, k.args[2]);
          st32(g.g_ecx + 60, ld32(guest_data::FloatOne));
        });
    to_euler_ = &fake(guest_addr::RotationToEuler, "RotationToEuler")
                     .pops(8)
                     .does([this](GuestContext& g, const FakeCall& k) {
                       // Keeps the matrix as it arrives, so a test can see the basis after
                       // division by the lengths. The angles are arbitrary: the QuatFromEuler fake
                       // ignores them and gives q, as the direct path does.
                       normalised = floats_at(g.g_ecx, 16);
                       put_floats(k.args[0], {0.1f, 0.2f, 0.3f, 0});
                     });
    from_euler_ = &fake(guest_addr::QuatFromEuler, "QuatFromEuler")
                       .pops(8)
                       .does([this](GuestContext& g, const FakeCall&) {
                         put_floats(g.g_ecx, {q[0], q[1], q[2], q[3]});
                       });
  }
  // Unit lengths and the identity quaternion by default, which selects the MatrixToQuat path.
  std::vector<float> lengths = {1, 1, 1};
  std::vector<float> q = {0, 0, 0, 1};
  std::vector<float> normalised;
  FakeGuestFunction* lengths_ = nullptr;
  FakeGuestFunction* to_quat_ = nullptr;
  FakeGuestFunction* to_euler_ = nullptr;
  FakeGuestFunction* from_euler_ = nullptr;
};

TEST_F(TransformRecordTest, IdentityLeavesTheRecordAndClearsTheFourthWord) {
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // The 7 in the fourth word must not reach the result: the word is set to 1 for the transform,
  // then to 0.
  put_floats(kRec, {1, 2, 3, 7, 0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6});
  EXPECT_EQ(call_this(TransformRecord_ApplyMatrix, kRec, kMatrix), 4);
  EXPECT_EQ(floats_at(kRec, 11),
            (std::vector<float>{1, 2, 3, 0, 0.1f, 0.2f, 0.3f, 0.9f, 4, 5, 6}));
  EXPECT_EQ(to_quat_->call(0).args[0], kMatrix);
  EXPECT_EQ(to_euler_->count(), 0u);
  EXPECT_EQ(lengths_->call(0).ecx, kMatrix);
}

TEST_F(TransformRecordTest, ScaledMatrixTakesTheEulerRoundTripAndTheLargestLength) {
  // A uniform scale of 2 with a translation.
  put_floats(kMatrix, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1});
  lengths = {2, 2, 2};
  put_floats(kRec, {1, 2, 3, 7, 0, 0, 0, 1, 4, 5, 6});
  call_this(TransformRecord_ApplyMatrix, kRec, kMatrix);
  // The point goes through with w = 1, so x = 1 * 2 + 10 = 12.
  EXPECT_EQ(floats_at(kRec, 4), (std::vector<float>{12, 24, 36, 0}));
  EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{8, 10, 12}));
  EXPECT_EQ(to_quat_->count(), 0u);
  // The basis divided by its lengths, the translation row kept.
  EXPECT_EQ(normalised, (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}));
  EXPECT_EQ(to_euler_->call(0).args[1], 2u);
  EXPECT_EQ(from_euler_->call(0).args[0], to_euler_->call(0).args[0]) << "the same angles";
  EXPECT_EQ(from_euler_->call(0).args[1], 2u);
}

TEST_F(TransformRecordTest, FactorIsTheLargestAxisLength) {
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  struct Case {
    std::vector<float> lengths;
    float f;
  };
  // The cases cover each branch of the choice, ties included. The last differs from 1 by 0.0009,
  // below the epsilon, so the factor is exactly 1 and not 1.0009.
  for (const Case& k : std::vector<Case>{{{1, 3, 2}, 3},
                                         {{3, 1, 2}, 3},
                                         {{2, 1, 3}, 3},
                                         {{1, 2, 3}, 3},
                                         {{2, 2, 1}, 2},
                                         {{1, 2, 2}, 2},
                                         {{1, 1, 1.5f}, 1.5f},
                                         {{1, 1, 1.0009f}, 1}}) {
    lengths = k.lengths;
    // Refilled for each case because the scale is multiplied in place.
    put_floats(kRec + 32, {1, 2, 4});
    call_this(TransformRecord_ApplyMatrix, kRec, kMatrix);
    EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{k.f, 2 * k.f, 4 * k.f}))
        << k.lengths[0] << " " << k.lengths[1] << " " << k.lengths[2];
  }
}

TEST_F(TransformRecordTest, RotationIsTheMatrixQuaternionTimesTheRecords) {
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  q = {1, 2, 3, 4};
  put_floats(kRec + 16, {5, 6, 7, 8});
  call_this(TransformRecord_ApplyMatrix, kRec, kMatrix);
  // x = 4 * 5 + 8 * 1 + 7 * 2 - 6 * 3 = 24. With the factors swapped x would be 32, so this pins
  // the order.
  EXPECT_EQ(floats_at(kRec + 16, 4), (std::vector<float>{24, 48, 48, -6}));
  // SetRelative forms the same product, the quaternion written into the record first.
  put_floats(kPose + 32, {5, 6, 7, 8});
  call_this(TransformRecord_SetRelative, kRec, kPose, kOrigin, kMatrix);
  EXPECT_EQ(floats_at(kRec + 16, 4), (std::vector<float>{24, 48, 48, -6}));
  // SetRelative can use the record's rotation as the output because its other factor is in the
  // pose. ApplyMatrix needs a local, since the record's old rotation is still to be read.
  EXPECT_EQ(to_quat_->call(1).ecx, kRec + 16);
}

TEST_F(TransformRecordTest, EachFunctionSumsInItsOwnOrder) {
  // x: q.w p.x = 1e8, p.w q.x = -1e8, p.z q.y = 1. Adding the small term to -1e8 first loses it.
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  q = {-1e4f, 1, 0, 1e4f};
  put_floats(kRec + 16, {1e4f, 0, 1, 1e4f});
  call_this(TransformRecord_ApplyMatrix, kRec, kMatrix);
  // Floats near 1e8 are 8 apart, so -1e8 + 1 stays -1e8 and the sum is 0. SetRelative cancels the
  // large terms first and keeps the 1.
  EXPECT_EQ(ldf32(kRec + 16), 0.0f);
  put_floats(kPose + 32, {1e4f, 0, 1, 1e4f});
  call_this(TransformRecord_SetRelative, kRec, kPose, kOrigin, kMatrix);
  EXPECT_EQ(ldf32(kRec + 16), 1.0f);
}

TEST_F(TransformRecordTest, SetRelativeFillsTheRecordFromThePose) {
  put_floats(kMatrix, {0, 2, 0, 0, -2, 0, 0, 0, 0, 0, 2, 0, 100, 200, 300, 1});
  lengths = {2, 2, 2};
  // Little-endian: the u16 at +4 is 0xBEEF, the byte at +6 is 0x01, and 0xAB at +7 is not copied.
  put_words(kPose, {0, 0xAB01BEEFu});
  // Scale at +8, followed directly by the position at +20.
  put_floats(kPose + 8, {1, 2, 3, 11, 12, 13});
  put_floats(kPose + 32, {0, 0, 0, 1});
  put_floats(kOrigin, {10, 10, 10, 1});  // w = 1: the matrix translation does not enter
  put_words(kRec + 44, {0x55555555u});
  EXPECT_EQ(call_this(TransformRecord_SetRelative, kRec, kPose, kOrigin, kMatrix), 12);
  // d = (1, 2, 3, 0); d x M = (-4, 2, 6, 0).
  EXPECT_EQ(floats_at(kRec, 4), (std::vector<float>{-4, 2, 6, 0}));
  EXPECT_EQ(floats_at(kRec + 32, 3), (std::vector<float>{2, 4, 6}));
  EXPECT_EQ(ld16(kRec + 44), 0xBEEFu);
  EXPECT_EQ(ld8(kRec + 46), 0x55u) << "not written";
  EXPECT_EQ(ld8(kRec + 47), 0x01u);
  EXPECT_EQ(from_euler_->call(0).ecx, kRec + 16);
  // Origin w = 0: the translation enters.
  put_floats(kOrigin, {10, 10, 10, 0});
  call_this(TransformRecord_SetRelative, kRec, kPose, kOrigin, kMatrix);
  // Here d.w = 1 - 0 = 1, so x = -4 + 100 = 96. Unlike ApplyMatrix, SetRelative keeps the
  // transformed fourth word.
  EXPECT_EQ(floats_at(kRec, 4), (std::vector<float>{96, 202, 306, 1}));
}

}  // namespace transform_record_test
