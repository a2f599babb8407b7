#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "title/game/character_f_states/handler_test_support.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/engine_core.h"

namespace view_target_test {

using namespace character_f_test_support;

constexpr uint32_t kOwner = 0x580000;
constexpr uint32_t kCamera = 0x581000;
constexpr uint32_t kAim = 0x582000;
constexpr uint32_t kTargetId = 0x582100;
constexpr uint32_t kVtable = 0x583000;
constexpr uint32_t kSlot45 = 0x583800;
constexpr uint32_t kNodes = 0x584000;
constexpr uint32_t kObjects = 0x590000;

struct Candidate {
  float x, y, z;
  bool admitted = true;
  bool has_scene = true;
  bool active = false;
};

class ViewTargetTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatFour, 4.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 1e-6f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0, 0, 0, 0});
    put_floats(kCamera + 660, {0, 0, -10, 0});
    put_vtable(kVtable, {});
    st32(kVtable + 4 * 45, kSlot45);
    fake(kSlot45, "Slot45").pops(4).does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = ld32(k.ecx + 0x100) != 0 ? 0x100u | 1u : 0x100u;   // the test's admit word
    });
    scene_ = &fake(guest_addr::Character_FindScenePointForPosition, "Scene").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          start_ = floats_at(k.args[0], 4);
          vec_ = floats_at(k.args[1], 4);
          g.fpush(fraction_);
        });
  }
  // Builds the flagged-object list from the candidates, in order; object i has serial 100 + i.
  void place(const std::vector<Candidate>& list) {
    st32(guest_data::FlaggedObjectList, list.empty() ? 0 : kNodes);
    for (uint32_t i = 0; i < list.size(); ++i) {
      uint32_t node = kNodes + 16 * i;
      uint32_t obj = kObjects + 0x1000 * i;
      uint32_t scene = obj + 0x800;
      st32(node + 4, i + 1 < list.size() ? node + 16 : 0);
      st32(node + 8, obj);
      st32(obj, kVtable);
      st32(obj + 4, list[i].has_scene ? scene : 0);
      st32(obj + 8, 100 + i);
      st32(obj + 0x100, list[i].admitted ? 1 : 0);
      put_floats(scene + 200, {list[i].x, list[i].y, list[i].z, 1.0f});
      if (list[i].active) st32(guest_data::ActiveCharacter, obj);
    }
  }
  float run(float cone = 0.95f, float range = 50.0f) {
    put_floats(kAim, {9, 9, 9, 9});
    st32(kTargetId, 0xDEAD);
    EXPECT_EQ(call_this(CharacterF_FindViewTarget, kChar, kAim, cone, kTargetId, range), 16);
    return static_cast<float>(c.fpop());
  }
  double fraction_ = 0.5;
  std::vector<float> start_, vec_;
  FakeGuestFunction* scene_;
};

TEST_F(ViewTargetTest, NoCandidateAnswersAtTheRayHit) {
  place({});
  float score = run();
  EXPECT_EQ(score, 0.0f);
  EXPECT_EQ(ld32(kTargetId), 0u);
  // H = 50 x 0.5 = 25 along -Z.
  EXPECT_EQ(floats_at(kAim, 4), (std::vector<float>{0, 0, -25, 0}));
  EXPECT_EQ(start_, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(vec_, (std::vector<float>{0, 0, -50, 0}));
}

TEST_F(ViewTargetTest, NearerObjectScoresHigher) {
  // y is raised by one: objects at y = -1 lie on the ray.
  place({{0, -1, -10}, {0, -1, -5}});
  float score = run();
  EXPECT_FLOAT_EQ(score, std::sqrt(29.0f) / 5.0f);
  EXPECT_EQ(ld32(kTargetId), 101u);
  std::vector<float> a = floats_at(kAim, 4);
  EXPECT_FLOAT_EQ(a[2], -std::sqrt(26.0f));   // the unraised position's distance
  EXPECT_EQ(a[0], 0.0f);
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_FLOAT_EQ(a[3], score);
}

TEST_F(ViewTargetTest, CandidatesThatDoNotCount) {
  struct Case { const char* name; Candidate cand; };
  const std::vector<Case> cases = {
      {"not admitted", {0, -1, -5, false}},
      {"no scene object", {0, -1, -5, true, false}},
      {"the active character", {0, -1, -5, true, true, true}},
      // L2 = (25 - 2)^2 = 529: a candidate at distance 23 exactly is not taken.
      {"at the squared limit", {0, -1, -23}},
      {"beyond the hit", {0, -1, -24}},
      {"outside the cone", {3, -1, -5}},
      {"behind", {0, -1, 5}},
  };
  for (const Case& k : cases) {
    st32(guest_data::ActiveCharacter, 0);
    place({k.cand});
    float score = run();
    EXPECT_EQ(score, 0.0f) << k.name;
    EXPECT_EQ(ld32(kTargetId), 0u) << k.name;
    EXPECT_EQ(floats_at(kAim, 4), (std::vector<float>{0, 0, -25, 0})) << k.name;
  }
}

// The squared distance meets the limit as the x87 holds it. H = 50 x 0.25, L2 = (12.5 - 2)^2 =
// 110.25; a candidate at (0.0044, -1, -10.4999990) has d2 = 110.2499993 at 53 bits, below the
// limit though it rounds to 110.25 as a float; at 24 bits the sum itself comes out 110.25.
TEST_F(ViewTargetTest, RangeTestReadsTheUnroundedSquare) {
  fraction_ = 0.25;
  struct Case {
    uint16_t cw;
    uint32_t id;
  };
  for (const Case& k : {Case{0x037F, 100u}, Case{0x007F, 0u}}) {
    c.g_fpu_cw = k.cw;
    place({{0.0044f, -1, std::bit_cast<float>(0xC127FFFFu)}});
    run();
    EXPECT_EQ(ld32(kTargetId), k.id) << k.cw;
  }
}

TEST_F(ViewTargetTest, EqualScoreKeepsTheEarlierObject) {
  place({{0, -1, -5}, {0, -1, -5}});
  run();
  EXPECT_EQ(ld32(kTargetId), 100u);
}

TEST_F(ViewTargetTest, ScoreMustPassOneAndTheCone) {
  // Far objects score just above 1: sqrt(d^2 + 4) / d. With a cone limit of 1.1 an object whose
  // score is about 1.077 is chosen as best but does not pass the final test.
  place({{0, -1, -5}});
  float score = run(0.95f);
  EXPECT_GT(score, 1.0f);
  score = run(1.1f);
  EXPECT_EQ(score, 0.0f);
  EXPECT_EQ(ld32(kTargetId), 0u);
}

TEST_F(ViewTargetTest, NoCameraNoTarget) {
  st32(kOwner + 1208, 0);
  place({{0, -1, -5}});
  EXPECT_EQ(run(), 0.0f);
  EXPECT_EQ(ld32(kTargetId), 0u);
  EXPECT_EQ(scene_->count(), 0u);
}

}  // namespace view_target_test
