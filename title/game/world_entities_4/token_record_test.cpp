/*
 * Exercises the piece record's methods directly on guest memory: construction, deletion, the
 * ballistic step, the spin and the scale marks. The fixture loads the global constants the methods
 * read, and each test fills the fields it needs by raw offset, calls one method and compares
 * memory, return value and, where a fake is in place, the recorded calls. The spin tests use the
 * real matrix multiply first and swap in a fake only to look at call order.
 */
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/common/random_step.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace piece_record_test {

constexpr uint32_t kPiece = 0x500000;
constexpr uint32_t kItem = 0x510000;
constexpr uint32_t kMarker = 0x520000;
constexpr uint32_t kItemVtable = 0x530000;
constexpr uint32_t kItemDtor = 0x540000;

class PieceRecordTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // This and the next constant are powers of two, so the expected results can be written as
    // exact floats.
    stf32(guest_data::Float_32A738, 0.25f);
    stf32(guest_data::Float_32A9EC, 1.0f / 1024.0f);
    // Four different values, none of them 0 or 1, so a copied orientation cannot be mistaken for a
    // cleared or identity one.
    put_floats(guest_data::DefaultOrientation, {0.5f, 1.5f, 2.5f, 3.5f});
  }
};

TEST_F(PieceRecordTest, ConstructClearsTheRecordAndDrawsOneSpinAngle) {
  // Fills all 156 bytes with a pattern, so a field the constructor skips still shows 0xCD
  // afterwards.
  for (uint32_t i = 0; i < 156; i += 4) st32(kPiece + i, 0xCDCDCDCDu);
  st32(guest_data::RandomSeed, 7);
  EXPECT_EQ(call_this(Piece_Construct, kPiece), 0);
  EXPECT_EQ(c.g_eax, kPiece);
  EXPECT_EQ(floats_at(kPiece + 16, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_EQ(floats_at(kPiece + 80, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(floats_at(kPiece + 96, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  EXPECT_EQ(floats_at(kPiece + 112, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kPiece), 0u);
  EXPECT_EQ(ld32(kPiece + 12), 0u);
  // 7 x 1664525 + 1013904223 = 1025555898. Half of that is 512777949, and divided by 1024 it gives
  // an angle of about 500759.7, stored as a float.
  uint32_t seed = 7u * 1664525u + 1013904223u;
  EXPECT_EQ(ld32(guest_data::RandomSeed), seed);
  EXPECT_EQ(ldf32(kPiece + 128), static_cast<float>((seed >> 1) / 1024.0));
  EXPECT_EQ(ldf32(kPiece + 132), 0.0f);
  EXPECT_EQ(ld8(kPiece + 137), 0u);
  EXPECT_EQ(ld8(kPiece + 139), 0xFFu);
  EXPECT_EQ(ld32(kPiece + 140), 0u);  // delay and both flag bytes
  // The index, the state and the per-type values are left alone.
  EXPECT_EQ(ld8(kPiece + 136), 0xCDu);
  EXPECT_EQ(ld8(kPiece + 138), 0xCDu);
  EXPECT_EQ(ld32(kPiece + 144), 0xCDCDCDCDu);
  // A second piece takes the next step.
  EXPECT_EQ(call_this(Piece_Construct, kPiece + 0x100), 0);
  uint32_t seed2 = next_random_seed(seed);
  // The second angle follows from the seed the first construction left behind, which shows that
  // one construction uses one random step.
  EXPECT_EQ(ldf32(kPiece + 0x100 + 128), static_cast<float>((seed2 >> 1) / 1024.0));
}

TEST_F(PieceRecordTest, DeletingDestructorDeletesBothItems) {
  auto& item_dtor = fake(kItemDtor, "ItemDtor").pops(4);
  put_vtable(kItemVtable, {kItemDtor});
  // The piece is built in a callback because destruction clears its item pointers, and every run
  // needs them filled in again.
  expect_deleting_dtor(
      Piece_DeletingDestructor, guest_addr::MemFree,
      [&] {
        put_object(kItem, kItemVtable);
        put_object(kMarker, kItemVtable);
        put_words(kPiece, {0x11, 0x22, kItem, kMarker});
        return kPiece;
      },
      [&](uint32_t self, uint32_t) {
        EXPECT_EQ(ld32(self + 8), 0u);
        EXPECT_EQ(ld32(self + 12), 0u);
        EXPECT_EQ(ld32(self), 0x11u);  // links untouched
        EXPECT_EQ(ld32(self + 4), 0x22u);
      });
  // The helper may run the destructor more than once, so this asks for at least two deletions and
  // looks at the first pair: main item, then marker.
  ASSERT_GE(item_dtor.calls().size(), 2u);
  EXPECT_EQ(item_dtor.call(0).ecx, kItem);
  EXPECT_EQ(item_dtor.call(0).args[0], 1u);
  EXPECT_EQ(item_dtor.call(1).ecx, kMarker);
}

TEST_F(PieceRecordTest, DeletingDestructorAcceptsMissingItems) {
  auto& free = fake(guest_addr::MemFree, "MemFree");
  // With no items there is no virtual call to make, and only the piece itself is freed.
  put_words(kPiece, {0, 0, 0, 0});
  EXPECT_EQ(call_this(Piece_DeletingDestructor, kPiece, 1u), 4);
  EXPECT_EQ(c.g_eax, kPiece);
  ASSERT_EQ(free.calls().size(), 1u);
  EXPECT_EQ(free.call(0).args[0], kPiece);
}

TEST_F(PieceRecordTest, BallisticStepMovesThenSlowsAndCountsDown) {
  constexpr uint32_t kPos = 0x560000;
  put_floats(kPos, {1, 2, 3});
  put_floats(kPiece + 112, {0.5f, -1.0f, 9.0f, 2.0f});  // vx, vz, speed, vy
  // The countdown at +108 is the fourth float of the vector at +96, so the constructor's copy of
  // the default orientation also writes it.
  stf32(kPiece + 108, 2.0f);
  EXPECT_EQ(call_this(Piece_StepBallistic, kPiece, kPos), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // x = 1 + 0.5, y = 2 + 2 and z = 3 - 1. The 9 in the speed field plays no part.
  EXPECT_EQ(floats_at(kPos, 3), (std::vector<float>{1.5f, 4.0f, 2.0f}));
  EXPECT_EQ(ldf32(kPiece + 124), 1.75f);
  EXPECT_EQ(ldf32(kPiece + 108), 1.0f);
  EXPECT_EQ(call_this(Piece_StepBallistic, kPiece, kPos), 4);
  EXPECT_EQ(ldf32(kPiece + 108), 0.0f);
  // The second step adds the reduced speed: 4 + 1.75 = 5.75.
  EXPECT_EQ(floats_at(kPos, 3), (std::vector<float>{2.0f, 5.75f, 1.0f}));
  // At exactly zero the flight is over and nothing moves.
  EXPECT_EQ(call_this(Piece_StepBallistic, kPiece, kPos), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(floats_at(kPos, 3), (std::vector<float>{2.0f, 5.75f, 1.0f}));
  // Two decreases of 0.25 from 2; the third call, with the flight over, made none.
  EXPECT_EQ(ldf32(kPiece + 124), 1.5f);
  // A NaN countdown fails the greater-than-zero test and so reads as a finished flight.
  stf32(kPiece + 108, std::nanf(""));
  EXPECT_EQ(call_this(Piece_StepBallistic, kPiece, kPos), 4);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(PieceRecordTest, FrozenSpinOnlyAdvancesTheAngle) {
  // Sevens throughout the matrix would reveal any rebuild; the first and last elements are checked
  // afterwards.
  for (uint32_t i = 0; i < 64; i += 4) stf32(kPiece + 16 + i, 7.0f);
  stf32(kPiece + 128, 1.0f);
  stf32(kPiece + 144, 0.5f);
  st8(kPiece + 142, 0x01);
  auto& mul = fake(guest_addr::Xgx_MatrixMultiply, "Mul").pops(12);
  EXPECT_EQ(call_this(Piece_Spin, kPiece), 0);
  EXPECT_EQ(ldf32(kPiece + 128), 1.5f);
  EXPECT_EQ(ldf32(kPiece + 16), 7.0f);
  EXPECT_EQ(ldf32(kPiece + 76), 7.0f);
  EXPECT_TRUE(mul.calls().empty());
}

TEST_F(PieceRecordTest, SpinRebuildsTheMatrixFromBothAngles) {
  // Identity tilt and a zero step: R(-a) x R(a) is the identity.
  for (int i = 0; i < 16; ++i) stf32(guest_data::PieceTiltMatrix + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
  // A translation that must not survive: the spin rewrites the whole matrix, so the last row comes
  // back as (0, 0, 0, 1).
  put_floats(kPiece + 64, {5, 6, 7, 8});
  stf32(kPiece + 128, 0.0f);
  stf32(kPiece + 144, 0.0f);
  st8(kPiece + 142, 0);
  EXPECT_EQ(call_this(Piece_Spin, kPiece), 0);
  EXPECT_EQ(floats_at(kPiece + 16, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // From 0 by a quarter turn: R(0) x R(pi/2) has the rows (cos, 0, -sin), (0, 1, 0), (sin, 0, cos).
  float q = static_cast<float>(std::numbers::pi / 2);
  // The angle is still 0 after the zero step above, so this turn runs from 0 to a quarter.
  stf32(kPiece + 144, q);
  EXPECT_EQ(call_this(Piece_Spin, kPiece), 0);
  EXPECT_EQ(ldf32(kPiece + 128), q);
  std::vector<float> m = floats_at(kPiece + 16, 16);
  EXPECT_NEAR(m[0], 0.0f, 1e-6f);
  // Element 2 is row 0, column 2, which holds -sin, and element 8 is row 2, column 0, which holds
  // sin.
  EXPECT_FLOAT_EQ(m[2], -1.0f);
  EXPECT_FLOAT_EQ(m[8], 1.0f);
  EXPECT_FLOAT_EQ(m[5], 1.0f);
  EXPECT_FLOAT_EQ(m[15], 1.0f);
  // The calls: tilt x R2 first, then R1 x that.
  auto& mul = fake(guest_addr::Xgx_MatrixMultiply, "Mul").pops(12);
  EXPECT_EQ(call_this(Piece_Spin, kPiece), 0);
  ASSERT_EQ(mul.calls().size(), 2u);
  EXPECT_EQ(mul.call(0).args[1], guest_data::PieceTiltMatrix);
  // The output of the first multiplication is the right-hand factor of the second.
  EXPECT_EQ(mul.call(1).args[2], mul.call(0).args[0]);
  // The return address identifies the call site, here site 1 of Piece_Spin.
  EXPECT_EQ(mul.call(0).ret, guest_addr::Piece_Spin + 1);
}

// The spin matrix bit for bit, from 0.05 by 0.17 under an identity tilt: the angle and the sines
// and cosines of both rotations are stored as floats; R(-0.05) x R(0.22) sums its products on the
// x87 stack. Worked out with exact fractions, each step rounded to 53 or 24 bits by the control
// word (sine and cosine of the C library), the stores to float.
TEST_F(PieceRecordTest, SpinMatrixBitExact) {
  // In a 4 x 4 matrix stored by rows, the indices 0, 5, 10 and 15 are the diagonal.
  for (int i = 0; i < 16; ++i) stf32(guest_data::PieceTiltMatrix + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
  st8(kPiece + 142, 0);
  stf32(kPiece + 144, 0.17f);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // the angle, then elements (0, 0), (0, 2), (2, 0), (2, 2)
  };
  // The angle is 0.05 + 0.17 = 0.22. With an identity tilt the two rotations combine to a turn by
  // the step alone, so the elements are cos 0.17, about 0.98558, and sin 0.17, about 0.16918. The
  // precision shows only in the last bit of the sines.
  const Case cases[] = {{0x037F, {0x3E6147AEu, 0x3F7C4F48u, 0xBE2D3E23u, 0x3E2D3E23u, 0x3F7C4F48u}},
                        {0x007F, {0x3E6147AEu, 0x3F7C4F48u, 0xBE2D3E24u, 0x3E2D3E24u, 0x3F7C4F48u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // The previous pass moved the angle to 0.22, so it is set back for each control word.
    stf32(kPiece + 128, 0.05f);
    call_this(Piece_Spin, kPiece);
    std::vector<float> m = floats_at(kPiece + 16, 16);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kPiece + 128)), bits(m[0]), bits(m[2]), bits(m[8]), bits(m[10])}), k.out)
        << k.cw;
  }
}

TEST_F(PieceRecordTest, ScaleMethodsMarkBothItems) {
  put_floats(kItem + 232, {9, 9, 9, 9});
  st8(kItem + 124, 0x10);
  st8(kItem + 126, 1);
  st8(kMarker + 124, 0x01);
  st8(kMarker + 126, 1);
  put_words(kPiece + 8, {kItem, kMarker});
  EXPECT_EQ(call_this(Piece_ResetItemScale, kPiece), 0);
  EXPECT_EQ(floats_at(kItem + 232, 4), (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  // 0x10 with the scale bit 0x02 added; the bit that was there before is kept.
  EXPECT_EQ(ld8(kItem + 124), 0x12u);
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(ld8(kMarker + 124), 0x03u);
  // The marker's scale was not rewritten, so its world mark at +126 stays set, while the main
  // item's was cleared.
  EXPECT_EQ(ld8(kMarker + 126), 1u);
  st8(kItem + 124, 0);
  st8(kMarker + 124, 0);
  EXPECT_EQ(call_this(Piece_MarkItemsScaled, kPiece), 0);
  EXPECT_EQ(ld8(kItem + 124), 0x02u);
  EXPECT_EQ(ld8(kMarker + 124), 0x02u);
  // A missing marker is allowed, and the main item is still marked.
  st32(kPiece + 12, 0);
  st8(kItem + 124, 0);
  EXPECT_EQ(call_this(Piece_MarkItemsScaled, kPiece), 0);
  EXPECT_EQ(ld8(kItem + 124), 0x02u);
}

}  // namespace piece_record_test
