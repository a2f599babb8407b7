#include <cmath>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/draw_helpers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"

namespace draw_helpers_test {

constexpr uint32_t kRect = 0x500000;
constexpr uint32_t kBox = 0x500100;
constexpr uint32_t kMatrix = 0x500200;
constexpr uint32_t kObject = 0x510000;
constexpr uint32_t kKeys = 0x520000;

class DrawHelpersTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    put_floats(kRect, {-10, -10, 10, 10, 0.5f});
    put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  }
  uint32_t on_screen(std::initializer_list<float> box) {
    put_floats(kBox, box);
    EXPECT_EQ(call_std(Box_IsOnScreen, kRect, kBox, kMatrix), 0);  // cdecl
    return c.g_eax;
  }
};

TEST_F(DrawHelpersTest, BoxOnScreenRejectsOnlyWhenAllCornersAgree) {
  EXPECT_EQ(on_screen({-1, -1, -1, 0, 1, 1, 1, 0}), 0xFFFFFFFFu);     // inside
  EXPECT_EQ(on_screen({-20, -1, -1, 0, -15, 1, 1, 0}), 0u);           // wholly left
  EXPECT_EQ(on_screen({-15, -1, -1, 0, 0, 1, 1, 0}), 0xFFFFFFFFu);    // straddling the left edge
  EXPECT_EQ(on_screen({-1, 11, -1, 0, 1, 12, 1, 0}), 0u);             // wholly below
  stf32(kRect + ScreenRect::kNear, 2.0f);                             // every W = 1 is behind
  EXPECT_EQ(on_screen({-1, -1, -1, 0, 1, 1, 1, 0}), 0u);
  // W = z: the corners at z = -1 set no edge bits, so the others alone cannot reject.
  stf32(kRect + ScreenRect::kNear, -5.0f);
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_EQ(on_screen({-20, -1, -1, 0, -15, 1, 1, 0}), 0xFFFFFFFFu);
  // The viewport offset moves the rectangle; its edges are not outside.
  put_floats(kMatrix, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  st32(guest_data::ScreenOffsetX, 5);
  EXPECT_EQ(on_screen({14, -1, -1, 0, 15, 1, 1, 0}), 0xFFFFFFFFu);
  EXPECT_EQ(on_screen({15.5f, -1, -1, 0, 16, 1, 1, 0}), 0u);
}

class FrameKeysTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatTwo, 2.0f);
    stf32(guest_data::FloatQuarterPi, 0.785398163f);
    stf32(guest_data::FloatPi, 3.14159265f);
    stf32(guest_data::Float_2F7760, -0.5f);
    stf32(guest_data::RampTopLevel, 0.999f);
    stf32(guest_data::Float_2F61A4, 255.0f);
    find_ = &fake(guest_addr::TaggedBlock_Find, "TaggedBlockFind").pops(4).returns(kKeys);
    // The wrap routine as its owner describes it (low is 0 here).
    wrap_ = &fake(guest_addr::Range_MapValue, "WrapRange").does([](GuestContext& g, const FakeCall& k) {
      float high = k.arg_f32(1), time = k.arg_f32(3);
      uint32_t mode = k.args[2];
      double r;
      if (mode == 0) {
        r = std::min(time, high);
      } else {
        float n = std::trunc(time / high);
        float rem = time - n * high;
        r = (mode == 1 || static_cast<int>(n) % 2 == 0) ? rem : high - rem;
      }
      g.fpush(r);
    });
  }
  void put_keys(std::vector<uint16_t> keys, int8_t wrap, int8_t ease, float rate) {
    st16(kKeys, static_cast<uint16_t>(keys.size()));
    st8(kKeys + 2, static_cast<uint8_t>(wrap));
    st8(kKeys + 3, static_cast<uint8_t>(ease));
    stf32(kKeys + 4, rate);
    for (uint32_t i = 0; i < keys.size(); ++i) st16(kKeys + 8 + 2 * i, keys[i]);
  }
  // Runs the selection from a cleared state: {first, second, weight}.
  std::vector<uint32_t> select(float time) {
    st16(guest_data::FrameBlendKeyFirst, 0xEEEE);
    st16(guest_data::FrameBlendKeySecond, 0xEEEE);
    st8(guest_data::FrameBlendWeight, 0xEE);
    st8(guest_data::CurrentRenderParamsFlags + 1, 0x01);
    EXPECT_EQ(call_std(FrameKeys_SelectBlend, kObject, time), 8);
    return {ld16(guest_data::FrameBlendKeyFirst), ld16(guest_data::FrameBlendKeySecond),
            ld8(guest_data::FrameBlendWeight)};
  }
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* wrap_ = nullptr;
};

TEST_F(FrameKeysTest, LinearKeysBlendTheirSegment) {
  put_keys({10, 20, 30}, 1, 0, 1.0f);
  EXPECT_EQ(select(1.25f), (std::vector<uint32_t>{20, 30, 63}));  // i = 1, f = 0.25
  EXPECT_EQ(find_->call(0).ecx, kObject + 56);
  EXPECT_EQ(find_->call(0).args[0], 0u);
  EXPECT_EQ(ld8(guest_data::CurrentRenderParamsFlags + 1), 0x11u);
  put_keys({10, 20, 30}, 0, 0, 1.0f);
  EXPECT_EQ(select(2.5f), (std::vector<uint32_t>{30, 30, 0}));    // clamped to the last key
  put_keys({10, 20, 30}, 1, 0, 2.0f);
  EXPECT_EQ(select(0.625f), (std::vector<uint32_t>{20, 30, 63}));  // the rate scales the time
}

TEST_F(FrameKeysTest, NothingWithoutTwoKeys) {
  for (uint16_t count : {0, 1}) {
    put_keys({}, 1, 0, 1.0f);
    st16(kKeys, count);
    EXPECT_EQ(select(1.0f), (std::vector<uint32_t>{0xEEEE, 0xEEEE, 0xEE}));
  }
  find_->returns(0);
  put_keys({10, 20, 30}, 1, 0, 1.0f);
  EXPECT_EQ(select(1.0f), (std::vector<uint32_t>{0xEEEE, 0xEEEE, 0xEE}));
  EXPECT_EQ(ld8(guest_data::CurrentRenderParamsFlags + 1), 0x01u);
}

// Cosine easing inside the segment: f = -0.5 (cos(pi f) - 1); a negative result is clamped to 0.
TEST_F(FrameKeysTest, CosineEasingInEverySegment) {
  put_keys({10, 20, 30}, 1, 1, 1.0f);
  double f = -0.5 * (std::cos(static_cast<double>(3.14159265f) * 0.25) - 1.0);
  uint32_t weight = static_cast<uint32_t>(std::trunc(255.0 * static_cast<float>(f)));
  EXPECT_EQ(select(1.25f), (std::vector<uint32_t>{20, 30, weight}));
  stf32(guest_data::Float_2F7760, 0.5f);
  EXPECT_EQ(select(1.25f), (std::vector<uint32_t>{20, 30, 0}));
}

// Edge easing (mode 2, three segments): the first segment eases in, the middle ones are linear
// from t - 1, the last eases out; the wrap range is extended by the end extension (2).
TEST_F(FrameKeysTest, EdgeEasingAtTheStartTheMiddleAndTheEnd) {
  put_keys({10, 20, 30, 40}, 1, 2, 1.0f);
  double edge = static_cast<double>(0.785398163f);
  auto weight_of = [](double f) {
    return static_cast<uint32_t>(std::trunc(255.0 * static_cast<float>(f)));
  };
  EXPECT_EQ(select(0.5f), (std::vector<uint32_t>{10, 20, weight_of(1.0 - std::cos(edge * 0.5))}));
  EXPECT_EQ(wrap_->call(0).arg_f32(1), 5.0f);  // nf + 2
  EXPECT_EQ(select(2.5f), (std::vector<uint32_t>{20, 30, 127}));  // v = 1.5: i = 1, f = 0.5
  EXPECT_EQ(select(3.5f), (std::vector<uint32_t>{30, 40, weight_of(std::cos(edge * 0.5))}));
  // Two keys take the plain path even in mode 2 (with cosine easing).
  put_keys({10, 20}, 1, 2, 1.0f);
  double f = -0.5 * (std::cos(static_cast<double>(3.14159265f) * 0.5) - 1.0);
  EXPECT_EQ(select(0.5f), (std::vector<uint32_t>{10, 20, weight_of(f)}));
}

// The eased fractions: the cosine's argument is rounded as the control word says, the cosine
// itself is not, and f is stored as a float. Worked out with exact fractions and the C library's
// cosine (arguments below pi/4): the edge path at t = 0.3f gives f = 0x3CE2587C at 53 bits and
// 0x3CE2587D at 24; the cosine easing at f = 0.2f gives 0x3DC3910E and 0x3DC3910D. Weight scales
// of 0x42D92794 and 0x41FB54CC put the products of the two fractions on either side of 3, the
// products' own rounding making no difference.
TEST_F(FrameKeysTest, EasedFractionsAtEachPrecision) {
  struct Case {
    uint32_t cw;
    int8_t ease;
    float time;
    uint32_t scale, weight;
  };
  const Case cases[] = {
      {0x037F, 2, 0.3f, 0x42D92794, 2},
      {0x007F, 2, 0.3f, 0x42D92794, 3},
      {0x037F, 1, 0.2f, 0x41FB54CC, 3},
      {0x007F, 1, 0.2f, 0x41FB54CC, 2},
  };
  for (const Case& k : cases) {
    put_keys({10, 20, 30, 40}, 1, k.ease, 1.0f);
    st32(guest_data::Float_2F61A4, k.scale);
    c.g_fpu_cw = k.cw;
    EXPECT_EQ(select(k.time), (std::vector<uint32_t>{10, 20, k.weight}))
        << std::hex << k.cw << " " << int{k.ease};
  }
}

}  // namespace draw_helpers_test
