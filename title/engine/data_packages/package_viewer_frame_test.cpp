/*
 * Drives PackageViewer_Frame through whole frames against faked guest routines. The fixture builds
 * a viewer with a renderer, a view and a loaded package but no page and no preview item, and each
 * test adds the state for one branch before it calls frame. Results are read back from guest
 * memory and from the recorded calls. Values that the frame restores or resets before it returns,
 * such as the item's rate and its first frame pair, are caught inside the draw fake. Call counts
 * add up over several frames of one test.
 */
#include <string>
#include <vector>

#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_scene_setters.h"

namespace package_viewer_frame_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kRenderer = 0x3300000;
constexpr uint32_t kRendererVt = 0x3310000;
constexpr uint32_t kViewVt = 0x3320000;
constexpr uint32_t kFile = 0x3400000;
constexpr uint32_t kDp = 0x3410000;
constexpr uint32_t kItem = 0x3500000;
constexpr uint32_t kItemVt = 0x3510000;

namespace V = PackageViewer;
namespace F = ViewerFrame;

// A free function, so that fakes whose lambdas capture nothing can write floats without the
// fixture.
void put_floats_at(uint32_t at, std::initializer_list<float> values) {
  uint32_t k = 0;
  for (float v : values) stf32(at + 4 * k++, v);
}

void identity(uint32_t m) {
  // Elements 0, 5, 10 and 15 form the diagonal of a 4 by 4 matrix, hence the test for multiples of
  // five.
  for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

class FrameTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    st32(guest_data::RendererObject, kRenderer);
    // Nine entries reach slot 8. The frame calls slot 8 after the matrix is written, and slot 6
    // only once a loaded package has been found.
    std::vector<uint32_t> slots(9, 0);
    slots[6] = 0x3600006;
    slots[8] = 0x3600008;
    for (uint32_t i = 0; i < 9; ++i) st32(kRendererVt + 4 * i, slots[i]);
    put_object(kRenderer, kRendererVt);
    slot6_ = &fake(0x3600006, "RendererSlot6");
    slot8_ = &fake(0x3600008, "RendererSlot8");
    // The view's update method sits in slot 1, behind an unused slot 0.
    put_vtable(kViewVt, {0, 0x3600100});
    put_object(kViewer + V::kViewMember, kViewVt);
    view_update_ = &fake(0x3600100, "ViewUpdate");
    viewport_ = &fake(guest_addr::ViewParams_SetViewport, "Viewport").pops(8);
    fake(guest_addr::Matrix4_Transpose, "Transpose").pops(4);
    camera_ = &fake(guest_addr::TextConsole_UpdateInstance, "SetViewCamera").pops(8);
    // Any key finds kFile, so a test without a package has to change the key or clear the file's
    // data pointer.
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    apply_ = &fake(guest_addr::RenderParams_ApplyGlobal, "ApplyParams");
    cursor_ = &fake(guest_addr::Console_SetCursor, "SetCursor").pops(8);
    release_objects_ = &fake(guest_addr::AssetManager_UnloadAll, "ReleaseObjects");
    refresh_ = &fake(guest_addr::DataPackage_ReleasePartsAndRefresh, "Refresh");
    flag8_ = &fake(guest_addr::SceneNode_RefreshBounds, "Flag8");
    draw_ = &fake(guest_addr::SceneNode_QueryIfEnabled, "Draw")
                 .pops(8)
                 .does([this](GuestContext&, const FakeCall& k) {
                   // The frame puts the rate back after drawing, so the value in force during the
                   // draw has to be noted here.
                   rate_at_draw_ = ldf32(k.ecx + F::kItemRate);
                 });
    put_vtable(kItemVt, {0x3600200});
    item_delete_ = &fake(0x3600200, "ItemDelete").pops(4);
    put_object(kItem, kItemVt);
    stf32(guest_data::FloatOne, 1.0f);
    // A round factor in place of the true one, so that 90 degrees becomes exactly 45.
    stf32(guest_data::FloatDegreesToRadians, 0.5f);
    stf32(guest_data::Float_2F61A0, 0.75f);
    stf32(guest_data::Float_2F7758, 0.25f);
    stf32(guest_data::Float_2F61A4, 256.0f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatZero, 0.0f);
    identity(guest_data::DrawBaseMatrix);
    identity(kViewer + V::kViewMatrix);
    // Byte 48 is the first float of the fourth row. With an identity base matrix the 7 must
    // reappear at the same place in WorldMatrix.
    stf32(kViewer + V::kViewMatrix + 48, 7.0f);
    // Written as integers, since the frame converts them to floats.
    put_words(kViewer + F::kViewport, {0, 16, 640, 464});
    stf32(kViewer + V::kFieldOfView, 90.0f);
    st32(kViewer + V::kViewerKey, 0x01000001);
    st32(kFile + PackageFile::kDataPackage, kDp);
    st32(kViewer + V::kPageKind, 0x5000);  // no page
    st16(kViewer + ViewerPage::kRows, 30);
  }
  uint8_t frame() {
    // The method takes no stack arguments, so it must pop 0 bytes; its answer is in AL.
    EXPECT_EQ(call_this(PackageViewer_Frame, kViewer), 0);
    return c.al();
  }
  FakeGuestFunction *slot6_, *slot8_, *view_update_, *viewport_, *camera_, *find_, *apply_,
      *cursor_, *release_objects_, *refresh_, *flag8_, *draw_, *item_delete_;
  // The -1 shows that no draw has taken place, as neither a paused nor a running rate in these
  // tests is negative.
  float rate_at_draw_ = -1.0f;
};

TEST_F(FrameTest, WithoutAPackageOnlyTheCameraIsSet) {
  st32(kViewer + V::kViewerKey, 0xFFFFFFFF);
  // An arbitrary bit pattern, to show that the word is copied and not converted.
  st32(kViewer + F::kViewFloats, 0x11111111);
  std::vector<float> rect;
  viewport_->does([&rect](GuestContext&, const FakeCall& k) {
    // The rectangle is a temporary of the frame, so its floats are copied out while the call is
    // still running.
    rect = {ldf32(k.args[0]), ldf32(k.args[0] + 4), ldf32(k.args[0] + 8), ldf32(k.args[0] + 12)};
  });
  EXPECT_EQ(frame(), 1);
  uint32_t view = kViewer + V::kViewMember;
  EXPECT_EQ(ld16(view + 112), 400u);
  EXPECT_EQ(ld16(view + 114), 400u);
  EXPECT_EQ(ld32(view + 104), 0x11111111u);
  ASSERT_EQ(viewport_->count(), 1u);
  EXPECT_EQ(rect, (std::vector<float>{0, 16, 640, 464}));
  EXPECT_EQ(viewport_->call(0).arg_f32(1), 45.0f);
  EXPECT_EQ(view_update_->count(), 1u);
  EXPECT_EQ(ldf32(guest_data::WorldMatrix + 48), 7.0f);  // view matrix x base matrix
  EXPECT_EQ(ld8(guest_data::DrawMatrixDirty), 1u);
  EXPECT_EQ(slot8_->count(), 1u);
  EXPECT_EQ(camera_->call(0).args[0], view);
  EXPECT_EQ(find_->count(), 0u);
  EXPECT_EQ(slot6_->count(), 0u);
  // An unloaded package ends the frame there too.
  st32(kViewer + V::kViewerKey, 0x01000001);
  // The lookup now succeeds, but the package has no data. The count of slot 6 must still be 0
  // after this second frame.
  st32(kFile + PackageFile::kDataPackage, 0);
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(slot6_->count(), 0u);
}

TEST_F(FrameTest, ANewIndexRebuildsThePreview) {
  st32(kViewer + V::kPreviewItem, kItem);
  // A negative index checks the clamp: the shown index becomes 0, while the page index must keep
  // -2.
  st32(kViewer + V::kPageIndex, static_cast<uint32_t>(-2));
  st32(kViewer + V::kShownIndex, 3);
  stf32(kViewer + V::kPreviewParamA, 4.0f);
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(ld32(guest_data::CurrentPackageRoot), kDp);
  EXPECT_EQ(slot6_->count(), 1u);
  EXPECT_EQ(ld32(guest_data::PreviewParamLimitA), 100u);
  EXPECT_EQ(ld32(guest_data::PreviewParamLimitB), 100u);
  EXPECT_EQ(item_delete_->count(), 1u);
  EXPECT_EQ(ld32(kViewer + V::kPreviewItem), 0u);
  EXPECT_EQ(ld32(kViewer + V::kShownIndex), 0u);
  EXPECT_EQ(lds32(kViewer + V::kPageIndex), -2);
  EXPECT_EQ(ldf32(kViewer + V::kPreviewParamA), 0.0f);
  EXPECT_EQ(refresh_->call(0).ecx, kDp);
  EXPECT_EQ(release_objects_->count(), 1u);
  EXPECT_EQ(cursor_->call(0).args[1], 23u);  // rows - 7
  // The title's early end when the previous shown index was 0x4000.
  st32(kViewer + V::kPageIndex, 5);
  st32(kViewer + V::kShownIndex, 0x4000);
  // The index has changed from 0x4000 to 5, so AL is 0. The cursor count stays at the 1 of the
  // first frame, because the early end comes before the cursor is set.
  EXPECT_EQ(frame(), 0);
  EXPECT_EQ(cursor_->count(), 1u);
}

TEST_F(FrameTest, ThePageOfTheKindRuns) {
  // The page pops its one argument, the package, and gets the viewer in ecx.
  auto& page = fake(guest_addr::PackageViewer_Page164, "Page164").pops(4);
  st32(kViewer + V::kPageKind, 0x8000);
  frame();
  ASSERT_EQ(page.count(), 1u);
  EXPECT_EQ(page.call(0).ecx, kViewer);
  EXPECT_EQ(page.call(0).args[0], kFile);
}

TEST_F(FrameTest, PathConsoleShowsTheLastPathPart) {
  static constexpr uint32_t kConsole = 0x3700000, kPath = 0x3710000;
  // The delimiters are read from guest memory, so they must be written there. Both kinds of slash
  // are listed, and the path below uses the backslash.
  guest_write_string(guest_data::TextPathDelimiters, "\\/");
  guest_write_string(kPath, "d:\\data\\forest.pkg");
  st32(kFile + PackageObject::kFileWord, kPath);
  st32(kViewer + V::kPathConsole, kConsole);
  st32(kDp + DataPackage::kKey, 0x01000042);
  auto& clear = fake(guest_addr::Console_Clear, "Clear");
  std::vector<std::string> printed;
  fake(guest_addr::Console_Printf, "Printf").does([&printed](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(k.args[0], kConsole);
    // The two lines are told apart by their format: for the name line the text itself is kept, for
    // the other just a marker.
    printed.push_back(k.args[1] == guest_data::TextInfoName ? guest_string(k.args[2]) : "id");
  });
  auto& name = fake(guest_addr::Global42585c_Get, "IdName").returns(0);
  frame();
  EXPECT_EQ(clear.call(0).ecx, kConsole);
  // The first cursor call belongs to the path console; the one for the viewer's own console
  // follows it.
  EXPECT_EQ(cursor_->call(0).ecx, kConsole);
  EXPECT_EQ(printed, (std::vector<std::string>{"forest.pkg", "id"}));
  EXPECT_EQ(name.call(0).args[0], 0x01000042u);
}

TEST_F(FrameTest, PreviewIsPausedLitAndDrawn) {
  st32(kViewer + V::kPreviewItem, kItem);
  st32(kViewer + V::kPageKind, 0x2000);
  fake(guest_addr::PackageViewer_Page108, "Page108").pops(4);
  st8(kViewer + V::kPaused, 1);
  st8(kViewer + V::kLighting, 1);
  stf32(kItem + F::kItemRate, 2.0f);
  stf32(kViewer + V::kPreviewParamA, 2.5f);
  stf32(kViewer + V::kPreviewParamB, 0.0f);
  // Bit 12 starts set and bit 11 clear, so one frame shows both directions: parameter A above zero
  // sets its bit, and parameter B at zero clears the other.
  st16(kItem + F::kItemFlags, 1u << 12);
  EXPECT_EQ(frame(), 1);
  EXPECT_EQ(rate_at_draw_, 0.0f);                // held while paused
  EXPECT_EQ(ldf32(kItem + F::kItemRate), 2.0f);  // and restored
  ASSERT_EQ(draw_->count(), 1u);
  EXPECT_EQ(draw_->call(0).args[0], kViewer + V::kViewMatrix);
  EXPECT_EQ(draw_->call(0).args[1], kViewer + V::kRenderParams);
  // Once before the index check and once more after the lights have been written.
  EXPECT_EQ(apply_->count(), 2u);
  // Frame pair 1 was 2 (2.5 to even), 3 and (0.5 x 256) while drawn; reset after.
  EXPECT_EQ(ld16(kItem + F::kItemPair1), 0u);
  EXPECT_EQ(ld16(kItem + F::kItemPair1 + 2), 1u);
  // Pair 2 is not reset after the draw. It reads 0 and 1 because parameter B is 0, which makes n =
  // 0 and n + 1 = 1.
  EXPECT_EQ(ld16(kItem + F::kItemPair2), 0u);
  EXPECT_EQ(ld16(kItem + F::kItemPair2 + 2), 1u);
  EXPECT_EQ(ld16(kItem + F::kItemFlags), 1u << 11);  // pair 1 shown, pair 2 not
  EXPECT_EQ(ld8(kItem + F::kItemTransform) & 3, 3);
  EXPECT_EQ(ldf32(kItem + F::kItemScale + 12), 1.0f);
  // The lights: three (0, 0, 1, 0) directions, colours (0.75, 0.75, 0.75, 1), the ambient.
  uint32_t lights = kViewer + V::kLightBlock;
  // Directions take 16 bytes each from +0, so +32 is the third one. The colours follow from +48,
  // which puts the third at +80, and the ambient comes after them at +96.
  EXPECT_EQ(floats_at(lights + 32, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(floats_at(lights + 80, 4), (std::vector<float>{0.75f, 0.75f, 0.75f, 1}));
  EXPECT_EQ(floats_at(lights + 96, 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 0}));
  // The params hold the light block's address at +16 and the flags at +24, where bit 0x40 says
  // that the lights are used.
  EXPECT_EQ(ld32(kViewer + V::kRenderParams + 16), lights);
  EXPECT_EQ(ld16(kViewer + V::kRenderParams + 24) & 0x40, 0x40);
}

TEST_F(FrameTest, PairsWhileDrawn) {
  st32(kViewer + V::kPreviewItem, kItem);
  stf32(kViewer + V::kPreviewParamA, 2.5f);
  stf32(kViewer + V::kPreviewParamB, 3.25f);
  // The checks sit in the draw fake because pair 1 is reset before the frame returns. 2.5 gives 2,
  // 3 and 0.5 x 256 = 128; 3.25 gives 3, 4 and 0.25 x 256 = 64. 0x1800 is bits 11 and 12 together.
  draw_->does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(ld16(k.ecx + F::kItemPair1), 2u);
    EXPECT_EQ(ld16(k.ecx + F::kItemPair1 + 2), 3u);
    EXPECT_EQ(ld8(k.ecx + F::kItemFraction1), 128u);
    EXPECT_EQ(ld16(k.ecx + F::kItemPair2), 3u);
    EXPECT_EQ(ld8(k.ecx + F::kItemFraction2), 64u);
    EXPECT_EQ(ld16(k.ecx + F::kItemFlags) & 0x1800, 0x1800);
  });
  frame();
  // Without this the test would pass even if the draw, and every check in it, were skipped.
  EXPECT_EQ(draw_->count(), 1u);
}

// (p - n) x the fraction scale stays on the x87 stack for the conversion. With a scale of 100,
// worked out with exact fractions: 2.26f and 3.26f leave 0.25999999 each, x 100 = 25.999999 at 53
// bits (25) and 26 once rounded to 24 bits.
TEST_F(FrameTest, PairFractionsAtEachPrecision) {
  st32(kViewer + V::kPreviewItem, kItem);
  stf32(guest_data::Float_2F61A4, 100.0f);
  // The bit patterns of 2.26f and 3.26f, written as words so that the inputs are exact.
  st32(kViewer + V::kPreviewParamA, 0x4010A3D7);
  st32(kViewer + V::kPreviewParamB, 0x4050A3D7);
  std::vector<uint32_t> seen;
  draw_->does([&](GuestContext&, const FakeCall& k) {
    seen.push_back(ld8(k.ecx + F::kItemFraction1));
    seen.push_back(ld8(k.ecx + F::kItemFraction2));
  });
  // The two control words differ in their precision bits: 0x007F selects 24-bit results. Both
  // round to nearest, so n is 2 and 3 in each frame.
  for (uint32_t cw : {0x037Fu, 0x007Fu}) {
    c.g_fpu_cw = cw;
    frame();
  }
  // Each frame adds the two fractions in turn, so the first two values belong to the wider
  // precision and the last two to 24 bits.
  EXPECT_EQ(seen, (std::vector<uint32_t>{25, 25, 26, 26}));
}

TEST_F(FrameTest, TimePageHoldsOrTracksTheTime) {
  st32(kViewer + V::kPreviewItem, kItem);
  st32(kViewer + V::kPageKind, 0x3000);
  fake(guest_addr::PackageViewer_Page124, "Page124").pops(4);
  fake(guest_addr::ModelItem_GetFloat252, "Time").returns_st0(8.5);
  auto& apply_time = fake(guest_addr::ModelItem_ApplyIfResolved, "ApplyTime").pops(4);
  stf32(kItem + F::kItemRate, 1.5f);
  // This frame is not paused, so the time is read into kHeldTime and nothing is applied to the
  // item.
  frame();
  EXPECT_EQ(ldf32(kViewer + V::kHeldTime), 8.5f);
  EXPECT_EQ(apply_time.count(), 0u);
  st8(kViewer + V::kPaused, 1);
  frame();
  ASSERT_EQ(apply_time.count(), 1u);
  // The 8.5 comes from the previous frame: while paused the stored time is used and the item is
  // not asked again.
  EXPECT_EQ(apply_time.call(0).arg_f32(0), 8.5f);
  EXPECT_EQ(rate_at_draw_, 0.0f);
  EXPECT_EQ(ldf32(kItem + F::kItemRate), 1.5f);
}

TEST_F(FrameTest, MotionMovesAndTurnsThePreview) {
  st32(kViewer + V::kPreviewItem, kItem);
  st32(kViewer + V::kPageKind, 0x2000);
  fake(guest_addr::PackageViewer_Page108, "Page108").pops(4);
  st8(kViewer + V::kMotion, 1);
  put_floats(kItem + PreviewItem::kPosition, {1, 2, 3, 1});
  put_floats(kItem + PreviewItem::kRotation, {0, 0, 0, 1});
  auto& query = fake(guest_addr::AnimatedModel_QueryMotion, "Query")
                    .pops(12)
                    .does([](GuestContext&, const FakeCall& k) {
                      // The first four floats are the translation, the last four the quaternion
                      // (0, 0.5, 0, 0.5).
                      put_floats_at(k.args[0], {0.5f, 0, -1, 0, 0, 0.5f, 0, 0.5f});
                    });
  // The output matrix is passed in ecx. An identity leaves the translation unturned, so the sums
  // below can be read off directly.
  fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([](GuestContext&, const FakeCall& k) {
    identity(k.ecx);
  });
  auto& position = fake(guest_addr::SceneObject_SetPosition, "SetPosition")
                       .pops(4)
                       .does([](GuestContext&, const FakeCall& k) {
                         // 1 + 0.5 = 1.5 and 3 - 1 = 2. The motion's w is 0, so the position's w
                         // stays 1.
                         EXPECT_EQ(ldf32(k.args[0]), 1.5f);
                         EXPECT_EQ(ldf32(k.args[0] + 8), 2.0f);
                         EXPECT_EQ(ldf32(k.args[0] + 12), 1.0f);
                       });
  frame();
  EXPECT_EQ(query.call(0).args[1], 3u);
  EXPECT_EQ(query.call(0).args[2], 7u);
  EXPECT_EQ(position.count(), 1u);
  // The starting rotation is the identity, so the product equals the motion's quaternion. It is
  // not brought to unit length.
  EXPECT_EQ(floats_at(kItem + PreviewItem::kRotation, 4), (std::vector<float>{0, 0.5f, 0, 0.5f}));
}

// The rotation times the motion's quaternion: each component's products and sums stay on the x87
// stack until it is stored. q = (0.3, -0.5, 0.7, 0.41), motion (0.13, 0.29, -0.61, 0.77), worked
// out with exact fractions: y and w differ between the double steps and the 24-bit steps.
TEST_F(FrameTest, PreviewMotionRotationAtEachPrecision) {
  st32(kViewer + V::kPreviewItem, kItem);
  st32(kViewer + V::kPageKind, 0x2000);
  fake(guest_addr::PackageViewer_Page108, "Page108").pops(4);
  st8(kViewer + V::kMotion, 1);
  fake(guest_addr::AnimatedModel_QueryMotion, "Query")
      .pops(12)
      .does([](GuestContext&, const FakeCall& k) {
        // The translation is all zero, so only the quaternion at +16 matters in this test.
        put_floats_at(k.args[0], {0, 0, 0, 0, 0.13f, 0.29f, -0.61f, 0.77f});
      });
  fake(guest_addr::QuatToMatrix, "QuatToMatrix").pops(4).does([](GuestContext&, const FakeCall& k) {
    identity(k.ecx);
  });
  fake(guest_addr::SceneObject_SetPosition, "SetPosition").pops(4);
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> rotation;
  };
  const Case cases[] = {
      {0x037F, {0x3EC5C91E, 0x3C016F0D, 0x3EE1BDA4, 0x3F594467}},
      {0x007F, {0x3EC5C91E, 0x3C016F10, 0x3EE1BDA4, 0x3F594468}},
  };
  for (const Case& k : cases) {
    // The frame overwrites the rotation with the product, so the start value has to be written
    // again for each case.
    put_floats(kItem + PreviewItem::kRotation, {0.3f, -0.5f, 0.7f, 0.41f});
    c.g_fpu_cw = k.cw;
    frame();
    std::vector<uint32_t> got;
    // Compared as bit patterns, because a difference in the last place is exactly what this test
    // is about.
    for (float f : floats_at(kItem + PreviewItem::kRotation, 4)) got.push_back(bits(f));
    EXPECT_EQ(got, k.rotation) << std::hex << k.cw;
  }
}

}  // namespace package_viewer_frame_test
