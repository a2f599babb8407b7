/*
 * Runs the point-list pull against a small hand-built level section in guest memory and checks the
 * velocity it stores, the calls it makes and the value in AL. The fixture lays out one character,
 * its scene and model record, and a section with a single pull list along the x axis, while fakes
 * stand in for the asset, vector and scene routines. Each test then moves the scene or changes one
 * input before calling the function. Because the translate fake moves nothing, repeated calls see
 * the same position and differ only through the velocity kept in guest memory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_scene_setters.h"

namespace point_list_pull_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kModel = 0x540000;
// The header, records and points sit at separate addresses, so the self-relative offsets written
// in SetUp have to be followed correctly to reach the points.
constexpr uint32_t kHeader = 0x600000;
constexpr uint32_t kRecords = 0x600100;
constexpr uint32_t kPoints = 0x601000;

class PullTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    st8(kModel + 344, 0x08);
    // The same scene serves as the active character's and the tested character's, so the search
    // and the pull both start from the position given to place().
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::Float_2FD964, 100.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    // These three weights are binary fractions, so the simple cases have exact expected values and
    // can be compared for equality.
    stf32(guest_data::WindClothMeshWindY, 0.5f);  // pull weight
    stf32(guest_data::FloatHundredth, 0.25f);     // push weight
    stf32(guest_data::FloatTenth, 0.5f);          // smoothing
    locate_ = &fake(guest_addr::AssetManager_LocatePoint, "Locate")
                   .pops(8)
                   .does([this](GuestContext& g, const FakeCall& k) {
                     // Stores the code in the caller's slot and returns that slot's address, which
                     // is how the function under test reads it.
                     st16(k.args[0], static_cast<uint16_t>(area_));
                     g.g_eax = k.args[0];
                   });
    header_ = &fake(guest_addr::AssetManager_GetSectionHeader, "Header").pops(4).returns(kHeader);
    // The closest point of segment a-b to p.
    closest_ = &fake(guest_addr::VectorRoutineC, "Closest").does([](GuestContext& g, const FakeCall& k) {
      float a[3], b[3], p[3];
      for (int i = 0; i < 3; ++i) {
        a[i] = ldf32(k.args[1] + 4 * i);
        b[i] = ldf32(k.args[2] + 4 * i);
        p[i] = ldf32(k.args[3] + 4 * i);
      }
      double num = 0, den = 0;
      for (int i = 0; i < 3; ++i) {
        num += (p[i] - a[i]) * (b[i] - a[i]);
        den += (b[i] - a[i]) * (b[i] - a[i]);
      }
      // A segment of zero length would divide by zero, so its first point is taken. The clamp on
      // the next line keeps the result between the two ends.
      double t = den == 0 ? 0 : num / den;
      t = t < 0 ? 0 : (t > 1 ? 1 : t);
      for (int i = 0; i < 3; ++i) stf32(k.args[0] + 4 * i, static_cast<float>(a[i] + t * (b[i] - a[i])));
      stf32(k.args[0] + 12, 0.0f);
      g.g_eax = k.args[0];
    });
    // Leaves a value on the x87 stack, as the function pops one after this call; the stack-top
    // check in the first test depends on that balance.
    set1840_ = &fake(guest_addr::Character_SetFloat1840KeepMin1836, "Set1840").pops(8).returns_st0(0.1);
    translate_ = &fake(guest_addr::SceneObject_Translate, "Translate").pops(4);
    // One section: record 0 of another kind, record 1 the pull list along x.
    st16(kHeader, 2);
    // The offset counts from its own field: 0x600100 - 0x600004 = 0xFC.
    st32(kHeader + 4, kRecords - (kHeader + 4));
    st32(kRecords, 0x0B000001);
    st32(kRecords + 80, 0x0B00022B);
    // Within the 80-byte record, +72 is the number of points and +76 the self-relative offset of
    // the point table.
    st32(kRecords + 80 + 72, 3);
    st32(kRecords + 80 + 76, kPoints - (kRecords + 80 + 76));
    // Points are 40 bytes apart and lie at x = 0, 10 and 20, which gives two segments.
    for (int i = 0; i < 3; ++i) put_floats(kPoints + 40 * i, {10.0f * i, 0.0f, 0.0f});
  }
  void place(float x, float y, float z) { put_floats(kScene + 200, {x, y, z, 1.0f}); }
  uint32_t area_ = 0x0102;
  FakeGuestFunction* locate_ = nullptr;
  FakeGuestFunction* header_ = nullptr;
  FakeGuestFunction* closest_ = nullptr;
  FakeGuestFunction* set1840_ = nullptr;
  FakeGuestFunction* translate_ = nullptr;
};

TEST_F(PullTest, PullsTowardsTheNearestSegmentAndPushesAlongIt) {
  // Segment 0 has its nearest point at (5, 0, 0), squared distance 9; segment 1 at (10, 0, 0),
  // squared distance 34. Both are measured and the first wins.
  place(5.0f, 0.0f, 3.0f);
  uint32_t top0 = c.g_fpu_top;
  EXPECT_EQ(call_this(CharacterA_PullAlongPointList, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  // H = (0, 0, -3) -> (0, 0, -1); V1 = (0, 0, -0.5); D = (-10, 0, 0) -> (-1, 0, 0);
  // F = (0.25, 0, 0); T = (0.25, 0, -0.5); V = 0 + 0.5 T.
  EXPECT_EQ(floats_at(kChar + 6808, 4), (std::vector<float>{0.125f, 0.0f, -0.25f, 0.0f}));
  EXPECT_EQ(closest_->count(), 2u);
  EXPECT_EQ(header_->call(0).args[0], 0x0102u);
  EXPECT_EQ(set1840_->call(0).arg_f32(0), 0.1f);
  EXPECT_EQ(set1840_->call(0).args[1], 0u);
  EXPECT_EQ(translate_->call(0).ecx, kScene);
  EXPECT_EQ(translate_->call(0).args[0], kChar + 6808);
  EXPECT_EQ(c.g_fpu_top, top0);
  // The next frame smooths on from the kept velocity.
  EXPECT_EQ(call_this(CharacterA_PullAlongPointList, kChar), 0);
  // x goes from 0.125 halfway to 0.25, and z from -0.25 halfway to -0.5.
  EXPECT_EQ(floats_at(kChar + 6808, 4), (std::vector<float>{0.1875f, 0.0f, -0.375f, 0.0f}));
}

TEST_F(PullTest, TheVelocityKeepsItsNormalisationsAndSmoothingStep) {
  // One slanted segment and a nearest point off it: the squared lengths, roots and factors of both
  // normalisations and the smoothing step k x (T - V) stay on the x87 stack; the unit vectors, the
  // weighted terms, T and the new velocity are stored. Rounding one of those changes the bits at 53
  // bits. Expected bits from a python model of the steps (exact fractions, one rounding per x87
  // step to 53 or 24 bits, 24 bits at each store).
  stf32(guest_data::WindClothMeshWindY, 0.37f);
  stf32(guest_data::FloatHundredth, 0.01f);
  stf32(guest_data::FloatTenth, 0.1f);
  st32(kRecords + 80 + 72, 2);
  put_floats(kPoints, {0.3f, 0.18f, 0.19f});
  put_floats(kPoints + 40, {11.16f, 2.83f, 5.21f});
  // A fixed nearest point keeps the fake's own arithmetic out of the expected bits. Its squared
  // distance from the position is about 6.1, well inside the limit of 100.
  closest_->does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {4.45f, 0.67f, 1.28f, 0.0f});
    g.g_eax = k.args[0];
  });
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> v;
  };
  // The second control word selects 24-bit precision. The x and z results then differ from the
  // first case by one unit in the last place.
  for (const Case& k : {Case{0x037F, {0xBD74C5F6, 0xBD5C4C58, 0x3C13A431, 0}}, Case{0x007F, {0xBD74C5F7, 0xBD5C4C58, 0x3C13A430, 0}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    place(4.89f, 0.35f, 3.69f);
    // The smoothing starts from the stored velocity, so it is put back for each case; otherwise
    // the second would build on the first one's result.
    put_floats(kChar + 6808, {-0.06f, -0.06f, 0.05f, 0.0f});
    EXPECT_EQ(call_this(CharacterA_PullAlongPointList, kChar), 0);
    EXPECT_EQ(c.al(), 1u);
    EXPECT_EQ(words_at(kChar + 6808, 4), k.v);
  }
}

TEST_F(PullTest, BeyondTheEndOnlyTheLastSegmentIsExamined) {
  place(25.0f, 0.0f, 0.0f);
  EXPECT_EQ(call_this(CharacterA_PullAlongPointList, kChar), 0);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(closest_->count(), 1u);
  EXPECT_EQ(ldf32(closest_->call(0).args[1]), 10.0f);  // segment 1: p0 = point 1
  // H = (-5, 0, 0) -> (-1, 0, 0): V1 = (-0.5, 0, 0); F = (0.25, 0, 0); V = 0.5 (-0.25, 0, 0).
  EXPECT_EQ(floats_at(kChar + 6808, 4), (std::vector<float>{-0.125f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(PullTest, NotFoundPathsClearTheVelocity) {
  const struct {
    const char* name;
    int case_id;
  } cases[] = {{"too far", 0}, {"short list", 1}, {"no header", 2}, {"no area", 3},
               {"no records", 4}, {"no active character", 5}};
  for (auto k : cases) {
    SCOPED_TRACE(k.name);
    // Each case spoils one input, so everything a previous case may have changed is restored
    // first, and the call counts are cleared to cover this case alone.
    st32(kRecords + 80 + 72, 3);
    header_->returns(kHeader);
    header_->clear();
    translate_->clear();
    area_ = 0x0102;
    st16(kHeader, 2);
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    put_floats(kChar + 6808, {1.0f, 2.0f, 3.0f, 4.0f});
    place(5.0f, 0.0f, 3.0f);
    // The nearest point is 11 away, and 121 is not below the limit of 100.
    if (k.case_id == 0) place(5.0f, 0.0f, 11.0f);
    if (k.case_id == 1) st32(kRecords + 80 + 72, 1);
    if (k.case_id == 2) header_->returns(0);
    if (k.case_id == 3) area_ = 0xFFFF;
    if (k.case_id == 4) st16(kHeader, 0);
    if (k.case_id == 5) st32(guest_data::ActiveCharacterSceneObject, 0);
    EXPECT_EQ(call_this(CharacterA_PullAlongPointList, kChar), 0);
    EXPECT_EQ(c.al(), 0u);
    EXPECT_EQ(floats_at(kChar + 6808, 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(translate_->count(), 0u);
    if (k.case_id == 3) {
      // The area code is tested before the section is requested, so the header routine must not
      // have been called.
      EXPECT_EQ(header_->count(), 0u);
    }
  }
}

TEST_F(PullTest, ModelBitClearLeavesTheVelocity) {
  // Every bit except 0x08 is set, which shows that no other bit of the byte can enable the pull.
  st8(kModel + 344, 0xF7);
  put_floats(kChar + 6808, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CharacterA_PullAlongPointList, kChar), 0);
  EXPECT_EQ(c.al(), 0u);
  EXPECT_EQ(floats_at(kChar + 6808, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // The function must return before its first guest call, not merely before the translation.
  EXPECT_TRUE(call_log().empty());
}

}  // namespace point_list_pull_test
