/*
 * Runs the create, set-up and update routines of a sink-cycle object against emulated guest memory
 * and checks state, timer and height after each call. The fixture writes the float constants and
 * the jump table first, and replaces the routine that gives the synchronised wait with a fixed
 * answer of 12 frames. The cycle test is one long sequence: most steps start from the memory the
 * step before left behind, so its blocks can't be reordered or run alone.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace sink_cycle_test {

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;

class SinkCycleTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kSelf + 4, kScene);
    stf32(guest_data::FloatZero, 0.0f);
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::FloatFive, 5.0f);
    stf32(guest_data::Float_2FCE64, 100.0f);
    stf32(guest_data::FloatTwenty, 20.0f);
    stf32(guest_data::Float_2F4CD0, 50.0f);
    stf32(guest_data::Float_2F0AA0, 4.0f);
    stf32(guest_data::Float_2FCE6C, 1.0f);
    stf32(guest_data::Float_2FCE68, 2.0f);
    stf32(guest_data::ProximityStrengthScale, 0.5f);
    // States 0..4 select the bodies in their order.
    const uint32_t bodies[5] = {0x4E, 0xB9, 0x136, 0x1EF, 0x282};
    // Each table entry is a whole address, the update's entry plus the body offset, four bytes per
    // state: state 2 reads the word at +8 and lands at entry + 0x136.
    for (uint32_t s = 0; s < 5; ++s) st32(guest_data::SinkCycleObject_Update_JumpTable + 4 * s, guest_addr::SinkCycleObject_Update + bodies[s]);
    frames = &fake(guest_addr::FramesUntilCyclePoint, "Frames").returns_st0(12.0);
  }
  void run() { EXPECT_EQ(call_this(SinkCycleObject_Update, kSelf), 0); }
  // The position starts at scene + 200, so its second float, the height, is at 204.
  float y() { return ldf32(kScene + 204); }
  FakeGuestFunction* frames;
};

TEST_F(SinkCycleTest, CreateAndSetUp) {
  for (uint32_t entry : {guest_addr::SinkCycleObject_Create, guest_addr::SinkCycleObject_Create_Entry4B290}) {
    auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
    fake(guest_addr::TimedObject_Construct, "Ctor");
    EXPECT_EQ(icall_std(entry), 0);
    EXPECT_EQ(alloc.call(0).args[0], 1216u);
    EXPECT_EQ(ld32(0x580000), guest_data::SinkCycleObject_vtable);
  }
  auto& attach = fake(guest_addr::GameObject_AttachModelResource, "Attach").pops(20);
  auto& clear = fake(guest_addr::SceneObject_ClearGroupBits, "Clear").pops(8);
  st32(kSelf + 16, kRecord);
  st32(kRecord + 52, 7);
  struct Case { float h, used; };
  // The ends 5 and 100 are accepted as heights; 4.5 and 101 lie outside and are replaced by 60.
  for (const Case& k : {Case{5.0f, 5.0f}, Case{100.0f, 100.0f}, Case{4.5f, 60.0f}, Case{101.0f, 60.0f}}) {
    stf32(kRecord + 56, k.h);
    // Set-up takes the base from the current height and then moves the object, so the height must
    // be put back to 10 before each case. A height of 5 gives top 15 and rest -5.
    stf32(kScene + 204, 10.0f);
    EXPECT_EQ(call_this(SinkCycleObject_Setup, kSelf), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(ldf32(kSelf + 1184), 10.0f);
    EXPECT_EQ(ldf32(kSelf + 1192), 10.0f + k.used);
    EXPECT_EQ(ldf32(kSelf + 1196), 10.0f + k.used - 20.0f);
    // These two marks hang on the base alone, whatever the record's height: 10 - 20 = -10 and 10 -
    // 50 = -40.
    EXPECT_EQ(ldf32(kSelf + 1188), -10.0f);
    EXPECT_EQ(ldf32(kSelf + 1200), -40.0f);
    EXPECT_EQ(y(), 10.0f + k.used - 20.0f);
    EXPECT_EQ(ld32(kSelf + 1176), 1u);
    EXPECT_EQ(ldf32(kSelf + 1204), 12.0f);
  }
  EXPECT_EQ(attach.call(0).args[0], 0x020000A4u);
  EXPECT_EQ(attach.call(0).args[1], 0x01000038u);
  EXPECT_EQ(clear.call(0).args[1], 1u);
  EXPECT_EQ(frames->call(0).args[0], 7u);
  EXPECT_EQ(frames->call(0).args[1], 300u);
  // Without a scene object set-up reports -1 instead of 2.
  st32(kSelf + 4, 0);
  EXPECT_EQ(call_this(SinkCycleObject_Setup, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
}

TEST_F(SinkCycleTest, TheCycle) {
  // Five fields in a row: base 10, below-base mark -10, top 70, rest 50 and gone mark -40.
  put_floats(kSelf + 1184, {10.0f, -10.0f, 70.0f, 50.0f, -40.0f});
  put_floats(kScene + 200, {1.0f, 50.0f, 3.0f, 4.0f});
  auto& sound = fake(guest_addr::Sound_StartAtPoint, "Sound");
  auto& effect = fake(guest_addr::CreateTypedObject, "Effect");
  // Waiting: the timer counts down in every state.
  st32(kSelf + 1176, 1);
  stf32(kSelf + 1204, 1.0f);
  run();
  EXPECT_EQ(sound.call(0).args[0], 0x1AF00632u);
  EXPECT_EQ(sound.call(0).args[1], kScene + 200);
  EXPECT_EQ(ld32(kSelf + 1176), 2u);
  EXPECT_EQ(ldf32(kSelf + 1204), 240.0f);
  // Falling from 50 with speeds 1, 2, 3 ...: 49, 47, 44, ... until below 10.
  int frames_down = 0;
  // The bound of 20 ends the loop if the state never leaves 2, so a failure shows in the checks
  // below instead of hanging.
  while (ld32(kSelf + 1176) == 2 && frames_down < 20) {
    run();
    ++frames_down;
  }
  EXPECT_EQ(frames_down, 9);  // 50 - 45 = 5 < 10 after nine frames
  EXPECT_EQ(y(), 5.0f);
  EXPECT_EQ(effect.call(0).args[1], 0x04000292u);
  EXPECT_EQ(effect.call(0).arg_f32(3), 6.0f);
  EXPECT_EQ(effect.call(0).arg_f32(2), 1.0f);
  // Bobbing: speed 9 -> 10, y 5 - 10 = -5, below the base with speed above 2: braked by 0.5 x 15.
  run();
  EXPECT_EQ(y(), -5.0f);
  EXPECT_EQ(ldf32(kSelf + 1208), 2.5f);
  // The timer is forced to zero to skip the remaining bob frames, and the speed is set low enough
  // that one more step stays under the braking threshold of 2.
  stf32(kSelf + 1204, 0.0f);
  stf32(kSelf + 1208, 0.5f);
  run();  // speed 1.5, not braked; the timer has run out: sinking away next
  EXPECT_EQ(ldf32(kSelf + 1208), 1.5f);
  EXPECT_EQ(ld32(kSelf + 1176), 4u);
  // Just above the gone mark of -40, so a single sinking step passes it and the same call puts the
  // object back at the top.
  stf32(kScene + 204, -39.0f);
  run();
  EXPECT_EQ(y(), 70.0f);
  EXPECT_EQ(ld32(kSelf + 1176), 0u);
  // Settling by 4 a frame down to the rest height 50, then the synchronised wait.
  run();
  EXPECT_EQ(y(), 66.0f);
  // A full step of 4 would give 49, below the rest height, so the result must stop at exactly 50.
  stf32(kScene + 204, 53.0f);
  run();
  EXPECT_EQ(y(), 50.0f);
  EXPECT_EQ(ld32(kSelf + 1176), 1u);
  EXPECT_EQ(ldf32(kSelf + 1204), 12.0f);
  // A state above 4 only counts the timer.
  st32(kSelf + 1176, 9);
  run();
  EXPECT_EQ(ldf32(kSelf + 1204), 11.0f);
  EXPECT_EQ(y(), 50.0f);
}

}  // namespace sink_cycle_test
