/*
 * Runs character B's creation, set-up, release and emitter removal on made-up guest objects and
 * checks the calls they make and the memory they leave. Routines outside the one under test are
 * replaced by named fakes, and the shared call log gives their order, while each fake's own record
 * gives its arguments. The fixture lays out the objects and virtual tables, and the set-up tests
 * add a full set of fakes on top. State is carried in guest memory, so several tests rely on what
 * an earlier run inside the same test left in the globals.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace character_b_life_test {

// Guest addresses picked so that the objects do not overlap: the character's 4,944 bytes from
// 0x500000 end at 0x501350, well short of the scene object at 0x510000.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kRecordVtable = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
constexpr uint32_t kCompanion = 0x540000;
constexpr uint32_t kCompanionScene = 0x541000;
constexpr uint32_t kCompanionItem = 0x542000;
constexpr uint32_t kOverlay = 0x550000;
constexpr uint32_t kOverlayVtable = 0x551000;
constexpr uint32_t kSet = 0x560000;
constexpr uint32_t kSetVtable = 0x561000;
constexpr uint32_t kFn = 0x600000;   // fakes reached through virtual tables
constexpr uint32_t kFactoryFn = 0x600100;

// Supplies the character, model item and motion record with their virtual tables. Tests that
// expect a full set-up must also call fake_setup_calls, since only the table slots and the factory
// pointer are filled in for them here.
class CharacterBLifeTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    st32(kChar + 4, kScene);
    put_object(kItem, kItemVtable);
    put_object(kRecord, kRecordVtable);
    // Table entries are 4 bytes wide, so entry 6 lies at byte 24. The three entries filled here
    // are the ones the set-up calls on the item, the record and the character itself.
    st32(kItemVtable + 4 * 6, kFn + 0x10);
    st32(kRecordVtable + 4 * 1, kFn + 0x20);
    st32(kCharVtable + 4 * 83, kFn + 0x30);
    st32(guest_data::MotionRecordFactory, kFactoryFn);
  }
  // Fakes each call of a successful set-up. The pops value is the number of argument bytes the
  // callee takes off the stack, 4 for each argument, so the factory with five arguments pops 20.
  // Fakes of cdecl routines have none because there the caller cleans up.
  void fake_setup_calls() {
    fake(guest_addr::CreateResourceObj412, "CreateItem").returns(kItem);
    fake(guest_addr::Object_EnsureSubObjects, "EnsureSub").pops(4);
    fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    fake(kFn + 0x10, "ShowItem").pops(8);
    fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
    fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    fake(kFactoryFn, "MakeRecord").returns(kRecord);
    // This fake has to store the link for real: the set-up reads it back from offset 328 of the
    // scene object to initialise the record and write its float.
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
    fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kCompanion);
    fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
    fake(guest_addr::InstallBlockCallbackB, "ModelCallback");
    fake(guest_addr::InstallActiveCharacterForwarder, "Forwarder");
    fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
    // The set-up returns whatever this last call leaves in EAX, so the fake supplies the 2 that
    // the tests expect.
    fake(guest_addr::Character_InitControls, "InitControls").returns(2);
    st32(kCompanion + 4, kCompanionScene);
    // The attachment list head points 4 bytes into the item, at its list node, so the forwarder
    // should receive kCompanionItem itself.
    st32(kCompanionScene + 316, kCompanionItem + 4);
  }
};

TEST_F(CharacterBLifeTest, CreateConstructsTheBaseAndSetsTheTable) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  // The fake constructor writes a table value of its own. Finding character B's table afterwards
  // proves that it is stored after the construction.
  auto& ctor = fake(guest_addr::Character_Construct, "Construct").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, 0x1111); });
  EXPECT_EQ(call_std(CharacterB_Create), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(alloc.calls()[0].args[0], 4944u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  EXPECT_EQ(ctor.calls()[0].ecx, 0x580000u);
  EXPECT_EQ(ld32(0x580000), guest_data::CharacterB_vtable);

  // From here the allocation fails. EAX must stay 0, and the constructor's count of 1 still comes
  // from the first creation, so nothing was constructed at address 0.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(CharacterB_CreateEntry), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.calls().size(), 1u);

  EXPECT_EQ(call_std(CharacterB_GetClassRecord), 0);
  EXPECT_EQ(c.g_eax, guest_data::CharacterB_ClassRecord);
}

TEST_F(CharacterBLifeTest, SetupWithoutAModelItemChangesNothing) {
  fake(guest_addr::CreateResourceObj412, "CreateItem").returns(0);
  st32(guest_data::ActiveCharacter, 0x1234);
  // A value that a successful set-up would replace with 2, so finding 7 afterwards shows that the
  // early return came before the field stores.
  st32(kChar + 1352, 7);
  EXPECT_EQ(call_this(CharacterB_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateItem"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0x1234u);
  EXPECT_EQ(ld32(kChar + 1352), 7u);
}

TEST_F(CharacterBLifeTest, SetupRunsItsStepsInOrderAndGivesStartingValues) {
  fake_setup_calls();
  // Position and orientation lie next to each other, at 200 and 216 in the scene object and at
  // 2164 and 2180 in the character, so one run of eight floats checks both copies.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  st32(guest_data::SteppedFrameCount, 4321);
  // The fill covers offsets 1340 to 4939, so a zero found there later was written by the set-up
  // and is not just untouched memory.
  guest_fill(kChar + 1340, 0xCD, 3600);  // every field starts dirty
  st32(kChar + 4, kScene);
  EXPECT_EQ(call_this(CharacterB_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"CreateItem", "EnsureSub", "Find", "ShowItem", "Attach", "SetSlot",
                                      "SetSlot", "SetSlot", "SetRate", "MakeRecord", "SetLink", "RecordInit",
                                      "Slot83", "SetState", "Clear1536", "Masks", "ClearInput",
                                      "ResetHistory", "Set1820", "GroupMask", "Factory", "Place",
                                      "ModelCallback", "Forwarder", "Signal", "InitControls"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), kScene);
  EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), kCompanion);
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  EXPECT_EQ(ld32(kScene + 384), 2u);
  EXPECT_EQ(ld8(kItem + 124), 19u);
  EXPECT_EQ(ld32(kItem + 132), kChar + 1640);
  EXPECT_EQ(ldf32(kRecord + 128), 0.5f);
  EXPECT_EQ(ld32(kChar + 1352), 2u);
  EXPECT_EQ(ld32(kChar + 1808), 4321u);
  EXPECT_EQ(ld32(kChar + 2032), 1u);
  EXPECT_EQ(ld32(kChar + 1636), 0u);
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  EXPECT_EQ(ld32(kChar + 1356), 0u);
  EXPECT_EQ(ld32(kChar + 1504), 2u);
  EXPECT_EQ(ld32(kChar + 1336), 5u);
  // This comes from the active character read back out of the global, which is the same character
  // here, hence its own scene object.
  EXPECT_EQ(ld32(kChar + 1344), kScene);
  EXPECT_EQ(ldf32(kChar + 564), 1.0f);
  EXPECT_EQ(ldf32(kChar + 1728), 0.15f);
  EXPECT_EQ(ldf32(kChar + 1732), 0.2f);
  EXPECT_EQ(ldf32(kChar + 1736), 0.2f);
  EXPECT_EQ(ldf32(kChar + 1716), 0.2f);
  EXPECT_EQ(ldf32(kChar + 1720), 0.2f);
  EXPECT_EQ(floats_at(kChar + 2164, 8), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (uint32_t v : {2244u, 2260u, 2276u}) {
    EXPECT_EQ(floats_at(kChar + v, 4), (std::vector<float>{0, 1, 0, 0})) << v;
  }
  // The five vectors cleared by four-word fills; each component is checked on its own, so a fill
  // that is too short would show.
  for (uint32_t off : {2100u, 2132u, 2148u, 2228u, 2292u}) {
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(ld32(kChar + off + 4 * i), 0u) << off;
  }
  for (uint32_t off : {1712u, 1724u, 592u, 1960u, 1912u, 1360u, 1908u, 1976u, 4940u, 1500u, 1856u,
                       1852u, 1848u, 3336u, 4860u, 4864u, 4868u, 4872u}) {
    EXPECT_EQ(ld32(kChar + off), 0u) << off;
  }
  EXPECT_EQ(ld32(kChar + 4856), 0xCDCDCDCDu);  // not given a value here
  EXPECT_EQ(ld32(kCompanion + 1172), 0u);
  EXPECT_EQ(ld32(kCompanion + 1180), kCompanionScene);
}

TEST_F(CharacterBLifeTest, SetupCallArguments) {
  fake_setup_calls();
  // The first run is there for its side effect: it creates the companion and leaves it in the
  // global, which the second run then finds.
  call_this(CharacterB_Setup, kChar);
  // Re-run with recording fakes for the calls whose arguments matter.
  auto& show = fake(kFn + 0x10, "ShowItem").pops(8);
  // Registering a fake again for the same address gives a new record, so the counts and indexes
  // below concern the runs after this point.
  auto& slots = fake(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
  auto& rate = fake(guest_addr::RateNode_SetRate, "SetRate").pops(4);
  auto& slot83 = fake(kFn + 0x30, "Slot83").pops(4);
  auto& state = fake(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
  auto& mask = fake(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
  auto& factory = fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(kCompanion);
  auto& place = fake(guest_addr::PlaceCompanionAtRandomSpot, "Place");
  auto& forwarder = fake(guest_addr::InstallActiveCharacterForwarder, "Forwarder");
  auto& signal = fake(guest_addr::CharacterB_SignalModelItem, "Signal").pops(4);
  auto& attach = fake(guest_addr::SceneObject_Attach, "Attach").pops(4);
  // A companion exists already: it is kept, placed and given the forwarder again.
  EXPECT_EQ(call_this(CharacterB_Setup, kChar), 0);
  // The other half of keeping a companion: the factory is not called, though placing and
  // forwarding still happen once.
  EXPECT_TRUE(factory.calls().empty());
  ASSERT_EQ(place.calls().size(), 1u);
  EXPECT_EQ(place.calls()[0].ecx, kCompanion);
  EXPECT_EQ(forwarder.calls()[0].args[0], kCompanionItem);
  EXPECT_EQ(show.calls()[0].ecx, kItem);
  EXPECT_EQ(show.calls()[0].args[0], 0x777u);
  EXPECT_EQ(show.calls()[0].args[1], 0x03000002u);
  EXPECT_EQ(attach.calls()[0].ecx, kScene);
  EXPECT_EQ(attach.calls()[0].args[0], kItem);
  ASSERT_EQ(slots.calls().size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(slots.calls()[i].args[0], i);
    EXPECT_EQ(slots.calls()[i].args[1], 6u);
    EXPECT_EQ(slots.calls()[i].args[2], 1u);
  }
  EXPECT_EQ(rate.calls()[0].arg_f32(0), 60.0f);
  EXPECT_EQ(slot83.calls()[0].args[0], kChar + 1020);
  EXPECT_EQ(state.calls()[0].args[0], 1u);
  EXPECT_EQ(state.calls()[0].args[1], 5u);
  EXPECT_EQ(state.calls()[0].args[2], 0u);
  EXPECT_EQ(mask.calls()[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(mask.calls()[0].args[1], 0x25u);
  EXPECT_EQ(signal.calls()[0].args[0], 0u);

  // No companion and the factory fails: nothing to place or forward.
  st32(guest_data::CurrentThirteenModeObject, 0);
  auto& factory2 = fake(guest_addr::RegisteredObject_CreateFromFactory, "Factory").pops(20).returns(0);
  EXPECT_EQ(call_this(CharacterB_Setup, kChar), 0);
  ASSERT_EQ(factory2.calls().size(), 1u);
  EXPECT_EQ(factory2.calls()[0].ecx, kChar);
  EXPECT_EQ(factory2.calls()[0].args[0], 0x4100000Eu);
  EXPECT_EQ(factory2.calls()[0].args[1], 0x41000001u);
  // The factory is passed the address of the character's stored position, not its values.
  EXPECT_EQ(factory2.calls()[0].args[2], kChar + 2164);
  // Both counts are still 1 from the run before, so a missing companion was neither placed nor
  // forwarded. The set-up itself still succeeds with 2.
  EXPECT_EQ(place.calls().size(), 1u);
  EXPECT_EQ(forwarder.calls().size(), 1u);
  EXPECT_EQ(c.g_eax, 2u);
}

TEST_F(CharacterBLifeTest, ReleaseClearsTheGlobalsAndTheOverlay) {
  auto& res = fake(guest_addr::Character_ReleaseResources, "ReleaseResources").returns(2);
  auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
  // Faked as a whole, so only the fact and the order of the call are checked here; its inner steps
  // have their own test.
  auto& remove = fake(guest_addr::CharacterB_RemoveKeyedEmitters, "RemoveEmitters");
  put_object(kOverlay, kOverlayVtable);
  st32(kOverlayVtable + 4 * 5, kFn + 0x40);
  st32(kOverlayVtable + 4 * 28, kFn + 0x50);
  fake(kFn + 0x40, "Stop");
  auto& rel = fake(kFn + 0x50, "OverlayRelease").pops(4);
  struct Case { uint32_t kind, word92; bool stops; };
  // Kind 4 with a nonzero word 92 is the only pair that skips the stop. {4, 0} shows that the kind
  // alone is not enough, and {5, 1} that the word alone is not either.
  const Case cases[] = {{3, 0, true}, {4, 0, true}, {4, 1, false}, {5, 1, true}};
  for (const Case& k : cases) {
    clear_calls();
    // The release zeroes these globals and the overlay field, so they are set up again for each
    // case.
    st32(guest_data::CurrentThirteenModeObject, kCompanion);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    st32(kChar + 3336, kOverlay);
    st32(kOverlay + 88, k.kind);
    st32(kOverlay + 92, k.word92);
    EXPECT_EQ(call_this(CharacterB_Release, kChar), 0);
    EXPECT_EQ(c.g_eax, 2u);
    std::vector<std::string> want = {"ReleaseResources", "Destroy"};
    if (k.stops) want.push_back("Stop");
    want.push_back("OverlayRelease");
    want.push_back("RemoveEmitters");
    EXPECT_EQ(call_log(), want);
    EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
    EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
    EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), 0u);
    EXPECT_EQ(ld32(kChar + 3336), 0u);
  }
  EXPECT_EQ(rel.calls()[0].args[0], 1u);
  EXPECT_EQ(rel.calls()[0].ecx, kOverlay);
  EXPECT_EQ(destroy.calls()[0].ecx, kCompanion);
  EXPECT_EQ(res.calls()[0].ecx, kChar);
  EXPECT_EQ(remove.calls()[0].ecx, kChar);

  // Nothing to release.
  clear_calls();
  // The last case left the companion global and the overlay field at 0, so only the two
  // unconditional calls remain.
  EXPECT_EQ(call_this(CharacterB_Release, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"ReleaseResources", "RemoveEmitters"}));
}

TEST_F(CharacterBLifeTest, RemoveKeyedEmittersTakesKeysOneAndTwoOutOfTheEffectSet) {
  st32(guest_data::CameraOwnerPtr, 0x570000);
  // Finds an emitter for key 2 only. Key 1 gets 0, so the log should hold two look-ups but a
  // single fetch of the set and a single removal.
  auto& find = fake(guest_addr::FindEmitterByOwnerAndKey, "Find").does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[1] == 2 ? 0xE2u : 0u; });
  auto& ensure = fake(guest_addr::Object_EnsureSub216, "EnsureSet").returns(kSet);
  put_object(kSet, kSetVtable);
  st32(kSetVtable + 4 * 2, kFn + 0x60);
  auto& remove = fake(kFn + 0x60, "Remove").pops(4);
  EXPECT_EQ(call_this(CharacterB_RemoveKeyedEmitters, kChar), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Find", "Find", "EnsureSet", "Remove"}));
  EXPECT_EQ(find.calls()[0].args[0], kScene);
  EXPECT_EQ(find.calls()[0].args[1], 1u);
  // The first look-up must carry the routine's second entry as its return address, not an ordinary
  // call-site number.
  EXPECT_EQ(find.calls()[0].ret, guest_addr::CharacterB_RemoveKeyedEmitters_Entry101D3F);
  EXPECT_EQ(find.calls()[1].args[1], 2u);
  EXPECT_EQ(ensure.calls()[0].ecx, 0x570000u);
  // The removal is called on the object that the fetch returned, with the found emitter as its
  // argument.
  EXPECT_EQ(remove.calls()[0].ecx, kSet);
  EXPECT_EQ(remove.calls()[0].args[0], 0xE2u);
}

}  // namespace character_b_life_test
