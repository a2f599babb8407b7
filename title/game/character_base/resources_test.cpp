/*
 * Checks the per-kind sound-bank and resource lookups, the bank switch, the emitter routines and
 * the slot-124 hooks against faked guest callees. The fixture builds a character with a virtual
 * table, an effect set reached through the camera owner, and two jump tables whose entries point
 * at the bodies the lookups recognise. Tests then compare results in EAX, receivers in ECX, stack
 * arguments and call order. Recorded calls add up within a test unless they are cleared, so
 * several counts include the earlier steps.
 */
#include "title/game/character_base/character_object.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_global_setup.h"

namespace resources_test {

constexpr uint32_t kChar = 0x500000;
constexpr uint32_t kVtable = 0x510000;
constexpr uint32_t kSlot124 = 0x520000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kSet = 0x540000;
constexpr uint32_t kSetVtable = 0x550000;
constexpr uint32_t kSetRemove = 0x560000;
constexpr uint32_t kEmitter = 0x570000;

// The fixture must fill both jump tables before a lookup runs, because the lookups read the table
// word from guest memory and match it against known body addresses.
class ResourcesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    put_object(kChar, kVtable);
    st32(kVtable + 4 * 124, kSlot124);
    // The routines load the owner through this pointer word, so the effect-set call must receive
    // kOwner and not the address of the word.
    st32(guest_data::CameraOwnerPtr, kOwner);
    put_object(kSet, kSetVtable);
    // Byte 8 is slot 2, which spawning calls on the effect set to take back an emitter whose
    // set-up failed.
    st32(kSetVtable + 8, kSetRemove);
    // Kinds 1..8 -> sound bodies 0,1,2,3,0,1,2,3 and list bodies 0..5,0,1.
    const uint32_t sound[4] = {guest_addr::GetCharacterSoundBankId_EntryC1A21,
                               guest_addr::GetCharacterSoundBankId_EntryC1A27,
                               guest_addr::GetCharacterSoundBankId_EntryC1A2D,
                               guest_addr::GetCharacterSoundBankId_EntryC1A33};
    const uint32_t lists[6] = {guest_addr::GetCharacterResourceIdList_EntryC1A81,
                               guest_addr::GetCharacterResourceIdList_EntryC1A87,
                               guest_addr::GetCharacterResourceIdList_EntryC1A8D,
                               guest_addr::GetCharacterResourceIdList_EntryC1A93,
                               guest_addr::GetCharacterResourceIdList_EntryC1A99,
                               guest_addr::GetCharacterResourceIdList_EntryC1A9F};
    // Entry i serves kind i + 1. The remainders repeat the bodies so that eight kinds reach all of
    // them: kind 5 has index 4 and takes sound body 0, like kind 1.
    for (uint32_t i = 0; i < 8; ++i) {
      st32(guest_data::GetCharacterSoundBankId_JumpTable + 4 * i, sound[i % 4]);
      st32(guest_data::GetCharacterResourceIdList_JumpTable + 4 * i, lists[i % 6]);
    }
  }
};

TEST_F(ResourcesTest, PerKindTables) {
  // Element 0 is a filler that lets the arrays be indexed by the kind itself.
  const uint32_t banks[9] = {0, 0x1AE00025u, 0x1AE00026u, 0x1AE00027u, 0x1AE0002Au,
                             0x1AE00025u, 0x1AE00026u, 0x1AE00027u, 0x1AE0002Au};
  const uint32_t lists[9] = {0,
                             guest_data::CharacterResourceIds_349894,
                             guest_data::CharacterResourceIds_349884,
                             guest_data::CharacterResourceIds_349878,
                             guest_data::CharacterResourceIds_349868,
                             guest_data::CharacterResourceIds_349858,
                             guest_data::CharacterResourceIds_34984C,
                             guest_data::CharacterResourceIds_349894,
                             guest_data::CharacterResourceIds_349884};
  for (uint32_t kind = 1; kind <= 8; ++kind) {
    // The 0 is the number of stack bytes removed by the routine: the caller drops the argument.
    EXPECT_EQ(call_std(GetCharacterSoundBankId, kind), 0);
    EXPECT_EQ(c.g_eax, banks[kind]) << kind;
    EXPECT_EQ(call_std(GetCharacterResourceIdList, kind), 0);
    EXPECT_EQ(c.g_eax, lists[kind]) << kind;
  }
}

// Outside 1..8 the title reaches its assertion trap: the program stops with a report.
TEST_F(ResourcesTest, KindsOutsideOneToEightStop) {
  // The lookup subtracts 1 and makes one unsigned comparison with 8. Kind 0 wraps to 0xFFFFFFFF
  // and kind 9 becomes 8, so both ends are caught by the same check.
  for (uint32_t kind : {0u, 9u, 0xFFFFFFFFu}) {
    // The death check runs the call in a child process, so the loop can go on to the next kind.
    EXPECT_DEATH(call_std(GetCharacterSoundBankId, kind), "GetCharacterSoundBankId: character kind outside 1..8")
        << kind;
    EXPECT_DEATH(call_std(GetCharacterResourceIdList, kind),
                 "GetCharacterResourceIdList: character kind outside 1..8")
        << kind;
  }
  // AreCharacterResourcesReady takes the kind from its record, so a bad kind stops there too.
  constexpr uint32_t kRecord = 0x580000;
  st32(kRecord, 9);
  EXPECT_DEATH(call_this(AreCharacterResourcesReady, kRecord, 0u), "GetCharacterResourceIdList");
}

TEST_F(ResourcesTest, ResourcesReadyPollsTheKindsList) {
  constexpr uint32_t kRecord = 0x580000;
  st32(kRecord, 3);
  auto& query = fake(guest_addr::AssetRefManager_Query, "Query").pops(4).returns(7);
  // The 0x1234 is a dummy: the routine overwrites this stack slot with the list address before it
  // passes control on.
  EXPECT_EQ(call_this(AreCharacterResourcesReady, kRecord, 0x1234u), 4);
  EXPECT_EQ(c.g_eax, 7u);
  ASSERT_EQ(query.count(), 1u);
  EXPECT_EQ(query.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(query.call(0).args[0], guest_data::CharacterResourceIds_349878);
  // The query is reached by a jump and not a call, so it sees the test's own return address and
  // removes the 4 bytes itself.
  EXPECT_EQ(query.call(0).ret, kTestReturn);
  map(guest_addr::AssetRefManager_Query, nullptr);  // nothing there: still removes 4
  EXPECT_EQ(call_this(AreCharacterResourcesReady, kRecord, 0x1234u), 4);
}

TEST_F(ResourcesTest, SwitchSoundBank) {
  auto& post = fake(guest_addr::Sound_PostCmd4, "Post");
  auto& request = fake(guest_addr::Sound_RequestBank, "Request");
  st32(kChar + 1352, 2);
  // The non-zero value shows that the holder is cleared even when the bank stays the same.
  st32(guest_data::CharacterResourceHolder, 9);
  // Already the bank of kind 2, so neither sound routine may be called.
  st32(guest_data::CurrentSoundBankId, 0x1AE00026u);
  EXPECT_EQ(call_this(Character_SwitchSoundBank, kChar), 0);
  EXPECT_EQ(c.g_eax, 2u);
  EXPECT_EQ(ld32(guest_data::CharacterResourceHolder), 0u);
  EXPECT_TRUE(call_log().empty());

  st32(kChar + 1352, 4);
  call_this(Character_SwitchSoundBank, kChar);
  ASSERT_EQ(post.count(), 1u);
  EXPECT_EQ(post.call(0).args[0], 0x1AE00026u);
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.call(0).args[0], 0x1AE0002Au);
  EXPECT_EQ(ld32(guest_data::CurrentSoundBankId), 0x1AE0002Au);
  // The old bank's command goes out before the new bank is requested.
  EXPECT_EQ((std::vector<std::string>{"Post", "Request"}), call_log());

  st32(guest_data::CurrentSoundBankId, 0xFFFFFFFFu);  // none in use: nothing to release
  st32(kChar + 1352, 1);
  call_this(Character_SwitchSoundBank, kChar);
  // Still 1 from the switch before, since the counts were not cleared; only the request count has
  // grown.
  EXPECT_EQ(post.count(), 1u);
  EXPECT_EQ(request.count(), 2u);
  EXPECT_EQ(request.call(1).args[0], 0x1AE00025u);
}

TEST_F(ResourcesTest, SpawnEmitter) {
  auto& find = fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x5A0000);
  auto& ensure = fake(guest_addr::Object_EnsureSub216, "Ensure").returns(kSet);
  auto& add = fake(guest_addr::EffectSet_AddEmitter, "Add").pops(4).returns(kEmitter);
  // Seven arguments of 4 bytes each make the 28 bytes that set-up removes.
  auto& setup = fake(guest_addr::Emitter_Setup, "Setup").pops(28).returns(1);
  auto& segments = fake(guest_addr::SegmentCount_Set, "Segments").pops(4);
  auto& remove = fake(kSetRemove, "Remove").pops(4);
  // The fifth and sixth arguments are 1 and 2 so that they would show up if they were forwarded;
  // set-up is expected to get fixed 0, 0, 1 there and the final 5 as its count.
  EXPECT_EQ(call_std(SpawnEmitterByKey, 0x77u, 0x88u, 0x99u, 0xAAu, 1u, 2u, 5u), 0);
  EXPECT_EQ(c.g_eax, kEmitter);
  EXPECT_EQ(find.call(0).args[0], 0x77u);
  EXPECT_EQ(ensure.call(0).ecx, kOwner);
  EXPECT_EQ(add.call(0).ecx, kSet);
  EXPECT_EQ(add.call(0).args[0], 0x88u);
  EXPECT_EQ(setup.call(0).ecx, kEmitter);
  const uint32_t want[7] = {0x5A0000, 0x88, 0x99, 0, 0, 1, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(setup.call(0).args[i], want[i]) << i;
  EXPECT_EQ(segments.call(0).ecx, kEmitter);
  EXPECT_EQ(segments.call(0).args[0], 4u);
  EXPECT_EQ(ld32(kEmitter + 80), kSet);
  EXPECT_EQ(ld32(kEmitter + 160), 0xAAu);
  // The effect set is fetched a second time after set-up, and that second result is what goes into
  // the emitter at 80.
  EXPECT_EQ((std::vector<std::string>{"Find", "Ensure", "Add", "Setup", "Ensure", "Segments"}), call_log());

  // Set-up fails: the emitter is removed again.
  setup.returns(0);
  // Wipes the tag left by the first spawn, so that the 0 checked below proves a failed set-up
  // writes none.
  st32(kEmitter + 160, 0);
  call_std(SpawnEmitterByKey, 0x77u, 0x88u, 0x99u, 0xAAu, 1u, 2u, 5u);
  EXPECT_EQ(c.g_eax, 0u);
  ASSERT_EQ(remove.count(), 1u);
  EXPECT_EQ(remove.call(0).ecx, kSet);
  EXPECT_EQ(remove.call(0).args[0], kEmitter);
  EXPECT_EQ(ld32(kEmitter + 160), 0u);

  // No emitter could be added.
  add.returns(0);
  call_std(SpawnEmitterByKey, 0x77u, 0x88u, 0x99u, 0xAAu, 1u, 2u, 5u);
  EXPECT_EQ(c.g_eax, 0u);
  // Two calls come from the spawns before; this one returns before set-up because there is no
  // emitter to set up.
  EXPECT_EQ(setup.count(), 2u);

  // A key the table lacks touches no effect set.
  find.returns(0);
  // Comparing with the count so far keeps the check independent of how many fetches the earlier
  // spawns made.
  size_t ensured = ensure.count();
  call_std(SpawnEmitterByKey, 0x77u, 0x88u, 0x99u, 0xAAu, 1u, 2u, 5u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ensure.count(), ensured);
}

TEST_F(ResourcesTest, FindEmitter) {
  fake(guest_addr::Object_EnsureSub216, "Ensure").returns(kSet);
  auto& find = fake(guest_addr::EffectSet_FindByOwnerAndKey, "FindInSet").pops(8).returns(kEmitter);
  EXPECT_EQ(call_std(FindEmitterByOwnerAndKey, 0x99u, 0xAAu), 0);
  EXPECT_EQ(c.g_eax, kEmitter);
  EXPECT_EQ(find.call(0).ecx, kSet);
  EXPECT_EQ(find.call(0).args[0], 0xAAu);  // tag first
  EXPECT_EQ(find.call(0).args[1], 0x99u);
}

TEST_F(ResourcesTest, Slot124Hooks) {
  auto& slot = fake(kSlot124, "Slot124").pops(8);
  auto& bits = fake(guest_addr::GameObject_SetAttachmentsActive, "Bits").pops(4);
  // Cleared so that the 1 found in AL must come from the hook.
  c.g_eax = 0;
  // The 0xFF is not passed on: the slot gets the constants 0 and 60, though the hook still removes
  // the 4-byte argument.
  EXPECT_EQ(call_this(Character_InvokeSlot124, kChar, 0xFFu), 4);
  EXPECT_EQ(c.al(), 1u);
  EXPECT_EQ(slot.call(0).ecx, kChar);
  EXPECT_EQ(slot.call(0).args[0], 0u);
  EXPECT_EQ(slot.call(0).args[1], 60u);

  // Only the low byte decides the notification: 0x100 has a low byte of 0 and gives 0, while 0x1FF
  // has 0xFF and gives 1.
  const struct { uint32_t on, notify; } cases[] = {{1, 1}, {0, 0}, {0x100, 0}, {0x1FF, 1}};
  for (const auto& k : cases) {
    slot.clear();
    bits.clear();
    EXPECT_EQ(call_this(Character_SetAttachmentBit0AndNotify, kChar, k.on), 4);
    ASSERT_EQ(bits.count(), 1u);
    EXPECT_EQ(bits.call(0).ecx, kChar);
    // The attachments call receives the whole word unchanged; only the slot's two arguments are
    // reduced to 0 or 1.
    EXPECT_EQ(bits.call(0).args[0], k.on);
    ASSERT_EQ(slot.count(), 1u);
    EXPECT_EQ(slot.call(0).args[0], k.notify);
    EXPECT_EQ(slot.call(0).args[1], k.notify);
  }
}

}  // namespace resources_test
