/*
 * The tests call the asset target methods on objects laid out by hand in guest memory, with the
 * engine functions beneath them replaced by recording fakes. The fixture supplies one target, a
 * key lookup that finds kFile, and a name method reached through the target's table. Each test
 * then sets the words a method reads, such as the loaded data at kFile + 36, and checks the result
 * in EAX, the arguments the fakes received and the memory written. Several tests change one word
 * step by step, so their statements depend on the order in which they stand.
 */
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

namespace asset_targets_test {

constexpr uint32_t kMgr = guest_data::AssetRefManager;
constexpr uint32_t kTarget = 0x500000;
constexpr uint32_t kVtable = 0x501000;
// The GetName fake is registered at this address and the same address goes into the table, so a
// virtual call lands in the fake.
constexpr uint32_t kNameSlot = 0x5F0000;
constexpr uint32_t kFile = 0x510000;
constexpr uint32_t kData = 0x520000;
constexpr uint32_t kPmEntry = 0x530000;
constexpr uint32_t kPackageManager = 0x540000;
// The two values differ, so a method that passes one where the other belongs fails the argument
// checks.
constexpr uint32_t kKey = 0x01000007, kItem = 0x08000005;

class AssetTargetsTest : public GuestTest {
 protected:
  // Kept so that a test can change what a fake returns, as with find_->returns(0), or read the
  // calls it recorded.
  FakeGuestFunction *find_ = nullptr, *name_ = nullptr, *release_ = nullptr;
  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PackageManager, kPackageManager);
    // Lookups succeed by default. The word at kFile + 36 must read 0 until a test stores data
    // there, because that word decides whether the package counts as loaded.
    find_ = &fake(guest_addr::SortedKeyTable_Find, "Find").returns(kFile);
    name_ = &fake(kNameSlot, "GetName").pops(4);
    release_ = &fake(guest_addr::RefString_Release, "Release");
    put_vtable(kVtable, {0, 0, kNameSlot});
    // Consecutive words: the table at +0, the entry at +4, the key at +8 and the item at +12.
    put_words(kTarget, {kVtable, kPmEntry, kKey, kItem});
  }
};

TEST_F(AssetTargetsTest, PackageStartLoadOpensThePackageWithItsName) {
  auto& open = fake(guest_addr::PackageFile_Open, "Open");
  // call_this gives the bytes of stack arguments the method popped: 0 here, 4 for the methods that
  // take one word. The method's own result is read from EAX.
  EXPECT_EQ(call_this(PackageTarget_StartLoad, kTarget), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"GetName", "Find", "Open", "Release"}));
  EXPECT_EQ(open.call(0).args[0], kKey);
  EXPECT_EQ(open.call(0).args[1], 1u);
  EXPECT_EQ(open.call(0).args[2], 0u);
  EXPECT_EQ(release_->call(0).ecx, name_->call(0).args[0]);  // the temporary it named
  // The second entry is jumped to with the state word pushed over the return address; it
  // returns with both taken off. The target is given again: the call above leaves ECX undefined.
  clear_calls();
  uint32_t esp0 = c.g_esp;
  c.push(kTestReturn);
  c.push(0xFFFFFFFFu);
  c.g_ecx = kTarget;
  PackageTarget_StartLoad_Entry1E892();
  EXPECT_EQ(c.g_esp, esp0);
  EXPECT_EQ(c.g_eax, 1u);
  // clear_calls emptied the record, so 1 means this entry opened the package itself.
  EXPECT_EQ(open.count(), 1u);
}

TEST_F(AssetTargetsTest, PackageStartLoadPreconditions) {
  st32(kMgr + 8, 1);
  EXPECT_DEATH(call_this(PackageTarget_StartLoad, kTarget), "suspended");
  // Back to 0, so that only the data at kFile + 36 can stop the second call.
  st32(kMgr + 8, 0);
  st32(kFile + 36, kData);
  EXPECT_DEATH(call_this(PackageTarget_StartLoad, kTarget), "already loaded");
}

TEST_F(AssetTargetsTest, PackageUnloadPassesTheForceAsAFlag) {
  auto& rel = fake(guest_addr::PackageFile_ReleaseByKey, "ReleaseByKey");
  // The 7 reaches ReleaseByKey as 1, and the 0 below stays 0: the argument is reduced to a flag,
  // not passed through.
  EXPECT_EQ(call_this(PackageTarget_Unload, kTarget, 7u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(rel.call(0).args[0], kKey);
  EXPECT_EQ(rel.call(0).args[1], 1u);
  EXPECT_EQ(call_this(PackageTarget_Unload, kTarget, 0u), 4);
  EXPECT_EQ(rel.call(1).args[1], 0u);
  EXPECT_EQ(name_->count(), 2u);
}

TEST_F(AssetTargetsTest, PackageReadinessAndState) {
  const uint32_t kEntry = 0x550000;
  auto& by_record = fake(guest_addr::AssetRefManager_FindPackageEntryByRecord, "ByRecord").pops(4).returns(kEntry);
  EXPECT_EQ(call_this(PackageTarget_IsReady, kTarget), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(kEntry + 100), 1u);
  EXPECT_EQ(by_record.call(0).ecx, kMgr);
  st32(kFile + 36, kData);
  EXPECT_EQ(call_this(PackageTarget_IsReady, kTarget), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // Still 1 after a poll that found the package ready; a count raised on every poll would read 2.
  EXPECT_EQ(ld32(kEntry + 100), 1u);
  st32(kFile + 24, 4);
  EXPECT_EQ(call_this(PackageTarget_GetState, kTarget), 0);
  EXPECT_EQ(c.g_eax, 4u);
  // With the key missing the package counts as ready, while asking for its state stops the title.
  // The item methods behave the other way round.
  find_->returns(0);
  EXPECT_EQ(call_this(PackageTarget_IsReady, kTarget), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_DEATH(call_this(PackageTarget_GetState, kTarget), "key not found");
}

TEST_F(AssetTargetsTest, FileTargetLifecycle) {
  constexpr uint32_t kFileTarget = 0x560000;
  // Ten words, 40 bytes, cover the entry at +4, the request at +8 and the state at +32. Init needs
  // the entry word to be 0, since it stops on a target that already has one.
  guest_fill32(kFileTarget, 0, 10);
  auto& ctor = fake(guest_addr::Node339abc_ctorNameRef, "RequestCtor").pops(12);
  EXPECT_EQ(call_this(FileTarget_Init, kFileTarget, kPmEntry), 4);
  EXPECT_EQ(ld32(kFileTarget + 4), kPmEntry);
  // The request is embedded in the target: the address built here is also the one queued, released
  // and finally destroyed.
  EXPECT_EQ(ctor.call(0).ecx, kFileTarget + 8);
  EXPECT_EQ(ctor.call(0).args[0], kPmEntry);
  EXPECT_EQ(ctor.call(0).args[1], 0u);
  EXPECT_EQ(ctor.call(0).args[2], 0u);
  EXPECT_DEATH(call_this(FileTarget_Init, kFileTarget, kPmEntry), "already holds");

  auto& queue = fake(guest_addr::PackageManager_QueueEntry, "Queue").pops(12);
  EXPECT_EQ(call_this(FileTarget_StartLoad, kFileTarget), 0);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(queue.call(0).ecx, kPackageManager);
  EXPECT_EQ(queue.call(0).args[0], kFileTarget + 8);

  // The constructor and the queue are fakes, so the test writes the state word itself. Only 3
  // counts as ready, while GetState returns the word unchanged.
  for (uint32_t state : {0u, 1u, 3u}) {
    st32(kFileTarget + 32, state);
    EXPECT_EQ(call_this(FileTarget_IsReady, kFileTarget), 0);
    EXPECT_EQ(c.g_eax, state == 3 ? 1u : 0u);
    EXPECT_EQ(call_this(FileTarget_GetState, kFileTarget), 0);
    EXPECT_EQ(c.g_eax, state);
  }

  auto& release = fake(guest_addr::PackageManager_ReleaseEntry, "ReleaseEntry").pops(4);
  // A nonzero mark, so that the clearing done by the unload can be seen.
  st32(kPmEntry + 40, 0x123);
  EXPECT_EQ(call_this(FileTarget_Unload, kFileTarget, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(release.call(0).args[0], kFileTarget + 8);
  EXPECT_EQ(ld32(kPmEntry + 40), 0u);
  EXPECT_EQ(ld32(kFileTarget + 4), 0u);
  // Unloaded again without an entry: nothing is written at low addresses.
  st32(40, 0x5A5A5A5Au);
  EXPECT_EQ(call_this(FileTarget_Unload, kFileTarget, 0u), 4);
  // The entry word is 0 by now, so a write to entry + 40 would land at address 40 and destroy this
  // mark.
  EXPECT_EQ(ld32(40), 0x5A5A5A5Au);

  auto& dtor = fake(guest_addr::Node339abc_dtor, "RequestDtor");
  expect_deleting_dtor(FileTarget_Delete, guest_addr::MemFree, kFileTarget, [&](uint32_t self, uint32_t) {
    EXPECT_EQ(ld32(self), guest_data::AssetTarget_vtable);
  });
  EXPECT_EQ(dtor.call(0).ecx, kFileTarget + 8);
}

TEST_F(AssetTargetsTest, ItemStartLoadWaitsForThePackage) {
  st32(kMgr + 4, 0);
  auto& ensure = fake(guest_addr::DataPackage_EnsurePart, "EnsurePart").pops(12);
  // Each start refused for want of package data returns 0 and adds 1 to the word at kMgr + 4. The
  // start that succeeds afterwards leaves it at 2.
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(call_this(ItemTarget_StartLoad, kTarget), 0);
    EXPECT_EQ(c.g_eax, 0u);
    EXPECT_EQ(ld32(kMgr + 4), static_cast<uint32_t>(i));
  }
  st32(kFile + 36, kData);
  EXPECT_EQ(call_this(ItemTarget_StartLoad, kTarget), 0);
  EXPECT_EQ(c.g_eax, 1u);
  ASSERT_EQ(ensure.count(), 1u);
  // The part is requested from the data that kFile + 36 points to, not from kFile.
  EXPECT_EQ(ensure.call(0).ecx, kData);
  EXPECT_EQ(ensure.call(0).args[0], kItem);
  EXPECT_EQ(ensure.call(0).args[1], 1u);
  EXPECT_EQ(ld32(kMgr + 4), 2u);
}

TEST_F(AssetTargetsTest, ItemUnloadWithoutItsPackageOnlyNamesIt) {
  auto& advance = fake(guest_addr::PackageEntry_AdvanceState, "Advance").pops(4);
  EXPECT_EQ(call_this(ItemTarget_Unload, kTarget, 1u), 4);
  // Unloading reports success even when there is no package data to act on.
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(advance.count(), 0u);
  EXPECT_EQ(name_->count(), 1u);
  EXPECT_EQ(release_->count(), 1u);
  st32(kFile + 36, kData);
  EXPECT_EQ(call_this(ItemTarget_Unload, kTarget, 0u), 4);
  ASSERT_EQ(advance.count(), 1u);
  EXPECT_EQ(advance.call(0).ecx, kData);
  EXPECT_EQ(advance.call(0).args[0], kItem);
}

struct ItemCase {
  // Inputs: the word stored at kFile + 36, then the results of the Find16 and State84 fakes.
  uint32_t data, entry16, state84;
  // Expected EAX from IsReady and from GetState.
  uint32_t ready, state;
};

TEST_F(AssetTargetsTest, ItemReadinessAndState) {
  auto& find16 = fake(guest_addr::DataPackage_FindEntry16, "Find16").pops(4);
  auto& state84 = fake(guest_addr::Package_GetEntryState84, "State84").pops(8);
  // Once the package and the entry are present, the two methods read the State84 result
  // differently: 3 gives ready and state 3, 2 gives not ready but still state 3, and 0 gives 0 for
  // both. A missing entry gives state 5.
  const ItemCase cases[] = {
      {0, 1, 3, 0, 0},           // package not loaded
      {kData, 0, 3, 1, 5},       // not in the package: ready but held
      {kData, 0x570000, 3, 1, 3},
      {kData, 0x570000, 2, 0, 3},
      {kData, 0x570000, 0, 0, 0},
  };
  for (const auto& k : cases) {
    st32(kFile + 36, k.data);
    find16.returns(k.entry16);
    state84.returns(k.state84);
    EXPECT_EQ(call_this(ItemTarget_IsReady, kTarget), 0);
    EXPECT_EQ(c.g_eax, k.ready) << k.data << " " << k.entry16 << " " << k.state84;
    EXPECT_EQ(call_this(ItemTarget_GetState, kTarget), 0);
    EXPECT_EQ(c.g_eax, k.state) << k.data << " " << k.entry16 << " " << k.state84;
  }
  EXPECT_EQ(state84.call(0).args[0], kItem);
  EXPECT_EQ(state84.call(0).args[1], 1u);
  // A missing key reads as state 0, but IsReady stops on it.
  find_->returns(0);
  EXPECT_EQ(call_this(ItemTarget_GetState, kTarget), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_DEATH(call_this(ItemTarget_IsReady, kTarget), "key not found");
}

TEST_F(AssetTargetsTest, ShortNameIsTheLastPartOfTheEntryName) {
  constexpr uint32_t kOut = 0x580000, kElements = 0x590000;
  st32(kPmEntry, 0x5A0000);
  auto& assign_cstr = fake(guest_addr::RefString_AssignCStr, "AssignCStr").pops(4);
  fake(guest_addr::StringArray_Init, "ArrayInit").pops(8);
  fake(guest_addr::RefString_InitFromCStr, "InitFromCStr").pops(4);
  // The fake fills in the array header: the count at +8 and the element pointer at +12. With 3
  // elements of 4 bytes the last lies at (3 - 1) * 4 = 8, hence kElements + 8 below.
  fake(guest_addr::RefString_Split, "Split").pops(12).does([&](GuestContext&, const FakeCall& k) {
    st32(k.args[0] + 8, 3);
    st32(k.args[0] + 12, kElements);
  });
  auto& assign = fake(guest_addr::RefString_Assign, "Assign").pops(4).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx, 0x5B0000); });
  fake(guest_addr::StringArray_Clear, "ArrayClear");
  auto& add_ref = fake(guest_addr::RefString_AddRef, "AddRef");
  EXPECT_EQ(call_this(AssetTarget_GetShortName, kTarget, kOut), 4);
  EXPECT_EQ(assign_cstr.call(0).args[0], 0x5A0000u);
  EXPECT_EQ(assign.call(0).args[0], kElements + 8);  // the third element
  EXPECT_EQ(ld32(kOut), 0x5B0000u);
  // The caller's string holds a reference of its own, taken before the temporary is released.
  EXPECT_EQ(add_ref.call(0).ecx, kOut);
  // Without an entry: the empty text.
  clear_calls();
  st32(kTarget + 4, 0);
  EXPECT_EQ(call_this(AssetTarget_GetShortName, kTarget, kOut), 4);
  EXPECT_EQ(ld32(kOut), 0u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"AddRef", "Release"}));
}

TEST_F(AssetTargetsTest, ItemNameFormatsTheShortNameAndTheItem) {
  constexpr uint32_t kOut = 0x580000;
  st32(kTarget + 4, 0);  // no entry: the empty text stands in for the short name
  fake(guest_addr::RefString_AddRef, "AddRef");
  // Four arguments are read but no pops is set, so the caller takes them off the stack. The stored
  // word lets the result be followed into kOut.
  auto& format = fake(guest_addr::RefString_Format, "Format").does(
      [](GuestContext&, const FakeCall& k) { st32(k.args[0], 0x5C0000); });
  EXPECT_EQ(call_this(ItemTarget_GetName, kTarget, kOut), 4);
  ASSERT_EQ(format.count(), 1u);
  EXPECT_EQ(format.call(0).args[1], guest_data::TextItemNameFormat);
  // A null short name is passed on as the address of the empty text, not as 0.
  EXPECT_EQ(format.call(0).args[2], guest_data::TextEmpty);
  EXPECT_EQ(format.call(0).args[3], kItem);
  EXPECT_EQ(ld32(kOut), 0x5C0000u);
}

TEST_F(AssetTargetsTest, SmallMethods) {
  EXPECT_EQ(call_this(AssetTarget_ClearObject, kTarget, 9u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld32(kTarget + 4), 0u);
  // Both store the base's table over a derived one.
  auto place = [] {
    // The derived table is written at each placement, because a delete leaves the base's table
    // behind and the next check would then prove nothing.
    st32(kTarget, guest_data::ItemTarget_vtable);
    return kTarget;
  };
  auto base_table = [](uint32_t self, uint32_t) { EXPECT_EQ(ld32(self), guest_data::AssetTarget_vtable); };
  expect_deleting_dtor(AssetTarget_Delete, guest_addr::MemFree, place, base_table);
  expect_deleting_dtor(AssetTarget_DeleteInline, guest_addr::MemFree, place, base_table);
}

}  // namespace asset_targets_test
