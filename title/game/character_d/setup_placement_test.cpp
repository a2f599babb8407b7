/*
 * Runs character placement, setup and tuning against guest memory laid out by hand, with the
 * routines they call replaced by logging fakes. Placement is the shared core: setup and placement
 * with angles both run its sequence in the middle or at the end of their own, so the fixture's
 * fakes serve all three and a change to that sequence shows up in several call logs. Tests preload
 * fields with values the code must overwrite, call the function, then compare the log, the
 * captured arguments and the memory. Tuning has its own smaller fixture, because it only moves
 * words between the record, its table entry and the settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace setup_placement_test {

// Guest addresses are spaced so that the objects can't overlap: the highest character field used
// is at 5008, while the character's vtable starts 0x2000 = 8192 bytes after the object.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kPart1 = 0x520000;
constexpr uint32_t kPart2 = 0x521000;
constexpr uint32_t kPart3 = 0x522000;
constexpr uint32_t kModel = 0x530000;
constexpr uint32_t kModelVtable = 0x531000;
constexpr uint32_t kEntry = 0x532000;
constexpr uint32_t kSettings = 0x540000;
constexpr uint32_t kScreen = 0x541000;
constexpr uint32_t kOwner = 0x542000;
constexpr uint32_t kCamera = 0x543000;
constexpr uint32_t kCameraVtable = 0x544000;
// Base for the faked virtual functions. The offset repeats the decimal slot number as hex digits,
// so slot 37 lives at kFn + 0x37 and slot 127 at kFn + 0x127, all below kCreator.
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kCreator = 0x600F00;

// Holds a character with its scene object, model record and settings, but leaves the record
// pointer at +4908 zero, so a test that wants an existing record has to store kModel there itself.
class PlacementTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    // A guest pointer takes 4 bytes, so slot n sits 4 * n bytes into the vtable; slot 37 is at
    // byte 148.
    st32(kCharVtable + 4 * 37, kFn + 0x37);
    st32(kCharVtable + 4 * 83, kFn + 0x83);
    st32(kCharVtable + 4 * 127, kFn + 0x127);
    put_object(kModel, kModelVtable);
    st32(kModelVtable + 4 * 20, kFn + 0x20);
    // Record creation goes through the function address held at +12 of the type descriptor, which
    // is how the CreateModel fake gets called.
    st32(guest_data::CharacterDModelRecord_TypeDescriptor + 12, kCreator);
    st32(guest_data::SettingsBlockPointer, kSettings);
    st32(guest_data::GameStateInGameScreen, kScreen);
    // The tested code reads its constants from guest memory, so they must be stored before any
    // call. It also lets a test replace one to reach a branch, as QuaternionCleanUp does.
    put_floats(guest_data::FloatTenThousandth, {0.0001f});
    put_floats(guest_data::FloatZero, {0.0f});
    put_floats(guest_data::FloatOne, {1.0f});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {0.000001f});
    put_floats(guest_data::TurnTwistWindowEndDefault, {0.75f});
    put_floats(guest_data::Float_2F1A40, {2.5f});
    // pops() gives the argument bytes the callee takes off the guest stack, 4 for each argument. A
    // wrong count would leave the stack pointer off for the rest of the tested function.
    slot127_ = &fake(kFn + 0x127, "Slot127").pops(4);
    creator_ = &fake(kCreator, "CreateModel").returns(kModel);
    // Besides logging, this fake stores its argument at +328 of the object, so a later read of
    // that field finds the link.
    link_ = &fake(guest_addr::SceneObject_SetLink328, "SetLink").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 328, k.args[0]); });
    mask_ = &fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    find_ = &fake(guest_addr::CharacterDModelRecord_FindEntry, "FindEntry").pops(4).returns(kEntry);
    fake(guest_addr::CharacterD_LoadTuning, "LoadTuning");
    reset_ = &fake(guest_addr::RollingBody_Init, "ResetMotion").pops(8);
    // Writes the current q_ to the output address passed in ECX. The lambda reads q_ at call time,
    // so a test can choose the quaternion after SetUp has run.
    quat_ = &fake(guest_addr::QuatFromEuler, "QuatFromEuler").pops(8).does(
        [this](GuestContext&, const FakeCall& k) { put_floats(k.ecx, {q_[0], q_[1], q_[2], q_[3]}); });
    slot83_ = &fake(kFn + 0x83, "Slot83").pops(4);
    fake(guest_addr::CharacterD_ResetBodyToPath, "ResetBodyToPath");
  }
  // Returns the number of argument bytes the function popped, 16 for four floats. The function's
  // own result is left in c.g_eax and has to be checked separately.
  uint32_t place(float x, float y, float z, float w) {
    return call_this(CharacterD_PlaceAt, kChar, x, y, z, w);
  }
  // Defaults to the identity quaternion in x, y, z, w order, which already has length 1.
  float q_[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  FakeGuestFunction* slot127_ = nullptr;
  FakeGuestFunction* creator_ = nullptr;
  FakeGuestFunction* link_ = nullptr;
  FakeGuestFunction* mask_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* reset_ = nullptr;
  FakeGuestFunction* quat_ = nullptr;
  FakeGuestFunction* slot83_ = nullptr;
};

// Covers the full path with no record yet. The flags and values that placement must clear are set
// to non-zero first, since fresh zero memory would satisfy the later checks without any write.
TEST_F(PlacementTest, FirstPlacementCreatesTheRecordAndOrientsTheBody) {
  // Four different values, so a swapped or missing component shows when the angles are copied to
  // the two parts.
  put_floats(kScene + 216, {0.1f, 0.2f, 0.3f, 0.4f});
  st8(kScene + 128, 5);
  st32(kChar + 4892, kPart3);
  st32(kChar + 4888, kPart2);
  st8(kPart3 + 126, 1);
  st8(kPart2 + 126, 1);
  st8(kScene + 126, 1);
  st8(kChar + 4872, 1);
  st8(kScreen + 580, 1);
  st8(kScreen + 581, 1);
  st32(kScreen + 612, 7);
  put_floats(kScreen + 572, {3.0f});
  q_[0] = 0.0f; q_[1] = 0.0f; q_[2] = 3.0f; q_[3] = 4.0f;
  EXPECT_EQ(place(1.0f, 2.0f, 3.0f, 4.0f), 16);
  // Success gives 2; a missing table entry gives 0xFFFFFFFF, as NoEntryStopsAfterThePosition
  // checks.
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot127", "CreateModel", "SetLink", "GroupMask", "FindEntry",
                                                  "LoadTuning", "ResetMotion", "QuatFromEuler", "Slot83"}));
  EXPECT_EQ(slot127_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + 4908), kModel);
  // This byte is set only along with the creation of a record; it stays 0 when the record already
  // exists.
  EXPECT_EQ(ld8(kSettings + 166), 1u);
  EXPECT_EQ(link_->call(0).ecx, kScene);
  EXPECT_EQ(mask_->call(0).args[0], guest_data::AssetManager);
  EXPECT_EQ(mask_->call(0).args[1], 0x25u);
  EXPECT_EQ(find_->call(0).ecx, kModel);
  EXPECT_EQ(find_->call(0).args[0], 0x0600000Du);
  EXPECT_EQ(reset_->call(0).ecx, kModel);
  // The pointer is followed after place() has returned, so the check relies on the four floats
  // still being at that address.
  EXPECT_EQ(floats_at(reset_->call(0).args[0], 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // The motion data begins one word into the entry, the same +4 at which SaveTuning starts
  // writing.
  EXPECT_EQ(reset_->call(0).args[1], kEntry + 4);
  // The quaternion is built from the scene object's angles at +216 and the byte at +128, so this
  // call has to come before those angles are cleared.
  EXPECT_EQ(quat_->call(0).args[0], kScene + 216);
  EXPECT_EQ(quat_->call(0).args[1], 5u);
  EXPECT_EQ(slot83_->call(0).args[0], kChar + 1020);
  // (0, 0, 3, 4) has length 5.
  EXPECT_EQ(floats_at(kModel + 168, 4), (std::vector<float>{0.0f, 0.0f, 0.6f, 0.8f}));
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // Both parts take over the scene object's angles, and then its own are zeroed. Clearing first
  // would hand zeros to the parts.
  EXPECT_EQ(floats_at(kPart3 + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floats_at(kPart2 + 216, 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(floats_at(kScene + 216, 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld8(kPart3 + 126), 0u);
  EXPECT_EQ(ld8(kPart2 + 126), 0u);
  EXPECT_EQ(ld8(kChar + 4872), 0u);
  EXPECT_EQ(ld32(kScene + 384), 2u);
  EXPECT_EQ(ld8(kModel + 476), 1u);
  EXPECT_EQ(ld8(kScreen + 580), 0u);
  EXPECT_EQ(ld8(kScreen + 581), 0u);
  EXPECT_EQ(ld32(kScreen + 612), 0u);
  // Compared as a word: the 3.0 stored before must have become exactly +0.0, whose bits are all
  // zero.
  EXPECT_EQ(ld32(kScreen + 572), 0u);
}

// Pins the exact bits of the normalised quaternion, because the order of operations and the points
// of rounding decide the last bit.
TEST_F(PlacementTest, BodyQuaternionNormalisedWithTheKeptLengthAtBothControlWords) {
  // The sum of squares, its root and 1 / L stay on the x87 stack; the four products are stored.
  // Worked out in python, each x87 step rounded to 53 or to 24 bits, each store to a float.
  q_[0] = 0x1.d2faa6p-1f; q_[1] = 0x1.ca934ap-1f; q_[2] = -0x1.c61766p-1f; q_[3] = 0x1.1253c0p-2f;
  struct Case {
    uint16_t cw;
    std::vector<uint32_t> q;
  };
  // Bits 8 and 9 of the x87 control word select the precision, and 0x007F has both clear, which
  // means 24 bits. Only the last component differs, ending in 64 against 65, one unit in the last
  // place.
  for (const Case& k : {Case{0x037F, {0x3F13E564, 0x3F113C0A, 0xBF0FD07E, 0x3E2DC364}},
                        Case{0x007F, {0x3F13E564, 0x3F113C0A, 0xBF0FD07E, 0x3E2DC365}}}) {
    c.g_fpu_cw = k.cw;
    place(1.0f, 2.0f, 3.0f, 4.0f);
    // Words are compared instead of floats, as a tolerant float comparison would accept both
    // results and hide the difference.
    EXPECT_EQ(words_at(kModel + 168, 4), k.q) << std::hex << k.cw;
  }
}

// A non-zero pointer at +4908 skips creation, and with it the settings byte at +166.
TEST_F(PlacementTest, LaterPlacementsReuseTheRecord) {
  st32(kChar + 4908, kModel);
  EXPECT_EQ(place(0, 0, 0, 0), 16);
  EXPECT_EQ(creator_->calls().size(), 0u);
  EXPECT_EQ(ld8(kSettings + 166), 0u);
}

// A failed lookup does not undo what came before it: the scene object has already moved and the
// byte at +4872 is already cleared. Tuning, motion reset and orientation are not reached, so the
// record's byte at +476 stays 0.
TEST_F(PlacementTest, NoEntryStopsAfterThePosition) {
  find_->returns(0);
  st8(kChar + 4872, 1);
  EXPECT_EQ(place(5.0f, 6.0f, 7.0f, 8.0f), 16);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back(), "FindEntry");
  EXPECT_EQ(floats_at(kScene + 200, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(ld8(kChar + 4872), 0u);
  EXPECT_EQ(ld8(kModel + 476), 0u);
}

// Two rules are tested in sequence: a w below the floor is replaced by 1, then the quaternion is
// divided by its length if that length is above the minimum. The w test is signed, so -1 is
// replaced although its magnitude is large. For (3, 0, 0, -1), w becomes 1, the length is the root
// of 10, and the result is about (0.949, 0, 0, 0.316).
TEST_F(PlacementTest, QuaternionCleanUp) {
  struct Case {
    float q[4];
    float zero, min_length;
    float out[4];
  };
  const float r10 = static_cast<float>(1.0 / std::sqrt(10.0));
  for (const Case& k : {
           Case{{0, 0, 3, 4}, 0.0f, 0.000001f, {0, 0, 0.6f, 0.8f}},
           Case{{0, 0, 0, 0}, 0.0f, 0.000001f, {0, 0, 0, 1}},               // w below the floor: 1
           Case{{3, 0, 0, -1}, 0.0f, 0.000001f, {3 * r10, 0, 0, r10}},       // w replaced, then normalised
           Case{{0, 0, 0, 1}, 0.0f, 2.0f, {0, 0, 0, 1}},                     // length not above the minimum
           Case{{0, 0, 0.5f, 0.5f}, 0.0f, 2.0f, {0, 0, 0.5f, 0.5f}},
           Case{{0, 0, 3, 4}, 30.0f, 0.000001f, {0, 0, 3, 4}},              // squared length below the floor
       }) {
    for (int i = 0; i < 4; ++i) q_[i] = k.q[i];
    // Raising these two constants reaches the branches that leave the quaternion alone. With a
    // floor of 30, the squared length 9 + 16 = 25 is too small and (0, 0, 3, 4) stays as it is.
    put_floats(guest_data::FloatZero, {k.zero});
    put_floats(guest_data::NormaliseMinLength_2F03A0, {k.min_length});
    st32(kChar + 4908, kModel);
    place(0, 0, 0, 0);
    std::vector<float> got = floats_at(kModel + 168, 4);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(got[i], k.out[i]) << k.q[0] << "," << k.q[3] << " " << i;
  }
}

// Bit 0 of the mode word at +4968 adds a final step that resets the record onto the path, with
// bits 0 and 1 of the record's flags at +8 set.
TEST_F(PlacementTest, PathModeIsResetOntoThePath) {
  st32(kChar + 4968, 1);
  st32(kChar + 4908, kModel);
  fake(guest_addr::CharacterDModelRecord_ResetToPath, "ResetToPath");
  place(0, 0, 0, 0);
  EXPECT_EQ(call_log().back(), "ResetToPath");
  EXPECT_EQ(ld8(kModel + 8), 3u);
}

// The mode word starts as 0x43 and ends as 0x42. Bit 0 has to be dropped before the placement, or
// ResetToPath would appear in the log. Bit 0x40 is off while the camera is created and on again
// afterwards.
TEST_F(PlacementTest, PlaceWithAnglesRunsItsStepsInOrder) {
  st32(kChar + 4908, kModel);
  st32(kChar + 4968, 0x43);
  // The camera is reached in two steps, from the global owner pointer to the owner's field at
  // +1208, so both links must be in place.
  st32(guest_data::CameraOwnerPtr, kOwner);
  st32(kOwner + 1208, kCamera);
  put_object(kCamera, kCameraVtable);
  st32(kCameraVtable + 4 * 16, kFn + 0x16);
  st32(kCamera + 904, 0x10);
  auto& refresh = fake(kFn + 0x16, "CameraRefresh");
  // Filled inside the fakes, while the call is running, because the arguments point at vectors
  // that need not outlive it.
  std::vector<float> position, angles;
  auto& setpos = fake(kFn + 0x20, "SetPosition").pops(4).does(
      [&](GuestContext&, const FakeCall& k) { position = floats_at(k.args[0], 4); });
  auto& parts = fake(guest_addr::CharacterD_SetPartRotations, "SetPartRotations").pops(8).does(
      [&](GuestContext&, const FakeCall& k) { angles = floats_at(k.args[0], 4); });
  // No pops() here: the caller removes the five arguments. The check inside the lambda is the only
  // point where the cleared 0x40 bit can be observed, as it is set again by the end.
  auto& camera = fake(guest_addr::CameraCreateByType, "CameraCreate").does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld32(kChar + 4968) & 0x40, 0u); });
  fake(guest_addr::Object_StopOwnedEmitters, "StopEmitters");
  EXPECT_EQ(call_this(CharacterD_PlaceWithAngles, kChar, 1.0f, 2.0f, 3.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.0f), 32);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Slot127", "SetLink", "GroupMask", "FindEntry", "LoadTuning", "ResetMotion",
                                                  "QuatFromEuler", "Slot83", "SetPosition", "SetPartRotations",
                                                  "CameraCreate", "CameraRefresh", "StopEmitters"}));
  // Only the second angle is kept as the character's heading value at +4992.
  EXPECT_EQ(ldf32(kChar + 4992), 0.2f);
  EXPECT_EQ(ld32(kChar + 4968), 0x42u);
  EXPECT_EQ(setpos.call(0).ecx, kModel);
  EXPECT_EQ(position, (std::vector<float>{1.0f, 2.0f, 3.0f, 0.0f}));
  EXPECT_EQ(parts.call(0).ecx, kChar);
  EXPECT_EQ(angles, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
  EXPECT_EQ(parts.call(0).args[1], 1u);
  EXPECT_EQ(camera.call(0).args[0], 11u);
  EXPECT_EQ(camera.call(0).args[1], 1u);
  EXPECT_EQ(camera.call(0).args[2], kScene);
  EXPECT_EQ(camera.call(0).args[3], 0u);
  EXPECT_EQ(camera.call(0).args[4], 0u);
  EXPECT_EQ(refresh.call(0).ecx, kCamera);
  // Bit 4 is added to the camera's flags and the 0x10 already there is kept.
  EXPECT_EQ(ld32(kCamera + 904), 0x14u);
  // 4.5 is the y position 2.0 plus the 2.5 stored at Float_2F1A40 in SetUp.
  EXPECT_EQ(ldf32(kChar + 5008), 4.5f);
  EXPECT_EQ(ld32(guest_data::PlacementCountdown), 2u);
}

// Runs setup from start to finish, including the placement it ends with.
TEST_F(PlacementTest, SetupMakesTheActiveCharacterAndPlacesIt) {
  // Fills +1352 up to +5011 with junk, so each zero checked in that range must have been written
  // by setup. The record pointer at +4908 is in it too; CreateModel appears in the log only
  // because setup clears that pointer before placing.
  guest_fill(kChar + 1352, 0xCD, 3660);
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 1.0f});
  put_floats(kScene + 216, {0.0f, 0.7f, 0.0f, 0.0f});
  // The result is a 16-bit value written through the first argument, with that same address
  // returned in EAX.
  auto& locate = fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8).does(
      [](GuestContext& g, const FakeCall& k) {
        st16(k.args[0], 0x0203);
        g.g_eax = k.args[0];
      });
  auto& flags = fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
  auto& create = fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(kPart3);
  auto& attach_res = fake(guest_addr::GameObject_AttachModelResource, "AttachResource").pops(20);
  // The call is recorded before this lambda runs, so the count is 1 during the first call. That
  // one yields part 1 and the next part 2, which ties each resource ID to its field.
  attach_res.does([&](GuestContext& g, const FakeCall&) { g.g_eax = attach_res.calls().size() == 1 ? kPart1 : kPart2; });
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  auto& slot37 = fake(kFn + 0x37, "Slot37").pops(8);
  fake(guest_addr::Character_ClearInputHistory, "ClearInput");
  EXPECT_EQ(call_this(CharacterD_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"Locate", "SetProgressFlag", "SetProgressFlag", "SetProgressFlag",
                                      "SetProgressFlag", "Find", "CreateItem", "AttachResource", "AttachResource",
                                      "Attach", "SetSlot", "SetSlot", "SetSlot", "SetRate", "Slot37", "ClearInput",
                                      "Slot127", "CreateModel", "SetLink", "GroupMask", "FindEntry", "LoadTuning",
                                      "ResetMotion", "QuatFromEuler", "Slot83"}));
  EXPECT_EQ(locate.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(locate.call(0).args[1], kScene + 200);
  EXPECT_EQ(ld16(kScene + 340), 0x0203u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), kScene);
  // The four flags are consecutive, 0x44000137 to 0x4400013A, and set in rising order.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(flags.call(i).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(flags.call(i).args[0], 0x44000137u + i);
  }
  EXPECT_EQ(create.call(0).args[0], 0x777u);
  EXPECT_EQ(create.call(0).args[1], 0x0300003Cu);
  EXPECT_EQ(attach_res.call(0).args[0], 0x02000093u);
  EXPECT_EQ(attach_res.call(1).args[0], 0x02000092u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(attach_res.call(i).args[1], 0x010000A8u);
    EXPECT_EQ(attach_res.call(i).args[2], 0u);
    EXPECT_EQ(attach_res.call(i).args[3], 0u);
    EXPECT_EQ(attach_res.call(i).args[4], 1u);
  }
  EXPECT_EQ(ld32(kChar + 4884), kPart1);
  EXPECT_EQ(ld32(kChar + 4888), kPart2);
  EXPECT_EQ(ld32(kChar + 4892), kPart3);
  EXPECT_EQ(attach.call(0).args[0], kPart3);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.call(i).ecx, kPart3);
    EXPECT_EQ(slots.call(i).args[0], i);
    EXPECT_EQ(slots.call(i).args[1], 6u);
    EXPECT_EQ(slots.call(i).args[2], 1u);
  }
  EXPECT_EQ(rate.call(0).ecx, kPart3);
  EXPECT_EQ(rate.call(0).args[0], 0x42700000u);  // 60.0
  EXPECT_EQ(slot37.call(0).args[0], 0u);
  EXPECT_EQ(slot37.call(0).args[1], 0u);
  // The body is raised before the frame position is taken; the placement gets the raised position.
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{1.0f, 2.75f, 3.0f, 1.0f}));
  EXPECT_EQ(floats_at(reset_->call(0).args[0], 4), (std::vector<float>{1.0f, 2.75f, 3.0f, 1.0f}));
  // The unraised position is kept here with y at 2.0, while the body and the placement use 2.0 +
  // 0.75 = 2.75.
  EXPECT_EQ(floats_at(kChar + 4856, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_EQ(ldf32(kChar + 4992), 0.7f);
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  EXPECT_EQ(ld32(kChar + 4968), 0u);
  EXPECT_EQ(ld32(kChar + 1708), 0u);
  EXPECT_EQ(ld32(kChar + 1352), 6u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  EXPECT_EQ(ld32(kChar + 4880), 0u);
  EXPECT_EQ(ld32(kChar + 4996), 0u);
  EXPECT_EQ(ld8(kChar + 4964), 0u);
  EXPECT_EQ(ld8(kChar + 4912), 0u);
  // This field starts at -1, unlike the zeroed ones around it.
  EXPECT_EQ(ld32(kChar + 4904), 0xFFFFFFFFu);
  EXPECT_EQ(ldf32(kChar + 564), 1.0f);
  EXPECT_EQ(floats_at(kChar + 2132, 4), (std::vector<float>{0, 0, 0, 0}));
  for (uint32_t up : {2244u, 2260u, 2276u}) {
    EXPECT_EQ(floats_at(kChar + up, 4), (std::vector<float>{0, 1.0f, 0, 0})) << up;
  }
  EXPECT_EQ(ld32(kChar + 4908), kModel);
}

// When the item can't be created, setup returns -1 at once. The character has by then been made
// the active one and its state word at +1352 set, and neither is rolled back.
TEST_F(PlacementTest, SetupWithoutPart3Fails) {
  fake(guest_addr::AssetManager_LocatePoint, "Locate").pops(8);
  fake(guest_addr::SetProgressFlag, "SetProgressFlag").pops(4);
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
  fake(guest_addr::CreateItemForTypedRecord, "CreateItem").returns(0);
  EXPECT_EQ(call_this(CharacterD_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log().back(), "CreateItem");
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(kChar + 1352), 6u);
}

// Needs just a record and a settings block; the functions under test reach both through pointers
// stored here.
class TuningTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kChar + 4908, kModel);
    st32(guest_data::SettingsBlockPointer, kSettings);
  }
};

// Word i of the current block holds 0x100 + i, so a value names the word it came from. Word 0 is
// the block's ID and is not copied: the settings at +168 start with word 1, 0x101.
TEST_F(TuningTest, LoadCopiesTheCurrentBlockIntoTheSettings) {
  for (uint32_t i = 0; i < 24; ++i) st32(kModel + 356 + 4 * i, 0x100 + i);
  EXPECT_EQ(call_this(CharacterD_LoadTuning, kChar), 0);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld32(kSettings + 168 + 4 * i), 0x101 + i);
  struct Pair {
    uint32_t settings, block;
  };
  // These fields do not map in a straight run: block offset 60 goes to +244, after 64 and 68.
  // Offset 64 is word 16, so +236 must hold 0x110.
  for (Pair p : {Pair{208, 44}, Pair{212, 48}, Pair{216, 52}, Pair{220, 56}, Pair{236, 64}, Pair{240, 68},
                 Pair{244, 60}}) {
    EXPECT_EQ(ld32(kSettings + p.settings), 0x100 + p.block / 4) << p.settings;
  }
  EXPECT_EQ(ld32(kSettings + 224), 0u);
}

// Saving uses the ID in word 0 of the current block to look up the table entry and writes there.
// The current block stays unchanged, as the zero at +360 shows.
TEST_F(TuningTest, SaveWritesTheTableEntryNotTheCurrentBlock) {
  st32(kModel + 356, 0x06000022);
  for (uint32_t i = 0; i < 20; ++i) st32(kSettings + 168 + 4 * i, 0x200 + i);
  auto& find = fake(guest_addr::CharacterDModelRecord_FindEntry, "FindEntry").pops(4).returns(kEntry);
  EXPECT_EQ(call_this(CharacterD_SaveTuning, kChar), 0);
  EXPECT_EQ(find.call(0).ecx, kModel);
  EXPECT_EQ(find.call(0).args[0], 0x06000022u);
  for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(ld32(kEntry + 4 + 4 * i), 0x200 + i);
  EXPECT_EQ(ld32(kEntry + 44), 0x200 + 10u);
  EXPECT_EQ(ld32(kEntry + 48), 0x200 + 11u);
  EXPECT_EQ(ld32(kEntry + 52), 0x200 + 12u);
  EXPECT_EQ(ld32(kEntry + 56), 0x200 + 13u);
  EXPECT_EQ(ld32(kEntry + 64), 0x200 + 17u);
  EXPECT_EQ(ld32(kEntry + 68), 0x200 + 18u);
  // Mirrors the out-of-order field in loading: settings word 19 is +244, which belongs to entry
  // offset 60.
  EXPECT_EQ(ld32(kEntry + 60), 0x200 + 19u);
  EXPECT_EQ(ld32(kModel + 360), 0u);
}

// With 0x06000000 as the block's ID, saving returns without looking up an entry.
TEST_F(TuningTest, SaveOfABlendedBlockChangesNothing) {
  st32(kModel + 356, 0x06000000);
  st32(kSettings + 168, 5);
  EXPECT_EQ(call_this(CharacterD_SaveTuning, kChar), 0);
  EXPECT_TRUE(call_log().empty());
}

// Bits are added, not assigned: 0x10 becomes 0x13 in the record's flags and 0x40 becomes 0x41 in
// the mode word. The check in the fake requires the record's flags to be set before the reset is
// called.
TEST_F(TuningTest, ResetBodyToPathEntersMode1) {
  st8(kModel + 8, 0x10);
  st32(kChar + 4968, 0x40);
  put_floats(kChar + 4988, {1.0f});
  put_floats(kChar + 4896, {2.0f, 3.0f});
  auto& reset = fake(guest_addr::CharacterDModelRecord_ResetToPath, "ResetToPath").does(
      [](GuestContext&, const FakeCall&) { EXPECT_EQ(ld8(kModel + 8), 0x13u); });
  // A non-zero start value, so the 0 expected below must come from the function.
  c.g_eax = 5;
  EXPECT_EQ(call_this(CharacterD_ResetBodyToPath, kChar), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(reset.call(0).ecx, kModel);
  EXPECT_EQ(ld32(kChar + 4968), 0x41u);
  EXPECT_EQ(ld32(kChar + 4988), 0u);
  EXPECT_EQ(ld32(kChar + 4896), 0u);
  EXPECT_EQ(ld32(kChar + 4900), 0u);
}

}  // namespace setup_placement_test
