/*
 * Runs the clone steps, set-up, group update and list drawing against guest memory laid out by
 * hand, with the area, camera, matrix and item calls replaced by fakes. The base fixture builds
 * one element, its item, its parameters and its area; the group fixture adds a second element and
 * the distance to the character. Tests set the draws and the fakes' answers, make one call, then
 * read back fields and the order of calls. The bit-exact tests repeat a call under two x87 control
 * words and compare raw float bits.
 */
#include <cmath>

#include "title/game/world_entities_3/entity_test_fixture.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_world_entities_2.h"

namespace scatter_clones_test {

constexpr uint32_t kElement = 0x500000;
constexpr uint32_t kGroup = 0x510000;
// The parameters sit inside the group, so the tests of a single step and those of the group update
// share one block.
constexpr uint32_t kParams = kGroup + 1020;
constexpr uint32_t kArea = 0x520000;
constexpr uint32_t kItem = 0x530000;
constexpr uint32_t kItemVtable = 0x531000;
constexpr uint32_t kItemUpdate = 0x1000;  // code addresses of the test's fakes
constexpr uint32_t kItemDraw = 0x1010;

// By default the element is inside the area, unclamped and without circles, so a step makes no
// draws unless a test changes an answer.
class ScatterClonesTest : public entity_test_fixture::EntityTest {
 protected:
  void SetUp() override {
    EntityTest::SetUp();
    put_floats(guest_data::FloatQuarterPi, {0.75f});
    put_floats(guest_data::FloatHalfPi, {1.5f});
    put_floats(guest_data::Float_2F0AA4, {0.25f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatTwoPi, {6.0f});
    put_floats(guest_data::FloatPi, {3.0f});
    put_floats(guest_data::Float_306E74, {2.0f});
    put_floats(guest_data::Float_3235F4, {0.5f});
    put_floats(guest_data::Float_3282C4, {0.4f});
    put_floats(guest_data::Float_2F5628, {0.1f});
    // The update is slot 4 and the draw is slot 5 of the item's table.
    put_vtable(kItemVtable, {0, 0, 0, 0, kItemUpdate, kItemDraw});
    st32(kItem, kItemVtable);
    put_floats(kItem + 200, {10.0f, 2.0f, 20.0f, 1.0f});
    // Nines that no step here would produce, so a rotation that was kept is easy to tell from one
    // that was written.
    put_floats(kItem + 216, {9.0f, 9.0f, 9.0f, 9.0f});
    // Starts as valid so that a test can see the step clear it.
    st8(kItem + 126, 1);
    st32(kElement, kItem);
    //                      heading pitch th  tp   speed target
    put_floats(kElement + 4, {0.5f, 0.2f, 0.5f, 0.2f, 2.0f, 4.0f});
    // The block holds the area, then placing radius 5, speed A 3, speed B 1 and height 0.5, and
    // the flags at offset 20.
    st32(kParams, kArea);
    put_floats(kParams + 4, {5.0f, 3.0f, 1.0f, 0.5f});
    st32(kParams + 20, 0);
    update_ = &fake(kItemUpdate, "ItemUpdate");
    inside_ = &fake(guest_addr::PointListAsset_TestPosition, "Inside").pops(4).returns(1);
    // The nearest point is written through the second argument, whatever position is passed in the
    // first.
    outline_ = &fake(guest_addr::PathAsset_ClosestOutlinePoint, "Outline").pops(8).does([](GuestContext&, const FakeCall& k) {
      put_floats_static(k.args[1], {13.0f, 2.0f, 24.0f, 1.0f});
    });
    ground_ = &fake(guest_addr::PathAsset_PushOutOfCircles, "Ground").pops(8);
    // 0 means not clamped; tests return 1 for the lower bound and 2 for the upper.
    clamp_ = &fake(guest_addr::AssetRefB_ClampHeight, "Clamp").pops(12).returns(0);
    matrix_ = &fake(guest_addr::BuildRotationMatrix, "Matrix").pops(8);
    // The turned vector is fixed, so the pitched move does not depend on a real matrix. Tests
    // check the inputs to this call separately.
    turn_ = &fake(guest_addr::Xgx_VectorTransform, "Turn").pops(12).does([](GuestContext&, const FakeCall& k) {
      put_floats_static(k.args[0], {1.0f, -0.5f, -2.0f, 0.0f});
    });
  }
  // Static so that the fakes' lambdas, which capture nothing, can call it.
  static void put_floats_static(uint32_t at, std::initializer_list<float> v) {
    for (float f : v) {
      stf32(at, f);
      at += 4;
    }
  }
  FakeGuestFunction *update_, *inside_, *outline_, *ground_, *clamp_, *matrix_, *turn_;
};

TEST_F(ScatterClonesTest, FlatStepInsideMovesAlongTheHeading) {
  EXPECT_EQ(call_this(ScatterClone_StepFlat, kElement, kParams, 0u), 8);
  // No push out of circles appears, because the area's list byte is 0.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseAngle", "Inside", "ItemUpdate"}));
  EXPECT_EQ(ease_angle_->calls()[0].args[0], kElement + 4);
  // The heading already equals its target, so the move below uses exactly 0.5.
  EXPECT_EQ(ease_angle_->calls()[0].arg_f32(1), 0.5f);
  EXPECT_EQ(ease_angle_->calls()[0].arg_f32(2), 15.0f);
  // x - speed sin h, z - speed cos h with h = 0.5, speed 2.
  EXPECT_FLOAT_EQ(ldf32(kItem + 200), 10.0f - 2.0f * 0.47942554f);
  EXPECT_FLOAT_EQ(ldf32(kItem + 208), 20.0f - 2.0f * 0.87758256f);
  // The flat step leaves the height alone.
  EXPECT_EQ(ldf32(kItem + 204), 2.0f);
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0.0f, 0.5f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kItem + 126), 0u);
  EXPECT_EQ(ldf32(kElement + 20), 2.5f);  // 2 + (4 - 2) x 0.25
  EXPECT_EQ(update_->calls().back().ecx, kItem);
}

// A flat step bit for bit: from (3.97, -1.55) at heading -0.32 and speed 4.92, the products kept
// on the x87 stack until each coordinate is stored; the speed eases towards 0.98 by 0.96, the
// difference and its product kept until the sum is stored. Worked out with exact fractions, each
// step rounded to 53 or 24 bits by the control word (sine and cosine of the C library), the
// stores to float.
TEST_F(ScatterClonesTest, FlatStepBitExact) {
  put_floats(guest_data::Float_2F0AA4, {0.96f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> out;  // x, z, speed
  };
  // The two control words differ in the last bit of each result, so a rounding step that is lost
  // or added tends to show up here.
  const Case cases[] = {{0x037F, {0x40B090BBu, 0xC0C70C31u, 0x3F919CE1u}},
                        {0x007F, {0x40B090BCu, 0xC0C70C32u, 0x3F919CE2u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    // Position, heading and speed are set again for each case, because the step before has moved
    // the item and eased the speed.
    put_floats(kItem + 200, {3.97f, 2.0f, -1.55f, 1.0f});
    put_floats(kElement + 4, {-0.32f, 0.2f, -0.32f, 0.2f, 4.92f, 0.98f});
    call_this(ScatterClone_StepFlat, kElement, kParams, 0u);
    EXPECT_EQ((std::vector<uint32_t>{bits(ldf32(kItem + 200)), bits(ldf32(kItem + 208)), bits(ldf32(kElement + 20))}),
              k.out)
        << k.cw;
  }
}

// The heading away from the outline bit for bit: standing (speed 0) at (3.48, 4.03) with the
// nearest outline point (0.43, -6.28) and the draw 0.9019460667447277: the differences, the arc
// tangent less a quarter turn and r x a half turn stay on the x87 stack until the sum is stored.
// Worked out with exact fractions, each step rounded to 53 or 24 bits by the control word (atan2
// of the C library), the store to float.
TEST_F(ScatterClonesTest, TurnBackHeadingBitExact) {
  // The fixture's rounded angles are replaced by the float values of a quarter and a half pi.
  put_floats(guest_data::FloatQuarterPi, {0.7853982f});
  put_floats(guest_data::FloatHalfPi, {1.5707964f});
  inside_->returns(0);
  outline_->does([](GuestContext&, const FakeCall& k) { put_floats_static(k.args[1], {0.43f, 2.0f, -6.28f, 1.0f}); });
  struct Case {
    uint16_t cw;
    // The expected target headings, one last bit apart.
    uint32_t heading;
  } cases[] = {{0x037F, 0x3F6B43AFu}, {0x007F, 0x3F6B43AEu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kItem + 200, {3.48f, 2.0f, 4.03f, 1.0f});
    // With speed 0 the move changes nothing, so the differences come straight from the stored
    // position.
    put_floats(kElement + 4, {0.5f, 0.2f, 0.5f, 0.2f, 0.0f, 4.0f});
    // The first draw sets the heading; the second is used up by the target speed, which this test
    // does not check.
    draws({0.9019460667447277, 0.5});
    call_this(ScatterClone_StepFlat, kElement, kParams, 0u);
    EXPECT_EQ(bits(ldf32(kElement + 12)), k.heading) << k.cw;
  }
}

TEST_F(ScatterClonesTest, FlatStepOutsideTurnsBackAndStays) {
  inside_->returns(0);
  // 0.5 goes to the heading and 0.25 to the target speed, in the order the step draws them.
  draws({0.5, 0.25});
  call_this(ScatterClone_StepFlat, kElement, kParams, 0u);
  EXPECT_EQ(calls_without_draws(), (std::vector<std::string>{"EaseAngle", "Inside", "Outline", "ItemUpdate"}));
  // The move is undone: the item is back at its start, not on the outline point.
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{10.0f, 2.0f, 20.0f, 1.0f}));
  // atan2(x' - 13, z' - 24) - 0.75 + 0.5 x 1.5
  float x = 10.0f - 2.0f * std::sin(0.5f), z = 20.0f - 2.0f * std::cos(0.5f);
  // With r = 0.5 the spread cancels out, leaving the plain direction from the outline point to the
  // position that fell outside.
  EXPECT_NEAR(ldf32(kElement + 12), std::atan2(x - 13.0f, z - 24.0f) - 0.75 + 0.75, 1e-5);
  EXPECT_EQ(ldf32(kElement + 24), 1.5f);         // 1 + (3 - 1) x 0.25
  // The speed eases towards the target drawn in this same step: 2 + (1.5 - 2) x 0.25 = 1.875.
  EXPECT_EQ(ldf32(kElement + 20), 2.0f + (1.5f - 2.0f) * 0.25f);
}

TEST_F(ScatterClonesTest, PlacingStepSnapsToTheOutlineAndGrounds) {
  inside_->returns(0);
  // A non-zero list byte turns on the push out of circles; its fake leaves the position as it was.
  st8(kArea + 8, 1);
  st8(kParams + 20, 1);  // keep the item's rotation
  call_this(ScatterClone_StepFlat, kElement, kParams, 1u);
  // The same outside answer as in the test above, but placing keeps the outline point as the new
  // position.
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{13.0f, 2.0f, 24.0f, 1.0f}));
  EXPECT_EQ(ground_->calls().back().ecx, kArea);
  EXPECT_EQ(ground_->calls().back().arg_f32(0), 0.5f);
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
}

TEST_F(ScatterClonesTest, PitchedStepTurnsTheForwardVector) {
  call_this(ScatterClone_StepPitched, kElement, kParams, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"EaseAngle", "EaseAngle", "Matrix", "Turn", "Inside", "Clamp",
                                                  "ItemUpdate"}));
  // Pitch, at offset 8, is eased before heading, at offset 4.
  EXPECT_EQ(ease_angle_->calls()[0].args[0], kElement + 8);
  EXPECT_EQ(ease_angle_->calls()[1].args[0], kElement + 4);
  uint32_t rot = matrix_->calls().back().args[0];
  EXPECT_EQ(matrix_->calls().back().args[1], 4u);
  // The matrix that was built is the one handed to the transform.
  EXPECT_EQ(turn_->calls().back().args[2], matrix_->calls().back().ecx);
  // The vector to be turned is the negative speed along z.
  EXPECT_EQ(floats_at(turn_->calls().back().args[1], 4), (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
  (void)rot;
  // The start (10, 2, 20) plus the fake's turned vector (1, -0.5, -2), with w kept at 1.
  EXPECT_EQ(floats_at(kItem + 200, 4), (std::vector<float>{11.0f, 1.5f, 18.0f, 1.0f}));
  EXPECT_EQ(floats_at(kItem + 216, 4), (std::vector<float>{0.2f, 0.5f, 0.0f, 0.0f}));
  // The clamp reads and writes the same vector.
  EXPECT_EQ(clamp_->calls().back().args[0], clamp_->calls().back().args[1]);
  EXPECT_EQ(clamp_->calls().back().arg_f32(2), 0.5f);
  EXPECT_EQ(rf_->count(), 0u);  // inside and unclamped: no new targets
}

TEST_F(ScatterClonesTest, PitchedStepClampResults) {
  struct Case {
    uint32_t clamp, inside;
    float pitch, speed;
    size_t draws;
  };
  // r = 0.5 for every draw.
  for (const Case& k : {Case{1, 1, 0.5f * 0.4f + 0.1f, 2.0f, 2}, Case{2, 1, 0.5f * 0.75f - 0.5f, 2.0f, 2},
                        Case{0, 0, 0.2f, 2.0f, 2}, Case{1, 0, 0.5f * 0.4f + 0.1f, 2.0f, 3}}) {
    clear_calls();
    // Each case starts from the same element, because the step before changed its targets and
    // speed.
    put_floats(kElement + 4, {0.5f, 0.2f, 0.5f, 0.2f, 2.0f, 4.0f});
    clamp_->returns(k.clamp);
    inside_->returns(k.inside);
    call_this(ScatterClone_StepPitched, kElement, kParams, 0u);
    EXPECT_FLOAT_EQ(ldf32(kElement + 16), k.pitch);
    EXPECT_EQ(ldf32(kElement + 24), k.speed);  // 1 + (3 - 1) x 0.5
    EXPECT_EQ(rf_->count(), k.draws);
  }
}

TEST_F(ScatterClonesTest, InitDrawsAndPlaces) {
  // In order: placing length, heading, pitch, target speed and starting speed.
  draws({0.5, 0.25, 0.75, 0.5, 0.5});
  EXPECT_EQ(call_this(ScatterClone_Init, kElement, kParams, kItem), 8);
  EXPECT_EQ(ld32(kElement), kItem);
  EXPECT_EQ(ld8(kItem + 124), 1u);
  // heading 0.25 x 6 - 3 = -1.5, pitch 0.75 x 2 - 0.5 = 1.0, then the placing step.
  EXPECT_EQ(ease_angle_->calls()[0].arg_f32(1), 1.0f);
  // The heading's ease is the second call, after the pitch's.
  EXPECT_EQ(ease_angle_->calls()[1].arg_f32(1), -1.5f);
  EXPECT_EQ(ldf32(kElement + 4), -1.5f);
  EXPECT_EQ(ldf32(kElement + 8), 1.0f);
  // One clamp means exactly one placing step was made.
  EXPECT_EQ(clamp_->count(), 1u);
  // target speed 1 + 2 x 0.5 = 2; speed 1 + (2 - 1) x 0.5 = 1.5.
  EXPECT_EQ(ldf32(kElement + 24), 2.0f);
  EXPECT_EQ(ldf32(kElement + 20), 1.5f);
  EXPECT_EQ(rf_->count(), 5u);
  // The placing step moved by the first speed: 0.5 + (5 - 0.5) x 0.5 = 2.75 before its ease.
  EXPECT_EQ(floats_at(turn_->calls().back().args[1], 4), (std::vector<float>{0.0f, 0.0f, -2.75f, 0.0f}));
}

TEST_F(ScatterClonesTest, InitFlatStepsFlat) {
  // Bit 2 of the flags selects the flat mode.
  st8(kParams + 20, 2);
  // One draw fewer than in the pitched set-up, as no pitch is drawn.
  draws({0.5, 0.5, 0.5, 0.5});
  call_this(ScatterClone_Init, kElement, kParams, kItem);
  EXPECT_EQ(matrix_->count(), 0u);
  EXPECT_EQ(rf_->count(), 4u);
  // The heading drawn is 0.5 x 6 - 3 = 0.
  EXPECT_EQ(ldf32(kElement + 4), 0.0f);
}

class ScatterGroupTest : public ScatterClonesTest {
 protected:
  void SetUp() override {
    ScatterClonesTest::SetUp();
    // The scene object, whose position at offset 200 is what the distance is measured from.
    st32(kGroup + 4, 0x540000);
    st32(kGroup + 1044, kElement);
    st32(kGroup + 1048, 2);
    // The second element follows 28 bytes after the first and shares its item, so calls on that
    // item count both elements.
    st32(kElement + 28, kItem);
    put_floats(kElement + 28 + 4, {0.5f, 0.2f, 0.5f, 0.2f, 2.0f, 4.0f});
    // Lift radius 8 and lift amount 3.
    put_floats(kGroup + 1052, {8.0f, 3.0f});
    // 77 is a value no case computes, so a lift that was not written stands out.
    put_floats(kArea + 20, {77.0f});
    dist_ = &fake(guest_addr::FlatDistanceFromActiveCharacter, "Distance").returns_st0(2.0);
  }
  FakeGuestFunction* dist_;
};

TEST_F(ScatterGroupTest, UpdateLiftsTheWindowAndStepsEveryElement) {
  struct Case {
    double d;
    float radius, lift;
  };
  // The cases cover a point inside the radius (2.25), the centre (the full 3), exactly on the
  // radius, beyond it, and a distance that is not a number. The last three give 0.
  for (const Case& k : {Case{2.0, 8.0f, 3.0f - 3.0f * 2.0f / 8.0f}, Case{0.0, 8.0f, 3.0f}, Case{8.0, 8.0f, 0.0f},
                        Case{9.0, 8.0f, 0.0f}, Case{std::nan(""), 8.0f, 0.0f}}) {
    clear_calls();
    dist_->returns_st0(k.d);
    put_floats(kGroup + 1052, {k.radius, 3.0f});
    EXPECT_EQ(call_this(ScatterCloneGroup_Update, kGroup), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kArea + 20), k.lift);
    EXPECT_EQ(dist_->calls().back().args[0], 0x540000u + 200);
    // One clamp per element shows that both were stepped, whatever the lift came to.
    EXPECT_EQ(clamp_->count(), 2u);
    EXPECT_EQ(turn_->calls()[0].args[1] != 0, true);
  }
}

// The lift bit for bit: amount 0.91, radius 3.92 and the distance 2.528819656475087 answered as a
// double; a x d and its quotient stay on the x87 stack until the difference is stored. Worked out
// with exact fractions, each step rounded to 53 or 24 bits by the control word.
TEST_F(ScatterGroupTest, LiftBitExact) {
  // The distance is kept as a full double, since rounding it to float first could change the last
  // bit compared below.
  dist_->returns_st0(2.528819656475087);
  put_floats(kGroup + 1052, {3.92f, 0.91f});
  struct Case {
    uint16_t cw;
    uint32_t lift;
  } cases[] = {{0x037F, 0x3EA55A0Bu}, {0x007F, 0x3EA55A0Cu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(ScatterCloneGroup_Update, kGroup);
    EXPECT_EQ(bits(ldf32(kArea + 20)), k.lift) << k.cw;
  }
}

TEST_F(ScatterGroupTest, UpdateWithTheZeroRadiusOrFlatLeavesTheLift) {
  // With a zero radius the distance is not asked for and the offset stays at 77.
  put_floats(kGroup + 1052, {0.0f, 3.0f});
  call_this(ScatterCloneGroup_Update, kGroup);
  EXPECT_EQ(ldf32(kArea + 20), 77.0f);
  EXPECT_EQ(dist_->count(), 0u);
  clear_calls();
  // The radius is non-zero again, so what skips the lift this time is the flat flag.
  put_floats(kGroup + 1052, {8.0f, 3.0f});
  st8(kGroup + 1040, 2);
  call_this(ScatterCloneGroup_Update, kGroup);
  EXPECT_EQ(dist_->count(), 0u);
  EXPECT_EQ(ldf32(kArea + 20), 77.0f);
  EXPECT_EQ(matrix_->count(), 0u);
  // Both flat steps reach the shared item, while no matrix is built.
  EXPECT_EQ(update_->count(), 2u);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(ScatterClonesTest, ListItemsDrawTheVisibleElements) {
  constexpr uint32_t kList = 0x560000, kOwner = 0x570000, kCamera = 0x580000, kArray = 0x590000;
  auto& combine = fake(guest_addr::RenderParams_Combine, "Combine");
  // An element counts as visible when its x is above 0, so the test decides visibility through the
  // positions alone.
  auto& view = fake(guest_addr::Camera_UpdateDerivedView, "View").pops(8).does([](GuestContext& g, const FakeCall& k) {
    g.g_eax = ldf32(k.args[0]) > 0 ? 1 : 0;
  });
  auto& draw = fake(kItemDraw, "Draw").pops(12);
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  struct Case {
    GuestFn fn;
    uint32_t stride;
  };
  // The same checks run for both element sizes, 28 and 36 bytes.
  for (const Case& k : {Case{ScatterCloneListItem_Draw, 28}, Case{PointCloneListItem_Draw, 36}}) {
    clear_calls();
    constexpr uint32_t kSecond = 0x5A0000, kThird = 0x5B0000;
    st32(kSecond, kItemVtable);
    st32(kThird, kItemVtable);
    put_floats(kSecond + 200, {-1.0f, 0.0f, 0.0f, 0.0f});  // out of view
    put_floats(kThird + 200, {4.0f, 5.0f, 6.0f, 7.0f});
    // The first slot is empty and must be skipped without a view test, which is why the log below
    // has two views for three slots.
    put_words(kArray, {0});
    st32(kArray + k.stride, kSecond);
    st32(kArray + 2 * k.stride, kThird);
    st32(kList + 308, kArray);
    st32(kList + 312, 3);
    // The second argument carries the render parameters; the odd first and third values would show
    // up if they were passed on by mistake.
    EXPECT_EQ(call_this(k.fn, kList, 0xA1u, 0x5C0000u, 0xB2u), 12);
    EXPECT_EQ(c.g_eax, 0u);
    // The parameters are combined once, both items are tested, and the one with x = 4 is drawn.
    EXPECT_EQ(call_log(), (std::vector<std::string>{"Combine", "View", "View", "Draw"}));
    uint32_t local = combine.calls().back().args[0];
    EXPECT_EQ(combine.calls().back().args[1], kList + 76);
    EXPECT_EQ(combine.calls().back().args[2], 0x5C0000u);
    EXPECT_EQ(view.calls().back().ecx, kCamera);
    // The view test gets a copy of the item's position in a local, which still holds the last
    // element's values after the call.
    EXPECT_EQ(floats_at(view.calls().back().args[0], 4), (std::vector<float>{4.0f, 5.0f, 6.0f, 7.0f}));
    EXPECT_EQ(view.calls().back().arg_f32(1), 0.5f);
    EXPECT_EQ(draw.calls().back().ecx, kThird);
    EXPECT_EQ(draw.calls().back().args[0], guest_data::AttachmentBindMatrix);
    EXPECT_EQ(draw.calls().back().args[1], local);
    EXPECT_EQ(draw.calls().back().args[2], 0u);
  }
  // Without a camera owner nothing is culled.
  clear_calls();
  // The 28-byte slots from the first case are still in place, as the second case wrote at offsets
  // 0, 36 and 72. Both items are drawn, including the one the view test had rejected.
  st32(guest_data::CameraOwnerPtr, 0);
  call_this(ScatterCloneListItem_Draw, kList, 0u, 0x5C0000u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Combine", "Draw", "Draw"}));
  clear_calls();
  // An empty list still combines the parameters but draws nothing.
  st32(kList + 312, 0);
  call_this(ScatterCloneListItem_Draw, kList, 0u, 0x5C0000u, 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Combine"}));
}

}  // namespace scatter_clones_test
