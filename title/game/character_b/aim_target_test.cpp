#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"

namespace aim_target_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kOwner = 0x510000;
constexpr uint32_t kCamera = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kMatchFn = 0x600000;
constexpr uint32_t kNodes = 0x540000;    // list nodes, 16 bytes apart
constexpr uint32_t kObjects = 0x550000;  // objects, 0x100 apart; scene objects at +0x1000
constexpr uint32_t kTarget = 0x560000;
constexpr uint32_t kTargetId = 0x560100;

// Camera at the origin looking down -z; the sight ray 100 long meets the scene halfway (D = 50).
class AimTargetTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0.0f, 0.0f, 0.0f, 1.0f});
    put_floats(kCamera + 660, {0.0f, 0.0f, -10.0f, 1.0f});
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_308C0C, 100.0f);
    stf32(guest_data::FloatFour, 4.0f);
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 45, kMatchFn);
    fake(guest_addr::Character_FindScenePointForPosition, "Scene").pops(8).returns_st0(0.5);
    fake(guest_addr::GetActiveCharacterKindMask, "Mask").returns(0x2000);
    fake(kMatchFn, "Match").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = (ld32(k.ecx + 0x80) != 0) ? 1u : 0u;  // test flag: whether the object matches
      EXPECT_EQ(k.args[0], 0x12801u);
    });
    fake(guest_addr::InvokeLinked324Slot75, "Slot75").returns(0);
  }
  // Appends object i at the scene position p; `matches` sets the flag slot 45 answers.
  uint32_t add(uint32_t i, std::vector<float> p, bool matches = true) {
    uint32_t object = kObjects + 0x100 * i;
    uint32_t scene = object + 0x1000;
    put_object(object, kVtable);
    st32(object + 4, scene);
    st32(object + 8, 0xAB00 + i);
    st32(object + 0x80, matches ? 1 : 0);
    for (uint32_t k = 0; k < 4; ++k) stf32(scene + 200 + 4 * k, p[k]);
    uint32_t node = kNodes + 16 * i;
    st32(node + 8, object);
    st32(node + 4, 0);
    if (count == 0) {
      st32(guest_data::FlaggedObjectList, node);
    } else {
      st32(kNodes + 16 * (i - 1) + 4, node);
    }
    ++count;
    return object;
  }
  double find(float limit = 0.9f) {
    EXPECT_EQ(call_this(CharacterB_FindAimTarget, kChar, kTarget, limit, kTargetId), 12);
    return c.fpop();
  }
  uint32_t count = 0;
};

TEST_F(AimTargetTest, NoCameraLeavesTheOutputs) {
  st32(kOwner + 1208, 0);
  st32(kTargetId, 0x77);
  EXPECT_EQ(find(), 0.0);
  EXPECT_EQ(ld32(kTargetId), 0x77u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(AimTargetTest, NoCandidateAimsWhereTheSightMeetsTheScene) {
  auto& scene = fake(guest_addr::Character_FindScenePointForPosition, "Scene").pops(8).returns_st0(0.5);
  st32(kTargetId, 0x77);
  EXPECT_EQ(find(), 0.0);
  EXPECT_EQ(floats_at(kTarget, 4), (std::vector<float>{0.0f, 0.0f, -50.0f, 1.0f}));
  EXPECT_EQ(ld32(kTargetId), 0u);
  EXPECT_EQ(scene.calls()[0].args[0], kCamera + 644);
  EXPECT_EQ(floats_at(scene.calls()[0].args[1], 4), (std::vector<float>{0.0f, 0.0f, -100.0f, 0.0f}));
}

TEST_F(AimTargetTest, TheSightCandidateAndDistanceVectorsStayUnrounded) {
  // A slanted sight and one candidate: the score is kept as a float; the line of sight T - E, the
  // offset to the candidate d = A - E, its normalisation n, the normalised ray V and the distance
  // to the chosen object (the differences, their squares and the root) stay on the x87 stack
  // until the target components are stored. At 53 bits rounding any one of them changes the
  // score's or the target's last bits: in the first scene the differences or the root of the
  // distance; in the second d or n the score (0x3F914A15), T - E the target's x (0xBEA4A78A) and
  // V its x and z (0xBEA4A78E, 0xBFFE7C0E). Expected bits from a python model of the steps.
  struct Case {
    uint32_t cw, score;
    std::vector<uint32_t> target;
  };
  struct Scene {
    std::vector<float> eye, look_at;
    double fraction;
    std::vector<float> candidate;
    std::vector<Case> cases;
  };
  const Scene scenes[] = {
      {{0.3f, 1.7f, 3.3f, 1.0f},
       {0.7f, 1.2f, -6.1f, 1.0f},
       0x1.c3cf531c3b6a0p-1,
       {0x1.07385ap+0f, -0x1.a3f410p-4f, -0x1.9da6f0p+3f, 1.0f},
       {{0x037F, 0x3F80F68C, {0x3F84A4D0, 0x3F47972C, 0xC1600A8A, 0x3F800000}},
        {0x007F, 0x3F80F68B, {0x3F84A4D0, 0x3F47972C, 0xC1600A89, 0x3F800000}}}},
      {{0x1.3ecad4p-2f, -0x1.f5b7cap-2f, 0x1.4c1fbap+1f, 1.0f},
       {-0x1.d05c3ep-2f, 0x1.9c8934p-2f, -0x1.78b8dep+1f, 1.0f},
       0x1.b956aep-2,
       {-0x1.7b5d70p-3f, -0x1.b3a30ep-1f, -0x1.09eec2p+0f, 1.0f},
       {{0x037F, 0x3F914A16, {0xBEA4A78D, 0x3E7EE06F, 0xBFFE7C0F, 0x3F800000}},
        {0x007F, 0x3F914A16, {0xBEA4A786, 0x3E7EE066, 0xBFFE7C0A, 0x3F800000}}}},
  };
  for (const Scene& s : scenes) {
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(kCamera + 644 + 4 * i, s.eye[i]);
      stf32(kCamera + 660 + 4 * i, s.look_at[i]);
    }
    fake(guest_addr::Character_FindScenePointForPosition, "Scene").pops(8).returns_st0(s.fraction);
    count = 0;
    add(0, s.candidate);
    for (const Case& k : s.cases) {
      SCOPED_TRACE(k.cw);
      c.g_fpu_cw = k.cw;
      EXPECT_EQ(find(), static_cast<double>(std::bit_cast<float>(k.score)));
      EXPECT_EQ(words_at(kTarget, 4), k.target);
      EXPECT_EQ(ld32(kTargetId), 0xAB00u);
    }
  }
}

TEST_F(AimTargetTest, TheBestPlacedCandidateIsChosen) {
  add(0, {0.0f, -1.0f, -20.0f, 1.0f});  // aim point (0, 0, -20): score sqrt(404) / 20
  add(1, {0.0f, -1.0f, -10.0f, 1.0f});  // score sqrt(104) / 10, better
  add(2, {5.0f, -1.0f, -10.0f, 1.0f});  // off the sight line: cosine below 0.9
  add(3, {0.0f, -1.0f, -60.0f, 1.0f});  // beyond the scene distance (d2 = 3600 > 51^2)
  double score = find();
  EXPECT_FLOAT_EQ(static_cast<float>(score), static_cast<float>(std::sqrt(104.0) / 10.0));
  EXPECT_EQ(ld32(kTargetId), 0xAB01u);
  // At the chosen object's scene distance (sqrt(101)) plus one along the sight.
  std::vector<float> t = floats_at(kTarget, 4);
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[1], 0.0f);
  EXPECT_FLOAT_EQ(t[2], static_cast<float>(-(1.0 + std::sqrt(101.0))));
  EXPECT_EQ(t[3], 1.0f);
}

TEST_F(AimTargetTest, ActiveCharacterAndNonMatchingObjectsAreSkipped) {
  uint32_t a = add(0, {0.0f, -1.0f, -10.0f, 1.0f});
  add(1, {0.0f, -1.0f, -12.0f, 1.0f}, false);
  uint32_t c2 = add(2, {0.0f, -1.0f, -20.0f, 1.0f});
  st32(guest_data::ActiveCharacter, a);
  find();
  EXPECT_EQ(ld32(kTargetId), ld32(c2 + 8));
}

TEST_F(AimTargetTest, EqualScoresKeepTheFirst) {
  add(0, {0.0f, -1.0f, -10.0f, 1.0f});
  add(1, {0.0f, -1.0f, -10.0f, 1.0f});
  find();
  EXPECT_EQ(ld32(kTargetId), 0xAB00u);
}

TEST_F(AimTargetTest, TheLinkedAimPointIsUsedForTheScore) {
  add(0, {0.0f, -1.0f, -10.0f, 1.0f});
  // The linked object supplies a point far off the sight line: the candidate is rejected.
  fake(guest_addr::InvokeLinked324Slot75, "Slot75").does([](GuestContext& g, const FakeCall& k) {
    stf32(k.args[0], 30.0f);
    stf32(k.args[0] + 4, 0.0f);
    stf32(k.args[0] + 8, -10.0f);
    stf32(k.args[0] + 12, 1.0f);
    g.g_eax = 1;
  });
  EXPECT_EQ(find(), 0.0);
  EXPECT_EQ(ld32(kTargetId), 0u);
}

TEST_F(AimTargetTest, ANegativeLimitWithoutACandidateTakesTheSceneBranch) {
  EXPECT_EQ(find(-1.0f), 0.0);
  EXPECT_EQ(ld32(kTargetId), 0u);
  EXPECT_EQ(floats_at(kTarget, 4), (std::vector<float>{0.0f, 0.0f, -50.0f, 1.0f}));
}

}  // namespace aim_target_test
