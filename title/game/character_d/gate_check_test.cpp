#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_objects_1.h"

namespace gate_check_test {

constexpr uint32_t kGate = 0x500000;
constexpr uint32_t kGateVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPlacement = 0x520000;
constexpr uint32_t kChar = 0x530000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kFn = 0x600000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class GateCheckTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kGate, kGateVtable);
    st32(kGateVtable + 4 * 121, kFn + 121);
    st32(kGateVtable + 4 * 122, kFn + 122);
    st32(kGate + 4, kScene);
    st32(kGate + 16, kPlacement);
    put_floats(kPlacement + 52, {4.0f});  // r = 2
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 1352, 6);
    st32(kChar + 4908, kModel);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    rotate_ = &fake(guest_addr::RotateVector, "RotateVector").does([](GuestContext&, const FakeCall& k) {
      // The gate faces along -z unturned: return the input vector.
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, k.args[1 + i]);
    });
    forward_ = &fake(kFn + 121, "Forward").returns(0x11);
    backward_ = &fake(kFn + 122, "Backward").returns(0x22);
  }
  uint32_t check(float a_z, float b_z, float b_x = 0.0f) {
    put_floats(kModel + 528, {0.0f, 0.0f, a_z, 0.0f});
    put_floats(kModel + 544, {b_x, 0.0f, b_z, 0.0f});
    EXPECT_EQ(call_this(CrossingGate_CheckCharacterDCrossing, kGate), 0);
    return c.g_eax;
  }
  FakeGuestFunction* rotate_ = nullptr;
  FakeGuestFunction* forward_ = nullptr;
  FakeGuestFunction* backward_ = nullptr;
};

TEST_F(GateCheckTest, DirectionOfTheCrossing) {
  // n = (0, 0, -1): a = -(0 - A.z) = A.z, b = B.z.
  struct Case {
    float a_z, b_z, b_x;
    uint32_t result;
  };
  for (Case k : {Case{1.0f, -1.0f, 0.0f, 0x11}, Case{-1.0f, 1.0f, 0.0f, 0x22}, Case{-1.0f, 0.0f, 0.0f, 0x22},
                 Case{1.0f, 0.0f, 0.0f, 2}, Case{0.0f, -1.0f, 0.0f, 2}, Case{1.0f, 1.0f, 0.0f, 2},
                 Case{1.0f, -1.0f, std::sqrt(3.0f) * 1.01f, 2},  // B outside the radius
                 Case{9.0f, -1.0f, 0.0f, 0x11}}) {                // A may lie outside
    EXPECT_EQ(check(k.a_z, k.b_z, k.b_x), k.result) << k.a_z << " " << k.b_z << " " << k.b_x;
  }
  EXPECT_EQ(as_float(rotate_->call(0).args[3]), -1.0f);
  EXPECT_EQ(as_float(rotate_->call(0).args[5]), 0.1f);
  EXPECT_EQ(as_float(rotate_->call(0).args[7]), 0.3f);
  EXPECT_EQ(forward_->call(0).ecx, kGate);
}

TEST_F(GateCheckTest, ExactlyOnTheRadiusDoesNotCount) {
  put_floats(kPlacement + 52, {10.0f});                 // r = 5
  EXPECT_EQ(check(1.0f, -4.0f, 3.0f), 2u);               // 9 + 16 = 25
  EXPECT_EQ(check(1.0f, -4.0f, 2.9f), 0x11u);
}

TEST_F(GateCheckTest, SideOfTheKeptDotProductsAtBothControlWords) {
  // B lies a hair behind the plane: the differences P - B need more than 24 bits, and the kept dot
  // product b comes out negative with 53-bit steps (a forward crossing) but not with 24-bit steps
  // (no crossing). Worked out in python, each x87 step rounded to 53 or to 24 bits.
  put_floats(kPlacement + 52, {40.0f});  // r = 20: the radius test passes
  put_floats(kScene + 200, {0x1.547442p+0f, 0x1.309490p+1f, 0x1.228f5cp+1f, 0x1.f54ca8p+0f});
  put_floats(kModel + 528, {0x1.49eb9ap-1f, 0x1.963bf8p+0f, 0x1.e42032p+0f, 0x1.0fb306p+0f});
  put_floats(kModel + 544, {0x1.0539eep-12f, 0x1.aa7d5ep-14f, 0x1.a711c0p+1f, -0x1.459876p-7f});
  rotate_->does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {-0x1.22cd22p-1f, 0x1.2ba814p-1f, 0x1.3b3e28p-1f, 0.0f});
  });
  struct Case {
    uint16_t cw;
    uint32_t result;
  };
  for (const Case& k : {Case{0x037F, 0x11}, Case{0x007F, 2}}) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(CrossingGate_CheckCharacterDCrossing, kGate), 0);
    EXPECT_EQ(c.g_eax, k.result) << std::hex << k.cw;
  }
}

TEST_F(GateCheckTest, OnlyForCharacterDWithARecord) {
  st32(kChar + 1352, 5);
  EXPECT_EQ(check(1.0f, -1.0f), 2u);
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(check(1.0f, -1.0f), 2u);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 1352, 6);
  st32(kGate + 16, 0);
  EXPECT_EQ(check(1.0f, -1.0f), 0xFFFFFFFFu);
  EXPECT_EQ(rotate_->calls().size(), 0u);
}

}  // namespace gate_check_test
