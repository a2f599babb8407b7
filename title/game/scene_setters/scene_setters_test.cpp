/*
 * Checks the four node setters on one node laid out in guest memory: two copy a 16-byte vector bit
 * for bit, two add one component by component. SetUp fills the node with a known pattern and sets
 * the matrix-valid byte at +126. The tests then compare the vector written, the other vector and
 * the guard values, and expect that byte to be cleared.
 */
#include <cmath>
#include <limits>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_scene_setters.h"

namespace scene_setters_test {

constexpr uint32_t kNode = 0x500000;
constexpr uint32_t kVec = 0x510000;
constexpr uint32_t kPos = kNode + 200;
constexpr uint32_t kRot = kNode + 216;

class SceneSettersTest : public GuestTest {
 protected:
  // A node with a valid matrix, known words around both vectors and guard words after them.
  void SetUp() override {
    GuestTest::SetUp();
    guest_fill32(kNode, 0x11111111u, 64);  // 256 bytes of the node
    st8(kNode + 124, 0x13);
    // Starts at 1 so that clearing it shows. The odd values at +124 and +128 reveal a store wider
    // than one byte.
    st8(kNode + 126, 1);
    st8(kNode + 128, 4);
    put_floats(kPos, {1.0f, 2.0f, 3.0f, 1.0f});
    put_floats(kRot, {0.5f, -0.25f, 0.125f, 2.0f});
  }
  void expect_rest_untouched() {
    EXPECT_EQ(ld8(kNode + 124), 0x13u);
    EXPECT_EQ(ld8(kNode + 126), 0u);
    EXPECT_EQ(ld8(kNode + 128), 4u);
    // The guards are the word just before the position and the word just after the rotation
    // vector, 216 + 16 = 232.
    EXPECT_EQ(ld32(kNode + 196), 0x11111111u);
    EXPECT_EQ(ld32(kNode + 232), 0x11111111u);
  }
};

// Both field and other are full guest addresses, not offsets into the node.
struct SetterCase {
  const char* name;
  GuestFn fn;
  uint32_t field;
  uint32_t other;
};

TEST_F(SceneSettersTest, SetCopiesTheWordsExactly) {
  const SetterCase cases[] = {{"SetPosition", SceneObject_SetPosition, kPos, kRot},
                              {"SetVector216", SceneObject_SetVector216, kRot, kPos}};
  for (const auto& k : cases) {
    // Rebuilds the node for each case; otherwise the second would start with the valid byte
    // already 0.
    SetUp();
    // Passing a signalling NaN through floating-point registers can change its bits, so only a
    // copy of integer words keeps all four patterns.
    put_words(kVec, {0x80000000u, 0x7F800000u, 0x7FA00001u, 0x3F800001u});  // -0, inf, sNaN
    std::vector<float> other = floats_at(k.other, 4);
    c.g_ecx = kNode;
    EXPECT_EQ(call_this(k.fn, kNode, kVec), 4) << k.name;
    EXPECT_EQ(ld32(k.field), 0x80000000u) << k.name;
    EXPECT_EQ(ld32(k.field + 4), 0x7F800000u);
    EXPECT_EQ(ld32(k.field + 8), 0x7FA00001u);
    EXPECT_EQ(ld32(k.field + 12), 0x3F800001u);
    EXPECT_EQ(floats_at(k.other, 4), other) << k.name;
    expect_rest_untouched();
  }
}

TEST_F(SceneSettersTest, SetFromItsOwnVectorKeepsIt) {
  EXPECT_EQ(call_this(SceneObject_SetPosition, kNode, kPos), 4);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ld8(kNode + 126), 0u);
}

TEST_F(SceneSettersTest, AddSumsAllFourComponents) {
  put_floats(kVec, {0.5f, -2.0f, 10.0f, 0.0f});
  EXPECT_EQ(call_this(SceneObject_Translate, kNode, kVec), 4);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{1.5f, 0.0f, 13.0f, 1.0f}));
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{0.5f, -0.25f, 0.125f, 2.0f}));
  expect_rest_untouched();

  // The w component is summed too, 2 + 1 = 3, so a caller that wants w kept must pass 0 there.
  SetUp();
  put_floats(kVec, {1.0f, 1.0f, 1.0f, 1.0f});
  EXPECT_EQ(call_this(SceneObject_AddVector216, kNode, kVec), 4);
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{1.5f, 0.75f, 1.125f, 3.0f}));  // w too
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  expect_rest_untouched();
}

// Every sum is formed before any store, so the node's own vector doubles.
TEST_F(SceneSettersTest, AddOfItsOwnVectorDoublesIt) {
  EXPECT_EQ(call_this(SceneObject_Translate, kNode, kPos), 4);
  EXPECT_EQ(floats_at(kPos, 4), (std::vector<float>{2.0f, 4.0f, 6.0f, 2.0f}));
  EXPECT_EQ(call_this(SceneObject_AddVector216, kNode, kRot), 4);
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{1.0f, -0.5f, 0.25f, 4.0f}));
}

// The stale mark does not depend on whether the sum changed anything.
TEST_F(SceneSettersTest, AddOfZeroStillMarksTheMatrixStale) {
  put_floats(kVec, {0.0f, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(call_this(SceneObject_AddVector216, kNode, kVec), 4);
  EXPECT_EQ(floats_at(kRot, 4), (std::vector<float>{0.5f, -0.25f, 0.125f, 2.0f}));
  expect_rest_untouched();
}

// Each sum is the float sum of two floats; overflow gives infinity, unclamped.
TEST_F(SceneSettersTest, SumsAreRoundedToFloat) {
  // Floats above 2^24 are 2 apart, so adding 1 is a tie. The doubled maximum still fits a double
  // and becomes infinity only when narrowed.
  put_floats(kPos, {16777216.0f, std::numeric_limits<float>::max(), 0.1f, 1.0f});
  put_floats(kVec, {1.0f, std::numeric_limits<float>::max(), 0.2f, 0.0f});
  EXPECT_EQ(call_this(SceneObject_Translate, kNode, kVec), 4);
  EXPECT_EQ(ldf32(kPos), 16777216.0f);  // 2^24 + 1 rounds to even
  EXPECT_TRUE(std::isinf(ldf32(kPos + 4)));
  // The expected value is formed the same way, added in double and rounded to float once.
  EXPECT_EQ(ldf32(kPos + 8), static_cast<float>(static_cast<double>(0.1f) + 0.2f));
}

}  // namespace scene_setters_test
