// Test support of the family's behaviour routines: the constants they read, a flying object with
// its record, and fakes for the shared callees.
#pragma once

#include <numbers>
#include <vector>

#include "title/game/object_family/family_test_support.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c_step.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace family_flight_test {

using namespace family_test;

inline constexpr uint32_t kFallback = 0x6F8000;   // virtual slot 121 of the object
// Differs from the family's own answers 2 and -1, so a test can tell when a routine passed on the
// result of the virtual call.
inline constexpr uint32_t kFallbackAnswer = 0x55;

inline std::vector<float> floats_at_static(uint32_t addr) {
  std::vector<float> v;
  for (uint32_t i = 0; i < 4; ++i) v.push_back(ldf32(addr + 4 * i));
  return v;
}

// Values are packed 4 bytes apart in list order, so the third lands at addr + 8; the list may have
// any length.
inline void put_floats_at(uint32_t addr, std::initializer_list<float> values) {
  uint32_t i = 0;
  for (float v : values) stf32(addr + 4 * i++, v);
}

// Each test starts with one flying object, its motion record and faked callees; the four pointers
// let a test change a fake's answer or read its calls.
class FlightTest : public GuestTest {
 protected:
  FakeGuestFunction* fallback_ = nullptr;
  FakeGuestFunction* contact_ = nullptr;
  FakeGuestFunction* arcsin_ = nullptr;
  FakeGuestFunction* strike_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    put_family_constants();
    // The routines read their constants from guest memory, so these must be in place before any
    // run. They follow put_family_constants, so a value here wins if both set the same address.
    stf32(guest_data::Float_318A4C, 100.0f);
    stf32(guest_data::Float_319094, 100.0f);
    stf32(guest_data::Float_31906C, 100.0f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_2FABC4, 0.01f);
    stf32(guest_data::FloatPi, std::numbers::pi_v<float>);
    stf32(guest_data::Float_315CB4, 0.25f);
    stf32(guest_data::Float_310404, 0.5f);
    stf32(guest_data::FloatTen, 10.0f);
    stf32(guest_data::FloatOneAndHalf, 1.5f);
    // These two are doubles: 0.01 differs from 0.01f once widened, so the width matters in exact
    // comparisons.
    stf64(guest_data::Double_319078, 0.01);
    stf64(guest_data::Double_319088, 0.01);
    stf32(guest_data::Float_319080, 1.0f);
    put_family_object();
    // Slot 121 lies 484 bytes into the object's table.
    st32(kObjectVt + 4 * 121, kFallback);
    fallback_ = &fake(kFallback, "Fallback").pops(4).returns(kFallbackAnswer);
    contact_ = &fake(guest_addr::FamilyObject_FindContact, "Contact").pops(8).returns(0);
    // 0.125 is exact in binary, so the faked angle brings no rounding of its own into the yaw.
    arcsin_ = &fake(guest_addr::ClampedArcSin, "ArcSin").returns_st0(0.125);
    strike_ = &fake(guest_addr::FamilyObject_StrikeInRadius, "Strike").pops(8);
    fake(guest_addr::FamilyObject_UpdateTrailRibbons, "Ribbons").pops(12);
    // Copies the 16 bytes at +232 of the test record to the address in the first argument and
    // returns that address, whatever record ecx names.
    fake(guest_addr::MotionRecord_GetVector232, "Vector").pops(4).does([](GuestContext& g, const FakeCall& k) {
      guest_copy(k.args[0], kRecord + 232, 16);
      g.g_eax = k.args[0];
    });
    put_floats(kScene + 200, {1, 2, 3, 1});
    // Same as the scene position above, so the object starts at zero distance from its home.
    put_floats(kObject + 1068, {1, 2, 3, 1});
    stf32(kObject + 1040, 1.0f);
    // Motion is along z alone with length 3, which normalises to (0, 0, 1).
    put_floats(kRecord + 232, {0, 0, 3, 0});
  }
  uint32_t run(GuestFn fn) {
    EXPECT_EQ(call_this(fn, kObject), 0);
    return c.g_eax;
  }
  // The facing step's results as bit patterns: the yaw at the scene object's +220 and the one
  // argument of the arcsine (call arcsin_->clear() before the run).
  void expect_facing(uint32_t yaw, uint32_t sine) {
    EXPECT_EQ(ld32(kScene + 220), yaw);
    // Stops here if the arcsine was not called exactly once, before call 0 is read.
    ASSERT_EQ(arcsin_->calls().size(), 1u);
    EXPECT_EQ(arcsin_->call(0).args[0], sine);
  }
};

}  // namespace family_flight_test
