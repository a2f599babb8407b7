/*
 * Runs the asset manager's guest functions on small object graphs written straight into guest
 * memory, with the functions they call replaced by recording fakes. A fixture's SetUp lays out
 * fixed addresses, fields and jump tables; a test then adjusts a few fields, makes the call
 * through call_this and checks the call log, the recorded arguments and the memory left behind.
 * The list fakes really relink nodes, so the resulting order can be read back. Fakes and memory
 * persist between calls inside one test, which is why the run helpers clear the call log first.
 */
#include "title/game/object_core/asset_manager_passes.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace asset_manager_passes_test {

constexpr uint32_t kAm = 0x500000;
constexpr uint32_t kList = 0x501000;
constexpr uint32_t kObjects = 0x510000;  // scene object i at + 0x400 i
constexpr uint32_t kVtables = 0x540000;  // object i's vtable at + 0x100 i
constexpr uint32_t kFn = 0x700000;       // object i's slot s at + 0x1000 i + 0x10 s

// obj(2) is 0x510800 and fn(2, 7) is 0x702070; the 0x1000 stride leaves room for the ten slots
// build() fills, which take 0xA0.
uint32_t obj(uint32_t i) { return kObjects + 0x400 * i; }
uint32_t fn(uint32_t i, uint32_t s) { return kFn + 0x1000 * i + 0x10 * s; }

// A list keeps its head at +0 and its tail at +4, a node its predecessor at +0 and its successor
// at +4. The nodes are embedded in the scene objects at +4, so node and object addresses differ by
// 4 in these tests.
class AssetManagerPassesTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    st32(kAm + 132, kList);
    fake(guest_addr::List_Remove, "Remove").pops(4).does([](GuestContext& g, const FakeCall& k) {
      uint32_t list = g.g_ecx, node = k.args[0];
      uint32_t prev = ld32(node), next = ld32(node + 4);
      // Without a predecessor the node was the head, and without a successor the tail, so the
      // list's own word takes the neighbour instead.
      if (prev != 0) st32(prev + 4, next); else st32(list, next);
      if (next != 0) st32(next, prev); else st32(list + 4, prev);
      // With the links cleared, a successor read after the removal comes back as 0 and would end a
      // walk early.
      st32(node, 0);
      st32(node + 4, 0);
    });
    fake(guest_addr::List_InsertBefore, "InsertBefore").pops(8).does([](GuestContext& g, const FakeCall& k) {
      uint32_t list = g.g_ecx, pos = k.args[0], node = k.args[1];
      // pos must be a real node, as its predecessor word is read here. The tail needs no update
      // because the new node has pos behind it.
      uint32_t prev = ld32(pos);
      st32(node, prev);
      st32(node + 4, pos);
      st32(pos, node);
      if (prev != 0) st32(prev + 4, node); else st32(list, node);
    });
  }
  // The scene-object list of the given objects in order, with their order values and flags.
  void build(std::vector<std::pair<int32_t, uint8_t>> objs) {
    // Holds the node address of the previous object, not the object address; 0 marks the front of
    // the list.
    uint32_t prev = 0;
    for (uint32_t i = 0; i < objs.size(); ++i) {
      uint32_t o = obj(i);
      st32(o, kVtables + 0x100 * i);
      for (uint32_t s = 0; s < 10; ++s) st32(kVtables + 0x100 * i + 4 * s, fn(i, s));
      st32(o + 384, static_cast<uint32_t>(objs[i].first));
      st8(o + 16, objs[i].second);
      st32(o + 4, prev);
      st32(o + 8, 0);
      if (prev != 0) st32(prev + 4, o + 4); else st32(kList, o + 4);
      prev = o + 4;
    }
    st32(kList + 4, prev);
    // With no objects the loop has not written the head, so a list from an earlier build() would
    // still show there.
    if (objs.empty()) st32(kList, 0);
  }
  std::vector<int32_t> orders() {
    std::vector<int32_t> v;
    // From a node, minus 4 gives the object and 384 its order value, read as signed so that
    // negative orders compare correctly.
    for (uint32_t n = ld32(kList); n != 0; n = ld32(n + 4)) v.push_back(lds32(n - 4 + 384));
    return v;
  }
};

TEST_F(AssetManagerPassesTest, UpdateStepsUnmarkedObjectsAndSortsByOrder) {
  // Bit 0x10 makes the pass leave an object alone; on the others it clears 0x08, so 0x0F becomes
  // 0x07 and 0x08 becomes 0, while 0x18 keeps both bits.
  build({{3, 0x0F}, {1, 0x18}, {2, 0x08}});
  std::vector<uint32_t> stepped;
  for (uint32_t i = 0; i < 3; ++i) {
    fake(fn(i, 7), "Step").does([&stepped, i](GuestContext& g, const FakeCall&) {
      EXPECT_EQ(g.g_ecx, obj(i));
      stepped.push_back(i);
    });
  }
  // The value checked is the number of argument bytes popped: 0 here, 4 for one argument, 16 for
  // four.
  EXPECT_EQ(call_this(AssetManager_UpdateSceneObjects, kAm), 0);
  // Object 0 has order 3 and object 2 has order 2, so this sequence also shows that stepping
  // follows the list as it stood before the sort.
  EXPECT_EQ(stepped, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(ld8(obj(0) + 16), 0x07u);
  EXPECT_EQ(ld8(obj(1) + 16), 0x18u);  // marked: untouched
  EXPECT_EQ(ld8(obj(2) + 16), 0x00u);
  // The marked object, order 1, is not stepped but still takes part in the sort.
  EXPECT_EQ(orders(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(AssetManagerPassesTest, SortIsStableAndLeavesASortedListAlone) {
  build({{-5, 0}, {2, 0}, {2, 0}, {7, 0}});
  // Tags at +400 tell the two objects of order 2 apart once the list has been sorted.
  st32(obj(1) + 400, 1);
  st32(obj(2) + 400, 2);
  for (uint32_t i = 0; i < 4; ++i) fake(fn(i, 7), "Step");
  clear_calls();
  call_this(AssetManager_UpdateSceneObjects, kAm);
  // Neither Remove nor InsertBefore may appear: equal neighbours count as already sorted.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Step", "Step", "Step", "Step"}));
  // Rebuilding restores the links and order values; the step fakes from above still serve the same
  // slots.
  build({{4, 0}, {2, 0}, {2, 0}, {-1, 0}});
  st32(obj(1) + 400, 1);
  st32(obj(2) + 400, 2);
  call_this(AssetManager_UpdateSceneObjects, kAm);
  EXPECT_EQ(orders(), (std::vector<int32_t>{-1, 2, 2, 4}));
  std::vector<uint32_t> tags;
  for (uint32_t n = ld32(kList); n != 0; n = ld32(n + 4)) tags.push_back(ld32(n - 4 + 400));
  // tags[0] belongs to the object of order -1, so entries 1 and 2 are the equal pair, still in
  // their first order.
  EXPECT_EQ(tags[1], 1u);
  EXPECT_EQ(tags[2], 2u);
}

TEST_F(AssetManagerPassesTest, SweepDeletesMarkedObjectsThroughTheirLinks) {
  // Objects 0 and 2 are marked. Object 0 gets a linked object at +324 and goes through that one's
  // delete; object 2 has no link and is deleted through its own slot 0.
  build({{0, 0x10}, {0, 0x00}, {0, 0x10}});
  constexpr uint32_t kLinked = 0x560000, kLinkedVtable = 0x561000;
  st32(kLinked, kLinkedVtable);
  st32(kLinkedVtable + 4, 0x7F0000);
  st32(obj(0) + 324, kLinked);
  fake(guest_addr::AssetManager_RemoveSceneObject, "Remove").pops(4).does([](GuestContext& g, const FakeCall& k) {
    EXPECT_EQ(g.g_ecx, kAm);
    // If the sweep read the successor only now, it would stop at object 0 and the second Remove
    // would be absent from the log.
    st32(k.args[0] + 4 + 4, 0);  // the sweep read the successor before
  });
  auto& link = fake(guest_addr::SceneObject_SetLink324, "SetLink").pops(4).does([](GuestContext& g, const FakeCall&) {
    st32(g.g_ecx + 324, 0);
  });
  auto& linked_delete = fake(0x7F0000, "LinkedDelete").pops(4).does([](GuestContext&, const FakeCall&) {
    EXPECT_EQ(ld32(obj(0) + 324), 0u);  // the link is gone first
  });
  auto& own_delete = fake(fn(2, 0), "OwnDelete").pops(4);
  // Object 1 is unmarked; a delete of it would show up in the log under this name.
  fake(fn(1, 0), "Wrong").pops(4);
  EXPECT_EQ(call_this(AssetManager_SweepRemovedSceneObjects, kAm), 0);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Remove", "SetLink", "LinkedDelete", "Remove", "OwnDelete"}));
  EXPECT_EQ(link.call(0).ecx, obj(0));
  EXPECT_EQ(link.call(0).args[0], 0u);
  EXPECT_EQ(linked_delete.call(0).ecx, kLinked);
  EXPECT_EQ(linked_delete.call(0).args[0], 1u);
  EXPECT_EQ(own_delete.call(0).ecx, obj(2));
  EXPECT_EQ(own_delete.call(0).args[0], 1u);
}

// An item changes mode only if the class test passes, the manager's stamp at +176 is recent
// against ItemModeCounter and the selector's own condition holds. The refresh happens in every
// case tested here.
class ModelItemModeTest : public GuestTest {
 protected:
  static constexpr uint32_t kItem = 0x520000, kItemVtable = 0x521000, kDesc = 0x522000, kOther = 0x522100;
  void SetUp() override {
    GuestTest::SetUp();
    st32(kItem, kItemVtable);
    st32(kItemVtable + 4, 0x7A0000);
    st32(kItemVtable + 28, 0x7A0100);
    // The first word of the descriptor decides the class test: kDesc holds the model item
    // descriptor there, kOther holds 0.
    st32(kDesc, guest_data::ModelItem_TypeDescriptor);
    st32(kOther, 0);
    desc_ = &fake(0x7A0000, "Descriptor").returns(kDesc);
    measure_ = &fake(0x7A0100, "Measure").returns_st0(0.5);
    set_ = &fake(guest_addr::ModelItem_SetMode, "SetMode").pops(4);
    fake(guest_addr::SceneNode_RefreshBounds, "Refresh");
    stf32(guest_data::FloatThousandth, 0.001f);
    const uint32_t e = guest_addr::AssetManager_UpdateModelItemMode;
    // Entries 2 and 3 share one target, so selectors 2 and 3 run the same case; selector 4 lies
    // past the table.
    put_words(guest_data::AssetManager_UpdateModelItemMode_JumpTable, {e + 0x64, e + 0x8B, e + 0xA1, e + 0xA1});
    // The stamp is one behind the counter, which still counts as recent.
    st32(guest_data::ItemModeCounter, 100);
    st32(kAm + 176, 99);
  }
  std::vector<std::string> run(uint32_t selector) {
    // Clearing first makes call(0) in the tests refer to the latest run.
    clear_calls();
    st32(kAm + 172, selector);
    EXPECT_EQ(call_this(AssetManager_UpdateModelItemMode, kAm, kItem), 4);
    return call_log();
  }
  FakeGuestFunction *desc_, *measure_, *set_;
};

TEST_F(ModelItemModeTest, SelectorActions) {
  EXPECT_EQ(run(0), (std::vector<std::string>{"Descriptor", "Measure", "SetMode", "Refresh"}));
  EXPECT_EQ(set_->call(0).args[0], 1u);
  // 0.0005 lies below the 0.001 threshold, so selector 0 now leaves the mode alone, while 0.5
  // above set mode 1.
  measure_->returns_st0(0.0005);
  EXPECT_EQ(run(0), (std::vector<std::string>{"Descriptor", "Measure", "Refresh"}));
  run(1);
  EXPECT_EQ(set_->call(0).args[0], 3u);
  st32(kItem + 272, 1);
  run(2);
  EXPECT_EQ(set_->call(0).args[0], 0u);
  // The field at +272 decides in the shared case: 1 led to SetMode(0) above, 3 leads to no call.
  st32(kItem + 272, 3);
  EXPECT_EQ(run(3), (std::vector<std::string>{"Descriptor", "Measure", "Refresh"}));
  EXPECT_EQ(run(4), (std::vector<std::string>{"Descriptor", "Measure", "Refresh"}));
}

TEST_F(ModelItemModeTest, StaleStampOrOtherClassOnlyRefreshes) {
  st32(kAm + 176, 98);  // two frames old
  EXPECT_EQ(run(1), (std::vector<std::string>{"Descriptor", "Refresh"}));
  // 0xFFFFFFFF is one behind 0 only by wrapping around, and that must not count as recent.
  st32(kAm + 176, 0xFFFFFFFF);
  st32(guest_data::ItemModeCounter, 0);
  EXPECT_EQ(run(1), (std::vector<std::string>{"Descriptor", "Refresh"}));
  st32(kAm + 176, 100);
  st32(guest_data::ItemModeCounter, 100);
  desc_->returns(kOther);
  EXPECT_EQ(run(1), (std::vector<std::string>{"Descriptor", "Refresh"}));
}

TEST_F(AssetManagerPassesTest, SoundRequestFlag) {
  auto& play = fake(guest_addr::AssetManager_PlayStream, "Play").pops(16).returns(0x44);
  // Bit 0x10 zeroes the global before the stream is played and bit 0x08 sets it to 1 afterwards,
  // so 0x18 takes it from 7 through 0 to 1.
  struct Case {
    uint32_t flags, before, after;
  } cases[] = {{0x18, 7, 1}, {0x10, 7, 0}, {0x08, 7, 1}, {0x00, 7, 7}};
  for (const Case& k : cases) {
    st32(guest_data::SoundFlagGlobal, k.before);
    // The lambda captures the loop's k by reference, so it is installed anew for each case.
    play.does([&](GuestContext&, const FakeCall&) {
      EXPECT_EQ(ld32(guest_data::SoundFlagGlobal), (k.flags & 0x10) != 0 ? 0u : k.before);
    });
    EXPECT_EQ(call_this(AssetManager_RequestSound, kAm, 0x1B000001u, k.flags, 5u, 6u), 16);
    EXPECT_EQ(ld32(guest_data::SoundFlagGlobal), k.after);
  }
  // The log is not cleared between cases, so call 0 is the 0x18 case; its flags are passed on
  // unmasked.
  EXPECT_EQ(std::vector<uint32_t>(play.call(0).args, play.call(0).args + 4),
            (std::vector<uint32_t>{0x1B000001u, 0x18, 5, 6}));
}

TEST_F(AssetManagerPassesTest, ReleaseKeyed) {
  fake(guest_addr::SortedKeyTable_Find, "Find").returns(0x570000);
  auto& release = fake(guest_addr::AssetManager_RemovePackage, "Release").pops(8);
  EXPECT_EQ(call_this(AssetManager_ReleaseKeyed, kAm, 0x01000022u, 9u), 8);
  EXPECT_EQ(release.call(0).ecx, kAm);
  // The record Find returned becomes the first argument, and the caller's 9 follows unchanged.
  EXPECT_EQ(release.call(0).args[0], 0x570000u);
  EXPECT_EQ(release.call(0).args[1], 9u);
}

class CreateItemTest : public GuestTest {
 protected:
  static constexpr uint32_t kResource = 0x530000, kPackage = 0x531000, kRoot = 0x532000, kSmall = 0x533000;
  static constexpr uint32_t kEntries = 0x534000;
  void SetUp() override {
    GuestTest::SetUp();
    st32(kResource + 28, kPackage);
    st32(kResource + 32, 0x0400000Bu);
    st32(kPackage + 36, kRoot);
    st32(kRoot + 4, 0x01000031u);
    // The entry table is reached by an offset relative to the field itself: 0x534000 - 0x532068 =
    // 0x1F98.
    st32(kRoot + 104, kEntries - (kRoot + 104));
    // Entries are 20 bytes long, and IdFind answers index 3, so the requested id sits 60 bytes
    // into the table.
    put_words(kEntries + 20 * 3, {0x0200027Fu});
    find_ = &fake(guest_addr::FindSmallObjectByKeys, "FindSmall").pops(8).returns(kSmall);
    fake(guest_addr::IdTable_Find, "IdFind").returns(3);
    // The fake answers 1 in EAX either way; only the word written through the second argument
    // tells whether the flag is set.
    flag_ = &fake(guest_addr::TestProgressFlag, "Flag").pops(8).does([this](GuestContext& g, const FakeCall& k) {
      st32(k.args[1], flag_set_ ? 0x20 : 0);
      g.g_eax = 1;
    });
    entry_ = &fake(guest_addr::PackageData_FindEntry132, "Entry").pops(4).returns(0x535000);
    create_ = &fake(guest_addr::AssetManager_CreateItemForRecord, "Create").pops(12).returns(0x5C0000);
    const uint32_t e = guest_addr::AssetManager_CreateItemForResource;
    // The targets are not in address order: values 1 to 4 at +140 lead to the flags ending in 113,
    // 111, 114 and 112.
    put_words(guest_data::AssetManager_CreateItemForResource_JumpTable, {e + 0xF6, e + 0xDE, e + 0x102, e + 0xEA});
  }
  uint32_t run(uint32_t id) {
    clear_calls();
    EXPECT_EQ(call_this(AssetManager_CreateItemForResource, kAm, kResource, id, 0x77u), 12);
    return c.g_eax;
  }
  bool flag_set_ = true;
  FakeGuestFunction *find_, *flag_, *entry_, *create_;
};

TEST_F(CreateItemTest, ModelSwappedOnlyWhileItsProgressFlagIsSet) {
  const uint32_t flags[] = {0x44000113u, 0x44000111u, 0x44000114u, 0x44000112u};
  for (uint32_t v = 1; v <= 4; ++v) {
    st32(kSmall + 140, v);
    flag_set_ = true;
    EXPECT_EQ(run(0x0200027F), 0x5C0000u);
    EXPECT_EQ(create_->call(0).args[1], 0x0200027Eu);
    EXPECT_EQ(flag_->call(0).ecx, guest_data::ProgressFlags);
    EXPECT_EQ(flag_->call(0).args[0], flags[v - 1]);
    flag_set_ = false;
    run(0x0200027F);
    EXPECT_EQ(create_->call(0).args[1], 0x0200027Fu);
  }
  // Values on either side of 1 to 4 keep the requested id, and no progress flag is looked up.
  for (uint32_t v : {0u, 5u}) {
    st32(kSmall + 140, v);
    flag_set_ = true;
    run(0x0200027F);
    EXPECT_EQ(create_->call(0).args[1], 0x0200027Fu);
    EXPECT_EQ(flag_->count(), 0u);
  }
  EXPECT_EQ(find_->call(0).ecx, guest_data::SmallObjectRegistry);
  EXPECT_EQ(find_->call(0).args[0], 0x01000031u);
  EXPECT_EQ(create_->call(0).ecx, kAm);
  EXPECT_EQ(create_->call(0).args[0], kResource);
  EXPECT_EQ(create_->call(0).args[2], 0x77u);
}

TEST_F(CreateItemTest, SuppressedEntryCreatesNothing) {
  st32(kSmall + 140, 1);
  // The value 1 at +140 together with this word in the entry suppresses creation; the checks below
  // change one of the two at a time.
  put_words(0x535000, {0x0500000Au});
  EXPECT_EQ(run(0x84000009u), 0u);  // class 0x04 with bit 31
  EXPECT_EQ(entry_->call(0).ecx, kRoot);
  EXPECT_EQ(entry_->call(0).args[0], 0x0400000Bu);
  EXPECT_EQ(create_->count(), 0u);
  st32(kSmall + 140, 2);
  EXPECT_EQ(run(0x04000009u), 0x5C0000u);
  EXPECT_EQ(entry_->count(), 0u);
  st32(kSmall + 140, 1);
  put_words(0x535000, {0x0500000Bu});
  EXPECT_EQ(run(0x04000009u), 0x5C0000u);
  // No package data: created as asked without any lookup.
  st32(kPackage + 36, 0);
  EXPECT_EQ(run(0x0200027F), 0x5C0000u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{"Create"}));
}

}  // namespace asset_manager_passes_test
