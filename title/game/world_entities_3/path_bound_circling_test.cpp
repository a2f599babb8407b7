/*
 * Runs the circling functions on objects laid out by hand in guest memory, with the guest
 * functions they call replaced by fakes that log each call and its arguments. CirclingTest builds
 * the object, its scene node, path reference and vtable, and covers the set-up, the state handler
 * and the per-frame updates. SteerTest builds on it with simple constants and drives the real
 * steering step, which the other tests see only as a fake. The fakes return fixed answers unless a
 * test changes them, and call logs grow until they are cleared, so tests clear them before
 * checking a new sequence.
 */
#include <bit>
#include <cmath>
#include <map>
#include <numbers>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"

namespace path_bound_circling_test {

// Fields are reached by raw offset. On the object, 672 is the path point, 692 the circle angle,
// 740 the target, 952 the class flags, 956 the state and 1188 the radius; on the scene node, 200
// is the position and 216 the rotation.
constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kVtable = 0x540000;
constexpr uint32_t kRef = 0x570000;
// Slot n gets the address 0x1000 + 16 n, so slot 77 is found at 0x14D0.
constexpr uint32_t kSlotBase = 0x1000;

class CirclingTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    // Fills 130 entries of 4 bytes, enough to reach slot 122, the highest one used here.
    for (uint32_t i = 0; i < 130; ++i) st32(kVtable + 4 * i, kSlotBase + 16 * i);
    for (uint32_t n : {40u, 43u}) slot_[n] = &fake(kSlotBase + 16 * n, "Slot" + std::to_string(n));
    // Slots 77 and 122 take one argument and have to pop its 4 bytes; 40 and 43 take none. The odd
    // answer 0x77 lets a test see whether slot 77's EAX came through.
    slot_[77] = &fake(kSlotBase + 16 * 77, "Slot77").pops(4).returns(0x77);
    slot_[122] = &fake(kSlotBase + 16 * 122, "Slot122").pops(4).returns(0);
    st32(kObj, kVtable);
    st32(kObj + 4, kScene);
    st32(kObj + 1224, kRef);
    // Deliberately not pi: with exactly 3, a yaw of 3 gives an angle of exactly 0 and the expected
    // places are whole numbers.
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatFour, {4.0f});
    steer_ = &fake(guest_addr::PathBound_SteerTowardsTarget, "Steer").pops(20);
    away_ = &fake(guest_addr::PathBound_PickTargetAwayFromCharacter, "Away").pops(8);
  }
  std::map<uint32_t, FakeGuestFunction*> slot_;
  FakeGuestFunction *steer_, *away_;
};

TEST_F(CirclingTest, CreatorDestructorAndSetUpOnCircle) {
  fake(guest_addr::MemAlloc, "Alloc").returns(kObj);
  fake(guest_addr::BehaviourObject_Construct, "Ctor");
  for (GuestFn fn : {PathBoundVariant9_Create, PathBoundVariant9_CreateEntry}) {
    // A value other than 0 is planted first, so the check below proves that the creators clear the
    // field.
    st32(kObj + 1252, 9);
    call_std(fn);
    EXPECT_EQ(c.g_eax, kObj);
    EXPECT_EQ(ld32(kObj), guest_data::PathBoundVariant9_vtable);
    EXPECT_EQ(ld32(kObj + 1252), 0u);
  }
  st32(kObj, kVtable);
  auto& base = fake(guest_addr::PathBoundObject_Destruct, "BaseDtor");
  EXPECT_EQ(call_this(PathBoundVariant_Destruct, kObj), 0);
  EXPECT_EQ(base.calls().back().ecx, kObj);
  // The base sees the test's own return address, which shows that the destructor jumps to it
  // rather than calling it.
  EXPECT_EQ(base.calls().back().ret, kTestReturn);
  auto& setup = fake(guest_addr::PathBoundObject_Setup, "Setup").returns(2);
  auto& step = fake(guest_addr::PathBound_StepCircleTarget, "StepCircle");
  put_floats(kObj + 672, {10.0f, 4.0f, 20.0f, 1.0f});
  put_floats(kObj + 1188, {2.0f});
  // The 7 in w has to survive, since the set-up writes only x, y and z.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 7.0f});
  put_floats(kScene + 216, {0.0f, 3.0f, 0.0f, 0.0f});  // yaw = pi constant: angle 0
  EXPECT_EQ(call_this(PathBound_SetUpOnCircle, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ldf32(kObj + 692), 0.0f);
  // At angle 0 the sine is 0 and the cosine 1: x = 10 - 0, z = 20 - 2 = 18, and the height 4 comes
  // from the centre.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{10.0f, 4.0f, 18.0f, 7.0f}));
  EXPECT_EQ(step.calls().back().ecx, kObj);
  setup.returns(0xFFFFFFFF);
  // Put back to 0 so that a move made in spite of the refusal would show.
  put_floats(kScene + 200, {0.0f, 0.0f, 0.0f, 7.0f});
  call_this(PathBound_SetUpOnCircle, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kScene + 200), 0.0f);
}

// The place on the circle bit for bit: centre (-4.13, 3.13), radius 3.28, yaw 2.63 against the
// constant 3: the angle -0.37 is stored, r sin a and r cos a stay on the x87 stack until the
// coordinates are stored. Worked out with exact fractions, each step rounded to 53 or 24 bits by
// the control word (sine and cosine of the C library), the stores to float.
TEST_F(CirclingTest, SetUpOnCircleBitExact) {
  fake(guest_addr::PathBoundObject_Setup, "Setup").returns(2);
  fake(guest_addr::PathBound_StepCircleTarget, "StepCircle");
  put_floats(kObj + 672, {-4.13f, 4.0f, 3.13f, 1.0f});
  put_floats(kObj + 1188, {3.28f});
  struct Case {
    uint16_t cw;
    uint32_t x, z;
  } cases[] = {{0x037F, 0xC03C68E3u, 0x3D936313u}, {0x007F, 0xC03C68E4u, 0x3D936320u}};
  // The stored angle is the same in both modes. At 24 bits x differs by one last place but z by
  // 13, because z is the small difference of 3.13 and about 3.06, which magnifies the rounding of
  // the product.
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 216, {0.0f, 2.63f, 0.0f, 0.0f});
    call_this(PathBound_SetUpOnCircle, kObj);
    EXPECT_EQ(bits(ldf32(kObj + 692)), 0xBEBD70A0u) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 200)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 208)), k.z) << k.cw;
  }
}

TEST_F(CirclingTest, StateTwentyTwoSteersToTheProposedPoint) {
  // The third argument is the local record, not the target point, so 1 to 4 can reach offset 740
  // only through the handler's copy.
  auto& query = fake(guest_addr::PathAsset_SteerQuery, "Query").pops(16).does([](GuestContext& g, const FakeCall& k) {
    for (uint32_t i = 0; i < 4; ++i) stf32(k.args[2] + 4 * i, float(i + 1));
    g.g_eax = 1;
  });
  st32(kObj + 956, 22);
  EXPECT_EQ(call_this(PathBound_UpdateStates22To23, kObj), 0);
  EXPECT_EQ(c.g_eax, 0x77u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot122", "Steer", "Slot77"}));  // no asset: no query
  EXPECT_EQ(steer_->calls().back().arg_f32(0), 20.0f);
  EXPECT_EQ(steer_->calls().back().arg_f32(2), 20.0f);
  EXPECT_EQ(steer_->calls().back().arg_f32(3), 0.0f);
  EXPECT_EQ(steer_->calls().back().args[4], 1u);
  EXPECT_EQ(slot_[77]->calls().back().args[0], 4u);
  // The byte that lets the handler ask the path for a point; it was 0 in the run above.
  st8(kRef + 8, 1);
  call_this(PathBound_UpdateStates22To23, kObj);
  EXPECT_EQ(floats_at(kObj + 740, 4), (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ(query.calls().back().args[0], kScene);
  slot_[122]->returns(1);
  clear_calls();
  call_this(PathBound_UpdateStates22To23, kObj);
  EXPECT_EQ(ld32(kObj + 956), 23u);
  // The frame that changes to 23 does not steer.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot122", "Slot77"}));
}

TEST_F(CirclingTest, StateTwentyThreeSteersAway) {
  auto& check = fake(guest_addr::PathBoundObject_CheckEventAndDistance, "Check").returns(0);
  auto& project = fake(guest_addr::PathAsset_ProjectPosition, "Project").pops(12);
  st32(kObj + 956, 23);
  // A negative counter separates the signed remainder, -1, from the unsigned one, 1.
  st32(guest_data::GameStateFrameCounter, static_cast<uint32_t>(-1));
  call_this(PathBound_UpdateStates22To23, kObj);
  // Steering comes before the new target is picked, and the check is asked only because slot 122
  // answers 0.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Steer", "Away", "Slot122", "Check", "Slot77"}));
  EXPECT_EQ(steer_->calls().back().arg_f32(1), 10.0f);
  EXPECT_EQ(steer_->calls().back().args[4], 0u);
  EXPECT_EQ(away_->calls().back().args[0], 0u);
  EXPECT_EQ(away_->calls().back().args[1], 0xFFFFFFFFu);
  check.returns(1);
  put_floats(kObj + 1188, {2.5f});
  call_this(PathBound_UpdateStates22To23, kObj);
  EXPECT_EQ(ld32(kObj + 956), 22u);
  EXPECT_EQ(project.calls().back().args[0], kScene + 200);
  EXPECT_EQ(project.calls().back().args[1], kObj + 672);
  EXPECT_EQ(project.calls().back().arg_f32(2), 2.5f);
  st32(kObj + 956, 23);
  // A yes from slot 122 keeps state 23 and eases the parameter instead of asking the check.
  slot_[122]->returns(1);
  put_floats(kObj + 1212, {0.5f});
  put_floats(kObj + 1236, {2.0f});
  clear_calls();
  call_this(PathBound_UpdateStates22To23, kObj);
  EXPECT_EQ(ldf32(kObj + 1212), 0.75f);  // 0.5 + 0.5 x (1 / 2)
  EXPECT_EQ(check.count(), 0u);
  // A state outside 22 and 23 passes both branches, and only the closing slot runs.
  st32(kObj + 956, 9);
  clear_calls();
  call_this(PathBound_UpdateStates22To23, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot77"}));
}

TEST_F(CirclingTest, PerFrameUpdates) {
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  auto& low = fake(guest_addr::PathBound_UpdateStates9To21, "Low");
  auto& high = fake(guest_addr::PathBound_UpdateStates24To28, "High").returns(0xFFFFFFFF);
  st32(kObj + 956, 10);
  EXPECT_EQ(call_this(PathBound_UpdateWithStates9To21, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Low", "Slot40"}));
  clear_calls();
  call_this(PathBound_UpdateWithStates22To23, kObj);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Axes", "Slot43", "Slot77"}));
  // The handler ended with slot 77's 0x77 in EAX; the update has to replace it with 2.
  EXPECT_EQ(c.g_eax, 2u);
  clear_calls();
  st32(kObj + 956, 24);
  call_this(PathBound_UpdateWithStates22To23, kObj);
  // The answer of the later step comes through unchanged, not as 2.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(high.calls().back().ecx, kObj);
  EXPECT_EQ(low.count(), 0u);
  clear_calls();
  // The idle bit: no call at all may be logged.
  st32(kObj + 952, 0x20000);
  call_this(PathBound_UpdateWithStates9To21, kObj);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_TRUE(call_log().empty());
}

// Fixture for the real steering step. The wrap fake gives back its argument, the matrix fake
// writes nothing and the transform fake copies its input, so a move stays along -z whatever the
// rotation. The motion record gets z = -2, which makes the plain step 2 long.
class SteerTest : public CirclingTest {
 protected:
  void SetUp() override {
    CirclingTest::SetUp();
    put_floats(guest_data::FloatFifty, {50.0f});
    // The bank limits are 0.8 here, not 0.8727, so a limited bank shows that its value comes from
    // the code and not from these constants.
    put_floats(guest_data::Float_32A060, {-0.8f});
    put_floats(guest_data::Float_32A064, {0.8f});
    put_floats(guest_data::Float_2EE920, {0.5f});
    put_floats(guest_data::Float_306E6C, {2.0f});
    put_floats(guest_data::Float_306E64, {-0.5f});
    put_floats(guest_data::FloatSixthPi, {0.5f});
    put_floats(guest_data::Float_306E60, {1.0f});
    fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) { g.fpush(k.arg_f32(0)); });
    offset_ = &fake(guest_addr::GameObject_ApplyModelOffset, "Offset").pops(8).does([](GuestContext&, const FakeCall& k) {
      stf32(k.args[0] + 8, -2.0f);
    });
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
    fake(guest_addr::Xgx_VectorTransform, "Turn").pops(12).does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.args[1] + 4 * i));
    });
    circle_ = &fake(guest_addr::PathBound_StepCircleTarget, "StepCircle");
    put_floats(kScene + 200, {0.0f, 3.0f, 10.0f, 1.0f});
    put_floats(kScene + 216, {0.0f, 0.0f, 0.0f, 9.0f});
    put_floats(kObj + 740, {0.0f, 0.0f, 0.0f, 0.0f});
  }
  // The three rates differ by 1, so a mix-up between the pitch, yaw and roll rates would show. The
  // result 20 is the bytes popped for five arguments.
  void steer(float rates, uint32_t notify) {
    clear_calls();
    EXPECT_EQ(call_this(PathBound_SteerTowardsTarget, kObj, rates, rates + 1, rates + 2, 0.0f, notify), 20);
  }
  FakeGuestFunction *offset_, *matrix_, *circle_;
};

TEST_F(SteerTest, EasesTurnsAndMoves) {
  steer(10.0f, 0);
  // Yaw comes first, then pitch; the wrapped turn has to be known before the third easing, the
  // bank.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseAngle", "EaseAngle", "Wrap", "EaseAngle", "Offset", "Matrix",
                                                  "Turn"}));
  const auto& e = ease_angle_->calls();
  EXPECT_FLOAT_EQ(e[0].arg_f32(1), 0.0f);  // atan2(0, 10)
  EXPECT_EQ(e[0].arg_f32(2), 11.0f);       // the yaw takes rates.y
  EXPECT_FLOAT_EQ(e[1].arg_f32(1), static_cast<float>(-std::atan2(3.0, 10.0)));
  EXPECT_EQ(e[1].arg_f32(2), 10.0f);
  EXPECT_EQ(e[2].arg_f32(2), 12.0f);
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 9.0f}));
  // Pitch 0: factor 1, f = 1 + 1 x 0 x 1; dist = |M.z| = 2 along -z.
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{0.0f, 3.0f, 8.0f, 1.0f}));
  EXPECT_EQ(circle_->count(), 0u);
}

TEST_F(SteerTest, BankLimitAndPitchSpeed) {
  struct Case {
    float eased_yaw, pitch, bank, z;
  };
  const float k50 = std::bit_cast<float>(0x3F5F66F3u);
  // Pitch 0.25 (positive): 1 + 1 x 0.25 x 2 = 1.5; pitch -1 (clamped -0.5, negative): 1 + 0.5 x 0.5.
  for (const Case& k : {Case{0.01f, 0.0f, 0.5f, 8.0f}, Case{0.02f, 0.0f, k50, 8.0f}, Case{-0.02f, 0.0f, -k50, 8.0f},
                        Case{0.0f, 0.25f, 0.0f, 7.0f}, Case{0.0f, -1.0f, 0.0f, 7.5f}}) {
    put_floats(kScene + 200, {0.0f, 3.0f, 10.0f, 1.0f});
    put_floats(kScene + 216, {k.pitch, 0.0f, 0.0f, 9.0f});
    // Only the first easing, the yaw, writes a value; pitch and bank keep what they had.
    ease_angle_->does([&](GuestContext&, const FakeCall& call) {
      if (ease_angle_->count() == 1) stf32(call.args[0], k.eased_yaw);
    });
    steer(10.0f, 0);
    EXPECT_FLOAT_EQ(ease_angle_->calls()[2].arg_f32(1), k.bank);
    EXPECT_FLOAT_EQ(ldf32(kScene + 208), k.z);
  }
}

// Bearing, pitch target and move bit for bit: from (-6.47, 7.29, -5.11) towards
// (2.17, -1.51, -8.92) at pitch 0.25, with the speed constants 0.89 and 2.43 and a motion of
// -7.52. The differences, the squared ground length, its root and the speed factor stay on the x87
// stack; the two angles and the forward step are stored. Worked out with exact fractions, each
// step rounded to 53 or 24 bits by the control word (atan2 of the C library), the stores to float.
TEST_F(SteerTest, SteerBitExact) {
  put_floats(guest_data::Float_306E60, {0.89f});
  put_floats(guest_data::Float_306E6C, {2.43f});
  offset_->does([](GuestContext&, const FakeCall& k) { stf32(k.args[0] + 8, -7.52f); });
  put_floats(kObj + 740, {2.17f, -1.51f, -8.92f, 0.0f});
  struct Case {
    uint16_t cw;
    uint32_t bearing, pitch, z;
  } cases[] = {{0x037F, 0xBF93E69Du, 0xBF400BBCu, 0xC1859128u}, {0x007F, 0xBF93E69Cu, 0xBF400BBDu, 0xC1859127u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Set again for each mode, because the steering moves the node.
    put_floats(kScene + 200, {-6.47f, 7.29f, -5.11f, 1.0f});
    put_floats(kScene + 216, {0.25f, 0.0f, 0.0f, 9.0f});
    steer(10.0f, 0);
    EXPECT_EQ(bits(ease_angle_->calls()[0].arg_f32(1)), k.bearing) << k.cw;
    EXPECT_EQ(bits(ease_angle_->calls()[1].arg_f32(1)), k.pitch) << k.cw;
    EXPECT_EQ(bits(ldf32(kScene + 208)), k.z) << k.cw;
  }
}

TEST_F(SteerTest, ArrivalStepsTheCircleWhenAsked) {
  put_floats(kObj + 740, {0.0f, 0.0f, 7.0f, 0.0f});
  steer(10.0f, 0);
  EXPECT_EQ(circle_->count(), 0u);
  put_floats(kScene + 200, {0.0f, 3.0f, 10.0f, 1.0f});
  // The low byte of 0x101 is 1, so notify holds. The move from 10 to 8 comes first; measured
  // before it, the squared distance would be 9 and the circle would not step.
  steer(10.0f, 0x101);
  EXPECT_EQ(circle_->count(), 1u);  // 8 - 7 = 1 < 4
  put_floats(kScene + 200, {0.0f, 3.0f, 12.0f, 1.0f});
  steer(10.0f, 1);
  EXPECT_EQ(circle_->count(), 0u);  // (10 - 7)^2 = 9
  // With no motion written the zero-filled record gives a distance of 0.
  offset_->does({});
  put_floats(kScene + 200, {0.0f, 3.0f, 12.0f, 1.0f});
  steer(10.0f, 0);
  EXPECT_EQ(ldf32(kScene + 208), 12.0f);  // no motion record: no move
}

}  // namespace path_bound_circling_test
