#include "title/engine/core/random.h"

#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"

namespace random_test {

constexpr uint32_t kRng = 0x500000;     // a Random object
constexpr uint32_t kRng2 = 0x500010;    // a second one
constexpr uint32_t kPcSingle = 0x007F;  // x87 control word with 24-bit precision control

class RandomTest : public GuestTest {};

struct IntCase {
  uint32_t seed;
  uint32_t eax;
  uint32_t edx;
  uint32_t next_seed;
};

TEST_F(RandomTest, IntDrawsTwoStepsFromTheSeed) {
  const IntCase cases[] = {
      // s1 = 0x00269EC3, s2 = 0x1E278E7A
      {0, 0x00261E27, 0x00260000, 0x1E278E7A},
      // s1 = 0x0029E2C0, s2 = 0xC823F683
      {1, 0x0029C823, 0x00290000, 0xC823F683},
  };
  for (const IntCase& k : cases) {
    st32(kRng, k.seed);
    c.g_ecx = 0xDEAD;
    EXPECT_EQ(call_this(Random_Int, kRng), 0) << k.seed;
    EXPECT_EQ(c.g_eax, k.eax) << k.seed;
    EXPECT_EQ(c.g_edx, k.edx) << k.seed;
    EXPECT_EQ(ld32(kRng), k.next_seed) << k.seed;
  }
}

TEST_F(RandomTest, IntWrapsModulo2To32) {
  st32(kRng, 0xFFFFFFFF);
  call_this(Random_Int, kRng);
  uint32_t s1 = 0xFFFFFFFFu * 214013u + 2531011u;
  uint32_t s2 = s1 * 214013u + 2531011u;
  EXPECT_EQ(ld32(kRng), s2);
  EXPECT_EQ(c.g_eax, (s1 & 0xFFFF0000u) | (s2 >> 16));
}

TEST_F(RandomTest, FloatScalesTheHalvedIntegerAndLeavesItInEcx) {
  stf32(guest_data::RandomFloatScale, 0.5f);
  st32(kRng, 0);
  uint32_t top = c.g_fpu_top;
  EXPECT_EQ(call_this(Random_Float, kRng), 0);
  EXPECT_EQ(c.g_ecx, 0x00130F13u);  // 1249043
  EXPECT_EQ(c.g_fpu_top, (top - 1) & 7);
  EXPECT_EQ(c.st(0), 1249043 * 0.5);
  EXPECT_EQ(ld32(kRng), 0x1E278E7Au);
  // The integer went through the guest stack slot below the return address.
  EXPECT_EQ(ld32(kStackTop - 8), 0x00130F13u);
}

TEST_F(RandomTest, FloatFollowsTheX87PrecisionControl) {
  stf32(guest_data::RandomFloatScale, 0.1f);
  const double exact = 1249043 * static_cast<double>(0.1f);
  ASSERT_NE(exact, static_cast<double>(static_cast<float>(exact)));

  st32(kRng, 0);
  call_this(Random_Float, kRng);  // default control word: 53-bit precision
  EXPECT_EQ(c.fpop(), exact);

  st32(kRng, 0);
  c.g_fpu_cw = kPcSingle;
  call_this(Random_Float, kRng);
  EXPECT_EQ(c.fpop(), static_cast<double>(static_cast<float>(exact)));
}

// A 31-bit integer times a scale that is no power of two: at 24 bits the product is rounded once
// from the exact value. Seeds and scales picked so that the exact product lies just above a
// midpoint between two floats (worked out in exact arithmetic).
TEST_F(RandomTest, FloatProductOfAWideIntegerRoundsOnce) {
  struct Case {
    uint32_t seed;
    uint32_t scale;
    uint16_t cw;
    double st0;
  };
  for (const Case& k : std::vector<Case>{
           {0x289B, 0x30666D35u, kPcSingle, 0x1.ddf63ep-1},  // float 0x3F6EFB1F
           {0x289B, 0x30666D35u, 0x037F, 0x1.ddf63dp-1},
           {0x2954, 0x30333031u, kPcSingle, 0x1.7a48f2p-1},  // float 0x3F3D2479
           {0x2954, 0x30333031u, 0x037F, 0x1.7a48f1p-1},
       }) {
    st32(guest_data::RandomFloatScale, k.scale);
    st32(kRng, k.seed);
    c.g_fpu_cw = k.cw;
    call_this(Random_Float, kRng);
    EXPECT_EQ(c.fpop(), k.st0) << std::hex << k.seed << " " << k.cw;
  }
}

TEST_F(RandomTest, FloatIntegerIsNeverNegative) {
  stf32(guest_data::RandomFloatScale, 1.0f);
  // s1 with its top bit set makes the combined 32 bits negative before the shift.
  for (uint32_t seed : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0x12345678u, 0x7FFFFFFFu}) {
    st32(kRng, seed);
    call_this(Random_Float, kRng);
    EXPECT_LE(c.g_ecx, 0x7FFFFFFFu) << seed;
    EXPECT_GE(c.fpop(), 0.0) << seed;
  }
}

TEST_F(RandomTest, SetSeedStoresAndAnswersTheValue) {
  EXPECT_EQ(call_this(Random_SetSeed, guest_data::GameRandomSeed, 0x12345678u), 4);
  EXPECT_EQ(ld32(guest_data::GameRandomSeed), 0x12345678u);
  EXPECT_EQ(c.g_eax, 0x12345678u);
}

TEST_F(RandomTest, SaveDrawLoadRepeatsTheSequence) {
  st32(kRng, 777);
  EXPECT_EQ(call_this(Random_SaveState, kRng, kRng2), 4);
  EXPECT_EQ(c.g_eax, 777u);
  EXPECT_EQ(ld32(kRng2), 777u);

  std::vector<uint32_t> first;
  for (int i = 0; i < 4; ++i) {
    call_this(Random_Int, kRng);
    first.push_back(c.g_eax);
  }
  EXPECT_EQ(call_this(Random_LoadState, kRng, kRng2), 4);
  EXPECT_EQ(c.g_eax, kRng2);
  EXPECT_EQ(c.g_edx, 777u);
  EXPECT_EQ(ld32(kRng), 777u);
  for (int i = 0; i < 4; ++i) {
    call_this(Random_Int, kRng);
    EXPECT_EQ(c.g_eax, first[static_cast<size_t>(i)]) << i;
  }
}

TEST_F(RandomTest, ConsecutiveDrawsCarryTheSeedOn) {
  // seed' = seed x 214013 + 2531011 (mod 2^32), from 42: 42 x 214013 + 2531011 = 11519557.
  const IntCase draws[] = {
      // s1 = 0x00AFC645, s2 = 0x01909FF4
      {42, 0x00AF0190, 0x00AF0000, 0x01909FF4},
      // s1 = 0x45CD8EE7, s2 = 0x75684E0E
      {0x01909FF4, 0x45CD7568, 0x45CD0000, 0x75684E0E},
      // s1 = 0x3ED36C99, s2 = 0xB24FFCF8
      {0x75684E0E, 0x3ED3B24F, 0x3ED30000, 0xB24FFCF8},
  };
  st32(kRng, 42);
  for (const IntCase& k : draws) {
    EXPECT_EQ(ld32(kRng), k.seed);
    call_this(Random_Int, kRng);
    EXPECT_EQ(c.g_eax, k.eax) << k.seed;
    EXPECT_EQ(c.g_edx, k.edx) << k.seed;
    EXPECT_EQ(ld32(kRng), k.next_seed) << k.seed;
  }
}

}  // namespace random_test
