/*
 * Drives one frame of CharacterA_FrameUpdate against faked callees and checks which branch it
 * takes, the order of its calls and what it leaves in guest memory. The fixture lays out a
 * character, its scene object, model and first attachment, and replaces the routines and virtual
 * slots it reaches with recording fakes. A test then sets flags, counters or constants, runs the
 * routine once or several times, and reads the call log, the arguments and the changed fields.
 * Calls pile up in the fakes until clear_calls, so a test that runs several frames either clears
 * them or counts the total.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace frame_update_test {

// These regions of guest memory must not overlap. The highest character offset used here is the
// sub-object at 5272 (0x1498), well inside the 0x20000 bytes before the vtable.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x520000;
constexpr uint32_t kScene = 0x530000;
constexpr uint32_t kModel = 0x540000;
constexpr uint32_t kFirst = 0x545000;  // first attachment; the list head is kFirst + 4
constexpr uint32_t kSubVtable = 0x546000;
// The slot addresses hold no code. They are entry points for fakes, so a virtual call through the
// vtable lands in a recorder.
constexpr uint32_t kSlot123 = 0x550000;
constexpr uint32_t kSlot135 = 0x550100;
constexpr uint32_t kSlot136 = 0x550200;
constexpr uint32_t kSubSlot7 = 0x550300;
constexpr uint32_t kOwner = 0x560000;
constexpr uint32_t kCamera = 0x561000;

// Shared guest scene for the tests. Its defaults lead down the main path: +1360 is left alone, the
// first attachment exists, and the fakes for the link and the object lookup answer 0, so a test
// changes just what its own branch needs.
class FrameUpdateTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A virtual slot is a 4-byte address at vtable + 4 * slot, so slot 123 is read from kVtable +
    // 492.
    st32(kVtable + 4 * 123, kSlot123);
    st32(kVtable + 4 * 135, kSlot135);
    st32(kVtable + 4 * 136, kSlot136);
    put_object(kChar, kVtable);
    st32(kChar + 4, kScene);
    st32(kScene + 328, kModel);
    // The list head points 4 bytes into the attachment, not at its start. The routine takes 4 off
    // again, which is why the tests expect kFirst itself as the object.
    st32(kScene + 316, kFirst + 4);
    st32(kSubVtable + 4 * 7, kSubSlot7);
    // The four mode sub-objects share one vtable and so one fake for slot 7. The name in the call
    // log cannot tell them apart; the receiver in ecx does.
    for (uint32_t sub : {5104u, 5160u, 5216u, 5272u}) put_object(kChar + sub, kSubVtable);
    // These constants are read from guest memory by the routine, so they must be in place before
    // any call. With 1.0 and a frame time of 0.5, the frame rate scale becomes 2.0 and countdown 1
    // loses 0.5 per frame.
    stf32(guest_data::FloatOne, 1.0f);
    stf32(guest_data::BaseOverFrameRate, 0.5f);
    stf32(guest_data::FloatTenThousandth, 0.0001f);
    stf32(guest_data::Float_2F61A0, 0.5f);
    // The title's dispatch tables: modes 1, 2, 4, 8 reach their sub-objects, the rest nothing.
    uint32_t e = guest_addr::CharacterA_FrameUpdate;
    // The table is indexed by mode - 1: modes 1, 2, 4 and 8 use entries 0, 1, 3 and 7, and the
    // other entries share one address. Modes 0 and 9 fall outside the eight entries. The words are
    // offsets from the routine's entry, so they must match its own addresses.
    put_words(guest_data::CharacterA_FrameUpdate_JumpTableA,
              {e + 0x127, e + 0x143, e + 0xA20, e + 0x15F, e + 0xA20, e + 0xA20, e + 0xA20,
               e + 0x17B});
    put_words(guest_data::CharacterA_FrameUpdate_JumpTableB,
              {e + 0x40E, e + 0x41F, e + 0x443, e + 0x427, e + 0x443, e + 0x443, e + 0x443,
               e + 0x438});
    // The third value is the number of argument bytes the callee takes off the stack: 12 means
    // three arguments. It is 0 both for calls without stack arguments and for those whose caller
    // cleans up, such as Sound and CreateTyped, whose arguments are still recorded. A wrong number
    // would leave the guest stack pointer off after the call.
    for (auto [addr, name, pops] : std::vector<std::tuple<uint32_t, const char*, uint32_t>>{
             {guest_addr::Character_CommonFrameStep, "CommonFrameStep", 0},
             {guest_addr::CharacterA_ReducedFrameUpdate, "Reduced", 0},
             {guest_addr::CharacterA_UpdateSurfaceProbe, "FDF00", 0},
             {guest_addr::ActivePadIsIdle, "AnalogBeyond", 0},
             {guest_addr::Character_UpdateActionMasks, "ActionMasks", 0},
             {guest_addr::Character_RecordInputSample, "InputSample", 0},
             {guest_addr::AnimatedModel_QueryMotion, "TrackTarget", 12},
             {guest_addr::Transform_GetAngles, "GetAngles", 8},
             {guest_addr::SceneObject_SetVector216, "SetVector216", 4},
             {guest_addr::SceneObject_SetPosition, "SetPosition", 4},
             {guest_addr::Character_SetModelFlag, "SetModelFlag", 8},
             {guest_addr::Character_SetQueryMasks, "SetQueryMasks", 8},
             {guest_addr::Character_SetWord1720, "SetWord1720", 8},
             {guest_addr::Character_FrameStepC8230, "HoldAction", 0},
             {guest_addr::CharacterA_SelectModeFromPad, "SelectMode", 0},
             {guest_addr::CharacterA_ModelFlagsStep, "ModelFlags", 0},
             {guest_addr::Character_GetDelayedStick, "DelayedStick", 8},
             {guest_addr::Character_SetBehaviourState, "SetState", 12},
             {guest_addr::CharacterA_UpdateSlotEmitters, "SlotEmitters", 0},
             {guest_addr::Character_FrameStepC6F10, "Move", 4},
             {guest_addr::Character_QueryObjects, "Query", 0},
             {guest_addr::CharacterA_GroundTiltStep, "GroundTilt", 0},
             {guest_addr::Character_GetSecondAttachment, "SecondAttachment", 0},
             {guest_addr::Character_SetFlag1356Bit5, "SetBit5", 4},
             {guest_addr::CharacterA_UpdateAttachmentTrack, "AttachmentTrack", 0},
             {guest_addr::Character_FrameStepC6530, "ModelTarget", 0},
             {guest_addr::LinkedEntry_Update, "LinkedEntry", 4},
             {guest_addr::CharacterA_UpdateCameraOwnerSetting, "CameraOwnerSetting", 0},
             {guest_addr::KeyedArray16_RemoveKey, "RemoveKey", 4},
             {guest_addr::KeyedArray16_AddUnique, "AddUnique", 12},
             {guest_addr::Sound_StartAtObject, "Sound", 0},
             {guest_addr::AssetManager_FindObjectById, "FindObject", 8},
             {guest_addr::CreateTypedObject, "CreateTyped", 0},
             {guest_addr::SpawnedObject_BindToObjectById, "Bind", 16},
             {guest_addr::Character_HasLink908Or912, "HasLink", 0},
             {kSlot123, "slot123", 8},
             {kSlot135, "slot135", 0},
             {kSlot136, "slot136", 0},
             {kSubSlot7, "mode7", 0},
         }) {
      // The map keeps the address of the fake that was returned by reference, so a test can later
      // change its answer or behaviour without registering it again.
      fakes_[name] = &fake(addr, name).pops(pops);
    }
    fakes_["Reduced"]->returns(2);
    fakes_["HasLink"]->returns(0);
    fakes_["SecondAttachment"]->returns(0);
    // An answer of 0 means no companion object is present, which lets the countdown 2 tests reach
    // the creation branch.
    fakes_["FindObject"]->returns(0);
    // The locate call answers the address of its out word, with a location code in it.
    fake(guest_addr::AssetManager_LocatePoint, "Locate")
        .pops(8)
        .does([](GuestContext& g, const FakeCall& k) {
          st16(k.args[0], 0x1234);
          g.g_eax = k.args[0];
        });
    // The answer is worked out from the live +1360 word rather than fixed, so a test steers this
    // branch by writing the flags in the character.
    fake(guest_addr::Character_TestFlags, "TestFlags")
        .pops(4)
        .does([](GuestContext& g, const FakeCall& k) { g.g_eax = ld32(k.ecx + 1360) & k.args[0]; });
  }
  // Looks a fake up by its log name and throws on an unknown one. Locate and TestFlags are not in
  // the map; they can be checked through the call log but not through this function.
  FakeGuestFunction& f(const char* name) { return *fakes_.at(name); }
  std::map<std::string, FakeGuestFunction*> fakes_;
};

TEST_F(FrameUpdateTest, ReducedPathRunsOnlyTheCommonStepAndTheReducedUpdate) {
  // 0x28 sets both the reduced bit 0x20 and the mode-only bit 0x8, which shows that the reduced
  // path wins. It is chosen before TestFlags is called, so that name is absent from the log.
  st32(kChar + 1360, 0x28);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CommonFrameStep", "Reduced"}));
  EXPECT_EQ(f("Reduced").call(0).ecx, kChar);
}

TEST_F(FrameUpdateTest, ModeOnlyPathStepsBehaviourAndTheModeSubObject) {
  const struct {
    uint32_t mode;
    uint32_t sub;  // 0: no step
  } cases[] = {{1, 5104}, {2, 5216}, {4, 5160}, {8, 5272}, {3, 0}, {0, 0}, {9, 0}};
  for (auto k : cases) {
    SCOPED_TRACE(k.mode);
    // Without this, call(0) would still be the call of the previous mode, and the log would hold
    // the names of both frames.
    clear_calls();
    st32(kChar + 1360, 0x8);
    st32(guest_data::GameProgressRecord, k.mode);
    // The two bytes start out opposite to the expected change: +8 gains bits 0x1 and 0x2 (0x00 to
    // 0x03), while +9 loses bit 0x4 and keeps the rest (0xFF to 0xFB).
    st8(kModel + 8, 0x00);
    st8(kModel + 9, 0xFF);
    stf32(kModel + 124, 3.0f);
    EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
    EXPECT_EQ(c.g_eax, 2u);
    std::vector<std::string> want = {"CommonFrameStep", "FDF00",       "AnalogBeyond",
                                     "Locate",          "slot136",     "ActionMasks",
                                     "InputSample",     "TestFlags",   "slot123"};
    if (k.sub != 0) want.push_back("mode7");
    EXPECT_EQ(call_log(), want);
    if (k.sub != 0) {
      EXPECT_EQ(f("mode7").call(0).ecx, kChar + k.sub);
    }
    EXPECT_EQ(f("slot123").call(0).args[0], 0u);
    EXPECT_EQ(f("slot123").call(0).args[1], 0u);
    EXPECT_EQ(ld8(kModel + 8), 0x03u);
    EXPECT_EQ(ld8(kModel + 9), 0xFBu);
    EXPECT_EQ(ldf32(kModel + 124), 0.0f);
    // The location code is the word that the Locate fake wrote through its out pointer, so this
    // checks that the routine carries it over into the scene object.
    EXPECT_EQ(ld16(kScene + 340), 0x1234u);
  }
}

TEST_F(FrameUpdateTest, MainPathWithoutFirstAttachmentAnswersMinusOne) {
  // Both values stand for no attachment: a head of 0 is an empty pointer, and a head of 4 gives 4
  // - 4 = 0 once the offset is taken off. The routine must test for both before it uses the
  // object.
  for (uint32_t head : {0u, 4u}) {
    st32(kScene + 316, head);
    EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
    EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
    EXPECT_EQ(call_log().back(), "TestFlags");
    clear_calls();
  }
}

TEST_F(FrameUpdateTest, MainPathOrderOfSteps) {
  st32(guest_data::GameProgressRecord, 2);
  st32(kChar + 2028, 7);
  st32(kChar + 1900, 5);
  f("AnalogBeyond").returns(1);
  put_floats(kScene + 216, {1.0f, 2.0f, 3.0f, 4.0f});
  fakes_["GetAngles"]->does([this](GuestContext&, const FakeCall& k) {
    put_floats(k.args[0], {0.5f, 0.25f, -1.0f, 0.0f});
  });
  std::vector<float> set216;
  // The argument is a guest address, so the floats are copied out during the call, before later
  // steps can reuse that memory.
  fakes_["SetVector216"]->does([&](GuestContext&, const FakeCall& k) {
    for (int i = 0; i < 4; ++i) set216.push_back(ldf32(k.args[0] + 4 * i));
  });
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{
                "CommonFrameStep", "FDF00", "AnalogBeyond", "Locate", "slot136", "ActionMasks",
                "InputSample", "TestFlags", "TrackTarget", "GetAngles", "SetVector216",
                "SetModelFlag", "SetQueryMasks", "SetWord1720", "slot135", "HoldAction",
                "SelectMode", "ModelFlags", "DelayedStick", "slot123", "SlotEmitters", "Move",
                "Query", "GroundTilt", "SecondAttachment", "mode7", "SetBit5", "AttachmentTrack",
                "ModelTarget", "LinkedEntry", "CameraOwnerSetting"}));
  // The angles are added to the scene object's vector component by component: 1.0 + 0.5, 2.0 +
  // 0.25, 3.0 - 1.0 and 4.0 + 0.0.
  EXPECT_EQ(set216, (std::vector<float>{1.5f, 2.25f, 2.0f, 4.0f}));
  EXPECT_EQ(f("mode7").call(0).ecx, kChar + 5216);
  // A nonzero answer from the pad check means idle, so the count goes from 5 to 6.
  EXPECT_EQ(ld32(kChar + 1900), 6u);
  // The mask joins the three move bits (0x0D) with the skip bit 0x800, so one comparison proves
  // that the former are set and the latter is clear.
  EXPECT_EQ(ld32(kChar + 1356) & 0x80D, 0x0Du);
  EXPECT_EQ(f("SetWord1720").call(0).arg_f32(0), 0.2f);
  EXPECT_EQ(f("Move").call(0).args[0], 0u);
  EXPECT_EQ(f("LinkedEntry").call(0).ecx, kChar + 5068);
  EXPECT_EQ(f("LinkedEntry").call(0).args[0], kFirst);
  EXPECT_EQ(ldf32(kChar + 1816), 2.0f);  // 1.0 / 0.5
  EXPECT_EQ(f("TrackTarget").call(0).ecx, kFirst);
  EXPECT_EQ(f("TrackTarget").call(0).args[1], 3u);
  EXPECT_EQ(f("TrackTarget").call(0).args[2], 3u);
}

TEST_F(FrameUpdateTest, InputOnThePadRestartsTheIdleCount) {
  st32(kChar + 1900, 5);
  f("AnalogBeyond").returns(0);  // AL = 0; the upper bytes of EAX are not part of the answer
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(ld32(kChar + 1900), 0u);
}

TEST_F(FrameUpdateTest, LockedStateAndPauseFlag) {
  // Value 15 in +2028 stands against the 7 of the order test, where the five steps listed below as
  // skipped do run.
  st32(kChar + 2028, 15);
  st8(guest_data::GameStateFlags, 0x4);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  for (const char* skipped : {"slot135", "HoldAction", "SelectMode", "ModelFlags", "Query"}) {
    EXPECT_EQ(f(skipped).count(), 0u) << skipped;
  }
  for (const char* run : {"slot123", "SlotEmitters", "GroundTilt", "Move"}) {
    EXPECT_EQ(f(run).count(), 1u) << run;
  }
  ASSERT_EQ(f("SetState").count(), 1u);
  // Bit 0x4 of the game state flags makes the routine request behaviour state 2.
  EXPECT_EQ(f("SetState").call(0).args[0], 2u);
}

TEST_F(FrameUpdateTest, Countdown1EndingExactlyAtTheEndLevelAddsOnceMoreAndBecomesZero) {
  st32(guest_data::ProgressDerivedBits, 0x1000);
  stf32(guest_data::ProgressCountdown1, 0.5f);  // 0.5 - 0.5 = 0 = T0
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  // One frame handles six keys, with a removal and an addition for each count. The first and last
  // additions are checked for their arguments.
  EXPECT_EQ(f("RemoveKey").count(), 6u);
  ASSERT_EQ(f("AddUnique").count(), 6u);
  EXPECT_EQ(f("AddUnique").call(0).args[0], 0x0600009Du);
  EXPECT_EQ(f("AddUnique").call(0).args[1], 0x01000004u);
  EXPECT_EQ(f("AddUnique").call(0).args[2], 0x0600009Fu);
  EXPECT_EQ(f("AddUnique").call(5).args[0], 0x060000CAu);
  EXPECT_EQ(f("AddUnique").call(5).args[2], 0x060000A2u);
  ASSERT_EQ(f("Sound").count(), 1u);
  EXPECT_EQ(f("Sound").call(0).args[0], 0x1AF0061Fu);
  EXPECT_EQ(f("Sound").call(0).args[1], kScene);
  EXPECT_NE(ld32(kChar + 1356) & 0x40000, 0u);
  EXPECT_EQ(ldf32(guest_data::ProgressCountdown1), 0.0f);
  // The end test is strict: a countdown of exactly 0 still counts as running, so the derived bit
  // stays set for this frame.
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0x1000u);
  // Running on: the sound latch keeps the sound from starting again.
  stf32(guest_data::ProgressCountdown1, 3.0f);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  // The fakes were not cleared, so 1 is the total over both frames and the second frame added no
  // sound.
  EXPECT_EQ(f("Sound").count(), 1u);
  EXPECT_EQ(ldf32(guest_data::ProgressCountdown1), 2.5f);
  // Below the end level: the bit and the latch go.
  stf32(guest_data::ProgressCountdown1, 0.25f);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0u);
  EXPECT_EQ(ld32(kChar + 1356) & 0x40000, 0u);
  // Six additions from each of the first two frames and none from the third, where 0.25 - 0.5 =
  // -0.25 lies below the end level.
  EXPECT_EQ(f("AddUnique").count(), 12u);
}

TEST_F(FrameUpdateTest, Countdown2CreatesAndReleasesTheCompanion) {
  constexpr uint32_t kNew = 0x570000;
  st32(guest_data::ProgressDerivedBits, 0x2000);
  stf32(guest_data::GameProgressRecord + 56, 5.0f);
  // The character's serial ID is what Bind receives, while the new object's own serial ID is what
  // the character keeps in +5048. The two differ here so that a mix-up would show.
  st32(kChar + 8, 0x99);
  st32(kNew + 8, 0x4444);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  f("CreateTyped").returns(kNew);
  f("Bind").returns(1);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  ASSERT_EQ(f("CreateTyped").count(), 1u);
  const FakeCall& k = f("CreateTyped").call(0);
  EXPECT_EQ(k.args[0], 0x01000040u);
  EXPECT_EQ(k.args[1], 0x040001E9u);
  // The position is passed by value as four floats in arguments 2 to 5, so x is argument 2, z is
  // argument 4, and argument 6 is the first one after the vector.
  EXPECT_EQ(k.arg_f32(2), 1.0f);
  EXPECT_EQ(k.arg_f32(4), 3.0f);
  EXPECT_EQ(k.args[6], 0u);
  EXPECT_EQ(f("Bind").call(0).ecx, kNew);
  EXPECT_EQ(f("Bind").call(0).args[0], 0x99u);
  EXPECT_EQ(f("Bind").call(0).args[1], 0x1000003Au);
  EXPECT_EQ(ld32(kChar + 5048), 0x4444u);
  EXPECT_EQ(f("AddUnique").call(0).args[2], 0x0600009Eu);
  EXPECT_EQ(f("AddUnique").call(1).args[2], 0x060000A1u);
  // The countdown over with the object present: keys removed, object marked, ID forgotten.
  f("FindObject").returns(kNew);
  // The routine does not count this value down itself, so the test ends the countdown by writing
  // 0.0.
  stf32(guest_data::GameProgressRecord + 56, 0.0f);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(ld32(kNew + 552) & 0x20, 0x20u);
  EXPECT_EQ(ld32(kChar + 5048), 0u);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0u);
  // This total covers both frames, since nothing was cleared between them.
  EXPECT_EQ(f("RemoveKey").count(), 6u);
}

TEST_F(FrameUpdateTest, FailedBindMarksTheNewObject) {
  constexpr uint32_t kNew = 0x570000;
  st32(guest_data::ProgressDerivedBits, 0x2000);
  stf32(guest_data::GameProgressRecord + 56, 5.0f);
  // A nonzero old ID makes the last check meaningful: after a failed bind the field must still
  // hold 0x31, not the new object's ID and not zero. The lookup fake answers 0, so this ID finds
  // no object and a new one is still created.
  st32(kChar + 5048, 0x31);
  f("CreateTyped").returns(kNew);
  f("Bind").returns(0);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(ld32(kNew + 552), 0x20u);
  EXPECT_EQ(ld32(kChar + 5048), 0x31u);
}

TEST_F(FrameUpdateTest, CameraFeed) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  // No link, no object feed: cleared and fed zeros.
  st32(kCamera + 904, 0xFFFFFFFFu);
  put_floats(kCamera + 820, {9.0f, 9.0f, 9.0f, 9.0f});
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  // Bit 0x400000, the feed bit, is the one that goes; the other 31 bits must survive.
  EXPECT_EQ(ld32(kCamera + 904), 0xFFBFFFFFu);
  EXPECT_EQ(floats_at(kCamera + 820, 4), (std::vector<float>{0, 0, 0, 0}));
  // Link branch: dy = 2.0 - 1.0 = 1.0 above T3 (0.5) feeds min(0.2, cap).
  f("HasLink").returns(1);
  put_floats(kScene + 200, {0.0f, 2.0f, 0.0f, 0.0f});
  put_floats(kModel + 76, {0.0f, 1.0f, 0.0f, 0.0f});
  // The model's y is 1.0, so the rows give dy of 1.0, 1.0, 0.25 and -0.5. The first two lie above
  // 0.5 and feed the smaller of 0.2 and the cap; 0.25 is fed unchanged; a negative dy feeds 0. In
  // each row the feed bit is set, even when the fed value is 0.
  const struct {
    float cap, scene_y, want;
  } cases[] = {{0.3f, 2.0f, 0.2f}, {0.1f, 2.0f, 0.1f}, {5.0f, 1.25f, 0.25f}, {5.0f, 0.5f, 0.0f}};
  for (auto k : cases) {
    // Starting from 0 shows that this frame set the bit, not the one before.
    st32(kCamera + 904, 0);
    stf32(kModel + 180, k.cap);
    stf32(kScene + 204, k.scene_y);
    EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
    EXPECT_EQ(floats_at(kCamera + 820, 4), (std::vector<float>{0, k.want, 0, 0})) << k.cap;
    EXPECT_EQ(ld32(kCamera + 904), 0x400000u);
  }
  // A cap not above T2: nothing.
  st32(kCamera + 904, 0);
  stf32(kModel + 180, 0.0f);
  EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
  EXPECT_EQ(ld32(kCamera + 904), 0u);
}

// dy is tested at x87 precision: 0.5 - (-2^-30) lies above T3 (0.5) at 0x037F and feeds 0.2,
// though it rounds to 0.5; at 0x007F it is 0.5, not above T3, and is fed as it is.
TEST_F(FrameUpdateTest, CameraFeedTestsTheUnroundedHeight) {
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  f("HasLink").returns(1);
  // A cap of 1.0 is larger than both expected results, so the difference between the cases comes
  // from the height test alone.
  stf32(kModel + 180, 1.0f);
  // The control word selects the precision: 0x037F keeps 64 significant bits, 0x007F keeps 24. The
  // sum 0.5 + 2^-30 needs 30 bits, so it survives in the first case and becomes exactly 0.5 in the
  // second. Storing dy as a float before the comparison would make both cases feed 0.5.
  const std::pair<uint32_t, float> cases[] = {{0x037F, 0.2f}, {0x007F, 0.5f}};
  for (const auto& [cw, want] : cases) {
    SCOPED_TRACE(cw);
    c.g_fpu_cw = cw;
    put_floats(kScene + 200, {0.0f, 0.5f, 0.0f, 0.0f});
    put_floats(kModel + 76, {0.0f, -0x1p-30f, 0.0f, 0.0f});
    EXPECT_EQ(call_this(CharacterA_FrameUpdate, kChar), 0);
    EXPECT_EQ(floats_at(kCamera + 820, 4), (std::vector<float>{0, want, 0, 0}));
  }
}

}  // namespace frame_update_test
