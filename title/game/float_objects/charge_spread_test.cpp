#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/float_objects/float_objects_shared.h"

namespace charge_spread_test {

constexpr uint32_t kSlot = 0x500000;
constexpr uint32_t kChar = 0x510000;
constexpr uint32_t kScene = 0x511000;
constexpr uint32_t kShots = 0x520000;  // shot i at +0x1000 i
constexpr uint32_t kStart = 0x530000;
constexpr uint32_t kDir = 0x530100;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kCam = 0x541000;

float from_bits(uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

void put_floats_at(uint32_t addr, std::initializer_list<float> v) {
  for (float f : v) {
    stf32(addr, f);
    addr += 4;
  }
}

// RotateVectorAboutY as its callers rely on it: (x cos a + z sin a, y, z cos a - x sin a, w).
void rotate_y(GuestContext&, const FakeCall& k) {
  float x = from_bits(k.args[1]), y = from_bits(k.args[2]), z = from_bits(k.args[3]), w = from_bits(k.args[4]);
  double a = from_bits(k.args[5]);
  stf32(k.args[0] + 0, static_cast<float>(x * std::cos(a) + z * std::sin(a)));
  stf32(k.args[0] + 4, y);
  stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) - x * std::sin(a)));
  stf32(k.args[0] + 12, w);
}

// RotateVectorAboutX: (x, y cos - z sin, z cos + y sin, w).
void rotate_x(GuestContext&, const FakeCall& k) {
  float x = from_bits(k.args[1]), y = from_bits(k.args[2]), z = from_bits(k.args[3]), w = from_bits(k.args[4]);
  double a = from_bits(k.args[5]);
  stf32(k.args[0] + 0, x);
  stf32(k.args[0] + 4, static_cast<float>(y * std::cos(a) - z * std::sin(a)));
  stf32(k.args[0] + 8, static_cast<float>(z * std::cos(a) + y * std::sin(a)));
  stf32(k.args[0] + 12, w);
}

class ChargeSpreadTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    st32(kChar + 4, kScene);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwoPi, {8.0f});
    put_floats(kStart, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kDir, {0.0f, 0.0f, 4.0f, 0.0f});
    create_ = &fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = next_ < limit_ ? kShots + 0x1000 * next_++ : 0;
    });
    motion_ = &fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      motions_.push_back(floats_at(k.args[0], 4));
      (void)g;
    });
    model_ = &fake(guest_addr::ObjectModel_SetVector216, "Model").pops(4).does([this](GuestContext&, const FakeCall& k) {
      rotations_.push_back(floats_at(k.args[0], 4));
    });
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    fake(guest_addr::RotateVectorAboutY, "RotY").does(rotate_y);
    fake(guest_addr::RotateVectorAboutX, "RotX").does(rotate_x);
    fake(guest_addr::Random_Float, "Rand").returns_st0(0.25);
  }
  // Mode 0's services: the attachment point (5, 6, 7, 1), the facing N and the movement G.
  void fake_mode_zero(std::array<float, 4> facing, std::array<float, 4> moved) {
    fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
      put_floats_at(k.args[1], {5.0f, 6.0f, 7.0f, 1.0f});
      g.g_eax = 1;
    });
    fake(guest_addr::Character_GetRotatedNegZAxis, "Facing").pops(4).does([facing](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, facing[i]);
    });
    fake(guest_addr::Character_GetOffsetPosition, "Moved").pops(4).does([moved](GuestContext& g, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, moved[i]);
      g.g_eax = k.args[0];
    });
  }
  // Mode 1's constants and the current camera, from C0 (+644) towards C1 (+660).
  void put_camera(std::array<float, 4> c0, std::array<float, 4> c1) {
    put_floats(guest_data::Float_2F7758, {2.0f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::Float_31BA00, {0.5f});
    put_floats(guest_data::FloatMinusQuarterPi, {-0.5f});
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCam);
    put_floats(kCam + 644, {c0[0], c0[1], c0[2], c0[3]});
    put_floats(kCam + 660, {c1[0], c1[1], c1[2], c1[3]});
  }
  uint32_t next_ = 0;
  uint32_t limit_ = 3;
  std::vector<std::vector<float>> motions_;
  std::vector<std::vector<float>> rotations_;
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* motion_ = nullptr;
  FakeGuestFunction* model_ = nullptr;
  FakeGuestFunction* sound_ = nullptr;
};

TEST_F(ChargeSpreadTest, FullVolley) {
  st8(guest_data::GameProgressRecord + 32, 3);
  EXPECT_EQ(call_this(ChargeSlot_FireSpread, kSlot, kStart, kDir), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(create_->count(), 3u);
  EXPECT_EQ(create_->calls()[0].ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create_->calls()[0].args[0], 0x410000D0u);
  EXPECT_EQ(create_->calls()[0].args[1], 0x41000001u);
  EXPECT_EQ(create_->calls()[0].args[2], kStart);
  EXPECT_EQ(sound_->calls()[0].args[0], 0x1AF000E0u);
  EXPECT_EQ(sound_->calls()[0].args[1], kScene);
  EXPECT_EQ(ld8(guest_data::GameProgressRecord + 32), 2u);
  ASSERT_EQ(motions_.size(), 3u);
  EXPECT_EQ(motions_[0], (std::vector<float>{0.0f, 0.0f, 4.0f, 0.0f}));
  // Side shot: 4 turned by -18 degrees at half length.
  float s = std::sin(from_bits(0xBEA0D97Cu)), co = std::cos(from_bits(0xBEA0D97Cu));
  EXPECT_NEAR(motions_[1][0], 2.0f * s, 1e-6);
  EXPECT_NEAR(motions_[1][2], 2.0f * co, 1e-6);
  // Mirrored shot: +18 degrees at the same half length; the caller's direction ends as it.
  EXPECT_NEAR(motions_[2][0], -2.0f * s, 1e-6);
  EXPECT_NEAR(motions_[2][2], 2.0f * co, 1e-6);
  EXPECT_EQ(floats_at(kDir, 4), motions_[2]);
  // The rolls: the first shot keeps the character's rotation, the others get 0.25 x 2 pi scale.
  EXPECT_EQ(rotations_[0], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(rotations_[1], (std::vector<float>{0.1f, 0.2f, 2.0f, 0.4f}));
  EXPECT_EQ(rotations_[2], rotations_[1]);
  EXPECT_EQ(floats_at(kShots + 1056, 2), (std::vector<float>{0.2f, 0.4f}));
  EXPECT_EQ(floats_at(kShots + 0x1000 + 1056, 2), (std::vector<float>{0.4f, 0.4f}));
  EXPECT_EQ(floats_at(kShots + 0x2000 + 1056, 2), (std::vector<float>{0.4f, 0.4f}));
  EXPECT_EQ(floats_at(kSlot + 44, 1)[0], 30.0f);
  std::vector<std::string> rands;
  for (const auto& n : call_log())
    if (n == "Rand") rands.push_back(n);
  EXPECT_EQ(rands.size(), 2u);
}

TEST_F(ChargeSpreadTest, CounterNeverBelowZero) {
  for (int8_t before : {1, 0, -3}) {
    next_ = 0;
    st8(guest_data::GameProgressRecord + 32, static_cast<uint8_t>(before));
    call_this(ChargeSlot_FireSpread, kSlot, kStart, kDir);
    EXPECT_EQ(ld8(guest_data::GameProgressRecord + 32), 0u);
  }
}

TEST_F(ChargeSpreadTest, CutShortVolleys) {
  for (uint32_t limit : {0u, 1u, 2u}) {
    next_ = 0;
    limit_ = limit;
    st8(guest_data::GameProgressRecord + 32, 5);
    put_floats(kSlot + 44, {0.0f});
    EXPECT_EQ(call_this(ChargeSlot_FireSpread, kSlot, kStart, kDir), 8);
    EXPECT_EQ(c.al(), 0);
    EXPECT_EQ(ld8(guest_data::GameProgressRecord + 32), limit == 0 ? 5u : 4u);
    EXPECT_EQ(floats_at(kSlot + 44, 1)[0], 0.0f);
  }
}

TEST_F(ChargeSpreadTest, AimedModeZeroFromTheAttachmentPoint) {
  put_floats(guest_data::Float_2F7758, {2.0f});
  put_floats(kChar + 1816, {1.0f});
  fake_mode_zero({0.0f, 0.0f, -1.0f, 0.0f}, {0.5f, -1.0f, 0.25f, 0.0f});
  EXPECT_EQ(call_this(ChargeSlot_FireAimedSpread, kSlot, 0u, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(create_->calls()[0].args[2], 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 1.0f}));
  EXPECT_EQ(motions_[0], (std::vector<float>{0.5f, -1.0f, -1.75f, 0.0f}));
}

TEST_F(ChargeSpreadTest, AimedModeZeroKeepsBothProductsOnTheStack) {
  // k x G and reach x N stay on the x87 stack until their sum is stored in Q. Expected bits from a
  // separate model with exact fractions, each x87 step rounded to 53 or 24 bits and each store to a
  // float.
  put_floats(guest_data::Float_2F7758, {0x1.995732p+0f});
  put_floats(kChar + 1816, {0x1.71fe2cp-1f});
  fake_mode_zero({0x1.f021b4p-1f, 0x1.f7515ap-3f, -0x1.2dabf0p-1f, -0x1.5d3a6ap-1f},
                 {-0x1.a1b372p-1f, 0x1.260f9ap-1f, -0x1.037a24p-2f, 0x1.1ddbd2p-1f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> q;
  };
  for (const Case& k : {Case{0x037F, {0x3f75bad3, 0x3f4ed9aa, 0xbf9007e8, 0xbf2feb38}},
                        Case{0x007F, {0x3f75bad2, 0x3f4ed9aa, 0xbf9007e7, 0xbf2feb3a}}}) {
    c.g_fpu_cw = k.cw;
    motions_.clear();
    next_ = 0;
    EXPECT_EQ(call_this(ChargeSlot_FireAimedSpread, kSlot, 0u, 0u), 8);
    ASSERT_FALSE(motions_.empty());
    const std::vector<float>& m = motions_[0];
    EXPECT_EQ((std::vector<uint32_t>{bits(m[0]), bits(m[1]), bits(m[2]), bits(m[3])}), k.q) << std::hex << k.cw;
  }
}

TEST_F(ChargeSpreadTest, AimedModeZeroWithoutAttachmentPoint) {
  fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).returns(0);
  c.g_eax = 0x12345678;
  EXPECT_EQ(call_this(ChargeSlot_FireAimedSpread, kSlot, 0u, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(create_->count(), 0u);
}

TEST_F(ChargeSpreadTest, AimedModeOneAlongTheCameraView) {
  put_camera({1.0f, 2.0f, 3.0f, 1.0f}, {1.0f, 12.0f, 3.0f, 1.0f});  // straight up
  fake(guest_addr::ClampedArcSin, "Asin").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(std::asin(static_cast<double>(from_bits(k.args[0]))));
  });
  EXPECT_EQ(call_this(ChargeSlot_FireAimedSpread, kSlot, 1u, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(floats_at(create_->calls()[0].args[2], 4), (std::vector<float>{1.0f, 1.5f, 3.25f, 1.0f}));
  // The pitch is held at the ceiling 0.5: v = (0, sin 0.5, cos 0.5, 0), twice for the reach.
  EXPECT_NEAR(motions_[0][1], 2.0f * std::sin(0.5f), 1e-6);
  EXPECT_NEAR(motions_[0][2], 2.0f * std::cos(0.5f), 1e-6);
  EXPECT_NEAR(motions_[0][0], 0.0f, 1e-6);
}

TEST_F(ChargeSpreadTest, AimedModeOneKeepsTheViewLengthOnTheStack) {
  // The view's squared length, its root and K / L stay on the x87 stack until each normalised
  // component is stored; the sine goes to the arc sine and the stored components to the arc
  // tangent. Expected bits from a separate model with exact fractions, each x87 step (the root
  // included) rounded to 53 or 24 bits, each store to a float and the arc tangent from the C library.
  put_camera({0x1.f55f22p+0f, 0x1.967e06p+0f, 0x1.2ab63cp+0f, 1.0f}, {0x1.1cbff8p+1f, 0x1.9499d8p-1f, 0x1.1e8e44p+2f, 1.0f});
  auto& asin = fake(guest_addr::ClampedArcSin, "Asin").returns_st0(0.0);
  auto& turn = fake(guest_addr::RotateVectorAboutY, "RotY").does(rotate_y);
  struct Case {
    uint16_t cw;
    uint32_t sine, yaw;
  };
  for (const Case& k : {Case{0x037F, 0xbe6f1f07, 0x3da4470f}, Case{0x007F, 0xbe6f1f06, 0x3da44710}}) {
    c.g_fpu_cw = k.cw;
    next_ = 0;
    size_t first = turn.count();  // the aim's turn; the spread turns its shots after it
    EXPECT_EQ(call_this(ChargeSlot_FireAimedSpread, kSlot, 1u, 0u), 8);
    EXPECT_EQ(asin.calls().back().args[0], k.sine) << std::hex << k.cw;
    ASSERT_GT(turn.count(), first);
    EXPECT_EQ(turn.call(first).args[5], k.yaw) << std::hex << k.cw;
  }
}

TEST_F(ChargeSpreadTest, AimedOtherModesAndNoCamera) {
  for (uint32_t mode : {1u, 2u, 0xFFFFFFFFu}) {
    c.g_eax = 0x777;
    EXPECT_EQ(call_this(ChargeSlot_FireAimedSpread, kSlot, mode, 0u), 8);
    EXPECT_EQ(c.al(), 0);
  }
  EXPECT_EQ(create_->count(), 0u);
}

}  // namespace charge_spread_test
