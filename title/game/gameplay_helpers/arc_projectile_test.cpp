/*
 * Drives the projectile's Init and Update against guest memory laid out by hand, with the engine
 * calls they make replaced by named fakes. Each test writes fields at raw byte offsets, runs one
 * or more steps, then checks the call log, selected arguments and the memory left behind. The
 * state word at offset 956 decides which phase a step runs, so tests either set it directly or let
 * earlier steps advance it. Burst and hide are not faked: they run for real inside Update and show
 * up through their engine calls.
 */
#include "title/game/gameplay_helpers/flyer_group.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_scene_setters.h"

namespace arc_projectile_test {

using L = std::vector<std::string>;
// Guest addresses picked far enough apart that the fields used in one block do not run into the
// next: the highest offset used in the object, 1092, is well below the 0x1000 bytes before its
// vtable.
constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kLink = 0x520000;
constexpr uint32_t kLinkVt = 0x521000;
constexpr uint32_t kParams = 0x530000;
constexpr uint32_t kTarget = 0x531000;
constexpr uint32_t kItem = 0x540000;
constexpr uint32_t kMotionFn = 0x7E0000;

class ArcProjectileTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::NormaliseMinLength, 0.01f);
    stf32(guest_data::Float_2F0AA0, 0.5f);
    st32(guest_data::GameClock, 0x41000000u);
    st32(kSelf, kVtable);
    st32(kSelf + 4, kScene);
    // The order matters, as entry n is the handler for state n: aim, flight, burst, hit radius.
    put_words(guest_data::ArcProjectile_Update_JumpTable,
              {guest_addr::ArcProjectile_Update_Entry15BE35, guest_addr::ArcProjectile_Update_Entry15BFC8,
               guest_addr::ArcProjectile_Update_Entry15C07E, guest_addr::ArcProjectile_Update_Entry15C10B});
    // Slots are 4 bytes wide, so slot 40 lies 160 bytes into the table.
    st32(kVtable + 4 * 40, 0x7E1000);
    fake(0x7E1000, "slot40");
    // The pops value is the number of argument bytes the faked function removes from the stack,
    // here one word.
    fake(guest_addr::GameObject_ApplyCameraAxes, "axes").pops(4);
  }
  // Clears the log first, so each check sees the calls of a single step. The expected 0 is the
  // byte count Update pops, as it takes no stack arguments.
  uint32_t update() {
    clear_calls();
    EXPECT_EQ(call_this(ArcProjectile_Update, kSelf), 0);
    return c.g_eax;
  }
};

TEST_F(ArcProjectileTest, InitTakesTheParametersAndLinksAMotionRecord) {
  // The first two words are the type and variant, which the attach call receives in swapped order.
  // The last word is the link code, and 0x3F000000 is 0.5 as a float.
  put_words(kParams, {0x0100AAAA, 0x0300BBBB, 0x4, 0x04000000, 0x04000077, 0x3F000000, 0, 0x3F000000, 0x3E6147AE,
                      0x40733333, 0x12});
  put_floats(kTarget, {1, 2, 3, 1});
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "attach").pops(20).returns(kItem);
  // The upper bytes are filled with ones to show that only AL is used.
  auto& decode = fake(guest_addr::LinkSlotFromCode, "decode").pops(4).returns(0xFFFFFF83u);  // AL = -125
  st32(guest_data::ReturningProjectile_MotionCreator, kMotionFn);
  fake(kMotionFn, "motion").returns(kLink);
  auto& link = fake(guest_addr::SceneObject_SetLink328, "link").pops(4);
  fake(guest_addr::SceneObject_SetGroupMask, "groups").pops(8);
  auto& copy = fake(guest_addr::GameObject_CopyParamColour, "copy").pops(12);
  EXPECT_EQ(call_this(ArcProjectile_Init, kSelf, kParams, kTarget, 0x9000u), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_log(), (L{"attach", "decode", "motion", "link", "groups", "copy"}));
  EXPECT_EQ(attach.call(0).args[0], 0x0300BBBBu);
  EXPECT_EQ(attach.call(0).args[1], 0x0100AAAAu);
  EXPECT_EQ(decode.call(0).args[0], 0x12u);
  EXPECT_EQ(link.call(0).args[0], kLink);
  // The sign is kept when the byte is widened; without it the value would be 0x0083.
  EXPECT_EQ(ld16(kLink + 140), 0xFF83u);
  EXPECT_EQ(copy.call(0).args[0], 0x9000u);
  EXPECT_EQ(copy.call(0).args[1], kSelf + 1092);
  // Both the hit radius and the aim height come from the same parameter.
  EXPECT_EQ(ldf32(kSelf + 1072), 0.5f);
  EXPECT_EQ(ldf32(kSelf + 1076), 0.5f);
  EXPECT_EQ(ld32(kSelf + 1040), 0x04000077u);
  EXPECT_EQ(floats_at(kSelf + 740, 4), (std::vector<float>{1, 2, 3, 1}));
  // A link code that decodes to 255 leaves the scene object's record alone.
  fake(guest_addr::LinkSlotFromCode, "decode").pops(4).returns(255);
  clear_calls();
  EXPECT_EQ(call_this(ArcProjectile_Init, kSelf, kParams, kTarget, 0x9000u), 12);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_log(), (L{"attach", "decode", "copy"}));
  // A failed attach must still pop all 12 argument bytes.
  attach.returns(0);
  EXPECT_EQ(call_this(ArcProjectile_Init, kSelf, kParams, kTarget, 0x9000u), 12);
  EXPECT_EQ(c.al(), 0);
}

TEST_F(ArcProjectileTest, AimThenFlyUnderGravityThenBurst) {
  put_floats(kScene + 200, {0, 0, 0, 1});
  // The state word is not set here, so the first step relies on it reading as 0, the aim state.
  put_floats(kSelf + 740, {3, -1, 4, 1});
  stf32(kSelf + 1076, 1.0f);
  stf32(kSelf + 1044, 2.0f);
  st32(kScene + 328, kLink);
  st32(kLink, kLinkVt);
  st32(kLinkVt + 4, 0x7E2000);
  fake(0x7E2000, "link slot1");
  fake(guest_addr::MotionRecord_SetVolumeFromAttachment, "shape").pops(4);
  fake(guest_addr::MotionRecord_SetFromVector, "velocity").pops(4);
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "sound");
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"link slot1", "shape", "velocity", "sound", "axes"}));
  EXPECT_EQ(ldf32(kSelf + 744), 0.0f);  // raised by the aim height
  EXPECT_EQ(floats_at(kSelf + 1020, 4), (std::vector<float>{1.2f, 0, 1.6f, 0}));  // (3, 0, 4) / 5 x 2
  EXPECT_EQ(ld8(kLink + 8) & 1, 1u);
  EXPECT_EQ(ldf32(kSelf + 936), 4.0f);
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00170u);
  EXPECT_EQ(ld32(kSelf + 956), 1u);
  // Flight: the step, then gravity; the position is set.
  auto& timer = fake(guest_addr::CountdownTimer_Update, "timer").returns(0);
  // The fake copies the new position into the scene object, because the next step starts from what
  // it reads there.
  auto& pos = fake(guest_addr::SceneObject_SetPosition, "position").pops(4).does([](GuestContext&, const FakeCall& k) {
    guest_copy(kScene + 200, k.args[0], 16);
  });
  // The aim left a vertical speed of 0 at the landing height, which would end the flight at once.
  // An upward speed of 1 keeps it in the air.
  stf32(kSelf + 1024, 1.0f);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"timer", "position", "slot40", "axes"}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.2f, 1, 1.6f, 1}));
  EXPECT_EQ(ldf32(kSelf + 1024), 0.5f);
  EXPECT_EQ(ld32(kSelf + 956), 1u);
  // Coming down to the target height ends the flight there.
  stf32(kSelf + 1024, -3.0f);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kScene + 204), 0.0f);
  EXPECT_EQ(ld32(kSelf + 956), 2u);
  EXPECT_EQ(call_log(), (L{"timer", "position", "slot40", "axes"}));
  EXPECT_EQ(timer.calls().size(), 1u);  // the log is cleared by each step
  EXPECT_EQ(pos.calls().size(), 1u);
}

// The aim bit for bit: the target (1.941, -2.955, 0.7716) raised by 1.7938 (stored), the offset
// from (-2.7004, -1.3716, -1.3885) stored, its squared length, root and reciprocal kept for the
// unit vector (stored), times the speed 1.8182. Worked out with exact fractions, each step rounded
// to 53 or 24 bits and the stores to float.
TEST_F(ArcProjectileTest, AimBitExact) {
  stf32(kSelf + 1076, 1.7938f);
  stf32(kSelf + 1044, 1.8182f);
  // Without a motion record the aim makes no link calls, leaving only the arithmetic to compare.
  st32(kScene + 328, 0);
  fake(guest_addr::Sound_StartAtPoint, "sound");
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> velocity;
  };
  // The control words select 53-bit and 24-bit rounding. The results differ by one unit in the
  // last place, so the comparison uses bit patterns instead of a tolerance.
  const Case cases[] = {{0x037F, {0x3FD2D1F2u, 0x3D98E855u, 0x3F443B0Cu}},
                        {0x007F, {0x3FD2D1F3u, 0x3D98E856u, 0x3F443B0Du}}};
  for (const Case& k : cases) {
    c.g_fpu_cw = k.cw;
    st32(kSelf + 956, 0);
    put_floats(kScene + 200, {-2.7004f, -1.3716f, -1.3885f, 1});
    // Aiming raises the stored target and advances the state, so both must be restored for the
    // second pass.
    put_floats(kSelf + 740, {1.941f, -2.955f, 0.7716f, 1});
    EXPECT_EQ(update(), 2u);
    std::vector<uint32_t> got;
    for (float f : floats_at(kSelf + 1020, 3)) got.push_back(bits(f));
    EXPECT_EQ(got, k.velocity) << k.cw;
  }
}

TEST_F(ArcProjectileTest, TimeRunsOutAndTheBurstSpreadsItsRadius) {
  st32(kSelf + 956, 1);
  // An expired timer ends the flight without moving the projectile, so no position call is logged.
  fake(guest_addr::CountdownTimer_Update, "timer").returns(1);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"timer", "slot40", "axes"}));
  EXPECT_EQ(ld32(kSelf + 956), 2u);
  // Burst.
  put_floats(kScene + 200, {5, 6, 7, 1});
  // The list head points 4 bytes into the item, at its embedded node.
  st32(kScene + 316, kItem + 4);
  st32(kItem + 28, 0xAB);
  st16(kItem + 16, 0x3);
  // This value means no burst object, so only the second type is spawned and the log holds one
  // spawn.
  st32(kSelf + 1036, 0x04000000);
  st32(kSelf + 1040, 0x04000055);
  auto& spawn = fake(guest_addr::SpawnAtPosition, "spawn");
  fake(guest_addr::Sound_StartAtPoint, "sound");
  auto& shake = fake(guest_addr::CameraShakeAndRumbleAt, "shake");
  fake(guest_addr::SceneObject_ClearGroupBits, "hide").pops(8);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"spawn", "sound", "shake", "hide", "axes"}));
  EXPECT_EQ(spawn.call(0).args[1], 0x04000055u);
  EXPECT_EQ(shake.call(0).arg_f32(4), 20.0f);
  EXPECT_EQ(shake.call(0).arg_f32(5), 0.25f);
  EXPECT_EQ(shake.call(0).args[6], 1u);
  EXPECT_EQ(ld16(kItem + 16), 0x2u);
  // Six floats in a row: the burst point, a radius of 0 and the extra value.
  EXPECT_EQ(floats_at(kSelf + 1048, 6), (std::vector<float>{5, 6, 7, 1, 0, 0.2f}));
  EXPECT_EQ(ld32(kSelf + 956), 3u);
  // Hit radius: grows by its step while below the limit; a hit or the limit ends it.
  stf32(kSelf + 1072, 0.5f);
  stf32(kSelf + 1080, 0.25f);
  stf32(kSelf + 1084, 1.0f);
  auto& test = fake(guest_addr::GameObject_TestActiveCharacterAtPoint, "test").pops(8).returns(0);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(ldf32(kSelf + 1064), 0.75f);
  EXPECT_EQ(test.call(0).args[0], 0x20u);
  EXPECT_EQ(test.call(0).args[1], kSelf + 1048);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(update(), 0xFFFFFFFFu);  // at the limit
  // The radius is put back under the limit so that the step gets as far as the hit test. The state
  // is still 3, since finishing does not change it.
  stf32(kSelf + 1072, 0.5f);
  test.returns(1);
  EXPECT_EQ(update(), 0xFFFFFFFFu);  // the character is hit
  // A state beyond the table skips every handler, leaving only the camera call.
  st32(kSelf + 956, 7);
  EXPECT_EQ(update(), 2u);
  EXPECT_EQ(call_log(), (L{"axes"}));
}

}  // namespace arc_projectile_test
