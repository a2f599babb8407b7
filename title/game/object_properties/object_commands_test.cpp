/*
 * Runs the object commands and the package list on objects laid out by hand in guest memory, with
 * fakes for the guest routines they call. The fixture gives the object and its model separate
 * tables of slot addresses, so a faked virtual call can be told apart by slot and by object. List
 * nodes come from the fake title heap, which lets the tests follow the links themselves. Each test
 * then checks which fakes ran, their ECX and arguments, and the fields written. A fake's calls add
 * up within a test until they are cleared, and its answer may be changed midway.
 */
#include "title/game/object_properties/object_commands.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/core/fake_title_heap.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/game_state/small_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/object_properties/object_script_context.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_scene_setters.h"

namespace object_commands_test {

namespace Pr = PackageRefList;
namespace Of = ScriptedObjectFields;
using Log = std::vector<std::string>;

constexpr uint32_t kObj = 0x500000;
constexpr uint32_t kObjVtable = 0x501000;
constexpr uint32_t kScene = 0x510000;
constexpr uint32_t kModel = 0x520000;
constexpr uint32_t kModelVtable = 0x521000;
constexpr uint32_t kOwner = 0x530000;
constexpr uint32_t kOwnerVtable = 0x531000;
constexpr uint32_t kNode = 0x540000;
constexpr uint32_t kCtx = 0x550000;
constexpr uint32_t kSlotFakes = 0x600000;  // slot n of any object here: kSlotFakes + 16n

class ObjectCommandsTest : public FakeTitleHeapTest {
 protected:
  void SetUp() override {
    FakeTitleHeapTest::SetUp();
    // Twenty entries reach slot 19, the highest one called here. The model's addresses are shifted
    // by 0x1000 so that equal slots differ: slot 10 of the object is 0x6000A0, slot 19 of the
    // model is 0x601130.
    for (uint32_t n = 0; n < 20; ++n) {
      st32(kObjVtable + 4 * n, kSlotFakes + 16 * n);
      st32(kModelVtable + 4 * n, kSlotFakes + 0x1000 + 16 * n);
    }
    // The owner gets no table here; the test that makes a virtual call on it installs one itself.
    put_object(kObj, kObjVtable);
    put_object(kModel, kModelVtable);
  }
  uint32_t list() { return kObj + Of::kPackageRefs; }
  // Collects keys by following the next links from the head. The tail, previous links and count
  // are not covered by this walk, so the list test checks them separately.
  std::vector<uint32_t> keys() {
    std::vector<uint32_t> out;
    for (uint32_t n = ld32(list() + Pr::kHead); n != 0; n = ld32(n + Pr::kNodeNext)) {
      out.push_back(ld32(n + Pr::kNodeKey));
    }
    return out;
  }
};

TEST_F(ObjectCommandsTest, PackageListAppendsAndReleasesFirstMatch) {
  // pops(4) has the fake remove its one stack argument, as a thiscall callee does.
  auto& release = fake(guest_addr::AssetRefManager_ReleasePackage, "ReleasePackage").pops(4);
  uint32_t nodes[3];
  // The first key appears twice, so a release can show that it takes the earlier node and leaves
  // the later one.
  const uint32_t in[3] = {0x01000007, 0x01000008, 0x01000007};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(call_this(PackageRefList_Append, list(), in[i]), 4);
    nodes[i] = c.g_eax;
    ASSERT_NE(nodes[i], 0u);
    EXPECT_EQ(ld32(nodes[i] + Pr::kNodeList), list());
  }
  // The allocation asks for one 16-byte node, with 0 as the second argument.
  EXPECT_EQ(alloc_->call(0).args[0], 16u);
  EXPECT_EQ(alloc_->call(0).args[1], 0u);
  EXPECT_EQ(ld32(list() + Pr::kCount), 3u);
  EXPECT_EQ(ld32(list() + Pr::kTail), nodes[2]);
  EXPECT_EQ(ld32(nodes[2] + Pr::kNodePrevious), nodes[1]);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0x01000007, 0x01000008, 0x01000007}));

  EXPECT_EQ(call_this(PackageRefList_Release, list(), 0x01000007u), 4);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0x01000008, 0x01000007}));
  EXPECT_EQ(ld32(list() + Pr::kCount), 2u);
  // The second node is now the head, and its previous link must no longer point at the freed one.
  EXPECT_EQ(ld32(list() + Pr::kHead), nodes[1]);
  EXPECT_EQ(ld32(nodes[1] + Pr::kNodePrevious), 0u);
  EXPECT_EQ(release.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(release.call(0).args[0], 0x01000007u);
  // The free is the last call, after the package reference has been given back.
  EXPECT_EQ(call_log().back(), "MemFree");

  // The tail goes: the list's tail moves back.
  EXPECT_EQ(call_this(PackageRefList_Release, list(), 0x01000007u), 4);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0x01000008}));
  EXPECT_EQ(ld32(list() + Pr::kTail), nodes[1]);
  EXPECT_EQ(ld32(nodes[1] + Pr::kNodeNext), 0u);

  // A key nobody holds: the reference is still given back, the list is unchanged.
  clear_calls();
  EXPECT_EQ(call_this(PackageRefList_Release, list(), 0x01000009u), 4);
  EXPECT_EQ(call_log(), (Log{"ReleasePackage"}));
  EXPECT_EQ(ld32(list() + Pr::kCount), 1u);

  // Removing the sole remaining node takes both end branches at once, so head and tail must both
  // be 0.
  EXPECT_EQ(call_this(PackageRefList_Release, list(), 0x01000008u), 4);
  EXPECT_EQ(ld32(list() + Pr::kHead), 0u);
  EXPECT_EQ(ld32(list() + Pr::kTail), 0u);
  EXPECT_EQ(ld32(list() + Pr::kCount), 0u);
}

TEST_F(ObjectCommandsTest, HoldPackageAcquiresOnlyWhenAppended) {
  auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "AcquirePackage").pops(4);
  EXPECT_EQ(call_this(GameObject_HoldPackage, kObj, 0x01000005u), 4);
  ASSERT_EQ(acquire.count(), 1u);
  EXPECT_EQ(acquire.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(acquire.call(0).args[0], 0x01000005u);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{0x01000005}));
  // From here the allocation fails. The acquire count must stay at 1, because no node records a
  // second hold.
  alloc_->returns(0);
  EXPECT_EQ(call_this(GameObject_HoldPackage, kObj, 0x01000006u), 4);
  EXPECT_EQ(acquire.count(), 1u);
}

TEST_F(ObjectCommandsTest, PackagesLoadedWalksTheList) {
  // The fake answers 7 for a loaded package, so the 1 expected later must come from the routine
  // itself and not be the manager's answer passed through.
  auto& loaded = fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).does(
      [](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x01000002 ? 0 : 7; });
  EXPECT_EQ(call_this(GameObject_ArePackagesLoaded, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);  // empty
  for (uint32_t key : {0x01000001u, 0x01000003u}) call_this(PackageRefList_Append, list(), key);
  EXPECT_EQ(call_this(GameObject_ArePackagesLoaded, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // Two calls in all: the earlier run on the empty list asked about nothing.
  EXPECT_EQ(loaded.count(), 2u);
  // The keys now end in 1, 3, 2, 4. Key 2 is not loaded, so the third question ends the walk and
  // key 4 is not reached.
  call_this(PackageRefList_Append, list(), 0x01000002u);
  call_this(PackageRefList_Append, list(), 0x01000004u);
  loaded.clear();
  EXPECT_EQ(call_this(GameObject_ArePackagesLoaded, kObj, 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(loaded.count(), 3u);  // stops at the first not loaded
}

TEST_F(ObjectCommandsTest, ListenerSlotsAreScriptSlotsMinusOne) {
  // Three stack arguments of four bytes each: object, message and slot.
  auto& slot = fake(guest_addr::ListenerRegistry_NotifySlot, "NotifySlot").pops(12);
  auto& mask = fake(guest_addr::ListenerRegistry_NotifyMaskBits, "NotifyMaskBits").pops(12);
  // Minus one, these become 0xFFFFFFFF, 8 and 0xFFFFFFFE, all outside 0 to 7. The call is dropped,
  // but the 8 argument bytes are still popped.
  for (uint32_t s : {0u, 9u, 0xFFFFFFFFu}) EXPECT_EQ(call_this(ScriptCmd_NotifyListenerSlot, kObj, 5u, s), 8);
  EXPECT_EQ(slot.count(), 0u);
  // The two accepted ends of the range: script slot 8 must arrive as 7 and script slot 1 as 0.
  EXPECT_EQ(call_this(ScriptCmd_NotifyListenerSlot, kObj, 5u, 8u), 8);
  EXPECT_EQ(call_this(ScriptCmd_NotifyListenerSlot, kObj, 6u, 1u), 8);
  ASSERT_EQ(slot.count(), 2u);
  EXPECT_EQ(slot.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(slot.call(0).args[0], kObj);
  EXPECT_EQ(slot.call(0).args[1], 5u);
  EXPECT_EQ(slot.call(0).args[2], 7u);
  EXPECT_EQ(slot.call(1).args[2], 0u);
  EXPECT_EQ(call_this(ScriptCmd_NotifyListeners, kObj, 9u), 4);
  EXPECT_EQ(mask.call(0).ecx, guest_data::ListenerRegistry);
  EXPECT_EQ(mask.call(0).args[0], kObj);
  EXPECT_EQ(mask.call(0).args[1], 9u);
  EXPECT_EQ(mask.call(0).args[2], 0u);
}

TEST_F(ObjectCommandsTest, SoundAndModelCall) {
  auto& sound = fake(guest_addr::Sound_StartAtObject, "Sound").returns(0x33);
  st32(kObj + RegisteredObject::kSceneObject, kScene);
  EXPECT_EQ(call_this(ScriptCmd_PlaySound, kObj, 0x0B000002u), 4);
  EXPECT_EQ(sound.call(0).args[0], 0x0B000002u);
  EXPECT_EQ(sound.call(0).args[1], kScene);
  EXPECT_EQ(c.al(), 0x33u);  // what the sound call left: AL

  auto& m19 = fake(kSlotFakes + 0x1000 + 16 * 19, "model19").pops(8);
  auto& low = fake(guest_addr::Object_SetLowFlags13, "SetLowFlags13");
  // Both heads stand for an empty attachment list: 0 is no link, and 4 is the link of an item at
  // address 0.
  for (uint32_t head : {0u, 4u}) {
    st32(kScene + SceneObject::kAttachHead, head);
    EXPECT_EQ(call_this(ScriptCmd_ModelCall19, kObj, 1u, 2u), 8);
  }
  EXPECT_EQ(m19.count(), 0u);
  // The scene points at the link inside the model, so the command must subtract 4 to get the ECX
  // checked below.
  st32(kScene + SceneObject::kAttachHead, kModel + 4);
  EXPECT_EQ(call_this(ScriptCmd_ModelCall19, kObj, 1u, 2u), 8);
  ASSERT_EQ(m19.count(), 1u);
  EXPECT_EQ(m19.call(0).ecx, kModel);
  EXPECT_EQ(m19.call(0).args[0], 1u);
  EXPECT_EQ(m19.call(0).args[1], 2u);
  // The model's linked word has not been set yet, so the virtual call happens without the
  // low-flags call.
  EXPECT_EQ(low.count(), 0u);
  st32(kModel + Of::kModelLinked, 0x560000);
  EXPECT_EQ(call_this(ScriptCmd_ModelCall19, kObj, 1u, 0u), 8);
  ASSERT_EQ(low.count(), 1u);
  EXPECT_EQ(low.call(0).ecx, 0x560000u);
}

TEST_F(ObjectCommandsTest, OwnerRecordTests) {
  auto& owner = fake(guest_addr::RegisteredObject_GetResourceOwner, "GetOwner").returns(0);
  auto& value = fake(guest_addr::SmallObject_GetRecordValue, "GetRecordValue").returns(0x44);
  EXPECT_EQ(call_this(ScriptCmd_OwnerRecordEquals, kObj, 0x44u), 4);
  EXPECT_EQ(c.al(), 0);
  // The commands differ when there is no owner: the record comparisons answer 0, while the state
  // test answers 1.
  EXPECT_EQ(call_this(ScriptCmd_IsOwnerState3, kObj), 0);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(call_this(ScriptCmd_OwnerRecordEqualsB, kObj, 0x44u), 4);
  EXPECT_EQ(c.al(), 0);
  // The record value must not be asked for while there is no owner to ask.
  EXPECT_EQ(value.count(), 0u);

  owner.returns(kOwner);
  // OwnerRecordEqualsB does not use the faked owner routine, so the same owner must also be
  // reachable through the resource node in memory.
  st32(kObj + RegisteredObject::kResourceNode, kNode);
  st32(kNode + ResourceNode::kOwner, kOwner);
  EXPECT_EQ(call_this(ScriptCmd_OwnerRecordEquals, kObj, 0x44u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(value.call(0).ecx, kOwner);
  EXPECT_EQ(call_this(ScriptCmd_OwnerRecordEquals, kObj, 0x45u), 4);
  EXPECT_EQ(c.al(), 0);
  EXPECT_EQ(call_this(ScriptCmd_OwnerRecordEqualsB, kObj, 0x44u), 4);
  EXPECT_EQ(c.al(), 1);
  // The states on either side of 3 show that the test is for equality and not a threshold.
  for (uint32_t state : {2u, 3u, 4u}) {
    st32(kOwner + Of::kOwnerState, state);
    EXPECT_EQ(call_this(ScriptCmd_IsOwnerState3, kObj), 0);
    EXPECT_EQ(c.al(), state == 3 ? 1 : 0);
  }
}

TEST_F(ObjectCommandsTest, SetOwnerRecordCapturesUnlessATrial) {
  fake(guest_addr::RegisteredObject_GetResourceOwner, "GetOwner").returns(kOwner);
  auto& words = fake(guest_addr::SmallObject_SetRecordWords, "SetRecordWords").pops(8);
  auto& capture = fake(guest_addr::FrontEndSave_CaptureProgress, "Capture");
  constexpr uint32_t kDesc = 0x570000;
  constexpr uint32_t kDescSlot = 0x610000;
  // One entry is enough, as the type descriptor call is the only virtual call made on the owner
  // here.
  put_vtable(kOwnerVtable, {kDescSlot});
  put_object(kOwner, kOwnerVtable);
  auto& desc = fake(kDescSlot, "descriptor").returns(kDesc);
  // The first word of the descriptor leads to the parent class. With 0 the chain ends at once
  // without meeting the trial class, so progress is captured.
  st32(kDesc, 0);
  st32(guest_data::LastSpawnedCharacterKind, 0x99);
  st32(kOwner + SmallObject::kIndex, 12);
  st32(guest_data::GameProgressAreaIndex, 3);
  // Only the first number is set, so the area index must keep its 3 although the owner's index is
  // 12.
  st32(kOwner + SmallObject::kNumberA, 1);
  EXPECT_EQ(call_this(ScriptCmd_SetOwnerRecord, kObj, 0x0500000Au), 4);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 3u);  // +144 is 0
  EXPECT_EQ(words.call(0).ecx, kOwner);
  EXPECT_EQ(words.call(0).args[0], 0x0500000Au);
  EXPECT_EQ(words.call(0).args[1], 0x99u);
  // Progress is captured after the record words are written and the owner's class has been looked
  // up.
  EXPECT_EQ(call_log(), (Log{"GetOwner", "SetRecordWords", "descriptor", "Capture"}));

  // Now both numbers are non-zero, so the area index changes to 12 even though the trial parent
  // set next suppresses the capture.
  st32(kOwner + SmallObject::kNumberB, 2);
  st32(kDesc, guest_data::TrialObject_TypeDescriptor);  // a trial's subclass
  capture.clear();
  EXPECT_EQ(call_this(ScriptCmd_SetOwnerRecord, kObj, 1u), 4);
  EXPECT_EQ(ld32(guest_data::GameProgressAreaIndex), 12u);
  EXPECT_EQ(capture.count(), 0u);
  // The descriptor fake was not cleared, so index 1 is the call made by the second command.
  EXPECT_EQ(desc.call(1).ecx, kOwner);
}

TEST_F(ObjectCommandsTest, HoldOwner) {
  auto& owner = fake(guest_addr::RegisteredObject_GetResourceOwner, "GetOwner").returns(0);
  auto& add = fake(guest_addr::SmallObject_AddHold, "AddHold");
  auto& remove = fake(guest_addr::SmallObject_RemoveHold, "RemoveHold");
  auto& s10 = fake(kSlotFakes + 16 * 10, "slot10");
  EXPECT_EQ(call_this(ScriptCmd_HoldOwner, kObj, 1u), 4);
  EXPECT_EQ(call_this(ScriptCmd_HoldOwner, kObj, 0u), 4);
  // Without an owner neither direction may do anything, the object's own slot 10 included.
  EXPECT_EQ(add.count() + remove.count() + s10.count(), 0u);
  owner.returns(kOwner);
  // A value of 2 shows that any non-zero argument asks for a hold, not just 1.
  EXPECT_EQ(call_this(ScriptCmd_HoldOwner, kObj, 2u), 4);
  EXPECT_EQ(add.call(0).ecx, kOwner);
  clear_calls();
  // Bit 0x1 is set beforehand to show that it survives: 0x1 with 0x4 added gives 0x5.
  st32(kObj + Of::kActivityFlags, 0x1);
  EXPECT_EQ(call_this(ScriptCmd_HoldOwner, kObj, 0u), 4);
  EXPECT_EQ(call_log(), (Log{"GetOwner", "slot10", "RemoveHold"}));
  EXPECT_EQ(s10.call(0).ecx, kObj);
  EXPECT_EQ(remove.call(0).ecx, kOwner);
  EXPECT_EQ(ld32(kObj + Of::kActivityFlags), 0x5u);
}

TEST_F(ObjectCommandsTest, AssetLoadedAndKeyPackages) {
  // 0x100 is non-zero but its low byte is 0, so AL can be 1 only if the whole register was tested.
  auto& loaded = fake(guest_addr::AssetRefManager_IsLoaded, "IsLoaded").pops(4).returns(0x100);
  EXPECT_EQ(call_this(ScriptCmd_IsAssetLoaded, kObj, 0x77u), 4);
  EXPECT_EQ(c.al(), 1);
  EXPECT_EQ(loaded.call(0).args[0], 0x77u);
  loaded.returns(0);
  EXPECT_EQ(call_this(ScriptCmd_IsAssetLoaded, kObj, 0x77u), 4);
  EXPECT_EQ(c.al(), 0);

  auto& find = fake(guest_addr::SortedKeyTable_Find, "SortedKeyTable_Find").returns(0x580000);
  auto& acquire = fake(guest_addr::PackageEntryRefs_Acquire, "Acquire");
  auto& release = fake(guest_addr::PackageEntryRefs_Release, "Release");
  EXPECT_EQ(call_this(ScriptCmd_AddKeyPackages, kObj, 5u), 4);  // no context: nothing
  // The missing context must be noticed before the lookup, since the key is read through it.
  EXPECT_EQ(find.count(), 0u);
  st32(kObj + ScriptedObject::kScriptContext, kCtx);
  st32(kCtx + ObjectScriptContext::kScriptKey, 0x1E000003);
  EXPECT_EQ(call_this(ScriptCmd_AddKeyPackages, kObj, 5u), 4);
  // A different id from the add, so the argument checks below cannot confuse the two calls.
  EXPECT_EQ(call_this(ScriptCmd_RemoveKeyPackages, kObj, 6u), 4);
  EXPECT_EQ(find.call(0).args[0], 0x1E000003u);
  EXPECT_EQ(acquire.call(0).args[0], list());
  // The table handed to the acquire routine must be the address the lookup answered.
  EXPECT_EQ(acquire.call(0).args[1], 0x580000u);
  EXPECT_EQ(acquire.call(0).args[2], 5u);
  EXPECT_EQ(release.call(0).args[0], list());
  EXPECT_EQ(release.call(0).args[2], 6u);
}

}  // namespace object_commands_test
