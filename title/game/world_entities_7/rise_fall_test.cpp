/*
 * Drives the rise and fall object, then three small roller and hopper methods, against emulated
 * guest memory with their callees faked. A test seeds fields by byte offset, runs a guest
 * function, then checks the popped byte count, EAX, memory and the call log. The object at kObj
 * links to the scene at kScene, whose position sits at +200 and whose item link sits at +316. The
 * word at +1192 picks the update branch: 2 climbs over the home point, 1 falls, and a touch moves
 * it from 2 to 1. Later updates in a test build on the memory the earlier ones left.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_7.h"

namespace rise_fall_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kItem = 0x540000;

// Constants: twenty 20, ten 10, three 3, tenth 0.1, floor 0.2, decrement 0.01, pitch step 0.05.
class RiseFallTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    // With 0x007F the x87 steps round to 24 bits, as plain float arithmetic does, so the tests can
    // state expected values as float expressions.
    c.g_fpu_cw = 0x007F;
    put_floats(guest_data::FloatTwenty, {20.0f});
    put_floats(guest_data::FloatTen, {10.0f});
    put_floats(guest_data::FloatThree, {3.0f});
    put_floats(guest_data::FloatTenth, {0.1f});
    put_floats(guest_data::Float_2F7760, {0.2f});
    put_floats(guest_data::FloatHundredth, {0.01f});
    put_floats(guest_data::Float_2F0AA4, {0.05f});
    // Slot 33 takes one pointer and fills in the home point through it. Climbing and Setup both
    // ask for it, so home y is 30 in those tests unless this fake changes.
    slot(33, 4).does([this](GuestContext&, const FakeCall& k) {
      floats_into(k.args[0], {home_x_, 30.0f, 5.0f, 1.0f});
    });
    // The link holds the item's address plus 4, while item fields are checked from kItem itself. A
    // 0 here means there is no model.
    st32(kScene + 316, kItem + 4);
  }
  float home_x_ = 2.0f;
};

TEST_F(RiseFallTest, CreateConstructAndDescriptor) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(kObj);
  fake(guest_addr::GameObject_Construct, "Construct");
  auto& params = fake(guest_addr::ObjectParamBlock_ctor, "Params");
  // Both entry points must build the same object. The fake allocator hands out kObj both times, so
  // the memory checks after the loop see the second build, while calls()[0] shows the first.
  for (auto fn : {RiseFallObject_Create, RiseFallObject_CreateAlias}) {
    EXPECT_EQ(call_std(fn), 0);
    EXPECT_EQ(c.g_eax, kObj);
  }
  EXPECT_EQ(alloc.calls()[0].args[0], 1196u);
  EXPECT_EQ(params.calls()[0].ecx, kObj + 1020);
  EXPECT_EQ(ld32(kObj), guest_data::RiseFallObject_vtable);
  EXPECT_EQ(ld32(kObj + 1164), 0u);
  EXPECT_EQ(ldf32(kObj + 1168), 0.5f);
  // Compared as raw bits, so a nearby float would not pass.
  EXPECT_EQ(ld32(kObj + 1172), 0x3FC90FDBu);
  EXPECT_EQ(ld16(kObj + 1192), 2);
  // A failed allocation must come back as 0 in EAX.
  alloc.returns(0);
  EXPECT_EQ(call_std(RiseFallObject_Create), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(RiseFallObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::RiseFallObject_TypeDescriptor);
}

TEST_F(RiseFallTest, SetupPlacesBelowHome) {
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20).returns(kItem);
  fake(guest_addr::AnimatedModel_SetChannelPruning, "Prune").pops(12);
  fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& s83 = slot(83, 4);
  auto& restart = fake(guest_addr::GameObject_RestartAnimation, "Restart").pops(4);
  auto& bind = fake(guest_addr::GameObject_SetModelEntryValue, "Bind").pops(8);
  // Setup reads both seeds: +1172 ends up in the first orientation float at scene +216, and +944
  // comes back in EAX.
  stf32(kObj + 1172, 1.5f);
  st32(kObj + 944, 9);
  EXPECT_EQ(call_this(RiseFallObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 9u);
  EXPECT_EQ(call_log(), (Log{"slot33", "Attach", "Prune", "Prune", "Prune", "Rate", "slot83",
                             "Restart", "Bind"}));
  EXPECT_EQ(attach.calls()[0].args[0], 0x03000002u);
  EXPECT_EQ(attach.calls()[0].args[1], 0x01000075u);
  // Home y 30 less 20 gives 10. The lowered point is stored in the object at +1176 as well as in
  // the scene position.
  EXPECT_EQ(floats_at(kObj + 1176, 4), (std::vector<float>{2.0f, 10.0f, 5.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{2.0f, 10.0f, 5.0f, 1.0f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{1.5f, 0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(s83.calls()[0].args[0], kObj + 1020);
  EXPECT_EQ(restart.calls()[0].args[0], 0x09000083u);
  // The argument is the address of +1164, not its value; Update later rewrites that same field.
  EXPECT_EQ(bind.calls()[0].args[0], kObj + 1164);
  EXPECT_EQ(ld8(kScene + 128), 6);
  // Without a scene object: -1 after the home point was filled.
  st32(kObj + 4, 0);
  clear_calls();
  EXPECT_EQ(call_this(RiseFallObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"slot33"}));
}

// Home (2, 30, 5, 1); the object at y = 31: climbing to 31.5 gives v = 0.1 x (10 - (1.5 - 3))
// = 1.15, so +1164 = 1.0; the opacity is 0.1 x (20 - 1.5) = 1.85, clamped to 1.0.
TEST_F(RiseFallTest, ClimbsOverHomeUntilTheEventHits) {
  auto& touch = fake(guest_addr::Object_TouchesActiveCharacter, "Touch").returns(0);
  slot(32).returns(0x55);
  auto& invoke = fake(guest_addr::Character_InvokeSlot124, "Invoke").pops(4);
  // X and z start at 9 to show that climbing takes both from home, giving 2 and 5. Only y keeps
  // its own value and gains the step: 31 + 0.5 = 31.5.
  put_floats(kScene + 200, {9.0f, 31.0f, 9.0f, 1.0f});
  put_floats(kObj + 1176, {2.0f, 30.0f, 5.0f, 1.0f});
  st16(kObj + 1192, 2);
  stf32(kObj + 1168, 0.5f);
  // Seeded nonzero, so the 0 checked after the update must have been written by it.
  st32(kObj + 588, 7);
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"slot33", "Touch"}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{2.0f, 31.5f, 5.0f, 1.0f}));
  EXPECT_EQ(ldf32(kObj + 1164), 1.0f);
  EXPECT_EQ(ldf32(kItem + 88), 1.0f);
  EXPECT_EQ(ld8(kItem + 100), 2);
  EXPECT_EQ(floats_at(kItem + 76, 3), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(ld32(kObj + 588), 0u);
  // Far above: v negative gives 0; opacity 0.1 x (20 - 25) clamps at 0.
  put_floats(kScene + 200, {2.0f, 54.5f, 5.0f, 1.0f});
  // 54.5 climbs to 55, a rise of 25: v = 0.1 x (10 - 22) = -1.2 and the opacity is -0.5 before
  // both are clamped.
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1164), 0.0f);
  EXPECT_EQ(ldf32(kItem + 88), 0.0f);
  // Between: y 37.5 -> 38, rise 8: v = 0.1 x (10 - 5) = 0.5; opacity 0.1 x (20 - 8) = 1.2 -> 1.0.
  put_floats(kScene + 200, {2.0f, 37.5f, 5.0f, 1.0f});
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1164), 0.1f * (10.0f - (8.0f - 3.0f)));
  // A nonzero touch result ends the climb within the same update: the state goes from 2 to 1,
  // +1164 drops to 0 and the value from slot 32 is passed to the character.
  touch.returns(1);
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(ld16(kObj + 1192), 1);
  EXPECT_EQ(ldf32(kObj + 1164), 0.0f);
  EXPECT_EQ(invoke.calls()[0].args[0], 0x55u);
}

TEST_F(RiseFallTest, FallingSlowsAndTurnsDown) {
  put_floats(kScene + 200, {2.0f, 40.0f, 5.0f, 1.0f});
  put_floats(kObj + 1176, {2.0f, 30.0f, 5.0f, 1.0f});
  st16(kObj + 1192, 1);
  // 0.21 lies just above the floor of 0.2, so this update still takes 0.01 off the step.
  stf32(kObj + 1168, 0.21f);
  stf32(kObj + 1172, 0.04f);
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  // Falling asks neither slot 33 nor the touch test, which is why the home point is seeded by hand
  // above.
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(ldf32(kObj + 1168), 0.21f - 0.01f);
  EXPECT_EQ(ldf32(kObj + 1172), 0.04f);  // the step is not negative
  EXPECT_EQ(ldf32(kScene + 204), 40.0f + (0.21f - 0.01f));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.04f, 0.0f, 0.0f, 1.0f}));
  // The object is now 10.2 above home, so the opacity is about 0.1 x (20 - 10.2) = 0.98, just
  // inside the clamp.
  EXPECT_EQ(ldf32(kItem + 88), 0.1f * (20.0f - (40.0f + (0.21f - 0.01f) - 30.0f)));
  // At the floor the step stays; with a negative step the pitch falls past 0 once.
  stf32(kObj + 1168, -0.5f);
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1168), -0.5f);
  EXPECT_EQ(ldf32(kObj + 1172), 0.04f - 0.05f);
  // The pitch is already about -0.01 and the step still negative; a pitch below 0 is not lowered
  // again.
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1172), 0.04f - 0.05f);
}

// The opacity at both precisions: falling from (-1.76, 42.8, 4.3, 1) by the step 0.21 - 0.01 away
// from home (1.97, 26.87, -1.64, 1.09); the four differences, their squares, the sum, its root and
// 20 - the length stay on the x87 stack until the opacity is stored. Worked out with exact
// fractions, each step rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(RiseFallTest, OpacityAtBothPrecisions) {
  put_floats(kObj + 1176, {1.97f, 26.87f, -1.64f, 1.09f});
  st16(kObj + 1192, 1);
  stf32(kObj + 1172, 0.04f);
  // The two results, both near 0.2411, differ by only two units in the last place, so they are
  // compared as bits.
  const struct {
    uint16_t cw;
    uint32_t opacity;
  } cases[] = {{0x037F, 0x3E76DC8Bu}, {0x007F, 0x3E76DC8Du}};
  // The update moves the position and lowers the step, so both are seeded again for the second
  // control word. The pitch needs no reset, since a positive step leaves it alone.
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    put_floats(kScene + 200, {-1.76f, 42.8f, 4.3f, 1.0f});
    stf32(kObj + 1168, 0.21f);
    call_this(RiseFallObject_Update, kObj);
    EXPECT_EQ(ld32(kItem + 88), k.opacity) << k.cw;
  }
}

TEST_F(RiseFallTest, WithoutAModelOnlyTheState) {
  st32(kScene + 316, 0);
  st32(kObj + 588, 7);
  st32(kObj + 944, 5);
  EXPECT_EQ(call_this(RiseFallObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(kObj + 588), 0u);
  EXPECT_TRUE(call_log().empty());
}

TEST_F(RiseFallTest, RollerAndHopperRequests) {
  constexpr uint32_t kFollower = 0x5A0000;
  // The follower's first word points to a table whose entry 0 is the fake delete function.
  st32(kFollower, 0x5A1000);
  st32(0x5A1000, 0x5A2000);
  auto& del = fake(0x5A2000, "Delete").pops(4);
  st32(kObj + 1032, kFollower);
  // The second pass finds the field already 0 and must not delete again, yet still returns 2.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call_this(PathRollerObject_ReleaseFollower, kObj), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ld32(kObj + 1032), 0u);
  }
  EXPECT_EQ(del.calls().size(), 1u);
  EXPECT_EQ(del.calls()[0].args[0], 1u);

  // 0x100 has a zero low byte. Only that byte counts as the answer, so Sound_StopList must not
  // run.
  auto& any = fake(guest_addr::SoundList_IsAnyActive, "Any").returns(0x100);
  auto& stop = fake(guest_addr::Sound_StopList, "Stop");
  clear_calls();
  EXPECT_EQ(call_this(ArcHopperObject_StopSounds, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Any"}));
  EXPECT_EQ(any.calls()[0].ecx, kObj + 1100);
  any.returns(1);
  EXPECT_EQ(call_this(ArcHopperObject_StopSounds, kObj), 0);
  EXPECT_EQ(stop.calls()[0].ecx, kObj + 1100);

  // 0x11 | 0x4 = 0x15, and asking again changes nothing. The two arguments are not used, but their
  // 8 bytes must still be popped.
  st32(kObj + 956, 0x11);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(call_this(ArcHopperObject_RequestStart, kObj, 1u, 2u), 8);
    EXPECT_EQ(ld32(kObj + 956), 0x15u);
  }
}

}  // namespace rise_fall_test
