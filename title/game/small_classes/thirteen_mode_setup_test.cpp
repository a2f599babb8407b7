/*
 * Runs the creator, the set-up and the move step against faked guest calls, then checks the
 * arguments they pass and the guest memory they leave behind. The fixture lays out an object, its
 * scene and one item at fixed addresses, and each test registers the fakes its path needs. Offsets
 * and sizes are written as plain numbers, so a wrong constant in the code under test shows up as a
 * failure. The move-step tests also set the easing constants in guest memory, because the code
 * reads them from there.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"
#include "title/symbols/game_world_object_modes.h"

namespace thirteen_mode_setup_test {

// The blocks lie at least 0x1000 bytes apart, and the object has 0x10000 to itself, enough for its
// 3192 bytes.
constexpr uint32_t kObject = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kVtable = 0x530000;
constexpr uint32_t kItemVtable = 0x531000;

// Gives the object and the item separate vtables, since the set-up calls slot 83 on one and slot 6
// on the other. The scene's item list is left empty, so a test that needs an item must fill in the
// head itself.
class ThirteenModeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kObject, kVtable);
    put_object(kItem, kItemVtable);
    st32(kObject + 4, kScene);
    st32(kVtable + 4 * 83, 0x600000);
    st32(kItemVtable + 4 * 6, 0x600100);
  }
};

// Writes the floats 4 bytes apart. As a free function it can be called from the captureless
// RotateVector fake, which has no access to the fixture.
void put_floats_at(uint32_t at, std::initializer_list<float> v) {
  uint32_t i = 0;
  for (float f : v) stf32(at + 4 * i++, f);
}

// Goes through the second entry first and the creator itself afterwards, so both are exercised.
TEST_F(ThirteenModeTest, CreatorConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "Alloc").returns(kObject);
  fake(guest_addr::ThirteenModeObject_Construct, "Ctor").returns(kObject);
  EXPECT_EQ(call_std(ThirteenModeObject_CreateEntry), 0);
  EXPECT_EQ(c.g_eax, kObject);
  EXPECT_EQ(alloc.call(0).args[0], 3192u);
  alloc.returns(0);
  clear_calls();
  call_std(ThirteenModeObject_Create);
  EXPECT_EQ(c.g_eax, 0u);
  // The log holds the allocation alone, which proves that the constructor is not run on a zero
  // block.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Alloc"}));
}

// The first call has no item and must fail early; the second follows the whole path with mode 0,
// so the change to mode 3 is visible.
TEST_F(ThirteenModeTest, SetUpForcesModeThree) {
  auto& item = fake(guest_addr::NewObject396, "Item").returns(0);
  EXPECT_EQ(call_this(ThirteenModeObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  item.returns(kItem);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
  // The number given to pops is the bytes of stack arguments the callee removes: two words make 8
  // here, and three make 12 for the channel calls.
  auto& item_setup = fake(0x600100, "ItemSetUp").pops(8);
  fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "Slot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "Rate").pops(4);
  auto& mode = fake(guest_addr::ThirteenModeObject_SetMode, "Mode").pops(4);
  auto& axes = fake(0x600000, "Axes").pops(4);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "Mask").pops(8);
  auto& select = fake(guest_addr::ResourceObj_SelectEntry140, "Select").pops(12);
  auto& replace = fake(guest_addr::ThirteenModeObject_ReplaceAccessory, "Replace").pops(4);
  fake(guest_addr::ThirteenModeObject_PlaceAccessoryAtPoint, "Place");
  fake(guest_addr::ThirteenModeObject_CreateEmitter, "Emitter");
  st32(kObject + 1188, 0);
  // Attach is a fake and links nothing, so the list head is set by hand, 4 bytes into the item.
  st32(kScene + 316, kItem + 4);
  EXPECT_EQ(call_this(ThirteenModeObject_SetUp, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(item_setup.call(0).args[0], 0x777u);
  EXPECT_EQ(item_setup.call(0).args[1], 0x0300002Eu);
  ASSERT_EQ(slots.count(), 3u);
  EXPECT_EQ(slots.call(2).args[0], 2u);
  EXPECT_EQ(slots.call(2).args[1], 6u);
  EXPECT_EQ(rate.call(0).args[0], bits(60.0f));
  EXPECT_EQ(ld32(kObject + 1188), 3u);
  EXPECT_EQ(mode.call(0).args[0], 1u);
  EXPECT_EQ(axes.call(0).args[0], kObject + 1020);
  EXPECT_EQ(mask.call(0).args[1], 4u);
  EXPECT_EQ(select.call(0).ecx, kItem);
  EXPECT_EQ(select.call(0).args[0], 0x09000068u);
  EXPECT_EQ(select.call(0).args[1], 0x09000002u);
  EXPECT_EQ(ld32(kScene + 376), 0x09000002u);
  EXPECT_EQ(replace.call(0).args[0], 3u);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(ld32(kObject + 1196), 600u);
  EXPECT_EQ(ld32(kScene + 384), 3u);
  // Mode already 3: no mode call.
  call_this(ThirteenModeObject_SetUp, kObject);
  // The count covers both runs, so the one call belongs to the first.
  EXPECT_EQ(mode.count(), 1u);
}

// With the list head still zero the first call must return the failure value; the second has an
// item.
TEST_F(ThirteenModeTest, MoveStepEasesTheSpeedLevel) {
  EXPECT_EQ(call_this(ThirteenModeObject_MoveStep, kObject), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  st32(kScene + 316, kItem + 4);
  stf32(guest_data::FloatFive, 5.0f);
  stf32(guest_data::Float_2F1DB8, 0.7f);
  stf32(guest_data::Float_2F61A0, 0.2f);
  stf32(guest_data::FloatEighth, 0.125f);
  // Starts above the upper bound to show that the bounds apply to the target and not to the level
  // itself.
  stf32(guest_data::MoveSpeedLevel, 1.0f);
  constexpr uint32_t kLocated = 0x540000;
  st16(kLocated, 0x1234);
  fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).returns(kLocated);
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  fake(guest_addr::ThirteenModeObject_UpdateLevel, "Level");
  fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12);
  fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    // A zero vector keeps the scene where it is, so the distance and the unbounded target are both
    // 0.
    for (uint32_t i = 0; i < 4; ++i) st32(k.args[0] + 4 * i, 0);
    g.g_eax = k.args[0];
  });
  fake(guest_addr::Transform_GetAngles, "Angles").pops(8);
  fake(guest_addr::ThirteenModeObject_UpdateEmitter, "Emitter");
  fake(guest_addr::ThirteenModeObject_PlaceAccessoryAtPoint, "Place");
  constexpr uint32_t kCharScene = 0x550000;
  st32(guest_data::ActiveCharacterSceneObject, kCharScene);
  put_floats(kCharScene + 200, {7, 8, 9, 1});
  // A non-zero event, so that the clearing at the end of the step can be seen.
  st32(kObject + 588, 5);
  EXPECT_EQ(call_this(ThirteenModeObject_MoveStep, kObject), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld16(kScene + 340), 0x1234u);
  EXPECT_EQ(ld16(kItem + 16) & 1u, 1u);
  // No movement: 0 raised to the lower bound 0.2; the level eases by 1/8 towards it.
  EXPECT_EQ(ldf32(guest_data::MoveSpeedLevel), static_cast<float>(1.0 + 0.125 * (static_cast<double>(0.2f) - 1.0)));
  EXPECT_EQ(floats_at(kObject + 3080, 4), (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(ld32(kObject + 588), 0u);
}

// The easing at both precision controls: the object moves by R = (0.043, 0.021, 0.029) from
// (0.1, 0.2, 0.3); d = |P0 - P|, v = 5.3 d (inside the bounds) and level 0.37 + 0.13 (v - 0.37)
// stay on the x87 stack until the level is stored. Worked out apart from the code with exact
// fractions rounded once per step (53 bits at 0x037F, 24 at 0x007F).
TEST_F(ThirteenModeTest, MoveStepEasingAtBothPrecisions) {
  st32(kScene + 316, kItem + 4);
  // With these constants d is about 0.056 and v about 0.297, between 0.2 and 0.7, so neither bound
  // replaces the computed value and hides its rounding. The level ends near 0.3605.
  stf32(guest_data::FloatFive, 5.3f);
  stf32(guest_data::Float_2F1DB8, 0.7f);
  stf32(guest_data::Float_2F61A0, 0.2f);
  stf32(guest_data::FloatEighth, 0.13f);
  fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).returns(0x540000);
  fake(guest_addr::GameObject_ApplyCameraAxes, "Axes").pops(4);
  fake(guest_addr::ThirteenModeObject_UpdateLevel, "Level");
  fake(guest_addr::AnimatedModel_QueryMotion, "Track").pops(12);
  fake(guest_addr::RotateVector, "Rotate").does([](GuestContext& g, const FakeCall& k) {
    put_floats_at(k.args[0], {0.043f, 0.021f, 0.029f, 0.0f});
    g.g_eax = k.args[0];
  });
  fake(guest_addr::Transform_GetAngles, "Angles").pops(8);
  fake(guest_addr::ThirteenModeObject_UpdateEmitter, "Emitter");
  fake(guest_addr::ThirteenModeObject_PlaceAccessoryAtPoint, "Place");
  st32(guest_data::ActiveCharacterSceneObject, 0x550000);
  struct Case {
    uint32_t cw, level;
  };
  // The two expected results differ by one in the last bit. That is enough to expose a step that
  // is rounded at the wrong precision or stored too early.
  for (Case k : {Case{0x037F, 0x3EB88D53u}, Case{0x007F, 0x3EB88D54u}}) {
    c.g_fpu_cw = k.cw;
    // The step adds to the position and overwrites the level, so both are put back before each
    // run.
    put_floats(kScene + 200, {0.1f, 0.2f, 0.3f, 0.0f});
    stf32(guest_data::MoveSpeedLevel, 0.37f);
    call_this(ThirteenModeObject_MoveStep, kObject);
    EXPECT_EQ(bits(ldf32(guest_data::MoveSpeedLevel)), k.level) << std::hex << k.cw;
  }
}

}  // namespace thirteen_mode_setup_test
