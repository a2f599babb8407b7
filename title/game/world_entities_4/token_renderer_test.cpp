/*
 * Runs PieceRenderer_Draw against a small guest-memory scene and checks which items it draws and
 * at what scale. The fixture links one renderer to a list holding one piece and replaces the
 * camera, view, scale and draw calls with fakes. Each test then moves the piece or camera, changes
 * a field or a fake's answer, and makes the draw call. Results come back through what the fakes
 * record: the matrix of each draw, the marker's scale vector and the call counts. Field offsets
 * are written as raw numbers, so a change of layout has to be repeated here.
 */
#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_4.h"
#include "title/symbols/platform.h"

namespace piece_renderer_test {

constexpr uint32_t kRenderer = 0x500000;
constexpr uint32_t kList = 0x510000;
constexpr uint32_t kPiece = 0x520000;
constexpr uint32_t kMain = 0x530000;
constexpr uint32_t kMarker = 0x540000;
constexpr uint32_t kItemVt = 0x550000;
constexpr uint32_t kDraw = 0x551000;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x570000;
constexpr uint32_t kParent = 0x580000;

class RendererTest : public GuestTest {
 protected:
  FakeGuestFunction* draw_ = nullptr;
  FakeGuestFunction* view_ = nullptr;
  std::vector<std::vector<float>> matrices_;
  std::vector<float> marker_scale_;
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatThousandth, 0.01f);
    stf32(guest_data::Float_2FD954, 2.0f);
    stf32(guest_data::Float_2F7758, 0.25f);
    st32(guest_data::CameraOwnerPtr, kOwner);
    st32(kOwner + 1208, kCamera);
    put_floats(kCamera + 644, {0, 0, 0, 1});
    // Copies the 16 bytes at camera + 644 to the caller's buffer, so a test moves the camera by
    // writing that field.
    fake(guest_addr::Camera_GetVector644, "CamPos").pops(4).does([](GuestContext&, const FakeCall& k) {
      guest_copy(k.args[0], k.ecx + 644, 16);
    });
    fake(guest_addr::RenderParams_Combine, "Combine");
    view_ = &fake(guest_addr::Camera_UpdateDerivedView, "View").pops(8).returns(1);
    // The argument is a guest address, so the four floats are read during the call, before that
    // memory can change.
    fake(guest_addr::SceneObject_SetScale, "SetScale").pops(4).does([this](GuestContext&, const FakeCall& k) {
      marker_scale_ = floats_at(k.args[0], 4);
    });
    // The draw entry is the sixth slot. Main item and marker share this table, so the tests tell
    // them apart by the recorded ecx.
    put_vtable(kItemVt, {0, 0, 0, 0, 0, kDraw});
    draw_ = &fake(kDraw, "Draw").pops(12).does([this](GuestContext&, const FakeCall& k) {
      matrices_.push_back(floats_at(k.args[0], 16));
    });
    put_object(kMain, kItemVt);
    put_object(kMarker, kItemVt);
    st32(kRenderer + 308, kList);
    put_words(kList, {kPiece, kPiece});
    put_words(kPiece, {0, 0, kMain, 0});
    // Indices 0, 5, 10 and 15 get 1, which makes an identity matrix. Its last row starts at 16 +
    // 48 = 64, the address that at() overwrites with the position.
    for (int i = 0; i < 16; ++i) stf32(kPiece + 16 + 4 * i, (i % 5 == 0) ? 1.0f : 0.0f);
    // Near and far are compared with the squared distance: 100 is reached 10 units from the
    // camera, 300 at about 17.3.
    stf32(kRenderer + 312, 100.0f);
    stf32(kRenderer + 316, 300.0f);
    put_floats(kMain + 232, {0.75f, 1, 1, 1});
  }
  void at(float x, float y, float z, float w = 1.0f) { put_floats(kPiece + 64, {x, y, z, w}); }
  void at_distance(float d, float w = 1.0f) { at(d, 0, 0, w); }
};

// An empty call log is the strong part: with no camera, a span of 300 - 100 cut to 0, or no list,
// not even the camera position is fetched. The 8 is the stack bytes popped for the two arguments.
TEST_F(RendererTest, NothingWithoutCameraListOrSpan) {
  st32(kOwner + 1208, 0);
  EXPECT_EQ(call_this(PieceRenderer_Draw, kRenderer, 0u, kParent), 8);
  EXPECT_EQ(c.g_eax, 0u);
  st32(kOwner + 1208, kCamera);
  stf32(kRenderer + 316, 100.0f);
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  st32(kRenderer + 308, 0);
  stf32(kRenderer + 316, 300.0f);
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  EXPECT_TRUE(call_log().empty());
}

// The fade is 1 - (d2 - near) / span and replaces the item's scale when smaller. At d2 = 200 it is
// 1 - 100 / 200 = 0.5; a product with the item's 0.75 would give 0.375.
TEST_F(RendererTest, ScaleFadesBetweenNearAndFar) {
  struct Case {
    float x, y, z;
    bool drawn;
    float s;
  } cases[] = {
      {10, 0, 0, true, 0.75f},    // d2 = 100, at near: the item's own scale
      {10, 10, 0, true, 0.5f},    // d2 = 200: halfway
      {10, 10, 10, true, 0.001f}, // d2 = 300, at far: drawn; 0 is below the bound: 0.001
      {18, 0, 0, false, 0},       // beyond far
  };
  for (const Case& k : cases) {
    matrices_.clear();
    at(k.x, k.y, k.z, 7.0f);
    call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
    ASSERT_EQ(matrices_.size(), k.drawn ? 1u : 0u) << k.x;
    if (!k.drawn) continue;
    std::vector<float> m = matrices_[0];
    EXPECT_EQ(m[0], k.s) << k.x;
    EXPECT_EQ(m[10], k.s);
    EXPECT_EQ(m[15], 1.0f);  // w of the position row is 1 whatever P.w holds
    EXPECT_EQ((std::vector<float>{m[12], m[13], m[14]}), (std::vector<float>{k.x, k.y, k.z}));
  }
}

// The fade bit for bit: near 103.7 and far 271.3, the piece at (6.47, -2.27, 14.74) from the
// camera at the origin. The span's reciprocal, the squared distance and 1 - (d2 - near) / span stay
// on the x87 stack until the scale is stored. Worked out with exact fractions, each step rounded
// to 53 or 24 bits by the control word, the store to float.
TEST_F(RendererTest, ScaleFadeBitExact) {
  // The squared distance is about 264.28, so the fade is near 1 - 160.58 / 167.6 = 0.0419, well
  // under the item's 0.75.
  stf32(kRenderer + 312, 103.7f);
  stf32(kRenderer + 316, 271.3f);
  // Bits 8 and 9 of the control word choose the x87 precision. 0x007F clears them for 24-bit
  // steps, and the expected results then differ in their low bits.
  struct Case {
    uint16_t cw;
    uint32_t scale;
  } cases[] = {{0x037F, 0x3D2B874Cu}, {0x007F, 0x3D2B8730u}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    matrices_.clear();
    at(6.47f, -2.27f, 14.74f);
    call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
    ASSERT_EQ(matrices_.size(), 1u);
    EXPECT_EQ(bits(matrices_[0][0]), k.scale) << k.cw;
  }
}

// At this distance the fade would give about 0.5, so a result of 0.75 shows that flag 0x02
// bypasses it.
TEST_F(RendererTest, ScaleFlagUsesTheItemsOwnScale) {
  st8(kMain + 124, 0x02);
  at_distance(std::sqrt(200.0f));
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  ASSERT_EQ(matrices_.size(), 1u);
  EXPECT_EQ(matrices_[0][0], 0.75f);
}

TEST_F(RendererTest, MarkerScaledByHeightAndDrawnWithTheBindMatrix) {
  st32(kPiece + 12, kMarker);
  at(10, 1, 0);
  put_floats(kCamera + 644, {0, 1, 0, 1});  // d2 = 100: the main scale 0.75
  stf32(kMarker + 204, 0.0f);
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  ASSERT_EQ(draw_->calls().size(), 2u);
  EXPECT_EQ(draw_->call(1).ecx, kMarker);
  EXPECT_EQ(draw_->call(1).args[0], guest_data::AttachmentBindMatrix);
  EXPECT_EQ(draw_->call(1).args[1], draw_->call(0).args[1]);
  // a = 1 - 0.25 x 1 = 0.75, times the main scale 0.75.
  EXPECT_EQ(marker_scale_, (std::vector<float>{0.5625f, 0.5625f, 0.5625f, 1.0f}));
  // Below the marker or too high above it: no marker.
  stf32(kMarker + 204, 1.5f);
  // The marker at 1.5 lies above the piece at height 1. This call and the next add one main draw
  // apiece, which takes the count from 2 to 4.
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  stf32(kMarker + 204, -1.0f);  // h = 2: not below 2
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  EXPECT_EQ(draw_->calls().size(), 4u);
}

TEST_F(RendererTest, HiddenOrItemlessPiecesAreSkipped) {
  at_distance(10.0f);
  view_->returns(0);
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  EXPECT_TRUE(draw_->calls().empty());
  EXPECT_EQ(view_->call(0).ecx, kCamera);
  EXPECT_EQ(view_->call(0).arg_f32(1), 0.5f);
  view_->returns(1);
  st32(kPiece + 8, 0);
  // A marker is present while the main item is 0, so the empty draw list shows that a marker is
  // not drawn on its own.
  st32(kPiece + 12, kMarker);
  call_this(PieceRenderer_Draw, kRenderer, 0u, kParent);
  EXPECT_TRUE(draw_->calls().empty());
}

}  // namespace piece_renderer_test
