/*
 * Drives CharacterA_ObjectPathState through enter, leave and step with the object, camera and
 * effect calls replaced by fakes. SetUp links character, scene, motion record and selected object
 * in guest memory and gives each fake its usual answer, so a test changes only what it is about.
 * Find hands back the same object for whatever id is asked, so the id is checked through the
 * recorded arguments. The state's results are read from guest fields, from the call log and from
 * the first argument of the state requests.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_small_classes.h"

namespace object_path_state_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kRecord = 0x520000;
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kObjRecord = 0x531000;
constexpr uint32_t kEffect = 0x540000;
constexpr uint32_t kCamera = 0x550000;

namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;
namespace PO = CharacterAPathObject;
namespace EO = CharacterAEffectObject;
using Floats = std::vector<float>;
using Log = std::vector<std::string>;
using States = std::vector<uint32_t>;

// Keeps a pointer to each fake so that a test can change its answer or read its calls directly.
class ObjectPathStateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    stf32(guest_data::FloatZero, 0.0f);
    // The decay share and the angle step, chosen so that the expected sums are exact in a float: 2
    // becomes 1.5 and an angle of 1 becomes 1.5.
    stf32(guest_data::Float_2F61A0, 0.25f);
    stf32(guest_data::Float_31BDF8, 0.5f);
    st32(kChar + CA::kSceneObject, kScene);
    // The serials 0x77 and 0x99, and 0x55 for the effect, all differ, so a check on an argument
    // shows which field it came from.
    st32(kChar + CA::kSerialId, 0x77);
    st32(kChar + CA::kSelectedObject, 0x99);
    st32(kScene + kCharacterASceneMotionRecord, kRecord);
    put_floats(kScene + CharacterAScene::kPosition, {1.0f, 2.0f, 3.0f, 4.0f});
    st32(kObj + PO::kRecord, kObjRecord);
    st32(kEffect + EO::kSerialId, 0x55);
    restart_ = &fake(guest_addr::Character_RestartAnimation, "Restart").pops(4).returns(1);
    consume_ = &fake(guest_addr::Character_ConsumeAction, "Consume").pops(4);
    create_ = &fake(guest_addr::CreateTypedObject, "Create").returns(kEffect);
    place_ = &fake(guest_addr::SpawnedObject_PlaceAtObjectById, "Place").pops(20).returns(1);
    flag_ = &fake(guest_addr::SetProgressFlag, "ProgressFlag").pops(4);
    camera_ = &fake(guest_addr::CameraOwner_GetCurrentCamera, "Camera").returns(kCamera);
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(kObj);
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    // Returned on the x87 stack, where the handler pops it. 1.25 is exact in a float and is
    // expected unchanged in the camera.
    heading_ = &fake(guest_addr::HelixColumn_GetExitHeading, "Heading").returns_st0(1.25);
    move_ = &fake(guest_addr::HelixColumn_MoveCharacter, "Move").pops(12).returns(1);
    // Adds a fixed 0.001 and ignores target and step; those two arguments are checked separately.
    towards_ = &fake(guest_addr::MoveFloatTowards, "Towards").returns_st0(0.0).does(
        [](GuestContext&, const FakeCall& k) {
          stf32(k.args[0], ldf32(k.args[0]) + 0.001f);
        });
    pressed_ = &fake(guest_addr::Character_WasActionPressed, "Pressed").pops(4).returns(0);
    rotate_ = &fake(guest_addr::RotateVectorAboutY, "Rotate").does(
        [](GuestContext& g, const FakeCall& k) {
          // A stand-in turn: (x + angle, y, z, w).
          float a, x;
          // Arguments are recorded as raw words, so floats are copied out bit by bit. The return
          // address is at esp and args[0] at esp + 4, which puts x at esp + 8 and y, z and w at
          // esp + 12, 16 and 20.
          std::memcpy(&x, &k.args[1], 4);
          std::memcpy(&a, &k.args[5], 4);
          stf32(k.args[0] + Vec4::kX, x + a);
          stf32(k.args[0] + Vec4::kY, ldf32(k.esp + 12));
          stf32(k.args[0] + Vec4::kZ, ldf32(k.esp + 16));
          stf32(k.args[0] + Vec4::kW, ldf32(k.esp + 20));
          // Hands back the destination address in eax.
          g.g_eax = k.args[0];
        });
    stick_ = &fake(guest_addr::CharacterA_StickHeadingStep, "Stick").pops(12);
  }
  void run(uint32_t phase) { EXPECT_EQ(call_this(CharacterA_ObjectPathState, kChar, phase, 4u), 8); }
  States states() {
    States s;
    for (size_t i = 0; i < set_state_->count(); ++i) s.push_back(set_state_->call(i).args[0]);
    return s;
  }
  FakeGuestFunction *restart_, *consume_, *create_, *place_, *flag_, *camera_, *find_, *set_state_,
      *heading_, *move_, *towards_, *pressed_, *rotate_, *stick_;
};

TEST_F(ObjectPathStateTest, EveryCallHoldsTheMotion) {
  // Phase 2 is the leave step and 9 has no branch, so the shared writes are shown not to depend on
  // a phase being handled. Input flags 0x7 lose only bit 0x4, and motion flags 0x40 gain bits 1
  // and 2 to give 0x43.
  for (uint32_t phase : {2u, 9u}) {
    st32(kChar + CA::kInputFlags, 0x7);
    st8(kRecord + MR::kMotionFlags, 0x40);
    stf32(kRecord + MR::kVerticalSpeed, 2.0f);
    run(phase);
    EXPECT_EQ(ld32(kChar + CA::kInputFlags), 0x3u);
    EXPECT_EQ(ld8(kRecord + MR::kMotionFlags), 0x43u);
    EXPECT_EQ(ldf32(kRecord + MR::kVerticalSpeed), 0.0f);
  }
}

TEST_F(ObjectPathStateTest, EnterCreatesThePlacedEffect) {
  // Speed, radius and angle lie next to each other, so one write fills all three. The 5s make sure
  // that the values read back below were written by the entry.
  put_floats(kChar + CA::kPathSpeed, {5.0f, 5.0f, 5.0f});
  run(1);
  EXPECT_EQ(call_log(), (Log{"Restart", "Consume", "Create", "Place", "ProgressFlag"}));
  EXPECT_EQ(restart_->call(0).args[0], 0x090000B1u);
  EXPECT_EQ(consume_->call(0).args[0], 0u);
  EXPECT_EQ(create_->call(0).args[0], 0x01000040u);
  EXPECT_EQ(create_->call(0).args[1], 0x04000038u);
  // The effect is created at the scene object's position, of which x is 1.
  EXPECT_EQ(create_->call(0).arg_f32(2), 1.0f);
  EXPECT_EQ(place_->call(0).ecx, kEffect);
  EXPECT_EQ(place_->call(0).args[0], 0x77u);
  EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
  EXPECT_EQ(flag_->call(0).args[0], 0x44000177u);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 3u);
  EXPECT_EQ(floats_at(kChar + CA::kPathSpeed, 3), (Floats{0.0f, 0.5f, 0.0f}));
  EXPECT_EQ(ld32(kChar + CA::kEffectSerial), 0x55u);
  EXPECT_EQ(ld32(kEffect + EO::kFlags), 0u);
  // A failed placement marks the object to end and keeps the old serial.
  place_->returns(0);
  // A value other than the effect's 0x55, so that an unwanted store would show.
  st32(kChar + CA::kEffectSerial, 0x11);
  run(1);
  EXPECT_EQ(ld32(kChar + CA::kEffectSerial), 0x11u);
  EXPECT_EQ(ld32(kEffect + EO::kFlags), EO::kEnd);
  // No object: nothing placed.
  clear_calls();
  // Only Place drops out of the log. The progress flag is still set without an effect.
  create_->returns(0);
  run(1);
  EXPECT_EQ(call_log(), (Log{"Restart", "Consume", "Create", "ProgressFlag"}));
}

TEST_F(ObjectPathStateTest, LeaveClearsTheViewFlagsAndEndsTheEffect) {
  // Both view flags plus bit 0, which belongs to neither. The result 0x1 shows that leaving
  // removes just its own two.
  st32(kCamera + CameraModeState::kFlags, 0x01000401);
  st32(kChar + CA::kEffectSerial, 0x55);
  run(2);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x1u);
  EXPECT_EQ(find_->call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find_->call(0).args[0], 0x55u);
  EXPECT_EQ(find_->call(0).args[1], 0u);
  // The end mark lands on kObj and not on kEffect because the Find fake returns kObj for the
  // effect's serial too.
  EXPECT_EQ(ld32(kObj + EO::kFlags), EO::kEnd);
}

TEST_F(ObjectPathStateTest, MissingObjectEndsBeforeTheCamera) {
  find_->returns(0);
  // Only the second view flag is set, so a step that reached the camera would change the word by
  // clearing it and adding 0x400.
  st32(kCamera + CameraModeState::kFlags, 0x01000000);
  run(0);
  EXPECT_EQ(call_log(), (Log{"Find", "SetState"}));
  EXPECT_EQ(find_->call(0).args[0], 0x99u);
  EXPECT_EQ(states(), (States{1}));
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x01000000u);
}

TEST_F(ObjectPathStateTest, EntryPhaseMovesWithTheOldSpeedThenRamps) {
  st32(kChar + CA::kSubPhase, 3);
  stf32(kChar + CA::kPathSpeed, 0.01f);
  stf32(kChar + CA::kPathAngle, 1.0f);
  st32(kCamera + CameraModeState::kFlags, 0x01000001);
  run(0);
  EXPECT_EQ(move_->call(0).ecx, kObj);
  EXPECT_EQ(move_->call(0).args[0], kChar);
  // 0.01 is the speed from before the ramp. Had the ramp run first, the move would have received
  // 0.011.
  EXPECT_EQ(move_->call(0).arg_f32(1), 0.01f);
  EXPECT_EQ(move_->call(0).args[2], 0u);
  EXPECT_EQ(towards_->call(0).args[0], kChar + CA::kPathSpeed);
  EXPECT_EQ(towards_->call(0).arg_f32(1), 0.15f);
  EXPECT_EQ(towards_->call(0).arg_f32(2), 0.001f);
  EXPECT_EQ(ldf32(kCamera + CameraModeState::kViewHeading), 1.25f);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x401u);  // bit 24 off: record bit clear
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 3u);
  EXPECT_EQ(rotate_->call(0).arg_f32(3), 0.5f);
  // The fake turn adds the angle to x, so x is 0 + 1.0. That is the old angle, and the advance to
  // 1.5 is seen only in the field below.
  EXPECT_EQ(floats_at(kChar + CA::kPathOffset, 4), (Floats{1.0f, 0.85f, 0.5f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + CA::kPathAngle), 1.5f);
  EXPECT_EQ(stick_->count(), 0u);
  EXPECT_TRUE(states().empty());
  // The object reports the end of the entry phase; the record asks for bit 24.
  st32(kObj + PO::kEntryDone, 1);
  st8(kObjRecord + PO::kRecordFlags, 0x80);
  run(0);
  EXPECT_EQ(ld32(kChar + CA::kSubPhase), 0u);
  EXPECT_EQ(ld32(kCamera + CameraModeState::kFlags), 0x01000401u);
}

TEST_F(ObjectPathStateTest, EntryPhaseExits) {
  st32(kChar + CA::kSubPhase, 3);
  move_->returns(0);
  run(0);
  EXPECT_EQ(states(), (States{5}));
  // A failed move returns before the ramp. This has to be checked here, because the second run
  // does reach it.
  EXPECT_EQ(towards_->count(), 0u);
  set_state_->clear();
  move_->returns(1);
  pressed_->returns(1);
  run(0);
  EXPECT_EQ(states(), (States{8}));
  // Covers both runs: neither the failed move nor the pressed action gets as far as the offset
  // update.
  EXPECT_EQ(rotate_->count(), 0u);
}

// The sub-phase is not written here, so the test relies on guest memory starting at zero to reach
// the stick branch.
TEST_F(ObjectPathStateTest, StickPhase) {
  struct Case {
    float stick;
    uint32_t moved, pressed;
    States states;
    uint32_t deflected;
  };
  // The last row has a failed move and a pressed action together and expects only 5, since the
  // action is not asked for after a failed move.
  const Case cases[] = {
      {0.0f, 1, 0, {}, 0},
      {0.1f, 1, 1, {8}, 1},
      {0.1f, 0, 1, {5}, 1},
  };
  for (const Case& k : cases) {
    set_state_->clear();
    // Cleared so that call(0) is the move of this case. The speed is rewritten below because the
    // step stores the decayed value back.
    move_->clear();
    stf32(kChar + CA::kPathSpeed, 2.0f);
    stf32(kChar + CA::kStickMagnitude, k.stick);
    move_->returns(k.moved);
    pressed_->returns(k.pressed);
    run(0);
    // 2 + 0.25 x -2 = 1.5, used by the move of the same frame.
    EXPECT_EQ(move_->call(0).arg_f32(1), 1.5f);
    EXPECT_EQ(move_->call(0).args[2], k.deflected);
    EXPECT_EQ(states(), k.states);
  }
  EXPECT_EQ(rotate_->call(0).arg_f32(3), 0.15f);
  // The ramp belongs to the entry phase only; here the speed just decays.
  EXPECT_EQ(towards_->count(), 0u);
  EXPECT_EQ(stick_->call(0).arg_f32(0), 0.1f);
}

TEST_F(ObjectPathStateTest, NoCameraStillMoves) {
  // With no camera the flag and heading writes are skipped, and the move must still happen exactly
  // once.
  camera_->returns(0);
  run(0);
  EXPECT_EQ(move_->count(), 1u);
}

}  // namespace object_path_state_test
