#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/game/character_a_states_2/radar_overlay.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace view_ray_target_test {

using Floats = std::vector<float>;

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kOrigin = 0x510000;
constexpr uint32_t kDir = 0x510100;
constexpr uint32_t kOut = 0x510200;
constexpr uint32_t kGameVt = 0x5F1000;
constexpr uint32_t kTakesPart = 0x5F2300;
constexpr uint32_t kGameObjs = 0x700000;
constexpr uint32_t kNodes = 0x540000;

uint32_t game(uint32_t n) { return kGameObjs + 0x1000 * n; }

class ViewRayTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    c.g_fpu_cw = 0x007F;
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    st32(kGameVt + 4 * 45, kTakesPart);
    st32(kOut, 0xDEAD);
    put_floats(kOrigin, {0, 0, 0, 0});
    put_floats(kDir, {0, 0, 2, 5});
    takes_part_ = &fake(kTakesPart, "TakesPart").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = refused_.count(k.ecx) != 0 ? 0 : 1;
    });
    hit_ = &fake(guest_addr::Character_FindScenePointForPosition, "Hit").pops(8).does(
        [this](GuestContext& g, const FakeCall& k) {
          end_ = floats_at(k.args[1], 4);
          g.fpush(t_);
        });
    fake(guest_addr::GetActiveCharacterKindMask, "Mask").returns(0x2000);
    fake(guest_addr::InvokeLinked324Slot75, "Record").does([this](GuestContext& g, const FakeCall& k) {
      auto it = records_.find(k.args[1]);
      g.g_eax = it == records_.end() ? 0 : 1;
      if (it == records_.end()) return;
      put_floats(k.args[0] + ViewRayRecord::kPoint, {it->second[0], it->second[1], it->second[2], it->second[3]});
      stf32(k.args[0] + ViewRayRecord::kRadius, it->second[4]);
    });
  }
  double run(float range = 100.0f, float cone = 0.9f) {
    EXPECT_EQ(call_this(CharacterA_SelectViewRayTarget, kChar, kOrigin, kDir, range, cone, kOut), 20);
    return c.fpop();
  }
  uint32_t scene(uint32_t n) const { return game(n) + 0x800; }
  void add_object(uint32_t n, std::initializer_list<float> pos) {
    uint32_t obj = game(n);
    st32(obj, kGameVt);
    st32(obj + RegisteredObject::kSceneObject, scene(n));
    st32(obj + RegisteredObject::kSerialId, 0x0B000000 + n);
    put_floats(scene(n) + CharacterScene::kPosition, pos);
    uint32_t node = kNodes + 0x10 * nodes_;
    st32(node + ListNode::kOwner, obj);
    st32(node + ListNode::kNext, 0);
    if (nodes_ == 0) {
      st32(guest_data::FlaggedObjectList + List::kHead, node);
    } else {
      st32(kNodes + 0x10 * (nodes_ - 1) + ListNode::kNext, node);
    }
    ++nodes_;
  }
  // score = c / (dist / sqrt(dist^2 + r^2)) for an object at (x, 0, z) seen along +z.
  static float score(float x, float z, float r) {
    float dist_sq = x * x + z * z;
    float len = std::sqrt(dist_sq);
    float cc = (z / len);
    float dist = std::sqrt(dist_sq);
    float q = std::sqrt(dist * dist + r * r);
    return cc / (dist / q);
  }

  double t_ = 0.5;
  Floats end_;
  std::map<uint32_t, bool> refused_;
  std::map<uint32_t, Floats> records_;
  uint32_t nodes_ = 0;
  FakeGuestFunction *takes_part_, *hit_;
};

TEST_F(ViewRayTest, NoObjectsStillNormalisesAndMovesTheOrigin) {
  put_floats(kOrigin, {1, 2, 3, 4});
  st32(guest_data::FlaggedObjectList + List::kHead, 0);
  EXPECT_EQ(run(), 0.0);
  EXPECT_EQ(floats_at(kDir, 4), (Floats{0, 0, 1, 0}));
  EXPECT_EQ(end_, (Floats{0, 0, 100, 0}));
  EXPECT_EQ(hit_->call(0).args[0], kOrigin);
  EXPECT_EQ(floats_at(kOrigin, 4), (Floats{1, 2, 53, 4}));  // 100 x 0.5 along the ray
  EXPECT_EQ(ld32(kOut), 0xDEADu);
}

TEST_F(ViewRayTest, ShortDirectionIsNotScaled) {
  put_floats(kDir, {0, 0, 0.0001f, 7});
  t_ = 1.0;
  st32(guest_data::FlaggedObjectList + List::kHead, 0);
  EXPECT_EQ(run(), 0.0);
  EXPECT_EQ(floats_at(kDir, 4), (Floats{0, 0, 0.0001f, 0}));
  EXPECT_EQ(end_, (Floats{0, 0, 100 * 0.0001f, 0}));
  EXPECT_EQ(floats_at(kOrigin, 4), (Floats{0, 0, 100, 0}));
}

TEST_F(ViewRayTest, PicksTheObjectTheRayPointsAtMostClosely) {
  add_object(1, {0, 0, 10, 1});     // r 2.0 (no record)
  add_object(2, {9, 9, 9, 9});      // the record's point (1, 0, 10) and radius 3 + 1.5
  add_object(3, {0, 0, 60, 0});     // beyond the scene hit (limit 51^2)
  add_object(4, {10, 0, 10, 0});    // outside the cone
  add_object(5, {0, 0, 5, 0});      // refuses
  add_object(6, {0, 0, 5, 0});      // the active character
  records_[scene(2)] = {1, 0, 10, 0, 3.0f};
  refused_[game(5)] = true;
  st32(guest_data::ActiveCharacter, game(6));
  double s = run();
  EXPECT_EQ(static_cast<float>(s), score(1, 10, 4.5f));
  EXPECT_EQ(ld32(kOut), 0x0B000002u);
  EXPECT_EQ(takes_part_->call(0).args[0], 0x12800u);
  EXPECT_EQ(takes_part_->count(), 5u);
}

TEST_F(ViewRayTest, SmallRecordedRadiusFallsBackAndTiesKeepTheFirst) {
  add_object(1, {0, 0, 10, 0});
  add_object(2, {0, 0, 10, 0});
  records_[scene(1)] = {0, 0, 10, 0, -1.0f};  // 0.5 is not above 1.5: radius 1.5
  records_[scene(2)] = {0, 0, 10, 0, -1.0f};
  double s = run();
  EXPECT_EQ(static_cast<float>(s), score(0, 10, 1.5f));
  EXPECT_EQ(ld32(kOut), 0x0B000001u);
}

TEST_F(ViewRayTest, BoundariesAreSkipped) {
  struct Case {
    float x, z, cone;
  };
  // Exactly on the cone; exactly at the squared limit (51^2); a score not above K.
  const Case cases[] = {{0, 10, 1.0f}, {0, 51, 0.9f}, {3, 10, 0.9f}};
  add_object(1, {0, 0, 0, 0});
  for (const Case& k : cases) {
    put_floats(scene(1) + CharacterScene::kPosition, {k.x, 0, k.z, 0});
    put_floats(kOrigin, {0, 0, 0, 0});
    put_floats(kDir, {0, 0, 1, 0});
    EXPECT_EQ(run(100.0f, k.cone), 0.0) << k.x << " " << k.z;
    EXPECT_EQ(ld32(kOut), 0xDEADu);
  }
}

TEST_F(ViewRayTest, TheScoreAndTheMovedOriginRoundWhereTheirStepsStore) {
  // A slanted ray from an off-axis origin and two objects (the second with a record): the squared
  // lengths, the lengths, the scale factors, the cosine and the angle terms stay on the x87 stack,
  // the normalised vectors, the differences, the hit distance, the limit, the padded radius, the
  // score and the moved origin are stored as floats. The second object scores higher (1.0487 over
  // 1.0164). Expected bits from a python model of the steps (exact fractions, one rounding per x87
  // step to 53 or 24 bits, 24 bits at each store).
  put_floats(kOrigin, {0.3f, -1.7f, 2.9f, 0.25f});
  put_floats(kDir, {0.37f, 0.11f, 1.93f, 5});
  t_ = 0.61f;
  add_object(1, {1.3f, -1.1f, 12.7f, 0.9f});
  add_object(2, {9, 9, 9, 9});
  records_[scene(2)] = {0.68f, -1.11f, 9.58f, 0.4f, 0.83f};
  struct Case {
    uint32_t cw;
    uint32_t score;
    std::vector<uint32_t> dir, origin;
  };
  for (const Case& k : {Case{0x037F, 0x3F863B06, {0x3E407FA2, 0x3D64EACE, 0x3F7B074D, 0}, {0x413C4674, 0x3FDAC5FF, 0x427ADC8F, 0x3E800000}},
                        Case{0x007F, 0x3F863B05, {0x3E407FA1, 0x3D64EACD, 0x3F7B074C, 0}, {0x413C4673, 0x3FDAC5FE, 0x427ADC8F, 0x3E800000}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    put_floats(kOrigin, {0.3f, -1.7f, 2.9f, 0.25f});
    put_floats(kDir, {0.37f, 0.11f, 1.93f, 5});
    st32(kOut, 0xDEAD);
    EXPECT_EQ(bits(static_cast<float>(run())), k.score);
    EXPECT_EQ(ld32(kOut), 0x0B000002u);
    EXPECT_EQ(words_at(kDir, 4), k.dir);
    EXPECT_EQ(words_at(kOrigin, 4), k.origin);
  }
}

TEST_F(ViewRayTest, NegativeConeWithoutPickNamesNoObject) {
  add_object(1, {0, 0, 10, 0});
  refused_[game(1)] = true;
  EXPECT_EQ(run(100.0f, -0.5f), 0.0);  // best 0 is above the cone: answered, but no ID
  EXPECT_EQ(ld32(kOut), 0xDEADu);
}

}  // namespace view_ray_target_test
