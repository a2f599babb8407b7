/*
 * Exercises the child-list functions on small trees built by hand in guest memory. The fixture
 * gives the test objects one shared vtable whose 26 entries are recording fakes, so a test sets
 * the answers, calls a function and then reads back which object was called, in what order and
 * with which arguments. Calls between the tree functions themselves, such as the owner lookup
 * inside Object_NotifyLinkedOwner, run the real code. The value returned by call_this is compared
 * with the argument bytes each function must remove from the guest stack.
 */
#include <map>
#include <string>
#include <vector>

#include "runtime/core/testing/guest_test.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"

namespace child_lists_test {

constexpr uint32_t kVtable = 0x5F0000;
constexpr uint32_t kSlots = 0x4C0100;  // slot n at kSlots + 0x10 n (outside the image)
constexpr uint32_t kParent = 0x500000;
constexpr uint32_t kDerivedObjectClass = 0x5E0000;  // a class derived from SceneObject

class ChildListsTest : public GuestTest {
 protected:
  void SetUp() override {
    GuestTest::SetUp();
    // Slot 25 is the highest one the functions under test call, hence 26 entries. The name given
    // to each fake is the text that call_log() reports.
    for (uint32_t n = 0; n < 26; ++n) {
      st32(kVtable + 4 * n, kSlots + 0x10 * n);
      slot_[n] = &fake(kSlots + 0x10 * n, "slot " + std::to_string(n));
    }
    // The class answer is looked up by the called object's address. An object without an entry
    // answers 0, because operator[] inserts a zero value.
    slot_[1]->does([this](GuestContext& g, const FakeCall&) { g.g_eax = class_of_[g.g_ecx]; });
    // Each fake must remove four bytes per argument its callers push, or the guest stack would
    // drift: slot 5 takes (a, b, 0), so 12, and slot 12 takes four arguments, so 16. Slot 1 takes
    // none.
    slot_[5]->pops(12);
    slot_[7]->pops(8);
    for (uint32_t n : {11u, 13u, 18u}) slot_[n]->pops(12);
    slot_[12]->pops(16);
    slot_[22]->pops(8);
    slot_[25]->pops(8);
    // The first word of a descriptor links to its parent, so a chain walk from kDerivedObjectClass
    // needs one step to reach the scene object class.
    st32(kDerivedObjectClass, guest_data::SceneObject_ClassDescriptor);
    put_object(kParent, kVtable);
  }
  static uint32_t node(int i) { return 0x510000 + 0x100 * static_cast<uint32_t>(i); }
  // Links nodes `children` under `parent` in order.
  void link(uint32_t parent, const std::vector<uint32_t>& children) {
    size_t n = children.size();
    for (size_t i = 0; i < n; ++i) {
      uint32_t ch = children[i];
      put_object(ch, kVtable);
      // Links point at the list node inside a child, 4 bytes in, not at the child itself. With
      // node(1) at 0x510100, node(0) stores 0x510104 as its next link and the walk subtracts 4
      // again; 0 ends the list.
      st32(ch + TreeNode::kPrev, i == 0 ? 0 : children[i - 1] + 4);
      st32(ch + TreeNode::kNext, i + 1 == n ? 0 : children[i + 1] + 4);
      st32(ch + TreeNode::kOwner, parent);
    }
    st32(parent + TreeNode::kChildHead, n == 0 ? 0 : children[0] + 4);
    st32(parent + TreeNode::kChildTail, n == 0 ? 0 : children[n - 1] + 4);
  }
  // The `this` pointers slot n was called with, in call order.
  std::vector<uint32_t> called(uint32_t n) const {
    std::vector<uint32_t> who;
    for (const FakeCall& k : slot_[n]->calls()) who.push_back(k.ecx);
    return who;
  }
  FakeGuestFunction* slot_[26] = {};
  std::map<uint32_t, uint32_t> class_of_;
};

TEST_F(ChildListsTest, AttachChildAppendsByTailJump) {
  auto& append = fake(guest_addr::List_Append, "List_Append").pops(4).returns(1);
  // Starts as valid so that the clearing done by the attach is visible.
  st8(node(0) + SceneNode::kWorldValid, 1);
  EXPECT_EQ(call_this(Group_AttachChild, kParent, node(0)), 4);
  EXPECT_EQ(ld32(node(0) + TreeNode::kOwner), kParent);
  EXPECT_EQ(ld8(node(0) + SceneNode::kWorldValid), 0u);
  ASSERT_EQ(append.count(), 1u);
  EXPECT_EQ(append.call(0).ecx, kParent + 20);
  EXPECT_EQ(append.call(0).args[0], node(0) + 4);
  // The append sees the test's own return address because it is entered by a jump: it returns
  // straight to the original caller and pops the one argument on behalf of Group_AttachChild.
  EXPECT_EQ(append.call(0).ret, kTestReturn);
}

TEST_F(ChildListsTest, SendUntilHandledStopsAtTheFirstAnswer) {
  // With no children the loop never runs, yet the result is still set to 0 and the 16 bytes are
  // still removed.
  EXPECT_EQ(call_this(ItemList_SendUntilHandled, kParent, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_TRUE(call_log().empty());
  link(kParent, {node(0), node(1), node(2)});
  // The middle child answers, so node(2) must not be called.
  slot_[12]->does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx == node(1) ? 5 : 0; });
  EXPECT_EQ(call_this(ItemList_SendUntilHandled, kParent, 1u, 2u, 3u, 4u), 16);
  EXPECT_EQ(c.g_eax, 5u);
  EXPECT_EQ(called(12), (std::vector<uint32_t>{node(0), node(1)}));
  EXPECT_EQ(slot_[12]->call(1).args[3], 4u);
  // Slot 13, three arguments.
  slot_[13]->does([](GuestContext& g, const FakeCall&) { g.g_eax = g.g_ecx == node(2) ? 9 : 0; });
  EXPECT_EQ(call_this(ItemList_SendUntilHandledSlot13, kParent, 1u, 2u, 3u), 12);
  EXPECT_EQ(c.g_eax, 9u);
  EXPECT_EQ(called(13), (std::vector<uint32_t>{node(0), node(1), node(2)}));
  slot_[13]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 0; });
  call_this(ItemList_SendUntilHandledSlot13, kParent, 1u, 2u, 3u);
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ChildListsTest, BroadcastsReachEveryChild) {
  link(kParent, {node(0), node(1), node(2)});
  struct Case {
    GuestFn fn;
    uint32_t slot;
  };
  for (const Case& k : std::vector<Case>{{ItemList_BroadcastSlot11, 11}, {ItemList_BroadcastSlot18, 18}}) {
    // A non-zero answer from each child would end a send-until-handled walk at node(0); a
    // broadcast has to ignore it.
    slot_[k.slot]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 1; });
    EXPECT_EQ(call_this(k.fn, kParent, 7u, 8u, 9u), 12);
    EXPECT_EQ(called(k.slot), (std::vector<uint32_t>{node(0), node(1), node(2)}));
    EXPECT_EQ(slot_[k.slot]->call(2).args[0], 7u);
    EXPECT_EQ(slot_[k.slot]->call(2).args[2], 9u);
  }
}

TEST_F(ChildListsTest, AnyInTreeVisitsInPreOrderWithOneBelowTheTop) {
  // parent: node 0 (with child node 2), node 1.
  link(kParent, {node(0), node(1)});
  link(node(0), {node(2)});
  // The upper 24 bits are filled with ones because only AL counts. The low bytes combine as 0 | 0
  // | 4 | 2 = 6.
  slot_[25]->does([](GuestContext& g, const FakeCall&) {
    g.g_eax = 0xFFFFFF00u | (g.g_ecx == node(2) ? 4u : g.g_ecx == node(1) ? 2u : 0u);
  });
  EXPECT_EQ(call_this(SceneNode_AnyInTreeSlot25, kParent, 0xAu, 7u), 8);
  EXPECT_EQ(c.al(), 6u);
  EXPECT_EQ(called(25), (std::vector<uint32_t>{kParent, node(0), node(2), node(1)}));
  // The caller's second argument reaches the top node only; the recursion passes 1 to the nodes
  // below it.
  EXPECT_EQ(slot_[25]->call(0).args[1], 7u);
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(slot_[25]->call(i).args[0], 0xAu);
    EXPECT_EQ(slot_[25]->call(i).args[1], 1u);
  }
  slot_[25]->clear();
  call_this(SceneNode_AnyInTreeSlot25, node(1), 0xAu, 0u);
  EXPECT_EQ(c.al(), 2u) << "a leaf answers for itself";
}

TEST_F(ChildListsTest, VisitTreeCallsTheCallbackThenTheChildren) {
  constexpr uint32_t kCallback = 0x120800;
  // No pops() here: the callback is cdecl, so its caller removes the two arguments.
  auto& cb = fake(kCallback, "callback");
  link(kParent, {node(0), node(1)});
  EXPECT_EQ(call_this(SceneNode_VisitTree, kParent, kCallback, 0x77u), 8);
  // The callback runs once, for the parent. Going deeper is left to each child's slot 22, which is
  // a fake here.
  EXPECT_EQ(call_log(), (std::vector<std::string>{"callback", "slot 22", "slot 22"}));
  EXPECT_EQ(cb.call(0).args[0], kParent);
  EXPECT_EQ(cb.call(0).args[1], 0x77u);
  EXPECT_EQ(slot_[22]->call(1).ecx, node(1));
  EXPECT_EQ(slot_[22]->call(1).args[0], kCallback);
  EXPECT_EQ(slot_[22]->call(1).args[1], 0x77u);
}

TEST_F(ChildListsTest, ForwardQueriesPassOnOnlyWithFlagBit7AndAnswerZero) {
  link(kParent, {node(0)});
  slot_[12]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 3; });
  slot_[13]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 3; });
  // 0x7F sets every low bit except bit 7, so neither forward may reach the child.
  EXPECT_EQ(call_this(RateNode_ForwardQuery, kParent, 1u, 2u, 0x7Fu, 4u), 16);
  EXPECT_EQ(call_this(RateNode_ForwardQuery13, kParent, 1u, 2u, 0x7Fu), 12);
  EXPECT_TRUE(call_log().empty());
  EXPECT_EQ(call_this(RateNode_ForwardQuery, kParent, 1u, 2u, 0x80u, 4u), 16);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(slot_[12]->call(0).args[2], 0x80u);
  // 0x180 has bit 8 set as well, which shows that bit 7 is tested by mask and not by comparing the
  // whole word. The child's answer of 3 is dropped.
  EXPECT_EQ(call_this(RateNode_ForwardQuery13, kParent, 1u, 2u, 0x180u), 12);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(slot_[13]->count(), 1u);
}

TEST_F(ChildListsTest, OwnerLookupsWalkUpToSceneObjects) {
  // node 0 <- node 1 (object, no link) <- node 2 (derived object, link 0x1234) <- node 3.
  for (int i = 0; i < 4; ++i) put_object(node(i), kVtable);
  st32(node(0) + TreeNode::kOwner, node(1));
  st32(node(1) + TreeNode::kOwner, node(2));
  st32(node(2) + TreeNode::kOwner, node(3));
  class_of_[node(1)] = guest_data::SceneObject_ClassDescriptor;
  class_of_[node(2)] = kDerivedObjectClass;
  class_of_[node(3)] = guest_data::SceneNode_ClassDescriptor;
  st32(node(2) + SceneObject::kLinkA, 0x1234);
  call_this(SceneNode_FindOwnerSceneObject, node(0));
  EXPECT_EQ(c.g_eax, node(1));
  call_this(SceneNode_FindSceneObjectLink, node(0));
  EXPECT_EQ(c.g_eax, 0x1234u) << "node 1 has no link: the next scene object's";
  // The search begins at the owner, so node(2) does not find itself although it is a scene object,
  // and node(3) above it is a plain scene node.
  call_this(SceneNode_FindOwnerSceneObject, node(2));
  EXPECT_EQ(c.g_eax, 0u);
  call_this(SceneNode_FindSceneObjectLink, node(2));
  EXPECT_EQ(c.g_eax, 0u);
}

TEST_F(ChildListsTest, NotifyLinkedOwnerReachesTheOwningObjectsSecondLink) {
  constexpr uint32_t kEvent = 0x530000;
  constexpr uint32_t kEventObject = 0x530100;
  constexpr uint32_t kNotified = 0x540000;
  constexpr uint32_t kLink = 0x540100;
  put_words(kEvent + 52, {kEventObject});
  // The event's node is a rate node under a scene object whose second link is kLink.
  for (int i = 0; i < 3; ++i) put_object(node(i), kVtable);
  // The link needs the shared vtable too, since slot 7 is called on it. kNotified is only passed
  // along as an argument.
  put_object(kLink, kVtable);
  put_words(kEventObject + 72, {node(0)});
  class_of_[node(0)] = guest_data::RateNode_ClassDescriptor;
  st32(node(0) + TreeNode::kOwner, node(1));
  class_of_[node(1)] = guest_data::SceneObject_ClassDescriptor;
  st32(node(1) + SceneObject::kLinkB, kLink);
  EXPECT_EQ(call_this(Object_NotifyLinkedOwner, kNotified, kEvent), 4);
  ASSERT_EQ(slot_[7]->count(), 1u);
  EXPECT_EQ(slot_[7]->call(0).ecx, kLink);
  EXPECT_EQ(slot_[7]->call(0).args[0], kNotified);
  EXPECT_EQ(slot_[7]->call(0).args[1], kEvent);
  // No scene object above the rate node: nothing.
  slot_[7]->clear();
  // node(2) is a plain scene node without an owner, so the lookup from the rate node gives 0 and
  // the function returns early.
  st32(node(0) + TreeNode::kOwner, node(2));
  class_of_[node(2)] = guest_data::SceneNode_ClassDescriptor;
  call_this(Object_NotifyLinkedOwner, kNotified, kEvent);
  EXPECT_EQ(slot_[7]->count(), 0u);
  // A scene object without a second link, and an event without a node: nothing.
  st32(node(0) + TreeNode::kOwner, node(1));
  st32(node(1) + SceneObject::kLinkB, 0);
  call_this(Object_NotifyLinkedOwner, kNotified, kEvent);
  // A zero node word returns before any class is asked for. The single count below covers this
  // call and the one before it.
  put_words(kEventObject + 72, {0});
  call_this(Object_NotifyLinkedOwner, kNotified, kEvent);
  EXPECT_EQ(slot_[7]->count(), 0u);
}

TEST_F(ChildListsTest, EnabledFlagFollowsOnlyTheNodesOwnId) {
  struct Case {
    uint32_t id, enable;
    uint8_t flags_before, flags_after, valid_after;
  };
  // The active bit is 0x01, so enabling turns 0x08 into 0x09 and marks the world matrix stale. An
  // enable of 0x100 has a zero low byte and therefore disables, leaving the matrix valid. An ID
  // that differs from the node's changes nothing.
  for (const Case& k : std::vector<Case>{{0x1000007, 1, 0x08, 0x09, 0},
                                         {0x1000007, 0x100, 0x09, 0x08, 1},
                                         {0x1000008, 1, 0x08, 0x08, 1}}) {
    st32(kParent + SceneNode::kKey, 0x1000007);
    st8(kParent + TreeNode::kFlags, k.flags_before);
    st8(kParent + SceneNode::kWorldValid, 1);
    EXPECT_EQ(call_this(SceneNode_SetEnabledForId, kParent, k.id, k.enable), 8);
    EXPECT_EQ(ld8(kParent + TreeNode::kFlags), k.flags_after) << k.id << " " << k.enable;
    EXPECT_EQ(ld8(kParent + SceneNode::kWorldValid), k.valid_after);
  }
}

TEST_F(ChildListsTest, QueryIfEnabledCallsSlot5AndClearsNew) {
  slot_[5]->does([](GuestContext& g, const FakeCall&) { g.g_eax = 42; });
  // 0x0A has the "new" bit 0x08 but not the active bit 0x01: slot 5 is skipped and "new" stays
  // set. 0x0B is active, so slot 5 runs and 0x0B & ~0x08 leaves 0x03.
  st8(kParent + TreeNode::kFlags, 0x0A);
  EXPECT_EQ(call_this(SceneNode_QueryIfEnabled, kParent, 1u, 2u), 8);
  EXPECT_EQ(c.g_eax, 0u);
  EXPECT_EQ(slot_[5]->count(), 0u);
  EXPECT_EQ(ld8(kParent + TreeNode::kFlags), 0x0Au);
  st8(kParent + TreeNode::kFlags, 0x0B);
  call_this(SceneNode_QueryIfEnabled, kParent, 1u, 2u);
  EXPECT_EQ(c.g_eax, 42u);
  EXPECT_EQ(ld8(kParent + TreeNode::kFlags), 0x03u);
  EXPECT_EQ(slot_[5]->call(0).args[0], 1u);
  EXPECT_EQ(slot_[5]->call(0).args[1], 2u);
  EXPECT_EQ(slot_[5]->call(0).args[2], 0u);
}

TEST_F(ChildListsTest, AnUnresolvedAppendStillRemovesTheArgument) {
  // With nothing to jump to, the 4 passed to ijump still accounts for the child argument, so the
  // stack stays balanced.
  map(guest_addr::List_Append, nullptr);
  EXPECT_EQ(call_this(Group_AttachChild, kParent, node(0)), 4);
}

}  // namespace child_lists_test
