/*
 * Drives CharacterB_LaunchProjectile with fakes for the point search, the factory and the calls
 * that receive the results. Each test sets the mode word at +4856 and then checks the fields
 * written to the object and the vectors handed on. Two of those vectors pass through one guest
 * buffer, so the fakes copy them out during the call. The cases cover the early exits, the power
 * from the hold time, aiming at a target and the exact rounding of the aimed direction.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/float_bits.h"
#include "runtime/core/testing/guest_test.h"
#include "title/game/character_base/float_words.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_global_initialisers.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_progress_flags.h"

namespace projectile_launch_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObject = 0x520000;
constexpr uint32_t kTargetObj = 0x530000;
constexpr uint32_t kTarget = 0x540000;

class ProjectileLaunchTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::NormaliseMinLength_2F03A0, 0.001f);
    stf32(guest_data::FloatOne, 1.0f);
    // The factor from hold frames to power; a half keeps the expected powers exact.
    stf32(guest_data::Float_2F7768, 0.5f);
    put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  }
  // The launch point (1, 2, 3, 1) with direction (0, 0, -1, 0); the second query answers `raw`.
  void fake_launch(bool point_found, bool raw_found, uint32_t object) {
    // On failure the output buffers are left unwritten, so a routine that went on regardless would
    // work with stack leftovers.
    fake(guest_addr::CharacterB_GetLaunchPointAndDirection, "LaunchPoint").pops(8).does(
        [point_found](GuestContext& g, const FakeCall& k) {
          if (point_found) {
            put_point(k.args[0], {1.0f, 2.0f, 3.0f, 1.0f});
            put_point(k.args[1], {0.0f, 0.0f, -1.0f, 0.0f});
          }
          g.g_eax = point_found ? 1u : 0u;
        });
    fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does(
        [raw_found](GuestContext& g, const FakeCall& k) {
          if (raw_found) put_point(k.args[1], {1.0f, 1.0f, 3.0f, 1.0f});
          g.g_eax = raw_found ? 1u : 0u;
        });
    // An object of 0 makes the factory fail.
    fake(guest_addr::RegisteredObject_CreateFromFactory, "Create").pops(20).returns(object);
    fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(0);
    fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    // Copied at the time of the call, because the routine later puts the orientation into the same
    // buffer.
    fake(guest_addr::Character_SetMotionFromVector, "Motion").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { velocity = floats_at(k.args[0], 4); });
    fake(guest_addr::ObjectModel_SetVector216, "Rotation").pops(4).does(
        [this](GuestContext&, const FakeCall& k) { rotation = floats_at(k.args[0], 4); });
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
  }
  // Static, so that the lambdas that do not capture the fixture can call it too.
  static void put_point(uint32_t at, std::vector<float> v) {
    for (uint32_t i = 0; i < 4; ++i) stf32(at + 4 * i, v[i]);
  }
  std::vector<float> velocity, rotation;
};

TEST_F(ProjectileLaunchTest, NoPointOrNoObjectDoesNothing) {
  fake_launch(false, true, kObject);
  EXPECT_EQ(call_this(CharacterB_LaunchProjectile, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"LaunchPoint"}));
  clear_calls();
  fake_launch(true, true, 0);
  st16(guest_data::GameProgressRecord + 36, 3);
  // Mode 2 would count the 3 down to 2, so an unchanged 3 shows that the routine stopped before
  // that step.
  st32(kChar + 4856, 2);
  EXPECT_EQ(call_this(CharacterB_LaunchProjectile, kChar, 0u), 4);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"LaunchPoint", "Query", "Create"}));
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 36), 3u);
}

TEST_F(ProjectileLaunchTest, PowerLaunchFromTheHoldTime) {
  struct Case { int32_t start; float power; };
  // The power is (n + 20) * 0.5. The frame count is 130 for the start 120 and 100 for the others,
  // so the differences are 0, 10, 50 and -100, and after the clamp to 0..30 the powers are 10, 15,
  // 25 and 10.
  const Case cases[] = {{100, 10.0f}, {120, 15.0f}, {50, 25.0f}, {200, 10.0f}};  // n = 0, 10, 30 (clamped), <0
  for (const Case& k : cases) {
    clear_calls();
    fake_launch(true, true, kObject);
    auto& create = fake(guest_addr::RegisteredObject_CreateFromFactory, "Create").pops(20).does(
        [this](GuestContext& g, const FakeCall& call) {
          // The height is 1 and not 2, so the object is created at the point from the second
          // query.
          EXPECT_EQ(floats_at(call.args[2], 4), (std::vector<float>{1.0f, 1.0f, 3.0f, 1.0f}));
          g.g_eax = kObject;
        });
    auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
    fake(guest_addr::LookupRegistryObjectByField56, "Lookup").returns(kTargetObj);
    st32(kTargetObj + 8, 0x7777);
    st32(guest_data::SteppedFrameCount, 100 + (k.start == 120 ? 30 : 0));
    st32(kChar + 1784, static_cast<uint32_t>(k.start == 120 ? 120 : k.start));
    // Neither bit 4 nor bit 2 is set, which selects the plain throw and the normal progress flag.
    st32(kChar + 4856, 1);
    st32(kObject + 1024, 0x10);
    st32(kChar + 1812, 9);
    EXPECT_EQ(call_this(CharacterB_LaunchProjectile, kChar, 0u), 4);
    EXPECT_EQ(create.calls()[0].args[0], 0x41000044u);
    EXPECT_EQ(create.calls()[0].args[1], 0x41000001u);
    EXPECT_EQ(ldf32(kObject + 1056), k.power) << k.start;
    // Bit 2 is added to the 0x10 already there, giving 0x12.
    EXPECT_EQ(ld32(kObject + 1024), 0x12u);
    EXPECT_EQ(ld32(kObject + 1028), 0x7777u);
    EXPECT_EQ(flag.calls()[0].ecx, guest_data::ProgressFlags);
    EXPECT_EQ(flag.calls()[0].args[0], 0x4400017Eu);
    // The direction (0, 0, -1) times a speed of twice the power.
    EXPECT_EQ(velocity, (std::vector<float>{0.0f, 0.0f, -2 * k.power, 0.0f}));
    EXPECT_EQ(rotation, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(ld32(kChar + 1812), 0u);
  }
}

TEST_F(ProjectileLaunchTest, AimedSpecialLaunchNormalisesTowardsTheTarget) {
  // The second query finds nothing, so the aim starts from the first point (1, 2, 3).
  fake_launch(true, false, kObject);
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  put_point(kTarget, {1.0f, 5.0f, 7.0f, 9.0f});  // d = (0, 3, 4) from (1, 2, 3): length 5
  st32(kChar + 4856, 4 | 2);
  st16(guest_data::GameProgressRecord + 36, 0);
  st32(kObject + 1024, 0);
  EXPECT_EQ(call_this(CharacterB_LaunchProjectile, kChar, kTarget), 4);
  EXPECT_FLOAT_EQ(velocity[0], 0.0f);
  // The unit direction (0, 0.6, 0.8) times the fixed speed 2. The target's fourth component, 9,
  // must not show up in velocity[3].
  EXPECT_FLOAT_EQ(velocity[1], 1.2f);
  EXPECT_FLOAT_EQ(velocity[2], 1.6f);
  EXPECT_EQ(velocity[3], 0.0f);
  // Only the bit from mode 2 is set; bit 2 of the object flags belongs to the plain throw.
  EXPECT_EQ(ld32(kObject + 1024), 1u);
  EXPECT_EQ(ld16(guest_data::GameProgressRecord + 36), 0xFFFFu);  // no lower bound
  EXPECT_EQ(flag.calls()[0].args[0], 0x44000182u);

  // A short difference stays unnormalised; no target keeps the aim direction.
  put_point(kTarget, {1.0f, 2.0f, 3.0005f, 0.0f});
  st32(kChar + 4856, 4);
  call_this(CharacterB_LaunchProjectile, kChar, kTarget);
  EXPECT_FLOAT_EQ(velocity[2], 2 * (3.0005f - 3.0f));
  call_this(CharacterB_LaunchProjectile, kChar, 0u);
  EXPECT_EQ(velocity, (std::vector<float>{0.0f, 0.0f, -2.0f, 0.0f}));
}

TEST_F(ProjectileLaunchTest, TheAimedDirectionKeepsItsSquaredLengthAndFactor) {
  // A slanted aim from (1, 2, 3): the differences and the length are stored as floats, the squared
  // length and the factor 1 / L stay on the x87 stack, the direction is stored before the speed
  // 2.0 scales it. Rounding the squared length or the factor changes the velocity at 53 bits.
  // Expected bits from a python model of the steps (exact fractions, one rounding per x87 step to
  // 53 or 24 bits, 24 bits at each store).
  struct Case {
    uint32_t cw;
    std::vector<uint32_t> velocity;
  };
  // The two control words differ only in the last bit of the y component, F8 against F7, so that
  // word is what shows the precision being honoured.
  for (const Case& k : {Case{0x037F, {0xBF4CB09E, 0xBF95ACF8, 0xBFB4B79C, 0}},
                        Case{0x007F, {0xBF4CB09E, 0xBF95ACF7, 0xBFB4B79C, 0}}}) {
    SCOPED_TRACE(k.cw);
    c.g_fpu_cw = k.cw;
    fake_launch(true, false, kObject);
    // The difference is about (-3.33, -4.87, -5.88) with a length near 8.33, so the velocity comes
    // to about (-0.80, -1.17, -1.41).
    put_point(kTarget, {-2.33f, -2.87f, -2.88f, 0.0f});
    st32(kChar + 4856, 4);
    EXPECT_EQ(call_this(CharacterB_LaunchProjectile, kChar, kTarget), 4);
    // Compared as raw words, since a tolerance would hide a difference of one bit.
    EXPECT_EQ(float_words(velocity), k.velocity);
  }
}

}  // namespace projectile_launch_test
