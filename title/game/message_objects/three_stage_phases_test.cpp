/*
 * Runs the four phase routines of the three-stage object against guest memory laid out by hand,
 * with the functions they call replaced by fakes. The fixture builds the object, the active
 * character, the HUD and five links, and fills the virtual slots the steps go through. A test then
 * writes fields by raw offset, calls one routine and checks both the order of the recorded calls
 * and the memory left behind. The sequence fake decides whether a step returns early or carries
 * on, so its return value is set before the call.
 */
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_message_objects.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"
#include "title/symbols/game_screen_objects_2.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_entities_3.h"

namespace three_stage_phases_test {

using Log = std::vector<std::string>;

constexpr uint32_t kSelf = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kScene = 0x520000;
constexpr uint32_t kCharacter = 0x530000;
constexpr uint32_t kCharacterVtable = 0x531000;
constexpr uint32_t kCharacterScene = 0x532000;
constexpr uint32_t kHud = 0x533000;
constexpr uint32_t kLinkVtable = 0x534000;
// The links lie 0x4000 apart, which leaves room for each one's scene object 0x1000 above it.
constexpr uint32_t kLink[5] = {0x540000, 0x544000, 0x548000, 0x54C000, 0x550000};

// Common scene for the tests. The sequence counts as finished by default, so a test has to ask for
// a running one. The fakes kept as members are those whose arguments or return values the tests
// need later.
class ThreeStagePhasesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kSelf, kVtable);
    // Offset 4 holds the scene object pointer, and the position starts 200 bytes into the scene
    // object; the links and the character's scene follow the same layout.
    st32(kSelf + 4, kScene);
    st32(guest_data::ActiveCharacter, kCharacter);
    st32(guest_data::ActiveCharacterSceneObject, kCharacterScene);
    put_object(kCharacter, kCharacterVtable);
    st32(guest_data::GameStateInGameScreen, kHud);
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::FloatQuarter, {0.25f});
    for (uint32_t i = 0; i < 5; ++i) {
      st32(kSelf + 1316 + 4 * i, kLink[i]);
      put_object(kLink[i], kLinkVtable);
      st32(kLink[i] + 4, kLink[i] + 0x1000);
      // Link i stands at x 10 * i and y 20 + i, so a result shows which link it came from: 23 can
      // only be link 3's height.
      put_floats(kLink[i] + 0x1000 + 200, {10.0f * i, 20.0f + i, 30.0f, 1.0f});
    }
    put_vtable(kVtable, {});
    // Slots 118, 119 and 120 start a sequence, ask whether it runs and switch activity. Slot 120
    // has a separate fake for the object, the character and the links, so the log tells them
    // apart.
    st32(kVtable + 4 * 118, 0x600000);
    st32(kVtable + 4 * 119, 0x601000);
    st32(kVtable + 4 * 120, 0x602000);
    st32(kCharacterVtable + 4 * 120, 0x603000);
    st32(kCharacterVtable + 4 * 126, 0x604000);
    st32(kCharacterVtable + 4 * 127, 0x605000);
    st32(kCharacterVtable + 4 * 130, 0x606000);
    st32(kCharacterVtable + 4 * 143, 0x607000);
    st32(kLinkVtable + 4 * 120, 0x608000);
    sequence_ = &fake(0x601000, "Running").returns(0);
    // pops gives the bytes of arguments the callee takes off the stack, four per argument: 16 for
    // the sequence's four, 32 for the eight of the placement. It must match the real call or the
    // guest stack ends up shifted.
    fake(0x600000, "Sequence").pops(16);
    fake(0x602000, "SelfActive").pops(4);
    fake(0x603000, "CharActive").pops(4);
    fake(0x604000, "CharEnter").pops(4);
    leave_ = &fake(0x605000, "CharLeave").pops(4);
    fake(0x606000, "CharPose").pops(4);
    place_ = &fake(0x607000, "CharPlace").pops(32);
    link_active_ = &fake(0x608000, "LinkActive").pops(4);
    hud_ = &fake(guest_addr::ScreenObject_SetByte585Word616, "Hud").pops(8);
  }
  FakeGuestFunction* sequence_ = nullptr;
  FakeGuestFunction* leave_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
  FakeGuestFunction* link_active_ = nullptr;
  FakeGuestFunction* hud_ = nullptr;
};

TEST_F(ThreeStagePhasesTest, OpeningWaitsForTheSequenceThenShowsTheHud) {
  fake(guest_addr::ThreeStageObject_CollectStageObjects, "Collect");
  // The meter, which the step has to carry over to the HUD's value at +588.
  stf32(kSelf + 1036, 0.5f);
  st32(kSelf + 1300, 1);
  sequence_->returns(0x100);  // AL = 0: not running
  EXPECT_EQ(call_this(ThreeStageObject_StepOpening, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Running", "CharLeave", "Collect", "Hud"}));
  EXPECT_EQ(ld32(kSelf + 1300), 0u);
  EXPECT_EQ(leave_->call(0).args[0], 1u);
  EXPECT_EQ(hud_->call(0).ecx, kHud);
  EXPECT_EQ(hud_->call(0).args[0], 1u);
  EXPECT_EQ(hud_->call(0).args[1], 2u);
  EXPECT_EQ(ldf32(kHud + 588), 0.5f);
  clear_calls();
  // A second call with the phase already 0 repeats the collecting and the HUD but leaves out
  // CharLeave.
  EXPECT_EQ(call_this(ThreeStageObject_StepOpening, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Running", "Collect", "Hud"}));
  clear_calls();
  sequence_->returns(1);
  EXPECT_EQ(call_this(ThreeStageObject_StepOpening, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Running"}));
}

TEST_F(ThreeStagePhasesTest, StageChangeStepDescendsShowsTheHudAndSpawns) {
  // Checked inside the fake because the counter has to be 180 at the moment of the call, not
  // merely afterwards.
  fake(guest_addr::ThreeStageObject_StepDescend, "Descend").does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(kSelf + 1428), 180u);
  });
  fake(guest_addr::ThreeStageObject_LinkGeometryB, "Far").returns(kLink[3]);
  std::vector<float> xs;
  auto& spawn = fake(guest_addr::SpawnTemplateAtPointRandomYaw, "Spawn").does([&](GuestContext& g, const FakeCall& k) {
    xs.push_back(k.arg_f32(0));
    // The handle depends on the number of spawns so far, so the first one returns 0x560001, and
    // the slot check below can tell which spawn filled it.
    g.g_eax = 0x560000 + static_cast<uint32_t>(xs.size());
  });
  put_floats(kCharacterScene + 200, {0.0f, 7.0f, 0.0f, 0.0f});
  st32(kSelf + 1300, 2);
  stf32(kSelf + 1036, 0.25f);
  // A counter of 1 covers slots 0 and 1. Slot 0 is already taken and slot 2 lies beyond the
  // counter, which leaves a single spawn.
  st32(kSelf + 1048, 1);
  put_words(kSelf + 1524, {0x570000, 0, 0});
  EXPECT_EQ(call_this(ThreeStageObject_StepStageChange, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Running", "Descend", "CharLeave", "Hud", "LinkActive", "LinkActive", "LinkActive",
                             "LinkActive", "LinkActive", "Far", "Spawn"}));
  EXPECT_EQ(ld32(kSelf + 1300), 0u);
  EXPECT_EQ(ldf32(kHud + 588), 0.25f);
  // Link 4 is switched on first, then links 0 to 3.
  const uint32_t order[5] = {4, 0, 1, 2, 3};
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(link_active_->call(i).ecx, kLink[order[i]]);
    EXPECT_EQ(link_active_->call(i).args[0], 1u);
  }
  // Only the empty second slot is filled, at x + 1; y is the character's y + 1.
  EXPECT_EQ(xs, (std::vector<float>{31.0f}));
  // The character's 7 plus 1; link 3's own height would have given 23.
  EXPECT_EQ(spawn.call(0).arg_f32(1), 8.0f);
  EXPECT_EQ(spawn.call(0).arg_f32(2), 30.0f);
  EXPECT_EQ(spawn.call(0).arg_f32(3), 1.0f);
  EXPECT_EQ(ld32(kSelf + 1524), 0x570000u);
  EXPECT_EQ(ld32(kSelf + 1528), 0x560001u);
  EXPECT_EQ(ld32(kSelf + 1532), 0u);
}

TEST_F(ThreeStagePhasesTest, StageChangeSpawnsNearLinkZeroWithoutAFarLinkAndNothingAboveTwo) {
  fake(guest_addr::ThreeStageObject_StepDescend, "Descend");
  fake(guest_addr::ThreeStageObject_LinkGeometryB, "Far").returns(0);
  std::vector<float> xs;
  fake(guest_addr::SpawnTemplateAtPointRandomYaw, "Spawn").does([&](GuestContext& g, const FakeCall& k) {
    xs.push_back(k.arg_f32(0));
    EXPECT_EQ(k.arg_f32(1), 20.0f);  // link 0's own height
    // Returning null leaves the slots empty, so the later call with a counter of 3 finds nothing
    // filled, and only the counter can be what stops it.
    g.g_eax = 0;
  });
  st32(kSelf + 1048, 2);
  EXPECT_EQ(call_this(ThreeStageObject_StepStageChange, kSelf), 0);
  // Link 0 stands at x 0, and a counter of 2 gives three spawns, each 1 further along x.
  EXPECT_EQ(xs, (std::vector<float>{0.0f, 1.0f, 2.0f}));
  EXPECT_EQ(ld32(kSelf + 1524), 0u);
  xs.clear();
  st32(kSelf + 1048, 3);
  EXPECT_EQ(call_this(ThreeStageObject_StepStageChange, kSelf), 0);
  EXPECT_TRUE(xs.empty());
  clear_calls();
  sequence_->returns(1);
  EXPECT_EQ(call_this(ThreeStageObject_StepStageChange, kSelf), 0);
  EXPECT_EQ(call_log(), (Log{"Running"}));
}

TEST_F(ThreeStagePhasesTest, StartEndingMarksProgressAndLiftsTheCharacter) {
  auto& flag = fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  auto& area = fake(guest_addr::AreaFlags_Set, "Area").pops(12);
  // Eight floats in a row: the first four are the position, the next four the rotation that
  // follows it.
  put_floats(kCharacterScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  stf32(kSelf + 1340, 77.0f);
  // Bits already set must survive: 0x5 with 0x80 added gives 0x85.
  st32(guest_data::ProgressDerivedBits, 0x5);
  constexpr uint32_t kEscort = 0x570000;
  st32(kSelf + 1512, kEscort);
  // Only the middle slot is filled, so the loop also has to pass over empty slots on both sides.
  put_words(kSelf + 1524, {0, 0x571000, 0});
  EXPECT_EQ(call_this(ThreeStageObject_StartEnding, kSelf), 0);
  // The character is placed before it is switched off, and the object and link 4 are switched off
  // after it.
  EXPECT_EQ(call_log(), (Log{"Hud", "Sequence", "CharEnter", "Flag", "Area", "CharPlace", "CharActive", "SelfActive",
                             "LinkActive"}));
  EXPECT_EQ(hud_->call(0).args[0], 0u);
  EXPECT_EQ(ld32(kSelf + 1344), 5u);
  EXPECT_EQ(flag.call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag.call(0).args[0], 0x44000082u);
  EXPECT_EQ(area.call(0).ecx, guest_data::AreaFlagTable);
  EXPECT_EQ((std::vector<uint32_t>(area.call(0).args, area.call(0).args + 3)),
            (std::vector<uint32_t>{0x01000038, 0xFFFFFFFF, 1}));
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x85u);
  const FakeCall& p = place_->call(0);
  EXPECT_EQ(p.arg_f32(0), 1.0f);
  EXPECT_EQ(p.arg_f32(1), 0.25f + (77.0f + 2.0f));
  EXPECT_EQ(p.arg_f32(2), 3.0f);
  EXPECT_EQ(p.arg_f32(3), 4.0f);
  EXPECT_EQ(p.arg_f32(4), 5.0f);
  // The scene holds 6 here; the placement passes 0 for the rotation's y instead.
  EXPECT_EQ(p.arg_f32(5), 0.0f);
  EXPECT_EQ(p.arg_f32(6), 7.0f);
  EXPECT_EQ(p.arg_f32(7), 8.0f);
  EXPECT_EQ(link_active_->call(0).ecx, kLink[4]);
  EXPECT_EQ(link_active_->call(0).args[0], 0u);
  // The escort's release bit goes into its flags at +552 and the object's pointer to it is
  // cleared, while the spawned object is marked in its word at +952.
  EXPECT_EQ(ld32(kEscort + 552), 0x20u);
  EXPECT_EQ(ld32(kSelf + 1512), 0u);
  EXPECT_EQ(ld32(0x571000 + 952), 0x20000u);
}

TEST_F(ThreeStagePhasesTest, StartEndingKeepsTheLiftOnTheX87Stack) {
  // 0.25 + (total lowering + y) with the inner sum kept; the height handed over is stored.
  // Expected bits from exact fractions, each sum rounded to 53 or 24 bits, the store to a float.
  fake(guest_addr::SetProgressFlag, "Flag").pops(4);
  fake(guest_addr::AreaFlags_Set, "Area").pops(12);
  // The inner sum falls just below 32 and the final one just above, where floats are spaced twice
  // as wide. At 24 bits the inner sum is rounded up, which puts the final sum exactly halfway
  // between two floats; the tie goes to the even one, 0x4200C066. With the inner sum kept wider,
  // the result lies below halfway and rounds down to 0x4200C065.
  put_floats(kCharacterScene + 200, {1.0f, -0x1.0c95b6p-2f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  stf32(kSelf + 1340, 0x1.0199f6p+5f);
  for (auto [cw, want] : {std::pair<uint16_t, uint32_t>{0x037F, 0x4200C065}, {0x007F, 0x4200C066}}) {
    c.g_fpu_cw = cw;
    // Makes call 0 the placement of this pass. The inputs need no reset, since the routine leaves
    // the total lowering alone and the faked placement does not move the character.
    place_->clear();
    EXPECT_EQ(call_this(ThreeStageObject_StartEnding, kSelf), 0);
    EXPECT_EQ(place_->call(0).args[1], want) << std::hex << cw;
  }
}

TEST_F(ThreeStagePhasesTest, StepEndingRaisesTheLinksBackAndHandsOver) {
  auto& model = fake(guest_addr::GameObject_AttachModelResource, "Model").pops(20);
  auto& height = fake(guest_addr::HeightPlatform_SetHeight, "Height").pops(4);
  auto& cam = fake(guest_addr::CameraCreateByType, "Camera");
  auto& timed = fake(guest_addr::ScreenGroup_ApplyTimed, "Timed").pops(8);
  constexpr uint32_t kItem = 0x572000;
  // The scene object stores a pointer 4 bytes into the model item, while the flag byte is counted
  // from the item's start.
  st32(kLink[4] + 0x1000 + 316, kItem + 4);
  st8(kItem + 16, 0x01);
  stf32(kSelf + 1340, 5.0f);
  put_floats(kSelf + 1452, {1.0f, 2.0f, 3.0f, 4.0f});
  st32(kSelf + 1300, 3);
  sequence_->returns(1);
  // While the sequence runs the step reports 2 and touches nothing else, so the same set-up serves
  // for the second call.
  EXPECT_EQ(call_this(ThreeStageObject_StepEnding, kSelf), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (Log{"Running"}));
  clear_calls();
  sequence_->returns(0);
  EXPECT_EQ(call_this(ThreeStageObject_StepEnding, kSelf), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (Log{"Running", "Model", "Height", "CharLeave", "Camera", "CharActive", "LinkActive",
                             "LinkActive", "LinkActive", "LinkActive", "CharPose", "Timed"}));
  // The hidden bit 0x10 is added to the 0x01 already there.
  EXPECT_EQ(ld8(kItem + 16), 0x11u);
  EXPECT_EQ(model.call(0).ecx, kLink[4]);
  EXPECT_EQ(model.call(0).args[0], 0x020001CEu);
  // Link i goes from 20 + i to 25 + i, the lowering being 5; link 4 gets its 29 through the height
  // routine instead of the field.
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ldf32(kLink[i] + 1028), 25.0f + i);
  EXPECT_EQ(height.call(0).arg_f32(0), 29.0f);
  // The current point rises from 2 to 7. The target takes x and w from it, but its y comes from
  // link 0: 25 less 1 is 24, the same as the centre's.
  EXPECT_EQ(ldf32(kSelf + 1456), 7.0f);
  EXPECT_EQ(ldf32(kSelf + 1468), 1.0f);
  EXPECT_EQ(ldf32(kSelf + 1480), 4.0f);
  EXPECT_EQ(ldf32(kSelf + 1340), 0.0f);
  EXPECT_EQ(ldf32(kSelf + 1472), 24.0f);
  EXPECT_EQ(ldf32(kSelf + 1440), 24.0f);
  EXPECT_EQ(ld32(kSelf + 1300), 0u);
  EXPECT_EQ((std::vector<uint32_t>(cam.call(0).args, cam.call(0).args + 5)),
            (std::vector<uint32_t>{1, 1, kCharacterScene, 0, 0}));
  EXPECT_EQ(timed.call(0).ecx, kHud);
  EXPECT_EQ(timed.call(0).args[0], 4u);
  EXPECT_EQ(timed.call(0).arg_f32(1), 180.0f);
}

}  // namespace three_stage_phases_test
