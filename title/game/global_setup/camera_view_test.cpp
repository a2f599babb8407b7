/*
 * Checks the owner's two view updates by filling guest memory, calling the function and reading
 * back the records and the arguments its callees received. The fixture builds an owner with two
 * view records and supplies the float constants, which the code reads from guest memory and which
 * a test can therefore change. Matrices and rectangles are passed by address, so the fakes write
 * inputs through those pointers or copy results out during the call. Two tests compare raw float
 * bits under two x87 control words, which pins the order and the rounding of the arithmetic.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/global_setup/camera_holder.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace camera_view_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kRecordVtable = 0x520000;
constexpr uint32_t kRecordSlots = 0x620000;
constexpr uint32_t kSettings = 0x530000;
constexpr uint32_t kRenderer = 0x540000;
constexpr uint32_t kHeapA = 0x550000;
constexpr uint32_t kHeapB = 0x551000;

class CameraViewTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Only two slots are needed: the updates call slot 1 of a record, which lands on the fake at
    // kRecordSlots + 16.
    put_vtable(kRecordVtable, {kRecordSlots, kRecordSlots + 16});
    put_object(kOwner + 1008, kRecordVtable);
    put_object(kOwner + 1252, kRecordVtable);
    refreshed = &fake(kRecordSlots + 16, "Refreshed");
    st32(guest_data::CameraOwnerPtr, kOwner);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    // Each update reads its own minimum length: this one serves the first record's view, the next
    // one the offset view.
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::NormaliseMinLength, 0.001f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::Float_2F0790, 0.5f);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::RendererObject, kRenderer);
    st32(guest_data::HeapTable, kHeapA);
    st32(guest_data::HeapTableSlot1, kHeapB);
  }
  FakeGuestFunction* refreshed = nullptr;
};

TEST_F(CameraViewTest, WithoutACameraTheFirstRecordIsParkedAndTheViewSubmitted) {
  fake(guest_addr::ScreenOwner_UpdateAttached, "UpdateSequences");
  fake(guest_addr::Matrix4_Transpose, "Transpose")
      .pops(4)
      .does([](GuestContext&, const FakeCall& k) {
        // An identity matrix: every fifth word is on the diagonal. The third row is then (0, 0,
        // 1), already of unit length.
        for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
      });
  std::vector<float> row3;
  auto& submit = fake(guest_addr::TextConsole_UpdateInstance, "Submit").pops(8).returns(1);
  // Row 3 starts at byte 48 of the matrix. It is copied during the call because the matrix lives
  // in a guest local that ends with the update.
  submit.does([&](GuestContext&, const FakeCall& k) { row3 = floats_at(k.args[1] + 48, 4); });
  fake(guest_addr::AssetManager_AgePointMarkers, "Age");
  fake(guest_addr::CopyVector56, "Rect").pops(4).does([](GuestContext&, const FakeCall& k) {
    st32(k.args[0] + 4, 50);  // row 50 / 12 = 4
  });
  std::vector<uint32_t> cursor_rows;
  fake(guest_addr::Console_SetCursor, "Cursor").pops(8).does([&](GuestContext&, const FakeCall& k) {
    cursor_rows.push_back(k.args[1]);
  });
  auto& print = fake(guest_addr::Console_Printf, "Printf");
  st8(kSettings + 68, 1);
  st8(kSettings + 69, 1);
  // Shifted right by 20 these give 3 and 10, the values expected in the two prints.
  st32(kHeapA + 104, 0x00300000);
  st32(kHeapB + 104, 0x00A00000);
  st32(kOwner + CameraOwner::kCurrent, 0);
  put_floats(kOwner + 104, {2.5f, 3.5f});
  EXPECT_EQ(call_this(CameraOwner_UpdateView, kOwner), 0);
  EXPECT_EQ(c.g_eax, 1u);
  uint32_t a = kOwner + 1008;
  EXPECT_EQ(floats_at(a + 28, 4), (std::vector<float>{9999999.0f, 9999999.0f, 9999999.0f, 1.0f}));
  // The raw bits of 999999.0f; the next line does the same for 9999999.0f, so the parked values
  // are checked exactly.
  EXPECT_EQ(ld32(a + 44), 0x497423F0u);
  EXPECT_EQ(ld32(a + 28), 0x4B18967Fu);
  EXPECT_EQ(floats_at(a + 104, 2), (std::vector<float>{2.5f, 3.5f}));
  EXPECT_EQ(ld16(a + 112), 0x7FFu);
  EXPECT_EQ(ld16(a + 114), 0x7FFu);
  EXPECT_EQ(refreshed->calls().size(), 1u);
  EXPECT_EQ(submit.calls()[0].args[0], a);
  // The parked eye plus the unit z row: 9999999 + 1 = 10000000 in z, with x and y unchanged.
  EXPECT_EQ(row3, (std::vector<float>{9999999.0f, 9999999.0f, 10000000.0f, 1.0f}));
  // Row 4 comes from 50 / 12, and the second line moves one row down because the first was
  // printed.
  EXPECT_EQ(cursor_rows, (std::vector<uint32_t>{4, 5}));
  ASSERT_EQ(print.calls().size(), 2u);
  EXPECT_EQ(print.calls()[0].args[2], 3u);
  EXPECT_EQ(print.calls()[1].args[2], 10u);
}

// The view direction's squared length, root and reciprocal stay on the x87 stack for the unit
// vector, and so do its components for the sums with the eye: the third row (0.558, 0.4546,
// -0.6303) from the eye (-1.865, -0.5001, 1.4599). Worked out with exact fractions, each step
// rounded to 53 or 24 bits and the stores to float.
TEST_F(CameraViewTest, ViewRowBitExact) {
  fake(guest_addr::ScreenOwner_UpdateAttached, "UpdateSequences");
  fake(guest_addr::Matrix4_Transpose, "Transpose").pops(4).does([this](GuestContext&, const FakeCall& k) {
    for (uint32_t i = 0; i < 16; ++i) stf32(k.args[0] + 4 * i, 0.0f);
    put_floats(k.args[0] + 32, {0.558f, 0.4546f, -0.6303f, 0.0f});
  });
  std::vector<float> row3;
  fake(guest_addr::TextConsole_UpdateInstance, "Submit").pops(8).returns(1).does(
      [&](GuestContext&, const FakeCall& k) { row3 = floats_at(k.args[1] + 48, 3); });
  fake(guest_addr::AssetManager_AgePointMarkers, "Age");
  fake(guest_addr::CopyVector56, "Rect").pops(4);
  st8(kSettings + 68, 0);
  st8(kSettings + 69, 0);
  // A nonzero current camera keeps the update from parking the eye, so the values set below
  // survive both rounds.
  st32(kOwner + CameraOwner::kCurrent, 0x560000);
  put_floats(kOwner + 1008 + 28, {-1.865f, -0.5001f, 1.4599f, 1.0f});
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> row;
  };
  // The y sum nearly cancels: -0.5001 + 0.47517 leaves about -0.0249. A last-bit change in the
  // unit component near 0.475 is therefore worth 16 last-bit steps in the result, hence 3ED0
  // against 3EC0.
  const Case cases[] = {{0x037F, {0xBFA41085u, 0xBCCC3ED0u, 0x3F4D13C7u}},
                        {0x007F, {0xBFA41084u, 0xBCCC3EC0u, 0x3F4D13C6u}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(CameraOwner_UpdateView, kOwner), 0);
    std::vector<uint32_t> got;
    for (float f : row3) got.push_back(bits(f));
    EXPECT_EQ(got, k.row) << k.cw;
  }
}

struct OffsetCase {
  // Written over FloatZero, the bound that the squared length must reach before the direction is
  // scaled.
  float c0;
  float eye[4], target[4];
  float p[4];
};

TEST_F(CameraViewTest, TheSecondRecordFollowsTheFirstRecordsHorizontalDirection) {
  const OffsetCase cases[] = {
      // s below c0: H = (D.x, 0, D.z, D.w) unscaled
      {1e30f, {1, 2, 3, 1}, {2, 5, 7, 1}, {11, -8, 43, 1}},
      // D = (3, 9, 4, 0): length 5 without y, H = (0.6, 0, 0.8, 0)
      {0.0f, {1, 2, 3, 1}, {4, 11, 7, 1}, {7, -8, 11, 1}},
  };
  fake(guest_addr::AssetManager_DrawGroupTwo, "ViewPass");
  for (const OffsetCase& k : cases) {
    stf32(guest_data::FloatZero, k.c0);
    put_floats(kOwner + 1008 + 28, {k.eye[0], k.eye[1], k.eye[2], k.eye[3]});
    put_floats(kOwner + 1008 + 44, {k.target[0], k.target[1], k.target[2], k.target[3]});
    st8(guest_data::AssetManager + 101, 0x10);
    // The odd ECX value shows that the function finds the records through CameraOwnerPtr alone.
    EXPECT_EQ(call_this(CameraOwner_UpdateOffsetView, 0xDEADu), 0);
    uint32_t b = kOwner + 1252;
    EXPECT_EQ(floats_at(b + 44, 4), (std::vector<float>{k.p[0], k.p[1], k.p[2], k.p[3]}));
    // The eye sits at the target's position raised by the 0.5 the fixture stores in Float_2F0790.
    EXPECT_EQ(floats_at(b + 28, 4), (std::vector<float>{k.p[0], k.p[1] + 0.5f, k.p[2], k.p[3]}));
    // The starting 0x10 must survive next to the added bit 2.
    EXPECT_EQ(ld8(guest_data::AssetManager + 101), 0x12u);
    EXPECT_EQ(ld16(guest_data::AssetManager + 104), 0x1FFFu);
  }
}

// The offset view's horizontal direction is normalised on the x87 stack and the eye + 10 h sums
// keep the product: from the eye (-1.4439, -1.594, 2.9739, 0) toward (2.0188, -0.1419, 0.8344, 0).
// Worked out with exact fractions, each step rounded to 53 or 24 bits and the stores to float.
TEST_F(CameraViewTest, OffsetViewBitExact) {
  fake(guest_addr::AssetManager_DrawGroupTwo, "ViewPass");
  put_floats(kOwner + 1008 + 28, {-1.4439f, -1.594f, 2.9739f, 0.0f});
  put_floats(kOwner + 1008 + 44, {2.0188f, -0.1419f, 0.8344f, 0.0f});
  struct Case {
    uint16_t cw;
    // D is about (3.4627, 1.4521, -2.1395, 0) with a length of 4.0704 without y, so x is near
    // 7.0632 and z near -2.2824. The control word moves each by one last-bit step.
    uint32_t x, z;
  } cases[] = {{0x037F, 0x40E205FBu, 0xC01212EAu}, {0x007F, 0x40E205FAu, 0xC01212EBu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(call_this(CameraOwner_UpdateOffsetView, 0xDEADu), 0);
    uint32_t b = kOwner + 1252;
    EXPECT_EQ(bits(ldf32(b + 44)), k.x) << k.cw;
    EXPECT_EQ(bits(ldf32(b + 52)), k.z) << k.cw;
    // Eye and target share x, so the same bits are expected in both.
    EXPECT_EQ(bits(ldf32(b + 28)), k.x) << k.cw;
  }
}

}  // namespace camera_view_test
