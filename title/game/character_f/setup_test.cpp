/*
 * Runs the character set-up against a small hand-made world in guest memory, with its callees
 * replaced by fakes that log their names and arguments. The fixture lays out the character, model,
 * motion record and companion with the pointers and virtual slots that set-up follows. A test
 * first registers the fakes, choosing whether the overlay, group and companion exist, and then
 * fakes again the few callees whose arguments it wants to inspect. After the call it compares the
 * log, the recorded arguments and the words in memory with literal offsets and values.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_f/character_f.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace setup_test {

// Made-up guest addresses, spaced so that the objects do not overlap. The character has 0x2000
// bytes before its vtable, well beyond the highest offset used here, which lies below 5084.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kCharVtable = 0x502000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kModelVtable = 0x521000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kRecordVtable = 0x531000;
constexpr uint32_t kOverlay = 0x540000;
constexpr uint32_t kGroup = 0x550000;
constexpr uint32_t kCompanion = 0x560000;
constexpr uint32_t kCompanionScene = 0x561000;
constexpr uint32_t kCompanionItem = 0x562000;
// Base for the targets of the virtual calls; +0x10, +0x20 and +0x30 are used as three separate
// function addresses.
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kFactoryFn = 0x600100;

// Holds the objects that set-up reaches by pointer. Tests that expect set-up to run through must
// also call fake_calls, since SetUp registers no fakes.
class SetupTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    // The character's scene object pointer is at +4, the same place as in the companion below.
    st32(kChar + 4, kScene);
    put_object(kModel, kModelVtable);
    put_object(kRecord, kRecordVtable);
    // A vtable entry takes four bytes, so slot 6 is at +24, slot 1 at +4 and slot 83 at +332.
    st32(kModelVtable + 4 * 6, kFn + 0x10);
    st32(kRecordVtable + 4 * 1, kFn + 0x20);
    st32(kCharVtable + 4 * 83, kFn + 0x30);
    // Set-up calls the record creator through this word, so it must hold an address that has a
    // fake.
    st32(guest_data::MotionRecordFactory, kFactoryFn);
    st32(kCompanion + 4, kCompanionScene);
    // The stored link points 4 bytes into the attached item. The forwarder is later expected to
    // get kCompanionItem itself, so the lookup takes those 4 bytes off again: 0x562004 gives
    // 0x562000.
    st32(kCompanionScene + 316, kCompanionItem + 4);
  }
  // The three values are what the creating calls return; zero plays the case where that object
  // cannot be made. The pops figures are the stack bytes a callee removes, 4 per argument, so the
  // factory with five arguments pops 20. Calls made as cdecl have none.
  void fake_calls(uint32_t overlay, uint32_t group, uint32_t companion) {
    fake(guest_addr::CreateResourceObj412, "CreateModel").returns(kModel);
    fake(guest_addr::Object_EnsureSubObjects, "EnsureSub").pops(4);
    // A marker with no object behind it; set-up just passes it on to the bind and overlay calls.
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    fake(kFn + 0x10, "Bind").pops(8);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    fake(guest_addr::CreateItemForTypedRecord, "Route").returns(overlay);
    fake(guest_addr::NewObject396, "Group").returns(group);
    fake(guest_addr::Group_AttachChild, "AttachChild").pops(4);
    // This record is what set-up then hands to the link call.
    fake(kFactoryFn, "MakeRecord").returns(kRecord);
    // This fake has to do real work: set-up reads the record back from +328 for the init call and
    // the gravity value, so without the store it would follow whatever pointer was there.
    fake(guest_addr::SceneObject_SetLink328, "SetLink").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 328, k.args[0]); });
    fake(kFn + 0x20, "RecordInit");
    fake(kFn + 0x30, "Slot83").pops(4);
    fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    fake(guest_addr::Character_ClearWord1536, "Clear1536");
    fake(guest_addr::Character_UpdateActionMasks, "Masks");
    fake(guest_addr::Character_ClearInputHistory, "ClearInput");
    fake(guest_addr::Character_ResetStateHistory, "ResetHistory");
    fake(guest_addr::Character_SetWord1820, "Set1820").pops(4);
    fake(guest_addr::Character_ResetFloats1968, "ResetCharge").pops(4);
    fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(companion);
    fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
    fake(guest_addr::InstallBlockCallbackC, "ModelCallback");
    fake(guest_addr::InstallActiveCharacterForwarder, "Forwarder");
    // Logs the same name as the model's virtual bind, so "Bind" appears three times in a full log:
    // first the model, then the two faders.
    fake(guest_addr::LinkedEntry_Init, "Bind").pops(12).returns(1);
    // The value 2 is there to be recognised as the result of the whole set-up.
    fake(guest_addr::Character_InitControls, "InitControls").returns(2);
  }
};

// The two odd values planted beforehand show that neither the global nor the character's kind
// field is written on the early exit.
TEST_F(SetupTest, WithoutAModelItemNothingIsDone) {
  fake(guest_addr::CreateResourceObj412, "CreateModel").returns(0);
  st32(guest_data::ActiveCharacter, 0x1234);
  st32(kChar + 1352, 7);
  // The helper's result is the number of stack bytes the function removes. It is 0 here, as set-up
  // takes no stack arguments; the title's own result is in EAX.
  EXPECT_EQ(call_this(CharacterF_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateModel"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0x1234u);
  EXPECT_EQ(ld32(kChar + 1352), 7u);
}

// Covers the full path, with overlay, group and companion all present, and then checks the stored
// values field by field.
TEST_F(SetupTest, RunsItsStepsInOrderAndGivesTheStartingValues) {
  fake_calls(kOverlay, kGroup, kCompanion);
  // Position at +200 and rotation at +216. Eight different numbers make a swapped or shifted copy
  // visible.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  st32(guest_data::SteppedFrameCount, 4321);
  // Fills the fields with a non-zero pattern so that an expected zero proves a store and not just
  // fresh memory. The fill starts at +560 and so leaves the scene pointer at +4 alone.
  guest_fill(kChar + 560, 0xCD, 5084 - 560);
  st32(kChar + 4, kScene);
  // With all bits set, the check for 0xFE below shows that one bit is cleared and seven are kept.
  st8(kOverlay + 16, 0xFF);
  st32(guest_data::ProgressDerivedBits, 0xFFFFFFFF);
  // Words at +44, +48, +52 and +56. The third value, 0x33, is the one that must survive.
  put_words(guest_data::GameProgressRecord + 44, {0x11, 0x22, 0x33, 0x44});
  EXPECT_EQ(call_this(CharacterF_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The order carries meaning: the record is linked before its init, the behaviour state comes
  // after both, and the controls come last because they supply the result. The three SetSlot
  // entries are the three model slots.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"CreateModel", "EnsureSub", "Find", "Bind", "Attach", "SetSlot", "SetSlot",
                                      "SetSlot", "SetRate", "Route", "Group", "Attach", "AttachChild",
                                      "MakeRecord", "SetLink", "RecordInit", "Slot83", "SetState", "Clear1536",
                                      "Masks", "ClearInput", "ResetHistory", "Set1820", "ResetCharge",
                                      "GroupMask", "Factory", "Place", "ModelCallback", "Forwarder", "Bind",
                                      "Bind", "InitControls"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), kScene);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), kCompanion);
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  EXPECT_EQ(ld32(kScene + 384), 3u);
  EXPECT_EQ(ld8(kModel + 124), 0x13u);
  // An address inside the character, not a value copied from it.
  EXPECT_EQ(ld32(kModel + 132), kChar + 1640);
  EXPECT_EQ(ldf32(kRecord + 128), 0.45f);
  // The overlay item: disabled, keeping the matrix's address, attached to the group object.
  EXPECT_EQ(ld32(kChar + 5000), kOverlay);
  EXPECT_EQ(ld32(kOverlay + 132), kChar + 5004);
  EXPECT_EQ(ld8(kOverlay + 16), 0xFEu);
  EXPECT_EQ(ld8(kOverlay + 124), 0x15u);
  EXPECT_EQ(ld8(kGroup + 124), 0x13u);
  EXPECT_EQ(floats_at(kChar + 5004, 16),
            (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  // Starting values.
  EXPECT_EQ(ldf32(kChar + 564), 1.0f);
  // An offset that set-up missed would read 0xCDCDCDCD from the fill; the streamed offset names it
  // in the failure text.
  for (uint32_t off : {592u, 1356u, 1360u, 1636u, 1712u, 1724u, 1848u, 1852u, 1856u, 1908u, 1912u, 1960u, 1976u,
                       3336u, 3340u, 4856u, 4860u}) {
    EXPECT_EQ(ld32(kChar + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kChar + 1352), 4u);
  // Read as a byte because set-up stores a byte; the rest of that word still holds the fill.
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  // The third float, at +1724, is the blend weight from the zeroing loop, lying between the
  // non-zero settings.
  EXPECT_EQ(floats_at(kChar + 1716, 6), (std::vector<float>{0.2f, 0.2f, 0.0f, 0.15f, 0.13f, 0.13f}));
  EXPECT_EQ(ld32(kChar + 1808), 4321u);
  EXPECT_EQ(ld32(kChar + 2032), 1u);
  for (uint32_t off = 2100; off <= 2112; off += 4) EXPECT_EQ(ld32(kChar + off), 0u) << off;
  for (uint32_t off = 2132; off <= 2160; off += 4) EXPECT_EQ(ld32(kChar + off), 0u) << off;
  // Position and rotation lie next to each other in the character, so one read of eight floats
  // checks both copies.
  EXPECT_EQ(floats_at(kChar + 2164, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  // One sweep over five neighbouring vectors: a zero vector at 2228, the up axes at 2244, 2260 and
  // 2276, and the momentum at 2292. The ones fall on each axis's second component, for example
  // 2244 + 4 = 2248.
  for (uint32_t off = 2228; off <= 2304; off += 4) {
    float want = (off == 2248 || off == 2264 || off == 2280) ? 1.0f : 0.0f;
    EXPECT_EQ(ldf32(kChar + off), want) << off;
  }
  EXPECT_EQ(ld32(kChar + 1504), 2u);
  EXPECT_EQ(ld32(kChar + 1336), 1u);
  // Equal to the scene of the active character, which is this character by then.
  EXPECT_EQ(ld32(kChar + 1344), kScene);
  EXPECT_EQ(ld32(kCompanion + 1172), 0u);
  EXPECT_EQ(ld32(kCompanion + 1180), kCompanionScene);
  // The GameProgressRecord: bit 0x2000 of the derived bits, +44, +48 and +56 cleared, +52 kept.
  EXPECT_EQ(ld32(guest_data::ProgressDerivedBits), 0xFFFFDFFFu);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 44), 0u);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 48), 0u);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 52), 0x33u);
  EXPECT_EQ(ld32(guest_data::GameProgressRecord + 56), 0u);
}

// Looks at what is passed and not at the order of the calls.
TEST_F(SetupTest, PassesTheArgumentsThePartsExpect) {
  fake_calls(kOverlay, kGroup, kCompanion);
  // Faked again after fake_calls so that the test holds references to the fakes that set-up will
  // really reach.
  auto& bind = fake(kFn + 0x10, "Bind").pops(8);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  auto& route = fake(guest_addr::CreateItemForTypedRecord, "Route").returns(kOverlay);
  auto& child = fake(guest_addr::Group_AttachChild, "AttachChild").pops(4);
  auto& slot83 = fake(kFn + 0x30, "Slot83").pops(4);
  auto& state = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
  auto& factory = fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kCompanion);
  auto& place = fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
  auto& forwarder = fake(guest_addr::InstallActiveCharacterForwarder, "Forwarder");
  auto& faders = fake(guest_addr::LinkedEntry_Init, "FaderBind").pops(12);
  EXPECT_EQ(call_this(CharacterF_Setup, kChar), 0);
  EXPECT_EQ(bind.calls()[0].ecx, kModel);
  // The looked-up package, which must also reach the overlay's creating call below.
  EXPECT_EQ(bind.calls()[0].args[0], 0x777u);
  EXPECT_EQ(bind.calls()[0].args[1], 0x03000002u);
  ASSERT_EQ(attach.calls().size(), 2u);
  EXPECT_EQ(attach.calls()[0].ecx, kScene);
  EXPECT_EQ(attach.calls()[0].args[0], kModel);
  // The group is attached to the scene; the overlay hangs from the group and is not attached to
  // the scene itself.
  EXPECT_EQ(attach.calls()[1].args[0], kGroup);
  ASSERT_EQ(slots.calls().size(), 3u);
  // The slot index is the only argument that changes between the passes.
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.calls()[i].ecx, kModel);
    EXPECT_EQ(slots.calls()[i].args[0], i);
    EXPECT_EQ(slots.calls()[i].args[1], 6u);
    EXPECT_EQ(slots.calls()[i].args[2], 1u);
  }
  // Floats travel as 32-bit words, so the comparison is made on the bit pattern.
  EXPECT_EQ(rate.calls()[0].args[0], bits(60.0f));
  EXPECT_EQ(route.calls()[0].args[0], 0x777u);
  EXPECT_EQ(route.calls()[0].args[1], 0x02000221u);
  EXPECT_EQ(child.calls()[0].ecx, kGroup);
  EXPECT_EQ(child.calls()[0].args[0], kOverlay);
  EXPECT_EQ(slot83.calls()[0].args[0], kChar + 1020);
  EXPECT_EQ(state.calls()[0].args[0], 1u);
  EXPECT_EQ(state.calls()[0].args[1], 5u);
  EXPECT_EQ(state.calls()[0].args[2], 0u);
  EXPECT_EQ(mask.calls()[0].ecx, kScene);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 0x25u);
  EXPECT_EQ(factory.calls()[0].ecx, kChar);
  EXPECT_EQ(factory.calls()[0].args[0], 0x4100000Eu);
  EXPECT_EQ(factory.calls()[0].args[1], 0x41000001u);
  // The address of the character's own reference point, which set-up has filled from the scene by
  // this time.
  EXPECT_EQ(factory.calls()[0].args[2], kChar + 2164);
  EXPECT_EQ(place.calls()[0].ecx, kCompanion);
  EXPECT_EQ(forwarder.calls()[0].args[0], kCompanionItem);
  ASSERT_EQ(faders.calls().size(), 2u);
  // The two entries lie 36 bytes apart in the character. IDs and slots are both checked so that an
  // exchange of the pair is noticed.
  EXPECT_EQ(faders.calls()[0].ecx, kChar + 4928);
  EXPECT_EQ(faders.calls()[0].args[0], 0x01000088u);
  EXPECT_EQ(faders.calls()[0].args[1], 0x03000067u);
  EXPECT_EQ(faders.calls()[0].args[2], 1u);
  EXPECT_EQ(faders.calls()[1].ecx, kChar + 4964);
  EXPECT_EQ(faders.calls()[1].args[1], 0x03000066u);
  EXPECT_EQ(faders.calls()[1].args[2], 2u);
}

// The factory is set to return 0x999, unlike the companion already in the global, so a needless
// creation would show up in the last global check. The zero overlay covers a second skipped branch
// in the same run.
TEST_F(SetupTest, AnExistingCompanionIsOnlyPlacedAgain) {
  fake_calls(0, kGroup, 0x999);
  auto& factory = fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(0x999);
  auto& place = fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
  st32(guest_data::CurrentThirteenModeObject, kCompanion);
  EXPECT_EQ(call_this(CharacterF_Setup, kChar), 0);
  EXPECT_TRUE(factory.calls().empty());
  ASSERT_EQ(place.calls().size(), 1u);
  EXPECT_EQ(place.calls()[0].ecx, kCompanion);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), kCompanion);
  // Without an overlay item no group object is made.
  EXPECT_EQ(ld32(kChar + 5000), 0u);
  auto log = call_log();
  // The log is counted because no reference to the group fake is held here.
  EXPECT_EQ(std::count(log.begin(), log.end(), "Group"), 0);
}

// Group and companion both come back as zero, and set-up still finishes with the controls' result
// of 2: a missing model is the one case that ends it early.
TEST_F(SetupTest, WithoutACompanionItsStepsAreSkipped) {
  fake_calls(kOverlay, 0, 0);
  auto& place = fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
  auto& forwarder = fake(guest_addr::InstallActiveCharacterForwarder, "Forwarder");
  auto& child = fake(guest_addr::Group_AttachChild, "AttachChild").pops(4);
  EXPECT_EQ(call_this(CharacterF_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
  EXPECT_TRUE(place.calls().empty());
  EXPECT_TRUE(forwarder.calls().empty());
  // No group object: the overlay item is set up but not attached.
  EXPECT_TRUE(child.calls().empty());
  // The matrix address is stored without regard to the group, so the item is ready even while
  // unattached.
  EXPECT_EQ(ld32(kOverlay + 132), kChar + 5004);
}

}  // namespace setup_test
