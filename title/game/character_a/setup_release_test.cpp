/*
 * Runs the set-up and the release of character A on hand-built guest memory, with the functions
 * they call replaced by fakes. Each fixture lays out objects whose vtable slots lead to fake
 * addresses, so virtual calls land in the same call log as direct ones. A test seeds fields and
 * globals, makes one call, then compares the log, the arguments of chosen calls and the words left
 * in memory. Fixture defaults describe the ordinary case, and a test overrides just the answers it
 * needs before it calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_a/character_a.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"

namespace setup_release_test {

// The blocks sit far enough apart not to overlap: the character's fields run to about 0x1AA0
// bytes, well inside the 0x20000 gap before the next address.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kSubVtable = 0x520000;
constexpr uint32_t kSubSlot8 = 0x521000;
constexpr uint32_t kOverlay = 0x530000;
constexpr uint32_t kOverlayVtable = 0x531000;
constexpr uint32_t kOverlaySlot5 = 0x532000;
constexpr uint32_t kOverlaySlot28 = 0x533000;
constexpr uint32_t kThirteen = 0x540000;
constexpr uint32_t kCompanion = 0x550000;

class SetupReleaseTest : public GuestTest {};

// Controls are initialised on both sides of the set-up, so the log must show InitControls twice.
// The result of call_this is the number of argument bytes the function pops: 0 here, and 4 for
// CharacterA_Setup, which takes one argument.
TEST_F(SetupReleaseTest, SetupDefaultResetsControlsAroundTheSetup) {
  FakeGuestFunction& init = fake(guest_addr::Character_InitControls, "InitControls").returns(2);
  FakeGuestFunction& setup = fake(guest_addr::CharacterA_Setup, "Setup").pops(4).returns(2);
  EXPECT_EQ(call_this(CharacterA_SetupDefault, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"InitControls", "Setup", "InitControls"}));
  EXPECT_EQ(setup.call(0).ecx, kChar);
  // With no argument of its own, the default set-up supplies this ID to CharacterA_Setup.
  EXPECT_EQ(setup.call(0).args[0], 0x0300001Au);
  EXPECT_EQ(init.call(1).ecx, kChar);
}

// Fixture for CharacterA_Release. It starts with live sound lists and both active-character
// globals set, but with no overlay, no thirteen-mode object and no companion to be found.
class ReleaseTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // A vtable slot n lies at 4 * n, so slot 8 is the word at +32.
    st32(kSubVtable + 4 * 8, kSubSlot8);
    // Four mode sub-objects are embedded in the character 56 bytes apart. They share one vtable
    // and so one fake; ECX is what tells their calls apart.
    for (uint32_t sub : {5104u, 5160u, 5216u, 5272u}) put_object(kChar + sub, kSubVtable);
    st32(kOverlayVtable + 4 * 5, kOverlaySlot5);
    st32(kOverlayVtable + 4 * 28, kOverlaySlot28);
    put_object(kOverlay, kOverlayVtable);
    // This is the first call of the release, yet its 2 is the value expected in EAX at the end, so
    // the release has to hold it across all the later calls.
    fake(guest_addr::Character_ReleaseResources, "ReleaseResources").returns(2);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "RequestDestroy");
    // Zero stands for nothing found, which is the default here; the test with a companion
    // overrides it.
    find_ = &fake(guest_addr::AssetManager_FindObjectById, "Find").pops(8).returns(0);
    fake(guest_addr::CharacterA_CreateSlotItems, "CreateSlotItems");
    slot8_ = &fake(kSubSlot8, "mode8");
    owned_ = &fake(guest_addr::CharacterA_UpdateRadarOverlay, "OwnedObjects").pops(8);
    // Answering 1 makes both sound lists count as playing, so each gets a stop call unless a test
    // changes the answer.
    active_ = &fake(guest_addr::SoundList_IsAnyActive, "IsAnyActive").returns(1);
    stop_ = &fake(guest_addr::Sound_StopList, "StopList");
    slot5_ = &fake(kOverlaySlot5, "overlay5");
    slot28_ = &fake(kOverlaySlot28, "overlay28").pops(4);
    // Both globals begin non-zero, so finding zero afterwards proves that the release cleared
    // them. The scene address is merely a marker.
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kChar + 0x100);
  }
  FakeGuestFunction* destroy_ = nullptr;
  FakeGuestFunction* find_ = nullptr;
  FakeGuestFunction* slot8_ = nullptr;
  FakeGuestFunction* owned_ = nullptr;
  FakeGuestFunction* active_ = nullptr;
  FakeGuestFunction* stop_ = nullptr;
  FakeGuestFunction* slot5_ = nullptr;
  FakeGuestFunction* slot28_ = nullptr;
};

// The fullest path: thirteen-mode object, overlay and companion are all present and both sound
// lists are active.
TEST_F(ReleaseTest, ReleasesEverythingInOrder) {
  st32(guest_data::CurrentThirteenModeObject, kThirteen);
  st32(kChar + 3336, kOverlay);
  // The ID that the release must look up to reach the companion.
  st32(kChar + 5048, 0x66);
  find_->returns(kCompanion);
  EXPECT_EQ(call_this(CharacterA_Release, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The whole order is fixed here. The companion is dealt with before the slot items, the four
  // mode sub-objects follow, and each sound list is queried directly before its own stop.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"ReleaseResources", "RequestDestroy", "overlay5",
                                      "overlay28", "Find", "CreateSlotItems", "mode8", "mode8",
                                      "mode8", "mode8", "OwnedObjects", "IsAnyActive", "StopList",
                                      "IsAnyActive", "StopList"}));
  EXPECT_EQ(destroy_->call(0).ecx, kThirteen);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), 0u);
  // Slot 28 gets 1, and the overlay pointer in the character must then be zero so that nothing can
  // reach the overlay through it.
  EXPECT_EQ(slot28_->call(0).args[0], 1u);
  EXPECT_EQ(ld32(kChar + 3336), 0u);
  EXPECT_EQ(find_->call(0).args[0], 0x66u);
  // The found companion is not destroyed directly: it gets flag 0x20 in its word at +552, and the
  // character drops the ID.
  EXPECT_EQ(ld32(kCompanion + 552), 0x20u);
  EXPECT_EQ(ld32(kChar + 5048), 0u);
  const uint32_t subs[] = {5104, 5160, 5216, 5272};
  // The sub-objects are visited in ascending address order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(slot8_->call(i).ecx, kChar + subs[i]);
  EXPECT_EQ(owned_->call(0).args[0], 0xFFFFFFFFu);
  EXPECT_EQ(owned_->call(0).args[1], 0u);
  // The list at +4968 is handled before the one at +4952, against address order.
  EXPECT_EQ(active_->call(0).ecx, kChar + 4968);
  EXPECT_EQ(active_->call(1).ecx, kChar + 4952);
  EXPECT_EQ(stop_->call(1).ecx, kChar + 4952);
}

// The opposite choices: an overlay that is kept showing, a companion that cannot be found and
// silent sound lists.
TEST_F(ReleaseTest, KeptOverlaySkipsItsHideAndQuietListsAreNotStopped) {
  st32(kChar + 3336, kOverlay);
  // With 4 at +88 and 1 at +92 the overlay's slot 5 call is left out, while slot 28 still runs.
  st32(kOverlay + 88, 4);
  st32(kOverlay + 92, 1);
  st32(kChar + 5048, 0x66);
  active_->returns(0);
  EXPECT_EQ(call_this(CharacterA_Release, kChar), 0);
  EXPECT_EQ(slot5_->count(), 0u);
  EXPECT_EQ(slot28_->count(), 1u);
  // No thirteen-mode object was seeded, so no destroy request may go out.
  EXPECT_EQ(destroy_->count(), 0u);
  EXPECT_EQ(stop_->count(), 0u);
  EXPECT_EQ(ld32(kChar + 5048), 0x66u);  // nothing found: the ID stays
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
}

// More addresses, for the set-up tests, placed above the earlier ones so that both groups can be
// used together.
constexpr uint32_t kScene = 0x560000;
constexpr uint32_t kModelObj = 0x570000;
constexpr uint32_t kModelVtable = 0x571000;
constexpr uint32_t kNode = 0x572000;
constexpr uint32_t kRecord = 0x573000;
constexpr uint32_t kRecordVtable = 0x574000;
constexpr uint32_t kCharVtable = 0x575000;
constexpr uint32_t kSub396 = 0x576000;
constexpr uint32_t kSub400 = 0x577000;
constexpr uint32_t kFactory = 0x578000;
constexpr uint32_t kPackage = 0x579000;

// Fixture for CharacterA_Setup. It supplies every object the set-up builds or fetches, so a test
// sees the finished links between character, scene, model object and model record.
class SetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    st32(kCharVtable + 4 * 83, 0x580000);
    fake(0x580000, "slot83").pops(4);
    put_object(kModelObj, kModelVtable);
    // The set-up writes through these two pointers of the model object, so they need real blocks
    // behind them.
    st32(kModelObj + 396, kSub396);
    st32(kModelObj + 400, kSub400);
    st32(kModelVtable + 4 * 6, 0x581000);
    model6_ = &fake(0x581000, "model6").pops(8);
    put_object(kRecord, kRecordVtable);
    st32(kRecordVtable + 4, 0x582000);
    fake(0x582000, "record1");
    // The global holds the address of a factory function, not an object; calling it yields
    // kRecord.
    st32(guest_data::MotionRecordFactory, kFactory);
    fake(kFactory, "factory").returns(kRecord);
    fake(guest_addr::CreateResourceObj412, "Create412").returns(kModelObj);
    fake(guest_addr::Object_EnsureSubObjects, "EnsureSub").pops(4);
    fake(guest_addr::Object_InitIdSlots, "InitIdSlots").pops(4);
    // The package found here must come back as the first argument of the model object's slot 6.
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(kPackage);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::NewObject396, "New396").returns(kNode);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    // A fake that merely logged would leave the link empty. This one stores its argument at +328
    // of its object, so a later read through the scene finds the record.
    fake(guest_addr::SceneObject_SetLink328, "SetLink328")
        .pops(4)
        .does([](GuestContext&, const FakeCall& k) { st32(k.ecx + 328, k.args[0]); });
    set_state_ = &fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(guest_addr::Character_ClearWord1536, "ClearWord1536");
    fake(guest_addr::Character_ResetFloats1968, "ResetHold").pops(4);
    fake(guest_addr::Character_UpdateActionMasks, "ActionMasks");
    fake(guest_addr::Character_ClearInputHistory, "ClearInput");
    fake(guest_addr::Character_ResetStateHistory, "ResetHistory");
    fake(guest_addr::Character_SetWord1820, "SetWord1820").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "SetGroupMask").pops(8);
    // Five arguments, 20 bytes, are popped. ECX carries the creating object.
    create13_ = &fake(guest_addr::RegisteredObject_CreateFromFactory, "Create13").pops(20).returns(kThirteen);
    place_ = &fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
    fake(guest_addr::InstallBlockCallbackA, "InstallCallback");
    fake(guest_addr::InstallActiveCharacterForwarder, "InstallForwarder");
    bind_ = &fake(guest_addr::LinkedEntry_Init, "Bind").pops(12);
    // Set-up uses slots 6 and 5 of the mode sub-objects, where release used slot 8.
    st32(kSubVtable + 4 * 6, 0x583000);
    st32(kSubVtable + 4 * 5, 0x584000);
    sub6_ = &fake(0x583000, "sub6");
    sub5_ = &fake(0x584000, "sub5").pops(4);
    for (uint32_t sub : {5104u, 5160u, 5216u, 5272u}) put_object(kChar + sub, kSubVtable);
    // The third sub-object is returned, not the first, so a test can tell whether the answer was
    // really used.
    fake(guest_addr::CharacterA_GetModeSubObject, "GetMode").returns(kChar + 5216);
    // This 2, together with the 1 from Member240 below, is the pair that leads to state 57, but
    // the questions are asked only once the cursor flag is set.
    word40_ = &fake(guest_addr::ObjectTableCursor_GetWord40, "Word40").returns(2);
    fake(guest_addr::ObjectTableCursor_GetEntry, "Entry").returns(0x590000);
    member240_ = &fake(guest_addr::SmallObject_CallMember240, "Member240").pops(4).returns(1);
    destroy_ = &fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    fake(guest_addr::Character_InitControls, "InitControls").returns(2);
    st32(kThirteen + 4, 0x5A0000);
  }
  FakeGuestFunction* model6_ = nullptr;
  FakeGuestFunction* set_state_ = nullptr;
  FakeGuestFunction* create13_ = nullptr;
  FakeGuestFunction* place_ = nullptr;
  FakeGuestFunction* bind_ = nullptr;
  FakeGuestFunction* sub6_ = nullptr;
  FakeGuestFunction* sub5_ = nullptr;
  FakeGuestFunction* word40_ = nullptr;
  FakeGuestFunction* member240_ = nullptr;
  FakeGuestFunction* destroy_ = nullptr;
};

TEST_F(SetupTest, PlainSetupMakesTheActiveCharacterInState1) {
  // Fills 100 words, +1300 up to +1699, with ones, so the fields checked at +1352, +1356 and +1360
  // can hold the expected values only if the set-up wrote them.
  guest_fill32(kChar + 1300, 0xFFFFFFFFu, 100);
  // All bits start set, which makes the one that is cleared stand out: 0xFFFFDFFF lacks just
  // 0x2000.
  st32(guest_data::ProgressDerivedBits, 0xFFFFFFFFu);
  st32(guest_data::SteppedFrameCount, 1234);
  // The scene's position; it must reach the character at +2164, and that address is also handed to
  // the creation of the thirteen-mode object.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f});
  EXPECT_EQ(call_this(CharacterA_Setup, kChar, 0x03000030u), 4);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), kScene);
  EXPECT_EQ(model6_->call(0).args[0], kPackage);
  EXPECT_EQ(model6_->call(0).args[1], 0x03000030u);
  EXPECT_EQ(ld8(kSub396 + 70), 1u);
  EXPECT_EQ(ld32(kModelObj + 96), kChar + 4856);
  // The 0x80 flag accompanies the keys pointer at +96, so both are checked together.
  EXPECT_EQ(ld16(kModelObj + 100) & 0x80, 0x80u);
  EXPECT_EQ(ld32(kModelObj + 132), kChar + 1640);
  EXPECT_EQ(ld8(kNode + 124), 0x13u);
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  EXPECT_EQ(ldf32(kRecord + 128), 0.35f);
  ASSERT_EQ(set_state_->count(), 1u);
  EXPECT_EQ(set_state_->call(0).args[0], 1u);
  EXPECT_EQ(set_state_->call(0).args[1], 5u);
  EXPECT_EQ(ld32(kChar + 2032), 1u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  EXPECT_EQ(ld32(kChar + 1360), 0u);
  EXPECT_EQ(ld32(kChar + 1352), 1u);
  EXPECT_EQ(ld32(kChar + 1808), 1234u);
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  // The target up vector starts as plain +Y with w at zero.
  EXPECT_EQ(floats_at(kChar + 2244, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(ldf32(kChar + 1728), 0.15f);
  EXPECT_EQ(ldf32(kChar + 1736), 0.13f);
  EXPECT_EQ(ldf32(kChar + 1860), 5.0f);
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0xFFFFDFFFu);
  EXPECT_EQ(ldf32(guest_data::GameProgressRecord + 44), 900.0f);
  // The thirteen-mode object was created and placed.
  EXPECT_EQ(create13_->call(0).ecx, kChar) << "the character is the creating object";
  EXPECT_EQ(create13_->call(0).args[0], 0x4100000Eu);
  // The argument is the address inside the character, so the position must already have been
  // copied when the object is created.
  EXPECT_EQ(create13_->call(0).args[2], kChar + 2164);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), kThirteen);
  EXPECT_EQ(place_->call(0).ecx, kThirteen);
  // The word at +4 of the new object is repeated at +1180.
  EXPECT_EQ(ld32(kThirteen + 1180), 0x5A0000u);
  EXPECT_EQ(bind_->call(0).ecx, kChar + 5068);
  EXPECT_EQ(bind_->call(0).args[1], 0x03000064u);
  const uint32_t subs[] = {5104, 5160, 5216, 5272};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(sub6_->call(i).ecx, kChar + subs[i]);
  // After slot 6 has run on all four, slot 5 with 1 goes to the sub-object that GetMode returned.
  EXPECT_EQ(sub5_->call(0).ecx, kChar + 5216);
  EXPECT_EQ(sub5_->call(0).args[0], 1u);
  // The cursor flag is clear in this test, so the special start is not even considered.
  EXPECT_EQ(word40_->count(), 0u);
  EXPECT_EQ(call_log().back(), "InitControls");
}

// An existing thirteen-mode object is reused: nothing is created, but it is placed again.
TEST_F(SetupTest, SecondSetupKeepsTheThirteenModeObject) {
  st32(guest_data::CurrentThirteenModeObject, kThirteen);
  EXPECT_EQ(call_this(CharacterA_Setup, kChar, 0x0300001Au), 4);
  EXPECT_EQ(create13_->count(), 0u);
  EXPECT_EQ(place_->count(), 1u);
}

// The special start depends on two answers: word 2 gives state 57 and word 3 gives state 56, both
// only if Member240 answers 1. State 0 in the table means that no special start is expected.
TEST_F(SetupTest, SpecialStart) {
  const struct {
    uint32_t word40, answer, state;
  } cases[] = {{2, 1, 57}, {3, 1, 56}, {4, 1, 0}, {2, 0, 0}};
  for (auto k : cases) {
    SCOPED_TRACE(k.word40);
    // The loop shares one fixture, so the counts of the previous case have to be dropped.
    clear_calls();
    // Seeded afresh each round, because a special start that was taken has zeroed this global.
    st32(guest_data::CurrentThirteenModeObject, kThirteen);
    st8(guest_data::ObjectTableCursorFlags, 1);
    word40_->returns(k.word40);
    member240_->returns(k.answer);
    EXPECT_EQ(call_this(CharacterA_Setup, kChar, 0x0300001Au), 4);
    if (k.state != 0) {
      // The first state call is the ordinary one of any set-up; the special state is set on top of
      // it as the second.
      ASSERT_EQ(set_state_->count(), 2u);
      EXPECT_EQ(set_state_->call(1).args[0], k.state);
      EXPECT_EQ(set_state_->call(1).args[1], 0u);
      EXPECT_EQ(destroy_->count(), 1u);
      EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
      // The whole word is compared, so 0x20 must be the only bit left at +1360.
      EXPECT_EQ(ld32(kChar + 1360), 0x20u);
    } else {
      EXPECT_EQ(set_state_->count(), 1u);
      EXPECT_EQ(destroy_->count(), 0u);
      EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), kThirteen);
    }
  }
}

}  // namespace setup_release_test
