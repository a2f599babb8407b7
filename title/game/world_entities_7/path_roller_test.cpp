/*
 * Runs the path roller's methods on a simulated guest memory, with the engine calls replaced by
 * fakes that log their names and arguments. The fixture lays out a follower, its vtable and its
 * point list, so that Setup, the speed profile and the move can follow real pointers between them.
 * Expected numbers are mostly chosen to come out exact, while two tests compare raw float bits at
 * two x87 precisions. The last test also covers the descriptor and destructor of ArcHopperObject.
 */
#include <cmath>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/world_entities_7/creature_fixture.h"
#include "title/game/world_entities_7/path_roller.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_7.h"

namespace path_roller_test {

using creature_fixture::floats_into;
using creature_fixture::kObj;
using creature_fixture::kScene;
using Log = std::vector<std::string>;

constexpr uint32_t kNode = 0x590000;
constexpr uint32_t kFollower = 0x5A0000;
constexpr uint32_t kFollowerVt = 0x5A1000;
constexpr uint32_t kCacheItem = 0x5A2000;
constexpr uint32_t kAsset = 0x5A3000;
constexpr uint32_t kEntry = 0x5A4000;
constexpr uint32_t kTypeRec = 0x5B0000;

class PathRollerTest : public creature_fixture::CreatureTest {
 protected:
  void SetUp() override {
    CreatureTest::SetUp();
    // This control word clears the precision-control bits, which selects 24-bit rounding; the
    // precision tests override it for themselves.
    c.g_fpu_cw = 0x007F;
    put_floats(guest_data::FloatTwoPi, {6.2831855f});
    put_floats(guest_data::Float_2FABC8, {0.001f});
    put_floats(guest_data::Float_2F0A98, {2.0f});
    put_floats(guest_data::FloatHalf, {0.5f});
    // The smallest speed is set to 0.25, a value floats hold exactly, so that the profile rows can
    // be compared for equality.
    put_floats(guest_data::FloatTenThousandth, {0.25f});
    st32(kFollower, kFollowerVt);
    // The chain Setup walks to the entry count: follower + 4 to the cache item, item + 8 to the
    // asset, asset + 72 to the count of 4.
    st32(kFollower + 4, kCacheItem);
    st32(kCacheItem + 8, kAsset);
    st32(kAsset + 72, 4);
    // Slot 0 stands for the deletion and slot 2, at byte 8, for the distance query.
    st32(kFollowerVt, 0x5A5000);
    st32(kFollowerVt + 8, 0x5A6000);
    // The fake returns its argument unwrapped on the x87 stack, where the roll helper pops it, so
    // expected angles are plain sums.
    wrap_ = &fake(guest_addr::WrapAngle, "Wrap").does([](GuestContext& g, const FakeCall& k) {
      g.fpush(k.arg_f32(0));
    });
  }
  FakeGuestFunction* wrap_;
};

TEST_F(PathRollerTest, SetupBuildsTheFollowerAndTheProfile) {
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "FCtor").returns(kFollower);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(1);
  fake(guest_addr::PathFollower_GetEntry, "Entry").pops(4).returns(kEntry);
  put_floats(kEntry, {1.0f, 2.0f, 3.0f});
  auto& setpos =
      fake(guest_addr::SceneObject_SetPosition, "SetPos")
          .pops(4)
          .does([this](GuestContext&, const FakeCall& k) {
            // The vector is a local of Setup on the guest stack, so it has to be checked during
            // the call and not afterwards. The last component must be 0.
            EXPECT_EQ(floats_at(k.args[0], 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
          });
  auto& dist = fake(0x5A6000, "DistanceAt").pops(4).returns_st0(40.0);
  fake(guest_addr::PathFollower_GetSegmentVector, "Segment")
      .pops(4)
      .does([](GuestContext&, const FakeCall& k) {
        // Equal X and Z make the heading atan2(1, 1), or pi / 4.
        floats_into(k.args[0], {1.0f, 0.0f, 1.0f, 0.0f});
      });
  std::vector<float> rot;
  fake(guest_addr::SceneObject_SetVector216, "SetRot")
      .pops(4)
      .does([this, &rot](GuestContext&, const FakeCall& k) { rot = floats_at(k.args[0], 4); });
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRec").returns(kTypeRec);
  st32(kTypeRec + 36, kTypeRec + 0x100);
  // This type word selects sound A, which adds bit 29 to the placement's flag 1 and makes the
  // 0x20000001 expected below.
  st32(kTypeRec + 0x104, 0x0100005C);
  auto& model = fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  // The 9.0 in Y must be replaced by the heading while the other three components survive.
  put_floats(kScene + 216, {0.5f, 9.0f, 0.25f, 1.0f});
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x1});
  put_words(kNode + 52, {0x0B000012});
  // Acceleration 0.5 and step 3 are doubled by the factor in SetUp; radius 1.5 is not.
  put_floats(kNode + 56, {0.5f, 3.0f, 1.5f});
  // A leftover index of 3 shows that Setup really resets it to 0.
  st32(kFollower + 52, 3);
  EXPECT_EQ(call_this(PathRollerObject_Setup, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"MemAlloc", "FCtor", "Init", "Entry", "SetPos", "DistanceAt",
                             "Segment", "SetRot", "TypeRec", "Model", "Mask"}));
  EXPECT_EQ(init.calls()[0].args[0], 0x0B000012u);
  EXPECT_EQ(init.calls()[0].args[1], 0u);
  EXPECT_EQ(init.calls()[0].args[2], 1u);
  EXPECT_EQ(setpos.calls()[0].ecx, kScene);
  EXPECT_EQ(dist.calls()[0].args[0], 3u);
  EXPECT_EQ(ldf32(kObj + 1060), 40.0f);
  EXPECT_EQ(ld32(kFollower + 52), 0u);
  EXPECT_EQ(rot, (std::vector<float>{0.5f, static_cast<float>(std::atan2(1.0, 1.0)), 0.25f, 1.0f}));
  EXPECT_EQ(model.calls()[0].args[0], kNode);
  EXPECT_EQ(mask.calls()[0].args[1], 1u);
  EXPECT_EQ(ld32(kObj + 1036), 0x20000001u);
  // Accel -(2 x 0.5) then |.| = 1; step 6 cruise, step 0; radius 1.5.
  EXPECT_EQ(ldf32(kObj + 1044), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1040), 0.0f);
  EXPECT_EQ(ldf32(kObj + 1056), 1.0f);
  // Time is 6 / 1 = 6 and distance 0.5 x 6 x 6 x 1 = 18.
  EXPECT_EQ(ldf32(kObj + 1064), 6.0f);
  EXPECT_EQ(ldf32(kObj + 1068), 18.0f);
  // The roll still reflects the cruise step of 6, about 4 radians, although the current step is
  // already 0.
  EXPECT_EQ(ldf32(kObj + 1052), 6.2831855f * (6.0f / (6.2831855f * 1.5f)));
}

TEST_F(PathRollerTest, SetupWithoutAPath) {
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRec").returns(0);
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  auto& init = fake(guest_addr::PathFollower_Init, "Init").pops(12).returns(0);
  fake(guest_addr::MemAlloc, "MemAlloc").returns(kFollower);
  fake(guest_addr::PathFollower_Construct, "FCtor").returns(kFollower);
  auto& del = fake(0x5A5000, "Delete").pops(4);
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x10});
  // The first id is the bare path class and the second belongs to another class. Both must be
  // turned away before anything is allocated.
  for (uint32_t id : {0x0B000000u, 0x0C000001u}) {
    put_words(kNode + 52, {id});
    clear_calls();
    EXPECT_EQ(call_this(PathRollerObject_Setup, kObj), 0);
    EXPECT_EQ(call_log(), (Log{"TypeRec", "Model", "Mask"}));
    EXPECT_EQ(ld32(kObj + 1032), 0u);
    EXPECT_EQ(ldf32(kObj + 1040), 24.0f);  // constant speed: the scaled default step stays
  }
  // Now the id is valid but Init reports failure: the follower is deleted with argument 1, its
  // pointer cleared and bit 31 added to the constant-speed flag 0x10.
  put_words(kNode + 52, {0x0B000005});
  EXPECT_EQ(call_this(PathRollerObject_Setup, kObj), 0);
  EXPECT_EQ(init.calls().back().args[0], 0x0B000005u);
  EXPECT_EQ(del.calls()[0].args[0], 1u);
  EXPECT_EQ(ld32(kObj + 1032), 0u);
  EXPECT_EQ(ld32(kObj + 1036), 0x80000010u);
  // No placement: defaults only.
  st32(kObj + 16, 0);
  EXPECT_EQ(call_this(PathRollerObject_Setup, kObj), 0);
  EXPECT_EQ(ldf32(kObj + 1052), 3.0f);
  // Unscaled defaults: 12 / 0.3 is about 40 updates, so the distance is about 0.5 x 40 x 40 x 0.3
  // = 240. The ramp is computed here because the flags were reset to 0.
  EXPECT_EQ(ldf32(kObj + 1068), 0.5f * (12.0f / 0.3f) * (12.0f / 0.3f) * 0.3f);
}

// The ramp at both precisions: cruise 3.865 and acceleration 1.79, both doubled; the ramp time
// t = 7.73 / 3.58 is stored and read back, 0.5 x t x t stays on the x87 stack until the distance
// is stored. Worked out with exact fractions, each step rounded to 53 or 24 bits by the control
// word, the stores to float.
TEST_F(PathRollerTest, SetupRampAtBothPrecisions) {
  fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  fake(guest_addr::ResourceNode_FindTypeRecord, "TypeRec").returns(0);
  fake(guest_addr::CreateModelForObject, "Model").pops(4);
  st32(kObj + 16, kNode);
  put_words(kNode + 36, {0x0});
  // An id of another class keeps the follower out, leaving just the arithmetic to test.
  put_words(kNode + 52, {0x0C000001});
  put_floats(kNode + 56, {1.79f, 3.865f, 1.5f});
  const struct {
    uint16_t cw;
    // The stored time is the same for both control words, but the distance, about 8.345, differs
    // in its last bit. That catches a rounding step that is dropped or moved.
    uint32_t time, distance;
  } cases[] = {{0x037F, 0x400A30A0u, 0x410586AAu}, {0x007F, 0x400A30A0u, 0x410586A9u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(PathRollerObject_Setup, kObj);
    EXPECT_EQ(ld32(kObj + 1064), k.time) << k.cw;
    EXPECT_EQ(ld32(kObj + 1068), k.distance) << k.cw;
  }
}

// The speed near the start at both precisions: distance 5.35 at acceleration 3.37, then the roll
// on a radius of 4.62. The quotient under the root, the root and the roll's quotient stay on the
// x87 stack; the step and the roll are stored. Worked out with exact fractions, each step
// rounded to 53 or 24 bits by the control word, the stores to float.
TEST_F(PathRollerTest, SpeedProfileAtBothPrecisions) {
  st32(kObj + 1032, kFollower);
  // Fields from +1040 on: step, cruise, radius, roll, acceleration, length, ramp time, ramp
  // distance. The ramp is set by hand and does not match the acceleration, so the step comes out
  // near 6.005, just above the cruise of 6.
  put_floats(kObj + 1040, {0.0f, 6.0f, 4.62f, 0.0f, 3.37f, 40.0f, 6.0f, 18.0f});
  stf32(kFollower + 40, 5.35f);
  const struct {
    uint16_t cw;
    uint32_t step, roll;
  } cases[] = {{0x037F, 0x40C02842u, 0x3FA65EB3u}, {0x007F, 0x40C02843u, 0x3FA65EB4u}};
  for (const auto& k : cases) {
    c.g_fpu_cw = k.cw;
    call_this(PathRollerObject_UpdateSpeed, kObj);
    EXPECT_EQ(ld32(kObj + 1040), k.step) << k.cw;
    EXPECT_EQ(ld32(kObj + 1052), k.roll) << k.cw;
  }
}

// Acceleration 1, ramp 18, length 40, cruise 6: near the start s = sqrt(2 d).
TEST_F(PathRollerTest, SpeedProfile) {
  st32(kObj + 1032, kFollower);
  put_floats(kObj + 1040, {0.0f, 6.0f, 1.5f, 0.0f, 1.0f, 40.0f, 6.0f, 18.0f});
  const struct {
    float d;
    bool backwards;
    float step;
  } rows[] = {{0.0f, false, 0.25f}, {0.0f, true, 0.0f},   {8.0f, false, 4.0f}, {20.0f, false, 6.0f},
              {32.0f, false, 4.0f}, {40.0f, true, 0.25f}, {40.0f, false, 0.0f}};
  for (const auto& r : rows) {
    stf32(kFollower + 40, r.d);
    st32(kObj + 956, r.backwards ? 8 : 0);
    EXPECT_EQ(call_this(PathRollerObject_UpdateSpeed, kObj), 0);
    EXPECT_EQ(ldf32(kObj + 1040), r.step) << r.d << " " << r.backwards;
    EXPECT_EQ(ldf32(kObj + 1052), 6.2831855f * (r.step / (6.2831855f * 1.5f)));
  }
}

TEST_F(PathRollerTest, MoveAndReverseAtTheEnds) {
  auto& adv = fake(guest_addr::PathFollower_Advance, "Advance").pops(8);
  auto& any = fake(guest_addr::SoundList_IsAnyActive, "Any").returns(0);
  fake(guest_addr::SoundList_SendCmd30, "Send").pops(8);
  auto& end = fake(guest_addr::PathFollower_AtEnd, "AtEnd").returns(0);
  auto& start = fake(guest_addr::Sound_StartOnListAtPoint, "Start").pops(8);
  st32(kObj + 1032, kFollower);
  put_floats(kFollower + 8, {5.0f, 6.0f, 7.0f, 0.0f});
  stf32(kObj + 1040, 2.0f);
  stf32(kObj + 1052, 0.5f);
  stf32(kScene + 216, 1.0f);
  // The constant-speed flag makes Update skip the speed profile, so the step of 2 set above
  // reaches Advance unchanged.
  st32(kObj + 1036, 0x10);
  EXPECT_EQ(call_this(PathRollerObject_Update, kObj), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Advance", "Any", "AtEnd", "Wrap"}));
  EXPECT_EQ(adv.calls()[0].arg_f32(0), 2.0f);
  EXPECT_EQ(adv.calls()[0].args[1], 1u);
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 0.0f}));
  EXPECT_EQ(ldf32(kScene + 216), 1.5f);
  // At the end: the sound, the reversal, no move.
  end.returns(1);
  any.returns(1);
  // Bit 30 selects sound B; the constant-speed flag stays on.
  st32(kObj + 1036, 0x10 | (1u << 30));
  st8(kFollower + 59, 1);
  st16(kFollower + 56, 1);
  // The follower's point moves to 8, yet the scene must stay at 5 because a reversal copies no
  // position.
  put_floats(kFollower + 8, {8.0f, 8.0f, 8.0f, 0.0f});
  clear_calls();
  EXPECT_EQ(call_this(PathRollerObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Advance", "Any", "Send", "AtEnd", "Start"}));
  EXPECT_EQ(start.calls()[0].args[0], 0x1AF006BDu);
  EXPECT_EQ(ld32(kObj + 956), 8u);
  EXPECT_EQ(ld8(kFollower + 59), 255);
  EXPECT_EQ(ld16(kFollower + 56), 5);
  EXPECT_EQ(ldf32(kScene + 200), 5.0f);
  // Backwards the roll turns the other way.
  end.returns(0);
  any.returns(0);
  EXPECT_EQ(call_this(PathRollerObject_Update, kObj), 0);
  // The angle was still 1.5, as the reversal did not roll, and 1.5 - 0.5 = 1.
  EXPECT_EQ(ldf32(kScene + 216), 1.0f);
  // Without a follower: spin in place.
  st32(kObj + 1032, 0);
  clear_calls();
  EXPECT_EQ(call_this(PathRollerObject_Update, kObj), 0);
  EXPECT_EQ(call_log(), (Log{"Wrap"}));
  // The direction bit is still set here, but spinning in place adds the roll: 1 + 0.5 = 1.5.
  EXPECT_EQ(ldf32(kScene + 216), 1.5f);
}

TEST_F(PathRollerTest, DescriptorAndDestruction) {
  EXPECT_EQ(call_this(PathRollerObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::PathRollerObject_TypeDescriptor);
  EXPECT_EQ(call_this(ArcHopperObject_GetTypeDescriptor, kObj), 0);
  EXPECT_EQ(c.g_eax, guest_data::ArcHopperObject_TypeDescriptor);
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::GameObject_Destruct, "Dtor");
  struct Row {
    void (*dtor)();
    uint32_t list;
  };
  for (const Row& r :
       {Row{PathRollerObject_DeletingDtor, 1020u}, Row{ArcHopperObject_DeletingDtor, 1100u}}) {
    uint32_t list = r.list;
    expect_deleting_dtor(r.dtor, guest_addr::MemFree, kObj, [&stop, list](uint32_t self, uint32_t) {
      // The check ends here if nothing was stopped, since back() on an empty list is undefined.
      ASSERT_FALSE(stop.calls().empty());
      EXPECT_EQ(stop.calls().back().ecx, self + list);
      EXPECT_EQ(stop.calls().back().args[0], 0u);
    });
  }
}

}  // namespace path_roller_test
