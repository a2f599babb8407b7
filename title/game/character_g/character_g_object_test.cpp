/*
 * Runs character G's creation, destruction, set-up and shut-down on objects laid out in guest
 * memory, with the routines they call replaced by recording fakes. The fixture builds the
 * character, scene object, item, motion record and overlay, and points their vtable slots at fake
 * addresses. Each test then checks the call log, the arguments and the words left in memory.
 * Offsets are written as plain numbers, so a changed layout constant shows up as a failure.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"

namespace character_g_object_test {

// The character and the scene object are 0x10000 bytes apart, well over the character's 5,288, so
// writes to one cannot reach the other.
constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kItem = 0x520000;
constexpr uint32_t kItemVtable = 0x521000;
constexpr uint32_t kRecord = 0x530000;
constexpr uint32_t kRecordVtable = 0x531000;
constexpr uint32_t kCharVtable = 0x532000;
constexpr uint32_t kOwner = 0x540000;
constexpr uint32_t kSub = 0x541000;
constexpr uint32_t kOverlay = 0x550000;
constexpr uint32_t kOverlayVtable = 0x551000;
// Base address for the fake virtual functions; each slot under test gets its own offset from it,
// such as 0x10 for the item's slot 6.
constexpr uint32_t kFn = 0x600000;
constexpr uint32_t kFactoryFn = 0x600100;

class CharacterGObjectTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kCharVtable);
    // Offset 4 holds the character's scene object, which set-up loads and passes to the attach
    // call.
    st32(kChar + 4, kScene);
    put_object(kItem, kItemVtable);
    put_object(kRecord, kRecordVtable);
    put_object(kOverlay, kOverlayVtable);
    // Vtable entries are 4 bytes each, so slot 6 is at byte 24 and the character's slot 83 is at
    // byte 332.
    st32(kItemVtable + 4 * 6, kFn + 0x10);
    st32(kRecordVtable + 4 * 1, kFn + 0x20);
    st32(kCharVtable + 4 * 83, kFn + 0x30);
    st32(kOverlayVtable + 4 * 5, kFn + 0x40);
    st32(kOverlayVtable + 4 * 28, kFn + 0x50);
    // The global holds a function's address, and the code calls through it, so it needs an address
    // that has a fake behind it.
    st32(guest_data::MotionRecordFactory, kFactoryFn);
    st32(guest_data::CameraOwnerPtr, kOwner);
  }
  // A fake kept by its name, so a test can read its calls.
  FakeGuestFunction& named(uint32_t addr, const std::string& name) {
    FakeGuestFunction& f = fake(addr, name);
    // Registering a name again points the entry at the newer fake, which lets a test override one
    // of the set-up defaults.
    named_[name] = &f;
    return f;
  }
  // The name must have been registered through named(); at() throws on an unknown one instead of
  // adding an empty entry.
  const std::vector<FakeCall>& fake_calls(const std::string& name) { return named_.at(name)->calls(); }
  std::map<std::string, FakeGuestFunction*> named_;

  // Fakes every call of a successful set-up. Each pops() figure is 4 bytes per stack argument for
  // callees that clean their own stack, so SetSlot with three arguments pops 12. The cdecl fakes
  // pop nothing.
  void fake_setup_calls() {
    named(guest_addr::CreateResourceObj412, "CreateItem").returns(kItem);
    named(guest_addr::Object_EnsureSubObjects, "EnsureSub").pops(4);
    named(guest_addr::SortedKeyTable_Find, "Find").returns(0x777);
    named(kFn + 0x10, "ShowItem").pops(8);
    named(guest_addr::SceneObject_Attach, "Attach").pops(4);
    named(guest_addr::AnimatedModel_SetChannelPruning, "SetSlot").pops(12);
    named(guest_addr::RateNode_SetRate, "SetRate").pops(4);
    named(kFactoryFn, "MakeRecord").returns(kRecord);
    // This fake has to store the link for real, because set-up reads it back from offset 328 and
    // makes a virtual call on it.
    named(guest_addr::SceneObject_SetLink328, "SetLink").pops(4).does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 328, k.args[0]); });
    named(kFn + 0x20, "RecordInit");
    named(kFn + 0x30, "Slot83").pops(4);
    named(guest_addr::Character_SetBehaviourState, "SetState").pops(12);
    named(guest_addr::Character_ClearWord1536, "Clear1536");
    named(guest_addr::Character_ClearInputHistory, "ClearInput");
    named(guest_addr::Character_ResetStateHistory, "ResetHistory");
    named(guest_addr::Character_SetWord1820, "Set1820").pops(4);
    named(guest_addr::SceneObject_SetGroupMask, "GroupMask").pops(8);
    named(guest_addr::InstallBlockCallbackC, "AnimCallback");
    named(guest_addr::Object_EnsureSub212, "EnsureSub212").returns(kSub);
    named(guest_addr::KeyValueArray_Set, "KeySet").pops(8);
    // Returning 2 shows that the jump's result becomes set-up's own, and writing 3 to offset 1504
    // shows that the jump comes after set-up's store of 2 there.
    named(guest_addr::Character_InitControls, "InitControls").returns(2).does(
        [](GuestContext&, const FakeCall& k) { st32(k.ecx + 1504, 3); });
  }
};

TEST_F(CharacterGObjectTest, CreateAllocatesAndConstructs) {
  auto& alloc = fake(guest_addr::MemAlloc, "MemAlloc").returns(0x580000);
  // The fake base constructor leaves 0x1111 in the vtable word, so the later check passes only if
  // character G's vtable is stored after it.
  auto& ctor = fake(guest_addr::Character_Construct, "Construct").does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, 0x1111); });
  auto& member = fake(guest_addr::EntryTable10_Clear, "ZeroMember");
  // The two sound list words start dirty, so the zeros checked below must come from the
  // constructor.
  st32(0x580000 + 4996, 0xAAAA);
  st32(0x580000 + 5000, 0xBBBB);
  EXPECT_EQ(call_std(CharacterG_Create), 0);
  EXPECT_EQ(c.g_eax, 0x580000u);
  EXPECT_EQ(alloc.calls()[0].args[0], 5288u);
  EXPECT_EQ(alloc.calls()[0].args[1], 0u);
  EXPECT_EQ(ctor.calls()[0].ecx, 0x580000u);
  ASSERT_EQ(member.calls().size(), 1u);
  EXPECT_EQ(member.calls()[0].ecx, 0x580000u + 5004);
  EXPECT_EQ(ld32(0x580000), guest_data::CharacterG_vtable);
  EXPECT_EQ(ld32(0x580000 + 4996), 0u);
  EXPECT_EQ(ld32(0x580000 + 5000), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"MemAlloc", "Construct", "ZeroMember"}));

  // The second half repeats creation through the stub with a failing allocator. The constructor's
  // count stays at 1, the call from the first half.
  fake(guest_addr::MemAlloc, "MemAlloc").returns(0);
  EXPECT_EQ(call_std(CharacterG_CreateStub), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ctor.calls().size(), 1u) << "no constructor runs on a failed allocation";
}

// The log check fixes the order: the sound list is stopped while the base part still exists.
TEST_F(CharacterGObjectTest, DestructStopsTheSoundListThenTheBase) {
  auto& stop = fake(guest_addr::SoundList_Stop, "Stop").pops(4);
  fake(guest_addr::Character_Destruct, "BaseDtor");
  EXPECT_EQ(call_this(CharacterG_Destruct, kChar), 0);
  ASSERT_EQ(stop.calls().size(), 1u);
  EXPECT_EQ(stop.calls()[0].ecx, kChar + 4996);
  EXPECT_EQ(stop.calls()[0].args[0], 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Stop", "BaseDtor"}));

  // Comes after the log comparison, so the calls it causes cannot disturb that check.
  expect_deleting_dtor(CharacterG_DestructAndFree, guest_addr::MemFree, kChar,
                       [&](uint32_t, uint32_t) {});
}

TEST_F(CharacterGObjectTest, SetupWithoutAModelItemChangesNothing) {
  fake(guest_addr::CreateResourceObj412, "CreateItem").returns(0);
  st32(guest_data::ActiveCharacter, 0x1234);
  // Offsets 1352 and 2032 would become 5 and 1 in a successful set-up, so 7 and 9 surviving shows
  // that the early return stored nothing there.
  st32(kChar + 1352, 7);
  st32(kChar + 2032, 9);
  EXPECT_EQ(call_this(CharacterG_Setup, kChar), 0);
  // This is -1 seen as an unsigned word.
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"CreateItem"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0x1234u);
  EXPECT_EQ(ld32(kChar + 1352), 7u);
  EXPECT_EQ(ld32(kChar + 2032), 9u);
}

TEST_F(CharacterGObjectTest, SetupRunsItsStepsInOrderAndGivesStartingValues) {
  fake_setup_calls();
  // Covers offsets 560 to 5259, so the vtable and scene pointers at 0 and 4 survive. A field that
  // set-up forgot would still read 0xCDCDCDCD and fail the checks for zero.
  guest_fill(kChar + 560, 0xCD, 4700);  // every field starts dirty
  st32(kChar + 4, kScene);
  // Two vectors back to back: 1 to 4 is the position at offset 200, 5 to 8 the orientation at 216.
  // Distinct numbers expose a swapped or shifted copy.
  put_floats(kScene + 200, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f});
  st32(guest_data::SteppedFrameCount, 4321);
  EXPECT_EQ(call_this(CharacterG_Setup, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  // The log has 23 entries: 22 numbered call sites, with SetSlot taking three of them, plus the
  // closing jump to InitControls.
  EXPECT_EQ(call_log(),
            (std::vector<std::string>{"CreateItem", "EnsureSub", "Find", "ShowItem", "Attach", "SetSlot",
                                      "SetSlot", "SetSlot", "SetRate", "MakeRecord", "SetLink", "RecordInit",
                                      "Slot83", "SetState", "Clear1536", "ClearInput", "ResetHistory",
                                      "Set1820", "GroupMask", "AnimCallback", "EnsureSub212", "KeySet",
                                      "InitControls"}));
  EXPECT_EQ(ld32(guest_data::ActiveCharacter), kChar);
  EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), kScene);
  EXPECT_EQ(fake_calls("EnsureSub")[0].args[0], 2u);
  EXPECT_EQ(fake_calls("Find")[0].args[0], 0x0100008Au);
  // 0x777 is what the fake lookup returned, so this proves its result was passed on to the item.
  EXPECT_EQ(fake_calls("ShowItem")[0].args[0], 0x777u);
  EXPECT_EQ(fake_calls("ShowItem")[0].args[1], 0x03000002u);
  EXPECT_EQ(ld8(kScene + 128), 5u);
  EXPECT_EQ(ld8(kScene + 126), 0u);
  EXPECT_EQ(ld32(kScene + 376), 0x09000004u);
  for (uint32_t i = 0; i < 3; ++i) {
    const FakeCall& k = fake_calls("SetSlot")[i];
    EXPECT_EQ(k.ecx, kItem);
    EXPECT_EQ(k.args[0], i);
    EXPECT_EQ(k.args[1], 6u);
    EXPECT_EQ(k.args[2], 1u);
  }
  EXPECT_EQ(ld8(kItem + 124), 19u);
  // Float arguments travel as raw 32-bit words, so the comparison is with the bit pattern.
  EXPECT_EQ(fake_calls("SetRate")[0].args[0], bits(60.0f));
  EXPECT_EQ(fake_calls("RecordInit")[0].ecx, kRecord);
  // The value is reached through the scene object's link, so finding it in the record also shows
  // that the link was set first.
  EXPECT_EQ(ldf32(kRecord + 128), 0.45f);
  EXPECT_EQ(fake_calls("Slot83")[0].args[0], kChar + 1020);
  const FakeCall& state = fake_calls("SetState")[0];
  EXPECT_EQ(state.args[0], 1u);
  EXPECT_EQ(state.args[1], 5u);
  EXPECT_EQ(state.args[2], 0u);
  EXPECT_EQ(fake_calls("GroupMask")[0].args[0], guest_data::AssetManager);
  EXPECT_EQ(fake_calls("GroupMask")[0].args[1], 37u);
  EXPECT_EQ(fake_calls("EnsureSub212")[0].ecx, kOwner);
  EXPECT_EQ(fake_calls("KeySet")[0].ecx, kSub);
  EXPECT_EQ(fake_calls("KeySet")[0].args[0], 0x17000002u);
  EXPECT_EQ(fake_calls("KeySet")[0].args[1], guest_data::TypeDescriptor_31891C);
  EXPECT_EQ(fake_calls("InitControls")[0].ecx, kChar);

  EXPECT_EQ(ldf32(kChar + 1264), 0.3f);
  // The exact bits are checked as well: 0x3E99999A is 0.3 rounded to single precision.
  EXPECT_EQ(ld32(kChar + 1264), 0x3E99999Au);
  EXPECT_EQ(ldf32(kChar + 1268), 1.0f);
  EXPECT_EQ(ldf32(kChar + 564), 1.0f);
  // Words that must be zero, including the X, Z and W parts of the up vectors. Offset 1336 is
  // cleared only inside the branch for a non-zero active character, so it also shows that this
  // branch ran.
  for (uint32_t at : {2100u, 2104u, 2108u, 2112u, 1712u, 1724u, 1636u, 592u, 1960u, 1912u, 1356u, 1360u,
                      2260u, 2268u, 2272u, 2276u, 2284u, 2288u, 2244u, 2252u, 2256u, 2228u, 2240u, 1908u,
                      1976u, 4860u, 4864u, 1856u, 1852u, 1848u, 3336u, 4856u, 1336u}) {
    EXPECT_EQ(ld32(kChar + at), 0u) << at;
  }
  // Eight words, which are two four-word vectors side by side at 2132 and 2148.
  for (uint32_t at = 2132; at < 2164; at += 4) EXPECT_EQ(ld32(kChar + at), 0u) << at;
  for (uint32_t at = 2292; at < 2308; at += 4) EXPECT_EQ(ld32(kChar + at), 0u) << at;
  EXPECT_EQ(ld32(kChar + 2032), 1u);
  // Only one byte is stored here, so it is read as a byte; the three after it may still hold the
  // fill pattern.
  EXPECT_EQ(ld8(kChar + 1368), 0u);
  for (uint32_t at : {1728u, 1732u, 1736u}) EXPECT_EQ(ld32(kChar + at), 0x3D99999Au) << at;
  // The Y components of the three up vectors, each 4 bytes after its X: 2248 follows 2244, 2264
  // follows 2260 and 2280 follows 2276.
  for (uint32_t at : {2264u, 2280u, 2248u}) EXPECT_EQ(ldf32(kChar + at), 1.0f) << at;
  EXPECT_EQ(floats_at(kChar + 2164, 4), (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));
  EXPECT_EQ(floats_at(kChar + 2180, 4), (std::vector<float>{5.0f, 6.0f, 7.0f, 8.0f}));
  EXPECT_EQ(ld32(kChar + 1720), 0x3E4CCCCDu);
  EXPECT_EQ(ld32(kChar + 1716), 0x3E4CCCCDu);
  EXPECT_EQ(ld32(kChar + 1352), 5u);
  EXPECT_EQ(ld32(kChar + 1808), 4321u);
  // The item must hold the address of the matrix inside the character, 1640 bytes from its start.
  EXPECT_EQ(ld32(kItem + 132), kChar + 1640);
  EXPECT_EQ(ld32(kScene + 384), 2u);
  // The active character is this one, so the control scene is its own scene object.
  EXPECT_EQ(ld32(kChar + 1344), kScene);
  EXPECT_EQ(ld32(kChar + 1504), 3u) << "the control set-up replaces the 2";
}

TEST_F(CharacterGObjectTest, SetupSkipsTheKeySetWithoutTheCameraSubObject) {
  fake_setup_calls();
  // Replaces the default fake with one that returns 0. The key must then be left unset, while
  // set-up still carries on to the control set-up.
  named(guest_addr::Object_EnsureSub212, "EnsureSub212").returns(0);
  EXPECT_EQ(call_this(CharacterG_Setup, kChar), 0);
  EXPECT_TRUE(fake_calls("KeySet").empty());
  EXPECT_EQ(fake_calls("InitControls").size(), 1u);
}

// One shut-down situation: the companion and overlay pointers, the overlay's two deciding words,
// and which overlay calls are expected.
struct ShutdownCase {
  uint32_t companion, overlay, kind, word92;
  bool stop_called, release_called;
};
// The first two rows cover nothing to release and everything to release. The last three vary kind
// and word 92 around the one pair, 4 with a non-zero word, that skips the stop call. The release
// is expected whenever there is an overlay.
const ShutdownCase kShutdownCases[] = {
    {0, 0, 0, 0, false, false},
    {0x560000, kOverlay, 0, 0, true, true},
    {0, kOverlay, 4, 1, false, true},   // kind 4 with +92 set: kept running
    {0, kOverlay, 4, 0, true, true},
    {0, kOverlay, 3, 1, true, true},
};

TEST_F(CharacterGObjectTest, ShutdownReleasesAndClearsTheGlobals) {
  for (const ShutdownCase& k : kShutdownCases) {
    // Calls are cleared for each case, so the counts below belong to one shut-down only.
    clear_calls();
    auto& release = fake(guest_addr::Character_ReleaseResources, "Release");
    auto& destroy = fake(guest_addr::RegisteredObject_RequestDestroy, "Destroy");
    auto& stop = fake(kFn + 0x40, "OverlayStop");
    auto& rel = fake(kFn + 0x50, "OverlayRelease").pops(4);
    auto& step = fake(guest_addr::CharacterG_Step1301F0, "Step1301F0").pops(12);
    st32(guest_data::CurrentThirteenModeObject, k.companion);
    st32(guest_data::ActiveCharacter, kChar);
    st32(guest_data::ActiveCharacterSceneObject, kScene);
    // The fake stop does not touch this field, so the release that follows still finds the same
    // overlay.
    st32(kChar + 3336, k.overlay);
    st32(kOverlay + 88, k.kind);
    st32(kOverlay + 92, k.word92);
    // All eight low bits start set, so clearing the single bit 0x08 gives 0xF7, and losing another
    // flag would show.
    st32(kOwner + 116, 0xFF);
    EXPECT_EQ(call_this(CharacterG_Shutdown, kChar), 0);
    EXPECT_EQ(c.g_eax, 2u);
    EXPECT_EQ(release.calls().size(), 1u);
    EXPECT_EQ(destroy.calls().size(), k.companion != 0 ? 1u : 0u);
    if (k.companion != 0) {
      EXPECT_EQ(destroy.calls()[0].ecx, k.companion);
    }
    EXPECT_EQ(ld32(guest_data::CurrentThirteenModeObject), 0u);
    EXPECT_EQ(ld32(guest_data::ActiveCharacter), 0u);
    EXPECT_EQ(ld32(guest_data::ActiveCharacterSceneObject), 0u);
    EXPECT_EQ(stop.calls().size(), k.stop_called ? 1u : 0u);
    // An assertion rather than an expectation, because the next check reads the first call and
    // needs it to exist.
    ASSERT_EQ(rel.calls().size(), k.release_called ? 1u : 0u);
    if (k.release_called) {
      EXPECT_EQ(rel.calls()[0].args[0], 1u);
    }
    EXPECT_EQ(ld32(kChar + 3336), 0u);
    ASSERT_EQ(step.calls().size(), 1u);
    EXPECT_EQ(step.calls()[0].ecx, kChar);
    EXPECT_EQ(step.calls()[0].args[0], bits(0.0f));
    EXPECT_EQ(step.calls()[0].args[1], 1u);
    EXPECT_EQ(step.calls()[0].args[2], 0u);
    EXPECT_EQ(ld32(kOwner + 116), 0xF7u);
  }
}

}  // namespace character_g_object_test
