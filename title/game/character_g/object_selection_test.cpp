#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace character_g_object_selection_test {

constexpr uint32_t kRecord = 0x500000;
constexpr uint32_t kNodes = 0x510000;     // node i at +16 i
constexpr uint32_t kObjects = 0x520000;   // object i at +0x100 i
constexpr uint32_t kScenes = 0x530000;    // scene object i at +0x200 i
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kVtableNo = 0x541000;
constexpr uint32_t kFn = 0x600000;

float as_float(uint32_t w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class SelectionTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatThree, 3.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::Float_2F3018, 0.9f);
    st32(kVtable + 4 * 45, kFn);
    st32(kVtableNo + 4 * 45, kFn + 0x10);
    slot45 = &fake(kFn, "Slot45").pops(4).returns(1);
    fake(kFn + 0x10, "Slot45No").pops(4).returns(0x100);  // low byte 0
    linked = &fake(guest_addr::InvokeLinked324Slot75, "Linked").returns(0);
    fake(guest_addr::PiecewiseFloatCurve, "Acos").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(std::acos(static_cast<double>(as_float(k.args[0]))));
    });
    height = &fake(guest_addr::ObjectValueToVectorY, "Height").does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[1], {0.0f, height_value, 0.0f, 0.0f});
      g.g_eax = 1;
    });
    cast = &fake(guest_addr::World_CastSegment, "Cast").does([this](GuestContext& g, const FakeCall& k) {
      cast_args.clear();
      for (uint32_t i = 0; i < 8; ++i) cast_args.push_back(as_float(ld32(k.esp + 4 + 4 * i)));
      stf32(ld32(k.esp + 36), cast_t);
      g.fpush(123.0);
    });
    find = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).does([](GuestContext& g, const FakeCall& k) {
      // Serial IDs are 0x100 + i for object i.
      g.g_eax = k.args[0] >= 0x100 && k.args[0] < 0x110 ? kObjects + 0x100 * (k.args[0] - 0x100) : 0;
    });
  }
  // Objects at the given positions, listed in this order on the flagged list.
  void put_objects(std::initializer_list<std::vector<float>> positions) {
    uint32_t i = 0;
    for (const auto& p : positions) {
      uint32_t node = kNodes + 16 * i, obj = kObjects + 0x100 * i, scene = kScenes + 0x200 * i;
      st32(node + 4, i + 1 < positions.size() ? node + 16 : 0);
      st32(node + 8, obj);
      put_object(obj, kVtable);
      st32(obj + 4, scene);
      st32(obj + 8, 0x100 + i);
      put_floats(scene + 200, {p[0], p[1], p[2], p[3]});
      ++i;
    }
    st32(guest_data::FlaggedObjectList, positions.size() != 0 ? kNodes : 0);
  }
  uint32_t slot_id(uint32_t k) { return ld32(kRecord + 12 * k + 8); }
  float slot_a(uint32_t k) { return ldf32(kRecord + 12 * k); }
  float slot_b(uint32_t k) { return ldf32(kRecord + 12 * k + 4); }
  int cone(int32_t max_count, float range, float min_dot) {
    return call_this(Character_LargeStep12E440, kRecord, 0x200801u, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f,
                     static_cast<uint32_t>(max_count), range, min_dot);
  }
  int landing(int32_t max_count) {
    return call_this(Character_LargeStep12DB60, kRecord, 0x121100u, 0.0f, 10.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                     0.0f, static_cast<uint32_t>(max_count), 4.0f, 4.0f, 10.0f, 5.0f);
  }
  FakeGuestFunction* slot45;
  FakeGuestFunction* linked;
  FakeGuestFunction* height;
  FakeGuestFunction* cast;
  FakeGuestFunction* find;
  float height_value = 2.0f;
  float cast_t = 0.5f;
  std::vector<float> cast_args;
};

TEST_F(SelectionTest, EmptyListLeavesTheRecordAlone) {
  put_objects({});
  for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0x40 + i);
  c.g_eax = 0xFFFFFF77u;
  EXPECT_EQ(cone(4, 100.0f, 0.3f), 48);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(landing(4), 56);
  EXPECT_EQ(c.al(), 0);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(ld32(kRecord + 4 * i), 0x40 + i);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(SelectionTest, ConeSearchSortsByScoreAndAcceptsTheBest) {
  // 0: off the cone line (score -(5 x 0.75)); 1: on the line (score -0); 2: behind; 3: out of
  // range; 4: does not answer the mask.
  put_objects({{3.0f, 0.0f, -4.0f, 0.0f}, {0.0f, 0.0f, -4.0f, 1.0f}, {0.0f, 0.0f, 4.0f, 0.0f},
               {0.0f, 0.0f, -20.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}});
  put_object(kObjects + 0x400, kVtableNo);
  st32(kRecord + 56, 0x99);
  EXPECT_EQ(cone(4, 10.0f, 0.3f), 48);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(slot45->calls().size(), 4u);
  EXPECT_EQ(slot45->calls()[0].args[0], 0x200801u);
  EXPECT_EQ(ld32(kRecord + 56), 0x101u) << "the candidate on the line is accepted";
  EXPECT_EQ(slot_id(0), 0u);
  EXPECT_EQ(slot_a(0), -0.0f);
  EXPECT_EQ(slot_b(0), 16.0f);
  EXPECT_EQ(slot_id(1), 0x100u);
  EXPECT_NEAR(slot_a(1), -3.75f, 1e-5);
  EXPECT_EQ(slot_b(1), 25.0f);
  EXPECT_EQ(slot_id(2), 0u);
  // Aim: the object raised by h = 2 (above V.y = 1): d = (0, 2, -4, 1).
  EXPECT_EQ(cast_args, (std::vector<float>{0, 0, 0, 0, 0, 2, -4, 1}));
  EXPECT_EQ(find->calls()[0].args[0], 0x101u);
  EXPECT_EQ(find->calls()[0].args[1], 0u);

  // The next call searches again and finds the other candidate... and the first once more.
  clear_calls();
  cast_t = 0.2f;  // (1 - 0.2) x sqrt(20) > 3: dropped
  EXPECT_EQ(cone(4, 10.0f, 0.3f), 48);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kRecord + 56), 0x101u) << "a drop keeps the earlier selection";
  EXPECT_EQ(slot_id(0), 0x100u);
  EXPECT_EQ(slot_id(1), 0u);
  EXPECT_EQ(slot_id(3), 0u);

  // Slot 0 waiting: no search, only its examination.
  clear_calls();
  cast_t = 0.5f;
  EXPECT_EQ(cone(4, 10.0f, 0.3f), 48);
  EXPECT_TRUE(slot45->calls().empty());
  EXPECT_EQ(ld32(kRecord + 56), 0x100u);
  EXPECT_EQ(c.al(), 1);
}

// Only lenSq, c, inv and m are stored as floats: d = P - O, u, the aim point and the score stay
// on the x87 stack. P = (0.3, -0.7, -7.1, 0), O = (1.3, 0.1, 0.1, 0): rounding d would give lenSq
// 0x4255EB84 and c 0x3F7C0B53 at 53 bits, rounding the aim height d.y 0x3F999999. Worked out
// with exact fractions rounded to 53 or 24 bits at each step, acos and tan of the doubles.
TEST_F(SelectionTest, ConeSearchKeepsTheDifferencesOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t len_sq, score, aim_y;
  };
  for (const Case& k : {Case{0x037F, 0x4255EB85u, 0xBFA67E04u, 0x3F99999Au},
                        Case{0x007F, 0x4255EB84u, 0xBFA67E19u, 0x3F999999u}}) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0);
    put_objects({{0.3f, -0.7f, -7.1f, 0.0f}});
    cast_t = 0.9f;  // (1 - 0.9) x |d| < 3: accepted, the slot keeps its values
    EXPECT_EQ(call_this(Character_LargeStep12E440, kRecord, 0x200801u, 1.3f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, -1.0f,
                        0.0f, 4u, 10.0f, 0.3f),
              48);
    EXPECT_EQ(ld32(kRecord + 56), 0x100u) << k.cw;
    EXPECT_EQ(ld32(kRecord + 4), k.len_sq) << k.cw;
    EXPECT_EQ(ld32(kRecord + 0), k.score) << k.cw;
    ASSERT_EQ(cast_args.size(), 8u);
    EXPECT_EQ(bits(cast_args[4]), 0xBF7FFFFFu) << k.cw;
    EXPECT_EQ(bits(cast_args[5]), k.aim_y) << k.cw;
    EXPECT_EQ(bits(cast_args[6]), 0xC0E66666u) << k.cw;
  }
}

// The score meets the slots as the x87 holds it: two candidates whose scores differ by 1e-13
// (one float apart from neither) are ordered by the finer value at 53 bits; at 24 bits they are
// equal and the earlier keeps its place.
TEST_F(SelectionTest, ConeScoresCompareUnrounded) {
  std::vector<double> angles;
  fake(guest_addr::PiecewiseFloatCurve, "Acos").does([&angles](GuestContext& g, const FakeCall&) {
    g.fpush(angles.front());
    angles.erase(angles.begin());
  });
  cast_t = 0.9f;
  struct Case {
    uint16_t cw;
    uint32_t selected;
  };
  for (const Case& k : {Case{0x037F, 0x101u}, Case{0x007F, 0x100u}}) {
    c.g_fpu_cw = k.cw;
    for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0);
    angles = {0.5, 0.5 - 1e-13};  // score -tan(angle) at distance 1: the second is higher
    put_objects({{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}});
    cone(4, 10.0f, 0.3f);
    EXPECT_EQ(ld32(kRecord + 56), k.selected) << k.cw;
  }
}

TEST_F(SelectionTest, LinkedPointReplacesThePositionAndTheVerticalOffset) {
  put_objects({{0.0f, 0.0f, -4.0f, 0.0f}});
  fake(guest_addr::InvokeLinked324Slot75, "Linked").does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {0.0f, 5.0f, -4.0f, 0.0f});
    g.g_eax = 1;
  });
  height_value = 1.0f;
  cast_t = 0.6f;  // (1 - 0.6) x sqrt(41) < 3: accepted
  EXPECT_EQ(cone(4, 10.0f, 0.3f), 48);
  EXPECT_EQ(ld32(kRecord + 56), 0x100u);
  // V.y = 5 is above h = 1: aim = (0, 0 + 5, -4, 0).
  EXPECT_EQ(cast_args, (std::vector<float>{0, 0, 0, 0, 0, 5, -4, 0}));
  EXPECT_NEAR(slot_b(0), 41.0f, 1e-5) << "the squared distance to the linked point";
}

TEST_F(SelectionTest, CountLimitsAndEdgesOfRangeAndCone) {
  put_objects({{0.0f, 0.0f, -5.0f, 0.0f}, {0.0f, 0.0f, -6.0f, 0.0f}, {0.0f, 0.0f, -7.0f, 0.0f},
               {0.0f, 0.0f, -8.0f, 0.0f}, {0.0f, 0.0f, -9.0f, 0.0f}});
  cast_t = 0.0f;  // every examination drops: the whole segment is more than 3 long
  EXPECT_EQ(cone(7, 20.0f, 0.3f), 48);
  // Equal scores (-0) keep the list order; the fifth finds no slot.
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(slot_id(k), 0x101u + k) << k;
  EXPECT_EQ(slot_id(3), 0u) << "a drop clears slot 3";
  // Four drops in a row empty the list; the call after searches again.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cone(7, 20.0f, 0.3f), 48);
  EXPECT_EQ(slot_id(0), 0u);
  clear_calls();
  EXPECT_EQ(cone(7, 20.0f, 0.3f), 48);
  EXPECT_EQ(slot45->calls().size(), 5u);

  for (int32_t count : {0, -1}) {
    st32(kRecord + 8, 0);
    st32(kRecord + 56, 0x99);
    EXPECT_EQ(cone(count, 10.0f, 0.3f), 48);
    EXPECT_EQ(c.al(), 0) << count;
    EXPECT_EQ(ld32(kRecord + 56), 0u) << count;
  }

  // Exactly at the range (25 = 5 x 5) or exactly at the cone limit (0.8): no candidate.
  put_objects({{3.0f, 0.0f, -4.0f, 0.0f}});
  st32(kRecord + 8, 0);
  EXPECT_EQ(cone(4, 5.0f, 0.3f), 48);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(cone(4, 10.0f, 0.8f), 48);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(cone(4, 10.0f, 0.79f), 48);
  EXPECT_EQ(c.al(), 1);
}

TEST_F(SelectionTest, ConeSkipsTheActiveCharacterAndDropsAVanishedCandidate) {
  put_objects({{0.0f, 0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -2.0f, 0.0f}});
  st32(guest_data::ActiveCharacter, kObjects);
  fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
  EXPECT_EQ(cone(4, 10.0f, 0.3f), 48);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(slot45->calls().size(), 1u);
  EXPECT_EQ(slot_id(0), 0u) << "the only candidate was dropped";
  EXPECT_TRUE(cast->calls().empty());
}

TEST_F(SelectionTest, LandingSearchPredictsTheFallAndSortsByMissDescending) {
  // Origin (0, 10, 0), velocity (1, 0, 0): t = sqrt(2 x 10 / 5) = 2, predicted point (2, 10, 0);
  // allowed miss radius 4 x (2 / 4) = 2.
  put_objects({{2.0f, 0.0f, 1.0f, 0.0f},    // miss 1
               {0.0f, 0.0f, 2.0f, 0.0f},    // sideways: cosine 0
               {4.0f, 0.0f, 0.0f, 0.0f},    // miss exactly 4
               {3.0f, 0.0f, 1.0f, 0.0f},    // miss 2
               {20.0f, 0.0f, 0.0f, 0.0f}}); // out of range
  cast_t = 0.95f;
  EXPECT_EQ(landing(4), 56);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(slot45->calls()[0].args[0], 0x121100u);
  EXPECT_EQ(ld32(kRecord + 56), 0x103u) << "the larger miss comes first";
  EXPECT_EQ(slot_b(0), 2.0f);
  EXPECT_NEAR(slot_a(0), 3.0f / std::sqrt(10.0f), 1e-6);
  EXPECT_EQ(slot_id(1), 0x100u);
  EXPECT_EQ(slot_b(1), 1.0f);
  EXPECT_EQ(slot_id(2), 0u);
  EXPECT_TRUE(linked->calls().empty());
  // Aim raised by 0.5 x h = 1: d = (3, -9, 1, 0), shortened by 1.5 along itself.
  ASSERT_EQ(cast_args.size(), 8u);
  EXPECT_EQ(cast_args[0], 0.0f);
  EXPECT_EQ(cast_args[1], 10.0f);
  double len = std::sqrt(91.0);
  EXPECT_NEAR(cast_args[4], 3.0 - 3.0 / len * 1.5, 1e-5);
  EXPECT_NEAR(cast_args[5], -9.0 + 9.0 / len * 1.5, 1e-5);
  EXPECT_NEAR(cast_args[6], 1.0 - 1.0 / len * 1.5, 1e-5);
  EXPECT_EQ(cast_args[7], 0.0f);

  // At the threshold (not above): the next search's best is dropped and the other moves up.
  clear_calls();
  cast_t = 0.9f;
  st32(kRecord + 56, 0x55);
  EXPECT_EQ(landing(4), 56);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kRecord + 56), 0x55u);
  EXPECT_EQ(slot_id(0), 0x100u);
  EXPECT_EQ(slot_id(1), 0u);
}

// d (P - O), c, miss, hk and m are stored as floats; the predicted point Q, e = Q - P, u, the aim
// point and the shortening M stay on the x87 stack. P = (2.1, 0.3, 0.7, 0), O = (0.1, 10.3, 0.1,
// 0), V = (1, 0, 0, 0), accel 5: rounding Q and e would give miss 0x3EB851EA at 53 bits, rounding
// the aim, d and u the segment (0x3FD66FF0, 0xC0F13DEF, 0x3F00A990). Worked out with exact
// fractions rounded to 53 or 24 bits at each step.
TEST_F(SelectionTest, LandingSearchKeepsThePredictionOnTheX87Stack) {
  struct Case {
    uint16_t cw;
    uint32_t cosine, miss, seg_x, seg_z;
  };
  for (const Case& k : {Case{0x037F, 0x3F75341Au, 0x3EB851EBu, 0x3FD66FF1u, 0x3F00A991u},
                        Case{0x007F, 0x3F753419u, 0x3EB851EAu, 0x3FD66FF0u, 0x3F00A990u}}) {
    c.g_fpu_cw = k.cw;
    clear_calls();
    for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0);
    put_objects({{2.1f, 0.3f, 0.7f, 0.0f}});
    cast_t = 0.95f;  // above the threshold: accepted, the slot keeps its values
    EXPECT_EQ(call_this(Character_LargeStep12DB60, kRecord, 0x121100u, 0.1f, 10.3f, 0.1f, 0.0f, 1.0f, 0.0f, 0.0f,
                        0.0f, 4u, 4.0f, 4.0f, 10.0f, 5.0f),
              56);
    EXPECT_EQ(ld32(kRecord + 56), 0x100u) << k.cw;
    EXPECT_EQ(ld32(kRecord + 0), k.cosine) << k.cw;
    EXPECT_EQ(ld32(kRecord + 4), k.miss) << k.cw;
    ASSERT_EQ(cast_args.size(), 8u);
    EXPECT_EQ(bits(cast_args[4]), k.seg_x) << k.cw;
    EXPECT_EQ(bits(cast_args[5]), 0xC0F13DF0u) << k.cw;
    EXPECT_EQ(bits(cast_args[6]), k.seg_z) << k.cw;
    EXPECT_EQ(bits(cast_args[7]), 0u) << k.cw;
  }
}

TEST_F(SelectionTest, LandingLevelObjectNeverQualifiesWithAZeroFloor) {
  put_objects({{1.0f, 10.0f, 0.0f, 0.0f}});  // level with the origin: t = 0, r = 0
  EXPECT_EQ(landing(4), 56);
  EXPECT_EQ(c.al(), 0);
  EXPECT_TRUE(cast->calls().empty());
}

// The normalised direction Dn is not stored: D = (0x3E9D9DDE, 0x3E6CAC24, 0xBF2F5CEF) and the
// object at (0xC09B3324, 0x3E914FE5, 0xC08CF193) give the cone cosine 0x3E9DF4F7 at both words;
// Dn stored as floats would give 0x3E9DF4F6 at 0x037F. Worked out with exact fractions.
TEST_F(SelectionTest, ConeDirectionIsKeptUnstored) {
  auto& acos =
      fake(guest_addr::PiecewiseFloatCurve, "Acos").does([](GuestContext& g, const FakeCall& k) {
        g.fpush(std::acos(static_cast<double>(as_float(k.args[0]))));
      });
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0);
    put_objects({{as_float(0xC09B3324u), as_float(0x3E914FE5u), as_float(0xC08CF193u), 0.0f}});
    acos.clear();
    call_this(Character_LargeStep12E440, kRecord, 0x200801u, 0.0f, 0.0f, 0.0f, 0.0f,
              as_float(0x3E9D9DDEu), as_float(0x3E6CAC24u), as_float(0xBF2F5CEFu), 0.0f, 4u, 10.0f,
              0.3f);
    ASSERT_EQ(acos.count(), 1u) << std::hex << cw;
    EXPECT_EQ(acos.call(0).args[0], 0x3E9DF4F7u) << std::hex << cw;
  }
}

// V = linked point - position is not stored: the object at y -2^30 with its linked point at y 3
// gives V.y = 3 + 2^30 and the aim y back at 3 at 0x037F; V.y rounded to 24 bits is 2^30 and the
// aim y 0 at 0x007F (as V stored as floats would give at 0x037F).
TEST_F(SelectionTest, TheLinkedOffsetIsKeptUnstored) {
  fake(guest_addr::InvokeLinked324Slot75, "Linked")
      .does([this](GuestContext& g, const FakeCall& k) {
        put_floats(k.args[0], {0.0f, 3.0f, -4.0f, 0.0f});
        g.g_eax = 1;
      });
  cast_t = 0.9f;
  struct Case {
    uint16_t cw;
    float aim_y;
  };
  for (const Case& k : {Case{0x037F, 3.0f}, Case{0x007F, 0.0f}}) {
    c.g_fpu_cw = k.cw;
    for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0);
    put_objects({{0.0f, -0x1.0p30f, -4.0f, 0.0f}});
    cone(4, 10.0f, 0.3f);
    ASSERT_EQ(cast_args.size(), 8u) << std::hex << k.cw;
    EXPECT_EQ(cast_args[5], k.aim_y) << std::hex << k.cw;
  }
}

// The normalised velocity Vn is not stored: V = (0xBE0A884F, 0xBEA59CD1, 0xBF65C0E6, 0) from
// (0, 10, 0, 0) and the object at (0x3F0D5C34, 0x3F5827E4, 0xC010ADF6) give the slot's cosine
// 0x3F5F1C41 at 0x037F and 0x3F5F1C40 at 0x007F; Vn stored as floats would give 0x3F5F1C40 at
// 0x037F too. Worked out with exact fractions.
TEST_F(SelectionTest, LandingVelocityDirectionIsKeptUnstored) {
  cast_t = 0.95f;
  struct Case {
    uint16_t cw;
    uint32_t cosine;
  };
  for (const Case& k : {Case{0x037F, 0x3F5F1C41u}, Case{0x007F, 0x3F5F1C40u}}) {
    c.g_fpu_cw = k.cw;
    for (uint32_t i = 0; i < 16; ++i) st32(kRecord + 4 * i, 0);
    put_objects({{as_float(0x3F0D5C34u), as_float(0x3F5827E4u), as_float(0xC010ADF6u), 0.0f}});
    call_this(Character_LargeStep12DB60, kRecord, 0x121100u, 0.0f, 10.0f, 0.0f, 0.0f,
              as_float(0xBE0A884Fu), as_float(0xBEA59CD1u), as_float(0xBF65C0E6u), 0.0f, 4u, 4.0f,
              4.0f, 10.0f, 5.0f);
    EXPECT_EQ(ld32(kRecord + 0), k.cosine) << std::hex << k.cw;
  }
}

}  // namespace character_g_object_selection_test
