/*
 * Runs the routines of character_distance.cpp against operands laid out in guest memory and checks
 * what they leave behind. The fixture puts a character at a known position, and its two helpers
 * write a point, call a distance routine and pop the result from the x87 stack. The other tests
 * call the spawn, scale and record routines directly and read back the pushed words, the registers
 * or the bytes written. The number expected from each call is the argument bytes the routine pops.
 */
#include "title/game/object_core/character_distance.h"

#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_8.h"

namespace character_distance_test {

constexpr uint32_t kScene = 0x500000;
constexpr uint32_t kPoint = 0x510000;

class CharacterDistanceTest : public GuestTest {
 protected:
  // The zero and the large sentinel live in guest memory, so they must be seeded after the base
  // set-up and before a distance is asked for.
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::LargeDistanceSentinel, 1.0e6f);
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    // The character stands at (1, 2, 3), and the expected distances below are worked out from
    // that.
    put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  }
  double flat(float x, float y, float z) {
    put_floats(kPoint, {x, y, z, 1.0f});
    EXPECT_EQ(call_std(FlatDistanceFromActiveCharacter, kPoint), 0);
    return c.fpop();
  }
  double full(float x, float y, float z, float y_offset) {
    put_floats(kPoint, {x, y, z, 1.0f});
    EXPECT_EQ(call_std(DistanceFromActiveCharacter, kPoint, y_offset), 0);
    return c.fpop();
  }
};

TEST_F(CharacterDistanceTest, FlatDistanceIgnoresHeight) {
  // dx = 4 - 1 = 3 and dz = 7 - 3 = 4, so the root of 25 gives 5.
  EXPECT_EQ(flat(4.0f, 100.0f, 7.0f), 5.0);
  EXPECT_EQ(flat(1.0f, -50.0f, 3.0f), 0.0);
  EXPECT_EQ(flat(std::nanf(""), 0.0f, 0.0f), 0.0);  // unordered: the zero constant
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(flat(4.0f, 0.0f, 7.0f), 1.0e6);
}

TEST_F(CharacterDistanceTest, FullDistanceRaisesOnlyTheCharacter) {
  // The raised character is at y = 2 + 1.5 = 3.5, so dy = 6.5 - 3.5 = 3 and the root of 4 + 9 + 36
  // is 7.
  EXPECT_EQ(full(3.0f, 2.0f + 1.5f + 3.0f, 9.0f, 1.5f), 7.0);  // 2, 3, 6
  EXPECT_EQ(full(1.0f, 2.0f + 4.0f, 3.0f, 4.0f), 0.0);
  st32(guest_data::ActiveCharacterSceneObject, 0);
  EXPECT_EQ(full(3.0f, 2.0f, 9.0f, 0.0f), 1.0e6);
}

TEST_F(CharacterDistanceTest, PrecisionFollowsTheControlWord) {
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 0.0f});
  float x = 0.1f, y = 0.3f, z = 0.2f;
  // 24-bit: every operation rounded to single precision.
  float fx = x * x, fz = z * z, fy = y * y;
  float flat24 = std::sqrt(fx + fz);
  // The y and z squares are added first, as in the routine; another order could round differently.
  float full24 = std::sqrt(fx + (fy + fz));
  double dx = x, dy = y, dz = z;
  double flat53 = std::sqrt(dx * dx + dz * dz);
  double full53 = std::sqrt(dx * dx + (dy * dy + dz * dz));
  // Precision bits 00 select 24-bit results; 0x027F below selects 53-bit.
  c.g_fpu_cw = 0x007F;
  EXPECT_EQ(flat(x, 5.0f, z), static_cast<double>(flat24));
  EXPECT_EQ(full(x, y, z, 0.0f), static_cast<double>(full24));
  c.g_fpu_cw = 0x027F;
  EXPECT_EQ(flat(x, 5.0f, z), flat53);
  EXPECT_EQ(full(x, y, z, 0.0f), full53);
}

TEST_F(CharacterDistanceTest, SpawnInsertsAZeroResourceKey) {
  std::vector<uint32_t> seen;
  fake(guest_addr::SpawnTypedObject, "Spawn").returns(0x777).does([&](GuestContext& g, const FakeCall&) {
    // The first 4 skips the return address, leaving the twelve arguments plus the inserted zero.
    for (uint32_t i = 0; i < 13; ++i) seen.push_back(ld32(g.g_esp + 4 + 4 * i));
  });
  uint32_t esp = c.g_esp;
  EXPECT_EQ(call_std(SpawnAtPosition, 0x11u, 0x04000022u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0u, 0x3F800000u), 0);
  EXPECT_EQ(c.g_eax, 0x777u);
  EXPECT_EQ(c.g_esp, esp);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x11, 0, 0x04000022u, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0x3F800000u}));
}

TEST_F(CharacterDistanceTest, SetScaleCopiesAllFourWords) {
  st8(kScene + 126, 1);
  // The third word is a NaN with a payload, so the copy is compared as bits rather than as floats.
  put_words(kPoint, {0x3F800000u, 0x40000000u, 0x7FC01234u, 0});
  EXPECT_EQ(call_this(SceneObject_SetScale, kScene, kPoint), 4);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kScene + 232 + 4 * i), ld32(kPoint + 4 * i));
  EXPECT_EQ(ld8(kScene + 126), 0u);
}

TEST_F(CharacterDistanceTest, PoolRecordInitLeavesThePointsAlone) {
  constexpr uint32_t kRec = 0x520000;
  // Fills one word past the 68-byte record, so that a write beyond its end shows up.
  for (uint32_t off = 0; off < 72; off += 4) st32(kRec + off, 0xA5A5A5A5u);
  EXPECT_EQ(call_this(PoolRecord_Init, kRec), 0);
  for (uint32_t off = 0; off < 32; off += 4) EXPECT_EQ(ld32(kRec + off), 0xA5A5A5A5u);
  EXPECT_EQ(floats_at(kRec + 32, 6), (std::vector<float>{1.0f, 0.0f, 1.0f, 0.25f, 0.0f, 6.2831855f}));
  EXPECT_EQ(ld32(kRec + 52), 0x40C90FDBu);
  for (uint32_t off : {56u, 60u, 64u}) EXPECT_EQ(ld32(kRec + off), 0u) << off;
  EXPECT_EQ(ld32(kRec + 68), 0xA5A5A5A5u);
}

}  // namespace character_distance_test
