// Test support for the animated game-object family: an object with a scene object and a virtual
// table whose slots can be faked one by one, and the title-image floats at their plain values.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "runtime/core/testing/guest_test.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_float_objects.h"

namespace objects6_fixture {

inline constexpr uint32_t kObj = 0x500000;
inline constexpr uint32_t kScene = 0x510000;
inline constexpr uint32_t kVt = 0x520000;
inline constexpr uint32_t kSlotCode = 0x530000;  // the code of virtual slot n at +16 n
inline constexpr uint32_t kSlots = 200;

// Floats written from inside a fake's action.
inline void put_floats_at(uint32_t addr, std::initializer_list<float> values) {
  for (float v : values) {
    stf32(addr, v);
    addr += 4;
  }
}

class AnimObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kObj, kVt);
    st32(kObj + AnimObj::kSceneObject, kScene);
    for (uint32_t n = 0; n < kSlots; ++n) st32(kVt + 4 * n, kSlotCode + 16 * n);
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatTwo, {2.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    put_floats(guest_data::FloatFour, {4.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::FloatMinusOne, {-1.0f});
    put_floats(guest_data::FloatQuarterPi, {0.7853982f});
    put_floats(guest_data::FloatHalfPi, {1.5707964f});
    put_floats(guest_data::FloatPi, {3.1415927f});
    put_floats(guest_data::FloatThreeQuarterPi, {2.3561945f});
    put_floats(guest_data::RandomFloatScale, {4.656613e-10f});
  }
  // A fake at virtual slot n of the object.
  FakeGuestFunction& slot(uint32_t n, uint32_t pops = 0) {
    return fake(kSlotCode + 16 * n, "slot" + std::to_string(n)).pops(pops);
  }
  // The timed effect of the behaviour steps, peak × ((duration - remaining) / duration), with every
  // step kept and only the ramp stored: bit-exact at both control words (expected bits from exact
  // fractions, each step rounded to 53 or 24 bits, the store to a float). `frame` runs one step
  // that reaches the effect.
  void expect_effect_ramp_at_both_control_words(const std::function<void()>& frame) {
    fake(guest_addr::CountdownTimer_TickRunning, "Tick").returns(1);
    uint32_t ramp = 0;
    slot(176, 8).does([&](GuestContext&, const FakeCall& k) { ramp = ld32(k.args[1] + EffectRecord::kRamp); });
    stf32(kObj + AnimObj::kEffectTimer + CountdownTimer::kRemaining, 0x1.b877e6p-2f);
    stf32(kObj + AnimObj::kEffectDuration, 0x1.4f368ep+0f);
    stf32(kObj + AnimObj::kEffectPeak, 0x1.edbf94p+0f);
    for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x3FA5C6BD}, {0x007F, 0x3FA5C6BC}}) {
      c.g_fpu_cw = cw;
      frame();
      EXPECT_EQ(ramp, want) << std::hex << cw;
    }
  }
};

}  // namespace objects6_fixture
