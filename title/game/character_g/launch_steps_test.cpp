/*
 * Runs the two launches against fake guest functions and checks the call order, the arguments and
 * the fields left in guest memory. The fixture lays out a character, its scene object, a target
 * and the float constants, and its fakes answer from members that a test may change between runs.
 * Vectors passed by address are copied while the call is running, because they live in the
 * launch's own locals. A test that launches more than once clears the call log in between, and for
 * the side launch it also rewinds the random draws.
 */
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"

namespace character_g_launch_steps_test {

// The records lie 0x10000 apart, so the largest offset used here, 4932, stays well inside its own
// record.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kObject = 0x520000;
constexpr uint32_t kTarget = 0x530000;

// The lambdas capture `this` and read the answer members at call time, so a test can set
// point_found, made, target or randoms after SetUp and the next launch sees the change.
class LaunchStepsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Offsets are written as plain numbers, not taken from the header, so a changed constant there
    // makes these tests fail.
    st32(kChar + 4, kScene);
    // This is the frame scale: the offset (1, 2, 3, 4) from the fake below must reach the motion
    // call as (2, 4, 6, 8).
    stf32(kChar + 1816, 2.0f);
    put_floats(kScene + 200, {10.0f, 20.0f, 30.0f, 1.0f});
    // Four different values, so a test can tell which was read: 1.5 goes into the pitch and 0.75
    // is the yaw.
    put_floats(kScene + 216, {1.5f, 0.75f, 0.25f, 0.125f});
    // The constants are replaced by exact binary fractions, so the expected results can be
    // compared for equality. The hundredth is 0.0625 here and the tenth 0.5.
    stf32(guest_data::Float_3090CC, 0.5f);
    stf32(guest_data::FloatHundredth, 0.0625f);
    stf32(guest_data::Float_2F0AA4, 0.5f);
    stf32(guest_data::FloatTenth, 0.5f);
    stf32(guest_data::FloatOne, 1.0f);
    st32(kTarget + 8, 0x77);

    // The object arrives in ECX and is not part of `args`: args[0] is the point and args[1] the
    // node to fill. Four stack words make the 16 bytes popped.
    query = &fake(guest_addr::SceneObject_QueryAttachments, "Query").pops(16).does([this](GuestContext& g, const FakeCall& k) {
      g.g_eax = point_found ? 1u : 0u;
      if (point_found) put_floats(k.args[1], {4.0f, 5.0f, 6.0f, 7.0f});
    });
    // args[2] is the address of the start position, and `made` is the object handed back, 0
    // standing for a refusal.
    factory = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Create").pops(20).does(
        [this](GuestContext& g, const FakeCall& k) {
          created_at.push_back(floats_at(k.args[2], 4));
          g.g_eax = made;
        });
    sound = &fake(guest_addr::Sound_StartAtPoint, "Sound").does([this](GuestContext&, const FakeCall& k) {
      sound_at.push_back(floats_at(k.args[1], 4));
    });
    // The two turn fakes return fixed marker vectors, not real rotations. The first one's values
    // must show up as the second one's input, and the second one's as the launch direction.
    rot_x = &fake(guest_addr::RotateVectorAboutX, "RotX").does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {0.0f, 0.5f, 0.25f, 0.0f});
    });
    rot_y = &fake(guest_addr::RotateVectorAboutY, "RotY").does([this](GuestContext&, const FakeCall& k) {
      put_floats(k.args[0], {3.0f, 0.5f, -4.0f, 0.0f});
    });
    // `at` throws when a launch asks for more draws than the test supplied, and the position moves
    // on across launches until a test sets it back to 0.
    fake(guest_addr::Random_Float, "Random").does([this](GuestContext& g, const FakeCall&) {
      g.fpush(randoms.at(next_random++));
    });
    fake(guest_addr::Character_GetOffsetPosition, "Offset").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      put_floats(k.args[0], {1.0f, 2.0f, 3.0f, 4.0f});
      g.g_eax = k.args[0];
    });
    launch = &fake(guest_addr::FamilyObject_SetMotionScaledPlusBase, "Launch").pops(12).does(
        [this](GuestContext&, const FakeCall& k) {
          launch_dir = floats_at(k.args[0], 4);
          launch_params = floats_at(k.args[1], 4);
          launch_base = floats_at(k.args[2], 4);
        });
    sum = &fake(guest_addr::FamilyObject_SetMotionFromSum, "Sum").pops(8).does([this](GuestContext&, const FakeCall& k) {
      sum_a = floats_at(k.args[0], 4);
      sum_b = floats_at(k.args[1], 4);
    });
    orient = &fake(guest_addr::ObjectModel_SetVector216, "Orient").pops(4).does([this](GuestContext&, const FakeCall& k) {
      orient_to = floats_at(k.args[0], 4);
    });
    lookup = &fake(guest_addr::LookupRegistryObjectByField56, "Lookup").does([this](GuestContext& g, const FakeCall&) {
      g.g_eax = target;
    });
    consume = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    field128 = &fake(guest_addr::Character_SetMotionField128, "Field128").pops(4);
  }

  // Stack words 1..5 of a call as floats.
  static std::vector<float> arg_floats(const FakeCall& k) {
    // The words are raw 32 bits, so they are reinterpreted, not converted. Word 0 is left out
    // because it is the output address.
    std::vector<float> v;
    for (int i = 1; i <= 5; ++i) v.push_back(std::bit_cast<float>(k.args[i]));
    return v;
  }

  // The defaults describe a launch that succeeds: point found, object made, target selected, and
  // two draws, which is what one side launch uses.
  bool point_found = true;
  uint32_t made = kObject;
  uint32_t target = kTarget;
  std::vector<double> randoms{0.5, 0.5};
  size_t next_random = 0;
  std::vector<std::vector<float>> created_at, sound_at;
  std::vector<float> launch_dir, launch_params, launch_base, sum_a, sum_b, orient_to;
  FakeGuestFunction *query, *factory, *sound, *rot_x, *rot_y, *launch, *sum, *orient, *lookup, *consume, *field128;
};

TEST_F(LaunchStepsTest, SideLaunchBuildsTheMotionAndTarget) {
  // A bit set beforehand shows that the flag is added and not stored over: 0x10 must become 0x11.
  st32(kObject + 1024, 0x10);
  // The second argument is an arbitrary value that must have no effect; the call's result is the
  // number of bytes popped.
  EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 1u, 0xDEADu), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Create", "Sound", "RotX", "RotY", "Random", "Random",
                                                  "Offset", "Launch", "Orient", "Lookup"}));
  EXPECT_EQ(query->calls()[0].ecx, kScene);
  EXPECT_EQ(query->calls()[0].args[0], 0x10000032u);
  EXPECT_EQ(query->calls()[0].args[2], 0u);
  EXPECT_EQ(query->calls()[0].args[3], 0u);
  EXPECT_EQ(factory->calls()[0].ecx, kChar) << "the character is the creating object";
  EXPECT_EQ(factory->calls()[0].args[0], 0x41000049u);
  EXPECT_EQ(factory->calls()[0].args[1], 0x41000001u);
  EXPECT_EQ(factory->calls()[0].args[3], 0u);
  EXPECT_EQ(factory->calls()[0].args[4], 0u);
  EXPECT_EQ(created_at[0], (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(sound->calls()[0].args[0], 0x1AF00061u);
  EXPECT_EQ(sound_at[0], (std::vector<float>{4, 5, 6, 7}));
  // The y axis, turned about x by 1.5 - 0.5, then about y by the yaw, with the first turn's result.
  EXPECT_EQ(arg_floats(rot_x->calls()[0]), (std::vector<float>{0, 1, 0, 0, 1.0f}));
  EXPECT_EQ(arg_floats(rot_y->calls()[0]), (std::vector<float>{0, 0.5f, 0.25f, 0, 0.75f}));
  // Both turns must write to the same buffer, since the launch reads its direction from there.
  EXPECT_EQ(rot_x->calls()[0].args[0], rot_y->calls()[0].args[0]);
  EXPECT_EQ(launch->calls()[0].ecx, kObject);
  EXPECT_EQ(launch_dir, (std::vector<float>{3.0f, 0.5f, -4.0f, 0.0f}));
  // u = 0.0625 + 0.5 x 0.5 = 0.3125 (below 0.5); z = 0.0625 x (1 + 0.5).
  EXPECT_EQ(launch_params, (std::vector<float>{0.3125f, 1.0f, 0.09375f, 0.0f}));
  EXPECT_EQ(launch_base, (std::vector<float>{2, 4, 6, 8}));
  EXPECT_EQ(ldf32(kObject + 1056), 0.25f);
  EXPECT_EQ(orient->calls()[0].ecx, kObject);
  EXPECT_EQ(orient_to, (std::vector<float>{1.5f, 0.75f, 0.25f, 0.125f}));
  EXPECT_EQ(ld32(kObject + 1024), 0x11u);
  // The lookup gets the address of the record inside the character, here the one at 4868; the
  // alternating launch uses 4932.
  EXPECT_EQ(lookup->calls()[0].ecx, kChar + 4868);
  EXPECT_EQ(ld32(kObject + 1028), 0x77u);
  EXPECT_EQ(ldf32(kChar + 4860), 60.0f);

  // Side 0 takes the other point.
  clear_calls();
  // The first launch used up both draws; without this the next one would run past the end of
  // `randoms`.
  next_random = 0;
  EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 0u, 0u), 8);
  EXPECT_EQ(query->calls()[0].args[0], 0x10000031u);
}

TEST_F(LaunchStepsTest, SideLaunchSpeedChoice) {
  // u = 0.0625 + 0.5 r: equal to the bound 0.5 gives 0.1, a NaN draw keeps u.
  struct Case { double r; float speed; };
  // Traced: 0.875 gives 0.0625 + 0.4375 = 0.5, equal to the bound; 1.0 gives 0.5625, above it; 0.0
  // and 0.8125 give 0.0625 and 0.46875, below it and kept.
  const Case cases[] = {{0.875, 0.1f}, {1.0, 0.1f}, {0.0, 0.0625f}, {0.8125, 0.46875f}};
  for (const Case& k : cases) {
    clear_calls();
    randoms = {k.r, 0.0};
    next_random = 0;
    EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 0u, 0u), 8);
    EXPECT_EQ(launch_params[0], k.speed) << k.r;
    // The second draw is 0, which leaves 0.0625 x (1 + 0).
    EXPECT_EQ(launch_params[2], 0.0625f);
  }
  clear_calls();
  randoms = {std::nan(""), 0.0};
  next_random = 0;
  EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 0u, 0u), 8);
  EXPECT_TRUE(std::isnan(launch_params[0]));
}

TEST_F(LaunchStepsTest, SideLaunchFailures) {
  // No point: nothing created, no cooldown.
  point_found = false;
  EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 0u, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query"}));
  EXPECT_EQ(ldf32(kChar + 4860), 0.0f);
  // The factory refuses: no sound, no cooldown.
  clear_calls();
  point_found = true;
  made = 0;
  EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 0u, 0u), 8);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Query", "Create"}));
  EXPECT_EQ(ldf32(kChar + 4860), 0.0f);
  // No selection: the target is 0.
  clear_calls();
  made = kObject;
  target = 0;
  // An old value of 5 shows that 0 is really written and not just found there.
  st32(kObject + 1028, 5);
  EXPECT_EQ(call_this(CharacterG_LaunchFromSidePoint, kChar, 0u, 0u), 8);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(ld32(kObject + 1028), 0u);
}

TEST_F(LaunchStepsTest, AlternatingLaunchesFromTheCounterPoint) {
  // A marker in the field that only the side launch writes; it must still be 9 at the end.
  stf32(kObject + 1056, 9.0f);
  st32(kChar + 4856, 0);
  const uint32_t points[] = {0x10000046u, 0x10000045u, 0x10000046u};
  for (uint32_t i = 0; i < 3; ++i) {
    clear_calls();
    EXPECT_EQ(call_this(CharacterG_LaunchAlternating, kChar, 0u), 4);
    EXPECT_EQ(c.al(), 1);
    EXPECT_EQ(query->calls()[0].args[0], points[i]) << i;
    EXPECT_EQ(ld32(kChar + 4856), i + 1);
  }
  // The log is cleared at the start of each pass, so this is the order of the last launch alone.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Consume", "Query", "Create", "Sound", "Offset", "Sum", "Field128",
                                                  "Orient", "Lookup"}));
  EXPECT_EQ(consume->calls()[0].args[0], 7u);
  EXPECT_EQ(factory->calls()[0].ecx, kChar) << "the character is the creating object";
  EXPECT_EQ(factory->calls()[0].args[0], 0x41000096u);
  EXPECT_EQ(factory->calls()[0].args[1], 0x41000001u);
  EXPECT_EQ(created_at.back(), (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(sound->calls()[0].args[0], 0x1AF00060u);
  EXPECT_EQ(sound_at.back(), (std::vector<float>{4, 5, 6, 7}));
  EXPECT_EQ(sum->calls()[0].ecx, kObject);
  EXPECT_EQ(sum_a, (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ(sum_b, (std::vector<float>{2, 4, 6, 8}));
  EXPECT_EQ(field128->calls()[0].ecx, kObject);
  EXPECT_EQ(field128->calls()[0].args[0], 0x3F19999Au);
  EXPECT_EQ(lookup->calls()[0].ecx, kChar + 4932);
  EXPECT_EQ(ld32(kObject + 1028), 0x77u);
  EXPECT_EQ(ld32(kObject + 1024), 1u);
  EXPECT_EQ(ldf32(kObject + 1056), 9.0f) << "only the side launch sets it";
  // This launch starts the countdown at 4864, and the side launch's own at 4860 stays untouched.
  EXPECT_EQ(ldf32(kChar + 4864), 60.0f);
  EXPECT_EQ(ldf32(kChar + 4860), 0.0f);
}

TEST_F(LaunchStepsTest, AlternatingLaunchFallbacks) {
  // No point: from the character's position.
  point_found = false;
  // A counter above one byte: 0x101 is odd, so the odd point is asked for, and the increment gives
  // 0x102.
  st32(kChar + 4856, 0x101);
  EXPECT_EQ(call_this(CharacterG_LaunchAlternating, kChar, 0u), 4);
  EXPECT_EQ(query->calls()[0].args[0], 0x10000045u);
  EXPECT_EQ(created_at[0], (std::vector<float>{10, 20, 30, 1}));
  EXPECT_EQ(sound_at[0], (std::vector<float>{10, 20, 30, 1}));
  EXPECT_EQ(ld32(kChar + 4856), 0x102u);
  // The factory refuses: action 7 consumed, counter and cooldown kept.
  clear_calls();
  made = 0;
  EXPECT_EQ(call_this(CharacterG_LaunchAlternating, kChar, 0u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Consume", "Query", "Create"}));
  EXPECT_EQ(ld32(kChar + 4856), 0x102u);
  // The first launch already left 60 here, so a different value is needed to show that a refusal
  // does not write the cooldown.
  stf32(kChar + 4864, 3.0f);
  EXPECT_EQ(call_this(CharacterG_LaunchAlternating, kChar, 0u), 4);
  EXPECT_EQ(ldf32(kChar + 4864), 3.0f);
}

}  // namespace character_g_launch_steps_test
