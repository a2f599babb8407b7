#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_screen_objects_1.h"

namespace point_marker_update_test {

constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kMarker = kOwner + 1008;
constexpr uint32_t kMarkerVt = 0x563000;
constexpr uint32_t kRefresh = 0x564000;

class PointMarkerTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_floats(guest_data::FloatHalf, {0.5f});
    put_vtable(kMarkerVt, {0, kRefresh});
    put_object(kMarker, kMarkerVt);
    put_words(kOwner + 32, {static_cast<uint32_t>(-7), 9});
    put_words(kOwner + 56, {10, 20, 0x12340280, 0x000001E0});
    refresh_ = &fake(kRefresh, "Refresh");
    view_ = &fake(guest_addr::View_SetViewportFromIntRect, "Marker").pops(8).does([this](GuestContext&,
                                                                                         const FakeCall& k) {
      point_ = {ld32(k.args[0]), ld32(k.args[0] + 4), ld32(k.args[0] + 8), ld32(k.args[0] + 12)};
      marker_xy_ = {ldf32(kMarker + 104), ldf32(kMarker + 108)};
    });
    print_ = &fake(guest_addr::Debug_Printf, "Print");
  }
  FakeGuestFunction* refresh_ = nullptr;
  FakeGuestFunction* view_ = nullptr;
  FakeGuestFunction* print_ = nullptr;
  std::vector<uint32_t> point_;
  std::vector<float> marker_xy_;
};

TEST_F(PointMarkerTest, WritesTheMarkerWithEveryFlagClear) {
  put_floats(kMarker + 28, {5, 5, 5, 5, 6, 6, 6, 6});
  EXPECT_EQ(call_std(PointMarker_Update, kOwner, 0.75f), 8);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Marker", "Refresh"}));
  // -7 x 0.5 and 9 x 0.5, negative coordinates giving negative floats.
  EXPECT_EQ(floats_at(kOwner + 104, 2), (std::vector<float>{-3.5f, 4.5f}));
  EXPECT_EQ(marker_xy_, (std::vector<float>{-3.5f, 4.5f}));
  EXPECT_EQ(view_->call(0).ecx, kMarker);
  EXPECT_EQ(view_->call(0).args[1], bits(0.75f));
  EXPECT_EQ(point_, (std::vector<uint32_t>{10, 20, 0x12340280, 0x1E0}));
  EXPECT_EQ(ld16(kMarker + 112), 0x0280u);
  EXPECT_EQ(ld16(kMarker + 114), 1152u);
  EXPECT_EQ(ld8(kMarker + 116), 1u);
  EXPECT_EQ(floats_at(kMarker + 28, 8), (std::vector<float>{0, 0, -1.3f, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ld32(kMarker + 36), 0xBFA66666u);
  EXPECT_EQ(ld32(kMarker + 76), 0x3A83126Fu);
  EXPECT_EQ(ld32(kMarker + 80), 0x4079999Au);
  EXPECT_EQ(refresh_->call(0).ecx, kMarker);
}

// Coordinates of more than 24 bits are multiplied as the exact integers the x87 loads, and the
// product rounds once, where it is stored: 123456789 x 0.3 and -98765433 x 0.3 (a scale other than
// the title's half, so that the rounding shows) give the same bits at both control words, and the
// second is one unit off when the integer is first rounded to a float. Worked out with exact
// fractions.
TEST_F(PointMarkerTest, LargeCoordinatesRoundOnceBitExact) {
  put_floats(guest_data::FloatHalf, {0.3f});
  put_words(kOwner + 32, {123456789u, static_cast<uint32_t>(-98765433)});
  for (uint16_t cw : {uint16_t{0x037F}, uint16_t{0x007F}}) {
    c.g_fpu_cw = cw;
    call_std(PointMarker_Update, kOwner, 0.75f);
    EXPECT_EQ(ld32(kOwner + 104), 0x4C0D48FCu) << cw;
    EXPECT_EQ(ld32(kOwner + 108), 0xCBE20E60u) << cw;
  }
}

TEST_F(PointMarkerTest, DiagnosticLinesByFlag) {
  struct Case {
    uint8_t flag;
    uint32_t format;
  };
  for (const Case& k : {Case{0x40, guest_data::TextDebugCentreFormat}, Case{0x80, guest_data::TextDebugSizeFormat},
                        Case{0x02, guest_data::TextDebugTargetFormat}, Case{0x01, guest_data::TextDebugEyeFormat},
                        Case{0x08, guest_data::TextDebugFloatPairFormat}}) {
    print_->clear();
    st8(kMarker + 100, k.flag);
    put_floats(kMarker + 28, {1, 2, 3, 4, 5, 6, 7, 8});
    call_std(PointMarker_Update, kOwner, 1.0f);
    ASSERT_EQ(print_->count(), 1u) << int(k.flag);
    const FakeCall& p = print_->call(0);
    EXPECT_EQ(p.args[0], kMarker);
    EXPECT_EQ(p.args[1], k.format);
    auto dbl = [&](int i) {
      uint64_t v = (static_cast<uint64_t>(p.args[3 + 2 * i]) << 32) | p.args[2 + 2 * i];
      return std::bit_cast<double>(v);
    };
    if (k.flag == 0x40) {
      EXPECT_EQ(dbl(0), -3.5);
      EXPECT_EQ(dbl(1), 4.5);
    } else if (k.flag == 0x80) {
      EXPECT_EQ(p.args[2], 0x280u);  // the low halves of the record's width and height words
      EXPECT_EQ(p.args[3], 0x1E0u);
    } else if (k.flag == 0x02) {
      EXPECT_EQ((std::vector<double>{dbl(0), dbl(1), dbl(2)}), (std::vector<double>{5, 6, 7}));  // before clearing
    } else if (k.flag == 0x01) {
      EXPECT_EQ((std::vector<double>{dbl(0), dbl(1), dbl(2)}), (std::vector<double>{1, 2, 3}));
    } else {
      EXPECT_EQ(dbl(0), static_cast<double>(3.9f));
      EXPECT_EQ(dbl(1), static_cast<double>(0.001f));
    }
  }
}

TEST_F(PointMarkerTest, TheFrameIsAlignedToEightBytes) {
  uint32_t seen = 0;
  view_->does([&](GuestContext&, const FakeCall& k) { seen = k.args[0]; });
  c.g_esp -= 4;  // start from an address that is not a multiple of 8
  call_std(PointMarker_Update, kOwner, 1.0f);
  EXPECT_EQ(seen % 8, 0u);
}

}  // namespace point_marker_update_test
