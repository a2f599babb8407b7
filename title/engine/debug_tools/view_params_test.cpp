/*
 * Runs the view-settings constructors, setters, getters and destructors on an object in guest
 * memory and checks what they leave behind. A test seeds fields at kView, starts the guest
 * function through call_this, then reads back fields, registers and the calls recorded by fakes of
 * title services. The number call_this returns is the count of argument bytes the function pops.
 * The image constants have to be in place before a constructor runs, so SetUp writes them first.
 */
#include "title/engine/debug_tools/view_params.h"

#include <bit>
#include <cmath>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/engine/renderer/texture_projector.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace view_params_test {

constexpr uint32_t kView = 0x500000;  // a view settings object of the test
constexpr uint32_t kRect = 0x500200;
constexpr uint32_t kHolder = 0x500300;

class ViewParamsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // The image constants, with the values the title holds for them.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatHundred, 100.0f);
    stf32(guest_data::FloatColourMax, 255.0f);
    stf32(guest_data::FloatFifty, 50.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::FloatThousandth, 0.001f);
    stf32(guest_data::Float_2F0D9C, 10.0f);
    stf32(guest_data::ScreenViewDefaultEyeZ, -7.0f);
    printf_ = &fake(guest_addr::Debug_Printf, "Debug_Printf");
  }
  FakeGuestFunction* printf_ = nullptr;
};

// Recomputes the expected focal distance with the same rounding steps as the guest code, because
// the viewport test compares exactly. The tangent is taken in double and rounded to float, and the
// rest stays in float. For height 480 and angle 1, tan 0.5 is about 0.5463, its reciprocal 1.8305,
// and the result about 439.3.
float focal(float height, float angle) {
  // height × (1 / tan(angle / 2)) / 2, in single precision.
  float t = static_cast<float>(std::tan(static_cast<double>(angle) * 0.5));
  // Dividing height by t directly would round once instead of twice and could differ in the last
  // bit, which the exact comparison would report.
  return height * (1.0f / t) * 0.5f;
}

TEST_F(ViewParamsTest, ScreenViewConstructorDefaults) {
  // The fill exposes a field the constructor skips: it would read back as 0xEE bytes, not as a
  // leftover zero that happens to match.
  guest_fill(kView, 0xEE, ScreenView::kSize);
  EXPECT_EQ(call_this(ScreenView_ctor, kView), 0);
  EXPECT_EQ(c.g_eax, kView);
  EXPECT_EQ(ld32(kView), guest_data::ScreenView_vtable);
  EXPECT_EQ(ldf32(kView + ViewParams::kDepthMin), 0.0f);
  EXPECT_EQ(ldf32(kView + ViewParams::kDepthMax), 1.0f);
  EXPECT_EQ(ld8(kView + ViewParams::kRendererFlag), 1u);
  EXPECT_EQ(ld32(kView + ViewParams::kNameHolder), 0u);
  EXPECT_EQ(ld32(kView + ViewParams::kDebugFlags), 0u);
  EXPECT_EQ(ld16(kView + ScreenView::kWord112), 200u);
  EXPECT_EQ(ld16(kView + ScreenView::kWord114), 200u);
  EXPECT_EQ(ld8(kView + ScreenView::kByte116), 0u);
  EXPECT_EQ(ld8(kView + ScreenView::kAspectCorrection), 1u);
  EXPECT_EQ(ld32(kView + ViewParams::kAngle), 0x3F860A92u);
  EXPECT_EQ(floats_at(kView + ViewParams::kViewport, 4), (std::vector<float>{0, 0, 100, 100}));
  EXPECT_EQ(floats_at(kView + ViewParams::kUp, 4), (std::vector<float>{0, 1, 0, 0}));
  EXPECT_EQ(floats_at(kView + ViewParams::kEye, 4), (std::vector<float>{0, 0, -7, 0}));
  EXPECT_EQ(floats_at(kView + ViewParams::kTarget, 4), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(ldf32(kView + ScreenView::kOffsetX), 50.0f);
  EXPECT_EQ(ldf32(kView + ScreenView::kOffsetY), 50.0f);
  EXPECT_EQ(ldf32(kView + ViewParams::kNear), 0.001f);
  EXPECT_EQ(ldf32(kView + ViewParams::kFar), 10.0f);
  // 100 × cot(30°) / 2 = 86.6025...
  EXPECT_NEAR(ldf32(kView + ViewParams::kFocalDistance), 86.60254f, 1e-3f);
  EXPECT_EQ(ld8(kView + ScreenView::kProjection), 0xEEu);  // the matrix is not touched
}

TEST_F(ViewParamsTest, CameraViewConstructorDefaults) {
  // The fill covers a whole ScreenView, 80 bytes more than the 104 of a CameraView, so a write
  // past the camera's end shows in the checks at +104 and +117.
  guest_fill(kView, 0xEE, ScreenView::kSize);
  EXPECT_EQ(call_this(CameraView_ctor, kView), 0);
  EXPECT_EQ(c.g_eax, kView);
  EXPECT_EQ(ld32(kView), guest_data::CameraView_vtable);
  EXPECT_EQ(ld8(kView + ViewParams::kRendererFlag), 1u);
  EXPECT_EQ(floats_at(kView + ViewParams::kViewport, 4), (std::vector<float>{0, 0, 255, 255}));
  EXPECT_EQ(floats_at(kView + ViewParams::kUp, 4), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_EQ(floats_at(kView + ViewParams::kEye, 4), (std::vector<float>{0, 5, 0, 0}));
  EXPECT_EQ(ldf32(kView + ViewParams::kDepthMax), 1.0f);
  EXPECT_EQ(ld32(kView + ScreenView::kOffsetX), 0xEEEEEEEEu);  // beyond the camera view
  EXPECT_EQ(ld8(kView + ScreenView::kAspectCorrection), 0xEEu);
}

TEST_F(ViewParamsTest, SetViewportStoresRectAngleAndFocalDistance) {
  struct Case {
    float height, angle;
  };
  // The rounds reuse one object without clearing it, so a height, angle or focal distance left
  // over from the previous round would fail.
  for (Case k : {Case{480.0f, 1.0f}, Case{100.0f, std::bit_cast<float>(0x3F860A92u)},
                 Case{1.0f, 2.5f}}) {
    put_floats(kRect, {1.0f, 2.0f, 640.0f, k.height});
    // Eight bytes are popped: the rectangle's address and the angle, passed by value as a float.
    EXPECT_EQ(call_this(ViewParams_SetViewport, kView, kRect, k.angle), 8);
    EXPECT_EQ(floats_at(kView + ViewParams::kViewport, 4),
              (std::vector<float>{1.0f, 2.0f, 640.0f, k.height}));
    EXPECT_EQ(ldf32(kView + ViewParams::kAngle), k.angle);
    EXPECT_EQ(ldf32(kView + ViewParams::kFocalDistance), focal(k.height, k.angle)) << k.angle;
  }
  EXPECT_EQ(printf_->count(), 0u);
  // Anchor: height 2 at 90 degrees: tan 45° = 1, so 2 × 1 × 0.5 = 1.
  put_floats(kRect, {0, 0, 0, 2.0f});
  call_this(ViewParams_SetViewport, kView, kRect, 1.5707964f);
  EXPECT_NEAR(ldf32(kView + ViewParams::kFocalDistance), 1.0f, 1e-6f);
}

// A tangent of 0 would make the reciprocal infinite, so in this case the setter has to store 0 as
// the focal distance.
TEST_F(ViewParamsTest, TangentEqualToTheConstantGivesNoFocalDistance) {
  put_floats(kRect, {0, 0, 100, 100});
  // The nonzero start value shows that 0 is really stored.
  stf32(kView + ViewParams::kFocalDistance, 9.0f);
  call_this(ViewParams_SetViewport, kView, kRect, 0.0f);  // tan 0 = 0, the constant
  EXPECT_EQ(ldf32(kView + ViewParams::kFocalDistance), 0.0f);
}

TEST_F(ViewParamsTest, SetViewportPrintsWhenItsDebugBitIsSet) {
  st32(kView + ViewParams::kDebugFlags, ViewParams::kDebugViewport);
  put_floats(kRect, {1.0f, 2.0f, 3.0f, 4.0f});
  call_this(ViewParams_SetViewport, kView, kRect, 0.5f);
  ASSERT_EQ(printf_->count(), 1u);
  const FakeCall& k = printf_->call(0);
  EXPECT_EQ(k.args[0], kView);
  EXPECT_EQ(k.args[1], guest_data::ViewParams_SetViewportFormat);
  double values[3];
  // A float passed through a variable argument list is widened to a double, which fills two 32-bit
  // argument words, low word first. Value i therefore sits in words 2 + 2i and 3 + 2i: x in 2 and
  // 3, y in 4 and 5, width in 6 and 7.
  for (int i = 0; i < 3; ++i) {
    values[i] = std::bit_cast<double>(uint64_t{k.args[2 + 2 * i]} |
                                      (uint64_t{k.args[3 + 2 * i]} << 32));
  }
  EXPECT_EQ(values[0], 1.0);
  EXPECT_EQ(values[1], 2.0);
  EXPECT_EQ(values[2], 3.0);
  EXPECT_EQ(k.ret, guest_addr::ViewParams_SetViewport + 1);
}

TEST_F(ViewParamsTest, DestructorReleasesAndFreesTheNameHolder) {
  auto& release = fake(guest_addr::RefString_Release, "Release");
  auto& mem_free = fake(guest_addr::MemFree, "MemFree");
  st32(kView + ViewParams::kNameHolder, kHolder);
  EXPECT_EQ(call_this(ViewParams_dtor, kView), 0);
  EXPECT_EQ(ld32(kView), guest_data::ViewParams_vtable);
  // The order matters: Release works on the holder, so the holder's memory may be freed only
  // afterwards.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Release", "MemFree"}));
  EXPECT_EQ(release.call(0).ecx, kHolder);
  EXPECT_EQ(mem_free.call(0).args[0], kHolder);
  // Clearing the pointer lets a second destructor run skip both calls, as the next step shows.
  EXPECT_EQ(ld32(kView + ViewParams::kNameHolder), 0u);
  // Unnamed: only the vtable.
  call_this(ViewParams_dtor, kView);
  EXPECT_EQ(call_log().size(), 2u);
}

TEST_F(ViewParamsTest, DestructorsSetTheirOwnVtableFirst) {
  struct Case {
    GuestFn dtor;
    uint32_t vtable;
  };
  for (Case k : {Case{Item33993c_dtor, guest_data::ScreenView_vtable},
                 Case{CameraView_dtor, guest_data::CameraView_vtable}}) {
    // With no name holder there is nothing to release, so this test needs no fakes for Release and
    // MemFree.
    st32(kView + ViewParams::kNameHolder, 0);
    EXPECT_EQ(call_this(k.dtor, kView), 0);
    EXPECT_EQ(ld32(kView), guest_data::ViewParams_vtable);  // then the base's
  }
}

TEST_F(ViewParamsTest, DeletingDestructors) {
  fake(guest_addr::RefString_Release, "Release");
  for (GuestFn fn : {ViewParams_DeletingDtor, ScreenView_DeletingDtor, CameraView_DeletingDtor}) {
    expect_deleting_dtor(fn, guest_addr::MemFree,
                         [] {
                           // The table pointer starts at 0, so finding the base table later proves
                           // that the destructor body ran.
                           st32(kView, 0);
                           st32(kView + ViewParams::kNameHolder, 0);
                           return kView;
                         },
                         [](uint32_t self, uint32_t) {
                           EXPECT_EQ(ld32(self), guest_data::ViewParams_vtable);
                         });
  }
}

TEST_F(ViewParamsTest, ApplyLookAtHandsThePointsToTheDisplayState) {
  auto& set_view = fake(guest_addr::TextureProjector_SetView, "SetView").pops(12);
  st8(kView + ViewParams::kRendererFlag, 0);
  // The byte starts at 1, so reading 0 afterwards proves that ApplyLookAt wrote it and did not
  // just leave it alone.
  st8(guest_data::TextureProjector + TextureProjector::kPerspective, 1);
  EXPECT_EQ(call_this(ViewParams_ApplyLookAt, kView), 0);
  EXPECT_EQ(ld8(guest_data::TextureProjector + TextureProjector::kPerspective), 0u);
  ASSERT_EQ(set_view.count(), 1u);
  EXPECT_EQ(set_view.call(0).ecx, guest_data::TextureProjector);
  EXPECT_EQ(set_view.call(0).args[0], kView + ViewParams::kEye);
  EXPECT_EQ(set_view.call(0).args[1], kView + ViewParams::kTarget);
  EXPECT_EQ(set_view.call(0).args[2], kView + ViewParams::kUp);
  EXPECT_EQ(printf_->count(), 0u);
  st32(kView + ViewParams::kDebugFlags, ViewParams::kDebugLookAt);
  call_this(ViewParams_ApplyLookAt, kView);
  ASSERT_EQ(printf_->count(), 1u);
  EXPECT_EQ(printf_->call(0).args[1], guest_data::ViewParams_ApplyLookAtFormat);
  // The print comes before the hand-over, so SetView is still the last entry in the log.
  EXPECT_EQ(call_log().back(), "SetView");
}

TEST_F(ViewParamsTest, GettersAnswerTheViewportAndTheAngle) {
  stf32(kView + 24, 0.75f);  // the field-of-view angle at +24
  EXPECT_EQ(call_this(Item_GetFloat24, kView), 0);
  EXPECT_EQ(c.fpop(), 0.75);
  call_this(ViewParams_GetViewport, kView);
  // The caller gets an address inside the object, not a copy of the rectangle.
  EXPECT_EQ(c.g_eax, kView + 4);  // the viewport at +4
}

}  // namespace view_params_test
