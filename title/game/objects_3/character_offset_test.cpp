/*
 * Runs Character_GetOffsetPosition over hand-laid guest memory and compares the four floats it
 * writes. SetUp joins a character block to a scene block. Each test then puts a position at scene
 * + 200 and a reference point at character + 2164 before calling. The cases cover ordinary and
 * equal points, output written over an input, and rounding.
 */
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_objects_3.h"

namespace character_offset_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kOut = 0x520000;

class CharacterOffsetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The position is reached through this pointer, so it must be set before any call.
    st32(kChar + 4, kScene);
  }
};

TEST_F(CharacterOffsetTest, SubtractsTheReferencePointFromThePositionIncludingW) {
  put_floats(kScene + 200, {10.5f, -2.0f, 7.25f, 1.0f});
  put_floats(kChar + 2164, {0.5f, 3.0f, -0.75f, 0.25f});
  // The returned 4 is the number of argument bytes popped, here the one out pointer.
  EXPECT_EQ(call_this(Character_GetOffsetPosition, kChar, kOut), 4);
  EXPECT_EQ(c.g_eax, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{10.0f, -5.0f, 8.0f, 0.75f}));
}

TEST_F(CharacterOffsetTest, EqualPointsGiveZeroInEveryComponent) {
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  put_floats(kChar + 2164, {1.0f, 2.0f, 3.0f, 4.0f});
  call_this(Character_GetOffsetPosition, kChar, kOut);
  EXPECT_EQ(floats_at(kOut, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

// Writing over the reference point itself: every difference uses the values read on entry.
TEST_F(CharacterOffsetTest, OutMayBeTheReferencePoint) {
  put_floats(kScene + 200, {4.0f, 4.0f, 4.0f, 4.0f});
  put_floats(kChar + 2164, {1.0f, 2.0f, 3.0f, 5.0f});
  call_this(Character_GetOffsetPosition, kChar, kChar + 2164);
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{3.0f, 2.0f, 1.0f, -1.0f}));
}

// Each component is rounded to single precision: 1 - 2^-30 is not a float, 1.0 is the nearest.
TEST_F(CharacterOffsetTest, EachComponentIsRoundedToSinglePrecision) {
  put_floats(kScene + 200, {1.0f, 16777216.0f, 0.0f, 0.0f});
  put_floats(kChar + 2164, {0x1p-30f, -1.0f, 0.0f, 0.0f});
  call_this(Character_GetOffsetPosition, kChar, kOut);
  EXPECT_EQ(bits(floats_at(kOut, 2)[0]), bits(1.0f));
  // 16777216 + 1 lies halfway between the floats 16777216 and 16777218, and the tie goes to the
  // even one, 16777216.
  EXPECT_EQ(bits(floats_at(kOut, 2)[1]), bits(16777216.0f));
}

}  // namespace character_offset_test
