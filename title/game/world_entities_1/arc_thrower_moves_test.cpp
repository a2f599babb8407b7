/*
 * Exercises the placement read, set-up, target, height, flank, circle and move steps against
 * hand-written guest memory. Inputs are placed at raw byte offsets of the thrower, node and scene
 * object, and outcomes are read back the same way. Numeric steps are compared with values worked
 * out by hand, including bit-exact ones where rounding matters. The move step is judged mainly by
 * the order of its calls, with a derived fixture whose fakes report nothing to stop for unless a
 * test says otherwise.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_1/world_entity_fixture.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_1.h"

namespace arc_thrower_moves_test {

using world_entity_fixture::kEnt;
using world_entity_fixture::kScene;

// Separate guest addresses for the placement node, the character and its scene object, a vector
// passed by pointer, and the area record.
constexpr uint32_t kNode = 0x580000;
constexpr uint32_t kChar = 0x590000;
constexpr uint32_t kCharScene = 0x591000;
constexpr uint32_t kPoint = 0x5A0000;
constexpr uint32_t kRec = 0x5B0000;

// The guest's 4.0 must be in memory because the easing step multiplies the radius by it before
// dividing.
class ArcThrowerMovesTest : public world_entity_fixture::WorldEntityTest {
 protected:
  void SetUp() override {
    WorldEntityTest::SetUp();
    put_floats(guest_data::FloatFour, {4.0f});
    st32(kEnt + 16, kNode);
    st32(guest_data::GameClock, 0x42C80000u);  // 100.0
  }
};

TEST_F(ArcThrowerMovesTest, ReadPlacement) {
  // Consecutive words at +36 and +40, of which the placement read uses the first. The model type
  // beside it is taken by set-up instead.
  put_words(kNode + 36, {0x8004, 0x01000150});
  put_words(kNode + 52, {0xAB3005});
  // Covers node offsets +60 to +76. The zeros at +64 and +72 are the cases where the thrower's
  // earlier values 0xC and 0xA must survive.
  put_words(kNode + 60, {0x11, 0, 0x33, 0, 0x55});
  put_words(kEnt + 1188, {0xA, 0xB, 0xC});
  st32(kEnt + 980, 0xD);
  EXPECT_EQ(call_this(ArcThrower_ReadPlacement, kEnt), 0);
  EXPECT_EQ(ld32(kEnt + 952), 0x8004u);
  EXPECT_EQ(ld16(kEnt + 1276), 0x3005u);
  EXPECT_EQ(ld32(kEnt + 1192), 0x11u);
  EXPECT_EQ(ld32(kEnt + 1196), 0xCu);   // a zero word leaves the earlier value
  EXPECT_EQ(ld32(kEnt + 980), 0x33u);
  EXPECT_EQ(ld32(kEnt + 1188), 0xAu);
  EXPECT_EQ(ld32(kEnt + 1564), 0x55u);
  EXPECT_EQ(ldf32(kEnt + 1220), 4.0f);
  // 0xAB3005 & 7 is 5, stored as a float.
  EXPECT_EQ(ldf32(kEnt + 1436), 5.0f);
  EXPECT_EQ(ldf32(kEnt + 1224), 4.0f);
  EXPECT_EQ(ldf32(kEnt + 1228), 100.0f);
  // Second run without a node: options drop from 7 to 0, while the word at +952 keeps its 9.
  st32(kEnt + 16, 0);
  st32(kEnt + 1564, 7);
  st32(kEnt + 952, 9);
  call_this(ArcThrower_ReadPlacement, kEnt);
  EXPECT_EQ(ld32(kEnt + 1564), 0u);
  EXPECT_EQ(ld32(kEnt + 952), 9u);
}

// Since set-up jumps to the family routine, the fake's result 2 is what the caller sees in EAX.
// Without a node the model type stays as it was.
TEST_F(ArcThrowerMovesTest, SetupTakesTheModelTypeAndContinuesInTheFamilySetup) {
  st32(kNode + 40, 0x01000155);
  st32(kEnt + 856, 0x01000149);
  auto& setup = fake(guest_addr::GameObjectP_Setup, "Setup").returns(2);
  EXPECT_EQ(call_this(ArcThrower_Setup, kEnt), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(setup.call(0).ecx, kEnt);
  EXPECT_EQ(ld32(kEnt + 856), 0x01000155u);
  st32(kEnt + 16, 0);
  st32(kEnt + 856, 0x01000149);
  call_this(ArcThrower_Setup, kEnt);
  EXPECT_EQ(ld32(kEnt + 856), 0x01000149u);
}

TEST_F(ArcThrowerMovesTest, SetTarget) {
  put_floats(kPoint, {1, 2, 3, 4});
  EXPECT_EQ(call_this(ArcThrower_SetTarget, kEnt, kPoint), 4);
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{1, 2, 3, 4}));
  // The target pointer must refer to the thrower's own copy at +740, not to the vector passed in.
  EXPECT_EQ(ld32(kEnt + 736), kEnt + 740);
}

TEST_F(ArcThrowerMovesTest, HeightStep) {
  struct Case {
    float y, t;
    uint32_t opts;
    float y_after;
    uint8_t done;
  };
  // With step 0.5 the cases run: down short of the target, down past it, up short, up past it,
  // already level, disabled by option 0x40, and NaN, which counts as arrived.
  for (const Case& k : {Case{5.0f, 4.0f, 0, 4.5f, 0}, Case{4.25f, 4.0f, 0, 4.0f, 1}, Case{3.0f, 4.0f, 0, 3.5f, 0},
                        Case{3.75f, 4.0f, 0, 4.0f, 1}, Case{4.0f, 4.0f, 0, 4.0f, 1}, Case{9.0f, 4.0f, 0x40, 9.0f, 1},
                        Case{std::nanf(""), 4.0f, 0, std::nanf(""), 1}}) {
    SCOPED_TRACE(k.y);
    stf32(kScene + 204, k.y);
    stf32(kEnt + 744, k.t);
    st32(kEnt + 1564, k.opts);
    // Preset so the check below can tell the two paths apart: a normal step clears the flag even
    // when the height is unchanged, and the disabled one leaves it set.
    st8(kScene + 126, 1);
    EXPECT_EQ(call_this(ArcThrower_StepHeightToTarget, kEnt, 0.5f), 4);
    EXPECT_EQ(c.al(), k.done);
    // NaN does not compare equal to itself, so this case needs its own check.
    if (std::isnan(k.y)) {
      EXPECT_TRUE(std::isnan(ldf32(kScene + 204)));
    } else {
      EXPECT_EQ(ldf32(kScene + 204), k.y_after);
    }
    EXPECT_EQ(ld8(kScene + 126), k.opts ? 1u : 0u);
  }
}

// Both points start together at (1, 5, 2) and should end 2 either side along x, since sin(pi/2) is
// 1. Height and fourth word must not move.
TEST_F(ArcThrowerMovesTest, SpreadFlankPoints) {
  put_floats(kEnt + 1572, {1.0f, 5.0f, 2.0f, 1.0f});
  put_floats(kEnt + 1588, {1.0f, 5.0f, 2.0f, 1.0f});
  const float half = 1.5707964f;
  EXPECT_EQ(call_this(ArcThrower_SpreadFlankPoints, kEnt, half, 0.0f), 8);  // distance 0 counts as 2
  std::vector<float> a = floats_at(kEnt + 1572, 4), b = floats_at(kEnt + 1588, 4);
  EXPECT_NEAR(a[0], -1.0f, 1e-6f);
  EXPECT_NEAR(a[2], 2.0f, 1e-6f);
  EXPECT_NEAR(b[0], 3.0f, 1e-6f);
  EXPECT_NEAR(b[2], 2.0f, 1e-6f);
  EXPECT_EQ(a[1], 5.0f);
  EXPECT_EQ(b[3], 1.0f);
}

TEST_F(ArcThrowerMovesTest, OrbitSnapsOntoTheRayTowardTheCharacter) {
  stf32(kNode + 80, 2.0f);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  // Straight along +x from the centre at the origin, so the angle is pi/2 and radius 2 puts the
  // object at x 2, z 0. Its starting place (7, 7) has no effect, and its height 3 is kept.
  put_floats(kCharScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
  put_floats(kEnt + 1620, {0.0f, 0.0f, 0.0f, 0.0f});
  put_floats(kScene + 200, {7.0f, 3.0f, 7.0f, 1.0f});
  EXPECT_EQ(call_this(ArcThrower_OrbitTowardCharacter, kEnt, 0x101u), 4);  // low byte 1: snap
  EXPECT_NEAR(ldf32(kScene + 200), 2.0f, 1e-6f);
  EXPECT_NEAR(ldf32(kScene + 208), 0.0f, 1e-6f);
  EXPECT_EQ(ldf32(kScene + 204), 3.0f);
  EXPECT_FLOAT_EQ(ldf32(kEnt + 1636), 1.5707964f);
}

// With the snap byte 0, the stored angle should close one eighth of the gap from 0.5 to pi/2, and
// the object's position should follow the new angle rather than the character's.
TEST_F(ArcThrowerMovesTest, OrbitEasesByAFractionOfTheWrappedDifference) {
  stf32(kNode + 80, 2.0f);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  put_floats(kCharScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
  stf32(kEnt + 1636, 0.5f);
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
    g.fpush(static_cast<double>(k.arg_f32(0)));
  });
  call_this(ArcThrower_OrbitTowardCharacter, kEnt, 0u);
  EXPECT_FLOAT_EQ(wrap.call(0).arg_f32(0), 1.5707964f - 0.5f);
  float a = 0.5f + (1.5707964f - 0.5f) / 8.0f;  // radius 2 x 4
  EXPECT_FLOAT_EQ(ldf32(kEnt + 1636), a);
  EXPECT_NEAR(ldf32(kScene + 200), 2.0f * std::sin(a), 1e-6f);
}

TEST_F(ArcThrowerMovesTest, OrbitStoresTheWrappedDifferenceAsAFloat) {
  // The wrapped difference is stored as a float before it is divided by r x 4 = 12, under either
  // precision; answers with more than 24 bits where keeping them would move the angle by one unit.
  struct Case {
    double wrapped;
    uint16_t cw;
    uint32_t angle;  // +1636 = 0.5 + float(wrapped) / 12
  };
  // The third pair traces as 2.0846 / 12 = 0.1737, plus 0.5 = 0.6737, which is 0x3F2C78B5. Each
  // answer is tried under both control words and must give the same bits.
  const Case cases[] = {
      {-0x1.a09f08ce7fa07p+0, 0x037F, 0x3EBA902Au}, {-0x1.a09f08ce7fa07p+0, 0x007F, 0x3EBA902Au},
      {-0x1.37ea74512a6f5p+1, 0x037F, 0x3E98072Eu}, {-0x1.37ea74512a6f5p+1, 0x007F, 0x3E98072Eu},
      {0x1.0ad4408d04774p+1, 0x037F, 0x3F2C78B5u},  {0x1.0ad4408d04774p+1, 0x007F, 0x3F2C78B5u},
  };
  stf32(kNode + 80, 3.0f);
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 4, kCharScene);
  put_floats(kCharScene + 200, {10.0f, 0.0f, 0.0f, 1.0f});
  auto& wrap = fake(guest_addr::WrapAngle, "Wrap");
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.wrapped << " cw 0x" << std::hex << k.cw);
    c.g_fpu_cw = k.cw;
    // Each call stores its new angle in this field, so the starting 0.5 has to be put back for the
    // next case.
    stf32(kEnt + 1636, 0.5f);
    wrap.returns_st0(k.wrapped);
    call_this(ArcThrower_OrbitTowardCharacter, kEnt, 0u);
    EXPECT_EQ(ld32(kEnt + 1636), k.angle);
  }
}

// By default the character's flags are clear, both probes return 0 and the area test passes, so
// the stop slot runs just when a test changes one of these.
class MoveStepTest : public ArcThrowerMovesTest {
 protected:
  void SetUp() override {
    ArcThrowerMovesTest::SetUp();
    st32(guest_data::ActiveCharacter, kChar);
    flags_ = &fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
    s149_ = &slot(149, 4);
    slot(151, 4);
    s177_ = &slot(177, 8).returns(0);
    s181_ = &slot(181, 8).returns(0);
    slot(34, 4).returns_st0(0.0);
    steer_ = &fake(guest_addr::GameObject_SteerQueryOnRecord, "Steer").pops(4);
    // Appears in the expected call lists as "Snap", the final move of a full step.
    fake(guest_addr::GameObjectP_MoveInAreaByRootMotion, "Snap");
    test_ = &fake(guest_addr::PointListAsset_TestPosition, "TestPos").pops(4).returns(1);
    put_floats(kPoint, {1, 2, 3, 4});
  }
  FakeGuestFunction *flags_ = nullptr, *s149_ = nullptr, *s177_ = nullptr, *s181_ = nullptr, *steer_ = nullptr,
                    *test_ = nullptr;
};

TEST_F(MoveStepTest, StoppedByTheCharacterFlags) {
  // One of the bits in the mask 0x203. A nonzero answer is enough to end the step after the stop
  // slot, before any steering.
  flags_->returns(0x200);
  EXPECT_EQ(call_this(ArcThrower_MoveStep, kEnt, kPoint), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot149"}));
  EXPECT_EQ(s149_->call(0).arg_f32(0), 2.0f);
  EXPECT_EQ(ld8(kEnt + 1348) & 0x10, 0x10);
}

TEST_F(MoveStepTest, WithoutProbeModeTheHomeBecomesTheTarget) {
  put_floats(kEnt + 672, {5, 6, 7, 8});
  // Bit 0x10 is missing, so probe mode is off. The step should add 0x20 and keep bit 0x1, giving
  // 0x0021.
  st16(kEnt + 560, 0x0001);
  call_this(ArcThrower_MoveStep, kEnt, kPoint);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot151"}));
  EXPECT_EQ(floats_at(kEnt + 740, 4), (std::vector<float>{5, 6, 7, 8}));
  EXPECT_EQ(ld32(kEnt + 736), kEnt + 740);
  EXPECT_EQ(ld16(kEnt + 560), 0x0021u);
}

// The first probe hits and the area test fails, giving two stop calls with the silent second probe
// between them. Steering and movement still follow.
TEST_F(MoveStepTest, ProbingStep) {
  st16(kEnt + 560, 0x10);
  st32(kEnt + 588, 0x16000008);
  st32(kEnt + 1176, kRec);
  s177_->returns(1);
  // Just the low byte is 0, which shows that the code tests AL and not the whole register.
  test_->returns(0xFFFFFF00u);
  call_this(ArcThrower_MoveStep, kEnt, kPoint);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "slot177", "slot149", "slot181", "TestPos", "slot149", "Steer",
                                                  "slot34", "Snap"}));
  EXPECT_EQ(s177_->call(0).args[0], kPoint);
  EXPECT_EQ(s177_->call(0).arg_f32(1), 1.0f);
  EXPECT_EQ(test_->call(0).ecx, kRec);
  EXPECT_EQ(floats_at(steer_->call(0).args[0], 4), (std::vector<float>{1, 2, 3, 4}));
  clear_calls();
  // Bit 0x20 at +952 turns off both probes and a zero record skips the area test. The event ID is
  // still the probing one, so these two conditions alone account for the shorter list.
  st8(kEnt + 952, 0x20);
  st32(kEnt + 1176, 0);
  call_this(ArcThrower_MoveStep, kEnt, kPoint);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Flags", "Steer", "slot34", "Snap"}));
}

}  // namespace arc_thrower_moves_test
