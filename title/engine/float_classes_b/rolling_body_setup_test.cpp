/*
 * Checks how a rolling body is constructed, given parameters and put to rest, and how an upward
 * speed is first stored and later applied. Bodies and parameter blocks are plain guest memory read
 * back by byte offset, with the base constructor, the Euler conversion and the notify slot faked.
 * Several tests fill the body with a marker byte first, so that fields left alone can be told from
 * cleared ones. The rise tests set the pending field directly where they need exact values around
 * the threshold.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_class_factories.h"

namespace rolling_body_setup_test {

constexpr uint32_t kBody = 0x500000;
constexpr uint32_t kParams = 0x510000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kNotifyFn = 0x120000;

// Sets the constants that the parameter and rise code read. The ones only RollingBody_Init needs,
// the gravity factor and the shortest length to normalise, are set in its own test.
class RollingBodySetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatHundredth, 0.01f);
    stf32(guest_data::FloatThreeTenths, 0.3f);
    stf32(guest_data::Float_2F61A0, 4.0f);
    stf32(guest_data::FloatTenth, 0.1f);
  }
};

TEST_F(RollingBodySetupTest, Constructor) {
  auto& base = fake(guest_addr::Node339b18_ctor, "Node339b18_ctor");
  // 348 bytes is the whole body; the marker makes each untouched word read 0x5A5A5A5A.
  for (uint32_t i = 0; i < 348; ++i) st8(kBody + i, 0x5A);
  EXPECT_EQ(call_this(RollingBody_ctor, kBody), 0);
  EXPECT_EQ(c.g_eax, kBody);
  EXPECT_EQ(base.call(0).ecx, kBody);
  EXPECT_EQ(ld32(kBody), guest_data::RollingBody_vtable);
  // Twelve words are cleared, offsets 12 to 56. The word at 60 holds the collision group and flags
  // and must keep the marker, so a clear that ran one word too far would fail.
  for (uint32_t off = 12; off < 60; off += 4) EXPECT_EQ(ld32(kBody + off), 0u) << off;
  EXPECT_EQ(ld32(kBody + 60), 0x5A5A5A5Au);
  EXPECT_EQ(ld32(kBody + 68), 0u);
  EXPECT_EQ(ld32(kBody + 332), 0u);
  EXPECT_EQ(ldf32(kBody + 336), 1.0f);
  EXPECT_EQ(ld32(kBody + 340), 0u);
  EXPECT_EQ(call_this(RollingBody_GetDescriptor, kBody), 0);
  EXPECT_EQ(c.g_eax, guest_data::RollingBody_TypeDescriptor);
}

TEST_F(RollingBodySetupTest, Params) {
  // Derived in place: 5 + 1 = 6, 0.6 x 0.5 = 0.3, (1 - 0.25) / 2² = 0.1875, 3 x 4 = 12 and 2 x 0.1
  // = 0.2. The other five are copied unchanged, hence their distinct numbers.
  put_floats(kParams, {2.0f, 11, 12, 5.0f, 0.6f, 0.25f, 3.0f, 17, 18, 2.0f});
  EXPECT_EQ(call_this(RollingBody_SetParams, kBody, kParams), 4);
  std::vector<float> p = floats_at(kBody + 228, 10);
  EXPECT_EQ(p, (std::vector<float>{2.0f, 11, 12, 6.0f, 0.3f, 0.1875f, 12.0f, 17, 18, 0.2f}));
  // A product above the half ends as the half.
  put_floats(kParams + 16, {1.5f});
  call_this(RollingBody_SetParams, kBody, kParams);
  EXPECT_EQ(ldf32(kBody + 244), 0.5f);
}

TEST_F(RollingBodySetupTest, PendingRiseSpeed) {
  put_vtable(kVtable, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kNotifyFn});
  st32(kBody, kVtable);
  auto& notify = fake(kNotifyFn, "notify");
  // The speed travels as the bit pattern of a float in an ordinary argument word; the three words
  // popped make 12.
  EXPECT_EQ(call_this(RollingBody_SetRiseSpeed, kBody, std::bit_cast<uint32_t>(5.0f), 0u, 1u), 12);
  EXPECT_EQ(ldf32(kBody + 216), 5.0f);
  EXPECT_EQ(notify.count(), 1u);
  call_this(RollingBody_SetRiseSpeed, kBody, std::bit_cast<uint32_t>(3.0f), 0x100u, 0u);  // force's low byte 0
  EXPECT_EQ(ldf32(kBody + 216), 5.0f);
  // Force replaces the pending 5, and with notify at 0 the slot's count stays at 1.
  call_this(RollingBody_SetRiseSpeed, kBody, std::bit_cast<uint32_t>(3.0f), 1u, 0u);
  EXPECT_EQ(ldf32(kBody + 216), 3.0f);
  EXPECT_EQ(notify.count(), 1u);
}

// Only a pending speed greater than the threshold (0.01) holds off a new one given without force:
// one at the threshold itself, or a NaN, is replaced.
TEST_F(RollingBodySetupTest, OnlyAPendingSpeedAboveTheThresholdIsKept) {
  struct Case {
    float pending;
    float want;
  };
  const Case cases[] = {
      {0.01f, 3.0f},                                               // at the threshold: replaced
      {std::nextafter(0.01f, 1.0f), std::nextafter(0.01f, 1.0f)},  // just above: kept
      {std::nextafter(0.01f, 0.0f), 3.0f},                         // just below: replaced
      {std::nanf(""), 3.0f},                                       // unordered: replaced
  };
  for (const Case& k : cases) {
    stf32(kBody + 216, k.pending);
    EXPECT_EQ(call_this(RollingBody_SetRiseSpeed, kBody, std::bit_cast<uint32_t>(3.0f), 0u, 0u),
              12);
    // Compared by bits, so that the neighbouring floats around 0.01 are told apart exactly.
    EXPECT_EQ(bits(ldf32(kBody + 216)), bits(k.want)) << k.pending;
  }
}

TEST_F(RollingBodySetupTest, ApplyRiseSpeed) {
  struct Case {
    float normal_y;
    float pending;
    float want_vy;
    float want_pending;
  };
  const Case cases[] = {
      {0.5f, 5.0f, 2.0f, 0.0f},     // over = 3, d = 2: 2 + 2 = 4, then lowered to 2
      {0.1f, 5.0f, 2.0f, 0.0f},     // no ground contact: min(2, 2)
      {0.5f, 1.0f, 1.0f, 0.0f},     // d = 1: 3, then lowered to 1
      {0.5f, 0.005f, 2.0f, 0.005f}, // not above the threshold: nothing changes
  };
  for (const Case& k : cases) {
    // Each case starts from a vertical velocity of 2 and a limit of 4, since the call changes the
    // velocity and usually clears the pending speed.
    stf32(kBody + 124, 2.0f);
    stf32(kBody + 224, 4.0f);
    stf32(kBody + 140, k.normal_y);
    stf32(kBody + 216, k.pending);
    EXPECT_EQ(call_this(RollingBody_ApplyRiseSpeed, kBody), 0);
    EXPECT_EQ(ldf32(kBody + 124), k.want_vy) << k.pending;
    EXPECT_EQ(ldf32(kBody + 216), k.want_pending) << k.pending;
  }
}

TEST_F(RollingBodySetupTest, InitRestsTheBodyAtItsStart) {
  // Turns the gravity of -9.8 into the acceleration of -4.9 expected below.
  stf32(guest_data::Float_33AB64, 0.5f);
  stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
  // The quaternion arrives in ecx and the two stack arguments, angles and order, make the 8 bytes
  // popped. The angles are checked inside the call because they are a guest local.
  auto& euler = fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8).does([this](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{0, 0, 0, 0}));
    put_floats(k.ecx, {0, 0, 0, 2});  // unnormalised, so that the normalisation shows
  });
  for (uint32_t i = 0; i < 348; ++i) st8(kBody + i, 0x5A);
  put_floats(kParams, {2.0f, -9.8f, 70.0f, 0.0f, 3.0f, 0.2f, 1.0f, 0.7f, 5.0f, 30.0f});
  put_floats(0x530000, {1, 2, 3, 4});
  EXPECT_EQ(call_this(RollingBody_Init, kBody, 0x530000u, kParams), 8);
  EXPECT_EQ(c.g_eax, 1u);
  // The derived values are 0 + 1 = 1, 3 x 0.5 = 1.5 capped to 0.5, (1 - 0.2) / 4 = 0.2, 1 x 4 = 4
  // and 30 x 0.1 = 3.
  EXPECT_EQ(floats_at(kBody + 228, 10), (std::vector<float>{2.0f, -9.8f, 70.0f, 1.0f, 0.5f, 0.2f, 4.0f, 0.7f, 5.0f, 3.0f}));
  EXPECT_EQ(floats_at(kBody + 88, 8), (std::vector<float>{1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(floats_at(kBody + 72, 4), (std::vector<float>{0, -4.9f, 0, 0}));
  EXPECT_EQ(floats_at(kBody + 120, 4), (std::vector<float>{0, 0, 0, 0}));
  ASSERT_EQ(euler.count(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    // The three quaternions lie side by side at 168, 184 and 200 and are made in that order.
    EXPECT_EQ(euler.call(i).ecx, kBody + 168 + 16 * i);
    EXPECT_EQ(euler.call(i).args[1], 4u);
    EXPECT_EQ(floats_at(kBody + 168 + 16 * i, 4), (std::vector<float>{0, 0, 0, 1}));
  }
  EXPECT_EQ(floats_at(kBody + 136, 4), (std::vector<float>{0, 1, 0, 0}));
  // Displacement, second accumulator, steering acceleration and shape centre, each cleared over
  // the marker.
  for (uint32_t off : {12u, 28u, 152u, 268u}) EXPECT_EQ(floats_at(kBody + off, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ld32(kBody + 44), 0x5A5A5A5Au);  // the third accumulator is not touched
  EXPECT_EQ(ldf32(kBody + 216), 0.0f);
  EXPECT_EQ(ldf32(kBody + 220), 1.0f);
  EXPECT_EQ(ldf32(kBody + 224), 0.5f);
  EXPECT_EQ(ldf32(kBody + 284), 2.0f);
  EXPECT_EQ(ld32(kBody + 328), 0u);
  // One nonzero byte among the three would make the combined value nonzero.
  EXPECT_EQ(ld8(kBody + 344) | ld8(kBody + 345) | ld8(kBody + 346), 0u);
  // A zero radius divides by zero; a NaN friction stays NaN.
  put_floats(kParams, {0.0f, 0, 0, 0, std::nanf(""), 0.2f, 0, 0, 0, 0});
  call_this(RollingBody_Init, kBody, 0x530000u, kParams);
  // (1 - 0.2) / 0 is infinite, and Init carries on without rejecting it.
  EXPECT_TRUE(std::isinf(ldf32(kBody + 248)));
  EXPECT_TRUE(std::isnan(ldf32(kBody + 244)));
}

TEST_F(RollingBodySetupTest, OrientationIsCopiedWordForWord) {
  // The first word is a NaN pattern with an extra low bit, and the others are tiny as floats. A
  // copy that did arithmetic on the values could change them; a word copy cannot.
  put_words(kBody + 168, {0x7FC00001u, 2, 3, 4});
  EXPECT_EQ(call_this(RollingBody_GetOrientation, kBody, 0x530000u), 4);
  EXPECT_EQ(c.g_eax, 0x530000u);
  EXPECT_EQ(ld32(0x530000), 0x7FC00001u);
  EXPECT_EQ(ld32(0x53000C), 4u);
}

}  // namespace rolling_body_setup_test
