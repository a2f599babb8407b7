/*
 * Checks a swinging object by calling its set-up, step and event functions on hand-built guest
 * memory, then reading back raw field offsets. Set-up turns a resource record and the scene
 * object's present angle into an amplitude, a rate and a phase. The step turns these and the game
 * clock into a new angle, or integrates the rate in oscillator mode. Engine calls go to fakes,
 * whose recorded arguments show the mask, the sounds and the hits. The step does nothing until bit
 * 0 of +956 is set, by set-up, by an event or by the test itself.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace swing_hazard_test {

// The object has 0x1000 bytes before its vtable begins. The highest field used here is +1056, so
// the two blocks do not overlap.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRes = 0x520000;

class SwingHazardTest : public GuestTest {
 protected:
  FakeGuestFunction *mask_ = nullptr, *sound_ = nullptr, *touch_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    // Clears slots 0 to 39, which covers slot 32, the one the touch test fills in.
    guest_fill32(kVtable, 0, 40);
    put_object(kObject, kVtable);
    st32(kObject + 4, kScene);
    stf32(guest_data::FloatPi, 3.14159265f);
    stf64(guest_data::DoubleTwoPi, 6.283185307179586);
    stf32(guest_data::FloatTwoPi, 6.2831853f);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatMinusOne, -1.0f);
    stf32(guest_data::FloatHalfPi, 1.5707964f);
    stf32(guest_data::FloatMinusHalfPi, -1.5707964f);
    stf32(guest_data::Float_2F619C, 0.5f);
    fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
    sound_ = &fake(guest_addr::Sound_StartAtObject, "Sound");
    // No contact by default, so a step reaches the hit call only in a test that changes this
    // result.
    touch_ = &fake(guest_addr::Object_TouchesActiveCharacter, "Touches").returns(0);
    stf32(guest_data::GameClock, 4.0f);
  }
  void set_up() {
    // call_this gives the stack bytes the function removes, here 0 for no arguments; the
    // function's own result is left in g_eax.
    EXPECT_EQ(call_this(SwingHazard_SetUp, kObject), 0);
    EXPECT_EQ(c.g_eax, 2u);
  }
};

TEST_F(SwingHazardTest, SetUpTakesTheResourceAndThePhase) {
  st32(kObject + 16, kRes);
  put_words(kRes + 36, {0});
  put_floats(kRes + 52, {0.25f, 2.0f, 0.0f});  // amplitude 0.5 x (2 pi x 0.25) = pi / 4
  // The first sound word is 0, so set-up must put its default at +1048; the second is nonzero and
  // must arrive unchanged at +1052.
  put_words(kRes + 64, {0, 0x1AF00099u});
  stf32(kScene + 224, 0.5f);
  set_up();
  EXPECT_NEAR(ldf32(kObject + 1020), 0.7853982f, 1e-6);
  EXPECT_EQ(ldf32(kObject + 1024), 2.0f);
  EXPECT_EQ(ld32(kObject + 1048), 0x1AF0011Au);
  EXPECT_EQ(ld32(kObject + 1052), 0x1AF00099u);
  EXPECT_EQ(ldf32(kObject + 1036), 0.5f);
  // The phase is chosen so that the swing starts from the scene's present angle without a jump:
  // asin(0.5 / 0.7854) is about 0.690, and 0.7854 x sin(0.690) gives 0.5 again.
  EXPECT_NEAR(ldf32(kObject + 1028), std::asin(0.5 / 0.7853982), 1e-6);
  EXPECT_EQ(ldf32(kObject + 1056), 4.0f);
  EXPECT_EQ(ld32(kObject + 956) & 1u, 1u);  // starts at once
  EXPECT_EQ(mask_->call(0).args[1], 1u);
}

TEST_F(SwingHazardTest, PhaseBoundsAndDefaults) {
  stf32(kObject + 1020, 0.0f);
  stf32(kScene + 224, 2.0f);  // q = 2 / 1 above the bound
  set_up();
  EXPECT_EQ(ldf32(kObject + 1020), 1.0f);  // no amplitude: 1.0
  // The ratio 2 lies outside the domain of asin, so it is limited to 1, whose arcsine is pi / 2;
  // -2 below gives -pi / 2 in the same way.
  EXPECT_EQ(ldf32(kObject + 1028), 1.5707964f);
  stf32(kScene + 224, -2.0f);
  set_up();
  EXPECT_EQ(ldf32(kObject + 1028), -1.5707964f);
  // Oscillator mode: the rate is cleared; waiting mode: not started, mask 3.
  st32(kObject + 16, kRes);
  // Two mode bits together: 0x10 selects the oscillator and 0x01 makes the object wait for its
  // start event.
  put_words(kRes + 36, {0x11});
  put_floats(kRes + 52, {0.0f, 3.0f, 0.0f});
  // The earlier set-ups in this test started the swing, so the field is cleared to show that
  // waiting mode leaves it at 0.
  st32(kObject + 956, 0);
  set_up();
  EXPECT_EQ(ldf32(kObject + 1024), 0.0f);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  EXPECT_EQ(mask_->calls().back().args[1], 3u);
  EXPECT_EQ(call_this(SwingHazard_OnEvent, kObject, 0x16000024u, 0u), 8);
  EXPECT_EQ(ld32(kObject + 956), 0u);
  // The clock moves on from 4 so that the start time stored at +1056 can only come from the event,
  // not from set-up.
  stf32(guest_data::GameClock, 9.0f);
  EXPECT_EQ(call_this(SwingHazard_OnEvent, kObject, 0x16000023u, 0u), 8);
  EXPECT_EQ(ld32(kObject + 956), 1u);
  EXPECT_EQ(ldf32(kObject + 1056), 9.0f);
}

TEST_F(SwingHazardTest, SineSwingSoundsAtCentreCrossings) {
  put_floats(kObject + 1020, {2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  // No direction yet: +1044 holds 1 or -1 after a step with a positive or negative angle, and a
  // sound starts when that sign changes.
  st32(kObject + 1044, 0);
  put_words(kObject + 1048, {0x111, 0x222});
  stf32(kObject + 1056, 4.0f);
  st32(kObject + 956, 1);
  // Half a second after the start time 4.0, with rate 1 and phase 0, the angle is 2 x sin(0.5),
  // about 0.959.
  stf32(guest_data::GameClock, 4.5f);
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_NEAR(ldf32(kObject + 1036), 2.0 * std::sin(0.5), 1e-6);
  EXPECT_EQ(ld32(kScene + 224), ld32(kObject + 1036));
  ASSERT_EQ(sound_->count(), 1u);
  EXPECT_EQ(sound_->call(0).args[0], 0x111u);  // up
  EXPECT_EQ(ld32(kObject + 1044), 1u);
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_EQ(sound_->count(), 1u);  // the same direction: no sound
  stf32(guest_data::GameClock, 4.0f + 3.5f);  // sin(3.5) < 0
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_EQ(sound_->call(1).args[0], 0x222u);
  EXPECT_EQ(ld32(kObject + 1044), 0xFFFFFFFFu);
  // Not swinging: nothing.
  st32(kObject + 956, 0);
  // A marker value that a running step would overwrite.
  stf32(kObject + 1036, 9.0f);
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_EQ(ldf32(kObject + 1036), 9.0f);
}

// The amplitude 0.67374 x (2 pi x 0.23545) keeps the inner product on the x87 stack, and the
// sine swing keeps t = 4.6229 - 0.07676 and the argument 0.16928 + 0.07655 t for the sine (below
// pi/4), whose product with the amplitude 2.34975 is stored. Worked out with exact fractions, each
// step rounded to 53 or 24 bits, the sine the C library's, the stores rounded to float.
TEST_F(SwingHazardTest, AmplitudeAndSineSwingBitExact) {
  stf32(guest_data::Float_2F619C, 0.67374f);
  struct Case {
    uint16_t cw;
    uint32_t amplitude, angle;
  } cases[] = {{0x037F, 0x3F7F28B4u, 0x3F94BCAAu}, {0x007F, 0x3F7F28B5u, 0x3F94BCABu}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kObject + 16, kRes);
    put_words(kRes + 36, {0x10});  // an oscillator: no phase
    put_floats(kRes + 52, {0.23545f, 0.0f, 0.0f});
    stf32(kScene + 224, 0.5f);
    set_up();
    EXPECT_EQ(bits(ldf32(kObject + 1020)), k.amplitude) << k.cw;
    // The step takes its mode from +952, where 0 means the sine swing and 0x10 the oscillator. The
    // start bit at +956 is not written here, so the step relies on set_up having set it.
    st32(kObject + 952, 0);
    put_floats(kObject + 1020, {2.34975f, 0.07655f, 0.16928f});  // amplitude, rate, phase
    stf32(kObject + 1056, 0.07676f);
    stf32(guest_data::GameClock, 4.6229f);
    EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
    EXPECT_EQ(bits(ldf32(kObject + 1036)), k.angle) << k.cw;
  }
}

TEST_F(SwingHazardTest, OscillatorAndTouch) {
  st32(kObject + 952, 0x10);
  st32(kObject + 956, 1);
  // The order of the update matters: the rate falls first to 0 - 0.25 = -0.25, and this new rate
  // moves the angle to 1 - 0.25 = 0.75. Adding the old rate would leave the angle at 1.
  put_floats(kObject + 1024, {0.0f, 0.0f, 0.25f, 1.0f});  // rate, -, restoring, angle
  st32(kObject + 1044, 1);
  const uint32_t kChar = 0x530000, kCharVtable = 0x531000;
  guest_fill32(kCharVtable, 0, 130);
  // Slot 121 of the character's vtable receives the hit; its six arguments are the 24 bytes the
  // fake removes.
  st32(kCharVtable + 4 * 121, 0x5F0000);
  put_object(kChar, kCharVtable);
  st32(guest_data::ActiveCharacter, kChar);
  auto& hit = fake(0x5F0000, "hit").pops(24);
  // The object's own slot 32 supplies the value passed on as the hit's fifth argument, 0x66.
  st32(kVtable + 4 * 32, 0x5F0010);
  fake(0x5F0010, "value").returns(0x66);
  auto& flags = fake(guest_addr::Character_TestFlags, "Flags").pops(4).returns(0);
  touch_->returns(1);
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_EQ(ldf32(kObject + 1024), -0.25f);
  EXPECT_EQ(ldf32(kObject + 1036), 0.75f);
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.call(0).args[0], 32u);
  EXPECT_EQ(hit.call(0).args[2], 1u);
  EXPECT_EQ(hit.call(0).args[4], 0x66u);
  EXPECT_EQ(touch_->call(0).args[0], kScene);
  // With this flag the hit is still delivered, but its first argument changes from 32 to 0.
  flags.returns(0x100);
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_EQ(hit.call(1).args[0], 0u);  // untouchable: kind 0
  // The touch fake still returns 1, so the unchanged count shows that a missing active character
  // alone prevents the hit.
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_this(SwingHazard_Step, kObject), 0);
  EXPECT_EQ(hit.count(), 2u);
}

}  // namespace swing_hazard_test
