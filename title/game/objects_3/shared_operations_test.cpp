/*
 * Checks each shared operation by filling guest memory, calling it and reading back registers and
 * fields at their raw offsets. Fill patterns in the objects show which words an operation leaves
 * alone, and fakes record the calls that leave the group. The arithmetic operations are compared
 * both on simple numbers and, for the turn axis, bit by bit under two x87 control words.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_objects_7.h"

namespace shared_operations_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kNode = 0x520000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kSrc = 0x540000;

class SharedOperationsTest : public GuestTest {};

TEST_F(SharedOperationsTest, AttachVariantModel) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(1);
  // The word at offset 4, the scene object, is still zero, so the call must give -1 before any
  // model is attached.
  EXPECT_EQ(call_this(AttachVariantModel, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(attach.calls().empty());
  st32(kObj + 4, kScene);
  // The scene has no model record at this point. The attachment still counts as a success, and
  // only the two record fields are skipped.
  call_this(AttachVariantModel, kObj);
  EXPECT_EQ(c.g_eax, 2u);
  ASSERT_EQ(attach.calls().size(), 1u);
  EXPECT_EQ(attach.call(0).ecx, kObj);
  EXPECT_EQ(std::vector<uint32_t>(attach.call(0).args, attach.call(0).args + 5),
            (std::vector<uint32_t>{0x0200016Fu, 0, 0, 0, 1}));
  st32(kScene + 328, kRecord);
  call_this(AttachVariantModel, kObj);
  EXPECT_EQ(ld16(kRecord + 224), 16u);
  EXPECT_FLOAT_EQ(ldf32(kRecord + 228), 0.5f);
}

TEST_F(SharedOperationsTest, ForwardDestructContinuesInTheBeamEmitterDestructor) {
  auto& d = fake(guest_addr::BeamEmitter_Destruct, "Destruct");
  EXPECT_EQ(call_this(ForwardDestruct30fa20, kObj), 0);
  EXPECT_EQ(d.call(0).ecx, kObj);
}

TEST_F(SharedOperationsTest, ResetDisplayDefaults) {
  // The pattern covers every word from 1276 to 1344, so a store that is too wide or misplaced
  // shows up in the checks below.
  for (uint32_t off = 1276; off < 1348; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  EXPECT_EQ(call_this(ResetDisplayDefaults, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  for (uint32_t off : {1328u, 1332u, 1336u, 1340u}) EXPECT_EQ(ld32(kObj + off), 0u);
  EXPECT_EQ(ld8(kObj + 1344), 0u);
  // Only the byte at 1344 is cleared; its neighbour keeps the pattern, which rules out a word
  // store.
  EXPECT_EQ(ld8(kObj + 1345), 0xA5u);
  EXPECT_EQ(ld32(kObj + 1276), 0xFF00FF00u);
  const uint8_t colour[4] = {0x00, 0x7F, 0x00, 0x50};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld8(kObj + 1280 + i), colour[i]);
  EXPECT_EQ(ld32(kObj + 1292), 0x010000EDu);
  EXPECT_EQ(ld32(kObj + 1296), 0x060000CDu);
  // The word between the second colour and the package is not part of the reset.
  EXPECT_EQ(ld32(kObj + 1284), 0xA5A5A5A5u);
}

TEST_F(SharedOperationsTest, LoadMotionParametersTakesEveryWord) {
  stf32(guest_data::FloatDegreesToRadians, 0.25f);
  for (uint32_t off = 1024; off < 1068; off += 4) st32(kObj + off, 0xA5A5A5A5u);
  call_this(LoadMotionParameters, kObj);  // no node: nothing
  EXPECT_EQ(ld32(kObj + 1024), 0xA5A5A5A5u);
  st32(kObj + 16, kNode);
  st32(kNode + 36, 0x77);
  // The nine floats fill the node words from 52 to 84 in order, so 1.5 lands at 72, 8.0 at 76 and
  // 10.0 at 84.
  put_floats(kNode + 52, {3.0f, -2.0f, 5.0f, 6.0f, 7.0f, 1.5f, 8.0f, 9.0f, 10.0f});
  EXPECT_EQ(call_this(LoadMotionParameters, kObj), 0);
  EXPECT_EQ(ld32(kObj + 1024), 0x77u);
  // The words at 52, 56 and 72 are squared: 3 gives 9, -2 gives 4 and 1.5 gives 2.25. The 8.0 at
  // 76 is multiplied by the 0.25 factor and gives 2.0, and the others are copied unchanged.
  EXPECT_EQ(floats_at(kObj + 1028, 8), (std::vector<float>{9.0f, 4.0f, 5.0f, 6.0f, 7.0f, 2.25f, 2.0f, 9.0f}));
  EXPECT_EQ(ld32(kObj + 1060), 0xA5A5A5A5u);  // not written
  EXPECT_FLOAT_EQ(ldf32(kObj + 1064), 10.0f);
  // Zeros in the node must replace the earlier values; unlike the timer-ID set-up, the loader does
  // not treat zero as "keep".
  for (uint32_t off = 36; off < 88; off += 4) st32(kNode + off, 0);
  call_this(LoadMotionParameters, kObj);
  for (uint32_t off = 1024; off < 1068; off += 4) {
    if (off != 1060) { EXPECT_EQ(ld32(kObj + off), 0u) << off; }
  }
}

TEST_F(SharedOperationsTest, BuildTurnAxisTurnsTheHorizontalDirection) {
  stf32(guest_data::FloatZero, 0.0f);
  stf32(guest_data::FloatPi, 3.0f);
  stf32(kObj + 1040, 2.0f);
  struct Case {
    std::vector<float> d, want;
  } cases[] = {{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 6.0f}},
               {{0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 6.0f}},
               {{0.5f, -2.0f, 4.0f}, {4.0f, -2.0f, -0.5f, 6.0f}}};
  // With a zero cross factor the axis is (d.z, d.y, -d.x). So (0.5, -2, 4) becomes (4, -2, -0.5),
  // and the last component is 2.0 x 3.0 = 6 whatever the direction.
  for (const Case& k : cases) {
    put_floats(kSrc, {k.d[0], k.d[1], k.d[2]});
    EXPECT_EQ(call_this(BuildTurnAxis, kObj, kSrc), 4);
    EXPECT_EQ(floats_at(kObj + 1092, 4), k.want);
  }
}

// With a non-zero cross factor (0.0603) the product stays on the x87 stack for both differences:
// direction (0.7208, 2.6437, 0.0422), turn 1.578 x 3.1441 stored. Worked out with exact fractions,
// each step rounded to 53 or 24 bits and the stores to float.
TEST_F(SharedOperationsTest, BuildTurnAxisBitExact) {
  stf32(guest_data::FloatZero, 0.0603f);
  stf32(guest_data::FloatPi, 3.1441f);
  stf32(kObj + 1040, 1.578f);
  put_floats(kSrc, {0.7208f, 2.6437f, 0.0422f});
  struct Case {
    uint16_t cw;
    uint32_t x, z, w;
  } cases[] = {{0x037F, 0xBDF00E79u, 0xBF0FB6EBu, 0x409EC3B4u}, {0x007F, 0xBDF00E78u, 0xBF0FB6ECu, 0x409EC3B4u}};
  // The control word decides how far each intermediate result is rounded. Between the two settings
  // x and z differ in their last bit, while the turn in w comes out the same.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(BuildTurnAxis, kObj, kSrc), 4);
    EXPECT_EQ(bits(ldf32(kObj + 1092)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 1100)), k.z) << k.cw;
    EXPECT_EQ(bits(ldf32(kObj + 1104)), k.w) << k.cw;
  }
}

TEST_F(SharedOperationsTest, CopyRecord56CopiesFourteenWords) {
  for (uint32_t i = 0; i < 14; ++i) st32(kSrc + 4 * i, 0x1000 + i);
  // Word 7 lies in the range that goes through the x87 stack, so its quiet bit gets set:
  // 0x7F800001 arrives as 0x7FC00001. The same bits in word 1 are left alone.
  st32(kSrc + 28, 0x7F800001u);  // a signalling NaN through the x87 stack comes back quiet
  st32(kSrc + 32, 0xFF800000u);  // an infinity stays
  st32(kSrc + 4, 0x7F800001u);   // an integer word is copied as it is
  EXPECT_EQ(call_this(CopyRecord56, kObj, kSrc), 4);
  EXPECT_EQ(c.g_eax, kObj);
  for (uint32_t i = 0; i < 14; ++i) {
    uint32_t want = ld32(kSrc + 4 * i);
    if (i == 7) want = 0x7FC00001u;
    EXPECT_EQ(ld32(kObj + 4 * i), want) << i;
  }
  // Fourteen words end at byte 55, so the word at 56 must stay untouched.
  EXPECT_EQ(ld32(kObj + 56), 0u);
  // Copying a record onto itself is allowed, since each word is loaded before it is stored at the
  // same place.
  call_this(CopyRecord56, kSrc, kSrc);
  EXPECT_EQ(ld32(kSrc + 4), 0x7F800001u);
  EXPECT_EQ(ld32(kSrc + 52), 0x100Du);
}

}  // namespace shared_operations_test
