#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"

namespace three_stage_strike_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kStrike = 0x533000;
constexpr uint32_t kLink[4] = {0x540000, 0x544000, 0x548000, 0x54C000};  // links 0..3

class ThreeStageStrikeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    put_floats(kCharacterScene + 200, {0.0f, 50.0f, 0.0f, 0.0f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.001f});
    put_floats(guest_data::Float_307ECC, {2.0f});
    for (uint32_t i = 0; i < 4; ++i) {
      st32(kSelf + 1316 + 4 * i, kLink[i]);
      st32(kLink[i] + 4, kLink[i] + 0x1000);
    }
    place(0, 5, 0, 0, 0);
    place(1, 0, 0, 4, 0);
    place(2, 1, 0, 0, 0);
    place(3, 10, 0, 4, 0);
    st32(kSelf + 1508, kStrike);
    test_ = &fake(guest_addr::Character_TestFlags, "Test").pops(4).returns(0);
    fake(guest_addr::SpinPairHolderObject_PlacePairs, "Track");
    fake(guest_addr::SpinPairHolderObject_ResetPairSteps, "Reset");
    fake(guest_addr::SpinPairHolderObject_SpinPairs, "Step");
    fake(guest_addr::SpinPairHolderObject_ClearPairs, "Clear");
    launch_ = &fake(guest_addr::SpinPairHolderObject_ArrangePairs, "Launch").pops(20);
    fake(guest_addr::ThreeStageObject_ResolveLinks, "Resolve");
    drive_ = &fake(guest_addr::ThreeStageObject_DriveLinkedObjects, "Drive").pops(4);
    fake(guest_addr::ThreeStageObject_EnterMode10, "Enter10");
    fake(guest_addr::Object_GetModelPosition, "Model").pops(4).does([](GuestContext& g, const FakeCall& k) {
      uint32_t from = ld32(k.ecx + 4) + 200;
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(from + 4 * i));
      g.g_eax = k.args[0];
    });
  }
  void place(uint32_t i, float x, float y, float z, float w) {
    put_floats(kLink[i] + 0x1000 + 200, {x, y, z, w});
  }
  // The launch frame run at one control word; answers the aim's four words.
  std::vector<uint32_t> launch_aim(uint16_t cw) {
    st32(kSelf + 1428, 180);
    c.g_fpu_cw = cw;
    EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
    return words_at(kSelf + 1484, 4);
  }
  FakeGuestFunction* test_ = nullptr;
  FakeGuestFunction* launch_ = nullptr;
  FakeGuestFunction* drive_ = nullptr;
};

TEST_F(ThreeStageStrikeTest, NearestAndFarthestLinkOnTheGround) {
  // Link 1 at 4, link 2 at 1, link 3 at about 10.8 from the character.
  EXPECT_EQ(call_this(ThreeStageObject_LinkGeometryA, kSelf), 0);
  EXPECT_EQ(c.g_eax, kLink[2]);
  EXPECT_EQ(call_this(ThreeStageObject_LinkGeometryB, kSelf), 0);
  EXPECT_EQ(c.g_eax, kLink[3]);
  // Equal on the ground, different only in height: both keep link 1.
  place(1, 3, 0, 4, 0);
  place(2, 0, 90, 5, 0);
  place(3, -4, -7, 3, 0);
  for (GuestFn fn : {ThreeStageObject_LinkGeometryA, ThreeStageObject_LinkGeometryB}) {
    EXPECT_EQ(call_this(fn, kSelf), 0);
    EXPECT_EQ(c.g_eax, kLink[1]);
  }
  st32(kSelf + 1324, 0);
  for (GuestFn fn : {ThreeStageObject_LinkGeometryA, ThreeStageObject_LinkGeometryB}) {
    EXPECT_EQ(call_this(fn, kSelf), 0);
    EXPECT_EQ(c.g_eax, 0u);
  }
}

TEST_F(ThreeStageStrikeTest, NearestAndFarthestCompareTheKeptDistances) {
  // Q and R lie at distances from the character that part below a float step: R is nearer with
  // 53-bit steps, and with 24-bit steps both distances round to the same value, so the earlier link
  // stays. Worked out with exact fractions, each x87 step (square roots included) rounded to 53 or
  // 24 bits.
  put_floats(kCharacterScene + 200, {-0x1.9dc4eap-3f, 50.0f, 0x1.36766p-1f, 0.0f});
  constexpr float kQ[2] = {0x1.576f54p+2f, 0x1.a40ac6p+1f}, kR[2] = {0x1.a69e22p+1f, 0x1.6c6cf0p+2f};
  struct Case {
    uint16_t cw;
    uint32_t nearest, farthest;
  };
  for (const Case& k : {Case{0x037F, kLink[2], kLink[2]}, Case{0x007F, kLink[1], kLink[1]}}) {
    c.g_fpu_cw = k.cw;
    place(1, kQ[0], 0, kQ[1], 0);
    place(2, kR[0], 0, kR[1], 0);
    place(3, 20, 0, 20, 0);
    EXPECT_EQ(call_this(ThreeStageObject_LinkGeometryA, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.nearest) << std::hex << k.cw;
    place(1, kR[0], 0, kR[1], 0);
    place(2, kQ[0], 0, kQ[1], 0);
    place(3, 0, 0, 1, 0);
    EXPECT_EQ(call_this(ThreeStageObject_LinkGeometryB, kSelf), 0);
    EXPECT_EQ(c.g_eax, k.farthest) << std::hex << k.cw;
  }
}

TEST_F(ThreeStageStrikeTest, BusyLinksFreezeTheCounter) {
  struct Case { uint32_t states[3]; uint32_t count; uint8_t any4; Log log; };
  const Case cases[] = {
      {{0, 2, 0}, 300, 0, {"Track"}},
      {{0, 2, 0}, 700, 0, {"Any4"}},
      {{4, 0, 0}, 700, 1, {"Any4", "Track"}},
      {{4, 0, 0}, 699, 1, {"Any4"}},
      {{3, 0, 0}, 180, 0, {"Any4"}},
  };
  for (const Case& k : cases) {
    clear_calls();
    fake(guest_addr::ThreeStageObject_AnyLinkInState4, "Any4").returns(k.any4);
    for (uint32_t i = 0; i < 3; ++i) st32(kLink[i + 1] + 1300, k.states[i]);
    st32(kSelf + 1428, k.count);
    EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
    EXPECT_EQ(call_log(), k.log) << k.count;
    EXPECT_EQ(ld32(kSelf + 1428), k.count);
  }
}

TEST_F(ThreeStageStrikeTest, TheCounterRunsTheSchedule) {
  struct Case { uint32_t count; uint32_t flags; uint32_t mode; Log log; uint32_t after; uint32_t mode_after; };
  const Case cases[] = {
      {0, 0, 9, {"Step", "Test"}, 1, 9},
      {659, 0, 9, {"Step", "Test"}, 660, 9},
      {660, 0, 9, {"Reset"}, 661, 9},
      {699, 0, 9, {"Reset"}, 700, 9},
      {700, 1, 9, {"Test"}, 700, 9},
      {700, 0, 9, {"Test", "Resolve", "Reset", "Drive", "Step", "Test"}, 703, 9},
      {701, 0, 9, {"Step", "Test"}, 702, 9},
      {702, 0, 9, {"Clear", "Enter10", "Step", "Test"}, 703, 10},
      {900, 0, 10, {"Clear", "Step", "Test"}, 901, 10},
      {300, 0x100, 9, {"Step", "Test", "Reset"}, 700, 9},  // the character busy: jump to 700
      {0xFFFFFFF0, 0, 9, {"Step", "Test"}, 0xFFFFFFF1, 9},
  };
  for (const Case& k : cases) {
    clear_calls();
    test_->returns(k.flags);
    st32(kSelf + 1428, k.count);
    put_words(kSelf + 1292, {k.mode, 0});
    EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
    EXPECT_EQ(call_log(), k.log) << k.count;
    EXPECT_EQ(ld32(kSelf + 1428), k.after) << k.count;
    EXPECT_EQ(ld32(kSelf + 1292), k.mode_after);
  }
  test_->returns(0);
  st32(kSelf + 1428, 700);
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(drive_->calls().back().ecx, kSelf);
  EXPECT_EQ(drive_->calls().back().args[0], 0xC1200000u);
}

TEST_F(ThreeStageStrikeTest, KindOutsideOneAndTwoTargetsAllLinks) {
  put_words(guest_data::ThreeStageObject_StrikeKindTable, {3, 0, 0, 0, 0, 0});
  put_words(kSelf + 1344, {1, 2});
  put_floats(kSelf + 1484, {7.0f, 8.0f, 9.0f, 1.0f});
  st32(kSelf + 1428, 180);
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Launch", "Resolve", "Drive", "Step", "Test"}));
  EXPECT_EQ(ld32(kSelf + 1308), 0xE0000000u);
  EXPECT_EQ(ldf32(kSelf + 1484), 7.0f);
  EXPECT_EQ(ldf32(kSelf + 1496), 1.0f);
  EXPECT_EQ(launch_->call(0).ecx, kStrike);
  EXPECT_EQ((std::vector<uint32_t>(launch_->call(0).args, launch_->call(0).args + 5)),
            (std::vector<uint32_t>{0xE0000000, 2, kLink[1], kLink[2], kLink[3]}));
  EXPECT_EQ(ld32(kSelf + 1428), 181u);
}

TEST_F(ThreeStageStrikeTest, SingleTargetDrawsALinkOtherThanTheNearest) {
  put_words(guest_data::ThreeStageObject_StrikeKindTable, {1});
  st32(kSelf + 1344, 0);
  place(0, 10, 0, -5, 0);
  place(3, 10, 2, 0, 1);
  st32(kSelf + 1428, 180);
  uint32_t draws = 0;
  auto& random = fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) {
    g.g_eax = draws++ == 0 ? 4 : 8;  // 4 mod 3 = 1: the nearest, drawn again; 8 mod 3 = 2
  });
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(random.count(), 2u);
  EXPECT_EQ(random.call(0).ecx, guest_data::GameRandomSeed);
  EXPECT_EQ(ld32(kSelf + 1308), 0x20000000u);
  // Link 3 at (10, 2, 0, 1), pushed 2 away from link 0 at (10, 0, -5): along the unit (0, 0.4, 1)/|.|.
  float len = std::sqrt(29.0f);
  float s = 1.0f / len;
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1484), 10.0f);
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1488), 2.0f + 2.0f * (2.0f * s));
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1492), 0.0f + 2.0f * (5.0f * s));
  EXPECT_FLOAT_EQ(ldf32(kSelf + 1496), 1.0f);
  EXPECT_EQ(launch_->call(0).args[0], 0x20000000u);
}

TEST_F(ThreeStageStrikeTest, PushAwayKeepsItsDirectionOnTheX87Stack) {
  // The aim (the drawn link's position) pushed K along (aim - link 0) / |aim - link 0| with the
  // difference, its length and the products kept; the aim is stored. Expected bits from exact
  // fractions, each step rounded to 53 or 24 bits, the stores to floats.
  put_words(guest_data::ThreeStageObject_StrikeKindTable, {1});
  st32(kSelf + 1344, 0);
  put_floats(guest_data::Float_307ECC, {0x1.2d3ee2p+1f});
  place(0, 0x1.2b80cep+3f, 0x1.caa10cp-1f, -0x1.b911fep+1f, 0);
  place(3, 0x1.60288p+3f, 0x1.2f4ab2p-2f, -0x1.018b36p-2f, 1);
  uint32_t draws = 0;
  fake(guest_addr::Random_Int, "Random").does([&](GuestContext& g, const FakeCall&) { g.g_eax = draws++ % 2 == 0 ? 4 : 8; });
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> aim;
  };
  for (const Case& k : {Case{0x037F, {0x41411676, 0xBDBAB5E1, 0x3FE7F54E, bits(1.0f)}},
                        Case{0x007F, {0x41411676, 0xBDBAB5E4, 0x3FE7F54F, bits(1.0f)}}}) {
    draws = 0;
    EXPECT_EQ(launch_aim(k.cw), k.aim) << std::hex << k.cw;
  }
}

TEST_F(ThreeStageStrikeTest, PairTargetAimsBetweenTheOtherTwo) {
  put_words(guest_data::ThreeStageObject_StrikeKindTable, {0, 0, 0, 2});
  st32(kSelf + 1344, 1);
  st32(kSelf + 1428, 180);
  // The nearest is link 2: the pair is links 1 and 3, (0, 0, 4) and (10, 0, 4): the aim half-way,
  // then 2 further from link 0 at (5, 0, 0): (5, 0, 6).
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1308), 0xA0000000u);
  EXPECT_EQ(ldf32(kSelf + 1484), 5.0f);
  EXPECT_EQ(ldf32(kSelf + 1488), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1492), 6.0f);
  EXPECT_EQ(ldf32(kSelf + 1496), 0.0f);
  // Nearest link 3: pair 1 and 2; nearest link 1: pair 2 and 3.
  place(3, 0.5f, 0, 0, 0);
  place(2, 3, 0, 0, 0);
  st32(kSelf + 1428, 180);
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1308), 0xC0000000u);
  place(1, 0.1f, 0, 0, 0);
  st32(kSelf + 1428, 180);
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(ld32(kSelf + 1308), 0x60000000u);
}

TEST_F(ThreeStageStrikeTest, PairTargetKeepsTheDifferenceLengthAndDirectionOnTheX87Stack) {
  // Nearest link 2: the pair is links 1 and 3. d = P3 - P1, h = sqrt(d.x² + d.z²), the normalised
  // (d.x, 0, d.z) and HALF × h are kept; the aim P1 + (HALF × h) × n is stored, then pushed PUSH
  // away from link 0. Expected bits from exact fractions, each x87 step (square roots included)
  // rounded to 53 or 24 bits, each store to a float.
  put_words(guest_data::ThreeStageObject_StrikeKindTable, {2});
  st32(kSelf + 1344, 0);
  put_floats(guest_data::Float_307ECC, {0x1.fd59f8p+1f});
  place(0, -0x1.a14a38p-1f, -0x1.8235a6p+0f, 0x1.0bfbcap+1f, 0);
  place(1, 0x1.cdecb4p+1f, -0x1.1753aep-1f, 0x1.9395aep+1f, 0);
  place(2, -0x1.fb604ap-2f, 0, -0x1.388bd4p-2f, 0);
  place(3, -0x1.e08342p+1f, 0x1.d33ap-2f, 0x1.790b1cp+2f, 0);
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> aim;
  };
  for (const Case& k : {Case{0x037F, {0x3F81EFFB, 0x3F5D90AC, 0x4101490C, 0}},
                        Case{0x007F, {0x3F81EFFF, 0x3F5D90B1, 0x4101490C, 0}}}) {
    EXPECT_EQ(launch_aim(k.cw), k.aim) << std::hex << k.cw;
    EXPECT_EQ(ld32(kSelf + 1308), 0xA0000000u);
  }
}

TEST_F(ThreeStageStrikeTest, PairAtOnePlaceChangesOnlyTheFourthComponentBeforeThePush) {
  put_words(guest_data::ThreeStageObject_StrikeKindTable, {2});
  st32(kSelf + 1344, 0);
  place(1, 4, 1, 4, 3);
  place(3, 4, 9, 4, 3);   // same x and z as link 1
  place(0, 4, 1, 4, 0);   // the aim lies on link 0: nothing to push along
  st32(kSelf + 1428, 180);
  EXPECT_EQ(call_this(ThreeStageObject_StepStrikeCycle, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1484), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1488), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1492), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1496), 3.0f);
}

TEST_F(ThreeStageStrikeTest, EntriesInsideTheCycleFinishThePushAndLaunch) {
  put_floats(kSelf + 1484, {1.0f, 2.0f, 3.0f, 4.0f});
  c.fpush(0.5);   // w
  c.fpush(0.25);  // z
  EXPECT_EQ(call_this(ThreeStageObject_StrikeCycleEntryB7134, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1492), 3.25f);
  EXPECT_EQ(ldf32(kSelf + 1496), 4.5f);
  EXPECT_EQ(call_log(), (Log{"Launch", "Resolve", "Drive", "Step", "Test"}));
  c.fpush(1.0);  // w
  c.fpush(0.0);  // z
  c.fpush(0.5);  // y
  c.fpush(1.0);  // x
  EXPECT_EQ(call_this(ThreeStageObject_StrikeCycleEntryB74C4, kSelf), 0);
  EXPECT_EQ(ldf32(kSelf + 1484), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1488), 3.0f);
  EXPECT_EQ(ldf32(kSelf + 1492), 3.25f);
  EXPECT_EQ(ldf32(kSelf + 1496), 6.5f);
  EXPECT_EQ(c.g_fpu_top, 0u);
}

}  // namespace three_stage_strike_test
