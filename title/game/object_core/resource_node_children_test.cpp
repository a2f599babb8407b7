/*
 * Runs the node functions on a small graph built in guest memory, with fakes at the vtable slots
 * and services they call. The fixture lays out an owner, its node table and a vtable per node;
 * tests set child slots, states and flags, then check EAX, the node's words and the recorded
 * calls. The pass stamps are shared guest words, so a test sets them when it matters which
 * children count as seen. A derived fixture adds a recording callback for the walks.
 */
#include "title/game/object_core/resource_node.h"

#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_scene_setters.h"

namespace resource_node_children_test {

constexpr uint32_t kOwner = 0x500000;
constexpr uint32_t kArray = 0x501000;
constexpr uint32_t kNodeBase = 0x510000;  // node i at + 0x100 i
constexpr uint32_t kVtable = 0x520000;    // node i's vtable at + 0x100 i
// The steps keep every fake at its own address: slot 7 of node 3 is 0x600000 + 0x3000 + 0x70 =
// 0x603070.
constexpr uint32_t kFn = 0x600000;        // node i's slot s at + 0x1000 i + 0x10 s
constexpr uint32_t kCallback = 0x700000;
constexpr uint32_t kObj = 0x530000;
constexpr uint32_t kPackage = 0x540000;

uint32_t node(uint32_t i) { return kNodeBase + 0x100 * i; }
uint32_t slot_fn(uint32_t i, uint32_t s) { return kFn + 0x1000 * i + 0x10 * s; }

class ResourceNodeChildrenTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // NodeTable_Get is not faked in this fixture, so the table at owner + 240 needs its array
    // pointer and count before any child can be looked up.
    st32(kOwner + 240 + 28, kArray);
    st32(kOwner + 240 + 24, 12);
    for (uint32_t i = 0; i < 12; ++i) {
      st32(kArray + 4 * i, node(i));
      st32(node(i), kVtable + 0x100 * i);
      for (uint32_t s = 0; s < 20; ++s) st32(kVtable + 0x100 * i + 4 * s, slot_fn(i, s));
      st32(node(i) + 168, kOwner);
      // 0xFFFF reads as -1, which the child loops skip; a slot left at zero would name node 0 as a
      // child.
      for (uint32_t k = 0; k < 8; ++k) st16(node(i) + 116 + 2 * k, 0xFFFF);
    }
    fake(guest_addr::SmallObject_GetMember240, "Member240").does([](GuestContext& g, const FakeCall& k) {
      g.g_eax = k.ecx + 240;
    });
  }
  // Fills slots from 0 upward and sets option 0x20, the bit node_has_children tests. Slots beyond
  // the list keep their old value, so a shorter second list does not remove earlier children.
  void children(uint32_t parent, std::initializer_list<int16_t> slots) {
    uint32_t k = 0;
    for (int16_t n : slots) st16(node(parent) + 116 + 2 * k++, static_cast<uint16_t>(n));
    st32(node(parent) + 92, ld32(node(parent) + 92) | 0x20);
  }
  void state(uint32_t i, uint32_t s) { st32(node(i) + 16, s); }
  uint32_t eax_of(GuestFn fn, uint32_t self) {
    call_this(fn, self);
    return c.g_eax;
  }
};

// Child 2 is already loaded, so only 1 and 3 are loaded, in slot order. One child left in state 2
// makes the answer 2; children that end idle again, as in {1, 1}, do not count as loading and give
// 3.
TEST_F(ResourceNodeChildrenTest, LoadChildrenLoadsOnlyIdleOnes) {
  children(0, {1, -1, 2, 3});
  state(1, 1);
  state(2, 3);
  state(3, 1);
  struct Case {
    uint32_t after1, after3;
    uint32_t answer;
  } cases[] = {{3, 3, 3}, {2, 3, 2}, {1, 1, 3}, {3, 2, 2}};
  for (const Case& k : cases) {
    state(1, 1);
    state(3, 1);
    clear_calls();
    auto& load = fake(guest_addr::ResourceNode_Load, "Load").pops(4).does([&](GuestContext& g, const FakeCall&) {
      // LoadChildren judges a load by the child's state word after the call, not by EAX, so the
      // fake writes that word.
      st32(g.g_ecx + 16, g.g_ecx == node(1) ? k.after1 : k.after3);
    });
    EXPECT_EQ(eax_of(ResourceNode_LoadChildren, node(0)), k.answer);
    ASSERT_EQ(load.count(), 2u);
    EXPECT_EQ(load.call(0).ecx, node(1));
    EXPECT_EQ(load.call(1).ecx, node(3));
    EXPECT_EQ(load.call(0).args[0], 0u);
  }
}

TEST_F(ResourceNodeChildrenTest, BeginLoadTakesTheTypeReferenceAndStartsChildren) {
  st32(node(0) + 40, 0x01000042u);
  st32(node(0) + 172, kPackage);
  st16(node(0) + 24, 0x08);
  st16(node(0) + 26, 4);
  auto& acquire = fake(guest_addr::AssetRefManager_AcquirePackage, "Acquire").pops(4);
  EXPECT_EQ(eax_of(ResourceNode_BeginLoad, node(0)), 2u);
  EXPECT_EQ(ld16(node(0) + 26), 5u);
  ASSERT_EQ(acquire.count(), 1u);
  EXPECT_EQ(acquire.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(acquire.call(0).args[0], 0x01000042u);
  // No reference without the flag or without a package.
  for (auto [flags, package] : {std::pair<uint16_t, uint32_t>{0xF7, kPackage}, {0x08, 0}}) {
    // 0xF7 has each low flag bit except 0x08, and the other pair has the flag but no package, so
    // each half of the condition fails alone.
    acquire.clear();
    st16(node(0) + 24, flags);
    st32(node(0) + 172, package);
    call_this(ResourceNode_BeginLoad, node(0));
    EXPECT_EQ(acquire.count(), 0u);
  }
  // With children: 4 while one is loading.
  children(0, {1});
  state(1, 1);
  // State 2 makes LoadChildren answer 2, which BeginLoad turns into 4. In state 3 the child is
  // skipped, LoadChildren answers 3 and BeginLoad gives 2.
  fake(guest_addr::ResourceNode_Load, "Load").pops(4).does([](GuestContext& g, const FakeCall&) { st32(g.g_ecx + 16, 2); });
  EXPECT_EQ(eax_of(ResourceNode_BeginLoad, node(0)), 4u);
  state(1, 3);
  EXPECT_EQ(eax_of(ResourceNode_BeginLoad, node(0)), 2u);
}

// Only state 3 is unloaded: child 2, still in state 2, keeps its state and its slot 16 hook is not
// called.
TEST_F(ResourceNodeChildrenTest, UnloadChildrenIdlesLoadedOnes) {
  children(0, {1, 2, 3});
  state(1, 3);
  state(2, 2);
  state(3, 3);
  auto& u1 = fake(slot_fn(1, 16), "U1").pops(4);
  auto& u2 = fake(slot_fn(2, 16), "U2").pops(4);
  auto& u3 = fake(slot_fn(3, 16), "U3").pops(4);
  call_this(ResourceNode_UnloadChildren, node(0));
  EXPECT_EQ(ld32(node(1) + 16), 1u);
  EXPECT_EQ(ld32(node(2) + 16), 2u);
  EXPECT_EQ(ld32(node(3) + 16), 1u);
  EXPECT_EQ(u1.count(), 1u);
  EXPECT_EQ(u2.count(), 0u);
  EXPECT_EQ(u3.call(0).args[0], 0u);
}

TEST_F(ResourceNodeChildrenTest, ReadyWaitsForAReferencedPackageToLoad) {
  st16(node(0) + 24, 0x08);
  st32(node(0) + 172, kPackage);
  st16(node(0) + 26, 2);
  st32(guest_data::NodeReadyStamp, 9);
  auto& find = fake(guest_addr::AssetRefManager_FindPackageEntryByRecord, "Find").pops(4).returns(0x5F0000);
  EXPECT_EQ(call_this(ResourceNode_IsReady, node(0), 0u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld16(node(0) + 26), 3u);
  // The stamp is written before the package test, so even a node that is not ready counts as seen
  // in this pass.
  EXPECT_EQ(ld32(node(0) + 180), 9u);
  EXPECT_EQ(find.call(0).ecx, guest_data::AssetRefManager);
  EXPECT_EQ(find.call(0).args[0], kPackage);
  st32(kPackage + 36, 0x123);  // loaded
  call_this(ResourceNode_IsReady, node(0), 0u);
  EXPECT_EQ(c.g_eax, 1u);
  EXPECT_EQ(ld16(node(0) + 26), 0u);
  st32(kPackage + 36, 0);
  find.returns(0);  // not referenced: nothing to wait for
  call_this(ResourceNode_IsReady, node(0), 0u);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(ResourceNodeChildrenTest, ReadyAsksUnvisitedChildren) {
  children(0, {1, 2, 3});
  st32(guest_data::NodeReadyStamp, 9);
  st32(node(2) + 180, 9);  // already seen in this pass
  auto& r1 = fake(slot_fn(1, 12), "R1").pops(4).returns(1);
  auto& r2 = fake(slot_fn(2, 12), "R2").pops(4).returns(0);
  auto& r3 = fake(slot_fn(3, 12), "R3").pops(4).returns(0);
  call_this(ResourceNode_IsReady, node(0), 0u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(r1.call(0).args[0], 0u);
  EXPECT_EQ(r2.count(), 0u);
  EXPECT_EQ(r3.count(), 1u);
  // IsReady stamps only the node it runs on and these fakes stamp nothing, so 1 and 3 are asked
  // again under the same stamp, while child 2 and its 0 stay skipped.
  r3.returns(1);
  call_this(ResourceNode_IsReady, node(0), 0u);
  EXPECT_EQ(c.g_eax, 1u);
}

TEST_F(ResourceNodeChildrenTest, EnsureObjectCreatesOnceAndReportsItsLife) {
  st32(guest_data::NodeReadyStamp, 4);
  st32(node(0) + 160, 0x5A0000);
  auto& ready = fake(slot_fn(0, 12), "Ready").pops(4).returns(0);
  auto& create = fake(guest_addr::ObjectFactory_CreateFromTemplate, "Create").pops(20).returns(0);
  EXPECT_EQ(call_this(ResourceNode_EnsureObject, node(0), 7u), 4);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(guest_data::NodeReadyStamp), 5u);
  EXPECT_EQ(ready.call(0).args[0], 1u);
  EXPECT_EQ(create.count(), 0u);
  ready.returns(1);
  call_this(ResourceNode_EnsureObject, node(0), 7u);
  EXPECT_EQ(c.g_eax, 0xFFFFFFFFu);
  EXPECT_EQ(ld32(node(0) + 188), 0u);
  ASSERT_EQ(create.count(), 1u);
  EXPECT_EQ(create.call(0).ecx, guest_data::ObjectFactory);
  EXPECT_EQ(create.call(0).args[0], 0x5A0000u);
  EXPECT_EQ(create.call(0).args[1], node(0));
  for (int i = 2; i < 5; ++i) EXPECT_EQ(create.call(0).args[i], 0u);
  create.returns(kObj);
  st32(kObj + 528, 1);
  call_this(ResourceNode_EnsureObject, node(0), 7u);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(ld32(node(0) + 188), kObj);
  st32(kObj + 528, 2);
  call_this(ResourceNode_EnsureObject, node(0), 7u);
  EXPECT_EQ(c.g_eax, 2u);
  // The failed creation left the object word at 0, so the next call tried again; the last call
  // found kObj and created nothing.
  EXPECT_EQ(create.count(), 2u);
}

TEST_F(ResourceNodeChildrenTest, ReleaseObjectKeepsOrUnloadsChildren) {
  children(0, {1});
  st16(node(0) + 24, 0x08);
  st32(node(0) + 172, kPackage);
  st32(node(0) + 40, 0x01000042u);
  for (uint32_t keep : {1u, 0u}) {
    clear_calls();
    // A release clears the object word, so the second pass needs it put back for a destroy to be
    // recorded.
    st32(node(0) + 188, kObj);
    state(1, 3);
    auto& destroy = fake(guest_addr::RegisteredObject_Destroy, "Destroy");
    auto& release = fake(guest_addr::AssetRefManager_ReleasePackage, "Release").pops(4);
    fake(slot_fn(1, 16), "U1").pops(4);
    EXPECT_EQ(call_this(ResourceNode_ReleaseObject, node(0), keep), 4);
    EXPECT_EQ(c.g_eax, 5u);
    EXPECT_EQ(destroy.call(0).ecx, kObj);
    EXPECT_EQ(ld32(node(0) + 188), 0u);
    EXPECT_EQ(release.call(0).ecx, guest_data::AssetRefManager);
    EXPECT_EQ(release.call(0).args[0], 0x01000042u);
    EXPECT_EQ(ld32(node(1) + 16), keep != 0 ? 3u : 1u);
  }
  clear_calls();
  st16(node(0) + 24, 0);
  // No object, no reference flag and keep set to 1: each of the three branches is skipped, so
  // nothing is called.
  call_this(ResourceNode_ReleaseObject, node(0), 1u);
  EXPECT_EQ(call_log(), (std::vector<std::string>{}));
}

// The range test is a strict less-than, so 0 still reaches slot 5. A nonzero slot 5 answer gives 4
// with flag 0x400 and 1 without it; a zero answer gives 4 and drops only that flag, which leaves
// 0x8E unchanged.
TEST_F(ResourceNodeChildrenTest, StateQueriesFromSlot5AndActivity) {
  struct Case {
    float range;
    uint32_t slot5;
    uint16_t flags;
    uint32_t answer;
    uint16_t flags_after;
    bool asked;
  } cases[] = {{-1.0f, 1, 0x400, 4, 0x400, false}, {0.0f, 1, 0x400, 4, 0x400, true}, {5.0f, 1, 0, 1, 0, true},
               {5.0f, 0, 0x400, 4, 0, true},      {5.0f, 0, 0x8E, 4, 0x8E, true}};
  stf32(guest_data::FloatZero, 0.0f);
  for (const Case& k : cases) {
    stf32(node(0) + 20, k.range);
    st16(node(0) + 24, k.flags);
    auto& s5 = fake(slot_fn(0, 5), "S5").returns(k.slot5);
    EXPECT_EQ(eax_of(ResourceNode_StateFromSlot5, node(0)), k.answer) << k.range << "/" << k.slot5;
    EXPECT_EQ(ld16(node(0) + 24), k.flags_after);
    EXPECT_EQ(s5.count(), k.asked ? 1u : 0u);
  }
  st32(guest_data::NodeActiveStamp, 20);
  auto& s7 = fake(slot_fn(0, 7), "S7").returns(1);
  stf32(node(0) + 20, -0.5f);
  EXPECT_EQ(eax_of(ResourceNode_StateFromActivity, node(0)), 4u);
  EXPECT_EQ(s7.count(), 0u);
  // The range test answers before the stamp advances, so no new active pass begins; the two later
  // calls move it to 21 and 22.
  EXPECT_EQ(ld32(guest_data::NodeActiveStamp), 20u);
  stf32(node(0) + 20, 3.0f);
  EXPECT_EQ(eax_of(ResourceNode_StateFromActivity, node(0)), 3u);
  EXPECT_EQ(ld32(guest_data::NodeActiveStamp), 21u);
  s7.returns(0);
  stf32(node(0) + 20, -0.5f);  // the second entry skips the range test
  EXPECT_EQ(eax_of(ResourceNode_StateFromActivity_Entry28486, node(0)), 4u);
  EXPECT_EQ(s7.count(), 2u);
  EXPECT_EQ(ld32(guest_data::NodeActiveStamp), 22u);
}

TEST_F(ResourceNodeChildrenTest, ActivityNeedsSlot6NotSlot5AndActiveChildren) {
  struct Case {
    uint32_t s6, s5, child7;
    bool has_children;
    uint32_t answer;
  } cases[] = {{0, 0, 1, false, 0}, {1, 1, 1, false, 0}, {1, 0, 1, false, 1}, {1, 0, 1, true, 1}, {1, 0, 0, true, 0}};
  for (const Case& k : cases) {
    // The helper children only sets the option bit, so without this a childless row placed after
    // one with children would still ask them.
    st32(node(0) + 92, 0);
    if (k.has_children) children(0, {1});
    state(1, 3);
    st32(node(1) + 184, 0);
    st32(guest_data::NodeActiveStamp, 33);
    fake(slot_fn(0, 6), "S6").returns(k.s6);
    fake(slot_fn(0, 5), "S5").returns(k.s5);
    fake(slot_fn(1, 7), "C7").returns(k.child7);
    EXPECT_EQ(eax_of(ResourceNode_IsActive, node(0)), k.answer);
  }
}

// Children 2 and 3 would answer 0, so the 1 shows that neither was asked: one is not loaded, the
// other already carries stamp 33.
TEST_F(ResourceNodeChildrenTest, ChildrenActiveSkipsVisitedAndUnloadedChildren) {
  children(0, {1, 2, 3});
  st32(guest_data::NodeActiveStamp, 33);
  state(1, 3);
  state(2, 2);
  state(3, 3);
  st32(node(3) + 184, 33);
  auto& c1 = fake(slot_fn(1, 7), "C1").returns(1);
  auto& c2 = fake(slot_fn(2, 7), "C2").returns(0);
  auto& c3 = fake(slot_fn(3, 7), "C3").returns(0);
  EXPECT_EQ(eax_of(ResourceNode_AreChildrenActive, node(0)), 1u);
  EXPECT_EQ(ld32(node(0) + 184), 33u);
  EXPECT_EQ(c1.count(), 1u);
  EXPECT_EQ(c2.count(), 0u);
  EXPECT_EQ(c3.count(), 0u);
  c1.returns(0);
  EXPECT_EQ(eax_of(ResourceNode_AreChildrenActive, node(0)), 0u);
}

class ResourceNodeWalkTest : public ResourceNodeChildrenTest {
 protected:
  std::vector<uint32_t> seen_;
  std::vector<int32_t> answers_ = std::vector<int32_t>(12, 1);
  void SetUp() override {
    ResourceNodeChildrenTest::SetUp();
    fake(kCallback, "Callback").does([this](GuestContext& g, const FakeCall& k) {
      // Turns the address back into an index: node 7 at 0x510700 gives 0x700 / 0x100 = 7.
      uint32_t i = (k.args[0] - kNodeBase) / 0x100;
      EXPECT_EQ(k.args[1], 0xDA7Au);
      seen_.push_back(i);
      g.g_eax = static_cast<uint32_t>(answers_[i]);
    });
  }
  int32_t walk(uint32_t recurse) {
    EXPECT_EQ(call_this(ResourceNode_WalkChildren, node(0), kCallback, 0xDA7Au, recurse), 12);
    return static_cast<int32_t>(c.g_eax);
  }
};

// Node 3 is stamped when reached through 1 and skipped under 2, so its 5 counts once. The 0 from
// node 4 neither adds to the sum nor stops the walk.
TEST_F(ResourceNodeWalkTest, SharedChildVisitedOncePerPass) {
  // 0 -> {1, 2}; 1 -> {3}; 2 -> {3, 4}.
  children(0, {1, -1, 2});
  children(1, {3});
  children(2, {3, 4});
  answers_[3] = 5;
  answers_[4] = 0;
  EXPECT_EQ(walk(1), 1 + 5 + 1 + 0);
  EXPECT_EQ(seen_, (std::vector<uint32_t>{1, 3, 2, 4}));  // a child before its own children
  seen_.clear();
  EXPECT_EQ(walk(1), 7);  // a new pass visits them again
  EXPECT_EQ(seen_.size(), 4u);
  seen_.clear();
  EXPECT_EQ(walk(0), 2);
  EXPECT_EQ(seen_, (std::vector<uint32_t>{1, 2}));
}

// The result is -1 - 7 = -8: it names the child, and drops both the callback's -5 and the 1
// already summed from node 1.
TEST_F(ResourceNodeWalkTest, NegativeAnswerStopsWithTheComplementOfTheIndex) {
  children(0, {1, 7, 2});
  answers_[7] = -5;
  EXPECT_EQ(walk(0), -8);
  EXPECT_EQ(seen_, (std::vector<uint32_t>{1, 7}));
  EXPECT_EQ(ld32(node(7) + 176), ld32(guest_data::NodeWalkStamp));  // marked even so
  // A stop deep in the recursion comes up unchanged.
  seen_.clear();
  children(0, {1, 2});
  children(1, {9});
  answers_[9] = -1;
  // The inner walk gives -1 - 9 = -10, and the outer one returns it as it is rather than the -2
  // that child 1's own index would give.
  EXPECT_EQ(walk(1), -10);
  EXPECT_EQ(seen_, (std::vector<uint32_t>{1, 9}));
}

}  // namespace resource_node_children_test
