/*
 * Runs CharacterA_GroundTiltStep on guest memory laid out by the fixture, with the guest functions
 * it calls replaced by fakes that log arguments and write fixed results. The step keeps a state at
 * character +1908: states 0, 1 and 2 can probe the ground, state 2 then turns the three heights
 * into a target up vector at +2244, and state 3 ends the cycle. Flags at +1356 switch on probing
 * (4) and easing (1). The GroundTiltEntryTest cases enter the same routine partway through, on a
 * stack frame built by hand.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_progress_flags.h"

namespace ground_tilt_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kActive = 0x538000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kSub = 0x548000;
constexpr uint32_t kSubVtable = 0x549000;
constexpr uint32_t kCarrier = 0x54A000;
constexpr uint32_t kCarrierVtable = 0x54B000;
constexpr uint32_t kDescriptor = 0x54C000;
constexpr uint32_t kSlot9 = 0x5F0000;
constexpr uint32_t kClassOf = 0x5F0100;

// The step writes its state, the probe points and the ease globals back to guest memory, so a test
// that calls run() more than once must reset whatever an earlier run changed. Tests steer the
// probes through hit_ and hit_t_ and read back what the fakes recorded in origins_, cone_v_ and
// cone_r_.
class GroundTiltTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Two objects feed the step: the character's own scene at +4, which leads to the model at +328
    // and receives the final angles, and the active character's scene object, which supplies the
    // position at +200 and the yaw at +220.
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    st32(guest_data::ActiveCharacterSceneObject, kActive);
    put_floats(kActive + 200, {1.0f, 2.0f, 3.0f, 1.0f});
    stf32(kActive + 220, 0.0f);
    // The expected coordinates follow from these constants. With position (1, 2, 3), yaw 0, centre
    // angle 0 and centre distance 1, the centre is x = 1 and z = 3 + 1 = 4, and probes start at y
    // = 2 + 0.5 = 2.5.
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTenThousandth, 0.01f);
    stf32(guest_data::FloatHalf, 0.5f);          // probe start height
    stf32(guest_data::FloatFour, 4.0f);          // fraction to distance
    stf32(guest_data::FloatPi, 0.0f);            // angle of the centre from the yaw
    stf32(guest_data::Float_2F61A0, 1.0f);       // distance of the centre
    stf32(guest_data::GroundProbeRadius, 2.0f);
    stf32(guest_data::Float_31B6DC, 1.5707964f);  // the side points at right angles
    stf32(guest_data::Float_31B6E0, 0.5f);
    stf32(guest_data::Float_31B6E4, 0.25f);
    stf32(guest_data::Float_31B6E8, 1.0f);
    stf32(guest_data::GroundTiltEaseDivisor, 3.0f);
    stf32(guest_data::GroundTiltMaxStep, 0.125f);
    // Code addresses for states 0 to 3, in table order. The last one ends the cycle: it calls
    // virtual slot 9 of the sub-object and puts the state back to 0.
    const uint32_t targets[4] = {0xDF62F, 0xDF63E, 0xDF64D, 0xDF674};
    for (uint32_t i = 0; i < 4; ++i) {
      st32(guest_data::CharacterA_GroundTiltStep_JumpTable + 4 * i, targets[i]);
    }
    st32(kSub, kSubVtable);
    st32(kSubVtable + 36, kSlot9);
    // The carrier is accepted through its type: virtual slot 0 returns a descriptor, whose first
    // word must lead to TypeDescriptor3137F0. After that the word at carrier +8 is what the
    // character keeps at +2012.
    st32(kCarrier, kCarrierVtable);
    st32(kCarrierVtable, kClassOf);
    st32(kCarrier + 8, 0x1234);
    st32(kDescriptor, guest_data::TypeDescriptor3137F0);
    link_ = &fake(guest_addr::Character_HasLink908Or912, "Link").returns(0);
    motion_ = &fake(guest_addr::Character_TestMotionCondition, "Motion").pops(4).returns(0);
    sub_ = &fake(guest_addr::CharacterA_GetModeSubObject, "Sub").returns(kSub);
    slot9_ = &fake(kSlot9, "Slot9");
    // Stands in for the probe result: the hit fraction goes to segment +144, the hit byte to +192
    // and the object for the carrier search to +172. The call count already includes the running
    // call, so the first probe reads hit_t_[0], the second hit_t_[1], and later ones stay on
    // hit_t_[2].
    segment_ = &fake(guest_addr::Segment_Set, "Segment").pops(24).does(
        [this](GuestContext&, const FakeCall& k) {
          stf32(k.ecx + 144, hit_t_[std::min<size_t>(segment_->count() - 1, 2)]);
          st8(k.ecx + 192, hit_);
          st32(k.ecx + 172, 0x777);
          origins_.push_back(ldf32(k.args[0] + 4));
        });
    package_ = &fake(guest_addr::AssetManager_SegmentQueryPackage, "Package").pops(8);
    objects_ = &fake(guest_addr::AssetManager_SegmentQueryObjects, "Objects").pops(4);
    entry_ = &fake(guest_addr::EntryRef_GetU16At6, "Entry").returns(0x85);
    find_ = &fake(guest_addr::SceneNode_FindSceneObjectLink, "Find").returns(kCarrier);
    class_of_ = &fake(kClassOf, "ClassOf").returns(kDescriptor);
    // Records both vectors but leaves them unchanged, so the second cone call and the stored
    // target still show the values the step computed itself.
    cone_ = &fake(guest_addr::ClampVectorToCone, "Cone").does([this](GuestContext&, const FakeCall& k) {
      cone_v_.push_back({ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8),
                         ldf32(k.args[0] + 12)});
      cone_r_.push_back({ldf32(k.args[1]), ldf32(k.args[1] + 4), ldf32(k.args[1] + 8),
                         ldf32(k.args[1] + 12)});
    });
    vector_ = &fake(guest_addr::ModelRecord_GetVector256, "Vector256").pops(4).does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, ld32(k.ecx + 256 + 4 * i));
        });
    // Writes a result unrelated to its inputs, so a 0.5 found in the character later can be traced
    // to this output buffer. The angles fake does the same with 1, 2, 3, 4.
    ease_ = &fake(guest_addr::VectorGeometryQueryA, "Ease").does([](GuestContext&, const FakeCall& k) {
      for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 0.5f);
    });
    angles_ = &fake(guest_addr::UpAndHeadingToAngles, "Angles").does(
        [](GuestContext&, const FakeCall& k) {
          for (uint32_t i = 0; i < 4; ++i) stf32(k.args[0] + 4 * i, 1.0f + i);
        });
    align_ = &fake(guest_addr::Character_TestPlaneCrossing, "Align").returns(0);
    state_ = &fake(guest_addr::Character_SetBehaviourState, "State").pops(12);
    camera_ = &fake(guest_addr::CameraCreateByType, "Camera").returns(1);
  }
  // Returns the number of argument bytes the routine removed from the stack, which is 0 here
  // because the step takes nothing but the character in ECX.
  int run() { return call_this(CharacterA_GroundTiltStep, kChar); }
  float hit_t_[3] = {0.25f, 0.25f, 0.25f};
  uint8_t hit_ = 0;
  std::vector<float> origins_;
  std::vector<std::vector<float>> cone_v_, cone_r_;
  FakeGuestFunction *link_, *motion_, *sub_, *slot9_, *segment_, *package_, *objects_, *entry_,
      *find_, *class_of_, *cone_, *vector_, *ease_, *angles_, *align_, *state_, *camera_;
};

// With the probe flag clear the state still advances, but no segment is set. States 7 and
// 0xFFFFFFFF show that the range check is unsigned: both count as above 3 and take the cycle's
// end, with its slot 9 call and reset to 0.
TEST_F(GroundTiltTest, CycleWithoutProbing) {
  struct Case {
    uint32_t state, next;
    size_t slot9;
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 1}, {7, 0, 1}, {0xFFFFFFFF, 0, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state);
    st32(kChar + 1908, k.state);
    st32(kChar + 1892, 0x40);
    clear_calls();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(ld32(kChar + 1908), k.next);
    EXPECT_EQ(slot9_->count(), k.slot9);
    EXPECT_EQ(segment_->count(), 0u);
    // State 0 opens a new cycle and drops the surface bits gathered in the last one; the other
    // states must keep them, since bits build up from one probe to the next.
    EXPECT_EQ(ld32(kChar + 1892), k.state == 0 ? 0u : 0x40u);
    EXPECT_EQ(align_->count(), 1u);  // the check runs in every frame
    EXPECT_EQ(ease_->count(), 0u);
  }
  // The low three guard bits end up set although no probe ran, so the points' one-time set-up does
  // not depend on the probe flag.
  EXPECT_EQ(ld32(guest_data::GroundProbePointsGuard) & 7, 7u);
}

// While linked, the target comes from the model's vector or the vertical instead of from probes,
// yet the state still moves through the jump table. The runs share memory, so each expected state
// builds on the run before: 0, 1, 2, 3 and back to 0.
TEST_F(GroundTiltTest, LinkedTakesTheModelVectorAndFollowsTheTable) {
  link_->returns(1);
  motion_->returns(1);
  put_floats(kModel + 256, {0.0f, -2.0f, 0.0f, 0.0f});
  st32(kChar + 1908, 0);
  run();
  EXPECT_EQ(motion_->call(0).args[0], 0u);
  EXPECT_EQ(ldf32(kChar + 2248), 2.0f);  // pointing down: negated
  EXPECT_EQ(ld32(kChar + 1908), 1u);
  EXPECT_EQ(segment_->count(), 0u);
  // Too short a vector gives the vertical.
  put_floats(kModel + 256, {0.05f, 0.05f, 0.0f, 0.0f});
  // The squared length here is 0.05 x 0.05 x 2 = 0.005, against the 0.01 the fixture stores in
  // FloatTenThousandth.
  run();
  EXPECT_EQ(ldf32(kChar + 2244), 0.0f);
  EXPECT_EQ(ldf32(kChar + 2248), 1.0f);
  EXPECT_EQ(ld32(kChar + 1908), 2u);
  // Without the motion condition the target is the vertical.
  motion_->returns(0);
  // The old target is filled with 5 so that the vertical has to be written, not just left over
  // from the previous run.
  put_floats(kChar + 2244, {5.0f, 5.0f, 5.0f, 5.0f});
  run();
  EXPECT_EQ(ldf32(kChar + 2244), 0.0f);
  EXPECT_EQ(ld32(kChar + 1908), 3u);
  run();
  EXPECT_EQ(ld32(kChar + 1908), 0u);
  EXPECT_EQ(slot9_->count(), 1u);
  // Above 3 the cycle stands still while linked.
  st32(kChar + 1908, 9);
  // This differs from the unlinked path, where a state above 3 goes back to 0. Here it is neither
  // advanced nor reset.
  run();
  EXPECT_EQ(ld32(kChar + 1908), 9u);
  // The table decides: entry 0 naming the cycle's end.
  st32(guest_data::CharacterA_GroundTiltStep_JumpTable, 0xDF674);
  st32(guest_data::CharacterA_GroundTiltStep_JumpTable + 12, 0xDF62F);
  st32(kChar + 1908, 0);
  slot9_->clear();
  run();
  EXPECT_EQ(ld32(kChar + 1908), 0u);
  EXPECT_EQ(slot9_->count(), 1u);
}

// State 0 places the three points around the centre, then probes below point 1. The carrier word
// and surface bits are preset to nonzero values so that their clearing at the start of a cycle
// shows.
TEST_F(GroundTiltTest, FirstProbePlacesThePointsAndLowersPointOne) {
  st32(kChar + 1356, 0x4);
  st32(kChar + 2012, 5);
  st32(kChar + 1892, 0x40);
  run();
  EXPECT_EQ(ld32(kChar + 1908), 1u);
  // The position used for this cycle is kept at +1876, so the character holds its own copy of the
  // four floats from the active scene object.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kChar + 1876 + 4 * i), ldf32(kActive + 200 + 4 * i));
  // Centre (1, 3 + 1); start height 2.5; points 2 away at the yaw 0 and at +-pi/2.
  EXPECT_EQ(origins_, (std::vector<float>{2.5f}));
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1), 1.0f);
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1 + 8), 6.0f);
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1 + 12), 1.0f);
  EXPECT_FLOAT_EQ(ldf32(guest_data::GroundProbePoint2), 3.0f);
  EXPECT_NEAR(ldf32(guest_data::GroundProbePoint2 + 8), 4.0f, 1e-6);
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint2 + 4), 2.5f);
  EXPECT_FLOAT_EQ(ldf32(guest_data::GroundProbePoint3), -1.0f);
  // t = 0.25: d = 1, height 0.5, ground 1.5, point 1 lowered to 2.0.
  EXPECT_EQ(ldf32(kChar + 1848), 0.5f);
  EXPECT_EQ(ldf32(kChar + 1864), 1.5f);
  // Point 1 drops from 2.5 by the stored height 0.5, not by the full probe distance 1, so it ends
  // 0.5 above the ground value 1.5.
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1 + 4), 2.0f);
  EXPECT_EQ(segment_->call(0).args[0], guest_data::GroundProbePoint1);
  EXPECT_EQ(ldf32(segment_->call(0).args[1] + 4), -4.0f);  // straight down
  for (uint32_t i = 2; i < 6; ++i) EXPECT_EQ(segment_->call(0).args[i], 0u);
  EXPECT_EQ(package_->call(0).ecx, guest_data::AssetManager);
  // The package and object queries both receive the segment that was just set, so they work on the
  // same ray and must come after Segment_Set.
  EXPECT_EQ(package_->call(0).args[0], segment_->call(0).ecx);
  EXPECT_EQ(package_->call(0).args[1], 0u);
  EXPECT_EQ(objects_->call(0).args[0], segment_->call(0).ecx);
  // No hit: the cycle's fresh values stay.
  EXPECT_EQ(entry_->count(), 0u);
  EXPECT_EQ(ld32(kChar + 1892), 0u);
  EXPECT_EQ(ld32(kChar + 2012), 0u);
}

// Surface entries are read through segment +148 and their bits are merged into +1892. Bit 7 of the
// entry decides whether the carrier search runs, and the descriptor then decides whether its
// result is kept.
TEST_F(GroundTiltTest, HitRecordsSurfaceBitsAndTheCarrier) {
  st32(kChar + 1356, 0x4);
  hit_ = 1;
  run();
  EXPECT_EQ(ld32(kChar + 1892), 0x85u);
  EXPECT_EQ(entry_->count(), 2u);
  EXPECT_EQ(entry_->call(0).ecx, segment_->call(0).ecx + 148);
  EXPECT_EQ(find_->call(0).ecx, 0x777u);
  EXPECT_EQ(ld32(kChar + 2012), 0x1234u);
  // A descriptor of another line: no carrier; bit 7 clear: no search.
  st32(kDescriptor, 0);
  // State 1 probes without the clearing done in state 0, so +1892 carries over between these runs
  // while +2012 is zeroed by hand.
  st32(kChar + 1908, 1);
  st32(kChar + 2012, 0);
  run();
  EXPECT_EQ(ld32(kChar + 2012), 0u);
  entry_->returns(0x05);
  find_->clear();
  st32(kChar + 1908, 1);
  run();
  EXPECT_EQ(find_->count(), 0u);
  // 0x05 merged into 0x85 leaves 0x85. A plain store would have lost bit 7.
  EXPECT_EQ(ld32(kChar + 1892), 0x85u);
}

// Starts at state 2 with the heights of probes 1 and 2 already stored, so each case needs one
// probe before the evaluation. For t3 = 0.375 the third height is 0.375 x 4 - 0.5 = 1.0, which
// passes by the second chance if probe 1 is at 0.9 but fails if probe 1 is at 1.0.
TEST_F(GroundTiltTest, EvaluateDecidesValidity) {
  struct Case {
    float h1, h2, t3;  // probe 3's height = t3 * 4 - 0.5
    bool normal;
    float divisor;
    uint32_t flag;
    float target_y;
  } cases[] = {
      {0.5f, 0.5f, 0.25f, true, 8.0f, 0, 1.0f},        // all valid
      {0.5f, 1.5f, 0.5f, false, 8.0f, 1, 7.0f},        // only probe 1
      {2.0f, 2.0f, 1.0f, false, 15.0f, 1, 1.0f},       // none: the vertical
      {0.9f, 1.0f, 0.5f, false, 8.0f, 1, 7.0f},        // probe 2 by its second chance only
      {0.9f, 1.0f, 0.375f, true, 8.0f, 0, 1.0f},       // both by the second chance
      {1.0f, 1.0f, 0.375f, false, 15.0f, 1, 1.0f},     // probe 1 has no second chance
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.h1 + k.h2 + k.t3);
    st32(kChar + 1356, 0x4);
    st32(kChar + 1908, 2);
    stf32(kChar + 1848, k.h1);
    stf32(kChar + 1852, k.h2);
    hit_t_[0] = k.t3;
    st32(kModel + 340, 0x10);
    // The 7 marks the old target. It survives when some probe is valid but no normal can be made,
    // and is replaced by the vertical when none is valid.
    put_floats(kChar + 2244, {0.0f, 7.0f, 0.0f, 0.0f});
    clear_calls();
    // The count restarts so that this run's probe reads hit_t_[0], the entry set from the case.
    segment_->clear();
    run();
    EXPECT_EQ(ld32(kChar + 1908), 3u);
    EXPECT_EQ(cone_->count() > 0, k.normal);
    EXPECT_EQ(ldf32(guest_data::GroundTiltEaseDivisor), k.divisor);
    EXPECT_EQ(ld32(guest_data::GroundTiltMaxStep), k.divisor == 8.0f ? 0x3CAFB7E9u : 0x3C52DCB1u);
    // Bit 0 at model +340 reports that no normal was made; the 0x10 already there must survive the
    // change.
    EXPECT_EQ(ld32(kModel + 340), 0x10u | k.flag);
    EXPECT_EQ(ldf32(kChar + 2248), k.target_y);
  }
}

// Point 3 is lowered by 0.25 x 4 - 0.5 = 0.5 before the edges are taken. The normal is limited
// first around the vertical and then around the model's vector, so the order of the two recorded
// calls matters.
TEST_F(GroundTiltTest, NormalOfThePlaneLimitedByTwoCones) {
  st32(kChar + 1356, 0x4);
  st32(kChar + 1908, 2);
  stf32(kChar + 1848, 0.5f);
  stf32(kChar + 1852, 0.5f);
  put_floats(guest_data::GroundProbePoint1, {0.0f, 0.0f, 0.0f, 1.0f});
  put_floats(guest_data::GroundProbePoint2, {1.0f, 0.0f, 0.0f, 1.0f});
  put_floats(guest_data::GroundProbePoint3, {0.0f, 0.5f, 1.0f, 1.0f});  // lowered to 0
  put_floats(kModel + 256, {0.0f, -3.0f, 0.0f, 0.0f});
  run();
  // e1 = (1, 0, 0), e2 = (0, 0, 1): n = (0, -1, 0), turned to (0, 1, 0).
  ASSERT_EQ(cone_->count(), 2u);
  EXPECT_EQ(cone_v_[0], (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(cone_r_[0], (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(cone_->call(0).args[2], 0x3F24BC6Au);
  EXPECT_EQ(cone_r_[1], (std::vector<float>{0.0f, 3.0f, 0.0f, 0.0f}));  // the model's, negated
  EXPECT_EQ(cone_->call(1).args[2], 0x3EA4BC6Au);
  EXPECT_EQ(ldf32(kChar + 2248), 1.0f);
  // Three points on a line give the fallback (1, 0) turned; a short model vector gives U.
  put_floats(guest_data::GroundProbePoint3, {2.0f, 0.5f, 0.0f, 1.0f});
  put_floats(kModel + 256, {0.0f, 0.5f, 0.0f, 0.0f});
  // Preset to 9 so that all four components of the vertical must be written, including the zeros.
  put_floats(kChar + 2244, {9.0f, 9.0f, 9.0f, 9.0f});
  st32(kChar + 1908, 2);
  // The segment count is not cleared in this test, so the second run is the second probe and reads
  // hit_t_[1]. It has to lower point 3 by the same 0.5, or the points would leave their line.
  hit_t_[1] = 0.25f;
  cone_->clear();
  cone_v_.clear();
  run();
  ASSERT_EQ(cone_->count(), 1u);
  EXPECT_EQ(cone_v_[0], (std::vector<float>{-1.0f, 0.0f, 0.0f, 0.0f}));
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kChar + 2244 + 4 * i), i == 1 ? 1.0f : 0.0f);
}

TEST_F(GroundTiltTest, TheNormalKeepsItsEdgesAndLength) {
  // Three slanted points (the third lowered by 0.27 x 4 - 0.5): the edges, the cross product, its
  // squared length, the root and 1 / l stay on the x87 stack until v = -(n x f) is stored. Rounding
  // any one of those changes the bits at 53 bits. Expected bits from a python model of the steps
  // (exact fractions, one rounding per x87 step to 53 or 24 bits, 24 bits at each store).
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> v;
  };
  // Bits 8 and 9 of the x87 control word select the precision: 0x037F sets both, 0x007F clears
  // both for 24-bit steps. The two results differ by one in the last place of y and z, so the
  // comparison is on raw bits, not on a tolerance.
  for (const Case& k : {Case{0x037F, {0x3CA96478, 0x3F783293, 0xBE79FD91}}, Case{0x007F, {0x3CA96478, 0x3F783292, 0xBE79FD92}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    st32(kChar + 1356, 0x4);
    st32(kChar + 1908, 2);
    stf32(kChar + 1848, 0.5f);
    stf32(kChar + 1852, 0.5f);
    hit_t_[0] = 0.27f;
    segment_->clear();
    cone_v_.clear();
    put_floats(guest_data::GroundProbePoint1, {-0.26f, -0.24f, -0.1f, 1.0f});
    put_floats(guest_data::GroundProbePoint2, {1.15f, -0.26f, -0.06f, 1.0f});
    put_floats(guest_data::GroundProbePoint3, {0.25f, 0.8f, 1.77f, 1.0f});
    run();
    ASSERT_FALSE(cone_v_.empty());
    EXPECT_EQ((std::vector<uint32_t>{bits(cone_v_[0][0]), bits(cone_v_[0][1]), bits(cone_v_[0][2])}), k.v);
    EXPECT_EQ(cone_v_[0][3], 0.0f);
  }
}

// State 1 without the probe flag isolates the second half of the step: ease towards the target,
// turn the result into angles for the scene, then run the plane check. A nonzero answer from the
// check sets behaviour state 40 and creates a camera.
TEST_F(GroundTiltTest, EaseAndCheck) {
  st32(kChar + 1356, 0x1);
  st32(kChar + 1908, 1);
  put_floats(kChar + 2260, {0.25f, 0.75f, 0.0f, 0.0f});
  put_floats(kChar + 2244, {0.0f, 1.0f, 0.0f, 0.0f});
  stf32(kActive + 220, 0.375f);
  st8(kScene + 126, 1);
  align_->returns(1);
  run();
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Link", "Ease", "Angles", "Align", "State", "Camera"}));
  EXPECT_EQ(ease_->call(0).arg_f32(3), 3.0f);
  EXPECT_EQ(ease_->call(0).arg_f32(4), 0.125f);
  EXPECT_EQ(ease_->call(0).args[2], kChar + 2244);
  // The value before easing moves to +2276 before +2260 is overwritten; in the other order both
  // would hold 0.5.
  EXPECT_EQ(ldf32(kChar + 2276), 0.25f);
  EXPECT_EQ(ldf32(kChar + 2280), 0.75f);
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(ldf32(kChar + 2260 + 4 * i), 0.5f);
    EXPECT_EQ(ldf32(kScene + 216 + 4 * i), 1.0f + i);
  }
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(angles_->call(0).arg_f32(2), 0.375f);
  EXPECT_EQ(state_->call(0).args[0], 40u);
  EXPECT_EQ(state_->call(0).args[1], 0u);
  EXPECT_EQ(state_->call(0).args[2], 0u);
  EXPECT_EQ(ld32(kChar + 1360) & 2, 2u);
  const FakeCall& cam = camera_->call(0);
  EXPECT_EQ(std::vector<uint32_t>(cam.args, cam.args + 5), (std::vector<uint32_t>{9, 2, kActive, 0, 0}));
  // The fast pair.
  st32(kChar + 1356, 0x3);
  ease_->clear();
  run();
  EXPECT_EQ(ease_->call(0).arg_f32(3), 5.0f);
  EXPECT_EQ(ease_->call(0).args[4], 0x3D03C9EEu);
}

// The routine's frame as its code has it at the tail: saved EDI, ESI, EBP, EBX, 320 bytes.
class GroundTiltEntryTest : public GroundTiltTest {
 protected:
  // Pushes the return address, 320 bytes of locals and four registers, and returns the resulting
  // ESP. The registers fill the first 16 bytes, so locals begin at that address + 16. ESI must
  // hold the character, because these entries take it from there instead of ECX.
  uint32_t build_frame() {
    esp0_ = c.g_esp;
    c.push(0x1DEADu);  // return address
    c.g_esp -= 320;
    c.push(0xB0u);  // EBX
    c.push(0xB1u);  // EBP
    c.push(0xB2u);  // ESI
    c.push(0xB3u);  // EDI
    c.g_esi = kChar;
    return c.g_esp;
  }
  // The four saved values differ, so registers popped in the wrong order would show. ESP must
  // return to its value from before the return address was pushed.
  void check_epilogue() {
    EXPECT_EQ(c.g_esp, esp0_);
    EXPECT_EQ(c.g_ebx, 0xB0u);
    EXPECT_EQ(c.g_ebp, 0xB1u);
    EXPECT_EQ(c.g_esi, 0xB2u);
    EXPECT_EQ(c.g_edi, 0xB3u);
  }
  uint32_t esp0_ = 0;
};

// The tail at DF88C uses EBX as the zero argument of its calls, so 7 shows up in them. Entering at
// DF88A clears EBX first, and the same 7 turns into 0.
TEST_F(GroundTiltEntryTest, TailsPassEbxOrZero) {
  align_->returns(1);
  build_frame();
  c.g_ebx = 7;
  CharacterA_GroundTiltTailDF88C();
  check_epilogue();
  EXPECT_EQ(state_->call(0).args[1], 7u);
  EXPECT_EQ(state_->call(0).args[2], 7u);
  EXPECT_EQ(camera_->call(0).args[3], 7u);
  EXPECT_EQ(camera_->call(0).args[4], 7u);
  build_frame();
  c.g_ebx = 7;
  CharacterA_GroundTiltTailDF88A();
  check_epilogue();
  EXPECT_EQ(state_->call(1).args[1], 0u);
  EXPECT_EQ(camera_->call(1).args[4], 0u);
}

// The buffers handed to the ease and angle calls must sit at fixed offsets from ESP, since code
// entering here shares that frame. The divisor 3 is also left in its local at +68.
TEST_F(GroundTiltEntryTest, TailEasesOnTheFrame) {
  st32(kChar + 1356, 0x1);
  put_floats(kChar + 2260, {0.25f, 0.75f, 0.0f, 0.0f});
  uint32_t s = build_frame();
  c.g_ebx = 0;
  CharacterA_GroundTiltTailDF88C();
  check_epilogue();
  EXPECT_EQ(ease_->call(0).args[0], s + 32);
  EXPECT_EQ(ease_->call(0).args[1], s + 92);
  EXPECT_EQ(angles_->call(0).args[0], s + 48);
  EXPECT_EQ(ldf32(s + 68), 3.0f);
  EXPECT_EQ(ldf32(kChar + 2276), 0.25f);
  EXPECT_EQ(ldf32(kChar + 2260), 0.5f);
  EXPECT_EQ(ldf32(kScene + 228), 4.0f);
}

// Resumes the first probe after the centre has been worked out: centre x and z are at +16 and +24,
// the side angle at +64 and the downward ray at +124. The results must match those of a full run
// from state 0.
TEST_F(GroundTiltEntryTest, ProbeEntryFinishesThePointsAndProbes) {
  st32(kChar + 1356, 0x4);
  uint32_t s = build_frame();
  c.g_ebx = 0;
  stf32(s + 16, 1.0f);
  stf32(s + 24, 4.0f);
  stf32(s + 64, 1.5707964f);
  stf32(s + 108, 0.0f);
  put_floats(s + 124, {0.0f, -4.0f, 0.0f, 0.0f});
  // Three values arrive on the x87 stack, the last one pushed being on top. They must be consumed
  // in that order, leaving p.w for last.
  c.fpush(1.0);   // p.w
  c.fpush(2.5);   // y0
  c.fpush(0.0);   // K * sin(a), a = 0
  CharacterA_GroundTiltProbeE0000();
  check_epilogue();
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1), 1.0f);
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1 + 8), 6.0f);
  EXPECT_FLOAT_EQ(ldf32(guest_data::GroundProbePoint2), 3.0f);
  EXPECT_FLOAT_EQ(ldf32(guest_data::GroundProbePoint3), -1.0f);
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint3 + 4), 2.5f);
  EXPECT_EQ(segment_->call(0).args[0], guest_data::GroundProbePoint1);
  EXPECT_EQ(segment_->call(0).args[1], s + 124);
  EXPECT_EQ(ldf32(kChar + 1848), 0.5f);
  EXPECT_EQ(ldf32(guest_data::GroundProbePoint1 + 4), 2.0f);
  EXPECT_EQ(align_->count(), 1u);
}

}  // namespace ground_tilt_test
