/*
 * Runs the reference-counted asset manager in simulated guest memory and checks the words it
 * leaves there. Package lookups, string helpers and the load targets' virtual slots are fakes,
 * which answer mostly from maps the tests fill in. An acquire moves an entry from the free pool to
 * the active list and marks its load as pending. A later update starts that load, counts how long
 * a released entry has been without users, unloads it and returns it to the pool. The tests step
 * through these calls and read the outcome from the entry words, the two lists and a log of start
 * and unload events.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace asset_ref_manager_test {

constexpr uint32_t kMgr = guest_data::AssetRefManager;
constexpr uint32_t kPending = kMgr + 4;
constexpr uint32_t kSuspend = kMgr + 8;
// The pool's list head follows the entry array directly: 16 + 128 * 104 = 13328. The active list's
// head comes 16 bytes later, the size of one list head.
constexpr uint32_t kPool = kMgr + 13328;
constexpr uint32_t kActive = kMgr + 13344;
constexpr uint32_t kPackageManager = 0x600000;
constexpr uint32_t kPmEntries = 0x610000;  // package-manager entries, 64 bytes apart
constexpr uint32_t kPackageFiles = 0x620000;
// Guest addresses at which SetUp installs the fake slot functions; put_vtable writes them into the
// three target vtables.
constexpr uint32_t kSlotStart = 0x5F0000, kSlotUnload = 0x5F0010, kSlotName = 0x5F0020,
                   kSlotReady = 0x5F0030, kSlotState = 0x5F0050;
// All four keys carry the package class in the top byte. A and B have a package-manager entry of
// the package kind, kBadPkg has an entry of another kind, and kNoPkg has no entry at all.
constexpr uint32_t kPkgA = 0x01000010, kPkgB = 0x01000020, kBadPkg = 0x01000030,
                   kNoPkg = 0x01000040;
constexpr uint32_t kItem1 = 0x08000001, kItem2 = 0x08000002;

// Address of entry i in the manager's array; entry 1, for example, is at kMgr + 16 + 104 = kMgr +
// 120.
uint32_t entry_n(uint32_t i) { return kMgr + 16 + 104 * i; }

// Fixture that gives each test a freshly constructed manager. The answer maps are keyed by the
// guest address of a target, which lies inside its entry: entry + 28 for the package, + 40 for the
// file and + 80 for the item. A test can therefore make one target busy or unready without
// touching the others.
class AssetRefManagerTest : public GuestTest {
 protected:
  std::map<uint32_t, uint32_t> state_;    // target -> GetState answer (0 by default)
  std::map<uint32_t, uint32_t> ready_;    // target -> IsReady answer (1 by default)
  std::map<uint32_t, uint32_t> started_;  // target -> StartLoad answer (1 by default)
  // A key missing here is unknown to the key table, so the lookup answers 0.
  std::map<uint32_t, uint32_t> files_;    // key -> PackageFile
  // Holds "start <target>" and "unload <target> <force>" in call order, with the addresses in
  // decimal.
  std::vector<std::string> events_;
  FakeGuestFunction* format_ = nullptr;

  uint32_t pm_entry(uint32_t key) {
    if (key == kPkgA) return kPmEntries;
    if (key == kPkgB) return kPmEntries + 64;
    if (key == kBadPkg) return kPmEntries + 128;
    return 0;
  }

  void SetUp() override {
    GuestTest::SetUp();
    st32(guest_data::PackageManager, kPackageManager);
    for (uint32_t k : {kPkgA, kPkgB, kBadPkg}) {
      st32(pm_entry(k), 0x630000 + (k & 0xFF));  // name pointer
      // The word at + 56 is the entry's kind. 240 marks a package, so the 7 makes kBadPkg a known
      // key that is still no package.
      st32(pm_entry(k) + 56, k == kBadPkg ? 7u : 240u);
    }
    // pops(4) makes the fake take its one stack argument off itself, as this callee does.
    // SortedFind below has no pops because its caller cleans the stack.
    fake(guest_addr::PackageManager_FindEntry, "FindEntry")
        .pops(4)
        .does([this](GuestContext& g, const FakeCall& k) {
          EXPECT_EQ(k.ecx, kPackageManager);
          g.g_eax = pm_entry(k.args[0]);
        });
    fake(guest_addr::SortedKeyTable_Find, "SortedFind").does([this](GuestContext& g, const FakeCall& k) {
      auto it = files_.find(k.args[0]);
      g.g_eax = it == files_.end() ? 0 : it->second;
    });
    format_ = &fake(guest_addr::RefString_Format, "Format");
    fake(guest_addr::RefString_Release, "Release");
    fake(guest_addr::Node339abc_ctor, "RequestCtor").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx;
    });
    fake(kSlotStart, "StartLoad").does([this](GuestContext& g, const FakeCall& k) {
      events_.push_back("start " + std::to_string(k.ecx));
      auto it = started_.find(k.ecx);
      g.g_eax = it == started_.end() ? 1 : it->second;
    });
    fake(kSlotUnload, "Unload").pops(4).does([this](GuestContext& g, const FakeCall& k) {
      events_.push_back("unload " + std::to_string(k.ecx) + " " + std::to_string(k.args[0]));
      g.g_eax = 1;
    });
    fake(kSlotName, "GetName").pops(4);
    fake(kSlotReady, "IsReady").does([this](GuestContext& g, const FakeCall& k) {
      auto it = ready_.find(k.ecx);
      g.g_eax = it == ready_.end() ? 1 : it->second;
    });
    fake(kSlotState, "GetState").does([this](GuestContext& g, const FakeCall& k) {
      auto it = state_.find(k.ecx);
      g.g_eax = it == state_.end() ? 0 : it->second;
    });
    // All three vtables share the same slot functions, so ecx is what tells a test which target
    // was called. The position in the list is the slot number: GetState has to stay at 5, which is
    // why the unused slot 4 is filled with 0.
    for (uint32_t vt : {guest_data::PackageTarget_vtable, guest_data::FileTarget_vtable,
                        guest_data::ItemTarget_vtable}) {
      put_vtable(vt, {kSlotStart, kSlotUnload, kSlotName, kSlotReady, 0, kSlotState});
    }
    // The constructor runs the request constructor for its entries, so the fakes have to be
    // installed before this call. The expected 0 is the number of argument bytes the callee
    // popped; the helpers below check 4 or 8 in the same way.
    EXPECT_EQ(call_this(AssetRefManager_ctor, kMgr), 0);
    EXPECT_EQ(c.g_eax, kMgr);
    // Drops the calls recorded during construction, so that call counts in a test start from zero.
    clear_calls();
  }

  // Returns the package-manager entry the manager answers with, or 0 for a refused key.
  uint32_t acquire(uint32_t key) {
    EXPECT_EQ(call_this(AssetRefManager_AcquirePackage, kMgr, key), 4);
    return c.g_eax;
  }
  void release(uint32_t key) { EXPECT_EQ(call_this(AssetRefManager_ReleasePackage, kMgr, key), 4); }
  uint32_t acquire_item(uint32_t key, uint32_t item) {
    EXPECT_EQ(call_this(AssetRefManager_AcquireItem, kMgr, key, item), 8);
    return c.g_eax;
  }
  void release_item(uint32_t key, uint32_t item) {
    EXPECT_EQ(call_this(AssetRefManager_ReleaseItem, kMgr, key, item), 8);
  }
  // Without force the manager returns at once when the pending word is 0. The answer is 1 while a
  // released entry is still waiting for its target's state to reach 0.
  uint32_t update(uint32_t force) {
    EXPECT_EQ(call_this(AssetRefManager_Update, kMgr, force), 4);
    return c.g_eax;
  }
  // Follows the next links from the list's first word and checks that the stored count at + 8
  // agrees with the number of entries found, so every use also verifies the count.
  std::vector<uint32_t> list(uint32_t l) {
    std::vector<uint32_t> out;
    for (uint32_t e = ld32(l); e != 0; e = ld32(e)) out.push_back(e);
    EXPECT_EQ(ld32(l + 8), out.size());
    return out;
  }
  // Read as signed, because a released entry counts below zero.
  int32_t count(uint32_t e) { return lds32(e + 24); }
  bool in_list(uint32_t l, uint32_t e) {
    for (uint32_t x : list(l)) {
      if (x == e) return true;
    }
    return false;
  }
};

TEST_F(AssetRefManagerTest, ConstructionPutsTheEntriesOnThePoolInOrder) {
  EXPECT_EQ(ld32(kMgr), guest_data::AssetRefManager_vtable);
  std::vector<uint32_t> pool = list(kPool);
  ASSERT_EQ(pool.size(), 128u);
  for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(pool[i], entry_n(i)) << i;
  EXPECT_EQ(ld32(kPool + 4), entry_n(127));
  // Entry 5 stands for the middle of the list: its previous link names entry 4, and its list word
  // names the pool that owns it.
  EXPECT_EQ(ld32(entry_n(5) + 4), entry_n(4));
  EXPECT_EQ(ld32(entry_n(5) + 8), kPool);
  EXPECT_TRUE(list(kActive).empty());
  EXPECT_EQ(ld32(kPending), 0u);
  EXPECT_EQ(ld32(kSuspend), 0u);
  uint32_t e = entry_n(3);
  EXPECT_EQ(ld32(e + 12), guest_data::AssetRefEntry_vtable);
  // The three targets inside the entry each start with their own vtable and no package-manager
  // entry. The package key and the item's package key start at -1, which matches no package.
  EXPECT_EQ(ld32(e + 28), guest_data::PackageTarget_vtable);
  EXPECT_EQ(ld32(e + 32), 0u);
  EXPECT_EQ(ld32(e + 36), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(e + 40), guest_data::FileTarget_vtable);
  EXPECT_EQ(ld32(e + 44), 0u);
  EXPECT_EQ(ld32(e + 80), guest_data::ItemTarget_vtable);
  EXPECT_EQ(ld32(e + 84), 0u);
  EXPECT_EQ(ld32(e + 88), 0xFFFFFFFFu);
  EXPECT_EQ(ld32(e + 92), 0u);
}

TEST_F(AssetRefManagerTest, EntryConstructionBuildsTheLoadRequest) {
  constexpr uint32_t kEntry = 0x640000;
  // Fills all 26 words (104 bytes) with a pattern, so that a word the constructor leaves alone can
  // be told from one it sets to 0.
  guest_fill32(kEntry, 0xEEEEEEEEu, 26);
  auto& request = fake(guest_addr::Node339abc_ctor, "RequestCtor");
  EXPECT_EQ(call_this(AssetRefEntry_ConstructElement, kEntry), 0);
  EXPECT_EQ(c.g_eax, kEntry);
  ASSERT_EQ(request.count(), 1u);
  // The load request sits 8 bytes into the file target: 40 + 8 = 48.
  EXPECT_EQ(request.call(0).ecx, kEntry + 48);
  EXPECT_EQ(ld32(kEntry), 0u);
  EXPECT_EQ(ld32(kEntry + 4), 0u);
  EXPECT_EQ(ld32(kEntry + 8), 0u);
  EXPECT_EQ(ld32(kEntry + 16), 0xEEEEEEEEu);  // the kind is set only when taken from the pool
}

TEST_F(AssetRefManagerTest, DestructionResetsTheTargetVtables) {
  constexpr uint32_t kEntry = 0x640000;
  auto& request_dtor = fake(guest_addr::Node339abc_dtor, "RequestDtor");
  // The entry object's own methods take entry + 12 as this, past the three list words. After
  // destruction the targets carry the base class vtable.
  expect_deleting_dtor(AssetRefEntry_Delete, guest_addr::MemFree, kEntry + 12,
                       [&](uint32_t self, uint32_t) {
                         EXPECT_EQ(ld32(self), guest_data::AssetRefEntry_vtable);
                         EXPECT_EQ(ld32(kEntry + 28), guest_data::AssetTarget_vtable);
                         EXPECT_EQ(ld32(kEntry + 40), guest_data::AssetTarget_vtable);
                         EXPECT_EQ(ld32(kEntry + 80), guest_data::AssetTarget_vtable);
                       });
  EXPECT_GE(request_dtor.count(), 1u);
  EXPECT_EQ(request_dtor.call(0).ecx, kEntry + 48);
  // The element destructor continues in the entry destructor on entry + 12.
  request_dtor.clear();
  EXPECT_EQ(call_this(AssetRefEntry_DestroyElement, kEntry), 0);
  ASSERT_EQ(request_dtor.count(), 1u);
  EXPECT_EQ(request_dtor.call(0).ecx, kEntry + 48);
  // The manager's destructor runs the element destructor over all 128 entries, last first.
  auto& destroy = fake(guest_addr::AssetRefEntry_DestroyElement, "Destroy");
  // The array is torn down in reverse order of its addresses, so call 0 gets entry 127 and call
  // 127 gets entry 0.
  EXPECT_EQ(call_this(AssetRefManager_dtor, kMgr), 0);
  ASSERT_EQ(destroy.count(), 128u);
  EXPECT_EQ(destroy.call(0).ecx, entry_n(127));
  EXPECT_EQ(destroy.call(127).ecx, entry_n(0));
}

TEST_F(AssetRefManagerTest, AcquirePackageTakesThePoolFrontAndCounts) {
  EXPECT_EQ(acquire(kPkgA), kPmEntries);
  uint32_t e = entry_n(0);
  EXPECT_EQ(list(kActive), std::vector<uint32_t>{e});
  EXPECT_EQ(ld32(kPool), entry_n(1));
  // Kind 1 is a package, and the word at + 20 says its load still has to be started. The active
  // target at + 96 has to point at the package target, since the manager makes its virtual calls
  // through it.
  EXPECT_EQ(ld32(e + 16), 1u);
  EXPECT_EQ(ld32(e + 20), 1u);
  EXPECT_EQ(count(e), 1);
  EXPECT_EQ(ld32(e + 96), e + 28);
  EXPECT_EQ(ld32(e + 32), kPmEntries);
  EXPECT_EQ(ld32(e + 36), kPkgA);
  EXPECT_EQ(ld32(kPending), 1u);
  // Again: the same entry, one more user, no new pending work.
  st32(e + 100, 55);
  EXPECT_EQ(acquire(kPkgA), kPmEntries);
  EXPECT_EQ(count(e), 2);
  EXPECT_EQ(ld32(e + 100), 0u);  // the poll count restarts at every acquisition
  EXPECT_EQ(ld32(kPending), 1u);
  EXPECT_EQ(list(kActive).size(), 1u);
}

TEST_F(AssetRefManagerTest, KeysThatNameNoPackageAreRefused) {
  EXPECT_EQ(acquire(kBadPkg), 0u);
  EXPECT_EQ(acquire(kNoPkg), 0u);
  EXPECT_TRUE(list(kActive).empty());
  EXPECT_EQ(ld32(kPending), 0u);
  // The two refusals report different texts: kBadPkg was found but has the wrong kind, so its name
  // can be given, while kNoPkg has only its key to report.
  ASSERT_EQ(format_->count(), 2u);
  EXPECT_EQ(format_->call(0).args[1], guest_data::TextNotAPackageFormat);
  EXPECT_EQ(format_->call(0).args[2], kBadPkg);
  EXPECT_EQ(format_->call(0).args[3], 0x630030u);  // the entry's name
  EXPECT_EQ(format_->call(1).args[1], guest_data::TextNoPackageEntryFormat);
  EXPECT_EQ(format_->call(1).args[2], kNoPkg);
  release(kBadPkg);  // ignored
  EXPECT_TRUE(list(kActive).empty());
}

TEST_F(AssetRefManagerTest, ReleaseAndReacquireWithoutAnUpdateKeepsTheLoad) {
  acquire(kPkgA);
  EXPECT_EQ(update(0), 0u);  // starts the load
  uint32_t e = entry_n(0);
  EXPECT_EQ(ld32(e + 20), 0u);
  EXPECT_EQ(ld32(kPending), 0u);
  // Dropping the last user does not raise the pending word. The entry stays on the active list
  // with count 0, which is what lets a quick reacquisition keep the loaded data.
  release(kPkgA);
  EXPECT_EQ(count(e), 0);
  EXPECT_EQ(ld32(kPending), 0u);
  // Nothing pending: the update returns at once and the entry stays, loaded.
  events_.clear();
  EXPECT_EQ(update(0), 0u);
  EXPECT_TRUE(events_.empty());
  EXPECT_TRUE(in_list(kActive, e));
  acquire(kPkgA);
  EXPECT_EQ(count(e), 1);
  EXPECT_EQ(ld32(e + 20), 0u);
  EXPECT_TRUE(events_.empty());  // not unloaded, not started again
}

TEST_F(AssetRefManagerTest, LoadsWaitWhileSuspended) {
  st32(kSuspend, 1);
  acquire(kPkgA);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(update(0), 0u);
    // Each update consumes the pending word, so the put-off start has to raise it again; otherwise
    // the load would be forgotten once the suspension ends.
    EXPECT_NE(ld32(kPending), 0u) << i;  // raised again by the put-off start
  }
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(ld32(entry_n(0) + 20), 1u);
  st32(kSuspend, 0);
  EXPECT_EQ(update(0), 0u);
  EXPECT_EQ(events_, std::vector<std::string>{"start " + std::to_string(entry_n(0) + 28)});
  EXPECT_EQ(ld32(entry_n(0) + 20), 0u);
  // A start the target refuses leaves the load pending.
  started_[entry_n(1) + 28] = 0;
  acquire(kPkgB);
  EXPECT_EQ(update(0), 0u);
  // Package B got entry 1 because package A still holds entry 0.
  EXPECT_EQ(ld32(entry_n(1) + 20), 1u);
}

TEST_F(AssetRefManagerTest, ReleasedPackageWithStateZeroIsFreedAtTheFirstUpdate) {
  acquire(kPkgA);
  update(0);
  release(kPkgA);
  events_.clear();
  EXPECT_EQ(update(1), 0u);  // force: pending work is not needed; unloaded at once
  EXPECT_FALSE(in_list(kActive, entry_n(0)));
  // Acquisition takes from the front and freeing appends at the back, so a freed entry is the last
  // one to be reused.
  EXPECT_EQ(ld32(kPool + 4), entry_n(0));  // appended at the pool's end
  EXPECT_EQ(events_, std::vector<std::string>{"unload " + std::to_string(entry_n(0) + 28) + " 1"});
}

TEST_F(AssetRefManagerTest, ReleasedPackageIsUnloadedAtTheSecondUpdateAndFreedAtStateZero) {
  acquire(kPkgA);
  acquire(kPkgB);
  update(0);
  uint32_t e = entry_n(0), target = e + 28;
  // A state other than 0 means the target still holds something, so the entry may not go back to
  // the pool yet.
  state_[target] = 3;
  release(kPkgA);
  // Raised by hand, since the release leaves it at 0 and an unforced update would return without
  // looking at the entry. The later updates need no such help: a busy entry keeps the work
  // pending.
  st32(kPending, 1);
  events_.clear();
  EXPECT_EQ(update(0), 1u);  // count -1: busy, not unloaded
  EXPECT_EQ(count(e), -1);
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(update(0), 1u);  // count -2: unloaded
  EXPECT_EQ(count(e), -2);
  EXPECT_EQ(events_, std::vector<std::string>{"unload " + std::to_string(target) + " 0"});
  EXPECT_EQ(ld32(e + 20), 1u);  // load pending again
  EXPECT_EQ(update(0), 1u);
  EXPECT_EQ(count(e), -3);  // counts on; no second unload
  EXPECT_EQ(events_.size(), 1u);
  state_[target] = 0;
  // With the state at 0 a package is freed whatever its count has reached. Package B still has a
  // user and stays active.
  EXPECT_EQ(update(0), 0u);
  EXPECT_TRUE(in_list(kPool, e));
  EXPECT_TRUE(in_list(kActive, entry_n(1)));
}

TEST_F(AssetRefManagerTest, ReleasedItemIsFreedAtTheSeventhUpdate) {
  files_[kPkgA] = kPackageFiles;
  st32(kPackageFiles + 36, 0x650000);  // loaded
  acquire_item(kPkgA, kItem1);
  update(0);
  // The item's package is referenced first and takes entry 0, so the item gets entry 1.
  uint32_t item = entry_n(1);
  EXPECT_EQ(ld32(item + 16), 3u);
  release_item(kPkgA, kItem1);
  EXPECT_EQ(count(item), 0);
  // An item holds one reference on its package, and releasing the item gives that back as well.
  EXPECT_EQ(count(entry_n(0)), 0);  // the package reference it held
  state_[entry_n(0) + 28] = 3;      // keep the package busy so updates keep running
  events_.clear();
  for (int n = 1; n <= 7; ++n) {
    st32(kPending, 1);
    update(0);
    bool freed = in_list(kPool, item);
    // Updates 1 to 7 take the count from -1 to -7, and an item is freed only below -6, so it goes
    // at the seventh. Its state is 0 throughout, which would free a package at the first update;
    // for an item the count decides.
    EXPECT_EQ(freed, n == 7) << "update " << n;
    if (n == 2) {
      // The unload comes at count -2, as for a package. Only the front of the log is compared,
      // because the package was released too.
      EXPECT_EQ(events_.front(), "unload " + std::to_string(item + 80) + " 0");
    }
  }
}

TEST_F(AssetRefManagerTest, ItemOfARefusedPackageIsStillLinked) {
  // The item call answers with the package-manager entry even though the package itself is
  // refused. One active entry results, the item's, with no package reference behind it.
  EXPECT_EQ(acquire_item(kBadPkg, kItem2), kPmEntries + 128);
  std::vector<uint32_t> active = list(kActive);
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(ld32(active[0] + 16), 3u);
  EXPECT_EQ(ld32(active[0] + 96), active[0] + 80);
  EXPECT_EQ(ld32(active[0] + 88), kBadPkg);
  EXPECT_EQ(ld32(active[0] + 92), kItem2);
  // Releasing an item without an entry does nothing.
  release_item(kPkgA, kItem1);
  EXPECT_EQ(count(active[0]), 1);
}

TEST_F(AssetRefManagerTest, RequestWalksTheListWithTheCurrentPackage) {
  const uint32_t kList = 0x660000;
  // A package ID becomes the current package for the items after it, and 0 ends the list. This
  // list gives item 1 without a package, package A, item 2 of A, package B and item 1 of B.
  put_words(kList, {kItem1, kPkgA, kItem2, kPkgB, kItem1, 0});
  EXPECT_EQ(call_this(AssetRefManager_Request, kMgr, kList, 1u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  std::vector<uint32_t> active = list(kActive);
  // An item entry is identified by package key and item together, so the two uses of kItem1 take
  // separate entries.
  ASSERT_EQ(active.size(), 5u);
  EXPECT_EQ(ld32(active[0] + 88), 0xFFFFFFFFu);  // an item before any package: key -1
  EXPECT_EQ(ld32(active[0] + 92), kItem1);
  EXPECT_EQ(ld32(active[1] + 36), kPkgA);
  EXPECT_EQ(count(active[1]), 2);  // the package itself and its item
  EXPECT_EQ(ld32(active[2] + 88), kPkgA);
  EXPECT_EQ(ld32(active[4] + 88), kPkgB);
  // Query: packages not found by the key table count as ready; the first item not ready stops.
  ready_[active[2] + 80] = 0;
  EXPECT_EQ(call_this(AssetRefManager_Query, kMgr, kList), 4);
  EXPECT_EQ(c.g_eax, 0u);
  auto& ready = fake(kSlotReady, "IsReady").returns(0);
  // Operation 3 is the query; 1 acquires and 2 releases. The new fake answers 0 for every target,
  // so a single call proves that the walk ends at the first unready element.
  EXPECT_EQ(call_this(AssetRefManager_Request, kMgr, kList, 3u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ready.count(), 1u);  // stopped at the first element
  // Release walks the whole list.
  EXPECT_EQ(call_this(AssetRefManager_Request, kMgr, kList, 2u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  // Package A drops from 2 to 0, once for itself and once for its item. The entries remain active,
  // since no update has run.
  for (uint32_t e : list(kActive)) EXPECT_EQ(count(e), 0) << e;
  // Empty lists.
  st32(kList + 0x40, 0);
  EXPECT_EQ(call_this(AssetRefManager_Request, kMgr, kList + 0x40, 3u), 8);
  EXPECT_EQ(c.g_eax, 1u);
  // A list address of 0 is accepted and counts as ready, like an empty list.
  EXPECT_EQ(call_this(AssetRefManager_Query, kMgr, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(AssetRefManagerTest, QueryPollsPackagesAndCountsFailedPolls) {
  const uint32_t kList = 0x660000;
  put_words(kList, {kPkgA, 0});
  acquire(kPkgA);
  files_[kPkgA] = kPackageFiles;
  // The record exists but its data word at + 36 is still 0, so the poll finds the package not
  // loaded and adds 1 to the entry's poll count.
  st32(kPackageFiles + 24, 2);
  auto& state_name = fake(guest_addr::Crt_sprintf, "sprintf");
  EXPECT_EQ(call_this(AssetRefManager_Query, kMgr, kList), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(entry_n(0) + 100), 1u);
  st32(kPackageFiles + 36, 0x650000);
  EXPECT_EQ(call_this(AssetRefManager_PollPackageRecord, kMgr, kPackageFiles), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // A poll that finds the package loaded leaves the count alone. A record address of 0 answers 1
  // and touches no entry.
  EXPECT_EQ(ld32(entry_n(0) + 100), 1u);
  EXPECT_EQ(call_this(AssetRefManager_PollPackageRecord, kMgr, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  // One failed poll is far below the limit of 1000 past which the state's name is looked up.
  EXPECT_EQ(state_name.count(), 0u);
  EXPECT_EQ(call_this(AssetRefManager_IsLoaded, kMgr, kPkgA), 4);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(AssetRefManagerTest, StateNamesComeFromTheTitleTableOrThePrintedNumber) {
  // Fills the seven table words with distinct values. State 6 reads the word at 4 * 6 = 24 and
  // gives 0x670006; state 7 lies past the table and is printed into the shared buffer instead.
  for (uint32_t s = 0; s < 7; ++s) st32(guest_data::PackageFile_StateNames + 4 * s, 0x670000 + s);
  auto& print = fake(guest_addr::Crt_sprintf, "sprintf");
  st32(kPackageFiles + 24, 6);
  EXPECT_EQ(call_std(PackageFile_StateName, kPackageFiles), 0);
  EXPECT_EQ(c.g_eax, 0x670006u);
  st32(kPackageFiles + 24, 7);
  EXPECT_EQ(call_std(PackageFile_StateName, kPackageFiles), 0);
  EXPECT_EQ(c.g_eax, guest_data::PackageStateNameBuffer);
  ASSERT_EQ(print.count(), 1u);
  EXPECT_EQ(print.call(0).args[0], guest_data::PackageStateNameBuffer);
  EXPECT_EQ(print.call(0).args[1], guest_data::TextPackageStateNumberFormat);
  EXPECT_EQ(print.call(0).args[2], 7u);
}

TEST_F(AssetRefManagerTest, CountNotReadyCountsActiveEntries) {
  acquire(kPkgA);
  acquire(kPkgB);
  ready_[entry_n(1) + 28] = 0;
  EXPECT_EQ(call_this(AssetRefManager_CountNotReady, kMgr), 0);
  EXPECT_EQ(c.g_eax, 1u);
  const uint32_t kOut = 0x680000;
  // The marker shows that the count is really stored. An output address of 0 is allowed, and the
  // count is then only returned.
  st32(kOut, 0xAAAA);
  EXPECT_EQ(call_this(AssetRefManager_CountNotReadyEx, kMgr, 0u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(call_this(AssetRefManager_CountNotReadyEx, kMgr, kOut), 4);
  EXPECT_EQ(ld32(kOut), 1u);
}

TEST_F(AssetRefManagerTest, FilesAreHeldByTheirPackageManagerEntry) {
  const uint32_t kFileEntry = 0x690000;
  // The fake keeps the real method's store of the package-manager entry at target + 4 and leaves
  // out building the request.
  auto& init = fake(guest_addr::FileTarget_Init, "FileInit").pops(4).does(
      [](GuestContext&, const FakeCall& k) { st32(k.ecx + 4, k.args[0]); });
  fake(guest_addr::PackageManager_FindEntry2, "FindEntry2").pops(4).does(
      [&](GuestContext& g, const FakeCall& k) { g.g_eax = k.args[0] == 0x02000001u ? kFileEntry : 0; });
  EXPECT_EQ(call_this(AssetRefManager_AcquireFileByKey, kMgr, 0x02000001u), 4);
  EXPECT_EQ(c.g_eax, kFileEntry);
  uint32_t e = entry_n(0);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.call(0).ecx, e + 40);
  EXPECT_EQ(ld32(e + 16), 2u);
  EXPECT_EQ(ld32(e + 96), e + 40);
  // The loaded data pointer of the file target: 40 + 28 = 68.
  st32(e + 68, 0x6A0000);
  EXPECT_EQ(call_this(AssetRefManager_GetFileData, kMgr, 0x02000001u), 4);
  EXPECT_EQ(c.g_eax, 0x6A0000u);
  EXPECT_EQ(call_this(AssetRefManager_GetFileData, kMgr, 0x02000009u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  // A key without a file entry has no data but counts as loaded, so waiting on it cannot hang.
  EXPECT_EQ(call_this(AssetRefManager_IsFileLoadedByKey, kMgr, 0x02000009u), 4);
  EXPECT_EQ(c.g_eax, 1u);
  ready_[e + 40] = 0;
  EXPECT_EQ(call_this(AssetRefManager_IsFileLoadedByKey, kMgr, 0x02000001u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(AssetRefManager_AcquireFile, kMgr, kFileEntry), 4);
  EXPECT_EQ(count(e), 2);
  // The second acquisition finds the active entry by its package-manager entry and only raises the
  // count; the target is not initialised again.
  EXPECT_EQ(init.count(), 1u);
  EXPECT_EQ(call_this(AssetRefManager_ReleaseFileByKey, kMgr, 0x02000001u), 4);
  EXPECT_EQ(call_this(AssetRefManager_ReleaseFile, kMgr, kFileEntry), 4);
  EXPECT_EQ(count(e), 0);
  // Releasing by key and by entry lowered the same count from 2 to 0, so a third release has to
  // stop. The death test runs in a child process, so the state here is not changed.
  EXPECT_DEATH(call_this(AssetRefManager_ReleaseFile, kMgr, kFileEntry), "count below 0");
}

TEST_F(AssetRefManagerTest, AnEntryReleasedAndSeenByAnUpdateRestartsFromZero) {
  acquire(kPkgA);
  update(0);
  uint32_t e = entry_n(0);
  state_[e + 28] = 3;
  release(kPkgA);
  st32(kPending, 1);
  update(0);
  EXPECT_EQ(count(e), -1);
  // Cleared so that the 1 seen at the end must come from the acquisition.
  st32(kPending, 0);
  acquire(kPkgA);
  // The count goes from -1 to 1, not to 0: the negative value is a number of updates, not of
  // users, and is dropped before the new user is added.
  EXPECT_EQ(count(e), 1);
  EXPECT_EQ(ld32(kPending), 1u);
}

TEST_F(AssetRefManagerTest, AnEmptyPoolStops) {
  // The package and 127 items fill the 128 entries; the next distinct item finds none.
  for (uint32_t i = 0; i < 127; ++i) acquire_item(kPkgA, 0x08000100u + i);
  // The first call takes two entries, the package's and the item's, and the other 126 take one
  // each: 2 + 126 = 128.
  EXPECT_EQ(ld32(kPool), 0u);
  EXPECT_DEATH(acquire_item(kPkgA, 0x08000300u), "128 asset references");
}

// A released item keeps its count at -2 under forced updates; the flush stops repeating them once
// only such entries are left, and restarts the loads of entries without users.
TEST_F(AssetRefManagerTest, FlushEndsWithAReleasedItemLeft) {
  files_[kPkgA] = kPackageFiles;
  acquire_item(kPkgA, kItem1);
  acquire(kPkgB);
  update(0);
  // After the next three calls, package A (entry 0) has one user again, while the item (entry 1)
  // and package B (entry 2) have none.
  release_item(kPkgA, kItem1);
  acquire(kPkgA);  // keep the package in use
  release(kPkgB);
  // State 5 keeps the item from looking empty, while state 0 lets package B be freed. The flush
  // has to return although the item can never get past -2 under force.
  state_[entry_n(1) + 80] = 5;
  state_[entry_n(2) + 28] = 0;
  events_.clear();
  EXPECT_EQ(call_this(AssetRefManager_Flush, kMgr), 0);
  EXPECT_TRUE(in_list(kActive, entry_n(1)));
  EXPECT_TRUE(in_list(kPool, entry_n(2)));
  EXPECT_EQ(count(entry_n(1)), -2);
}

TEST_F(AssetRefManagerTest, FlushRestartsLoadedEntriesWithoutUsers) {
  acquire(kPkgA);
  update(0);
  release(kPkgA);
  uint32_t e = entry_n(0), target = e + 28;
  st32(e + 24, 0);
  state_[target] = 0;
  // An update collects it before the restart pass: nothing left to restart.
  EXPECT_EQ(call_this(AssetRefManager_Flush, kMgr), 0);
  EXPECT_TRUE(in_list(kPool, e));
}

TEST_F(AssetRefManagerTest, PopFrontOfAnEmptyListAnswersZero) {
  const uint32_t kList = 0x6B0000;
  guest_fill32(kList, 0, 4);
  // A leftover value in eax makes sure that the 0 is written by the call and not just found there.
  c.g_eax = 0x1234;
  EXPECT_EQ(call_this(AssetRefList_PopFront, kList), 0);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(call_this(AssetRefList_PopFront, kPool), 0);
  EXPECT_EQ(c.g_eax, entry_n(0));
  // The popped entry loses its next link and its owning list, and the new front loses its previous
  // link, so neither still points at the other.
  EXPECT_EQ(ld32(entry_n(0)), 0u);
  EXPECT_EQ(ld32(entry_n(0) + 8), 0u);
  EXPECT_EQ(ld32(kPool), entry_n(1));
  EXPECT_EQ(ld32(entry_n(1) + 4), 0u);
  EXPECT_EQ(ld32(kPool + 8), 127u);
}

TEST_F(AssetRefManagerTest, PackageKeyTestAndMember36) {
  EXPECT_EQ(call_std(AssetRefManager_IsPackageKey, kPkgA), 0);
  EXPECT_EQ(c.g_eax, 1u);
  // The class in the top byte is not enough: kBadPkg has it, but its package-manager entry has
  // kind 7.
  EXPECT_EQ(call_std(AssetRefManager_IsPackageKey, kBadPkg), 0);
  EXPECT_EQ(c.g_eax, 0u);
  files_[kPkgA] = kPackageFiles;
  st32(kPackageFiles + 36, 0x650000);
  EXPECT_EQ(call_std(SortedKeyTable_FindMember36, kPkgA), 4);
  EXPECT_EQ(c.g_eax, 0x650000u);
  EXPECT_EQ(call_std(SortedKeyTable_FindMember36, kPkgB), 4);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(AssetRefManagerTest, DefaultAssetListForATaskNode) {
  const uint32_t kNode = 0x6C0000;
  st32(kNode + 148, 0x3);
  auto& set = fake(guest_addr::SetField76, "SetField76").pops(4);
  auto& clear = fake(guest_addr::ClearField112, "ClearField112").returns(1);
  c.g_eax = 0;
  EXPECT_EQ(call_this(TaskNode_SetDefaultAssetList, kNode), 0);
  // Only the bit 0x20 is added and the flags already set are kept: 0x3 | 0x20 = 0x23.
  EXPECT_EQ(ld32(kNode + 148), 0x23u);
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(set.call(0).ecx, kNode);
  EXPECT_EQ(set.call(0).args[0], guest_data::DefaultAssetIdList);
  ASSERT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.call(0).ecx, kNode);
  // The last call sees the test's own return address, so it is reached by a jump and returns
  // straight to the caller. Its answer is therefore the routine's answer, and eax was zeroed
  // beforehand to show that.
  EXPECT_EQ(clear.call(0).ret, kTestReturn);
  EXPECT_EQ(c.g_eax, 1u);
}

}  // namespace asset_ref_manager_test
