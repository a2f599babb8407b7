/*
 * Checks the action masks and the ring of controller samples against hand-placed guest memory. The
 * fixture points the pad manager at a scratch block, selects a port and fills the nine action
 * masks; tests then write held, pressed and analog words and read back the character's fields. The
 * ring tests set the newest index themselves, often near 0 or 31, to cover the wrap. The angle
 * wrapper is replaced by a fake wherever a moved stick is recorded.
 */
#include "title/game/character_base/character_object.h"

#include <cmath>
#include <limits>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace input_ring_test {

constexpr uint32_t kChar = 0x500000;  // a CharacterObject (scratch memory)
constexpr uint32_t kPad = 0x540000;   // the PadManager
// A port other than zero, so that leaving out the port offset reads the wrong words and fails.
constexpr uint32_t kPort = 2;
// The held words start at +4 and the pressed words at +68, one word per port; the analog records
// start at +132 and are 64 bytes each.
constexpr uint32_t kHeldWord = kPad + 4 + 4 * kPort;
constexpr uint32_t kPressedWord = kPad + 68 + 4 * kPort;
constexpr uint32_t kRecord = kPad + 132 + 64 * kPort;

// A sample is seven words, 28 bytes: four axes, then the angle at +16, the magnitude at +20 and
// the held buttons at +24.
uint32_t sample_addr(uint32_t k) { return kChar + 2436 + 28 * k; }

class InputRingTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PadManagerObject, kPad);
    st8(guest_data::ActivePadIndex, kPort);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::Float_2EE920, 0.25f);
    // Several actions share a button, for example 0 and 2, so consuming or suppressing one of them
    // affects the other as well.
    const uint32_t masks[9] = {0x2000, 0x8000, 0x2000, 0x1000, 0x4000, 0x8000, 0x8000, 0x100000, 0x400000};
    for (uint32_t i = 0; i < 9; ++i) st32(kChar + 1916 + 4 * i, masks[i]);
  }
};

TEST_F(InputRingTest, ActionMasks) {
  st32(kChar + 1952, 0xFFFFFFFFu);
  // Action 3 has mask 0x1000, so only that bit leaves the armed mask.
  EXPECT_EQ(call_this(Character_ConsumeAction, kChar, 3u), 4);
  EXPECT_EQ(c.g_eax, 0xFFFFEFFFu);
  EXPECT_EQ(ld32(kChar + 1952), 0xFFFFEFFFu);

  st32(kChar + 1956, 0x1);
  EXPECT_EQ(call_this(Character_SuppressAction, kChar, 7u), 4);
  EXPECT_EQ(ld32(kChar + 1956), 0x100001u);
  EXPECT_EQ(call_this(Character_SuppressAllActions, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1956), 0xFFFFFFFFu);

  // Once per frame: released buttons arm, newly pressed ones lift their suppression.
  st32(kChar + 1952, 0x0);
  st32(kChar + 1956, 0xFFFFFFFFu);
  // Every button outside 0x00FF0000 is up and becomes armed, giving 0xFF00FFFF from an empty mask.
  st32(kHeldWord, 0x00FF0000u);
  st32(kPressedWord, 0x00010000u | 0x2000u);  // two buttons (a sum, not an address)
  EXPECT_EQ(call_this(Character_UpdateActionMasks, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1952), 0xFF00FFFFu);
  EXPECT_EQ(ld32(kChar + 1956), 0xFFFEDFFFu);
}

TEST_F(InputRingTest, ActionHeld) {
  // The armed column varies only to show that it has no say in whether an action is held.
  const struct { uint32_t control, suppressed, armed, held, mask; uint32_t want; } cases[] = {
      {0, 0, 0, 0x2000, 0x2000, 1},           // held and not armed still counts
      {0, 0x2000, 0xFFFFFFFF, 0x2000, 0x2000, 0},  // suppressed
      {0, 0, 0, 0x4000, 0x2000, 0},           // another button
      {0x80, 0, 0, 0x2000, 0x2000, 0},        // blocked
      {0x10, 0, 0, 0x2000, 0x2000, 0},        // blocked
      {0x100, 0, 0, 0x2000, 0x2000, 1},       // only the low byte's 0x90 blocks
      {0, 0x0001, 0, 0x0002, 0x0003, 0},      // a several-bit mask: any suppressed bit
      {0, 0x0004, 0, 0x0002, 0x0003, 1},      // any held bit
  };
  for (const auto& k : cases) {
    st32(kChar + 1356, k.control);
    st32(kChar + 1956, k.suppressed);
    st32(kChar + 1952, k.armed);
    st32(kHeldWord, k.held);
    st32(kChar + 1916 + 4 * 8, k.mask);
    // Filled with ones so that a result of 0 has to be written by the call.
    c.g_eax = 0xFFFFFFFFu;
    EXPECT_EQ(call_this(Character_IsActionHeld, kChar, 8u), 4);
    EXPECT_EQ(c.g_eax, k.want) << k.control << " " << k.suppressed << " " << k.held;
  }
}

TEST_F(InputRingTest, ClearAndReadSamples) {
  // Gives each of the 224 words its own nonzero value, so a word that the clear misses shows up by
  // index.
  for (uint32_t k = 0; k < 32 * 7; ++k) st32(kChar + 2436 + 4 * k, 0xAA000000u + k);
  st32(kChar + 2432, 0x1111);   // the words on either side stay
  // The index word directly follows the ring: 2436 + 32 * 28 = 3332.
  st32(kChar + 3332, 9);
  st32(kChar + 3336, 0x2222);
  EXPECT_EQ(call_this(Character_ClearInputHistory, kChar), 0);
  for (uint32_t k = 0; k < 32 * 7; ++k) ASSERT_EQ(ld32(kChar + 2436 + 4 * k), 0u) << k;
  EXPECT_EQ(ld32(kChar + 3332), 0u);
  EXPECT_EQ(ld32(kChar + 2432), 0x1111u);
  EXPECT_EQ(ld32(kChar + 3336), 0x2222u);

  st32(kChar + 3332, 4);
  // With the newest sample at 4, going back 5 wraps to 31. Going back 32 comes round to slot 4
  // again, 40 is clamped to 32, and -5 is clamped to 0.
  const struct { int32_t n; uint32_t k; } reads[] = {
      {0, 4}, {-5, 4}, {1, 3}, {4, 0}, {5, 31}, {31, 5}, {32, 4}, {40, 4}};
  for (const auto& r : reads) {
    EXPECT_EQ(call_this(Character_GetInputSample, kChar, static_cast<uint32_t>(r.n)), 4);
    EXPECT_EQ(c.g_eax, sample_addr(r.k)) << r.n;
  }
}

TEST_F(InputRingTest, DelayedStick) {
  constexpr uint32_t kOut = 0x560000;
  // The slot is (index + 30) mod 32: 5 gives 3, 1 gives 31 and 0 gives 30. The second row's
  // magnitude equals the threshold, which does not count as above it.
  const struct { uint32_t index, k; float magnitude, angle; uint8_t above; } cases[] = {
      {5, 3, 0.5f, 1.25f, 1}, {1, 31, 0.25f, -2.0f, 0}, {0, 30, 0.125f, 0.5f, 0}};
  for (const auto& k : cases) {
    st32(kChar + 3332, k.index);
    stf32(sample_addr(k.k) + 20, k.magnitude);
    stf32(sample_addr(k.k) + 16, k.angle);
    // The angle pointer is the first argument and the magnitude pointer the second.
    EXPECT_EQ(call_this(Character_GetDelayedStick, kChar, kOut, kOut + 4), 8);
    EXPECT_EQ(ldf32(kOut), k.angle);
    EXPECT_EQ(ldf32(kOut + 4), k.magnitude);
    // Leaves 0x77 in AL, so the call must write the byte itself in both outcomes.
    c.g_eax = 0xFFFFFF77u;
    EXPECT_EQ(call_this(Character_TakeDelayedStickSample, kChar), 0);
    EXPECT_EQ(ldf32(kChar + 1704), k.angle);
    EXPECT_EQ(ldf32(kChar + 1708), k.magnitude);
    EXPECT_EQ(c.al(), k.above) << k.magnitude;
  }
  // An unordered magnitude is not above the threshold.
  st32(kChar + 3332, 2);
  // A NaN pattern in slot 0, which is two back from index 2. The last check expects the same bits
  // in the character, since the value is copied as a word.
  st32(sample_addr(0) + 20, 0x7FC00000u);
  call_this(Character_TakeDelayedStickSample, kChar);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(ld32(kChar + 1708), 0x7FC00000u);
}

TEST_F(InputRingTest, RecordSample) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
    bool wraps;
    float magnitude;
  };
  const Case cases[] = {
      {0.0f, 0.0f, false, 0.0f},
      {0.75f, 0.5f, true, static_cast<float>(std::sqrt(0.8125))},
      {1.2f, 0.5f, true, 1.0f},  // sqrt(1.69) = 1.3 is clamped
      {0.0f, 1.0f, true, 1.0f},
      {nan, 0.5f, true, 1.0f},
  };
  // Starting at 31 makes the first recorded sample wrap to slot 0.
  uint32_t index = 31;
  for (const Case& k : cases) {
    // Adding 0.125 makes the wrapped angle differ from the raw one, so the test can tell which of
    // them was stored.
    auto& wrap = fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& call) {
      g.fpush(static_cast<double>(call.arg_f32(0)) + 0.125);
    });
    st32(kChar + 3332, index);
    stf32(kRecord, k.x);
    stf32(kRecord + 4, k.y);
    // Bit patterns and not meaningful floats: the last two axes must arrive unchanged.
    st32(kRecord + 8, 0xA2A2A2A2u);
    st32(kRecord + 12, 0xA3A3A3A3u);
    st32(kHeldWord, 0x00402000u);
    EXPECT_EQ(call_this(Character_RecordInputSample, kChar), 0);
    uint32_t next = (index + 1) % 32;
    EXPECT_EQ(ld32(kChar + 3332), next);
    uint32_t s = sample_addr(next);
    EXPECT_EQ(ld32(s + 8), 0xA2A2A2A2u);
    EXPECT_EQ(ld32(s + 12), 0xA3A3A3A3u);
    EXPECT_EQ(ld32(s + 24), 0x00402000u);
    EXPECT_EQ(ldf32(s + 20), k.magnitude) << k.x << " " << k.y;
    if (!k.wraps) {
      // A centred stick skips the arctangent and the wrapper, and its angle word is plain zero.
      EXPECT_EQ(wrap.count(), 0u);
      EXPECT_EQ(ld32(s + 16), 0u);
    } else {
      ASSERT_EQ(wrap.count(), 1u);
      // The recorded return address is the calling routine's address plus its call site number,
      // here 1.
      EXPECT_EQ(wrap.call(0).ret, guest_addr::Character_RecordInputSample + 1);
      float raw = wrap.call(0).arg_f32(0);
      float want = static_cast<float>(std::atan2(-static_cast<double>(k.x), static_cast<double>(k.y)));
      // With an unordered X the magnitude is forced to 1.0, yet the raw angle passed on is still
      // NaN.
      if (std::isnan(k.x)) {
        EXPECT_TRUE(std::isnan(raw));
      } else {
        EXPECT_EQ(raw, want);
        EXPECT_EQ(ldf32(s + 16), static_cast<float>(static_cast<double>(want) + 0.125));
      }
    }
    index = next;
  }
  // Anchors: straight along +y is angle -0 (the sign of -x); (0.75, 0.5) points at -0.98279...
  EXPECT_NEAR(std::atan2(-0.75, 0.5), -0.9827937, 1e-6);
}

TEST_F(InputRingTest, TheMagnitudeKeepsItsSquaresAndSum) {
  // m = sqrt(x^2 + y^2) for (-0.46, 0.27) with both squares and the sum kept before the root.
  // Expected bits from a python model (exact fractions, one rounding per x87 step to 53 or 24
  // bits, 24 bits at the store); rounding a square or the sum changes the bits at 53 bits.
  fake(guest_addr::WrapAngle, "WrapAngle").does([](GuestContext& g, const FakeCall& call) { g.fpush(call.arg_f32(0)); });
  // The two expected magnitudes are neighbouring floats, so a single early rounding is enough to
  // fail the first case.
  for (auto [cw, want] : {std::pair{0x037Fu, 0x3F088BF3u}, std::pair{0x007Fu, 0x3F088BF2u}}) {
    c.g_fpu_cw = cw;
    st32(kChar + 3332, 0);
    stf32(kRecord, -0.46f);
    stf32(kRecord + 4, 0.27f);
    call_this(Character_RecordInputSample, kChar);
    // The index was set to 0, so the new sample is in slot 1.
    EXPECT_EQ(ld32(sample_addr(1) + 20), want) << cw;
  }
}

TEST_F(InputRingTest, StickAxis) {
  stf32(kRecord + 8, 0.375f);
  st32(kChar + 1356, 0x80);  // actions blocked, stick still read
  EXPECT_EQ(call_this(Character_GetStickAxis, kChar, 2u), 4);
  EXPECT_EQ(c.fpop(), 0.375);
  // The record still holds 0.375, so the zero read next can only come from the control flag.
  st32(kChar + 1356, 0x10);
  EXPECT_EQ(call_this(Character_GetStickAxis, kChar, 2u), 4);
  EXPECT_EQ(c.fpop(), 0.0);
}

}  // namespace input_ring_test

namespace input_ring_test {

TEST_F(InputRingTest, DelayedStickEntries) {
  constexpr uint32_t kOut = 0x560000;
  stf32(sample_addr(7) + 16, 1.5f);
  stf32(sample_addr(7) + 20, 0.75f);
  // (9 + 30) mod 32 is 7, the slot filled above.
  c.g_eax = 9;  // the ring index, already loaded
  EXPECT_EQ(call_this(Character_GetDelayedStick_EntryC1D06, kChar, kOut, kOut + 4), 8);
  EXPECT_EQ(ldf32(kOut), 1.5f);
  EXPECT_EQ(ldf32(kOut + 4), 0.75f);
  // From the stores on, with the values in registers.
  c.g_eax = sample_addr(7);
  // Unlike the magnitude in slot 7, so finding it at the output proves that this entry stores ECX
  // and does not load the sample again.
  c.g_ecx = 0x12345678u;
  c.g_edx = kOut + 8;
  // The second stack argument is not read here, but the return still removes both words.
  EXPECT_EQ(call_std(Character_GetDelayedStick_EntryC1D24, kOut + 12, 0u), 8);
  EXPECT_EQ(ld32(kOut + 8), 0x12345678u);
  EXPECT_EQ(ldf32(kOut + 12), 1.5f);
}

}  // namespace input_ring_test
