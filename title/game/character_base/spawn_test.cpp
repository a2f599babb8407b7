/*
 * Tests spawning, respawning and destroying the controlled character, and the camera choice that
 * goes with them, against faked engine calls. The fixture fills the spawn record, the jump table
 * and a current camera, and its creation fake sets the two globals that the spawn reads back
 * afterwards. Each test then varies the record, the camera type or the flags and looks at the
 * arguments, counts and order of the faked calls. The fakes count over a whole test, so later
 * checks use running totals unless a fake is cleared.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace spawn_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kCamera = 0x510000;
constexpr uint32_t kCameraVtable = 0x520000;
constexpr uint32_t kRetarget = 0x530000;
constexpr uint32_t kChar = 0x540000;
constexpr uint32_t kCharVtable = 0x550000;
constexpr uint32_t kSlot120 = 0x560000;
constexpr uint32_t kScene = 0x570000;
constexpr uint32_t kNewChar = 0x580000;
constexpr uint32_t kNewScene = 0x590000;
const uint32_t kRec = guest_data::ObjectTableCursor;

class SpawnTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::CameraOwnerPtr, kOwner);
    // The owner's word at +1208 is the current camera; its type is read from +988.
    st32(kOwner + 1208, kCamera);
    put_object(kCamera, kCameraVtable);
    // Retargeting goes through slot 32 of the camera's vtable, byte 128.
    st32(kCameraVtable + 4 * 32, kRetarget);
    const uint32_t bodies[8] = {guest_addr::SpawnActiveCharacterFromRecord_EntryC2F58,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC2F7D,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC2FA2,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC2FC7,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC2FEC,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC300E,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC3030,
                                guest_addr::SpawnActiveCharacterFromRecord_EntryC3052};
    // The spawn compares these table words with the entries it knows, so without them no kind
    // would create anything.
    for (uint32_t i = 0; i < 8; ++i) st32(guest_data::SpawnActiveCharacterFromRecord_JumpTable + 4 * i, bodies[i]);
    put_floats(kRec + 4, {1, 2, 3, 4});
    // Raw words, not floats, so the rotation is checked as an exact bit copy.
    put_words(kRec + 20, {0x11, 0x22, 0x33, 0x44});
    // The record asks for camera type 5 in mode 2, which the camera tests rely on as the default.
    st32(kRec + 48, 5);
    st32(kRec + 52, 2);
    create_ = &fake(guest_addr::ObjectFactory_Create, "Create").pops(20).does(
        [this](GuestContext&, const FakeCall& k) {
          // Position and rotation arrive as pointers to the spawn's temporary copies, so they must
          // be read during the call.
          created_pos_ = floats_at(k.args[2], 4);
          created_rot_ = {ld32(k.args[3]), ld32(k.args[3] + 12)};
          // Takes the factory's part in making the new character the controlled one; otherwise the
          // spawn would return the old pointer and give the camera the old scene object.
          st32(guest_data::ActiveCharacter, kNewChar);
          st32(guest_data::ActiveCharacterSceneObject, kNewScene);
        });
    // Two arguments removed by the callee, while the camera creation fake below pops none because
    // its caller cleans up.
    retarget_ = &fake(kRetarget, "Retarget").pops(8);
    make_ = &fake(guest_addr::CameraCreateByType, "CameraCreate");
    small_ = &fake(guest_addr::FindSmallObjectAtCharacter, "FindSmall");
  }
  FakeGuestFunction* create_ = nullptr;
  FakeGuestFunction* retarget_ = nullptr;
  FakeGuestFunction* make_ = nullptr;
  FakeGuestFunction* small_ = nullptr;
  std::vector<float> created_pos_;
  std::vector<uint32_t> created_rot_;
};

TEST_F(SpawnTest, EachKindCreatesItsClass) {
  const uint32_t keys[8] = {0x410000ED, 0x410000EC, 0x41000041, 0x41000042,
                            0x41000048, 0x41000087, 0x41000091, 0x41000054};
  for (uint32_t kind = 1; kind <= 8; ++kind) {
    // Cleared for each kind, so that call 0 below belongs to the kind being tested.
    create_->clear();
    make_->clear();
    st32(kRec + 36, kind);
    EXPECT_EQ(call_std(SpawnActiveCharacterFromRecord, 1u), 0);
    EXPECT_EQ(c.g_eax, kNewChar);
    ASSERT_EQ(create_->count(), 1u);
    EXPECT_EQ(create_->call(0).ecx, guest_data::ObjectFactory);
    EXPECT_EQ(create_->call(0).args[0], keys[kind - 1]);
    EXPECT_EQ(create_->call(0).args[1], 0x42000001u);
    EXPECT_EQ(create_->call(0).args[4], 0u);
    EXPECT_EQ(created_pos_, (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(created_rot_, (std::vector<uint32_t>{0x11, 0x44}));
    // The kind just spawned is remembered at +188.
    EXPECT_EQ(ld32(kRec + 188), kind);
    EXPECT_EQ(make_->count(), 0u);  // keepCamera
    EXPECT_EQ(small_->call(small_->count() - 1).args[0], 1u);
  }
}

TEST_F(SpawnTest, OtherKindsCreateNothing) {
  // A character that is already there shows what the spawn returns when it creates none.
  st32(guest_data::ActiveCharacter, 0x123400);
  // The values just outside 1 to 8 on either side; 0 is the one that wraps when 1 is subtracted.
  for (uint32_t kind : {0u, 9u}) {
    st32(kRec + 36, kind);
    EXPECT_EQ(call_std(SpawnActiveCharacterFromRecord, 0x100u), 0);  // low byte 0: camera step
    EXPECT_EQ(c.g_eax, 0x123400u);
    EXPECT_EQ(ld32(kRec + 188), kind);
  }
  EXPECT_EQ(create_->count(), 0u);
  // One camera call for each of the two kinds: the camera step does not depend on a creation.
  EXPECT_EQ(make_->count() + retarget_->count(), 2u);
}

TEST_F(SpawnTest, CameraStep) {
  st32(kRec + 36, 1);
  // The current camera has the spawn's type: re-targeted.
  st32(kCamera + 988, 5);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  ASSERT_EQ(retarget_->count(), 1u);
  EXPECT_EQ(retarget_->call(0).ecx, kCamera);
  EXPECT_EQ(retarget_->call(0).args[0], kNewScene);
  EXPECT_EQ(retarget_->call(0).args[1], 1u);
  EXPECT_EQ(make_->count(), 0u);
  // The camera must follow the creation, because it takes the new scene object, and the object
  // search comes last.
  EXPECT_EQ((std::vector<std::string>{"Create", "Retarget", "FindSmall"}), call_log());
  // Another type: created.
  st32(kCamera + 988, 4);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  ASSERT_EQ(make_->count(), 1u);
  // The order is type, mode, scene object, kind and a final 0.
  const uint32_t want[5] = {5, 2, kNewScene, 1, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(make_->call(0).args[i], want[i]) << i;
  // Mode 1 always creates.
  st32(kCamera + 988, 5);
  st32(kRec + 52, 1);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  EXPECT_EQ(make_->count(), 2u);
  EXPECT_EQ(retarget_->count(), 1u);
  // No camera owner: created.
  st32(guest_data::CameraOwnerPtr, 0);
  st32(kRec + 52, 2);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  EXPECT_EQ(make_->count(), 3u);
  // The last kind's body asks for camera type 11.
  st32(kRec + 36, 8);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  // The fourth creation in this test; it asks for 11 although the record still says 5.
  EXPECT_EQ(make_->call(3).args[0], 11u);
}

TEST_F(SpawnTest, GameStateOverridesTheCamera) {
  st32(kRec + 36, 2);
  st8(guest_data::GameStateFlags, 0x04);
  // Any nonzero result counts as found.
  auto& find = fake(guest_addr::AssetManager_Find, "Find").pops(4).returns(1);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  ASSERT_EQ(find.count(), 2u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetManager);
  EXPECT_EQ(find.call(0).args[0], 0x0B000041u);
  EXPECT_EQ(find.call(1).args[0], 0x0B000042u);
  ASSERT_EQ(make_->count(), 1u);
  EXPECT_EQ(make_->call(0).args[0], 6u);
  EXPECT_EQ(make_->call(0).args[1], 1u);
  find.returns(0);
  call_std(SpawnActiveCharacterFromRecord, 0u);
  // Two lookups from the first spawn plus one from the second, which ends at the missing first
  // asset.
  EXPECT_EQ(find.count(), 3u);  // the second is not asked
  // The record's own type and mode return, so the earlier override was not written into it.
  EXPECT_EQ(make_->call(1).args[0], 5u);
  EXPECT_EQ(make_->call(1).args[1], 2u);
}

TEST_F(SpawnTest, RespawnInPlace) {
  put_object(kChar, kCharVtable);
  // The new character needs the same vtable, since the flag call is made on it and not on the old
  // one.
  put_object(kNewChar, kCharVtable);
  st32(kCharVtable + 4 * 120, kSlot120);
  auto& slot120 = fake(kSlot120, "Slot120").pops(4);
  st32(kChar + 4, kScene);
  // The place comes from the scene object, position at +200 and rotation at +216, and must replace
  // the 1, 2, 3, 4 the fixture put into the record.
  put_floats(kScene + 200, {7, 8, 9, 1});
  put_words(kScene + 216, {0xA, 0xB, 0xC, 0xD});
  st32(kChar + 1360, 0x8);
  st32(guest_data::ActiveCharacter, kChar);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  // Clears both globals as a finished destruction would; if either stayed set, the respawn would
  // stop.
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy").does(
      [](GuestContext&, const FakeCall&) {
        st32(guest_data::ActiveCharacter, 0);
        st32(guest_data::ActiveCharacterSceneObject, 0);
      });
  auto& reset = fake(guest_addr::ProgressMemberRecord_Reset, "Reset");
  // Nonzero beforehand, so the later check for 0 proves a write.
  st32(kRec + 56, 5);
  st32(kCamera + 988, 1);
  EXPECT_EQ(call_std(RespawnActiveCharacterAsKind, 3u, 0u), 0);
  EXPECT_EQ(destroy.call(0).ecx, kChar);
  EXPECT_EQ(reset.call(0).ecx, kRec);
  EXPECT_EQ(ld32(kRec + 56), 0u);
  EXPECT_EQ(created_pos_, (std::vector<float>{7, 8, 9, 1}));
  EXPECT_EQ(created_rot_, (std::vector<uint32_t>{0xA, 0xD}));
  EXPECT_EQ(create_->call(0).args[0], 0x41000041u);
  EXPECT_EQ(ld32(kRec + 36), 3u);
  EXPECT_EQ(ld32(kRec + 40), 0u);
  EXPECT_EQ(ld32(kRec + 44), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(kRec + 48), 1u);
  EXPECT_EQ(ld32(kRec + 52), 2u);
  // The camera of type 1 already matches: re-targeted.
  EXPECT_EQ(retarget_->count(), 1u);
  // Flag 0x8 carried over to the new character.
  ASSERT_EQ(slot120.count(), 1u);
  EXPECT_EQ(slot120.call(0).ecx, kNewChar);
  // The record is reset between destruction and creation, and the flag call has to wait until the
  // new character exists.
  EXPECT_EQ((std::vector<std::string>{"Destroy", "Reset", "Create", "Retarget", "FindSmall", "Slot120"}),
            call_log());
}

TEST_F(SpawnTest, RespawnCarriesFlag8AndKeepsATypeEightCamera) {
  put_object(kChar, kCharVtable);
  put_object(kNewChar, kCharVtable);
  st32(kCharVtable + 4 * 120, kSlot120);
  auto& slot120 = fake(kSlot120, "Slot120").pops(4);
  st32(kChar + 4, kScene);
  fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy").does([](GuestContext&, const FakeCall&) {
    st32(guest_data::ActiveCharacter, 0);
    st32(guest_data::ActiveCharacterSceneObject, 0);
  });
  fake(guest_addr::ProgressMemberRecord_Reset, "Reset");
  st32(guest_data::ActiveCharacter, kChar);
  st32(kCamera + 988, 8);
  // 0xF7 is every bit of the byte except 0x08, so the pair shows that this bit alone decides.
  const struct { uint8_t flags; size_t calls; } cases[] = {{0x08, 1}, {0xF7, 0}};
  for (const auto& k : cases) {
    slot120.clear();
    // The previous round left the new character in control, so the old one is put back before its
    // flags are set.
    st32(guest_data::ActiveCharacter, kChar);
    st8(kChar + 1360, k.flags);
    // The second argument asks for the camera step, yet the type 8 camera must suppress it.
    call_std(RespawnActiveCharacterAsKind, 1u, 0u);
    ASSERT_EQ(slot120.count(), k.calls);
    if (k.calls) {
      EXPECT_EQ(slot120.call(0).ecx, kNewChar);
      EXPECT_EQ(slot120.call(0).args[0], 0u);
    }
  }
  EXPECT_EQ(retarget_->count() + make_->count(), 0u);  // the type-8 camera is never touched
}

// The destruction must leave neither the controlled character nor its scene object; the title
// stops in its assertion trap otherwise, and so does the translation.
TEST_F(SpawnTest, ACharacterThatOutlivesItsDestructionStops) {
  put_object(kChar, kCharVtable);
  st32(kChar + 4, kScene);
  fake(guest_addr::ProgressMemberRecord_Reset, "Reset");
  // First the character stays and the scene object goes, then the other way round, so each half of
  // the check is tested alone.
  for (bool scene_left : {false, true}) {
    fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy").does([scene_left](GuestContext&, const FakeCall&) {
      st32(guest_data::ActiveCharacter, scene_left ? 0u : kChar);
      st32(guest_data::ActiveCharacterSceneObject, scene_left ? kScene : 0u);
    });
    st32(guest_data::ActiveCharacter, kChar);
    // The statement runs in a child process, so the fake's writes do not reach the parent and the
    // next check still starts with the character in control.
    EXPECT_DEATH(call_std(DestroyActiveCharacter), "outlived its destruction") << scene_left;
    EXPECT_DEATH(call_std(RespawnActiveCharacterAsKind, 1u, 0u), "outlived its destruction") << scene_left;
  }
}

TEST_F(SpawnTest, DestroyAndCameraReset) {
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy").does(
      [](GuestContext&, const FakeCall&) {
        st32(guest_data::ActiveCharacter, 0);
        st32(guest_data::ActiveCharacterSceneObject, 0);
      });
  st32(guest_data::ActiveCharacter, 0);
  EXPECT_EQ(call_std(DestroyActiveCharacter), 0);
  // With no controlled character there is nothing to destroy, and the engine must not be called
  // with a null object.
  EXPECT_EQ(destroy.count(), 0u);
  st32(guest_data::ActiveCharacter, kChar);
  call_std(DestroyActiveCharacter);
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.call(0).ecx, kChar);

  // The fake cleared the globals, so the camera part needs its character and scene object set
  // again.
  st32(guest_data::ActiveCharacter, kChar);
  st32(kChar + 1352, 6);
  st32(guest_data::ActiveCharacterSceneObject, kScene);
  // 11 is the neighbour that must be left alone; only 12 leads to a new camera.
  for (uint32_t type : {11u, 12u}) {
    st32(kCamera + 988, type);
    // Zeroed so that the 1 in AL has to come from the call, for both types.
    c.g_eax = 0;
    EXPECT_EQ(call_std(ResetCameraForActiveCharacter), 0);
    EXPECT_EQ(c.al(), 1u);
  }
  ASSERT_EQ(make_->count(), 1u);
  // The fourth value is the kind stored at the character's +1352.
  const uint32_t want[5] = {1, 2, kScene, 6, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(make_->call(0).args[i], want[i]) << i;
}

}  // namespace spawn_test
