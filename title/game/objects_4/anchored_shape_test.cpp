/*
 * Checks how an anchored object fills its shape record and how the range-parameter object is set
 * up, both on hand-built guest memory. The fixture lays out one object with a vtable, a scene
 * object and fakes for the state step, the local matrix and the quaternion. Its numbers are chosen
 * so that each part of the record can be worked out by hand. Tests then change a flag, a field or
 * a fake's answer and compare the record, the returned register and the logged calls.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"

namespace anchored_shape_test {

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kStep = 0x530000;
constexpr uint32_t kRecord = 0x540000;
constexpr uint32_t kNode = 0x550000;

class AnchoredShapeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    // Slot 74 of the vtable is the state step, at 4 bytes a slot.
    st32(kVtable + 4 * 74, kStep);
    stf32(guest_data::FloatHalf, 0.5f);
    // A rounder value than the true half pi, so that 2.0 less 1.5 gives exactly 0.5 for the x
    // angle.
    stf32(guest_data::FloatHalfPi, 1.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::GameClock, 42.0f);
    step_ = &fake(kStep, "Step").returns(1);
    // The local matrix: identity with row 1 = (0.1, 2, 0.3, 0.5).
    fake(guest_addr::SceneNode_BuildLocalMatrix, "Matrix").pops(4).does([](GuestContext&, const FakeCall& k) {
      // Row 1 has a w of 0.5, so the record's w shows that the offset is subtracted from all four
      // components.
      const float m[16] = {1, 0, 0, 0, 0.1f, 2, 0.3f, 0.5f, 0, 0, 1, 0, 0, 0, 0, 1};
      for (int i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, m[i]);
    });
    quat_ = &fake(guest_addr::QuatFromEuler, "Quat").pops(8).does([this](GuestContext&, const FakeCall& k) {
      // The angles live in a guest stack local of the routine, so they are read while the call is
      // running.
      angles_ = floats_at(k.args[0], 4);
    });
    put_floats(kObj + 1020, {0, 10, 0, 0});
    // The position's w of 9 must not reach the record, whose w starts from 1.
    put_floats(kScene + 200, {2, 14, 6, 9});
    put_floats(kScene + 216, {2.0f, 0.25f, 0.5f, 0.75f});
    stf32(kObj + 796, 2.0f);
    stf32(kObj + 1072, 8.0f);
    st16(kObj + 788, 0x1234);
    st8(kObj + 790, 0x56);
  }
  FakeGuestFunction* step_;
  FakeGuestFunction* quat_;
  std::vector<float> angles_;
};

TEST_F(AnchoredShapeTest, FillsTheRecordBetweenAnchorAndPosition) {
  // Marks the byte between the 16-bit flags at +44 and the kind at +47, which the routine has to
  // leave alone.
  st8(kRecord + 46, 0xAB);
  // Bit 0 of the mode skips the state step; the record must come out the same either way.
  for (uint8_t mode : {0, 1}) {
    clear_calls();
    st8(kObj + 848, mode);
    EXPECT_EQ(call_this(AnchoredObject_GetShape, kObj, kRecord), 4);
    EXPECT_EQ(c.al(), 1u);
    std::vector<std::string> want = {"Matrix", "Quat"};
    if (mode == 0) want.insert(want.begin(), "Step");
    EXPECT_EQ(call_log(), want);
    // Centre (1, 12, 3, 1) less 0.5 * 2 * row 1.
    EXPECT_EQ(floats_at(kRecord, 4), (std::vector<float>{static_cast<float>(1.0 - static_cast<double>(0.1f)), 10.0f,
                                                         static_cast<float>(3.0 - static_cast<double>(0.3f)), 0.5f}));
    EXPECT_EQ(floats_at(kRecord + 32, 3), (std::vector<float>{4.0f, 2.0f, 2.0f}));
    // The quaternion is written straight into the record at +16, passed as the call's this
    // pointer.
    EXPECT_EQ(quat_->calls().back().ecx, kRecord + 16);
    EXPECT_EQ(quat_->calls().back().args[1], 4u);
    EXPECT_EQ(angles_, (std::vector<float>{0.5f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(ld16(kRecord + 44), 0x1234u);
    EXPECT_EQ(ld8(kRecord + 46), 0xABu);
    EXPECT_EQ(ld8(kRecord + 47), 0x56u);
  }
}

TEST_F(AnchoredShapeTest, CentreKeepsTheDifferenceOnTheStack) {
  // p - anchor stays on the x87 stack through the halving and the sum that is stored. Radius 0 keeps
  // the offset along the local y axis out. Expected bits from a separate model with exact fractions,
  // each x87 step rounded to 53 or 24 bits and the store to a float.
  stf32(kObj + 796, 0.0f);
  // Hexadecimal floats fix the input bits exactly, which a test of last-bit rounding depends on.
  put_floats(kObj + 1020, {0x1.c9d55ap-4f, 0x1.856aeep-4f, 0x1.6a09dep-4f, 0});
  put_floats(kScene + 200, {0x1.3f1f5cp+4f, 0x1.99630ep+2f, 0x1.538d42p+2f, 1});
  st8(kObj + 848, 1);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> centre;
  };
  // The second control word has its precision field cleared, giving 24-bit steps. The x and z
  // centres then end one bit lower, 0x41207498 against 0x41207499 for x, while y agrees in both.
  for (const Case& k : {Case{0x037F, {0x41207499, 0x404fbc5d, 0x402c9ab5, 0x3f800000}},
                        Case{0x007F, {0x41207498, 0x404fbc5d, 0x402c9ab4, 0x3f800000}}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(AnchoredObject_GetShape, kObj, kRecord), 4);
    EXPECT_EQ(words_at(kRecord, 4), k.centre) << std::hex << k.cw;
  }
}

TEST_F(AnchoredShapeTest, ARefusedStateStepLeavesTheRecord) {
  // Just the low byte is zero, which shows that the refusal is read from AL and not from the whole
  // of EAX.
  step_->returns(0xFFFFFF00u);
  st8(kObj + 848, 0);
  put_floats(kRecord, {7, 7, 7, 7});
  EXPECT_EQ(call_this(AnchoredObject_GetShape, kObj, kRecord), 4);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Step"}));
  EXPECT_EQ(floats_at(kRecord, 4), (std::vector<float>{7, 7, 7, 7}));
}

TEST_F(AnchoredShapeTest, FlagBitZeroHandsOverToTheBaseQuery) {
  auto& base = fake(guest_addr::GameObject_GetShape, "Base").pops(4).returns(0x77);
  st32(kObj + 952, 1);
  EXPECT_EQ(call_this(AnchoredObject_GetShape, kObj, kRecord), 4);
  // The base routine's answer passes through unchanged instead of being turned into 0 or 1.
  EXPECT_EQ(c.al(), 0x77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Base"}));
  EXPECT_EQ(base.call(0).ecx, kObj);
  EXPECT_EQ(base.call(0).args[0], kRecord);
  // The base routine sees the test's own return address, which proves it was entered by a jump and
  // not by a nested call.
  EXPECT_EQ(base.call(0).ret, kTestReturn);
}

TEST_F(AnchoredShapeTest, RangeParamSetUp) {
  st32(kObj + 16, kNode);
  struct Case {
    float first, second, want_first, want_second;
  };
  for (const Case& k : {Case{3.0f, 4.0f, 3.0f, 4.0f}, Case{0.0f, 0.0f, 10.0f, 10.0f}}) {
    // Memory order is second range, first range, timer. The unequal 3 and 4 in the first case
    // would reveal a swap.
    put_floats(kNode + 56, {k.second, k.first, 1.25f});
    put_words(kNode + 68, {0x11, 0x22});
    // A non-zero start value: success has to clear it, and the failing cases below have to leave
    // it at 5.
    st32(kObj + 956, 5);
    EXPECT_EQ(call_this(RangeParamObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(floats_at(kObj + 1020, 2), (std::vector<float>{k.want_first, k.want_second}));
    EXPECT_EQ(ld32(kObj + 1028), 0x11u);
    EXPECT_EQ(ld32(kObj + 1032), 0x22u);
    EXPECT_EQ(ld32(kObj + 956), 0u);
    EXPECT_EQ(floats_at(kObj + 936, 2), (std::vector<float>{1.25f, 42.0f}));
  }
  // The loop value is the offset of the pointer set to 0, so the scene object and the node are
  // each tested missing while the other is present.
  for (uint32_t which : {4u, 16u}) {
    st32(kObj + 4, which == 4 ? 0 : kScene);
    st32(kObj + 16, which == 16 ? 0 : kNode);
    st32(kObj + 956, 5);
    EXPECT_EQ(call_this(RangeParamObject_Setup, kObj), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(ld32(kObj + 956), 5u);
  }
}

}  // namespace anchored_shape_test
