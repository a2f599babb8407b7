// The vertex-program interpreter, opcode by opcode, against values worked out by hand, and the
// store's upload pointers and program information.
#include "runtime/gpu/vsh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "runtime/core/testing/float_bits.h"
#include "runtime/gpu/gpu_device.h"

namespace {

constexpr uint32_t kXyzw = 0x1B;
enum Source : uint32_t { kConst = 0, kTemp = 1, kInput = 2 };

// One instruction's fields; identity swizzles, everything else 0 unless set.
struct Ins {
  uint32_t mac = 0, ilu = 0;
  uint32_t a_src = kInput, a_temp = 0, b_src = kConst, b_temp = 0, c_src = kConst, c_temp = 0;
  uint32_t a_neg = 0, input = 0, constant = 0, relative = 0;
  uint32_t final = 1, out_ilu = 0, out_kind = 1, out_addr = 0, out_mask = 0xF;
  uint32_t temp = 0, mac_mask = 0, ilu_mask = 0;
  uint32_t c_swizzle = kXyzw;
};

void encode(const Ins& i, uint32_t w[4]) {
  w[0] = 0;
  w[1] =
      kXyzw | (i.a_neg << 8) | (i.input << 9) | (i.constant << 13) | (i.mac << 21) | (i.ilu << 25);
  w[2] = ((i.c_temp >> 2) & 3) | (i.c_swizzle << 2) | (i.b_src << 11) | (i.b_temp << 13) |
         (kXyzw << 17) | (i.a_src << 26) | (i.a_temp << 28);
  w[3] = i.final | (i.relative << 1) | (i.out_ilu << 2) | (i.out_addr << 3) | (i.out_kind << 11) |
         (i.out_mask << 12) | (i.ilu_mask << 16) | (i.temp << 20) | (i.mac_mask << 24) |
         (i.c_src << 28) | ((i.c_temp & 3) << 30);
}

class VshTest : public ::testing::Test {
 protected:
  void SetUp() override { gpu_set_current(gpu_create(GpuConfig{})); }
  void TearDown() override { gpu_destroy(gpu_current()); }

  static void load(uint32_t slot, std::initializer_list<Ins> program) {
    vsh_program_load(slot);
    for (const Ins& i : program) {
      uint32_t w[4];
      encode(i, w);
      for (uint32_t x : w) vsh_program_upload(x);
    }
    vsh_program_start(slot);
  }
  static void constant(uint32_t index, float x, float y, float z, float w) {
    vsh_constant_load(index);
    for (float f : {x, y, z, w}) vsh_constant_upload(bits(f));
  }
  // Runs with v0 = the given vector; the output record. The decoded run and the interpreted one
  // start from the same constants and must agree bit for bit, in the output record, the answer
  // and the constants they leave.
  int run(float x, float y, float z, float w) {
    float in[16][4] = {};
    in[0][0] = x, in[0][1] = y, in[0][2] = z, in[0][3] = w;
    float before[kVshConstants][4], interpreted_constants[kVshConstants][4];
    for (uint32_t i = 0; i < kVshConstants; ++i) std::memcpy(before[i], vsh_constant_ptr(i), 16);
    float interpreted[8][4] = {};
    const int interpreted_answer = vsh_run_interpreted(in, interpreted);
    for (uint32_t i = 0; i < kVshConstants; ++i) {
      std::memcpy(interpreted_constants[i], vsh_constant_ptr(i), 16);
      std::memcpy(vsh_constant_ptr(i), before[i], 16);
    }
    std::memset(out_, 0, sizeof out_);
    const int answer = vsh_run(in, out_);
    EXPECT_EQ(answer, interpreted_answer);
    if (answer != 0) {
      EXPECT_EQ(std::memcmp(out_, interpreted, sizeof out_), 0) << "output record";
    }
    for (uint32_t i = 0; i < kVshConstants; ++i) {
      EXPECT_EQ(std::memcmp(vsh_constant_ptr(i), interpreted_constants[i], 16), 0) << "c" << i;
    }
    return answer;
  }
  float out_[8][4];
};

struct OpCase {
  const char* name;
  uint32_t mac, ilu;
  float expected[4];
};

TEST_F(VshTest, MacOperations) {
  // A = v0 = (1.5, -2, 3, 0.5); B = C = c[0] = (2, 4, -1, 3).
  const OpCase cases[] = {
      {"mov", 1, 0, {1.5f, -2, 3, 0.5f}},
      {"mul", 2, 0, {3, -8, -3, 1.5f}},
      {"add", 3, 0, {3.5f, 2, 2, 3.5f}},
      {"mad", 4, 0, {5, -4, -4, 4.5f}},
      {"dp3", 5, 0, {-8, -8, -8, -8}},
      {"dph", 6, 0, {-5, -5, -5, -5}},
      {"dp4", 7, 0, {-6.5f, -6.5f, -6.5f, -6.5f}},
      {"dst", 8, 0, {1, -8, 3, 3}},
      {"min", 9, 0, {1.5f, -2, -1, 0.5f}},
      {"max", 10, 0, {2, 4, 3, 3}},
      {"slt", 11, 0, {1, 1, 0, 1}},
      {"sge", 12, 0, {0, 0, 1, 0}},
      {"mac14", 14, 0, {1.5f, -2, 3, 0.5f}},
  };
  constant(0, 2, 4, -1, 3);
  for (const OpCase& c : cases) {
    Ins i;
    i.mac = c.mac;
    load(0, {i});
    ASSERT_EQ(run(1.5f, -2, 3, 0.5f), 1) << c.name;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(out_[0][k], c.expected[k]) << c.name << " " << k;
  }
}

TEST_F(VshTest, IluOperationsAndTheirEdgeValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const float hi = 1.884467e19f, lo = 5.421010e-20f;
  struct Case {
    const char* name;
    uint32_t ilu;
    float x, y, w;
    float expected[4];
  } cases[] = {
      {"rcp", 2, 4, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp +0", 2, 0.0f, 0, 0, {inf, inf, inf, inf}},
      {"rcp -0", 2, -0.0f, 0, 0, {inf, inf, inf, inf}},
      {"rcc 0", 3, 0.0f, 0, 0, {hi, hi, hi, hi}},
      {"rcc -0", 3, -0.0f, 0, 0, {-hi, -hi, -hi, -hi}},
      {"rcc -inf", 3, -inf, 0, 0, {-lo, -lo, -lo, -lo}},
      {"rcc large", 3, 1e30f, 0, 0, {lo, lo, lo, lo}},
      {"rsq", 4, -4, 0, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"exp", 5, 1.5f, 0, 0, {2, 0.5f, std::exp2(1.5f), 1}},
      {"log 0", 6, 0.0f, 0, 0, {-inf, 1, -inf, 1}},
      {"log 8", 6, 8, 0, 0, {3, 1, 3, 1}},
      {"log -6", 6, -6, 0, 0, {2, 1.5f, std::log2(6.0f), 1}},
      {"lit", 7, 2, 0.5f, 2, {1, 2, 0.25f, 1}},
      {"lit unlit", 7, -1, 0.5f, 2, {1, 0, 0, 1}},
      {"lit clamped power", 7, 1, 2, 200, {1, 1, std::pow(2.0f, 127.9961f), 1}},
  };
  for (const Case& c : cases) {
    Ins i;
    i.ilu = c.ilu;
    i.c_src = kInput;
    i.out_ilu = 1;
    load(0, {i});
    ASSERT_EQ(run(c.x, c.y, 0, c.w), 1) << c.name;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(bits(out_[0][k]), bits(c.expected[k])) << c.name << " " << k << ": " << out_[0][k];
  }
}

TEST_F(VshTest, MaxOfPlusAndMinusZeroTakesTheSecond) {
  constant(0, -0.0f, 0.0f, 0, 0);
  Ins i;
  i.mac = 10;
  load(0, {i});
  ASSERT_EQ(run(0.0f, -0.0f, 0, 0), 1);
  EXPECT_EQ(bits(out_[0][0]), bits(-0.0f));
  EXPECT_EQ(bits(out_[0][1]), bits(0.0f));
}

TEST_F(VshTest, AddressRegisterAndRelativeConstants) {
  for (int k = 0; k < 8; ++k) constant(k, static_cast<float>(10 * k), 0, 0, 0);
  constant(191, 77, 0, 0, 0);
  struct Case {
    float x;
    uint32_t index;
    float expected;
  } cases[] = {
      {2.9999f, 1, 40},  // floor(3.0009) = 3: c[4]
      {-0.5f, 5, 40},    // floor(-0.499) = -1: c[4]
      {-0.5f, 0, 0},     // index -1: c[0], as the shader translation reads it
      {-20.0f, 5, 0},    // far below: c[0]
      {200.0f, 5, 0},    // 192 and beyond: c[0]
      {1.0f, 190, 77},   // c[191], the last there is
      {1.0f, 191, 0},    // c[192]: c[0]
  };
  for (const Case& c : cases) {
    Ins arl;
    arl.mac = 13;
    arl.final = 0;
    arl.out_mask = 0;
    Ins mov;
    mov.mac = 1;
    mov.a_src = kConst;
    mov.constant = c.index;
    mov.relative = 1;
    load(0, {arl, mov});
    ASSERT_EQ(run(c.x, 0, 0, 0), 1);
    EXPECT_EQ(out_[0][0], c.expected) << c.x << " " << c.index;
  }
}

TEST_F(VshTest, WhereResultsGo) {
  // MAC and ILU both active: the ILU result goes to R1 whatever the temporary field says.
  Ins both;
  both.mac = 1;
  both.ilu = 1;
  both.c_src = kInput;
  both.temp = 5;
  both.mac_mask = 0xF;
  both.ilu_mask = 0xF;
  both.final = 0;
  both.out_mask = 0;
  Ins read_r1;
  read_r1.mac = 1;
  read_r1.a_src = kTemp;
  read_r1.a_temp = 1;
  read_r1.out_addr = 9;  // oT0
  Ins read_r5 = read_r1;
  read_r5.a_temp = 5;
  read_r5.out_addr = 10;  // oT1
  read_r5.final = 0;
  load(0, {both, read_r5, read_r1});
  ASSERT_EQ(run(7, 8, 9, 10), 1);
  EXPECT_EQ(out_[4][0], 7.0f);   // R1 from the ILU
  EXPECT_EQ(out_[5][3], 10.0f);  // R5 from the MAC

  // A temporary field of 13 writes no temporary (R0 stays zero); colours are limited to [0, 1].
  Ins t13;
  t13.mac = 1;
  t13.temp = 13;
  t13.mac_mask = 0xF;
  t13.out_addr = 3;
  t13.final = 0;
  Ins read_r0;
  read_r0.mac = 1;
  read_r0.a_src = kTemp;
  read_r0.a_temp = 0;
  load(0, {t13, read_r0});
  ASSERT_EQ(run(2, -1, 0.5f, 1), 1);
  EXPECT_EQ(out_[0][0], 0.0f);
  EXPECT_EQ(out_[1][0], 1.0f);
  EXPECT_EQ(out_[1][1], 0.0f);
  EXPECT_EQ(out_[1][2], 0.5f);
  EXPECT_EQ(out_[2][3], 1.0f);  // oD1 starts with w = 1
}

TEST_F(VshTest, ConstantWritesNeedTheEnable) {
  Ins write;
  write.mac = 1;
  write.out_kind = 0;
  write.out_addr = 100;
  load(0, {write});
  run(1, 2, 3, 4);
  EXPECT_EQ(vsh_constant_ptr(100)[0], 0.0f);
  EXPECT_EQ(vsh_program_info().writes_constants, 1u);
  vsh_set_cxt_write(1);
  run(1, 2, 3, 4);
  EXPECT_EQ(vsh_constant_ptr(100)[3], 4.0f);
}

TEST_F(VshTest, TheStoreAndItsProgramInformation) {
  // Five words after a load slot of 135: four land in slot 135, the fifth is dropped.
  vsh_program_load(135);
  for (uint32_t w = 1; w <= 5; ++w) vsh_program_upload(w);
  EXPECT_EQ(vsh_slot_words(135)[3], 4u);
  EXPECT_EQ(vsh_slot_words(136), nullptr);
  // A start slot past the store is refused.
  vsh_program_start(136);
  EXPECT_EQ(vsh_program_info().first, -1);
  EXPECT_EQ(run(1, 1, 1, 1), 0);
  // Without FINAL the program runs to slot 135 and yields nothing.
  Ins open;
  open.mac = 1;
  open.final = 0;
  load(134, {open});
  EXPECT_EQ(run(1, 1, 1, 1), 0);
  EXPECT_EQ(vsh_program_info().final, 0u);
  // The hash of a one-instruction program over its four words, and its input mask.
  Ins one;
  one.mac = 1;
  one.input = 3;
  load(10, {one});
  uint32_t w[4];
  encode(one, w);
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint32_t x : w) h = (h ^ x) * 0x100000001B3ull;
  const VshProgramInfo& info = vsh_program_info();
  EXPECT_EQ(info.hash, h);
  EXPECT_EQ(info.count, 1u);
  EXPECT_EQ(info.input_mask, 1u << 3);
  EXPECT_EQ(info.first, 10);
  // Constant uploads past c[191] are dropped; the pointer still advances.
  vsh_constant_load(191);
  for (int k = 0; k < 8; ++k) vsh_constant_upload(bits(5.0f));
  EXPECT_EQ(vsh_constant_ptr(191)[3], 5.0f);
  EXPECT_EQ(vsh_constant_ptr(192), vsh_constant_ptr(0));
}

// The program listing, line by line: each operand's source (input, temporary, constant, relative
// constant; C's temporary from its two halves), sign and four swizzle letters, the MAC and ILU
// mnemonics and masks, the output; nothing after the FINAL instruction.
TEST_F(VshTest, ProgramListing) {
  const uint32_t words[3][4] = {
      // mad and rcp: A = -v3.yzwx, B = R5.wzyx, C = c[a0.x+7].zxyy; R2 (mac xy, ilu w); o3 from
      // the MAC.
      {0, 0x6C | (1u << 8) | (3u << 9) | (7u << 13) | (4u << 21) | (2u << 25),
       (0x85u << 2) | (1u << 11) | (5u << 13) | (0xE4u << 17) | (2u << 26),
       (1u << 1) | (3u << 3) | (1u << 11) | (0xFu << 12) | (1u << 16) | (2u << 20) | (0xCu << 24)},
      // mov: A = R11.zyxw, B = -c[12].xzzy (source 3), C = -R13.wwyz; c[100] (z and w) from the
      // ILU; FINAL.
      {0, 0x93 | (12u << 13) | (1u << 21),
       3 | (0xF6u << 2) | (1u << 10) | (3u << 11) | (0x29u << 17) | (1u << 25) | (1u << 26) |
           (11u << 28),
       1 | (1u << 2) | (100u << 3) | (3u << 12) | (7u << 20) | (0xFu << 24) | (1u << 28) |
           (1u << 30)},
      {0, 0x1B | (1u << 21), 0, 0xFu << 12}};  // after FINAL: not listed
  vsh_program_load(5);
  for (const auto& instruction : words)
    for (uint32_t w : instruction) vsh_program_upload(w);
  ::testing::internal::CaptureStderr();
  vsh_list_program(5);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "  [VSH] program at slot 5:\n"
            "  [VSH]   5 mad  rcp  A=-v3.yzwx B=R5.wzyx C=c[a0.x+7].zxyy  R2 macC ilu1 outo3 mF mac\n"
            "  [VSH]   6 mov  nop  A=R11.zyxw B=-c[12].xzzy C=-R13.wwyz  R7 macF ilu0 outc100 m3 ilu"
            " FINAL\n");
}

}  // namespace
