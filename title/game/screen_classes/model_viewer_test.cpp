/*
 * Runs the model viewer item's creation, initialisation, view set-up and stick input against guest
 * memory, with replaced engine calls standing at their guest addresses. The fixture writes the
 * numeric constants and a view with its own vtable; each test then fills the item's fields, calls
 * one entry point and reads back the item, the view and the recorded calls. Angle, distance,
 * maximum distance and the reframe byte are the state shared between entry points: the stick
 * changes the first two, and view set-up turns them into a camera. Two further tests compare
 * stored floats by bit pattern under two x87 control words.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_classes.h"

namespace model_viewer_test {

constexpr uint32_t kItem = 0x500000;
constexpr uint32_t kTarget = 0x510000;
// The view lies inside the draw target, so one target address passed to the set-up call reaches
// both records.
constexpr uint32_t kView = kTarget + 1008;
constexpr uint32_t kViewVtable = 0x520000;
constexpr uint32_t kApplySlot = 0x521000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kPads = 0x540000;

// Gives each test the same constants, target and view; item and scene fields are left to the
// tests.
class ModelViewerTest : public GuestTest {
 protected:
  // The constants must be in guest memory before any call, because the results depend on what is
  // stored there: a test that needs another zoom rate simply overwrites FollowEasingFactor.
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::Float_2F1A44, {3.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FollowEasingFactor, {0.5f});
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
    put_floats(guest_data::FloatZero, {0.0f});
    // Stored as a double, unlike the floats above. With a tangent of 0.5 the camera's height is
    // half its distance, which keeps the expected values easy to work out.
    stf64(guest_data::OrbitElevationAngle, std::atan(0.5));  // tan e = 0.5
    st32(kView, kViewVtable);
    // Slot 1 of the view's vtable, 4 bytes in, is the one that view set-up calls to apply the
    // view.
    st32(kViewVtable + 4, kApplySlot);
    apply_ = &fake(kApplySlot, "Apply");
    // The rectangle arrives by address, so its four words are copied while the call runs; a later
    // check then does not depend on that memory staying unchanged.
    viewport_ = &fake(guest_addr::View_SetViewportFromIntRect, "Viewport").pops(8).does(
        [this](GuestContext&, const FakeCall& k) {
          rect_seen_ = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)};
        });
    put_words(kTarget + 32, {640, 480});
    // The third word is wider than 16 bits on purpose, so that a halfword store of it can be told
    // from a full copy.
    put_words(kTarget + 56, {10, 20, 0x12345, 300});
  }
  FakeGuestFunction *apply_, *viewport_;
  std::vector<uint32_t> rect_seen_;
};

TEST_F(ModelViewerTest, CreateAndInit) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kItem);
  fake(guest_addr::ScreenItemA_Construct, "Construct").returns(kItem);
  call_std(ModelViewerItem_Create);
  EXPECT_EQ(c.g_eax, kItem);
  EXPECT_EQ(alloc.calls()[0].args[0], 832u);
  EXPECT_EQ(ld32(kItem), guest_data::ModelViewerItem_vtable);
  // With no memory the creator must hand back 0 instead of an item address.
  alloc.returns(0);
  call_std(ModelViewerItem_Create);
  EXPECT_EQ(c.g_eax, 0u);

  auto& start = fake(guest_addr::ClearField112, "Start").returns(1);
  // Old bits are put in first: the result 0x1000 shows that the word is replaced, since merging
  // would give 0x1017.
  st32(kItem + 180, 0x17);
  EXPECT_EQ(call_this(ModelViewerItem_Init, kItem), 0);
  // The result is whatever the last call, to ClearField112, returned.
  EXPECT_EQ(c.g_eax, 1u);
  // The float nearest to pi, so the orbit starts half a turn from angle 0.
  EXPECT_EQ(ld32(kItem + 816), 0x40490FDBu);
  EXPECT_EQ(floats_at(kItem + 820, 2), (std::vector<float>{5.0f, 10.0f}));
  EXPECT_EQ(ld32(kItem + 180), 0x1000u);
  EXPECT_EQ(ld8(kItem + 828), 1u);
  EXPECT_EQ(start.calls()[0].ecx, kItem);
}

TEST_F(ModelViewerTest, ViewWithoutSceneOrbitsTheOrigin) {
  put_floats(kItem + 816, {0.0f, 4.0f, 10.0f});
  // The result is the number of argument bytes removed: two words, 8 bytes.
  EXPECT_EQ(call_this(ModelViewerItem_SetUpView, kItem, kTarget, 0u), 8);
  // The centre is half the target's size, 640 x 0.5 and 480 x 0.5, and is written to both the
  // target and the view.
  EXPECT_EQ(floats_at(kTarget + 104, 2), (std::vector<float>{320.0f, 240.0f}));
  EXPECT_EQ(floats_at(kView + 104, 2), (std::vector<float>{320.0f, 240.0f}));
  EXPECT_EQ(rect_seen_, (std::vector<uint32_t>{10, 20, 0x12345, 300}));
  EXPECT_EQ(viewport_->calls()[0].ecx, kView);
  // The second viewport argument is pi / 3 radians, compared as float bits.
  EXPECT_EQ(viewport_->calls()[0].args[1], bits(1.0471976f));
  // Only the low half of the rectangle's third word is kept: 0x12345 becomes 0x2345.
  EXPECT_EQ(ld16(kView + 112), 0x2345u);
  EXPECT_EQ(ld16(kView + 114), 1152u);
  EXPECT_EQ(ld8(kView + 116), 1u);
  // Angle 0: camera at (0, 4 tan e, 4), looking at the origin.
  std::vector<float> cam = floats_at(kView + 28, 4);
  EXPECT_EQ(cam[0], 0.0f);
  EXPECT_NEAR(cam[1], 2.0f, 1e-6);
  EXPECT_EQ(cam[2], 4.0f);
  EXPECT_EQ(cam[3], 0.0f);
  EXPECT_EQ(floats_at(kView + 44, 4), (std::vector<float>{0, 0, 0, 0}));
  ASSERT_EQ(apply_->calls().size(), 1u);
  EXPECT_EQ(apply_->calls()[0].ecx, kView);
}

TEST_F(ModelViewerTest, FramingByModelBounds) {
  st32(kItem + 356, kScene);
  // The stored link is 4 bytes past the node's start, so the bounds call must receive 0x550000.
  st32(kScene + 316, 0x550004);
  auto& bounds = fake(guest_addr::SceneNode_AnyInTreeSlot25, "Bounds").pops(8).does(
      [this](GuestContext& g, const FakeCall& k) {
        // Seven floats cover the minimum corner, its padding word and the maximum corner at +16.
        // The heights 2 and 8 give a model height of 6 and a middle of 5.
        put_floats(k.args[0], {-1.0f, 2.0f, -1.0f, 0.0f, 1.0f, 8.0f, 1.0f});
        g.g_eax = 1;
      });
  // The sphere's centre is off axis in x and z, yet the expected look-at point has 0 for both.
  fake(guest_addr::BoundingBox_ToSphere, "Sphere").pops(4).returns_st0(9.0).does(
      [this](GuestContext&, const FakeCall& k) { put_floats(k.args[0], {0.5f, 5.0f, 0.25f, 7.0f}); });
  struct Case {
    float dist;
    uint8_t reframe;
    // With height 6, a distance of 4 is raised to 6 and 7 is left alone, while a reframe request
    // replaces 7 by 6 + 2 = 8. The maximum becomes 6 + 3 = 9 whatever it was before.
    float dist_after;
  } cases[] = {{4.0f, 0, 6.0f}, {7.0f, 0, 7.0f}, {7.0f, 1, 8.0f}};
  for (const Case& k : cases) {
    put_floats(kItem + 816, {0.0f, k.dist, 1.0f});
    st8(kItem + 828, k.reframe);
    uint32_t top = c.g_fpu_top;
    call_this(ModelViewerItem_SetUpView, kItem, kTarget, 0u);
    // The sphere call leaves a value on the x87 stack; it has to be popped, or the stack top would
    // drift with each view set-up.
    EXPECT_EQ(c.g_fpu_top, top);
    EXPECT_EQ(bounds.calls().back().ecx, 0x550000u);
    EXPECT_EQ(bounds.calls().back().args[1], 0u);
    EXPECT_EQ(floats_at(kItem + 820, 2), (std::vector<float>{k.dist_after, 9.0f})) << k.dist << int(k.reframe);
    // The reframe request is used up by one set-up, so later frames keep the distance the stick
    // chose.
    EXPECT_EQ(ld8(kItem + 828), 0u);
    EXPECT_EQ(floats_at(kView + 44, 4), (std::vector<float>{0.0f, 5.0f, 0.0f, 0.0f}));
    // At angle 0 the camera's z, at +28 + 8, equals the distance just stored.
    EXPECT_EQ(floats_at(kView + 36, 1)[0], k.dist_after);
  }
  // No bounds yet, or no node: the distances stay.
  bounds.does([](GuestContext& g, const FakeCall&) { g.g_eax = 0xFFFFFF00u; });
  // Only the low byte of the bounds result counts: 0xFFFFFF00 means no bounds although the whole
  // word is not zero.
  put_floats(kItem + 820, {4.0f, 1.0f});
  call_this(ModelViewerItem_SetUpView, kItem, kTarget, 0u);
  EXPECT_EQ(floats_at(kItem + 820, 2), (std::vector<float>{4.0f, 1.0f}));
  // A link of 4 minus the 4-byte offset is a null node, so the bounds call must not be made at
  // all.
  st32(kScene + 316, 4);
  size_t calls = bounds.calls().size();
  call_this(ModelViewerItem_SetUpView, kItem, kTarget, 0u);
  EXPECT_EQ(bounds.calls().size(), calls);
}

TEST_F(ModelViewerTest, StickTurnsAndZooms) {
  st32(guest_data::PadManagerObject, kPads);
  // Pad records are 64 bytes apart, so pad 2 starts 128 bytes in and its stick axes are at 128 +
  // 140.
  st8(guest_data::ActivePadIndex, 2);
  auto& animate = fake(guest_addr::ScreenItem_Animate, "Animate").returns(4);
  struct Case {
    // A full stick turns by 0.1 and zooms by 0.5 for each unit. The third row gives 0.05 - 0.1 +
    // 6.2831855 = 6.2331853; the fifth gives 5 + 20 x 0.5 = 15, cut to the maximum of 8.
    float x, y, angle, dist, angle_after, dist_after;
  } cases[] = {
      {0.01f, -0.01f, 1.0f, 5.0f, 1.0f, 5.0f},          // exactly at the dead zone: nothing
      {1.0f, 0.0f, 1.0f, 5.0f, 1.1f, 5.0f},
      {-1.0f, 0.0f, 0.05f, 5.0f, 6.2331853f, 5.0f},     // below 0 wraps up
      {1.0f, 2.0f, 6.2f, 5.0f, 6.2f + 0.1f - 6.2831855f, 6.0f},
      {0.0f, 20.0f, 1.0f, 5.0f, 1.0f, 8.0f},            // held at the maximum
      {0.0f, -8.0f, 1.0f, 5.0f, 1.0f, 2.0f},            // below the lower bound snaps to 2
  };
  for (const Case& k : cases) {
    put_floats(kPads + 128 + 140, {k.x, k.y});
    put_floats(kItem + 816, {k.angle, k.dist, 8.0f});
    EXPECT_EQ(call_this(ModelViewerItem_StickInput, kItem), 0);
    EXPECT_EQ(c.g_eax, 4u);
    EXPECT_NEAR(floats_at(kItem + 816, 1)[0], k.angle_after, 1e-6) << k.x << " " << k.y;
    EXPECT_EQ(floats_at(kItem + 820, 1)[0], k.dist_after) << k.x << " " << k.y;
  }
  EXPECT_EQ(animate.calls().back().ecx, kItem);
  // An angle that lands on 2 pi exactly stays.
  put_floats(kPads + 128 + 140, {1.0f, 0.0f});
  put_floats(kItem + 816, {6.2831855f - 0.1f});
  call_this(ModelViewerItem_StickInput, kItem);
  float a = floats_at(kItem + 816, 1)[0];
  // Wrapping would leave an angle near 0, so anything above 6 proves that it did not happen.
  EXPECT_TRUE(a > 6.0f) << a;
}

// The stick's turn and zoom bit for bit: 2.43 + -0.97 x 0.1 and 3.75 + -0.47 x 0.37, each product
// kept on the x87 stack until the sum is stored. Worked out with exact fractions, each step
// rounded to 53 or 24 bits by the control word, the stores to float.
// The framing bit for bit: bounds from -2.93 to 0.96 in height, the height kept on the x87 stack
// for both sums; the maximum h + 3 and the reframed distance h + 2 are stored. Worked out with
// exact fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(ModelViewerTest, FramingBitExact) {
  st32(kItem + 356, kScene);
  st32(kScene + 316, 0x550004);
  fake(guest_addr::SceneNode_AnyInTreeSlot25, "Bounds").pops(8).does([this](GuestContext& g, const FakeCall& k) {
    put_floats(k.args[0], {-1.0f, -2.93f, -1.0f, 0.0f, 1.0f, 0.96f, 1.0f});
    g.g_eax = 1;
  });
  fake(guest_addr::BoundingBox_ToSphere, "Sphere").pops(4).returns_st0(9.0);
  struct Case {
    uint16_t cw;
    // The expected patterns for the two control words differ by one unit in the last place, so a
    // change in where rounding happens shows up here.
    uint32_t dist, max;
  } cases[] = {{0x037F, 0x40BC7AE1u, 0x40DC7AE1u}, {0x007F, 0x40BC7AE2u, 0x40DC7AE2u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kItem + 816, {0.0f, 1.0f, 1.0f});
    // Set again for each case, since the view set-up clears it.
    st8(kItem + 828, 1);
    call_this(ModelViewerItem_SetUpView, kItem, kTarget, 0u);
    EXPECT_EQ(ld32(kItem + 820), k.dist) << k.cw;
    EXPECT_EQ(ld32(kItem + 824), k.max) << k.cw;
  }
}

TEST_F(ModelViewerTest, StickTurnAndZoomBitExact) {
  st32(guest_data::PadManagerObject, kPads);
  st8(guest_data::ActivePadIndex, 2);
  fake(guest_addr::ScreenItem_Animate, "Animate").returns(4);
  // A rate of 0.37 has no exact binary form, unlike the fixture's 0.5, so the zoom product really
  // has to be rounded.
  put_floats(guest_data::FollowEasingFactor, {0.37f});
  struct Case {
    uint16_t cw;
    // Narrower precision moves the angle up by one unit in the last place and the distance down by
    // one.
    uint32_t angle, dist;
  } cases[] = {{0x037F, 0x40154FDFu, 0x4064DED3u}, {0x007F, 0x40154FE0u, 0x4064DED2u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kPads + 128 + 140, {-0.97f, -0.47f});
    put_floats(kItem + 816, {2.43f, 3.75f, 8.0f});
    call_this(ModelViewerItem_StickInput, kItem);
    EXPECT_EQ(ld32(kItem + 816), k.angle) << k.cw;
    EXPECT_EQ(ld32(kItem + 820), k.dist) << k.cw;
  }
}

}  // namespace model_viewer_test
