#include <utility>
#include <vector>

#include "title/engine/core/pad_manager.h"
#include "title/engine/data_packages/data_package_testing.h"
#include "title/engine/data_packages/package_viewer.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace package_viewer_view_test {

constexpr uint32_t kViewer = 0x3200000;
constexpr uint32_t kPad = 0x3300000;
constexpr uint32_t kPointer = 0x3310000;

namespace V = PackageViewer;

std::vector<float> floats_of(uint32_t at) {
  return {ldf32(at), ldf32(at + 4), ldf32(at + 8)};
}

void identity(uint32_t m) {
  for (uint32_t i = 0; i < 16; ++i) stf32(m + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
}

class ViewControlTest : public DataPackageFixture {
 protected:
  void SetUp() override {
    DataPackageFixture::SetUp();
    on_renderer_ = &fake(guest_addr::Window_IsInRendererTree, "HasItem").does(
        [this](GuestContext& g, const FakeCall&) { g.set_al(on_ ? 1 : 0); });
    rotation_ = &fake(guest_addr::BuildRotationMatrix, "Rotation").pops(8).does([](GuestContext&, const FakeCall& k) {
      identity(k.ecx);
    });
    fake(guest_addr::Matrix4_Inverse3x3, "InverseAffine").pops(4).does([](GuestContext&, const FakeCall& k) {
      identity(k.args[0]);
    });
    fake(guest_addr::Matrix4_Inverse, "Inverse").pops(4).does([](GuestContext&, const FakeCall& k) {
      identity(k.args[0]);
    });
    debug_ = &fake(guest_addr::Debug_Printf, "DebugPrintf");
    st32(guest_data::PadManagerObject, kPad);
    st32(guest_data::PointerInputObject, kPointer);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatHalf, 0.5f);
    stf32(guest_data::Float_2FD964, 4.0f);
    stf32(guest_data::FloatDegreesToRadians, 0.25f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::Float_2F6B50, 3.0f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::Float_2FF594, 0.25f);
    stf32(guest_data::Float_3384E4, 2.0f);
    stf32(guest_data::Float_311A64, 4.0f);
    stf32(guest_data::Float_2F4CD0, 3.0f);
    stf32(guest_data::Float_315084, 1.0f);
    identity(guest_data::ViewMatrix);
    identity(guest_data::AuxMatrixB);
    for (uint32_t m : {V::kMatrix1, V::kMatrix2, V::kViewMatrix}) identity(kViewer + m);
    st32(kViewer + ViewerPage::kWindowWidth, 640);
    st32(kViewer + ViewerPage::kWindowHeight, 480);
    st32(kViewer + V::kPageKind, 0x1000);
    put_floats(kViewer + V::kViewMember + ViewerViewMember::kEye, {0, 1, -5, 1});
    put_floats(kViewer + V::kViewMember + ViewerViewMember::kTarget, {0, 1, 0, 1});
  }
  void control() {
    c.g_eax = 0;
    EXPECT_EQ(call_this(PackageViewer_ControlView, kViewer), 0);
    EXPECT_EQ(c.g_eax, 1u);
  }
  void pad(uint32_t held, std::vector<float> sticks = {0, 0, 0, 0}) {
    st32(kPad + PadManagerBase::kHeld, held);
    put_floats(kPad + PadManagerBase::kAnalog, {sticks[0], sticks[1], sticks[2], sticks[3]});
  }
  std::vector<float> row(uint32_t m, uint32_t r) { return floats_at(kViewer + m + 16 * r, 4); }
  bool on_ = true;
  FakeGuestFunction *on_renderer_, *rotation_, *debug_;
};

TEST_F(ViewControlTest, OffTheRendererOnlyTheViewMatrixAndMotionChange) {
  on_ = false;
  put_floats(kViewer + V::kMatrix1 + 48, {5, 6, 7, 1});
  st32(kViewer + V::kPointerMotionX, 30);
  st32(kViewer + V::kPointerMotionY, 40);
  pad(1u << 22, {1, 1, 1, 1});
  st32(kViewer + V::kPageIndex, 3);
  control();
  EXPECT_EQ(row(V::kViewMatrix, 3), (std::vector<float>{5, 6, 7, 1}));  // rotation x model
  EXPECT_EQ(ld32(kViewer + V::kPointerMotionX), 0u);
  EXPECT_EQ(ld32(kViewer + V::kPointerMotionY), 0u);
  EXPECT_EQ(ld32(kViewer + V::kPageIndex), 3u);
  EXPECT_EQ(row(V::kMatrix1, 3), (std::vector<float>{5, 6, 7, 1}));
}

TEST_F(ViewControlTest, ImageScaleStaysInsideItsLimits) {
  st32(kViewer + V::kPageKind, 0x7000);
  pad(0);
  stf32(kViewer + V::kImageScale, 3.25f);
  st8(kViewer + V::kZoomRequestA, 1);
  st8(kViewer + V::kZoomRequestB, 1);  // both: up only
  control();
  EXPECT_EQ(ldf32(kViewer + V::kImageScale), 3.75f);
  control();
  EXPECT_EQ(ldf32(kViewer + V::kImageScale), 4.0f);
  st8(kViewer + V::kZoomRequestA, 0);
  stf32(kViewer + V::kImageScale, 1.25f);
  control();
  EXPECT_EQ(ldf32(kViewer + V::kImageScale), 1.0f);
}

// Held for one call: one step. Past the delay (3 calls) the steps grow with the square of the time.
TEST_F(ViewControlTest, EntryButtonsAutoRepeat) {
  st32(kViewer + V::kPageIndex, 100);
  pad(1u << 22);
  std::vector<int32_t> index;
  for (int frame = 0; frame < 6; ++frame) {
    control();
    index.push_back(lds32(kViewer + V::kPageIndex));
  }
  // h = 1: +1; h = 2, 3: nothing; h = 4: a = 1 (+1); h = 5: a = 1 + 4 = 5 (+4); h = 6: a = 14 (+9).
  EXPECT_EQ(index, (std::vector<int32_t>{101, 101, 101, 102, 106, 115}));
  pad(0);
  control();
  EXPECT_EQ(ldf32(kViewer + V::kRepeatFloats + 4), 0.0f);
  EXPECT_EQ(ldf32(kViewer + V::kRepeatFloats + 12), 0.0f);
  pad(1u << 20);
  control();
  EXPECT_EQ(lds32(kViewer + V::kPageIndex), 114);
}

// The repeat accumulator a + rate x (x x x), x = rate x (h - delay), keeps its steps on the x87
// stack until it is stored. Rate 0x3EDB8069, accumulator 0x402F9D98, hold 0x40E6FBDC (h = hold + 1,
// delay 3), worked out with exact fractions: 0x409C77AF at 53 bits (0x409C77B0 with x or the
// product stored as a float), 0x409C77B0 at 24; two steps either way.
TEST_F(ViewControlTest, RepeatAccumulatorAtEachPrecision) {
  st32(guest_data::Float_315084, 0x3EDB8069);
  pad(1u << 22);
  const std::pair<uint32_t, uint32_t> cases[] = {{0x037F, 0x409C77AF}, {0x007F, 0x409C77B0}};
  for (const auto& [cw, accumulator] : cases) {
    st32(kViewer + V::kPageIndex, 100);
    st32(kViewer + V::kRepeatFloats + 4, 0x40E6FBDC);
    st32(kViewer + V::kRepeatFloats + 12, 0x402F9D98);
    c.g_fpu_cw = cw;
    control();
    EXPECT_EQ(ld32(kViewer + V::kRepeatFloats + 12), accumulator) << std::hex << cw;
    EXPECT_EQ(lds32(kViewer + V::kPageIndex), 102);
  }
}

TEST_F(ViewControlTest, OrbitMovesAndTurnsThePreview) {
  pad(0x3, {2, 4, 3, 5});  // both step buttons held
  control();
  ASSERT_EQ(rotation_->count(), 1u);
  // dx = 2 x 0.5, dy = 4 x 0.25, dz = 1 x 0.25 + 1 x 0.5.
  EXPECT_EQ(row(V::kMatrix1, 3), (std::vector<float>{1.0f, 1.0f, 0.75f, 1.0f}));
  EXPECT_EQ(rotation_->call(0).args[1], 2u);
  // The angles as the rotation saw them: a0 = 5 x 2, a1 = 3 x 2.
  rotation_->does([](GuestContext&, const FakeCall& k) {
    EXPECT_EQ(floats_of(k.args[0]), (std::vector<float>{10.0f, 6.0f, 0.0f}));
    identity(k.ecx);
  });
  control();
  EXPECT_EQ(row(V::kMatrix1, 3), (std::vector<float>{2.0f, 2.0f, 1.5f, 1.0f}));
}

TEST_F(ViewControlTest, StepRequestsOnTheOrbitPages) {
  pad(0);
  st8(kViewer + V::kZoomRequestA, 1);
  st8(kViewer + V::kZoomRequestB, 1);
  control();
  // z1 = -eye.z through the identity model matrix: dz = +(z1 / eye.z) = -1.
  EXPECT_EQ(row(V::kMatrix1, 3)[2], -1.0f);
  // Only +1331: dz = -(z1 / eye.z) = +1.
  identity(kViewer + V::kMatrix1);
  st8(kViewer + V::kZoomRequestA, 0);
  control();
  EXPECT_EQ(row(V::kMatrix1, 3)[2], 1.0f);
}

TEST_F(ViewControlTest, PointerTurnSignsDifferBetweenOrbitAndCamera) {
  pad(0);
  st8(kViewer + V::kRotateRequest, 1);
  st32(kViewer + V::kPointerMotionX, 640);
  std::vector<float> seen;
  rotation_->does([&seen](GuestContext&, const FakeCall& k) {
    seen = floats_of(k.args[0]);
    identity(k.ecx);
  });
  control();
  EXPECT_EQ(seen, (std::vector<float>{0.0f, -45.0f, 0.0f}));  // a1 = 0.25 x -180
  st32(kViewer + V::kPageKind, 0x4000);
  st32(kViewer + V::kPointerMotionX, 640);
  control();
  EXPECT_EQ(seen, (std::vector<float>{-0.0f, 45.0f, 0.0f}));  // (-ry, rx): rx = 0.25 x 180
  // A window without size turns by nothing instead of dividing by zero.
  st32(kViewer + ViewerPage::kWindowWidth, 0);
  st32(kViewer + V::kPointerMotionX, 640);
  control();
  EXPECT_EQ(seen[1], 0.0f);
}

TEST_F(ViewControlTest, CameraPageFliesTheEyeAndKeepsTheTargetOffset) {
  st32(kViewer + V::kPageKind, 0x4000);
  pad(0, {1, 2, 0, 0});
  st8(kViewer + V::kViewMember + ViewerViewMember::kPrintFlags, 3);
  control();
  // move = (dx x 2, 0, dy x 3, 0) x identity with dx = 1, dy = 2.
  uint32_t eye = kViewer + V::kViewMember + ViewerViewMember::kEye;
  uint32_t target = kViewer + V::kViewMember + ViewerViewMember::kTarget;
  EXPECT_EQ(floats_at(eye, 4), (std::vector<float>{2, 1, 1, 1}));
  EXPECT_EQ(floats_at(target, 4), (std::vector<float>{2, 1, 6, 1}));  // eye + (target - eye)
  ASSERT_EQ(debug_->count(), 2u);
  EXPECT_EQ(debug_->call(0).args[1], guest_data::TextDebugEyeFormat);
  EXPECT_EQ(debug_->call(1).args[1], guest_data::TextDebugTargetFormat);
  EXPECT_EQ(row(V::kMatrix1, 3), (std::vector<float>{0, 0, 0, 1}));  // the model is not moved
}

TEST_F(ViewControlTest, DragMovesByThePointerAndRemembersIt) {
  pad(0);
  st8(kViewer + V::kDragRequest, 1);
  put_words(kPointer, {110, 95});
  st32(kViewer + V::kPointerX, 100);
  st32(kViewer + V::kPointerY, 100);
  control();
  // q1 - q0 = (10, -5) through identities; s = z of (0, 0, 5, 1) = 5.
  EXPECT_EQ(row(V::kMatrix1, 3), (std::vector<float>{50, -25, 0, 1}));
  EXPECT_EQ(ld32(kViewer + V::kPointerX), 110u);
  EXPECT_EQ(ld32(kViewer + V::kPointerY), 95u);
}

}  // namespace package_viewer_view_test
